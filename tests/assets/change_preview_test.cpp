// The other change's preview after the change: the depreciation of the
// period before the change, the per-period figure and rate on the basis the
// adjustment kind gives, and the change page's life texts.
#include "tests/assets/asset_fixture.h"
#include "tests/assets/change_fixture.h"

#include "assets/changedoc/change_preview.h"
#include "assets/changedoc/dlgFAVch.h"
#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "common/app_session.h"
#include "platform/entry_form/amount_box.h"
#include "voucher/voucher_handover.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;
using test::m;

class AfterChangePreview : public test::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        if (HasFatalFailure())
            return;
        addChartAccount("1601", u("固定资产"), 0);
        setPref("FAssetAc", "1601");
        common::CurrentSession.depreciationOn = -1;
        period = currentPeriod();
        ctx = ReadChangeContext(*db, false, true);
        ui.clearRecords();
    }
    void TearDown() override {
        voucher::FAChangeMode = 0;
        FAChangeType = 0;
        FAChangeToOpen = FAChangeKey{};
        AssetFixture::TearDown();
    }
    // An asset whose basis was set 20 periods ago: 12000 over 100 periods,
    // 2000 depreciated, its net-value basis already stored.
    void basisAsset(int post = 1) {
        test::AssetPlan plan;
        plan.id = "A1";
        plan.life = 100;
        plan.accum = "2000";
        plan.post = post;
        addAsset(plan);
        // A kept basis of the whole life with 20 periods used: no card or
        // document leaves basis type 1 with these figures.
        ASSERT_TRUE(db->exec("UPDATE FABal SET FPeriods = 20, FPeriodsA = 20, FLifeA = 100, FFormularyType = 1 "
                             "WHERE FAssetID = 'A1'")
                        .ok());
    }
    AssetChangeRecord record() {
        AssetChangeRecord r;
        r.FAssetID = QStringLiteral("A1");
        r.FDeprMethod = 1;
        r.FDeprMethodAlter = 1;
        r.FOrgVal = m("12000");
        r.FAccumDepr = m("2000");
        r.FLife = 100;
        r.FFormularyType = 1;
        r.FAdjType = 1;
        r.FAdjAccumDepr = false;
        r.FChangeDate = QDate(2024, 1, 20);
        return r;
    }
    ChangeContext ctx;
    int period = 1;
};

TEST_F(AfterChangePreview, TheFigureAfterTheChangeFollowsTheAdjustmentKind) {
    basisAsset();
    enableSet();
    // The period before the change: the net value 10000 over the whole
    // life, the basis being the net value already.
    EXPECT_EQ(ComputeDeprBeforeChange(*db, ctx, record(), period), m("100"));
    EXPECT_EQ(ComputeDeprBeforeChange(*db, ctx, record(), period + 5), Money());

    struct Case {
        const char* name;
        int kind;
        double lifeChange;
        int methodAfter;
        const char* orgChange;
        int post;
        const char* perPeriod;
        const char* rate;
    };
    const Case cases[] = {
        // Net value 12000 - 2000 - this period's 100 over 120 - 20 - 1 periods.
        {"net value, the period in the books", 1, 20, 1, "0", 1, "预计变动后每期折旧 = 100.00", "折旧率 = 0.83%"},
        // Not in the books yet: 10000 over 100.
        {"net value, the period not in the books", 1, 20, 1, "0", 0, "预计变动后每期折旧 = 100.00", "折旧率 = 0.83%"},
        // Changes added to the stored basis: 12000 + 1200 over 120 periods.
        {"changes on the basis", 0, 20, 1, "1200", 1, "预计变动后每期折旧 = 110.00", "折旧率 = 0.83%"},
        // Nothing changed: the stored basis whatever the kind.
        {"nothing changed", 1, 0, 1, "0", 1, "预计变动后每期折旧 = 120.00", "折旧率 = 1.00%"},
        {"the kept basis", 2, 20, 1, "0", 1, "预计变动后每期折旧 = 120.00", "折旧率 = 1.00%"},
        {"no life left", 1, -80, 1, "0", 1, "预计变动后每期折旧 = (无法计算)", ""},
        // Sum of the years' digits needs whole years: 120 + 6 - 20 - 1.
        {"no whole years", 1, 6, 4, "0", 1, "预计变动后每期折旧 = (无法计算)", ""},
    };
    for (const Case& c : cases) {
        // The booking state of the case on the one asset (a document each
        // would change the figures the preview starts from).
        ASSERT_TRUE(db->exec("UPDATE FABal SET FPost = ? WHERE FAssetID = 'A1'", {c.post}).ok());
        AssetChangeRecord r = record();
        r.FAdjType = c.kind;
        r.FLifeAlter = c.lifeChange;
        r.FDeprMethodAlter = c.methodAfter;
        r.FOrgValAlter = m(c.orgChange);
        const Money altered = r.FOrgVal + r.FOrgValAlter;
        const DepreciationPreview p = ChangeDepreciationPreview(*db, ctx, r, period, altered);
        EXPECT_EQ(p.perPeriod, u(c.perPeriod)) << c.name;
        EXPECT_EQ(p.rate, u(c.rate)) << c.name;
    }
    // No balance row: nothing to show.
    const DepreciationPreview none = ChangeDepreciationPreview(*db, ctx, record(), period + 5, Money());
    EXPECT_TRUE(none.perPeriod.isEmpty() && none.rate.isEmpty());
}

