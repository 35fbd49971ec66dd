/*
 * Table test of ReadListing. Each single entry of a remote folder listing becomes either one name,
 * with trailing blanks dropped, or is put whole into the skipped list. Entries are skipped when
 * they are "." or "..", hold a ".." step, a slash or backslash, or a control character, or hold
 * nothing but blanks.
 */
#include <gtest/gtest.h>

#include "transfer/RemoteListing.h"

TEST(RemoteListing, WhichEntriesAreNames) {
    // An empty name means the entry must be skipped. lastWord is the text after the last blank
    // when that text is a usable name by itself, and empty otherwise.
    struct Case {
        QByteArray entry;
        QByteArray name;      // empty: skipped
        QByteArray lastWord;  // for a name with a blank
    };
    const Case cases[] = {
        {"logo.bmp", "logo.bmp", ""},
        {"logo.bmp  ", "logo.bmp", ""},
        {"Old", "Old", ""},
        {"old manual.pdf", "old manual.pdf", "manual.pdf"},
        {"-rw-r--r--   1 owner group  1024 Jan 01 12:00 logo.bmp",
         "-rw-r--r--   1 owner group  1024 Jan 01 12:00 logo.bmp", "logo.bmp"},
        {"notes ..", "notes ..", ""},  // the last word is no name of its own
        {".", "", ""},
        {"..", "", ""},
        {".. ", "", ""},
        {"../Addrbook.cpe", "", ""},
        {"a/../../b.pdf", "", ""},
        {"x\\y.pdf", "", ""},
        {"old/", "", ""},
        {"cr\r.pdf", "", ""},
        {"tab\t.pdf", "", ""},
        {QByteArray("nul\0.pdf", 8), "", ""},
        {"del\x7f.pdf", "", ""},
        {"", "", ""},
        {"   ", "", ""},
    };
    for (const Case& c : cases) {
        // Percent-encoding keeps the trace readable for entries that hold CR, tab, NUL or DEL.
        SCOPED_TRACE(c.entry.toPercentEncoding().constData());
        const FolderListing listing = ReadListing({c.entry});
        if (c.name.isEmpty()) {
            EXPECT_TRUE(listing.names.empty());
            // A skipped entry comes back exactly as it was given.
            EXPECT_EQ(listing.skipped, std::vector<QByteArray>{c.entry});
            continue;
        }
        ASSERT_EQ(listing.names.size(), 1u);
        EXPECT_TRUE(listing.skipped.empty());
        EXPECT_EQ(listing.names[0].name, c.name);
        EXPECT_EQ(listing.names[0].lastWord, c.lastWord);
    }
}
