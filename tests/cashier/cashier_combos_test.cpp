// The cashier's list fillers and the selection by a list's "Tag".
#include "tests/cashier/cashier_fixture.h"

#include "cashier/cashier_combos.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Gives the row texts in list order, so comparing the result checks order and count as well as
// content.
QStringList items(const QComboBox& c) {
    QStringList out;
    for (int i = 0; i < c.count(); ++i)
        out << c.itemText(i);
    return out;
}

class CashierCombos : public test::CashierFixture {};

TEST_F(CashierCombos, AccountListsTakeTheirTagInAnyCase) {
    // The code is stored in upper case and the tag below is in lower case, so only a match that
    // ignores case can select it.
    ASSERT_TRUE(db->exec("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FIsBankAc) "
                         "VALUES ('1002AB', 'x', 2, 1, 'D', 1)")
                    .ok());
    QComboBox list;
    // The tag has to be set before the fill, which makes the selection itself; no separate select
    // call follows.
    list.setProperty("Tag", QStringLiteral("1002ab"));
    ASSERT_TRUE(FillBankAccountCombo(&list, *db).ok());
    EXPECT_EQ(items(list), (QStringList{"100201", "100202", "1002AB"}));
    EXPECT_EQ(list.currentText(), "1002AB");
    QComboBox cash;
    ASSERT_TRUE(FillCashAccountCombo(&cash, *db).ok());
    EXPECT_EQ(cash.currentText(), "100101");  // the first without a tag
    // With the preference empty the refill still succeeds, and it must also drop the rows left by
    // the fill above.
    setPref("FCashAc", QString());
    ASSERT_TRUE(FillCashAccountCombo(&cash, *db).ok());
    EXPECT_EQ(cash.count(), 0);
}

TEST_F(CashierCombos, FixedEntriesAndTheTagsOfTheOtherLists) {
    // Names run against ids here: sorted by name, 5 'a' comes before 3 'b'. Tag "3" then selects
    // "b", so this list matches its tag on the id, not the text.
    ASSERT_TRUE(db->exec("INSERT INTO TRBankChkSort (FSortID, FSortName) VALUES (3, 'b'), (5, 'a')").ok());
    QComboBox sorters;
    sorters.setProperty("Tag", QStringLiteral("3"));
    ASSERT_TRUE(FillBankSorterCombo(&sorters, *db, true, true).ok());
    EXPECT_EQ(items(sorters), (QStringList{u("(不排序)"), "a", "b"}));
    EXPECT_EQ(sorters.currentText(), "b");
    EXPECT_EQ(sorters.itemData(0).toInt(), -1);

    QComboBox keys;
    keys.setProperty("Tag", u("结算号"));
    FillBankSortItemCombo(&keys, true);
    EXPECT_EQ(items(keys), (QStringList{u("(无)"), u("日期"), u("结算方式"), u("结算号"), u("金额"), u("结算日期")}));
    // The fixed entry shifts the rows: the selected text is in row 3 but carries 2, so callers
    // must read the data, not the index.
    EXPECT_EQ(keys.currentData().toInt(), 2);

    QComboBox groups;
    groups.setProperty("Tag", u("记"));
    ASSERT_TRUE(FillVoucherGroupCombo(&groups, *db, true, false).ok());
    EXPECT_EQ(groups.itemText(0), u("(无)"));
    EXPECT_EQ(groups.currentText(), u("记"));
    // The exact text only.
    groups.setProperty("Tag", QStringLiteral(" 记"));
    SelectComboByTag(&groups);
    // The earlier selection is not kept when nothing matches; it falls back to the first row.
    EXPECT_EQ(groups.currentIndex(), 0);

    // An editable list keeps what was typed; a failing query keeps what was
    // added before it and says so.
    QComboBox typed;
    typed.setEditable(true);
    typed.setEditText("abc");
    ASSERT_TRUE(FillComboFromSql(&typed, *db, "SELECT FSortName, FSortID FROM TRBankChkSort ORDER BY FSortID",
                                 QString(), "FSortID", true)
                    .ok());
    EXPECT_EQ(typed.currentText(), "abc");
    // Ordered by id, the rows are b/3 and a/5, so row 1 carries 5.
    EXPECT_EQ(typed.itemData(1).toInt(), 5);
    QComboBox failing;
    failing.addItem("kept");
    EXPECT_FALSE(FillComboFromSql(&failing, *db, "SELECT nothing FROM NoSuchTable", QString(), QString(), false).ok());
    EXPECT_EQ(items(failing), QStringList{"kept"});
}

}  // namespace
}  // namespace qb::cashier
