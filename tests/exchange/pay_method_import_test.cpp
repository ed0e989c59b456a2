// The pay items and calculation method of another set in place of the open
// set's: refused while the source is not enabled or the user says no,
// replaced otherwise with every value of the replaced items; reached from
// the import menu and the pay item dialog.
#include "tests/exchange/exchange_fixture.h"
#include "tests/support/quiet_enabling.h"

#include "common/commands/command_table.h"
#include "exchange/description_import.h"
#include "exchange/pay_method_import.h"
#include "exchange/source_set.h"
#include "opening/init_enable.h"
#include "payroll/dlgPayItem.h"
#include "payroll/frmPayEntry.h"
#include "payroll/pay_definitions.h"
#include "payroll/pay_items.h"
#include "payroll/pay_values.h"
#include "payroll/reports/pay_sorters.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

using test::QuietEnabling;

class PayMethodImport : public test::ExchangeFixture {
protected:
    void SetUp() override {
        ExchangeFixture::SetUp();
        SetSourcePasswordAsker([](const QString&) { return std::optional<QString>(QString()); });
        // The source's method, saved as the pay item window saves it.
        payroll::PayItemsSave save;
        auto items = payroll::ReadPayItems(*db);
        ASSERT_TRUE(items.ok());
        save.list = *items;
        save.list.push_back({-1, QStringLiteral("夜班补贴"), QString(), payroll::PayItemKind::Numeric, QString()});
        save.listChanged = true;
        save.method = QStringLiteral("应发合计=基本工资+夜班补贴");
        save.methodChanged = true;
        auto saved = payroll::SavePayItems(*db, save);
        ASSERT_TRUE(saved.ok()) << saved.error().text.toStdString();
    }
    void TearDown() override {
        SetSourcePasswordAsker({});
        SetSourceSetChooser({});
        ExchangeFixture::TearDown();
    }
    QString method() { return db->scalar("SELECT coalesce(max(FFormula), '') FROM PAFormula")->toText(); }
    void enableSource() {
        openSet(source);
        QuietEnabling reporter;
        ASSERT_TRUE(opening::EnableAccountSet(*db, reporter)) << reporter.message.toStdString();
    }
    int itemId(const QString& name) {
        auto v = db->scalar("SELECT FItemID FROM PAItem WHERE FItemName = ? AND FDeleted = 0", {name});
        return v && !v->isMissing() ? int(v->toInt()) : -1;
    }
    // The target's own payroll: 奖金 beside the preset items, a value of
    // every numeric item for an employee, a pay sheet column and a sorter
    // key on 奖金, all through the payroll's save paths.
    void targetPayroll() {
        openSet(target);
        if (count("SELECT count(*) FROM GLObj WHERE FClsID = 3 AND FObjID = 'E1'") == 0)
            addItem(3, QStringLiteral("E1"), QStringLiteral("甲"));
        payroll::PayItemsSave save;
        save.list = payroll::OfferedPayItems(QStringLiteral("RMB"));
        save.list.push_back({-1, QStringLiteral("奖金"), QStringLiteral("RMB"), payroll::PayItemKind::Numeric, QString()});
        save.listChanged = true;
        save.method = QStringLiteral("奖金=100");
        save.methodChanged = true;
        ASSERT_TRUE(payroll::SavePayItems(*db, save).ok());
        ASSERT_TRUE(payroll::WritePayValues(*db, 1, QStringLiteral("E1"), {{itemId(QStringLiteral("奖金")), true, Money::fromRaw(1000000), {}}}).ok());
        payroll::PayDefinitionSave sheet;
        sheet.id = int(db->scalar("SELECT FFilterID FROM PAFilter WHERE fType = 2")->toInt());
        sheet.kind = 2;
        sheet.name = QStringLiteral("工资发放表");
        sheet.items = {itemId(QStringLiteral("职员代码")), itemId(QStringLiteral("奖金"))};
        ASSERT_TRUE(payroll::SavePayDefinition(*db, sheet).ok());
        payroll::PaySorter sorter;
        sorter.name = QStringLiteral("按奖金");
        sorter.keys[0] = {itemId(QStringLiteral("奖金")), true};
        ASSERT_TRUE(payroll::SavePaySorter(*db, sorter, -1).ok());
        ui.clearRecords();
    }
    // Rows of the payroll tables that name an item no longer listed.
    std::int64_t strayRows() {
        return count("SELECT (SELECT count(*) FROM PAData WHERE FItemID NOT IN (SELECT FItemID FROM PAItem)) + "
                     "(SELECT count(*) FROM PAFilterItem WHERE FItemID NOT IN (SELECT FItemID FROM PAItem)) + "
                     "(SELECT count(*) FROM PASortItem WHERE FItemID NOT IN (SELECT FItemID FROM PAItem))");
    }
};

