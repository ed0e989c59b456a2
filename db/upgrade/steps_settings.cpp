// Upgrade steps of the settings tables: the options table, the values the
// upgrade puts into the GLPref row, the ledger layouts, the operation log
// and the function list.

#include "db/upgrade/steps_internal.h"

#include "common/progress.h"
#include "db/gloptions.h"
#include "db/upgrade/auto_upgrade.h"
#include "db/schema/schema.h"

#include <QDate>

namespace qb::db::steps {

// These steps bring the settings tables up to the current layout: preferences in GLPref, options,
// ledger pages and columns, the function list and the log. Most add a column only when it is
// absent, so a repeated run leaves existing values alone. AddColFilled, CreateIfMissing and Atomic
// carry the shared pattern and report through the run object. PrefColumn reads one preference and
// gives an empty Value when the column is absent or the query fails, so callers supply their own
// fallback. Two steps also leave values on the run, stampW and periodsPerYear; stampW decides
// which later steps apply.
Value PrefColumn(Db& db, const QString& column) {
    if (!db.columnExists(QStringLiteral("GLPref"), column))
        return {};
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLPref LIMIT 1").arg(Db::quoteName(column)));
    return v ? *v : Value();
}

// Runs the body inside one write transaction. Commit is reached only when the body succeeds; an
// error from starting the transaction, from the body or from the commit becomes the result of the
// act.
bool Atomic(UpgradeRun& run, const std::function<Result<void>()>& body) {
    Db& db = run.db();
    return run.act([&]() -> Result<void> {
        WriteTransaction tx(db);
        if (!tx.active())
            return tx.beginError();
        if (auto r = body(); !r)
            return r;
        return tx.commit();
    });
}

// Adds a column and fills it in the same transaction. The existence test makes the fills a
// one-time matter, so they must not be committed apart from the column: a later run would find the
// column and skip them. False covers a missing table, a column already there and a failure alike.
bool AddColFilled(UpgradeRun& run, const QString& table, const QString& column, const QString& type,
                  const std::vector<Fill>& fills, const QString& defaultSql) {
    Db& db = run.db();
    if (!db.tableExists(table) || db.columnExists(table, column))
        return false;
    return Atomic(run, [&]() -> Result<void> {
        if (auto r = db.addColumn(table, ColumnDef{column, type, false, defaultSql}); !r)
            return r;
        // Fills run in the given order and may build on each other: VoucherGroupTypes first sets 4
        // on every row, then overwrites single groups with 0, 1 or 3.
        for (const Fill& fill : fills) {
            if (auto r = db.exec(fill.sql, fill.params); !r)
                return r.error();
        }
        return {};
    });
}

// True only when this call made the table; an existing table and a failed creation both give
// false.
bool CreateIfMissing(UpgradeRun& run, const QString& table) {
    bool created = false;
    run.act([&]() -> Result<void> {
        auto r = CreateCurrentTableIfMissing(run.db(), table);
        if (!r)
            return r.error();
        created = *r;
        return {};
    });
    return created;
}

// Changes nothing in the database; it only shows a progress text.
void BankPayFileStatus(UpgradeRun& run) {
    if (run.db().tableExists(QStringLiteral("BankPayFile")))
        common::SetStatusText(QString::fromUtf8("正在自动升级账套..."));
}

void OptionsTable(UpgradeRun& run) {
    Db& db = run.db();
    // A table of two columns or fewer is the layout before typed values; its
    // rows cannot be read as options and are registered again next step.
    if (db.tableExists(QStringLiteral("GLOptions")) && db.columns(QStringLiteral("GLOptions")).size() <= 2)
        run.act([&] { return db.dropTable(QStringLiteral("GLOptions")); });
    CreateIfMissing(run, QStringLiteral("GLOptions"));
}

void RegisterOptions(UpgradeRun& run) {
    Db& db = run.db();
    if (!db.tableExists(QStringLiteral("GLOptions")))
        return;
    // Registration comes before the UPDATE below, which can change only a row that already exists.
    RegisterDefaultOptions(db);
    // A file of an older release has vouchers take detail items only.  A
    // current file upgraded again (UpgradeAIS at every opening) keeps what
    // its users chose in the advanced options.
    const Value stamp = PrefColumn(db, "LastAppWriterID");
    // A missing stamp counts as an older release.
    if (stamp.isMissing() || stamp.toInt() < kCurrentWriterStamp)
        Exec(run, QStringLiteral("UPDATE GLOptions SET YesNoVal = 1, TextVal = '-1' "
                                 "WHERE OptionName = 'GL_VchUseDetailObj'"));
}

void PrefFirstGroup(UpgradeRun& run) {
    AddColFilled(run, "GLPref", "LastAppWriterID2", "INTEGER", {{QStringLiteral("UPDATE GLPref SET LastAppWriterID2 = 0")}});
    for (const char* column : {"FRateYtoB", "FItemIterant", "FNoFanLog", "MasOverLongNum", "FAutoNum"})
        AddCol(run, "GLPref", column, "YESNO", "0");
    AddCol(run, "GLPref", "FYearEnd", "YESNO", "1");
}

void PrefAutoNum(UpgradeRun& run) {
    // PrefFirstGroup adds the same column with default 0. Whichever runs first creates it, and the
    // other then leaves it as it is.
    AddColFilled(run, "GLPref", "FAutoNum", "YESNO", {{QStringLiteral("UPDATE GLPref SET FAutoNum = 0")}});
}

void PrefAndLedgerPage(UpgradeRun& run) {
    AddColFilled(run, "GLPref", "FConverseCal", "YESNO", {{QStringLiteral("UPDATE GLPref SET FConverseCal = 1")}});
    AddColFilled(run, "GLPref", "FPrintJnl", "YESNO", {{QStringLiteral("UPDATE GLPref SET FPrintJnl = 1")}});
    AddCol(run, "GLPref", "LastAppWriterID", "INTEGER");
    // The day before the cashier's start, so that no day counts as closed.
    const QDate start = PrefColumn(run.db(), "FBankStatement").toDate();
    // A start of 2001-03-01 gives 2001-02-28; without a valid start the date is 1990-01-01.
    const QDate closed = start.isValid() ? start.addDays(-1) : QDate(1990, 1, 1);
    AddColFilled(run, "GLPref", "FTRClosedDate", "DATE",
                 {{QStringLiteral("UPDATE GLPref SET FTRClosedDate = ?"), {closed}}});
    AddColFilled(run, "GLLdgPage", "FColorPrint", "YESNO", {{QStringLiteral("UPDATE GLLdgPage SET FColorPrint = 0")}});
    AddColFilled(run, "GLLdgPage", "FFixedCols", "INTEGER", {{QStringLiteral("UPDATE GLLdgPage SET FFixedCols = 0")}});
}

void PrefHelperAndBill(UpgradeRun& run) {
    AddCol(run, "GLPref", "FChkHelperCode", "YESNO");
    AddCol(run, "GLPref", "FAllowModifyICbillVch", "YESNO");
}

void LedgerColumnHidden(UpgradeRun& run) {
    AddCol(run, "GLLdgCol", "FColHidden", "YESNO");
}

void PrefTaxRate(UpgradeRun& run) {
    // The rate of 17 is written only when the column is added, so a rate changed afterwards
    // survives later runs.
    AddColFilled(run, "GLPref", "FTaxRate", "DOUBLE", {{QStringLiteral("UPDATE GLPref SET FTaxRate = 17")}});
    AddCol(run, "GLPref", "FNegCheck", "SMALLINT");
    const Value periods = PrefColumn(run.db(), "FPeriodsPerYear");
    // Set on every run, whether or not columns were added. A missing, zero or negative count
    // becomes 12.
    run.periodsPerYear = periods.isMissing() || periods.toInt() <= 0 ? 12 : int(periods.toInt());
}

void LedgerPageMode(UpgradeRun& run) {
    AddCol(run, "GLLdgPage", "FPageMode", "SMALLINT");
}

void PrefCompanyWidths(UpgradeRun& run) {
    Db& db = run.db();
    // Both widths in one rebuild of the table.
    std::vector<ColumnRetype> pending;
    // FCompanyID is retyped only from a width of exactly 10, whereas FCompany is retyped from any
    // width other than 0 and 100.
    if (ColumnWidth(db, "GLPref", "FCompanyID") == 10)
        pending.push_back({QStringLiteral("FCompanyID"), QStringLiteral("TEXT(50)")});
    const int company = ColumnWidth(db, "GLPref", "FCompany");
    if (company != 0 && company != 100)
        pending.push_back({QStringLiteral("FCompany"), QStringLiteral("TEXT(100)")});
    // The batch is left only when there is something to retype. If it cannot be left, the widths
    // stay as they are and the next run finds them again.
    if (!pending.empty() && run.leaveBatch())
        run.act([&] { return ChangeColumnTypes(db, "GLPref", pending); });
}

void GraphShowMode(UpgradeRun& run) {
    if (!run.db().tableExists("GraphWork"))
        return;
    Exec(run, QStringLiteral("UPDATE GraphWork SET FShowMode = 6 WHERE FTypeID = 1 AND "
                             "FAcctName = ? AND FAnalysisID = 1"),
         {QString::fromUtf8("负债")});
}

void FundReportFunctions(UpgradeRun& run) {
    Db& db = run.db();
    const Value stamp = PrefColumn(db, "LastAppWriterID");
    // Must be stored before the early return below, because ReportCellRealPeriod and
    // BlankVoucherGroups test it later. A missing stamp becomes 0, which lets those steps run.
    run.stampW = stamp.isMissing() ? 0 : stamp.toInt();
    // The bound is exclusive: a stamp of 20011105 still gets the rows, 20011106 does not.
    if (run.stampW >= 20011106 || !db.tableExists("GLFunction"))
        return;
    static const char* const rows[][2] = {
        {"F006073", "查看资金日报表"}, {"F006077", "设置资金日报表表格字体"},
        {"F006075", "设置资金日报表页面"}, {"F006076", "设置资金日报表标题字体"},
        {"F006074", "打印资金日报表"}, {"F006078", "引出资金日报表"},
        {"F006084", "查看资金月报表"}, {"F006085", "设置资金月报表表格字体"},
        {"F006086", "设置资金月报表页面"}, {"F006087", "设置资金月报表标题字体"},
        {"F006088", "打印资金月报表"}, {"F006089", "引出资金月报表"},
    };
    for (const auto& row : rows) {
        const QString id = QString::fromUtf8(row[0]);
        auto found = db.scalar(QStringLiteral("SELECT 1 FROM GLFunction WHERE FFunctionID = ?"), {id});
        // A function already listed keeps its name, so a repeated run inserts only the ids still
        // absent.
        if (found && !found->isEmpty())
            continue;
        Exec(run, QStringLiteral("INSERT INTO GLFunction (FFunctionID, FFunctionName) VALUES (?, ?)"),
             {id, QString::fromUtf8(row[1])});
    }
}

// Both columns come without a fill, so entries logged earlier hold nothing in them.
void LogColumns(UpgradeRun& run) {
    AddCol(run, "GLLog", "FOS", "TEXT(40)");
    AddCol(run, "GLLog", "FComputer", "TEXT(40)");
}

}  // namespace qb::db::steps
