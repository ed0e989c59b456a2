// The payroll reports: the launcher and the filter dialog's report role,
// the definition editor's report kinds, sorters, the pay sheet (rows,
// groups, headings, page ends, one connection's rows apart from another's)
// and the pay slips (settings, rows, laid-out strips).
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "basedata/code_lists.h"
#include "basedata/item_maintenance.h"
#include "common/file_dialogs.h"
#include "common/ledger_layouts.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "payroll/pay_report_window.h"
#include "db/ini_settings.h"
#include "db/oplog.h"
#include "payroll/pay_definitions.h"
#include "payroll/dlgPayFilter.h"
#include "payroll/payroll_commands.h"
#include "payroll/pay_worktables.h"
#include "common/form_helpers.h"
#include "common/input_box.h"
#include "common/page_setup.h"
#include "payroll/reports/dlgEditPaySort.h"
#include "payroll/reports/dlgPayOutHeader.h"
#include "payroll/reports/pay_headings.h"
#include "payroll/reports/dlgPrintPay.h"
#include "payroll/reports/frmPayDetail.h"
#include "payroll/reports/pay_report_launcher.h"
#include "payroll/reports/pay_sheet.h"
#include "payroll/reports/frmEmpStruct.h"
#include "payroll/reports/frmPaySummary.h"
#include "platform/command_bar/command_bar.h"
#include "payroll/reports/frmPayStatics.h"
#include "payroll/reports/pay_slips.h"
#include "payroll/reports/pay_statistics.h"
#include "payroll/reports/pay_structure.h"
#include "payroll/reports/pay_summary.h"
#include "payroll/reports/pay_sorters.h"
#include "platform/chart/chart_view.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/text/gbk_text.h"
#include "tests/payroll/payroll_fixture.h"
#include "tests/voucher/recording_print_host.h"

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

