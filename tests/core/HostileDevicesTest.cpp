// What a device, or a process beside the tool, may send that must never end
// as a kept file or a changed device: a data connection from elsewhere, more
// bytes than the device said it would send, erased flash, login texts that
// would carry commands, and listings longer than a device's folder can be.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "addressbook/AddressBookFile.h"
#include "support/EditorBook.h"
#include "support/RecordingProgress.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "transfer/AddressBookTransfer.h"
#include "transfer/FirmwareUpload.h"

namespace {

const DeviceEntry kLate{"127.0.0.50", "admin", "admin"};
const DeviceEntry kOversending{"127.0.0.51", "admin", "admin"};
const DeviceEntry kErased{"127.0.0.52", "admin", "admin"};

// The inodes of this process's sockets.
std::set<QByteArray> OwnSockets() {
    std::set<QByteArray> inodes;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (!error && target.rfind("socket:[", 0) == 0) {
            inodes.insert(QByteArray::fromStdString(target.substr(8, target.size() - 9)));
        }
    }
    return inodes;
}

// The address and port of a socket of this process that listens, as
// /proc/net/tcp gives them: the one libcurl opens for the device's data
// connection in active mode.
std::optional<sockaddr_in> OwnListeningSocket() {
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const std::set<QByteArray> own = OwnSockets();
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10 || fields[3] != "0A" || !own.count(fields[9])) {
            continue;
        }
        const QList<QByteArray> local = fields[1].split(':');
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = static_cast<in_addr_t>(local[0].toUInt(nullptr, 16));
        address.sin_port = htons(static_cast<uint16_t>(local[1].toUInt(nullptr, 16)));
        return address;
    }
    return std::nullopt;
}

