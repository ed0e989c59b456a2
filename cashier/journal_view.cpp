/*
 * Builds the rows a journal window shows and reads them back for the grid and the printed form.
 * BuildJournalView() resolves the filter into dates, lets RunBalancePass() correct the stored
 * balances in the journal table, and then copies the matching rows, with opening and total rows,
 * into TRCashBankJnlShow under the caller's key. The pass has to come first, since the copy takes
 * the balances as they are stored. JournalViewReader fetches a display row by its FID, and the
 * text functions at the end turn it into cells.
 */
#include "cashier/journal_view.h"

#include "books/balances/balance_books.h"
#include "cashier/cashier_prefs.h"
#include "common/date_helpers.h"
#include "db/calendar.h"
#include "db/db_utils.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/vb_format.h"

#include <algorithm>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString longDate(const QDate& d) {
    return VbFormatDate(d, u("yyyy年m月d日"));
}

// The columns of a display row, in insert order.
const char kShowColumns[] =
    "FUID, FID, FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, FCyID, FSettleCode, FSettleNo, FDebit, "
    "FCredit, FBalance, FAcctIDSide, FHandler, FExp, FChecked, FAutoChecked, FCheckedDate, FSettleDate, FBeenClosed";
// Must equal the number of names in kShowColumns and of values bound by summary() and copy(): FUID
// and FID plus the 21 source columns.
constexpr int kShowColumnCount = 23;

// Writes the display rows of one build under the key, numbering FID, in
// one transaction of the scratch database.
class RowWriter {
public:
    // A constructor has no result to return, so a failed prepare is kept in m_error until
    // startAfresh() reports it. Call startAfresh() before writing: m_insert is null after such a
    // failure.
    RowWriter(Db& scratch, std::int32_t key) : m_tx(scratch), m_scratch(scratch), m_key(key) {
        QStringList marks;
        for (int i = 0; i < kShowColumnCount; ++i)
            marks << QStringLiteral("?");
        auto q = scratch.prepare(QStringLiteral("INSERT INTO TRCashBankJnlShow (%1) VALUES (%2)")
                                     .arg(QLatin1String(kShowColumns), marks.join(QStringLiteral(", "))));
        if (q)
            m_insert = std::make_unique<Query>(std::move(*q));
        else
            m_error = q.error();
    }
    bool ok() const { return m_insert != nullptr; }
    const Error& error() const { return m_error; }
    // Empties the key's display rows for a new build; a transaction that
    // did not begin, or the writer's own failure to start, is reported too.
    Result<void> startAfresh() {
        if (!m_tx.active())
            return m_tx.beginError();
        // The old rows go in the same transaction that writes the new ones, so a build that fails
        // midway leaves the key's previous view in place.
        if (auto r = DeleteJournalViewRows(m_scratch, m_key); !r)
            return r.error();
        if (!ok())
            return m_error;
        return {};
    }
    Result<void> commit() { return m_tx.commit(); }
    int written() const { return m_next; }

    // A total or opening row: only the description and the amounts.
    Result<void> summary(const QString& text, Money debit, Money credit, Money balance, bool bank) {
        // Used for the settlement code, settlement number and handler: empty text in a bank view,
        // Null in a cash view.
        const Value blank = bank ? Value(QString()) : Value::null();
        return write({m_key, m_next, Value::null(), Value::null(), Value::null(), Value::null(), Value::null(),
                      Value::null(), Value::null(), Value::null(), blank, blank, debit, credit, balance, Value::null(),
                      blank, text, Value::null(), Value::null(), Value::null(), Value::null(), Value::null()});
    }
    // A journal row: the columns of the source query, after FUID and FID.
    Result<void> copy(const Query& source, int columns) {
        // The two leading values stand for FUID and FID; the source columns follow in their own
        // order, which therefore has to be that of kShowColumns.
        Params values{m_key, m_next};
        for (int c = 0; c < columns; ++c)
            values.emplace_back(source.value(c));
        return write(values);
    }

private:
    Result<void> write(const Params& values) {
        // The statement is reset before the result is looked at, so it can be bound again either
        // way. m_next moves on after a success alone, which keeps the FIDs without gaps.
        m_insert->bindAll(values);
        auto r = m_insert->exec();
        m_insert->reset();
        if (!r)
            return r.error();
        ++m_next;
        return {};
    }