// Turns a UTF-8 literal into a QString. Chinese text has to come through here, because fromLatin1
// would read each byte as a character; the tests use fromLatin1 for plain ASCII such as employee
// codes and tool names.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Keeps the list's own order and the leading blank and dot of a variant's entry, so one comparison
// checks what is listed, in which order and under which base.
QStringList entries(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// Adds report data and window helpers to the payroll window fixture. Helpers that return a value
// report trouble with EXPECT and hand back -1 or null, because ASSERT can be used only in
// functions returning void; a test that depends on the result has to check it.
class PayReports : public PayWindowFixture {
protected:
    // Takes the earliest row of the kind. Variants carry ten times the base kind, 20 for a pay
    // sheet variant of 2, so they never match a base kind. Kind 4 exists only once a dlgPayFilter
    // has been constructed on the set, which is why several tests make one before asking for it.
    int definition(int kind) {
        auto v = db->scalar("SELECT FFilterID FROM PAFilter WHERE fType = ? ORDER BY rowid LIMIT 1", {kind});
        EXPECT_TRUE(v.ok() && !v->isMissing());
        return v && !v->isMissing() ? int(v->toInt()) : -1;
    }
    // Replaces the definition's whole item list instead of adding to it. A failing ASSERT leaves
    // just this function: the test is marked failed, but the caller goes on with whatever rows
    // were stored.
    void showItems(int def, const QStringList& names) {
        ASSERT_TRUE(db->exec("DELETE FROM PAFilterItem WHERE FFilterID = ?", {def}).ok());
        for (const QString& n : names)
            ASSERT_TRUE(db->exec("INSERT INTO PAFilterItem VALUES (?, ?)", {def, itemId(n)}).ok());
    }
    // Stores a new sorter and returns its id. Keys fill the slots from the first one on, and an
    // empty name gives the item id -1, which stands for an unset key. The index is not checked, so
    // the list must fit the keys array of PaySorter; the callers pass one or two.
    int sorter(const QString& name, std::vector<std::pair<QString, bool>> keys, bool summary = false) {
        payroll::PaySorter s;
        s.name = name;
        s.summary = summary;
        for (size_t i = 0; i < keys.size(); ++i)
            s.keys[i] = {keys[i].first.isEmpty() ? -1 : itemId(keys[i].first), keys[i].second};
        // The -1 says that no stored sorter is being replaced. Passing an existing id would remove
        // that sorter and save under another id.
        auto id = payroll::SavePaySorter(*db, s, -1);
        EXPECT_TRUE(id.ok());
        return id ? *id : -1;
    }
    // Three departments, two employees each, 工资 and 奖金 in period 1.
    void threeDepartments() {
        // Only 02 and 03 are added, since department 01 is there already and shows as 管理部 in the
        // expected rows.
        addDepartment(QStringLiteral("02"), u("销售部"));
        addDepartment(QStringLiteral("03"), u("生产部"));
        // The # is no part of the stored name: showItems below asks for 备注. In the subtotal and
        // total rows its cell shows -- like those of the text columns, so it is not summed.
        setItems({"职员代码", "职员姓名", "部门", "工资", "奖金", "#备注"});
        // The amounts are picked so that wrong handling shows. As text, 1000 would sort before
        // 200. By department 工资 adds up to 1400 (01), 700 (02) and 900 (03), together 3000; with
        // 10 of 奖金 for each of the six, that item totals 60.
        const char* const rows[][4] = {{"E1", "甲", "01", "1000"}, {"E2", "乙", "02", "200"},
                                       {"E3", "丙", "03", "300"},  {"E4", "丁", "01", "400"},
                                       {"E5", "戊", "02", "500"},  {"E6", "己", "03", "600"}};
        for (const auto& r : rows) {
            // The -1 leaves the employee in the payroll; tests that need someone outside it pass 0
            // in the same place.
            addEmployee(QString::fromLatin1(r[0]), u(r[1]), -1, {}, QString::fromLatin1(r[2]));
            setValue(1, QString::fromLatin1(r[0]), u("工资"), r[3]);
            setValue(1, QString::fromLatin1(r[0]), u("奖金"), "10");
        }
        // Fills the pay sheet definition only. A test of the slips, the summary or the statistics
        // has to give its own definition the items it needs.
        showItems(definition(2), {u("职员代码"), u("职员姓名"), u("部门"), u("工资"), u("奖金"), u("备注")});
    }
    // Null when no pay sheet window was opened, so callers assert the pointer before using it.
    payroll::frmPayDetail* openedSheet() { return openedWindow<payroll::frmPayDetail>(); }
    // 工资统计表 of the statistics definition over 工资, counted by the
    // attribute `by` from period 1; `look` sees the filter as it opens.
    payroll::frmPayStatics* openStatistics(int by, std::function<void(payroll::dlgEditStaticFilter&)> look = {}) {
        // Looked up before any dialog is opened here, so the caller must already have made a
        // dlgPayFilter on this set; without it there is no kind 4 row to find.
        const int stats = definition(4);
        showItems(stats, {u("工资")});
        // Both dialog answers are set up before OpenPayReport, because the dialogs are modal: the
        // call returns only after they have closed. The report filter comes first, and its OK
        // leads on to the statistics options.
        WhenModal<payroll::dlgPayFilter>([stats](payroll::dlgPayFilter& d) {
            d.selectDefinition(stats);
            d.button(QStringLiteral("btnOK"))->click();
        });
        WhenModal<payroll::dlgEditStaticFilter>([by, look](payroll::dlgEditStaticFilter& d) {
            // Called before any option is changed, so the caller sees the options the dialog
            // opened with and not the ones set below.
            if (look)
                look(d);
            d.OptStBy()->setChecked(true);
            d.cmbStBy()->setCurrentIndex(by);
            d.txtStartPeriod()->setValue(1);
            d.accept();
        });
        payroll::OpenPayReport(u("工资统计表"));
        payroll::frmPayStatics* w = nullptr;
        // Searches the windows the fixture recorded, whatever their type. With several statistics
        // windows the last one would win; with none the result stays null.
        for (auto& o : opened)
            if (auto* s = qobject_cast<payroll::frmPayStatics*>(o.data()))
                w = s;
        return w;
    }
};

// The hire-date condition reads the date in the user's date order and names
// that order when it cannot.
TEST(PayConditionRules, TheHireDateFollowsTheDateOrder) {
    // The date order is shared by the whole session, so it is put back at the end of the test;
    // otherwise later tests would read dates in the last case's order. The loop uses only EXPECT,
    // so a failing case cannot skip the restore.
    const int before = common::CurrentSession.dateOrder;
    struct Case {
        // As the refusal texts show, 1 is day/month/year, 2 is month/day/year and 3 is
        // year/month/day.
        int order;
        const char* typed;
        const char* stored;   // "" when refused
        const char* refusal;  // "" when taken
    } cases[] = {
        {1, "5/1/2024", "2024-01-05", ""},
        {2, "1/5/2024", "2024-01-05", ""},
        {3, "2024/1/5", "2024-01-05", ""},
        {1, "2024-01-05", "2024-01-05", ""},  // a year first is year-month-day in any order
        {3, "20240105", "2024-01-05", ""},
        {1, "31/2/2024", "", "请输入一个正确的日期(日/月/年)：1行，4列。"},
        {2, "x", "", "请输入一个正确的日期(月/日/年)：1行，4列。"},
        {3, "2024/13/1", "", "请输入一个正确的日期(年/月/日)：1行，4列。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        common::CurrentSession.dateOrder = c.order;
        // One condition with only field and value set. RefusePayConditions also rewrites an
        // accepted value in place: under order 1, 5/1/2024 becomes 2024-01-05, and under order 2
        // it is 1/5/2024 that does. 31/2/2024 has the right shape but no such day exists, so it is
        // refused.
        std::vector<payroll::PayCondition> conditions(1);
        conditions[0].field = payroll::kCondHireDate;
        conditions[0].value = u(c.typed);
        const auto refusal = payroll::RefusePayConditions(conditions);
        // An absent refusal becomes an empty string, which compares equal to the empty text of the
        // accepted cases. In the message the row counts from 1, so condition 0 is reported as 1行.
        EXPECT_EQ(refusal.value_or(QString()), u(c.refusal));
        if (!refusal) {
            // Checked only for accepted values, because the table leaves the stored form of a
            // refused one empty.
            EXPECT_EQ(conditions[0].value, u(c.stored));
        }
    }
    common::CurrentSession.dateOrder = before;
}

TEST_F(PayReports, LauncherNeedsItemsAndPreselectsTheNamedEntry) {
    // Launched before any pay item exists, so it has to end with the message alone; no dialog
    // answer is set up for this call.
    payroll::OpenPayReport(u("工资发放表"));
    // The expected text goes through the same WrapText width as the message, so the comparison
    // does not depend on where the line breaks fall.
    EXPECT_EQ(ui.lastBox().prompt, common::WrapText(u("您必须先定义好工资项目后才能输出工资报表。"), 34));

    setItems({"职员代码", "职员姓名", "工资"});
    // A user variant of the pay sheet, listed under its base.
    ASSERT_TRUE(db->exec("INSERT INTO PAFilter VALUES (30, ?, 20)", {u("我的发放表")}).ok());
    struct Case {
        const char* name;
        const char* selected;
    };
    // The last case names no existing report: the dialog still opens and the selection falls on
    // the first entry, 工资条.
    const Case cases[] = {{"工资发放表", "工资发放表"}, {"工资条", "工资条"}, {"没有这个报表", "工资条"}};
    for (const Case& c : cases) {
        QString chosen;
        QStringList listed;
        // The list is read inside the callback, while the dialog is still alive. Rejecting it then
        // ends the launch, which is why no window may be recorded at the end of the test.
        WhenModal<payroll::dlgPayFilter>([&](payroll::dlgPayFilter& d) {
            chosen = d.lstFilter()->currentItem()->text();
            listed = entries(*d.lstFilter());
            EXPECT_EQ(d.windowTitle(), u("工资报表输出"));
            d.reject();
        });
        payroll::OpenPayReport(u(c.name));
        EXPECT_EQ(chosen, u(c.selected)) << c.name;
        // Only what the launcher opens is listed; variants follow their base.
        EXPECT_EQ(listed, QStringList({u("工资条"), u("工资发放表"), u(" .我的发放表"), u("工资汇总表"), u("工资统计表"),
                                       u("工资费用分配表"), u("人员工资结构分析"), u("银行代发工资文件"),
                                       u("工资配款表")}));
    }
    EXPECT_TRUE(opened.empty());
}

// 高级... (two-level headings) is offered for the pay sheet, the summary and
// the statistics and for every variant of them, never for the pay slips.
TEST_F(PayReports, HeadingsAreOfferedForSheetsSummariesStatisticsAndVariants) {
    setItems({"职员代码", "职员姓名", "工资"});
    ASSERT_TRUE(db->exec("INSERT INTO PAFilter VALUES (40, ?, 40)", {u("我的统计表")}).ok());
    // Must be constructed before the loop asks for definition(4), since the constructor adds the
    // statistics definition. The predicate below lets every kind through, so all five cases can be
    // selected.
    payroll::dlgPayFilter d(*db);
    d.setUpReport(u("工资发放表"), [](int) { return true; });
    // Stands in for the heading dialog. It does nothing, because the test looks only at whether
    // the button is enabled and never presses it.
    d.setHeadingEditor([](Db&, int, const QString&, QWidget*) {});
    struct Case {
        int kind;
        bool offered;
    } cases[] = {{1, false}, {2, true}, {3, true}, {4, true}, {40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The variant was inserted with 40 as its id as well as its kind, so it is selected by
        // that id directly; the four bases are found by kind.
        d.selectDefinition(c.kind == 40 ? 40 : definition(c.kind));
        EXPECT_EQ(d.button(QStringLiteral("btnOutHead"))->isEnabled(), c.offered);
    }
}

// Follows one variant through its life in the report filter: added, given two-level headings,
// deleted, and its number given out again. The later steps rely on the id from the first, so their
// order matters.
TEST_F(PayReports, ReportRoleButtonsAndNewVariant) {
    setItems({"职员代码", "职员姓名", "工资"});
    payroll::dlgPayFilter d(*db);
    // The predicate accepts base kinds only. It answers false for 20, yet the new variant is
    // listed below, because variants are shown with their base.
    d.setUpReport(u("工资发放表"), [](int k) { return k == 1 || k == 2; });
    EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("framePeriod"))->isVisible() &&
                 d.isVisible());
    // Adding works from the base that is selected, while deleting is off for it: only variants can
    // be deleted.
    EXPECT_TRUE(d.button(QStringLiteral("btnAdd"))->isEnabled());
    EXPECT_FALSE(d.button(QStringLiteral("btnDelete"))->isEnabled());
    EXPECT_EQ(entries(*d.lstSorter()), QStringList({u("(不排序)")}));

    // 增加 on the pay sheet: a variant of kind 20 with page breaks on.
    WhenModal<payroll::dlgEditPayFilter>([&](payroll::dlgEditPayFilter& e) {
        EXPECT_TRUE(e.windowTitle().endsWith(u(" - [基于发放表]")));
        e.txtFilterName()->setText(u("我的发放表"));
        e.lstItems()->item(0)->setCheckState(Qt::Checked);
        e.lstItems()->item(1)->setCheckState(Qt::Checked);
        e.btnOK()->click();
    });
    d.button(QStringLiteral("btnAdd"))->click();
    // The new variant appears under its base and is selected at once, which is what makes
    // definitionId() below return its id.
    EXPECT_EQ(entries(*d.lstFilter()), QStringList({u("工资条"), u("工资发放表"), u(" .我的发放表")}));
    EXPECT_EQ(d.lstFilter()->currentItem()->text(), u(" .我的发放表"));
    const int id = d.definitionId();
    // Kind 20 is the pay sheet's 2 times ten.
    EXPECT_EQ(count("SELECT fType FROM PAFilter WHERE FFilterID = ?", {id}), 20);
    // The page settings sit in BankPayFile in a row with FSNO -1, keyed by the definition's id as
    // text. An FItemType of 1 there means page breaks are on.
    EXPECT_EQ(count("SELECT FItemType FROM BankPayFile WHERE FSNO = -1 AND FPayItemID = ?", {QString::number(id)}), 1);
    // Its two-level headings, set up in the heading dialog.
    {
        // Ctrl-clicks on columns 0 and 1 make one group over both, complete() closes it and save()
        // stores it as one LdgDblHead row. It is there so that the deletion below has something to
        // take along.
        payroll::PayHeadingGroups g;
        ASSERT_TRUE(g.load(*db, id).ok());
        g.ctrlClick(0);
        g.ctrlClick(1);
        g.setCurrentName(u("职员"));
        g.complete();
        ASSERT_TRUE(g.save(*db, id).ok());
        ASSERT_EQ(count("SELECT count(*) FROM LdgDblHead WHERE FFilterID = ?", {id}), 1);
    }
    // A variant can be deleted, a base cannot.
    EXPECT_TRUE(d.button(QStringLiteral("btnDelete"))->isEnabled());
    // The answer is queued before the click, since the question is asked and answered while the
    // click is being handled.
    ui.answer(common::MsgResult::Yes);
    d.button(QStringLiteral("btnDelete"))->click();
    EXPECT_EQ(entries(*d.lstFilter()), QStringList({u("工资条"), u("工资发放表")}));
    // With its entry gone, the selection returns to the base the variant stood under.
    EXPECT_EQ(d.lstFilter()->currentItem()->text(), u("工资发放表"));
    EXPECT_EQ(count("SELECT count(*) FROM BankPayFile WHERE FPayItemID = ?", {QString::number(id)}), 0);
    // Its headings went with it: the next variant, numbered as it was,
    // starts with one header row.
    EXPECT_EQ(count("SELECT count(*) FROM LdgDblHead WHERE FFilterID = ?", {id}), 0);
    // The heading an earlier version's delete left in older sets goes with
    // the new definition's save.
    ASSERT_TRUE(db->exec("INSERT INTO LdgDblHead (FFilterID, FSecName, FBegFSNO, FEndFSNO) VALUES (?, ?, 0, 1)",
                         {id, u("旧表头")})
                    .ok());
    // Two items are ticked so that the left-over heading would have columns to span, and would
    // show up as a second header row if it had survived the save.
    WhenModal<payroll::dlgEditPayFilter>([&](payroll::dlgEditPayFilter& e) {
        e.txtFilterName()->setText(u("另一张表"));
        e.lstItems()->item(0)->setCheckState(Qt::Checked);
        e.lstItems()->item(1)->setCheckState(Qt::Checked);
        e.btnOK()->click();
    });
    d.button(QStringLiteral("btnAdd"))->click();
    // The rest of the test means something only if the deleted variant's number is given out
    // again; with another id the old heading would not belong to this definition anyway.
    ASSERT_EQ(d.definitionId(), id);
    auto columns = payroll::ReadReportColumns(*db, id);
    ASSERT_TRUE(columns.ok());
    // 流水号 is the leading column put before the definition's own. A single header row shows that no
    // heading was found for the reused id.
    EXPECT_FALSE(payroll::BuildReportHeadings(*db, id, *columns, {u("流水号")}).twoRows());
}

// Each case breaks one rule and keeps the others, so the message can come from that rule alone.
// The long name has 11 Chinese characters, 22 bytes in GBK, against a limit of 20.
TEST_F(PayReports, DefinitionEditorRefusals) {
    setItems({"职员代码", "职员姓名", "工资"});
    struct Case {
        const char* name;
        bool item;
        const char* message;
    };
    const Case cases[] = {{"", true, "请输入自定义工资表名称。"},
                          {"一二三四五六七八九十一", true, "请将其名称控制在20字符（或10汉字）以内！"},
                          {"发放", false, "您必须选择一或多个项目。"}};
    for (const Case& c : cases) {
        // An id of -1 with kind 20 starts a new pay sheet variant. A fresh editor for each case
        // keeps ticks and names from carrying over.
        payroll::dlgEditPayFilter e(*db, -1, 20);
        e.txtFilterName()->setText(u(c.name));
        if (c.item)
            e.lstItems()->item(0)->setCheckState(Qt::Checked);
        EXPECT_FALSE(e.save());
        EXPECT_EQ(ui.lastBox().prompt, u(c.message));
    }
    // A refused save must store nothing, so after three refusals there is still no variant.
    EXPECT_EQ(count("SELECT count(*) FROM PAFilter WHERE fType = 20"), 0);
}

// Saving the three definitions every set starts with is logged (G004001 to
// G004003) from the moment the name has passed; other names are not.
TEST_F(PayReports, SavingTheStartingDefinitionsIsLogged) {
    setItems({"职员代码", "职员姓名", "工资"});
    struct Case {
        int kind;
        const char* id;
    };
    for (const Case& c : {Case{1, "G004001"}, Case{2, "G004002"}, Case{3, "G004003"}}) {
        SCOPED_TRACE(c.id);
        payroll::dlgEditPayFilter e(*db, definition(c.kind), 10);
        // A starting definition may open with items ticked. Clearing them all makes the first save
        // fail on the missing items, which is after the name check and therefore after the start
        // has been logged.
        for (int i = 0; i < e.lstItems()->count(); ++i)
            e.lstItems()->item(i)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(e.save());
        EXPECT_EQ(ui.lastBox().prompt, u("您必须选择一或多个项目。"));
        // The second argument of logs() is the state: 1 for a start, 2 for cancelled, 3 for done
        // and 4 for failed. The refused save has left one start and one failure.
        EXPECT_EQ(logs(c.id, 1), 1);
        EXPECT_EQ(logs(c.id, 4), 1);
        e.lstItems()->item(0)->setCheckState(Qt::Checked);
        ASSERT_TRUE(e.save());
        // The second save adds its own start, making two, and the single success.
        EXPECT_EQ(logs(c.id, 1), 2);
        EXPECT_EQ(logs(c.id, 3), 1);
    }
    // A name refused before its check, and any other definition: no entry.
    const std::int64_t before = count("SELECT count(*) FROM GLLog WHERE FFunctionID LIKE 'G00400_'");
    // In the LIKE pattern the underscore stands for exactly one character, so the count covers
    // G004000 to G004009 as a whole. Neither the empty name below nor the save of a variant may
    // raise it.
    payroll::dlgEditPayFilter renamed(*db, definition(2), 10);
    renamed.txtFilterName()->setText(QString());
    EXPECT_FALSE(renamed.save());
    payroll::dlgEditPayFilter other(*db, -1, 20);
    other.txtFilterName()->setText(u("我的发放表"));
    other.lstItems()->item(0)->setCheckState(Qt::Checked);
    ASSERT_TRUE(other.save());
    EXPECT_EQ(count("SELECT count(*) FROM GLLog WHERE FFunctionID LIKE 'G00400_'"), before);
}

// Covers the rules a sorter is checked against and the way the editor saves: a changed sorter is
// stored under a new id and the old row goes, so an id kept from before the save is no longer
// valid.
TEST_F(PayReports, SorterSavesUnderNewIdAndRefusesRepeatedKeys) {
    setItems({"职员代码", "职员姓名", "工资", "奖金"});
    const int first = sorter(u("按工资"), {{u("工资"), true}});
    payroll::PaySorter s;
    s.name = u("重复");
    // The repeated item is in the first and third slots with the second left unset, so a check of
    // neighbouring keys alone would miss it.
    s.keys[0] = {itemId(u("工资")), true};
    s.keys[2] = {itemId(u("工资")), true};
    EXPECT_EQ(payroll::RefusePaySorter(*db, s, -1), u("关键字不能相同。"));
    // An item id of -1 empties the key again, so the next refusal can come only from the name.
    // Checked as new, with -1, the name collides with the stored sorter; checked under that
    // sorter's own id it passes.
    s.keys[2] = {-1, true};
    s.name = u("按工资");
    EXPECT_EQ(payroll::RefusePaySorter(*db, s, -1), u("排序器名称不能相同。"));
    // Its own name passes; the save gives a new id.
    EXPECT_FALSE(payroll::RefusePaySorter(*db, s, first).has_value());
    // Twenty of these characters, 40 bytes in GBK, still pass; the next one makes 42 bytes and is
    // refused.
    s.name = QString(20, QChar(0x4e00));
    EXPECT_FALSE(payroll::RefusePaySorter(*db, s, first).has_value());
    s.name += QChar(0x4e00);
    EXPECT_EQ(payroll::RefusePaySorter(*db, s, first), u("排序器名称太长，请选择合适的长度(<40)！"));

    // Opened on the stored sorter, the editor shows its first key. The test then adds a second,
    // descending one and leaves the name alone, so the save also has to accept the sorter's own
    // name.
    payroll::dlgEditPaySort editor(*db, first);
    EXPECT_EQ(editor.lstItem(0)->currentText(), u("工资"));
    editor.lstItem(1)->setCurrentIndex(editor.lstItem(1)->findText(u("奖金")));
    editor.optDescend(1)->setChecked(true);
    ASSERT_TRUE(editor.save());
    // savedSorter() is the way to learn the new id; the row under the old one is gone.
    EXPECT_NE(editor.savedSorter(), first);
    EXPECT_EQ(count("SELECT count(*) FROM PASort WHERE FSortID = ?", {first}), 0);
    auto saved = payroll::ReadPaySorter(*db, editor.savedSorter());
    ASSERT_TRUE(saved.ok() && saved->has_value());
    EXPECT_EQ((*saved)->keys[1].itemId, itemId(u("奖金")));
    EXPECT_FALSE((*saved)->keys[1].ascending);
    // A new sorter without a main key cannot be saved.
    editor.choose(-1);
    EXPECT_FALSE(editor.btnOK()->isEnabled());
}

// When the sorter editor closes, the filter's list shows what the editor's
// list showed: the last sorter chosen, "(不排序)" after a save, the
// neighbour after a delete.
TEST_F(PayReports, TheFilterFollowsTheSorterEditorsLastChoice) {
    setItems({"职员代码", "职员姓名", "工资", "奖金"});
    const int a = sorter(u("按工资"), {{u("工资"), true}});
    const int b = sorter(u("按奖金"), {{u("奖金"), true}});
    sorter(u("按代码"), {{u("职员代码"), true}});
    payroll::dlgPayFilter d(*db);
    d.setUpReport(u("工资发放表"), [](int k) { return k == 1 || k == 2; });
    // Runs one editing session and returns what the filter's list has selected afterwards. The
    // editor is closed with reject() each time, so the choice must carry over without an OK.
    auto editWith = [&](std::function<void(payroll::dlgEditPaySort&)> act) {
        WhenModal<payroll::dlgEditPaySort>([act](payroll::dlgEditPaySort& e) {
            act(e);
            e.reject();
        });
        d.button(QStringLiteral("btnModifySorter"))->click();
        return d.lstSorter()->currentItem()->text();
    };
    // Row 0 is (不排序), so row 1 is the first sorter stored, 按工资. The session that follows must move
    // the selection away from it.
    d.lstSorter()->setCurrentRow(1);
    EXPECT_EQ(editWith([b](payroll::dlgEditPaySort& e) { e.choose(b); }), u("按奖金"));
    EXPECT_EQ(editWith([a](payroll::dlgEditPaySort& e) {
                  e.choose(a);
                  e.optDescend(0)->setChecked(true);
                  EXPECT_TRUE(e.save());
              }),
              u("(不排序)"));
    // The re-saved 按工资 went last: 按奖金 is followed by 按代码.
    ui.answer(common::MsgResult::Yes);
    EXPECT_EQ(editWith([b](payroll::dlgEditPaySort& e) {
                  e.choose(b);
                  e.deleteSorter();
              }),
              u("按代码"));
}

// Opens the pay sheet through the launcher as a user would and checks the same rows three ways: in
// the PaySheet, in the grid and on the laid-out pages.
TEST_F(PayReports, PaySheetGroupsByDepartmentAndEndsPages) {
    threeDepartments();
    WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
    payroll::OpenPayReport(u("工资发放表"));
    payroll::frmPayDetail* w = openedSheet();
    ASSERT_TRUE(w);
    EXPECT_EQ(logs("G004008", 1), 1);
    const payroll::PaySheet& s = w->sheet();
    // No sorter is chosen, so the grouping comes from the definition's own page break per
    // department.
    EXPECT_TRUE(s.grouped());
    EXPECT_EQ(w->lblSummary()->text(), u("按部门汇总并分页打印"));
    // Six employees, three department subtotals and one grand total make ten rows.
    ASSERT_EQ(s.bodyRows(), 10);
    // Body rows count from 1 and cell 0 holds the running number, so the definition's first item
    // is in cell 1.
    EXPECT_EQ(s.cells(1), QStringList({u(" #1"), u("E1"), u("甲"), u("管理部"), u("1000.00"), u("10.00"), u("")}));
    // Department 01 has E1 with 1000 and E4 with 400, hence 1400, and twice 10 of 奖金. Columns that
    // are not summed show --.
    EXPECT_EQ(s.cells(3), QStringList({u(" 合 计"), u("--"), u("--"), u("--"), u("1400.00"), u("20.00"), u("--")}));
    // Row 3 was a subtotal and takes no number, so the numbering goes on with #3 in row 4.
    EXPECT_EQ(s.cells(4)[0], u(" #3"));
    EXPECT_EQ(s.cells(10), QStringList({u(" 总 计"), u("--"), u("--"), u("--"), u("3000.00"), u("60.00"), u("--")}));
    // The grid shows the cells in their columns.
    const int firstRow = w->screenGrid().fixedRows() + 1;
    // Grid rows include the fixed heading rows, which is why the first body row is fixedRows() +
    // 1. Grid columns count from 1, so column 5 below is 工资; it is displayed with a thousands
    // separator that the sheet's own cell does not have.
    EXPECT_EQ(w->screenGrid().rowCells(firstRow).mid(0, 4), QStringList({u(" #1"), u("E1"), u("甲"), u("管理部")}));
    EXPECT_EQ(w->screenGrid().displayText(firstRow, 5), u("1,000.00"));
    // Each department ends a laid-out page; the total stands alone.
    LedgerPrintLayout layout(w->screenGrid());
    // One page for each of the three departments and a fourth for the grand total.
    ASSERT_EQ(layout.pageCount(), 4);
    const int fixed = w->screenGrid().fixedRows();
    for (int p = 0; p < 3; ++p) {
        const LedgerPage page = layout.page(p);
        // A laid-out page counts rows of the grid; taking off the fixed rows gives the body row
        // that kind() expects.
        EXPECT_EQ(s.kind(page.lastRow - fixed), payroll::PaySheet::RowKind::Subtotal) << p;
    }
    const LedgerPage last = layout.page(3);
    EXPECT_EQ(last.firstRow, last.lastRow);
    EXPECT_EQ(s.kind(last.lastRow - fixed), payroll::PaySheet::RowKind::Total);
}

// The page setup offers a page and page numbers per group only on a grouped
// sheet; cancelled, it is logged as such.
TEST_F(PayReports, PageSetupOffersGroupPagesOnlyOnAGroupedSheet) {
    threeDepartments();
    // The page break is switched off for this definition next, so whether the sheet is grouped
    // depends on the sorter alone.
    const int sheet = definition(2);
    // No page break per department: only a summarising sorter groups.
    ASSERT_TRUE(db->exec("UPDATE BankPayFile SET FItemType = 0 WHERE FSNO < 0 AND FPayItemID = ?",
                         {QString::number(sheet)})
                    .ok());
    QList<bool> shown;
    // Notes which two boxes are visible and then cancels. The hook holds a reference to a local
    // list, so the earlier one has to be put back before the test ends.
    auto previous = common::InstallPageSetupAnswer([&shown](common::dlgPageSetup& d) {
        shown << d.chkForcePage->isVisible() << d.chkRerangePageNo->isVisible();
        d.btnCancel->click();
    });
    const std::pair<int, bool> cases[] = {{sorter(u("按部门"), {{u("部门"), true}}, true), true},
                                          {sorter(u("按工资"), {{u("工资"), true}}), false}};
    for (const auto& [by, grouped] : cases) {
        // The window is made directly, without the launcher, to hand it a sorter. BuildPaySheet
        // has to run before the page setup is asked for, since the build decides whether the sheet
        // is grouped.
        payroll::frmPayDetail w(*db, sheet, by, false);
        w.BuildPaySheet();
        ASSERT_EQ(w.sheet().grouped(), grouped);
        // Emptied before each click, so the comparison sees just the two answers of this dialog.
        shown.clear();
        EXPECT_TRUE(w.Bar_Click(QStringLiteral("PageSetup")));
        EXPECT_EQ(shown, QList<bool>({grouped, grouped})) << grouped;
    }
    // The summary window uses the same page setup dialog but must offer neither box.
    payroll::frmPaySummary summary(*db, definition(3), false);
    shown.clear();
    EXPECT_TRUE(summary.Bar_Click(QStringLiteral("PageSetup")));
    EXPECT_EQ(shown, QList<bool>({false, false}));
    common::InstallPageSetupAnswer(previous);
    // Two cancelled dialogs, one for each pay sheet; the summary's does not count under this id.
    EXPECT_EQ(logs("G004009", 2), 2);
}

// Builds the sheet without a window, first with a plain sorter and then with a summarising one.
// The definition's own page break is switched off, so grouping can come only from the sorter.
TEST_F(PayReports, PaySheetSortersOrderAmountsAsNumbersAndSubtotal) {
    threeDepartments();
    const int sheet = definition(2);
    ASSERT_TRUE(db->exec("UPDATE BankPayFile SET FItemType = 0 WHERE FSNO < 0 AND FPayItemID = ?",
                         {QString::number(sheet)})
                    .ok());
    payroll::PaySheet s;
    payroll::PaySheet::Options o;
    o.definition = sheet;
    o.period = 1;
    o.sorter = sorter(u("按工资"), {{u("工资"), true}});
    ASSERT_TRUE(s.build(*db, o).ok());
    EXPECT_FALSE(s.grouped());
    QStringList order;
    // Stops before the last row, the grand total. The sheet is not grouped here, so the other rows
    // are all employees.
    for (int r = 1; r < s.bodyRows(); ++r)
        order << s.cells(r)[1];
    // The amounts run 200, 300, 400, 500, 600, 1000. Compared as text, E1 with 1000 would come
    // first instead of last.
    EXPECT_EQ(order, QStringList({u("E2"), u("E3"), u("E4"), u("E5"), u("E6"), u("E1")}));

    // A summarising sorter on the department, amounts descending inside.
    o.sorter = sorter(u("按部门"), {{u("部门"), true}, {u("工资"), false}}, true);
    ASSERT_TRUE(s.build(*db, o).ok());
    EXPECT_TRUE(s.grouped());
    EXPECT_EQ(s.summaryText(), u("按“部门”汇总"));
    ASSERT_EQ(s.bodyRows(), 10);
    // The department item shows names: groups follow them, amounts descend inside.
    QStringList rows;
    for (int r = 1; r <= s.bodyRows(); ++r)
        rows << s.cells(r)[1];
    // The groups run 03, 01, 02 because the names are compared by character code: 生 (U+751F), 管
    // (U+7BA1), 销 (U+9500). Inside 03 the descending second key puts E6 with 600 before E3 with
    // 300. The last two -- are the subtotal of 02 and the grand total.
    EXPECT_EQ(rows, QStringList({u("E6"), u("E3"), u("--"), u("E1"), u("E4"), u("--"), u("E5"), u("E2"), u("--"),
                                 u("--")}));
}

TEST_F(PayReports, PaySheetConditionsAndTwoLevelHeadings) {
    threeDepartments();
    const int sheet = definition(2);
    // 部门 = 02 or 职员代码 = E1 (bound: a quote in a value matches literally).
    ASSERT_TRUE(db->exec("INSERT INTO GLEmpFilter (FFilterID, FMore, FEmpItem, FComp, FValue) VALUES "
                         "(?, -1, 1, 0, '02'), (?, 1, 5, 0, 'E1'), (?, 1, 5, 0, 'E''1')",
                         {sheet, sheet, sheet})
                    .ok());
    ASSERT_TRUE(db->exec("INSERT INTO LdgDblHead VALUES (?, ?, (SELECT FSNO FROM PAItem WHERE FItemName = ?), "
                         "(SELECT FSNO FROM PAItem WHERE FItemName = ?))",
                         {sheet, u("应发工资"), u("工资"), u("奖金")})
                    .ok());
    payroll::PaySheet s;
    payroll::PaySheet::Options o;
    o.definition = sheet;
    o.period = 1;
    ASSERT_TRUE(s.build(*db, o).ok());
    // E2 and E5 come in through department 02 and E1 through its code. The third condition, with
    // the quote in its value, matches nobody and must not upset the statement either.
    EXPECT_EQ(s.records(), 3);
    // In the heading text each column ends with a bar. A $ lets a column fill both header rows,
    // while + marks the columns of a group: 应发工资 spans two of them, and only those two have a
    // caption in row2.
    EXPECT_EQ(s.headings().row1, u("流水号$|职员代码$|职员姓名$|部门$|应发工资+|+|备注$|"));
    EXPECT_EQ(s.headings().row2, u("||||工资|奖金||"));

    WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
    payroll::OpenPayReport(u("工资发放表"));
    payroll::frmPayDetail* w = openedSheet();
    ASSERT_TRUE(w);
    LedgerGrid& g = w->screenGrid();
    EXPECT_EQ(g.fixedRows(), 2);
    // Grid columns count from 1 with 流水号 in the first, so 工资 and 奖金 are columns 5 and 6 and share
    // the merged upper cell. An ungrouped column such as 2 is merged downwards over both fixed
    // rows.
    const LedgerMerge group = g.spanAt(1, 5);
    EXPECT_EQ(group.col1, 5);
    EXPECT_EQ(group.col2, 6);
    EXPECT_EQ(g.spanAt(1, 2).row2, 2);
}

// Two connections on one file build different periods. The working rows lie in SQLite's temp
// schema, which is private to each connection, so neither build may disturb the other.
TEST_F(PayReports, TwoConnectionsBuildTheirOwnPeriods) {
    threeDepartments();
    // Period 3 has a value for E1 only, period 5 for E2 and E3 only, so a mix-up of the periods
    // would show in the employees as well as in the amounts.
    setValue(3, QStringLiteral("E1"), u("工资"), "3");
    setValue(5, QStringLiteral("E2"), u("工资"), "5");
    setValue(5, QStringLiteral("E3"), u("工资"), "5");
    auto other = open(file);
    payroll::PaySheet mine, theirs;
    payroll::PaySheet::Options o;
    o.definition = definition(2);
    o.period = 3;
    ASSERT_TRUE(mine.build(*db, o).ok());
    o.period = 5;
    ASSERT_TRUE(theirs.build(*other, o).ok());
    // Every paid employee is listed in both; the values are each period's.
    auto amounts = [](const payroll::PaySheet& sheet) {
        QStringList out;
        for (int r = 1; r <= sheet.bodyRows(); ++r)
            if (sheet.kind(r) == payroll::PaySheet::RowKind::Data && !sheet.cells(r)[4].isEmpty())
                out << sheet.cells(r)[1] + u("=") + sheet.cells(r)[4];
        return out;
    };
    EXPECT_EQ(amounts(mine), QStringList({u("E1=3.00")}));
    EXPECT_EQ(amounts(theirs), QStringList({u("E2=5.00"), u("E3=5.00")}));
    // Building period 5 elsewhere left this connection's rows alone.
    EXPECT_EQ(count("SELECT count(*) FROM temp.PADataTemp WHERE FPeriod = 3"), 6);
    // The count runs on the fixture's own connection, so it would reveal rows of period 5 had the
    // other build written into this working table.
    EXPECT_EQ(count("SELECT count(*) FROM temp.PADataTemp WHERE FPeriod <> 3"), 0);
}

TEST_F(PayReports, PaySlipSettingsDefaultsAndDecimals) {
    // Square brackets delimit a section name in an INI file, so those of A[1] are replaced by
    // full-width ones before the name is used in a section.
    const payroll::PaySlipSettings s = payroll::PaySlipSettings::load(u("A[1]"), {u("工资")});
    EXPECT_EQ(s.section("列宽细节"), u("列宽细节-A（1）"));
    EXPECT_EQ(s.width, 200);
    // An item without a stored width of its own gets the general width.
    EXPECT_EQ(s.widthOf(u("工资")), 200);
    EXPECT_EQ(s.height, 50);
    EXPECT_EQ(s.gap, 16);
    EXPECT_EQ(s.decimals, 2);
    EXPECT_EQ(s.textFont, u("宋体"));
    EXPECT_EQ(s.numberSize, 10);
    // The expected results are remainders by 4 and not a cap: 7 gives 3, 5 gives 1 and 2 stays 2.
    // Text that is no number gives 0.
    const std::pair<const char*, int> typed[] = {{"7", 3}, {"abc", 0}, {"5", 1}, {"2", 2}};
    for (const auto& [text, want] : typed)
        EXPECT_EQ(payroll::PaySlipDecimals(u(text)), want) << text;
    EXPECT_EQ(payroll::PaySlipNumberPattern(3), u("0.000"));
}

// Takes the slip dialog from its defaults through changed settings and an empty result to a
// recorded print, then looks for the changed width in the INI file.
TEST_F(PayReports, PaySlipsPrintOneStripPerEmployeeInSorterOrder) {
    threeDepartments();
    showItems(definition(1), {u("职员代码"), u("工资"), u("备注")});
    payroll::dlgPrintPay d(*db, sorter(u("按工资降"), {{u("工资"), false}}));
    // The sliders move in steps. The defaults of 200 for width, 50 for height and 16 for the gap
    // show as 20, 10 and 8, so a step stands for 10, 5 and 2 units.
    EXPECT_EQ(d.SldWidth()->value(), 20);
    EXPECT_EQ(d.LblWidthData()->text(), u("20毫米"));
    EXPECT_EQ(d.SldHeight()->value(), 10);
    EXPECT_EQ(d.SldGap()->value(), 8);
    d.TxtNumPoint()->setText(QStringLiteral("7"));
    // setText does not emit editingFinished, so the signal is sent by hand to run the handler that
    // turns 7 into 3.
    Q_EMIT d.TxtNumPoint()->editingFinished();
    EXPECT_EQ(d.TxtNumPoint()->text(), QStringLiteral("3"));
    d.SldWidth()->setValue(12);
    // Twelve steps of 10 units give 120. Row 1 of the width table is 工资, the definition's second
    // item; its width is read back from the INI file at the end.
    EXPECT_EQ(d.ItemWidthDef()->item(1, 1)->text(), QStringLiteral("120"));

    // No employee passes the definition's conditions.
    ASSERT_TRUE(db->exec("INSERT INTO GLEmpFilter (FFilterID, FMore, FEmpItem, FComp, FValue) VALUES "
                         "(?, -1, 5, 0, 'X9')",
                         {definition(1)})
                    .ok());
    d.txtPeriod()->setValue(3);
    EXPECT_FALSE(d.BuildSlipData());
    // The year in the message is the set's current year, read from GLPref so that the expectation
    // does not tie the test to one year.
    EXPECT_EQ(ui.lastBox().prompt, QString::number(count("SELECT FCurrYear FROM GLPref")) + u("年3期没有您需要的工资数据。"));
    // With the condition still in place the preview below would have nothing to print.
    ASSERT_TRUE(db->exec("DELETE FROM GLEmpFilter").ok());

    RecordingPrintHost host;
    // The host is a local object, so the previous one goes back right after the click, before an
    // ASSERT could leave the test with a dead host installed.
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    d.txtPeriod()->setValue(1);
    d.button(QStringLiteral("btnPrintPreview"))->click();
    InstallLedgerPrintHost(previous);
    ASSERT_EQ(host.pages.size(), 1u);
    QStringList codes, amounts;
    // Texts with a slot below 0 belong to no strip and are skipped. Within a strip, column 1 is
    // the employee code and column 2 the amount.
    for (const LedgerPageText& t : host.pages[0].texts)
        if (t.slot >= 0 && t.col == 1)
            codes << t.text;
        else if (t.slot >= 0 && t.col == 2)
            amounts << t.text;
    // The sorter descends by 工资: 1000, 600, 500, 400, 300, 200. The first amount below has three
    // decimals because the 7 typed earlier became 3.
    EXPECT_EQ(codes, QStringList({u("E1"), u("E6"), u("E5"), u("E4"), u("E3"), u("E2")}));
    EXPECT_EQ(amounts.first(), u("1000.000"));
    EXPECT_EQ(logs("G004007", 3), 1);
    // The layout went to the INI file.
    EXPECT_EQ(db::ReadIniValue(d.settings().section("列宽细节"), u("工资"), QString(), QLatin1String(db::kStdIniName)),
              QStringLiteral("120"));
}

// Saves three conditions through the editor, opens them again in a second one and then checks the
// SQL they turn into. Each refusal names the row and column of the first thing missing.
TEST_F(PayReports, EditorConditionsReloadAsTypedAndRefuseBadValues) {
    setItems({"职员代码", "职员姓名", "部门", "性别", "职务", "工资"});
    addDepartment(QStringLiteral("02"), u("销售部"));
    // The duty list comes from the code list, so one entry must exist before a duty can be chosen
    // at all.
    ASSERT_TRUE(basedata::AddCodeListRow(*db, basedata::CodeList::Duty, u("经理")).ok());
    const int sheet = definition(2);
    {
        payroll::dlgEditPayFilter e(*db, sheet, 0);
        EXPECT_EQ(e.windowTitle(), u("工资报表"));
        e.lstItems()->item(0)->setCheckState(Qt::Checked);
        // 职员代码 等于 A01: not a number.
        e.chooseField(0, payroll::kCondCode);
        e.txtValue(0)->setText(QStringLiteral("A01"));
        EXPECT_FALSE(e.save());
        EXPECT_EQ(ui.lastBox().prompt, u("请输入一个数值：1行，4列。"));
        // The refused save must not have written a condition.
        EXPECT_EQ(count("SELECT count(*) FROM GLEmpFilter"), 0);
        // 部门 / 或 性别 女 / 且 职务.
        e.chooseField(0, payroll::kCondDept);
        // The list is searched by its data, the department code, because that code and not the
        // name is what the condition stores.
        e.lstValue(0)->setCurrentIndex(e.lstValue(0)->findData(QStringLiteral("02")));
        // Index 1 of this list is 或 and index 0 is 且; it says how a row is joined to the rows
        // above it.
        e.lstMore(1)->setCurrentIndex(1);
        e.chooseField(1, payroll::kCondSex);
        e.lstValue(1)->setCurrentIndex(1);
        e.lstMore(2)->setCurrentIndex(0);
        e.chooseField(2, payroll::kCondDuty);
        // The third row has its field but no value yet, hence the refusal for row 3.
        EXPECT_FALSE(e.save());
        EXPECT_EQ(ui.lastBox().prompt, u("请选择职务：3行，4列。"));
        e.lstValue(2)->setCurrentIndex(0);
        ASSERT_TRUE(e.save());
    }
    // Reloaded as typed.
    payroll::dlgEditPayFilter again(*db, sheet, 0);
    EXPECT_EQ(again.lstEmpItem(0)->currentData().toInt(), payroll::kCondDept);
    EXPECT_EQ(again.lstEmpItem(1)->currentData().toInt(), payroll::kCondSex);
    EXPECT_EQ(again.lstMore(1)->currentIndex(), 1);
    // Only the first character is compared, since the entry's text may go on after it.
    EXPECT_EQ(again.lstValue(1)->currentText().left(1), u("女"));
    EXPECT_EQ(again.lstEmpItem(2)->currentData().toInt(), payroll::kCondDuty);
    EXPECT_EQ(again.lstMore(2)->currentIndex(), 0);
    // department or (sex and duty), each value bound.
    auto where = payroll::BuildPayrollFilterSql(*db, sheet, 1);
    ASSERT_TRUE(where.ok());
    // AND binds tighter than OR in SQL, so this reads as department or (sex and duty) without
    // inner brackets. The outer pair keeps the OR from escaping when more conditions are joined
    // on. The leading TRUE lets each condition simply be appended with its joining word.
    EXPECT_EQ(where->where, QStringLiteral(" WHERE (TRUE  AND PATempEmployee.FDeptObjID = ? OR PATempEmployee.FSex = "
                                           "? AND PATempEmployee.FDuty = ?) "));
    ASSERT_EQ(where->params.size(), 3u);
    EXPECT_EQ(where->params[0].toText(), QStringLiteral("02"));
    // 女 is entry 1 of the list but is stored as 0, the value FSex holds for women.
    EXPECT_EQ(where->params[1].toInt(), 0);
    // Removing the first condition moves the others up.
    again.chooseField(0, 0);
    EXPECT_EQ(again.lstEmpItem(0)->currentData().toInt(), payroll::kCondSex);
    EXPECT_EQ(again.lstEmpItem(1)->currentData().toInt(), payroll::kCondDuty);
    EXPECT_EQ(again.lstEmpItem(2)->currentData().toInt(), 0);
}

// Shows how the summary's two keys are stored. The second list has an extra first entry for no
// key, so its entry n is the same key as entry n - 1 of the first list.
TEST_F(PayReports, SummaryKeysStoreTheirPageSettings) {
    setItems({"职员代码", "职员姓名", "工资"});
    payroll::dlgEditPayFilter e(*db, -1, 30);
    e.txtFilterName()->setText(u("按性别"));
    e.lstItems()->item(0)->setCheckState(Qt::Checked);
    // The page break depends on a second key, so it is off while none is chosen. Choosing one both
    // enables and ticks it.
    EXPECT_FALSE(e.pageBreak()->isEnabled());
    e.firstKey()->setCurrentIndex(2);
    e.secondKey()->setCurrentIndex(1);
    EXPECT_TRUE(e.pageBreak()->isEnabled());
    EXPECT_TRUE(e.pageBreak()->isChecked());
    // The second key equal to the first: no second key, no page break.
    e.secondKey()->setCurrentIndex(3);
    EXPECT_FALSE(e.pageBreak()->isEnabled());
    EXPECT_FALSE(e.pageBreak()->isChecked());
    ASSERT_TRUE(e.save());
    const QString id = QString::number(e.definitionId());
    // FItemLen holds the first key as its list index, 2, and FPointLen the second, where 0 stands
    // for none. FItemType 0 records that there is no page break.
    EXPECT_EQ(count("SELECT FItemLen FROM BankPayFile WHERE FSNO = -1 AND FPayItemID = ?", {id}), 2);
    EXPECT_EQ(count("SELECT FPointLen FROM BankPayFile WHERE FSNO = -1 AND FPayItemID = ?", {id}), 0);
    EXPECT_EQ(count("SELECT FItemType FROM BankPayFile WHERE FSNO = -1 AND FPayItemID = ?", {id}), 0);
}

TEST_F(PayReports, HeadingGroupsBuildTrimAndSave) {
    setItems({"职员代码", "职员姓名", "工资", "奖金", "津贴", "扣款"});
    const int sheet = definition(2);
    showItems(sheet, {u("职员代码"), u("职员姓名"), u("工资"), u("奖金"), u("津贴"), u("扣款")});
    payroll::dlgPayOutHeader d(*db, sheet, u("工资发放表"));
    EXPECT_EQ(d.windowTitle(), u("工资发放表二级表头定义"));
    // Ctrl + click on columns 2 to 4 (0-based 2, 3, 4), then a name.
    d.show();
    for (int c : {2, 3, 4})
        d.columnPressed(c, true);
    // A group has the name * until one is typed.
    EXPECT_EQ(d.newItemName()->text(), QStringLiteral("*"));
    // The name box lies over the group's upper cell, and follows it.
    QTableWidget* grid = d.grid();
    const QRect box = d.newItemName()->geometry();
    EXPECT_TRUE(d.newItemName()->isVisible());
    EXPECT_EQ(d.newItemName()->parentWidget(), grid->viewport());
    // The box must start no further left than column 2 and end no further right than column 4, yet
    // be wider than two columns, so that it really covers the group of three. Its bottom stays
    // above the second row.
    EXPECT_GE(box.left(), grid->columnViewportPosition(2));
    EXPECT_LE(box.right(), grid->columnViewportPosition(4) + grid->columnWidth(4));
    EXPECT_GT(box.width(), grid->columnWidth(2) + grid->columnWidth(3));
    EXPECT_LT(box.bottom(), grid->rowViewportPosition(1));
    // Widening a column to the left by 40 shifts the group by 40, and the box has to move along.
    grid->setColumnWidth(0, grid->columnWidth(0) + 40);
    EXPECT_EQ(d.newItemName()->geometry().left(), box.left() + 40);
    d.newItemName()->setText(u("应发工资"));
    // Setting the text from code does not emit textEdited, which is what the dialog hears when a
    // user types, so the signal is sent by hand.
    Q_EMIT d.newItemName()->textEdited(d.newItemName()->text());
    d.button(QStringLiteral("btnMerge"))->click();
    EXPECT_EQ(d.groups().row1(), u("职员代码$|职员姓名$|应发工资+|+|+|扣款$|"));
    EXPECT_FALSE(d.newItemName()->isVisible());  // the merged cell shows the name now
    EXPECT_EQ(grid->item(0, 2)->text(), u("应发工资"));
    // A plain click inside a merged group makes it current again and brings the box back with the
    // group's name.
    d.columnPressed(3, false);
    EXPECT_TRUE(d.newItemName()->isVisible());
    EXPECT_EQ(d.newItemName()->text(), u("应发工资"));
    // A single-column group goes on "complete".
    d.columnPressed(5, true);
    d.button(QStringLiteral("btnMerge"))->click();
    // The lower row has captions only under the group. Column 5 stays empty here, so its
    // single-column group has not survived.
    EXPECT_EQ(d.groups().row2(), u("||工资|奖金|津贴||"));
    d.button(QStringLiteral("btnOK"))->click();
    auto q = db->prepare("SELECT FSecName, FBegFSNO, FEndFSNO FROM LdgDblHead WHERE FFilterID = ?");
    ASSERT_TRUE(q.ok());
    q->bind(1, sheet);
    // Both reads choose a fallback that fails the test: false where a row must exist, true where
    // none may follow. An error in stepping therefore cannot pass as either result.
    ASSERT_TRUE(q->next().valueOr(false));
    EXPECT_EQ(q->getText(0), u("应发工资"));
    // The ends of a group are stored as item sequence numbers, FSNO, and not as column positions,
    // so they stay tied to the items 工资 and 津贴.
    EXPECT_EQ(q->getInt(1), count("SELECT FSNO FROM PAItem WHERE FItemName = ?", {u("工资")}));
    EXPECT_EQ(q->getInt(2), count("SELECT FSNO FROM PAItem WHERE FItemName = ?", {u("津贴")}));
    EXPECT_FALSE(q->next().valueOr(true));

    // Trimming: Ctrl + click on the first column of the current group.
    payroll::PayHeadingGroups g;
    ASSERT_TRUE(g.load(*db, sheet).ok());
    // Loading makes the stored group current, so the click below acts on it. Clicking its first
    // column, 2, shrinks it to columns 3 and 4, and 工资 gets a heading of its own again.
    ASSERT_TRUE(g.current().has_value());
    g.ctrlClick(2);
    EXPECT_EQ(g.row1(), u("职员代码$|职员姓名$|工资$|应发工资+|+|扣款$|"));
    g.clear();
    EXPECT_EQ(g.row1(), u("职员代码$|职员姓名$|工资$|奖金$|津贴$|扣款$|"));
}

// The heading editor shows at most 50 columns. A group that lies wholly beyond them is not on
// screen, so a save has to leave its row alone instead of rewriting the full set of groups.
TEST_F(PayReports, HeadingSaveKeepsGroupsPastTheFiftiethItem) {
    QStringList names = {u("职员代码"), u("职员姓名")};
    for (int i = 1; i <= 58; ++i)
        names << u("项") + QString::number(i);
    setItems(names);
    const int sheet = definition(2);
    showItems(sheet, names);
    // Gives the sequence number of 项n. Two items come before 项1, so 项n stands in column n + 1: the
    // far group from 项53 to 项55 covers columns 54 to 56.
    auto sno = [&](int n) { return count("SELECT FSNO FROM PAItem WHERE FItemName = ?", {Value(u("项") + QString::number(n))}); };
    ASSERT_TRUE(db->exec("INSERT INTO LdgDblHead VALUES (?, 'far', ?, ?)", {sheet, Value(sno(53)), Value(sno(55))}).ok());
    payroll::PayHeadingGroups g;
    bool truncated = false;
    ASSERT_TRUE(g.load(*db, sheet, &truncated).ok());
    EXPECT_TRUE(truncated);
    EXPECT_EQ(g.columns().size(), 50u);
    // A new group over columns 3 and 4 makes the save write something of its own; afterwards both
    // it and the far group must be stored.
    g.ctrlClick(3);
    g.ctrlClick(4);
    ASSERT_TRUE(g.save(*db, sheet).ok());
    EXPECT_EQ(count("SELECT count(*) FROM LdgDblHead WHERE FFilterID = ?", {sheet}), 2);
    EXPECT_EQ(count("SELECT count(*) FROM LdgDblHead WHERE FSecName = 'far'"), 1);
}

// A group running past the fiftieth column shows cut there; saving keeps
// the end it has beyond, as long as the last column shown stays in it.
TEST_F(PayReports, HeadingSaveKeepsTheEndOfAGroupCutAtTheFiftiethColumn) {
    QStringList names = {u("职员代码"), u("职员姓名")};
    for (int i = 1; i <= 58; ++i)
        names << u("项") + QString::number(i);
    setItems(names);
    const int sheet = definition(2);
    showItems(sheet, names);
    auto sno = [&](int n) { return int(count("SELECT FSNO FROM PAItem WHERE FItemName = ?", {Value(u("项") + QString::number(n))})); };
    // Columns 0 to 49 show 职员代码, 职员姓名 and 项1 to 项48.
    struct Case {
        const char* edit;
        std::function<void(payroll::PayHeadingGroups&)> apply;
        int begin, end;  // the stored group, by item number
    } cases[] = {
        {"unchanged", [](payroll::PayHeadingGroups&) {}, 46, 52},
        {"first column taken out", [](payroll::PayHeadingGroups& g) { g.ctrlClick(47); }, 47, 52},
        {"last column shown taken out", [](payroll::PayHeadingGroups& g) { g.ctrlClick(49); }, 46, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        ASSERT_TRUE(db->exec("DELETE FROM LdgDblHead").ok());
        // 项46 to 项52 are columns 47 to 53, of which 47 to 49 are shown.
        ASSERT_TRUE(db->exec("INSERT INTO LdgDblHead VALUES (?, 'cut', ?, ?)", {sheet, sno(46), sno(52)}).ok());
        payroll::PayHeadingGroups g;
        ASSERT_TRUE(g.load(*db, sheet).ok());
        ASSERT_EQ(g.columns().size(), 50u);
        EXPECT_EQ(g.columns()[49].marker, -1);
        // Loaded, the group ends at the last column shown; its real end must be remembered apart
        // from this pair.
        ASSERT_EQ(g.current(), std::make_optional(std::make_pair(47, 49)));
        c.apply(g);
        ASSERT_TRUE(g.save(*db, sheet).ok());
        // With the first column taken out, only the beginning moves, to 项47. With column 49 taken
        // out, the group no longer reaches the edge, so it ends at 项47, column 48, and the hidden
        // rest is dropped.
        EXPECT_EQ(count("SELECT count(*) FROM LdgDblHead WHERE FFilterID = ? AND FSecName = 'cut' AND FBegFSNO = ? AND "
                        "FEndFSNO = ?",
                        {sheet, sno(c.begin), sno(c.end)}),
                  1);
        EXPECT_EQ(count("SELECT count(*) FROM LdgDblHead"), 1);
    }
}

// Checks the summary with one key, then with a condition on a pay value, and last with two keys.
// The same summary object is rebuilt each time, so a build must not keep rows of the one before.
TEST_F(PayReports, SummarySumsByDepartmentAndCountsPayrollEmployeesOnly) {
    threeDepartments();
    const int sum = definition(3);
    showItems(sum, {u("工资"), u("奖金")});
    // Outside the payroll: summed, not counted.
    addEmployee(QStringLiteral("E7"), u("庚"), 0, {}, QStringLiteral("01"));
    // Five more for department 01 gives 1400 + 5 = 1405, while its head count stays at two.
    setValue(1, QStringLiteral("E7"), u("工资"), "5");
    payroll::PaySummary s;
    payroll::PaySummary::Options o;
    o.definition = sum;
    o.period = 1;
    ASSERT_TRUE(s.build(*db, o).ok());
    EXPECT_FALSE(s.twoLevels());
    // One row for each of the three departments and one for the total.
    ASSERT_EQ(s.rows().size(), 4u);
    EXPECT_EQ(s.cells(0), QStringList({u("管理部"), u("2"), u("1405.00"), u("20.00")}));
    EXPECT_EQ(s.cells(1), QStringList({u("销售部"), u("2"), u("700.00"), u("20.00")}));
    EXPECT_EQ(s.cells(3), QStringList({u("  总  计"), u("6"), u("3005.00"), u("60.00")}));

    // A condition on a pay value selects the employees first.
    ASSERT_TRUE(db->exec("INSERT INTO GLEmpFilter (FFilterID, FMore, FEmpItem, FComp, FValue) VALUES (?, -1, ?, 2, "
                         "'450')",
                         {sum, itemId(u("工资")) + 1000})
                    .ok());
    // The condition names a pay item by its id plus 1000, which keeps it apart from the fixed
    // employee fields. Above 450 are E1, E5 and E6, one in each department, so there are still
    // four rows: 1000 + 500 + 600 = 2100.
    ASSERT_TRUE(s.build(*db, o).ok());
    ASSERT_EQ(s.rows().size(), 4u);
    EXPECT_EQ(s.cells(0), QStringList({u("管理部"), u("1"), u("1000.00"), u("10.00")}));
    EXPECT_EQ(s.cells(3)[2], u("2100.00"));

    // Two levels: department, then sex; a group row above each department.
    ASSERT_TRUE(db->exec("DELETE FROM GLEmpFilter").ok());
    ASSERT_TRUE(db->exec("UPDATE BankPayFile SET FItemLen = 0, FPointLen = 3, FItemType = 1 WHERE FSNO < 0 AND "
                         "FPayItemID = ?",
                         {QString::number(sum)})
                    .ok());
    // The row with the negative FSNO now holds 0 for department as first key, 3 for sex as second
    // key and 1 for page breaks.
    ASSERT_TRUE(s.build(*db, o).ok());
    EXPECT_TRUE(s.twoLevels());
    EXPECT_EQ(s.keyCaption(), u("部门\\性别"));
    // All employees are men here, so each department has its group row and one line below it:
    // three times two, plus the total.
    ASSERT_EQ(s.rows().size(), 7u);
    EXPECT_EQ(s.rows()[0].kind, payroll::PaySummary::RowKind::Group);
    EXPECT_EQ(s.cells(0), QStringList({u("管理部"), u("2"), u("1405.00"), u("20.00")}));
    EXPECT_EQ(s.cells(1)[0], u(" -男性"));
    // The numbers are the rows used up at the end of each department, two apiece; the total in row
    // 7 comes after the last page end.
    EXPECT_EQ(s.pageEnds(), std::vector<int>({2, 4, 6}));
}

TEST_F(PayReports, StatisticsColumnsPerPeriodWithDataAndPagesBySex) {
    threeDepartments();
    // Only E1 has a value in period 3, so that period adds a column with 7 against the 3000 of
    // period 1.
    setValue(3, QStringLiteral("E1"), u("工资"), "7");
    ASSERT_TRUE(db->exec("UPDATE GLEmp SET FSex = 0 WHERE FObjID IN ('E2', 'E3')").ok());
    payroll::dlgPayFilter probe(*db);  // adds the statistics definition
    const int stats = definition(4);
    showItems(stats, {u("工资"), u("奖金")});
    payroll::PayStatistics s;
    payroll::PayStatisticsOptions o;
    o.definition = stats;
    // Kind 1 takes all employees together, giving a single page; kind 2 makes a page for each
    // value of an attribute, and attribute 2 is the sex.
    o.kind = 1;
    o.from = 1;
    o.to = 4;
    ASSERT_TRUE(s.build(*db, o).ok());
    // Periods 2 and 4 have no data: no column.
    EXPECT_EQ(s.periods(), std::vector<int>({1, 3}));
    EXPECT_EQ(s.headerText(), u("项目|第1期|第3期|合计|"));
    ASSERT_EQ(s.pages().size(), 1u);
    EXPECT_EQ(s.lineCells(s.pages()[0].lines[0]), QStringList({u("工资"), u("3000.00"), u("7.00"), u("3007.00")}));
    // The total line adds both items: 3000 + 60 for period 1, 7 for period 3, 3067 across.
    EXPECT_EQ(s.totalCells(s.pages()[0]), QStringList({u("合计"), u("3060.00"), u("7.00"), u("3067.00")}));

    o.kind = 2;
    o.attribute = 2;
    ASSERT_TRUE(s.build(*db, o).ok());
    ASSERT_EQ(s.pages().size(), 2u);
    // Women are stored as 0 and come before men. Their page adds E2 and E3: 200 + 300 of 工资 and
    // twice 10 of 奖金, 520.
    EXPECT_EQ(s.pages()[0].caption, u("分类统计-性别：女性"));
    EXPECT_EQ(s.pages()[1].caption, u("分类统计-性别：男性"));
    EXPECT_EQ(s.pages()[0].total.toString(2), QStringLiteral("520.00"));
}

// A double-click on any kind option confirms the statistics options with it.
TEST_F(PayReports, DoubleClickingAStatisticsKindConfirms) {
    setItems({"职员代码", "职员姓名", "工资"});
    payroll::dlgPayFilter probe(*db);  // adds the statistics definition
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        payroll::dlgEditStaticFilter d(*db, definition(4));
        d.show();
        // The options stand in the order all, by attribute, by employee; the stored kind is that
        // position plus 1.
        QRadioButton* option = kind == 0 ? d.OptAll() : kind == 1 ? d.OptStBy() : d.OptEmp();
        QTest::mouseDClick(option, Qt::LeftButton);
        // The double-click alone must select the option and close the dialog as accepted, with no
        // press of OK.
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.options().kind, kind + 1);
    }
}

