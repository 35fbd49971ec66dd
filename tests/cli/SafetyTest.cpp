// Mistakes an operator can make, each against simulated devices on 127.0.8.x
// with their files compared before and after: none may change a device, a
// list or an address book.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Ctl.h"
#include "addressbook/AddressBookFile.h"
#include "support/DeviceTree.h"
#include "support/EditorBook.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "upgrade/CountedString.h"
#include "upgrade/DeviceList.h"

namespace {

// Fixture giving each test its own temporary folder; Write and Firmware put their files in it, so
// nothing outlives the test.
class Safety : public ::testing::Test {
protected:
    // Writes data under dir and returns the path. A failed write is recorded with EXPECT rather
    // than ASSERT, so the test goes on and the path is still returned.
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteFile(path, data));
        return path;
    }
    // A firmware folder of main.bin, a manual and a logo, with the sub-folders
    // spelled as given.
    QString Firmware(const QString& docFolder, const QString& imagesFolder) {
        // Every call uses the same "fw" folder, so a second call within one test adds to the first
        // rather than starting afresh.
        const QString firmware = dir.filePath("fw");
        EXPECT_TRUE(WriteFile(firmware + "/main.bin", "main"));
        EXPECT_TRUE(WriteFile(firmware + "/" + docFolder + "/manual.pdf", "manual"));
        EXPECT_TRUE(WriteFile(firmware + "/" + imagesFolder + "/logo.bmp", "logo"));
        return firmware;
    }
    // Names given to Write are reused inside loops (book.cpe, list.vgl), so each case replaces the
    // previous case's file.
    QTemporaryDir dir;
};

// Where each word of a line of the results table starts and ends.
std::vector<std::pair<qsizetype, qsizetype>> Words(const QByteArray& line) {
    // Pairs of start and one-past-end offsets, one pair per run of non-blank characters; "ab  cd"
    // gives (0,2) and (4,6).
    std::vector<std::pair<qsizetype, qsizetype>> words;
    // Latin-1 maps each byte to one character, so character offsets equal byte columns of the
    // printed table.
    auto match = QRegularExpression("\\S+").globalMatch(QString::fromLatin1(line));
    while (match.hasNext()) {
        const auto word = match.next();
        words.emplace_back(word.capturedStart(), word.capturedEnd());
    }
    return words;
}

// The table's heading and first row line up: the first four columns on their
// left edge, the others on their right.
void ExpectColumnsAligned(const QByteArray& table) {
    // Only the first two pieces are used, so a trailing newline's empty last piece does no harm.
    const QList<QByteArray> lines = table.split('\n');
    // An ASSERT in a void helper returns from the helper only, after recording the failure.
    ASSERT_GE(lines.size(), 2) << table.constData();
    const auto heading = Words(lines[0]);
    const auto row = Words(lines[1]);
    // Both lines must hold exactly seven words, so no heading or cell may contain a space, or the
    // columns would not pair up.
    ASSERT_EQ(heading.size(), 7u) << table.constData();
    ASSERT_EQ(row.size(), 7u) << table.constData();
    // Left-aligned columns share a start offset.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(heading[i].first, row[i].first) << table.constData();
    }
    // Right-aligned columns share an end offset.
    for (size_t i = 4; i < 7; ++i) {
        EXPECT_EQ(heading[i].second, row[i].second) << table.constData();
    }
}

}  // namespace

