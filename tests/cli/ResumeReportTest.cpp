#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "commands/CommandSupport.h"
#include "run/ResumeReport.h"
#include "support/TestFiles.h"

namespace {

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
    std::vector<ReportedDevice> Read(const QByteArray& content) {
        const QString path = dir.filePath("report");
        EXPECT_TRUE(WriteFile(path, content));
        return ReadRunReport(path);
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Resume, CsvAndJsonReportsGiveTheSameDevices) {
    const auto csv = Read(
        "row,address,result,reason,detail,attempts,seconds,bytes_sent\r\n"
        "1,10.0.0.1,done,,,1,0.5,100\r\n"
        "2,10.0.0.2,ftp-failed,login-refused,,1,0.1,0\r\n"
        "4,10.0.0.4,not-reached,halted,,0,0,0\r\n");
    const auto json = Read(R"({"version": 1, "command": "upgrade", "devices": [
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
    // An older report without reasons, its columns found by name.
    const auto old = Read("row,address,result,attempts\n3,10.0.0.3,unreachable,2\n");
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].address, "10.0.0.3");
    EXPECT_EQ(old[0].result, "unreachable");
}

TEST_F(Resume, OnlyTheDevicesThatDidNotEndWell) {
    const auto devices = List({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"});
    const std::vector<ReportedDevice> report = {{1, "10.0.0.1", "done"},
                                                {2, "10.0.0.2", "ftp-failed"},
                                                {3, "10.0.0.3", "current"},
                                                {4, "10.0.0.4", "not-reached"},
                                                {5, "10.0.0.5", "done"}};
    EXPECT_EQ(Rows(ResumeDevices(devices, report)), (std::vector<int>{2, 4}));
    // Rows of the list that the report does not hold stay out.
    EXPECT_EQ(Rows(ResumeDevices(devices, {{3, "10.0.0.3", "unreachable"}})),
              (std::vector<int>{3}));
}

TEST_F(Resume, ChangedAddressesAreRefusedByName) {
    const auto devices = List({"10.0.0.1", "10.0.0.9"});
    try {
        ResumeDevices(devices, {{1, "10.0.0.1", "ftp-failed"},
                                {2, "10.0.0.2", "ftp-failed"},
                                {3, "10.0.0.3", "unreachable"}});
        FAIL() << "a changed list was taken";
    } catch (const CommandError& e) {
        EXPECT_TRUE(e.text.contains("row 2 was 10.0.0.2 and is 10.0.0.9 now"))
            << e.text.toStdString();
        EXPECT_TRUE(e.text.contains("row 3 (10.0.0.3) is not in the list")) << e.text.toStdString();
    }
    // A changed device that ended done is of no concern.
    EXPECT_EQ(Rows(ResumeDevices(devices, {{2, "10.0.0.2", "done"}})), std::vector<int>{});
}

TEST_F(Resume, WhatIsNotAnUpgradeReportIsRefused) {
    for (const QByteArray& content :
         {QByteArray(""), QByteArray("address,user,password\n10.0.0.1,admin,x\n"),
          QByteArray("{\"command\": \"backup\", \"devices\": []}"), QByteArray("{ broken"),
          QByteArray("row,address,result\nx,10.0.0.1,done\n"),
          QByteArray("row,address,result\n1,10.0.0.1,\n")}) {
        EXPECT_THROW(Read(content), CommandError) << content.constData();
    }
    EXPECT_THROW(ReadRunReport(dir.filePath("missing.csv")), CommandError);
}
