// devices and addressbook: the commands that work on files only.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Ctl.h"
#include "addressbook/AddressBookFile.h"
#include "app/FieldBytes.h"
#include "support/TestFiles.h"

namespace {

// Each test gets a fresh temporary folder for its lists, CSV files and address books.
class CtlFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

// Reads a list back through the library, so tests compare stored rows rather than printed output.
std::vector<DeviceEntry> Load(const QString& path) {
    std::vector<DeviceEntry> rows;
    LoadDeviceList(path, rows);
    return rows;
}

}  // namespace

TEST_F(CtlFiles, DeviceCsvRoundTripAndListing) {
    const QString list = dir.filePath("list.vgl");
    // The rows hold a comma and quotes that CSV must escape, a non-ASCII byte, an empty user and
    // password, and fields that begin with = and -.
    const std::vector<DeviceEntry> rows{{"10.0.0.1", "user, with comma", "p\xE4ss \"quoted\""},
                                        {"10.0.0.2", "", ""},
                                        {"10.0.0.3", "=cmd|' /C calc'!A0", "-2+3"}};
    SaveDeviceList(list, rows);
    const QString csv = dir.filePath("devices.csv");
    ASSERT_EQ(RunCtl({"devices", list, "export", csv}).status, 0);
    // The export contains passwords, so neither group nor others may read it.
    EXPECT_EQ(QFile(csv).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // Formula-like fields gain a leading apostrophe and rows end in CRLF. Import must strip the
    // apostrophe again, because the re-imported list has to match the original byte for byte.
    EXPECT_TRUE(ReadFile(csv).contains("10.0.0.3,'=cmd|' /C calc'!A0,'-2+3\r\n"));
    const QString copy = dir.filePath("copy.vgl");
    ASSERT_EQ(RunCtl({"devices", copy, "import", csv}).status, 0);
    EXPECT_EQ(ReadFile(copy), ReadFile(list));

    // The default listing masks passwords with asterisks; only --show-passwords prints them.
    const Finished listed = RunCtl({"devices", list});
    EXPECT_TRUE(listed.out.contains("**********")) << listed.out.constData();
    EXPECT_FALSE(listed.out.contains("quoted"));
    EXPECT_TRUE(RunCtl({"devices", list, "list", "--show-passwords"}).out.contains("quoted"));

    const QJsonObject json =
        QJsonDocument::fromJson(RunCtl({"devices", list, "list", "--json"}).out).object();
    EXPECT_EQ(json["version"].toInt(), 1);
    const QJsonArray devices = json["devices"].toArray();
    ASSERT_EQ(devices.size(), 3);
    // JSON rows carry a one-based row number and no password key.
    EXPECT_EQ(devices[0].toObject(),
              (QJsonObject{{"row", 1}, {"address", "10.0.0.1"}, {"user", "user, with comma"}}));
}

TEST_F(CtlFiles, DeviceImportFromSpreadsheets) {
    const QString csv = dir.filePath("sheet.csv");
    // A UTF-8 byte order mark, a header with capitalised names and CRLF endings must all be
    // accepted.
    ASSERT_TRUE(WriteFile(csv,
                          "\xEF\xBB\xBF"
                          "Address,User,Password\r\n10.0.0.1,a,b\r\n"));
    const QString list = dir.filePath("list.vgl");
    ASSERT_EQ(RunCtl({"devices", list, "import", csv}).status, 0);
    EXPECT_EQ(Load(list), (std::vector<DeviceEntry>{{"10.0.0.1", "a", "b"}}));

    ASSERT_TRUE(WriteFile(csv,
                          "address,user,password\n10.0.0.2,a,b\n\"10.0.0.\n3\",a,b\n"
                          "300.1.1.1,a,b\n10.0.0.5,a\n10.0.0.6,a,b\n"));
    // Any bad row refuses the whole import with status 2, with every error named by its physical
    // line. The list keeps its earlier contents.
    const Finished refused = RunCtl({"devices", list, "import", csv});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains("sheet.csv, line 3: not a dotted IPv4 address"))
        << refused.err.constData();
    EXPECT_TRUE(refused.err.contains("sheet.csv, line 5: not a dotted IPv4 address: 300.1.1.1"));
    EXPECT_TRUE(refused.err.contains("sheet.csv, line 6: expected address,user,password"));
    EXPECT_FALSE(refused.err.contains("line 7"));
    EXPECT_EQ(Load(list), (std::vector<DeviceEntry>{{"10.0.0.1", "a", "b"}}));
}

