#include "cashier/voucher_import.h"

#include "admin/rights.h"
#include "books/shell/book_settings.h"
#include "cashier/cashier_close.h"
#include "cashier/cashier_prefs.h"
#include "db/calendar.h"
#include "platform/sql/db.h"
#include "voucher/journal/journal_selection.h"

#include <QHash>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString blankToSpace(const QString& s) {
    return s.isEmpty() ? QStringLiteral(" ") : s;
}

// The journal row of a voucher entry: the one that carries its link
// (period, word, number, entry), whatever its date, so a voucher whose date
// changed after an import still finds its row.  Should a journal hold two
// (an earlier build added one a date change), the one on the entry's date
// comes first.  Binds period, word, number, entry and the entry's date.
QString linkedRow() {
    return QStringLiteral(" WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = ? "
                          "ORDER BY FDate = ? DESC, FDate, FOrderID LIMIT 1");
}

}  // namespace

QString VoucherImportEntry::question() const {
    return u("第") + QString::number(period) + u("期") + group + u("字") + QString::number(number) + u("号") + u("第") +
           QString::number(entry + 1) + u("条分录已经存在对应日记账记录，是否覆盖，请确认？");
}

basedata::BoundSql JournalImportCondition(const VoucherImportFilter& filter,
                                          const std::vector<voucher::QueryField>& fields) {
    basedata::BoundSql q;
    q.sql = QStringLiteral(" (");
    switch (filter.post) {
    case voucher::PostFilter::Posted: q.sql += QStringLiteral("IFNULL(GLVch.FPosted, 0) <> 0"); break;
    case voucher::PostFilter::All: q.sql += QStringLiteral("1 = 1"); break;
    default: q.sql += QStringLiteral("IFNULL(GLVch.FPosted, 0) = 0"); break;
    }
    if (filter.check == voucher::CheckFilter::Checked)
        q.sql += QStringLiteral(" AND (GLVch.FChecker IS NOT NULL AND GLVch.FChecker <> '')");
    else if (filter.check == voucher::CheckFilter::Unchecked)
        q.sql += QStringLiteral(" AND (GLVch.FChecker IS NULL OR GLVch.FChecker = '')");
    const basedata::BoundSql rows = voucher::ConditionGroup(filter.conditions, fields);
    q.sql += rows.sql + QStringLiteral(") ");
    q.params = rows.params;
    const admin::SqlCondition preparer = admin::PreparerFilterClause(QStringLiteral("GLVch"));
    q.sql += preparer.sql;
    q.params.insert(q.params.end(), preparer.params.begin(), preparer.params.end());
    return q;
}

QString ClosedDateNotice(int entries, const QDate& closed) {
    return QString::number(entries) + u("条分录的日期小于或等于系统轧账日期( ") +
           closed.toString(QStringLiteral("yyyy-MM-dd")) + u(" )，没有引入。");
}

QString VoucherImportDoneText(int written) {
    return u("引入了") + QString::number(written) + u("条日记账资料（只引入扎账期数后的一期或二期期间数据）。");
}

