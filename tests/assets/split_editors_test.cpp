// The split editors, the depreciation basis dialog and the accessories,
// offscreen.
#include "tests/assets/asset_fixture.h"

#include "assets/dlgFADeprFormula.h"
#include "assets/dlgFAExtra.h"
#include "assets/dlgFASplits.h"
#include "basedata/currency_maintenance.h"
#include "common/coded_list_widgets.h"
#include "platform/entry_form/amount_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

// Runs `step` on the modal dialog of that class once it is shown.
template <class D>
void OnModal(std::function<void(D&)> step) {
    // The first look happens at once, inside the caller's own call, normally before the dialog
    // exists. It must therefore come before the call that opens the dialog, whose event loop then
    // fires the timer that looks again every 10 ms.
    auto* d = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (!d) {
        QTimer::singleShot(10, [step] { OnModal<D>(step); });
        return;
    }
    // The step runs while the dialog is still open, so it has to end the dialog itself. Locals it
    // captures by reference must live until then.
    step(*d);
}

// Adds a multiplying and a dividing currency to the asset fixture, and a helper that drives the
// modal department editor without a user.
class SplitEditors : public test::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The sign tells how the rate is applied: 100 USD give 100 * 6.8 = 680, while 100 GBP give
        // 100 / 0.125 = 800.
        basedata::CurrencyRecord usd{"USD", u("美元"), 6.8, "*"};
        ASSERT_TRUE(basedata::AddCurrency(*db, usd).ok());
        basedata::CurrencyRecord gbp{"GBP", u("英镑"), 0.125, "/"};
        ASSERT_TRUE(basedata::AddCurrency(*db, gbp).ok());
        // Prompts recorded during the setup must not count in the tests that check for silence.
        ui.clearRecords();
    }
    // Adds a department through the editor.
    void addDept(dlgListFADept& list, const QString& code, const QString& rate) {
        // Queued before add(), which opens the editor. The reject() after ok() ends the editor
        // whether or not the entry was taken, so that add() can return.
        OnModal<dlgEditFADept>([&](dlgEditFADept& e) {
            common::SelectItemListByCode(e.deptList(), code);
            e.rateBox()->setText(rate);
            e.ok();
            e.reject();
        });
        list.add();
    }
};

