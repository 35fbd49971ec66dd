/*
 * Converts an address book to and from its fixed-block file and judges raw file bytes. Each
 * 54-byte block holds a zero-padded address text at 0, a little-endian 16-bit port at 16 and a
 * zero-padded telephone text at 18. Block 0 is the gateway header and blocks 1 to 254 are the
 * records. AddressBookDamage checks only the size, while AddressBookRefusal checks every block's
 * content.
 */
#include "addressbook/AddressBookFile.h"

#include <QtEndian>
#include <algorithm>

#include "app/FileIo.h"

namespace {

constexpr int kAddressField = 16;
constexpr int kPortOffset = 16;
constexpr int kTelephoneOffset = 18;
constexpr int kTelephoneField = 36;
// 35 characters leave the last byte of the 36-byte telephone field zero, which the refusal check
// insists on.
const QByteArray kHeaderTelephone(35, '0');

QByteArray Block(const QByteArray& address, uint32_t port, const QByteArray& telephone) {
    QByteArray block(AddressBlockSize, '\0');
    block.replace(0, std::min<qsizetype>(address.size(), kAddressField),
                  address.left(kAddressField));
    // Only the low 16 bits are kept: port 70000 is written as 4464, and 4294967295 (a record port
    // of -1) as 0xFFFF.
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(port & 0xFFFF), block.data() + kPortOffset);
    block.replace(kTelephoneOffset, std::min<qsizetype>(telephone.size(), kTelephoneField),
                  telephone.left(kTelephoneField));
    return block;
}

// A zero-padded text field: up to the first zero byte, or the whole field.
QByteArray FieldText(const char* field, int size) {
    // qstrnlen stops at size, so a field filled to its last byte has no zero byte and is still
    // read whole.
    return QByteArray(field, static_cast<qsizetype>(qstrnlen(field, size)));
}

bool IsEmptyBlock(const char* block) {
    return std::all_of(block, block + AddressBlockSize, [](char c) { return c == 0; });
}

}  // namespace

QByteArray EncodeAddressBook(const AddressBook& book) {
    QByteArray data;
    data.reserve(AddressBookFileSize);
    data += Block(DottedText(book.gatewayAddress), book.gatewayPort, kHeaderTelephone);
    for (int slot = 0; slot < MaxAddressRecords; ++slot) {
        if (slot < static_cast<int>(book.records.size())) {
            const AddressRecord& record = book.records[slot];
            data +=
                Block(record.ipAddress, static_cast<uint32_t>(record.port), record.telephoneNumber);
        } else {
            data += QByteArray(AddressBlockSize, '\0');
        }
    }
    return data;
}

void DecodeAddressBook(const QByteArray& data, AddressBook& book) {
    // Bytes after the last whole block are dropped by the division: 13,800 bytes give 255 blocks.
    const qsizetype blocks = data.size() / AddressBlockSize;
    for (qsizetype i = 0; i < blocks; ++i) {
        const char* block = data.constData() + i * AddressBlockSize;
        // An all-zero header is skipped too, which leaves the book's gateway as it was.
        if (IsEmptyBlock(block)) {
            continue;
        }
        const QByteArray address = FieldText(block, kAddressField);
        if (i == 0) {
            book.gatewayAddress = ParseDottedAddress(address);
            book.gatewayPort = qFromLittleEndian<uint16_t>(block + kPortOffset);
        } else {
            // The gateway port is read unsigned and a record port signed. So 0xFFFF gives a
            // gateway port of 65535 but a record port of -1, and a record written with port -1
            // reads back as -1.
            book.records.push_back({address, qFromLittleEndian<int16_t>(block + kPortOffset),
                                    FieldText(block + kTelephoneOffset, kTelephoneField)});
        }
    }
}

QString AddressBookDamage(const QByteArray& data) {
    if (data.size() < AddressBlockSize) {
        return QStringLiteral("%1 bytes, less than a header block of %2")
            .arg(data.size())
            .arg(AddressBlockSize);
    }
    // E.g. 13,771 bytes leave a rest of 1.
    if (const qsizetype rest = data.size() % AddressBlockSize; rest != 0) {
        return QStringLiteral("cut short: %1 bytes behind the last whole block of %2")
            .arg(rest)
            .arg(AddressBlockSize);
    }
    return {};
}

namespace {

// Whether a field holds a text that ends with a zero byte inside it, and only
// zero bytes behind that, as the editor writes every text.
bool EndsInsideField(const char* field, int size) {
    const qsizetype length = qstrnlen(field, size);
    return length < size &&
           std::all_of(field + length, field + size, [](char c) { return c == 0; });
}

// Why a block is not one the editor writes, or empty. The header holds the
// gateway as dotted text and its fixed telephone text; a record slot holds a
// dotted address or none, and a telephone text, both ending inside their fields.
QString BlockRefusal(const char* block, bool header) {
    const QByteArray address = FieldText(block, kAddressField);
    // A 16-byte address has no zero byte inside the field and is refused; an empty address is
    // refused in the header only.
    if (!EndsInsideField(block, kAddressField) ||
        !(IsDottedIPv4(address) || (!header && address.isEmpty()))) {
        return QStringLiteral("its address field holds no dotted address");
    }
    const char* telephone = block + kTelephoneOffset;
    // The header's telephone field must be exactly the 35 '0' characters plus the zero byte that
    // encoding writes.
    if (header ? QByteArray(telephone, kTelephoneField) != kHeaderTelephone + '\0'
               : !EndsInsideField(telephone, kTelephoneField)) {
        return QStringLiteral("its telephone field is not one the editor writes");
    }
    return {};
}

}  // namespace

QString AddressBookRefusal(const QByteArray& data) {
    if (data.size() != AddressBookFileSize) {
        return QStringLiteral("%1 bytes, not the %2 of an address book")
            .arg(data.size())
            .arg(AddressBookFileSize);
    }
    if (IsEmptyBlock(data.constData())) {
        return QStringLiteral("its header block is empty: no gateway");
    }
    bool slotsEnded = false;  // the records fill the first slots, zeros follow
    // Covers blocks 0 to 254, all 255 that the checked size holds. An empty block ends the
    // records, and any block in use after it is refused.
    for (int i = 0; i <= MaxAddressRecords; ++i) {
        const char* block = data.constData() + i * AddressBlockSize;
        if (i > 0 && IsEmptyBlock(block)) {
            slotsEnded = true;
            continue;
        }
        if (slotsEnded) {
            return QStringLiteral("block %1 is in use behind an empty slot").arg(i);
        }
        if (const QString why = BlockRefusal(block, i == 0); !why.isEmpty()) {
            return (i == 0 ? QStringLiteral("the header block: ")
                           : QStringLiteral("block %1: ").arg(i)) +
                   why;
        }
    }
    return {};
}

void WriteAddressBook(const AddressBook& book, const QString& path) {
    WriteFileAtomically(path, EncodeAddressBook(book));
}

void ReadAddressBook(const QString& path, AddressBook& book) {
    DecodeAddressBook(ReadWholeFile(path), book);
}
