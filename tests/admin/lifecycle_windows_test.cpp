// The new-set wizard and the period definition dialog, offscreen.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/dlgPeriodDef.h"
#include "admin/manager_db.h"
#include "admin/wizNewDb.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace qb::test {
namespace {

// Walks the new-set wizard page by page, then tests the period arithmetic and the period
// definition dialog on their own. The wizard gathers its answers on pages 0 to 7 and writes the
// set on the last click, so the tests read GLPref and GLAcct from the finished file. Free
// accounting periods travel through the global admin::DefinedPeriods, which the dialog fills and
// the wizard uses. Since that list and admin::DriftRegime outlive a test, those that need a known
// state set or clear them.
class Wizard : public ManagerDbFixture {
protected:
    static void setText(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->setText(text);  // key clicks cannot type Chinese
    }
};

TEST_F(Wizard, RunsFromTheFirstPageToAnOpenedSet) {
    const QString file = path("wizard.AIS");
    admin::wizNewDb wiz(file);
    wiz.show();
    EXPECT_FALSE(wiz.btnPrev()->isEnabled());
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 1);
    setText(wiz.txtCompany(), "");
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    // The empty name is refused and the wizard stays on page 1, so the next click, with a name
    // entered, leads to page 2.
    EXPECT_EQ(m_scripted.lastBox().prompt, "请输入账套名称。");
    setText(wiz.txtCompany(), "向导公司");
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 2);
    ASSERT_EQ(wiz.lstCoType()->count(), 3);
    wiz.lstCoType()->setCurrentRow(1);  // the small-enterprise chart
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 4);  // the use-mode page is skipped
    // Set ahead of the page that shows it, with a length too short for the preset chart, to see it
    // corrected on arrival.
    wiz.txtAcLens(1)->setText("1");
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 5);
    EXPECT_EQ(wiz.txtAcLens(0)->text(), "4");  // the preset's own first level
    EXPECT_FALSE(wiz.txtAcLens(0)->isEnabled());
    EXPECT_EQ(wiz.txtAcLens(1)->text(), "2");  // raised to the preset's minimum
    setText(wiz.txtAcLevels(), "6");
    // The six levels become 4 + 3 + 3 + 3 + 2 + 2 = 17 characters, two over the limit of 15.
    for (int i = 1; i < 6; ++i)
        wiz.txtAcLens(i)->setText(i < 3 ? "3" : i == 3 ? "3" : "2");
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    EXPECT_EQ(m_scripted.lastBox().prompt, "各级科目的累计长度不能超过15。");
    ASSERT_EQ(wiz.page(), 5);
    // With three levels the total is 4 + 3 + 3 = 10, so the page passes although the boxes of the
    // deeper levels still hold lengths.
    setText(wiz.txtAcLevels(), "3");
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 6);
    setText(wiz.txtStartYear(), "2024");
    // The calendar is still by month here, so period 3 of 2024 begins on 1 March.
    setText(wiz.txtStartPeriod(), "3");
    EXPECT_EQ(wiz.lblStartDate()->text(), "2024年3月1日");
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 7);
    EXPECT_EQ(wiz.btnNext()->text(), "完成");
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_TRUE(wiz.created()) << m_scripted.prompts().join("|").toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));

    auto set = open(file);
    // GLPref holds cumulative lengths: level one is 4 and level two ends at 4 + 3 = 7. The last
    // figure is the chart type chosen in row 1.
    EXPECT_EQ(set->scalar("SELECT FCompany || '/' || FAcLen1 || '/' || FAcLen2 || '/' || FCoType FROM GLPref")->toText(),
              "向导公司/4/7/1");
    EXPECT_EQ(set->scalar("SELECT count(*) FROM GLAcct WHERE FAcctID = '2221002'")->toInt(), 1);  // 2221 02 -> 2221 002
    // The test's own handle is released before the program opens the same file.
    set.reset();
    EXPECT_TRUE(admin::OpenAccountSet(file, false)) << m_scripted.prompts().join("|").toStdString();
    EXPECT_EQ(admin::CurrentAccountSetPath(), file);
}

