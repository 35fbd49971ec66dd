// varnelctl devices: list, add, set, remove, import and export the devices of a list.

#include <QFile>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/DottedAddress.h"
#include "app/FieldBytes.h"
#include "app/FileError.h"
#include "commands/CommandSupport.h"
#include "commands/Commands.h"
#include "commands/RunCommandOptions.h"
#include "common/PasswordPrompt.h"
#include "common/TerminalText.h"
#include "output/Csv.h"
#include "run/CommandLock.h"
#include "run/Interrupt.h"
#include "upgrade/DeviceList.h"

namespace {

// These options are shared by every action: rows serves remove and set, csv serves import and
// export, and waitLock defaults to the same 10 seconds as its option.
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
    bool newPassword = false;
    bool dryRun = false;
};

// The lock is returned by value; each caller holds it in a local for the whole action.
CommandLock LockList(const DevicesOptions& options, FileLock::Mode mode) {
    return CommandLock(PathArgument(options.list), mode, options.waitLock);
}

// Drops the row numbers, leaving the entries that SaveDevices writes.
std::vector<DeviceEntry> Entries(const std::vector<Device>& devices) {
    std::vector<DeviceEntry> entries;
    for (const Device& device : devices) {
        entries.push_back(device.entry);
    }
    return entries;
}

void SaveDevices(const QString& path, const std::vector<DeviceEntry>& entries) {
    // A list longer than kMaxDevices only draws a note on stderr; it is still saved.
    if (entries.size() > kMaxDevices) {
        PrintError(QStringLiteral("note: the list holds %1 devices; the windows add no rows to a "
                                  "list of more than %2")
                       .arg(entries.size())
                       .arg(kMaxDevices));
    }
    // A list given as "-" is encoded to standard output, which import with LIST - relies on.
    if (IsStandardStream(path)) {
        WriteOutput(path, EncodeDeviceList(entries));
        return;
    }
    try {
        SaveDeviceList(path, entries);
    } catch (const FileError& e) {
        // File errors are reported as command errors.
        throw CommandError{e.Report()};
    }
}

// A list that is read and written again must be a file.
QString ListFile(const DevicesOptions& options, const char* action) {
    const QString list = PathArgument(options.list);
    // add, remove and set read the list and then write it back, which a stream cannot serve.
    if (IsStandardStream(list)) {
        throw UsageError{QStringLiteral("devices %1 needs a list file, not -").arg(action)};
    }
    return list;
}

// From --password-file or $VARNEL_PASSWORD; else asked for on a terminal. A
// password with a control character (NUL, CR, LF, ...) is refused, not cut.
QByteArray NewPassword(const DevicesOptions& options, const QByteArray& address) {
    std::optional<QByteArray> password;
    // The prompt is used only when there is neither a file nor the variable; a variable that is
    // set but empty still skips the prompt.
    if (options.passwordFile.empty() && !qEnvironmentVariableIsSet("VARNEL_PASSWORD")) {
        password = AskPassword("Password for " + address + ": ");
        // No answer from the prompt after an interrupt aborts the action; no answer without an
        // interrupt falls through to Password, which then yields an empty password.
        if (!password && Interrupted()) {
            throw CommandError{"no device changed"};
        }
        if (password) {
            // Prompted bytes go through EnteredBytes, as file and environment passwords do inside
            // Password.
            password = EnteredBytes(*password);
        }
    }
    if (!password) {
        password = Password(options.passwordFile);
    }
    // The check runs on the final bytes from whichever source, and the password is refused rather
    // than truncated.
    if (const QString problem = UnsafeLoginText(*password, "password"); !problem.isEmpty()) {
        throw CommandError{problem};
    }
    return *password;
}

int List(const DevicesOptions& options) {
    // A shared lock lets several listings run together, while edits wait for it.
    const CommandLock lock = LockList(options, FileLock::Mode::Shared);
    const std::vector<Device> devices = ReadDevices(PathArgument(options.list));
    if (options.json) {
        std::fputs(DeviceListJson(devices).constData(), stdout);
        return StandardOutputWritten() ? 0 : 1;
    }
    for (const Device& device : devices) {
        const QByteArray& password = device.entry.password;
        // The columns are the row, the address and the user, padded to fixed widths. A masked
        // password shows one asterisk per byte, so its length remains visible.
        std::printf(
            "%-5d %-16s %-16s %s\n", device.row,
            Printable(device.entry.ipAddress, stdout).constData(),
            Printable(device.entry.userId, stdout).constData(),
            Printable(options.showPasswords ? password : QByteArray(password.size(), '*'), stdout)
                .constData());
    }
    // Status 1 when standard output could not be written.
    return StandardOutputWritten() ? 0 : 1;
}

