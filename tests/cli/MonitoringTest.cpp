#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Ctl.h"
#include "support/Isolation.h"
#include "support/TestFiles.h"
#include "upgrade/DeviceList.h"

namespace {

// Rows 1 to 4 (127.0.5.20 to .23) answer the ping; the echo requests to rows 5
// and 6 (127.0.5.28 and .29) are dropped. The test runs in a network namespace
// of its own, so the rule reaches nothing else.
const char kDropRule[] =
    "table ip varnel_test {\n"
    "  chain out {\n"
    "    type filter hook output priority 0;\n"
    "    ip daddr { 127.0.5.28, 127.0.5.29 } icmp type echo-request drop\n"
    "  }\n"
    "}\n";

// Runs a program with input on its standard input; answers its exit status
// (-1 when it did not end) and what it printed.
std::pair<int, QByteArray> Piped(const QString& program, const QStringList& arguments,
                                 const QByteArray& input) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    const bool ended = process.waitForFinished(30000);
    return {ended ? process.exitCode() : -1, process.readAll()};
}

class Monitoring : public ::testing::Test {
protected:
    void SetUp() override {
        if (!network.entered()) {
            GTEST_SKIP() << "no network namespace can be made here";
        }
        const auto [status, said] = Piped("nft", {"-f", "-"}, kDropRule);
        ASSERT_EQ(status, 0) << said.constData();

        std::vector<DeviceEntry> rows;
        for (const char* address :
             {"127.0.5.20", "127.0.5.21", "127.0.5.22", "127.0.5.23", "127.0.5.28", "127.0.5.29"}) {
            rows.push_back({address, "admin", "admin"});
        }
        list = dir.filePath("fleet.vgl");
        SaveDeviceList(list, rows);
    }

    PrivateNetwork network;
    QTemporaryDir dir;
    QString list;
};

}  // namespace

TEST_F(Monitoring, NagiosThresholdsGiveEachStatus) {
    const struct {
        QStringList options;
        int status;
        const char* line;
    } cases[] = {
        {{"--only", "1-4"},
         0,
         "VARNEL OK - 4/4 reachable | reachable=4;;;0;4 unreachable=0;0;3;0;4"},
        {{}, 1, "VARNEL WARNING - 4/6 reachable | reachable=4;;;0;6 unreachable=2;0;5;0;6"},
        {{"--warning", "2", "--critical", "3"}, 0, "VARNEL OK - 4/6 reachable"},
        {{"--warning", "1", "--critical", "3"}, 1, "VARNEL WARNING - 4/6 reachable"},
        {{"--warning", "0", "--critical", "1"},
         2,
         "VARNEL CRITICAL - 4/6 reachable | reachable=4;;;0;6 unreachable=2;0;1;0;6"},
        {{"--warning", "10%", "--critical", "30%"},
         2,
         "VARNEL CRITICAL - 4/6 reachable | reachable=4;;;0;6 unreachable=2;0.6;1.8;0;6"},
        {{"--warning", "50%"}, 0, "VARNEL OK - 4/6 reachable"},
        {{"--only", "5,6"}, 2, "VARNEL CRITICAL - 0/2 reachable"},
        {{"--warning", "many"}, 3, "VARNEL UNKNOWN - "},
        {{"--critical", "120%"}, 3, "VARNEL UNKNOWN - "},
        {{"--json"}, 3, "VARNEL UNKNOWN - "},
        {{"--warning"}, 3, "VARNEL UNKNOWN - "},
    };
    for (const auto& c : cases) {
        const Finished run = RunCtl(QStringList{"check", list, "--format", "nagios"} + c.options);
        const QString name = c.options.join(' ');
        EXPECT_EQ(run.status, c.status) << name.toStdString() << "\n" << run.out.constData();
        EXPECT_TRUE(run.out.startsWith(c.line)) << name.toStdString() << "\n"
                                                << run.out.constData();
    }
    const Finished warning = RunCtl({"check", list, "--format", "nagios"});
    EXPECT_TRUE(
        warning.out.contains("\n127.0.5.28 unreachable (row 5)\n127.0.5.29 unreachable (row 6)\n"))
        << warning.out.constData();
    const Finished unreadable =
        RunCtl({"check", dir.filePath("missing.vgl"), "--format", "nagios"});
    EXPECT_EQ(unreadable.status, 3);
    EXPECT_TRUE(unreadable.out.startsWith("VARNEL UNKNOWN - ")) << unreadable.out.constData();
}

TEST_F(Monitoring, PrometheusFileForTheTextfileCollector) {
    std::vector<DeviceEntry> rows;
    LoadDeviceList(list, rows);
    rows.push_back({"odd \"name\\", "admin", "admin"});  // a list keeps any text
    SaveDeviceList(list, rows);
    const QString folder = dir.filePath("textfile");
    const QString metrics = folder + "/varnel.prom";
    ASSERT_TRUE(WriteFile(metrics, "earlier"));

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const Finished run = RunCtl({"check", list, "--format", "prometheus", "--output", metrics});
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(run.status, 1) << run.err.constData();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"varnel.prom"});

    const QByteArray text = ReadFile(metrics);
    const QList<QByteArray> lines = text.trimmed().split('\n');
    // Every line is a comment or a sample: name, optional labels, a number.
    const QRegularExpression sample(
        R"(^([a-z_]+)(\{(?:[a-z_]+="(?:[^"\\\n]|\\["\\n])*",?)*\})? (-?[0-9.]+)$)");
    QMap<QString, QString> values;
    for (const QByteArray& line : lines) {
        if (line.startsWith("# HELP ") || line.startsWith("# TYPE ")) {
            continue;
        }
        const auto match = sample.match(QString::fromUtf8(line));
        ASSERT_TRUE(match.hasMatch()) << line.constData();
        values[match.captured(1) + match.captured(2)] = match.captured(3);
    }
    EXPECT_EQ(values[R"(varnel_device_up{address="127.0.5.20",row="1"})"], "1");
    EXPECT_EQ(values[R"(varnel_device_up{address="127.0.5.29",row="6"})"], "0");
    EXPECT_EQ(values[R"(varnel_device_up{address="odd \"name\\",row="7"})"], "0");
    EXPECT_EQ(values["varnel_devices_reachable"], "4");
    EXPECT_EQ(values["varnel_devices"], "7");
    EXPECT_GT(values["varnel_check_duration_seconds"].toDouble(), 0);
    const double stamp = values["varnel_check_timestamp_seconds"].toDouble();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after + 1);
    EXPECT_TRUE(text.contains("# TYPE varnel_devices_reachable gauge\n"));

    for (const QStringList& refused :
         {QStringList{"-o", dir.filePath("none/varnel.prom")}, QStringList{"--warning", "1"}}) {
        EXPECT_EQ(RunCtl(QStringList{"check", list, "--format", "prometheus"} + refused).status, 2)
            << refused.join(' ').toStdString();
    }

    if (QFileInfo::exists("/usr/bin/promtool")) {
        const auto [status, said] = Piped("/usr/bin/promtool", {"check", "metrics"}, text);
        EXPECT_EQ(status, 0) << said.constData();
    }
}