// The type of the small-enterprise regime is offered and makes a set of
// that regime: its chart with the fixed-asset impairment account as the
// set's impairment account, and the regime on at its opening.
TEST_F(Wizard, TheSmallEnterpriseSystemMakesASetOfItsRegime) {
    const QString file = path("regime.AIS");
    admin::wizNewDb wiz(file);
    wiz.show();
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    setText(wiz.txtCompany(), "制度公司");
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 2);
    // Looked up by its full name, so the test does not depend on the row the type has in the list.
    const auto found = wiz.lstCoType()->findItems("小企业会计制度", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    wiz.lstCoType()->setCurrentItem(found.front());
    // The defaults of these pages are enough, so one click on each leads to the next. Page 3 is
    // missing from the list because the wizard skips it.
    for (int page : {4, 5, 6, 7}) {
        QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
        ASSERT_EQ(wiz.page(), page) << m_scripted.prompts().join("|").toStdString();
        if (page == 5) {
            EXPECT_EQ(wiz.txtAcLens(0)->text(), "4");  // the type's own first level
        }
    }
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_TRUE(wiz.created()) << m_scripted.prompts().join("|").toStdString();
    {
        auto set = open(file);
        // In order: type 21, the regime flag 1, then the impairment, asset, depreciation and
        // earnings accounts. The impairment account 1505 is looked up by name below to show that
        // the chart really contains it.
        EXPECT_EQ(set->scalar("SELECT FCoType || '/' || FIsDriftVer || '/' || FDevalueAc || '/' || FAssetAc || '/' || "
                              "FDeprAc || '/' || FEarnAc FROM GLPref")->toText(),
                  "21/1/1505/1501/1502/3131");
        EXPECT_EQ(set->scalar("SELECT FAcctName FROM GLAcct WHERE FAcctID = '1505'")->toText(), "固定资产减值准备");
    }
    ASSERT_TRUE(admin::OpenAccountSet(file, false)) << m_scripted.prompts().join("|").toStdString();
    // Opening the set turns the global on; it is left on for the second wizard.
    EXPECT_TRUE(admin::DriftRegime);

    // Another type made next, while the regime's set is open, is not of it.
    admin::wizNewDb other(path("other.AIS"));
    other.show();
    QTest::mouseClick(other.btnNext(), Qt::LeftButton);
    setText(other.txtCompany(), "准则公司");
    // Five clicks from page 1 pass through 2, 4, 5 and 6 to 7, with the type left at its default.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(other.btnNext(), Qt::LeftButton);
    ASSERT_EQ(other.page(), 7);
    QTest::mouseClick(other.btnNext(), Qt::LeftButton);
    ASSERT_TRUE(other.created()) << m_scripted.prompts().join("|").toStdString();
    // The regime flag follows the type chosen in the wizard and not the global, which is still
    // true from the set opened above.
    EXPECT_EQ(open(path("other.AIS"))->scalar("SELECT FCoType || '/' || FIsDriftVer FROM GLPref")->toText(), "0/0");
    // Nothing else here turns the global off, and later tests in the same process would see it.
    admin::DriftRegime = false;
}

TEST_F(Wizard, CancelCreatesNothing) {
    const QString file = path("cancelled.AIS");
    admin::wizNewDb wiz(file);
    wiz.show();
    QTest::mouseClick(wiz.btnCancel(), Qt::LeftButton);
    EXPECT_FALSE(wiz.created());
    EXPECT_FALSE(QFileInfo::exists(file));
    // Neither a file nor a row in the register of sets may remain.
    EXPECT_EQ(registerRows(), 0);
}

