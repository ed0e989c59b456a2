/*
 * Keeps the debit and credit accounts chosen for each employee group and pay item, and books a
 * period's pay data on them as one transfer voucher. DistributionMap holds the choices in memory;
 * its group and item lists must be loaded before its cells, because stored rows outside the lists
 * are dropped. The voucher is summed from the PADistribute table and not from the map, so
 * MakeDistributionVoucher saves the map first. Summing, checking, numbering and writing then run
 * in one transaction under the key lock, and whatever stops them rolls the voucher back while the
 * saved map stays.
 */
#include "payroll/distribution/pay_distribution.h"

#include "admin/key_lock.h"
#include "admin/rights.h"
#include "common/form_helpers.h"
#include "common/progress.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/lookups.h"
#include "db/oplog.h"
#include "payroll/pay_worktables.h"
#include "period/posting_run.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_record.h"
#include "voucher/store/voucher_writer.h"

#include <QSet>
#include <algorithm>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

constexpr char kLogId[] = "G003001";

// A cell counts as mapped only with both accounts; blanks alone count as empty.
bool BothSet(const DistributionCell& c) {
    return !c.debitAcct.trimmed().isEmpty() && !c.creditAcct.trimmed().isEmpty();
}

// A class below 1 is stored as null and its item with it. Reading turns these back into 0 and
// empty text, the form setCell keeps, so a saved cell compares equal to the one in memory.
Value ClassValue(int cls) {
    return cls >= 1 ? Value(cls) : Value::null();
}

Value ItemValue(int cls, const QString& item) {
    return cls >= 1 ? Value(item) : Value::null();
}

}  // namespace

// ---- The map ------------------------------------------------------------

Result<void> DistributionMap::reloadCategories(Db& db) {
    // Group 0 takes no part in the distribution; the voucher queries leave it out as well.
    auto q = db.prepare(QStringLiteral("SELECT FEmpGroupID, coalesce(FEmpGroupName, '') FROM GLEmpGroup "
                                       "WHERE FEmpGroupID <> 0 ORDER BY FEmpGroupID"));
    if (!q)
        return q.error();
    // Filled aside and moved in only after a complete read, so a failure leaves the old list in
    // place. Cells of a group that has gone stay in m_cells, but save and hasUnsavedChanges walk
    // the lists and do not reach them.
    std::vector<DistributionEntry> list;
    if (auto r = q->forEach([&] { list.push_back({int(q->getInt(0)), q->getText(1)}); }); !r)
        return r.error();
    m_categories = std::move(list);
    return {};
}

Result<void> DistributionMap::load(Db& db) {
    if (auto r = reloadCategories(db); !r)
        return r;
    // Only pay data items that are not deleted become columns of the map, in FSNO order with the
    // id deciding ties.
    auto q = db.prepare(QStringLiteral("SELECT FItemID, coalesce(FItemName, '') FROM PAItem WHERE "
                                       "coalesce(FIsPayrollData, 0) <> 0 AND coalesce(FDeleted, 0) = 0 "
                                       "ORDER BY FSNO, FItemID"));
    if (!q)
        return q.error();
    m_items.clear();
    if (auto r = q->forEach([&] { m_items.push_back({int(q->getInt(0)), q->getText(1)}); }); !r)
        return r.error();
    // Must follow both lists: stored() filters by them, and with an empty list it would return no
    // cells.
    auto rows = stored(db);
    if (!rows)
        return rows.error();
    m_cells = std::move(*rows);
    return {};
}