TEST_F(AfterChangePreview, TheChangePageShowsTheLifeInYearsAndThePreview) {
    test::AssetPlan plan;
    plan.id = "A1";
    plan.life = 12;
    addAsset(plan);
    enableSet();
    voucher::FAChangeMode = 1;
    FAChangeType = 2;
    FAChangeToOpen = FAChangeKey{1, 0, 0, 0};
    dlgFAVch w(*db, false);
    w.activate();
    auto* code = w.findChild<QLineEdit*>(QStringLiteral("txtAssetID"));
    ASSERT_TRUE(code);
    code->setText(QStringLiteral("A1"));
    w.assetCodeLeft();
    auto* change = w.findChild<QLineEdit*>(QStringLiteral("txtLifeAlter"));
    auto* years = w.findChild<QLabel*>(QStringLiteral("lblYearsAlter"));
    auto* after = w.findChild<QLabel*>(QStringLiteral("lblAlteredYears"));
    auto* preview = w.findChild<QLabel*>(QStringLiteral("lblDeprPerPeriodAlter"));
    auto* rate = w.findChild<QLabel*>(QStringLiteral("lblDeprRateAlter"));
    ASSERT_TRUE(change && years && after && preview && rate);
    EXPECT_TRUE(preview->text().startsWith(u("预计变动后每期折旧 = "))) << preview->text().toStdString();

    // Twelve periods a year; a life of 12 shortened by 6.
    change->setText(QStringLiteral("-6"));
    EXPECT_TRUE(years->isHidden());
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblAlteredLife"))->text(), "6");
    EXPECT_EQ(after->text(), u("（期）"));
    EXPECT_FALSE(after->isHidden());
    // Lengthened by 30: the change and the life after it in years.
    change->setText(QStringLiteral("30"));
    EXPECT_FALSE(years->isHidden());
    EXPECT_EQ(years->text(), u("（2年6期）"));
    EXPECT_EQ(after->text(), u("（3年6期）"));
    // The page's figures go through the preview: the life change reaches it.
    AssetChangeRecord r;
    w.storeAssetRecord(r);
    EXPECT_EQ(r.FLifeAlter, 30);
    const DepreciationPreview p = ChangeDepreciationPreview(*db, w.context(), r, period, r.FOrgVal);
    EXPECT_EQ(preview->text(), p.perPeriod);
    EXPECT_EQ(rate->text(), p.rate);
    EXPECT_NE(p.perPeriod, u("预计变动后每期折旧 = 1,000.00"));
    // Out of range: reset, and the years label back to its caption.
    ui.clearRecords();
    change->setText(QStringLiteral("-13"));
    EXPECT_EQ(ui.lastBox().prompt, u("期间数超过限制。"));
    EXPECT_EQ(after->text(), u("（年）"));
}

