// The payroll reports: the launcher and the filter dialog's report role,
// the definition editor's report kinds, sorters, the pay sheet (rows,
// groups, headings, page ends, one connection's rows apart from another's)
// and the pay slips (settings, rows, laid-out strips).
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/text_helpers.h"
#include "db/ini_settings.h"
#include "db/oplog.h"
#include "payroll/dlgPayFilter.h"
#include "payroll/payroll_commands.h"
#include "payroll/reports/dlgEditPaySort.h"
#include "payroll/reports/dlgPrintPay.h"
#include "payroll/reports/frmPayDetail.h"
#include "payroll/reports/pay_report_launcher.h"
#include "payroll/reports/pay_sheet.h"
#include "payroll/reports/pay_slips.h"
#include "payroll/reports/pay_sorters.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "tests/payroll/payroll_fixture.h"
#include "tests/voucher/recording_print_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

template <class T>
void whenModal(std::function<void(T&)> act) {
    QTimer::singleShot(0, [act] {
        for (int i = 0; i < 50; ++i) {
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
                act(*d);
                return;
            }
            QTest::qWait(10);
        }
        ADD_FAILURE() << "no modal dialog";
    });
}

QStringList entries(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

class PayReports : public PayrollFixture {
protected:
    void SetUp() override {
        PayrollFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_previous = common::InstallWindowLauncher([this](const common::LaunchPlan& plan) {
            for (const auto& w : opened)
                if (w && w->objectName() == plan.windowName)
                    return common::LaunchOutcome::BroughtToFront;
            db::WriteLog(*db, plan.functionId, 1);
            QWidget* w = plan.create();
            opened.emplace_back(w);
            w->resize(900, 500);
            w->show();
            db::WriteLog(*db, plan.functionId, 3);
            return common::LaunchOutcome::Opened;
        });
        payroll::RegisterPayrollCommands();
    }
    void TearDown() override {
        for (auto& w : opened)
            delete w.data();
        opened.clear();
        common::InstallWindowLauncher(m_previous);
        PayrollFixture::TearDown();
    }
    std::int64_t logs(const char* id, int state) {
        return count("SELECT count(*) FROM GLLog WHERE FFunctionID = ? AND FStatement = ?",
                     {QString::fromLatin1(id), state});
    }
    int definition(int kind) {
        auto v = db->scalar("SELECT FFilterID FROM PAFilter WHERE fType = ? ORDER BY rowid LIMIT 1", {kind});
        EXPECT_TRUE(v.ok() && !v->isMissing());
        return v && !v->isMissing() ? int(v->toInt()) : -1;
    }
    void showItems(int def, const QStringList& names) {
        ASSERT_TRUE(db->exec("DELETE FROM PAFilterItem WHERE FFilterID = ?", {def}).ok());
        for (const QString& n : names)
            ASSERT_TRUE(db->exec("INSERT INTO PAFilterItem VALUES (?, ?)", {def, itemId(n)}).ok());
    }
    int sorter(const QString& name, std::vector<std::pair<QString, bool>> keys, bool summary = false) {
        payroll::PaySorter s;
        s.name = name;
        s.summary = summary;
        for (size_t i = 0; i < keys.size(); ++i)
            s.keys[i] = {keys[i].first.isEmpty() ? -1 : itemId(keys[i].first), keys[i].second};
        auto id = payroll::SavePaySorter(*db, s, -1);
        EXPECT_TRUE(id.ok());
        return id ? *id : -1;
    }
    // Three departments, two employees each, 工资 and 奖金 in period 1.
    void threeDepartments() {
        addDepartment(QStringLiteral("02"), u("销售部"));
        addDepartment(QStringLiteral("03"), u("生产部"));
        setItems({"职员代码", "职员姓名", "部门", "工资", "奖金", "#备注"});
        const char* const rows[][4] = {{"E1", "甲", "01", "1000"}, {"E2", "乙", "02", "200"},
                                       {"E3", "丙", "03", "300"},  {"E4", "丁", "01", "400"},
                                       {"E5", "戊", "02", "500"},  {"E6", "己", "03", "600"}};
        for (const auto& r : rows) {
            addEmployee(QString::fromLatin1(r[0]), u(r[1]), -1, {}, QString::fromLatin1(r[2]));
            setValue(1, QString::fromLatin1(r[0]), u("工资"), r[3]);
            setValue(1, QString::fromLatin1(r[0]), u("奖金"), "10");
        }
        showItems(definition(2), {u("职员代码"), u("职员姓名"), u("部门"), u("工资"), u("奖金"), u("备注")});
    }
    payroll::frmPayDetail* openedSheet() {
        for (auto& w : opened)
            if (auto* s = qobject_cast<payroll::frmPayDetail*>(w.data()))
                return s;
        return nullptr;
    }

    std::vector<QPointer<QWidget>> opened;
    common::WindowLauncher m_previous;
};

TEST_F(PayReports, LauncherNeedsItemsAndPreselectsTheNamedEntry) {
    payroll::OpenPayReport(u("工资发放表"));
    EXPECT_EQ(ui.lastBox().prompt, common::WrapText(u("您必须先定义好工资项目后才能输出工资报表。"), 34));

    setItems({"职员代码", "职员姓名", "工资"});
    // A user variant of the pay sheet, listed under its base.
    ASSERT_TRUE(db->exec("INSERT INTO PAFilter VALUES (30, ?, 20)", {u("我的发放表")}).ok());
    struct Case {
        const char* name;
        const char* selected;
    };
    const Case cases[] = {{"工资发放表", "工资发放表"}, {"工资条", "工资条"}, {"没有这个报表", "工资条"}};
    for (const Case& c : cases) {
        QString chosen;
        QStringList listed;
        whenModal<payroll::dlgPayFilter>([&](payroll::dlgPayFilter& d) {
            chosen = d.lstFilter()->currentItem()->text();
            listed = entries(*d.lstFilter());
            EXPECT_EQ(d.windowTitle(), u("工资报表输出"));
            d.reject();
        });
        payroll::OpenPayReport(u(c.name));
        EXPECT_EQ(chosen, u(c.selected)) << c.name;
        // Only what the launcher opens is listed; variants follow their base.
        EXPECT_EQ(listed, QStringList({u("工资条"), u("工资发放表"), u(" .我的发放表")}));
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(PayReports, ReportRoleButtonsAndNewVariant) {
    setItems({"职员代码", "职员姓名", "工资"});
    payroll::dlgPayFilter d(*db);
    d.setUpReport(u("工资发放表"), [](int k) { return k == 1 || k == 2; });
    EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("framePeriod"))->isVisible() &&
                 d.isVisible());
    EXPECT_TRUE(d.button(QStringLiteral("btnAdd"))->isEnabled());
    EXPECT_FALSE(d.button(QStringLiteral("btnDelete"))->isEnabled());
    EXPECT_EQ(entries(*d.lstSorter()), QStringList({u("(不排序)")}));

    // 增加 on the pay sheet: a variant of kind 20 with page breaks on.
    whenModal<payroll::dlgEditPayFilter>([&](payroll::dlgEditPayFilter& e) {
        EXPECT_TRUE(e.windowTitle().endsWith(u(" - [基于发放表]")));
        e.txtFilterName()->setText(u("我的发放表"));
        e.lstItems()->item(0)->setCheckState(Qt::Checked);
        e.btnOK()->click();
    });
    d.button(QStringLiteral("btnAdd"))->click();
    EXPECT_EQ(entries(*d.lstFilter()), QStringList({u("工资条"), u("工资发放表"), u(" .我的发放表")}));
    EXPECT_EQ(d.lstFilter()->currentItem()->text(), u(" .我的发放表"));
    const int id = d.definitionId();
    EXPECT_EQ(count("SELECT fType FROM PAFilter WHERE FFilterID = ?", {id}), 20);
    EXPECT_EQ(count("SELECT FItemType FROM BankPayFile WHERE FSNO = -1 AND FPayItemID = ?", {QString::number(id)}), 1);
    // A variant can be deleted, a base cannot.
    EXPECT_TRUE(d.button(QStringLiteral("btnDelete"))->isEnabled());
    ui.answer(common::MsgResult::Yes);
    d.button(QStringLiteral("btnDelete"))->click();
    EXPECT_EQ(entries(*d.lstFilter()), QStringList({u("工资条"), u("工资发放表")}));
    EXPECT_EQ(d.lstFilter()->currentItem()->text(), u("工资发放表"));
    EXPECT_EQ(count("SELECT count(*) FROM BankPayFile WHERE FPayItemID = ?", {QString::number(id)}), 0);
}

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
        payroll::dlgEditPayFilter e(*db, -1, 20);
        e.txtFilterName()->setText(u(c.name));
        if (c.item)
            e.lstItems()->item(0)->setCheckState(Qt::Checked);
        EXPECT_FALSE(e.save());
        EXPECT_EQ(ui.lastBox().prompt, u(c.message));
    }
    EXPECT_EQ(count("SELECT count(*) FROM PAFilter WHERE fType = 20"), 0);
}

