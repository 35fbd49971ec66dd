// Saving whole files: modes, read-only files and folders, links, leftovers.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "support/TestFiles.h"

namespace {

// Masks off the file-type bits and keeps the permission, setuid, setgid and sticky bits, so a
// regular file created 0644 compares as 0644.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// An unchanged inode after a write shows the file was rewritten in place; a new file renamed over
// the name would carry another inode.
ino_t InodeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_ino;
}

void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Runs write and answers the kind of the FileError it throws; if nothing is thrown, the test is
// marked failed.
FileError::Kind FailureOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const FileError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no FileError";
    return FileError::Kind::ReadFailed;
}

// Runs work as the unprivileged user "nobody" in a child process and answers
// its exit status; root passes every permission check, a user does not.
int AsNobody(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        // The group is dropped before the user, because a process that is no longer root may not
        // change its group. Exit code 100 means either step failed; otherwise work's value becomes
        // the exit status.
        _exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? work() : 100);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 101 stands for a child that did not exit normally, such as one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

class AtomicWrite : public ::testing::Test {
protected:
    // A fixed umask makes created modes predictable: an ordinary new file gets 0666 & ~022 = 0644.
    // TearDown restores the previous umask.
    void SetUp() override { m_umask = ::umask(022); }
    void TearDown() override { ::umask(m_umask); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    mode_t m_umask = 0;
};

}  // namespace

TEST_F(AtomicWrite, NewFilesAndReplacedFiles) {
    struct Case {
        // created is the mode of a new file and replacing0640 the mode after writing over a file
        // set to 0640, so PrivateIfNew keeps an existing mode while Private forces 0600.
        FileMode mode;
        mode_t created;
        mode_t replacing0640;
    } cases[] = {
        {FileMode::Usual, 0644, 0640},
        {FileMode::PrivateIfNew, 0600, 0640},
        {FileMode::Private, 0600, 0600},
    };
    for (const Case& c : cases) {
        const QString path = Path(QString("file-%1").arg(static_cast<int>(c.mode)));
        WriteFileAtomically(path, "first", c.mode);
        EXPECT_EQ(ModeOf(path), c.created);
        SetMode(path, 0640);
        WriteFileAtomically(path, "second", c.mode);
        EXPECT_EQ(ModeOf(path), c.replacing0640);
        EXPECT_EQ(ReadFile(path), "second");
    }
    // Three files and no hidden ones show that no temporary file outlived the six writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(AtomicWrite, ReadOnlyFilesAndOtherKindsAreRefusedAndKept) {
    const QString readOnly = Path("read-only.vgl");
    ASSERT_TRUE(WriteFile(readOnly, "kept"));
    // The chown and lchown calls in this suite need root, and the kernel lets root write a 0444
    // file, so the refusal below comes from the write's own check.
    SetMode(readOnly, 0444);
    EXPECT_EQ(FailureOf([&] { WriteFileAtomically(readOnly, "lost"); }),
              FileError::Kind::AccessDenied);
    EXPECT_EQ(FailureOf([&] { CheckWritable(readOnly); }), FileError::Kind::AccessDenied);
    EXPECT_EQ(ReadFile(readOnly), "kept");
    EXPECT_EQ(ModeOf(readOnly), 0444u);

    const QString fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(FailureOf([&] { WriteFileAtomically(fifo, "x"); }), FileError::Kind::AccessDenied);
    EXPECT_EQ(FailureOf([&] { WriteFileAtomically(dir.path(), "x"); }),
              FileError::Kind::AccessDenied);
    EXPECT_EQ(FailureOf([&] { CheckWritable(Path("missing/x.csv")); }), FileError::Kind::NotFound);
    // A new name in an existing folder passes the check without being created, as the listing
    // below shows.
    CheckWritable(Path("new.csv"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"fifo", "read-only.vgl"}));
}

