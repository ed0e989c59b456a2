/*
 * Tests how the find wizard turns rows of column, comparison and value into a filter. Each
 * condition has two forms: a text for display, with * wildcards and #dates#, and a bound form with
 * placeholders and typed parameters, which the tests run against real rows. The first tests call
 * the rule functions directly, then come the columns offered for an item class, and last the
 * window itself. The fixtures build on one another: eight items, then the extension tables, then
 * customer rows and a run() helper. Window tests queue their clicks before run(), which blocks
 * until the wizard closes.
 */
#include "basedata/WizFind.h"
#include "basedata/query_wizard.h"

#include "tests/db/calendar_fixture_sets.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::basedata {
namespace {

using namespace qb::test;

// The column has no table prefix because Matching selects straight from GLObj; the item class
// queries further down use a. and b. instead.
FieldCollection NameFields() {
    FieldCollection f;
    f.add({QStringLiteral("名称"), QStringLiteral("FObjName"), FieldType::Text, QStringLiteral("FObjName")});
    return f;
}

// Puts the conditions in the order given; a later one with the same key replaces the earlier.
ConditionStore Store(std::initializer_list<QueryCondition> conditions) {
    ConditionStore s;
    for (const QueryCondition& c : conditions) s.put(c);
    return s;
}

// The codes of GLObj rows of class 1 that a bound condition selects.
QStringList Matching(Db& db, const BoundSql& where) {
    QStringList out;
    // The brackets keep an OR inside the condition from reaching past the class test, which would
    // let in items of other classes.
    auto q = db.prepare(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = 1 AND (") + where.sql +
                        QStringLiteral(") ORDER BY FObjID"));
    EXPECT_TRUE(q.ok()) << where.sql.toStdString();
    // A statement that failed to prepare can't be stepped. The check above has already failed the
    // test, so the empty list can't pass for a real "no rows".
    if (!q) return out;
    // Parameters are bound in the order of the placeholders, so this also checks that BoundWhere
    // lists them in step. A failed read ends the loop below like the last row does.
    q->bindAll(where.params);
    while (q->next().valueOr(false)) out << q->getText(0);
    return out;
}

// Eight names picked to tell data from pattern: 01 张三, 02 张四, 03 李张, 04 O'Brien, 05 100%, 06 1000,
// 07 a_b, 08 ab. If % or _ acted as a wildcard, 06 or 08 would turn up beside 05 or 07.
class QueryWizardRules : public testing::Test {
protected:
    void SetUp() override {
        db = MakeFixtureSet();
        ASSERT_TRUE(db);
        // Raised before use and padded to two digits, so the codes run from "01" to "08".
        int n = 0;
        for (const char* name : {"张三", "张四", "李张", "O'Brien", "100%", "1000", "a_b", "ab"})
            AddItem(*db, 1, QStringLiteral("%1").arg(++n, 2, 10, QLatin1Char('0')), QString::fromUtf8(name));
    }
    std::unique_ptr<Db> db;
};

TEST_F(QueryWizardRules, ContainsAndNotEqualGiveTheShownTextAndTheBoundQueryFindsTheRows) {
    // The last two arguments are the row's AND and OR buttons. RowCondition returns an optional,
    // which is dereferenced here because comparison and value are both given.
    const ConditionStore store =
        Store({*RowCondition(QStringLiteral("名称"), 1, QStringLiteral("含有"), QStringLiteral("张"), true, false),
               *RowCondition(QStringLiteral("名称"), 2, QStringLiteral("不等于"), QStringLiteral("张三"), false, false)});
    EXPECT_EQ(WhereText(store, NameFields()), QStringLiteral("FObjName like '*张*' AND FObjName<>'张三'"));
    const BoundSql bound = BoundWhere(store, NameFields());
    EXPECT_EQ(bound.sql, QStringLiteral("FObjName LIKE ? ESCAPE '\\' AND FObjName <> ?"));
    // 张 is in 01, 02 and 03; the second condition takes out 01, which is 张三.
    EXPECT_EQ(Matching(*db, bound), (QStringList{"02", "03"}));
}

// Quotes, % and _ have a meaning in SQL, so each case lists the codes that match when they are
// taken literally. The last two values would select every row if they were pasted into the
// statement; as parameters they match no name.
TEST_F(QueryWizardRules, TypedValuesAreDataNeverSql) {
    struct Case {
        const char* comparison;
        const char* value;
        QStringList want;
    };
    // "100%" as a prefix finds 05 but not 06 (1000), since the typed % is escaped before the
    // wildcard is added.
    const Case cases[] = {
        {"等于", "O'Brien", {"04"}},
        {"含有", "'", {"04"}},
        {"含有", "%", {"05"}},         // not every row
        {"始于", "100%", {"05"}},
        {"含有", "_", {"07"}},         // "ab" has no underscore
        {"不含有", "张", {"04", "05", "06", "07", "08"}},
        {"止于", "') OR 1=1 --", {}},
        {"等于", "x' OR '1'='1", {}},
    };
    for (const Case& c : cases) {
        const ConditionStore store = Store({*RowCondition(QStringLiteral("名称"), 1, QString::fromUtf8(c.comparison),
                                                          QString::fromUtf8(c.value), false, false)});
        EXPECT_EQ(Matching(*db, BoundWhere(store, NameFields())), c.want) << c.comparison << " " << c.value;
    }
}

// Fixes both forms of a comparison for each field type. Field E has no column, and 像 is no known
// comparison; both give empty text and empty SQL.
TEST(QueryWizardText, EachComparisonByFieldType) {
    FieldCollection f;
    f.add({"T", "a.T", FieldType::Text, "a.T"});
    f.add({"D", "a.D", FieldType::Double, "a.D"});
    f.add({"L", "a.L", FieldType::Long, "a.L"});
    f.add({"W", "a.W", FieldType::Date, "a.W"});
    f.add({"M", "a.M", FieldType::Currency, "a.M"});
    f.add({"E", "", FieldType::Text, ""});
    struct Case {
        const char* caption;
        const char* comparison;
        const char* value;
        const char* shown;
        const char* bound;
        Value param;
    };
    const Case cases[] = {
        {"T", "等于", "x", "a.T='x'", "a.T = ?", Value("x")},
        {"T", "大于等于", "5", "a.T>='5'", "a.T >= ?", Value("5")},
        {"D", "大于", "2.5", "a.D>2.5", "a.D > ?", Value(2.5)},
        {"L", "小于等于", "7", "a.L<=7", "a.L <= ?", Value(std::int64_t(7))},
        {"L", "小于", "abc", "a.L<abc", "a.L < ?", Value("abc")},
        {"W", "等于", "2024-03-01", "a.W=#2024-03-01#", "a.W = ?", Value(QDate(2024, 3, 1))},
        {"M", "等于", "5", "", "", Value()},  // no comparison for this type
        {"M", "含有", "5", "a.M like '*5*'", "a.M LIKE ? ESCAPE '\\'", Value("%5%")},
        {"T", "始于", "a", "a.T like 'a*'", "a.T LIKE ? ESCAPE '\\'", Value("a%")},
        {"T", "不始于", "a", " not a.T like 'a*'", "NOT a.T LIKE ? ESCAPE '\\'", Value("a%")},
        {"T", "止于", "a", "a.T like '*a'", "a.T LIKE ? ESCAPE '\\'", Value("%a")},
        {"T", "不止于", "a", " not a.T like '*a'", "NOT a.T LIKE ? ESCAPE '\\'", Value("%a")},
        {"T", "不含有", "a\\", " not a.T like '*a\\*'", "NOT a.T LIKE ? ESCAPE '\\'", Value("%a\\\\%")},
        {"T", "像", "a", "", "", Value()},
        {"E", "等于", "a", "", "", Value()},
    };
    for (const Case& c : cases) {
        // A condition's key is the caption followed by the row number, here row 1, as in "T1"; the
        // field has to be found from that.
        const QueryCondition cond{QString::fromUtf8(c.caption) + "1", QString::fromUtf8(c.comparison),
                                  Value(QString::fromUtf8(c.value)), ""};
        EXPECT_EQ(ConditionText(cond, f), QString::fromUtf8(c.shown)) << c.caption << c.comparison;
        const BoundSql b = BoundCondition(cond, f);
        EXPECT_EQ(b.sql, QString::fromUtf8(c.bound)) << c.caption << c.comparison;
        // An empty expected parameter marks the cases that give no SQL, which have nothing to
        // compare.
        if (!c.param.isEmpty()) {
            ASSERT_EQ(b.params.size(), 1u);
            EXPECT_TRUE(b.params[0] == c.param) << c.caption << c.comparison << " got "
                                                << b.params[0].toText().toStdString();
        }
    }
}

// The caption decides this, not the type: under kSexCaption the words 男 and 女 turn into True and
// False in the text and into a boolean in the bound form. Any other Long field would keep such a
// word as text, as "abc" does above.
TEST(QueryWizardText, SexEqualToMaleComparesWithTrue) {
    FieldCollection f;
    f.add({QString::fromUtf8(kSexCaption), "b.FSex", FieldType::Long, "b.FSex"});
    auto male = RowCondition(QString::fromUtf8(kSexCaption), 1, QStringLiteral("等于"), QStringLiteral("男"), false, false);
    auto female = RowCondition(QString::fromUtf8(kSexCaption), 1, QStringLiteral("等于"), QStringLiteral("女"), false, false);
    // Both are dereferenced below, so the test stops here if either is missing.
    ASSERT_TRUE(male && female);
    EXPECT_EQ(ConditionText(*male, f), QStringLiteral("b.FSex=True"));
    EXPECT_EQ(ConditionText(*female, f), QStringLiteral("b.FSex=False"));
    const BoundSql b = BoundCondition(*male, f);
    ASSERT_EQ(b.params.size(), 1u);
    EXPECT_TRUE(b.params[0] == Value(true));
}

// A column's rows are one bracket: "或" joins rows of its own column and
// never reaches into the next one, and a join on a column's last row leads
// nowhere.  Rows added to a column later (after another column) still join
// their own column.
TEST_F(QueryWizardRules, EachColumnsRowsAreOneBracketJoinedToTheOthersByAnd) {
    FieldCollection f = NameFields();
    f.add({"代码", "FObjID", FieldType::Text, "FObjID"});
    // The 代码 row carries an OR although no row of its column follows it; the expected text shows
    // that this join is dropped.
    const ConditionStore store = Store({*RowCondition("名称", 1, "等于", "张三", false, true),
                                        *RowCondition("名称", 2, "等于", "张四", false, false),
                                        *RowCondition("代码", 1, "等于", "01", false, true)});
    EXPECT_EQ(WhereText(store, f), QStringLiteral("(FObjName='张三' OR FObjName='张四') AND FObjID='01'"));
    const BoundSql bound = BoundWhere(store, f);
    EXPECT_EQ(bound.sql, QStringLiteral("(FObjName = ? OR FObjName = ?) AND FObjID = ?"));
    EXPECT_EQ(bound.params.size(), 3u);
    EXPECT_EQ(Matching(*db, bound), QStringList{"01"});  // 张四 is 02: its code fails

    // Stored as name, code, name. Grouping puts the second name beside the first, so the
    // parameters must be regrouped too: 张三, 张四, 02. Bound in stored order, the code would be
    // compared with 张四 and nothing would be found.
    const ConditionStore late = Store({*RowCondition("名称", 1, "等于", "张三", false, true),
                                       *RowCondition("代码", 1, "等于", "02", false, false),
                                       *RowCondition("名称", 2, "等于", "张四", false, false)});
    EXPECT_EQ(WhereText(late, f), QStringLiteral("(FObjName='张三' OR FObjName='张四') AND FObjID='02'"));
    EXPECT_EQ(Matching(*db, BoundWhere(late, f)), QStringList{"02"});

    // One column alone needs no brackets.
    EXPECT_EQ(WhereText(Store({*RowCondition("名称", 1, "等于", "a", false, true),
                               *RowCondition("名称", 2, "等于", "b", false, true)}),
                        f),
              QStringLiteral("FObjName='a' OR FObjName='b'"));
    // No conditions give an empty text, without brackets or a join.
    EXPECT_EQ(WhereText(ConditionStore(), f), QString());
}

// Equality on a Currency field gives no SQL, and it comes first here. It must be skipped together
// with its join, or the result would begin with a stray AND.
TEST(QueryWizardText, ConditionWithoutTextLeavesTheBoundFormWellFormed) {
    FieldCollection f = NameFields();
    f.add({"金额", "FAmt", FieldType::Currency, "FAmt"});
    const ConditionStore store = Store({*RowCondition("金额", 1, "等于", "5", false, false),
                                        *RowCondition("名称", 1, "等于", "a", false, false)});
    EXPECT_EQ(BoundWhere(store, f).sql, QStringLiteral("FObjName = ?"));
}

// A row without a value or without a comparison is not a condition, so RowCondition returns
// nothing for it, even when a join is chosen.
TEST(QueryWizardText, RowsStoreConditionsOnlyWhenComparisonAndValueAreGiven) {
    EXPECT_FALSE(RowCondition("名称", 1, "等于", "", true, false));
    EXPECT_FALSE(RowCondition("名称", 1, "", "x", false, false));
    auto c = RowCondition("名称", 2, "等于", "x", false, true);
    ASSERT_TRUE(c);
    // Caption and row number form the key, so row 2 of 名称 is "名称2".
    EXPECT_EQ(c->key, QStringLiteral("名称2"));
    EXPECT_EQ(c->join, QStringLiteral("OR"));

    ConditionStore store;
    store.put(*c);
    EXPECT_TRUE(store.contains("名称"));  // the bare caption
    EXPECT_TRUE(store.contains("名称2"));
    EXPECT_FALSE(store.contains("名称1"));
    // The same caption and row give the same key, so this replaces the stored condition instead of
    // adding a second.
    store.put(*RowCondition("名称", 2, "不等于", "y", false, false));
    ASSERT_EQ(store.conditions().size(), 1u);  // updated in place
    EXPECT_EQ(store.conditions()[0].comparison, QStringLiteral("不等于"));
}

// What counts is where OR stands: it starts at index 6 in the first text, which gets brackets, and
// at index 0 in the last, which does not.
TEST(QueryWizardText, BracketsWhenOrComesAfterTheFirstCharacter) {
    EXPECT_EQ(BracketWhenOr("a='1' OR b='2'"), QStringLiteral("(a='1' OR b='2')"));
    EXPECT_EQ(BracketWhenOr("a='1' AND b='2'"), QStringLiteral("a='1' AND b='2'"));
    EXPECT_EQ(BracketWhenOr("OR"), QStringLiteral("OR"));
}

TEST(QueryWizardText, ValueListsReadTheDistinctValuesOfRealItems) {
    // The "*" subtotal row and empty columns are kept out of the value list. The extra tests are
    // joined with AND when the FROM clause already has a WHERE, and start one when it has none, as
    // the two calls show.
    const QueryField f{"地址", "b.FAddress", FieldType::Text, "b.FAddress"};
    EXPECT_EQ(DistinctValuesSql(f, " FROM GLObj a WHERE a.FClsID = 1 ", "a.FObjID"),
              QStringLiteral("SELECT DISTINCT b.FAddress FROM GLObj a WHERE a.FClsID = 1 AND a.FObjID <> '*' "
                             "AND b.FAddress IS NOT NULL ORDER BY b.FAddress"));
    EXPECT_EQ(DistinctValuesSql(f, " FROM GLObj ", "FObjID"),
              QStringLiteral("SELECT DISTINCT b.FAddress FROM GLObj WHERE FObjID <> '*' "
                             "AND b.FAddress IS NOT NULL ORDER BY b.FAddress"));
}

// Customers, employees and a class with its own table, in a fixture set.
class ItemClassColumns : public QueryWizardRules {
protected:
    void SetUp() override {
        // The base fixture creates db, so it has to run before any table can be added.
        QueryWizardRules::SetUp();
        Exec(*db, "CREATE TABLE GLCust (FClsID INTEGER NOT NULL, FObjID TEXT(20) NOT NULL, "
                  "FAddress TEXT(80), FPhone TEXT(30), FContact TEXT(20), FBank TEXT(80), FTaxID TEXT(30), "
                  "FFax TEXT(20), FRegionID INTEGER)");
        Exec(*db, "CREATE TABLE GLEmp (FClsID INTEGER NOT NULL, FObjID TEXT(20) NOT NULL, "
                  "FDeptObjID TEXT(20), FEmpGroup SMALLINT, FSex TEXT(2), FBirthday DATE, FDegree TEXT(20), "
                  "FAddress TEXT(80), FPhone TEXT(30), FId TEXT(18), FDuty TEXT(20), FHireDate DATE, "
                  "FLeaveDate DATE, FBankAccount TEXT(255))");
        // Registered below as 'proj', in lower case: the lookup of the table has to disregard
        // case.
        Exec(*db, "CREATE TABLE Proj (FClsID INTEGER, FObjID TEXT(20), FObjName TEXT(60), FDeleted YESNO, "
                  "FBudget DOUBLE, FStart DATE, FOwner TEXT(20))");
        // Class 6 names a table that does not exist, and class 2 gets no row here, so both can
        // show what happens without an extension table.
        Exec(*db, "INSERT INTO GLCls (FClsID, FClsName, FObjTableName) VALUES (1, '客户', ''), "
                  "(3, '职员', ''), (5, '项目', 'proj'), (6, '其他', 'Missing')");
    }
};

// Customers and employees have a fixed list of captions. A class with its own table offers that
// table's columns under their own names, without the ones that every item has (FClsID, FObjID,
// FObjName) and without FDeleted.
TEST_F(ItemClassColumns, EachClassOffersItsOwnColumns) {
    const ItemClassQuery cust = ItemClassFields(*db, 1);
    EXPECT_EQ(cust.fields.captions(), (QStringList{"代码", "名称", "地址", "电话", "传真", "联系人", "税号", "银行账号"}));
    EXPECT_EQ(cust.objIdField, QStringLiteral("a.FObjID"));

    const ItemClassQuery emp = ItemClassFields(*db, 3);
    EXPECT_EQ(emp.fields.captions(),
              (QStringList{"代码", "名称", "部门", "类别", "性别", "出生日期", "地址", "学历", "电话", "职务",
                           "入职日期", "离职日期", "银行账号"}));
    // The column is declared TEXT(2), yet the field is Long; its type comes from the wizard's own
    // list and not from the table.
    EXPECT_EQ(emp.fields.find("性别")->dataType, FieldType::Long);
    EXPECT_EQ(emp.fields.find("入职日期")->dataType, FieldType::Date);

    const ItemClassQuery proj = ItemClassFields(*db, 5);
    EXPECT_EQ(proj.fields.captions(), (QStringList{"代码", "名称", "FBudget", "FStart", "FOwner"}));
    // For a class's own table the field type follows the declared column type.
    EXPECT_EQ(proj.fields.find("FBudget")->dataType, FieldType::Double);
    EXPECT_EQ(proj.fields.find("FStart")->dataType, FieldType::Date);

    // A missing table is no error: the class falls back to the code and name that every item has.
    EXPECT_EQ(ItemClassFields(*db, 6).fields.captions(), (QStringList{"代码", "名称"}));
    EXPECT_EQ(ItemClassFields(*db, 2).fields.captions(), (QStringList{"代码", "名称"}));
}

TEST_F(ItemClassColumns, TheFromClauseKeepsItemsWithoutExtensionRows) {
    // Two of the eight items get an extension row. The count of 8 below shows that the others
    // survive the join; an inner join would leave 2.
    Exec(*db, "INSERT INTO GLCust (FClsID, FObjID, FAddress) VALUES (1, '01', '北京'), (1, '02', '上海')");
    const ItemClassQuery cust = ItemClassFields(*db, 1);
    auto count = db->scalar("SELECT COUNT(*)" + cust.from);
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(count->toInt(), 8);
    const ConditionStore store = Store({*RowCondition("地址", 1, "等于", "上海", false, false)});
    // The FROM clause already contains a WHERE, for the class, so further conditions are added
    // with AND.
    auto q = db->prepare("SELECT a.FObjID" + cust.from + " AND " + BoundWhere(store, cust.fields).sql);
    ASSERT_TRUE(q.ok());
    q->bindAll(BoundWhere(store, cust.fields).params);
    ASSERT_TRUE(q->next().valueOr(false));
    EXPECT_EQ(q->getText(0), "02");
    // The default of true makes a failed read fail the test too, instead of passing for the end of
    // the rows.
    EXPECT_FALSE(q->next().valueOr(true));
}

// --- The window --------------------------------------------------------------

template <typename F>
void WhenWizardShown(F act) {
    // Queued before exec() and run by the wizard's own loop. `act` has to end with a click that
    // closes the wizard, or exec() will not return.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<WizFind*>(w); d && d->isVisible()) {
                act(*d);
                return;
            }
        ADD_FAILURE() << "no wizard shown";
    });
}