    WriteTransaction m_tx;  // first: begun before, and rolled back after, the insert statement
    Db& m_scratch;
    std::int32_t m_key;
    std::unique_ptr<Query> m_insert;
    Error m_error;
    // Both the FID of the next row and, as FIDs start at 0, the number of rows written so far.
    int m_next = 0;
};

// The journal columns copied into a display row (kShowColumns after FUID and
// FID); the cash journal has no settlement or reconciliation columns.
QString sourceColumns(JournalKind kind) {
    // The NULLs in the cash list hold the places of the missing columns, so debit, credit and
    // balance are columns 10, 11 and 12 for both kinds. BuildJournalView() reads them by these
    // positions.
    if (kind == JournalKind::Bank)
        return QStringLiteral(
            "FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, FCyID, FSettleCode, FSettleNo, FDebit, "
            "FCredit, FBalance, FAcctIDSide, FHandler, FExp, FChecked, FAutoChecked, FCheckedDate, FSettleDate, "
            "FBeenClosed");
    return QStringLiteral(
        "FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, FCyID, NULL, NULL, FDebit, FCredit, FBalance, "
        "FAcctIDSide, FHandler, FExp, NULL, NULL, NULL, NULL, FBeenClosed");
}
constexpr int kSourceColumnCount = 21;

// The dates of the range, or up to the cut-off alone.
void appendDateRange(const JournalRange& range, bool byDays, QString& where, Params& params) {
    // By days, range.start is the latest date allowed and range.end is not set, so it must not be
    // used.
    if (byDays) {
        where += QStringLiteral(" AND FDate <= ?");
        params.emplace_back(range.start);
    } else {
        where += QStringLiteral(" AND FDate >= ? AND FDate <= ?");
        params.emplace_back(range.start);
        params.emplace_back(range.end);
    }
}

// The row condition of the filter, every value bound.
QString rowCondition(const JournalFilter& f, const JournalRange& range, Params& params) {
    // The placeholders are matched by position, so a condition and its value have to be appended
    // in the same order. `params` is overwritten here, not extended.
    QString w = QStringLiteral(" WHERE FAcctID = ? AND FCyID = ?");
    params = {f.account, f.currency};
    if (f.kind == JournalKind::Bank)
        AppendBankRowConditions(f, range, f.style == RangeStyle::ByDays, f.settleCode.trimmed(), w, params);
    else
        appendDateRange(range, false, w, params);
    // 0 keeps rows with a debit, 1 rows with a credit; other values keep both.
    if (f.direction == 0)
        w += QStringLiteral(" AND IFNULL(FDebit, 0) <> 0");
    else if (f.direction == 1)
        w += QStringLiteral(" AND IFNULL(FCredit, 0) <> 0");
    // An amount bound passes only a row with one side zero and the other
    // side within the bound.
    if (!f.lower.isZero()) {
        // A zero bound means no limit. The amount is added twice because the condition has two
        // placeholders. With a lower bound of 100, a debit of 150 passes when the credit is 0 and
        // fails when the credit is 20.
        w += QStringLiteral(" AND ((IFNULL(FDebit, 0) = 0 AND FCredit >= ?) OR (IFNULL(FCredit, 0) = 0 AND FDebit >= ?))");
        params.emplace_back(f.lower);
        params.emplace_back(f.lower);
    }
    if (!f.upper.isZero()) {
        w += QStringLiteral(" AND ((IFNULL(FDebit, 0) = 0 AND FCredit <= ?) OR (IFNULL(FCredit, 0) = 0 AND FDebit <= ?))");
        params.emplace_back(f.upper);
        params.emplace_back(f.upper);
    }
    return w;
}

Result<int> countOf(Db& db, const QString& sql, const Params& params) {
    auto v = db.scalar(sql, params);
    if (!v)
        return v.error();
    return int(v->toInt());
}

}  // namespace

