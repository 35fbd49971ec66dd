/*
 * Opens files for reading, built-in resources through Qt and disk files through the system's
 * OpenDiskFile, and reads whole files up to a size cap.
 */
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

QByteArray ReadWholeFile(const QString& path, qint64 maxBytes) {
    QFile file;
    OpenRegularFile(file, path);
    if (file.size() > maxBytes) {
        throw FileError(FileError::Kind::TooLarge, path);
    }
    // Reading one byte past the cap catches growth after the size check: with maxBytes 10 and a
    // file now 12 bytes long, 11 bytes come back and TooLarge is thrown.
    QByteArray data = file.read(maxBytes + 1);  // the file may have grown since
    if (file.error() != QFileDevice::NoError) {
        throw FileError(FileError::Kind::ReadFailed, path);
    }
    if (data.size() > maxBytes) {
        throw FileError(FileError::Kind::TooLarge, path);
    }
    return data;
}
