/*
 * Checks where the program's file and folder dialogs start. DialogStartFolder falls back to the
 * desktop for an empty, missing or kernel pseudo-file-system path, the folder picker starts on the
 * desktop or else at home, and each kind of file comes back to the folder it was last read from or
 * written to. The OwnHome fixture points HOME at a fresh temporary folder for each test, so a
 * desktop exists only once a test creates it, and puts HOME back afterwards. WatchDialogs installs
 * a hook that records the starting folder of every dialog shown after it, and TearDown removes
 * that hook so it cannot outlive the test.
 */
#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "addressbook/CAddressBookDlg.h"
#include "app/CLauncherDlg.h"
#include "app/DialogFolders.h"
#include "app/Platform.h"
#include "support/ModalWindows.h"
#include "support/TestFiles.h"
#include "upgrade/CUpgradeDlg.h"

namespace {

// A home folder of the test's own, with or without a desktop in it.
class OwnHome : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME is saved before it is replaced so TearDown can restore it; TakeMessages discards
        // messages left by earlier tests, which the message counts checked later depend on.
        m_earlierHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        TakeMessages();
    }
    void TearDown() override {
        qputenv("HOME", m_earlierHome);
        // Removing the hook here matters because it captures this fixture, which is gone once the
        // test ends.
        platform::testing::OnFileDialog(nullptr);
    }
    // Only a path: tests that need a desktop create it with mkpath, and tests that want the home
    // fallback leave it out.
    QString Desktop() const { return home.filePath("Desktop"); }

    // The folder each following file dialog starts in.
    QStringList& WatchDialogs() {
        // Entries are only ever appended, so a test that wants a fresh count clears started
        // itself.
        platform::testing::OnFileDialog(
            [this](const QFileDialog& dialog) { started << dialog.directory().absolutePath(); });
        return started;
    }

    // Created per fixture instance and removed with it, so each test starts from an empty home.
    QTemporaryDir home;
    QStringList started;

private:
    QByteArray m_earlierHome;
};

}  // namespace

TEST_F(OwnHome, StartFoldersAvoidPseudoFileSystems) {
    ASSERT_TRUE(QDir().mkpath(Desktop()));
    QTemporaryDir ordinary;
    const struct {
        QString wanted;
        QString expected;
    } cases[] = {
        {"", Desktop()},
        {"/proc", Desktop()},
        {"/proc/self", Desktop()},
        {"/sys/kernel", Desktop()},
        {"/dev", Desktop()},
        {ordinary.filePath("missing"), Desktop()},
        {ordinary.path(), ordinary.path()},
    };
    for (const auto& c : cases) {
        // Each wanted path is streamed into the failure message so a failing case names itself.
        EXPECT_EQ(DialogStartFolder(c.wanted), c.expected) << c.wanted.toStdString();
    }
    EXPECT_TRUE(IsPseudoFolder("/proc/1"));
    EXPECT_FALSE(IsPseudoFolder(ordinary.path()));
}

TEST_F(OwnHome, TheFolderPickerStartsOnTheDesktopOrElseAtHome) {
    // The first picker runs before Desktop exists and so starts at home; creating Desktop makes
    // the second start there, which gives the two expected entries in order.
    WatchDialogs();
    platform::BrowseForFolder("Select the folder to upload");
    ASSERT_TRUE(QDir().mkpath(Desktop()));
    platform::BrowseForFolder("Select the folder to upload");
    EXPECT_EQ(started, (QStringList{home.path(), Desktop()}));
}

// A save into /proc fails with a Stop message, and the Open and Save dialogs that follow must not
// start in /proc.
TEST_F(OwnHome, AFailedSaveInProcLeavesTheNextDialogsOutOfIt) {
    ASSERT_TRUE(QDir().mkpath(Desktop()));
    CUpgradeDlg upgrade;
    upgrade.OnInitDialog();
    CAddressBookDlg editor;
    editor.OnInitDialog();
    // Installed only after both windows are initialised, so only the dialogs from the loop are
    // recorded.
    WatchDialogs();
    for (CListWindow* window : std::initializer_list<CListWindow*>{&upgrade, &editor}) {
        platform::testing::SetNextFileName("/proc/x.vgl");
        window->OnSave();
        ASSERT_EQ(platform::testing::Messages().size(), 1u);
        EXPECT_EQ(platform::testing::Messages()[0].icon, platform::Icon::Stop);
        // Clearing the messages here keeps the size check at exactly one on the second window's
        // pass.
        TakeMessages();
        window->OnOpen();
        window->OnSave();
    }
    // Two windows times three dialogs each (the failed save, then Open, then Save) give six
    // starting folders, all of them the desktop.
    EXPECT_EQ(started, QStringList(6, Desktop()));
}