TEST_F(CtlFiles, DevicesAddAndRemove) {
    const QString list = dir.filePath("new.vgl");
    // WithPassword supplies the password through VARNEL_PASSWORD. Without --user, the stored user
    // is empty, as the later expected rows show.
    EXPECT_EQ(
        RunCtl({"devices", list, "add", "10.0.0.1", "--user", "a"}, WithPassword("s1")).status, 0);
    EXPECT_EQ(RunCtl({"devices", list, "add", "10.0.0.2"}, WithPassword("s2")).status, 0);
    EXPECT_EQ(RunCtl({"devices", list, "add", "not-an-address"}).status, 2);
    // The trailing newline in the password file is not stored.
    ASSERT_TRUE(WriteFile(dir.filePath("secret"), "from file\n"));
    EXPECT_EQ(
        RunCtl({"devices", list, "add", "10.0.0.3", "--password-file", dir.filePath("secret")})
            .status,
        0);
    EXPECT_EQ(RunCtl({"devices", list, "remove", "2"}).status, 0);
    EXPECT_EQ(Load(list),
              (std::vector<DeviceEntry>{{"10.0.0.1", "a", "s1"}, {"10.0.0.3", "", "from file"}}));
    // A device's user and password change in its own row.
    EXPECT_EQ(RunCtl({"devices", list, "set", "1", "--user", "b", "--password", "--dry-run"},
                     WithPassword("s4"))
                  .status,
              0);
    // --dry-run leaves the file untouched.
    EXPECT_EQ(Load(list),
              (std::vector<DeviceEntry>{{"10.0.0.1", "a", "s1"}, {"10.0.0.3", "", "from file"}}));
    // --password with no value takes the new password from VARNEL_PASSWORD, here s4.
    EXPECT_EQ(
        RunCtl({"devices", list, "set", "1", "--user", "b", "--password"}, WithPassword("s4"))
            .status,
        0);
    EXPECT_EQ(RunCtl({"devices", list, "set", "2", "--user", "c"}).status, 0);
    EXPECT_EQ(Load(list),
              (std::vector<DeviceEntry>{{"10.0.0.1", "b", "s4"}, {"10.0.0.3", "c", "from file"}}));
    // set takes a single row; a list of rows is a usage error.
    EXPECT_EQ(RunCtl({"devices", list, "set", "1,2", "--user", "d"}).status, 2);
}

// A text enters a list with the bytes a window would give it, whatever spelled
// it: Windows-1252 where every character fits, else UTF-8; bytes that are no
// UTF-8 (a Windows PC's Windows-1252) as they are.
TEST_F(CtlFiles, TextsEnterAListAsTheWindowsStoreThem) {
    const QString list = dir.filePath("list.vgl");
    // This user fits Windows-1252 and is stored as such. greek does not fit and is stored as
    // UTF-8, as the expected rows show.
    const QString user = QString::fromUtf8("op\xC3\xA9rateur");
    const QString greek = QString::fromUtf8("\xCE\xA9mega");
    ASSERT_EQ(RunCtl({"devices", list, "add", "10.0.0.1", "--user", user},
                     WithPassword(QString::fromUtf8("p\xC3\xA4ss\xE2\x82\xAC").toUtf8()))
                  .status,
              0);
    ASSERT_EQ(RunCtl({"devices", list, "add", "10.0.0.2", "--user", greek}).status, 0);
    // The CRLF ending is dropped, and the text is converted like text typed on the command line.
    ASSERT_TRUE(WriteFile(dir.filePath("secret"), "m\xC3\xBC" "de\r\n"));
    ASSERT_EQ(
        RunCtl({"devices", list, "set", "2", "--password-file", dir.filePath("secret")}).status, 0);
    EXPECT_EQ(Load(list), (std::vector<DeviceEntry>{{"10.0.0.1", "op\xE9rateur", "p\xE4ss\x80"},
                                                    {"10.0.0.2", greek.toUtf8(),
                                                     "m\xFC"
                                                     "de"}}));
    // Ties command-line input to TypedBytes, so both paths store identical bytes.
    EXPECT_EQ(Load(list)[0].userId, TypedBytes(user));  // as the upgrade window stores it

    // Excel's "CSV UTF-8" and its plain "CSV" (Windows-1252) give the same list.
    const QString csv = dir.filePath("sheet.csv");
    // Both sheets describe the same row, one in UTF-8 with a byte order mark and one in
    // Windows-1252. Each import replaces the whole list with the same bytes.
    for (const QByteArray& sheet : {QByteArray("\xEF\xBB\xBF"
                                               "10.0.0.1,op\xC3\xA9rateur,\xE2\x82\xACuro\r\n"),
                                    QByteArray("10.0.0.1,op\xE9rateur,\x80uro\r\n")}) {
        ASSERT_TRUE(WriteFile(csv, sheet));
        ASSERT_EQ(RunCtl({"devices", list, "import", csv}).status, 0);
        EXPECT_EQ(Load(list), (std::vector<DeviceEntry>{{"10.0.0.1", "op\xE9rateur", "\x80uro"}}));
    }
    // What varnelctl writes is UTF-8, its text as its JSON.
    EXPECT_TRUE(RunCtl({"devices", list}).out.contains(" op\xC3\xA9rateur "));
    const QJsonObject json =
        QJsonDocument::fromJson(RunCtl({"devices", list, "list", "--json"}).out).object();
    EXPECT_EQ(json["devices"].toArray()[0].toObject()["user"].toString(), user);
}

