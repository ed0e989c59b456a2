// Upgrade of the payroll and inventory tables: report definitions and the
// bank salary layout, the per-user pay rows, the pay views, the opening cost
// layers, the negative-quantity list and the columns of later releases.

#include "db/upgrade/steps_subledger.h"
#include "db/upgrade/steps_internal.h"

#include "db/ini_settings.h"

namespace qb::db {

PayCrosstab PayDataCrosstab(Db& db) {
    PayCrosstab cross;
    auto q = db.prepare(QStringLiteral("SELECT DISTINCT FItemID FROM PAData WHERE FItemID IS NOT NULL ORDER BY FItemID"));
    if (q) {
        while (q->next().valueOr(false))
            cross.itemIds << q->getText(0);
    }
    QStringList columns;
    for (int i = 0; i < cross.itemIds.size(); ++i) {
        columns << QStringLiteral(", sum(CASE WHEN FItemID = ? THEN FData END) AS I%1").arg(i + 1);
        cross.params.push_back(cross.itemIds[i]);
    }
    cross.sql = QStringLiteral("SELECT FPeriod, FClsID, FEmpID%1 FROM PAData GROUP BY FPeriod, FClsID, FEmpID "
                               "ORDER BY FPeriod, FClsID, FEmpID")
                    .arg(columns.join(QString()));
    return cross;
}

namespace steps {

namespace {

// SQLite checks a view's columns only when it is read; a view that cannot be
// read would block every later change of the schema, so it goes again.
void createCheckedView(UpgradeRun& run, const QString& name, const QString& sql) {
    if (Exec(run, sql) && !run.db().prepare(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(name)))
        Exec(run, QStringLiteral("DROP VIEW %1").arg(name));
}

}  // namespace

void InventoryColumns(UpgradeRun& run) {
    AddCol(run, "ICItem", "FRefPrice", "DOUBLE", "0");
    AddCol(run, "ICInvoiceEntry", "FObjID", "TEXT(20) COLLATE NOCASE", "''");
    // Each table is tested on its own.
    AddCol(run, "ICQueue", "FUnitCost", "DOUBLE");
    AddCol(run, "ICQueueHist", "FUnitCost", "DOUBLE");
    CreateIfMissing(run, "ICQueueInit");
}

void PayrollTables(UpgradeRun& run) {
    const QStringList names = MainUpgradeSteps()[26].names;
    const char* const tables[] = {"GLEmpFilter", "BankPayFile", "LdgDblHead"};
    for (int i = 0; i < 3; ++i) {
        run.setStep(names.value(i));
        CreateIfMissing(run, QString::fromUtf8(tables[i]));
    }
}

void PayrollQueries(UpgradeRun& run) {
    Db& db = run.db();
    const QStringList names = MainUpgradeSteps()[30].names;
    // PADataEmp is made anew on every run, so that it follows CalcAllPay.
    // The period is a column: the reader selects its own (WHERE FPeriod = ?).
    if (db.viewExists("PADataEmp"))
        Exec(run, QStringLiteral("DROP VIEW PADataEmp"));
    if (db.tableExists("PAData") && db.tableExists("GLEmp") && db.tableExists("GLObj") &&
        db.tableExists("PAItem") && db.tableExists("GLEmpGroup")) {
        // Departments are items of class 2 where the employee row does not
        // name the department's class.
        const QString deptCls = db.columnExists("GLEmp", "FDeptClsID") ? QStringLiteral("coalesce(GLEmp.FDeptClsID, 2)")
                                                                       : QStringLiteral("2");
        QString sql = QStringLiteral(
            "CREATE VIEW PADataEmp AS SELECT DISTINCT PAData.FPeriod, PAData.FEmpID, Emp.FObjName AS FEmpName, "
            "PAData.FItemID, PAItem.FIsPayrollData, PAData.FData, PAData.FDataText, GLEmp.FDeptObjID, "
            "Dept.FObjName AS FDeptName, GLEmp.FEmpGroup, GLEmpGroup.FEmpGroupName, GLEmp.FSex, "
            "GLEmp.FBirthday, GLEmp.FDegree, GLEmp.FAddress, GLEmp.FPhone, GLEmp.FID, GLEmp.FDuty, "
            "GLEmp.FHireDate, GLEmp.FLeaveDate, GLEmp.FBankAccount "
            "FROM PAData INNER JOIN GLEmp ON PAData.FClsID = GLEmp.FClsID AND PAData.FEmpID = GLEmp.FObjID "
            "INNER JOIN GLObj AS Dept ON Dept.FClsID = %1 AND Dept.FObjID = GLEmp.FDeptObjID "
            "INNER JOIN PAItem ON PAData.FItemID = PAItem.FItemID "
            "INNER JOIN GLObj AS Emp ON Emp.FClsID = GLEmp.FClsID AND Emp.FObjID = GLEmp.FObjID "
            "INNER JOIN GLEmpGroup ON GLEmp.FEmpGroup = GLEmpGroup.FEmpGroupID")
                          .arg(deptCls);
        bool isNumber = false;
        const int calcAllPay = ReadStdIni(StdIni::CalcAllPay).trimmed().toInt(&isNumber);
        if (isNumber && calcAllPay == 0)
            sql += QStringLiteral(" WHERE GLEmp.FEmpGroup <> 0 AND coalesce(Emp.FDeleted, 0) = 0");
        createCheckedView(run, QStringLiteral("PADataEmp"), sql);
    }
    run.setStep(names.value(1));
    CreateIfMissing(run, "PADataTemp");
    run.setStep(names.value(2));
    if (db.viewExists("PADataTextCross"))
        Exec(run, QStringLiteral("DROP VIEW PADataTextCross"));
    // The crosstab's columns depend on the pay items, so the view keeps one
    // row per item; PayDataCrosstab turns it into one column per item.
    if (!db.viewExists("PADataDB") && db.tableExists("PAData"))
        createCheckedView(run, QStringLiteral("PADataDB"),
                          QStringLiteral("CREATE VIEW PADataDB AS SELECT FPeriod, FClsID, FEmpID, FItemID, "
                                         "sum(FData) AS FDataSum FROM PAData "
                                         "GROUP BY FPeriod, FClsID, FEmpID, FItemID"));
}

void InventoryNegativeQty(UpgradeRun& run) {
    CreateIfMissing(run, "IcNegQty");
    run.setStep(MainUpgradeSteps()[36].names.value(1));
}

void InventorySigners(UpgradeRun& run) {
    for (const char* table : {"ICBill", "ICInvoice", "ICPrice", "ICVch"}) {
        for (const char* column : {"FPreparer", "FChecker", "FPoster"})
            AddCol(run, QString::fromUtf8(table), QString::fromUtf8(column), "TEXT(20)");
    }
}

void PayDataCorrection(UpgradeRun& run) {
    Db& db = run.db();
    if (run.stampW > 20020129 || !db.tableExists("PAData") || !db.columnExists("PAItem", "FEmpField"))
        return;
    // Pay items that stand for an employee attribute hold no pay values.
    Exec(run, QStringLiteral("DELETE FROM PAData WHERE FItemID IN "
                             "(SELECT FItemID FROM PAItem WHERE FEmpField IS NOT NULL AND FEmpField <> '')"));
}

}  // namespace steps

}  // namespace qb::db
