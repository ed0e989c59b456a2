// The opening asset card without its window: the split codec, the save,
// the load, the checks, the field rules and the accessories.
#include "tests/assets/asset_fixture.h"
#include "tests/support/query_rows.h"

#include "assets/asset_splits.h"
#include "assets/code_tables.h"
#include "assets/opening_card.h"
#include "assets/dlgFAInitCard.h"
#include "assets/dlgFASplits.h"
#include "basedata/currency_maintenance.h"
#include "common/coded_list_widgets.h"
#include "opening/init_assets.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;

// ---- the split codec ----------------------------------------------------------

TEST(AssetSplits, SlicesKeepTheirWidthAndReadBack) {
    // Sign, twelve integer digits, point and two decimals make 16 characters, with the plus sign
    // written out. A split text is cut by position alone, so a value that came out shorter or
    // longer would shift the slices behind it.
    EXPECT_EQ(PackAmount(*Money::parse("-1234.5")), "-000000001234.50");
    EXPECT_EQ(PackAmount(*Money::parse("1234.5")), "+000000001234.50");
    // A rate also fills 16 characters, but as six integer digits, the point and nine decimals,
    // with no sign.
    EXPECT_EQ(PackRate(6.8), "000006.800000000");
    // A share gives up a decimal as its integer part grows: 50 has five decimals and 100 has four,
    // both in eight characters.
    EXPECT_EQ(PackShare(50), "50.00000");
    EXPECT_EQ(PackShare(100), "100.0000");  // eight characters: the next slice keeps its place
    EXPECT_EQ(PackClass(2), "00000002");
    // The count rounds up, so a started slice counts as one: 41 characters at width 20 are two
    // full slices and one of a single character. Empty text still counts as one slice, so a reader
    // that loops over the count must expect an empty entry.
    EXPECT_EQ(CountFixedSlices(QString(41, QLatin1Char('x')), 20), 3);
    EXPECT_EQ(CountFixedSlices(QString(40, QLatin1Char('x')), 20), 2);
    EXPECT_EQ(CountFixedSlices(QString(), 20), 1);
    // Slice 1 would start at position 20, past the end of ten characters, and gives empty text
    // instead of a failure. A last slice shorter than its width, as in the next line, is returned
    // as far as it goes.
    EXPECT_EQ(GetFixedSlice(QStringLiteral("0123456789"), 20, 1), QString());
    EXPECT_EQ(GetFixedSlice(QStringLiteral("01"), 20, 0), QStringLiteral("01"));  // a bare single value

    // The entries travel as three parallel texts: the codes, the rates and the second rates. The
    // second code is Chinese, so padding and slicing have to measure width in the same unit for it
    // to come back whole.
    const auto depts = UnpackDepartments(PackDepartments({{"01", 100, 100}, {u("二车间"), 50, 50}}));
    ASSERT_EQ(depts.size(), 2u);
    EXPECT_EQ(depts[0].rate, 100);
    EXPECT_EQ(depts[1].dept, u("二车间"));
    EXPECT_EQ(depts[1].rate, 50);
    // A bare single entry.
    const auto single = UnpackDepartments({QStringLiteral("01"), QStringLiteral("100"), QString()});
    // The third text is empty here and the entry is still read. Neither the code nor the rate is
    // padded to its slice width, which a lone value is allowed to be.
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].rate, 100);

    // No item has two spellings: "*" goes in, twenty blanks stand in the packed text, and an empty
    // string comes back. Code that compares items must know which side of the codec it is on.
    const AccountTexts packed = PackAccounts({{"5591", 0, "*", 60}, {"5594", 2, "01", 40}});
    EXPECT_EQ(packed.items.left(20), QString(20, QLatin1Char(' ')));  // no item: blanks
    const auto accounts = UnpackAccounts(packed);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].item, QString());
    EXPECT_EQ(accounts[1].cls, 2);
    EXPECT_EQ(accounts[1].item, "01");

    // The second entry has rate 0 and negative amounts, so the round trip covers the sign position
    // as well as a zero rate. The fields run currency, rate, foreign amount, base amount.
    const auto cys = UnpackCurrencies(PackCurrencies({{"USD", 6.8, *Money::parse("100"), *Money::parse("680")},
                                                      {"RMB", 0, *Money::parse("-5"), *Money::parse("-5")}}));
    ASSERT_EQ(cys.size(), 2u);
    EXPECT_EQ(cys[0].rate, 6.8);
    EXPECT_EQ(cys[0].amount, *Money::parse("680"));
    EXPECT_EQ(cys[1].amountFor, *Money::parse("-5"));
}

TEST(AssetSplits, SharesAreSummedAsDecimals) {
    // The three shares make exactly 100.00 in decimals. Added as plain doubles, such values can
    // miss 100 in the last bits, and a comparison for equality would then refuse a correct split.
    EXPECT_EQ(SumShares(std::vector<AccountShare>{{"a", 0, "", 0.01}, {"b", 0, "", 70.68}, {"c", 0, "", 29.31}}),
              kHundredPercent);
    // Three times 33.33333 is 99.99999, one unit of the fifth decimal short. The sum must not be
    // rounded up to 100, since the check on expense shares further down relies on this difference.
    EXPECT_NE(SumShares(std::vector<DeptShare>{{"a", 33.33333, 0}, {"b", 33.33333, 0}, {"c", 33.33333, 0}}),
              kHundredPercent);
    // The text for display drops trailing zeros but keeps all five decimals where they count,
    // unlike the fixed eight characters of PackShare.
    EXPECT_EQ(ShareText(50), "50");
    EXPECT_EQ(ShareText(33.33333), "33.33333");
}

// ---- the card ------------------------------------------------------------------

