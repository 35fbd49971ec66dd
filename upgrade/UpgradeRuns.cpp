// The runs of the upgrade window: Check connections, Upgrade list and Upgrade
// selection, one device after the other from the top row down.

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>

#include "app/FieldBytes.h"
#include "app/Platform.h"
#include "resources/Texts.h"
#include "transfer/AddressBookTransfer.h"
#include "transfer/FirmwareUpload.h"
#include "transfer/PingRightsWarning.h"
#include "transfer/ShownFailure.h"
#include "upgrade/CUpgradeDlg.h"

namespace {

// A finished upload maps to Upgraded and an FTP failure to Failed; no answer, and any other value,
// shows as Unreachable.
DeviceStatus StatusOf(TransferResult result) {
    switch (result) {
        case TransferDone:
            return StatusUpgraded;
        case TransferFtpFailed:
            return StatusFailed;
        case TransferNoAnswer:
            break;
    }
    return StatusUnreachable;
}

}  // namespace

TransferResult CUpgradeDlg::UploadAddressBook(QString sourcePath, const DeviceEntry& device,
                                              const TransferHooks& hooks) {
    return ::UploadAddressBook(sourcePath, device, m_dlgProgress, hooks);
}

TransferResult CUpgradeDlg::UploadFirmware(QString firmwareFolder, const DeviceEntry& device,
                                           const TransferHooks& hooks) {
    return ::UploadFirmware(firmwareFolder, device, m_dlgProgress, hooks);
}

TransferResult CUpgradeDlg::Transfer(const DeviceEntry& device, const TransferHooks& hooks) {
    // m_strSourcePath is read as an address book file or a firmware folder according to m_nMode.
    return m_nMode == UpgradeMode::AddressBook ? UploadAddressBook(m_strSourcePath, device, hooks)
                                               : UploadFirmware(m_strSourcePath, device, hooks);
}

void CUpgradeDlg::RepaintNow() {
    // Both repaints paint at once rather than being queued, so a row's new status is visible
    // before the next device's transfer blocks the window.
    m_ctlList->viewport()->repaint();
    repaint();
    // Paint and window-system events go on; input waits until the run is over.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CUpgradeDlg::StartRun() {
    // Statuses of a previous run are wiped first, so rows this run has not reached show no old
    // outcome.
    if (m_bStatusShown) {
        ClearStatuses();
        RepaintNow();
    }
}

void CUpgradeDlg::EndRun() {
    // Set so that the next run or a new source clears these statuses. The cursor restore pairs
    // with the run's setOverrideCursor, which the early returns never reach.
    m_bStatusShown = true;
    QApplication::restoreOverrideCursor();
    SetBusy(false);
}

