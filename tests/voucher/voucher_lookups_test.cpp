// The voucher lookups: the account text of an entry, bank accounts, items
// and the default print format.
#include "tests/voucher/store_fixture.h"

#include "db/gloptions.h"
#include "voucher/store/set_enabled.h"
#include "voucher/store/voucher_lookups.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

// Checks what the voucher screens look up in an account set: the printed account text of an entry,
// whether an account is a bank account, whether an item exists, and which print format is the
// default. SetUp lays down known account names and one item for each of the classes 1, 2, 3 and 5,
// and the table of name cases derives from the same fixture, so its expected texts rest on those
// rows. The last test needs no account set and covers the helper that switches a control on or
// off.
class VoucherLookups : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before db is used.
        if (HasFatalFailure()) return;
        // Names of our own, whatever the preset chart calls them.
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = ? WHERE FAcctID = '1002'", {"银行存款"}).ok());
        addAccount("550101", QStringLiteral("差旅费"));
        // Makes 550101 the one account here that carries items of several classes, so its text
        // shows items and a business number; single-class accounts show neither.
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FMutiCls = 1, FCustomer = 1, FDepartment = 1, FEmployee = 1 "
                             "WHERE FAcctID = '550101'")
                        .ok());
        addAccount("990101", QStringLiteral("孤儿"));  // its parent 9901 is missing
        for (auto [cls, code, name] : {std::tuple{1, "C01", "华光公司"}, {2, "D01", "财务部"},
                                       {3, "E01", "张三"}, {5, "P01", "项目甲"}}) {
            ASSERT_TRUE(db->exec("INSERT INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (?, ?, ?, 1)",
                                 {cls, code, QString::fromUtf8(name)})
                            .ok());
        }
    }
};

struct NameCase {
    const char* name;
    const char* account;
    const char* customer;
    const char* department;
    const char* employee;
    int otherClass;
    const char* other;
    // Read character by character: 1 is the customer, 2 the department, 3 the employee and 4 the
    // item of the other class. "21" gives 财务部 and then 华光公司.
    const char* order;
    // Matters for single-class accounts, which show their code only when this and the option are
    // both on. For 550101 the option alone decides.
    bool withCodes;
    bool codesOption;  // GL_PrintAcctIdInVch
    const char* want;
    // Each character read that is not 1 to 4 beeps, once in the pass over the names and once more
    // in the pass over the codes when codes are shown. So "5" beeps twice with the option on and
    // once without, and the blank in "4 31" beeps once. In "33215" the 5 is the fifth character
    // and is never read.
    int beeps;
};

class EntryAccountNames : public VoucherLookups, public testing::WithParamInterface<NameCase> {};

