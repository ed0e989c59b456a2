// Custom analysis reports: the stored reports with their rows, rights,
// saved conditions and graph choices; the design grid's row commands; the
// report list and the window's new, open, save, save as and the question
// before a changed report is left.
#include "tests/reports/analysis/analysis_fixture.h"
#include "tests/support/second_workstation.h"

#include "tests/admin/admin_fixture.h"

#include "admin/dlgAccessManager.h"
#include "admin/dlgUsers.h"
#include "admin/users_groups.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "common/commands/launch_plan.h"
#include "common/input_box.h"
#include "common/text_helpers.h"
#include "db/lookups.h"
#include "db/upgrade/schema_repair.h"
#include "platform/chart/chart_view.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "reports/analysis/analysis_design.h"
#include "reports/analysis/analysis_store.h"
#include "reports/analysis/dlgAnaRptFilter.h"
#include "reports/analysis/dlgListAnaRpt.h"
#include "reports/analysis/frmAnaRpt.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace reports::analysis;

AnalysisReport Rows(std::initializer_list<std::pair<const char*, const char*>> rows, int base = 0) {
    AnalysisReport r;
    for (const auto& [name, formula] : rows) {
        AnalysisItem i;
        i.ItemName = QString::fromUtf8(name);
        i.Formula = QString::fromUtf8(formula);
        r.items.push_back(i);
    }
    r.baseItem = base;
    return r;
}

QStringList Formulas(const AnalysisReport& r) {
    QStringList out;
    for (const AnalysisItem& i : r.items)
        out << i.Formula;
    return out;
}

class CustomReports : public AnalysisFixture {
protected:
    void SetUp() override {
        AnalysisFixture::SetUp();
        if (HasFatalFailure())
            return;
        addAccount("100202", QStringLiteral("建行"));
    }
    QString text(const char* sql) {
        auto v = db->scalar(QString::fromUtf8(sql));
        return v && !v->isMissing() ? v->toText() : QString();
    }
    std::int32_t store(const QString& name, AnalysisReport r) {
        r.name = name;
        EXPECT_TRUE(WriteAnalysisReport(*db, r, common::CurrentSession.FbinPID).ok());
        return r.id;
    }
};

TEST_F(CustomReports, WrittenWholeReadBackAndSavedUnderItsUsersFullRights) {
    AnalysisReport r = Rows({{"现金", "<1001>"}, {"银行", "<1002>"}, {"合计", "[1:2]"}}, 3);
    r.name = QStringLiteral("月报");
    r.dataSource = SourceDebit;
    ASSERT_TRUE(WriteAnalysisReport(*db, r, common::CurrentSession.FbinPID).ok());
    ASSERT_GT(r.id, 0);
    auto back = LoadAnalysisReport(*db, r.id);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->name, QStringLiteral("月报"));
    EXPECT_EQ(back->dataSource, SourceDebit);
    EXPECT_EQ(back->baseItem, 3);
    EXPECT_EQ(Formulas(*back), (QStringList{"<1001>", "<1002>", "[1:2]"}));
    EXPECT_EQ(count(QStringLiteral("SELECT FRight FROM GLAnaRptRight WHERE FRptID = %1").arg(r.id)), 15);

    // Rewritten with fewer rows: the rows are replaced whole; a base row
    // past the stored rows reads as none.
    r.items.pop_back();
    ASSERT_TRUE(WriteAnalysisReport(*db, r, common::CurrentSession.FbinPID).ok());
    back = LoadAnalysisReport(*db, r.id);
    EXPECT_EQ(back->itemCount(), 2);
    EXPECT_EQ(back->baseItem, 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLAnaRpt"), 1);

    // A report gone meanwhile is written as a new one; ids are not reused.
    const std::int32_t first = r.id;
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM GLAnaRpt")).ok());
    ASSERT_TRUE(WriteAnalysisReport(*db, r, common::CurrentSession.FbinPID).ok());
    EXPECT_GT(r.id, first);
}

TEST_F(CustomReports, AFailedWriteLeavesTheStoredReportAndTheIdAsTheyWere) {
    AnalysisReport r = Rows({{"现金", "<1001>"}, {"银行", "<1002>"}});
    const std::int32_t id = store(QStringLiteral("月报"), r);
    r.id = id;
    r.items.push_back(r.items.front());
    db->injectFailure(19 /* SQLITE_CONSTRAINT */, 4);
    EXPECT_FALSE(WriteAnalysisReport(*db, r, common::CurrentSession.FbinPID).ok());
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(LoadAnalysisReport(*db, id)->itemCount(), 2);
}

