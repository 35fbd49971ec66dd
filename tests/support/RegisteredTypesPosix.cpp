/*
 * A registration counts when $XDG_DATA_HOME/mime/packages holds any file; forgetting deletes all
 * of $XDG_DATA_HOME.
 */
#include "support/RegisteredTypes.h"

#include <QDir>

bool Registered() {
    return !QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/mime/packages")
                .entryList(QDir::Files)
                .isEmpty();
}

void ForgetRegistration() { QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively(); }
