/*
 * Compares two books: the gateway directly, then the records, matched by a key of telephone number
 * and occurrence count. New records with no old key are added and old ones with no new key are
 * removed. Matched records that differ are changed. The kept records' old positions, taken in the
 * new order, tell whether they were reordered.
 */
#include "addressbook/AddressBookDiff.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// A record's key: its telephone number and which occurrence of that number it is.
using RecordKey = std::pair<QByteArray, int>;

std::vector<RecordKey> Keys(const std::vector<AddressRecord>& records) {
    std::map<QByteArray, int> seen;
    std::vector<RecordKey> keys;
    keys.reserve(records.size());
    for (const AddressRecord& record : records) {
        // Counts occurrences per number: numbers A, B, A give the keys (A,0), (B,0), (A,1).
        keys.emplace_back(record.telephoneNumber, seen[record.telephoneNumber]++);
    }
    return keys;
}

// Position of every key.
std::map<RecordKey, size_t> Positions(const std::vector<RecordKey>& keys) {
    std::map<RecordKey, size_t> positions;
    for (size_t i = 0; i < keys.size(); ++i) {
        positions.emplace(keys[i], i);
    }
    return positions;
}

}  // namespace

BookDifference CompareAddressBooks(const AddressBook& before, const AddressBook& after) {
    BookDifference difference;
    if (before.gatewayAddress != after.gatewayAddress || before.gatewayPort != after.gatewayPort) {
        difference.gateway = GatewayChange{before.gatewayAddress, before.gatewayPort,
                                           after.gatewayAddress, after.gatewayPort};
    }
    const std::vector<RecordKey> oldKeys = Keys(before.records);
    const std::vector<RecordKey> newKeys = Keys(after.records);
    const auto oldPositions = Positions(oldKeys);
    const auto newPositions = Positions(newKeys);

    std::vector<size_t> keptOldPositions;  // of the kept records, in the new book's order
    for (size_t i = 0; i < newKeys.size(); ++i) {
        const auto old = oldPositions.find(newKeys[i]);
        const AddressRecord& record = after.records[i];
        if (old == oldPositions.end()) {
            difference.added.push_back(record);
            continue;
        }
        keptOldPositions.push_back(old->second);
        if (!(before.records[old->second] == record)) {
            difference.changed.push_back({before.records[old->second], record});
        }
    }
    for (size_t i = 0; i < oldKeys.size(); ++i) {
        if (!newPositions.count(oldKeys[i])) {
            difference.removed.push_back(before.records[i]);
        }
    }
    // Only kept records count. Old [A,B,C] and new [C,A] give kept positions [2,0], which are not
    // ascending, so the records are reordered; deleting B alone gives [0,2] and no reordering.
    difference.reordered = !std::is_sorted(keptOldPositions.begin(), keptOldPositions.end());
    return difference;
}
