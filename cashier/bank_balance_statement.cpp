#include "cashier/bank_balance_statement.h"

#include "books/balances/balance_books.h"
#include "cashier/cashier_prefs.h"
#include "common/date_helpers.h"
#include "db/calendar.h"
#include "db/db_utils.h"
#include "platform/sql/db.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Outstanding at the date (bound twice: the date bound and the reconciled-after test).
const char kOutstanding[] = " AND FDate <= ? AND (FCheckedDate > ? OR (IFNULL(FChecked, 0) = 0 AND "
                            "IFNULL(FAutoChecked, 0) = 0))";

struct Item {
    QDate date;
    QString code, number;
    QString group;  // journal rows: the voucher's group, empty without a voucher
    Value voucherNumber;
    Money amount;
};

// Appends a whole number's digits without building a text for it.
void appendNumber(QString& to, std::int64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    to += QLatin1StringView(digits, end - digits);
}

// The outstanding rows of one table in date and order, each put on the
// list of its side; one pass over the account's rows serves both lists.
// Journal rows (columns 5, 6 debit and credit): a debit goes to the first
// list, a credit to the second, a row with both to both.  Statement lines
// (column 5 the amount, 6 and 7 the sides): debits to the first, credits
// to the second.  Settlement codes and voucher groups mostly repeat from
// row to row: equal texts share one string.
Result<void> outstanding(Db& db, const QString& sql, const Params& params, std::vector<Item>& first,
                         std::vector<Item>& second, bool journal) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    QString lastCode, lastGroup;
    return q->forEach([&] {
        Item it;
        it.date = q->getDate(0);
        if (!q->isNull(1)) {
            it.code = q->getText(1);
            if (!it.code.isEmpty() && it.code == lastCode)
                it.code = lastCode;
            else
                lastCode = it.code;
        }
        it.number = q->getText(2);
        bool toFirst, toSecond;
        Money a, b;
        if (journal) {
            a = q->getMoney(5);
            b = q->getMoney(6);
            toFirst = !a.isZero();
            toSecond = !b.isZero();
            // The voucher's text is made with the item's own text.
            QString group = q->getText(3).trimmed();
            if (!group.isEmpty()) {
                if (group == lastGroup)
                    group = lastGroup;
                else
                    lastGroup = group;
                it.group = std::move(group);
                it.voucherNumber = q->value(4);
            }
        } else {
            a = b = q->getMoney(5);
            toFirst = q->getInt(6) != 0;
            toSecond = q->getInt(7) != 0;
        }
        if (toFirst && toSecond) {
            Item copy = it;
            copy.amount = b;
            it.amount = a;
            first.push_back(std::move(it));
            second.push_back(std::move(copy));
        } else if (toFirst) {
            it.amount = a;
            first.push_back(std::move(it));
        } else if (toSecond) {
            it.amount = b;
            second.push_back(std::move(it));
        }
    });
}

// Dates repeat from item to item: each is formatted once per build.
struct DateTexts {
    QDate last;
    QString text;
    const QString& of(const QDate& d) {
        if (d != last || text.isEmpty()) {
            last = d;
            text = common::FormatDate(d);
        }
        return text;
    }
};

// Appends `text` padded with blanks to `width` characters (never cut).
void appendPadded(QString& to, const QString& text, qsizetype width) {
    to += text;
    if (text.size() < width)
        to.resize(to.size() + width - text.size(), QLatin1Char(' '));
}

void appendItemStart(QString& t, int n, const Item& it, DateTexts& dates) {
    t += QLatin1String("    ");
    appendNumber(t, n);
    t += QLatin1String(". ");
    t += dates.of(it.date);
    t += QLatin1String("  ");
    appendPadded(t, it.code, 9);
}

QString statementText(int n, const Item& it, DateTexts& dates) {
    QString t;
    t.reserve(32 + it.number.size());
    appendItemStart(t, n, it, dates);
    t += it.number;
    return t;
}

QString journalText(int n, const Item& it, int width, DateTexts& dates) {
    QString t;
    t.reserve(48 + width + it.group.size());
    appendItemStart(t, n, it, dates);
    appendPadded(t, it.number, width + 1);
    if (!it.group.isEmpty()) {
        t += QLatin1Char(' ');
        t += it.group;
        t += QLatin1Char('-');
        const Value& num = it.voucherNumber;
        if (num.type() == Value::Type::Int)
            appendNumber(t, num.toInt());
        else if (!num.isMissing())
            t += num.toText();
    } else {
        static const QString noVoucher = u("   (无凭证)");
        t += noVoucher;
    }
    return t;
}

}  // namespace