class OpeningCards : public test::AssetFixture {
protected:
    void SetUp() override {
        // The base fixture has to run first because it supplies the database. A fatal assertion
        // inside it ends just that function, so HasFatalFailure is asked before anything here uses
        // db.
        AssetFixture::SetUp();
        if (HasFatalFailure())
            return;
        // 160101 is a detail account below 1601, which makes 1601 a parent, and 1701 lies outside
        // it. With FAssetAc set to 1601, the checks can tell a valid account, a parent and a
        // foreign account apart.
        addChartAccount("1601", u("固定资产"), 0);
        addChartAccount("160101", u("房屋"), 0);
        addChartAccount("1701", u("无形资产"), 0);
        setPref("FAssetAc", "1601");
        setPref("FDeprAc", "1698");
        // The id of the addition method is given by the save, so it is kept in alterId rather than
        // written into the tests as a number.
        auto alter = SaveChangeMethod(*db, 0, 0, u("购入"), QString(), QString(), u("购入固定资产"));
        ASSERT_TRUE(alter.ok() && alter->saved) << (alter ? alter->message.toStdString() : "");
        alterId = alter->id;
        // The context is read after the preferences and the addition method are stored, so that it
        // cannot hold values from before them. The prompt records are cleared last, and a test
        // then sees just its own prompts.
        ctx = ReadCardContext(*db, true);
        ui.clearRecords();
    }
    // A card every check lets pass: straight line over 60 periods, one
    // department, one expense account without item.
    OpeningCard card(const QString& id) {
        // The tag stays empty, which marks the card as new; a test that wants an existing card
        // sets the tag or loads the card. The formulary type is also left at its default, which
        // the first save shows to be 2.
        OpeningCard c;
        c.id = id;
        c.name = u("车床") + id;
        c.assetAcct = "160101";
        c.deprAcct = "1698";
        c.group = 2;
        c.method = 1;
        c.alter = alterId;
        // The figures agree with each other: from June 2023 to the start in January 2024 lie six
        // periods, July to December, and six periods at 12000 / 60 = 200 give the 1200
        // accumulated. A test that changes one of them may have to change the others.
        c.entryDate = QDate(2023, 6, 10);
        c.life = 60;
        c.periods = 6;
        c.orgValService = *Money::parse("12000");
        c.orgVal = *Money::parse("12000");
        c.accumDepr = *Money::parse("1200");
        c.dept = "01";
        c.expense = {"5591", 0, QString(), 100};
        return c;
    }
    // Saves directly, with no call to ValidateOpeningCard, so tests can store cards whose figures
    // were not checked first. The ASSERT ends this helper and not the calling test, which runs on
    // with the failure recorded.
    void save(const OpeningCard& c) {
        auto r = SaveOpeningCard(*db, c, ctx);
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // Joins the columns of a row with "/" and the rows with a blank, so a whole result compares as
    // one string and a surplus row shows up as a mismatch. Queries that return several rows need
    // an ORDER BY to be stable.
    QString rows(const QString& sql, const Params& params = {}) {
        return test::QueryRows(*db, sql, params, QStringLiteral("/")).join(QLatin1Char(' '));
    }
    // Goes through Money and prints two decimals, so the comparison does not depend on how the
    // database returns the number. A failed query is recorded and gives empty text.
    QString amount(const QString& sql) {
        auto v = db->scalar(sql);
        EXPECT_TRUE(v.ok()) << sql.toStdString();
        return v ? v->toMoney().toString(2) : QString();
    }
    int alterId = 0;
    CardContext ctx;
};

// One code goes through insert, load and update. The tag decides the way: it is empty on the first
// save, LoadOpeningCard sets it to the stored code, and the copy saved afterwards therefore
// replaces the card and is logged under E002003 instead of E002002.
TEST_F(OpeningCards, ANewCardWritesItsRowsAndLoadsBack) {
    OpeningCard c = card("A01");
    c.accessories = {{u("电机"), "Y2", u("台"), 2, *Money::parse("300")}};
    save(c);
    EXPECT_EQ(rows("SELECT FAssetName, FAssetAcID, FDeprAcID, FAlterID, FFormularyType FROM FACard"),
              u("车床A01/160101/1698/") + QString::number(alterId) + "/2");
    // The basis restarts at the opening: 60 periods of life less 6 used leave 54, with none of
    // them used yet.
    EXPECT_EQ(rows("SELECT FPeriod, FPost, FLife, FPeriods, FLifeA, FPeriodsA FROM FABal"), "1/1/60/6/54/0");
    EXPECT_EQ(amount("SELECT FOrgValA FROM FABal"), "10800.00");  // type 2: the net value at the start
    // The net value over the remaining life: (12000 - 1200) / 54 = 200.
    EXPECT_EQ(amount("SELECT FDeprPerPeriod FROM FABal"), "200.00");
    // A single department is stored as a split of one row, with 100 for both of its rates.
    EXPECT_EQ(rows("SELECT FPeriod, FDeptID, FRate, FDevalueRate FROM FABalDept"), "1/01/100/100");
    // The card's empty item is stored as "*", and the load further down turns it back into an
    // empty string.
    EXPECT_EQ(rows("SELECT FPeriod, FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate FROM FABalExpense"),
              "1/5591/0/*/100");
    // card() names no currency, yet two rows are written, one for period -1 and one for the start
    // period, both in RMB at rate 1.
    EXPECT_EQ(rows("SELECT FPeriod, FCyID, FExchRate FROM FABalFor ORDER BY FPeriod"), "-1/RMB/1 1/RMB/1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAInitBal WHERE FAssetID = 'A01'"), 1);
    EXPECT_EQ(rows("SELECT FRowID, FName, FModel, FUnit, FQty FROM FAExtra"), u("1/电机/Y2/台/2"));
    // State 3 is what a successful save leaves in the log; the test with the failing trigger finds
    // 4.
    EXPECT_EQ(lastLogState("E002002"), 3);

