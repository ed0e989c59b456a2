// The aging analysis: groups by the age of each line, the lines taken, the
// three currency modes, the direction of the account, the columns shown, the
// total and share rows; the group boxes' titles and checks.
#include "tests/contacts/contacts_fixture.h"

#include "common/text_helpers.h"
#include "contacts/openitems/aging.h"
#include "platform/sql/db.h"

#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Fills the boxes from the first on and leaves the rest empty. The list may not be longer than the
// six boxes.
AgingTexts texts(std::initializer_list<const char*> list) {
    AgingTexts t;
    int i = 0;
    for (const char* s : list)
        t[std::size_t(i++)] = QString::fromUtf8(s);
    return t;
}

// Each test posts its own vouchers, builds the report from a filter and reads the rows back as
// text cells.
class Aging : public test::ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        receivableCustomers(1);
    }
    // The titles are derived from the days, so a test states the limits alone. The result of
    // ReadAgingGroups is dereferenced without a check, so the days must form valid groups ending
    // in "...".
    AgingFilter filter(const char* acct, std::initializer_list<const char*> days) const {
        AgingFilter f;
        f.acct = QString::fromUtf8(acct);
        f.cutoff = QDate(2024, 2, 29);
        f.currency = QStringLiteral("RMB");
        AgingTexts t = texts({"", "", "", "", "", ""}), d = texts(days);
        RecomputeAgingTitles(t, d);
        f.groups = *ReadAgingGroups(t, d);
        return f;
    }
    AgingReport report;
};

// The ages are counted back from 2024-02-29. The first group gets 100 + 7 = 107, since age 0
// belongs to it although its title starts at 1, and the second gets -40, which leaves 67 in total.
// Voucher 4 is entered after the posting and must not count.
TEST_F(Aging, LinesFallIntoTheGroupsOfTheirOwnAge) {
    voucher(1, 1, 20, {L("1122", 0, 40, "P", "001")});  // 40 days before 2024-02-29
    voucher(2, 2, 19, {L("1122", 100, 0, "I", "001")});  // 10 days before
    voucher(2, 3, 29, {L("1122", 7, 0, "C", "001")});    // on the cut-off: age 0
    post(1);
    post(2);
    voucher(2, 4, 28, {L("1122", 1000, 0, "N", "001")});  // unposted: not taken
    ASSERT_TRUE(report.build(*db, *temp, 5, filter("1122", {"30", "60", "90", "..."})).ok());
    EXPECT_EQ(report.heading(), u("科目代码|科目名称|客户代码|客户名称|部门代码|部门名称|职员代码|职员名称|"
                                  "自定义项目代码|自定义项目名称|金额(贷：-)|1至30天|31至60天|61至90天|91天以上|"))
        << report.heading().toStdString();
    ASSERT_EQ(report.bodyRows(), 1);
    const QStringList c = report.bodyCells(0);
    EXPECT_EQ(c.mid(2, 2), (QStringList{"001", u("华光")}));
    // The first ten cells identify the row; the amount and then one cell per group follow.
    EXPECT_EQ(c.mid(10), (QStringList{"67.00", "107.00", "-40.00", "0.00", "0.00"}));
    EXPECT_EQ(report.totalCells().mid(10), (QStringList{"67.00", "107.00", "-40.00", "0.00", "0.00"}));
    const QStringList share = report.shareCells();
    // Shares are taken of the net total, so they can pass 100% or be negative: 107 / 67 is 159.70%
    // and -40 / 67 is -59.70%.
    EXPECT_EQ(share.mid(10, 3), (QStringList{"100%", "159.70%", "-59.70%"}));
    EXPECT_EQ(report.lineCount(), 3);
    // A written-off line and a line after the cut-off are not taken either.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDue = 1 WHERE FNum = 1 AND FAcctID = '1122'").ok());
    AgingFilter f = filter("1122", {"30", "..."});
    // One day earlier, the line of the 29th lies after the cut-off. With the credit of 40 marked
    // as written off, only the 100 is left, now 9 days old.
    f.cutoff = QDate(2024, 2, 28);
    ASSERT_TRUE(report.build(*db, *temp, 5, f).ok());
    // Ten identifying columns, the amount and two groups.
    EXPECT_EQ(report.columnCount(), 13);
    EXPECT_EQ(report.bodyCells(0).mid(10), (QStringList{"100.00", "100.00", "0.00"}));
}

// The account holds 50 RMB, a voucher of 100 USD worth 700 and an opening item of 100 USD worth
// 650. The opening item is 60 days old, so it falls into the open group.
TEST_F(Aging, CurrencyModes) {
    dollar();
    openItemAccount("1123", u("外币应收"), "D", 1, "*");
    voucher(2, 1, 19, {L("1123", 700, 0, "F", "001").foreign("USD", 100)});
    voucher(2, 2, 19, {L("1123", 50, 0, "R", "001")});
    post(2);
    opening("1123", "001", "O", QDate(2023, 12, 31), 1, 0, 0, 100, u("余额"), "USD", 650);
    AgingFilter f = filter("1123", {"30", "..."});
    // Each currency gets its own row in its own amounts, and since these cannot be added up, the
    // total and share rows carry no figures.
    f.mode = AgingCurrencyMode::All;
    ASSERT_TRUE(report.build(*db, *temp, 5, f).ok());
    ASSERT_EQ(report.bodyRows(), 2);
    EXPECT_EQ(report.bodyCells(0)[10], "50.00(RMB)");
    EXPECT_EQ(report.bodyCells(1)[10], "200.00(USD)");
    EXPECT_EQ(report.totalCells().size(), 10);  // the caption alone
    EXPECT_EQ(report.shareCells().size(), 10);
    f.mode = AgingCurrencyMode::Composite;
    ASSERT_TRUE(report.build(*db, *temp, 5, f).ok());
    // USD in base amounts: the line's 700 and the opening item's 650.
    EXPECT_EQ(report.bodyCells(1).mid(10), (QStringList{"1,350.00", "700.00", "650.00"}));
    // Base amounts can be added across currencies: 50 + 1,350.
    EXPECT_EQ(report.totalCells()[10], "1,400.00");
    // Only the USD items are taken, in dollars: 100 + 100.
    f.mode = AgingCurrencyMode::One;
    f.currency = QStringLiteral("USD");
    ASSERT_TRUE(report.build(*db, *temp, 5, f).ok());
    ASSERT_EQ(report.bodyRows(), 1);
    EXPECT_EQ(report.bodyCells(0)[10], "200.00");
}

