#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/CLauncherDlg.h"
#include "app/Platform.h"
#include "resources/ResourceIds.h"
#include "support/ModalWindows.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "upgrade/CUpgradeDlg.h"
#include "upgrade/DeviceList.h"

namespace {

// Devices on 127.0.1.x; 127.0.1.9 has nothing behind it and never answers.
class UpgradeRuns : public ::testing::Test {
protected:
    // Created with new because gtest's suite hooks are static and can only reach a static member;
    // TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        devices = new SimDevices(
            {"127.0.1.2", "127.0.1.3,fault=no-images", "127.0.1.4", "127.0.1.5", "127.0.1.6"});
    }
    static void TearDownTestSuite() { delete devices; }
    void SetUp() override {
        // ASSERT_TRUE ends the test at once if the simulated devices did not come up.
        ASSERT_TRUE(devices->ready());
        TakeMessages();
        platform::testing::OnMessage({});
    }
    void TearDown() override { platform::testing::OnMessage({}); }

    // The real probe, but 127.0.1.9 stays silent; remembers what the progress
    // window showed when each device was probed.
    Prober ProbeRecording(CUpgradeDlg* dlg) {
        // The lambda keeps raw this and dlg pointers, so the window must outlive every probe of
        // its run.
        return [this, dlg](const QByteArray& address, int timeout) {
            probed << address;
            totalBarAtProbe << dlg->m_dlgProgress.TotalBarView()->value();
            EXPECT_FALSE(dlg->close());  // a run refuses to be closed
            return address != "127.0.1.9" && PingHost(address, timeout);
        };
    }

    static SimDevices* devices;
    QTemporaryDir dir;
    QList<QByteArray> probed;
    QList<int> totalBarAtProbe;
};
SimDevices* UpgradeRuns::devices = nullptr;

}  // namespace

TEST_F(UpgradeRuns, FirmwareUpgradeFromTheLauncherToEveryDevice) {
    const QString firmware = dir.filePath("Fw");
    ASSERT_TRUE(WriteFile(firmware + "/main.bin", "main"));
    ASSERT_TRUE(WriteFile(firmware + "/Doc/manual.pdf", "manual"));
    ASSERT_TRUE(WriteFile(firmware + "/Images/logo.bmp", "logo"));
    const QString list = dir.filePath("devices.vgl");
    SaveDeviceList(list, {{"127.0.1.2", "admin", "admin"},
                          {"127.0.1.3", "admin", "admin"},
                          {"127.0.1.9", "admin", "admin"}});

    // The launcher is given the device list file; its Firmware Upgrade button opens the upgrade
    // window, which WhenShown intercepts.
    CLauncherDlg launcher(list);
    launcher.OnInitDialog();
    // The scripted file dialog picks the firmware folder as the upgrade source.
    platform::testing::SetNextFileName(firmware);
    bool ran = false;
    // The run happens inside this callback; ran proves it was called at all.
    WhenShown<CUpgradeDlg>([&](CUpgradeDlg* dlg) {
        ran = true;
        dlg->m_hooks.probe = ProbeRecording(dlg);
        bool closingShown = false;
        platform::testing::OnMessage([&](const platform::testing::ShownMessage& message) {
            closingShown = true;
            // Two of the three did not take the firmware: no success text.
            EXPECT_EQ(message.icon, platform::Icon::Exclamation);
            EXPECT_EQ(message.text,
                      "2 of 3 devices were not upgraded. Point at a device's "
                      "icon to see why.");
            EXPECT_TRUE(dlg->m_dlgProgress.isVisible());
            EXPECT_EQ(dlg->m_dlgProgress.windowTitle(), "Upgrade List");
            // The bar stands at 3 of 3 when the closing message appears, so it was advanced for
            // the unreachable device as well.
            EXPECT_EQ(dlg->m_dlgProgress.TotalBarView()->value(), 3);
            EXPECT_EQ(dlg->m_dlgProgress.TotalBarView()->maximum(), 3);
        });
        // Trigger returns only after the whole run, so closingShown is already set and the
        // progress window has already closed.
        dlg->Commands().Trigger(ids::CmdUpgradeList);
        EXPECT_TRUE(closingShown);
        EXPECT_FALSE(dlg->m_dlgProgress.isVisible());
        EXPECT_EQ(dlg->RowStatus(0), StatusUpgraded);
        EXPECT_EQ(dlg->RowStatus(1), StatusFailed);
        EXPECT_EQ(dlg->RowStatus(2), StatusUnreachable);
        EXPECT_TRUE(dlg->m_bStatusShown);
        EXPECT_EQ(dlg->m_dlgProgress.ShownLine2(), "Ugrade 127.0.1.9");
    });
    launcher.ButtonById(ids::BtnFirmwareUpgrade)->click();
    ASSERT_TRUE(ran);

    EXPECT_EQ(probed, (QList<QByteArray>{"127.0.1.2", "127.0.1.3", "127.0.1.9"}));
    // The bar reads 0, 1 and 2 at the three probes: it advances after each device and before the
    // next probe.
    EXPECT_EQ(totalBarAtProbe, (QList<int>{0, 1, 2}));
    // The folder is copied under RFA with its subfolders kept; the faulty device receives nothing.
    EXPECT_EQ(ReadFile(devices->Path("127.0.1.2", "RFA/main.bin")), "main");
    EXPECT_EQ(ReadFile(devices->Path("127.0.1.2", "RFA/Doc/manual.pdf")), "manual");
    EXPECT_EQ(ReadFile(devices->Path("127.0.1.2", "RFA/Images/logo.bmp")), "logo");
    EXPECT_FALSE(QFile::exists(devices->Path("127.0.1.3", "RFA/main.bin")));
}

