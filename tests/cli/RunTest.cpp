/*
 * End-to-end tests of the command-line tool: each test starts it through RunCtl, RunOnTerminal or
 * QProcess and checks exit status, output, reports and what the simulated devices received. Every
 * test in the suite shares one set of eight simulated devices on 127.0.2.x, made once in
 * SetUpTestSuite. Files a test writes onto a device stay there for later tests. Each test does get
 * a fresh temporary directory holding a 6000-byte firmware tree and its own device list. The cases
 * cover upgrade reports, row selection, retries, verification, table width, backup and download,
 * reachability checks, argument refusal, standard input and output, and progress display.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>

#include "Ctl.h"
#include "addressbook/AddressBookFile.h"
#include "support/EditorBook.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "upgrade/DeviceList.h"

namespace {

// Devices on 127.0.2.x:
//   .2 sound, .3 without /RFA/Images, .4 refuses logins, .5 refuses the first
//   login only, .6 keeps half of every upload, .7 is never to be contacted,
//   .8 has a slow link and a password of its own, .9 sound.
class Ctl : public ::testing::Test {
protected:
    // Created once for the whole suite, so every test shares these devices and their faults, as
    // listed in the class comment.
    static void SetUpTestSuite() {
        devices = new SimDevices({"127.0.2.2", "127.0.2.3,fault=no-images",
                                  "127.0.2.4,fault=refuse-login", "127.0.2.5,fault=fail-once",
                                  "127.0.2.6,fault=truncate", "127.0.2.7",
                                  "127.0.2.8,throttle=200000,password=Sup3rSecret", "127.0.2.9"});
    }
    static void TearDownTestSuite() { delete devices; }
    void SetUp() override {
        // Stops the test before anything runs if the shared devices failed to start.
        ASSERT_TRUE(devices->ready());
        firmware = dir.filePath("fw");
        ASSERT_TRUE(WriteFile(firmware + "/main.bin", QByteArray(5000, 'm')));
        ASSERT_TRUE(WriteFile(firmware + "/Doc/manual.pdf", QByteArray(300, 'd')));
        ASSERT_TRUE(WriteFile(firmware + "/Images/logo.bmp", QByteArray(700, 'i')));
    }
    // Always writes list.vgl inside this test's own temporary directory.
    QString List(const QStringList& addresses) {
        return WriteList(dir.filePath("list.vgl"), addresses);
    }

    static SimDevices* devices;
    QTemporaryDir dir;
    QString firmware;
};
// Stays null until SetUpTestSuite creates the devices.
SimDevices* Ctl::devices = nullptr;

}  // namespace

TEST_F(Ctl, UpgradeReportsAgreeWithTheDevices) {
    const QString list = List({"127.0.2.2", "127.0.2.3", "127.0.2.4"});
    const QString report = dir.filePath("report.csv");
    // Device .2 is sound, .3 lacks /RFA/Images and .4 refuses logins, giving one done and two
    // ftp-failed results and status 1.
    const Finished run =
        RunCtl({"upgrade", list, "--firmware", firmware, "--json", "--report", report});
    EXPECT_EQ(run.status, 1) << run.err.constData();
    const QJsonArray results = Devices(run);
    EXPECT_EQ(Results(results), (QStringList{"done", "ftp-failed", "ftp-failed"}));
    // 6000 = 5000 + 300 + 700, the whole firmware tree.
    EXPECT_EQ(results[0].toObject()["bytes_sent"].toInt(), 6000);
    EXPECT_EQ(ReadFile(devices->Path("127.0.2.2", "RFA/main.bin")), QByteArray(5000, 'm'));
    EXPECT_EQ(ReadFile(devices->Path("127.0.2.2", "RFA/Images/logo.bmp")), QByteArray(700, 'i'));
    // The failing device must not have received main.bin.
    EXPECT_FALSE(QFile::exists(devices->Path("127.0.2.3", "RFA/main.bin")));

    const QList<QByteArray> lines = ReadFile(report).trimmed().split('\n');
    // One header line plus the three device rows.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].trimmed(),
              "row,address,result,reason,detail,attempts,seconds,bytes_sent,command,kind");
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> fields = lines[i + 1].trimmed().split(',');
        const QJsonObject device = results[i].toObject();
        // Ten columns; the seconds column at index 6 is not compared.
        ASSERT_EQ(fields.size(), 10);
        EXPECT_EQ(fields[0].toInt(), device["row"].toInt());
        EXPECT_EQ(fields[1], device["address"].toString().toLatin1());
        EXPECT_EQ(fields[2], device["result"].toString().toLatin1());
        EXPECT_EQ(fields[3], device["reason"].toString().toLatin1());
        EXPECT_EQ(fields[4], device["detail"].toString().toLatin1());
        EXPECT_EQ(fields[5].toInt(), device["attempts"].toInt());
        EXPECT_EQ(fields[7].toLongLong(), device["bytes_sent"].toInteger());
        EXPECT_EQ(fields[8], "upgrade");
        EXPECT_EQ(fields[9], "firmware");
    }
    const QJsonObject document = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(document["version"].toInt(), 1);
    EXPECT_EQ(document["command"].toString(), "upgrade");
    // The summary counts results by name: one done and two ftp-failed.
    EXPECT_EQ(document["summary"].toObject(), (QJsonObject{{"done", 1}, {"ftp-failed", 2}}));
    EXPECT_FALSE(document["succeeded"].toBool());
    EXPECT_EQ(document["halted"].toString(), "");
}

TEST_F(Ctl, OnlyTheNamedRows) {
    const QString list = List({"127.0.2.2", "127.0.2.7", "127.0.2.9"});
    const Finished run =
        RunCtl({"upgrade", list, "--firmware", firmware, "--only", "1,3", "--json"});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    const QJsonArray results = Devices(run);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].toObject()["row"].toInt(), 1);
    EXPECT_EQ(results[1].toObject()["row"].toInt(), 3);
    EXPECT_TRUE(devices->Commands("127.0.2.7").isEmpty());
    // A row beyond the three in the list is refused with status 2.
    EXPECT_EQ(RunCtl({"upgrade", list, "--firmware", firmware, "--only", "4"}).status, 2);
}

TEST_F(Ctl, RetriesRecoverADeviceThatFailsOnce) {
    const QString list = List({"127.0.2.5"});
    // The fail-once device refuses its first login, so two retries with a 0.05 pause recover it on
    // attempt 2.
    const Finished run = RunCtl({"upgrade", list, "--firmware", firmware, "--retries", "2",
                                 "--retry-pause", "0.05", "--json"});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(Results(Devices(run)), QStringList{"done"});
    EXPECT_EQ(Devices(run)[0].toObject()["attempts"].toInt(), 2);
}

TEST_F(Ctl, VerifyCatchesATruncatingDevice) {
    const QString list = List({"127.0.2.6"});
    // Without --verify the truncating device still reports done.
    const Finished plain = RunCtl({"upgrade", list, "--firmware", firmware, "--json"});
    EXPECT_EQ(Results(Devices(plain)), QStringList{"done"});
    const Finished verified =
        RunCtl({"upgrade", list, "--firmware", firmware, "--verify", "--json"});
    // With --verify the short uploads are caught: verify-failed and status 1.
    EXPECT_EQ(verified.status, 1);
    EXPECT_EQ(Results(Devices(verified)), QStringList{"verify-failed"});
}

// The longest results and reasons of an upgrade together still fit a console
// of 80 columns without wrapping.
TEST_F(Ctl, TheResultsTableFitsAnEightyColumnConsole) {
    const QString list = List({"127.0.2.6", "127.0.2.4", "127.0.2.3"});
    // These three devices produce the longest result and reason pairs of an upgrade.
    const Finished run = RunCtl({"upgrade", list, "--firmware", firmware, "--verify"});
    EXPECT_EQ(run.status, 1);
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_GE(lines.size(), 4);
    // simplified() collapses the column padding, so only the order of the headers is compared.
    EXPECT_EQ(lines[0].simplified(), "row address result reason attempts seconds bytes_sent");
    EXPECT_TRUE(lines[1].contains("verify-failed verify-mismatch")) << run.out.constData();
    for (const QByteArray& line : lines) {
        // Every line must stay under 80 characters, so 79 at most.
        EXPECT_LT(line.size(), 80) << line.constData();
    }
}

TEST_F(Ctl, BackupSavesEveryBookAndNamesTheFailures) {
    for (const char* address : {"127.0.2.2", "127.0.2.3"}) {
        // Each device gets a book holding its own address, so backups cannot be mixed up
        // unnoticed.
        ASSERT_TRUE(WriteFile(devices->Path(address, "RFA/Addrbook.cpe"), EditorBook(address)));
    }
    const QString list = List({"127.0.2.2", "127.0.2.3", "127.0.2.4"});
    const QString folder = dir.filePath("backup");
    const Finished run = RunCtl({"backup", list, "--to", folder});
    EXPECT_EQ(run.status, 1);
    // Device .4 refuses logins, so it is named as not done and the run exits with status 1.
    EXPECT_TRUE(run.out.contains("not done: 127.0.2.4")) << run.out.constData();
    // One file per saved device, named after its address.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"127.0.2.2.cpe", "127.0.2.3.cpe"}));
    EXPECT_EQ(ReadFile(folder + "/127.0.2.3.cpe"), EditorBook("127.0.2.3"));

    const QString single = dir.filePath("single.cpe");
    EXPECT_EQ(RunCtl({"download", "127.0.2.2", "-o", single, "--user", "admin"}).status, 0);
    EXPECT_EQ(ReadFile(single), EditorBook("127.0.2.2"));
    // A failed download with a wrong password exits with status 1.
    EXPECT_EQ(
        RunCtl({"download", "127.0.2.2", "-o", single, "--user", "admin"}, WithPassword("wrong"))
            .status,
        1);
    // The earlier download stays as it was after the failed one.
    EXPECT_EQ(ReadFile(single), EditorBook("127.0.2.2"));
}

// In a network namespace of its own whose loopback is down, nothing answers.
TEST_F(Ctl, CheckNamesTheDevicesThatDoNotAnswer) {
    const QString list = List({"127.0.2.2", "127.0.2.3"});
    const Finished answered = RunCtl({"check", list, "--json"});
    EXPECT_EQ(answered.status, 0);
    EXPECT_EQ(Results(Devices(answered)), (QStringList{"reachable", "reachable"}));
    // A reachable device has an empty reason.
    EXPECT_EQ(Devices(answered)[0].toObject()["reason"].toString(), "");

    QProcess isolated;
    // unshare --net starts the tool in a new network namespace where 127.0.2.x cannot be reached.
    isolated.start("unshare", {"--net", VARNELCTL, "check", list, "--json", "--retries", "1",
                               "--retry-pause", "0"});
    ASSERT_TRUE(isolated.waitForFinished(30000));
    EXPECT_EQ(isolated.exitCode(), 1);
    const QJsonArray devices =
        QJsonDocument::fromJson(isolated.readAllStandardOutput()).object()["devices"].toArray();
    EXPECT_EQ(Results(devices), (QStringList{"unreachable", "unreachable"}));
    EXPECT_EQ(devices[1].toObject()["reason"].toString(), "no-answer");
    // --retries 1 means two attempts in all, and the progress line on standard error reports both.
    EXPECT_EQ(devices[1].toObject()["attempts"].toInt(), 2);
    EXPECT_TRUE(isolated.readAllStandardError().contains(
        "[2/2] row 2 127.0.2.3: unreachable, no-answer (2 attempts"));
}

TEST_F(Ctl, BadInputsAndOutputsAreRefusedBeforeAnyDeviceIsContacted) {
    const QString list = WriteList(dir.filePath("untouched.vgl"), {"127.0.2.7"});
    const QString book = dir.filePath("book.cpe");
    // 13770 zero bytes as an address book file.
    ASSERT_TRUE(WriteFile(book, QByteArray(13770, '\0')));
    ASSERT_TRUE(WriteFile(dir.filePath("file"), "not a folder"));
    const QString missing = "/nonexistent/x";
    // Each case has a missing, wrong-kind or conflicting input or output: nonexistent folders, a
    // file where a folder is needed, a folder where a file is needed, a missing password file, or
    // standard output requested twice.
    const QStringList cases[] = {
        {"check", list, "--report", "/nonexistent/x.csv"},
        {"upgrade", list, "--firmware", firmware, "--report", "/nonexistent/x.csv"},
        {"upgrade", list, "--firmware", missing},
        {"upgrade", list, "--firmware", dir.filePath("file")},
        {"upgrade", list, "--address-book", missing},
        {"upgrade", list, "--address-book", book, "--json", "--report", "-"},
        {"backup", list, "--to", dir.filePath("file")},
        {"backup", list, "--to", dir.path(), "--report", dir.filePath("file/x.csv")},
        {"download", "127.0.2.7", "-o", "/nonexistent/x.cpe"},
        {"download", "127.0.2.7", "-o", "-", "--json"},
        {"download", "127.0.2.7", "-o", dir.filePath("ok.cpe"), "--password-file", missing},
        {"download", "127.0.2.7", "-o", dir.filePath("ok.cpe"), "--report", dir.path()},
    };
    for (const QStringList& arguments : cases) {
        const Finished run = RunCtl(arguments);
        // Every case exits with status 2.
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString() << run.err.constData();
    }
    // Device .7 must see no command at all across every case.
    EXPECT_TRUE(devices->Commands("127.0.2.7").isEmpty())
        << devices->Commands("127.0.2.7").join(' ').constData();
}

TEST_F(Ctl, StandardInputAndOutput) {
    ASSERT_TRUE(WriteFile(devices->Path("127.0.2.2", "RFA/Addrbook.cpe"), EditorBook("the book")));
    // With -o - the book itself is the whole of standard output.
    const Finished download = RunCtl({"download", "127.0.2.2", "--user", "admin", "-o", "-", "-q"});
    EXPECT_EQ(download.status, 0) << download.err.constData();
    EXPECT_EQ(download.out, EditorBook("the book"));

    const QByteArray list = ReadFile(List({"127.0.2.2", "127.0.2.3"}));
    // The list is read from standard input and the CSV report is written to standard output, with
    // CRLF line ends and an extra rtt_ms column for check.
    const Finished check = RunCtl({"check", "-", "--report", "-"}, WithInput(list));
    EXPECT_EQ(check.status, 0) << check.err.constData();
    EXPECT_TRUE(check.out.startsWith(
        "row,address,result,reason,detail,attempts,seconds,bytes_sent,rtt_ms,command,kind\r\n"
        "1,127.0.2.2,reachable,,,1,"))
        << check.out.constData();

    const Finished upgrade =
        RunCtl({"upgrade", List({"127.0.2.2"}), "--address-book", "-", "--json"},
               WithInput(EditorBook("a book from a pipe")));
    EXPECT_EQ(Results(Devices(upgrade)), QStringList{"done"}) << upgrade.err.constData();
    EXPECT_EQ(ReadFile(devices->Path("127.0.2.2", "RFA/Addrbook.cpe")),
              EditorBook("a book from a pipe"));
    // Standard input cannot supply both the list and the book, so the run is refused with status
    // 2.
    const Finished twice = RunCtl({"upgrade", "-", "--address-book", "-"}, WithInput(list));
    EXPECT_EQ(twice.status, 2);
    EXPECT_TRUE(twice.err.contains("standard input (-) can be read only once"));
}

TEST_F(Ctl, ProgressOnATerminalOnlyAndAsMuchAsAsked) {
    const QString list = dir.filePath("slow.vgl");
    // Device .8 has a slow link and its own password.
    SaveDeviceList(list, {{"127.0.2.8", "admin", "Sup3rSecret"}});
    const QString slow = dir.filePath("slow-fw");
    // Four files of 50000 bytes each, so the upload lasts long enough for progress to be drawn.
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"}) {
        ASSERT_TRUE(WriteFile(slow + "/" + name, QByteArray(50000, 'x')));
    }
    const QStringList upgrade{"upgrade", list, "--firmware", slow};

    const OnTerminal drawn = RunOnTerminal(upgrade);
    EXPECT_EQ(drawn.status, 0) << drawn.shown.constData();
    // On a terminal the progress line is redrawn with a carriage return and an erase-line escape.
    EXPECT_TRUE(drawn.shown.contains("\r\033[K[")) << drawn.shown.constData();
    EXPECT_TRUE(drawn.shown.contains(" under way: 127.0.2.8 ")) << drawn.shown.constData();
    EXPECT_TRUE(drawn.shown.contains("/4 files ")) << drawn.shown.constData();
    EXPECT_TRUE(drawn.shown.contains(" left")) << drawn.shown.constData();
    // With TERM set to dumb no erase-line escape is written.
    EXPECT_FALSE(RunOnTerminal(upgrade, {}, {}, "dumb").shown.contains("\033[K"));

    const Finished logged = RunCtl(upgrade);
    // Without a terminal there are no redraws, only plain lines.
    EXPECT_FALSE(logged.err.contains('\r'));
    EXPECT_TRUE(logged.err.startsWith("[1/1] row 1 127.0.2.8: done (1 attempt,"))
        << logged.err.constData();

    const Finished quiet = RunCtl(upgrade + QStringList{"-q"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.constData();
    // -q silences standard error but still prints the summary.
    EXPECT_TRUE(quiet.out.contains("1 device: 1 done"));

    const Finished verbose = RunCtl(upgrade + QStringList{"-v"});
    EXPECT_TRUE(verbose.err.contains("row 1 127.0.2.8: attempt 1\n")) << verbose.err.constData();
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"}) {
        EXPECT_TRUE(verbose.err.contains("row 1 127.0.2.8: sent /RFA/" + QByteArray(name) +
                                         " (50000 bytes)\n"))
            << verbose.err.constData();
    }
    const QString book = dir.filePath("book.cpe");
    ASSERT_TRUE(WriteFile(book, EditorBook()));
    const Finished sentBook = RunCtl({"upgrade", list, "--address-book", book, "-v"});
    // 13770 bytes is the size of the book that EditorBook() builds.
    EXPECT_TRUE(sentBook.err.contains("row 1 127.0.2.8: sent /RFA/Addrbook.cpe (13770 bytes)\n"))
        << sentBook.err.constData();
    // Verbose output never shows the device password.
    EXPECT_FALSE(verbose.err.contains("Sup3rSecret"));
}
