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

// Each test gets a new fixture and builds its own SimDevices on 127.0.8.x; the firmware tree is
// main.bin, 4000 bytes of m, plus Doc/manual.pdf holding manual.
class Content : public ::testing::Test {
protected:
    void SetUp() override {
        firmware = dir.filePath("fw");
        ASSERT_TRUE(WriteFile(firmware + "/main.bin", QByteArray(4000, 'm')));
        ASSERT_TRUE(WriteFile(firmware + "/Doc/manual.pdf", "manual"));
    }
    // Overwrites the same list.vgl on each call, so every device list names exactly one address.
    QString List(const QString& address) { return WriteList(dir.filePath("list.vgl"), {address}); }
    QTemporaryDir dir;
    QString firmware;
};

// The ways a device can be asked whether it holds the same bytes; proftpd
// answers its hash commands in two lines.
const char* const kHashes[] = {"",
                               ",hash=HASH",
                               ",hash=XSHA256",
                               ",hash=XSHA1",
                               ",hash=XMD5",
                               ",hash=XCRC",
                               ",hash=HASH,replies=multiline",
                               ",hash=XSHA1,replies=multiline"};

}  // namespace

TEST_F(Content, ASameSizeChangeIsSentAndCaught) {
    // The empty entry offers no hash, so that pass compares by downloading; the other entries
    // cover each hash command and both reply styles.
    for (const char* hash : kHashes) {
        SCOPED_TRACE(hash);
        // Built inside the loop, so each hash style gets its own device set and its own record of
        // STOR and RETR commands.
        SimDevices devices(
            {QString("127.0.8.2") + hash, QString("127.0.8.3,fault=flip-byte") + hash});
        ASSERT_TRUE(devices.ready());
        QByteArray changed(4000, 'm');
        // The size stays 4000 with one byte changed at index 1234, so a size check alone would
        // wrongly call the device current.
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
        // The STOR count before the second run; an unchanged count after it shows the run uploaded
        // nothing.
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
        // flip-byte stores a changed byte, so the upload itself succeeds but --verify turns it
        // into status 1.
        EXPECT_EQ(verified.status, 1);
        const QJsonObject failed = Devices(verified)[0].toObject();
        EXPECT_EQ(failed["result"].toString(), "verify-failed");
        EXPECT_EQ(failed["reason"].toString(), "verify-mismatch");
    }
}

// The link points into another temporary folder; the run warns about it, still exits 0, and the
// device must end up without readme.txt.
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
    // The warning names the link's own path, not its target.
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

// A folder whose only entry is an empty Doc folder counts as holding no files, and / is refused as
// a file system root; both are status 2.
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
    // Both folders are rejected before any connection, so the device saw no command at all.
    EXPECT_TRUE(devices.Commands("127.0.8.2").isEmpty());
}

// With --device-timeout 4 and --retries 3 the whole run must finish inside 20 seconds, so a
// transfer that keeps trickling has to be cut off rather than waited for.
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
    // The reason names the per-device timeout, not a generic transfer error.
    EXPECT_EQ(device["reason"].toString(), "device-timeout");
}

// .2 offers HASH with multiline replies and .3 offers no hash, so -v must name SHA-256 digests for
// one and downloads for the other, both when comparing and when verifying.
TEST_F(Content, VerboseRunsSayHowContentsWereCompared) {
    SimDevices devices({"127.0.8.2,hash=HASH,replies=multiline", "127.0.8.3"});
    ASSERT_TRUE(devices.ready());
    const struct {
        const char* address;
        QByteArray method;
    } cases[] = {{"127.0.8.2", "SHA-256 digests (HASH)"}, {"127.0.8.3", "downloads"}};
    for (const auto& c : cases) {
        const QString list = List(c.address);
        const Finished sent = RunCtl(
            {"upgrade", list, "--firmware", firmware, "--skip-current", "--verify", "-v"});
        EXPECT_EQ(sent.status, 0) << sent.err.constData();
        EXPECT_TRUE(sent.err.contains(": compared by " + c.method + "\n")) << sent.err.constData();
        // The same method is named again for the read-back that --verify does after sending.
        EXPECT_TRUE(sent.err.contains(": verified by " + c.method + "\n")) << sent.err.constData();
        const Finished current =
            RunCtl({"upgrade", list, "--firmware", firmware, "--skip-current", "-v", "--json"});
        // The second run is only current if both comparison methods agreed that the bytes match.
        EXPECT_EQ(Results(Devices(current)), QStringList{"current"}) << current.err.constData();
    }
    // HASH offered SHA-1 as its choice: SHA-256 was asked for.
    EXPECT_TRUE(devices.Arguments("127.0.8.2", "OPTS").contains("HASH SHA-256"));
}

