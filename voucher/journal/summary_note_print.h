#pragma once
// The voucher summary on its pre-printed form (document type "019"): one
// record of the summary rows the window built under its key, in account
// order, and a totals row after them.  The form's fields: "Date" and
// "VchInfo" (the range texts), per row "VchID", "VchAcct", "Debit",
// "Credit", the last row "合计" with the totals; the common fields as every
// form has them.
#include "platform/money.h"
#include "platform/note_print/note_printer.h"
#include "voucher/journal/voucher_summary.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

class SummaryNotePrint {
public:
    // `temp` is the scratch database holding GLVchSum.
    SummaryNotePrint(Db& db, Db& temp, std::int32_t key, const VoucherSummary& summary);

    // Runs a print action (7 preview, 5 print) on the summary's form; the
    // caller asked PrepareNotePrint("019") first.  False when nothing printed.
    bool run(int printAction);
    note::NotePrinter& notes() { return m_notes; }

private:
    struct Row {
        QString account;
        QString name;
        QString debit;
        QString credit;
    };
    Db& m_db;
    Db& m_temp;
    std::int32_t m_key;
    VoucherSummary m_summary;
    note::NotePrinter m_notes;
    std::vector<Row> m_rows;

    bool begin(bool force);
    void field(const QString& name, int record, int entry, QString& value) const;
};

}  // namespace qb::voucher
