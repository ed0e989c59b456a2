// What a change document may do to the assets already in the books: the
// codes it may take, the documents it may change once posted, the rows it
// leaves behind when a date or an asset moves, the checker's mark, and the
// code tables a document still names.
#include "tests/assets/change_fixture.h"
#include "tests/support/query_rows.h"
#include "tests/support/second_workstation.h"

#include "assets/asset_documents.h"
#include "basedata/item_maintenance.h"
#include "assets/asset_vouchers.h"
#include "assets/changedoc/change_load.h"
#include "assets/changedoc/change_save.h"
#include "assets/changedoc/dlgFAVch.h"
#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "assets/journal/frmFAJournal.h"
#include "common/app_session.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "period/posting_run.h"
#include "platform/entry_form/date_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/journal/journal_commands.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_handover.h"

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;
using test::m;

namespace MsgResult = common::MsgResult;

class DocumentIntegrity : public test::ChangeDocumentFixture {
protected:
    void SetUp() override {
        ChangeDocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        previousOpener = InstallChangeDocumentOpener([this](Db&, QWidget*) {
            opened.push_back({voucher::FAChangeMode, FAChangeToOpen.number});
        });
    }
    void TearDown() override {
        InstallChangeDocumentOpener(previousOpener);
        ChangeDocumentFixture::TearDown();
    }

    QString rows(const QString& sql, const Params& params = {}) {
        return test::QueryRows(*db, sql, params, QStringLiteral("/")).join(QLatin1Char(' '));
    }
    void freshVoucher() {
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
    }
    bool saveNew(std::vector<AssetChangeRecord> records, int type = 0) {
        freshVoucher();
        ChangeBatch b = batchOf(std::move(records));
        return buildAndSave(b, ChangeMode::New, type);
    }
    // The stored document opened in the window, as the journal opens it.
    std::unique_ptr<dlgFAVch> openStored(int mode, int type, int number) {
        freshVoucher();
        voucher::FAChangeMode = mode;
        FAChangeType = type;
        FAChangeToOpen = {mode, period, type, number};
        auto w = std::make_unique<dlgFAVch>(*db, false);
        w->activate();
        return w;
    }
    void opening(const QString& id, const char* cost = "12000") {
        test::AssetPlan plan;
        plan.id = id;
        plan.cost = cost;
        plan.group = category;
        addAsset(plan);
    }
    // Every row kept under the asset's code.
    QString assetRows(const QString& id) {
        QString text;
        for (const char* t : {"FACard", "FABal", "FABalDept", "FABalExpense", "FABalFor", "FAVch"})
            text += QString::fromLatin1(t) + QLatin1Char(':') +
                    test::QueryRows(*db, QStringLiteral("SELECT * FROM %1 WHERE FAssetID = ? ORDER BY 1, 2, 3")
                                             .arg(QString::fromLatin1(t)),
                                    {id}, QStringLiteral("|"))
                        .join(QLatin1Char(' ')) +
                    QLatin1Char('\n');
        return text;
    }

    // An other change of the period that books a voucher: 300 more
    // accumulated depreciation.
    bool saveBookedChange(const QString& id) {
        AssetChangeRecord r;
        if (!ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, period, id, r))
            return false;
        r.FChangeDate = QDate(2024, period, 20);
        r.FAssetAcID = cardAssetAccount;
        r.FAccumDeprAlter = m("300");
        freshVoucher();
        ChangeBatch b = batchOf({r}, {id});
        return buildAndSave(b, ChangeMode::New, 2);
    }
    voucher::VoucherId voucherOf(const QString& id, int type) {
        auto q = db->prepare("SELECT FGroup, FNum FROM FAVch WHERE FAssetID = ? AND FType = ?");
        EXPECT_TRUE(q.ok());
        q->bindAll({id, type});
        EXPECT_TRUE(q->next().valueOr(false)) << id.toStdString();
        return {period, q->value(0).toText(), int(q->value(1).toInt())};
    }
    // The voucher's rows: "" when gone, else its entries' deleted marks.
    std::string voucherState(const voucher::VoucherId& v) {
        return rows("SELECT DISTINCT IFNULL(FDeleted, 0) FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ?",
                    {v.period, v.group, v.number})
            .toStdString();
    }

    struct Opened {
        int mode, number;
    };
    std::vector<Opened> opened;
    ChangeDocumentOpener previousOpener;
};