TEST_F(Content, ListedEntriesThatAreNoNamesArePassedOverAndTold) {
    // listing=dots adds . and .. to listings; listing=hostile lists the odd entries checked below;
    // .4 lists a plain name that holds a blank.
    SimDevices devices({"127.0.8.2,listing=dots", "127.0.8.3,listing=hostile", "127.0.8.4"});
    ASSERT_TRUE(devices.ready());
    // A listed ../Addrbook.cpe under /RFA/Doc would point at this file, which must survive.
    ASSERT_TRUE(WriteFile(devices.Path("127.0.8.3", "RFA/Addrbook.cpe"), "book"));
    ASSERT_TRUE(WriteFile(devices.Path("127.0.8.4", "RFA/Doc/old manual.pdf"), "old"));

    // "." and ".." are no files: a device that holds the folder is current.
    const QString dots = List("127.0.8.2");
    ASSERT_EQ(RunCtl({"upgrade", dots, "--firmware", firmware}).status, 0);
    const Finished current =
        RunCtl({"upgrade", dots, "--firmware", firmware, "--skip-current", "--json"});
    EXPECT_EQ(Results(Devices(current)), QStringList{"current"}) << current.err.constData();

    // Each entry that is no name gets one line, in the dry run and with -v.
    const QString hostile = List("127.0.8.3");
    const Finished dry = RunCtl({"upgrade", hostile, "--firmware", firmware, "--dry-run", "-v"});
    EXPECT_EQ(dry.status, 0) << dry.err.constData();
    // Each odd entry must be reported exactly once on stdout and once on stderr, not once for each
    // pass over the folder.
    for (const char* entry : {".", "..", "../Addrbook.cpe", "a/../../b.pdf", "x\\y.pdf"}) {
        const QByteArray line = "skip /RFA/Doc/" + QByteArray(entry) + " (not a file name)\n";
        EXPECT_EQ(dry.out.count(line), 1) << line.constData() << dry.out.constData();
        EXPECT_EQ(dry.err.count(line), 1) << line.constData() << dry.err.constData();
    }
    // A .. entry is never planned for deletion.
    EXPECT_FALSE(dry.out.contains("delete /RFA/Doc/..")) << dry.out.constData();
    ASSERT_EQ(RunCtl({"upgrade", hostile, "--firmware", firmware}).status, 0);
    // The real run also passes over the odd entries, so the book is unchanged.
    EXPECT_EQ(ReadFile(devices.Path("127.0.8.3", "RFA/Addrbook.cpe")), "book");

    // A name with a blank: the whole name first, then its last word.
    const QString blanks = List("127.0.8.4");
    const Finished planned = RunCtl({"upgrade", blanks, "--firmware", firmware, "--dry-run"});
    // The plan names the whole name old manual.pdf to delete, else only manual.pdf.
    EXPECT_TRUE(planned.out.contains(
        ": delete /RFA/Doc/old manual.pdf, else /RFA/Doc/manual.pdf\n"))
        << planned.out.constData();
    ASSERT_EQ(RunCtl({"upgrade", blanks, "--firmware", firmware}).status, 0);
    // The whole name was the one deleted, and the next run finds the device current.
    EXPECT_FALSE(QFile::exists(devices.Path("127.0.8.4", "RFA/Doc/old manual.pdf")));
    const Finished again =
        RunCtl({"upgrade", blanks, "--firmware", firmware, "--skip-current", "--json"});
    EXPECT_EQ(Results(Devices(again)), QStringList{"current"});
}

TEST_F(Content, EveryRefusalOfAReadOnlyFolderIsNamed) {
    // The fault makes the device refuse, with reply 550, every delete and upload inside /RFA/Doc.
    SimDevices devices({"127.0.8.2,fault=read-only-doc"});
    ASSERT_TRUE(devices.ready());
    for (const char* file : {"RFA/Doc/a.txt", "RFA/Doc/b.txt"}) {
        ASSERT_TRUE(WriteFile(devices.Path("127.0.8.2", file)));
    }
    ASSERT_TRUE(WriteFile(firmware + "/Doc/guide.pdf", "guide"));
    // Both deletions and both uploads are refused, so the run ends with status 1 and every refusal
    // must be named.
    const Finished run = RunCtl({"upgrade", List("127.0.8.2"), "--firmware", firmware, "-v"});
    EXPECT_EQ(run.status, 1);
    for (const char* refusal :
         {"delete-refused /RFA/Doc/a.txt (reply 550)", "delete-refused /RFA/Doc/b.txt (reply 550)",
          "put-refused /RFA/Doc/guide.pdf (reply 550)",
          "put-refused /RFA/Doc/manual.pdf (reply 550)"}) {
        // stderr writes refused: with a colon, while stdout writes refused with no colon.
        EXPECT_TRUE(run.err.contains(": refused: " + QByteArray(refusal) + "\n"))
            << refusal << run.err.constData();
        EXPECT_TRUE(run.out.contains(": refused " + QByteArray(refusal) + "\n"))
            << refusal << run.out.constData();
    }
    // Refusals inside Doc do not stop the upload of main.bin outside it.
    EXPECT_EQ(ReadFile(devices.Path("127.0.8.2", "RFA/main.bin")), QByteArray(4000, 'm'));
}