TEST_F(CustomReports, DeletingTheSecondOfThreeMovesTheThirdsSettingsDown) {
    const AnalysisReport r = Rows({{"现金", "<1001>"}});
    store(QStringLiteral("一"), r);
    const std::int32_t second = store(QStringLiteral("二"), r);
    store(QStringLiteral("三"), r);
    SavedConditions saved;
    for (int type : {1, 4, 5, 6}) {
        saved.title = QStringLiteral("报表%1").arg(type);
        ASSERT_TRUE(SaveAnalysisConditions(*db, type, saved).ok());
        ASSERT_TRUE(SaveGraphChoice(*db, type, QStringLiteral("构成图"), 1, 1, 2).ok());
    }
    ASSERT_TRUE(DeleteAnalysisReport(*db, second, 1).ok());
    auto list = ListAnalysisReports(*db);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(1).name, QStringLiteral("三"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM GLAnaRptItem WHERE FAnaRptID = %1").arg(second)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM GLAnaRptRight WHERE FRptID = %1").arg(second)), 0);
    EXPECT_EQ(count("SELECT count(*) FROM TableWork WHERE FTypeID = 6"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GraphWork WHERE FTypeID = 6"), 0);
    EXPECT_EQ(text("SELECT FTopicName FROM TableWork WHERE FTypeID = 5"), QStringLiteral("报表6"));
    EXPECT_EQ(text("SELECT FTopicName FROM TableWork WHERE FTypeID = 4"), QStringLiteral("报表4"));
    EXPECT_EQ(text("SELECT FTopicName FROM TableWork WHERE FTypeID = 1"), QStringLiteral("报表1"));
    EXPECT_EQ(count("SELECT count(*) FROM GraphWork WHERE FTypeID = 5 AND FAcctName = '构成图'"), 1);
}

TEST_F(CustomReports, SavedConditionsRoundTripAsTheBoxesStoodPerMethod) {
    AnalysisConditions defaults = DefaultConditions(2024, 6);
    struct Case {
        const char* name;
        AnalysisConditions c;
        const char* row;  // FAnalysis|Fyear|FPeriod|FYearAUX|FPeriodAUX|FBaseType|FPeriodType|FCompare
    };
    AnalysisConditions structure = defaults;
    structure.method = MethodStructure;
    structure.periodKind = KindOfQuarter;
    structure.structYear = 2024;
    structure.structPeriod = 2;
    AnalysisConditions compare = defaults;
    compare.method = MethodComparison;
    compare.compareBase = CompareChosen;
    compare.year = 2024;
    compare.period = 5;
    compare.baseYear = 2023;
    compare.basePeriod = 5;
    AnalysisConditions cross = defaults;
    cross.method = MethodTrend;
    cross.trendKind = TrendChain;
    cross.crossYear = true;
    cross.startYear2 = 2022;
    cross.endYear2 = 2024;
    cross.period2 = 3;
    cross.endPeriod = 6;
    const Case cases[] = {
        {"structure by quarter", structure, "1|2024|2||||2|0"},
        {"comparison with a chosen base", compare, "2|2024|5|2023|5|3|1|0"},
        {"cross-year chain trend", cross, "3|2022|3|2024|6|3|1|1"},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM TableWork")).ok());
        ASSERT_TRUE(SaveAnalysisConditions(*db, 7, {QString(), k.c}).ok()) << k.name;
        EXPECT_EQ(text("SELECT FAnalysis || '|' || ifnull(Fyear, '') || '|' || ifnull(FPeriod, '') || '|' || "
                       "ifnull(FYearAUX, '') || '|' || ifnull(FPeriodAUX, '') || '|' || ifnull(FBaseType, '') || '|' "
                       "|| FPeriodType || '|' || FCompare FROM TableWork WHERE FTypeID = 7"),
                  QString::fromUtf8(k.row))
            << k.name;
        EXPECT_EQ(text("SELECT FTopicName FROM TableWork"), QStringLiteral("财务分析报表"));
        auto back = LoadAnalysisConditions(*db, 7, defaults);
        ASSERT_TRUE(back.ok() && *back) << k.name;
        const AnalysisConditions& c = (*back)->conditions;
        EXPECT_EQ(c.method, k.c.method) << k.name;
        EXPECT_EQ(c.periodKind, k.c.periodKind) << k.name;
        EXPECT_EQ(c.crossYear, k.c.crossYear) << k.name;
        EXPECT_EQ(c.structYear * 100 + c.structPeriod, k.c.structYear * 100 + k.c.structPeriod) << k.name;
        EXPECT_EQ(c.compareBase, k.c.compareBase) << k.name;
        EXPECT_EQ(c.baseYear * 100 + c.basePeriod, k.c.baseYear * 100 + k.c.basePeriod) << k.name;
        EXPECT_EQ(c.trendKind, k.c.trendKind) << k.name;
        EXPECT_EQ(c.startYear2 * 100 + c.period2, k.c.startYear2 * 100 + k.c.period2) << k.name;
        EXPECT_EQ(c.endYear2, k.c.endYear2) << k.name;
    }
    EXPECT_FALSE(*LoadAnalysisConditions(*db, 8, defaults));
}

TEST_F(CustomReports, RowCommandsMoveTheBaseRowAndNeverRewriteFormulas) {
    // Two rows inserted above the base row.
    AnalysisReport r = Rows({{"a", "<1001>"}, {"b", "<1002>"}, {"c", "[1:2]"}, {"d", "[3]"}}, 3);
    InsertDesignRows(r, 2, 2);
    EXPECT_EQ(r.baseItem, 5);
    EXPECT_EQ(Formulas(r), (QStringList{"<1001>", "", "", "<1002>", "[1:2]", "[3]"}));
    // Below the base row it stays.
    InsertDesignRows(r, 6, 1);
    EXPECT_EQ(r.baseItem, 5);
    // Deleting rows above it moves it up; deleting it clears it.
    DeleteDesignRows(r, 2, 3);
    EXPECT_EQ(r.baseItem, 3);
    EXPECT_EQ(Formulas(r), (QStringList{"<1001>", "<1002>", "[1:2]", "", "[3]"}));
    DeleteDesignRows(r, 3, 4);
    EXPECT_EQ(r.baseItem, 0);

    // The structure base: a block writes its sum into the row below.
    AnalysisReport s = EmptyAnalysisReport(8);
    EXPECT_TRUE(SetStructureBase(s, 3, 6, true));
    EXPECT_EQ(s.items[6].Formula, QStringLiteral("[3:6]"));
    EXPECT_EQ(s.baseItem, 7);
    EXPECT_FALSE(SetStructureBase(s, 3, 8, true));  // the block ends on the last row
    EXPECT_EQ(s.baseItem, 7);
    EXPECT_TRUE(SetStructureBase(s, 2, 2, false));
    EXPECT_EQ(s.baseItem, 2);
}

TEST_F(CustomReports, ChildRowsOfAnAccountEndInTheirTotalAsTheBaseRow) {
    const AccountChart accounts = chart();
    AnalysisReport r = EmptyAnalysisReport(6);
    ASSERT_EQ(AddChildAccountRows(r, accounts, QStringLiteral("1002"), 5), QString());
    ASSERT_EQ(r.itemCount(), 7);
    EXPECT_EQ(r.items[4].Formula, QStringLiteral("<100201>"));
    EXPECT_EQ(r.items[4].ItemName, QStringLiteral("工行"));
    EXPECT_EQ(r.items[5].Formula, QStringLiteral("<100202>"));
    EXPECT_EQ(r.items[6].ItemName, QStringLiteral("  ") + accounts.find("1002")->name + QStringLiteral("合计"));
    EXPECT_EQ(r.items[6].Formula, QStringLiteral("[5:6]"));
    EXPECT_EQ(r.baseItem, 7);
    // A detail account changes nothing.
    const AnalysisReport before = r;
    EXPECT_EQ(AddChildAccountRows(r, accounts, QStringLiteral("1001"), 1), QString::fromUtf8(kNotParentAccountText));
    EXPECT_EQ(Formulas(r), Formulas(before));
}

TEST_F(CustomReports, ASetOfAnEarlierBuildGetsTheTablesAndTheGraphStyles) {
    EXPECT_GT(count("SELECT count(*) FROM GraphStyle WHERE FStyleTypeID = 1"), 0);
    for (const char* sql : {"DROP TABLE GLAnaRpt", "DROP TABLE GLAnaRptItem", "DROP TABLE TableWork",
                            "DROP TABLE GraphType", "DROP TABLE GraphStyle",
                            "ALTER TABLE GraphWork DROP COLUMN FGraphType"})
        ASSERT_TRUE(db->exec(QString::fromUtf8(sql)).ok()) << sql;
    db::RunSchemaRepair(*db);
    EXPECT_TRUE(db->columnExists(QStringLiteral("GraphWork"), QStringLiteral("FGraphType")));
    auto styles = GraphStylesOf(*db, 3);
    ASSERT_TRUE(styles.ok());
    ASSERT_EQ(styles->size(), 2u);
    EXPECT_EQ(styles->at(1).name, QStringLiteral("水平直方图"));
    EXPECT_EQ(store(QStringLiteral("月报"), Rows({{"现金", "<1001>"}})), 1);
}

// ---------------------------------------------------------------------------

struct PickedAccount : db::AccountListWindow {
    explicit PickedAccount(QString c) : code(std::move(c)) {}
    void setTreeTag(const QString&) override {}
    void showModal() override {}
    QString tag() const override { return QStringLiteral("OK"); }
    QString selectedNodeTag() const override { return code; }
    QString code;
};

class CustomReportWindow : public CustomReports {
protected:
    void SetUp() override {
        CustomReports::SetUp();
        if (HasFatalFailure())
            return;
        keepOpenedWindows();
        RegisterAnalysisCommands();
        voucher(1, {{"1001", 600, 0}, {"4001", 0, 600}});
        voucher(1, {{"100201", 300, 0}, {"100202", 100, 0}, {"6001", 0, 400}});
        post();
    }
    void TearDown() override {
        SetReportListAnswerer({});
        common::SetInputBoxAnswerer({});
        db::SetAccountListWindowFactory({});
        closeOpenedWindows();
        CustomReports::TearDown();
    }
    // Opens 简易报表, answering its list with `press` (after selecting
    // `row` when it is not negative).
    frmAnaRpt* launch(const char* press, int row = -1) {
        SetReportListAnswerer([press, row](dlgListAnaRpt& d) {
            if (row >= 0)
                d.list()->setCurrentRow(row);
            d.button(QLatin1String(press))->click();
        });
        const std::size_t before = opened.size();
        const common::NavigatorCommand* c = common::FindNavigatorCommand(QStringLiteral("mnuWAnaCustRpt"));
        EXPECT_NE(c, nullptr);
        if (!c)
            return nullptr;
        c->handler();
        SetReportListAnswerer({});
        return opened.size() > before ? qobject_cast<frmAnaRpt*>(opened.back().data()) : nullptr;
    }
    void typeName(const QString& name) {
        common::SetInputBoxAnswerer([name](common::dlgInputBox& box) {
            box.txtInput()->setText(name);
            box.btnOK()->click();
        });
    }
    int findRow(frmAnaRpt& w, const QString& caption) {
        for (int r = 1; r <= w.screenGrid().rows(); ++r)
            if (w.rowText(r).startsWith(caption + u'|'))
                return r;
        return -1;
    }
};

TEST_F(CustomReportWindow, ANewReportIsDesignedSavedAndOpenedAgainInTheReportView) {
    EXPECT_EQ(launch("btnCancel"), nullptr);
    frmAnaRpt* w = launch("btnNew");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->viewMode(), 0);
    EXPECT_EQ(w->typeId(), 4);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("自定义报表分析 - 未命名"));
    EXPECT_TRUE(w->designGrid().isVisible());
    EXPECT_EQ(w->designGrid().rows(), 20);
    for (const char* tool : {"New", "Open", "Save", "SaveAs", "ModeAnaRpt", "InsertRow", "AnaList", "StruBase"})
        EXPECT_TRUE(w->toolEnabled(QLatin1String(tool))) << tool;

    // 分析 on 1002 from row 1, then cash above it by F7.
    db::SetAccountListWindowFactory([](Db&) { return std::make_unique<PickedAccount>(QStringLiteral("1002")); });
    w->designGrid().setActiveCell(2, 1);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("AnaList")));
    EXPECT_EQ(w->designGrid().text(2, 2), QStringLiteral("<100201>"));
    EXPECT_EQ(w->designGrid().text(4, 2), QStringLiteral("[2:3]"));
    EXPECT_EQ(w->designGrid().mark(4, 1), 1);  // the base row is marked
    EXPECT_EQ(w->designGrid().mark(2, 1), 0);
    EXPECT_TRUE(w->changed());
    db::SetAccountListWindowFactory([](Db&) { return std::make_unique<PickedAccount>(QStringLiteral("1001")); });
    w->designGrid().setActiveCell(1, 1);
    w->designGrid().setFocus();
    QTest::keyClick(&w->designGrid(), Qt::Key_F7);
    EXPECT_EQ(w->designGrid().text(1, 2), QStringLiteral("<1001>"));

    // Leaving the design view builds the rows as edited: the structure of
    // the bank accounts against their total.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeRpt")));
    EXPECT_EQ(w->viewMode(), 1);
    const int bank = findRow(*w, QStringLiteral("工行"));
    ASSERT_GT(bank, 0);
    EXPECT_EQ(w->screenGrid().displayText(bank, 4), QStringLiteral("300.00"));
    EXPECT_EQ(w->screenGrid().displayText(bank, 5), QStringLiteral("75.00"));

    // Saved under a name; the caption follows.
    typeName(QStringLiteral("银行构成"));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Save")));
    EXPECT_FALSE(w->changed());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("自定义报表分析 - 银行构成"));
    EXPECT_EQ(count("SELECT count(*) FROM GLAnaRptItem"), 20);
    EXPECT_EQ(count("SELECT FBaseItem FROM GLAnaRpt"), 4);

    // Closed without a question, opened again from the list: report view.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Close")));
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_FALSE(w->isVisible());
    delete w;  // as its frame window does once it has closed
    frmAnaRpt* again = launch("btnOpen", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewMode(), 1);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("自定义报表分析 - 银行构成"));
    EXPECT_EQ(again->typeId(), 4);
    EXPECT_EQ(again->screenGrid().displayText(findRow(*again, QStringLiteral("工行")), 5), QStringLiteral("75.00"));
    EXPECT_EQ(again->designGrid().mark(4, 2), 1);
}

