// dlgSubLdg offscreen: the voucher-number range, the inputs that follow the
// page's account (settlement, business numbers), the currency that follows
// the ledger, and OK/Cancel.
#include "tests/books/ledger_fixture.h"
#include "tests/support/widgets.h"

#include "books/shell/dlgSubLdg.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qb::books {
namespace {

using test::ChildOf;
using test::u;

class RowFilterDialog : public test::LedgerFixture {
protected:
    // Types into a number box and leaves it, as the user does.
    static void typeNumber(IntegerBox* box, int n) {
        // Setting the text from code does not emit editingFinished. The rule that keeps start and
        // end in order waits for that signal, so it is sent by hand.
        box->setText(QString::number(n));
        Q_EMIT box->editingFinished();
    }
    // A ledger over accounts 1001 to 6602 and periods 2 to 3; the tests vary only its currency.
    SubLedgerFilter ledger(CurrencyMode mode = CurrencyMode::Base, const QString& cy = QStringLiteral("RMB")) {
        SubLedgerFilter f = filter("1001", "6602", 2, 3);
        f.currencyMode = mode;
        f.currency = cy;
        return f;
    }
};

TEST_F(RowFilterDialog, VoucherNumbersNeedAWordAndTheBoundsFollowEachOther) {
    {
        // Without voucher words the list has its one entry, and the number boxes stay locked at 0,
        // meaning no limit is set.
        setPref("FGroupVch", false);
        dlgSubLdg d(ledger());
        EXPECT_EQ(ChildOf<QComboBox>(d, "lstVchGroup")->count(), 1);
        EXPECT_FALSE(ChildOf<IntegerBox>(d, "txtStartVchNum")->isEnabled());
        EXPECT_EQ(ChildOf<IntegerBox>(d, "txtEndVchNum")->value(), 0);
    }
    setPref("FGroupVch", true);
    dlgSubLdg d(ledger());
    auto* words = ChildOf<QComboBox>(d, "lstVchGroup");
    ASSERT_GT(words->count(), 1);
    EXPECT_EQ(words->itemText(0), u("(全部)"));
    words->setCurrentIndex(1);
    // A chosen word opens the number boxes and starts both at 1 in place of 0.
    d.UpdateRowFilterControls();
    auto* start = ChildOf<IntegerBox>(d, "txtStartVchNum");
    auto* end = ChildOf<IntegerBox>(d, "txtEndVchNum");
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(ChildOf<QLabel>(d, "lblEndVchNum")->isEnabled());
    EXPECT_EQ(start->value(), 1);
    EXPECT_EQ(end->value(), 1);

    typeNumber(start, 8);  // above the end: the end goes up
    EXPECT_EQ(end->value(), 8);
    typeNumber(end, 3);  // below the start: the start comes down
    EXPECT_EQ(start->value(), 3);
    EXPECT_EQ(end->value(), 3);
    // The other bound moves only when the two would cross: 12 is above the start of 3, so the
    // start stays.
    typeNumber(end, 12);  // above: nothing else moves
    EXPECT_EQ(start->value(), 3);
}

TEST_F(RowFilterDialog, SettlementAndBusinessNumbersFollowThePageAccount) {
    // This flag on the account is what makes the business number inputs appear for 2202.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FTrans = 1 WHERE FAcctID = '2202'").ok());
    dlgSubLdg d(ledger());
    auto* settle = ChildOf<QComboBox>(d, "lstSettleCode");
    auto* settleNo = ChildOf<QLineEdit>(d, "txtSettleNum");
    auto* trans = ChildOf<QLineEdit>(d, "txtStartTransID");
    ASSERT_GT(settle->count(), 1);
    EXPECT_EQ(settle->itemText(0), u("(无)"));

    struct Case {
        const char* acct;
        // What is expected to show for the account: the settlement inputs for bank, the business
        // number inputs for business. An empty account, the last case, shows neither.
        bool bank, business;
    } cases[] = {{"100201", true, false}, {"2202", false, true}, {"6001", false, false}, {"", false, false}};
    for (const Case& c : cases) {
        // Something chosen on the page before.
        settle->setCurrentIndex(1);
        settleNo->setText(QStringLiteral("123"));
        trans->setText(QStringLiteral("T-1"));
        d.setPage(QString::fromLatin1(c.acct), 0, QStringLiteral("*"));
        d.UpdateRowFilterControls();
        // The dialog is never shown in this test, so isVisible() would be false for all its
        // inputs. isHidden() tells whether an input was hidden on purpose.
        EXPECT_EQ(!settle->isHidden(), c.bank) << c.acct;
        EXPECT_EQ(!ChildOf<QLabel>(d, "lblSettleNum")->isHidden(), c.bank) << c.acct;
        // Inputs that go out of view are also emptied, the list going back to (无) at index 0. A
        // value chosen for the previous page would otherwise go on filtering the new one without
        // being seen.
        EXPECT_EQ(settle->currentIndex(), c.bank ? 1 : 0) << c.acct;
        EXPECT_EQ(settleNo->text(), c.bank ? QStringLiteral("123") : QString()) << c.acct;
        EXPECT_EQ(!trans->isHidden(), c.business) << c.acct;
        EXPECT_EQ(!ChildOf<QPushButton>(d, "btnLookEndTransID")->isHidden(), c.business) << c.acct;
        EXPECT_EQ(trans->text(), c.business ? QStringLiteral("T-1") : QString()) << c.acct;
    }
    // The hidden boxes hold the page.
    d.setPage(QStringLiteral("1122"), 1, QStringLiteral("C01"));
    EXPECT_EQ(ChildOf<QLineEdit>(d, "txtAcct")->text(), QStringLiteral("1122"));
    EXPECT_EQ(ChildOf<QLineEdit>(d, "txtClsID")->text(), QStringLiteral("1"));
    EXPECT_EQ(ChildOf<QLineEdit>(d, "txtObjID")->text(), QStringLiteral("C01"));
    EXPECT_TRUE(ChildOf<QLineEdit>(d, "txtAcct")->isHidden());
}

TEST_F(RowFilterDialog, ACurrencyLedgerFixesTheCurrencyAllCurrenciesLeaveItFree) {
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7, 7)",
                         {u("美元")})
                    .ok());
    dlgSubLdg d(ledger(CurrencyMode::Foreign, QStringLiteral("USD")));
    auto* cy = ChildOf<QComboBox>(d, "lstCy");
    // Without the combined entries: the two currencies only.
    EXPECT_EQ(cy->count(), 2);
    EXPECT_TRUE(cy->currentText().trimmed().endsWith(QStringLiteral("USD"))) << cy->currentText().toStdString();
    // A ledger in one currency has rows in that currency alone, so the list shows it but leaves no
    // choice.
    EXPECT_FALSE(cy->isEnabled());
    EXPECT_FALSE(ChildOf<QLabel>(d, "lblCy")->isEnabled());

    // Both ways of showing all currencies mix them on the page, so a choice among them makes sense
    // and the list is free.
    for (CurrencyMode all : {CurrencyMode::All, CurrencyMode::AllInColumns}) {
        d.setLedgerFilter(ledger(all, QString()));
        d.UpdateRowFilterControls();
        EXPECT_TRUE(cy->isEnabled());
    }
    d.setLedgerFilter(ledger(CurrencyMode::Base, QStringLiteral("RMB")));
    d.UpdateRowFilterControls();
    // Going back to a base currency ledger also moves the selection back from USD to the first
    // entry and locks the list again.
    EXPECT_EQ(cy->currentIndex(), 0);
    EXPECT_FALSE(cy->isEnabled());
}

