// varnelctl upgrade: a firmware folder or an address book to every device.

#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "CommandSupport.h"
#include "Commands.h"
#include "DeviceJobs.h"
#include "RunCommandOptions.h"

namespace {

struct UpgradeOptions {
    std::string list;
    std::string firmware;
    std::string addressBook;
    bool verify = false;
    RunCommandOptions common;
};

int Upgrade(const UpgradeOptions& options) {
    // Both options empty, or both given, is refused, so each run sends exactly one source.
    if (options.firmware.empty() == options.addressBook.empty()) {
        throw UsageError{"upgrade takes either --firmware DIR or --address-book FILE"};
    }
    const auto devices = SelectRows(ReadDevices(PathArgument(options.list)), options.common.only);
    const QString firmware = PathArgument(options.firmware);
    QString addressBook = PathArgument(options.addressBook);
    const QFileInfo folder(firmware);
    // A firmware folder must be a directory that can be read and entered (the executable bit).
    // This is checked before any device is contacted.
    if (!firmware.isEmpty() &&
        (!folder.isDir() || !folder.isReadable() || !folder.isExecutable())) {
        throw CommandError{firmware + " is not a folder that can be read"};
    }
    // The transfer sends a file: standard input is kept in one first.
    QTemporaryDir copy;
    // Standard input can be read only once. Its contents are therefore written to Addrbook.cpe in
    // the temporary folder, which lives until Upgrade returns and so outlasts the run.
    if (IsStandardStream(addressBook)) {
        const QString kept = copy.filePath("Addrbook.cpe");
        WriteOutput(kept, ReadInput(addressBook));
        addressBook = kept;
    } else if (!addressBook.isEmpty()) {
        // A named file is read here, before any device is contacted; its contents are discarded,
        // and the job reads the file again by path.
        ReadInput(addressBook);
    }
    CheckBeforeRun(options.common.output);
    RunOptions run = options.common.run;
    // An upgrade always shows the time-left estimate, whatever the common options say.
    run.estimate = true;
    // firmware.isEmpty() chooses both the source path and the address-book mode. For example,
    // --address-book - sends the temporary copy as an address book.
    const auto results = RunDevices(
        devices,
        UpgradeJob(firmware.isEmpty() ? addressBook : firmware, firmware.isEmpty(), options.verify),
        run);
    return Finish("upgrade", results, options.common.output);
}

}  // namespace

Command AddUpgradeCommand(CLI::App& app) {
    auto options = std::make_shared<UpgradeOptions>();
    CLI::App* command = AddSubcommand(
        app, "upgrade", "Send a firmware folder or an address book to the devices",
        RunFooter("Takes either --firmware or --address-book. A firmware folder goes under /RFA\n"
                  "on each device; where the folder has DOC or IMAGES sub-folders (any letter\n"
                  "case), /RFA/Doc or /RFA/Images is cleared first. An address book goes to\n"
                  "/RFA/Addrbook.cpe."));
    AddListArgument(*command, options->list);
    command->add_option("--firmware", options->firmware, "the firmware folder to send")
        ->type_name("DIR");
    command
        ->add_option("--address-book", options->addressBook,
                     "the address book file to send; - for standard input")
        ->type_name("FILE.cpe");
    command->add_flag("--verify", options->verify,
                      "compare each sent file's size on the device afterwards");
    AddRunCommandOptions(*command, options->common);
    return {command, [options] { return Upgrade(*options); }};
}
