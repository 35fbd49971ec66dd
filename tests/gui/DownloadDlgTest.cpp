/*
 * Drives the address-book download window against simulated devices. A refused login reports the
 * FTP failure while the progress window is still up and leaves the existing target file as it was,
 * while a correct login writes the fetched bytes and keeps the window open; a cancelled save
 * dialog starts no transfer. The second test replaces the reachability probe with one that always
 * answers no, and checks that resetting the fields blanks the address, so the probe is asked about
 * 0.0.0.0.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/CIPAddressCtrl.h"
#include "app/Platform.h"
#include "support/ModalWindows.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "transfer/CDownloadDlg.h"

namespace {}  // namespace

TEST(DownloadWindow, FetchesTheAddressBookAndKeepsTheOldFileOnFailure) {
    SimDevices devices({"127.0.1.12"});
    ASSERT_TRUE(devices.ready());
    // A 13770-byte image of zeros whose first eight bytes become the address text, which is
    // exactly eight characters long.
    QByteArray book(13770, '\0');
    book.replace(0, 8, "10.0.0.1");
    ASSERT_TRUE(WriteFile(devices.Path("127.0.1.12", "RFA/Addrbook.cpe"), book));
    QTemporaryDir dir;
    const QString target = dir.filePath("Addrbook.cpe");
    // This marker content shows whether a failed download overwrote the file.
    ASSERT_TRUE(WriteFile(target, "older"));
    TakeMessages();

    CDownloadDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    dlg.m_ctlAddress->SetAddress({127, 0, 1, 12});
    dlg.UserIdEdit()->setText("admin");
    dlg.PasswordEdit()->setText("wrong");

    bool progressShown = false;
    // The hook runs while the failure message is shown, so it records whether progress was still
    // visible at that moment.
    platform::testing::OnMessage([&](const platform::testing::ShownMessage&) {
        progressShown = dlg.m_dlgProgress.isVisible() &&
                        dlg.m_dlgProgress.windowTitle() == "Download AddressBook";
    });
    platform::testing::SetNextFileName(target);
    dlg.OnDownload();
    // Removing the hook keeps it from running for later messages, which would reach a dialog that
    // is already destroyed.
    platform::testing::OnMessage({});
    EXPECT_EQ(TakeMessages(), QStringList{"FTP failure!\n127.0.1.12: login-refused (reply 530)"});
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(dlg.m_dlgProgress.isVisible());
    EXPECT_EQ(ReadFile(target), "older");

    dlg.PasswordEdit()->setText("admin");
    platform::testing::SetNextFileName(target);
    dlg.OnDownload();
    EXPECT_TRUE(TakeMessages().isEmpty());
    EXPECT_EQ(ReadFile(target), book);
    EXPECT_EQ(dlg.UserIdEdit()->text(), "admin");
    EXPECT_TRUE(dlg.isVisible());

    // Cancelling the save dialog connects to nothing.
    platform::testing::SetNextFileName("");
    dlg.OnDownload();
    EXPECT_TRUE(TakeMessages().isEmpty());
}

TEST(DownloadWindow, UnansweredProbeAndResetFields) {
    CDownloadDlg dlg;
    QList<QByteArray> probed;
    // Records every address asked about and always answers that nothing is there.
    dlg.m_probe = [&](const QByteArray& address, int) {
        probed << address;
        return false;
    };
    dlg.OnInitDialog();
    dlg.m_ctlAddress->SetAddress({10, 1, 2, 3});
    dlg.UserIdEdit()->setText("someone");
    dlg.OnResetFields();
    EXPECT_TRUE(dlg.m_ctlAddress->IsBlank());
    EXPECT_EQ(dlg.UserIdEdit()->text(), "");
    TakeMessages();
    dlg.OnDownload();
    EXPECT_EQ(probed, QList<QByteArray>{"0.0.0.0"});
    EXPECT_EQ(TakeMessages(), QStringList{"Varnel Pro not found!"});
}