Result<VoucherImportPlan> PlanVoucherImport(Db& db, JournalKind kind, const QString& currency, const QDate& start,
                                            const basedata::BoundSql& filter) {
    VoucherImportPlan plan;
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    plan.closedDate = *closed;
    auto prefs = ReadCashierPrefs(db);
    if (!prefs)
        return prefs.error();
    const bool bank = kind == JournalKind::Bank;
    QString sql = QStringLiteral("SELECT FDate, FPeriod, FGroup, FNum, FEntryID FROM GLVch WHERE ");
    Params params;
    if (bank) {
        sql += QStringLiteral("FAcctID IN (SELECT FAcctID FROM GLAcct WHERE IFNULL(FIsBankAc, 0) <> 0)");
    } else {
        sql += QStringLiteral("substr(FAcctID, 1, length(?)) = ? COLLATE NOCASE");
        params = {prefs->cashAccount, prefs->cashAccount};
    }
    sql += QStringLiteral(" AND IFNULL(FModule, '') <> 'RA' AND FDate >= ? AND IFNULL(FDeleted, 0) = 0 AND");
    params.emplace_back(start);
    sql += filter.sql;
    params.insert(params.end(), filter.params.begin(), filter.params.end());
    sql += QStringLiteral(" AND FCyID = ? ORDER BY FDate, FPeriod, FGroup, FNum, FEntryID");
    params.emplace_back(currency);

    int year = prefs->currentYear;
    const int n = db::PeriodsInYear(db, year);
    auto last = LastClosedCashierPeriod(db, prefs->currentYear, bank ? 2 : 1);
    if (!last)
        return last.error();
    const bool lastPeriodOnly = *last + 1 == n;
    const int highest = lastPeriodOnly ? *last + 1 : *last + 2;
    const QDate yearEnd = db::PeriodDate(db, prefs->currentYear, n, 0);
    const bool overwrite = books::OptionValue(db, "TR_OverWriteTrRecOnImp", false).toBool();

    auto existing = db.prepare(QStringLiteral("SELECT IFNULL(FBeenClosed, 0), FDate FROM %1%2").arg(JournalTable(kind), linkedRow()));
    if (!existing)
        return existing.error();
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    QHash<QString, QString> groups;  // one text per voucher word
    Result<void> failed;
    if (auto r = q->forEach([&] {
            if (!failed)
                return;
            ++plan.selected;
            VoucherImportEntry e;
            e.date = q->getDate(0);
            e.period = int(q->getInt(1));
            e.number = int(q->getInt(3));
            e.entry = int(q->getInt(4));
            if (e.period > highest || (lastPeriodOnly && yearEnd.isValid() && e.date > yearEnd))
                return;
            const QString group = q->getText(2);
            auto shared = groups.constFind(group);
            if (shared == groups.constEnd())
                shared = groups.insert(group, group);
            e.group = *shared;
            existing->reset();
            existing->bindAll({e.period, e.group, e.number, e.entry, e.date});
            auto found = existing->next();
            if (!found) {
                failed = found.error();
                return;
            }
            const auto onClosedDate = [&](const QDate& d) { return plan.closedDate.isValid() && d <= plan.closedDate; };
            if (!*found) {
                e.action = onClosedDate(e.date) ? VoucherImportEntry::Action::ClosedDate : VoucherImportEntry::Action::Add;
            } else if (existing->getInt(0) != 0 || onClosedDate(existing->getDate(1)) || onClosedDate(e.date)) {
                // A closed row stays, and an open one is not moved onto a
                // closed day.
                e.action = VoucherImportEntry::Action::ClosedRow;
            } else if (overwrite) {
                e.action = VoucherImportEntry::Action::Overwrite;
            } else {
                e.action = VoucherImportEntry::Action::AskOverwrite;
            }
            existing->reset();
            plan.entries.push_back(std::move(e));
        });
        !r)
        return r.error();
    if (!failed)
        return failed.error();
    return plan;
}

