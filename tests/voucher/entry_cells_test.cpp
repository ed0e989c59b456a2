// The currency, quantity and settlement cells of the entry window, moving
// between vouchers and the entry tools, on a set made by CreateAccountSet
// and opened by OpenAccountSet.

#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/schema/template.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "tests/voucher/store_fixture.h"
#include "tests/voucher/voucher_window.h"
#include "tests/support/typing.h"
#include "tests/admin/test_set.h"
#include "voucher/entry_currency.h"
#include "voucher/entry_quantity.h"
#include "voucher/frmVoucher.h"
#include "voucher/journal/dlgVchGoto.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace qb::test {
namespace {

using voucher::frmVoucher;
using voucher::VoucherToOpen;
namespace VoucherMode = voucher::VoucherMode;

// ---------------------------------------------------------------------------
// The arithmetic without a window

struct ConversionCase {
    const char* source;
    double rate;
    const char* oper;
    bool fromForeign;
    const char* expected;  // nullptr: nothing may be written
};

TEST(EntryCurrency, ConvertAmount) {
    const ConversionCase cases[] = {
        {"100", 6.8, "*", true, "680.00"},
        {"100", 6.8275, "*", true, "682.75"},
        {"680", 6.8, "*", false, "100.00"},
        {"1000", 16, "/", true, "62.50"},
        {"62.50", 16, "/", false, "1000.00"},
        {"-100", 6.8, "*", true, "-680.00"},
        {"100", 0, "*", true, nullptr},
        {"100", -1, "*", true, nullptr},
        {"9999999999999", 10, "*", true, nullptr},  // past 9999999999999.99
    };
    for (const ConversionCase& c : cases) {
        const auto got = voucher::ConvertAmount(*Money::parse(QString::fromLatin1(c.source)), c.rate,
                                                QString::fromLatin1(c.oper), c.fromForeign);
        if (!c.expected) {
            EXPECT_FALSE(got) << c.source << " " << c.rate;
        } else {
            ASSERT_TRUE(got) << c.source << " " << c.rate;
            EXPECT_EQ(got->toString(2), QString::fromLatin1(c.expected)) << c.source << " " << c.rate;
        }
    }
}

TEST(EntryCurrency, SideRuleAndTexts) {
    // The side that holds an amount, the debit first; neither: row 0 debit.
    EXPECT_TRUE(voucher::ConversionGoesToDebit(Money::units(5), {}, 3));
    EXPECT_FALSE(voucher::ConversionGoesToDebit({}, Money::units(5), 0));
    EXPECT_TRUE(voucher::ConversionGoesToDebit({}, {}, 0));
    for (int row = 1; row < 5; ++row)
        EXPECT_FALSE(voucher::ConversionGoesToDebit({}, {}, row));
    EXPECT_EQ(voucher::FormatRate(6.8), "6.80");
    EXPECT_EQ(voucher::FormatRate(6.8275), "6.8275");
    EXPECT_EQ(voucher::FormatRate(1.0 / 3), "0.33333333");
    EXPECT_EQ(voucher::FormatUnitPrice(100, 2), "100.00");
    EXPECT_EQ(voucher::FormatUnitPrice(-12.345, 2), "-12.35");
    EXPECT_EQ(voucher::FormatUnitPrice(12.5, 0), "13");
    EXPECT_EQ(voucher::FormatUnitPrice(2.5, 3), "2.500");
    // The 0.99 tolerance between an amount and quantity x price.
    EXPECT_TRUE(voucher::AmountDiffersFromQtyPrice(Money::units(98), 8, 12.5));
    EXPECT_FALSE(voucher::AmountDiffersFromQtyPrice(*Money::parse("99.50"), 8, 12.5));
    EXPECT_FALSE(voucher::AmountDiffersFromQtyPrice(*Money::parse("99.01"), 8, 12.5));
}

// ---------------------------------------------------------------------------
// The window

class EntryCellsTest : public VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        if (HasFatalFailure())
            return;
        base = common::CurrentSession.baseCurrency;
        addAccount("5501", QStringLiteral("管理费用"));
        addAccount("5502", QStringLiteral("材料"));  // kept in quantities
        addAccount("100201", QStringLiteral("工行"));
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID IN ('5501', '5502', '100201')").ok());
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FQtyAux = 1 WHERE FAcctID = '5502'").ok());
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FBank = 1 WHERE FAcctID = '100201'").ok());
        struct Rate {
            const char* code;
            const char* oper;
            double rate;
        };
        for (const Rate& c : {Rate{"USD", "*", 6.8}, Rate{"EUR", "*", 7.5}, Rate{"JPY", "/", 16.0}})
            ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                                 "VALUES (?, ?, ?, ?, ?)",
                                 {QString::fromLatin1(c.code), QString::fromLatin1(c.code),
                                  QString::fromLatin1(c.oper), c.rate, c.rate})
                            .ok());
        setPref("FGroupVch", true);
        setPref("FConverseCal", false);
        db::SetOption(QStringLiteral("GL_AutoCalcVchEntPrice"), true);
        db::SetOption(QStringLiteral("GL_AmtExistNotCalc"), false);
        db::SetOption(QStringLiteral("GL_VouchWarningNegPrice"), 0);
        ui.clearRecords();
    }
    void TearDown() override {
        CloseVoucherWindow(w);
        VoucherStoreFixture::TearDown();
    }

    frmVoucher& open(int mode, const QString& group = {}, int number = 0) {
        CloseVoucherWindow(w);
        return OpenVoucherWindow(w, *db, {mode, 1, group, number}, nav);
    }
    void click(QWidget* cell) { ClickInto(cell); }
    void type(QWidget* cell, const QString& text) {
        ClickInto(cell);
        if (auto* e = qobject_cast<QLineEdit*>(cell))
            e->selectAll();
        TypeKeys(cell, text);
    }
    // Summary and account of grid row r, then the currency columns shown.
    void startEntry(int r, const QString& account) {
        type(w->txtExp[r], QStringLiteral("x"));
        type(w->txtAcctID[r], account);
        if (!w->CurrencyLayout)
            w->runTool("CyView");
    }
    void addGLRate(const char* code, int period, double rate) {
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLRate (FCyID, FPeriod, FBegRate, FEndRate) VALUES (?, ?, ?, ?)",
                             {QString::fromLatin1(code), period, rate, rate})
                        .ok());
    }
    // A balanced voucher of `entries` entries on 5501 / 100201.
    void storeVoucher(int number, int entries, const QString& module = {}) {
        setPref("fModifyVchNum", true);
        auto h = header(QStringLiteral("记"), number);
        std::vector<voucher::VoucherEntry> e;
        for (int i = 0; i + 1 < entries; ++i) {
            auto d = entry("5501", Money::units(10), {});
            d.FExp = QStringLiteral("第%1条").arg(i);
            d.FModule = module;
            e.push_back(d);
        }
        auto c = entry("100201", {}, Money::units(10 * (entries - 1)));
        c.FExp = QStringLiteral("付款");
        e.push_back(c);
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        setPref("fModifyVchNum", false);
    }

    QString base;
    QPushButton* nav = nullptr;
    std::unique_ptr<frmVoucher> w;
};

