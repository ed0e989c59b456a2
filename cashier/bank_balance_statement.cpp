#include "cashier/bank_balance_statement.h"

#include "books/balances/balance_books.h"
#include "cashier/cashier_prefs.h"
#include "common/date_helpers.h"
#include "db/calendar.h"
#include "db/db_utils.h"
#include "platform/sql/db.h"

#include <algorithm>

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
    QString code, number, group;
    Value num;
    Money amount;
};

Result<std::vector<Item>> outstanding(Db& db, const QString& sql, const Params& params) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<Item> items;
    auto walked = q->forEach([&] {
        items.push_back({q->getDate(0), q->isNull(1) ? QString() : q->getText(1), q->getText(2),
                         q->getText(3).trimmed(), q->value(4), q->getMoney(5)});
    });
    if (!walked)
        return walked.error();
    return items;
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

QString itemStart(int n, const Item& it, DateTexts& dates) {
    return QStringLiteral("    ") + QString::number(n) + QStringLiteral(". ") + dates.of(it.date) +
           QStringLiteral("  ") + it.code.leftJustified(9, QLatin1Char(' '));
}

QString statementText(int n, const Item& it, DateTexts& dates) {
    return itemStart(n, it, dates) + it.number;
}

QString journalText(int n, const Item& it, int width, DateTexts& dates) {
    QString t = itemStart(n, it, dates) + it.number.leftJustified(width + 1, QLatin1Char(' '));
    if (!it.group.isEmpty())
        t += QStringLiteral(" ") + it.group + QStringLiteral("-") + (it.num.isMissing() ? QString() : it.num.toText());
    else
        t += QStringLiteral("   ") + u("(无凭证)");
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
    auto receipts = outstanding(db,
                                QStringLiteral("SELECT FDate, FSettleCode, FSettleNo, FGroup, FNum, FDebit FROM TRBankJnl") +
                                    where + QStringLiteral(" AND FDebit <> 0") + order,
                                params);
    auto payments = outstanding(db,
                                QStringLiteral("SELECT FDate, FSettleCode, FSettleNo, FGroup, FNum, FCredit FROM TRBankJnl") +
                                    where + QStringLiteral(" AND FCredit <> 0") + order,
                                params);
    const QString lines =
        QStringLiteral("SELECT FDate, FSettleCode, FSettleNo, FVGroup, FVNum, FAmount FROM TRBankChkNote") + where;
    auto debits = outstanding(db, lines + QStringLiteral(" AND FDC = 'D'") + order, params);
    auto credits = outstanding(db, lines + QStringLiteral(" AND FDC = 'C'") + order, params);
    for (const auto* r : {&receipts, &payments, &debits, &credits})
        if (!*r)
            return r->error();

    // The four sums are those of the items listed (the outstanding rows of
    // each side), so they are added up here rather than read again.
    auto total = [](const std::vector<Item>& items) {
        Money m;
        for (const Item& it : items)
            m += it.amount;
        return m;
    };
    s.journalDebits = total(*receipts);
    s.journalCredits = total(*payments);
    s.statementDebits = total(*debits);
    s.statementCredits = total(*credits);
    s.companyAdjusted = s.journalBalance + s.statementCredits - s.statementDebits;
    s.bankAdjusted = s.statementBalance + s.journalDebits - s.journalCredits;
    const Money diff = s.companyAdjusted - s.bankAdjusted;
    s.balanced = (diff.isNegative() ? -diff : diff).raw() < 50;

    int width = 0;
    for (const auto* list : {&*receipts, &*payments})
        for (const Item& it : *list)
            width = std::max(width, int(it.number.size()));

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
    block("  加：银行已收企业未收", s.statementCredits, "  加：企业已收银行未收", s.journalDebits, *credits, *receipts);
    block("  减：银行已付企业未付", s.statementDebits, "  减：企业已付银行未付", s.journalCredits, *debits, *payments);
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
    auto ins = scratch.prepare(QStringLiteral("INSERT INTO TRBankBalReport (FUID, FID, FItem1, FAmount1, FItem2, "
                                              "FAmount2) VALUES (?, ?, ?, ?, ?, ?)"));
    if (!ins)
        return ins.error();
    int fid = 0;
    for (const BalanceStatementRow& row : s.rows) {
        ins->bindAll({key, fid++, row.item1, row.amount1, row.item2, row.amount2});
        auto r = ins->exec();
        ins->reset();
        if (!r)
            return r.error();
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
