#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/FileIdentity.h"
#include "support/TestFiles.h"

// A link to a list names the list itself.
TEST(FileIdentity, ALinkIsTheFileItNames) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nord.vgl");
    ASSERT_TRUE(WriteFile(path));
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.vgl")));
    EXPECT_EQ(FileIdentity(dir.filePath("link.vgl")), FileIdentity(path));
}
