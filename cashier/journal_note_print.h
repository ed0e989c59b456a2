#pragma once
// A journal window's rows on its pre-printed form (document types "027"
// cash, "028" bank): one record whose entries are the display rows the
// window wrote under its key.  The form's fields: the common placeholders;
// "CY", "CYID", "AcctID", "AcctName", "Acct", "DateRange"; per entry "Date",
// "Year", "Period", "DaySequence", "Exp", "Debit", "Credit", "Balance",
// "DCBalance", "Handle", and "Group", "Entry" (cash) or "SettleDate", "Vch",
// "EntryNo", "Settles", "SettleNo" (bank).  Carry rows: "EXP" says
// "承前页" or "过次页", "DEBIT", "CREDIT" and "BALANCE" those of the row at the
// break.

#include "cashier/journal_view.h"
#include "platform/note_print/note_printer.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::cashier {

struct JournalNoteHeading {
    QString account;
    QString currency;
    QString dateRange;  // the window's period caption
    QDate cashierStart;
    bool carryRows = true;
    bool voucherGroups = true;  // GLPref FGroupVch (NamesVoucher)
};

class JournalNotePrint {
public:
    JournalNotePrint(Db& db, Db& scratch, std::int32_t key, JournalKind kind);

    void setHeading(const JournalNoteHeading& heading) { m_heading = heading; }
    // Runs a print action (5 print, 7 preview) after PrepareNotePrint found
    // the form in use; false when nothing printed.
    bool run(int printAction);
    // The value of a field of an entry (from 1), as the engine asks it.
    QString fieldValue(const QString& name, int record, int entry);
    note::NotePrinter& notes() { return m_notes; }

private:
    bool begin(bool flag);

    Db& m_db;
    JournalKind m_kind;
    JournalViewReader m_reader;
    std::int32_t m_key;
    JournalNoteHeading m_heading;
    note::NotePrinter m_notes;
    Db& m_scratch;
};

}  // namespace qb::cashier
