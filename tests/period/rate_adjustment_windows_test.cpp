// The exchange-rate adjustment's windows, offscreen: the wizard's pages,
// checks and run, the adjustment table and the history with its filter.
#include "tests/period/period_end_fixture.h"
#include "tests/support/widgets.h"
#include "tests/admin/test_set.h"

#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "period/dlgPosting.h"
#include "period/period_end/period_end_support.h"
#include "common/text_helpers.h"
#include "period/period_end/dlgTransfer.h"
#include "period/period_end/frmRateAdj.h"
#include "period/period_end/frmRateAdjHist.h"
#include "period/period_end/wizRateAdj.h"
#include "platform/entry_form/integer_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <functional>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::period {
namespace {

using test::u;

using test::ChildOf;

// Each test of this class starts with one posted foreign balance: account 100202, kept in USD and
// marked for rate adjustment, holds 1000 USD booked at 7.0, that is 7000.00 in the books. At an
// end rate of 7.1 it is worth 7100.00, which gives the difference of 100.00 that many checks below
// expect.
class RateAdjustmentWindows : public test::PeriodEndFixture {
protected:
    void SetUp() override {
        PeriodEndFixture::SetUp();
        addCurrency("USD", 7.0);
        addSubAccount("1002", "100202", u("美元户"));
        changeAccount("100202", [](basedata::AccountRecord& a) {
            a.forCy = "USD";
            a.rateAdj = true;
        });
        // Both sides carry 7000 so that the voucher balances: 1000 USD at 7.0 on the debit side,
        // the same local amount credited to 1001.
        voucher({foreign("100202", "USD", 7.0, Money::units(1000), true, Money::units(7000)),
                 entry("1001", {}, Money::units(7000))});
        // The balance must be posted: with the foreign voucher left unposted, mayOpen refuses the
        // wizard, as the NoForeignCurrency tests show.
        post();
    }
    // Goes through the button itself, so the checks of the current page run as they do for a user.
    // On the last page, page 3, the same button reads 完成 and starts the run.
    void next(wizRateAdj& w) { QTest::mouseClick(ChildOf<QPushButton>(w, "btnNext"), Qt::LeftButton); }
};

TEST_F(RateAdjustmentWindows, TheWizardChecksEachPageAndRunsFromFinish) {
    ASSERT_TRUE(wizRateAdj::mayOpen(*db)) << ui.prompts().join("|").toStdString();
    wizRateAdj w(*db);
    w.show();
    EXPECT_EQ(w.windowTitle(), u("期末调汇"));
    auto* grid = ChildOf<EntryGrid>(w, "grdCy");
    // Grid rows and columns count from 1 here, so row 1 is the only currency. Column 1 holds its
    // code and column 4 the end rate, which starts from the currency's stored rate of 7.
    ASSERT_EQ(grid->rows(), 1);
    EXPECT_EQ(grid->text(1, 1), "USD");
    EXPECT_EQ(grid->text(1, 4), "7");
    EXPECT_TRUE(grid->locked(1, 3));
    next(w);
    EXPECT_EQ(w.page(), 1);
    grid->setText(1, 4, QString());
    next(w);
    // The whole prompt list is compared and this test has not cleared it yet, so the match also
    // shows that opening the wizard and leaving the first page raised no message.
    EXPECT_EQ(ui.prompts(), QStringList({u("期末汇率必须是一个正数。")}));
    EXPECT_EQ(w.page(), 1);
    grid->setText(1, 4, "7.1");
    // Enter on the last rate goes on as 前进 does.
    grid->setFocus();
    // With a single currency, row 1 is also the last one, so Enter has no further rate to move to.
    grid->setActiveCell(1, 4);
    QTest::keyClick(grid, Qt::Key_Return);
    // Lets events queued by the key press run before the page number is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.page(), 2);

    auto* exchange = ChildOf<QLineEdit>(w, "txtExchAc");
    struct Case {
        const char* code;
        const char* message;
    };
    // An empty code and a code that is not a detail account get different messages. 1002 fails the
    // second check because SetUp gave it the sub-account 100202.
    for (const Case& c : {Case{"", "请输入“汇兑损益”科目的代码。"}, Case{"1002", "“汇兑损益”科目必须是一个明细科目。"}}) {
        ui.clearRecords();
        exchange->setText(QString::fromLatin1(c.code));
        next(w);
        EXPECT_EQ(ui.prompts(), QStringList({u(c.message)})) << c.code;
        EXPECT_EQ(w.page(), 2);
    }
    exchange->setText("6603");
    // 6603 has no item class in this test, so its item box stays hidden. The F7 test below gives
    // the account class 2 and finds the box visible.
    EXPECT_FALSE(ChildOf<QLineEdit>(w, "txtObjID")->isVisible());
    next(w);
    EXPECT_EQ(w.page(), 3);
    EXPECT_EQ(ChildOf<QPushButton>(w, "btnNext")->text(), u("完成"));
    // Without a voucher there is nothing for its explanation text to describe, so the text box is
    // disabled. The report box is unticked next, which leaves the run with no output at all.
    ChildOf<QCheckBox>(w, "optGenVch")->setChecked(false);
    EXPECT_FALSE(ChildOf<QLineEdit>(w, "txtVchExp")->isEnabled());
    ChildOf<QCheckBox>(w, "optReport")->setChecked(false);
    ui.clearRecords();
    next(w);
    EXPECT_EQ(ui.prompts(), QStringList({u("您必须选择生成转账凭证或输出汇率调整表。")}));
    // A refused finish must leave the wizard open, so that the two boxes can be ticked again
    // below.
    EXPECT_TRUE(w.isVisible());
    ChildOf<QCheckBox>(w, "optGenVch")->setChecked(true);
    ChildOf<QCheckBox>(w, "optReport")->setChecked(true);
    ui.clearRecords();
    next(w);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.tag(), "Report");
    EXPECT_EQ(w.result().outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    // GLVch holds one row for each entry, so 2 means a single voucher: one line for 100202 and one
    // for the exchange account 6603.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'RA'"), 2);

    // The unposted voucher now refuses the wizard.
    ui.clearRecords();
    EXPECT_FALSE(wizRateAdj::mayOpen(*db));
    EXPECT_EQ(ui.prompts(),
              QStringList({u("本期期末汇率已经进行过调整，必须将上次生成的转账凭证过账或删除后才能重新进行期末调汇。")}));
}

// The end rates reach the run as the currency list holds them: a rate of
// seven decimals left untouched adjusts a balance of a million to the cent
// and stays stored as it was, for this period and the next one's opening;
// a rate of seven decimals can be typed too.
TEST_F(RateAdjustmentWindows, EndRatesGoToTheRunWithEveryDecimal) {
    // The seven decimals show up in the amount: 1,000,000 at 6.8345678 is 6,834,567.80, while a
    // rate cut to 6.8346 would give 6,834,600.00, a difference of 32.20.
    addCurrency("EUR", 6.8345678);
    changeAccount("1012", [](basedata::AccountRecord& a) {
        a.forCy = "EUR";
        a.rateAdj = true;
    });
    voucher({foreign("1012", "EUR", 7.0, Money::units(1000000), true, Money::units(7000000)),
             entry("1001", {}, Money::units(7000000))});
    post();
    wizRateAdj w(*db);
    w.show();
    QApplication::setActiveWindow(&w);
    // The cell editor is looked up further down through QApplication::focusWidget(), which gives a
    // widget only while a window of the program is active. The test therefore waits for activation
    // before it sends keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* grid = ChildOf<EntryGrid>(w, "grdCy");
    ASSERT_EQ(grid->rows(), 2);
    // EUR stands before USD although it was added later. The row numbers used below and the order
    // of the rates in the request depend on this.
    ASSERT_EQ(grid->text(1, 1), "EUR");
    EXPECT_EQ(grid->text(1, 4), "6.8345678");
    next(w);
    grid->setFocus();
    grid->setActiveCell(2, 4);
    // The rate is typed through the cell's editor and not put in with setText, because the editor
    // could limit the decimals that it accepts. F2 opens it and gives it the focus.
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "7.1234567");
    EXPECT_EQ(editor->text(), "7.1234567");
    // Tab ends the edit, and the grid's own text is then read to see that the typed value arrived
    // there uncut.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(grid->text(2, 4), "7.1234567");
    const RateAdjustmentRequest r = w.request();
    ASSERT_EQ(r.rates.size(), 2u);
    // The doubles are compared exactly, with no tolerance: a rate rounded anywhere between the
    // currency list, the grid text and the request would fail here. The EUR rate was never edited,
    // the USD rate was typed.
    EXPECT_EQ(r.rates[0].second, 6.8345678);
    EXPECT_EQ(r.rates[1].second, 7.1234567);