// Reads the table afresh without touching m_cells, so it serves loading as well as comparing. Rows
// whose group or item is not in the loaded lists are skipped, which keeps mappings of deleted
// items out of every comparison.
Result<QHash<qint64, DistributionCell>> DistributionMap::stored(Db& db) const {
    QHash<qint64, DistributionCell> out;
    auto q = db.prepare(QStringLiteral(
        "SELECT FEmpGroupID, FPAItemID, coalesce(FDebitAcctID, ''), coalesce(FCreditAcctID, ''), "
        "coalesce(FDebitClsID, 0), coalesce(FDebitObjID, ''), coalesce(FCreditClsID, 0), coalesce(FCreditObjID, '') "
        "FROM PADistribute"));
    if (!q)
        return q.error();
    QSet<int> categories, items;
    for (const auto& c : m_categories)
        categories.insert(c.id);
    for (const auto& i : m_items)
        items.insert(i.id);
    if (auto r = q->forEach([&] {
            const int category = int(q->getInt(0)), item = int(q->getInt(1));
            if (!categories.contains(category) || !items.contains(item))
                return;
            DistributionCell c;
            // The targets follow the order of the SELECT from its third column on; a column added
            // or moved there must be moved here too.
            ReadColumns(*q, 2, c.debitAcct, c.creditAcct, c.debitCls, c.debitObj, c.creditCls, c.creditObj);
            out.insert(key(category, item), c);
        });
        !r)
        return r.error();
    return out;
}

// A pair without an entry gives a default cell with empty accounts, which save treats as not
// mapped.
DistributionCell DistributionMap::cell(int category, int item) const {
    return m_cells.value(key(category, item));
}

// Brings a cell without a class to the one form stored() also returns, class 0 and no item.
// Without this a leftover item text would make hasUnsavedChanges report a difference that saving
// could not remove.
void DistributionMap::setCell(int category, int item, const DistributionCell& cell) {
    DistributionCell c = cell;
    if (c.debitCls < 1) {
        c.debitCls = 0;
        c.debitObj.clear();
    }
    if (c.creditCls < 1) {
        c.creditCls = 0;
        c.creditObj.clear();
    }
    m_cells.insert(key(category, item), c);
}

// Walks every pair of loaded group and item in one transaction: a full pair is inserted or
// updated, anything else is deleted. Four groups and six items make 24 statements. Rows outside
// the lists are left alone, and an error returns before the commit.
Result<void> DistributionMap::save(Db& db) const {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The conflict clause relies on a unique key over group and item in PADistribute.
    auto upsert = db.prepare(QStringLiteral(
        "INSERT INTO PADistribute (FEmpGroupID, FPAItemID, FDebitAcctID, FCreditAcctID, FDebitClsID, FDebitObjID, "
        "FCreditClsID, FCreditObjID) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (FEmpGroupID, FPAItemID) DO UPDATE "
        "SET FDebitAcctID = excluded.FDebitAcctID, FCreditAcctID = excluded.FCreditAcctID, "
        "FDebitClsID = excluded.FDebitClsID, FDebitObjID = excluded.FDebitObjID, "
        "FCreditClsID = excluded.FCreditClsID, FCreditObjID = excluded.FCreditObjID"));
    if (!upsert)
        return upsert.error();
    auto remove = db.prepare(QStringLiteral("DELETE FROM PADistribute WHERE FEmpGroupID = ? AND FPAItemID = ?"));
    if (!remove)
        return remove.error();
    for (const DistributionEntry& category : m_categories) {
        for (const DistributionEntry& item : m_items) {
            const DistributionCell c = cell(category.id, item.id);
            Result<int> r = 0;
            if (BothSet(c)) {
                upsert->bindAll({category.id, item.id, c.debitAcct.trimmed(), c.creditAcct.trimmed(),
                                 ClassValue(c.debitCls), ItemValue(c.debitCls, c.debitObj), ClassValue(c.creditCls),
                                 ItemValue(c.creditCls, c.creditObj)});
                r = upsert->exec();
                // The statement is reused for the next pair, so it is reset after each run; the
                // result was taken before and is checked below.
                upsert->reset();
            } else {
                remove->bindAll({category.id, item.id});
                r = remove->exec();
                remove->reset();
            }
            if (!r)
                return r.error();
        }
    }
    return tx.commit();
}

