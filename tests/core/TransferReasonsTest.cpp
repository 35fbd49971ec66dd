/*
 * Checks that each way an address book upload, a firmware upload or a download can fail sets a
 * TransferFailure with its own reason, detail and reply code. It also checks that an FtpSession
 * keeps its first failure for every later call. Five simulated devices, some of them with faults,
 * are created once for the whole suite and shared by its tests. Each test gets a fresh temporary
 * folder holding a 13770-byte book of 0x01 bytes.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/RecordingProgress.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "transfer/AddressBookTransfer.h"
#include "transfer/FirmwareUpload.h"
#include "transfer/FtpSession.h"

namespace {

// replyCode defaults to 0, meaning a failure that came with no server reply.
struct Expected {
    FailureReason reason;
    QByteArray detail;
    int replyCode = 0;
};

// Compares all three fields and names the case in each message.
void ExpectFailure(const TransferFailure& failure, const Expected& expected, const char* name) {
    EXPECT_EQ(failure.reason, expected.reason) << name << ": " << ReasonName(failure.reason);
    EXPECT_EQ(failure.detail, expected.detail) << name;
    EXPECT_EQ(failure.replyCode, expected.replyCode) << name;
}

class TransferReasons : public ::testing::Test {
protected:
    // The devices are created once before the first test and deleted after the last one. The raw
    // pointer stays valid for every test in between.
    static void SetUpTestSuite() {
        devices =
            new SimDevices({"127.0.0.20", "127.0.0.21,fault=no-rfa", "127.0.0.22,fault=drop-upload",
                            "127.0.0.23", "127.0.0.24,fault=no-images"});
    }
    static void TearDownTestSuite() { delete devices; }
    void SetUp() override {
        // Each test stops early if the devices did not start.
        ASSERT_TRUE(devices->ready());
        ASSERT_TRUE(WriteFile(book, QByteArray(13770, '\x01')));
    }

    static SimDevices* devices;
    QTemporaryDir local;
    // This is built from local, which is declared before it and so is constructed first.
    const QString book = local.filePath("book.cpe");
};
SimDevices* TransferReasons::devices = nullptr;

}  // namespace

TEST_F(TransferReasons, EachFaultOfAnUploadHasItsReason) {
    // The device at .23 holds a folder where the address book would go.
    ASSERT_TRUE(QDir().mkpath(devices->Path("127.0.0.23", "RFA/Addrbook.cpe")));
    const QString pipe = local.filePath("pipe.cpe");
    // A named pipe exists but is no regular file. Its case expects the same LocalFile reason as a
    // file that is missing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString missing = local.filePath("missing.cpe");
    TransferHooks unanswered;
    // A probe that always returns false makes the running device at .20 look as if it does not
    // answer.
    unanswered.probe = [](const QByteArray&, int) { return false; };
    struct Case {
        const char* name;
        DeviceEntry device;
        QString source;
        Expected expected;
        TransferHooks hooks = {};
    };
    const Case cases[] = {
        {"no answer",
         {"127.0.0.20", "admin", "admin"},
         book,
         {FailureReason::NoAnswer, ""},
         unanswered},
        {"no FTP server",
         {"127.0.0.29", "admin", "admin"},
         book,
         {FailureReason::ConnectFailed, ""}},
        {"wrong password",
         {"127.0.0.20", "admin", "wrong"},
         book,
         {FailureReason::LoginRefused, "", 530}},
        {"no /RFA/",
         {"127.0.0.21", "admin", "admin"},
         book,
         {FailureReason::FolderMissing, "/RFA/", 550}},
        {"name taken",
         {"127.0.0.23", "admin", "admin"},
         book,
         {FailureReason::PutRefused, "/RFA/Addrbook.cpe", 550}},
        {"dropped",
         {"127.0.0.22", "admin", "admin"},
         book,
         {FailureReason::ConnectionLost, "put /RFA/Addrbook.cpe"}},
        {"missing local file",
         {"127.0.0.20", "admin", "admin"},
         missing,
         {FailureReason::LocalFile, QFile::encodeName(missing)}},
        {"named pipe",
         {"127.0.0.20", "admin", "admin"},
         pipe,
         {FailureReason::LocalFile, QFile::encodeName(pipe)}},
    };
    // The case is taken by value, so setting hooks.failure leaves the const table untouched.
    for (Case c : cases) {
        // The failure starts with stale values in all three fields. Each expectation therefore
        // proves that the upload overwrote them, replyCode included.
        TransferFailure failure{FailureReason::Halted, "from an earlier device", 1};
        c.hooks.failure = &failure;
        RecordingProgress progress;
        EXPECT_NE(UploadAddressBook(c.source, c.device, progress, c.hooks), TransferDone) << c.name;
        ExpectFailure(failure, c.expected, c.name);
    }

    TransferFailure failure;
    TransferHooks hooks;
    hooks.failure = &failure;
    // A progress whose callback returns false stops the upload, which ends with TransferFtpFailed
    // and the reason Aborted.
    SilentProgress stopped([] { return false; });
    EXPECT_EQ(UploadAddressBook(book, {"127.0.0.20", "admin", "admin"}, stopped, hooks),
              TransferFtpFailed);
    ExpectFailure(failure, {FailureReason::Aborted, ""}, "stopped");

    QTemporaryDir firmware;
    // The local Images folder exists, so the expected 550 for /RFA/Images/ comes from the device
    // at .24.
    ASSERT_TRUE(QDir().mkpath(firmware.filePath("Images")));
    RecordingProgress progress;
    EXPECT_EQ(UploadFirmware(firmware.path(), {"127.0.0.24", "admin", "admin"}, progress, hooks),
              TransferFtpFailed);
    ExpectFailure(failure, {FailureReason::FolderMissing, "/RFA/Images/", 550}, "no Images");
}

TEST_F(TransferReasons, AfterALostConnectionEveryOperationFailsForTheSameReason) {
    // Logins are counted from the current total, because this shared device has served earlier
    // tests.
    const qsizetype loginsBefore = devices->Commands("127.0.0.22").count("USER");
    FtpSession dropping("127.0.0.22", "admin", "admin");
    ASSERT_TRUE(dropping.Connect() && dropping.ChangeDirectory("/RFA/"));
    qint64 sent = 0;
    EXPECT_FALSE(dropping.Put(book, "a.cpe", &sent));
    // The check expects a positive count no greater than the file size.
    EXPECT_GT(sent, 0);  // what went before the cut counts, though the file did not end
    EXPECT_LE(sent, 13770);
    // After the connection is lost, listing and changing folder fail at once, and failure() still
    // names the put.
    EXPECT_FALSE(dropping.ListNames());
    EXPECT_FALSE(dropping.ChangeDirectory("/RFA/Doc/"));
    ExpectFailure(dropping.failure(), {FailureReason::ConnectionLost, "put /RFA/a.cpe"}, "dropped");
    // Exactly one more USER was sent, so the failed calls did not log in again.
    EXPECT_EQ(devices->Commands("127.0.0.22").count("USER"), loginsBefore + 1);

    bool stopped = false;
    // The callback returns whether to go on, so setting stopped makes it answer false.
    FtpSession stopping("127.0.0.20", "admin", "admin", [&stopped] { return !stopped; });
    ASSERT_TRUE(stopping.Connect() && stopping.ChangeDirectory("/RFA/"));
    stopped = true;
    EXPECT_FALSE(stopping.ListNames());
    stopped = false;
    // The callback allows work again, yet the session stays failed with the Aborted from the
    // listing.
    EXPECT_FALSE(stopping.Put(book, "a.cpe"));
    ExpectFailure(stopping.failure(), {FailureReason::Aborted, ""}, "stopped while listing");
}

TEST_F(TransferReasons, NoSocketForADataConnectionIsThisSidesFailure) {
    FtpSession ftp("127.0.0.20", "admin", "admin");
    ASSERT_TRUE(ftp.Connect() && ftp.ChangeDirectory("/RFA/"));
    // Every descriptor taken but two: the local file's opening takes both for
    // a moment and keeps one, the listening socket takes the other, and no
    // socket is left for the device's data connection.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit kept = limit;
    // The limit is capped at 512 so that the dup loop below stays short.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> taken;
    // Calling dup(0) until it fails takes every descriptor that is free under the limit.
    for (int fd; (fd = ::dup(0)) >= 0;) {
        taken.push_back(fd);
    }
    for (int freed = 0; freed < 2; ++freed) {
        ::close(taken.back());
        taken.pop_back();
    }
    const bool put = ftp.Put(book, "a.cpe");
    const TransferFailure failure = ftp.failure();
    // The descriptors and the old limit are given back before any check. Later checks and later
    // tests then run with the full limit.
    for (const int fd : taken) {
        ::close(fd);
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &kept), 0);
    EXPECT_FALSE(put);
    EXPECT_EQ(failure.reason, FailureReason::LocalPort) << ReasonName(failure.reason);
    EXPECT_EQ(failure.replyCode, 0);
    // Once sockets can be had, the file goes, and only once it is counted.
    FtpSession again("127.0.0.20", "admin", "admin");
    ASSERT_TRUE(again.Connect() && again.ChangeDirectory("/RFA/"));
    qint64 sent = 0;
    EXPECT_TRUE(again.Put(book, "a.cpe", &sent)) << ReasonName(again.failure().reason);
    // The count is exactly the file size, so the file was counted once.
    EXPECT_EQ(sent, 13770);
    EXPECT_EQ(ReadFile(devices->Path("127.0.0.20", "RFA/a.cpe")), QByteArray(13770, '\x01'));
}

TEST_F(TransferReasons, EachFaultOfADownloadHasItsReason) {
    const DeviceEntry device{"127.0.0.20", "admin", "admin"};
    TransferFailure failure;
    RecordingProgress progress;
    // The device at .20 holds no book yet, so the GET is refused with 550.
    EXPECT_FALSE(DownloadAddressBook(progress, device, local.filePath("got.cpe"), &failure));
    ExpectFailure(failure, {FailureReason::GetRefused, "/RFA/Addrbook.cpe", 550}, "no book");

    // Puts a book on the device, so that the next failure can only come from the local side.
    ASSERT_TRUE(WriteFile(devices->Path("127.0.0.20", "RFA/Addrbook.cpe")));
    // The folder "missing" does not exist, so the local destination cannot be written.
    const QString unwritable = local.filePath("missing/got.cpe");
    EXPECT_FALSE(DownloadAddressBook(progress, device, unwritable, &failure));
    ExpectFailure(failure, {FailureReason::LocalFile, QFile::encodeName(unwritable)},
                  "no local folder");

    // The failure object is reused, and with both sides fine the download now succeeds.
    EXPECT_TRUE(DownloadAddressBook(progress, device, local.filePath("got.cpe"), &failure));
}
