/*
 * Opens the program's windows and checks where they land against the screen's available area.
 * Every window's frame and title bar must fit on the screen. An editor too large for the screen
 * must open inside it, holding its full natural-size page in a scroll area. The progress window
 * must stand just under the upgrade window's menu bar, and help must open beside the launcher.
 * Each test reads geometry only after the window is exposed, and skips a check where the screen
 * makes it meaningless.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <QStyle>
#include <QTreeWidget>
#include <memory>

#include "addressbook/CAddressBookDlg.h"
#include "app/CAboutDlg.h"
#include "app/CLauncherDlg.h"
#include "app/Help.h"
#include "support/TestFiles.h"
#include "transfer/CDownloadDlg.h"
#include "upgrade/CUpgradeDlg.h"

// Where windows open. Run at the desktop's scale and, as further ctest
// entries, at QT_SCALE_FACTOR=2 and on a 1024x600 screen at scales 1 and 1.5,
// where the address book editor outgrows the screen.

TEST(Placement, EveryWindowOpensWithItsTitleBarOnTheScreen) {
    // Each window is paired with a name so a failure says which one landed wrong.
    std::vector<std::pair<const char*, std::unique_ptr<CDialog>>> windows;
    windows.emplace_back("launcher", std::make_unique<CLauncherDlg>(""));
    windows.emplace_back("address book editor", std::make_unique<CAddressBookDlg>());
    windows.emplace_back("upgrade window", std::make_unique<CUpgradeDlg>());
    windows.emplace_back("download window", std::make_unique<CDownloadDlg>());
    windows.emplace_back("About box", std::make_unique<CAboutDlg>());
    for (auto& [name, window] : windows) {
        window->OnInitDialog();
        window->show();
        // ASSERT ends the whole test if any window never becomes exposed, since its geometry would
        // mean nothing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QRect work = window->screen()->availableGeometry();
        const QRect client = window->geometry();
        // The offscreen windows wear a thin frame; a desktop's has a title bar.
        const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // Example: with the work area starting at y 0 and a 20-pixel title bar, the client area
        // must start at y 20 or lower.
        EXPECT_GE(client.top() - titleBar, work.top()) << name;
        EXPECT_TRUE(work.contains(client)) << name << " at " << client.x() << "," << client.y()
                                           << " " << client.width() << "x" << client.height();
        window->hide();
    }
}

TEST(Placement, TheEditorsListShowsWholeWhenTheWindowScrolls) {
    CAddressBookDlg editor;
    editor.OnInitDialog();
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    auto* scroller = editor.findChild<QScrollArea*>();
    // No scroll area means the editor fit the screen and was not wrapped, so there is nothing to
    // check.
    if (!scroller) {
        GTEST_SKIP() << "the editor fits this screen";
    }
    // Where the screen is wide enough for the page and a scroll bar beside it,
    // the list's right border lies inside the part of the page in view.
    const int bar = editor.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Example: a page 900 pixels wide with 16-pixel scroll bars needs a screen at least 932 pixels
    // wide.
    if (editor.screen()->availableGeometry().width() < scroller->widget()->width() + 2 * bar) {
        GTEST_SKIP() << "the screen is narrower than the editor";
    }
    const QTreeWidget* list = editor.findChild<QTreeWidget*>();
    // Maps the list's last pixel column into the page's coordinates, where the viewport's width
    // bounds what is in view.
    const int right = list->mapTo(scroller->widget(), QPoint(list->width() - 1, 0)).x();
    EXPECT_LT(right, scroller->viewport()->width());
}

TEST(Placement, AWindowLargerThanTheScreenOpensInsideIt) {
    CAddressBookDlg editor;
    editor.OnInitDialog();
    // The natural size is read after OnInitDialog but before show, so no fitting to the screen has
    // changed it yet.
    const QSize natural = editor.size();
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QRect work = editor.screen()->availableGeometry();
    EXPECT_TRUE(work.contains(editor.frameGeometry()))
        << work.width() << "x" << work.height() << " holds " << editor.width() << "x"
        << editor.height();
    // Only when the natural size does not fit from the work area's corner must the page be in a
    // scroll area. Otherwise the window keeps exactly its natural size.
    if (!work.contains(QRect(work.topLeft(), natural))) {
        auto* scroller = editor.findChild<QScrollArea*>();
        ASSERT_NE(scroller, nullptr);
        // The scrolled page keeps the natural size, so nothing is squeezed to fit.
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
    // Refresh is what shows the progress window, so its position is read only after it.
    upgrade.m_dlgProgress.Refresh();
    const auto* menu = upgrade.findChild<QMenuBar*>();
    ASSERT_NE(menu, nullptr);
    const QPoint below = menu->mapToGlobal(QPoint(0, menu->height()));
    // The progress window's left edge lines up with the upgrade window's client origin, and its
    // top with the bottom of the menu bar, both in screen coordinates.
    EXPECT_EQ(upgrade.m_dlgProgress.pos(), QPoint(upgrade.mapToGlobal(QPoint(0, 0)).x(), below.y()));
    upgrade.m_dlgProgress.Hide();
}

TEST(Placement, HelpOpensBesideTheLauncher) {
    // The help page sits in the application's folder and is named after the application; the page
    // written below carries the anchor for topic 100.
    const QString helpFile = QCoreApplication::applicationDirPath() + "/" +
                             QCoreApplication::applicationName() + ".html";
    ASSERT_TRUE(WriteFile(helpFile, "<p><a name=\"topic100\">Help</a></p>"));
    CLauncherDlg launcher("");
    launcher.OnInitDialog();
    launcher.show();
    launcher.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&launcher));
    WinHelp();
    // The page is removed right after WinHelp has opened it, so it does not outlive the test.
    QFile::remove(helpFile);
    QWidget* help = nullptr;
    // If more than one visible help window exists, the last one found is kept.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "HelpWindow" && window->isVisible()) {
            help = window;
        }
    }
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), QCoreApplication::applicationName() + " Help");
    const QRect work = launcher.screen()->availableGeometry();
    // Overlap counts as a failure only when both frames fit side by side in the work area's width.
    if (launcher.frameGeometry().width() + help->frameGeometry().width() <= work.width()) {
        EXPECT_FALSE(help->frameGeometry().intersects(launcher.frameGeometry()));
    }
    help->close();
}
