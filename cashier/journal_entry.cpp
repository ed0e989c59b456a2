/*
 * Checks one row of the cash or bank journal and writes it to its table. The checks on the values
 * work against a JournalEntryRules snapshot, so an import reads the rules once and tests many rows
 * against them, while the dialog goes through CheckJournalEntry, which reads them anew.
 * SaveJournalEntry does not repeat those checks and so has to come after them; it tests what
 * depends on stored rows, inside the transaction that also writes. Results travel back as an
 * EntryOutcome, which carries the text to show and, for some refusals, the box to focus and a
 * corrected date or order number.
 */
#include "cashier/journal_entry.h"

#include "books/shell/book_settings.h"
#include "cashier/cashier_close.h"
#include "cashier/cashier_prefs.h"
#include "cashier/statement_lines.h"
#include "common/text_helpers.h"
#include "db/calendar.h"
#include "platform/sql/db.h"
#include "platform/sql/db_error.h"

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

EntryOutcome refused(const QString& text, EntryField focus) {
    EntryOutcome o;
    o.kind = EntryOutcome::Kind::Refused;
    o.message = text;
    o.focus = focus;
    return o;
}

EntryOutcome failed(const QString& text) {
    EntryOutcome o;
    o.kind = EntryOutcome::Kind::Failed;
    o.message = text;
    return o;
}

bool isBank(const JournalEntry& e) {
    return e.kind == JournalKind::Bank;
}

// The voucher link is checked only with the option on and a group chosen.
bool checksLink(Db& db, const JournalEntry& e) {
    return books::OptionValue(db, kCheckLinkOption, false).toBool() && e.groupChosen && !e.firstGroup;
}

// The order number proposed after a key clash: the day's next free one.
int freshOrder(Db& db, const JournalEntry& e) {
    // A failed read or a result below 1 falls back to 1, so the order box still gets a usable
    // number.
    auto next = NextJournalOrderId(db, e.kind, e.date);
    return next && *next > 0 ? *next : 1;
}

// The queries passed in select the constant 1, so a missing value means that no row matched and a
// failed query stays distinct from "not there".
Result<bool> exists(Db& db, const QString& sql, const Params& params) {
    auto v = db.scalar(sql, params);
    if (!v)
        return v.error();
    return !v->isMissing();
}

// Codes are compared without regard to case, so "a01" against "A01" alone is no new key and the
// clash query, which could find the row itself, is skipped. An old order of 0 counts as 1 and an
// invalid old date as today: old order 0 with 1 in the box is unchanged.
bool keyChanged(const JournalEntry& e) {
    const QDate oldDate = e.oldDate.isValid() ? e.oldDate : QDate::currentDate();
    const int oldOrder = e.oldOrder != 0 ? e.oldOrder : 1;
    return e.account.compare(e.oldAccount, Qt::CaseInsensitive) != 0 ||
           e.currency.compare(e.oldCurrency, Qt::CaseInsensitive) != 0 || e.date != oldDate || e.order != oldOrder;
}

// The caption of the list's first entry is not stored as a group: the cash journal gets a single
// blank in its place, the bank journal an empty text.
QString storedGroup(const JournalEntry& e) {
    if (e.firstGroup)
        return isBank(e) ? QString() : QStringLiteral(" ");
    return e.group;
}

Value orNull(const QString& text) {
    return Value(text);
}

// The fields every save writes, in the order of `columns`.
void rowValues(const JournalEntry& e, int period, QStringList& columns, Params& values) {
    // Column and value are appended together, because the n-th placeholder of the statement takes
    // the n-th value. A column added without its value would shift the ones after it.
    auto put = [&](const char* column, const Value& v) {
        columns << QString::fromLatin1(column);
        values.emplace_back(v);
    };
    put("FAcctID", e.account);
    put("FCyID", e.currency);
    put("FDate", e.date);
    put("FOrderID", e.order);
    put("FPeriod", period);
    if (!isBank(e)) {
        put("FGroup", storedGroup(e));
        put("FNum", e.number);
        put("FEntryID", e.entry);
    } else if (!e.groupChosen) {
        put("FGroup", QString());
        put("FNum", Value::null());
    } else {
        put("FGroup", storedGroup(e));
        // The bank journal narrows both numbers to 16 bits; values up to 32767 pass unchanged.
        put("FNum", int(std::int16_t(e.number)));
        put("FEntryID", int(std::int16_t(e.entry)));
    }
    put("FDebit", e.debit);
    put("FCredit", e.credit);
    put("FHandler", orNull(e.handler));
    put("FExp", orNull(e.description));
    if (isBank(e)) {
        // An empty or invalid settlement date is stored as null.
        put("FSettleDate", e.settleDate.isValid() ? Value(e.settleDate) : Value::null());
        // "(无)" is a choice like any other: the row keeps no method, and the
        // number box is stored as it stands (a modified row that had a
        // method loses it; the reconciliation matches on both).
        put("FSettleCode", StoredSettleCode(e.settleNone ? QString() : e.settleCode));
        put("FSettleNo", e.settleNo);
    }
}

}  // namespace