TEST_F(PayMethodImport, ReplacesItemsAndMethodOnlyFromAnEnabledSourceAfterYes) {
    openSet(target);
    const QString before = method();
    const std::int64_t items = count("SELECT COUNT(*) FROM PAItem");
    // Not enabled yet.
    EXPECT_FALSE(ImportPayMethodFromSet(*db, source, true));
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("源账套尚未关闭初始化，不能从其中引入工资计算方法。")});
    openSet(source);
    QuietEnabling reporter;
    ASSERT_TRUE(opening::EnableAccountSet(*db, reporter)) << reporter.message.toStdString();
    openSet(target);
    // No at the question: nothing changes.
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(ImportPayMethodFromSet(*db, source, true));
    EXPECT_EQ(method(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAItem"), items);
    // Yes: the source's items and method.
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(ImportPayMethodFromSet(*db, source, true)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("引入工资计算方法成功。"));
    EXPECT_EQ(method(), QStringLiteral("应发合计=基本工资+夜班补贴"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAItem WHERE FItemName = '夜班补贴'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAItem"), items + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = 'K006'"), 6);  // started and refused twice, started and done
}

// A source of an earlier release keeps its pay items without the order
// number and the deleted mark (the pay module adds them when it opens such
// a set): its items and method arrive all the same, in its order.
TEST_F(PayMethodImport, ASourceOfAnEarlierReleaseGivesItsItemsWithoutTheLaterColumns) {
    enableSource();
    QStringList sourceItems;
    {
        auto q = db->prepare("SELECT FItemName FROM PAItem WHERE FDeleted = 0 ORDER BY FItemName");
        ASSERT_TRUE(q.ok());
        ASSERT_TRUE(q->forEach([&] { sourceItems << q->getText(0); }).ok());
    }
    targetPayroll();
    {
        auto old = open(source);
        ASSERT_TRUE(old);
        ASSERT_TRUE(old->execScript("PRAGMA legacy_alter_table = ON; CREATE TABLE PAItemOld AS SELECT FItemID, FItemName, FCyID, FIsPayrollData, "
                                    "FEmpField FROM PAItem WHERE FDeleted = 0; DROP TABLE PAItem; "
                                    "ALTER TABLE PAItemOld RENAME TO PAItem; "
                                    "UPDATE GLPref SET FDbVersion = 787, FProgramVersion = 1")
                        .ok())
            << CurrentError().text.toStdString();
    }
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(ImportPayMethodFromSet(*db, source, true)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("引入工资计算方法成功。"));
    EXPECT_EQ(method(), QStringLiteral("应发合计=基本工资+夜班补贴"));
    QStringList arrived;
    auto q = db->prepare("SELECT FItemName FROM PAItem WHERE FDeleted = 0 ORDER BY FSNO");
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q->forEach([&] { arrived << q->getText(0); }).ok());
    EXPECT_EQ(arrived, sourceItems);
    EXPECT_EQ(count("SELECT count(DISTINCT FSNO) FROM PAItem"), sourceItems.size());
    EXPECT_EQ(count("SELECT count(*) FROM PAItem WHERE FItemName = '奖金'"), 0);
    EXPECT_EQ(strayRows(), 0);
}

// A source whose method nests "如果" deeper than the calculation can run
// (a set another program wrote: the store refuses such a method) is
// refused with the reason, and the open set keeps its own.
TEST_F(PayMethodImport, AMethodNestedTooDeepIsRefusedWithItsReason) {
    enableSource();
    QString deep;
    for (int i = 0; i < 30000; ++i)
        deep += QStringLiteral("如果 月份 = 1 则\r\n");
    deep += QStringLiteral("应发合计 = 7\r\n");
    for (int i = 0; i < 30000; ++i)
        deep += QStringLiteral("如果完\r\n");
    // No road of this program writes such a method (its store refuses it):
    // the source set stands for one another program wrote.
    ASSERT_TRUE(db->exec("UPDATE PAFormula SET FFormula = ?", {deep}).ok());
    openSet(target);
    const QString before = method();
    ui.answer(common::MsgResult::Yes);
    EXPECT_FALSE(ImportPayMethodFromSet(*db, source, true));
    EXPECT_TRUE(ui.prompts().contains(QStringLiteral("工资计算方法中“如果”语句的嵌套超过1000层")))
        << ui.prompts().join("|").toStdString();
    EXPECT_FALSE(ui.prompts().contains(QStringLiteral("引入工资计算方法成功。")));
    EXPECT_FALSE(ui.prompts().contains(QStringLiteral("引入工资计算方法不成功。")));
    EXPECT_EQ(method(), before);
}

