/*
 * Keeps bank statement lines in the table TRBankChkNote: saves, deletes and lists them, works out
 * their running balances and turns them into display cells. A row is found by account, currency,
 * date and order number, through one shared WHERE text and its parameter list, and full rows come
 * back through one shared column list and reader. Save, delete and the balance pass open a write
 * transaction before they look at the rows they judge, so check and write belong together. The
 * balance is stored per row, so a change to one line leaves later balances as they were until
 * RunStatementBalancePass walks them in date and order sequence.
 */
#include "cashier/statement_lines.h"

#include "books/balances/balance_books.h"
#include "cashier/cashier_prefs.h"
#include "common/date_helpers.h"
#include "common/text_helpers.h"
#include "db/calendar.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"
#include "platform/sql/read_columns.h"

#include <algorithm>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

LineOutcome outcome(LineOutcome::Kind kind, const QString& text, LineField focus = LineField::None) {
    LineOutcome o;
    o.kind = kind;
    o.message = text;
    o.focus = focus;
    return o;
}

LineOutcome failed() {
    return outcome(LineOutcome::Kind::Failed, u(kLineSaveFailedText));
}

// An old key without a date counts as today and an old order of 0 as 1, so an entry with such a
// blank old key is unchanged while it stands at today, order 1. Account and currency differ only
// if more than their letter case does.
bool keyChanged(const StatementLineEntry& e) {
    const QDate oldDate = e.oldKey.date.isValid() ? e.oldKey.date : QDate::currentDate();
    const int oldOrder = e.oldKey.order != 0 ? e.oldKey.order : 1;
    return e.key.account.compare(e.oldKey.account, Qt::CaseInsensitive) != 0 ||
           e.key.currency.compare(e.oldKey.currency, Qt::CaseInsensitive) != 0 || e.key.date != oldDate ||
           e.key.order != oldOrder;
}

// An empty text is stored as one space, so number, handler and summary are not written as empty
// strings.
QString blankAsSpace(const QString& text) {
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

// readLine picks these columns by position, 0 (FAcctID) to 19 (FVEntryID); a column added or moved
// here must be moved there too. IFNULL makes an unset flag read as 0.
const char kLineColumns[] =
    "FAcctID, FCyID, FDate, FOrderID, FPeriod, FSettleCode, FSettleNo, FDC, FAmount, FBalance, FHandler, FExp, "
    "IFNULL(FChecked, 0), IFNULL(FAutoChecked, 0), IFNULL(FBeenClosed, 0), FCheckedDate, FVPeriod, FVGroup, FVNum, "
    "FVEntryID";

// The balance and the four voucher columns stay raw Values, so a null remains distinguishable from
// 0 or an empty text. The query must stand on a row and select kLineColumns first.
StatementLine readLine(const Query& q) {
    StatementLine l;
    ReadColumns(q, 0, l.key.account, l.key.currency, l.key.date, l.key.order);
    l.period = int(q.getInt(4));
    l.settleCode = SettleCodeOf(q.getText(5));
    ReadColumns(q, 6, l.settleNo, l.dc, l.amount);
    l.balance = q.value(9);
    ReadColumns(q, 10, l.handler, l.description, l.checked, l.autoChecked, l.closed, l.checkedDate);
    l.vPeriod = q.value(16);
    l.vGroup = q.value(17);
    l.vNum = q.value(18);
    l.vEntry = q.value(19);
    return l;
}

// Holds four placeholders that keyParams fills in the same order. It goes at the end of a
// statement, so parameters for earlier placeholders must come before the key's.
const char kByKey[] = " WHERE FAcctID = ? AND FCyID = ? AND FDate = ? AND FOrderID = ?";

Params keyParams(const StatementKey& k) {
    return {k.account, k.currency, k.date, k.order};
}

}  // namespace

// Blank input and the "no code" text both become null, so the table has one form for a line
// without a settlement code.
Value StoredSettleCode(const QString& chosen) {
    const QString code = SettleCodeOf(chosen.trimmed());
    return code.isEmpty() ? Value::null() : Value(code);
}

// Undoes the "no code" text on reading; the match is exact, which is why StoredSettleCode trims
// before calling it.
QString SettleCodeOf(const QString& stored) {
    return stored == u(kNoSettleCodeText) ? QString() : stored;
}

