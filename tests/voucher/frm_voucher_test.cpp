// The voucher entry window driven through its cells and tools on a set made
// by CreateAccountSet and opened by OpenAccountSet.

#include "admin/access_manager.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/help.h"
#include "common/os_services.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "common/window_size.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/ini_settings.h"
#include "db/schema/template.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "tests/voucher/store_fixture.h"
#include "tests/voucher/voucher_window.h"
#include "tests/support/typing.h"
#include "voucher/account_alert.h"
#include "voucher/entry_cells/account_name_box.h"
#include "voucher/entry_check.h"
#include "voucher/entry_hooks.h"
#include "voucher/frmAcctLimitMsg.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <QTimer>
#include <functional>

namespace qb::test {
namespace {

namespace MsgResult = common::MsgResult;
using voucher::frmVoucher;
namespace VoucherMode = voucher::VoucherMode;
using voucher::VoucherToOpen;

class FrmVoucherTest : public VoucherStoreFixture {
protected:
    // The set is made as the wizard makes it and opened after a real logon
    // of "Manager", so the window meets the rights he really holds.
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(db::EnsureTemplateAccountSet().ok());
        file = createSet(QStringLiteral("entry.AIS"));
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        ASSERT_TRUE(db);
        addAccount("100201", QStringLiteral("工行"));
        addAccount("5501", QStringLiteral("管理费用"));
        addAccount("1122", QStringLiteral("应收账款"), 1, true);
        ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 9)",
                             {QStringLiteral("记")}).ok());
        for (const char* off : {"fModifyVchNum", "FAutoNum", "FSymmetry", "FCheckAcctInVoucher", "FAddAfterSave"})
            setPref(off, false);
        setPref("FVchNeedDecimal", true);
        voucher::VoucherToOpen = {};
        ui.clearRecords();
        addAccount("8001", QStringLiteral("表外一"));
        addAccount("8002", QStringLiteral("表外二"));
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FGroup = 600 WHERE FAcctID IN ('8001', '8002')").ok());
        setPref("FGroupVch", true);
        ASSERT_TRUE(db->exec("DELETE FROM GLVchGroup WHERE FGroup <> ?", {QStringLiteral("记")}).ok());
    }
    void TearDown() override {
        CloseVoucherWindow(w);
        VoucherStoreFixture::TearDown();
    }

    frmVoucher& open(int mode, const QString& group = {}, int number = 0, int period = 1) {
        return OpenVoucherWindow(w, *db, {mode, period, group, number});
    }

    void click(QWidget* cell) { ClickInto(cell); }
    // Chinese characters come as key events that carry only their text, as
    // an input method delivers them.
    void type(QWidget* cell, const QString& text) { TypeInto(cell, text); }
    // Types one entry into grid row r.
    void typeEntry(int r, const QString& exp, const QString& account, const QString& debit, const QString& credit) {
        type(w->txtExp[r], exp);
        type(w->txtAcctID[r], account);
        if (!debit.isEmpty())
            type(w->txtDebit[r], debit);
        if (!credit.isEmpty())
            type(w->txtCredit[r], credit);
    }
    // Stores a balanced voucher of the group and number in period 1.
    void storeVoucher(const QString& group, int number, Money amount, const QString& exp = QStringLiteral("购料")) {
        setPref("fModifyVchNum", true);
        auto h = header(group, number);
        auto d = entry("5501", amount, {});
        d.FExp = exp;
        d.FQty = 2.0;
        std::vector<voucher::VoucherEntry> e = {d, entry("100201", {}, amount)};
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        setPref("fModifyVchNum", false);
    }

    std::unique_ptr<frmVoucher> w;
};

TEST_F(FrmVoucherTest, UnbalancedVoucherIsRefusedWithFocusOnTheFirstDebit) {
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("付费用"), "5501", "100", {});
    typeEntry(1, QStringLiteral("付费用"), "100201", {}, "90");
    ui.clearRecords();
    w->runTool("Save");
    ASSERT_EQ(ui.prompts(), QStringList{QStringLiteral("记账凭证借贷不平衡。")});
    EXPECT_EQ(QApplication::focusWidget(), w->txtDebit[0]);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
    EXPECT_TRUE(w->IsModified());
}

TEST_F(FrmVoucherTest, BalancedVoucherIsStoredAsTyped) {
    open(VoucherMode::New);
    EXPECT_EQ(w->txtVchNum->value(), 1);
    typeEntry(0, QStringLiteral("付费用"), "5501", "100", {});
    typeEntry(1, QStringLiteral("付银行"), "100201", {}, "100");
    w->runTool("Save");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    auto prepared = db->prepare("SELECT FEntryID, FExp, FAcctID, FDebit, FCredit, FGroup, FNum, FPeriod, FPreparer "
                          "FROM GLVch ORDER BY FEntryID");
    ASSERT_TRUE(prepared.ok());
    Query& q = *prepared;
    struct Row { QString exp, acct; Money debit, credit; };
    const std::vector<Row> want = {{QStringLiteral("付费用"), "5501", Money::units(100), {}},
                                   {QStringLiteral("付银行"), "100201", {}, Money::units(100)}};
    size_t n = 0;
    ASSERT_TRUE(q.forEach([&] {
                     ASSERT_LT(n, want.size());
                     EXPECT_EQ(q.getInt(0), int(n));
                     EXPECT_EQ(q.getText(1), want[n].exp);
                     EXPECT_EQ(q.getText(2), want[n].acct);
                     EXPECT_EQ(q.getMoney(3), want[n].debit);
                     EXPECT_EQ(q.getMoney(4), want[n].credit);
                     EXPECT_EQ(q.getText(5), QStringLiteral("记"));
                     EXPECT_EQ(q.getInt(6), 1);
                     EXPECT_EQ(q.getInt(7), 1);
                     EXPECT_EQ(q.getText(8), common::CurrentSession.userName);
                     ++n;
                 }).ok());
    EXPECT_EQ(n, want.size());
    // Without "add after save" the window stays on the saved voucher.
    EXPECT_EQ(VoucherToOpen.mode, VoucherMode::Edit);
    EXPECT_EQ(VoucherToOpen.FNum, 1);
    EXPECT_FALSE(w->IsModified());
}

// Under the regional voucher layout a receipt voucher has one debit entry
// and a payment voucher one credit entry (the cash entry printed apart);
// without that layout both are saved.
TEST_F(FrmVoucherTest, RegionalLayoutRefusesASecondCashSideEntry) {
    ASSERT_TRUE(db->exec("INSERT INTO GLVchGroup (FGroup, FGroupType, FOrder) VALUES (?, 0, 1), (?, 1, 2)",
                         {QStringLiteral("收"), QStringLiteral("付")}).ok());
    struct Case {
        const char* group;
        std::vector<std::pair<QString, QString>> amounts;  // debit, credit per row
        const char* refusal;                               // under the regional layout
    };
    const std::vector<Case> cases = {
        {"收", {{"60", ""}, {"40", ""}, {"", "100"}}, "收字收款凭证的借方科目不能多于一个。"},
        {"收", {{"100", ""}, {"", "60"}, {"", "40"}}, nullptr},
        {"付", {{"100", ""}, {"", "60"}, {"", "40"}}, "付字付款凭证的贷方科目不能多于一个。"},
        {"付", {{"60", ""}, {"40", ""}, {"", "100"}}, nullptr},
    };
    const auto saveCase = [&](const Case& c) {
        open(VoucherMode::New);
        w->lstVchGroup->setCurrentIndex(w->lstVchGroup->findText(QString::fromUtf8(c.group)));
        for (int r = 0; r < int(c.amounts.size()); ++r)
            typeEntry(r, QStringLiteral("收付"), r == 0 ? "100201" : "5501", c.amounts[r].first,
                      c.amounts[r].second);
        ui.clearRecords();
        const qint64 before = count("SELECT count(*) FROM GLVch WHERE FEntryID = 0");
        w->runTool("Save");
        const QStringList prompts = ui.prompts();
        const bool saved = count("SELECT count(*) FROM GLVch WHERE FEntryID = 0") == before + 1;
        CloseVoucherWindow(w);
        return std::pair{saved, prompts};
    };
    for (const Case& c : cases) {
        const auto [saved, prompts] = saveCase(c);
        EXPECT_TRUE(saved) << c.group << " " << prompts.join("|").toStdString();
    }
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_VchPntUseShenZhenFmt"), 1));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    for (const Case& c : cases) {
        const auto [saved, prompts] = saveCase(c);
        if (c.refusal) {
            EXPECT_FALSE(saved) << c.group;
            EXPECT_EQ(prompts, QStringList{QString::fromUtf8(c.refusal)});
        } else {
            EXPECT_TRUE(saved) << c.group << " " << prompts.join("|").toStdString();
        }
    }
}

