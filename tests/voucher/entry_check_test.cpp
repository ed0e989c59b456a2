/*
 * Drives CheckEntry over single voucher entries and pins down the code it returns, along with what
 * it writes back into the entry and its context. The fixture seeds accounts, currencies and items
 * in the database and points one EntryCheckContext at them. Tests then vary the entry or the
 * context fields between calls. Entries go in by reference and may come back changed, and the
 * off-balance flag carries over from one call to the next, so the order of calls inside a test
 * matters.
 */
#include "voucher/entry_check.h"

#include "tests/voucher/store_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using voucher::CheckEntry;
using voucher::EntryCheckContext;
using voucher::VoucherEntry;

// The parse result is unwrapped without a test, so pass only literals that Money::parse accepts.
Money M(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// The voucher store's set (CreateAccountSet, OpenAccountSet as Manager) with
// the accounts and currency the entry check cases need.
class EntryCheckTest : public VoucherStoreFixture {
protected:
    // The base SetUp has to run first, because the statements below need its database and also
    // touch account 5501, which is not added here. An UPDATE that matches no row still succeeds in
    // SQL, so a mistyped account number shows up only later, as a wrong code in some test.
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // Gives 1001 a child, which the account_with_children case relies on to get code 3.
        addAccount("100101", QStringLiteral("库存现金一"));
        addAccount("9001", QStringLiteral("表外科目"));
        addAccount("1003", QStringLiteral("美元存款"));
        addAccount("1405", QStringLiteral("库存商品"));
        addAccount("2202", QStringLiteral("应付账款"), 0, true);
        exec("UPDATE GLAcct SET FHelperCode = 'GLFY' WHERE FAcctID = '5501'");
        exec("UPDATE GLAcct SET FDC = 'C' WHERE FAcctID = '2202'");  // a payable keeps a credit balance
        exec("UPDATE GLAcct SET FGroup = 600 WHERE FAcctID = '9001'");
        exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID = '1003'");
        exec("UPDATE GLAcct SET FQtyAux = 1 WHERE FAcctID = '1405'");
        exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', '美元', '*', 6.8, 6.8)");
        // C001 is live and C002 carries FDeleted = 1. The item cases expect C002 to be refused
        // with 6, the same code as C099, which has no row at all.
        exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FDetail) VALUES (1, 'C001', '甲', 0, 1)");
        exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FDetail) VALUES (1, 'C002', '乙', 1, 1)");
        context.db = db;
        context.entryCount = 2;
        // CheckEntry writes through this pointer, so a test can read the flag back and a later
        // call sees what an earlier one left.
        context.offBalanceVoucher = &offBalance;
        context.voucher = {voucher::VoucherMode::New, 0, QString(), 0};
    }
    // ASSERT_TRUE needs a void function and leaves only this helper: a failed statement marks the
    // test as failed, but the caller carries on with its next line.
    void exec(const char* sql) {
        auto r = db->exec(QString::fromUtf8(sql));
        ASSERT_TRUE(r.ok()) << sql << ": " << r.error().text.toStdString();
    }
    // The foreign amount is fixed at 100, so at the default rate of 6.8 the debit that agrees is
    // 680.00.
    static VoucherEntry usd(const char* debit, double rate = 6.8) {
        VoucherEntry e = entry("1003", M(debit), {});
        e.FCyID = "USD";
        e.FExchRate = rate;
        e.FFcyAmt = Money::units(100);
        return e;
    }
    // 3 x 33.33 = 99.99, so a debit of 100 is one cent off and 100.02 is three cents off.
    static VoucherEntry stock(const char* debit) {
        VoucherEntry e = entry("1405", M(debit), {});
        e.FQty = 3.0;
        e.FPrice = M("33.33");
        return e;
    }

    EntryCheckContext context;
    bool offBalance = false;
};

// One table row. The entry is built by a function rather than stored, so every check gets a fresh
// one that CheckEntry is free to modify.
struct CheckCase {
    const char* name;
    std::function<VoucherEntry()> make;
    int code;
    const char* account = nullptr;  // the entry's account afterwards, when it matters
};