int Add(const DevicesOptions& options) {
    const QString list = ListFile(options, "add");
    const QByteArray address = QByteArray::fromStdString(options.address);
    // The address and the user are checked before the lock, so a usage error never waits for the
    // lock.
    if (!IsDottedIPv4(address)) {
        throw UsageError{"not a dotted IPv4 address: " +
                         QString::fromLocal8Bit(EscapeControls(address))};
    }
    const QByteArray user = EnteredBytes(QByteArray::fromStdString(options.user));
    if (const QString problem = UnsafeLoginText(user, "user"); !problem.isEmpty()) {
        throw UsageError{problem};
    }
    const CommandLock lock = LockList(options, FileLock::Mode::Exclusive);
    // A missing file starts an empty list, which is how add creates one; an existing list that is
    // damaged is refused by ReadDevices.
    auto entries = QFile::exists(list) ? Entries(ReadDevices(list)) : std::vector<DeviceEntry>{};
    // The output is checked before the password is asked for, so nobody types a password for a
    // list that cannot be written.
    CheckOutput(list);
    const QByteArray password = NewPassword(options, address);
    if (password.isEmpty()) {
        PrintError("warning: " + QString::fromLatin1(address) +
                   " is stored with an empty password");
    }
    entries.push_back({address, user, password});
    // The rows are renumbered from 1 with the new entry last, so a duplicate names the existing
    // row and the new one; in a list of 3 that already holds the address in row 2, the message
    // reads "rows 2 and 4". Rows that were bad before the add also block it.
    std::vector<Device> rows;
    for (const DeviceEntry& entry : entries) {
        rows.push_back({static_cast<int>(rows.size()) + 1, entry});
    }
    if (const QStringList unsafe = UnsafeRows(rows); !unsafe.isEmpty()) {
        throw CommandError{list + ": " + unsafe.join("; ")};
    }
    SaveDevices(list, entries);
    return 0;
}

int Remove(const DevicesOptions& options) {
    const QString list = ListFile(options, "remove");
    const CommandLock lock = LockList(options, FileLock::Mode::Exclusive);
    const std::vector<Device> devices = ReadDevices(list);
    // A row outside the list is a UsageError from ParseRows before anything changes.
    const std::set<int> rows =
        ParseRows(QByteArray::fromStdString(options.rows), static_cast<int>(devices.size()));
    // The kept rows stay in order, so later rows move up: removing row 2 of 5 makes the old row 3
    // the new row 2. Removing every row saves an empty list.
    std::vector<DeviceEntry> kept;
    for (const Device& device : devices) {
        if (!rows.count(device.row)) {
            kept.push_back(device.entry);
        }
    }
    SaveDevices(list, kept);
    return 0;
}

