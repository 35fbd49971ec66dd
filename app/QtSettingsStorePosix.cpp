/*
 * Finds Qt's own settings file by asking QSettings for the QtProject organisation's file name,
 * then checks for that file or deletes it.
 */
#include <QFile>
#include <QSettings>

#include "app/QtSettingsStore.h"

namespace {

QString StoreFile() {
    return QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
}

}  // namespace

bool QtSettingsStoreExists() { return QFile::exists(StoreFile()); }

void RemoveQtSettingsStore() { QFile::remove(StoreFile()); }