// Makes the caption the current column. The window then stores the rows of the column being left
// and loads those of the new one, which several tests use to force a round trip.
void ChooseColumn(WizFind& w, const QString& caption) {
    const auto found = w.lstFilterFields()->findItems(caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    w.lstFilterFields()->setCurrentItem(found.first());
}

// Fills one row, counted from 0, in the order the window unlocks it: the comparison enables the
// value, and the join button enables the next row. Pass nullptr as `join` for the last row.
void EnterRow(WizFind& w, int row, const QString& comparison, const QString& value, QRadioButton* join) {
    ASSERT_TRUE(w.lstCompare(row)->isEnabled()) << "row " << row;
    w.lstCompare(row)->setCurrentText(comparison);
    // Qt sends activated for a user's choice and not for setCurrentText, so it is sent by hand to
    // make the window react as if the user had picked the entry.
    Q_EMIT w.lstCompare(row)->activated(w.lstCompare(row)->currentIndex());
    ASSERT_TRUE(w.lstValue(row)->isEnabled());
    w.lstValue(row)->setEditText(value);
    if (join) {
        ASSERT_TRUE(join->isEnabled());
        join->click();
    }
}

// Adds customer rows and runs a wizard on class 1. A test for another class replaces `query`
// before it calls run().
class WizardWindow : public ItemClassColumns {
protected:
    void SetUp() override {
        ItemClassColumns::SetUp();
        // 北京 occurs twice, so the value list can show that it drops duplicates.
        Exec(*db, "INSERT INTO GLCust (FClsID, FObjID, FAddress, FPhone) VALUES (1, '01', '北京', '1'), "
                  "(1, '02', '上海', NULL), (1, '03', '北京', '2')");
        query = ItemClassFields(*db, 1);
    }
    // The columns, FROM clause and item code field must all be set before exec(); a wizard without
    // columns closes at once.
    int run(WizFind& w) {
        w.setFields(query.fields);
        w.setTableName(query.from);
        w.setObjIdField(query.objIdField);
        return w.exec();
    }
    ItemClassQuery query;
};

// Follows one run from choosing columns to 完成. The address row gets no value, so the result holds
// the two name conditions alone.
TEST_F(WizardWindow, TwoStepsBuildTheConditionFromTheRows) {
    WizFind wizard(*db);
    WhenWizardShown([](WizFind& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("查询向导"));
        EXPECT_FALSE(w.btnBack()->isEnabled());
        EXPECT_EQ(w.lstAvailable()->count(), 8);
        EXPECT_FALSE(w.btnRemove()->isEnabled());
        w.btnAddAll()->click();
        EXPECT_FALSE(w.btnAdd()->isEnabled());
        EXPECT_TRUE(w.btnRemoveAll()->isEnabled());
        w.btnNext()->click();
        EXPECT_EQ(w.step(), 1);
        EXPECT_EQ(w.btnNext()->text(), QStringLiteral("完成"));
        EXPECT_EQ(w.lstFilterFields()->count(), 8);

        ChooseColumn(w, "名称");
        EXPECT_EQ(w.frameColName()->title(), QStringLiteral("名称"));
        // At first the rows after the first are locked; the AND clicked on row 0 opens row 1. Row
        // 1 gets no join, so row 2 stays locked.
        EXPECT_FALSE(w.lstCompare(1)->isEnabled());
        EnterRow(w, 0, "含有", "张", w.optAnd(0));
        EnterRow(w, 1, "不等于", "张三", nullptr);
        EXPECT_FALSE(w.lstCompare(2)->isEnabled());

        ChooseColumn(w, "地址");
        EXPECT_EQ(w.lstValue(0)->count(), 2);  // 北京, 上海 once each
        // The list is sorted by character code, not by pinyin, which puts 上海 before 北京.
        EXPECT_EQ(w.lstValue(0)->itemText(0), QStringLiteral("上海"));
        EXPECT_EQ(w.lstValue(0)->currentText(), QString());
        EnterRow(w, 0, "等于", "", nullptr);  // no value: not stored

        ChooseColumn(w, "名称");  // the rows come back
        EXPECT_EQ(w.lstCompare(0)->currentText(), QStringLiteral("含有"));
        EXPECT_EQ(w.lstValue(1)->currentText(), QStringLiteral("张三"));
        EXPECT_TRUE(w.optAnd(0)->isChecked());
        EXPECT_FALSE(w.lstCompare(2)->isEnabled());
        // Finishes while 名称 is still the current column, whose rows have just been reloaded from
        // the store.
        w.btnNext()->click();
    });
    ASSERT_EQ(run(wizard), QDialog::Accepted);
    EXPECT_EQ(wizard.strWhere(), QStringLiteral("a.FObjName like '*张*' AND a.FObjName<>'张三'"));
    EXPECT_EQ(wizard.conditions().conditions().size(), 2u);
    // One parameter for each condition: the pattern %张% and the name 张三.
    EXPECT_EQ(wizard.boundWhere().params.size(), 2u);
}

