// The contract register on a set made by CreateAccountSet and opened after a
// logon: contracts and their entries saved through SaveContract (as the
// contract document saves them), types through the type editor, rules of
// the journal's commands, the journal's rows and the reports' rows.
#include "basedata/code_columns.h"
#include "basedata/dlgEditEmpGroup.h"
#include "common/app_session.h"
#include "contacts/contract_checks.h"
#include "contacts/contracts/contract_records.h"
#include "contacts/contracts/contract_report.h"
#include "contacts/contracts/contract_rows.h"
#include "contacts/contracts/contract_rules.h"
#include "contacts/contracts/dlgListCtType.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "tests/admin/test_set.h"
#include "tests/contacts/contacts_fixture.h"
#include "tests/contacts/contract_fixture.h"
#include "voucher/store/voucher_store.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

namespace MsgResult = common::MsgResult;

using test::u;

// Drives the contract code against a real account set and judges it by stored rows, returned
// values and the exact list of prompts shown. A test usually saves contracts through add, alters
// them through modify or plain SQL, and then calls the function it is about: balance, journal,
// deletion, batch check, close question or report. The two helpers share ContractToOpen with
// SaveContract, so the number left there decides which stored contract a save refers to.
// Preference 72, which makes entries without a voucher stop counting, is also shared state and has
// to be set before the save or build that should obey it. Tests clear the recorded prompts just
// before the step whose prompts they compare.
constexpr auto yuan = &test::Yuan;

// Helpers for saving, changing and reading contracts on the open set. The reading helpers turn a
// failed query into a value that no test expects, so the failure shows up as a mismatch instead of
// a crash.
class ContractRegister : public test::ContractFixture {
protected:
    void SetUp() override {
        test::ContractFixture::SetUp();
    }

    // Builds an entry that names no voucher, since the voucher fields keep their defaults; tests
    // that need a link or an opening record set those fields on the result. Both amounts are
    // always given, with 0 for the side that does not apply: line(0, 30) is a payment of 30.
    ContractLine line(double received, double paid, bool deposit = false, QDate date = QDate(2024, 1, 20)) {
        ContractLine l;
        l.FDate = date;
        l.FGetMoney = yuan(received);
        l.FOutMoney = yuan(paid);
        l.FIsYj = deposit;
        l.FAcctID = QStringLiteral("1001");
        l.FExp = u("兑现");
        return l;
    }

    // A new contract as the document saves one.
    bool add(const QString& id, double total, std::vector<ContractLine> entries = {},
             const QString& preparer = QStringLiteral("Lee"), int type = 0, QDate signed_ = QDate(2024, 1, 10)) {
        // SaveNewContract clears the number in ContractToOpen before saving, so a key left by an
        // earlier modify does not carry over into the new contract.
        return test::SaveNewContract(*db, id, total, std::move(entries), preparer, type, signed_);
    }

    // Opens, changes and saves a contract as the document does in mode 2.
    bool modify(const QString& id, const std::function<void(ContractHeader&, std::vector<ContractLine>&)>& change) {
        ContractHeader h;
        h.FID = id;
        std::vector<ContractLine> e;
        // If the contract cannot be loaded, the callback does not run and ContractToOpen keeps its
        // earlier key.
        if (!LoadContract(*db, h, e))
            return false;
        // The key takes the number as loaded, before the callback can alter h.FID. That is how a
        // renumbering is expressed: for A to C the key still says A while the header says C.
        // Building the key after the callback would lose the old number.
        ContractToOpen() = {ContractMode::Modify, id};
        change(h, e);
        // Set after the callback and for every change, so the entries are handed over as changed
        // even when only the header was touched.
        h.entriesChanged = true;
        return SaveContract(*db, h, e);
    }

    // Runs the type editor without showing it and returns the new row's id, or 0 if the editor
    // refuses the input. The id is what a contract stores in FTypeID.
    int addType(const QString& name, const QString& account) {
        basedata::dlgEditEmpGroup d(*db);
        d.tag = QStringLiteral("CtType_Add");
        d.showAccountRow(u("合同兑现科目："));
        d.txtGroupName->setText(name);
        d.txtAcctID->setText(account);
        if (!d.ok())
            return 0;
        return int(d.rowId);
    }

    // A failed query gives -1, an amount no test here expects, so it cannot pass for a right
    // answer.
    Money money(const QString& sql, const Params& p = {}) {
        auto v = db->scalar(sql, p);
        return v ? v->toMoney() : yuan(-1);
    }
    QString text(const QString& sql, const Params& p = {}) {
        auto v = db->scalar(sql, p);
        return v ? v->toText() : QStringLiteral("<error>");
    }
};

