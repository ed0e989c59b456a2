// The journal windows' view: the balance pass over the stored rows and the
// display rows under a window key, on journals made by the entry save.
#include "tests/cashier/cashier_fixture.h"

#include "cashier/journal_note_print.h"
#include "cashier/journal_view.h"
#include "db/glpref.h"

#include <gtest/gtest.h>

namespace qb::cashier {
namespace {

using test::CashierFixture;

// Spells out UTF-8 for the Chinese literals and the shared text constants; plain ASCII
// expectations in the tests below are compared with a QString as they are.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The part of a display row the tests compare. An invalid date marks a row that is no entry: the
// opening row and the totals have none, which is how the bank tests pick out the entries.
struct Shown {
    QString exp;
    QDate date;
    Money debit, credit, balance;
};

// Each test saves entries through the entry save, calls build with a filter and then reads the
// display rows back with shown. The rows travel through the scratch database, not through the
// result of build.
class JournalView : public CashierFixture {
protected:
    // The builder writes its rows under this key and every reader here asks for the same one; with
    // two different keys shown would not see what build made.
    static constexpr std::int32_t kKey = 77;

    // Sets a range within 2024 and leaves style, direction, include and the amount bounds at their
    // defaults. A test that wants ByDate or ByDays sets the style and its own dates on the result.
    JournalFilter byPeriod(JournalKind kind, const QString& account, int from, int to) const {
        JournalFilter f;
        f.kind = kind;
        f.account = account;
        f.currency = "RMB";
        f.startYear = f.endYear = 2024;
        f.startPeriod = from;
        f.endPeriod = to;
        return f;
    }
    // Reports a failure without ending the test, since a function returning a value cannot use
    // ASSERT; the caller then goes on with an empty result. A second build under the same key has
    // to replace the rows of the first, because tests build several times and compare the whole
    // list.
    JournalViewResult build(const JournalFilter& f) {
        auto r = BuildJournalView(*db, *scratch, kKey, f);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text.toStdString());
        return r.valueOr({});
    }
    // Reads from index 0 until the reader no longer finds a row, so index 0 is the opening row in
    // a view that has one, and the indexes in the tests are those of the reader.
    std::vector<Shown> shown() {
        std::vector<Shown> out;
        JournalViewReader reader(*scratch, kKey);
        for (int i = 0;; ++i) {
            const JournalDisplayRow r = reader.row(i);
            if (!r.found)
                break;
            out.push_back({r.description, r.date, r.debit, r.credit, r.balance.toMoney()});
        }
        return out;
    }
    static std::vector<QString> texts(const std::vector<Shown>& rows) {
        std::vector<QString> out;
        for (const Shown& s : rows)
            out.push_back(s.exp);
        return out;
    }
    // Goes through the real save, so rows of one day get their sequence in the order of the calls.
    // The ASSERT leaves only this helper: the calling test goes on after a failed save.
    void described(JournalKind kind, const QDate& date, double debit, double credit, const char* exp,
                   const QString& account) {
        JournalEntry e = entry(kind, account, date, debit, credit);
        e.description = u(exp);
        ASSERT_EQ(SaveJournalEntry(*db, e).kind, EntryOutcome::Kind::Saved);
    }
};

// Traces one account through a month: January's 500 lies before period 2 and becomes the opening
// balance, then 500 + 100 = 600, 600 - 30 = 570 and 570 + 7 = 577.
TEST_F(JournalView, DaysAndPeriodsGetTheirTotals) {
    described(JournalKind::Cash, {2024, 1, 20}, 500, 0, "一月", "100101");
    described(JournalKind::Cash, {2024, 2, 5}, 100, 0, "a", "100101");
    described(JournalKind::Cash, {2024, 2, 5}, 0, 30, "b", "100101");
    described(JournalKind::Cash, {2024, 2, 6}, 7, 0, "c", "100101");
    // Falls on the same day as "c" but in another account. If the pass mixed accounts, the last
    // balance would be 586 instead of 577.
    described(JournalKind::Cash, {2024, 2, 6}, 9, 0, "other account", "100102");
    const JournalViewResult r = build(byPeriod(JournalKind::Cash, "100101", 2, 2));
    EXPECT_EQ(r.caption, u("2024年第2期"));
    // Counts the entries only: three of the eight display rows, without the opening row and the
    // four totals.
    EXPECT_EQ(r.shownRows, 3);
    const auto rows = shown();
    EXPECT_EQ(texts(rows), (std::vector<QString>{u(" (期初余额)"), "a", "b", u(kDayTotalText), "c", u(kDayTotalText),
                                                 u(kPeriodTotalText), u(kGrandTotalText)}));
    // Stops here if rows are missing, as the checks below index up to rows[7].
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].balance, m(500));
    EXPECT_EQ(rows[1].balance, m(600));
    EXPECT_EQ(rows[2].balance, m(570));
    EXPECT_EQ(rows[3].debit, m(100));
    EXPECT_EQ(rows[3].credit, m(30));
    // A total row carries the balance at the end of its day, not a sum of the balances above it.
    EXPECT_EQ(rows[3].balance, m(570));
    EXPECT_EQ(rows[5].debit, m(7));
    // The period total adds up the range alone: 100 + 7. January's 500 is in the balance but not
    // in the movement.
    EXPECT_EQ(rows[6].debit, m(107));
    EXPECT_EQ(rows[7].balance, m(577));
    // The pass stored the running balance.
    EXPECT_EQ(storedBalance(JournalKind::Cash, "100101", {2024, 2, 6}, 1), m(577));

    // A range from period 1 opens the year; no row at all: the opening row.
    build(byPeriod(JournalKind::Cash, "100101", 1, 1));
    EXPECT_EQ(shown().front().exp, u(" (年初余额)"));
    build(byPeriod(JournalKind::Cash, "100103", 2, 2));
    // An account without entries still gets its opening row, but no day, period or grand total.
    EXPECT_EQ(texts(shown()), std::vector<QString>{u(" (期初余额)")});
}

