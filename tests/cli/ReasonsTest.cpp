// Each reason of a failed device, in the JSON document of the command.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Ctl.h"
#include "addressbook/AddressBookFile.h"
#include "support/FileSizeLimit.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"

namespace {

// Devices on 127.0.2.x: .20 sound, .21 without /RFA, .22 cuts every upload,
// .23 keeps half of every upload, .24 has a folder where the book goes, .25
// never answers; nothing listens on .29.
class CtlReasons : public ::testing::Test {
protected:
    // Created once for the whole suite and shared by every test through the static pointer, then
    // deleted in TearDownTestSuite.
    static void SetUpTestSuite() {
        devices =
            new SimDevices({"127.0.2.20", "127.0.2.21,fault=no-rfa", "127.0.2.22,fault=drop-upload",
                            "127.0.2.23,fault=truncate", "127.0.2.24", "127.0.2.25,fault=silent"});
    }
    static void TearDownTestSuite() { delete devices; }
    void SetUp() override {
        ASSERT_TRUE(devices->ready());
        // A directory is created at the path where .24 would store the uploaded book, so that
        // upload collides with it.
        ASSERT_TRUE(QDir().mkpath(devices->Path("127.0.2.24", "RFA/Addrbook.cpe")));
        book = dir.filePath("book.cpe");
        // The encoded book carries only a gateway address.
        AddressBook whole;
        whole.gatewayAddress = {10, 0, 0, 1};
        ASSERT_TRUE(WriteFile(book, EncodeAddressBook(whole)));
    }
    // Writes a one-device list named after the address. Pass a password other than "admin" to get
    // a refused login.
    QString List(const QByteArray& address, const QByteArray& password = "admin") {
        const QString path = dir.filePath(address + ".vgl");
        SaveDeviceList(path, {{address, "admin", password}});
        return path;
    }

    static SimDevices* devices;
    QTemporaryDir dir;
    QString book;
};
SimDevices* CtlReasons::devices = nullptr;

// replyCode 0 stands for no FTP reply code, because toInt() on a missing "reply_code" gives 0.
struct Expected {
    QString result;
    QString reason;
    QString detail;
    int replyCode = 0;
};

// Also requires standard error to carry ": <result>, <reason>", for example ": ftp-failed,
// login-refused".
void ExpectDevice(const Finished& run, const Expected& expected, const QString& name) {
    const QJsonArray devices = Devices(run);
    ASSERT_EQ(devices.size(), 1) << name.toStdString() << run.err.constData();
    const QJsonObject device = devices[0].toObject();
    EXPECT_EQ(device["result"].toString(), expected.result) << name.toStdString();
    EXPECT_EQ(device["reason"].toString(), expected.reason) << name.toStdString();
    EXPECT_EQ(device["detail"].toString(), expected.detail) << name.toStdString();
    EXPECT_EQ(device["reply_code"].toInt(), expected.replyCode) << name.toStdString();
    EXPECT_TRUE(
        run.err.contains(": " + expected.result.toLatin1() + ", " + expected.reason.toLatin1()))
        << run.err.constData();
}

}  // namespace

// Each case adds "--json" to its arguments. The .29 case reaches no server at all. The truncation
// on .23 shows up only with --verify. The download asks .20 for a book it does not hold and gets
// reply 550.
TEST_F(CtlReasons, EachFaultHasItsReason) {
    struct Case {
        QString name;
        QStringList arguments;
        Expected expected;
    } cases[] = {
        {"login refused",
         {"upgrade", List("127.0.2.20", "wrong"), "--address-book", book},
         {"ftp-failed", "login-refused", "", 530}},
        {"no /RFA",
         {"upgrade", List("127.0.2.21"), "--address-book", book},
         {"ftp-failed", "folder-missing", "/RFA/", 550}},
        {"cut upload",
         {"upgrade", List("127.0.2.22"), "--address-book", book},
         {"ftp-failed", "connection-lost", "put /RFA/Addrbook.cpe"}},
        {"half stored",
         {"upgrade", List("127.0.2.23"), "--address-book", book, "--verify"},
         {"verify-failed", "verify-mismatch", "/RFA/Addrbook.cpe"}},
        {"name taken",
         {"upgrade", List("127.0.2.24"), "--address-book", book},
         {"ftp-failed", "put-refused", "/RFA/Addrbook.cpe", 550}},
        {"no server",
         {"upgrade", List("127.0.2.29"), "--address-book", book},
         {"ftp-failed", "connect-failed", ""}},
        {"no book to get",
         {"download", "127.0.2.20", "--user", "admin", "-o", dir.filePath("got.cpe")},
         {"ftp-failed", "get-refused", "/RFA/Addrbook.cpe", 550}},
    };
    for (const Case& c : cases) {
        ExpectDevice(RunCtl(c.arguments + QStringList{"--json"}), c.expected, c.name);
    }
}

TEST_F(CtlReasons, ASilentDeviceTimesOut) {
    const Finished run = RunCtl({"upgrade", List("127.0.2.25"), "--address-book", book, "--json"});
    const QJsonObject device = Devices(run)[0].toObject();
    EXPECT_EQ(device["result"].toString(), "ftp-failed");
    // Only result and reason are fixed; the detail is printed when the reason differs.
    EXPECT_EQ(device["reason"].toString(), "timeout") << device["detail"].toString().toStdString();
}

TEST_F(CtlReasons, ALocalWriteFailureIsALocalErrorAndNotRetried) {
    // Places a book on .20 so the backup has something to fetch.
    ASSERT_TRUE(WriteFile(devices->Path("127.0.2.20", "RFA/Addrbook.cpe"), ReadFile(book)));
    const QString folder = dir.filePath("backup");
    Finished run;
    {
        // The limit lives only for this block, so it covers this one run.
        FileSizeLimit diskFull(1000);
        run = RunCtl({"backup", List("127.0.2.20"), "--to", folder, "--retries", "2",
                      "--retry-pause", "0", "--json"});
    }
    // With --retries 2, a local write failure still makes exactly one attempt. It is reported with
    // the target path as detail, and no file is left in the folder, hidden files included.
    EXPECT_EQ(run.status, 1);
    const QJsonObject device = Devices(run)[0].toObject();
    EXPECT_EQ(device["result"].toString(), "local-error") << run.out.constData();
    EXPECT_EQ(device["reason"].toString(), "local-file");
    EXPECT_EQ(device["detail"].toString(), folder + "/127.0.2.20.cpe");
    EXPECT_EQ(device["attempts"].toInt(), 1);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
