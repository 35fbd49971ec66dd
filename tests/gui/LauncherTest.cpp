/*
 * Exercises the launcher window and the help window that it and the other windows open. The
 * Launcher fixture clears registration and pending messages before each test; its tests check the
 * visible buttons, what a file named on the command line does, that each upgrade window receives
 * the launcher's device list, and that an unusable source or a cancelled picker opens nothing. The
 * HelpFile fixture copies the help page beside the executable and afterwards removes it and closes
 * any help windows. Its tests check that F1 reuses one non-modal help window, which stays usable
 * beside a modal upgrade window.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "addressbook/AddressBookFile.h"
#include "addressbook/CAddressBookDlg.h"
#include "app/CAboutDlg.h"
#include "app/CLauncherDlg.h"
#include "resources/ResourceIds.h"
#include "support/ModalWindows.h"
#include "support/RegisteredTypes.h"
#include "support/TestFiles.h"
#include "upgrade/CUpgradeDlg.h"
#include "upgrade/DeviceList.h"

namespace {

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration is cleared so that Registered reports only what this test's launcher did.
        ForgetRegistration();
        TakeMessages();
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Launcher, ShowsFirmwareUpgradeHelpAndExitOnly) {
    CLauncherDlg launcher("");
    launcher.OnInitDialog();
    launcher.show();
    EXPECT_EQ(launcher.windowTitle(), "Varnel Pro");
    // Only these three buttons are shown, each with its caption.
    const std::pair<int, const char*> visible[] = {
        {ids::BtnFirmwareUpgrade, "Firmware Upgrade"}, {ids::CmdHelp, "Help"}, {ids::IdOk, "Exit"}};
    for (const auto& [id, caption] : visible) {
        ASSERT_TRUE(launcher.ButtonById(id)) << caption;
        EXPECT_TRUE(launcher.ButtonById(id)->isVisible()) << caption;
        EXPECT_EQ(launcher.ButtonById(id)->text(), caption);
    }
    // The address-book buttons exist but are hidden and take no focus, so tabbing never lands on
    // them.
    for (int id :
         {ids::BtnAddressBookManagement, ids::BtnAddressBookUpgrade, ids::BtnAddressBookDownload}) {
        EXPECT_FALSE(launcher.ButtonById(id)->isVisible()) << id;
        EXPECT_EQ(launcher.ButtonById(id)->focusPolicy(), Qt::NoFocus) << id;
    }
    EXPECT_EQ(launcher.focusWidget(), launcher.ButtonById(ids::BtnFirmwareUpgrade));
    launcher.ButtonById(ids::IdOk)->click();
    EXPECT_FALSE(launcher.isVisible());
    // Exit closes the launcher as accepted.
    EXPECT_EQ(launcher.result(), QDialog::Accepted);
}

TEST_F(Launcher, CommandLineFiles) {
    ASSERT_TRUE(WriteFile(dir.filePath("with blanks/list.vgl")));
    ASSERT_TRUE(WriteFile(dir.filePath("old.files/readme")));
    ASSERT_TRUE(WriteFile(dir.filePath("notes.txt")));
    // registers says whether the launcher is expected to register on that command line, and
    // deviceList is the list it should take up.
    struct Case {
        const char* name;
        QString commandLine;
        QString message;
        bool registers;
        QString deviceList;
    };
    // No file, a missing file or a folder gives no message and registration; a recognised list,
    // even with blanks or in quotes, skips it; the dot in "old.files" shows the extension is
    // judged from the file name alone.
    const Case cases[] = {
        {"no file", "", "", true, ""},
        {"missing file", dir.filePath("missing.cpe"), "", true, ""},
        {"a folder", dir.path(), "", true, ""},
        {"device list with blanks", dir.filePath("with blanks/list.vgl"), "", false,
         dir.filePath("with blanks/list.vgl")},
        {"quoted device list", "\"" + dir.filePath("with blanks/list.vgl") + "\"", "", false,
         dir.filePath("with blanks/list.vgl")},
        {"dot in a folder name", dir.filePath("old.files/readme"), "Formato non riconosciuto!",
         false, ""},
        {"other extension", dir.filePath("notes.txt"), "Formato non riconosciuto!", false, ""},
    };
    for (const Case& c : cases) {
        // Reset per case so one case's registration is not counted in the next.
        ForgetRegistration();
        CLauncherDlg launcher(c.commandLine);
        launcher.OnInitDialog();
        EXPECT_EQ(TakeMessages(), c.message.isEmpty() ? QStringList{} : QStringList{c.message})
            << c.name;
        EXPECT_EQ(Registered(), c.registers) << c.name;
        EXPECT_EQ(launcher.m_strDeviceListPath, c.deviceList) << c.name;
    }
}

TEST_F(Launcher, AddressBookOnTheCommandLineOpensTheEditorFirst) {
    AddressBook book;
    book.gatewayAddress = {10, 0, 0, 1};
    book.records = {{"10.0.0.9", 1720, "123"}};
    const QString path = dir.filePath("Book.CPE");
    WriteAddressBook(book, path);

    CLauncherDlg launcher("\"" + path + "\"");
    bool edited = false;
    // This hook runs while the editor is shown during OnInitDialog, before the launcher itself is
    // shown.
    WhenShown<CAddressBookDlg>([&](CAddressBookDlg* editor) {
        edited = true;
        EXPECT_FALSE(launcher.isVisible());
        EXPECT_TRUE(editor->m_strStartupFile.isEmpty());
        ASSERT_EQ(editor->Book().records.size(), 1u);
        EXPECT_EQ(editor->Book().records[0].telephoneNumber, "123");
    });
    launcher.OnInitDialog();
    EXPECT_TRUE(edited);
    // Opening a file from the command line does not register.
    EXPECT_FALSE(Registered());
    EXPECT_TRUE(TakeMessages().isEmpty());
}

TEST_F(Launcher, EveryUpgradeWindowGetsTheDeviceList) {
    const QString list = dir.filePath("devices.vgl");
    SaveDeviceList(list, {{"127.0.0.2", "admin", "pw"}, {"127.0.0.3", "", ""}});
    QDir().mkpath(dir.filePath("firmware"));

    CLauncherDlg launcher(list);
    launcher.OnInitDialog();
    // Two runs show the list is passed to every firmware window, not only the first.
    for (int run = 0; run < 2; ++run) {
        platform::testing::SetNextFileName(dir.filePath("firmware"));
        bool opened = false;
        WhenShown<CUpgradeDlg>([&](CUpgradeDlg* upgrade) {
            opened = true;
            EXPECT_EQ(upgrade->m_nMode, UpgradeMode::Firmware);
            EXPECT_EQ(upgrade->m_strSourcePath, dir.filePath("firmware"));
            EXPECT_EQ(upgrade->windowTitle(), "Firmware Upgrade");
            ASSERT_EQ(upgrade->RowCount(), 2);
            EXPECT_EQ(upgrade->Row(0), (DeviceEntry{"127.0.0.2", "admin", "pw"}));
        });
        launcher.ButtonById(ids::BtnFirmwareUpgrade)->click();
        EXPECT_TRUE(opened) << run;
    }

    WriteAddressBook(AddressBook{}, dir.filePath("Addrbook.cpe"));
    platform::testing::SetNextFileName(dir.filePath("Addrbook.cpe"));
    bool opened = false;
    WhenShown<CUpgradeDlg>([&](CUpgradeDlg* upgrade) {
        opened = true;
        EXPECT_EQ(upgrade->m_nMode, UpgradeMode::AddressBook);
        EXPECT_EQ(upgrade->windowTitle(), "Address Book Upgrade");
        // The address-book upgrade window gets the same two rows.
        EXPECT_EQ(upgrade->RowCount(), 2);
    });
    launcher.ButtonById(ids::BtnAddressBookUpgrade)->click();
    EXPECT_TRUE(opened);
}

TEST_F(Launcher, ASourceThatWouldHarmEveryDeviceOpensNoUpgradeWindow) {
    CLauncherDlg launcher("");
    launcher.OnInitDialog();
    ASSERT_TRUE(WriteFile(dir.filePath("stub.cpe"), QByteArray(100, 'x')));
    const struct {
        int button;
        QString source;
        QString says;
    } cases[] = {
        {ids::BtnAddressBookUpgrade, dir.filePath("stub.cpe"),
         dir.filePath("stub.cpe") + " is not an address book: 100 bytes"},
        {ids::BtnFirmwareUpgrade, "/", "/ is the root of a file system"},
    };
    for (const auto& c : cases) {
        bool opened = false;
        // A window that did open modally would block click; the timer rejects it within about 5 ms
        // so the test records the fault instead of hanging.
        QTimer watch;  // closes an upgrade window that should not have opened
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* upgrade = qobject_cast<CUpgradeDlg*>(QApplication::activeModalWidget())) {
                opened = true;
                upgrade->reject();
            }
        });
        watch.start(5);
        platform::testing::SetNextFileName(c.source);
        launcher.ButtonById(c.button)->click();
        const QStringList messages = TakeMessages();
        ASSERT_EQ(messages.size(), 1) << c.source.toStdString();
        EXPECT_TRUE(messages[0].startsWith(c.says)) << messages[0].toStdString();
        EXPECT_FALSE(opened);
        // Neither a refused source nor the watch leaves a modal window behind.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(Launcher, CancelledPickerOpensNothing) {
    CLauncherDlg launcher("");
    launcher.OnInitDialog();
    platform::testing::SetNextFileName("");
    launcher.ButtonById(ids::BtnFirmwareUpgrade)->click();
    platform::testing::SetNextFileName("");
    launcher.ButtonById(ids::BtnAddressBookUpgrade)->click();
    // With the picker cancelled, neither button leaves a modal window or a message.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(TakeMessages().isEmpty());
}

TEST_F(Launcher, HiddenButtonsOpenTheAddressBookWindows) {
    CLauncherDlg launcher("");
    launcher.OnInitDialog();
    bool edited = false;
    WhenShown<CAddressBookDlg>(
        [&](CAddressBookDlg* editor) { edited = editor->Book().records.empty(); });
    // click works on a hidden button, so the hidden button's handler can still be reached.
    launcher.ButtonById(ids::BtnAddressBookManagement)->click();
    EXPECT_TRUE(edited);
}

namespace {

// Only visible windows named HelpWindow count, so a help window that has been closed drops out.
QList<QWidget*> HelpWindows() {
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "HelpWindow" && window->isVisible()) {
            windows << window;
        }
    }
    return windows;
}

}  // namespace

TEST_F(Launcher, HelpOpensTheHelpFileOrSaysItCannot) {
    const QString helpFile = QCoreApplication::applicationDirPath() + "/" +
                             QCoreApplication::applicationName() + ".html";
    // With no help page beside the executable, Help must report that it cannot launch.
    QFile::remove(helpFile);
    CLauncherDlg launcher("");
    launcher.OnInitDialog();
    launcher.show();
    launcher.ButtonById(ids::CmdHelp)->click();
    EXPECT_EQ(TakeMessages(), QStringList{"Failed to launch help."});
    EXPECT_EQ(HelpWindows().value(0), nullptr);

    // The page is copied from the source tree into the folder where the help is looked for.
    ASSERT_TRUE(QFile::copy(VARNEL_SOURCE_DIR "/resources/help/varnel.html", helpFile));
    launcher.ButtonById(ids::CmdHelp)->click();
    QWidget* help = HelpWindows().value(0);
    ASSERT_NE(help, nullptr);
    help->close();

    // F1 in any window asks for the same help.
    CAddressBookDlg editor;
    editor.OnInitDialog();
    editor.show();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The key goes to a line edit inside the editor, so F1 works from any widget that has focus.
    QApplication::sendEvent(editor.TelephoneEdit(), &f1);
    help = HelpWindows().value(0);
    ASSERT_NE(help, nullptr);
    help->close();
    QFile::remove(helpFile);
}

namespace {

// F1 as the desktop delivers it to a window: not to a window a modal one blocks.
void PressF1(QWidget* window) { QTest::keyClick(window->windowHandle(), Qt::Key_F1); }

class HelpFile : public Launcher {
protected:
    void SetUp() override {
        Launcher::SetUp();
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(VARNEL_SOURCE_DIR "/resources/help/varnel.html", path));
    }
    // Help windows are closed so the next test counts from none.
    void TearDown() override {
        for (QWidget* help : HelpWindows()) {
            help->close();
        }
        QFile::remove(path);
    }
    const QString path = QCoreApplication::applicationDirPath() + "/" +
                         QCoreApplication::applicationName() + ".html";
};

}  // namespace

TEST_F(HelpFile, OneWindowBesideTheWorkAtTopic100) {
    CAddressBookDlg editor;
    editor.OnInitDialog();
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.TelephoneEdit()->setFocus();

    PressF1(&editor);
    ASSERT_EQ(HelpWindows().size(), 1);
    QWidget* help = HelpWindows().front();
    EXPECT_EQ(help->windowModality(), Qt::NonModal);
    auto* browser = help->findChild<QTextBrowser*>();
    // The scroll position right after opening is taken as where topic 100 is shown.
    const int topic = browser->verticalScrollBar()->value();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    PressF1(help);
    PressF1(help);
    // Repeated F1 from the help window itself opens no second window.
    EXPECT_EQ(HelpWindows(), QList<QWidget*>{help});

    // The window it was opened from still takes typing.
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    QTest::keyClick(editor.windowHandle(), '1');
    QTest::keyClick(editor.windowHandle(), '2');
    EXPECT_EQ(editor.TelephoneEdit()->text(), "12");

    // Another request brings the same window back to topic 100.
    browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
    PressF1(&editor);
    EXPECT_EQ(HelpWindows(), QList<QWidget*>{help});
    EXPECT_EQ(browser->verticalScrollBar()->value(), topic);
    EXPECT_TRUE(TakeMessages().isEmpty());
}

// Counts the times its object is blocked by a modal window.
class BlockCounter : public QObject {
public:
    // Counts WindowBlocked events, which Qt sends when a modal window blocks the watched window.
    int blocked = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        blocked += event->type() == QEvent::WindowBlocked;
        // Answering false lets every event through, so counting does not change the window's
        // behaviour.
        return false;
    }
};

TEST_F(HelpFile, UsableBesideAModalWindow) {
    CLauncherDlg launcher("");
    launcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&launcher));
    PressF1(&launcher);
    ASSERT_EQ(HelpWindows().size(), 1);
    BlockCounter counter, launcherCounter;
    HelpWindows().front()->installEventFilter(&counter);
    launcher.installEventFilter(&launcherCounter);
    bool scrolled = false;
    // This runs while the modal upgrade window is up: the launcher is blocked but the help window
    // is not, and F1 from the upgrade window brings back that same help window, which still
    // scrolls.
    WhenShown<CUpgradeDlg>([&](CUpgradeDlg* upgrade) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(upgrade));
        // The help opened from the launcher stays usable as the window opens.
        EXPECT_EQ(counter.blocked, 0);
        EXPECT_GT(launcherCounter.blocked, 0);
        // The help window opened before the modal one is the one that comes.
        QWidget* help = HelpWindows().front();
        PressF1(upgrade);
        ASSERT_EQ(HelpWindows(), QList<QWidget*>{help});
        ASSERT_TRUE(QTest::qWaitForWindowActive(help));
        auto* browser = help->findChild<QTextBrowser*>();
        browser->setFocus();
        const int before = browser->verticalScrollBar()->value();
        QTest::keyClick(help->windowHandle(), Qt::Key_PageDown);
        scrolled = browser->verticalScrollBar()->value() > before;
    });
    // The picker returns the temporary folder, so the upgrade window opens and the hook runs.
    platform::testing::SetNextFileName(dir.path());
    launcher.ButtonById(ids::BtnFirmwareUpgrade)->click();
    EXPECT_TRUE(scrolled);
}

TEST_F(Launcher, TheFolderPickerShowsItsInstruction) {
    CLauncherDlg launcher("");
    QStringList shown;
    platform::testing::OnFileDialog([&](const QFileDialog& dialog) {
        shown << dialog.windowTitle();
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        // The picker runs in folder mode and does not start at the root folder.
        EXPECT_NE(dialog.directory().absolutePath(), "/");
    });
    platform::testing::SetNextFileName("");
    launcher.ButtonById(ids::BtnFirmwareUpgrade)->click();
    platform::testing::OnFileDialog(nullptr);
    EXPECT_EQ(shown, (QStringList{"Select the folder to upload"}));
}

TEST_F(Launcher, AboutBoxOpensTheMakersSite) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About Varnel Pro");
    // Cleared first so exactly one opened address counts.
    platform::testing::OpenedUrls().clear();
    // The button is found by its object name, which is its id written as a number.
    about.findChild<QPushButton*>(QString::number(ids::BtnMakerSite))->click();
    ASSERT_EQ(platform::testing::OpenedUrls().size(), 1u);
    EXPECT_EQ(platform::testing::OpenedUrls()[0], QUrl("https://example.com/"));
}