Result<BalanceStatement> BuildBalanceStatement(Db& db, const QString& account, const QString& currency,
                                               const QDate& d) {
    BalanceStatement s;
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    auto startPeriod = PrefValue(db, "FStartPeriod");
    if (!startPeriod)
        return startPeriod.error();
    const QDate setStart = db::PeriodDate(db, prefs->startYear, int(startPeriod->toInt()), 1);
    if (d < setStart) {
        s.beforeSetStart = true;
        return s;
    }
    auto jb = JournalBalanceAt(db, JournalKind::Bank, account, currency, d.addDays(1), 0);
    auto sb = JournalBalanceAt(db, JournalKind::Statement, account, currency, d.addDays(1), 0);
    for (const Result<Money>* r : {&jb, &sb})
        if (!*r)
            return r->error();
    s.journalBalance = *jb;
    s.statementBalance = *sb;

    const Params params{account, currency, d, d};
    const QString where = QStringLiteral(" WHERE FAcctID = ? AND FCyID = ?") + QLatin1String(kOutstanding);
    const QString order = QStringLiteral(" ORDER BY FDate, FOrderID");
    std::vector<Item> receipts, payments, debits, credits;
    if (auto r = outstanding(db,
                             QStringLiteral("SELECT FDate, FSettleCode, FSettleNo, FGroup, FNum, FDebit, FCredit FROM "
                                            "TRBankJnl") +
                                 where + QStringLiteral(" AND (FDebit <> 0 OR FCredit <> 0)") + order,
                             params, receipts, payments, true);
        !r)
        return r.error();
    if (auto r = outstanding(db,
                             QStringLiteral("SELECT FDate, FSettleCode, FSettleNo, NULL, NULL, FAmount, FDC = 'D', "
                                            "FDC = 'C' FROM TRBankChkNote") +
                                 where + QStringLiteral(" AND FDC IN ('D', 'C')") + order,
                             params, debits, credits, false);
        !r)
        return r.error();

    // The four sums are those of the items listed (the outstanding rows of
    // each side), so they are added up here rather than read again.
    auto total = [](const std::vector<Item>& items) {
        Money m;
        for (const Item& it : items)
            m += it.amount;
        return m;
    };
    s.journalDebits = total(receipts);
    s.journalCredits = total(payments);
    s.statementDebits = total(debits);
    s.statementCredits = total(credits);
    s.companyAdjusted = s.journalBalance + s.statementCredits - s.statementDebits;
    s.bankAdjusted = s.statementBalance + s.journalDebits - s.journalCredits;
    const Money diff = s.companyAdjusted - s.bankAdjusted;
    s.balanced = (diff.isNegative() ? -diff : diff).raw() < 50;

    int width = 0;
    for (const auto* list : {&receipts, &payments})
        for (const Item& it : *list)
            width = std::max(width, int(it.number.size()));

    s.rows.reserve(4 + std::max(credits.size(), receipts.size()) + std::max(debits.size(), payments.size()));
    s.rows.push_back({u("银行日记账余额："), s.journalBalance, u("银行对账单余额："), s.statementBalance});
    DateTexts dates;
    auto block = [&](const char* left, Money leftSum, const char* right, Money rightSum, const std::vector<Item>& lefts,
                     const std::vector<Item>& rights) {
        s.rows.push_back({u(left), leftSum, u(right), rightSum});
        const size_t n = std::max(lefts.size(), rights.size());
        for (size_t i = 0; i < n; ++i) {
            BalanceStatementRow row{Value::null(), Money(), Value::null(), Money()};
            if (i < lefts.size()) {
                row.item1 = statementText(int(i + 1), lefts[i], dates);
                row.amount1 = lefts[i].amount;
            }
            if (i < rights.size()) {
                row.item2 = journalText(int(i + 1), rights[i], width, dates);
                row.amount2 = rights[i].amount;
            }
            s.rows.push_back(row);
        }
    };
    block("  加：银行已收企业未收", s.statementCredits, "  加：企业已收银行未收", s.journalDebits, credits, receipts);
    block("  减：银行已付企业未付", s.statementDebits, "  减：企业已付银行未付", s.journalCredits, debits, payments);
    s.rows.push_back({u("调节后余额(单位)"), s.companyAdjusted, u("调节后余额(银行)"), s.bankAdjusted});
    return s;
}

