#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// One reply on an FTP control connection: a single line "ddd text", or lines
// from "ddd-text" up to the first line that starts with the same "ddd ".
struct FtpReply {
    int code = 0;
    // The text of every line, without the code and its separator on the
    // first and last lines; lines in between as sent, less their line end.
    QList<QByteArray> lines;

    bool Positive() const { return code >= 200 && code < 300; }
    // The text of the last line: the one that ends the reply.
    QByteArray Last() const { return lines.isEmpty() ? QByteArray() : lines.back(); }
};

// The first whole reply in text as the server sent it (lines ending in CRLF
// or LF); nullopt when text does not start with a reply or ends before it does.
std::optional<FtpReply> ReadFtpReply(const QByteArray& text);
