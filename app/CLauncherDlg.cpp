/*
 * Runs the launcher window, whose buttons are built from a table and each run through
 * OneTaskAtATime, so no second task window opens while one is open. At start it takes up a file
 * named on the command line, or, with no such file, registers the two file types. A dropped file
 * is handed to TakeUpFile through a queued call once the drop has ended. An address book file
 * opens the editor, and a device list file only sets m_strDeviceListPath, which every later
 * upgrade window receives. Each upgrade first asks for a source, then has
 * CUpgradeDlg::SourceRefusal check it, and only then remembers its folder and opens the window.
 */
#include "app/CLauncherDlg.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>

#include "addressbook/CAddressBookDlg.h"
#include "app/DialogFolders.h"
#include "app/DroppedPath.h"
#include "app/FileError.h"
#include "app/FileTypeRegistration.h"
#include "app/Help.h"
#include "app/Platform.h"
#include "resources/IconSet.h"
#include "resources/ResourceIds.h"
#include "resources/Texts.h"
#include "transfer/CDownloadDlg.h"
#include "upgrade/CUpgradeDlg.h"

CLauncherDlg::CLauncherDlg(const QString& commandLine)
    : m_hIcon(icons::Path(ids::IconApplication)), m_commandLine(commandLine) {
    setWindowTitle(texts::AppName);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    SetClientSize(144, 77);
    setAcceptDrops(true);

    struct Layout {
        int id;
        const char* caption;
        int x, y, width;
        bool hidden;
        void (CLauncherDlg::*handler)();
    };
    // Creation order sets Qt's default tab order, so tabbing reaches Exit before Help even though
    // Help sits above it. The three hidden entries are 6 wide at x = 4 and never take focus.
    const Layout buttons[] = {
        {ids::BtnAddressBookManagement, "Address Book Management", 4, 8, 6, true,
         &CLauncherDlg::OnAddressBookManagement},
        {ids::BtnAddressBookUpgrade, "Address Book Upgrade", 4, 28, 6, true,
         &CLauncherDlg::OnAddressBookUpgrade},
        {ids::BtnFirmwareUpgrade, "Firmware Upgrade", 12, 8, 120, false,
         &CLauncherDlg::OnFirmwareUpgrade},
        {ids::IdOk, "Exit", 12, 48, 120, false, &QDialog::accept},
        {ids::CmdHelp, "Help", 12, 28, 120, false, &CLauncherDlg::OnHelp},
        {ids::BtnAddressBookDownload, "Address Book Download", 4, 48, 6, true,
         &CLauncherDlg::OnAddressBookDownload},
    };
    for (const Layout& layout : buttons) {
        QPushButton* button = Button(layout.caption, layout.x, layout.y, layout.width, 15);
        // The id is stored as text in the object name, which is how ButtonById finds the button
        // again.
        button->setObjectName(QString::number(layout.id));
        button->setVisible(!layout.hidden);
        if (layout.hidden) {
            button->setFocusPolicy(Qt::NoFocus);
        }
        // Exit also goes through OneTaskAtATime, so it does nothing while a task window is open.
        // The pointer to QDialog::accept fits the handler type because a base member pointer
        // converts to a derived one.
        connect(button, &QPushButton::clicked, this,
                [this, handler = layout.handler] { OneTaskAtATime(handler); });
    }
}

QPushButton* CLauncherDlg::ButtonById(int id) const {
    // Null when no button carries that id.
    return findChild<QPushButton*>(QString::number(id));
}

bool CLauncherDlg::OpenCommandLineFile(QFile& file) const {
    // CommandLine joins the arguments with spaces, and every quote is stripped. For example,
    // "C:/My Books/a.cpe" arriving quoted or split into two arguments becomes C:/My Books/a.cpe.
    const QString name = QString(m_commandLine).remove('"');
    if (name.isEmpty()) {
        return false;
    }
    file.setFileName(name);
    // A missing path or a folder answers false before any open is tried. The file name is set even
    // then.
    return QFileInfo(name).isFile() && file.open(QIODevice::ReadOnly);
}

bool CLauncherDlg::OnInitDialog() {
    setWindowIcon(m_hIcon);
    QFile file;
    if (OpenCommandLineFile(file)) {
        // The absolute path is taken before the file is closed. Opening the file only proves that
        // it can be read.
        const QString fullPath = QFileInfo(file).absoluteFilePath();
        file.close();
        TakeUpFile(fullPath);
    } else {
        // File types are registered only on a start without a readable file.
        RegisterFileType(".cpe", "CPE.AddressBook", 1, true);
        RegisterFileType(".vgl", "CPE.VarnelProList", 3, true);
    }
    ButtonById(ids::BtnFirmwareUpgrade)->setFocus();
    return true;
}