// Three shares of 33.33333 make 99.99999, only 0.00001 short, and close silently; 50 + 49 = 99
// brings the question.
TEST_F(SplitEditors, DepartmentSharesCloseWithinATenThousandthAndAskOtherwise) {
    dlgListFADept list(*db, {}, false, true, nullptr);
    for (const char* d : {"01", "02"})
        addDept(list, d, "33.33333");
    ASSERT_EQ(list.grid()->rowCount(), 2);
    // The department has to exist before the editor opens, as the step picks it from the editor's
    // list by code.
    addDepartment("03", "c");
    OnModal<dlgEditFADept>([&](dlgEditFADept& e) {
        common::SelectItemListByCode(e.deptList(), "03");
        e.rateBox()->setText("33.33333");
        e.ok();
        e.reject();
    });
    list.add();
    ASSERT_EQ(list.grid()->rowCount(), 3);
    ui.clearRecords();
    EXPECT_TRUE(list.closeList());  // 99.99999
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(list.rows().size(), 3u);
    EXPECT_EQ(list.rows()[2].dept, "03");

    dlgListFADept other(*db, {{"01", 50, 50}, {"02", 49, 49}}, false, true, nullptr);
    // The answer is set before closeList() asks. No keeps the list open, which closeList() reports
    // as false.
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(other.closeList());
    EXPECT_EQ(ui.lastBox().prompt, u("折旧费用的分配比率之和不为100%，是否要关闭？"));

    // The same department in other letter case is refused.
    addDepartment("ab", "d");
    dlgListFADept cased(*db, {{"AB", 50, 50}}, false, true, nullptr);
    // The shares would make 50 + 50 = 100, so the refusal can only come from the repeated code.
    addDept(cased, "ab", "50");
    EXPECT_EQ(ui.lastBox().prompt, u("已有相同的部门。"));
    EXPECT_EQ(cased.grid()->rowCount(), 1);
    // Without depreciation nothing is asked.
    dlgListFADept off(*db, {{"01", 0, 0}}, false, false, nullptr);
    ui.clearRecords();
    EXPECT_TRUE(off.closeList());
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// Each row holds a depreciation share and an impairment share. The editor steps type only the
// first; what the second becomes depends on whether the set of departments changed.
TEST_F(SplitEditors, ImpairmentSharesFollowTheDepreciationSharesOnceDepartmentsChange) {
    auto devalue = [](const dlgListFADept& l) {
        QStringList out;
        for (const DeptShare& d : l.rows())
            out << d.dept + QLatin1Char('=') + QString::number(d.devalueRate);
        return out.join(QLatin1Char(' '));
    };
    // The same departments: the impairment shares stay as they were.
    dlgListFADept same(*db, {{"01", 50, 70}, {"02", 50, 30}}, false, true, nullptr);
    ASSERT_TRUE(same.closeList());
    EXPECT_EQ(devalue(same), "01=70 02=30");

    // One department becomes two: 01 down to 60, 02 added at 40.
    dlgListFADept grown(*db, {{"01", 100, 100}}, false, true, nullptr);
    // change() edits the current row, so one has to be selected first.
    grown.grid()->setCurrentCell(0, 0);
    OnModal<dlgEditFADept>([&](dlgEditFADept& e) {
        e.rateBox()->setText("60");
        e.ok();
    });
    grown.change();
    addDept(grown, "02", "40");
    ASSERT_TRUE(grown.closeList());
    EXPECT_EQ(devalue(grown), "01=60 02=40");
}

// The 99.99999 that the department list lets pass is questioned here. Of the seven entries tried,
// three stay: 5591, 5594 with 01 and 5594 with 02.
TEST_F(SplitEditors, ExpenseSharesMustBePositiveAndMakeExactlyAHundred) {
    dlgListFAExpense list(*db, {}, false, false, nullptr);
    auto add = [&](const char* acct, const char* item, const char* rate) {
        OnModal<dlgEditFAExpense>([&](dlgEditFAExpense& e) {
            e.accountBox()->setText(QString::fromLatin1(acct));
            e.itemBox()->setText(QString::fromLatin1(item));
            e.rateBox()->setText(QString::fromLatin1(rate));
            e.ok();
            e.reject();
        });
        list.add();
    };
    add("5591", "", "0");
    EXPECT_EQ(ui.lastBox().prompt, u("费用分配比率必须大于0，而且小于或等于100"));
    add("5591", "", "33.33333");
    add("5591", "", "33.33333");
    EXPECT_EQ(ui.lastBox().prompt, u("已有相同的费用科目。"));
    // With an item, a repeat means the same account and the same item: a second 5594 with 01 is
    // refused, 5594 with 02 is taken.
    add("5594", "01", "33.33333");
    add("5594", "01", "1");
    EXPECT_EQ(ui.lastBox().prompt, u("已有相同的费用科目和核算项目。"));
    add("5594", "02", "33.33333");
    add("5594", "09", "1");
    EXPECT_EQ(ui.lastBox().prompt, u("核算项目代码不存在。"));
    ASSERT_EQ(list.grid()->rowCount(), 3);
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(list.closeList());
    EXPECT_EQ(ui.lastBox().prompt, u("费用科目的分配比率之和不为100%，是否要关闭？"));
    ui.answer(common::MsgResult::Yes);
    EXPECT_TRUE(list.closeList());
    ASSERT_EQ(list.rows().size(), 3u);
    // The step typed only account, item and rate, so the class 2 was filled in for the account's
    // item.
    EXPECT_EQ(list.rows()[1].cls, 2);
    EXPECT_EQ(list.rows()[1].item, "01");

    // The fourth argument turns the same dialog into the one for the impairment's contra accounts,
    // with its own title and question.
    dlgListFAExpense contra(*db, {{"5595", 2, "01", 60}}, false, true, nullptr);
    EXPECT_EQ(contra.windowTitle(), u("减值准备对方科目"));
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(contra.closeList());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("减值准备对方科目的分配比率之和不为100%")));
    // 33.33 + 33.33 + 33.34 closes without a question.
    dlgListFAExpense exact(*db, {{"5591", 0, "", 33.33}, {"5592", 0, "", 33.33}, {"5593", 0, "", 33.34}}, false,
                           false, nullptr);
    ui.clearRecords();
    EXPECT_TRUE(exact.closeList());
    EXPECT_TRUE(ui.prompts().isEmpty());
}

