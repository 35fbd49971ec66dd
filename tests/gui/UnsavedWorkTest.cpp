/*
 * Checks that the upgrade window and the address book editor ask before dropping edits, whichever
 * way the user closes them or replaces their list. Each test scripts the answer to the question
 * with platform::testing::SetNextAnswer and the file dialog's result with SetNextFileName, then
 * reads back what was asked from platform::testing::Questions. The fixture writes an eight-device
 * list into a temporary directory before each test and clears the recorded questions before and
 * after it, so every count starts from zero. kClosings holds four closing paths, and the loops run
 * each edit through all of them so a path that skips the question fails under its own name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>

#include "addressbook/AddressBookFile.h"
#include "addressbook/CAddressBookDlg.h"
#include "app/Platform.h"
#include "resources/ResourceIds.h"
#include "support/ListRows.h"
#include "support/ModalWindows.h"
#include "support/TestFiles.h"
#include "upgrade/CUpgradeDlg.h"
#include "upgrade/DeviceList.h"

namespace {

using platform::SaveChoice;

// QApplication::sendEvent delivers the key at once, so the window has reacted by the time Press
// returns and the caller can check visibility on the next line.
void Press(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The ways a user closes a list window.
struct Closing {
    const char* name;
    // Only the Enter case uses the field; the others act on the window and ignore it, so each
    // caller passes a line edit of its own window (UserIdEdit for the upgrade window,
    // TelephoneEdit for the editor).
    std::function<void(CListWindow&, QLineEdit* field)> close;
};
// "Exit" goes through the window's command table by id, the same Trigger route the tests use for
// Delete, New, Open and Save.
const Closing kClosings[] = {
    {"Enter in a field", [](CListWindow&, QLineEdit* field) { Press(field, Qt::Key_Return); }},
    {"Escape", [](CListWindow& window, QLineEdit*) { Press(&window, Qt::Key_Escape); }},
    {"close box", [](CListWindow& window, QLineEdit*) { window.close(); }},
    {"Exit", [](CListWindow& window, QLineEdit*) { window.Commands().Trigger(ids::CmdExit); }},
};

std::vector<DeviceEntry> EightDevices() {
    std::vector<DeviceEntry> rows;
    for (int i = 1; i <= 8; ++i) {
        rows.push_back({"10.0.0." + QByteArray::number(i), "admin", "pw"});
    }
    return rows;
}

class UnsavedWork : public ::testing::Test {
protected:
    void SetUp() override {
        TakeMessages();
        platform::testing::Questions().clear();
        // The path lies inside the fixture's QTemporaryDir, which removes the directory and its
        // files when the fixture is destroyed.
        list = dir.filePath("eight.vgl");
        SaveDeviceList(list, EightDevices());
    }
    void TearDown() override { platform::testing::Questions().clear(); }

    // An upgrade window on the eight devices, one of them deleted.
    void OpenEdited(CUpgradeDlg& dlg) {
        dlg.m_strDeviceListPath = list;
        dlg.OnInitDialog();
        dlg.show();
        // Row 2 is deleted through the Delete command rather than a handler call, and the
        // row-count check confirms the edit took, so later counts of 7 show the list was neither
        // reloaded nor cleared.
        SelectRows(dlg.m_ctlList, {2});
        dlg.Commands().Trigger(ids::CmdDelete);
        ASSERT_EQ(dlg.RowCount(), 7);
    }

    // dir is declared before list and creates its directory in its constructor, so the directory
    // exists by the time SetUp builds the path.
    QTemporaryDir dir;
    QString list;
};

}  // namespace

TEST_F(UnsavedWork, AnEditedListSurvivesEveryWayOfClosingUntilTheUserChooses) {
    for (const Closing& way : kClosings) {
        CUpgradeDlg dlg;
        OpenEdited(dlg);
        // A Stay answer must leave the window open with its 7 rows, after exactly one question.
        platform::testing::SetNextAnswer(SaveChoice::Stay);
        way.close(dlg, dlg.UserIdEdit());
        EXPECT_TRUE(dlg.isVisible()) << way.name;
        EXPECT_EQ(dlg.RowCount(), 7) << way.name;
        EXPECT_EQ(platform::testing::Questions().size(), 1u) << way.name;

        // Save, with the file dialog cancelled, keeps the window too.
        platform::testing::SetNextAnswer(SaveChoice::Save);
        platform::testing::SetNextFileName("");
        way.close(dlg, dlg.UserIdEdit());
        EXPECT_TRUE(dlg.isVisible()) << way.name;

        // The file name carries the closing's name, for example "saved Escape.vgl", so each pass
        // writes and checks its own file.
        const QString saved = dir.filePath(QString("saved %1.vgl").arg(way.name));
        platform::testing::SetNextAnswer(SaveChoice::Save);
        platform::testing::SetNextFileName(saved);
        way.close(dlg, dlg.UserIdEdit());
        EXPECT_FALSE(dlg.isVisible()) << way.name;
        std::vector<DeviceEntry> rows;
        // Finding 7 rows in the saved file shows the edited list, not the eight rows on disk, was
        // written.
        LoadDeviceList(saved, rows);
        EXPECT_EQ(rows.size(), 7u) << way.name;
        // Questions from the two Save rounds are dropped here, so the next closing's "exactly one
        // question" check starts from zero.
        platform::testing::Questions().clear();
    }
}

TEST_F(UnsavedWork, DiscardClosesAndAnUnchangedListClosesWithoutAQuestion) {
    CUpgradeDlg edited;
    OpenEdited(edited);
    platform::testing::SetNextAnswer(SaveChoice::Discard);
    Press(&edited, Qt::Key_Escape);
    EXPECT_FALSE(edited.isVisible());
    EXPECT_EQ(
        platform::testing::Questions(),
        std::vector<QString>{"The device list has changes that are not saved. Save them first?"});
    // The file still holds the original eight rows, so Discard closed the window without writing
    // anything.
    std::vector<DeviceEntry> rows;
    LoadDeviceList(list, rows);
    EXPECT_EQ(rows, EightDevices());

    platform::testing::Questions().clear();
    CUpgradeDlg unchanged;
    unchanged.m_strDeviceListPath = list;
    unchanged.OnInitDialog();
    unchanged.show();
    SelectRows(unchanged.m_ctlList, {1});  // selecting changes nothing
    // Return in a field closes an unchanged window and, as the empty question list shows, without
    // asking.
    Press(unchanged.UserIdEdit(), Qt::Key_Return);
    EXPECT_FALSE(unchanged.isVisible());
    EXPECT_TRUE(platform::testing::Questions().empty());
}

TEST_F(UnsavedWork, NewAndOpenAskBeforeDroppingTheList) {
    CUpgradeDlg dlg;
    OpenEdited(dlg);
    // Both New and Open ask before dropping the edited list; with Stay neither replaces it, so 7
    // rows remain and two questions are recorded.
    for (int command : {ids::CmdNew, ids::CmdOpen}) {
        platform::testing::SetNextAnswer(SaveChoice::Stay);
        dlg.Commands().Trigger(command);  // no file dialog opens
        EXPECT_EQ(dlg.RowCount(), 7) << command;
    }
    EXPECT_EQ(platform::testing::Questions().size(), 2u);
    // Once saved, New drops the list without asking.
    platform::testing::SetNextFileName(dir.filePath("seven.vgl"));
    dlg.Commands().Trigger(ids::CmdSave);
    dlg.Commands().Trigger(ids::CmdNew);
    EXPECT_EQ(dlg.RowCount(), 0);
    EXPECT_EQ(platform::testing::Questions().size(), 2u);
}

TEST_F(UnsavedWork, TheEditorAsksAfterADeletionAndAChangedGateway) {
    AddressBook book;
    book.gatewayAddress = {192, 168, 0, 1};
    for (int i = 1; i <= 3; ++i) {
        book.records.push_back({"10.0.0." + QByteArray::number(i), 1720, QByteArray::number(i)});
    }
    const QString path = dir.filePath("Addrbook.cpe");
    WriteAddressBook(book, path);
    const auto open = [&path](CAddressBookDlg& dlg) {
        dlg.m_strStartupFile = path;
        dlg.OnInitDialog();
        dlg.show();
    };
    // Two kinds of edit: deleting the first record, and changing the gateway port.
    const std::function<void(CAddressBookDlg&)> edits[] = {
        [](CAddressBookDlg& dlg) {
            SelectRows(dlg.m_ctlRecordList, {0});
            dlg.Commands().Trigger(ids::CmdDelete);
        },
        [](CAddressBookDlg& dlg) { dlg.GatewayPortEdit()->setText("2001"); },
    };
    for (const auto& edit : edits) {
        for (const Closing& way : kClosings) {
            CAddressBookDlg dlg;
            open(dlg);
            edit(dlg);
            // Every edit is closed twice per closing path, first with Stay and then with Discard,
            // so each run records two questions.
            platform::testing::SetNextAnswer(SaveChoice::Stay);
            way.close(dlg, dlg.TelephoneEdit());
            EXPECT_TRUE(dlg.isVisible()) << way.name;
            platform::testing::SetNextAnswer(SaveChoice::Discard);
            way.close(dlg, dlg.TelephoneEdit());
            EXPECT_FALSE(dlg.isVisible()) << way.name;
        }
    }
    // 2 edits × 2 answers × 4 closings gives 16 questions in all.
    EXPECT_EQ(platform::testing::Questions().size(), 2 * 2 * std::size(kClosings));
    // The file still equals the encoding of the book written at the start, so no Discard wrote
    // anything.
    EXPECT_EQ(ReadFile(path), EncodeAddressBook(book));

    // A port that is not a number is unsaved work too.
    platform::testing::Questions().clear();
    CAddressBookDlg badPort;
    open(badPort);
    // "x" cannot be read as a port number, yet the editor still treats the change as unsaved and
    // asks.
    badPort.GatewayPortEdit()->setText("x");
    platform::testing::SetNextAnswer(SaveChoice::Stay);
    badPort.close();
    EXPECT_TRUE(badPort.isVisible());
    EXPECT_EQ(
        platform::testing::Questions(),
        std::vector<QString>{"The address book has changes that are not saved. Save them first?"});

    platform::testing::Questions().clear();
    CAddressBookDlg unchanged;
    open(unchanged);
    // An untouched editor closes on Escape without a question.
    Press(&unchanged, Qt::Key_Escape);
    EXPECT_FALSE(unchanged.isVisible());
    EXPECT_TRUE(platform::testing::Questions().empty());
}