// Another program on this PC that watches for the tool's listening socket and
// connects to it first, from 127.0.0.66, with a forged address book that
// passes every check of its content.
class Intruder {
public:
    Intruder()
        : m_thread([this] {
              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              while (!m_stop && std::chrono::steady_clock::now() < until) {
                  if (const auto target = OwnListeningSocket()) {
                      m_connected = Connect(*target);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~Intruder() {
        m_stop = true;
        m_thread.join();
    }
    bool connected() const { return m_connected; }

private:
    static bool Connect(const sockaddr_in& target) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(0x7F000042);  // 127.0.0.66
        const bool connected =
            ::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
        if (connected) {
            const QByteArray forged = EditorBook("123", 66);
            (void)!::send(fd, forged.constData(), static_cast<size_t>(forged.size()), MSG_NOSIGNAL);
        }
        ::close(fd);
        return connected;
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::thread m_thread;
};

class HostileDevices : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The late device opens its data connections 300 ms after it is asked.
        devices =
            new SimDevices({"127.0.0.50,latency=300", "127.0.0.51,fault=oversend", "127.0.0.52"});
    }
    static void TearDownTestSuite() { delete devices; }
    void SetUp() override {
        ASSERT_TRUE(devices->ready());
        for (const DeviceEntry* device : {&kLate, &kOversending}) {
            ASSERT_TRUE(WriteFile(devices->Path(device->ipAddress, "RFA/Addrbook.cpe"), book));
        }
        ASSERT_TRUE(WriteFile(devices->Path(kErased.ipAddress, "RFA/Addrbook.cpe"),
                              QByteArray(AddressBookFileSize, '\xFF')));
    }

    static SimDevices* devices;
    const QByteArray book = EditorBook();
    QTemporaryDir local;
    const QString saved = local.filePath("Addrbook.cpe");
    RecordingProgress progress;
};
SimDevices* HostileDevices::devices = nullptr;

}  // namespace

TEST_F(HostileDevices, ADataConnectionFromElsewhereIsRefused) {
    TransferFailure failure;
    bool kept = false;
    {
        const Intruder intruder;
        kept = DownloadAddressBook(progress, kLate, saved, &failure, Keep::WholeAddressBook);
        ASSERT_TRUE(intruder.connected()) << "the intruder never found the listening socket";
    }
    if (kept) {
        EXPECT_EQ(ReadFile(saved), book);  // the device won the race after all
    } else {
        EXPECT_EQ(failure.reason, FailureReason::ForeignData) << ReasonName(failure.reason);
        EXPECT_EQ(failure.detail, "127.0.0.66");
        EXPECT_FALSE(QFile::exists(saved));
    }
    // Without an intruder the device's own connection is taken.
    EXPECT_TRUE(DownloadAddressBook(progress, kLate, saved, &failure, Keep::WholeAddressBook))
        << ReasonName(failure.reason);
    EXPECT_EQ(ReadFile(saved), book);
}

TEST_F(HostileDevices, NothingBeyondWhatTheDeviceClaimedOrAnAddressBookHolds) {
    const struct {
        const char* name;
        DeviceEntry device;
        Keep keep;
        FailureReason reason;  // None: kept
    } cases[] = {
        // 100 bytes more than the "150" reply claimed: libcurl alone would stop
        // at the claim and call the first 13,770 bytes the whole file.
        {"more than claimed, window", kOversending, Keep::Anything, FailureReason::TooLarge},
        {"more than claimed, book", kOversending, Keep::WholeAddressBook, FailureReason::TooLarge},
        {"erased flash, book", kErased, Keep::WholeAddressBook, FailureReason::NotAnAddressBook},
        {"erased flash, window", kErased, Keep::Anything, FailureReason::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(saved);
        TransferFailure failure;
        const bool kept = DownloadAddressBook(progress, c.device, saved, &failure, c.keep);
        EXPECT_EQ(kept, c.reason == FailureReason::None);
        EXPECT_EQ(failure.reason, c.reason) << ReasonName(failure.reason);
        EXPECT_EQ(QFile::exists(saved), kept);
    }
}

// A user or password with a control character never reaches a device: the
// transfer ends with its reason before the probe, and the device hears nothing.
TEST_F(HostileDevices, LoginTextsThatWouldCarryCommandsAreNeverSent) {
    const QString source = local.filePath("book.cpe");
    ASSERT_TRUE(WriteFile(source, book));
    const QByteArrayList before = devices->Commands(kErased.ipAddress);
    const struct {
        DeviceEntry device;
        FailureReason reason;
        QByteArray detail;
    } cases[] = {
        {{kErased.ipAddress, "admin", "admin\r\nDELE /RFA/Addrbook.cpe"},
         FailureReason::UnsafeLogin,
         "password"},
        {{kErased.ipAddress, "admin\nRMD /RFA/Doc", "admin"}, FailureReason::UnsafeLogin, "user"},
        {{kErased.ipAddress, "admin", QByteArray("ad\0min", 6)},
         FailureReason::UnsafeLogin,
         "password"},
        {{"127.0.0.052", "admin", "admin"}, FailureReason::BadAddress, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device.ipAddress.constData() + std::string(" ") + c.detail.constData());
        TransferFailure failure;
        TransferHooks hooks;
        bool probed = false;
        hooks.probe = [&probed](const QByteArray&, int) { return probed = true; };
        hooks.failure = &failure;
        EXPECT_EQ(UploadAddressBook(source, c.device, progress, hooks), TransferFtpFailed);
        EXPECT_FALSE(probed);
        EXPECT_EQ(failure.reason, c.reason) << ReasonName(failure.reason);
        EXPECT_EQ(failure.detail, c.detail);
        // The download window's path, which does not probe: refused at the login.
        EXPECT_FALSE(DownloadAddressBook(progress, c.device, saved, &failure));
        EXPECT_EQ(failure.reason, c.reason) << ReasonName(failure.reason);
    }
    EXPECT_EQ(devices->Commands(kErased.ipAddress), before);
}

// A folder longer than any device's (more than 10,000 names, or more than
// 256 KiB of listing) fails the device before anything is deleted or sent.
TEST(HostileListings, ListingsLongerThanADeviceFolderFailTheDevice) {
    SimDevices devices({"127.0.0.53", "127.0.0.54", "127.0.0.55"});
    ASSERT_TRUE(devices.ready());
    const auto fill = [&devices](const char* address, int count, int nameLength) {
        const QString folder = devices.Path(address, "RFA/Doc/");
        for (int i = 0; i < count; ++i) {
            // No period: a name the clearing would leave alone anyway.
            const QByteArray number = QByteArray::number(i);
            QFile(folder + QString::fromLatin1(number.rightJustified(nameLength, 'n')))
                .open(QIODevice::WriteOnly);
        }
    };
    fill("127.0.0.53", 10000, 6);  // at the limit
    fill("127.0.0.54", 10001, 6);
    fill("127.0.0.55", 1400, 200);  // about 280 KiB
    QTemporaryDir local;
    ASSERT_TRUE(WriteFile(local.filePath("Doc/manual.pdf"), "manual"));
    RecordingProgress progress;
    const struct {
        const char* address;
        TransferResult result;
        FailureReason reason;
    } cases[] = {
        {"127.0.0.53", TransferDone, FailureReason::None},
        {"127.0.0.54", TransferFtpFailed, FailureReason::TooLarge},
        {"127.0.0.55", TransferFtpFailed, FailureReason::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        TransferFailure failure;
        TransferHooks hooks;
        hooks.probe = [](const QByteArray&, int) { return true; };
        hooks.failure = &failure;
        EXPECT_EQ(UploadFirmware(local.path(), {c.address, "admin", "admin"}, progress, hooks),
                  c.result);
        EXPECT_EQ(failure.reason, c.reason) << ReasonName(failure.reason);
        if (c.reason != FailureReason::None) {
            EXPECT_EQ(failure.detail, "list /RFA/Doc/");
            EXPECT_FALSE(devices.Commands(c.address).contains("STOR"));
        }
    }
}
