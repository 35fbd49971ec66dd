#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "support/TestFiles.h"

// What a read makes of each kind of local path. A named pipe with no writer
// would block an ordinary open for ever; here it is refused at once.
TEST(LocalFileRead, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    const QString file = dir.filePath("book.cpe"), pipe = dir.filePath("pipe.cpe"),
                  folder = dir.filePath("folder.cpe"), link = dir.filePath("link.cpe");
    ASSERT_TRUE(WriteFile(file, "data"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(file, link));

    EXPECT_EQ(ReadWholeFile(file), "data");
    EXPECT_EQ(ReadWholeFile(link), "data");
    EXPECT_FALSE(ReadWholeFile(":/icons/app.svg").isEmpty());
    struct Case {
        QString path;
        FileError::Kind kind;
    };
    const Case refused[] = {
        {pipe, FileError::Kind::AccessDenied},
        {folder, FileError::Kind::AccessDenied},
        {"/dev/zero", FileError::Kind::AccessDenied},
        {dir.filePath("missing.cpe"), FileError::Kind::NotFound},
    };
    for (const Case& c : refused) {
        try {
            ReadWholeFile(c.path);
            ADD_FAILURE() << c.path.toStdString() << " was read";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.path.toStdString();
            EXPECT_EQ(error.fileName(), c.path);
        }
    }
}