Result<int> WriteVoucherImport(Db& db, JournalKind kind, const std::vector<VoucherImportEntry>& accepted,
                               const ImportStep& step) {
    if (accepted.empty())
        return 0;
    const QString table = JournalTable(kind);
    const bool bank = kind == JournalKind::Bank;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    auto closed = CashierClosedDate(db);
    if (!closed)
        return closed.error();
    // The largest order number of each date, read once and counted on.
    QHash<QDate, int> lastOrder;
    {
        auto q = db.prepare(QStringLiteral("SELECT FDate, MAX(FOrderID) FROM %1 GROUP BY FDate").arg(table));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] { lastOrder.insert(q->getDate(0), int(q->getInt(1))); }); !r)
            return r.error();
    }
    auto existing =
        db.prepare(QStringLiteral("SELECT rowid, IFNULL(FBeenClosed, 0), FDate, FOrderID FROM %1%2").arg(table, linkedRow()));
    if (!existing)
        return existing.error();
    auto add = db.prepare(bank ? QStringLiteral("INSERT INTO TRBankJnl (FDate, FSettleDate, FBeenClosed, FOrderID, FPeriod, "
                                                "FGroup, FNum, FEntryID, FAcctID, FCyID, FExp, FDebit, FCredit, FSettleCode, "
                                                "FSettleNo) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                               : QStringLiteral("INSERT INTO TRCashJnl (FDate, FBeenClosed, FOrderID, FPeriod, FGroup, FNum, "
                                                "FEntryID, FAcctID, FCyID, FExp, FDebit, FCredit) VALUES (?, 0, ?, ?, ?, ?, ?, "
                                                "?, ?, ?, ?, ?)"));
    if (!add)
        return add.error();
    auto over = db.prepare(QStringLiteral("UPDATE %1 SET FAcctID = ?, FCyID = ?, FExp = ?, FDebit = ?, FCredit = ?, "
                                          "FDate = ?, FOrderID = ? WHERE rowid = ?")
                               .arg(table));
    if (!over)
        return over.error();
    // The entry as it stands now.
    auto source = db.prepare(QStringLiteral("SELECT FAcctID, FCyID, IFNULL(FExp, ''), FDebit, FCredit, FFcyAmt, "
                                            "IFNULL(FSettleCode, ''), IFNULL(FSettleNo, ''), %1 FROM GLVch WHERE "
                                            "FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = ? AND "
                                            "IFNULL(FDeleted, 0) = 0")
                                 .arg(db.columnExists(QStringLiteral("GLVch"), QStringLiteral("FSettleDate"))
                                          ? QStringLiteral("FSettleDate")
                                          : QStringLiteral("NULL")));
    if (!source)
        return source.error();
    int written = 0, done = 0;
    for (const VoucherImportEntry& e : accepted) {
        if (step && !step(done++, int(accepted.size())))
            return -1;
        existing->reset();
        existing->bindAll({e.period, e.group, e.number, e.entry, e.date});
        auto found = existing->next();
        if (!found)
            return found.error();
        const bool isNew = e.action == VoucherImportEntry::Action::Add;
        const bool isOverwrite =
            e.action == VoucherImportEntry::Action::Overwrite || e.action == VoucherImportEntry::Action::AskOverwrite;
        if (!isNew && !isOverwrite)
            continue;
        source->reset();
        source->bindAll({e.period, e.group, e.number, e.entry});
        auto had = source->next();
        if (!had)
            return had.error();
        if (!*had)
            continue;  // the entry went meanwhile
        const QString account = source->getText(0), currency = source->getText(1), description = source->getText(2);
        const Money baseDebit = source->getMoney(3), baseCredit = source->getMoney(4), foreign = source->getMoney(5);
        const QString settleCode = source->getText(6), settleNo = source->getText(7);
        const QDate settleDate = source->getDate(8);
        source->reset();
        // A new row takes the own-currency amount on the side of the base amount.
        const Money newDebit = baseDebit.isZero() ? Money() : foreign;
        const Money newCredit = baseDebit.isZero() ? foreign : Money();
        if (isNew) {
            // Another workstation may have taken the entry over meanwhile,
            // or closed its day.
            if (*found || (closed->isValid() && e.date <= *closed))
                continue;
            existing->reset();
            const int order = lastOrder.value(e.date, 0) + 1;
            lastOrder.insert(e.date, order);
            Params p{e.date};
            if (bank)
                p.emplace_back(settleDate.isValid() ? Value(settleDate) : Value::null());
            p.insert(p.end(), {order, e.period, e.group, e.number, e.entry, account, currency, blankToSpace(description),
                               newDebit, newCredit});
            if (bank) {
                p.emplace_back(blankToSpace(settleCode));
                p.emplace_back(blankToSpace(settleNo));
            }
            add->reset();
            add->bindAll(p);
            if (auto r = add->exec(); !r)
                return r.error();
            ++written;
            continue;
        }
        if (!*found)
            continue;
        const std::int64_t rowid = existing->getInt(0);
        const QDate rowDate = existing->getDate(2);
        const auto onClosedDate = [&](const QDate& d) { return closed->isValid() && d <= *closed; };
        const bool closedRow = existing->getInt(1) != 0 || onClosedDate(rowDate) || onClosedDate(e.date);
        const int rowOrder = int(existing->getInt(3));
        existing->reset();
        if (closedRow)
            continue;
        Money debit = baseDebit, credit = baseCredit;
        if (!foreign.isZero()) {
            debit = newDebit;
            credit = newCredit;
        }
        // A voucher whose date changed moves its row to that date, after
        // the day's rows.
        int order = rowOrder;
        if (rowDate != e.date) {
            order = lastOrder.value(e.date, 0) + 1;
            lastOrder.insert(e.date, order);
        }
        over->reset();
        over->bindAll({account, currency, description, debit, credit, e.date, order, rowid});
        if (auto r = over->exec(); !r)
            return r.error();
        ++written;
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return written;
}

}  // namespace qb::cashier
