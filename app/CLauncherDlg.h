#pragma once

#include <QFile>
#include <QIcon>

#include "app/CDialog.h"
#include "upgrade/CUpgradeDlg.h"

class QPushButton;

// The main window: "Firmware Upgrade", "Help" and "Exit", and three hidden
// buttons whose commands open the address book windows. At start it takes up a
// file named on the command line, and later a file dropped on it, the same way.
class CLauncherDlg : public CDialog {
    Q_OBJECT
public:
    explicit CLauncherDlg(const QString& commandLine);

    bool OnInitDialog() override;

    // Opens the command line's file for reading; false when there is none.
    bool OpenCommandLineFile(QFile& file) const;

    void OnAddressBookManagement();
    void OnAddressBookUpgrade();
    void OnFirmwareUpgrade();
    void OnAddressBookDownload();
    void OnHelp();

    QPushButton* ButtonById(int id) const;

    QString m_strDeviceListPath;
    QIcon m_hIcon;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // An address book file opens the editor on it, a device list file is kept
    // for the upgrade windows; another file is refused.
    void TakeUpFile(const QString& fullPath);
    void RunUpgrade(UpgradeMode mode, const QString& source);
    // Runs a button's command unless a task window is open already: a button
    // pressed by an accessibility client while one is open does nothing.
    void OneTaskAtATime(void (CLauncherDlg::*command)());

    bool m_bTaskOpen = false;
    QString m_commandLine;
};
