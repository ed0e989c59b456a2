// The contact statement builder: runs, subtotals and totals in both orders,
// the first line of a run, summaries taken from earlier entries, which
// lines and items are listed, the serial past opening rows, and ESC.
#include "tests/contacts/contacts_fixture.h"

#include "contacts/openitems/statement_builder.h"
#include "platform/sql/db.h"

#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

struct Row {
    int row;
    QString exp;
    double debit, credit, bal;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.row << " " << r.exp.toStdString() << " " << r.debit << "/" << r.credit << "/" << r.bal
              << "}";
}

class Statement : public test::ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        receivableCustomers();
    }
    StatementFilter filter() const {
        StatementFilter f;
        f.closeDate = QDate(2024, 12, 31);
        return f;
    }
    Result<StatementBuild> build(const StatementFilter& f) { return BuildContactStatement(*db, *temp, 7, f); }
    // The statement rows of one customer's item (RMB), in row order; line
    // rows show their summary.
    std::vector<Row> rows(const QString& cust = QStringLiteral("001"), const QString& cy = QStringLiteral("RMB")) {
        std::vector<Row> out;
        auto q = temp->prepare("SELECT FRow, FExp, FDebit, FCredit, FBal FROM GLShowTrans WHERE FUID = 7 AND "
                               "FCustID = ? AND FCyID = ? ORDER BY FRow");
        EXPECT_TRUE(q.ok());
        q->bindAll({cust, cy});
        while (q->next().valueOr(false))
            out.push_back({int(q->getInt(0)), q->getText(1), q->getMoney(2).toDouble(), q->getMoney(3).toDouble(),
                           q->getMoney(4).toDouble()});
        return out;
    }
    std::int64_t items() { return temp->scalar("SELECT COUNT(*) FROM GLTransBal WHERE FUID = 7")->toInt(); }
};

TEST_F(Statement, ByBusinessWithSubtotals) {
    voucher(1, 1, 1, {L("1122", 100, 0, "A", "001").summary("a1")});
    voucher(1, 2, 2, {L("1122", 0, 30, "A", "001").summary("a2")});
    voucher(1, 3, 3, {L("1122", 50, 0, "B", "001").summary("b1")});
    post(1);
    ASSERT_TRUE(build(filter()).ok());
    EXPECT_EQ(rows(), (std::vector<Row>{{0, "a1", 100, 0, 100},
                                        {1, "a2", 0, 30, 70},
                                        {2, u("    小计"), 100, 30, 70},
                                        {3, "b1", 50, 0, 50},
                                        {4, u("    小计"), 50, 0, 50},
                                        {5, u("    合计"), 150, 30, 120}}));
    // The sum rows carry the business, no date and serial -1.
    EXPECT_EQ(temp->scalar("SELECT FTransID || '/' || COALESCE(FDate, 'null') || '/' || FSerialNum FROM GLShowTrans "
                           "WHERE FUID = 7 AND FRow = 5")
                  ->toText(),
              "B/null/-1");
}

TEST_F(Statement, ByDateRunsGoOnAcrossBusinessesWithoutSubtotals) {
    voucher(1, 1, 1, {L("1122", 100, 0, "A", "001").summary("1")});
    voucher(1, 2, 2, {L("1122", 50, 0, "B", "001").summary("2")});
    voucher(1, 3, 3, {L("1122", 0, 30, "A", "001").summary("3")});
    post(1);
    StatementFilter f = filter();
    f.byBusiness = false;
    f.subtotals = false;
    ASSERT_TRUE(build(f).ok());
    EXPECT_EQ(rows(), (std::vector<Row>{{0, "1", 100, 0, 100},
                                        {1, "2", 50, 0, 150},
                                        {2, "3", 0, 30, 120},
                                        {3, u("    合计"), 150, 30, 120}}));
    // With subtotals every change of business between two lines closes a run.
    f.subtotals = true;
    ASSERT_TRUE(build(f).ok());
    EXPECT_EQ(rows(), (std::vector<Row>{{0, "1", 100, 0, 100},
                                        {1, u("    小计"), 100, 0, 100},
                                        {2, "2", 50, 0, 50},
                                        {3, u("    小计"), 50, 0, 50},
                                        {4, "3", 0, 30, -30},
                                        {5, u("    小计"), 0, 30, -30},
                                        {6, u("    合计"), 150, 30, 120}}));
}

