/*
 * Checks behaviour shared by the address book window and the upgrade window through one table of
 * cases. Each case writes a fresh file, makes the window on it and says how to reach the window's
 * tree list. Every test loops over kWindows, calls OnInitDialog before looking at the window, and
 * tags each expectation with the case name so a failure names its window. DialogFolders hooks the
 * platform's file-dialog callback to record where each dialog starts, and removes the hook when it
 * is destroyed.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "addressbook/AddressBookFile.h"
#include "addressbook/CAddressBookDlg.h"
#include "app/Platform.h"
#include "support/ModalWindows.h"
#include "upgrade/CUpgradeDlg.h"
#include "upgrade/DeviceList.h"

namespace {

// The folder each file dialog starts in, in the order they showed.
class DialogFolders {
public:
    // The callback captures this, so the object must outlive every dialog shown while the hook is
    // in place.
    DialogFolders() {
        platform::testing::OnFileDialog(
            [this](const QFileDialog& dialog) { m_folders << dialog.directory().absolutePath(); });
    }
    // Clearing the hook keeps dialogs shown after this object is gone from writing into it.
    ~DialogFolders() { platform::testing::OnFileDialog(nullptr); }
    // Returns the folders gathered so far and leaves the list empty, so a later call sees only
    // dialogs shown after this one.
    QStringList Take() { return std::exchange(m_folders, {}); }

private:
    QStringList m_folders;
};

struct ListWindowCase {
    const char* name;
    const char* extension;
    // Makes the window on a file that it loads as it opens.
    std::function<CListWindow*(const QString& file)> open;
    // The static_cast is valid only on a window made by the same case's open, which is how every
    // test pairs them.
    std::function<QTreeWidget*(CListWindow*)> list;
};

const ListWindowCase kWindows[] = {
    {"address book", ".cpe",
     [](const QString& file) {
         // An empty address book is enough: the window needs a real file of its type to load.
         WriteAddressBook({}, file);
         auto* window = new CAddressBookDlg;
         window->m_strStartupFile = file;
         return window;
     },
     [](CListWindow* window) { return static_cast<CAddressBookDlg*>(window)->m_ctlRecordList; }},
    {"upgrade", ".vgl",
     [](const QString& file) {
         // A single device row gives the upgrade window a valid list to load.
         SaveDeviceList(file, {{"10.0.0.1", "a", "b"}});
         auto* window = new CUpgradeDlg;
         window->m_strDeviceListPath = file;
         return window;
     },
     [](CListWindow* window) { return static_cast<CUpgradeDlg*>(window)->m_ctlList; }},
};

}  // namespace

TEST(ListWindows, HeadersAreInertButReadInTheNormalColour) {
    QTemporaryDir dir;
    for (const ListWindowCase& c : kWindows) {
        // The unique_ptr deletes the window at the end of each pass, so the next case starts with
        // no window of the last one alive.
        std::unique_ptr<CListWindow> window(c.open(dir.filePath(QString("list") + c.extension)));
        window->OnInitDialog();
        window->show();
        QHeaderView* header = c.list(window.get())->header();
        // The header stays enabled so its titles keep the normal colour; that it ignores the mouse
        // is checked by the clicks below instead.
        EXPECT_TRUE(header->isEnabled()) << c.name;

        QSignalSpy clicked(header, &QHeaderView::sectionClicked);
        const int width = header->sectionSize(1);
        // Example: section 1 starting at x 100 with width 80 gives a click at x 140, well away
        // from either border.
        const int middle = header->sectionViewportPosition(1) + width / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(middle, 5));
        EXPECT_EQ(clicked.count(), 0) << c.name;
        // No click has turned sorting on, so no arrow is drawn either.
        EXPECT_FALSE(header->isSortIndicatorShown()) << c.name;

        // Dragging the border between two titles leaves the widths as they are.
        const int border = header->sectionViewportPosition(1) + width - 1;
        // One pixel inside the right edge of section 1 is where a resize grip would catch the
        // press; the drag then moves 40 pixels to the right.
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, 5));
        QTest::mouseMove(header->viewport(), QPoint(border + 40, 5));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 40, 5));
        EXPECT_EQ(header->sectionSize(1), width) << c.name;
    }
}

// The four dialogs must start in first, second, second, first. The first save starts where the
// window's file lives. The open with no name starts where that save went and leaves the folder
// unchanged, as the next open shows. Opening start in first moves the last file back there, so the
// final save starts in first.
TEST(ListWindows, FileDialogsStartInTheFolderOfTheLastFile) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("first");
    QDir(dir.path()).mkpath("second");
    const QString first = dir.filePath("first");
    const QString second = dir.filePath("second");
    for (const ListWindowCase& c : kWindows) {
        DialogFolders folders;
        std::unique_ptr<CListWindow> window(c.open(first + "/start" + c.extension));
        window->OnInitDialog();
        // Saved where the window's file came from, the save dialog started there.
        platform::testing::SetNextFileName(second + "/saved" + c.extension);
        window->OnSave();
        platform::testing::SetNextFileName("");
        window->OnOpen();
        platform::testing::SetNextFileName(first + "/start" + c.extension);
        window->OnOpen();
        platform::testing::SetNextFileName("");
        window->OnSave();
        EXPECT_EQ(folders.Take(), (QStringList{first, second, second, first})) << c.name;
        // Clears whatever messages the saves and opens showed, so the next case starts with none.
        TakeMessages();
    }
}

TEST(ListWindows, GrowWithTheirListsAndNeverShrinkBelowTheirLayout) {
    QTemporaryDir dir;
    for (const ListWindowCase& c : kWindows) {
        std::unique_ptr<CListWindow> window(c.open(dir.filePath(QString("grow") + c.extension)));
        window->OnInitDialog();
        window->show();
        QTreeWidget* list = c.list(window.get());
        const QSize laidOut = window->size();
        const QSize listSize = list->size();
        // The minimum size is the size the layout chose, so the window can never be made smaller
        // than its layout.
        EXPECT_EQ(window->minimumSize(), laidOut) << c.name;
        window->resize(laidOut + QSize(200, 300));
        // Growth goes to the list one for one: the window grows by 200x300 and the list grows by
        // exactly 200x300.
        EXPECT_EQ(list->size(), listSize + QSize(200, 300)) << c.name;
        window->resize(laidOut);
        // Back at the laid-out size, the list returns to its first size, so resizing leaves no
        // drift.
        EXPECT_EQ(list->size(), listSize) << c.name;
    }
}
