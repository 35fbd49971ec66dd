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

QStringList Entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

const DeviceEntry kDevice{"127.0.0.12", "admin", "admin"};

class FirmwareUpload : public ::testing::Test {
protected:
    void SetUp() override {
        devices = std::make_unique<SimDevices>(QStringList{
            "127.0.0.12", "127.0.0.13,fault=no-images", "127.0.0.14,fault=drop-upload"});
        ASSERT_TRUE(devices->ready());
    }
    QString Remote(const QString& relative, const QString& address = "127.0.0.12") {
        return devices->Path(address, relative);
    }
    QString Local(const QString& relative) { return firmware.filePath(relative); }

    std::unique_ptr<SimDevices> devices;
    QTemporaryDir firmware;
    RecordingProgress progress;
};

}  // namespace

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

TEST_F(FirmwareUpload, LowerCaseDocFolderClearsDocButUploadsInItsOwnCase) {
    ASSERT_TRUE(WriteFile(Local("doc/a.txt"), "a"));
    ASSERT_TRUE(WriteFile(Remote("RFA/Doc/old.txt")));
    QDir().mkpath(Remote("RFA/doc"));
    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress), TransferDone);
    EXPECT_EQ(Entries(Remote("RFA/Doc")), QStringList{});
    EXPECT_EQ(ReadFile(Remote("RFA/doc/a.txt")), "a");
}

TEST_F(FirmwareUpload, EmptyTreeSendsNothingButStillClears) {
    QDir().mkpath(Local("IMAGES"));
    ASSERT_TRUE(WriteFile(Remote("RFA/Images/old.png")));
    progress.SetLine1("Connecting...");
    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress), TransferDone);
    EXPECT_TRUE(progress.shown.empty());
    EXPECT_EQ(progress.StepBar().upper(), 0);
    EXPECT_EQ(Entries(Remote("RFA/Images")), QStringList{});
}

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

TEST_F(FirmwareUpload, FolderToClearMissingOnTheDeviceStopsTheDevice) {
    ASSERT_TRUE(WriteFile(Local("Doc/d.txt")));
    ASSERT_TRUE(WriteFile(Local("Images/i.bmp")));
    ASSERT_TRUE(WriteFile(Remote("RFA/Doc/old.txt", "127.0.0.13")));
    EXPECT_EQ(UploadFirmware(firmware.path(), {"127.0.0.13", "admin", "admin"}, progress),
              TransferFtpFailed);
    EXPECT_EQ(Entries(Remote("RFA/Doc", "127.0.0.13")), QStringList{});
    EXPECT_TRUE(progress.shown.empty());
}

TEST_F(FirmwareUpload, RefusedLoginAndDroppedConnectionFail) {
    ASSERT_TRUE(WriteFile(Local("Doc/d.txt")));
    ASSERT_TRUE(WriteFile(Remote("RFA/Doc/old.txt")));
    EXPECT_EQ(UploadFirmware(firmware.path(), {"127.0.0.12", "admin", "wrong"}, progress),
              TransferFtpFailed);
    EXPECT_TRUE(QFile::exists(Remote("RFA/Doc/old.txt")));
    EXPECT_EQ(UploadFirmware(firmware.path(), {"127.0.0.14", "admin", "admin"}, progress),
              TransferFtpFailed);

    TransferHooks silentNetwork;
    silentNetwork.probe = [](const QByteArray&, int) { return false; };
    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress, silentNetwork), TransferNoAnswer);
}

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
    ASSERT_LT(socketPath.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::strcpy(address.sun_path, socketPath.constData());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    EXPECT_EQ(UploadFirmware(firmware.path(), kDevice, progress), TransferDone);
    ::close(listener);
    EXPECT_EQ(progress.StepBar().upper(), 2);
    EXPECT_EQ(Entries(Remote("RFA")), (QStringList{"Doc", "Images", "main.bin"}));
    EXPECT_EQ(Entries(Remote("RFA/Doc")), QStringList{"manual.pdf"});
}

TEST(FirmwareSteps, ListedNames) {
    struct Case {
        QByteArray entry, name;
    };
    const Case cases[] = {
        {"logo.bmp  ", "logo.bmp"},
        {"-rw-r--r--   1 owner group  1024 Jan 01 12:00 logo.bmp", "logo.bmp"},
        {"my file.bin", "file.bin"},
        {"Old", "Old"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firmware::ListedName(c.entry), c.name) << c.entry.constData();
    }
}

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
