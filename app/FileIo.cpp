#include "app/FileIo.h"

#include <QFile>

#include "app/FileError.h"
#include "app/FileIoSystem.h"

void OpenRegularFile(QFile& file, const QString& path) {
    if (path.startsWith(QLatin1String(":/"))) {  // built into the program
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw FileError(FileError::Kind::NotFound, path);
        }
        return;
    }
    OpenDiskFile(file, path);
}

QByteArray ReadWholeFile(const QString& path) {
    QFile file;
    OpenRegularFile(file, path);
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileError(FileError::Kind::ReadFailed, path);
    }
    return data;
}
