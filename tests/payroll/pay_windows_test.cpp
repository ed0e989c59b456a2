// The payroll windows offscreen: the item dialog, the entry window opened
// from the navigator with its period dialog, its edits, the department
// levels of a definition, the column calculator and the locator.
#include "basedata/item_maintenance.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "common/help.h"
#include "common/os_services.h"
#include "common/text_helpers.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "payroll/dlgPayFilter.h"
#include "payroll/bank/dlgLocTxtFile.h"
#include "payroll/bank/dlgPayBankDef.h"
#include "payroll/distribution/wizPayDistrb.h"
#include "payroll/dlgPayItem.h"
#include "payroll/frmPayEntry.h"
#include "payroll/pay_entry_tools.h"
#include "payroll/payroll_commands.h"
#include "payroll/plot/dlgPayPlot.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/text/gbk_text.h"
#include "reports/report_tool_dialogs.h"
#include "tests/payroll/payroll_fixture.h"
#include "tests/support/typing.h"
#include "tests/support/standard_keys_probe.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using payroll::frmPayEntry;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class PayWindows : public PayWindowFixture {
protected:
    // Opens the entry window through the navigator, the period dialog
    // confirmed (after `inDialog`).
    frmPayEntry* openEntry(std::function<void(payroll::dlgPayFilter&)> inDialog = {}) {
        WhenModal<payroll::dlgPayFilter>([inDialog](payroll::dlgPayFilter& d) {
            if (inDialog)
                inDialog(d);
            d.button(QStringLiteral("btnOK"))->click();
        });
        EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Pay"), QStringLiteral("mnuWPayEntry")));
        return openedWindow<frmPayEntry>();
    }
    // Types into the cell and leaves it with Enter.
    void typeInto(frmPayEntry& w, int row, int col, const QString& text) {
        EntryGrid& g = w.grid();
        g.setFocus();
        g.setActiveCell(row, col);
        ASSERT_TRUE(g.startEdit()) << g.activeRow() << "," << g.activeCol() << " want " << row << "," << col
                                   << " locked " << g.locked(row, col) << " rows " << g.rows();
        QLineEdit* editor = test::RetypeInOpenEditor(g, text);
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

TEST_F(PayWindows, ItemDialogRefusesRenamesAndSaves) {
    setItems({"职员代码", "职员姓名", "奖金", "奖金补贴"}, u("奖金补贴 = 奖金 * 2"));
    payroll::dlgPayItem d(*db, 0);
    d.show();
    // Adding: a name of 13 characters is refused, then 津贴 goes after the
    // selected row.
    d.lstItem()->setCurrentItem(d.lstItem()->topLevelItem(2));
    WhenModal<payroll::dlgEditPayItem>([](payroll::dlgEditPayItem& e) {
        e.cmbItemName()->setEditText(u("一二三四五六七八九十一二三"));
        e.btnOK()->click();
        e.cmbItemName()->setEditText(u("jt"));
        e.btnOK()->click();
        e.btnCancel()->click();
    });
    d.addItems();
    EXPECT_TRUE(ui.prompts().contains(u("工资项目名长度不能超过12。")));
    ASSERT_EQ(d.items().size(), 5u);
    EXPECT_EQ(d.items()[3].name, QStringLiteral("JT"));
    // 奖金 stands in the method (also inside 奖金补贴): not deleted.
    d.lstItem()->setCurrentItem(d.lstItem()->topLevelItem(2));
    d.deleteItem();
    EXPECT_EQ(ui.lastBox().prompt, u("在工资计算方法定义中有该项目，请先将工资计算方法中的该项删除"));
    EXPECT_EQ(d.items().size(), 5u);
    // Renamed 奖金一: the method follows where it names 奖金, 奖金补贴 stays.
    WhenModal<payroll::dlgEditPayItem>([](payroll::dlgEditPayItem& e) {
        e.cmbItemName()->setEditText(u("奖金一"));
        e.btnOK()->click();
    });
    d.modifyItem();
    EXPECT_EQ(d.txtFormula()->toPlainText(), u("奖金补贴 = 奖金一 * 2"));
    // A method naming no item: the check fails at its place and nothing is
    // written.
    d.txtFormula()->setPlainText(u("奖金二 = 奖金一 * 2"));
    ui.clearRecords();
    EXPECT_FALSE(d.save());
    EXPECT_EQ(ui.lastBox().prompt, u("工资计算方法中有未定义的项目：奖金二"));
    EXPECT_EQ(d.tabs()->currentIndex(), 1);
    EXPECT_EQ(d.txtFormula()->textCursor().position(), 0);
    EXPECT_EQ(logs("G001001", 4), 1);
    EXPECT_EQ(itemId(u("奖金")) > 0, true);
    // Mended, saved; the recalculation question answered No.
    d.txtFormula()->setPlainText(u("奖金补贴 = 奖金一 * 2"));
    ui.answer(common::MsgResult::No);
    ASSERT_TRUE(d.save());
    const int bonus = itemId(u("奖金一"));
    EXPECT_GT(bonus, 0);
    EXPECT_EQ(*payroll::ReadPayMethod(*db), u("奖金补贴 = 奖金一 * 2"));
    EXPECT_EQ(count("SELECT FSNO FROM PAItem WHERE FItemName = 'JT'"), 3);
    EXPECT_EQ(logs("G001001", 3), 1);
}

// A rename and a new item of the renamed item's old name in one sitting:
// both are stored, the renamed one keeps its id and values, and the method
// follows the rename only where it names the item.
TEST_F(PayWindows, ItemDialogAddsAnItemUnderTheOldNameOfARenamedOne) {
    addEmployee(QStringLiteral("E1"), u("张三"));
    setItems({"职员代码", "职员姓名", "奖金", "奖金补贴", "#备注"},
             u("奖金补贴 = 奖金 * 2\r\n如果 备注 = \"奖金\" 则\r\n  奖金补贴 = 奖金补贴 + 1\r\n如果完"));
    const int bonus = itemId(u("奖金"));
    setValue(1, QStringLiteral("E1"), u("奖金"), "500");
    payroll::dlgPayItem d(*db, 0);
    d.show();
    d.lstItem()->setCurrentItem(d.lstItem()->topLevelItem(2));
    WhenModal<payroll::dlgEditPayItem>([](payroll::dlgEditPayItem& e) {
        e.cmbItemName()->setEditText(u("年终奖"));
        e.btnOK()->click();
    });
    d.modifyItem();
    EXPECT_EQ(d.txtFormula()->toPlainText(),
              u("奖金补贴 = 年终奖 * 2\n如果 备注 = \"奖金\" 则\n  奖金补贴 = 奖金补贴 + 1\n如果完"));
    // 奖金 added again after 职员姓名, so before 年终奖 in the list.
    d.lstItem()->setCurrentItem(d.lstItem()->topLevelItem(1));
    WhenModal<payroll::dlgEditPayItem>([](payroll::dlgEditPayItem& e) {
        e.cmbItemName()->setEditText(u("奖金"));
        e.btnOK()->click();
        e.btnCancel()->click();
    });
    d.addItems();
    ASSERT_EQ(d.items().size(), 6u);
    EXPECT_EQ(d.items()[2].name, u("奖金"));
    ui.answer(common::MsgResult::No);  // no recalculation
    ASSERT_TRUE(d.save()) << ui.prompts().join(u'|').toStdString();
    EXPECT_EQ(itemId(u("年终奖")), bonus);
    EXPECT_EQ(value(1, QStringLiteral("E1"), u("年终奖")), u("500.00"));
    const int added = itemId(u("奖金"));
    EXPECT_GT(added, 0);
    EXPECT_NE(added, bonus);
    EXPECT_EQ(value(1, QStringLiteral("E1"), u("奖金")), QString());
    EXPECT_EQ(count("SELECT count(*) FROM PAItem WHERE FDeleted = 0"), 6);
    EXPECT_EQ(count("SELECT FSNO FROM PAItem WHERE FItemID = ?", {added}), 2);
    EXPECT_EQ(count("SELECT FSNO FROM PAItem WHERE FItemID = ?", {bonus}), 3);
    // Without a mention left, 奖金 can be deleted again; 年终奖 cannot.
    payroll::dlgPayItem again(*db, 0);
    again.lstItem()->setCurrentItem(again.lstItem()->topLevelItem(3));
    ui.clearRecords();
    again.deleteItem();
    EXPECT_EQ(ui.lastBox().prompt, u("在工资计算方法定义中有该项目，请先将工资计算方法中的该项删除"));
    again.lstItem()->setCurrentItem(again.lstItem()->topLevelItem(2));
    again.deleteItem();
    ASSERT_EQ(again.items().size(), 5u);
    EXPECT_EQ(again.items()[2].name, u("年终奖"));
}

// A method whose blocks nest deeper than the language takes is refused by
// the save at the first block too deep, nothing written.
TEST_F(PayWindows, ItemDialogRefusesAMethodNestedTooDeep) {
    setItems({"职员代码", "职员姓名", "应发合计"}, u("应发合计 = 1"));
    QString method;
    for (int i = 0; i < 30000; ++i)
        method += u("如果 应发合计 = 1 则\n");
    method += u("应发合计 = 2\n");
    for (int i = 0; i < 30000; ++i)
        method += u("如果完\n");
    // The method tab as the user reaches it, the method typed and 确定
    // pressed: refused at the first block too deep, the dialog stays.
    bool shown = false;
    WhenModal<payroll::dlgPayItem>([&](payroll::dlgPayItem& d) {
        shown = true;
        EXPECT_EQ(d.tabs()->currentIndex(), 1);
        d.txtFormula()->setPlainText(method);
        ui.clearRecords();
        d.button(QStringLiteral("btnOK"))->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(ui.lastBox().prompt, u("工资计算方法中“如果”语句的嵌套超过1000层"));
        EXPECT_EQ(d.tabs()->currentIndex(), 1);
        EXPECT_EQ(d.txtFormula()->textCursor().blockNumber(), 1000);
        d.button(QStringLiteral("btnCancel"))->click();
    });
    payroll::OpenPayItems(1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(*payroll::ReadPayMethod(*db), u("应发合计 = 1"));
    EXPECT_EQ(logs("G001001", 4), 1);
}

// The code or the name first is advice: the user is asked and may go on.
TEST_F(PayWindows, ItemListNotStartingWithCodeOrNameIsSavedOnlyAfterYes) {
    setItems({"职员代码", "职员姓名"});
    payroll::dlgPayItem d(*db, 0);
    d.lstItem()->setCurrentItem(d.lstItem()->topLevelItem(0));
    // "部门" added first, then moved to the top.
    WhenModal<payroll::dlgEditPayItem>([](payroll::dlgEditPayItem& e) {
        e.cmbItemName()->setEditText(u("部门"));
        EXPECT_FALSE(e.optNumber()->isEnabled() && e.optNumber()->parentWidget()->isEnabled());
        e.btnOK()->click();
        e.btnCancel()->click();
    });
    d.addItems();
    d.moveItem(-1);
    EXPECT_EQ(d.items().front().name, u("部门"));
    const QString advice = common::WrapText(u("建议第一、二栏目是职员代码和职员名称！是否继续？"), 34);
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(d.save());
    EXPECT_EQ(ui.lastBox().prompt, advice);
    EXPECT_EQ(count("SELECT count(*) FROM PAItem WHERE FItemName = ?", {u("部门")}), 0);
    // Yes: saved in the user's order (the recalculation question answered No).
    ui.clearRecords();
    ui.answer({common::MsgResult::Yes, common::MsgResult::No});
    ASSERT_TRUE(d.save()) << ui.prompts().join(u'|').toStdString();
    EXPECT_EQ(ui.boxes().front().prompt, advice);
    EXPECT_EQ(count("SELECT FSNO FROM PAItem WHERE FItemName = ? AND FDeleted = 0", {u("部门")}), 0);
}

// A set without pay items is offered the code and the name; 确定 stores
// them, and leaving the untouched offer asks nothing.
TEST_F(PayWindows, ANewSetIsOfferedTheCodeAndNameItems) {
    ASSERT_EQ(count("SELECT count(*) FROM PAItem"), 0);
    {
        payroll::dlgPayItem d(*db, 0);
        ASSERT_EQ(d.lstItem()->topLevelItemCount(), 2);
        EXPECT_EQ(d.lstItem()->topLevelItem(0)->text(0), u("职员代码"));
        EXPECT_EQ(d.lstItem()->topLevelItem(1)->text(0), u("职员姓名"));
        EXPECT_TRUE(d.button(QStringLiteral("btnOK"))->isEnabled());
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join(u'|').toStdString();
    }
    EXPECT_EQ(count("SELECT count(*) FROM PAItem"), 0);
    payroll::dlgPayItem d(*db, 0);
    ui.answer(common::MsgResult::No);  // no recalculation
    ASSERT_TRUE(d.save()) << ui.prompts().join(u'|').toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM PAItem WHERE FDeleted = 0 AND FCyID = 'RMB' AND "
                    "((FItemName = ? AND FEmpField = 'FEmpID' AND FSNO = 0) OR "
                    "(FItemName = ? AND FEmpField = 'FEmpName' AND FSNO = 1))",
                    {u("职员代码"), u("职员姓名")}),
              2);
    // The entry window opens now that items exist.
    WhenModal<payroll::dlgPayFilter>([](payroll::dlgPayFilter& f) { f.button(QStringLiteral("btnOK"))->click(); });
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Pay"), QStringLiteral("mnuWPayEntry")));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(PayWindows, EntryWithoutItemsIsRefused) {
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Pay"), QStringLiteral("mnuWPayEntry")));
    EXPECT_EQ(ui.lastBox().prompt, common::WrapText(u("您必须先定义好工资项目后才能输入工资数据。"), 34));
    EXPECT_EQ(logs("G002001", 4), 1);
    EXPECT_TRUE(opened.empty());
}