void CUpgradeDlg::OnCheckConnections() {
    StartRun();
    const int rows = RowCount();
    if (rows == 0) {
        platform::MessageBox(texts::NoItemInList);
        return;
    }
    WarnWithoutPingRights(m_canPing);
    SetBusy(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Probes run without the progress dialog and without a stop check; each probe is given
    // kProbeTimeoutMs.
    for (int row = 0; row < rows; ++row) {
        const bool answered = m_hooks.probe(Row(row).ipAddress, kProbeTimeoutMs);
        SetRowStatus(row, answered ? StatusReachable : StatusUnreachable);
        RepaintNow();
    }
    EndRun();
}

void CUpgradeDlg::DeviceStep(int row, bool listRun) {
    const DeviceEntry device = Row(row);
    m_dlgProgress.m_strLine1 = texts::Connecting;
    m_dlgProgress.m_strLine2 = "Ugrade " + ShownText(device.ipAddress);
    m_dlgProgress.m_ctlStepBar.SetPos(0);
    if (listRun) {
        // In a list run the total bar shows the row index before the transfer, so with 4 rows it
        // reads 3 during the last device and OnUpgradeList sets 4 afterwards.
        m_dlgProgress.m_ctlTotalBar.SetPos(row);
    }
    m_dlgProgress.Refresh();
    m_ctlList->scrollToItem(m_ctlList->topLevelItem(row));
    TransferFailure failure;
    // The failure record is attached to a copy, so m_hooks keeps no pointer to this local after
    // the step.
    TransferHooks hooks = m_hooks;
    hooks.failure = &failure;
    const DeviceStatus status = StatusOf(Transfer(device, hooks));
    SetRowStatus(row, status, ShownFailure(failure));
    if (!listRun) {
        // A selection holds row numbers that are not positions in it, so its bar steps by one per
        // finished device; rows {2, 5} give 1, then 2 of 2.
        m_dlgProgress.m_ctlTotalBar.StepIt();
    }
    RepaintNow();
}

void CUpgradeDlg::OnUpgradeList() {
    StartRun();
    const int rows = RowCount();
    if (rows == 0) {
        platform::MessageBox(texts::NoItemInList);
        m_dlgProgress.Hide();
        return;
    }
    WarnWithoutPingRights(m_canPing);
    SetBusy(true);
    m_dlgProgress.Reset();
    m_dlgProgress.SetCaption("Upgrade List");
    m_dlgProgress.m_ctlTotalBar.SetRange(0, rows);
    m_dlgProgress.Refresh();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<int> all;
    for (int row = 0; row < rows; ++row) {
        all.append(row);
    }
    UpgradeRows(all, true);
    EndRun();
    m_dlgProgress.m_ctlTotalBar.SetPos(rows);
    m_dlgProgress.Refresh();
    ShowOutcome(all);
    m_dlgProgress.Hide();
}

void CUpgradeDlg::OnUpgradeSelection() {
    StartRun();
    const QList<int> selected = SelectedRows();
    if (selected.isEmpty()) {
        platform::MessageBox(texts::NoItemSelected);
        m_dlgProgress.Hide();
        return;
    }
    WarnWithoutPingRights(m_canPing);
    SetBusy(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_dlgProgress.Reset();
    m_dlgProgress.SetCaption("Upgrade Selection");
    m_dlgProgress.m_ctlTotalBar.SetRange(0, static_cast<int>(selected.size()));
    m_dlgProgress.m_ctlTotalBar.SetStep(1);
    m_dlgProgress.Refresh();
    UpgradeRows(selected, false);
    EndRun();
    m_dlgProgress.Refresh();
    ShowOutcome(selected);
    m_dlgProgress.Hide();
}

void CUpgradeDlg::UpgradeRows(const QList<int>& rows, bool listRun) {
    // Reset for each run, so that ShowOutcome counts only this run's skipped rows.
    m_nNotStarted = 0;
    // The stop is checked only between devices, so the device under way finishes; each later row
    // is marked and counted as not started.
    for (int row : rows) {
        if (m_dlgProgress.StopRequested()) {
            SetRowStatus(row, StatusNone, texts::StatusNotStarted);
            ++m_nNotStarted;
        } else {
            DeviceStep(row, listRun);
        }
    }
}

void CUpgradeDlg::ShowOutcome(const QList<int>& rows) {
    const auto upgraded = std::count_if(
        rows.begin(), rows.end(), [this](int row) { return RowStatus(row) == StatusUpgraded; });
    const auto total = rows.size();
    // A stopped run reports upgraded, total and not started; e.g. 5 rows stopped after 2 were
    // tried, both upgraded, give 2, 5 and 3.
    if (m_nNotStarted > 0) {
        platform::MessageBox(texts::RunStopped.arg(upgraded).arg(total).arg(m_nNotStarted));
    } else if (upgraded == total) {
        platform::MessageBox(texts::TurnOffAndOn, platform::Icon::Information);
    } else {
        // The failed count is every row not upgraded, unreachable devices included.
        platform::MessageBox(texts::DevicesFailed.arg(total - upgraded).arg(total));
    }
}