TEST_F(Wizard, FreePeriodsWithoutADefinitionAcceptOnlyTheCurrentMonthAsPeriodOne) {
    admin::wizNewDb wiz(path("free.AIS"));
    wiz.show();
    // The first click leaves page 0, so the company name is entered in the second round, when page
    // 1 is up. The four rounds end on page 5 and the click after them opens the calendar page.
    for (int i = 0; i < 4; ++i) {
        if (i == 1)
            setText(wiz.txtCompany(), "任意期间公司");
        QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    }
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 6);
    wiz.optPeriodByFree()->setChecked(true);
    ASSERT_EQ(admin::DefinedPeriods.size(), 1u);  // the current month as period 1
    EXPECT_FALSE(wiz.txtStartYear()->isEnabled());
    // Period 2 lies outside the one period defined. The calendar page lets it through, and the
    // refusal comes when the set is to be made on page 7.
    setText(wiz.txtStartPeriod(), "2");
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 7);
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    EXPECT_FALSE(wiz.created());
    EXPECT_TRUE(m_scripted.lastBox().prompt.startsWith("账套启用会计期间“"));
    EXPECT_EQ(wiz.page(), 7);
}

TEST_F(Wizard, DaysPerPeriodOffersTheCountsOfTheYear) {
    admin::wizNewDb wiz(path("days.AIS"));
    wiz.show();
    // The calendar controls respond without their page being shown, so the test need not walk
    // through the wizard.
    wiz.optPeriodByDays()->setChecked(true);
    setText(wiz.txtDaysPerPeriod(), "30");
    // 365 / 30 is 12 with 5 days over: 12 periods with a longer last one, or 13 with a short one.
    // For 12 the last has 365 - 11 * 30 = 35 days.
    EXPECT_EQ(wiz.optPeriodsPerYearLess()->text(), "12");
    EXPECT_EQ(wiz.optPeriodsPerYearMore()->text(), "13");
    wiz.optPeriodsPerYearLess()->setChecked(true);
    EXPECT_EQ(wiz.lblDaysOfLastPeriod()->text(), "35");
    // 73 * 5 is exactly 365, so the year divides evenly and the last period is as long as the
    // others.
    setText(wiz.txtDaysPerPeriod(), "73");
    EXPECT_TRUE(wiz.optPeriodsPerYearLess()->isChecked());
    EXPECT_EQ(wiz.optPeriodsPerYearLess()->text(), "5");
    EXPECT_EQ(wiz.lblDaysOfLastPeriod()->text(), "73");
}

// Days of 366 or more give a year of no whole period: the count "0" is
// offered (and pre-selected) beside "1", and the calendar page refuses it;
// with one period a year the wizard goes on.
TEST_F(Wizard, DaysLongerThanAYearRefuseAYearOfNoPeriod) {
    admin::wizNewDb wiz(path("long.AIS"));
    wiz.show();
    for (int i = 0; i < 4; ++i) {
        if (i == 1)
            setText(wiz.txtCompany(), "长期间公司");
        QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    }
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 6);
    wiz.optPeriodByDays()->setChecked(true);
    // 365 / 400 is 0 in whole numbers, which makes the smaller count a year without periods.
    setText(wiz.txtDaysPerPeriod(), "400");
    EXPECT_EQ(wiz.optPeriodsPerYearLess()->text(), "0");
    EXPECT_EQ(wiz.optPeriodsPerYearMore()->text(), "1");
    ASSERT_TRUE(wiz.optPeriodsPerYearLess()->isChecked());
    // Boxes from earlier pages are dropped so that exactly one refusal can be counted.
    m_scripted.clearRecords();
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    EXPECT_EQ(wiz.page(), 6);
    ASSERT_EQ(m_scripted.boxes().size(), 1u);
    EXPECT_EQ(m_scripted.lastBox().prompt, "会计年度期间个数不能为零。");
    // Going back validates the page too.
    QTest::mouseClick(wiz.btnPrev(), Qt::LeftButton);
    EXPECT_EQ(wiz.page(), 6);

    wiz.optPeriodsPerYearMore()->setChecked(true);
    // With one period a year, 1 is the sole start period there is.
    setText(wiz.txtStartPeriod(), "1");
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_EQ(wiz.page(), 7);
    QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
    ASSERT_TRUE(wiz.created()) << m_scripted.prompts().join("|").toStdString();
    // The period length is stored as typed, 400, although it is longer than the year.
    EXPECT_EQ(open(path("long.AIS"))->scalar("SELECT FPeriodsPerYear || '/' || FDaysPerPeriod FROM GLPref")->toText(),
              "1/400");
}