TEST_F(PayWindows, EditsRecalculateTheRowAndStoreWhatChanged) {
    setItems({"职员代码", "职员姓名", "部门", "基本工资", "奖金", "应发合计", "#备注"},
             u("应发合计 = 基本工资 + 奖金\r\n如果 基本工资 > 5000 则\r\n  应发合计 = 基本工资 / 0\r\n如果完"));
    addEmployee(QStringLiteral("E1"), u("张三"));
    addEmployee(QStringLiteral("E2"), u("李四"));
    setValue(1, QStringLiteral("E2"), u("基本工资"), "300");
    frmPayEntry* w = openEntry();
    ASSERT_TRUE(w);
    EXPECT_EQ(logs("G002001", 3), 1);
    EXPECT_EQ(w->countLabel()->text(), u("记录总数：2"));
    EXPECT_TRUE(w->keyColumn());
    const int base = w->columnOf(u("基本工资")), bonus = w->columnOf(u("奖金")), total = w->columnOf(u("应发合计"));
    EntryGrid& g = w->grid();
    EXPECT_TRUE(g.locked(1, total));
    EXPECT_FALSE(g.locked(1, base));
    EXPECT_EQ(g.text(1, w->columnOf(u("部门"))), u("管理部"));
    EXPECT_EQ(g.text(2, base), QStringLiteral("300.00"));

    typeInto(*w, 1, base, QStringLiteral("1200.5"));
    EXPECT_EQ(value(1, QStringLiteral("E1"), u("基本工资")), QStringLiteral("1200.50"));
    EXPECT_EQ(value(1, QStringLiteral("E1"), u("应发合计")), QStringLiteral("1200.50"));
    EXPECT_EQ(value(1, QStringLiteral("E1"), u("奖金")), QString());  // neither edited nor assigned
    EXPECT_EQ(g.text(1, total), QStringLiteral("1200.50"));
    // Enter went on to the next cell that takes input.
    EXPECT_EQ(g.activeCol(), bonus);

    // A cleared cell stores 0 and shows blank.
    typeInto(*w, 1, base, QString());
    EXPECT_EQ(value(1, QStringLiteral("E1"), u("基本工资")), QStringLiteral("0.00"));
    EXPECT_EQ(g.text(1, base), QString());
    EXPECT_EQ(g.text(1, total), QString());

    // A value the method fails on: its message, the stored value shown
    // again, nothing written.
    ui.clearRecords();
    typeInto(*w, 2, base, QStringLiteral("6000"));
    ASSERT_FALSE(ui.prompts().isEmpty());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("工资计算出错")));
    EXPECT_EQ(g.text(2, base), QStringLiteral("300.00"));
    EXPECT_EQ(value(1, QStringLiteral("E2"), u("基本工资")), QStringLiteral("300.00"));
    EXPECT_EQ(value(1, QStringLiteral("E2"), u("应发合计")), QString());

    // A text cell keeps what was typed.
    typeInto(*w, 2, w->columnOf(u("备注")), QStringLiteral("ok"));
    EXPECT_EQ(value(1, QStringLiteral("E2"), u("备注")), QStringLiteral("ok"));
}

