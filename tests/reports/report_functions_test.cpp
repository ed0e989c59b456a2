// RPTDATE, MATCHCHR and the item property functions on a set made by the
// program: their refusals in order, posted entries only, patterns, and
// values that reach SQL only as bound values.

#include "tests/reports/formula_fixture.h"

#include "basedata/account_maintenance.h"
#include "basedata/class_maintenance.h"
#include "basedata/item_maintenance.h"
#include "period/period_end/pnl_schemes.h"
#include "period/period_end/pnl_transfer.h"
#include "reports/budget/budget_store.h"
#include "reports/report_functions.h"
#include "reports/report_lookups.h"

#include <QFile>

namespace qb::test {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

struct Reply {
    double number = -1;
    QString text;
};

// A call of a named function and the text and number it must answer.
struct FunctionCase {
    const char* name;
    const char* params;
    const char* text;
    double number;

    void expect(const Reply& r) const {
        EXPECT_EQ(r.text, u(text)) << name;
        EXPECT_DOUBLE_EQ(r.number, number) << name;
    }
};

class ReportFunctions : public FormulaFixture {
protected:
    Reply byDate(const QString& params, int reportPeriod = 1) {
        Reply r;
        reports::RequestAcctDataByDate(*db, reportPeriod, params, r.number, r.text);
        return r;
    }
    Reply byMatch(const QString& params, int reportPeriod = 1) {
        Reply r;
        reports::RequestAcctDataByMatchChr(*db, reportPeriod, params, r.number, r.text);
        return r;
    }
    Reply property(const QString& name, const QString& params) {
        Reply r;
        r.number = 0;
        reports::RequestItemProperty(*db, name, params, r.number, r.text);
        return r;
    }
};

TEST_F(ReportFunctions, RptDateCombinesBalancesWithPostedEntriesOfTheDays) {
    // 1001 in January: opening 800, credit 200 on the 20th (posted), debit 30
    // on the 5th and credit 40 on the 25th (posted), debit 7 on the 10th
    // left unposted.
    importEntries({u("1,记,8,0,2024-01-05,1001,30,0,a"), u("1,记,8,1,2024-01-05,6001,0,30,a"),
                   u("1,记,9,0,2024-01-25,1001,0,40,b"), u("1,记,9,1,2024-01-25,6001,40,0,b")});
    post();
    importEntries({u("1,记,10,0,2024-01-10,1001,7,0,c"), u("1,记,10,1,2024-01-10,6001,0,7,c")});
    const FunctionCase cases[] = {
        {"closing_by_default_on_the_first", "1001,,,2024-1-1", "", 800},
        {"opening_on_the_sixteenth", "1001,,,2024-1-16,.C", "", 830},
        {"closing_on_the_last_day", "1001,,,2024-1-31,.Y", "", 590},
        {"closing_on_the_twentieth", "1001,,,2024-1-20", "", 630},
        // A date typed by hand: with "/" or written out in 年月日.
        {"closing_on_the_twentieth_with_slashes", "1001,,,2024/01/20", "", 630},
        {"debits_between_written_dates", "1001,,,2024年1月5日:2024年1月20日,.JF", "", 30},
        {"mixed_separators", "1001,,,2024-1/20", "#日期错", -1},
        {"debits_between", "1001,,,2024-1-5:2024-1-20,.JF", "", 30},
        {"dates_either_way", "1001,,,2024-1-20:2024-1-5,.DF", "", 200},
        {"credit_account_by_direction", "2202,,,2024-1-31", "", 800},
        {"credit_side_without_direction", "220201:220202,,,2024-1-31,.DY", "", 800},
        {"customers_between", "1122,客户,001:002,2024-1-1:2024-1-31,.JF", "", 150},
        {"closing_of_last_year_is_nothing", "1001,,,2023-12-31", "", 0},
        {"ytd_of_the_days_period", "1122,,,2024-1-9,.JL", "", 150},
        {"sixth_argument_ignored", "1001,,,2024-1-1,,xyz", "", 800},
        {"no_date", "1001,,,,.Y", "#按时间段取数要有日期参数", -1},
        {"ytd_over_two_dates", "1001,,,2024-1-1:2024-1-9,.JL", "#求本年累计不能跨日期", -1},
        {"no_such_day", "1001,,,2024-2-30", "#日期错", -1},
        {"no_such_month", "1001,,,2024-13-1", "#日期错", -1},
        {"budget_refused", "1001,,,2024-1-1,.B", "#按日期(段)不能取科目预算数！", -1},
        {"pnl_refused", "6602,,,2024-1-1,.SY", "#按日期(段)不能取损益科目实际发生额！", -1},
        {"qty_ytd_refused", "1001,,,2024-1-1,.QJL", "#日期段取数不能求本年累计", -1},
        {"period_above_the_year", "1001,,,2024-1-1,.Y@(13)", "#期间错", -1},
        {"class_unknown", "1122,无此类,,2024-1-1", "#核算项目类别非法", -1},
        {"class_over_accounts_without_items", "1001,客户,,2024-1-1", "#科目未下设核算项目", -1},
        {"no_account_with_a_class", "9999,客户,,2024-1-1", "#科目不存在", -1},
        {"no_such_item", "1122,客户,999,2024-1-1", "#核算项目代码非法", -1},
    };
    for (const FunctionCase& c : cases)
        c.expect(byDate(u(c.params)));
}

// A multi-class account keeps its items on the entries as the posting run
// books them: a typed entry's customer and department, an entry of another
// module (the profit-and-loss transfer) in its item breakdown.  The
// balance on a day takes out the entries after it, item by item.
class MultiClassDates : public ReportFunctions {
protected:
    void SetUp() override {
        ReportFunctions::SetUp();
        if (HasFailure())
            return;
        for (const auto& [code, name] : {std::pair{"D1", "一部"}, std::pair{"D2", "二部"}}) {
            basedata::ItemRecord item;
            item.classId = 2;
            item.code = QString::fromLatin1(code);
            item.name = u(name);
            const auto r = basedata::AddItem(*db, item);
            ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        }
        const auto severalClasses = [](basedata::AccountRecord& a) {
            a.classId = 0;
            a.multiClass = true;
            a.customer = true;
            a.department = true;
        };
        changeAccount("1221", severalClasses);
        changeAccount("6601", [](basedata::AccountRecord& a) {
            a.classId = 0;
            a.multiClass = true;
            a.department = true;
        });
        reports::CloseReportRecordsets(*db);
        reports::OpenReportRecordsets(*db);
    }
    static voucher::VoucherEntry items(const QString& account, const QString& customer, const QString& department,
                                       double debit, double credit) {
        voucher::VoucherEntry e = entry(account, debit, credit);
        e.FCustID = customer;
        e.FDeptID = department;
        return e;
    }
};

TEST_F(MultiClassDates, BalancesOnADayTakeOutTheItemsLaterEntries) {
    // 1221: customer 001 in D1 100 on the 5th, 001 in D2 40 on the 20th,
    // 002 in D1 credit 10 on the 25th.  6601: D1 60 on the 5th, D2 40 on the
    // 8th, then the transfer of the period's profit and loss, dated the
    // period's end, clears both from its item breakdown.
    saveVoucher(1, 11, {items("1221", "001", "D1", 100, 0), entry("6001", 0, 100)}, 5);
    saveVoucher(1, 12, {items("1221", "001", "D2", 40, 0), entry("6001", 0, 40)}, 20);
    saveVoucher(1, 13, {items("1221", "002", "D1", 0, 10), entry("6001", 10, 0)}, 25);
    saveVoucher(1, 14, {items("6601", "", "D1", 60, 0), entry("1001", 0, 60)}, 5);
    saveVoucher(1, 15, {items("6601", "", "D2", 40, 0), entry("1001", 0, 40)}, 8);
    post();
    reports::CloseReportRecordsets(*db);
    period::PnlTransferRequest transfer;
    transfer.summary = u("结转本期损益");
    transfer.group = u("记");
    transfer.earnAccount = "4103";
    transfer.mapping = period::MappingOf(*period::DefaultTransferMapping(*db, "4103"));
    ui.answer(common::MsgResult::Yes);
    ASSERT_EQ(period::TransferProfitAndLoss(*db, transfer).outcome, period::RunOutcome::Done)
        << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    post();
    ASSERT_GT(db->scalar("SELECT count(*) FROM GLVchDetail d JOIN GLVch v ON v.FID = d.FID WHERE "
                         "v.FAcctID = '6601' AND v.FModule <> ''")->toInt(), 0);
    reports::OpenReportRecordsets(*db);

    const FunctionCase cases[] = {
        {"customer_closing_before_the_twentieth", "1221,客户,001,2024-1-10,.Y", "", 100},
        {"customer_closing_at_the_end", "1221,客户,001,2024-1-31,.Y", "", 140},
        {"customer_opening_after_the_twentieth", "1221,客户,001,2024-1-21,.C", "", 140},
        {"customer_opening_on_the_twentieth", "1221,客户,001,2024-1-20,.C", "", 100},
        {"credit_customer_before_and_after", "1221,客户,002,2024-1-24,.Y", "", 0},
        {"credit_customer_at_the_end", "1221,客户,002,2024-1-31,.Y", "", -10},
        {"customers_range_on_the_tenth", "1221,客户,001:002,2024-1-10,.Y", "", 100},
        {"department_on_the_twentieth", "1221,部门,D1,2024-1-20,.Y", "", 100},
        {"department_at_the_end", "1221,部门,D1,2024-1-31,.Y", "", 90},
        {"other_department_before_its_entry", "1221,部门,D2,2024-1-19,.Y", "", 0},
        {"other_department_at_the_end", "1221,部门,D2,2024-1-31,.Y", "", 40},
        {"customer_debits_between", "1221,客户,001,2024-1-6:2024-1-31,.JF", "", 40},
        {"department_credits_between", "1221,部门,D1,2024-1-1:2024-1-31,.DF", "", 10},
        // The transfer of the 31st took the expense out of its departments.
        {"expense_department_before_the_transfer", "6601,部门,D1,2024-1-30,.Y", "", 60},
        {"expense_departments_before_the_transfer", "6601,部门,,2024-1-30,.Y", "", 100},
        {"expense_department_after_the_transfer", "6601,部门,D2,2024-1-31,.Y", "", 0},
        {"expense_department_opening_on_the_eighth", "6601,部门,D2,2024-1-8,.C", "", 0},
        {"expense_department_opening_on_the_ninth", "6601,部门,D2,2024-1-9,.C", "", 40},
        {"expense_department_credit_of_the_transfer", "6601,部门,D2,2024-1-1:2024-1-31,.DF", "", 40},
        {"expense_department_debits", "6601,部门,D1:D2,2024-1-1:2024-1-31,.JF", "", 100},
    };
    for (const FunctionCase& c : cases)
        c.expect(byDate(u(c.params)));
    // A pattern over the customers of the multi-class account.
    FunctionCase{"customers_by_pattern", "", "", 130}.expect(byMatch(u("1221,客户,00#,")));
    // The figure of the period's end agrees with the posted balance row.
    EXPECT_DOUBLE_EQ(db->scalar("SELECT FEndBal FROM GLBal WHERE FPeriod = 1 AND FAcctID = '1221' AND FClsID = 2 "
                                "AND FObjID = 'D1' AND FCyID = '*' AND FBase = 0")->toMoney().toDouble(),
                     90);
}

TEST_F(ReportFunctions, RptDateCodesAreBoundValues) {
    const QString before = db->scalar("SELECT group_concat(FAcctID || FEndBal, ' ') FROM GLBal")->toText();
    for (const char* params : {"1001' OR '1'='1,,,2024-1-1:2024-1-31,.JF", "1001');DROP TABLE GLBal;--,,,2024-1-1",
                               "1122,客户,0' OR FObjID<>'',2024-1-1:2024-1-31,.JF"}) {
        const Reply r = byDate(u(params));
        EXPECT_TRUE(r.text.isEmpty() || r.text.startsWith(u'#')) << params;
        if (r.text.isEmpty()) {
            EXPECT_DOUBLE_EQ(r.number, 0) << params << ": a code holding a quote matches nothing";
        }
    }
    EXPECT_EQ(db->scalar("SELECT group_concat(FAcctID || FEndBal, ' ') FROM GLBal")->toText(), before);
}

TEST_F(ReportFunctions, MatchChrOverPatterns) {
    const FunctionCase cases[] = {
        // 66## lists 6601 .. 6604, never the six-character 660201.
        {"pattern_of_one_level", "66##,,,.SY", "", 200},
        {"pattern_of_sub_accounts", "6602##,,,.SY", "", 200},
        {"customers_by_pattern_closing_by_default", "1122,客户,00#,", "", 150},
        {"customer_debits_by_pattern", "1122,客户,00#,.JF", "", 150},
        {"credit_side_of_sub_accounts", "2202##,,,.DY", "", 800},
        {"last_years_period", "2202,,,.Y@(-1,12)", "#请设置通配符（“#”）", -1},
        {"last_year_by_pattern", "22##,,,.AY@(-1,12)", "", -800},
        {"no_wildcard", "6601:6602,,,", "#请设置通配符（“#”）", -1},
        // No item part and no data part given: nothing asks for a "#".
        {"no_items_no_data_no_wildcard_needed", "2202,,", "", 800},
        {"space_in_pattern", "6 ##,,,", "#科目错", -1},
        {"chinese_in_pattern", "6费##,,,", "#科目错", -1},
        {"pattern_with_a_range", "66##:6699,,,", "#通配符取数不允许有科目起止范围！", -1},
        {"no_item_fits", "1122,客户,9##,", "#核算项目匹配数为0", -1},
        {"no_account_fits", "99##,,,", "#科目匹配数为0", -1},
        {"unknown_class", "1122,无此类,00#,", "#核算项目类别错", -1},
        {"class_without_an_account", ",客户,00#,", "#核算项目类别错", -1},
        {"period_above_the_year", "66##,,,.SY@13", "#期间错", -1},
    };
    for (const FunctionCase& c : cases)
        c.expect(byMatch(u(c.params)));
}

// Budgets are kept per item: a budget over matching items is their sum, as
// the account formula over the same items gives it.
TEST_F(ReportFunctions, MatchChrBudgetsSumEveryMatchingItem) {
    for (const char* code : {"D1", "D2", "D3"}) {
        basedata::ItemRecord item;
        item.classId = 2;
        item.code = QString::fromLatin1(code);
        item.name = item.code;
        const auto r = basedata::AddItem(*db, item);
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    changeAccount("6601", [](basedata::AccountRecord& a) { a.classId = 2; });
    const std::pair<const char*, int> budgets[] = {{"D1", 1000}, {"D2", 2000}, {"D3", 500}};
    for (const auto& [item, amount] : budgets) {
        std::vector<reports::BudgetPeriod> rows(12);
        rows[0].budget = Money::units(amount);
        rows[1].budget = Money::units(amount / 10);
        reports::BudgetScope scope;
        scope.account = QStringLiteral("6601");
        scope.accountClass = 2;
        scope.item = QString::fromLatin1(item);
        scope.currency = QStringLiteral("RMB");
        ASSERT_TRUE(reports::SaveBudget(*db, scope, 1, rows).ok()) << item;
    }
    reports::CloseReportRecordsets(*db);
    reports::OpenReportRecordsets(*db);
    const struct {
        const char* name;
        const char* type;
        int period;
        double want;
    } cases[] = {
        {"budget_of_the_period", "B", 1, 3500},
        {"budget_of_a_later_period", "B", 2, 350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString type = QString::fromLatin1(c.type);
        FunctionCase{c.name, "", "", c.want}.expect(
            byMatch(u("6601,部门,D#,.") + type + QStringLiteral("@%1").arg(c.period)));
        EXPECT_DOUBLE_EQ(ask(u("6601|部门|D1:D3"), type, 0, c.period, c.period).value, c.want);
    }
    // 累计预算数 (BL), as the formula wizard writes it into MATCHCHR and
    // RPTDATE: the budget up to the period over the matching items, as the
    // account formula gives it; a span of dates takes no budget, as 预算数
    // (B) there.  Before, both answered the closing balance.
    FunctionCase{"cumulative_budget", "", "", 3850}.expect(byMatch(u("6601,部门,D#,.BL@2")));
    FunctionCase{"cumulative_budget_with_currency", "", "", 3850}.expect(byMatch(u("6601,部门,D#,$RMB.BL@2")));
    EXPECT_DOUBLE_EQ(ask(u("6601|部门|D1:D3"), QStringLiteral("BL"), 0, 2, 2).value, 3850);
    FunctionCase{"cumulative_budget_between_dates", "", "#按日期(段)不能取科目预算数！", -1}.expect(
        byDate(u("6601,部门,D1:D3,2024-2-1:2024-2-29,.BL")));
}

// A parent code alone with a class counts its detail accounts that keep
// the class (a pattern of the parent's level does the same); so does a
// date request, and a multi-class account keeps its classes too.
TEST_F(ReportFunctions, AParentCodeWithAClassCountsItsDetailAccounts) {
    for (const char* code : {"122101", "122102"}) {
        basedata::AccountRecord sub = basedata::ProposeChildAccount(*db, "1221");
        sub.code = QString::fromLatin1(code);
        sub.name = QString::fromLatin1(code);
        sub.classId = 1;
        ASSERT_TRUE(basedata::AddAccount(*db, sub).ok()) << code;
    }
    saveVoucher(1, 21, {customerEntry("122101", "001", 30, 0), customerEntry("122102", "002", 5, 0),
                        customerEntry("122102", "003", 7, 0), entry("6001", 0, 42)});
    post();
    reports::CloseReportRecordsets(*db);
    reports::OpenReportRecordsets(*db);
    const FunctionCase matches[] = {
        {"parent_alone", "1221,客户,00#,", "", 42},
        {"parent_alone_debits", "1221,客户,00#,.JF", "", 42},
        {"pattern_of_the_parents_level", "1###,客户,00#,", "", 192},  // 1122's 150 too
        {"detail_account_alone", "122102,客户,00#,", "", 12},
        {"parent_without_the_class", "1221,部门,00#,", "#核算项目类别错", -1},
    };
    for (const FunctionCase& c : matches)
        c.expect(byMatch(u(c.params)));
    const FunctionCase dates[] = {
        {"parent_alone_by_date", "1221,客户,001:003,2024-1-31,.Y", "", 42},
        {"parent_alone_one_customer", "1221,客户,002,2024-1-31,.Y", "", 5},
    };
    for (const FunctionCase& c : dates)
        c.expect(byDate(u(c.params)));

}

class ItemProperties : public ReportFunctions {
protected:
    void SetUp() override {
        ReportFunctions::SetUp();
        if (HasFailure())
            return;
        // A user class with its property table and three items, and the
        // account that keeps it, through the class, item and account editors'
        // rules.
        basedata::ClassRecord cls;
        cls.name = u("项目");
        cls.properties = {{u("开工日期"), basedata::PropertyKind::Date},
                          {u("地点"), basedata::PropertyKind::Text, 40},
                          {u("预算"), basedata::PropertyKind::Number}};
        const auto added = basedata::AddClass(*db, cls);
        ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
        ASSERT_EQ(*added, 4);
        auto account = basedata::ReadAccount(*db, QStringLiteral("1221"));
        ASSERT_TRUE(account && *account);
        basedata::AccountRecord record = **account;
        record.classId = 4;
        record.multiClass = false;
        const auto modified = basedata::ModifyAccount(*db, QStringLiteral("1221"), record);
        ASSERT_TRUE(modified.ok()) << modified.error().text.toStdString();
        struct Item {
            const char* code;
            QDate start;
            const char* place;
            double budget;
        };
        const Item items[] = {{"001", QDate(2005, 3, 1), "北京", 100.5},
                              {"002", QDate(), "", 20},
                              {"003", QDate(2006, 1, 2), "上海", 0.25}};
        for (const Item& i : items) {
            basedata::ItemRecord item;
            item.classId = 4;
            item.code = QString::fromLatin1(i.code);
            item.name = item.code;
            item.properties = {{u("开工日期"), i.start.isValid() ? Value(i.start) : Value::null()},
                               {u("地点"), u(i.place)},
                               {u("预算"), Value(i.budget)}};
            const auto r = basedata::AddItem(*db, item);
            ASSERT_TRUE(r.ok()) << i.code << ": " << r.error().text.toStdString();
        }
    }
};

TEST_F(ItemProperties, PropertiesOfItemsAndTheirRefusals) {
    // 1123 becomes a parent whose detail account keeps the class.
    basedata::AccountRecord sub = basedata::ProposeChildAccount(*db, "1123");
    sub.code = "112301";
    sub.name = u("项目预付");
    sub.classId = 4;
    ASSERT_TRUE(basedata::AddAccount(*db, sub).ok());
    reports::CloseReportRecordsets(*db);
    reports::OpenReportRecordsets(*db);
    struct Case {
        const char* name;
        const char* function;
        const char* params;
        const char* text;
        double number;
    };
    const Case cases[] = {
        {"date_property", "PA", "1221,项目,001", "2005-03-01", 0},
        {"dates_joined", "PA", "1221,项目,001:003", "2005-03-01 2006-01-02", 0},
        {"texts_joined_without_empty_ones", "PB", "1221,项目,001:003", "北京 上海", 0},
        {"numbers_added", "PC", "1221,项目,001:003", "", 120.75},
        {"range_swapped", "PC", "1221,项目,003:002", "", 20.25},
        {"beyond_the_properties", "PD", "1221,项目,001", "#核算项目属性值超出范围", 0},
        {"after_pt", "PU", "1221,项目,001", "#函数定义错误", 0},
        {"lower_case_name", "pa", "1221,项目,001", "#函数定义错误", 0},
        {"without_a_class", "PA", "1221", "#取核算项目属性值要求有相应的核算项目", 0},
        {"item_without_a_class", "PA", "1221,,001", "#核算项目代码非法", 0},
        {"unknown_class_before_the_name", "PU", "1221,无此类,001", "#核算项目类别非法", 0},
        {"class_not_kept", "PA", "1122,项目,001", "#科目与核算项目类别不对应", 0},
        {"parent_whose_detail_account_keeps_the_class", "PA", "1123,项目,001", "2005-03-01", 0},
        {"account_without_items", "PA", "1001,项目,001", "#科目未下设核算项目", 0},
        {"no_such_account", "PA", "9999,项目,001", "#科目不存在", 0},
        {"no_such_item", "PA", "1221,项目,999", "#核算项目代码非法", 0},
        {"class_without_a_table", "PA", "1122,客户,001", "#无对应的核算项目类别", 0},
    };
    for (const Case& c : cases)
        FunctionCase{c.name, c.params, c.text, c.number}.expect(property(QString::fromLatin1(c.function), u(c.params)));
}

}  // namespace
}  // namespace qb::test
