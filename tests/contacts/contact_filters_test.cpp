// The rules of the contact filters: which accounts each OK accepts, the
// currencies and item classes an account offers, and the due-item filter's
// currency lock on a detail account of one currency.
#include "tests/contacts/contacts_fixture.h"

#include "basedata/account_lists.h"
#include "basedata/account_maintenance.h"
#include "contacts/openitems/contact_filters.h"
#include "contacts/openitems/dlgTTDueFilter.h"
#include "contacts/openitems/dlgTTFilter.h"
#include "contacts/openitems/statement_builder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Four accounts that differ in what the filters look at: the parent 1199 and, under it, 119901
// (RMB, customers), 119902 (USD, customers) and 119903 (no item class, no open items). Changing a
// sub-account also changes the currency lists expected of 1199.
class ContactFilters : public test::ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        dollar();
        // Inserted by hand because openItemAccount() writes FDetail 1, and 1199 has to be a
        // parent.
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FTrans) VALUES "
                             "('1199', ?, 1, 0, 'D', 1)",
                             {u("其他往来")})
                        .ok());
        openItemAccount("119901", u("甲"), "D", 1);
        openItemAccount("119902", u("乙"), "D", 1, "USD");
        openItemAccount("119903", u("丙"), "D", 0);
        // openItemAccount() sets FTrans to 1 whatever the class, so it is switched off afterwards.
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FTrans = 0 WHERE FAcctID = '119903'").ok());
        customer("001", u("华光"));
    }
    // An entry without a code is shown by its name, which is how the composite currency row
    // appears in the expected lists.
    QStringList codes(const std::vector<db::CodedEntry>& entries) {
        QStringList out;
        for (const db::CodedEntry& e : entries)
            out << (e.code.isEmpty() ? e.name : e.code);
        return out;
    }
};

TEST_F(ContactFilters, WhichAccountsEachOkAccepts) {
    struct Case {
        const char* acct;
        const char* statement;  // "" accepted
        const char* due;        // "" accepted (class 1, item 001 given where asked)
    };
    // 1199 is where the two checks part: a statement may be drawn for a parent, while the due
    // filter wants a detail account. 119903 exists but fails both, since its FTrans is 0.
    const Case cases[] = {
        {"", "", "科目代码不能为空！"},
        {"1199", "", "科目“1199”不是最明细科目！"},
        {"119901", "", ""},
        {"119903", "科目“119903”没有下设往来业务核算！", "科目“119903”没有下设往来业务核算！"},
        {"9999", "科目“9999”不存在！", "科目“9999”不存在！"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckStatementAccount(*db, u(c.acct)), u(c.statement)) << c.acct;
        const auto due = CheckDueFilter(*db, u(c.acct), 1, QStringLiteral("001"));
        // No value means accepted; it becomes a null QString, which compares equal to the empty
        // text in the table.
        EXPECT_EQ(due ? due->message : QString(), u(c.due)) << c.acct;
    }
    // With a class: one must be chosen, and an item of it given.
    EXPECT_EQ(CheckDueFilter(*db, "119901", 0, "001")->message, u("请选择核算项目类别。"));
    EXPECT_EQ(CheckDueFilter(*db, "119901", 1, "")->message, u("核算项目代码不能为空！"));
    EXPECT_EQ(CheckDueFilter(*db, "119901", 1, "009")->message, u("核算项目“009”不存在！"));
    // Without any item class: neither class nor item is asked for.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FTrans = 1 WHERE FAcctID = '119903'").ok());
    // FTrans is now 1 and the account has no class, so class 0 and an empty item pass, where
    // 119901 was refused for either.
    EXPECT_FALSE(CheckDueFilter(*db, "119903", 0, ""));
}

TEST_F(ContactFilters, CurrenciesAndClassesOfAnAccount) {
    auto entries = [&](const char* acct, bool composite) {
        auto r = basedata::AccountCurrencyEntries(*db, u(acct), QStringLiteral("RMB"), composite);
        EXPECT_TRUE(r.ok());
        return codes(*r);
    };
    EXPECT_EQ(entries("119901", false), QStringList{"RMB"});
    EXPECT_EQ(entries("119902", true), (QStringList{"USD", u("(综合本位币)")}));
    // A parent answers from its sub-accounts: 119902 brings USD, the other two RMB. Once 119902 is
    // deleted below, RMB alone is left and even composite = true adds no further row.
    EXPECT_EQ(entries("1199", false), (QStringList{"USD", "RMB"}));  // reverse code order
    ASSERT_TRUE(db->exec("DELETE FROM GLAcct WHERE FAcctID = '119902'").ok());
    EXPECT_EQ(entries("1199", true), QStringList{"RMB"});
    EXPECT_TRUE(entries("9999", false).isEmpty());

    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLCls (FClsID, FClsName) VALUES (7, ?)", {u("项目")}).ok());
    // FClsID moves from 1 to 7 while FCustomer stays set, so class 1 now comes from the customer
    // flag and class 7 from FClsID.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FClsID = 7, FCustomer = 1 WHERE FAcctID = '119901'").ok());
    const basedata::ItemClassChoice c = basedata::AccountItemClassEntries(*db, "119901");
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(codes(c.entries), (QStringList{"1", "7"}));
    EXPECT_EQ(c.entries[1].name, u("项目"));
    EXPECT_FALSE(basedata::AccountItemClassEntries(*db, "119903").enabled);
}

