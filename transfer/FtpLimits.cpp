/*
 * Turns a transfer's byte count into time limits at the floor rate.
 */
#include "transfer/FtpLimits.h"

#include <algorithm>

namespace ftp_limits {

long FinalReplyTimeoutS(qint64 bytes) {
    return std::max<long>(kFinalReplyFloorS, static_cast<long>(bytes / kFloorBytesPerS));
}

std::chrono::milliseconds TransferDeadline(qint64 bytes) {
    // For 102400 bytes: 40 + 100 + 100 = 240 seconds.
    return std::chrono::seconds(2 * kReplyTimeoutS + bytes / kFloorBytesPerS +
                                FinalReplyTimeoutS(bytes));
}

}  // namespace ftp_limits
