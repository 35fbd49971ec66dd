/*
 * Drives the command-line program through RunCtl against simulated devices on 127.0.2.x, then
 * checks its exit status, JSON device results, CSV report and the files left on the devices or on
 * local disk. The Ctl fixture builds one SimDevices set for the whole suite. It gives each test a
 * fresh temporary folder holding a small firmware tree, and List writes a device list for chosen
 * addresses. Across these tests, status 0 means every selected device succeeded, 1 means at least
 * one device failed or the run was interrupted, and 2 means bad usage or an unreadable or
 * unrecognized file. The interrupt test starts its own throttled devices and runs the program as a
 * QProcess so it can send SIGINT part way through.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>

#include "AddressBookFile.h"
#include "CtlRun.h"
#include "DeviceList.h"
#include "SimDevices.h"
#include "TestFiles.h"

namespace {

// Devices on 127.0.2.x:
//   .2 sound, .3 without /RFA/Images, .4 refuses logins, .5 refuses the first
//   login only, .6 keeps half of every upload.
class Ctl : public ::testing::Test {
protected:
    // Built once before the first test and deleted after the last, so every test in this suite
    // talks to the same five simulated devices; the text after each address's comma selects that
    // device's fault.
    static void SetUpTestSuite() {
        devices = new SimDevices({"127.0.2.2", "127.0.2.3,fault=no-images",
                                  "127.0.2.4,fault=refuse-login", "127.0.2.5,fault=fail-once",
                                  "127.0.2.6,fault=truncate"});
    }
    static void TearDownTestSuite() { delete devices; }
    // Runs before each test; the three firmware files total 5000 + 300 + 700 = 6000 bytes, which
    // is the bytes_sent figure checked for a full upgrade.
    void SetUp() override {
        ASSERT_TRUE(devices->ready());
        firmware = dir.filePath("fw");
        ASSERT_TRUE(WriteFile(firmware + "/main.bin", QByteArray(5000, 'm')));
        ASSERT_TRUE(WriteFile(firmware + "/Doc/manual.pdf", QByteArray(300, 'd')));
        ASSERT_TRUE(WriteFile(firmware + "/Images/logo.bmp", QByteArray(700, 'i')));
    }
    // Every row gets admin/admin, and each call overwrites the same list.vgl in this test's
    // folder, so a later call replaces the earlier list.
    QString List(const QStringList& addresses) {
        std::vector<DeviceEntry> rows;
        for (const QString& address : addresses) {
            rows.push_back({address.toLatin1(), "admin", "admin"});
        }
        const QString path = dir.filePath("list.vgl");
        SaveDeviceList(path, rows);
        return path;
    }

    // Static and shared by all tests, with its definition below; only the fixture object, and so
    // dir and firmware, is new for each test.
    static SimDevices* devices;
    QTemporaryDir dir;
    QString firmware;
};
SimDevices* Ctl::devices = nullptr;

}  // namespace

// Status 1 because .3 lacks /RFA/Images and .4 refuses logins, while .2 still completes; the CSV
// report must say the same as the JSON for every device.
TEST_F(Ctl, UpgradeReportsAgreeWithTheDevices) {
    const QString list = List({"127.0.2.2", "127.0.2.3", "127.0.2.4"});
    const QString report = dir.filePath("report.csv");
    const Finished run =
        RunCtl({"upgrade", list, "--firmware", firmware, "--json", "--report", report});
    EXPECT_EQ(run.status, 1) << run.err.constData();
    const QJsonArray results = Devices(run);
    EXPECT_EQ(Results(results), (QStringList{"done", "ftp-failed", "ftp-failed"}));
    // All three firmware files reach .2: 5000 + 300 + 700 = 6000.
    EXPECT_EQ(results[0].toObject()["bytes_sent"].toInt(), 6000);
    EXPECT_EQ(ReadFile(devices->Path("127.0.2.2", "RFA/main.bin")), QByteArray(5000, 'm'));
    EXPECT_EQ(ReadFile(devices->Path("127.0.2.2", "RFA/Images/logo.bmp")), QByteArray(700, 'i'));
    // A device that fails leaves no partial upgrade behind: main.bin never appears on .3.
    EXPECT_FALSE(QFile::exists(devices->Path("127.0.2.3", "RFA/main.bin")));

    const QList<QByteArray> lines = ReadFile(report).trimmed().split('\n');
    // One header line plus one line per device, three devices, gives four.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].trimmed(), "row,address,result,attempts,seconds,bytes_sent");
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> fields = lines[i + 1].trimmed().split(',');
        const QJsonObject device = results[i].toObject();
        EXPECT_EQ(fields[0].toInt(), device["row"].toInt());
        EXPECT_EQ(fields[1], device["address"].toString().toLatin1());
        EXPECT_EQ(fields[2], device["result"].toString().toLatin1());
        EXPECT_EQ(fields[3].toInt(), device["attempts"].toInt());
        // Column 4, seconds, is not compared with the JSON.
        EXPECT_EQ(fields[5].toLongLong(), device["bytes_sent"].toInteger());
    }
}

TEST_F(Ctl, OnlyTheNamedRows) {
    // Row 3 repeats row 1's address, so the two results can only be told apart by their row
    // numbers, which count from 1.
    const QString list = List({"127.0.2.2", "127.0.2.3", "127.0.2.2"});
    const Finished run =
        RunCtl({"upgrade", list, "--firmware", firmware, "--only", "1,3", "--json"});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    const QJsonArray results = Devices(run);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].toObject()["row"].toInt(), 1);
    EXPECT_EQ(results[1].toObject()["row"].toInt(), 3);
    // The list has only three rows, so asking for row 4 is a usage error.
    EXPECT_EQ(RunCtl({"upgrade", list, "--firmware", firmware, "--only", "4"}).status, 2);
}

TEST_F(Ctl, RetriesRecoverADeviceThatFailsOnce) {
    const QString list = List({"127.0.2.5"});
    const Finished run = RunCtl({"upgrade", list, "--firmware", firmware, "--retries", "2",
                                 "--retry-pause", "0.05", "--json"});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(Results(Devices(run)), QStringList{"done"});
    // The first login to .5 is refused and the second succeeds, so two attempts end in done.
    EXPECT_EQ(Devices(run)[0].toObject()["attempts"].toInt(), 2);
}

TEST_F(Ctl, VerifyCatchesATruncatingDevice) {
    const QString list = List({"127.0.2.6"});
    // Without --verify nothing is read back, so the truncated upload still reports done.
    const Finished plain = RunCtl({"upgrade", list, "--firmware", firmware, "--json"});
    EXPECT_EQ(Results(Devices(plain)), QStringList{"done"});
    const Finished verified =
        RunCtl({"upgrade", list, "--firmware", firmware, "--verify", "--json"});
    EXPECT_EQ(verified.status, 1);
    EXPECT_EQ(Results(Devices(verified)), QStringList{"verify-failed"});
}

TEST_F(Ctl, BackupSavesEveryBookAndNamesTheFailures) {
    for (const char* address : {"127.0.2.2", "127.0.2.3"}) {
        // Each book holds its device's own address, so the saved copies can be matched to their
        // devices.
        ASSERT_TRUE(WriteFile(devices->Path(address, "RFA/Addrbook.cpe"), QByteArray(address)));
    }
    const QString list = List({"127.0.2.2", "127.0.2.3", "127.0.2.4"});
    const QString folder = dir.filePath("backup");
    const Finished run = RunCtl({"backup", list, "--to", folder});
    EXPECT_EQ(run.status, 1);
    // .4 refuses logins, so the plain-text output names it and the run ends with status 1.
    EXPECT_TRUE(run.out.contains("not done: 127.0.2.4")) << run.out.constData();
    // Saved books are named after the device address plus .cpe, and a failed device leaves no
    // file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"127.0.2.2.cpe", "127.0.2.3.cpe"}));
    EXPECT_EQ(ReadFile(folder + "/127.0.2.3.cpe"), "127.0.2.3");

    const QString single = dir.filePath("single.cpe");
    // The second argument to RunCtl supplies the password; without it the default of admin is
    // assumed here, and the call succeeds.
    EXPECT_EQ(RunCtl({"download", "127.0.2.2", "-o", single, "--user", "admin"}).status, 0);
    EXPECT_EQ(ReadFile(single), "127.0.2.2");
    // A wrong password fails with status 1 and leaves the earlier download untouched.
    EXPECT_EQ(RunCtl({"download", "127.0.2.2", "-o", single, "--user", "admin"}, "wrong").status,
              1);
    EXPECT_EQ(ReadFile(single), "127.0.2.2");
}

TEST_F(Ctl, CsvRoundTripsOfBothFileKinds) {
    const QString list = dir.filePath("list.vgl");
    SaveDeviceList(list,
                   {{"10.0.0.1", "user, with comma", "p\xE4ss \"quoted\""}, {"10.0.0.2", "", ""}});
    const QString csv = dir.filePath("devices.csv");
    ASSERT_EQ(RunCtl({"devices", list, "export", csv}).status, 0);
    // The exported CSV holds passwords, so it must not be readable by group or others.
    EXPECT_EQ(QFile(csv).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const QString copy = dir.filePath("copy.vgl");
    ASSERT_EQ(RunCtl({"devices", copy, "import", csv}).status, 0);
    // Import of the export must rebuild the list byte for byte.
    EXPECT_EQ(ReadFile(copy), ReadFile(list));

    const Finished listed = RunCtl({"devices", list});
    // By default the list shows passwords masked, and only --show-passwords prints them.
    EXPECT_TRUE(listed.out.contains("**********")) << listed.out.constData();
    EXPECT_FALSE(listed.out.contains("quoted"));
    EXPECT_TRUE(RunCtl({"devices", list, "list", "--show-passwords"}).out.contains("quoted"));

    AddressBook book;
    book.gatewayAddress = {192, 168, 1, 1};
    book.gatewayPort = 1721;
    book.records = {{"10.0.0.1", -1, "0123*"},
                    {"1234567890123456", 40000 - 65536, QByteArray(36, '9')}};
    const QString cpe = dir.filePath("book.cpe");
    WriteAddressBook(book, cpe);
    const QString bookCsv = dir.filePath("book.csv");
    ASSERT_EQ(RunCtl({"addressbook", cpe, "export", bookCsv}).status, 0);
    const QString rebuilt = dir.filePath("rebuilt.cpe");
    ASSERT_EQ(RunCtl({"addressbook", rebuilt, "import", bookCsv}).status, 0);
    // As with device lists, the rebuilt address book must equal the original byte for byte.
    EXPECT_EQ(ReadFile(rebuilt), ReadFile(cpe));
    EXPECT_TRUE(RunCtl({"addressbook", cpe}).out.contains("gateway 192.168.1.1 port 1721"));
}

TEST_F(Ctl, DevicesAddAndRemove) {
    const QString list = dir.filePath("new.vgl");
    // The stored row shows the second argument became the password s1.
    EXPECT_EQ(RunCtl({"devices", list, "add", "10.0.0.1", "--user", "a"}, "s1").status, 0);
    EXPECT_EQ(RunCtl({"devices", list, "add", "10.0.0.2"}, "s2").status, 0);
    // An entry that is no address is a usage error, status 2.
    EXPECT_EQ(RunCtl({"devices", list, "add", "not-an-address"}).status, 2);
    // The trailing newline in the password file is dropped, as the expected row shows from file.
    ASSERT_TRUE(WriteFile(dir.filePath("secret"), "from file\n"));
    EXPECT_EQ(
        RunCtl({"devices", list, "add", "10.0.0.3", "--password-file", dir.filePath("secret")})
            .status,
        0);
    EXPECT_EQ(RunCtl({"devices", list, "remove", "2"}).status, 0);
    std::vector<DeviceEntry> rows;
    LoadDeviceList(list, rows);
    EXPECT_EQ(rows,
              (std::vector<DeviceEntry>{{"10.0.0.1", "a", "s1"}, {"10.0.0.3", "", "from file"}}));
}

TEST_F(Ctl, BadUsageAndUnreadableFiles) {
    EXPECT_EQ(RunCtl({"frobnicate"}).status, 2);
    EXPECT_EQ(RunCtl({"check", dir.filePath("missing.vgl")}).status, 2);
    // upgrade without --firmware is a usage error.
    EXPECT_EQ(RunCtl({"upgrade", List({"127.0.2.2"})}).status, 2);
    EXPECT_EQ(RunCtl({"check", List({"127.0.2.2"}), "--jobs", "0"}).status, 2);
    // A file that is not a device list is rejected with the message checked below.
    ASSERT_TRUE(WriteFile(dir.filePath("other.vgl"), "\x03ZIP and more"));
    const Finished wrong = RunCtl({"check", dir.filePath("other.vgl")});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.contains("VGL Format not recognized!"));
    const Finished unknown = RunCtl({"check", List({"127.0.2.2"}), "--password=SECRET"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains("unknown option --password")) << unknown.err.constData();
    // The value given to an unknown option is never echoed, even when joined with =.
    EXPECT_FALSE(unknown.err.contains("SECRET"));
    // The same holds when the value follows as a separate argument.
    EXPECT_FALSE(RunCtl({"check", List({"127.0.2.2"}), "--pass", "SECRET"}).err.contains("SECRET"));
}

TEST_F(Ctl, HelpAndVersionOnEveryCommand) {
    for (const QStringList& command : {QStringList{},
                                       {"check"},
                                       {"upgrade"},
                                       {"download"},
                                       {"backup"},
                                       {"devices"},
                                       {"devices", "x.vgl", "add"},
                                       {"devices", "x.vgl", "import"},
                                       {"addressbook"},
                                       {"addressbook", "x.cpe", "export"}}) {
        for (const char* help : {"-h", "--help"}) {
            const Finished shown = RunCtl(command + QStringList{help});
            EXPECT_EQ(shown.status, 0) << command.join(' ').toStdString() << help;
            // Only all-lowercase words are kept, so x.vgl and x.cpe drop out; for example devices
            // x.vgl add expects Usage: varnelctl devices add.
            const QStringList names = command.filter(QRegularExpression("^[a-z]+$"));
            EXPECT_TRUE(shown.out.contains("Usage: varnelctl " + names.join(' ').toLatin1()))
                << shown.out.constData();
        }
        const Finished version = RunCtl(command + QStringList{"--version"});
        EXPECT_EQ(version.status, 0);
        // The version output is exactly VARNEL_VERSION, whatever command precedes it.
        EXPECT_EQ(version.out.trimmed(), VARNEL_VERSION);
    }
}

TEST_F(Ctl, DoubleDashEndsTheOptions) {
    // A folder named -j would read as an option; after -- the path -j/list.vgl must be taken as a
    // file.
    QDir(dir.path()).mkdir("-j");
    const QString list = List({"127.0.2.2"});
    ASSERT_TRUE(QFile::copy(list, dir.filePath("-j/list.vgl")));
    // The third argument runs the program in dir.path(), so the relative path resolves.
    const Finished run = RunCtl({"check", "--json", "--", "-j/list.vgl"}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(Results(Devices(run)), QStringList{"reachable"});
}

TEST(CtlInterrupt, CtrlCStopsCleanlyAndLeavesNoPartialFile) {
    // Its own throttled devices keep each backup slow enough to still be running when the signal
    // arrives.
    SimDevices slow(
        {"127.0.2.12,throttle=200000", "127.0.2.13,throttle=200000", "127.0.2.14,throttle=200000"});
    ASSERT_TRUE(slow.ready());
    QTemporaryDir dir;
    std::vector<DeviceEntry> rows;
    for (const char* address : {"127.0.2.12", "127.0.2.13", "127.0.2.14"}) {
        // Each book is 4 << 20 = 4194304 bytes.
        ASSERT_TRUE(WriteFile(slow.Path(address, "RFA/Addrbook.cpe"), QByteArray(4 << 20, 'b')));
        rows.push_back({address, "admin", "admin"});
    }
    SaveDeviceList(dir.filePath("list.vgl"), rows);
    const QString folder = dir.filePath("backup");

    QProcess process;
    // With --jobs 2, two devices are in progress at the interrupt and the third has not started,
    // which gives aborted, aborted, not-reached.
    process.start(VARNELCTL, {"backup", dir.filePath("list.vgl"), "--to", folder, "--jobs", "2",
                              "--json", "--report", dir.filePath("report.csv")});
    ASSERT_TRUE(process.waitForStarted());
    // Gives both jobs time to get into their transfers before SIGINT.
    QThread::msleep(1500);
    const auto start = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(15000));
    // The program must stop within five seconds of the signal, not run the slow transfers to the
    // end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(process.exitCode(), 1);
    const QJsonArray results =
        QJsonDocument::fromJson(process.readAllStandardOutput()).object()["devices"].toArray();
    EXPECT_EQ(Results(results), (QStringList{"aborted", "aborted", "not-reached"}));
    // Hidden files are listed too, so no partial download, hidden or not, may remain in the backup
    // folder.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The report is still written on interrupt: one header line and three device lines make four
    // newlines.
    EXPECT_EQ(ReadFile(dir.filePath("report.csv")).count('\n'), 4);
}
