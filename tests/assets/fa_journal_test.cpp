// The change-document journal: its query and row texts, its filter dialog,
// the window's states and the commands on the documents.
#include "tests/assets/change_fixture.h"
#include "tests/support/query_rows.h"
#include "tests/support/second_workstation.h"

#include "admin/admin_globals.h"
#include "assets/asset_documents.h"
#include "assets/changedoc/change_load.h"
#include "assets/changedoc/change_save.h"
#include "assets/changedoc/change_voucher.h"
#include "assets/code_tables.h"
#include "assets/depreciation_run.h"
#include "assets/journal/dlgFAJnlFilter.h"
#include "assets/journal/frmFABatchChange.h"
#include "assets/journal/frmFAJournal.h"
#include "assets/journal/journal_batch.h"
#include "assets/journal/journal_rows.h"
#include "basedata/condition_rows.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/form_helpers.h"
#include "db/current_db.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include "platform/entry_form/date_box.h"
#include <QLineEdit>
#include "db/glpref.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;
using test::m;

namespace MsgResult = common::MsgResult;

class FAJournals : public test::ChangeDocumentFixture {
protected:
    void SetUp() override {
        ChangeDocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        previousOpener = InstallChangeDocumentOpener([this](Db&, QWidget*) {
            opened.push_back({voucher::FAChangeMode, FAChangeToOpen.FPeriod, FAChangeToOpen.type,
                              FAChangeToOpen.number});
        });
    }
    void TearDown() override {
        InstallChangeDocumentOpener(previousOpener);
        admin::DriftRegime = false;
        ChangeDocumentFixture::TearDown();
    }

    // Builds the document's voucher and saves it, as the window's OK does.
    bool save(ChangeBatch b, int mode, int type, FAChangeKey key = {}) {
        voucher::SharedVoucherHeader = {};
        voucher::SharedVoucherEntries.clear();
        return buildAndSave(b, mode, type, key);
    }
    bool saveAddition(std::vector<QString> ids) {
        std::vector<AssetChangeRecord> records;
        for (const QString& id : ids)
            records.push_back(addition(id));
        return save(batchOf(records), 1, 0);
    }
    bool saveOther(const QString& id, double life, int status = 0) { return saveOtherChange(id, life, status); }
    void addPlan(const QString& id, const char* cost = "5000", const char* accum = "1200") {
        test::AssetPlan plan;
        plan.id = id;
        plan.cost = cost;
        plan.accum = accum;
        plan.post = 0;
        addAsset(plan);
    }
    std::vector<JournalLine> lines(int viewPeriod = 0, const basedata::BoundSql& filter = {}) {
        auto r = ReadJournalLines(*db, BuildJournalQuery(viewPeriod, QString(), {}, filter.sql, filter.params));
        EXPECT_TRUE(r.ok());
        return r ? *r : std::vector<JournalLine>();
    }
    const JournalLine* lineOf(const std::vector<JournalLine>& all, const QString& id, int type) {
        for (const JournalLine& l : all)
            if (l.assetId == id && l.type == type)
                return &l;
        return nullptr;
    }

    struct Opened {
        int mode, period, type, number;
    };
    std::vector<Opened> opened;
    ChangeDocumentOpener previousOpener;
};

// ---- query and row texts ----------------------------------------------------------------------

TEST_F(FAJournals, ADocumentIsListedWithAllItsLinesAndTheirCells) {
    ASSERT_TRUE(saveAddition({"N1", "N2", "N3"})) << ui.prompts().join("|").toStdString();
    auto all = lines();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(ContinuesDocument(all, 0));
    EXPECT_TRUE(ContinuesDocument(all, 1));
    EXPECT_FALSE(ContinuesDocument(all, 2));
    // A condition met by one line lists the whole document.
    const basedata::BoundSql one{QStringLiteral(" And ( FAVch.FAssetID = ? ) "), {QStringLiteral("N2")}};
    EXPECT_EQ(lines(0, one).size(), 3u);
    // Unposted documents only in entry mode; the view lists the posted.
    EXPECT_TRUE(lines(period).empty());
    postAll();
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(lines(period).size(), 3u);
    EXPECT_TRUE(lines(period + 1).empty());

    JournalRowTexts texts(*db, true);
    const auto c = texts.cells(all[0]);
    EXPECT_EQ(c[6], "2024/01/20");
    EXPECT_EQ(c[7], u("增加：购入"));
    EXPECT_EQ(c[8], "1");
    EXPECT_FALSE(c[9].isEmpty());
    EXPECT_EQ(c[10], "N1");
    EXPECT_EQ(c[11], u("车床N1"));
    EXPECT_EQ(c[12], u("购入固定资产"));
    EXPECT_EQ(c[16], "12000");
    EXPECT_EQ(c[17], "");
    EXPECT_EQ(c[23], "60");
    EXPECT_EQ(c[24], u("平均年限法"));
    EXPECT_EQ(c[25], u("机器"));
    EXPECT_EQ(c[26], u("使用中"));
    EXPECT_EQ(c[27], u("一车间"));
    EXPECT_EQ(c[28], "5591");
    // Without its voucher the number and summary cells are empty: a set
    // that lost the voucher under its document (no road deletes one alone).
    ASSERT_TRUE(db->exec("DELETE FROM GLVch").ok());
    JournalRowTexts again(*db, true);
    const auto d = again.cells(all[0]);
    EXPECT_EQ(d[9], "");
    EXPECT_EQ(d[12], "");
}