void CLauncherDlg::TakeUpFile(const QString& fullPath) {
    // The extension runs from the last dot and is upper-cased, so /x/Book.cpe gives .CPE. A path
    // with no dot is compared whole, and /a.b/file gives .B/FILE. Neither matches, so both end in
    // the unknown-format message.
    const qsizetype dot = fullPath.lastIndexOf('.');
    const QString extension = (dot < 0 ? fullPath : fullPath.mid(dot)).toUpper();
    if (extension == ".CPE") {
        CAddressBookDlg editor;
        editor.m_strStartupFile = fullPath;
        editor.DoModal();
    } else if (extension == ".VGL") {
        m_strDeviceListPath = fullPath;
    } else {
        platform::MessageBox(texts::UnknownFormat);
    }
}

void CLauncherDlg::dragEnterEvent(QDragEnterEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    // While a task window is open, or for anything but an existing file, the drag is not accepted
    // and the cursor shows that no drop is possible.
    if (!m_bTaskOpen && QFileInfo(path).isFile()) {
        event->acceptProposedAction();
    }
}

void CLauncherDlg::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    if (m_bTaskOpen || !QFileInfo(path).isFile()) {
        return;
    }
    event->acceptProposedAction();
    // The drop ends before a window opens on the file, so that the program
    // the file came from does not wait for that window to close.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            // The flag is checked again because a button task may have opened between the drop and
            // this queued call. Setting it around TakeUpFile makes buttons and further drops wait
            // until the editor closes.
            if (!m_bTaskOpen) {
                m_bTaskOpen = true;
                TakeUpFile(path);
                m_bTaskOpen = false;
            }
        },
        Qt::QueuedConnection);
}

void CLauncherDlg::OneTaskAtATime(void (CLauncherDlg::*command)()) {
    if (m_bTaskOpen) {
        return;
    }
    // The flag stays set for the whole modal run of the command, so clicks delivered inside that
    // window's event loop are turned away.
    m_bTaskOpen = true;
    (this->*command)();
    m_bTaskOpen = false;
}

void CLauncherDlg::OnAddressBookManagement() {
    CAddressBookDlg editor;
    editor.DoModal();
}

void CLauncherDlg::OnAddressBookUpgrade() {
    // An empty name (a cancelled dialog) ends in RunUpgrade without effect. The dialog starts in
    // the folder last remembered for address books.
    RunUpgrade(UpgradeMode::AddressBook,
               platform::OpenFileName(this, texts::AddressBookName, texts::AddressBookFilter,
                                      LastFolder(FileKind::AddressBook)));
}

void CLauncherDlg::OnFirmwareUpgrade() {
    RunUpgrade(UpgradeMode::Firmware,
               platform::BrowseForFolder(texts::FolderTitle, LastFolder(FileKind::FirmwareFolder)));
}

void CLauncherDlg::RunUpgrade(UpgradeMode mode, const QString& source) {
    if (source.isEmpty()) {
        return;  // cancelled
    }
    // A source that would do harm on every device opens no upgrade window.
    try {
        // A non-empty answer is the reason shown to the user. A FileError thrown while the source
        // is read is shown with the stop icon, and in both cases no window opens.
        if (const QString refusal = CUpgradeDlg::SourceRefusal(mode, source); !refusal.isEmpty()) {
            platform::MessageBox(refusal);
            return;
        }
    } catch (const FileError& e) {
        platform::MessageBox(e.Report(), platform::Icon::Stop);
        return;
    }
    // Where the chosen source lies, the next dialog for its kind starts.
    RememberFolderOf(mode == UpgradeMode::AddressBook ? FileKind::AddressBook
                                                      : FileKind::FirmwareFolder,
                     source);
    CUpgradeDlg upgrade;
    upgrade.m_nMode = mode;
    upgrade.m_strSourcePath = source;
    // This path is empty unless a device list file was taken up from the command line or a drop.
    upgrade.m_strDeviceListPath = m_strDeviceListPath;
    upgrade.DoModal();
}

void CLauncherDlg::OnAddressBookDownload() {
    CDownloadDlg download;
    download.DoModal();
}

void CLauncherDlg::OnHelp() { WinHelp(); }