TEST_F(EntryCheckTest, CodesOfSingleEntries) {
    const Money hundred = Money::units(100);
    // The lambdas capture by reference, so they must run while this test body is alive. An amount
    // also passes when it converts back to the foreign amount: 680.01 / 6.8 rounds to 100.00 and
    // gives 0, while 681 / 6.8 rounds to 100.15 and gives -1. The 2202 row with neither amount nor
    // business number expects 7, so zero amounts take precedence over the blank number's -3.
    const std::vector<CheckCase> cases = {
        {"valid", [&] { return entry("5501", hundred, {}); }, 0},
        {"blank_account", [&] { return entry("  ", hundred, {}); }, 1},
        {"unknown_account", [&] { return entry("7777", hundred, {}); }, 2},
        {"helper_code_becomes_its_account", [&] { return entry(" glfy ", hundred, {}); }, 0, "5501"},
        {"account_with_children", [&] { return entry("1001", hundred, {}); }, 3},
        {"zero_amounts_typed", [&] { return entry("5501", {}, {}); }, 7},
        {"zero_amounts_payroll_entry", [&] { auto e = entry("5501", {}, {}); e.FModule = "PA"; return e; }, 0},
        {"both_sides", [&] { return entry("5501", hundred, hundred); }, 8},
        {"unknown_currency", [&] { auto e = entry("5501", hundred, {}); e.FCyID = "EUR"; return e; }, 9},
        {"currency_the_account_does_not_keep", [&] { auto e = usd("680"); e.FAcctID = "5501"; return e; }, 10},
        {"usd_exact", [&] { return usd("680.00"); }, 0},
        {"usd_a_cent_off_converts_back", [&] { return usd("680.01"); }, 0},
        {"usd_disagrees", [&] { return usd("681"); }, -1},
        {"usd_rate_zero", [&] { return usd("680", 0); }, 11},
        {"usd_lower_case_code", [&] { auto e = usd("680"); e.FCyID = " usd "; return e; }, 0},
        {"item_class_blank_item", [&] { return entry("1122", hundred, {}); }, 5},
        {"item_of_class", [&] { auto e = entry("1122", hundred, {}); e.FClsID = 1; e.FObjID = "C001"; e.FTransID = "N1"; return e; }, 0},
        {"item_of_class_business_number_blank", [&] { auto e = entry("1122", hundred, {}); e.FClsID = 1; e.FObjID = "C001"; return e; }, -3},
        {"item_deleted", [&] { auto e = entry("1122", hundred, {}); e.FClsID = 1; e.FObjID = "C002"; return e; }, 6},
        {"item_missing", [&] { auto e = entry("1122", hundred, {}); e.FClsID = 1; e.FObjID = "C099"; return e; }, 6},
        {"business_number_blank", [&] { return entry("2202", {}, hundred); }, -3},
        {"business_number_star", [&] { auto e = entry("2202", {}, hundred); e.FTransID = "**"; return e; }, 27},
        {"business_number_quote", [&] { auto e = entry("2202", {}, hundred); e.FTransID = "A'1"; return e; }, 28},
        {"business_number_blank_then_zero_amounts", [&] { return entry("2202", {}, {}); }, 7},
        {"quantity_times_price_within_a_cent", [&] { return stock("100"); }, 0},
        {"quantity_times_price_differs", [&] { return stock("100.02"); }, -2},
        {"quantity_missing", [&] { auto e = stock("100"); e.FQty = Value::null(); return e; }, 12},
        {"price_missing", [&] { auto e = stock("100"); e.FPrice = Value(QString()); return e; }, 13},
    };
    for (const CheckCase& c : cases) {
        VoucherEntry e = c.make();
        const auto result = CheckEntry(context, 0, e);
        EXPECT_EQ(result.code, c.code) << c.name;
        // The code is also kept on the entry itself and must match the returned one, for success
        // as well as failure.
        EXPECT_EQ(e.checkCode, c.code) << c.name;
        if (c.account) {
            EXPECT_EQ(e.FAcctID, QString::fromLatin1(c.account)) << c.name;
        }
    }
}

