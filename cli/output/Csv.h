#pragma once

#include <QByteArray>
#include <QList>

// Comma-separated values as RFC 4180 has them; texts are bytes, unconverted.
using CsvRow = QList<QByteArray>;

// A row of a document and the line it starts on, from 1.
struct CsvRecord {
    qint64 line = 0;  // a document may hold more than 2^31 lines
    CsvRow fields;
};

// A line that is safe to open in a spreadsheet: a field that would start a
// formula (=, +, -, @, tab, carriage return) gets a leading apostrophe, as
// OWASP recommends, and so does one that already starts with apostrophes
// before such a character, so that ParseCsv gives every field back unchanged.
QByteArray CsvLine(const CsvRow& fields);

// Every row of a document; quoted fields may hold commas, quotes and line
// breaks. A UTF-8 byte-order mark is skipped, and the apostrophe CsvLine adds
// is taken off again.
QList<CsvRecord> ParseCsv(const QByteArray& document);
