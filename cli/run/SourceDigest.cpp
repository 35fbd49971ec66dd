#include "run/SourceDigest.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>

#include "common/CommandLine.h"
#include "transfer/FirmwarePlan.h"
#include "transfer/RemoteContent.h"

namespace {

QByteArray FileDigest(const QString& path) {
    const auto digest = LocalDigest(path, QCryptographicHash::Sha256);
    if (!digest) {
        throw CommandError{path + " cannot be read"};
    }
    return *digest;
}

}  // namespace

QByteArray SourceDigest(const QString& source, bool addressBook) {
    QByteArray digest;
    if (addressBook) {
        digest = FileDigest(source);
    } else {
        std::vector<SentFile> files = PlanFirmware(source).files;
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