TEST_F(CtlFiles, AddressBookCsvRoundTripIsByteExact) {
    AddressBook book;
    book.gatewayAddress = {192, 168, 1, 1};
    book.gatewayPort = 1721;
    // Port -1 is exported as 65535, so ports are written as unsigned values. The records also
    // include a 36-digit number and numbers beginning with +, -, @, an apostrophe or a tab.
    book.records = {
        {"10.0.0.1", -1, "0123*"},        {"192.168.100.200", 40000 - 65536, QByteArray(36, '9')},
        {"10.0.0.3", 5060, "+390212345"}, {"10.0.0.4", 5060, "-5"},
        {"10.0.0.5", 5060, "@1"},         {"10.0.0.6", 5060, "'+1"},
        {"10.0.0.7", 5060, "\t9"}};
    const QString cpe = dir.filePath("book.cpe");
    WriteAddressBook(book, cpe);
    const QString csv = dir.filePath("book.csv");
    ASSERT_EQ(RunCtl({"addressbook", cpe, "export", csv}).status, 0);
    const QByteArray exported = ReadFile(csv);
    // Each leading character that could start a formula gets an apostrophe in front of it. An
    // existing leading apostrophe therefore becomes two.
    for (const char* neutralised :
         {",65535,", ",'+390212345\r", ",'-5\r", ",'@1\r", ",''+1\r", ",'\t9\r"}) {
        EXPECT_TRUE(exported.contains(neutralised)) << neutralised << "\n" << exported.constData();
    }
    const QString rebuilt = dir.filePath("rebuilt.cpe");
    ASSERT_EQ(RunCtl({"addressbook", rebuilt, "import", csv}).status, 0);
    // Re-import must rebuild the book byte for byte, undoing both the apostrophes and the unsigned
    // ports.
    EXPECT_EQ(ReadFile(rebuilt), ReadFile(cpe));
    EXPECT_TRUE(RunCtl({"addressbook", cpe}).out.contains("gateway 192.168.1.1 port 1721"));

    // The header is matched without regard to case and the byte order mark is skipped. The gateway
    // row sets the gateway, so only one record results.
    ASSERT_TRUE(WriteFile(csv,
                          "\xEF\xBB\xBF"
                          "KIND,Address,Port,Telephone\n"
                          "gateway,10.0.0.1,1720,\nrecord,10.0.0.2,5060,123\n"));
    ASSERT_EQ(RunCtl({"addressbook", rebuilt, "import", csv}).status, 0);
    AddressBook read;
    ReadAddressBook(rebuilt, read);
    EXPECT_EQ(read.records.size(), 1u);
}

