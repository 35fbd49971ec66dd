// Rollouts against simulated devices on 127.0.4.x: waves with an emergency
// stop, dry runs, resumed runs, the journal and skipping current devices.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <map>
#include <memory>
#include <set>

#include "Ctl.h"
#include "addressbook/AddressBookFile.h"
#include "support/DeviceTree.h"
#include "support/EditorBook.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "upgrade/DeviceList.h"

namespace {

// A key of every device in a run's JSON document, as text.
QStringList Field(const QJsonArray& devices, const char* key) {
    QStringList values;
    for (const auto& device : devices) {
        // Going through QVariant turns a numeric row into text such as "2" and an absent key into
        // an empty string, so a done device's reason compares equal to "" in the expected lists.
        values << device.toObject()[key].toVariant().toString();
    }
    return values;
}

// Takes the list by value, so the caller's list keeps its order; used where the order of the
// tool's output is not what is being checked.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// Devices are created inside each test, so faults and files set up in one test never carry into
// the next; the fixture only owns the temporary directory and the firmware tree.
class Rollout : public ::testing::Test {
protected:
    void SetUp() override {
        // The three files add up to 5000 + 300 + 700 = 6000 bytes, the bytes_sent the tests expect
        // for a full upload; on a device they land as /RFA/main.bin, /RFA/Doc/manual.pdf and
        // /RFA/Images/logo.bmp.
        firmware = dir.filePath("fw");
        ASSERT_TRUE(WriteFile(firmware + "/main.bin", QByteArray(5000, 'm')));
        ASSERT_TRUE(WriteFile(firmware + "/Doc/manual.pdf", QByteArray(300, 'd')));
        ASSERT_TRUE(WriteFile(firmware + "/Images/logo.bmp", QByteArray(700, 'i')));
    }
    // A list of the addresses, each with user admin and the password given.
    QString List(const QStringList& addresses, const QString& name = "list.vgl",
                 const QByteArray& password = "admin") {
        std::vector<DeviceEntry> rows;
        for (const QString& address : addresses) {
            rows.push_back({address.toLatin1(), "admin", password});
        }
        // Saving again under the same name replaces the earlier list, which the dry-run test
        // relies on to give its real run a single device.
        const QString path = dir.filePath(name);
        SaveDeviceList(path, rows);
        return path;
    }

    // Removed together with its contents when the fixture is destroyed, which takes every list,
    // report and journal with it.
    QTemporaryDir dir;
    QString firmware;
};

}  // namespace

