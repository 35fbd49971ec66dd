// varnelctl download: one device's address book into a local file.

#include <memory>

#include "CommandSupport.h"
#include "Commands.h"
#include "DeviceJobs.h"
#include "RunCommandOptions.h"

namespace {

struct DownloadOptions {
    std::string address;
    std::string output;
    std::string user;
    std::string passwordFile;
    RunCommandOptions common;
};

int Download(const DownloadOptions& options) {
    // The password comes from Password(options.passwordFile) and never from a command-line value.
    // The address and user go in as bytes, unchanged.
    const DeviceEntry device{QByteArray::fromStdString(options.address),
                             QByteArray::fromStdString(options.user),
                             Password(options.passwordFile)};
    const QString path = PathArgument(options.output);
    // The single device runs as row 1 through the ordinary device runner, so the run options and
    // result outputs work as they do for a list. The path function ignores the device and always
    // answers the one output path.
    const auto results =
        RunDevices({{1, device}}, DownloadJob([path](const DeviceEntry&) { return path; }),
                   options.common.run);
    return Finish("download", results, options.common.output);
}

}  // namespace

Command AddDownloadCommand(CLI::App& app) {
    auto options = std::make_shared<DownloadOptions>();
    CLI::App* command = AddSubcommand(
        app, "download", "Fetch one device's address book",
        RunFooter("Fetches /RFA/Addrbook.cpe into FILE, which is replaced only once all of it\n"
                  "has arrived. The password comes from --password-file or $VARNEL_PASSWORD,\n"
                  "never from the command line."));
    command->add_option("ADDRESS", options->address, "the device's dotted IPv4 address")
        ->required();
    command->add_option("-o,--output", options->output, "the local file to write")
        ->type_name("FILE")
        ->required();
    command->add_option("--user", options->user, "the FTP user")->type_name("NAME");
    command
        ->add_option("--password-file", options->passwordFile,
                     "a file whose first line is the FTP password")
        ->type_name("FILE");
    AddRunCommandOptions(*command, options->common);
    // The options live behind a shared pointer, so the fields bound to the parser are still alive
    // when the run callback reads them after parsing.
    return {command, [options] { return Download(*options); }};
}
