// The change document's checks, voucher lines and save: the validation of
// the asset shown and of the batch codes, the lines of additions,
// reductions and other changes, the save in its transaction, the
// checker's mark, the copies and the factor basis.
#include "tests/assets/change_fixture.h"
#include "tests/support/query_rows.h"

#include "admin/admin_globals.h"
#include "assets/asset_documents.h"
#include "assets/changedoc/change_check.h"
#include "assets/changedoc/change_save.h"
#include "assets/changedoc/change_voucher.h"
#include "assets/changedoc/dlgFAVch.h"
#include "assets/code_tables.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "period/posting_run.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;
using test::m;

// The window, the voucher builder and the save meet in process-wide state: FAChangeMode,
// FAChangeType, FAChangeToOpen and the shared voucher header and entries. Tests that make several
// documents in a row blank the shared header and entries between them, because a rebuild keeps
// lines it did not make and would carry them into the next voucher.
class ChangeSaves : public test::ChangeDocumentFixture {
protected:
    // Runs before each test. The two extra accounts serve the account checks: 160101 is a detail
    // under 1601 and must be accepted as an asset account, while 1602 lies outside 1601 and must
    // be refused.
    void SetUp() override {
        ChangeDocumentFixture::SetUp();
        // A fatal assertion in the base set-up returns from that function alone, so the failure
        // has to be asked for here before the chart is touched.
        if (HasFatalFailure())
            return;
        addChartAccount("160101", u("房屋"), 0);
        addChartAccount("1602", u("其他资产"), 0);
        // Drops what the set-up left in the record of boxes, so that a test looking at the boxes
        // or prompts sees those of its own steps.
        ui.clearRecords();
    }

    // Types a new addition (by default "PC_9") into the window, as a user
    // fills it.
    // The journal's 增加: the next document window opens on a new addition.
    static void startNewAddition() {
        // The three globals have to be set before the window is activated. A saving OK puts
        // FAChangeMode back to 0, so they are set again for each further window. The empty key
        // says that no stored document is meant.
        voucher::FAChangeMode = 1;
        FAChangeType = 0;
        FAChangeToOpen = {};
    }
    // The default code and name both end in _9, so a copy has to carry the number over to two
    // digits: PC_9 is followed by PC_10. Lists are set by the key of their entry where the fixture
    // knows it, not by position, so the order of the entries does not matter.
    void fillNewAddition(dlgFAVch& w, const char* id = "PC_9", const char* name = "电脑_9") {
        // The parameter hides the outer name, so inside the lambda it means the box, while the
        // call for txtAssetName passes the asset's name. The ASSERT leaves the lambda alone: a
        // missing box fails the test, but the boxes after it are still filled.
        auto set = [&](const char* name, const QString& text) {
            auto* box = w.findChild<QLineEdit*>(QString::fromLatin1(name));
            ASSERT_NE(box, nullptr) << name;
            box->setText(text);
        };
        set("txtAssetID", QString::fromLatin1(id));
        set("txtAssetName", u(name));
        set("txtAssetAcct", "160102");
        set("txtDeprAcct", "1698");
        set("txtExpenseAcctID", "5591");
        set("txtLife", "36");
        w.findChild<DateBox*>("txtDate")->setDate(QDate(2024, 1, 20));
        auto* group = w.findChild<QComboBox*>("lstGroup");
        group->setCurrentIndex(group->findData(category));
        auto* dept = w.findChild<QComboBox*>("lstDept");
        dept->setCurrentIndex(0);
        auto* alter = w.findChild<QComboBox*>("lstAlter");
        alter->setCurrentIndex(alter->findData(addMethod));
        // With no accumulated depreciation typed, this value is also the amount of the counter
        // line: 3600 debit on 160102 against 3600 credit on 2202.
        w.findChild<AmountBox*>("txtOrgValService")->setValue(m("3600"));
    }

    // Fields are joined by a slash and rows by a space, so two rows of two columns read "1/N1
    // 2/N2". Queries that can return several rows need an ORDER BY for the text to be stable.
    QString rows(const QString& sql, const Params& params = {}) {
        return test::QueryRows(*db, sql, params, QStringLiteral("/")).join(QLatin1Char(' '));
    }
    // Shows the shared buffer, not the stored voucher, as account/module/debit/credit. Lines made
    // for the asset accounts carry FA or DA as their module; counter and expense lines have none,
    // which is why they show two slashes together, as in "2202//0.00/1000.00".
    QString lines() {
        QStringList out;
        for (const voucher::VoucherEntry& e : voucher::SharedVoucherEntries)
            out << e.FAcctID + QLatin1Char('/') + e.FModule + QLatin1Char('/') + e.FDebit.toString(2) + QLatin1Char('/') +
                       e.FCredit.toString(2);
        return out.join(QLatin1Char(' '));
    }

};

// ---- validation ----------------------------------------------------------------------------

