// Account rights on the roads that open a voucher by its key: the shared
// refusal, and the 单张审核 walk through the unchecked vouchers, on a set
// made by CreateAccountSet and opened after a real logon.

#include "admin/admin_globals.h"
#include "common/app_session.h"
#include "tests/voucher/store_fixture.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_store.h"

#include <sqlite3.h>

namespace qb::test {
namespace {

using voucher::frmVoucher;
using voucher::VoucherToOpen;
namespace VoucherMode = voucher::VoucherMode;

class VoucherAccountRightsTest : public VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        if (HasFatalFailure())
            return;
        setPref("FGroupVch", true);
        // 记1 and 记3 on accounts the user may use, 记2 on 1001 too.
        storeVoucher(1, "5501");
        storeVoucher(2, "1001");
        storeVoucher(3, "6602");
        for (const char* account : {"5501", "6602", "100201"})
            grant(account, true);
        grant("1001", false);
        admin::AcctRightsOn = true;  // the fixture puts the switch back
        ui.clearRecords();
    }
    void TearDown() override {
        if (w) {
            w->close();
            w.reset();
        }
        VoucherStoreFixture::TearDown();
    }
    void storeVoucher(int number, const char* account) {
        setPref("fModifyVchNum", true);
        auto h = header(QStringLiteral("记"), number);
        std::vector<voucher::VoucherEntry> e = {entry(QString::fromLatin1(account), Money::units(10), {}),
                                                entry("100201", {}, Money::units(10))};
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        setPref("fModifyVchNum", false);
    }
    // The user's right on the account, as the set keeps account rights.
    void grant(const char* account, bool right) {
        const bool byIdentity = db->columnExists("GLAcctRight", "FBinUser");
        auto r = byIdentity
                     ? db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FBinUser, FAcctID, FRight) VALUES (?, ?, ?, ?)",
                                {common::CurrentSession.userNumber, common::CurrentSession.FbinPID,
                                 QString::fromLatin1(account), right})
                     : db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FAcctID, FRight) VALUES (?, ?, ?)",
                                {common::CurrentSession.userNumber, QString::fromLatin1(account), right});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    bool openWalk() {
        VoucherToOpen = {};
        VoucherToOpen.mode = VoucherMode::CheckWalk;
        w = std::make_unique<frmVoucher>(*db);
        const bool shown = w->loadVoucherWindow();
        if (shown)
            w->show();
        return shown;
    }

    std::unique_ptr<frmVoucher> w;
};

// A voucher whose accounts cannot be read is not let through: the check
// refuses, as it refuses an account the user may not use.
TEST_F(VoucherAccountRightsTest, TheSharedCheckRefusesAVoucherItCannotRead) {
    EXPECT_EQ(voucher::ForbiddenVoucherText(*db, 1, QStringLiteral("记"), 1), QString());
    EXPECT_EQ(voucher::ForbiddenVoucherText(*db, 1, QStringLiteral("记"), 2),
              QStringLiteral("在第1期 记字第2号凭证中有您无权使用的科目。"));
    // Whichever read fails (the voucher's rows, or a right of one of its
    // accounts), the voucher is refused.
    for (const int step : {1, 2, 3, 4}) {
        db->injectFailure(SQLITE_IOERR, step);
        const QString refused = voucher::ForbiddenVoucherText(*db, 1, QStringLiteral("记"), 1);
        db->injectFailure(0);
        EXPECT_FALSE(refused.isEmpty()) << "step " << step;
        if (step == 1) {
            EXPECT_EQ(refused.toStdString(), "在第1期 记字第1号凭证中的科目无法读取，不能确认您有权使用。");
        }
    }
    // Without account rights there is nothing to read.
    admin::AcctRightsOn = false;
    db->injectFailure(SQLITE_IOERR, 1);
    EXPECT_EQ(voucher::ForbiddenVoucherText(*db, 1, QStringLiteral("记"), 2), QString());
    db->injectFailure(0);
}

// The walk through the unchecked vouchers shows only those the user may
// open, as the journal lists them: 记2 is passed over.  One that another
// user's change put out of reach while the walk is open is refused with
// the check's text when the walk reaches it, and is left out after that.
TEST_F(VoucherAccountRightsTest, TheCheckWalkPassesOverVouchersWithAccountsTheUserMayNotUse) {
    ASSERT_TRUE(openWalk());
    EXPECT_EQ(w->VchHeader.FNum, 1);
    w->runTool("Next");
    EXPECT_EQ(w->VchHeader.FNum, 3);
    w->runTool("Prev");
    EXPECT_EQ(w->VchHeader.FNum, 1);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();

    grant("6602", false);
    w->runTool("Last");
    EXPECT_EQ(w->VchHeader.FNum, 1);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("在第1期 记字第3号凭证中有您无权使用的科目。")});
    ui.clearRecords();
    w->runTool("Next");
    EXPECT_EQ(w->VchHeader.FNum, 1);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

TEST_F(VoucherAccountRightsTest, TheCheckWalkOpensNothingWhenNoVoucherMayBeOpened) {
    grant("5501", false);
    grant("6602", false);
    EXPECT_FALSE(openWalk());
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("没有需要审核的凭证！")});
}

}  // namespace
}  // namespace qb::test