// F12 pastes a number into a cell that takes input and asks for the row to
// be recalculated when a cell next starts editing; a heading click says what
// the column is for; a stored text with a line break shows its first line
// with a beep.
TEST_F(PayWindows, F12PastesAndRecalculatesOnEntryHeadingClicksSetTheStatus) {
    setItems({"职员代码", "职员姓名", "基本工资", "应发合计", "#备注"}, u("应发合计 = 基本工资"));
    addEmployee(QStringLiteral("E1"), u("张三"));
    addEmployee(QStringLiteral("E2"), u("李四"));
    setValue(1, QStringLiteral("E2"), u("基本工资"), "300");
    setValue(1, QStringLiteral("E2"), u("备注"), "first\rsecond");
    ui.clearRecords();
    frmPayEntry* w = openEntry();
    ASSERT_TRUE(w);
    EntryGrid& g = w->grid();
    const int base = w->columnOf(u("基本工资")), total = w->columnOf(u("应发合计")), note = w->columnOf(u("备注"));
    EXPECT_EQ(g.text(2, note), QStringLiteral("first"));
    EXPECT_GE(ui.beeps(), 1);

    auto f12 = [&](QWidget* target) { QTest::keyClick(target, Qt::Key_F12); };
    g.setFocus();
    // Outside edit mode: pasted into the cell and stored as if typed.
    QApplication::clipboard()->setText(QStringLiteral("1234.5"));
    g.setActiveCell(1, base);
    f12(&g);
    EXPECT_EQ(g.text(1, base), QStringLiteral("1234.50"));
    EXPECT_EQ(value(1, QStringLiteral("E1"), u("基本工资")), QStringLiteral("1234.50"));
    EXPECT_EQ(value(1, QStringLiteral("E1"), u("应发合计")), QStringLiteral("1234.50"));
    EXPECT_FALSE(w->recalcOnEntry());
    // A column the method fills takes nothing; the next cell that starts
    // editing has its row recalculated (E2's total was never stored).
    g.setActiveCell(2, total);
    f12(&g);
    EXPECT_EQ(g.text(2, total), QString());
    EXPECT_TRUE(w->recalcOnEntry());
    EXPECT_EQ(value(1, QStringLiteral("E2"), u("应发合计")), QString());
    g.setActiveCell(2, base);
    ASSERT_TRUE(g.startEdit());
    EXPECT_FALSE(w->recalcOnEntry());
    EXPECT_EQ(value(1, QStringLiteral("E2"), u("应发合计")), QStringLiteral("300.00"));
    // While editing: into the editor, stored when the edit ends.
    QApplication::clipboard()->setText(QStringLiteral("77"));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : g.findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_TRUE(editor);
    f12(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("77"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(1, QStringLiteral("E2"), u("基本工资")), QStringLiteral("77.00"));
    EXPECT_EQ(value(1, QStringLiteral("E2"), u("应发合计")), QStringLiteral("77.00"));
    // No number on the clipboard: nothing pasted.
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    g.setActiveCell(1, base);
    f12(&g);
    EXPECT_EQ(g.text(1, base), QStringLiteral("1234.50"));

    // Heading clicks.
    QHeaderView* heading = g.horizontalHeader();
    auto clickHeading = [&](int col) {
        const int x = heading->sectionViewportPosition(col - 1) + heading->sectionSize(col - 1) / 2;
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, QPoint(x, heading->height() / 2));
    };
    g.setActiveCell(2, total);
    clickHeading(base);
    EXPECT_EQ(ui.statusText(), u("工资项目编辑"));
    EXPECT_EQ(g.activeCol(), base);
    EXPECT_EQ(g.activeRow(), 2);
    clickHeading(total);
    EXPECT_EQ(ui.statusText(), u("就绪"));
    clickHeading(note);
    EXPECT_EQ(ui.statusText(), u("工资项目编辑"));
    EXPECT_EQ(g.activeCol(), note);
}