TEST_F(CustomReportWindow, CutCopyAndPasteWorkOnTheDesignGridOnly) {
    frmAnaRpt* w = launch("btnNew");
    ASSERT_NE(w, nullptr);
    EntryGrid& g = w->designGrid();
    CommandBar& bar = *w->bar();
    for (const char* tool : {"Cut", "Copy", "Paste"}) {
        EXPECT_TRUE(w->toolEnabled(QLatin1String(tool))) << tool;
        EXPECT_TRUE(bar.isVisible(QStringLiteral("anaToolbar"), QLatin1String(tool))) << tool;
        EXPECT_TRUE(bar.isVisible(QStringLiteral("mnuEdit"), QLatin1String(tool))) << tool;
    }
    g.setText(1, 1, QStringLiteral("现金"));
    g.setText(1, 2, QStringLiteral("<1001>"));
    g.setText(2, 1, QStringLiteral("银行"));
    g.setText(2, 2, QStringLiteral("<1002>"));
    QClipboard* clipboard = QGuiApplication::clipboard();

    // A block of cells goes over as tab-separated rows and comes back at
    // the active cell.
    g.setActiveCell(1, 1);
    g.selectionModel()->select(QItemSelection(g.model()->index(0, 0), g.model()->index(1, 1)),
                               QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Copy")));
    EXPECT_EQ(clipboard->text(), QStringLiteral("现金\t<1001>\n银行\t<1002>"));
    EXPECT_FALSE(w->changed());
    g.setActiveCell(5, 1);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Paste")));
    EXPECT_EQ(g.text(5, 1), QStringLiteral("现金"));
    EXPECT_EQ(g.text(6, 2), QStringLiteral("<1002>"));
    EXPECT_TRUE(w->changed());
    // Past the last row the rest is left out; a caption is cut to its 80 characters.
    clipboard->setText(QString(90, u'长') + QStringLiteral("\t[1]\r\nx\t[2]\r\n"));
    g.setActiveCell(g.rows(), 1);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Paste")));
    EXPECT_EQ(g.rows(), 20);
    EXPECT_EQ(g.text(20, 1), QString(80, u'长'));
    EXPECT_EQ(g.text(20, 2), QStringLiteral("[1]"));

    // Cut takes the active cell; Ctrl+V (the grid's key) puts it back elsewhere.
    g.setActiveCell(2, 2);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Cut")));
    EXPECT_EQ(clipboard->text(), QStringLiteral("<1002>"));
    EXPECT_TRUE(g.text(2, 2).isEmpty());
    g.setActiveCell(3, 2);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(g.text(3, 2), QStringLiteral("<1002>"));
    EXPECT_FALSE(g.editMode());
    g.setActiveCell(1, 1);
    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("现金"));

    // While a cell is edited the tools work on the editor's text.
    g.setActiveCell(4, 1);
    ASSERT_TRUE(g.startEdit());
    auto* editor = qobject_cast<QLineEdit*>(g.indexWidget(g.currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("应收账款"));
    editor->setSelection(0, 2);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Cut")));
    EXPECT_EQ(editor->text(), QStringLiteral("账款"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("应收"));
    editor->setCursorPosition(2);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Paste")));
    EXPECT_EQ(editor->text(), QStringLiteral("账款应收"));
    g.endEdit(true);
    EXPECT_EQ(g.text(4, 1), QStringLiteral("账款应收"));

    // The report view has none of them; the graph view copies its graph.
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeRpt")));
    for (const char* tool : {"Cut", "Copy", "Paste"}) {
        EXPECT_FALSE(w->toolEnabled(QLatin1String(tool))) << tool;
        EXPECT_FALSE(bar.isVisible(QStringLiteral("anaToolbar"), QLatin1String(tool))) << tool;
        EXPECT_FALSE(w->Bar_Click(QLatin1String(tool))) << tool;
    }
    EXPECT_FALSE(bar.isBandVisible(QStringLiteral("mnuEdit")));
    EXPECT_EQ(g.text(3, 2), QStringLiteral("<1002>"));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("ModeGrap")));
    EXPECT_TRUE(bar.isBandVisible(QStringLiteral("mnuEdit")));
    EXPECT_TRUE(bar.isVisible(QStringLiteral("mnuEdit"), QStringLiteral("Copy")));
    EXPECT_TRUE(bar.isVisible(QStringLiteral("anaToolbar"), QStringLiteral("Copy")));
    for (const char* tool : {"Cut", "Paste", "InsertRow", "DeleteRow"}) {
        EXPECT_FALSE(bar.isVisible(QStringLiteral("mnuEdit"), QLatin1String(tool))) << tool;
        EXPECT_FALSE(w->toolEnabled(QLatin1String(tool))) << tool;
    }
    EXPECT_EQ(w->toolEnabled(QStringLiteral("Copy")), w->graph().isDrawn());
}