TEST_F(FAJournals, AmountsShowAsMagnitudesOnTheirSides) {
    addPlan("R1");
    ASSERT_TRUE(saveReduction("R1")) << ui.prompts().join("|").toStdString();
    addPlan("O1", "12000", "0");
    enableSet();
    ASSERT_TRUE(saveOther("O1", 12)) << ui.prompts().join("|").toStdString();
    const auto all = lines();
    const JournalLine* red = lineOf(all, "R1", 10);
    const JournalLine* other = lineOf(all, "O1", 2);
    ASSERT_TRUE(red && other);
    JournalRowTexts texts(*db, true);
    const auto r = texts.cells(*red);
    EXPECT_EQ(r[7], u("减少：出售"));
    EXPECT_EQ(r[16], "");
    EXPECT_EQ(r[17], "5000");
    EXPECT_EQ(r[18], "1200");
    EXPECT_EQ(r[19], "");
    for (int i = 24; i < 32; ++i)
        EXPECT_EQ(r[size_t(i)], "") << i + 1;
    const auto o = texts.cells(*other);
    EXPECT_EQ(o[23], "+12");
    // The life alone changed: the after-change cells stay empty.
    for (int i = 24; i < 30; ++i)
        EXPECT_EQ(o[size_t(i)], "") << i + 1;
    // A department split that differs from the balance, and a missing
    // balance row: rows of a damaged document and set, no save writes them.
    ASSERT_TRUE(db->exec("UPDATE FAVchDept SET FRate = 40 WHERE FType = 2").ok());
    ASSERT_TRUE(db->exec("INSERT INTO FAVchDept (FPeriod, FType, FTypeNum, FAssetID, FDeptID, FRate) "
                         "SELECT FPeriod, FType, FTypeNum, FAssetID, '02', 60 FROM FAVch WHERE FType = 2")
                    .ok());
    JournalRowTexts split(*db, true);
    const auto s = split.cells(*other);
    EXPECT_EQ(s[27], u("一车间 40%  /  二车间 60%"));
    EXPECT_EQ(s[24], "");
    ASSERT_TRUE(db->exec("DELETE FROM FABal WHERE FAssetID = 'O1'").ok());
    JournalRowTexts noBalance(*db, true);
    const auto n = noBalance.cells(*other);
    EXPECT_EQ(n[24], u("平均年限法"));
    EXPECT_EQ(n[26], u("使用中"));
}

TEST_F(FAJournals, WholeUnitsWhenVouchersKeepNoDecimals) {
    JournalLine l;
    l.type = 0;
    l.orgVal = m("1234.50");
    l.accumDepr = m("-500");
    EXPECT_EQ(JournalRowTexts(*db, false).cells(l)[16], "1235");
    EXPECT_EQ(JournalRowTexts(*db, true).cells(l)[16], "1234.5");
    EXPECT_EQ(JournalRowTexts(*db, true).cells(l)[18], "500");
    l.accumDepr = m("500");
    EXPECT_EQ(JournalRowTexts(*db, true).cells(l)[19], "500");
    l.type = 2;
    l.life = 500;
    l.deprMethod = 2;
    l.assetId = "W1";
    test::AssetPlan w;
    w.id = "W1";
    w.method = 2;
    w.life = 1000;
    w.jobUnit = u("小时");
    addAsset(w);
    EXPECT_EQ(JournalRowTexts(*db, true).cells(l)[23], u("+500小时"));
}

// ---- the filter -------------------------------------------------------------------------------

