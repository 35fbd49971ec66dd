/*
 * FileIdentity should give one non-empty value for a file however its path is spelled, a different
 * value for another file, an empty value for a missing path, and a new value once another file is
 * renamed onto the same path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/FileIdentity.h"
#include "support/TestFiles.h"

TEST(FileIdentity, OneFileHoweverItsPathIsSpelled) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Nord.vgl");
    ASSERT_TRUE(WriteFile(path, "list"));
    ASSERT_TRUE(WriteFile(dir.filePath("other.vgl"), "list"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const QByteArray identity = FileIdentity(path);
    ASSERT_FALSE(identity.isEmpty());
    EXPECT_EQ(FileIdentity(dir.filePath("sub/../Nord.vgl")), identity);
    EXPECT_NE(FileIdentity(dir.filePath("other.vgl")), identity);
    EXPECT_TRUE(FileIdentity(dir.filePath("missing.vgl")).isEmpty());

    // A save that puts a new file in its place makes another file.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(dir.filePath("other.vgl"), path));
    EXPECT_NE(FileIdentity(path), identity);
}