TEST_F(CustomReportWindow, SaveAsOntoAnotherReportAsksAndReplacesItKeepingItsId) {
    store(QStringLiteral("月报"), Rows({{"现金", "<1001>"}}));
    const std::int32_t other = store(QStringLiteral("季报"), Rows({{"银行", "<1002>"}, {"现金", "<1001>"}}));
    frmAnaRpt* w = launch("btnOpen", 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->typeId(), 5);
    EXPECT_EQ(w->chosenReportId(), other);

    // Answered No: nothing is written.
    typeName(QStringLiteral("月报"));
    ui.answer(common::MsgResult::No);
    EXPECT_TRUE(w->SaveAnalysisReport(true) == false);
    EXPECT_TRUE(ui.prompts().contains(common::WrapText(QStringLiteral("报表“月报”已经存在，是否覆盖报表原来的内容？"), 34)));
    EXPECT_EQ(count("SELECT count(*) FROM GLAnaRptItem WHERE FAnaRptID = 1"), 1);

    // Yes: 月报 takes 季报's rows under its own id; 季报 stays.
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(w->SaveAnalysisReport(true));
    EXPECT_EQ(count("SELECT count(*) FROM GLAnaRpt"), 2);
    EXPECT_EQ(text("SELECT FFormula FROM GLAnaRptItem WHERE FAnaRptID = 1 AND FItemID = 1"), QStringLiteral("<1002>"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM GLAnaRptItem WHERE FAnaRptID = %1").arg(other)), 2);
    // The window now holds 月报: its conditions and graphs go under 月报's place.
    EXPECT_EQ(w->typeId(), 4);

    // A new name makes a third report, the last of the list.
    typeName(QStringLiteral("年报"));
    ASSERT_TRUE(w->SaveAnalysisReport(true));
    EXPECT_EQ(count("SELECT count(*) FROM GLAnaRpt"), 3);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("自定义报表分析 - 年报"));
    EXPECT_EQ(w->typeId(), 6);

    // 新建 in the window: the new report's place is after the last, and the
    // title and conditions stored for 年报 stay its own.
    ASSERT_TRUE(SaveAnalysisConditions(*db, 6, {QStringLiteral("年报标题"), w->conditionsDialog().conditions()}).ok());
    ASSERT_TRUE(w->NewAnalysisReport());
    EXPECT_EQ(w->typeId(), 7);
    EXPECT_EQ(text("SELECT FTopicName FROM TableWork WHERE FTypeID = 6"), QStringLiteral("年报标题"));
}

// A formula that does not read whole is refused at the save, naming its
// row and the place where it stops reading, and nothing is written; one
// stored before (a report of an earlier build) shows "#公式非法" instead of
// the figure it was once counted as, and a row reading it shows none.
TEST_F(CustomReportWindow, AFormulaThatDoesNotReadWholeIsRefusedAtTheSaveAndShowsNoFigure) {
    frmAnaRpt* w = launch("btnNew");
    ASSERT_NE(w, nullptr);
    EntryGrid& g = w->designGrid();
    g.setText(1, 1, QStringLiteral("现金"));
    g.setText(1, 2, QStringLiteral("<1001>"));
    g.setText(2, 1, QStringLiteral("合计"));
    g.setText(2, 2, QStringLiteral("[1]+1,000"));
    typeName(QStringLiteral("现金表"));
    ui.clearRecords();
    EXPECT_FALSE(w->SaveAnalysisReport(false));
    EXPECT_EQ(ui.prompts(), QStringList({common::WrapText(QStringLiteral("第2行“合计”的公式在第6个字符处有误，请修改后再保存。"), 34)}));
    EXPECT_EQ(count("SELECT count(*) FROM GLAnaRpt"), 0);
    EXPECT_EQ(g.activeRow(), 2);
    EXPECT_EQ(g.activeCol(), 2);
    // Corrected, it saves.
    g.setText(2, 2, QStringLiteral("[1]+1000"));
    ui.clearRecords();
    EXPECT_TRUE(w->SaveAnalysisReport(false)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLAnaRpt"), 1);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Close")));
    delete w;  // as its frame window does once it has closed

    store(QStringLiteral("旧表"), Rows({{"现金", "<1001>"}, {"两行", "[1] [1]"}, {"合计", "[1:2]"}}));
    frmAnaRpt* old = launch("btnOpen", 1);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(old->viewMode(), 1);
    const int cash = findRow(*old, QStringLiteral("现金")), two = findRow(*old, QStringLiteral("两行")),
              total = findRow(*old, QStringLiteral("合计"));
    ASSERT_GT(cash, 0);
    EXPECT_EQ(old->screenGrid().displayText(cash, 4), QStringLiteral("600.00"));
    EXPECT_EQ(old->screenGrid().displayText(two, 4), QStringLiteral("#公式非法"));
    EXPECT_EQ(old->screenGrid().displayText(total, 4).trimmed(), QString());
}

