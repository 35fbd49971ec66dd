#include "run/AppendFile.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <QDir>

int OpenForAppending(const QString& path) {
    // The name as UTF-16; the lines go out as the bytes they are.
    return ::_wopen(QDir::toNativeSeparators(path).toStdWString().c_str(),
                    _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