// Extends a condition that already has its WHERE, as the pieces begin with AND. f.include 0 takes
// rows with neither reconciliation mark, 1 rows with at least one of the two, other values both
// sorts. settleCode is compared as given, so rowCondition() trims it beforehand.
void AppendBankRowConditions(const JournalFilter& f, const JournalRange& range, bool byDays, const QString& settleCode,
                             QString& where, Params& params) {
    appendDateRange(range, byDays, where, params);
    if (f.include == 0)
        where += QStringLiteral(" AND IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0");
    else if (f.include == 1)
        where += QStringLiteral(" AND (IFNULL(FChecked, 0) <> 0 OR IFNULL(FAutoChecked, 0) <> 0)");
    if (!settleCode.isEmpty()) {
        where += QStringLiteral(" AND FSettleCode = ?");
        params.emplace_back(settleCode);
    }
    QString from = f.settleNoFrom.trimmed(), to = f.settleNoTo.trimmed();
    // Ends given in reverse are swapped, so "200" to "100" asks for "100" to "200"; the comparison
    // is by text. With one end empty the range stays open on that side.
    if (!from.isEmpty() && !to.isEmpty() && to < from)
        std::swap(from, to);
    if (!from.isEmpty()) {
        where += QStringLiteral(" AND FSettleNo >= ?");
        params.emplace_back(from);
    }
    if (!to.isEmpty()) {
        where += QStringLiteral(" AND FSettleNo <= ?");
        params.emplace_back(to);
    }
}

// Turns the three range styles into dates, a caption and the text of the opening row. By days,
// `end` stays unset.
JournalRange ResolveJournalRange(Db& db, const JournalFilter& f) {
    JournalRange r;
    switch (f.style) {
    case RangeStyle::ByPeriod:
        r.start = db::PeriodDate(db, f.startYear, f.startPeriod, 1);
        r.end = db::PeriodDate(db, f.endYear, f.endPeriod, 31);
        r.caption = QString::number(f.startYear) + u("年第") + QString::number(f.startPeriod) + u("期");
        // The second half of the caption appears when the range covers more than one period.
        if (f.startYear != f.endYear || f.startPeriod != f.endPeriod)
            r.caption += u("至") + QString::number(f.endYear) + u("年第") + QString::number(f.endPeriod) + u("期");
        r.openingText = u(f.startPeriod == 1 ? " (年初余额)" : " (期初余额)");
        break;
    case RangeStyle::ByDate:
        r.start = f.startDate;
        r.end = f.endDate;
        r.caption = longDate(f.startDate) + u(" - ") + longDate(f.endDate);
        r.openingText = u(" (昨日余额)");
        break;
    case RangeStyle::ByDays:
        // The rows wanted are at least `days` old at the cut-off: a cut-off of 31 March with 30
        // days gives 1 March, and rows up to that date are shown.
        r.start = f.cutOff.addDays(-f.days);
        r.caption = u("截止") + longDate(f.cutOff) + u("未达账天数") + QString::number(f.days) + u("天以上");
        r.openingText = u(" (昨日余额)");
        break;
    }
    // Where the balance pass begins, normally the range start. A by-days view reaches back without
    // limit, so its pass goes back to the start of the current year if that is earlier: for a
    // start of 1 March, to 1 January when the year begins there. Should the preferences not be
    // readable, the range start is kept and the error dropped.
    r.balanceFrom = r.start;
    if (f.style == RangeStyle::ByDays) {
        auto prefs = ReadCashierPrefs(db);
        if (prefs)
            r.balanceFrom = std::min(r.start, db::PeriodDate(db, prefs->currentYear, 1, 1));
        else
            ClearCurrentError();
    }
    return r;
}

