/*
 * Writes and reads the length-prefixed strings and little-endian 32-bit numbers of the device list
 * files. AppendCountedString picks the shortest of three length prefixes and puts the text bytes
 * after it. CountedReader holds a reference to the caller's buffer, which must outlive it, and
 * moves one position through it. ReadString and ReadInt32 are built on ReadBytes, which refuses
 * any read past the end before moving. ReadLength decodes the prefixes and also tells the wide
 * form apart, which ReadString then turns into 8-bit text.
 */
#include "upgrade/CountedString.h"

#include <QString>
#include <QtEndian>

#include "app/FieldBytes.h"

namespace {
constexpr uint8_t kLongMark = 0xFF;
constexpr uint16_t kWideMark = 0xFFFE;
constexpr uint16_t kHugeMark = 0xFFFF;

// Writes the low bytes of value, least significant first; e.g. 300 with 2 bytes gives 2C 01.
void AppendLittleEndian(QByteArray& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}
}  // namespace

void AppendCountedString(QByteArray& out, const QByteArray& text) {
    const auto length = static_cast<uint64_t>(text.size());
    // Lengths below 0xFF fit in one byte. 0xFFFE and 0xFFFF go to the 32-bit form, since as 16-bit
    // lengths a reader would take them for the wide or huge mark.
    if (length < kLongMark) {
        AppendLittleEndian(out, length, 1);
    } else if (length < kWideMark) {
        AppendLittleEndian(out, kLongMark, 1);
        AppendLittleEndian(out, length, 2);
    } else {
        AppendLittleEndian(out, kLongMark, 1);
        AppendLittleEndian(out, kHugeMark, 2);
        AppendLittleEndian(out, length, 4);
    }
    out.append(text);
}

void AppendInt32(QByteArray& out, int32_t value) {
    AppendLittleEndian(out, static_cast<uint32_t>(value), 4);
}

bool CountedReader::ReadBytes(qsizetype count, QByteArray& bytes) {
    // The count is compared with what is left rather than added to m_pos, so a huge length cannot
    // overflow the sum; on failure m_pos stays put.
    if (count < 0 || count > m_data.size() - m_pos) {
        return false;
    }
    bytes = m_data.mid(m_pos, count);
    m_pos += count;
    return true;
}

bool CountedReader::ReadLength(uint32_t& length, Prefix& prefix) {
    QByteArray bytes;
    if (!ReadBytes(1, bytes)) {
        return false;
    }
    prefix = Prefix::Length;
    length = static_cast<uint8_t>(bytes[0]);
    if (length < kLongMark) {
        return true;
    }
    // After a first byte of 0xFF, 0xFFFE marks the wide form, 0xFFFF a 32-bit length, and any
    // other 16-bit value is the length itself.
    if (!ReadBytes(2, bytes)) {
        return false;
    }
    length = qFromLittleEndian<uint16_t>(bytes.constData());
    if (length == kWideMark) {
        prefix = Prefix::Wide;
    } else if (length == kHugeMark) {
        if (!ReadBytes(4, bytes)) {
            return false;
        }
        length = qFromLittleEndian<uint32_t>(bytes.constData());
    }
    return true;
}

bool CountedReader::ReadString(QByteArray& text) {
    uint32_t length = 0;
    Prefix prefix = Prefix::Length;
    if (!ReadLength(length, prefix)) {
        return false;
    }
    if (prefix == Prefix::Length) {
        return ReadBytes(length, text);
    }
    // Wide form: a second prefix gives the number of UTF-16 characters. A second
    // wide mark has no meaning and counts as a damaged file.
    if (!ReadLength(length, prefix) || prefix != Prefix::Length) {
        return false;
    }
    QByteArray utf16;
    if (!ReadBytes(static_cast<qsizetype>(length) * 2, utf16)) {
        return false;
    }
    // Each UTF-16 unit becomes one QChar as it stands, so a surrogate pair stays two units.
    QString wide(static_cast<qsizetype>(length), Qt::Uninitialized);
    for (uint32_t i = 0; i < length; ++i) {
        wide[i] = QChar(qFromLittleEndian<uint16_t>(utf16.constData() + 2 * i));
    }
    text = TypedBytes(wide);
    return true;
}

bool CountedReader::ReadInt32(int32_t& value) {
    QByteArray bytes;
    if (!ReadBytes(4, bytes)) {
        return false;
    }
    value = qFromLittleEndian<int32_t>(bytes.constData());
    return true;
}
