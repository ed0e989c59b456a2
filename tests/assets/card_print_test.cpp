// Asset card printing: the selection by period state and filters, the texts
// of a card, the laid-out card and accessory pages, the print dialog on
// both roads (drawn pages and the pre-printed form of type "026").
#include "tests/assets/asset_fixture.h"

#include "assets/cards/card_print.h"
#include "assets/changedoc/change_load.h"
#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "assets/opening_card.h"
#include "assets/cards/dlgPrintFACard.h"
#include "assets/reports/dlgFARptFilter.h"
#include "assets/reports/frmFARpt.h"
#include "common/messages.h"
#include "common/note_print_setup.h"
#include "common/path_helpers.h"
#include "db/scratch_db.h"
#include "platform/note_print/note_layout.h"
#include "tests/voucher/recording_print_host.h"
#include "voucher/voucher_handover.h"
#include "voucher/print/note_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

class CardPrint : public test::AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        if (HasFatalFailure())
            return;
        addCategories();
        auto bought = SaveChangeMethod(*db, 0, 0, u("购入"), QString(), QString(), u("购入"));
        ASSERT_TRUE(bought.ok() && bought->saved);
        bought_ = bought->id;
        p = currentPeriod();
        ui.clearRecords();
    }
    void TearDown() override {
        FAReportLauncher::unloadFilter();
        AssetFixture::TearDown();
    }
    void add(const char* id, int post = 1, int group = 2,
             std::vector<std::pair<QString, double>> depts = {{QStringLiteral("01"), 100}},
             const std::function<void(test::AssetPlan&)>& more = {}) {
        test::AssetPlan a;
        a.id = QString::fromLatin1(id);
        a.post = post;
        a.group = group;
        a.departments = std::move(depts);
        a.alter = bought_;
        if (more)
            more(a);
        addAsset(a);
    }
    void accessories(const QString& asset, int n) {
        std::vector<Accessory> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back({QString(u("附件") + QString::number(i)), QStringLiteral("M"), u("台"), 2, Money::units(10 * i)});
        ASSERT_TRUE(SaveAccessories(*db, asset, rows).ok());
    }
    QStringList ids(const CardSelection& s) {
        auto r = SelectAssetCards(*db, s);
        EXPECT_TRUE(r.ok());
        QStringList out;
        if (r)
            for (const SelectedCard& c : *r)
                out << QStringLiteral("%1:%2").arg(c.assetId).arg(c.period);
        return out;
    }
    CardPrintSettings settings() {
        CardPrintSettings s;
        s.period = p;
        s.company = u("测试公司");
        s.year = 2024;
        return s;
    }
    LedgerPage cardPage(const QString& asset, const CardPrintSettings& s, int period = 0) {
        CardPrintJob job(*db, s, {{period, asset}});
        return job.page(0);
    }
    int p = 1;
    int bought_ = 0;
};

