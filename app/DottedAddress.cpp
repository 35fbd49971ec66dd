/*
 * Converts IPv4 addresses between dotted text, four octets and four optional form fields.
 * ParseDottedAddress reads any text into octets without failing, IsDottedIPv4 accepts only the
 * strict form, and the form helpers fill empty parts with 0.
 */
#include "app/DottedAddress.h"

#include <QList>
#include <algorithm>
#include <cctype>

namespace {

// Reads like the C library's atoi, wrapping instead of overflowing.
uint8_t LenientOctet(const QByteArray& part) {
    qsizetype i = 0;
    while (i < part.size() && std::isspace(static_cast<unsigned char>(part[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) {
        negative = part[i] == '-';
        ++i;
    }
    // Digits accumulate in 32 bits with wraparound, a minus negates modulo 2^32, and only the low
    // byte is kept: "300" gives 44, "-1" gives 255, and text without digits gives 0.
    uint32_t value = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint32_t>(part[i] - '0');
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

Octets ParseDottedAddress(const QByteArray& text) {
    Octets octets{};
    QByteArray rest = text;
    // Each of the first three parts ends at the next dot. Once no dot remains, the rest is read
    // and cleared so later parts read as 0: "10.1" gives 10, 1, 0, 0, and in "1.2.3.4.5" the last
    // part "4.5" reads as 4.
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf('.');
        if (dot < 0) {
            octets[i] = LenientOctet(rest);
            rest.clear();
        } else {
            octets[i] = LenientOctet(rest.left(dot));
            rest = rest.mid(dot + 1);
        }
    }
    octets[3] = LenientOctet(rest);
    return octets;
}

QByteArray DottedText(const Octets& octets) {
    return QByteArray::number(octets[0]) + '.' + QByteArray::number(octets[1]) + '.' +
           QByteArray::number(octets[2]) + '.' + QByteArray::number(octets[3]);
}

bool IsBlank(const FormAddress& address) {
    return std::none_of(address.begin(), address.end(), [](const AddressPart& p) { return p; });
}

Octets TakeAddress(const FormAddress& address) {
    Octets octets{};
    for (int i = 0; i < 4; ++i) {
        octets[i] = address[i].value_or(0);
    }
    return octets;
}

FormAddress FilledAddress(const Octets& octets) {
    return {octets[0], octets[1], octets[2], octets[3]};
}

bool IsDottedIPv4(const QByteArray& text) {
    const QList<QByteArray> parts = text.split('.');
    return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](const QByteArray& part) {
               return !part.isEmpty() && part.size() <= 3 && (part.size() == 1 || part[0] != '0') &&
                      std::all_of(part.begin(), part.end(),
                                  [](char c) { return c >= '0' && c <= '9'; }) &&
                      part.toInt() <= 255;
           });
}