TEST_F(EntryCellsTest, ForeignAmountGivesTheAmountOnTheSideOfItsRow) {
    open(VoucherMode::New);
    startEntry(0, "5501");
    type(w->txtCyID[0], "USD");
    EXPECT_EQ(w->txtExchRate[0]->text(), "6.80");
    type(w->txtFcyAmt[0], "100");
    EXPECT_EQ(w->txtDebit[0]->value(), Money::units(680));
    EXPECT_EQ(w->CurEntry.FDebit, Money::units(680));
    EXPECT_FALSE(w->ConvertingFromForeign);
    EXPECT_FALSE(w->ConvertingToForeign);
    // Rows 1 to 4 take the credit when neither side holds an amount.
    type(w->txtExp[1], "y");
    type(w->txtAcctID[1], "100201");
    type(w->txtCredit[1], "1");
    type(w->txtExp[2], "z");
    type(w->txtAcctID[2], "5501");
    type(w->txtCyID[2], "USD");
    type(w->txtFcyAmt[2], "100");
    EXPECT_EQ(w->txtCredit[2]->value(), Money::units(680));
    EXPECT_FALSE(w->txtDebit[2]->hasAmount());
}

TEST_F(EntryCellsTest, WholeUnitsAndTheDividingOperator) {
    setPref("FVchNeedDecimal", false);
    open(VoucherMode::New);
    startEntry(0, "5501");
    type(w->txtCyID[0], "USD");
    type(w->txtExchRate[0], "6.8275");
    type(w->txtFcyAmt[0], "100");
    EXPECT_EQ(w->txtDebit[0]->value(), Money::units(683));

    setPref("FVchNeedDecimal", true);
    open(VoucherMode::New);
    startEntry(0, "5501");
    type(w->txtCyID[0], "JPY");
    type(w->txtFcyAmt[0], "1000");
    EXPECT_EQ(w->txtDebit[0]->value(), *Money::parse("62.50"));
    // F7 in the foreign amount turns the amount back into it.
    w->FillingControls = true;
    w->txtFcyAmt[0]->setValue({});
    w->FillingControls = false;
    EXPECT_EQ(w->CurEntry.FDebit, *Money::parse("62.50"));
    QTest::keyClick(w->txtFcyAmt[0], Qt::Key_F7);
    EXPECT_EQ(w->txtFcyAmt[0]->value(), Money::units(1000));
    EXPECT_EQ(w->txtDebit[0]->value(), *Money::parse("62.50"));
    // A new rate moves the amount when the rate cell is left.
    type(w->txtExchRate[0], "20");
    click(w->txtDebit[0]);
    EXPECT_EQ(w->txtDebit[0]->value(), Money::units(50));
    EXPECT_EQ(w->txtExchRate[0]->text(), "20.00");
}

