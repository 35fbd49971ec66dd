/*
 * Checks the address book's rules on plain values: the 254-row limit, where added rows go, which
 * forms make a record, how loading a record picks a port preset, deleting by index, and clearing.
 * Books come from BookOf and forms from FilledForm. Each test calls the free functions on them
 * directly and compares the resulting rows, form fields or BookResult.
 */
#include <gtest/gtest.h>

#include "addressbook/AddressBook.h"

namespace {

RecordForm FilledForm(const QByteArray& telephone = "123") {
    RecordForm form;
    form.ipAddress = FilledAddress({10, 0, 0, 7});
    form.telephoneNumber = telephone;
    return form;
}

// Row i gets the telephone number i as text, so a later check can tell by the number which
// original row now sits at an index.
AddressBook BookOf(int count) {
    AddressBook book;
    for (int i = 0; i < count; ++i) {
        book.records.push_back({"10.0.0." + QByteArray::number(i), 1720, QByteArray::number(i)});
    }
    return book;
}

}  // namespace

TEST(AddressBookRules, RowLimit) {
    struct Case {
        int records;
        BookResult add;
    };
    // The limit is 254 rows: 253 rows take one more and end at 254, while 254 or 300 rows refuse
    // it and keep their size.
    for (const Case c : {Case{253, BookResult::Done}, Case{254, BookResult::MaximumReached},
                         Case{300, BookResult::MaximumReached}}) {
        AddressBook book = BookOf(c.records);
        EXPECT_EQ(AddRecord(book, FilledForm(), std::nullopt), c.add) << c.records;
        EXPECT_EQ(book.records.size(),
                  static_cast<size_t>(c.add == BookResult::Done ? 254 : c.records));
    }
    AddressBook big = BookOf(300);
    // Modifying index 254 of an oversized book is refused like an add, while index 253, the last
    // one inside the limit, is replaced.
    EXPECT_EQ(ModifyRecord(big, FilledForm(), 254), BookResult::MaximumReached);
    EXPECT_EQ(ModifyRecord(big, FilledForm("999"), 253), BookResult::Done);
    EXPECT_EQ(big.records[253].telephoneNumber, "999");
}

TEST(AddressBookRules, AddGoesBeforeTheFirstSelectedOrAtTheEnd) {
    AddressBook book = BookOf(5);
    // With rows "0" to "4", inserting before index 1 pushes the old row "1" to index 2.
    ASSERT_EQ(AddRecord(book, FilledForm("new"), 1), BookResult::Done);
    EXPECT_EQ(book.records[1].telephoneNumber, "new");
    EXPECT_EQ(book.records[2].telephoneNumber, "1");
    ASSERT_EQ(AddRecord(book, FilledForm("last"), std::nullopt), BookResult::Done);
    EXPECT_EQ(book.records.back().telephoneNumber, "last");
    EXPECT_EQ(book.records.size(), 7u);
}

TEST(AddressBookRules, MakeRecordRefusesIncompleteForms) {
    struct Case {
        const char* name;
        void (*change)(RecordForm&);
        bool accepted;
    };
    const Case cases[] = {
        {"complete", [](RecordForm&) {}, true},
        {"blank address", [](RecordForm& f) { f.ipAddress = {}; }, false},
        {"port 0", [](RecordForm& f) { f.currentPort = 0; }, false},
        {"empty number", [](RecordForm& f) { f.telephoneNumber.clear(); }, false},
        {"only first part",
         [](RecordForm& f) {
             // Only the first octet is filled and the rest stay blank, yet MakeRecord accepts it
             // and writes the blanks as 0, as the check further down shows.
             f.ipAddress = {10, {}, {}, {}};
         },
         true},
    };
    for (const auto& c : cases) {
        RecordForm form = FilledForm();
        c.change(form);
        EXPECT_EQ(MakeRecord(form).has_value(), c.accepted) << c.name;
        AddressBook book;
        EXPECT_EQ(AddRecord(book, form, std::nullopt),
                  c.accepted ? BookResult::Done : BookResult::InvalidParams)
            << c.name;
    }
    RecordForm partial = FilledForm();
    partial.ipAddress = {10, {}, {}, {}};
    EXPECT_EQ(MakeRecord(partial)->ipAddress, "10.0.0.0");
    // 4294967295 is the largest uint32 and comes out as the int32 port -1, the same bit pattern.
    partial.currentPort = 4294967295u;
    EXPECT_EQ(MakeRecord(partial)->port, -1);
}

