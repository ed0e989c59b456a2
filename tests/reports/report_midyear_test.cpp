// The report functions over the books of a set that starts in period 4 of
// its year, the year's earlier movements entered as opening data
// (tests/support/midyear_set.h): formulas in a report sheet, answered by
// the report dispatch as the report window answers them, against the
// figures worked out by hand beside the set: account formulas of every
// kind (balances, movements, year to date, profit and loss, quantities, a
// foreign currency, items of one class and of an account kept by two, a
// parent over details of several currencies, a credit account, red ink,
// period ranges), RPTDATE over days of the period and MATCHCHR over
// patterns; and the transfer dialog's simulated posting of the unposted
// voucher.

#include "tests/admin/admin_fixture.h"
#include "tests/support/midyear_set.h"

#include "admin/account_set.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/account_formula.h"
#include "reports/analysis/analysis_books.h"
#include "reports/analysis/financial_indices.h"
#include "reports/report_lookups.h"
#include "reports/report_requests.h"

#include <gtest/gtest.h>
#include <memory>

namespace qb::test {
namespace {

using spreadsheet::Sheet;
using midyear::Amount;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The report window's answers without its widgets: one visible sheet and
// the hidden ones, every sheet answered by the dispatch with the period.
class Host : public reports::ReportSheetHost {
public:
    Host(Db& db, int period) : m_db(db), m_period(period), m_dispatch(*this) {
        m_visible.setRowCount(3);
        m_visible.setColCount(3);
        m_visible.setSpreadName(QStringLiteral("midyear"));
        m_visible.setRequestHandler(&m_dispatch);
        addHiddenSheet();
        reports::RegisterReportHost(this);
    }
    ~Host() override { reports::UnregisterReportHost(this); }
    Db& db() override { return m_db; }
    int reportPeriod() const override { return m_period; }
    Sheet& visibleSheet() override { return m_visible; }
    int hiddenSheetCount() const override { return int(m_hidden.size()); }
    Sheet& hiddenSheet(int index) override { return *m_hidden.at(size_t(index)); }
    Sheet& addHiddenSheet() override {
        m_hidden.push_back(std::make_unique<Sheet>());
        m_hidden.back()->setRequestHandler(&m_dispatch);
        return *m_hidden.back();
    }
    bool progressDisplay() const override { return false; }
    void setProgressDisplay(bool) override {}

    // The cell's value once the formula is typed into A1: its number, or
    // its text when it answers one (an error).
    QString value(const QString& formula) {
        m_visible.setCellFormula(1, 1, formula);
        m_visible.setCalcMode(0);
        const formula::FValue v = m_visible.cellValue(1, 1);
        if (v.isNumber())
            return Money::fromDouble(v.number, 4, Rounding::HalfAwayFromZero).value_or(Money()).toString(4);
        return v.isError() ? v.text : QStringLiteral("text:") + v.text;
    }

private:
    Db& m_db;
    int m_period;
    reports::ReportRequestDispatcher m_dispatch;
    Sheet m_visible;
    std::vector<std::unique_ptr<Sheet>> m_hidden;
};

QString shown(const Money& m) {
    return m.toString(4);
}
QString shown(double q) {
    return Money::fromDouble(q, 4, Rounding::HalfAwayFromZero).value_or(Money()).toString(4);
}

class ReportMidYear : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(MakeMidYearSet(path("midyear.AIS"), set));
        db = set.db;
        reports::OpenReportRecordsets(*db);
    }
    void TearDown() override {
        if (db)
            reports::CloseReportRecordsets(*db);
        admin::DetachAccountSet();
        AdminFixture::TearDown();
    }
    const MidYearFigure& row(const char* acct, const char* cy = "RMB", int cls = 0, const char* obj = "*") {
        const MidYearFigure* f = set.figure(u(acct), u(cy), cls, u(obj));
        EXPECT_TRUE(f) << acct << " " << cy << " " << cls << " " << obj;
        static const MidYearFigure none;
        return f ? *f : none;
    }
    // In the account's direction, as the report shows a signed figure.
    static Money directed(const MidYearFigure& f, Money m) { return f.debitSide ? m : -m; }

    MidYearSet set;
    Db* db = nullptr;
};

