// The save of a journal row (the entry dialogs' rules) and the dialogs
// dlgEditCashJnl and dlgEditBankJnl driven through their boxes.
#include "tests/cashier/cashier_fixture.h"

#include "cashier/dlgEditBankJnl.h"
#include "cashier/day_close.h"
#include "cashier/dlgEditCashJnl.h"
#include "cashier/journal_entry.h"
#include "cashier/statement_files.h"
#include "cashier/statement_lines.h"
#include "db/calendar.h"
#include "common/coded_list_widgets.h"
#include "common/date_helpers.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "voucher/store/voucher_store.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::cashier {
namespace {

using test::CashierFixture;
using Kind = EntryOutcome::Kind;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class JournalEntrySave : public CashierFixture {
protected:
    std::int64_t rows(const char* table = "TRCashJnl") {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }
};

TEST_F(JournalEntrySave, OnlyThePeriodsAfterTheLastCloseTakeRows) {
    struct Case {
        const char* name;
        QDate closedThrough;
        QDate date;
        QString refusal;  // empty: accepted
    } cases[] = {
        {"closed3_period4", {2024, 3, 31}, {2024, 4, 10}, {}},
        {"closed3_period5", {2024, 3, 31}, {2024, 5, 10}, {}},
        {"closed3_period6", {2024, 3, 31}, {2024, 6, 10}, OpenPeriodsText(true, 4)},
        {"closed11_period12", {2024, 11, 30}, {2024, 12, 10}, {}},
        {"closed11_next_year_first", {2024, 11, 30}, {2025, 1, 10}, LastPeriodOfYearText(true, 12)},
        {"closed11_next_year_second", {2024, 11, 30}, {2025, 2, 10}, OpenPeriodsText(true, 12)},
    };
    for (const Case& c : cases) {
        closeThrough(c.closedThrough);
        const EntryOutcome o = CheckJournalEntry(*db, entry(JournalKind::Cash, "100101", c.date, 10, 0));
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(o.kind, Kind::Passed) << c.name << " " << o.message.toStdString();
        } else {
            EXPECT_EQ(o.kind, Kind::Refused) << c.name;
            EXPECT_EQ(o.message, c.refusal) << c.name;
            EXPECT_EQ(o.focus, EntryField::Date) << c.name;
            EXPECT_TRUE(o.resetDate.has_value()) << c.name;
        }
    }
    EXPECT_EQ(OpenPeriodsText(true, 4), u("期间[4]没有扎账，只能输入本期或下期期间现金日记账"));
    EXPECT_EQ(LastPeriodOfYearText(false, 12),
              u("期间[12]为本年年度最后会计期间且没有扎账，只能输入本期银行存款日记账"));
}

TEST_F(JournalEntrySave, AmountsStartDateAndVoucherNumberAreChecked) {
    struct Case {
        const char* name;
        double debit, credit;
        QDate date;
        const char* message;
        EntryField focus;
    } cases[] = {
        {"both_zero", 0, 0, {2024, 1, 10}, kBothZeroText, EntryField::Debit},
        {"both_given", 100, 100, {2024, 1, 10}, kBothGivenText, EntryField::Debit},
        {"debit_only", 100, 0, {2024, 1, 10}, nullptr, EntryField::None},
        {"credit_only", 0, 5, {2024, 1, 10}, nullptr, EntryField::None},
    };
    for (const Case& c : cases) {
        const EntryOutcome o = CheckJournalEntry(*db, entry(JournalKind::Cash, "100101", c.date, c.debit, c.credit));
        EXPECT_EQ(o.message, c.message ? u(c.message) : QString()) << c.name;
        EXPECT_EQ(o.focus, c.focus) << c.name;
    }
    // A cashier started in February: a January cash row comes before it.
    ASSERT_TRUE(db::SetPref(46, QDate(2024, 2, 1)));
    const EntryOutcome early = CheckJournalEntry(*db, entry(JournalKind::Cash, "100101", {2024, 1, 31}, 1, 0));
    EXPECT_EQ(early.message, u(kBeforeStartText));
    // With the link check on, a chosen group needs a number of at least 1.
    ASSERT_TRUE(db::SetOption(kCheckLinkOption, true));
    JournalEntry e = entry(JournalKind::Cash, "100101", {2024, 2, 2}, 1, 0);
    e.firstGroup = false;
    e.group = u("记");
    e.number = 0;
    EXPECT_EQ(CheckJournalEntry(*db, e).message, u(kNumberBelowOneText));
    e.number = 1;
    EXPECT_EQ(CheckJournalEntry(*db, e).kind, Kind::Passed);
}