TEST_F(CardPrint, SelectionFollowsThePeriodStateAndTheFilters) {
    add("A01");
    add("A02", 2);  // retired
    add("A03", 1, 3, {{QStringLiteral("01"), 60}, {QStringLiteral("02"), 40}});
    add("B01", 0);  // added this period, not in the books yet
    // The mark of an addition of the period on an opening card: no road
    // gives an opening card that mark.
    ASSERT_TRUE(db->exec("UPDATE FABal SET FService = 1 WHERE FAssetID = 'B01'").ok());
    enableSet();
    // Status 5 (leased in) is no status an opening card offers.
    ASSERT_TRUE(db->exec("UPDATE FABal SET FStatus = 5 WHERE FAssetID = 'A03'").ok());
    // Two periods closed: the rows of period 3 are read for the end of
    // period 2 as a past one.
    closePeriod();
    closePeriod();

    CardSelection end;
    end.period = p;
    end.currentPeriod = p;
    CardSelection none = end;
    none.incNormal = false;
    CardSelection retired = end;
    retired.incRetired = true;
    CardSelection past = end;
    past.period = p + 1;  // any period other than the current one reads n + 1
    CardSelection start = end;
    start.periodEnd = false;
    CardSelection service = start;
    service.incService = true;
    CardSelection dept = retired;
    dept.deptId = QStringLiteral("02");
    CardSelection dept1 = retired;
    dept1.deptId = QStringLiteral("01");
    CardSelection from = retired;
    from.fromCode = QStringLiteral("A02");
    CardSelection to = retired;
    to.toCode = QStringLiteral(" A02 ");
    CardSelection both = retired;
    both.fromCode = QStringLiteral("A02");
    both.toCode = QStringLiteral("A03");
    CardSelection group = retired;
    group.groupId = 3;
    CardSelection status = retired;
    status.status = 5;
    CardSelection post = retired;
    post.post = 3;  // 退役
    CardSelection quoted = retired;
    quoted.fromCode = QStringLiteral("A' OR '1'='1");
    quoted.toCode = QStringLiteral("A' OR '1'='1");

    const struct {
        const char* name;
        CardSelection s;
        QStringList expected;
    } cases[] = {
        {"end of the current period, in the books", end, {"A01:0", "A03:0"}},
        {"neither in the books nor retired", none, {}},
        {"with the retired", retired, {"A01:0", "A02:0", "A03:0"}},
        {"end of another period", past, {QStringLiteral("A01:%1").arg(p + 2), QStringLiteral("A03:%1").arg(p + 2)}},
        {"start of the period", start, {QStringLiteral("A01:%1").arg(p), QStringLiteral("A03:%1").arg(p)}},
        {"start with the added ones",
         service,
         {QStringLiteral("A01:%1").arg(p), QStringLiteral("A03:%1").arg(p), QStringLiteral("B01:%1").arg(p)}},
        {"department of a split asset, once", dept, {"A03:0"}},
        {"department", dept1, {"A01:0", "A02:0", "A03:0"}},
        {"only a start code", from, {"A02:0", "A03:0"}},
        {"only an end code", to, {"A01:0", "A02:0"}},
        {"both ends included", both, {"A02:0", "A03:0"}},
        {"category", group, {"A03:0"}},
        {"state of use", status, {"A03:0"}},
        {"posting state", post, {"A02:0"}},
        {"a quote in a code is a literal", quoted, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(c.s), c.expected) << c.name;
}

// A card shows the asset as the state it is printed for: the departments of
// the balance row it is drawn from, and no asset that came in after that
// state (an asset in use before its entry is in the books from its
// addition on).
TEST_F(CardPrint, TheCardsOfAStateHoldWhatThatStateHeld) {
    setPref("fCheckVch", false);
    add("A01");
    enableSet();
    readChangeContext();
    // A01 moved to 二车间 by a posted other change; N1 added in use.
    AssetChangeRecord o;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, ChangeKind{ChangeMode::New, 2}, p, "A01", o));
    o.FChangeDate = QDate(2024, p, 20);
    o.FAssetAcID = cardAssetAccount;
    o.FMoreDept = false;
    o.FDeptObjID = "02";
    o.depts = {{"02", 100, 100}};
    const auto save = [&](std::vector<AssetChangeRecord> records, int type) {
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        ChangeBatch b = batchOf(std::move(records));
        return buildAndSave(b, ChangeMode::New, type);
    };
    ASSERT_TRUE(save({o}, 2)) << ui.prompts().join("|").toStdString();
    addChartAccount("2202", u("应付账款"), 0);
    auto payable = SaveChangeMethod(*db, 0, 0, u("赊购"), "2202", QString(), u("赊购"));
    ASSERT_TRUE(payable.ok() && payable->saved);
    readChangeContext();
    const int method = payable->id;
    const auto inUse = [&](const char* id) {
        AssetChangeRecord r = additionOf(QString::fromLatin1(id), "3000", method, 2);
        r.FChangeDate = QDate(2024, currentPeriod(), 20);
        r.FUseBeforeService = true;
        r.FBeginUseDate = QDate(2023, 6, 1);
        return r;
    };
    ASSERT_TRUE(save({inUse("N1")}, 0)) << ui.prompts().join("|").toStdString();
    postAll();

    CardSelection start;
    start.period = p;
    start.currentPeriod = p;
    start.periodEnd = false;
    EXPECT_EQ(ids(start), QStringList({QStringLiteral("A01:%1").arg(p)}));
    // The end of the period: the department it ends with, on both roads.
    CardPrintSettings s = settings();
    EXPECT_TRUE(cardPage("A01", s).allTexts().contains(u("二车间"))) << cardPage("A01", s).allTexts().join('|').toStdString();
    NoteCardRecord record;
    ASSERT_TRUE(*BuildNoteCardRecord(*db, s, {0, QStringLiteral("A01")}, record));
    bool named = false;
    for (const QString& t : record.texts)
        named = named || t.contains(u("二车间"));
    EXPECT_TRUE(named);
    // Its start: the department it began with.
    s.periodEnd = false;
    EXPECT_TRUE(cardPage("A01", s, p).allTexts().contains(u("一车间")));

    // The period closed and N2 added in use in the next one: the end of the
    // past period has A01 in 二车间 and N1, not N2.
    closePeriod();
    readChangeContext();
    ASSERT_TRUE(save({inUse("N2")}, 0)) << ui.prompts().join("|").toStdString();
    postAll();
    CardSelection past;
    past.period = p;
    past.currentPeriod = p + 1;
    EXPECT_EQ(ids(past), QStringList({QStringLiteral("A01:%1").arg(p + 1), QStringLiteral("N1:%1").arg(p + 1)}));
    s.periodEnd = true;
    EXPECT_TRUE(cardPage("A01", s, p + 1).allTexts().contains(u("二车间")));
}

