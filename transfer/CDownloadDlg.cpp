/*
 * Dialog that takes a device's address and login, probes it, asks where to save, and downloads its
 * address book through the progress window. The login text passes between the edit fields and the
 * m_str members through ExchangeIn and ExchangeOut. OnInitDialog fills the fields and creates the
 * progress window that OnDownload later uses. The probe and the ping-rights check are members, so
 * tests can swap them.
 */
#include "transfer/CDownloadDlg.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/CIPAddressCtrl.h"
#include "app/DialogFolders.h"
#include "app/DottedAddress.h"
#include "app/FieldBytes.h"
#include "app/Platform.h"
#include "resources/ResourceIds.h"
#include "resources/Texts.h"
#include "transfer/AddressBookTransfer.h"
#include "transfer/PingRightsWarning.h"
#include "transfer/ShownFailure.h"

CDownloadDlg::CDownloadDlg() {
    setWindowTitle("Download");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    SetClientSize(242, 106);
    Group("FTP", 5, 5, 230, 65);
    const LoginFields fields = MakeLoginFields(21, 105, 45);
    m_ctlAddress = fields.address;
    m_userIdEdit = fields.userId;
    m_passwordEdit = fields.password;
    QPushButton* reset = Button("Reset fields", 175, 21, 50, 15);
    reset->setObjectName(QString::number(ids::CmdResetFields));
    connect(reset, &QPushButton::clicked, this, &CDownloadDlg::OnResetFields);
    QPushButton* download = Button("Download", 120, 80, 50, 15);
    download->setObjectName(QString::number(ids::BtnDownload));
    connect(download, &QPushButton::clicked, this, &CDownloadDlg::OnDownload);
    QPushButton* cancel = Button("Cancel", 180, 80, 50, 15);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(m_passwordEdit, reset);
}

bool CDownloadDlg::OnInitDialog() {
    ExchangeIn();
    m_dlgProgress.Create(this);
    m_ctlAddress->setFocus();
    return true;
}

void CDownloadDlg::ExchangeIn() {
    m_userIdEdit->setText(m_strUserId);
    m_passwordEdit->setText(m_strPassword);
}

void CDownloadDlg::ExchangeOut() {
    m_strUserId = m_userIdEdit->text();
    m_strPassword = m_passwordEdit->text();
}

void CDownloadDlg::OnDownload() {
    ExchangeOut();
    // User ID and password come from the members that ExchangeOut just refreshed, so the typed
    // text is what is sent.
    const DeviceEntry device{DottedText(m_ctlAddress->Address()), TypedBytes(m_strUserId),
                             TypedBytes(m_strPassword)};
    // The probe runs after this, whatever the check finds.
    WarnWithoutPingRights(m_canPing);
    if (!m_probe(device.ipAddress, kProbeTimeoutMs)) {
        platform::MessageBox(texts::NotFound);
        return;
    }
    const QString path = platform::SaveFileName(this, texts::AddressBookName,
                                                texts::AddressBookFilter, "*.cpe",
                                                LastFolder(FileKind::AddressBook));
    // A cancelled save dialog ends here, before anything is fetched or the dialog is made busy.
    if (path.isEmpty()) {
        return;
    }
    SetBusy(true);
    TransferFailure failure;
    if (DownloadAddressBook(m_dlgProgress, device, path, &failure)) {
        // Only a successful download moves the remembered address-book folder.
        RememberFolderOf(FileKind::AddressBook, path);
    } else {
        platform::MessageBox(texts::FtpFailure + "\n" + ShownText(device.ipAddress) + ": " +
                             ShownFailure(failure));
    }
    // Hidden only after any failure message has been shown, so the window still shows where the
    // transfer stopped; busy is cleared on both outcomes.
    m_dlgProgress.Hide();
    SetBusy(false);
}

void CDownloadDlg::OnResetFields() {
    m_ctlAddress->ClearAddress();
    m_strUserId.clear();
    m_strPassword.clear();
    // The address control is cleared directly; the login members are cleared and then copied into
    // the edits.
    ExchangeIn();
}
