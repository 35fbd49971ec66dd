/*
 * Copies the FileDialog group of Qt's own settings when constructed. When destroyed, it writes
 * that group back as found, and it removes the store if it was not there before.
 */
#include "app/QtSettingsAsFound.h"

#include <QSettings>

#include "app/QtSettingsStore.h"

namespace {

const QString kOrganization = QStringLiteral("QtProject");
const QString kDialogGroup = QStringLiteral("FileDialog");

}  // namespace

QtSettingsAsFound::QtSettingsAsFound() : m_storeExisted(QtSettingsStoreExists()) {
    QSettings qt(QSettings::UserScope, kOrganization);
    qt.beginGroup(kDialogGroup);
    for (const QString& key : qt.allKeys()) {
        m_dialogState[key] = qt.value(key);
    }
}

QtSettingsAsFound::~QtSettingsAsFound() {
    {
        QSettings qt(QSettings::UserScope, kOrganization);
        // The group is cleared first, so that keys a dialog added meanwhile do not survive.
        qt.remove(kDialogGroup);
        qt.beginGroup(kDialogGroup);
        for (const auto& [key, value] : m_dialogState) {
            qt.setValue(key, value);
        }
        qt.endGroup();
        // The QSettings object is synced and closed within its own block, so nothing more is
        // written after the store may be removed.
        qt.sync();
    }
    if (!m_storeExisted) {
        RemoveQtSettingsStore();
    }
}