// A count typed key by key passes through counts that give fewer periods
// (40 days on the way to 400, 1 period on the way to 13): the start period
// shows the last period while it lies beyond it, and comes back to the
// period chosen once the count holds it again; the set starts there.
TEST_F(Wizard, AStartPeriodOutlivesTheCountsTypedOnTheWay) {
    // One run of the wizard: days picks the calendar by days over the free one, startPeriod is the
    // user's choice, and periodsPerYear is the count expected in the finished set.
    struct Case {
        const char* name;
        bool days;
        const char* startPeriod;
        std::vector<std::pair<const char*, const char*>> typed;  // text typed, start period shown after it
        int periodsPerYear;
    };
    // By days, 40 gives 365 / 40 = 9 periods, so the chosen 10 shows as 9; 400 gives a count of 0
    // and 30 gives 12, and both show 10 again. In the free calendar a count of 1 shows 1, and 13
    // brings back 5.
    const Case cases[] = {
        {"days", true, "10", {{"40", "9"}, {"400", "10"}, {"30", "10"}}, 12},
        {"free", false, "5", {{"1", "1"}, {"13", "5"}}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + ".AIS");
        admin::wizNewDb wiz(file);
        wiz.show();
        QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
        setText(wiz.txtCompany(), "期间公司");
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
        ASSERT_EQ(wiz.page(), 6);
        setText(wiz.txtStartYear(), "2024");
        // Chosen while the calendar is still monthly, before the counts start to change, so the
        // wizard has to remember it through the switch.
        setText(wiz.txtStartPeriod(), c.startPeriod);
        admin::DefinedPeriods.clear();
        // Thirteen periods of 28 days from 1 January; the last runs from 2 to 29 December 2024.
        // They are filled in before the option is checked, since choosing it with no definition
        // puts in just the current month.
        if (!c.days) {
            // The free calendar's periods of the year, as the period dialog
            // gives them.
            for (int p = 1; p <= 13; ++p)
                admin::DefinedPeriods.push_back({2024, 13, p, QDate(2024, 1, 1).addDays((p - 1) * 28),
                                                 QDate(2024, 1, 1).addDays(p * 28 - 1)});
        }
        (c.days ? wiz.optPeriodByDays() : wiz.optPeriodByFree())->setChecked(true);
        QLineEdit* count = c.days ? wiz.txtDaysPerPeriod() : wiz.txtPeriodNum();
        for (const auto& [text, shown] : c.typed) {
            count->setFocus();
            // Selecting the old text makes the first key replace it. Each key then changes the
            // count, so 400 passes through 4 and 40, which a single setText would skip.
            count->selectAll();
            QTest::keyClicks(count, QString::fromLatin1(text));
            EXPECT_EQ(wiz.txtStartPeriod()->text().toStdString(), shown) << "after " << text;
        }
        // Thirty days offer 12 or 13 periods; the smaller is chosen to match the 12 expected in
        // the set.
        if (c.days)
            wiz.optPeriodsPerYearLess()->setChecked(true);
        QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
        ASSERT_EQ(wiz.page(), 7) << m_scripted.prompts().join("|").toStdString();
        QTest::mouseClick(wiz.btnNext(), Qt::LeftButton);
        ASSERT_TRUE(wiz.created()) << m_scripted.prompts().join("|").toStdString();
        // The stored start period is the one chosen, 10/12 and 5/13, and not a lower value shown
        // on the way.
        EXPECT_EQ(open(file)->scalar("SELECT FStartPeriod || '/' || FPeriodsPerYear FROM GLPref")->toText().toStdString(),
                  QString(QString::fromLatin1(c.startPeriod) + "/" + QString::number(c.periodsPerYear)).toStdString());
    }
    // The periods would otherwise reach later tests through the global.
    admin::DefinedPeriods.clear();
}

