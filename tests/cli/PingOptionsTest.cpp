// Sites whose firewalls drop pings, the probe's time-out and the round-trip
// times of a check, against simulated devices on 127.0.9.x in a network
// namespace of the test's own.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include "Ctl.h"
#include "support/DroppedPings.h"
#include "support/Isolation.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "upgrade/DeviceList.h"

namespace {

// 127.0.9.2 answers pings; the echo requests to 127.0.9.3 are dropped, though
// its FTP server works.
class PingOptions : public ::testing::Test {
protected:
    // Skips rather than fails when no private namespace can be entered. Pings to .3 are dropped
    // before the simulated devices start. The list names .2 then .3, so row 1 is .2 and row 2 is
    // .3, which the row checks and "--only 2" below depend on.
    void SetUp() override {
        if (!network.entered()) {
            GTEST_SKIP() << "no network namespace can be made here";
        }
        // DropPingsTo returns an exit status and its output; a nonzero status stops the setup and
        // shows that output.
        const auto [status, said] = DropPingsTo({"127.0.9.3"});
        ASSERT_EQ(status, 0) << said.constData();
        devices = std::make_unique<SimDevices>(QStringList{"127.0.9.2", "127.0.9.3"});
        ASSERT_TRUE(devices->ready());
        list = WriteList(dir.filePath("site.vgl"), {"127.0.9.2", "127.0.9.3"});
    }

    // Goes through QVariant so that a JSON number such as "seconds" also comes back as text, which
    // the caller converts back when it needs a number.
    QString Field(const QJsonArray& devices, int i, const char* key) {
        return devices[i].toObject()[key].toVariant().toString();
    }

    PrivateNetwork network;
    QTemporaryDir dir;
    std::unique_ptr<SimDevices> devices;
    QString list;
};

}  // namespace

// Exit status 1 because one of the two devices is unreachable. Only the answering device has a
// round-trip time, which must be a number between 0 and 1000 ms; the dropped one has a null
// rtt_ms.
TEST_F(PingOptions, CheckGivesRoundTripTimesOfTheDevicesThatAnswer) {
    const QString report = dir.filePath("check.csv");
    const Finished check = RunCtl({"check", list, "--json", "--report", report});
    EXPECT_EQ(check.status, 1) << check.err.constData();
    const QJsonArray found = Devices(check);
    ASSERT_EQ(Results(found), (QStringList{"reachable", "unreachable"}));
    const QJsonValue rtt = found[0].toObject()["rtt_ms"];
    EXPECT_TRUE(rtt.isDouble() && rtt.toDouble() > 0 && rtt.toDouble() < 1000)
        << check.out.constData();
    EXPECT_TRUE(found[1].toObject()["rtt_ms"].isNull());
    EXPECT_TRUE(check.err.contains("row 1 127.0.9.2: reachable, rtt ")) << check.err.constData();

    // Carriage returns are removed so that CRLF and LF reports split the same way, and the
    // trailing newline is trimmed so no empty last element appears: a header plus one line per
    // device gives 3.
    const QList<QByteArray> lines = ReadFile(report).replace("\r", "").trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(",bytes_sent,rtt_ms,command,kind")) << lines[0].constData();
    // Field index 8 is rtt_ms, the third column from the end of the header checked above, and must
    // match the JSON value to within 0.001 ms.
    EXPECT_NEAR(lines[1].split(',')[8].toDouble(), rtt.toDouble(), 0.001);
    // The unreachable row ends with bytes_sent 0, an empty rtt_ms, command "check" and an empty
    // kind.
    EXPECT_TRUE(lines[2].endsWith(",0,,check,")) << lines[2].constData();
}

// With pings, the upgrade skips .3 and sends its FTP server no command at all. With --no-ping, the
// FTP login alone decides reachability, so both devices answer and "--only 2" uploads to .3.
TEST_F(PingOptions, WithoutPingTheFtpLoginAnswersForTheDevice) {
    const QString firmware = dir.filePath("fw");
    ASSERT_TRUE(WriteFile(firmware + "/Images/boot.img", "image"));
    const Finished pinged = RunCtl({"upgrade", list, "--firmware", firmware, "--json"});
    EXPECT_EQ(Results(Devices(pinged)), (QStringList{"done", "unreachable"}));
    EXPECT_TRUE(devices->Commands("127.0.9.3").isEmpty());

    const Finished check = RunCtl({"check", list, "--no-ping", "--json"});
    EXPECT_EQ(check.status, 0) << check.err.constData();
    EXPECT_EQ(Results(Devices(check)), (QStringList{"reachable", "reachable"}));

    const Finished upgrade =
        RunCtl({"upgrade", list, "--firmware", firmware, "--no-ping", "--only", "2", "--json"});
    EXPECT_EQ(upgrade.status, 0) << upgrade.err.constData();
    EXPECT_EQ(Results(Devices(upgrade)), QStringList{"done"});
    EXPECT_EQ(ReadFile(devices->Path("127.0.9.3", "RFA/Images/boot.img")), "image");

    // A wrong password is still a failure of the login, not a reachable device.
    const QString wrong = dir.filePath("wrong.vgl");
    // A one-device list for .3 with the wrong password, so only the login can fail.
    SaveDeviceList(wrong, {{"127.0.9.3", "admin", "wrong"}});
    const Finished refused = RunCtl({"check", wrong, "--no-ping", "--json"});
    EXPECT_EQ(Results(Devices(refused)), QStringList{"unreachable"});
    EXPECT_EQ(Field(Devices(refused), 0, "reason"), "login-refused");
}

// Zero, negative, 60001, fractional and non-numeric values are each refused with exit status 2.
TEST_F(PingOptions, PingTimeoutTakesMilliseconds) {
    for (const char* refused : {"0", "-5", "60001", "1.5", "soon"}) {
        EXPECT_EQ(RunCtl({"check", list, "--ping-timeout", refused}).status, 2) << refused;
    }
    // .3 drops pings, so a 150 ms time-out must report it unreachable in well under 0.9 s.
    const Finished quick =
        RunCtl({"check", list, "--ping-timeout", "150", "--only", "2", "--json"});
    EXPECT_EQ(Results(Devices(quick)), QStringList{"unreachable"});
    EXPECT_LT(Field(Devices(quick), 0, "seconds").toDouble(), 0.9);
}