TEST_F(OwnHome, FileDialogsNeverReadAFileToChooseItsIcon) {
    // Reading /proc/kmsg blocks (as root) until the kernel logs something; the
    // dialog's icon provider is asked about it beside this thread, so that a
    // read that never returns fails the test instead of hanging it.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // Proves the hook ran at all, so a passing answer cannot come from a dialog that was never
    // shown.
    bool asked = false;
    platform::testing::OnFileDialog([&](const QFileDialog& dialog) {
        const QAbstractFileIconProvider* icons = dialog.iconProvider();
        ASSERT_NE(icons, nullptr);
        asked = true;
        // The thread holds its own copy of the shared flag, so the flag stays valid even if the
        // thread is still stuck in a read after the test ends; detaching means a blocked thread is
        // never waited on.
        std::thread([icons, answered] {
            const QFileInfo kmsg("/proc/kmsg");
            icons->icon(kmsg);
            icons->type(kmsg);
            *answered = true;
        }).detach();
        // Polls at most 100 times at 10 ms, so about one second, before letting the dialog go on.
        for (int waited = 0; waited < 1000 && !*answered; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    platform::OpenFileName(nullptr, QString(), "Any (*)|*|", "/proc");
    EXPECT_TRUE(asked);
    EXPECT_TRUE(*answered) << "the icon provider read a file";
}

// Books, device lists and firmware each live in their own temporary folder, so every recorded
// start identifies which kind of file it came from.
TEST_F(OwnHome, EachKindOfFileStartsWhereTheUserLastWasWithIt) {
    ASSERT_TRUE(QDir().mkpath(Desktop()));
    QTemporaryDir books, lists, firmware;
    ASSERT_TRUE(WriteFile(firmware.filePath("fw2/main.bin")));
    CLauncherDlg launcher("");
    launcher.OnInitDialog();
    WatchDialogs();
    {
        CAddressBookDlg editor;
        editor.OnInitDialog();
        platform::testing::SetNextFileName(books.filePath("site.cpe"));
        editor.OnSave();
        CUpgradeDlg upgrade;
        upgrade.OnInitDialog();
        platform::testing::SetNextFileName(lists.filePath("site.vgl"));
        upgrade.OnSave();
    }
    QString sent;
    // The hook reads the upgrade window's source while it is shown, proving the picked folder
    // reached it.
    WhenShown<CUpgradeDlg>([&](CUpgradeDlg* upgrade) { sent = upgrade->m_strSourcePath; });
    platform::testing::SetNextFileName(firmware.filePath("fw2"));
    launcher.OnFirmwareUpgrade();
    EXPECT_EQ(sent, firmware.filePath("fw2"));
    // Earlier dialogs are dropped so only the reopened windows' starts are compared.
    started.clear();

    // Windows opened later, and the other kinds' dialogs, each start where
    // their own kind was last read or written.
    CAddressBookDlg editor;
    editor.OnInitDialog();
    CUpgradeDlg upgrade;
    upgrade.OnInitDialog();
    editor.OnOpen();
    upgrade.OnOpen();
    upgrade.OnSave();
    // A cancelled picker still records where it started.
    platform::testing::SetNextFileName({});  // the picker is cancelled
    launcher.OnFirmwareUpgrade();
    // The editor's Open starts in books, the upgrade window's Open and Save both start in lists,
    // and the firmware picker starts in the folder that holds the fw2 folder chosen last.
    EXPECT_EQ(started,
              (QStringList{books.path(), lists.path(), lists.path(), firmware.path()}));
    EXPECT_TRUE(TakeMessages().isEmpty());
}