// The automatic flag is tested first, so a line with both flags set shows one star, not two.
QString ReconciliationMark(bool checked, bool autoChecked) {
    if (autoChecked)
        return QStringLiteral("*");
    if (checked)
        return QStringLiteral("**");
    return QString();
}

// A line with both amounts 0 passes if its balance is not 0; SaveStatementLine then stores it as a
// debit of 0. Run this before saving: the save does not repeat these tests, and with both sides
// given it would keep the credit alone.
LineOutcome CheckStatementLine(const StatementLineEntry& e) {
    if (e.debit.isZero() && e.credit.isZero() && e.balance.isZero())
        return outcome(LineOutcome::Kind::Refused, common::WrapText(u(kLineBothZeroText), 34), LineField::Credit);
    if (!e.debit.isZero() && !e.credit.isZero())
        return outcome(LineOutcome::Kind::Refused, common::WrapText(u(kLineBothGivenText), 34), LineField::Credit);
    return {};
}

// Checks run in order: key free, old row still there, day open, period found. A return before the
// commit leaves the table unchanged.
LineOutcome SaveStatementLine(Db& db, const StatementLineEntry& e) {
    WriteTransaction tx(db);
    if (!tx.active())
        return failed();

    // A change that keeps its key skips this test, since it would find its own row and be refused
    // as a clash.
    if (!e.modify || keyChanged(e)) {
        auto taken = db.scalar(QStringLiteral("SELECT 1 FROM TRBankChkNote") + QLatin1String(kByKey), keyParams(e.key));
        if (!taken)
            return failed();
        if (!taken->isMissing())
            return outcome(LineOutcome::Kind::Refused, u(kLineKeyClashText), LineField::Order);
    }

    // The closed flag is read from the table, not taken from the entry, because the row may have
    // been closed since the window loaded it.
    bool storedClosed = false;
    if (e.modify) {
        auto there = db.scalar(QStringLiteral("SELECT IFNULL(FBeenClosed, 0) FROM TRBankChkNote") +
                                   QLatin1String(kByKey),
                               keyParams(e.oldKey));
        if (!there)
            return failed();
        if (there->isMissing())
            return outcome(LineOutcome::Kind::RowGone, u(kLineNotFoundText));
        storedClosed = there->toBool();
    }
    // A closed day takes no new line and no open line moved onto it; a
    // closed line changed in place stays.
    const bool moved = !e.modify || e.key.date != e.oldKey.date;
    // Opening items are exempt, and so is a change that keeps the date, even if its order number
    // changes. With a close on 31 January, a new line of 31 January is refused and one of 1
    // February goes on; the date computed as setStart is let through even when closed.
    if (moved && !storedClosed && !e.openingItems) {
        auto prefs = ReadCashierPrefs(db);
        auto closedDate = CashierClosedDate(db);
        auto startPeriod = PrefValue(db, "FStartPeriod");
        if (!prefs || !closedDate || !startPeriod)
            return failed();
        const QDate setStart = db::PeriodDate(db, prefs->startYear, int(startPeriod->toInt()), 1);
        if (closedDate->isValid() && e.key.date <= *closedDate && e.key.date != setStart)
            return outcome(LineOutcome::Kind::Refused, u(kLineDateClosedText), LineField::Date);
    }

    // The period is derived from the date at each save, so a line moved to another date gets the
    // period that goes with it.
    auto period = db::ReadPeriodOfDate(db, e.key.date);
    if (!period)
        return outcome(LineOutcome::Kind::Failed, period.error().text);
    const bool credit = !e.credit.isZero();
    // These twelve values serve both statements below, so their order must match the INSERT column
    // list and the UPDATE's SET list alike. The table keeps one amount and a side: a debit of 200
    // becomes "D" and 200.
    Params values{e.key.account,
                  e.key.currency,
                  e.key.date,
                  e.key.order,
                  *period,
                  StoredSettleCode(e.settleCode),
                  blankAsSpace(e.settleNo),
                  credit ? QStringLiteral("C") : QStringLiteral("D"),
                  credit ? e.credit : e.debit,
                  e.balance,
                  blankAsSpace(e.handler),
                  blankAsSpace(e.description)};
    Result<int> written = 0;
    if (!e.modify) {
        // Thirteenth value, FBeenClosed: a new line starts open.
        values.emplace_back(false);
        written = db.exec(QStringLiteral("INSERT INTO TRBankChkNote (FAcctID, FCyID, FDate, FOrderID, FPeriod, "
                                         "FSettleCode, FSettleNo, FDC, FAmount, FBalance, FHandler, FExp, FChecked, "
                                         "FAutoChecked, FBeenClosed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)"),
                          values);
    } else {
        // The old key follows the twelve new values, because the UPDATE must find the row where it
        // was before its key changed. Reconciliation flags, closed flag and voucher link are not
        // in the SET list and so survive.
        for (const Value& v : keyParams(e.oldKey))
            values.emplace_back(v);
        written = db.exec(QStringLiteral("UPDATE TRBankChkNote SET FAcctID = ?, FCyID = ?, FDate = ?, FOrderID = ?, "
                                         "FPeriod = ?, FSettleCode = ?, FSettleNo = ?, FDC = ?, FAmount = ?, "
                                         "FBalance = ?, FHandler = ?, FExp = ?") +
                              QLatin1String(kByKey),
                          values);
    }
    if (written && tx.commit())
        return outcome(LineOutcome::Kind::Saved, QString());
    // Another workstation took the key between the check and the write.
    tx.rollback();
    if (!written && written.error().code == DbErrc::DuplicateKey)
        return outcome(LineOutcome::Kind::Refused, u(kLineKeyClashText), LineField::Order);
    return failed();
}