// A new voucher that is never saved gives its serial number back when the
// window closes or 复原 starts it afresh; a saved one keeps it, and a serial
// reserved by another window meanwhile is never given back twice.
TEST_F(FrmVoucherTest, AnUnsavedNewVoucherGivesItsSerialNumberBack) {
    open(VoucherMode::New);
    const int first = w->VchHeader.FSerialNum;
    EXPECT_EQ(w->txtSerialNum->value(), first);
    CloseVoucherWindow(w);
    open(VoucherMode::New);
    EXPECT_EQ(w->VchHeader.FSerialNum, first);
    type(w->txtExp[0], QStringLiteral("付费用"));
    w->runTool("Restore");
    EXPECT_EQ(w->VchHeader.FSerialNum, first);
    EXPECT_EQ(w->txtSerialNum->value(), first);
    // Another window takes the next serial while this one is open: closing
    // this one then leaves the counter where the other put it.
    VoucherToOpen = {VoucherMode::New, 1, {}, 0};
    auto other = std::make_unique<frmVoucher>(*db);
    ASSERT_TRUE(other->loadVoucherWindow());
    EXPECT_EQ(other->VchHeader.FSerialNum, first + 1);
    CloseVoucherWindow(w);
    CloseVoucherWindow(other);
    open(VoucherMode::New);
    EXPECT_EQ(w->VchHeader.FSerialNum, first + 1);
    // A saved voucher keeps its serial; the next new one takes the one after.
    typeEntry(0, QStringLiteral("付费用"), "5501", "100", {});
    typeEntry(1, QStringLiteral("付银行"), "100201", {}, "100");
    w->runTool("Save");
    ASSERT_EQ(count("SELECT count(*) FROM GLVch WHERE FSerialNum = ?", {first + 1}), 2)
        << ui.prompts().join("|").toStdString();
    CloseVoucherWindow(w);
    open(VoucherMode::New);
    EXPECT_EQ(w->VchHeader.FSerialNum, first + 2);
}

// The period beside the date shows only when the periods are not the
// calendar months of a year from 1 January.
TEST_F(FrmVoucherTest, PeriodLabelShowsOnlyForPeriodsThatAreNotCalendarMonths) {
    ASSERT_TRUE(db::IsNaturalYearMonthly(*db));
    open(VoucherMode::New);
    EXPECT_FALSE(w->lblPeriod->isVisible());
    CloseVoucherWindow(w);
    setPref("FAcctYearBeginDay", 26);  // months from the 26th
    open(VoucherMode::New);
    EXPECT_TRUE(w->lblPeriod->isVisible());
    EXPECT_TRUE(w->lblPeriod->text().startsWith(QStringLiteral("期间：")));
}

TEST_F(FrmVoucherTest, AddAfterSaveProposesTheNextNumber) {
    setPref("FAddAfterSave", true);
    open(VoucherMode::New);
    EXPECT_EQ(w->txtVchNum->value(), 1);
    typeEntry(0, QStringLiteral("付费用"), "5501", "100", {});
    typeEntry(1, QStringLiteral("付银行"), "100201", {}, "100");
    w->runTool("Save");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(VoucherToOpen.mode, VoucherMode::New);
    EXPECT_EQ(w->txtVchNum->value(), 2);
}

TEST_F(FrmVoucherTest, OffBalanceVoucherPassesTheBalanceTest) {
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("备查"), "8001", "100", {});
    typeEntry(1, QStringLiteral("备查"), "8002", {}, "90");
    w->runTool("Save");
    EXPECT_FALSE(ui.prompts().contains(QStringLiteral("记账凭证借贷不平衡。"))) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(w->OffBalanceVoucher);
}

TEST_F(FrmVoucherTest, NumberTakenMeanwhileIsRenumbered) {
    setPref("fModifyVchNum", true);
    storeNumbers(QStringLiteral("记"), {1, 2, 3, 4, 5, 6});
    setPref("fModifyVchNum", true);
    open(VoucherMode::New);
    ASSERT_EQ(w->txtVchNum->value(), 7);
    typeEntry(0, QStringLiteral("付费用"), "5501", "50", {});
    typeEntry(1, QStringLiteral("付银行"), "100201", {}, "50");
    storeNumbers(QStringLiteral("记"), {7});  // another workstation
    setPref("fModifyVchNum", true);
    const auto before = count("SELECT COUNT(*) FROM GLVch");
    ui.clearRecords();
    w->runTool("Save");
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("凭证号7重复，凭证保存不成功。系统重新编号为8。")});
    EXPECT_EQ(w->txtVchNum->value(), 8);
    EXPECT_EQ(w->VchHeader.FNum, 8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), before);
    EXPECT_EQ(VoucherToOpen.mode, VoucherMode::New);
    EXPECT_EQ(QApplication::focusWidget(), w->txtVchNum);
}

TEST_F(FrmVoucherTest, AmountKeys) {
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("a"), "5501", "500", {});
    typeEntry(1, QStringLiteral("b"), "100201", {}, "200");
    // Ctrl+F7 on the blank row balances into the credit.
    click(w->txtDebit[2]);
    QTest::keyClick(w->txtDebit[2], Qt::Key_F7, Qt::ControlModifier);
    EXPECT_EQ(w->txtCredit[2]->value(), Money::units(300));
    EXPECT_EQ(w->CurEntry.FCredit, Money::units(300));
    // On the credit row it leaves that row out: 500.00 into the credit.
    w->CurEntry.checkCode = 0;  // the new third entry has no account yet
    w->FillingControls = true;
    w->VchEntries.pop_back();
    w->CurRow = 2;
    w->FillingControls = false;
    w->ShowVoucherInWindow(false);
    click(w->txtCredit[1]);
    w->CurEntry.checkCode = 0;
    w->SelectCurrentEntry(1);
    QTest::keyClick(w->txtCredit[1], Qt::Key_F7, Qt::ControlModifier);
    EXPECT_EQ(w->txtCredit[1]->value(), Money::units(500));
    // Space in the credit cell of a debit entry moves the amount across.
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("a"), "5501", "80", {});
    click(w->txtCredit[0]);
    QTest::keyClick(w->txtCredit[0], Qt::Key_Space);
    EXPECT_EQ(w->CurEntry.FCredit, Money::units(80));
    EXPECT_TRUE(w->CurEntry.FDebit.isZero());
    EXPECT_EQ(QApplication::focusWidget(), w->txtCredit[0]);
    // Typing into the debit of a credit entry beeps and changes nothing.
    const int beeps = ui.beeps();
    click(w->txtDebit[0]);
    QTest::keyClicks(w->txtDebit[0], "5");
    EXPECT_EQ(ui.beeps(), beeps + 1);
    EXPECT_TRUE(w->CurEntry.FDebit.isZero());
    // A typed amount keeps two decimals.
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("a"), "5501", "12.347", {});
    EXPECT_EQ(w->CurEntry.FDebit, Money::fromRaw(123500));
}

// F12 pastes a number from the clipboard into an amount cell only while the
// other side of the entry is empty, as typing is refused there.
TEST_F(FrmVoucherTest, F12PastesAnAmountOnlyIntoTheEmptySide) {
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("a"), "5501", {}, "80");
    QApplication::clipboard()->setText(QStringLiteral("25.50"));
    click(w->txtDebit[0]);
    QTest::keyClick(w->txtDebit[0], Qt::Key_F12);
    EXPECT_TRUE(w->CurEntry.FDebit.isZero());
    EXPECT_TRUE(w->txtDebit[0]->value().isZero());
    EXPECT_EQ(w->CurEntry.FCredit, Money::units(80));
    // The same key into the side that holds the amount replaces it.
    click(w->txtCredit[0]);
    w->txtCredit[0]->selectAll();
    QTest::keyClick(w->txtCredit[0], Qt::Key_F12);
    EXPECT_EQ(w->CurEntry.FCredit, Money::fromRaw(255000));
    EXPECT_EQ(w->VchHeader.creditTotal, Money::fromRaw(255000));
}

