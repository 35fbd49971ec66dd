#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "addressbook/CAddressBookDlg.h"
#include "app/Help.h"
#include "app/CLauncherDlg.h"
#include "support/TestFiles.h"
#include "upgrade/CUpgradeDlg.h"

// Where windows open. Run at the desktop's scale and, as a second ctest entry,
// at QT_SCALE_FACTOR=2, where the address book editor outgrows the screen.

TEST(Placement, AWindowLargerThanTheScreenOpensInsideIt) {
    CAddressBookDlg editor;
    editor.OnInitDialog();
    const QSize natural = editor.size();
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QRect work = editor.screen()->availableGeometry();
    EXPECT_TRUE(work.contains(editor.frameGeometry()))
        << work.width() << "x" << work.height() << " holds " << editor.width() << "x"
        << editor.height();
    if (!work.contains(QRect(work.topLeft(), natural))) {
        auto* scroller = editor.findChild<QScrollArea*>();
        ASSERT_NE(scroller, nullptr);
        EXPECT_EQ(scroller->widget()->size(), natural);
        // Every field is still there, inside the scrolled page.
        EXPECT_TRUE(scroller->widget()->isAncestorOf(editor.TelephoneEdit()));
    } else {
        EXPECT_EQ(editor.size(), natural);
    }
}

TEST(Placement, TheProgressWindowStandsBelowTheMenuBar) {
    CUpgradeDlg upgrade;
    upgrade.OnInitDialog();
    upgrade.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&upgrade));
    upgrade.m_dlgProgress.Reset();
    upgrade.m_dlgProgress.Refresh();
    const auto* menu = upgrade.findChild<QMenuBar*>();
    ASSERT_NE(menu, nullptr);
    const QPoint below = menu->mapToGlobal(QPoint(0, menu->height()));
    EXPECT_EQ(upgrade.m_dlgProgress.pos(), QPoint(upgrade.mapToGlobal(QPoint(0, 0)).x(), below.y()));
    upgrade.m_dlgProgress.Hide();
}

TEST(Placement, HelpOpensBesideTheLauncher) {
    const QString helpFile = QCoreApplication::applicationDirPath() + "/" +
                             QCoreApplication::applicationName() + ".html";
    ASSERT_TRUE(WriteFile(helpFile, "<p><a name=\"topic100\">Help</a></p>"));
    CLauncherDlg launcher("");
    launcher.OnInitDialog();
    launcher.show();
    launcher.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&launcher));
    WinHelp();
    QFile::remove(helpFile);
    QWidget* help = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "HelpWindow" && window->isVisible()) {
            help = window;
        }
    }
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), QCoreApplication::applicationName() + " Help");
    const QRect work = launcher.screen()->availableGeometry();
    if (launcher.frameGeometry().width() + help->frameGeometry().width() <= work.width()) {
        EXPECT_FALSE(help->frameGeometry().intersects(launcher.frameGeometry()));
    }
    help->close();
}