TEST_F(Rollout, TheEmergencyStopKeepsLaterWavesFromStarting) {
    // Rows 2 and 3 refuse logins; every other device is sound.
    SimDevices devices({"127.0.4.2", "127.0.4.3,fault=refuse-login", "127.0.4.4,fault=refuse-login",
                        "127.0.4.5", "127.0.4.6", "127.0.4.7"});
    ASSERT_TRUE(devices.ready());
    const QString list =
        List({"127.0.4.2", "127.0.4.3", "127.0.4.4", "127.0.4.5", "127.0.4.6", "127.0.4.7"});
    const QString report = dir.filePath("report.csv");
    const QString journal = dir.filePath("journal.jsonl");
    // Worked case with six rows: wave 1 takes row 1, which succeeds. The expected results show the
    // 50% wave reaching rows 2 and 3, and both fail. Two failures are more than --max-failures 1,
    // so the run halts and rows 4 to 6, the 100% wave, are left not-reached with reason halted.
    const Finished run =
        RunCtl({"upgrade", list, "--firmware", firmware, "--waves", "1,50%,100%", "--max-failures",
                "1", "--json", "--report", report, "--journal", journal});
    EXPECT_EQ(run.status, 1) << run.err.constData();
    const QJsonArray results = Devices(run);
    EXPECT_EQ(Results(results), (QStringList{"done", "ftp-failed", "ftp-failed", "not-reached",
                                             "not-reached", "not-reached"}));
    EXPECT_EQ(Field(results, "reason"),
              (QStringList{"", "login-refused", "login-refused", "halted", "halted", "halted"}));
    const QString halted = QJsonDocument::fromJson(run.out).object()["halted"].toString();
    EXPECT_TRUE(halted.contains("more than --max-failures 1")) << halted.toStdString();
    // The stop is announced once on standard error, not once for each halted device.
    EXPECT_EQ(run.err.count("emergency stop"), 1) << run.err.constData();
    // A not-reached device must have received no command at all, not even a login.
    for (const char* untouched : {"127.0.4.5", "127.0.4.6", "127.0.4.7"}) {
        EXPECT_TRUE(devices.Commands(untouched).isEmpty()) << untouched;
    }

    // The report and the journal agree with the JSON document.
    const QList<QByteArray> lines = ReadFile(report).trimmed().split('\n');
    // One header line plus one line for each of the six rows, including the three that were never
    // reached.
    ASSERT_EQ(lines.size(), 7);
    // Keyed by row, so the order of the journal's lines does not matter; two lines for the same
    // row would collapse into one entry and fail the size check.
    std::map<int, QString> journaled;
    for (const QByteArray& line : ReadFile(journal).trimmed().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        journaled[entry["row"].toInt()] =
            entry["result"].toString() + " " + entry["reason"].toString();
    }
    ASSERT_EQ(journaled.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // Field 0 is the row, 2 the result and 3 the reason, following the report header checked
        // in RunTest; a done row has an empty reason field.
        const QList<QByteArray> fields = lines[i + 1].trimmed().split(',');
        const QJsonObject device = results[i].toObject();
        EXPECT_EQ(fields[0].toInt(), device["row"].toInt());
        EXPECT_EQ(fields[2], device["result"].toString().toLatin1());
        EXPECT_EQ(fields[3], device["reason"].toString().toLatin1());
        // Rows are numbered from 1, so the i-th device in the document is journal row i + 1.
        EXPECT_EQ(journaled[i + 1],
                  device["result"].toString() + " " + device["reason"].toString());
    }
}

TEST_F(Rollout, WavesWithoutFailuresReachEveryDevice) {
    SimDevices devices({"127.0.4.2", "127.0.4.3", "127.0.4.4"});
    ASSERT_TRUE(devices.ready());
    // --max-failures 0 tolerates no failure at all; with every device sound, all three still end
    // done and halted stays empty.
    const Finished run =
        RunCtl({"upgrade", List({"127.0.4.2", "127.0.4.3", "127.0.4.4"}), "--firmware", firmware,
                "--waves", "1,10%,100%", "--max-failures", "0", "--json"});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(Results(Devices(run)), (QStringList{"done", "done", "done"}));
    EXPECT_EQ(QJsonDocument::fromJson(run.out).object()["halted"].toString(), "");
}

