#pragma once
// The detail ledger on pre-printed forms: one record per account page (the
// whole ledger from the print grid) or one record of the page on screen
// (the screen grid).  The answers to the form engine's value, format and
// carry-row events are plain functions of the source grid, the scratch lines
// and the window's labels; SubLedgerNotePrint wires them to an engine.

#include "books/subledger/subledger_print.h"

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace qb {
class Db;
class LedgerGrid;
}  // namespace qb
namespace qb::note {
class NotePrinter;
}

namespace qb::books {

// Code and name of the account a label "(" code ["-" item] ")" name names:
// code + " " + its GLAcct name; with `firstLevel` the code is cut to the
// first level.  "" when the label holds no code or the account is unknown.
QString GetAcctNameFromLabel(Db& db, const QString& label, bool firstLevel);

class SubLedgerNotePrint {
public:
    SubLedgerNotePrint(Db& set, Db& scratch, std::int32_t key);

    // The grid whose cells feed the form: the print grid for the whole
    // ledger (`wholeLedger`), the screen grid for the page on screen.
    void setSource(const LedgerGrid* grid, bool wholeLedger);
    void setLabels(const SubLedgerLabels& labels) { m_labels = labels; }
    // The filter's "打印“承前页/过次页”": continued sheets carry rows.
    void setForwardLines(bool on) { m_forwardLines = on; }

    // Installs the before-print, field, format and carry-row answers.
    void attach(note::NotePrinter& printer);

    // Field value of record index k and line index l (both from 0; l < 0
    // for a field of the sheet's head); the field name when none applies.
    QString fieldValue(int k, int l, const QString& name);
    // Carry-row field of record i (from 1) over its lines a to b (from 1);
    // a null string for fields a carry row leaves empty.
    QString carryValue(const QString& name, int record, bool carryIn, int firstLine, int lastLine);
    // The value-format answer: formats and remembers the amount formats.
    void formatValue(const QString& name, double number, const QString& format, QString& value);

    // The first scratch line of each record (record i at index i - 1).
    std::vector<std::int32_t>& pageStarts() { return m_starts; }

private:
    struct Line {
        QString acct;
        std::int32_t cls = 0;
        QString obj = QStringLiteral("*");
        bool found = false;
    };
    Line recordLine(int k);
    int gridRow(int k, int line) const;  // line from 0
    QString cell(int row, int col) const;

    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
    const LedgerGrid* m_grid = nullptr;
    bool m_whole = true;
    bool m_forwardLines = false;
    SubLedgerLabels m_labels;
    std::vector<std::int32_t> m_starts;
    std::map<QString, std::pair<QString, double>> m_formats;  // amount field -> last format and value
};

}  // namespace qb::books