// Takes the balance just before the line, hence order - 1, and applies the line with the pass's
// signs: credit adds, debit subtracts. With 1000 before it, a debit of 200 gives 800. Nothing is
// written.
Result<Money> StatementBalancePreview(Db& db, const QString& account, const QString& currency, const QDate& date,
                                      int order, Money debit, Money credit) {
    auto before = JournalBalanceAt(db, JournalKind::Statement, account, currency, date, order - 1);
    if (!before)
        return before.error();
    return *before + credit - debit;
}

// A key without a row is a success holding an empty optional; an error means the query itself
// failed.
Result<std::optional<StatementLine>> ReadStatementLine(Db& db, const StatementKey& key) {
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM TRBankChkNote").arg(QLatin1String(kLineColumns)) +
                        QLatin1String(kByKey));
    if (!q)
        return q.error();
    q->bindAll(keyParams(key));
    auto row = q->next();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<StatementLine>();
    return std::optional<StatementLine>(readLine(*q));
}

// Reconciled is tested before closed, so closedAllowed lifts the closed refusal but never the
// reconciled one. A refusal is a successful result that names its reason; errors are kept for
// database failures.
Result<LineDeletion> DeleteStatementLine(Db& db, const StatementKey& key, bool closedAllowed) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto line = ReadStatementLine(db, key);
    if (!line)
        return line.error();
    if (!*line)
        return LineDeletion::Gone;
    if ((*line)->checked || (*line)->autoChecked)
        return LineDeletion::Reconciled;
    if ((*line)->closed && !closedAllowed)
        return LineDeletion::Closed;
    if (auto r = db.exec(QStringLiteral("DELETE FROM TRBankChkNote") + QLatin1String(kByKey), keyParams(key)); !r)
        return r.error();
    if (auto c = tx.commit(); !c)
        return c.error();
    return LineDeletion::Deleted;
}

