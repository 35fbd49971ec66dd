/*
 * Checks each dot-separated part of IPv4 text and packs the four octets, first part highest, into
 * one value stored in network byte order.
 */
#include "transfer/Ipv4Address.h"

#include <QList>
#include <QtEndian>
#include <algorithm>

bool ParseIpv4Address(const QByteArray& text, uint32_t* address) {
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4) {
        return false;
    }
    uint32_t value = 0;
    for (const QByteArray& part : parts) {
        const bool digits = !part.isEmpty() && part.size() <= 3 &&
                            std::all_of(part.begin(), part.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
        // Refuses "01" and "256"; a lone "0" passes because the leading-zero test only applies to
        // two or more digits.
        if (!digits || (part.size() > 1 && part[0] == '0') || part.toUInt() > 255) {
            return false;
        }
        value = value << 8 | part.toUInt();
    }
    *address = qToBigEndian(value);
    return true;
}
