/*
 * Rewrites C0, DEL and UTF-8 C1 control bytes as \xHH text, either always or only when the stream
 * is a terminal.
 */
#include "output/TerminalText.h"

#include <unistd.h>

namespace {

void Escape(QByteArray& out, unsigned char byte) {
    out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
}

}  // namespace

QByteArray EscapeControls(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Zero past the end, so a final 0xC2 is kept as it is.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            Escape(out, byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            Escape(out, byte);  // U+0080 to U+009F
            Escape(out, next);
            ++i;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

QByteArray Printable(const QByteArray& text, std::FILE* stream) {
    return isatty(fileno(stream)) ? EscapeControls(text) : text;
}