TEST_F(UpgradeRuns, SelectionRunTakesOnlyTheSelectedRows) {
    const QString book = dir.filePath("Addrbook.cpe");
    ASSERT_TRUE(WriteFile(book, QByteArray(13770, '\x01')));
    CUpgradeDlg dlg;
    // In address book mode the upgrade source is a single file, here 13770 bytes of 0x01.
    dlg.m_nMode = UpgradeMode::AddressBook;
    dlg.m_strSourcePath = book;
    dlg.m_hooks.probe = ProbeRecording(&dlg);
    const QString list = dir.filePath("five.vgl");
    SaveDeviceList(list, {{"127.0.1.2", "admin", "admin"},
                          {"127.0.1.3", "admin", "admin"},
                          {"127.0.1.4", "admin", "admin"},
                          {"127.0.1.5", "admin", "admin"},
                          {"127.0.1.6", "admin", "admin"}});
    dlg.m_strDeviceListPath = list;
    dlg.OnInitDialog();
    dlg.show();

    // Icons of an earlier check go as the run starts.
    dlg.Commands().Trigger(ids::CmdCheckConnections);
    dlg.m_ctlList->topLevelItem(0)->setSelected(true);
    dlg.m_ctlList->topLevelItem(2)->setSelected(true);
    probed.clear();
    totalBarAtProbe.clear();
    int barAtMessage = -1;
    platform::testing::OnMessage([&](const platform::testing::ShownMessage&) {
        barAtMessage = dlg.m_dlgProgress.TotalBarView()->value();
        EXPECT_EQ(dlg.m_dlgProgress.TotalBarView()->maximum(), 2);
        EXPECT_EQ(dlg.m_dlgProgress.windowTitle(), "Upgrade Selection");
    });
    dlg.Commands().Trigger(ids::CmdUpgradeSelection);

    EXPECT_EQ(probed, (QList<QByteArray>{"127.0.1.2", "127.0.1.4"}));
    EXPECT_EQ(totalBarAtProbe, (QList<int>{0, 1}));
    // The bar shows 2 of 2 at the closing message, and the progress window carries the title
    // "Upgrade Selection".
    EXPECT_EQ(barAtMessage, 2);
    // The rows outside the selection end at StatusNone, so the icons from the earlier check were
    // cleared when the run started.
    const DeviceStatus expected[] = {StatusUpgraded, StatusNone, StatusUpgraded, StatusNone,
                                     StatusNone};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(dlg.RowStatus(row), expected[row]) << row;
    }
    // The book arrives unchanged as RFA/Addrbook.cpe on a selected device; an unselected one gets
    // no copy.
    EXPECT_EQ(ReadFile(devices->Path("127.0.1.4", "RFA/Addrbook.cpe")), QByteArray(13770, '\x01'));
    EXPECT_FALSE(QFile::exists(devices->Path("127.0.1.5", "RFA/Addrbook.cpe")));
}

TEST_F(UpgradeRuns, CheckConnectionsMarksEveryRow) {
    CUpgradeDlg dlg;
    dlg.m_hooks.probe = [](const QByteArray& address, int) { return address != "10.0.0.2"; };
    const QString list = dir.filePath("three.vgl");
    SaveDeviceList(list, {{"10.0.0.1", "", ""}, {"10.0.0.2", "", ""}, {"10.0.0.3", "", ""}});
    dlg.m_strDeviceListPath = list;
    dlg.OnInitDialog();
    dlg.Commands().Trigger(ids::CmdCheckConnections);
    EXPECT_EQ(dlg.RowStatus(0), StatusReachable);
    EXPECT_EQ(dlg.RowStatus(1), StatusUnreachable);
    EXPECT_EQ(dlg.RowStatus(2), StatusReachable);
    EXPECT_TRUE(TakeMessages().isEmpty());
    // The check shows no message and leaves the progress window hidden once it finishes.
    EXPECT_FALSE(dlg.m_dlgProgress.isVisible());
    // Resetting the fields also clears every row's status icon.
    dlg.OnResetFields();
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(dlg.RowStatus(row), StatusNone);
    }
}

TEST_F(UpgradeRuns, EmptyListAndEmptySelection) {
    CUpgradeDlg dlg;
    dlg.OnInitDialog();
    dlg.Commands().Trigger(ids::CmdCheckConnections);
    // With no rows, both Check Connections and Upgrade List show "No item in list!" and leave the
    // progress window hidden.
    dlg.Commands().Trigger(ids::CmdUpgradeList);
    EXPECT_EQ(TakeMessages(), (QStringList{"No item in list!", "No item in list!"}));
    EXPECT_FALSE(dlg.m_dlgProgress.isVisible());
    SaveDeviceList(dir.filePath("one.vgl"), {{"10.0.0.1", "", ""}});
    platform::testing::SetNextFileName(dir.filePath("one.vgl"));
    dlg.OnOpen();
    // With one row loaded but none selected, Upgrade Selection shows "No item selected!" and shows
    // no status icons.
    dlg.Commands().Trigger(ids::CmdUpgradeSelection);
    EXPECT_EQ(TakeMessages(), QStringList{"No item selected!"});
    EXPECT_FALSE(dlg.m_bStatusShown);
}