// 另存为, and 保存 of a new report, under the name of a report the user may
// not design are refused before the overwrite question, and the report
// keeps its rows and rights; the overwrite by a user who may gives him no
// rights of his own on it.  Before, the create right alone let a clerk
// replace the manager's report and take full rights on it.
TEST_F(CustomReportWindow, OverwritingAnotherUsersReportNeedsTheDesignRightOnIt) {
    const std::int32_t monthly = store(QStringLiteral("月报"), Rows({{"现金", "<1001>"}}));
    admin::NewUser clerk;
    clerk.name = QStringLiteral("clerk");
    clerk.group = 1;
    ASSERT_TRUE(admin::AddUser(*db, nullptr, clerk).ok());
    {
        // The rights window grants him the custom analysis: open and create.
        admin::dlgUsers users;
        users.SelectUserNode(QStringLiteral("clerk"));
        int shown = 0;
        QTimer::singleShot(0, [&shown] {
            auto* d = qobject_cast<admin::dlgAccessManager*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ++shown;
            for (int mask : {2, 4}) {
                QTreeWidgetItem* item = d->itemOf({115, 7, mask});
                ASSERT_NE(item, nullptr) << mask;
                item->setCheckState(0, Qt::Checked);
            }
            d->btnOK()->click();
        });
        QTest::mouseClick(users.btnUserAssign(), Qt::LeftButton);
        ASSERT_EQ(shown, 1);
    }
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    const QByteArray clerkKey = common::CurrentSession.FbinPID;
    const auto rightsOf = [&](std::int32_t id) {
        return count(QStringLiteral("SELECT count(*) FROM GLAnaRptRight WHERE FRptID = %1").arg(id));
    };

    frmAnaRpt* w = launch("btnNew");
    ASSERT_NE(w, nullptr);
    w->designGrid().setText(1, 1, QStringLiteral("银行"));
    w->designGrid().setText(1, 2, QStringLiteral("<1002>"));
    for (const bool saveAs : {true, false}) {
        SCOPED_TRACE(saveAs ? "save_as" : "save_of_a_new_report");
        typeName(QStringLiteral("月报"));
        ui.clearRecords();
        ui.answer(common::MsgResult::Yes);
        EXPECT_FALSE(w->SaveAnalysisReport(saveAs));
        ASSERT_EQ(ui.prompts().size(), 1) << ui.prompts().join("|").toStdString();
        EXPECT_TRUE(ui.prompts().front().startsWith(QStringLiteral("没有权限"))) << ui.prompts().front().toStdString();
        EXPECT_EQ(text("SELECT FFormula FROM GLAnaRptItem WHERE FAnaRptID = 1"), QStringLiteral("<1001>"));
        EXPECT_EQ(rightsOf(monthly), 1);  // the manager's row alone
    }
    // A name of his own: saved, with his full rights as its creator.
    typeName(QStringLiteral("周报"));
    ui.clearRecords();
    ASSERT_TRUE(w->SaveAnalysisReport(false)) << ui.prompts().join("|").toStdString();
    const std::int32_t weekly = w->chosenReportId();
    EXPECT_GT(weekly, monthly);
    EXPECT_EQ(count(QStringLiteral("SELECT FRight FROM GLAnaRptRight WHERE FRptID = %1").arg(weekly)), 15);
    EXPECT_TRUE(w->Bar_Click(QStringLiteral("Close")));
    delete w;

    // The manager may design every report: his 另存为 over the clerk's
    // replaces its rows and leaves its rights as they were.
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    frmAnaRpt* m = launch("btnOpen", 0);
    ASSERT_NE(m, nullptr);
    typeName(QStringLiteral("周报"));
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(m->SaveAnalysisReport(true)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(text(QStringLiteral("SELECT FFormula FROM GLAnaRptItem WHERE FAnaRptID = %1").arg(weekly).toUtf8().constData()),
              QStringLiteral("<1001>"));
    EXPECT_EQ(rightsOf(weekly), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM GLAnaRptRight WHERE FRptID = %1 AND FBinUser = ?").arg(weekly),
                    {clerkKey}),
              1);
    EXPECT_EQ(m->chosenReportId(), weekly) << "the rights follow the report the window holds";
}

