// The cashier's opening balances offscreen: opening the dialog makes the
// opening period's rows (and a mid-year start left with 取消 keeps the
// cashier going), storing follows the sign and the refusals after a close,
// the bank mode's question on unequal adjusted balances, and the opening
// items of the statement opened from the dialog.
#include "tests/cashier/cashier_fixture.h"

#include "app/options/dlgOptions.h"
#include "app/start_road.h"
#include "cashier/day_close.h"
#include "cashier/dlgTRBegBal.h"
#include "cashier/frmBankChkNote.h"
#include "cashier/journal_entry.h"
#include "cashier/journal_helpers.h"
#include "cashier/opening_balances.h"
#include "cashier/statement_lines.h"
#include "cashier/reconciliation_commands.h"
#include "common/commands/launch_plan.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/scratch_db.h"
#include "platform/entry_form/amount_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class OpeningBalances : public test::CashierFixture {
protected:
    QString tables() {
        QString out;
        for (const char* t : {"TRBankJnlBal", "TRBankChkBal"}) {
            auto q = db->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(QLatin1String(t)));
            while (q->next().valueOr(false)) {
                for (int c = 0; c < q->columnCount(); ++c)
                    out += q->value(c).toText() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }
    Money value(const char* table, const char* column, const QString& account, const QString& cy = "RMB") {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE FPeriod = 1 AND FAcctID = ? AND FCyID = ?")
                                .arg(QLatin1String(column), QLatin1String(table)),
                            {account, cy});
        return v ? v->toMoney() : Money();
    }
    // "account/currency/opening" of the rows of period 1.
    QStringList rowsOf(const char* table) {
        QStringList out;
        auto q = db->prepare(QStringLiteral("SELECT FAcctID, FCyID, FBegBal FROM %1 WHERE FPeriod = 1 ORDER BY FAcctID, "
                                            "FCyID")
                                 .arg(QLatin1String(table)));
        while (q->next().valueOr(false))
            out << q->getText(0) + QLatin1Char('/') + q->getText(1) + QLatin1Char('/') + q->getMoney(2).toString(2);
        return out;
    }
    // Moves the dialog to the row of the account and currency.
    static void goTo(dlgTRBegBal& d, const QString& account, const QString& cy) {
        d.move(0);
        while (!(d.row().account == account && d.row().currency == cy) && d.currentRow() + 1 < d.rowCount())
            d.move(2);
        ASSERT_EQ(d.row().account, account);
        ASSERT_EQ(d.row().currency, cy);
    }
};

// Opening the dialog makes the opening period's rows of its accounts, zero
// for each currency of an account's set, whether or not anything is stored;
// a stored balance stays; the rows of an account that got an account
// beneath it, and of a currency no longer in an account's set, go.
TEST_F(OpeningBalances, OpeningMakesTheRowsOfTheOpeningPeriod) {
    {
        dlgTRBegBal cash(*db, false);
        QStringList rows;
        for (int i = 0; i < cash.rowCount(); ++i) {
            cash.move(i == 0 ? 0 : 2);
            rows << cash.row().account + QLatin1Char('/') + cash.row().currency;
        }
        EXPECT_EQ(rows, (QStringList{"100101/RMB", "100102/RMB", "100102/USD", "100102/USD2", "100103/USD"}));
        cash.btnCancle->click();
    }
    EXPECT_EQ(rowsOf("TRBankJnlBal"), (QStringList{"100101/RMB/0.00", "100102/RMB/0.00", "100102/USD/0.00",
                                                   "100102/USD2/0.00", "100103/USD/0.00"}));
    EXPECT_EQ(rowsOf("TRBankChkBal"), QStringList{});
    {
        dlgTRBegBal bank(*db, true);
        EXPECT_EQ(bank.rowCount(), 2);
        EXPECT_EQ(bank.lblBankAcct->property("Tag").toString(), "100201");
        bank.txtJnlBegBal[1]->setValue(m(700));
        bank.txtChkBegBal->setValue(m(700));
        ASSERT_TRUE(bank.save());
        bank.btnCancle->click();
    }
    const QStringList bankRows{"100201/RMB/700.00", "100202/RMB/0.00"};
    EXPECT_EQ(rowsOf("TRBankJnlBal").mid(5), bankRows);
    EXPECT_EQ(rowsOf("TRBankChkBal"), bankRows);

    // 100202 gets an account beneath it; 100103 is kept in the base currency.
    addAccount("10020201", u("建行一部"));
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FIsBankAc = 1 WHERE FAcctID = '10020201'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = NULL WHERE FAcctID = '100103'").ok());
    { dlgTRBegBal bank(*db, true); }
    { dlgTRBegBal cash(*db, false); }
    EXPECT_EQ(rowsOf("TRBankJnlBal"), (QStringList{"100101/RMB/0.00", "100102/RMB/0.00", "100102/USD/0.00",
                                                   "100102/USD2/0.00", "100103/RMB/0.00", "100201/RMB/700.00",
                                                   "10020201/RMB/0.00"}));
    EXPECT_EQ(rowsOf("TRBankChkBal"), (QStringList{"100201/RMB/700.00", "10020201/RMB/0.00"}));
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
}

