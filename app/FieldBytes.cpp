/*
 * Decides how stored bytes appear as text and which bytes a text becomes. Valid UTF-8 shows as
 * UTF-8 and anything else as Windows-1252. Typed text is stored as Windows-1252 when every
 * character fits, otherwise as UTF-8. FieldBytes hands back the original bytes while the shown
 * text is unchanged.
 */
#include "app/FieldBytes.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <optional>

namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined stand for
// the control characters of the same number, as on Windows.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Bytes below 0x80 and from 0xA0 up keep their own code point, and byte 0x80 + i becomes
// kHighControls[i].
QString FromWindows1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        text += byte >= 0x80 && byte < 0xA0 ? QChar(kHighControls[byte - 0x80]) : QChar(byte);
    }
    return text;
}

// Empty when a character has no Windows-1252 byte.
std::optional<QByteArray> ToWindows1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Any other unit is looked up in the table, and its index i gives byte 0x80 + i. A unit
        // not found, a surrogate included, sends the whole text to UTF-8.
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
            bytes += static_cast<char>(unit);
            continue;
        }
        const auto* found = std::find(kHighControls.begin(), kHighControls.end(), unit);
        if (found == kHighControls.end()) {
            return std::nullopt;
        }
        bytes += static_cast<char>(0x80 + (found - kHighControls.begin()));
    }
    return bytes;
}

}  // namespace

QString ShownText(const QByteArray& bytes) {
    return IsUtf8(bytes) ? QString::fromUtf8(bytes) : FromWindows1252(bytes);
}

QByteArray TypedBytes(const QString& text) { return ToWindows1252(text).value_or(text.toUtf8()); }

QByteArray EnteredBytes(const QByteArray& bytes) { return TypedBytes(ShownText(bytes)); }

QByteArray FieldBytes(const QString& text, const QByteArray& filledFrom) {
    return text == ShownText(filledFrom) ? filledFrom : TypedBytes(text);
}
