#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "app/FileLock.h"

// Locks are of open files: a second one in this process meets the first as
// another process's would.
TEST(FileLock, AHeldListNamesItsHolderAndKeepsNoReaderOut) {
    QTemporaryDir dir;
    const QString path = dir.filePath("nord.vgl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("list") == 4);
    file.close();
    const QString self = "process " + QString::number(QCoreApplication::applicationPid()) + " (";
    {
        const FileLock held(path, FileLock::Mode::Exclusive, 0);
        EXPECT_FALSE(held.held().isEmpty());
        for (const FileLock::Mode mode : {FileLock::Mode::Shared, FileLock::Mode::Exclusive}) {
            try {
                const FileLock second(path, mode, 0.1);
                ADD_FAILURE() << "a held list was locked again";
            } catch (const FileInUse& e) {
                EXPECT_EQ(e.path, path);
                EXPECT_TRUE(e.holder.startsWith(self)) << e.holder.toStdString();
                EXPECT_EQ(e.text(), path + " is in use by " + e.holder);
            }
        }
        // The lock is advisory: the holder and everyone else still read the file.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "list");
        file.close();
    }
    const FileLock reader(path, FileLock::Mode::Shared, 0);
    const FileLock another(path, FileLock::Mode::Shared, 0);
    bool stopped = false;
    try {
        const FileLock writer(path, FileLock::Mode::Exclusive, 60, [&stopped] {
            stopped = true;
            return true;
        });
        ADD_FAILURE() << "a list others read was locked for writing";
    } catch (const FileInUse&) {
        EXPECT_TRUE(stopped);  // no minute's wait once told to stop
    }
}
