/*
 * Tests file-type registration against the freedesktop tools. RegisterFileType writes MIME
 * packages, desktop entries, icons and mimeapps.list defaults under the XDG data and config homes
 * taken from the test's environment. Results are read back by running xdg-mime and by parsing the
 * written files, with Exec lines split as a desktop would. The fixture deletes the data home
 * before each test, so every test starts with nothing registered. The last test reruns this binary
 * through symbolic links and checks that each type ends up registered once, for the real program's
 * path.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "app/FileTypeRegistration.h"
#include "app/Help.h"

namespace {

// Runs the program, waits up to 20 seconds and returns its trimmed standard output. On a timeout
// or a failed start it returns whatever was read, possibly an empty string.
QString Output(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Reads an Exec key back as a desktop would: the string escapes first, then
// the one quoted argument.
QStringList ExecArguments(const QString& exec) {
    QString value;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        // First pass, the string escapes: each doubled backslash becomes one. Example: four
        // backslashes in the key become two here, and the quoting pass below turns those into one.
        if (exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\') {
            ++i;
        }
        value += exec[i];
    }
    QStringList arguments;
    QString current;
    bool quoted = false;
    // Second pass, the quoting: quotes toggle quoted mode and are dropped. Inside quotes a
    // backslash takes the next character literally, and outside quotes each space ends an
    // argument, so two spaces in a row give an empty argument.
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '"') {
            quoted = !quoted;
        } else if (quoted && value[i] == '\\' && i + 1 < value.size()) {
            current += value[++i];
        } else if (!quoted && value[i] == ' ') {
            arguments << current;
            current.clear();
        } else {
            current += value[i];
        }
    }
    // The last argument is always appended, so an empty key gives one empty argument.
    arguments << current;
    return arguments;
}

class Registration : public ::testing::Test {
protected:
    // Deleting the data home before each test means earlier registrations never satisfy later
    // checks.
    void SetUp() override { QDir(dataHome).removeRecursively(); }

    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    QTemporaryDir files;
};

}  // namespace

TEST(RegistrationExec, QuotesTheProgramAsDesktopEntriesRequire) {
    // The paths cover a plain path, spaces, and the characters a desktop entry must escape:
    // dollar, quote, backquote, backslash and percent.
    const QString paths[] = {"/opt/varnel/bin/varnel", "/home/a user/my tools/varnel",
                             "/srv/$HOME/\"q\"/`x`/back\\slash/100%/varnel"};
    for (const QString& path : paths) {
        const QString exec = registration::ExecLine(path);
        EXPECT_TRUE(exec.endsWith(" %f")) << exec.toStdString();
        // The expected program argument keeps percent doubled, since the Exec key marks field
        // codes with a percent sign. %f stays a separate argument for the file.
        EXPECT_EQ(ExecArguments(exec),
                  (QStringList{path.contains('%') ? QString(path).replace("%", "%%") : path, "%f"}))
            << exec.toStdString();
    }
    // The exact text for a path with spaces: the whole path quoted, then %f.
    EXPECT_EQ(registration::ExecLine("/home/a b/varnel"), "\"/home/a b/varnel\" %f");
}

TEST_F(Registration, TheDesktopKnowsBothTypesAndOpensThemWithUs) {
    // Both types are registered with the last argument true, as force.
    EXPECT_TRUE(RegisterFileType(".cpe", "CPE.AddressBook", 1, true));
    EXPECT_TRUE(RegisterFileType(".vgl", "CPE.VarnelProList", 3, true));
    // The upper-case name checks that the extension matches regardless of letter case.
    for (const char* name : {"book.cpe", "LIST.VGL"}) {
        QFile(files.filePath(name)).open(QIODevice::WriteOnly);
    }
    EXPECT_EQ(Output("xdg-mime", {"query", "filetype", files.filePath("book.cpe")}),
              "application/x-cpe-addressbook");
    EXPECT_EQ(Output("xdg-mime", {"query", "filetype", files.filePath("LIST.VGL")}),
              "application/x-cpe-varnelprolist");

    const std::pair<const char*, const char*> types[] = {
        {"application/x-cpe-addressbook", "CPE.AddressBook"},
        {"application/x-cpe-varnelprolist", "CPE.VarnelProList"}};
    for (const auto& [mimeType, typeName] : types) {
        const QString entry = Output("xdg-mime", {"query", "default", mimeType});
        // The default application for each type must be the desktop entry named after its type
        // name.
        EXPECT_EQ(entry, registration::DesktopEntryName(typeName));
        QFile file(dataHome + "/applications/" + entry);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Newlines on both sides and the trailing semicolon make this the whole MimeType line, not
        // part of another key.
        EXPECT_TRUE(text.contains("\nMimeType=" + QString(mimeType) + ";\n"));
        const qsizetype exec = text.indexOf("Exec=");
        // Takes the text from after Exec= up to the line's end. Example: Exec= at 40 and the
        // newline at 70 gives mid(45, 25).
        const QString line = text.mid(exec + 5, text.indexOf('\n', exec) - exec - 5);
        EXPECT_EQ(ExecArguments(line), (QStringList{QCoreApplication::applicationDirPath() + "/" +
                                                        QCoreApplication::applicationName(),
                                                    "%f"}));
    }
    EXPECT_TRUE(QFile::exists(
        dataHome + "/icons/hicolor/scalable/mimetypes/application-x-cpe-addressbook.svg"));
}

TEST_F(Registration, RewritesOnForceAndTellsTheDesktopOnlyTheFirstTime) {
    // The first registration rebuilds the MIME cache; the test then deletes the cache and the
    // entry to see what later calls rewrite.
    EXPECT_TRUE(RegisterFileType(".cpe", "CPE.AddressBook", 1, true));
    const QString cache = dataHome + "/mime/mime.cache";
    ASSERT_TRUE(QFile::exists(cache));
    QFile::remove(cache);
    const QString entry =
        dataHome + "/applications/" + registration::DesktopEntryName("CPE.AddressBook");
    QFile::remove(entry);

    // Without force, an existing registration is not written again: the call returns false and the
    // deleted entry stays missing.
    EXPECT_FALSE(RegisterFileType(".cpe", "CPE.AddressBook", 1, false));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(RegisterFileType(".cpe", "CPE.AddressBook", 1, true));
    EXPECT_TRUE(QFile::exists(entry));
    // The forced call rewrites the entry but leaves the cache missing, so the MIME database is not
    // rebuilt after the first time.
    EXPECT_FALSE(QFile::exists(cache));
}

// Entries in other sections and for other types must survive; an earlier default for the same type
// is replaced by ours.
TEST_F(Registration, KeepsOtherDefaultApplications) {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(configHome);
    QFile list(configHome + "/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(
        "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
        "image/png=viewer.desktop\napplication/x-cpe-addressbook=other.desktop\n");
    list.close();
    RegisterFileType(".cpe", "CPE.AddressBook", 1, true);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QByteArray text = list.readAll();
    EXPECT_TRUE(text.contains("text/plain=editor.desktop;"));
    EXPECT_TRUE(text.contains("image/png=viewer.desktop"));
    EXPECT_FALSE(text.contains("other.desktop"));
    EXPECT_TRUE(text.contains("application/x-cpe-addressbook=" +
                              registration::DesktopEntryName("CPE.AddressBook").toUtf8()));
}

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An unreadable or missing file reads as empty, so comparisons fail instead of the test
    // stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The desktop of a test: its user's stores, and no system-wide ones, so that
// packages installed on the machine do not answer in their place.
QProcessEnvironment OnlyTheUsersStores(const QString& dataHome, const QString& configHome,
                                       const QTemporaryDir& scratch) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dataHome);
    environment.insert("XDG_CONFIG_HOME", configHome);
    // XDG_DATA_DIRS points at a folder this code never creates, so xdg-mime finds no system-wide
    // stores.
    environment.insert("XDG_DATA_DIRS", scratch.filePath("no-system-stores"));
    return environment;
}

void WriteAll(const QString& path, const QByteArray& data) {
    // Creates the parent folders first. ASSERT_TRUE in this void helper returns only from the
    // helper, not from the test.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

}  // namespace

TEST_F(Registration, EditsAListWithCrLfLineEndsInPlace) {
    const QString list = qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list";
    WriteAll(list,
             "[Default Applications]\r\nimage/png=viewer.desktop\r\n\r\n"
             "[Added Associations]\r\ntext/plain=editor.desktop;\r\n");
    // Registering .cpe a second time must not add a second line. New lines go at the end of their
    // section, before its blank line, and keep the file's CRLF endings.
    RegisterFileType(".cpe", "CPE.AddressBook", 1, true);
    RegisterFileType(".vgl", "CPE.VarnelProList", 3, true);
    RegisterFileType(".cpe", "CPE.AddressBook", 1, true);
    EXPECT_EQ(ReadAll(list),
              "[Default Applications]\r\nimage/png=viewer.desktop\r\n"
              "application/x-cpe-addressbook=varnel-cpe-addressbook.desktop\r\n"
              "application/x-cpe-varnelprolist=varnel-cpe-varnelprolist.desktop\r\n\r\n"
              "[Added Associations]\r\ntext/plain=editor.desktop;\r\n");
}

TEST_F(Registration, TakesOverAnExtensionAnotherProgramClaimed) {
    WriteAll(
        dataHome + "/mime/packages/other.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/vnd.other.cpe\"><glob pattern=\"*.cpe\"/></mime-type>\n"
        "</mime-info>\n");
    // Rebuilds the user's MIME database so the other program's *.cpe glob is in effect before
    // ours.
    QProcess::execute("update-mime-database", {dataHome + "/mime"});
    const QString book = files.filePath("book.cpe");
    WriteAll(book, "");
    const QProcessEnvironment desktop =
        OnlyTheUsersStores(dataHome, qEnvironmentVariable("XDG_CONFIG_HOME"), files);
    const QStringList query{"query", "filetype", book};
    // The ASSERT makes sure the other program owns the extension first; otherwise the takeover
    // below proves nothing.
    ASSERT_EQ(Output("xdg-mime", query, desktop), "application/vnd.other.cpe");
    RegisterFileType(".cpe", "CPE.AddressBook", 1, true);
    EXPECT_EQ(Output("xdg-mime", query, desktop), "application/x-cpe-addressbook");
    // Also when the other program's package is installed again after ours.
    QProcess::execute("update-mime-database", {dataHome + "/mime"});
    // Rebuilding again, as a later install of the other package would, must still leave the
    // extension ours.
    EXPECT_EQ(Output("xdg-mime", query, desktop), "application/x-cpe-addressbook");
}

// Run by the test below, through links to this program with other names.
TEST(DISABLED_RegistrationThroughALink, NamesTheRealProgram) {
    const QString program = QCoreApplication::applicationFilePath();
    // Proves the child runs under a link whose name differs from the binary's own file name.
    ASSERT_NE(QCoreApplication::applicationName(), QFileInfo(program).fileName());
    EXPECT_TRUE(RegisterFileType(".cpe", "CPE.AddressBook", 1, true));
    EXPECT_TRUE(RegisterFileType(".vgl", "CPE.VarnelProList", 3, true));
    // The help file is derived from the real program's path, not from the link's name.
    EXPECT_EQ(HelpFile(), program + ".html");
}

TEST_F(Registration, ThroughLinksWithOtherNamesEachTypeIsRegisteredOnceForTheRealProgram) {
    const QString program = QCoreApplication::applicationFilePath();
    const QString help = program + ".html";
    QFile::remove(help);
    // VARNEL_SOURCE_DIR is a string literal joined with the path at compile time; the copy gives
    // the child a help file next to the real program.
    ASSERT_TRUE(QFile::copy(VARNEL_SOURCE_DIR "/resources/help/varnel.html", help));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child's registrations are expected under this folder, whose data and config subfolders
    // are read below.
    environment.insert("VARNEL_TEST_DESKTOP", files.filePath("desktop"));
    for (const char* name : {"vp", "varnel-renamed"}) {
        const QString link = files.filePath(name);
        ASSERT_TRUE(QFile::link(program, link));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // These flags make the child run only the disabled test above.
        child.start(link, {"--gtest_also_run_disabled_tests",
                           "--gtest_filter=DISABLED_RegistrationThroughALink.*"});
        ASSERT_TRUE(child.waitForFinished(60000));
        // Output was merged into one channel, so on failure both the child's gtest output and its
        // errors are printed.
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    }
    QFile::remove(help);

    const QString data = files.filePath("desktop/data");
    // Two links each registered both types, yet there are only two packages and two entries: each
    // type once.
    EXPECT_EQ(QDir(data + "/mime/packages").entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(data + "/applications").entryList({"*.desktop"}).size(), 2);
    environment = OnlyTheUsersStores(data, files.filePath("desktop/config"), files);
    const QString book = files.filePath("book.cpe");
    WriteAll(book, "");
    EXPECT_EQ(Output("xdg-mime", {"query", "filetype", book}, environment),
              "application/x-cpe-addressbook");
    const QString entry =
        Output("xdg-mime", {"query", "default", "application/x-cpe-addressbook"}, environment);
    const QString text = QString::fromUtf8(ReadAll(data + "/applications/" + entry));
    const qsizetype exec = text.indexOf("Exec=");
    ASSERT_GE(exec, 0) << entry.toStdString();
    const QString line = text.mid(exec + 5, text.indexOf('\n', exec) - exec - 5);
    // The Exec line names the real program, not either link.
    EXPECT_EQ(ExecArguments(line), (QStringList{program, "%f"}));
}