std::int32_t NewBalanceReportKey(Db& scratch) {
    std::int32_t key = db::NewScratchKey(QStringLiteral("BankBal"), scratch);
    for (int tries = 0; tries < 1000000; ++tries, ++key) {
        auto taken = scratch.scalar(QStringLiteral("SELECT 1 FROM TRBankBalReport WHERE FUID = ? LIMIT 1"), {key});
        if (!taken || taken->isMissing())
            break;
    }
    return key;
}

Result<void> DeleteBalanceReport(Db& scratch, std::int32_t key) {
    if (auto r = scratch.exec(QStringLiteral("DELETE FROM TRBankBalReport WHERE FUID = ?"), {key}); !r)
        return r.error();
    return {};
}

Result<void> WriteBalanceReport(Db& scratch, std::int32_t key, const BalanceStatement& s) {
    WriteTransaction tx(scratch);
    if (!tx.active())
        return tx.beginError();
    if (auto r = DeleteBalanceReport(scratch, key); !r)
        return r;
    // Rows go in by many at a time: one statement of kChunk rows, then one
    // for the rest.
    constexpr std::size_t kChunk = 100;
    auto insertSql = [](std::size_t rows) {
        QString sql = QStringLiteral("INSERT INTO TRBankBalReport (FUID, FID, FItem1, FAmount1, FItem2, FAmount2) VALUES ");
        for (std::size_t i = 0; i < rows; ++i)
            sql += i == 0 ? QLatin1String("(?, ?, ?, ?, ?, ?)") : QLatin1String(", (?, ?, ?, ?, ?, ?)");
        return sql;
    };
    std::optional<Query> full;
    Params p;
    p.reserve(kChunk * 6);
    std::size_t fid = 0;
    while (fid < s.rows.size()) {
        const std::size_t n = std::min(kChunk, s.rows.size() - fid);
        p.clear();
        for (std::size_t i = fid; i < fid + n; ++i) {
            const BalanceStatementRow& row = s.rows[i];
            p.insert(p.end(), {key, int(i), row.item1, row.amount1, row.item2, row.amount2});
        }
        std::optional<Query> rest;
        if (n == kChunk && !full) {
            auto q = scratch.prepare(insertSql(kChunk));
            if (!q)
                return q.error();
            full.emplace(std::move(*q));
        } else if (n < kChunk) {
            auto q = scratch.prepare(insertSql(n));
            if (!q)
                return q.error();
            rest.emplace(std::move(*q));
        }
        Query& ins = n == kChunk ? *full : *rest;
        ins.bindAll(p);
        auto r = ins.exec();
        ins.reset();
        if (!r)
            return r.error();
        fid += n;
    }
    return tx.commit();
}

Result<std::vector<BalanceStatementRow>> ReadBalanceReport(Db& scratch, std::int32_t key) {
    auto q = scratch.prepare(
        QStringLiteral("SELECT FItem1, FAmount1, FItem2, FAmount2 FROM TRBankBalReport WHERE FUID = ? ORDER BY FID"));
    if (!q)
        return q.error();
    q->bind(1, key);
    std::vector<BalanceStatementRow> rows;
    auto walked = q->forEach([&] {
        rows.push_back({q->isNull(0) ? Value::null() : Value(q->getText(0)), q->getMoney(1),
                        q->isNull(2) ? Value::null() : Value(q->getText(2)), q->getMoney(3)});
    });
    if (!walked)
        return walked.error();
    return rows;
}