// An opening row without amounts brings its business's balance, also when
// it comes inside a date-ordered run that began with another business; the
// item's total is the same in every order.
TEST_F(Statement, AnOpeningBalanceCountsAsItsBusinesssFirstLine) {
    // An item with only a balance row; another where such a row comes later
    // in a date-ordered run.
    opening("1122", "001", "", QDate(2023, 12, 31), 1, 0, 0, -800, u("    (余额)"));
    voucher(1, 1, 1, {L("1122", 100, 0, "A", "002").summary("x")});
    opening("1122", "002", "B", QDate(2024, 1, 2), 1, 0, 0, 40, u("余额"));
    // 003: business C opens at 60; a later balance row of C repeats what C
    // stands at and adds nothing, even where it starts a run of its own.
    customer(QStringLiteral("003"), u("南方"));
    opening("1122", "003", "C", QDate(2023, 12, 31), 1, 0, 0, 60, u("余额"));
    voucher(1, 2, 3, {L("1122", 10, 0, "C", "003")});
    voucher(1, 3, 4, {L("1122", 5, 0, "D", "003")});
    opening("1122", "003", "C", QDate(2024, 1, 5), 1, 0, 0, 70, u("余额"));
    post(1);
    StatementFilter f = filter();
    f.byBusiness = false;
    f.subtotals = false;
    ASSERT_TRUE(build(f).ok());
    EXPECT_EQ(rows("001"), (std::vector<Row>{{0, u("    (余额)"), 0, 0, -800}, {1, u("    合计"), 0, 0, -800}}));
    EXPECT_EQ(rows("002"),
              (std::vector<Row>{{0, "x", 100, 0, 100}, {1, u("余额"), 0, 0, 140}, {2, u("    合计"), 100, 0, 140}}));
    for (const bool byBusiness : {true, false})
        for (const bool subtotals : {true, false}) {
            f.byBusiness = byBusiness;
            f.subtotals = subtotals;
            ASSERT_TRUE(build(f).ok());
            EXPECT_EQ(rows("002").back(), (Row{subtotals ? 4 : 2, u("    合计"), 100, 0, 140}))
                << byBusiness << subtotals;
            EXPECT_EQ(rows("003").back().bal, 75) << byBusiness << subtotals;
        }
}

TEST_F(Statement, ABlankSummaryTakesTheFirstOfTheEarlierEntries) {
    voucher(1, 1, 1,
            {L("1122", 10, 0, "A", "001").summary(u("首行")), L("1122", 20, 0, "A", "001").summary(""),
             L("1122", 30, 0, "A", "001").summary(u("第三")), L("1122", 0, 60, "A", "001").summary("")});
    post(1);
    StatementFilter f = filter();
    f.subtotals = false;
    ASSERT_TRUE(build(f).ok());
    std::vector<QString> summaries;
    for (const Row& r : rows())
        summaries.push_back(r.exp);
    EXPECT_EQ(summaries, (std::vector<QString>{u("首行"), u("首行"), u("第三"), u("首行"), u("    合计")}));
}

