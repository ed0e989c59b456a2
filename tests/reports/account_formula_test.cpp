// The answers to account formulas on a set made by the program: the order
// of the checks, the normalised request, the walks over accounts and items,
// the figures of each value type and the reads of earlier years.

#include "reports/budget/budget_store.h"
#include "tests/reports/formula_fixture.h"

#include "platform/sql/db_error.h"
#include "reports/account_formula.h"
#include "reports/report_lookups.h"

#include <sqlite3.h>

namespace qb::test {
namespace {

using reports::AcctDataError::BadAccount;
using reports::AcctDataError::BadClass;
using reports::AcctDataError::BadItem;
using reports::AcctDataError::BadPeriod;
using reports::AcctDataError::ClassNotKept;
using reports::AcctDataError::NoItems;
using reports::AcctDataError::RangeOfSingle;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(ReportLookupTexts, CellAddressesAndValueTypeCodes) {
    EXPECT_EQ(reports::ColumnLetters(1), "A");
    EXPECT_EQ(reports::ColumnLetters(26), "Z");
    EXPECT_EQ(reports::ColumnLetters(27), "AA");
    EXPECT_EQ(reports::ColumnLetters(52), "AZ");
    EXPECT_EQ(reports::ColumnLetters(53), "BA");
    EXPECT_EQ(reports::ColumnLetters(702), "ZZ");
    EXPECT_EQ(reports::ColumnLetters(703), "");
    EXPECT_EQ(reports::CellAddress(12, 28), "AB12");
    EXPECT_EQ(reports::CellAddress(1, 1), "A1");
    const std::pair<const char*, int> codes[] = {{"C", 1},   {"jc", 2},   {"Y", 9},   {"SL", 14}, {"B", 15},
                                                 {"TC", 16}, {"tsl", 29}, {"QC", 31}, {"QY", 36}, {"BL", 9},
                                                 {"XYZ", 9}, {"", 9}};
    for (const auto& [code, type] : codes)
        EXPECT_EQ(reports::ValueTypeOfCode(QString::fromLatin1(code)), type) << code;
}

class AccountFormula : public FormulaFixture {};

// The request as it comes back: year and periods normalised with base
// period 3 in a year of twelve periods.
TEST_F(AccountFormula, YearAndPeriodsAreNormalisedOrRefused) {
    struct Case {
        const char* name;
        const char* type;
        int year, from, to;
        int error, wantYear, wantFrom, wantTo;
    };
    const Case cases[] = {
        {"offset_into_last_year", "Y", 0, -5, 32767, 0, 2023, 10, 10},
        {"offset_two_years_back", "Y", 0, -15, 32767, 0, 2022, 12, 12},
        {"two_digit_year", "Y", 5, 1, 32767, 0, 1905, 1, 1},
        {"base_period_itself", "Y", 0, 0, 32767, 0, 2024, 3, 3},
        {"range_over_two_years", "JF", 0, -3, 2, BadPeriod, 2024, 12, 2},
        {"period_above_the_year", "Y", 0, 13, 32767, BadPeriod, 2024, 13, 13},
        {"ends_swapped", "JF", 0, 4, 2, 0, 2024, 2, 4},
        {"ytd_over_a_range", "JL", 0, 2, 4, RangeOfSingle, 2024, 2, 4},
    };
    for (const Case& c : cases) {
        const Answer a = ask("1001", QString::fromLatin1(c.type), c.year, c.from, c.to, {}, 3);
        EXPECT_EQ(a.error, c.error) << c.name;
        EXPECT_EQ(a.request.Year, c.wantYear) << c.name;
        EXPECT_EQ(a.request.PeriodFrom, c.wantFrom) << c.name;
        EXPECT_EQ(a.request.PeriodTo, c.wantTo) << c.name;
        if (c.error != 0) {
            EXPECT_EQ(a.value, -12345) << c.name << ": the value stays as it came";
        }
    }
}

TEST_F(AccountFormula, FiguresOfACreditParentAndItsItems) {
    struct Case {
        const char* name;
        const char* accountText;
        const char* type;
        int year, from;
        double want;
    };
    const Case cases[] = {
        {"closing_by_direction", "2202", "Y", 0, 0, 800},
        {"closing_credit_side", "2202", "DY", 0, 0, 800},
        {"closing_debit_side", "2202", "JY", 0, 0, 0},
        {"closing_as_stored", "2202", "AY", 0, 0, -800},
        {"opening_by_direction", "2202", "C", 0, 0, 800},
        {"one_sub_account", "220201", "DY", 0, 0, 500},
        {"range_of_sub_accounts", "220201:220202", "AY", 0, 0, -800},
        // Last year: the accounts of 2202's own level only, never a parent
        // beside its children.
        {"last_year_parent_alone", "2202", "Y", -1, 12, 800},
        {"last_year_children", "220201:220202", "AY", -1, 12, -800},
        {"debit_of_the_period", "1122", "JF", 0, 0, 150},
        {"credit_of_the_period", "6001", "DF", 0, 0, 150},
        {"one_customer", "1122|客户|001", "Y", 0, 0, 100},
        {"customer_range", "1122|客户|001:002", "Y", 0, 0, 150},
        {"customer_range_swapped", "1122|客户|002:001", "Y", 0, 0, 150},
        {"every_customer", "1122|客户|", "Y", 0, 0, 150},
        {"profit_and_loss", "6602", "SY", 0, 0, 200},
        {"a_later_period_has_no_rows", "1122", "Y", 0, 5, 0},
        {"type_thirty", "1001", "30", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Answer a = ask(u(c.accountText), QString::fromLatin1(c.type), c.year, c.from);
        EXPECT_EQ(a.error, 0) << c.name;
        EXPECT_DOUBLE_EQ(a.value, c.want) << c.name;
    }
}

TEST_F(AccountFormula, ChecksComeInTheirOrder) {
    // 660301, a new finance-cost account without entries, keeps departments, a
    // class without items; added as the chart's 新增 adds it.
    auto sibling = basedata::ReadAccount(*db, QStringLiteral("660201"));
    ASSERT_TRUE(sibling && *sibling);
    basedata::AccountRecord added = **sibling;
    added.code = QStringLiteral("660301");
    added.name = u("部门费用");
    added.classId = 2;
    const auto addedOk = basedata::AddAccount(*db, added);
    ASSERT_TRUE(addedOk.ok()) << addedOk.error().text.toStdString();
    struct Case {
        const char* name;
        const char* accountText;
        int error;
    };
    const Case cases[] = {
        {"no_such_account", "9999", BadAccount},
        {"ends_under_different_parents", "1001:220201", BadAccount},
        // The account test comes before the class name is looked up.
        {"class_over_accounts_without_items", "1001|无此类|001", NoItems},
        {"unknown_class", "1122|无此类|001", BadClass},
        {"class_not_kept", "1122|部门|", ClassNotKept},
        {"no_such_item", "1122|客户|999", BadItem},
        {"item_without_class", "1122||001", BadItem},
    };
    for (const Case& c : cases) {
        const Answer a = ask(u(c.accountText), "Y");
        EXPECT_EQ(a.error, c.error) << c.name;
        EXPECT_EQ(a.value, -12345) << c.name;
    }
    // A class without items: 0 and no error.
    const Answer none = ask("660301|部门|", "Y");
    EXPECT_EQ(none.error, 0);
    EXPECT_EQ(none.value, 0);
    EXPECT_EQ(none.request.CurrencyCode, "*");
}

TEST_F(AccountFormula, HelperCodesStandForTheirAccounts) {
    changeAccount("2202", [](basedata::AccountRecord& r) { r.helperCode = QStringLiteral("YF"); });
    // 1001 is an account code and 220201's helper code at once: the account wins.
    changeAccount("220201", [](basedata::AccountRecord& r) { r.helperCode = QStringLiteral("1001"); });
    EXPECT_DOUBLE_EQ(ask("yf", "Y").value, 800);
    QString code = "YF";
    EXPECT_TRUE(reports::ResolveAccountCode(*db, code));
    EXPECT_EQ(code, "2202");
    code = "1001";
    EXPECT_TRUE(reports::ResolveAccountCode(*db, code));
    EXPECT_EQ(code, "1001");
    std::int32_t cls = 7;
    EXPECT_TRUE(reports::FindItemClassByName(*db, "  ", cls));
    EXPECT_EQ(cls, 7);
}

TEST_F(AccountFormula, YearToDateReadsTheLatestRowAtOrBeforeThePeriod) {
    closePeriod();
    closePeriod();
    saveVoucher(3, 3, {customerEntry("1122", "003", 25, 0), entry("6001", 0, 25)});
    post();
    closePeriod();
    ASSERT_EQ(db->scalar("SELECT FCurrPeriod FROM GLPref")->toInt(), 4);
    EXPECT_DOUBLE_EQ(ask("1122", "JL", 0, 6).value, 175);
    EXPECT_DOUBLE_EQ(ask("1122", "JF", 0, 6).value, 0);
    EXPECT_DOUBLE_EQ(ask("1122", "JL", 0, 2).value, 150);
    EXPECT_DOUBLE_EQ(ask("1122|客户|003", "JL", 0, 4).value, 25);
    EXPECT_DOUBLE_EQ(ask("1122", "JF", 0, 1, 4).value, 175);
}

TEST_F(AccountFormula, BudgetsOfAPeriodAndUpToIt) {
    // Budgets of 660201 saved by the budget window (its all-currency rows
    // follow); the parent's formula sums its detail accounts.
    std::vector<reports::BudgetPeriod> rows(12);
    for (int p = 1; p <= 3; ++p) {
        rows[std::size_t(p - 1)].budget = Money::units(100 * p);
        rows[std::size_t(p - 1)].adjust = Money::units(p == 2 ? 0 : 5);
    }
    reports::BudgetScope scope;
    scope.account = QStringLiteral("660201");
    scope.currency = QStringLiteral("RMB");
    ASSERT_TRUE(reports::SaveBudget(*db, scope, 1, rows).ok());
    // An adjustment written before the column existed is Null and counts 0;
    // no save of this program leaves one, so the upgraded state is made here.
    ASSERT_TRUE(db->exec("UPDATE GLBudget SET FAdjust = NULL WHERE FPeriod = 2 AND FAcctID = '660201'").ok());
    EXPECT_DOUBLE_EQ(ask("6602", "B", 0, 2).value, 200);
    EXPECT_DOUBLE_EQ(ask("6602", "B", 0, 1, 3).value, 105 + 200 + 305);
    EXPECT_DOUBLE_EQ(ask("6602", "BL", 0, 3).value, 610);
    EXPECT_DOUBLE_EQ(ask("6602", "BL", 0, 2, 3).value, 305 + 610);
}

TEST_F(AccountFormula, AFailedReadFailsTheRequestInsteadOfASum) {
    // Another workstation's lock that outlasts the retries.
    (void)ask("1122", "Y");
    db->injectFailure(SQLITE_IOERR, 1);
    const Answer a = ask("1122|客户|", "Y");
    EXPECT_NE(a.error, 0);
    EXPECT_EQ(a.value, -12345);
    db->injectFailure(0);
    EXPECT_DOUBLE_EQ(ask("1122|客户|", "Y").value, 150);
}

TEST_F(AccountFormula, AnswersWithoutAnOpenContextAndAfterChanges) {
    reports::CloseReportRecordsets(*db);
    EXPECT_FALSE(reports::ReportRecordsetsOpen(*db));
    EXPECT_DOUBLE_EQ(ask("2202", "Y").value, 800);
    reports::OpenReportRecordsets(*db);
    reports::OpenReportRecordsets(*db);
    reports::CloseReportRecordsets(*db);
    EXPECT_TRUE(reports::ReportRecordsetsOpen(*db)) << "one close does not cut off the other user";
    EXPECT_DOUBLE_EQ(ask("2202", "Y").value, 800);
    // A posting after the chart was read: the context reads again.
    importEntries({u("1,记,3,0,2024-01-25,220203,0,40,x"), u("1,记,3,1,2024-01-25,1001,40,0,x")});
    post();
    EXPECT_DOUBLE_EQ(ask("2202", "Y").value, 840);
    EXPECT_DOUBLE_EQ(ask("220203", "DY").value, 40);
}

}  // namespace
}  // namespace qb::test
