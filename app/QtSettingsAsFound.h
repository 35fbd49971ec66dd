#pragma once

#include <QString>
#include <QVariant>
#include <map>

// A QFileDialog, as it is destroyed, writes its state (history, sizes, last
// folder) where Qt keeps its own settings: on Windows the registry's
// HKEY_CURRENT_USER\Software\QtProject\OrganizationDefaults, elsewhere
// ~/.config/QtProject.conf. The tool keeps no settings, so an object of this
// class declared before a dialog puts that store back as it found it once the
// dialog is gone: what another Qt program keeps there stays, and a store that
// was not there goes.
class QtSettingsAsFound {
public:
    QtSettingsAsFound();
    ~QtSettingsAsFound();
    QtSettingsAsFound(const QtSettingsAsFound&) = delete;
    QtSettingsAsFound& operator=(const QtSettingsAsFound&) = delete;

private:
    bool m_storeExisted;
    std::map<QString, QVariant> m_dialogState;  // the FileDialog group as found
};
