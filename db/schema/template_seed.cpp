#include "db/schema/template_seed.h"

#include "db/schema/rights_catalogue.h"
#include "platform/sql/db.h"

#include <QDate>

namespace qb::db {

namespace {

Result<void> insertRows(Db& db, const QString& sql, const std::vector<Params>& rows) {
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    for (const Params& row : rows) {
        q->reset();
        q->bindAll(row);
        if (auto r = q->exec(); !r)
            return r.error();
    }
    return {};
}

// The rights catalogue (rights_catalogue.cpp), the names of the functions
// the administration logs and the rights of reports.
Result<void> seedCatalogue(Db& db) {
    if (auto r = SeedRightsCatalogue(db); !r)
        return r;
    if (auto r = EnsureAdminLogFunctions(db); !r)
        return r;
    return insertRows(db,
                      "INSERT INTO GLAccessTypeRpt (FRightID, FRightName, FRightUse) "
                      "VALUES (?, ?, ?)",
                      {{1, "查看", 1}, {2, "打印", 1}, {4, "修改", 1}, {8, "删除", 1}});
}

}  // namespace

Result<void> SeedTemplateCore(Db& db) {
    // The creation of an account set overwrites the company, calendar and
    // code structure; the values here make the template a valid set on its own.
    const Params pref = {
        1280, 1, QString(), 2006, 1, 2006, 1, -1, Value::null(), 12, 1, 1, 3, 3, 5, 7, 9, 11, 13,
        "RMB", "101", "102", "161", "165", "113", "203", "123", "124", "22101", "22102", "313",
        false, false, false, true, false, false, false, false, false, true, false, false,
        false, false, false, QString(), 1};
    if (auto r = db.exec(
            "INSERT INTO GLPref (FDbVersion, FProgramVersion, FCompany, FStartYear, FstartPeriod, "
            "FCurrYear, FCurrPeriod, FPeriodByMonth, FDaysPerPeriod, FPeriodsPerYear, "
            "FAcctYearBeginMonth, FAcctYearBeginDay, FAcLevels, fAcLen1, FAcLen2, FAcLen3, "
            "FAcLen4, FAcLen5, FAcLen6, FBaseCy, FCashAc, FBankAc, FAssetAc, FDeprAc, FARAc, "
            "FAPAc, FPurchaseAc, FCostDiffAc, FPurchaseTaxAc, FSaleTaxAc, FEarnAc, FClosed, "
            "FInitChanged, FICInitChanged, FGroupVch, fCheckVch, FDeprDiffer, fDeprMade, "
            "FUpgrade, FBankCheck, fModifyVchNum, FAutoBalDC, FAttendCs, FSortBalViaVchNum, "
            "FSymmetry, FShowDailyTip, FCompanyID, FAddAfterSave) VALUES (?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            pref);
        !r)
        return r.error();

    if (auto r = insertRows(db, "INSERT INTO GLCls (FClsID, FClsName, FObjTableName) VALUES (?, ?, ?)",
                            {{1, "客户", QString()}, {2, "部门", QString()}, {3, "职员", QString()}});
        !r)
        return r;
    // Each class's subtotal row ("*", the class name and 小计), as the class
    // editor writes it for the classes a user adds: the opening data keeps
    // and compares the class totals of an account through these rows.
    if (auto r = insertRows(db,
                            "INSERT INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FLevel, FDetail) "
                            "VALUES (?, '*', ?, 0, 0, 0)",
                            {{1, "客户小计"}, {2, "部门小计"}, {3, "职员小计"}});
        !r)
        return r;
    if (auto r = insertRows(db, "INSERT INTO GLVchGroup (FGroup, FGroupName, FOrder) VALUES (?, ?, ?)",
                            {{"收", "收款凭证", 0}, {"付", "付款凭证", 1}, {"转", "转账凭证", 2}});
        !r)
        return r;
    if (auto r = insertRows(db, "INSERT INTO GLSettle (FSettCode, FSettName) VALUES (?, ?)",
                            {{"现金", "现金结算"}, {"支票", "支票结算"}, {"汇票", "汇票结算"}});
        !r)
        return r;
    if (auto r = insertRows(db,
                            "INSERT INTO GLFunction (FFunctionID, FFunctionName) VALUES (?, ?)",
                            {{"A001", "新建账套"},
                             {"A002", "打开账套"},
                             {"O001", "关闭账套"},
                             {"D001001", "设置汇兑损益科目"},
                             {"D001005", "设置以前年度损益调整科目"},
                             {"D001009", "设置出纳启用期间"},
                             {"D001014", "设置参与合并报表"},
                             {"D001015", "设置内部单位代码"},
                             {"F001016", "过账"}});
        !r)
        return r;
    if (auto r = insertRows(db, "INSERT INTO _TempTable (FName) VALUES (?)",
                            {{"GLShowTrans"}, {"GLTransBal"}, {"GLSubLdg"}});
        !r)
        return r;
    // Pre-printed document types of the detail ledger: base currency, one
    // foreign currency, all currencies, for other, cash and bank accounts;
    // all start switched off without a layout.  FID is the code's number,
    // as for the other book types, except that "007" takes 6: type 7 is the
    // quantity-amount ledger ("006"), whose layouts page through their own
    // table.
    if (auto r = insertRows(db,
                            "INSERT INTO GLNoteType (FID, FCode, FNoteType, FNotePrintID, FInUse, fPrintTable, "
                            "FLeft, FTop) VALUES (?, ?, ?, 0, 0, 0, 0, 0)",
                            {{4, "004", "明细账(本位币)"},
                             {6, "007", "现金日记账(本位币)"},
                             {9, "009", "银行存款日记账(本位币)"},
                             {10, "010", "现金日记账(外币)"},
                             {11, "011", "银行存款日记账(外币)"},
                             {12, "012", "明细账(外币)"},
                             {13, "013", "现金日记账(所有币别)"},
                             {14, "014", "银行存款日记账(所有币别)"},
                             {15, "015", "明细账(所有币别)"}});
        !r)
        return r;
    if (auto r = insertRows(db,
                            "INSERT INTO GraphWork (FAnalysisID, FTypeID, FAcctName, FShowMode) "
                            "VALUES (?, ?, ?, ?)",
                            {{1, 1, "资产", 1}, {1, 1, "负债", 1}});
        !r)
        return r;
    return seedCatalogue(db);
}

Result<void> SeedManagerDatabase(Db& db) {
    auto r = db.exec(
        "INSERT INTO SysUsers (FUserGroupID, FUser, FUID, FPID, FPWD, FRole, FCashFlow, "
        "FLastUser, FLastDb, FShowToolbar, FShowStatusBar, FErrLog) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {0, "Manager", 0, QString(), QString(), 1, 0, false, QString(), true, true, false});
    if (!r)
        return r.error();
    return {};
}

}  // namespace qb::db