TEST_F(ChangeSaves, TheChecksOfTheAssetShown) {
    // Table of single edits to an otherwise valid addition. An empty message means the record must
    // pass, so the same field gives both the expected result and the expected text.
    struct Case {
        const char* what;
        std::function<void(AssetChangeRecord&)> edit;
        int type;
        QString message;  // empty: valid
    };
    test::AssetPlan reduced;
    reduced.id = "A2";
    addAsset(reduced);
    test::AssetPlan changed;
    changed.id = "A3";
    addAsset(changed);
    enableSet();
    // The reduction has to be stored before the cases run: the last case types a change for A2 and
    // must be refused because of it. A3 stays unreduced, so its case reaches the check of the
    // shares.
    ASSERT_TRUE(saveReduction("A2")) << ui.prompts().join("|").toStdString();  // pending in the period
    // The reduction went through the shared voucher and may have shown boxes, so both are emptied
    // before the cases.
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ui.clearRecords();
    auto reduction = [&](AssetChangeRecord& r) {
        r.FAssetID = "A2";
        r.FAlterID = reduceMethod;
    };
    // Some limits in figures: a name is measured in bytes, so 20 Chinese characters make 40 and
    // pass, while 21 make 42 and are refused. Accelerated depreciation needs whole years, and 30
    // periods are two and a half. A code of blanks counts as no code.
    const std::vector<Case> cases = {
        {"valid", [](AssetChangeRecord&) {}, 0, QString()},
        {"quote", [](AssetChangeRecord& r) { r.FAssetID = "A'1"; }, 0, u("固定资产代码中不能有单引号“'”。")},
        {"blank", [](AssetChangeRecord& r) { r.FAssetID = "   "; }, 0, u("请输入固定资产代码。")},
        {"detail under 1601", [](AssetChangeRecord& r) { r.FAssetAcID = "160101"; }, 0, QString()},
        {"parent account", [](AssetChangeRecord& r) { r.FAssetAcID = "1601"; }, 0,
         u("固定资产科目“1601”不是一个明细科目。")},
        {"other account", [](AssetChangeRecord& r) { r.FAssetAcID = "1602"; }, 0,
         u("固定资产科目“1602”不是一个合法的固定资产科目。合法的固定资产科目应为“1601”(如有明细应为明细科目）。")},
        {"shares 100",
         [](AssetChangeRecord& r) {
             // Each row gives the department, its depreciation share and its impairment share.
             // Both columns come to exactly 100 here: 33.33333 + 33.33333 + 33.33334, and 50 + 25
             // + 25.
             r.FMoreDept = true;
             r.depts = {{"01", 33.33333, 50}, {"02", 33.33333, 25}, {"03", 33.33334, 25}};
         },
         0, QString()},
        {"impairment shares 99.99999",
         [](AssetChangeRecord& r) {
             // The depreciation shares are right at 50 + 50, so the refusal comes from the
             // impairment shares alone: 33.33333 + 66.66666 = 99.99999. A difference in the fifth
             // decimal is already too much.
             r.FMoreDept = true;
             r.depts = {{"01", 50, 33.33333}, {"02", 50, 66.66666}};
         },
         0, u("固定资产使用部门的减值准备分配百分比之和不为100%。")},
        {"impairment shares after the change",
         [](AssetChangeRecord& r) {
             // An other change needs an asset that exists, hence A3. Depreciation comes to 100 and
             // impairment to 110, and the message is the one for the shares after the change, not
             // the one an addition gets.
             r.FAssetID = "A3";
             r.FMoreDept = true;
             r.depts = {{"01", 50, 50}, {"02", 50, 60}};
         },
         2, u("调整后的固定资产使用部门的费用分配百分比之和不为100%。")},
        {"shares 99.99999",
         [](AssetChangeRecord& r) {
             // Three equal shares give 99.99999. The impairment column adds up to 0 and would be
             // wrong as well, yet the message expected is the one about depreciation.
             r.FMoreDept = true;
             r.depts = {{"01", 33.33333, 0}, {"02", 33.33333, 0}, {"03", 33.33333, 0}};
         },
         0, u("固定资产使用部门的折旧费用分配百分比之和不为100%。")},
        {"closed period", [](AssetChangeRecord& r) { r.FChangeDate = QDate(2023, 12, 20); }, 0,
         u("2023-12-20已结账，不能新增固定资产。")},
        {"name of 20 characters", [](AssetChangeRecord& r) { r.FAssetName = QString(20, QChar(0x8f66)); }, 0, QString()},
        {"name of 21 characters", [](AssetChangeRecord& r) { r.FAssetName = QString(21, QChar(0x8f66)); }, 0,
         u("固定资产名称长度超过40个字节。")},
        {"double declining 30", [](AssetChangeRecord& r) { r.FDeprMethod = 3, r.FLife = 30; }, 0,
         u("加速折旧法“从入账日期起的预计使用期间数”必须为整年。")},
        {"reduced asset", reduction, 10, u("固定资产“A2”已经减少，不能再录入变动资料。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clearRecords();
        // A fresh record for each case, so one edit cannot carry over into the next.
        AssetChangeRecord r = addition("A1");
        c.edit(r);
        const ChangeCheck check = ValidateAssetDocument(*db, ctx, ChangeKind{1, c.type}, FAChangeKey{}, r);
        EXPECT_EQ(check.ok, c.message.isEmpty());
        if (!c.message.isEmpty()) {
            // Stops before lastBox() is read with no box recorded. A refusal has to tell the user
            // why, not just return false.
            ASSERT_FALSE(ui.boxes().empty());
            EXPECT_EQ(ui.lastBox().prompt, c.message);
        }
    }
    // In view and check mode nothing is checked.
    AssetChangeRecord blank;
    // The record has no code, which a new addition is refused for, so passing here shows that mode
    // 3 itself skips the checks.
    EXPECT_TRUE(ValidateAssetDocument(*db, ctx, ChangeKind{3, 0}, FAChangeKey{}, blank).ok);
}

// A repeated code is not refused: the check renames the later record in the batch itself and still
// returns ok. The first holder keeps its code. A code without a number gets _0, so A1, A1 become
// A1, A1_0; one with a number gets the next, so a second A1_3 becomes A1_4.
TEST_F(ChangeSaves, RepeatedBatchCodesGetTheNextSuffix) {
    struct Case {
        std::vector<QString> in, out;
    };
    const Case cases[] = {{{"A1", "A1"}, {"A1", "A1_0"}}, {{"A1", "A1_3", "A1_3"}, {"A1", "A1_3", "A1_4"}}};
    for (const Case& c : cases) {
        std::vector<AssetChangeRecord> records;
        for (const QString& id : c.in)
            records.push_back(addition(id));
        ChangeBatch b = batchOf(records);
        EXPECT_TRUE(CheckBatchAssetCodes(*db, ChangeKind{1, 0}, b).ok);
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(b.records[i].FAssetID, c.out[i]);
    }
    struct Param {
        const char* code;
        QString head;
        QString num;
    };
    // The code is split at its last underscore, and only when the tail is accepted as a number:
    // A_B_C_5 gives A_B_C and 5. Otherwise the whole code is the head and the number is 0, as for
    // PC_A. AB_12_34 and PC_40000 show that a tail of digits is not enough by itself.
    for (const Param& p : {Param{"PC_12", "PC", "12"}, Param{"PC", "PC", "0"}, Param{"PC_A", "PC_A", "0"},
                           Param{"A_B_C_5", "A_B_C", "5"}, Param{"AB_12_34", "AB_12_34", "0"},
                           Param{"PC_40000", "PC_40000", "0"}}) {
        EXPECT_EQ(GetCopyAssetParam(QString::fromLatin1(p.code), "Asset"), p.head) << p.code;
        EXPECT_EQ(GetCopyAssetParam(QString::fromLatin1(p.code), "Num"), p.num) << p.code;
    }
}

// ---- voucher lines ---------------------------------------------------------------------------

TEST_F(ChangeSaves, AnOtherChangeBooksTheAdjustmentAgainstTheExpenseShares) {
    // A positive adjustment credits 1698 and debits the expense accounts; a negative one turns
    // both sides round, with positive amounts. Each share is rounded to cents and the last row
    // takes what is left: 100 at three near-equal shares gives 33.33, 33.33 and 100 - 66.66 =
    // 33.34.
    struct Case {
        const char* adjustment;
        std::vector<std::pair<QString, double>> shares;
        QString lines;
    };
    const Case cases[] = {
        {"300", {{"5591", 60}, {"5592", 40}}, "1698/DA/0.00/300.00 5591//180.00/0.00 5592//120.00/0.00"},
        {"100", {{"5591", 33.33333}, {"5592", 33.33333}, {"559301", 33.33334}},
         "1698/DA/0.00/100.00 5591//33.33/0.00 5592//33.33/0.00 559301//33.34/0.00"},
        {"-50", {{"5591", 100}}, "1698/DA/50.00/0.00 5591//0.00/50.00"},
        // The rows in the order they were stored: the last one takes the remainder.
        {"100", {{"559301", 33.33333}, {"5592", 33.33334}, {"5591", 33.33333}},
         "1698/DA/0.00/100.00 559301//33.33/0.00 5592//33.33/0.00 5591//33.34/0.00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        test::AssetPlan plan;
        plan.id = QStringLiteral("B%1").arg(++n);
        // The plan comes with expense rows of its own; they have to go, or they would be shared in
        // beside those of the case.
        plan.expense.clear();
        for (const auto& [acct, rate] : c.shares)
            plan.expense.push_back({acct, 0, "*", rate});
        addAsset(plan);
        AssetChangeRecord r;
        // An other change starts from the asset's stored balance. The fields ending in Alter then
        // hold the change itself, so setting one of them books that amount alone.
        ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, period, plan.id, r));
        r.FChangeDate = QDate(2024, 1, 20);
        r.FAccumDeprAlter = m(c.adjustment);
        ChangeBatch b = batchOf({r});
        // The lines of the case before would otherwise still be in the shared buffer when this
        // asset's voucher is built.
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        AssetVoucherBuilder builder(*db, ctx, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
        // The builder is given a pointer, so the batch must outlive it. Mode 1 is a new document
        // and type 2 an other change.
        builder.setDocument(&b, 1, 2);
        builder.rebuild();
        EXPECT_EQ(lines(), c.lines) << c.adjustment;
        // A rebuild replaces the expense lines it made.
        builder.rebuild();
        EXPECT_EQ(lines(), c.lines) << c.adjustment;
    }
}

// Covers the context read with its drift flag on, where a change of the impairment provision is
// booked like one of depreciation: credit 1699 for the increase, debit 5595 for the expense.
TEST_F(ChangeSaves, TheDriftVariantBooksTheChangeOfImpairment) {
    ctx = ReadChangeContext(*db, true, true);
    // Reading the context anew replaces the fixture's whole, so the user has to be put in again.
    ctx.user = common::CurrentSession.userName;
    test::AssetPlan plan;
    plan.id = "D1";
    addAsset(plan);
    enableSet();
    AssetChangeRecord r;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, period, "D1", r));
    EXPECT_EQ(r.FDevalueAcID, "1699");
    r.FChangeDate = QDate(2024, 1, 20);
    r.FAccumDevalueAlter = m("200");
    ChangeBatch b = batchOf({r}, {"D1"});
    AssetVoucherBuilder builder(*db, ctx, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
    builder.setDocument(&b, 1, 2);
    builder.rebuild();
    EXPECT_EQ(lines().toStdString(), "1699/DA/0.00/200.00 5595//200.00/0.00");
    EXPECT_EQ(voucher::SharedVoucherEntries.front().FExp, u("调整累计减值准备"));
    // A second rebuild must find and replace both lines it made, the one on 5595 included,
    // although that one carries no module to tell it by.
    builder.rebuild();
    EXPECT_EQ(lines().toStdString(), "1699/DA/0.00/200.00 5595//200.00/0.00");
}

TEST_F(ChangeSaves, AdditionLinesAreRebuiltWithoutDoublingTheirCounterLines) {
    ChangeBatch b = batchOf({addition("N1", "1000"), addition("N2", "500")});
    // N2 comes with 100 already depreciated, so its counter line is 500 - 100 = 400 while N1's is
    // the full 1000. The asset line is summed over the batch to 1500, and the voucher balances:
    // 1500 = 100 + 1000 + 400.
    b.records[1].FAccumDepr = m("100");
    AssetVoucherBuilder builder(*db, ctx, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
    builder.setDocument(&b, 1, 0);
    builder.rebuild();
    // One asset line for the one account; each asset's counter line.
    const QString built = "160102/FA/1500.00/0.00 1698/FA/0.00/100.00 2202//0.00/1000.00 2202//0.00/400.00";
    EXPECT_EQ(lines().toStdString(), built.toStdString());
    // The method's summary on every line, as on a typed voucher.
    for (const voucher::VoucherEntry& e : voucher::SharedVoucherEntries)
        EXPECT_EQ(e.FExp, u("购入固定资产")) << e.FAcctID.toStdString();
    // The rebuild also fills the header: the current period and, with no voucher stored yet,
    // number 1.
    EXPECT_EQ(voucher::SharedVoucherHeader.FPeriod, period);
    EXPECT_EQ(voucher::SharedVoucherHeader.FNum, 1);
    // Rebuilt twice more, since counter lines have no module and could pile up with each pass if
    // the builder did not recognise its own.
    builder.rebuild();
    EXPECT_EQ(lines().toStdString(), built.toStdString());
    builder.rebuild();
    EXPECT_EQ(lines().toStdString(), built.toStdString());
    // A line of the user's stays.
    voucher::InsertVoucherEntry(voucher::SharedVoucherHeader, voucher::SharedVoucherEntries, 4);
    // The line was inserted at position 4, behind the four built ones, so back() is the user's. It
    // has to survive the next rebuild, which makes the asset lines and counter lines anew around
    // it.
    voucher::SharedVoucherEntries.back().FAcctID = "1001";
    voucher::SharedVoucherEntries.back().FDebit = m("50");
    builder.rebuild();
    EXPECT_TRUE(lines().contains("1001//50.00/0.00"));
    // A missing change method stops the asset with its message.
    b.records[0].FAlterID = 999;
    ui.clearRecords();
    builder.rebuild();
    // The builder reads the batch again at each rebuild, so the edited method takes effect without
    // another setDocument. No stored method has the number 999; stopped() is how a caller learns
    // that the voucher must not be used.
    EXPECT_TRUE(builder.stopped());
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes().front().prompt, u("固定资产的变动方式不对。"));
}

// A header set anew takes the change method's voucher word: an addition or
// a reduction only into a blank word, an other change whatever word the
// header held.
TEST_F(ChangeSaves, TheMethodsVoucherWordOfAnOtherChangeReplacesTheWordHeld) {
    // The preference is stored first and the context read after it, because a context read earlier
    // cannot know of it.
    setPref("FGroupVch", true);
    ctx = ReadChangeContext(*db, false, true);
    // Rewrites the existing method addMethod with the voucher word 转, so that it differs from the
    // word 记 which the header holds below.
    auto method = SaveChangeMethod(*db, addMethod, 0, u("购入"), "2202", u("转"), u("购入固定资产"));
    ASSERT_TRUE(method.ok() && method->saved);
    test::AssetPlan plan;
    plan.id = "G1";
    addAsset(plan);
    enableSet();
    struct Case {
        int type;
        QString word;
    };
    // Both cases start from a header holding 记. The addition keeps it, the other change ends with
    // 转, and both are numbered 1.
    for (const Case& c : {Case{0, u("记")}, Case{2, u("转")}}) {
        AssetChangeRecord r = addition("N1");
        if (c.type == 2) {
            ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, period, "G1", r));
            r.FChangeDate = QDate(2024, 1, 20);
            r.FAlterID = addMethod;
            r.FAccumDeprAlter = m("300");
        }
        ChangeBatch b = batchOf({r});
        // A blank header has no number yet, which is what makes the builder set it anew. Left as
        // the first case filled it, it would no longer test that.
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherHeader.FGroup = u("记");  // held, numbered afresh
        voucher::SharedVoucherEntries.clear();
        AssetVoucherBuilder builder(*db, ctx, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
        builder.setDocument(&b, 1, c.type);
        builder.rebuild();
        ASSERT_FALSE(voucher::SharedVoucherEntries.empty()) << c.type;
        EXPECT_EQ(voucher::SharedVoucherHeader.FGroup, c.word) << c.type;
        EXPECT_EQ(voucher::SharedVoucherHeader.FNum, 1) << c.type;
    }
}

