// The journal filter dialogs: presets, the account's currency rule, the
// three checks of "确定", the bank dialog's faces and what the window reads.
#include "tests/cashier/cashier_fixture.h"

#include "cashier/dlgBankJnlFilter.h"
#include "cashier/dlgCashJnlFilter.h"
#include "common/coded_list_widgets.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

// Captions and refusal texts contain Chinese, so the narrow literals are decoded explicitly as
// UTF-8 before they are compared with what the widgets hold.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

class JournalFilters : public test::CashierFixture {};

TEST_F(JournalFilters, PresetsAndTheAccountsCurrency) {
    setPref("FCurrPeriod", 3);
    dlgCashJnlFilter d(*db);
    EXPECT_EQ(d.lstAcctID->currentIndex(), -1);  // nothing chosen before the first showing
    // The boxes get their presets here, not in the constructor. Current period 3 of 2024 becomes
    // the range 2024-03-01 to 2024-03-31.
    d.activate();
    EXPECT_EQ(d.lstAcctID->currentText(), "100101");
    EXPECT_EQ(d.windowTitle(), u("现金日记账 - 库存现金 - 人民币现金"));
    EXPECT_EQ(d.txtStartPeriod->value(), 3);
    EXPECT_EQ(d.txtEndYear->value(), 2024);
    EXPECT_EQ(d.txtStartDate->date(), QDate(2024, 3, 1));
    EXPECT_EQ(d.txtEndDate->date(), QDate(2024, 3, 31));
    EXPECT_TRUE(d.optDirect[2]->isChecked());
    // The dialog itself is never shown in this test, so isVisible() would be false for every
    // panel. isVisibleTo() asks whether the panel would appear once its dialog does.
    EXPECT_TRUE(d.picStyle[0]->isVisibleTo(&d));
    EXPECT_FALSE(d.picStyle[1]->isVisibleTo(&d));
    EXPECT_FALSE(d.lstCy->isEnabled());
    d.chooseAccount("100102");  // "*": any currency, the base one first
    EXPECT_TRUE(d.lstCy->isEnabled());
    EXPECT_EQ(common::ComboItemCode(d.lstCy), "RMB");
    d.chooseAccount("100103");  // kept in USD: locked on it
    EXPECT_FALSE(d.lstCy->isEnabled());
    EXPECT_EQ(common::ComboItemCode(d.lstCy), "USD");
    // The filter is read straight from the boxes, without ok() first, so it carries the account
    // chosen last and the currency that choice locked.
    const JournalFilter f = d.filter();
    EXPECT_EQ(f.account, "100103");
    EXPECT_EQ(f.currency, "USD");
    EXPECT_EQ(f.style, RangeStyle::ByPeriod);
    EXPECT_TRUE(f.carryRows);
}

TEST_F(JournalFilters, OkChecksRangesAndAmounts) {
    dlgCashJnlFilter d(*db);
    d.activate();
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"same_period", [&] {}, nullptr},
        {"start_after_end",
         [&] {
             // The years are equal, so the order rests on the periods alone: 5 against 4.
             d.txtStartYear->setValue(2003);
             d.txtStartPeriod->setValue(5);
             d.txtEndYear->setValue(2003);
             d.txtEndPeriod->setValue(4);
         },
         kPeriodOrderText},
        {"dates_reversed",
         [&] {
             // The date order matters once this style is chosen. The reversed dates are not put
             // back by the loop, yet the amount cases that follow run in the first style and
             // expect no date refusal.
             d.optStyle[1]->click();
             d.txtStartDate->setDate({2024, 1, 20});
             d.txtEndDate->setDate({2024, 1, 10});
         },
         kDateOrderText},
        {"amounts_100_to_50",
         [&] {
             // 100 to 50 is refused, while the next case leaves the end amount at zero and passes:
             // a zero end does not count as a limit below the start.
             d.txtStartAmt->setValue(Money::units(100));
             d.txtEndAmt->setValue(Money::units(50));
         },
         kAmountOrderText},
        {"amounts_100_to_0", [&] { d.txtStartAmt->setValue(Money::units(100)); }, nullptr},
    };
    // One dialog serves all cases, so each pass first restores a valid range and zero amounts.
    // Otherwise the year 2003 of one case would carry over into the next.
    for (const Case& c : cases) {
        d.optStyle[0]->click();
        d.txtStartYear->setValue(2024);
        d.txtEndYear->setValue(2024);
        d.txtStartPeriod->setValue(1);
        d.txtEndPeriod->setValue(1);
        d.txtStartAmt->setValue(Money());
        d.txtEndAmt->setValue(Money());
        c.set();
        ui.clearRecords();
        // An accepted ok() leaves "OK" in the tag, so without this reset a later refusal could not
        // be told from an acceptance.
        d.setTag(QString());
        d.ok();
        if (c.refusal) {
            EXPECT_EQ(ui.prompts(), QStringList{u(c.refusal)}) << c.name;
            EXPECT_EQ(ui.lastBox().title, u("信息提示")) << c.name;
            EXPECT_TRUE(d.tag().isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(ui.boxes().empty()) << c.name;
            EXPECT_EQ(d.tag(), "OK") << c.name;
        }
    }
}

