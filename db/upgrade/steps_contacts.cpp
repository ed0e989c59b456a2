// Upgrade steps of the customers, regions, employees and code lists.

#include "db/upgrade/steps_internal.h"

#include "db/ini_settings.h"
#include "db/schema/schema.h"

namespace qb::db::steps {

void Regions(UpgradeRun& run) {
    Db& db = run.db();
    CreateIfMissing(run, "GLRegion");
    AddCol(run, "GLCust", "FRegionID", "INTEGER", "0");
    if (!db.tableExists("GLRegion"))
        return;
    auto rows = db.scalar(QStringLiteral("SELECT count(*) FROM GLRegion"));
    if (rows && rows->toInt() == 0) {
        Exec(run, QStringLiteral("INSERT INTO GLRegion (FRegionID, FRegionName) VALUES (0, ?)"),
             {QString::fromUtf8("不参与分区")});
        if (db.columnExists("GLCust", "FRegionID"))
            Exec(run, QStringLiteral("UPDATE GLCust SET FRegionID = 0 WHERE FRegionID IS NULL"));
    }
}

void CustomerFax(UpgradeRun& run) {
    AddCol(run, "GLCust", "FFax", "TEXT(20)");
}

void EmployeeBankAccount(UpgradeRun& run) {
    AddCol(run, "GLEmp", "FBankAccount", "TEXT(255)");
}

void EmployeeIdWidth(UpgradeRun& run) {
    const int width = ColumnWidth(run.db(), "GLEmp", "FId");
    if (width != 0 && width != 18 && run.leaveBatch())
        run.act([&] { return ChangeColumnType(run.db(), "GLEmp", "FId", "TEXT(18)"); });
}

namespace {

// The old duty texts become codes, consecutive in the order read, from 1.
// Employees without a duty are left for the later fill, which gives them the
// general post: when there are old duties and some employee has none, the
// general post follows them with the next code (unless an old text already
// is that post), so no such employee takes another's duty.
Result<void> fillDuties(Db& db, const QString& general) {
    QStringList duties;
    bool someWithout = false;
    if (db.tableExists("GLEmp")) {
        auto q = db.prepare(QStringLiteral("SELECT DISTINCT FDuty FROM GLEmp"));
        if (!q)
            return q.error();
        auto walked = q->forEach([&] {
            const QString d = q->isNull(0) ? QString() : q->getText(0);
            if (!d.trimmed().isEmpty())
                duties << d;
            else
                someWithout = true;
        });
        if (!walked)
            return walked;
    }
    if (duties.isEmpty()) {
        auto r = db.exec(QStringLiteral("INSERT INTO GLDuty (FDuty, FDutyName) VALUES (1, ?)"), {general});
        return r ? Result<void>() : Result<void>(r.error());
    }
    int code = 1;
    for (const QString& duty : duties) {
        if (auto r = db.exec(QStringLiteral("INSERT INTO GLDuty (FDuty, FDutyName) VALUES (?, ?)"), {code, duty}); !r)
            return r.error();
        if (auto r = db.exec(QStringLiteral("UPDATE GLEmp SET FDuty = ? WHERE FDuty = ?"),
                             {QString::number(code), duty});
            !r)
            return r.error();
        ++code;
    }
    if (someWithout && !duties.contains(general)) {
        if (auto r = db.exec(QStringLiteral("INSERT INTO GLDuty (FDuty, FDutyName) VALUES (?, ?)"), {code, general});
            !r)
            return r.error();
    }
    return {};
}

}  // namespace

void DutyList(UpgradeRun& run) {
    Db& db = run.db();
    const QString general = QString::fromUtf8(kGeneralDutyName);
    if (!db.tableExists("GLDuty")) {
        // The list and the employees' codes come together: a later run
        // tests only the table.
        Atomic(run, [&]() -> Result<void> {
            if (auto r = CreateCurrentTable(db, "GLDuty"); !r)
                return r;
            return fillDuties(db, general);
        });
        return;
    }
    auto rows = db.scalar(QStringLiteral("SELECT count(*) FROM GLDuty"));
    if (rows && rows->toInt() == 0)
        Exec(run, QStringLiteral("INSERT INTO GLDuty (FDuty, FDutyName) VALUES (1, ?)"), {general});
}

void EmployeeQuery(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists("GLObj") || !db.tableExists("GLEmp"))
        return;
    if (db.viewExists("GLEmployee"))
        Exec(run, QStringLiteral("DROP VIEW GLEmployee"));
    QString sql = QStringLiteral(
        "CREATE VIEW GLEmployee AS SELECT GLObj.FObjID, GLObj.FObjName, "
        "GLEmp.FDeptObjID, GLEmp.FEmpGroup, GLEmp.FSex, GLEmp.FBirthday, "
        "GLEmp.FDegree, GLEmp.FAddress, GLEmp.FPhone, GLEmp.FId, GLEmp.FDuty, "
        "GLEmp.FHireDate, GLEmp.FLeaveDate, GLEmp.FBankAccount, GLObj.FDeleted "
        "FROM GLObj LEFT JOIN GLEmp ON GLObj.FObjID = GLEmp.FObjID AND GLObj.FClsID = GLEmp.FClsID ");
    // With CalcAllPay 0 the payroll sees only current employees of a group.
    bool isNumber = false;
    const int calcAllPay = ReadStdIni(StdIni::CalcAllPay).trimmed().toInt(&isNumber);
    if (isNumber && calcAllPay == 0)
        sql += QStringLiteral("WHERE GLEmp.FEmpGroup <> 0 AND GLObj.FDeleted = 0 ");
    sql += QStringLiteral("ORDER BY GLObj.FObjID");
    // SQLite checks a view's columns only when it is read; a view over a
    // table that lacks one of them would break every later change of the
    // schema, so it is read once and dropped again when it cannot be.
    if (Exec(run, sql) && !run.db().prepare(QStringLiteral("SELECT * FROM GLEmployee LIMIT 0")))
        Exec(run, QStringLiteral("DROP VIEW GLEmployee"));
}

void SettleCodeWidth(UpgradeRun& run) {
    const int width = ColumnWidth(run.db(), "GLSettle", "FSettCode");
    if (width != 0 && width != 20 && run.leaveBatch())
        run.act([&] { return ChangeColumnType(run.db(), "GLSettle", "FSettCode", "TEXT(20)"); });
}

}  // namespace qb::db::steps
