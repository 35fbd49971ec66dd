#pragma once

#include <QByteArray>
#include <cstdio>

// Text from files or devices (addresses, users, numbers, replies) as UTF-8,
// which varnelctl writes on every system: read as the windows read it
// (ShownText: UTF-8 where it is valid UTF-8, else Windows-1252). Made safe to
// print on stream: when it is a terminal, control characters (C0, DEL, the C1
// controls as UTF-8 spells them) and the bidirectional overrides and isolates
// become \xHH, so that no text can move the cursor, retitle the terminal,
// write to the clipboard or show itself in another order. Elsewhere the
// characters pass unchanged.
QByteArray Printable(const QByteArray& text, std::FILE* stream);

// Only the escaping, for any stream; keepLineBreaks leaves "\n" as it is, for
// messages of several lines.
QByteArray EscapeControls(const QByteArray& text, bool keepLineBreaks = false);

// A JSON document for a terminal: the C1 controls and bidirectional
// characters, which JSON may carry raw, become \uXXXX escapes. Elsewhere the
// document passes unchanged.
QByteArray PrintableJson(const QByteArray& json, std::FILE* stream);
