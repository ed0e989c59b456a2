// Pay items and the method: the editor's refusals, the save's find-by-id,
// then-by-name, then-add rule, the clean-up of the report tables, and the
// conversion of sets whose items are keyed by text.
#include "payroll/pay_items.h"
#include "payroll/payroll_schema.h"
#include "tests/payroll/payroll_fixture.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using payroll::PayItem;
using payroll::PayItemKind;

PayItem item(const QString& name, PayItemKind kind = PayItemKind::Numeric) {
    PayItem i;
    i.name = name;
    i.kind = kind;
    i.empField = payroll::PresetField(name);
    if (!i.empField.isEmpty())
        i.kind = PayItemKind::EmployeeAttribute;
    return i;
}

TEST(PayItemRules, EditorAndListRefusals) {
    const std::vector<PayItem> list = {item("职员代码"), item("职员姓名"), item("JJ"), item("奖金")};
    struct Case {
        const char* name;
        int row;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"一二三四五六七八九十一二三", -1, "工资项目名长度不能超过12。"},
        {"一二三四五六七八九十一二", -1, nullptr},
        {"jj", -1, "工资项目名称不能重复。"},
        {"奖金", -1, "工资项目名称不能重复。"},
        {"奖金", 3, nullptr},  // its own name
        {"JJ", 3, "工资项目名称不能重复。"},
        {"部门", 3, "不能将自定义项目改为系统预设工资项目。"},
        {"部门", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = payroll::RefuseItemName(list, QString::fromUtf8(c.name), c.row);
        if (c.refusal)
            EXPECT_EQ(r.value_or(QString()), QString::fromUtf8(c.refusal));
        else
            EXPECT_FALSE(r.has_value()) << r->toStdString();
    }
    struct ListCase {
        std::vector<PayItem> list;
        const char* refusal;
    } lists[] = {
        {{item("部门"), item("职员代码"), item("职员姓名")}, nullptr},  // only advised against, below
        {{item("职员代码"), item("奖金")}, "职员姓名是必须的工资项目！"},
        {{item("职员姓名"), item("奖金")}, "职员代码是必须的工资项目！"},
        {{item("职员姓名"), item("职员代码")}, nullptr},
    };
    for (const ListCase& c : lists) {
        const auto r = payroll::RefuseItemList(c.list);
        if (c.refusal)
            EXPECT_EQ(r.value_or(QString()), QString::fromUtf8(c.refusal));
        else
            EXPECT_FALSE(r.has_value());
    }
    // Neither the code nor the name first: advice the user may pass over.
    EXPECT_EQ(payroll::AdviseItemOrder({item("部门"), item("职员代码"), item("职员姓名")}).value_or(QString()),
              QString::fromUtf8("建议第一、二栏目是职员代码和职员名称！"));
    EXPECT_FALSE(payroll::AdviseItemOrder({item("职员姓名"), item("职员代码")}).has_value());
}

