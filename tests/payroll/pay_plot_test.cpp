// Note denominations: the setup's checks and save, the split into notes, the
// conversion into the currency and the table per department.
#include "basedata/item_maintenance.h"
#include "common/text_helpers.h"
#include "payroll/plot/dlgPayPlot.h"
#include "payroll/plot/frmPayPlot.h"
#include "payroll/plot/pay_plot.h"
#include "platform/entry_grid/entry_grid.h"
#include "tests/payroll/payroll_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace payroll;

// Follows note denominations from the plain split and conversion functions through the setup's
// check and save to the dialog, the department table and its window. The fixture supplies period 1
// pay and a second currency, so the base currency is at index 0 and USD at index 1. Table tests
// save a setup, read it back and pass it through QualifyingPlotCurrencies before building, as only
// a qualifying currency has a table.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The parse result is dereferenced unchecked, so pass only literals that are valid amounts.
Money m(const char* text) {
    return *Money::parse(QString::fromLatin1(text));
}

// E1 and E2 share the default department with 1234.50 and 100, E3 has 56 in 02, and 03 stays
// without employees to give the table an empty row.
class PayPlot : public PayrollFixture {
protected:
    void SetUp() override {
        PayrollFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this check keeps
        // the lines below from using a database that was not set up.
        if (HasFatalFailure())
            return;
        addDepartment("02", u("生产部"));
        addDepartment("03", u("后勤部"));
        setItems({u("职员代码"), u("职员姓名"), u("部门"), u("实发工资")});
        addEmployee("E1", u("甲"));
        addEmployee("E2", u("乙"));
        addEmployee("E3", u("丙"), -1, {}, "02");
        setValue(1, "E1", u("实发工资"), "1234.50");
        setValue(1, "E2", u("实发工资"), "100");
        setValue(1, "E3", u("实发工资"), "56");
        ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 8, 8)",
                             {u("美元")})
                        .ok());
        // Drops what the setup itself recorded, so box counts and prompts in a test come from its
        // own actions.
        ui.clearRecords();
    }
    // Keeps the order given and does not sort; a list meant for splitting is written from the
    // largest value down.
    std::vector<NoteDenomination> notes(std::initializer_list<std::pair<const char*, const char*>> list) {
        std::vector<NoteDenomination> out;
        for (const auto& [name, value] : list)
            out.push_back({u(name), m(value)});
        return out;
    }
};

TEST_F(PayPlot, SplitAndConversion) {
    const auto n = notes({{"百元", "100"}, {"五十", "50"}, {"十元", "10"}, {"五元", "5"}, {"一元", "1"}});
    Money rest;
    // Largest note first: 12 hundreds leave 34.50, no fifty fits, 3 tens leave 4.50, no five fits,
    // and 4 ones leave the 0.50 returned as the rest.
    EXPECT_EQ(SplitIntoNotes(m("1234.50"), n, &rest), (std::vector<std::int64_t>{12, 0, 3, 0, 4}));
    EXPECT_EQ(rest, m("0.5"));
    // The operator is applied in reverse to get from base currency to foreign: "*" divides, 800 /
    // 8 = 100, and "/" multiplies, 800 * 8 = 6400. A zero rate leaves the amount unchanged.
    EXPECT_EQ(ConvertForPlot(m("800"), "*", 8), m("100"));
    EXPECT_EQ(ConvertForPlot(m("800"), "/", 8), m("6400"));
    EXPECT_EQ(ConvertForPlot(m("800"), "*", 0), m("800"));
}

TEST_F(PayPlot, SetupChecksAndSave) {
    auto all = ReadPlotCurrencies(*db);
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ(all->at(0).code, "RMB");  // the base currency first
    EXPECT_TRUE(QualifyingPlotCurrencies(*all).empty());
    // An empty message marks a setup that must be accepted. The row counts from 0 within the
    // notes, and valueCell tells whether the fault lies in the value or the name.
    struct Case {
        std::vector<NoteDenomination> notes;
        const char* message;
        int row;
        bool valueCell;
    };
    // A duplicate is reported at the first of the two rows, hence row 0, while a zero value is
    // reported at its own row.
    const Case cases[] = {
        {notes({{"百元", "100"}, {"零", "0"}}), "面值不能为零", 1, true},
        {notes({{"百元", "100"}, {"百元", "50"}}), "名称重复", 0, false},
        {notes({{"百元", "100"}, {"一百", "100"}}), "面值重复", 0, true},
        {notes({{"百元", "100"}, {"五十", "50"}}), "", 0, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy and changes only USD, which is why the finding must
        // name currency 1.
        auto list = *all;
        list[1].notes = c.notes;
        const auto f = CheckPlotSetup(list);
        if (!*c.message) {
            EXPECT_FALSE(f.has_value());
            continue;
        }
        ASSERT_TRUE(f.has_value()) << c.message;
        EXPECT_EQ(f->message, u(c.message));
        EXPECT_EQ(f->currency, 1);
        EXPECT_EQ(f->row, c.row);
        EXPECT_EQ(f->valueCell, c.valueCell);
    }
    auto list = *all;
    list[0].payItem = itemId(u("实发工资"));
    // Given smallest first on purpose, so finding 百元 in front after the reload shows that the
    // sorted order survives saving.
    list[0].notes = notes({{"十元", "10"}, {"百元", "100"}});
    SortDenominations(list[0].notes);
    ASSERT_TRUE(SavePlotSetup(*db, list).ok());
    auto again = ReadPlotCurrencies(*db);
    ASSERT_TRUE(again.ok());
    const auto shown = QualifyingPlotCurrencies(*again);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].notes.at(0).name, u("百元"));
    // A pay item only marked deleted still qualifies.
    ASSERT_TRUE(db->exec("UPDATE PAItem SET FDeleted = 1 WHERE FItemName = ?", {u("实发工资")}).ok());
    EXPECT_EQ(QualifyingPlotCurrencies(*ReadPlotCurrencies(*db)).size(), 1u);
}