// The small-enterprise window's figures after the change take the
// impairment change typed on the change page, as its voucher and the
// posting do.
TEST_F(AfterChangePreview, TheFiguresAfterTheChangeTakeTheImpairmentChange) {
    test::AssetPlan plan;
    plan.id = "A1";
    plan.cost = "1000";
    plan.accum = "300";
    plan.devalue = "10";
    addAsset(plan);
    enableSet();
    voucher::FAChangeMode = 1;
    FAChangeType = 2;
    FAChangeToOpen = FAChangeKey{1, 0, 0, 0};
    dlgFAVch w(*db, true);
    w.activate();
    auto* code = w.findChild<QLineEdit*>(QStringLiteral("txtAssetID"));
    ASSERT_TRUE(code);
    code->setText(QStringLiteral("A1"));
    w.assetCodeLeft();
    auto* orgAlter = w.findChild<AmountBox*>(QStringLiteral("txtOrgValAlter"));
    auto* devalueAlter = w.findChild<AmountBox*>(QStringLiteral("txtAccumDevalueAlter"));
    auto* net = w.findChild<QLabel*>(QStringLiteral("lblAlteredNetVal"));
    auto* devalue = w.findChild<QLabel*>(QStringLiteral("lblAlteredAccumDevalue"));
    ASSERT_TRUE(orgAlter && devalueAlter && net && devalue);
    orgAlter->setValue(m("100"));
    EXPECT_EQ(net->text(), "790.00");  // 1100 - 300 - 10
    EXPECT_EQ(devalue->text(), "10.00");
    devalueAlter->setValue(m("50"));
    EXPECT_EQ(devalue->text(), "60.00");
    EXPECT_EQ(net->text(), "740.00");  // 1100 - 300 - 60
}

// An other change entered, saved through the window's OK and opened again
// for 修改 from the change journal's contract.
class StoredChangePreview : public test::ChangeDocumentFixture {
protected:
    std::unique_ptr<dlgFAVch> open(int mode, FAChangeKey key = {}) {
        voucher::FAChangeMode = std::int16_t(mode);
        FAChangeType = 2;
        key.mode = mode;
        FAChangeToOpen = key;
        auto w = std::make_unique<dlgFAVch>(*db, false);
        w->activate();
        return w;
    }
    struct Shown {
        QString after, afterRate, before;
    };
    static Shown shown(dlgFAVch& w) {
        auto text = [&](const char* name) {
            auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
            EXPECT_NE(l, nullptr) << name;
            return l ? l->text() : QString();
        };
        return {text("lblDeprPerPeriodAlter"), text("lblDeprRateAlter"), text("lblDeprPerPeriod")};
    }
};

// The card keeps the opening card's basis (the net value when the books
// were opened, over the remaining life), which no basis option of the
// window stands for; the period's depreciation is booked.  Entered and
// reopened, the change previews the same figures: the net value after the
// change less the 1875 booked this period, over the periods left after it.
TEST_F(StoredChangePreview, AReopenedOtherChangePreviewsWhatItPreviewedWhenEntered) {
    test::AssetPlan plan;
    plan.id = "B1";
    plan.cost = "180000";
    plan.accum = "11250";
    plan.life = 96;
    plan.periods = 6;
    plan.formularyType = 2;
    plan.group = category;
    addAsset(plan);
    enableSet();
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    ui.clearRecords();

    Shown entered;
    {
        auto w = open(ChangeMode::New);
        auto* code = w->findChild<QLineEdit*>(QStringLiteral("txtAssetID"));
        ASSERT_TRUE(code);
        code->setText(QStringLiteral("B1"));
        w->assetCodeLeft();
        auto* alter = w->findChild<QComboBox*>(QStringLiteral("lstAlter"));
        alter->setCurrentIndex(alter->findData(addMethod));
        w->findChild<AmountBox*>(QStringLiteral("txtOrgValAlter"))->setValue(m("7000"));
        entered = shown(*w);
        // (168750 + 7000 - 1875) / (90 - 1)
        EXPECT_EQ(entered.after.toStdString(), "预计变动后每期折旧 = 1,953.65");
        EXPECT_EQ(entered.afterRate.toStdString(), "折旧率 = 1.04%");
        EXPECT_EQ(entered.before.toStdString(), "预计每期折旧 = 1,875.00");
        ASSERT_TRUE(w->ok()) << ui.prompts().join("|").toStdString();
    }
    const int number = int(count("SELECT FTypeNum FROM FAVch WHERE FType = 2 AND FAssetID = 'B1'"));
    ASSERT_GT(number, 0);

    auto w = open(ChangeMode::Modify, FAChangeKey{ChangeMode::Modify, period, 2, number});
    ASSERT_EQ(w->batch().count(), 1);
    EXPECT_EQ(w->findChild<AmountBox*>(QStringLiteral("txtOrgValAlter"))->value(), m("7000"));
    const Shown reopened = shown(*w);
    EXPECT_EQ(reopened.after.toStdString(), entered.after.toStdString());
    EXPECT_EQ(reopened.afterRate.toStdString(), entered.afterRate.toStdString());
    EXPECT_EQ(reopened.before.toStdString(), entered.before.toStdString());
}

}  // namespace
}  // namespace qb::assets