TEST_F(JournalFilters, BankFacesAndOutstandingDays) {
    // TT goes in before CHK, so a list in insertion order would fail the order check below.
    ASSERT_TRUE(db->exec("INSERT INTO GLSettle (FSettCode) VALUES ('TT'), ('CHK')").ok());
    dlgBankJnlFilter d(*db);
    // The tag works both ways: set before activate() it selects the dialog's face, and ok() later
    // overwrites it with "OK".
    d.setTag("0");
    d.activate();
    EXPECT_EQ(d.windowTitle(), u("银行日记账"));
    EXPECT_EQ(d.lstAcctID->count(), 2);
    EXPECT_EQ(d.lstSettleCode->itemText(0), u("(全部)"));
    // findText() gives -1 for a missing entry, which would satisfy the order comparison on the
    // next line, so presence is checked first.
    EXPECT_GE(d.lstSettleCode->findText("CHK"), 1);
    EXPECT_LT(d.lstSettleCode->findText("CHK"), d.lstSettleCode->findText("TT"));  // in code order
    d.chooseAccount("100202");
    EXPECT_EQ(d.windowTitle(), u("银行日记账 - 银行存款 - 建行"));
    // Outstanding days: no check at all, whatever the dates say.
    d.optStyle[2]->click();
    EXPECT_TRUE(d.picStyle[2]->isVisibleTo(&d));
    d.txtStartDate->setDate({2024, 1, 20});
    d.txtEndDate->setDate({2024, 1, 10});
    d.txtDays->setValue(30);
    d.ok();
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(d.tag(), "OK");
    d.lstSettleCode->setCurrentIndex(d.lstSettleCode->findText("TT"));
    d.optInclude[0]->setChecked(true);
    // The blanks around the number are dropped but its leading zeros stay, as it is text and not a
    // number.
    d.txtStartSettleNo->setText(" 009 ");
    const JournalFilter f = d.filter();
    EXPECT_EQ(f.style, RangeStyle::ByDays);
    EXPECT_EQ(f.days, 30);
    // The test never sets this date. It comes from the presets and is not affected by the reversed
    // dates entered above.
    EXPECT_EQ(f.cutOff, QDate(2024, 1, 31));
    EXPECT_EQ(f.settleCode, "TT");
    EXPECT_EQ(f.include, 0);
    EXPECT_EQ(f.settleNoFrom, "009");

    // The statement face of the reconciliation.
    dlgBankJnlFilter statement(*db);
    statement.setTag("1");
    statement.activate();
    EXPECT_EQ(statement.mode(), 1);
    EXPECT_EQ(statement.windowTitle(), u("银行对账单"));
}

TEST_F(JournalFilters, WithoutAccountsOkStillCloses) {
    // No account matches this setting, so the list is empty and ok() and filter() must cope
    // without a selected account.
    setPref("FCashAc", QString("9999"));
    dlgCashJnlFilter d(*db);
    d.activate();
    EXPECT_EQ(d.lstAcctID->count(), 0);
    d.ok();
    EXPECT_EQ(d.tag(), "OK");
    EXPECT_TRUE(d.filter().account.isEmpty());
}

// Enter moves from box to box as Tab does; on a button it presses it.
TEST_F(JournalFilters, EnterMovesToTheNextBox) {
    for (bool bank : {false, true}) {
        SCOPED_TRACE(bank);
        std::unique_ptr<JournalFilterDialog> d;
        if (bank)
            d = std::make_unique<dlgBankJnlFilter>(*db);
        else
            d = std::make_unique<dlgCashJnlFilter>(*db);
        d->activate();
        d->show();
        // QApplication::focusWidget() reports focus only within the active window, so the dialog
        // has to be activated before focus can be followed.
        QApplication::setActiveWindow(d.get());
        d->txtStartYear->setFocus();
        QWidget* before = QApplication::focusWidget();
        // The focus may sit on a child inside the box, so either the box or a descendant is
        // accepted. The key then goes to the widget that really has the focus.
        ASSERT_TRUE(before == d->txtStartYear || d->txtStartYear->isAncestorOf(before));
        QTest::keyClick(before, Qt::Key_Return);
        // Enter in a box must not set off a default button, so the dialog is still open and its
        // tag still empty.
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->tag().isEmpty());
        QWidget* after = QApplication::focusWidget();
        EXPECT_FALSE(after == d->txtStartYear || d->txtStartYear->isAncestorOf(after));
        d->btnOK->setFocus();
        QTest::keyClick(d->btnOK, Qt::Key_Return);
        EXPECT_EQ(d->tag(), QStringLiteral("OK"));
        EXPECT_FALSE(d->isVisible());
        // The "OK" from the first closing is cleared, so that an empty tag after Cancel proves
        // that Cancel does not accept.
        d->setTag(QString());
        d->show();
        d->btnCancel->setFocus();
        QTest::keyClick(d->btnCancel, Qt::Key_Return);
        EXPECT_TRUE(d->tag().isEmpty());
        EXPECT_FALSE(d->isVisible());
    }
}

}  // namespace
}  // namespace qb::cashier
