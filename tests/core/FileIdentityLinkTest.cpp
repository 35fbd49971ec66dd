#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/FileIdentity.h"

// A link to a list names the list itself.
TEST(FileIdentity, ALinkIsTheFileItNames) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nord.vgl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.vgl")));
    EXPECT_EQ(FileIdentity(dir.filePath("link.vgl")), FileIdentity(path));
}
