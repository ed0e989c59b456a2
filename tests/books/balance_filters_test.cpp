// The filter dialogs of the general ledger, the account balance sheet and
// the trial balance: their lists, period rules and OK checks.
#include "tests/books/ledger_fixture.h"

#include "books/balances/balance_filters.h"
#include "common/pickers.h"
#include "platform/entry_form/integer_box.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qb::books {
namespace {

using test::u;

class BalanceFilters : public test::LedgerFixture {
protected:
    // OR IGNORE lets this run when USD is already in the table. A failed ASSERT_TRUE returns from
    // this helper only, not from the test that called it.
    void addUsd() {
        ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('USD', '美元')").ok());
    }
};

// The first two dialogs live in their own scope and are gone before USD is added; new ones are
// then built to read the longer table. With RMB alone a list has one entry. With two currencies it
// has four: the two currencies and two combined choices.
TEST_F(BalanceFilters, CurrencyListsFollowTheCurrenciesOfTheSet) {
    {
        dlgGLFilter gl(*db);
        EXPECT_EQ(gl.currencyList()->count(), 1);
        dlgTBFilter tb(*db);
        EXPECT_EQ(tb.currencyList()->count(), 1);
        EXPECT_FALSE(tb.settings().composite);
        EXPECT_EQ(tb.settings().cyCode, "RMB");
    }
    addUsd();
    dlgGLFilter gl(*db);
    ASSERT_EQ(gl.currencyList()->count(), 4);
    EXPECT_EQ(gl.currencyList()->itemText(3).trimmed(), u("(所有币别多栏式)"));
    gl.currencyList()->setCurrentIndex(3);
    const GeneralLedgerSettings s = gl.settings();
    EXPECT_EQ(s.mode, BookCyMode::AllColumns);
    // Four entries are listed, yet the settings carry two currencies, because the combined choices
    // are not currencies themselves.
    ASSERT_EQ(s.currencies.size(), 2u);
    EXPECT_EQ(s.currencies[0].code, "RMB");
    dlgTBFilter tb(*db);
    EXPECT_TRUE(tb.settings().composite);  // the last entry
    dlgAcctBalFLT ab(*db);
    EXPECT_EQ(ab.currencyList()->count(), 4);  // with "(所有币别)"
}

// The bound set last wins and drags the other along: end 3 pulls the start down to 3, start 5
// pushes the end up to 5, and end 3 pulls the start down again.
TEST_F(BalanceFilters, GeneralLedgerPeriodBoundsFollowEachOther) {
    setPref("FCurrPeriod", 8);
    setPref("FClosed", true);
    dlgGLFilter d(*db);
    d.setEndPeriod(3);
    EXPECT_EQ(d.startPeriodBox()->value(), 3);  // lowered with the end
    d.setStartPeriod(5);
    EXPECT_EQ(d.endPeriodBox()->value(), 5);  // raised to the start
    d.setEndPeriod(3);
    EXPECT_EQ(d.startPeriodBox()->value(), 3);
    d.ok();
    EXPECT_EQ(d.tag(), "OK");
    EXPECT_EQ(d.settings().startPeriod, 3);
}

// With start period 6 the end may go down to 5, one period before it. The start skips 2 to 5, and
// the direction of the move decides where it lands, so the order of these calls matters.
TEST_F(BalanceFilters, GeneralLedgerInASetEnabledMidYear) {
    setPref("FStartYear", 2024);
    setPref("FCurrYear", 2024);
    setPref("FStartPeriod", 6);
    setPref("FCurrPeriod", 8);
    setPref("FClosed", true);
    dlgGLFilter d(*db);
    EXPECT_EQ(d.endPeriodBox()->minimum(), 5);
    d.setStartPeriod(3);  // down from 8: to 1
    EXPECT_EQ(d.startPeriodBox()->value(), 1);
    d.setStartPeriod(2);  // up from 1: to the start period
    EXPECT_EQ(d.startPeriodBox()->value(), 6);
    d.setStartPeriod(1);
    // Typed straight into the box, 4 stays below the minimum of 5 until ok() refuses it, prompts
    // and puts 5 back.
    d.endPeriodBox()->setText("4");
    d.ok();
    EXPECT_NE(d.tag(), "OK");
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts()[0], u("本账套本年度总账查询终止期间必须大于等于：5 。"));
    EXPECT_EQ(d.endPeriodBox()->value(), 5);
}

TEST_F(BalanceFilters, PeriodsStayAtTheCurrentPeriodBeforeEnabling) {
    setPref("FClosed", false);
    dlgGLFilter gl(*db);
    dlgAcctBalFLT ab(*db);
    dlgTBFilter tb(*db);
    EXPECT_FALSE(gl.startPeriodBox()->isEnabled());
    EXPECT_FALSE(ab.periodBox(1)->isEnabled());
    EXPECT_FALSE(tb.periodBox()->isEnabled());
}

