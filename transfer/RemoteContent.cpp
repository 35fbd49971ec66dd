#include "transfer/RemoteContent.h"

#include <QFile>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "transfer/FtpSession.h"

namespace {

enum class Digest { Sha256, Sha1, Md5, Crc32 };

struct HashCommand {
    QByteArray verb;  // "HASH", "XSHA256", ...
    Digest digest;
};

// The HASH feature lists its algorithms, the selected one marked with "*".
std::optional<Digest> SelectedHash(const QByteArray& feature) {
    for (const QByteArray& algorithm : feature.mid(5).split(';')) {
        const QByteArray name = algorithm.trimmed().toUpper();
        if (name == "SHA-256*") {
            return Digest::Sha256;
        }
        if (name == "SHA-1*") {
            return Digest::Sha1;
        }
        if (name == "MD5*") {
            return Digest::Md5;
        }
        if (name == "CRC32*") {
            return Digest::Crc32;
        }
    }
    return std::nullopt;
}

std::optional<HashCommand> OfferedHash(FtpSession& ftp) {
    const struct {
        const char* verb;
        Digest digest;
    } plain[] = {{"XSHA256", Digest::Sha256},
                 {"XSHA1", Digest::Sha1},
                 {"XMD5", Digest::Md5},
                 {"XCRC", Digest::Crc32}};
    const QList<QByteArray>& features = ftp.Features();
    for (const QByteArray& feature : features) {
        if (feature.toUpper().startsWith("HASH ")) {
            if (const auto digest = SelectedHash(feature)) {
                return HashCommand{"HASH", *digest};
            }
        }
    }
    for (const auto& offer : plain) {
        for (const QByteArray& feature : features) {
            if (feature.trimmed().toUpper() == offer.verb) {
                return HashCommand{offer.verb, offer.digest};
            }
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> LocalHex(const SentFile& file, Digest digest) {
    if (digest == Digest::Crc32) {
        return LocalCrc32Hex(file.localPath);
    }
    const auto algorithm = digest == Digest::Sha256 ? QCryptographicHash::Sha256
                           : digest == Digest::Sha1 ? QCryptographicHash::Sha1
                                                    : QCryptographicHash::Md5;
    const auto local = LocalDigest(file.localPath, algorithm);
    return local ? std::optional<QByteArray>(local->toHex()) : std::nullopt;
}

// The digest in a "213" reply (or XCRC's "250"): the word of hex digits of
// the digest's length. A CRC may come without its leading zeros.
std::optional<QByteArray> ReplyHex(const QList<QByteArray>& reply, Digest digest,
                                   qsizetype length) {
    if (reply.size() != 1 ||
        !(reply.front().startsWith("213 ") || reply.front().startsWith("250 "))) {
        return std::nullopt;
    }
    for (QByteArray word : reply.front().mid(4).split(' ')) {
        word = word.trimmed().toLower();
        bool hex = !word.isEmpty();
        for (char c : word) {
            hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        }
        if (hex && digest == Digest::Crc32 && word.size() <= length) {
            return word.rightJustified(length, '0');
        }
        if (hex && word.size() == length) {
            return word;
        }
    }
    return std::nullopt;
}

bool SameHash(FtpSession& ftp, const SentFile& file, const HashCommand& hash) {
    const auto local = LocalHex(file, hash.digest);
    const auto reply = ftp.Command(hash.verb + ' ' + file.remoteDirectory + file.remoteName);
    if (!local || !reply) {
        return false;
    }
    const auto remote = ReplyHex(*reply, hash.digest, local->size());
    return remote && *remote == *local;
}

// Downloads the file into a digest, so that memory stays small whatever its size.
bool SameBytes(FtpSession& ftp, const SentFile& file) {
    const auto local = LocalDigest(file.localPath, QCryptographicHash::Sha256);
    QCryptographicHash remote(QCryptographicHash::Sha256);
    return local && ftp.Fetch(file.remoteName, file.size, file.size, &remote) &&
           remote.result() == *local;
}

}  // namespace

std::optional<QByteArray> LocalDigest(const QString& path,
                                      QCryptographicHash::Algorithm algorithm) {
    QFile file;
    try {
        OpenRegularFile(file, path);
    } catch (const FileError&) {
        return std::nullopt;
    }
    QCryptographicHash hash(algorithm);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return hash.result();
}

std::optional<QByteArray> LocalCrc32Hex(const QString& path) {
    QFile file;
    try {
        OpenRegularFile(file, path);
    } catch (const FileError&) {
        return std::nullopt;
    }
    quint32 crc = 0xFFFFFFFFu;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(64 << 10);
        if (file.error() != QFileDevice::NoError) {
            return std::nullopt;
        }
        for (const char byte : chunk) {
            crc ^= static_cast<quint8>(byte);
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
    }
    return QByteArray::number(crc ^ 0xFFFFFFFFu, 16).rightJustified(8, '0');
}

bool SameContent(FtpSession& ftp, const SentFile& file) {
    if (ftp.currentDirectory() != file.remoteDirectory &&
        !ftp.ChangeDirectory(file.remoteDirectory)) {
        return false;
    }
    const auto hash = OfferedHash(ftp);
    return hash ? SameHash(ftp, file, *hash) : SameBytes(ftp, file);
}

TransferFailure VerifySent(FtpSession& ftp, const std::vector<SentFile>& sent) {
    for (const SentFile& file : sent) {
        if (!SameContent(ftp, file)) {
            switch (ftp.failure().reason) {
                case FailureReason::ConnectionLost:
                case FailureReason::Timeout:
                case FailureReason::Aborted:
                    return ftp.failure();
                default:
                    return {FailureReason::VerifyMismatch, file.remoteDirectory + file.remoteName,
                            0};
            }
        }
    }
    return {};
}
