/*
 * Scrambles a password for a device list file by adding a repeating key byte to each password byte
 * and writing the sum as two uppercase hex digits. Unscrambling reads the pairs back and subtracts
 * the same key bytes. ReadHexPair parses each pair, allowing a leading space or sign.
 */
#include "upgrade/PasswordScrambler.h"

#include <cctype>
#include <cstdint>

namespace {

constexpr char kKey[] = "KWR583746";
constexpr int kKeyLength = sizeof(kKey) - 1;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Parses at most the two characters: one leading space, then a sign, then hex digits up to a
// non-digit; e.g. "-1" gives 0xFF, " A" gives 0x0A and "zz" gives 0.
uint8_t ReadHexPair(char first, char second) {
    const char pair[2] = {first, second};
    int i = 0;
    if (std::isspace(static_cast<unsigned char>(pair[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < 2 && (pair[i] == '+' || pair[i] == '-')) {
        negative = pair[i] == '-';
        ++i;
    }
    int value = 0;
    for (; i < 2 && HexDigit(pair[i]) >= 0; ++i) {
        value = value * 16 + HexDigit(pair[i]);
    }
    return static_cast<uint8_t>((negative ? -value : value) & 0xFF);
}

}  // namespace

QByteArray ScramblePassword(const QByteArray& password) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray stored;
    stored.reserve(password.size() * 2);
    for (qsizetype i = 0; i < password.size(); ++i) {
        // The sum wraps modulo 256; e.g. a password byte 0xF0 plus a key byte 0x20 gives 0x10,
        // written "10".
        const auto byte = static_cast<uint8_t>(static_cast<uint8_t>(password[i]) +
                                               static_cast<uint8_t>(kKey[i % kKeyLength]));
        stored.append(kHex[byte >> 4]);
        stored.append(kHex[byte & 0x0F]);
    }
    return stored;
}

QByteArray UnscramblePassword(const QByteArray& stored) {
    QByteArray password;
    // A last, odd character is ignored.
    const qsizetype pairs = stored.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        const auto byte = static_cast<uint8_t>(ReadHexPair(stored[2 * i], stored[2 * i + 1]) -
                                               static_cast<uint8_t>(kKey[i % kKeyLength]));
        // A zero byte ends the password, so any pairs after it are dropped.
        if (byte == 0) {
            break;
        }
        password.append(static_cast<char>(byte));
    }
    return password;
}
