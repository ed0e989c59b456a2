#include "db/schema/template_seed.h"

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

// The rights catalogue: objects, the access types each offers with its bit
// and the position of the same right in the old rights words.  Special old
// positions: -999 always granted, -888 granted to users of the cash-flow
// program, other negatives a custom report's id, 57 granted when its old bit
// is clear (the old word stored a refusal there).
struct CatalogueType {
    int objectType, object, index, mask, oldIndex;
    const char* name;
};

Result<void> seedCatalogue(Db& db) {
    const std::vector<Params> objects = {
        {1, 10, 1, "凭证", "凭证录入、审核与过账"},
        {1, 10, 2, "账簿", "明细账、总账与余额表"},
        {1, 10, 3, "基础数据", "科目、币别与核算项目"},
        {1, 10, 4, "期末处理", "结账与期末凭证"},
        {1, 20, 1, "工资", "工资数据与计算"},
        {1, 30, 1, "出纳", "现金与银行日记账"},
        {1, 40, 1, "现金流量表", "现金流量表程序"},
        {1, 50, 1, "资产负债表", "标准报表"},
        {1, 90, 0, "系统", "账套管理"},
        {1, 200, 1, "购销存", "业务单据"},
    };
    if (auto r = insertRows(db,
                            "INSERT INTO GLAccessObject (FMainVersion, FObjectTypeID, FObjectID, "
                            "FName, FDescription) VALUES (?, ?, ?, ?, ?)",
                            objects);
        !r)
        return r;

    const CatalogueType types[] = {
        {10, 1, 0, 1, 0, "录入"},     {10, 1, 1, 2, 1, "审核"},
        {10, 1, 2, 4, 2, "过账"},     {10, 1, 3, 8, 57, "修改他人凭证"},
        {10, 2, 0, 1, 3, "查询"},     {10, 2, 1, 2, 4, "打印"},
        {10, 3, 0, 1, 5, "修改"},     {10, 4, 0, 1, 6, "结账"},
        {20, 1, 0, 1, 31, "录入"},    {20, 1, 1, 2, 32, "计算"},
        {30, 1, 0, 1, 61, "日记账"},  {30, 1, 1, 2, 62, "银行对账"},
        {40, 1, 0, 1, -888, "使用"},  {50, 1, 0, 1, -1, "查看"},
        {90, 0, 0, 1, -999, "登录"},  {90, 0, 10, 2, 7, "备份"},
        {90, 0, 11, 4, 8, "恢复"},    {90, 0, 12, 8, 9, "压缩"},
        {200, 1, 0, 1, 10, "录入单据"},
    };
    std::vector<Params> rows;
    for (const CatalogueType& t : types)
        rows.push_back({1, t.objectType, t.object, t.index, t.mask, 1, t.name, t.name, t.oldIndex});
    if (auto r = insertRows(db,
                            "INSERT INTO GLAccessType (FMainVersion, FObjectTypeID, FObjectID, "
                            "FIndex, FAccessMask, FAccessUse, FName, FDescription, FOldRightIndex) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            rows);
        !r)
        return r;

    return insertRows(db,
                      "INSERT INTO GLAccessTypeRpt (FRightID, FRightName, FRightUse) "
                      "VALUES (?, ?, ?)",
                      {{1, "查看", 1}, {2, "修改", 1}, {4, "删除", 1}, {8, "打印", 1}});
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