TEST_F(PayPlot, DialogDropsBlankNamesSortsAndRefusesAZeroValue) {
    dlgPayPlot d(*db);
    ASSERT_TRUE(d.loaded());
    EXPECT_EQ(d.lstCy->currentText(), u("人民币"));
    // Row 0 is the header, so four rows hold three entries, with the name in column 1 and the
    // value in column 2.
    d.grid->setRows(4);
    d.grid->setText(1, 1, u("十元"));
    d.grid->setText(1, 2, "10");
    d.grid->setText(2, 1, "");
    d.grid->setText(2, 2, "5");
    d.grid->setText(3, 1, u("百元"));
    d.grid->setText(3, 2, "100");
    // Row 2 has a value but a blank name and is dropped; the other two come back with the larger
    // value first.
    d.takeGrid();
    ASSERT_EQ(d.currencies()[0].notes.size(), 2u);
    EXPECT_EQ(d.currencies()[0].notes[0].name, u("百元"));
    d.grid->setRows(2);
    d.grid->setText(1, 1, u("零"));
    d.grid->setText(1, 2, "0");
    d.ok();
    EXPECT_EQ(ui.lastBox().prompt, u("面值不能为零"));
    // The dialog is never shown here, so a result of 0 is what tells that ok() did not accept it.
    EXPECT_TRUE(d.isVisible() || d.result() == 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLCyPlot"), 0);
}

TEST_F(PayPlot, TablePerDepartmentAsksOnceAboutARemainder) {
    auto all = *ReadPlotCurrencies(*db);
    all[0].payItem = itemId(u("实发工资"));
    all[0].notes = notes({{"百元", "100"}, {"五十", "50"}, {"十元", "10"}, {"五元", "5"}, {"一元", "1"}});
    ASSERT_TRUE(SavePlotSetup(*db, all).ok());
    const PlotCurrency rmb = QualifyingPlotCurrencies(*ReadPlotCurrencies(*db)).at(0);
    int asked = 0;
    auto table = BuildPlotTable(*db, 1, rmb, [&] {
        ++asked;
        return true;
    });
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(table->rows.size(), 3u);  // every department, one without values
    EXPECT_EQ(table->rows[0].department, u("管理部"));
    EXPECT_EQ(table->rows[0].amount, m("1334.50"));
    EXPECT_EQ(table->rows[0].employees, 2);
    EXPECT_EQ(table->rows[0].counts, (std::vector<std::int64_t>{13, 0, 3, 0, 4}));
    EXPECT_EQ(table->rows[1].counts, (std::vector<std::int64_t>{0, 1, 0, 1, 1}));
    EXPECT_EQ(table->rows[2].employees, 0);
    // The total's note counts add up the rows, giving 13, 1, 3, 1, 5. Splitting 1390.50 as one sum
    // would give 13, 1, 4, 0, 0, too few small notes to pay each department.
    EXPECT_EQ(table->total.amount, m("1390.50"));
    EXPECT_EQ(table->total.employees, 3);
    // No: the table is cut to its header.
    auto cut = BuildPlotTable(*db, 1, rmb, [] { return false; });
    ASSERT_TRUE(cut.ok());
    EXPECT_TRUE(cut->cut);
    EXPECT_TRUE(cut->rows.empty());

    // The window: the question wrapped, the rows and the total.
    ui.clearRecords();
    frmPayPlot w(*db, {rmb}, 1);
    w.chooseCurrency(0);
    EXPECT_TRUE(ui.statusHistory().contains(u("正在生成工资配款表")));
    EXPECT_FALSE(ui.progressVisible());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].prompt, common::WrapText(u(kPlotRemainderQuestion), 34));
    QColor back;
    // Row 1 is the heading, rows 2 to 4 are the departments and row 5 the total. Each cell ends
    // with a bar, and a department without employees shows blanks instead of zeros.
    EXPECT_EQ(w.ProvideRow(1, &back), u("部门|工资项目总额|人数|百元|五十|十元|五元|一元|"));
    EXPECT_EQ(w.ProvideRow(4, &back), u("后勤部||||||||"));
    EXPECT_EQ(w.ProvideRow(5, &back), u("合计|1390.50|3|13|1|3|1|5|"));
}

TEST_F(PayPlot, NoQualifyingCurrencyOpensNothing) {
    // No denominations have been saved in this test, so the launcher finds no qualifying currency
    // and only shows the message.
    OpenPayPlotTable(1);
    EXPECT_EQ(ui.lastBox().prompt, u("无工资配款设置。"));
}

}  // namespace
}  // namespace qb::test