// Compares memory with a fresh read. A pair missing from the table counts as changed only if both
// accounts are set, since save would not store a half-filled one. A stored pair counts as changed
// on any difference, including a cell that was cleared.
Result<bool> DistributionMap::hasUnsavedChanges(Db& db) const {
    auto rows = stored(db);
    if (!rows)
        return rows.error();
    for (const DistributionEntry& category : m_categories) {
        for (const DistributionEntry& item : m_items) {
            const qint64 k = key(category.id, item.id);
            const DistributionCell c = cell(category.id, item.id);
            const auto found = rows->constFind(k);
            if (found == rows->cend()) {
                if (BothSet(c))
                    return true;
            } else if (!(*found == c)) {
                return true;
            }
        }
    }
    return false;
}

// Counts only rows that belong to the loaded groups and items, so a mapping left over for a
// deleted item does not pass as a setting.
Result<bool> DistributionMap::anyRowExists(Db& db) const {
    auto rows = stored(db);
    if (!rows)
        return rows.error();
    return !rows->isEmpty();
}

// ---- The row check -------------------------------------------------------

int DistributionAccountClass(Db& db, const QString& account, bool credit) {
    // Returns the class whose item the user has to enter, or 0 for none. An empty account, one
    // that is not a detail account and a failed lookup also give 0.
    const QString code = account.trimmed();
    if (code.isEmpty() || !db::IsDetailAccount(db, code))
        return 0;
    auto v = db.scalar(QStringLiteral("SELECT coalesce(FClsID, 0) FROM GLAcct WHERE FAcctID = ?"), {code});
    const int cls = v && !v->isMissing() ? int(v->toInt()) : 0;
    // A credit account of class 2 asks for no item, because SumDistributionLines books it on each
    // employee's own department.
    return credit && cls == 2 ? 0 : cls;
}

bool DebitAccountMultiClassRefused(Db& db, const QString& account) {
    // True means the account is refused. Only the answer -1 leads on to the option, and the
    // option, when set, lets the account pass after all.
    const QString code = account.trimmed();
    if (code.isEmpty() || db::IsMultiClassAccount(db, code) != -1)
        return false;
    return !db::GetOption(QStringLiteral("PA_DistrbAcctCanMutiCls")).toBool();
}

// Checks and also rewrites the cell: accounts are trimmed, classes taken anew from the accounts,
// items cleared or replaced by the stored code. The first fault is returned with the box it
// belongs to. The debit side goes first, so the credit class and item are not yet renewed when the
// debit side fails.
std::optional<DistributionRowFault> CheckDistributionRow(Db& db, DistributionCell& cell) {
    cell.debitAcct = cell.debitAcct.trimmed();
    cell.creditAcct = cell.creditAcct.trimmed();
    auto side = [&](bool credit) -> std::optional<DistributionRowFault> {
        QString& account = credit ? cell.creditAcct : cell.debitAcct;
        int& cls = credit ? cell.creditCls : cell.debitCls;
        QString& item = credit ? cell.creditObj : cell.debitObj;
        const DistributionBox accountBox = credit ? DistributionBox::CreditAcct : DistributionBox::DebitAcct;
        const DistributionBox itemBox = credit ? DistributionBox::CreditObj : DistributionBox::DebitObj;
        // The class the caller passed in is overwritten; the account alone decides it.
        cls = DistributionAccountClass(db, account, credit);
        // Stands before the test for no class, which a non-detail account would also meet: there
        // the item would be cleared and the side accepted.
        if (!account.isEmpty() && !db::IsDetailAccount(db, account))
            return DistributionRowFault{account + u(" 不是一个明细科目。"), accountBox};
        if (cls < 1) {
            item.clear();
            return std::nullopt;
        }
        const QString caption = db::GetItemClassName(db, cls) + u("代码：");
        item = item.trimmed();
        if (item.isEmpty())
            return DistributionRowFault{u("请输入") + caption, itemBox};
        auto q = db.prepare(QStringLiteral("SELECT FObjID, coalesce(FDeleted, 0) FROM GLObj WHERE FClsID = ? AND FObjID = ?"));
        // A query that cannot be prepared or read ends like an unknown code, so the row is refused
        // and not let through unchecked.
        if (!q)
            return DistributionRowFault{caption + item + u(" 不存在。"), itemBox};
        q->bindAll({cls, item});
        if (!q->next().valueOr(false))
            return DistributionRowFault{caption + item + u(" 不存在。"), itemBox};
        const QString storedCode = q->getText(0);
        if (q->getInt(1) != 0)
            return DistributionRowFault{caption + item + u("已经删除，不能再使用。"), itemBox};
        // The cell takes the code as GLObj holds it, in case the comparison in the query accepts
        // more than an exact match.
        item = storedCode;
        return std::nullopt;
    };
    if (auto f = side(false))
        return f;
    if (auto f = side(true))
        return f;
    // Reached only when each side is valid by itself. One account without the other is refused;
    // two empty accounts pass, and save then deletes the row.
    if (!cell.debitAcct.isEmpty() && cell.creditAcct.isEmpty())
        return DistributionRowFault{u("请输入对应的“应付工资”科目。"), DistributionBox::CreditAcct};
    if (cell.debitAcct.isEmpty() && !cell.creditAcct.isEmpty())
        return DistributionRowFault{u("请输入对应的工资费用科目。"), DistributionBox::DebitAcct};
    return std::nullopt;
}