TEST_F(AtomicWrite, LinkChainsLeadToTheRealFile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const QString real = Path("real/list.vgl");
    ASSERT_TRUE(WriteFile(real, "old"));
    SetMode(real, 0640);
    // A relative target is read against the link's own folder, not the working directory.
    ASSERT_TRUE(QFile::link("real/list.vgl", Path("middle")));  // relative
    ASSERT_TRUE(QFile::link(Path("middle"), Path("first")));
    WriteFileAtomically(Path("first"), "new", FileMode::PrivateIfNew);
    EXPECT_EQ(ReadFile(real), "new");
    // The real file keeps 0640 because PrivateIfNew leaves an existing file's mode alone, and both
    // links stay links instead of being replaced by a file.
    EXPECT_EQ(ModeOf(real), 0640u);
    EXPECT_TRUE(QFileInfo(Path("first")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path("middle")).isSymLink());

    ASSERT_TRUE(QFile::link(Path("loop-a"), Path("loop-b")));
    ASSERT_TRUE(QFile::link(Path("loop-b"), Path("loop-a")));
    // Two links that point at each other never reach a file, so the write throws.
    EXPECT_THROW(WriteFileAtomically(Path("loop-a"), "x"), FileError);
}

// fs.protected_symlinks, whatever the kernel's own setting: in a folder that
// every user may write and only owners may delete from, root follows no link
// of another user's.
TEST_F(AtomicWrite, LinksAnotherUserPlantedInASharedFolderAreNotFollowed) {
    // Lets every user pass through the test folder, so only each shared folder's own mode matters.
    SetMode(dir.path(), 0755);
    struct Case {
        mode_t folderMode;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {01777, 65534, false},  // /tmp, a link of another user's
        {01777, 0, true},       // the caller's own, who is also the folder's owner
        {0777, 65534, true},    // not sticky: whoever may write it may replace the file anyway
        {01755, 65534, true},   // sticky, but only its owner writes it
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString shared = Path(QString("shared-%1").arg(n++));
        ASSERT_TRUE(QDir().mkdir(shared));
        SetMode(shared, c.folderMode);
        // n has already been incremented, so shared-0 pairs with victim-1, shared-1 with victim-2
        // and so on; the target does not exist yet.
        const QString real = Path(QString("victim-%1").arg(n));
        const QString link = shared + "/book.cpe";
        ASSERT_TRUE(QFile::link(real, link));
        // lchown changes the owner of the link itself, not of the file it names.
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.linkOwner, c.linkOwner), 0);
        if (c.followed) {
            WriteFileAtomically(link, "device bytes");
            EXPECT_EQ(ReadFile(real), "device bytes") << n;
            continue;
        }
        EXPECT_EQ(FailureOf([&] { CheckWritable(link); }), FileError::Kind::UntrustedLink);
        EXPECT_EQ(FailureOf([&] { WriteFileAtomically(link, "device bytes"); }),
                  FileError::Kind::UntrustedLink);
        // Neither call creates the target, and the shared folder holds only the planted link, with
        // no temporary file beside it.
        EXPECT_FALSE(QFile::exists(real)) << n;
        EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                         QDir::NoDotAndDotDot),
                  QStringList{"book.cpe"});
    }
}

TEST_F(AtomicWrite, AReplacedFileKeepsItsOwnerAndGroup) {
    SetMode(dir.path(), 0777);
    const QString shared = Path("shared.vgl");
    ASSERT_TRUE(WriteFile(shared, "old"));
    // The file belongs to nobody and another group, so a write by root has to hand both back and
    // keep 0660 even under PrivateIfNew.
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 65534, 100), 0);
    SetMode(shared, 0660);
    WriteFileAtomically(shared, "by root", FileMode::PrivateIfNew);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 100u);
    EXPECT_EQ(info.st_mode & 07777, 0660u);

    // A user who may not give a file a group of which they are not a member
    // rewrites it in place, so that the group keeps it.
    const ino_t inode = InodeOf(shared);
    EXPECT_EQ(AsNobody([&] {
                  WriteFileAtomically(shared, "by nobody", FileMode::PrivateIfNew);
                  return 0;
              }),
              0);
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &info), 0);
    EXPECT_EQ(info.st_gid, 100u);
    EXPECT_EQ(InodeOf(shared), inode);
    EXPECT_EQ(ReadFile(shared), "by nobody");
}