// A column taken back out of the used list no longer filters (its rows can
// no longer be seen); chosen again, its rows come back and filter again.
TEST_F(WizardWindow, GoingBackAndDroppingAColumnDropsItsConditions) {
    // Leaves the wizard on its second step with 代码 as the one used column, while an address
    // condition typed earlier is still remembered.
    auto enterAddressThenDropIt = [](WizFind& w) {
        w.lstAvailable()->setCurrentRow(2);  // 地址
        w.btnAdd()->click();
        // The first Add took 地址 out of this list, but 代码 stands before it and is still row 0.
        w.lstAvailable()->setCurrentRow(0);  // 代码
        w.btnAdd()->click();
        w.btnNext()->click();
        ChooseColumn(w, "地址");
        EnterRow(w, 0, "等于", "北京", nullptr);
        ChooseColumn(w, "代码");  // leaving the column stores its rows
        w.btnBack()->click();
        EXPECT_EQ(w.step(), 0);
        EXPECT_EQ(w.btnNext()->text(), QStringLiteral("下一步"));
        EXPECT_FALSE(w.btnBack()->isEnabled());
        // Going back empties the column list of step two; Next fills it again from the used
        // columns, which is why one is left below.
        EXPECT_EQ(w.lstFilterFields()->count(), 0);
        EXPECT_FALSE(w.lstCompare(0)->isEnabled());
        w.lstUsed()->setCurrentRow(0);  // 地址 goes back
        w.btnRemove()->click();
        w.btnNext()->click();
        EXPECT_EQ(w.lstFilterFields()->count(), 1);
    };
    WizFind wizard(*db);
    // Capturing by reference is fine here: the callback runs inside run(), while these locals
    // still exist.
    WhenWizardShown([&](WizFind& w) {
        enterAddressThenDropIt(w);
        ChooseColumn(w, "代码");
        EnterRow(w, 0, "始于", "0", nullptr);
        w.btnNext()->click();
    });
    ASSERT_EQ(run(wizard), QDialog::Accepted);
    EXPECT_EQ(wizard.strWhere(), QStringLiteral("a.FObjID like '0*'"));
    auto q = db->prepare("SELECT a.FObjID" + query.from + " AND " + wizard.boundWhere().sql +
                         " ORDER BY a.FObjID");
    ASSERT_TRUE(q.ok());
    q->bindAll(wizard.boundWhere().params);
    QStringList found;
    while (q->next().valueOr(false)) found << q->getText(0);
    // All eight codes start with 0. Items 04 to 08 have no customer row, so they are here thanks
    // to the outer join.
    EXPECT_EQ(found, (QStringList{"01", "02", "03", "04", "05", "06", "07", "08"}));

    WizFind again(*db);
    WhenWizardShown([&](WizFind& w) {
        enterAddressThenDropIt(w);
        w.btnBack()->click();
        // A removed column goes to the end of the available list, not back to its old place.
        w.lstAvailable()->setCurrentRow(w.lstAvailable()->count() - 1);
        ASSERT_EQ(w.lstAvailable()->currentItem()->text(), QStringLiteral("地址"));
        w.btnAdd()->click();
        w.btnNext()->click();
        ChooseColumn(w, "地址");
        EXPECT_EQ(w.lstValue(0)->currentText(), QStringLiteral("北京"));
        w.btnNext()->click();
    });
    ASSERT_EQ(run(again), QDialog::Accepted);
    // 代码 is used as well, but no row was filled in for it, so the address stands alone.
    EXPECT_EQ(again.strWhere(), QStringLiteral("b.FAddress='北京'"));
}