Result<std::vector<OutstandingItem>> BuildOutstandingItems(Db& db, bool statementLines, const QString& account,
                                                           const QString& currency, const QDate& cutOff, int days) {
    auto start = CashierStartDate(db);
    if (!start)
        return start.error();
    const int startPeriod = start->isValid() ? db::PeriodOfDate(db, *start) : 0;
    const QDate limit = cutOff.addDays(-days);
    const QString table = statementLines ? QStringLiteral("TRBankChkNote") : QStringLiteral("TRBankJnl");
    const QString where = QStringLiteral(" WHERE FAcctID = ? AND FCyID = ? AND FDate <= ?");
    const Params params{account, currency, limit};

    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto opening = JournalBalanceAt(db, statementLines ? JournalKind::Statement : JournalKind::Bank, account, currency,
                                    start->isValid() ? *start : limit, 0);
    if (!opening)
        return opening.error();
    const QString amounts = statementLines
                                ? QStringLiteral("CASE WHEN FDC = 'D' THEN FAmount ELSE 0 END, CASE WHEN FDC = 'D' "
                                                 "THEN 0 ELSE FAmount END")
                                : QStringLiteral("FDebit, FCredit");
    auto walk = db.prepare(QStringLiteral("SELECT rowid, FPeriod, %1, FBalance FROM %2").arg(amounts, table) + where +
                           QStringLiteral(" ORDER BY FDate, FOrderID"));
    auto update = db.prepare(QStringLiteral("UPDATE %1 SET FBalance = ? WHERE rowid = ?").arg(table));
    if (!walk)
        return walk.error();
    if (!update)
        return update.error();
    walk->bindAll(params);
    Money running = *opening;
    Result<void> failure;
    auto walked = walk->forEach([&] {
        if (!failure.ok())
            return;
        Money value;
        if (walk->getInt(1) >= startPeriod) {
            running = statementLines ? running - walk->getMoney(2) + walk->getMoney(3)
                                     : running + walk->getMoney(2) - walk->getMoney(3);
            value = running;
        }
        const Value stored = walk->value(4);
        if (!stored.isNull() && stored.toMoney() == value)
            return;
        update->bindAll({value, walk->getInt(0)});
        auto r = update->exec();
        update->reset();
        if (!r)
            failure = r.error();
    });
    if (!walked)
        return walked.error();
    if (!failure.ok())
        return failure.error();
    walk->reset();
    if (auto c = tx.commit(); !c)
        return c.error();

    const QString columns =
        statementLines
            ? QStringLiteral("FAcctID, FCyID, FDate, FOrderID, FPeriod, FExp, FSettleCode, FSettleNo, FHandler, %1, "
                             "FBalance, FVGroup, FVNum, FVEntryID, FVPeriod")
                  .arg(amounts)
            : QStringLiteral("FAcctID, FCyID, FDate, FOrderID, FPeriod, FExp, FSettleCode, FSettleNo, FHandler, %1, "
                             "FBalance, FGroup, FNum, FEntryID, NULL")
                  .arg(amounts);
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM %2").arg(columns, table) + where +
                        QStringLiteral(" AND IFNULL(FChecked, 0) = 0 AND IFNULL(FAutoChecked, 0) = 0 ORDER BY FDate, "
                                       "FOrderID"));
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<OutstandingItem> items;
    auto listed = q->forEach([&] {
        OutstandingItem it;
        it.key = {q->getText(0), q->getText(1), q->getDate(2), int(q->getInt(3))};
        it.period = int(q->getInt(4));
        it.description = q->getText(5);
        it.settleCode = q->getText(6);
        it.settleNo = q->getText(7);
        it.handler = q->getText(8);
        it.debit = q->getMoney(9);
        it.credit = q->getMoney(10);
        it.balance = q->getMoney(11);
        it.group = q->getText(12).trimmed();
        it.number = q->value(13);
        it.entry = q->value(14);
        it.vPeriod = q->value(15);
        items.push_back(std::move(it));
    });
    if (!listed)
        return listed.error();
    return items;
}

QStringList OutstandingItemCells(bool statementLines, const OutstandingItem& it, const QDate& cashierStart) {
    auto text = [](const Value& v) { return v.isMissing() ? QString() : v.toText(); };
    QString direction;
    if (!(cashierStart.isValid() && it.key.date < cashierStart)) {
        if (it.balance.isZero())
            direction = u("平");
        else if (statementLines)
            direction = it.balance.isNegative() ? u("借") : u("贷");
        else
            direction = it.balance.isNegative() ? u("贷") : u("借");
    }
    const QString balance = books::AmountText(it.balance.isNegative() ? -it.balance : it.balance);
    const bool linked = !it.group.isEmpty();
    const QString voucher = linked ? it.group + u("-") + text(it.number) : QString();
    const QString entry = linked ? text(it.entry) : QString();
    const bool onDebit = !it.debit.isZero();
    const QString debit = onDebit ? books::AmountText(it.debit) : QString();
    const QString credit = onDebit ? QString() : books::AmountText(it.credit);
    const QString date = common::FormatDate(it.key.date);
    if (!statementLines)
        return {QString(), date,  QString::number(it.key.order), QString::number(it.period), it.description, voucher,
                entry,     it.settleCode, it.settleNo,          debit,  credit,   direction,  balance,  it.handler};
    return {QString(), date,   QString::number(it.key.order), QString::number(it.period), it.description,
            it.settleCode, it.settleNo, debit, credit, direction, balance, it.handler, text(it.vPeriod), voucher, entry};
}

}  // namespace qb::cashier