TEST_F(CtlFiles, DeviceListsKeepTheirPasswordsToTheirOwner) {
    // With umask 022 a plain create would be readable by group and others, yet the new list must
    // be owner-only. The old mask is restored afterwards.
    const mode_t saved = ::umask(022);
    const QString list = dir.filePath("new.vgl");
    ASSERT_EQ(RunCtl({"devices", list, "add", "10.0.0.1"}).status, 0);
    EXPECT_EQ(QFileInfo(list).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    ::umask(saved);

    // A replaced list keeps its mode; a read-only one is refused and kept.
    ASSERT_TRUE(QFile::setPermissions(list, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadUser |
                                                QFile::WriteUser));
    // Rewriting an existing list keeps the group read bit set just above instead of resetting the
    // mode.
    ASSERT_EQ(RunCtl({"devices", list, "add", "10.0.0.2"}).status, 0);
    EXPECT_TRUE(QFileInfo(list).permissions() & QFile::ReadGroup);
    // A read-only list makes both add and remove fail with status 2 and leaves its bytes
    // unchanged.
    ASSERT_TRUE(QFile::setPermissions(list, QFile::ReadOwner | QFile::ReadUser));
    const QByteArray before = ReadFile(list);
    const Finished refused = RunCtl({"devices", list, "add", "10.0.0.3"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains("Access to " + list.toLocal8Bit() + " was denied."))
        << refused.err.constData();
    EXPECT_EQ(ReadFile(list), before);
    EXPECT_EQ(RunCtl({"devices", list, "remove", "1"}).status, 2);
    EXPECT_EQ(ReadFile(list), before);
}

TEST_F(CtlFiles, AddAsksForThePasswordOnATerminalWithoutEcho) {
    const QString list = dir.filePath("list.vgl");
    // The password is typed only after the prompt appears. With echo off, it never shows in the
    // terminal output.
    const OnTerminal asked =
        RunOnTerminal({"devices", list, "add", "10.0.0.1"}, "Password for 10.0.0.1: ", "s3cr3t\n");
    EXPECT_EQ(asked.status, 0) << asked.shown.constData();
    EXPECT_FALSE(asked.shown.contains("s3cr3t")) << asked.shown.constData();
    EXPECT_EQ(Load(list), (std::vector<DeviceEntry>{{"10.0.0.1", "", "s3cr3t"}}));

    const OnTerminal empty =
        RunOnTerminal({"devices", list, "add", "10.0.0.2"}, "Password for 10.0.0.2: ", "\n");
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.shown.contains("warning: 10.0.0.2 is stored with an empty password"));

    const Finished piped = RunCtl({"devices", list, "add", "10.0.0.3"}, WithPassword(""));
    EXPECT_EQ(piped.status, 0);
    EXPECT_TRUE(piped.err.contains("warning: 10.0.0.3 is stored with an empty password"));
    EXPECT_EQ(Load(list).size(), 3u);
}

TEST_F(CtlFiles, TextFromFilesCannotDriveTheTerminal) {
    AddressBook book;
    book.gatewayAddress = {10, 0, 0, 1};
    // Telephone fields carry terminal control sequences, which must not reach a terminal raw.
    book.records = {{"10.0.0.2", 5060, "\x1b]0;owned\x07\x1b]52;c;ZXZpbA==\x07"},
                    {"10.0.0.3", 5060,
                     "\xc2\x9b"
                     "2J"}};
    const QString cpe = dir.filePath("evil.cpe");
    WriteAddressBook(book, cpe);
    const OnTerminal shown = RunOnTerminal({"addressbook", cpe, "show"});
    EXPECT_EQ(shown.status, 0);
    // On a terminal the escape byte is printed as the text \x1b instead.
    EXPECT_FALSE(shown.shown.contains('\x1b')) << shown.shown.constData();
    EXPECT_FALSE(shown.shown.contains("\xc2\x9b"));
    EXPECT_TRUE(shown.shown.contains("\\x1b]0;owned\\x07")) << shown.shown.constData();
    // Into a pipe the bytes pass unchanged, for scripts.
    EXPECT_TRUE(RunCtl({"addressbook", cpe}).out.contains("\x1b]0;owned\x07"));

    // Control bytes in a device list's address and user are neutralised the same way.
    SaveDeviceList(dir.filePath("evil.vgl"), {{"10.0.0.1\x1b[2J", "\x1b]0;x\x07", ""}});
    EXPECT_FALSE(RunOnTerminal({"devices", dir.filePath("evil.vgl")}).shown.contains('\x1b'));
}

// Endless input stops at what a file of its kind can hold, and a path that is
// not a regular file is never opened, not even by the list lock: a writer
// waiting on a named pipe would be let through by any open for reading.
TEST_F(CtlFiles, ReadsAreBoundedAndOnlyRegularFilesAreOpened) {
    // Each command reads - as standard input. /dev/zero never ends, so each run must stop at a
    // size bound with status 2.
    for (const QStringList& endless : {QStringList{"check", "-", "--no-ping"},
                                       QStringList{"addressbook", "-", "show"},
                                       QStringList{"devices", dir.filePath("l.vgl"), "import", "-"}}) {
        const Finished run = RunCtl(endless, WithInputFrom("/dev/zero"));
        EXPECT_EQ(run.status, 2) << endless.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("larger than any file of its kind")) << run.err.constData();
    }

    const QString list = WriteList(dir.filePath("list.vgl"), {"127.0.9.1"});
    const QString pipe = dir.filePath("pipe.vgl");
    // The child's open for writing blocks until some process opens the pipe for reading. If the
    // child is still blocked at the end, no run opened the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::open(QFile::encodeName(pipe).constData(), O_WRONLY);  // waits for a reader
        _exit(0);
    }
    // The pipe stands in every role a path takes: list to check, list to list or add to, address
    // book and password file.
    for (const QStringList& run :
         {QStringList{"check", pipe, "--no-ping"}, QStringList{"devices", pipe, "list"},
          QStringList{"devices", pipe, "add", "127.0.9.4", "--user", "u"},
          QStringList{"upgrade", list, "--address-book", pipe},
          QStringList{"devices", list, "add", "127.0.9.5", "--user", "u", "--password-file",
                      pipe}}) {
        const Finished refused = RunCtl(run);
        EXPECT_EQ(refused.status, 2) << run.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains("is not a regular file")) << refused.err.constData();
    }
    // WNOHANG returns 0 while the writer has not exited, meaning it is still blocked in open. It
    // is then killed and reaped.
    EXPECT_EQ(::waitpid(writer, nullptr, WNOHANG), 0) << "the pipe was opened";
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
}

