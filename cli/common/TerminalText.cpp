#include "common/TerminalText.h"

#include <unistd.h>

#include "app/FieldBytes.h"

namespace {

// The length of the character at text[i] that a terminal must not be given
// raw (C1 controls, bidirectional overrides and isolates), or 0.
int HiddenCharacterLength(const QByteArray& text, qsizetype i) {
    const auto at = [&text](qsizetype j) {
        // A read past the end gives 0, so a sequence cut short at the end of text never matches.
        return j < text.size() ? static_cast<unsigned char>(text[j]) : 0;
    };
    if (at(i) == 0xC2 && at(i + 1) >= 0x80 && at(i + 1) <= 0x9F) {
        return 2;  // U+0080 to U+009F
    }
    const bool embedding = at(i + 1) == 0x80 && at(i + 2) >= 0xAA && at(i + 2) <= 0xAE;
    const bool isolate = at(i + 1) == 0x81 && at(i + 2) >= 0xA6 && at(i + 2) <= 0xA9;
    return at(i) == 0xE2 && (embedding || isolate) ? 3 : 0;  // U+202A-E, U+2066-9
}

// The code point of a hidden character of length 2 or 3.
int CodePoint(const QByteArray& text, qsizetype i, int length) {
    const auto byte = [&text, i](int k) { return static_cast<unsigned char>(text[i + k]); };
    // Decodes UTF-8 by hand: E2 80 AE gives (0x2 << 12) | (0x00 << 6) | 0x2E = 0x202E.
    return length == 2 ? ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F)
                       : ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

void Escape(QByteArray& out, unsigned char byte) {
    // Always two lowercase hex digits: byte 0x1B becomes "\x1b" and 0x07 becomes "\x07".
    out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
}

}  // namespace

QByteArray EscapeControls(const QByteArray& text, bool keepLineBreaks) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int hidden = HiddenCharacterLength(text, i);
        // C0 controls and DEL are single bytes, so they are escaped before multi-byte marks are
        // checked.
        if ((byte < 0x20 && !(keepLineBreaks && byte == '\n')) || byte == 0x7F) {
            Escape(out, byte);
        } else if (hidden > 0) {
            for (int k = 0; k < hidden; ++k) {
                Escape(out, static_cast<unsigned char>(text[i + k]));
            }
            // Skips the rest of the sequence that was just escaped.
            i += hidden - 1;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

QByteArray Printable(const QByteArray& text, std::FILE* stream) {
    const QByteArray utf8 = ShownText(text).toUtf8();
    // The text is decoded with ShownText on every stream, and escaped only for a terminal.
    return isatty(fileno(stream)) ? EscapeControls(utf8) : utf8;
}

QByteArray PrintableJson(const QByteArray& json, std::FILE* stream) {
    if (!isatty(fileno(stream))) {
        return json;
    }
    QByteArray out;
    out.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        const int hidden = HiddenCharacterLength(json, i);
        if (hidden == 0) {
            out += json[i];
            continue;
        }
        out += "\\u" + QByteArray::number(CodePoint(json, i, hidden), 16).rightJustified(4, '0');
        i += hidden - 1;
    }
    return out;
}
