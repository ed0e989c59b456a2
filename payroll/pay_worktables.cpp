/*
 * Prepares the payroll data of a period for windows, printouts and filters, and maintains the rows
 * of PAData behind it. PAData holds one row per employee and item; the builders turn it into one
 * row per employee with a column per item, named by the item's id. Their temp tables and view are
 * dropped and rebuilt by each call, so a later call replaces what an earlier one left. The filter
 * text names those same columns, so the two have to change together. Periods are counted from the
 * current year in GLPref and may run on into the next year.
 */
#include "payroll/pay_worktables.h"

#include "db/calendar.h"
#include "db/ini_settings.h"
#include "platform/sql/db.h"

namespace qb::payroll {

namespace {

// Reduces a statement's result to success or error, for callers that have no use for the row
// count.
Result<void> run(Db& db, const QString& sql, const Params& params = {}) {
    if (auto r = db.exec(sql, params); !r)
        return r.error();
    return {};
}

// The period's flag column of GLObj, "" when the set has none for it.
QString disabledColumn(Db& db, int period) {
    // Period 5 gives A5. The column is looked up first because naming one that does not exist
    // would fail the whole statement; on an empty result the callers treat nobody as disabled.
    const QString column = QStringLiteral("A%1").arg(period);
    return period > 0 && db.columnExists(QStringLiteral("GLObj"), column) ? column : QString();
}

// An item with values of its own in PAData. The id doubles as the column name in the work tables,
// and `numeric` decides whether FData or FDataText is read.
struct ItemColumn {
    int id;
    bool numeric;
};

Result<std::vector<ItemColumn>> valueItems(Db& db) {
    std::vector<ItemColumn> items;
    // Items with an FEmpField are left out because their values are employee attributes, which the
    // builders take from GLEmp. Sorting by id fixes the order of the item columns.
    auto q = db.prepare(QStringLiteral("SELECT FItemID, FIsPayrollData FROM PAItem WHERE FEmpField IS NULL OR "
                                       "trim(FEmpField) = '' ORDER BY FItemID"));
    if (!q)
        return q.error();
    while (q->next().valueOr(false))
        items.push_back({int(q->getInt(0)), q->getBool(1)});
    return items;
}

// The item columns of one employee's rows: "max(CASE ...) AS "12"" per item;
// the ids are our own integers.
QString itemAggregates(const std::vector<ItemColumn>& items) {
    // Inside a group by employee, the rows of other items give Null and max() skips Nulls, so the
    // item's own value remains. Numeric item 12 gives: , max(CASE WHEN FItemID = 12 THEN FData
    // END) AS "12". The leading comma lets the text follow FEmpID directly, and no items at all
    // simply add nothing.
    QString out;
    for (const ItemColumn& i : items)
        out += QStringLiteral(", max(CASE WHEN FItemID = %1 THEN %2 END) AS \"%1\"")
                   .arg(i.id)
                   .arg(i.numeric ? QStringLiteral("FData") : QStringLiteral("FDataText"));
    return out;
}

// The department and every department below it, at any depth.
QStringList departmentTree(Db& db, const QString& code) {
    // Walks the tree one level at a time: `level` holds the departments whose children are still
    // to be read, `all` what was found so far. The starting code is in the result even when it has
    // no children.
    QStringList all = {code};
    QStringList level = {code};
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString& parent : level) {
            auto q = db.prepare(QStringLiteral("SELECT FObjID FROM GLObj WHERE FParentID = ? AND FClsID = 2"));
            if (!q)
                break;
            q->bind(1, parent);
            while (q->next().valueOr(false)) {
                const QString child = q->getText(0);
                // A code already found is not queued again, so the walk ends even if departments
                // name each other as parents.
                if (!all.contains(child, Qt::CaseInsensitive)) {
                    all << child;
                    next << child;
                }
            }
        }
        level = next;
    }
    return all;
}

