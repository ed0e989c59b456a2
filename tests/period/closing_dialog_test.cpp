// The closing wizard, the unposting dialog and the reverse-closing dialog
// driven offscreen, and the menu commands that open them.
#include "tests/period/closing_fixture.h"
#include "tests/support/widgets.h"

#include "cashier/day_close.h"
#include "cashier/journal_entry.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "db/group_flags.h"
#include "exchange/group/group_template.h"
#include "platform/xml_table/xml_table.h"
#include "basedata/condition_rows.h"
#include "period/dlgClosing.h"
#include "period/dlgPosting.h"
#include "period/dlgUnposting.h"
#include "period/period_close.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace qb::period {
namespace {

namespace MsgResult = common::MsgResult;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using test::ChildOf;

// Puts a recorder in place of the backup step, so a close run through a dialog makes no real
// backup and a test can see whether one was asked for and with which flag. The recorder reports
// success; a test that needs a failed backup sets its own runner over it.
class ClosingDialogs : public test::ClosingFixture {
protected:
    // The base SetUp comes first; the runner displaced here is kept for TearDown.
    void SetUp() override {
        ClosingFixture::SetUp();
        m_old = SetClosingBackupRunner([this](bool hideCancel) {
            backups << hideCancel;
            return true;
        });
    }
    // The recorder captures `this`, so it has to be taken out before the fixture is destroyed.
    // m_old is what stood there before SetUp, so this is right even after a test has set a further
    // runner.
    void TearDown() override {
        SetClosingBackupRunner(m_old);
        ClosingFixture::TearDown();
    }
    // One entry for a call of the runner, holding the hideCancel it was given. An empty list means
    // no backup was asked for.
    QList<bool> backups;

private:
    ClosingBackupRunner m_old;
};

TEST_F(ClosingDialogs, TheMenuCommandsAreRegistered) {
    RegisterPeriodCommands();
    for (const char* name : {"mnuWClosing", "mnuTUnPosting", "mnuTUnClosing"}) {
        // A command that is not registered must stop the test here, since the next check reads
        // through the pointer.
        const auto* command = common::FindNavigatorCommand(QString::fromLatin1(name));
        ASSERT_TRUE(command) << name;
        EXPECT_EQ(command->group, QStringLiteral("Account"));
    }
    EXPECT_EQ(common::FindNavigatorCommand(QStringLiteral("mnuWClosing"))->caption, u("结账"));
}

// Goes through the password page twice, first with a wrong password, which leaves the wizard open,
// then with the right one, which runs the close from period 3 to 4.
TEST_F(ClosingDialogs, WizardClosesPeriodThreeAfterThePasswordAndTheBackup) {
    // With the option off the runner is called with hideCancel false; the compulsory case below
    // sets it on and gets true.
    ASSERT_TRUE(db::SetOption(QStringLiteral("PeriodEndBack"), false));
    // The period is set before the vouchers are posted, so that it agrees with the period they are
    // saved in.
    setPeriod(3);
    standardVouchers(3);
    post();
    dlgClosing d;
    d.show();
    EXPECT_EQ(d.windowTitle(), u("期末结账"));
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(d.page(), 1);
    EXPECT_EQ(ChildOf<QPushButton>(d, "btnOK")->text(), u("完成"));

    ChildOf<QLineEdit>(d, "txtPwd")->setText(QStringLiteral("wrong"));
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(ui.prompts(), QStringList{u("密码输入错误。")});
    EXPECT_TRUE(d.isVisible());

    ui.clearRecords();
    // The answer is laid ready before the key press, because the whole close, its questions
    // included, runs inside that event.
    ui.answer(MsgResult::Yes);  // the period-end tasks
    ChildOf<QLineEdit>(d, "txtPwd")->clear();  // Manager's password is empty
    QTest::keyClick(ChildOf<QLineEdit>(d, "txtPwd"), Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(backups, QList<bool>{false});
    EXPECT_EQ(count("SELECT FCurrPeriod FROM GLPref"), 4);
    // The log gets one state at the start, "1", and one at the end: "3" for a close that was done,
    // "4" for a refused one, as in the next test.
    EXPECT_EQ(logStates("F005004"), QStringList({"1", "3"}));
    EXPECT_EQ(ui.prompts().last(), u("结账完成，当前会计期间为2024年第4期。"));
    // Closed, the wizard has the frame show the new period.
    EXPECT_EQ(ui.sessionStatusRefreshes(), 1);
}

// The backup comes after the close's questions: a close the user stops at
// the period-end tasks makes no backup.
TEST_F(ClosingDialogs, NoBackupForACloseStoppedAtItsQuestions) {
    setPeriod(3);
    standardVouchers(3);
    post();
    dlgClosing d;
    d.show();
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    ui.answer(MsgResult::No);  // the period-end tasks
    QTest::keyClick(ChildOf<QLineEdit>(d, "txtPwd"), Qt::Key_Return);
    ASSERT_EQ(ui.prompts().size(), 1) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.prompts().first().contains(u("是否继续结账"))) << ui.prompts().first().toStdString();
    EXPECT_TRUE(backups.isEmpty());
    // Unlike a wrong password, a No to the tasks closes the wizard. The period stays at 3 and the
    // log ends in "4".
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(count("SELECT FCurrPeriod FROM GLPref"), 3);
    EXPECT_EQ(logStates("F005004"), QStringList({"1", "4"}));
}

// When the option demands a backup and none is made, the close does not go on: the period stays at
// 1, the wizard stays open and its OK button is disabled.
TEST_F(ClosingDialogs, CompulsoryBackupNotMadeLeavesOnlyCancel) {
    ASSERT_TRUE(db::SetOption(QStringLiteral("PeriodEndBack"), true));
    // Replaces the recorder from SetUp by one that still notes the flag but reports that no backup
    // was made.
    SetClosingBackupRunner([this](bool hideCancel) {
        backups << hideCancel;
        return false;
    });
    dlgClosing d;
    d.show();
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    ui.answer(MsgResult::Yes);  // the period-end tasks: the backup comes after
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(backups, QList<bool>{true});
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(ChildOf<QPushButton>(d, "btnOK")->isEnabled());
    EXPECT_EQ(count("SELECT FCurrPeriod FROM GLPref"), 1);
    // Once a run has begun, Cancel asks before it closes the wizard; this Yes is for that
    // question.
    ui.answer(MsgResult::Yes);
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnCancel"), Qt::LeftButton);
    EXPECT_EQ(ui.prompts().last(), u("是否中断结账过程？"));
    EXPECT_FALSE(d.isVisible());
}

// In period 12 the password page is not the last one: its button reads 前进 instead of 完成, and a
// second click leads to page 2 without closing anything.
TEST_F(ClosingDialogs, AtTheLastPeriodThePasswordPageLeadsToTheYearEndPage) {
    setPeriod(12);
    dlgClosing d;
    d.show();
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(ChildOf<QPushButton>(d, "btnOK")->text(), u("前进 >"));
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(d.page(), 2);
    EXPECT_EQ(ChildOf<QPushButton>(d, "btnOK")->text(), u("完成"));
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    // 取消 before a run closes at once.
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// The year-end page asks for the cashier's close of the whole year: a
// cashier closed up to the year's last day, or already into the new year,
// lets the year-end go on; one closed short of it is refused.
struct CashierCloseCase {
    const char* name;
    int monthEnds;      // the months closed at their end, from January
    QDate plainClose;   // then a close of a single day, when valid
    bool refused;
};
// Has gtest print the case's name in its messages rather than the bytes of the struct.
void PrintTo(const CashierCloseCase& c, std::ostream* os) { *os << c.name; }
class YearEndCashier : public ClosingDialogs, public ::testing::WithParamInterface<CashierCloseCase> {};
// Brings the cashier to the state the case describes, then tries the year-end. With 11 month-end
// closes and a plain close of 15 December the year is not covered and the run is refused; with 12
// closes, alone or followed by 15 January 2025, it gets as far as the question about the
// period-end tasks.
TEST_P(YearEndCashier, TheCashierMustHaveClosedTheWholeYear) {
    const CashierCloseCase& c = GetParam();
    setPeriod(12);
    const QString cash = db->scalar("SELECT FCashAc FROM GLPref")->toText();
    // Saves one cash line of 5 units on the given date, on the cash account named in GLPref and
    // under the next order number of that day.
    auto line = [&](const QDate& date) {
        cashier::JournalEntry e;
        e.kind = cashier::JournalKind::Cash;
        e.account = cash;
        e.currency = QStringLiteral("RMB");
        e.date = date;
        e.order = cashier::NextJournalOrderId(*db, e.kind, date).valueOr(1);
        e.debit = Money::units(5);
        e.handler = u("张三");
        e.description = u("备用金");
        const auto saved = cashier::SaveJournalEntry(*db, e, false);
        ASSERT_EQ(saved.kind, cashier::EntryOutcome::Kind::Saved) << saved.message.toStdString();
    };
    // Gives the cashier a line in December, the month in which the cases differ.
    line(QDate(2024, 12, 10));
    for (int month = 1; month <= c.monthEnds; ++month) {
        // The month's last day is the first of the next month less one day: month 2 gives 29
        // February 2024, month 12 gives 31 December. The months are closed in order from January.
        auto closed = cashier::ClosePeriodEnd(*db, QDate(2024, month, 1).addMonths(1).addDays(-1), {});
        ASSERT_TRUE(closed.ok() && *closed) << month;
    }
    // An invalid QDate stands for no further close, as in the case yearsLastDay.
    if (c.plainClose.isValid()) {
        line(c.plainClose);
        // As the cashier's close dialog allows it.
        auto state = cashier::ReadCloseState(*db);
        ASSERT_TRUE(state.ok());
        auto check = cashier::CheckCashierClose(*db, *state, c.plainClose, false, false);
        ASSERT_TRUE(check.ok());
        ASSERT_EQ(check->outcome, cashier::CloseCheck::Outcome::Go) << check->message.toStdString();
        ASSERT_TRUE(cashier::CloseJournals(*db, c.plainClose).ok());
    }
    // Drops whatever the cashier's closes recorded, since the refused case compares the whole list
    // of prompts.
    ui.clearRecords();
    dlgClosing d;
    d.show();
    // The first click leaves the opening page, the second passes the password page with the field
    // left empty.
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    ASSERT_EQ(d.page(), 2);
    // The No keeps the two accepted cases from really closing the year, so the period check at the
    // end holds for the three cases alike. The refused case does not get to this question.
    ui.answer(MsgResult::No);  // the period-end tasks: the run stops there
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    const QString refusal = u("在进行年结之前必须对出纳系统进行年结轧账！");
    // The refusal has to be the sole prompt, so it comes before the tasks are asked about. In the
    // other cases the last prompt is the tasks question, which shows that the cashier check was
    // passed.
    if (c.refused) {
        EXPECT_EQ(ui.prompts(), QStringList{refusal});
    } else {
        EXPECT_FALSE(ui.prompts().contains(refusal)) << ui.prompts().join("|").toStdString();
        ASSERT_FALSE(ui.prompts().isEmpty());
        EXPECT_TRUE(ui.prompts().last().startsWith(u("本期还有以下事项没有完成"))) << ui.prompts().join("|").toStdString();
    }
    // Year and period as one number: 2024 * 100 + 12 = 202412.
    EXPECT_EQ(count("SELECT FCurrYear * 100 + FCurrPeriod FROM GLPref"), 202412);
}
// The last argument names the tests after their cases instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Cases, YearEndCashier,
                         ::testing::Values(CashierCloseCase{"yearsLastDay", 12, QDate(), false},
                                           CashierCloseCase{"intoTheNewYear", 12, QDate(2025, 1, 15), false},
                                           CashierCloseCase{"shortOfTheYearsEnd", 11, QDate(2024, 12, 15), true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A group template received with 使用模板 = 否 restricts nothing: its
// profit-and-loss rule (ClosePnl) holds the close back only while the
// template is in use.
TEST_F(ClosingDialogs, TheGroupsProfitAndLossRuleHoldsOnlyWhileItsTemplateIsUsed) {
    standardVouchers();
    post();
    // The rule needs something to object to: without a balance left on 5501 both cases would pass
    // and the test would show nothing.
    ASSERT_NE(count("SELECT count(*) FROM GLBal WHERE FPeriod = 1 AND FAcctID = '5501' AND FEndBal <> 0"), 0);
    struct Case {
        const char* name;
        bool useModel;
        bool refused;
    };
    // The order matters: the second case receives its template over the first one's, and that is
    // why it alone has a question to answer.
    for (const Case& c : {Case{"not in use", false, false}, Case{"in use", true, true}}) {
        SCOPED_TRACE(c.name);
        using xml_table::ValueRecord;
        using xml_table::ValueTable;
        // Builds one table row from pairs of field name and value.
        auto rec = [](std::initializer_list<std::pair<const char*, Value>> fields) {
            ValueRecord r;
            for (const auto& [name, value] : fields)
                r.setItem(QString::fromUtf8(name), value);
            return r;
        };
        // The smallest template the test receives: a profile, one organisation, one trade with an
        // empty account table, and the control row with ClosePnl. The two cases differ in
        // FIsUseModel and in the matching flag of the request.
        xml_table::XmlTableDocument doc;
        ValueTable profile, orgs, trades, control;
        profile.add(rec({{"FNumber", "00"}, {"FCurrencyNumber", "RMB"}, {"FCurrencyName", u("人民币")}}));
        orgs.add(rec({{"FFwNumber", "01"}, {"FName", u("集团总部")}, {"FTradeNumber", "01"},
                      {"FIsUseModel", c.useModel ? u("是") : u("否")}}));
        trades.add(rec({{"FTradeNumber", "01"}, {"FTradeName", u("工业")}}));
        control.add(rec({{"ClosePnl", u("是")}}));
        doc.addTable(QStringLiteral("T_RepProfile"), profile);
        doc.addTable(QStringLiteral("FrameWork"), orgs);
        doc.addTable(QStringLiteral("Trade"), trades);
        doc.addChildTable(QStringLiteral("HYAccount"), QStringLiteral("01"), ValueTable());
        doc.addTable(QStringLiteral("Control"), control);
        // The receiver wants a log to write to; this one discards what it gets.
        struct : exchange::group::RunLog {
            void progress(int) override {}
            void line(const QString&) override {}
            void clearLines() override {}
        } log;
        if (c.useModel)
            ui.answer(MsgResult::Ok);  // the template received before is replaced
        ASSERT_TRUE(exchange::group::ReceiveGroupTemplate(
            *db, doc, {QStringLiteral("01"), u("集团总部"), QStringLiteral("01"), u("工业"), c.useModel}, log))
            << ui.prompts().join("|").toStdString();
        // ClosePnl is stored as set in both cases and the use flag alone differs, so the different
        // outcome below comes from that flag.
        ASSERT_TRUE(db::GetControlFlag(*db, db::kFlagClosePnl));
        ASSERT_EQ(db::GetControlFlag(*db, db::kFlagUseModel), c.useModel);
        ui.clearRecords();

        dlgClosing d;
        d.show();
        QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
        // The refusal falls on the first click: the wizard stays on page 0 and the password is not
        // asked for.
        if (c.refused) {
            EXPECT_EQ(ui.prompts(), QStringList{u("集团应用要求结账时损益类科目余额为零,请先结转损益。")});
            EXPECT_EQ(d.page(), 0);
        } else {
            EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
            EXPECT_EQ(d.page(), 1);
        }
        ui.clearRecords();
    }
}

// Starts with the three standard vouchers posted and drives the unposting dialog through its first
// filter row.
class UnpostingDialog : public ClosingDialogs {
protected:
    // Module "FA" on 记 2: a fixed-asset voucher without change records.
    void SetUp() override {
        ClosingDialogs::SetUp();
        standardVouchers();
        // The module is set before posting, so the entries are posted as fixed-asset ones.
        ASSERT_TRUE(db->exec("UPDATE GLVch SET FModule = 'FA' WHERE FGroup = ? AND FNum = 2", {u("记")}).ok());
        post();
    }
    // Partial unposting with 凭证号 大于 `number`.
    void run(int number) {
        dlgUnposting d;
        d.show();
        ChildOf<QCheckBox>(d, "chkPartialy")->setChecked(true);
        auto* field = ChildOf<QComboBox>(d, "lstField0");
        field->setCurrentIndex(3);
        // setCurrentIndex alone does not send activated, which Qt keeps for a user's choice, so
        // the signal is sent by hand for the dialog to react to the new field. The same goes for
        // the operator below.
        Q_EMIT field->activated(3);
        auto* op = ChildOf<QComboBox>(d, "lstCompare0");
        // The operator is looked up by the value stored with it, not by its place in the list.
        op->setCurrentIndex(op->findData(int(conditions::Greater)));
        Q_EMIT op->activated(op->currentIndex());
        ChildOf<QLineEdit>(d, "txtValue0")->setText(QString::number(number));
        QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    }
    // Counts rows of GLVch, which are entries, not vouchers: the standard set has 3 + 2 + 2 = 7.
    std::int64_t unposted() { return count("SELECT COUNT(*) FROM GLVch WHERE FPosted = 0"); }
};

// Each voucher number is greater than 0, so the filter leaves nothing out: the 7 entries are
// unposted and the balance tables end up empty.
TEST_F(UnpostingDialog, AFilterKeepingEveryPostedEntryRunsTheFullUnposting) {
    run(0);
    EXPECT_EQ(unposted(), 7);
    EXPECT_EQ(balanceDump(), QString());
    // No question about the fixed-asset voucher: not a partial run.
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

// Yes unposts the two entries of 记 2. No leaves them posted, yet the run counts as done and logs
// "3". Cancel leaves them posted as well and logs "2".
TEST_F(UnpostingDialog, TheFixedAssetQuestionDecidesForEveryLaterAssetEntry) {
    struct Case {
        int answer;
        std::int64_t unposted;
        const char* log;
    };
    for (const Case& c : {Case{MsgResult::Yes, 2, "3"}, Case{MsgResult::No, 0, "3"}, Case{MsgResult::Cancel, 0, "2"}}) {
        ui.clearRecords();
        ui.answer(c.answer);
        // Numbers above 1 leave out 记 1 and 转 1.
        run(1);  // 记 2 only
        // One box for two asset entries: the answer to the first holds for the second.
        EXPECT_EQ(ui.boxes().size(), 1u);
        EXPECT_TRUE(ui.prompts().value(0).startsWith(u("过账范围中包含固定资产的凭证"))) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(unposted(), c.unposted);
        // The log grows over the three runs, so the last state is the one of this run.
        EXPECT_EQ(logStates("F005005").last(), QString::fromLatin1(c.log));
        // Posts the entries again, so that the next case starts from a fully posted period.
        if (c.unposted > 0)
            post();
    }
}

// The notice that a reverse close is done comes when its bar stands full.
TEST_F(ClosingDialogs, TheReverseCloseSaysItIsDoneWithItsBarFull) {
    standardVouchers();
    post();
    ui.answer(MsgResult::Yes);  // the period-end tasks
    // Closed without the wizard; the dialog then takes the set from period 2 back to 1.
    ASSERT_EQ(ClosePeriod(*db), RunOutcome::Done) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    dlgUnclosing d;
    d.show();
    auto* progress = ChildOf<QProgressBar>(d, "Progress");
    QString bar;
    // The bar has to be read while the notice is open, as the click returns with the dialog
    // already closed. The text is kept as value/maximum.
    ui.whileBoxOpen([&](const QString& prompt) {
        if (prompt.startsWith(u("反结账完成")))
            bar = QStringLiteral("%1/%2").arg(progress->value()).arg(progress->maximum());
    });
    QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
    // Takes the callback out again, since it refers to locals of this test.
    ui.whileBoxOpen({});
    EXPECT_EQ(ui.prompts().last(), u("反结账完成，当前会计期间为2024年第1期。"));
    // Shows that the notice was met. Without this an empty text would pass the next check, its two
    // sections being equal.
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_EQ(bar.section('/', 0, 0), bar.section('/', 1, 1)) << bar.toStdString();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(ui.sessionStatusRefreshes(), 1);
}

// The password is checked in the dialog, which stays open after a wrong one; the role is checked
// by the menu's open functions, which give their refusal as a prompt.
TEST_F(ClosingDialogs, UnclosingChecksThePasswordAndTheMenuChecksTheRole) {
    {
        dlgUnclosing d;
        d.show();
        ChildOf<QLineEdit>(d, "txtPWD")->setText(QStringLiteral("wrong"));
        QTest::mouseClick(ChildOf<QPushButton>(d, "btnOK"), Qt::LeftButton);
        EXPECT_EQ(ui.prompts(), QStringList{u("口令输入错误。")});
        EXPECT_TRUE(d.isVisible());
    }
    ui.clearRecords();
    // The session is global, so the role is put back before the checks for the tests that follow.
    const auto role = common::CurrentSession.FRole;
    common::CurrentSession.FRole = 0;
    OpenUnclosing();
    OpenUnposting();
    common::CurrentSession.FRole = role;
    EXPECT_EQ(ui.prompts(), QStringList({u("您没有反结账的权限。"), u("您没有反过账的权限。")}));
}

}  // namespace
}  // namespace qb::period