// Recomputes the running balance of one account and currency and stores it where it differs. The
// walk goes from rangeStart to the last row, not to the end of the filter's range, because a
// changed balance affects the rows after it. The result also carries the opening balance the walk
// began with.
Result<BalancePassResult> RunBalancePass(Db& db, JournalKind kind, const QString& account, const QString& currency,
                                         const QDate& rangeStart, const JournalProgress& progress) {
    BalancePassResult out;
    auto bounds = ReadBalancePassBounds(db, rangeStart);
    if (!bounds)
        return bounds.error();
    out.passStart = bounds->passStart;
    // Bank rows of periods before the cashier's start period stand at 0.
    const bool bank = kind == JournalKind::Bank;
    auto startPeriodOf = PeriodOfDateOrNone(db, bank ? bounds->cashierStart : QDate());
    if (!startPeriodOf)
        return startPeriodOf.error();
    const int startPeriod = *startPeriodOf;

    const QString table = JournalTable(kind);
    const QString where = QStringLiteral(" WHERE FDate >= ? AND FAcctID = ? AND FCyID = ?");
    const Params params{rangeStart, account, currency};
    // Counted ahead of the transaction and used for progress alone, so a row added in between does
    // not affect the balances.
    auto count = countOf(db, QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, where), params);
    if (!count)
        return count.error();
    if (progress)
        progress(u(kCheckingBalancesText), 0, *count);

    // Taken before the opening balance is read, so that the opening, the rows and the updates
    // belong to one state of the journal. An early return leaves the stored balances as they were.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto opening = JournalBalanceAt(db, kind, account, currency, out.passStart, -1);
    if (!opening)
        return opening.error();
    out.opening = *opening;
    // The running balance depends on this order; BuildJournalView() shows the rows in the same
    // one.
    auto rows = db.prepare(QStringLiteral("SELECT rowid, FDate, FDebit, FCredit, FBalance, IFNULL(FBeenClosed, 0), "
                                          "FPeriod FROM %1%2 ORDER BY FDate, FOrderID")
                               .arg(table, where));
    if (!rows)
        return rows.error();
    rows->bindAll(params);
    auto update = db.prepare(QStringLiteral("UPDATE %1 SET FBalance = ? WHERE rowid = ?").arg(table));
    if (!update)
        return update.error();
    Money running = out.opening;
    Result<void> failure;
    // A row that already holds the value is not written, so a second pass over an unchanged
    // journal writes nothing for it. A stored Null is not the same as 0 and gets written. An error
    // is kept in `failure` for the check after the walk.
    auto setBalance = [&](std::int64_t rowid, const Value& stored, Money value) {
        if (!stored.isNull() && stored.toMoney() == value)
            return true;
        update->bindAll({value, rowid});
        auto r = update->exec();
        update->reset();
        if (!r) {
            failure = r.error();
            return false;
        }
        ++out.balancesWritten;
        return true;
    };
    auto walked = rows->forEach([&] {
        // The callback has no way to end the walk, so after a failure the remaining rows are
        // passed over.
        if (!failure.ok())
            return;
        ++out.rowsRead;
        if (progress)
            progress(u(kCheckingBalancesText), out.rowsRead, *count);
        const QDate date = rows->getDate(1);
        // Rows before yearStart count towards progress but are neither changed nor added to the
        // running balance.
        if (date < bounds->yearStart)
            return;
        const std::int64_t rowid = rows->getInt(0);
        const Value stored = rows->value(4);
        // These rows leave `running` alone too: with a start period of 4, a row of period 3 is set
        // to 0 and its amounts do not reach the rows after it.
        if (bank && startPeriod > 0 && rows->getInt(6) < startPeriod) {
            setBalance(rowid, stored, Money());
            return;
        }
        // Debits add and credits subtract: from an opening of 100, a debit of 50 gives 150 and a
        // credit of 30 after it gives 120.
        const Money next = running + rows->getMoney(2) - rows->getMoney(3);
        // A closed row keeps its balance; one closed before it had any
        // gets the running one.
        if (!rows->getBool(5) || stored.isNull())
            setBalance(rowid, stored, next);
        // Taken over for closed rows as well. If a closed row keeps a stored 140 while 150 was
        // computed, the next row continues from 150.
        running = next;
    });
    if (!walked)
        return walked.error();
    if (!failure.ok())
        return failure.error();
    // Ends the read before the commit, so no statement is still walking the table when the
    // transaction closes.
    rows->reset();
    if (auto c = tx.commit(); !c)
        return c.error();
    return out;
}

// Tries keys until one has no display rows: if 7 is taken, the search goes on from 8. A lookup
// that fails also ends the loop and returns the key at hand.
std::int32_t NewJournalViewKey(Db& scratch) {
    std::int32_t key = db::NewScratchKey(QStringLiteral("BankJnl"), scratch);
    for (;;) {
        auto used = scratch.scalar(QStringLiteral("SELECT 1 FROM TRCashBankJnlShow WHERE FUID = ? LIMIT 1"), {key});
        if (!used || used->isMissing())
            return key;
        key = db::NewScratchKeyFrom(QStringLiteral("BankJnl"), scratch, key + 1);
    }
}

