/*
 * Writes rows of raw bytes as comma-separated lines and reads them back. CsvLine neutralises each
 * field first and only then decides on quoting, and ParseCsv strips quoting first and only then
 * restores the field. Both directions count leading apostrophes with the same LeadingApostrophes
 * and LooksLikeFormula, which keeps the apostrophe added on writing and the one removed on reading
 * in step.
 */
#include "output/Csv.h"

namespace {

// Spaces at either end count as well, so " a" is written as "\" a\"".
bool NeedsQuotes(const QByteArray& field) {
    return field.contains(',') || field.contains('"') || field.contains('\n') ||
           field.contains('\r') || field.startsWith(' ') || field.endsWith(' ');
}

// Apostrophes, then a character that starts a formula.
bool LooksLikeFormula(const QByteArray& field, qsizetype apostrophes) {
    static const QByteArray kFormulaStart = "=+-@\t\r";
    return field.size() > apostrophes && kFormulaStart.contains(field[apostrophes]);
}

qsizetype LeadingApostrophes(const QByteArray& field) {
    qsizetype count = 0;
    while (count < field.size() && field[count] == '\'') {
        ++count;
    }
    return count;
}

// One apostrophe is added whatever count is already there: =x becomes '=x and '=x becomes ''=x. An
// 'abc is left alone because no formula character follows its apostrophes.
QByteArray Neutralised(const QByteArray& field) {
    return LooksLikeFormula(field, LeadingApostrophes(field)) ? '\'' + field : field;
}

QByteArray Restored(const QByteArray& field) {
    const qsizetype apostrophes = LeadingApostrophes(field);
    // Exactly one apostrophe comes off, so ''=x reads back as '=x.
    return apostrophes > 0 && LooksLikeFormula(field, apostrophes) ? field.mid(1) : field;
}

}  // namespace

QByteArray CsvLine(const CsvRow& fields) {
    QList<QByteArray> written;
    for (const QByteArray& field : fields) {
        const QByteArray safe = Neutralised(field);
        written << (NeedsQuotes(safe) ? '"' + QByteArray(safe).replace("\"", "\"\"") + '"' : safe);
    }
    return written.join(',') + "\r\n";
}

QList<CsvRecord> ParseCsv(const QByteArray& document) {
    QList<CsvRecord> rows;
    CsvRecord row{1, {}};
    QByteArray field;
    bool quoted = false;
    bool rowStarted = false;
    qint64 line = 1;
    const auto endField = [&] {
        row.fields << Restored(field);
        field.clear();
    };
    // A blank line makes no record, because a row counts only once a character, comma or quote has
    // started it.
    const auto endRow = [&](qint64 nextLine) {
        if (rowStarted || !field.isEmpty()) {
            endField();
            rows << row;
        }
        row = {nextLine, {}};
        field.clear();
        rowStarted = false;
    };
    const qsizetype start = document.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (qsizetype i = start; i < document.size(); ++i) {
        const char c = document[i];
        const char next = i + 1 < document.size() ? document[i + 1] : '\0';
        // A lone \r is a line end but the \r of \r\n is not, so a CRLF inside quotes adds one
        // line, not two.
        const bool lineEnd = c == '\n' || (c == '\r' && next != '\n');
        if (quoted) {
            if (c == '"' && next == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
                line += lineEnd;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            rowStarted = true;
        } else if (c == ',') {
            endField();
            rowStarted = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && next == '\n') {
                ++i;
            }
            endRow(++line);
        } else {
            field += c;
            rowStarted = true;
        }
    }
    // Keeps a last row that has no line break after it.
    endRow(line);
    return rows;
}
