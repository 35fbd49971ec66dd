// varnelctl backup: every device's address book into a folder.

#include <QDir>
#include <algorithm>
#include <memory>
#include <optional>

#include "addressbook/AddressBookFile.h"
#include "commands/CommandSupport.h"
#include "commands/Commands.h"
#include "commands/RunCommandOptions.h"
#include "history/BackupHistory.h"
#include "run/CommandLock.h"
#include "run/DeviceJobs.h"

namespace {

struct BackupOptions {
    std::string list;
    std::string folder;
    bool git = false;
    RunCommandOptions common;
};

// A HistoryError from opening the repository becomes a CommandError, so a folder unfit for a
// history stops the command.
std::unique_ptr<BackupHistory> OpenHistory(const QString& folder) {
    try {
        return std::make_unique<BackupHistory>(folder);
    } catch (const HistoryError& e) {
        throw CommandError{e.text};
    }
}

// A commit that fails leaves the files of the run in place: the run's
// failure (status 1), not a refusal.
bool RecordRun(BackupHistory& history, RunResults& run) {
    try {
        // The value that Record returns is kept in the run for the outputs that follow.
        run.history = history.Record(run.devices);
        return true;
    } catch (const HistoryError& e) {
        // The error is printed, and the run still goes on to its outputs.
        PrintError(e.text);
        return false;
    }
}

int Backup(const BackupOptions& options) {
    // An exclusive lock on the device list is held for the whole command; waitLock governs whether
    // to wait for it.
    const CommandLock lock(PathArgument(options.list), FileLock::Mode::Exclusive,
                           options.common.waitLock);
    const auto devices =
        SelectRows(ReadRunDevices(PathArgument(options.list)), options.common.only);
    const QString folder = PathArgument(options.folder);
    // Output checks run before the history is opened or any device is contacted.
    CheckBeforeRun(options.common.output, options.common.run);
    // A folder that cannot hold the history is refused before any device is contacted.
    const auto history = options.git ? OpenHistory(folder) : nullptr;
    std::optional<CommandLock> historyLock;
    if (history) {
        // Stale locks are removed only once this command holds the history folder's own exclusive
        // lock.
        historyLock.emplace(folder, FileLock::Mode::Exclusive, options.common.waitLock);
        for (const QString& lock : history->RemoveStaleLocks()) {
            PrintError("removed " + lock + ", left by a backup that was stopped");
        }
    }
    // Without --git, the folder is created here along with any missing parents.
    if (!history && !QDir().mkpath(folder)) {
        throw CommandError{"cannot create the folder " + folder};
    }
    // Each device's file is named by BackupFileName from its address, giving DIR/ADDRESS.cpe as
    // the footer describes.
    const auto path = [folder](const DeviceEntry& device) {
        return folder + "/" + QFile::decodeName(BackupFileName(device.ipAddress));
    };
    // Every target path goes through CheckOutput before any device is contacted.
    for (const Device& device : devices) {
        CheckOutput(path(device.entry));
    }
    RunOptions each = options.common.run;
    // The default device timeout is sized for one file of AddressBookFileSize bytes.
    DefaultDeviceTimeout(each, 1, AddressBookFileSize);
    const auto results = RunDevices(devices, DownloadJob(path), each);
    RunResults run{"backup", results};
    // With no history there is nothing to record, so recorded is true.
    const bool recorded = !history || RecordRun(*history, run);
    const int status = Finish(run, options.common.output);
    // A failed commit raises the status to at least 1: a status of 0 becomes 1, while a higher one
    // stays as it is.
    return recorded ? status : std::max(status, 1);
}

}  // namespace

Command AddBackupCommand(CLI::App& app) {
    auto options = std::make_shared<BackupOptions>();
    CLI::App* command = AddSubcommand(
        app, "backup", "Fetch every device's address book into a folder",
        RunFooter("Saves each device's /RFA/Addrbook.cpe as DIR/ADDRESS.cpe, written only once\n"
                  "all of it has arrived.\n"
                  "\n"
                  "With --git, DIR is a git repository (made when DIR is new or empty; a folder\n"
                  "with other files is refused). A run that changes any address book makes one\n"
                  "commit naming the changed devices and the failed ones with their reasons; a\n"
                  "run that changes none makes no commit. 'git log -p DIR/ADDRESS.cpe' lists a\n"
                  "device's changes, and 'varnelctl addressbook diff ADDRESS@HEAD~1 ADDRESS@HEAD\n"
                  "--history DIR' shows one of them.\n"
                  "\n"
                  "Example, nightly from {CRON}:\n"
                  "  varnelctl backup north.vgl --to {HISTORY_FOLDER} --git"));
    AddListArgument(*command, options->list);
    command->add_option("--to", options->folder, "the folder for the address books")
        ->type_name("DIR")
        ->required();
    command->add_flag("--git", options->git,
                      "keep DIR as a git repository: one commit per run that changes a book "
                      "(not in the Windows build, which has no libgit2)");
    AddRunCommandOptions(*command, options->common);
    AddDeviceTimeout(*command, options->common.run);
    return {command, [options] { return Backup(*options); }};
}