// Runs without a transaction of its own; within startAfresh() both deletes fall under the
// writer's.
Result<void> DeleteJournalViewRows(Db& scratch, std::int32_t key) {
    for (const char* table : {"TRCashBankJnlTemp", "TRCashBankJnlShow"})
        if (auto r = scratch.exec(QStringLiteral("DELETE FROM %1 WHERE FUID = ?").arg(QLatin1String(table)), {key});
            !r)
            return r.error();
    return {};
}

// Fills the key's display rows: the opening row, the journal rows with a total after each day and
// period, and the grand total. Nothing of the new view is visible under the key until the commit
// at the end.
Result<JournalViewResult> BuildJournalView(Db& db, Db& scratch, std::int32_t key, const JournalFilter& f,
                                           const JournalProgress& progress) {
    JournalViewResult out;
    const JournalRange range = ResolveJournalRange(db, f);
    out.caption = range.caption;
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    const QDate yearStart = db::PeriodDate(db, prefs->currentYear, 1, 1);

    // The pass commits on its own, so corrected balances stay in the journal even if building the
    // view fails later.
    auto pass = RunBalancePass(db, f.kind, f.account, f.currency, range.balanceFrom, progress);
    if (!pass)
        return pass.error();
    out.balancesWritten = pass->balancesWritten;
    // The pass does not compute rows before the current year, so a range that starts there opens
    // at 0.
    out.opening = range.start < yearStart ? Money() : pass->opening;
    if (range.balanceFrom != range.start && range.start >= yearStart) {
        // The pass ran from further back; the opening row stays the balance
        // at the range start.
        auto bounds = ReadBalancePassBounds(db, range.start);
        if (!bounds)
            return bounds.error();
        auto opening = JournalBalanceAt(db, f.kind, f.account, f.currency, bounds->passStart, -1);
        if (!opening)
            return opening.error();
        out.opening = *opening;
    }

    Params params;
    const QString w = rowCondition(f, range, params);
    const QString table = JournalTable(f.kind);
    auto count = countOf(db, QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, w), params);
    if (!count)
        return count.error();
    if (progress)
        progress(u(kBuildingJournalText), 0, *count);
    auto rows = db.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY FDate, FOrderID")
                               .arg(sourceColumns(f.kind), table, w));
    if (!rows)
        return rows.error();
    rows->bindAll(params);

    RowWriter writer(scratch, key);
    if (auto r = writer.startAfresh(); !r)
        return r.error();
    const bool bank = f.kind == JournalKind::Bank;
    // Written whatever the filter finds. A view without matching rows consists of this row alone,
    // with displayRows 1 and shownRows 0.
    if (auto r = writer.summary(range.openingText, Money(), Money(), out.opening, bank); !r)
        return r.error();

    // A row is added to all three sums; total() clears just the one it has written, so the period
    // and grand totals run on past a day's end.
    struct Sums {
        Money debit, credit;
    } day, period, grand;
    QDate lastDate;
    Value lastPeriod;
    Money lastBalance;
    Result<void> failure;
    // Writes a total row with the balance of the last journal row copied, so it must run before
    // lastBalance moves on to the next row.
    auto total = [&](const char* text, Sums& s) {
        if (!failure.ok())
            return;
        if (auto r = writer.summary(u(text), s.debit, s.credit, lastBalance, bank); !r)
            failure = r.error();
        s = Sums{};
    };
    auto walked = rows->forEach([&] {
        if (!failure.ok())
            return;
        const QDate date = rows->getDate(0);
        const Value periodValue = rows->value(2);
        // The totals of the previous group are written before the new row is copied or added.
        // Going from 31 January to 1 February, with the period changing too, gives the day total
        // first and then the period total. Ahead of the first row there is no group to close.
        if (out.shownRows > 0) {
            if (date != lastDate)
                total(kDayTotalText, day);
            if (!(periodValue == lastPeriod))
                total(kPeriodTotalText, period);
        }
        if (!failure.ok())
            return;
        if (auto r = writer.copy(*rows, kSourceColumnCount); !r) {
            failure = r.error();
            return;
        }
        // Positions in sourceColumns(); a column put in ahead of them shifts these indexes and the
        // balance's 12.
        const Money debit = rows->getMoney(10), credit = rows->getMoney(11);
        for (Sums* s : {&day, &period, &grand}) {
            s->debit += debit;
            s->credit += credit;
        }
        lastDate = date;
        lastPeriod = periodValue;
        lastBalance = rows->getMoney(12);  // a Null balance counts 0
        ++out.shownRows;
        if (progress)
            progress(u(kBuildingJournalText), out.shownRows, *count);
    });
    if (!walked)
        return walked.error();
    if (!failure.ok())
        return failure.error();
    rows->reset();
    // The walk closes a group when the next row differs, so the last day and period are closed
    // here. Two rows of one day with debits of 100 and 50 give totals of 150, and 6 display rows
    // in all: the opening, the two rows and three totals.
    if (out.shownRows > 0) {
        total(kDayTotalText, day);
        total(kPeriodTotalText, period);
        total(kGrandTotalText, grand);
        if (!failure.ok())
            return failure.error();
    }
    // Includes the opening and total rows, while shownRows counts journal rows.
    out.displayRows = writer.written();
    if (auto c = writer.commit(); !c)
        return c.error();
    return out;
}

