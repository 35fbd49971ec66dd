// check over whole lists, and the right to send pings at all.

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "Ctl.h"
#include "support/TestFiles.h"

TEST(CtlProbes, ManyChecksOfAFullListLoseNoReply) {
    QTemporaryDir dir;
    QStringList addresses;
    for (int i = 1; i <= 254; ++i) {
        addresses << QString("127.0.3.%1").arg(i);
    }
    const QString list = WriteList(dir.filePath("full.vgl"), addresses);
    int unreachable = 0;
    for (int run = 0; run < 40; ++run) {
        const Finished check = RunCtl({"check", list, "--jobs", "64", "--json", "-q"});
        for (const QString& result : Results(Devices(check))) {
            // The comparison is a bool, so each device adds 0 or 1.
            unreachable += result != "reachable";
        }
        // Each run must report all 254 devices, so a run that drops devices cannot pass by
        // reporting none unreachable.
        ASSERT_EQ(Devices(check).size(), 254) << check.err.constData();
    }
    EXPECT_EQ(unreachable, 0);
}

// An unprivileged user in a network namespace of its own, where the
// datagram ICMP socket is closed to every group, as a fresh system has it.
TEST(CtlProbes, WithoutTheRightToPingNothingIsContacted) {
    QTemporaryDir dir;
    // Owner gets rwx and others get r-x, so the process running as uid 65534 can reach and execute
    // the copy in this directory.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
    const QString program = dir.filePath("varnelctl");
    ASSERT_TRUE(QFile::copy(VARNELCTL, program));
    const QByteArray list = ReadFile(WriteList(dir.filePath("list.vgl"), {"127.0.0.1"}));
    // Each command reads the list from standard input ("-"), or for download writes to standard
    // output. Each must exit 2, print exactly one line on standard error naming both the setcap
    // remedy and ping_group_range, and print nothing on standard output.
    for (const QStringList& command : {QStringList{"check", "-"},
                                       {"backup", "-", "--to", dir.filePath("b")},
                                       {"download", "127.0.0.1", "-o", "-"}}) {
        QProcess process;
        // unshare --net gives a fresh network namespace. setpriv then drops to uid and gid 65534
        // with no supplementary groups, so the process has neither cap_net_raw nor a group allowed
        // to ping.
        process.start("unshare", QStringList{"--net", "setpriv", "--reuid=65534", "--regid=65534",
                                             "--clear-groups", program} +
                                     command);
        process.write(list);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 2) << command.join(' ').toStdString();
        const QByteArray said = process.readAllStandardError();
        EXPECT_EQ(said.count('\n'), 1) << said.constData();
        EXPECT_TRUE(said.contains("setcap cap_net_raw+ep") && said.contains("ping_group_range"))
            << said.constData();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
    // The backup target was never created, so the refusal comes before anything is written.
    EXPECT_FALSE(QFile::exists(dir.filePath("b")));
}

TEST(CtlProbes, NoCoreDumps) {
    // Kept alive by blocking on standard input, so its /proc entry can be read.
    QProcess waiting;  // reads its device list from a standard input still open
    waiting.start(VARNELCTL, {"devices", "-", "list"});
    ASSERT_TRUE(waiting.waitForStarted());
    // The limits file shows soft and hard columns. The loop polls up to 50 times at 20 ms
    // intervals, about one second, until both core sizes read 0.
    QFile limits(QString("/proc/%1/limits").arg(waiting.processId()));
    const QByteArray none = "Max core file size        0                    0 ";
    QByteArray text;
    for (int tries = 0; tries < 50 && !text.contains(none); ++tries) {
        QThread::msleep(20);
        ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
        text = limits.readAll();
        limits.close();
    }
    EXPECT_TRUE(text.contains("Max core file size        0                    0"))
        << text.constData();
    // Closing standard input lets the waiting command finish.
    waiting.closeWriteChannel();
    waiting.waitForFinished(10000);
}

namespace {

// The capability sets of a running process, as /proc shows them.
QByteArray Capabilities(qint64 pid, const QByteArray& set) {
    // Scans the status lines for "<set>:" and returns the hexadecimal mask after the colon,
    // trimmed. It returns an empty array when no line matches.
    for (const QByteArray& line : ReadFile(QString("/proc/%1/status").arg(pid)).split('\n')) {
        if (line.startsWith(set + ":")) {
            return line.mid(set.size() + 1).trimmed();
        }
    }
    return {};
}

// CAP_NET_RAW is capability number 13, so a mask of 0x2000 holds it and a mask of 0x1000 does not.
bool HoldsNetRaw(const QByteArray& hex) { return (hex.toULongLong(nullptr, 16) >> 13) & 1; }

}  // namespace

// As ping does: the ICMP socket is opened first, and cap_net_raw is gone for
// the rest of the run, which still pings through that socket.
TEST(CtlProbes, TheRightToOpenRawSocketsIsGivenUpOnceTheSocketIsOpen) {
    QTemporaryDir dir;
    const QString list = WriteList(dir.filePath("list.vgl"), {"127.0.0.1"});
    QProcess waiting;
    // Importing from an open standard input keeps the process blocked and alive while its /proc
    // files are read.
    waiting.start(VARNELCTL, {"devices", list, "import", "-"});
    ASSERT_TRUE(waiting.waitForStarted());
    const QString syscall = QString("/proc/%1/syscall").arg(waiting.processId());
    // Blocked in read(0, …): past its start, waiting for the list to import.
    const QByteArray reading = QByteArray::number(SYS_read) + " 0x0 ";
    // Polls up to 600 times at 50 ms, about 30 seconds, until /proc shows the read syscall number
    // followed by file descriptor 0x0.
    for (int waited = 0; !ReadFile(syscall).startsWith(reading) && waited < 600; ++waited) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(ReadFile(syscall).startsWith(reading)) << ReadFile(syscall).constData();
    // cap_net_raw must be absent from the effective, permitted and bounding sets alike.
    EXPECT_FALSE(HoldsNetRaw(Capabilities(waiting.processId(), "CapEff")));
    EXPECT_FALSE(HoldsNetRaw(Capabilities(waiting.processId(), "CapPrm")));
    EXPECT_FALSE(HoldsNetRaw(Capabilities(waiting.processId(), "CapBnd")));
    QStringList sockets;
    // The fd symlinks of sockets read as "socket:[inode]"; other targets give an empty inode and
    // are skipped below.
    for (const QFileInfo& fd : QDir(QString("/proc/%1/fd").arg(waiting.processId()))
                                   .entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        sockets << fd.symLinkTarget();
    }
    const QByteArray raw = ReadFile(QString("/proc/%1/net/raw").arg(waiting.processId()));
    EXPECT_TRUE(std::any_of(sockets.begin(), sockets.end(), [&raw](const QString& socket) {
        const QString inode = socket.section('[', 1).section(']', 0, 0);
        // An inode that appears between spaces in this process's /proc net/raw table means one
        // open descriptor is a raw socket.
        return !inode.isEmpty() && raw.contains(" " + inode.toLatin1() + " ");
    })) << sockets.join(' ').toStdString();
    waiting.closeWriteChannel();
    ASSERT_TRUE(waiting.waitForFinished(30000));

    const Finished check = RunCtl({"check", list, "-q"});
    EXPECT_EQ(check.status, 0) << check.err.constData();
}
