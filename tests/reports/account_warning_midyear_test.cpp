// The warning check while an entry is typed, in a set enabled in period 4
// of its year (tests/support/midyear_set.h): the year's movements before
// the first period of use are held in period 1's rows, so the year to
// date before period 4 is read there, not from the missing rows of
// period 3.

#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "common/app_session.h"
#include "platform/entry_grid/entry_grid.h"
#include "reports/warnings/entry_warning.h"
#include "reports/warnings/limit_checks.h"
#include "reports/warnings/warning_commands.h"
#include "reports/warnings/warning_query.h"
#include "voucher/entry_check.h"
#include "voucher/entry_hooks.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class AccountWarningMidYear : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(MakeMidYearSet(path("midyear.AIS"), set));
        db = set.db;
        m_hooks = voucher::EntryHooks();
        reports::InstallAccountWarningChecks();
    }
    void TearDown() override {
        admin::AcctRightsOn = false;
        voucher::SetEntryWarningCheck({});
        voucher::SetEntryWindowHooks(m_hooks);
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }

    // A warning row of the first period of use in RMB with one limit.
    void warnRow(const QString& account, std::int64_t cls, const QString& item, const char* column, const char* limit,
                 int period = 0) {
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO GLAcctWarning (FAcctID, FClsID, FObjID, FCyID, FPeriod, %1) "
                                            "VALUES (?, ?, ?, 'RMB', ?, ?)")
                                 .arg(QLatin1String(column)),
                             {account, cls, item, period ? period : set.period, midyear::Amount(limit)})
                        .ok());
    }

    // The entry window's walk for one new entry of the first period of use.
    voucher::EntryCheckResult check(voucher::VoucherEntry entry, int period = 0,
                                    voucher::VoucherKey stored = {voucher::VoucherMode::New, 1, {}, 0}) {
        std::vector<voucher::VoucherEntry> entries{entry};
        voucher::VoucherHeader header;
        header.FPeriod = period ? period : set.period;
        header.FGroup = u("转");
        voucher::EntryCheckContext context;
        context.db = db;
        context.entryCount = 1;
        context.accountWarningsOn = true;
        context.voucher = stored;
        context.header = &header;
        context.entries = &entries;
        return voucher::CheckEntry(context, 0, entry);
    }

    static voucher::VoucherEntry entry(const char* account, const char* debit, const char* credit, int cls = 0,
                                       const char* item = "") {
        voucher::VoucherEntry e = voucher::BlankVoucherEntry;
        e.FExp = u("摘要");
        e.FAcctID = QString::fromLatin1(account);
        if (cls != 0) {
            e.FClsID = Value(cls);
            e.FObjID = QString::fromLatin1(item);
            (cls == 1 ? e.FCustID : e.FDeptID) = QString::fromLatin1(item);
        }
        e.FCyID = QStringLiteral("RMB");
        e.FExchRate = 1;
        e.FDebit = midyear::Amount(debit);
        e.FCredit = midyear::Amount(credit);
        e.FFcyAmt = e.FDebit + e.FCredit;
        return e;
    }

    // Dr 100201 50.00 / Cr 6001 50.00 in the period after the current one.
    void saveLaterVoucher() {
        const int later = set.period + 1;
        voucher::VoucherHeader h;
        h.FPeriod = later;
        h.FGroup = u("转");
        h.FDate = QDate(set.year, later, 10);
        h.FAttachment = 1;
        h.FNum = voucher::ProposeVoucherNumber(*db, later, h.FGroup).valueOr(1);
        voucher::VoucherKey key;
        key.mode = voucher::VoucherMode::New;
        std::vector<voucher::VoucherEntry> saved{entry("100201", "50", "0"), entry("6001", "0", "50")};
        ASSERT_EQ(voucher::SaveVoucher(*db, key, h, saved), 0);
    }

    MidYearSet set;
    Db* db = nullptr;
    voucher::EntryWindowHooks m_hooks;
};