// The end of a past period is the next period's opening: the depreciation
// of that next period, booked and not yet posted, is not in it.
TEST_F(CardPrint, TheEndOfAPastPeriodLeavesOutTheNextPeriodsDepreciation) {
    add("A01", 1, 2, {{QStringLiteral("01"), 100}}, [](test::AssetPlan& a) { a.accum = "1000"; });
    enableSet();
    closePeriod();
    ASSERT_EQ(RunDepreciation(*db, {}).end, RunEnd::Booked) << ui.prompts().join("|").toStdString();
    CardPrintSettings s = settings();
    s.periodEnd = true;
    s.deprPosted = IsDepreciationVoucherPosted(*db, -1);
    ASSERT_FALSE(s.deprPosted);
    // The end of period p: 12,000 less the 1,000 it closed with.
    const QStringList past = cardPage("A01", s, p + 1).allTexts();
    EXPECT_TRUE(past.contains(u("1,000.00"))) << past.join('|').toStdString();
    EXPECT_TRUE(past.contains(u("11,000.00"))) << past.join('|').toStdString();
    NoteCardRecord record;
    ASSERT_TRUE(*BuildNoteCardRecord(*db, s, {p + 1, QStringLiteral("A01")}, record));
    EXPECT_EQ(record.texts[23], u("1,000.00"));
    // The end of the current period takes the booked depreciation in.
    s.period = p + 1;
    const QStringList current = cardPage("A01", s, 0).allTexts();
    EXPECT_TRUE(current.contains(u("1,200.00"))) << current.join('|').toStdString();
}

TEST_F(CardPrint, CodeListsAndServiceLife) {
    EXPECT_EQ(CardStatusText(5), u("融资性租入"));
    EXPECT_EQ(CardStatusText(0), u("未知"));
    EXPECT_EQ(CardStatusText(6), u("未知"));
    EXPECT_EQ(CardPostText(2), u("退役"));
    EXPECT_EQ(CardPostText(3), u("未知"));
    EXPECT_EQ(CardMethodText(3), u("双倍余额递减法"));
    EXPECT_EQ(CardMethodText(7), QString());
    const struct {
        int method;
        double life;
        int periods;
        const char* text;
    } lives[] = {
        {1, 62, 12, "5 年2 期"}, {1, 60, 12, "5 年"}, {1, 6, 12, "6 期"}, {3, 13, 13, "1 年"},
        {2, 50000, 12, "50000 小时"}, {1, 0, 12, ""},
    };
    for (const auto& l : lives)
        EXPECT_EQ(CardLifeText(l.method, l.life, u("小时"), l.periods), u(l.text)) << l.life;
    EXPECT_EQ(CardDateText(QDate(2024, 3, 5)), u("   2024年03月05日"));
    EXPECT_EQ(CardDateText(QDate()), QString());
}