// Pages through the women's and men's statistics, cancels a change of options, and prints. The
// look callback also confirms that a first opening starts on the option for all employees.
TEST_F(PayReports, StatisticsWindowPagesAndStopsAtTheEnds) {
    threeDepartments();
    ASSERT_TRUE(db->exec("UPDATE GLEmp SET FSex = 0 WHERE FObjID IN ('E2', 'E3')").ok());
    payroll::dlgPayFilter probe(*db);
    payroll::frmPayStatics* w =
        openStatistics(2, [](payroll::dlgEditStaticFilter& d) { EXPECT_TRUE(d.OptAll()->isChecked()); });
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lblID()->text(), u("分类统计-性别：女性"));
    // The window opens on the first page, so only going forward is offered.
    EXPECT_FALSE(w->toolEnabled(QStringLiteral("Prev")));
    EXPECT_TRUE(w->toolEnabled(QStringLiteral("Next")));
    w->Bar_Click(QStringLiteral("Last"));
    EXPECT_EQ(w->lblID()->text(), u("分类统计-性别：男性"));
    // On the last page the command is not carried out and says so by returning false. Pages count
    // from 0, so the second is page 1.
    EXPECT_FALSE(w->Bar_Click(QStringLiteral("Next")));
    EXPECT_EQ(w->currentPage(), 1);
    // Options changed in 过滤 and cancelled: 刷新 builds from those last
    // confirmed.
    WhenModal<payroll::dlgEditStaticFilter>([](payroll::dlgEditStaticFilter& d) {
        // The cancelled choice would be kind 3. After the refresh, kind 2 and its two pages must
        // still be there.
        d.OptEmp()->setChecked(true);
        d.reject();
    });
    w->Bar_Click(QStringLiteral("Filter"));
    w->Bar_Click(QStringLiteral("Refresh"));
    EXPECT_EQ(w->statistics().options().kind, 2);
    EXPECT_EQ(w->statistics().pages().size(), 2u);
    w->Bar_Click(QStringLiteral("Last"));
    EXPECT_EQ(w->lblID()->text(), u("分类统计-性别：男性"));
    // The print grid holds every page, each closed by its total row.
    RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    w->Bar_Click(QStringLiteral("PrintPre"));
    InstallLedgerPrintHost(previous);
    // One heading row, then for each of the two pages one item line and one total. The first total
    // is therefore row 3, and the second page begins at row 4 with a page break.
    EXPECT_EQ(w->printGrid().rows(), 1 + 2 + 2);
    EXPECT_EQ(w->printGrid().rowCells(3).value(0), u("合计"));
    EXPECT_TRUE(w->printGrid().rowPageBreak(4));
}