TEST_F(FrmVoucherTest, DebitTotalLimit) {
    open(VoucherMode::New);
    const Money top = Money::fromRaw(99999999999999900);
    auto d = entry("5501", top, {});
    auto c = entry("100201", {}, top);
    w->VchEntries = {d, c};
    w->CurEntry = d;
    w->CurRow = 0;
    w->ShowVoucherInWindow(false);
    EXPECT_TRUE(w->CheckVoucherInWindow()) << ui.prompts().join("|").toStdString();
    ui.clearRecords();
    w->VchEntries = {d, entry("5501", Money::fromRaw(100), {}), entry("100201", {}, top)};
    w->CurEntry = w->VchEntries[0];
    w->ShowVoucherInWindow(false);
    EXPECT_FALSE(w->CheckVoucherInWindow());
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("借方合计金额太大。")});
}

TEST_F(FrmVoucherTest, PendingZeroAmountKeepsTheRow) {
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("付费用"), "5501", {}, {});
    ASSERT_EQ(w->CurEntry.checkCode, 7);
    ui.clearRecords();
    click(w->txtExp[1]);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("会计分录金额不能为零。")});
    EXPECT_EQ(QApplication::focusWidget(), w->txtDebit[0]);
    EXPECT_EQ(w->CurRow, 0);
    // The scroll bar cannot take the entry out of view either: it is off
    // with two rows needed.
    EXPECT_FALSE(w->sbEntry->isEnabled());
}

TEST_F(FrmVoucherTest, ScrollRangeFollowsTheEntries) {
    storeVoucher(QStringLiteral("记"), 3, Money::units(10));
    open(VoucherMode::Edit, QStringLiteral("记"), 3);
    auto e = w->VchEntries[0];
    e.FDebit = Money::units(1);
    w->VchEntries.assign(9, e);
    w->ShowVoucherInWindow(true);
    EXPECT_TRUE(w->sbEntry->isEnabled());
    EXPECT_EQ(w->sbEntry->minimum(), 0);
    EXPECT_EQ(w->sbEntry->maximum(), 5);
    w->VchEntries.resize(4);
    w->ShowVoucherInWindow(true);
    EXPECT_FALSE(w->sbEntry->isEnabled());
    EXPECT_EQ(w->sbEntry->maximum(), 0);
    // The blank row stands after the four entries; the rows below are off.
    EXPECT_TRUE(w->txtExp[4]->isEnabled());
    EXPECT_TRUE(w->txtExp[4]->text().isEmpty());
}

struct ErrorCase {
    const char* name;
    int code;
    const char* want;
};

TEST_F(FrmVoucherTest, ReportEntryErrorTexts) {
    open(VoucherMode::New);
    const ErrorCase cases[] = {
        {"unknown", 99, "未知错误。"},
        {"balance", 14, "记账凭证借贷不平衡。"},
        {"no_entries", 15, "记账凭证缺少会计分录。"},
        {"zero", 7, "会计分录金额不能为零。"},
    };
    for (const ErrorCase& c : cases) {
        ui.clearRecords();
        voucher::VoucherEntry e = voucher::BlankVoucherEntry;
        EXPECT_EQ(w->ReportEntryError(c.code, 0, e), -1) << c.name;
        EXPECT_EQ(ui.prompts(), QStringList{QString::fromUtf8(c.want)}) << c.name;
    }
    // Code 16 names the voucher's month.
    w->VchHeader.FDate = QDate(2005, 3, 15);
    ui.clearRecords();
    voucher::VoucherEntry e = voucher::BlankVoucherEntry;
    w->ReportEntryError(16, -1, e);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("2005年3月已结账，不能再输入记账凭证。")});
    EXPECT_EQ(QApplication::focusWidget(), w->txtDate);
    // Code 3 opens the account picker instead of a message.
    ui.clearRecords();
    e.FAcctID = "1002";
    EXPECT_EQ(w->ReportEntryError(3, 0, e), -1);
    EXPECT_TRUE(ui.prompts().isEmpty());
    // A warning accepted clears the code.
    e.checkCode = -3;
    ui.answer(MsgResult::Yes);
    EXPECT_EQ(w->ReportEntryError(-3, 0, e), 0);
    EXPECT_EQ(e.checkCode, 0);
}

TEST_F(FrmVoucherTest, MissingItemAsksToAddAndNoEmptiesIt) {
    open(VoucherMode::New);
    w->CurEntry = entry("1122", Money::units(5), {});
    w->CurEntry.FClsID = 1;
    w->CurEntry.FObjID = "C099";
    ASSERT_TRUE(db->exec("UPDATE GLCls SET FClsName = ? WHERE FClsID = 1", {QStringLiteral("往来单位")}).ok());
    ui.answer(MsgResult::No);
    EXPECT_EQ(w->ReportEntryError(6, 0, w->CurEntry), -1);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].prompt,
              QStringLiteral("核算项目 'C099' 在往来单位中不存在或者已经被禁用。是否追加？"));
    EXPECT_TRUE(w->CurEntry.FObjID.isEmpty());
}

TEST_F(FrmVoucherTest, CheckToggle) {
    storeVoucher(QStringLiteral("记"), 5, Money::units(10));
    // The preparer may not check his own voucher.
    open(VoucherMode::Check, QStringLiteral("记"), 5);
    ui.clearRecords();
    w->runTool("Check");
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("制单与审核不能是同一个人。")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FChecker IS NOT NULL AND FChecker <> ''"), 0);
    // Another user's voucher is checked and unchecked.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPreparer = ?", {QStringLiteral("张三")}).ok());
    open(VoucherMode::Check, QStringLiteral("记"), 5);
    ui.clearRecords();
    w->runTool("Check");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FChecker = ?", {common::CurrentSession.userName}), 2);
    EXPECT_TRUE(w->JournalStale);
    w->runTool("Check");
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FChecker IS NULL"), 2);
    // With GL_OnlyUnCheckMySelfVch only the checker unchecks.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FChecker = ?", {QStringLiteral("李四")}).ok());
    ASSERT_TRUE(db::SetOption("GL_OnlyUnCheckMySelfVch", 1));
    open(VoucherMode::Check, QStringLiteral("记"), 5);
    ui.clearRecords();
    w->runTool("Check");
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("反审核人必须与审核人相同。")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FChecker = ?", {QStringLiteral("李四")}), 2);
}

TEST_F(FrmVoucherTest, CheckToggleRefusesAPostedVoucher) {
    storeVoucher(QStringLiteral("记"), 5, Money::units(10));
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPreparer = ?", {QStringLiteral("张三")}).ok());
    open(VoucherMode::Check, QStringLiteral("记"), 5);
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1").ok());  // posted meanwhile
    ui.clearRecords();
    w->runTool("Check");
    EXPECT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FChecker IS NOT NULL AND FChecker <> ''"), 0);
}

// 跳转 with a save that is refused (an unbalanced voucher, or one whose
// date the user declines) keeps the typed voucher and goes nowhere, as
// closing and 新增 do.
TEST_F(FrmVoucherTest, GotoKeepsAVoucherWhoseSaveFailed) {
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("付费用"), "5501", "100", {});
    typeEntry(1, QStringLiteral("付费用"), "100201", {}, "90");
    click(w->txtExp[2]);
    ui.clearRecords();
    bool dialogShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<voucher::dlgVchGoto*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    poll.start(10);
    ui.answer(MsgResult::Yes);  // 保存当前凭证吗？
    w->runTool("Goto");
    poll.stop();
    EXPECT_EQ(ui.prompts(),
              (QStringList{QStringLiteral("保存当前凭证吗？"), QStringLiteral("记账凭证借贷不平衡。")}));
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(w->VchEntries.size(), 2u);
    EXPECT_EQ(w->VchEntries[1].FCredit, Money::units(90));
    EXPECT_EQ(w->txtCredit[1]->value(), Money::units(90));
    EXPECT_TRUE(w->IsModified());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
}

