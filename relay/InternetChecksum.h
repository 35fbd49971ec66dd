#pragma once

// Plain C++ without Qt or system headers, for the probe on every system and
// for the ping relay.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ping_relay {

// The Internet checksum (RFC 1071) of the bytes, in the byte order it is
// stored in: a message whose checksum field holds it sums to 0.
inline uint16_t Checksum(const uint8_t* bytes, size_t size) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < size; i += 2) {
        uint16_t word = 0;
        std::memcpy(&word, bytes + i, sizeof word);
        sum += word;
    }
    if (i < size) {
        uint16_t last = 0;
        std::memcpy(&last, bytes + i, 1);
        sum += last;
    }
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

}  // namespace ping_relay
