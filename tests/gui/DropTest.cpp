/*
 * Checks how the launcher and upgrade windows take files dragged from a file manager. Drop builds
 * URL mime data, sends a drag-enter and, only if that was accepted, a drop, then runs pending
 * events so the window's deferred reaction has happened before the test looks. The launcher takes
 * one device list or address book; the upgrade window takes one firmware folder, device list or
 * address book depending on its mode. A file refused after a drop is reported by message, and a
 * refused source leaves the current one unchanged.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "addressbook/AddressBookFile.h"
#include "addressbook/CAddressBookDlg.h"
#include "app/CLauncherDlg.h"
#include "resources/ResourceIds.h"
#include "support/ModalWindows.h"
#include "support/TestFiles.h"
#include "upgrade/CUpgradeDlg.h"
#include "upgrade/DeviceList.h"

namespace {

// Drags the local paths onto a window and drops them there, as a file manager
// does; answers whether the window took the drag.
bool Drop(QWidget& window, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    data.setUrls(urls);
    // Horizontally centred and four pixels above the bottom edge, so the point is inside the
    // window whatever its size.
    const QPoint inside(window.width() / 2, window.height() - 4);
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A refused drag-enter means the window would never be offered the drop, which is the "not
    // taken at all" case the tests check.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QCoreApplication::processEvents();  // what the drop does comes after it
    return drop.isAccepted();
}

class Drops : public ::testing::Test {
protected:
    // Discards earlier messages so each test's message checks see only its own.
    void SetUp() override { TakeMessages(); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Drops, TheLauncherTakesUpADroppedFileAsItsCommandLine) {
    CLauncherDlg launcher("");
    launcher.OnInitDialog();
    EXPECT_TRUE(launcher.acceptDrops());

    // The upper-case extension shows the extension is matched regardless of case.
    const QString list = dir.filePath("Site.VGL");
    SaveDeviceList(list, {{"10.0.0.1", "admin", "admin"}});
    EXPECT_TRUE(Drop(launcher, {list}));
    EXPECT_EQ(launcher.m_strDeviceListPath, list);

    AddressBook book;
    book.records = {{"10.0.0.9", 1720, "123"}};
    const QString bookPath = dir.filePath("Addrbook.cpe");
    WriteAddressBook(book, bookPath);
    size_t records = 0;
    WhenShown<CAddressBookDlg>(
        [&](CAddressBookDlg* editor) { records = editor->Book().records.size(); });
    EXPECT_TRUE(Drop(launcher, {bookPath}));
    EXPECT_EQ(records, 1u);

    // Another kind of file is refused as on the command line; a folder, or
    // several files at once, are not taken at all.
    ASSERT_TRUE(WriteFile(dir.filePath("notes.txt")));
    // The drag is taken, so Drop answers true, and the refusal comes afterwards as a message.
    EXPECT_TRUE(Drop(launcher, {dir.filePath("notes.txt")}));
    EXPECT_EQ(TakeMessages(), QStringList{"Formato non riconosciuto!"});
    EXPECT_FALSE(Drop(launcher, {dir.path()}));
    EXPECT_FALSE(Drop(launcher, {list, bookPath}));
    // Neither refused drop replaced the device list taken earlier.
    EXPECT_EQ(launcher.m_strDeviceListPath, list);
}

TEST_F(Drops, AFolderDroppedOnTheUpgradeWindowIsWhatItSends) {
    const QString first = dir.filePath("fw1");
    const QString second = dir.filePath("fw2");
    ASSERT_TRUE(WriteFile(first + "/main.bin"));
    ASSERT_TRUE(WriteFile(second + "/main.bin"));
    CUpgradeDlg upgrade;
    // Firmware mode is what makes a folder the accepted kind of source.
    upgrade.m_nMode = UpgradeMode::Firmware;
    upgrade.m_strSourcePath = first;
    upgrade.OnInitDialog();
    upgrade.show();
    EXPECT_TRUE(upgrade.acceptDrops());

    EXPECT_TRUE(Drop(upgrade, {second}));
    EXPECT_EQ(upgrade.m_strSourcePath, second);
    // The tooltip of the list command ends with the new source, written with the platform's
    // separators.
    EXPECT_TRUE(upgrade.Commands().Action(ids::CmdUpgradeList)->toolTip().endsWith(
        "\nSends " + QDir::toNativeSeparators(second)));
    EXPECT_TRUE(TakeMessages().isEmpty());

    // A folder that would harm every device is refused, and the source stays.
    EXPECT_TRUE(Drop(upgrade, {"/"}));
    EXPECT_EQ(upgrade.m_strSourcePath, second);
    const QStringList messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("/ is the root of a file system")) << messages[0].toStdString();

    // A file is no firmware folder; a device list opens as Open opens it.
    EXPECT_FALSE(Drop(upgrade, {second + "/main.bin"}));
    const QString list = dir.filePath("site.vgl");
    SaveDeviceList(list, {{"10.0.0.1", "admin", "admin"}, {"10.0.0.2", "admin", "admin"}});
    // The dropped list fills the two rows but does not touch the firmware source.
    EXPECT_TRUE(Drop(upgrade, {list}));
    EXPECT_EQ(upgrade.RowCount(), 2);
    EXPECT_EQ(upgrade.m_strSourcePath, second);
}

TEST_F(Drops, TheAddressBookUpgradeWindowTakesAnAddressBookFile) {
    const QString kept = dir.filePath("kept.cpe");
    // Upper-case extension, as on the launcher.
    const QString dropped = dir.filePath("dropped.CPE");
    WriteAddressBook(AddressBook{}, kept);
    WriteAddressBook(AddressBook{}, dropped);
    // A 100-byte file with the right extension but the wrong size for an address book.
    ASSERT_TRUE(WriteFile(dir.filePath("stub.cpe"), QByteArray(100, 'x')));
    CUpgradeDlg upgrade;
    upgrade.m_nMode = UpgradeMode::AddressBook;
    upgrade.m_strSourcePath = kept;
    upgrade.OnInitDialog();
    upgrade.show();

    // In address-book mode a folder is refused at drag-enter.
    EXPECT_FALSE(Drop(upgrade, {dir.path()}));
    EXPECT_TRUE(Drop(upgrade, {dir.filePath("stub.cpe")}));
    const QStringList messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(dir.filePath("stub.cpe") +
                                       " is not an address book: 100 bytes"))
        << messages[0].toStdString();
    // The stub was refused, so the earlier address book is still the source.
    EXPECT_EQ(upgrade.m_strSourcePath, kept);
    EXPECT_TRUE(Drop(upgrade, {dropped}));
    EXPECT_EQ(upgrade.m_strSourcePath, dropped);
}