// Every kind of figure of the account formula, RPTDATE and MATCHCHR in the
// first period of use, each against the hand figure of the books.
TEST_F(ReportMidYear, ReportFormulasGiveTheFiguresOfTheBooks) {
    Host host(*db, set.period);
    const MidYearFigure& bank = row("100201");
    const MidYearFigure& usdBank = row("100202", "USD");
    const MidYearFigure& cash = row("1002", "*");
    const MidYearFigure& c01 = row("1122", "*", 1, "C01");
    const MidYearFigure& receivables = row("1122", "*");
    const MidYearFigure& advanceC02 = row("122101", "*", 1, "C02");
    const MidYearFigure& advanceD02 = row("122101", "*", 2, "D02");
    const MidYearFigure& steel = row("140301", "*");
    const MidYearFigure& office = row("660201", "*");
    const MidYearFigure& officeD01 = row("660201", "*", 2, "D01");
    const MidYearFigure& sales = row("6001", "*");
    const MidYearFigure& payables = row("2202", "*");
    struct Case {
        const char* formula;
        QString expected;
    };
    const Case cases[] = {
        // Balances and movements of the period, the year opening (period
        // 1), the year to date with the earlier movements.
        {"=<100201>.C", shown(bank.base.opening)},
        {"=<100201>.C@1", shown(bank.base.yearOpening)},
        {"=<100201>", shown(bank.base.closing)},
        {"=<100201>.JF", shown(bank.base.debit)},
        {"=<100201>.DF", shown(bank.base.credit)},  // red ink counted on its side
        {"=<100201>.JL", shown(bank.base.ytdDebit)},
        {"=<100201>.DL", shown(bank.base.ytdCredit)},
        {"=<100201>.JF@1:4", shown(bank.base.earlierDebit + bank.base.debit)},
        // A parent over details of RMB and USD, in all currencies; the
        // dollars alone and their base twin.
        {"=<1002>", shown(cash.base.closing)},
        {"=<1002>.C@1", shown(cash.base.yearOpening)},
        {"=<100202>$USD", shown(usdBank.own.closing)},
        {"=<100202>$USD.JL", shown(usdBank.own.ytdDebit)},
        {"=<100202>$USD.TY", shown(usdBank.base.closing)},
        {"=<100202>$USD.TJL", shown(usdBank.base.ytdDebit)},
        // Items of one class, and of an account kept by two.
        {"=<1122|客户|C01>", shown(c01.base.closing)},
        {"=<1122|客户|>.JL", shown(receivables.base.ytdDebit)},
        {"=<1122|客户|>.DL", shown(receivables.base.ytdCredit)},
        {"=<122101|客户|C02>", shown(advanceC02.base.closing)},
        {"=<122101|部门|D02>", shown(advanceD02.base.closing)},
        // Quantities.
        {"=<140301>.QY", shown(steel.qty.closing)},
        {"=<140301>.QJL", shown(steel.qty.ytdDebit)},
        {"=<140301>.QDL", shown(steel.qty.ytdCredit)},
        {"=<140301>.QC@1", shown(steel.qty.yearOpening)},
        // Profit and loss: the period, the year to date, a department;
        // a credit account comes back positive.
        {"=<660201>.SY", shown(office.base.debit - office.base.credit)},
        {"=<660201>.SL", shown(office.pnlYtd)},
        {"=<660201|部门|D01>.SL", shown(officeD01.pnlYtd)},
        {"=<6001>.SL", shown(-sales.pnlYtd)},
        {"=<6001>.SY@1:4", shown(-sales.pnlYtd)},
        {"=<2202>", shown(directed(payables, payables.base.closing))},
        {"=<2202>.DY", shown(-payables.base.closing)},
        // Days of the period: the vouchers are dated the 10th to the 16th;
        // on the 13th 收-1 and 转-3 stand, the red ink of the 14th does not.
        {"=RptDate(\"100201\",\"\",\"\",\"2024-4-1:2024-4-30\",\".JF\")", shown(bank.base.debit)},
        {"=RptDate(\"100201\",\"\",\"\",\"2024-4-1:2024-4-30\",\".DF\")", shown(bank.base.credit)},
        {"=RptDate(\"100201\",\"\",\"\",\"2024-4-1\",\".C\")", shown(bank.base.opening)},
        {"=RptDate(\"100201\",\"\",\"\",\"2024-4-30\")", shown(bank.base.closing)},
        {"=RptDate(\"100201\",\"\",\"\",\"2024-4-13\")", shown(Amount("994.60"))},
        {"=RptDate(\"100201\",\"\",\"\",\"2024-4-20\",\".JL\")", shown(bank.base.ytdDebit)},
        {"=RptDate(\"1122\",\"客户\",\"C01\",\"2024-4-30\")", shown(c01.base.closing)},
        {"=RptDate(\"100202\",\"\",\"\",\"2024-4-30\",\"$USD\")", shown(usdBank.own.closing)},
        {"=RptDate(\"100202\",\"\",\"\",\"2024-4-10\",\"$USD.TY\")", shown(usdBank.base.opening)},
        {"=RptDate(\"140301\",\"\",\"\",\"2024-4-30\",\".QY\")", shown(steel.qty.closing)},
        {"=RptDate(\"122101\",\"部门\",\"D02\",\"2024-4-30\")", shown(advanceD02.base.closing)},
        // Patterns.
        {"=MATCHCHR(\"1002##\",\"\",\"\",\"\")", shown(cash.base.closing)},
        {"=MATCHCHR(\"1122\",\"客户\",\"C0#\",\".JL\")", shown(receivables.base.ytdDebit)},
        {"=MATCHCHR(\"6602##\",\"\",\"\",\".SL\")", shown(office.pnlYtd)},
        {"=MATCHCHR(\"1002##\",\"\",\"\",\"$USD\")", shown(usdBank.own.closing)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.value(u(c.formula)).toStdString(), c.expected.toStdString()) << c.formula;
}

// The periods before the first period of use hold no rows of their own:
// the year's earlier movements stand in period 1's rows, which the books
// show as "1-3" ending on the last day of period 3.  A balance of period 2
// or 3, opening or closing, is that bucket's closing, the opening of period
// 4, as a set that had run from period 1 without movements there would
// show it; their movements are none.  Before, every such balance read 0 (a
// quarterly column "@3" all year long, "@-1" in the first period of use).
TEST_F(ReportMidYear, BalancesOfThePeriodsBeforeTheStartAreTheOpeningOfTheFirstPeriodOfUse) {
    Host host(*db, set.period);
    const MidYearFigure& bank = row("100201");
    const MidYearFigure& usdBank = row("100202", "USD");
    const MidYearFigure& c01 = row("1122", "*", 1, "C01");
    const MidYearFigure& steel = row("140301", "*");
    const MidYearFigure& payables = row("2202", "*");
    struct Case {
        const char* formula;
        QString expected;
    };
    const Case cases[] = {
        {"=<100201>@3", shown(bank.base.opening)},
        {"=<100201>@-1", shown(bank.base.opening)},
        {"=<100201>.C@3", shown(bank.base.opening)},
        {"=<100201>.C@2", shown(bank.base.opening)},
        {"=<100201>@2", shown(bank.base.opening)},
        {"=<100201>.JF@2:3", shown(Money())},
        {"=<100201>.JL@3", shown(bank.base.earlierDebit)},
        {"=<1002>@3", shown(row("1002", "*").base.opening)},
        {"=<100202>$USD@3", shown(usdBank.own.opening)},
        {"=<100202>$USD.TY@3", shown(usdBank.base.opening)},
        {"=<1122|客户|C01>@3", shown(c01.base.opening)},
        {"=<1122|客户|C01>.JY@3", shown(c01.base.opening)},
        {"=<140301>.QY@3", shown(steel.qty.opening)},
        {"=<140301>.QC@3", shown(steel.qty.opening)},
        {"=<2202>@3", shown(directed(payables, payables.base.opening))},
        {"=<2202>.DY@3", shown(-payables.base.opening)},
        {"=RptDate(\"100201\",\"\",\"\",\"2024-3-31\")", shown(bank.base.opening)},
        {"=RptDate(\"100201\",\"\",\"\",\"2024-3-15\",\".C\")", shown(bank.base.opening)},
        {"=RptDate(\"140301\",\"\",\"\",\"2024-3-31\",\".QY\")", shown(steel.qty.opening)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.value(u(c.formula)).toStdString(), c.expected.toStdString()) << c.formula;
}

// The financial analysis reads the same balances: a column of period 3
// (opening, closing, year to date) shows the balances carried from period
// 1's rows, its movements none.  Before, it showed 0.
TEST_F(ReportMidYear, AnalysisColumnsOfThePeriodsBeforeTheStartReadTheCarriedBalances) {
    using namespace reports::analysis;
    const reports::analysis::AccountChart chart = reports::analysis::AccountChart::load(*db);
    AnalysisBooks books(*db, chart);
    const MidYearFigure& bank = row("100201");
    const MidYearFigure& payables = row("2202", "*");
    const struct {
        const char* name;
        const char* first;
        const char* last;
        int kind;
        int period;
        Money expected;
    } cases[] = {
        {"closing", "100201", "100201", KindClosing, 3, bank.base.opening},
        {"opening", "100201", "100201", KindOpening, 2, bank.base.opening},
        {"ytd_debit", "100201", "100201", KindYtdDebit, 3, bank.base.earlierDebit},
        {"movement", "100201", "100201", KindDebit, 3, Money()},
        {"credit_account", "2202", "2202", KindClosing, 3, -payables.base.opening},
        {"range", "100201", "100202", KindClosing, 3, bank.base.opening + row("100202", "USD").base.opening},
        {"ytd_profit", "660201", "660201", KindYtdProfit, 3, Money::units(3000)},
        {"first_period_of_use", "100201", "100201", KindOpening, 4, bank.base.opening},
    };
    // The indices of period 3: the current assets and liabilities as they
    // stood at its end (the opening of period 4), their averages the same,
    // the year's profit and loss so far.
    int computed = 0;
    const IndexFigures f = ReadIndexFigures(*db, 3, &computed);
    EXPECT_EQ(computed, 3);
    Money currentAssets;
    for (const char* a : {"1002", "1012", "1122", "1221", "1403"})
        currentAssets += row(a, "*").base.opening;
    EXPECT_EQ(f.CA.toString(4), currentAssets.toString(4));
    EXPECT_EQ(f.CAavg.toString(4), currentAssets.toString(4));
    EXPECT_EQ(f.CL.toString(4), (-payables.base.opening).toString(4));
    EXPECT_EQ(f.S.toString(4), Money::units(8000).toString(4));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColumnContext column;
        column.year = set.year;
        column.firstPeriod = column.lastPeriod = c.period;
        column.kind = c.kind;
        EXPECT_EQ(books.accountRangeValue(u(c.first), u(c.last), column).toString(4), c.expected.toString(4));
    }
}

// The transfer dialog counts the current period's unposted voucher (赊销:
// 1122 C02 450.00 against 6001) as if posted; the report window never does.
TEST_F(ReportMidYear, SimulatedPostingAddsTheUnpostedVoucherToThePeriod) {
    const MidYearFigure& c02 = row("1122", "*", 1, "C02");
    const MidYearFigure& sales = row("6001", "*");
    struct Case {
        const char* formula;
        int type;
        Money posted, simulated;
    };
    const Case cases[] = {
        {"1122|客户|C02", 9, c02.base.closing, c02.base.closing + c02.base.unpostedDebit},
        {"1122|客户|C02", 10, c02.base.closing, c02.base.closing + c02.base.unpostedDebit},
        {"1122", 7, row("1122", "*").base.ytdDebit, row("1122", "*").base.ytdDebit + c02.base.unpostedDebit},
        {"6001", 13, sales.base.credit - sales.base.debit,
         sales.base.credit - sales.base.debit + sales.base.unpostedCredit},
        {"6001", 14, -sales.pnlYtd, -sales.pnlYtd + sales.base.unpostedCredit},
    };
    for (const Case& c : cases) {
        for (bool simulate : {false, true}) {
            spreadsheet::AcctDataRequest r;
            r.AcctSpec = u(c.formula);
            r.ValueType = std::int16_t(c.type);
            reports::GetAccountFormulaValue(*db, r, set.period, simulate);
            EXPECT_EQ(r.ErrorCode, 0) << c.formula << " " << c.type;
            EXPECT_EQ(shown(r.Value).toStdString(), shown(simulate ? c.simulated : c.posted).toStdString())
                << c.formula << " type " << c.type << (simulate ? " simulated" : "");
        }
    }
}

}  // namespace
}  // namespace qb::test
