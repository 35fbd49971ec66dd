// varnelctl upgrade: a firmware folder or an address book to every device, in
// waves with an emergency stop, as a dry run, or resuming an earlier run.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "addressbook/AddressBookFile.h"
#include "app/FileIdentity.h"
#include "commands/CommandSupport.h"
#include "commands/Commands.h"
#include "commands/RunCommandOptions.h"
#include "common/CommandFiles.h"
#include "run/CommandLock.h"
#include "run/DeviceJobs.h"
#include "run/DryRun.h"
#include "run/Journal.h"
#include "run/ResumeReport.h"
#include "run/SourceDigest.h"
#include "run/WaveCheckpoint.h"

namespace {

// Filled by the parser through AddUpgradeCommand and read by Upgrade once parsing ends.
struct UpgradeOptions {
    std::string list;
    std::string firmware;
    std::string addressBook;
    bool verify = false;
    bool skipCurrent = false;
    bool dryRun = false;
    bool force = false;
    std::optional<std::string> waves;  // given, even empty, or not
    std::string waveGate;
    double waveGateTimeout = kDefaultWaveGateTimeout;
    // Kept as the raw word, such as 2 or 5%, and parsed by RolloutFrom.
    std::string maxFailures;
    std::string resume;
    std::string journal;
    RunCommandOptions common;
};

// Upgrade refuses runs that give both or neither of --firmware and --address-book, so a non-empty
// firmware means a firmware upgrade. The same kind goes into the journal lines, the resume record
// check and Finish.
const char* KindOf(const UpgradeOptions& options) {
    return options.firmware.empty() ? "addressbook" : "firmware";
}

// The list's name as the journal gives it.
QString JournalListName(const UpgradeOptions& options) {
    const QString list = PathArgument(options.list);
    // A file becomes its absolute path, so the same list reached from another working folder gives
    // the same name. Standard input has no path and is given its InputName instead.
    return IsStandardStream(list) ? InputName(list) : QFileInfo(list).absoluteFilePath();
}

// The list's FileIdentity, which the journal keeps beside its name.
QByteArray JournalListId(const UpgradeOptions& options) {
    const QString list = PathArgument(options.list);
    // Standard input has no file identity, so its id is empty.
    return IsStandardStream(list) ? QByteArray() : FileIdentity(list);
}

// The devices of the list that the run works on; digest: what it sends
// (SourceDigest), held against a journal resumed.
std::vector<Device> ChosenDevices(const UpgradeOptions& options, const std::vector<Device>& devices,
                                  const QByteArray& digest) {
    // Without --resume the rows come from --only, where an empty --only means every row.
    if (options.resume.empty()) {
        return SelectRows(devices, options.common.only);
    }
    if (!options.common.only.empty()) {
        throw UsageError{"--resume takes its rows from the report: it cannot go with --only"};
    }
    const QString report = PathArgument(options.resume);
    // The kind, list name, digest and list id are handed to ReadRunRecord, so a record of another
    // kind, list or source can be refused there.
    auto again = ResumeDevices(
        devices, ReadRunRecord(report, {KindOf(options), JournalListName(options),
                                        QString::fromLatin1(digest), JournalListId(options)}));
    // An empty result is only reported; it is still returned, and the run goes on with no devices.
    if (again.empty()) {
        PrintError("every device of " + InputName(report) +
                   " ended done or current: nothing to resume");
    }
    return again;
}

Rollout RolloutFrom(const UpgradeOptions& options) {
    Rollout rollout;
    // A --waves given as an empty word is still handed to ParseWaves, which is why waves is an
    // optional and not a plain string.
    if (options.waves) {
        rollout.waves = ParseWaves(QByteArray::fromStdString(*options.waves));
    }
    if (!options.maxFailures.empty()) {
        rollout.maxFailures = ParseFailureLimit(QByteArray::fromStdString(options.maxFailures));
    }
    // A dry run changes nothing, so nothing needs stopping: it looks at every device.
    if (options.dryRun) {
        // The failure limit is dropped only after it was parsed, so a badly written --max-failures
        // still fails during a dry run.
        rollout.maxFailures.reset();
    }
    // Checked after the parse, so --waves given as an empty word or omitted both count as having
    // no waves.
    if (!options.waveGate.empty() && rollout.waves.empty()) {
        throw UsageError{"--wave-gate goes with --waves"};
    }
    return rollout;
}

// What --wave-gate asks between waves, if given; the command may read the
// list that the run holds.
WaveCheckpoint WaveGateOf(const UpgradeOptions& options, const CommandLock& list) {
    // With no gate this returns a default WaveCheckpoint. "-" asks on the terminal; any other word
    // is a command that is given the held list's name, which is why Upgrade takes the lock before
    // calling this.
    if (options.waveGate.empty()) {
        return {};
    }
    return options.waveGate == "-" ? TerminalCheckpoint()
                                   : CommandCheckpoint(QString::fromStdString(options.waveGate),
                                                       "upgrade", list.held(),
                                                       options.waveGateTimeout);
}

// Opens the journal and has the rollout write each device's line to it.
std::unique_ptr<Journal> OpenJournal(const UpgradeOptions& options, const QByteArray& digest,
                                     Rollout& rollout) {
    // The rollout.ended callback keeps only a raw pointer to the journal, so the returned
    // unique_ptr must outlive RunRollout; Upgrade holds it until it returns. The list name, id and
    // kind are worked out once here, not once per device.
    if (options.journal.empty()) {
        return nullptr;
    }
    const QString path = PathArgument(options.journal);
    if (IsStandardStream(path)) {
        throw UsageError{"--journal appends to a file, not to standard output"};
    }
    auto journal = std::make_unique<Journal>(path);
    rollout.ended = [journal = journal.get(), list = JournalListName(options),
                     listId = JournalListId(options), kind = KindOf(options),
                     digest](const DeviceOutcome& result) {
        journal->Append(JournalEntry("upgrade", kind, list, listId, digest, result));
    };
    return journal;
}

// Reads the address book to send, refusing one that is not whole unless forced.
QString CheckedAddressBook(const QString& path, bool force, QTemporaryDir& copy) {
    // Unless forced, reading stops at AddressBookFileSize. With --force the whole file, up to
    // kLargestFileRead, is read and the refusal is ignored.
    const QByteArray data = ReadInput(path, force ? kLargestFileRead : AddressBookFileSize);
    if (const QString refusal = AddressBookRefusal(data); !refusal.isEmpty() && !force) {
        throw CommandError{InputName(path) + " is not an address book as the editor writes it: " +
                           refusal + "; --force sends it anyway"};
    }
    // The transfer sends a file: standard input is kept in one first.
    if (!IsStandardStream(path)) {
        return path;
    }
    // Standard input is saved into the temporary folder as Addrbook.cpe. copy must stay alive
    // until the transfer ends, so Upgrade owns it.
    const QString kept = copy.filePath("Addrbook.cpe");
    WriteOutput(kept, data);
    return kept;
}

// Plans the firmware folder once for the run, refusing one that cannot be
// sent: empty, or (unless forced) a file system's root or beyond the limits.
FirmwarePlan CheckedFirmware(const QString& folder, bool force, bool tell) {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        throw CommandError{folder + " is not a folder that can be read"};
    }
    const auto refuse = [&](const FirmwarePlan& plan) {
        if (const QString refusal = FirmwareFolderRefusal(folder, plan);
            !refusal.isEmpty() && !force) {
            throw CommandError{refusal + "; --force sends it anyway"};
        }
    };
    // Refusing an empty plan first stops a file system's root before PlanFirmware walks through
    // it. The second call, with the full plan, checks the limits.
    refuse({});  // a file system's root, before walking it
    FirmwarePlan plan = PlanFirmware(folder);
    refuse(plan);
    // A folder with no files is refused even with --force.
    if (plan.files.empty()) {
        throw CommandError{folder + " holds no files to send"};
    }
    if (tell) {
        for (const QString& link : plan.linksPassed) {
            PrintError("passed over the symbolic link " + link);
        }
    }
    return plan;
}