TEST_F(EntryCheckTest, WholeUnitSetsAgreeOnRoundedAmounts) {
    // Takes effect because context.needDecimal is still unset; once set, it overrides this
    // preference.
    setPref("FVchNeedDecimal", false);
    VoucherEntry e = usd("683", 6.8275);  // 682.75 rounds to 683
    EXPECT_EQ(CheckEntry(context, 0, e).code, 0);
    e = usd("682", 6.8275);  // 682 / 6.8275 = 99.89 -> 100 too
    EXPECT_EQ(CheckEntry(context, 0, e).code, 0);
    // Neither direction agrees: 682.75 rounds to 683, not 690, and 690 / 6.8275 = 101.06 rounds to
    // 101, not 100.
    e = usd("690", 6.8275);
    EXPECT_EQ(CheckEntry(context, 0, e).code, -1);
    context.needDecimal = true;  // the window's own reading wins
    // With cents kept, the entry accepted above now fails: 683 is not 682.75, and 683 / 6.8275
    // gives 100.04 instead of 100.00.
    e = usd("683", 6.8275);
    EXPECT_EQ(CheckEntry(context, 0, e).code, -1);

    // A half rounds away from zero on both sides, as the writer stores it:
    // 21 / 2 = 10.5 -> 11 and its red-ink reversal -21 / 2 = -10.5 -> -11.
    context.needDecimal.reset();
    // FOper '/' divides the foreign amount by the rate, where the '*' of USD multiplies.
    exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('HKD', '港币', '/', 2, 2)");
    // Converting back cannot rescue these entries, since 11 x 2 = 22 and not 21. Code 0 therefore
    // depends on the half being rounded away from zero for both signs.
    for (const int sign : {1, -1}) {
        e = entry("1003", Money::units(11 * sign), {});
        e.FCyID = "HKD";
        e.FExchRate = 2;
        e.FFcyAmt = Money::units(21 * sign);
        EXPECT_EQ(CheckEntry(context, 0, e).code, 0) << sign;
    }
}

TEST_F(EntryCheckTest, OffBalanceAccountsAreNotMixedWithBalanceSheetAccounts) {
    VoucherEntry first = entry("9001", Money::units(5), {});
    // As the voucher's sole entry, entry 0 decides the flag; the calls for entry 1 below are
    // judged against it.
    context.entryCount = 1;
    EXPECT_EQ(CheckEntry(context, 0, first).code, 0);
    EXPECT_TRUE(offBalance);
    VoucherEntry second = entry("5501", {}, Money::units(5));
    context.entryCount = 2;
    EXPECT_EQ(CheckEntry(context, 1, second).code, 38);
    VoucherEntry third = entry("9001", {}, Money::units(5));
    EXPECT_EQ(CheckEntry(context, 1, third).code, 0);

    // A balance-sheet first entry refuses an off-balance second one.
    context.entryCount = 1;
    // Checking a sole balance-sheet entry turns the flag back to false, so the roles are now
    // reversed and the 9001 entry accepted earlier gets 38.
    EXPECT_EQ(CheckEntry(context, 0, second).code, 0);
    EXPECT_FALSE(offBalance);
    context.entryCount = 2;
    EXPECT_EQ(CheckEntry(context, 1, first).code, 38);
}

TEST_F(EntryCheckTest, QuantityIsNotComparedWhileItIsTyped) {
    VoucherEntry e = stock("100.02");
    // The same entry gives -2 in the case table, where the comparison is left on.
    context.compareQuantity = false;
    EXPECT_EQ(CheckEntry(context, 0, e).code, 0);
}

TEST_F(EntryCheckTest, TotalsPastTheLimit) {
    VoucherEntry e = entry("5501", Money::units(1), {});
    // The entry's own 1.00 would carry this total past the limit, yet the code is 0: the total is
    // judged as the caller supplies it, without adding the entry.
    context.debitTotal = *Money::parse("9999999999999.99");
    EXPECT_EQ(CheckEntry(context, 0, e).code, 0);
    context.debitTotal = *Money::parse("10000000000000.00");
    EXPECT_EQ(CheckEntry(context, 0, e).code, 20);
    // Cleared so that code 21 can come only from the credit total. That total is negative, which
    // shows that the limit applies to the size of the amount, whatever its sign.
    context.debitTotal = {};
    context.creditTotal = *Money::parse("-10000000000000.00");
    EXPECT_EQ(CheckEntry(context, 0, e).code, 21);
}

