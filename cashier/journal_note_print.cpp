/*
 * Fills a pre-printed form from the display rows stored under a key in the scratch database. run()
 * hands control to the print engine, which comes back through the callbacks set in the
 * constructor: begin() loads the form's layout, then fieldValue() turns a field name and an entry
 * number into text. Heading fields come from m_heading and the entry fields from
 * JournalViewReader, so the display rows have to be built and setHeading() called before run().
 */
#include "cashier/journal_note_print.h"

#include "common/note_print_fields.h"
#include "common/note_print_setup.h"
#include "platform/current_error.h"
#include "platform/text/vb_format.h"

namespace qb::cashier {

namespace {

// Case is ignored, so the "DEBIT" of a carry row and the "Debit" of fieldValue() name the same
// field.
bool Is(const QString& name, const char* field) {
    return name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0;
}

QString text(const Value& v) {
    return v.isMissing() ? QString() : v.toText();
}

QString amount(Money m) {
    return m.toString(4);
}

}  // namespace

// The callbacks hold `this`, so the object must stay at its address while m_notes can still call
// them. m_reader is declared ahead of m_key and m_scratch and is therefore built from the
// parameters; the members are not set yet at that point.
JournalNotePrint::JournalNotePrint(Db& db, Db& scratch, std::int32_t key, JournalKind kind)
    : m_db(db), m_kind(kind), m_reader(scratch, key), m_key(key), m_scratch(scratch) {
    // The engine asks whether to cancel, the reverse of what begin() returns: a layout that does
    // not load stops the print.
    m_notes.onBeforePrint = [this](bool flag, bool& cancel) { cancel = !begin(flag); };
    m_notes.onFieldValue = [this](const QString& name, int record, int entry, QString& value) {
        // A blank name leaves the value as the engine passed it in.
        if (name.trimmed().isEmpty())
            return;
        value = fieldValue(name, record, entry);
    };
    m_notes.onFormatValue = [](const QString& name, double number, const QString& format, QString& value) {
        common::FormatNoteValue(name, number, format, value);
    };
    // `rows` doubles as the entry number of the row at the break: with 20 rows the amounts come
    // from entry 20. With 0 there is no such entry and the amounts stay empty.
    m_notes.onCarryValue = [this](const QString& name, int record, bool carryIn, int rows, QString& value) {
        if (Is(name, "EXP"))
            value = QString::fromUtf8(carryIn ? "承前页" : "过次页");
        else if (Is(name, "DEBIT") || Is(name, "CREDIT") || Is(name, "BALANCE"))
            value = rows >= 1 ? fieldValue(name, record, rows) : QString();
    };
}

bool JournalNotePrint::run(int printAction) {
    return common::RunNoteAction(m_db, m_notes, printAction);
}

bool JournalNotePrint::begin(bool flag) {
    if (!common::LoadNoteLayoutForList(m_db, m_scratch, m_notes, m_key))
        return false;
    // Either source can turn the table on; a false flag does not override the global setting.
    common::SetNotePrintTable(m_notes, flag || common::NotePrintTable != 0);
    return true;
}

// Resolved in order: standard placeholders, heading fields, then fields of the row. The heading
// fields are answered before the row is read, so they have a value even for an entry without a
// row. A name that matches nothing, such as "SettleNo" on the cash form, comes back as itself.
QString JournalNotePrint::fieldValue(const QString& name, int record, int entry) {
    QString value = name;
    if (common::FillStandardNoteField(m_db, m_notes, name, record, entry, value, QString()))
        return value;
    if (Is(name, "CY"))
        return common::CurrencyNameOf(m_db, m_heading.currency);
    if (Is(name, "CYID"))
        return m_heading.currency;
    if (Is(name, "AcctID"))
        return m_heading.account;
    if (Is(name, "AcctName"))
        return common::AccountNameOf(m_db, m_heading.account);
    if (Is(name, "Acct"))
        return m_heading.account + QLatin1Char(' ') + common::AccountNameOf(m_db, m_heading.account);
    if (Is(name, "DateRange"))
        return m_heading.dateRange;
    // Entries count from 1 and FID from 0, so entry 1 is the opening row of a journal view.
    const JournalDisplayRow r = m_reader.row(entry - 1);
    ClearCurrentError();
    if (!r.found)
        return QString();
    const bool bank = m_kind == JournalKind::Bank;
    const QString longDate = QStringLiteral("yyyy年mm月dd日");
    if (Is(name, "Date"))
        return r.date.isValid() ? VbFormatDate(r.date, longDate) : QString();
    if (Is(name, "Year"))
        return r.date.isValid() ? QString::number(r.date.year()) : QString();
    if (Is(name, "Period"))
        return r.date.isValid() ? QString::number(r.date.month()) : QString();
    if (Is(name, "DaySequence"))
        return text(r.order);
    if (Is(name, "Exp"))
        return r.description;
    if (Is(name, "Debit"))
        return amount(r.debit);
    if (Is(name, "Credit"))
        return amount(r.credit);
    if (Is(name, "Balance"))
        return amount(r.balance.toMoney());
    if (Is(name, "DCBalance"))
        return BalanceDirectionText(r, m_heading.cashierStart);
    if (Is(name, "Handle"))
        return r.handler;
    // Decides for all the voucher fields below. Group 记 with number 12 prints as 记12, without the
    // hyphen JournalRowCells() puts between them.
    const bool voucher = NamesVoucher(r.group, r.number, m_heading.voucherGroups);
    if (!bank) {
        if (Is(name, "Group"))
            return voucher ? r.group.trimmed() + text(r.number) : QString();
        if (Is(name, "Entry"))
            return voucher ? EntryNumberText(r.number, r.entry) : QString();
    } else {
        if (Is(name, "SettleDate"))
            return r.settleDate.isValid() ? VbFormatDate(r.settleDate, longDate) : QString();
        if (Is(name, "Vch"))
            return voucher ? r.group.trimmed() + text(r.number) : QString();
        if (Is(name, "EntryNo"))
            return voucher ? EntryNumberText(r.number, r.entry) : QString();
        if (Is(name, "Settles"))
            return r.settleCode;
        if (Is(name, "SettleNo"))
            return r.settleNo;
    }
    return name;
}

}  // namespace qb::cashier