// Balances and totals follow different rules under a filter: a balance counts every entry of the
// account, while a total adds up only the rows that are shown.
TEST_F(JournalView, FiltersHideRowsButBalancesStayTheAccounts) {
    described(JournalKind::Cash, {2024, 1, 5}, 100, 0, "d1", "100101");
    described(JournalKind::Cash, {2024, 1, 5}, 0, 30, "c1", "100101");
    described(JournalKind::Cash, {2024, 1, 6}, 60, 0, "d2", "100101");
    JournalFilter f = byPeriod(JournalKind::Cash, "100101", 1, 1);
    // Direction 0 keeps the debits, so "c1" disappears from the list.
    f.direction = 0;
    build(f);
    auto rows = shown();
    EXPECT_EQ(texts(rows), (std::vector<QString>{u(" (年初余额)"), "d1", u(kDayTotalText), "d2", u(kDayTotalText),
                                                 u(kPeriodTotalText), u(kGrandTotalText)}));
    EXPECT_EQ(rows[1].balance, m(100));
    EXPECT_EQ(rows[3].balance, m(130));  // the hidden credit still counts
    // 100 + 60, the two debits shown. The hidden 30 is missing from the credit total below,
    // although it has already lowered the balance to 130.
    EXPECT_EQ(rows.back().debit, m(160));
    EXPECT_EQ(rows.back().credit, m(0));
    f.direction = 2;
    // Of the amounts 100, 30 and 60 only the last lies within 50 to 80, so "d2" becomes the first
    // row after the opening row.
    f.lower = m(50);
    f.upper = m(80);
    build(f);
    EXPECT_EQ(texts(shown())[1], "d2");
    // By date, with the day before as the opening.
    f = byPeriod(JournalKind::Cash, "100101", 1, 1);
    // From here the two dates decide. The periods set by byPeriod are still in the filter but show
    // neither in the caption nor in the opening balance.
    f.style = RangeStyle::ByDate;
    f.startDate = {2024, 1, 6};
    f.endDate = {2024, 1, 31};
    const JournalViewResult r = build(f);
    EXPECT_EQ(r.caption, u("2024年1月6日 - 2024年1月31日"));
    rows = shown();
    EXPECT_EQ(rows[0].exp, u(" (昨日余额)"));
    // 100 - 30, the balance at the end of 5 January, the day before the range starts.
    EXPECT_EQ(rows[0].balance, m(70));
}