TEST_F(JournalEntrySave, KeysAreUniquePerDayAndOrder) {
    cash({2024, 1, 10}, 10, 0, 1);
    JournalEntry e = entry(JournalKind::Cash, "100101", {2024, 1, 10}, 20, 0, 1);
    const EntryOutcome clash = SaveJournalEntry(*db, e);
    EXPECT_EQ(clash.kind, Kind::Refused);
    EXPECT_EQ(clash.message, u(kKeyClashText));
    EXPECT_EQ(clash.focus, EntryField::Order);
    EXPECT_EQ(clash.proposedOrder, 2);
    EXPECT_EQ(rows(), 1);

    // A clash only the database finds (another workstation between the
    // check and the write): the fresh number is proposed, nothing written.
    bool found = false;
    for (int step = 1; step <= 40 && !found; ++step) {
        e.order = 2;
        db->injectFailure(SQLITE_CONSTRAINT_UNIQUE, step);
        const EntryOutcome o = SaveJournalEntry(*db, e);
        db->injectFailure(0);
        if (o.message == u(kKeyTakenMeanwhileText)) {
            found = true;
            EXPECT_EQ(o.proposedOrder, 2);
            EXPECT_EQ(o.focus, EntryField::Order);
            EXPECT_EQ(rows(), 1);
        } else if (o.kind == Kind::Saved) {
            ASSERT_TRUE(db->exec("DELETE FROM TRCashJnl WHERE FOrderID = 2").ok());
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
}

TEST_F(JournalEntrySave, ClosedDaysTakeNoRow) {
    cash({2024, 1, 5}, 10, 0);
    closeThrough({2024, 1, 31});
    // A new row on a closed day, for either journal: refused, nothing written.
    for (JournalKind kind : {JournalKind::Cash, JournalKind::Bank}) {
        JournalEntry e = entry(kind, kind == JournalKind::Cash ? "100101" : "100201", {2024, 1, 31}, 30, 0);
        const EntryOutcome refused = SaveJournalEntry(*db, e);
        EXPECT_EQ(refused.kind, Kind::Refused);
        EXPECT_EQ(refused.message, u(kDateClosedText));
        EXPECT_EQ(refused.focus, EntryField::Date);
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(rows("TRBankJnl"), 0);
    // A new row after the close date is open.
    cash({2024, 2, 1}, 1, 0);
    EXPECT_EQ(count("SELECT FBeenClosed FROM TRCashJnl WHERE FDate = '2024-02-01'"), 0);

    // An open row moved onto a closed day is refused the same way.
    JournalEntry move = entry(JournalKind::Cash, "100101", {2024, 1, 20}, 1, 0, 9);
    move.modify = true;
    move.oldAccount = "100101";
    move.oldCurrency = "RMB";
    move.oldDate = {2024, 2, 1};
    move.oldOrder = 1;
    EXPECT_EQ(SaveJournalEntry(*db, move).message, u(kDateClosedText));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FDate = '2024-02-01'"), 1);
    // A closed row changed in place (the window's Ctrl override) is saved
    // and stays closed.
    JournalEntry closedRow = entry(JournalKind::Cash, "100101", {2024, 1, 5}, 12, 0, 1);
    closedRow.modify = true;
    closedRow.oldAccount = "100101";
    closedRow.oldCurrency = "RMB";
    closedRow.oldDate = {2024, 1, 5};
    closedRow.oldOrder = 1;
    EXPECT_EQ(SaveJournalEntry(*db, closedRow).kind, Kind::Saved);
    EXPECT_EQ(count("SELECT FBeenClosed FROM TRCashJnl WHERE FDate = '2024-01-05'"), 1);

    // A bank opening item lies before the start: no close refuses it.
    ASSERT_TRUE(db::SetPref(46, QDate(2024, 2, 1)));
    JournalEntry opening = entry(JournalKind::Bank, "100201", {2024, 1, 15}, 5, 0);
    opening.openingItems = true;
    EXPECT_EQ(CheckJournalEntry(*db, opening).kind, Kind::Passed);
    EXPECT_EQ(SaveJournalEntry(*db, opening).kind, Kind::Saved);
    EXPECT_EQ(count("SELECT FBeenClosed FROM TRBankJnl"), 0);
    opening.date = {2024, 2, 1};
    EXPECT_EQ(CheckJournalEntry(*db, opening).message, u(kOpeningAfterStartText));
}

TEST_F(JournalEntrySave, ModifyChecksTheKeyOnlyWhenItChangesAndFindsAGoneRow) {
    cash({2024, 1, 10}, 10, 0, 1);
    cash({2024, 1, 10}, 20, 0, 2);
    JournalEntry e = entry(JournalKind::Cash, "100101", {2024, 1, 10}, 15, 0, 1);
    e.modify = true;
    e.oldAccount = "100101";
    e.oldCurrency = "RMB";
    e.oldDate = {2024, 1, 10};
    e.oldOrder = 1;
    EXPECT_EQ(SaveJournalEntry(*db, e).kind, Kind::Saved);  // same key: no clash with itself
    EXPECT_EQ(*db->scalar("SELECT FDebit FROM TRCashJnl WHERE FOrderID = 1"), Value(Money::units(15)));
    e.order = 2;  // onto the second row
    EXPECT_EQ(SaveJournalEntry(*db, e).message, u(kKeyClashText));
    ASSERT_TRUE(db->exec("DELETE FROM TRCashJnl WHERE FOrderID = 1").ok());
    e.order = 1;
    const EntryOutcome gone = SaveJournalEntry(*db, e);
    EXPECT_EQ(gone.kind, Kind::RowGone);
    EXPECT_EQ(gone.message, u(kRowGoneOnSaveText));
}

TEST_F(JournalEntrySave, VoucherLinksAreUniqueWithTheOption) {
    JournalEntry e = entry(JournalKind::Cash, "100101", {2024, 1, 10}, 10, 0);
    e.firstGroup = false;
    e.group = u("记");
    e.number = 3;
    e.entry = 1;
    EXPECT_EQ(SaveJournalEntry(*db, e).kind, Kind::Saved);
    e.order = 2;
    EXPECT_EQ(SaveJournalEntry(*db, e).kind, Kind::Saved);  // option off: accepted
    ASSERT_TRUE(db::SetOption(kCheckLinkOption, true));
    e.order = 3;
    EXPECT_EQ(SaveJournalEntry(*db, e).message, u(kLinkClashText));
    e.firstGroup = true;  // without a group the check never runs
    EXPECT_EQ(SaveJournalEntry(*db, e).kind, Kind::Saved);
    EXPECT_EQ(count("SELECT FGroup FROM TRCashJnl WHERE FOrderID = 3"), 0);
    EXPECT_EQ(*db->scalar("SELECT FGroup FROM TRCashJnl WHERE FOrderID = 3"), Value(QStringLiteral(" ")));
}

// A date the calendar cannot place is no period 0: every save that stores a
// period refuses, with the calendar's reason, and stores nothing.  The
// calendar here (days per period 0) is one the period dialog never writes.
TEST_F(JournalEntrySave, ADateWithoutAPeriodIsRefusedNotStoredAsPeriodZero) {
    // Period 0 is a period (the last one of the year before), not a failure.
    EXPECT_EQ(db::ReadPeriodOfDate(*db, {2023, 12, 20}).valueOr(-99), 0);
    setPref("FPeriodByMonth", 0);
    setPref("FDaysPerPeriod", 0);
    ASSERT_FALSE(db::ReadPeriodOfDate(*db, {2024, 1, 10}).ok());
    ui.clearRecords();

    const QString reason = u("无法确定日期“2024-01-10”所在的会计期间，请检查账套的会计期间设置。");
    for (JournalKind kind : {JournalKind::Cash, JournalKind::Bank}) {
        const EntryOutcome o =
            SaveJournalEntry(*db, entry(kind, kind == JournalKind::Cash ? "100101" : "100201", {2024, 1, 10}, 10, 0, 1));
        EXPECT_EQ(o.kind, Kind::Failed);
        EXPECT_EQ(o.message, reason);
    }
    StatementLineEntry line;
    line.key = {QStringLiteral("100201"), QStringLiteral("RMB"), QDate(2024, 1, 10), 1};
    line.credit = m(10);
    const LineOutcome l = SaveStatementLine(*db, line);
    EXPECT_EQ(l.kind, LineOutcome::Kind::Failed);
    EXPECT_EQ(l.message, reason);
    StatementRecord record;
    record.key = line.key;
    record.credit = m(10);
    EXPECT_FALSE(WriteStatementImport(*db, {record}, {}).ok());
    EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM TRCashJnl) + (SELECT COUNT(*) FROM TRBankJnl) + "
                    "(SELECT COUNT(*) FROM TRBankChkNote)"),
              0);
}