// Drops the rows of a work table whose employee left before the period or
// is hired after it.
Result<void> dropThoseNotEmployed(Db& db, const QString& table, int period);

// True when the period lies before the set's first period in its first
// year: nothing was paid then, and no payroll employee is listed without
// pay data.
bool beforeTheSetsStart(Db& db, int period) {
    auto q = db.prepare(QStringLiteral("SELECT FCurrYear, FStartYear, FStartPeriod FROM GLPref LIMIT 1"));
    if (!q || !q->next().valueOr(false))
        return false;
    // With a start in period 4 of the current year, periods 1 to 3 give true. Once the current
    // year has moved past the start year the answer is false for every period, and it is false as
    // well when GLPref cannot be read.
    return q->getInt(0) == q->getInt(1) && period < int(q->getInt(2));
}

// Whom a printout of the period lists (on GLObj "o", GLEmp "e" and the
// period's pay rows "d"): the employees not disabled in it who have pay data
// in it, and the payroll employees of the period without, whose item
// columns stay empty.  What the entry window would list, built without
// writing a row of PAData.
QString printedEmployeeCondition(Db& db, int period) {
    // The query using this condition must LEFT JOIN the pay rows as "d". With an inner join the
    // employees without pay data would be gone before the second half of the OR could admit them.
    const QString column = disabledColumn(db, period);
    QString c = column.isEmpty() ? QStringLiteral("TRUE") : QStringLiteral("coalesce(o.%1, 0) = 0").arg(column);
    c += QStringLiteral(" AND (d.FEmpID IS NOT NULL");
    if (!beforeTheSetsStart(db, period))
        c += QStringLiteral(" OR coalesce(e.FEmpGroup, 0) <> 0");
    return c + QStringLiteral(")");
}

}  // namespace

Result<PayPeriod> CurrentPayPeriod(Db& db) {
    auto q = db.prepare(QStringLiteral("SELECT FCurrYear, FCurrPeriod FROM GLPref LIMIT 1"));
    if (!q)
        return q.error();
    auto more = q->next();
    if (!more)
        return more.error();
    // An empty GLPref is reported as an error rather than as year 0 and period 0, so no caller
    // calculates with a period that does not exist.
    if (!*more)
        return Error{0, QStringLiteral("GLPref")};
    return PayPeriod{int(q->getInt(0)), int(q->getInt(1))};
}

namespace {

// A pay period's first (`which` 1) or last (0) day; a period past the
// year's last is one of the next year.
QDate payPeriodDate(Db& db, int period, int which) {
    auto cur = CurrentPayPeriod(db);
    if (!cur)
        return {};
    int year = cur->year;
    const int n = db::PeriodsInYear(db, year);
    // With 12 periods in the year 2024, period 14 is period 2 of 2025. When the number of periods
    // is not known (0 or less) the period is looked up in the current year as it stands.
    if (n > 0 && period > n)
        return db::PeriodDate(db, cur->year + 1, period - n, which);
    return db::PeriodDate(db, cur->year, period, which);
}

}  // namespace

// Gives an invalid date when the current period cannot be read, so callers test isValid() before
// comparing.
QDate PayPeriodStart(Db& db, int period) {
    return payPeriodDate(db, period, 1);
}

QDate PayPeriodEnd(Db& db, int period) {
    return payPeriodDate(db, period, 0);
}

bool IsLastPeriodOfYear(Db& db) {
    auto cur = CurrentPayPeriod(db);
    // A year of 0 or less counts as not set, and the answer is then false, as it is when GLPref
    // cannot be read.
    if (!cur || cur->year <= 0)
        return false;
    int year = cur->year;
    return cur->period == db::PeriodsInYear(db, year);
}