TEST_F(FAJournals, TheFilterChecksValuesAndBindsThem) {
    ASSERT_TRUE(saveAddition({"N1"}));
    addPlan("R1");
    enableSet();
    ASSERT_TRUE(saveReduction("R1"));
    dlgFAJnlFilter dialog(*db);
    EXPECT_TRUE(dialog.sqlWhere().isEmpty());
    auto* rows = dialog.conditionRows();
    // 凭证号 "abc" is refused; 为空值 needs no value.
    rows->setRow(0, 4, conditions::Equal, "abc");
    ui.clearRecords();
    dialog.ok();
    EXPECT_EQ(ui.lastBox().prompt, u("请输入一个数值。"));
    EXPECT_NE(dialog.tag(), "OK");
    rows->setRow(0, 4, conditions::IsNull, QString());
    dialog.ok();
    EXPECT_EQ(dialog.tag(), "OK");

    const auto count = [&] { return lines(0, dialog.sqlWhere()).size(); };
    // 变动类型 等于 10—减少 compares the number 10.
    rows->clearAll();
    rows->setRow(0, 6, conditions::Equal, u("10—减少"));
    EXPECT_EQ(count(), 1u);
    // 日期 大于或等于 compares dates.
    rows->setRow(0, 1, conditions::GreaterOrEqual, "2024-01-20");
    EXPECT_EQ(count(), 2u);
    rows->setRow(0, 1, conditions::GreaterOrEqual, "2024-01-21");
    EXPECT_EQ(count(), 0u);
    // 不等于 on a text field also matches Null (an unchecked document's).
    ASSERT_EQ(test::VoucherStoreFixture::count("SELECT COUNT(*) FROM FAVch WHERE FChecker IS NULL"), 2);
    rows->setRow(0, 16, conditions::NotEqual, "nobody");
    EXPECT_EQ(count(), 2u);
    // 摘要 包含 finds the documents whose voucher summary holds the word.
    rows->setRow(0, 5, conditions::Contains, u("出售"));
    EXPECT_EQ(count(), 1u);
    // A quote is a value, not SQL.
    rows->setRow(0, 8, conditions::Equal, "N1' OR '1'='1");
    EXPECT_EQ(count(), 0u);
}

// A filter left with 取消 changes nothing: 刷新 and the next showing keep
// the conditions last confirmed.
TEST_F(FAJournals, ACancelledFilterLeavesTheConfirmedConditions) {
    ASSERT_TRUE(saveAddition({"N1"}));
    ASSERT_TRUE(saveAddition({"N2"}));
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    ASSERT_EQ(w.lines().size(), 2u);
    dlgFAJnlFilter* dialog = &w.filterDialog();
    auto* rows = dialog->conditionRows();
    const auto answer = [&](int field, const QString& value, bool confirm) {
        QTimer::singleShot(0, [=] {
            rows->setRow(0, field, conditions::Equal, value);
            if (confirm)
                dialog->ok();
            else
                dialog->cancel();
        });
        ASSERT_TRUE(w.runCommand("Filter"));
    };
    answer(8, "N1", true);
    ASSERT_EQ(w.lines().size(), 1u);
    EXPECT_EQ(w.lines()[0].assetId, "N1");
    answer(8, "N2", false);
    EXPECT_EQ(w.lines()[0].assetId, "N1");
    ASSERT_TRUE(w.runCommand("Refresh"));
    ASSERT_EQ(w.lines().size(), 1u);
    EXPECT_EQ(w.lines()[0].assetId, "N1");
    EXPECT_EQ(rows->valueBox(0)->text(), "N1");
    // A cancel before any 确定 leaves the journal unfiltered.
    frmFAJournal fresh(*db, "FAEntry");
    auto* freshRows = fresh.filterDialog().conditionRows();
    QTimer::singleShot(0, [&] {
        freshRows->setRow(0, 8, conditions::Equal, "N2");
        fresh.filterDialog().cancel();
    });
    ASSERT_TRUE(fresh.runCommand("Filter"));
    ASSERT_TRUE(fresh.runCommand("Refresh"));
    EXPECT_EQ(fresh.lines().size(), 2u);
    EXPECT_TRUE(fresh.filterDialog().sqlWhere().isEmpty());
}

// ---- the window -------------------------------------------------------------------------------

TEST_F(FAJournals, AnEmptyJournalShowsItsHeadingsWithTheCommandsOff) {
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    EXPECT_EQ(w.grid().rows(), 2);
    EXPECT_TRUE(w.rowText(1).startsWith(u("|||审核|过账|")));
    for (const char* tool : {"Print", "PrintPre", "Export", "Find", "FindNext", "View", "Modify", "Check", "Delete"})
        EXPECT_FALSE(w.toolEnabled(QString::fromLatin1(tool))) << tool;
    EXPECT_TRUE(w.toolEnabled("AlterIncrease"));
    EXPECT_FALSE(w.periodList()->isVisibleTo(&w));
    // The view mode offers no document command.
    frmFAJournal v(*db, "FAView");
    v.RefreshJournal();
    EXPECT_FALSE(v.toolEnabled("AlterIncrease"));
    EXPECT_TRUE(v.periodList()->isVisibleTo(&v));
    RegisterAssetCommands();
    EXPECT_TRUE(common::FindNavigatorCommand("mnuWFAVchEntry"));
    EXPECT_TRUE(common::FindNavigatorCommand("mnuWFAVchView"));
}

TEST_F(FAJournals, TheDefaultLayoutHidesImpairmentUnderTheSmallRegime) {
    admin::DriftRegime = true;
    frmFAJournal w(*db, "FAEntry");
    w.resetColumnWidths();
    for (int c : {1, 2, 3, 21, 22, 31, 32})
        EXPECT_TRUE(w.grid().colHidden(c)) << c;
    EXPECT_FALSE(w.grid().colHidden(20));
    admin::DriftRegime = false;
    w.resetColumnWidths();
    EXPECT_FALSE(w.grid().colHidden(21));
}

