/*
 * Keeps an address book's records in step with the record form. MakeRecord turns a filled form
 * into a record, and AddRecord and ModifyRecord store that record at a list position.
 * DeleteRecords removes positions, and LoadRecordIntoForm goes the other way, from a record back
 * into the form. Each change reports a BookResult, which BookMessage turns into the text shown.
 */
#include "addressbook/AddressBook.h"

#include <algorithm>

QString BookMessage(BookResult result) {
    switch (result) {
        case BookResult::MaximumReached:
            return QStringLiteral("Maximum number of items reached!");
        case BookResult::InvalidParams:
            return QStringLiteral("Invalid params!");
        case BookResult::Done:
            break;
    }
    return {};
}

void ClearBook(AddressBook& book) { book = AddressBook{}; }

void ResetForm(RecordForm& form) { form = RecordForm{}; }

void ApplyPortChoice(RecordForm& form) {
    const bool valid = form.portChoice >= 0 && form.portChoice < 4;
    form.currentPort = valid ? form.portPresets[form.portChoice] : 0;
}

void LoadRecordIntoForm(RecordForm& form, const AddressRecord& record) {
    form.ipAddress = FilledAddress(ParseDottedAddress(record.ipAddress));
    form.telephoneNumber = record.telephoneNumber;
    const auto port = static_cast<uint32_t>(record.port);
    form.currentPort = port;
    // The record's port selects the preset that already holds it. Otherwise it takes over preset 1
    // when it is -1, or preset 0. E.g. 1720 with default presets gives choice 0, while 5060
    // overwrites preset 0 with 5060 and gives choice 0.
    const auto preset = std::find(form.portPresets.begin(), form.portPresets.end(), port);
    if (preset != form.portPresets.end()) {
        form.portChoice = static_cast<int>(preset - form.portPresets.begin());
    } else if (record.port == -1) {
        form.portChoice = 1;
        form.portPresets[1] = port;
    } else {
        form.portChoice = 0;
        form.portPresets[0] = port;
    }
    ApplyPortChoice(form);
}

std::optional<AddressRecord> MakeRecord(const RecordForm& form) {
    // A zero port blocks the record, e.g. from a choice outside 0 to 3. A port of 4294967295 is
    // stored as -1.
    if (IsBlank(form.ipAddress) || form.currentPort == 0 || form.telephoneNumber.isEmpty()) {
        return std::nullopt;
    }
    return AddressRecord{DottedText(TakeAddress(form.ipAddress)),
                         static_cast<int32_t>(form.currentPort), form.telephoneNumber};
}

BookResult AddRecord(AddressBook& book, const RecordForm& form, std::optional<int> firstSelected) {
    if (book.records.size() >= MaxAddressRecords) {
        return BookResult::MaximumReached;
    }
    const auto record = MakeRecord(form);
    if (!record) {
        return BookResult::InvalidParams;
    }
    // With no selection the record goes to the end; otherwise it goes before the lowest selected
    // record, which moves down one place.
    const auto position = firstSelected ? *firstSelected : static_cast<int>(book.records.size());
    book.records.insert(book.records.begin() + position, *record);
    return BookResult::Done;
}

BookResult ModifyRecord(AddressBook& book, const RecordForm& form,
                        std::optional<int> firstSelected) {
    if (!firstSelected) {
        return BookResult::Done;
    }
    if (*firstSelected >= MaxAddressRecords) {
        return BookResult::MaximumReached;
    }
    const auto record = MakeRecord(form);
    if (!record) {
        return BookResult::InvalidParams;
    }
    book.records[*firstSelected] = *record;
    return BookResult::Done;
}

void DeleteRecords(AddressBook& book, std::vector<int> selected) {
    // Erasing from the highest position down leaves the lower positions pointing at the same
    // records. Duplicates are dropped so no position is erased twice.
    std::sort(selected.begin(), selected.end(), std::greater<>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int position : selected) {
        book.records.erase(book.records.begin() + position);
    }
}