TEST_F(SplitEditors, CurrencyEntriesConvertAndRefuseRepeats) {
    dlgListFACy list(*db, {}, false, nullptr);
    auto add = [&](const char* cy, const char* rate, const char* amountFor) {
        OnModal<dlgEditFACy>([&](dlgEditFACy& e) {
            common::SelectComboByCode(e.currencyList(), QString::fromLatin1(cy));
            e.rateBox()->setText(QString::fromLatin1(rate));
            e.amountForBox()->setValue(*Money::parse(QString::fromLatin1(amountFor)));
            e.ok();
            e.reject();
        });
        list.add();
    };
    add("GBP", "0.125", "100");
    // The grid has its row already while rows() is still empty, hence the sum of 1; rows() has
    // both entries once closeList() has succeeded.
    ASSERT_EQ(list.rows().size() + list.grid()->rowCount(), 1u);
    EXPECT_EQ(list.grid()->item(0, 4)->text(), "800.00");
    add("USD", "6.8", "100");
    EXPECT_EQ(list.grid()->item(1, 4)->text(), "680.00");
    add("USD", "6.8", "5");
    EXPECT_EQ(ui.lastBox().prompt, u("币别已存在。"));
    // GBP is already listed, yet the message is about the rate: the rate is checked ahead of the
    // repeat.
    add("GBP", "0", "5");
    EXPECT_EQ(ui.lastBox().prompt, u("汇率必须为正数。"));
    // 800 + 680; the two refused entries add nothing.
    EXPECT_EQ(list.totalLabel()->text(), "1,480.00");
    EXPECT_TRUE(list.closeList());
    ASSERT_EQ(list.rows().size(), 2u);
    EXPECT_EQ(list.total(), *Money::parse("1480"));
}

TEST_F(SplitEditors, TheBasisDialogShowsItsOptionsByMethodAndChecksTypeThree) {
    DepreciationBasis basis;
    BasisCardFigures ddb{3, 60, 12, *Money::parse("1000"), false, 12};
    dlgFADeprFormula d(basis, ddb, nullptr);
    // The dialog is never shown, so isVisible() would be false for every option; isVisibleTo()
    // tells which ones would appear.
    EXPECT_TRUE(d.option(0)->isVisibleTo(&d));
    EXPECT_FALSE(d.option(1)->isVisibleTo(&d));
    EXPECT_FALSE(d.option(2)->isVisibleTo(&d));
    EXPECT_TRUE(d.option(3)->isVisibleTo(&d));
    d.option(3)->setChecked(true);
    d.orgValBox()->setValue(*Money::parse("5000"));
    // 30 periods are two and a half years of 12, so ok() refuses and the dialog stays unaccepted;
    // 36 are three whole years and pass in the same dialog.
    d.lifeBox()->setText("30");
    d.ok();
    EXPECT_EQ(ui.lastBox().prompt, u("“用于折旧计算的预计使用期间数”必须是整年。"));
    EXPECT_NE(d.result(), int(QDialog::Accepted));
    d.lifeBox()->setText("36");
    d.ok();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.basis().type, 3);
    EXPECT_EQ(d.basis().lifeA, 36);

    BasisCardFigures straight{1, 60, 0, Money(), false, 12};
    dlgFADeprFormula s(basis, straight, nullptr);
    s.option(3)->setChecked(true);
    s.orgValBox()->setValue(*Money::parse("5000"));
    // One more than the card's 60. 61 is no whole number of years either, but for this method the
    // message names the card's limit.
    s.lifeBox()->setText("61");
    s.ok();
    EXPECT_EQ(ui.lastBox().prompt,
              u("“用于折旧计算的预计使用期间数”不能大于卡片中“从入账日期起的预计使用期间数”。"));
}

// Return in the last column goes to the first column of the next row, and a row is added only when
// there is none: from row 99 the grid grows to 101, from row 4 it just moves on.
TEST_F(SplitEditors, AccessoryGridGrowsPastItsLastRow) {
    dlgFAExtra extra;
    extra.setRows(std::vector<Accessory>(3, Accessory{"a", "", "", 1, Money()}));
    EXPECT_EQ(extra.grid()->rowCount(), 100);
    extra.grid()->setCurrentCell(99, 4);
    QTest::keyClick(extra.grid(), Qt::Key_Return);
    EXPECT_EQ(extra.grid()->rowCount(), 101);
    EXPECT_EQ(extra.grid()->currentRow(), 100);
    EXPECT_EQ(extra.grid()->currentColumn(), 0);
    extra.grid()->setCurrentCell(4, 4);
    QTest::keyClick(extra.grid(), Qt::Key_Return);
    EXPECT_EQ(extra.grid()->currentRow(), 5);
    // Another asset's three lines after seven: rows 4..100 are empty.
    extra.setRows(std::vector<Accessory>(7, Accessory{"x", "", "", 1, Money()}));
    std::vector<Accessory> three(3, Accessory{"y", "", "", 2, Money()});
    // The grid still holds seven lines, so the shorter list must also blank the four it does not
    // overwrite. Otherwise rows[3] would still read "x" and pass to the wrong asset.
    extra.setRows(three);
    const auto rows = extra.rows();
    EXPECT_EQ(rows[2].name, "y");
    EXPECT_TRUE(rows[3].name.isEmpty());
}

}  // namespace
}  // namespace qb::assets