// Expected answers for one period length: the two counts offered, whether the larger is shown, and
// the days left for the last period under each count.
struct DaysCase {
    const char* name;
    int days, less, more;
    bool moreShown;
    int lastOfLess, lastOfMore;
};
// GoogleTest finds this by its argument type and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const DaysCase& c, std::ostream* os) { *os << c.name; }
class DaysPerPeriod : public ::testing::TestWithParam<DaysCase> {};
// Checks the two functions without a window, feeding the expected counts into LastPeriodDays so
// that a wrong count and a wrong remainder are reported apart.
TEST_P(DaysPerPeriod, OffersTheCountsAndTheLastPeriod) {
    const DaysCase& c = GetParam();
    const auto choice = admin::DaysPeriodOptions(c.days);
    EXPECT_EQ(choice.less, c.less);
    EXPECT_EQ(choice.more, c.more);
    EXPECT_EQ(choice.moreShown, c.moreShown);
    EXPECT_EQ(admin::LastPeriodDays(c.days, c.less), c.lastOfLess);
    EXPECT_EQ(admin::LastPeriodDays(c.days, c.more), c.lastOfMore);
}
// For 30 days the last period has 365 - 11 * 30 = 35 or 365 - 12 * 30 = 5 days. For 73 both counts
// are 5 and the larger is hidden. The names become part of the test names, so they must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, DaysPerPeriod,
                         ::testing::Values(DaysCase{"thirty", 30, 12, 13, true, 35, 5},
                                           DaysCase{"seventyThree", 73, 5, 5, false, 73, 73}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeriodDialog, NaturalMonthsFromAnEditAndConfirm) {
    admin::DefinedPeriods.clear();
    admin::dlgPeriodDef dialog;
    // The year and the count are inputs of the dialog and have to be set before load(), which
    // builds the grid from them.
    dialog.iYear = 2023;
    dialog.iPeriodNum = 12;
    dialog.load();
    dialog.show();
    QTableWidget* grid = dialog.gridPeriod();
    ASSERT_EQ(grid->rowCount(), 12);
    // The year is first cut into equal lengths: 365 / 12 gives 30 days, so period 1 ends on 30
    // January, and the last period runs on to the end of the year.
    EXPECT_EQ(grid->item(0, 2)->text(), "2023/01/30");
    EXPECT_EQ(grid->item(11, 2)->text(), "2023/12/31");
    EXPECT_TRUE(dialog.ChkOriginYear()->isChecked());
    // Starting period 3 on the first of March makes period 2 end the day before, on 28 February,
    // while the start of the year stays put.
    grid->item(2, 1)->setText("2023/03/01");
    EXPECT_EQ(grid->item(0, 1)->text(), "2023/01/01");
    EXPECT_EQ(grid->item(1, 2)->text(), "2023/02/28");
    QTest::mouseClick(dialog.btnOk(), Qt::LeftButton);
    EXPECT_TRUE(dialog.IsChanged);
    ASSERT_EQ(admin::DefinedPeriods.size(), 12u);
    // The list counts from 0, so entry 11 is the twelfth period. Every entry also carries the
    // count of the whole year, checked on the first.
    EXPECT_EQ(admin::DefinedPeriods[11].FEndDate, QDate(2023, 12, 31));
    EXPECT_EQ(admin::DefinedPeriods[0].count, 12);
    admin::DefinedPeriods.clear();
}

