#pragma once

#include <optional>
#include <vector>

#include "addressbook/AddressBook.h"

// What changed from one address book to another. Records are matched by
// telephone number; where a number appears more than once, its first record in
// one book is matched with its first in the other, its second with the second.
struct GatewayChange {
    Octets oldAddress;
    uint32_t oldPort;
    Octets newAddress;
    uint32_t newPort;
};

struct RecordChange {
    AddressRecord before;
    AddressRecord after;  // the same telephone number, another address or port
};

struct BookDifference {
    std::optional<GatewayChange> gateway;
    std::vector<AddressRecord> added;    // in the new book's order
    std::vector<AddressRecord> removed;  // in the old book's order
    std::vector<RecordChange> changed;   // in the new book's order
    bool reordered = false;              // the records both books hold stand in another order

    bool Empty() const {
        return !gateway && added.empty() && removed.empty() && changed.empty() && !reordered;
    }
};

BookDifference CompareAddressBooks(const AddressBook& before, const AddressBook& after);