// The text expects GLEmp under the alias "e" and GLObj under "o" in the query it is put into. A
// missing category counts as 0, which means not a payroll employee.
QString PayrollEmployeeCondition(Db& db, int period) {
    QString c = QStringLiteral("coalesce(e.FEmpGroup, 0) <> 0");
    const QString column = disabledColumn(db, period);
    if (!column.isEmpty())
        c += QStringLiteral(" AND coalesce(o.%1, 0) = 0").arg(column);
    return c;
}

// EXISTS yields 0 or 1 even when no row matches, so an employee without values gives false and
// only a failed query gives an error.
Result<bool> HasPayrollValues(Db& db, int period, int classId, const QString& code) {
    auto v = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM PAData WHERE FPeriod = ? AND FClsID = ? AND "
                                      "FEmpID = ?)"),
                       {period, classId, code});
    if (!v)
        return v.error();
    return v->toInt() != 0;
}

// True means the statement ran, not that it removed something: an employee without rows in the
// period gives true as well.
bool DeletePayrollValues(Db& db, int period, int classId, const QString& code) {
    return bool(db.exec(QStringLiteral("DELETE FROM PAData WHERE FPeriod = ? AND FClsID = ? AND FEmpID = ?"),
                        {period, classId, code}));
}

Result<void> BuildPayDataQuery(Db& db) {
    auto items = valueItems(db);
    if (!items)
        return items.error();
    // The item columns are fixed in the view's text when it is created, so the view has to be
    // dropped and built again before a changed item list shows in it.
    if (auto r = run(db, QStringLiteral("DROP VIEW IF EXISTS temp.PADataDB")); !r)
        return r;
    return run(db, QStringLiteral("CREATE TEMP VIEW PADataDB AS SELECT 3 AS FClsID, FEmpID, FPeriod%1 FROM "
                                  "main.PAData WHERE FClsID = 3 GROUP BY FEmpID, FPeriod")
                       .arg(itemAggregates(*items)));
}

// Fills PATempEmployee in one of three ways and returns how many employees it lists. A printout
// keeps employees without pay rows and lets printedEmployeeCondition choose, whatever
// `allEmployees` says. Otherwise an employee needs pay rows in the period, and
// PayrollEmployeeCondition narrows the list further unless `allEmployees` is set.
Result<int> BuildPayrollEmployeeTable(Db& db, bool allEmployees, int period, PayListing listing) {
    auto items = valueItems(db);
    if (!items)
        return items.error();
    if (auto r = BuildPayDataQuery(db); !r)
        return r.error();
    if (auto r = run(db, QStringLiteral("DROP TABLE IF EXISTS temp.PATempEmployee")); !r)
        return r.error();
    QString columns;
    for (const ItemColumn& i : *items)
        columns += QStringLiteral(", d.\"%1\"").arg(i.id);
    const bool printout = listing == PayListing::Printout;
    const QString where = printout       ? QStringLiteral(" AND ") + printedEmployeeCondition(db, period)
                          : allEmployees ? QString()
                                         : QStringLiteral(" AND ") + PayrollEmployeeCondition(db, period);
    // The markers are not in argument order: %1 is the outer column list, %2 the aggregates in the
    // subquery, %3 the extra condition and %4 the kind of join. An outer column d."12" exists only
    // because the subquery creates it, so both lists have to come from the same `items`.
    const QString sql = QStringLiteral(
        "CREATE TEMP TABLE PATempEmployee AS SELECT o.FObjID, o.FObjName, e.FDeptObjID, e.FEmpGroup, e.FSex, "
        "e.FBirthday, e.FDegree, e.FAddress, e.FPhone, e.FID, e.FDuty, e.FHireDate, e.FLeaveDate, "
        "e.FBankAccount%1 FROM main.GLObj o %4 JOIN (SELECT FEmpID%2 FROM main.PAData WHERE FPeriod = ?1 AND "
        "FClsID = 3 GROUP BY FEmpID) d ON d.FEmpID = o.FObjID LEFT JOIN main.GLEmp e ON e.FClsID = o.FClsID "
        "AND e.FObjID = o.FObjID WHERE o.FClsID = 3%3 ORDER BY o.FObjID")
                            .arg(columns, itemAggregates(*items), where,
                                 printout ? QStringLiteral("LEFT") : QStringLiteral("INNER"));
    if (auto r = run(db, sql, {period}); !r)
        return r.error();
    // Runs on the finished table and before the count, so the number returned is that of the
    // employees left. It reads FHireDate and FLeaveDate from the table itself, so both columns
    // must stay in the select list.
    if (auto r = dropThoseNotEmployed(db, QStringLiteral("PATempEmployee"), period); !r)
        return r.error();
    auto n = db.scalar(QStringLiteral("SELECT count(*) FROM temp.PATempEmployee"));
    if (!n)
        return n.error();
    return int(n->toInt());
}

