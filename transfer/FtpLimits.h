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
constexpr qint64 kMaxDownloadBytes = 64 << 20;

// The wait for the reply that ends a transfer of `bytes`: the device may still
// be taking them in, or storing them, at the floor rate.
long FinalReplyTimeoutS(qint64 bytes);
// The whole of a transfer of `bytes`: its commands, its data at the floor rate
// and the final reply.
std::chrono::milliseconds TransferDeadline(qint64 bytes);
}  // namespace ftp_limits