    auto loaded = LoadOpeningCard(*db, "A01", false, ctx);
    // The result has two layers: ok() says the reading worked, has_value() says an opening card
    // was found. Both must hold before the double dereference below.
    ASSERT_TRUE(loaded.ok() && loaded->has_value());
    // This reference looks into loaded, which is assigned again later in the test. The card to be
    // changed is therefore taken as a copy.
    const OpeningCard& l = **loaded;
    EXPECT_EQ(l.tag, "A01");
    EXPECT_EQ(l.name, c.name);
    EXPECT_EQ(l.dept, "01");
    EXPECT_FALSE(l.severalDepts);
    EXPECT_EQ(l.expense.account, "5591");
    EXPECT_EQ(l.expense.item, QString());
    EXPECT_EQ(l.alter, alterId);
    EXPECT_EQ(l.accumDepr, c.accumDepr);
    EXPECT_EQ(l.entryDate, c.entryDate);
    // The list is filled up with blank rows to 100, although one accessory was stored. Its length
    // says nothing about how many there are.
    EXPECT_EQ(l.accessories.size(), 100u);
    EXPECT_EQ(l.accessories[0].unit, u("台"));

    // Saved again as an existing card with two departments and two
    // expense rows: the old split rows go.
    OpeningCard e = l;
    // The flag makes the save take depts instead of dept; the copy still holds the single
    // department 01 from the load. The same goes for severalExpense and the expense list.
    e.severalDepts = true;
    e.depts = {{"01", 60, 60}, {"02", 40, 40}};
    e.severalExpense = true;
    e.expenses = {{"5591", 0, QString(), 50}, {"5594", 2, "02", 50}};
    save(e);
    // Had the first save's row stayed, 01/100 would appear here as a third entry and the shares
    // would add up to 200.
    EXPECT_EQ(rows("SELECT FDeptID, FRate FROM FABalDept ORDER BY FDeptID"), "01/60 02/40");
    EXPECT_EQ(rows("SELECT FExpenseAcctID, FExpenseObjID FROM FABalExpense ORDER BY 1"), "5591/* 5594/02");
    EXPECT_EQ(lastLogState("E002003"), 3);
    loaded = LoadOpeningCard(*db, "A01", false, ctx);
    ASSERT_TRUE(loaded.ok() && loaded->has_value());
    // The card stores no switch that the test sets apart from the rows: two rows in each split
    // table come back as several.
    EXPECT_TRUE((*loaded)->severalDepts);
    EXPECT_TRUE((*loaded)->severalExpense);
}

TEST_F(OpeningCards, EachPageOfTheCardHasItsHelpTopic) {
    // An empty code opens the dialog for a new card. It is not shown; the tests reach its widgets
    // by object name, so renaming a widget breaks them.
    dlgFAInitCard card(*db, QString());
    auto* tabs = card.findChild<QTabWidget*>("tabPages");
    ASSERT_TRUE(tabs);
    QStringList topics;
    // Page 0 comes twice to show that the topic also follows on the way back. If page 0 is already
    // current at the start, setCurrentIndex(0) emits no signal, and the first topic must then have
    // been set when the dialog was built.
    for (int i : {0, 1, 2, 0}) {
        tabs->setCurrentIndex(i);
        topics << card.property("qbHelpTopic").toString();
    }
    EXPECT_EQ(topics, (QStringList{"301205", "301210", "301214", "301205"}));
}

TEST_F(OpeningCards, TheSaveDerivesPostAndTheBasis) {
    OpeningCard zero = card("Z01");
    // With no value and no accumulated depreciation FPost becomes 2, where the ordinary card above
    // got 1.
    zero.orgVal = Money();
    zero.accumDepr = Money();
    save(zero);
    EXPECT_EQ(rows("SELECT FPost FROM FABal WHERE FAssetID = 'Z01'"), "2");

    // Double-declining with 20 periods left: the remaining life on the net value.
    OpeningCard ddb = card("D01");
    // Of 60 periods 40 are used, so 20 remain, and 12000 - 8000 = 4000 becomes the new basis with
    // its accumulated figure back at 0.
    ddb.method = 3;
    ddb.formularyType = 0;
    ddb.life = 60;
    ddb.periods = 40;
    ddb.accumDepr = *Money::parse("8000");
    save(ddb);
    EXPECT_EQ(rows("SELECT FLifeA, FPeriodsA FROM FABal WHERE FAssetID = 'D01'"), "20/0");
    EXPECT_EQ(amount("SELECT FAccumDeprA FROM FABal WHERE FAssetID = 'D01'"), "0.00");
    EXPECT_EQ(amount("SELECT FOrgValA FROM FABal WHERE FAssetID = 'D01'"), "4000.00");

    // Type 1: the net value at entry; a negative accumulated figure is raised to 0.
    OpeningCard one = card("T01");
    one.formularyType = 1;
    // 12000 at entry less 2000 already depreciated then gives the basis of 10000. The accumulated
    // 1200 is smaller than those 2000, a difference of -800, which is the case that must not be
    // stored as a negative.
    one.deprService = *Money::parse("2000");
    save(one);
    EXPECT_EQ(amount("SELECT FOrgValA FROM FABal WHERE FAssetID = 'T01'"), "10000.00");
    EXPECT_EQ(amount("SELECT FAccumDeprA FROM FABal WHERE FAssetID = 'T01'"), "0.00");
    // Type 3 keeps the basis as held.
    OpeningCard three = card("B01");
    three.formularyType = 3;
    // These figures differ on purpose from what the default type would derive, 10800 with 54 and
    // 0, so an unwanted recalculation would show.
    three.orgValA = *Money::parse("9000");
    three.lifeA = 36;
    three.periodsA = 3;
    save(three);
    EXPECT_EQ(rows("SELECT FLifeA, FPeriodsA FROM FABal WHERE FAssetID = 'B01'"), "36/3");
    EXPECT_EQ(amount("SELECT FOrgValA FROM FABal WHERE FAssetID = 'B01'"), "9000.00");
}