// --- the dialogs ---------------------------------------------------------------

class JournalEntryDialogs : public CashierFixture {
protected:
    // A cash dialog in add mode for the account and currency, shown.
    std::unique_ptr<dlgEditCashJnl> addDialog(const QString& account = QStringLiteral("100101"),
                                              const QString& currency = QStringLiteral("RMB")) {
        auto d = std::make_unique<dlgEditCashJnl>(*db);
        d->setTag(QStringLiteral("0"));
        d->lstAcctID->setProperty("Tag", account);
        d->lstCy->setProperty("Tag", currency);
        d->show();
        return d;
    }
};

TEST_F(JournalEntryDialogs, TwoAddsGiveTheNextNumbers) {
    auto d = addDialog();
    EXPECT_EQ(d->lstAcctID->currentText(), "100101");
    EXPECT_EQ(d->windowTitle(), u("现金日记账 - 库存现金 - 人民币现金"));
    EXPECT_FALSE(d->lstCy->isEnabled());  // the account keeps the base currency
    EXPECT_EQ(d->txtDate->date(), QDate(2024, 1, 1));
    EXPECT_EQ(d->txtOrderID->value(), 1);
    EXPECT_EQ(d->txtNum->text(), QString());
    d->txtEntryID->setValue(4);
    d->txtDebit->setValue(Money::units(100));
    d->txtHandler->setText(u("张三"));
    d->txtExp->setText(u("收款"));
    d->btnOK->click();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(d->isVisible());  // the cash dialog stays for the next row
    EXPECT_EQ(d->txtOrderID->value(), 2);
    EXPECT_EQ(d->txtEntryID->value(), 5);
    // No voucher number: an empty box, as on the first row, never "0".
    EXPECT_EQ(d->txtNum->text(), QString());
    EXPECT_EQ(d->txtNum->value(), 0);
    EXPECT_FALSE(d->txtDebit->hasAmount());
    d->txtCredit->setValue(Money::units(30));
    d->txtHandler->setText(u("张三"));
    d->txtExp->setText(u("付款"));
    d->btnOK->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FDate = '2024-01-01' AND FOrderID IN (1, 2)"), 2);
    EXPECT_EQ(count("SELECT FEntryID FROM TRCashJnl WHERE FOrderID = 2"), 5);
    // The running balance after the row: 100 - 30.
    d->txtDebit->setValue(Money::units(1));
    Q_EMIT d->txtDebit->editingFinished();
    EXPECT_EQ(d->txtBalance->value(), Money::units(71));
}