namespace {

Result<void> dropThoseNotEmployed(Db& db, const QString& table, int period) {
    const QDate start = PayPeriodStart(db, period);
    const QDate end = PayPeriodEnd(db, period);
    // Both ends of the period must be known; otherwise nobody is removed.
    if (!start.isValid() || !end.isValid())
        return {};
    // The limits themselves still count as employed. For a period from 1 to 31 March, someone who
    // left on 1 March or was hired on 31 March stays, while a leave date of 28 February or a hire
    // date of 1 April removes the row. A Null or empty date never removes anyone.
    return run(db, QStringLiteral("DELETE FROM temp.%1 WHERE (FLeaveDate IS NOT NULL AND FLeaveDate <> '' AND "
                                  "FLeaveDate < ?) OR (FHireDate IS NOT NULL AND FHireDate <> '' AND FHireDate > ?)")
                       .arg(table),
               {start, end});
}

}  // namespace

QString PayEmployeeRowsSql(Db& db, int period) {
    auto items = valueItems(db);
    QString columns;
    if (items)
        for (const ItemColumn& i : *items)
            columns += QStringLiteral(", d.\"%1\"").arg(i.id);
    // A bracketed subquery that can stand in a FROM clause without building a table. The period is
    // written in as digits, so the caller has no parameter to bind. Both joins are inner: only
    // employees with pay rows in the period and a row in GLEmp appear, and neither employment
    // dates nor disabled flags are looked at.
    return QStringLiteral("(SELECT o.FObjID, o.FObjName, e.FDeptObjID, e.FEmpGroup, e.FSex, e.FBirthday, e.FDegree, "
                          "e.FAddress, e.FPhone, e.FID, e.FDuty, e.FHireDate, e.FLeaveDate, e.FBankAccount%1 FROM "
                          "main.GLObj o JOIN (SELECT FEmpID%2 FROM main.PAData WHERE FPeriod = %3 AND FClsID = 3 GROUP "
                          "BY FEmpID) d ON d.FEmpID = o.FObjID JOIN main.GLEmp e ON e.FClsID = o.FClsID AND e.FObjID = "
                          "o.FObjID WHERE o.FClsID = 3)")
        .arg(columns, items ? itemAggregates(*items) : QString(), QString::number(period));
}