// ---- The voucher ----------------------------------------------------------

Result<bool> PeriodHasPayVoucher(Db& db, int period) {
    // Looks for a voucher of the period that is not deleted and bears the module mark PA, the same
    // mark EntryOf puts on its entries.
    auto v = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM GLVch WHERE FPeriod = ? AND NOT coalesce(FDeleted, 0) "
                                      "AND FModule = 'PA')"),
                       {period});
    if (!v)
        return v.error();
    return v->toBool();
}

namespace {

// The (mapping row, employee) pairs of the period for one side ("Debit" or
// "Credit"): d the mapping row, i its pay item, e and o the employee, p the
// pay value, a the side's account.  Parameters: ?1 the period, ?2 its last
// day, ?3 its first day.
QString countedPairs(Db& db, int period, const QString& side) {
    // For period 3 the column is A3 of GLObj, and a value other than 0 there leaves the employee
    // out. The test is added only if the column exists, since naming a missing one would make the
    // whole query fail.
    const QString disabled = QStringLiteral("A%1").arg(period);
    const QString disabledTest = period > 0 && db.columnExists(QStringLiteral("GLObj"), disabled)
                                     ? QStringLiteral(" AND coalesce(o.%1, 0) = 0").arg(disabled)
                                     : QString();
    // Both dates are inclusive: for a period from the 1st to the 31st, an employee hired on the
    // 31st or leaving on the 1st still counts. A null date switches its test off. The account is
    // joined loosely, so one missing from GLAcct keeps its pairs and counts as having no class.
    // The text ends inside the WHERE clause, so callers can append AND or GROUP BY.
    return QStringLiteral(
               "FROM PADistribute d "
               "JOIN PAItem i ON i.FItemID = d.FPAItemID AND coalesce(i.FDeleted, 0) = 0 "
               "JOIN GLEmp e ON e.FClsID = 3 AND e.FEmpGroup = d.FEmpGroupID "
               "JOIN GLObj o ON o.FClsID = 3 AND o.FObjID = e.FObjID AND coalesce(o.FDeleted, 0) = 0%2 "
               "JOIN PAData p ON p.FPeriod = ?1 AND p.FClsID = 3 AND p.FEmpID = e.FObjID AND p.FItemID = d.FPAItemID "
               "LEFT JOIN GLAcct a ON a.FAcctID = d.F%1AcctID "
               "WHERE d.FEmpGroupID <> 0 AND coalesce(d.F%1AcctID, '') <> '' "
               "AND (e.FHireDate IS NULL OR e.FHireDate = '' OR ?2 IS NULL OR e.FHireDate <= ?2) "
               "AND (e.FLeaveDate IS NULL OR e.FLeaveDate = '' OR ?3 IS NULL OR e.FLeaveDate >= ?3) ")
        .arg(side, disabledTest);
}

Params periodParams(Db& db, int period) {
    const QDate start = PayPeriodStart(db, period), end = PayPeriodEnd(db, period);
    // The last day comes before the first, as countedPairs numbers its parameters. An invalid date
    // is bound as null and so limits nothing.
    return {period, end.isValid() ? Value(end) : Value::null(), start.isValid() ? Value(start) : Value::null()};
}

}  // namespace