TEST_F(ChangeSaves, TheVoucherChecks) {
    // A single debit of 10 with nothing against it is turned down without a box, while a voucher
    // with no lines at all passes, as a document that books nothing needs no number.
    std::vector<voucher::VoucherEntry> one = {entry("1001", m("10"), {})};
    voucher::VoucherHeader h = header(voucher::kNoGroup, 1);
    EXPECT_FALSE(CheckVoucherNumberFree(*db, h, one, {}));
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_TRUE(CheckVoucherNumberFree(*db, h, {}, {}));
    // Number 1 is now taken, so the balanced voucher below is refused for its number alone.
    storeNumbers(voucher::kNoGroup, {1});
    ui.clearRecords();
    std::vector<voucher::VoucherEntry> two = {entry("1001", m("10"), {}), entry("1002", {}, m("10"))};
    EXPECT_FALSE(CheckVoucherNumberFree(*db, h, two, {}));
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.lastBox().prompt, u("凭证字号已经被使用"));
    // The document's own stored voucher keeps its number: a document row
    // alone, as the check reads only which voucher the document names.
    ASSERT_TRUE(db->exec("INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID, FGroup, FNum) VALUES (?, 0, 3, 'X', ?, 1)",
                         {period, voucher::kNoGroup})
                    .ok());
    // The key names mode, period, type and document number. It matches the row just inserted, type
    // 0 and number 3, and that row names voucher 1, so the number counts as the document's own.
    EXPECT_TRUE(CheckVoucherNumberFree(*db, h, two, FAChangeKey{2, period, 0, 3}));
    auto kept = KeepManualVoucherLines({entry("1", {}, {}), entry("2", {}, {})});
    EXPECT_EQ(kept.size(), 2u);
}