// Scrolling the grid while a cell is edited ends the edit and stores it.
TEST_F(PayWindows, ScrollingEndsTheEditAndStoresTheCell) {
    setItems({"职员代码", "职员姓名", "基本工资", "应发合计"}, u("应发合计 = 基本工资"));
    for (int i = 1; i <= 60; ++i)
        addEmployee(QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("N%1").arg(i));
    frmPayEntry* w = openEntry();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->rowCount(), 60);
    EntryGrid& g = w->grid();
    const int base = w->columnOf(u("基本工资"));
    g.setFocus();
    g.setActiveCell(1, base);
    ASSERT_TRUE(g.startEdit());
    ASSERT_TRUE(test::RetypeInOpenEditor(g, QStringLiteral("55")));
    ASSERT_GT(g.verticalScrollBar()->maximum(), 0);
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->value() + 5);
    EXPECT_FALSE(g.editMode());
    EXPECT_EQ(value(1, QStringLiteral("E01"), u("基本工资")), QStringLiteral("55.00"));
    EXPECT_EQ(value(1, QStringLiteral("E01"), u("应发合计")), QStringLiteral("55.00"));
    // Scrolling with no edit open changes nothing.
    g.verticalScrollBar()->setValue(0);
    EXPECT_EQ(g.activeRow(), 1);
    EXPECT_EQ(g.activeCol(), base);
}

