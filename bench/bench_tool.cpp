// Times the tool's own firmware upload and probe, for bench/transfer-bench.sh.
//
//   varnel-bench upload FOLDER ADDRESS USER PASSWORD
//   varnel-bench probe ADDRESS...

#include <chrono>
#include <cstdio>
#include <cstring>

#include "transfer/FirmwareUpload.h"
#include "transfer/NetworkStartup.h"
#include "transfer/Probe.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    // When NetworkStartup fails, nothing is timed and the exit status is 1.
    if (!NetworkStartup()) {
        return 1;
    }
    // The clock starts after network start-up, so only the upload or the pings are timed.
    const auto start = std::chrono::steady_clock::now();
    if (argc == 6 && std::strcmp(argv[1], "upload") == 0) {
        SilentProgress progress;
        // argv[2] is the folder, and the address, user and password follow in that order;
        // SilentProgress shows nothing and never aborts.
        const TransferResult result =
            UploadFirmware(QString::fromLocal8Bit(argv[2]), {argv[3], argv[4], argv[5]}, progress);
        std::printf("%.3f %s\n", SecondsSince(start), result == TransferDone ? "done" : "failed");
        return result == TransferDone ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "probe") == 0) {
        int answered = 0;
        for (int i = 2; i < argc; ++i) {
            // Hosts are pinged one after another, so the time printed is the sum of every ping's
            // wait.
            answered += PingHost(argv[i], kProbeTimeoutMs) ? 1 : 0;
        }
        // The output is, for example, "1.204 2/3" when two of three hosts answered; the status is
        // 0 however many answered.
        std::printf("%.3f %d/%d\n", SecondsSince(start), answered, argc - 2);
        return 0;
    }
    std::fprintf(stderr, "usage: %s upload FOLDER ADDRESS USER PASSWORD | probe ADDRESS...\n",
                 argv[0]);
    // Any other verb or argument count prints the usage and exits with 2; upload needs exactly
    // four arguments after it.
    return 2;
}
