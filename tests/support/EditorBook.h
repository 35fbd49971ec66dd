#pragma once

#include <QByteArray>
#include <cstdint>

#include "addressbook/AddressBook.h"
#include "addressbook/AddressBookFile.h"

// An address book as the editor writes it: gateway 10.0.0.GATEWAY and one
// record, whose telephone text tells books apart.
inline QByteArray EditorBook(const char* telephone = "123", uint8_t gateway = 1) {
    AddressBook book;
    book.gatewayAddress = {10, 0, 0, gateway};
    book.records = {{"10.0.0.2", 5060, telephone}};
    return EncodeAddressBook(book);
}