// Mistakes say what is wrong: a folder for a file, a CSV for a list, a list
// for the file a download replaces.
TEST_F(CtlFiles, MistakenFilesAreNamedForWhatTheyAre) {
    // rows keeps the list's bytes so the end can check that neither download changed them.
    const QString list = WriteList(dir.filePath("north.vgl"), {"127.0.9.1"});
    const QByteArray rows = ReadFile(list);
    ASSERT_TRUE(QDir().mkdir(dir.filePath("fw")));
    // A folder passed as the address book is named as a folder.
    const Finished swapped = RunCtl({"upgrade", list, "--address-book", dir.filePath("fw")});
    EXPECT_EQ(swapped.status, 2);
    EXPECT_TRUE(swapped.err.contains("fw is a folder, where a file is expected"))
        << swapped.err.constData();

    const QString csv = dir.filePath("north.csv");
    ASSERT_TRUE(WriteFile(csv, "address,user,password\n"));
    // A CSV with only a header, passed where a device list belongs, is refused.
    const Finished notAList = RunCtl({"check", csv, "--no-ping"});
    EXPECT_EQ(notAList.status, 2);
    EXPECT_TRUE(notAList.err.contains("is not a device list")) << notAList.err.constData();

    const Finished download = RunCtl({"download", "127.0.9.1", "--user", "a", "-o", list});
    EXPECT_EQ(download.status, 2);
    EXPECT_TRUE(download.err.contains("exists and is not an address book"))
        << download.err.constData();
    // With --force the run gets past the usage checks (status other than 2), and the list's bytes
    // still stay as they were.
    EXPECT_NE(RunCtl({"download", "127.0.9.1", "--user", "a", "-o", list, "--force", "--no-ping",
                      "--device-timeout", "2"})
                  .status,
              2);
    EXPECT_EQ(ReadFile(list), rows);
}