    // Walks from page 1 to page 3 and fills in the exchange account on page 2. The assertion that
    // each click advances exactly one page also ends the loop when a page refuses, since the page
    // number would then never reach 3.
    while (w.page() < 3) {
        if (w.page() == 2)
            ChildOf<QLineEdit>(w, "txtExchAc")->setText("6603");
        const int before = w.page();
        next(w);
        ASSERT_EQ(w.page(), before + 1) << ui.prompts().join("|").toStdString();
    }
    next(w);
    ASSERT_EQ(w.result().outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    auto rate = [&](const char* sql, const char* cy) {
        return db->scalar(QString::fromLatin1(sql), {QString::fromLatin1(cy)})->toDouble();
    };
    EXPECT_EQ(rate("SELECT FEndRate FROM GLCy WHERE FCyID = ?", "EUR"), 6.8345678);
    // The fixture's vouchers lie in period 1, so the row of period 2 holds the next period's
    // opening rate. It must equal the end rate just used.
    EXPECT_EQ(rate("SELECT FBegRate FROM GLRate WHERE FCyID = ? AND FPeriod = 2", "EUR"), 6.8345678);
    EXPECT_EQ(rate("SELECT FEndRate FROM GLCy WHERE FCyID = ?", "USD"), 7.1234567);
    EXPECT_EQ(db->scalar("SELECT FBalAdj FROM GLRateAdj WHERE FAcctID = '1012'")->toMoney().toString(), "6834567.80");
    // 1000 USD at 7.1234567 is 7123.4567, which is stored rounded to the cent as 7123.46.
    EXPECT_EQ(db->scalar("SELECT FBalAdj FROM GLRateAdj WHERE FAcctID = '100202'")->toMoney().toString(), "7123.46");
}

TEST_F(RateAdjustmentWindows, AMultiClassExchangeAccountIsRefused) {
    addItem(1, "C01", u("客户一"));
    // An account with several item classes has classId 0 and the multiClass flag, with the classes
    // given by separate flags, here customer and department.
    changeAccount("1122", [](basedata::AccountRecord& a) {
        a.group = 101;
        a.classId = 0;
        a.multiClass = true;
        a.customer = true;
        a.department = true;
        a.trans = false;
    });
    wizRateAdj w(*db);
    w.show();
    next(w);
    // Two clicks reach page 2 without any input, because the end rate already filled in is a
    // positive number.
    next(w);
    ChildOf<QLineEdit>(w, "txtExchAc")->setText("1122");
    ui.clearRecords();
    next(w);
    EXPECT_EQ(ui.prompts(), QStringList({u("“汇兑损益”科目不能是多核算科目。")}));
    EXPECT_EQ(w.page(), 2);
}

// Stands in for the account look-up window and behaves as if the user had chosen one account and
// confirmed: showModal returns at once, the tag reads OK and the selected node is the code given
// to the constructor.
struct ChosenAccount : db::AccountListWindow {
    explicit ChosenAccount(QString c) : code(std::move(c)) {}
    void setTreeTag(const QString&) override {}
    void showModal() override {}
    QString tag() const override { return QStringLiteral("OK"); }
    QString selectedNodeTag() const override { return code; }
    QString code;
};

// Does the same for the item look-up: it returns at once with the tag OK and reports the class and
// item it was built with. The setters do nothing, so whatever the caller passes in cannot change
// the answer.
struct ChosenItem : db::ItemListWindow {
    ChosenItem(std::int32_t c, QString i) : cls(c), item(std::move(i)) {}
    void setClassID(std::int32_t) override {}
    std::int32_t currClassID() const override { return cls; }
    void setObjectID(const QString&) override {}
    QString objectID() const override { return item; }
    void setNeedDetailObj(bool) override {}
    void setTag(const QString&) override {}
    QString tag() const override { return QStringLiteral("OK"); }
    void setOkCaption(const QString&) override {}
    void addObject() override {}
    void repaintNow() override {}
    void showModal() override {}
    std::int32_t cls;
    QString item;
};

// F7 in the exchange account box and in its item box opens their look-ups.
TEST_F(RateAdjustmentWindows, F7OpensTheLookUpsOfTheExchangeAccountAndItsItem) {
    addItem(2, "D01", u("财务部"));
    // Class 2 on the exchange account makes the wizard ask for an item of that class, here D01.
    changeAccount("6603", [](basedata::AccountRecord& a) { a.classId = 2; });
    db::SetAccountListWindowFactory([](Db&) { return std::make_unique<ChosenAccount>(QStringLiteral("6603")); });
    db::SetItemListWindowFactory([](Db&) { return std::make_unique<ChosenItem>(2, QStringLiteral("D01")); });
    wizRateAdj w(*db);
    w.show();
    next(w);
    next(w);
    ASSERT_EQ(w.page(), 2);
    auto* exchange = ChildOf<QLineEdit>(w, "txtExchAc");
    // The box is emptied first, so the code found in it afterwards can only have come from the
    // look-up.
    exchange->clear();
    QTest::keyClick(exchange, Qt::Key_F7);
    EXPECT_EQ(exchange->text(), "6603");
    auto* item = ChildOf<QLineEdit>(w, "txtObjID");
    // The item box appears as a result of the account filled in by F7, without a further click. A
    // key press on a hidden box would prove nothing, hence the assertion.
    ASSERT_TRUE(item->isVisible());
    QTest::keyClick(item, Qt::Key_F7);
    EXPECT_EQ(item->text(), "D01");
    db::SetAccountListWindowFactory({});
    db::SetItemListWindowFactory({});
    ui.clearRecords();
    next(w);
    EXPECT_EQ(w.page(), 3) << ui.prompts().join("|").toStdString();
}

TEST_F(RateAdjustmentWindows, TheTableListsTheRunWithItsTotalLine) {
    RateAdjustmentRequest r;
    r.rates = {{"USD", 7.1}};
    r.exchangeAccount = "6603";
    r.summary = u("结转汇兑损益");
    // The run is called directly, without the wizard. The table window below receives only the
    // database, so it has to find the result in what the run stored.
    ASSERT_EQ(AdjustExchangeRates(*db, r).outcome, RunOutcome::Done);
    frmRateAdj t(*db);
    EXPECT_EQ(t.windowTitle(), u("汇率调整表"));
    LedgerGrid& g = t.screenGrid();
    // Two rows follow the heading: the one adjusted account and the total. The first data row is
    // therefore fixedRows() + 1 and the last is rows().
    ASSERT_EQ(g.rows(), g.fixedRows() + 2);
    // A detail row separates its cells with the null character. The last three amounts are the
    // balance before, 1000 at 7.1 after, and the difference: 7100 - 7000 = 100.
    const QStringList line = t.ProvideRateAdjustmentRow(g.fixedRows() + 1, nullptr).split(QChar(QChar::Null));
    EXPECT_EQ(line.mid(0, 8), QStringList({"100202", u("银行存款 - 美元户"), "USD", "7.1", "1000.0000", "7000.0000",
                                          "7100.0000", "100.0000"}));
    QColor back;
    const QString total = t.ProvideRateAdjustmentRow(g.rows(), &back);
    // The total line begins with its separator, so splitting it at the bar yields an empty cell 0
    // and puts the three amounts in cells 5, 6 and 7, the same positions as in a detail row.
    EXPECT_EQ(total, u("|　　　　合计||||7000.0000|7100.0000|100.0000|"));
    EXPECT_EQ(back, QColor(255, 255, 192));
}

TEST_F(RateAdjustmentWindows, TheHistoryListsSubtotalsAndTotalsAndOpensTheVoucher) {
    RateAdjustmentRequest r;
    r.rates = {{"USD", 7.1}};
    r.exchangeAccount = "6603";
    r.summary = u("结转汇兑损益");
    ASSERT_EQ(AdjustExchangeRates(*db, r).outcome, RunOutcome::Done);
    auto* filter = new dlgRateAdjHistFilter(*db);
    frmRateAdjHist h(*db, filter);
    EXPECT_EQ(filter->txtPeriodFrom->value(), 1);
    filter->lstCy->setCurrentIndex(1);  // USD alone
    h.LoadRateHistoryRows();
    LedgerGrid& g = h.screenGrid();
    // One detail row, the subtotal below it and the grand total make three rows after the heading.
    ASSERT_EQ(g.rows(), g.fixedRows() + 3);
    EXPECT_TRUE(g.colHidden(7));
    EXPECT_TRUE(g.colHidden(2));
    const QStringList detail = h.ProvideRateHistoryRow(g.fixedRows() + 1, nullptr).split(QChar(QChar::Null));
    EXPECT_EQ(detail.mid(0, 5), QStringList({"1", u("转"), "1", u("转-1"), "100202"}));
    // Cells 7 to 12 are the foreign balance, the old rate and amount, the new rate and amount, and
    // the difference.
    EXPECT_EQ(detail.mid(7, 6), QStringList({"1000.0000", "7", "7000.0000", "7.1", "7100.0000", "100.0000"}));
    const QStringList sub = h.ProvideRateHistoryRow(g.fixedRows() + 2, nullptr).split(QChar(QChar::Null));
    EXPECT_EQ(sub.value(5), u("    小  计"));
    EXPECT_EQ(sub.value(12), "100.0000");
    // Unlike the detail and subtotal rows, the grand total is split at the bar. The difference is
    // in cell 12 in all three kinds of row.
    const QStringList total = h.ProvideRateHistoryRow(g.rows(), nullptr).split('|');
    EXPECT_EQ(total.value(12), "100.0000");

    // A period range without rows: the heading only.
    filter->txtPeriodFrom->setValue(2);
    filter->txtPeriodTo->setValue(2);
    h.LoadRateHistoryRows();
    EXPECT_EQ(g.rows(), g.fixedRows());
}

// Coming back to the history window reads the history again: the rows of
// a voucher deleted meanwhile are gone.
TEST_F(RateAdjustmentWindows, TheHistoryReadsItsRowsAgainWhenActivated) {
    RateAdjustmentRequest r;
    r.rates = {{"USD", 7.1}};
    r.exchangeAccount = "6603";
    r.summary = u("结转汇兑损益");
    ASSERT_EQ(AdjustExchangeRates(*db, r).outcome, RunOutcome::Done);
    QMainWindow frame;
    auto* mdi = new QMdiArea;
    frame.setCentralWidget(mdi);
    frame.resize(1000, 700);
    // An empty second window gives the area something else to activate, so that the history can
    // lose the activation and get it back.
    QMdiSubWindow* other = mdi->addSubWindow(new QWidget);
    frame.show();
    auto* filter = new dlgRateAdjHistFilter(*db);
    // Created on the heap because the sub-window that addSubWindow makes takes ownership of it,
    // and it is destroyed together with the frame.
    auto* h = new frmRateAdjHist(*db, filter);
    QMdiSubWindow* sub = mdi->addSubWindow(h);
    h->LoadRateHistoryRows();
    sub->show();
    mdi->setActiveSubWindow(sub);
    LedgerGrid& g = h->screenGrid();
    ASSERT_EQ(g.rows(), g.fixedRows() + 3);
    mdi->setActiveSubWindow(other);
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("转"), 1, true, false, true, true)) << ui.prompts().join("|").toStdString();
    // Deleting the voucher removed its history row from the database as well. The check after it
    // finds the old rows still in the grid, which shows that the rereading comes from the
    // activation and not from the deletion.
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLRateAdjHist"), 0);
    EXPECT_EQ(g.rows(), g.fixedRows() + 3);
    mdi->setActiveSubWindow(sub);
    EXPECT_EQ(g.rows(), g.fixedRows());
}