// The employees' dates show in the user's date format; a date not given
// shows blank.
TEST_F(PayWindows, EntryShowsDatesInTheUserDateFormat) {
    setItems({"职员代码", "职员姓名", "出生日期", "入职日期", "离职日期", "基本工资"});
    basedata::ItemRecord r;
    r.classId = 3;
    r.code = QStringLiteral("E1");
    r.name = u("张三");
    r.employee.group = category;
    r.employee.dept = QStringLiteral("01");
    r.employee.birthday = QDate(1980, 2, 3);
    r.employee.hireDate = QDate(2015, 6, 7);
    r.employee.leaveDate = QDate(2031, 12, 30);
    ASSERT_TRUE(basedata::AddItem(*db, r).ok());
    addEmployee(QStringLiteral("E2"), u("李四"));
    const common::AppSession before = common::CurrentSession;
    common::CurrentSession.dateOrder = 1;
    common::CurrentSession.dateSeparator = QStringLiteral("/");
    common::CurrentSession.dateFormat = common::DateFormatFor(1, QStringLiteral("/"));
    frmPayEntry* w = openEntry();
    QStringList shown;
    if (w) {
        EXPECT_EQ(w->employeeOfRow(1), QStringLiteral("E1"));
        for (int row = 1; row <= 2; ++row)
            for (const char* item : {"出生日期", "入职日期", "离职日期"})
                shown << w->grid().text(row, w->columnOf(u(item)));
    }
    common::CurrentSession = before;
    ASSERT_TRUE(w);
    EXPECT_EQ(shown, QStringList({QStringLiteral("03/02/1980"), QStringLiteral("07/06/2015"),
                                  QStringLiteral("30/12/2031"), QString(), QString(), QString()}));
}

// Rows load behind the loading panel with the progress bar, which both go
// once the rows are in; Escape while rows load stops the load and closes
// the window.
TEST_F(PayWindows, RowsLoadBehindThePanelAndEscapeClosesTheWindow) {
    setItems({"职员代码", "职员姓名", "基本工资"});
    for (int i = 1; i <= 100; ++i)
        addEmployee(QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N%1").arg(i));
    setValue(1, QStringLiteral("E001"), u("基本工资"), "10");
    QPointer<frmPayEntry> w = openEntry();
    ASSERT_TRUE(w);
    const QString loading = u("正在装载工资数据，请稍候！（ESC键中断退出）");
    ASSERT_TRUE(w->loadingPanel());
    EXPECT_EQ(w->loadingPanel()->text(), loading);
    struct ShowCount : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            shows += e->type() == QEvent::Show;
            return false;
        }
    } panelShown;
    w->loadingPanel()->installEventFilter(&panelShown);
    ui.clearRecords();
    QApplication::processEvents();  // the window's first load
    EXPECT_GE(panelShown.shows, 1);
    EXPECT_TRUE(ui.statusHistory().contains(loading)) << ui.statusHistory().join(u'|').toStdString();
    EXPECT_GT(ui.progressMax(), 0);
    EXPECT_EQ(ui.progressValue(), ui.progressMax());
    EXPECT_FALSE(ui.progressVisible());
    EXPECT_FALSE(w->loadingPanel()->isVisible());
    EXPECT_TRUE(w->grid().cells().rowLoaded(1));
    EXPECT_EQ(w->grid().text(1, w->columnOf(u("基本工资"))), QStringLiteral("10.00"));

    // Escape at the third row of the next load.
    ui.escapeAfterPolls(3);
    w->runCommand(QStringLiteral("Refresh"));
    EXPECT_EQ(ui.progressValue(), 2);
    EXPECT_FALSE(ui.progressVisible());
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->loadingPanel()->isVisible());
    QApplication::processEvents();
    EXPECT_TRUE(!w || !w->isVisible());
}