TEST_F(EntryCellsTest, TypedAmountGivesTheForeignAmountWhenTheSetAsksForIt) {
    setPref("FConverseCal", true);
    open(VoucherMode::New);
    startEntry(0, "5501");
    type(w->txtCyID[0], "USD");
    type(w->txtDebit[0], "680");
    EXPECT_EQ(w->txtFcyAmt[0]->value(), Money::units(100));
    EXPECT_EQ(w->CurEntry.FFcyAmt, Money::units(100));
    EXPECT_EQ(w->txtDebit[0]->value(), Money::units(680));
}

TEST_F(EntryCellsTest, ConversionPastTheLimitWritesNothing) {
    open(VoucherMode::New);
    startEntry(0, "5501");
    type(w->txtCyID[0], "USD");
    type(w->txtDebit[0], "9999999999999");
    ui.clearRecords();
    QTest::keyClick(w->txtFcyAmt[0], Qt::Key_F7);  // foreign from the amount: fine
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    w->txtFcyAmt[0]->setValue(*Money::parse("9999999999999"));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("数值太大，不能自动完成计算。")});
    EXPECT_EQ(w->txtDebit[0]->value(), *Money::parse("9999999999999"));
    EXPECT_FALSE(w->ConvertingFromForeign);
}

TEST_F(EntryCellsTest, CurrencyChangesTakeTheRateOfTheVouchersPeriod) {
    setPref("FCurrPeriod", 5);
    addGLRate("EUR", 3, 7.2);
    addGLRate("USD", 3, 6.5);
    open(VoucherMode::New);
    w->FillingControls = true;
    w->txtDate->setDate(QDate(2024, 3, 15));
    w->FillingControls = false;
    startEntry(0, "5501");
    // From the base currency to a foreign one: the rate of GLCy.
    type(w->txtDebit[0], "750");
    click(w->txtCyID[0]);
    w->txtCyID[0]->setText(base);
    w->txtCyID[0]->setText(QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(w->CurEntry.FExchRate, 7.5);
    EXPECT_EQ(w->txtFcyAmt[0]->value(), Money::units(100));
    // From one foreign currency to another: the period's rate of GLRate,
    // the foreign amount stays and the amount follows.
    w->txtCyID[0]->setText(QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(w->CurEntry.FExchRate, 6.5);
    EXPECT_EQ(w->txtExchRate[0]->text(), "6.50");
    EXPECT_EQ(w->txtFcyAmt[0]->value(), Money::units(100));
    EXPECT_EQ(w->txtDebit[0]->value(), Money::units(650));
    w->txtCyID[0]->setText(QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(w->CurEntry.FExchRate, 7.2);
    EXPECT_EQ(w->txtDebit[0]->value(), Money::units(720));
    // Back to the base currency: rate 1, the foreign amount is the amount.
    w->txtCyID[0]->setText(base);
    EXPECT_DOUBLE_EQ(w->CurEntry.FExchRate, 1);
    EXPECT_FALSE(w->txtExchRate[0]->isEnabled());
    EXPECT_EQ(w->CurEntry.FFcyAmt, Money::units(720));
}

TEST_F(EntryCellsTest, CurrencyCellKeysAndCopyFromTheRowAbove) {
    open(VoucherMode::New);
    startEntry(0, "5501");
    type(w->txtCyID[0], "USD");
    type(w->txtFcyAmt[0], "10");
    type(w->txtExp[1], "y");
    type(w->txtAcctID[1], "5501");
    type(w->txtCyID[1], "..");
    type(w->txtFcyAmt[1], "10");
    EXPECT_EQ(w->txtCyID[1]->text(), "USD");
    EXPECT_EQ(w->CurEntry.FCyID, "USD");
    EXPECT_EQ(w->txtCredit[1]->value(), Money::units(68));
    // ".." in row 0 has no row above and stays.
    click(w->txtCyID[0]);
    w->txtCyID[0]->setText(QStringLiteral(".."));
    EXPECT_EQ(w->txtCyID[0]->text(), "..");
    w->txtCyID[0]->setText(QStringLiteral("USD"));
    // The Enter checks of the two cells.
    w->txtExchRate[0]->setText(QStringLiteral("0"));
    ui.clearRecords();
    EXPECT_FALSE(w->CheckRateCellOnEnter(0));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("汇率必须是一个正数。")});
    w->txtCyID[0]->setText(QStringLiteral("XX'"));
    ui.clearRecords();
    EXPECT_FALSE(w->CheckCurrencyCellOnEnter(0));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("货币XX'不存在！")});
    // Hiding the columns with the focus in them: the summary takes it.
    click(w->txtExchRate[0]);
    w->runTool("CyView");
    EXPECT_EQ(QApplication::focusWidget(), w->txtExp[0]);
}