// Follows contract A through a refused renumbering onto B, a refused duplicate and an accepted
// renumbering to C, checking after each that rows and entries are either untouched or wholly
// moved.
TEST_F(ContractRegister, SaveAndLoadKeepTheContractAndRenumberItsEntries) {
    ASSERT_TRUE(add(QStringLiteral("A"), 500, {line(100, 0), line(0, 30), line(20, 0)}));
    ASSERT_TRUE(add(QStringLiteral("B"), 800));
    // Blank texts are empty, a blank content one space; no date stays Null.
    EXPECT_EQ(text("SELECT '[' || FNote || ']' FROM Contract WHERE FID = 'A'"), QStringLiteral("[ ]"));
    EXPECT_EQ(text("SELECT '[' || FAddress || ']' FROM Contract WHERE FID = 'A'"), QStringLiteral("[]"));

    // Renumbering A onto B is refused: A keeps its row and entries.
    ui.clearRecords();
    // Only the header's number changes here; the key in ContractToOpen still names A, so the save
    // is a renumbering that collides with B.
    EXPECT_FALSE(modify(QStringLiteral("A"), [](ContractHeader& h, auto&) { h.FID = QStringLiteral("B"); }));
    EXPECT_EQ(ui.prompts(), QStringList{u(kContractDuplicateText)});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A'"), 3);
    // B must still hold its own 800; 500 here would mean A had been written over it.
    EXPECT_EQ(money("SELECT FTotal FROM Contract WHERE FID = 'B'"), yuan(800));

    // A new contract under a number in use is refused too.
    ui.clearRecords();
    // The lower-case letter is deliberate: b collides with the stored B, so numbers that differ
    // only in case count as the same.
    EXPECT_FALSE(add(QStringLiteral("b"), 1));
    EXPECT_EQ(ui.prompts(), QStringList{u(kContractDuplicateText)});

    // Onto a free number: the entries move under C as 0, 1, 2; one without a
    // date is stored without one.
    EXPECT_TRUE(modify(QStringLiteral("A"), [](ContractHeader& h, std::vector<ContractLine>& e) {
        h.FID = QStringLiteral("C");
        e[1].FDate = QDate();
    }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = 'A'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A'"), 0);
    // The inner query sorts first because group_concat joins rows in the order it receives them;
    // without it the expected 0,1,2 would rest on the storage order.
    EXPECT_EQ(text("SELECT group_concat(FEntry) FROM (SELECT FEntry FROM ContractEntry WHERE FID = 'C' ORDER BY "
                   "FEntry)"),
              QStringLiteral("0,1,2"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'C' AND FEntry = 1 AND FDate IS NULL"), 1);
    // A fresh header with only the number filled in, so the mode, the total and the entries
    // checked below can only come from the load.
    ContractHeader h;
    h.FID = QStringLiteral("C");
    std::vector<ContractLine> e;
    ASSERT_TRUE(LoadContract(*db, h, e));
    EXPECT_EQ(h.mode, ContractMode::Modify);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_FALSE(e[1].FDate.isValid());
    EXPECT_EQ(h.FTotal, yuan(500));

    // An unknown number loads nothing and leaves the records alone.
    ContractHeader other = h;
    other.FID = QStringLiteral("none");
    EXPECT_FALSE(LoadContract(*db, other, e));
    EXPECT_EQ(e.size(), 3u);
}

// The order matters: the contract is loaded first, then deleted through a second connection, then
// saved from the copy still in memory. The save has to notice that the row is gone instead of
// writing it anew.
TEST_F(ContractRegister, AContractDeletedMeanwhileByAnotherWorkstationIsNotSavedAgain) {
    ASSERT_TRUE(add(QStringLiteral("A"), 500, {line(100, 0)}));
    ContractHeader h;
    h.FID = QStringLiteral("A");
    std::vector<ContractLine> e;
    ASSERT_TRUE(LoadContract(*db, h, e));
    ContractToOpen() = {ContractMode::Modify, QStringLiteral("A")};
    {
        // A second connection to the same file stands in for the other workstation. The entries go
        // before their contract, and the handle leaves scope before the save below.
        auto other = open(file);  // the other workstation deletes it
        ASSERT_TRUE(other->exec("DELETE FROM ContractEntry WHERE FID = 'A'").ok());
        ASSERT_TRUE(other->exec("DELETE FROM Contract WHERE FID = 'A'").ok());
    }
    ui.clearRecords();
    h.FName = u("改名");
    h.entriesChanged = true;
    EXPECT_FALSE(SaveContract(*db, h, e));
    EXPECT_EQ(ui.prompts(), QStringList{u(kContractVanishedText)});
    // Both tables stay empty, so the refused save has brought back neither the contract nor stray
    // entries.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry"), 0);
}

// Checks the balance twice for each case, once as calculated by GetContractBalance and once as
// stored in FBal by the save. Receipts take precedence: with 100 received and 30 paid on a total
// of 500 the balance is 400, not 370. Payments are deducted only when no receipt counts, which
// gives 500 - 30 = 470.
TEST_F(ContractRegister, TheBalanceCountsReceiptsOrPaymentsAndTheStoredBalanceFollowsTheSave) {
    struct Case {
        const char* name;
        std::vector<ContractLine> entries;
        bool vouchersRequired;
        double balance;
    };
    // In the third case the deposit of 80 is a receipt by its amount. If it counted, it would
    // displace the payment and give 420; the expected 470 shows that it is passed over before
    // receipts and payments are weighed.
    const std::vector<Case> cases = {
        {"receipts only count", {line(100, 0), line(0, 30)}, false, 400},
        {"payments when nothing was received", {line(0, 30)}, false, 470},
        {"a deposit never counts", {line(0, 30), line(80, 0, true)}, false, 470},
        {"without a voucher nothing counts", {line(100, 0), line(80, 0, true)}, true, 500},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the contract is saved, because the balance stored by the save depends on the
        // preference in force at that moment.
        ASSERT_TRUE(db::SetPref(72, c.vouchersRequired));
        const QString id = QStringLiteral("K%1").arg(++n);
        ASSERT_TRUE(add(id, 500, c.entries));
        EXPECT_EQ(GetContractBalance(*db, id), yuan(c.balance));
        EXPECT_EQ(money("SELECT FBal FROM Contract WHERE FID = ?", {id}), yuan(c.balance));
    }
    // The last case leaves this on already; setting it again keeps the check below independent of
    // the order of the table.
    ASSERT_TRUE(db::SetPref(72, true));
    // An opening record counts without a voucher.
    ASSERT_TRUE(modify(QStringLiteral("K4"), [](ContractHeader&, std::vector<ContractLine>& e) { e[0].FIsInit = true; }));
    // K4 holds a receipt of 100 and a deposit of 80, neither with a voucher. Marking the receipt
    // as an opening record makes it count, so 500 becomes 400, while the deposit stays out.
    EXPECT_EQ(GetContractBalance(*db, QStringLiteral("K4")), yuan(400));
    EXPECT_EQ(money("SELECT FBal FROM Contract WHERE FID = 'K4'"), yuan(400));
    // An unknown number gives a zero balance, not an error, so a caller cannot tell it from a
    // fully settled contract by this value.
    EXPECT_TRUE(GetContractBalance(*db, QStringLiteral("none")).isZero());
}

// Covers the type editor's refusals, the list's view of a renamed account and the rule that a type
// used by a contract cannot be deleted.
TEST_F(ContractRegister, TypesAreEditedThroughTheEditorAndAUsedTypeStays) {
    dlgListCtType list(*db);
    EXPECT_FALSE(list.btnUpdate->isEnabled());
    EXPECT_FALSE(list.btnDelete->isEnabled());

    // A blank or unknown account refuses the save.
    basedata::dlgEditEmpGroup d(*db);
    d.tag = QStringLiteral("CtType_Add");
    d.showAccountRow(u("合同兑现科目："));
    // The name alone governs the OK button. The account is checked only when ok() runs, which is
    // why the button is enabled below while the save is still refused.
    EXPECT_FALSE(d.btnOK->isEnabled());
    d.txtGroupName->setText(u("销售合同"));
    EXPECT_TRUE(d.btnOK->isEnabled());
    ui.clearRecords();
    // Two refusals follow each other, the first for the blank account and the second for 9999, and
    // the prompts are compared in that order. Neither may leave a row in ContractType.
    EXPECT_FALSE(d.ok());
    d.txtAcctID->setText(QStringLiteral("9999"));
    EXPECT_FALSE(d.ok());
    EXPECT_EQ(ui.prompts(), (QStringList{u("请输入科目!"), u("科目不存在!")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractType"), 0);

    const int sales = addType(u("销售合同"), QStringLiteral("5501"));
    const int spare = addType(u("销售合同"), QStringLiteral("1001"));  // names may repeat
    ASSERT_GT(sales, 0);
    ASSERT_GT(spare, sales);
    ASSERT_TRUE(add(QStringLiteral("A"), 100, {}, QStringLiteral("Lee"), sales));
    // Closing the contract does not release its type: the deletion tried further down is still
    // refused.
    ASSERT_TRUE(modify(QStringLiteral("A"), [](ContractHeader& h, auto&) { h.FIsClose = true; }));

    // A renamed account code shows in the list.
    ASSERT_TRUE(basedata::RenameAccountCode(*db, QStringLiteral("5501"), QStringLiteral("5502")).ok());
    // The list is read again after the rename; its third column then shows 5502 for the type that
    // was entered with 5501.
    list.LoadTypeList();
    ASSERT_EQ(list.lstDuty->topLevelItemCount(), 2);
    EXPECT_EQ(list.lstDuty->topLevelItem(0)->text(2), QStringLiteral("5502"));

    ui.clearRecords();
    list.selectId(sales);
    list.deleteType();
    EXPECT_EQ(ui.prompts(), QStringList{u(kContractTypeUsedText)});
    list.selectId(spare);
    list.deleteType();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractType"), 1);
    EXPECT_EQ(list.lstDuty->topLevelItemCount(), 1);
    // With the spare type gone, the selection rests on the remaining one.
    EXPECT_EQ(list.selectedId(), sales);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID IN ('D007001', 'D007003')"), 6);
}

// Builds the journal three times over the same contracts: with the voucher live, voided and
// deleted for good. The running balance differs from GetContractBalance in that receipts and
// payments are both deducted, row by row.
TEST_F(ContractRegister, TheJournalRunsTheBalanceAndClearsLinksToVouchersGone) {
    voucher(1, 1, 15, {L("100201", 300)});
    // Voucher 2 exists so that voucher 1 is not the last number of its group; this is what makes
    // the first deletion below a mere voiding.
    voucher(1, 2, 16, {L("100201", 10)});
    ContractLine linked = line(300, 0);
    linked.FVchYear = 2024;
    linked.FPeriod = 1;
    linked.FGroup = u("记");
    linked.FNum = 1;
    ContractLine older = line(0, 20);  // a voucher of a year closed before
    older.FVchYear = 2023;
    older.FPeriod = 12;
    older.FGroup = u("记");
    older.FNum = 7;
    ASSERT_TRUE(add(QStringLiteral("A01"), 1000, {linked, line(0, 200), line(50, 0, true), older}));
    ASSERT_TRUE(add(QStringLiteral("A02"), 40));

    auto built = BuildContractJournal(*db, temp, 11, ContractQuery());
    ASSERT_TRUE(built.ok());
    // Six rows: one for contract A01 itself, four for its entries and one for A02, which has none.
    ASSERT_EQ(built->rows.size(), 6u);
    EXPECT_EQ(built->contracts, 2);
    const auto types = ContractTypeNames(*db);
    // Captures built by reference, so it reads whichever journal was built last. Cell indexes
    // start at 0: the deposit column, the fifteenth, is cell 14, and the running balance is cell
    // 17.
    auto cells = [&](int i) { return ContractJournalCells(built->rows[std::size_t(i)], types); };
    EXPECT_EQ(cells(0)[4], QStringLiteral("A01"));
    // The balance starts at the total of 1000, falls to 700 after the receipt of 300 and to 500
    // after the payment of 200. The deposit of 50 leaves it at 500.
    EXPECT_EQ(cells(0)[17], QStringLiteral("1000.0000"));
    EXPECT_EQ(cells(1)[17], QStringLiteral("700.0000"));
    EXPECT_EQ(cells(1)[18], u("2024年第1期 记-1"));
    EXPECT_EQ(cells(2)[17], QStringLiteral("500.0000"));
    // The deposit: its amount in column 15, no amounts, the balance kept.
    EXPECT_EQ(cells(3)[14], QStringLiteral("50.0000"));
    EXPECT_TRUE(cells(3)[15].isEmpty());
    EXPECT_EQ(cells(3)[17], QStringLiteral("500.0000"));
    EXPECT_EQ(cells(5)[17], QStringLiteral("40.0000"));  // no entries: the total
    // The rows belong in the scratch database passed as temp; the account set's own table of the
    // same name must stay empty for this user id.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractShow WHERE FUID = 11", {}), 0);  // the scratch file has them
    auto scratch = temp->scalar("SELECT COUNT(*) FROM ContractShow WHERE FUID = 11");
    ASSERT_TRUE(scratch.ok());
    EXPECT_EQ(scratch->toInt(), 6);

    // Voucher 1 only voided (it is not its group's last number): it may be
    // restored, so the entry keeps its link through the rebuild and counts
    // as executed with vouchers required.
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 1, true, false, true, false));
    ASSERT_TRUE(voucher::IsVoucherVoided(*db, 1, u("记"), 1));
    ASSERT_TRUE(db::SetPref(72, true));
    built = BuildContractJournal(*db, temp, 11, ContractQuery());
    ASSERT_TRUE(built.ok());
    // Two links remain, the one to the voided voucher and the one to number 7 of 2023.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FNum > 0"), 2);
    EXPECT_EQ(ContractJournalCells(built->rows[1], types)[18], u("2024年第1期 记-1"));
    EXPECT_EQ(ContractJournalCells(built->rows[1], types)[17], QStringLiteral("700.0000"));

    // Deleted for good: the link goes at the next build, the old year's
    // stays; with vouchers required the balance rises again.
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, u("记"), 1, true, false, true, false));
    ASSERT_FALSE(voucher::VoucherExists(*db, 1, u("记"), 1));
    built = BuildContractJournal(*db, temp, 11, ContractQuery());
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FNum > 0"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FVchYear = 2023 AND FNum = 7"), 1);
    EXPECT_TRUE(ContractJournalCells(built->rows[1], types)[18].isEmpty());
    EXPECT_EQ(ContractJournalCells(built->rows[1], types)[17], QStringLiteral("1000.0000"));
    // With vouchers required only the entry linked to the 2023 voucher still counts: 1000 - 20 =
    // 980. The receipt of 300 has lost its link, the payment of 200 had none, and the deposit does
    // not count.
    EXPECT_EQ(ContractJournalCells(built->rows[4], types)[17], QStringLiteral("980.0000"));
    // The balance stored with the contract (what 合同余额 of the query
    // selects by) is that of its entries now, as a save would store it.
    const auto stored = db->scalar("SELECT FBal FROM Contract WHERE FID = 'A01'");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->toMoney(), GetContractBalance(*db, QStringLiteral("A01")));
}