QString OpenPeriodsText(bool cash, int firstOpenPeriod) {
    return u("期间[") + QString::number(firstOpenPeriod) + u("]没有扎账，只能输入本期或下期期间") +
           u(cash ? "现金日记账" : "银行存款日记账");
}

QString LastPeriodOfYearText(bool cash, int firstOpenPeriod) {
    return u("期间[") + QString::number(firstOpenPeriod) + u("]为本年年度最后会计期间且没有扎账，只能输入本期") +
           u(cash ? "现金日记账" : "银行存款日记账");
}

Result<JournalEntryRules> ReadJournalEntryRules(Db& db, JournalKind kind) {
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    JournalEntryRules r;
    r.kind = kind;
    r.periodsPerYear = prefs->periodsPerYear;
    // The bank and the cash journal are closed separately, so the last closed period is asked for
    // the journal of this kind.
    auto closed = LastClosedCashierPeriod(db, prefs->currentYear, kind == JournalKind::Bank ? 2 : 1);
    if (!closed)
        return closed.error();
    r.lastClosed = *closed;
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    r.cashierStart = *start;
    r.checkLink = books::OptionValue(db, kCheckLinkOption, false).toBool();
    return r;
}

// Only the period after the last closed one and the next may take rows (the
// next only when the year has it).
bool OutsideOpenPeriods(const JournalEntryRules& rules, int datePeriod) {
    // With period 3 closed, periods 4 and 5 take rows and 6 is outside. With 11 closed in a year
    // of 12, only 12 is left and 13 is outside. Periods up to the closed one are not refused here;
    // SaveJournalEntry handles them by the closed date.
    const int d = rules.lastClosed;
    return datePeriod > d + 2 || (datePeriod == d + 2 && d + 1 == rules.periodsPerYear);
}

// The first rule broken decides the message and the focus, so the order of the tests is visible to
// the user.
EntryOutcome CheckJournalEntryAgainst(const JournalEntryRules& rules, const JournalEntry& e, int datePeriod) {
    const bool cash = !isBank(e);
    if (OutsideOpenPeriods(rules, datePeriod)) {
        const int first = rules.lastClosed + 1;
        // With period 3 closed, first is 4 and a date in period 6 exceeds 5, which gives the
        // general text. With 11 closed of 12, first is 12 and period 13 does not exceed 13, which
        // gives the text for the year's last period.
        return refused(datePeriod > first + 1 ? OpenPeriodsText(cash, first) : LastPeriodOfYearText(cash, first),
                       EntryField::Date);
    }

    const QDate& start = rules.cashierStart;
    // The start day itself is allowed for cash. Without a valid start date neither this rule nor
    // the next applies.
    if (cash && start.isValid() && e.date < start)
        return refused(u(kBeforeStartText), EntryField::Date);
    // Opening items must lie strictly before the start day. Ordinary bank rows are not compared
    // with the start date here.
    if (!cash && e.openingItems && start.isValid() && e.date >= start)
        return refused(u(kOpeningAfterStartText), EntryField::Date);

    if (e.debit.isZero() && e.credit.isZero())
        return refused(common::WrapText(u(kBothZeroText), 34), EntryField::Debit);
    if (!e.debit.isZero() && !e.credit.isZero())
        return refused(common::WrapText(u(kBothGivenText), 34), EntryField::Debit);

    if (cash && rules.checkLink && e.groupChosen && !e.firstGroup && e.number < 1)
        return refused(u(kNumberBelowOneText), EntryField::Number);
    // A default outcome has the kind Passed.
    return {};
}

EntryOutcome CheckJournalEntry(Db& db, const JournalEntry& e) {
    auto rules = ReadJournalEntryRules(db, e.kind);
    if (!rules)
        return failed(u(kSaveFailedText));
    auto datePeriod = db::ReadPeriodOfDate(db, e.date);
    if (!datePeriod)
        return failed(datePeriod.error().text);
    EntryOutcome o = CheckJournalEntryAgainst(*rules, e, *datePeriod);
    // The start-date rules also refuse with the focus on the date, but only a date outside the
    // open periods gets one to go back to, so the period is tested again instead of looking at the
    // focus.
    if (OutsideOpenPeriods(*rules, *datePeriod)) {
        // Outside the open periods: the date box goes back.
        if (e.modify) {
            o.resetDate = e.oldDate;
        } else {
            auto proposed = DefaultJournalDate(db, e.kind, e.openingItems);
            if (proposed)
                o.resetDate = *proposed;
        }
    }
    return o;
}