// The statistics command while the window is open: the options come again
// for the definition chosen now, and the window, confirmed, is built from
// it; cancelled, it stays as it was.  Every command logs 1 and then 3, a
// cancelled first opening too.
TEST_F(PayReports, StatisticsWindowTakesAnotherDefinition) {
    threeDepartments();
    payroll::dlgPayFilter probe(*db);  // adds the statistics definition
    const int stats = definition(4);
    ASSERT_TRUE(db->exec("INSERT INTO PAFilter (FFilterID, FFilterName, fType) VALUES (50, ?, 40)", {u("我的统计")}).ok());
    showItems(50, {u("奖金")});
    showItems(stats, {u("工资")});
    // Runs the whole command once: picks a definition in the report filter, then confirms or
    // cancels the options. The asked flag proves that the options dialog really came up, as its
    // own checks would otherwise be skipped unnoticed.
    auto choose = [&](int id, bool confirm, std::function<void(payroll::dlgEditStaticFilter&)> look = {}) {
        bool asked = false;
        WhenModal<payroll::dlgPayFilter>([id](payroll::dlgPayFilter& d) {
            d.selectDefinition(id);
            d.button(QStringLiteral("btnOK"))->click();
        });
        WhenModal<payroll::dlgEditStaticFilter>([&, id, confirm](payroll::dlgEditStaticFilter& d) {
            asked = true;
            EXPECT_EQ(d.options().definition, id);
            if (look)
                look(d);
            if (confirm)
                d.accept();
            else
                d.reject();
        });
        payroll::OpenPayReport(u("工资统计表"));
        EXPECT_TRUE(asked);
    };
    choose(stats, false);
    // Cancelling the very first options dialog leaves no window behind.
    EXPECT_EQ(openedWindow<payroll::frmPayStatics>(), nullptr);
    EXPECT_EQ(logs("G004014", 3), 1);

    payroll::frmPayStatics* w = openStatistics(0);
    ASSERT_TRUE(w);
    ASSERT_FALSE(w->statistics().pages().empty());
    EXPECT_EQ(w->statistics().pages()[0].lines.at(0).item, u("工资"));
    // The user's definition: the options as last confirmed, the window
    // rebuilt from 奖金.
    choose(50, true, [](payroll::dlgEditStaticFilter& d) { EXPECT_TRUE(d.OptStBy()->isChecked()); });
    // Still a single window, so the open one was rebuilt and no second one was added.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(w->statistics().options().definition, 50);
    ASSERT_FALSE(w->statistics().pages().empty());
    EXPECT_EQ(w->statistics().pages()[0].lines.at(0).item, u("奖金"));
    // Cancelled: the window keeps the definition it shows.
    choose(stats, false);
    EXPECT_EQ(w->statistics().options().definition, 50);
    EXPECT_EQ(w->filterDialog().options().definition, 50);
    EXPECT_EQ(w->statistics().pages()[0].lines.at(0).item, u("奖金"));
    // Four commands ran: the cancelled first opening, the real one, the change to definition 50
    // and the last cancelled one. Cancelling is logged as done, so state 2 stays at zero.
    EXPECT_EQ(logs("G004014", 1), 4);
    EXPECT_EQ(logs("G004014", 3), 4);
    EXPECT_EQ(logs("G004014", 2), 0);
}

