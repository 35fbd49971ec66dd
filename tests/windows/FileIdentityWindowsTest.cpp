#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/FileIdentity.h"

// Windows names one file in any letter case, with either slash.
TEST(FileIdentityWindows, AnyLetterCaseAndEitherSlashNameOneFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Nord.vgl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray identity = FileIdentity(path);
    ASSERT_FALSE(identity.isEmpty());
    EXPECT_EQ(FileIdentity(QDir::toNativeSeparators(path).toLower()), identity);
    EXPECT_EQ(FileIdentity(path.toUpper()), identity);
}
