/*
 * Fills a pre-printed form with the summary rows of one key and a closing totals line by answering
 * a note printer's callbacks. run() starts the print action; begin() then loads the layout, reads
 * the rows into m_rows and sets the number of lines, and field() supplies each value by name. The
 * line count and the values both rest on m_rows, so begin() has to come before field().
 */
#include "voucher/journal/summary_note_print.h"

#include "common/note_print_fields.h"
#include "common/note_print_setup.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::voucher {

namespace {

// An amount as the form's number format reads it; a blank value stays blank.
QString AmountText(Query& q, int column) {
    // Four decimals, the same as the totals in field(), so rows and totals read alike.
    return q.isNull(column) ? QString() : q.getMoney(column).toString(4);
}

bool Is(const QString& name, const char* field) { return name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0; }

}  // namespace

SummaryNotePrint::SummaryNotePrint(Db& db, Db& temp, std::int32_t key, const VoucherSummary& summary)
    : m_db(db), m_temp(temp), m_key(key), m_summary(summary) {
    // The callbacks capture this, so the object must stay at its address while it prints. begin()
    // answers whether to go on and the printer asks whether to cancel, hence the negation.
    m_notes.onBeforePrint = [this](bool force, bool& cancel) { cancel = !begin(force); };
    m_notes.onFieldValue = [this](const QString& name, int record, int entry, QString& value) {
        field(name, record, entry, value);
    };
    m_notes.onFormatValue = [](const QString& name, double number, const QString& format, QString& value) {
        common::FormatNoteValue(name, number, format, value);
    };
}

bool SummaryNotePrint::run(int printAction) { return common::RunNoteAction(m_db, m_notes, printAction); }

bool SummaryNotePrint::begin(bool force) {
    if (!common::LoadNoteLayoutForList(m_db, m_temp, m_notes, m_key))
        return false;
    // The rows are read once, when the print starts: the counts and the
    // values of one print come from the same rows.
    m_rows.clear();
    auto q = m_temp.prepare(QStringLiteral(
        "SELECT FAcctID, FAcctName, FDebit, FCredit FROM GLVchSum WHERE FUID = ? ORDER BY FAcctID, FRID"));
    if (q) {
        q->bind(1, Value(m_key));
        while (q->next().valueOr(false))
            m_rows.push_back({q->getText(0), q->getText(1), AmountText(*q, 2), AmountText(*q, 3)});
    }
    ClearCurrentError();
    // One more detail row: the totals line.
    m_notes.setEntryCount(1, int(m_rows.size()) + 1);
    common::SetNotePrintTable(m_notes, force || common::NotePrintTable != 0);
    return true;
}

// Entries count from 1: with three rows, entry 3 reads m_rows[2], entry 4 is the totals line and
// entry 5 stays blank.
void SummaryNotePrint::field(const QString& name, int record, int entry, QString& value) const {
    if (name.trimmed().isEmpty())
        return;
    QString standard = name;
    if (common::FillStandardNoteField(m_db, m_notes, name, record, entry, standard, m_summary.dateRangeText)) {
        value = standard;
        return;
    }
    // From here on a name that matches nothing prints blank instead of keeping what was passed in.
    value.clear();
    if (Is(name, "Date")) {
        value = m_summary.dateRangeText;
    } else if (Is(name, "VchInfo")) {
        value = m_summary.voucherRangeText;
    } else if (entry >= 1 && entry <= int(m_rows.size())) {
        const Row& row = m_rows[std::size_t(entry - 1)];
        if (Is(name, "VchID"))
            value = row.account;
        else if (Is(name, "VchAcct"))
            value = row.name;
        else if (Is(name, "Debit"))
            value = row.debit;
        else if (Is(name, "Credit"))
            value = row.credit;
    } else if (entry == int(m_rows.size()) + 1) {
        if (Is(name, "VchAcct"))
            value = QString::fromUtf8("合计");
        else if (Is(name, "Debit"))
            value = m_summary.totalDebit.toString(4);
        else if (Is(name, "Credit"))
            value = m_summary.totalCredit.toString(4);
    }
}

}  // namespace qb::voucher
