/*
 * Decides whether files already sent to a device hold the same bytes as the local ones.
 * ContentCheck::Same enters the file's remote folder and, on its first call only, picks a method
 * through OfferedHash, which reads the FEAT list and may switch HASH to SHA-256. With a hash
 * command, SameHash compares the local digest as lowercase hex with the word ReplyHex takes from
 * the reply; without one, SameBytes streams a download into SHA-256. VerifySent runs the check
 * over a sent list and turns the first false into a TransferFailure.
 */
#include "transfer/RemoteContent.h"

#include <QFile>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "transfer/FtpSession.h"

namespace {

std::optional<Digest> DigestNamed(const QByteArray& name) {
    for (const Digest digest : {Digest::Sha256, Digest::Sha1, Digest::Md5, Digest::Crc32}) {
        if (name == DigestName(digest)) {
            return digest;
        }
    }
    return std::nullopt;
}

// The HASH feature lists its algorithms ("SHA-1*;SHA-256;MD5"), the selected
// one marked with "*". SHA-256 where offered, selected with OPTS HASH when it
// is not already; otherwise the selected one.
std::optional<HashCommand> HashFeature(FtpSession& ftp, const QByteArray& feature) {
    std::optional<Digest> selected;
    bool sha256 = false;
    // mid(5) drops the "HASH " the caller matched. Traced: "HASH SHA-1*;SHA-256;MD5" gives
    // "SHA-1*", "SHA-256" and "MD5", so selected is Sha1 and sha256 is true.
    for (const QByteArray& algorithm : feature.mid(5).split(';')) {
        QByteArray name = algorithm.trimmed().toUpper();
        const bool marked = name.endsWith('*');
        if (marked) {
            name.chop(1);
        }
        const auto digest = DigestNamed(name);
        sha256 = sha256 || digest == Digest::Sha256;
        if (marked && digest) {
            selected = digest;
        }
    }
    // The switch is asked for only when SHA-256 is listed and not already marked. If the device
    // refuses, or no reply comes, the marked digest stays. Where nothing was marked and the switch
    // fails, no HASH command is used.
    if (sha256 && selected != Digest::Sha256) {
        const auto reply = ftp.Command("OPTS HASH SHA-256");
        if (reply && reply->Positive()) {
            selected = Digest::Sha256;
        }
    }
    return selected ? std::optional<HashCommand>(HashCommand{"HASH", *selected}) : std::nullopt;
}

// The strongest digest the device offers: HASH before the others of the same
// digest, then XSHA256, XSHA1, XMD5, XCRC.
std::optional<HashCommand> OfferedHash(FtpSession& ftp) {
    const HashCommand plain[] = {{"XSHA256", Digest::Sha256},
                                 {"XSHA1", Digest::Sha1},
                                 {"XMD5", Digest::Md5},
                                 {"XCRC", Digest::Crc32}};
    const QList<QByteArray>& features = ftp.Features();
    std::optional<HashCommand> hash;
    for (const QByteArray& feature : features) {
        if (feature.toUpper().startsWith("HASH ")) {
            hash = HashFeature(ftp, feature);
            break;
        }
    }
    for (const HashCommand& offer : plain) {
        // Digest is ordered strongest first, so a smaller value is stronger and <= lets HASH win
        // ties. Example: with HASH on SHA-1 and XSHA256 listed, Sha1 <= Sha256 is false and
        // XSHA256 is returned; without XSHA256, the XSHA1 step ties and returns HASH.
        if (hash && hash->digest <= offer.digest) {
            return hash;
        }
        for (const QByteArray& feature : features) {
            if (feature.toUpper() == offer.verb) {
                return offer;
            }
        }
    }
    // Reached only with hash empty, since any digest is <= Crc32 at the last offer; nullopt means
    // files are compared by download.
    return hash;
}

// CRC-32 has its own routine giving 8 hex digits. The others go through LocalDigest and toHex,
// which writes lowercase, the case ReplyHex lowers the remote word to.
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

// The digest in a "213" reply (or XCRC's "250"), on its last line: the word
// of hex digits of the digest's length. A CRC may come without its leading zeros.
std::optional<QByteArray> ReplyHex(const FtpReply& reply, Digest digest, qsizetype length) {
    if (reply.code != 213 && reply.code != 250) {
        return std::nullopt;
    }
    for (QByteArray word : reply.Last().split(' ')) {
        word = word.trimmed().toLower();
        bool hex = !word.isEmpty();
        for (char c : word) {
            hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        }
        // For CRC-32 a shorter hex word is padded on the left: with length 8, "1a2b" becomes
        // "00001a2b". The other digests need the exact length, 64 hex digits for SHA-256.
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
    // The local hex is taken first because its length tells ReplyHex how long the remote word must
    // be. The command is still sent when the local read failed, but the result is then false.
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
    // Without a local digest nothing is fetched. The fetch names only remoteName, so it relies on
    // Same having entered the file's folder.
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
                // One bit per step: 0u - (crc & 1u) is all ones when the low bit is set and zero
                // otherwise, so the constant is XORed in only for a set bit.
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
    }
    // number() drops leading zeros, which rightJustified puts back: 0xab12cd becomes "00ab12cd".
    return QByteArray::number(crc ^ 0xFFFFFFFFu, 16).rightJustified(8, '0');
}

const char* DigestName(Digest digest) {
    switch (digest) {
        case Digest::Sha256:
            return "SHA-256";
        case Digest::Sha1:
            return "SHA-1";
        case Digest::Md5:
            return "MD5";
        case Digest::Crc32:
            return "CRC32";
    }
    return "";
}

ContentCheck::ContentCheck(FtpSession& ftp) : m_ftp(ftp) {}

bool ContentCheck::Same(const SentFile& file) {
    if (m_ftp.currentDirectory() != file.remoteDirectory &&
        !m_ftp.ChangeDirectory(file.remoteDirectory)) {
        return false;
    }
    // m_chosen, not m_hash, records the choice, because an empty m_hash is itself a choice,
    // meaning downloads. This keeps OfferedHash, and any OPTS HASH it sends, to a single run per
    // check.
    if (!m_chosen) {
        m_hash = OfferedHash(m_ftp);
        m_chosen = true;
    }
    return m_hash ? SameHash(m_ftp, file, *m_hash) : SameBytes(m_ftp, file);
}

QByteArray ContentCheck::Method() const {
    if (!m_chosen) {
        return {};
    }
    return m_hash ? QByteArray(DigestName(m_hash->digest)) + " digests (" + m_hash->verb + ")"
                  : QByteArray("downloads");
}

TransferFailure VerifySent(ContentCheck& check, const std::vector<SentFile>& sent) {
    for (const SentFile& file : sent) {
        if (!check.Same(file)) {
            // The session's failure is read right after Same. Lost connections, timeouts and
            // aborts pass through as they are and end the run; any other reason, none included,
            // becomes a mismatch naming the remote path, with no reply code.
            switch (check.ftp().failure().reason) {
                case FailureReason::ConnectionLost:
                case FailureReason::Timeout:
                case FailureReason::Aborted:
                    return check.ftp().failure();
                default:
                    return {FailureReason::VerifyMismatch, file.remoteDirectory + file.remoteName,
                            0};
            }
        }
    }
    return {};
}
