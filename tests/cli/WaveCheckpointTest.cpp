// --wave-gate between the waves of a rollout, against simulated devices on
// 127.0.4.20 to .22.

#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "Ctl.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"

namespace {

// The devices are a member, so every test gets fresh simulators with empty command logs to check.
class WaveCheckpoint : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(devices.ready());
        firmware = dir.filePath("fw");
        ASSERT_TRUE(WriteFile(firmware + "/main.bin", "firmware"));
        list = WriteList(dir.filePath("site.vgl"), {"127.0.4.20", "127.0.4.21", "127.0.4.22"});
    }
    // Steps 1,2 over three devices give three waves of one device each, with the third taking the
    // device beyond the last step. Gates run after waves 1 and 2.
    QStringList Upgrade(const QString& gate) {
        return {"upgrade", list,     "--firmware",  firmware, "--waves",
                "1,2",     "--json", "--wave-gate", gate};
    }

    SimDevices devices{{"127.0.4.20", "127.0.4.21", "127.0.4.22"}};
    QTemporaryDir dir;
    QString firmware;
    QString list;
};

}  // namespace

TEST_F(WaveCheckpoint, AFailingGateHaltsAfterTheCanary) {
    const QString seen = dir.filePath("seen");
    // The gate saves its stdin, prints its argument and VARNEL_WAVE, and fails with 4.
    const Finished run =
        RunCtl(Upgrade("cat > '" + seen + "'; echo \"wave $1 $VARNEL_WAVE\"; exit 4"));
    EXPECT_EQ(run.status, 1) << run.err.constData();
    const QJsonArray results = Devices(run);
    // Only the canary upgraded; the halt stopped waves 2 and 3.
    EXPECT_EQ(Results(results), (QStringList{"done", "not-reached", "not-reached"}));
    EXPECT_EQ(results[1].toObject()["reason"].toString(), "halted");
    EXPECT_TRUE(QJsonDocument::fromJson(run.out).object()["halted"].toString().startsWith(
        "the wave gate after wave 1 exited 4"))
        << run.out.constData();
    // Both $1 and $VARNEL_WAVE are 1. The gate's stdout lands in varnelctl's stderr, which leaves
    // stdout for the JSON parsed above.
    EXPECT_TRUE(run.err.contains("wave 1 1\n")) << "the gate speaks on stderr";
    for (const char* untouched : {"127.0.4.21", "127.0.4.22"}) {
        EXPECT_TRUE(devices.Commands(untouched).isEmpty()) << untouched;
    }
    // The gate read the run so far: the canary done, the rest not yet reached.
    const QJsonArray sofar = QJsonDocument::fromJson(ReadFile(seen)).object()["devices"].toArray();
    EXPECT_EQ(Results(sofar), (QStringList{"done", "not-reached", "not-reached"}));
}

TEST_F(WaveCheckpoint, APassingGateRunsBetweenEachTwoWaves) {
    const QString waves = dir.filePath("waves");
    // The gate writes one line per run. Two lines for three waves means no gate runs after the
    // last wave, and "unset" shows the password is not passed to the gate.
    const Finished run = RunCtl(
        Upgrade("echo $VARNEL_WAVE/$VARNEL_WAVES \"${VARNEL_PASSWORD-unset}\" >> '" + waves + "'"));
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(Results(Devices(run)), (QStringList{"done", "done", "done"}));
    EXPECT_EQ(ReadFile(waves), "1/3 unset\n2/3 unset\n");
}