TEST_F(FAJournals, TheDefaultLayoutFitsEveryHeadingAndTheLongestMethod) {
    auto method = SaveChangeMethod(*db, 0, 0, u("投资者投入转入资产"), QString(), QString(), u("投资者投入转入资产"));
    ASSERT_TRUE(method.ok() && method->saved);
    frmFAJournal w(*db, "FAEntry");
    w.resetColumnWidths();
    const LedgerGrid& g = w.grid();
    const QFontMetricsF metrics(g.bodyFont());
    auto fits = [&](int col, const QString& text) {
        const double px = g.colWidth(col) * g.logicalDpiX() / 1440.0;
        return px >= metrics.horizontalAdvance(text);
    };
    const QStringList lower = u(kFAJournalHeading2).split(QLatin1Char('|'));
    for (int c = 4; c <= kFAJournalCols; ++c)
        EXPECT_TRUE(fits(c, lower.value(c - 1))) << c;
    for (const char* heading : {"固定资产代码", "固定资产名称", "预计净残值变化", "预计使用期间数"}) {
        const int c = u(kFAJournalHeading1).split(QLatin1Char('|')).indexOf(u(heading) + QLatin1Char('$')) + 1;
        ASSERT_GT(c, 0) << heading;
        EXPECT_TRUE(fits(c, u(heading))) << heading;
    }
    EXPECT_TRUE(fits(8, u("增加：投资者投入转入资产")));
}

TEST_F(FAJournals, RowsAndTheCurrentRowAcrossARefresh) {
    ASSERT_TRUE(saveAddition({"N1", "N2", "N3"}));
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    ASSERT_EQ(w.grid().rows(), 5);
    EXPECT_TRUE(w.rowContinues(3));
    EXPECT_FALSE(w.rowContinues(5));
    EXPECT_TRUE(w.toolEnabled("Modify"));
    w.grid().setCurrentRow(4);
    w.RefreshJournal();
    EXPECT_EQ(w.grid().currentRow(), 4);
    // The last row is not kept: the first data row becomes current.
    w.grid().setCurrentRow(5);
    w.RefreshJournal();
    EXPECT_EQ(w.grid().currentRow(), 3);
}

TEST_F(FAJournals, ARefreshAskedWhileInactiveWaitsForTheNextActivation) {
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    ASSERT_TRUE(saveAddition({"N1"}));
    // Asked twice while the window is not the active one.
    common::RefreshWindowByTag(QStringLiteral("FAEntry"));
    common::RefreshWindowByTag(QStringLiteral("FAEntry"));
    EXPECT_EQ(w.grid().rows(), 2);
    w.show();
    EXPECT_EQ(w.grid().rows(), 3);
}

// ---- commands ---------------------------------------------------------------------------------

// A change document is modal over the frame; when it closes the frame takes
// back the focus it had, and with none (the bar's tool buttons take none) it
// gave it to the navigator's first button, so the navigator came forward. The
// user is back in the change list in every case: a new document, a modified
// one, a viewed one.
TEST_F(FAJournals, ClosingADocumentReturnsToTheChangeList) {
    ASSERT_TRUE(saveAddition({"N1"}));
    QMdiArea area;
    area.resize(900, 600);
    auto* navigator = area.addSubWindow(new QWidget);
    auto* journal = new frmFAJournal(*db, "FAEntry");
    QMdiSubWindow* sub = area.addSubWindow(journal);
    area.show();
    journal->RefreshJournal();
    journal->grid().setCurrentRow(3);
    auto* navigatorButton = new QPushButton(navigator->widget());
    InstallChangeDocumentOpener([&](Db&, QWidget* parent) {
        EXPECT_EQ(parent, journal);
        opened.push_back({voucher::FAChangeMode, 0, 0, 0});
        area.setActiveSubWindow(navigator);
        navigatorButton->setFocus();
    });
    for (const char* tool : {"AlterIncrease", "AlterOther", "Modify", "View"}) {
        area.setActiveSubWindow(sub);
        // A tool button of the bar leaves the focus where it was: nowhere.
        if (QWidget* focus = area.focusWidget())
            focus->clearFocus();
        const size_t before = opened.size();
        ASSERT_TRUE(journal->runCommand(QString::fromLatin1(tool))) << tool;
        EXPECT_EQ(opened.size(), before + 1) << tool;
        EXPECT_EQ(area.activeSubWindow(), sub) << tool;
        // The list holds the focus, so the frame hands it back there when
        // it is activated again.
        EXPECT_EQ(area.focusWidget(), &journal->grid()) << tool;
    }
}

