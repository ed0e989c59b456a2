// The contract document offscreen, on a set made by CreateAccountSet and
// opened after a logon: the header checks and saves of a new contract, the
// modes (check, cashier, close), the execution entries typed into the grid,
// the voucher of an entry through the voucher entry window, the print
// fields and the pre-printed layout, and the journal's road into the
// document.
#include "admin/admin_globals.h"
#include "basedata/dlgEditEmpGroup.h"
#include "common/app_session.h"
#include "contacts/contracts/contract_commands.h"
#include "contacts/contracts/contract_document.h"
#include "contacts/contracts/contract_records.h"
#include "contacts/contracts/dlgEditContact.h"
#include "contacts/contracts/dlgFindVct.h"
#include "contacts/contracts/frmContract.h"
#include "db/current_db.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/note_print/note_layout.h"
#include "platform/note_print/note_printer.h"
#include "platform/profile/app_paths.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/typing.h"
#include "tests/contacts/contract_fixture.h"
#include "tests/voucher/recording_print_host.h"
#include "common/note_print_setup.h"
#include "voucher/frmVoucher.h"
#include "voucher/print/note_setup.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

namespace MsgResult = common::MsgResult;

using test::u;

constexpr auto yuan = &test::Yuan;

class ContractDocument : public test::ContractFixture {
protected:
    void SetUp() override {
        test::ContractFixture::SetUp();
        SetContractNavigator({});
        basedata::dlgEditEmpGroup d(*db);
        d.tag = QStringLiteral("CtType_Add");
        d.showAccountRow(u("合同兑现科目："));
        d.txtGroupName->setText(u("销售合同"));
        d.txtAcctID->setText(QStringLiteral("1122"));
        ASSERT_TRUE(d.ok());
        type = int(d.rowId);
        ui.clearRecords();
    }
    void TearDown() override {
        w.reset();
        voucher::ContactVoucherLink = {};
        ContractJournalLauncher::unloadFilter();
        test::ContractFixture::TearDown();
    }

    // The document as the commands open it.
    dlgEditContact& openDoc(int mode, const QString& number = QString()) {
        ContractToOpen() = {mode, number};
        w = std::make_unique<dlgEditContact>(*db);
        w->btnLoadTrigger_Click(true);
        w->show();
        return *w;
    }
    // A contract stored as the document stores one.
    void add(const QString& id, double total, std::vector<ContractLine> entries = {},
             const QString& preparer = QStringLiteral("Lee")) {
        ASSERT_TRUE(test::SaveNewContract(*db, id, total, std::move(entries), preparer, type));
    }
    static ContractLine line(double received, double paid, const QString& acct = QStringLiteral("100201")) {
        ContractLine l;
        l.FDate = QDate(2024, 1, 20);
        l.FGetMoney = yuan(received);
        l.FOutMoney = yuan(paid);
        l.FAcctID = acct;
        l.FExp = u("兑现");
        return l;
    }
    void closeInit() { setPref("FCloseContractInit", true); }

    // Types into a cell of the entry grid and leaves it with Enter.
    void typeCell(int row, int col, const QString& text) {
        EntryGrid& g = *w->vsP;
        w->btnShowNote_Click(false);
        g.setFocus();
        g.setActiveCell(row, col);
        ASSERT_EQ(g.activeRow(), row);
        if (!g.startEdit()) {
            // A locked cell takes no key.
            QTest::keyClicks(&g, text);
            return;
        }
        ASSERT_TRUE(test::RetypeInOpenEditor(g, text));
        g.endEdit(true);
    }
    void fillHeader(const QString& id, const QString& name, double total) {
        auto set = [](QLineEdit* e, const QString& t) {
            e->setText(t);
            Q_EMIT e->textEdited(t);
            Q_EMIT e->editingFinished();
        };
        set(w->txtCTID, id);
        set(w->txtCTName, name);
        set(w->txtTotal, total == 0 ? QString() : QString::number(total));
    }
    std::int64_t logs(const char* id, int state) {
        return count(QStringLiteral("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = ? AND FStatement = ?"),
                     {QString::fromLatin1(id), state});
    }
    QString stored(const char* column, const QString& id = QStringLiteral("A01")) {
        auto v = db->scalar(QStringLiteral("SELECT IFNULL(%1, '') FROM Contract WHERE FID = ?").arg(QLatin1String(column)),
                            {id});
        return v && !v->isEmpty() ? v->toText() : QStringLiteral("<none>");
    }

    int type = 0;
    std::unique_ptr<dlgEditContact> w;
};

