#pragma once
// The balance books on pre-printed forms: one record whose entries are the
// body rows of the window's grid.  The window gives the answer of a field
// for a body row (book_note_fields.h); the common placeholders, the blank
// totals of a record's earlier sheets, the value formats and the carry rows
// are the same for the three books and live here.

#include "platform/note_print/note_printer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::books {

class BalanceNotePrint : public QObject {
public:
    // The value of a field for a body row (from 1); nullopt leaves the
    // field's own name.
    using FieldAnswer = std::function<std::optional<QString>(const QString& name, int bodyRow)>;

    BalanceNotePrint(Db& db, QObject* parent);

    FieldAnswer answer;
    std::function<int()> bodyRows;
    // Splits the body rows into records (one per printed account): the
    // first body row of each record, ascending from 1.  Empty hook or an
    // empty answer: one record of all body rows.
    std::function<std::vector<int>()> recordStarts;
    QString periodText;          // the period handed to the common placeholders
    bool blankEarlierTotals = true;
    bool forwardLines = false;   // continued sheets carry "承前页"/"过次页" rows
    // The field whose last formatted value a carried-forward line repeats
    // ("BALANCE" of the general ledger); empty for none.
    QString carriedField;
    // The carry-line fields that take that remembered value (empty: the
    // field itself).
    QStringList carriedNames;
    // The carry-line field that reads "承前页" / "过次页".
    QString carryTextField = QStringLiteral("EXP");
    // Other carry-line fields: the answer for the record's entries up to
    // `rows` (the last entry before the line); nullopt leaves it empty.
    std::function<std::optional<QString>(const QString& name, int record, bool carryIn, int rows)> carryAnswer;

    note::NotePrinter& printer() { return m_printer; }
    // Print (PrintActionPrint, PrintActionMenuPrint) or preview on the
    // current layout; false when the engine did not run.
    bool run(int printAction);

private:
    Db& m_db;
    note::NotePrinter m_printer;
    std::vector<int> m_starts;  // first body row of each record
    QString m_carriedFormat;
    double m_carriedValue = 0;
    bool m_carriedSeen = false;
};

}  // namespace qb::books
