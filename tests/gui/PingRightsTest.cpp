/*
 * Checks that windows which probe devices warn once per run when ping rights are missing, and then
 * run as usual. The fixture opens a CUpgradeDlg on two devices, then replaces its ping check and
 * its probe with lambdas. Through the message hook it records how many probes had happened when
 * each warning appeared, so the test can check that every warning comes before that run's probes.
 * The download window gets the same check with a probe that never answers.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/Platform.h"
#include "resources/ResourceIds.h"
#include "resources/Texts.h"
#include "support/ListRows.h"
#include "support/ModalWindows.h"
#include "transfer/CDownloadDlg.h"
#include "upgrade/CUpgradeDlg.h"
#include "upgrade/DeviceList.h"

namespace {

// A probe that never answers, so every device counts as unreachable.
const auto kNever = [](const QByteArray&, int) { return false; };

// Without the right to ping, each run tells so once, before any device is
// probed, and then goes on as it would.
class PingRights : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears messages left by earlier tests, so the TakeMessages calls below see only this
        // run's messages.
        TakeMessages();
        SaveDeviceList(dir.filePath("two.vgl"), {{"10.0.0.1", "", ""}, {"10.0.0.2", "", ""}});
        dlg.m_strDeviceListPath = dir.filePath("two.vgl");
        dlg.OnInitDialog();
        dlg.m_canPing = [] { return false; };
        dlg.m_hooks.probe = [this](const QByteArray&, int) {
            ++probes;
            return false;
        };
        platform::testing::OnMessage([this](const platform::testing::ShownMessage& message) {
            if (message.text == texts::NoPingRights) {
                // Records the probe count at the moment the warning shows. A count equal to the
                // probes of earlier runs means this run had not probed yet.
                probesBeforeWarning << probes;
            }
        });
    }
    void TearDown() override { platform::testing::OnMessage({}); }

    QTemporaryDir dir;
    CUpgradeDlg dlg;
    int probes = 0;
    QList<int> probesBeforeWarning;
};

}  // namespace

TEST_F(PingRights, EachRunWarnsOnceBeforeItStarts) {
    dlg.Commands().Trigger(ids::CmdCheckConnections);
    EXPECT_EQ(TakeMessages(), QStringList{texts::NoPingRights});
    EXPECT_EQ(dlg.RowStatus(0), StatusUnreachable);
    EXPECT_EQ(dlg.RowStatus(1), StatusUnreachable);

    dlg.Commands().Trigger(ids::CmdUpgradeList);
    EXPECT_EQ(TakeMessages(),
              (QStringList{texts::NoPingRights, texts::DevicesFailed.arg(2).arg(2)}));
    SelectRows(dlg.List(), {1});
    dlg.Commands().Trigger(ids::CmdUpgradeSelection);
    EXPECT_EQ(TakeMessages(),
              (QStringList{texts::NoPingRights, texts::DevicesFailed.arg(1).arg(1)}));
    // Worked through: checking connections warns at 0 probes and then probes both rows (2). The
    // list run warns at 2 and probes two more (4). The selection run warns at 4 and probes row 1
    // only, ending at 5.
    EXPECT_EQ(probesBeforeWarning, (QList<int>{0, 2, 4}));
    EXPECT_EQ(probes, 5);

    dlg.m_canPing = [] { return true; };
    dlg.Commands().Trigger(ids::CmdCheckConnections);
    // With ping rights granted the same command shows no message at all.
    EXPECT_TRUE(TakeMessages().isEmpty());
}

TEST(PingRightsDownload, WarnsBeforeTheProbe) {
    TakeMessages();
    CDownloadDlg dlg;
    dlg.OnInitDialog();
    dlg.m_canPing = [] { return false; };
    dlg.m_probe = kNever;
    dlg.OnDownload();
    // The warning comes first; NotFound follows because the probe never answers.
    EXPECT_EQ(TakeMessages(), (QStringList{texts::NoPingRights, texts::NotFound}));
}