// Builds the wider table, with department and category names beside their codes and the employee's
// code and name as FEmpID and FEmpName. It always uses the printout's choice of employees, so
// those without pay data are included with empty item columns. The result is the number of rows
// left after the employment dates are applied.
Result<int> BuildPayDataTemp(Db& db, int period) {
    auto items = valueItems(db);
    if (!items)
        return items.error();
    if (auto r = run(db, QStringLiteral("DROP TABLE IF EXISTS temp.PADataTemp")); !r)
        return r.error();
    QString columns;
    for (const ItemColumn& i : *items)
        columns += QStringLiteral(", d.\"%1\"").arg(i.id);
    // Employees without a department or a category row are still listed.
    const QString sql = QStringLiteral(
        "CREATE TEMP TABLE PADataTemp AS SELECT ?1 AS FPeriod, o.FObjID AS FEmpID, o.FObjName AS FEmpName, "
        "e.FDeptObjID, dp.FObjName AS FDeptName, e.FEmpGroup, g.FEmpGroupName, e.FSex, e.FBirthday, e.FDegree, "
        "e.FAddress, e.FPhone, e.FID, e.FDuty, e.FHireDate, e.FLeaveDate, e.FBankAccount%1 FROM main.GLObj o "
        "JOIN main.GLEmp e ON e.FClsID = o.FClsID AND e.FObjID = o.FObjID LEFT JOIN (SELECT FEmpID%2 FROM "
        "main.PAData WHERE FPeriod = ?1 AND FClsID = 3 GROUP BY FEmpID) d ON d.FEmpID = o.FObjID LEFT JOIN "
        "main.GLObj dp ON dp.FClsID = 2 AND dp.FObjID = e.FDeptObjID LEFT JOIN main.GLEmpGroup g ON "
        "g.FEmpGroupID = e.FEmpGroup WHERE o.FClsID = 3 AND %3 ORDER BY o.FObjID")
                            .arg(columns, itemAggregates(*items), printedEmployeeCondition(db, period));
    // ?1 stands in two places of the statement, so the period is bound once.
    if (auto r = run(db, sql, {period}); !r)
        return r.error();
    if (auto r = dropThoseNotEmployed(db, QStringLiteral("PADataTemp"), period); !r)
        return r.error();
    auto n = db.scalar(QStringLiteral("SELECT count(*) FROM temp.PADataTemp"));
    if (!n)
        return n.error();
    return int(n->toInt());
}

