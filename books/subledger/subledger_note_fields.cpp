/*
 * Supplies a note printer with the text of subledger fields, either for the page on screen or for
 * a whole ledger of many records. The callbacks set in attach do the work: before printing, the
 * layout and the start row of each record are loaded; during printing, a field name is turned into
 * text from the grid, the labels or the account tables. Formatting an amount also stores its
 * format, which the carried-forward lines reuse later. The source therefore has to be set before
 * printing begins, and the start rows loaded before a field is asked for.
 */
#include "books/subledger/subledger_note_fields.h"

#include "common/app_session.h"
#include "common/note_print_fields.h"
#include "common/note_print_setup.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/note_print/note_printer.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "voucher/store/voucher_lookups.h"

#include <QDate>

namespace qb::books {

namespace {

constexpr int kPrefCashAccount = 20;

QString AccountName(Db& db, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT FAcctName FROM GLAcct WHERE FAcctID = ?"), {Value(code)});
    // A failed query and an account without a name both give an empty string; the error is cleared
    // so that a missing name does not linger as the current error.
    if (!v || v->isEmpty()) {
        ClearCurrentError();
        return QString();
    }
    return v->toText();
}

bool AccountExists(Db& db, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLAcct WHERE FAcctID = ?"), {Value(code)});
    // A query that fails counts as "no such account", so callers need only one test.
    if (!v) {
        ClearCurrentError();
        return false;
    }
    return !v->isEmpty();
}

// Cuts a code to the length of its top level: with a first length of 4, "100201" becomes "1002". A
// length of 0 leaves the trimmed code whole.
QString FirstLevel(const QString& code) {
    const int len = common::CurrentSession.codeLengths[0];
    return len > 0 ? code.trimmed().left(len) : code.trimmed();
}

QDate CellDate(const QString& text) {
    const QString t = text.trimmed();
    // The first pattern that gives a valid date wins; the last one takes months and days of one
    // digit, as in "2024/3/5". Text that fits none gives an invalid QDate, which callers must
    // test.
    for (const char* pattern : {"yyyy/MM/dd", "yyyy-MM-dd", "yyyy/M/d"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(pattern));
        if (d.isValid())
            return d;
    }
    return QDate();
}

bool IsAmountField(const QString& key) {
    for (const char* n : {"BALANCE", "DEBIT", "DEBITFOR", "CREDIT", "CREDITFOR", "BALANCEFOR"})
        if (key == QLatin1String(n))
            return true;
    return false;
}

}  // namespace

// Takes the account code out of a label and returns "code name", or a null string if no existing
// account can be read from it. The code ends at the dash when that comes before ")", otherwise at
// ")". For "(1001-A)Cash" dash is 6 and paren 8, so four characters from index 1 give "1001";
// "(1001)Cash-A" has its dash after the bracket and also gives "1001".
QString GetAcctNameFromLabel(Db& db, const QString& label, bool firstLevel) {
    // Positions from 1, as the label is read: "(" at 1, the code from 2.
    const int dash = int(label.indexOf(u'-')) + 1;
    const int paren = int(label.indexOf(u')')) + 1;
    if (dash < 2 && paren < 2)
        return QString();
    QString code;
    if (dash > 2 && dash <= paren)
        code = label.mid(1, dash - 2);
    else if (paren > 2)
        code = label.mid(1, paren - 2);
    if (firstLevel)
        code = FirstLevel(code);
    if (code.isEmpty() || !AccountExists(db, code))
        return QString();
    return code + u' ' + AccountName(db, code);
}

SubLedgerNotePrint::SubLedgerNotePrint(Db& set, Db& scratch, std::int32_t key)
    : m_set(set), m_scratch(scratch), m_key(key) {}

void SubLedgerNotePrint::setSource(const LedgerGrid* grid, bool wholeLedger) {
    m_grid = grid;
    m_whole = wholeLedger;
}

// The callbacks capture this object and the printer by pointer, so both must stay alive for as
// long as the printer may call them.
void SubLedgerNotePrint::attach(note::NotePrinter& printer) {
    note::NotePrinter* p = &printer;
    printer.onBeforePrint = [this, p](bool flag, bool& cancel) {
        // Formats belong to one print run; stale ones would otherwise shape the carried amounts of
        // the next.
        m_formats.clear();
        if (!common::LoadNoteLayoutForLedger(m_set, m_scratch, *p, m_key, m_starts)) {
            cancel = true;
            return;
        }
        if (m_whole) {
            common::SetNotePrintTable(*p, flag || common::NotePrintTable != 0);
        } else {
            // The page on screen: one record of its body rows.
            const int rows = m_grid ? qMax(0, m_grid->rows() - m_grid->fixedRows()) : 0;
            common::BeginNotePrint(m_set, *p, flag, cancel, rows, -1);
            if (cancel)
                return;
        }
        // Done after the layout is loaded, so that the carry-forward count is set on the layout
        // about to be printed.
        note::NoteLayout layout = p->layout();
        layout.carryForward = m_forwardLines;
        p->setLayout(std::move(layout));
    };
    printer.onFieldValue = [this, p](const QString& name, int record, int entry, QString& value) {
        if (name.trimmed().isEmpty())
            return;
        // The field's own name is the default, so a field nobody resolves prints as its name.
        value = name;
        if (common::FillStandardNoteField(m_set, *p, name, record, entry, value, m_labels.periodTag))
            return;
        // Totals print on the last sheet of their record only.
        if (LeftBytes(name, 5).compare(QLatin1String("total"), Qt::CaseInsensitive) == 0 && record >= 1 &&
            record <= p->recordCount() &&
            p->runtimeValue(QStringLiteral("NoteNoInRcd")) != p->runtimeValue(QStringLiteral("NotesInRcd"))) {
            value = QString();
            return;
        }
        // The printer counts records and entries from 1, fieldValue from 0.
        value = fieldValue(record - 1, entry - 1, name);
    };
    printer.onFormatValue = [this](const QString& name, double number, const QString& format, QString& value) {
        formatValue(name, number, format, value);
    };
    printer.onCarryValue = [this](const QString& name, int record, bool carryIn, int rows, QString& value) {
        const QString v = carryValue(name, record, carryIn, 1, rows);
        if (!v.isNull())
            value = v;
    };
}

int SubLedgerNotePrint::gridRow(int k, int line) const {
    const int start = k >= 0 && k < int(m_starts.size()) ? m_starts[std::size_t(k)] : 0;
    return start + (m_grid ? m_grid->fixedRows() : 0) + 1 + line;
}

QString SubLedgerNotePrint::cell(int row, int col) const {
    return m_grid ? m_grid->displayText(row, col) : QString();
}

// Reads account, class and object from the scratch row at which record k starts, limited to this
// window's key. A bad index, a failed query or a missing row leaves found false, which callers
// check before using the rest.
SubLedgerNotePrint::Line SubLedgerNotePrint::recordLine(int k) {
    Line line;
    if (k < 0 || k >= int(m_starts.size()))
        return line;
    auto q = m_scratch.prepare(QStringLiteral("SELECT FAcctID, FClsID, FObjID FROM GLSubLdg WHERE FUID = ? AND FRID = ?"));
    if (!q) {
        ClearCurrentError();
        return line;
    }
    q->bindAll({Value(m_key), Value(m_starts[std::size_t(k)])});
    auto found = q->next();
    if (found && *found) {
        line.acct = q->getText(0);
        line.cls = std::int32_t(q->getInt(1));
        // A null object is stored as "*", which itemCode in fieldValue drops again when the code
        // is printed.
        line.obj = q->isNull(2) ? QStringLiteral("*") : q->getText(2);
        line.found = true;
    }
    ClearCurrentError();
    return line;
}

// Tries the fields in turn, matching most without regard to case or outer blanks. Header fields
// come from the labels when one page is printed, but from the record's first row for a whole
// ledger, where each record can have another account.
QString SubLedgerNotePrint::fieldValue(int k, int l, const QString& name) {
    const QString key = name.trimmed().toUpper();
    const int row = gridRow(k, l);
    auto itemCode = [](const Line& x) { return x.obj.trimmed() == QLatin1String("*") ? QString() : x.obj; };

    // Cut out by byte position, so the result depends on the layout of the period label.
    if (key == QLatin1String("YEAR"))
        return MidBytes(m_labels.period, 11, 4);
    if (key == QLatin1String("ACCTNAME") || key == QLatin1String("SUBACCTID")) {
        if (!m_whole)
            return m_labels.accountName;
        const Line x = recordLine(k);
        if (!x.found)
            return name;
        return u'(' + x.acct + itemCode(x) + u')' +
               db::AccountFullName(m_set, x.acct, x.cls, x.obj, key == QLatin1String("ACCTNAME"), false);
    }
    if (key == QLatin1String("GENACC")) {
        if (!m_whole)
            return GetAcctNameFromLabel(m_set, m_labels.accountName, true);
        const Line x = recordLine(k);
        return x.found ? AccountName(m_set, FirstLevel(x.acct)) : name;
    }
    if (key == QLatin1String("CORACC")) {
        if (!m_whole)
            return GetAcctNameFromLabel(m_set, m_labels.accountName, false);
        const Line x = recordLine(k);
        const QString n = x.found ? AccountName(m_set, x.acct) : QString();
        return n.isEmpty() ? name : n;
    }
    if (key == QLatin1String("GENACCTID")) {
        const Line x = recordLine(k);
        if (!x.found)
            return name;
        const QString first = FirstLevel(x.acct);
        return first + u' ' + db::AccountFullName(m_set, first, x.cls, x.obj, false, false);
    }
    if (key == QLatin1String("MONTH") || key == QLatin1String("DAY")) {
        const QDate d = CellDate(cell(row, SubLedgerCol::Date));
        if (!d.isValid())
            return name;
        return QString::number(key == QLatin1String("MONTH") ? d.month() : d.day());
    }
    if (key == QLatin1String("CYNAME"))
        return MidBytes(m_labels.currency, 7);
    // Whichever of the three titles the layout holds, the account decides the one printed. Cash is
    // tested before bank, so an account that meets both tests gets the cash title; a record that
    // isn't found gets the general one.
    if (name == QStringLiteral("明细账") || name == QStringLiteral("现金日记账") || name == QStringLiteral("银行存款日记账")) {
        const Line x = recordLine(k);
        const QString cash = db::GetPrefOfDatabase(m_set, kPrefCashAccount).toText().trimmed();
        if (x.found && !cash.isEmpty() && FirstLevel(x.acct) == cash)
            return QStringLiteral("现金日记账");
        if (x.found && voucher::IsBankAccount(m_set, x.acct))
            return QStringLiteral("银行存款日记账");
        return QStringLiteral("明细账");
    }
    static const struct {
        const char* name;
        int col;
    } kCells[] = {{"VCHNO", SubLedgerCol::VoucherNo},     {"EXP", SubLedgerCol::Explanation},
                  {"DEBITFOR", SubLedgerCol::DebitFor},   {"DEBIT", SubLedgerCol::Debit},
                  {"CREDITFOR", SubLedgerCol::CreditFor}, {"CREDIT", SubLedgerCol::Credit},
                  {"DC", SubLedgerCol::Direction},        {"BALANCEFOR", SubLedgerCol::BalanceFor},
                  {"BALANCE", SubLedgerCol::Balance},     {"RELACCT", SubLedgerCol::SideAccount},
                  {"RATE", SubLedgerCol::Rate},           {"SETMETHOD", SubLedgerCol::SettleMethod},
                  {"SETNO", SubLedgerCol::SettleNo},      {"SETDATE", SubLedgerCol::SettleDate}};
    // Whole names are compared, so "DEBIT" cannot catch "DEBITFOR" whatever the order of the
    // table.
    for (const auto& c : kCells)
        if (key == QLatin1String(c.name))
            return cell(row, c.col);
    return name;
}

void SubLedgerNotePrint::formatValue(const QString& name, double number, const QString& format, QString& value) {
    common::FormatNoteValue(name, number, format, value);
    const QString key = name.trimmed().toUpper();
    // The carry callback receives no format, so the last one used for each amount field is kept
    // here for carryValue.
    if (IsAmountField(key))
        m_formats[key] = {format, number};
}

// Gives the text of a carried line: a fixed phrase for the explanation, sums for debits and
// credits, and the last line's value for balance and direction. A null result means the field is
// not carried, and the callback then leaves the printer's value alone.
QString SubLedgerNotePrint::carryValue(const QString& name, int record, bool carryIn, int firstLine, int lastLine) {
    const QString key = name.trimmed().toUpper();
    if (key == QLatin1String("EXP"))
        return carryIn ? QStringLiteral("承前页") : QStringLiteral("过次页");
    const auto stored = [&] {
        auto it = m_formats.find(key);
        return it == m_formats.end() ? QString() : it->second.first;
    };
    const bool sum = key == QLatin1String("DEBIT") || key == QLatin1String("CREDIT") ||
                     key == QLatin1String("DEBITFOR") || key == QLatin1String("CREDITFOR");
    const bool balance = key == QLatin1String("BALANCE") || key == QLatin1String("BALANCEFOR");
    if (!sum && !balance && key != QLatin1String("DC"))
        return QString();
    // Empty but not null, so the callback does overwrite the value, with a blank.
    if (lastLine < firstLine || !m_grid)
        return QStringLiteral("");
    if (sum) {
        const int base = gridRow(record - 1, -1);
        const Money total = PageColumnSums(*m_grid, base + firstLine, base + lastLine, CurrencyMode::Base).byName(key);
        QString value = total.toString();
        common::FormatNoteValuePlain(name, total.toDouble(), stored(), value);
        return value;
    }
    // A balance is already a running figure, so it is read from the last line instead of being
    // summed; lastLine counts from 1, hence the minus one.
    QString value = fieldValue(record - 1, lastLine - 1, name);
    if (balance) {
        // Text that does not parse as money is formatted with the number 0.
        double number = 0;
        if (const auto m = Money::parse(value))
            number = m->toDouble();
        common::FormatNoteValuePlain(name, number, stored(), value);
    }
    return value;
}

}  // namespace qb::books