// 过滤 cancelled after the period was changed in the dialog: 刷新 and the
// next activation list the periods last confirmed, under their captions;
// a confirmed 过滤 takes the new periods.
TEST_F(RateAdjustmentWindows, TheHistoryKeepsTheFilterLastConfirmed) {
    RateAdjustmentRequest r;
    r.rates = {{"USD", 7.1}};
    r.exchangeAccount = "6603";
    r.summary = u("结转汇兑损益");
    ASSERT_EQ(AdjustExchangeRates(*db, r).outcome, RunOutcome::Done);
    // The dialog is modal and blocks its caller, so this must be called before the dialog is
    // opened: the zero timer then fires inside the dialog's own event loop, sets both periods and
    // presses the button.
    const auto pressInDialog = [](const char* button, int period) {
        QTimer::singleShot(0, [button, period] {
            auto* d = qobject_cast<dlgRateAdjHistFilter*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            d->txtPeriodFrom->setValue(period);
            d->txtPeriodTo->setValue(period);
            ChildOf<QPushButton>(*d, button)->click();
        });
    };
    QMainWindow frame;
    auto* mdi = new QMdiArea;
    frame.setCentralWidget(mdi);
    frame.resize(1000, 700);
    QMdiSubWindow* other = mdi->addSubWindow(new QWidget);
    frame.show();
    auto* filter = new dlgRateAdjHistFilter(*db);
    pressInDialog("btnOK", 1);
    // Confirming period 1 here gives the window a confirmed filter to fall back on after the
    // cancel below.
    ASSERT_TRUE(filter->run());
    auto* h = new frmRateAdjHist(*db, filter);
    QMdiSubWindow* sub = mdi->addSubWindow(h);
    h->LoadRateHistoryRows();
    sub->show();
    mdi->setActiveSubWindow(sub);
    LedgerGrid& g = h->screenGrid();
    ASSERT_EQ(g.rows(), g.fixedRows() + 3);
    const QString caption = h->periodLabel()->text();

    pressInDialog("btnCancel", 2);
    EXPECT_TRUE(h->Bar_Click("Filter"));
    ASSERT_EQ(filter->txtPeriodFrom->value(), 2);  // the cancelled edit stays in the dialog
    // The dialog's boxes now say 2, a period without rows. Three rows and the old caption are
    // possible only if the refresh uses the confirmed periods and not the boxes.
    EXPECT_TRUE(h->Bar_Click("Refresh"));
    EXPECT_EQ(g.rows(), g.fixedRows() + 3);
    EXPECT_EQ(h->periodLabel()->text(), caption);
    // Leaving the window and returning triggers the rereading on activation, which must keep to
    // the confirmed periods too.
    mdi->setActiveSubWindow(other);
    mdi->setActiveSubWindow(sub);
    EXPECT_EQ(g.rows(), g.fixedRows() + 3);

    pressInDialog("btnOK", 2);
    EXPECT_TRUE(h->Bar_Click("Filter"));
    EXPECT_EQ(g.rows(), g.fixedRows());
    EXPECT_NE(h->periodLabel()->text(), caption);
}

