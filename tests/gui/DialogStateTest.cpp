#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include "app/Platform.h"

namespace {

// Where Qt keeps the file dialogs' state: the registry on Windows,
// ~/.config/QtProject.conf elsewhere.
QSettings QtStore() { return QSettings(QSettings::UserScope, "QtProject"); }

}  // namespace

// The dialogs write their state as they go; the store is left as it was found.
TEST(DialogState, FileDialogsLeaveWhereQtKeepsSettingsAsTheyFoundIt) {
    const QString file = QtStore().fileName();  // a registry key on Windows
    QtStore().remove("");  // what earlier tests' dialogs left
    platform::testing::SetNextFileName("");
    platform::OpenFileName(nullptr, QString(), "Varnel Pro List (*.vgl)|*.vgl|", QString());
    EXPECT_FALSE(QtStore().childGroups().contains("FileDialog"));
    EXPECT_FALSE(QFile::exists(file));

    // Another Qt program's dialog state stays as it was.
    QtStore().setValue("FileDialog/lastVisited", "file:///elsewhere");
    platform::testing::SetNextFileName("");
    platform::SaveFileName(nullptr, "x.vgl", "Varnel Pro List (*.vgl)|*.vgl|", "*.vgl", QString());
    EXPECT_EQ(QtStore().value("FileDialog/lastVisited").toString(), "file:///elsewhere");
    EXPECT_EQ(QtStore().allKeys(), QStringList{"FileDialog/lastVisited"});
    QtStore().remove("");
}