// Rewrites the running balances of one account and currency from rangeStart on and returns how
// many rows were changed. With an opening balance of 1000, a debit of 200 and then a credit of 50
// store 800 and 850. A failure on any row returns before the commit, so the pass is kept whole or
// not at all.
Result<int> RunStatementBalancePass(Db& db, const QString& account, const QString& currency, const QDate& rangeStart) {
    auto bounds = ReadBalancePassBounds(db, rangeStart);
    if (!bounds)
        return bounds.error();
    const QDate passStart = bounds->passStart;
    auto startPeriodOf = PeriodOfDateOrNone(db, bounds->cashierStart);
    if (!startPeriodOf)
        return startPeriodOf.error();
    const int startPeriod = *startPeriodOf;

    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Order 0 asks for the balance ahead of the first line of passStart, so the walk can add that
    // day's lines without counting one twice.
    auto opening = JournalBalanceAt(db, JournalKind::Statement, account, currency, passStart, 0);
    if (!opening)
        return opening.error();
    auto rows = db.prepare(QStringLiteral("SELECT rowid, FDate, FDC, FAmount, FBalance, IFNULL(FBeenClosed, 0), "
                                          "FPeriod FROM TRBankChkNote WHERE FDate >= ? AND FAcctID = ? AND FCyID = ? "
                                          "ORDER BY FDate, FOrderID"));
    if (!rows)
        return rows.error();
    rows->bindAll({rangeStart, account, currency});
    auto update = db.prepare(QStringLiteral("UPDATE TRBankChkNote SET FBalance = ? WHERE rowid = ?"));
    if (!update)
        return update.error();
    Money running = *opening;
    int written = 0;
    Result<void> failure;
    // Rows that already hold the right balance are not written or counted, so a second pass over
    // unchanged lines returns 0. A null is written even when the value is 0.
    auto setBalance = [&](std::int64_t rowid, const Value& stored, Money value) {
        if (!stored.isNull() && stored.toMoney() == value)
            return;
        update->bindAll({value, rowid});
        auto r = update->exec();
        update->reset();
        if (!r)
            failure = r.error();
        else
            ++written;
    };
    // The callback cannot end the walk, so after a failed update the remaining rows are passed
    // over and the error is returned afterwards.
    auto walked = rows->forEach([&] {
        if (!failure.ok())
            return;
        const QDate date = rows->getDate(1);
        if (date < bounds->yearStart)
            return;
        const std::int64_t rowid = rows->getInt(0);
        const Value stored = rows->value(4);
        // Lines of a period before the cashier's start period get balance 0 and do not move the
        // running sum. A start period of 0 turns this off.
        if (startPeriod > 0 && rows->getInt(6) < startPeriod) {
            setBalance(rowid, stored, Money());
            return;
        }
        // Lines before the pass start are in the opening balance already.
        if (date < passStart)
            return;
        const Money amount = rows->getMoney(3);
        // A closed line's amount counts here even though its stored balance may be left alone;
        // otherwise the open lines after it would be off by that amount.
        running = rows->getText(2) == QLatin1String("D") ? running - amount : running + amount;
        // A closed line keeps its balance; one closed before it had any
        // (brought in by a file import and closed before the window listed
        // it again) gets the running one, as a journal row does.
        if (!rows->getBool(5) || stored.isNull())
            setBalance(rowid, stored, running);
    });
    if (!walked)
        return walked.error();
    if (!failure.ok())
        return failure.error();
    rows->reset();
    if (auto c = tx.commit(); !c)
        return c.error();
    return written;
}

// Covers lines dated strictly before the cashier start and gives 0 when no start date is set. The
// last condition skips balances that are already 0, so the count is of rows really changed.
Result<int> ZeroOpeningLineBalances(Db& db, const QString& account, const QString& currency) {
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    if (!start->isValid())
        return 0;
    return db.exec(QStringLiteral("UPDATE TRBankChkNote SET FBalance = 0 WHERE FAcctID = ? AND FCyID = ? AND "
                                  "FDate < ? AND (FBalance IS NULL OR FBalance <> 0)"),
                   {account, currency, *start});
}

namespace {

// The WHERE clause of the window's list, every value bound.
Result<void> listCondition(Db& db, const JournalFilter& f, bool openingItems, QString* whereOut, Params* paramsOut) {
    // Each condition added to the text must add its parameter at the same moment, since
    // placeholders are matched by position.
    QString where = QStringLiteral(" WHERE FAcctID = ? AND FCyID = ?");
    Params params{f.account, f.currency};
    if (openingItems) {
        auto start = CashierStartDate(db);
        if (!start)
            return start.error();
        where += QStringLiteral(" AND FDate < ?");
        // Without a start date the limit becomes 1 January 1900, so the opening list holds only
        // lines dated earlier instead of the whole table.
        params.emplace_back(start->isValid() ? Value(*start) : Value(QDate(1900, 1, 1)));
    } else {
        AppendBankRowConditions(f, ResolveJournalRange(db, f), f.style == RangeStyle::ByDays, f.settleCode, where,
                                params);
        // A direction other than 0 or 1 adds no condition and lists both sides.
        if (f.direction == 0)
            where += QStringLiteral(" AND FDC = 'D'");
        else if (f.direction == 1)
            where += QStringLiteral(" AND FDC = 'C'");
        // A bound of 0 means no bound: lower 100 with upper 0 lists amounts of 100 and more.
        if (!f.lower.isZero()) {
            where += QStringLiteral(" AND FAmount >= ?");
            params.emplace_back(f.lower);
        }
        if (!f.upper.isZero()) {
            where += QStringLiteral(" AND FAmount <= ?");
            params.emplace_back(f.upper);
        }
    }
    *whereOut = where;
    *paramsOut = params;
    return {};
}

}  // namespace