TEST_F(ContactFilters, ADetailAccountOfOneCurrencyLocksTheCurrency) {
    dlgTTDueFilter due;
    // Keys arrive one by one, so the box passes through 1199, an existing parent, before it reads
    // 119902; the lock must follow the last text.
    QTest::keyClicks(due.txtAcctID, QStringLiteral("119902"));
    EXPECT_EQ(due.currency(), "USD");
    EXPECT_FALSE(due.lstCy->isEnabled());
    EXPECT_TRUE(due.lstCls->isEnabled());
    EXPECT_EQ(due.lstCls->currentText(), u("往来单位"));

    dlgTTFilter statement;
    QTest::keyClicks(statement.txtAcctID, QStringLiteral("119902"));
    EXPECT_EQ(statement.filter().currency, "USD");
    EXPECT_FALSE(statement.lstCy->isEnabled());
    // A parent leaves the currency free.
    statement.txtAcctID->clear();
    QTest::keyClicks(statement.txtAcctID, QStringLiteral("1199"));
    EXPECT_TRUE(statement.lstCy->isEnabled());
}

TEST_F(ContactFilters, AParentAccountsStatementTakesTheItemsOfItsSubAccounts) {
    // 1291 made as the chart editor makes it, without items of its own; its
    // sub-accounts keep customers (129101) and no item (129102).
    basedata::AccountRecord parent;
    parent.code = QStringLiteral("1291");
    parent.name = u("其他应收");
    parent.group = 101;
    // A copy of the parent, as withoutItems is a copy of this one: group 101 carries over, and the
    // two sub-accounts differ in code, name and class alone.
    basedata::AccountRecord withCustomers = parent;
    withCustomers.code = QStringLiteral("129101");
    withCustomers.name = u("单位");
    withCustomers.classId = 1;
    withCustomers.trans = true;
    basedata::AccountRecord withoutItems = withCustomers;
    withoutItems.code = QStringLiteral("129102");
    withoutItems.name = u("其他");
    withoutItems.classId = 0;
    for (const basedata::AccountRecord& a : {parent, withCustomers, withoutItems}) {
        const auto added = basedata::AddAccount(*db, a);
        ASSERT_TRUE(added.ok()) << a.code.toStdString() << " " << added.error().text.toStdString();
    }
    // The debits come to 150 and nothing is credited, so voucher() adds a cash line of 150 on the
    // credit side. Customer 001 comes from SetUp().
    voucher(1, 1, 1, {L("129101", 100, 0, "A", "001"), L("129102", 50, 0, "B")});
    post(1);

    dlgTTFilter statement;
    QTest::keyClicks(statement.txtAcctID, QStringLiteral("1291"));
    EXPECT_TRUE(statement.lstCls->isEnabled());
    StatementFilter f = statement.filter();
    EXPECT_EQ(f.itemClass, 0);  // (全部)
    f.closeDate = QDate(2024, 1, 31);
    ASSERT_TRUE(BuildContactStatement(*db, *temp, 77, f).ok());
    // The inner ORDER BY settles the order in which rows reach GROUP_CONCAT; the line without a
    // customer shows * as its FCustID.
    auto items = temp->scalar("SELECT GROUP_CONCAT(FAcctID || '/' || FCustID, ' ') FROM (SELECT FAcctID, FCustID "
                              "FROM GLTransBal WHERE FUID = 77 ORDER BY FAcctID)");
    ASSERT_TRUE(items.ok());
    EXPECT_EQ(items->toText(), "129101/001 129102/*");

    // A detail account without items still offers only lines without any.
    statement.txtAcctID->clear();
    QTest::keyClicks(statement.txtAcctID, QStringLiteral("129102"));
    EXPECT_FALSE(statement.lstCls->isEnabled());
    EXPECT_EQ(statement.filter().itemClass, -1);  // (无)
}

}  // namespace
}  // namespace qb::contacts