TEST_F(Rollout, ADryRunChangesNothingAndNamesWhatTheRunDeletes) {
    // Device .3 lacks /RFA/Images and .4 refuses logins, so only .2 can be planned.
    SimDevices devices({"127.0.4.2", "127.0.4.3,fault=no-images", "127.0.4.4,fault=refuse-login"});
    ASSERT_TRUE(devices.ready());
    // Stale files go onto .2 only, so the plan must choose which of them the clearing deletes.
    for (const char* old : {"RFA/Doc/old.pdf", "RFA/Doc/notes v2.txt", "RFA/Doc/Readme",
                            "RFA/Doc/en/inner.txt", "RFA/Images/a.bmp", "RFA/main.bin"}) {
        ASSERT_TRUE(WriteFile(devices.Path("127.0.4.2", old), "old"));
    }
    // Snapshots taken before the dry run, to prove afterwards that it left every file on every
    // device as it was.
    const auto before = Tree(devices, "127.0.4.2");
    const auto beforeOthers =
        std::make_pair(Tree(devices, "127.0.4.3"), Tree(devices, "127.0.4.4"));
    const QString list = List({"127.0.4.2", "127.0.4.3", "127.0.4.4"});

    const Finished dry = RunCtl({"upgrade", list, "--firmware", firmware, "--dry-run", "--json"});
    // Status 1 because two devices would fail even without any change being made.
    EXPECT_EQ(dry.status, 1) << dry.err.constData();
    const QJsonArray results = Devices(dry);
    EXPECT_EQ(Results(results), (QStringList{"would-upgrade", "ftp-failed", "ftp-failed"}));
    EXPECT_EQ(Field(results, "reason"), (QStringList{"", "folder-missing", "login-refused"}));
    // The detail names the folder that is missing, and a device that cannot be upgraded plans no
    // uploads.
    EXPECT_EQ(results[1].toObject()["detail"].toString(), "/RFA/Images/");
    EXPECT_TRUE(results[1].toObject()["would_send"].toArray().isEmpty());
    EXPECT_EQ(Tree(devices, "127.0.4.2"), before);
    EXPECT_EQ(std::make_pair(Tree(devices, "127.0.4.3"), Tree(devices, "127.0.4.4")), beforeOthers);
    for (const char* address : {"127.0.4.2", "127.0.4.3", "127.0.4.4"}) {
        // Besides the unchanged trees, Changed must report false for each of the three devices.
        EXPECT_FALSE(Changed(devices, address)) << address;
    }

    const QJsonObject planned = results[0].toObject();
    QStringList wouldDelete;
    for (const auto& path : planned["would_delete"].toArray()) {
        wouldDelete << path.toString();
    }
    // Only three of the six stale files are expected: RFA/Doc/Readme, RFA/Doc/en/inner.txt and
    // RFA/main.bin are absent from the deletion list.
    EXPECT_EQ(Sorted(wouldDelete),
              (QStringList{"/RFA/Doc/notes v2.txt", "/RFA/Doc/old.pdf", "/RFA/Images/a.bmp"}));
    // The planned uploads carry the sizes written in SetUp, keyed by their device path.
    std::map<QString, int> wouldSend;
    for (const auto& file : planned["would_send"].toArray()) {
        wouldSend[file.toObject()["path"].toString()] = file.toObject()["size"].toInt();
    }
    EXPECT_EQ(wouldSend, (std::map<QString, int>{{"/RFA/main.bin", 5000},
                                                 {"/RFA/Doc/manual.pdf", 300},
                                                 {"/RFA/Images/logo.bmp", 700}}));

    // The real run asks to delete just those names ("notes v2.txt" goes whole,
    // so its last word "v2.txt" is never asked for).
    const Finished real = RunCtl({"upgrade", List({"127.0.4.2"}), "--firmware", firmware});
    ASSERT_EQ(real.status, 0) << real.err.constData();
    QStringList deletions;
    // DELE arguments exactly as the device received them, so a name split at its space would
    // appear here as separate entries and break the equality below.
    for (const QByteArray& path : devices.Arguments("127.0.4.2", "DELE")) {
        deletions << QString::fromLatin1(path);
    }
    EXPECT_EQ(Sorted(deletions), Sorted(wouldDelete));
    QStringList gone;
    // Paths that vanished from .2 after the real run, given a leading slash to match the plan's
    // form.
    for (const auto& [path, content] : before) {
        if (!Tree(devices, "127.0.4.2").count(path)) {
            gone << "/" + path;
        }
    }
    EXPECT_EQ(Sorted(gone),
              (QStringList{"/RFA/Doc/notes v2.txt", "/RFA/Doc/old.pdf", "/RFA/Images/a.bmp"}));
}

TEST_F(Rollout, ADryRunOfAnAddressBook) {
    // Device .3 lacks the /RFA folder, which is also reported as folder-missing.
    SimDevices devices({"127.0.4.2", "127.0.4.3,fault=no-rfa"});
    ASSERT_TRUE(devices.ready());
    const QString book = dir.filePath("Addrbook.cpe");
    ASSERT_TRUE(WriteFile(book, EditorBook()));
    const Finished dry = RunCtl({"upgrade", List({"127.0.4.2", "127.0.4.3"}), "--address-book",
                                 book, "--dry-run", "--json"});
    EXPECT_EQ(dry.status, 1) << dry.err.constData();
    const QJsonArray results = Devices(dry);
    EXPECT_EQ(Results(results), (QStringList{"would-upgrade", "ftp-failed"}));
    EXPECT_EQ(results[1].toObject()["reason"].toString(), "folder-missing");
    const QJsonArray send = results[0].toObject()["would_send"].toArray();
    ASSERT_EQ(send.size(), 1);
    EXPECT_EQ(send[0].toObject()["path"].toString(), "/RFA/Addrbook.cpe");
    // 54 * 255 = 13770 bytes, the same size RunTest's verbose log gives when it sends this book.
    EXPECT_EQ(send[0].toObject()["size"].toInt(), 54 * 255);
    // An address book plan holds no deletions, unlike the firmware plan in the previous test.
    EXPECT_TRUE(results[0].toObject()["would_delete"].toArray().isEmpty());
    // The dry run must neither write the book to .2 nor change anything else there.
    EXPECT_FALSE(QFile::exists(devices.Path("127.0.4.2", "RFA/Addrbook.cpe")));
    EXPECT_FALSE(Changed(devices, "127.0.4.2"));
}