TEST_F(Safety, ADamagedAddressBookContactsNoDevice) {
    // A single simulated device, whose received commands and files are checked afterwards.
    SimDevices devices({"127.0.8.2"});
    ASSERT_TRUE(devices.ready());
    const QString list = WriteList(dir.filePath("list.vgl"), {"127.0.8.2"});
    // A valid address book; the damaged cases are built from it.
    const QByteArray whole = EditorBook();
    // Each case is a file name for the trace, the book's bytes and the text the error must
    // contain.
    const struct {
        const char* name;
        QByteArray data;
        const char* says;
    } damaged[] = {
        {"empty", {}, "0 bytes"},
        {"stub", QByteArray(100, 'x'), "100 bytes"},
        {"doubled", whole + whole, "larger than any file of its kind"},
        {"no header", QByteArray(54, '\0') + whole.mid(54), "header block is empty"},
    };
    for (const auto& book : damaged) {
        SCOPED_TRACE(book.name);
        // The same book.cpe is overwritten for every case.
        const QString path = Write("book.cpe", book.data);
        // Both a JSON run and a dry run must refuse with status 2 and the reason, so the check
        // holds whatever the output mode.
        for (const char* dry : {"--json", "--dry-run"}) {
            const Finished run = RunCtl({"upgrade", list, "--address-book", path, dry});
            EXPECT_EQ(run.status, 2);
            EXPECT_TRUE(run.err.contains(book.says)) << run.err.constData();
        }
        // No command reached the device during either refused run.
        EXPECT_TRUE(devices.Commands("127.0.8.2").isEmpty());
    }
    // An operator who knows better sends it anyway.
    const QString stub = Write("stub.cpe", "stub");
    // With --force the 4-byte stub is accepted (status 0) and lands on the device unchanged.
    EXPECT_EQ(RunCtl({"upgrade", list, "--address-book", stub, "--force"}).status, 0);
    EXPECT_EQ(ReadFile(devices.Path("127.0.8.2", "RFA/Addrbook.cpe")), "stub");
}

TEST_F(Safety, DownloadAndBackupKeepOnlyWholeAddressBooks) {
    SimDevices devices({"127.0.8.2", "127.0.8.3"});
    ASSERT_TRUE(devices.ready());
    // Device .2 holds bytes that are no address book, device .3 a valid one.
    ASSERT_TRUE(WriteFile(devices.Path("127.0.8.2", "RFA/Addrbook.cpe"), "not a book"));
    ASSERT_TRUE(WriteFile(devices.Path("127.0.8.3", "RFA/Addrbook.cpe"), EditorBook()));
    const QByteArray earlier = EditorBook("earlier");
    // A valid earlier book sits at the output path; the failed download must leave it byte for
    // byte.
    const QString kept = Write("kept.cpe", earlier);
    const Finished download =
        RunCtl({"download", "127.0.8.2", "-o", kept, "--user", "admin", "--json"});
    // Status 1 here, unlike the 2 of refused input, marks a run that went ahead but failed for a
    // device.
    EXPECT_EQ(download.status, 1);
    EXPECT_EQ(Devices(download)[0].toObject()["reason"].toString(), "not-an-address-book");
    EXPECT_EQ(ReadFile(kept), earlier);
    // The longest reason keeps the table's columns in place.
    ExpectColumnsAligned(RunCtl({"download", "127.0.8.2", "-o", kept, "--user", "admin"}).out);

    const QString folder = dir.filePath("backups");
    // An earlier backup of .2 exists; its failed backup must not replace it.
    ASSERT_TRUE(WriteFile(folder + "/127.0.8.2.cpe", "yesterday"));
    const Finished backup =
        RunCtl({"backup", WriteList(dir.filePath("list.vgl"), {"127.0.8.2", "127.0.8.3"}), "--to",
                folder, "--json"});
    EXPECT_EQ(backup.status, 1);
    // Results come in list order: .2 fails, .3 succeeds.
    EXPECT_EQ(Results(Devices(backup)), (QStringList{"ftp-failed", "done"}));
    EXPECT_EQ(ReadFile(folder + "/127.0.8.2.cpe"), "yesterday");
    // The good device's backup is written in full even though the other failed.
    EXPECT_EQ(ReadFile(folder + "/127.0.8.3.cpe"), EditorBook());
}

TEST_F(Safety, UpperCaseFoldersReachTheDevicesOwnSpelling) {
    SimDevices devices({"127.0.8.2"});
    ASSERT_TRUE(devices.ready());
    // Upper-case local folder names are meant to reach the device's own mixed-case folders.
    const QString firmware = Firmware("DOC", "IMAGES");
    // old.pdf is absent from the expected tree below, so the run must clear the Doc folder before
    // copying into it.
    ASSERT_TRUE(WriteFile(devices.Path("127.0.8.2", "RFA/Doc/old.pdf"), "old"));
    const Finished run = RunCtl(
        {"upgrade", WriteList(dir.filePath("list.vgl"), {"127.0.8.2"}), "--firmware", firmware});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    auto tree = Tree(devices, "127.0.8.2");
    // The exact tree proves that no DOC or IMAGES folder was added beside the existing spellings.
    EXPECT_EQ(tree, (std::map<QString, QByteArray>{{"RFA", "<folder>"},
                                                   {"RFA/Doc", "<folder>"},
                                                   {"RFA/Doc/manual.pdf", "manual"},
                                                   {"RFA/Images", "<folder>"},
                                                   {"RFA/Images/logo.bmp", "logo"},
                                                   {"RFA/main.bin", "main"}}));
}

