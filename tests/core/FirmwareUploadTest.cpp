/*
 * Runs UploadFirmware against simulated FTP devices on loopback addresses, some set to lack a
 * folder, drop an upload, list odd entries or refuse writes. It then checks the remote folders,
 * progress records, recorded commands and failure reasons. Each fixture builds a local firmware
 * tree in a temporary folder and seeds device files through Path, which maps an address and
 * relative path to a file on disk. PlanFirmware, CheckSubfolders and FirmwareFolderRefusal are
 * checked without a device: the plan picks the remote folders to clear and where each regular file
 * goes.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <map>

#include "support/RecordingProgress.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "transfer/FirmwareUpload.h"

namespace {

// Hidden entries are left out because QDir::Hidden is not set; sorting gives the comparisons a
// fixed order whatever the directory returns.
QStringList Entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Credentials the simulated devices accept; one test swaps the password to get a refused login.
const DeviceEntry kDevice{"127.0.0.12", "admin", "admin"};

class FirmwareUpload : public ::testing::Test {
protected:
    void SetUp() override {
        // One device per behaviour: .12 answers normally, .13 is set to no-images and lacks the
        // Images folder to clear, .14 is set to drop-upload.
        devices = std::make_unique<SimDevices>(QStringList{
            "127.0.0.12", "127.0.0.13,fault=no-images", "127.0.0.14,fault=drop-upload"});
        ASSERT_TRUE(devices->ready());
    }
    // Path on disk where the simulated device at address keeps relative, so device files can be
    // seeded and checked directly.
    QString Remote(const QString& relative, const QString& address = "127.0.0.12") {
        return devices->Path(address, relative);
    }
    QString Local(const QString& relative) { return firmware.filePath(relative); }

    std::unique_ptr<SimDevices> devices;
    QTemporaryDir firmware;
    RecordingProgress progress;
};

}  // namespace

// Local Doc and Images folders make the upload clear those device folders, deleting only names
// with a period: old.txt and old.png go, while Old, noext and keep.me, which lies outside both
// folders, stay.
TEST_F(FirmwareUpload, ExampleTreeClearsDocAndImagesThenSendsEveryFile) {
    ASSERT_TRUE(WriteFile(Local("main.bin"), "main"));
    ASSERT_TRUE(WriteFile(Local("Doc/manual.pdf"), "manual"));
    ASSERT_TRUE(WriteFile(Local("Images/logo.bmp"), "logo"));
    ASSERT_TRUE(WriteFile(Remote("RFA/Doc/old.txt")));
    ASSERT_TRUE(WriteFile(Remote("RFA/Doc/noext")));
    QDir().mkpath(Remote("RFA/Doc/Old"));
    ASSERT_TRUE(WriteFile(Remote("RFA/Images/old.png")));
    ASSERT_TRUE(WriteFile(Remote("RFA/keep.me")));

    progress.SetLine1("Connecting...");
    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress), TransferDone);

    EXPECT_EQ(Entries(Remote("RFA/Doc")), (QStringList{"Old", "manual.pdf", "noext"}));
    EXPECT_EQ(Entries(Remote("RFA/Images")), QStringList{"logo.bmp"});
    EXPECT_EQ(ReadFile(Remote("RFA/main.bin")), "main");
    EXPECT_EQ(ReadFile(Remote("RFA/Doc/manual.pdf")), "manual");
    EXPECT_EQ(ReadFile(Remote("RFA/keep.me")), "content");

    // One progress record per sent file, numbered 1 to 3 of 3; the lines are compared as a set
    // because the order of the walk is not asserted.
    ASSERT_EQ(progress.shown.size(), 3u);
    QSet<QString> lines;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(progress.shown[i].stepPos, i + 1);
        EXPECT_EQ(progress.shown[i].stepUpper, 3);
        lines.insert(progress.shown[i].line1);
    }
    EXPECT_EQ(lines, (QSet<QString>{"FTP : /RFA/Doc/manual.pdf", "FTP : /RFA/Images/logo.bmp",
                                    "FTP : /RFA/main.bin"}));
}

// Doc is matched whatever its letter case: a local doc clears the remote Doc, yet its file goes to
// RFA/doc in the local spelling, so that folder must exist on the device.
TEST_F(FirmwareUpload, LowerCaseDocFolderClearsDocButUploadsInItsOwnCase) {
    ASSERT_TRUE(WriteFile(Local("doc/a.txt"), "a"));
    ASSERT_TRUE(WriteFile(Remote("RFA/Doc/old.txt")));
    QDir().mkpath(Remote("RFA/doc"));
    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress), TransferDone);
    EXPECT_EQ(Entries(Remote("RFA/Doc")), QStringList{});
    EXPECT_EQ(ReadFile(Remote("RFA/doc/a.txt")), "a");
}

// An empty IMAGES folder still counts as Images: the device folder is cleared though nothing is
// sent, so no progress record appears and the step bar's upper bound stays 0.
TEST_F(FirmwareUpload, EmptyTreeSendsNothingButStillClears) {
    QDir().mkpath(Local("IMAGES"));
    ASSERT_TRUE(WriteFile(Remote("RFA/Images/old.png")));
    progress.SetLine1("Connecting...");
    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress), TransferDone);
    EXPECT_TRUE(progress.shown.empty());
    EXPECT_EQ(progress.StepBar().upper(), 0);
    EXPECT_EQ(Entries(Remote("RFA/Images")), QStringList{});
}

// RFA/Extra does not exist on the device, so x.bin fails and the result is TransferFtpFailed,
// while a.bin and the hidden file still arrive; the step bar counts all three planned files.
TEST_F(FirmwareUpload, MissingRemoteFolderFailsItsFilesOnly) {
    ASSERT_TRUE(WriteFile(Local("Extra/x.bin")));
    ASSERT_TRUE(WriteFile(Local("a.bin"), "a"));
    ASSERT_TRUE(WriteFile(Local(".hidden"), "h"));
    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress), TransferFtpFailed);
    EXPECT_EQ(ReadFile(Remote("RFA/a.bin")), "a");
    EXPECT_EQ(ReadFile(Remote("RFA/.hidden")), "h");
    EXPECT_FALSE(QFile::exists(Remote("RFA/x.bin")));
    EXPECT_EQ(progress.StepBar().upper(), 3);
}

// Device .13 has no Images folder, so clearing it fails: Doc, cleared first, is already empty, but
// no file is sent.
TEST_F(FirmwareUpload, FolderToClearMissingOnTheDeviceStopsTheDevice) {
    ASSERT_TRUE(WriteFile(Local("Doc/d.txt")));
    ASSERT_TRUE(WriteFile(Local("Images/i.bmp")));
    ASSERT_TRUE(WriteFile(Remote("RFA/Doc/old.txt", "127.0.0.13")));
    EXPECT_EQ(UploadFirmware(firmware.path(), {"127.0.0.13", "admin", "admin"}, progress),
              TransferFtpFailed);
    EXPECT_EQ(Entries(Remote("RFA/Doc", "127.0.0.13")), QStringList{});
    EXPECT_TRUE(progress.shown.empty());
}

// A refused login fails before any clearing, so old.txt survives.
TEST_F(FirmwareUpload, RefusedLoginAndDroppedConnectionFail) {
    ASSERT_TRUE(WriteFile(Local("Doc/d.txt")));
    ASSERT_TRUE(WriteFile(Remote("RFA/Doc/old.txt")));
    EXPECT_EQ(UploadFirmware(firmware.path(), {"127.0.0.12", "admin", "wrong"}, progress),
              TransferFtpFailed);
    EXPECT_TRUE(QFile::exists(Remote("RFA/Doc/old.txt")));
    EXPECT_EQ(UploadFirmware(firmware.path(), {"127.0.0.14", "admin", "admin"}, progress),
              TransferFtpFailed);

    // A probe that reports no answer ends the upload with TransferNoAnswer rather than
    // TransferFtpFailed.
    TransferHooks silentNetwork;
    silentNetwork.probe = [](const QByteArray&, int) { return false; };
    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress, silentNetwork), TransferNoAnswer);
}

// Refused deletions do not end the session: the three folders with periods are tried with DELE and
// refused, old.txt is deleted, making four DELE, and all three files are stored under a single
// USER.
TEST_F(FirmwareUpload, RefusedDeletionsKeepTheOneConnection) {
    ASSERT_TRUE(WriteFile(Local("main.bin"), "main"));
    ASSERT_TRUE(WriteFile(Local("Doc/manual.pdf"), "manual"));
    ASSERT_TRUE(WriteFile(Local("Images/logo.bmp"), "logo"));
    // Folders with a period in their name cannot be deleted as files.
    for (const char* folder : {"RFA/Doc/old.d", "RFA/Doc/older.d", "RFA/Images/icons.v1"}) {
        ASSERT_TRUE(QDir().mkpath(Remote(folder)));
    }
    ASSERT_TRUE(WriteFile(Remote("RFA/Doc/old.txt")));

    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress), TransferDone);
    EXPECT_EQ(Entries(Remote("RFA/Doc")), (QStringList{"manual.pdf", "old.d", "older.d"}));
    EXPECT_EQ(ReadFile(Remote("RFA/Images/logo.bmp")), "logo");
    const QByteArrayList commands = devices->Commands("127.0.0.12");
    EXPECT_EQ(commands.count("USER"), 1);
    EXPECT_EQ(commands.count("DELE"), 4);
    EXPECT_EQ(commands.count("STOR"), 3);
}

// The upload to .14 is cut and reported as ConnectionLost; the remaining files fail without a
// second login, so USER appears once.
TEST_F(FirmwareUpload, LostConnectionFailsTheRestWithoutLoggingInAgain) {
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
        ASSERT_TRUE(WriteFile(Local(name)));
    }
    TransferFailure failure;
    TransferHooks hooks;
    hooks.failure = &failure;
    EXPECT_EQ(UploadFirmware(firmware.path(), {"127.0.0.14", "admin", "admin"}, progress, hooks),
              TransferFtpFailed);
    EXPECT_EQ(failure.reason, FailureReason::ConnectionLost);
    EXPECT_EQ(devices->Commands("127.0.0.14").count("USER"), 1);
    EXPECT_EQ(progress.StepBar().pos(), 1);  // the others failed their directory change
}

// Named pipes, a dangling symbolic link and a Unix socket sit beside the regular files; only
// main.bin and manual.pdf count toward the step bar and reach the device.
TEST_F(FirmwareUpload, OnlyRegularFilesAreSent) {
    ASSERT_TRUE(WriteFile(Local("main.bin"), "main"));
    ASSERT_TRUE(WriteFile(Local("Doc/manual.pdf"), "manual"));
    for (const char* pipe : {"pipe.bin", "Doc/pipe.pdf"}) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(Local(pipe)).constData(), 0600), 0);
    }
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(Local("broken.lnk")).constData()), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(Local("socket"));
    // sun_path is a fixed array, so the path must leave room for its terminating NUL before
    // strcpy.
    ASSERT_LT(socketPath.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::strcpy(address.sun_path, socketPath.constData());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress), TransferDone);
    ::close(listener);
    EXPECT_EQ(progress.StepBar().upper(), 2);
    // Doc and Images already exist on the simulated device; no pipe, link or socket name appears
    // beside main.bin.
    EXPECT_EQ(Entries(Remote("RFA")), (QStringList{"Doc", "Images", "main.bin"}));
    EXPECT_EQ(Entries(Remote("RFA/Doc")), QStringList{"manual.pdf"});
}

// Only the top-level images folder, whatever its case, asks for clearing; docs is not Doc. Each
// regular file maps to /RFA plus its relative path in its own case, with its size, however deep;
// empty folders add nothing, and a missing folder plans no files.
TEST(FirmwareSteps, ThePlanOfAFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("a"), "aa"));
    ASSERT_TRUE(WriteFile(dir.filePath("docs/b"), "b"));
    ASSERT_TRUE(WriteFile(dir.filePath("images/deep/er/c"), "ccc"));
    QDir().mkpath(dir.filePath("empty/too"));
    const FirmwarePlan plan = PlanFirmware(dir.path());
    EXPECT_EQ(plan.foldersToClear, std::vector<QByteArray>{"/RFA/Images/"});
    std::map<QByteArray, qint64> files;
    for (const SentFile& file : plan.files) {
        EXPECT_EQ(ReadFile(file.localPath).size(), file.size);
        files[file.remoteDirectory + file.remoteName] = file.size;
    }
    EXPECT_EQ(files, (std::map<QByteArray, qint64>{
                         {"/RFA/a", 2}, {"/RFA/docs/b", 1}, {"/RFA/images/deep/er/c", 3}}));
    EXPECT_TRUE(PlanFirmware(dir.filePath("missing")).files.empty());
    EXPECT_TRUE(firmware::CheckSubfolders(dir.path()).images);
    EXPECT_FALSE(firmware::CheckSubfolders(dir.path()).doc);
}

// plan.files.front() is the first file the walk sends; a folder made at its remote path makes its
// put fail with PutRefused, yet the five later files arrive intact and the step bar reaches 6, the
// failed file included.
TEST_F(FirmwareUpload, AFileThatFailsFirstInTheWalkKeepsEveryLaterFile) {
    for (const char* name : {"a.bin", "b.bin", "c.bin", "Doc/d.pdf", "Images/e.bmp", "f.bin"}) {
        ASSERT_TRUE(WriteFile(Local(name), name));
    }
    const FirmwarePlan plan = PlanFirmware(firmware.path());
    ASSERT_EQ(plan.files.size(), 6u);
    // The device holds a folder where the walk's first file goes, so its put fails.
    const SentFile& first = plan.files.front();
    // mid(1) drops the leading slash so the remote path is relative to the device root that Remote
    // expects.
    const QString blocked = QString::fromLatin1(first.remoteDirectory + first.remoteName).mid(1);
    ASSERT_TRUE(QDir().mkpath(Remote(blocked)));

    TransferFailure failure;
    TransferHooks hooks;
    hooks.failure = &failure;
    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress, hooks), TransferFtpFailed);
    EXPECT_EQ(failure.reason, FailureReason::PutRefused);
    for (size_t i = 1; i < plan.files.size(); ++i) {
        const SentFile& file = plan.files[i];
        const QString remote = QString::fromLatin1(file.remoteDirectory + file.remoteName).mid(1);
        EXPECT_EQ(ReadFile(Remote(remote)), ReadFile(file.localPath)) << remote.toStdString();
    }
    EXPECT_EQ(progress.StepBar().pos(), 6);
}

// Links are recorded in linksPassed and otherwise skipped: the readme link to a file outside is
// not sent, the link named Images makes no folder to clear, so kept.bmp survives, and the link to
// main.bin is not sent twice.
TEST_F(FirmwareUpload, SymbolicLinksAreNeverFollowed) {
    QTemporaryDir outside;
    ASSERT_TRUE(WriteFile(outside.filePath("secret"), "secret"));
    ASSERT_TRUE(WriteFile(outside.filePath("etc/passwd"), "root"));
    ASSERT_TRUE(WriteFile(Local("main.bin"), "main"));
    ASSERT_TRUE(WriteFile(Local("Doc/manual.pdf"), "manual"));
    const auto link = [&](const QString& target, const char* name) {
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(Local(name)).constData()) == 0;
    };
    ASSERT_TRUE(link(outside.filePath("secret"), "Doc/readme.txt"));
    ASSERT_TRUE(link(outside.filePath("etc"), "Images"));  // a link named IMAGES clears nothing
    ASSERT_TRUE(link(Local("main.bin"), "again.bin"));     // not even inside the folder

    const FirmwarePlan plan = PlanFirmware(firmware.path());
    EXPECT_EQ(plan.foldersToClear, std::vector<QByteArray>{"/RFA/Doc/"});
    QStringList passed(plan.linksPassed.begin(), plan.linksPassed.end());
    passed.sort();
    EXPECT_EQ(passed, (QStringList{Local("Doc/readme.txt"), Local("Images"), Local("again.bin")}));

    ASSERT_TRUE(WriteFile(Remote("RFA/Images/kept.bmp"), "kept"));
    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress), TransferDone);
    EXPECT_EQ(Entries(Remote("RFA")), (QStringList{"Doc", "Images", "main.bin"}));
    EXPECT_EQ(Entries(Remote("RFA/Doc")), QStringList{"manual.pdf"});
    EXPECT_EQ(Entries(Remote("RFA/Images")), QStringList{"kept.bmp"});
}

// Plans are built by hand so the file-count and byte limits are checked without creating that many
// files; the root folder is refused even with an empty plan, and each refusal's text names the
// limit it passed.
TEST(FirmwareSteps, FoldersBeyondTheLimitsAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("a"), "a"));
    EXPECT_TRUE(FirmwareFolderRefusal(dir.path(), PlanFirmware(dir.path())).isEmpty());
    EXPECT_FALSE(FirmwareFolderRefusal("/", {}).isEmpty());
    FirmwarePlan many;
    many.files.resize(kMaxFirmwareFiles + 1);
    EXPECT_TRUE(FirmwareFolderRefusal(dir.path(), many).contains("10000 files"));
    FirmwarePlan large;
    large.bytes = kMaxFirmwareBytes + 1;
    EXPECT_TRUE(FirmwareFolderRefusal(dir.path(), large).contains("bytes"));
}

namespace {

// Devices whose name listings hold more than names.
class ListedNames : public ::testing::Test {
protected:
    // The devices differ only in listings or permissions: .15 lists entries that are not plain
    // names of the folder, .16 lists whole lines, .17 answers normally and .18 has a read-only
    // Doc. Each test uploads the same two Doc files and one Images file.
    void SetUp() override {
        devices = std::make_unique<SimDevices>(
            QStringList{"127.0.0.15,listing=hostile", "127.0.0.16,listing=lines", "127.0.0.17",
                        "127.0.0.18,fault=read-only-doc"});
        ASSERT_TRUE(devices->ready());
        ASSERT_TRUE(WriteFile(firmware.filePath("Doc/manual.pdf"), "manual"));
        ASSERT_TRUE(WriteFile(firmware.filePath("Doc/guide.pdf"), "guide"));
        ASSERT_TRUE(WriteFile(firmware.filePath("Images/logo.bmp"), "logo"));
    }
    QString Remote(const QString& address, const QString& relative) {
        return devices->Path(address, relative);
    }
    TransferResult Upload(const char* address, const TransferHooks& hooks = {}) {
        return UploadFirmware(firmware.path(), {address, "admin", "admin"}, progress, hooks);
    }

    std::unique_ptr<SimDevices> devices;
    QTemporaryDir firmware;
    RecordingProgress progress;
};

}  // namespace

// Only names of the cleared folder reach DELE; the address book in RFA and b.pdf at the device
// root survive, and keep, having no period, stays.
TEST_F(ListedNames, EntriesThatAreNoNamesOfTheFolderAreNeverDeleted) {
    const char* device = "127.0.0.15";
    for (const char* file : {"RFA/Addrbook.cpe", "b.pdf", "RFA/Doc/old.txt", "RFA/Doc/keep"}) {
        ASSERT_TRUE(WriteFile(Remote(device, file)));
    }
    EXPECT_EQ(Upload(device), TransferDone);
    // libcurl reads a listing as text and ends a line at a lone CR, so the
    // listed "cr\r.pdf" comes as "cr" and ".pdf": a name of the folder, like
    // any other.
    EXPECT_EQ(devices->Arguments(device, "DELE"),
              (QByteArrayList{"/RFA/Doc/.pdf", "/RFA/Doc/old.txt", "/RFA/Images/.pdf"}));
    EXPECT_TRUE(QFile::exists(Remote(device, "RFA/Addrbook.cpe")));
    EXPECT_TRUE(QFile::exists(Remote(device, "b.pdf")));
    EXPECT_EQ(Entries(Remote(device, "RFA/Doc")), (QStringList{"guide.pdf", "keep", "manual.pdf"}));
}

TEST_F(ListedNames, ANameWithBlanksIsDeletedWholeOrByItsLastWord) {
    // A server that lists names: the whole name goes.
    for (const char* file : {"RFA/Doc/old manual.pdf", "RFA/Images/boot old.img"}) {
        ASSERT_TRUE(WriteFile(Remote("127.0.0.17", file)));
    }
    EXPECT_EQ(Upload("127.0.0.17"), TransferDone);
    EXPECT_EQ(Entries(Remote("127.0.0.17", "RFA/Doc")), (QStringList{"guide.pdf", "manual.pdf"}));
    EXPECT_EQ(Entries(Remote("127.0.0.17", "RFA/Images")), QStringList{"logo.bmp"});

    // A server that lists whole lines: the line is refused, its last word goes.
    ASSERT_TRUE(WriteFile(Remote("127.0.0.16", "RFA/Doc/old.pdf")));
    ASSERT_TRUE(WriteFile(Remote("127.0.0.16", "RFA/Images/old.png")));
    EXPECT_EQ(Upload("127.0.0.16"), TransferDone);
    EXPECT_EQ(Entries(Remote("127.0.0.16", "RFA/Doc")), (QStringList{"guide.pdf", "manual.pdf"}));
    EXPECT_EQ(Entries(Remote("127.0.0.16", "RFA/Images")), QStringList{"logo.bmp"});
    const QByteArrayList deleted = devices->Arguments("127.0.0.16", "DELE");
    // Two DELE per file: first the refused whole line, then its last word, so entry 0 is the line
    // and entry 1 the plain name.
    ASSERT_EQ(deleted.size(), 4);
    EXPECT_TRUE(deleted[0].endsWith(" old.pdf") && deleted[0].startsWith("/RFA/Doc/-rw"));
    EXPECT_EQ(deleted[1], "/RFA/Doc/old.pdf");
}

// Device .18 refuses every write in Doc with reply 550: both deletions and both puts land in
// refused, keyed here by detail so their order does not matter, while failure holds PutRefused.
TEST_F(ListedNames, EveryRefusedDeletionAndFileIsTold) {
    const char* device = "127.0.0.18";
    for (const char* file : {"RFA/Doc/a.txt", "RFA/Doc/b.txt", "RFA/Images/old.png"}) {
        ASSERT_TRUE(WriteFile(Remote(device, file)));
    }
    TransferFailure failure;
    std::vector<TransferFailure> refused;
    TransferHooks hooks;
    hooks.failure = &failure;
    hooks.refused = &refused;
    EXPECT_EQ(Upload(device, hooks), TransferFtpFailed);
    // The order holds: Images was cleared and refilled all the same.
    EXPECT_EQ(Entries(Remote(device, "RFA/Images")), QStringList{"logo.bmp"});
    std::map<QByteArray, QByteArray> told;
    for (const TransferFailure& refusal : refused) {
        told[refusal.detail] = ReasonName(refusal.reason);
        EXPECT_EQ(refusal.replyCode, 550);
    }
    EXPECT_EQ(told, (std::map<QByteArray, QByteArray>{{"/RFA/Doc/a.txt", "delete-refused"},
                                                       {"/RFA/Doc/b.txt", "delete-refused"},
                                                       {"/RFA/Doc/guide.pdf", "put-refused"},
                                                       {"/RFA/Doc/manual.pdf", "put-refused"}}));
    EXPECT_EQ(failure.reason, FailureReason::PutRefused);
}