// A business number already stored warns only on the side that opens an
// item; a payment or collection against it asks nothing.
TEST_F(EntryCheckTest, BusinessNumberAlreadyStoredWarnsWithItsMessage) {
    auto h = header("记", 0);
    std::vector<VoucherEntry> stored = {entry("5501", Money::units(10), {}), entry("2202", {}, Money::units(10))};
    stored[1].FTransID = "B-7";
    ASSERT_EQ(save(voucher::VoucherMode::New, h, stored), 0) << ui.prompts().join("|").toStdString();
    // The stored voucher's number is read back rather than assumed, as the edit case below has to
    // name exactly this voucher.
    const auto key = *db->scalar("SELECT FNum FROM GLVch WHERE FTransID = 'B-7'");

    // 2202 keeps a credit balance, so a credit is the side that opens an item and triggers the
    // warning.
    VoucherEntry e = entry("2202", {}, Money::units(3));
    e.FTransID = "B-7";
    auto result = CheckEntry(context, 1, e);
    EXPECT_EQ(result.code, -5);
    EXPECT_EQ(result.preparedMessage, QString::fromUtf8("警告：往来业务编号“B-7”已存在，是否继续？"));

    // A payment names the existing item: a debit of the payable asks nothing.
    VoucherEntry paid = entry("2202", Money::units(3), {});
    paid.FTransID = "B-7";
    result = CheckEntry(context, 1, paid);
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.preparedMessage.isEmpty());

    // Editing the voucher that carries it: its own entry does not count.
    context.voucher = {voucher::VoucherMode::Edit, 1, QStringLiteral("记"), int(key.toInt())};
    // The same credit entry that gave -5 above passes once the context names the voucher holding
    // B-7.
    result = CheckEntry(context, 1, e);
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.preparedMessage.isEmpty());
}

TEST_F(EntryCheckTest, WarningLimitCombinesOnlyWithQuantityWarning) {
    QStringList walked;
    // The hook is set through a free function, not through the context, and holds a reference to
    // the local walked. It has to be removed before this test ends.
    voucher::SetEntryWarningCheck([&walked](const EntryCheckContext&, int, const VoucherEntry&,
                                            const QString& account, int level, QString& text) {
        walked << QStringLiteral("%1@%2").arg(account).arg(level);
        if (account == QLatin1String("1405") || account == QLatin1String("1001")) {
            text = QStringLiteral("超出预警");
            return -7;
        }
        return 0;
    });
    context.accountWarningsOn = true;
    addAccount("10010101", QStringLiteral("现金明细"));
    // The middle account loses its row, yet the walk below still reports 100101, so the ancestors
    // come from cutting the account code by level lengths and not from finding rows.
    exec("DELETE FROM GLAcct WHERE FAcctID = '100101'");  // 1001 > 10010101 with levels 4/2/2
    VoucherEntry deep = entry("10010101", Money::units(1), {});
    auto result = CheckEntry(context, 0, deep);
    // The hook answers 0 for 10010101 and 100101 and -7 only for 1001, so a warning on an ancestor
    // reaches the entry's result.
    EXPECT_EQ(result.code, -7);
    EXPECT_EQ(result.warningText, QStringLiteral("超出预警"));
    EXPECT_EQ(walked, QStringList({"10010101@0", "100101@1", "1001@2"}));

    VoucherEntry e = stock("100.02");
    // The quantity mismatch alone would be -2 and the hook alone -7; together they are reported as
    // -9.
    EXPECT_EQ(CheckEntry(context, 0, e).code, -9);
    e = stock("100");
    // 100 is within a cent of 99.99, so only the hook's warning remains.
    EXPECT_EQ(CheckEntry(context, 0, e).code, -7);
    context.accountWarningsOn = false;  // the tool is off: no walk
    walked.clear();
    EXPECT_EQ(CheckEntry(context, 0, e).code, 0);
    EXPECT_TRUE(walked.isEmpty());
    // Removes the hook, which would otherwise keep a reference to a destroyed list.
    voucher::SetEntryWarningCheck({});
}

TEST_F(EntryCheckTest, SettlementFieldsOnlyOnBankAccounts) {
    exec("UPDATE GLAcct SET FBank = 1 WHERE FAcctID = '100201'");
    VoucherEntry bank = entry("100201", Money::units(1), {});
    bank.FSettleCode = "01";
    bank.FSettleNo = "123";
    EXPECT_EQ(CheckEntry(context, 0, bank).code, 0);
    EXPECT_EQ(bank.FSettleNo, "123");
    VoucherEntry other = entry("5501", Money::units(1), {});
    other.FSettleCode = "01";
    other.FSettleNo = "123";
    // Settlement data on an account without FBank is no error: the code is 0 and both fields are
    // emptied in the caller's entry.
    EXPECT_EQ(CheckEntry(context, 0, other).code, 0);
    EXPECT_TRUE(other.FSettleCode.isEmpty());
    EXPECT_TRUE(other.FSettleNo.isEmpty());
}

}  // namespace
}  // namespace qb::test
