// Ctrl-C and SIGTERM: a clean stop, then the signal for the caller.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>

#include "Ctl.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"

namespace {

// Three devices of 4 MB address books behind slow links: a run takes long
// enough to be interrupted.
class CtlSignal : public ::testing::Test {
protected:
    // The three simulated devices are started once and shared by every test in the suite. Each
    // throttle option slows its device, so a 4 MB backup is still running when a signal is sent.
    static void SetUpTestSuite() {
        devices = new SimDevices({"127.0.2.12,throttle=200000", "127.0.2.13,throttle=200000",
                                  "127.0.2.14,throttle=200000"});
    }
    static void TearDownTestSuite() { delete devices; }
    void SetUp() override {
        ASSERT_TRUE(devices->ready());
        for (const char* address : {"127.0.2.12", "127.0.2.13", "127.0.2.14"}) {
            ASSERT_TRUE(
                WriteFile(devices->Path(address, "RFA/Addrbook.cpe"), QByteArray(4 << 20, 'b')));
        }
        // Results and report rows are checked in this row order: .12, .13, then .14.
        list = WriteList(dir.filePath("list.vgl"), {"127.0.2.12", "127.0.2.13", "127.0.2.14"});
    }

    static SimDevices* devices;
    QTemporaryDir dir;
    QString list;
};
SimDevices* CtlSignal::devices = nullptr;

}  // namespace

// With --jobs 2, the first two devices are under way when SIGINT arrives and the third has not
// started, which gives aborted, aborted, not-reached.
TEST_F(CtlSignal, CtrlCStopsCleanlyLeavesNoPartialFileAndEndsBySigint) {
    const QString folder = dir.filePath("backup");
    QProcess process;
    process.start(VARNELCTL, {"backup", list, "--to", folder, "--jobs", "2", "--json", "--report",
                              dir.filePath("report.csv")});
    ASSERT_TRUE(process.waitForStarted());
    QThread::msleep(1500);
    // The clock starts after the 1.5 s head start, so the 5 s bound below measures only the stop.
    const auto start = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // A death by signal shows as CrashExit, and the test expects exitCode to hold the signal's
    // number.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(process.exitCode(), SIGINT);
    const QJsonArray results =
        QJsonDocument::fromJson(process.readAllStandardOutput()).object()["devices"].toArray();
    EXPECT_EQ(Results(results), (QStringList{"aborted", "aborted", "not-reached"}));
    for (const auto& device : results) {
        EXPECT_EQ(device.toObject()["reason"].toString(), "aborted");
    }
    // Hidden files count too, so neither a partial copy nor a temporary file may remain in the
    // backup folder.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Four lines is one more than the three devices, so every device has its row, the unstarted
    // one included.
    EXPECT_EQ(ReadFile(dir.filePath("report.csv")).count('\n'), 4);
}

// As a shell loop over sites sees it: Ctrl-C reaches the whole foreground
// group, and the loop ends with the first run, with status 130.
TEST_F(CtlSignal, CtrlCEndsAShellLoop) {
    const QString started = dir.filePath("started");
    // Each pass appends its site to started before it runs. The closing exit 0 means a loop that
    // ran to its end would exit normally, so only a death by signal passes below.
    const QByteArray script = "for site in 1 2; do echo $site >> '" + started.toLocal8Bit() +
                              "'; '" VARNELCTL "' backup '" + list.toLocal8Bit() + "' --to '" +
                              dir.filePath("b").toLocal8Bit() +
                              "$site' -q >/dev/null; done; exit 0";
    const pid_t shell = fork();
    if (shell == 0) {
        // The child leads a new process group, so the kill to -shell reaches bash and the
        // varnelctl it starts, but not the test runner.
        setpgid(0, 0);
        setenv("VARNEL_PASSWORD", "admin", 1);
        execl("/bin/bash", "bash", "-c", script.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent sets the group as well, so the group exists even if the kill runs before the
    // child's own setpgid.
    setpgid(shell, shell);
    QThread::msleep(1500);
    ::kill(-shell, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(shell, &status, 0), shell);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    // SIGINT is 2, and 128 + 2 = 130 is how a shell reports it.
    EXPECT_EQ(128 + WTERMSIG(status), 130);
    // Only site 1 was written, so the loop never began its second pass.
    EXPECT_EQ(ReadFile(started), "1\n");
}

// SIGTERM, and a hang-up as a dropped SSH session sends it.
TEST_F(CtlSignal, SigtermAndSighupStopCleanlyAndEndByTheirSignal) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        // The signal's number keeps each pass's report apart, for example report-15.csv for
        // SIGTERM.
        const QString report = dir.filePath(QString("report-%1.csv").arg(signal));
        // Counting before the start lets the wait below see only this pass's RETR entries, since
        // the entries from the first pass stay recorded.
        const qsizetype before = devices->Arguments("127.0.2.12", "RETR").size();
        QProcess process;
        process.start(VARNELCTL,
                      {"backup", list, "--to", dir.filePath("b"), "-q", "--report", report});
        ASSERT_TRUE(process.waitForStarted());
        // Once the first book is on its way, the run is under way.
        for (int waited = 0;
             devices->Arguments("127.0.2.12", "RETR").size() == before && waited < 600; ++waited) {
            // The wait lasts at most 600 × 50 ms = 30 s; after that the signal is sent anyway.
            QThread::msleep(50);
        }
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(15000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(process.exitCode(), signal);
        EXPECT_EQ(ReadFile(report).count('\n'), 4) << signal;
    }
}

// `varnelctl … 2>&1 | head -1`: the first device's line meets a closed pipe,
// and the run stops as for Ctrl-C, with the report written.
TEST_F(CtlSignal, AClosedOutputPipeStopsCleanlyAndEndsBySigpipe) {
    // A small book on the first device lets its line be written early. With -j 1 the devices run
    // one at a time in row order.
    ASSERT_TRUE(WriteFile(devices->Path("127.0.2.12", "RFA/Addrbook.cpe"), "small"));
    const QString report = dir.filePath("report.csv");
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = fork();
    // Stdout and stderr both go to the write end. The read end is closed here and both ends are
    // closed in the parent, so no reader remains and the first write meets a closed pipe.
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::dup2(pipe[1], 2);
        ::close(pipe[0]);
        setenv("VARNEL_PASSWORD", "admin", 1);
        execl(VARNELCTL, VARNELCTL, "backup", list.toLocal8Bit().constData(), "--to",
              dir.filePath("b").toLocal8Bit().constData(), "-j", "1", "--report",
              report.toLocal8Bit().constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(128 + WTERMSIG(status), 141);
    const QByteArray written = ReadFile(report);
    EXPECT_EQ(written.count('\n'), 4) << written.constData();
    // The last device never started, yet it still has its row.
    EXPECT_TRUE(written.contains("127.0.2.14,not-reached")) << written.constData();
}