// A row the user empties takes its condition with it; the rows below move up.
TEST_F(WizardWindow, AnEmptiedRowNoLongerFilters) {
    WizFind wizard(*db);
    WhenWizardShown([](WizFind& w) {
        w.btnAddAll()->click();
        w.btnNext()->click();
        ChooseColumn(w, "名称");
        EnterRow(w, 0, "等于", "张三", w.optOr(0));
        EnterRow(w, 1, "等于", "张四", w.optOr(1));
        EnterRow(w, 2, "等于", "李张", nullptr);
        // Changing column and back sends the three rows through the store before one of them is
        // emptied.
        ChooseColumn(w, "地址");
        ChooseColumn(w, "名称");
        // Emptying the text alone changes nothing in the store; the row is dropped when the column
        // is left on the next line.
        w.lstValue(0)->setEditText(QString());  // row 1 emptied
        ChooseColumn(w, "地址");
        ChooseColumn(w, "名称");  // rows 2 and 3 are now rows 1 and 2
        EXPECT_EQ(w.lstValue(0)->currentText(), QStringLiteral("张四"));
        EXPECT_EQ(w.lstValue(1)->currentText(), QStringLiteral("李张"));
        EXPECT_FALSE(w.lstCompare(2)->isEnabled());
        // No change of column follows, so this checks that Next itself stores the rows on screen
        // before it builds the result.
        w.lstValue(1)->setEditText(QString());  // and the last one emptied right before 完成
        w.btnNext()->click();
    });
    ASSERT_EQ(run(wizard), QDialog::Accepted);
    // 张四 still carries the OR that tied it to 李张; as it is now the last row, the join leads
    // nowhere.
    EXPECT_EQ(wizard.strWhere(), QStringLiteral("a.FObjName='张四'"));
    EXPECT_EQ(wizard.conditions().conditions().size(), 1u);
}