TEST_F(FAJournals, ModifyingACheckedDocumentAsksToViewIt) {
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(saveAddition({QStringLiteral("N%1").arg(i)}));
    ASSERT_GT(SetDocumentChecker(*db, FAChangeKey{ChangeMode::Check, period, 0, 5}, QStringLiteral("X"), true), 0);
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    w.grid().setCurrentRow(7);
    ASSERT_EQ(w.currentDocument()->number, 5);
    ui.answer(MsgResult::No);
    ASSERT_TRUE(w.runCommand("Modify"));
    EXPECT_EQ(ui.lastBox().prompt,
              common::WrapText(u("固定资产增加第5号资料已经过审核，必须先销章后才能修改。是否要查看此资料的内容？"), 34));
    EXPECT_TRUE(ui.lastBox().prompt.contains(QLatin1Char('\n')));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(lastLogState("H003011"), 2);
    ui.answer(MsgResult::Yes);
    ASSERT_TRUE(w.runCommand("Modify"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].mode, ChangeMode::View);
    EXPECT_EQ(opened[0].number, 5);
    EXPECT_EQ(lastLogState("H003011"), 3);
    // An unchecked one opens for modifying, once for one Enter; double-click
    // on another user's document opens it for viewing.
    w.grid().setCurrentRow(3);
    opened.clear();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&w.grid(), &enter);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back().mode, ChangeMode::Modify);
    // Prepared by another user: the name another user's save leaves.
    ASSERT_TRUE(db->exec("UPDATE FAVch SET FPreparer = ?", {u("另一人")}).ok());
    w.RefreshJournal();
    ASSERT_TRUE(w.runCommand("DoubleClick"));
    EXPECT_EQ(opened.back().mode, ChangeMode::View);
    // Check opens the window in check mode.
    ASSERT_TRUE(w.runCommand("Check"));
    EXPECT_EQ(opened.back().mode, ChangeMode::Check);
}

