/*
 * GUI tests of accessibility. They walk every accessible text of the upgrade and download windows
 * to show that no password appears, and they check that every input of the four windows has an
 * accessible name. They also check that the four-part address control is a single tab stop, with
 * the arrows and "." moving between its parts. The last test shows that pressing a hidden launcher
 * button through its accessible action while a task window is open opens nothing.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "addressbook/CAddressBookDlg.h"
#include "app/CIPAddressCtrl.h"
#include "app/CLauncherDlg.h"
#include "resources/ResourceIds.h"
#include "support/AccessibleTree.h"
#include "support/ListRows.h"
#include "support/ModalWindows.h"
#include "transfer/CDownloadDlg.h"
#include "upgrade/CUpgradeDlg.h"
#include "upgrade/DeviceList.h"

namespace {

const QStringList kPasswords{"Xq7secretA", "Zr9hiddenB", "Wk3privateC"};

// The texts of a window that hold one of the passwords.
QStringList Leaks(QWidget* window) {
    // A text is added once for each password it contains.
    QStringList leaks;
    for (const QString& text : AllAccessibleTexts(window)) {
        for (const QString& password : kPasswords) {
            if (text.contains(password)) {
                leaks << text;
            }
        }
    }
    return leaks;
}

}  // namespace

TEST(Accessibility, NoTextOfTheUpgradeWindowHoldsAPassword) {
    QTemporaryDir dir;
    const QString list = dir.filePath("devices.vgl");
    SaveDeviceList(list, {{"127.0.0.2", "admin", kPasswords[0].toLatin1()},
                          {"127.0.0.3", "op", kPasswords[1].toLatin1()}});
    CUpgradeDlg dlg;
    dlg.m_strDeviceListPath = list;
    // OnInitDialog is called after m_strDeviceListPath is set, and the two saved rows come before
    // the typed one.
    dlg.OnInitDialog();
    dlg.show();
    // A typed row, and a loaded row selected so that its password fills the field.
    dlg.m_ctlAddress->SetAddress({127, 0, 0, 4});
    dlg.PasswordEdit()->setText(kPasswords[2]);
    dlg.OnAdd();
    // Selecting row 0 puts its stored password into the password field. That field's text must
    // then not show up in any accessible text.
    SelectRows(dlg.m_ctlList, {0});
    ASSERT_EQ(dlg.PasswordEdit()->text(), kPasswords[0]);
    // The typed row is row 2, after the two loaded rows, and it keeps its password.
    ASSERT_EQ(dlg.Row(2).password, kPasswords[2].toLatin1());

    QTreeWidget* list_ = dlg.m_ctlList;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list_);
    ASSERT_NE(table, nullptr);
    // The list must expose a table interface so that its rows and cells can be walked.
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 3);
    // This shows that the walk reaches the cells, so an empty leak list is meaningful.
    EXPECT_TRUE(AllAccessibleTexts(&dlg).contains("127.0.0.3")) << "the walk reaches the cells";
    EXPECT_EQ(Leaks(&dlg), QStringList{});
}

TEST(Accessibility, NoTextOfTheDownloadWindowHoldsAPassword) {
    CDownloadDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    dlg.PasswordEdit()->setText(kPasswords[1]);
    EXPECT_EQ(Leaks(&dlg), QStringList{});
}

TEST(Accessibility, EveryInputOfTheFourWindowsHasAName) {
    std::vector<std::unique_ptr<CDialog>> windows;
    // The windows are constructed but never initialized or shown, and findChildren finds their
    // widgets anyway.
    windows.push_back(std::make_unique<CLauncherDlg>(""));
    windows.push_back(std::make_unique<CUpgradeDlg>());
    windows.push_back(std::make_unique<CAddressBookDlg>());
    windows.push_back(std::make_unique<CDownloadDlg>());
    for (const auto& window : windows) {
        QList<QWidget*> inputs;
        for (auto* edit : window->findChildren<QLineEdit*>()) {
            inputs << edit;
        }
        for (auto* list : window->findChildren<QTreeWidget*>()) {
            inputs << list;
        }
        for (auto* address : window->findChildren<CIPAddressCtrl*>()) {
            inputs << address;
        }
        // Every window must have buttons, so a window with no widgets cannot pass with an empty
        // input list.
        ASSERT_FALSE(window->findChildren<QPushButton*>().isEmpty());
        for (QWidget* input : inputs) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(input);
            ASSERT_NE(iface, nullptr);
            EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty())
                << window->windowTitle().toStdString() << ": "
                << input->metaObject()->className();
        }
    }

    CUpgradeDlg upgrade;
    auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    // Each of the four address parts is named with its position out of four.
    EXPECT_EQ(name(upgrade.m_ctlAddress->Field(0)), "IP Address, part 1 of 4");
    EXPECT_EQ(name(upgrade.m_ctlAddress->Field(3)), "IP Address, part 4 of 4");
    EXPECT_EQ(name(upgrade.UserIdEdit()), "User ID");
    EXPECT_EQ(name(upgrade.PasswordEdit()), "Password");
    EXPECT_EQ(name(upgrade.m_ctlList), "Devices");
    CAddressBookDlg editor;
    EXPECT_EQ(name(editor.TelephoneEdit()), "Telephone");
    EXPECT_EQ(name(editor.GatewayPortEdit()), "Port");
    EXPECT_EQ(name(editor.m_ctlGatewayAddress->Field(1)), "IP Address, part 2 of 4");
}

namespace {

QWidget* TabFrom(QWidget* window, QWidget* from, bool back = false) {
    // Focus is set on from before the key is sent, and the result is read from the window's
    // focusWidget.
    from->setFocus();
    QTest::keyClick(from, back ? Qt::Key_Backtab : Qt::Key_Tab,
                    back ? Qt::ShiftModifier : Qt::NoModifier);
    return window->focusWidget();
}

}  // namespace

TEST(Accessibility, TheAddressControlIsOneTabStop) {
    CUpgradeDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    CIPAddressCtrl* address = dlg.m_ctlAddress;
    for (int part = 0; part < 4; ++part) {
        // Tab from any of the four parts goes to the User ID edit and skips the remaining parts.
        EXPECT_EQ(TabFrom(&dlg, address->Field(part)), dlg.UserIdEdit()) << part;
    }
    // Back-tab from User ID lands on the first part, not the last.
    EXPECT_EQ(TabFrom(&dlg, dlg.UserIdEdit(), true), address->Field(0));
    // Back-tab from a middle part leaves the control altogether.
    EXPECT_NE(TabFrom(&dlg, address->Field(2), true)->parentWidget(), address);

    // "." and the arrows move inside it.
    address->Field(0)->setFocus();
    QTest::keyClicks(address->Field(0), "10");
    // After "10", Right at the end of the first part moves to the second part.
    QTest::keyClick(address->Field(0), Qt::Key_Right);
    EXPECT_EQ(dlg.focusWidget(), address->Field(1));
    QTest::keyClick(address->Field(1), Qt::Key_Left);
    EXPECT_EQ(dlg.focusWidget(), address->Field(0));
    // Left comes back to the first part with the cursor after its two digits.
    EXPECT_EQ(address->Field(0)->cursorPosition(), 2);
    QTest::keyClick(address->Field(0), '.');
    EXPECT_EQ(dlg.focusWidget(), address->Field(1));
}

TEST(Accessibility, AHiddenButtonPressedWhileATaskWindowIsOpenDoesNothing) {
    QTemporaryDir dir;
    CLauncherDlg launcher("");
    launcher.OnInitDialog();
    // The download button is hidden, yet its accessible action can still be fired.
    QWidget* hidden = launcher.ButtonById(ids::BtnAddressBookDownload);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(hidden);
    ASSERT_NE(iface->actionInterface(), nullptr);

    // A download window that opens over the upgrade window is recorded and closed.
    bool downloadOpened = false;
    // Every 5 ms the timer checks whether a download window has become the active modal window,
    // notes it and rejects it, so it cannot block the test.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* download = qobject_cast<CDownloadDlg*>(QApplication::activeModalWidget())) {
            downloadOpened = true;
            download->reject();
        }
    });
    watch.start();
    bool pressed = false;
    // Once the upgrade window is shown, the hidden button is pressed through accessibility while
    // that window stays open.
    WhenShown<CUpgradeDlg>([&](CUpgradeDlg*) {
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(400);  // the press is animated
        pressed = true;
    });
    // The temporary folder is given as the next file name that the upgrade flow asks for.
    platform::testing::SetNextFileName(dir.path());
    launcher.ButtonById(ids::BtnFirmwareUpgrade)->click();
    // pressed shows that the handler ran while the upgrade window was shown.
    ASSERT_TRUE(pressed);
    EXPECT_FALSE(downloadOpened);
}