TEST_P(EntryAccountNames, Table) {
    const NameCase& c = GetParam();
    // Written for every case, because the expected text depends on it.
    ASSERT_TRUE(db::SetOption("GL_PrintAcctIdInVch", Value(c.codesOption ? 1 : 0)));
    const QString text = EntryAccountFullName(*db, c.account, c.customer, c.department, c.employee, c.otherClass,
                                              c.other, "B01", QString::fromUtf8(c.order), c.withCodes);
    EXPECT_EQ(text, QString::fromUtf8(c.want));
    EXPECT_EQ(ui.beeps(), c.beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryAccountNames,
    testing::Values(
        NameCase{"single_class_path", "100201", "", "", "", 0, "", "1234", false, true, "银行存款 - 工行", 0},
        NameCase{"single_class_with_codes", "100201", "", "", "", 0, "", "1234", true, true,
                 "100201 银行存款 - 工行", 0},
        NameCase{"single_class_codes_need_the_option", "100201", "", "", "", 0, "", "1234", true, false,
                 "银行存款 - 工行", 0},
        // A single-class account shows no item and no business number.
        NameCase{"single_class_ignores_items", "1122", "C01", "", "", 0, "", "1234", false, true, "应收账款", 0},
        NameCase{"missing_account", "8888", "C01", "", "", 0, "", "1234", true, true, "", 0},
        NameCase{"missing_parent_level", "990101", "", "", "", 0, "", "", false, false, "? - 孤儿", 0},
        NameCase{"order_21_without_codes", "550101", "C01", "D01", "", 0, "", "21", false, false,
                 "管理费用 - 差旅费 - 财务部 - 华光公司 B01", 0},
        NameCase{"order_21_with_codes_option", "550101", "C01", "D01", "", 0, "", "21", false, true,
                 "550101 - D01 - C01 - 管理费用 - 差旅费 - 财务部 - 华光公司 B01", 0},
        NameCase{"missing_items_add_nothing", "550101", "C99", "D01", "E99", 0, "", "1234", false, true,
                 "550101 - D01 - 管理费用 - 差旅费 - 财务部 B01", 0},
        NameCase{"other_class_item", "550101", "C01", "", "E01", 5, "P01", "4 31", false, false,
                 "管理费用 - 差旅费 - 项目甲 - 张三 - 华光公司 B01", 1},
        NameCase{"other_class_zero_means_none", "550101", "", "", "", 0, "P01", "4", false, true,
                 "550101 - 管理费用 - 差旅费 B01", 0},
        NameCase{"bad_character_beeps_once_per_pass", "550101", "C01", "", "", 0, "", "5", false, true,
                 "550101 - 管理费用 - 差旅费 B01", 2},
        NameCase{"bad_character_without_codes_beeps_once", "550101", "C01", "", "", 0, "", "5", false, false,
                 "管理费用 - 差旅费 B01", 1},
        NameCase{"only_four_characters_count", "550101", "C01", "D01", "E01", 0, "", "33215", false, false,
                 "管理费用 - 差旅费 - 张三 - 张三 - 财务部 - 华光公司 B01", 0},
        // No order at all: code, path and number, without the items.
        NameCase{"blank_order", "550101", "C01", "D01", "", 0, "", "  ", false, true, "550101管理费用 - 差旅费 B01",
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoucherLookups, EntryOverloadReadsTheEntryFields) {
    ASSERT_TRUE(db::SetOption("GL_PrintAcctIdInVch", Value(0)));
    VoucherEntry e = entry("550101", Money(), Money());
    e.FCustID = "C01";
    e.FClsID = Value::null();
    e.FObjID = "P01";  // no class: not shown
    e.FTransID = "T9";
    EXPECT_EQ(EntryAccountFullName(*db, e, "14", false), QStringLiteral("管理费用 - 差旅费 - 华光公司 T9"));
    // With a class given, the 4 in "14" now finds P01 in class 5 and adds 项目甲 after the customer.
    e.FClsID = Value(5);
    EXPECT_EQ(EntryAccountFullName(*db, e, "14", false), QStringLiteral("管理费用 - 差旅费 - 华光公司 - 项目甲 T9"));
}

TEST_F(VoucherLookups, BankAccountsByEitherMark) {
    // Clears both marks on every account first, so the preset chart cannot decide the outcome.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FIsBankAc = 0, FBank = 0").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FIsBankAc = 1 WHERE FAcctID = '100201'").ok());
    // One mark set and the other NULL still makes a bank account: the missing value must not
    // swallow the set one.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FBank = 1, FIsBankAc = NULL WHERE FAcctID = '5501'").ok());
    EXPECT_TRUE(IsBankAccount(*db, "100201"));
    EXPECT_TRUE(IsBankAccount(*db, "5501"));
    EXPECT_FALSE(IsBankAccount(*db, "1001"));
    EXPECT_FALSE(IsBankAccount(*db, "8888"));
}

TEST_F(VoucherLookups, ItemExistsByClassAndCode) {
    EXPECT_TRUE(ItemExists(*db, 1, "C01"));
    EXPECT_TRUE(ItemExists(*db, 1, "c01"));  // codes compare without case
    // A code identifies an item only within its class; C01 is stored in class 1.
    EXPECT_FALSE(ItemExists(*db, 2, "C01"));
    // The quotes are part of the code looked up, so it matches no item.
    EXPECT_FALSE(ItemExists(*db, 1, "C01' OR '1'='1"));
}

TEST_F(VoucherLookups, DefaultPrintFormat) {
    // The print-format columns of a set whose print formats were set up.
    for (const char* column : {"FNote SMALLINT", "fType SMALLINT", "FDefaultID INTEGER"}) {
        // Adding a column that exists would fail, so those already there are skipped. The name is
        // the part before the blank: "FNote" from "FNote SMALLINT".
        if (db->columnExists("GLPrnFormat", QString::fromLatin1(column).section(' ', 0, 0))) continue;
        ASSERT_TRUE(db->exec(QStringLiteral("ALTER TABLE GLPrnFormat ADD COLUMN %1").arg(column)).ok());
    }
    ASSERT_TRUE(db->exec("DELETE FROM GLPrnFormat").ok());  // a set of an older release
    EXPECT_FALSE(SeekDefaultPrintFormat(*db, 0, -1)) << "no format yet";
    // Every row of a kind repeats the kind's default: formats 1 and 2 both name 2, and format 3 of
    // the other kind names itself.
    ASSERT_TRUE(db->exec("INSERT INTO GLPrnFormat (FNote, fType, FID, FName, FDefaultID) VALUES "
                         "(0, -1, 1, 'A', 2), (0, -1, 2, 'B', 2), (1, -1, 3, 'C', 3)")
                    .ok());
    EXPECT_EQ(SeekDefaultPrintFormat(*db, 0, -1), std::optional<std::int32_t>(2));
    EXPECT_EQ(SeekDefaultPrintFormat(*db, 1, -1), std::optional<std::int32_t>(3));
    EXPECT_FALSE(SeekDefaultPrintFormat(*db, 0, 0));
    // The default names a format that no longer exists.
    ASSERT_TRUE(db->exec("DELETE FROM GLPrnFormat WHERE FID = 2").ok());
    // Format 1 is still stored and still names 2, but it is not offered in place of the lost
    // default.
    EXPECT_FALSE(SeekDefaultPrintFormat(*db, 0, -1));
}

TEST(VoucherSetEnabled, WritesOnlyAChange) {
    QWidget parent;
    auto* box = new QLineEdit(&parent);
    int changes = 0;
    // Counts the enabled-state changes that reach the box. Returning false lets each event go on
    // to the box as usual.
    struct Counter : QObject {
        int* n;
        explicit Counter(int* n) : n(n) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::EnabledChange) ++*n;
            return false;
        }
    } counter(&changes);
    box->installEventFilter(&counter);
    SetEnabled(box, true);
    EXPECT_EQ(changes, 0);
    SetEnabled(box, false);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(changes, 1);
    SetEnabled(box, false);
    EXPECT_EQ(changes, 1);
    // Under a disabled parent the control keeps its own state.
    SetEnabled(box, true);
    parent.setEnabled(false);
    // Taken after the parent was disabled, because that also sends the box a change event, which
    // must not be counted against the call below.
    const int before = changes;
    // The box reads as disabled now only through its parent. Its own state is still enabled, so
    // there is nothing to change, and it comes back when the parent does.
    SetEnabled(box, true);
    EXPECT_EQ(changes, before);
    parent.setEnabled(true);
    EXPECT_TRUE(box->isEnabled());
    SetEnabled(nullptr, true);  // no control: nothing
}

}  // namespace
}  // namespace qb::voucher
