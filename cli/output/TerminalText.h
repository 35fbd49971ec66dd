#pragma once

#include <QByteArray>
#include <cstdio>

// Text from files or devices (addresses, users, numbers, replies) made safe to
// print on stream: when it is a terminal, control characters (C0, DEL, and the
// C1 controls as UTF-8 spells them) become \xHH, so that no text can move the
// cursor, retitle the terminal or write to the clipboard. Elsewhere the bytes
// pass unchanged.
QByteArray Printable(const QByteArray& text, std::FILE* stream);

// Only the escaping, for any stream.
QByteArray EscapeControls(const QByteArray& text);
