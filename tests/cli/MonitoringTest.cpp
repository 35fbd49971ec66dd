/*
 * End-to-end tests of the check command's monitoring formats, run in a private network namespace
 * where four of six listed devices answer ping. The fixture enters the namespace, drops echo
 * requests to the last two addresses and saves a six-row list. Each test then runs varnelctl
 * through RunCtl. The tests cover Nagios status codes and output lines across many threshold
 * forms, the samples of a Prometheus textfile, and two sites' files served and scraped through the
 * node exporter.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "Ctl.h"
#include "support/DroppedPings.h"
#include "support/Isolation.h"
#include "support/TestFiles.h"
#include "upgrade/DeviceList.h"

namespace {

// Rows 1 to 4 (127.0.5.20 to .23) answer the ping; the echo requests to rows 5
// and 6 (127.0.5.28 and .29) are dropped.
class Monitoring : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a namespace the addresses and dropped pings cannot be arranged, so the test is
        // skipped rather than failed.
        if (!network.entered()) {
            GTEST_SKIP() << "no network namespace can be made here";
        }
        // Dropping must succeed first, or rows 5 and 6 would answer and every expected count would
        // be off.
        const auto [status, said] = DropPingsTo({"127.0.5.28", "127.0.5.29"});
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
        {{"--only", "1-4", "--warning", "rta=0.000001"}, 1, "VARNEL WARNING - 4/4 reachable"},
        {{"--only", "1-4", "--warning", "rta=1000", "--critical", "3,rta=@0:1000"},
         2,
         "VARNEL CRITICAL - 4/4 reachable"},
        {{"--warning", "2,rta=~:1000", "--critical", "3"}, 0, "VARNEL OK - 4/6 reachable"},
        {{"--only", "5,6", "--critical", "2,rta=1"},
         1,
         "VARNEL WARNING - 0/2 reachable | reachable=0;;;0;2 unreachable=2;0;2;0;2 rta=U;;1;0;\n"},
        {{"--warning", "rta=fast"}, 3, "VARNEL UNKNOWN - "},
        {{"--warning", "rta=9:1"}, 3, "VARNEL UNKNOWN - "},
        {{"--warning", "1,2"}, 3, "VARNEL UNKNOWN - "},
        {{"--warning", "many"}, 3, "VARNEL UNKNOWN - "},
        {{"--critical", "120%"}, 3, "VARNEL UNKNOWN - "},
        {{"--json"}, 3, "VARNEL UNKNOWN - "},
        {{"--warning"}, 3, "VARNEL UNKNOWN - "},
    };
    // Status codes follow the Nagios convention: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN. Perfdata
    // reads value;warn;crit;min;max. With no options and six devices, the thresholds are warning 0
    // and critical 5, so 2 unreachable warns. 10% and 30% of 6 become 0.6 and 1.8, which 2
    // exceeds. In the critical 2 case, 2 is not above 2 and the status is WARNING, with rta U
    // because nothing answered. @0:1000 alerts inside the range.
    for (const auto& c : cases) {
        const Finished run = RunCtl(QStringList{"check", list, "--format", "nagios"} + c.options);
        const QString name = c.options.join(' ');
        EXPECT_EQ(run.status, c.status) << name.toStdString() << "\n" << run.out.constData();
        EXPECT_TRUE(run.out.startsWith(c.line)) << name.toStdString() << "\n"
                                                << run.out.constData();
    }
    // The default run reports the average round trip in milliseconds with three decimals, then
    // lists each unreachable device with its row.
    const Finished warning = RunCtl({"check", list, "--format", "nagios"});
    const QRegularExpression rta(R"( rta=[0-9]+\.[0-9]{3}ms;;;0;\n)");
    EXPECT_TRUE(rta.match(QString::fromLatin1(warning.out)).hasMatch()) << warning.out.constData();
    EXPECT_TRUE(
        warning.out.contains("\n127.0.5.28 unreachable (row 5)\n127.0.5.29 unreachable (row 6)\n"))
        << warning.out.constData();
    // An unreadable list still gives a Nagios UNKNOWN line with status 3.
    const Finished unreadable =
        RunCtl({"check", dir.filePath("missing.vgl"), "--format", "nagios"});
    EXPECT_EQ(unreadable.status, 3);
    EXPECT_TRUE(unreadable.out.startsWith("VARNEL UNKNOWN - ")) << unreadable.out.constData();
}

TEST_F(Monitoring, PrometheusFileForTheTextfileCollector) {
    const QString folder = dir.filePath("textfile");
    const QString metrics = folder + "/varnel.prom";
    // A stale file sits at the target first. Afterwards the folder holds only varnel.prom, hidden
    // files included, so the output replaced it without leaving a temporary file. Status 1
    // reflects the two unreachable devices.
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
    EXPECT_EQ(values["varnel_devices_reachable"], "4");
    EXPECT_EQ(values["varnel_devices"], "6");
    EXPECT_GT(values["varnel_check_duration_seconds"].toDouble(), 0);
    // The timestamp must fall between the clock readings taken around the run, with one second of
    // slack.
    const double stamp = values["varnel_check_timestamp_seconds"].toDouble();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after + 1);
    EXPECT_TRUE(text.contains("# TYPE varnel_devices_reachable gauge\n"));

    // A missing output folder and a Nagios threshold option are both usage errors in this format.
    for (const QStringList& refused :
         {QStringList{"-o", dir.filePath("none/varnel.prom")}, QStringList{"--warning", "1"}}) {
        EXPECT_EQ(RunCtl(QStringList{"check", list, "--format", "prometheus"} + refused).status, 2)
            << refused.join(' ').toStdString();
    }

    // promtool also validates the exposition format when it is installed.
    if (QFileInfo::exists("/usr/bin/promtool")) {
        const auto [status, said] = Piped("/usr/bin/promtool", {"check", "metrics"}, text);
        EXPECT_EQ(status, 0) << said.constData();
    }
}

// Two sites whose devices share addresses, each file with its own site label,
// in one textfile folder, as the node exporter serves them.
TEST_F(Monitoring, SitesWithLabelsShareOneTextfileCollector) {
    const char* exporter = "/usr/bin/prometheus-node-exporter";
    if (!QFileInfo::exists(exporter) || !QFileInfo::exists("/usr/bin/promtool")) {
        GTEST_SKIP() << "prometheus-node-exporter and promtool are not installed";
    }
    const QString folder = dir.filePath("textfile");
    ASSERT_TRUE(QDir().mkpath(folder));
    // scrape writes one file per site into the shared folder, with %1 in a label filled by the
    // site name. It starts the exporter on that folder and polls the metrics endpoint with python3
    // every 100 ms, up to 50 times, until the script exits 0. An HTTP error body counts as output.
    // It returns the last body read.
    const auto scrape = [&](const QStringList& labels) {
        for (const char* site : {"north", "south"}) {
            QStringList words{"check",      list, "--format",
                              "prometheus", "-o", folder + "/varnel-" + site + ".prom"};
            for (const QString& label : labels) {
                words << "--label" << (label.contains('%') ? label.arg(site) : label);
            }
            RunCtl(words);
        }
        QProcess collector;
        collector.start(exporter,
                        {"--web.listen-address=127.0.5.90:9100", "--collector.disable-defaults",
                         "--collector.textfile", "--collector.textfile.directory=" + folder});
        std::pair<int, QByteArray> got{-1, {}};
        for (int tries = 0; tries < 50 && got.first != 0; ++tries) {
            QThread::msleep(100);
            got = Piped("/usr/bin/python3",
                        {"-c",
                         "import urllib.request, sys\n"
                         "try:\n"
                         "    sys.stdout.write(urllib.request.urlopen("
                         "'http://127.0.5.90:9100/metrics').read().decode())\n"
                         "except urllib.error.HTTPError as e:\n"
                         "    sys.stdout.write(e.read().decode())\n"
                         "except OSError:\n"
                         "    sys.exit(1)\n"},
                        {});
        }
        collector.terminate();
        collector.waitForFinished(10000);
        return got.second;
    };

    // Without labels the collector keeps one site's series and drops the other's.
    const QByteArray unlabelled = scrape({});
    // Fewer than two duration samples means one site's identical series was lost.
    EXPECT_LT(unlabelled.count("\nvarnel_check_duration_seconds "), 2) << unlabelled.constData();

    // The site label makes each file's series distinct, so both sites' samples for the same
    // address are served.
    const QByteArray served = scrape({"site=%1", "team=ops"});
    EXPECT_TRUE(served.contains(
        R"(varnel_device_up{address="127.0.5.20",row="1",site="north",team="ops"} 1)"))
        << served.constData();
    EXPECT_TRUE(served.contains(
        R"(varnel_device_up{address="127.0.5.20",row="1",site="south",team="ops"} 1)"));
    EXPECT_TRUE(served.contains(R"(varnel_devices_reachable{site="south",team="ops"} 4)"));
    EXPECT_TRUE(served.contains("varnel_device_rtt_seconds{"));
    // The exporter reports no error reading the files.
    EXPECT_TRUE(served.contains("node_textfile_scrape_error 0"));
    const auto [status, said] = Piped("/usr/bin/promtool", {"check", "metrics"}, served);
    EXPECT_EQ(status, 0) << said.constData();

    // Each case becomes two --label options: the part before the comma, then the part after it, or
    // ok=1 when there is none. Clashing with the built-in row label, a reserved or digit-leading
    // name, a missing value, or the same name twice must each give status 2.
    for (const char* refused : {"row=1", "__name=x", "1site=x", "site", "site=a,site=b"}) {
        EXPECT_EQ(RunCtl({"check", list, "--format", "prometheus", "--label",
                          QString(refused).section(',', 0, 0), "--label",
                          QString(refused).section(',', 1, 1).isEmpty()
                              ? "ok=1"
                              : QString(refused).section(',', 1, 1)})
                      .status,
                  2)
            << refused;
    }
}