// The window's tool band goes beside the frame's, which carries 过滤 (the
// window runs it) and the desktop calculator: the band repeats neither, and
// its column calculator goes under a caption of its own.
TEST_F(PayWindows, EntryToolBandRepeatsNoFrameTool) {
    setItems({"职员代码", "职员姓名", "基本工资"});
    addEmployee(QStringLiteral("E1"), u("张三"));
    frmPayEntry* w = openEntry();
    ASSERT_TRUE(w);
    CommandBar& bar = *w->bar();
    QStringList tools, captions;
    for (const QString& band : bar.bandNames())
        if (bar.bandKind(band) == CommandBar::BandKind::ToolBar)
            for (const QString& tool : bar.toolNames(band)) {
                tools << tool;
                captions << bar.caption(band, tool);
            }
    EXPECT_FALSE(tools.contains(QStringLiteral("Filter"))) << tools.join(u',').toStdString();
    EXPECT_FALSE(captions.contains(u("计算器"))) << captions.join(u',').toStdString();
    EXPECT_TRUE(tools.contains(QStringLiteral("PrjAisCalc")));
    // The frame's 过滤 reaches the window.
    EXPECT_TRUE(w->offersFilter());
    EXPECT_TRUE(w->childCommandEnabled(QStringLiteral("Filter")));
}

TEST_F(PayWindows, ExportNamesTheNumericColumns) {
    setItems({"职员代码", "职员姓名", "基本工资", "奖金", "#备注"});
    addEmployee(QStringLiteral("E1"), u("张三"));
    setValue(1, QStringLiteral("E1"), u("基本工资"), "1234.5");
    setValue(1, QStringLiteral("E1"), u("备注"), "0012");
    frmPayEntry* w = openEntry();
    ASSERT_TRUE(w);
    // "," or, without one, "，"; unknown names are passed over.
    const std::pair<const char*, std::vector<int>> lists[] = {
        {"基本工资,奖金", {w->columnOf(u("基本工资")), w->columnOf(u("奖金"))}},
        {"奖金，没有", {w->columnOf(u("奖金"))}},
        {"  ", {}}};
    for (const auto& [list, want] : lists)
        EXPECT_EQ(w->numericExportColumns(u(list)), want) << list;

    struct OneFile : common::FileDialogService {
        QString path;
        common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
            return {common::FileDialogAnswer::Status::Chosen, path, 0, {}};
        }
    } files;
    files.path = QFileInfo(file).absolutePath() + QStringLiteral("/pay.csv");
    common::FileDialogService* previous = common::InstallFileDialogService(&files);
    WhenModal<reports::dlgRptExpFlt>([](reports::dlgRptExpFlt& d) {
        EXPECT_EQ(d.windowTitle(), u("工资录入界面引出：数据列定义"));
        d.txtExpDataCol()->setText(u("基本工资"));
        d.btnOK()->click();
    });
    EXPECT_TRUE(w->runCommand(QStringLiteral("ExportData")));
    common::InstallFileDialogService(previous);
    QFile f(files.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = FromGbk(f.readAll());
    EXPECT_TRUE(text.contains(u("基本工资"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1234.5"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0012"))) << text.toStdString();
}

TEST_F(PayWindows, DepartmentLevelsOfAnInputDefinition) {
    setItems({"职员代码", "职员姓名", "部门代码", "基本工资"});
    addDepartment(QStringLiteral("0101"), u("一科"), QStringLiteral("01"));
    addDepartment(QStringLiteral("010101"), u("一组"), QStringLiteral("0101"));
    addDepartment(QStringLiteral("02"), u("销售部"));
    addEmployee(QStringLiteral("E1"), u("甲"), -1, {}, QStringLiteral("01"));
    addEmployee(QStringLiteral("E2"), u("乙"), -1, {}, QStringLiteral("010101"));
    addEmployee(QStringLiteral("E3"), u("丙"), -1, {}, QStringLiteral("02"));
    ASSERT_TRUE(db->exec("INSERT INTO PAFilter VALUES (20, ?, 10)", {u("管理")}).ok());
    ASSERT_TRUE(db->exec("INSERT INTO PAFilterItem VALUES (20, ?), (20, ?), (20, ?)",
                         {itemId(u("职员代码")), itemId(u("部门代码")), itemId(u("基本工资"))})
                    .ok());
    ASSERT_TRUE(db->exec("INSERT INTO GLEmpFilter (FFilterID, FMore, FEmpItem, FComp, FValue) VALUES (20, 0, 1, 0, '01')")
                    .ok());
    ASSERT_TRUE(db::SetOption(u("PA_JudegDeptLevel"), true));
    frmPayEntry* w = openEntry([](payroll::dlgPayFilter& d) { d.selectDefinition(20); });
    ASSERT_TRUE(w);
    EXPECT_EQ(w->definitionId(), 20);
    QStringList codes;
    for (int r = 1; r <= w->rowCount(); ++r)
        codes << w->employeeOfRow(r);
    EXPECT_EQ(codes, QStringList({"E1", "E2"}));
    EXPECT_TRUE(w->grid().colHidden(w->columnOf(u("职员姓名"))));
    EXPECT_EQ(w->grid().text(2, w->columnOf(u("部门代码"))), QStringLiteral("010101"));
    // "<>" hides the department and all below it.
    ASSERT_TRUE(db->exec("UPDATE GLEmpFilter SET FComp = 1").ok());
    w->rebuild();
    EXPECT_EQ(w->rowCount(), 1);
    EXPECT_EQ(w->employeeOfRow(1), QStringLiteral("E3"));
}

