// An asset added in the period goes as a whole: with its addition voucher
// (deleted in the voucher journal) or with its addition document (deleted
// in the change journal).  Nothing kept under its code stays behind for the
// depreciation run, the posting or the reports to pick up.
#include "tests/assets/change_fixture.h"

#include "assets/asset_documents.h"
#include "assets/changedoc/change_load.h"
#include "assets/depreciation_run.h"
#include "assets/journal/frmFAJournal.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "period/posting_run.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/support/second_workstation.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_handover.h"

#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

// Every table that keeps rows under an asset's code.
const char* const kAssetTables[] = {"FACard",  "FABal",    "FABalFor",  "FABalDept",    "FABalExpense", "FABalDevalue",
                                    "FAJob",   "FAExtra",  "FAVch",     "FAVchFor",     "FAVchDept",    "FAVchExpense",
                                    "FAVchDevalue"};

class AssetRemoval : public test::ChangeDocumentFixture {
protected:
    void SetUp() override {
        ChangeDocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        test::AssetPlan old;
        old.id = "A1";  // 12000 over 60 periods: 200 a period
        addAsset(old);
        enableSet();
        readChangeContext();
    }
    // An addition in use before its entry (posted state and in service from
    // the start), with an accessory and a workload.
    void addUsedBeforeEntry(std::vector<QString> ids) {
        std::vector<AssetChangeRecord> records;
        for (const QString& id : ids) {
            AssetChangeRecord r = addition(id, "6000");
            r.FUseBeforeService = true;
            r.accessories[0] = Accessory{u("电机"), QString(), u("台"), 1, test::m("300")};
            records.push_back(r);
        }
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        ChangeBatch b = batchOf(records);
        ASSERT_TRUE(buildAndSave(b, 1, 0)) << ui.prompts().join("|").toStdString();
        for (const QString& id : ids)
            ASSERT_TRUE(db->exec("INSERT INTO FAJob (FPeriod, FAssetID, FJob) VALUES (?, ?, 5)", {period, id}).ok());
    }
    // The rows kept under the code, table by table ("" when none).
    std::string leftOf(const QString& id) {
        QStringList left;
        for (const char* t : kAssetTables) {
            const auto n = count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FAssetID = ?").arg(QLatin1String(t)), {id});
            if (n)
                left << QStringLiteral("%1:%2").arg(QLatin1String(t)).arg(n);
        }
        return left.join(QLatin1Char(' ')).toStdString();
    }
    // An other change of the period that books a voucher: 300 more
    // accumulated depreciation.
    bool saveBookedChange(const QString& id) {
        AssetChangeRecord r;
        if (!ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, period, id, r))
            return false;
        r.FChangeDate = QDate(2024, period, 20);
        r.FAssetAcID = cardAssetAccount;
        r.FAccumDeprAlter = test::m("300");
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        ChangeBatch b = batchOf({r}, {id});
        return buildAndSave(b, 1, 2);
    }
    voucher::VoucherId voucherOf(const QString& id, int type) {
        auto q = db->prepare("SELECT FGroup, FNum FROM FAVch WHERE FAssetID = ? AND FType = ?");
        EXPECT_TRUE(q.ok());
        q->bindAll({id, type});
        EXPECT_TRUE(q->next().valueOr(false)) << id.toStdString();
        return {period, q->value(0).toText(), int(q->value(1).toInt())};
    }
    std::int64_t liveVouchers() {
        return count("SELECT COUNT(DISTINCT FNum) FROM GLVch WHERE FPeriod = ? AND IFNULL(FDeleted, 0) = 0", {period});
    }
};

TEST_F(AssetRemoval, DeletingTheAdditionVoucherTakesTheWholeAssetAndItsLaterDocument) {
    addUsedBeforeEntry({"N1", "N2"});
    ASSERT_NE(leftOf("N1"), "");
    ASSERT_TRUE(saveBookedChange("N1")) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(liveVouchers(), 2);
    const voucher::VoucherId added = voucherOf("N1", ChangeType::Addition);

    // The voucher journal's delete, answered Yes.
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(voucher::DeleteVoucher(*db, added.period, added.group, added.number, true, true, true, false))
        << ui.prompts().join("|").toStdString();
    EXPECT_EQ(leftOf("N1"), "");
    EXPECT_EQ(leftOf("N2"), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch"), 0);
    EXPECT_EQ(liveVouchers(), 0);
    EXPECT_NE(leftOf("A1"), "");

    // The period's depreciation is the old asset's alone ...
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT SUM(FCredit) / 10000 FROM GLVch WHERE FModule = 'FD'"), 200);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FPeriod = ? AND IFNULL(FDepr, 0) <> 0", {period}), 1);
    // ... and the period posts and closes without the asset.
    postAll();
    closePeriod();
    EXPECT_EQ(leftOf("N1"), "");
    // The code can be used again.
    readChangeContext();
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch again = batchOf({addition("N1")});
    EXPECT_TRUE(buildAndSave(again, 1, 0)) << ui.prompts().join("|").toStdString();
}