TEST_F(OpeningCards, AFailingWriteLeavesNothingAndMissingRowsAreRefused) {
    // The trigger makes the insert into FABalExpense fail, so the save breaks off at one of its
    // several tables and has to take back whatever it wrote to the others.
    ASSERT_TRUE(db->exec("CREATE TRIGGER fail_expense BEFORE INSERT ON FABalExpense BEGIN "
                         "SELECT RAISE(ABORT, 'disk full'); END")
                    .ok());
    const QString before = dump();
    auto r = SaveOpeningCard(*db, card("A01"), ctx);
    ASSERT_FALSE(r.ok());
    // The dump is unchanged although the failed attempt is logged with state 4 below. The log
    // entry thus outlives the rollback and is not part of what dump() compares.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard"), 0);
    EXPECT_EQ(lastLogState("E002002"), 4);
    // The trigger must go before the next save, which writes to the same table and has to succeed.
    ASSERT_TRUE(db->exec("DROP TRIGGER fail_expense").ok());

    // A card added by a change document has no FAInitBal row: it opens as new.
    save(card("A01"));
    // (Its opening row taken away: the state such a card's set holds.)
    ASSERT_TRUE(db->exec("DELETE FROM FAInitBal").ok());
    auto loaded = LoadOpeningCard(*db, "A01", false, ctx);
    ASSERT_TRUE(loaded.ok());
    // A missing opening row is not an error: the load succeeds and returns no card. The FACard row
    // still exists at this point.
    EXPECT_FALSE(loaded->has_value());
    // Saving it as an existing card is refused and says so.
    OpeningCard existing = card("A01");
    // The tag sends the save down the way for existing cards, where the absent FAInitBal row makes
    // it fail, and the error text names the code.
    existing.tag = "A01";
    r = SaveOpeningCard(*db, existing, ctx);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().text.contains("A01"));
    EXPECT_EQ(lastLogState("E002003"), 4);
}

