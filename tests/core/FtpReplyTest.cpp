#include <gtest/gtest.h>

#include "transfer/FtpReply.h"

TEST(FtpReply, SingleAndMultiLineReplies) {
    struct Case {
        const char* text;
        int code;  // 0: no whole reply
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"213 1234\r\n", 213, {"1234"}},
        {"200\r\n", 200, {""}},
        // proftpd's digest: a first line, then the one with the digest.
        {"213-Computing SHA-1 digest\r\n213 SHA-1 0-3 ab12 /RFA/a\r\n250 CWD ok\r\n",
         213,
         {"Computing SHA-1 digest", "SHA-1 0-3 ab12 /RFA/a"}},
        // FEAT: lines led by a blank; one that starts with another code, or
        // with the same code and a hyphen, does not end the reply.
        {"211-Features:\r\n MDTM\r\n200 not the end\r\n211-nor this\r\n HASH SHA-1*\r\n211 End\r\n",
         211,
         {"Features:", " MDTM", "200 not the end", "211-nor this", " HASH SHA-1*", "End"}},
        {"211-Features:\n SIZE\n211 End\n", 211, {"Features:", " SIZE", "End"}},
        {"213-Computing\r\n", 0, {}},      // cut off before its last line
        {"213 1234", 0, {}},               // a line without its end
        {"", 0, {}},
        {"hello\r\n213 x\r\n", 0, {}},     // not a reply
        {"21 short\r\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto reply = ReadFtpReply(c.text);
        ASSERT_EQ(reply.has_value(), c.code != 0);
        if (reply) {
            EXPECT_EQ(reply->code, c.code);
            EXPECT_EQ(reply->lines, c.lines);
        }
    }
}