TEST_F(ContractDocument, ANewContractIsCheckedSavedOnceAndThenUpdated) {
    setPref("FAddAfterSave", false);
    openDoc(ContractMode::New);
    // The entries are on view from the start: the tools keep the state of
    // a new contract after its first save.
    w->btnShowNote_Click(false);
    EXPECT_EQ(w->windowTitle(), u("合同单据"));
    EXPECT_EQ(w->lstType->currentText(), u("销售合同"));
    EXPECT_EQ(w->txtClose->text(), u("否"));
    EXPECT_EQ(w->lblPreparer->text(), common::CurrentSession.userName);
    EXPECT_TRUE(w->toolEnabled("btnNew"));
    EXPECT_FALSE(w->toolEnabled("btnNext"));  // opened without the journal
    EXPECT_FALSE(w->toolEnabled("btnCheck"));

    // The header checks, in order.
    w->runTool("btnSave");
    EXPECT_EQ(ui.prompts(), QStringList{u("合同编号不能为空！ ")});
    fillHeader(QStringLiteral("A01"), QString(), 0);
    ui.clearRecords();
    w->runTool("btnSave");
    EXPECT_EQ(ui.prompts(), QStringList{u("合同名称不能为空！ ")});
    fillHeader(QStringLiteral("A01"), u("供货合同"), 0);
    w->lstType->setCurrentIndex(-1);
    ui.clearRecords();
    w->runTool("btnSave");
    EXPECT_EQ(ui.prompts(), QStringList{u("请选择合同类别！ ")});
    w->lstType->setCurrentIndex(0);
    ui.clearRecords();
    ui.answer(MsgResult::No);
    w->runTool("btnSave");
    EXPECT_EQ(ui.prompts(), QStringList{u("合同总额为0,是否继续?")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);

    // Saved: the window stays on it, and the next save updates the row.
    fillHeader(QStringLiteral("A01"), u("供货合同"), 500);
    ui.clearRecords();
    w->runTool("btnSave");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(stored("FName"), u("供货合同"));
    EXPECT_EQ(stored("FPreparer"), common::CurrentSession.userName);
    EXPECT_EQ(stored("FTypeID").toInt(), type);
    EXPECT_EQ(stored("FNote"), QStringLiteral(" "));
    EXPECT_EQ(w->txtCTID->text(), QStringLiteral("A01"));
    EXPECT_EQ(w->header.mode, ContractMode::Modify);
    EXPECT_EQ(ContractToOpen().number, QStringLiteral("A01"));
    EXPECT_TRUE(w->savedHere());
    fillHeader(QStringLiteral("A01"), u("供货合同二"), 600);
    w->txtNote->setPlainText(u("第一条"));
    w->runTool("btnSave");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 1);
    EXPECT_EQ(stored("FName"), u("供货合同二"));
    EXPECT_EQ(stored("FNote"), u("第一条"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FTotal = ?", {yuan(600)}), 1);

    // Saved once here, a later change is still asked for by 新增: Yes
    // saves it and stays on the contract.
    fillHeader(QStringLiteral("A01"), u("供货合同三"), 700);
    ui.answer(MsgResult::Yes);
    w->runTool("btnNew");
    EXPECT_EQ(ui.prompts(), QStringList{u("数据已经改变，是否保存改变？")});
    EXPECT_EQ(stored("FName"), u("供货合同三"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FTotal = ?", {yuan(700)}), 1);
    EXPECT_EQ(w->txtCTID->text(), QStringLiteral("A01"));
    // An entry typed after the save is asked for too; No drops it.
    EntryGrid& g = *w->vsP;
    g.setFocus();
    g.setActiveCell(1, EntryCol::Received);
    ASSERT_TRUE(g.startEdit());
    ASSERT_TRUE(test::RetypeInOpenEditor(g, QStringLiteral("50")));
    g.endEdit(true);
    EXPECT_TRUE(w->changed());
    ui.clearRecords();
    ui.answer(MsgResult::No);
    w->runTool("btnNew");
    EXPECT_EQ(ui.prompts(), QStringList{u("数据已经改变，是否保存改变？")});
    EXPECT_TRUE(w->txtCTID->text().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry"), 0);
    // Nothing changed: 新增 asks nothing.
    ui.clearRecords();
    w->runTool("btnNew");
    EXPECT_TRUE(ui.prompts().isEmpty());
    // A changed contract never saved here is asked for.
    fillHeader(QStringLiteral("A02"), u("新合同"), 100);
    ui.answer(MsgResult::No);
    w->runTool("btnNew");
    EXPECT_EQ(ui.prompts(), QStringList{u("数据已经改变，是否保存改变？")});
    EXPECT_TRUE(w->txtCTID->text().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 1);
}

// A contract renumbered in 修改 stays open under its new number: saved
// again, renumbered again and restored, it is found there.
TEST_F(ContractDocument, ARenumberedContractIsKeptUnderItsNewNumber) {
    add(QStringLiteral("A01"), 500, {line(100, 0), line(50, 0)});
    openDoc(ContractMode::Modify, QStringLiteral("A01"));
    fillHeader(QStringLiteral("B01"), u("供货合同"), 500);
    w->runTool("btnSave");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ContractToOpen().number, QStringLiteral("B01"));
    EXPECT_EQ(stored("FName", QStringLiteral("B01")), u("供货合同"));

    fillHeader(QStringLiteral("B01"), u("供货合同二"), 600);
    w->runTool("btnSave");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(stored("FName", QStringLiteral("B01")), u("供货合同二"));
    fillHeader(QStringLiteral("C01"), u("供货合同二"), 600);
    w->runTool("btnSave");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'C01'"), 2);

    // 恢复 reads the contract back from where it now is.
    fillHeader(QStringLiteral("C01"), u("未保存的名字"), 600);
    w->runTool("btnRestore");
    EXPECT_EQ(w->txtCTID->text(), QStringLiteral("C01"));
    EXPECT_EQ(w->txtCTName->text(), u("供货合同二"));
    EXPECT_EQ(w->header.mode, ContractMode::Modify);
}

TEST_F(ContractDocument, WithAddAfterSaveTheWindowEmptiesAndLeavingAChangeAsks) {
    setPref("FAddAfterSave", true);
    openDoc(ContractMode::New);
    fillHeader(QStringLiteral("A01"), u("供货合同"), 500);
    w->runTool("btnSave");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = 'A01'"), 1);
    EXPECT_TRUE(w->txtCTID->text().isEmpty());
    EXPECT_EQ(w->header.mode, ContractMode::New);
    EXPECT_TRUE(w->txtBal->text().isEmpty());

    // Leaving a changed contract asks; Cancel keeps the window open.
    fillHeader(QStringLiteral("A01"), u("改过"), 500);
    ui.answer(MsgResult::Cancel);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(ui.prompts(), QStringList{u("合同号为A01号合同已经过修改，是否保存修改后的合同单据？")});
    EXPECT_TRUE(w->isVisible());
    // Yes saves: a duplicate number is refused and the window stays.
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(ui.prompts(), (QStringList{u("合同号为A01号合同已经过修改，是否保存修改后的合同单据？"),
                                         u("合同编号重复！"), u("保存合同单据失败！")}));
    ui.clearRecords();
    ui.answer(MsgResult::No);
    EXPECT_TRUE(w->close());
}

TEST_F(ContractDocument, CheckCashierAndCloseWriteTheStoredRow) {
    add(QStringLiteral("A01"), 500, {}, common::CurrentSession.userName);
    add(QStringLiteral("B01"), 500);
    // The preparer may not check.
    openDoc(ContractMode::Check, QStringLiteral("A01"));
    EXPECT_TRUE(w->toolEnabled("btnCheck"));
    EXPECT_FALSE(w->toolEnabled("btnSave"));
    EXPECT_FALSE(w->CanEditHeader());
    w->runTool("btnCheck");
    EXPECT_EQ(ui.prompts(), QStringList{u("制单与审核不能是同一个人。")});
    EXPECT_EQ(stored("FChecker"), QString());

    // Another's contract: checked, and unchecked by a second press.
    openDoc(ContractMode::Check, QStringLiteral("B01"));
    w->runTool("btnCheck");
    EXPECT_EQ(stored("FChecker", QStringLiteral("B01")), common::CurrentSession.userName);
    EXPECT_EQ(w->lblChecker->text(), common::CurrentSession.userName);
    EXPECT_TRUE(w->savedHere());
    w->runTool("btnCheck");
    EXPECT_EQ(stored("FChecker", QStringLiteral("B01")), QString());

    // The checker may not sign as cashier.
    w->runTool("btnCheck");
    openDoc(ContractMode::Cashier, QStringLiteral("B01"));
    ui.clearRecords();
    w->runTool("btnTreasurer");
    EXPECT_EQ(ui.prompts(), QStringList{u("审核与出纳不能是同一个人。")});
    EXPECT_EQ(stored("FCasher", QStringLiteral("B01")), QString());

    // Closing: an unchecked contract is refused, a checked one asks.
    openDoc(ContractMode::Close, QStringLiteral("A01"));
    ui.clearRecords();
    w->runTool("btnExitCT");
    EXPECT_EQ(ui.prompts(), QStringList{u("合同编号为：A01还未审核，不能结束合同。")});
    openDoc(ContractMode::Close, QStringLiteral("B01"));
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    w->runTool("btnExitCT");
    EXPECT_EQ(ui.prompts(), QStringList{u("真的要结束本合同的所有信息吗？结束后合同将不能在进行修改！是否继续？")});
    EXPECT_EQ(stored("FIsClose", QStringLiteral("B01")).toInt(), 1);
    EXPECT_EQ(QDate::fromString(stored("FCloseDate", QStringLiteral("B01")).left(10), Qt::ISODate),
              QDate::currentDate());
    EXPECT_EQ(w->txtClose->text(), u("是"));
    ui.clearRecords();
    w->runTool("btnExitCT");  // a second press does nothing
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// The close asks first; what another workstation does meanwhile is read
// again before the row is written.
TEST_F(ContractDocument, StampsHoldToWhatAnotherWorkstationDidMeanwhile) {
    add(QStringLiteral("A01"), 500);
    add(QStringLiteral("B01"), 500);
    ASSERT_TRUE(db->exec("UPDATE Contract SET FChecker = 'Lee'").ok());
    auto other = open(file);
    openDoc(ContractMode::Close, QStringLiteral("A01"));
    ui.whileBoxOpen([&](const QString& prompt) {
        if (prompt.startsWith(u("真的要结束"))) {
            ASSERT_TRUE(other->exec("UPDATE Contract SET FChecker = '' WHERE FID = 'A01'").ok());
        }
    });
    ui.answer(MsgResult::Yes);
    w->runTool("btnExitCT");
    EXPECT_EQ(ui.prompts().last(), u("合同编号为：A01还未审核，不能结束合同。"));
    EXPECT_EQ(stored("FIsClose").toInt(), 0);
    EXPECT_EQ(w->txtClose->text(), u("否"));

    openDoc(ContractMode::Close, QStringLiteral("B01"));
    ui.whileBoxOpen([&](const QString& prompt) {
        if (prompt.startsWith(u("真的要结束"))) {
            ASSERT_TRUE(other->exec("DELETE FROM Contract WHERE FID = 'B01'").ok());
        }
    });
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    w->runTool("btnExitCT");
    EXPECT_EQ(ui.prompts().last(), u("合同编号为：B01不存在，可能已经被其他用户删除了。"));
    ui.whileBoxOpen({});

    // A check of a contract gone meanwhile writes nothing.
    openDoc(ContractMode::Check, QStringLiteral("A01"));
    ASSERT_TRUE(other->exec("DELETE FROM Contract WHERE FID = 'A01'").ok());
    ui.clearRecords();
    w->runTool("btnCheck");
    EXPECT_EQ(ui.prompts(), QStringList{u("合同编号为：A01不存在，可能已经被其他用户删除了。")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);
}

TEST_F(ContractDocument, EntriesFollowTheirRulesAsTheyAreTyped) {
    openDoc(ContractMode::New);
    fillHeader(QStringLiteral("A01"), u("供货合同"), 500);
    typeCell(1, EntryCol::Received, QStringLiteral("100"));
    EXPECT_EQ(w->vsP->rows(), 2);  // a row with an amount gets the spare row
    EXPECT_EQ(w->txtBal->value(), yuan(400));
    typeCell(2, EntryCol::Received, QStringLiteral("50"));
    typeCell(3, EntryCol::Received, QStringLiteral("300"));
    w->vsP->setActiveCell(3, EntryCol::Deposit);
    QTest::keyClick(w->vsP, Qt::Key_Space);
    EXPECT_TRUE(w->entryRow(3).deposit);
    EXPECT_EQ(w->txtBal->value(), yuan(350));
    // A payment while receipts are there is emptied; 0 empties its cell.
    typeCell(4, EntryCol::Paid, QStringLiteral("20"));
    EXPECT_TRUE(w->vsP->text(4, EntryCol::Paid).isEmpty());
    typeCell(2, EntryCol::Received, QStringLiteral("0"));
    EXPECT_TRUE(w->vsP->text(2, EntryCol::Received).isEmpty());
    EXPECT_EQ(w->txtBal->value(), yuan(400));

    // Counter accounts: a parent account is refused, a detail one kept.
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLAcct WHERE FAcctID = '1002'"), 1);  // 100201 is under it
    ui.clearRecords();
    typeCell(1, EntryCol::Acct, QStringLiteral("1002"));
    EXPECT_EQ(ui.prompts(), QStringList{u("无效科目代码！ ")});
    EXPECT_TRUE(w->vsP->text(1, EntryCol::Acct).isEmpty());
    typeCell(1, EntryCol::Acct, QStringLiteral("100201"));
    EXPECT_EQ(w->vsP->text(1, EntryCol::Acct), QStringLiteral("100201"));

    // A row with a date only stops the save.
    typeCell(2, EntryCol::Date, QStringLiteral("2024-01-05"));
    EXPECT_EQ(w->vsP->text(2, EntryCol::Date), QStringLiteral("2024-01-05"));
    ui.clearRecords();
    w->runTool("btnSave");
    EXPECT_EQ(ui.prompts(), QStringList{u("至少需要输入对方科目、收款金额、付款金额中一个！")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);
    typeCell(2, EntryCol::Received, QStringLiteral("30"));
    ui.clearRecords();
    w->runTool("btnSave");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    // While the initialisation is open every entry is an opening record.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A01'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A01' AND FIsInit <> 0"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A01' AND FIsYj <> 0 AND FGetMoney = ?",
                    {yuan(300)}),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FDate IS NULL"), 2);
}

// The deposit cell ticks and clears with one click.  An opening row never
// gets a tick; the tick of one saved as a deposit clears as a change while
// the initialisation is open, and stays once it is closed.
TEST_F(ContractDocument, OneClickTicksTheDepositBox) {
    ContractLine opening = line(100, 0);
    opening.FIsInit = true;
    ContractLine deposit = line(50, 0);
    deposit.FIsInit = true;
    deposit.FIsYj = true;
    add(QStringLiteral("A01"), 500, {opening, deposit});
    auto click = [this](int row) {
        EntryGrid& g = *w->vsP;
        const QRect cell = g.visualRect(g.model()->index(row - 1, EntryCol::Deposit - 1));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
    };
    // The only receipt ticked as a deposit: nothing is executed and the
    // whole total is open, also when the total changes.
    openDoc(ContractMode::New);
    fillHeader(QStringLiteral("A02"), u("供货合同"), 500);
    typeCell(1, EntryCol::Received, QStringLiteral("100"));
    EXPECT_EQ(w->txtBal->value(), yuan(400));
    click(1);
    EXPECT_TRUE(w->entryRow(1).deposit);
    EXPECT_EQ(w->txtBal->value(), yuan(500));
    fillHeader(QStringLiteral("A02"), u("供货合同"), 600);
    EXPECT_EQ(w->txtBal->value(), yuan(600));
    openDoc(ContractMode::Modify, QStringLiteral("A01"));
    EXPECT_EQ(w->txtBal->value(), yuan(400));
    typeCell(3, EntryCol::Received, QStringLiteral("30"));
    EXPECT_EQ(w->txtBal->value(), yuan(370));
    click(3);
    EXPECT_TRUE(w->entryRow(3).deposit);
    EXPECT_EQ(w->txtBal->value(), yuan(400));
    click(3);
    EXPECT_FALSE(w->entryRow(3).deposit);
    EXPECT_EQ(w->txtBal->value(), yuan(370));

    click(1);
    EXPECT_FALSE(w->entryRow(1).deposit);
    click(2);
    EXPECT_FALSE(w->entryRow(2).deposit);
    EXPECT_EQ(w->txtBal->value(), yuan(320));
    click(2);
    EXPECT_FALSE(w->entryRow(2).deposit);
    w->runTool("btnSave");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A01' AND FIsYj <> 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FBal = ?", {yuan(320)}), 1);

    ASSERT_TRUE(db->exec("UPDATE ContractEntry SET FIsYj = 1 WHERE FEntry = 1").ok());
    closeInit();
    openDoc(ContractMode::Cashier, QStringLiteral("A01"));
    click(2);
    EXPECT_TRUE(w->entryRow(2).deposit);
    EXPECT_FALSE(w->changed());
}

TEST_F(ContractDocument, WhoMayTypeIntoTheEntries) {
    add(QStringLiteral("A01"), 500, {line(100, 0)});
    // View: typing into a summary changes nothing.
    openDoc(ContractMode::View, QStringLiteral("A01"));
    EXPECT_EQ(w->header.mode, ContractMode::View);
    EXPECT_EQ(w->vsP->rows(), 2);
    typeCell(1, EntryCol::Exp, QStringLiteral("xyz"));
    EXPECT_EQ(w->vsP->text(1, EntryCol::Exp), u("兑现"));
    EXPECT_FALSE(w->changed());
    EXPECT_FALSE(w->CanEditEntries(1));

    // Once the initialisation is closed, an opening row is frozen and stays.
    ASSERT_TRUE(db->exec("UPDATE ContractEntry SET FIsInit = 1").ok());
    closeInit();
    openDoc(ContractMode::Cashier, QStringLiteral("A01"));
    typeCell(1, EntryCol::Exp, QStringLiteral("xyz"));
    EXPECT_EQ(w->vsP->text(1, EntryCol::Exp), u("兑现"));
    w->vsP->setActiveCell(1, EntryCol::Exp);
    ui.clearRecords();
    w->DeleteEntry();
    EXPECT_EQ(ui.prompts(), QStringList{u("不能删除初始余额信息！")});
    // A new row may be typed; with FCTVch on it needs its voucher.
    setPref("FCTVch", true);
    typeCell(2, EntryCol::Acct, QStringLiteral("100201"));
    typeCell(2, EntryCol::Received, QStringLiteral("40"));
    EXPECT_TRUE(w->changed());
    ui.clearRecords();
    w->runTool("btnSave");
    EXPECT_EQ(ui.prompts(), QStringList{u("您还没有生成凭证，请生成凭证后继续！")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry"), 1);
}

TEST_F(ContractDocument, AnEntryWithAVoucherIsNotDeleted) {
    voucher(1, 7, 20, {{"5501", 100, 0}, {"100201", 0, 100}});
    ContractLine linked = line(100, 0);
    linked.FVchYear = 2024;
    linked.FPeriod = 1;
    linked.FGroup = u("记");
    linked.FNum = 7;
    add(QStringLiteral("A01"), 500, {linked, line(30, 0)});
    closeInit();
    openDoc(ContractMode::Cashier, QStringLiteral("A01"));
    w->btnShowNote_Click(false);
    EXPECT_EQ(w->vsP->text(1, EntryCol::VchText), u("2024年1期 记-7"));
    // A checked voucher makes its row read-only; an open one leaves it editable.
    EXPECT_TRUE(w->CanEditEntries(1));
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FChecker = 'Lee' WHERE FNum = 7").ok());
    EXPECT_FALSE(w->CanEditEntries(1));
    EXPECT_TRUE(w->CanEditEntries(2));
    typeCell(1, EntryCol::Exp, QStringLiteral("xyz"));
    EXPECT_EQ(w->vsP->text(1, EntryCol::Exp), u("兑现"));
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FChecker = NULL WHERE FNum = 7").ok());
    w->vsP->setActiveCell(1, EntryCol::Exp);
    w->runTool("btnDeleteEnt");
    EXPECT_EQ(ui.prompts(), QStringList{u("兑现分录已经生成凭证，不能删除兑现分录！")});
    ASSERT_TRUE(db->exec("DELETE FROM GLVch WHERE FNum = 7").ok());
    ui.clearRecords();
    w->DeleteEntry();
    EXPECT_EQ(ui.prompts(),
              QStringList{u("兑现分录已经生成的凭证不存在，请检查凭证是否在无意间删除，您应该重新生成凭证分录。")});
    // The other entry goes.
    w->vsP->setActiveCell(2, EntryCol::Exp);
    ui.clearRecords();
    w->DeleteEntry();
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_EQ(w->dataRows(), 1);
    EXPECT_EQ(w->txtBal->value(), yuan(400));
}

TEST_F(ContractDocument, TheJournalOpensTheDocumentAndItStepsThroughTheContracts) {
    add(QStringLiteral("A01"), 500, {line(100, 0)}, common::CurrentSession.userName);
    add(QStringLiteral("B01"), 300, {}, common::CurrentSession.userName);
    SetContractDocumentHook(ShowContractDocumentWindow);
    closeInit();
    frmContract journal(*db, *temp);
    journal.RefreshLdg();
    LedgerGrid& g = journal.screenGrid();
    g.setCurrentRow(g.fixedRows() + 1);
    int beeps = -1;
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<dlgEditContact*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        seen << d->header.FID;
        EXPECT_TRUE(d->toolEnabled("btnNext"));
        EXPECT_TRUE(d->toolChecked("btnCash"));  // 兑现合同 opens at the entries
        EXPECT_EQ(d->header.mode, ContractMode::Cashier);
        EXPECT_EQ(d->txtBal->value(), yuan(400));
        d->runTool("btnNext");
        seen << d->header.FID;
        const int before = ui.beeps();
        d->runTool("btnNext");  // the last contract
        beeps = ui.beeps() - before;
        seen << d->header.FID;
        d->runTool("btnFirsted");
        seen << d->header.FID;
        d->close();
    });
    ASSERT_TRUE(journal.Bar_Click(QStringLiteral("btnCash")));
    EXPECT_EQ(seen, (QStringList{"A01", "B01", "B01", "A01"}));
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(CurrentContractNavigator());
}

TEST_F(ContractDocument, PrintFieldsAnswerFromTheContractInMemory) {
    ContractHeader h;
    h.FID = QStringLiteral("A01");
    h.FName = u("供货合同");
    h.FTypeID = type;
    h.FTotal = yuan(12.5);
    h.balance = yuan(1000);
    h.FIsClose = true;
    h.FDate = QDate(2024, 3, 1);
    std::vector<ContractLine> e = {line(0, 30.25), line(100, 0)};
    e[0].FDate = QDate();
    e[0].FIsYj = true;
    e[1].FNum = 15;
    e[1].FPeriod = 3;
    e[1].FGroup = u("记");
    const struct {
        const char* name;
        int entry;
        const char* printed;
    } cases[] = {
        {"FNAME", 0, "供货合同"},   {"fname", 5, "供货合同"},   {"FID", 0, "A01"},
        {"FTOTAL", 0, "12.5"},      {"FBAL", 0, "1000"},        {"FISCLOSE", 0, "是"},
        {"FTYPE", 0, "销售合同"},   {"FBEGINDATE", 0, ""},      {"FENDDATE", 0, ""},
        {"FDATE", 0, "2024-03-01"}, {"FOUTMONEY", 0, "30.25"},  {"FGETMONEY", 0, "0"},
        {"FDATE2", 0, ""},          {"FGROUP", 0, ""},          {"FNUM", 0, "0"},
        {"FPERIOD", 0, "0"},        {"FISYJ", 0, "√"},          {"FGROUP", 1, "记-15"},
        {"FNUM", 1, "15"},          {"FDATE2", 1, "2024-01-20"}, {"FACCTID", 1, "100201"},
        {"FISYJ", 1, ""},           {"Whatever", 0, "Whatever"}, {"FEXP1", 7, "<as it came>"},
    };
    for (const auto& c : cases) {
        QString value = QStringLiteral("<as it came>");
        ContractPrintField(*db, QString::fromUtf8(c.name), c.entry, h, e, value);
        EXPECT_EQ(value, u(c.printed)) << c.name << " " << c.entry;
    }
    // A type without its row prints nothing.
    h.FTypeID = 999;
    QString value = QStringLiteral("x");
    ContractPrintField(*db, QStringLiteral("FTYPE"), 0, h, e, value);
    EXPECT_EQ(value, QString());
}

TEST_F(ContractDocument, TheContractPrintsOnItsLayoutFile) {
    add(QStringLiteral("A01"), 500, {line(100, 0), line(50, 0)});
    test::RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    openDoc(ContractMode::Modify, QStringLiteral("A01"));
    const QString file = DataFolder() + QStringLiteral("ht.ndf");
    QFile::remove(file);
    w->runTool("btnPrintView");
    EXPECT_EQ(ui.prompts(), QStringList{u("套打文件: ") + file + u(" 不存在，请重新设置！")});
    EXPECT_TRUE(host.pages.empty());

    note::NoteLayout l;
    l.name = u("合同单据");
    l.typeCode = QStringLiteral("025");
    l.detailRows = 5;
    auto field = [&](const char* name, double y, bool detail) {
        note::NoteObject o;
        o.name = QString::fromLatin1(name);
        o.x = 100;
        o.y = y;
        o.w = 600;
        o.h = 50;
        o.detail = detail;
        l.objects.push_back(o);
    };
    field("FNAME", 100, false);
    field("FTYPE", 160, false);
    field("FEXP1", 400, true);
    field("FGETMONEY", 400, true);
    ASSERT_TRUE(note::WriteNoteLayoutFile(file, l).ok());
    ui.clearRecords();
    w->runTool("btnPrintView");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(host.pages.size(), 1u);
    const note::LaidOutNote sheet = w->notePrinter().layoutNote(0);
    EXPECT_EQ(sheet.field("FNAME"), u("合同A01"));
    EXPECT_EQ(sheet.field("FTYPE"), u("销售合同"));
    EXPECT_EQ(sheet.field("FGETMONEY", 1), QStringLiteral("50"));
    EXPECT_EQ(sheet.field("FEXP1", 0), u("兑现"));

    // A registered layout of type 025, switched on, is used instead.
    l.objects.pop_back();
    field("FOUTMONEY", 400, true);
    const QString registered = path("contract.ndf");
    ASSERT_TRUE(note::WriteNoteLayoutFile(registered, l).ok());
    ASSERT_TRUE(voucher::RegisterNoteFile(*db, u("合同单据"), registered, u("合同")));
    ASSERT_TRUE(db->exec("UPDATE GLNoteType SET FNotePrintID = (SELECT FID FROM GLNoteFile WHERE FName = ?) "
                         "WHERE FCode = '025'",
                         {u("合同")})
                    .ok());
    QFile::remove(file);
    w->runTool("btnNote");
    EXPECT_TRUE(w->toolChecked("btnNote"));
    EXPECT_TRUE(common::PrepareNotePrint(*db, QStringLiteral("025"), false));
    ui.clearRecords();
    host.pages.clear();
    w->runTool("btnPrintView");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(host.pages.size(), 1u);
    const note::LaidOutNote form = w->notePrinter().layoutNote(0);
    EXPECT_EQ(form.field("FNAME"), u("合同A01"));
    EXPECT_EQ(form.field("FOUTMONEY", 1), QStringLiteral("0"));
    InstallLedgerPrintHost(previous);
}

// 合同余额 on paper goes with the entries printed (those of the grid), counted
// as a save counts them: a contract printed before it is saved prints the
// balance its save then stores.
TEST_F(ContractDocument, ThePrintedBalanceIsThatOfThePrintedEntries) {
    test::RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    note::NoteLayout l;
    l.name = u("合同单据");
    l.typeCode = QStringLiteral("025");
    l.detailRows = 5;
    for (const char* name : {"FBAL", "FTOTAL"}) {
        note::NoteObject o;
        o.name = QString::fromLatin1(name);
        o.x = 100;
        o.y = name[1] == 'B' ? 100 : 160;
        o.w = 600;
        o.h = 50;
        l.objects.push_back(o);
    }
    ASSERT_TRUE(note::WriteNoteLayoutFile(DataFolder() + QStringLiteral("ht.ndf"), l).ok());
    setPref("FAddAfterSave", false);
    struct Case {
        const char* name;
        int mode;
        bool vouchersRequired;
        const char* printed;
    };
    const Case cases[] = {
        // A new contract, the initialisation open: 100 and 50 typed.
        {"new, every entry an opening record", ContractMode::New, false, "350"},
        // Saved with 100 (an opening record), 50 typed by the cashier.
        {"cashier, every entry counts", ContractMode::Cashier, false, "350"},
        {"cashier, vouchers required: 50 has none yet", ContractMode::Cashier, true, "400"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("P0") + QString::number(++n);
        setPref("FCloseContractInit", c.mode == ContractMode::Cashier);
        setPref("FCTVch", c.vouchersRequired);
        if (c.mode == ContractMode::New) {
            openDoc(ContractMode::New);
            fillHeader(id, u("供货合同"), 500);
            typeCell(1, EntryCol::Received, QStringLiteral("100"));
            typeCell(2, EntryCol::Received, QStringLiteral("50"));
        } else {
            ContractLine opening = line(100, 0);
            opening.FIsInit = true;
            add(id, 500, {opening});
            openDoc(ContractMode::Cashier, id);
            typeCell(2, EntryCol::Received, QStringLiteral("50"));
        }
        host.pages.clear();
        ui.clearRecords();
        w->runTool("btnPrintView");
        ASSERT_EQ(host.pages.size(), 1u) << ui.prompts().join("|").toStdString();
        const note::LaidOutNote sheet = w->notePrinter().layoutNote(0);
        EXPECT_EQ(sheet.field("FTOTAL"), QStringLiteral("500"));
        EXPECT_EQ(sheet.field("FBAL"), QString::fromLatin1(c.printed));
        // Saved, the stored balance is the one printed.
        if (!c.vouchersRequired) {
            ASSERT_TRUE(w->SaveDocument()) << ui.prompts().join("|").toStdString();
            EXPECT_EQ(db->scalar("SELECT FBal FROM Contract WHERE FID = ?", {id})->toMoney(),
                      *Money::parse(QString::fromLatin1(c.printed)));
        }
        w.reset();
    }
    InstallLedgerPrintHost(previous);
}

// An amount still being typed when 预览 is pressed prints with the others.
TEST_F(ContractDocument, AnAmountStillBeingTypedPrints) {
    test::RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    note::NoteLayout l;
    l.name = u("合同单据");
    l.typeCode = QStringLiteral("025");
    l.detailRows = 5;
    note::NoteObject o;
    o.name = QStringLiteral("FBAL");
    o.x = 100;
    o.y = 100;
    o.w = 600;
    o.h = 50;
    l.objects.push_back(o);
    ASSERT_TRUE(note::WriteNoteLayoutFile(DataFolder() + QStringLiteral("ht.ndf"), l).ok());
    setPref("FCloseContractInit", false);
    setPref("FCTVch", false);
    openDoc(ContractMode::New);
    fillHeader(QStringLiteral("P09"), u("供货合同"), 500);
    typeCell(1, EntryCol::Received, QStringLiteral("100"));
    EntryGrid& g = *w->vsP;
    g.setFocus();
    g.setActiveCell(2, EntryCol::Received);
    ASSERT_TRUE(g.startEdit());
    ASSERT_TRUE(test::RetypeInOpenEditor(g, QStringLiteral("50")));
    w->runTool("btnPrintView");
    ASSERT_EQ(host.pages.size(), 1u) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(w->notePrinter().layoutNote(0).field("FBAL"), QStringLiteral("350"));
    w.reset();
    InstallLedgerPrintHost(previous);
}

// The voucher of an entry: the window builds it from the entry, the saved
// key comes back into the row and is stored at once.
class EntryVoucher : public ContractDocument {
protected:
    void SetUp() override {
        ContractDocument::SetUp();
        closeInit();
        setPref("FCurrPeriod", 2);
        ContractLine receipt = line(1000, 0);
        receipt.FDate = QDate(2024, 2, 10);
        ContractLine early = line(0, 200);
        early.FDate = QDate(2024, 1, 25);
        early.FIsInit = false;
        receipt.FIsInit = false;
        add(QStringLiteral("A01"), 5000, {receipt, early});
    }
    // Runs `inside` on the voucher window the next command opens, then
    // closes it.
    void onVoucherWindow(std::function<void(voucher::frmVoucher&)> inside) {
        QTimer::singleShot(0, [this, inside] {
            auto* v = qobject_cast<voucher::frmVoucher*>(QApplication::activeModalWidget());
            ASSERT_TRUE(v);
            opened = true;
            inside(*v);
            v->close();
        });
    }
    bool opened = false;
};

TEST_F(EntryVoucher, AReceiptGetsItsVoucherAndTheLinkIsStored) {
    openDoc(ContractMode::Cashier, QStringLiteral("A01"));
    w->btnShowNote_Click(false);
    EXPECT_TRUE(w->toolEnabled("btnCreateVch"));
    w->vsP->setActiveCell(1, EntryCol::Exp);
    int state = -1;
    onVoucherWindow([&](voucher::frmVoucher& v) {
        state = voucher::ContactVoucherLink.state;
        ASSERT_EQ(v.VchEntries.size(), 2u);
        EXPECT_EQ(v.VchEntries[0].FAcctID, QStringLiteral("1122"));
        EXPECT_EQ(v.VchEntries[0].FDebit, yuan(1000));
        EXPECT_EQ(v.VchEntries[1].FAcctID, QStringLiteral("100201"));
        EXPECT_EQ(v.VchEntries[1].FCredit, yuan(1000));
        EXPECT_EQ(v.VchEntries[0].FModule, QStringLiteral("CT"));
        EXPECT_EQ(v.VchEntries[0].FClsID.toInt(), 1);
        EXPECT_EQ(v.VchEntries[0].FExp, u("兑现"));
        // The receivable wants its customer.
        v.VchEntries[0].FObjID = QStringLiteral("C01");
        v.runTool("Save");
    });
    customer(QStringLiteral("C01"), u("甲公司"));
    w->runTool("btnCreateVch");
    ASSERT_TRUE(opened);
    EXPECT_EQ(state, 2);
    const auto num = db->scalar("SELECT MAX(FNum) FROM GLVch WHERE FPeriod = 2 AND FModule = 'CT'");
    ASSERT_TRUE(num && !num->isMissing()) << ui.prompts().join("|").toStdString();
    const QString group = db->scalar("SELECT FGroup FROM GLVch WHERE FPeriod = 2 AND FNum = ?", {num->toInt()})->toText();
    const QString text = u("2024年2期 ") + group + QStringLiteral("-") + num->toText();
    EXPECT_EQ(w->vsP->text(1, EntryCol::VchText), text);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A01' AND FEntry = 0 AND FNum = ? AND "
                    "FPeriod = 2 AND FVchYear = 2024",
                    {num->toInt()}),
              1);
    EXPECT_FALSE(w->changed());
    // The shared records are as they were.
    EXPECT_EQ(voucher::ContactVoucherLink.state, 0);
    EXPECT_EQ(logs("F001009", 3), 1);

    // Opened from anywhere else, the contract's voucher cannot be changed.
    opened = false;
    bool editable = true;
    onVoucherWindow([&](voucher::frmVoucher& v) { editable = v.IsVoucherEditable(); });
    voucher::VoucherToOpen = {voucher::VoucherMode::Edit, 2, group, std::int32_t(num->toInt())};
    voucher::ShowVoucher();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(editable);

    // Once the voucher is gone, viewing it names it.
    ASSERT_TRUE(db->exec("DELETE FROM GLVch WHERE FNum = ? AND FPeriod = 2", {num->toInt()}).ok());
    ui.clearRecords();
    w->runTool("btnLookVch");
    EXPECT_EQ(ui.prompts(),
              QStringList{u("凭证没有找到，请查看第2期") + group + QStringLiteral("-") + num->toText() + u("号是否已经被删除？")});
}

// Outside the cashier's mode the voucher tool follows the row the user is
// in: a row with a voucher opens it for reading, a row without one makes
// none (its entry may not be edited).
TEST_F(EntryVoucher, InOtherModesTheToolOpensTheRecordedVoucherForReading) {
    openDoc(ContractMode::Cashier, QStringLiteral("A01"));
    w->btnShowNote_Click(false);
    w->vsP->setActiveCell(1, EntryCol::Exp);
    customer(QStringLiteral("C01"), u("甲公司"));
    onVoucherWindow([&](voucher::frmVoucher& v) {
        v.VchEntries[0].FObjID = QStringLiteral("C01");
        v.runTool("Save");
    });
    w->runTool("btnCreateVch");
    ASSERT_TRUE(opened);
    const std::int64_t vouchers = count("SELECT COUNT(*) FROM GLVch");
    ASSERT_EQ(vouchers, 2);
    w.reset();

    for (int mode : {int(ContractMode::View), int(ContractMode::Modify)}) {
        SCOPED_TRACE(mode);
        openDoc(mode, QStringLiteral("A01"));
        EXPECT_FALSE(w->toolEnabled("btnCreateVch"));
        w->btnShowNote_Click(false);
        w->activateWindow();
        w->vsP->setFocus();
        QApplication::processEvents();
        w->vsP->setActiveCell(2, EntryCol::Received);
        w->vsP->setActiveCell(1, EntryCol::Received);
        ASSERT_TRUE(w->toolEnabled("btnCreateVch"));
        opened = false;
        bool editable = true;
        onVoucherWindow([&](voucher::frmVoucher& v) { editable = v.IsVoucherEditable(); });
        w->runTool("btnCreateVch");
        ASSERT_TRUE(opened);
        EXPECT_FALSE(editable);
        // The row without a voucher: nothing opens, nothing is made.
        w->vsP->setActiveCell(2, EntryCol::Received);
        EXPECT_TRUE(w->toolEnabled("btnCreateVch"));
        opened = false;
        w->runTool("btnCreateVch");
        QApplication::processEvents();
        EXPECT_FALSE(opened);
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), vouchers);
        EXPECT_EQ(voucher::ContactVoucherLink.state, 0);
        w.reset();
    }
}

// The voucher an entry records is opened by its key: with account rights
// on, one holding an account the user may not use is refused, as every
// other road to a voucher refuses it, and nothing opens.
TEST_F(EntryVoucher, ARecordedVoucherWithAForbiddenAccountIsRefused) {
    openDoc(ContractMode::Cashier, QStringLiteral("A01"));
    w->btnShowNote_Click(false);
    w->vsP->setActiveCell(1, EntryCol::Exp);
    customer(QStringLiteral("C01"), u("甲公司"));
    onVoucherWindow([&](voucher::frmVoucher& v) {
        v.VchEntries[0].FObjID = QStringLiteral("C01");
        v.runTool("Save");
    });
    w->runTool("btnCreateVch");
    ASSERT_TRUE(opened);
    const auto num = db->scalar("SELECT MAX(FNum) FROM GLVch WHERE FPeriod = 2 AND FModule = 'CT'");
    ASSERT_TRUE(num && !num->isMissing());
    const QString group = db->scalar("SELECT FGroup FROM GLVch WHERE FPeriod = 2 AND FNum = ?", {num->toInt()})->toText();
    w.reset();

    const bool wasOn = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    ASSERT_TRUE(db->exec("DELETE FROM GLAcctRight WHERE FAcctID = '1122'").ok());
    const QString refusal = u("在第2期 ") + group + u("字第") + num->toText() + u("号凭证中有您无权使用的科目。");
    const struct {
        int mode;
        const char* tool;
    } cases[] = {
        {ContractMode::Cashier, "btnCreateVch"},  // the voucher link in edit mode
        {ContractMode::Modify, "btnCreateVch"},   // read only
        {ContractMode::Cashier, "btnLookVch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(c.mode));
        openDoc(c.mode, QStringLiteral("A01"));
        w->btnShowNote_Click(false);
        w->activateWindow();
        w->vsP->setFocus();
        QApplication::processEvents();
        w->vsP->setActiveCell(2, EntryCol::Received);
        w->vsP->setActiveCell(1, EntryCol::Received);
        opened = false;
        QTimer::singleShot(0, [this] {
            if (auto* v = qobject_cast<voucher::frmVoucher*>(QApplication::activeModalWidget())) {
                opened = true;
                v->close();
            }
        });
        ui.clearRecords();
        w->runTool(c.tool);
        QApplication::processEvents();
        EXPECT_FALSE(opened);
        EXPECT_EQ(ui.prompts(), QStringList{refusal});
        EXPECT_EQ(voucher::ContactVoucherLink.state, 0);
        w.reset();
    }
    admin::AcctRightsOn = wasOn;
}

// A fiscal year that begins on 1 December: 2024 runs from December 2024 to
// November 2025, and March 2025 is its period 4.  An entry of December 2024
// lies in an earlier period and asks; one of March 2025 does not, and its
// voucher is one of the fiscal year 2024.
TEST_F(EntryVoucher, TheFiscalYearAndItsPeriodsDecideWhatIsEarlierAndTheVoucherYear) {
    setPref("FPeriodByMonth", -1);
    setPref("FAcctYearBeginMonth", 12);
    setPref("FAcctYearBeginDay", 1);
    setPref("FCurrYear", 2024);
    setPref("FCurrPeriod", 4);
    ContractLine march = line(1000, 0);
    march.FDate = QDate(2025, 3, 10);
    march.FIsInit = false;
    ContractLine december = line(300, 0);
    december.FDate = QDate(2024, 12, 10);
    december.FIsInit = false;
    add(QStringLiteral("F01"), 5000, {march, december});
    customer(QStringLiteral("C01"), u("甲公司"));
    openDoc(ContractMode::Cashier, QStringLiteral("F01"));
    w->btnShowNote_Click(false);

    w->vsP->setActiveCell(2, EntryCol::Exp);
    ui.clearRecords();
    ui.answer(MsgResult::No);
    bool unasked = false;  // the voucher window opened without the question
    QTimer::singleShot(0, [&] {
        if (auto* v = qobject_cast<voucher::frmVoucher*>(QApplication::activeModalWidget())) {
            unasked = true;
            v->close();
        }
    });
    w->runTool("btnCreateVch");
    QApplication::processEvents();
    EXPECT_FALSE(unasked);
    EXPECT_EQ(ui.prompts(), QStringList{u("兑现日期小于当前会计期间，是否继续生成凭证？")});

    w->vsP->setActiveCell(1, EntryCol::Exp);
    ui.clearRecords();
    onVoucherWindow([&](voucher::frmVoucher& v) {
        ASSERT_EQ(v.VchEntries.size(), 2u);
        v.VchEntries[0].FObjID = QStringLiteral("C01");
        v.runTool("Save");
    });
    w->runTool("btnCreateVch");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'F01' AND FEntry = 0 AND FNum > 0 AND "
                    "FPeriod = 4 AND FVchYear = 2024"),
              1)
        << w->vsP->text(1, EntryCol::VchText).toStdString();
    EXPECT_TRUE(w->vsP->text(1, EntryCol::VchText).startsWith(u("2024年4期 ")));
}

TEST_F(EntryVoucher, AnEarlierMonthAsksAndAPaymentGoesTheOtherWay) {
    openDoc(ContractMode::Cashier, QStringLiteral("A01"));
    w->btnShowNote_Click(false);
    w->vsP->setActiveCell(2, EntryCol::Exp);
    ui.answer(MsgResult::No);
    w->runTool("btnCreateVch");
    EXPECT_EQ(ui.prompts(), QStringList{u("兑现日期小于当前会计期间，是否继续生成凭证？")});
    EXPECT_EQ(voucher::ContactVoucherLink.state, 0);
    // Yes: the counter account is debited, the execution account credited;
    // closing without saving leaves the entry as it was.
    ui.answer(MsgResult::Yes);
    onVoucherWindow([&](voucher::frmVoucher& v) {
        ASSERT_EQ(v.VchEntries.size(), 2u);
        EXPECT_EQ(v.VchEntries[0].FAcctID, QStringLiteral("100201"));
        EXPECT_EQ(v.VchEntries[0].FDebit, yuan(200));
        EXPECT_EQ(v.VchEntries[1].FAcctID, QStringLiteral("1122"));
        EXPECT_EQ(v.VchEntries[1].FCredit, yuan(200));
        ui.answer(MsgResult::No);  // leave without saving
    });
    w->runTool("btnCreateVch");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(w->vsP->text(2, EntryCol::VchText).isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
    // Viewing an entry without a voucher does nothing.
    ui.clearRecords();
    w->runTool("btnLookVch");
    EXPECT_TRUE(ui.prompts().isEmpty());
}

}  // namespace
}  // namespace qb::contacts
