#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <optional>
#include <vector>

#include "transfer/TransferResult.h"

class FtpSession;

enum class Digest { Sha256, Sha1, Md5, Crc32 };  // strongest first
// "SHA-256", "SHA-1", "MD5", "CRC32", as FTP's HASH names them.
const char* DigestName(Digest digest);

struct HashCommand {
    QByteArray verb;  // "HASH", "XSHA256", ...
    Digest digest;
};

// Whether a device holds files with the same bytes as the local ones, over one
// session. Where the device offers a hash command in its FEAT list, one command
// per file asks the device for its digest: the device reads the file, nothing
// crosses the network. The strongest digest offered is used, HASH before the
// X commands of the same digest; HASH is switched to SHA-256 (OPTS HASH) where
// it offers it. Otherwise each file is downloaded and its bytes compared,
// which moves it once more. The choice is made at the first file.
class ContentCheck {
public:
    explicit ContentCheck(FtpSession& ftp);

    // False also when the device has no such file, or the comparison fails
    // (the session's failure then says why).
    bool Same(const SentFile& file);
    // How the files were compared: "SHA-256 digests (HASH)", "CRC32 digests
    // (XCRC)", "downloads"; empty before the first file.
    QByteArray Method() const;
    FtpSession& ftp() const { return m_ftp; }

private:
    FtpSession& m_ftp;
    bool m_chosen = false;
    std::optional<HashCommand> m_hash;
};

// Every sent file is on the device with the same content; otherwise the first
// that is not (VerifyMismatch), or why the comparison could not be made.
TransferFailure VerifySent(ContentCheck& check, const std::vector<SentFile>& sent);

// The digest of a local file's content; nullopt when it cannot be read.
std::optional<QByteArray> LocalDigest(const QString& path, QCryptographicHash::Algorithm algorithm);
// The CRC-32 (as zip and XCRC compute it) of a local file's content, as 8 hex
// digits; nullopt when it cannot be read.
std::optional<QByteArray> LocalCrc32Hex(const QString& path);