int Upgrade(const UpgradeOptions& options) {
    // Equal emptiness means both were given or neither was, and either case is refused.
    if (options.firmware.empty() == options.addressBook.empty()) {
        throw UsageError{"upgrade takes either --firmware DIR or --address-book FILE"};
    }
    // Rollout errors are usage errors, so they come out before any wait for the lock.
    Rollout rollout = RolloutFrom(options);
    // A dry run changes no device, so it takes the lock shared and can run alongside checks and
    // listings; a real upgrade takes it exclusively.
    const CommandLock lock(PathArgument(options.list),
                           options.dryRun ? FileLock::Mode::Shared : FileLock::Mode::Exclusive,
                           options.common.waitLock);
    rollout.betweenWaves = WaveGateOf(options, lock);
    // The list is read only once the lock is held, so another command cannot change it in between.
    const auto listed = ReadRunDevices(PathArgument(options.list));
    QTemporaryDir copy;
    UpgradeSource source;
    source.addressBook = options.firmware.empty();
    if (source.addressBook) {
        source.path = CheckedAddressBook(PathArgument(options.addressBook), options.force, copy);
    } else {
        source.path = PathArgument(options.firmware);
        source.firmware =
            CheckedFirmware(source.path, options.force,
                            options.dryRun || options.common.run.verbosity == Verbosity::Verbose);
    }
    // The digest is computed only when a resume or a journal will compare it; otherwise it stays
    // empty.
    const QByteArray digest = options.resume.empty() && options.journal.empty()
                                  ? QByteArray()
                                  : SourceDigest(source.path, source.addressBook);
    const auto devices = ChosenDevices(options, listed, digest);
    CheckBeforeRun(options.common.output, options.common.run);
    const auto journal = OpenJournal(options, digest, rollout);
    RunOptions run = options.common.run;
    // No estimate is made for a dry run.
    run.estimate = !options.dryRun;
    // An address book counts as one file of AddressBookFileSize bytes; a firmware upgrade uses the
    // planned file count and bytes.
    DefaultDeviceTimeout(run, source.addressBook ? 1 : source.firmware.files.size(),
                         source.addressBook ? AddressBookFileSize : source.firmware.bytes);
    const DeviceJob job = options.dryRun ? DryRunJob(source, options.skipCurrent)
                                         : UpgradeJob(source, options.verify, options.skipCurrent);
    RolloutEnd end = RunRollout(devices, job, run, rollout);
    const int status = Finish({"upgrade", std::move(end.devices), end.halted, options.dryRun,
                               std::nullopt, KindOf(options)},
                              options.common.output);
    // A journal that failed raises the status to at least 1: a 0 becomes 1, and a 2 stays 2.
    return journal && journal->Failed() ? std::max(status, 1) : status;
}

}  // namespace

