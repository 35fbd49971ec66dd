// varnelctl addressbook: show, import or export an address book file.

#include <cstdio>
#include <memory>

#include "addressbook/AddressBookFile.h"
#include "app/DottedAddress.h"
#include "app/FieldBytes.h"
#include "commands/AddressBookDiffCommand.h"
#include "commands/CommandSupport.h"
#include "commands/Commands.h"
#include "common/TerminalText.h"
#include "output/Csv.h"

namespace {

struct AddressBookOptions {
    std::string book;
    std::string csv;
};

// Decodes the whole input, a file or standard input, into a book.
AddressBook ReadBook(const QString& path) {
    AddressBook book;
    DecodeAddressBook(ReadInput(path), book);
    return book;
}

// Prints the gateway, then each record numbered from 1 in fixed-width columns. Addresses and
// telephone numbers go through Printable against stdout before they are printed.
int Show(const AddressBook& book) {
    std::printf("gateway %s port %u\n", DottedText(book.gatewayAddress).constData(),
                book.gatewayPort);
    for (size_t i = 0; i < book.records.size(); ++i) {
        const AddressRecord& record = book.records[i];
        std::printf("%-4d %-16s %-7d %s\n", static_cast<int>(i) + 1,
                    Printable(record.ipAddress, stdout).constData(), record.port,
                    Printable(record.telephoneNumber, stdout).constData());
    }
    return 0;
}

// Writes one heading line, then one gateway row with an empty telephone cell, then one record row
// per record in book order.
QByteArray BookCsv(const AddressBook& book) {
    QByteArray csv = CsvLine({"kind", "address", "port", "telephone"});
    csv += CsvLine(
        {"gateway", DottedText(book.gatewayAddress), QByteArray::number(book.gatewayPort), ""});
    for (const AddressRecord& record : book.records) {
        // The port as the file holds it, 0 to 65535 (a book read back holds -1 for 65535).
        csv += CsvLine({"record", record.ipAddress,
                        QByteArray::number(static_cast<uint16_t>(record.port)),
                        record.telephoneNumber});
    }
    return csv;
}

// Checks each row in turn; the first bad row throws a CommandError naming the input and that row's
// line. A later gateway row replaces the values of an earlier one.
AddressBook BookFromCsv(const QString& csvPath) {
    AddressBook book;
    const QList<CsvRecord> rows = ParseCsv(ReadInput(csvPath));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CsvRow& row = rows[i].fields;
        const auto bad = [&](const QString& why) {
            return CommandError{QStringLiteral("%1, line %2: %3")
                                    .arg(InputName(csvPath))
                                    .arg(rows[i].line)
                                    .arg(why)};
        };
        // Only the first row may be the heading, and its first cell is compared with kind in any
        // letter case.
        if (i == 0 && row.front().toLower() == "kind") {
            continue;  // the heading
        }
        if (row.size() != 4) {
            throw bad("expected kind,address,port,telephone");
        }
        if (row[0] != "gateway" && row[0] != "record") {
            throw bad("the kind is gateway or record");
        }
        if (!IsDottedIPv4(row[1])) {
            throw bad("not a dotted IPv4 address: " +
                      QString::fromLocal8Bit(EscapeControls(row[1])));
        }
        bool ok = false;
        // toUInt fails on an empty or non-numeric cell. Together with the range check, 65536 and
        // -1 are refused while 0 and 65535 pass.
        const uint port = row[2].toUInt(&ok);
        if (!ok || port > 65535) {
            throw bad("the port is not a number from 0 to 65535");
        }
        if (row[0] == "gateway") {
            book.gatewayAddress = ParseDottedAddress(row[1]);
            book.gatewayPort = port;
        } else if (const QByteArray telephone = EnteredBytes(row[3]); telephone.size() > 36) {
            throw bad("a telephone number holds at most 36 bytes");
        } else {
            // The port is stored as an int already known to lie between 0 and 65535.
            book.records.push_back({row[1], static_cast<int>(port), telephone});
        }
    }
    // This check runs after the loop. An input with no rows, or only the heading, throws, so
    // import never writes an empty book over BOOK.
    if (rows.isEmpty() || (rows.size() == 1 && rows.front().fields.front().toLower() == "kind")) {
        throw CommandError{InputName(csvPath) +
                           " holds no gateway and no records: the address book is left as it is"};
    }
    // The record limit is checked on the whole list, once every row has passed.
    if (book.records.size() > MaxAddressRecords) {
        throw CommandError{
            QStringLiteral("an address book holds at most %1 records").arg(MaxAddressRecords)};
    }
    return book;
}

}  // namespace

Command AddAddressBookCommand(CLI::App& app) {
    auto options = std::make_shared<AddressBookOptions>();
    CLI::App* command =
        AddSubcommand(app, "addressbook", "Show, import, export or compare address book files",
                      "Without an action the address book is shown. 'addressbook diff OLD NEW'\n"
                      "compares two books; so does 'addressbook OLD diff NEW'.");
    command
        ->add_option("BOOK", options->book,
                     "the address book file; - for standard input (standard output for import)")
        ->type_name("FILE.cpe");
    // At most one action may follow BOOK; with none, the book is shown.
    command->require_subcommand(0, 1);
    AddSubcommand(*command, "show", "Show the gateway and the records");
    CLI::App* exportCsv = AddSubcommand(
        *command, "export", "Write the address book as CSV",
        "The rows are kind,address,port,telephone after a heading line: one gateway row, then\n"
        "a record row for each record. A cell that a spreadsheet would take for a formula (one\n"
        "starting with =, +, -, @, a tab or a carriage return, such as +39 or -1) gets a\n"
        "leading apostrophe, which import takes off again: export then import gives the same\n"
        "file byte for byte.");
    exportCsv->add_option("CSV", options->csv, "the CSV file; - for standard output")
        ->type_name("FILE.csv")
        ->required();
    CLI::App* import = AddSubcommand(
        *command, "import", "Replace the address book with the rows of a CSV file",
        "The rows are as export writes them: kind,address,port,telephone. A heading line, in\n"
        "any letter case, is skipped, and so is a UTF-8 byte-order mark. Every address must\n"
        "be dotted IPv4 and every port from 0 to 65535; a refused row is named by its line.\n"
        "A file without rows changes nothing and exits 2.");
    import->add_option("CSV", options->csv, "the CSV file; - for standard input")
        ->type_name("FILE.csv")
        ->required();
    // The aliasing shared_ptr points at options->book but shares ownership of options, so diff can
    // read BOOK after parsing and the options stay alive with either command.
    const Command diff =
        AddAddressBookDiff(*command, std::shared_ptr<const std::string>(options, &options->book));

    return {command, [=] {
                // diff is checked first because it takes BOOK itself and has its own rule on how
                // many names are given.
                if (diff.app->parsed()) {
                    return diff.run();
                }
                // Every other action needs BOOK. The parser leaves it optional so that diff can
                // run without it.
                if (options->book.empty()) {
                    throw UsageError{"BOOK is required"};
                }
                const QString path = PathArgument(options->book);
                if (exportCsv->parsed()) {
                    WriteOutput(PathArgument(options->csv), BookCsv(ReadBook(path)));
                    return 0;
                }
                if (import->parsed()) {
                    // The encoded book is written to BOOK's path only after BookFromCsv has
                    // accepted the whole CSV; with -, it goes to standard output.
                    WriteOutput(path, EncodeAddressBook(BookFromCsv(PathArgument(options->csv))));
                    return 0;
                }
                // With no action, or with show, the book is printed.
                return Show(ReadBook(path));
            }};
}