Result<std::vector<DistributionLine>> SumDistributionLines(Db& db, int period) {
    std::vector<DistributionLine> lines;
    for (const bool debit : {true, false}) {
        const QString side = debit ? QStringLiteral("Debit") : QStringLiteral("Credit");
        // One grouped pass per side: the line of each (mapping row, employee)
        // pair, an account kept by department taking the employee's.
        const QString sql = QStringLiteral(
            "SELECT d.F%1AcctID AS acct, "
            "CASE WHEN coalesce(a.FClsID, 0) = 2 THEN 2 ELSE coalesce(d.F%1ClsID, 0) END AS cls, "
            "CASE WHEN coalesce(a.FClsID, 0) = 2 THEN coalesce(e.FDeptObjID, '') "
            "WHEN coalesce(d.F%1ClsID, 0) = 0 THEN '*' ELSE coalesce(d.F%1ObjID, '*') END AS obj, "
            "sum(p.FData) ")
                                .arg(side) +
                            countedPairs(db, period, side) + QStringLiteral("GROUP BY acct, cls, obj ORDER BY acct, cls, obj");
        auto q = db.prepare(sql);
        if (!q)
            return q.error();
        q->bindAll(periodParams(db, period));
        if (auto r = q->forEach([&] {
                lines.push_back({q->getText(0), int(q->getInt(1)), q->getText(2), debit, q->getMoney(3)});
            });
            !r)
            return r.error();
    }
    return lines;
}

// Built on the same pairs as SumDistributionLines, so it judges just the employees that are
// booked. A value inside the result is the refusal text for the first employee found, an empty
// optional means nobody is affected, and an error means the query failed. A pay value of zero does
// not refuse.
Result<std::optional<QString>> RefuseEmployeesWithoutDepartment(Db& db, int period) {
    for (const bool debit : {true, false}) {
        const QString side = debit ? QStringLiteral("Debit") : QStringLiteral("Credit");
        auto q = db.prepare(QStringLiteral("SELECT e.FObjID, coalesce(o.FObjName, ''), d.F%1AcctID ").arg(side) +
                            countedPairs(db, period, side) +
                            QStringLiteral("AND coalesce(a.FClsID, 0) = 2 AND trim(coalesce(e.FDeptObjID, '')) = '' "
                                           "AND coalesce(p.FData, 0) <> 0 "
                                           "ORDER BY d.FEmpGroupID, d.FPAItemID, e.FObjID LIMIT 1"));
        if (!q)
            return q.error();
        q->bindAll(periodParams(db, period));
        auto found = q->next();
        if (!found)
            return found.error();
        if (*found)
            return std::optional<QString>(u("职员“") + q->getText(0) + u(" ") + q->getText(1) +
                                          u("”没有所属部门，不能记入按部门核算的科目“") + q->getText(2) +
                                          u("”，没有生成转账凭证。"));
    }
    return std::optional<QString>();
}