// A rename rewrites the method where the calculation reads the old name as
// a name of its own: never inside a longer name nor in a text value; the
// delete check reads the method the same way.
TEST(PayItemRules, RenameAndDeleteReadWholeNames) {
    const QStringList names = payroll::MethodNames({item("职员代码"), item("职员姓名"), item("奖金"), item("奖金补贴"),
                                                    item("年终奖金"), item("JJ"), item("备注", PayItemKind::Text)});
    EXPECT_TRUE(names.contains(QStringLiteral("职务")));  // the employee variables every method knows
    struct Case {
        const char* method;
        const char* renamed;  // 奖金 renamed 年终奖
        bool mentions;        // the method uses 奖金
    } cases[] = {
        {"应发 = 奖金 + 奖金补贴", "应发 = 年终奖 + 奖金补贴", true},
        {"奖金补贴 = 年终奖金 * 2", "奖金补贴 = 年终奖金 * 2", false},
        {"奖金=奖金补贴+1", "年终奖=奖金补贴+1", true},
        // Text values stay as typed; a doubled quote stays inside the text.
        {"如果 备注 = \"奖金\" 则\r\n  奖金 = 1\r\n如果完", "如果 备注 = \"奖金\" 则\r\n  年终奖 = 1\r\n如果完", true},
        {"备注 = \"x\"\"奖金\"", "备注 = \"x\"\"奖金\"", false},
        // A name runs up to a condition word, as the calculation reads it.
        {"如果 奖金是1000 则", "如果 年终奖是1000 则", true},
        {"如果奖金>0且职务是奖金则", "如果年终奖>0且职务是年终奖则", true},
        {"如果 奖金补贴 > 0 或奖金 < 1 则", "如果 奖金补贴 > 0 或年终奖 < 1 则", true},
        {"如果 奖金补贴是1 则", "如果 奖金补贴是1 则", false},
        // Comment lines follow the rename too.
        {"// 奖金 = 奖金补贴\r\n应发 = 1", "// 年终奖 = 奖金补贴\r\n应发 = 1", true},
        {"如果完\r\n否则", "如果完\r\n否则", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(payroll::ReplaceNameInMethod(QString::fromUtf8(c.method), QStringLiteral("奖金"), QStringLiteral("年终奖"),
                                               names),
                  QString::fromUtf8(c.renamed));
        EXPECT_EQ(payroll::MethodMentions(QString::fromUtf8(c.method), QStringLiteral("奖金"), names), c.mentions);
    }
    // Latin letters compare without regard to case.
    EXPECT_EQ(payroll::ReplaceNameInMethod(QStringLiteral("X = jj + JJK"), QStringLiteral("JJ"), QStringLiteral("KK"), names),
              QStringLiteral("X = KK + JJK"));
}

class PayItems : public PayrollFixture {};

TEST_F(PayItems, ReAddedItemKeepsItsIdAndValues) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("张三"));
    setItems({"职员代码", "职员姓名", "奖金", "#备注"});
    const int bonus = itemId(QStringLiteral("奖金"));
    setValue(1, QStringLiteral("E1"), QStringLiteral("奖金"), "12.5");
    setValue(1, QStringLiteral("E1"), QStringLiteral("备注"), "好");
    EXPECT_EQ(*payroll::CountItemValues(*db, bonus), 1);

    setItems({"职员代码", "职员姓名", "#备注"});
    EXPECT_EQ(db->scalar("SELECT FDeleted FROM PAItem WHERE FItemID = ?", {bonus})->toInt(), 1);
    EXPECT_TRUE(db->scalar("SELECT FSNO FROM PAItem WHERE FItemID = ?", {bonus})->isNull());
    auto live = payroll::ReadPayItems(*db);
    ASSERT_EQ(live->size(), 3u);
    EXPECT_EQ(live->at(2).name, QStringLiteral("备注"));
    EXPECT_EQ(live->at(2).kind, PayItemKind::Text);
    EXPECT_EQ(live->at(0).kind, PayItemKind::EmployeeAttribute);
    EXPECT_EQ(live->at(0).empField, QStringLiteral("FEmpID"));

    // Added again under the same name, in another place of the list.
    setItems({"职员姓名", "职员代码", "奖金", "#备注"});
    EXPECT_EQ(itemId(QStringLiteral("奖金")), bonus);
    EXPECT_EQ(value(1, QStringLiteral("E1"), QStringLiteral("奖金")), QStringLiteral("12.50"));
    live = payroll::ReadPayItems(*db);
    EXPECT_EQ(live->at(0).name, QStringLiteral("职员姓名"));
    EXPECT_EQ(live->at(2).id, bonus);
}