// 100201: debits 1,000.00 in periods 1 to 3 and 250.00 in period 4, so a
// debit of 100.00 brings the year to 1,350.00; 660201 D01: 1,800.00 of
// actual amount before period 4 and 180.40 in it, so 100.00 more gives
// 2,080.40.  Each limit below lies between the figure without the earlier
// periods and the figure with them.
TEST_F(AccountWarningMidYear, TheYearToDateOfTheFirstPeriodOfUseHoldsTheEarlierPeriods) {
    const struct {
        const char* name;
        const char* account;
        int cls;
        const char* item;
        const char* column;
        const char* limit;
        voucher::VoucherEntry typed;
        const char* text;
    } cases[] = {
        {"ytd_debit", "100201", 0, "*", "FEndYtdDebit", "1300", entry("100201", "100", "0"),
         "科目“100201”(币别：RMB)的本年累计借方发生额(1350)大于预警本年累计借方发生额的上限值：1300"},
        {"ytd_credit", "2202", 0, "*", "FEndYtdCredit", "2500", entry("2202", "0", "10"),
         "科目“2202”(币别：RMB)的本年累计贷方发生额(2760.75)大于预警本年累计贷方发生额的上限值：2500"},
        {"ytd_profit", "660201", 2, "D01", "FPnlEndYtdAmt", "2000", entry("660201", "100", "0", 2, "D01"),
         "科目“660201”(核算项目：D01，币别：RMB)的累计实际发生额(2080.4)大于预警累计实际发生额的上限值：2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM GLAcctWarning")).ok());
        warnRow(QString::fromLatin1(c.account), c.cls, QString::fromLatin1(c.item), c.column, c.limit);
        const voucher::EntryCheckResult r = check(c.typed);
        EXPECT_EQ(r.code, -7);
        EXPECT_EQ(r.warningText, u(c.text));
    }
}