// ---- the save ---------------------------------------------------------------------------------

TEST_F(ChangeSaves, ANewAdditionWritesCardsBalancesRowsAndVoucher) {
    // With the life of 60 periods, N1 takes 12000 / 60 = 200 a period and N2 6000 / 60 = 100. Each
    // asset gets its balance for periods 0 and 1, and its currency row for period -1 too.
    ChangeBatch b = batchOf({addition("N1"), addition("N2", "6000")});
    ASSERT_TRUE(buildAndSave(b, 1, 0)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard WHERE FAssetID IN ('N1', 'N2')"), 2);
    EXPECT_EQ(rows("SELECT FPeriod, FAssetID, FOrgVal, FLifeA, FDeprPerPeriod FROM FABal WHERE FAssetID LIKE 'N%' "
                   "ORDER BY FAssetID, FPeriod")
                  .toStdString(),
              "0/N1/12000.0000/60/200.0000 1/N1/12000.0000/60/200.0000 0/N2/6000.0000/60/100.0000 "
              "1/N2/6000.0000/60/100.0000");
    EXPECT_EQ(rows("SELECT FPeriod, FAssetID, FExchRate FROM FABalFor WHERE FAssetID = 'N1' ORDER BY FPeriod"),
              "-1/N1/1 0/N1/1 1/N1/1");
    // Both assets share document number 1 and voucher number 1; FSerial counts them within the
    // document as 1 and 2.
    EXPECT_EQ(rows("SELECT FTypeNum, FAssetID, FNum, FSerial, FPreparer FROM FAVch ORDER BY FAssetID"),
              QStringLiteral("1/N1/1/1/%1 1/N2/1/2/%1").arg(common::CurrentSession.userName));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVchFor"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVchDept"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVchExpense"), 2);
    // One debit of 18000 for the shared asset account and a counter credit for each asset, 12000
    // and 6000.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = ? AND FNum = 1", {period}), 3);
    // The next document of the type takes the next number.
    ChangeBatch next = batchOf({addition("N3")});
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ASSERT_TRUE(buildAndSave(next, 1, 0));
    // The helper returns the number in the first column, so it serves to read a single value as
    // well as to count.
    EXPECT_EQ(count("SELECT FTypeNum FROM FAVch WHERE FAssetID = 'N3'"), 2);
}

TEST_F(ChangeSaves, RefusalsWriteNothing) {
    test::AssetPlan plan;
    plan.id = "A1";
    addAsset(plan);
    enableSet();
    // The text of the tables before the attempt; an equal text afterwards shows that the refused
    // save left nothing behind.
    const QString before = dump() + rows("SELECT * FROM FAVch") + rows("SELECT FAssetID FROM FACard");
    // The valid N1 stands before the code that exists already. A save that wrote asset by asset
    // would have stored N1 by the time A1 is refused.
    ChangeBatch b = batchOf({addition("N1"), addition("A1")});
    EXPECT_FALSE(buildAndSave(b, 1, 0));
    EXPECT_EQ(ui.lastBox().prompt, u("固定资产代码“ A1 ”已经存在。固定资产代码不能重复。"));
    EXPECT_EQ(dump() + rows("SELECT * FROM FAVch") + rows("SELECT FAssetID FROM FACard"), before);
    // The voucher number is taken.
    storeNumbers(voucher::kNoGroup, {1});
    setPref("fModifyVchNum", true);
    // Taken anew, because storing the voucher and the preference has changed the data since the
    // first snapshot.
    const QString withVoucher = dump() + rows("SELECT * FROM FAVch") + rows("SELECT FAssetID FROM FACard");
    ChangeBatch c = batchOf({addition("N5")});
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    AssetVoucherBuilder builder(*db, ctx, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
    builder.setDocument(&c, 1, 0);
    builder.rebuild();
    // The number is forced after the rebuild, which fills the header itself. That is why the
    // builder and the save are called one by one here: buildAndSave leaves no moment between them
    // to change the header.
    voucher::SharedVoucherHeader.FNum = 1;
    ui.clearRecords();
    ChangeSave save{c, 1, 0, {}, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries, QString()};
    EXPECT_FALSE(SaveAssetDocument(*db, ctx, save));
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.lastBox().prompt, u("凭证号重复，请按“记账凭证”按钮，输入一个新的凭证编号。"));
    EXPECT_EQ(dump() + rows("SELECT * FROM FAVch") + rows("SELECT FAssetID FROM FACard"), withVoucher);
}

// One document is saved again and again under the same key: with a new name, with a new code, with
// the adjustment account, and last with a write that fails. Each step builds on what the one
// before stored.
TEST_F(ChangeSaves, AModifiedAdditionRewritesItsOwnCard) {
    ChangeBatch b = batchOf({addition("N1")});
    ASSERT_TRUE(buildAndSave(b, 1, 0));
    const FAChangeKey key{2, period, 0, 1};
    // Saved again with a new name: still one card.
    AssetChangeRecord r = addition("N1");
    r.FAssetName = u("新名");
    // The second list holds the codes the assets had when the document was opened. It lets the
    // save tell the document's own card from another asset's, so N1 is not refused as existing
    // already.
    ChangeBatch again = batchOf({r}, {"N1"});
    ASSERT_TRUE(buildAndSave(again, 2, 0, key)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows("SELECT FAssetID, FAssetName FROM FACard WHERE FAssetID LIKE 'N%'"), u("N1/新名"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch"), 1);
    // Still the two lines of one voucher, asset and counter: the old lines were replaced, not
    // added to.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = ?", {period}), 2);
    // A changed code renames the card, its balances and its rows.
    r.FAssetID = "N9";
    // The record says N9 and the opened code is N1, and this difference is what makes the save a
    // renaming. From here on the opened code is N9, and the later batches have to name it so.
    ChangeBatch renamed = batchOf({r}, {"N1"});
    ASSERT_TRUE(buildAndSave(renamed, 2, 0, key)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows("SELECT FAssetID FROM FACard WHERE FAssetID LIKE 'N%'"), "N9");
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FAssetID = 'N1'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FAssetID = 'N9'"), 2);
    EXPECT_EQ(rows("SELECT FTypeNum, FAssetID FROM FAVch"), "1/N9");
    // The prior-year adjustment account is written with the document,
    // logged.
    const auto adjustLogs = [&] { return count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'D001005'"); };
    const std::int64_t logsBefore = adjustLogs();
    ChangeBatch adjusted = batchOf({r}, {"N9"});
    ASSERT_TRUE(buildAndSave(adjusted, 2, 0, key, QStringLiteral(" 6901 ")));
    // The account was passed with blanks around it and is stored without them.
    EXPECT_EQ(rows("SELECT FPLAdjAc FROM GLPref"), "6901");
    EXPECT_EQ(adjustLogs(), logsBefore + 1);
    EXPECT_EQ(rows("SELECT FStatement FROM GLLog WHERE FFunctionID = 'D001005' ORDER BY rowid DESC LIMIT 1"), "3");
    // A failing write leaves the old document, and the account, as they
    // were.
    const QString before = dump() + rows("SELECT * FROM FAVch") + rows("SELECT * FROM FACard") +
                           rows("SELECT FStatement FROM GLLog WHERE FFunctionID = 'D001005'");
    // Makes the insert of the document's row fail inside SQLite, after the checks have passed. As
    // a TEMP trigger it belongs to this connection and leaves the file's schema alone.
    ASSERT_TRUE(db->exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON FAVch BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
    r.FAssetName = u("再改");
    ChangeBatch failing = batchOf({r}, {"N9"});
    ui.clearRecords();
    // Both the name and the account differ from what is stored, so a write that was not rolled
    // back would show in the comparison below.
    EXPECT_FALSE(buildAndSave(failing, 2, 0, key, QStringLiteral("6902")));
    EXPECT_FALSE(ui.boxes().empty());
    EXPECT_EQ(dump() + rows("SELECT * FROM FAVch") + rows("SELECT * FROM FACard") +
                  rows("SELECT FStatement FROM GLLog WHERE FFunctionID = 'D001005'"),
              before);
}

TEST_F(ChangeSaves, ReductionsAndOtherChangesStoreTheirChanges) {
    test::AssetPlan plan;
    plan.id = "R1";
    plan.cost = "5000";
    plan.accum = "1200";
    plan.post = 0;  // takes no depreciation this period
    addAsset(plan);
    ASSERT_TRUE(saveReduction("R1")) << ui.prompts().join("|").toStdString();
    // A reduction stores what it takes away, as negative amounts: cost 5000 becomes -5000 and
    // depreciation 1200 becomes -1200.
    EXPECT_EQ(rows("SELECT FOrgVal, FAccumDepr, FLife, FSalVage FROM FAVch WHERE FType = 10").toStdString(),
              "-5000.0000/-1200.0000/0/0.0000");
    // The department, expense and currency tables get no rows for a reduction. The card itself
    // stays, as the next check shows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVchDept") + count("SELECT COUNT(*) FROM FAVchExpense") +
                  count("SELECT COUNT(*) FROM FAVchFor"),
              0);
    EXPECT_EQ(rows("SELECT FAssetAcID FROM FACard WHERE FAssetID = 'R1'"), "160102");

    // An other change of the life alone: a row without a voucher.
    test::AssetPlan other;
    other.id = "O1";
    addAsset(other);
    enableSet();
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, period, "O1", o));
    o.FChangeDate = QDate(2024, 1, 20);
    o.FAssetAcID = "160102";
    // No amount changes, so there is nothing to book: the row is stored with voucher number 0, and
    // saving does not fail for want of voucher lines.
    o.FLifeAlter = 12;
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch ob = batchOf({o}, {"O1"});
    ASSERT_TRUE(buildAndSave(ob, 1, 2)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows("SELECT FLife, FNum, FDeprMethod FROM FAVch WHERE FType = 2"), "12/0/1");
    // One that changes nothing writes no row.
    o.FLifeAlter = 0;
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    // The life change has to go first, so that the check below sees what the empty change writes
    // and not the row stored before it.
    ASSERT_TRUE(DeleteAssetChangeDocument(*db, period, ChangeType::Other,
                                          int(count("SELECT FTypeNum FROM FAVch WHERE FType = 2"))));
    ASSERT_EQ(count("SELECT COUNT(*) FROM FAVch") + count("SELECT COUNT(*) FROM FAVchDept"), 1);  // R1's reduction
    ChangeBatch nothing = batchOf({o}, {"O1"});
    // A change with nothing in it is no error: the save returns true and simply stores no row.
    ASSERT_TRUE(buildAndSave(nothing, 1, 2));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FType = 2"), 0);
}

TEST_F(ChangeSaves, TwoConnectionsNumberTheirDocumentsInTurn) {
    // A second connection to the same file stands for another workstation. Its document must get
    // number 2 from what the first connection committed, not from anything held in memory.
    auto second = Db::open(file);
    ASSERT_TRUE(second.ok());
    ChangeBatch a = batchOf({addition("N1")});
    ASSERT_TRUE(buildAndSave(a, 1, 0));
    ChangeBatch b = batchOf({addition("N2")});
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    // Builder and save both have to use the second connection; with the fixture's own in either
    // place, the test would not show that the number is read from the file.
    AssetVoucherBuilder builder(**second, ctx, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries);
    builder.setDocument(&b, 1, 0);
    builder.rebuild();
    ChangeSave save{b, 1, 0, {}, voucher::SharedVoucherHeader, voucher::SharedVoucherEntries, QString()};
    ASSERT_TRUE(SaveAssetDocument(**second, ctx, save)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows("SELECT FAssetID, FTypeNum FROM FAVch ORDER BY FAssetID"), "N1/1 N2/2");
}

// ---- the window's OK, checker's mark, copies and factors -----------------------------------------

TEST_F(ChangeSaves, TheWindowSavesChecksAndCopies) {
    // Follows one document through three windows: entered and copied, then refused to its own
    // preparer, then marked and unmarked by a checker.
    startNewAddition();
    {
        dlgFAVch w(*db, false);
        w.activate();
        fillNewAddition(w);
        ui.clearRecords();
        w.copyInBatch(3);
        // The asset typed plus three copies. The code and the name count up together, from PC_9
        // and 电脑_9 to PC_12 and 电脑_12.
        ASSERT_EQ(w.batch().count(), 4) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(w.batch().records[1].FAssetID, "PC_10");
        EXPECT_EQ(w.batch().records[3].FAssetID, "PC_12");
        EXPECT_EQ(w.batch().records[3].FAssetName, u("电脑_12"));
        // The whole-batch copy needs a stored document.
        w.copyWholeBatch(2);
        EXPECT_EQ(ui.lastBox().prompt, u("对不起，必须先保存卡片后才能进行整批复制！"));
        EXPECT_TRUE(w.ok()) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard WHERE FAssetID LIKE 'PC%'"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FTypeNum = 1"), 4);
    // A saved document clears the mode, so the next window needs it set again together with its
    // key.
    EXPECT_EQ(voucher::FAChangeMode, 0);

    // Check mode: the preparer may not check; another name toggles the mark.
    voucher::FAChangeMode = 4;
    FAChangeToOpen = {4, period, 0, 1};
    {
        dlgFAVch w(*db, false);
        w.activate();
        ui.clearRecords();
        // The document was prepared by the session's own user, so the mark is refused.
        EXPECT_FALSE(w.ok());
        EXPECT_EQ(ui.lastBox().prompt, u("制单与审核不能是同一个人。"));
    }
    // Prepared by another user: the name another user's save leaves.
    ASSERT_TRUE(db->exec("UPDATE FAVch SET FPreparer = ?", {u("另一人")}).ok());
    voucher::FAChangeMode = 4;
    FAChangeToOpen = {4, period, 0, 1};
    dlgFAVch w(*db, false);
    w.activate();
    ASSERT_TRUE(w.ok()) << ui.prompts().join("|").toStdString();
    const QString me = common::CurrentSession.userName;
    // The mark goes on the document's rows and on the lines of its voucher alike; the two must not
    // drift apart.
    EXPECT_EQ(rows("SELECT DISTINCT FChecker FROM FAVch"), me);
    EXPECT_EQ(rows("SELECT DISTINCT FChecker FROM GLVch WHERE FPeriod = ?", {period}), me);
    // The same OK takes the mark off again when it is there. IFNULL lets a cleared mark be stored
    // as null or as an empty text.
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(rows("SELECT DISTINCT IFNULL(FChecker, '') FROM FAVch"), QString());
    EXPECT_EQ(rows("SELECT DISTINCT IFNULL(FChecker, '') FROM GLVch WHERE FPeriod = ?", {period}), QString());
}

// A small-enterprise document of several assets: an asset typed without an
// impairment provision account takes the one of the asset shown when the
// document is saved.
TEST_F(ChangeSaves, ASmallEnterpriseBatchFillsBlankImpairmentAccountsFromTheAssetShown) {
    startNewAddition();
    {
        dlgFAVch w(*db, true);
        w.activate();
        fillNewAddition(w, "PC_1", "电脑_1");
        w.findChild<QLineEdit*>("txtDevalueAcct")->setText("1699");
        w.findChild<QLineEdit*>("txtDevalueAcctID")->setText("5595");
        w.addAsset();
        fillNewAddition(w, "PC_2", "电脑_2");
        // The new asset starts without a provision account, although the one before it had one
        // typed in.
        EXPECT_EQ(w.findChild<QLineEdit*>("txtDevalueAcct")->text(), QString());
        // The blank account is filled from the asset on screen, so PC_1 has to be shown when OK is
        // pressed. With PC_2 shown there would be no account to take over.
        w.switchAsset(0);
        ui.clearRecords();
        ASSERT_TRUE(w.ok()) << ui.prompts().join("|").toStdString();
    }
    EXPECT_EQ(rows("SELECT FAssetID, FDevalueAcID FROM FACard WHERE FAssetID LIKE 'PC%' ORDER BY FAssetID"),
              "PC_1/1699 PC_2/1699");
}

// With account rights on, a document whose voucher touches an account the
// user may not use is refused with the rights message and writes nothing;
// with the right granted the same document saves and says which voucher it
// made.
TEST_F(ChangeSaves, AnAccountWithoutTheUsersRightRefusesTheDocument) {
    // The switch is global to the process, so its old value is kept and put back at the end; left
    // on, it would change what later tests may book.
    const bool old = admin::AcctRightsOn;
    admin::AcctRightsOn = true;
    // The program has no window that edits account rights: the rows are
    // written as an account set keeps them.
    const bool byIdentity = db->columnExists("GLAcctRight", "FBinUser");
    const auto grant = [&](const QString& account, bool right) {
        // The table comes in two shapes, with and without the FBinUser column, and the insert has
        // to suit the one found. INSERT OR REPLACE lets the later call for 160102 take the place
        // of the refusal written first.
        ASSERT_TRUE((byIdentity ? db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FBinUser, FAcctID, FRight) "
                                           "VALUES (?, ?, ?, ?)",
                                           {common::CurrentSession.userNumber, common::CurrentSession.FbinPID,
                                            account, right})
                                : db->exec("INSERT OR REPLACE INTO GLAcctRight (FID, FAcctID, FRight) VALUES (?, ?, ?)",
                                           {common::CurrentSession.userNumber, account, right}))
                        .ok());
    };
    // Grants the right to each account of the chart except 160102, the asset account typed into
    // the window, so the refusal can come from that account alone.
    for (const QString& account : rows("SELECT FAcctID FROM GLAcct").split(QLatin1Char(' ')))
        grant(account, account != QLatin1String("160102"));
    startNewAddition();
    const QString before = dump() + rows("SELECT * FROM FAVch") + rows("SELECT FAssetID FROM FACard");
    {
        dlgFAVch w(*db, false);
        w.activate();
        fillNewAddition(w);
        ui.clearRecords();
        EXPECT_FALSE(w.ok());
        // The whole list is compared, so the user sees this one message and no second box about
        // the voucher.
        EXPECT_EQ(ui.prompts(),
                  QStringList{u("对不起！您目前没有相应科目的操作权限，所以记账凭证无法生成，这将导致本次变动无效。")});
        EXPECT_EQ(dump() + rows("SELECT * FROM FAVch") + rows("SELECT FAssetID FROM FACard"), before);

        // The right is granted while the same window stays open: a refusal must leave the document
        // as typed, ready for another OK.
        grant("160102", true);
        ui.clearRecords();
        EXPECT_TRUE(w.ok()) << ui.prompts().join("|").toStdString();
        ASSERT_EQ(ui.prompts().size(), 1) << ui.prompts().join("|").toStdString();
        // The message may hold line breaks, which are removed before comparing. Only its start is
        // compared, as the voucher's number follows.
        EXPECT_TRUE(QString(ui.prompts().front()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'))
                        .startsWith(u("已生成了一张记账凭证，凭证字号为：")))
            << ui.prompts().front().toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard WHERE FAssetID = 'PC_9'"), 1);
    admin::AcctRightsOn = old;
}

// Past its refusal on a new document, a whole-batch copy of the stored
// document saves each pass as a new document with new codes and its own
// voucher, without a box per pass.
TEST_F(ChangeSaves, AWholeBatchCopyOfAStoredDocumentSavesEachPass) {
    startNewAddition();
    {
        dlgFAVch w(*db, false);
        w.activate();
        fillNewAddition(w);
        ui.clearRecords();
        w.copyWholeBatch(2);
        EXPECT_EQ(ui.prompts(), QStringList{u("对不起，必须先保存卡片后才能进行整批复制！")});
        ASSERT_TRUE(w.ok()) << ui.prompts().join("|").toStdString();
    }
    // The document is opened again for modification, as the copy needs stored cards to start from.
    // Number 1 is the document just saved.
    voucher::FAChangeMode = 2;
    FAChangeToOpen = {2, period, 0, 1};
    dlgFAVch w(*db, false);
    w.activate();
    ui.clearRecords();
    w.copyWholeBatch(2);
    EXPECT_EQ(ui.prompts(), QStringList()) << ui.prompts().join("|").toStdString();
    // Two passes give documents 2 and 3, and the codes go on counting from the last one: PC_10,
    // then PC_11.
    EXPECT_EQ(rows("SELECT FTypeNum, FAssetID FROM FAVch ORDER BY FTypeNum"), "1/PC_9 2/PC_10 3/PC_11");
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard WHERE FAssetID LIKE 'PC%'"), 3);
    // One voucher number for the original and one for each pass; a number used twice would bring
    // the count below three.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT FNum) FROM GLVch WHERE FPeriod = ?", {period}), 3);
}

// Each copy of a stored document keeps the lines of its voucher that the
// asset lines do not make: here the counter entry the user moved to 1602.
TEST_F(ChangeSaves, AWholeBatchCopyKeepsTheVouchersOwnLines) {
    startNewAddition();
    {
        dlgFAVch w(*db, false);
        w.activate();
        fillNewAddition(w);
        ASSERT_TRUE(w.ok()) << ui.prompts().join("|").toStdString();
    }
    // The user moves the counter line to 1602 in the voucher: read and saved
    // again as the voucher entry window saves it.
    {
        voucher::VoucherHeader header;
        header.FPeriod = period;
        // The document's row names its voucher by group and number, which together with the period
        // are what LoadVoucher finds it by.
        auto group = db->scalar("SELECT FGroup FROM FAVch WHERE FTypeNum = 1 LIMIT 1");
        auto number = db->scalar("SELECT FNum FROM FAVch WHERE FTypeNum = 1 LIMIT 1");
        ASSERT_TRUE(group && number);
        header.FGroup = group->toText();
        header.FNum = int(number->toInt());
        std::vector<voucher::VoucherEntry> entries;
        ASSERT_TRUE(voucher::LoadVoucher(*db, header, entries));
        int moved = 0;
        for (voucher::VoucherEntry& e : entries)
            if (e.FAcctID == QStringLiteral("2202")) {
                e.FAcctID = QStringLiteral("1602");
                ++moved;
            }
        // Makes sure the built voucher had exactly one counter line, or the counts at the end
        // would mean something else.
        ASSERT_EQ(moved, 1);
        // The key names the voucher as stored, so the save replaces it instead of adding another.
        const voucher::VoucherKey key{voucher::VoucherMode::Edit, header.FPeriod, header.FGroup, header.FNum};
        ASSERT_EQ(voucher::SaveVoucher(*db, key, header, entries, true), voucher::SaveResult::Saved)
            << ui.prompts().join("|").toStdString();
    }
    // Emptied so that the line on 1602 can reach the copies from the stored voucher alone, not
    // from what the first window left in the buffer.
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    voucher::FAChangeMode = 2;
    FAChangeToOpen = {2, period, 0, 1};
    dlgFAVch w(*db, false);
    w.activate();
    ui.clearRecords();
    w.copyWholeBatch(2);
    EXPECT_EQ(ui.prompts(), QStringList()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows("SELECT FTypeNum, FAssetID FROM FAVch ORDER BY FTypeNum"), "1/PC_9 2/PC_10 3/PC_11");
    // The original and its two copies each have the moved line. None on 2202 means that the
    // builder did not add its own counter line beside it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = ? AND FAcctID = '1602'", {period}), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = ? AND FAcctID = '2202'", {period}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPeriod = ? AND FAcctID = '160102'", {period}), 3);
}

// An addition being modified takes over the other addition document that
// holds a typed code: the window then stands for that document, and saving
// rewrites that document alone.
TEST_F(ChangeSaves, AnAdditionBeingModifiedTakesOverTheDocumentOfATypedCode) {
    // Two addition documents: number 1 holds N1, and number 2 holds N2 and N3. The window opens
    // the first and is then given a code of the second.
    ChangeBatch first = batchOf({addition("N1")});
    ASSERT_TRUE(buildAndSave(first, 1, 0));
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch second = batchOf({addition("N2"), addition("N3")});
    ASSERT_TRUE(buildAndSave(second, 1, 0));
    ASSERT_EQ(rows("SELECT FTypeNum, FAssetID FROM FAVch ORDER BY FAssetID"), "1/N1 2/N2 2/N3");

    voucher::FAChangeMode = 2;
    FAChangeType = 0;
    FAChangeToOpen = {2, period, 0, 1};
    dlgFAVch w(*db, false);
    w.activate();
    ASSERT_EQ(w.batch().count(), 1);
    auto* code = w.findChild<QLineEdit*>("txtAssetID");
    code->setText("N3");
    // Setting the text does not count as leaving the box, so the handler is called directly.
    w.assetCodeLeft();
    // The global key follows the window to the other document. The save relies on this: with the
    // old number it would write the assets of document 2 over document 1.
    EXPECT_EQ(FAChangeToOpen.number, 2);
    ASSERT_EQ(w.batch().count(), 2);
    // The asset shown is the one whose code was typed, not the first of the batch, which is N2.
    EXPECT_EQ(w.batch().records[size_t(w.batch().current)].FAssetID, "N3");
    EXPECT_EQ(w.windowTitle(), u("固定资产修改"));
    // The code of the document now open loads nothing more.
    w.assetCodeLeft();
    EXPECT_EQ(w.batch().count(), 2);
    EXPECT_EQ(FAChangeToOpen.number, 2);

    ui.clearRecords();
    ASSERT_TRUE(w.ok()) << ui.prompts().join("|").toStdString();
    // The same rows as before: document 1 still has N1, and the code typed over it in the window
    // was never stored there.
    EXPECT_EQ(rows("SELECT FTypeNum, FAssetID FROM FAVch ORDER BY FAssetID"), "1/N1 2/N2 2/N3");
}

TEST_F(ChangeSaves, TheFactorBasisButton) {
    SaveFactorBasis(*db, period, "NONE");
    EXPECT_EQ(ui.lastBox().prompt, u("固定资产编码无效！"));
    test::AssetPlan plan;
    plan.id = "F1";
    addAsset(plan);
    enableSet();
    // The two calls differ in the last argument alone: with 1 the save is offered, with 0 it is
    // not.
    EXPECT_TRUE(FactorSaveOffered(*db, period, "F1", 2, 1));
    EXPECT_FALSE(FactorSaveOffered(*db, period, "F1", 2, 0));
    // The answer is queued before the call, because the question is asked and answered inside it.
    ui.answer(common::MsgResult::Yes);
    SaveFactorBasis(*db, period, "F1");
    EXPECT_EQ(rows("SELECT FPeriod, FFormularyType FROM FABal WHERE FAssetID = 'F1' ORDER BY FPeriod"),
              QStringLiteral("0/2 %1/2").arg(period));
    // The basis 2 is now stored in both balance rows, so there is nothing left to save and the
    // offer is gone.
    EXPECT_FALSE(FactorSaveOffered(*db, period, "F1", 2, 1));
}

TEST_F(ChangeSaves, PostingAppliesWhatTheSaveWrote) {
    // None of the documents here gets a checker's mark, so the demand for one is switched off
    // before posting.
    setPref("fCheckVch", false);
    test::AssetPlan plan;
    plan.id = "P1";
    plan.departments = {{"01", 100}};
    addAsset(plan);
    enableSet();
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{1, 2}, period, "P1", o));
    o.FChangeDate = QDate(2024, 1, 20);
    o.FAssetAcID = "160102";
    // The asset's cost is 12000 and the change adds 600, so posting has to leave 12600. The
    // document also replaces the single department at 100 with two at 50 each.
    o.FOrgValAlter = m("600");
    o.FAlterID = addMethod;
    o.FMoreDept = true;
    o.depts = {{"01", 50, 50}, {"02", 50, 50}};
    ChangeBatch b = batchOf({o}, {"P1"});
    ASSERT_TRUE(buildAndSave(b, 1, 2)) << ui.prompts().join("|").toStdString();
    // Only the added value is booked, against the counter account of the change method; the new
    // split of departments makes no line.
    EXPECT_EQ(lines(), "160102/FA/600.00/0.00 2202//0.00/600.00");
    voucher::SharedVoucherHeader = {};
    voucher::SharedVoucherEntries.clear();
    ChangeBatch added = batchOf({addition("N1", "3000")});
    ASSERT_TRUE(buildAndSave(added, 1, 0));
    const period::PostingResult r = period::RunPosting(*db, period::PostingRequest{});
    ASSERT_EQ(r.outcome, period::PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(db->scalar("SELECT FOrgVal FROM FABal WHERE FPeriod = 0 AND FAssetID = 'P1'")->toMoney(), m("12600"));
    EXPECT_EQ(rows("SELECT FDeptID, FRate FROM FABalDept WHERE FPeriod = 0 AND FAssetID = 'P1' ORDER BY FDeptID"),
              "01/50 02/50");
    EXPECT_EQ(db->scalar("SELECT FPost FROM FABal WHERE FPeriod = 0 AND FAssetID = 'N1'")->toInt(), 1);
    // Counts a null FPosted as not posted, so a row the run passed over would be found either way.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE IFNULL(FPosted, 0) = 0"), 0);
}