TEST_F(WaveCheckpoint, TheTerminalIsAskedAndANoHalts) {
    // A gate of - asks on the terminal instead of running a command.
    const QStringList upgrade = Upgrade("-");
    const OnTerminal refused = RunOnTerminal(upgrade, "Start wave 2 of 3? [y/N] ", "n\n");
    EXPECT_EQ(refused.status, 1) << refused.shown.constData();
    EXPECT_TRUE(
        refused.shown.contains("Wave 1 done: 1 upgraded, 0 failed. Start wave 2 of 3? [y/N] "))
        << refused.shown.constData();
    EXPECT_TRUE(devices.Commands("127.0.4.21").isEmpty());

    // Two answers, one for each prompt: after wave 1 and after wave 2.
    const OnTerminal approved = RunOnTerminal(upgrade, "Start wave 2 of 3? [y/N] ", "y\nyes\n");
    EXPECT_EQ(approved.status, 0) << approved.shown.constData();
    EXPECT_TRUE(approved.shown.contains("Wave 2 done: 2 upgraded, 0 failed. Start wave 3 of 3?"));

    const Finished noTerminal = RunCtl(upgrade);
    // Without a terminal the question cannot be asked, which is a usage error.
    EXPECT_EQ(noTerminal.status, 2) << noTerminal.err.constData();
    EXPECT_TRUE(noTerminal.err.contains("--wave-gate - asks on the terminal, and there is none"));
    // A gate without --waves is a usage error too.
    EXPECT_EQ(RunCtl({"upgrade", list, "--firmware", firmware, "--wave-gate", "true"}).status, 2);
}

// A gate that does not end in time halts the run, and its stop reaches what
// the shell started too: the whole process group ends.
TEST_F(WaveCheckpoint, AGatePastItsTimeLimitEndsWithItsProcessGroup) {
    const QString started = dir.filePath("started");
    // The gate backgrounds a long sleep, records its PID and waits on it, so it outlives the 1 s
    // limit.
    QStringList upgrade = Upgrade("sleep 300 & echo $! > '" + started + "'; wait");
    upgrade << "--wave-gate-timeout" << "1";
    const Finished run = RunCtl(upgrade);
    EXPECT_EQ(run.status, 1) << run.err.constData();
    const QJsonArray results = Devices(run);
    EXPECT_EQ(Results(results), (QStringList{"done", "not-reached", "not-reached"}));
    EXPECT_EQ(results[1].toObject()["reason"].toString(), "halted");
    EXPECT_TRUE(QJsonDocument::fromJson(run.out).object()["halted"].toString().startsWith(
        "the wave gate after wave 1 took longer than 1 s"))
        << run.out.constData();
    const QByteArray sleeper = ReadFile(started).trimmed();
    ASSERT_GT(sleeper.toInt(), 0);
    // Ended, or ended and not yet reaped by whoever inherited it.
    const QByteArray stat = ReadFile("/proc/" + sleeper + "/stat");
    // In /proc/PID/stat the state letter follows the last ')' and a blank, and Z marks a zombie.
    // The test takes "<missing>" as ReadFile's answer for a process already gone.
    EXPECT_TRUE(stat == "<missing>" || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z")
        << "the gate's own child outlived the stop: " << stat.constData();
}

// SIGTERM while the gate runs: the devices not started end not-reached with
// the reason aborted, not halted.
TEST_F(WaveCheckpoint, SigtermDuringTheGateAbortsTheDevicesNotStarted) {
    const QString started = dir.filePath("started");
    QProcess run;
    // The gate marks that it started and then sleeps, so the signal arrives while the gate runs.
    run.start(VARNELCTL, Upgrade("touch '" + started + "'; sleep 300"));
    // Polls for up to 600 × 50 ms = 30 s.
    for (int i = 0; i < 600 && !QFile::exists(started); ++i) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(QFile::exists(started));
    ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitStatus(), QProcess::CrashExit);
    const QJsonArray results =
        QJsonDocument::fromJson(run.readAllStandardOutput()).object()["devices"].toArray();
    EXPECT_EQ(Results(results), (QStringList{"done", "not-reached", "not-reached"}));
    // The third device, in a wave that never began, carries the reason aborted.
    EXPECT_EQ(results[2].toObject()["reason"].toString(), "aborted");
}