TEST_F(PayItems, SaveCleansSortersAndReportColumns) {
    setItems({"职员代码", "职员姓名", "A", "B", "C"});
    const int a = itemId("A"), b = itemId("B"), c = itemId("C");
    ASSERT_TRUE(db->execScript(QStringLiteral("INSERT INTO PASort (FSortID, FSortName) VALUES (1, 's1'), (2, 's2');"
                                              "INSERT INTO PASortItem (FSortID, FSortOrderID, FItemID) VALUES "
                                              "(1, 0, %1), (1, 1, %2), (1, 2, %3), (2, 0, %1);"
                                              "INSERT INTO PAFilterItem VALUES (0, %1), (0, %2), (5, %1);")
                                   .arg(a)
                                   .arg(b)
                                   .arg(c))
                    .ok());
    setItems({"职员代码", "职员姓名", "B", "C"});
    // Sorter 1 keeps B and C, moved down to orders 0 and 1; sorter 2 goes.
    EXPECT_EQ(count("SELECT count(*) FROM PASortItem WHERE FSortID = 1 AND FSortOrderID = 0 AND FItemID = ?", {b}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PASortItem WHERE FSortID = 1 AND FSortOrderID = 1 AND FItemID = ?", {c}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PASort"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PAFilterItem"), 1);
    // Only the method changed: the report tables stay.
    setMethod(QStringLiteral("B = C"));
    EXPECT_EQ(count("SELECT count(*) FROM PASortItem"), 2);
    EXPECT_EQ(*payroll::ReadPayMethod(*db), QStringLiteral("B = C"));
}

TEST_F(PayItems, AnotherWorkstationWritesWhileTheListIsEdited) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("张三"));
    setItems({"职员代码", "职员姓名", "奖金"});
    // The dialog has read the list; the other workstation writes a value
    // meanwhile (no transaction of the dialog stands in its way).
    auto list = payroll::ReadPayItems(*db);
    ASSERT_TRUE(list.ok());
    auto other = open(file);
    ASSERT_TRUE(other->exec("INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData) VALUES (1, 3, 'E1', ?, 50000)",
                            {itemId("奖金")})
                    .ok());
    payroll::PayItemsSave save;
    save.list = *list;
    save.list.push_back(item(QStringLiteral("津贴")));
    save.listChanged = true;
    ASSERT_TRUE(payroll::SavePayItems(*db, save).ok());
    EXPECT_EQ(value(1, QStringLiteral("E1"), QStringLiteral("奖金")), QStringLiteral("5.00"));
    EXPECT_GT(save.list.back().id, 0);
}

TEST_F(PayItems, TextKeyedItemsOfAnOlderSetAreConverted) {
    addEmployee(QStringLiteral("E1"), QStringLiteral("张三"));
    // The layout of earlier builds: text ids, no position, no deleted flag.
    ASSERT_TRUE(db->execScript(R"(
DROP TABLE PAItem; DROP TABLE PAData;
CREATE TABLE PAItem (FItemID TEXT(20) COLLATE NOCASE NOT NULL, FItemName TEXT(40), FIsPayrollData YESNO,
    FEmpField TEXT(40), CONSTRAINT PrimaryKey PRIMARY KEY (FItemID));
CREATE TABLE PAData (FPeriod SMALLINT NOT NULL, FClsID INTEGER NOT NULL, FEmpID TEXT(20) COLLATE NOCASE NOT NULL,
    FItemID TEXT(20) COLLATE NOCASE NOT NULL, FData MONEY, FDataText TEXT(255),
    CONSTRAINT PrimaryKey PRIMARY KEY (FPeriod, FClsID, FEmpID, FItemID));
INSERT INTO PAItem VALUES ('B', '职员代码', 0, 'FEmpID'), ('A', '职员姓名', 0, 'FEmpName'), ('2', 'jj', 1, ''),
    ('1', '备注', 0, NULL);
INSERT INTO PAData VALUES (1, 3, 'E1', '2', 70000, ''), (1, 3, 'E1', '1', NULL, 'x'), (2, 3, 'E1', 'Z', 1, '');
)")
                    .ok());
    ASSERT_TRUE(payroll::RepairPayrollTables(*db).ok());
    auto items = payroll::ReadPayItems(*db);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items->size(), 4u);
    EXPECT_EQ(items->at(0).name, QStringLiteral("职员代码"));
    EXPECT_EQ(items->at(2).name, QStringLiteral("JJ"));
    EXPECT_EQ(items->at(2).kind, PayItemKind::Numeric);
    EXPECT_EQ(items->at(3).kind, PayItemKind::Text);
    EXPECT_EQ(items->at(2).cyId, QStringLiteral("RMB"));
    EXPECT_EQ(value(1, QStringLiteral("E1"), QStringLiteral("JJ")), QStringLiteral("7.00"));
    EXPECT_EQ(value(1, QStringLiteral("E1"), QStringLiteral("备注")), QStringLiteral("x"));
    EXPECT_EQ(count("SELECT count(*) FROM PAData"), 2);
    // A second repair has nothing to do; new items take the next counter.
    ASSERT_TRUE(payroll::RepairPayrollTables(*db).ok());
    setItems({"职员代码", "职员姓名", "JJ", "#备注", "新项"});
    EXPECT_EQ(itemId("新项"), 5);
    // The views over the tables still read.
    EXPECT_TRUE(db->prepare("SELECT * FROM PADataEmp").ok());
}

}  // namespace
}  // namespace qb::test