TEST_F(AssetRemoval, DeletingTheAdditionDocumentTakesTheAssetsItAdded) {
    addUsedBeforeEntry({"N1", "N2"});
    ASSERT_TRUE(saveBookedChange("N2")) << ui.prompts().join("|").toStdString();
    // The old asset's own later document stays.
    ASSERT_TRUE(saveBookedChange("A1")) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(liveVouchers(), 3);

    ASSERT_TRUE(DeleteAssetChangeDocument(*db, period, ChangeType::Addition, 1)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(leftOf("N1"), "");
    EXPECT_EQ(leftOf("N2"), "");
    EXPECT_EQ(liveVouchers(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FAssetID = 'A1' AND FType = 2"), 1);

    // Entered again under the same code, as the user meant to.
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch again = batchOf({addition("N1")});
    EXPECT_TRUE(buildAndSave(again, 1, 0)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FAssetID = 'N1'"), 2);
}

TEST_F(AssetRemoval, AnAssetWhoseLaterVoucherIsPostedStaysWithEverything) {
    addUsedBeforeEntry({"N1"});
    ASSERT_TRUE(saveBookedChange("N1")) << ui.prompts().join("|").toStdString();
    const voucher::VoucherId later = voucherOf("N1", ChangeType::Other);
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1 WHERE FPeriod = ? AND FNum = ?", {later.period, later.number})
                    .ok());
    const std::string before = dump().toStdString() + leftOf("N1");
    EXPECT_FALSE(DeleteAssetChangeDocument(*db, period, ChangeType::Addition, 1));
    EXPECT_TRUE(ui.lastBox().prompt.contains(u("已过账"))) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(dump().toStdString() + leftOf("N1"), before);
}

constexpr char kSetVariable[] = "QB_ASSET_REMOVAL_WS2_SET";

// The other workstation: this program run again on the same file.  It logs
// on, posts the period's vouchers and prints "WS2 <outcome>".
class PostingWorkstation : public test::AdminFixture {};

TEST_F(PostingWorkstation, PostsThePeriod) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the second-workstation test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    const auto r = period::RunPosting(*db::CurrentDb(), request);
    std::printf("WS2 %s\n", r.outcome == period::PostingOutcome::Posted ? "posted" : "refused");
    std::fflush(stdout);
}

// The change journal asks before it deletes an addition document; another
// workstation posts the period meanwhile.  Yes then finds the vouchers
// posted: nothing goes, neither the document nor the assets it added.
TEST_F(AssetRemoval, VouchersPostedElsewhereWhileTheQuestionIsOpenKeepTheAsset) {
    addUsedBeforeEntry({"N1"});
    ASSERT_TRUE(saveBookedChange("N1")) << ui.prompts().join("|").toStdString();
    // What the deletion would take: the asset's rows, its documents and
    // the vouchers (posting changes only their posted mark).
    const auto kept = [&] {
        return leftOf("N1") + " FAVch:" + std::to_string(count("SELECT COUNT(*) FROM FAVch")) +
               " vouchers:" + std::to_string(liveVouchers());
    };
    const std::string before = kept();
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    bool found = false;
    for (int r = w.grid().fixedRows(); r <= w.grid().rows() && !found; ++r) {
        w.grid().setCurrentRow(r);
        const auto k = w.currentDocument();
        found = k && k->type == ChangeType::Addition && k->number == 1;
    }
    ASSERT_TRUE(found);
    QString otherSaid;
    ui.whileBoxOpen([&](const QString& prompt) {
        if (!prompt.contains(u("是否确认删除")) || !otherSaid.isEmpty())
            return;
        otherSaid = test::RunSecondWorkstation("PostingWorkstation.PostsThePeriod", kSetVariable, file);
    });
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(w.runCommand("Delete"));
    ASSERT_EQ(otherSaid, "posted");
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPosted = 0"), 0);
    EXPECT_EQ(kept(), before);
}

}  // namespace
}  // namespace qb::assets
