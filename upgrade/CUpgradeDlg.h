#pragma once

#include <QIcon>
#include <array>

#include "app/CListWindow.h"
#include "app/CProgressDlg.h"
#include "transfer/TransferResult.h"
#include "upgrade/DeviceList.h"

class CIPAddressCtrl;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// What an upgrade window sends to its devices.
enum class UpgradeMode { AddressBook = 0, Firmware = 1 };

// The status icon of a device row.
enum DeviceStatus {
    StatusNone = 0,
    StatusUpgraded = 1,
    StatusFailed = 2,
    StatusReachable = 3,
    StatusUnreachable = 4,
};

// The device list of an upgrade, edited through three fields and kept in
// device list files, and the runs that probe or upgrade its devices.
class CUpgradeDlg : public CListWindow {
    Q_OBJECT
public:
    CUpgradeDlg();

    bool OnInitDialog() override;

    // Editing commands.
    void OnNew() override;
    void OnOpen() override;
    void OnSave() override;
    void OnAdd() override;
    void OnModify() override;
    void OnDelete() override;
    void OnResetFields() override;
    void ShowSelectedRow();
    void ClearStatuses();

    // Runs.
    void OnCheckConnections();
    void OnUpgradeList();
    void OnUpgradeSelection();
    TransferResult UploadAddressBook(QString sourcePath, const DeviceEntry& device,
                                     const TransferHooks& hooks);
    TransferResult UploadFirmware(QString firmwareFolder, const DeviceEntry& device,
                                  const TransferHooks& hooks);

    bool HasUnsavedChanges() const override;

    // What the window sends: a dropped folder (firmware) or address book file
    // becomes the source once SourceRefusal passes it; a dropped device list
    // file is opened as Open opens it.
    // Why a file or folder is not sent: an address book that is not whole, or
    // a firmware folder that is a file system's root or beyond the limits.
    // Empty when it may go. Throws FileError.
    static QString SourceRefusal(UpgradeMode mode, const QString& source);
    void TakeSource(const QString& source);

    // The rows as the list holds them.
    int RowCount() const;
    std::vector<DeviceEntry> Rows() const;
    DeviceEntry Row(int row) const;
    DeviceStatus RowStatus(int row) const;
    // What the row's status icon tells as its tooltip and accessible
    // description: the outcome and, for a failure, why.
    QString RowStatusText(int row) const;
    QTreeWidget* List() const { return m_ctlList; }
    QList<int> SelectedRows() const;
    QLineEdit* UserIdEdit() const { return m_userIdEdit; }
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }

    UpgradeMode m_nMode = UpgradeMode::Firmware;
    QString m_strSourcePath;
    QString m_strDeviceListPath;
    bool m_bStatusShown = false;
    QString m_strUserId;
    QString m_strPassword;
    CIPAddressCtrl* m_ctlAddress;
    QTreeWidget* m_ctlList;
    std::array<QIcon, 5> m_imageList;
    QToolBar* m_wndToolBar;
    CProgressDlg m_dlgProgress;
    // The probe the runs use, and the check of the right to ping; tests put
    // fakes in their place.
    TransferHooks m_hooks;
    std::function<bool()> m_canPing = CanPing;

protected:
    QString UnsavedQuestion() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Drop { Nothing, Source, DeviceList };
    Drop DropOf(const QString& path) const;
    // Tells on the run commands what a run sends.
    void ShowSource();
    void FitColumns();
    void PutFieldsInRow(int position, bool replace);
    void Renumber();
    void InsertRow(int position, const DeviceEntry& device);
    void SetRowStatus(int row, DeviceStatus status, const QString& reason = {});
    void LoadList(const QString& path);
    void ExchangeFieldsIn();
    void ExchangeFieldsOut();

    // Runs.
    void StartRun();
    void EndRun();
    void DeviceStep(int row, bool listRun);
    // Works on the rows one after the other until the user stops the run;
    // the rows not started then say so.
    void UpgradeRows(const QList<int>& rows, bool listRun);
    // The closing message of an upgrade run over rows.
    void ShowOutcome(const QList<int>& rows);
    void RepaintNow();
    TransferResult Transfer(const DeviceEntry& device, const TransferHooks& hooks);

    QLineEdit* m_userIdEdit;
    QLineEdit* m_passwordEdit;
    // The bytes a field was filled from, kept while its text is unchanged, so a
    // row that is not in the local encoding is written back as it came.
    QByteArray m_userIdBytes;
    QByteArray m_passwordBytes;
    // The rows as the list file last read or written holds them.
    std::vector<DeviceEntry> m_savedRows;
    // Rows of the last run that the user stopped before they were started.
    int m_nNotStarted = 0;
};