TEST_F(OpeningCards, ADeletedCardTakesItsSplitsAndItsCodeCanBeEnteredAgain) {
    OpeningCard c = card("A01");
    // The accessory gives FAExtra a row to delete; without it the count of 0 for that table would
    // prove nothing.
    c.accessories = {{u("电机"), "", "", 1, Money()}};
    save(c);
    ASSERT_TRUE(opening::DeleteInitAssetCard(*db, "A01").ok());
    for (const char* table : {"FACard", "FABal", "FABalDept", "FABalExpense", "FABalFor", "FAExtra", "FAInitBal"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    OpeningCard again = card("A01");
    // The check for a used code must find A01 free again, and the single department row counted
    // after the save shows that no split of the deleted card was left to join the new one.
    EXPECT_TRUE(ValidateOpeningCard(*db, again, ctx).ok) << ui.prompts().join("|").toStdString();
    save(again);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABalDept"), 1);
}

// Each case changes one field of a card that passes; the first refusal is
// the one expected.
TEST_F(OpeningCards, TheChecksRefuseInOrder) {
    // Stores the code that the first case then tries to use a second time.
    save(card("USED"));
    struct Case {
        const char* what;
        std::function<void(OpeningCard&)> change;
        // The number of the check that refused. Comparing it catches a check that moved ahead of
        // the expected one, which the message alone would not show for the two cases that share a
        // text.
        int check;
        const char* message;  // "" for a question
    };
    // The values sit just past their limits: 21 Chinese characters count as 42 bytes against 40,
    // and 10 January 2024 lies in the start period itself. 1701 has no accounts below it, so it
    // passes check 8 and fails 9, while 1601 as a parent already stops at 8.
    const Case cases[] = {
        {"used code", [](OpeningCard& c) { c.id = "USED"; }, 3, "固定资产代码不允许重复！请重新输入代码！"},
        {"quote", [](OpeningCard& c) { c.id = "O'1"; }, 3, "固定资产代码不允许重复！请重新输入代码！"},
        {"name of 21 characters", [](OpeningCard& c) { c.name = QString(21, QChar(0x8F66)); }, 5,
         "固定资产名称长度超过40个字节，请重输。"},
        {"account outside FAssetAc", [](OpeningCard& c) { c.assetAcct = "1701"; }, 9,
         "固定资产科目“1701”不是一个合法的固定资产科目。合法的固定资产科目应为“1601”的明细科目。"},
        {"parent account", [](OpeningCard& c) { c.assetAcct = "1601"; }, 8, "固定资产科目“1601”不是一个明细科目。"},
        {"no department", [](OpeningCard& c) { c.dept.clear(); }, 15, "请从列表中选择一个使用部门。"},
        {"entry in the start period", [](OpeningCard& c) { c.entryDate = QDate(2024, 1, 10); }, 23,
         "初始固定资产的入账日期应该在账套启用期间以前。"},
        {"no addition method", [](OpeningCard& c) { c.alter.reset(); }, 24, "请从列表中选择一种固定资产增加方式。"},
        {"expense under the asset account", [](OpeningCard& c) { c.expense.account = "160101"; }, 34,
         "折旧费用科目不能是“固定资产”或“累计折旧”或“减值准备”科目。"},
        {"expense item missing", [](OpeningCard& c) { c.expense = {"5594", 2, QString(), 100}; }, 35, ""},
        {"expense shares 99.99999",
         [](OpeningCard& c) {
             // The shares count just with the flag set; otherwise the single expense account with
             // its 100 would be checked. The accounts are three different ones, so the sum is what
             // refuses.
             c.severalExpense = true;
             c.expenses = {{"5591", 0, "", 33.33333}, {"5592", 0, "", 33.33333}, {"5593", 0, "", 33.33333}};
         },
         38, "折旧费用科目分配百分比率之和不是100。"},
        {"salvage above the value", [](OpeningCard& c) { c.salvage = *Money::parse("13000"); }, 41,
         "固定资产原值不能低于预计净残值。"},
        {"double-declining over 30 periods",
         [](OpeningCard& c) {
             // 30 periods are two and a half years at 12 periods a year, which the accelerated
             // method does not accept.
             c.method = 3;
             c.formularyType = 0;
             c.life = 30;
         },
         49, "加速折旧法预计使用期间必须为整年。"},
    };
    for (const Case& k : cases) {
        OpeningCard c = card("NEW");
        k.change(c);
        // The records are cleared for each case so that lastBox() below cannot return a box from
        // the case before.
        ui.clearRecords();
        const CardCheck r = ValidateOpeningCard(*db, c, ctx);
        EXPECT_FALSE(r.ok) << k.what;
        EXPECT_EQ(r.check, k.check) << k.what << " " << ui.prompts().join("|").toStdString();
        if (*k.message) {
            // Line breaks in the box are dropped before comparing, because the expected texts are
            // written without them. remove() changes shown in place, so the second call works on
            // text already free of carriage returns.
            QString shown = ui.lastBox().prompt;
            shown.remove(QLatin1Char('\r'));
            EXPECT_EQ(shown.remove(QLatin1Char('\n')), u(k.message)) << k.what;
        }
    }

    // Shares 0.01, 70.68 and 29.31 pass both share checks.
    OpeningCard shares = card("S01");
    shares.severalDepts = true;
    // 0.01 + 70.68 + 29.31 is 100.00. Department 01 stands in two rows and the second rates are
    // all 0, and neither makes the check refuse.
    shares.depts = {{"01", 0.01, 0}, {"02", 70.68, 0}, {"01", 29.31, 0}};
    shares.severalExpense = true;
    shares.expenses = {{"5591", 0, "", 0.01}, {"5592", 0, "", 70.68}, {"5594", 2, "01", 29.31}};
    EXPECT_TRUE(ValidateOpeningCard(*db, shares, ctx).ok) << ui.prompts().join("|").toStdString();

    // Straight line over 6 periods asks twice; No to the second refuses.
    OpeningCard six = card("L06");
    six.life = 6;
    // The 6 periods used that card() sets would equal the new life, so they are set to 0 and leave
    // the two questions as the subject.
    six.periods = 0;
    ui.clearRecords();
    // The answers are queued before the call and taken in the order of the questions: Yes to the
    // life of 6, No to the incomplete year.
    ui.answer(common::MsgResult::Yes);
    ui.answer(common::MsgResult::No);
    EXPECT_FALSE(ValidateOpeningCard(*db, six, ctx).ok);
    EXPECT_EQ(ui.prompts(), QStringList({u("您是否确认从入账日期起该固定资产的预计使用期间数为6？"),
                                         u("预计使用期间不满整年，是否继续？")}));

    // An existing card's changed code is put back.
    OpeningCard existing = card("USED");
    // The tag holds the stored code and wins over the id. ValidateOpeningCard takes the card by
    // reference and writes to it, so a caller must expect its card to be changed even when the
    // result is a refusal.
    existing.tag = "USED";
    existing.id = "OTHER";
    EXPECT_FALSE(ValidateOpeningCard(*db, existing, ctx).ok);
    EXPECT_EQ(existing.id, "USED");
}

// The small-enterprise card keeps its impairment contra account in the
// start period's FABalDevalue, where the impairment voucher finds it; with
// depreciation off it needs no depreciation account and no expense account.
TEST_F(OpeningCards, TheSmallEnterpriseCardStoresItsContraAccountAndSkipsDepreciationChecksWhenOff) {
    addChartAccount("5597", u("营业外支出二"), 0);
    OpeningCard c = card("D01");
    // This flag marks the small-enterprise card. It has its counterpart in the true passed to
    // LoadOpeningCard below, where the other tests pass false.
    c.drift = true;
    c.devalueAcct = "1699";
    c.contra = {"5597", 0, QString(), 100};
    c.devalue = *Money::parse("100");
    save(c);
    // The contra account is stored like an expense account: for the start period, with "*" for no
    // item and a full share of 100.
    EXPECT_EQ(rows("SELECT FPeriod, FDevAcctID, FDevClsID, FDevObjID, FRate FROM FABalDevalue"), "1/5597/0/*/100");
    EXPECT_EQ(rows("SELECT FDevalueAcID FROM FACard"), "1699");
    auto loaded = LoadOpeningCard(*db, "D01", true, ctx);
    ASSERT_TRUE(loaded.ok() && loaded->has_value());
    EXPECT_EQ((*loaded)->contra.account, "5597");
    EXPECT_EQ((*loaded)->devalue, *Money::parse("100"));

    // Works on a copy, so the fixture's context keeps depreciation switched on.
    CardContext off = ctx;
    off.depreciationOn = false;
    OpeningCard bare = card("D02");
    bare.drift = true;
    bare.deprAcct.clear();
    bare.expense = {};
    EXPECT_TRUE(ValidateOpeningCard(*db, bare, off).ok) << ui.prompts().join("|").toStdString();
    bare.drift = false;  // the standard card checks them whatever the switch
    // Check 10 is the first to meet one of the two emptied accounts; it stands between the asset
    // account check, 9, and the department check, 15.
    EXPECT_EQ(ValidateOpeningCard(*db, bare, off).check, 10);
}

TEST_F(OpeningCards, FieldRulesGiveTheDerivedFigures) {
    // The flag chooses the direction: true multiplies, 100 x 6.8 = 680, and false divides, 100 /
    // 6.8 = 14.7058..., rounded to 14.71. Dividing by a rate below 1 makes the amount larger, 100
    // / 0.125 = 800.
    EXPECT_EQ(ConvertToBase(*Money::parse("100"), 6.8, true).toString(2), "680.00");
    EXPECT_EQ(ConvertToBase(*Money::parse("100"), 6.8, false).toString(2), "14.71");
    EXPECT_EQ(ConvertToBase(*Money::parse("100"), 0.125, false).toString(2), "800.00");
    // A rate of 500 works as 5 percent: 10000 x 500 / 10000 = 500.
    EXPECT_EQ(SalvageFromRate(*Money::parse("10000"), 500).toString(2), "500.00");
    // 30 periods at 12 a year are two years and six periods. The part for the periods is left out
    // when it is zero, and a life of 0 gives no text at all.
    EXPECT_EQ(LifeInYearsText(30, 12), u("（2年6期）"));
    EXPECT_EQ(LifeInYearsText(24, 12), u("（2年）"));
    EXPECT_EQ(LifeInYearsText(0, 12), QString());
    CardContext seventh;
    seventh.period = 7;
    // Between 3 and 7 lie the periods 4, 5 and 6; neither end is counted.
    EXPECT_EQ(PeriodsSinceEntry(seventh, 3), 3);

    OpeningCard c = card("F01");
    c.orgValService = *Money::parse("1000");
    c.orgVal = *Money::parse("1150");
    c.debitOrg = *Money::parse("200");
    // The argument names the field that was entered and is kept, and its counterpart is worked
    // out: 1000 + 200 - 1150 leaves 50 for the credit side.
    BalanceThisYear(c, ThisYearField::DebitOrg);
    EXPECT_EQ(c.creditOrg.toString(2), "50.00");

    c = card("F02");
    c.method = 3;
    c.life = 30;
    c.periods = 0;
    // 30 periods are no whole number of years, so the text says that no figure can be given
    // instead of showing a wrong one.
    EXPECT_EQ(ExpectedDepreciationText(c, ctx), u("预计每期折旧 = (无法计算)"));
    c.method = 2;
    // For method 2 the life is a total workload, and the text gives depreciation per unit: 12000 /
    // 6000 = 2.00.
    c.life = 6000;
    c.accumDepr = Money();
    EXPECT_EQ(ExpectedDepreciationText(c, ctx), u("预计单位工作量折旧 = 2.00"));
    c.method = 1;
    c.life = 60;
    // With nothing accumulated and no periods used, 12000 / 60 = 200 per period, and one part in
    // 60 is 1.67%.
    EXPECT_EQ(ExpectedDepreciationText(c, ctx), u("预计每期折旧 = 200.00    折旧率 1.67%"));
}

// The periods already depreciated are limited to the periods between the
// entry and the start (the set starts in period 1 of 2024), the workload
// used to the total workload; a new entry date in the same period keeps
// what the user typed.
TEST_F(OpeningCards, ThePeriodsBoxIsLimitedByTheEntryDateAndTheWorkloadUsedByTheTotal) {
    dlgFAInitCard card(*db, QString());
    auto* date = card.findChild<DateBox*>("txtDate");
    auto* life = card.findChild<QLineEdit*>("txtLife");
    auto* periods = card.findChild<QLineEdit*>("txtPeriods");
    auto* method = card.findChild<QComboBox*>("lstDeprMethod");
    ASSERT_TRUE(date && life && periods && method);
    // The later steps switch to another method, which changes what the two boxes mean, so the test
    // first makes sure that a new card starts with index 1.
    ASSERT_EQ(method->currentIndex(), 1);
    // A life of 60 lies above every count entered before the method changes, so the entry date
    // alone sets the limit there.
    life->setText("60");

    date->setDate(QDate(2023, 6, 10));  // July to December before the start
    EXPECT_EQ(periods->text(), "6");
    // Typing more than the date allows is cut back at once, on the change of the text and not just
    // at OK.
    periods->setText("12");
    EXPECT_EQ(periods->text(), "6");
    periods->setText("2");
    date->setDate(QDate(2023, 6, 25));
    EXPECT_EQ(periods->text(), "2");
    // March moves the entry to another period: April to December are 9 periods, and this count
    // replaces the 2 typed before.
    date->setDate(QDate(2023, 3, 10));
    EXPECT_EQ(periods->text(), "9");
    EXPECT_EQ(card.readCard().periods, 9);

    method->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated, which Qt sends for a user's choice, so the test
    // emits it to run the handler.
    Q_EMIT method->activated(2);
    life->setText("6000");
    // The box now holds a quantity of work, so the limit of 9 from the entry date no longer
    // applies and the total of 6000 does.
    periods->setText("7000");
    EXPECT_EQ(periods->text(), "6000");
    // Lowering the total has to pull the used figure down with it; otherwise 6000 used would stand
    // against a total of 5000.
    life->setText("5000");
    EXPECT_EQ(periods->text(), "5000");
    // A workload may have decimals, so the limit must not round what is typed.
    periods->setText("1200.5");
    EXPECT_EQ(periods->text(), "1200.5");
}

// A life the years display cannot count (beyond a 32-bit number) goes back
// to 60 periods with a warning; a long but countable life stays.
TEST_F(OpeningCards, ALifeBeyondTheYearCountGoesBackToSixty) {
    dlgFAInitCard card(*db, QString());
    auto* life = card.findChild<QLineEdit*>("txtLife");
    ASSERT_TRUE(life);
    // A signed 32-bit number ends at 2147483647. 3000000000 lies above it and 2000000000 below, so
    // the pair brackets the limit.
    life->setText("3000000000");
    EXPECT_EQ(life->text(), "60");
    // An ASSERT, because lastBox() needs at least one recorded box.
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.lastBox().prompt, u("使用期间数超出限制!"));
    EXPECT_EQ(ui.lastBox().title, u("信息提示"));
    ui.clearRecords();
    life->setText("2000000000");
    EXPECT_EQ(life->text(), "2000000000");
    EXPECT_TRUE(ui.boxes().empty());
}

// Several departments start from the single one; back to one, the single
// department chosen before comes back, whatever the list showed meanwhile.
TEST_F(OpeningCards, BackToOneDepartmentTheSingleDepartmentReturns) {
    dlgFAInitCard card(*db, QString());
    auto* dept = card.findChild<QComboBox*>("lstDept");
    auto* one = card.findChild<QRadioButton*>("optOneDept");
    auto* more = card.findChild<QRadioButton*>("optMoreDept");
    ASSERT_TRUE(dept && one && more);
    common::SelectItemListByCode(dept, "02");
    // Switching to several makes the chosen department the first entry of the split, and the card
    // remembers it for the way back.
    more->setChecked(true);
    EXPECT_FALSE(dept->isEnabled());
    ASSERT_EQ(card.readCard().depts.size(), 1u);
    EXPECT_EQ(card.readCard().depts.front().dept, "02");
    // Changing the disabled box from code stands in for the department list, which leaves its
    // first entry showing there.
    common::SelectItemListByCode(dept, "01");  // the list's first department
    one->setChecked(true);
    EXPECT_TRUE(dept->isEnabled());
    // The key is trimmed before comparing because list keys can carry padding blanks.
    EXPECT_EQ(common::ListItemKey(dept).trimmed(), "02");
    EXPECT_EQ(card.readCard().dept, "02");
}

// Many expense accounts: the boxes show the split's first entry while many
// are set; back to one, the account and item the card had come back, and
// are what OK stores, whatever the list made of its first entry.
TEST_F(OpeningCards, BackToOneExpenseAccountTheSingleAccountReturnsAndIsSaved) {
    addCategories();
    save(card("A01"));
    dlgFAInitCard w(*db, "A01");
    auto* acct = w.findChild<QLineEdit*>("txtExpenseAcctID");
    auto* item = w.findChild<QLineEdit*>("txtExpenseObjID");
    auto* one = w.findChild<QRadioButton*>("optOneExpense");
    auto* more = w.findChild<QRadioButton*>("optMoreExpense");
    auto* set = w.findChild<QPushButton*>("btnSetExpense");
    ASSERT_TRUE(acct && item && one && more && set);
    ASSERT_EQ(acct->text(), "5591");

    more->setChecked(true);
    // The single account gives the split its first row with the full 100, so the list does not
    // open empty.
    ASSERT_EQ(w.readCard().expenses.size(), 1u);  // started from the single account
    EXPECT_EQ(w.readCard().expenses[0].account, "5591");
    EXPECT_EQ(w.readCard().expenses[0].rate, 100);
    // The list makes its first entry 5594 with department 01.
    QTimer::singleShot(0, [] {
        if (auto* list = dynamic_cast<dlgListFAExpense*>(QApplication::activeModalWidget())) {
            // Row 0 gets an account with an item class and an item, so that both boxes visibly
            // change and the return to one account has something to undo.
            list->setRow(0, {"5594", 2, "01", 100}, "100");
            list->closeList();
        }
    });
    set->click();
    EXPECT_EQ(acct->text(), "5594");
    EXPECT_EQ(item->text(), "01");
    EXPECT_FALSE(acct->isEnabled());
    // Both captions grey with their boxes.
    QLabel* acctCaption = nullptr;
    // The caption of the account box is found through its buddy, while the item's caption below
    // has an object name of its own.
    for (auto* label : w.findChildren<QLabel*>())
        if (label->buddy() == acct)
            acctCaption = label;
    ASSERT_TRUE(acctCaption);
    EXPECT_FALSE(acctCaption->isEnabled());
    EXPECT_FALSE(w.findChild<QLabel*>("lblExpenseObj")->isEnabled());

    one->setChecked(true);
    EXPECT_EQ(acct->text(), "5591");
    // The item must go back to empty as well. Account 5591 together with item 01 from the list's
    // entry would be a pair nobody entered.
    EXPECT_EQ(item->text(), QString());
    EXPECT_TRUE(acct->isEnabled());
    EXPECT_TRUE(acctCaption->isEnabled());
    // ok() is the dialog's OK: it checks and stores the card, and the prompts are printed if it
    // refuses.
    ASSERT_TRUE(w.ok()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(rows("SELECT FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate FROM FABalExpense"), "5591/0/*/100");

    // Another account typed while the split holds the stored entry: many
    // shows the split's entry, one the typed account.
    dlgFAInitCard again(*db, "A01");
    auto* acct2 = again.findChild<QLineEdit*>("txtExpenseAcctID");
    auto* more2 = again.findChild<QRadioButton*>("optMoreExpense");
    ASSERT_TRUE(acct2 && more2);
    // The typed 5592 and the stored 5591 now exist side by side. The switch shows one or the other
    // and must not let the split's entry overwrite the typed account.
    acct2->setText("5592");
    more2->setChecked(true);
    EXPECT_EQ(acct2->text(), "5591");
    again.findChild<QRadioButton*>("optOneExpense")->setChecked(true);
    EXPECT_EQ(acct2->text(), "5592");
    EXPECT_EQ(again.readCard().expense.account, "5592");
}

// Several entry currencies start from the single one and keep the single
// currency, rate and foreign amount aside: the boxes are empty while the
// split is on, and the values come back with one.
TEST_F(OpeningCards, SeveralEntryCurrenciesKeepTheSingleCurrencyAside) {
    basedata::CurrencyRecord usd{"USD", u("美元"), 6.8, "*"};
    // The currency is added before the dialog is built, so that the currency box can offer it.
    ASSERT_TRUE(basedata::AddCurrency(*db, usd).ok());
    dlgFAInitCard w(*db, QString());
    auto* cy = w.findChild<QComboBox*>("lstCy");
    auto* rate = w.findChild<QLineEdit*>("txtExchRate");
    auto* amountFor = w.findChild<AmountBox*>("txtOrgValFor");
    auto* amount = w.findChild<AmountBox*>("txtOrgValService");
    auto* one = w.findChild<QRadioButton*>("optOneCyService");
    auto* more = w.findChild<QRadioButton*>("optMoreCyService");
    ASSERT_TRUE(cy && rate && amountFor && amount && one && more);
    common::SelectComboByCode(cy, "USD");
    // Choosing the currency fills in its stored rate, and the foreign amount then gives the base
    // amount: 100 x 6.8 = 680.
    ASSERT_EQ(rate->text(), "6.8");
    amountFor->setValue(*Money::parse("100"));
    ASSERT_EQ(amount->value(), *Money::parse("680"));

    more->setChecked(true);
    OpeningCard c = w.readCard();
    ASSERT_EQ(c.entryCys.size(), 1u);
    EXPECT_EQ(c.entryCys[0].cy, "USD");
    EXPECT_EQ(c.entryCys[0].rate, 6.8);
    EXPECT_EQ(c.entryCys[0].amountFor, *Money::parse("100"));
    EXPECT_EQ(c.entryCys[0].amount, *Money::parse("680"));
    // Index -1 means no selection. The base amount alone stays filled, at 680, the total of the
    // split.
    EXPECT_EQ(cy->currentIndex(), -1);
    EXPECT_TRUE(rate->text().isEmpty());
    EXPECT_TRUE(amountFor->value().isZero());
    EXPECT_EQ(amount->value(), *Money::parse("680"));
    // The four boxes and their captions are greyed while the split holds them.
    const auto captionOf = [&w](QWidget* field) {
        for (auto* label : w.findChildren<QLabel*>())
            if (label->buddy() == field)
                return label;
        return static_cast<QLabel*>(nullptr);
    };
    for (QWidget* field : std::initializer_list<QWidget*>{cy, rate, amountFor, amount}) {
        ASSERT_TRUE(captionOf(field)) << field->objectName().toStdString();
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
        EXPECT_FALSE(captionOf(field)->isEnabled()) << field->objectName().toStdString();
    }

    one->setChecked(true);
    // The return must set the currency without losing the saved figures: choosing a currency fills
    // in a rate, and the rate and foreign amount feed the base amount.
    EXPECT_EQ(common::ComboItemCode(cy).trimmed(), "USD");
    EXPECT_EQ(rate->text(), "6.8");
    EXPECT_EQ(amountFor->value(), *Money::parse("100"));
    EXPECT_TRUE(cy->isEnabled() && rate->isEnabled() && amountFor->isEnabled());
    for (QWidget* field : std::initializer_list<QWidget*>{cy, rate, amountFor, amount})
        EXPECT_TRUE(captionOf(field)->isEnabled()) << field->objectName().toStdString();
    EXPECT_EQ(w.readCard().entryCy, "USD");
}

TEST_F(OpeningCards, AccessoriesAreRenumberedInRowOrder) {
    std::vector<Accessory> five;
    for (int i = 1; i <= 5; ++i)
        five.push_back({QStringLiteral("N%1").arg(i), QString(), QString(), double(i), Money()});
    // Five rows go in first so that the shorter list saved next has rows 4 and 5 to get rid of.
    ASSERT_TRUE(SaveAccessories(*db, "A01", five).ok());
    std::vector<Accessory> grid(100);
    grid[0].name = "R1";
    grid[1].name = "R2";
    // Index 2 has no name, so R4 moves up from the fourth line to number 3. Row numbers are
    // therefore no lasting key to an accessory.
    grid[3].name = "R4";
    grid[2].qty = 9;  // a quantity without a name is not stored
    ASSERT_TRUE(SaveAccessories(*db, "A01", grid).ok());
    EXPECT_EQ(rows("SELECT FRowID, FName FROM FAExtra ORDER BY FRowID"), "1/R1 2/R2 3/R4");

    // 150 is more than the 100 rows the load fills up to, so nothing may be cut off there. The
    // last name being 150 also shows numeric order, since an order by text would end with 99.
    std::vector<Accessory> many(150);
    for (int i = 0; i < 150; ++i)
        many[size_t(i)].name = QString::number(i + 1);
    ASSERT_TRUE(SaveAccessories(*db, "B01", many).ok());
    auto loaded = LoadAccessories(*db, "B01");
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->size(), 150u);
    EXPECT_EQ(loaded->back().name, "150");
    // A01 is read again after B01 was saved: its three rows are untouched, followed by blank ones
    // up to 100.
    loaded = LoadAccessories(*db, "A01");
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->size(), 100u);
    EXPECT_EQ((*loaded)[2].name, "R4");
    EXPECT_TRUE((*loaded)[3].name.isEmpty());
}

}  // namespace
}  // namespace qb::assets