TEST_F(RateAdjustmentWindows, TheCommandsAreRegistered) {
    RegisterPeriodCommands();
    struct Case {
        const char* name;
        const char* group;
        const char* caption;
    };
    for (const Case& c : {Case{"mnuWRateAdj", "Account", "期末调汇"}, Case{"mnuWAdminRateAdjHist", "MAIN", "调汇历史记录"},
                          Case{"mnuWTransfer", "Account", "结转损益"}}) {
        const auto* command = common::FindNavigatorCommand(QString::fromLatin1(c.name));
        // A command that is not registered comes back as a null pointer, so this has to stop the
        // test before the fields are read.
        ASSERT_TRUE(command) << c.name;
        EXPECT_EQ(command->group, QString::fromLatin1(c.group));
        EXPECT_EQ(command->caption, u(c.caption));
    }
}

}  // namespace
}  // namespace qb::period

namespace qb::period {
namespace {

// The plain fixture without the USD account and balance of the class above, for the cases in which
// the wizard must refuse to open.
class NoForeignCurrency : public test::PeriodEndFixture {};

TEST_F(NoForeignCurrency, TheWizardDoesNotOpen) {
    EXPECT_FALSE(wizRateAdj::mayOpen(*db));
    EXPECT_EQ(ui.prompts(), QStringList({QString::fromUtf8("贵公司没有外币业务，没有必要进行期末调汇。")}));
}

// With a foreign currency but no posted foreign balance the wizard does not
// open either; foreign business still in an unposted voucher is named as
// such.
TEST_F(NoForeignCurrency, AnUnpostedForeignVoucherIsNamedAsUnposted) {
    addCurrency("USD", 7.0);
    addSubAccount("1002", "100202", u("美元户"));
    changeAccount("100202", [](basedata::AccountRecord& a) {
        a.forCy = "USD";
        a.rateAdj = true;
    });
    ui.clearRecords();
    EXPECT_FALSE(wizRateAdj::mayOpen(*db));
    // The expected text goes through the same wrapping at 34 as the message shown, since the line
    // breaks are part of the prompt. The currency and the marked account now exist, so the reason
    // is the missing balance and no longer the missing currency.
    EXPECT_EQ(ui.prompts(), QStringList({common::WrapText(u("本期没有外币业务，没有必要进行期末调汇。"), 34)}));
    voucher({foreign("100202", "USD", 7.0, Money::units(100), true, Money::units(700)), entry("1001", {}, Money::units(700))});
    ui.clearRecords();
    EXPECT_FALSE(wizRateAdj::mayOpen(*db));
    EXPECT_EQ(ui.prompts(), QStringList({common::WrapText(u(kRateAdjUnpostedText), 34)}));
    post();
    ui.clearRecords();
    EXPECT_TRUE(wizRateAdj::mayOpen(*db)) << ui.prompts().join("|").toStdString();
}

}  // namespace
}  // namespace qb::period

