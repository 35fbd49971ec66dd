#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <optional>
#include <vector>

#include "transfer/TransferResult.h"

class FtpSession;

// Whether a device holds a file with the same bytes as the local one. Where the
// device offers a hash command in its FEAT list (HASH with SHA-256, SHA-1, MD5
// or CRC32 selected, XSHA256, XSHA1, XMD5 or XCRC, in that order of choice),
// one command per file asks the device for its digest: the device reads the
// file, nothing crosses the network. Otherwise the file is downloaded and its
// bytes compared, which moves it once more. False also when the device has no
// such file, or the comparison fails (the session's failure then says why).
bool SameContent(FtpSession& ftp, const SentFile& file);

// Every sent file is on the device with the same content; otherwise the first
// that is not (VerifyMismatch), or why the comparison could not be made.
TransferFailure VerifySent(FtpSession& ftp, const std::vector<SentFile>& sent);

// The digest of a local file's content; nullopt when it cannot be read.
std::optional<QByteArray> LocalDigest(const QString& path, QCryptographicHash::Algorithm algorithm);
// The CRC-32 (as zip and XCRC compute it) of a local file's content, as 8 hex
// digits; nullopt when it cannot be read.
std::optional<QByteArray> LocalCrc32Hex(const QString& path);
