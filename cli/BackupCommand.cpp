// varnelctl backup: every device's address book into a folder.

#include <QDir>
#include <memory>

#include "CommandSupport.h"
#include "Commands.h"
#include "DeviceJobs.h"
#include "RunCommandOptions.h"

namespace {

// This is where the parser stores the list path, the target folder and the options shared by the
// device commands.
struct BackupOptions {
    std::string list;
    std::string folder;
    RunCommandOptions common;
};

int Backup(const BackupOptions& options) {
    // The list is narrowed to the selected rows before anything is created or contacted.
    const auto devices = SelectRows(ReadDevices(PathArgument(options.list)), options.common.only);
    const QString folder = PathArgument(options.folder);
    CheckBeforeRun(options.common.output);
    // mkpath also succeeds when the folder already exists, so a folder can be reused from run to
    // run.
    if (!QDir().mkpath(folder)) {
        throw CommandError{"cannot create the folder " + folder};
    }
    // Each device's book goes to FOLDER/ADDRESS.cpe, for example backups/10.0.0.5.cpe.
    const auto path = [folder](const DeviceEntry& device) {
        return folder + "/" + QString::fromLatin1(device.ipAddress) + ".cpe";
    };
    // Every target path is checked before any device is contacted, so a bad path stops the run
    // before any download starts.
    for (const Device& device : devices) {
        CheckOutput(path(device.entry));
    }
    // The same path function tells the download job where each device's file goes, so the checked
    // paths are the ones written.
    const auto results = RunDevices(devices, DownloadJob(path), options.common.run);
    return Finish({"backup", results}, options.common.output);
}

}  // namespace

Command AddBackupCommand(CLI::App& app) {
    // The options are shared with the returned callback, so the parsed values outlive this
    // function until Backup runs.
    auto options = std::make_shared<BackupOptions>();
    CLI::App* command = AddSubcommand(
        app, "backup", "Fetch every device's address book into a folder",
        RunFooter("Saves each device's /RFA/Addrbook.cpe as DIR/ADDRESS.cpe, written only once\n"
                  "all of it has arrived."));
    AddListArgument(*command, options->list);
    command->add_option("--to", options->folder, "the folder for the address books")
        ->type_name("DIR")
        ->required();
    AddRunCommandOptions(*command, options->common);
    return {command, [options] { return Backup(*options); }};
}
