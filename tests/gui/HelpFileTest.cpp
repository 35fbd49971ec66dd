#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "Help.h"
#include "TestFiles.h"

// The help is found beside the executable first, then where the install rules
// put it: ../share/varnel/ seen from the executable's folder.
TEST(HelpFile, BesideTheExecutableFirstThenTheInstalledDataFolder) {
    const QString name = QCoreApplication::applicationName() + ".html";
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString beside = bin.filePath(name);
    const QString installed = QDir::cleanPath(bin.filePath("../share/varnel/" + name));
    QFile::remove(beside);
    QFile::remove(installed);

    EXPECT_EQ(HelpFilePath(), "");
    ASSERT_TRUE(WriteFile(installed));
    EXPECT_EQ(HelpFilePath(), installed);
    ASSERT_TRUE(WriteFile(beside));
    EXPECT_EQ(HelpFilePath(), beside);

    QFile::remove(beside);
    QFile::remove(installed);
}
