// Budgets: the save of GLBudget rows (own currency, base twin, all
// currencies) and the budget window, on FormulaFixture's set (2024 period
// 1 of 12; 1001 is a balance account ending period 1 at 600; 6602 is a
// parent of 660201, whose posted debit in period 1 is 200).

#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "basedata/account_maintenance.h"
#include "basedata/currency_maintenance.h"
#include "basedata/dlgListAcct.h"
#include "common/coded_list_widgets.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "period/posting_run.h"
#include "period/year_end.h"
#include "platform/entry_grid/entry_grid.h"
#include "reports/budget/budget_store.h"
#include "reports/budget/dlgBudget.h"
#include "reports/warnings/warning_commands.h"
#include "tests/reports/formula_fixture.h"
#include "tests/admin/test_set.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace qb::test {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

std::vector<reports::BudgetPeriod> Budget(std::initializer_list<std::pair<int, double>> amounts, int periods = 12) {
    std::vector<reports::BudgetPeriod> rows(static_cast<std::size_t>(periods));
    for (const auto& [p, amount] : amounts)
        rows[std::size_t(p - 1)].budget = *Money::fromDouble(amount);
    return rows;
}

}  // namespace

class BudgetTest : public FormulaFixture {
protected:
    void SetUp() override {
        FormulaFixture::SetUp();
        if (HasFailure())
            return;
        basedata::CurrencyRecord usd;
        usd.code = QStringLiteral("USD");
        usd.name = u("美元");
        usd.rate = 8.27;
        usd.oper = QStringLiteral("*");
        ASSERT_TRUE(basedata::AddCurrency(*db, usd).ok());
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID = '1002'").ok());
    }
    // FBudget of the period-1 row of 1002 in a currency; -1 when missing.
    double row(const char* currency, bool base, int period = 1) {
        auto v = db->scalar("SELECT FBudget FROM GLBudget WHERE FPeriod = ? AND FAcctID = '1002' AND FClsID = 0 AND "
                            "FObjID = '*' AND FCyID = ? AND FBase = ?",
                            {period, QString::fromLatin1(currency), base});
        return v && !v->isEmpty() ? v->toMoney().toDouble() : -1;
    }
    reports::BudgetScope scope(const char* currency) {
        reports::BudgetScope s;
        s.account = QStringLiteral("1002");
        s.currency = QString::fromLatin1(currency);
        return s;
    }
};

