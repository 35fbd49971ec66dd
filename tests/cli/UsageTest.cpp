// The conventions of the command line: help, version, options, exit status.

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Ctl.h"
#include "support/TestFiles.h"

namespace {

class CtlUsage : public ::testing::Test {
protected:
    // Rewrites list.vgl on each call and returns the same path, so {"check", List(), List()} names
    // one file twice.
    QString List() { return WriteList(dir.filePath("list.vgl"), {"127.0.0.1"}); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(CtlUsage, HelpAndVersionOnEveryCommand) {
    // The empty list is the bare command. x.vgl and x.cpe are never created, so help must answer
    // before any file is read.
    for (const QStringList& command : {QStringList{},
                                       {"check"},
                                       {"upgrade"},
                                       {"download"},
                                       {"backup"},
                                       {"devices"},
                                       {"devices", "x.vgl", "list"},
                                       {"devices", "x.vgl", "add"},
                                       {"devices", "x.vgl", "import"},
                                       {"addressbook"},
                                       {"addressbook", "x.cpe", "export"}}) {
        for (const char* help : {"-h", "--help"}) {
            const Finished shown = RunCtl(command + QStringList{help});
            EXPECT_EQ(shown.status, 0) << command.join(' ').toStdString() << help;
            // Only all-lowercase words are command names; for example, {"devices", "x.vgl", "add"}
            // gives "Usage: varnelctl devices add".
            const QStringList names = command.filter(QRegularExpression("^[a-z]+$"));
            EXPECT_TRUE(shown.out.contains("Usage: varnelctl " + names.join(' ').toLatin1()))
                << shown.out.constData();
            // Every word of the system's own is filled in.
            EXPECT_FALSE(QString::fromUtf8(shown.out).contains(QRegularExpression("\\{[A-Z_]+\\}")))
                << shown.out.constData();
        }
        const Finished version = RunCtl(command + QStringList{"--version"});
        EXPECT_EQ(version.status, 0);
        // The version goes to stdout and is just the version, once its line end is trimmed.
        EXPECT_EQ(version.out.trimmed(), VARNEL_VERSION);
    }
}

TEST_F(CtlUsage, BadUsageAndUnreadableFilesExit2) {
    // A file that exists but is not a list, for the "not recognized" case.
    ASSERT_TRUE(WriteFile(dir.filePath("other.vgl"), "\x03ZIP and more"));
    // One bad command line, and a piece of the message that stderr must contain.
    struct Case {
        QStringList arguments;
        QByteArray said;
    } cases[] = {
        {{}, "A subcommand is required"},
        {{"frobnicate"}, "unexpected argument frobnicate"},
        {{"check", dir.filePath("missing.vgl")}, "was not found"},
        {{"check", dir.filePath("other.vgl")}, "VGL Format not recognized!"},
        {{"check", List(), List()}, "unexpected argument"},
        {{"check", List(), "--jobs", "0"}, "--jobs"},
        {{"check", List(), "--only", "2"}, "no row 2 in a list of 1"},
        {{"check", List(), "--only", "1,1-3"}, "no rows 2-3 in a list of 1"},
        {{"check", List(), "--only", "3-1"}, "3-1 is a reversed range; write 1-3"},
        {{"upgrade", List()}, "either --firmware DIR or --address-book FILE"},
        {{"upgrade", List(), "--firmware", dir.path(), "--address-book", List()}, "either"},
        {{"upgrade", List(), "--firmware", dir.path(), "--waves", ""}, "not an empty step"},
        // One device: no rows to choose, nothing to do at once.
        {{"download", "127.0.0.1", "-o", dir.filePath("b.cpe"), "-j", "2"}, "-j"},
        {{"download", "127.0.0.1", "-o", dir.filePath("b.cpe"), "--only", "1"}, "--only"},
    };
    for (const Case& c : cases) {
        const Finished run = RunCtl(c.arguments);
        // Status 2 covers usage errors and unreadable files alike.
        EXPECT_EQ(run.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.constData();
    }
}

TEST_F(CtlUsage, RetryPauseIsBounded) {
    // Infinite, undefined, huge and negative values are all refused, as is 3601, one above 3600;
    // the 0.5 below shows that fractions pass.
    for (const char* pause : {"inf", "nan", "1e300", "-1", "3601"}) {
        EXPECT_EQ(RunCtl({"check", List(), "--retry-pause", pause}).status, 2) << pause;
    }
    EXPECT_EQ(RunCtl({"check", List(), "--retry-pause", "0.5", "--retries", "1"}).status, 0);
}

TEST_F(CtlUsage, UnknownOptionsAreNamedWithoutTheirValue) {
    // SECRET is a value in each form, including a stray argument after --, and it must never be
    // echoed. Each message still points to the command's help.
    for (const QStringList& words : {QStringList{"--password=SECRET"},
                                     {"--password", "SECRET"},
                                     {"-pSECRET"},
                                     {"--", List(), "SECRET"}}) {
        const Finished run = RunCtl(QStringList{"check", List()} + words);
        EXPECT_EQ(run.status, 2);
        EXPECT_FALSE(run.err.contains("SECRET")) << run.err.constData();
        EXPECT_TRUE(run.err.contains("'varnelctl check --help' tells more"));
    }
    // The option is named without its =SECRET, on the first line of stderr.
    EXPECT_TRUE(RunCtl({"check", List(), "--password=SECRET"})
                    .err.startsWith("varnelctl: unknown option --password\n"));
}

TEST_F(CtlUsage, DoubleDashEndsTheOptions) {
    // A folder named -j would read as an option, but after -- it is only a path, resolved from the
    // folder that InFolder names.
    ASSERT_TRUE(QDir(dir.path()).mkdir("-j"));
    WriteList(dir.filePath("-j/list.vgl"), {"127.0.0.1"});
    const Finished run = RunCtl({"check", "--json", "--", "-j/list.vgl"}, InFolder(dir.path()));
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(Results(Devices(run)), QStringList{"reachable"});
}