TEST_F(JournalEntryDialogs, RefusalsAndQuestions) {
    auto d = addDialog();
    d->btnOK->click();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, u(kBothZeroText));
    EXPECT_EQ(ui.lastBox().title, u("信息提示"));
    // Blank handler and description: asked; Cancel keeps the dialog.
    d->txtDebit->setValue(Money::units(5));
    ui.clearRecords();
    ui.answer(common::MsgResult::Cancel);
    d->btnOK->click();
    EXPECT_EQ(ui.prompts(), QStringList{u(kBlankHandlerQuestion)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl"), 0);
    ui.clearRecords();
    ui.answer({common::MsgResult::Ok, common::MsgResult::Ok});
    d->btnOK->click();
    EXPECT_EQ(ui.prompts(), (QStringList{u(kBlankHandlerQuestion), u(kBlankDescriptionQuestion)}));
    EXPECT_EQ(*db->scalar("SELECT FHandler || '|' || FExp FROM TRCashJnl"), Value(QStringLiteral(" | ")));
    // An existing date and order: refused with the day's next number.
    d->txtOrderID->setValue(1);
    d->txtDebit->setValue(Money::units(5));
    d->txtHandler->setText(u("李四"));
    d->txtExp->setText(u("x"));
    ui.clearRecords();
    d->btnOK->click();
    EXPECT_EQ(ui.prompts(), QStringList{u(kKeyClashText)});
    EXPECT_EQ(d->txtOrderID->value(), 2);
}

TEST_F(JournalEntryDialogs, ForeignCurrencyCodesAreSavedWhole) {
    auto d = addDialog(QStringLiteral("100102"), QStringLiteral("RMB"));
    EXPECT_TRUE(d->lstCy->isEnabled());  // "*": any currency
    common::SelectComboByCode(d->lstCy, QStringLiteral("USD2"));
    d->txtDebit->setValue(Money::units(12));
    d->txtHandler->setText(u("王五"));
    d->txtExp->setText(u("外币"));
    d->btnOK->click();
    EXPECT_EQ(*db->scalar("SELECT FCyID FROM TRCashJnl"), Value(QStringLiteral("USD2")));
    // Choosing an account kept in one foreign currency locks the list on it.
    auto other = addDialog();
    other->lstAcctID->setCurrentIndex(other->lstAcctID->findText("100103"));
    Q_EMIT other->lstAcctID->activated(other->lstAcctID->currentIndex());
    EXPECT_FALSE(other->lstCy->isEnabled());
    EXPECT_EQ(common::ComboItemCode(other->lstCy), "USD");
}

// After a period-end close to 01-31 a line dated 01-20 is refused, Ctrl held
// or not, with no question: the closed month's totals and the balance
// carried into period 2 stay those of the journal.
TEST_F(JournalEntryDialogs, AClosedDayTakesNoRowEvenWithCtrl) {
    balanceRow(1, "100101", 10000);
    cash({2024, 1, 10}, 200, 0);
    cash({2024, 1, 25}, 0, 20.25);
    auto closed = ClosePeriodEnd(*db, {2024, 1, 31}, {});
    ASSERT_TRUE(closed.ok() && *closed);
    auto opening = [&] {
        return *db->scalar("SELECT FBegBal FROM TRBankJnlBal WHERE FPeriod = 2 AND FAcctID = '100101'");
    };
    ASSERT_EQ(opening(), Value(Money::fromRaw(101797500)));
    setPref("FCurrPeriod", 2);
    auto d = addDialog();
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl);
        ui.clearRecords();
        d->txtDate->setDate({2024, 1, 20});
        d->txtDebit->setValue(Money::units(10));
        d->txtHandler->setText(u("张三"));
        d->txtExp->setText(u("补记"));
        if (ctrl)
            QTest::keyPress(d.get(), Qt::Key_Control, Qt::ControlModifier);
        d->save();
        if (ctrl)
            QTest::keyRelease(d.get(), Qt::Key_Control);
        EXPECT_EQ(ui.prompts(), QStringList{u(kDateClosedText)});
        EXPECT_EQ(d->focusWidget(), d->txtDate);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl WHERE FDate = '2024-01-20'"), 0);
    EXPECT_EQ(opening(), Value(Money::fromRaw(101797500)));
}

