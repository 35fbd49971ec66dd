// varnelctl upgrade: a firmware folder or an address book to every device, in
// waves with an emergency stop, as a dry run, or resuming an earlier run.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "commands/CommandSupport.h"
#include "commands/Commands.h"
#include "commands/RunCommandOptions.h"
#include "common/CommandFiles.h"
#include "run/DeviceJobs.h"
#include "run/DryRun.h"
#include "run/FileLock.h"
#include "run/Journal.h"
#include "run/ResumeReport.h"
#include "run/SourceDigest.h"

namespace {

struct UpgradeOptions {
    std::string list;
    std::string firmware;
    std::string addressBook;
    bool verify = false;
    bool skipCurrent = false;
    bool dryRun = false;
    std::optional<std::string> waves;  // given, even empty, or not
    std::string maxFailures;
    std::string resume;
    std::string journal;
    RunCommandOptions common;
};

const char* KindOf(const UpgradeOptions& options) {
    return options.firmware.empty() ? "addressbook" : "firmware";
}

// The list's name as the journal gives it.
QString JournalListName(const UpgradeOptions& options) {
    const QString list = PathArgument(options.list);
    return IsStandardStream(list) ? InputName(list) : QFileInfo(list).absoluteFilePath();
}

std::vector<Device> ChosenDevices(const UpgradeOptions& options) {
    const auto devices = ReadDevices(PathArgument(options.list));
    if (options.resume.empty()) {
        return SelectRows(devices, options.common.only);
    }
    if (!options.common.only.empty()) {
        throw UsageError{"--resume takes its rows from the report: it cannot go with --only"};
    }
    const QString report = PathArgument(options.resume);
    auto again =
        ResumeDevices(devices, ReadRunRecord(report, {KindOf(options), JournalListName(options)}));
    if (again.empty()) {
        PrintError("every device of " + InputName(report) +
                   " ended done or current: nothing to resume");
    }
    return again;
}

Rollout RolloutFrom(const UpgradeOptions& options) {
    Rollout rollout;
    if (options.waves) {
        rollout.waves = ParseWaves(QByteArray::fromStdString(*options.waves));
    }
    if (!options.maxFailures.empty()) {
        rollout.maxFailures = ParseFailureLimit(QByteArray::fromStdString(options.maxFailures));
    }
    // A dry run changes nothing, so nothing needs stopping: it looks at every device.
    if (options.dryRun) {
        rollout.maxFailures.reset();
    }
    return rollout;
}

// Opens the journal and has the rollout write each device's line to it.
std::unique_ptr<Journal> OpenJournal(const UpgradeOptions& options, const QString& source,
                                     bool addressBook, Rollout& rollout) {
    if (options.journal.empty()) {
        return nullptr;
    }
    const QString path = PathArgument(options.journal);
    if (IsStandardStream(path)) {
        throw UsageError{"--journal appends to a file, not to standard output"};
    }
    auto journal = std::make_unique<Journal>(path);
    rollout.ended = [journal = journal.get(), list = JournalListName(options),
                     kind = KindOf(options),
                     digest = SourceDigest(source, addressBook)](const DeviceOutcome& result) {
        journal->Append(JournalEntry("upgrade", kind, list, digest, result));
    };
    return journal;
}

int Upgrade(const UpgradeOptions& options) {
    if (options.firmware.empty() == options.addressBook.empty()) {
        throw UsageError{"upgrade takes either --firmware DIR or --address-book FILE"};
    }
    Rollout rollout = RolloutFrom(options);
    const FileLock lock(PathArgument(options.list),
                        options.dryRun ? FileLock::Mode::Shared : FileLock::Mode::Exclusive,
                        options.common.waitLock);
    const auto devices = ChosenDevices(options);
    const QString firmware = PathArgument(options.firmware);
    QString addressBook = PathArgument(options.addressBook);
    const QFileInfo folder(firmware);
    if (!firmware.isEmpty() &&
        (!folder.isDir() || !folder.isReadable() || !folder.isExecutable())) {
        throw CommandError{firmware + " is not a folder that can be read"};
    }
    // The transfer sends a file: standard input is kept in one first.
    QTemporaryDir copy;
    if (IsStandardStream(addressBook)) {
        const QString kept = copy.filePath("Addrbook.cpe");
        WriteOutput(kept, ReadInput(addressBook));
        addressBook = kept;
    } else if (!addressBook.isEmpty()) {
        ReadInput(addressBook);
    }
    const bool isAddressBook = firmware.isEmpty();
    const QString source = isAddressBook ? addressBook : firmware;
    CheckBeforeRun(options.common.output);
    const auto journal = OpenJournal(options, source, isAddressBook, rollout);
    RunOptions run = options.common.run;
    run.estimate = !options.dryRun;
    const DeviceJob job =
        options.dryRun ? DryRunJob(source, isAddressBook, options.skipCurrent)
                       : UpgradeJob(source, isAddressBook, options.verify, options.skipCurrent);
    RolloutEnd end = RunRollout(devices, job, run, rollout);
    const int status = Finish({"upgrade", std::move(end.devices), end.halted, options.dryRun,
                               std::nullopt, KindOf(options)},
                              options.common.output);
    return journal && journal->Failed() ? std::max(status, 1) : status;
}

}  // namespace

Command AddUpgradeCommand(CLI::App& app) {
    auto options = std::make_shared<UpgradeOptions>();
    CLI::App* command = AddSubcommand(
        app, "upgrade", "Send a firmware folder or an address book to the devices",
        RunFooter(
            "Takes either --firmware or --address-book. A firmware folder goes under /RFA\n"
            "on each device; where the folder has DOC or IMAGES sub-folders (any letter\n"
            "case), /RFA/Doc or /RFA/Images is cleared first. An address book goes to\n"
            "/RFA/Addrbook.cpe.\n"
            "\n"
            "A rollout in waves: --waves 1,10%,100% sends to one device, then to up to a\n"
            "tenth of the devices, then to the rest, each wave once the one before has\n"
            "ended (a percentage is of the run's devices, rounded up). --max-failures 2\n"
            "(or 5%) starts no further device once more devices than that have failed,\n"
            "after their retries; those not started end not-reached with the reason\n"
            "halted, and the run exits 1. For example:\n"
            "varnelctl upgrade north.vgl --firmware fw --waves 1,10%,100% --max-failures 2\n"
            "\n"
            "--dry-run logs in to each device and lists what the upgrade would delete and\n"
            "send, changing nothing; a device ends would-upgrade or with the failure the\n"
            "upgrade would meet. --skip-current leaves a device that holds what would be\n"
            "sent already (every file with its size and nothing else to clear; an address\n"
            "book byte for byte) and reports it current. For example:\n"
            "varnelctl upgrade north.vgl --firmware fw --skip-current --dry-run\n"
            "\n"
            "--resume REPORT works only on the devices that did not end done or current in\n"
            "an earlier run's CSV report or JSON document, refusing devices whose address\n"
            "has changed since. After a kill or a power cut it takes the run's journal: each\n"
            "device's last line for this list counts, and devices without one are redone. A\n"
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
                      "compare each sent file's size on the device afterwards");
    command->add_flag("--skip-current", options->skipCurrent,
                      "leave devices that hold what would be sent already");
    command->add_flag("--dry-run", options->dryRun,
                      "show what would be deleted and sent, changing nothing");
    command->add_option("--waves", options->waves, "work through the devices in waves")
        ->type_name("STEPS");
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
    AddRunCommandOptions(*command, options->common);
    return {command, [options] { return Upgrade(*options); }};
}
