#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/Help.h"
#include "support/TestFiles.h"

// The help is found beside the executable first, then where the install rules
// put it: ../share/varnel/ seen from the executable's folder.
TEST(HelpLocation, BesideTheExecutableFirstThenTheInstalledDataFolder) {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString name = QCoreApplication::applicationName() + ".html";
    const QDir bin = program.dir();
    const QString beside = bin.filePath(name);
    const QString installed = QDir::cleanPath(bin.filePath("../share/varnel/" + name));
    QFile::remove(beside);
    QFile::remove(installed);

    EXPECT_EQ(HelpFile(), "");
    ASSERT_TRUE(WriteFile(installed));
    EXPECT_EQ(HelpFile(), installed);
    ASSERT_TRUE(WriteFile(beside));
    EXPECT_EQ(HelpFile(), beside);

    QFile::remove(beside);
    QFile::remove(installed);
}
