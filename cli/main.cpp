// varnelctl: the gateway tool's work from the command line, for scripts and
// fleets: many devices in parallel, retries, reports and an honest exit status.

#include "app/CoreDumps.h"
#include "commands/Commands.h"
#include "common/CommandLine.h"
#include "common/Console.h"
#include "run/Interrupt.h"
#include "transfer/NetworkStartup.h"
#include "transfer/RawRights.h"

namespace {

const char kDescription[] =
    "varnelctl does the work of the Varnel Pro gateway tool from scripts: checks, firmware and\n"
    "address book upgrades, downloads and backups of many devices in parallel, and the device\n"
    "list and address book files.\n";

const char kFooter[] =
    "'varnelctl COMMAND --help' describes each command. Results go to stdout, diagnostics to\n"
    "stderr; - stands for standard input or output wherever a file is read or written.\n"
    "\n"
    "Exit status: 0 every device succeeded; 1 some did not; 2 bad usage, unreadable inputs,\n"
    "unwritable outputs or no right to send pings, refused before any device is contacted.\n"
    "{STOP_STATUS}\n"
    "\n"
    "Passwords come from the device list, from --password-file FILE or from {VARNEL_PASSWORD},\n"
    "never from the command line. The device list file scrambles them: that is obfuscation,\n"
    "not encryption.\n";

}  // namespace

int main(int argc, char** argv) {
    DisableCoreDumps();
    WriteUtf8ToConsole();
    OpenIcmpSocketThenDropRawRights();
    CLI::App app(kDescription, "varnelctl");
    app.set_version_flag("--version", VARNEL_VERSION);
    app.footer(kFooter);
    app.require_subcommand(1);
    app.allow_extras();
    const std::vector<Command> commands{
        AddCheckCommand(app),  AddUpgradeCommand(app), AddDownloadCommand(app),
        AddBackupCommand(app), AddDevicesCommand(app), AddAddressBookCommand(app),
    };
    if (!NetworkStartup()) {
        PrintError("the network layer cannot be started");
        return 2;
    }
    CatchInterrupts();
    const int status = RunCommandLine(app, commands, argc, argv);
    ReraiseInterrupt();
    return status;
}
