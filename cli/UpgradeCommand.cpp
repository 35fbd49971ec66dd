// varnelctl upgrade: a firmware folder or an address book to every device.

#include <QFileInfo>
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
    if (options.firmware.empty() == options.addressBook.empty()) {
        throw UsageError{"upgrade takes either --firmware DIR or --address-book FILE"};
    }
    const auto devices = SelectRows(ReadDevices(PathArgument(options.list)), options.common.only);
    const QString firmware = PathArgument(options.firmware);
    const QString addressBook = PathArgument(options.addressBook);
    if (!firmware.isEmpty() && !QFileInfo(firmware).isDir()) {
        throw CommandError{firmware + " is not a folder"};
    }
    if (!addressBook.isEmpty() && !QFileInfo(addressBook).isReadable()) {
        throw CommandError{addressBook + " cannot be read"};
    }
    RunOptions run = options.common.run;
    run.estimate = true;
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
    command->add_option("LIST", options->list, "the device list (.vgl)")
        ->type_name("LIST.vgl")
        ->required();
    command->add_option("--firmware", options->firmware, "the firmware folder to send")
        ->type_name("DIR");
    command->add_option("--address-book", options->addressBook, "the address book file to send")
        ->type_name("FILE.cpe");
    command->add_flag("--verify", options->verify,
                      "compare each sent file's size on the device afterwards");
    AddRunCommandOptions(*command, options->common);
    return {command, [options] { return Upgrade(*options); }};
}