// Guards two rules of the pass: the balance of a closed row is never rewritten, and a row whose
// stored balance is already right is not written again.
TEST_F(JournalView, BalancePassKeepsClosedRowsAndWritesOnlyChanges) {
    cash({2024, 1, 5}, 100, 0);
    cash({2024, 1, 6}, 0, 30);
    const JournalFilter f = byPeriod(JournalKind::Cash, "100101", 1, 1);
    // Both rows get their first balance here, 100 and 70.
    EXPECT_EQ(build(f).balancesWritten, 2);
    EXPECT_EQ(build(f).balancesWritten, 0);  // a second refresh writes nothing
    closeThrough({2024, 1, 5});
    // The opening balance entered afterwards: the closed row keeps its
    // stored balance, the open one follows, moved by the closed row.
    balanceRow(1, "100101", 500);
    // Only the open row is written: 500 + 100 - 30 = 570. The closed row's 100 still moves the
    // running balance, though its own stored balance stays as it was.
    EXPECT_EQ(build(f).balancesWritten, 1);
    EXPECT_EQ(storedBalance(JournalKind::Cash, "100101", {2024, 1, 5}, 1), m(100));
    EXPECT_EQ(storedBalance(JournalKind::Cash, "100101", {2024, 1, 6}, 1), m(570));
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toText(), "ok");
}

// Three kinds of row meet in one range: one from an earlier year, one from this year but before
// the cashier start, and one after it. The pass treats each differently.
TEST_F(JournalView, EarlierYearsAndBankRowsBeforeTheStartPeriod) {
    // The cashier moved to February: January is before its start.
    ASSERT_TRUE(db::SetPref(46, QDate(2024, 2, 1)));
    // Set together with the start date above: the last day before it.
    ASSERT_TRUE(db::SetPref(65, QDate(2024, 1, 31)));
    JournalEntry old = entry(JournalKind::Bank, "100201", {2023, 12, 20}, 40, 0);
    old.openingItems = true;
    ASSERT_EQ(SaveJournalEntry(*db, old).kind, EntryOutcome::Kind::Saved);
    JournalEntry january = entry(JournalKind::Bank, "100201", {2024, 1, 15}, 25, 0);
    january.openingItems = true;
    ASSERT_EQ(SaveJournalEntry(*db, january).kind, EntryOutcome::Kind::Saved);
    // Plants a wrong balance, so that the check for 0 below can only pass if the pass really wrote
    // the January row.
    ASSERT_TRUE(db->exec("UPDATE TRBankJnl SET FBalance = 123 WHERE FDate = '2024-01-15'").ok());
    balanceRow(2, "100201", 1000);
    bank({2024, 2, 3}, 10, 0);

    JournalFilter f = byPeriod(JournalKind::Bank, "100201", 1, 2);
    f.style = RangeStyle::ByDate;
    f.startDate = {2023, 12, 1};
    f.endDate = {2024, 2, 29};
    build(f);
    const auto rows = shown();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0].balance, m(0));  // a start before the year: opening 0
    // The 2023 row is left alone; the January row stands at 0 and moves
    // nothing; February runs on from the balance at the start.
    EXPECT_TRUE(db->scalar("SELECT FBalance FROM TRBankJnl WHERE FDate = '2023-12-20'")->isNull());
    EXPECT_EQ(storedBalance(JournalKind::Bank, "100201", {2024, 1, 15}, 1), m(0));
    // 1000 + 10. Had January's 25 been counted as a movement, this would be 1035.
    EXPECT_EQ(storedBalance(JournalKind::Bank, "100201", {2024, 2, 3}, 1), m(1010));
    // Bank cells: no direction before the cashier start.
    JournalViewReader reader(*scratch, kKey);
    // Row 0 is the opening row, so row 1 is the oldest entry, the one of December 2023.
    const JournalDisplayRow first = reader.row(1);
    ASSERT_EQ(first.date, QDate(2023, 12, 20));
    // Cells count from 0 while the grid columns of the windows count from 1: cell 12 here is the
    // bank grid's column 13.
    const QStringList cells = JournalRowCells(JournalKind::Bank, first, QDate(2024, 2, 1), true);
    ASSERT_EQ(cells.size(), 15);
    EXPECT_EQ(cells[12], QString());
    EXPECT_EQ(cells[6], QString());  // "(无)": no voucher
}