// Brings three contracts into different states, then selects them by pairs of close and check
// options. At the end A is closed and unchecked, B closed and checked, C open and checked.
TEST_F(ContractRegister, TheQueryOptionsSelectByCloseAndCheckState) {
    ASSERT_TRUE(add(QStringLiteral("A"), 1));
    ASSERT_TRUE(add(QStringLiteral("B"), 1));
    ASSERT_TRUE(add(QStringLiteral("C"), 1));
    for (const char* id : {"A", "B"})
        ASSERT_TRUE(modify(QString::fromLatin1(id), [](ContractHeader& h, auto&) { h.FIsClose = true; }));
    // B checked, then A checked and unchecked again (its checker is empty).
    EXPECT_EQ(BatchCheckContractList(*db, {QStringLiteral("A"), QStringLiteral("C")}, true).successes, 1);
    // A and B are reopened by plain SQL so that the batch check accepts them, and closed again the
    // same way afterwards. This leaves the checker as the batch check wrote it.
    ASSERT_TRUE(db->exec("UPDATE Contract SET FIsClose = 0 WHERE FID = 'A'").ok());
    ASSERT_TRUE(db->exec("UPDATE Contract SET FIsClose = 0 WHERE FID = 'B'").ok());
    EXPECT_EQ(BatchCheckContractList(*db, {QStringLiteral("A"), QStringLiteral("B")}, true).successes, 2);
    EXPECT_EQ(BatchCheckContractList(*db, {QStringLiteral("A")}, false).successes, 1);
    ASSERT_TRUE(db->exec("UPDATE Contract SET FIsClose = 1 WHERE FID IN ('A', 'B')").ok());

    // Builds the journal without a scratch database and collects the contract numbers. A failed
    // build gives an empty list, which matches none of the expectations below.
    auto ids = [&](int status, int check) {
        ContractQuery q;
        q.status = status;
        q.check = check;
        QStringList out;
        auto built = BuildContractJournal(*db, nullptr, 0, q);
        if (built)
            for (const ContractShowRow& r : built->rows)
                out << r.FID;
        return out;
    };
    // Status 1 picks closed contracts, 2 open ones and 3 both; check 1 picks checked ones, 2
    // unchecked ones and 3 both.
    EXPECT_EQ(ids(1, 2), QStringList{"A"});
    EXPECT_EQ(ids(1, 1), QStringList{"B"});
    EXPECT_EQ(ids(2, 3), QStringList{"C"});
    EXPECT_EQ(ids(3, 3), (QStringList{"A", "B", "C"}));
}