TEST(AddressBookRules, LoadingARecordPicksThePortPreset) {
    struct Case {
        const char* name;
        uint32_t typedSecond;
        int32_t port;
        int choice;
        std::array<uint32_t, 4> presets;
    };
    // Marks a preset slot as holding no port.
    const uint32_t none = 4294967295u;
    const Case cases[] = {
        {"-1 picks the second", none, -1, 1, {1720, none, none, none}},
        {"800 replaces the first", none, 800, 0, {800, none, none, none}},
        {"1720 is the first", none, 1720, 0, {1720, none, none, none}},
        {"typed second of 800", 800, 800, 1, {1720, 800, none, none}},
    };
    for (const auto& c : cases) {
        RecordForm form;
        // The second preset is typed in before loading, so a record whose port already sits there
        // selects it instead of replacing the first slot.
        form.portPresets[1] = c.typedSecond;
        LoadRecordIntoForm(form, {"1.2.3.4", c.port, "55"});
        EXPECT_EQ(form.portChoice, c.choice) << c.name;
        EXPECT_EQ(form.portPresets, c.presets) << c.name;
        // A port of -1 is kept as 4294967295 in the unsigned field.
        EXPECT_EQ(form.currentPort, static_cast<uint32_t>(c.port)) << c.name;
        EXPECT_EQ(form.ipAddress, FilledAddress({1, 2, 3, 4})) << c.name;
    }
    RecordForm form;
    LoadRecordIntoForm(form, {"", 800, ""});
    // After 800 replaced the first preset, loading 1720 puts 1720 back; an empty address text
    // loads as four zero octets, not as a blank address.
    LoadRecordIntoForm(form, {"", 1720, ""});
    EXPECT_EQ(form.portPresets[0], 1720u);
    EXPECT_EQ(form.ipAddress, FilledAddress({0, 0, 0, 0}));
}

TEST(AddressBookRules, ModifyAndDelete) {
    AddressBook book = BookOf(7);
    EXPECT_EQ(ModifyRecord(book, FilledForm("x"), std::nullopt), BookResult::Done);
    DeleteRecords(book, {});
    EXPECT_EQ(book.records.size(), 7u);
    // Indices refer to the rows before deletion and may come in any order: deleting 5 and 2 from
    // "0".."6" leaves "0","1","3","4","6".
    DeleteRecords(book, {5, 2});
    ASSERT_EQ(book.records.size(), 5u);
    EXPECT_EQ(book.records[2].telephoneNumber, "3");
    EXPECT_EQ(book.records[4].telephoneNumber, "6");
}

TEST(AddressBookRules, ClearAndReset) {
    AddressBook book = BookOf(3);
    book.gatewayPort = 5;
    ClearBook(book);
    EXPECT_EQ(book.gatewayAddress, (Octets{255, 255, 255, 255}));
    EXPECT_EQ(book.gatewayPort, 1720u);
    EXPECT_TRUE(book.records.empty());

    RecordForm form = FilledForm();
    form.portChoice = 2;
    ResetForm(form);
    EXPECT_TRUE(IsBlank(form.ipAddress));
    EXPECT_EQ(form.currentPort, 1720u);
    form.portChoice = 7;
    // A choice beyond the presets sets the current port to 0.
    ApplyPortChoice(form);
    EXPECT_EQ(form.currentPort, 0u);
}
