#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/FileIdentity.h"
#include "support/TestFiles.h"

// Windows names one file in any letter case, with either slash.
TEST(FileIdentityWindows, AnyLetterCaseAndEitherSlashNameOneFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Nord.vgl");
    ASSERT_TRUE(WriteFile(path));
    const QByteArray identity = FileIdentity(path);
    ASSERT_FALSE(identity.isEmpty());
    EXPECT_EQ(FileIdentity(QDir::toNativeSeparators(path).toLower()), identity);
    EXPECT_EQ(FileIdentity(path.toUpper()), identity);
}