// Every folder the plan needs is checked before anything changes: one to
// clear, one that only receives files, and one whose letter case matches two
// folders of the device (which of them is meant cannot be told).
TEST_F(Safety, ADeviceMissingAFolderIsLeftAsItWas) {
    // Three devices, one per case below: .2 is set up with the no-images fault, .3 gets no extra
    // folder, .4 gets both Extra and EXTRA.
    SimDevices devices({"127.0.8.2,fault=no-images", "127.0.8.3", "127.0.8.4"});
    ASSERT_TRUE(devices.ready());
    const QString firmware = Firmware("Doc", "Images");
    // An extra folder in the firmware makes the plan need /RFA/extra/ on every device.
    ASSERT_TRUE(WriteFile(firmware + "/extra/x.bin", "x"));
    ASSERT_TRUE(QDir().mkpath(devices.Path("127.0.8.2", "RFA/extra")));
    ASSERT_TRUE(QDir().mkpath(devices.Path("127.0.8.4", "RFA/Extra")));
    ASSERT_TRUE(QDir().mkpath(devices.Path("127.0.8.4", "RFA/EXTRA")));
    const struct {
        const char* address;
        const char* missing;
    } cases[] = {
        {"127.0.8.2", "/RFA/Images/"},  // cleared
        {"127.0.8.3", "/RFA/extra/"},   // receives files only
        {"127.0.8.4", "/RFA/extra/"},   // ambiguous
    };
    for (const auto& c : cases) {
        // kept.pdf gives the snapshot a file that clearing Doc would delete, so any partial change
        // shows.
        ASSERT_TRUE(WriteFile(devices.Path(c.address, "RFA/Doc/kept.pdf"), "kept"));
        const auto before = Tree(devices, c.address);
        const QString list = WriteList(dir.filePath("list.vgl"), {c.address});
        // Each case runs once dry and once for real with retries; --retry-pause=0 keeps the
        // retries from slowing the test.
        for (const char* dry : {"--dry-run", "--retries=2"}) {
            SCOPED_TRACE(c.address + std::string(" ") + dry);
            const Finished run =
                RunCtl({"upgrade", list, "--firmware", firmware, dry, "--retry-pause=0", "--json"});
            EXPECT_EQ(run.status, 1);
            const QJsonObject device = Devices(run)[0].toObject();
            EXPECT_EQ(device["result"].toString(), "ftp-failed");
            EXPECT_EQ(device["reason"].toString(), "folder-missing");
            EXPECT_EQ(device["detail"].toString(), c.missing);
            // The device's tree matches the snapshot taken before the run.
            EXPECT_EQ(Tree(devices, c.address), before);
            EXPECT_FALSE(Changed(devices, c.address));
        }
    }
}

TEST_F(Safety, ADuplicateRowContactsNoDevice) {
    SimDevices devices({"127.0.8.2"});
    ASSERT_TRUE(devices.ready());
    // The firmware needs only main.bin here, since the run must stop at the list.
    const QString firmware = dir.filePath("fw");
    ASSERT_TRUE(WriteFile(firmware + "/main.bin", "main"));
    const QString list =
        WriteList(dir.filePath("list.vgl"), {"127.0.8.2", "127.0.8.3", "127.0.8.2"});
    const Finished run = RunCtl({"upgrade", list, "--firmware", firmware});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("rows 1 and 3")) << run.err.constData();
    EXPECT_TRUE(devices.Commands("127.0.8.2").isEmpty());

    // Adding or importing the same address again is refused, naming both rows.
    const QString single = WriteList(dir.filePath("single.vgl"), {"127.0.8.2"});
    const QByteArray saved = ReadFile(single);
    const Finished add = RunCtl({"devices", single, "add", "127.0.8.2", "--user", "admin"});
    EXPECT_EQ(add.status, 2);
    // The new row would be row 2, so the message names rows 1 and 2.
    EXPECT_TRUE(add.err.contains("rows 1 and 2")) << add.err.constData();
    const QString csv = Write("devices.csv", "10.0.0.1,a,b\n10.0.0.2,a,b\n10.0.0.1,c,d\n");
    const Finished import = RunCtl({"devices", single, "import", csv});
    EXPECT_EQ(import.status, 2);
    EXPECT_TRUE(import.err.contains("line 3: the address 10.0.0.1 is on line 1"))
        << import.err.constData();
    // Neither refused command changed a byte of the list.
    EXPECT_EQ(ReadFile(single), saved);
}

