/*
 * Checks CompareAddressBooks and AddressBookDamage. The comparison reports a changed gateway with
 * its old and new values, records added, removed or changed, matched by telephone number, and a
 * flag for kept records whose order changed; a reorder alone is enough to make Empty() false. In
 * the damage cases every byte is zero, so only the size decides.
 */
#include <gtest/gtest.h>

#include "addressbook/AddressBookDiff.h"
#include "addressbook/AddressBookFile.h"

namespace {

AddressBook Book(std::vector<AddressRecord> records) {
    AddressBook book;
    book.gatewayAddress = {10, 0, 0, 1};
    book.records = std::move(records);
    return book;
}

}  // namespace

TEST(AddressBookDiff, EqualBooksHaveNoDifference) {
    const AddressBook book = Book({{"10.0.0.5", 1720, "100"}, {"10.0.0.6", -1, "200"}});
    EXPECT_TRUE(CompareAddressBooks(book, book).Empty());
    EXPECT_TRUE(CompareAddressBooks(AddressBook{}, AddressBook{}).Empty());
}

// Port 1720 is the default gatewayPort. The difference carries both address and port, old and new,
// even when only one of them changed.
TEST(AddressBookDiff, GatewayAddressOrPortChange) {
    AddressBook before = Book({});
    AddressBook after = before;
    after.gatewayPort = 1721;
    auto difference = CompareAddressBooks(before, after);
    ASSERT_TRUE(difference.gateway);
    EXPECT_EQ(difference.gateway->oldPort, 1720u);
    EXPECT_EQ(difference.gateway->newPort, 1721u);
    EXPECT_EQ(difference.gateway->newAddress, before.gatewayAddress);

    after = before;
    after.gatewayAddress = {10, 0, 0, 2};
    difference = CompareAddressBooks(before, after);
    ASSERT_TRUE(difference.gateway);
    EXPECT_EQ(difference.gateway->oldAddress, (Octets{10, 0, 0, 1}));
    EXPECT_EQ(difference.gateway->newAddress, (Octets{10, 0, 0, 2}));
    // A gateway change alone lists no records.
    EXPECT_TRUE(difference.added.empty() && difference.removed.empty());
}

// Traced by number: 100 is equal, 200 changed its port, 300 changed its address, 400 is gone, and
// 050 and 600 are new, listed in the after book's order.
TEST(AddressBookDiff, RecordsAddedRemovedAndChangedByTelephoneNumber) {
    const AddressBook before = Book({{"10.0.0.5", 1720, "100"},
                                     {"10.0.0.6", 1720, "200"},
                                     {"10.0.0.7", 1720, "300"},
                                     {"10.0.0.8", 1720, "400"}});
    const AddressBook after = Book({{"10.0.0.9", 1720, "050"},
                                    {"10.0.0.5", 1720, "100"},
                                    {"10.0.0.6", 800, "200"},
                                    {"10.0.0.70", 1720, "300"},
                                    {"10.0.0.1", -1, "600"}});
    const BookDifference difference = CompareAddressBooks(before, after);
    EXPECT_FALSE(difference.gateway);
    EXPECT_EQ(difference.added,
              (std::vector<AddressRecord>{{"10.0.0.9", 1720, "050"}, {"10.0.0.1", -1, "600"}}));
    EXPECT_EQ(difference.removed, (std::vector<AddressRecord>{{"10.0.0.8", 1720, "400"}}));
    ASSERT_EQ(difference.changed.size(), 2u);
    EXPECT_EQ(difference.changed[0].before, (AddressRecord{"10.0.0.6", 1720, "200"}));
    EXPECT_EQ(difference.changed[0].after, (AddressRecord{"10.0.0.6", 800, "200"}));
    EXPECT_EQ(difference.changed[1].after.ipAddress, "10.0.0.70");
    // Insertions and removals leave the kept records in their order.
    EXPECT_FALSE(difference.reordered);
}

TEST(AddressBookDiff, RepeatedNumbersMatchedInTurn) {
    // The three 100s pair up in turn: .5 with .5 (equal), .6 with .60 (changed), and .7 is left
    // over, so it is removed.
    const AddressBook before =
        Book({{"10.0.0.5", 1720, "100"}, {"10.0.0.6", 1720, "100"}, {"10.0.0.7", 1720, "100"}});
    const AddressBook after = Book({{"10.0.0.5", 1720, "100"}, {"10.0.0.60", 1720, "100"}});
    const BookDifference difference = CompareAddressBooks(before, after);
    EXPECT_TRUE(difference.added.empty());
    EXPECT_EQ(difference.removed, (std::vector<AddressRecord>{{"10.0.0.7", 1720, "100"}}));
    ASSERT_EQ(difference.changed.size(), 1u);
    EXPECT_EQ(difference.changed[0].before.ipAddress, "10.0.0.6");
    EXPECT_EQ(difference.changed[0].after.ipAddress, "10.0.0.60");
}

TEST(AddressBookDiff, ReorderedRecordsAreADifference) {
    const AddressBook before = Book({{"10.0.0.5", 1720, "100"}, {"10.0.0.6", 1720, "200"}});
    // The same two records, swapped: only the reordered flag is set, and it alone makes the
    // difference non-empty.
    const AddressBook after = Book({{"10.0.0.6", 1720, "200"}, {"10.0.0.5", 1720, "100"}});
    const BookDifference difference = CompareAddressBooks(before, after);
    EXPECT_TRUE(difference.reordered);
    EXPECT_FALSE(difference.Empty());
    EXPECT_TRUE(difference.added.empty() && difference.removed.empty() &&
                difference.changed.empty());
}

TEST(AddressBookDiff, WholeFilesOnly) {
    const struct {
        qsizetype size;
        bool damaged;
    } cases[] = {{0, true},
                 {53, true},
                 {AddressBlockSize, false},
                 {AddressBookFileSize, false},
                 {AddressBookFileSize - 1, true},
                 {AddressBookFileSize + 10, true},
                 {AddressBlockSize * 301, false}};
    // Any whole number of blocks passes here, 301 included, while 0 bytes, 53 bytes, or a full
    // file cut by one byte or padded by ten is damaged.
    for (const auto& c : cases) {
        // An empty answer means no damage.
        EXPECT_EQ(!AddressBookDamage(QByteArray(c.size, '\0')).isEmpty(), c.damaged) << c.size;
    }
}