// An open pay sheet or summary asked for again with another definition
// takes it, as the statistics window does: it comes forward built from the
// definition chosen now, its caption line the same.
TEST_F(PayReports, SheetAndSummaryWindowsTakeTheDefinitionChosenNow) {
    threeDepartments();
    // Saves a user's definition with SavePayDefinition, the kind being ten times the base's. Items
    // are given by name and stored by id.
    auto userDefinition = [&](int kind, const char* name, const QStringList& items) {
        payroll::PayDefinitionSave d;
        d.kind = kind;
        d.name = u(name);
        for (const QString& n : items)
            d.items.push_back(itemId(n));
        auto id = payroll::SavePayDefinition(*db, d);
        EXPECT_TRUE(id.ok());
        return id ? *id : -1;
    };
    const int mySheet = userDefinition(20, "奖金发放表", {u("职员代码"), u("奖金")});
    const int mySummary = userDefinition(30, "奖金汇总表", {u("奖金")});
    showItems(definition(3), {u("工资"), u("奖金")});
    auto ask = [&](const char* report, int id) {
        WhenModal<payroll::dlgPayFilter>([id](payroll::dlgPayFilter& d) {
            d.selectDefinition(id);
            d.button(QStringLiteral("btnOK"))->click();
        });
        payroll::OpenPayReport(u(report));
    };
    // Joins the column names into one std::string, which the test framework prints readably when a
    // comparison fails.
    auto names = [](const std::vector<payroll::PayReportColumn>& columns) {
        QStringList out;
        for (const auto& c : columns)
            out << c.name;
        return out.join(u'|').toStdString();
    };

    ask("工资发放表", definition(2));
    payroll::frmPayDetail* sheet = openedSheet();
    ASSERT_TRUE(sheet);
    // Sets the period by hand so the later check can tell that the rebuild kept the window's
    // period.
    sheet->choosePeriod(1);
    EXPECT_EQ(names(sheet->sheet().columns()), "职员代码|职员姓名|部门|工资|奖金|备注");
    ask("工资发放表", mySheet);
    EXPECT_EQ(opened.size(), 1u);
    // The same window object now shows the other definition's columns. In its total row, cell 2 is
    // 奖金 after the running number and the code: six times 10 is 60.
    EXPECT_EQ(names(sheet->sheet().columns()), "职员代码|奖金");
    EXPECT_EQ(sheet->sheet().cells(sheet->sheet().bodyRows())[2], u("60.00"));
    EXPECT_EQ(sheet->period(), 1);  // the period shown stays

    ask("工资汇总表", definition(3));
    payroll::frmPaySummary* summary = openedWindow<payroll::frmPaySummary>();
    ASSERT_TRUE(summary);
    EXPECT_EQ(names(summary->summary().columns()), "工资|奖金");
    ask("工资汇总表", mySummary);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(names(summary->summary().columns()), "奖金");
}