EntryOutcome SaveJournalEntry(Db& db, const JournalEntry& e) {
    const QString table = JournalTable(e.kind);
    WriteTransaction tx(db);
    if (!tx.active())
        return failed(u(kSaveFailedText));

    // An unchanged key is not looked up on a modify, since the query would find the row being
    // modified and report a clash with itself.
    if (!e.modify || keyChanged(e)) {
        auto taken = exists(db,
                            QStringLiteral("SELECT 1 FROM %1 WHERE FAcctID = ? AND FCyID = ? AND FDate = ? AND "
                                           "FOrderID = ?")
                                .arg(table),
                            {e.account, e.currency, e.date, e.order});
        if (!taken)
            return failed(u(kSaveFailedText));
        if (*taken) {
            // The transaction is ended first, so the next free number is read outside it.
            tx.rollback();
            EntryOutcome o = refused(u(kKeyClashText), EntryField::Order);
            o.proposedOrder = freshOrder(db, e);
            return o;
        }
    }

    auto datePeriod = db::ReadPeriodOfDate(db, e.date);
    if (!datePeriod)
        return failed(datePeriod.error().text);
    const int period = *datePeriod;
    if (checksLink(db, e)) {
        // A link that stayed the same is not looked up, because the row itself already holds it.
        bool changed = !e.modify || e.group != e.oldGroup || e.number != e.oldNumber || e.entry != e.oldEntry;
        if (!changed) {
            // The period is part of the link: moving a row to another day of the same period keeps
            // the link, moving it into another period makes it a new one to test.
            auto oldPeriod = db::ReadPeriodOfDate(db, e.oldDate);
            if (!oldPeriod)
                return failed(oldPeriod.error().text);
            changed = period != *oldPeriod;
        }
        if (changed) {
            // The account is not part of the condition, so a voucher entry already named by a row
            // of another account in the same journal clashes too.
            auto used = exists(db,
                               QStringLiteral("SELECT 1 FROM %1 WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND "
                                              "FEntryID = ?")
                                   .arg(table),
                               {period, e.group, e.number, e.entry});
            if (!used)
                return failed(u(kSaveFailedText));
            if (*used)
                return refused(u(kLinkClashText), EntryField::Number);
        }
    }

    // The row to modify, read under the transaction.
    bool storedClosed = false;
    if (e.modify) {
        // The row is sought by its old key, as the new one may not exist yet. A null closing mark
        // counts as open.
        auto q = db.prepare(QStringLiteral("SELECT IFNULL(FBeenClosed, 0) FROM %1 WHERE FAcctID = ? AND FCyID = ? AND "
                                           "FDate = ? AND FOrderID = ?")
                                .arg(table));
        if (!q)
            return failed(u(kSaveFailedText));
        q->bindAll({e.oldAccount, e.oldCurrency, e.oldDate, e.oldOrder});
        auto row = q->next();
        if (!row)
            return failed(u(kSaveFailedText));
        // The query itself worked but found no row, which is told apart from a read error above.
        if (!*row) {
            EntryOutcome o;
            o.kind = EntryOutcome::Kind::RowGone;
            o.message = u(kRowGoneOnSaveText);
            return o;
        }
        storedClosed = q->getBool(0);
    }

    // A closed day takes no new row and no open row moved onto it; bank
    // opening items lie before the start anyway.
    auto closedDate = CashierClosedDate(db);
    if (!closedDate)
        return failed(u(kSaveFailedText));
    // With 31 March as the closed date, a new row of 31 March is refused and one of 1 April is
    // taken. A row already marked closed is exempt, and without a valid closed date no day counts
    // as closed.
    const bool onClosedDay = closedDate->isValid() && e.date <= *closedDate && !(e.modify && storedClosed);
    if (onClosedDay && !(isBank(e) && e.openingItems))
        return refused(u(kDateClosedText), EntryField::Date);

    QStringList columns;
    Params values;
    rowValues(e, period, columns, values);
    Result<int> written = 0;
    if (!e.modify) {
        // Only a new row sets the closing mark. The UPDATE leaves the column out, so a closed row
        // that is changed stays closed.
        columns << QStringLiteral("FBeenClosed");
        values.emplace_back(false);
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        written = db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                          values);
    } else {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral(" = ?");
        // The old key goes behind the new values because the placeholders of WHERE follow those of
        // SET.
        for (const Value& v : Params{e.oldAccount, e.oldCurrency, e.oldDate, e.oldOrder})
            values.emplace_back(v);
        written = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE FAcctID = ? AND FCyID = ? AND FDate = ? AND "
                                         "FOrderID = ?")
                              .arg(table, sets.join(QStringLiteral(", "))),
                          values);
    }
    // A duplicate key can be reported by the statement or by the commit. Both cases fall through
    // to the proposal of a new number below, any other error ends as a failure.
    if (written) {
        if (auto c = tx.commit(); c) {
            EntryOutcome o;
            o.kind = EntryOutcome::Kind::Saved;
            return o;
        } else if (c.error().code != DbErrc::DuplicateKey) {
            return failed(u(kSaveFailedText));
        }
    } else if (written.error().code != DbErrc::DuplicateKey) {
        return failed(u(kSaveFailedText));
    }
    // Another workstation took the key between the check and the write.
    tx.rollback();
    EntryOutcome o = refused(u(kKeyTakenMeanwhileText), EntryField::Order);
    o.proposedOrder = freshOrder(db, e);
    return o;
}

}  // namespace qb::cashier