TEST_F(Rollout, AResumedRunRedoesExactlyTheFailures) {
    SimDevices devices({"127.0.4.2", "127.0.4.3", "127.0.4.4", "127.0.4.5"});
    ASSERT_TRUE(devices.ready());
    const QStringList addresses{"127.0.4.2", "127.0.4.3", "127.0.4.4", "127.0.4.5"};
    // Rows 2 and 4 hold a wrong password the first time.
    std::vector<DeviceEntry> rows;
    for (const QString& address : addresses) {
        // The braced values are evaluated before push_back, so the size read is 0, 1, 2, 3 for the
        // four rows; the odd ones are rows 2 and 4 in the list's numbering and get "wrong".
        rows.push_back({address.toLatin1(), "admin", rows.size() % 2 ? "wrong" : "admin"});
    }
    const QString list = dir.filePath("list.vgl");
    SaveDeviceList(list, rows);
    // The same sequence runs twice, once resuming from a CSV report and once from the JSON
    // document saved to a file.
    for (const char* format : {"report.csv", "report.json"}) {
        SCOPED_TRACE(format);
        const QString report = dir.filePath(format);
        QStringList first{"upgrade", list, "--firmware", firmware};
        // A CSV report is written by the tool itself; the JSON document goes to standard output
        // and is saved as the report below.
        first << (QString(format).endsWith("csv") ? QStringList{"--report", report}
                                                  : QStringList{"--json"});
        const Finished failed = RunCtl(first);
        // Rows 2 and 4 fail their login, so the first run ends with status 1.
        ASSERT_EQ(failed.status, 1);
        if (QString(format).endsWith("json")) {
            ASSERT_TRUE(WriteFile(report, failed.out));
        }

        // A row whose address changed since is refused, and no device is reached.
        std::vector<DeviceEntry> moved = rows;
        // Index 3 is row 4, the row the refusal message must name.
        moved[3].ipAddress = "127.0.4.9";
        SaveDeviceList(dir.filePath("moved.vgl"), moved);
        // Commands seen so far on each device, so the refused run can be shown to contact none of
        // them.
        std::map<QString, int> commands;
        for (const QString& address : addresses) {
            commands[address] = devices.Commands(address).size();
        }
        const Finished refused = RunCtl(
            {"upgrade", dir.filePath("moved.vgl"), "--firmware", firmware, "--resume", report});
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(refused.err.contains("row 4 was 127.0.4.5")) << refused.err.constData();
        for (const QString& address : addresses) {
            EXPECT_EQ(devices.Commands(address).size(), commands[address]) << address.toStdString();
        }

        std::vector<DeviceEntry> mended = rows;
        // Only the passwords of rows 2 and 4 are corrected; the addresses match the report again.
        mended[1].password = mended[3].password = "admin";
        SaveDeviceList(list, mended);
        const Finished resumed =
            RunCtl({"upgrade", list, "--firmware", firmware, "--resume", report, "--json"});
        EXPECT_EQ(resumed.status, 0) << resumed.err.constData();
        // Only the two failed rows are redone, and rows 1 and 3 receive no new command.
        EXPECT_EQ(Field(Devices(resumed), "row"), (QStringList{"2", "4"}));
        EXPECT_EQ(Results(Devices(resumed)), (QStringList{"done", "done"}));
        for (const char* untouched : {"127.0.4.2", "127.0.4.4"}) {
            EXPECT_EQ(devices.Commands(untouched).size(), commands[untouched]) << untouched;
        }
        // Restoring the wrong passwords makes the second format's first run fail on rows 2 and 4
        // again; without this the run would succeed and the ASSERT on status 1 would stop the
        // test.
        SaveDeviceList(list, rows);
    }
}

