// The cheque query builder: the kept condition text, the bound form the
// register runs on the view Cheque, and the settings.

#include "basedata/item_maintenance.h"
#include "cashier/cheque_filter.h"
#include "cashier/cheques.h"
#include "tests/cashier/cashier_fixture.h"

#include <gtest/gtest.h>

namespace qb::test {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The arguments are not in the order of the struct: the joiner and brackets come last here so that
// simple rows can omit them, while the row itself runs left bracket, field, comparison, value,
// right bracket, joiner.
cashier::ChequeConditionRow row(const char* field, const char* comparison, const char* value,
                                const char* joiner = "", const char* left = "", const char* right = "") {
    return {u(left), u(field), u(comparison), u(value), u(right), u(joiner)};
}

}  // namespace

TEST(ChequeFilterText, StatePartConditionAndSort) {
    cashier::ChequeFilterInput in = cashier::DefaultChequeFilter(true, false, false);
    in.rows = {row("开户银行", "=", "A")};
    auto f = cashier::BuildChequeFilter(in);
    ASSERT_TRUE(f.ok);
    // The state part and a constant True come before the typed rows, so the clause stays complete
    // when the rows contribute nothing.
    EXPECT_EQ(f.filterText, " Where FCloseFlag=0 And True And FBankName ='A' Order By FBankName ,FBankAccount ,FChequeNo");

    in = cashier::DefaultChequeFilter(true, true, true);
    // A row with an empty value adds no condition, and ticking all three states turns the state
    // part into True.
    in.rows = {row("开户银行", "=", "")};
    EXPECT_EQ(cashier::BuildChequeFilter(in).filterText,
              " Where True And True Order By FBankName ,FBankAccount ,FChequeNo");

    struct Case {
        cashier::ChequeConditionRow r;
        const char* text;
    };
    // Each field type has its own literal form: text is quoted, dates stand between # signs with
    // slashes, and amounts lose their thousands separator, so 1,000.5 becomes 1000.5. An empty
    // comparison counts as "=", and 包含 puts the value between asterisks.
    const Case cases[] = {
        {row("支票号", "包含", "12"), "FChequeNo LIKE'*12*'"},
        {row("支票号", "不包含", "12"), "Not FChequeNo LIKE'*12*'"},
        {row("领用日期", ">=", "2024-01-05"), "FUseDate >=#2024/01/05#"},
        {row("使用限额", ">", "1,000.5"), "FPlanAmt > 1000.5"},
        {row("领用部门", "", "财务部"), "Dept.FObjName ='财务部'"},
    };
    for (const Case& c : cases) {
        in = cashier::DefaultChequeFilter(false, true, false);
        // With no sort key the builder falls back to TRCheque.FID, which the expected text below
        // ends with.
        in.sortKeys.clear();
        in.rows = {c.r};
        auto g = cashier::BuildChequeFilter(in);
        ASSERT_TRUE(g.ok) << c.text;
        EXPECT_EQ(g.filterText, u(" Where FCloseFlag=1 And True And ") + u(c.text) + " Order By TRCheque.FID");
    }
}

