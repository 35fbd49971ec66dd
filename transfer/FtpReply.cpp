#include "transfer/FtpReply.h"

namespace {

// The code of a line that starts "ddd" and then `separator`; 0 otherwise.
// A line of the three digits alone counts as "ddd ".
int CodeOf(const QByteArray& line, char separator) {
    const bool bare = line.size() == 3 && separator == ' ';
    if (!bare && (line.size() < 4 || line[3] != separator)) {
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return 0;
        }
    }
    return line.left(3).toInt();
}

}  // namespace

std::optional<FtpReply> ReadFtpReply(const QByteArray& text) {
    FtpReply reply;
    bool multiLine = false;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf('\n', start);
        if (end < 0) {
            return std::nullopt;  // a line without its end
        }
        QByteArray line = text.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (reply.code == 0) {
            // A reply is three digits and a blank, or the same and a hyphen
            // for one of several lines.
            reply.code = CodeOf(line, ' ');
            if (reply.code == 0) {
                reply.code = CodeOf(line, '-');
                multiLine = reply.code != 0;
            }
            if (reply.code == 0) {
                return std::nullopt;
            }
            reply.lines.append(line.mid(4));
            if (!multiLine) {
                return reply;
            }
            continue;
        }
        if (CodeOf(line, ' ') == reply.code) {
            reply.lines.append(line.mid(4));
            return reply;
        }
        reply.lines.append(line);
    }
    return std::nullopt;
}