namespace qb::period {
namespace {

// A clerk of the ordinary users' group, made through the users window's
// rules: none of the three commands opens anything.
class PeriodEndRights : public test::PeriodEndFixture {};

TEST_F(PeriodEndRights, TheCommandsRefuseAUserWithoutTheirRight) {
    ASSERT_TRUE(test::AddClerk(*db));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    // The clerk's logon opens the file anew, so the fixture's pointer is set to the current
    // database before it is used again.
    db = db::CurrentDb();
    // A wizard that opened by mistake would wait for a user: closed here.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    // The timer repeats every 500 ms and also runs inside the event loop of a modal window, so
    // each of the three commands is covered.
    guard.start(500);
    for (auto open : {std::function<void()>(OpenProfitLossTransfer), std::function<void()>(OpenRateAdjustment),
                      std::function<void()>([] { OpenRateAdjustmentHistory(true); })}) {
        ui.clearRecords();
        open();
        EXPECT_EQ(ui.boxes().size(), 1u);  // the refusal, nothing after it
    }
    // Neither the profit and loss transfer nor the rate adjustment may have left a voucher behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule IN ('GL', 'RA')"), 0);
}

}  // namespace
}  // namespace qb::period

namespace qb::period {
namespace {

// A receivable account of one item class: each customer's balance is a row
// of its own, and the table shows the account code followed by the item.
TEST_F(RateAdjustmentWindows, ASingleClassAccountIsAdjustedPerItem) {
    addItem(1, "C05", u("客户五"));
    changeAccount("1122", [](basedata::AccountRecord& a) {
        a.group = 101;
        a.trans = false;
        a.forCy = "USD";
        a.rateAdj = true;
    });
    // 200 USD at 7.0 is 1400.00. At 7.1 it is 1420.00, so this customer's adjustment is 20.00.
    voucher::VoucherEntry e = foreign("1122", "USD", 7.0, Money::units(200), true, Money::units(1400));
    e.FClsID = 1;
    e.FObjID = "C05";
    voucher({e, entry("1001", {}, Money::units(1400))});
    post();
    RateAdjustmentRequest r;
    r.rates = {{"USD", 7.1}};
    r.exchangeAccount = "6603";
    r.summary = u("结转汇兑损益");
    const RateAdjustmentResult done = AdjustExchangeRates(*db, r);
    ASSERT_EQ(done.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    // The gain on this account is booked as a credit of -20 and not as a debit of 20. The entry
    // names the customer twice, as the item of class 1 and in the customer column.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'RA' AND FAcctID = '1122' AND FClsID = 1 "
                    "AND FObjID = 'C05' AND FCustID = 'C05' AND FCredit = ?",
                    {-Money::units(20)}),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLRateAdjHist WHERE FAcctID = '1122' AND FClsID = 1 AND FObjID = 'C05'"), 1);
    frmRateAdj t(*db);
    const QStringList lines = {t.ProvideRateAdjustmentRow(t.screenGrid().fixedRows() + 1, nullptr),
                               t.ProvideRateAdjustmentRow(t.screenGrid().fixedRows() + 2, nullptr)};
    // The check does not depend on which of the two accounts comes first. The null character after
    // 1122C05 makes sure that the cell ends with the item code.
    EXPECT_TRUE(lines[0].startsWith("100202") || lines[1].startsWith("100202"));
    EXPECT_TRUE(lines[0].startsWith("1122C05" + QString(QChar::Null)) || lines[1].startsWith("1122C05" + QString(QChar::Null)))
        << lines.join("|").toStdString();
}

}  // namespace
}  // namespace qb::period