namespace {

// A set that keeps no decimals books whole units: each side's lines, in
// their order, are whole units that add up to the side's total rounded to
// a whole unit (the units the lines' cut-off parts come to go to the lines
// with the largest parts), so both sides of the voucher stay equal as it is
// stored.
void WholeUnitLines(std::vector<DistributionLine>& lines) {
    constexpr std::int64_t unit = 10000;  // raw ten-thousandths per unit
    for (const bool debit : {true, false}) {
        std::vector<size_t> side;
        std::int64_t total = 0, floors = 0;
        std::vector<std::int64_t> parts;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].debit != debit)
                continue;
            const std::int64_t raw = lines[i].amount.raw();
            // Rounds down for negative amounts too, where plain division would round towards zero:
            // -1.50 becomes -2 with a part of 0.50. Each part is thus at least 0 and below one
            // unit, so the units to hand out are never negative and never more than the lines.
            const std::int64_t down = (raw >= 0 ? raw / unit : (raw - unit + 1) / unit) * unit;
            side.push_back(i);
            parts.push_back(raw - down);
            lines[i].amount = Money::fromRaw(down);
            total += raw;
            floors += down;
        }
        // Lines of 10.60, 20.70 and 5.30 are cut to 10, 20 and 5, together 35. The total 36.60
        // rounds to 37, so two units are left; they go to the parts 0.70 and 0.60, giving 11, 21
        // and 5.
        std::int64_t extra = (common::RoundToWhole(Money::fromRaw(total)).raw() - floors) / unit;
        std::vector<size_t> order(side.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        // The sort is stable, so equal parts keep the order of the lines and the same data gives
        // the same voucher. The sorted values are positions in side, which in turn holds the
        // indexes into lines.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return parts[a] > parts[b]; });
        for (size_t k = 0; k < order.size() && extra > 0; ++k, --extra)
            lines[side[order[k]]].amount = Money::fromRaw(lines[side[order[k]]].amount.raw() + unit);
    }
}

QString VoucherGroupOf(Db& db, const QString& chosen) {
    auto on = db.scalar(QStringLiteral("SELECT coalesce(FGroupVch, 0) FROM GLPref LIMIT 1"));
    // With voucher groups switched off, or the setting unreadable, the chosen group is ignored.
    if (!on || !on->toBool())
        return voucher::kNoGroup;
    // Cut to four characters before trimming, so leading blanks use up part of the four. A blank
    // choice falls back to the transfer group.
    const QString group = chosen.left(4).trimmed();
    return group.isEmpty() ? u("转账") : group;
}

voucher::VoucherEntry EntryOf(const DistributionLine& l, const QString& baseCy) {
    voucher::VoucherEntry e;
    e.FAcctID = l.account;
    // Class 0 leaves class and item unset, so the '*' used for grouping does not reach the
    // voucher. Classes 1 to 3 fill a field of their own as well; other classes have only the
    // general pair.
    if (l.cls != 0) {
        e.FClsID = l.cls;
        e.FObjID = l.item;
        if (l.cls == 1)
            e.FCustID = l.item;
        else if (l.cls == 2)
            e.FDeptID = l.item;
        else if (l.cls == 3)
            e.FEmplID = l.item;
    }
    e.FCyID = baseCy;
    e.FExchRate = 1.0;
    // The amount is in the base currency at rate 1, so it equals the debit or credit amount. It
    // keeps its sign on both sides, and exactly one of FDebit and FCredit carries it.
    e.FFcyAmt = l.amount;
    e.FDebit = l.debit ? l.amount : Money();
    e.FCredit = l.debit ? Money() : l.amount;
    e.FModule = QStringLiteral("PA");
    return e;
}

}  // namespace

