// varnelctl devices: list, add, remove, import and export the devices of a list.

#include <QFile>
#include <cstdio>
#include <memory>

#include "app/FileError.h"
#include "commands/CommandSupport.h"
#include "commands/Commands.h"
#include "commands/RunCommandOptions.h"
#include "common/PasswordPrompt.h"
#include "common/TerminalText.h"
#include "output/Csv.h"
#include "run/FileLock.h"
#include "run/Interrupt.h"
#include "transfer/Ipv4Address.h"
#include "upgrade/DeviceList.h"

namespace {

struct DevicesOptions {
    std::string list;
    bool showPasswords = false;
    bool json = false;
    std::string address;
    std::string user;
    std::string passwordFile;
    std::string rows;
    std::string csv;
    double waitLock = 10;
};

FileLock LockList(const DevicesOptions& options, FileLock::Mode mode) {
    return FileLock(PathArgument(options.list), mode, options.waitLock);
}

std::vector<DeviceEntry> Entries(const std::vector<Device>& devices) {
    std::vector<DeviceEntry> entries;
    for (const Device& device : devices) {
        entries.push_back(device.entry);
    }
    return entries;
}

void SaveDevices(const QString& path, const std::vector<DeviceEntry>& entries) {
    if (entries.size() > kMaxDevices) {
        PrintError(QStringLiteral("note: the list holds %1 devices; the windows add no rows to a "
                                  "list of more than %2")
                       .arg(entries.size())
                       .arg(kMaxDevices));
    }
    if (IsStandardStream(path)) {
        WriteOutput(path, EncodeDeviceList(entries));
        return;
    }
    try {
        SaveDeviceList(path, entries);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
}

// A list that is read and written again must be a file.
QString ListFile(const DevicesOptions& options, const char* action) {
    const QString list = PathArgument(options.list);
    if (IsStandardStream(list)) {
        throw UsageError{QStringLiteral("devices %1 needs a list file, not -").arg(action)};
    }
    return list;
}

// From --password-file or $VARNEL_PASSWORD; else asked for on a terminal.
QByteArray NewPassword(const DevicesOptions& options, const QByteArray& address) {
    if (options.passwordFile.empty() && !qEnvironmentVariableIsSet("VARNEL_PASSWORD")) {
        if (const auto typed = AskPassword("Password for " + address + ": ")) {
            return *typed;
        }
        if (Interrupted()) {
            throw CommandError{"no device added"};
        }
    }
    return Password(options.passwordFile);
}

bool IsAddress(const QByteArray& text) {
    uint32_t address = 0;
    return ParseIpv4Address(text, &address);
}

int List(const DevicesOptions& options) {
    const FileLock lock = LockList(options, FileLock::Mode::Shared);
    const std::vector<Device> devices = ReadDevices(PathArgument(options.list));
    if (options.json) {
        std::fputs(DeviceListJson(devices).constData(), stdout);
        return StandardOutputWritten() ? 0 : 1;
    }
    for (const Device& device : devices) {
        const QByteArray& password = device.entry.password;
        std::printf(
            "%-5d %-16s %-16s %s\n", device.row,
            Printable(device.entry.ipAddress, stdout).constData(),
            Printable(device.entry.userId, stdout).constData(),
            Printable(options.showPasswords ? password : QByteArray(password.size(), '*'), stdout)
                .constData());
    }
    return StandardOutputWritten() ? 0 : 1;
}

int Add(const DevicesOptions& options) {
    const QString list = ListFile(options, "add");
    const QByteArray address = QByteArray::fromStdString(options.address);
    if (!IsAddress(address)) {
        throw UsageError{"not a dotted IPv4 address: " +
                         QString::fromLocal8Bit(EscapeControls(address))};
    }
    const FileLock lock = LockList(options, FileLock::Mode::Exclusive);
    auto entries = QFile::exists(list) ? Entries(ReadDevices(list)) : std::vector<DeviceEntry>{};
    CheckOutput(list);
    const QByteArray password = NewPassword(options, address);
    if (password.isEmpty()) {
        PrintError("warning: " + QString::fromLatin1(address) +
                   " is stored with an empty password");
    }
    entries.push_back({address, QByteArray::fromStdString(options.user), password});
    SaveDevices(list, entries);
    return 0;
}

int Remove(const DevicesOptions& options) {
    const QString list = ListFile(options, "remove");
    const FileLock lock = LockList(options, FileLock::Mode::Exclusive);
    const std::vector<Device> devices = ReadDevices(list);
    const std::set<int> rows =
        ParseRows(QByteArray::fromStdString(options.rows), static_cast<int>(devices.size()));
    std::vector<DeviceEntry> kept;
    for (const Device& device : devices) {
        if (!rows.count(device.row)) {
            kept.push_back(device.entry);
        }
    }
    SaveDevices(list, kept);
    return 0;
}

// Every row is checked before any is taken; each refused row is named.
std::vector<DeviceEntry> Import(const QString& csvPath) {
    std::vector<DeviceEntry> entries;
    QStringList refused;
    const QList<CsvRecord> rows = ParseCsv(ReadInput(csvPath));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CsvRow& row = rows[i].fields;
        if (i == 0 && row.front().toLower() == "address") {
            continue;  // the heading
        }
        const QString where =
            QStringLiteral("%1, line %2: ").arg(InputName(csvPath)).arg(rows[i].line);
        if (row.size() != 3) {
            refused << where + "expected address,user,password";
        } else if (!IsAddress(row[0])) {
            refused << where + "not a dotted IPv4 address: " +
                           QString::fromLocal8Bit(EscapeControls(row[0]));
        } else {
            entries.push_back({row[0], row[1], row[2]});
        }
    }
    if (!refused.isEmpty()) {
        throw CommandError{refused.join('\n')};
    }
    return entries;
}

int Export(const DevicesOptions& options) {
    const FileLock lock = LockList(options, FileLock::Mode::Shared);
    QByteArray csv = CsvLine({"address", "user", "password"});
    for (const Device& device : ReadDevices(PathArgument(options.list))) {
        csv += CsvLine({device.entry.ipAddress, device.entry.userId, device.entry.password});
    }
    WriteOutput(PathArgument(options.csv), csv, FileMode::Private);
    return 0;
}

}  // namespace

