// varnelctl download: one device's address book into a local file.

#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "addressbook/AddressBookFile.h"
#include "app/FieldBytes.h"
#include "app/FileError.h"
#include "app/FileIo.h"
#include "commands/CommandSupport.h"
#include "commands/Commands.h"
#include "commands/RunCommandOptions.h"
#include "run/DeviceJobs.h"

namespace {

// All of these are bound to the download command's options; common carries the shared run and
// output options.
struct DownloadOptions {
    std::string address;
    std::string output;
    std::string user;
    std::string passwordFile;
    bool force = false;
    RunCommandOptions common;
};

// An existing file that is not an address book is most likely a device list or
// a report named by mistake: it is replaced only when forced.
void CheckReplaceable(const QString& output, bool force) {
    // Nothing is checked when forced, when writing to standard output, or when no regular file
    // exists at that path.
    if (force || IsStandardStream(output) || !QFileInfo(output).isFile()) {
        return;
    }
    QString refusal;
    try {
        // The read is capped at AddressBookFileSize, and an empty refusal means the file passes as
        // an address book.
        refusal = AddressBookRefusal(ReadWholeFile(output, AddressBookFileSize));
    } catch (const FileError& e) {
        // Other read errors are left for CheckOutput to report.
        if (e.kind() != FileError::Kind::TooLarge) {
            return;  // CheckOutput says what stands in the way
        }
        // A file over the size cap is refused as not an address book.
        refusal = QStringLiteral("it is larger than one");
    }
    if (!refusal.isEmpty()) {
        throw CommandError{output + " exists and is not an address book (" + refusal +
                           "); --force replaces it anyway"};
    }
}

int Download(const DownloadOptions& options) {
    // The device comes from the command line: the user goes through EnteredBytes, and the password
    // comes from --password-file or $VARNEL_PASSWORD.
    const DeviceEntry device{QByteArray::fromStdString(options.address),
                             EnteredBytes(QByteArray::fromStdString(options.user)),
                             Password(options.passwordFile)};
    if (const QString problem = UnsafeDevice(device); !problem.isEmpty()) {
        throw CommandError{problem};
    }
    const QString output = PathArgument(options.output);
    OutputOptions results = options.common.output;
    // With -o -, standard output is taken by the book, so Finish prints no table and
    // CheckBeforeRun refuses --json or --report -.
    results.stdoutTaken = IsStandardStream(output);
    CheckOutput(output);
    // This runs after CheckOutput, so a path that cannot be written is reported first.
    CheckReplaceable(output, options.force);
    CheckBeforeRun(results, options.common.run);
    // For standard output the book arrives in a file of its own first.
    QTemporaryDir copy;
    // The temporary directory is removed when copy goes out of scope, after the book has been
    // copied out.
    const QString path = results.stdoutTaken ? copy.filePath("Addrbook.cpe") : output;
    RunOptions run = options.common.run;
    DefaultDeviceTimeout(run, 1, AddressBookFileSize);
    const auto outcomes =
        RunDevices({{1, device}}, DownloadJob([path](const DeviceEntry&) { return path; }), run);
    const int status = Finish({"download", outcomes}, results);
    // The book reaches standard output only when the run succeeded; a failed copy makes the status
    // 1.
    if (results.stdoutTaken && status == 0) {
        try {
            WriteOutput(output, ReadInput(path, AddressBookFileSize));
        } catch (const CommandError& e) {
            PrintError(e.text);
            return 1;
        }
    }
    return status;
}

}  // namespace

Command AddDownloadCommand(CLI::App& app) {
    auto options = std::make_shared<DownloadOptions>();
    CLI::App* command = AddSubcommand(
        app, "download", "Fetch one device's address book",
        RunFooter("Fetches /RFA/Addrbook.cpe into FILE, which is replaced only once all of it\n"
                  "has arrived. With -o -, the book goes to standard output, and no table. The\n"
                  "password comes from --password-file or {VARNEL_PASSWORD}, never from the\n"
                  "command line.",
                  Reach::OneDevice));
    command->add_option("ADDRESS", options->address, "the device's dotted IPv4 address")
        ->required();
    command
        ->add_option("-o,--output", options->output,
                     "the local file to write; - for standard output")
        ->type_name("FILE")
        ->required();
    command->add_option("--user", options->user, "the FTP user")->type_name("NAME");
    command
        ->add_option("--password-file", options->passwordFile,
                     "a file whose first line is the FTP password; - for standard input")
        ->type_name("FILE");
    command->add_flag("--force", options->force,
                      "replace FILE also when it exists and is not an address book");
    AddRunCommandOptions(*command, options->common, Reach::OneDevice);
    AddDeviceTimeout(*command, options->common.run);
    return {command, [options] { return Download(*options); }};
}