// A cashier started in July whose opening balances are opened and left
// with 取消: the bank's opening items dated June stay out of the journal's
// balances, and every cashier command still runs once the ledger has moved
// on to August.
TEST_F(OpeningBalances, AMidYearStartLeftWithCancelKeepsTheCashierGoing) {
    setPref("FCurrPeriod", 7);
    {
        // The cashier start moved to the ledger's July as the options
        // dialog moves it.
        app::dlgOptions options(*db);
        options.control<QLineEdit>("txtBankChkStartYear")->setText(QStringLiteral("2024"));
        options.control<QLineEdit>("txtBankChkStartPeriod")->setText(QStringLiteral("7"));
        options.control<QPushButton>("btnOK")->click();
        ASSERT_EQ(options.result(), int(QDialog::Accepted)) << ui.prompts().join("|").toStdString();
    }
    ASSERT_EQ(CashierStartDate(*db).valueOr(QDate()), QDate(2024, 7, 1));
    // A June item of the bank, entered as the bank journal's opening items
    // enter it, and a July row.
    JournalEntry item = entry(JournalKind::Bank, "100201", {2024, 6, 20}, 300, 0);
    item.openingItems = true;
    ASSERT_EQ(CheckJournalEntry(*db, item).kind, EntryOutcome::Kind::Passed);
    ASSERT_EQ(SaveJournalEntry(*db, item).kind, EntryOutcome::Kind::Saved);
    bank({2024, 7, 5}, 50, 0);

    // The cash dialog (modal) and the bank dialog, each left with 取消.
    ui.clearRecords();
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<dlgTRBegBal*>(QApplication::activeModalWidget()))
            d->btnCancle->click();
    });
    OpenCashOpeningBalances();
    OpenBankOpeningBalances();
    ASSERT_TRUE(OpenOpeningBalancesDialog()) << ui.prompts().join("|").toStdString();
    OpenOpeningBalancesDialog()->btnCancle->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();

    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankJnlBal WHERE FPeriod = 7 AND FBegBal = 0"), 7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankChkBal WHERE FPeriod = 7 AND FBegBal = 0"), 2);
    EXPECT_EQ(JournalBalanceAt(*db, JournalKind::Bank, "100201", "RMB", {2024, 7, 10}, 0).valueOr(Money()), m(50));

    // The ledger moves on: the cashier is still enabled.
    setPref("FCurrPeriod", 8);
    ui.clearRecords();
    OpenBankOpeningBalances();
    EXPECT_FALSE(ui.prompts().contains(u(kCashierNotEnabledText))) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(OpenOpeningBalancesDialog());
    OpenOpeningBalancesDialog()->btnCancle->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(OpeningBalances, StoringFollowsTheSignAndASignChangeClearsTheOtherSide) {
    dlgTRBegBal d(*db, false);
    goTo(d, "100101", "RMB");
    d.txtJnlBegBal[0]->setValue(m(300));
    d.move(2);  // a move stores the changed row first
    EXPECT_EQ(value("TRBankJnlBal", "FBegBal", "100101"), m(300));
    EXPECT_EQ(value("TRBankJnlBal", "FYtdDebit", "100101"), m(300));
    goTo(d, "100101", "RMB");
    EXPECT_EQ(d.txtJnlBegBal[0]->value(), m(300));
    d.txtJnlBegBal[0]->setValue(m(-500));
    ASSERT_TRUE(d.save());
    EXPECT_EQ(value("TRBankJnlBal", "FBegBal", "100101"), m(-500));
    EXPECT_EQ(value("TRBankJnlBal", "FYtdCredit", "100101"), m(500));
    EXPECT_EQ(value("TRBankJnlBal", "FYtdDebit", "100101"), Money());
    EXPECT_EQ(value("TRBankJnlBal", "FEndBal", "100101"), m(-500));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankChkBal"), 0);
}