TEST(ChequeFilterText, Refusals) {
    struct Case {
        std::vector<cashier::ChequeConditionRow> rows;
        const char* message;
        // Rows count from 0, but columns from 1 in the order of the row: 1 is the left bracket, 3
        // the comparison, 4 the value and 5 the right bracket.
        int focusRow;
        int focusColumn;
    };
    // An unclosed bracket is reported on the last row, not where it was opened: the "(" of row 0
    // gives row 1. The allowed comparisons depend on the field, so 包含 is refused for a date and
    // LIKE for an amount. Some refused values are well formed: 1949-12-31 is a real date, and
    // 1.005 is a number with one decimal too many.
    const Case cases[] = {
        {{row("开户银行", "=", "A", "且", "("), row("支票号", "=", "1")}, cashier::kBracketsUnbalancedText, 1, 5},
        {{row("开户银行", "=", "A", "", "", ")")}, cashier::kBracketsUnbalancedText, 0, 5},
        {{row("开户银行", "=", "A", "", "x")}, cashier::kOnlyLeftBracketsText, 0, 1},
        {{row("使用限额", "LIKE", "1")}, cashier::kIllegalComparisonText, 0, 3},
        {{row("领用日期", "包含", "2024-01-01")}, cashier::kIllegalComparisonText, 0, 3},
        {{row("支票号", "; DROP", "1")}, cashier::kIllegalComparisonText, 0, 3},
        // A value its field cannot read is refused, never compared as Null
        // (a register listing nothing) or as 0.
        {{row("开户银行", "=", "A", "且"), row("领用日期", ">=", "2024-13-40")}, cashier::kBadDateValueText, 1, 4},
        {{row("报销日期", "=", "01/05/2024")}, cashier::kBadDateValueText, 0, 4},
        {{row("预计报销日期", "<", "1949-12-31")}, cashier::kBadDateValueText, 0, 4},
        {{row("使用限额", ">", "abc")}, cashier::kBadAmountValueText, 0, 4},
        {{row("报销金额", ">", "1.005")}, cashier::kBadAmountValueText, 0, 4},
        {{row("报销金额", ">", "100000000001")}, cashier::kBadAmountValueText, 0, 4},
    };
    for (const Case& c : cases) {
        cashier::ChequeFilterInput in = cashier::DefaultChequeFilter(true, false, false);
        in.rows = c.rows;
        auto f = cashier::BuildChequeFilter(in);
        EXPECT_FALSE(f.ok) << c.message;
        EXPECT_EQ(f.message, u(c.message));
        EXPECT_EQ(f.focusRow, c.focusRow) << c.message;
        EXPECT_EQ(f.focusColumn, c.focusColumn) << c.message;
    }
    // With no state ticked the builder refuses without a message, so a caller has to test ok and
    // not the text.
    cashier::ChequeFilterInput none = cashier::DefaultChequeFilter(false, false, false);
    auto f = cashier::BuildChequeFilter(none);
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.message.isEmpty());
}

TEST(ChequeFilterText, SettingTextRoundTrip) {
    cashier::ChequeFilterInput in = cashier::DefaultChequeFilter(false, true, true);
    in.rows = {row("开户银行", "=", "A", "或", "("), row("支票号", "包含", "1", "", "", ")")};
    // One column is switched off and its neighbour left on, so flags read back one place off would
    // show below.
    in.display[3] = false;
    const QString text = cashier::ChequeSettingText(in);
    // Pins the number of line breaks in the kept text; a change of its layout shows here first.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 5);
    auto back = cashier::ParseChequeSetting(text);
    ASSERT_TRUE(back);
    // Comparing the built conditions covers the rows, brackets, joiners and sort keys in one step;
    // the display columns do not enter the condition and are checked separately.
    EXPECT_EQ(cashier::BuildChequeFilter(*back).filterText, cashier::BuildChequeFilter(in).filterText);
    EXPECT_FALSE(back->display[3]);
    EXPECT_TRUE(back->display[4]);
    EXPECT_FALSE(back->open);
    EXPECT_TRUE(back->returned);
    // A missing text gives no setting at all, not a default one, so the caller can tell the two
    // apart.
    EXPECT_FALSE(cashier::ParseChequeSetting(QString()));
}

class ChequeFilterQuery : public CashierFixture {
protected:
    void SetUp() override {
        CashierFixture::SetUp();
        // These are the department and employee named in chequeDraft, so both exist before the
        // first cheque is saved.
        for (auto [cls, code, name] : {std::tuple{2, "D01", "财务部"}, std::tuple{3, "E01", "张三"}}) {
            basedata::ItemRecord r;
            r.classId = cls;
            r.code = u(code);
            r.name = u(name);
            ASSERT_TRUE(basedata::AddItem(*db, r).ok());
        }
        // The order of these calls fixes the order by id, 3001, 4001, 5001, which differs from the
        // order by bank name, 3001, 5001, 4001. The quote and the percent sign in the names serve
        // the tests of literal matching.
        addBookAndCheque("A", "3001");
        addBookAndCheque("O'Brien", "4001");
        addBookAndCheque("B%", "5001");
        // 4001 becomes the one closed cheque, so a filter on open cheques alone must leave it out.
        ASSERT_TRUE(db->exec("UPDATE TRCheque SET FCloseFlag = 1 WHERE FChequeNo = '4001'").ok());
    }

    void addBookAndCheque(const char* bank, const char* number) {
        cashier::ChequeBook b;
        b.bankName = u(bank);
        b.bankAccount = "111";
        b.currency = "RMB";
        // The book covers a hundred numbers from the cheque's own: "3001" gives the range
        // 3001-3100.
        b.ranges = u(number) + "-" + QString::number(u(number).toInt() + 99);
        b.purchaseDate = QDate(2024, 1, 1);
        b.validDays = 30;
        ASSERT_TRUE(cashier::SaveChequeBook(*db, b).ok());
        const cashier::ChequeDraft d = chequeDraft(number, b.bankName);
        auto s = cashier::SaveCheque(*db, d, 0, true, false, "Manager");
        // Two things can go wrong: the call itself, or a check that refuses the cheque. Only the
        // second has a message to show.
        ASSERT_TRUE(s && s->check.passed()) << (s ? s->check.message.toStdString() : "");
    }