Command AddUpgradeCommand(CLI::App& app) {
    // The options live in a shared_ptr captured by the returned lambda, so the parser's bindings
    // stay valid until Upgrade runs.
    auto options = std::make_shared<UpgradeOptions>();
    CLI::App* command = AddSubcommand(
        app, "upgrade", "Send a firmware folder or an address book to the devices",
        RunFooter(
            "Takes either --firmware or --address-book. A firmware folder goes under /RFA\n"
            "on each device; where the folder has DOC or IMAGES sub-folders (any letter\n"
            "case), /RFA/Doc or /RFA/Images is cleared first. An address book goes to\n"
            "/RFA/Addrbook.cpe.\n"
            "\n"
            "Nothing goes out that could not work. Before any device: an address book must\n"
            "be 13,770 bytes with its header block in use, as the editor writes it; a\n"
            "firmware folder must hold files, must not be a file system's root, and may\n"
            "hold at most 10,000 files and 2 GB (--force sends either anyway). Symbolic\n"
            "links in the folder are never followed; -v and --dry-run name each one passed\n"
            "over. The list must have no address on two rows. On each device, every folder\n"
            "that receives files or is cleared must exist (in any letter case, when the\n"
            "device has exactly one such folder: its spelling is used) before anything is\n"
            "deleted or sent; otherwise the device is left untouched and ends ftp-failed\n"
            "with the reason folder-missing.\n"
            "\n"
            "A rollout in waves: --waves 1,10%,100% sends to one device, then to up to a\n"
            "tenth of the devices, then to the rest, each wave once the one before has\n"
            "ended (a percentage is of the run's devices, rounded up). --max-failures 2\n"
            "(or 5%) starts no further device once more devices than that have failed,\n"
            "after their retries; those not started end not-reached with the reason\n"
            "halted, and the run exits 1. For example:\n"
            "varnelctl upgrade north.vgl --firmware fw --waves 1,10%,100% --max-failures 2\n"
            "\n"
            "--wave-gate COMMAND runs COMMAND through {SHELL} after each wave but the last,\n"
            "with the wave's number {WAVE_NUMBER}, and the run so far as the\n"
            "JSON document on its standard input; its output goes to stderr. Exit status 0\n"
            "starts the next wave; any other halts the run as the emergency stop does, with\n"
            "the devices not started not-reached for the reason halted; so does a command\n"
            "still running after --wave-gate-timeout seconds (3600), which is then ended\n"
            "with every process it started. --wave-gate - asks\n"
            "on the terminal instead, and is refused where there is none. The command may\n"
            "read the list that the run holds ({VARNEL_HELD_LIST} names it), as a check\n"
            "does, but not change it. For example, once the canary has been switched off\n"
            "and on:\n"
            "{GATE_EXAMPLE}\n"
            "\n"
            "--dry-run logs in to each device and lists what the upgrade would delete and\n"
            "send, changing nothing; a device ends would-upgrade or with the failure the\n"
            "upgrade would meet. --skip-current leaves a device that holds what would be\n"
            "sent already (every file with the same content and nothing else to clear) and\n"
            "reports it current; its dry run lists nothing to delete or send. For example:\n"
            "varnelctl upgrade north.vgl --firmware fw --skip-current --dry-run\n"
            "\n"
            "--skip-current and --verify compare contents, never sizes. Where a device\n"
            "lists a hash command in FEAT (HASH, XSHA256, XSHA1, XMD5 or XCRC) it costs one\n"
            "command per file, and the device reads the file; otherwise each file is\n"
            "downloaded again, which moves it over the network once more.\n"
            "\n"
            "--resume REPORT works only on the devices that did not end done or current in\n"
            "an earlier run's CSV report or JSON document, refusing a report whose rows\n"
            "are not the list's (another list, or addresses changed since). After a kill or\n"
            "a power cut it takes the run's journal: each device's last line for this list\n"
            "and this firmware or book counts, and devices without one are redone; the list\n"
            "is known by its file, however its path is spelled (letter case, drive or UNC). A\n"
            "report or journal of another command, of the other kind of upgrade (--firmware,\n"
            "--address-book) or of an unknown version is refused. --journal FILE appends a\n"
            "JSON line per device as it ends, without passwords, shared safely by runs at\n"
            "once. For example:\n"
            "varnelctl upgrade north.vgl --firmware fw --resume run.csv --journal fleet.jsonl"));
    AddListArgument(*command, options->list);
    command->add_option("--firmware", options->firmware, "the firmware folder to send")
        ->type_name("DIR");
    command
        ->add_option("--address-book", options->addressBook,
                     "the address book file to send; - for standard input")
        ->type_name("FILE.cpe");
    command->add_flag("--verify", options->verify,
                      "compare each sent file's content on the device afterwards");
    command->add_flag("--skip-current", options->skipCurrent,
                      "leave devices that hold what would be sent already");
    command->add_flag("--force", options->force,
                      "send an address book that is not whole, or a firmware folder that is a "
                      "file system's root or beyond the limits");
    command->add_flag("--dry-run", options->dryRun,
                      "show what would be deleted and sent, changing nothing");
    // Binding an optional lets an empty --waves word be told apart from no --waves at all.
    command->add_option("--waves", options->waves, "work through the devices in waves")
        ->type_name("STEPS");
    command
        ->add_option("--wave-gate", options->waveGate,
                     "run COMMAND after each wave but the last; the next starts if it exits 0")
        ->type_name("COMMAND|-");
    AddWaveGateTimeout(*command, options->waveGateTimeout);
    command
        ->add_option("--max-failures", options->maxFailures,
                     "start no further device once more have failed")
        ->type_name("N|P%");
    command
        ->add_option("--resume", options->resume,
                     "only the devices not done in an earlier run's report or journal")
        ->type_name("REPORT");
    command->add_option("--journal", options->journal, "append a JSON line per device")
        ->type_name("FILE");
    // The default reach, Reach::List, adds --only, -j and --wait-lock.
    AddRunCommandOptions(*command, options->common);
    AddDeviceTimeout(*command, options->common.run);
    return {command, [options] { return Upgrade(*options); }};
}