TEST_F(Safety, DamagedDeviceListsAreRefused) {
    const QString firmware = dir.filePath("fw");
    ASSERT_TRUE(WriteFile(firmware + "/main.bin", "main"));
    // Builds raw list bytes: the header, a row count written independently of the number of rows,
    // then address, user "admin" and an empty password per row, then tail bytes. A count that does
    // not match the rows, or trailing bytes, can therefore be produced.
    const auto file = [](int32_t count, const QList<QByteArray>& addresses,
                         const QByteArray& tail) {
        QByteArray data;
        AppendCountedString(data, "VGL101002");
        AppendInt32(data, count);
        for (const QByteArray& address : addresses) {
            AppendCountedString(data, address);
            AppendCountedString(data, "admin");
            AppendCountedString(data, "");
        }
        return data + tail;
    };
    // check refuses what upgrade refuses: it logs in too (--no-ping).
    const struct {
        const char* name;
        QByteArray data;
        const char* says;
    } cases[] = {
        {"count -1", file(-1, {"127.0.8.2"}, {}), "negative"},
        {"count 2 over 3 rows", file(2, {"127.0.8.2", "127.0.8.3", "127.0.8.4"}, {}),
         "follow the last of its 2 rows"},
        {"count 4 over 3 rows", file(4, {"127.0.8.2", "127.0.8.3", "127.0.8.4"}, {}),
         "only 3 whole rows"},
        {"bytes after the rows", file(1, {"127.0.8.2"}, "x"), "1 bytes follow"},
        {"not dotted", file(2, {"127.0.8.2", "gateway.example"}, {}),
         "row 2: not a dotted IPv4 address"},
        {"leading zero", file(2, {"127.0.8.2", "127.0.8.03"}, {}),
         "row 2: not a dotted IPv4 address: 127.0.8.03"},
        {"one address on two rows", file(2, {"127.0.8.2", "127.0.8.2"}, {}),
         "rows 1 and 2: the same address"},
    };
    // The device is started only after the cases are built; it must still receive nothing from any
    // of them.
    SimDevices devices({"127.0.8.2"});
    ASSERT_TRUE(devices.ready());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString list = Write("list.vgl", c.data);
        // Each damaged list is refused by both upgrade and check, with status 2 and the same
        // reason.
        const Finished upgrade = RunCtl({"upgrade", list, "--firmware", firmware});
        EXPECT_EQ(upgrade.status, 2);
        EXPECT_TRUE(upgrade.err.contains(c.says)) << upgrade.err.constData();
        const Finished check = RunCtl({"check", list, "--no-ping"});
        EXPECT_EQ(check.status, 2);
        EXPECT_TRUE(check.err.contains(c.says)) << check.err.constData();
    }
    EXPECT_TRUE(devices.Commands("127.0.8.2").isEmpty());
}