TEST_F(EntryCellsTest, PeriodRateBindsItsValues) {
    addGLRate("USD", 3, 6.5);
    EXPECT_EQ(voucher::PeriodRate(*db, "USD", 3).value_or(-1), 6.5);
    EXPECT_FALSE(voucher::PeriodRate(*db, "USD' OR '1'='1", 3));
    EXPECT_FALSE(voucher::PeriodRate(*db, "USD", 4));
}

TEST_F(EntryCellsTest, PriceFollowsTheAmountAndTheAmountFollowsQuantityTimesPrice) {
    open(VoucherMode::New);
    type(w->txtExp[0], QStringLiteral("x"));
    type(w->txtAcctID[0], "5502");
    ASSERT_TRUE(w->txtQty->isEnabled());
    type(w->txtDebit[0], "1000");
    type(w->txtQty, "10");
    click(w->txtExp[0]);
    EXPECT_EQ(w->txtPrice->text(), "100.00");

    struct Case {
        const char* debit;
        bool keepExisting;
        const char* after;
    } cases[] = {{"98", false, "100.00"}, {"99.5", false, "99.50"}, {"98", true, "98.00"}};
    for (const Case& c : cases) {
        db::SetOption(QStringLiteral("GL_AmtExistNotCalc"), c.keepExisting);
        open(VoucherMode::New);
        type(w->txtExp[0], QStringLiteral("x"));
        type(w->txtAcctID[0], "5502");
        type(w->txtDebit[0], c.debit);
        type(w->txtQty, "8");
        type(w->txtPrice, "12.5");
        click(w->txtExp[0]);
        EXPECT_EQ(w->txtDebit[0]->value().toString(2), QString::fromLatin1(c.after)) << c.debit;
    }
}

// A whole unit price, typed or following the amount, comes back as it was
// when the voucher is opened again, and an unchanged save keeps it.
TEST_F(EntryCellsTest, AWholeUnitPriceComesBackAfterTheSave) {
    setPref("fModifyVchNum", true);
    open(VoucherMode::New);
    type(w->txtExp[0], QStringLiteral("x"));
    type(w->txtAcctID[0], "5502");
    type(w->txtQty, "4");
    type(w->txtPrice, "25");
    click(w->txtExp[0]);
    ASSERT_EQ(w->txtDebit[0]->value(), Money::units(100));
    type(w->txtExp[1], QStringLiteral("y"));
    type(w->txtAcctID[1], "100201");
    type(w->txtCredit[1], "100");
    click(w->txtExp[0]);
    const QString group = w->VchHeader.FGroup;
    w->runTool("Save");
    ASSERT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 1"), 2) << ui.prompts().join("|").toStdString();
    const auto storedPrice = [&] {
        auto q = db->prepare("SELECT FPrice FROM GLVch WHERE FNum = 1 AND FEntryID = 0");
        EXPECT_TRUE(q && q->next().valueOr(false));
        return q ? q->getMoney(0) : Money();
    };
    EXPECT_EQ(storedPrice(), Money::units(25));

    open(VoucherMode::Edit, group, 1);
    click(w->txtExp[0]);
    EXPECT_EQ(w->txtPrice->text(), "25.00");
    // An edit elsewhere, saved: the price stays 25.
    type(w->txtExp[1], QStringLiteral("z"));
    click(w->txtExp[0]);
    ui.clearRecords();
    w->runTool("Save");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(storedPrice(), Money::units(25));
}