// Lists the bank rows dated before the cashier's start date. No balance pass runs, so balances
// appear as stored, and with no opening or total rows displayRows equals shownRows.
Result<JournalViewResult> BuildOpeningItemsView(Db& db, Db& scratch, std::int32_t key, const QString& account,
                                                const QString& currency) {
    JournalViewResult out;
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    auto rows = db.prepare(QStringLiteral("SELECT %1 FROM TRBankJnl WHERE FAcctID = ? AND FCyID = ? AND FDate < ? "
                                          "ORDER BY FDate, FOrderID")
                               .arg(sourceColumns(JournalKind::Bank)));
    if (!rows)
        return rows.error();
    // Without a valid start date Null is bound; no date compares as less than Null, so the view is
    // built empty.
    rows->bindAll({account, currency, start->isValid() ? Value(*start) : Value::null()});
    RowWriter writer(scratch, key);
    if (auto r = writer.startAfresh(); !r)
        return r.error();
    Result<void> failure;
    auto walked = rows->forEach([&] {
        if (!failure.ok())
            return;
        if (auto r = writer.copy(*rows, kSourceColumnCount); !r)
            failure = r.error();
        else
            ++out.shownRows;
    });
    if (!walked)
        return walked.error();
    if (!failure.ok())
        return failure.error();
    rows->reset();
    out.displayRows = writer.written();
    if (auto c = writer.commit(); !c)
        return c.error();
    return out;
}

// --- reading ---------------------------------------------------------------

JournalViewReader::JournalViewReader(Db& scratch, std::int32_t key) : m_scratch(scratch), m_key(key) {}

// Defaulted here, where Query is a complete type, as destroying the pointer to it requires.
JournalViewReader::~JournalViewReader() = default;

// Counts opening and total rows too; a failed read counts as 0.
int JournalViewReader::count() {
    auto v = m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM TRCashBankJnlShow WHERE FUID = ?"), {m_key});
    return v ? int(v->toInt()) : 0;
}

// Reads one display row by FID, from 0. The statement is prepared at the first call and kept for
// the later ones. An unknown FID, a failed prepare and a failed read all come back with `found`
// false, so the caller cannot tell them apart here.
JournalDisplayRow JournalViewReader::row(int fid) {
    JournalDisplayRow r;
    if (!m_query) {
        auto q = m_scratch.prepare(
            QStringLiteral("SELECT FDate, FOrderID, FPeriod, FGroup, FNum, FEntryID, FAcctID, FCyID, FSettleCode, "
                           "FSettleNo, FDebit, FCredit, FBalance, FHandler, FExp, FChecked, FAutoChecked, "
                           "FSettleDate, FBeenClosed FROM TRCashBankJnlShow WHERE FUID = ? AND FID = ?"));
        if (!q)
            return r;
        m_query = std::make_unique<Query>(std::move(*q));
    }
    m_query->bindAll({m_key, fid});
    if (m_query->next().valueOr(false)) {
        r.found = true;
        r.date = m_query->getDate(0);
        r.order = m_query->value(1);
        r.period = m_query->value(2);
        r.group = m_query->getText(3);
        r.number = m_query->value(4);
        r.entry = m_query->value(5);
        // The arguments follow the SELECT from column 6, and the second call goes on from 13; a
        // change to the column list has to be made here as well. The balance between them is kept
        // as a Value, so Null stays distinct from 0.
        ReadColumns(*m_query, 6, r.account, r.currency, r.settleCode, r.settleNo, r.debit, r.credit);
        r.balance = m_query->value(12);
        ReadColumns(*m_query, 13, r.handler, r.description, r.checked, r.autoChecked, r.settleDate, r.closed);
    }
    m_query->reset();
    return r;
}