// One row's user and password changed in place; the other rows as they were.
int Set(const DevicesOptions& options, bool userGiven) {
    const QString list = ListFile(options, "set");
    const CommandLock lock = LockList(options, FileLock::Mode::Exclusive);
    const std::vector<Device> devices = ReadDevices(list);
    const std::set<int> rows =
        ParseRows(QByteArray::fromStdString(options.rows), static_cast<int>(devices.size()));
    // "2-3" names two rows and is refused, while "2,2" collapses to one row and is accepted.
    if (rows.size() != 1) {
        throw UsageError{"devices set changes one row"};
    }
    // ParseRows bounds the row by the device count, so this index is always valid.
    const Device& before = devices[static_cast<size_t>(*rows.begin() - 1)];
    Device after = before;
    // userGiven comes from whether --user appeared, so --user "" can clear a user, which an empty
    // options.user alone could not show.
    if (userGiven) {
        after.entry.userId = EnteredBytes(QByteArray::fromStdString(options.user));
        if (const QString problem = UnsafeLoginText(after.entry.userId, "user");
            !problem.isEmpty()) {
            throw UsageError{problem};
        }
    }
    // Either --password or --password-file alone is enough to replace the password.
    if (options.newPassword || !options.passwordFile.empty()) {
        after.entry.password = NewPassword(options, before.entry.ipAddress);
    }
    // Each change flag compares bytes, so setting the value a row already holds counts as no
    // change.
    const DeviceChange change{after, after.entry.userId != before.entry.userId,
                              after.entry.password != before.entry.password};
    // With nothing changed, or with --dry-run, the file is neither checked nor written, but the
    // JSON document is still printed.
    if ((change.userChanged || change.passwordChanged) && !options.dryRun) {
        CheckOutput(list);
        std::vector<DeviceEntry> entries = Entries(devices);
        // Only the chosen row is replaced; every other entry is written back as it was read.
        entries[static_cast<size_t>(after.row - 1)] = after.entry;
        SaveDevices(list, entries);
    }
    if (options.json) {
        std::fputs(DeviceChangeJson(change).constData(), stdout);
    }
    return 0;
}

// Every row is checked before any is taken; each refused row is named. A file
// without rows is refused, so that it cannot empty the list.
std::vector<DeviceEntry> Import(const QString& csvPath) {
    std::vector<DeviceEntry> entries;
    // The map is keyed by the parsed address value, and each value is the file line of the first
    // record with that address, as ParseCsv reports it.
    std::map<Octets, int> lineOf;  // the line of each address taken, by value
    QStringList refused;
    const QList<CsvRecord> rows = ParseCsv(ReadInput(csvPath));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CsvRow& row = rows[i].fields;
        // Only the first record can be a heading, recognised by its first field compared in lower
        // case.
        if (i == 0 && row.front().toLower() == "address") {
            continue;  // the heading
        }
        // An entry is built only from a record of exactly three fields; the address is kept as
        // written, while the user and password go through EnteredBytes.
        const DeviceEntry entry =
            row.size() == 3 ? DeviceEntry{row[0], EnteredBytes(row[1]), EnteredBytes(row[2])}
                            : DeviceEntry{};
        const QString where =
            QStringLiteral("%1, line %2: ").arg(InputName(csvPath)).arg(rows[i].line);
        if (row.size() != 3) {
            refused << where + "expected address,user,password";
        } else if (const QString problem = UnsafeDevice(entry); !problem.isEmpty()) {
            refused << where + problem;
        } else if (const auto [first, added] =
                       lineOf.emplace(ParseDottedAddress(row[0]), rows[i].line);
                   !added) {
            refused << where + QStringLiteral("the address %1 is on line %2 already")
                                   .arg(QString::fromLatin1(row[0]))
                                   .arg(first->second);
        } else {
            entries.push_back(entry);
        }
    }
    // Every refusal is collected before this point and thrown as one error, one per line, so
    // nothing is returned and nothing is saved.
    if (!refused.isEmpty()) {
        throw CommandError{refused.join('\n')};
    }
    // A file that holds only a heading, or nothing at all, is refused here.
    if (entries.empty()) {
        throw CommandError{InputName(csvPath) + " holds no devices: the list is left as it is"};
    }
    return entries;
}

int Export(const DevicesOptions& options) {
    const CommandLock lock = LockList(options, FileLock::Mode::Shared);
    // The heading comes first, followed by one line per device with the password in clear.
    QByteArray csv = CsvLine({"address", "user", "password"});
    for (const Device& device : ReadDevices(PathArgument(options.list))) {
        csv += CsvLine({device.entry.ipAddress, device.entry.userId, device.entry.password});
    }
    // FileMode::Private is used because the CSV holds the passwords in clear.
    WriteOutput(PathArgument(options.csv), csv, FileMode::Private);
    return 0;
}

}  // namespace