// The values, report columns and sorter keys of the items that went go with
// them; a failure half-way changes nothing.
TEST_F(PayMethodImport, LeavesNoRowsOfTheReplacedItemsAndFailsAsAWhole) {
    enableSource();
    targetPayroll();
    ASSERT_EQ(count("SELECT count(*) FROM PAData"), 1);
    ASSERT_EQ(count("SELECT count(*) FROM PASortItem"), 1);
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(ImportPayMethodFromSet(*db, source, true)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(method(), QStringLiteral("应发合计=基本工资+夜班补贴"));
    EXPECT_EQ(itemId(QStringLiteral("奖金")), -1);
    EXPECT_EQ(count("SELECT count(*) FROM PAData"), 0);
    EXPECT_EQ(strayRows(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM PASort"), 0);
    EXPECT_EQ(count("PRAGMA foreign_key_check"), 0);

    // The replacement failing at any of its writes leaves everything as it
    // was, until the run that meets no failure.
    const int night = itemId(QStringLiteral("夜班补贴"));
    ASSERT_GE(night, 0);
    ASSERT_TRUE(payroll::WritePayValues(*db, 1, QStringLiteral("E1"), {{night, true, Money::fromRaw(10000), {}}}).ok());
    const std::int64_t itemsBefore = count("SELECT count(*) FROM PAItem");
    const std::vector<payroll::ImportedPayItem> others = {
        {QStringLiteral("职员代码"), Value(0), Value(QStringLiteral("RMB")), Value(false), Value(false), Value(QStringLiteral("FEmpID"))},
        {QStringLiteral("职员姓名"), Value(1), Value(QStringLiteral("RMB")), Value(false), Value(false), Value(QStringLiteral("FEmpName"))}};
    int failures = 0;
    bool replaced = false;
    for (int step = 1; step <= 60 && !replaced; ++step) {
        SCOPED_TRACE(step);
        db->injectFailure(10 /* SQLITE_IOERR */, step);
        replaced = payroll::ReplacePayItemsAndMethod(*db, others, QStringLiteral("x=1")).ok();
        db->injectFailure(0);
        if (replaced)
            break;
        ++failures;
        EXPECT_EQ(method(), QStringLiteral("应发合计=基本工资+夜班补贴"));
        EXPECT_EQ(count("SELECT count(*) FROM PAItem"), itemsBefore);
        EXPECT_EQ(count("SELECT count(*) FROM PAData"), 1);
    }
    ASSERT_TRUE(replaced);
    EXPECT_GT(failures, 3);
    EXPECT_EQ(method(), QStringLiteral("x=1"));
    EXPECT_EQ(count("SELECT count(*) FROM PAItem"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM PAData"), 0);
}

// The import menu's command and the item dialog's 引入... pick the source
// the way the other imports from another set do and run the import; the
// dialog then shows the new items with nothing left to save, and an open
// entry window, whose columns were the old items, closes.
TEST_F(PayMethodImport, TheMenuAndTheItemDialogRunTheImport) {
    RegisterPayMethodImport();
    enableSource();
    targetPayroll();
    int chosen = 0;
    SetSourceSetChooser([&](const QString& title) {
        EXPECT_EQ(title, QStringLiteral("引入工资计算方法的源账套"));
        ++chosen;
        return source;
    });
    {
        payroll::dlgPayItem d(*db, 0);
        QPushButton* import = d.button(QStringLiteral("btnImport"));
        ASSERT_TRUE(import->isEnabled());
        ui.answer(common::MsgResult::No);
        import->click();
        EXPECT_TRUE(ui.lastBox().prompt.startsWith(QStringLiteral("警告：如果从外部账套"))) << ui.lastBox().prompt.toStdString();
        EXPECT_EQ(d.lstItem()->topLevelItemCount(), 3);
        ui.answer(common::MsgResult::Yes);
        import->click();
        EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("引入工资计算方法成功。"));
        QStringList names;
        for (int i = 0; i < d.lstItem()->topLevelItemCount(); ++i)
            names << d.lstItem()->topLevelItem(i)->text(0);
        EXPECT_TRUE(names.contains(QStringLiteral("夜班补贴")));
        EXPECT_FALSE(names.contains(QStringLiteral("奖金")));
        EXPECT_FALSE(d.listChanged());
        EXPECT_FALSE(d.methodChanged());
    }
    EXPECT_EQ(chosen, 2);

    // The menu: the entry window that showed the old items closes.
    targetPayroll();
    ASSERT_GE(itemId(QStringLiteral("奖金")), 0);
    auto* entry = new payroll::frmPayEntry(*db, 1, -1);
    QPointer<payroll::frmPayEntry> alive(entry);
    entry->setAttribute(Qt::WA_DeleteOnClose);
    entry->show();
    ui.answer(common::MsgResult::Yes);
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("MAIN"), QStringLiteral("mnuImpPayMethod")));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("引入工资计算方法成功。"));
    EXPECT_EQ(itemId(QStringLiteral("奖金")), -1);
    EXPECT_EQ(chosen, 3);
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    delete alive.data();
}

}  // namespace
}  // namespace qb::exchange