TEST_F(BudgetTest, SaveWritesOwnBaseAndAllCurrencyRowsByDifference) {
    struct Step {
        const char* currency;
        double rate;
        double amount;
        double own, base, all;
    } steps[] = {
        {"USD", 8.27, 1000, 1000, 8270, 8270},   // own row, its base twin, "*" raised by 8270
        {"USD", 8.30, 1000, 1000, 8300, 8300},   // again at another rate: "*" moves by 30
        {"RMB", 1, 500, 500, -1, 8800},          // base currency: no twin
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(reports::SaveBudget(*db, scope(s.currency), s.rate, Budget({{1, s.amount}})).ok()) << s.currency;
        EXPECT_EQ(row(s.currency, false), s.own) << s.currency << s.rate;
        EXPECT_EQ(row(s.currency, true), s.base) << s.currency << s.rate;
        EXPECT_EQ(row("*", false), s.all) << s.currency << s.rate;
    }
    // Every period is written, zeros too.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLBudget WHERE FCyID = 'USD' AND FBase = 0")->toInt(), 12);
    EXPECT_EQ(row("USD", false, 7), 0);

    // A rate of 0 is refused before anything is written; "*" is read-only.
    EXPECT_FALSE(reports::SaveBudget(*db, scope("USD"), 0, Budget({{1, 5}})).ok());
    EXPECT_FALSE(reports::SaveBudget(*db, scope("*"), 1, Budget({{1, 5}})).ok());
    EXPECT_EQ(row("USD", false), 1000);

    // A failure at the "*" row rolls the whole save back.
    ASSERT_TRUE(db->exec("CREATE TRIGGER fail_all BEFORE UPDATE ON GLBudget WHEN NEW.FCyID = '*' AND NEW.FPeriod = 3 "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .ok());
    EXPECT_FALSE(reports::SaveBudget(*db, scope("USD"), 8.30, Budget({{1, 2000}, {3, 10}})).ok());
    EXPECT_EQ(row("USD", false), 1000);
    EXPECT_EQ(row("USD", true), 8300);
    EXPECT_EQ(row("*", false), 8800);
}

TEST_F(BudgetTest, ChildSumsAndDifferingPeriods) {
    reports::BudgetScope child;
    child.account = QStringLiteral("660201");
    child.currency = QStringLiteral("RMB");
    ASSERT_TRUE(reports::SaveBudget(*db, child, 1, Budget({{1, 100}, {2, 200}, {5, 50}})).ok());
    const auto parent = reports::ReadBudgetAccount(*db, QStringLiteral("6602"));
    ASSERT_TRUE(parent);
    reports::BudgetScope s;
    s.account = QStringLiteral("6602");
    s.currency = QStringLiteral("RMB");
    const auto sums = reports::SumChildBudgets(*db, *parent, s, 12);
    ASSERT_TRUE(sums);
    EXPECT_EQ(reports::DifferingPeriods(Budget({{1, 100}, {2, 201}, {5, 0}}), *sums), u("2、5"));
    EXPECT_EQ(reports::DifferingPeriods(Budget({{1, 100}, {2, 200}, {5, 50}}), *sums), QString());
}

TEST_F(BudgetTest, WindowOfABalanceAccountAndTheCompositeCurrency) {
    ASSERT_TRUE(reports::SaveBudget(*db, scope("USD"), 8.27, Budget({{1, 1000}})).ok());
    reports::dlgBudget w(*db, QStringLiteral("1002"));
    using reports::BudgetCol::Adjust;
    using reports::BudgetCol::Budget;
    EXPECT_TRUE(w.windowTitle().startsWith(u("科目预算 - 余额："))) << w.windowTitle().toStdString();
    EXPECT_EQ(w.grid->rows(), 13);
    for (int c = reports::BudgetCol::LastActual; c <= Adjust; ++c)
        EXPECT_EQ(w.grid->text(13, c), QStringLiteral("----")) << c;
    // The last entry is "(综合本位币)": budget and adjustment locked, yellow,
    // and "确定" writes nothing.
    ASSERT_GE(w.lstCy->count(), 3);
    EXPECT_TRUE(w.lstCy->itemText(w.lstCy->count() - 1).contains(u("(综合本位币)")));
    w.lstCy->setCurrentIndex(w.lstCy->count() - 1);
    EXPECT_EQ(w.currency(), QStringLiteral("*"));
    EXPECT_TRUE(w.grid->locked(1, Budget));
    EXPECT_TRUE(w.grid->locked(5, Adjust));
    EXPECT_EQ(w.grid->mark(1, Budget), 1);
    EXPECT_EQ(w.grid->text(1, Budget), QStringLiteral("8270.00"));
    EXPECT_FALSE(w.btnSummary->isVisibleTo(&w));
    const int before = db->scalar("SELECT total_changes()")->toInt();
    w.btnOK->click();
    EXPECT_EQ(db->scalar("SELECT total_changes()")->toInt(), before);
}

TEST_F(BudgetTest, WindowActualsRepeatForABalanceAccountAndAutoBudget) {
    reports::dlgBudget w(*db, QStringLiteral("1001"));
    using reports::BudgetCol::Actual;
    // Period 1 is current: later periods repeat its actual balance.
    EXPECT_EQ(w.grid->text(1, Actual), QStringLiteral("600.00"));
    EXPECT_EQ(w.grid->text(12, Actual), QStringLiteral("600.00"));
    // Last year's actual of period 12 was 800 (1001 debit): 110 % fills the budget.
    EXPECT_EQ(w.grid->text(12, reports::BudgetCol::LastActual), QStringLiteral("800.00"));
    w.autoBudget(reports::BudgetCol::LastActual, 110, 1, 13);
    EXPECT_EQ(w.grid->text(12, reports::BudgetCol::Budget), QStringLiteral("880.00"));
    EXPECT_EQ(w.grid->text(1, reports::BudgetCol::Budget), QStringLiteral("0.00"));
    EXPECT_TRUE(w.gridChanged());
    w.btnOK->click();
    EXPECT_EQ(db->scalar("SELECT FBudget FROM GLBudget WHERE FPeriod = 12 AND FAcctID = '1001' AND FCyID = 'RMB'")
                  ->toMoney()
                  .toDouble(),
              880);
}

// The actual column shows the figure the caption names: a credit-side cost
// account its credit amount (not minus its debit), a debit-side one its
// debit amount, an off-balance account its balance (as every balance
// account, repeated into later periods and without a total).
TEST_F(BudgetTest, ActualsOfCostAndOffBalanceAccountsAreTheFiguresTheCaptionNames) {
    for (const auto& [code, dc] : {std::pair{"9001", "D"}, std::pair{"9002", "C"}}) {
        basedata::AccountRecord a = basedata::ProposeChildAccount(*db, QString());
        a.code = QString::fromLatin1(code);
        a.name = u("代管物资") + a.code;
        a.group = 600;
        a.dc = QString::fromLatin1(dc);
        const auto added = basedata::AddAccount(*db, a);
        ASSERT_TRUE(added.ok()) << code << " " << added.error().text.toStdString();
    }
    saveVoucher(1, 31, {entry("5402", 50, 0), entry("5402", 0, 300), entry("5401", 70, 0), entry("1001", 180, 0)});
    saveVoucher(1, 32, {entry("9001", 500, 0), entry("9002", 0, 500)});
    post();
    const struct {
        const char* account;
        const char* figure;
        const char* period1;
        const char* period12;
        const char* total;
    } cases[] = {
        {"5402", "贷方发生额", "300.00", "0.00", "300.00"},
        {"5401", "借方发生额", "70.00", "0.00", "70.00"},
        {"9001", "余额", "500.00", "500.00", "----"},
        {"9002", "余额", "500.00", "500.00", "----"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        reports::dlgBudget w(*db, QString::fromLatin1(c.account));
        EXPECT_TRUE(w.windowTitle().startsWith(u("科目预算 - ") + u(c.figure) + u("："))) << w.windowTitle().toStdString();
        using reports::BudgetCol::Actual;
        EXPECT_EQ(w.grid->text(1, Actual), QString::fromLatin1(c.period1));
        EXPECT_EQ(w.grid->text(12, Actual), QString::fromLatin1(c.period12));
        EXPECT_EQ(w.grid->text(13, Actual), QString::fromLatin1(c.total));
    }
}

// The 合计 row of a profit-and-loss account follows what is typed, not only
// what was stored when the window opened.
TEST_F(BudgetTest, TheTotalRowFollowsTypedBudgets) {
    reports::dlgBudget w(*db, QStringLiteral("660201"));
    using reports::BudgetCol::Adjust;
    using reports::BudgetCol::Budget;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.grid->text(13, Budget), QStringLiteral("0.00"));
    auto type = [](const char* keys) {
        for (const char* k = keys; *k; ++k)
            QTest::keyClick(QApplication::focusWidget(), *k);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    w.grid->setActiveCell(1, Budget);
    w.grid->setFocus();
    type("100");
    EXPECT_EQ(w.grid->activeRow(), 2);
    type("250.5");
    EXPECT_EQ(w.grid->text(13, Budget), QStringLiteral("350.50"));
    EXPECT_EQ(w.grid->text(13, Adjust), QStringLiteral("0.00"));
    // The automatic budget too: this year's actual (200 in period 1) at 50 %.
    w.autoBudget(reports::BudgetCol::Actual, 50, 1, 1);
    EXPECT_EQ(w.grid->text(13, Budget), QStringLiteral("350.50"));
    EXPECT_EQ(w.grid->text(1, Budget), QStringLiteral("100.00"));
    w.autoBudget(reports::BudgetCol::Actual, 100, 1, 1);
    EXPECT_EQ(w.grid->text(13, Budget), QStringLiteral("450.50"));
}

// F12 pastes a number from the clipboard into the active cell also while no
// edit is open (before, only an open editor took it), and the total follows;
// this year's actual, a locked cell, takes none.
TEST_F(BudgetTest, F12PastesIntoTheActiveCellWithoutAnOpenEdit) {
    reports::dlgBudget w(*db, QStringLiteral("660201"));
    using reports::BudgetCol::Actual;
    using reports::BudgetCol::Budget;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QGuiApplication::clipboard()->setText(QStringLiteral("123.45"));
    w.grid->setActiveCell(2, Budget);
    w.grid->setFocus();
    ASSERT_FALSE(w.grid->editMode());
    QTest::keyClick(w.grid, Qt::Key_F12);
    EXPECT_FALSE(w.grid->editMode());
    EXPECT_EQ(w.grid->text(13, Budget), QStringLiteral("123.45"));
    const QString actual = w.grid->text(2, Actual);
    w.grid->setActiveCell(2, Actual);
    QTest::keyClick(w.grid, Qt::Key_F12);
    EXPECT_EQ(w.grid->text(2, Actual), actual);
    w.btnOK->click();
    EXPECT_EQ(db->scalar("SELECT FBudget FROM GLBudget WHERE FPeriod = 2 AND FAcctID = '660201' AND FCyID = 'RMB' AND "
                         "FBase = 0")
                  ->toMoney()
                  .toDouble(),
              123.45);
}

TEST_F(BudgetTest, ParentDifferingFromItsChildrenAsksAndNoKeepsTheGrid) {
    reports::BudgetScope child;
    child.account = QStringLiteral("660201");
    child.currency = QStringLiteral("RMB");
    ASSERT_TRUE(reports::SaveBudget(*db, child, 1, Budget({{2, 200}, {5, 50}})).ok());
    reports::dlgBudget w(*db, QStringLiteral("6602"));
    EXPECT_TRUE(w.btnSummary->isVisibleTo(&w));
    EXPECT_EQ(w.btnSummary->text(), u("汇总下级科目"));
    w.grid->setText(2, reports::BudgetCol::Budget, QStringLiteral("100"));
    // No: nothing saved, the window stays with what was typed.
    ui.answer(common::MsgResult::No);
    w.btnOK->click();
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(QString(ui.lastBox().prompt).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')),
              u("2、5月份预算数与下级科目预算汇总数不相符, 是否继续？"));
    EXPECT_EQ(w.grid->text(2, reports::BudgetCol::Budget), QStringLiteral("100"));
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLBudget WHERE FAcctID = '6602'")->toInt(), 0);
    // Yes, while another workstation saves period 3 of the same budget: the
    // save reads the rows inside its transaction, so the all-currency row
    // follows the last writer by difference.
    std::unique_ptr<Db> other = open(file);
    ui.whileBoxOpen([&](const QString&) {
        reports::BudgetScope s;
        s.account = QStringLiteral("6602");
        s.currency = QStringLiteral("RMB");
        ASSERT_TRUE(reports::SaveBudget(*other, s, 1, Budget({{3, 30}})).ok());
    });
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(w.saveBudget());
    ui.whileBoxOpen({});
    for (const char* cy : {"RMB", "*"})
        EXPECT_EQ(db->scalar("SELECT FBudget FROM GLBudget WHERE FPeriod = 3 AND FAcctID = '6602' AND FCyID = ?",
                             {QString::fromLatin1(cy)})
                      ->toMoney()
                      .toDouble(),
                  0)
            << cy;
    // The summary copies the children's sums in.
    ui.answer(common::MsgResult::Yes);
    w.summarise();
    EXPECT_EQ(w.grid->text(2, reports::BudgetCol::Budget), QStringLiteral("200.00"));
    EXPECT_EQ(w.grid->text(1, reports::BudgetCol::Budget), QStringLiteral("0.00"));
    ASSERT_TRUE(w.saveBudget());
    EXPECT_EQ(db->scalar("SELECT FBudget FROM GLBudget WHERE FPeriod = 5 AND FAcctID = '6602' AND FCyID = '*'")
                  ->toMoney()
                  .toDouble(),
              50);
}

// A foreign budget's rate lives in its base-currency rows.  The window
// shows the rate they were converted at (not the currency's opening rate),
// a rate corrected on its own is saved with the base and all-currency rows,
// and a later save of another cell keeps it.
TEST_F(BudgetTest, ARateCorrectedOnItsOwnIsSavedAndShownAgain) {
    using reports::BudgetCol::Budget;
    auto usd = [](reports::dlgBudget& w) {
        common::SelectComboByCode(w.lstCy, QStringLiteral("USD"));
        EXPECT_EQ(w.currency(), QStringLiteral("USD"));
    };
    {
        reports::dlgBudget w(*db, QStringLiteral("1002"));
        usd(w);
        EXPECT_EQ(w.txtRate->text(), QStringLiteral("8.27"));  // nothing stored: the opening rate
        w.txtRate->setText(QStringLiteral("8.2713"));
        w.grid->setText(1, Budget, QStringLiteral("1000"));
        w.grid->setText(3, Budget, QStringLiteral("1234.56"));
        w.btnOK->click();
    }
    EXPECT_EQ(row("USD", true), 8271.30);
    EXPECT_EQ(row("USD", true, 3), 10211.42);
    {
        reports::dlgBudget w(*db, QStringLiteral("1002"));
        usd(w);
        EXPECT_EQ(w.txtRate->text(), QStringLiteral("8.2713"));
        EXPECT_FALSE(w.gridChanged());
        w.txtRate->setText(QStringLiteral("8.4"));
        EXPECT_TRUE(w.gridChanged());
        w.btnOK->click();
    }
    EXPECT_EQ(row("USD", false), 1000);
    EXPECT_EQ(row("USD", true), 8400);
    EXPECT_EQ(row("USD", true, 3), 10370.30);
    EXPECT_EQ(row("*", false), 8400);
    EXPECT_EQ(row("*", false, 3), 10370.30);
    {
        reports::dlgBudget w(*db, QStringLiteral("1002"));
        usd(w);
        EXPECT_EQ(w.txtRate->text(), QStringLiteral("8.4"));
        w.grid->setText(2, Budget, QStringLiteral("100"));
        w.btnOK->click();
    }
    EXPECT_EQ(row("USD", true), 8400);
    EXPECT_EQ(row("USD", true, 2), 840);
    EXPECT_EQ(row("*", false), 8400);
    // Switching to another currency saves a corrected rate first, as it saves
    // a typed cell.
    {
        reports::dlgBudget w(*db, QStringLiteral("1002"));
        usd(w);
        w.txtRate->setText(QStringLiteral("8"));
        common::SelectComboByCode(w.lstCy, QStringLiteral("RMB"));
        EXPECT_EQ(w.currency(), QStringLiteral("RMB"));
    }
    EXPECT_EQ(row("USD", true), 8000);
    EXPECT_EQ(row("*", false, 2), 800);
}

TEST_F(BudgetTest, ChartListBudgetButtonOpensTheWindowAndLogs) {
    basedata::SetAccountBudgetWindow({});
    {
        basedata::dlgListAcct list(*db);
        EXPECT_FALSE(list.btnBudget()->isVisibleTo(&list));
    }
    reports::InstallAccountWarningChecks();
    basedata::dlgListAcct list(*db);
    EXPECT_TRUE(list.btnBudget()->isVisibleTo(&list));
    list.setTreeTag(QStringLiteral("1001"));
    QString caption;
    QTimer::singleShot(0, [&caption] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_TRUE(w);
        caption = w->windowTitle();
        w->findChild<QPushButton*>("btnCancel")->click();
    });
    list.btnBudget()->click();
    EXPECT_TRUE(caption.startsWith(u("科目预算 - 余额："))) << caption.toStdString();
    EXPECT_EQ(db->scalar("SELECT group_concat(FFunctionID || ':' || FStatement, ',') FROM (SELECT * FROM GLLog WHERE "
                         "FFunctionID = 'D003006' ORDER BY FLogID)")
                  ->toText(),
              QStringLiteral("D003006:1,D003006:3"));
    basedata::SetAccountBudgetWindow({});
}

}  // namespace qb::test

