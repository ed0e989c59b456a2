// The requests a report's sheets raise, answered through the dispatch on
// plain sheet hosts: references to other reports (found or loaded into a
// hidden sheet), period dates and the named functions.

#include "tests/reports/formula_fixture.h"

#include "platform/spreadsheet/sheet.h"
#include "reports/report_functions.h"
#include "reports/report_requests.h"
#include "reports/report_storage.h"

#include <memory>

namespace qb::test {
namespace {

using spreadsheet::Sheet;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A report window without a window: a visible sheet, hidden sheet 0 from
// the start, every sheet answered by the dispatch.
class PlainHost : public reports::ReportSheetHost {
public:
    // m_dispatch is declared ahead of the sheets, so they are destroyed first and their handler
    // pointer stays valid for their whole life. Registration comes last, when hidden sheet 0 is in
    // place and requests of other hosts may find this one.
    PlainHost(Db& db, int period) : m_db(db), m_period(period), m_dispatch(*this) {
        m_visible.setRequestHandler(&m_dispatch);
        addHiddenSheet();
        reports::RegisterReportHost(this);
    }
    // Runs before the members are destroyed, so the registry gives up the pointer while the sheets
    // behind it still exist.
    ~PlainHost() override { reports::UnregisterReportHost(this); }
    Db& db() override { return m_db; }
    int reportPeriod() const override { return m_period; }
    Sheet& visibleSheet() override { return m_visible; }
    int hiddenSheetCount() const override { return int(m_hidden.size()); }
    // at() throws for an index past the end, and for a negative one too, since the cast makes it a
    // huge number.
    Sheet& hiddenSheet(int index) override { return *m_hidden.at(size_t(index)); }
    Sheet& addHiddenSheet() override {
        // Held by pointer, so references handed out earlier stay valid when the vector grows.
        m_hidden.push_back(std::make_unique<Sheet>());
        m_hidden.back()->setRequestHandler(&m_dispatch);
        return *m_hidden.back();
    }
    bool progressDisplay() const override { return m_progress; }
    void setProgressDisplay(bool on) override { m_progress = on; }

private:
    Db& m_db;
    int m_period;
    reports::ReportRequestDispatcher m_dispatch;
    Sheet m_visible;
    std::vector<std::unique_ptr<Sheet>> m_hidden;
    bool m_progress = false;
};

class ReportRequests : public FormulaFixture {
protected:
    // Stores a report named `name` whose A1 holds `a1`.
    void storeReport(const QString& name, const QString& a1) {
        Sheet s;
        s.setRowCount(5);
        s.setColCount(3);
        s.setSpreadName(name);
        s.setCellFormula(1, 1, a1);
        auto r = reports::SaveReport(*db, s, 1);
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    static void shape(Sheet& s, const QString& name) {
        s.setRowCount(5);
        s.setColCount(3);
        s.setSpreadName(name);
    }
};

TEST_F(ReportRequests, ReferencesFindOrLoadTheirReport) {
    storeReport(u("利润表"), "42");
    storeReport(u("资产表"), "7");
    PlainHost host(*db, 1);
    Sheet& a = host.visibleSheet();
    shape(a, u("报表甲"));
    a.setCellFormula(1, 2, "5");
    // B1 of the sheet itself is 5 and A1 of the stored report is 42, read twice: 5 + 42 + 42 = 89.
    a.setCellFormula(1, 1, u("=[报表甲]!B1+[利润表]!A1+[利润表]!A1"));
    a.recalculate();
    EXPECT_EQ(a.cellText(1, 1), "89");
    // Two references, one load: hidden sheet 0 holds it, no sheet added.
    EXPECT_EQ(host.hiddenSheetCount(), 1);
    EXPECT_EQ(host.hiddenSheet(0).spreadName(), u("利润表"));

    // Every hidden sheet busy: the next report gets a new one.
    a.setCellFormula(2, 1, u("=[资产表]!A1"));
    a.recalculate();
    EXPECT_EQ(a.cellText(2, 1), "7");
    EXPECT_EQ(host.hiddenSheetCount(), 2);

    // Another window showing a report is found there, nothing loaded.
    PlainHost other(*db, 1);
    shape(other.visibleSheet(), u("其他"));
    other.visibleSheet().setCellFormula(1, 1, "3");
    a.setCellFormula(3, 1, u("=[其他]!A1"));
    a.recalculate();
    EXPECT_EQ(a.cellText(3, 1), "3");
    EXPECT_EQ(host.hiddenSheetCount(), 2);

    // A name that is no stored report: the request goes back untouched.
    spreadsheet::SheetRefRequest r;
    r.SheetName = u("无此报表");
    r.CalcArg1 = 11;
    r.CalcArg2 = 22;
    reports::RequestSheetRef(host, a, r);
    EXPECT_EQ(r.SheetHandle, 0);
    EXPECT_EQ(r.CalcArg1, 11);
    EXPECT_EQ(r.CalcArg2, 22);
    EXPECT_EQ(host.hiddenSheetCount(), 2);
    // The report itself: the requesting sheet's own handle.
    r.SheetName = u("报表甲");
    reports::RequestSheetRef(host, a, r);
    EXPECT_EQ(r.SheetHandle, a.sheetHandle());
}

TEST_F(ReportRequests, AHiddenReportAnswersItsNamedFunctions) {
    storeReport(u("日期表"), u("=RPTDATE(\"1001\",\"\",\"\",\"2024-1-1:2024-1-31\",\".DF\")"));
    PlainHost host(*db, 1);
    Sheet& a = host.visibleSheet();
    shape(a, u("报表甲"));
    // The reference loads 日期表 into hidden sheet 0, whose own A1 then raises a function request. It
    // is answered only because addHiddenSheet gave that sheet the handler as well.
    a.setCellFormula(1, 1, u("=[日期表]!A1"));
    host.setProgressDisplay(true);
    a.recalculate();
    EXPECT_EQ(a.cellText(1, 1), "200");
    EXPECT_FALSE(host.progressDisplay());
    EXPECT_TRUE(ui.statusHistory().contains(u(reports::kRecalculatingText)));
}

TEST_F(ReportRequests, PeriodDatesByKind) {
    closePeriod();  // current period 2
    struct Case {
        const char* name;
        int kind, year, period, reportPeriod;
        int result;  // -1: refused
    };
    // Periods wrap at the year. Kind 2 counts from the current period, 2 - 3 = -1, which is period
    // 11 of the year before; kind 3 counts from the report period, 1 - 8 = -7, which is period 5.
    // The report period differs from the current one where a mix-up would show: period 0 with
    // report period 4 gives April's 30, not February's length. Year 3 with period 2 gives 28,
    // while February 2024 has 29 days.
    const Case cases[] = {
        {"year_of_last_period", 1, 0, -1, 1, 2023},
        {"year_refuses_an_absolute_year", 1, 3, 0, 4, -1},
        {"offset_from_the_current_period", 2, 0, -3, 4, 11},
        {"offset_from_the_report_period", 3, 0, -8, 1, 5},
        {"last_day_last_year", 5, -1, 0, 4, 30},
        {"two_digit_year", 5, 3, 2, 1, 28},
        {"earlier_period_last_day", 4, 0, 1, 1, 31},
        {"current_period_last_voucher", 4, 0, 2, 2, 1},
        {"voucher_day_of_a_posted_period", 6, 0, 1, 1, 20},
        {"voucher_day_refuses_last_year", 6, -1, 1, 1, -1},
        {"period_above_the_year", 5, 0, 13, 1, -1},
        {"year_far_back", 5, -1001, 1, 1, -1},
    };
    for (const Case& c : cases) {
        spreadsheet::PeriodDateRequest r;
        r.DateKind = std::int16_t(c.kind);
        r.Year = std::int16_t(c.year);
        r.Period = std::int16_t(c.period);
        // A value no case expects, so finding it after a refusal proves that Result was not
        // written.
        r.Result = -7;
        const int rc = reports::RequestPeriodDate(*db, r, c.reportPeriod);
        if (c.result == -1) {
            EXPECT_EQ(rc, -1) << c.name;
            EXPECT_EQ(r.ErrorFlag, -1) << c.name;
            EXPECT_EQ(r.Result, -7) << c.name;
        } else {
            EXPECT_EQ(r.ErrorFlag, 0) << c.name;
            EXPECT_EQ(r.Result, c.result) << c.name;
        }
    }
}

TEST_F(ReportRequests, FunctionNamesAreDispatchedExactly) {
    struct Case {
        const char* name;
        const char* function;
        const char* params;
        const char* text;  // "" : a number
        double number;
    };
    // Spaces around RPTDATE are ignored, but " PA" is not taken for PA, and the lower-case name
    // gets another error than the upper-case one would. Refusals come back as a text starting with
    // # while ErrorCode stays 0, so a caller has to look at the text.
    const Case cases[] = {
        {"trimmed_rptdate", " RPTDATE ", "1122,,,2024-1-1:2024-1-31,.JF", "", 150},
        {"lower_case_is_a_property_function", "rptdate", "1122,,,2024-1-1:2024-1-31,.JF", "#核算项目代码非法", 0},
        {"reserved", "CASHIO", "1001", "#公式非法", 0},
        {"padded_property_name", " PA", "1122,客户,001", "#函数定义错误", 0},
        {"matchchr", "MATCHCHR", "11##,,,.JF", "", 150},
    };
    for (const Case& c : cases) {
        spreadsheet::FunctionRequest r;
        r.Name = u(c.function);
        r.Params = u(c.params);
        reports::AnswerReportFunction(*db, 1, r);
        EXPECT_TRUE(r.answered) << c.name;
        EXPECT_EQ(r.ErrorCode, 0) << c.name;
        EXPECT_EQ(r.TextResult, u(c.text)) << c.name;
        EXPECT_DOUBLE_EQ(r.NumberResult, c.number) << c.name;
    }
}

}  // namespace
}  // namespace qb::test