    QStringList numbers(const cashier::ChequeFilterInput& in) {
        auto f = cashier::BuildChequeFilter(in);
        EXPECT_TRUE(f.ok);
        // Runs the bound condition and orderBy, not filterText, whose asterisks and # dates are
        // the form for keeping. The parameters must be bound in the order the builder lists them.
        auto q = db->prepare("SELECT FChequeNo FROM Cheque WHERE " + f.where.sql + " ORDER BY " + f.orderBy);
        EXPECT_TRUE(q.ok()) << f.where.sql.toStdString();
        QStringList out;
        // EXPECT does not stop the function, so a statement that failed to prepare has to leave
        // here before it is used.
        if (!q)
            return out;
        q->bindAll(f.where.params);
        EXPECT_TRUE(q->forEach([&] { out << q->getText(0); }).ok());
        return out;
    }
};

TEST_F(ChequeFilterQuery, BoundFormOnTheView) {
    cashier::ChequeFilterInput in = cashier::DefaultChequeFilter(true, false, false);
    in.rows = {row("开户银行", "=", "A")};
    EXPECT_EQ(numbers(in), QStringList({"3001"}));
    // A row joined by "或" stays inside the ticked states.
    in.rows = {row("开户银行", "=", "A", "或"), row("开户银行", "=", "O'Brien")};
    // 4001 satisfies the second row but is closed. The typed rows must therefore be bracketed as a
    // whole: in "open And A Or O'Brien" the And would bind first and 4001 would be listed.
    EXPECT_EQ(numbers(in), QStringList({"3001"}));
    // A quote matches literally; so do "%" and the LIKE wildcards typed.
    in = cashier::DefaultChequeFilter(true, true, true);
    in.rows = {row("开户银行", "=", "O'Brien")};
    EXPECT_EQ(numbers(in), QStringList({"4001"}));
    in.rows = {row("开户银行", "包含", "%")};
    // As a wildcard the "%" would match all three banks; taken literally it finds only "B%".
    EXPECT_EQ(numbers(in), QStringList({"5001"}));
    in.rows = {row("开户银行", "LIKE", "O*")};
    EXPECT_EQ(numbers(in), QStringList({"4001"}));
    // And binds before Or, Or before Xor; Not on its row.
    in.rows = {row("支票号", "=", "3001", "异或"), row("使用限额", ">=", "500")};
    // Each cheque has 500 planned, so the second row is true for all. For 3001 both sides are true
    // and Xor drops it; the other two remain, sorted by bank name with "B%" before "O'Brien".
    EXPECT_EQ(numbers(in), QStringList({"5001", "4001"}));
    // The Not in the joiner applies to the row that follows it: 3001 was used on 2024-01-10, which
    // is not after the 11th, so it stays.
    in.rows = {row("支票号", "=", "3001", "且非"), row("领用日期", ">", "2024-01-11")};
    EXPECT_EQ(numbers(in), QStringList({"3001"}));
    in.rows = {row("领用人", "=", "张三", "且", "("), row("支票号", "不包含", "00", "或"),
               row("支票号", "=", "5001", "", "", ")")};
    // All three numbers contain "00", so the first row in the brackets is false for each and 5001
    // comes in through the second.
    EXPECT_EQ(numbers(in), QStringList({"5001"}));
    // No sort key: by id.
    in.sortKeys.clear();
    in.rows = {row("开户银行", "=", "")};
    // The empty value adds no condition, so every cheque is listed; 4001 before 5001 shows the
    // order by id, as the bank names would reverse them.
    EXPECT_EQ(numbers(in), QStringList({"3001", "4001", "5001"}));
}