Command AddDevicesCommand(CLI::App& app) {
    auto options = std::make_shared<DevicesOptions>();
    CLI::App* command = AddSubcommand(
        app, "devices", "List, add, change, remove, import or export the devices of a list",
        "Without an action the devices are listed. The device list file scrambles the\n"
        "passwords: that is obfuscation, not encryption. Anyone who can read the file can\n"
        "recover them, so new lists are created readable by their owner only. Each action\n"
        "locks the list (the edits alone, the listings together) and waits --wait-lock\n"
        "seconds while an upgrade, a backup or another edit holds it.");
    AddListArgument(*command, options->list);
    // Zero or one action may follow; with none, the devices are listed.
    command->require_subcommand(0, 1);

    CLI::App* list = AddSubcommand(*command, "list", "Show the devices, passwords masked",
                                   "The JSON document holds each device's row, address and user,\n"
                                   "never a password.");
    list->add_flag("--show-passwords", options->showPasswords, "show the passwords in clear");
    list->add_flag("--json", options->json, "the devices as a JSON document");

    CLI::App* add = AddSubcommand(
        *command, "add", "Append a device; the list is created if missing",
        "The password comes from --password-file (- for standard input) or {VARNEL_PASSWORD},\n"
        "never from the command line. Without either it is asked for on the terminal, without\n"
        "echo. An empty password is stored with a warning. An address that is in the list\n"
        "already is refused, naming both rows: devices set changes a device in its row.");
    add->add_option("ADDRESS", options->address, "the device's dotted IPv4 address")->required();
    add->add_option("--user", options->user, "the FTP user")->type_name("NAME");
    add->add_option("--password-file", options->passwordFile,
                    "a file whose first line is the FTP password")
        ->type_name("FILE");

    CLI::App* remove = AddSubcommand(*command, "remove", "Remove rows from the list");
    remove->add_option("ROWS", options->rows, "the rows, as 2 or 1,4 or 3-5")->required();

    CLI::App* set = AddSubcommand(
        *command, "set", "Change one device's user or password in its row",
        "The row keeps its place, so --only and --resume still name the same device. The\n"
        "password changes only with --password or --password-file, and comes from\n"
        "--password-file (- for standard input) or {VARNEL_PASSWORD}, never from the command\n"
        "line; without either it is asked for on the terminal, without echo. A device that\n"
        "already has the user and password is left as it is. The JSON document tells what\n"
        "changed, never a password.");
    set->add_option("ROW", options->rows, "the row, numbered from 1")->required();
    CLI::Option* user =
        set->add_option("--user", options->user, "the new FTP user")->type_name("NAME");
    set->add_flag("--password", options->newPassword, "set a new password");
    set->add_option("--password-file", options->passwordFile,
                    "a file whose first line is the new FTP password")
        ->type_name("FILE");
    set->add_flag("--dry-run", options->dryRun, "tell what would change, changing nothing");
    set->add_flag("--json", options->json, "what changed as a JSON document");

    CLI::App* import = AddSubcommand(
        *command, "import", "Replace the devices with the rows of a CSV file",
        "The rows are address,user,password; a heading line, in any letter case, is skipped,\n"
        "and so is a UTF-8 byte-order mark. Every address must be dotted IPv4 and appear\n"
        "once, and no password may hold a NUL byte; the rows that do not are named and\n"
        "nothing is written. A file without rows changes nothing and exits 2. With LIST -,\n"
        "the list goes to standard output.");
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

    // Every action and the parent command get --wait-lock, all bound to the one waitLock field.
    for (CLI::App* action : {command, list, add, remove, set, import, exportCsv}) {
        AddWaitLockOption(*action, options->waitLock, "10");
    }
    // The callback copies the shared options and the subcommand pointers, and runs the first
    // action whose subcommand was parsed, falling back to List.
    return {command, [=] {
                if (add->parsed()) {
                    return Add(*options);
                }
                if (remove->parsed()) {
                    return Remove(*options);
                }
                if (set->parsed()) {
                    // count() tells whether --user was given at all, even with an empty value.
                    return Set(*options, user->count() > 0);
                }
                if (import->parsed()) {
                    // Import holds an exclusive lock; the list itself is never read, only replaced
                    // by the parsed CSV rows.
                    const CommandLock lock = LockList(*options, FileLock::Mode::Exclusive);
                    SaveDevices(PathArgument(options->list), Import(PathArgument(options->csv)));
                    return 0;
                }
                if (exportCsv->parsed()) {
                    return Export(*options);
                }
                return List(*options);
            }};
}
