// What the upgrade window sends: the folder or address book it was opened
// with, or one dropped on it later, checked before it is taken.

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

#include "addressbook/AddressBookFile.h"
#include "app/DialogFolders.h"
#include "app/DroppedPath.h"
#include "app/FileError.h"
#include "app/FileIo.h"
#include "app/Platform.h"
#include "resources/ResourceIds.h"
#include "resources/Texts.h"
#include "transfer/FirmwarePlan.h"
#include "upgrade/CUpgradeDlg.h"

namespace {

bool HasExtension(const QString& path, const char* extension) {
    return path.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

}  // namespace

QString CUpgradeDlg::SourceRefusal(UpgradeMode mode, const QString& source) {
    if (mode == UpgradeMode::AddressBook) {
        const QString refusal = AddressBookRefusal(ReadWholeFile(source));
        return refusal.isEmpty() ? refusal : source + " is not an address book: " + refusal;
    }
    if (QString refusal = FirmwareFolderRefusal(source, {}); !refusal.isEmpty()) {
        return refusal;  // a file system's root, before walking it
    }
    return FirmwareFolderRefusal(source, PlanFirmware(source));
}

void CUpgradeDlg::ShowSource() {
    for (int command : {ids::CmdUpgradeList, ids::CmdUpgradeSelection}) {
        m_commands.Action(command)->setToolTip(
            texts::ToolTip(command) + "\n" +
            QStringLiteral("Sends %1").arg(QDir::toNativeSeparators(m_strSourcePath)));
    }
}

CUpgradeDlg::Drop CUpgradeDlg::DropOf(const QString& path) const {
    const QFileInfo info(path);
    if (path.isEmpty() || IsBusy()) {
        return Drop::Nothing;
    }
    if (info.isFile() && HasExtension(path, ".vgl")) {
        return Drop::DeviceList;
    }
    const bool source = m_nMode == UpgradeMode::Firmware
                            ? info.isDir()
                            : info.isFile() && HasExtension(path, ".cpe");
    return source ? Drop::Source : Drop::Nothing;
}

void CUpgradeDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (DropOf(DroppedPath(event->mimeData())) != Drop::Nothing) {
        event->acceptProposedAction();
    }
}

void CUpgradeDlg::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    const Drop drop = DropOf(path);
    if (drop == Drop::Nothing) {
        return;
    }
    event->acceptProposedAction();
    // Questions and messages come after the drop has ended, so that the
    // program the drag came from does not wait for them.
    QMetaObject::invokeMethod(
        this,
        [this, path, drop] {
            if (IsBusy()) {
                return;
            }
            if (drop == Drop::DeviceList) {
                if (MayDropWork()) {
                    OnNew();
                    LoadList(path);
                }
            } else {
                TakeSource(QDir::cleanPath(path));
            }
        },
        Qt::QueuedConnection);
}

void CUpgradeDlg::TakeSource(const QString& source) {
    // A source that would do harm on every device is not taken.
    try {
        if (const QString refusal = SourceRefusal(m_nMode, source); !refusal.isEmpty()) {
            platform::MessageBox(refusal);
            return;
        }
    } catch (const FileError& e) {
        platform::MessageBox(e.Report(), platform::Icon::Stop);
        return;
    }
    m_strSourcePath = source;
    ::RememberFolderOf(m_nMode == UpgradeMode::AddressBook ? FileKind::AddressBook
                                                           : FileKind::FirmwareFolder,
                       source);
    ShowSource();
    if (m_bStatusShown) {
        ClearStatuses();
    }
}