namespace qb::period {
namespace {

// The table and the history add their rows into the totals rounded only
// where the set keeps whole units, by the same reading of FVchNeedDecimal as
// the run: a stored null (a file whose switch was never filled in) keeps
// decimals, so the run books 123.40 and the total lines must say 123.40,
// not 123.00.
TEST_F(RateAdjustmentWindows, TotalsKeepTheDecimalsTheRunBooked) {
    struct Case {
        const char* name;
        Value setting;
        const char* after, *difference;
    };
    // 1000 USD at 7.1234 is 7123.40, a difference of 123.40 from 7000.00. Only the explicit false
    // rounds these to 7123 and 123; null gives the same figures as true.
    const Case cases[] = {{"unset", Value::null(), "7123.4000", "123.4000"},
                          {"decimals", Value(true), "7123.4000", "123.4000"},
                          {"whole units", Value(false), "7123.0000", "123.0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is stored before the run because both the run and the windows opened after
        // it have to work from the same value.
        setPref("FVchNeedDecimal", c.setting);
        RateAdjustmentRequest r;
        r.rates = {{"USD", 7.1234}};
        r.exchangeAccount = "6603";
        r.summary = u("结转汇兑损益");
        const RateAdjustmentResult done = AdjustExchangeRates(*db, r);
        ASSERT_EQ(done.outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();

        frmRateAdj t(*db);
        LedgerGrid& g = t.screenGrid();
        ASSERT_EQ(g.rows(), g.fixedRows() + 2);
        const QStringList row = t.ProvideRateAdjustmentRow(g.fixedRows() + 1, nullptr).split(QChar(QChar::Null));
        const QStringList total = t.ProvideRateAdjustmentRow(g.rows(), nullptr).split('|');
        EXPECT_EQ(row.value(6).toStdString(), c.after);
        EXPECT_EQ(total.value(6).toStdString(), c.after);
        EXPECT_EQ(row.value(7).toStdString(), c.difference);
        EXPECT_EQ(total.value(7).toStdString(), c.difference);

        auto* filter = new dlgRateAdjHistFilter(*db);
        frmRateAdjHist h(*db, filter);
        h.LoadRateHistoryRows();
        LedgerGrid& hg = h.screenGrid();
        // Three rows in every round, not more each time, because the deletion at the end of the
        // loop also takes away the history row of that round.
        ASSERT_EQ(hg.rows(), hg.fixedRows() + 3);
        const QStringList detail = h.ProvideRateHistoryRow(hg.fixedRows() + 1, nullptr).split(QChar(QChar::Null));
        const QStringList sub = h.ProvideRateHistoryRow(hg.fixedRows() + 2, nullptr).split(QChar(QChar::Null));
        const QStringList sum = h.ProvideRateHistoryRow(hg.rows(), nullptr).split('|');
        EXPECT_EQ(detail.value(11).toStdString(), c.after);
        EXPECT_EQ(sub.value(11).toStdString(), c.after);
        EXPECT_EQ(sub.value(12).toStdString(), c.difference);
        EXPECT_EQ(sum.value(11).toStdString(), c.after);
        EXPECT_EQ(sum.value(12).toStdString(), c.difference);

        // The next case runs again on the same balance.
        ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, done.group, done.number, true, false, true, true))
            << ui.prompts().join("|").toStdString();
        ui.clearRecords();
    }
}

// The table window's 调汇历史记录 asks the history's own right, as the
// navigator's command does: a clerk who may run the adjustment but not
// read its history gets the refusal, and no history window is launched.
TEST_F(RateAdjustmentWindows, TheHistoryFromTheTableAsksItsRight) {
    RateAdjustmentRequest r;
    r.rates = {{"USD", 7.1}};
    r.exchangeAccount = "6603";
    r.summary = u("结转汇兑损益");
    ASSERT_EQ(AdjustExchangeRates(*db, r).outcome, RunOutcome::Done);
    ASSERT_TRUE(test::AddClerk(*db));
    ASSERT_TRUE(test::SaveUserAccess(*db, QStringLiteral("clerk"), {{0, 2, 16}}));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    // These two checks secure the premise: the clerk holds the right granted above but not the one
    // for the history, so a refusal below can only concern the history.
    ASSERT_TRUE(admin::HasAccess(0, 2, 16, false));
    ASSERT_FALSE(admin::HasAccess(110, 13, 2, false));

    QStringList launched;
    // A recorder replaces the launcher for the click. It notes the window's name and returns
    // Cancelled, so even a wrongly allowed command opens nothing. The previous launcher is put
    // back before the assertion that could end the test early.
    const common::WindowLauncher old = common::InstallWindowLauncher([&](const common::LaunchPlan& plan) {
        launched << plan.windowName;
        return common::LaunchOutcome::Cancelled;
    });
    frmRateAdj t(*db);
    ui.clearRecords();
    // The click counts as handled even though the command is refused. The refusal shows only in
    // the prompt and in the empty launch list.
    EXPECT_TRUE(t.Bar_Click(QStringLiteral("RateAdjHist")));
    common::InstallWindowLauncher(old);
    EXPECT_TRUE(launched.isEmpty()) << launched.join("|").toStdString();
    ASSERT_EQ(ui.prompts().size(), 1) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts().first().startsWith(u("没有权限"))) << ui.prompts().first().toStdString();
}

}  // namespace
}  // namespace qb::period
