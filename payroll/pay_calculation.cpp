/*
 * Runs the pay method over a period's employees and stores the numeric results in PAData.
 * PreparePayEngine declares the variables and hands over the method text; CalculatePayroll reads
 * the stored values and the employees into memory, then sets the variables, runs the method,
 * writes and commits, one employee at a time. RunPayCalculation wraps this for the windows, with
 * wait cursor, progress and messages. The one engine is reused throughout, so an employee's
 * variables must be set again before Run or the values of the previous employee would enter the
 * calculation.
 */
#include "payroll/pay_calculation.h"

#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "payroll/pay_items.h"
#include "payroll/pay_worktables.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QHash>

namespace qb::payroll {

namespace {

using formula::FValue;

// The number and the text of one PAData row; CalculatePayroll feeds `data` to numeric items and
// `text` to text items.
struct Stored {
    Money data;
    QString text;
};

}  // namespace

// Clears the engine's variables before declaring new ones, so an engine that was used before can
// be passed in. Ids are appended to `textItemIds` without clearing it, so the caller passes an
// empty list.
Result<std::vector<int>> PreparePayEngine(Db& db, PayEngine& engine, std::vector<int>* textItemIds) {
    engine.ClearVariables();
    std::vector<int> numeric;
    auto q = db.prepare(QStringLiteral("SELECT FItemID, FItemName, FIsPayrollData FROM PAItem WHERE FEmpField IS NULL "
                                       "OR trim(FEmpField) = '' ORDER BY FSNO, FItemID"));
    if (!q)
        return q.error();
    // The query returns both kinds mixed in list order, but the numeric items must be declared
    // first. Text items therefore wait here until the rows are through: number A, text B, number C
    // are declared as A, C, B.
    std::vector<std::pair<int, QString>> texts;
    if (auto r = q->forEach([&] {
            if (q->getBool(2)) {
                engine.AddNumber(q->getText(1));
                numeric.push_back(int(q->getInt(0)));
            } else {
                texts.emplace_back(int(q->getInt(0)), q->getText(1));
            }
        });
        !r)
        return r.error();
    for (const auto& [id, name] : texts) {
        engine.AddText(name);
        if (textItemIds)
            textItemIds->push_back(id);
    }
    DeclarePayAttributeVariables(engine);
    auto method = ReadPayMethod(db);
    if (!method)
        return method.error();
    engine.SetMethodText(*method);
    return numeric;
}

Result<PayCalcOutcome> CalculatePayroll(Db& db, PayEngine& engine, int period, const PayCalcFeedback& feedback) {
    PayCalcOutcome out;
    // Numeric and text items with the variable each was given (a name held
    // by two rows shares one variable).
    std::vector<int> textIds;
    auto numericIds = PreparePayEngine(db, engine, &textIds);
    if (!numericIds)
        return numericIds.error();
    std::vector<std::pair<int, int>> numeric, text;  // item id, variable
    {
        // PreparePayEngine returns item ids only, while the engine finds variables by name. This
        // unfiltered list of names links the two, giving the id and variable pairs used in the
        // loop below.
        auto q = db.prepare(QStringLiteral("SELECT FItemID, FItemName FROM PAItem"));
        if (!q)
            return q.error();
        QHash<int, QString> names;
        while (q->next().valueOr(false))
            names.insert(int(q->getInt(0)), q->getText(1));
        for (int id : *numericIds)
            numeric.emplace_back(id, engine.IndexOf(names.value(id)));
        for (int id : textIds)
            text.emplace_back(id, engine.IndexOf(names.value(id)));
    }
    const int vDeptCode = engine.IndexOf(QStringLiteral("部门代码"));
    const int vDept = engine.IndexOf(QStringLiteral("部门"));
    const int vGroup = engine.IndexOf(QStringLiteral("职员类别"));
    const int vDuty = engine.IndexOf(QStringLiteral("职务"));
    const int vPeriod = engine.IndexOf(QStringLiteral("月份"));
    const int vSex = engine.IndexOf(QStringLiteral("性别"));
    const int vCode = engine.IndexOf(QStringLiteral("职员代码"));
    const int vName = engine.IndexOf(QStringLiteral("职员姓名"));
    const int vDegree = engine.IndexOf(QStringLiteral("文化程度"));
    const int vHire = engine.IndexOf(QStringLiteral("入职日期"));
    const int vLeave = engine.IndexOf(QStringLiteral("离职日期"));
    // The period is the same for all employees, so it is set once here and not again in the loop.
    engine.SetValue(vPeriod, FValue::num(period));

    // The period's stored values, by employee and item.
    QHash<QString, QHash<int, Stored>> stored;
    {
        auto q = db.prepare(QStringLiteral("SELECT FEmpID, FItemID, FData, FDataText FROM PAData WHERE FPeriod = ? AND "
                                           "FClsID = 3"));
        if (!q)
            return q.error();
        q->bind(1, period);
        if (auto r = q->forEach([&] {
                // Keyed by the upper-case code, as the lookup in the employee loop is, so a
                // difference in letter case between PAData and GLEmp does not lose the stored
                // values.
                stored[q->getText(0).toUpper()].insert(int(q->getInt(1)), Stored{q->getMoney(2), q->getText(3)});
            });
            !r)
            return r.error();
    }

    struct Emp {
        QString code, name, dept, deptName, group, duty, degree, hire, leave;
        int groupId = 0;
        bool hasObj = false, deleted = false, male = true, hasGroupRow = false;
    };
    std::vector<Emp> emps;
    {
        // The object class used to find the department's name: the employee's own FDeptClsID, or 2
        // when that is null or the data has no such column.
        const QString deptCls = db.columnExists(QStringLiteral("GLEmp"), QStringLiteral("FDeptClsID"))
                                    ? QStringLiteral("coalesce(e.FDeptClsID, 2)")
                                    : QStringLiteral("2");
        // The left joins keep an employee whose object, category or department row is missing. The
        // two IS NOT NULL columns tell a missing row from one with empty fields, and become hasObj
        // and hasGroupRow.
        auto q = db.prepare(QStringLiteral(
                                "SELECT e.FObjID, o.FObjID IS NOT NULL, coalesce(o.FDeleted, 0), o.FObjName, "
                                "coalesce(e.FEmpGroup, 0), g.FEmpGroupID IS NOT NULL, g.FEmpGroupName, e.FDeptObjID, "
                                "d.FObjName, e.FDuty, e.FSex, e.FDegree, e.FHireDate, e.FLeaveDate FROM GLEmp e "
                                "LEFT JOIN GLObj o ON o.FClsID = 3 AND o.FObjID = e.FObjID "
                                "LEFT JOIN GLEmpGroup g ON g.FEmpGroupID = e.FEmpGroup "
                                "LEFT JOIN GLObj d ON d.FClsID = %1 AND d.FObjID = e.FDeptObjID "
                                "WHERE e.FClsID = 3 ORDER BY e.FClsID, e.FObjID")
                                .arg(deptCls));
        if (!q)
            return q.error();
        if (auto r = q->forEach([&] {
                Emp e;
                // The arguments follow the first seven columns of the SELECT, and the lines below
                // read columns 7 to 13 by number. A column added or moved in the query has to be
                // moved here too.
                ReadColumns(*q, 0, e.code, e.hasObj, e.deleted, e.name, e.groupId, e.hasGroupRow, e.group);
                e.dept = q->getText(7).trimmed();
                e.deptName = q->getText(8);
                e.duty = q->getText(9).trimmed();
                e.male = q->getBool(10);
                e.degree = q->getText(11).trimmed();
                e.hire = q->getText(12).trimmed();
                e.leave = q->getText(13).trimmed();
                emps.push_back(std::move(e));
            });
            !r)
            return r.error();
    }
    // ISO text sorts in date order, so the checks below can compare strings. An invalid date gives
    // an empty string, which switches the check concerned off.
    const QString start = PayPeriodStart(db, period).toString(Qt::ISODate);
    const QString end = PayPeriodEnd(db, period).toString(Qt::ISODate);

    // A new row starts with an empty FDataText. On a conflict only FData is replaced, so text
    // already stored in the row stays.
    auto write = db.prepare(QStringLiteral("INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData, FDataText) "
                                           "VALUES (?, 3, ?, ?, ?, '') ON CONFLICT (FPeriod, FClsID, FEmpID, FItemID) "
                                           "DO UPDATE SET FData = excluded.FData"));
    if (!write)
        return write.error();
    const int total = int(emps.size());
    for (int n = 0; n < total; ++n) {
        const Emp& e = emps[size_t(n)];
        if (feedback.progress)
            feedback.progress(n + 1, total);
        if (e.groupId == 0 || !e.hasObj || e.deleted)
            continue;
        // Leaving on the first day still counts as paid: with a start of 2024-04-01, a leave date
        // of 2024-04-01 is not smaller and goes on, while 2024-03-31 is passed over.
        if (!e.leave.isEmpty() && !start.isEmpty() && e.leave < start)
            continue;
        // Not hired yet: no pay in the period (the entry window of the
        // period, the printouts and the pay-cost voucher leave him out too).
        if (!e.hire.isEmpty() && !end.isEmpty() && e.hire.left(10) > end)
            continue;
        // Opened inside the loop, so it covers this employee alone. A return before the commit
        // below drops his writes and leaves the earlier employees' commits standing.
        WriteTransaction tx(db);
        if (!tx.active()) {
            out.stopped = true;
            out.employee = e.code;
            out.message = tx.beginError().text;
            return out;
        }
        engine.SetValue(vDeptCode, FValue::str(e.dept));
        engine.SetValue(vDept, FValue::str(e.deptName));
        engine.SetValue(vGroup, FValue::str(e.hasGroupRow ? e.group : QString()));
        engine.SetValue(vDuty, FValue::str(e.duty));
        engine.SetValue(vSex, FValue::str(e.male ? QStringLiteral("男") : QStringLiteral("女")));
        engine.SetValue(vCode, FValue::str(e.code));
        engine.SetValue(vName, FValue::str(e.name));
        // The degree goes in as a number, unlike the other employee attributes; empty or
        // non-numeric text gives 0.
        engine.SetValue(vDegree, FValue::num(e.degree.toDouble()));
        engine.SetValue(vHire, FValue::str(e.hire));
        engine.SetValue(vLeave, FValue::str(e.leave));
        // An employee with nothing stored gets an empty map here. Items not found in it are set to
        // 0 or empty text instead of being skipped, which also clears what the previous employee
        // left in the variable.
        const QHash<int, Stored> mine = stored.value(e.code.toUpper());
        for (const auto& [id, v] : numeric) {
            const auto it = mine.constFind(id);
            engine.SetValue(v, FValue::num(it == mine.cend() ? 0 : it->data.toDouble()));
        }
        for (const auto& [id, v] : text) {
            const auto it = mine.constFind(id);
            engine.SetValue(v, FValue::str(it == mine.cend() ? QString() : it->text));
        }
        engine.SetEvaluating(true);
        if (!engine.Run()) {
            out.stopped = true;
            out.employee = e.code;
            out.message = engine.ErrorMessage();
            return out;
        }
        // Only numeric items are written back; text items are input to the method and their stored
        // text is not changed.
        for (const auto& [id, v] : numeric) {
            const auto money = Money::fromDouble(engine.Number(v));
            write->reset();
            // A result that does not fit Money is bound as zero just to complete the statement.
            // The test after exec then stops the batch because `money` is empty, so that zero is
            // never committed.
            write->bindAll({period, e.code, id, common::RoundMoney(money.value_or(Money()))});
            auto r = write->exec();
            if (!r || !money) {
                write->reset();
                out.stopped = true;
                out.employee = e.code;
                out.message = r ? QStringLiteral("工资数值超出范围：") + engine.Text(v) : r.error().text;
                return out;
            }
        }
        // Resets the statement so that it is no longer active when the transaction commits.
        write->reset();
        if (auto r = tx.commit(); !r) {
            out.stopped = true;
            out.employee = e.code;
            out.message = r.error().text;
            return out;
        }
        // Reached only after the commit, so the count leaves out skipped employees and the one at
        // which the batch stopped.
        ++out.calculated;
    }
    return out;
}

// The error handler shows the engine's message as it arises and sets `shown`, so that the same
// failure is not reported again at the end. Failures that bypass the handler, such as a failed
// write, leave `shown` false and get the message naming the employee.
bool RunPayCalculation(Db& db, PayEngine& engine, int period) {
    bool shown = false;
    engine.SetErrorHandler([&shown](int, const QString& message) {
        shown = true;
        common::ShowInfo(message);
    });
    common::BeginWait();
    bool begun = false;
    PayCalcFeedback feedback;
    feedback.progress = [&begun](int done, int total) {
        // The total is known only at the first callback, so the bar is opened there. With no
        // employees, or an error before the loop, it never opens and EndProgress is not called.
        if (!begun) {
            common::BeginProgress(QStringLiteral("工资计算："), 0, total);
            begun = true;
        }
        common::SetProgress(done);
    };
    auto out = CalculatePayroll(db, engine, period, feedback);
    if (begun)
        common::EndProgress();
    common::EndWait();
    // The handler refers to the local `shown`, so it has to be removed before this function
    // returns; the engine belongs to the caller and lives on.
    engine.SetErrorHandler({});
    if (!out) {
        common::ReportError(QStringLiteral("计算工资时发生错误。"));
        return false;
    }
    if (out->stopped && !shown)
        common::ShowInfo(QStringLiteral("计算职员[%1]的工资时发生错误：%2").arg(out->employee, out->message));
    return !out->stopped;
}

}  // namespace qb::payroll
