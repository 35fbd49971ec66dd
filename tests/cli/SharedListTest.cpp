// Lists that several commands and users share: locks, planted links, and
// saves that reach the disk before they take the old file's place.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <set>

#include "Ctl.h"
#include "addressbook/AddressBookFile.h"
#include "support/TestFiles.h"
#include "upgrade/DeviceList.h"

namespace {

class SharedList : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

std::unique_ptr<QProcess> StartCtl(const QStringList& arguments,
                                   const QProcessEnvironment& extra = {}) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VARNEL_PASSWORD", "admin");
    environment.insert(extra);
    process->setProcessEnvironment(environment);
    process->start(VARNELCTL, arguments);
    return process;
}

}  // namespace

TEST_F(SharedList, TenConcurrentAddsKeepTenDevices) {
    const QString list = dir.filePath("list.vgl");
    std::vector<std::unique_ptr<QProcess>> adds;
    for (int i = 1; i <= 10; ++i) {
        adds.push_back(StartCtl({"devices", list, "add", QString("10.0.0.%1").arg(i)}));
    }
    for (auto& add : adds) {
        ASSERT_TRUE(add->waitForFinished(60000));
        EXPECT_EQ(add->exitCode(), 0) << add->readAllStandardError().constData();
    }
    std::vector<DeviceEntry> rows;
    LoadDeviceList(list, rows);
    std::set<QByteArray> addresses;
    for (const DeviceEntry& row : rows) {
        addresses.insert(row.ipAddress);
    }
    EXPECT_EQ(addresses.size(), 10u);
    EXPECT_EQ(rows.size(), 10u);
}

// Another run that holds the list: a run refuses at once, naming it, or waits
// with --wait-lock; nothing of the list is worked on meanwhile.
TEST_F(SharedList, ARunWaitsForTheRunThatHoldsItsList) {
    const QString list = WriteList(dir.filePath("list.vgl"), {"127.0.0.1"});
    // Not inherited: the commands started here hold no share in this lock.
    const int fd = ::open(QFile::encodeName(list).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    for (const QStringList& run :
         {QStringList{"upgrade", list, "--address-book", list}, QStringList{"check", list},
          QStringList{"backup", list, "--to", dir.filePath("b")},
          QStringList{"devices", list, "remove", "1", "--wait-lock", "0"}}) {
        const Finished refused = RunCtl(run);
        EXPECT_EQ(refused.status, 2) << run.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains("in use by process " + QByteArray::number(::getpid())))
            << refused.err.constData();
    }
    EXPECT_FALSE(QDir(dir.filePath("b")).exists());

    auto waiting = StartCtl({"devices", list, "remove", "1", "--wait-lock", "30"});
    ASSERT_TRUE(waiting->waitForStarted());
    QThread::msleep(1000);
    EXPECT_EQ(waiting->state(), QProcess::Running);
    ::close(fd);  // the other run ends
    ASSERT_TRUE(waiting->waitForFinished(30000));
    EXPECT_EQ(waiting->exitCode(), 0) << waiting->readAllStandardError().constData();
}

// As root, in a sticky folder that every user may write (/tmp), a link that
// another user planted is not followed by any command that writes a file.
TEST_F(SharedList, ALinkPlantedByAnotherUserIsNotFollowed) {
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString list = WriteList(dir.filePath("list.vgl"), {"127.0.9.1"});
    const QString book = dir.filePath("book.cpe");
    AddressBook whole;
    whole.gatewayAddress = {10, 0, 0, 1};
    ASSERT_TRUE(WriteFile(book, EncodeAddressBook(whole)));
    const QString victim = dir.filePath("victim");
    const QString planted = shared + "/out.csv";
    ASSERT_TRUE(QFile::link(victim, planted));
    ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    for (const QStringList& write :
         {QStringList{"devices", list, "export", planted},
          QStringList{"devices", planted, "import", "-"},
          QStringList{"check", list, "--report", planted},
          QStringList{"upgrade", list, "--address-book", book, "--journal", planted}}) {
        const Finished refused = RunCtl(write, WithInput("address,user,password\n127.0.9.2,a,b\n"));
        EXPECT_EQ(refused.status, 2) << write.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains("made by another user")) << refused.err.constData();
        EXPECT_FALSE(QFile::exists(victim)) << write.join(' ').toStdString();
    }
}

// Every byte of the new file is on disk before it takes the old one's place,
// so that a power cut leaves the old list or the new one.
TEST_F(SharedList, ASaveSyncsTheNewFileBeforeItReplacesTheOld) {
    const QString list = WriteList(dir.filePath("list.vgl"), {"127.0.9.1"});
    const QString trace = dir.filePath("trace");
    QProcessEnvironment preload;
    preload.insert("LD_PRELOAD", SYNC_TRACE_LIB);
    preload.insert("SYNC_TRACE", trace);
    auto add = StartCtl({"devices", list, "add", "10.0.0.2"}, preload);
    ASSERT_TRUE(add->waitForFinished(30000));
    ASSERT_EQ(add->exitCode(), 0) << add->readAllStandardError().constData();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(list).constData(), &info), 0);
    const QByteArray inode = QByteArray::number(static_cast<qulonglong>(info.st_ino));
    const QList<QByteArray> calls = ReadFile(trace).trimmed().split('\n');
    const qsizetype renamed = calls.indexOf("rename " + inode);
    ASSERT_GE(renamed, 0) << ReadFile(trace).constData();
    EXPECT_TRUE(calls.mid(0, renamed).contains("fsync " + inode)) << ReadFile(trace).constData();
}