TEST_F(PayReports, SorterSavesUnderNewIdAndRefusesRepeatedKeys) {
    setItems({"职员代码", "职员姓名", "工资", "奖金"});
    const int first = sorter(u("按工资"), {{u("工资"), true}});
    payroll::PaySorter s;
    s.name = u("重复");
    s.keys[0] = {itemId(u("工资")), true};
    s.keys[2] = {itemId(u("工资")), true};
    EXPECT_EQ(payroll::RefusePaySorter(*db, s, -1), u("关键字不能相同。"));
    s.keys[2] = {-1, true};
    s.name = u("按工资");
    EXPECT_EQ(payroll::RefusePaySorter(*db, s, -1), u("排序器名称不能相同。"));
    // Its own name passes; the save gives a new id.
    EXPECT_FALSE(payroll::RefusePaySorter(*db, s, first).has_value());
    s.name = QString(20, QChar(0x4e00));
    EXPECT_FALSE(payroll::RefusePaySorter(*db, s, first).has_value());
    s.name += QChar(0x4e00);
    EXPECT_EQ(payroll::RefusePaySorter(*db, s, first), u("排序器名称太长，请选择合适的长度(<40)！"));

    payroll::dlgEditPaySort editor(*db, first);
    EXPECT_EQ(editor.lstItem(0)->currentText(), u("工资"));
    editor.lstItem(1)->setCurrentIndex(editor.lstItem(1)->findText(u("奖金")));
    editor.optDescend(1)->setChecked(true);
    ASSERT_TRUE(editor.save());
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

TEST_F(PayReports, PaySheetGroupsByDepartmentAndEndsPages) {
    threeDepartments();
    whenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
    payroll::OpenPayReport(u("工资发放表"));
    payroll::frmPayDetail* w = openedSheet();
    ASSERT_TRUE(w);
    EXPECT_EQ(logs("G004008", 1), 1);
    const payroll::PaySheet& s = w->sheet();
    EXPECT_TRUE(s.grouped());
    EXPECT_EQ(w->lblSummary()->text(), u("按部门汇总并分页打印"));
    ASSERT_EQ(s.bodyRows(), 10);
    EXPECT_EQ(s.cells(1), QStringList({u(" #1"), u("E1"), u("甲"), u("管理部"), u("1000.00"), u("10.00"), u("")}));
    EXPECT_EQ(s.cells(3), QStringList({u(" 合 计"), u("--"), u("--"), u("--"), u("1400.00"), u("20.00"), u("--")}));
    EXPECT_EQ(s.cells(4)[0], u(" #3"));
    EXPECT_EQ(s.cells(10), QStringList({u(" 总 计"), u("--"), u("--"), u("--"), u("3000.00"), u("60.00"), u("--")}));
    // Each department ends a laid-out page; the total stands alone.
    LedgerPrintLayout layout(w->screenGrid());
    ASSERT_EQ(layout.pageCount(), 4);
    const int fixed = w->screenGrid().fixedRows();
    for (int p = 0; p < 3; ++p) {
        const LedgerPage page = layout.page(p);
        EXPECT_EQ(s.kind(page.lastRow - fixed), payroll::PaySheet::RowKind::Subtotal) << p;
    }
    const LedgerPage last = layout.page(3);
    EXPECT_EQ(last.firstRow, last.lastRow);
    EXPECT_EQ(s.kind(last.lastRow - fixed), payroll::PaySheet::RowKind::Total);
}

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
    for (int r = 1; r < s.bodyRows(); ++r)
        order << s.cells(r)[1];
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
    EXPECT_EQ(s.records(), 3);
    EXPECT_EQ(s.headings().row1, u("流水号$|职员代码$|职员姓名$|部门$|应发工资+|+|备注$|"));
    EXPECT_EQ(s.headings().row2, u("||||工资|奖金||"));

    whenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& d) { d.button(QStringLiteral("btnOK"))->click(); });
    payroll::OpenPayReport(u("工资发放表"));
    payroll::frmPayDetail* w = openedSheet();
    ASSERT_TRUE(w);
    LedgerGrid& g = w->screenGrid();
    EXPECT_EQ(g.fixedRows(), 2);
    const LedgerMerge group = g.spanAt(1, 5);
    EXPECT_EQ(group.col1, 5);
    EXPECT_EQ(group.col2, 6);
    EXPECT_EQ(g.spanAt(1, 2).row2, 2);
}

