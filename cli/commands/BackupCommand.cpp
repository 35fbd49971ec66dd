// varnelctl backup: every device's address book into a folder.

#include <QDir>
#include <memory>

#include "commands/CommandSupport.h"
#include "commands/Commands.h"
#include "commands/RunCommandOptions.h"
#include "history/BackupHistory.h"
#include "run/DeviceJobs.h"

namespace {

struct BackupOptions {
    std::string list;
    std::string folder;
    bool git = false;
    RunCommandOptions common;
};

std::unique_ptr<BackupHistory> OpenHistory(const QString& folder) {
    try {
        return std::make_unique<BackupHistory>(folder);
    } catch (const HistoryError& e) {
        throw CommandError{e.text};
    }
}

HistoryCommit RecordRun(BackupHistory& history, const std::vector<DeviceOutcome>& results) {
    try {
        return history.Record(results);
    } catch (const HistoryError& e) {
        throw CommandError{e.text};
    }
}

int Backup(const BackupOptions& options) {
    const auto devices = SelectRows(ReadDevices(PathArgument(options.list)), options.common.only);
    const QString folder = PathArgument(options.folder);
    CheckBeforeRun(options.common.output);
    // A folder that cannot hold the history is refused before any device is contacted.
    const auto history = options.git ? OpenHistory(folder) : nullptr;
    if (!history && !QDir().mkpath(folder)) {
        throw CommandError{"cannot create the folder " + folder};
    }
    const auto path = [folder](const DeviceEntry& device) {
        return folder + "/" + QFile::decodeName(BackupFileName(device.ipAddress));
    };
    for (const Device& device : devices) {
        CheckOutput(path(device.entry));
    }
    const auto results = RunDevices(devices, DownloadJob(path), options.common.run);
    RunResults run{"backup", results};
    if (history) {
        run.history = RecordRun(*history, results);
    }
    return Finish(run, options.common.output);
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
                  "Example, nightly from cron:\n"
                  "  varnelctl backup north.vgl --to /srv/varnel/north --git"));
    AddListArgument(*command, options->list);
    command->add_option("--to", options->folder, "the folder for the address books")
        ->type_name("DIR")
        ->required();
    command->add_flag("--git", options->git,
                      "keep DIR as a git repository: one commit per run that changes a book "
                      "(not in the Windows build, which has no libgit2)");
    AddRunCommandOptions(*command, options->common);
    return {command, [options] { return Backup(*options); }};
}