TEST_F(CardPrint, TheCardPageShowsTheCardItsSplitsAndFigures) {
    add("A01", 1, 2, {{QStringLiteral("01"), 60}, {QStringLiteral("02"), 40}}, [](test::AssetPlan& a) {
        a.name = u("车床");
        a.location = u("一号库");
    });
    // The same card with a remark.
    add("A02", 1, 2, {{QStringLiteral("01"), 100}}, [](test::AssetPlan& a) { a.remark = u("大修过"); });
    enableSet();
    // Round figures of every kind on one page, status 5 among them (no
    // status an opening card offers): a state no run gives at once.
    ASSERT_TRUE(db->exec("UPDATE FABal SET FStatus = 5, FDepr = ?, FAccumDepr = ?, FDevalue = ?, "
                         "FAccumDevalue = ?, FSalVage = ? WHERE FAssetID = 'A01'",
                         {Money::units(100), Money::units(1000), 50.0, 200.0, Money::units(300)})
                    .ok());
    CardPrintSettings s = settings();
    s.deprPosted = true;
    LedgerPage page = cardPage("A01", s);
    const QStringList texts = page.allTexts();
    for (const char* t : {"测试公司", "固定资产卡片", "会计期间: 2024年1期   (期末状态)", "代码", "A01", "车床", "机器设备",
                          "一号库", "融资性租入", "一车间 60%...", "平均年限法", "5 年", "12,000.00", "1,000.00",
                          "200.00", "10,800.00", "100.00", "300.00", "   2023年06月01日", "购入", "已入账"})
        EXPECT_TRUE(texts.contains(u(t))) << t;
    // The remark is empty: the department list with its shares takes its
    // place; the accounts carry no shares and stay out.
    bool remark = false;
    for (const QString& t : texts)
        if (t.startsWith(u("备注：")))
            remark = t.contains(u("使用部门: 一车间 60%  /  二车间 40%")) && !t.contains(u("折旧费用科目"));
    EXPECT_TRUE(remark) << texts.join('|').toStdString();

    // At the period end with the depreciation voucher not posted, this
    // period's depreciation and impairment count.
    s.deprPosted = false;
    const QStringList unposted = cardPage("A01", s).allTexts();
    EXPECT_TRUE(unposted.contains(u("1,100.00")));  // 1000 + 100
    EXPECT_TRUE(unposted.contains(u("250.00")));    // 200 + 50
    EXPECT_TRUE(unposted.contains(u("10,650.00"))); // 12000 - 1000 - 200 - 50 - 100
    s.periodEnd = false;
    EXPECT_TRUE(cardPage("A01", s).allTexts().contains(u("10,800.00")));

    // A remark replaces the lists.
    for (const QString& t : cardPage("A02", s).allTexts()) {
        if (t.startsWith(u("备注："))) {
            EXPECT_EQ(t.trimmed(), u("备注：大修过"));
        }
    }

    // An asset added in the period shows zeros for its four amounts (the
    // mark set on the opening card, which no road gives it).
    ASSERT_TRUE(db->exec("UPDATE FABal SET FService = 1 WHERE FAssetID = 'A01'").ok());
    const QStringList service = cardPage("A01", s).allTexts();
    EXPECT_EQ(service.count(u("0.00")), 4);
    EXPECT_EQ(service.count(u("12,000.00")), 1);  // the entry currency's row only
}

TEST_F(CardPrint, MissingRowsLeaveTheHeadOrABlankPage) {
    add("A01");
    enableSet();
    CardPrintSettings s = settings();
    // No balance row for the page's period: head, grid, row 0 and the label
    // of row 1.
    const LedgerPage partial = cardPage("A01", s, 9);
    EXPECT_TRUE(partial.allTexts().contains(u("A01")));
    EXPECT_TRUE(partial.allTexts().contains(u("类别")));
    EXPECT_FALSE(partial.allTexts().contains(u("型号")));
    EXPECT_GT(partial.lines.size(), 20u);
    // The card deleted after the set-up: a blank page.
    CardPrintJob job(*db, s, {{0, QStringLiteral("A01")}});
    // Another workstation's deletion between the selection and the page:
    // no road deletes the opening card of an enabled set.
    ASSERT_TRUE(db->exec("DELETE FROM FACard WHERE FAssetID = 'A01'").ok());
    const LedgerPage blank = job.page(0);
    EXPECT_TRUE(blank.texts.empty());
    EXPECT_TRUE(blank.lines.empty());
}