TEST_F(Statement, WhichLinesAndItemsAreListed) {
    dollar();
    openItemAccount("1123", u("外币应收"), "D", 1, "*");
    voucher(1, 1, 1, {L("1122", 100, 0, "A", "001")});
    voucher(1, 2, 2, {L("1122", 0, 100, "A", "001")});  // settles 001 entirely
    voucher(1, 3, 3, {L("1123", 70, 0, "F", "002")});
    voucher(1, 4, 4, {L("1123", 700, 0, "F", "002").foreign("USD", 100)});
    post(1);
    voucher(1, 5, 5, {L("1122", 9, 0, "U", "002")});  // unposted
    std::vector<voucher::VoucherEntry> ra = {entry("1122", Money::units(3), {}), entry("1001", {}, Money::units(3))};
    ra[0].FModule = ra[1].FModule = QStringLiteral("RA");
    ra[0].FCustID = ra[0].FObjID = QStringLiteral("002");
    ra[0].FClsID = 1;
    auto h = header(QStringLiteral("记"), 6);
    ASSERT_EQ(save(voucher::VoucherMode::New, h, ra), 0) << ui.prompts().join("|").toStdString();
    StatementFilter f = filter();
    f.includeUnposted = false;
    ASSERT_TRUE(build(f).ok());
    // 1122/001, 1123/002 in RMB and in USD; the RA line never, the unposted one
    // only when asked for.
    EXPECT_EQ(items(), 3);
    EXPECT_EQ(rows("002", "USD").front().debit, 100);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    EXPECT_EQ(items(), 4);
    EXPECT_EQ(temp->scalar("SELECT COUNT(*) FROM GLShowTrans WHERE FUID = 7 AND FAcctID = '1122' AND FCustID = '002' "
                           "AND FDate IS NOT NULL")
                  ->toInt(),
              1);
    f.includeUnposted = false;
    f.includeDue = false;
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDue = 1 WHERE FAcctID = '1122' AND FCustID = '001'").ok());
    ASSERT_TRUE(build(f).ok());
    EXPECT_EQ(items(), 2);  // 001's lines are all written off
    // An account prefix with a wildcard character matches nothing.
    f.acctPrefix = QStringLiteral("11_");
    ASSERT_TRUE(build(f).ok());
    EXPECT_EQ(items(), 0);
    f.acctPrefix = QStringLiteral("112");
    f.currency = QStringLiteral("USD");
    ASSERT_TRUE(build(f).ok());
    EXPECT_EQ(items(), 1);
}

TEST_F(Statement, ASerialIsRaisedPastTheOpeningRowsOfItsBusinessAndDate) {
    opening("1122", "001", "A", QDate(2023, 12, 31), 1, 100, 0, 100);
    opening("1122", "001", "A", QDate(2023, 12, 31), 2, 0, 40, -40);
    ASSERT_TRUE(build(filter()).ok());
    EXPECT_EQ(temp->scalar("SELECT group_concat(FSerialNum) FROM (SELECT FSerialNum FROM GLShowTrans WHERE FUID = 7 "
                           "AND FDate IS NOT NULL ORDER BY FRow)")
                  ->toText(),
              "3,3");
}

TEST_F(Statement, EscapeKeepsTheFinishedItemsAndLeavesTheRestWithoutRows) {
    for (int c = 1; c <= 3; ++c)
        customer(QStringLiteral("C%1").arg(c), QStringLiteral("c%1").arg(c));
    int n = 1;
    for (int c = 1; c <= 3; ++c)
        for (int i = 0; i < 15; ++i, ++n)
            voucher(1, n, 1 + i, {L("1122", 1, 0, "A", QStringLiteral("C%1").arg(c))});
    post(1);
    StatementFilter f = filter();
    f.subtotals = false;
    ui.escapeAfterPolls(2);  // polled before lines 0, 20: stops before line 20
    auto r = build(f);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->cancelled);
    EXPECT_EQ(r->lines, 20);
    EXPECT_EQ(items(), 3);
    EXPECT_EQ(rows("C1").size(), 16u);  // 15 lines and the total
    EXPECT_EQ(rows("C2").size(), 5u);   // in progress: no total
    EXPECT_TRUE(rows("C3").empty());
}

}  // namespace
}  // namespace qb::contacts