TEST_F(ChangeSaves, TheVoucherButtonHandsTheVoucherToTheEntryWindowAndBack) {
    startNewAddition();
    dlgFAVch w(*db, false);
    w.activate();
    fillNewAddition(w, "V1", "电脑");
    auto* alter = w.findChild<QComboBox*>("lstAlter");
    // The entry window opens on the rebuilt voucher; closed without saving
    // it leaves the buffer as built.
    QString shown;
    // showDocumentVoucher blocks in the modal window's own event loop, so the closing has to be
    // queued beforehand; without it the call would not return. The cast leaves any other modal
    // window alone.
    QTimer::singleShot(0, [&] {
        if (auto* entry = qobject_cast<voucher::frmVoucher*>(QApplication::activeModalWidget())) {
            shown = entry->objectName();
            entry->close();
        }
    });
    w.showDocumentVoucher();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(lines(), "160102/FA/3600.00/0.00 2202//0.00/3600.00");
    // Closing the entry window must not end the document: the mode still says new addition, where
    // a saved document would have set it to 0.
    EXPECT_EQ(voucher::FAChangeMode, 1);
    // Pressed again: still one counter line.
    QTimer::singleShot(0, [] {
        if (auto* entry = qobject_cast<voucher::frmVoucher*>(QApplication::activeModalWidget()))
            entry->close();
    });
    w.showDocumentVoucher();
    EXPECT_EQ(lines(), "160102/FA/3600.00/0.00 2202//0.00/3600.00");
    // A change method that does not exist: OK saves nothing.
    alter->setCurrentIndex(-1);
    // Adds an entry whose number no stored method has, as if the method had gone after the list
    // was filled.
    alter->addItem(u("已删除"), 999);
    alter->setCurrentIndex(alter->count() - 1);
    ui.clearRecords();
    EXPECT_FALSE(w.ok());
    // Looks for the message among the prompts, as others may come with it. The counts below show
    // that neither the document nor its card was written.
    EXPECT_TRUE(ui.prompts().contains(u("固定资产的变动方式不对。"))) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard WHERE FAssetID = 'V1'"), 0);
}

}  // namespace
}  // namespace qb::assets
