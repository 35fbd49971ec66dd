#include "run/AppendFile.h"

#include <fcntl.h>

#include <QFile>

int OpenForAppending(const QString& path) {
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
}
