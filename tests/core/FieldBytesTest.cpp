#include <gtest/gtest.h>

#include "app/FieldBytes.h"

// The same rule on every system, so that a list edited on one PC logs in with
// the same bytes on another.
TEST(FieldBytes, TextsGetWindows1252WhereTheyFitElseUtf8) {
    struct Case {
        const char* utf8;  // the text
        QByteArray stored;
    } cases[] = {
        {"admin", "admin"},
        {"op\xC3\xA9rateur", "op\xE9rateur"},
        {"\xE2\x82\xAC"
         "5 \xC5\x93",
         "\x80"
         "5 \x9C"},                        // the euro sign and oe: 0x80 to 0x9F
        {"\xCE\xA9mega", "\xCE\xA9mega"},  // Greek: UTF-8, all of it
        {"caf\xC3\xA9 \xE2\x98\x95", "caf\xC3\xA9 \xE2\x98\x95"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(TypedBytes(text), c.stored) << c.utf8;
        EXPECT_EQ(ShownText(c.stored), text) << c.utf8;
        // Bytes from outside end as the typed text does, whichever way they came.
        EXPECT_EQ(EnteredBytes(c.utf8), c.stored) << c.utf8;
        EXPECT_EQ(EnteredBytes(c.stored), c.stored) << c.utf8;
    }
}

TEST(FieldBytes, UnchangedFieldsKeepTheirBytes) {
    // Bytes that are no UTF-8 and no typed text would give: kept while unchanged.
    const QByteArray odd("\x81\xFF\x00x", 4);
    EXPECT_EQ(FieldBytes(ShownText(odd), odd), odd);
    EXPECT_EQ(FieldBytes("new", odd), "new");
}