// A journal of one firmware does not resume another: there every device
// ended done, and the other firmware would skip them all.
TEST_F(Rollout, AJournalResumesOnlyTheFirmwareItRecorded) {
    SimDevices devices({"127.0.4.2", "127.0.4.3"});
    ASSERT_TRUE(devices.ready());
    const QString list = List({"127.0.4.2", "127.0.4.3"});
    const QString journal = dir.filePath("fleet.jsonl");
    // Both devices end done, and the journal records that for this firmware.
    ASSERT_EQ(RunCtl({"upgrade", list, "--firmware", firmware, "--journal", journal}).status, 0);
    const QString other = dir.filePath("fw2");
    // A second firmware that differs from the first, holding only a main.bin.
    ASSERT_TRUE(WriteFile(other + "/main.bin", "main 2"));
    const qsizetype before = devices.Commands("127.0.4.2").size();
    // The same file is named both as the journal to resume from and as the journal to write.
    const Finished refused =
        RunCtl({"upgrade", list, "--firmware", other, "--resume", journal, "--journal", journal});
    // Refused with status 2 before any device is contacted, as the unchanged command count shows.
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains("another firmware or address book"))
        << refused.err.constData();
    EXPECT_EQ(devices.Commands("127.0.4.2").size(), before);
    // With the recorded firmware every row already ended done, so the run exits 0 with nothing to
    // redo.
    const Finished same = RunCtl({"upgrade", list, "--firmware", firmware, "--resume", journal});
    EXPECT_EQ(same.status, 0) << same.err.constData();
    EXPECT_TRUE(same.err.contains("nothing to resume"));
    EXPECT_EQ(devices.Commands("127.0.4.2").size(), before);
}

