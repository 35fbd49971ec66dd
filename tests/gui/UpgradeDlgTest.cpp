#include <gtest/gtest.h>

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include "app/CIPAddressCtrl.h"
#include "resources/ResourceIds.h"
#include "support/FileSizeLimit.h"
#include "support/ListRows.h"
#include "support/ModalWindows.h"
#include "support/TestFiles.h"
#include "upgrade/CUpgradeDlg.h"
#include "upgrade/DeviceList.h"

namespace {

class UpgradeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TakeMessages();
        // No network is touched: Check Connections marks every row reachable, which
        // EveryEditingCommandClearsTheStatusIcons relies on when it expects StatusReachable.
        dlg.m_hooks.probe = [](const QByteArray&, int) { return true; };
        dlg.OnInitDialog();
        dlg.show();
    }

    void Type(const FormAddress& address, const QString& user, const QString& password) {
        for (int i = 0; i < 4; ++i) {
            dlg.m_ctlAddress->Field(i)->setText(address[i] ? QString::number(*address[i]) : "");
        }
        dlg.UserIdEdit()->setText(user);
        dlg.PasswordEdit()->setText(password);
    }
    void AddDevices(int count) {
        for (int i = 0; i < count; ++i) {
            Type(FilledAddress({10, 0, 0, static_cast<uint8_t>(i + 1)}),
                 "u" + QString::number(i + 1), "p" + QString::number(i + 1));
            // Add inserts before the first selected row, so without clearing the selection a row
            // selected by an earlier step would make the new device go in the middle instead of at
            // the end.
            dlg.m_ctlList->clearSelection();
            dlg.OnAdd();
        }
    }
    void Select(std::initializer_list<int> rows) { SelectRows(dlg.m_ctlList, rows); }
    QStringList Column(int column) { return ColumnTexts(dlg.m_ctlList, column); }

    CUpgradeDlg dlg;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(UpgradeWindow, StartsEmptyWithTheCaptionOfItsMode) {
    EXPECT_EQ(dlg.windowTitle(), "Firmware Upgrade");
    EXPECT_EQ(dlg.RowCount(), 0);
    EXPECT_TRUE(dlg.m_ctlList->isColumnHidden(4));
    CUpgradeDlg addressBook;
    addressBook.m_nMode = UpgradeMode::AddressBook;
    addressBook.OnInitDialog();
    EXPECT_EQ(addressBook.windowTitle(), "Address Book Upgrade");
}

