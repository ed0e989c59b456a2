// Written-off marking: the automatic write-off over vouchers posted through
// RunPosting and opening rows saved through the opening editor's store, the
// item pass of the other modes, the key lock, and the rollback of a failing
// run.
#include "tests/contacts/contacts_fixture.h"

#include "admin/key_lock.h"
#include "contacts/openitems/contact_balances.h"
#include "contacts/openitems/statement_builder.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::contacts {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class Marking : public test::ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        receivableCustomers();
    }
    // The marks of the 1122 lines of the vouchers, in voucher order.
    std::vector<bool> marks(std::initializer_list<int> numbers) {
        std::vector<bool> out;
        for (int n : numbers)
            out.push_back(count("SELECT COALESCE(FDue, 0) FROM GLVch WHERE FNum = ? AND FAcctID = '1122'", {n}) != 0);
        return out;
    }
    Result<bool> autoWriteOff() { return RunAutomaticWriteOff(*db); }
};

// A business walked in date order marks every line up to each zero point.
TEST_F(Marking, ZeroPointsMarkTheLinesBeforeThem) {
    struct Case {
        const char* name;
        std::vector<double> amounts;  // + debit, - credit, one voucher each, day by day
        std::vector<bool> want;
    };
    const Case cases[] = {
        {"settled then reopened", {100, -40, -60, 30}, {true, true, true, false}},
        {"never settled", {100, -40}, {false, false}},
        {"two zero points", {500, -500, 300, -300}, {true, true, true, true}},
    };
    int number = 1;
    for (const Case& c : cases) {
        const QString trans = QString::fromLatin1(c.name).left(12);
        std::vector<int> numbers;
        int day = 1;
        for (double a : c.amounts) {
            voucher(1, number, day++, {{"1122", a > 0 ? a : 0, a < 0 ? -a : 0, trans, "001"}});
            numbers.push_back(number++);
        }
        post(1);
        ASSERT_TRUE(autoWriteOff().valueOr(false)) << c.name;
        std::vector<bool> got;
        for (int n : numbers)
            got.push_back(marks({n}).front());
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST_F(Marking, OpeningBalanceAndVoucherCreditSettleTogether) {
    opening("1122", "001", "T1", QDate(2023, 12, 20), 1, 0, 0, 500, u("    (余额)"));
    voucher(1, 1, 5, {{"1122", 0, 500, "T1", "001"}});
    post(1);
    ASSERT_TRUE(autoWriteOff().valueOr(false));
    EXPECT_TRUE(transDue("T1", QDate(2023, 12, 20), 1));
    EXPECT_EQ(marks({1}), std::vector<bool>{true});
}

TEST_F(Marking, BusinessesOfOtherCustomersOrCaseDoNotMix) {
    // The same number on two customers never offsets; "ab1" and "AB1" are one business.
    voucher(1, 1, 1, {{"1122", 100, 0, "ab1", "001"}});
    voucher(1, 2, 2, {{"1122", 0, 100, "AB1", "001"}});
    voucher(1, 3, 3, {{"1122", 70, 0, "X", "001"}});
    voucher(1, 4, 4, {{"1122", 0, 70, "X", "002"}});
    post(1);
    ASSERT_TRUE(autoWriteOff().valueOr(false));
    EXPECT_EQ(marks({1, 2, 3, 4}), (std::vector<bool>{true, true, false, false}));
}

TEST_F(Marking, HandSetFlagsStayWhenTheBusinessNeverSettles) {
    voucher(1, 1, 1, {{"1122", 100, 0, "T1", "001"}});
    voucher(1, 2, 2, {{"1122", 0, 30, "T1", "001"}});
    post(1);
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDue = 1 WHERE FNum = 2 AND FAcctID = '1122'").ok());
    ASSERT_TRUE(autoWriteOff().valueOr(false));
    EXPECT_EQ(marks({1, 2}), (std::vector<bool>{false, true}));
}

TEST_F(Marking, EntriesOfOneVoucherCloseUpToTheClosingEntry) {
    // Entry 0 debits and entry 2 credits the business; entry 3 stays open.
    voucher(1, 1, 1, {{"1122", 100, 0, "T1", "001"}, {"1001", 0, 100}, {"1122", 0, 100, "T1", "001"},
                      {"1122", 25, 0, "T1", "001"}});
    post(1);
    ASSERT_TRUE(autoWriteOff().valueOr(false));
    EXPECT_TRUE(vchDue(1, 1, 0));
    EXPECT_TRUE(vchDue(1, 1, 2));
    EXPECT_FALSE(vchDue(1, 1, 3));
}

TEST_F(Marking, AnOpeningRowClosingOnASerialLeavesALaterVoucherOfThatSerialOpen) {
    voucher(1, 1, 10, {{"1122", 60, 0, "T1", "001"}});
    post(1);
    const int serial = int(count("SELECT FSerialNum FROM GLVch WHERE FNum = 1 AND FEntryID = 0"));
    // The business closes on an opening row dated before the voucher and
    // carrying the voucher's serial number.
    opening("1122", "001", "T1", QDate(2023, 12, 1), serial + 1, 100, 0, 100);
    opening("1122", "001", "T1", QDate(2023, 12, 2), serial, 0, 100, -100);
    ASSERT_TRUE(autoWriteOff().valueOr(false));
    EXPECT_TRUE(transDue("T1", QDate(2023, 12, 1), serial + 1));
    EXPECT_TRUE(transDue("T1", QDate(2023, 12, 2), serial));
    EXPECT_FALSE(vchDue(1, 1, 0)) << "a later line of the same serial";
}

TEST_F(Marking, AForeignLineCountsItsForeignAmount) {
    dollar();
    openItemAccount("1123", u("外币应收"), "D", 1, "USD");
    voucher(1, 1, 1, {L("1123", 700, 0, "F1", "001").foreign("USD", 100)});
    voucher(1, 2, 2, {L("1123", 0, 714, "F1", "001").foreign("USD", 100)});  // another rate, same dollars
    post(1);
    ASSERT_TRUE(autoWriteOff().valueOr(false));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FAcctID = '1123' AND FDue <> 0"), 2);
}

// Unposted and voided lines neither count nor are marked: a line posted
// after the run still stands open in its business.
TEST_F(Marking, UnpostedAndVoidedLinesAreNeverMarked) {
    voucher(1, 1, 1, {{"1122", 100, 0, "T1", "001"}});
    voucher(1, 2, 3, {{"1122", 0, 100, "T1", "001"}});
    post(1);
    voucher(1, 3, 2, {{"1122", 50, 0, "T1", "001"}});  // unposted, dated between
    voucher(1, 4, 2, {{"1122", 70, 0, "T1", "001"}});  // voided, dated between
    voucher(1, 5, 4, {{"1122", 0, 40, "T1", "001"}});  // unposted, after
    ASSERT_TRUE(voucher::DeleteVoucher(*db, 1, QStringLiteral("记"), 4, true, false, true, false));
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 4 AND FDeleted <> 0"), 2);
    ASSERT_TRUE(autoWriteOff().valueOr(false));
    EXPECT_EQ(marks({1, 2, 3, 4, 5}), (std::vector<bool>{true, true, false, false, false}));

    // Posted later, the 50 is what the business stands at: another run
    // marks nothing and the statement of open lines shows it.
    post(1);
    ASSERT_TRUE(autoWriteOff().valueOr(false));
    EXPECT_EQ(marks({1, 2, 3, 4, 5}), (std::vector<bool>{true, true, false, false, false}));
    StatementFilter f;
    f.closeDate = QDate(2024, 12, 31);
    f.includeDue = false;
    f.subtotals = false;
    ASSERT_TRUE(BuildContactStatement(*db, *temp, 7, f).ok());
    EXPECT_EQ(temp->scalar("SELECT FBal FROM GLShowTrans WHERE FUID = 7 AND FCustID = '001' AND FDate IS NULL")
                  ->toMoney(),
              Money::units(10));
}

// The item pass sets flags on the lines its balance was made of and
// clears them on every line of the period.
TEST_F(Marking, TheItemPassSetsNoFlagOnAnUnpostedLine) {
    opening("1122", "001", "", QDate(2023, 12, 31), 1, 0, 0, 300, u("    (余额)"));
    voucher(1, 1, 5, {{"1122", 0, 300, "", "001"}});
    post(1);
    voucher(1, 2, 6, {{"1122", 40, 0, "", "001"}});  // unposted
    ASSERT_TRUE(BuildContactBalances(*db, -1, 2, true, false).ok());
    EXPECT_TRUE(transDue("*", QDate(2023, 12, 31), 1));
    EXPECT_EQ(marks({1, 2}), (std::vector<bool>{true, false}));
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDue = 1 WHERE FNum = 2 AND FAcctID = '1122'").ok());
    ASSERT_TRUE(BuildContactBalances(*db, -1, 9, true, false).ok());
    EXPECT_EQ(marks({1, 2}), (std::vector<bool>{false, false}));
}

TEST_F(Marking, ItemPassDecidesOnTheLinesWithoutBusinessNumber) {
    // Customer 001: lines without number net to 0; customer 002: they do not.
    opening("1122", "001", "", QDate(2023, 12, 31), 1, 0, 0, 300, u("    (余额)"));
    opening("1122", "002", "", QDate(2023, 12, 31), 1, 0, 0, 200, u("    (余额)"));
    voucher(1, 1, 5, {{"1122", 0, 300, "", "001"}});
    voucher(1, 2, 6, {{"1122", 0, 50, "", "002"}});
    voucher(1, 3, 7, {{"1122", 10, 0, "N9", "002"}});  // a numbered line: never touched by the pass
    post(1);
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDue = 1 WHERE FNum = 3 AND FAcctID = '1122'").ok());
    auto flags = [&] {
        return std::vector<bool>{transDue("*", QDate(2023, 12, 31), 1) &&
                                     count("SELECT FDue FROM GLTrans WHERE FCustID = '001'") != 0,
                                 count("SELECT FDue FROM GLTrans WHERE FCustID = '002'") != 0,
                                 marks({1}).front(), marks({2}).front(), marks({3}).front()};
    };
    ASSERT_TRUE(BuildContactBalances(*db, -1, 2, true, false).ok());
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true, false, true}));
    ASSERT_TRUE(db->exec("UPDATE GLTrans SET FDue = 1 WHERE FCustID = '002'").ok());
    ASSERT_TRUE(BuildContactBalances(*db, -1, 1, true, false).ok());  // clears where not 0
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true, false, true}));
    ASSERT_TRUE(BuildContactBalances(*db, -1, 9, true, false).ok());  // clears every "*" line
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, false, true}));
    // Period 2 only: the voucher lines of period 1 are outside the pass.
    ASSERT_TRUE(BuildContactBalances(*db, 2, 2, true, false).ok());
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(Marking, TheKeyLockOfAnotherWorkstationStopsTheRun) {
    voucher(1, 1, 1, {{"1122", 100, 0, "T1", "001"}});
    voucher(1, 2, 2, {{"1122", 0, 100, "T1", "001"}});
    post(1);
    auto other = Db::open(file);
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE((*other)->exec("UPDATE GLOptions SET LongNumVal = 1, TextVal = 'other' WHERE OptionName = "
                               "'SYS_KeyLock'")
                    .ok());
    ui.clearRecords();
    auto r = autoWriteOff();
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(*r);
    EXPECT_EQ(ui.prompts(), QStringList{u(admin::kKeyLockHeldText)});
    EXPECT_EQ(marks({1, 2}), (std::vector<bool>{false, false}));
    ASSERT_TRUE((*other)->exec("UPDATE GLOptions SET LongNumVal = 0, TextVal = NULL WHERE OptionName = "
                               "'SYS_KeyLock'")
                    .ok());
    EXPECT_TRUE(autoWriteOff().valueOr(false));
    EXPECT_EQ(marks({1, 2}), (std::vector<bool>{true, true}));
}

TEST_F(Marking, AFailingUpdateRollsBackEveryFlagOfTheRun) {
    for (int n = 1; n <= 4; n += 2) {
        voucher(1, n, n, {{"1122", 100, 0, QStringLiteral("T%1").arg(n), "001"}});
        voucher(1, n + 1, n + 1, {{"1122", 0, 100, QStringLiteral("T%1").arg(n), "001"}});
    }
    post(1);
    // The walk reads, then each zero point writes two flags; the fourth write fails.
    db->injectFailure(SQLITE_FULL, 6);
    auto r = BuildContactBalances(*db, -1, 0, false, false);
    EXPECT_FALSE(r.ok());
    db->injectFailure(0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FDue <> 0"), 0);
    EXPECT_TRUE(BuildContactBalances(*db, -1, 0, false, false).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FDue <> 0"), 4);
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
}

}  // namespace
}  // namespace qb::contacts