TEST_F(FrmVoucherTest, CloseQuestion) {
    storeVoucher(QStringLiteral("记"), 12, Money::units(10));
    const QString question = QStringLiteral("第记字12号凭证已经过修改，是否保存修改后的记账凭证？");
    auto modify = [&] {
        open(VoucherMode::Edit, QStringLiteral("记"), 12);
        type(w->txtExp[0], QStringLiteral("改"));
        click(w->txtExp[1]);
        ASSERT_TRUE(w->IsModified());
        ui.clearRecords();
    };
    modify();
    ui.answer(MsgResult::Cancel);
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ui.prompts(), QStringList{question});
    ui.answer(MsgResult::No);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FExp LIKE '%改'"), 0);
    // Closed, the window leaves the status bar ready, not blank.
    EXPECT_EQ(ui.statusText(), QStringLiteral("就绪"));
    w.reset();

    modify();
    ui.answer(MsgResult::Yes);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FExp LIKE '%改'"), 1);
    w.reset();

    // Yes with a save that fails keeps the window.
    modify();
    w->VchEntries[1].FCredit = Money::units(9);
    ui.answer(MsgResult::Yes);
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(ui.prompts().contains(QStringLiteral("记账凭证借贷不平衡。")));
}

// Esc takes back what was typed into the focused cell; a voucher that is as
// it was then closes without the save question, and one changed before the
// cell was typed into still asks.
TEST_F(FrmVoucherTest, EscTakesTheEditBackAndTheCloseAsksOnlyAfterARealChange) {
    storeVoucher(QStringLiteral("记"), 12, Money::units(10));
    const QString question = QStringLiteral("第记字12号凭证已经过修改，是否保存修改后的记账凭证？");
    struct Case {
        const char* name;
        int mode;
        std::function<void()> before;  // what happens before the cell is typed into
        std::function<QWidget*()> cell;
        bool asks;
    };
    const Case cases[] = {
        {"new voucher, first row", VoucherMode::New, [] {}, [&] { return w->txtExp[0]; }, false},
        {"new voucher, debit of the first row", VoucherMode::New, [] {}, [&] { return w->txtDebit[0]; }, false},
        {"stored voucher, its entry", VoucherMode::Edit, [] {}, [&] { return w->txtExp[0]; }, false},
        {"stored voucher, the blank row", VoucherMode::Edit, [] {}, [&] { return w->txtExp[2]; }, false},
        {"stored voucher, an inserted entry", VoucherMode::Edit,
         [&] {
             click(w->txtExp[1]);
             w->runTool(QStringLiteral("InsertEnt"));
             ASSERT_EQ(w->VchEntries.size(), 3u);
         },
         [&] { return w->txtExp[1]; }, false},
        {"stored voucher, attachments", VoucherMode::Edit, [] {}, [&] { return w->txtAttachment; }, false},
        {"stored voucher changed before, the blank row", VoucherMode::Edit,
         [&] {
             type(w->txtExp[0], QStringLiteral("改"));
             click(w->txtExp[1]);
         },
         [&] { return w->txtExp[2]; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode == VoucherMode::New)
            open(VoucherMode::New);
        else
            open(VoucherMode::Edit, QStringLiteral("记"), 12);
        const std::size_t entries = w->VchEntries.size();
        c.before();
        QWidget* cell = c.cell();
        type(cell, QStringLiteral("8"));
        QTest::keyClick(cell, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->VchEntries.size(), entries);
        EXPECT_EQ(w->IsModified(), c.asks);
        ui.clearRecords();
        ui.answer(MsgResult::No);
        w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(ui.prompts(), c.asks ? QStringList{question} : QStringList{});
        ui.clearRecords();
        w.reset();
    }
}

TEST_F(FrmVoucherTest, ReversingCopy) {
    storeVoucher(QStringLiteral("记"), 12, Money::units(10));
    open(VoucherMode::Reverse, QStringLiteral("记"), 12);
    EXPECT_EQ(VoucherToOpen.mode, VoucherMode::New);
    EXPECT_TRUE(w->IsModified());
    ASSERT_EQ(w->VchEntries.size(), 2u);
    const QString exp = w->VchEntries[0].FExp;
    EXPECT_TRUE(exp.startsWith(QStringLiteral("冲"))) << exp.toStdString();
    EXPECT_TRUE(exp.endsWith(QStringLiteral("记字第12号凭证"))) << exp.toStdString();
    EXPECT_EQ(w->VchEntries[0].FDebit, -Money::units(10));
    EXPECT_EQ(w->VchEntries[1].FCredit, -Money::units(10));
    EXPECT_DOUBLE_EQ(w->VchEntries[0].FQty.toDouble(), -2.0);
    EXPECT_EQ(w->VchHeader.FNum, 13);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 2);  // nothing saved yet
}

TEST_F(FrmVoucherTest, AccountWarningAnsweredNoStopsTheSave) {
    voucher::AccountAlertOn = true;
    QString shown;
    voucher::EntryWindowHooks hooks;
    hooks.accountAlert = [](frmVoucher& window) {
        QString text = QStringLiteral("科目5501超出预算。");
        return window.Continue(text);
    };
    voucher::SetEntryWindowHooks(hooks);
    auto previous = voucher::SetAcctLimitMsgAnswerer([&](voucher::frmAcctLimitMsg& dialog) {
        shown = dialog.txtMsg->toPlainText();
        dialog.cmdNo->click();
    });
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("a"), "5501", "10", {});
    typeEntry(1, QStringLiteral("b"), "100201", {}, "10");
    w->runTool("Save");
    voucher::SetAcctLimitMsgAnswerer(previous);
    voucher::SetEntryWindowHooks({});
    voucher::AccountAlertOn = false;
    EXPECT_EQ(shown, QStringLiteral("科目5501超出预算。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
    EXPECT_TRUE(w->IsModified());
}

// The account warning while typing asks and never refuses: No goes back to
// the amount, the same figure is not asked about again, a changed one is.
// The warning rules are the reports module's; a check that warns above a
// debit of 21,000 on 5501 stands in for such a warning row here.
TEST_F(FrmVoucherTest, AccountWarningAnsweredNoIsNotAskedAgainUntilTheFigureChanges) {
    voucher::SetEntryWarningCheck([](const voucher::EntryCheckContext&, int, const voucher::VoucherEntry& e,
                                     const QString& account, int level, QString& text) {
        if (level != 0 || account != QLatin1String("5501") || e.FDebit <= Money::units(21000))
            return 0;
        text = QStringLiteral("科目“5501”借方发生额%1超过上限21000").arg(e.FDebit.toString(0));
        return -7;
    });
    open(VoucherMode::New);
    w->runTool(QStringLiteral("EnabledAcctWarn"));
    typeEntry(0, QStringLiteral("付费用"), "5501", "25000", {});
    ui.clearRecords();
    ui.answer(MsgResult::No);
    QTest::keyClick(w->txtDebit[0], Qt::Key_Return);
    const QString asked = QStringLiteral("警告：科目“5501”借方发生额25000超过上限21000，是否继续?");
    EXPECT_EQ(ui.prompts(), QStringList{asked});
    EXPECT_EQ(QApplication::focusWidget(), w->txtDebit[0]);  // back at the amount
    // Enter again on the same figure goes on to the next row unasked.
    ui.clearRecords();
    QTest::keyClick(w->txtDebit[0], Qt::Key_Return);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(QApplication::focusWidget(), w->txtExp[1]);
    EXPECT_EQ(w->VchEntries[0].FDebit, Money::units(25000));
    // A changed figure is asked about again.
    click(w->txtDebit[0]);
    w->txtDebit[0]->selectAll();
    QTest::keyClicks(w->txtDebit[0], "26000");
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    QTest::keyClick(w->txtDebit[0], Qt::Key_Return);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("警告：科目“5501”借方发生额26000超过上限21000，是否继续?")});
    EXPECT_EQ(QApplication::focusWidget(), w->txtExp[1]);
    w->runTool(QStringLiteral("EnabledAcctWarn"));
    voucher::SetEntryWarningCheck({});
}

