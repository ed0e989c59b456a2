/*
 * Builds a real account set through the admin routines, logs on to it, and gives tests a voucher
 * writer and two one-value queries on it. SetUp depends on its order: the set is created, then
 * opened by logging on, and only then can the current database be fetched and the pickers
 * registered. TearDown undoes this backwards, letting the base fixture finish last. Failed steps
 * print the prompts the scripted UI has collected.
 */
#include "tests/basedata/maintenance_fixture.h"

#include "admin/account_set.h"
#include "admin/manager_db.h"
#include "admin/sample_set.h"
#include "basedata/lookup_lists.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "db/schema/template.h"
#include "voucher/store/voucher_store.h"

namespace qb::test {

void BaseDataSet::SetUp() {
    AdminFixture::SetUp();
    admin::NewAccountSetPlan plan;
    plan.company = QStringLiteral("样例公司");
    plan.baseCyID = QStringLiteral("RMB");
    plan.baseCyName = QStringLiteral("人民币");
    plan.companyType = 0;  // --type 1: the enterprise chart
    plan.presetChart = -1;
    plan.codeLevels = 3;
    // Widths of the single levels, so account codes have 4, 6 or 8 characters.
    plan.levelLengths = {4, 2, 2};
    plan.startYear = 2024;
    plan.startPeriod = 1;
    file = path("basedata.AIS");
    ASSERT_TRUE(admin::CreateAccountSetAsManager(*admin::ManagerDb(), file, plan).ok())
        << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    // Borrowed, not owned: the pointer is of use until TearDown detaches the set.
    db = db::CurrentDb();
    ASSERT_TRUE(db);
    basedata::RegisterBaseDataPickers();
    // saveVoucher files its vouchers under this group. OR IGNORE leaves a group that the set
    // already has as it is.
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)", {QStringLiteral("记")}).ok());
    // Drops the prompts of creation and logon, so a test sees those it caused itself.
    ui.clearRecords();
}

void BaseDataSet::TearDown() {
    // Picker windows are released while the set they read from is still attached.
    db::ReleasePickerWindows();
    admin::DetachAccountSet();
    AdminFixture::TearDown();
}

void BaseDataSet::saveVoucher(const QString& account, Money amount, int cls, const QString& obj) {
    voucher::VoucherHeader h;
    h.FPeriod = 1;
    h.FGroup = QStringLiteral("记");
    // The next free number in period 1: 1 for the first voucher, 2 for the second.
    h.FNum = int(count("SELECT coalesce(max(FNum), 0) + 1 FROM GLVch WHERE FPeriod = 1"));
    h.FDate = QDate(2024, 1, 15);
    h.FAttachment = 1;
    voucher::VoucherEntry e;
    e.FExp = QStringLiteral("测试");
    e.FAcctID = account;
    e.FCyID = QStringLiteral("RMB");
    e.FExchRate = 1;
    e.FDebit = amount;
    // Class 0 means an account without items. Classes 1, 2 and 3 also fill their own column; a
    // higher class is carried by FClsID and FObjID alone.
    if (cls != 0) {
        e.FClsID = cls;
        e.FObjID = obj;
        if (cls == 1)
            e.FCustID = obj;
        else if (cls == 2)
            e.FDeptID = obj;
        else if (cls == 3)
            e.FEmplID = obj;
    }
    voucher::VoucherEntry c;
    c.FExp = QStringLiteral("测试");
    c.FAcctID = QStringLiteral("1001");
    c.FCyID = QStringLiteral("RMB");
    c.FExchRate = 1;
    c.FCredit = amount;
    std::vector<voucher::VoucherEntry> entries{e, c};
    voucher::VoucherKey key;
    key.mode = voucher::VoucherMode::New;
    // Returns 0 on success; otherwise the prompts tell why the store refused.
    const int r = voucher::SaveVoucher(*db, key, h, entries);
    ASSERT_EQ(r, 0) << ui.prompts().join("|").toStdString();
}

std::int64_t BaseDataSet::count(const QString& sql, const Params& params) {
    auto v = db->scalar(sql, params);
    EXPECT_TRUE(v.ok()) << sql.toStdString();
    // A failed query gives -1, which no COUNT can return.
    return v ? v->toInt() : -1;
}

QString BaseDataSet::text(const QString& sql, const Params& params) {
    auto v = db->scalar(sql, params);
    EXPECT_TRUE(v.ok()) << sql.toStdString();
    return v ? v->toText() : QString();
}

}  // namespace qb::test