// The other workstation of the next test: saves one row into the set named
// by the environment, with the key it names.
constexpr char kSetVariable[] = "QB_CASHIER_SET";

class CashierOtherWorkstation : public test::AdminFixture {};

TEST_F(CashierOtherWorkstation, SavesTheSameKey) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by JournalEntryDialogs.AnotherWorkstationSavesWhileTheQuestionIsOpen only";
    ASSERT_TRUE(admin::OpenAccountSet(file, true)) << ui.prompts().join("|").toStdString();
    JournalEntry e;
    e.account = "100101";
    e.currency = "RMB";
    e.date = {2024, 1, 20};
    e.order = 1;
    e.debit = Money::units(1);
    e.handler = e.description = QStringLiteral("x");
    EXPECT_EQ(SaveJournalEntry(*db::CurrentDb(), e).kind, Kind::Saved);
    admin::DetachAccountSet();
}

// Answers the blank-handler question only after another process has saved
// a row with the same key.
class OtherWorkstationUi : public test::ScriptedUi {
public:
    QString file;
    bool ran = false;
    int messageBox(const QString& prompt, int style, const QString& title) override {
        if (prompt == u(kBlankHandlerQuestion) && !ran) {
            ran = true;
            output =
                test::RunTestInSecondProcess("CashierOtherWorkstation.SavesTheSameKey", {{kSetVariable, file}});
        }
        return ScriptedUi::messageBox(prompt, style, title);
    }
    QByteArray output;
};

