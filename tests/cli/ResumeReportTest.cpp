/*
 * Checks how ReadRunRecord reads an earlier run's CSV report, JSON report or JSON-lines journal
 * against a ResumingRun, which gives the kind, the list path, the firmware digest and optionally
 * the list's identity. It also checks how ResumeDevices then chooses which devices of a list to
 * run again. List builds devices numbered from row 1 in the order given, and Rows reduces a
 * selection to its row numbers for comparison. Refusals come out as CommandError, whose text is
 * checked wherever its wording matters.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "app/FileIdentity.h"

#include "commands/CommandSupport.h"
#include "run/ResumeReport.h"
#include "support/TestFiles.h"

namespace {

// Each row is the vector's size before the push plus one, so rows run 1 to n.
std::vector<Device> List(std::initializer_list<const char*> addresses) {
    std::vector<Device> devices;
    for (const char* address : addresses) {
        devices.push_back({static_cast<int>(devices.size()) + 1, {address, "admin", "admin"}});
    }
    return devices;
}

std::vector<int> Rows(const std::vector<Device>& devices) {
    std::vector<int> rows;
    for (const Device& device : devices) {
        rows.push_back(device.row);
    }
    return rows;
}

class Resume : public ::testing::Test {
protected:
    // Every call overwrites the same file and keeps only the devices of the record read.
    std::vector<ReportedDevice> Read(const QByteArray& content) {
        const QString path = dir.filePath("report");
        EXPECT_TRUE(WriteFile(path, content));
        return ReadRunRecord(path, firmware).devices;
    }
    // The resume used by most cases: a firmware upgrade of /srv/north.vgl with digest sha256:f1.
    const ResumingRun firmware{"firmware", "/srv/north.vgl", "sha256:f1"};
    QTemporaryDir dir;
};

}  // namespace

// The CSV uses CRLF line ends and carries every column, while the JSON gives only row, address and
// result. Row 3 is absent from both, and the two must still agree device by device.
TEST_F(Resume, CsvAndJsonReportsGiveTheSameDevices) {
    const auto csv = Read(
        "row,address,result,reason,detail,attempts,seconds,bytes_sent,command,kind\r\n"
        "1,10.0.0.1,done,,,1,0.5,100,upgrade,firmware\r\n"
        "2,10.0.0.2,ftp-failed,login-refused,,1,0.1,0,upgrade,firmware\r\n"
        "4,10.0.0.4,not-reached,halted,,0,0,0,upgrade,firmware\r\n");
    const auto json = Read(R"({"version": 1, "command": "upgrade", "kind": "firmware", "devices": [
        {"row": 1, "address": "10.0.0.1", "result": "done"},
        {"row": 2, "address": "10.0.0.2", "result": "ftp-failed"},
        {"row": 4, "address": "10.0.0.4", "result": "not-reached"}]})");
    ASSERT_EQ(csv.size(), 3u);
    ASSERT_EQ(json.size(), 3u);
    for (size_t i = 0; i < csv.size(); ++i) {
        EXPECT_EQ(csv[i].row, json[i].row);
        EXPECT_EQ(csv[i].address, json[i].address);
        EXPECT_EQ(csv[i].result, json[i].result);
    }
    // Columns are found by name.
    const auto other =
        Read("kind,result,row,address,command\nfirmware,unreachable,3,10.0.0.3,upgrade\n");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].address, "10.0.0.3");
    EXPECT_EQ(other[0].result, "unreachable");
}

// A journal after a kill: each device's last line of this list counts, and
// a device without one never ended; a line cut short at the end is nobody's.
TEST_F(Resume, AJournalRedoesWhatDidNotEnd) {
    // %1 is the list, %2 the row (used again as the address's last octet), %3 the result and %4
    // the digest. For example, entry("/srv/north.vgl", 4, "unreachable") gives row 4 at 10.0.0.4.
    const QByteArray line =
        R"({"version":1,"command":"upgrade","kind":"firmware","list":"%1","row":%2,"address":"10.0.0.%2","result":"%3","digest":"%4"})";
    const auto entry = [&](const char* list, int row, const char* result,
                           const char* digest = "sha256:f1") {
        return QString::fromLatin1(line).arg(list).arg(row).arg(result, digest).toLatin1() + '\n';
    };
    const QString path = dir.filePath("fleet.jsonl");
    // For north, row 1's last line is "done", row 3 is done and row 4 is unreachable. Row 2
    // appears only for south, and row 5 not at all, so neither ended. The cut-off last line is
    // ignored, which leaves rows 2, 4 and 5.
    ASSERT_TRUE(WriteFile(
        path, entry("/srv/north.vgl", 1, "ftp-failed") + entry("/srv/south.vgl", 2, "done") +
                  entry("/srv/north.vgl", 3, "done") + entry("/srv/north.vgl", 1, "done") +
                  entry("/srv/north.vgl", 4, "unreachable") + R"({"version":1,"command":"upgr)"));
    const RunRecord record = ReadRunRecord(path, firmware);
    EXPECT_TRUE(record.journal);
    const auto devices = List({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"});
    EXPECT_EQ(Rows(ResumeDevices(devices, record)), (std::vector<int>{2, 4, 5}));

    // Lines of another firmware are of another run; a journal that holds
    // only such lines for this list cannot say what this run left.
    ASSERT_TRUE(WriteFile(path, entry("/srv/north.vgl", 1, "done", "sha256:f0") +
                                    entry("/srv/north.vgl", 2, "ftp-failed") +
                                    entry("/srv/north.vgl", 3, "done", "sha256:f0")));
    EXPECT_EQ(Rows(ResumeDevices(devices, ReadRunRecord(path, firmware))),
              (std::vector<int>{1, 2, 3, 4, 5}));
    // With nothing but f0 lines for this list, reading is refused, and the error names both
    // digests.
    ASSERT_TRUE(WriteFile(path, entry("/srv/north.vgl", 1, "done", "sha256:f0") +
                                    entry("/srv/north.vgl", 2, "done", "sha256:f0")));
    try {
        ReadRunRecord(path, firmware);
        FAIL() << "a journal of another firmware was taken";
    } catch (const CommandError& e) {
        EXPECT_TRUE(e.text.contains("sent sha256:f0, not sha256:f1")) << e.text.toStdString();
    }
}

// A journal knows its list by the file, not by how the path is spelled: a
// line counts when its list_id is the list's identity, or, in a journal of
// before list_id, when the path it names leads to the same file.
TEST_F(Resume, AJournalKnowsItsListByItsFile) {
    const QString list = dir.filePath("nord.vgl");
    const QString south = dir.filePath("south.vgl");
    ASSERT_TRUE(WriteFile(list, "north") && WriteFile(south, "south"));
    const QString spelled = dir.filePath("Sites Nord.vgl");  // the same file by another name
    ASSERT_TRUE(QFile::link(list, spelled));
    const auto entry = [](const QString& path, const QByteArray& id, int row) {
        QJsonObject line{{"version", 1},
                         {"command", "upgrade"},
                         {"kind", "firmware"},
                         {"list", path},
                         {"row", row},
                         {"result", "done"},
                         {"digest", "sha256:f1"},
                         {"address", QStringLiteral("10.0.0.%1").arg(row)}};
        // Lines without an identity stand for journals written before list_id existed.
        if (!id.isEmpty()) {
            line["list_id"] = QString::fromLatin1(id);
        }
        return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    };
    const QString journal = dir.filePath("fleet.jsonl");
    ASSERT_TRUE(WriteFile(journal, entry("N:/moved/nord.vgl", FileIdentity(list), 1) +
                                       entry(list, {}, 2) + entry(south, FileIdentity(south), 3) +
                                       entry(south, {}, 4)));
    const ResumingRun resuming{"firmware", spelled, "sha256:f1", FileIdentity(spelled)};
    const auto devices = List({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"});
    EXPECT_EQ(Rows(ResumeDevices(devices, ReadRunRecord(journal, resuming))),
              (std::vector<int>{3, 4}));
}

TEST_F(Resume, OnlyTheDevicesThatDidNotEndWell) {
    const auto devices = List({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"});
    const std::vector<ReportedDevice> report = {{1, "10.0.0.1", "done"},
                                                {2, "10.0.0.2", "ftp-failed"},
                                                {3, "10.0.0.3", "current"},
                                                {4, "10.0.0.4", "not-reached"},
                                                {5, "10.0.0.5", "done"}};
    // "done" and "current" are not redone, while "ftp-failed" and "not-reached" are, which gives
    // rows 2 and 4.
    EXPECT_EQ(Rows(ResumeDevices(devices, {false, report})), (std::vector<int>{2, 4}));
    // Rows of the list that the report does not hold stay out.
    EXPECT_EQ(Rows(ResumeDevices(devices, {false, {{3, "10.0.0.3", "unreachable"}}})),
              (std::vector<int>{3}));
}

TEST_F(Resume, ChangedAddressesAreRefusedByName) {
    const auto devices = List({"10.0.0.1", "10.0.0.9"});
    // Two mismatches must both appear in one error: row 2's address changed, and row 3 lies beyond
    // a two-device list.
    try {
        ResumeDevices(devices, {false,
                                {{1, "10.0.0.1", "ftp-failed"},
                                 {2, "10.0.0.2", "ftp-failed"},
                                 {3, "10.0.0.3", "unreachable"}}});
        FAIL() << "a changed list was taken";
    } catch (const CommandError& e) {
        EXPECT_TRUE(e.text.contains("row 2 was 10.0.0.2 and is 10.0.0.9 now"))
            << e.text.toStdString();
        EXPECT_TRUE(e.text.contains("row 3 (10.0.0.3) is not in the list")) << e.text.toStdString();
    }
    // Devices that ended done count too: a report of another list, or one
    // that marks other devices done, resumes nothing silently.
    EXPECT_THROW(ResumeDevices(devices, {false, {{2, "10.0.0.2", "done"}}}), CommandError);
    EXPECT_THROW(
        ResumeDevices(devices, {false, {{1, "10.0.0.1", "done"}, {3, "10.0.0.3", "done"}}}),
        CommandError);
}

// Reports of other commands, of the other kind of upgrade, or of an unknown
// version.
TEST_F(Resume, WhatIsNotAReportOfThisKindOfUpgradeIsRefused) {
    // Refused content includes: an empty file, a device list, a backup report, an address-book
    // upgrade, version 2, a missing version, broken JSON, a CSV without command and kind columns,
    // rows of other commands or kinds, a non-numeric row, an empty result, and journal lines of
    // the wrong kind or version 3.
    const QByteArray heading = "row,address,result,command,kind\n";
    for (
        const QByteArray& content :
        {QByteArray(""), QByteArray("address,user,password\n10.0.0.1,admin,x\n"),
         QByteArray(R"({"version": 1, "command": "backup", "devices": []})"),
         QByteArray(
             R"({"version": 1, "command": "upgrade", "kind": "addressbook", "devices": []})"),
         QByteArray(R"({"version": 2, "command": "upgrade", "kind": "firmware", "devices": []})"),
         QByteArray(R"({"command": "upgrade", "kind": "firmware", "devices": []})"),
         QByteArray("{ broken"), QByteArray("row,address,result\n1,10.0.0.1,done\n"),
         heading + "1,10.0.0.1,done,backup,\n", heading + "1,10.0.0.1,reachable,check,\n",
         heading + "1,10.0.0.1,done,upgrade,addressbook\n",
         heading + "x,10.0.0.1,done,upgrade,firmware\n", heading + "1,10.0.0.1,,upgrade,firmware\n",
         QByteArray(
             R"({"version":1,"command":"upgrade","kind":"addressbook","list":"/srv/north.vgl","row":1,"address":"10.0.0.1","result":"done"})"
             "\n"
             R"({"version":3,"command":"upgrade","kind":"firmware","list":"/srv/north.vgl","row":1,"address":"10.0.0.1","result":"done"})")}) {
        EXPECT_THROW(Read(content), CommandError) << content.constData();
    }
    // A report file that does not exist is refused too.
    EXPECT_THROW(ReadRunRecord(dir.filePath("missing.csv"), firmware), CommandError);
}