TEST_F(RowFilterDialog, DatesOfTheLedgersPeriodsOkTagsAndCancelKeepsTheTag) {
    dlgSubLdg d(ledger());
    auto* start = ChildOf<DateBox>(d, "txtStartDate");
    auto* end = ChildOf<DateBox>(d, "txtEndDate");
    // The boxes start with the dates of the ledger's periods, so both are filled before anything
    // is typed.
    ASSERT_TRUE(start->date().isValid());
    ASSERT_TRUE(end->date().isValid());
    EXPECT_LT(start->date(), end->date());
    // A start after the end brings the end along, and the other way round.
    const QDate late = end->date().addDays(5);
    start->setDate(late);
    // As with the numbers, setting a date from code does not count as leaving the box; the signal
    // makes the other date follow.
    Q_EMIT start->editingFinished();
    EXPECT_EQ(end->date(), late);
    end->setDate(late.addDays(-40));
    Q_EMIT end->editingFinished();
    // The start stood at the later date, 40 days after the new end, and so has to come down with
    // it.
    EXPECT_EQ(start->date(), late.addDays(-40));

    d.show();
    ChildOf<QCheckBox>(d, "cbxCancelFilter")->setChecked(true);
    ChildOf<QPushButton>(d, "btnCancel")->click();
    EXPECT_FALSE(d.isVisible());
    // The caller tells OK from Cancel by the tag, since both hide the dialog.
    EXPECT_TRUE(d.tag().isEmpty());
    d.show();  // activation clears the cancel box
    EXPECT_FALSE(ChildOf<QCheckBox>(d, "cbxCancelFilter")->isChecked());
    // The same dialog is used again after Cancel, and OK still sets the tag.
    ChildOf<QPushButton>(d, "btnOK")->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.tag(), QStringLiteral("OK"));
}

}  // namespace
}  // namespace qb::books