TEST_F(EntryCellsTest, QuantityTimesPriceGoesToTheDebitOfTheFirstEntryElseTheCredit) {
    open(VoucherMode::New);
    for (int r = 0; r < 2; ++r) {
        type(w->txtExp[r], QStringLiteral("x"));
        type(w->txtAcctID[r], "5502");
        type(w->txtQty, "2");
        type(w->txtPrice, "3");
        click(w->txtExp[r]);
    }
    EXPECT_EQ(w->VchEntries[0].FDebit, Money::units(6));
    EXPECT_TRUE(w->VchEntries[0].FCredit.isZero());
    EXPECT_EQ(w->txtCredit[1]->value(), Money::units(6));
    EXPECT_TRUE(w->txtDebit[1]->value().isZero());
}

TEST_F(EntryCellsTest, NegativePriceRule) {
    db::SetOption(QStringLiteral("GL_VouchWarningNegPrice"), 1);
    open(VoucherMode::New);
    type(w->txtExp[0], QStringLiteral("x"));
    type(w->txtAcctID[0], "5502");
    type(w->txtPrice, "-5");
    EXPECT_EQ(w->txtPrice->text(), "-5");
    click(w->txtExp[0]);
    EXPECT_EQ(w->txtPrice->text(), "5.00");
    // The minus sign of a price goes onto the quantity.
    type(w->txtQty, "3");
    w->txtPrice->setText(QStringLiteral("-5"));
    click(w->txtExp[0]);
    EXPECT_EQ(w->txtQty->text(), "-3");
    // A typed amount shows the price without its sign.
    open(VoucherMode::New);
    type(w->txtExp[0], QStringLiteral("x"));
    type(w->txtAcctID[0], "5502");
    type(w->txtQty, "-4");
    type(w->txtDebit[0], "100");
    EXPECT_EQ(w->txtPrice->text(), "25.00");
}

TEST_F(EntryCellsTest, QuantityDecimalsAndSettlementCode) {
    db::SetOption(QStringLiteral("GL_QtyNum"), 2);
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLSettle (FSettCode, FSettName) VALUES ('ZP', ?)",
                         {QStringLiteral("转账支票")}).ok());
    open(VoucherMode::New);
    type(w->txtExp[0], QStringLiteral("x"));
    type(w->txtAcctID[0], "5502");
    type(w->txtQty, "1.234");
    EXPECT_EQ(w->txtQty->text(), "1.23");
    // A bank account enables the settlement fields.
    open(VoucherMode::New);
    type(w->txtExp[0], QStringLiteral("y"));
    type(w->txtAcctID[0], "100201");
    ASSERT_TRUE(w->lstSettleCode->isEnabled());
    EXPECT_FALSE(w->txtQty->isEnabled());
    w->lstSettleCode->setEditText(QStringLiteral("ZP"));
    EXPECT_EQ(w->CurEntry.FSettleCode, "ZP");
    const int beeps = ui.beeps();
    w->lstSettleCode->setEditText(QStringLiteral("123456789"));
    EXPECT_EQ(ui.beeps(), beeps + 1);
    EXPECT_EQ(w->lstSettleCode->currentText(), "ZP");
    EXPECT_EQ(w->CurEntry.FSettleCode, "ZP");
}

// The field a check code puts the focus on: the currency, rate, foreign
// amount, quantity, price and settlement fields for their own codes.
TEST_F(EntryCellsTest, ErrorCodesFocusTheirOwnField) {
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FQtyAux = 1 WHERE FAcctID = '100201'").ok());
    open(VoucherMode::New);
    startEntry(0, "100201");
    type(w->txtCyID[0], "USD");
    click(w->txtExp[0]);
    ASSERT_TRUE(w->txtFcyAmt[0]->isEnabled());
    ASSERT_TRUE(w->txtQty->isEnabled());
    ASSERT_TRUE(w->lstSettleCode->isEnabled());
    const std::vector<std::pair<int, QWidget*>> targets = {
        {9, w->txtCyID[0]},    {10, w->txtCyID[0]},     {11, w->txtExchRate[0]}, {12, w->txtQty},
        {13, w->txtPrice},     {-2, w->txtQty},         {40, w->lstSettleCode},  {41, w->txtSettleNo},
        {-1, w->txtFcyAmt[0]}, {-7, w->txtFcyAmt[0]},   {25, w->txtExp[0]},      {108, w->txtExp[0]},
        {7, w->txtDebit[0]},   {21, w->txtCredit[0]}};
    for (const auto& [code, widget] : targets)
        EXPECT_EQ(w->ErrorFocusTarget(0, code), widget) << code;
    // -9: the quantity while it is blank, else the price while that is.
    EXPECT_EQ(w->ErrorFocusTarget(0, -9), w->txtQty);
    type(w->txtQty, "2");
    EXPECT_EQ(w->ErrorFocusTarget(0, -9), w->txtPrice);
}