TEST_F(FrmVoucherTest, FixedAssetVoucherIsHandedBackNotSaved) {
    voucher::SharedVoucherHeader = header(QStringLiteral("记"), 1);
    voucher::SharedVoucherHeader.FDate = QDate(2024, 1, 20);
    voucher::SharedVoucherEntries = {entry("5501", Money::units(30), {}), entry("100201", {}, Money::units(30))};
    voucher::FAChangeMode = 1;
    open(VoucherMode::Edit);
    type(w->txtExp[0], "x");
    click(w->txtExp[1]);
    w->runTool("Save");
    voucher::FAChangeMode = 0;
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
    EXPECT_EQ(voucher::SharedVoucherHeader.handBack, -1);
    ASSERT_EQ(voucher::SharedVoucherEntries.size(), 2u);
    EXPECT_EQ(voucher::SharedVoucherEntries[0].FExp, QStringLiteral("摘要x"));
    EXPECT_FALSE(w->JournalStale);
}

TEST_F(FrmVoucherTest, ContractVoucherIsBuiltAndItsKeyWrittenBack) {
    voucher::ContactVoucherLink = {};
    voucher::ContactVoucherLink.state = 1;
    voucher::ContactVoucherLink.acct1 = "100201";
    voucher::ContactVoucherLink.acct2 = "5501";
    voucher::ContactVoucherLink.amount1 = Money::units(40);
    voucher::ContactVoucherLink.summary = QStringLiteral("合同执行");
    voucher::ContactVoucherLink.date = QDate(2024, 1, 25);
    open(VoucherMode::New);
    EXPECT_EQ(voucher::ContactVoucherLink.state, 2);
    ASSERT_EQ(w->VchEntries.size(), 2u);
    EXPECT_EQ(w->VchEntries[0].FAcctID, "5501");
    EXPECT_EQ(w->VchEntries[0].FDebit, Money::units(40));
    EXPECT_EQ(w->VchEntries[1].FAcctID, "100201");
    EXPECT_EQ(w->VchEntries[1].FCredit, Money::units(40));
    EXPECT_EQ(w->VchEntries[0].FModule, "CT");
    EXPECT_TRUE(w->IsModified());
    w->runTool("Save");
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FModule = 'CT'"), 2) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(voucher::ContactVoucherLink.FNum, 1);
    EXPECT_EQ(voucher::ContactVoucherLink.FGroup, QStringLiteral("记"));
    EXPECT_EQ(voucher::ContactVoucherLink.FDate, QDate(2024, 1, 25));
    EXPECT_EQ(VoucherToOpen.mode, VoucherMode::Edit);  // stays on the saved voucher
    voucher::ContactVoucherLink = {};
}

TEST_F(FrmVoucherTest, DateMovesAcrossPeriodsOnlyWhenNumbersMayChange) {
    storeVoucher(QStringLiteral("记"), 3, Money::units(10));
    auto editDate = [&](const QDate& date) {
        click(w->txtDate);
        w->txtDate->setDate(date);  // a change like typing: the box is marked
        EXPECT_EQ(w->txtDate->property("editMark").toString(), "M");
        return w->commitDateBox();
    };
    open(VoucherMode::Edit, QStringLiteral("记"), 3);
    ui.clearRecords();
    EXPECT_FALSE(editDate(QDate(2024, 2, 10)));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral(
                                "日期修改不能跨期间！如果要跨期间修改日期，请先在账套选项中设置凭证字号允许修改。")});
    EXPECT_EQ(w->txtDate->date(), QDate(2024, 1, 15));
    EXPECT_EQ(w->VchHeader.FPeriod, 1);

    setPref("fModifyVchNum", true);
    storeNumbers(QStringLiteral("记"), {1, 2, 4});
    setPref("fModifyVchNum", true);
    open(VoucherMode::Edit, QStringLiteral("记"), 3);
    ui.clearRecords();
    EXPECT_TRUE(editDate(QDate(2024, 2, 10)));
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(w->VchHeader.FPeriod, 2);
    EXPECT_EQ(w->VchHeader.FNum, 1);  // the first number of period 2
    // Back in its own period and group it gets its own number again.
    EXPECT_TRUE(editDate(QDate(2024, 1, 20)));
    EXPECT_EQ(w->VchHeader.FNum, 3);
    EXPECT_EQ(w->txtVchNum->value(), 3);
}

// A stored voucher keeps its number while its date moves inside its period,
// also with a gap below it that the first-gap rule would fill.
TEST_F(FrmVoucherTest, ADateEditInsideThePeriodKeepsTheNumber) {
    for (const int n : {1, 2, 4, 5, 6, 7})
        storeVoucher(QStringLiteral("记"), n, Money::units(n));
    setPref("FAutoNum", true);
    open(VoucherMode::Edit, QStringLiteral("记"), 7);
    click(w->txtDate);
    w->txtDate->setDate(QDate(2024, 1, 20));
    ASSERT_TRUE(w->commitDateBox());
    EXPECT_EQ(w->txtVchNum->value(), 7);
    ui.clearRecords();
    w->runTool("Save");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 7 AND FDate = '2024-01-20'"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 3"), 0);
}

// The key a new voucher carries is the one shown before it: a typed number
// equal to it is a duplicate like any other, told as one and renumbered.
TEST_F(FrmVoucherTest, ANewVoucherTypedOnTheLastSavedNumberIsRenumbered) {
    setPref("fModifyVchNum", true);
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("付费用"), "5501", "50", {});
    typeEntry(1, QStringLiteral("付银行"), "100201", {}, "50");
    w->runTool("Save");
    ASSERT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 1"), 2) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(VoucherToOpen.mode, VoucherMode::Edit);
    w->runTool("AddNew");
    ASSERT_EQ(w->txtVchNum->value(), 2);
    click(w->txtVchNum);
    QTest::keyClick(w->txtVchNum, Qt::Key_A, Qt::ControlModifier);
    TypeKeys(w->txtVchNum, QStringLiteral("1"));
    typeEntry(0, QStringLiteral("付费用"), "5501", "30", {});
    typeEntry(1, QStringLiteral("付银行"), "100201", {}, "30");
    const auto before = count("SELECT count(*) FROM GLVch");
    ui.clearRecords();
    w->runTool("Save");
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("凭证号1重复，凭证保存不成功。系统重新编号为2。")});
    EXPECT_EQ(w->VchHeader.FNum, 2);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch"), before);
    ui.clearRecords();
    w->runTool("Save");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 2"), 2);
}