constexpr char kSetVariable[] = "QB_ANALYSIS_WS2_SET";

// The second workstation: this program run again on the same file, which
// deletes the report named 月报 while the first one's question is open.
class OtherAnalysisWorkstation : public AdminFixture {};

TEST_F(OtherAnalysisWorkstation, DeletesTheMonthlyReport) {
    const QString file = qEnvironmentVariable(kSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the second-workstation test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    Db& other = *db::CurrentDb();
    auto id = FindAnalysisReport(other, QStringLiteral("月报"));
    const bool deleted = id.ok() && *id && DeleteAnalysisReport(other, **id, 0).ok();
    std::printf("WS2 %s\n", deleted ? "deleted" : "refused");
    std::fflush(stdout);
}

TEST_F(CustomReportWindow, AReportDeletedWhileTheOverwriteQuestionIsOpenIsWrittenAnew) {
    const std::int32_t monthly = store(QStringLiteral("月报"), Rows({{"现金", "<1001>"}}));
    store(QStringLiteral("季报"), Rows({{"银行", "<1002>"}, {"现金", "<1001>"}}));
    frmAnaRpt* w = launch("btnOpen", 1);
    ASSERT_NE(w, nullptr);
    typeName(QStringLiteral("月报"));
    ui.answer(common::MsgResult::Yes);
    QString otherSaid;
    ui.whileBoxOpen([&](const QString& prompt) {
        if (!prompt.contains(QStringLiteral("已经存在")) || !otherSaid.isEmpty())
            return;
        otherSaid = test::RunSecondWorkstation("OtherAnalysisWorkstation.DeletesTheMonthlyReport", kSetVariable, file);
    });
    const bool saved = w->SaveAnalysisReport(true);
    ui.whileBoxOpen({});
    EXPECT_EQ(otherSaid, QStringLiteral("deleted"));
    ASSERT_TRUE(saved) << ui.prompts().join("|").toStdString();
    // Written as a new report under a new id; the one it came from stays.
    auto id = FindAnalysisReport(*db, QStringLiteral("月报"));
    ASSERT_TRUE(id.ok() && *id);
    EXPECT_GT(**id, monthly);
    EXPECT_EQ(LoadAnalysisReport(*db, **id)->itemCount(), 2);
    EXPECT_EQ(count("SELECT count(*) FROM GLAnaRpt"), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM GLAnaRptItem WHERE FAnaRptID = %1").arg(monthly)), 0);
}

TEST_F(CustomReportWindow, AChangedReportAsksBeforeItIsLeft) {
    frmAnaRpt* w = launch("btnNew");
    ASSERT_NE(w, nullptr);
    QPointer<frmAnaRpt> guard = w;
    w->designGrid().setText(1, 1, QStringLiteral("现金"));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("InsertRow")));  // a command marks the report changed
    ASSERT_TRUE(w->changed());

    // Cancel keeps the window open and visible.
    ui.answer(common::MsgResult::Cancel);
    w->Bar_Click(QStringLiteral("Close"));
    ASSERT_TRUE(guard);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(ui.lastBox().title, QStringLiteral("信息提示"));
    EXPECT_EQ(ui.lastBox().prompt,
              common::WrapText(QStringLiteral("报表“未命名”已经过修改，是否保存修改后的报表？"), 34));

    // The data source marks it changed too; New asks, No drops the rows.
    w->dataSourceList().setCurrentIndex(2);
    ui.answer(common::MsgResult::No);
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("New")));
    EXPECT_FALSE(w->changed());
    EXPECT_EQ(w->designGrid().text(2, 1), QString());
    EXPECT_EQ(w->dataSourceList().currentIndex(), 0);

    // Yes saves before the window goes.
    w->designGrid().setText(1, 2, QStringLiteral("<1001>"));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("StruBase")));
    ui.answer(common::MsgResult::Yes);
    typeName(QStringLiteral("现金"));
    w->Bar_Click(QStringLiteral("Close"));
    QCoreApplication::processEvents();
    EXPECT_EQ(count("SELECT count(*) FROM GLAnaRpt WHERE FAnaRptName = '现金'"), 1);
}

