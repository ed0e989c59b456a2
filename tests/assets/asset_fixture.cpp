#include "tests/assets/asset_fixture.h"

#include "admin/manager_db.h"
#include "admin/users_groups.h"

#include <gtest/gtest.h>

namespace qb::test {

void AssetFixture::SetUp() {
    VoucherStoreFixture::SetUp();
    if (HasFatalFailure())
        return;
    addAccount("1698", QStringLiteral("累计折旧一"));
    addAccount("1697", QStringLiteral("累计折旧二"));
    addAccount("5591", QStringLiteral("折旧费用一"));
    addAccount("5592", QStringLiteral("折旧费用二"));
    addAccount("5593", QStringLiteral("制造费用"));
    addAccount("559301", QStringLiteral("车间"));
    addAccount("5594", QStringLiteral("部门费用"), 2);
    addAccount("1699", QStringLiteral("固定资产减值准备"));
    // Contra accounts by department.
    addAccount("5595", QStringLiteral("资产减值损失一"), 2);
    addAccount("5596", QStringLiteral("资产减值损失二"), 2);
    // The parent keeps its child: 5593 is no detail account.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FDetail = 0 WHERE FAcctID = '5593'").ok());
    addDepartment("01", QStringLiteral("一车间"));
    addDepartment("02", QStringLiteral("二车间"));
    setPref("FDeprAc", QStringLiteral("1698"));
    setPref("FGroupVch", false);
    ui.clearRecords();
}

void AssetFixture::addDepartment(const QString& code, const QString& name) {
    auto r = db->exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail, FDeleted) VALUES (2, ?, ?, 1, 0)",
                      {code, name});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

void AssetFixture::logOnAsClerk(const std::set<admin::AccessTriple>& rights) {
    admin::NewUser clerk;
    clerk.name = QStringLiteral("clerk");
    clerk.securityCode = QStringLiteral("code-clerk");
    clerk.group = 1;
    ASSERT_TRUE(admin::AddUser(*db, admin::ManagerDb(), clerk).ok());
    auto subject = admin::UserSubject(*db, QStringLiteral("clerk"));
    ASSERT_TRUE(subject.ok());
    ASSERT_TRUE(admin::SaveAccess(*db, *subject, rights, {}).ok());
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_TRUE(db);
}

int AssetFixture::currentPeriod() {
    return int(db->scalar("SELECT FCurrPeriod FROM GLPref")->toInt());
}

void AssetFixture::addAsset(const AssetPlan& s) {
    const int p = currentPeriod();
    auto money = [](const char* t) { return *Money::parse(QString::fromLatin1(t)); };
    auto r = db->exec("INSERT INTO FACard (FAssetID, FAssetName, FGroupID, FDeprMethod, FStatus, FDeprAll, FServiceDate, "
                      "FFormularyType, FOrgValService, FDeprService, FAssetAcID, FDeprAcID, FJobUnit, FDevalueAcID) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, '1601', ?, ?, ?)",
                      {s.id, s.name.isEmpty() ? s.id : s.name, s.group, s.method, s.status, s.deprAll,
                       QDate(2023, 6, 1), money(s.cost), money(s.accum), s.deprAccount, s.jobUnit, s.devalueAccount});
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    for (int period : {0, p}) {
        r = db->exec("INSERT INTO FABal (FPeriod, FAssetID, FGroupID, FStatus, FDeprMethod, FLife, FPeriods, FOrgVal, "
                     "FAccumDepr, FSalVage, FLifeA, FPeriodsA, FOrgValA, FAccumDeprA, FDeprPerPeriod, FPost, FService, "
                     "FDepr, FFormularyType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0, 0)",
                     {period, s.id, s.group, s.status, s.method, s.life, s.periods, money(s.cost), money(s.accum),
                      money(s.salvage), s.life, s.periods, money(s.cost), money(s.accum), s.post});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        for (const auto& e : s.expense) {
            r = db->exec("INSERT INTO FABalExpense (FPeriod, FAssetID, FExpenseAcctID, FExpenseClsID, FExpenseObjID, "
                         "FRate, FDepr) VALUES (?, ?, ?, ?, ?, ?, 0)",
                         {period, s.id, e.account, e.cls, e.item, e.rate});
            ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        }
        for (const auto& e : s.contra) {
            r = db->exec("INSERT INTO FABalDevalue (FPeriod, FAssetID, FDevAcctID, FDevClsID, FDevObjID, FRate, "
                         "FDevalue) VALUES (?, ?, ?, ?, ?, ?, 0)",
                         {period, s.id, e.account, e.cls, e.item, e.rate});
            ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        }
        for (const auto& [dept, rate] : s.departments) {
            r = db->exec("INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FRate, FDepr, FDevalueRate) "
                         "VALUES (?, ?, ?, ?, 0, ?)",
                         {period, s.id, dept, rate, rate});
            ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        }
    }
}

QString AssetFixture::dump() {
    QString text;
    for (const char* t : {"FABal", "FABalDept", "FABalExpense", "FABalDevalue", "FAJob", "GLVch", "GLVchMaxNum", "GLPref"}) {
        auto q = db->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(QString::fromLatin1(t)));
        if (!q)
            continue;
        while (q->next().valueOr(false)) {
            for (int i = 0; i < q->columnCount(); ++i)
                text += q->value(i).toText() + QLatin1Char('|');
            text += QLatin1Char('\n');
        }
    }
    return text;
}

int AssetFixture::lastLogState(const QString& functionId) {
    auto v = db->scalar("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY FLogID DESC LIMIT 1", {functionId});
    return v && !v->isMissing() ? int(v->toInt()) : -1;
}

}  // namespace qb::test
