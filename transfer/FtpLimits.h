#pragma once

#include <QtGlobal>
#include <chrono>

// Limits that keep a device which stops answering, or trickles, from holding
// the tool, while a slow device still gets the time it needs.
namespace ftp_limits {
constexpr long kLoginTimeoutMs = 10000;   // connection, banner and login together
constexpr long kReplyTimeoutS = 20;       // each reply to a command
constexpr long kAcceptTimeoutMs = 20000;  // the device connecting back in active mode
// A transfer slower than the floor rate for the floor time fails.
constexpr long kFloorBytesPerS = 1024;
constexpr long kFloorTimeS = 30;
constexpr long kFinalReplyFloorS = 60;
constexpr long kDeviceBaseS = 120;
constexpr long kDevicePerFileS = 10;
constexpr long kDeviceBytesPerS = 64 << 10;
// The most a download that is kept whatever it holds may bring (the windows'
// address book download); a job that knows its size asks for no more.
constexpr qint64 kMaxDownloadBytes = 64 << 20;
// A listing longer than this, in bytes or in names, fails the device: no
// device of this kind holds that many files in one folder.
constexpr qint64 kMaxListingBytes = 256 << 10;
constexpr qsizetype kMaxListingNames = 10000;

// Deadlines are worked out from sizes this side knows (a local file's, an
// address book's, a cap), never from a size the device claims.

// The wait for the reply that ends a transfer of `bytes`: the device may still
// be taking them in, or storing them, at the floor rate.
long FinalReplyTimeoutS(qint64 bytes);
// The time one device may take for work of `files` files and `bytes` bytes,
// all attempts together, unless the user sets another: the login, the folder
// checks and each file's commands, and the data at a rate any working device
// on a local network keeps.
std::chrono::seconds DeviceTimeLimit(size_t files, qint64 bytes);
// The whole of a transfer of `bytes`: its commands, its data at the floor rate
// and the final reply.
std::chrono::milliseconds TransferDeadline(qint64 bytes);
}  // namespace ftp_limits