TEST_F(BalanceFilters, AccountBalanceUnpostedAndAllCurrenciesExcludeEachOther) {
    addUsd();
    setPref("FCurrPeriod", 4);
    setPref("FClosed", true);
    dlgAcctBalFLT d(*db);
    d.setPeriod(0, 2);
    // Unposted entries pin the range to the current period: the lower bound moves from 2 to 4, and
    // the limits become 4 to 4.
    d.unpostedBox()->setChecked(true);
    EXPECT_EQ(d.periodBox(0)->value(), 4);
    EXPECT_EQ(d.periodBox(0)->minimum(), 4);
    EXPECT_EQ(d.periodBox(1)->maximum(), 4);
    EXPECT_TRUE(d.zeroRowsBox()->isChecked());
    d.currencyList()->setCurrentIndex(d.currencyList()->count() - 1);  // "(所有币别)"
    EXPECT_FALSE(d.unpostedBox()->isChecked());
    EXPECT_EQ(d.periodBox(0)->minimum(), 1);
    d.unpostedBox()->setChecked(true);
    EXPECT_EQ(d.currencyList()->currentIndex(), 0);

    // Unticked first, so that the range is no longer held at period 4 and 3 and 2 can be typed.
    d.unpostedBox()->setChecked(false);
    d.periodBox(0)->setText("3");
    d.periodBox(1)->setText("2");
    d.ok();
    EXPECT_NE(d.tag(), "OK");
    d.levelBox()->clear();
    d.ok();
    // Each refused ok() adds exactly one prompt: 3 over 2 gives the first, the emptied level box
    // the second, though the periods were not typed again in between.
    EXPECT_EQ(ui.prompts(), (QStringList{u("请重新设置会计期间上下限！"), u("科目级别不能为空")}));
    d.levelBox()->setText("1");
    // Equal bounds, 3 to 3, are a valid range.
    d.periodBox(1)->setText("3");
    d.ok();
    EXPECT_EQ(d.tag(), "OK");
    EXPECT_EQ(d.settings().lastPeriod, 3);
}

TEST_F(BalanceFilters, TrialBalanceTakesLevelZeroAsOne) {
    dlgTBFilter d(*db);
    d.levelBox()->setText("0");
    d.ok();
    EXPECT_EQ(d.tag(), "OK");
    EXPECT_EQ(d.settings().acctLevel, 1);
    // isVisibleTo tells whether the label would show along with its dialog. Plain isVisible is
    // false for any child of a dialog never shown, so it would prove nothing here.
    EXPECT_FALSE(d.dateRangeLabel()->isVisibleTo(&d));
}

// Enter in the trial balance's filter presses 确定 from any box; in the
// general ledger's, where Enter moves on, it goes to the next box.
TEST_F(BalanceFilters, EnterPressesOkInTheTrialBalanceAndMovesOnInTheGeneralLedger) {
    dlgTBFilter tb(*db);
    tb.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tb));
    QApplication::setActiveWindow(&tb);
    for (QWidget* box : std::initializer_list<QWidget*>{tb.levelBox(), tb.findChild<QComboBox*>("lstCy")}) {
        // Clears the OK of the round before, which would otherwise let the second box pass without
        // its key doing anything.
        tb.setTag(QString());
        tb.show();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(tb.tag(), "OK") << box->objectName().toStdString();
    }

    dlgGLFilter gl(*db);
    gl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gl));
    QApplication::setActiveWindow(&gl);
    auto* first = gl.findChild<QWidget*>("txtPeriod");
    ASSERT_TRUE(first);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_NE(gl.tag(), "OK");
    // The tag alone would also pass if Enter did nothing, so the focus must have left the first
    // box too.
    EXPECT_NE(QApplication::focusWidget(), first);
}

}  // namespace
}  // namespace qb::books

namespace qb::books {
namespace {

// F7 on a code box opens its picker in every filter built on the base: the
// account boxes of the balance books and the item boxes of the item books.
TEST_F(BalanceFilters, F7OnACodeBoxOpensItsPicker) {
    QStringList asked;
    // The hook gets the box's text by reference and overwrites it; returning true makes the box
    // take 1002 in place of 10.
    common::SetAccountPickerHook([&](QString& code, bool) {
        asked << code;
        code = QStringLiteral("1002");
        return true;
    });
    dlgAcctBalFLT ab(*db);
    ab.show();
    ab.startAccountBox()->setText(QStringLiteral("10"));
    ab.startAccountBox()->setFocus();
    // The key goes to the dialog, not to the box, so the focused box decides whether a picker
    // opens.
    QTest::keyClick(&ab, Qt::Key_F7);
    EXPECT_EQ(asked, QStringList{QStringLiteral("10")});
    EXPECT_EQ(ab.startAccountBox()->text(), QStringLiteral("1002"));
    // Elsewhere F7 picks nothing.
    ab.levelBox()->setFocus();
    QTest::keyClick(&ab, Qt::Key_F7);
    EXPECT_EQ(asked.size(), 1);
    // The hook refers to the local list, so it is removed before that list goes out of scope.
    common::SetAccountPickerHook({});
}

}  // namespace
}  // namespace qb::books
