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
#include "support/EditorBook.h"
#include "support/LocalUser.h"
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
    int fd = ::open(QFile::encodeName(list).constData(), O_RDONLY | O_CLOEXEC);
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

    // A shared lock, as a running check holds, lets readers in but no run
    // that changes devices or the list.
    const int reader = ::open(QFile::encodeName(list).constData(), O_RDONLY | O_CLOEXEC);
    ::close(fd);
    ASSERT_EQ(::flock(reader, LOCK_SH), 0);
    for (const QStringList& run :
         {QStringList{"upgrade", list, "--address-book", list, "--force"},
          QStringList{"backup", list, "--to", dir.filePath("b")},
          QStringList{"devices", list, "remove", "1", "--wait-lock", "0"}}) {
        const Finished refused = RunCtl(run);
        EXPECT_EQ(refused.status, 2) << run.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains("in use by process")) << refused.err.constData();
    }
    EXPECT_EQ(RunCtl({"devices", list, "list"}).status, 0);
    ::close(reader);
    ASSERT_EQ(
        ::flock(fd = ::open(QFile::encodeName(list).constData(), O_RDONLY | O_CLOEXEC), LOCK_EX),
        0);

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

namespace {

// A folder s that every user may write, only owners delete from, as /tmp, and
// another local user who plants files and links there, with the kernel's own
// protections off, as on many servers and containers.
class PlantedFiles : public SharedList {
protected:
    void SetUp() override {
        ASSERT_TRUE(other.made());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkdir(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    }
    KernelProtectionsOff unprotected;
    LocalUser other;
    const QString shared = dir.filePath("s");
};

}  // namespace

// A link anywhere on the path counts, not only the last name: another user
// makes /tmp/s/nightly a link to a folder of theirs, which holds a link to a
// file only root may read. No command that writes a file follows it.
TEST_F(PlantedFiles, ALinkOnTheWayPlantedByAnotherUserIsNotFollowed) {
    const QString theirs = dir.filePath("theirs");
    const QString victim = dir.filePath("root-only");
    ASSERT_TRUE(WriteFile(victim, "root's"));
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), 0, 0), 0);
    // dir is root's, so the other user's folder is made for them and handed over.
    ASSERT_TRUE(QDir().mkdir(theirs));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), other.uid(), 0), 0);
    const QString nightly = shared + "/nightly";
    ASSERT_EQ(other.Do([&] {
        return ::symlink(QFile::encodeName(theirs).constData(),
                         QFile::encodeName(nightly).constData()) == 0;
    }),
              0);
    const QStringList names{"run.csv", "north.vgl", "book.cpe", "j.jsonl"};
    ASSERT_EQ(other.Do([&] {
        for (const QString& name : names) {
            if (::symlink(QFile::encodeName(victim).constData(),
                          QFile::encodeName(theirs + "/" + name).constData()) != 0) {
                return false;
            }
        }
        return true;
    }),
              0);
    const QString list = WriteList(dir.filePath("list.vgl"), {"127.0.9.1"});
    const QString book = dir.filePath("book.cpe");
    ASSERT_TRUE(WriteFile(book, EditorBook()));
    const QByteArray rows = "address,user,password\n127.0.9.2,a,b\n";
    const QByteArray records = "kind,address,port,telephone\ngateway,10.0.0.1,1720,\n";
    // A list is read before it is saved, so the save of a list through the
    // link fails on reading what it leads to; no other message is asked of it.
    const struct {
        QStringList write;
        bool saysWhy;
        QByteArray input;
    } writes[] = {
        {{"devices", list, "export", nightly + "/run.csv"}, true, {}},
        {{"devices", nightly + "/north.vgl", "import", "-"}, false, rows},
        {{"check", list, "--report", nightly + "/run.csv", "--no-ping"}, true, {}},
        {{"addressbook", nightly + "/book.cpe", "import", "-"}, true, records},
        {{"download", "127.0.9.1", "--user", "a", "-o", nightly + "/book.cpe"}, true, {}},
        {{"upgrade", list, "--address-book", book, "--journal", nightly + "/j.jsonl"}, true, {}},
    };
    for (const auto& [write, saysWhy, input] : writes) {
        const Finished refused = RunCtl(write, WithInput(input));
        EXPECT_EQ(refused.status, 2) << write.join(' ').toStdString();
        EXPECT_TRUE(!saysWhy || refused.err.contains("made by another user"))
            << refused.err.constData();
        EXPECT_EQ(ReadFile(victim), "root's") << write.join(' ').toStdString();
    }
}

// A file another user planted in a shared folder is neither written into nor
// replaced: the passwords would be theirs to read.
TEST_F(PlantedFiles, AFileAnotherUserPlantedInASharedFolderIsNotWritten) {
    const QString list = WriteList(dir.filePath("list.vgl"), {"127.0.9.1"});
    const QString plantedList = shared + "/planted.vgl";
    const QByteArray plantedRows = ReadFile(list);
    ASSERT_EQ(other.Do([&] {
        return WriteFile(shared + "/north.csv", "") && WriteFile(shared + "/j.jsonl", "") &&
               WriteFile(plantedList, plantedRows);
    }),
              0);
    for (const QStringList& write :
         {QStringList{"devices", list, "export", shared + "/north.csv"},
          QStringList{"devices", plantedList, "add", "127.0.9.5", "--user", "u"},
          QStringList{"upgrade", list, "--address-book", list, "--force", "--journal",
                      shared + "/j.jsonl"}}) {
        const Finished refused = RunCtl(write);
        EXPECT_EQ(refused.status, 2) << write.join(' ').toStdString();
        EXPECT_TRUE(refused.err.contains("belongs to another user")) << refused.err.constData();
    }
    EXPECT_EQ(ReadFile(shared + "/north.csv"), "");
    EXPECT_EQ(ReadFile(shared + "/j.jsonl"), "");
    EXPECT_EQ(ReadFile(plantedList), plantedRows);

    // A file of the folder's owner may be replaced there, and is then the
    // caller's: it is not handed back to anyone.
    const QString theirs = dir.filePath("theirs");
    ASSERT_TRUE(QDir().mkdir(theirs));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), other.uid(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 01777), 0);
    ASSERT_EQ(other.Do([&] { return WriteFile(theirs + "/north.csv", ""); }), 0);
    ASSERT_EQ(RunCtl({"devices", list, "export", theirs + "/north.csv"}).status, 0);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(theirs + "/north.csv").constData(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_TRUE(ReadFile(theirs + "/north.csv").contains("127.0.9.1"));
}

// The journal is opened without following a link that arrives after its
// name was checked: the link is planted just before the open.
TEST_F(SharedList, AJournalLinkPlantedBeforeTheOpenIsNotFollowed) {
    const QString list = WriteList(dir.filePath("list.vgl"), {"127.0.9.1"});
    const QString victim = dir.filePath("victim");
    ASSERT_TRUE(WriteFile(victim, "kept"));
    QProcessEnvironment preload;
    preload.insert("LD_PRELOAD", PLANT_LINK_LIB);
    preload.insert("PLANT_NAME", "j.jsonl");
    preload.insert("PLANT_TARGET", victim);
    auto run = StartCtl(
        {"upgrade", list, "--address-book", list, "--force", "--journal", dir.filePath("j.jsonl")},
        preload);
    ASSERT_TRUE(run->waitForFinished(60000));
    EXPECT_EQ(run->exitCode(), 2);
    EXPECT_TRUE(QFileInfo(dir.filePath("j.jsonl")).isSymLink());
    EXPECT_EQ(ReadFile(victim), "kept");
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