TEST_F(OpeningBalances, BankModeAsksOnUnequalAdjustedBalancesAndStoresBothSides) {
    // An opening statement line of the bank's credit, 银收企未收, and an
    // opening journal debit, 企收银未收, each saved as its editor saves it.
    StatementLineEntry line;
    line.openingItems = true;
    line.key = {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2023, 12, 20), 1};
    line.credit = m(40);
    line.handler = line.description = QStringLiteral("x");
    ASSERT_EQ(SaveStatementLine(*db, line).kind, LineOutcome::Kind::Saved);
    JournalEntry item = entry(JournalKind::Bank, "100201", {2023, 12, 21}, 25, 0);
    item.openingItems = true;
    ASSERT_EQ(CheckJournalEntry(*db, item).kind, EntryOutcome::Kind::Passed);
    ASSERT_EQ(SaveJournalEntry(*db, item).kind, EntryOutcome::Kind::Saved);
    dlgTRBegBal d(*db, true);
    goTo(d, "100201", "RMB");
    EXPECT_EQ(d.txtJnlBrEn->value(), m(40));
    EXPECT_EQ(d.txtChkErBn->value(), m(25));
    d.txtJnlBegBal[1]->setValue(m(1000));
    d.txtChkBegBal->setValue(m(1000));
    EXPECT_EQ(d.txtJnlAfterBal->value(), m(1040));
    EXPECT_EQ(d.txtChkAfterBal->value(), m(1025));
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(d.save());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].prompt, u(kUnequalAdjustedText));
    EXPECT_EQ(ui.boxes()[0].style & common::MsgStyle::DefaultButton2, 0);  // Yes is the default
    EXPECT_EQ(value("TRBankJnlBal", "FBegBal", "100201"), Money());  // the row the opening made
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(d.save());
    EXPECT_EQ(value("TRBankJnlBal", "FBegBal", "100201"), m(1000));
    EXPECT_EQ(value("TRBankChkBal", "FBegBal", "100201"), m(1000));
    EXPECT_EQ(value("TRBankChkBal", "FYtdCredit", "100201"), m(1000));
}

TEST_F(OpeningBalances, AfterACloseStoringIsRefused) {
    balanceRow(1, "100101", 100);
    ASSERT_TRUE(CloseJournals(*db, {2024, 1, 10}).ok());
    dlgTRBegBal d(*db, false);
    const QString before = tables();  // with the rows the opening made
    goTo(d, "100101", "RMB");
    EXPECT_EQ(d.txtJnlBegBal[0]->value(), m(100));
    d.txtJnlBegBal[0]->setValue(m(200));
    EXPECT_FALSE(d.save());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].prompt,
              u("提醒：出纳系统已经使用，如果您要更改出纳的初始余额，请在账套选项中调整出纳系统启用期间!"));
    EXPECT_EQ(ui.boxes()[0].title, u("信息提示"));
    EXPECT_EQ(tables(), before);
}

TEST_F(OpeningBalances, ACurrencyWithRowsFromTheStartLocksTheBox) {
    cash({2024, 1, 3}, 5, 0);
    dlgTRBegBal d(*db, false);
    goTo(d, "100102", "RMB");  // another account, the same currency
    EXPECT_FALSE(d.txtJnlBegBal[0]->isEnabled());
    goTo(d, "100102", "USD");
    EXPECT_TRUE(d.txtJnlBegBal[0]->isEnabled());
}

TEST_F(OpeningBalances, TheStatementsOpeningItemsOpenForTheRow) {
    const QString folder = path("work");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(db::OpenScratchDatabase(folder).ok());
    const auto previous = common::InstallWindowLauncher([](const common::LaunchPlan& plan) {
        QWidget* w = plan.create();
        if (plan.filter)
            plan.filter(w);
        w->show();
        return common::LaunchOutcome::Opened;
    });
    {
        dlgTRBegBal d(*db, true);
        goTo(d, "100202", "RMB");
        d.btnChkInit->click();
        frmBankChkNote* w = OpenStatementOpeningItems(QString(), QString());  // the open one
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), u("企业期初未达账"));
        EXPECT_TRUE(w->openingItems());
        EXPECT_EQ(w->accountCode(), "100202");
        delete w;
    }
    common::InstallWindowLauncher(previous);
    db::CloseScratchDatabase();
}

// The bank's opening balances stay open beside the user's work; when the
// set closes the dialog goes with it (it reads the set's connection).
TEST_F(OpeningBalances, TheModelessBankDialogGoesWithTheSet) {
    OpenBankOpeningBalances();
    QPointer<dlgTRBegBal> dialog = OpenOpeningBalancesDialog();
    ASSERT_TRUE(dialog) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(dialog->isVisible());
    app::ReleaseSetWindows(nullptr);  // what the shell does as the set closes
    EXPECT_FALSE(dialog);
}

}  // namespace
}  // namespace qb::cashier