// ---- the code tables --------------------------------------------------------------------------

// A category or change method that only an unposted document names stays:
// posting the document would leave the asset in a category that is gone
// (the increase and decrease table drops its value, and the next new
// category would take the deleted number and the asset with it).
TEST_F(DocumentIntegrity, ACategoryNamedOnlyByAnUnpostedChangeIsNotDeleted) {
    opening("A1");
    enableSet();
    auto moved = SaveCategory(*db, 0, u("运输工具"), 1, 0);
    ASSERT_TRUE(moved.ok() && moved->saved);
    auto method = SaveChangeMethod(*db, 0, 0, u("调拨"), "2202", QString(), u("调拨"));
    ASSERT_TRUE(method.ok() && method->saved);
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, period, "A1", o));
    o.FChangeDate = QDate(2024, 1, 20);
    o.FAssetAcID = cardAssetAccount;
    o.FGroupID = moved->id;
    o.FAlterID = method->id;
    o.FMoreDept = false;
    o.FDeptObjID = "02";
    freshVoucher();
    ChangeBatch b = batchOf({o}, {"A1"});
    ASSERT_TRUE(buildAndSave(b, ChangeMode::New, 2)) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(rows("SELECT FGroupID, FAlterID, IFNULL(FPosted, 0) FROM FAVch"),
              QStringLiteral("%1/%2/0").arg(moved->id).arg(method->id));
    ASSERT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FGroupID = ?", {moved->id}), 0);

    auto category = DeleteCategory(*db, moved->id);
    ASSERT_TRUE(category.ok());
    EXPECT_EQ(*category, DeleteEnd::InUse);
    auto alter = DeleteChangeMethod(*db, method->id);
    ASSERT_TRUE(alter.ok());
    EXPECT_EQ(*alter, DeleteEnd::InUse);
    // The department the change moves the asset to is in use as well.
    ASSERT_EQ(count("SELECT COUNT(*) FROM FABalDept WHERE FDeptID = '02'"), 0);
    auto department = basedata::PlanItemDeletion(*db, 2, "02");
    ASSERT_TRUE(department.ok());
    EXPECT_EQ(department->kind, basedata::ItemDeletion::MarkDeleted);
    postAll();
    EXPECT_EQ(rows("SELECT B.FGroupID, G.FGroupName FROM FABal B JOIN FAGroup G ON G.FGroupID = B.FGroupID "
                   "WHERE B.FPeriod = 0 AND B.FAssetID = 'A1'"),
              QStringLiteral("%1/").arg(moved->id) + u("运输工具"));
}

// ---- codes ------------------------------------------------------------------------------------