// A small file system of its own, in a mount namespace of the child's, so
// that nothing outlives the test.
TEST_F(AtomicWrite, AFullDiskLeavesAFileInAReadOnlyFolderAsItWas) {
    SetMode(dir.path(), 0755);
    const QString mountPoint = Path("small");
    ASSERT_TRUE(QDir().mkdir(mountPoint));
    const QByteArray earlier(20000, 'e');
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray root = QFile::encodeName(mountPoint);
        // A new mount namespace with recursive private propagation keeps the 64k tmpfs out of the
        // parent's view. Exit codes 100 and 101 report a failed setup step, kept apart from the
        // test's own outcome.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
            ::mount("tmpfs", root.constData(), "tmpfs", 0, "size=64k") != 0) {
            _exit(100);
        }
        const QString folder = mountPoint + "/locked";
        const QString file = folder + "/list.vgl";
        QDir().mkdir(folder);
        if (!WriteFile(file, earlier) ||
            ::chown(QFile::encodeName(file).constData(), 65534, 65534) != 0) {
            _exit(101);
        }
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        // With the folder at 0555, nobody can create no new file in it, so only an in-place write
        // is left. That write must keep the 20000 earlier bytes when the 30000 new ones do not
        // fit. The filler's own write is not checked.
        WriteFile(mountPoint + "/filler", QByteArray(1 << 20, 'f'));  // fills the rest
        const int status = AsNobody([&] {
            try {
                WriteFileAtomically(file, QByteArray(30000, 'n'));
            } catch (const FileError& e) {
                const bool told = e.kind() == FileError::Kind::NoSpace &&
                                  e.Report().contains("The earlier file is kept");
                return told ? 0 : 1;
            }
            return 2;
        });
        // Status 0 from nobody's attempt means NoSpace was reported with the kept-file message;
        // the child then exits 3 if the file changed anyway.
        _exit(status != 0 ? status : ReadFile(file) == earlier ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(AtomicWrite, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
    SetMode(dir.path(), 0755);
    const QString folder = Path("locked");
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    const QString file = folder + "/list.vgl";
    // The earlier content is longer than "new", so reading back exactly "new" shows that the
    // in-place write also cut off the old tail.
    ASSERT_TRUE(WriteFile(file, "a longer earlier content"));
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    SetMode(folder, 0555);
    const ino_t inode = InodeOf(file);

    EXPECT_EQ(AsNobody([&] {
                  WriteFileAtomically(file, "new", FileMode::PrivateIfNew);
                  return 0;
              }),
              0);
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(InodeOf(file), inode);
    // No temporary file was made, since the folder takes no new names.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"list.vgl"});

    // No new file can be made there, and the check says so first.
    EXPECT_EQ(AsNobody([&] {
                  try {
                      CheckWritable(folder + "/other.vgl");
                  } catch (const FileError& e) {
                      return e.kind() == FileError::Kind::AccessDenied ? 0 : 1;
                  }
                  return 2;
              }),
              0);
}

TEST_F(AtomicWrite, TheNextSaveRemovesWhatAKilledSaveLeft) {
    // The child exits at once and is reaped, so its pid no longer names a running process.
    const pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    waitpid(gone, nullptr, 0);
    const QString path = Path("list.vgl");
    const QString left = path + ".tmp-" + QString::number(gone) + "-k1ll3d";
    const QString underWay = path + ".tmp-" + QString::number(::getpid()) + "-w0rk";
    const QString other = Path("other.vgl.tmp-" + QString::number(gone) + "-x");
    for (const QString& file : {left, underWay, other}) {
        ASSERT_TRUE(WriteFile(file, "partial"));
    }
    // Only the leftover for this path that carries a dead pid is removed. The one with this
    // process's pid counts as a save under way, and another file's leftover is not touched.
    WriteFileAtomically(path, "saved");
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(underWay));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(ReadFile(path), "saved");
}