// A new year whose dates the user chose not to move ("否") is not confirmed:
// the periods would be stored as that year's while their dates lie in the
// old one.  Moving them ("是"), or putting the old year back, confirms.
TEST(PeriodDialog, ANewYearIsConfirmedOnlyWithItsDates) {
    // The dialog asks questions, so a scripted interface replaces the real one until the end of
    // the test.
    ScriptedUi ui;
    ScopedUi installed(ui);
    admin::DefinedPeriods.clear();
    admin::dlgPeriodDef dialog;
    dialog.iYear = 2026;
    dialog.iPeriodNum = 4;
    dialog.load();
    dialog.show();
    // The answer is queued first because the question is asked while editingFinished is being
    // handled.
    ui.answer(common::MsgResult::No);
    dialog.txtYear()->setText("2027");
    // setText does not emit editingFinished, so the test sends the signal that leaving the box
    // would give.
    Q_EMIT dialog.txtYear()->editingFinished();
    EXPECT_EQ(ui.lastBox().prompt, "是否相应修改下面每个期间定义中的日期？");
    EXPECT_EQ(dialog.gridPeriod()->item(0, 1)->text(), "2026/01/01");  // No leaves the grid
    // The year says 2027 while the dates still lie in 2026. OK is refused with the dialog left
    // open and nothing stored.
    QTest::mouseClick(dialog.btnOk(), Qt::LeftButton);
    EXPECT_EQ(ui.lastBox().prompt, "会计期间的日期不在会计年度“2027”内，请修改会计年度或期间日期。");
    EXPECT_FALSE(dialog.IsChanged);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(admin::DefinedPeriods.empty());

    ui.answer(common::MsgResult::Yes);
    // From 2026 straight to 2028: this time the dates move with the year, although the refused
    // 2027 came between.
    dialog.txtYear()->setText("2028");
    Q_EMIT dialog.txtYear()->editingFinished();
    EXPECT_EQ(dialog.gridPeriod()->item(0, 1)->text(), "2028/01/01");
    // An emptied count box: the grid's four periods are the count.
    dialog.txtPeriodNum()->clear();
    QTest::mouseClick(dialog.btnOk(), Qt::LeftButton);
    ASSERT_TRUE(dialog.IsChanged);
    // The confirmed year and count are handed back in the same fields that served as input.
    EXPECT_EQ(dialog.iYear, 2028);
    EXPECT_EQ(dialog.iPeriodNum, 4);
    ASSERT_EQ(admin::DefinedPeriods.size(), 4u);
    for (const admin::PeriodDef& p : admin::DefinedPeriods) {
        EXPECT_EQ(p.FYear, 2028);
        EXPECT_EQ(p.count, 4);
        EXPECT_EQ(p.FStartDate.year(), 2028);
    }
    admin::DefinedPeriods.clear();
}

TEST(PeriodDialog, AFiscalYearIsNamedAfterTheYearItBeginsOrEndsIn) {
    // One fiscal year from July 2026 to June 2027. It may be called 2026 after its first day or
    // 2027 after its last.
    const std::vector<admin::PeriodRow> spanning{{QDate(2026, 7, 1), QDate(2026, 12, 31)},
                                                  {QDate(2027, 1, 1), QDate(2027, 6, 30)}};
    EXPECT_TRUE(admin::PeriodsBelongToYear(spanning, 2026));
    EXPECT_TRUE(admin::PeriodsBelongToYear(spanning, 2027));
    EXPECT_FALSE(admin::PeriodsBelongToYear(spanning, 2028));
    // With no periods there is no first or last day to compare, so no year fits.
    EXPECT_FALSE(admin::PeriodsBelongToYear({}, 2026));
}

TEST(PeriodDialog, CountChangeAndCancel) {
    ScriptedUi ui;
    ScopedUi installed(ui);
    admin::DefinedPeriods.clear();
    admin::dlgPeriodDef dialog;
    dialog.iYear = 2023;
    dialog.iPeriodNum = 12;
    dialog.load();
    dialog.show();
    dialog.txtPeriodNum()->setText("14");
    Q_EMIT dialog.txtPeriodNum()->editingFinished();
    // Fourteen periods cannot be the twelve calendar months, and the box is cleared along with the
    // change of the grid.
    EXPECT_FALSE(dialog.ChkOriginYear()->isChecked());
    EXPECT_EQ(dialog.gridPeriod()->rowCount(), 14);
    // Zero is out of range; after the message the box is set to 1, the lowest count, and does not
    // go back to 14.
    dialog.txtPeriodNum()->setText("0");
    Q_EMIT dialog.txtPeriodNum()->editingFinished();
    EXPECT_EQ(ui.lastBox().prompt, "期间数超出范围。");
    EXPECT_EQ(dialog.txtPeriodNum()->text(), "1");
    QTest::mouseClick(dialog.btnCancel(), Qt::LeftButton);
    EXPECT_FALSE(dialog.IsChanged);
    // The edits lived in the dialog's own grid, so cancelling leaves the shared list as empty as
    // it was.
    EXPECT_TRUE(admin::DefinedPeriods.empty());
}

}  // namespace
}  // namespace qb::test