// Opening and total rows have no date and so get no direction; neither do rows before the
// cashier's start. Otherwise a negative balance is 贷, a positive one 借 and zero 平.
QString BalanceDirectionText(const JournalDisplayRow& r, const QDate& cashierStart) {
    if (!r.date.isValid() || (cashierStart.isValid() && r.date < cashierStart))
        return QString();
    const Money b = r.balance.toMoney();
    if (b.isZero())
        return u("平");
    return u(b.isNegative() ? "贷" : "借");
}

// Entries of a numbered voucher are stored from 0 and shown from 1: stored 0 under voucher 12
// shows as "1". Without a number, or with number 0, the stored entry is shown unchanged.
QString EntryNumberText(const Value& number, const Value& entry) {
    if (entry.isMissing())
        return QString();
    if (number.isMissing() || number.toInt() == 0)
        return entry.toText();
    return QString::number(entry.toInt() + 1);
}

int ShownEntryNumber(int number, int storedEntry) {
    return number != 0 ? storedEntry + 1 : storedEntry;
}

// The reverse of ShownEntryNumber(): under a numbered voucher, shown 3 is stored as 2. A shown 0
// is held at 0 and does not become -1.
int StoredEntryNumber(int number, int shownEntry) {
    return number != 0 ? std::max(shownEntry - 1, 0) : shownEntry;
}

// A group is enough by itself. A number without a group counts only where voucher groups are not
// in use, and then it has to be above 0.
bool NamesVoucher(const QString& group, const Value& number, bool voucherGroups) {
    if (!group.trimmed().isEmpty())
        return true;
    return !voucherGroups && !number.isMissing() && number.toInt() > 0;
}

// Returns 11 cells for cash and 15 for bank, which adds the mark, the settlement date, code and
// number. The two lists are in display order and have to be changed together with the columns they
// fill.
QStringList JournalRowCells(JournalKind kind, const JournalDisplayRow& r, const QDate& cashierStart,
                            bool voucherGroups) {
    auto text = [](const Value& v) { return v.isMissing() ? QString() : v.toText(); };
    // A voucher without group (a set without voucher groups) shows its
    // number alone; a row that names no voucher shows nothing.
    QString voucher, entry;
    if (NamesVoucher(r.group, r.number, voucherGroups)) {
        const bool noGroup = r.group.trimmed().isEmpty();
        // Group 记 with number 12 gives 记-12.
        voucher = noGroup ? text(r.number) : r.group + u("-") + text(r.number);
        entry = EntryNumberText(r.number, r.entry);
    }
    // Both amounts when both are given, else only the side that is.
    QString debit, credit;
    // With both amounts zero the credit cell gets the text of 0 and the debit cell stays empty.
    if (!r.debit.isZero() && !r.credit.isZero()) {
        debit = books::AmountText(r.debit);
        credit = books::AmountText(r.credit);
    } else if (r.debit.isZero()) {
        credit = books::AmountText(r.credit);
    } else {
        debit = books::AmountText(r.debit);
    }
    const Money balance = r.balance.toMoney();
    // The sign is carried by the direction cell: a balance of -250 shows as 贷 and the amount of
    // 250.
    const QString absolute = books::AmountText(balance.isNegative() ? -balance : balance);
    const QString direction = BalanceDirectionText(r, cashierStart);
    const QString date = common::FormatDate(r.date);
    if (kind != JournalKind::Bank)
        return {date,  text(r.order), text(r.period), r.description, voucher, entry,
                debit, credit,        direction,      absolute,      r.handler};
    // `checked` wins over `autoChecked`, so a row with both shows "**".
    QString mark;
    if (r.checked)
        mark = QStringLiteral("**");
    else if (r.autoChecked)
        mark = QStringLiteral("*");
    return {mark,    date,  common::FormatDate(r.settleDate), text(r.order), text(r.period), r.description,
            voucher, entry, r.settleCode,                     r.settleNo,    debit,          credit,
            direction, absolute, r.handler};
}

}  // namespace qb::cashier
