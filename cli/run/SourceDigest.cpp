/*
 * Hashes what an upgrade would send, so journal lines can be matched to the same source: the
 * SHA-256 of the address book file, or for firmware a SHA-256 over each planned file's remote
 * path, size and own digest.
 */
#include "run/SourceDigest.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "common/CommandLine.h"
#include "transfer/FirmwarePlan.h"

namespace {

QByteArray FileDigest(const QString& path) {
    QFile file;
    try {
        OpenRegularFile(file, path);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
        throw CommandError{path + " cannot be read: " + file.errorString()};
    }
    return hash.result();
}

}  // namespace

QByteArray SourceDigest(const QString& source, bool addressBook) {
    QByteArray digest;
    if (addressBook) {
        digest = FileDigest(source);
    } else {
        std::vector<SentFile> files = PlanFirmware(source).files;
        // Sorting by remote path makes the digest independent of the plan's order; the '\0'
        // separators keep path "a" of size 12 apart from path "a1" of size 2.
        std::sort(files.begin(), files.end(), [](const SentFile& a, const SentFile& b) {
            return a.remoteDirectory + a.remoteName < b.remoteDirectory + b.remoteName;
        });
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const SentFile& file : files) {
            hash.addData(file.remoteDirectory + file.remoteName + '\0' +
                         QByteArray::number(file.size) + '\0' + FileDigest(file.localPath));
        }
        digest = hash.result();
    }
    return "sha256:" + digest.toHex();
}