// A date in a closed period, or before the set's first period, is refused
// once per Tab or Enter (a message box taking the focus away commits
// nothing again), the refused date stays in the box, and a save refuses it
// with the same message after the question about earlier periods.
TEST_F(FrmVoucherTest, DateInAClosedPeriodIsRefusedOnceAndStaysInTheBox) {
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FCurrPeriod = 2").ok());
    open(VoucherMode::New);
    EXPECT_EQ(w->lblPeriod->text(), QStringLiteral("期间：2"));
    // The boxes of the tests answer at once; a real one takes the focus.
    ui.whileBoxOpen([](const QString&) {
        QPointer<QWidget> previous = QApplication::activeWindow();
        QWidget box;
        auto* button = new QPushButton(QStringLiteral("确定"), &box);
        box.show();
        QApplication::setActiveWindow(&box);
        button->setFocus();
        QApplication::processEvents();
        box.hide();
        if (previous)
            QApplication::setActiveWindow(previous);
        QApplication::processEvents();
    });
    const QString closed = common::WrapText(QStringLiteral("2024年1月31日(第1期)已结账，不能再输入记账凭证。"), 34);
    const QString early = common::WrapText(QStringLiteral("2023年12月31日不在当前会计年度内，不能输入记账凭证。"), 34);
    EXPECT_TRUE(closed.contains(QStringLiteral("\r\n")));
    struct Case {
        QDate date;
        Qt::Key key;
        QString refusal;
    };
    for (const Case& c : {Case{QDate(2024, 1, 31), Qt::Key_Tab, closed}, Case{QDate(2024, 1, 31), Qt::Key_Return, closed},
                          Case{QDate(2023, 12, 31), Qt::Key_Tab, early},
                          Case{QDate(2023, 12, 31), Qt::Key_Return, early}}) {
        click(w->txtDate);
        w->txtDate->setDate(c.date);
        ui.clearRecords();
        QTest::keyClick(w->txtDate, c.key);
        QApplication::processEvents();
        EXPECT_EQ(ui.prompts(), QStringList{c.refusal}) << c.date.toString().toStdString() << " " << c.key;
        EXPECT_EQ(QApplication::focusWidget(), w->txtDate);
        EXPECT_EQ(w->txtDate->date(), c.date);
        EXPECT_EQ(w->txtDate->property("editMark").toString(), "M");
        EXPECT_EQ(w->lblPeriod->text(), QStringLiteral("期间：2"));
    }
    // Saving asks about the earlier period; 是 then refuses the date.
    ui.whileBoxOpen({});
    w->txtDate->setDate(QDate(2024, 2, 1));
    typeEntry(0, QStringLiteral("付费用"), "5501", "100", {});
    typeEntry(1, QStringLiteral("付银行"), "100201", {}, "100");
    click(w->txtDate);
    w->txtDate->setDate(QDate(2023, 12, 31));
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    w->runTool("Save");
    EXPECT_EQ(ui.prompts(), (QStringList{QStringLiteral("凭证日期所处的期间小于当前期间，是否继续?"), early}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
    EXPECT_EQ(QApplication::focusWidget(), w->txtDate);
}

TEST_F(FrmVoucherTest, HasAcctVchBeforeBindsItsValues) {
    storeVoucher(QStringLiteral("记"), 3, Money::units(10));
    open(VoucherMode::New);
    const QString rmb = "RMB";
    const QString g = QStringLiteral("记");
    EXPECT_TRUE(w->HasAcctVchBefore(1, "5501", 0, "*", rmb, g, 9));
    EXPECT_FALSE(w->HasAcctVchBefore(1, "5501", 0, "*", rmb, g, 3));  // its own voucher
    EXPECT_FALSE(w->HasAcctVchBefore(2, "5501", 0, "*", rmb, g, 9));
    EXPECT_FALSE(w->HasAcctVchBefore(1, "5501' OR '1'='1", 0, "*", rmb, g, 9));
    EXPECT_FALSE(w->HasAcctVchBefore(1, "5501", 0, "C01", rmb, g, 9));
}

TEST_F(FrmVoucherTest, PageDownScrollsTheCurrentEntryIntoTheLastRow) {
    setPref("fModifyVchNum", true);
    auto h = header(QStringLiteral("记"), 2);
    std::vector<voucher::VoucherEntry> e;
    for (int i = 0; i < 9; ++i)
        e.push_back(entry("5501", Money::units(i + 1), {}));
    e.push_back(entry("100201", {}, Money::units(45)));
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    setPref("fModifyVchNum", false);
    open(VoucherMode::Edit, QStringLiteral("记"), 2);
    ASSERT_EQ(w->sbEntry->maximum(), 6);  // ten entries and the blank row
    click(w->txtDebit[2]);
    ASSERT_EQ(w->CurRow, 2);
    QTest::keyClick(w->txtDebit[2], Qt::Key_PageDown);
    EXPECT_EQ(w->CurRow, 6);
    EXPECT_EQ(w->sbEntry->value(), 2);
    EXPECT_EQ(QApplication::focusWidget(), w->txtDebit[4]);
    EXPECT_EQ(w->txtDebit[4]->value(), Money::units(7));
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

// The scroll bar takes no focus: a click on it keeps the caret in the cell
// it was in.  The caret follows the current entry to its new row from every
// cell of the code column, so what is typed next lands in the entry it
// shows and leaving the row writes no entry over another.
TEST_F(FrmVoucherTest, AfterAScrollTheItemAndBusinessNumberBoxesStillEditTheirOwnEntry) {
    for (int i = 1; i <= 7; ++i)
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FDetail) "
                             "VALUES (1, ?, ?, 0, 1)",
                             {QStringLiteral("C0%1").arg(i), QStringLiteral("客户%1").arg(i)})
                        .ok());
    setPref("fModifyVchNum", true);
    auto h = header(QStringLiteral("记"), 2);
    std::vector<voucher::VoucherEntry> e;
    for (int i = 0; i < 6; ++i) {
        e.push_back(entry("1122", Money::units(i + 1), {}));
        e.back().FClsID = 1;
        e.back().FObjID = QStringLiteral("C0%1").arg(i + 1);
        e.back().FTransID = QStringLiteral("B0%1").arg(i + 1);
    }
    e.push_back(entry("100201", {}, Money::units(21)));
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    setPref("fModifyVchNum", false);

    struct Case {
        const char* tag;
        QString typed;
    };
    for (const Case& c : {Case{"ObjID", QStringLiteral("C07")}, Case{"TransID", QStringLiteral("B-1")}}) {
        SCOPED_TRACE(c.tag);
        open(VoucherMode::Edit, QStringLiteral("记"), 2);
        const auto cell = [&](int r) -> QLineEdit* {
            return c.tag == QLatin1String("ObjID") ? w->txtObjID[r] : w->txtTransID[r];
        };
        const std::vector<voucher::VoucherEntry> before = w->VchEntries;
        click(cell(2));
        ASSERT_EQ(w->CurRow, 2);
        w->sbEntry->setValue(1);  // a click on the bar's lower arrow
        EXPECT_EQ(QApplication::focusWidget(), cell(1));
        EXPECT_EQ(w->EntryOfRow(1), 2);
        QLineEdit* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(box);
        box->selectAll();
        TypeKeys(box, c.typed);
        click(w->txtExp[0]);  // entry 1: the row is left
        ASSERT_EQ(w->VchEntries.size(), before.size());
        for (int i = 0; i < int(before.size()); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(w->VchEntries[i].FDebit, before[i].FDebit);
            EXPECT_EQ(w->VchEntries[i].FObjID,
                      i == 2 && c.tag == QLatin1String("ObjID") ? c.typed : before[i].FObjID);
            EXPECT_EQ(w->VchEntries[i].FTransID,
                      i == 2 && c.tag == QLatin1String("TransID") ? c.typed : before[i].FTransID);
        }
        EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
        CloseVoucherWindow(w);
    }
}

// Maximised, the grid shows as many rows as its height holds and its
// columns take the width; back at the default size it shows five rows again,
// and the entry being edited stays on screen.
TEST_F(FrmVoucherTest, TheGridGrowsWithTheWindowAndShrinksBack) {
    setPref("fModifyVchNum", true);
    auto h = header(QStringLiteral("记"), 2);
    std::vector<voucher::VoucherEntry> e;
    for (int i = 0; i < 39; ++i) {
        e.push_back(entry("5501", Money::units(i + 1), {}));
        e.back().FExp = QStringLiteral("费用%1").arg(i + 1);
    }
    e.push_back(entry("100201", {}, Money::units(780)));
    ASSERT_EQ(save(VoucherMode::New, h, e), 0);
    setPref("fModifyVchNum", false);
    open(VoucherMode::Edit, QStringLiteral("记"), 2);
    auto shownRows = [&] {
        int n = 0;
        while (n < int(w->txtExp.size()) && w->txtExp[std::size_t(n)]->isVisible())
            ++n;
        return n;
    };
    ASSERT_EQ(w->visibleRows(), 5);
    EXPECT_EQ(shownRows(), 5);
    EXPECT_EQ(w->sbEntry->maximum(), 41 - 5);  // forty entries and the blank row
    const int debitWidth = w->txtDebit[0]->width();

    w->resize(1280, 800);
    QTest::qWait(50);
    QApplication::processEvents();
    const int rows = w->visibleRows();
    ASSERT_GT(rows, 10);
    ASSERT_LT(rows, 40);
    EXPECT_EQ(shownRows(), rows);
    EXPECT_EQ(w->sbEntry->maximum(), 41 - rows);
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ(w->txtExp[std::size_t(r)]->text(), QStringLiteral("费用%1").arg(r + 1)) << r;
    EXPECT_GT(w->txtDebit[0]->width(), debitWidth);
    // The last row shown stands above the totals, not over them.
    EXPECT_LT(w->txtDebit[std::size_t(rows - 1)]->geometry().bottom(), w->txtTotalDebit->geometry().top());

    // Editing an entry low on the big grid, then back to the default size.
    click(w->txtDebit[std::size_t(rows - 2)]);
    ASSERT_EQ(w->CurRow, rows - 2);
    w->resize(900, w->sizeHint().height());
    QTest::qWait(50);
    QApplication::processEvents();
    EXPECT_EQ(w->visibleRows(), 5);
    EXPECT_EQ(shownRows(), 5);
    EXPECT_EQ(w->CurRow, rows - 2);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isVisible());
    EXPECT_EQ(focus, w->txtDebit[std::size_t(w->RowOfEntry(w->CurRow, true))]);
    EXPECT_EQ(w->txtDebit[std::size_t(w->RowOfEntry(w->CurRow, true))]->value(), Money::units(rows - 1));
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

