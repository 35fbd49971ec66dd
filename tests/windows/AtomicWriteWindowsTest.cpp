/*
 * Exercises the atomic write and whole-file read against the Windows file system, checking both
 * the files' contents and the error kinds that FileError reports.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "support/TestFiles.h"

// Saves and reads on Windows: the file is replaced whole, names cross to the
// system as UTF-16, and nothing is left beside the file.
namespace {

// Hidden and system files are listed too, so that a leftover temporary file is counted even if it
// carries those attributes.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Answers the kind of error that writing "new" raises. A write that succeeds is reported as a test
// failure and answers EndOfFile, a kind that none of the tests expect.
FileError::Kind KindOfWriting(const QString& path) {
    try {
        WriteFileAtomically(path, "new");
    } catch (const FileError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error writing " << path.toStdString();
    return FileError::Kind::EndOfFile;
}

TEST(AtomicWriteWindows, ReplacesAndCreatesFilesWithNamesBeyondTheCodePage) {
    QTemporaryDir folder;
    for (const QString& name : {QStringLiteral("list.vgl"), QStringLiteral("Übersicht δ Ж.vgl")}) {
        const QString path = folder.filePath(name);
        // These 13 bytes include a NUL, 0xFF and CR LF, so binary content must come back
        // untouched. The shorter second write checks that no old tail remains.
        const QByteArray bytes("VGL101002\x00\xff\r\n", 13);
        WriteFileAtomically(path, bytes);
        EXPECT_EQ(ReadWholeFile(path), bytes);
        WriteFileAtomically(path, "shorter");
        EXPECT_EQ(ReadWholeFile(path), "shorter");
    }
    // Two names must leave exactly two files; any more means a temporary file was left behind.
    EXPECT_EQ(Entries(folder.path()).size(), 2) << Entries(folder.path()).join(", ").toStdString();
}

TEST(AtomicWriteWindows, RefusesWhatItMayNotReplace) {
    QTemporaryDir folder;
    const QString readOnly = folder.filePath("kept.cpe");
    ASSERT_TRUE(WriteFile(readOnly, "old"));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    EXPECT_EQ(KindOfWriting(readOnly), FileError::Kind::AccessDenied);
    EXPECT_EQ(ReadWholeFile(readOnly), "old");

    // A folder's path cannot be replaced, and a missing parent folder gives NotFound.
    // CheckWritable agrees, and it accepts a new name in an existing folder.
    EXPECT_EQ(KindOfWriting(folder.path()), FileError::Kind::AccessDenied);
    EXPECT_EQ(KindOfWriting(folder.filePath("missing/list.vgl")), FileError::Kind::NotFound);
    EXPECT_THROW(CheckWritable(folder.filePath("missing/list.vgl")), FileError);
    EXPECT_NO_THROW(CheckWritable(folder.filePath("new.vgl")));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(Entries(folder.path()), QStringList{"kept.cpe"});
}

TEST(AtomicWriteWindows, ReadsOnlyRegularFiles) {
    QTemporaryDir folder;
    try {
        ReadWholeFile(folder.path());
        ADD_FAILURE() << "a folder was read";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::AccessDenied);
    }
    try {
        ReadWholeFile(folder.filePath("missing.cpe"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::NotFound);
    }
}

}  // namespace