// Brings PAData in line with the employees of a period. Whoever is paid in it gets at least one
// row, which is what lets the inner joins of the other builders find them, and whoever is not
// loses the period's rows. It returns quietly, changing nothing, when GLPref is empty, when the
// period lies before the set's start, or when there is no item to hang a row on.
Result<void> RefreshPayrollEmployeeData(Db& db, int period) {
    auto q0 = db.prepare(QStringLiteral("SELECT FCurrYear, FCurrPeriod, FStartYear, FStartPeriod FROM GLPref LIMIT 1"));
    if (!q0)
        return q0.error();
    if (!q0->next().valueOr(false))
        return {};
    const int currYear = int(q0->getInt(0)), current = int(q0->getInt(1));
    if (currYear == int(q0->getInt(2)) && period < int(q0->getInt(3)))
        return {};
    // The item with the lowest id and no FEmpField carries the row that marks an employee as
    // listed.
    auto placeholder = db.scalar(QStringLiteral("SELECT FItemID, FIsPayrollData FROM PAItem WHERE FEmpField IS NULL "
                                                "ORDER BY FItemID LIMIT 1"));
    if (!placeholder)
        return placeholder.error();
    if (placeholder->isMissing())
        return {};
    const int itemId = int(placeholder->toInt());
    auto numeric = db.scalar(QStringLiteral("SELECT FIsPayrollData FROM PAItem WHERE FItemID = ?"), {itemId});
    const bool isNumber = numeric && numeric->toInt() != 0;
    bool calcAll = true;
    {
        // Only a setting that reads as the number 0 turns calcAll off; a blank or unreadable one
        // leaves it on.
        bool ok = false;
        const int v = db::ReadStdIni(db::StdIni::CalcAllPay).trimmed().toInt(&ok);
        calcAll = !(ok && v == 0);
    }
    // Hired after the period or gone before it: no pay in it.
    const QDate start = PayPeriodStart(db, period);
    const QDate end = PayPeriodEnd(db, period);
    const QString column = disabledColumn(db, period);
    const QString disabled = column.isEmpty() ? QStringLiteral("0") : QStringLiteral("coalesce(o.%1, 0)").arg(column);

    // One transaction covers all employees, so a failure half way does not leave some of them
    // refreshed and others not.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    const QString del = QStringLiteral("DELETE FROM PAData WHERE FPeriod = ? AND FClsID = 3 AND FEmpID = ?");
    auto q = db.prepare(QStringLiteral("SELECT e.FObjID, coalesce(e.FEmpGroup, 0), %1, e.FHireDate, e.FLeaveDate "
                                       "FROM GLEmp e JOIN GLObj o ON o.FClsID = 3 AND o.FObjID = e.FObjID "
                                       "WHERE e.FClsID = 3 ORDER BY e.FClsID, e.FObjID")
                            .arg(disabled));
    if (!q)
        return q.error();
    struct Emp {
        QString code;
        int group;
        bool disabled;
        QDate hire, leave;
    };
    // The employees are collected first and PAData is changed afterwards, so no write happens
    // while this query is still being stepped through.
    std::vector<Emp> emps;
    while (q->next().valueOr(false))
        emps.push_back({q->getText(0), int(q->getInt(1)), q->getBool(2), q->getDate(3), q->getDate(4)});
    for (const Emp& e : emps) {
        // Employees without a category or disabled in the period lose its rows. With calcAll off
        // the rows of the current period go too, which matters when `period` is a different one.
        if (e.group == 0 || e.disabled) {
            if (auto r = run(db, del, {period, e.code}); !r)
                return r;
            if (!calcAll)
                if (auto r = run(db, del, {current, e.code}); !r)
                    return r;
            continue;
        }
        // Each test needs both of its dates, so an employee without a hire or leave date is kept.
        // The limits are those of dropThoseNotEmployed: hired on the last day or leaving on the
        // first still counts.
        if ((e.hire.isValid() && end.isValid() && e.hire > end) ||
            (e.leave.isValid() && start.isValid() && e.leave < start)) {
            if (auto r = run(db, del, {period, e.code}); !r)
                return r;
            continue;
        }
        // OR IGNORE leaves a value already stored for this item as it is; only a missing row is
        // added. It holds 0 and a Null text for a numeric item, or an empty text and a Null number
        // for a text item.
        if (auto r = run(db, QStringLiteral("INSERT OR IGNORE INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData, "
                                            "FDataText) VALUES (?, 3, ?, ?, ?, ?)"),
                         {period, e.code, itemId, isNumber ? Value(Money()) : Value::null(),
                          isNumber ? Value::null() : Value(QString())});
            !r)
            return r;
    }
    return tx.commit();
}

