// varnelctl check: which devices of a list answer a ping.

#include <memory>

#include "CommandSupport.h"
#include "Commands.h"
#include "RunCommandOptions.h"

namespace {

// This is where the parser stores the list path and the options shared by the device commands.
struct CheckOptions {
    std::string list;
    RunCommandOptions common;
};

int Check(const CheckOptions& options) {
    // The list is narrowed to the selected rows before anything is pinged.
    const auto devices = SelectRows(ReadDevices(PathArgument(options.list)), options.common.only);
    CheckBeforeRun(options.common.output);
    // The probe results go through Finish, so the output and report options act here as they do
    // for the other device commands.
    return Finish({"check", RunProbes(devices, options.common.run)}, options.common.output);
}

}  // namespace

Command AddCheckCommand(CLI::App& app) {
    // The options are shared with the returned callback, so the parsed values outlive this
    // function until Check runs.
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command =
        AddSubcommand(app, "check", "Ping every device of a device list",
                      RunFooter("The whole list is pinged at once, whatever --jobs says. A device\n"
                                "that answers within a second is reachable; one that does not is\n"
                                "unreachable."));
    AddListArgument(*command, options->list);
    AddRunCommandOptions(*command, options->common);
    return {command, [options] { return Check(*options); }};
}