TEST_F(PayReports, TwoConnectionsBuildTheirOwnPeriods) {
    threeDepartments();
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
    EXPECT_EQ(count("SELECT count(*) FROM temp.PADataTemp WHERE FPeriod <> 3"), 0);
}

TEST_F(PayReports, PaySlipSettingsDefaultsAndDecimals) {
    const payroll::PaySlipSettings s = payroll::PaySlipSettings::load(u("A[1]"), {u("工资")});
    EXPECT_EQ(s.section("列宽细节"), u("列宽细节-A（1）"));
    EXPECT_EQ(s.width, 200);
    EXPECT_EQ(s.widthOf(u("工资")), 200);
    EXPECT_EQ(s.height, 50);
    EXPECT_EQ(s.gap, 16);
    EXPECT_EQ(s.decimals, 2);
    EXPECT_EQ(s.textFont, u("宋体"));
    EXPECT_EQ(s.numberSize, 10);
    const std::pair<const char*, int> typed[] = {{"7", 3}, {"abc", 0}, {"5", 1}, {"2", 2}};
    for (const auto& [text, want] : typed)
        EXPECT_EQ(payroll::PaySlipDecimals(u(text)), want) << text;
    EXPECT_EQ(payroll::PaySlipNumberPattern(3), u("0.000"));
}