TEST_F(PayWindows, ColumnCalculatorAndLocator) {
    setItems({"职员代码", "职员姓名", "基本工资", "应发合计"}, u("应发合计 = 基本工资"));
    addEmployee(QStringLiteral("E1"), u("甲"));
    addEmployee(QStringLiteral("E2"), u("乙"));
    addEmployee(QStringLiteral("E3"), u("丙"));
    setValue(1, QStringLiteral("E1"), u("基本工资"), "20000");
    setValue(1, QStringLiteral("E2"), u("基本工资"), "5");
    frmPayEntry* w = openEntry();
    ASSERT_TRUE(w);
    const int base = w->columnOf(u("基本工资"));
    w->grid().setActiveCell(1, base);
    // "/" by 0 is refused.
    WhenModal<payroll::dlgPayColEdit>([&](payroll::dlgPayColEdit& d) {
        EXPECT_EQ(d.cmbPayItem()->count(), 1);  // 应发合计 is the method's
        // The chosen column shows white on black on every row.
        EXPECT_EQ(d.highlighted(), base);
        for (int r : {1, 3}) {
            EXPECT_EQ(w->grid().cells().backColor(r, base), QColor(Qt::black)) << r;
            EXPECT_EQ(w->grid().cells().foreColor(r, base), QColor(Qt::white)) << r;
        }
        EXPECT_EQ(ui.statusText(), u("工资项目编辑与计算"));
        d.btnOP(4)->click();
    });
    ASSERT_TRUE(w->runCommand(QStringLiteral("PrjAisCalc")));
    EXPECT_EQ(ui.lastBox().prompt, u("除数不能为0，该操作无效!"));
    EXPECT_FALSE(w->grid().cells().backColor(1, base).isValid());
    EXPECT_FALSE(w->grid().cells().foreColor(1, base).isValid());
    EXPECT_EQ(ui.statusText(), u("就绪"));
    // "*" 1000: 20000 * 1000 is beyond the limits and is listed, once.
    QFile::remove(frmPayEntry::overflowFilePath());
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    WhenModal<payroll::dlgPayColEdit>([](payroll::dlgPayColEdit& d) {
        d.floatVal()->setValue(1000);
        d.btnOP(3)->click();
    });
    ASSERT_TRUE(w->runCommand(QStringLiteral("PrjAisCalc")));
    EXPECT_EQ(value(1, QStringLiteral("E1"), u("基本工资")), QStringLiteral("20000.00"));
    EXPECT_EQ(value(1, QStringLiteral("E2"), u("基本工资")), QStringLiteral("5000.00"));
    EXPECT_EQ(value(1, QStringLiteral("E2"), u("应发合计")), QStringLiteral("5000.00"));
    const QString shown = u("工资数值超限,请查看文件：") + frmPayEntry::overflowFilePath() + u("。");
    EXPECT_EQ(ui.prompts().count(shown), 1);
    QFile list(frmPayEntry::overflowFilePath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QStringLiteral("1\t%1\t20000000").arg(base));

    // The locator: upwards from the top row.
    ui.clearRecords();
    WhenModal<payroll::dlgEmpLocate>([](payroll::dlgEmpLocate& d) {
        d.strLocateBy()->setText(QStringLiteral("E2"));
        EXPECT_EQ(d.findNext(), 2);
        d.cmbForward()->setCurrentIndex(2);
        EXPECT_EQ(d.findNext(), 2);  // upwards from row 3
        d.strLocateBy()->setText(QStringLiteral("E1"));
        EXPECT_EQ(d.findNext(), 1);
        EXPECT_EQ(d.findNext(), 0);  // above the top row
        d.hide();
    });
    ASSERT_TRUE(w->runCommand(QStringLiteral("EmpLocation")));
    EXPECT_TRUE(ui.prompts().contains(u("不能继续往上搜索。")));
}