TEST_F(WizardWindow, CancelGivesNoConditionAndNoColumnsCloseAtOnce) {
    WizFind wizard(*db);
    WhenWizardShown([](WizFind& w) {
        w.btnAddAll()->click();
        w.btnNext()->click();
        ChooseColumn(w, "名称");
        EnterRow(w, 0, "等于", "x", nullptr);
        w.btnCancel()->click();
    });
    // The row was complete when Cancel was clicked, yet neither form of the condition may come
    // out.
    EXPECT_EQ(run(wizard), QDialog::Rejected);
    EXPECT_EQ(wizard.strWhere(), QString());
    EXPECT_TRUE(wizard.boundWhere().isEmpty());

    // Without columns exec() returns Rejected by itself, so no script is queued; if a window did
    // open, nothing would close it.
    WizFind empty(*db);
    EXPECT_EQ(empty.exec(), QDialog::Rejected);
}

TEST_F(WizardWindow, SexColumnOffersMaleAndFemale) {
    Exec(*db, "INSERT INTO GLObj (FClsID, FObjID, FObjName) VALUES (3, 'E1', '王'), (3, 'E2', '李')");
    Exec(*db, "INSERT INTO GLEmp (FClsID, FObjID, FSex) VALUES (3, 'E1', '1'), (3, 'E2', '0')");
    // run() reads this member, so it has to hold the employee columns before the wizard starts.
    query = ItemClassFields(*db, 3);
    WizFind wizard(*db);
    WhenWizardShown([](WizFind& w) {
        w.lstAvailable()->setCurrentItem(w.lstAvailable()->findItems("性别", Qt::MatchExactly).first());
        w.btnAdd()->click();
        w.btnNext()->click();
        ChooseColumn(w, "性别");
        // The column stores '1' and '0', but the list offers two fixed words, 男 first, rather than
        // the distinct values of the table.
        ASSERT_EQ(w.lstValue(0)->count(), 2);
        EXPECT_EQ(w.lstValue(0)->itemText(0), QStringLiteral("男"));
        EnterRow(w, 0, "等于", "男", nullptr);
        w.btnNext()->click();
    });
    ASSERT_EQ(run(wizard), QDialog::Accepted);
    EXPECT_EQ(wizard.strWhere(), QStringLiteral("b.FSex=True"));
    // Running the bound form shows that the boolean parameter matches the stored text '1': E1 is
    // found and E2, with '0', is not.
    auto q = db->prepare("SELECT a.FObjID" + query.from + " AND " + wizard.boundWhere().sql);
    ASSERT_TRUE(q.ok());
    q->bindAll(wizard.boundWhere().params);
    ASSERT_TRUE(q->next().valueOr(false));
    EXPECT_EQ(q->getText(0), "E1");
    EXPECT_FALSE(q->next().valueOr(true));
}

}  // namespace
}  // namespace qb::basedata
