// The batch change and the other-change documents an asset already has in
// the period: a kept document takes only the properties the run ticks, and
// a document posting has already applied stops the run.
#include "tests/assets/change_fixture.h"
#include "tests/support/query_rows.h"

#include "assets/changedoc/change_load.h"
#include "assets/code_tables.h"
#include "assets/journal/journal_batch.h"
#include "common/app_session.h"
#include "voucher/voucher_handover.h"

#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

// Runs ApplyBatchChange over assets that already have an other-change document in the period.
// SetUp adds a second category beside the fixture's own, so a move between categories can be told
// from no move. Each test adds its assets, then enables the set, then saves documents through
// saveChange, and only after that applies a batch built on change(). Results are read back from
// the tables as short strings by rows and groupAndStatus, before posting from FAVch and after it
// from FABal.
class BatchDocuments : public test::ChangeDocumentFixture {
protected:
    void SetUp() override {
        ChangeDocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        auto cat = SaveCategory(*db, 0, u("房屋"), 1, 0);
        ASSERT_TRUE(cat.ok() && cat->saved);
        otherCategory = cat->id;
        setPref("fCheckVch", false);
    }
    void addPlain(const QString& id) {
        test::AssetPlan plan;
        plan.id = id;
        plan.group = category;
        addAsset(plan);
    }
    // An other change of the asset's category and status (0: as it is) and
    // of its life, saved as the document window saves it.
    void saveChange(const QString& id, int group, int status) {
        AssetChangeRecord o;
        // Fills the record from the asset's balance first, so a category or status passed as 0
        // keeps the value read here.
        ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{ChangeMode::New, 2}, period, id, o));
        o.FChangeDate = QDate(2024, 1, 20);
        o.FAssetAcID = cardAssetAccount;
        o.FAlterID = addMethod;
        o.FLifeAlter = 12;
        if (group)
            o.FGroupID = group;
        if (status)
            o.FStatus = status;
        // These two are shared globals. Emptying them before each save keeps the voucher of one
        // document from being carried into the next when a test calls this twice.
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        ChangeBatch b = batchOf({o}, {id});
        ASSERT_TRUE(buildAndSave(b, ChangeMode::New, 2)) << ui.prompts().join("|").toStdString();
    }
    // Sets only the date and the preparer. Each test turns on the one property its run is to
    // change and gives its value.
    BatchChange change() const {
        BatchChange c;
        c.date = QDate(2024, 1, 20);
        c.preparer = common::CurrentSession.userName;
        return c;
    }
    QString rows(const QString& sql) {
        return test::QueryRows(*db, sql, {}, QStringLiteral("/")).join(QLatin1Char(' '));
    }
    QString groupAndStatus(const char* table, int p, const QString& id) {
        // The category comes back as a comparison, 1 when it is otherCategory and 0 when not, so
        // the text does not depend on generated ids: "0/2" is an asset outside otherCategory with
        // status 2.
        return rows(QStringLiteral("SELECT FGroupID = %1, FStatus FROM %2 WHERE FPeriod = %3 AND FAssetID = '%4'")
                        .arg(otherCategory)
                        .arg(QString::fromLatin1(table))
                        .arg(p)
                        .arg(id));
    }

    int otherCategory = 0;
};

TEST_F(BatchDocuments, AKeptDocumentTakesOnlyWhatTheRunTicks) {
    addPlain("K1");
    addPlain("K2");
    enableSet();
    // K1's document moves it to the other category, K2's puts it out of use.
    saveChange("K1", otherCategory, 0);
    saveChange("K2", 0, 2);
    ASSERT_EQ(groupAndStatus("FAVch", period, "K1").toStdString(), "1/1");
    ASSERT_EQ(groupAndStatus("FAVch", period, "K2").toStdString(), "0/2");

    BatchChange status = change();
    status.changeStatus = true;
    status.status = 3;
    auto outcome = ApplyBatchChange(*db, period, status, {{"K1", ""}});
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    BatchChange group = change();
    group.changeGroup = true;
    group.groupId = otherCategory;
    outcome = ApplyBatchChange(*db, period, group, {{"K2", ""}});
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    // K1 had "1/1" and its run ticked only the status, so the category stays moved: "1/3". K2 had
    // "0/2" and its run ticked only the category, so status 2 survives: "1/2".
    EXPECT_EQ(groupAndStatus("FAVch", period, "K1").toStdString(), "1/3");
    EXPECT_EQ(groupAndStatus("FAVch", period, "K2").toStdString(), "1/2");
    // Still one document per asset, with its old number and the life of 12 from saveChange, which
    // neither run ticked.
    EXPECT_EQ(rows("SELECT FAssetID, FTypeNum, FLife FROM FAVch ORDER BY FAssetID").toStdString(), "K1/1/12 K2/2/12");

    // Posted, the assets have both changes.
    postAll();
    EXPECT_EQ(groupAndStatus("FABal", 0, "K1").toStdString(), "1/3");
    EXPECT_EQ(groupAndStatus("FABal", 0, "K2").toStdString(), "1/2");
}

TEST_F(BatchDocuments, ADocumentAlreadyPostedStopsTheRunWithoutAWrite) {
    addPlain("P1");
    addPlain("P2");
    enableSet();
    saveChange("P2", 0, 2);
    postAll();
    ASSERT_EQ(rows("SELECT FAssetID, FPosted FROM FAVch").toStdString(), "P2/1");
    const QString before = dump() + rows("SELECT * FROM FAVch") + rows("SELECT * FROM FAVchDept") +
                           rows("SELECT * FROM FAVchExpense");
    BatchChange group = change();
    group.changeGroup = true;
    group.groupId = otherCategory;
    // P1 has no document and stands before P2, so a change written for P1 before P2 is refused
    // would show in the comparison below.
    const auto outcome = ApplyBatchChange(*db, period, group, {{"P1", ""}, {"P2", ""}});
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message.toStdString(), u("固定资产“P2”本期的其它变动资料“第1号”已经过账，不能再做变动。").toStdString());
    EXPECT_EQ(dump() + rows("SELECT * FROM FAVch") + rows("SELECT * FROM FAVchDept") +
                  rows("SELECT * FROM FAVchExpense"),
              before);
}

}  // namespace
}  // namespace qb::assets