TEST_F(CustomReportWindow, AWindowClosedTwiceAtTheProgramsEndAsksAndStoresOnce) {
    // The frame's navigator closes the other windows and the set; the frame
    // then closes what was in its list once more.
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    auto* w = new frmAnaRpt(*db, QLatin1String(kCustomKind), nullptr, 4);
    QPointer<QMdiSubWindow> sub = area.addSubWindow(w);
    sub->show();
    w->designGrid().setText(1, 1, QStringLiteral("现金"));
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("InsertRow")));
    ui.clearRecords();
    ui.answer(common::MsgResult::No);
    ASSERT_TRUE(sub->close());
    EXPECT_EQ(ui.boxes().size(), 1u);
    ASSERT_GT(count("SELECT count(*) FROM GLLdgPage"), 0);
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM GLLdgPage")).ok());
    ASSERT_TRUE(sub);  // deleted later
    ui.answer(common::MsgResult::No);  // would a second question come
    EXPECT_TRUE(sub->close());
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM GLLdgPage"), 0);
}

TEST_F(CustomReportWindow, TheListDeletesAfterAskingAndDisablesOpenWhenEmpty) {
    store(QStringLiteral("月报"), Rows({{"现金", "<1001>"}}));
    dlgListAnaRpt list(*db, false);
    EXPECT_TRUE(list.button(QStringLiteral("btnOpen"))->isEnabled());
    ui.answer(common::MsgResult::No);
    list.button(QStringLiteral("btnDelete"))->click();
    EXPECT_EQ(list.list()->count(), 1);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("是否确认删除报表“月报”?"));
    ui.answer(common::MsgResult::Yes);
    list.button(QStringLiteral("btnDelete"))->click();
    EXPECT_EQ(list.list()->count(), 0);
    EXPECT_FALSE(list.button(QStringLiteral("btnOpen"))->isEnabled());
    EXPECT_FALSE(list.button(QStringLiteral("btnDelete"))->isEnabled());
    EXPECT_EQ(count("SELECT count(*) FROM GLAnaRpt"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'J004003' AND FStatement = 2"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID = 'J004003' AND FStatement = 3"), 1);
    // Offered only for opening, 新建 and 删除 are hidden.
    dlgListAnaRpt openOnly(*db, true);
    openOnly.show();
    EXPECT_FALSE(openOnly.button(QStringLiteral("btnNew"))->isVisible());
    EXPECT_FALSE(openOnly.button(QStringLiteral("btnDelete"))->isVisible());
}

}  // namespace
}  // namespace qb::test