Result<std::vector<StatementLine>> ListStatementLines(Db& db, const JournalFilter& f, bool openingItems) {
    QString where;
    Params params;
    if (auto c = listCondition(db, f, openingItems, &where, &params); !c)
        return c.error();
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM TRBankChkNote").arg(QLatin1String(kLineColumns)) + where +
                        QStringLiteral(" ORDER BY FDate, FOrderID"));
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<StatementLine> lines;
    auto walked = q->forEach([&] { lines.push_back(readLine(*q)); });
    if (!walked)
        return walked.error();
    return lines;
}

// Uses the same condition and order as ListStatementLines, so on an unchanged table the two
// results match position by position. A caller can hold just the ids and fetch single rows through
// StatementLineReader.
Result<std::vector<std::int64_t>> ListStatementLineIds(Db& db, const JournalFilter& f, bool openingItems) {
    QString where;
    Params params;
    if (auto c = listCondition(db, f, openingItems, &where, &params); !c)
        return c.error();
    auto q = db.prepare(QStringLiteral("SELECT rowid FROM TRBankChkNote") + where +
                        QStringLiteral(" ORDER BY FDate, FOrderID"));
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<std::int64_t> ids;
    auto walked = q->forEach([&] { ids.push_back(q->getInt(0)); });
    if (!walked)
        return walked.error();
    return ids;
}

StatementLineReader::StatementLineReader(Db& db) : m_db(db) {}
StatementLineReader::~StatementLineReader() = default;

// The query is prepared at the first call and reused. A database failure and a row deleted
// meanwhile both give nullopt, so the caller cannot tell them apart.
std::optional<StatementLine> StatementLineReader::line(std::int64_t rowid) {
    if (!m_query) {
        auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM TRBankChkNote WHERE rowid = ?").arg(QLatin1String(kLineColumns)));
        if (!q)
            return std::nullopt;
        m_query = std::make_unique<Query>(std::move(*q));
    }
    m_query->reset();
    m_query->bind(1, rowid);
    auto row = m_query->next();
    std::optional<StatementLine> out;
    if (row && *row)
        out = readLine(*m_query);
    // Resetting after the read as well keeps the statement from staying open on the row between
    // calls.
    m_query->reset();
    return out;
}

// The cells follow a fixed column order that the caller's headings must share. A line's amount
// fills either the debit or the credit cell, and the other stays empty.
QStringList StatementLineCells(const StatementLine& l, const QDate& cashierStart) {
    auto text = [](const Value& v) { return v.isMissing() ? QString() : v.toText(); };
    const Money balance = l.balance.toMoney();
    QString direction;
    // The balance's sign is shown as a word and the amount without it: -300 gives "借" and 300, 0
    // gives "平". Lines before the cashier start get no word.
    if (!(cashierStart.isValid() && l.key.date < cashierStart))
        direction = balance.isZero() ? u("平") : balance.isNegative() ? u("借") : u("贷");
    // A null or empty voucher group means no voucher is linked; the voucher number and entry cells
    // are then blank, so no lone "-" appears.
    const bool linked = !l.vGroup.isMissing() && !l.vGroup.toText().isEmpty();
    return {l.mark(),
            common::FormatDate(l.key.date),
            QString::number(l.key.order),
            QString::number(l.period),
            l.description,
            l.settleCode,
            l.settleNo,
            l.isDebit() ? books::AmountText(l.amount) : QString(),
            l.isDebit() ? QString() : books::AmountText(l.amount),
            direction,
            books::AmountText(balance.isNegative() ? -balance : balance),
            l.handler,
            text(l.vPeriod),
            linked ? l.vGroup.toText() + u("-") + text(l.vNum) : QString(),
            linked ? EntryNumberText(l.vNum, l.vEntry) : QString()};
}

}  // namespace qb::cashier