TEST_F(Aging, ACreditAccountShowsCreditsPositiveAndHidesColumns) {
    openItemAccount("2202", u("应付账款"), "C");
    voucher(2, 1, 19, {L("2202", 0, 500, "B", "001")});
    voucher(2, 2, 20, {L("2202", 500, 0, "B", "001")});
    post(2);
    // With the debit written off, the credit stands alone. Left in, it would bring the total to 0,
    // which is the case built at the end.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDue = 1 WHERE FNum = 2 AND FAcctID = '2202'").ok());
    ASSERT_TRUE(report.build(*db, *temp, 5, filter("2202", {"30", "60", "..."})).ok());
    EXPECT_TRUE(report.heading().contains(u("|金额(借：-)|")));
    EXPECT_EQ(report.bodyCells(0).mid(10, 2), (QStringList{"500.00", "500.00"}));
    // FClsID 1 with customers: only the customer pair shows, K = 4.
    std::vector<int> hidden;
    // Column numbers start at 1 while cell lists start at 0, so caption column 4 is cell 3 in the
    // checks below.
    for (int c = 1; c <= 10; ++c)
        if (report.columnHidden(c))
            hidden.push_back(c);
    EXPECT_EQ(hidden, (std::vector<int>{1, 2, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(report.captionColumn(), 4);
    EXPECT_EQ(report.totalCells()[3], u("    合    计"));
    // A grand total of 0: the share row holds its caption alone.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDue = 0 WHERE FAcctID = '2202'").ok());
    // Credit and debit now cancel out, 500 - 500, so there is no total to take shares of.
    ASSERT_TRUE(report.build(*db, *temp, 5, filter("2202", {"30", "60", "..."})).ok());
    EXPECT_EQ(report.shareCells().size(), 10);
    EXPECT_EQ(report.shareCells()[3], u("    占总额 %"));
}

// Each title starts on the day after the limit before it, so limits of 30, 45 and 90 give 31 to
// 45, 46 to 90 and from 91 on. The box with "..." is the open last group, and title and days of
// the boxes behind it are cleared.
TEST(AgingGroups, TitlesFollowTheDays) {
    AgingTexts t = texts({"1至30天", "31至60天", "61至90天", "90天以上", "x", "y"});
    AgingTexts d = texts({"30", "45", "90", "...", "5", "6"});
    RecomputeAgingTitles(t, d);
    EXPECT_EQ(t[1], u("31至45天"));
    EXPECT_EQ(t[2], u("46至90天"));
    EXPECT_EQ(t[3], u("91天以上"));
    EXPECT_TRUE(t[4].isEmpty() && d[4].isEmpty() && t[5].isEmpty() && d[5].isEmpty());
    d[2] = QStringLiteral("...");
    RecomputeAgingTitles(t, d);
    EXPECT_EQ(t[2], u("46天以上"));
    EXPECT_TRUE(t[3].isEmpty() && d[3].isEmpty());
}

// An empty result means that the groups are accepted; otherwise it holds the message and the box
// at fault, counted from 0. The lowest value allowed is one more than the limit before it, hence
// 31 after 30. In the last case five titles are filled, so the fifth box is the last group and
// must hold "...".
TEST(AgingGroups, ChecksInTheirOrder) {
    struct Case {
        const char* name;
        AgingTexts titles, days;
        const char* message;  // before wrapping; nullptr: accepted
        int box;
    };
    const AgingTexts four = texts({"a", "b", "c", "d", "", ""});
    const Case cases[] = {
        {"accepted", four, texts({"30", "60", "90", "..."}), nullptr, 0},
        {"not increasing", four, texts({"30", "30", "..."}), "请输入一个 31 至10000 的正整数值。", 1},
        {"not whole", four, texts({"12.5", "..."}), "请输入一个 1 至10000 的正整数值。", 0},
        {"zero", four, texts({"0", "..."}), "请输入一个 1 至10000 的正整数值。", 0},
        {"too many days", four, texts({"30", "10001", "..."}), "请输入一个 31 至10000 的正整数值。", 1},
        {"one group", four, texts({"..."}), "请输入账龄分组，必须至少包含两个组，最后一个组的天数应输入 \"...\"。", 0},
        {"no open end", texts({"a", "b", "c", "d", "e", ""}), texts({"1", "2", "3", "4", "5", "..."}),
         "最后一个分组的天数应输入 \"...\"。", 4},
    };
    for (const Case& c : cases) {
        const auto r = CheckAgingGroups(c.titles, c.days);
        if (!c.message) {
            EXPECT_FALSE(r) << c.name;
            continue;
        }
        // Stops the test here, because the lines below dereference the result.
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->message, common::WrapText(u(c.message), 34)) << c.name;
        EXPECT_EQ(r->box, c.box) << c.name;
    }
}

}  // namespace
}  // namespace qb::contacts
