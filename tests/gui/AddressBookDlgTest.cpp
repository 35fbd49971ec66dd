/*
 * GUI tests of CAddressBookDlg. They cover opening empty or on a file, the key filters of the
 * telephone and port fields, and loading selected rows into the form. They also cover add, delete,
 * modify, save and the warning each one shows. Messages are caught by the platform test hooks and
 * drained with TakeMessages, and SetUp drains them so each test starts with none. Files live in a
 * temporary folder, and SetNextFileName answers the save prompt.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "addressbook/AddressBookFile.h"
#include "addressbook/CAddressBookDlg.h"
#include "app/CIPAddressCtrl.h"
#include "app/Platform.h"
#include "support/FileSizeLimit.h"
#include "support/ListRows.h"
#include "support/ModalWindows.h"

namespace {

// Each character is sent as a key press with text and no key code, so the edit's own input filter
// decides what is kept.
void TypeKeys(QWidget* widget, const QString& keys) {
    for (const QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

class Editor : public ::testing::Test {
protected:
    void SetUp() override { TakeMessages(); }

    // The book is written to Addrbook.cpe, and the dialog is pointed at that file before
    // OnInitDialog loads it.
    void Open(const AddressBook& book) {
        path = dir.filePath("Addrbook.cpe");
        WriteAddressBook(book, path);
        dlg.m_strStartupFile = path;
        dlg.OnInitDialog();
        dlg.show();
    }
    void Select(std::initializer_list<int> rows) { SelectRows(dlg.m_ctlRecordList, rows); }
    QStringList Column(int column) { return ColumnTexts(dlg.m_ctlRecordList, column); }
    // Returns the index of the one preset edit that is shown among the four, or -1. If two are
    // shown, the test fails.
    int VisiblePreset() {
        int visible = -1;
        for (int i = 0; i < 4; ++i) {
            if (dlg.PresetEdit(i)->isVisibleTo(&dlg)) {
                EXPECT_EQ(visible, -1) << "two preset edits shown";
                visible = i;
            }
        }
        return visible;
    }

    QTemporaryDir dir;
    QString path;
    CAddressBookDlg dlg;
};

AddressBook SampleBook() {
    AddressBook book;
    book.gatewayAddress = {192, 168, 0, 1};
    book.gatewayPort = 2000;
    for (int i = 1; i <= 7; ++i) {
        book.records.push_back({"10.0.0." + QByteArray::number(i), 1720, QByteArray::number(i)});
    }
    book.records[1].port = -1;
    book.records[2].telephoneNumber = QByteArray(36, '9');
    return book;
}

}  // namespace

TEST_F(Editor, OpensEmpty) {
    dlg.OnInitDialog();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Address Book Management");
    EXPECT_EQ(dlg.m_ctlGatewayAddress->Fields(), FilledAddress({255, 255, 255, 255}));
    EXPECT_EQ(dlg.GatewayPortEdit()->text(), "1720");
    EXPECT_TRUE(dlg.m_ctlRecordAddress->IsBlank());
    EXPECT_EQ(dlg.TelephoneEdit()->text(), "");
    EXPECT_EQ(VisiblePreset(), 0);
    EXPECT_EQ(dlg.PresetEdit(0)->text(), "1720");
    EXPECT_EQ(dlg.m_ctlRecordList->topLevelItemCount(), 0);
}

TEST_F(Editor, OpensOnAFile) {
    Open(SampleBook());
    // The startup path is cleared once it has been used.
    EXPECT_TRUE(dlg.m_strStartupFile.isEmpty());
    EXPECT_EQ(dlg.m_ctlGatewayAddress->Fields(), FilledAddress({192, 168, 0, 1}));
    EXPECT_EQ(dlg.GatewayPortEdit()->text(), "2000");
    EXPECT_EQ(Column(0), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    // The port -1 is listed as "-1".
    EXPECT_EQ(Column(2)[1], "-1");
    EXPECT_TRUE(TakeMessages().isEmpty());
}

TEST_F(Editor, TelephoneFieldTakesDigitsAndStarsOnly) {
    dlg.OnInitDialog();
    dlg.show();
    // '1', '2' and '*' pass, while 'a', '#' and '+' are dropped.
    TypeKeys(dlg.TelephoneEdit(), "1a#+2*");
    EXPECT_EQ(dlg.TelephoneEdit()->text(), "12*");
    dlg.TelephoneEdit()->setText(QString(35, '5'));
    dlg.TelephoneEdit()->end(false);
    TypeKeys(dlg.TelephoneEdit(), "6");
    // At 35 characters, the 36th key is dropped.
    EXPECT_EQ(dlg.TelephoneEdit()->text(), QString(35, '5'));
    TypeKeys(dlg.PresetEdit(0), "x");
    // The preset port edit refuses a non-digit.
    EXPECT_EQ(dlg.PresetEdit(0)->text(), "1720");
}

TEST_F(Editor, SelectingRowsLoadsThemIntoTheForm) {
    Open(SampleBook());
    Select({1});
    EXPECT_EQ(VisiblePreset(), 1);
    // The same port -1, once selected, shows as 4294967295, which is -1 read as an unsigned 32-bit
    // number.
    EXPECT_EQ(dlg.PresetEdit(1)->text(), "4294967295");
    EXPECT_EQ(dlg.m_ctlRecordAddress->Fields(), FilledAddress({10, 0, 0, 2}));
    EXPECT_TRUE(TakeMessages().isEmpty());

    Select({2});
    EXPECT_EQ(dlg.TelephoneEdit()->text(), QString(36, '9'));
    // Selecting a number that is too long still fills the field, then warns and puts focus on it.
    EXPECT_EQ(TakeMessages(), QStringList{"Please enter no more than 35 characters."});
    EXPECT_EQ(dlg.focusWidget(), dlg.TelephoneEdit());
}

TEST_F(Editor, AddWithAnEmptyPortFieldReadsTheWindowTwice) {
    dlg.OnInitDialog();
    dlg.show();
    dlg.m_ctlRecordAddress->Field(0)->setText("10");
    dlg.TelephoneEdit()->setText("555");
    dlg.PresetEdit(0)->setText("");
    dlg.OnAdd();
    // The empty port is warned about twice, once for each reading of the window, yet the record is
    // still added with port 1720.
    EXPECT_EQ(TakeMessages(), (QStringList{"Please enter a positive integer.",
                                           "Please enter a positive integer."}));
    ASSERT_EQ(dlg.Book().records.size(), 1u);
    // Only the first part of the address was typed, and the blank parts read as zero, giving
    // 10.0.0.0.
    EXPECT_EQ(dlg.Book().records[0], (AddressRecord{"10.0.0.0", 1720, "555"}));
    EXPECT_EQ(Column(1), QStringList{"10.0.0.0"});

    dlg.m_ctlRecordAddress->ClearAddress();
    dlg.PresetEdit(0)->setText("1720");
    dlg.OnAdd();
    // With a blank address, the add is refused.
    EXPECT_EQ(TakeMessages(), QStringList{"Invalid params!"});
}

TEST_F(Editor, SaveWithAnEmptyGatewayPortWritesTheLastOneRead) {
    Open(SampleBook());
    dlg.GatewayPortEdit()->setText("");
    const QString saved = dir.filePath("saved.cpe");
    platform::testing::SetNextFileName(saved);
    dlg.OnSave();
    // The empty gateway port is warned about, but the save goes ahead and writes 2000, the last
    // port read.
    EXPECT_EQ(TakeMessages(), QStringList{"Please enter a positive integer."});
    AddressBook book;
    ReadAddressBook(saved, book);
    EXPECT_EQ(book.gatewayPort, 2000u);
    EXPECT_EQ(book.records, SampleBook().records);
    QFile file(saved);
    // The saved file has the fixed size of 13770 bytes, whatever the number of records.
    EXPECT_EQ(file.size(), 13770);
}

TEST_F(Editor, DeleteAndModify) {
    Open(SampleBook());
    Select({2, 5});
    // Deleting rows 2 and 5 removes the numbers "3" and "6", and the row numbers close up to 1 to
    // 5.
    dlg.OnDelete();
    EXPECT_EQ(Column(0), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Column(3), (QStringList{"1", "2", "4", "5", "7"}));

    Select({0, 3});
    dlg.m_ctlRecordAddress->SetAddress({1, 2, 3, 4});
    dlg.TelephoneEdit()->setText("42");
    // With rows 0 and 3 selected, Modify changes only row 0. Row 0 then leaves the selection and
    // row 3 stays selected.
    dlg.OnModify();
    EXPECT_EQ(Column(3), (QStringList{"42", "2", "4", "5", "7"}));
    EXPECT_FALSE(dlg.m_ctlRecordList->topLevelItem(0)->isSelected());
    EXPECT_TRUE(dlg.m_ctlRecordList->topLevelItem(3)->isSelected());
    EXPECT_EQ(dlg.Book().records[0].ipAddress, "1.2.3.4");
}

TEST_F(Editor, FailedSaveKeepsTheEarlierFile) {
    Open(SampleBook());
    const QByteArray before = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // OnNew empties the book, so a save that worked would have changed the file.
    dlg.OnNew();
    {
        // The file size is limited to 1000 bytes within this scope, so writing the 13770-byte book
        // fails.
        FileSizeLimit diskFull(1000);
        platform::testing::SetNextFileName(path);
        dlg.OnSave();
    }
    ASSERT_EQ(platform::testing::Messages().size(), 1u);
    // A single message with the Stop icon is shown, and the earlier file stays byte for byte.
    EXPECT_EQ(platform::testing::Messages()[0].icon, platform::Icon::Stop);
    TakeMessages();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(Editor, EnterClosesOnlyWhenEveryFieldReads) {
    dlg.OnInitDialog();
    dlg.show();
    dlg.GatewayPortEdit()->setText("x");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter in the telephone edit tries to close the dialog, but the unreadable gateway port keeps
    // it open with a warning.
    QApplication::sendEvent(dlg.TelephoneEdit(), &enter);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(TakeMessages(), QStringList{"Please enter a positive integer."});
    // Blanks around the port number are accepted.
    dlg.GatewayPortEdit()->setText(" 80 ");
    QApplication::sendEvent(dlg.TelephoneEdit(), &enter);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(Editor, KeepsTheBytesOfTextsThroughModifyAndSave) {
    AddressBook book;
    // The byte 0xE9 is written apart from "34", because a C++ hex escape would otherwise swallow
    // the digits that follow it.
    book.records.push_back({"10.0.0.1", 1720,
                            "12\xE9"
                            "34"});
    Open(book);
    Select({0});
    // Modify reads the number back from the field, and its bytes must survive through the save.
    dlg.OnModify();
    const QString saved = dir.filePath("saved.cpe");
    platform::testing::SetNextFileName(saved);
    dlg.OnSave();
    EXPECT_TRUE(TakeMessages().isEmpty());
    AddressBook back;
    ReadAddressBook(saved, back);
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(back.records[0].telephoneNumber, QByteArray("12\xE9"
                                                          "34"));
}

TEST_F(Editor, TheTelephoneLimitCountsTheBytesTheFileHolds) {
    dlg.OnInitDialog();
    dlg.show();
    dlg.m_ctlRecordAddress->SetAddress({10, 0, 0, 1});
    // Not in Windows-1252, so typed text is UTF-8: two bytes each.
    const QString e = QString::fromUtf8("\xC5\x91");
    // Pasted text passes the key filter.
    dlg.TelephoneEdit()->setText(e.repeated(35));
    // 35 two-byte characters make 70 bytes, which is over the 35-byte limit, so nothing is added.
    dlg.OnAdd();
    EXPECT_TRUE(TakeMessages().contains("Please enter no more than 35 characters."));
    EXPECT_TRUE(dlg.Book().records.empty());

    // 17 × 2 + 1 = 35 bytes, exactly at the limit.
    dlg.TelephoneEdit()->setText(e.repeated(17) + "1");
    dlg.OnAdd();
    EXPECT_TRUE(TakeMessages().isEmpty());
    const QString saved = dir.filePath("saved.cpe");
    platform::testing::SetNextFileName(saved);
    dlg.OnSave();
    AddressBook back;
    ReadAddressBook(saved, back);
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(back.records[0].telephoneNumber, (e.repeated(17) + "1").toUtf8());
}

TEST_F(Editor, AddBeforeASelectionLoadsTheSelectedRowOnce) {
    Open(SampleBook());
    Select({2});  // its number is 36 characters long
    EXPECT_EQ(TakeMessages(), QStringList{"Please enter no more than 35 characters."});
    dlg.TelephoneEdit()->setText("555");
    dlg.OnAdd();
    // Add inserts the new record before the selected row, so the record becomes row 2 and the
    // selected row moves down.
    EXPECT_EQ(Column(3)[2], "555");
    EXPECT_EQ(Column(0).size(), 8);
    // Rows are numbered again from 1 to 8.
    EXPECT_EQ(Column(0).last(), "8");
    // The renumbered rows load the selected one, now row 4, once.
    EXPECT_EQ(TakeMessages(), QStringList{"Please enter no more than 35 characters."});
    EXPECT_EQ(dlg.TelephoneEdit()->text(), QString(36, '9'));
}