TEST_F(JournalEntryDialogs, AnotherWorkstationSavesWhileTheQuestionIsOpen) {
    OtherWorkstationUi other;
    other.file = file;
    test::ScopedUi scoped(other);
    auto d = addDialog();
    d->txtDate->setDate({2024, 1, 20});
    d->txtOrderID->setValue(1);
    d->txtDebit->setValue(Money::units(8));
    d->txtHandler->clear();  // asked about, with no transaction open
    d->txtExp->setText(u("补记"));
    other.answer(common::MsgResult::Ok);
    d->save();
    ASSERT_TRUE(other.ran);
    EXPECT_TRUE(other.output.contains("[  PASSED  ] 1 test")) << other.output.toStdString();
    // The save checked the key again under its transaction.
    EXPECT_EQ(other.prompts(), (QStringList{u(kBlankHandlerQuestion), u(kKeyClashText)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRCashJnl"), 1);
    EXPECT_EQ(*db->scalar("SELECT FDebit FROM TRCashJnl"), Value(Money::units(1)));
    EXPECT_EQ(d->txtOrderID->value(), 2);
}

// The take-over from the voucher a row names (编辑时自动从账务引入数据): the
// boxes take the entry's amounts and summary when the voucher is there, in a
// set without voucher groups too (its vouchers keep a group of blanks), and
// keep what the user typed when no voucher entry is named: "(无)" chosen in
// a set with groups, a number no voucher has, or a voided voucher.
TEST_F(JournalEntryDialogs, TheTakeOverFromAVoucherFillsOnlyWhatItFinds) {
    setPref("fModifyVchNum", true);
    const auto voucherOf = [&](const QString& group, int number, double amount, const char* exp) {
        auto h = header(group, number);
        auto a = VoucherStoreFixture::entry("100101", Money::units(std::int64_t(amount)), {});
        a.FExp = u(exp);
        std::vector<voucher::VoucherEntry> e{a, VoucherStoreFixture::entry("5501", {}, Money::units(std::int64_t(amount)))};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    };
    voucherOf(voucher::kNoGroup, 1, 100, "无字凭证");
    voucherOf(u("记"), 1, 200, "作废的凭证");
    voucherOf(u("记"), 2, 300, "记字凭证");
    // Not the group's last number: voided, its rows kept.
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 1, false, false, true, false));
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FGroup = '记' AND FNum = 1 AND FDeleted <> 0"), 2);
    struct Case {
        const char* name;
        bool voucherGroups;
        const char* group;  // the group box's entry
        int number;
        std::int64_t debit;  // what the boxes hold afterwards
        const char* exp;
    };
    const Case cases[] = {
        {"no_groups_found", false, "无", 1, 100, "无字凭证"},
        {"no_groups_no_such_number", false, "无", 5, 7, "typed"},
        {"groups_none_chosen", true, "(无)", 1, 7, "typed"},
        {"groups_found", true, "记", 2, 300, "记字凭证"},
        {"groups_no_such_number", true, "记", 9, 7, "typed"},
        {"groups_voided_voucher", true, "记", 1, 7, "typed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPref("FGroupVch", c.voucherGroups);
        auto d = addDialog();
        d->setAutoImportTRData(true);
        const int at = d->lstGroup->findText(u(c.group));
        ASSERT_GE(at, 0);
        d->lstGroup->setCurrentIndex(at);
        d->txtEntryID->setValue(1);
        d->txtDebit->setValue(Money::units(7));
        d->txtExp->setText(u("typed"));
        d->txtNum->setValue(c.number);
        EXPECT_EQ(d->txtDebit->value(), Money::units(c.debit));
        EXPECT_EQ(d->txtExp->text(), u(c.exp));
    }
}

TEST_F(JournalEntryDialogs, BankAddsOneAfterAnother) {
    // A row without voucher, then one naming 记-5 entry 2: after each add the
    // dialog stays with the group kept, the voucher number back at 1 and the
    // entry number one on.
    ASSERT_TRUE(db->exec("INSERT INTO GLSettle (FSettCode) VALUES ('CHK')").ok());
    auto d = std::make_unique<dlgEditBankJnl>(*db);
    d->setTag(QStringLiteral("0"));
    d->lstAcctID->setProperty("Tag", QStringLiteral("100201"));
    d->lstCy->setProperty("Tag", QStringLiteral("RMB"));
    d->show();
    EXPECT_EQ(d->lstGroup->currentText(), u("(无)"));
    d->txtDebit->setValue(Money::units(100));
    d->lstSettleCode->setCurrentIndex(d->lstSettleCode->findText("CHK"));
    d->txtSettleNo->setText("0042");
    d->btnOK->click();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(d->tag(), "OK");
    EXPECT_TRUE(d->isVisible());
    struct Next {
        int order, number, entry;
        const char* group;
    };
    auto expectNext = [&](const Next& n) {
        EXPECT_EQ(d->txtOrderID->value(), n.order);
        EXPECT_EQ(d->txtNum->value(), n.number);
        EXPECT_EQ(d->txtEntryID->value(), n.entry);
        EXPECT_EQ(d->lstGroup->currentText(), u(n.group));
        EXPECT_EQ(d->lstSettleCode->currentText(), u("(无)"));
        EXPECT_TRUE(d->txtSettleNo->text().isEmpty());
        EXPECT_FALSE(d->txtDebit->hasAmount());
        EXPECT_FALSE(d->txtCredit->hasAmount());
    };
    expectNext({2, 1, 1, "(无)"});
    d->lstGroup->setCurrentIndex(d->lstGroup->findText(u("记")));
    d->txtNum->setValue(5);
    d->txtEntryID->setValue(2);
    d->txtCredit->setValue(Money::units(30));
    d->btnOK->click();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    expectNext({3, 1, 3, "记"});
    auto link = [&](int order) {
        return db->scalar(QStringLiteral("SELECT FGroup || '|' || FNum || '|' || FEntryID || '|' || "
                                         "IFNULL(FSettleCode, '') FROM TRBankJnl WHERE FOrderID = %1")
                              .arg(order))
            ->toText();
    };
    EXPECT_EQ(link(1), "|0|0|CHK");
    // The box counts a voucher's entries from 1, the row stores them from 0.
    EXPECT_EQ(link(2), u("记|5|1|"));
}

TEST_F(JournalEntryDialogs, BankDialogModifiesARowAndSettlesIt) {
    ASSERT_TRUE(db->exec("INSERT INTO GLSettle (FSettCode) VALUES ('CHK')").ok());
    bank({2024, 1, 12}, 0, 40);
    auto d = std::make_unique<dlgEditBankJnl>(*db);
    d->setTag(QStringLiteral("1"));
    d->lstAcctID->setProperty("Tag", QStringLiteral("100201"));
    d->lstCy->setProperty("Tag", QStringLiteral("RMB"));
    d->txtDate->setProperty("Tag", common::FormatDate(QDate(2024, 1, 12)));
    d->txtOrderID->setProperty("Tag", QStringLiteral("1"));
    d->show();
    EXPECT_EQ(d->txtCredit->value(), Money::units(40));
    EXPECT_EQ(d->lstSettleCode->currentText(), u("(无)"));
    d->lstSettleCode->setCurrentIndex(d->lstSettleCode->findText("CHK"));
    d->txtSettleNo->setText("0042");
    d->txtSettleDate->setDate({2024, 1, 13});
    d->btnOK->click();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(d->tag(), "OK");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(*db->scalar("SELECT FSettleCode || '/' || FSettleNo || '/' || FSettleDate FROM TRBankJnl"),
              Value(QStringLiteral("CHK/0042/2024-01-13")));

    // Opened again: "(无)" and an emptied number take the method away.
    d = std::make_unique<dlgEditBankJnl>(*db);
    d->setTag(QStringLiteral("1"));
    d->lstAcctID->setProperty("Tag", QStringLiteral("100201"));
    d->lstCy->setProperty("Tag", QStringLiteral("RMB"));
    d->txtDate->setProperty("Tag", common::FormatDate(QDate(2024, 1, 12)));
    d->txtOrderID->setProperty("Tag", QStringLiteral("1"));
    d->show();
    EXPECT_EQ(d->lstSettleCode->currentText(), "CHK");
    EXPECT_EQ(d->txtSettleNo->text(), "0042");
    d->lstSettleCode->setCurrentIndex(0);
    d->txtSettleNo->clear();
    d->btnOK->click();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(*db->scalar("SELECT IFNULL(FSettleCode, 'none') || '/' || IFNULL(FSettleNo, 'none') FROM TRBankJnl"),
              Value(QStringLiteral("none/")));

    // A new row with "(无)" keeps the number typed.
    d = std::make_unique<dlgEditBankJnl>(*db);
    d->setTag(QStringLiteral("0"));
    d->lstAcctID->setProperty("Tag", QStringLiteral("100201"));
    d->lstCy->setProperty("Tag", QStringLiteral("RMB"));
    d->show();
    d->txtDebit->setValue(Money::units(5));
    EXPECT_EQ(d->lstSettleCode->currentText(), u("(无)"));
    d->txtSettleNo->setText("77");
    d->btnOK->click();
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(*db->scalar("SELECT IFNULL(FSettleCode, 'none') || '/' || FSettleNo FROM TRBankJnl WHERE FDebit <> 0"),
              Value(QStringLiteral("none/77")));
}

}  // namespace
}  // namespace qb::cashier