TEST_F(Rollout, TheJournalHoldsALinePerDeviceOfConcurrentRuns) {
    QStringList all;
    for (int i = 2; i <= 9; ++i) {
        // Each device gets a password of its own, Hush-2 to Hush-9, so the journal can be searched
        // for any of them.
        all << QString("127.0.4.%1,password=Hush-%1").arg(i);
    }
    SimDevices devices(all);
    ASSERT_TRUE(devices.ready());
    const QString journal = dir.filePath("journal.jsonl");
    std::vector<std::unique_ptr<QProcess>> runs;
    // Two processes run at once, each with two jobs, appending to one shared journal.
    for (int half = 0; half < 2; ++half) {
        std::vector<DeviceEntry> rows;
        // Half 0 takes devices 2 to 5 and half 1 takes devices 6 to 9, so each address appears in
        // exactly one list.
        for (int i = 2 + half * 4; i < 6 + half * 4; ++i) {
            rows.push_back({QString("127.0.4.%1").arg(i).toLatin1(), "admin",
                            QString("Hush-%1").arg(i).toLatin1()});
        }
        const QString list = dir.filePath(QString("half%1.vgl").arg(half));
        SaveDeviceList(list, rows);
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(VARNELCTL, {"upgrade", list, "--firmware", firmware, "--journal",
                                       journal, "--jobs", "2"});
    }
    for (auto& run : runs) {
        // Each run is allowed 60 seconds.
        ASSERT_TRUE(run->waitForFinished(60000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().constData();
    }
    const QByteArray content = ReadFile(journal);
    // No device password may appear anywhere in the journal.
    EXPECT_FALSE(content.contains("Hush"));
    const QList<QByteArray> lines = content.trimmed().split('\n');
    // Exactly eight lines, each parsed as a whole JSON object; writes that interleaved inside a
    // line would leave an unparseable or empty entry and fail the check below.
    ASSERT_EQ(lines.size(), 8);
    std::set<QString> addresses;
    for (const QByteArray& line : lines) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        ASSERT_FALSE(entry.isEmpty()) << line.constData();
        addresses.insert(entry["address"].toString());
        EXPECT_EQ(entry["command"].toString(), "upgrade");
        EXPECT_TRUE(entry["list"].toString().endsWith(".vgl"));
        EXPECT_EQ(entry["result"].toString(), "done");
        // 6000 is the full firmware tree of 5000 + 300 + 700 bytes.
        EXPECT_EQ(entry["bytes_sent"].toInt(), 6000);
        EXPECT_EQ(entry["attempts"].toInt(), 1);
        EXPECT_TRUE(entry["digest"].toString().startsWith("sha256:"));
        EXPECT_TRUE(QDateTime::fromString(entry["time"].toString(), Qt::ISODate).isValid());
    }
    // Eight distinct addresses means no device was journaled twice and none was left out.
    EXPECT_EQ(addresses.size(), 8u);
}

TEST_F(Rollout, DevicesThatHoldTheFilesAlreadyAreCurrent) {
    SimDevices devices({"127.0.4.2", "127.0.4.3"});
    ASSERT_TRUE(devices.ready());
    const QString list = List({"127.0.4.2", "127.0.4.3"});
    // A separate first.vgl upgrades .2 alone and leaves list.vgl, with both devices, intact.
    ASSERT_EQ(RunCtl({"upgrade", List({"127.0.4.2"}, "first.vgl"), "--firmware", firmware}).status,
              0);
    // Commands up to this point on .2, so only later ones are looked at.
    const int commands = devices.Commands("127.0.4.2").size();

    // Dry run and real run agree on which device is current.
    const Finished dry =
        RunCtl({"upgrade", list, "--firmware", firmware, "--skip-current", "--dry-run", "--json"});
    EXPECT_EQ(dry.status, 0) << dry.err.constData();
    EXPECT_EQ(Results(Devices(dry)), (QStringList{"current", "would-upgrade"}));
    const int othersBefore = devices.Commands("127.0.4.3").size();
    const Finished run =
        RunCtl({"upgrade", list, "--firmware", firmware, "--skip-current", "--json"});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(Results(Devices(run)), (QStringList{"current", "done"}));
    EXPECT_EQ(Devices(run)[0].toObject()["bytes_sent"].toInt(), 0);
    EXPECT_EQ(Devices(run)[1].toObject()["bytes_sent"].toInt(), 6000);
    // No STOR after the first run means nothing was uploaded to the current device.
    EXPECT_FALSE(devices.Commands("127.0.4.2").mid(commands).contains("STOR"));
    // The check and the upload share one login.
    EXPECT_EQ(devices.Commands("127.0.4.3").mid(othersBefore).count("USER"), 1);
    EXPECT_EQ(ReadFile(devices.Path("127.0.4.3", "RFA/main.bin")), QByteArray(5000, 'm'));

    // A file of another size, or one that the clearing would delete, is work to do.
    ASSERT_TRUE(WriteFile(devices.Path("127.0.4.2", "RFA/Images/logo.bmp"), "short"));
    ASSERT_TRUE(WriteFile(devices.Path("127.0.4.3", "RFA/Doc/extra.pdf"), "extra"));
    EXPECT_EQ(Results(Devices(RunCtl({"upgrade", list, "--firmware", firmware, "--skip-current",
                                      "--dry-run", "--json"}))),
              (QStringList{"would-upgrade", "would-upgrade"}));
}

TEST_F(Rollout, AnAddressBookIsCurrentOnlyWhenByteIdentical) {
    SimDevices devices({"127.0.4.2", "127.0.4.3", "127.0.4.4"});
    ASSERT_TRUE(devices.ready());
    const QByteArray content = EditorBook();
    const QString book = dir.filePath("Addrbook.cpe");
    ASSERT_TRUE(WriteFile(book, content));
    // Device .2 gets the identical book.
    ASSERT_TRUE(WriteFile(devices.Path("127.0.4.2", "RFA/Addrbook.cpe"), content));
    QByteArray other = content;
    // The copy for .3 differs in one byte but has the same size, so only a byte comparison tells
    // them apart; .4 gets no book.
    other[100] = 'x';
    ASSERT_TRUE(WriteFile(devices.Path("127.0.4.3", "RFA/Addrbook.cpe"), other));
    const Finished run = RunCtl({"upgrade", List({"127.0.4.2", "127.0.4.3", "127.0.4.4"}),
                                 "--address-book", book, "--skip-current", "--json"});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    // Device .3 ending done shows that equal size alone does not make a book current.
    EXPECT_EQ(Results(Devices(run)), (QStringList{"current", "done", "done"}));
    EXPECT_FALSE(devices.Commands("127.0.4.2").contains("STOR"));
    // The differing book on .3 was replaced by the exact source content.
    EXPECT_EQ(ReadFile(devices.Path("127.0.4.3", "RFA/Addrbook.cpe")), content);
}

TEST_F(Rollout, BadRolloutOptionsAreRefusedBeforeAnyDevice) {
    SimDevices devices({"127.0.4.2"});
    ASSERT_TRUE(devices.ready());
    const QString list = List({"127.0.4.2"});
    // Refused cases: a zero wave, waves that shrink, a negative or over-100% failure limit, a
    // missing resume file, a device list given as resume file, a folder or "-" as journal, and
    // --resume combined with --only.
    for (const QStringList& options : {QStringList{"--waves", "0"},
                                       {"--waves", "50%,10%"},
                                       {"--max-failures", "-1"},
                                       {"--max-failures", "120%"},
                                       {"--resume", dir.filePath("missing.csv")},
                                       {"--resume", list},
                                       {"--journal", dir.path()},
                                       {"--journal", "-"},
                                       {"--resume", list, "--only", "1"}}) {
        EXPECT_EQ(RunCtl(QStringList{"upgrade", list, "--firmware", firmware} + options).status, 2)
            << options.join(' ').toStdString();
    }
    // None of the nine refused runs sent any command to the device.
    EXPECT_TRUE(devices.Commands("127.0.4.2").isEmpty());
}

// A run killed outright (SIGKILL, the out-of-memory killer, a power cut)
// leaves only its journal: resuming from it redoes the devices that never
// ended, and no other.
TEST_F(Rollout, AfterAKillTheJournalResumesExactlyTheUnfinishedDevices) {
    // Devices .4 and .5 are throttled, so the run is still busy on row 3 when it is killed.
    SimDevices devices(
        {"127.0.4.2", "127.0.4.3", "127.0.4.4,throttle=1000", "127.0.4.5,throttle=1000"});
    ASSERT_TRUE(devices.ready());
    const QString list = List({"127.0.4.2", "127.0.4.3", "127.0.4.4", "127.0.4.5"});
    const QString journal = dir.filePath("journal.jsonl");
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VARNEL_PASSWORD", "admin");
    run.setProcessEnvironment(environment);
    run.start(VARNELCTL,
              {"upgrade", list, "--firmware", firmware, "--journal", journal, "-j", "1"});
    ASSERT_TRUE(run.waitForStarted());
    // Polls up to 300 times at 100 ms, about 30 seconds, for the journal to hold two lines.
    for (int waited = 0; ReadFile(journal).count('\n') < 2 && waited < 300; ++waited) {
        QThread::msleep(100);
    }
    ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
    ASSERT_TRUE(run.waitForFinished(15000));
    // Exactly two lines: rows 1 and 2 ended, and row 3 had not ended before the kill.
    ASSERT_EQ(ReadFile(journal).count('\n'), 2);

    // Command counts on the two finished devices, to show the resumed run leaves them alone.
    std::map<QString, int> commands;
    for (const char* done : {"127.0.4.2", "127.0.4.3"}) {
        commands[done] = devices.Commands(done).size();
    }
    const Finished resumed =
        RunCtl({"upgrade", list, "--firmware", firmware, "--resume", journal, "--json"});
    EXPECT_EQ(resumed.status, 0) << resumed.err.constData();
    // Only the two rows missing from the journal are redone.
    EXPECT_EQ(Field(Devices(resumed), "row"), (QStringList{"3", "4"}));
    for (const auto& [address, count] : commands) {
        EXPECT_EQ(devices.Commands(address).size(), count) << address.toStdString();
    }
    // An address book run does not resume from a firmware run's journal.
    const Finished other = RunCtl({"upgrade", list, "--address-book", list, "--resume", journal});
    // Exit status 2 is the only thing checked for this run.
    EXPECT_EQ(other.status, 2);
}