// The settlement method comes from its list: Enter after a bank line's
// amount moves to it, a method that does not exist is refused there with
// the focus kept, and a code typed in another case takes the list's.
TEST_F(EntryCellsTest, SettlementMethodComesFromItsList) {
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLSettle (FSettCode, FSettName) VALUES ('ZP', ?)",
                         {QStringLiteral("转账支票")}).ok());
    open(VoucherMode::New);
    type(w->txtExp[0], QStringLiteral("收货款"));
    type(w->txtAcctID[0], "100201");
    type(w->txtDebit[0], "500");
    QTest::keyClick(w->txtDebit[0], Qt::Key_Return);
    QApplication::processEvents();
    const auto inSettlement = [this] {
        QWidget* f = QApplication::focusWidget();
        return f == w->lstSettleCode || f == w->lstSettleCode->lineEdit();
    };
    ASSERT_TRUE(inSettlement()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    TypeKeys(w->lstSettleCode->lineEdit(), QStringLiteral("收回货款"));
    ui.clearRecords();
    QTest::keyClick(w->lstSettleCode->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("结算方式“收回货款”不存在，请从列表中选择一个结算方式。")});
    EXPECT_TRUE(inSettlement());
    w->lstSettleCode->lineEdit()->selectAll();
    TypeKeys(w->lstSettleCode->lineEdit(), QStringLiteral("zp"));
    ui.clearRecords();
    QTest::keyClick(w->lstSettleCode->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_FALSE(inSettlement());
    EXPECT_EQ(w->lstSettleCode->currentText(), QStringLiteral("ZP"));
    type(w->txtExp[1], QStringLiteral("收货款"));
    type(w->txtAcctID[1], "5501");
    type(w->txtCredit[1], "500");
    w->runTool("Save");
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FAcctID = '100201' AND FSettleCode = 'ZP'"), 1)
        << ui.prompts().join("|").toStdString();
}

// ---------------------------------------------------------------------------
// Entry tools and undo

TEST_F(EntryCellsTest, InsertedEntryIsBlankAndUndoRemovesIt) {
    storeVoucher(1, 5);
    open(VoucherMode::Edit, QStringLiteral("记"), 1);
    const auto before = w->VchEntries;
    click(w->txtExp[3]);
    w->runTool("InsertEnt");
    ASSERT_EQ(w->VchEntries.size(), 6u);
    EXPECT_TRUE(w->VchEntries[3].FAcctID.isEmpty());
    EXPECT_EQ(w->VchEntries[4].FExp, before[3].FExp);
    EXPECT_TRUE(w->NewEntryPending);
    EXPECT_EQ(w->sbEntry->maximum(), 2);  // six entries and the blank row
    QTest::keyClick(w->txtExp[3], Qt::Key_Escape);
    ASSERT_EQ(w->VchEntries.size(), 5u);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(w->VchEntries[i].FExp, before[i].FExp) << i;
    // No tool works while the focus is in the header, and all four are off.
    EXPECT_TRUE(w->bar()->isEnabled(QStringLiteral("Voucher"), QStringLiteral("InsertEnt")));
    click(w->txtDate);
    for (const char* tool : {"InsertEnt", "DeleteEnt", "CopyEnt", "PasteEnt"})
        EXPECT_FALSE(w->bar()->isEnabled(QStringLiteral("Voucher"), QString::fromLatin1(tool))) << tool;
    w->runTool("InsertEnt");
    w->runTool("DeleteEnt");
    EXPECT_EQ(w->VchEntries.size(), 5u);
}

TEST_F(EntryCellsTest, UndoPutsBackTheStoredEntry) {
    storeVoucher(1, 2);
    open(VoucherMode::Edit, QStringLiteral("记"), 1);
    type(w->txtExp[0], QStringLiteral("changed"));
    EXPECT_EQ(w->CurEntry.FExp, "changed");
    QTest::keyClick(w->txtExp[0], Qt::Key_Escape);
    EXPECT_EQ(w->CurEntry.FExp, QStringLiteral("第0条"));
    EXPECT_EQ(w->txtExp[0]->text(), QStringLiteral("第0条"));
    EXPECT_EQ(w->CurEntry.changed, 0);
}

