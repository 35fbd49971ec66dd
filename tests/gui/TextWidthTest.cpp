#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "addressbook/AddressBookFile.h"
#include "addressbook/CAddressBookDlg.h"
#include "app/CIPAddressCtrl.h"
#include "transfer/CDownloadDlg.h"
#include "upgrade/CUpgradeDlg.h"
#include "upgrade/DeviceList.h"

// The longest texts the windows show, measured against the places they show
// in. Run at the desktop's scale and, as a second ctest entry, at
// QT_SCALE_FACTOR=2.

namespace {

const QString kWidestPort = "4294967295";
const QString kWidestAddress = "255.255.255.255";

// A line edit shows its text whole when moving the cursor from one end of the
// text to the other does not scroll it: the cursor then travels the text's
// full width, inside the field.
::testing::AssertionResult ShowsWhole(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
    edit->grab();  // the edit scrolls as it paints
    const QRect start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    edit->end(false);
    edit->grab();
    const QRect end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int travelled = end.center().x() - start.center().x();
    const int width = edit->fontMetrics().horizontalAdvance(text);
    if (std::abs(travelled - width) <= 1 && start.center().x() >= 0 &&
        end.center().x() <= edit->width()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "\"" << text.toStdString() << "\" is " << width << " px wide; the cursor went "
           << start.center().x() << " to " << end.center().x() << " in a field of " << edit->width()
           << " px";
}

::testing::AssertionResult ShowsWhole(CIPAddressCtrl* address) {
    for (int i = 0; i < 4; ++i) {
        if (auto shown = ShowsWhole(address->Field(i), "255"); !shown) {
            return shown << " (part " << i << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// A cell shows its text whole when the text, its icon and the margins the
// style paints around them fit the column.
::testing::AssertionResult ShowsWhole(QTreeWidget* list, int row, int column, const QString& text) {
    const QModelIndex index = list->model()->index(row, column);
    EXPECT_EQ(index.data().toString(), text);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.font = list->font();
    option.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(16, 16);
    const int needed = list->itemDelegateForIndex(index)->sizeHint(option, index).width();
    if (needed <= list->columnWidth(column)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" needs " << needed
                                         << " px in a column of " << list->columnWidth(column);
}

}  // namespace

TEST(TextWidths, AddressBookEditor) {
    QTemporaryDir dir;
    AddressBook book;
    book.records.assign(254, AddressRecord{kWidestAddress.toUtf8(), -32768, QByteArray(36, '9')});
    WriteAddressBook(book, dir.filePath("full.cpe"));
    CAddressBookDlg dlg;
    dlg.m_strStartupFile = dir.filePath("full.cpe");
    dlg.OnInitDialog();
    dlg.show();
    EXPECT_TRUE(ShowsWhole(dlg.m_ctlRecordList, 253, 0, "254"));
    EXPECT_TRUE(ShowsWhole(dlg.m_ctlRecordList, 253, 1, kWidestAddress));
    EXPECT_TRUE(ShowsWhole(dlg.m_ctlRecordList, 253, 2, "-32768"));
    for (int i = 0; i < 4; ++i) {
        dlg.PresetEdit(i)->show();
        EXPECT_TRUE(ShowsWhole(dlg.PresetEdit(i), kWidestPort)) << "preset " << i;
    }
    EXPECT_TRUE(ShowsWhole(dlg.GatewayPortEdit(), kWidestPort));
    EXPECT_TRUE(ShowsWhole(dlg.m_ctlRecordAddress));
    EXPECT_TRUE(ShowsWhole(dlg.m_ctlGatewayAddress));
}

TEST(TextWidths, UpgradeWindow) {
    QTemporaryDir dir;
    SaveDeviceList(dir.filePath("full.vgl"),
                   std::vector<DeviceEntry>(254, DeviceEntry{kWidestAddress.toUtf8(), "a", "b"}));
    CUpgradeDlg dlg;
    dlg.m_strDeviceListPath = dir.filePath("full.vgl");
    dlg.OnInitDialog();
    dlg.show();
    EXPECT_TRUE(ShowsWhole(dlg.m_ctlList, 253, 0, "254"));
    EXPECT_TRUE(ShowsWhole(dlg.m_ctlList, 253, 1, kWidestAddress));
    EXPECT_TRUE(ShowsWhole(dlg.m_ctlAddress));
}

TEST(TextWidths, DownloadWindow) {
    CDownloadDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    EXPECT_TRUE(ShowsWhole(dlg.m_ctlAddress));
}