// By department: a department whose employees all lack a category has
// figures that are printed, though it is no screen page; a department
// without figures is a screen page without rows, and is not printed.
TEST_F(PayReports, StatisticsPrintValuesHeldOnlyByEmployeesWithoutCategory) {
    threeDepartments();
    addDepartment(QStringLiteral("04"), u("人事部"));
    addDepartment(QStringLiteral("05"), u("后勤部"));
    addEmployee(QStringLiteral("E7"), u("庚"), 0, {}, QStringLiteral("04"));  // no category
    setValue(1, QStringLiteral("E7"), u("工资"), "70");
    addEmployee(QStringLiteral("E8"), u("辛"), -1, {}, QStringLiteral("05"));  // no pay data
    payroll::dlgPayFilter probe(*db);
    // Attribute 0 is the department. Department 04 has a value but no counted employee and 05 a
    // counted employee but no value, so the two lists below differ in exactly these.
    payroll::frmPayStatics* w = openStatistics(0);
    ASSERT_TRUE(w);
    const payroll::PayStatistics& s = w->statistics();
    QStringList screen;
    for (const auto& page : s.pages())
        screen << page.caption + u("/") + QString::number(page.lines.size());
    // The number after the slash is the count of item lines on the page; 后勤部 is shown with none.
    EXPECT_EQ(screen, QStringList({u("分类统计-部门：管理部/1"), u("分类统计-部门：销售部/1"),
                                   u("分类统计-部门：生产部/1"), u("分类统计-部门：后勤部/0")}));
    QStringList printed;
    for (const auto* page : s.printPages())
        printed << page->caption + u("/") + page->total.toString(2);
    // Here the number is the page's total. 人事部 with its 70 takes the place of the empty 后勤部.
    EXPECT_EQ(printed, QStringList({u("分类统计-部门：管理部/1400.00"), u("分类统计-部门：销售部/700.00"),
                                    u("分类统计-部门：生产部/900.00"), u("分类统计-部门：人事部/70.00")}));
    w->Bar_Click(QStringLiteral("Last"));
    EXPECT_EQ(w->lblID()->text(), u("分类统计-部门：后勤部"));
    RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    w->Bar_Click(QStringLiteral("PrintPre"));
    InstallLedgerPrintHost(previous);
    // A heading row and four printed pages of one item line and one total each. The last page,
    // 人事部, thus fills rows 8 and 9, with its page break at row 8.
    ASSERT_EQ(w->printGrid().rows(), 1 + 4 * 2);
    // Only one period has data, so its column and the sum across are both 70.
    EXPECT_EQ(w->printGrid().rowCells(9), QStringList({u("合计"), u("70.00"), u("70.00")}));
    EXPECT_TRUE(w->printGrid().rowPageBreak(8));
}

// The statistics offer the cover's two fonts, though they print no cover:
// the title font logs only its outcome, the table font its start as well;
// a cancelled dialog logs 2.
TEST_F(PayReports, StatisticsChooseTheCoverFontsAndLogThem) {
    threeDepartments();
    payroll::dlgPayFilter probe(*db);
    payroll::frmPayStatics* w = openStatistics(0);
    ASSERT_TRUE(w);
    CommandBar& bar = *w->bar();
    EXPECT_EQ(bar.caption(QStringLiteral("mnuView"), QLatin1String(payroll::kPayCoverTitleFontTool)),
              u("封面标题字体..."));
    EXPECT_EQ(bar.caption(QStringLiteral("mnuView"), QLatin1String(payroll::kPayCoverFontTool)), u("封面表格字体..."));
    // Goes through every band, since the command to print a cover may not turn up anywhere in this
    // window.
    for (const QString& band : bar.bandNames())
        for (const QString& tool : bar.toolNames(band))
            EXPECT_FALSE(bar.caption(band, tool).startsWith(u("封面打印"))) << tool.toStdString();

    bool choose = true;
    // One chooser serves all cases: it reads the flag by reference, so a case switches between
    // chosen and cancelled by setting it.
    common::FontChooser previous = common::InstallFontChooser([&choose](QFont& font) {
        font.setPointSize(21);
        return choose;
    });
    struct Case {
        const char* tool;
        const char* log;
        bool chosen;
        // The counts add up over the cases because the log is not cleared in between; the second
        // F003009 case therefore expects two starts and still the one cancellation.
        int started, done, cancelled;
    } cases[] = {
        {payroll::kPayCoverTitleFontTool, "F003008", false, 0, 0, 1},
        {payroll::kPayCoverTitleFontTool, "F003008", true, 0, 1, 1},
        {payroll::kPayCoverFontTool, "F003009", false, 1, 0, 1},
        {payroll::kPayCoverFontTool, "F003009", true, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + (c.chosen ? " chosen" : " cancelled"));
        choose = c.chosen;
        // The command counts as handled even when the font dialog is cancelled.
        EXPECT_TRUE(w->Bar_Click(QLatin1String(c.tool)));
        EXPECT_EQ(logs(c.log, 1), c.started);
        EXPECT_EQ(logs(c.log, 3), c.done);
        EXPECT_EQ(logs(c.log, 2), c.cancelled);
    }
    common::InstallFontChooser(previous);
    // 21 points is the size the chooser set. Both of the cover's fonts must have it, while the
    // screen grid's title must not.
    EXPECT_EQ(w->coverGrid().textLineFont(1).pointSize(), 21);
    EXPECT_EQ(w->coverGrid().bodyFont().pointSize(), 21);
    // The screen grid keeps its fonts.
    EXPECT_NE(w->screenGrid().textLineFont(1).pointSize(), 21);
}

// The report dialogs take the standard keys: F11 opens the calculator, F12
// pastes a number into the box being typed in.
TEST_F(PayReports, ReportDialogsTakeTheCalculatorKeys) {
    threeDepartments();
    int calculator = 0;
    // The hook counts calls in a local variable, so the previous hook is put back as soon as the
    // key presses are done.
    const common::CalculatorHook previous = common::SetCalculatorHook([&] { ++calculator; });
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<payroll::dlgEditPaySort>(*db, -1));
    dialogs.push_back(std::make_unique<payroll::dlgPayOutHeader>(*db, definition(2), u("工资发放表")));
    dialogs.push_back(std::make_unique<payroll::dlgPrintPay>(*db, -1));
    dialogs.push_back(std::make_unique<payroll::dlgEmpAgeFilter>());
    dialogs.push_back(std::make_unique<payroll::dlgEditStaticFilter>(*db, definition(2)));
    for (auto& d : dialogs) {
        // The count is compared with its value just before the key, so one dialog missing the key
        // does not make the next ones fail too.
        const int before = calculator;
        QTest::keyClick(d.get(), Qt::Key_F11);
        EXPECT_EQ(calculator, before + 1) << d->objectName().toStdString();
    }
    common::SetCalculatorHook(previous);
    QApplication::clipboard()->setText(QStringLiteral("1234.5"));
    // The cast relies on the order in which the dialogs were added: the age filter is the fourth.
    auto* age = static_cast<payroll::dlgEmpAgeFilter*>(dialogs[3].get());
    age->show();
    auto* box = age->findChild<QLineEdit*>(QStringLiteral("txtAge0"));
    ASSERT_TRUE(box);
    box->setFocus();
    // Emptied first, so the box holds just what was pasted.
    box->clear();
    QTest::keyClick(box, Qt::Key_F12);
    EXPECT_EQ(box->text(), QStringLiteral("1234.5"));
}