TEST_F(Safety, ImportsThatWouldDestroyDataChangeNothing) {
    const QString list = WriteList(dir.filePath("list.vgl"), {"10.0.0.1"});
    const QString book = Write("book.cpe", EditorBook());
    // Both files are compared after every case, so a refused import into one must not touch the
    // other.
    const QByteArray savedList = ReadFile(list);
    const struct {
        const char* name;
        QStringList command;
        QByteArray csv;
        const char* says;
    } cases[] = {
        {"empty list csv", {"devices", list, "import"}, "", "holds no devices"},
        {"list heading only",
         {"devices", list, "import"},
         "address,user,password\n",
         "holds no devices"},
        {"password with NUL",
         {"devices", list, "import"},
         QByteArray("10.0.0.2,a,b\0c\n", 15),
         "NUL"},
        {"empty book csv", {"addressbook", book, "import"}, "", "holds no gateway"},
        {"book heading only",
         {"addressbook", book, "import"},
         "kind,address,port,telephone\n",
         "holds no gateway"},
        {"port 99999",
         {"addressbook", book, "import"},
         "gateway,10.0.0.1,1720,\nrecord,10.0.0.2,99999,1\n",
         "line 2: the port"},
        {"gateway port",
         {"addressbook", book, "import"},
         "gateway,10.0.0.1,70000,\n",
         "line 1: the port"},
        {"record address",
         {"addressbook", book, "import"},
         "record,phone-a,5060,1\n",
         "line 1: not a dotted IPv4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString csv = Write("import.csv", c.csv);
        // The CSV path is added as the last argument of each case's command.
        const Finished run = RunCtl(c.command + QStringList{csv});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
        EXPECT_EQ(ReadFile(list), savedList);
        EXPECT_EQ(ReadFile(book), EditorBook());
    }
}

// A user or password with a line break would end the FTP command that carries
// it and start the next: every way in refuses it, and a list that holds one
// anyway is refused before any device hears of it.
TEST_F(Safety, ALoginTextCannotCarryFtpCommands) {
    SimDevices devices({"127.0.8.2"});
    ASSERT_TRUE(devices.ready());
    // A user text whose CR LF pairs would put two further FTP commands after it.
    const QByteArray injected = "admin\r\nDELE /RFA/Addrbook.cpe\r\nRMD /RFA/Doc";
    const QString list = dir.filePath("list.vgl");
    // The list is written directly rather than through the command, giving a known starting state.
    const QByteArray saved = EncodeDeviceList({{"127.0.8.2", "admin", "admin"}});
    ASSERT_TRUE(WriteFile(list, saved));

    const struct {
        const char* name;
        QStringList command;
        // A run option for the command; WithPassword supplies the password through it rather than
        // on the command line.
        CtlRun how;
        const char* says;
    } entries[] = {
        {"import, password",
         {"devices", list, "import", Write("a.csv", "127.0.8.3,admin,\"" + injected + "\"\n")},
         {},
         "line 1: a password cannot hold a control character"},
        {"import, user",
         {"devices", list, "import", Write("b.csv", "127.0.8.3,\"ad\nmin\",x\n")},
         {},
         "line 1: a user cannot hold a control character"},
        {"add, user", {"devices", list, "add", "127.0.8.3", "--user", "ad\rmin"}, {}, "a user"},
        {"add, password",
         {"devices", list, "add", "127.0.8.3"},
         WithPassword("a\x1b"),
         "a password"},
        {"set, user", {"devices", list, "set", "1", "--user", "x\ny"}, {}, "a user"},
        {"add, zero-padded address",
         {"devices", list, "add", "127.0.8.02"},
         {},
         "not a dotted IPv4 address: 127.0.8.02"},
    };
    for (const auto& c : entries) {
        SCOPED_TRACE(c.name);
        const Finished run = RunCtl(c.command, c.how);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
        // Every refused entry leaves the list byte for byte as written.
        EXPECT_EQ(ReadFile(list), saved);
    }
    // A list written by another program with the commands in its password.
    ASSERT_TRUE(WriteFile(list, EncodeDeviceList({{"127.0.8.2", "admin", injected}})));
    const QString book = Write("book.cpe", EditorBook());
    const QList<QStringList> runs = {
        {"check", list, "--no-ping"},
        {"upgrade", list, "--address-book", book, "--dry-run"},
        {"backup", list, "--to", dir.filePath("backups")},
    };
    // Reading commands (check, a dry-run upgrade and backup) refuse the stored password too,
    // naming row 1.
    for (const QStringList& command : runs) {
        SCOPED_TRACE(command.front().toStdString());
        const Finished run = RunCtl(command);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains("row 1: a password cannot hold a control character"))
            << run.err.constData();
    }
    // None of the refused runs sent anything to the device.
    EXPECT_TRUE(devices.Commands("127.0.8.2").isEmpty());
}