// Turns the stored rows of a filter definition into a WHERE clause with question marks and the
// values to bind, in the same order. A department equal to 01 followed by an OR row on duty with
// LIKE gives, for target 0: WHERE (TRUE AND GLEmp.FDeptObjID = ? OR GLEmp.FDuty LIKE ?). The
// target selects the table the clause is meant for, and with it the prefix and the names of the
// code and name columns.
Result<FilterSql> BuildPayrollFilterSql(Db& db, int definitionId, int target, bool deptLevels) {
    FilterSql out;
    // Starting from TRUE keeps the clause valid when the definition has no rows; it then filters
    // nothing out.
    out.where = QStringLiteral(" WHERE (TRUE ");
    const QString prefix = target == 0   ? QStringLiteral("GLEmp.")
                           : target == 1 ? QStringLiteral("PATempEmployee.")
                                         : QStringLiteral("PADataTextCross.");
    // In the order typed, each joined to the one before: SQL binds AND
    // closer than OR, as the user reads 且 and 或.  The first joins TRUE.
    auto q = db.prepare(QStringLiteral("SELECT FMore, FEmpItem, FComp, FValue FROM GLEmpFilter WHERE FFilterID = ? "
                                       "ORDER BY FSerial"));
    if (!q)
        return q.error();
    q->bind(1, definitionId);
    bool first = true;
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        const bool orJoined = q->getInt(0) == 1;
        // Appends a condition with its join.
        auto add = [&](const QString& condition) {
            // The first condition is joined with AND even if its row says OR, because TRUE OR
            // anything would let everybody through. `first` changes only when a condition is
            // really added, so skipped rows before it do not count.
            out.where += (orJoined && !first ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) + condition;
            first = false;
        };
        const int item = int(q->getInt(1));
        const int comp = int(q->getInt(2));
        Value value = q->isNull(3) ? Value(QString()) : Value(q->getText(3));
        QString field;
        bool numeric = false;
        switch (item) {
        case 1: field = QStringLiteral("FDeptObjID"); break;
        case 2: field = QStringLiteral("FEmpGroup"); numeric = true; break;
        case 3: field = QStringLiteral("FDuty"); break;
        case 4: field = QStringLiteral("FDegree"); break;
        case 5: field = target == 2 ? QStringLiteral("FEmpID") : QStringLiteral("FObjID"); break;
        case 6: field = target == 2 ? QStringLiteral("FEmpName") : QStringLiteral("FObjName"); break;
        case 7: field = QStringLiteral("FSex"); numeric = true; break;
        case 8: field = QStringLiteral("FID"); break;
        case 9: field = QStringLiteral("FBankAccount"); break;
        case 10: field = QStringLiteral("FHireDate"); break;
        default:
            // Pay items are stored as their id plus 1000: item 1012 is the column "12", and its
            // kind is looked up in PAItem.
            if (item > 1000) {
                const int id = item - 1000;
                auto kind = db.scalar(QStringLiteral("SELECT FIsPayrollData FROM PAItem WHERE FItemID = ?"), {id});
                numeric = kind && kind->toInt() != 0;
                field = QStringLiteral("\"%1\"").arg(id);
            }
        }
        // An unknown item adds neither a condition nor a value, so marks and values stay in step.
        if (field.isEmpty())
            continue;
        if (item == 6 && target == 0) {
            // GLEmp has no name: the code of the first item of that name.
            auto code = db.scalar(QStringLiteral("SELECT FObjID FROM GLObj WHERE FObjName = ? ORDER BY rowid LIMIT 1"),
                                  {value});
            value = code && !code->isMissing() ? Value(code->toText()) : Value(QString());
            field = QStringLiteral("FObjID");
        }
        // Item columns are named without the table prefix, unlike the employee columns.
        const QString f = item > 1000 ? field : prefix + field;
        // Only the comparisons 0 to 5 convert the value; LIKE keeps the text as typed.
        if (item == 7 && comp <= 5) {
            // Sex is stored as yes/no; the definitions keep TRUE or FALSE.
            const QString t = value.toText().trimmed();
            value = Value(t.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0 || t == QStringLiteral("1") ||
                                  t == QStringLiteral("-1")
                              ? 1
                              : 0);
        } else if (numeric && comp <= 5) {
            // The value is bound as a number because SQLite ranks any text above any number where
            // no column affinity converts it, which would upset comparisons such as > and <. What
            // cannot be read as a number stays as typed.
            if (item > 1000) {
                // Pay values are stored as money.
                const auto m = Money::parse(value.toText().trimmed());
                value = m ? Value(*m) : value;
            } else {
                bool ok = false;
                const double d = value.toText().trimmed().toDouble(&ok);
                value = ok ? Value(d) : value;
            }
        }
        // FComp is the index into this list, so the order must not change. Codes 7 and 8 are
        // handled below and bind no value; any other code adds no condition.
        static const char* const ops[] = {" = ", " <> ", " > ", " >= ", " < ", " <= ", " LIKE "};
        if (comp >= 0 && comp <= 6) {
            // Only "equal" and "not equal" reach down the department tree. If 01 has the children
            // 0101 and 0102, "equal" becomes IN (?, ?, ?) with three values. The department itself
            // is always among them, so the list is never empty.
            if (deptLevels && item == 1 && comp <= 1) {
                const QStringList tree = departmentTree(db, value.toText());
                QStringList marks;
                for (const QString& code : tree) {
                    marks << QStringLiteral("?");
                    out.params.push_back(code);
                }
                add(f + (comp == 0 ? QStringLiteral(" IN (") : QStringLiteral(" NOT IN (")) +
                    marks.join(QStringLiteral(", ")) + QStringLiteral(")"));
                continue;
            }
            add(f + QString::fromLatin1(ops[comp]) + QStringLiteral("?"));
            // One value for the one mark just added; a missing or extra one would shift the values
            // of all later conditions.
            out.params.push_back(value);
        } else if (comp == 7) {
            add(QStringLiteral("(%1 IS NULL OR %1 = '')").arg(f));
        } else if (comp == 8) {
            add(QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(f));
        }
    }
    out.where += QStringLiteral(") ");
    return out;
}

