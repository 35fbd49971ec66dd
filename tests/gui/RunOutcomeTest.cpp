#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/Platform.h"
#include "resources/IconSet.h"
#include "resources/ResourceIds.h"
#include "support/Isolation.h"
#include "support/ModalWindows.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "upgrade/CUpgradeDlg.h"
#include "upgrade/DeviceList.h"

namespace {

// Working devices among a throttled, a silent and a slow one, on 127.0.3.x.
const QStringList kFleet = {"127.0.3.2",
                            "127.0.3.3,throttle=8192",
                            "127.0.3.4",
                            "127.0.3.5,fault=silent",
                            "127.0.3.6",
                            "127.0.3.7,latency=150",
                            "127.0.3.8",
                            "127.0.3.9,fault=no-images",
                            "127.0.3.10,password=other"};

class RunOutcome : public ::testing::Test {
protected:
    static void SetUpTestSuite() { devices = new SimDevices(kFleet); }
    static void TearDownTestSuite() { delete devices; }
    void SetUp() override {
        ASSERT_TRUE(devices->ready());
        TakeMessages();
        firmware = dir.filePath("fw");
        ASSERT_TRUE(WriteFile(firmware + "/main.bin", QByteArray(16384, 'm')));
        ASSERT_TRUE(WriteFile(firmware + "/Doc/manual.pdf", "manual"));
        ASSERT_TRUE(WriteFile(firmware + "/Images/logo.bmp", "logo"));
    }
    void TearDown() override { platform::testing::OnMessage({}); }

    // A firmware upgrade window on the given devices, user and password admin.
    void Open(CUpgradeDlg& dlg, const QStringList& addresses) {
        std::vector<DeviceEntry> rows;
        for (const QString& address : addresses) {
            rows.push_back({address.toLatin1(), "admin", "admin"});
        }
        const QString list = dir.filePath("list.vgl");
        SaveDeviceList(list, rows);
        dlg.m_strSourcePath = firmware;
        dlg.m_strDeviceListPath = list;
        dlg.OnInitDialog();
        dlg.show();
    }

    static SimDevices* devices;
    QTemporaryDir dir;
    QString firmware;
};
SimDevices* RunOutcome::devices = nullptr;

// Connections from 127.0.0.1 that hold every ephemeral port of the network
// namespace, as a busy machine's connections in TIME_WAIT do: a socket bound
// to port 0 there finds no port, while connections still leave from them to
// other peers.
class TakenPorts {
public:
    explicit TakenPorts(int first, int last) {
        WriteFile("/proc/sys/net/ipv4/ip_local_port_range",
                  QByteArray::number(first) + " " + QByteArray::number(last));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(50000);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 128);
        for (int port = first; port <= last; ++port) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                m_held.push_back(client);
            }
        }
    }
    ~TakenPorts() {
        for (int socket : m_held) {
            ::close(socket);
        }
        ::close(m_listener);
    }
    size_t held() const { return m_held.size(); }

private:
    int m_listener;
    std::vector<int> m_held;
};

}  // namespace

// Working devices must never fail for what the devices before them did:
// several runs of the whole list, one straight after the other.
TEST_F(RunOutcome, WorkingDevicesSucceedInEveryRunBesideFaultyOnes) {
    CUpgradeDlg dlg;
    Open(dlg, {"127.0.3.2", "127.0.3.3", "127.0.3.4", "127.0.3.5", "127.0.3.6", "127.0.3.7",
               "127.0.3.8"});
    // What the run sends shows on its commands before it starts.
    for (int command : {ids::CmdUpgradeList, ids::CmdUpgradeSelection}) {
        EXPECT_TRUE(dlg.Commands().Action(command)->toolTip().endsWith("\nSends " + firmware))
            << dlg.Commands().Action(command)->toolTip().toStdString();
    }
    const DeviceStatus expected[] = {StatusUpgraded, StatusUpgraded, StatusUpgraded, StatusFailed,
                                     StatusUpgraded, StatusUpgraded, StatusUpgraded};
    for (int run = 0; run < 3; ++run) {
        dlg.Commands().Trigger(ids::CmdUpgradeList);
        for (int row = 0; row < 7; ++row) {
            EXPECT_EQ(dlg.RowStatus(row), expected[row])
                << "run " << run << " row " << row << ": " << dlg.RowStatusText(row).toStdString();
        }
        EXPECT_EQ(
            TakeMessages(),
            QStringList{"1 of 7 devices were not upgraded. Point at a device's icon to see why."});
    }
    EXPECT_EQ(ReadFile(devices->Path("127.0.3.8", "RFA/main.bin")), QByteArray(16384, 'm'));
}

// Where the system has no ephemeral port left to listen on (a machine busy
// with other connections on loopback), every data connection listens on a
// port of the tool's own block: the listings that clear Doc and Images as
// much as the uploads. Healthy devices are upgraded, their folders cleared.
TEST_F(RunOutcome, WorkingDevicesSucceedWhenTheSystemsPortsAreTaken) {
    PrivateNetwork network;
    ASSERT_TRUE(network.entered());
    const QStringList addresses = {"127.0.12.2", "127.0.12.3"};
    SimDevices fleet(addresses);
    ASSERT_TRUE(fleet.ready());
    TakenPorts taken(40000, 40015);
    ASSERT_EQ(taken.held(), 16u);
    CUpgradeDlg dlg;
    Open(dlg, addresses);
    for (int run = 0; run < 2; ++run) {
        for (const QString& address : addresses) {
            ASSERT_TRUE(WriteFile(fleet.Path(address, "RFA/Doc/old.pdf")));
        }
        dlg.Commands().Trigger(ids::CmdUpgradeList);
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(dlg.RowStatusText(row).toStdString(), "Upgraded") << "run " << run;
            EXPECT_FALSE(QFile::exists(fleet.Path(addresses[row], "RFA/Doc/old.pdf")))
                << "run " << run << " row " << row;
        }
        TakeMessages();
    }
    for (const QString& address : addresses) {
        EXPECT_EQ(fleet.Commands(address).count("NLST"), 4) << address.toStdString();
        EXPECT_EQ(fleet.Commands(address).count("STOR"), 6) << address.toStdString();
    }
}