TEST_F(PayWindows, FixedItemCopyAsksAndAnotherWorkstationWritesMeanwhile) {
    setItems({"职员代码", "职员姓名", "基本工资", "奖金"});
    addEmployee(QStringLiteral("E1"), u("甲"));
    ASSERT_TRUE(db->exec("INSERT INTO PAFilterItem VALUES (0, ?)", {itemId(u("基本工资"))}).ok());
    setValue(1, QStringLiteral("E1"), u("基本工资"), "100");
    setValue(2, QStringLiteral("E1"), u("奖金"), "9");
    payroll::dlgPayFilter d(*db);
    d.optNextPeriod()->setChecked(true);
    EXPECT_TRUE(d.button(QStringLiteral("btnTransPayData"))->isEnabled());
    // No: nothing changes, while the other workstation writes period 2.
    auto other = open(file);
    ui.whileBoxOpen([&](const QString&) {
        ASSERT_TRUE(other->exec("INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData) VALUES (2, 3, 'E1', ?, "
                                "70000) ON CONFLICT (FPeriod, FClsID, FEmpID, FItemID) DO UPDATE SET FData = 70000",
                                {itemId(u("基本工资"))})
                        .ok());
    });
    ui.answer(common::MsgResult::No);
    d.button(QStringLiteral("btnTransPayData"))->click();
    EXPECT_EQ(ui.lastBox().prompt,
              common::WrapText(u("已有下期的工资数据，是否把本期固定项目数据转入下期？"), 34));
    EXPECT_EQ(ui.lastBox().title, u("信息提示"));
    EXPECT_EQ(value(2, QStringLiteral("E1"), u("基本工资")), QStringLiteral("7.00"));
    // Yes: the fixed item is copied over the other's value; 奖金 stays.
    ui.whileBoxOpen({});
    ui.answer(common::MsgResult::Yes);
    d.button(QStringLiteral("btnTransPayData"))->click();
    EXPECT_EQ(ui.lastBox().prompt, u("工资数据复制成功。"));
    // The copy shows its progress caption, then the status is ready again.
    EXPECT_TRUE(ui.statusHistory().contains(u("复制固定项目工资数据："))) << ui.statusHistory().join("|").toStdString();
    EXPECT_EQ(ui.statusHistory().last(), u("就绪"));
    EXPECT_EQ(value(2, QStringLiteral("E1"), u("基本工资")), QStringLiteral("100.00"));
    EXPECT_EQ(value(2, QStringLiteral("E1"), u("奖金")), QStringLiteral("9.00"));
}

// Every payroll dialog and the entry window take the standard keys: F11
// opens the calculator once (also where the window handled keys before),
// F1 the help page of the window's topic.
TEST_F(PayWindows, EveryWindowTakesTheStandardKeys) {
    setItems({"职员代码", "职员姓名", "部门", "银行账号", "工资"});
    addEmployee("E1", u("甲"));
    test::StandardKeysProbe keys({"Item", "Method", "PayInput", "PayRpt", "9128", "dlgEditPayFilter", "dlgPayBankDef",
                                 "dlgLocTxtFile", "dlgPayPlot", "dlgEmpLocate", "dlgPaySort", "dlgPayColEdit",
                                 "frmPayEntry", "index"});
    ASSERT_TRUE(keys.ready());

    frmPayEntry* entry = openEntry();
    ASSERT_TRUE(entry);
    struct Case {
        const char* topic;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"index", [&] {
             static std::vector<payroll::PayItem> list;
             return new payroll::dlgEditPayItem(QStringLiteral("Add"), list, -1);
         }},
        {"Item", [&] { return new payroll::dlgPayItem(*db, 0); }},
        {"Method", [&] { return new payroll::dlgPayItem(*db, 1); }},
        {"PayInput", [&] { return new payroll::dlgPayFilter(*db); }},
        {"PayRpt", [&] {
             auto* d = new payroll::dlgPayFilter(*db);
             d->setUpReport(QString(), [](int) { return true; });
             return d;
         }},
        {"dlgEditPayFilter", [&] { return new payroll::dlgEditPayFilter(*db, -1, 10); }},
        {"dlgPayBankDef", [&] { return new payroll::dlgPayBankDef(*db); }},
        {"dlgLocTxtFile", [&] { return new payroll::dlgLocTxtFile(*db, {u("姓名")}, {}); }},
        {"dlgPayPlot", [&] { return new payroll::dlgPayPlot(*db); }},
        {"9128", [&] { return new payroll::wizPayDistrb(*db); }},
        {"dlgEmpLocate", [&] { return new payroll::dlgEmpLocate(*entry); }},
        {"dlgPaySort", [&] { return new payroll::dlgPaySort(0); }},
        {"dlgPayColEdit", [&] { return new payroll::dlgPayColEdit(*entry, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        std::unique_ptr<QWidget> w(c.make());
        w->show();
        QWidget* target = w->focusWidget() ? w->focusWidget() : w.get();
        const int before = keys.calculator;
        QTest::keyClick(target, Qt::Key_F11);
        EXPECT_EQ(keys.calculator, before + 1);
        keys.pages.clear();
        QTest::keyClick(target, Qt::Key_F1);
        EXPECT_EQ(keys.pages, QStringList{QString::fromLatin1(c.topic)});
    }
    // The item dialog's topic follows its tab; the entry window has its own.
    {
        payroll::dlgPayItem d(*db, 0);
        d.show();
        d.tabs()->setCurrentIndex(1);
        keys.pages.clear();
        QTest::keyClick(&d, Qt::Key_F1);
        EXPECT_EQ(keys.pages, QStringList{u("Method")});
    }
    keys.pages.clear();
    const int before = keys.calculator;
    QTest::keyClick(&entry->grid(), Qt::Key_F1);
    QTest::keyClick(&entry->grid(), Qt::Key_F11);
    EXPECT_EQ(keys.pages, QStringList{u("frmPayEntry")});
    EXPECT_EQ(keys.calculator, before + 1);
}

}  // namespace
}  // namespace qb::test