// Esc takes back the field being edited of a voucher that can change; a
// voucher only shown has nothing to take back, and Esc closes its window,
// from a header box as from a cell.
TEST_F(EntryCellsTest, EscClosesAVoucherOnlyShownAndUndoesInOneBeingEdited) {
    storeVoucher(1, 2);
    for (QWidget* (*focus)(frmVoucher&) : {+[](frmVoucher& v) -> QWidget* { return v.txtDate; },
                                            +[](frmVoucher& v) -> QWidget* { return v.txtExp[0]; }}) {
        open(VoucherMode::View, QStringLiteral("记"), 1);
        QWidget* box = focus(*w);
        click(box);
        QTest::keyClick(box, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(w->isVisible());
    }
    open(VoucherMode::Edit, QStringLiteral("记"), 1);
    click(w->txtDate);
    QTest::keyClick(w->txtDate, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
}

TEST_F(EntryCellsTest, DeleteAndPaste) {
    storeVoucher(1, 3);
    open(VoucherMode::Edit, QStringLiteral("记"), 1);
    // Copy entry 0, change it further, paste on the blank row: the copy as
    // it was when copied is appended.
    click(w->txtExp[0]);
    w->runTool("CopyEnt");
    type(w->txtExp[0], QStringLiteral("later"));
    click(w->txtExp[3]);
    w->runTool("PasteEnt");
    ASSERT_EQ(w->VchEntries.size(), 4u);
    EXPECT_EQ(w->VchEntries[3].FExp, QStringLiteral("第0条"));
    EXPECT_EQ(w->VchEntries[3].FID, 0);
    EXPECT_TRUE(w->IsModified());
    // Deleting the last entry leaves the current row on the blank row.
    click(w->txtExp[3]);
    w->runTool("DeleteEnt");
    ASSERT_EQ(w->VchEntries.size(), 3u);
    EXPECT_EQ(w->CurRow, 3);
    EXPECT_TRUE(w->txtAcctID[3]->text().isEmpty());
}

TEST_F(EntryCellsTest, EntriesOfBusinessModulesAreNotDeleted) {
    open(VoucherMode::New);
    for (const char* module : {"IC", "PA"}) {
        auto e = entry("5501", Money::units(1), {});
        e.FModule = QString::fromLatin1(module);
        w->VchEntries = {e, entry("100201", {}, Money::units(1))};
        w->CurRow = 0;
        w->CurEntry = e;
        w->ShowVoucherInWindow(false);
        click(w->txtExp[0]);
        w->SelectCurrentEntry(0);
        w->runTool("DeleteEnt");
        EXPECT_EQ(w->VchEntries.size(), 2u) << module;
    }
}

// A copy of an entry a business module made is the user's own once pasted:
// it can be changed and deleted, and it does not lock the new voucher's
// date, group and number as a fixed-asset entry does.
TEST_F(EntryCellsTest, APastedModuleEntryIsTheUsersOwn) {
    for (const char* module : {"FA", "IC"}) {
        SCOPED_TRACE(module);
        ASSERT_TRUE(db->exec("DELETE FROM GLVch").ok());
        storeVoucher(1, 2, QString::fromLatin1(module));
        open(VoucherMode::Edit, QStringLiteral("记"), 1);
        click(w->txtExp[0]);
        ASSERT_TRUE(w->txtDebit[0]->isReadOnly());
        w->runTool("CopyEnt");
        w->runTool("AddNew");
        ASSERT_EQ(VoucherToOpen.mode, VoucherMode::New);
        click(w->txtExp[0]);
        w->runTool("PasteEnt");
        ASSERT_EQ(w->VchEntries.size(), 1u);
        EXPECT_EQ(w->VchEntries[0].FModule, QString());
        EXPECT_EQ(w->VchEntries[0].FDebit, Money::units(10));
        EXPECT_FALSE(w->txtDebit[0]->isReadOnly());
        EXPECT_FALSE(w->txtAcctID[0]->isReadOnly());
        EXPECT_FALSE(w->HasFixedAssetEntry());
        click(w->txtExp[0]);
        w->runTool("DeleteEnt");
        EXPECT_TRUE(w->VchEntries.empty());
    }
}

// ---------------------------------------------------------------------------
// Moving between vouchers

TEST_F(EntryCellsTest, AuditWalkStopsAtBothEnds) {
    storeVoucher(1, 2);
    storeVoucher(2, 2);
    VoucherToOpen = {};
    VoucherToOpen.mode = VoucherMode::CheckWalk;
    w = std::make_unique<frmVoucher>(*db);
    ASSERT_TRUE(w->loadVoucherWindow());
    w->show();
    ASSERT_EQ(w->VchHeader.FNum, 1);
    // A marker in the window's copy shows whether anything was reloaded.
    w->VchEntries[0].FExp = QStringLiteral("marker");
    w->runTool("Prev");
    EXPECT_EQ(w->VchEntries[0].FExp, "marker");
    EXPECT_EQ(VoucherToOpen.FNum, 1);
    w->runTool("Next");
    EXPECT_EQ(w->VchHeader.FNum, 2);
    w->VchEntries[0].FExp = QStringLiteral("marker");
    w->runTool("Next");
    EXPECT_EQ(w->VchEntries[0].FExp, "marker");
    w->runTool("First");
    EXPECT_EQ(w->VchHeader.FNum, 1);
}

TEST_F(EntryCellsTest, CallerListAnswersTheDirection) {
    storeVoucher(1, 2);
    storeVoucher(2, 2);
    QPushButton caller;
    QStringList asked;
    QObject::connect(&caller, &QPushButton::clicked, [&] {
        const QString direction = caller.property("Tag").toString();
        asked << direction;
        if (direction == QLatin1String("Next") && VoucherToOpen.FNum == 1) {
            VoucherToOpen.FNum = 2;
            caller.setProperty("Tag", QStringLiteral("OK"));
        } else {
            caller.setProperty("Tag", QStringLiteral("EOF"));
        }
    });
    nav = &caller;
    open(VoucherMode::View, QStringLiteral("记"), 1);
    ASSERT_TRUE(w->bar());
    w->runTool("Next");
    EXPECT_EQ(w->VchHeader.FNum, 2);
    const int beeps = ui.beeps();
    w->runTool("Next");
    EXPECT_EQ(ui.beeps(), beeps + 1);
    EXPECT_EQ(w->VchHeader.FNum, 2);
    EXPECT_EQ(asked, (QStringList{"Next", "Next"}));
    // Page Down in the date box is the same command; in a cell it is not.
    click(w->txtDate);
    QTest::keyClick(w->txtDate, Qt::Key_PageDown);
    EXPECT_EQ(asked.size(), 3);
    click(w->txtExp[0]);
    QTest::keyClick(w->txtExp[0], Qt::Key_PageDown);
    EXPECT_EQ(asked.size(), 3);
    // The keys work on the hidden undo button too, where the save and the
    // leave checks park the focus.
    for (const auto& [key, direction] : {std::pair{Qt::Key_Home, "First"}, std::pair{Qt::Key_PageUp, "Prev"},
                                         std::pair{Qt::Key_PageDown, "Next"}, std::pair{Qt::Key_End, "Last"}}) {
        w->btnUndo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w->btnUndo);
        QTest::keyClick(w->btnUndo, key);
        EXPECT_EQ(asked.last(), QString::fromLatin1(direction));
    }
    EXPECT_EQ(asked.size(), 7);
    nav = nullptr;
}

// Runs the go-to command from a new voucher to voucher `number` of period 1
// and reports the mode and key the second window showed.
struct GotoSeen {
    int mode = -1;
    bool gotoMode = false;
    int number = 0;
};

GotoSeen runGoto(frmVoucher& window, int number) {
    GotoSeen seen;
    RunGotoCommand(window, number, [&](frmVoucher& second) {
        seen = {second.mode(), second.VchGotoMode, second.VchHeader.FNum};
        second.close();
    });
    return seen;
}

TEST_F(EntryCellsTest, GotoFromANewVoucherOpensTheChosenOneForEditing) {
    storeVoucher(3, 2);
    open(VoucherMode::New);
    const GotoSeen seen = runGoto(*w, 3);
    EXPECT_EQ(seen.mode, VoucherMode::Edit);
    EXPECT_TRUE(seen.gotoMode);
    EXPECT_EQ(seen.number, 3);
    // This window is left as it was: a new voucher.
    EXPECT_EQ(w->mode(), VoucherMode::New);
}

TEST_F(EntryCellsTest, GotoWithoutTheRightToModifyOpensTheVoucherForViewing) {
    ASSERT_TRUE(AddClerk(*db));
    // He may view and enter vouchers, not change them.
    ASSERT_TRUE(SaveUserAccess(*db, QStringLiteral("clerk"), {{0, 1, 2}, {0, 1, 4}}));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_FALSE(admin::HasAccess(0, 1, 8, false));
    storeVoucher(3, 2);  // prepared by the clerk, so his go-to finds it
    open(VoucherMode::New);
    const GotoSeen seen = runGoto(*w, 3);
    EXPECT_EQ(seen.mode, VoucherMode::View);
    EXPECT_EQ(seen.number, 3);
}

}  // namespace
}  // namespace qb::test