TEST_F(CardPrint, AccessoriesFollowTheCardAndContinuationPages) {
    add("A00");
    add("A26");
    add("A27");
    add("A71");
    enableSet();
    accessories("A26", 26);
    accessories("A27", 27);
    accessories("A71", 71);
    CardPrintSettings s = settings();
    s.printExtras = true;
    CardPrintJob job(*db, s,
                     {{0, QStringLiteral("A00")}, {0, QStringLiteral("A26")}, {0, QStringLiteral("A27")},
                      {0, QStringLiteral("A71")}});
    ASSERT_EQ(job.pageCount(), 1 + 1 + 2 + 3);
    const auto& pages = job.pages();
    EXPECT_EQ(pages[0].height, 10200);  // no accessories: twice the card
    EXPECT_EQ(pages[1].height, 5100 + 1000 + 300 * 26);
    EXPECT_EQ(pages[3].tag, 26);
    EXPECT_EQ(pages[3].height, 8000);
    EXPECT_EQ(pages[5].tag, 26);
    EXPECT_EQ(pages[6].tag, 70);

    EXPECT_FALSE(job.page(0).allTexts().contains(u("固定资产附属设备")));
    const QStringList all26 = job.page(1).allTexts();
    EXPECT_TRUE(all26.contains(u("附件1")));
    EXPECT_TRUE(all26.contains(u("附件26")));
    const QStringList card27 = job.page(2).allTexts();
    EXPECT_TRUE(card27.contains(u("附件26")));
    EXPECT_FALSE(card27.contains(u("附件27")));
    const QStringList more27 = job.page(3).allTexts();
    EXPECT_TRUE(more27.contains(u("附件27")));
    EXPECT_FALSE(more27.contains(u("附件26")));
    EXPECT_TRUE(more27.contains(u("270.00")));
    EXPECT_FALSE(more27.contains(u("代码")));
    const QStringList first71 = job.page(5).allTexts();
    EXPECT_TRUE(first71.contains(u("附件27")) && first71.contains(u("附件70")) && !first71.contains(u("附件71")));
    const QStringList last71 = job.page(6).allTexts();
    EXPECT_TRUE(last71.contains(u("附件71")) && !last71.contains(u("附件70")));
}

TEST_F(CardPrint, TextsThatCannotShrinkEndTheirCell) {
    add("A01", 1, 2, {{QStringLiteral("01"), 100}}, [](test::AssetPlan& a) { a.location = u("一号库房东侧"); });
    enableSet();
    CardPrintSettings s = settings();
    // Columns so narrow that not one character fits a fitted cell or a
    // remark line: the page still ends, without those texts.
    for (int k = 13; k <= 18; ++k)
        s.layout[std::size_t(k)] = 10;
    const LedgerPage page = cardPage("A01", s);
    EXPECT_FALSE(page.allTexts().contains(u("一号库房东侧")));
    for (const QString& t : page.allTexts())
        EXPECT_FALSE(t.startsWith(u("备注"))) << t.toStdString();
    // Positions beyond 16 bits stay where they belong.
    s = settings();
    s.layout[6] = 30000;
    s.layout[9] = 20000;
    CardPrintJob far(*db, s, {{0, QStringLiteral("A01")}});
    const LedgerPage low = far.page(0);
    const LedgerPageText* code = low.findText(u("代码"));
    ASSERT_NE(code, nullptr);
    EXPECT_GT(code->rect.top(), 50000);
}

// ---- the dialog -------------------------------------------------------------------

class CardDialog : public CardPrint {
protected:
    void SetUp() override {
        CardPrint::SetUp();
        if (HasFatalFailure())
            return;
        previous = InstallLedgerPrintHost(&host);
    }
    void TearDown() override {
        InstallLedgerPrintHost(previous);
        CardPrint::TearDown();
    }
    // The options of the asset list the dialog is opened from, as the
    // chooser confirmed them.
    FAReportOptions chooser() {
        dlgFARptFilter& d = FAReportLauncher::filter();
        d.selectReport(0);
        d.lstPeriodList->setCurrentIndex(p - 1);
        d.optPeriodEnd->setChecked(true);
        return d.options();
    }
    test::RecordingPrintHost host;
    LedgerPrintHost* previous = nullptr;
};

