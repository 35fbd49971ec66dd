/*
 * Rotates data connections through the fixed port block, using one atomic counter shared by every
 * caller.
 */
#include "transfer/ActivePorts.h"

#include <algorithm>
#include <atomic>

namespace active_ports {

QByteArray NextDataPorts() {
    static std::atomic<unsigned> turn{0};
    const int first = kFirst + static_cast<int>(turn++ % kCount);
    // The range is cut at the block's end, so the last turn of the block gives ":62023-62023"
    // alone.
    const int last = std::min(first + kTries - 1, kFirst + kCount - 1);
    return ':' + QByteArray::number(first) + '-' + QByteArray::number(last);
}

}  // namespace active_ports
