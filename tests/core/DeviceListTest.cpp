/*
 * Checks the device list file format and its helpers: encoding and decoding rows both ways, the
 * password scrambler, the counted-string length prefixes, signature checks, cut or damaged input,
 * and saving. DecodeDeviceList fills a caller's row vector and either answers a DeviceListLoad
 * status or throws FileError. Saving goes through SaveDeviceList, which must leave an earlier file
 * whole when it fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/FileError.h"
#include "support/FileSizeLimit.h"
#include "upgrade/CountedString.h"
#include "upgrade/DeviceList.h"
#include "upgrade/PasswordScrambler.h"

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// The 30-byte encoded form of one row with an empty password; it serves as the expected encoding
// and as the content that a failed save must leave behind.
const QByteArray kExample =
    Hex("0956474C313031303032"
        "01000000"
        "0831302E302E302E31"
        "0561646D696E"
        "00");

// Decodes under the name list.vgl and returns the rows; the load status goes to result only when a
// pointer is given.
std::vector<DeviceEntry> Decode(const QByteArray& data, DeviceListLoad* result = nullptr) {
    std::vector<DeviceEntry> rows;
    const auto r = DecodeDeviceList(data, rows, "list.vgl");
    if (result) {
        *result = r;
    }
    return rows;
}

}  // namespace

TEST(DeviceList, ThirtyByteExampleBothWays) {
    const std::vector<DeviceEntry> rows{{"10.0.0.1", "admin", ""}};
    EXPECT_EQ(EncodeDeviceList(rows), kExample);
    EXPECT_EQ(Decode(kExample), rows);
}

TEST(DeviceList, EmptyListIsSignatureAndZero) {
    // The empty list is kExample's first ten bytes followed by a four-byte count of zero.
    EXPECT_EQ(EncodeDeviceList({}), Hex("0956474C31303130303200000000"));
    DeviceListLoad result{};
    EXPECT_TRUE(Decode(EncodeDeviceList({}), &result).empty());
    EXPECT_EQ(result, DeviceListLoad::Loaded);
}

TEST(PasswordScrambler, ShiftsByTheKeyAndRestartsItAfterNineBytes) {
    // 'K' + 1 = 0x4C; the tenth byte uses the key's first character again.
    EXPECT_EQ(ScramblePassword(QByteArray(1, '\x01')), "4C");
    // Two hex characters per input byte: one byte gives 2 characters, ten bytes give 20.
    EXPECT_EQ(ScramblePassword(QByteArray(10, '\0')),
              "4B5752353833373436"
              "4B");
    EXPECT_EQ(ScramblePassword(""), "");
    const QByteArray odd("caf\xE9 p\xE4ss w\xF6rd 12");
    // Bytes above 127 survive a round trip.
    EXPECT_EQ(UnscramblePassword(ScramblePassword(odd)), odd);
}

TEST(PasswordScrambler, ReadsStoredTextsLeniently) {
    const QByteArray stored = ScramblePassword("secret");
    EXPECT_EQ(UnscramblePassword(stored.toLower()), "secret");
    // Lowercase hex is read, and a trailing odd character is ignored.
    EXPECT_EQ(UnscramblePassword(stored + "7"), "secret");
    // A pair that unscrambles to 0 ends the password: "4B" is 'K' - 'K'.
    EXPECT_EQ(UnscramblePassword(ScramblePassword("ab").left(2) + "57"), "a");
    EXPECT_EQ(UnscramblePassword("4B"), "");
    // A pair without digits reads as 0, so its byte is 0 - 'K'.
    EXPECT_EQ(UnscramblePassword("zz"), QByteArray(1, static_cast<char>(-'K')));
}

TEST(CountedString, PrefixFormsAtTheirLimits) {
    struct Case {
        qsizetype length;
        QByteArray prefix;
    };
    // The prefix sizes show three forms: one byte up to 254, three bytes from 255 to 65533, and
    // seven bytes from 65534 on. The text follows its prefix directly and reads back unchanged.
    const Case cases[] = {
        {0, Hex("00")},
        {254, Hex("FE")},
        {255, Hex("FFFF00")},
        {65533, Hex("FFFDFF")},
        {65534, Hex("FFFFFFFEFF0000")},
        {70000, Hex("FFFFFF70110100")},
    };
    for (const auto& c : cases) {
        const QByteArray text(c.length, 'x');
        QByteArray out;
        AppendCountedString(out, text);
        EXPECT_EQ(out.left(c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(out.size(), c.prefix.size() + c.length);
        CountedReader reader(out);
        QByteArray back;
        ASSERT_TRUE(reader.ReadString(back));
        EXPECT_EQ(back, text);
    }
}

TEST(CountedString, ReadsTheWideForm) {
    // 0xFF 0xFFFE, 3 characters, "aé€" in UTF-16LE.
    const QByteArray data =
        Hex("FFFEFF03"
            "6100"
            "E900"
            "AC20");
    CountedReader reader(data);
    QByteArray text;
    ASSERT_TRUE(reader.ReadString(text));
    EXPECT_EQ(text, QByteArray("a\xE9\x80"));  // as a window stores the text

    // With the wide marker given twice, the data counts as damaged and the read fails.
    const QByteArray twiceWide = Hex("FFFEFFFFFEFF00");
    CountedReader damaged(twiceWide);
    EXPECT_FALSE(damaged.ReadString(text));
}

TEST(DeviceList, PasswordOfLongLengthsRoundTrips) {
    const std::vector<DeviceEntry> rows{
        {"10.0.0.2", "user with blanks", QByteArray(127, 'p')},
        {"10.0.0.3", "", QByteArray(128, '\xC8')},
        {"not an address", "\xFC\xE9", QByteArray(40000, 'q')},
    };
    const QByteArray data = EncodeDeviceList(rows);
    EXPECT_EQ(Decode(data), rows);
}

TEST(DeviceList, ThreeHundredRowsAndTrailingBytes) {
    std::vector<DeviceEntry> rows;
    for (int i = 0; i < 300; ++i) {
        // Row i gets i/256 and i%256 as its last two parts, so row 299 ends in 1 and 43.
        rows.push_back({"10.0." + QByteArray::number(i / 256) + "." + QByteArray::number(i % 256),
                        "u" + QByteArray::number(i), "p" + QByteArray::number(i)});
    }
    // Bytes after the last counted row are ignored.
    EXPECT_EQ(Decode(EncodeDeviceList(rows) + "garbage after the rows"), rows);
}

TEST(DeviceList, SignatureMessages) {
    struct Case {
        QByteArray signature;
        DeviceListLoad result;
    };
    const Case cases[] = {
        {"VGL100000", DeviceListLoad::DifferentVersion},
        {"VGL", DeviceListLoad::DifferentVersion},
        {"vgl101002", DeviceListLoad::NotRecognized},
        {"PK\x03\x04", DeviceListLoad::NotRecognized},
    };
    for (const auto& c : cases) {
        QByteArray data;
        // Each signature is written as a counted string followed by a row count of one, so only
        // the signature decides the outcome, and no rows come back.
        AppendCountedString(data, c.signature);
        data += Hex("01000000");
        DeviceListLoad result{};
        EXPECT_TRUE(Decode(data, &result).empty());
        EXPECT_EQ(result, c.result) << c.signature.constData();
    }
    EXPECT_EQ(DeviceListMessage(DeviceListLoad::DifferentVersion),
              "Different VGL file version, can't read the file!");
    EXPECT_EQ(DeviceListMessage(DeviceListLoad::NotRecognized), "VGL Format not recognized!");
}

TEST(DeviceList, ShortDataEndsWithTheEndOfFileErrorKeepingEarlierRows) {
    const std::vector<DeviceEntry> rows{{"10.0.0.1", "a", "x"}, {"10.0.0.2", "b", "y"}};
    const QByteArray full = EncodeDeviceList(rows);
    struct Case {
        QByteArray data;
        size_t rowsKept;
    };
    const Case cases[] = {
        {QByteArray(), 0},
        {full.left(5), 0},                // inside the signature
        {full.left(12), 0},               // inside the row count
        {full.left(full.size() - 1), 1},  // inside the second row's password
        // A length prefix claiming far more than is left must not be trusted.
        {full.left(14) + Hex("FFFFFFFFFFFF7F"), 0},
    };
    for (const auto& c : cases) {
        std::vector<DeviceEntry> read;
        try {
            DecodeDeviceList(c.data, read, "cut.vgl");
            ADD_FAILURE() << "no error for " << c.data.size() << " bytes";
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind(), FileError::Kind::EndOfFile);
            EXPECT_TRUE(e.Report().contains("cut.vgl"));
        }
        // Rows read in full before the cut stay in read after the throw: cutting off the last byte
        // keeps the first row.
        EXPECT_EQ(read.size(), c.rowsKept) << c.data.size();
    }
}

TEST(DeviceList, FailedSaveKeepsTheEarlierFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.vgl");
    SaveDeviceList(path, {{"10.0.0.1", "admin", ""}});

    std::vector<DeviceEntry> many(50, DeviceEntry{"10.0.0.9", "someone", "secret"});
    {
        // The limit object lives only inside these braces, and under it the 50-row save throws.
        FileSizeLimit diskFull(20);
        EXPECT_THROW(SaveDeviceList(path, many), FileError);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kExample);
    // The earlier file is still exactly kExample, and no temporary file remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.vgl"});

    std::vector<DeviceEntry> rows;
    EXPECT_THROW(LoadDeviceList(dir.filePath("missing.vgl"), rows), FileError);
}

// The windows' Save and the command line both save through SaveDeviceList.
TEST(DeviceList, ANewListIsItsOwnersOnly) {
    QTemporaryDir dir;
    // Under umask 022 an ordinary new file would get 0644; the save must still leave it readable
    // and writable by its owner alone.
    const mode_t saved = ::umask(022);
    const QString path = dir.filePath("new.vgl");
    SaveDeviceList(path, {{"10.0.0.1", "admin", "secret"}});
    ::umask(saved);
    // Masking with 0x0777 keeps Qt's user, group and other permission flags and drops the owner
    // flags, which Qt reports separately.
    EXPECT_EQ(QFile::permissions(path) & 0x0777, QFile::ReadUser | QFile::WriteUser);
}