// In an addition being modified the code of an asset of the books (an
// opening asset here) is another asset's: the window loads nothing of it
// and the save refuses it, whatever the batch names as its stored code.
TEST_F(DocumentIntegrity, AModifiedAdditionDoesNotTakeOverAnotherAssetsCode) {
    opening("A1");
    enableSet();
    ASSERT_TRUE(saveNew({addition("N1", "3000")}));
    const QString before = assetRows("A1");
    {
        auto w = openStored(ChangeMode::Modify, 0, 1);
        ASSERT_EQ(w->batch().count(), 1);
        auto* code = w->findChild<QLineEdit*>("txtAssetID");
        code->setText("A1");
        w->assetCodeLeft();
        EXPECT_EQ(w->batch().originalIds[0], "N1");
        EXPECT_EQ(w->findChild<QLineEdit*>("txtAssetName")->text(), u("车床N1"));
        ui.clearRecords();
        EXPECT_FALSE(w->ok());
        EXPECT_EQ(ui.lastBox().prompt, u("代码为“A1”的固定资产已经存在。"));
    }
    // The save itself: a batch that gives the other asset's code as its
    // stored code is refused and writes nothing.
    AssetChangeRecord r = addition("A1", "3000");
    freshVoucher();
    ChangeBatch b = batchOf({r}, {"A1"});
    ui.clearRecords();
    EXPECT_FALSE(buildAndSave(b, ChangeMode::Modify, 0, FAChangeKey{ChangeMode::Modify, period, 0, 1}));
    EXPECT_EQ(ui.lastBox().prompt, u("固定资产代码“ A1 ”已经存在。固定资产代码不能重复。"));
    EXPECT_EQ(assetRows("A1"), before);
    EXPECT_EQ(rows("SELECT FTypeNum, FAssetID FROM FAVch"), "1/N1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard WHERE FAssetID = 'N1'"), 1);
}

// ---- assets taken out of the books ------------------------------------------------------------