// Checks the age bands by themselves first, then whole tables by age, sex and degree on the same
// employees while pay rows are removed step by step.
TEST_F(PayReports, StaffStructureBandsAndGroups) {
    struct Case {
        const char* bound;
        const char* previous;
        int box;
        const char* title;
    };
    // A bound is exclusive: 40 after 30 gives ages 30 to 39. The text ... means no upper limit and
    // is used for the last band.
    const Case titles[] = {{"20", "", 0, "20岁以下"}, {"40", "30", 2, "30至39岁"}, {"...", "60", 5, "60岁以上"}};
    for (const Case& c : titles)
        EXPECT_EQ(payroll::AgeBandTitle(c.box, u(c.bound), u(c.previous)), u(c.title)) << c.bound;
    int box = -1;
    // Bounds have to rise. After 30 the next may start at 31, so the repeated 30 is refused, and
    // box reports its index, 2, counted from 0.
    EXPECT_EQ(payroll::RefuseAgeBands({u("20"), u("30"), u("30"), u("...")}, {u("a"), u("b"), u("c"), u("d")}, &box),
              u("请输入一个 31 至100 的正整数值。"));
    EXPECT_EQ(box, 2);
    EXPECT_EQ(payroll::RefuseAgeBands({u("20"), u("30")}, {u("a"), u("b")}, &box),
              u("最后一个分组的年龄应输入 \"...\"。"));
    EXPECT_FALSE(payroll::RefuseAgeBands({u("20"), u("...")}, {u("a"), u("b")}, &box).has_value());
    const auto bands = payroll::DefaultAgeBands();
    EXPECT_EQ(bands[size_t(payroll::AgeBandOf(bands, 44))].title, u("40岁至49岁"));
    EXPECT_EQ(bands[size_t(payroll::AgeBandOf(bands, 60))].title, u("59岁以上"));
    EXPECT_EQ(bands[size_t(payroll::AgeBandOf(bands, 19))].title, u("20岁以下"));

    threeDepartments();
    // On 1 January 2024 E1 is 43 and E2 and E3 are 23. The others have no birthday, so they are in
    // no band and the head count is 3.
    ASSERT_TRUE(db->exec("UPDATE GLEmp SET FBirthday = '1980-12-31' WHERE FObjID = 'E1'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLEmp SET FBirthday = '2000-05-01' WHERE FObjID IN ('E2', 'E3')").ok());
    ASSERT_TRUE(db->exec("UPDATE GLEmp SET FSex = 0 WHERE FObjID = 'E2'").ok());
    payroll::PayStructure s;
    ASSERT_TRUE(s.build(*db, payroll::PayStructure::By::Age, itemId(u("工资")), 1, bands, QDate(2024, 1, 1)).ok());
    EXPECT_EQ(s.totalHeads(), 3);
    // The cells are title, heads, share in percent, average, lowest and highest. One of three
    // heads is 33.33 percent.
    EXPECT_EQ(s.cells(3), QStringList({u("40岁至49岁"), u("1"), u("33.33"), u("1,000.00"), u("1,000.00"),
                                       u("1,000.00")}));
    // Two of three heads give 66.67 percent, and 200 and 300 average 250.
    EXPECT_EQ(s.cells(1), QStringList({u("20岁至29岁"), u("2"), u("66.67"), u("250.00"), u("200.00"), u("300.00")}));
    // A band without employees keeps its row, with no heads and blank amounts.
    EXPECT_EQ(s.cells(0), QStringList({u("20岁以下"), u("0"), u("0.00"), u(""), u(""), u("")}));
    EXPECT_EQ(s.totalCells()[5], u("1,000.00"));
    EXPECT_EQ(s.totalCells()[4], u("200.00"));
    // A group whose employees have no pay row shows 0 as its lowest value,
    // but the total's lowest stays the least value met.
    ASSERT_TRUE(db->exec("DELETE FROM PAData WHERE FEmpID = 'E1' AND FItemID = ?", {itemId(u("工资"))}).ok());
    ASSERT_TRUE(s.build(*db, payroll::PayStructure::By::Age, itemId(u("工资")), 1, bands, QDate(2024, 1, 1)).ok());
    EXPECT_EQ(s.cells(3), QStringList({u("40岁至49岁"), u("1"), u("33.33"), u("0.00"), u("0.00"), u("0.00")}));
    // E1 still counts as a head without a pay row, so the average is (200 + 300) / 3 = 166.67. The
    // lowest value is 200, as a missing row adds no 0 to the comparison.
    EXPECT_EQ(s.totalCells(), QStringList({u("  合  计"), u("3"), u("100.00"), u("166.67"), u("200.00"), u("300.00")}));
    // No pay row at all: 0, as in the group rows.
    ASSERT_TRUE(db->exec("DELETE FROM PAData WHERE FItemID = ?", {itemId(u("工资"))}).ok());
    ASSERT_TRUE(s.build(*db, payroll::PayStructure::By::Age, itemId(u("工资")), 1, bands, QDate(2024, 1, 1)).ok());
    EXPECT_EQ(s.totalCells()[4], u("0.00"));

    ASSERT_TRUE(s.build(*db, payroll::PayStructure::By::Sex, itemId(u("工资")), 1, bands, QDate()).ok());
    // Men are group 0 and women group 1. No birthday is needed here, so all six employees count
    // and the date may be left invalid.
    ASSERT_EQ(s.groups().size(), 2u);
    EXPECT_EQ(s.groups()[1].heads, 1);
    EXPECT_EQ(s.groups()[0].heads, 5);
    // No employee counted: the total row says only 合计.
    ASSERT_TRUE(s.build(*db, payroll::PayStructure::By::Degree, itemId(u("工资")), 1, bands, QDate()).ok());
    EXPECT_EQ(s.totalCells(), QStringList({u("  合  计"), u(""), u(""), u(""), u(""), u("")}));
}

// By education degree: an employee counts on the row of the degree whose
// code it holds, whatever the codes (from 1, with a gap where a degree was
// deleted); no degree counts nowhere.
TEST_F(PayReports, StaffStructureByDegreeFindsTheRowByTheCode) {
    threeDepartments();
    // Adds a degree and returns the code it was given, which need not match its row in the table.
    auto degree = [&](const char* name) { return *basedata::AddCodeListRow(*db, basedata::CodeList::Degree, u(name)); };
    const int bachelor = degree("本科");
    const int college = degree("大专");
    const int school = degree("高中");
    ASSERT_TRUE(basedata::DeleteCodeListRow(*db, basedata::CodeList::Degree, college).ok());
    const int technical = degree("中专");
    // The freed code 2 is not given out again. From the second row on, code and row position
    // differ, so a lookup by position would put employees on the wrong row.
    ASSERT_EQ(std::vector<int>({bachelor, school, technical}), std::vector<int>({1, 3, 4}));
    // E5 is left out and has no degree, so five of the six employees count.
    const std::pair<const char*, int> held[] = {{"E1", bachelor}, {"E2", school}, {"E3", technical},
                                                {"E4", bachelor}, {"E6", school}};
    for (const auto& [emp, code] : held) {
        // As the employee editor stores the degree chosen.
        auto r = basedata::ReadItem(*db, 3, u(emp));
        ASSERT_TRUE(r.ok() && r->has_value());
        // Works on a copy of the record just read, so that storing it changes the degree and
        // nothing else of the employee.
        basedata::ItemRecord record = **r;
        record.employee.degree = QString::number(code);
        ASSERT_TRUE(basedata::ModifyItem(*db, record).ok());
    }
    payroll::PayStructure s;
    ASSERT_TRUE(s.build(*db, payroll::PayStructure::By::Degree, itemId(u("工资")), 1, {}, QDate()).ok());
    ASSERT_EQ(s.groups().size(), 3u);
    // E1 and E4 average (1000 + 400) / 2 = 700 and are two of five heads, 40 percent.
    EXPECT_EQ(s.cells(0), QStringList({u("本科"), u("2"), u("40.00"), u("700.00"), u("400.00"), u("1,000.00")}));
    EXPECT_EQ(s.cells(1), QStringList({u("高中"), u("2"), u("40.00"), u("400.00"), u("200.00"), u("600.00")}));
    EXPECT_EQ(s.cells(2), QStringList({u("中专"), u("1"), u("20.00"), u("300.00"), u("300.00"), u("300.00")}));
    // All five together: (1000 + 400 + 200 + 600 + 300) / 5 = 500.
    EXPECT_EQ(s.totalCells(), QStringList({u("  合  计"), u("5"), u("100.00"), u("500.00"), u("200.00"), u("1,000.00")}));
}

// Whatever the classification, the structure of a period counts the
// employees it employs: one who left before it and one hired after it are
// counted by no classification, so the groups, the shares and the averages
// stay those of the period's staff.
TEST_F(PayReports, StaffStructureCountsThoseEmployedInThePeriod) {
    setItems({"职员代码", "职员姓名", "工资"});
    const int bachelor = *basedata::AddCodeListRow(*db, basedata::CodeList::Degree, u("本科"));
    struct Emp {
        const char* code;
        QDate hired, left;
    } const emps[] = {{"E1", {}, {}},
                      {"E2", {}, QDate(2023, 12, 31)},  // left before period 1
                      {"E3", QDate(2024, 2, 15), {}}};   // hired in period 2
    for (const Emp& e : emps) {
        // The record is filled in by hand because the test needs hire and leaving dates. Birthday,
        // degree and group are alike for the three, so only those dates can keep someone out of a
        // classification. An empty date sets no limit on that side.
        basedata::ItemRecord r;
        r.classId = 3;
        r.code = QString::fromLatin1(e.code);
        r.name = r.code;
        r.employee.group = category;
        r.employee.dept = QStringLiteral("01");
        r.employee.birthday = QDate(1980, 6, 1);
        r.employee.degree = QString::number(bachelor);
        r.employee.hireDate = e.hired;
        r.employee.leaveDate = e.left;
        ASSERT_TRUE(basedata::AddItem(*db, r).ok()) << e.code;
    }
    setValue(1, QStringLiteral("E1"), u("工资"), "1000");
    const std::pair<payroll::PayStructure::By, const char*> kinds[] = {
        {payroll::PayStructure::By::Age, "age"}, {payroll::PayStructure::By::Degree, "degree"},
        {payroll::PayStructure::By::Sex, "sex"}};
    for (const auto& [by, name] : kinds) {
        SCOPED_TRACE(name);
        payroll::PayStructure s;
        ASSERT_TRUE(s.build(*db, by, itemId(u("工资")), 1, payroll::DefaultAgeBands(), QDate(2024, 1, 1)).ok());
        // Only E1 may count; anyone else would raise the head count and pull the average below
        // 1,000.
        EXPECT_EQ(s.totalHeads(), 1);
        EXPECT_EQ(s.totalCells(),
                  QStringList({u("  合  计"), u("1"), u("100.00"), u("1,000.00"), u("1,000.00"), u("1,000.00")}));
    }
}

