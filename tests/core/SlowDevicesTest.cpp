/*
 * Runs two firmware uploads and one address book download at the same time, each against its own
 * simulated device with a different slowness option. Both uploads must end done, with the image
 * intact on their device. The download must fail with a Timeout in less time than the deadline for
 * the book's size, and it must leave no local file. Each thread writes only its own result
 * variables, and the main thread reads them after joining all three.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "support/RecordingProgress.h"
#include "support/SimDevices.h"
#include "support/TestFiles.h"
#include "transfer/AddressBookTransfer.h"
#include "transfer/FirmwareUpload.h"
#include "transfer/NetworkStartup.h"
#include "transfer/FtpSession.h"

namespace {

using Clock = std::chrono::steady_clock;

// The i / 256 term shifts each block of 256, so the bytes do not repeat every 256. For example,
// byte 256 is 256*13 + 1 = 3329, stored as its low byte 0x01, while byte 0 is 0x00.
QByteArray Pattern(int size) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) {
        data[i] = static_cast<char>(i * 13 + i / 256);
    }
    return data;
}

}  // namespace

// The three devices run at once, so that the test takes as long as the slowest.
TEST(SlowDevices, SlowDevicesEndDoneWhileATrickleFailsWithinItsDeadline) {
    // The test stops if NetworkStartup fails, before any simulated device is started.
    ASSERT_TRUE(NetworkStartup());
    SimDevices devices(
        {"127.0.0.26,throttle=20000", "127.0.0.27,confirm-delay=40", "127.0.0.28,throttle=2"});
    ASSERT_TRUE(devices.ready());
    QTemporaryDir firmware, local;
    const QByteArray image = Pattern(210 * 1024);
    ASSERT_TRUE(WriteFile(firmware.filePath("image.bin"), image));
    const QByteArray book = Pattern(13770);
    // Only the trickling device at .28 holds a book to download.
    ASSERT_TRUE(WriteFile(devices.Path("127.0.0.28", "RFA/Addrbook.cpe"), book));

    // Each upload builds its own hooks and progress, so a thread records its failure only in the
    // TransferFailure it was handed.
    auto upload = [&](const char* address, TransferResult& result, TransferFailure& failure) {
        TransferHooks hooks;
        hooks.failure = &failure;
        RecordingProgress progress;
        result = UploadFirmware(firmware.path(), {address, "admin", "admin"}, progress, hooks);
    };
    // The results start opposite to what the checks expect, so a value that a thread never wrote
    // cannot pass.
    TransferResult slowLink = TransferFtpFailed, slowConfirmation = TransferFtpFailed;
    TransferFailure slowLinkFailure, slowConfirmationFailure, trickleFailure;
    bool downloaded = true;
    Clock::duration trickleTook{};
    std::thread first(upload, "127.0.0.26", std::ref(slowLink), std::ref(slowLinkFailure));
    std::thread second(upload, "127.0.0.27", std::ref(slowConfirmation),
                       std::ref(slowConfirmationFailure));
    std::thread third([&] {
        RecordingProgress progress;
        const auto start = Clock::now();
        downloaded = DownloadAddressBook(progress, {"127.0.0.28", "admin", "admin"},
                                         local.filePath("got.cpe"), &trickleFailure);
        // Only the download call itself is timed.
        trickleTook = Clock::now() - start;
    });
    first.join();
    second.join();
    third.join();

    // When the check fails, it prints the name of the failure reason.
    EXPECT_EQ(slowLink, TransferDone) << ReasonName(slowLinkFailure.reason);
    EXPECT_EQ(ReadFile(devices.Path("127.0.0.26", "RFA/image.bin")), image);
    EXPECT_EQ(slowConfirmation, TransferDone) << ReasonName(slowConfirmationFailure.reason);
    EXPECT_EQ(ReadFile(devices.Path("127.0.0.27", "RFA/image.bin")), image);

    EXPECT_FALSE(downloaded);
    EXPECT_EQ(trickleFailure.reason, FailureReason::Timeout);
    EXPECT_EQ(trickleFailure.detail, "get /RFA/Addrbook.cpe");
    EXPECT_LT(trickleTook, ftp_limits::TransferDeadline(book.size()));
    // A failed download must leave no partial file at its destination.
    EXPECT_FALSE(QFile::exists(local.filePath("got.cpe")));
}