Command AddDevicesCommand(CLI::App& app) {
    auto options = std::make_shared<DevicesOptions>();
    CLI::App* command = AddSubcommand(
        app, "devices", "List, add, remove, import or export the devices of a list",
        "Without an action the devices are listed. The device list file scrambles the\n"
        "passwords: that is obfuscation, not encryption. Anyone who can read the file can\n"
        "recover them, so new lists are created readable by their owner only. Each action\n"
        "locks the list (the edits alone, the listings together) and waits --wait-lock\n"
        "seconds while an upgrade, a backup or another edit holds it.");
    AddListArgument(*command, options->list);
    command->require_subcommand(0, 1);

    CLI::App* list = AddSubcommand(*command, "list", "Show the devices, passwords masked",
                                   "The JSON document holds each device's row, address and user,\n"
                                   "never a password.");
    list->add_flag("--show-passwords", options->showPasswords, "show the passwords in clear");
    list->add_flag("--json", options->json, "the devices as a JSON document");

    CLI::App* add = AddSubcommand(
        *command, "add", "Append a device; the list is created if missing",
        "The password comes from --password-file (- for standard input) or $VARNEL_PASSWORD,\n"
        "never from the command line. Without either it is asked for on the terminal, without\n"
        "echo. An empty password is stored with a warning.");
    add->add_option("ADDRESS", options->address, "the device's dotted IPv4 address")->required();
    add->add_option("--user", options->user, "the FTP user")->type_name("NAME");
    add->add_option("--password-file", options->passwordFile,
                    "a file whose first line is the FTP password")
        ->type_name("FILE");

    CLI::App* remove = AddSubcommand(*command, "remove", "Remove rows from the list");
    remove->add_option("ROWS", options->rows, "the rows, as 2 or 1,4 or 3-5")->required();

    CLI::App* import = AddSubcommand(
        *command, "import", "Replace the devices with the rows of a CSV file",
        "The rows are address,user,password; a heading line, in any letter case, is skipped,\n"
        "and so is a UTF-8 byte-order mark. Every address must be dotted IPv4; the rows that\n"
        "are not are named and nothing is written. With LIST -, the list goes to standard\n"
        "output.");
    import->add_option("CSV", options->csv, "the CSV file; - for standard input")
        ->type_name("FILE.csv")
        ->required();

    CLI::App* exportCsv = AddSubcommand(
        *command, "export", "Write the devices as CSV",
        "The rows are address,user,password, after a heading line. The passwords are in clear,\n"
        "so the file is readable by its owner only. A cell that a spreadsheet would take for a\n"
        "formula (one starting with =, +, -, @, a tab or a carriage return) gets a leading\n"
        "apostrophe, which import takes off again.");
    exportCsv->add_option("CSV", options->csv, "the CSV file; - for standard output")
        ->type_name("FILE.csv")
        ->required();

    for (CLI::App* action : {command, list, add, remove, import, exportCsv}) {
        AddWaitLockOption(*action, options->waitLock, "10");
    }
    return {command, [=] {
                if (add->parsed()) {
                    return Add(*options);
                }
                if (remove->parsed()) {
                    return Remove(*options);
                }
                if (import->parsed()) {
                    const FileLock lock = LockList(*options, FileLock::Mode::Exclusive);
                    SaveDevices(PathArgument(options->list), Import(PathArgument(options->csv)));
                    return 0;
                }
                if (exportCsv->parsed()) {
                    return Export(*options);
                }
                return List(*options);
            }};
}
