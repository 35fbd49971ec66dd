/*
 * Runs varnelctl end to end against simulated devices to check git-kept backups of their address
 * books and the addressbook diff command. BackupHistory starts four simulated devices once for the
 * whole suite; before each test it writes a known book onto every device and gives the test a
 * fresh temporary folder. List writes a device list in which the chosen rows carry a refused
 * password, so those devices fail their backup. The tests then check exit statuses, JSON output
 * and the repository as git itself reports it.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Ctl.h"
#include "addressbook/AddressBookFile.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "upgrade/DeviceList.h"

namespace {

// Device i gets gateway 10.0.0.i, so the books differ from device to device even when their
// records match; each record is address, port and telephone, as the diff output below prints them.
AddressBook Book(uint8_t gateway, std::vector<AddressRecord> records) {
    AddressBook book;
    book.gatewayAddress = {10, 0, 0, gateway};
    book.records = std::move(records);
    return book;
}

// git's own view of a history.
QByteArray Git(const QString& folder, const QStringList& arguments) {
    // Runs git synchronously with -C, so the current directory does not matter; its exit status is
    // not checked, and a failing git gives whatever it wrote to standard output, trimmed, often
    // nothing.
    QProcess git;
    git.start("git", QStringList{"-C", folder} + arguments);
    git.waitForFinished(30000);
    return git.readAllStandardOutput().trimmed();
}

// Output that is not JSON gives an empty object, whose fields then read as empty strings and empty
// arrays.
QJsonObject Json(const Finished& run) { return QJsonDocument::fromJson(run.out).object(); }

// Devices on 127.0.5.x, each with an address book of its own.
class BackupHistory : public ::testing::Test {
protected:
    // Shared by every test of the suite; SetUp rewrites each book, so one test's edits never reach
    // the next.
    static void SetUpTestSuite() {
        devices = new SimDevices({"127.0.5.2", "127.0.5.3", "127.0.5.4", "127.0.5.5"});
    }
    static void TearDownTestSuite() { delete devices; }
    void SetUp() override {
        // Ends the test at once when the simulated devices did not start.
        ASSERT_TRUE(devices->ready());
        for (uint8_t i = 2; i <= 5; ++i) {
            // Every device starts from the same two records, 100 and 200, on port 1720.
            SetBook(i, Book(i, {{"10.1.0.1", 1720, "100"}, {"10.1.0.2", 1720, "200"}}));
        }
    }
    static QString Address(uint8_t i) { return QStringLiteral("127.0.5.%1").arg(i); }
    void SetBook(uint8_t i, const AddressBook& book) {
        // Writes straight into the simulated device's own file under RFA/, which is what a backup
        // of that device reads.
        WriteAddressBook(book, devices->Path(Address(i), "RFA/Addrbook.cpe"));
    }
    // Every device; the password of the rows in wrongPassword is refused.
    QString List(std::initializer_list<uint8_t> wrongPassword = {}) {
        std::vector<DeviceEntry> rows;
        for (uint8_t i = 2; i <= 5; ++i) {
            // A row listed in wrongPassword gets the password "wrong", which the device refuses;
            // the fourth run below shows it as login-refused.
            const bool wrong =
                std::find(wrongPassword.begin(), wrongPassword.end(), i) != wrongPassword.end();
            rows.push_back({Address(i).toLatin1(), "admin", wrong ? "wrong" : "admin"});
        }
        // Each call rewrites the same list.vgl in the test's temporary folder.
        const QString path = dir.filePath("list.vgl");
        SaveDeviceList(path, rows);
        return path;
    }

    static ::SimDevices* devices;
    // A fresh folder for each test, removed together with the fixture.
    QTemporaryDir dir;
};
::SimDevices* BackupHistory::devices = nullptr;

}  // namespace

TEST_F(BackupHistory, ThreeNightsMakeTwoCommitsAndKeepTheFailedDevicesBook) {
    const QString folder = dir.filePath("backups");
    // An existing empty folder is accepted and becomes the repository.
    ASSERT_TRUE(QDir().mkpath(folder));  // an empty folder becomes the repository

    const Finished first = RunCtl({"backup", List(), "--to", folder, "--git", "--json"});
    ASSERT_EQ(first.status, 0) << first.err.constData();
    // 40 hexadecimal characters, the length of a full SHA-1 commit id.
    EXPECT_EQ(Json(first)["commit"].toString().size(), 40);
    // The first night finds all four books new.
    EXPECT_EQ(Json(first)["changed"].toArray().size(), 4);

    const AddressBook changed = Book(3, {{"10.1.0.1", 1721, "100"}, {"10.1.0.3", 1720, "300"}});
    SetBook(3, changed);
    const Finished second = RunCtl({"backup", List(), "--to", folder, "--git", "--json"});
    ASSERT_EQ(second.status, 0) << second.err.constData();
    EXPECT_EQ(Json(second)["changed"].toArray(), QJsonArray{"127.0.5.3"});
    const QString secondCommit = Json(second)["commit"].toString();

    // Keeps device 5's book as it stands, to show that a failed device leaves its file untouched.
    const QByteArray kept = ReadFile(folder + "/127.0.5.5.cpe");
    // Device 5 refuses its password and nothing else changed, so the run exits 1, makes no commit
    // and names no change.
    const Finished third = RunCtl({"backup", List({5}), "--to", folder, "--git", "--json"});
    EXPECT_EQ(third.status, 1);
    EXPECT_EQ(Json(third)["commit"].toString(), "");
    EXPECT_EQ(Json(third)["changed"].toArray(), QJsonArray{});
    EXPECT_EQ(ReadFile(folder + "/127.0.5.5.cpe"), kept);

    // Still two commits: the third night added none.
    EXPECT_EQ(Git(folder, {"rev-list", "--count", "HEAD"}), "2");
    EXPECT_EQ(Git(folder, {"rev-parse", "HEAD"}), secondCommit.toLatin1());
    // A clean working tree, so the failed night left nothing behind uncommitted.
    EXPECT_EQ(Git(folder, {"status", "--porcelain"}), "");
    EXPECT_EQ(Git(folder, {"log", "-1", "--format=%s"}), "Backup: 127.0.5.3 changed");

    // git itself shows the books as records, varnelctl found on PATH as installed.
    QProcess git;
    // Puts the directory of the built varnelctl first on PATH, so the textconv command "varnelctl
    // addressbook" runs that build.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH",
                       QFileInfo(VARNELCTL).absolutePath() + ":" + environment.value("PATH"));
    git.setProcessEnvironment(environment);
    git.start("git", {"-C", folder, "log", "-p", "-1", "--", "127.0.5.3.cpe"});
    ASSERT_TRUE(git.waitForFinished(30000));
    const QByteArray patch = git.readAllStandardOutput();
    // Without the textconv, git would show the books only as "Binary files ... differ".
    EXPECT_FALSE(patch.contains("Binary files")) << patch.constData();
    EXPECT_TRUE(patch.contains("\n+") && patch.contains("300") && patch.contains("10.1.0.3"))
        << patch.constData();
    // The repository carries both the textconv setting and the .gitattributes line that ties *.cpe
    // to it.
    EXPECT_EQ(Git(folder, {"config", "diff.varnel-addressbook.textconv"}), "varnelctl addressbook");
    EXPECT_EQ(ReadFile(folder + "/.gitattributes"), "*.cpe diff=varnel-addressbook\n");

    // device@revision reads that device's book from the history folder, so HEAD~1 against HEAD is
    // device 3's change.
    const QStringList firstToLast{"addressbook",    "diff",      "127.0.5.3@HEAD~1",
                                  "127.0.5.3@HEAD", "--history", folder};
    const Finished diff = RunCtl(firstToLast);
    // Status 1, as diff gives it, because the books differ.
    EXPECT_EQ(diff.status, 1) << diff.err.constData();
    // Added records come first, then removed, then changed ones with their old and new values.
    EXPECT_EQ(diff.out,
              "added   300  10.1.0.3 port 1720\n"
              "removed 200  10.1.0.2 port 1720\n"
              "changed 100  10.1.0.1 port 1720 -> 10.1.0.1 port 1721\n");
    // Device 2 did not change between the two commits, so the status is 0.
    EXPECT_EQ(
        RunCtl({"addressbook", "diff", "127.0.5.2@HEAD~1", "127.0.5.2@HEAD", "--history", folder})
            .status,
        0);
    // A two-commit history has no HEAD~2, so the revision is an error with status 2.
    EXPECT_EQ(
        RunCtl({"addressbook", "diff", "127.0.5.3@HEAD~2", "127.0.5.3@HEAD", "--history", folder})
            .status,
        2);
    // The working copy of a device's book against its history.
    EXPECT_EQ(RunCtl({"addressbook", "diff", "127.0.5.3@HEAD", folder + "/127.0.5.3.cpe",
                      "--history", folder})
                  .status,
              0);

    // A night with a change and a failure names both.
    SetBook(4, changed);
    // Device 4 changed while device 5 fails: the run exits 1 but still commits the change.
    const Finished fourth = RunCtl({"backup", List({5}), "--to", folder, "--git"});
    EXPECT_EQ(fourth.status, 1);
    // %B gives the whole commit message, subject and body.
    const QByteArray message = Git(folder, {"log", "-1", "--format=%B"});
    EXPECT_TRUE(message.startsWith("Backup: 127.0.5.4 changed, 1 device failed"))
        << message.constData();
    // The body names the failed device with its reason.
    EXPECT_TRUE(message.contains("127.0.5.5 ftp-failed: login-refused")) << message.constData();
}

TEST_F(BackupHistory, AFolderWithOtherFilesIsRefusedBeforeAnyDevice) {
    const QString folder = dir.filePath("plain");
    ASSERT_TRUE(WriteFile(folder + "/notes.txt", "mine"));
    // The folder holds a file but no repository, so the run is refused with status 2.
    const Finished run = RunCtl({"backup", List(), "--to", folder, "--git"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("not a git repository")) << run.err.constData();
    // Only notes.txt remains, hidden entries included, so neither .git nor .gitattributes was
    // created.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"notes.txt"});
}

// An operator's own repository is not a history: nothing of it is committed,
// written or configured. In the tool's own history, what the operator staged
// stays out of the commits, which hold the books alone.
TEST_F(BackupHistory, OnlyTheBooksEverReachACommit) {
    const QString project = dir.filePath("project");
    ASSERT_TRUE(WriteFile(project + "/notes.txt", "mine"));
    Git(project, {"init", "-q"});
    Git(project, {"add", "notes.txt"});
    ASSERT_TRUE(WriteFile(project + "/staged.txt", "not yet committed"));
    Git(project, {"add", "staged.txt"});
    // Saved, to show below that the refused run configured nothing.
    const QByteArray config = ReadFile(project + "/.git/config");
    const Finished refused = RunCtl({"backup", List(), "--to", project, "--git"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.err.contains("holds other files than address books"))
        << refused.err.constData();
    EXPECT_EQ(ReadFile(project + "/.git/config"), config);
    EXPECT_FALSE(QFile::exists(project + "/.gitattributes"));
    // The operator's index is unchanged: both staged files are still staged and nothing was added
    // to them.
    EXPECT_EQ(Git(project, {"diff", "--cached", "--name-only"}), "notes.txt\nstaged.txt");

    // A folder that does not exist yet becomes the tool's own history.
    const QString history = dir.filePath("history");
    ASSERT_EQ(RunCtl({"backup", List(), "--to", history, "--git"}).status, 0);
    // A staged file that is not a book, which the next commit must leave out.
    ASSERT_TRUE(WriteFile(history + "/staged.txt", "the operator's"));
    Git(history, {"add", "staged.txt"});
    SetBook(2, Book(2, {{"10.1.0.9", 1720, "900"}}));
    const Finished second = RunCtl({"backup", List(), "--to", history, "--git", "--json"});
    ASSERT_EQ(second.status, 0) << second.err.constData();
    EXPECT_EQ(Json(second)["changed"].toArray(), QJsonArray{"127.0.5.2"});
    // HEAD holds .gitattributes and the four books only, not staged.txt.
    EXPECT_EQ(Git(history, {"ls-tree", "--name-only", "HEAD"}),
              ".gitattributes\n127.0.5.2.cpe\n127.0.5.3.cpe\n127.0.5.4.cpe\n127.0.5.5.cpe");
}

namespace {

class BookDiff : public ::testing::Test {
protected:
    // A failed write marks the test failed but still returns the path, so the test goes on.
    QString Write(const char* name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteFile(path, data));
        return path;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(BookDiff, ExitStatusAsDiffHasIt) {
    const QByteArray plain = EncodeAddressBook(Book(1, {{"10.0.0.5", 1720, "100"}}));
    // Port -1 and a telephone with '*' must come out in the diff exactly as stored.
    AddressBook other = Book(2, {{"10.0.0.5", -1, "100"}, {"10.0.0.6", 1720, "0123*"}});
    // Only the gateway's port and address differ, which gives the diff's gateway line.
    other.gatewayPort = 1721;
    const QString a = Write("a.cpe", plain);
    const QString same = Write("same.cpe", plain);
    const QString b = Write("b.cpe", EncodeAddressBook(other));

    // Identical contents in two files give status 0 and no output.
    const Finished equal = RunCtl({"addressbook", "diff", a, same});
    EXPECT_EQ(equal.status, 0);
    EXPECT_EQ(equal.out, "");

    const Finished different = RunCtl({"addressbook", "diff", a, b});
    EXPECT_EQ(different.status, 1);
    EXPECT_EQ(different.out,
              "gateway 10.0.0.1 port 1720 -> 10.0.0.2 port 1721\n"
              "added   0123*  10.0.0.6 port 1720\n"
              "changed 100  10.0.0.5 port 1720 -> 10.0.0.5 port -1\n");

    // The first book may also stand before the action, as for the other actions.
    EXPECT_EQ(RunCtl({"addressbook", a, "diff", b}).out, different.out);
    // One book before the action and two after it make three books, which is a usage error.
    EXPECT_EQ(RunCtl({"addressbook", a, "diff", a, b}).status, 2);

    const Finished json = RunCtl({"addressbook", "diff", a, b, "--json"});
    EXPECT_EQ(json.status, 1);
    const QJsonObject document = Json(json);
    // The JSON document states its format version as 1.
    EXPECT_EQ(document["version"].toInt(), 1);
    EXPECT_FALSE(document["equal"].toBool());
    EXPECT_EQ(document["gateway"]["new"]["port"].toInt(), 1721);
    EXPECT_EQ(document["added"][0]["telephone"].toString(), "0123*");
    EXPECT_EQ(document["removed"].toArray().size(), 0);
    EXPECT_EQ(document["changed"][0]["old"]["port"].toInt(), 1720);
    EXPECT_EQ(document["changed"][0]["new"]["port"].toInt(), -1);
    // With equal gateways, the gateway field is null.
    EXPECT_TRUE(Json(RunCtl({"addressbook", "diff", a, same, "--json"}))["gateway"].isNull());
}

TEST_F(BookDiff, DamagedOrMissingBooksAndRevisionsAreErrors) {
    const QString good = Write("good.cpe", EncodeAddressBook(Book(1, {})));
    // A book cut to its first 1000 bytes, which must be refused as damaged.
    const QString cut = Write("cut.cpe", EncodeAddressBook(Book(1, {})).left(1000));
    const QString empty = Write("empty.cpe", "");
    // Each case must end with status 2 and a message: a damaged or empty book, a missing file, a
    // revision with no repository there, or a single book.
    const QStringList cases[] = {
        {good, cut},
        {empty, good},
        {good, dir.filePath("missing.cpe")},
        {good, "127.0.5.2@HEAD", "--history", dir.path()},  // no repository there
        {good},
    };
    for (const QStringList& names : cases) {
        const Finished run = RunCtl(QStringList{"addressbook", "diff"} + names);
        EXPECT_EQ(run.status, 2) << names.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << names.join(' ').toStdString();
    }
}

// A backup killed during its commit leaves git's lock on the branch. The next
// night removes it and commits; a commit that fails (a lock of a git command
// under way) fails the run, not its start.
TEST_F(BackupHistory, AStaleLockDoesNotEndTheHistory) {
    const QString folder = dir.filePath("backups");
    ASSERT_EQ(RunCtl({"backup", List(), "--to", folder, "--git"}).status, 0);
    // The ref HEAD points at, in the form refs/heads/<name>, whose lock git keeps beside it as
    // <ref>.lock.
    const QString branch = QString::fromLatin1(Git(folder, {"symbolic-ref", "HEAD"}));
    const QString lock = folder + "/.git/" + branch + ".lock";

    // A fresh lock, like that of a git command under way: the commit fails, the run ends with 1,
    // and the history stays at one commit.
    ASSERT_TRUE(WriteFile(lock, ""));
    SetBook(4, Book(4, {{"10.1.0.9", 1720, "900"}}));
    const Finished busy = RunCtl({"backup", List(), "--to", folder, "--git"});
    EXPECT_EQ(busy.status, 1) << busy.err.constData();
    EXPECT_EQ(Git(folder, {"rev-list", "--count", "HEAD"}), "1");

    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // An hour-old modification time makes the lock stale, so the next run removes it, commits and
    // reports the removal on standard error.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
    file.close();
    const Finished next = RunCtl({"backup", List(), "--to", folder, "--git"});
    EXPECT_EQ(next.status, 0) << next.err.constData();
    EXPECT_TRUE(next.err.contains("removed " + lock.toLocal8Bit())) << next.err.constData();
    // The change of device 4 made while the lock was held is now the second commit.
    EXPECT_EQ(Git(folder, {"rev-list", "--count", "HEAD"}), "2");
}
