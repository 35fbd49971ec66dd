/*
 * Checks the address-book file codec and the checks around it. Encode lays a book out as 54-byte
 * blocks, the first holding the gateway and each later one a record, padded to 13770 bytes; Decode
 * reads the blocks back and skips empty slots. Record blocks built by hand with UsedBlock test the
 * reading rules, the cap on written records, file errors that must leave a kept file intact, and
 * AddressBookRefusal, which names the block and field of data the encoder could not have written.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "addressbook/AddressBookFile.h"
#include "app/FileError.h"
#include "support/FileSizeLimit.h"

namespace {

// Address text starts at byte 0, the port sits little-endian in bytes 16 and 17, and telephone
// text runs from byte 18 to the block's end; every other byte is zero. For example, port 0x1234
// puts 0x34 in byte 16 and 0x12 in byte 17.
QByteArray UsedBlock(const QByteArray& address, uint16_t port, const QByteArray& telephone) {
    QByteArray block(AddressBlockSize, '\0');
    block.replace(0, address.size(), address);
    block[16] = static_cast<char>(port & 0xFF);
    block[17] = static_cast<char>(port >> 8);
    block.replace(18, telephone.size(), telephone);
    return block;
}

AddressBook Decode(const QByteArray& data) {
    AddressBook book;
    DecodeAddressBook(data, book);
    return book;
}

}  // namespace

TEST(AddressBookFile, HeaderExampleByteForByte) {
    AddressBook book;
    book.gatewayAddress = {10, 0, 0, 1};
    const QByteArray data = EncodeAddressBook(book);
    // An empty book still fills 13770 bytes: the header block plus 254 zero record blocks, 255 ×
    // 54 in all.
    ASSERT_EQ(data.size(), 13770);
    // The header holds the gateway text, zero padding to byte 16, the two port bytes, then a
    // telephone field of 35 '0' characters and a zero.
    const QByteArray header = QByteArray("10.0.0.1") + QByteArray(8, '\0') + "\xB8\x06" +
                              QByteArray(35, '0') + QByteArray(1, '\0');
    EXPECT_EQ(data.left(54), header);
    EXPECT_EQ(data.mid(54), QByteArray(13770 - 54, '\0'));
}

TEST(AddressBookFile, RoundTripWithPortWrapping) {
    AddressBook book;
    book.gatewayAddress = {192, 168, 0, 254};
    // Ports are kept in 16 bits, so 70000 − 65536 = 4464. Record ports read back signed: 40000
    // becomes 40000 − 65536 = −25536, and −1 stays −1.
    book.gatewayPort = 70000;
    book.records = {{"10.0.0.1", 40000, "0123*"},
                    {"10.0.0.2", 70000, "9"},
                    {"10.0.0.3", -1, "1"},
                    {"1234567890123456", 1720, QByteArray(36, '7')}};
    const QByteArray data = EncodeAddressBook(book);
    const AddressBook back = Decode(data);
    EXPECT_EQ(back.gatewayAddress, book.gatewayAddress);
    EXPECT_EQ(back.gatewayPort, 4464u);
    ASSERT_EQ(back.records.size(), 4u);
    EXPECT_EQ(back.records[0].port, -25536);
    EXPECT_EQ(back.records[1].port, 4464);
    EXPECT_EQ(back.records[2].port, -1);
    EXPECT_EQ(back.records[3], book.records[3]);
    // The 16- and 36-byte texts fill their fields with no zero byte behind them.
    EXPECT_EQ(data.mid(4 * 54, 16), "1234567890123456");
    EXPECT_EQ(data.mid(4 * 54 + 18, 36), QByteArray(36, '7'));
    // Decoding and then re-encoding gives back the same bytes.
    EXPECT_EQ(EncodeAddressBook(back), data);
}

TEST(AddressBookFile, ReadingRules) {
    const QByteArray zero(AddressBlockSize, '\0');
    {
        const AddressBook book = Decode(QByteArray(13770, '\0'));
        EXPECT_EQ(book.gatewayAddress, (Octets{255, 255, 255, 255}));
        EXPECT_EQ(book.gatewayPort, 1720u);
        EXPECT_TRUE(book.records.empty());
    }
    {
        const AddressBook book = Decode(UsedBlock("", 1720, ""));
        EXPECT_EQ(book.gatewayAddress, (Octets{0, 0, 0, 0}));
        EXPECT_EQ(book.gatewayPort, 1720u);
    }
    {
        // The empty slots in between are skipped, and the 53 bytes after the last whole block are
        // ignored, which leaves two records.
        const AddressBook book = Decode(zero + UsedBlock("", 0x1234, "") + zero + zero +
                                        UsedBlock("a", 1, "b") + QByteArray(53, 'x'));
        ASSERT_EQ(book.records.size(), 2u);
        EXPECT_EQ(book.records[0], (AddressRecord{"", 0x1234, ""}));
        EXPECT_EQ(book.records[1], (AddressRecord{"a", 1, "b"}));
    }
    // Less than one block gives no header, no records and no failure.
    EXPECT_TRUE(Decode(QByteArray(53, 'x')).records.empty());
}

TEST(AddressBookFile, ThreeHundredSlotsLoadAndTwoHundredFiftyFourAreWritten) {
    // A zero header, then 300 used blocks: 301 in all, more than the 255 a written file has.
    QByteArray data(AddressBlockSize, '\0');
    for (int i = 0; i < 300; ++i) {
        data += UsedBlock("10.0.0.1", static_cast<uint16_t>(i), QByteArray::number(i));
    }
    const AddressBook book = Decode(data);
    ASSERT_EQ(book.records.size(), 300u);
    EXPECT_EQ(book.records[299].telephoneNumber, "299");
    const AddressBook written = Decode(EncodeAddressBook(book));
    // Written back, only the first 254 records fit behind the header; records 254 to 299 are
    // dropped.
    ASSERT_EQ(written.records.size(), 254u);
    EXPECT_EQ(written.records[253].telephoneNumber, "253");
}

TEST(AddressBookFile, FilesAndTheirErrors) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Addrbook.cpe");
    AddressBook book;
    book.records = {{"10.0.0.1", 1720, "1"}};
    WriteAddressBook(book, path);
    // Even one record is written as a full 13770-byte file.
    EXPECT_EQ(QFile(path).size(), 13770);

    AddressBook read;
    ReadAddressBook(path, read);
    EXPECT_EQ(read.records, book.records);

    try {
        ReadAddressBook(dir.filePath("missing.cpe"), read);
        ADD_FAILURE();
    } catch (const FileError& e) {
        // The error's report names the file that could not be read.
        EXPECT_TRUE(e.Report().contains("missing.cpe"));
    }

    AddressBook other;
    {
        // Within this block FileSizeLimit makes the write fail with FileError. Reading afterwards
        // shows the earlier book still in place, so the failed write did not cut the kept file.
        FileSizeLimit diskFull(1000);
        EXPECT_THROW(WriteAddressBook(other, path), FileError);
    }
    AddressBook kept;
    ReadAddressBook(path, kept);
    EXPECT_EQ(kept.records, book.records);
}

// What goes to a device or replaces a kept copy must be what the editor
// writes; anything else (erased flash, a cut or shifted file) is refused.
TEST(AddressBookFile, RefusesWhatTheEditorNeverWrites) {
    AddressBook book;
    book.gatewayAddress = {10, 0, 0, 1};
    // The record with an empty address and an empty telephone is accepted below, so empty fields
    // alone cause no refusal.
    book.records = {{"10.0.0.2", 5060, "123*4"}, {"", 800, ""}, {"10.0.0.3", -1, "9"}};
    const QByteArray written = EncodeAddressBook(book);
    // Returns a copy of the encoded file with block index replaced, starting at byte index ×
    // AddressBlockSize.
    const auto withBlock = [&written](int index, const QByteArray& block) {
        QByteArray data = written;
        data.replace(index * AddressBlockSize, AddressBlockSize, block);
        return data;
    };
    QByteArray junkBehindText = withBlock(1, UsedBlock("10.0.0.2", 5060, "123"));
    // Telephone "123" takes bytes 18 to 20 with a zero after it, so byte 28 lies in the zero tail.
    junkBehindText[AddressBlockSize + 18 + 10] = 'x';  // behind the telephone text
    const struct {
        const char* name;
        QByteArray data;
        const char* says;  // empty: accepted
    } cases[] = {
        {"as written", written, ""},
        {"erased flash", QByteArray(AddressBookFileSize, '\xFF'), "the header block"},
        {"all zero", QByteArray(AddressBookFileSize, '\0'), "header block is empty"},
        {"a byte more", written + '\0', "13771 bytes"},
        {"header not dotted", withBlock(0, UsedBlock("gateway", 1720, QByteArray(35, '0'))),
         "the header block: its address"},
        {"header telephone", withBlock(0, UsedBlock("10.0.0.1", 1720, "0")),
         "the header block: its telephone"},
        {"record address not dotted", withBlock(2, UsedBlock("10.0.0.011", 1, "1")),
         "block 2: its address"},
        {"record address fills its field", withBlock(2, UsedBlock("1111111111111111", 1, "1")),
         "block 2: its address"},
        {"telephone fills its field", withBlock(1, UsedBlock("10.0.0.2", 1, QByteArray(36, '1'))),
         "block 1: its telephone"},
        {"bytes behind a text", junkBehindText, "block 1: its telephone"},
        {"record behind an empty slot", withBlock(9, UsedBlock("10.0.0.9", 1, "1")),
         "block 9 is in use behind an empty slot"},
    };
    for (const auto& c : cases) {
        const QString refusal = AddressBookRefusal(c.data);
        if (*c.says == 0) {
            EXPECT_TRUE(refusal.isEmpty()) << c.name << ": " << refusal.toStdString();
        } else {
            EXPECT_TRUE(refusal.contains(c.says)) << c.name << ": " << refusal.toStdString();
        }
    }
}
