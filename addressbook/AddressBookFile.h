#pragma once

#include <QByteArray>
#include <QString>

#include "addressbook/AddressBook.h"

// An address book file: 54-byte blocks, a gateway header and 254 record slots.
constexpr int AddressBlockSize = 54;
constexpr int AddressBookFileSize = AddressBlockSize * (MaxAddressRecords + 1);

// Always 13,770 bytes; records beyond the 254th are not written.
QByteArray EncodeAddressBook(const AddressBook& book);

// Reads every block in use into a cleared book; a short last block is ignored.
void DecodeAddressBook(const QByteArray& data, AddressBook& book);

// Empty when data is a whole address book file, otherwise why it is not: the
// devices and this tool write whole blocks, at least the header. Reading is
// more lenient (a short last block is ignored); comparisons insist on it.
QString AddressBookDamage(const QByteArray& data);

// Empty when data is an address book as the editor writes it: exactly 13,770
// bytes; a header with the gateway as dotted text and the fixed telephone
// text; records in the first slots, each with a dotted address (or none) and
// its texts ending with a zero byte inside their fields; zero bytes after the
// last. Otherwise why it is not, for a file that is about to go to a device or
// to replace a kept copy (erased flash, all 0xFF, is refused).
QString AddressBookRefusal(const QByteArray& data);

// File forms of the two above; failures surface as FileError. Writing replaces
// an earlier file only once all of the new one is on disk.
void WriteAddressBook(const AddressBook& book, const QString& path);
void ReadAddressBook(const QString& path, AddressBook& book);
