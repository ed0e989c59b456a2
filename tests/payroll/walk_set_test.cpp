// Not a test of its own: makes the account set a walk of the payroll
// distribution, bank file and denomination windows on a display uses, in the
// data and config folders QB_WALK_HOME and QB_WALK_CONFIG, the way the
// program makes it (the manager database's Manager creates it and logs on;
// departments, categories and employees through the item editor's rules,
// pay items, values, the bank layout and the denominations through the
// payroll functions).  Run by hand, with both variables set, as
//   qb_payroll_tests --gtest_also_run_disabled_tests --gtest_filter=PayrollWalkSet.Make
// PayrollWalkSet.MakeLarge adds three hundred employees more, for a walk of
// the entry window's row loading.
#include "basedata/code_lists.h"
#include "basedata/item_maintenance.h"
#include "db/current_db.h"
#include "payroll/bank/bank_file.h"
#include "payroll/pay_items.h"
#include "payroll/pay_values.h"
#include "payroll/plot/pay_plot.h"
#include "platform/sql/db.h"
#include "tests/support/walk_set.h"

#include <gtest/gtest.h>

namespace qb::payroll {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The steps build on each other: accounts, departments and employee groups come before the
// employees that name them, and the pay items are saved before their ids are looked up for the
// values, the bank layout and the denominations. An ASSERT leaves just the function or lambda it
// stands in, so a failure inside acct ends that call and the steps after it still run.
void MakeWalkSet(Db& db, int moreEmployees) {
    ASSERT_TRUE(db.exec("UPDATE GLPref SET fCheckVch = 0, FGroupVch = 1").ok());
    auto acct = [&](const char* code, const char* name, const char* dc, int cls) {
        // A class of 0 is stored as NULL, and class 2 also sets the department flag. The group
        // follows the direction: 5101 with "D" and 2 gets FClsID 2, FDepartment 1 and FGroup 501,
        // while 2211 with "C" and 0 gets NULL, 0 and 201.
        ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FClsID, "
                            "FDepartment, FMutiCls, FGroup) VALUES (?, ?, 1, 1, ?, ?, ?, 0, ?)",
                            {u(code), u(name), u(dc), cls > 0 ? Value(cls) : Value::null(), cls == 2,
                             u(dc) == "D" ? 501 : 201})
                        .ok());
    };
    acct("5501", "管理费用", "D", 0);
    acct("5101", "制造费用", "D", 2);
    acct("2211", "应付工资", "C", 0);
    ASSERT_TRUE(test::AddWalkItems(db, 2, {{"01", "管理部"}, {"02", "生产部"}, {"03", "后勤部"}}));
    const int managers = *basedata::AddCodeListRow(db, basedata::CodeList::EmpGroup, u("管理人员"));
    const int workers = *basedata::AddCodeListRow(db, basedata::CodeList::EmpGroup, u("生产工人"));
    struct E {
        const char *code, *name, *dept, *account;
        int group;
        const char *basic, *bonus;
    };
    // The rows differ on purpose-built edges: 004 has no bank account, 005 has one of 20 digits
    // against the 19 given for that column in the bank layout, and the pay of 005 comes to 123756,
    // which takes nine characters with two decimals.
    const E employees[] = {
        {"001", "张三", "01", "6222020200112233", managers, "5000", "800"},
        {"002", "李四", "01", "6222020200445566", managers, "4500", "600"},
        {"003", "王五", "02", "6222020200778899", workers, "3800", "1200"},
        {"004", "赵六", "02", "", workers, "3600", "1000"},
        {"005", "钱七", "03", "62220202001234567890", workers, "123456", "300"},
    };
    for (const E& e : employees) {
        basedata::ItemRecord r;
        r.classId = 3;
        r.code = u(e.code);
        r.name = u(e.name);
        r.employee.dept = u(e.dept);
        r.employee.group = e.group;
        r.employee.bankAccount = u(e.account);
        r.employee.birthday = QDate(1980, 2, 3);
        r.employee.hireDate = QDate(2015, 6, 7);
        ASSERT_TRUE(basedata::AddItem(db, r).ok());
    }
    for (int n = 1; n <= moreEmployees; ++n) {
        basedata::ItemRecord r;
        r.classId = 3;
        // The number is padded to three digits behind a 1, so 7 gives 1007. Four characters keep
        // these codes apart from 001 to 005.
        r.code = QStringLiteral("1%1").arg(n, 3, 10, QLatin1Char('0'));
        r.name = u("职员") + QString::number(n);
        r.employee.dept = QStringLiteral("02");
        r.employee.group = workers;
        ASSERT_TRUE(basedata::AddItem(db, r).ok());
    }
    PayItemsSave save;
    for (const char* name : {"职员代码", "职员姓名", "部门", "银行账号", "出生日期", "入职日期", "基本工资", "奖金", "实发工资"}) {
        PayItem i;
        i.name = u(name);
        i.cyId = QStringLiteral("RMB");
        // The preset field decides the kind: a name without one becomes a numeric item. The three
        // pay items must come out numeric, because amounts are written to them below.
        i.empField = PresetField(i.name);
        i.kind = i.empField.isEmpty() ? PayItemKind::Numeric : PayItemKind::EmployeeAttribute;
        save.list.push_back(i);
    }
    save.listChanged = true;
    save.method = u("实发工资 = 基本工资 + 奖金");
    save.methodChanged = true;
    ASSERT_TRUE(SavePayItems(db, save).ok());
    // Ids exist once the items are saved, so this must not be called before SavePayItems, and the
    // name has to be one from the list above.
    auto id = [&](const char* name) {
        return int(db.scalar("SELECT FItemID FROM PAItem WHERE FItemName = ?", {u(name)})->toInt());
    };
    for (const E& e : employees) {
        std::vector<PayValueWrite> w;
        // Naming std::pair in the first element gives the braced list its type; the second element
        // converts to it.
        for (auto [item, value] : {std::pair{"基本工资", e.basic}, {"奖金", e.bonus}}) {
            PayValueWrite v;
            v.itemId = id(item);
            v.numeric = true;
            v.data = *Money::parse(u(value));
            w.push_back(v);
        }
        PayValueWrite total;
        total.itemId = id("实发工资");
        total.numeric = true;
        // The stored method is not run here, so the total is added up by hand and must agree with
        // it: 001 gets 5000 + 800 = 5800.
        total.data = *Money::parse(u(e.basic)) + *Money::parse(u(e.bonus));
        w.push_back(total);
        ASSERT_TRUE(WritePayValues(db, 1, u(e.code), w).ok());
    }
    // The last field holds fixed text for the constant column and a pay item id written as text
    // for the others.
    ASSERT_TRUE(SaveBankLayout(db, {{u("单位代码"), BankColumnKind::Constant, 6, 0, u("C001")},
                                    {u("银行账号"), BankColumnKind::Attribute, 19, 0, QString::number(id("银行账号"))},
                                    {u("姓名"), BankColumnKind::Attribute, 8, 0, QString::number(id("职员姓名"))},
                                    {u("金额"), BankColumnKind::Amount, 9, 2, QString::number(id("实发工资"))}})
                    .ok());
    // The setup is read, changed and written back whole. The first currency must exist, and it
    // gets the net pay item and the notes; whole totals can be made up from them, such as 123756
    // from 1237 hundreds, a fifty, a five and a one.
    auto currencies = *ReadPlotCurrencies(db);
    currencies[0].payItem = id("实发工资");
    for (auto [name, value] : {std::pair{"百元", "100"}, {"五十元", "50"}, {"十元", "10"}, {"五元", "5"}, {"一元", "1"}})
        currencies[0].notes.push_back({u(name), *Money::parse(u(value))});
    ASSERT_TRUE(SavePlotSetup(db, currencies).ok());
}

// GTEST_SKIP returns from here when the folders are not named, before anything is created. The
// scripted user interface is put in place before the set is created and outlives the detach.
void MakeWalkSetIn(int moreEmployees) {
    QString home;
    if (!test::UseWalkFolders(home))
        GTEST_SKIP() << "QB_WALK_HOME and QB_WALK_CONFIG name the folders";
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    Db* opened = test::CreateAndOpenWalkSet(home + u("/pay.AIS"), u("工资演示公司"), ui);
    ASSERT_TRUE(opened);
    MakeWalkSet(*opened, moreEmployees);
    admin::DetachAccountSet();
}

TEST(PayrollWalkSet, DISABLED_Make) {
    MakeWalkSetIn(0);
}

TEST(PayrollWalkSet, DISABLED_MakeLarge) {
    // Adds codes 1001 to 1300 to the five fixed employees; the added ones have no pay values.
    MakeWalkSetIn(300);
}

}  // namespace
}  // namespace qb::payroll