// The 币别 list offers the currencies' names; the cheques hold codes.  A
// name picked from the list finds the cheques of its code, as the code
// typed does, whatever the comparison.
TEST_F(ChequeFilterQuery, ACurrencyPickedByNameFindsItsCheques) {
    ASSERT_TRUE(db->exec("UPDATE TRCheque SET FCyID = 'USD' WHERE FChequeNo = '5001'").ok());
    const QString base = db->scalar("SELECT FCyName FROM GLCy WHERE FCyID = 'RMB'")->toText();
    // An empty name would drop its row from the filter, and the cases below would then list all
    // the cheques.
    ASSERT_FALSE(base.isEmpty());
    EXPECT_TRUE(cashier::CurrencyNameList(*db).contains(base));
    cashier::ChequeFilterInput in = cashier::DefaultChequeFilter(true, true, true);
    in.sortKeys.clear();
    // BuildChequeFilter gets no database, so the caller has to supply the names and their codes;
    // without them a picked name would be compared as typed.
    in.currencyCodes = cashier::ChequeCurrencyCodes(*db);
    struct Case {
        QString comparison, value;
        QStringList numbers;
    };
    // The "<>" case shows the translation best: compared as a name, 美元 would differ from every
    // stored code and all three cheques would be listed, while as USD it leaves out 5001.
    const Case cases[] = {
        {"=", base, {"3001", "4001"}},
        {"=", "rmb", {"3001", "4001"}},
        {"=", u("美元"), {"5001"}},
        {"<>", u("美元"), {"3001", "4001"}},
        {u("包含"), u("美元"), {"5001"}},
        {"=", u("日元"), {}},  // no such currency: as typed
    };
    for (const Case& c : cases) {
        in.rows = {{QString(), u("币别"), c.comparison, c.value, QString(), QString()}};
        EXPECT_EQ(numbers(in), c.numbers) << c.comparison.toStdString() << " " << c.value.toStdString();
    }
    // The kept condition names the code too.
    in.rows = {{QString(), u("币别"), "=", u("美元"), QString(), QString()}};
    // The stored column is FCyID, so the kept text has to carry USD and not the name picked.
    EXPECT_TRUE(cashier::BuildChequeFilter(in).filterText.contains("FCyID ='USD'"));
}

TEST_F(ChequeFilterQuery, NamedSettings) {
    ASSERT_TRUE(cashier::StoreChequeSetting(*db, " Mine ", "t1").ok());
    ASSERT_TRUE(cashier::StoreChequeSetting(*db, "Other", "t2").ok());
    ASSERT_TRUE(cashier::StoreChequeSetting(*db, "Mine", "t3").ok());
    // " Mine " was trimmed when stored, so the later "Mine" replaced its text and did not add a
    // third name.
    EXPECT_EQ(*cashier::ChequeSettingNames(*db), QStringList({"Mine", "Other"}));
    // The outer value is the result of the query and the inner one the text, which may be absent.
    EXPECT_EQ(**cashier::ChequeSettingTextOf(*db, "Mine"), "t3");
    auto stored = cashier::ReadChequeWorkstationSettings();
    EXPECT_TRUE(stored.versionMatches);
    // Storing a named setting also makes it the workstation's current one, so the last call
    // decides both the text and the name.
    EXPECT_EQ(stored.current, "t3");
    EXPECT_EQ(stored.lastName, "Mine");
    EXPECT_TRUE(*cashier::DeleteChequeSetting(*db, "Mine"));
    // Deleting a name that is gone is not an error: the call succeeds and returns false.
    EXPECT_FALSE(*cashier::DeleteChequeSetting(*db, "Mine"));
    // The read succeeds here too; it is the inner value that is absent.
    EXPECT_FALSE(*cashier::ChequeSettingTextOf(*db, "Mine"));
}

// The workstation keeps the last confirmed setting as the filter writes it:
// a text of several lines, with a backslash in a typed value.
TEST_F(ChequeFilterQuery, TheWorkstationKeepsASettingOfSeveralLines) {
    cashier::ChequeFilterInput in = cashier::DefaultChequeFilter(true, false, false);
    in.rows = {{QString(), u("摘要"), "=", u("a\\b"), QString(), QString()}};
    const QString text = cashier::ChequeSettingText(in);
    ASSERT_TRUE(text.contains('\n'));
    // Stored without a name, the text still becomes the workstation's current setting.
    ASSERT_TRUE(cashier::StoreChequeSetting(*db, QString(), text).ok());
    const auto stored = cashier::ReadChequeWorkstationSettings();
    // The whole text is compared before it is parsed, so a lost line break or a changed backslash
    // shows even where the parser would accept it.
    EXPECT_EQ(stored.current, text);
    const auto back = cashier::ParseChequeSetting(stored.current);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->rows.size(), 1u);
    EXPECT_EQ(back->rows[0].value, u("a\\b"));
}

}  // namespace qb::test