// ---------------------------------------------------------------------------
// The year-end close with budgets

namespace qb::test {

class BudgetYearEndTest : public AdminFixture {};

TEST_F(BudgetYearEndTest, TheCloseArchivesTheYearAndKeepsTheLastPeriodsBudgets) {
    admin::NewAccountSetPlan plan = TestSetPlan(-1);
    plan.startYear = 2023;
    plan.startPeriod = 12;
    const QString file = path("budget.AIS");
    ASSERT_TRUE(CreateSetAsManager(file, plan)) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    Db* db = db::CurrentDb();
    ASSERT_TRUE(db);

    reports::BudgetScope s;
    s.account = QStringLiteral("1001");
    s.currency = QStringLiteral("RMB");
    ASSERT_TRUE(reports::SaveBudget(*db, s, 1, Budget({{3, 30}, {12, 500}})).ok());
    ASSERT_EQ(db->scalar("SELECT count(*) FROM GLBudget")->toInt(), 24);

    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    (void)period::RunPosting(*db, request);
    QString archive;
    ASSERT_FALSE(period::CopyAccountSetForYearEnd(*db, db->path(), &archive));
    ui.answer(common::MsgResult::Yes);
    ASSERT_EQ(period::CloseYear(*db, archive), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();

    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLBudgetHist WHERE FYear = 2023")->toInt(), 24);
    EXPECT_EQ(db->scalar("SELECT sum(FBudget) / 10000.0 FROM GLBudgetHist WHERE FCyID = 'RMB'")->toDouble(), 530);
    EXPECT_EQ(db->scalar("SELECT group_concat(FPeriod || ':' || FCyID || ':' || (FBudget / 10000), ',') FROM "
                         "(SELECT * FROM GLBudget ORDER BY FCyID)")
                  ->toText(),
              QStringLiteral("1:*:500,1:RMB:500"));
    admin::DetachAccountSet();
}

}  // namespace qb::test