// A voucher typed for the period after the current one, which has no
// balance rows yet: the balance it starts from is the current period's
// closing with every voucher of the current period, posted or not, and the
// vouchers already saved in the later period.  100201 closes period 4 at
// 1,025.10; 50.00 saved in period 5 and 100.00 typed give 1,175.10.  1122
// C02 opens period 4 at 3,000.00 with the unposted 450.00 on it; 100.00
// typed gives 3,550.00.
TEST_F(AccountWarningMidYear, AVoucherOfALaterPeriodStartsFromTheCurrentClosing) {
    const int later = set.period + 1;
    saveLaterVoucher();

    const struct {
        const char* name;
        const char* account;
        int cls;
        const char* item;
        const char* column;
        const char* limit;
        voucher::VoucherEntry typed;
        const char* text;
    } cases[] = {
        {"debit_balance", "100201", 0, "*", "FDEndBal", "1150", entry("100201", "100", "0"),
         "科目“100201”(币别：RMB)的借方余额(1175.1)大于预警借方余额的上限值：1150"},
        {"unposted_of_the_current_period", "1122", 1, "C02", "FDEndBal", "3500", entry("1122", "100", "0", 1, "C02"),
         "科目“1122”(核算项目：C02，币别：RMB)的借方余额(3550)大于预警借方余额的上限值：3500"},
        {"year_to_date", "100201", 0, "*", "FEndYtdDebit", "1350", entry("100201", "100", "0"),
         "科目“100201”(币别：RMB)的本年累计借方发生额(1400)大于预警本年累计借方发生额的上限值：1350"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM GLAcctWarning")).ok());
        warnRow(QString::fromLatin1(c.account), c.cls, QString::fromLatin1(c.item), c.column, c.limit, later);
        const voucher::EntryCheckResult r = check(c.typed, later);
        EXPECT_EQ(r.code, -7);
        EXPECT_EQ(r.warningText, u(c.text));
    }
}

// The unposted 转-6 (Dr 1122 C02 450.00) of period 4, opened again and
// dated into period 5: its saved rows still stand in period 4, and its
// entry in the window counts in period 5, so they are left out of the
// periods between.  C02 reaches 3,000.00 + 450.00 = 3,450.00, not 3,900.00.
TEST_F(AccountWarningMidYear, AnEditedVoucherMovedToALaterPeriodCountsOnce) {
    const MidYearVoucher* unposted = set.voucher(QStringLiteral("unposted"));
    ASSERT_TRUE(unposted);
    const voucher::VoucherKey stored{voucher::VoucherMode::Edit, set.period, unposted->group, unposted->number};
    const int later = set.period + 1;
    const voucher::VoucherEntry typed = entry("1122", "450", "0", 1, "C02");
    warnRow(QStringLiteral("1122"), 1, QStringLiteral("C02"), "FDEndBal", "3500", later);
    EXPECT_EQ(check(typed, later, stored).code, 0);
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM GLAcctWarning")).ok());
    warnRow(QStringLiteral("1122"), 1, QStringLiteral("C02"), "FDEndBal", "3400", later);
    const voucher::EntryCheckResult r = check(typed, later, stored);
    EXPECT_EQ(r.code, -7);
    EXPECT_EQ(r.warningText, u("科目“1122”(核算项目：C02，币别：RMB)的借方余额(3450)大于预警借方余额的上限值：3400"));
}

// The warning query of the period after the current one shows the figures
// the entry check starts from: 100201 closes period 4 at 1,025.10 with a
// year's debit of 1,250.00 and credit of 224.90, and period 5 holds a debit
// of 50.00; 1122 C02 stands at 3,000.00 with the unposted 450.00 of period 4
// (its year's debit 1,500.00 before it).
TEST_F(AccountWarningMidYear, TheQueryOfALaterPeriodStartsFromTheCurrentClosing) {
    saveLaterVoucher();
    const int later = set.period + 1;
    const struct {
        const char* name;
        const char* account;
        int cls;
        const char* item;
        std::array<const char*, 6> figures;  // 借方余额 借方发生额 借方本年累计 贷方余额 贷方发生额 贷方本年累计
    } cases[] = {
        {"bank", "100201", 0, "*", {"1075.10", "50", "1300", "0", "0", "224.90"}},
        {"customer", "1122", 1, "C02", {"3450", "0", "1950", "0", "0", "500"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const reports::WarningReport r = reports::ComputeAccountWarningReport(
            *db, QString::fromLatin1(c.account), c.cls, QString::fromLatin1(c.item), QStringLiteral("RMB"), later);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(r.figures[i].toString(2), midyear::Amount(c.figures[i]).toString(2)) << "column " << i;
    }
}

// The save-time limits of the decision-support tables over a voucher of the
// period after the current one: the figures start from the current period's
// closing with its unposted vouchers, as the entry check's do.  100201:
// 1,025.10 + 50.00 saved in period 5 + 100.00; 1122 C02: 3,000.00 + the
// unposted 450.00 + 100.00; 1002: 7,345.10 + 50.00 + 100.00.
TEST_F(AccountWarningMidYear, SaveTimeLimitsOfALaterPeriodStartFromTheCurrentClosing) {
    ASSERT_TRUE(db->execScript(QStringLiteral(
                                   "CREATE TABLE DSAcctWarning (FAcctID TEXT(15), FClsID INTEGER, FObjID TEXT(20), "
                                   "FCyID TEXT(6), FPeriod INTEGER, FEndBal MONEY, FEndYtdDebit MONEY);"
                                   "CREATE TABLE DSClsWarning (FClsID INTEGER, FObjID TEXT(20), FAcctID TEXT(15), "
                                   "FCyID TEXT(6), FPeriod INTEGER, FEndBal MONEY);"
                                   "CREATE TABLE DSScheme (FSchemeID INTEGER, FApproved YESNO);"
                                   "CREATE TABLE DSAcctForecast (FYear INTEGER, FPeriod INTEGER, FAcctID TEXT(15), "
                                   "FSchemeID INTEGER, FStartVal MONEY, FEndVal MONEY);"))
                    .ok());
    saveLaterVoucher();
    const int later = set.period + 1;
    ASSERT_TRUE(db->exec("INSERT INTO DSAcctWarning VALUES ('100201', 0, '*', 'RMB', ?, ?, ?)",
                         {later, midyear::Amount("1150"), midyear::Amount("1350")})
                    .ok());
    ASSERT_TRUE(db->exec("INSERT INTO DSClsWarning VALUES (1, 'C02', '1122', 'RMB', ?, ?)",
                         {later, midyear::Amount("3500")})
                    .ok());
    ASSERT_TRUE(db->exec("INSERT INTO DSScheme VALUES (1, 1)").ok());
    ASSERT_TRUE(db->exec("INSERT INTO DSAcctForecast VALUES (2024, ?, '1002', 1, 0, ?)",
                         {later, midyear::Amount("7400")})
                    .ok());
    const std::vector<voucher::VoucherEntry> entries{entry("100201", "100", "0"), entry("1122", "100", "0", 1, "C02"),
                                                     entry("6001", "0", "200")};
    const voucher::VoucherKey fresh{voucher::VoucherMode::New, later, {}, 0};
    QString text;
    ASSERT_TRUE(reports::OverLimitation(*db, later, entries, text, &fresh).ok());
    EXPECT_EQ(text, u("科目100201余额超过上限\r\n科目100201借方本年累计发生额超过上限\r\n"));
    text.clear();
    ASSERT_TRUE(reports::ObjOverLimitation(*db, later, entries, text, &fresh).ok());
    EXPECT_EQ(text, u("科目1122的核算项目-华南公司余额超过上限\r\n"));
    text.clear();
    ASSERT_TRUE(reports::AcctForecast(*db, later, entries, text, &fresh).ok());
    EXPECT_EQ(text, u("科目1002余额超过预算上限\r\n"));
}

// The warning query of a period before the first period of use shows the
// balance and year to date period 1's rows carry for it (100201: 1,000.00
// debited in periods 1 to 3; 2202: 2,950.00 on the credit side, 500.00 of
// debit and 2,450.00 of credit), and no movement of its own.
TEST_F(AccountWarningMidYear, TheQueryOfAPeriodBeforeTheStartShowsTheCarriedFigures) {
    const struct {
        const char* name;
        const char* account;
        std::array<const char*, 6> figures;  // 借方余额 借方发生额 借方本年累计 贷方余额 贷方发生额 贷方本年累计
    } cases[] = {
        {"bank", "100201", {"1000", "0", "1000", "0", "0", "0"}},
        {"payables", "2202", {"0", "0", "500", "2950", "0", "2450"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const reports::WarningReport r = reports::ComputeAccountWarningReport(
            *db, QString::fromLatin1(c.account), 0, QStringLiteral("*"), QStringLiteral("RMB"), set.period - 1);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(r.figures[i].toString(2), midyear::Amount(c.figures[i]).toString(2)) << "column " << i;
    }
}

// The warning query shows an account's balance and amounts: for an account
// the logged-on user may not see, and for a parent whose figures hold it,
// they are masked as the books mask them; the warning values stay.
TEST_F(AccountWarningMidYear, TheQueryMasksTheFiguresOfAnAccountTheUserMayNotSee) {
    // The set keeps account rights per user and account; 100201 is denied.
    const bool byIdentity = db->columnExists("GLAcctRight", "FBinUser");
    const auto grant = [&](const char* account, int right) {
        auto r = byIdentity ? db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FBinUser, FAcctID, FRight) "
                                       "VALUES (?, ?, ?, ?)",
                                       {common::CurrentSession.userNumber, common::CurrentSession.FbinPID,
                                        QString::fromLatin1(account), right})
                            : db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FAcctID, FRight) VALUES (?, ?, ?)",
                                       {common::CurrentSession.userNumber, QString::fromLatin1(account), right});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    };
    grant("100201", 0);
    for (const char* a : {"1002", "100202", "1122"})
        grant(a, 1);
    admin::AcctRightsOn = true;
    warnRow(QStringLiteral("100201"), 0, QStringLiteral("*"), "FDEndBal", "5000");

    const struct {
        const char* account;
        bool masked;
    } cases[] = {{"100201", true}, {"1002", true}, {"100202", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        const reports::WarningReport r = reports::ComputeAccountWarningReport(
            *db, QString::fromLatin1(c.account), 0, QStringLiteral("*"), QStringLiteral("RMB"), set.period);
        reports::dlgWarnBudget window;
        window.fill(r, QString());
        for (int col = 2; col <= 7; ++col)
            EXPECT_EQ(window.grid->text(1, col) == QStringLiteral("*****"), c.masked) << "column " << col;
    }
    // The warning values of the denied account are no figures of the books.
    const reports::WarningReport denied = reports::ComputeAccountWarningReport(
        *db, QStringLiteral("100201"), 0, QStringLiteral("*"), QStringLiteral("RMB"), set.period);
    reports::dlgWarnBudget window;
    window.fill(denied, QString());
    EXPECT_EQ(window.grid->text(3, 2), QStringLiteral("5,000.00"));
}

}  // namespace
}  // namespace qb::test