TEST_F(UpgradeWindow, AddAppendsOrGoesBeforeTheFirstSelectedRow) {
    AddDevices(5);
    EXPECT_EQ(Column(0), (QStringList{"1", "2", "3", "4", "5"}));
    // Adding with rows 1 and 3 selected inserts the new row at index 1. The number column is
    // renumbered 1 to 6, the selection moves with its rows to 2 and 4, and the password column
    // shows one star for each of the six characters of "secret".
    Select({1, 3});
    Type(FilledAddress({192, 168, 1, 1}), "new", "secret");
    dlg.OnAdd();
    EXPECT_EQ(Column(0), (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(Column(1)[1], "192.168.1.1");
    EXPECT_EQ(Column(3)[1], "******");
    EXPECT_EQ(dlg.SelectedRows(), (QList<int>{2, 4}));
    // The fields show the first selected row, the former second.
    EXPECT_EQ(dlg.UserIdEdit()->text(), "u2");
}

TEST_F(UpgradeWindow, ModifyReplacesOnlyTheFirstSelectedRow) {
    AddDevices(4);
    // With nothing selected, Modify leaves every row as it was.
    Type(FilledAddress({1, 1, 1, 1}), "x", "y");
    dlg.m_ctlList->clearSelection();
    dlg.OnModify();
    EXPECT_EQ(Column(2), (QStringList{"u1", "u2", "u3", "u4"}));

    Select({1, 2});
    Type(FilledAddress({1, 1, 1, 1}), "x", "y");
    dlg.OnModify();
    // With rows 1 and 2 selected, only row 1 takes the typed values; numbering is unchanged and
    // only row 2 is selected afterwards.
    EXPECT_EQ(Column(2), (QStringList{"u1", "x", "u3", "u4"}));
    EXPECT_EQ(Column(0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(dlg.SelectedRows(), QList<int>{2});
}

TEST_F(UpgradeWindow, DeleteRemovesEverySelectedRowAndRenumbers) {
    AddDevices(5);
    // Deleting rows 0, 2 and 4 of five keeps u2 and u4, which are renumbered 1 and 2.
    Select({0, 2, 4});
    dlg.OnDelete();
    EXPECT_EQ(Column(2), (QStringList{"u2", "u4"}));
    EXPECT_EQ(Column(0), (QStringList{"1", "2"}));
}

TEST_F(UpgradeWindow, AddressRulesAndTheRowLimit) {
    // An address with only its first two parts typed is accepted and its empty parts stored as 0.
    Type({192, 168, {}, {}}, "", "");
    dlg.OnAdd();
    EXPECT_EQ(Column(1), QStringList{"192.168.0.0"});
    // An address with no part typed is refused with "Invalid params!"; no row is added and the
    // typed user stays in its field.
    Type({}, "u", "p");
    dlg.OnAdd();
    EXPECT_EQ(TakeMessages(), QStringList{"Invalid params!"});
    EXPECT_EQ(dlg.RowCount(), 1);
    EXPECT_EQ(dlg.UserIdEdit()->text(), "u");

    SaveDeviceList(dir.filePath("253.vgl"),
                   std::vector<DeviceEntry>(253, DeviceEntry{"10.1.1.1", "a", "b"}));
    platform::testing::SetNextFileName(dir.filePath("253.vgl"));
    // Loading 253 rows from a file puts the list one below its limit: one more Add reaches 254
    // silently, and the next is refused with "Maximum number of items reached!".
    dlg.OnOpen();
    ASSERT_EQ(dlg.RowCount(), 253);
    Type(FilledAddress({10, 0, 0, 1}), "", "");
    dlg.m_ctlList->clearSelection();
    dlg.OnAdd();
    EXPECT_EQ(dlg.RowCount(), 254);
    EXPECT_TRUE(TakeMessages().isEmpty());
    dlg.OnAdd();
    EXPECT_EQ(dlg.RowCount(), 254);
    EXPECT_EQ(TakeMessages(), QStringList{"Maximum number of items reached!"});
}

TEST_F(UpgradeWindow, EveryEditingCommandClearsTheStatusIcons) {
    SaveDeviceList(dir.filePath("list.vgl"), {{"10.0.0.1", "a", "b"}, {"10.0.0.2", "c", "d"}});
    struct Case {
        const char* name;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"Add", [&] { dlg.OnAdd(); }},
        {"Modify",
         [&] {
             Select({0});
             dlg.OnModify();
         }},
        {"Delete",
         [&] {
             Select({0});
             dlg.OnDelete();
         }},
        {"Reset fields", [&] { dlg.OnResetFields(); }},
        {"New", [&] { dlg.OnNew(); }},
        {"Open",
         [&] {
             platform::testing::SetNextFileName(dir.filePath("list.vgl"));
             dlg.OnOpen();
         }},
        {"Save",
         [&] {
             platform::testing::SetNextFileName(dir.filePath("saved.vgl"));
             dlg.OnSave();
         }},
        {"cancelled Save",
         [&] {
             platform::testing::SetNextFileName("");
             dlg.OnSave();
         }},
    };
    // Every case first reopens the two-row list and runs Check Connections, because cases such as
    // Delete and New change the rows and each case must start with the icons shown.
    for (const Case& c : cases) {
        platform::testing::SetNextFileName(dir.filePath("list.vgl"));
        dlg.OnOpen();
        dlg.Commands().Trigger(ids::CmdCheckConnections);
        ASSERT_TRUE(dlg.m_bStatusShown);
        ASSERT_EQ(dlg.RowStatus(0), StatusReachable);
        // A valid new address is typed so that Add and Modify have acceptable input.
        Type(FilledAddress({10, 9, 9, 9}), "", "");
        c.command();
        EXPECT_FALSE(dlg.m_bStatusShown) << c.name;
        for (int row = 0; row < dlg.RowCount(); ++row) {
            EXPECT_EQ(dlg.RowStatus(row), StatusNone) << c.name;
        }
    }
    // Opening with a cancelled file dialog and merely selecting a row change nothing, so the icons
    // stay and no message appears.
    dlg.Commands().Trigger(ids::CmdCheckConnections);
    platform::testing::SetNextFileName("");
    dlg.OnOpen();
    Select({1});
    EXPECT_TRUE(dlg.m_bStatusShown);
    EXPECT_EQ(dlg.RowStatus(1), StatusReachable);
    EXPECT_TRUE(TakeMessages().isEmpty());
}

TEST_F(UpgradeWindow, OpenAndSaveKeepEveryByte) {
    // Written on a PC with another code page: bytes that are no UTF-8 text.
    const std::vector<DeviceEntry> rows{{"10.0.0.1", "op\xE9rateur", "m\xF6t de passe"},
                                        {"not dotted", "", ""},
                                        {"10.0.0.3", "admin", QByteArray(300, 'k')}};
    const QString original = dir.filePath("original.vgl");
    SaveDeviceList(original, rows);
    platform::testing::SetNextFileName(original);
    dlg.OnOpen();
    ASSERT_EQ(dlg.RowCount(), 3);
    // Twelve stars for a twelve-character password, and 300 for a 300-byte one: the column shows
    // one star per character, with no cap.
    EXPECT_EQ(Column(3)[0], "************");
    EXPECT_EQ(Column(3)[2], QString(300, '*'));
    // They read as Windows-1252, in the list and in the fields.
    EXPECT_EQ(Column(2)[0], QString::fromUtf8("op\xC3\xA9rateur"));

    // Selecting a row and modifying it unchanged keeps its bytes too.
    Select({0});
    EXPECT_EQ(dlg.UserIdEdit()->text(), QString::fromUtf8("op\xC3\xA9rateur"));
    EXPECT_EQ(dlg.PasswordEdit()->text(), QString::fromUtf8("m\xC3\xB6t de passe"));
    // Modifying the row with its fields untouched, then saving, yields a file identical to the
    // original, so reading the bytes into the fields and writing them back loses nothing.
    dlg.OnModify();
    platform::testing::SetNextFileName(dir.filePath("copy.vgl"));
    dlg.OnSave();
    EXPECT_EQ(ReadFile(dir.filePath("copy.vgl")), ReadFile(original));
    EXPECT_TRUE(TakeMessages().isEmpty());

    // Selecting a row whose address is not dotted fills what the split yields.
    Select({1});
    EXPECT_EQ(dlg.m_ctlAddress->Fields(), FilledAddress({0, 0, 0, 0}));
}

TEST_F(UpgradeWindow, ChangedTextsAreWindows1252WhereTheyFitElseUtf8) {
    const QString original = dir.filePath("original.vgl");
    SaveDeviceList(original, {{"10.0.0.1", "op\xE9rateur", "pw"}});
    platform::testing::SetNextFileName(original);
    dlg.OnOpen();
    // Each case types a user id and gives the bytes the row must then hold; cases whose stored
    // bytes equal the typed UTF-8 bytes are the ones kept as UTF-8.
    const struct {
        const char* typedUtf8;
        QByteArray stored;
    } cases[] = {
        {"op\xC3\xA9rateurs", "op\xE9rateurs"},
        {"\xE2\x82\xAC 5", "\x80 5"},
        {"caf\xC3\xA9 \xC5\x91", "caf\xC3\xA9 \xC5\x91"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        Select({0});
        dlg.UserIdEdit()->setText(QString::fromUtf8(c.typedUtf8));
        dlg.OnModify();
        EXPECT_EQ(dlg.Row(0).userId, c.stored) << c.typedUtf8;
        // Selecting the row again must show exactly what was typed, so both stored forms read back
        // to the same text.
        Select({0});
        EXPECT_EQ(dlg.UserIdEdit()->text(), QString::fromUtf8(c.typedUtf8));
    }
}

TEST_F(UpgradeWindow, UserIdAndPasswordHaveNoLengthLimit) {
    const QString original = dir.filePath("long.vgl");
    // 70000 characters for both user id and password; the field shows all of them and the saved
    // copy equals the original byte for byte, so neither the field nor the file shortens them.
    SaveDeviceList(original, {{"10.0.0.1", QByteArray(70000, 'u'), QByteArray(70000, 'p')}});
    platform::testing::SetNextFileName(original);
    dlg.OnOpen();
    Select({0});
    EXPECT_EQ(dlg.UserIdEdit()->text().size(), 70000);
    dlg.OnModify();
    platform::testing::SetNextFileName(dir.filePath("copy.vgl"));
    dlg.OnSave();
    EXPECT_EQ(ReadFile(dir.filePath("copy.vgl")), ReadFile(original));
}

// flock(1) holds the list with the lock varnelctl takes for an upgrade run,
// and runs sleep in its own process (--no-fork), which keeps it.
TEST_F(UpgradeWindow, SaveOverAListInUseSaysWhoHoldsItAndKeepsTheWork) {
    const QString list = dir.filePath("list.vgl");
    SaveDeviceList(list, {{"10.0.0.1", "a", "b"}});
    const QByteArray before = ReadFile(list);
    // The holder runs flock with an exclusive lock on the list file, keeping it for as long as its
    // sleep runs.
    QProcess holder;
    holder.start("flock", {"--exclusive", "--no-fork", list, "sleep", "60"});
    ASSERT_TRUE(holder.waitForStarted());
    // Polls up to 250 times, 20 ms apart (about 5 s), until a non-blocking flock on the list
    // fails, which means the holder now has the lock; if the loop runs out the test carries on
    // anyway.
    for (int i = 0; i < 250 && QProcess::execute("flock", {"--nonblock", list, "true"}) == 0; ++i) {
        QThread::msleep(20);
    }
    AddDevices(2);
    platform::testing::SetNextFileName(list);
    dlg.OnSave();
    const QStringList said = TakeMessages();
    ASSERT_EQ(said.size(), 1);
    // The message names the list path, the holder's process id and its command, sleep.
    EXPECT_TRUE(said[0].startsWith(list + " is in use by process " +
                                   QString::number(holder.processId()) + " (sleep), so"))
        << said[0].toStdString();
    // The refused save leaves the file as it was and the window still marked as having unsaved
    // changes.
    EXPECT_EQ(ReadFile(list), before);
    EXPECT_TRUE(dlg.HasUnsavedChanges());

    // Killing the holder and waiting for it to end releases the lock, so the second save goes
    // through silently and clears the unsaved mark.
    holder.kill();
    holder.waitForFinished();
    platform::testing::SetNextFileName(list);
    dlg.OnSave();
    EXPECT_TRUE(TakeMessages().isEmpty());
    EXPECT_FALSE(dlg.HasUnsavedChanges());
    EXPECT_EQ(ReadFile(list), EncodeDeviceList(dlg.Rows()));
}

TEST_F(UpgradeWindow, FileProblemsAreReportedAndLoseNothing) {
    const QString list = dir.filePath("list.vgl");
    SaveDeviceList(list, {{"10.0.0.1", "a", "b"}});
    const QByteArray before = ReadFile(list);
    AddDevices(40);
    {
        // diskFull lasts only until the closing brace, so only this save runs under it; the list
        // with 41 rows fails to save.
        FileSizeLimit diskFull(30);
        platform::testing::SetNextFileName(list);
        dlg.OnSave();
    }
    // Messages() is read before TakeMessages() so the icon can be checked: exactly one message,
    // with the Stop icon.
    EXPECT_EQ(platform::testing::Messages().size(), 1u);
    EXPECT_EQ(platform::testing::Messages()[0].icon, platform::Icon::Stop);
    TakeMessages();
    EXPECT_EQ(ReadFile(list), before);

    QFile wrong(dir.filePath("wrong.vgl"));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    // A file whose header bytes the reader refuses: it reports a different file version and the
    // list stays empty.
    wrong.write(QByteArray::fromHex("0956474C3130303030300100000000"));
    wrong.close();
    platform::testing::SetNextFileName(wrong.fileName());
    dlg.OnOpen();
    EXPECT_EQ(TakeMessages(), QStringList{"Different VGL file version, can't read the file!"});
    EXPECT_EQ(dlg.RowCount(), 0);

    const QByteArray two = EncodeDeviceList({{"10.0.0.1", "a", "b"}, {"10.0.0.2", "c", "d"}});
    QFile cut(dir.filePath("cut.vgl"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The encoding of two rows cut two bytes short: one message is shown, and the complete first
    // row is still loaded.
    cut.write(two.left(two.size() - 2));
    cut.close();
    platform::testing::SetNextFileName(cut.fileName());
    dlg.OnOpen();
    EXPECT_EQ(TakeMessages().size(), 1);
    EXPECT_EQ(dlg.RowCount(), 1);
}

TEST_F(UpgradeWindow, EnterInAFieldClosesTheWindow) {
    AddDevices(1);
    dlg.UserIdEdit()->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The Return key is sent to the focused user field, and the window closes.
    QApplication::sendEvent(dlg.UserIdEdit(), &enter);
    EXPECT_FALSE(dlg.isVisible());
}