// This view has its own builder, which must not run the balance pass; a stored balance that no
// pass would compute shows whether it did.
TEST_F(JournalView, OpeningItemsListsOnlyRowsBeforeTheStartAndKeepsBalances) {
    ASSERT_TRUE(db::SetPref(46, QDate(2024, 2, 1)));
    ASSERT_TRUE(db::SetPref(65, QDate(2024, 1, 31)));
    JournalEntry item = entry(JournalKind::Bank, "100201", {2024, 1, 15}, 25, 0);
    item.openingItems = true;
    ASSERT_EQ(SaveJournalEntry(*db, item).kind, EntryOutcome::Kind::Saved);
    bank({2024, 2, 3}, 10, 0);
    // Set on both rows, the listed one and the February one, so a change to either is noticed by
    // the count at the end.
    ASSERT_TRUE(db->exec("UPDATE TRBankJnl SET FBalance = 90000")
                    .ok());
    auto r = BuildOpeningItemsView(*db, *scratch, kKey, "100201", "RMB");
    ASSERT_TRUE(r.ok());
    // One item and nothing else: this view adds neither an opening row nor totals.
    EXPECT_EQ(r->displayRows, 1);
    EXPECT_EQ(texts(shown()), std::vector<QString>{u("摘要")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankJnl WHERE FBalance = 90000"), 2);
}

TEST_F(JournalView, BankFilters) {
    ASSERT_TRUE(db->exec("INSERT INTO GLSettle (FSettCode) VALUES ('CHK'), ('TT')").ok());
    // The description repeats the settlement number, so that the lists below can name rows by it.
    // settleNone has to be cleared for the row to carry a code and number.
    auto settled = [&](const QDate& date, double debit, const char* code, const char* no) {
        JournalEntry e = entry(JournalKind::Bank, "100201", date, debit, 0);
        e.settleNone = false;
        e.settleCode = QString::fromLatin1(code);
        e.settleNo = QString::fromLatin1(no);
        e.description = QString::fromLatin1(no);
        ASSERT_EQ(SaveJournalEntry(*db, e).kind, EntryOutcome::Kind::Saved);
    };
    settled({2024, 1, 3}, 10, "CHK", "003");
    settled({2024, 1, 5}, 20, "CHK", "005");
    settled({2024, 1, 9}, 30, "TT", "009");
    // One of the three rows is marked as checked; include 0 then leaves it out, 1 lists it alone,
    // and 2 lists both sorts.
    ASSERT_TRUE(db->exec("UPDATE TRBankJnl SET FChecked = 1 WHERE FSettleNo = '005'").ok());
    JournalFilter f = byPeriod(JournalKind::Bank, "100201", 1, 1);
    // Builds anew for each filter and drops the rows without a date, leaving the descriptions of
    // the entries.
    auto listed = [&](const JournalFilter& filter) {
        build(filter);
        QStringList out;
        for (const Shown& s : shown())
            if (s.date.isValid())
                out << s.exp;
        return out;
    };
    f.include = 0;
    EXPECT_EQ(listed(f), (QStringList{"003", "009"}));
    f.include = 1;
    EXPECT_EQ(listed(f), QStringList{"005"});
    f.include = 2;
    f.settleCode = "CHK";
    EXPECT_EQ(listed(f), (QStringList{"003", "005"}));
    f.settleCode.clear();
    // A settlement-number range in reverse order lists the same rows.
    f.settleNoFrom = "009";
    // The ends do not have to exist: no row has number 004, yet 005 and 009 lie between it and
    // 009, and 003 lies outside.
    f.settleNoTo = "004";
    EXPECT_EQ(listed(f), (QStringList{"005", "009"}));
    f.settleNoTo.clear();
    EXPECT_EQ(listed(f), QStringList{"009"});
    // A quote in a filter value is a value like any other.
    f.settleNoFrom = "9' OR '1'='1";
    EXPECT_EQ(listed(f), QStringList{});
    // Outstanding for 5 days and more at 10 January: rows up to 5 January.
    f = byPeriod(JournalKind::Bank, "100201", 1, 1);
    f.style = RangeStyle::ByDays;
    f.cutOff = {2024, 1, 10};
    f.days = 5;
    f.include = 0;
    // 009 is later than 5 January, and 005 falls on that day but is checked, which include 0
    // leaves out.
    EXPECT_EQ(listed(f), QStringList{"003"});
    // The caption comes from resolving the range alone, without building a view.
    EXPECT_EQ(ResolveJournalRange(*db, f).caption, u("截止2024年1月10日未达账天数5天以上"));
}

// Outstanding for 20 days at 20 February: the list reaches back to every
// row up to 31 January.  A row added on 10 January moves the balance of
// every later row listed, not only of those on the last day.
TEST_F(JournalView, ByDaysOutstandingShowsEachRowsBalanceAsItStandsNow) {
    described(JournalKind::Bank, {2024, 1, 5}, 100, 0, "a", "100201");
    described(JournalKind::Bank, {2024, 1, 20}, 200, 0, "b", "100201");
    described(JournalKind::Bank, {2024, 1, 31}, 50, 0, "c", "100201");
    JournalFilter f = byPeriod(JournalKind::Bank, "100201", 1, 1);
    f.style = RangeStyle::ByDays;
    // 20 February less 20 days is 31 January, the last day listed.
    f.cutOff = {2024, 2, 20};
    f.days = 20;
    auto balances = [&] {
        std::vector<std::pair<QString, Money>> out;
        for (const Shown& s : shown())
            if (s.date.isValid())
                out.emplace_back(s.exp, s.balance);
        return out;
    };
    using Rows = std::vector<std::pair<QString, Money>>;
    build(f);
    // 100, then 100 + 200, then 300 + 50.
    EXPECT_EQ(balances(), (Rows{{"a", m(100)}, {"b", m(300)}, {"c", m(350)}}));
    described(JournalKind::Bank, {2024, 1, 10}, 7, 0, "added", "100201");
    const JournalViewResult r = build(f);
    EXPECT_EQ(balances(), (Rows{{"a", m(100)}, {"added", m(107)}, {"b", m(307)}, {"c", m(357)}}));
    // The opening row stays the balance at the range start.
    EXPECT_EQ(r.opening, m(307));
    // The new balance is stored as well as displayed, so the row and the list agree.
    EXPECT_EQ(storedBalance(JournalKind::Bank, "100201", {2024, 1, 20}, 1), m(307));
}

TEST_F(JournalView, PrePrintedFieldsReadTheDisplayRows) {
    described(JournalKind::Cash, {2024, 1, 5}, 100, 0, "d1", "100101");
    build(byPeriod(JournalKind::Cash, "100101", 1, 1));
    JournalNotePrint notes(*db, *scratch, kKey, JournalKind::Cash);
    notes.setHeading({"100101", "RMB", u("2024年第1期"), {2024, 1, 1}, true});
    // Entries count from 1 over the display rows: 1 is the opening row, 2 is "d1", 3 to 5 are the
    // day, period and grand totals. An entry past the end gives an empty text, while an unknown
    // field gives back its own name.
    struct Case {
        const char* field;
        int entry;
        QString want;
    } cases[] = {
        {"CYID", 1, "RMB"},
        {"Acct", 1, u("100101 人民币现金")},
        {"DateRange", 1, u("2024年第1期")},
        {"Date", 2, u("2024年01月05日")},
        {"Year", 2, "2024"},
        {"DaySequence", 2, "1"},
        {"Exp", 2, "d1"},
        {"Debit", 2, "100.0000"},
        {"Balance", 2, "100.0000"},
        {"DCBalance", 2, u("借")},
        {"DCBalance", 1, QString()},  // the opening row has no date
        {"Exp", 5, u(kGrandTotalText)},
        {"NoSuchField", 2, "NoSuchField"},
        {"Exp", 99, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notes.fieldValue(u(c.field), 1, c.entry), c.want) << c.field << " " << c.entry;
    QString carry;
    // The carry fields are asked for as "exp" and "BALANCE", the printed ones above as "Exp" and
    // "Balance": the case of a name must not matter.
    notes.notes().onCarryValue("exp", 1, true, 2, carry);
    EXPECT_EQ(carry, u("承前页"));
    notes.notes().onCarryValue("BALANCE", 1, false, 2, carry);
    EXPECT_EQ(carry, "100.0000");
}

// Needs no database: the cells are made from a display row filled in by hand.
TEST(JournalCells, VoucherAndEntryCells) {
    JournalDisplayRow r;
    r.found = true;
    r.date = {2024, 1, 5};
    r.debit = Money::units(5);
    // Negative on purpose: the balance cell shows the amount without its sign, and the direction
    // cell tells the side.
    r.balance = Money::units(-5);
    // Rows that name no voucher show neither number nor entry: the entry
    // dialogs leave the number at 0 (cash) or 1 (bank) and count the entry
    // box up.  In a set without voucher groups a number names a voucher.
    struct Case {
        const char* name;
        const char* group;
        Value number, entry;
        bool voucherGroups;
        const char* voucherCell;
        const char* entryCell;
    } cases[] = {
        {"cash_none", " ", 0, Value::null(), true, "", ""},
        {"bank_none", "", 1, 2, true, "", ""},
        {"groupless_set_none", " ", 0, 1, false, "", ""},
        {"groupless_set_voucher", "    ", 7, 0, false, "7", "1"},
        {"grouped", "记", 12, 2, true, "记-12", "3"},  // stored from 0: its third entry
    };
    for (const Case& c : cases) {
        r.group = QString::fromUtf8(c.group);
        r.number = c.number;
        r.entry = c.entry;
        const QStringList cells = JournalRowCells(JournalKind::Cash, r, {2024, 1, 1}, c.voucherGroups);
        // The bank row has the same voucher and entry cells two places further right, hence 6 and
        // 7 below against 4 and 5 here.
        ASSERT_EQ(cells.size(), 11);
        EXPECT_EQ(cells[4], QString::fromUtf8(c.voucherCell)) << c.name;
        EXPECT_EQ(cells[5], QString::fromUtf8(c.entryCell)) << c.name;
        const QStringList bank = JournalRowCells(JournalKind::Bank, r, {2024, 1, 1}, c.voucherGroups);
        EXPECT_EQ(bank[6], cells[4]) << c.name;
        EXPECT_EQ(bank[7], cells[5]) << c.name;
    }
    // The row still holds the values of the last case, 记-12, and the checks from here on build on
    // that.
    QStringList cells = JournalRowCells(JournalKind::Cash, r, {2024, 1, 1}, true);
    EXPECT_EQ(cells[6], "5");
    // A zero amount leaves its cell blank.
    EXPECT_EQ(cells[7], "");
    EXPECT_EQ(cells[8], QString::fromUtf8("贷"));
    EXPECT_EQ(cells[9], "5");
    r.entry = 0;  // 记-12's first entry is entry 1
    r.balance = Money();
    cells = JournalRowCells(JournalKind::Bank, r, {2024, 1, 1}, true);
    EXPECT_EQ(cells[7], "1");
    // A balance of zero belongs to neither side and gets a word of its own.
    EXPECT_EQ(cells[12], QString::fromUtf8("平"));
}

}  // namespace
}  // namespace qb::cashier