TEST_F(FAJournals, LaterPeriodReductionsAndOtherChangesAreRefused) {
    addPlan("R1");
    enableSet();
    ASSERT_TRUE(saveReduction("R1"));
    ASSERT_TRUE(saveAddition({"N1"}));
    // Both documents moved to a later period, as a set reverse-closed under
    // them by an older build holds them: no road leaves them there.
    ASSERT_TRUE(db->exec("UPDATE FAVch SET FPeriod = FPeriod + 1").ok());
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    ASSERT_EQ(w.grid().rows(), 4);
    int reduction = 0, addition = 0;
    for (int row = 3; row <= 4; ++row) {
        w.grid().setCurrentRow(row);
        (w.currentDocument()->type == 10 ? reduction : addition) = row;
    }
    w.grid().setCurrentRow(reduction);
    ui.clearRecords();
    ASSERT_TRUE(w.runCommand("Modify"));
    EXPECT_EQ(ui.lastBox().prompt, u("本期以后的“固定资产减少”资料不许修改。"));
    ASSERT_TRUE(w.runCommand("View"));
    EXPECT_EQ(ui.lastBox().prompt, u("本期以后的“固定资产减少”资料不许查看。"));
    ASSERT_TRUE(w.runCommand("Check"));
    EXPECT_EQ(ui.lastBox().prompt, u("本期以后的“固定资产减少”资料不许审核。"));
    EXPECT_EQ(lastLogState("H005058"), 2);
    EXPECT_TRUE(opened.empty());
    // An addition of a later period still opens.
    w.grid().setCurrentRow(addition);
    ASSERT_TRUE(w.runCommand("Modify"));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(FAJournals, DeletingAnOtherChangeTakesItsReductionAlong) {
    addPlan("O1", "12000", "0");
    enableSet();
    ASSERT_TRUE(saveOther("O1", 12));
    ASSERT_TRUE(saveReduction("O1")) << ui.prompts().join("|").toStdString();
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    ASSERT_EQ(w.grid().rows(), 4);
    for (int row = 3; row <= 4; ++row) {
        w.grid().setCurrentRow(row);
        if (w.currentDocument()->type == 2)
            break;
    }
    ui.answer(MsgResult::Yes);
    ASSERT_TRUE(w.runCommand("Delete"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch"), 0);
    EXPECT_EQ(w.grid().rows(), 2);
    EXPECT_EQ(lastLogState("H003012"), 3);
}

TEST_F(FAJournals, AVoucherThatMayNotGoKeepsTheDocument) {
    ASSERT_TRUE(saveAddition({"N1", "N2"}));
    // The vouchers checked apart from their documents, by another user in
    // the voucher journal (the check there refuses the preparer himself).
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FChecker = 'X'").ok());
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    const QString before = dump() + QString::number(count("SELECT COUNT(*) FROM FAVch"));
    // No at the question deletes nothing.
    ui.answer(MsgResult::No);
    ASSERT_TRUE(w.runCommand("Delete"));
    EXPECT_EQ(lastLogState("H003012"), 2);
    ui.answer(MsgResult::Yes);
    ASSERT_TRUE(w.runCommand("Delete"));
    EXPECT_EQ(dump() + QString::number(count("SELECT COUNT(*) FROM FAVch")), before);
    EXPECT_EQ(lastLogState("H003012"), 4);
    EXPECT_EQ(w.grid().rows(), 4);
}

constexpr char kSetVariable[] = "QB_FA_JOURNAL_WS2_SET";

// The other workstation: this program run again on the same file.  It logs
// on, deletes the first addition document and prints "WS2 <outcome>".
class OtherJournalWorkstation : public test::AdminFixture {};

TEST_F(OtherJournalWorkstation, DeletesTheFirstAddition) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the second-workstation test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    Db& other = *db::CurrentDb();
    const int period = int(other.scalar("SELECT FCurrPeriod FROM GLPref")->toInt());
    const bool deleted = DeleteAssetChangeDocument(other, period, 0, 1);
    std::printf("WS2 %s\n", deleted ? "deleted" : "refused");
    std::fflush(stdout);
}

// Another workstation deletes the document while the delete question is
// open: the answer Yes finds it gone, deletes nothing else and logs 4.
TEST_F(FAJournals, ADocumentDeletedElsewhereWhileTheQuestionIsOpen) {
    ASSERT_TRUE(saveAddition({"N1"}));
    ASSERT_TRUE(saveAddition({"N2"}));
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    w.grid().setCurrentRow(3);
    ASSERT_EQ(w.currentDocument()->number, 1);
    QString otherSaid;
    ui.whileBoxOpen([&](const QString& prompt) {
        if (!prompt.contains(u("是否确认删除")) || !otherSaid.isEmpty())
            return;
        otherSaid = test::RunSecondWorkstation("OtherJournalWorkstation.DeletesTheFirstAddition", kSetVariable, file);
    });
    ui.answer(MsgResult::Yes);
    ASSERT_TRUE(w.runCommand("Delete"));
    EXPECT_EQ(otherSaid, "deleted");
    EXPECT_EQ(lastLogState("H003012"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FAssetID = 'N2'"), 1);
}

TEST_F(FAJournals, FindStopsAtTheFirstMatchingRow) {
    ASSERT_TRUE(saveAddition({"N1"}));
    ASSERT_TRUE(saveAddition({"N2"}));
    frmFAJournal w(*db, "FAEntry");
    w.RefreshJournal();
    ASSERT_EQ(w.grid().rows(), 4);
    w.grid().setCurrentRow(3);
    // No condition: the next row is found at once.
    ASSERT_TRUE(w.runCommand("FindNext"));
    EXPECT_EQ(w.grid().currentRow(), 4);
    // At the end the question; No stops.
    ui.answer(MsgResult::No);
    ASSERT_TRUE(w.runCommand("FindNext"));
    EXPECT_EQ(QString(ui.lastBox().prompt).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')),
              u("已到记录末尾，没有找到指定条件的凭证，是否要从头开始查找？"));
}

}  // namespace
}  // namespace qb::assets

// ---- the batch change ---------------------------------------------------------------------------

namespace qb::assets {
namespace {

class FABatches : public FAJournals {
protected:
    static BatchConditions range(const QString& start, const QString& end) {
        BatchConditions c;
        c.startCode = start;
        c.endCode = end;
        return c;
    }
    static BatchConditions by(const QString& category, const QString& status = {}, const QString& dept = {}) {
        BatchConditions c;
        c.category = category;
        c.status = status;
        c.department = dept;
        return c;
    }
    std::vector<BatchAsset> select(const BatchConditions& c, BatchStop* stop = nullptr) {
        auto sql = BuildBatchSelection(*db, period, c, stop);
        if (!sql)
            return {};
        auto r = SelectBatchAssets(*db, *sql);
        EXPECT_TRUE(r.ok());
        return r ? *r : std::vector<BatchAsset>();
    }
    static QString ids(const std::vector<BatchAsset>& assets) {
        QStringList l;
        for (const BatchAsset& a : assets)
            l << a.id;
        return l.join(QLatin1Char(' '));
    }
    QString rows(const QString& sql) {
        return test::QueryRows(*db, sql, {}, QStringLiteral("/")).join(QLatin1Char(' '));
    }
    int otherCategory = 0;
    void SetUp() override {
        FAJournals::SetUp();
        if (HasFatalFailure())
            return;
        auto cat = SaveCategory(*db, 0, u("房屋"), 1, 0);
        ASSERT_TRUE(cat.ok() && cat->saved);
        otherCategory = cat->id;
    }
};

TEST_F(FABatches, TheSelection) {
    for (const char* id : {"A1", "A3"})
        addPlan(id, "12000", "0");
    test::AssetPlan a2;  // of the category the fixture saved
    a2.id = "A2";
    a2.accum = "0";
    a2.post = 0;
    a2.group = category;
    addAsset(a2);
    addPlan("R1");
    enableSet();
    ASSERT_TRUE(saveReduction("R1"));  // a pending reduction is never selected
    EXPECT_EQ(ids(select({})), "A1 A2 A3");
    EXPECT_EQ(ids(select(range("A2", "A2"))), "A2");
    EXPECT_EQ(ids(select(range("A2", "A9"))), "A2 A3");
    const struct {
        BatchConditions c;
        const char* message;
    } refusals[] = {
        {range("A3", "A1"), "输入代码范围错误，起始码应小于结尾码！"},
        {range("A1", ""), "请输入代码范围！"},
        {range("A'1", "A3"), "固定资产代码中不能有单引号“'”。"},
        {by(u("没有")), "没有此类别！请重新输入或从列表框里选择。"},
        {by("", u("坏")), "没有此使用状态！请重新输入或从列表框里选择。"},
        {by("", "", u("三车间")), "部门不对或没有此部门！请重新输入或从列表框里选择。。"},
    };
    for (const auto& r : refusals) {
        BatchStop stop;
        EXPECT_FALSE(BuildBatchSelection(*db, period, r.c, &stop));
        EXPECT_EQ(stop.message, u(r.message));
    }
    // A category typed with trailing blanks matches its entry.
    EXPECT_EQ(ids(select(by(u("机器  ")))), "A2");
    EXPECT_EQ(ids(select(by("", u("使用中"), u("一车间")))), "A1 A2 A3");
    // A reduced asset is left out once its reduction is posted, in the
    // same period.
    postAll();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch WHERE FType = 10 AND FPosted = 0"), 0);
    EXPECT_EQ(ids(select({})), "A1 A2 A3");
}

TEST_F(FABatches, NewDocumentsFollowTheHighestNumberInCodeOrder) {
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("O%1").arg(i);
        addPlan(id, "12000", "0");
        ASSERT_TRUE(saveOther(id, 12)) << ui.prompts().join("|").toStdString();
    }
    for (const char* id : {"C3", "C1", "C2"})
        addPlan(id, "12000", "0");
    enableSet();
    BatchChange change;
    change.date = QDate(2024, 1, 20);
    change.changeGroup = true;
    change.groupId = otherCategory;
    change.preparer = common::CurrentSession.userName;
    const QString before = dump() + rows("SELECT * FROM FACard");
    const auto outcome = ApplyBatchChange(*db, period, change, select(range("C1", "C3")));
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(rows("SELECT FAssetID, FTypeNum, FGroupID = " + QString::number(otherCategory) +
                   ", FStatus, FDeprMethod, FLife, FNum FROM FAVch WHERE FAssetID LIKE 'C%' ORDER BY FAssetID"),
              "C1/6/1/1/1/0/0 C2/7/1/1/1/0/0 C3/8/1/1/1/0/0");
    EXPECT_EQ(rows("SELECT COUNT(DISTINCT FSerial) FROM FAVch"), "8");
    // Departments and expenses copied from the balance; no card, balance or
    // voucher written.
    EXPECT_EQ(rows("SELECT FAssetID, FDeptID, FRate FROM FAVchDept WHERE FAssetID = 'C1'"), "C1/01/100");
    EXPECT_EQ(rows("SELECT FExpenseAcctID, FExpenseObjID, FRate FROM FAVchExpense WHERE FAssetID = 'C1'"), "5591/*/100");
    EXPECT_EQ(dump() + rows("SELECT * FROM FACard"), before);
    // The journal lists them.
    EXPECT_EQ(lines().size(), 8u);
}

TEST_F(FABatches, AnExistingOtherChangeKeepsItsAmountsAndKey) {
    addPlan("O1", "12000", "0");
    enableSet();
    ASSERT_TRUE(saveOther("O1", 12));
    // A voucher key and an amount of an older build's document, which the
    // batch run must keep as they are.
    ASSERT_TRUE(db->exec("UPDATE FAVch SET FGroup = 'G', FNum = 7, FOrgVal = 3000000 WHERE FAssetID = 'O1'").ok());
    BatchChange change;
    change.date = QDate(2024, 1, 20);
    change.changeDepts = true;
    change.depts = {{"01", 60, 60}, {"02", 40, 40}};
    change.preparer = common::CurrentSession.userName;
    const auto outcome = ApplyBatchChange(*db, period, change, {{"O1", ""}});
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(rows("SELECT FTypeNum, FLife, FGroup, FNum, FOrgVal FROM FAVch"), "1/12/G/7/300.0000");
    EXPECT_EQ(rows("SELECT FDeptID, FRate FROM FAVchDept ORDER BY FDeptID"), "01/60 02/40");
    EXPECT_EQ(rows("SELECT FExpenseAcctID FROM FAVchExpense"), "5591");
}

TEST_F(FABatches, AFailedRunWritesNothing) {
    addPlan("B1", "12000", "0");
    addPlan("B2", "12000", "0");
    enableSet();
    // A set that lost an asset's row of the period (damaged): the run fails.
    ASSERT_TRUE(db->exec("DELETE FROM FABal WHERE FAssetID = 'B2' AND FPeriod = ?", {period}).ok());
    const QString before = dump() + rows("SELECT * FROM FAVch") + rows("SELECT * FROM FAVchDept");
    BatchChange change;
    change.date = QDate(2024, 1, 20);
    change.changeStatus = true;
    change.status = 2;
    EXPECT_FALSE(ApplyBatchChange(*db, period, change, {{"B1", ""}, {"B2", ""}}).ok);
    EXPECT_EQ(dump() + rows("SELECT * FROM FAVch") + rows("SELECT * FROM FAVchDept"), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'D001005'"), 0);
}

TEST_F(FABatches, TheWizardStepsChecksAndApplies) {
    for (const char* id : {"W1", "W2"})
        addPlan(id, "12000", "0");
    enableSet();
    ASSERT_TRUE(db::SetPref(32, QStringLiteral("6901")));  // the prior-year adjustment account
    const auto adjustLogs = [&] { return count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'D001005'"); };
    const std::int64_t logsBefore = adjustLogs();
    frmFABatchChange w(*db, period);
    w.txtDate->setDate(QDate(2024, 1, 20));
    EXPECT_FALSE(w.CmdStep->isEnabled());
    w.chkItem[2]->setChecked(true);
    EXPECT_TRUE(w.CmdStep->isEnabled());
    w.stepForward();
    ASSERT_EQ(w.step(), 1);
    EXPECT_EQ(w.selected().size(), 2u);
    EXPECT_EQ(w.CmdStep->text(), u("确定"));
    // A single department must be chosen; a split must make 100.
    ui.clearRecords();
    w.stepForward();
    EXPECT_EQ(w.step(), 1);
    EXPECT_EQ(ui.lastBox().prompt, u("请从列表中选择使用部门。"));
    w.optMoreDeptAlter->setChecked(true);
    w.deptSplit = {{"01", 60, 60}, {"02", 39.99, 39.99}};
    // The split dialog that opens with the message is closed at once.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->accept();
    });
    w.stepForward();
    EXPECT_EQ(w.step(), 1);
    bool refused = false;
    for (const auto& b : ui.boxes())
        refused = refused || b.prompt == u("请从列表中选择使用部门。");
    EXPECT_TRUE(refused);
    w.deptSplit = {{"01", 60, 60}, {"02", 40, 40}};
    w.stepForward();
    ASSERT_EQ(w.step(), 2);
    EXPECT_EQ(w.CmdStep->text(), u("完成"));
    // Back to the conditions and forward again re-selects.
    w.stepBack();
    w.stepBack();
    EXPECT_EQ(w.step(), 0);
    w.txtStartAsset->setText("W2");
    w.txtEndAsset->setText("W2");
    w.stepForward();
    w.stepForward();
    ASSERT_EQ(w.step(), 2);
    ui.clearRecords();
    w.stepForward();
    EXPECT_EQ(ui.lastBox().prompt, u("批量变动成功！"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(rows("SELECT FAssetID, FDeptID, FRate FROM FAVchDept ORDER BY FDeptID"), "W2/01/60 W2/02/40");
    // The adjustment account the wizard read is written back, unchanged,
    // and the write-back is logged.
    EXPECT_EQ(rows("SELECT FPLAdjAc FROM GLPref"), "6901");
    EXPECT_EQ(adjustLogs(), logsBefore + 1);
}

TEST_F(FABatches, TheWizardRefusesADateOutsideThePeriodAndAFailedRun) {
    addPlan("W1", "12000", "0");
    enableSet();
    frmFABatchChange w(*db, period);
    w.txtDate->setDate(QDate(2024, 3, 20));
    w.chkItem[1]->setChecked(true);
    w.stepForward();
    w.lstStatusAlter->setCurrentIndex(1);
    ui.clearRecords();
    w.stepForward();
    EXPECT_EQ(w.step(), 1);
    EXPECT_EQ(ui.lastBox().prompt, u("固定资产减少和其它变动的日期必须在当前会计期间内。"));
    w.txtDate->setDate(QDate(2024, 1, 20));
    w.stepForward();
    ASSERT_EQ(w.step(), 2);
    // Another workstation's changes while the wizard was open, put as the
    // rows they leave: the asset no longer on the books, then gone from
    // the period.
    ASSERT_TRUE(db->exec("DELETE FROM FABal WHERE FAssetID = 'W1' AND FPeriod = ?", {period}).ok());
    ASSERT_TRUE(db->exec("INSERT INTO FABal (FPeriod, FAssetID, FPost) VALUES (?, 'W1', 0)", {period}).ok());
    ASSERT_TRUE(db->exec("DELETE FROM FACard WHERE FAssetID = 'W1'").ok());
    ASSERT_TRUE(db->exec("INSERT INTO FACard (FAssetID, FAssetName) VALUES ('W1', 'x')").ok());
    ASSERT_TRUE(db->exec("DELETE FROM FABal WHERE FAssetID = 'W1' AND FPeriod = ?", {period}).ok());
    ui.clearRecords();
    w.stepForward();
    // The selection is read again: nothing left to change.
    EXPECT_EQ(ui.lastBox().prompt, u("没有可变动的固定资产！"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVch"), 0);
}

}  // namespace
}  // namespace qb::assets