TEST_F(PayReports, PaySlipsPrintOneStripPerEmployeeInSorterOrder) {
    threeDepartments();
    showItems(definition(1), {u("职员代码"), u("工资"), u("备注")});
    payroll::dlgPrintPay d(*db, sorter(u("按工资降"), {{u("工资"), false}}));
    EXPECT_EQ(d.SldWidth()->value(), 20);
    EXPECT_EQ(d.LblWidthData()->text(), u("20毫米"));
    EXPECT_EQ(d.SldHeight()->value(), 10);
    EXPECT_EQ(d.SldGap()->value(), 8);
    d.TxtNumPoint()->setText(QStringLiteral("7"));
    Q_EMIT d.TxtNumPoint()->editingFinished();
    EXPECT_EQ(d.TxtNumPoint()->text(), QStringLiteral("3"));
    d.SldWidth()->setValue(12);
    EXPECT_EQ(d.ItemWidthDef()->item(1, 1)->text(), QStringLiteral("120"));

    // No employee passes the definition's conditions.
    ASSERT_TRUE(db->exec("INSERT INTO GLEmpFilter (FFilterID, FMore, FEmpItem, FComp, FValue) VALUES "
                         "(?, -1, 5, 0, 'X9')",
                         {definition(1)})
                    .ok());
    d.txtPeriod()->setValue(3);
    EXPECT_FALSE(d.BuildSlipData());
    EXPECT_EQ(ui.lastBox().prompt, QString::number(count("SELECT FCurrYear FROM GLPref")) + u("年3期没有您需要的工资数据。"));
    ASSERT_TRUE(db->exec("DELETE FROM GLEmpFilter").ok());

    RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    d.txtPeriod()->setValue(1);
    d.button(QStringLiteral("btnPrintPreview"))->click();
    InstallLedgerPrintHost(previous);
    ASSERT_EQ(host.pages.size(), 1u);
    QStringList codes, amounts;
    for (const LedgerPageText& t : host.pages[0].texts)
        if (t.slot >= 0 && t.col == 1)
            codes << t.text;
        else if (t.slot >= 0 && t.col == 2)
            amounts << t.text;
    EXPECT_EQ(codes, QStringList({u("E1"), u("E6"), u("E5"), u("E4"), u("E3"), u("E2")}));
    EXPECT_EQ(amounts.first(), u("1000.000"));
    EXPECT_EQ(logs("G004007", 3), 1);
    // The layout went to the INI file.
    EXPECT_EQ(db::ReadIniValue(d.settings().section("列宽细节"), u("工资"), QString(), QLatin1String(db::kStdIniName)),
              QStringLiteral("120"));
}

}  // namespace
}  // namespace qb::test