// 删除 of an asset in a stored addition, then 确定: the asset goes as it
// goes with the whole document (card, rows, its later document and that
// document's voucher, for good); the voucher books the assets kept.
TEST_F(DocumentIntegrity, AnAssetDeletedFromAStoredAdditionLeavesTheBooks) {
    opening("A1");
    enableSet();
    ASSERT_TRUE(saveNew({addition("N1", "3000"), addition("N2", "5000")}));
    ASSERT_TRUE(saveBookedChange("N2")) << ui.prompts().join("|").toStdString();
    const voucher::VoucherId added = voucherOf("N1", ChangeType::Addition);
    const voucher::VoucherId later = voucherOf("N2", ChangeType::Other);
    ASSERT_EQ(voucherState(later), "0");
    const QString opening = assetRows("A1");
    {
        auto w = openStored(ChangeMode::Modify, 0, 1);
        ASSERT_EQ(w->batch().count(), 2);
        w->switchAsset(1);
        ASSERT_EQ(w->batch().records[1].FAssetID, "N2");
        w->deleteAsset();
        ASSERT_EQ(w->batch().count(), 1);
        ui.clearRecords();
        ASSERT_TRUE(w->ok()) << ui.prompts().join("|").toStdString();
    }
    for (const char* t : {"FACard", "FABal", "FABalDept", "FABalExpense", "FABalFor", "FAVch", "FAVchDept",
                          "FAVchExpense", "FAVchFor", "FAExtra"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FAssetID = 'N2'").arg(QString::fromLatin1(t))), 0)
            << t;
    EXPECT_EQ(voucherState(later), "");
    EXPECT_EQ(rows("SELECT FType, FTypeNum, FAssetID FROM FAVch"), "0/1/N1");
    EXPECT_EQ(rows("SELECT FAcctID, FDebit, FCredit FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                   "ORDER BY FEntryID",
                   {added.period, added.group, added.number})
                  .toStdString(),
              "160102/3000.0000/0.0000 2202/0.0000/3000.0000");
    EXPECT_EQ(assetRows("A1"), opening);
    // The code is free again.
    EXPECT_TRUE(saveNew({addition("N2", "5000")})) << ui.prompts().join("|").toStdString();
}

// An asset voucher deleted from either journal takes its documents and
// assets along.  Both journals now delete it for good; a voucher voided so
// by an earlier release (the store's delete without force, below) would
// post what no asset holds if restored: the journal's restore refuses it.
TEST_F(DocumentIntegrity, AnAssetVoucherGoneWithItsDocumentsDoesNotComeBack) {
    enableSet();
    for (const char* id : {"N1", "N2", "N3"})
        ASSERT_TRUE(saveNew({addition(id, "3000")}));
    const voucher::VoucherId first = voucherOf("N1", ChangeType::Addition);
    const voucher::VoucherId second = voucherOf("N2", ChangeType::Addition);
    const voucher::VoucherId third = voucherOf("N3", ChangeType::Addition);
    ASSERT_LT(first.number, third.number);
    ASSERT_LT(second.number, third.number);

    // The change journal's delete of the first document.
    ASSERT_TRUE(DeleteAssetChangeDocument(*db, period, ChangeType::Addition, 1)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(voucherState(first), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard WHERE FAssetID = 'N1'"), 0);

    // The voucher journal's delete of the second voucher, answered Yes.
    ui.answer(MsgResult::Yes);
    ASSERT_TRUE(voucher::DeleteVoucher(*db, second.period, second.group, second.number, true, true, true, false))
        << ui.prompts().join("|").toStdString();
    ASSERT_EQ(count("SELECT COUNT(*) FROM FACard WHERE FAssetID = 'N2'"), 0);
    ASSERT_EQ(voucherState(second), "1") << "voided: it holds no last number";
    EXPECT_EQ(AssetVoucherRestoreRefusal(*db, second.period, second.group, second.number).toStdString(),
              u("该凭证是固定资产变动资料的凭证，其变动资料已经删除，不能恢复！").toStdString());
    // The journal's 恢复作废 asks it and leaves the voucher voided.
    EXPECT_EQ(voucher::RestoreVoidedVoucher(*db, second.period, second.group, second.number).toStdString(),
              u("该凭证是固定资产变动资料的凭证，其变动资料已经删除，不能恢复！").toStdString());
    EXPECT_EQ(voucherState(second), "1");
    // A voucher whose document is there, and an ordinary one, may come
    // back.
    EXPECT_EQ(AssetVoucherRestoreRefusal(*db, third.period, third.group, third.number).toStdString(), "");
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FModule = NULL WHERE FPeriod = ? AND FGroup = ? AND FNum = ?",
                         {second.period, second.group, second.number})
                    .ok());
    EXPECT_EQ(AssetVoucherRestoreRefusal(*db, second.period, second.group, second.number).toStdString(), "");
}

// ---- posted documents -------------------------------------------------------------------------

// A posted document is in the books: the journal offers to view it instead
// of modifying it, its save and its deletion are refused (also when the
// journal listed it before another workstation posted it), and posting
// never applies it twice.
TEST_F(DocumentIntegrity, APostedDocumentIsNeitherModifiedNorDeleted) {
    setPref("fCheckVch", false);
    opening("O1");
    enableSet();
    frmFAJournal journal(*db, "FAEntry");
    ASSERT_TRUE(saveOtherChange("O1", 12)) << ui.prompts().join("|").toStdString();
    journal.RefreshJournal();
    ASSERT_TRUE(journal.currentDocument());
    postAll();
    const auto life = [&] { return rows("SELECT FLife FROM FABal WHERE FPeriod = 0 AND FAssetID = 'O1'"); };
    ASSERT_EQ(life(), "72");
    ASSERT_EQ(rows("SELECT FPosted FROM FAVch"), "1");

    // The journal still lists it: 修改 asks to view it.
    ui.answer(MsgResult::No);
    ASSERT_TRUE(journal.runCommand("Modify"));
    EXPECT_EQ(ui.lastBox().prompt,
              common::WrapText(u("固定资产其它变动第1号资料已经过账，不能修改。是否要查看此资料的内容？"), 34));
    EXPECT_TRUE(opened.empty());
    ui.answer(MsgResult::Yes);
    ASSERT_TRUE(journal.runCommand("Modify"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].mode, ChangeMode::View);

    // A save of the document as the window held it before the posting.
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{ChangeMode::Modify, 2}, period, "O1", o));
    o.FChangeDate = QDate(2024, 1, 20);
    o.FAssetAcID = cardAssetAccount;
    o.FLifeAlter = 12;
    freshVoucher();
    ChangeBatch b = batchOf({o}, {"O1"});
    ui.clearRecords();
    EXPECT_FALSE(buildAndSave(b, ChangeMode::Modify, 2, FAChangeKey{ChangeMode::Modify, period, 2, 1}));
    EXPECT_EQ(ui.lastBox().prompt, u("固定资产其它变动第1号资料已经过账，不能修改。"));
    EXPECT_EQ(rows("SELECT FPosted FROM FAVch"), "1");

    // 删除 in the journal.
    ui.answer(MsgResult::Yes);
    ASSERT_TRUE(journal.runCommand("Delete"));
    EXPECT_EQ(ui.lastBox().prompt, u("固定资产其它变动第1号资料已经过账，不能删除。"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch"), 1);

    // Posting again finds nothing to post.
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    EXPECT_EQ(period::RunPosting(*db, request).outcome, period::PostingOutcome::NothingToPost);
    EXPECT_EQ(life(), "72");
}

constexpr char kSetVariable[] = "QB_DOCUMENT_INTEGRITY_WS2_SET";

// The other workstation: this program run again on the same file.  It logs
// on, posts the period and prints "WS2 <outcome>".
class DocumentPostingWorkstation : public test::AdminFixture {};

TEST_F(DocumentPostingWorkstation, PostsThePeriod) {
    const QString set = qEnvironmentVariable(kSetVariable);
    if (set.isEmpty())
        GTEST_SKIP() << "started by the second-workstation test only";
    ASSERT_TRUE(logOnAndOpen(set, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    period::PostingRequest request;
    request.gapRule = period::GapRule::Allow;
    const auto r = period::RunPosting(*db::CurrentDb(), request);
    std::printf("WS2 %s\n", r.outcome == period::PostingOutcome::Posted ? "posted" : "refused");
    std::fflush(stdout);
}

// 删除 in the change journal asks first; another workstation posts the
// document (an other change of the life, no voucher) meanwhile.  Yes then
// finds it posted and deletes nothing: the life it changed keeps its
// document.
TEST_F(DocumentIntegrity, ADocumentPostedElsewhereWhileTheDeleteQuestionIsOpenStays) {
    setPref("fCheckVch", false);
    opening("O1");
    enableSet();
    ASSERT_TRUE(saveOtherChange("O1", 12)) << ui.prompts().join("|").toStdString();
    frmFAJournal journal(*db, "FAEntry");
    journal.RefreshJournal();
    ASSERT_TRUE(journal.currentDocument());
    QString otherSaid;
    ui.whileBoxOpen([&](const QString& prompt) {
        if (!prompt.contains(u("是否确认删除")) || !otherSaid.isEmpty())
            return;
        otherSaid = test::RunSecondWorkstation("DocumentPostingWorkstation.PostsThePeriod", kSetVariable, file);
    });
    ui.answer(MsgResult::Yes);
    ASSERT_TRUE(journal.runCommand("Delete"));
    ASSERT_EQ(otherSaid, "posted");
    EXPECT_EQ(ui.lastBox().prompt.toStdString(), u("固定资产其它变动第1号资料已经过账，不能删除。").toStdString());
    EXPECT_EQ(rows("SELECT FPosted FROM FAVch"), "1");
    EXPECT_EQ(rows("SELECT FLife FROM FABal WHERE FPeriod = 0 AND FAssetID = 'O1'"), "72");
}

// ---- the checker's mark ------------------------------------------------------------------------

// 审核 in the document window follows the voucher layer's rules, read when
// it writes: a document checked by another workstation since the window
// showed it is left alone, only its checker unchecks it under
// GL_OnlyUnCheckMySelfVch, and a posted document (voucher) keeps its mark.
TEST_F(DocumentIntegrity, TheCheckersMarkFollowsTheVoucherCheckRules) {
    enableSet();
    setPref("fCheckVch", false);
    for (const char* id : {"N1", "N2", "N3"})
        ASSERT_TRUE(saveNew({addition(id, "3000")}));
    const voucher::VoucherId first = voucherOf("N1", ChangeType::Addition);
    const auto marks = [&](int number) {
        return rows("SELECT DISTINCT IFNULL(D.FChecker, '') || '/' || IFNULL(V.FChecker, '') FROM FAVch D JOIN GLVch V "
                    "ON V.FPeriod = D.FPeriod AND V.FGroup = D.FGroup AND V.FNum = D.FNum WHERE D.FTypeNum = ?",
                    {number})
            .toStdString();
    };
    logOnAsClerk({{0, 1, 2}, {0, 1, 32}});
    readChangeContext();
    const auto checkInWindow = [&](int number) {
        auto w = openStored(ChangeMode::Check, 0, number);
        ui.clearRecords();
        return w->ok();
    };
    // Checked and unchecked.
    ASSERT_TRUE(checkInWindow(1)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(marks(1), "clerk/clerk");
    ASSERT_TRUE(checkInWindow(1)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(marks(1), "/");

    // Checked elsewhere while the window shows it unchecked.
    {
        auto w = openStored(ChangeMode::Check, 0, 2);
        auto other = Db::open(file);
        ASSERT_TRUE(other.ok());
        ASSERT_GT(SetDocumentChecker(**other, FAChangeKey{ChangeMode::Check, period, 0, 2}, u("另一人"), true), 0);
        ui.clearRecords();
        EXPECT_FALSE(w->ok());
        EXPECT_EQ(ui.lastBox().prompt.toStdString(),
                  u("固定资产增加第2号资料已被其他用户修改或过账，当前操作已取消，没有写入任何数据。").toStdString());
        EXPECT_EQ(marks(2), u("另一人/另一人").toStdString());
    }
    // Only its checker unchecks it.
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_OnlyUnCheckMySelfVch"), Value(1)));
    EXPECT_FALSE(checkInWindow(2));
    EXPECT_EQ(ui.lastBox().prompt.toStdString(), u("反审核人必须与审核人相同。").toStdString());
    EXPECT_EQ(marks(2), u("另一人/另一人").toStdString());
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_OnlyUnCheckMySelfVch"), Value(0)));
    ASSERT_TRUE(checkInWindow(2)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(marks(2), "/");

    // Posted: neither checked nor unchecked.
    ASSERT_TRUE(checkInWindow(1));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
    db = db::CurrentDb();
    postAll();
    ASSERT_EQ(rows("SELECT DISTINCT FPosted FROM GLVch WHERE FNum = ?", {first.number}), "1");
    ui.clearRecords();
    EXPECT_EQ(SetDocumentChecker(*db, FAChangeKey{ChangeMode::Check, period, 0, 1}, "clerk", false), -1);
    EXPECT_EQ(ui.lastBox().prompt.toStdString(), u("固定资产增加第1号资料已经过账，不能审核或反审核。").toStdString());
    EXPECT_EQ(SetDocumentChecker(*db, FAChangeKey{ChangeMode::Check, period, 0, 3}, "clerk", true), -1);
    EXPECT_EQ(marks(1), "clerk/clerk");
    EXPECT_EQ(marks(3), "/");
}

// ---- an asset in use before its entry, added after the depreciation run -------------------------

// Such an asset takes depreciation from the period it comes in; added once
// the period's depreciation voucher is made it takes none this period, and
// the run runs again only once that voucher is deleted: the save says so.
TEST_F(DocumentIntegrity, AnAssetInUseAddedAfterTheRunIsToldItTakesNoDepreciationThisPeriod) {
    opening("A1");
    enableSet();
    const auto used = [&](const char* id) {
        AssetChangeRecord r = addition(id, "6000");
        r.FUseBeforeService = true;
        r.FBeginUseDate = QDate(2023, 1, 1);
        r.FPeriodsBeforeService = 12;
        return r;
    };
    ChangeBatch before = batchOf({used("N0")});
    freshVoucher();
    ASSERT_TRUE(buildAndSave(before, ChangeMode::New, 0));
    EXPECT_EQ(MissedDepreciationNotice(*db, before, 0).toStdString(), "");
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FPeriod = ? AND IFNULL(FDepr, 0) <> 0", {period}), 2);
    const voucher::VoucherId run = [&] {
        auto q = db->prepare("SELECT FGroup, FNum FROM GLVch WHERE FModule = 'FD' LIMIT 1");
        EXPECT_TRUE(q.ok() && q->next().valueOr(false));
        return voucher::VoucherId{period, q->value(0).toText(), int(q->value(1).toInt())};
    }();

    ChangeBatch after = batchOf({used("N1"), addition("N2", "1000")});
    freshVoucher();
    ASSERT_TRUE(buildAndSave(after, ChangeMode::New, 0));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FPeriod = ? AND FAssetID = 'N1' AND IFNULL(FDepr, 0) <> 0",
                    {period}),
              0);
    const QString notice = u("本期已经计提过折旧，固定资产“N1”本期没有计提折旧。如需本期计提，请将") +
                           voucher::VoucherDescription(run.period, run.group, run.number) +
                           u("删除后重新计提折旧。");
    EXPECT_EQ(MissedDepreciationNotice(*db, after, 0).toStdString(), notice.toStdString());
    EXPECT_EQ(MissedDepreciationNotice(*db, batchOf({addition("N3", "1000")}), 0).toStdString(), "");
    // The window's 确定 tells it after the save.
    {
        auto w = openStored(ChangeMode::Modify, 0, 2);
        ASSERT_EQ(w->batch().count(), 2);
        ASSERT_TRUE(w->batch().records[0].FUseBeforeService);
        ui.clearRecords();
        ASSERT_TRUE(w->ok()) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(ui.lastBox().prompt.toStdString(), notice.toStdString());
    }
    // Once the depreciation voucher is posted it stays so.
    setPref("fCheckVch", false);
    postAll();
    EXPECT_EQ(MissedDepreciationNotice(*db, after, 0).toStdString(),
              u("本期已经计提过折旧，并且折旧凭证已经过账，固定资产“N1”本期不再计提折旧。").toStdString());
}

// ---- rows of a moved date ---------------------------------------------------------------------

// An addition modified to a date of another period keeps the rows of that
// period and of period 0 only: the balance rows of its old period would be
// a second asset to the period's books and close.
TEST_F(DocumentIntegrity, AModifiedAdditionMovedToAnotherPeriodLeavesNoRowsInItsOldPeriod) {
    enableSet();
    ASSERT_TRUE(saveNew({addition("N1", "3000")}));
    ASSERT_EQ(rows("SELECT DISTINCT FPeriod FROM FABal WHERE FAssetID = 'N1' ORDER BY 1"),
              QStringLiteral("0 %1").arg(period));
    AssetChangeRecord r = addition("N1", "3000");
    r.FChangeDate = QDate(2024, 2, 10);
    freshVoucher();
    ChangeBatch b = batchOf({r}, {"N1"});
    ASSERT_TRUE(buildAndSave(b, ChangeMode::Modify, 0, FAChangeKey{ChangeMode::Modify, period, 0, 1}))
        << ui.prompts().join("|").toStdString();
    for (const char* t : {"FABal", "FABalDept", "FABalExpense"})
        EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT FPeriod FROM %1 WHERE FAssetID = 'N1' ORDER BY 1")
                           .arg(QString::fromLatin1(t))),
                  QStringLiteral("0 %1").arg(period + 1))
            << t;
    EXPECT_EQ(rows("SELECT DISTINCT FPeriod FROM FABalFor WHERE FAssetID = 'N1' ORDER BY 1"),
              QStringLiteral("-1 0 %1").arg(period + 1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FAssetID = 'N1'"), 1);
}

}  // namespace
}  // namespace qb::assets