// The summary's 引出为自定义报表 is logged under its export id.
TEST_F(PayReports, SummaryLogsItsSaveAsCustomReport) {
    threeDepartments();
    showItems(definition(3), {u("工资")});
    WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
    payroll::OpenPayReport(u("工资汇总表"));
    auto* w = openedWindow<payroll::frmPaySummary>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->toolEnabled(QStringLiteral("UserRptExport")));
    // The report's name is asked and given.
    auto previous = common::SetInputBoxAnswerer([](common::dlgInputBox& box) {
        // The name box is modal too, so its answer is installed before the command and the earlier
        // answerer is put back right after it.
        box.txtInput()->setText(u("工资汇总"));
        box.btnOK()->click();
    });
    // Clears earlier messages, so that the success text must be the only prompt the command
    // causes.
    ui.clearRecords();
    w->Bar_Click(QStringLiteral("UserRptExport"));
    common::SetInputBoxAnswerer(previous);
    EXPECT_EQ(ui.prompts(), QStringList{u("自定义报表已成功保存！")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLRpt WHERE FRptName = ?", {u("工资汇总")}), 1);
    EXPECT_EQ(logs("G004032", 1), 1);
    EXPECT_EQ(logs("G004032", 3), 1);
}

// Exports first from an empty sheet, then straight to a file in two formats, and last through the
// window onto the file that already exists.
TEST_F(PayReports, PaySheetTextExport) {
    setItems({"职员代码", "职员姓名", "工资"});
    const int sheet = definition(2);
    showItems(sheet, {u("职员代码"), u("工资")});
    payroll::frmPayDetail empty(*db, sheet, -1, true);
    empty.BuildPaySheet();
    // No employee exists yet, so the export stops at its message and is logged as failed, before
    // any file name is asked for.
    empty.exportText(1);
    EXPECT_EQ(ui.lastBox().prompt, u("工资数据记录数为零，不能生成引出文件。"));
    EXPECT_EQ(logs("G004013", 4), 1);

    for (const char* e : {"E1", "E2", "E3"}) {
        addEmployee(QString::fromLatin1(e), u("某"));
        setValue(1, QString::fromLatin1(e), u("工资"), "12.5");
    }
    payroll::PaySheet s;
    payroll::PaySheet::Options o;
    o.definition = sheet;
    o.period = 1;
    ASSERT_TRUE(s.build(*db, o).ok());
    const QString path = QFileInfo(file).absolutePath() + QStringLiteral("/GZ.TXT");
    ASSERT_TRUE(payroll::WritePaySheetText(s, path, 1).ok());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Format 1 ends every cell with a tab, the last one included, and lines with CR LF. The file
    // is GBK and has neither the running number nor the total row.
    EXPECT_EQ(f.readAll(), ToGbk(u("职员代码\t工资\t\r\nE1\t12.50\t\r\nE2\t12.50\t\r\nE3\t12.50\t\r\n")));
    f.close();
    ASSERT_TRUE(payroll::WritePaySheetText(s, path, 0).ok());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Format 0 uses fixed widths counted in GBK bytes, aligned right: 22 blanks and the 8 bytes of
    // 职员代码 make 30, 6 blanks and the 4 bytes of 工资 make 10.
    EXPECT_EQ(f.readLine(), ToGbk(QString(22, QLatin1Char(' ')) + u("职员代码") + QString(6, QLatin1Char(' ')) + u("工资\r\n")));
    f.close();

    // From the window, onto the file just written: the window asks before
    // it replaces it (No being the default), No shows the dialog again on
    // that name, Yes writes with the progress over records x columns.
    struct Saves : common::FileDialogService {
        QString path;
        std::vector<common::FileDialogRequest> asked;
        // Records each request and gives the same path every time, so after a No the window meets
        // the existing file once more.
        common::FileDialogAnswer ask(const common::FileDialogRequest& r) override {
            asked.push_back(r);
            return {common::FileDialogAnswer::Status::Chosen, path, 0, {}};
        }
    } saves;
    saves.path = path;
    common::FileDialogService* previous = common::InstallFileDialogService(&saves);
    payroll::frmPayDetail w(*db, sheet, -1, true);
    w.BuildPaySheet();
    ui.clearRecords();
    // The two answers are used in turn: No brings the file dialog back, Yes lets the export write.
    ui.answer({common::MsgResult::No, common::MsgResult::Yes});
    w.exportText(2);
    common::InstallFileDialogService(previous);
    const QString question = u("文件") + path + u("已经存在，是否覆盖？");
    // The question twice and then the success message.
    ASSERT_EQ(ui.boxes().size(), 3u) << ui.prompts().join(u'|').toStdString();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ui.boxes()[size_t(i)].prompt, question);
        EXPECT_TRUE(ui.boxes()[size_t(i)].style & common::MsgStyle::DefaultButton2);
        // The mask keeps only the icon bits, so the default button in the same value does not
        // disturb the comparison.
        EXPECT_EQ(ui.boxes()[size_t(i)].style & 0x30, common::MsgStyle::Exclamation);
    }
    EXPECT_EQ(ui.lastBox().prompt, u("工资数据输出成功。"));
    ASSERT_EQ(saves.asked.size(), 2u);
    // The dialog is told not to ask about overwriting, since the window does that itself and the
    // user would be asked twice.
    EXPECT_FALSE(saves.asked[0].confirmOverwrite);
    EXPECT_TRUE(saves.asked[0].fileName.startsWith(QStringLiteral("GZ")));
    EXPECT_EQ(saves.asked[1].fileName, path);
    EXPECT_TRUE(ui.statusHistory().contains(u("引出工资数据："))) << ui.statusHistory().join(u'|').toStdString();
    // Three employees by two columns, with the bar filled to the end and then hidden.
    EXPECT_EQ(ui.progressMax(), 3 * 2);
    EXPECT_EQ(ui.progressValue(), 3 * 2);
    EXPECT_FALSE(ui.progressVisible());
    EXPECT_EQ(logs("G004013", 3), 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Format 2 separates with commas and, like the tabs, ends the last cell with one.
    EXPECT_EQ(f.readLine(), ToGbk(u("职员代码,工资,\r\n")));
}

// Opens the structure window from the launcher and follows its controls: commands stay off until
// item and classification are chosen, and a cancelled age dialog changes neither the table nor
// what a later refresh builds from.
TEST_F(PayReports, StaffStructureWindowFillsBothCharts) {
    threeDepartments();
    ASSERT_TRUE(db->exec("UPDATE GLEmp SET FSex = 0 WHERE FObjID IN ('E2', 'E3')").ok());
    ASSERT_TRUE(db->exec("UPDATE GLEmp SET FBirthday = '1980-06-01'").ok());
    WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
    payroll::OpenPayReport(u("人员工资结构分析"));
    payroll::frmEmpStruct* w = nullptr;
    for (auto& o : opened)
        if (auto* s = qobject_cast<payroll::frmEmpStruct*>(o.data()))
            w = s;
    ASSERT_TRUE(w);
    EXPECT_EQ(logs("G004024", 1), 1);
    // Nothing is built before a classification and an item are chosen, and
    // nothing can be printed: the frame's 打印 and 预览 are off too.
    for (const char* tool : {"Refresh", "Print", "PrintPre", "UserRptExport"})
        EXPECT_FALSE(w->toolEnabled(QString::fromLatin1(tool))) << tool;
    EXPECT_FALSE(w->childCommandEnabled(QLatin1String(common::ChildCommand::Print)));
    EXPECT_FALSE(w->childCommandEnabled(QLatin1String(common::ChildCommand::PrintPreview)));
    EXPECT_FALSE(w->bar()->isEnabled(QLatin1String(books::kFileBand), QStringLiteral("PrintSetup")));
    // The item is set first and the classification after it; once both are there the window builds
    // and the commands come on. Entry 2 is the sex, entry 0 the age.
    w->lstPayItem()->setCurrentIndex(w->lstPayItem()->findText(u("工资")));
    w->chooseGroup(2);
    for (const char* tool : {"Refresh", "Print", "PrintPre", "UserRptExport"})
        EXPECT_TRUE(w->toolEnabled(QString::fromLatin1(tool))) << tool;
    EXPECT_TRUE(w->childCommandEnabled(QLatin1String(common::ChildCommand::Print)));
    EXPECT_TRUE(w->bar()->isEnabled(QLatin1String(books::kFileBand), QStringLiteral("PrintSetup")));
    const ChartData& heads = w->graphEmp()->data();
    EXPECT_TRUE(heads.isPie());
    ASSERT_EQ(heads.points.size(), 2u);
    // E2 and E3 are the two women, so men, the first group, have four heads.
    EXPECT_EQ(heads.points[0].value, 4);
    EXPECT_EQ(heads.points[1].value, 2);
    EXPECT_EQ(heads.title, u("人员性别结构"));
    const ChartData& pay = w->graphPay()->data();
    ASSERT_EQ(pay.points.size(), 2u);
    EXPECT_DOUBLE_EQ(pay.points[1].value, 250.0);  // (200 + 300) / 2
    // One heading row and two groups come before it, so the total is grid row 4.
    EXPECT_EQ(w->screenGrid().rowCells(4).value(0), u("  合  计"));

    // 年龄 asks for the bands first; cancelled, the shown classification
    // stays and so does its box.
    WhenModal<payroll::dlgEmpAgeFilter>([](payroll::dlgEmpAgeFilter& d) { d.reject(); });
    w->chooseGroup(0);
    EXPECT_EQ(w->lstGroup()->currentIndex(), 2);
    EXPECT_EQ(w->graphEmp()->data().title, u("人员性别结构"));
    WhenModal<payroll::dlgEmpAgeFilter>([](payroll::dlgEmpAgeFilter& d) {
        d.txtDueDate()->setDate(QDate(2024, 1, 1));
        d.button(QStringLiteral("btnOK"))->click();
    });
    w->chooseGroup(0);
    EXPECT_EQ(w->structure().groups()[3].heads, 6);  // 43: 40岁至49岁
    // All six bands are in the chart, although one of them holds everybody.
    EXPECT_EQ(w->graphEmp()->data().points.size(), 6u);
    // Bands edited and cancelled: 刷新 and another pay item build from the
    // bands and the date last confirmed.
    WhenModal<payroll::dlgEmpAgeFilter>([](payroll::dlgEmpAgeFilter& d) {
        // Had these edits been kept, the empty bound or the date in 1990 would show in the
        // rebuilds: on that date a birthday in 1980 gives an age of 9.
        d.txtAge(1)->clear();
        d.txtDueDate()->setDate(QDate(1990, 1, 1));
        d.reject();
    });
    w->chooseGroup(0);
    for (const char* step : {"refresh", "item"}) {
        SCOPED_TRACE(step);
        if (QByteArrayView(step) == QByteArrayView("refresh"))
            w->Bar_Click(QStringLiteral("Refresh"));
        else
            Q_EMIT w->lstPayItem()->activated(w->lstPayItem()->currentIndex());
        // Both ways of rebuilding must still give six bands, with all six employees in the fourth.
        ASSERT_EQ(w->structure().groups().size(), 6u);
        EXPECT_EQ(w->structure().groups()[3].heads, 6);
    }
}

}  // namespace
}  // namespace qb::test

namespace qb::test {
namespace {

// Without a counted employee: the top row stands at the top, right-aligned,
// before and after the first build; the head-count pie names both groups
// in its legend but puts no label beside its empty slices.
TEST_F(PayReports, StaffStructureWithoutEmployeesKeepsItsTopRowAndLegend) {
    setItems({"职员代码", "职员姓名", "工资"});
    payroll::frmEmpStruct w(*db);
    w.resize(900, 600);
    w.show();
    // Lets the pending layout run, since the positions read below are settled only after that.
    QApplication::processEvents();
    auto topRowPlaced = [&w](const char* when) {
        SCOPED_TRACE(when);
        // Both boxes are translated into window coordinates, as they may sit in different parent
        // widgets.
        const QRect group(w.lstGroup()->mapTo(&w, QPoint(0, 0)), w.lstGroup()->size());
        const QRect item(w.lstPayItem()->mapTo(&w, QPoint(0, 0)), w.lstPayItem()->size());
        // The limits are multiples of a box's own height and not pixels, so they hold for other
        // styles and fonts. They say that the row is near the top and that the item box ends near
        // the right edge.
        EXPECT_LT(group.top(), 3 * group.height()) << "window height " << w.height();
        EXPECT_EQ(item.top(), group.top());
        EXPECT_LT(group.right(), item.left());
        EXPECT_GT(item.right(), w.width() - 3 * item.height()) << "window width " << w.width();
    };
    topRowPlaced("before the first build");

    w.lstPayItem()->setCurrentIndex(w.lstPayItem()->findText(u("工资")));
    w.chooseGroup(2);
    QApplication::processEvents();
    topRowPlaced("after the first build");
    // Grid row 2 is the first group under the heading; it is listed with no heads.
    EXPECT_EQ(w.screenGrid().rowCells(2).value(1), QStringLiteral("0"));
    auto* pie = qobject_cast<QPieSeries*>(w.graphEmp()->chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    QStringList legend;
    for (QLegendMarker* marker : w.graphEmp()->chart()->legend()->markers(pie))
        legend << marker->label();
    // Both names come from the classification and not from counted employees, so they appear in
    // the legend even with empty slices.
    EXPECT_EQ(legend, (QStringList{u("男性"), u("女性")}));
    for (QPieSlice* slice : pie->slices())
        EXPECT_FALSE(slice->isLabelVisible()) << slice->label().toStdString();
    EXPECT_EQ(w.graphEmp()->chart()->title(), u("人员性别结构"));
}

// Launched into the frame's window area over the navigator, the window
// comes to the front with the keyboard in it, although its grid waits
// hidden for the first build.
TEST_F(PayReports, StaffStructureWindowOpensInFrontOfTheNavigator) {
    QMainWindow frame;
    // Without a parent here, as setCentralWidget hands the area over to the frame, which then
    // deletes it.
    auto* mdi = new QMdiArea;
    frame.setCentralWidget(mdi);
    frame.resize(1000, 700);
    auto* navigator = new QWidget;
    auto* button = new QToolButton(navigator);
    QMdiSubWindow* navigatorSub = mdi->addSubWindow(navigator);
    frame.show();
    frame.activateWindow();
    // Qt reports a focus widget only in an active window, so the test waits for activation before
    // it relies on focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    navigatorSub->showMaximized();
    button->setFocus();
    // Makes sure the keyboard really is in the navigator beforehand; otherwise the new window
    // would not have to take it away.
    ASSERT_EQ(QApplication::focusWidget(), button);
    // As the frame's launcher places a window.
    auto previous = common::InstallWindowLauncher([mdi](const common::LaunchPlan& plan) {
        QWidget* window = plan.create();
        QMdiSubWindow* sub = mdi->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // The window is shown, then maximized, then activated, and the window's way of taking the
        // focus has to work with this sequence.
        window->show();
        sub->showMaximized();
        mdi->setActiveSubWindow(sub);
        return common::LaunchOutcome::Opened;
    });
    payroll::OpenEmpStruct(*db);
    common::InstallWindowLauncher(previous);
    // Lets queued activation and focus events arrive before the active window is read.
    QApplication::processEvents();
    QMdiSubWindow* active = mdi->activeSubWindow();
    ASSERT_TRUE(active);
    auto* w = qobject_cast<payroll::frmEmpStruct*>(active->widget());
    ASSERT_TRUE(w);
    // The grid is hidden and cannot take the keyboard, so the classification box, where the user
    // has to begin, gets it.
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QComboBox*>(QStringLiteral("lstGroup")));
    // Back from the navigator, the window takes the keyboard again.
    mdi->setActiveSubWindow(navigatorSub);
    mdi->setActiveSubWindow(active);
    // Any widget inside the window will do here; what counts is that the keyboard does not stay in
    // the navigator.
    EXPECT_TRUE(w->isAncestorOf(QApplication::focusWidget()));
}

}  // namespace
}  // namespace qb::test