// Tab walks the header in the order the user fills it (date, attachments)
// and goes on into the summary, then along the row.
// Tab runs through the header as it is laid out (number, date, serial
// number, attachments) and on into the first row.
TEST_F(FrmVoucherTest, TabFollowsTheHeaderLayoutAndGoesOnIntoTheRow) {
    setPref("fModifyVchNum", true);  // the number box takes the focus
    open(VoucherMode::New);
    struct Step {
        QWidget* from;
        QWidget* to;
    };
    const std::vector<Step> steps = {{w->txtVchNum, w->txtDate},
                                     {w->txtDate, w->txtSerialNum},
                                     {w->txtSerialNum, w->txtAttachment},
                                     {w->txtAttachment, w->txtExp[0]},
                                     {w->txtExp[0], w->txtAcctID[0]},
                                     {w->txtDebit[0], w->txtCredit[0]}};
    for (const Step& s : steps) {
        click(s.from);
        ASSERT_EQ(QApplication::focusWidget(), s.from) << s.from->objectName().toStdString();
        QTest::keyClick(s.from, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), s.to)
            << s.from->objectName().toStdString() << " -> "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    }
}

// A long account shows its code and the start of its name; the whole text
// is the cell's tool tip.
TEST_F(FrmVoucherTest, ALongAccountShowsItsCodeAndTheStartOfItsName) {
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES "
                         "('2221', '应交税费', 1, 0, 'C'), ('222101', '应交增值税', 2, 0, 'C'), "
                         "('22210101', '销项税额（一般纳税人适用税率）', 3, 1, 'C')")
                    .ok());
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("销售"), "22210101", {}, "13");
    click(w->txtExp[1]);
    QLineEdit* name = w->txtAcctName[0];
    ASSERT_TRUE(name->text().contains(QStringLiteral("销项税额")));
    EXPECT_GT(name->fontMetrics().horizontalAdvance(name->text()), name->width());  // too long to show whole
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("22210101")));
    EXPECT_EQ(name->cursorPosition(), 0);  // the view starts at the code
    EXPECT_EQ(name->toolTip(), name->text());
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

// The currency layout's rows are two lines tall: the account cell wraps its
// text over both, so a customer's name after the account's shows whole.
TEST_F(FrmVoucherTest, TheCurrencyLayoutShowsTheCustomerAfterTheAccount) {
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FDetail) "
                         "VALUES (1, 'C9', ?, 0, 1)",
                         {QStringLiteral("某某商贸公司")})
                    .ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FTrans = 0 WHERE FAcctID = '1122'").ok());
    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("收款"), "1122", "100", {});
    type(w->txtObjID[0], "C9");
    click(w->txtExp[1]);
    auto* name = dynamic_cast<voucher::AccountNameBox*>(w->txtAcctName[0]);
    ASSERT_TRUE(name);
    ASSERT_TRUE(name->text().contains(QStringLiteral("(客户)某某商贸公司"))) << name->text().toStdString();
    EXPECT_EQ(name->shownLines(), QStringList{name->text()});  // one line, cut at the edge when too long
    w->runTool("CyView");
    ASSERT_TRUE(w->CurrencyLayout);
    QApplication::processEvents();
    const QStringList lines = name->shownLines();
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), name->text());
    for (const QString& line : lines)
        EXPECT_LE(name->fontMetrics().horizontalAdvance(line.trimmed()), name->width()) << line.toStdString();
    EXPECT_EQ(name->toolTip(), name->text());
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

TEST_F(FrmVoucherTest, AuditWalkWithoutUncheckedVouchersShowsNoWindow) {
    VoucherToOpen = {};
    VoucherToOpen.mode = VoucherMode::CheckWalk;
    frmVoucher window(*db);
    EXPECT_FALSE(window.loadVoucherWindow());
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("没有需要审核的凭证！")});
    // With one it opens on that voucher, in the current period.
    storeVoucher(QStringLiteral("记"), 8, Money::units(10));
    ui.clearRecords();
    VoucherToOpen.mode = VoucherMode::CheckWalk;
    frmVoucher second(*db);
    EXPECT_TRUE(second.loadVoucherWindow());
    EXPECT_EQ(second.VchHeader.FNum, 8);
    EXPECT_EQ(second.VchEntries.size(), 2u);
    EXPECT_FALSE(second.IsVoucherEditable());
}

// The single-voucher check walk of the navigator: it steps through the
// period's unchecked vouchers; two are checked, the one between skipped.
TEST_F(FrmVoucherTest, SingleCheckWalkFromTheMenuChecksTwoAndSkipsOne) {
    for (int n = 1; n <= 3; ++n)
        storeVoucher(QStringLiteral("记"), n, Money::units(10 * n));
    // Prepared by another user, so that Manager may check them.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPreparer = ?", {QStringLiteral("张三")}).ok());
    ui.clearRecords();
    std::vector<int> shown;
    bool walked = false;
    QTimer::singleShot(0, [&] {
        auto* v = qobject_cast<frmVoucher*>(QApplication::activeModalWidget());
        if (!v)
            return;
        EXPECT_EQ(v->mode(), VoucherMode::CheckWalk);
        EXPECT_FALSE(v->IsVoucherEditable());
        shown.push_back(v->VchHeader.FNum);
        v->runTool("Check");
        QTest::keyClick(v->txtDate, Qt::Key_PageDown);  // the next voucher
        shown.push_back(v->VchHeader.FNum);
        v->runTool("Next");  // skipped unchecked
        shown.push_back(v->VchHeader.FNum);
        v->runTool("Check");
        v->runTool("Next");  // past the last: it stays
        shown.push_back(v->VchHeader.FNum);
        walked = true;
        v->close();
    });
    voucher::RegisterVoucherCommands();
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWVchAuditingSingle")));
    EXPECT_TRUE(walked);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 3}));
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    const QString checker = common::CurrentSession.userName;
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FEntryID = 0 AND FNum IN (1, 3) AND FChecker = ?", {checker}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FEntryID = 0 AND FNum = 2 AND coalesce(FChecker, '') = ''"), 1);
}

// The check walk lists only the vouchers whose preparer the user may see:
// a checker limited to his own vouchers walks his own, one who sees every
// user's vouchers walks them all.
TEST_F(FrmVoucherTest, CheckWalkListsOnlyTheVouchersTheUserMaySee) {
    storeVoucher(QStringLiteral("记"), 1, Money::units(10));
    storeVoucher(QStringLiteral("记"), 2, Money::units(20));
    addUserThroughUsersWindow(QStringLiteral("甲"), {2, 4, 32}, admin::VoucherVisibility::Own);
    addUserThroughUsersWindow(QStringLiteral("乙"), {2, 4, 32}, admin::VoucherVisibility::All);
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("甲")))
        << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    auto h = header(QStringLiteral("记"), 0);
    std::vector<voucher::VoucherEntry> e = {entry("5501", Money::units(30), {}), entry("100201", {}, Money::units(30))};
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    const int own = h.FNum;
    const auto walked = [&] {
        VoucherToOpen = {};
        VoucherToOpen.mode = VoucherMode::CheckWalk;
        frmVoucher window(*db);
        std::vector<int> numbers;
        if (!window.loadVoucherWindow())
            return numbers;
        numbers.push_back(window.VchHeader.FNum);
        for (int i = 0; i < 4; ++i) {
            window.runTool("Next");
            if (window.VchHeader.FNum != numbers.back())
                numbers.push_back(window.VchHeader.FNum);
        }
        return numbers;
    };
    EXPECT_EQ(walked(), std::vector<int>{own});
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("乙")))
        << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    EXPECT_EQ(walked(), (std::vector<int>{1, 2, own}));
}