TEST_F(CardDialog, PlainRoadPrintsTheSelectionAndSaysWhenNothingMatches) {
    add("A01");
    add("A02");
    enableSet();
    const FAReportOptions listed = chooser();
    dlgPrintFACard w(*db, listed);
    EXPECT_EQ(w.windowTitle(), u("固定资产卡片打印"));
    EXPECT_FALSE(w.chkUseNotePrint->isEnabled());  // type 026 not in use
    EXPECT_EQ(w.lstStatus->itemText(5), u("融资性租入"));
    EXPECT_EQ(w.lstFAGroup->currentText(), u("(全部)"));

    w.btnPrintPreview->click();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join('|').toStdString();
    ASSERT_EQ(host.actions.size(), 1u);
    EXPECT_EQ(host.actions[0], PrintAction::Preview);
    ASSERT_EQ(host.pages.size(), 2u);
    EXPECT_TRUE(host.pages[1].allTexts().contains(u("A02")));

    // The list's options are what counts: with neither state listed the
    // selection takes nothing, and the dialog stays for another run.
    FAReportOptions none = listed;
    none.incNormal = false;
    {
        dlgPrintFACard nothing(*db, none);
        host.actions.clear();
        nothing.btnPrint->click();
        EXPECT_EQ(ui.prompts(), QStringList{u("没有适合条件的固定资产卡片！")});
        EXPECT_TRUE(host.actions.empty());
    }

    ui.clearRecords();
    w.txtFAIDFrom->setText(QStringLiteral("A02"));
    w.btnPrint->click();
    ASSERT_EQ(host.actions.size(), 1u);
    EXPECT_EQ(host.actions[0], PrintAction::MenuPrint);
    ASSERT_TRUE(w.job());
    EXPECT_EQ(w.job()->pageCount(), 1);
}

TEST_F(CardDialog, PrePrintedRoadAnswersThePlaceholders) {
    add("A01");
    add("A02", 1, 99);  // its category is gone
    // A change method deleted under the card, as an older build let it be.
    ASSERT_TRUE(db->exec("UPDATE FACard SET FAlterID = 42 WHERE FAssetID = 'A02'").ok());
    enableSet();
    note::NoteLayout l;
    l.name = u("固定资产卡片");
    l.typeCode = QStringLiteral("026");
    auto field = [&](const char* name, double y) {
        note::NoteObject o;
        o.name = QString::fromLatin1(name);
        o.x = 100;
        o.y = y;
        o.w = 900;
        o.h = 50;
        l.objects.push_back(o);
    };
    field("fassetid", 100);
    field("FType", 160);
    field("FUseCase", 220);
    field("FRemain", 280);
    field("FNoSuchField", 340);
    field("FPERIOD", 400);
    const QString file = path("card.ndf");
    ASSERT_TRUE(note::WriteNoteLayoutFile(file, l).ok());
    ASSERT_TRUE(voucher::RegisterNoteFile(*db, u("固定资产卡片"), file, u("卡片")));
    // The type's layout chosen as the note print setup's list stores it.
    ASSERT_TRUE(db->exec("UPDATE GLNoteType SET FInUse = 1, FNotePrintID = (SELECT FID FROM GLNoteFile WHERE FName = ?) "
                         "WHERE FCode = '026'",
                         {u("卡片")})
                    .ok());
    dlgPrintFACard w(*db, chooser());
    ASSERT_TRUE(w.chkUseNotePrint->isEnabled());
    EXPECT_TRUE(w.chkUseNotePrint->isChecked());
    w.btnPrintPreview->click();
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join('|').toStdString();
    ASSERT_EQ(w.notePrinter().pageCount(), 2);
    const note::LaidOutNote first = w.notePrinter().layoutNote(0);
    EXPECT_EQ(first.field("fassetid"), QStringLiteral("A01"));
    EXPECT_EQ(first.field("FType"), u("机器设备"));
    EXPECT_EQ(first.field("FUseCase"), u("使用中"));
    EXPECT_EQ(first.field("FRemain"), u("12,000.00"));
    EXPECT_EQ(first.field("FNoSuchField"), u("FNoSuchField"));
    EXPECT_EQ(first.field("FPERIOD"), QStringLiteral("2024") + u("年") + QString::number(p) + u("期 "));
    // A card without category or change method still prints.
    const note::LaidOutNote second = w.notePrinter().layoutNote(1);
    EXPECT_EQ(second.field("fassetid"), QStringLiteral("A02"));
    EXPECT_EQ(second.field("FType"), QString());

    // The layout moved away after its registration.
    ASSERT_TRUE(QFile::remove(file));
    ui.clearRecords();
    w.btnPrintPreview->click();
    EXPECT_EQ(ui.prompts(), QStringList{u("套打文件: ") + file + u(" 不存在，请重新设置！")});
}

}  // namespace
}  // namespace qb::assets
