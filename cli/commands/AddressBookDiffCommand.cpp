/*
 * Adds the diff action under addressbook. It gathers exactly two book names from BOOK, OLD and
 * NEW, reads each either as a file or from a backup history as ADDRESS@REVISION, refuses a damaged
 * book, and prints the difference as text or JSON. The exit status is 0 for equal books and 1 for
 * books that differ; read errors travel as CommandError.
 */
#include "commands/AddressBookDiffCommand.h"

#include <QFileInfo>
#include <cstdio>
#include <memory>

#include "addressbook/AddressBookDiff.h"
#include "addressbook/AddressBookFile.h"
#include "commands/CommandSupport.h"
#include "history/BackupHistory.h"
#include "output/DiffOutput.h"

namespace {

struct DiffOptions {
    std::string oldName;
    std::string newName;
    std::string history = ".";
    bool json = false;
};

QByteArray ReadNamed(const QString& name, const QString& historyFolder) {
    const qsizetype at = name.indexOf('@');
    // at is -1 when there is no @ and 0 when the name starts with one; both cases read the name as
    // a file or standard input.
    if (at <= 0 || QFileInfo::exists(name)) {
        return ReadInput(name);
    }
    try {
        return ReadFromHistory(historyFolder, QFile::encodeName(name.left(at)),
                               QFile::encodeName(name.mid(at + 1)));
    } catch (const HistoryError& e) {
        // A history error is rethrown as a command error with the same text.
        throw CommandError{e.text};
    }
}

AddressBook ReadBook(const QString& name, const QString& historyFolder) {
    const QByteArray data = ReadNamed(name, historyFolder);
    // The damage check runs before decoding, so a truncated or malformed book is refused with its
    // reason instead of being decoded.
    if (const QString damage = AddressBookDamage(data); !damage.isEmpty()) {
        throw CommandError{InputName(name) + " is not a whole address book: " + damage};
    }
    AddressBook book;
    DecodeAddressBook(data, book);
    return book;
}

int Diff(const DiffOptions& options, const std::string& book) {
    // The two books, with the addressbook command's BOOK as the first.
    std::vector<std::string> names;
    // The names are taken in the order BOOK, OLD, NEW with empty ones skipped. So 'addressbook a
    // diff b' and 'addressbook diff a b' both compare a then b, and one or three names are
    // refused.
    for (const std::string* name : {&book, &options.oldName, &options.newName}) {
        if (!name->empty()) {
            names.push_back(*name);
        }
    }
    if (names.size() != 2) {
        throw UsageError{
            "diff compares two books: addressbook diff OLD NEW, or addressbook OLD "
            "diff NEW"};
    }
    const QString oldName = PathArgument(names[0]);
    const QString newName = PathArgument(names[1]);
    // The history folder defaults to "." (the current folder) and is used only for
    // ADDRESS@REVISION names.
    const QString history = PathArgument(options.history);
    const AddressBook before = ReadBook(oldName, history);
    const AddressBook after = ReadBook(newName, history);
    const BookDifference difference = CompareAddressBooks(before, after);
    const QByteArray output =
        options.json ? DiffJson(difference, oldName, newName) : DiffText(difference);
    std::fwrite(output.constData(), 1, static_cast<size_t>(output.size()), stdout);
    // In both text and JSON form, the status depends only on whether the difference is empty.
    return difference.Empty() ? 0 : 1;
}

}  // namespace

Command AddAddressBookDiff(CLI::App& addressbook, std::shared_ptr<const std::string> book) {
    auto options = std::make_shared<DiffOptions>();
    CLI::App* command = AddSubcommand(
        addressbook, "diff", "Show what changed from one address book to another",
        "The two books may stand after diff, or the first as the BOOK before it.\n"
        "\n"
        "Records are matched by telephone number. Each line names a change: gateway, added,\n"
        "removed, changed (the old and the new address and port) or reordered.\n"
        "\n"
        "A book is a file, or ADDRESS@REVISION for a device's book in a backup history made\n"
        "with 'backup --git', such as 10.0.0.7@HEAD~1 or 10.0.0.7@master@{yesterday}.\n"
        "\n"
        "Exit status: 0 the books are equal; 1 they differ; 2 a book cannot be read or is\n"
        "damaged.\n"
        "\n"
        "Example, the last change of a device's book in a nightly backup:\n"
        "  varnelctl addressbook diff 10.0.0.7@HEAD~1 10.0.0.7@HEAD --history {HISTORY_FOLDER}");
    command
        ->add_option("OLD", options->oldName,
                     "the earlier address book: a file, ADDRESS@REVISION, or - for standard input")
        ->type_name("FILE.cpe");
    command
        ->add_option("NEW", options->newName,
                     "the later address book: a file, ADDRESS@REVISION, or - for standard input")
        ->type_name("FILE.cpe");
    command
        ->add_option("--history", options->history,
                     "the backup history that ADDRESS@REVISION names are read from (.)")
        ->type_name("DIR");
    command->add_flag("--json", options->json, "the difference as a JSON document");
    // book is dereferenced only when the command runs, after parsing has filled it.
    return {command, [options, book] { return Diff(*options, *book); }};
}