// Looks at the period alone: a row of any class, employee or item makes it true.
Result<bool> HasPayData(Db& db, int period) {
    auto v = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM PAData WHERE FPeriod = ?)"), {period});
    if (!v)
        return v.error();
    return v->toInt() != 0;
}

// Carries the items listed in PAFilterItem under filter 0 from the period before `target` into it.
// The result is -1 when that earlier period has no pay data, which keeps it apart from 0, when
// there was data but nothing to copy; otherwise it is the row count of the insert.
Result<int> CopyFixedItems(Db& db, int target) {
    auto has = HasPayData(db, target - 1);
    if (!has)
        return has.error();
    if (!*has)
        return -1;
    // An employee gone before the target period is paid nothing in it.
    const QDate start = PayPeriodStart(db, target);
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The joins leave only employees with a category whose GLObj row is not deleted, and items
    // without an FEmpField. A value in the source replaces the target's: 500 over 300 leaves 500,
    // while a Null leaves the 300 alone. The WHERE clause must stay in front of ON CONFLICT, since
    // SQLite would otherwise read that ON as part of the last join. An unknown start date is bound
    // as Null and switches the leave date test off.
    auto n = db.exec(QStringLiteral(
                         "INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData, FDataText) SELECT ?2, 3, "
                         "d.FEmpID, d.FItemID, CASE WHEN coalesce(i.FIsPayrollData, 0) <> 0 THEN d.FData END, CASE WHEN "
                         "coalesce(i.FIsPayrollData, 0) <> 0 THEN NULL ELSE d.FDataText END FROM PAData d JOIN GLEmp e "
                         "ON e.FClsID = 3 AND e.FObjID = d.FEmpID AND coalesce(e.FEmpGroup, 0) <> 0 JOIN GLObj o ON "
                         "o.FClsID = 3 AND o.FObjID = d.FEmpID AND coalesce(o.FDeleted, 0) = 0 JOIN PAItem i ON "
                         "i.FItemID = d.FItemID AND i.FEmpField IS NULL JOIN PAFilterItem f ON f.FFilterID = 0 AND "
                         "f.FItemID = d.FItemID WHERE d.FPeriod = ?1 AND d.FClsID = 3 AND (e.FLeaveDate IS NULL OR "
                         "e.FLeaveDate = '' OR ?3 IS NULL OR e.FLeaveDate >= ?3) ON CONFLICT (FPeriod, FClsID, "
                         "FEmpID, FItemID) DO UPDATE SET FData = CASE WHEN excluded.FData IS NULL THEN FData ELSE "
                         "excluded.FData END, FDataText = CASE WHEN excluded.FDataText IS NULL THEN FDataText ELSE "
                         "excluded.FDataText END"),
                     {target - 1, target, start.isValid() ? Value(start) : Value::null()});
    if (!n)
        return n.error();
    if (auto r = tx.commit(); !r)
        return r.error();
    return *n;
}

}  // namespace qb::payroll