// The checks that need no lock come first, then the locked run, then the messages. The log gets 1
// on entry, 2 when the user declines a second run, 3 when the voucher is made and 4 for the early
// refusals and for errors.
DistributionOutcome MakeDistributionVoucher(Db& db, const DistributionMap& map, const DistributionVoucherRequest& request,
                                            const DistributionFeedback& feedback) {
    const QString logId = QString::fromLatin1(kLogId);
    DistributionOutcome out;
    auto status = [&](const QString& text) {
        if (feedback.status)
            feedback.status(text);
    };
    db::WriteLog(db, logId, 1);
    auto current = CurrentPayPeriod(db);
    if (!current) {
        common::ReportError(u("生成工资费用分配凭证时发生错误，没有生成转账凭证。"));
        db::WriteLog(db, logId, 4);
        return out;
    }
    const int period = current->period;
    // The period is the current pay period and not the caller's choice, so the date has to fall
    // inside it.
    if (!request.date.isValid() || db::PeriodOfDate(db, request.date) != period) {
        common::ShowInfo(u("凭证日期不在当前会计期间之内。"));
        db::WriteLog(db, logId, 4);
        out.end = DistributionEnd::DateRefused;
        return out;
    }
    // Runs in a transaction of its own before the one below. The sums read the table, so unsaved
    // choices would be missing from the voucher, and the choices stay saved even if no voucher is
    // made.
    if (auto r = map.save(db); !r) {
        common::ReportError(u("保存工资费用分配科目时发生错误。"));
        db::WriteLog(db, logId, 4);
        return out;
    }
    auto any = map.anyRowExists(db);
    if (!any || !*any) {
        common::ShowInfo(u("您尚未设置工资费用和应付工资科目，不能生成转账凭证!"));
        db::WriteLog(db, logId, 4);
        return out;
    }
    // The rerun question before anything is locked or written.
    auto again = PeriodHasPayVoucher(db, period);
    if (again && *again) {
        common::Ui().beep();
        const int answer = common::ShowMessageBox(common::WrapText(u("本期已经进行了工资费用分配。是否继续？"), 34),
                                                  common::MsgStyle::YesNo | common::MsgStyle::Question, u("信息提示"));
        if (answer != common::MsgResult::Yes) {
            db::WriteLog(db, logId, 2);
            return out;
        }
    }

    // What the run ends with, shown once the lock is given back.
    QString info, error;
    DistributionEnd end = DistributionEnd::Stays;
    voucher::VoucherHeader header;
    {
        // The block ends before any result message, so the lock is not held while the user reads.
        // The transaction is declared after the lock and therefore ends before it.
        admin::KeyLockGuard lock(true);
        if (!lock) {
            db::WriteLog(db, logId, 4);
            return out;
        }
        const common::WaitScope wait;
        status(u("正在汇总工资数据..."));
        WriteTransaction tx(db);
        auto fail = [&] {
            error = u("生成工资费用分配凭证时发生错误，没有生成转账凭证。");
            end = DistributionEnd::Stays;
        };
        // Each step may simply return: a failure sets error, a refusal sets info, and only a
        // successful commit sets Made. The code after the call handles all the early exits in one
        // place.
        [&] {
            if (!tx.active())
                return fail();
            auto lines = SumDistributionLines(db, period);
            if (!lines)
                return fail();
            // Empty means that no employee has a pay value for a mapped item; sums that are zero
            // still come back as lines and are handled further down.
            if (lines->empty()) {
                info = u("设置工资费用分配科目的工资项目数据为零，没有生成转账凭证。");
                return;
            }
            // An account kept by department takes each employee's own: a
            // value of an employee without one would stand on no department.
            auto homeless = RefuseEmployeesWithoutDepartment(db, period);
            if (!homeless)
                return fail();
            if (*homeless) {
                info = **homeless;
                return;
            }
            // Rounding goes before the zero filter, because a small line such as 0.30 can be cut
            // to zero and must then drop out.
            if (!db::VchNeedDecimalOf(db))
                WholeUnitLines(*lines);
            // One account without the right refuses the whole voucher; leaving out its line would
            // put the two sides out of balance.
            for (const DistributionLine& l : *lines) {
                if (!admin::HasAccountRight(l.account)) {
                    info = u("用户对科目“") + l.account + u("”没有权限，不能生成转账凭证。");
                    return;
                }
            }
            auto base = db.scalar(QStringLiteral("SELECT coalesce(FBaseCy, '') FROM GLPref LIMIT 1"));
            if (!base)
                return fail();
            std::vector<voucher::VoucherEntry> entries;
            for (const DistributionLine& l : *lines)
                if (!l.amount.isZero())
                    entries.push_back(EntryOf(l, base->toText()));
            // A voucher needs a line on each side, so fewer than two entries cannot make one. This
            // end is Closes, unlike the refusals above, which leave Stays.
            if (entries.size() < 2) {
                info = u("要分配的工资数据为零，没有生成转账凭证。");
                end = DistributionEnd::Closes;
                return;
            }
            // Every line carries the summary, as a typed voucher's lines do.
            for (voucher::VoucherEntry& e : entries)
                e.FExp = request.summary;
            status(u("正在生成转账凭证..."));
            if (feedback.progress)
                feedback.progress(0, int(entries.size()));
            header.FPeriod = period;
            header.FGroup = VoucherGroupOf(db, request.group);
            header.FDate = Value(request.date);
            auto number = voucher::NextFreeVoucherNumber(db, period, header.FGroup);
            if (!number)
                return fail();
            header.FNum = *number;
            voucher::VoucherWriter writer(db);
            const voucher::SaveOutcome saved =
                writer.save({voucher::VoucherMode::New, 0, QString(), 0}, header, entries);
            // An error code means the write itself failed. Without one the writer has refused the
            // voucher, and its own message is shown as information.
            if (!saved.saved()) {
                if (saved.error.code != 0)
                    return fail();
                info = saved.message;
                end = DistributionEnd::Closes;
                return;
            }
            if (feedback.progress)
                feedback.progress(int(entries.size()), int(entries.size()));
            auto highest = voucher::NextVoucherNumber(db, period, header.FGroup, false);
            if (!highest)
                return fail();
            // The stored maximum must not fall below a number in use. If the next number is 13 and
            // this voucher took 7, 12 is stored; the voucher's own number counts only when it is
            // the higher one.
            if (auto r = voucher::StoreVoucherMaxNumber(db, period, header.FGroup, std::max(*highest - 1, header.FNum)); !r)
                return fail();
            if (auto r = tx.commit(); !r)
                return fail();
            end = DistributionEnd::Made;
        }();
        // Also undoes a voucher already written when storing the maximum number or the commit
        // fails.
        if (end != DistributionEnd::Made)
            tx.rollback();
    }
    if (end != DistributionEnd::Made) {
        // Puts the standing text back over the progress text of the run. An error is both shown
        // and logged, a refusal only shown.
        status(u(kDistributionStatusText));
        if (!error.isEmpty()) {
            common::ReportError(error);
            db::WriteLog(db, logId, 4);
        } else if (!info.isEmpty()) {
            common::ShowInfo(info);
        }
        out.end = end;
        return out;
    }
    db::WriteLog(db, logId, 3);
    out.end = DistributionEnd::Made;
    out.group = header.FGroup;
    out.number = header.FNum;
    QString text = u("已生成了一张转账凭证，凭证字号为：");
    // Reads as 转账字第7号 with a group and as 第7号 without one.
    if (!header.FGroup.trimmed().isEmpty())
        text += header.FGroup + u("字");
    text += u("第") + QString::number(header.FNum) + u("号。");
    common::ShowMessageBox(common::WrapText(text, 34), common::MsgStyle::Information, u("信息提示"));
    // Open voucher windows are refreshed and automatic posting starts only now, when the voucher
    // is committed and the lock is free again.
    common::RefreshWindowByTag(QStringLiteral("VchEntry"));
    period::AutoPost(db);
    return out;
}

}  // namespace qb::payroll
