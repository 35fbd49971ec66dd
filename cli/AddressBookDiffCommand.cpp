/*
 * Reads two address books, each from a file or from a backup history, and checks that each is
 * whole. It then compares them and writes the difference to standard output as text or JSON. Read
 * and history failures become a CommandError carrying their report, and the return value tells
 * whether the books differ.
 */
#include "AddressBookDiffCommand.h"

#include <QFileInfo>
#include <cstdio>

#include "AddressBookDiff.h"
#include "AddressBookFile.h"
#include "BackupHistory.h"
#include "CommandSupport.h"
#include "DiffOutput.h"
#include "FileError.h"
#include "FileIo.h"

namespace {

QByteArray ReadNamed(const QString& name, const QString& historyFolder) {
    const qsizetype at = name.indexOf('@');
    try {
        if (at > 0 && !QFileInfo::exists(name)) {
            return ReadFromHistory(historyFolder, QFile::encodeName(name.left(at)),
                                   QFile::encodeName(name.mid(at + 1)));
        }
        return ReadWholeFile(name);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    } catch (const HistoryError& e) {
        throw CommandError{e.text};
    }
}

AddressBook ReadBook(const QString& name, const QString& historyFolder) {
    const QByteArray data = ReadNamed(name, historyFolder);
    // A damaged book is refused before decoding, with a message naming the book and the damage.
    if (const QString damage = AddressBookDamage(data); !damage.isEmpty()) {
        throw CommandError{name + " is not a whole address book: " + damage};
    }
    AddressBook book;
    DecodeAddressBook(data, book);
    return book;
}

}  // namespace

int DiffAddressBooks(const QString& oldName, const QString& newName, const QString& historyFolder,
                     bool json) {
    const AddressBook before = ReadBook(oldName, historyFolder);
    const AddressBook after = ReadBook(newName, historyFolder);
    const BookDifference difference = CompareAddressBooks(before, after);
    const QByteArray output = json ? DiffJson(difference, oldName, newName) : DiffText(difference);
    std::fwrite(output.constData(), 1, static_cast<size_t>(output.size()), stdout);
    // Returns 0 when the books are equal and 1 when they differ; unreadable or damaged books leave
    // earlier as a CommandError.
    return difference.Empty() ? 0 : 1;
}
