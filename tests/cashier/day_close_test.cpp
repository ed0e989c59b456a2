// The cashier close and its reversal on journals made by the entry save: the
// wizard's checks, the period-end close's balances and running balances, a
// failure or an interruption rolling everything back, and the reverse
// close's checks and run.
#include "tests/cashier/cashier_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/manager_db.h"
#include "admin/account_set.h"
#include "admin/users_groups.h"
#include "cashier/day_close.h"
#include "cashier/day_close_commands.h"
#include "cashier/dlgListAcctCopy.h"
#include "cashier/dlgTRClose.h"
#include "cashier/cashier_close.h"
#include "cashier/frmCashJournal.h"
#include "cashier/journal_entry.h"
#include "cashier/journal_filter_dialog.h"
#include "platform/entry_form/integer_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "cashier/opening_balances.h"
#include "books/shell/book_settings.h"
#include "db/gloptions.h"
#include "period/year_end.h"
#include "common/commands/command_table.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "platform/entry_form/date_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressBar>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::cashier {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class DayClose : public test::CashierFixture {
protected:
    // Opening balances of 500 (cash) and 1,000 (bank) and rows in January
    // and February.
    void journals() {
        balanceRow(1, "100101", 500);
        balanceRow(1, "100201", 1000);
        cash({2024, 1, 5}, 100, 0);
        cash({2024, 1, 20}, 0, 30);
        cash({2024, 2, 3}, 10, 0);
        bank({2024, 1, 8}, 0, 200);
    }
    struct Bal {
        Money beg, debit, credit, ytdDebit, ytdCredit, end;
        bool found = false;
    };
    Bal bal(const char* table, int period, const QString& account, const QString& currency = QStringLiteral("RMB")) {
        Bal b;
        auto q = db->prepare(QStringLiteral("SELECT FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM %1 "
                                            "WHERE FPeriod = ? AND FAcctID = ? AND FCyID = ? AND FBase = 0")
                                 .arg(QLatin1String(table)));
        q->bindAll({period, account, currency});
        if (q->next().valueOr(false)) {
            b = {q->getMoney(0), q->getMoney(1), q->getMoney(2), q->getMoney(3), q->getMoney(4), q->getMoney(5), true};
        }
        return b;
    }
    QDate closedDate() { return db->scalar("SELECT FTRClosedDate FROM GLPref")->toDate(); }
    std::int64_t closedRows() { return count("SELECT COUNT(*) FROM TRCashJnl WHERE IFNULL(FBeenClosed, 0) <> 0"); }
    // The wizard on its second page with the date and password typed.
    std::unique_ptr<dlgTRClose> wizard(const QDate& date, const QString& password = QString()) {
        auto d = std::make_unique<dlgTRClose>(*db);
        d->btnOK->click();
        EXPECT_EQ(d->pages->currentIndex(), 1);
        d->txtDateNow->setDate(date);
        Q_EMIT d->txtDateNow->editingFinished();
        d->txtPwd->setText(password);
        return d;
    }
    QString dump() {
        QString out;
        for (const char* t : {"TRBankJnlBal", "TRBankChkBal", "TRCashJnl", "TRBankJnl"}) {
            auto q = db->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4").arg(QLatin1String(t)));
            while (q->next().valueOr(false)) {
                for (int c = 0; c < q->columnCount(); ++c)
                    out += q->value(c).toText() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out + closedDate().toString(Qt::ISODate);
    }
};

TEST_F(DayClose, APeriodEndCloseRebuildsThePeriodAndRollsItForward) {
    journals();
    auto d = wizard({2024, 1, 31});
    EXPECT_TRUE(d->chkMonthEnd->isChecked());  // the period's last day
    EXPECT_FALSE(d->chkYearEnd->isVisible());
    ASSERT_TRUE(d->finish()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.prompts(), QStringList{u("轧账到2024-01-31成功。")});
    EXPECT_EQ(closedDate(), QDate(2024, 1, 31));
    EXPECT_EQ(closedRows(), 2);
    EXPECT_EQ(logStates(kCloseLogId), (std::vector<std::int64_t>{1, 3}));

    const Bal jan = bal("TRBankJnlBal", 1, "100101");
    EXPECT_EQ(jan.debit, m(100));
    EXPECT_EQ(jan.credit, m(30));
    EXPECT_EQ(jan.end, m(570));
    EXPECT_EQ(jan.ytdDebit, m(600));  // the positive opening plus the debits
    EXPECT_EQ(jan.ytdCredit, m(30));
    const Bal feb = bal("TRBankJnlBal", 2, "100101");
    ASSERT_TRUE(feb.found);
    EXPECT_EQ(feb.beg, m(570));
    EXPECT_EQ(feb.end, m(570));
    EXPECT_EQ(feb.debit, Money());
    EXPECT_EQ(feb.ytdDebit, m(600));
    EXPECT_EQ(bal("TRBankJnlBal", 2, "100201").beg, m(800));
    // The bank's statement balances are there for the bank accounts only.
    EXPECT_TRUE(bal("TRBankChkBal", 2, "100201").found);
    EXPECT_FALSE(bal("TRBankChkBal", 2, "100101").found);
    // Every currency of an account's set, and no other.
    for (const char* cy : {"RMB", "USD", "USD2"})
        EXPECT_TRUE(bal("TRBankJnlBal", 2, "100102", QString::fromLatin1(cy)).found) << cy;
    EXPECT_TRUE(bal("TRBankJnlBal", 2, "100103", "USD").found);
    EXPECT_FALSE(bal("TRBankJnlBal", 2, "100103", "RMB").found);
    EXPECT_FALSE(bal("TRBankJnlBal", 2, "1001").found);
    // Running balances to the end of the journal.
    EXPECT_EQ(storedBalance(JournalKind::Cash, "100101", {2024, 1, 5}, 1), m(600));
    EXPECT_EQ(storedBalance(JournalKind::Cash, "100101", {2024, 1, 20}, 1), m(570));
    EXPECT_EQ(storedBalance(JournalKind::Cash, "100101", {2024, 2, 3}, 1), m(580));

    // A reverse close to the start and the same close again give the same
    // figures (the first period's year to date comes from the opening).
    ASSERT_TRUE(ReverseCashierClose(*db, {2023, 12, 31}, {}).valueOr(false));
    EXPECT_EQ(closedDate(), QDate(2023, 12, 31));
    ASSERT_TRUE(ClosePeriodEnd(*db, {2024, 1, 31}, {}).valueOr(false));
    EXPECT_EQ(bal("TRBankJnlBal", 1, "100101").ytdDebit, m(600));
    EXPECT_EQ(bal("TRBankJnlBal", 2, "100101").beg, m(570));
}

TEST_F(DayClose, TheWizardRefusesAndChangesNothing) {
    journals();
    const QString before = dump();
    struct Case {
        QDate date;
        QString password;
        QString message;
    };
    const Case cases[] = {
        {{2024, 1, 31}, QStringLiteral("x"), u("口令输入错误。")},
        {{2024, 2, 10}, QString(), u("第1期期末还未轧账，请轧账！") + QStringLiteral("\r\n") + u("提示：不能隔期轧账。")},
        {{2024, 3, 31}, QString(), u("第1期期末还未轧账，请轧账！") + QStringLiteral("\r\n") + u("提示：不能隔期轧账。")},
    };
    for (const Case& c : cases) {
        ui.clearRecords();
        auto d = wizard(c.date, c.password);
        EXPECT_FALSE(d->finish());
        EXPECT_EQ(ui.prompts(), QStringList{c.message}) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(dump(), before);
    }
    // A mid-period day with 期末轧账 ticked by hand.
    ui.clearRecords();
    auto d = wizard({2024, 1, 15});
    EXPECT_FALSE(d->chkMonthEnd->isChecked());
    d->chkMonthEnd->setChecked(true);
    EXPECT_FALSE(d->finish());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].prompt, u("只有选择期末日期，才可以进行期末轧账。"));
    EXPECT_EQ(ui.boxes()[0].title, u("信息提示"));
    EXPECT_EQ(dump(), before);
    // A plain close then a date of the same period.
    ui.clearRecords();
    d->chkMonthEnd->setChecked(false);
    ASSERT_TRUE(d->finish());
    EXPECT_EQ(closedDate(), QDate(2024, 1, 15));
    EXPECT_EQ(closedRows(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankJnlBal WHERE FPeriod = 2"), 0);
}

// A close never leaves a period behind without its end close: after the
// January end and a plain close in February, a close in March (plain or at
// its end) is refused naming February, and so is one after a reverse close
// to a mid-February day.  Closing February's end first brings its closing
// balance into March.
TEST_F(DayClose, NoCloseSkipsAPeriodsEnd) {
    journals();
    ASSERT_TRUE(wizard({2024, 1, 31})->finish()) << ui.prompts().join("|").toStdString();
    cash({2024, 3, 4}, 0, 5);
    {
        // A plain close: the user takes the tick off 期末轧账 (the ledger is
        // still in January).
        auto d = wizard({2024, 2, 10});
        if (d->chkMonthEnd->isChecked())
            d->chkMonthEnd->click();
        ASSERT_FALSE(d->chkMonthEnd->isChecked());
        ASSERT_TRUE(d->finish()) << ui.prompts().join("|").toStdString();
    }
    const QString skipped = u("第2期期末还未轧账，请轧账！") + QStringLiteral("\r\n") + u("提示：不能隔期轧账。");
    const auto refusedAt = [&](const QDate& date) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        const QString before = dump();
        ui.clearRecords();
        EXPECT_FALSE(wizard(date)->finish());
        EXPECT_EQ(ui.prompts(), QStringList{skipped});
        EXPECT_EQ(dump(), before);
    };
    refusedAt({2024, 3, 31});
    refusedAt({2024, 3, 10});

    ui.clearRecords();
    ASSERT_TRUE(wizard({2024, 2, 29})->finish()) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(wizard({2024, 3, 31})->finish()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(bal("TRBankJnlBal", 2, "100101").end, m(580));
    EXPECT_EQ(bal("TRBankJnlBal", 3, "100101").beg, m(580));
    EXPECT_EQ(bal("TRBankJnlBal", 4, "100101").beg, m(575));
    EXPECT_EQ(bal("TRBankJnlBal", 4, "100101").beg,
              JournalBalanceAt(*db, JournalKind::Cash, "100101", "RMB", {2024, 4, 1}, 0).valueOr(Money()));

    // Reversed to a day inside February: March waits for February's end again.
    ASSERT_TRUE(ReverseCashierClose(*db, {2024, 2, 10}, {}).valueOr(false));
    refusedAt({2024, 3, 31});
}

// The wizard proposes the last day of the open cashier period, never a day
// of a later period (a period-end close there would be refused), nor today
// when today lies past it.
TEST_F(DayClose, TheWizardProposesTheEndOfTheOpenPeriod) {
    journals();
    ASSERT_GT(QDate::currentDate(), QDate(2024, 3, 1));
    const auto proposed = [&] {
        dlgTRClose d(*db);
        return std::make_pair(d.txtDateNow->date(), d.chkMonthEnd->isChecked());
    };
    EXPECT_EQ(proposed(), std::make_pair(QDate(2024, 1, 31), true));
    ASSERT_TRUE(CloseJournals(*db, {2024, 1, 15}).ok());
    EXPECT_EQ(proposed(), std::make_pair(QDate(2024, 1, 31), true));
    ASSERT_TRUE(ClosePeriodEnd(*db, {2024, 1, 31}, {}).valueOr(false));
    EXPECT_EQ(proposed(), std::make_pair(QDate(2024, 2, 29), true));
    // The proposal is a close the wizard takes.
    ui.clearRecords();
    auto d = std::make_unique<dlgTRClose>(*db);
    d->btnOK->click();
    ASSERT_TRUE(d->finish()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(closedDate(), QDate(2024, 2, 29));
}

// The last close date is named in the user's date format.
TEST_F(DayClose, TheLastCloseDateIsShownInTheUsersDateFormat) {
    journals();
    ASSERT_TRUE(CloseJournals(*db, {2024, 1, 15}).ok());
    const common::AppSession saved = common::CurrentSession;
    common::CurrentSession.dateOrder = 1;
    common::CurrentSession.dateSeparator = QStringLiteral(".");
    common::CurrentSession.dateFormat = common::DateFormatFor(1, QStringLiteral("."));
    auto state = ReadCloseState(*db);
    ASSERT_TRUE(state.ok());
    auto check = CheckCashierClose(*db, *state, {2024, 1, 10}, false, false);
    common::CurrentSession = saved;
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(check->message, u("15.01.2024 日以前（包括该日）的出纳项目已经轧账, ") + QStringLiteral("\r\r") +
                                  u("下次轧账的日期必须大于这个日期! "));
}

TEST_F(DayClose, AFailureOrAnInterruptionInTheRollLeavesEverythingAsItWas) {
    journals();
    const QString before = dump();
    // Interrupted at the first rolled row: counts the steps up to there.
    std::uint64_t start = Db::successfulSteps(), atRoll = 0;
    CloseRunHooks hooks;
    hooks.interrupted = [&] {
        atRoll = Db::successfulSteps() - start;
        return true;
    };
    EXPECT_EQ(ClosePeriodEnd(*db, {2024, 1, 31}, hooks).valueOr(true), false);
    EXPECT_EQ(dump(), before);
    ASSERT_GT(atRoll, 0u);

    // Through the wizard: 取消 during the roll, answered Yes.
    auto d = wizard({2024, 1, 31});
    bool pressed = false;
    auto cancelOnce = QObject::connect(d->Progress, &QProgressBar::valueChanged, [&] {
        if (!pressed) {
            pressed = true;
            d->btnCancel->click();
        }
    });
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    EXPECT_FALSE(d->finish());
    EXPECT_EQ(ui.prompts(), QStringList{u("是否中断结账过程？")});
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(d->isVisible() || !d->result());
    QObject::disconnect(cancelOnce);

    // Failing at the roll's second row.
    QObject::connect(d->Progress, &QProgressBar::valueChanged, [&] { db->injectFailure(SQLITE_IOERR, 1); });
    ui.clearRecords();
    EXPECT_FALSE(d->finish());
    db->injectFailure(0);
    EXPECT_EQ(ui.prompts().value(0), u("出纳结账过程中遇到错误，操作失败。")) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(logStates(kCloseLogId), (std::vector<std::int64_t>{1, 2, 1, 2}));
    EXPECT_TRUE(d->btnOK->isEnabled());
}

// A set that refuses the write of the last close date: each run names the
// parameter it could not set, after the parameter write's own report, and
// changes nothing.  The trigger stands for a write the database refuses (a
// read-only or damaged file); no road of the program makes one.
TEST_F(DayClose, ARefusedCloseDateIsNamedAndChangesNothing) {
    journals();
    ASSERT_TRUE(CloseJournals(*db, {2024, 1, 10}).ok());  // something to reverse
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse_close_date BEFORE UPDATE OF FTRClosedDate ON GLPref "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
    const QString before = dump();
    const QString prefError = QString::fromUtf8(db::kSetPrefErrorText);
    struct Case {
        const char* name;
        std::function<bool()> run;
        QStringList prompts;
    };
    const Case cases[] = {
        {"plain_close", [&] { return wizard({2024, 1, 15})->finish(); }, {prefError, u(kClosedDateWriteFailedText)}},
        {"period_end_close", [&] { return wizard({2024, 1, 31})->finish(); },
         {prefError, u(kClosedDateWriteFailedText)}},
        {"reverse_close",
         [&] {
             dlgListAcctCopy d(*db);
             d.txtDateBefore->setDate({2024, 1, 5});
             return d.finish();
         },
         {prefError, u(kReverseDateWriteFailedText), u(kReverseFailedText)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clearRecords();
        EXPECT_FALSE(c.run());
        EXPECT_EQ(ui.prompts(), c.prompts);
        EXPECT_EQ(dump(), before);
    }
    EXPECT_EQ(logStates(kCloseLogId), (std::vector<std::int64_t>{1, 2}));  // the period-end run failed
}

// The other workstation of the next test: the period-end close of January
// in the set named by the environment, which says when it is rolling and
// then waits to be killed in the middle of its transaction.
constexpr char kKilledCloseSet[] = "QB_CASHIER_KILLED_CLOSE_SET";

class CashierKilledClose : public test::AdminFixture {};

TEST_F(CashierKilledClose, RollsUntilKilled) {
    const QString set = qEnvironmentVariable(kKilledCloseSet);
    if (set.isEmpty())
        GTEST_SKIP() << "started by DayClose.AKilledCloseLeavesEverythingAsItWasAndNothingLocked only";
    ASSERT_TRUE(admin::OpenAccountSet(set, true)) << ui.prompts().join("|").toStdString();
    CloseRunHooks hooks;
    hooks.progress = [](int, int) {
        std::printf("ROLLING\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    };
    (void)ClosePeriodEnd(*db::CurrentDb(), {2024, 1, 31}, hooks);
    FAIL() << "the close ended before it was killed";
}

// kill -9 in the middle of the period-end close: the set is as it was (the
// running balances, the balance rows, the marks and the close date), and the
// next user closes the period at once, held up by no lock.
TEST_F(DayClose, AKilledCloseLeavesEverythingAsItWasAndNothingLocked) {
    journals();
    const QString before = dump();
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kKilledCloseSet, file);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CashierKilledClose.RollsUntilKilled"});
    QByteArray out;
    while (!out.contains("ROLLING") && other.waitForReadyRead(120000))
        out += other.readAllStandardOutput();
    ASSERT_TRUE(out.contains("ROLLING")) << out.toStdString();
    other.kill();  // SIGKILL: no rollback, no release of anything it holds
    ASSERT_TRUE(other.waitForFinished(60000));

    EXPECT_EQ(dump(), before);
    ui.clearRecords();
    auto closed = ClosePeriodEnd(*db, {2024, 1, 31}, {});
    ASSERT_TRUE(closed.ok()) << closed.error().text.toStdString();
    EXPECT_TRUE(*closed);
    EXPECT_EQ(closedDate(), QDate(2024, 1, 31));
    EXPECT_EQ(bal("TRBankJnlBal", 2, "100101").beg, m(570));
}

TEST_F(DayClose, TheYearsLastPeriodMakesPeriodThirteen) {
    journals();
    setPref("FCurrPeriod", 12);
    closeThrough({2024, 11, 30});
    cash({2024, 12, 5}, 7, 0);
    auto state = ReadCloseState(*db);
    ASSERT_TRUE(state.ok());
    const CloseOptions o = CloseDateRules(*db, *state, {2024, 12, 31});
    EXPECT_TRUE(o.yearEndShown);
    EXPECT_TRUE(o.yearEnd);
    EXPECT_TRUE(o.monthEnd);
    auto check = CheckCashierClose(*db, *state, {2024, 12, 31}, o.monthEnd, o.yearEnd);
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(check->outcome, CloseCheck::Outcome::Go);
    EXPECT_TRUE(check->periodEnd);
    ASSERT_TRUE(ClosePeriodEnd(*db, {2024, 12, 31}, {}).valueOr(false));
    EXPECT_TRUE(bal("TRBankJnlBal", 13, "100101").found);
    EXPECT_EQ(bal("TRBankJnlBal", 12, "100101").debit, m(7));
    // Not a year-end close before the year's end.
    auto early = CheckCashierClose(*db, *state, {2024, 12, 20}, true, true);
    ASSERT_TRUE(early.ok());
    EXPECT_EQ(early->message, u("只有到达本年年末(2024-12-31)，才可以进行年末轧账！"));
}

// The ledger's year-end close moves the cashier balances of the year's last
// period into period 1 of the new year, once.
TEST_F(DayClose, TheLedgersYearEndMovesTheLastPeriodOnce) {
    setPref("FCurrPeriod", 12);
    setPref("FBankCheck", true);
    const auto year = [&](const QString& account, double amount, int period) {
        ASSERT_TRUE(SaveOpeningBalance(*db, false, {account, QStringLiteral("RMB")}, period, m(amount), Money()).ok());
    };
    year("100101", 300, 12);
    year("100102", 0, 12);
    year("100101", 99, 11);
    QString archive;
    ASSERT_FALSE(period::CopyAccountSetForYearEnd(*db, db->path(), &archive));
    ui.answer(common::MsgResult::Yes);  // the period-end tasks
    ASSERT_EQ(period::CloseYear(*db, archive), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    EXPECT_FALSE(ui.prompts().contains(u("已经进行过出纳年末轧账！")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankJnlBal"), 1);
    EXPECT_EQ(bal("TRBankJnlBal", 1, "100101").beg, m(300));
    EXPECT_EQ(bal("TRBankJnlBal", 1, "100101").ytdDebit, Money());
    EXPECT_TRUE(books::OptionValue(*db, "GL_TRClosedCheck", false).toBool());
}

TEST_F(DayClose, AYearEndAfterTheMoveSaysSoAfterItsCommit) {
    setPref("FCurrPeriod", 12);
    setPref("FBankCheck", true);
    ASSERT_TRUE(SaveOpeningBalance(*db, false, {"100101", "RMB"}, 1, m(300), Money()).ok());
    const QString before = db->scalar("SELECT group_concat(FPeriod || FAcctID || FEndBal) FROM TRBankJnlBal")->toText();
    QString archive;
    ASSERT_FALSE(period::CopyAccountSetForYearEnd(*db, db->path(), &archive));
    ui.answer(common::MsgResult::Yes);
    ui.whileBoxOpen([&](const QString& prompt) {
        // The notice comes once the year-end is committed.
        if (prompt == u("已经进行过出纳年末轧账！")) {
            EXPECT_FALSE(db->inTransaction());
        }
    });
    ASSERT_EQ(period::CloseYear(*db, archive), period::RunOutcome::Done) << ui.prompts().join("|").toStdString();
    ui.whileBoxOpen({});
    EXPECT_TRUE(ui.prompts().contains(u("已经进行过出纳年末轧账！"))) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(db->scalar("SELECT group_concat(FPeriod || FAcctID || FEndBal) FROM TRBankJnlBal")->toText(), before);
    EXPECT_TRUE(books::OptionValue(*db, "GL_TRClosedCheck", false).toBool());
}

// A plain close freezes the rows it closes with their running balances, as
// the period-end close does: the journal then shows each closed row's
// balance and side even when no journal window had computed them before
// the close.  A row an earlier build closed without a balance gets it when
// the journal is shown.
TEST_F(DayClose, APlainCloseFreezesTheRowsWithTheirRunningBalances) {
    ASSERT_TRUE(InitOpeningBalanceRows(*db, false, 1).ok());
    ASSERT_TRUE(SaveOpeningBalance(*db, false, {"100101", "RMB"}, 1, m(500), Money()).ok());
    cash({2024, 1, 5}, 100, 0);
    cash({2024, 1, 20}, 0, 30);
    cash({2024, 1, 25}, 7, 0);
    {
        auto d = wizard({2024, 1, 20});
        if (d->chkMonthEnd->isChecked())
            d->chkMonthEnd->click();
        ASSERT_TRUE(d->finish()) << ui.prompts().join("|").toStdString();
    }
    EXPECT_EQ(closedRows(), 2);
    EXPECT_EQ(storedBalance(JournalKind::Cash, "100101", {2024, 1, 5}, 1), m(600));
    EXPECT_EQ(storedBalance(JournalKind::Cash, "100101", {2024, 1, 20}, 1), m(570));
    const auto shown = [&] {
        frmCashJournal w(*db, *scratch);
        JournalFilterDialog& f = w.filterDialog();
        f.activate();
        f.chooseAccount("100101");
        f.txtStartPeriod->setValue(1);
        f.txtEndPeriod->setValue(1);
        w.firstActivation();
        return std::make_pair(column(w, 10), column(w, 9));
    };
    const QStringList balances{"500", "600", "600", "570", "570", "577", "577", "577", "577"};
    EXPECT_EQ(shown().first, balances);
    EXPECT_EQ(shown().second.mid(1, 3), (QStringList{u("借"), QString(), u("借")}));

    ASSERT_TRUE(db->exec("UPDATE TRCashJnl SET FBalance = NULL WHERE FDate <= '2024-01-20'").ok());
    EXPECT_EQ(shown().first, balances);
    EXPECT_EQ(storedBalance(JournalKind::Cash, "100101", {2024, 1, 20}, 1), m(570));
}

// A plain close inside a period leaves that period open: the entry
// dialogs take rows of it and of the period after it only, and name it as
// the first period not closed; its end close then moves both on.
TEST_F(DayClose, APlainCloseInsideAPeriodLeavesThatPeriodOpen) {
    journals();
    ASSERT_TRUE(wizard({2024, 1, 31})->finish()) << ui.prompts().join("|").toStdString();
    {
        auto d = wizard({2024, 2, 10});
        if (d->chkMonthEnd->isChecked())
            d->chkMonthEnd->click();
        ASSERT_TRUE(d->finish()) << ui.prompts().join("|").toStdString();
    }
    for (int kind : {1, 2})
        EXPECT_EQ(LastClosedCashierPeriod(*db, 2024, kind).valueOr(-1), 1) << kind;
    struct Case {
        QDate date;
        QString refusal;  // empty: taken
    };
    const Case cases[] = {
        {{2024, 2, 20}, {}},
        {{2024, 3, 5}, {}},
        {{2024, 4, 2}, OpenPeriodsText(true, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        const EntryOutcome o = CheckJournalEntry(*db, entry(JournalKind::Cash, "100101", c.date, 1, 0));
        EXPECT_EQ(o.kind, c.refusal.isEmpty() ? EntryOutcome::Kind::Passed : EntryOutcome::Kind::Refused);
        EXPECT_EQ(o.message, c.refusal);
    }
    ASSERT_TRUE(wizard({2024, 2, 29})->finish()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(LastClosedCashierPeriod(*db, 2024, 1).valueOr(-1), 2);
    EXPECT_EQ(CheckJournalEntry(*db, entry(JournalKind::Cash, "100101", {2024, 4, 2}, 1, 0)).kind,
              EntryOutcome::Kind::Passed);
}

class ReverseClose : public DayClose {};

TEST_F(ReverseClose, ChecksAndRun) {
    journals();
    ASSERT_TRUE(ClosePeriodEnd(*db, {2024, 1, 31}, {}).valueOr(false));
    ASSERT_TRUE(CloseJournals(*db, {2024, 2, 3}).ok());
    bool failOnProgress = false;
    const auto run = [&](const QDate& date) {
        ui.clearRecords();
        dlgListAcctCopy d(*db);
        EXPECT_EQ(d.txtDateBefore->date(), closedDate());
        if (failOnProgress)
            QObject::connect(d.Progress, &QProgressBar::valueChanged, [&] { db->injectFailure(SQLITE_IOERR, 1); });
        d.txtDateBefore->setDate(date);
        return d.finish();
    };
    // Before the cashier start.
    EXPECT_FALSE(run({2023, 12, 30}));
    EXPECT_EQ(ui.prompts(), QStringList{u("不能反轧账到启用期间之前的期间。")});
    EXPECT_EQ(closedDate(), QDate(2024, 2, 3));

    // The days after the date reopen; the date's own rows stay closed
    // ("不包括指定日期") and it is the last close date.
    EXPECT_TRUE(run({2024, 1, 20}));
    EXPECT_EQ(ui.boxes().back().prompt, u(kReverseDoneText));
    EXPECT_EQ(closedDate(), QDate(2024, 1, 20));
    EXPECT_EQ(closedRows(), 2);  // 01-05 and 01-20
    EXPECT_EQ(count("SELECT IFNULL(FBeenClosed, 0) FROM TRCashJnl WHERE FDate = '2024-01-20'"), 1);
    EXPECT_EQ(count("SELECT IFNULL(FBeenClosed, 0) FROM TRBankJnl WHERE FDate = '2024-01-08'"), 1);
    // A day inside January: February's rows, opened by the end close taken
    // back, go with it; January's stay.
    EXPECT_TRUE(bal("TRBankJnlBal", 1, "100101").found);
    EXPECT_FALSE(bal("TRBankJnlBal", 2, "100101").found);

    // A failure on the way: nothing changed, "反轧账没有成功。".
    const QString before = dump();
    failOnProgress = true;
    EXPECT_FALSE(run({2024, 1, 1}));
    failOnProgress = false;
    db->injectFailure(0);
    EXPECT_EQ(ui.boxes().back().prompt, u(kReverseFailedText));
    EXPECT_EQ(dump(), before);

    // The day before the start reopens everything, start period rows kept.
    EXPECT_TRUE(run({2023, 12, 31}));
    EXPECT_EQ(closedDate(), QDate(2023, 12, 31));
    EXPECT_EQ(closedRows(), 0);
    EXPECT_TRUE(bal("TRBankJnlBal", 1, "100101").found);
    EXPECT_FALSE(bal("TRBankJnlBal", 2, "100101").found);
}

// A reverse close to a day inside a period takes the next period's balance
// rows (the opening the taken-back end close carried in) along: a change on
// a reopened day reaches the later days' balances at once, in every view
// and report of the next period (the journal of that period alone, its
// balance up to a day), and the period's end close carries the new closing
// in again.
TEST_F(ReverseClose, TheNextPeriodFollowsAChangeOnAReopenedDay) {
    ASSERT_TRUE(InitOpeningBalanceRows(*db, false, 1).ok());
    ASSERT_TRUE(SaveOpeningBalance(*db, false, {"100101", "RMB"}, 1, m(500), Money()).ok());
    cash({2024, 1, 5}, 100, 0);
    cash({2024, 1, 20}, 0, 30);
    cash({2024, 2, 3}, 10, 0);
    ASSERT_TRUE(wizard({2024, 1, 31})->finish()) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(bal("TRBankJnlBal", 2, "100101").beg, m(570));
    {
        dlgListAcctCopy d(*db);
        d.txtDateBefore->setDate({2024, 1, 10});
        ASSERT_TRUE(d.finish()) << ui.prompts().join("|").toStdString();
    }
    JournalEntry changed = entry(JournalKind::Cash, "100101", {2024, 1, 20}, 0, 50, 1);
    changed.modify = true;
    changed.oldAccount = "100101";
    changed.oldCurrency = "RMB";
    changed.oldDate = {2024, 1, 20};
    changed.oldOrder = 1;
    ASSERT_EQ(SaveJournalEntry(*db, changed).kind, EntryOutcome::Kind::Saved);

    // By hand: 500 + 100 - 50 = 550 at the end of January, 560 after 02-03.
    EXPECT_EQ(JournalBalanceAt(*db, JournalKind::Cash, "100101", "RMB", {2024, 2, 1}, 0).valueOr(Money()), m(550));
    EXPECT_EQ(JournalBalanceAt(*db, JournalKind::Cash, "100101", "RMB", {2024, 2, 3}, 9).valueOr(Money()), m(560));
    {
        frmCashJournal w(*db, *scratch);
        JournalFilterDialog& f = w.filterDialog();
        f.activate();
        f.chooseAccount("100101");
        f.txtStartPeriod->setValue(2);
        f.txtEndPeriod->setValue(2);
        w.firstActivation();
        EXPECT_EQ(column(w, 10).mid(0, 2), (QStringList{"550", "560"}));
    }
    EXPECT_EQ(storedBalance(JournalKind::Cash, "100101", {2024, 2, 3}, 1), m(560));
    ASSERT_TRUE(wizard({2024, 1, 31})->finish()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(bal("TRBankJnlBal", 2, "100101").beg, m(550));
    EXPECT_EQ(JournalBalanceAt(*db, JournalKind::Cash, "100101", "RMB", {2024, 2, 3}, 9).valueOr(Money()), m(560));
}

TEST_F(ReverseClose, OnlyAnAdministratorAndTheCommandsAreThere) {
    RegisterDayCloseCommands();
    for (const char* name : {"mnuWTRClosing", "mnuTRUnClose"})
        EXPECT_TRUE(common::FindNavigatorCommand(QString::fromLatin1(name))) << name;

    ASSERT_TRUE(test::AddClerk(*db, u("出纳员"), "1234")) << ui.prompts().join("|").toStdString();
    admin::DetachAccountSet();
    ASSERT_TRUE(logOnAndOpen(file, u("出纳员"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ui.clearRecords();
    bool dialogShown = false;
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget()) {
            dialogShown = true;
            QApplication::activeModalWidget()->close();
        }
    });
    common::FindNavigatorCommand("mnuTRUnClose")->handler();
    EXPECT_EQ(ui.prompts(), QStringList{u(kReverseAdminOnlyText)});
    EXPECT_FALSE(dialogShown);
    // Without the close's right the wizard does not open either.
    ui.clearRecords();
    common::FindNavigatorCommand("mnuWTRClosing")->handler();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.boxes()[0].prompt.startsWith(u("没有权限［"))) << ui.boxes()[0].prompt.toStdString();
}

}  // namespace
}  // namespace qb::cashier