TEST_F(RunOutcome, EachIconTellsItsReasonAndAllFailedIsNoSuccess) {
    CUpgradeDlg dlg;
    Open(dlg, {"127.0.3.9", "127.0.3.10", "127.0.3.99"});
    dlg.m_hooks.probe = [](const QByteArray& address, int timeout) {
        return address != "127.0.3.99" && PingHost(address, timeout);
    };
    dlg.Commands().Trigger(ids::CmdUpgradeList);
    const QString reasons[] = {"Failed: folder-missing /RFA/Images/ (reply 550)",
                               "Failed: login-refused (reply 530)", "Not reached: no-answer"};
    for (int row = 0; row < 3; ++row) {
        const QTreeWidgetItem* item = dlg.m_ctlList->topLevelItem(row);
        EXPECT_EQ(item->toolTip(0).toStdString(), reasons[row].toStdString());
        EXPECT_EQ(item->data(0, Qt::AccessibleDescriptionRole).toString(), reasons[row]);
    }
    EXPECT_EQ(
        TakeMessages(),
        QStringList{"3 of 3 devices were not upgraded. Point at a device's icon to see why."});
    // The heading of the icons' column tells what each icon means.
    const QString legend = dlg.m_ctlList->headerItem()->toolTip(0);
    for (int icon : {ids::IconPennant, ids::IconUpgraded, ids::IconFailed, ids::IconReachable,
                     ids::IconUnreachable}) {
        EXPECT_TRUE(legend.contains(icons::Path(icon))) << icon;
    }
    for (const char* meaning : {"Upgraded", "Failed: point at the device's icon to see why",
                                "Answers the ping", "No answer to the ping, or not reached"}) {
        EXPECT_TRUE(legend.contains(meaning)) << meaning;
    }

    // A selection run that succeeds everywhere ends with the usual words.
    CUpgradeDlg working;
    Open(working, {"127.0.3.2"});
    working.m_ctlList->topLevelItem(0)->setSelected(true);
    working.Commands().Trigger(ids::CmdUpgradeSelection);
    EXPECT_EQ(working.RowStatusText(0), "Upgraded");
    const QStringList shown = TakeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Turn-off and Turn-on the Varnel Pro"));
}

TEST_F(RunOutcome, StopFromTheProgressWindowLeavesTheRestUntouched) {
    const QStringList fleet = {"127.0.3.2", "127.0.3.3", "127.0.3.4", "127.0.3.6"};
    for (const QString& address : fleet) {
        QFile::remove(devices->Path(address, "RFA/main.bin"));
    }
    std::vector<qsizetype> commandsBefore;
    for (const QString& address : fleet) {
        commandsBefore.push_back(devices->Commands(address).size());
    }
    CUpgradeDlg dlg;
    Open(dlg, fleet);
    // Stop while the throttled second device takes its files.
    dlg.m_hooks.probe = [&dlg](const QByteArray& address, int timeout) {
        if (address == "127.0.3.3") {
            QTimer::singleShot(300, dlg.m_dlgProgress.StopButton(), &QPushButton::click);
        }
        return PingHost(address, timeout);
    };
    dlg.Commands().Trigger(ids::CmdUpgradeList);
    // The throttled device's file was cut short, not sent whole.
    EXPECT_NE(ReadFile(devices->Path("127.0.3.3", "RFA/main.bin")), QByteArray(16384, 'm'));
    EXPECT_EQ(dlg.RowStatus(0), StatusUpgraded);
    EXPECT_EQ(dlg.RowStatus(1), StatusFailed);
    EXPECT_EQ(dlg.RowStatusText(1).toStdString(), "Failed: aborted");
    for (int row : {2, 3}) {
        EXPECT_EQ(dlg.RowStatus(row), StatusNone);
        EXPECT_EQ(dlg.RowStatusText(row), "Not started: the run was stopped");
        EXPECT_EQ(devices->Commands(fleet[row]).size(), commandsBefore[row]) << row;
    }
    EXPECT_EQ(TakeMessages(), QStringList{"The run was stopped: 1 of 4 devices upgraded, 2 not "
                                          "started and left as they were. Point at a device's "
                                          "icon to see how it ended."});
    EXPECT_FALSE(dlg.m_dlgProgress.isVisible());

    // Escape in the progress window stops as well, and the next run starts afresh.
    dlg.m_hooks.probe = [&dlg](const QByteArray& address, int timeout) {
        if (address == "127.0.3.2") {
            QTimer::singleShot(100, &dlg.m_dlgProgress, [&dlg] { dlg.m_dlgProgress.close(); });
        }
        return PingHost(address, timeout);
    };
    dlg.Commands().Trigger(ids::CmdUpgradeList);
    EXPECT_EQ(dlg.RowStatusText(3), "Not started: the run was stopped");
    TakeMessages();
    dlg.m_hooks.probe = PingHost;
    dlg.Commands().Trigger(ids::CmdUpgradeList);
    EXPECT_EQ(dlg.RowStatus(3), StatusUpgraded);
}