// Sets up one obstacle at a time and compares the full prompt list, which shows both which rule
// answers and whether the user was asked at all before the refusal.
TEST_F(ContractRegister, DeletingFollowsTheRulesInOrder) {
    voucher(1, 1, 15, {L("100201", 300)});
    ContractLine linked = line(0, 40);
    linked.FVchYear = 2024;
    linked.FPeriod = 1;
    linked.FGroup = u("记");
    linked.FNum = 1;
    ASSERT_TRUE(add(QStringLiteral("A01"), 1000, {line(300, 0), line(0, 200)}, QStringLiteral("Manager")));
    ASSERT_TRUE(add(QStringLiteral("A02"), 100, {linked}, QStringLiteral("Manager")));

    // An entry row: its question shows the amount; only that entry goes.
    ui.clearRecords();
    // The last argument is the entry's number; std::nullopt in its place means the whole contract.
    // Entry 0 is the receipt of 300, the amount the question quotes.
    EXPECT_TRUE(DeleteContractOrEntry(*db, QStringLiteral("A01"), 0));
    EXPECT_EQ(ui.prompts(), QStringList{u("确实要删除编号为‘A01’兑现金额为 300 的合同吗？")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A01'"), 1);

    // A closed contract with a voucher-linked entry stays, whatever is answered.
    ASSERT_TRUE(modify(QStringLiteral("A02"), [](ContractHeader& h, auto&) { h.FIsClose = true; }));
    ui.clearRecords();
    EXPECT_FALSE(DeleteContractOrEntry(*db, QStringLiteral("A02"), std::nullopt));
    EXPECT_EQ(ui.prompts(), (QStringList{u("确实要删除编号为‘A02的合同已经结束，是否要删除合同的全部信息？"),
                                         u("该合同已经有兑现信息生成凭证，不能删除！")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = 'A02'"), 1);
    // An entry with a voucher stays; answering no to the closed question goes on.
    ASSERT_TRUE(db->exec("UPDATE Contract SET FIsClose = 0 WHERE FID = 'A02'").ok());
    ui.clearRecords();
    DeleteContractOrEntry(*db, QStringLiteral("A02"), 0);
    // For a single entry the voucher refusal is the only prompt: it comes before any question,
    // unlike the closed contract above, where the question came first.
    EXPECT_EQ(ui.prompts(), QStringList{u("该合同兑现信息生成凭证，不能删除！")});

    // A checked contract stays.
    ASSERT_TRUE(db->exec("UPDATE Contract SET FChecker = 'Lee' WHERE FID = 'A01'").ok());
    ui.clearRecords();
    EXPECT_FALSE(DeleteContractOrEntry(*db, QStringLiteral("A01"), std::nullopt));
    EXPECT_EQ(ui.prompts(), QStringList{u("该合同已经审核，不能删除！")});

    // After the initialisation an opening entry stays.
    ASSERT_TRUE(db->exec("UPDATE Contract SET FChecker = '' WHERE FID = 'A01'").ok());
    // e[0] is now the payment of 200, the only entry left since the receipt was deleted.
    ASSERT_TRUE(modify(QStringLiteral("A01"), [](ContractHeader&, std::vector<ContractLine>& e) { e[0].FIsInit = true; }));
    ASSERT_TRUE(CloseContractInit());
    EXPECT_TRUE(ContractInitClosed(*db));
    ui.clearRecords();
    DeleteContractOrEntry(*db, QStringLiteral("A01"), 0);
    EXPECT_EQ(ui.prompts(), QStringList{u("该合同兑现信息为初始化信息，不能删除！")});

    // The whole contract goes with its entries.
    ui.clearRecords();
    // The contract's one entry is still an opening entry, yet it goes along: that rule guards the
    // deletion of a single entry, not of the whole contract.
    EXPECT_TRUE(DeleteContractOrEntry(*db, QStringLiteral("A01"), std::nullopt));
    EXPECT_EQ(ui.prompts(), QStringList{u("确实要删除编号为‘A01’的合同吗？")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = 'A01'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A01'"), 0);
}

// Answering yes to the closed contract's question deletes it only under the
// rules an open contract is deleted by: checked, or another user's without
// the right to touch it, it stays.
TEST_F(ContractRegister, AClosedContractIsDeletedOnlyUnderTheRulesOfAnOpenOne) {
    ASSERT_TRUE(test::AddClerk(*db));
    ASSERT_TRUE(test::SaveUserAccess(*db, QStringLiteral("clerk"), {{3, 0, 16}}));
    const QString closedQuestion = u("确实要删除编号为‘%1的合同已经结束，是否要删除合同的全部信息？");
    struct Case {
        const char* name;
        const char* number;
        const char* preparer;
        bool checked;
        bool deleted;
        QString refusal;  // empty: none; "*": the rights refusal
    };
    const Case cases[] = {
        {"checked", "C1", "clerk", true, false, u("该合同已经审核，不能删除！")},
        {"another user's without the right", "C2", "Lee", false, false, QStringLiteral("*")},
        {"own, unchecked", "C3", "clerk", false, true, QString()},
    };
    for (const Case& c : cases) {
        const QString number = QString::fromLatin1(c.number);
        ASSERT_TRUE(add(number, 100, {line(10, 0)}, QString::fromLatin1(c.preparer))) << c.name;
        // The closed state and the checker are written directly after the save, as add sets
        // neither. An empty checker means unchecked.
        ASSERT_TRUE(db->exec("UPDATE Contract SET FIsClose = 1, FChecker = ? WHERE FID = ?",
                             {c.checked ? QStringLiteral("Manager") : QString(), number})
                        .ok());
    }
    // The contracts are made before the clerk logs on, and the deletions run under the clerk's
    // rights. The logon opens the set anew, so db has to be taken again from CurrentDb.
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk")));
    db = db::CurrentDb();
    for (const Case& c : cases) {
        const QString number = QString::fromLatin1(c.number);
        ui.clearRecords();
        DeleteContractOrEntry(*db, number, std::nullopt);
        const QStringList prompts = ui.prompts();
        ASSERT_FALSE(prompts.isEmpty()) << c.name;
        EXPECT_EQ(prompts[0], closedQuestion.arg(number)) << c.name;
        // No refusal expected means the question is the only prompt. For the rights refusal just
        // the start of the text is compared; the other refusal has to match in full.
        if (c.refusal.isEmpty())
            EXPECT_EQ(prompts.size(), 1) << c.name;
        else if (c.refusal == QLatin1String("*"))
            EXPECT_TRUE(prompts.size() == 2 && prompts[1].startsWith(u("没有"))) << c.name << ": "
                                                                                 << prompts.join("|").toStdString();
        else
            EXPECT_EQ(prompts.mid(1), QStringList{c.refusal}) << c.name;
        // Each contract was given exactly one entry, so the same expected count serves for both
        // tables.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = ?", {number}), c.deleted ? 0 : 1) << c.name;
        EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = ?", {number}), c.deleted ? 0 : 1) << c.name;
    }
}

// The deletion asks first; what another workstation does while the
// question is open is read again before anything goes.
TEST_F(ContractRegister, ADeletionHoldsToWhatAnotherWorkstationDidWhileItAsked) {
    ASSERT_TRUE(add(QStringLiteral("A01"), 1000, {line(300, 0), line(0, 200)}, QStringLiteral("Manager")));
    ASSERT_TRUE(add(QStringLiteral("A02"), 100, {line(10, 0)}, QStringLiteral("Manager")));
    auto other = open(file);
    // Runs while a message box is open and plays the other workstation. It has to ignore prompts
    // other than the question: the refusal for A01 does not contain its number, so without the
    // first test it would fall into the else branch and link A02's entry too early.
    ui.whileBoxOpen([&](const QString& prompt) {
        if (!prompt.startsWith(u("确实要删除")))
            return;
        if (prompt.contains(QStringLiteral("A01")))  // checked meanwhile
            ASSERT_TRUE(other->exec("UPDATE Contract SET FChecker = 'Lee' WHERE FID = 'A01'").ok());
        else  // its entry got a voucher meanwhile
            ASSERT_TRUE(other->exec("UPDATE ContractEntry SET FVchYear = 2024, FPeriod = 1, FGroup = '记', FNum = 3 "
                                    "WHERE FID = 'A02'")
                            .ok());
    });
    ui.clearRecords();
    // Entry 1 is the payment of 200. The contract was unchecked when the question appeared, so the
    // refusal that follows can only come from reading it again.
    DeleteContractOrEntry(*db, QStringLiteral("A01"), 1);
    EXPECT_EQ(ui.prompts(), (QStringList{u("确实要删除编号为‘A01’兑现金额为 200 的合同吗？"),
                                         u("该合同已经审核，不能删除！")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A01'"), 2);
    ui.clearRecords();
    DeleteContractOrEntry(*db, QStringLiteral("A02"), std::nullopt);
    EXPECT_EQ(ui.prompts(), (QStringList{u("确实要删除编号为‘A02’的合同吗？"),
                                         u("该合同已经有兑现信息生成凭证，不能删除！")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Contract WHERE FID = 'A02'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ContractEntry WHERE FID = 'A02'"), 1);
    // The callback holds a reference to the local connection, so it is removed before that
    // connection goes out of scope.
    ui.whileBoxOpen({});
}

// Expects a batch to go on past contracts it cannot handle and to give a reason for each in its
// report. The logged-on user is Manager, so B, prepared by Manager, cannot be checked by the same
// person, while A and C can.
TEST_F(ContractRegister, BatchCheckReportsEveryContract) {
    for (const char* id : {"A", "B", "C"})
        ASSERT_TRUE(add(QString::fromLatin1(id), 1, {}, id[0] == 'B' ? QStringLiteral("Manager") : QStringLiteral("Lee")));
    ASSERT_TRUE(add(QStringLiteral("D"), 1));
    ASSERT_TRUE(modify(QStringLiteral("D"), [](ContractHeader& h, auto&) { h.FIsClose = true; }));
    BatchCheckOutcome out = BatchCheckContractList(
        *db, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, true);
    EXPECT_EQ(out.successes, 2);
    EXPECT_EQ(out.failures, 1);
    EXPECT_TRUE(out.report.contains(u("合同:编号为‘B’ 失败(制单与审核为同一人)!\n")));
    EXPECT_TRUE(out.report.contains(u("成功:2 失败:1")));
    EXPECT_TRUE(out.report.startsWith(u("批量审核完成:\n合同张数:3  已有审核合同:0\n")));
    EXPECT_EQ(text("SELECT FChecker FROM Contract WHERE FID = 'A'"), QStringLiteral("Manager"));

    out = BatchCheckContractList(*db, {QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("gone")}, true);
    // A was checked in the first batch and is counted as already done, apart from the failures for
    // the closed D and the unknown number.
    EXPECT_EQ(out.already, 1);
    EXPECT_TRUE(out.report.contains(u("合同:编号为‘D’ 失败(合同已经结束)!")));
    EXPECT_TRUE(out.report.contains(u("合同:编号为‘gone’ 失败(合同没找到)!")));

    // Unchecking what another user checked, with the option on.
    ASSERT_TRUE(db->exec("UPDATE Contract SET FChecker = 'Lee' WHERE FID = 'C'").ok());
    // The option is added only when the set has no value for it, and then switched on either way.
    if (db::GetOption(QStringLiteral("GL_OnlyUnCheckMySelfVch")).isEmpty())
        db::AddOption(*db, QStringLiteral("GL_OnlyUnCheckMySelfVch"), db::OptionType::YesNo, false, QString());
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_OnlyUnCheckMySelfVch"), true));
    out = BatchCheckContractList(*db, {QStringLiteral("A"), QStringLiteral("C")}, false);
    // A carries Manager's own check and is released; C now carries Lee's, so it is refused and
    // keeps its checker.
    EXPECT_EQ(out.successes, 1);
    EXPECT_TRUE(out.report.contains(u("合同:编号为‘C’ 失败(企图销章非本人审核合同)!")));
    EXPECT_EQ(text("SELECT FChecker FROM Contract WHERE FID = 'C'"), QStringLiteral("Lee"));
}

TEST_F(ContractRegister, TheCloseAsksAboutEntriesOfTheCurrentPeriodWithoutAVoucher) {
    // Thirteen periods of 28 days: period 3 runs from 26 February.
    setPref("FPeriodByMonth", 0);
    setPref("FPeriodsPerYear", 13);
    setPref("FDaysPerPeriod", 28);
    setPref("FCurrPeriod", 3);
    // Two periods of 28 days put the start of period 3 at 56 days after 1 January, which is 26
    // February 2024. The entry of 27 February therefore lies in the current period; counted by
    // calendar months, period 3 would be March and the entry would be missed.
    ASSERT_EQ(db::PeriodDate(*db, 2024, 3, 1), QDate(2024, 2, 26));
    ASSERT_TRUE(add(QStringLiteral("A"), 100, {line(10, 0, false, QDate(2024, 2, 27))}));
    ui.clearRecords();
    ui.answer(MsgResult::No);
    // The result is true when the user answers No to going on, and false on Yes or when there is
    // nothing to ask, so callers must read true as a stop.
    EXPECT_TRUE(ConfirmContractVouchersDone(*db));
    EXPECT_EQ(ui.prompts(), QStringList{u("本期合同兑现信息还用未生成凭证的记录,是否继续？")});
    ui.answer(MsgResult::Yes);
    EXPECT_FALSE(ConfirmContractVouchersDone(*db));
    // An imported entry carries no voucher number at all: not asked about.
    ASSERT_TRUE(db->exec("UPDATE ContractEntry SET FNum = NULL").ok());
    ui.clearRecords();
    EXPECT_FALSE(ConfirmContractVouchersDone(*db));
    EXPECT_TRUE(ui.prompts().isEmpty());
}

// Runs three reports over the same five contracts. Vouchers are required and no entry has one, so
// B's opening record of 100 is the only entry that counts.
TEST_F(ContractRegister, ReportsCountEntriesAndGroupTheSummaryByType) {
    const int sales = addType(u("销售"), QStringLiteral("1001"));
    const int buys = addType(u("采购"), QStringLiteral("1001"));
    ASSERT_TRUE(db::SetPref(72, true));
    ContractLine init = line(100, 0);
    init.FIsInit = true;
    ASSERT_TRUE(add(QStringLiteral("B"), 500, {init, line(50, 0), line(0, 30, false, QDate(2024, 3, 1))},
                    QStringLiteral("Lee"), sales, QDate(2024, 2, 1)));
    ASSERT_TRUE(add(QStringLiteral("A"), 300, {line(80, 0, true)}, QStringLiteral("Lee"), buys, QDate(2024, 2, 5)));
    ASSERT_TRUE(add(QStringLiteral("C"), 200, {}, QStringLiteral("Lee"), sales, QDate(2024, 2, 9)));
    // Z is signed in 2025, outside the dates of the filter, and must appear neither in the first
    // report nor in the summary.
    ASSERT_TRUE(add(QStringLiteral("Z"), 900, {}, QStringLiteral("Lee"), sales, QDate(2025, 1, 1)));
    ASSERT_TRUE(add(QStringLiteral("X"), 10, {}, QStringLiteral("Lee"), 999, QDate(2024, 2, 2)));  // type gone

    ContractReportFilter f;
    f.reportId = 1;
    f.from = QDate(2024, 1, 1);
    f.to = QDate(2024, 12, 31);
    auto rows = BuildContractReport(*db, temp, 5, f);
    ASSERT_TRUE(rows.ok());
    QStringList ids;
    for (const auto& r : *rows)
        ids << r.FID;
    // The contracts were saved as B, A, C, Z, X, so this order comes from the report's sorting by
    // number.
    EXPECT_EQ(ids, (QStringList{"A", "B", "C", "X"}));  // by number
    const auto types = ContractTypeNames(*db);
    const QStringList b = ContractReportCells(1, (*rows)[1], types);
    EXPECT_EQ(b[13], QStringLiteral("100.0000"));  // the opening record only (no voucher for the rest)
    EXPECT_TRUE(b[14].isEmpty());
    // 500 less the opening record of 100; the 50 received and the 30 paid have no voucher and
    // leave the balance alone.
    EXPECT_EQ(b[15], QStringLiteral("400.0000"));
    EXPECT_EQ(b[5], u("销售"));
    const QStringList x = ContractReportCells(1, (*rows)[3], types);
    EXPECT_TRUE(x[5].isEmpty());
    EXPECT_EQ(x[6], (*rows)[3].FItem);  // the cells after it stay in place
    EXPECT_EQ(x.size(), 27);

    // Execution status: the counted dates only.
    f.reportId = 2;
    rows = BuildContractReport(*db, temp, 5, f);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows->size(), 5u);
    // B's payment of 1 March has no voucher, so it does not extend the range: both ends are the
    // opening record's date. A has only a deposit and therefore no begin date.
    EXPECT_EQ((*rows)[1].FBeginDate, QDate(2024, 1, 20));
    EXPECT_EQ((*rows)[1].FEndDate, QDate(2024, 1, 20));
    EXPECT_FALSE((*rows)[0].FBeginDate.isValid());

    // The summary with its dates the wrong way round groups by type.
    f.reportId = 3;
    f.from = QDate(2024, 12, 31);
    f.to = QDate(2024, 1, 1);
    rows = BuildContractReport(*db, temp, 5, f);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].FTypeID, sales);
    // The sales group adds B and C, 500 + 200 = 700, and their balances, 400 + 200 = 600. Had Z
    // been included, the total would be 1600.
    EXPECT_EQ((*rows)[0].FTotal, yuan(700));
    EXPECT_EQ((*rows)[0].FBal, yuan(600));
    EXPECT_EQ((*rows)[0].FID, QStringLiteral("B"));
    EXPECT_EQ((*rows)[1].FTypeID, buys);
    // A's deposit of 80 is not deducted, so the group keeps the full 300.
    EXPECT_EQ((*rows)[1].FBal, yuan(300));
    // A type that no longer exists still forms a group of its own under its stored id; only its
    // name cell is blank.
    EXPECT_EQ((*rows)[2].FTypeID, 999);
    EXPECT_TRUE(ContractReportCells(3, (*rows)[2], types)[1].isEmpty());
}

}  // namespace
}  // namespace qb::contacts
