// "Current" and "verified" mean the same bytes; links, empty folders and
// slow devices are bounded. Against simulated devices on 127.0.8.x.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Ctl.h"
#include "support/DeviceTree.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"

namespace {

class Content : public ::testing::Test {
protected:
    void SetUp() override {
        firmware = dir.filePath("fw");
        ASSERT_TRUE(WriteFile(firmware + "/main.bin", QByteArray(4000, 'm')));
        ASSERT_TRUE(WriteFile(firmware + "/Doc/manual.pdf", "manual"));
    }
    QString List(const QString& address) { return WriteList(dir.filePath("list.vgl"), {address}); }
    QTemporaryDir dir;
    QString firmware;
};

// The ways a device can be asked whether it holds the same bytes.
const char* const kHashes[] = {"",           ",hash=HASH", ",hash=XSHA256", ",hash=XSHA1",
                               ",hash=XMD5", ",hash=XCRC"};

}  // namespace

TEST_F(Content, ASameSizeChangeIsSentAndCaught) {
    for (const char* hash : kHashes) {
        SCOPED_TRACE(hash);
        SimDevices devices(
            {QString("127.0.8.2") + hash, QString("127.0.8.3,fault=flip-byte") + hash});
        ASSERT_TRUE(devices.ready());
        QByteArray changed(4000, 'm');
        changed[1234] = 'x';
        ASSERT_TRUE(WriteFile(devices.Path("127.0.8.2", "RFA/main.bin"), changed));
        ASSERT_TRUE(WriteFile(devices.Path("127.0.8.2", "RFA/Doc/manual.pdf"), "manual"));

        // One byte differs: not current, so the dry run lists it and the run sends it.
        const QString list = List("127.0.8.2");
        const Finished dry = RunCtl(
            {"upgrade", list, "--firmware", firmware, "--skip-current", "--dry-run", "--json"});
        EXPECT_EQ(Results(Devices(dry)), QStringList{"would-upgrade"}) << dry.err.constData();
        const Finished sent =
            RunCtl({"upgrade", list, "--firmware", firmware, "--skip-current", "--json"});
        EXPECT_EQ(Results(Devices(sent)), QStringList{"done"}) << sent.err.constData();
        EXPECT_EQ(ReadFile(devices.Path("127.0.8.2", "RFA/main.bin")), QByteArray(4000, 'm'));

        // Now current: the dry run lists nothing to delete or send, the run sends nothing.
        const Finished again = RunCtl(
            {"upgrade", list, "--firmware", firmware, "--skip-current", "--dry-run", "--json"});
        const QJsonObject device = Devices(again)[0].toObject();
        EXPECT_EQ(device["result"].toString(), "current");
        EXPECT_TRUE(device["would_send"].toArray().isEmpty());
        EXPECT_TRUE(device["would_delete"].toArray().isEmpty());
        const int stored = devices.Arguments("127.0.8.2", "STOR").size();
        EXPECT_EQ(Results(Devices(RunCtl(
                      {"upgrade", list, "--firmware", firmware, "--skip-current", "--json"}))),
                  QStringList{"current"});
        EXPECT_EQ(devices.Arguments("127.0.8.2", "STOR").size(), stored);
        // Where the device offers a hash, nothing came back over a data connection.
        EXPECT_EQ(devices.Arguments("127.0.8.2", "RETR").isEmpty(), QByteArray(hash).size() > 0);

        // A device that stores a changed byte passes no --verify.
        const Finished verified =
            RunCtl({"upgrade", List("127.0.8.3"), "--firmware", firmware, "--verify", "--json"});
        EXPECT_EQ(verified.status, 1);
        const QJsonObject failed = Devices(verified)[0].toObject();
        EXPECT_EQ(failed["result"].toString(), "verify-failed");
        EXPECT_EQ(failed["reason"].toString(), "verify-mismatch");
    }
}

TEST_F(Content, ALinkToAFileOutsideTheFolderIsNotSent) {
    SimDevices devices({"127.0.8.2"});
    ASSERT_TRUE(devices.ready());
    QTemporaryDir outside;
    ASSERT_TRUE(WriteFile(outside.filePath("secret"), "secret"));
    const QString link = firmware + "/Doc/readme.txt";
    ASSERT_EQ(::symlink(QFile::encodeName(outside.filePath("secret")).constData(),
                        QFile::encodeName(link).constData()),
              0);
    const Finished dry =
        RunCtl({"upgrade", List("127.0.8.2"), "--firmware", firmware, "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err.constData();
    EXPECT_TRUE(dry.err.contains("passed over the symbolic link " + QFile::encodeName(link)))
        << dry.err.constData();
    const Finished run = RunCtl({"upgrade", List("127.0.8.2"), "--firmware", firmware});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(Tree(devices, "127.0.8.2"),
              (std::map<QString, QByteArray>{{"RFA", "<folder>"},
                                             {"RFA/Doc", "<folder>"},
                                             {"RFA/Doc/manual.pdf", "manual"},
                                             {"RFA/Images", "<folder>"},
                                             {"RFA/main.bin", QByteArray(4000, 'm')}}));
}

TEST_F(Content, FoldersThatCannotBeSentContactNoDevice) {
    SimDevices devices({"127.0.8.2"});
    ASSERT_TRUE(devices.ready());
    const QString empty = dir.filePath("empty");
    QDir().mkpath(empty + "/Doc");
    const struct {
        QString folder;
        const char* says;
    } cases[] = {{empty, "holds no files"}, {"/", "root of a file system"}};
    for (const auto& c : cases) {
        const Finished run = RunCtl({"upgrade", List("127.0.8.2"), "--firmware", c.folder});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.constData();
    }
    EXPECT_TRUE(devices.Commands("127.0.8.2").isEmpty());
}

TEST_F(Content, ATricklingDeviceFailsWithinItsLimit) {
    SimDevices devices({"127.0.8.2,throttle=1100"});
    ASSERT_TRUE(devices.ready());
    ASSERT_TRUE(WriteFile(firmware + "/big.bin", QByteArray(200000, 'b')));
    QElapsedTimer timer;
    timer.start();
    const Finished run = RunCtl({"upgrade", List("127.0.8.2"), "--firmware", firmware,
                                 "--device-timeout", "4", "--retries", "3", "--json"});
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(run.status, 1);
    const QJsonObject device = Devices(run)[0].toObject();
    EXPECT_EQ(device["result"].toString(), "ftp-failed");
    EXPECT_EQ(device["reason"].toString(), "device-timeout");
}