// A user who may only view vouchers adds none.  Answering 是 to the go-to
// dialog's "not found, add one?" refuses with the add right's message, opens
// no window and leaves the dialog open; and a new voucher's save refuses the
// same way, whatever road opened the window.
TEST_F(FrmVoucherTest, AViewOnlyUserAddsNoVoucherThroughTheGotoQuestionOrTheSave) {
    storeVoucher(QStringLiteral("记"), 1, Money::units(10));
    addUserThroughUsersWindow(QStringLiteral("查看员"), {2});
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("查看员"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_TRUE(admin::HasAccess(0, 1, 2, false));
    ASSERT_FALSE(admin::HasAccess(0, 1, 4, false));
    const QString refusal = admin::AccessRefusalText(*db, 0, 1, 4);
    ASSERT_FALSE(refusal.isEmpty());

    open(VoucherMode::View, QStringLiteral("记"), 1);
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    bool asked = false, stayedOpen = false;
    int opened = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<voucher::dlgVchGoto*>(QApplication::activeModalWidget());
        if (!dialog || asked)
            return;
        asked = true;
        // A window the question might open is counted and closed.
        QTimer stray;
        QObject::connect(&stray, &QTimer::timeout, [&] {
            auto* second = qobject_cast<frmVoucher*>(QApplication::activeModalWidget());
            if (second && second != w.get()) {
                ++opened;
                second->FillingControls = true;
                second->SetModified(false);
                second->close();
            }
        });
        stray.start(10);
        dialog->cmbPeriod->setEditText(QStringLiteral("1"));
        dialog->txtVchNum->setText(QStringLiteral("99"));
        dialog->onOk();
        stray.stop();
        stayedOpen = dialog->isVisible();
        dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    poll.start(10);
    w->runTool("Goto");
    poll.stop();
    EXPECT_TRUE(asked);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(ui.prompts(), (QStringList{QStringLiteral("未找到符合条件的凭证,是否新增凭证 ?"), refusal}));
    CloseVoucherWindow(w);

    open(VoucherMode::New);
    typeEntry(0, QStringLiteral("付费用"), "5501", "100", {});
    typeEntry(1, QStringLiteral("付银行"), "100201", {}, "100");
    ui.clearRecords();
    w->runTool("Save");
    EXPECT_EQ(ui.prompts(), QStringList{refusal});
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum <> 1"), 0);
}

// F1 opens the page of what the window is doing: entering, changing,
// viewing or checking a voucher, and it follows the window when a saved new
// voucher stays open to be changed.
TEST_F(FrmVoucherTest, F1OpensTheHelpPageOfTheWindowsMode) {
    storeVoucher(QStringLiteral("记"), 1, Money::units(10));
    QTemporaryDir help;
    ASSERT_TRUE(help.isValid());
    const QString folder = help.path() + QLatin1Char('/');
    QFile ini(folder + QString::fromLatin1(common::kHelpTopicIniName));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    for (const char* topic : {"500310", "500312", "500314", "500316"}) {
        ini.write(QByteArray("[") + topic + "]\nFileName=" + topic + ".html\n");
        QFile page(folder + QString::fromLatin1(topic) + QStringLiteral(".html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    }
    ini.close();
    const QString previousFolder = common::HelpFolder();
    common::SetHelpFolder(folder);
    QStringList opened;
    const common::UrlOpener previous = common::InstallUrlOpener([&](const QUrl& url) {
        opened << url.fileName();
        return true;
    });
    const auto f1 = [&](QWidget* cell) {
        opened.clear();
        QTest::keyClick(cell, Qt::Key_F1);
        return opened.value(0);
    };
    struct Case {
        const char* name;
        int mode;
        int number;
        const char* page;
    };
    for (const Case& c : {Case{"view", VoucherMode::View, 1, "500314.html"}, Case{"change", VoucherMode::Edit, 1, "500312.html"},
                          Case{"check", VoucherMode::Check, 1, "500316.html"}, Case{"new", VoucherMode::New, 0, "500310.html"}}) {
        SCOPED_TRACE(c.name);
        CloseVoucherWindow(w);
        open(c.mode, c.number ? QStringLiteral("记") : QString(), c.number);
        EXPECT_EQ(f1(w->txtExp[0]), QString::fromLatin1(c.page));
    }
    typeEntry(0, QStringLiteral("付费用"), "5501", "100", {});
    typeEntry(1, QStringLiteral("付银行"), "100201", {}, "100");
    w->runTool("Save");
    ASSERT_EQ(VoucherToOpen.mode, VoucherMode::Edit);
    EXPECT_EQ(f1(w->txtExp[0]), QStringLiteral("500312.html"));
    common::InstallUrlOpener(previous);
    common::SetHelpFolder(previousFolder);
}

// An account with a customer and business numbers: the code column's
// heading names both boxes, a number such as "XS001" shows whole, and the
// window opens large enough for its grid and at the size the user gave it.
TEST_F(FrmVoucherTest, ItemCellsHaveHeadingsAndRoomAndTheWindowKeepsItsSize) {
    open(VoucherMode::New);
    EXPECT_GE(w->width(), w->sizeHint().width());
    type(w->txtExp[0], QStringLiteral("收款"));
    type(w->txtAcctID[0], "1122");
    auto* item = w->findChild<QLabel*>(QStringLiteral("lblObjID"));
    auto* number = w->findChild<QLabel*>(QStringLiteral("lblTransID"));
    ASSERT_TRUE(item && number);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->text().endsWith(QStringLiteral("代码"))) << item->text().toStdString();
    EXPECT_EQ(number->text(), QStringLiteral("业务编号"));
    EXPECT_TRUE(number->isVisible());
    for (QLineEdit* box : {w->txtObjID[0], w->txtTransID[0]})
        EXPECT_GE(box->contentsRect().width() - 6, box->fontMetrics().horizontalAdvance(QStringLiteral("XS001")))
            << box->objectName().toStdString();
    // Another account takes its headings away.
    click(w->txtAcctID[0]);
    w->txtAcctID[0]->selectAll();
    QTest::keyClicks(w->txtAcctID[0], "5501");
    EXPECT_TRUE(item->text().isEmpty());
    EXPECT_TRUE(number->text().isEmpty());

    // A window the user made larger and closed opens at that size again.
    w->FillingControls = true;
    w->SetModified(false);
    w.reset();
    open(VoucherMode::New);
    w->resize(w->width() + 240, w->height() + 160);
    const QSize given = w->size();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(common::RememberedWindowSize(QStringLiteral("frmVoucher")), given);
    open(VoucherMode::New);
    EXPECT_EQ(w->size(), given);
}

// An installation with SpecFun.INI shows no serial number box.
TEST_F(FrmVoucherTest, SpecFunIniHidesTheSerialNumber) {
    open(VoucherMode::New);
    auto* label = w->findChild<QLabel*>(QStringLiteral("lblSerialNumLabel"));
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(w->txtSerialNum->isVisible());
    QFile ini(db::SpecFunIniPath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    open(VoucherMode::New);
    QFile::remove(db::SpecFunIniPath());
    EXPECT_FALSE(w->findChild<QLabel*>(QStringLiteral("lblSerialNumLabel"))->isVisible());
    EXPECT_FALSE(w->txtSerialNum->isVisible());
}

TEST_F(FrmVoucherTest, PostedVoucherIsReadOnly) {
    storeVoucher(QStringLiteral("记"), 4, Money::units(10));
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1, FPoster = ?", {QStringLiteral("王五")}).ok());
    open(VoucherMode::Edit, QStringLiteral("记"), 4);
    EXPECT_FALSE(w->IsVoucherEditable());
    EXPECT_FALSE(w->MayUserEditVoucher());
    EXPECT_FALSE(w->bar()->isEnabled("Voucher", "Save"));
    EXPECT_TRUE(w->txtDebit[0]->isReadOnly());
    EXPECT_FALSE(w->txtExp[2]->isEnabled());  // no blank row
}

}  // namespace
}  // namespace qb::test
