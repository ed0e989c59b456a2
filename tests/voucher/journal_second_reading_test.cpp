// The voucher journal's commands on a set made by CreateAccountSet and
// opened after a real logon, vouchers saved through the store's save: what
// a deletion or a restore leaves behind.

#include "admin/account_set.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/voucher/store_fixture.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/journal/journal_commands.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace qb::voucher;

class JournalCommandsTest : public VoucherStoreFixture {
protected:
    // A balanced voucher 记-number of 10 on 1001/100201; `module` marks both
    // entries as a module's (as the module's own save writes them).
    void saveVoucher(int number, const QString& module = QString()) {
        auto h = header(QStringLiteral("记"), number);
        std::vector<VoucherEntry> e = {entry("1001", Money::units(10), {}), entry("100201", {}, Money::units(10))};
        for (VoucherEntry& x : e)
            x.FModule = module;
        setPref("fModifyVchNum", true);
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        setPref("fModifyVchNum", false);
    }
    QString state(int number) {
        auto v = db->scalar("SELECT GROUP_CONCAT(FDeleted) FROM GLVch WHERE FPeriod = 1 AND FGroup = ? AND FNum = ?",
                            {QStringLiteral("记"), number});
        return v && !v->isNull() ? v->toText() : QString();
    }
    // The journal listing every unposted voucher, on the voucher's first row.
    bool selectInJournal(frmJournal& journal, int number) {
        journal.BuildVoucherJournal();
        for (int row = journal.grid().fixedRows(); row < journal.grid().rows(); ++row) {
            journal.grid().setCurrentRow(row);
            const auto v = journal.currentVoucher();
            if (v && v->number == number)
                return true;
        }
        return false;
    }
};

// 删除 in the journal of a voucher that holds no last number voids it, but a
// voucher of fixed-asset change documents goes for good: the deletion takes
// its documents along, and a voided one could be restored and posted with
// nothing behind it.
TEST_F(JournalCommandsTest, TheJournalDeletesAnAssetDocumentVoucherForGood) {
    saveVoucher(1, QStringLiteral("FA"));
    saveVoucher(2, QStringLiteral("DA"));
    saveVoucher(3);
    saveVoucher(4);
    frmJournal journal(*db);
    for (const int number : {1, 2, 3}) {
        ASSERT_TRUE(selectInJournal(journal, number)) << number;
        ui.answer(common::MsgResult::Yes);
        ASSERT_TRUE(journal.runCommand(QStringLiteral("Delete"))) << number;
    }
    EXPECT_EQ(state(1), "");
    EXPECT_EQ(state(2), "");
    EXPECT_EQ(state(3), "1,1") << "an ordinary voucher is voided";
    EXPECT_EQ(count("SELECT FNum FROM GLVchMaxNum WHERE FPeriod = 1 AND FGroup = ?", {QStringLiteral("记")}), 4);
}

// A module may refuse to give a voided voucher back (the fixed-asset module
// for vouchers whose documents went): the restore says its text and the
// voucher stays voided; without a refusal it comes back.
TEST_F(JournalCommandsTest, AModuleMayRefuseTheRestoreOfAVoidedVoucher) {
    saveVoucher(1);
    saveVoucher(2);
    frmJournal journal(*db);
    ASSERT_TRUE(selectInJournal(journal, 1));
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(journal.runCommand(QStringLiteral("Delete")));
    ASSERT_EQ(state(1), "1,1");

    std::vector<VoucherId> asked;
    VoucherStoreHooks hooks = StoreHooks();
    hooks.refuseRestore = [&](Db&, const VoucherId& v) {
        asked.push_back(v);
        return QStringLiteral("不能恢复！");
    };
    SetVoucherStoreHooks(hooks);
    EXPECT_EQ(RestoreVoidedVoucher(*db, 1, QStringLiteral("记"), 1), QStringLiteral("不能恢复！"));
    EXPECT_EQ(asked, (std::vector<VoucherId>{{1, QStringLiteral("记"), 1}}));
    EXPECT_EQ(state(1), "1,1");

    hooks.refuseRestore = [](Db&, const VoucherId&) { return QString(); };
    SetVoucherStoreHooks(hooks);
    EXPECT_EQ(RestoreVoidedVoucher(*db, 1, QStringLiteral("记"), 1), QString());
    EXPECT_EQ(state(1), "0,0");
}

}  // namespace
}  // namespace qb::test
