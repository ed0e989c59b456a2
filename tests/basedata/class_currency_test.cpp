// User classes with their property tables, currencies with their rates,
// the right that guards every change, the navigator's road to the lists,
// and the list of code columns held against the set's tables.

#include "admin/account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "basedata/account_maintenance.h"
#include "basedata/basedata_commands.h"
#include "basedata/class_maintenance.h"
#include "basedata/code_columns.h"
#include "basedata/code_list_dialogs.h"
#include "basedata/currency_maintenance.h"
#include "basedata/dlgEditCls.h"
#include "basedata/dlgListAcct.h"
#include "basedata/dlgListCy.h"
#include "basedata/dlgListObj.h"
#include "common/commands/command_table.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "tests/basedata/maintenance_fixture.h"
#include "tests/admin/test_set.h"
#include "voucher/dlgEditCy.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::basedata {
namespace {

using namespace qb::test;

// Exercises base data maintenance both through its dialogs and through the functions beneath them,
// then checks the account set's tables by SQL. A handler for a dialog is registered before the
// click or command that opens it, because it does its work while that call is still running. The
// fixture's db and ui are shared by the steps of a test, so later steps build on rows and prompts
// left by earlier ones. The last test compares the code column lists with the tables' real columns
// instead of driving a window.
QString u8s(const char* s) {
    return QString::fromUtf8(s);
}

class ClassesAndCurrencies : public BaseDataSet {};

TEST_F(ClassesAndCurrencies, AUserClassGetsItsTableAndSubtotalRowAndStaysWhileAnAccountUsesIt) {
    dlgListObj list(*db);
    WhenShown<dlgEditCls>([this](dlgEditCls& e) {
        e.txtClsName->setText(u8s("项目"));
        // Enter in the property name adds the property the boxes hold.
        for (const auto& [name, kind] : {std::pair{"预算", PropertyKind::Number}, std::pair{"开工日期", PropertyKind::Date}}) {
            e.txtPropName->setText(u8s(name));
            // The enum value serves as the combo index, so the entries of the box must stand in
            // the order of PropertyKind.
            e.lstPropKind->setCurrentIndex(int(kind));
            QTest::keyClick(e.txtPropName, Qt::Key_Return);
        }
        EXPECT_TRUE(e.isVisible());
        e.txtPropName->setText("x'y");
        EXPECT_FALSE(e.addTypedProperty());
        EXPECT_EQ(ui.lastBox().prompt, u8s("属性名称“x'y”只能由字母、数字、汉字和下划线组成！"));
        // The refused name adds no row; the two properties entered before it stay.
        EXPECT_EQ(e.grdProperty->rowCount(), 2);
        e.btnOK->click();
    });
    list.btnAddCls()->click();
    // The set starts with three classes, so the new one gets 4, and its table name carries that
    // number padded to three digits: Cstm_004.
    EXPECT_EQ(list.currClassID(), 4);
    EXPECT_EQ(list.tabs()->tabText(list.tabs()->currentIndex()), u8s("项目"));
    EXPECT_EQ(text("SELECT FClsName || '/' || FObjTableName FROM GLCls WHERE FClsID = 4"), u8s("项目/Cstm_004"));
    QStringList columns;
    for (const ColumnInfo& c : db->columns("Cstm_004"))
        columns << c.name + ":" + c.baseType;
    // The two key columns come first, then the properties in the order they were entered, with
    // Number stored as DOUBLE and Date as DATE.
    EXPECT_EQ(columns.join(','), u8s("FClsID:INTEGER,FObjID:TEXT,预算:DOUBLE,开工日期:DATE"));
    // The subtotal row has the object code '*' at level 0, and its path is the class number
    // followed by that code: 4*.
    EXPECT_EQ(text("SELECT FObjName || '/' || FLevel || '/' || FDetail || '/' || FFullPath FROM GLObj WHERE FClsID = 4 "
                   "AND FObjID = '*'"),
              u8s("项目小计/0/0/4*"));

    // The first star opens the result and the second the record inside it. Neither is checked, so
    // account 5001 must exist in the set.
    AccountRecord a = **ReadAccount(*db, "5001");
    a.classId = 4;
    ASSERT_TRUE(ModifyAccount(*db, "5001", a).ok());
    // With Yes as the answer, a confirmation cannot be what keeps the class; the last box must be
    // the refusal.
    ui.answer(common::MsgResult::Yes);
    list.btnDeleteCls()->click();
    EXPECT_EQ(ui.lastBox().prompt, u8s("核算类别“项目”已有会计科目，不能删除。"));
    EXPECT_EQ(count("SELECT count(*) FROM GLCls WHERE FClsID = 4"), 1);

    // Class 0 releases the account. The deletion then succeeds and takes the class's own table and
    // its GLObj rows with it, the subtotal row included.
    a.classId = 0;
    ASSERT_TRUE(ModifyAccount(*db, "5001", a).ok());
    ASSERT_TRUE(DeleteClass(*db, 4).ok());
    EXPECT_FALSE(db->tableExists("Cstm_004"));
    EXPECT_EQ(count("SELECT count(*) FROM GLObj WHERE FClsID = 4"), 0);
}

struct NameCase {
    const char* name;
    const char* property;
    const char* refusal;  // "" accepted
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase. It makes a failing case print its name.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class PropertyNames : public testing::TestWithParam<NameCase> {};

TEST_P(PropertyNames, BecomeColumnsOnlyWhenTheyPassTheChecks) {
    const NameCase& c = GetParam();
    // 预算 is passed as a name already taken, which is what the Repeated case runs into.
    EXPECT_EQ(CheckPropertyName(u8s(c.property), {u8s("预算")}), u8s(c.refusal));
}

// The key name is refused in lower case too, and the message repeats it as typed. The long name
// has only eleven characters but takes at least two bytes for each, so it passes 20 bytes where a
// count of characters would let it through. The case names become part of the test names and must
// be unique, with letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Checks, PropertyNames,
    testing::Values(NameCase{"Chinese", "开工日期", ""}, NameCase{"LettersDigitsUnderscore", "Cost_2", ""},
                    NameCase{"Blank", " ", "属性名称不能为空！"},
                    NameCase{"QuoteAndSql", "a\";DROP", "属性名称“a\";DROP”只能由字母、数字、汉字和下划线组成！"},
                    NameCase{"Space", "a b", "属性名称“a b”只能由字母、数字、汉字和下划线组成！"},
                    NameCase{"Key", "fobjid", "属性名称不能是“fobjid”！"},
                    NameCase{"TooLong", "一二三四五六七八九十一", "属性名称“一二三四五六七八九十一”不能超过20个字节！"},
                    NameCase{"Repeated", "预算", "属性名称“预算”重复！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClassesAndCurrencies, ACurrencyGetsItsRatesAndStaysWhileUsed) {
    voucher::SetEditCyAnswerer([this](voucher::dlgEditCy& e) {
        e.txtCyID()->setText("*");
        e.txtCyName()->setText(u8s("美元"));
        e.txtRate()->setText("7.1");
        // Called directly to get at its return value. After the refusal the same dialog takes the
        // corrected code and is confirmed by its button.
        EXPECT_FALSE(e.onCurrencyOk());
        EXPECT_EQ(ui.lastBox().prompt, u8s("币别代码不能是“*”！"));
        e.txtCyID()->setText("USD");
        e.optMultiply()->setChecked(true);
        e.btnCyOK()->click();
    });
    dlgListCy list(*db);
    // The list is never shown, so isVisible is false here; isHidden tells whether the button
    // itself was hidden.
    ASSERT_TRUE(list.btnAdd()->isVisible() || !list.btnAdd()->isHidden());
    list.btnAdd()->click();
    // The handler captures this test's fixture and would outlive it, so it is removed once the
    // dialog is done.
    voucher::SetEditCyAnswerer({});
    EXPECT_EQ(list.selectedFirstColumn(), "USD");
    // The one rate typed fills both the opening and the closing rate, and the multiply option is
    // stored as '*'.
    EXPECT_EQ(text("SELECT FCyName || '/' || FOper || '/' || FBegRate || '/' || FEndRate FROM GLCy WHERE FCyID = 'USD'"),
              u8s("美元/*/7.1/7.1"));
    EXPECT_EQ(count("SELECT count(*) FROM GLRate WHERE FCyID = 'USD' AND FBegRate = 7.1"), 12);

    // A new rate counts from the current period on.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FCurrPeriod = 3").ok());
    CurrencyRecord r = **ReadCurrency(*db, "USD");
    r.rate = 7.2;
    ASSERT_TRUE(ModifyCurrency(*db, r).ok());
    // With period 3 current, periods 1 and 2 keep 7.1 while 3 and 4 take 7.2. The inner query
    // sorts and limits the rows before they are joined into one string.
    EXPECT_EQ(text("SELECT group_concat(FBegRate, ',') FROM (SELECT FBegRate FROM GLRate WHERE FCyID = 'USD' "
                   "ORDER BY FPeriod LIMIT 4)"),
              "7.1,7.1,7.2,7.2");
    EXPECT_EQ(text("SELECT FBegRate FROM GLCy WHERE FCyID = 'USD'"), "7.2");

    AccountRecord a = **ReadAccount(*db, "1002");
    a.forCy = "USD";
    ASSERT_TRUE(ModifyAccount(*db, "1002", a).ok());
    // A currency is held by an account that names it, while RMB is refused for being the base
    // currency. Clearing forCy below lifts the first hold, and the deletion then removes the rates
    // as well.
    EXPECT_EQ(DeleteCurrency(*db, "USD").error().text, u8s("币别USD已有会计科目，不能删除。"));
    EXPECT_EQ(DeleteCurrency(*db, "RMB").error().text, u8s("本位币不能删除！"));
    a.forCy.clear();
    ASSERT_TRUE(ModifyAccount(*db, "1002", a).ok());
    ASSERT_TRUE(DeleteCurrency(*db, "USD").ok());
    EXPECT_EQ(count("SELECT count(*) FROM GLRate WHERE FCyID = 'USD'"), 0);
}

TEST_F(ClassesAndCurrencies, TheUpgradeFlagStopsAddingAndDeletingCurrencies) {
    // Set before the list is built, since the buttons are examined straight after construction.
    // Modifying stays open.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FUpgrade = 1").ok());
    dlgListCy list(*db);
    EXPECT_FALSE(list.btnAdd()->isEnabled());
    EXPECT_FALSE(list.btnDelete()->isEnabled());
    EXPECT_TRUE(list.btnModify()->isEnabled());
    CurrencyRecord r;
    r.code = "HKD";
    r.name = u8s("港币");
    r.rate = 0.9;
    // AddCurrency refuses by itself, so the rule holds for callers that do not go through the
    // buttons.
    EXPECT_EQ(AddCurrency(*db, r).error().text, u8s("当前账套不允许增加币别。"));
}

// A user made through the users window's rules, without the right.
TEST_F(ClassesAndCurrencies, AUserWithoutTheBaseDataRightIsRefusedButMayStillChoose) {
    ASSERT_TRUE(test::AddClerk(*db, u8s("出纳员"), "1234")) << ui.prompts().join("|").toStdString();
    // The set is closed and opened again as the clerk. db must then be fetched anew, as the
    // earlier pointer belongs to the detached set, and the prompts are cleared so that only
    // refusals are counted below.
    admin::DetachAccountSet();
    ASSERT_TRUE(logOnAndOpen(file, u8s("出纳员"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ui.clearRecords();
    const QString refusal = u8s("没有权限［系统 - 基础资料］！");
    {
        dlgListAcct accounts(*db);
        accounts.setTreeTag("1001");
        accounts.btnAdd()->click();
        accounts.btnDelete()->click();
        // One refusal for each click and no other prompt: the deletion is turned down before it
        // asks for confirmation.
        EXPECT_EQ(ui.prompts(), QStringList({refusal, refusal}));
        EXPECT_TRUE(accounts.btnOK()->isEnabled());
    }
    ui.clearRecords();
    dlgListObj items(*db);
    items.btnAddCls()->click();
    dlgListDuty duties(*db);
    duties.btnAdd->click();
    EXPECT_EQ(ui.prompts(), QStringList({refusal, refusal}));
    EXPECT_EQ(count("SELECT count(*) FROM GLCls"), 3);
}

TEST_F(ClassesAndCurrencies, TheNavigatorReachesEveryList) {
    // The commands must be registered before RunGroupCommand can find them by group and name.
    RegisterBaseDataCommands();
    struct Command {
        const char* group;
        const char* name;
        const char* window;
    };
    for (const Command& c : {Command{"Account", "mnuWAdminAcct", "dlgListAcct"},
                             Command{"Account", "mnuWAdminObj", "dlgListObj"},
                             Command{"Account", "mnuWAdminCy", "dlgListCy"},
                             Command{"Pay", "MEmpGroup", "dlgListEmpGroup"},
                             Command{"Pay", "MEmpDegree", "dlgListDegree"},
                             Command{"Pay", "MEmpDuty", "dlgListDuty"}}) {
        // Starts empty for each command, so one that opens no window fails the comparison below.
        // The handler rejects the dialog to let the command return.
        QString shown;
        WhenShown<QDialog>([&shown](QDialog& d) {
            shown = d.objectName();
            d.reject();
        });
        EXPECT_TRUE(common::RunGroupCommand(QString::fromLatin1(c.group), QString::fromLatin1(c.name))) << c.name;
        EXPECT_EQ(shown, QString::fromLatin1(c.window)) << c.name;
    }
    // The work menu shows what the navigator shows: the commands of the group.
    QStringList pay;
    for (const auto& c : common::CommandsOfGroup("Pay"))
        pay << c.caption;
    EXPECT_TRUE(pay.contains(u8s("职员类别(&G)..."))) << pay.join('|').toStdString();
}

// Every column of the set whose name says it holds a code of base data is
// either one of the code columns or named as holding something else, and
// every column either list names is in the set.
TEST_F(ClassesAndCurrencies, TheCodeColumnsCoverTheSetsTables) {
    // The whole column name must match, in either case: FAcctID does, FAcctName does not.
    static const QRegularExpression codeLike(
        QStringLiteral("^(FAcct|F\\w*(AcctID|AcID|ObjID|CustID|DeptID|EmplID|EmpID|CyID|ClsID)\\w*|F\\w+Ac|FDegree|FDuty|"
                       "FEmpGroup|FEmpGroupID|FBaseCy|FForCy)$"),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> listed;
    for (const CodeColumn& c : CodeColumns()) {
        listed.insert(QString::fromLatin1(c.table) + "." + QString::fromLatin1(c.column));
        // The class column is optional and is null for codes that have none.
        if (c.classColumn)
            listed.insert(QString::fromLatin1(c.table) + "." + QString::fromLatin1(c.classColumn));
    }
    for (const QString& n : NotCodeColumns())
        listed.insert(n);
    QSet<QString> present;
    QStringList unplaced;
    for (const QString& table : db->tables())
        for (const ColumnInfo& c : db->columns(table)) {
            const QString name = table + "." + c.name;
            // Each column is recorded, whether it matches the pattern or not, because the lists
            // may name columns the pattern does not catch. These lookups are case-sensitive, so a
            // listed name must be spelled as in the table.
            present.insert(name);
            if (codeLike.match(c.name).hasMatch() && !listed.contains(name))
                unplaced << name;
        }
    EXPECT_TRUE(unplaced.isEmpty()) << unplaced.join(", ").toStdString();
    QStringList missing;
    for (const QString& n : listed)
        if (!present.contains(n))
            missing << n;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

}  // namespace
}  // namespace qb::basedata
