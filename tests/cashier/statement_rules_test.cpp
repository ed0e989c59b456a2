// Bank statement lines, reconciliation, sorters, the balance-adjustment
// statement and the long-outstanding items, below their windows.

#include "cashier/bank_balance_statement.h"
#include "cashier/reconciliation.h"
#include "cashier/reconciliation_sorter.h"
#include "cashier/statement_lines.h"
#include "common/date_helpers.h"
#include "common/text_helpers.h"
#include "db/upgrade/schema_additions.h"
#include "tests/cashier/cashier_fixture.h"

#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace qb::cashier;

// Exercises the statement rules directly against the test database: saving and deleting lines,
// running balances, filters, manual and automatic reconciliation, sorters, the balance-adjustment
// statement and the long-outstanding items. Helpers store journal rows and statement lines and
// return their keys, which the tests then use to read or set the stored marks. The two sides
// mirror each other: a receipt is a debit in the journal and a credit on the statement, so a
// journal debit pairs with a statement credit. Automatic pairs stay in the reconciliation object
// until they are saved, while a manual match is written when it is confirmed. A second connection
// to the same file plays another workstation.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Helpers shared by the tests below. They work on account 100201 in RMB unless a test changes the
// entry, and check their own saves, so a broken setup shows up as a failure at the helper.
class StatementRulesTest : public CashierFixture {
protected:
    // Builds an entry without saving it. An order of 0 asks for the next free number of the day,
    // so two entries built before either is saved would get the same number; any other order is
    // used as given, which is how tests aim at an occupied key.
    StatementLineEntry lineEntry(const QDate& date, double debit, double credit, int order = 0,
                                 const QString& account = QStringLiteral("100201")) {
        StatementLineEntry e;
        e.key = {account, QStringLiteral("RMB"), date, order};
        if (order == 0)
            e.key.order = NextJournalOrderId(*db, JournalKind::Statement, date).valueOr(1);
        e.settleCode = u(kNoSettleCodeText);
        e.debit = m(debit);
        e.credit = m(credit);
        e.handler = u("李四");
        e.description = u("对账单");
        return e;
    }
    // Checks and saves a line, then returns its key. An empty code leaves the placeholder for no
    // settlement in place, and the number is set on its own, so a line can have a number without a
    // code.
    StatementKey line(const QDate& date, double debit, double credit, const QString& code = QString(),
                      const QString& number = QString()) {
        StatementLineEntry e = lineEntry(date, debit, credit);
        if (!code.isEmpty())
            e.settleCode = code;
        e.settleNo = number;
        EXPECT_EQ(CheckStatementLine(e).kind, LineOutcome::Kind::Passed);
        const LineOutcome o = SaveStatementLine(*db, e);
        EXPECT_EQ(o.kind, LineOutcome::Kind::Saved) << o.message.toStdString();
        return e.key;
    }
    // A bank journal row with its settlement and voucher.
    StatementKey journal(const QDate& date, double debit, double credit, const QString& code = QString(),
                         const QString& number = QString(), const QDate& settleDate = QDate(),
                         const QString& group = QString(), int voucher = 0) {
        // The settlement date falls back to the row's own date. A settlement number is taken over
        // together with a code, so a number passed without one is dropped.
        JournalEntry e = entry(JournalKind::Bank, QStringLiteral("100201"), date, debit, credit);
        e.settleDate = settleDate.isValid() ? settleDate : date;
        if (!code.isEmpty()) {
            e.settleNone = false;
            e.settleCode = code;
            e.settleNo = number;
        }
        // A voucher is attached when a group is given, with entry number 1; without a group the
        // row counts as having no voucher and the `voucher` argument is ignored.
        if (!group.isEmpty()) {
            e.firstGroup = false;
            e.group = group;
            e.number = voucher;
            e.entry = 1;
        }
        { const auto c = CheckJournalEntry(*db, e); EXPECT_EQ(c.kind, EntryOutcome::Kind::Passed) << c.message.toStdString(); }
        EXPECT_EQ(SaveJournalEntry(*db, e).kind, EntryOutcome::Kind::Saved);
        // A journal row is identified by the same four values as a statement line, so both use
        // StatementKey and marks() and markRow() serve either table.
        return {e.account, e.currency, e.date, e.order};
    }
    // (FChecked, FAutoChecked, FCheckedDate) of a stored row.
    std::tuple<bool, bool, QDate> marks(const char* table, const StatementKey& k) {
        // The table name is put into the text because SQL cannot bind a name; the key values are
        // bound. A mark that was never set may be NULL and reads as false through IFNULL. The row
        // itself has to exist.
        auto q = db->prepare(QStringLiteral("SELECT IFNULL(FChecked, 0), IFNULL(FAutoChecked, 0), FCheckedDate FROM %1 "
                                            "WHERE FAcctID = ? AND FCyID = ? AND FDate = ? AND FOrderID = ?")
                                 .arg(QLatin1String(table)));
        EXPECT_TRUE(q.ok());
        q->bindAll({k.account, k.currency, k.date, k.order});
        EXPECT_TRUE(*q->next());
        return {q->getBool(0), q->getBool(1), q->getDate(2)};
    }
    // Writes the marks straight into the row, without going through a reconciliation, so a test
    // can choose any combination of mark and date.
    void markRow(const char* table, const StatementKey& k, bool checked, bool autoChecked, const QDate& date) {
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE %1 SET FChecked = ?, FAutoChecked = ?, FCheckedDate = ? WHERE "
                                            "FAcctID = ? AND FCyID = ? AND FDate = ? AND FOrderID = ?")
                                 .arg(QLatin1String(table)),
                             {checked, autoChecked, date, k.account, k.currency, k.date, k.order})
                        .ok());
    }
    // Opens the same database file a second time. What is written through it reaches `db` as a
    // change from outside, after lists may already have been loaded.
    std::unique_ptr<Db> secondConnection() {
        auto other = Db::open(db->path());
        EXPECT_TRUE(other.ok());
        return other.ok() ? std::move(*other) : nullptr;
    }
    // Covers the whole of 2024 by date. Tests copy it and narrow one condition at a time, clearing
    // the last one where it would interfere.
    static JournalFilter statementFilter() {
        JournalFilter f;
        f.kind = JournalKind::Statement;
        f.account = QStringLiteral("100201");
        f.currency = QStringLiteral("RMB");
        f.style = RangeStyle::ByDate;
        f.startDate = QDate(2024, 1, 1);
        f.endDate = QDate(2024, 12, 31);
        return f;
    }
};

// --- The line editor's save ------------------------------------------------

TEST_F(StatementRulesTest, EditorAmountsDirectionAndRefusals) {
    // `refusal` is null for a case that must be saved, and then `dc` and `amount` are checked. Two
    // zero amounts are accepted once a balance of 300 is given, and the line is stored as D with
    // amount 0.
    struct Case {
        const char* name;
        double debit, credit, balance;
        const char* refusal;  // nullptr: saved
        const char* dc;
        double amount;
    } cases[] = {
        {"debit", 100, 0, 0, nullptr, "D", 100},
        {"credit", 0, 50, 0, nullptr, "C", 50},
        {"both_zero", 0, 0, 0, kLineBothZeroText, "", 0},
        {"both_zero_with_balance", 0, 0, 300, nullptr, "D", 0},
        {"both_given", 10, 20, 0, kLineBothGivenText, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatementLineEntry e = lineEntry({2024, 2, 5}, c.debit, c.credit);
        e.balance = m(c.balance);
        const LineOutcome checked = CheckStatementLine(e);
        if (c.refusal) {
            EXPECT_EQ(checked.kind, LineOutcome::Kind::Refused);
            // The refusal text comes wrapped at 34, so the expected text goes through the same
            // wrapping before the comparison.
            EXPECT_EQ(checked.message, common::WrapText(u(c.refusal), 34));
            EXPECT_EQ(checked.focus, LineField::Credit);
            // A refused entry is not passed on to the save, since there is nothing stored to read
            // back.
            continue;
        }
        ASSERT_EQ(checked.kind, LineOutcome::Kind::Passed);
        ASSERT_EQ(SaveStatementLine(*db, e).kind, LineOutcome::Kind::Saved);
        auto stored = ReadStatementLine(*db, e.key);
        ASSERT_TRUE(stored.ok() && stored->has_value());
        EXPECT_EQ((*stored)->dc, QLatin1String(c.dc));
        EXPECT_EQ((*stored)->amount, m(c.amount));
        EXPECT_EQ((*stored)->period, 2);
        EXPECT_FALSE((*stored)->closed);
    }
}

// Follows one line through its life in the editor: a clash on its key, a move to a free key, and a
// save after it was deleted. The order numbers come from the lines saved before, so the steps
// depend on their sequence.
TEST_F(StatementRulesTest, EditorKeyClashBlanksAndModify) {
    const StatementKey first = line({2024, 2, 5}, 100, 0);
    // The order of the first line is passed explicitly, which keeps lineEntry from choosing a free
    // number and makes the key collide. The focus goes to the order field.
    StatementLineEntry clash = lineEntry({2024, 2, 5}, 0, 5, first.order);
    LineOutcome o = SaveStatementLine(*db, clash);
    EXPECT_EQ(o.kind, LineOutcome::Kind::Refused);
    EXPECT_EQ(o.message, u(kLineKeyClashText));
    EXPECT_EQ(o.focus, LineField::Order);

    // Blank handler, summary and number are stored as one blank.
    StatementLineEntry blank = lineEntry({2024, 2, 5}, 0, 5);
    // Handler and description are cleared here; the number was never set by lineEntry. All three
    // come back as a single blank, so code comparing such texts has to trim them.
    blank.handler.clear();
    blank.description.clear();
    ASSERT_EQ(SaveStatementLine(*db, blank).kind, LineOutcome::Kind::Saved);
    auto stored = ReadStatementLine(*db, blank.key);
    EXPECT_EQ((*stored)->handler, QStringLiteral(" "));
    EXPECT_EQ((*stored)->description, QStringLiteral(" "));
    EXPECT_EQ((*stored)->settleNo, QStringLiteral(" "));

    // Modify: moving a line onto another line's key is refused; onto a free
    // key moves it with its marks.
    markRow("TRBankChkNote", first, true, false, {2024, 2, 6});
    // The new key is the one held by `blank`, while oldKey names the line being changed. The save
    // refuses this and leaves both lines as they were.
    StatementLineEntry move = lineEntry({2024, 2, 5}, 0, 7, blank.key.order);
    move.modify = true;
    move.oldKey = first;
    EXPECT_EQ(SaveStatementLine(*db, move).kind, LineOutcome::Kind::Refused);
    // Now the target is free. The old key must be gone afterwards, the side follows the new credit
    // of 7, and the mark and its date of 02-06 travel with the line.
    move.key.date = QDate(2024, 2, 9);
    move.key.order = 1;
    ASSERT_EQ(SaveStatementLine(*db, move).kind, LineOutcome::Kind::Saved);
    EXPECT_FALSE(ReadStatementLine(*db, first)->has_value());
    auto moved = ReadStatementLine(*db, move.key);
    ASSERT_TRUE(moved->has_value());
    EXPECT_EQ((*moved)->dc, QStringLiteral("C"));
    EXPECT_TRUE((*moved)->checked);
    EXPECT_EQ((*moved)->checkedDate, QDate(2024, 2, 6));

    // A line another user deleted is not added again.
    ASSERT_TRUE(db->exec("DELETE FROM TRBankChkNote WHERE FDate = '2024-02-09'").ok());
    // Old and new key are the same, but the row no longer exists. A modification ends in RowGone
    // instead of falling back to an insert, so another user's deletion stands.
    move.oldKey = move.key;
    o = SaveStatementLine(*db, move);
    EXPECT_EQ(o.kind, LineOutcome::Kind::RowGone);
    EXPECT_EQ(o.message, u(kLineNotFoundText));
    EXPECT_FALSE(ReadStatementLine(*db, move.key)->has_value());
}

// The closing date moves during the test, first to 01-31 and later to 02-10, and the same save is
// judged against whichever applies at that moment.
TEST_F(StatementRulesTest, EditorClosedDays) {
    closeThrough({2024, 1, 31});
    StatementLineEntry e = lineEntry({2024, 1, 20}, 100, 0);
    LineOutcome o = SaveStatementLine(*db, e);
    EXPECT_EQ(o.kind, LineOutcome::Kind::Refused);
    EXPECT_EQ(o.message, u(kLineDateClosedText));
    EXPECT_EQ(o.focus, LineField::Date);

    // The refusal leaves no row behind.
    EXPECT_FALSE(ReadStatementLine(*db, e.key)->has_value());

    // An open line moved onto a closed day is refused too; a closed line
    // changed in place is saved.
    const StatementKey open = line({2024, 2, 3}, 0, 7);
    StatementLineEntry move = lineEntry({2024, 1, 25}, 0, 7, open.order);
    // The check looks at the day the line would move to: 02-03 is open, but 01-25 lies before the
    // closing date. The line must still be found under its old key.
    move.modify = true;
    move.oldKey = open;
    EXPECT_EQ(SaveStatementLine(*db, move).message, u(kLineDateClosedText));
    EXPECT_TRUE(ReadStatementLine(*db, open)->has_value());
    const StatementKey early = line({2024, 2, 4}, 0, 8);
    // Closing through 02-10 takes in the line of 02-04 saved just before. Its amount may still
    // change because its date does not, and it reads as closed afterwards.
    closeThrough({2024, 2, 10});
    StatementLineEntry change = lineEntry({2024, 2, 4}, 0, 9, early.order);
    change.modify = true;
    change.oldKey = early;
    ASSERT_EQ(SaveStatementLine(*db, change).kind, LineOutcome::Kind::Saved);
    EXPECT_TRUE((*ReadStatementLine(*db, early))->closed);

    // The set's first day is never closed; opening items take closed days.
    StatementLineEntry first = lineEntry({2024, 1, 1}, 0, 10);
    EXPECT_EQ(SaveStatementLine(*db, first).kind, LineOutcome::Kind::Saved);
    EXPECT_FALSE((*ReadStatementLine(*db, first.key))->closed);
    // The day lies before the set's first day, 2024-01-01, and within the closed range; the
    // openingItems flag is what lets it through.
    StatementLineEntry opening = lineEntry({2023, 12, 20}, 0, 10);
    opening.openingItems = true;
    EXPECT_EQ(SaveStatementLine(*db, opening).kind, LineOutcome::Kind::Saved);
}

// The preview adds up the day's lines with a lower order number and then applies the amounts being
// typed, credits up and debits down.
TEST_F(StatementRulesTest, BalancePreviewCountsTheDaysEarlierLines) {
    line({2024, 2, 1}, 0, 1000);  // order 1
    line({2024, 2, 1}, 200, 0);   // order 2
    line({2024, 2, 1}, 0, 50);    // order 3
    EXPECT_EQ(*StatementBalancePreview(*db, "100201", "RMB", {2024, 2, 1}, 3, Money(), m(30)), m(830));
    // Order 4 takes in the 50 as well: 1000 - 200 + 50 = 850, less the typed debit of 10, gives
    // 840.
    EXPECT_EQ(*StatementBalancePreview(*db, "100201", "RMB", {2024, 2, 1}, 4, m(10), Money()), m(840));
}

// --- The statement window's list -------------------------------------------

TEST_F(StatementRulesTest, BalancePassSignsClosedLinesAndCells) {
    const StatementKey a = line({2024, 2, 1}, 0, 500);
    // The lines run 500 up, 500 down, then 200 down, so the running balance goes 500, 0, -200.
    const StatementKey b = line({2024, 2, 2}, 500, 0);
    const StatementKey c = line({2024, 2, 3}, 200, 0);
    // A closed line keeps its stored balance but moves the running one.
    ASSERT_TRUE(db->exec("UPDATE TRBankChkNote SET FBeenClosed = 1, FBalance = 70000 WHERE FDate = '2024-02-02'").ok());
    // The pass returns how many balances it rewrote, so a second run on unchanged lines returns 0.
    EXPECT_GT(*RunStatementBalancePass(*db, "100201", "RMB", {2024, 2, 1}), 0);
    EXPECT_EQ(*RunStatementBalancePass(*db, "100201", "RMB", {2024, 2, 1}), 0);  // nothing changed
    auto lines = ListStatementLines(*db, statementFilter(), false);
    ASSERT_TRUE(lines.ok());
    ASSERT_EQ(lines->size(), 3u);
    const QDate start(2024, 1, 1);
    const QStringList ca = StatementLineCells((*lines)[0], start);
    const QStringList cb = StatementLineCells((*lines)[1], start);
    const QStringList cc = StatementLineCells((*lines)[2], start);
    EXPECT_EQ(ca[8], QStringLiteral("500"));
    EXPECT_EQ(ca[9], u("贷"));
    EXPECT_EQ(ca[10], QStringLiteral("500"));
    EXPECT_EQ(cb[7], QStringLiteral("500"));
    // The closed line shows its stored 70000, which is 7 at ten thousand raw units to one, and not
    // the running 0.
    EXPECT_EQ(cb[10], QStringLiteral("7"));
    // The running balance after the closed line is 0, and the debit of 200 takes it to -200. It is
    // shown as 200 with the side 借, without a sign.
    EXPECT_EQ(cc[9], u("借"));
    EXPECT_EQ(cc[10], QStringLiteral("200"));
    (void)a, (void)b, (void)c;

    // The marks: "*" automatic, "**" by hand.
    markRow("TRBankChkNote", a, false, true, {2024, 2, 5});
    // The first line was marked automatically and this one by hand, so both spellings of the mark
    // appear in one list.
    markRow("TRBankChkNote", b, true, false, {2024, 2, 5});
    lines = ListStatementLines(*db, statementFilter(), false);
    EXPECT_EQ((*lines)[0].mark(), QStringLiteral("*"));
    EXPECT_EQ((*lines)[1].mark(), QStringLiteral("**"));
}

// Each block changes the filter left by the one before, and the values it no longer needs are
// cleared first.
TEST_F(StatementRulesTest, FilterValuesBoundAndRanges) {
    ASSERT_TRUE(db->exec("INSERT INTO GLSettle (FSettCode) VALUES ('CHK')").ok());
    line({2024, 1, 1}, 0, 10, "CHK", "100");
    line({2024, 1, 2}, 0, 20, "CHK", "150");
    line({2024, 1, 3}, 30, 0, "CHK", "200");
    line({2024, 1, 4}, 0, 40, "O'X", "300");
    line({2024, 1, 31}, 0, 50, "CHK", "400");

    JournalFilter f = statementFilter();
    f.settleNoFrom = QStringLiteral("200");  // typed the wrong way round
    f.settleNoTo = QStringLiteral("100");
    // The bounds are put in order before use: 100, 150 and 200 fall within them, 300 and 400 do
    // not.
    EXPECT_EQ(ListStatementLines(*db, f, false)->size(), 3u);
    f.settleNoFrom.clear();
    f.settleNoTo.clear();
    f.settleCode = QStringLiteral("O'X");
    // The apostrophe in the code must arrive as part of the value and find exactly its own line.
    ASSERT_EQ(ListStatementLines(*db, f, false)->size(), 1u);
    f.settleCode.clear();
    // Direction 0 lists the debits, of which there is one, and direction 1 the credits.
    f.direction = 0;
    EXPECT_EQ(ListStatementLines(*db, f, false)->size(), 1u);
    f.direction = 1;
    f.lower = m(15);
    f.upper = m(40);
    // Among the credits 10, 20, 40 and 50, the range 15 to 40 keeps 20 and 40, so the upper bound
    // itself is included.
    EXPECT_EQ(ListStatementLines(*db, f, false)->size(), 2u);

    // By days outstanding: 30 days to 31 January lists up to 1 January.
    JournalFilter days = statementFilter();
    days.style = RangeStyle::ByDays;
    days.cutOff = QDate(2024, 1, 31);
    days.days = 30;
    auto listed = ListStatementLines(*db, days, false);
    // The line of 01-02 is 29 days old on 01-31 and stays out, which shows that the limit falls
    // between these two days.
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].key.date, QDate(2024, 1, 1));
    EXPECT_EQ(ResolveJournalRange(*db, days).caption, u("截止2024年1月31日未达账天数30天以上"));
}

// An opening item dated before the set starts is kept apart from ordinary lines and carries no
// running balance.
TEST_F(StatementRulesTest, OpeningItemsBeforeTheStartHaveNoDirection) {
    StatementLineEntry opening = lineEntry({2023, 12, 20}, 0, 10);
    opening.openingItems = true;
    opening.balance = m(99);
    ASSERT_EQ(SaveStatementLine(*db, opening).kind, LineOutcome::Kind::Saved);
    line({2024, 1, 5}, 0, 10);
    ASSERT_TRUE(ZeroOpeningLineBalances(*db, "100201", "RMB").ok());
    auto lines = ListStatementLines(*db, statementFilter(), true);
    // With the last argument true the list holds the item of 2023-12-20, although the filter's
    // dates begin with 2024, and leaves out the line of 01-05.
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ((*lines)[0].balance.toMoney(), Money());
    // Column 9 is the side of the balance. It stays empty for a line dated before the start passed
    // in.
    EXPECT_EQ(StatementLineCells((*lines)[0], QDate(2024, 1, 1))[9], QString());
}

// The outcome depends on the stored row at the time of the call, not on what a list showed
// earlier.
TEST_F(StatementRulesTest, DeleteReadsTheLineAgain) {
    const StatementKey a = line({2024, 2, 1}, 0, 500);
    const StatementKey b = line({2024, 2, 2}, 0, 500);
    markRow("TRBankChkNote", a, false, true, {2024, 2, 5});
    // The last argument true lets a closed line be deleted, as the steps below show, but it does
    // not help against a reconciliation mark.
    EXPECT_EQ(*DeleteStatementLine(*db, a, true), LineDeletion::Reconciled);
    ASSERT_TRUE(db->exec("UPDATE TRBankChkNote SET FBeenClosed = 1 WHERE FDate = '2024-02-02'").ok());
    EXPECT_EQ(*DeleteStatementLine(*db, b, false), LineDeletion::Closed);
    EXPECT_EQ(*DeleteStatementLine(*db, b, true), LineDeletion::Deleted);
    // The second deletion finds no row and reports Gone, which is a regular outcome and no
    // database error.
    EXPECT_EQ(*DeleteStatementLine(*db, b, true), LineDeletion::Gone);
}

// --- Reconciliation ----------------------------------------------------------

TEST_F(StatementRulesTest, ManualChecksAndTheSixLineMessage) {
    journal({2024, 2, 1}, 500, 0);
    journal({2024, 2, 2}, 0, 500);
    line({2024, 2, 1}, 0, 500);
    line({2024, 2, 2}, 500, 0);
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load("100201", false, {}).ok());
    // Row 0 of the journal is the debit and row 1 the credit; on the statement, row 0 is the
    // credit and row 1 the debit. The toggles below rely on these positions.
    ASSERT_EQ(r.rowCount(ReconList::Journal), 2);

    EXPECT_EQ(r.checkManual().message, u(kNoJournalMarkedText));
    r.toggle(ReconList::Journal, 0);
    // One marked journal row without any statement line cannot be matched; offsetting within the
    // journal takes at least two rows.
    EXPECT_EQ(r.checkManual().message, u(kNeedTwoJournalRowsText));
    // Journal debit 500 against a statement credit 500 passes.
    r.toggle(ReconList::Statement, 0);
    EXPECT_EQ(r.checkManual().kind, BankReconciliation::ManualCheck::Kind::Ask);
    EXPECT_EQ(r.checkManual().message, u(kAskManualMatchText));
    // Against a statement debit 500 it fails with the sums.
    r.toggle(ReconList::Statement, 0);
    // The first statement line has just been unmarked, so the marks now are journal debit 500 and
    // statement debit 500. The journal counts debit less credit, 500, and the statement credit
    // less debit, 0 - 500 = -500, so the sums differ.
    r.toggle(ReconList::Statement, 1);
    const auto failed = r.checkManual();
    EXPECT_EQ(failed.kind, BankReconciliation::ManualCheck::Kind::Refused);
    EXPECT_TRUE(failed.message.contains(u("银行日记账借方合计减贷方合计：500     \n"))) << failed.message.toStdString();
    EXPECT_TRUE(failed.message.contains(u("银行对账单贷方合计减借方合计：-500     \n")));
    // Two journal rows that cancel out.
    r.toggle(ReconList::Statement, 1);
    // No statement line is marked any more. The journal rows give 500 - 500 = 0, so the match is
    // offered as an offset within the journal, with its own question.
    r.toggle(ReconList::Journal, 1);
    EXPECT_EQ(r.checkManual().message, u(kAskJournalOffsetText));
}

// Two receipts of 300 and 200 stand against one bank credit of 500. The statement line has room
// for one voucher, and it takes that of the last marked journal row.
TEST_F(StatementRulesTest, ManualConfirmLinksToTheLastJournalVoucher) {
    const StatementKey j1 = journal({2024, 2, 1}, 300, 0, {}, {}, {}, u("记"), 5);
    const StatementKey j2 = journal({2024, 2, 2}, 200, 0, {}, {}, {}, u("记"), 9);
    const StatementKey s1 = line({2024, 2, 3}, 0, 500);
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load("100201", false, {}).ok());
    r.toggle(ReconList::Journal, 0);
    r.toggle(ReconList::Journal, 1);
    r.toggle(ReconList::Statement, 0);
    auto done = r.confirmManual({2024, 2, 29});
    ASSERT_TRUE(done.ok() && done->ok);
    // A manual match sets the first mark and leaves the automatic one false; the date is the one
    // passed to confirmManual.
    EXPECT_EQ(marks("TRBankJnl", j1), std::make_tuple(true, false, QDate(2024, 2, 29)));
    EXPECT_EQ(marks("TRBankJnl", j2), std::make_tuple(true, false, QDate(2024, 2, 29)));
    EXPECT_EQ(marks("TRBankChkNote", s1), std::make_tuple(true, false, QDate(2024, 2, 29)));
    auto link = db->prepare("SELECT FVPeriod, FVGroup, FVNum, FVEntryID FROM TRBankChkNote");
    // The table holds a single line, so the query needs no condition. The link reads period 2,
    // group 记, number 9, entry 1, which is the voucher of 02-02 and not number 5.
    ASSERT_TRUE(*link->next());
    EXPECT_EQ(link->getInt(0), 2);
    EXPECT_EQ(link->getText(1), u("记"));
    EXPECT_EQ(link->getInt(2), 9);
    EXPECT_EQ(link->getInt(3), 1);
    // Reconciled rows leave the lists.
    EXPECT_EQ(r.rowCount(ReconList::Journal), 0);
    EXPECT_EQ(r.rowCount(ReconList::Statement), 0);
}

// The marks are complete and the sums agree, 500 against 200 + 300, so the vanished row is the one
// reason for the failure.
TEST_F(StatementRulesTest, ManualConfirmRollsBackOnARowDeletedMeanwhile) {
    const StatementKey j1 = journal({2024, 2, 1}, 500, 0);
    const StatementKey s1 = line({2024, 2, 1}, 0, 200);
    const StatementKey s2 = line({2024, 2, 2}, 0, 300);
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load("100201", false, {}).ok());
    r.toggle(ReconList::Journal, 0);
    r.toggle(ReconList::Statement, 0);
    r.toggle(ReconList::Statement, 1);
    auto other = secondConnection();
    ASSERT_TRUE(other->exec("DELETE FROM TRBankChkNote WHERE FDate = '2024-02-02'").ok());
    auto done = r.confirmManual({2024, 2, 29});
    // The call itself succeeds while its result says no: a lost row is an answer for the user and
    // not a database error. The message counts rows from 1, so index 1 is called row 2.
    ASSERT_TRUE(done.ok());
    EXPECT_FALSE(done->ok);
    EXPECT_TRUE(done->message.startsWith(u("列表2中第2行，在银行对账单库中不存在！"))) << done->message.toStdString();
    // The journal row and the first statement line still exist, but neither keeps a mark, because
    // the match is written as a whole or not at all.
    EXPECT_EQ(marks("TRBankJnl", j1), std::make_tuple(false, false, QDate()));
    EXPECT_EQ(marks("TRBankChkNote", s1), std::make_tuple(false, false, QDate()));
    // The lists keep their marks.
    EXPECT_EQ(r.mark(ReconList::Journal, 0), QStringLiteral("**"));
    (void)s2;
}

// Two identical receipts compete for one bank credit, and a payment with the same amount and
// number stands beside them.
TEST_F(StatementRulesTest, AutomaticMatchFirstReceiptWinsAndSaveMakesItFinal) {
    const StatementKey r1 = journal({2024, 2, 5}, 100, 0, u("CHK"), "7");
    const StatementKey r2 = journal({2024, 2, 5}, 100, 0, u("CHK"), "7");
    const StatementKey pay = journal({2024, 2, 5}, 0, 100, u("CHK"), "7");
    ASSERT_TRUE(db->exec("INSERT INTO GLSettle (FSettCode) VALUES ('CHK')").ok());
    const StatementKey s = line({2024, 2, 5}, 0, 100, u("CHK"), "7");
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load("100201", false, {}).ok());
    AutoMatchSettings set;
    // The other settings keep their defaults here; code, number and date agree for both receipts,
    // so the order in the list decides.
    set.endDate = QDate(2024, 2, 29);
    auto pairs = r.autoMatch(set);
    ASSERT_TRUE(pairs.ok());
    EXPECT_EQ(*pairs, 1);
    EXPECT_EQ(BankReconciliation::autoMatchText(*pairs), u("成功对账 1 对对账单记录。"));
    EXPECT_EQ(r.mark(ReconList::Journal, 0), QStringLiteral("*"));
    EXPECT_EQ(r.mark(ReconList::Journal, 1), QString());
    EXPECT_EQ(r.mark(ReconList::Journal, 2), QString());  // a payment pairs only with a bank debit
    // Provisional: nothing written yet.
    EXPECT_EQ(marks("TRBankJnl", r1), std::make_tuple(false, false, QDate()));
    // The save turns the pair into stored marks: the automatic mark is set, the manual one stays
    // false, and the date is the argument. The second receipt remains open for a later match.
    ASSERT_TRUE(r.save({2024, 2, 29}).ok());
    EXPECT_EQ(marks("TRBankJnl", r1), std::make_tuple(false, true, QDate(2024, 2, 29)));
    EXPECT_EQ(marks("TRBankJnl", r2), std::make_tuple(false, false, QDate()));
    EXPECT_EQ(marks("TRBankChkNote", s), std::make_tuple(false, true, QDate(2024, 2, 29)));
    (void)pay;
}

TEST_F(StatementRulesTest, AutomaticMatchConditions) {
    ASSERT_TRUE(db->exec("INSERT INTO GLSettle (FSettCode) VALUES ('CHK')").ok());
    journal({2024, 2, 5}, 200, 0, u("CHK"), "9", {2024, 2, 5});
    line({2024, 2, 6}, 0, 200, u("CHK"), "9");
    struct Case {
        const char* name;
        bool sameSettleDate;
        int days;
        int pairs;
    } cases[] = {{"defaults", true, 0, 0}, {"one_day_still_settle_date", true, 1, 0}, {"one_day", false, 1, 1}};
    // Each case loads a new object, and since no case saves, all three start from the same open
    // rows. The journal row is of 02-05 and the line of 02-06: a tolerance of 0 days rejects them,
    // 1 day is still overruled by the settlement date condition, and 1 day without that condition
    // pairs them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BankReconciliation r(*db);
        ASSERT_TRUE(r.load("100201", false, {}).ok());
        AutoMatchSettings s;
        s.sameSettleDate = c.sameSettleDate;
        s.days = c.days;
        s.endDate = QDate(2024, 2, 29);
        EXPECT_EQ(*r.autoMatch(s), c.pairs);
    }
    // A journal row without settlement number or code pairs with a line
    // without number, coded "(无)", not with a numbered one.
    journal({2024, 1, 10}, 70, 0);
    line({2024, 1, 10}, 0, 70, QString(), "5");
    line({2024, 1, 10}, 0, 70);
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load("100201", false, {}).ok());
    AutoMatchSettings s;
    // Ending on 01-31 keeps the February rows of the first part out of this match.
    s.endDate = QDate(2024, 1, 31);
    EXPECT_EQ(*r.autoMatch(s), 1);
    for (int i = 0; i < r.rowCount(ReconList::Statement); ++i)
        if (const ReconRow row = r.row(ReconList::Statement, i); row.key.date == QDate(2024, 1, 10)) {
            // A line saved without a number holds one blank, hence the trimming. Of the two
            // January lines, the one without a number must have the mark and the one numbered 5
            // must not.
            EXPECT_EQ(row.mark, row.settleNo.trimmed().isEmpty() ? QStringLiteral("*") : QString());
        }
}

// Two objects on two connections propose the same pairs at the same time. Neither sees the
// other's, because proposals are not stored.
TEST_F(StatementRulesTest, CancelTakesBackOnlyThisWindowsPairs) {
    journal({2024, 2, 5}, 100, 0);
    journal({2024, 2, 6}, 50, 0);
    const StatementKey s1 = line({2024, 2, 5}, 0, 100);
    const StatementKey s2 = line({2024, 2, 6}, 0, 50);
    auto other = secondConnection();
    AutoMatchSettings set;
    set.endDate = QDate(2024, 2, 29);
    set.sameSettleCode = false;

    BankReconciliation mine(*db);
    ASSERT_TRUE(mine.load("100201", false, {}).ok());
    BankReconciliation theirs(*other);
    ASSERT_TRUE(theirs.load("100201", false, {}).ok());
    EXPECT_EQ(*theirs.autoMatch(set), 2);
    EXPECT_EQ(*mine.autoMatch(set), 2);
    // Cancelling drops the pairs of `mine`. Had they been written to the rows, this would also
    // take away those of `theirs`.
    mine.cancel();
    EXPECT_EQ(marks("TRBankChkNote", s1), std::make_tuple(false, false, QDate()));
    // The count goes by rows and not by pairs: 2 pairs with a row on each side make 4.
    EXPECT_EQ(theirs.provisionalCount(), 4);
    ASSERT_TRUE(theirs.save({2024, 2, 29}).ok());
    EXPECT_EQ(marks("TRBankChkNote", s1), std::make_tuple(false, true, QDate(2024, 2, 29)));
    EXPECT_EQ(marks("TRBankChkNote", s2), std::make_tuple(false, true, QDate(2024, 2, 29)));
}

// The lists hold keys and marks; the pairs are this object's until saved.
TEST_F(StatementRulesTest, ProvisionalPairsOutliveReloadsAndSaveLeavesPairsWithAVanishedRow) {
    const StatementKey j1 = journal({2024, 2, 5}, 100, 0);
    const StatementKey j2 = journal({2024, 2, 6}, 50, 0);
    const StatementKey j3 = journal({2024, 2, 7}, 0, 30, {}, {}, {}, u("记"), 4);
    const StatementKey j4 = journal({2024, 2, 8}, 20, 0);
    const StatementKey s1 = line({2024, 2, 5}, 0, 100);
    const StatementKey s2 = line({2024, 2, 6}, 0, 50);
    const StatementKey s3 = line({2024, 2, 7}, 30, 0);
    const StatementKey s4 = line({2024, 2, 8}, 0, 20);
    // The four amounts 100, 50, 30 and 20 differ, so each journal row has exactly one possible
    // partner. The third pair is a payment against a bank debit, the others are receipts against
    // bank credits.
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load("100201", false, {}).ok());
    AutoMatchSettings set;
    set.endDate = QDate(2024, 2, 29);
    ASSERT_EQ(*r.autoMatch(set), 4);

    // Another sorter and the reconciled rows shown: the pairs keep their "*".
    for (bool include : {true, false}) {
        SCOPED_TRACE(include);
        // Loading sorts by amount here, so the rows change places. The pairs must follow the keys
        // and not the positions in the list.
        ASSERT_TRUE(r.load("100201", include, OrdersOfKeys({{{3, false}}})).ok());
        ASSERT_EQ(r.rowCount(ReconList::Statement), 4);
        for (ReconList list : {ReconList::Journal, ReconList::Statement})
            for (int i = 0; i < r.rowCount(list); ++i) {
                EXPECT_EQ(r.mark(list, i), QStringLiteral("*"));
                EXPECT_TRUE(r.row(list, i).provisional);
            }
    }
    // Four pairs with two rows each.
    EXPECT_EQ(r.provisionalCount(), 8);

    // Releasing one side leaves its partner paired.
    ASSERT_TRUE(r.load("100201", false, {}).ok());
    // The release below goes by position, so this makes sure that the default order is back and
    // index 1 is the row of 02-06.
    ASSERT_EQ(r.row(ReconList::Journal, 1).key.date, QDate(2024, 2, 6));
    // Toggling an automatically matched row changes nothing at first and asks; releaseAuto is the
    // step that removes the mark, once the user has agreed.
    ASSERT_EQ(r.toggle(ReconList::Journal, 1), BankReconciliation::Toggle::AskReleaseAuto);
    r.releaseAuto(ReconList::Journal, 1);
    EXPECT_EQ(r.provisionalCount(), 7);

    // Before 确定 another workstation deletes the line of the first pair and
    // the journal row of the third.
    auto other = secondConnection();
    // The deletions return the number of rows, which proves that each took exactly one.
    ASSERT_EQ(*other->exec("DELETE FROM TRBankChkNote WHERE FDate = '2024-02-05'"), 1);
    ASSERT_EQ(*other->exec("DELETE FROM TRBankJnl WHERE FDate = '2024-02-07'"), 1);
    // row() reads the stored row when it is called. The key and the mark come from the object and
    // are still there, while `found` tells that the data is not.
    const ReconRow gone = r.row(ReconList::Statement, 0);
    EXPECT_FALSE(gone.found);
    EXPECT_EQ(gone.key.date, QDate(2024, 2, 5));
    EXPECT_EQ(gone.mark, QStringLiteral("*"));

    // Pairs 1 and 3 have each lost a row, so the save leaves the surviving partner open. The line
    // of pair 2 is saved although its journal row was released by hand, and pair 4 is saved on
    // both sides.
    ASSERT_TRUE(r.save({2024, 2, 29}).ok());
    const auto open = std::make_tuple(false, false, QDate());
    const auto matched = std::make_tuple(false, true, QDate(2024, 2, 29));
    EXPECT_EQ(marks("TRBankJnl", j1), open);  // its line is gone
    EXPECT_EQ(marks("TRBankJnl", j2), open);  // released
    EXPECT_EQ(marks("TRBankChkNote", s2), matched);
    EXPECT_EQ(marks("TRBankChkNote", s3), open);  // its journal row is gone
    EXPECT_EQ(marks("TRBankJnl", j4), matched);
    EXPECT_EQ(marks("TRBankChkNote", s4), matched);
    // Nothing deleted comes back.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM TRBankChkNote")->toInt(), 3);
    // Each table held 4 rows and lost 1.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM TRBankJnl")->toInt(), 3);
    (void)j3;
    (void)s1;
}

// The account has a dollar and a RMB receipt of 80 on the same day, with a matching line for each,
// so amount and date alone would allow a pair across currencies.
TEST_F(StatementRulesTest, AutomaticMatchKeepsCurrenciesApartAndReadsRowsAsTheyAreNow) {
    JournalEntry dollars = entry(JournalKind::Bank, QStringLiteral("100201"), {2024, 2, 1}, 80, 0);
    dollars.currency = QStringLiteral("USD");
    dollars.settleDate = dollars.date;
    ASSERT_EQ(CheckJournalEntry(*db, dollars).kind, EntryOutcome::Kind::Passed);
    ASSERT_EQ(SaveJournalEntry(*db, dollars).kind, EntryOutcome::Kind::Saved);
    journal({2024, 2, 1}, 80, 0);
    StatementLineEntry usd = lineEntry({2024, 2, 1}, 0, 80);
    // The currency is changed after lineEntry has built the key, so this line becomes the dollar
    // one.
    usd.key.currency = QStringLiteral("USD");
    ASSERT_EQ(SaveStatementLine(*db, usd).kind, LineOutcome::Kind::Saved);
    const StatementKey rmb = line({2024, 2, 1}, 0, 80);
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load("100201", false, {}).ok());
    // Another workstation changes the RMB line's number after the lists
    // were loaded: the list shows it, and the match no longer takes it.
    auto other = secondConnection();
    ASSERT_TRUE(other->exec("UPDATE TRBankChkNote SET FSettleNo = '77' WHERE FCyID = 'RMB'").ok());
    // The loop goes through the loaded list without loading it again, and the new number 77 is
    // there already.
    for (int i = 0; i < r.rowCount(ReconList::Statement); ++i) {
        const ReconRow row = r.row(ReconList::Statement, i);
        EXPECT_TRUE(row.found);
        EXPECT_EQ(row.settleNo.trimmed(), row.key.currency == QLatin1String("RMB") ? QStringLiteral("77") : QString());
    }
    AutoMatchSettings set;
    set.endDate = QDate(2024, 2, 29);
    // The RMB line now has number 77 and the journal row has none, so the condition on the number
    // rejects it and the dollar pair is left.
    EXPECT_EQ(*r.autoMatch(set), 1);
    for (int i = 0; i < r.rowCount(ReconList::Journal); ++i) {
        const ReconRow row = r.row(ReconList::Journal, i);
        EXPECT_EQ(row.mark, row.key.currency == QLatin1String("USD") ? QStringLiteral("*") : QString());
    }
    set.sameSettleNo = false;
    // With the number no longer compared, the RMB pair is found. The count covers new pairs; the
    // dollar pair of the first run stays and is saved together with it below.
    EXPECT_EQ(*r.autoMatch(set), 1);
    ASSERT_TRUE(r.save({2024, 2, 29}).ok());
    EXPECT_EQ(marks("TRBankChkNote", usd.key), std::make_tuple(false, true, QDate(2024, 2, 29)));
    EXPECT_EQ(marks("TRBankChkNote", rmb), std::make_tuple(false, true, QDate(2024, 2, 29)));
}

// The indexes must be there in a new set and must come back when a set without them is opened.
TEST_F(StatementRulesTest, SetsGetTheIndexesOfTheOpenRows) {
    const char* indexes[] = {"TRBankChkNote_Open", "TRBankChkNote_OpenByDate", "TRBankJnl_OpenByDate"};
    for (const char* i : indexes) {
        EXPECT_TRUE(db->indexExists(i)) << i;
        // Dropping the index gives the set the shape of one that never had it.
        ASSERT_TRUE(db->dropIndex(i).ok());
    }
    // A set of an earlier build gets them when it is opened.
    auto added = db::AddMissingTemplateSchema(*db);
    ASSERT_TRUE(added.ok());
    for (const char* i : indexes) {
        // The returned list names what was added, with the word index in front, so the upgrade can
        // be checked for what it reports as well as for what it did.
        EXPECT_TRUE(added->contains(QStringLiteral("index ") + QLatin1String(i))) << added->join(",").toStdString();
        EXPECT_TRUE(db->indexExists(i)) << i;
    }
}

// The names of the keys tell the date of reconciliation and not of the row: the rows are all of
// January, and their marks carry dates in April and May.
TEST_F(StatementRulesTest, ErasingByDateAndSaveKeepsEarlierDates) {
    const StatementKey april = journal({2024, 1, 2}, 10, 0);
    const StatementKey may1 = journal({2024, 1, 3}, 20, 0);
    const StatementKey may31 = journal({2024, 1, 4}, 30, 0);
    const StatementKey fresh = journal({2024, 1, 5}, 40, 0);
    markRow("TRBankJnl", april, true, false, {2024, 4, 30});
    markRow("TRBankJnl", may1, false, true, {2024, 5, 1});
    markRow("TRBankJnl", may31, true, false, {2024, 5, 31});
    line({2024, 1, 2}, 0, 1);
    BankReconciliation r(*db);
    // Reconciled rows are included in this load; without them the marked rows would not be in the
    // list and could not be erased.
    ASSERT_TRUE(r.load("100201", true, {}).ok());
    ASSERT_EQ(r.rowCount(ReconList::Journal), 4);
    // The range applies to the date of reconciliation and includes both ends: 05-01 and 05-31 are
    // erased and 04-30 is kept.
    r.eraseByDate({2024, 5, 1}, {2024, 5, 31});
    EXPECT_EQ(r.mark(ReconList::Journal, 0), QStringLiteral("**"));
    EXPECT_EQ(r.mark(ReconList::Journal, 1), QString());
    EXPECT_EQ(r.mark(ReconList::Journal, 2), QString());
    // Erasing touched nothing stored; the save does.
    EXPECT_EQ(marks("TRBankJnl", may1), std::make_tuple(false, true, QDate(2024, 5, 1)));
    // The fourth row is marked by hand beside the erasures. The save gives it the new date 06-10,
    // while the April row, whose mark was not touched, keeps 04-30.
    r.toggle(ReconList::Journal, 3);
    ASSERT_TRUE(r.save({2024, 6, 10}).ok());
    EXPECT_EQ(marks("TRBankJnl", april), std::make_tuple(true, false, QDate(2024, 4, 30)));
    EXPECT_EQ(marks("TRBankJnl", may1), std::make_tuple(false, false, QDate()));
    EXPECT_EQ(marks("TRBankJnl", may31), std::make_tuple(false, false, QDate()));
    EXPECT_EQ(marks("TRBankJnl", fresh), std::make_tuple(true, false, QDate(2024, 6, 10)));
}

// --- Sorters ------------------------------------------------------------------

TEST_F(StatementRulesTest, SorterOrdersNamesAndKeys) {
    const SorterKeys amountDate{{{3, false}, {0, true}, {-1, true}}};
    // A sorter has three places, each with an item and a flag for ascending; -1 is an empty place.
    // Item 3 is the amount, which is FDebit in the journal but direction and amount on the
    // statement, and item 0 is the date.
    const ReconOrders o = OrdersOfKeys(amountDate);
    EXPECT_EQ(o.journal, QStringLiteral("FDebit DESC, FDate ASC"));
    EXPECT_EQ(o.statement, QStringLiteral("FDC ASC, FAmount DESC, FDate ASC"));
    // Without any key the rows come in a fixed order by date, currency, settlement code and
    // number.
    EXPECT_EQ(OrdersOfKeys({}).journal, QStringLiteral("FDate,FCyID,FSettleCode,FSettleNo"));

    EXPECT_TRUE(SortItemClashes(amountDate, 2, 4));
    EXPECT_FALSE(SortItemClashes(amountDate, 2, 1));

    // The id -1 stands for a new sorter. Its name has 20 characters, the longest accepted, as the
    // refusal of 21 below shows. The middle place is left empty on purpose.
    const SorterSave saved = SaveSorter(*db, -1, QString(20, QChar(0x6392)), {{{3, false}, {-1, true}, {0, true}}});
    ASSERT_TRUE(saved.ok) << saved.message.toStdString();
    EXPECT_EQ(SaveSorter(*db, -1, QString(21, QChar(0x6392)), amountDate).message, u(kSorterNameTooLongText));
    EXPECT_EQ(SaveSorter(*db, -1, u(kNewSorterText), amountDate).message, u(kSorterMeaninglessNameText));
    EXPECT_EQ(SaveSorter(*db, -1, QStringLiteral("  "), amountDate).message, u(kSorterNoNameText));
    // Item 3 appears in places 0 and 2. It counts as a repeat although the directions differ, and
    // focusKey points at the later place.
    const SorterSave twice = SaveSorter(*db, -1, QStringLiteral("B"), {{{3, true}, {1, true}, {3, false}}});
    EXPECT_EQ(twice.message, u(kSorterKeyTwiceText));
    EXPECT_EQ(twice.focusKey, 2);
    // The name B is free, so the refused attempt before has stored nothing.
    const SorterSave other = SaveSorter(*db, -1, QStringLiteral("B"), amountDate);
    ASSERT_TRUE(other.ok);
    EXPECT_EQ(SaveSorter(*db, other.sortId, QString(20, QChar(0x6392)), amountDate).message, u(kSorterNameTakenText));
    // A sorter saved again under its own name does not clash with itself.
    EXPECT_TRUE(SaveSorter(*db, other.sortId, QStringLiteral("B"), amountDate).ok);

    // Keys at positions 0 and 2 order by both, in that sequence.
    EXPECT_EQ(SorterOrders(*db, saved.sortId)->journal, QStringLiteral("FDebit DESC, FDate ASC"));
    // Once the sorter is deleted, asking for its id gives the default order instead of an error.
    ASSERT_TRUE(DeleteSorter(*db, saved.sortId).ok());
    EXPECT_EQ(SorterOrders(*db, saved.sortId)->journal, QStringLiteral("FDate,FCyID,FSettleCode,FSettleNo"));

    // The statement list by 金额 groups the lines by direction ("C" sorts
    // before "D") and orders each group by amount.
    line({2024, 2, 1}, 0, 5);
    line({2024, 2, 2}, 9, 0);
    line({2024, 2, 3}, 0, 50);
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load("100201", false, OrdersOfKeys({{{3, false}}})).ok());
    ASSERT_EQ(r.rowCount(ReconList::Statement), 3);
    // The order is FDC ascending, then the amount descending: credits 50 and 5 come first and the
    // debit of 9 last, although 9 is more than 5.
    EXPECT_EQ(r.row(ReconList::Statement, 0).credit, m(50));
    EXPECT_EQ(r.row(ReconList::Statement, 1).credit, m(5));
    EXPECT_EQ(r.row(ReconList::Statement, 2).debit, m(9));
}

// --- The balance-adjustment statement -------------------------------------

TEST_F(StatementRulesTest, BalanceStatementItemsAndVerdict) {
    // The journal starts from an opening balance of 1000, while the statement has no opening row
    // and starts from 0.
    balanceRow(1, "100201", 1000);
    journal({2024, 2, 1}, 1000, 0, u("CHK"), "12345", {}, u("记"), 3);  // not on the statement
    journal({2024, 2, 2}, 0, 40);                                        // no voucher
    const StatementKey late = line({2024, 2, 3}, 0, 70);
    line({2024, 2, 4}, 0, 80);
    line({2024, 2, 5}, 0, 90);
    // Reconciled after D: still outstanding at D; on or before D: not.
    markRow("TRBankChkNote", late, true, false, {2024, 3, 2});
    const StatementKey early = line({2024, 2, 6}, 0, 5);
    // This line was reconciled on 02-20, before D, so it counts in the statement's balance but not
    // among its outstanding items.
    markRow("TRBankChkNote", early, true, false, {2024, 2, 20});

    auto s = BuildBalanceStatement(*db, "100201", "RMB", {2024, 2, 29});
    ASSERT_TRUE(s.ok());
    // The journal gives 1000 + 1000 - 40 = 1960. The statement gives 70 + 80 + 90 + 5 = 245, of
    // which the 5 is no longer outstanding, which leaves credits of 240.
    EXPECT_EQ(s->journalBalance, m(1960));
    EXPECT_EQ(s->statementBalance, m(245));
    EXPECT_EQ(s->statementCredits, m(240));
    EXPECT_EQ(s->journalDebits, m(1000));
    EXPECT_EQ(s->journalCredits, m(40));
    // Each side is adjusted by the other's outstanding items: 1960 + 240 = 2200 for the company
    // and 245 + 1000 - 40 = 1205 for the bank. They differ, so the verdict is false.
    EXPECT_EQ(s->companyAdjusted, m(2200));
    EXPECT_EQ(s->bankAdjusted, m(1205));
    EXPECT_FALSE(s->balanced);
    // Rows: balances, 加 heading, three credits beside one receipt, 减
    // heading, one payment, adjusted balances.
    ASSERT_EQ(s->rows.size(), 8u);
    EXPECT_EQ(s->rows[1].item1.toText(), u("  加：银行已收企业未收"));
    EXPECT_TRUE(s->rows[2].item1.toText().startsWith(QStringLiteral("    1. ")));
    EXPECT_TRUE(s->rows[2].item2.toText().endsWith(u(" 记-3"))) << s->rows[2].item2.toText().toStdString();
    // The journal has one receipt against three bank credits, so from the second item row on its
    // side is a null text and a zero amount.
    EXPECT_TRUE(s->rows[3].item2.isNull());
    EXPECT_EQ(s->rows[3].amount2, Money());
    EXPECT_TRUE(s->rows[6].item2.toText().endsWith(u("   (无凭证)")));
    // The settlement number padded to the longest one plus one.
    EXPECT_TRUE(s->rows[6].item2.toText().contains(QStringLiteral("      ") + u("   (无凭证)")));
    EXPECT_EQ(s->rows[7].item1.toText(), u("调节后余额(单位)"));

    // Whole texts: number, date, code padded to 9, settlement number padded
    // to the longest journal one plus one, then the voucher.
    const QString blanks9(9, QLatin1Char(' '));
    EXPECT_EQ(s->rows[2].item2.toText(), QStringLiteral("    1. ") + common::FormatDate(QDate(2024, 2, 1)) +
                                             QStringLiteral("  CHK      12345 ") + u(" 记-3"));
    EXPECT_EQ(s->rows[6].item2.toText(), QStringLiteral("    1. ") + common::FormatDate(QDate(2024, 2, 2)) +
                                             QStringLiteral("  ") + blanks9 + QString(6, QLatin1Char(' ')) +
                                             u("   (无凭证)"));
    // A line without settlement is named by its summary.
    EXPECT_EQ(s->rows[4].item1.toText(), QStringLiteral("    3. ") + common::FormatDate(QDate(2024, 2, 5)) +
                                             QStringLiteral("  ") + u("对账单"));

    // Before the set's start: refused, nothing built.
    auto before = BuildBalanceStatement(*db, "100201", "RMB", {2023, 12, 31});
    ASSERT_TRUE(before.ok());
    // A date before the set's start is a regular result with a flag, so callers have to look at
    // the flag before they use the rows.
    EXPECT_TRUE(before->beforeSetStart);
}

// The statement's balances are the journal balances at the end of D, and
// its items the outstanding rows, for a detail account and for a code with
// accounts below it.  The rows: before the base period's first day,
// reconciled within it, reconciled after D, after D.
// Codes and numbers in Chinese count by characters when padded.
TEST_F(StatementRulesTest, BalanceStatementTextsPadChineseCodesAndNumbersByCharacters) {
    journal({2024, 2, 1}, 100, 0, u("支票"), u("转账-01"), {}, u("记"), 5);
    journal({2024, 2, 2}, 0, 30, u("CHK"), "7");
    line({2024, 2, 3}, 0, 55, u("支票"), u("单-9"));

    auto s = BuildBalanceStatement(*db, "100201", "RMB", {2024, 2, 29});
    ASSERT_TRUE(s.ok());
    // Two balance rows, two headings and one item row in each half make six.
    ASSERT_EQ(s->rows.size(), 6u);
    auto start = [](int day) -> QString { return QStringLiteral("    1. ") + common::FormatDate(QDate(2024, 2, day)) + QStringLiteral("  "); };
    EXPECT_EQ(s->rows[2].item1.toText(), start(3) + u("支票") + QString(7, QLatin1Char(' ')) + u("单-9"));
    // 支票 has two characters and is followed by 7 blanks to reach 9. The longest journal number,
    // 转账-01, has five characters, so the column is 6 wide and one blank follows it. The number on
    // the statement's side is not padded.
    EXPECT_EQ(s->rows[2].item2.toText(),
              start(1) + u("支票") + QString(7, QLatin1Char(' ')) + u("转账-01") + QLatin1Char(' ') + u(" 记-5"));
    EXPECT_TRUE(s->rows[4].item1.isNull());
    // The number 7 gets 5 blanks to fill the same width of 6.
    EXPECT_EQ(s->rows[4].item2.toText(),
              start(2) + QStringLiteral("CHK      7") + QString(5, QLatin1Char(' ')) + u("   (无凭证)"));
    EXPECT_EQ(s->rows[4].amount2, m(30));
}

// The rows are chosen around two dates, the start of February as base period and D, 02-20, so that
// each one tests a single reason to be counted or left out.
TEST_F(StatementRulesTest, BalanceStatementBalancesAreTheJournalBalancesAtD) {
    balanceRow(1, "100201", 1000);
    const StatementKey janDone = journal({2024, 1, 15}, 100, 0);
    markRow("TRBankJnl", janDone, true, false, {2024, 1, 20});
    journal({2024, 1, 20}, 30, 0);  // before the base period, still outstanding
    balanceRow(2, "100201", 1500);  // the base period: February
    const StatementKey febDone = journal({2024, 2, 3}, 0, 40);
    markRow("TRBankJnl", febDone, true, false, {2024, 2, 10});
    const StatementKey late = journal({2024, 2, 5}, 70, 0, u("CHK"), "77", {}, u("记"), 4);
    markRow("TRBankJnl", late, false, true, {2024, 2, 25});
    journal({2024, 2, 25}, 500, 0);  // after D
    line({2024, 2, 2}, 15, 0);
    const StatementKey lineDone = line({2024, 2, 8}, 0, 25);
    markRow("TRBankChkNote", lineDone, true, false, {2024, 2, 9});
    line({2024, 2, 18}, 0, 90, u("TT"), "5");
    line({2024, 2, 26}, 7, 0);  // after D
    const QDate d(2024, 2, 20);

    auto detail = BuildBalanceStatement(*db, "100201", "RMB", d);
    ASSERT_TRUE(detail.ok());
    // The balance asked for on the next day at order 0 comes before that day's first row, which
    // makes it the balance at the end of D.
    EXPECT_EQ(detail->journalBalance, *JournalBalanceAt(*db, JournalKind::Bank, "100201", "RMB", d.addDays(1), 0));
    // The stored February opening of 1500 is the base, and January's rows are not added again.
    // February up to D gives -40 + 70, so 1530; the 500 of 02-25 is too late.
    EXPECT_EQ(detail->journalBalance, m(1500 - 40 + 70));
    EXPECT_EQ(detail->statementBalance,
              *JournalBalanceAt(*db, JournalKind::Statement, "100201", "RMB", d.addDays(1), 0));
    EXPECT_EQ(detail->statementBalance, m(-15 + 25 + 90));
    // The 30 of January was never reconciled and stays outstanding from before the base period.
    // The 70 was reconciled on 02-25, after D, so at D it still counts.
    EXPECT_EQ(detail->journalDebits, m(30 + 70));
    // The payment of 40 was reconciled on 02-10 and is no item, though it remains in the balance.
    EXPECT_EQ(detail->journalCredits, Money());
    EXPECT_EQ(detail->statementCredits, m(90));
    EXPECT_EQ(detail->statementDebits, m(15));

    // An account below 100201 makes it a code that sums its accounts: the
    // same statement.
    ASSERT_TRUE(db->exec("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) "
                         "VALUES ('10020199', 'x', 3, 1, 'D')")
                    .ok());
    auto apart = BuildBalanceStatement(*db, "100201", "RMB", d);
    ASSERT_TRUE(apart.ok());
    EXPECT_EQ(apart->journalBalance, detail->journalBalance);
    EXPECT_EQ(apart->statementBalance, detail->statementBalance);
    // The row counts are compared first, because the loop uses one index for both lists.
    ASSERT_EQ(apart->rows.size(), detail->rows.size());
    for (size_t i = 0; i < apart->rows.size(); ++i) {
        EXPECT_TRUE(apart->rows[i].item1 == detail->rows[i].item1) << i;
        EXPECT_TRUE(apart->rows[i].item2 == detail->rows[i].item2) << i;
        EXPECT_EQ(apart->rows[i].amount1, detail->rows[i].amount1) << i;
        EXPECT_EQ(apart->rows[i].amount2, detail->rows[i].amount2) << i;
    }
}

TEST_F(StatementRulesTest, BalanceStatementBalancedWithinHalfACent) {
    balanceRow(1, "100201", 100);
    ASSERT_TRUE(db->exec("INSERT INTO TRBankChkBal (FPeriod, FAcctID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                         "FYtdDebit, FYtdCredit, FEndBal) VALUES (1, '100201', 'RMB', 0, ?, 0, 0, 0, 0, 0)",
                         {Money::fromRaw(1000000 - 40)})
                    .ok());
    // 100 is 1000000 raw, so 40 raw less is a difference of 0.004. There are no items, and the two
    // opening balances alone decide the verdict.
    auto s = BuildBalanceStatement(*db, "100201", "RMB", {2024, 2, 29});
    EXPECT_TRUE(s->balanced);  // 0.004 apart
    ASSERT_TRUE(db->exec("UPDATE TRBankChkBal SET FBegBal = ?", {Money::fromRaw(1000000 - 50)}).ok());
    // 50 raw is exactly 0.005 and no longer counts as balanced, so the limit itself is outside the
    // tolerance.
    EXPECT_FALSE(BuildBalanceStatement(*db, "100201", "RMB", {2024, 2, 29})->balanced);
}

// Two windows may show their reports at the same time from one table in the scratch database, and
// the key keeps their rows apart.
TEST_F(StatementRulesTest, BalanceReportRowsPerWindowKey) {
    journal({2024, 2, 2}, 0, 40);
    auto s = BuildBalanceStatement(*db, "100201", "RMB", {2024, 2, 29});
    ASSERT_TRUE(s.ok());
    const std::int32_t a = NewBalanceReportKey(*scratch);
    ASSERT_TRUE(WriteBalanceReport(*scratch, a, *s).ok());
    // The second key is asked for after the rows of the first are written, and must differ from
    // it.
    const std::int32_t b = NewBalanceReportKey(*scratch);
    EXPECT_NE(a, b);
    BalanceStatement other;
    other.rows.push_back({Value(QStringLiteral("x")), m(1), Value::null(), Money()});
    ASSERT_TRUE(WriteBalanceReport(*scratch, b, other).ok());
    EXPECT_EQ(ReadBalanceReport(*scratch, a)->size(), s->rows.size());
    EXPECT_EQ(ReadBalanceReport(*scratch, b)->size(), 1u);
    // A null text has to come back as null, not as an empty string, since the statement uses null
    // for a side without an item.
    EXPECT_TRUE((*ReadBalanceReport(*scratch, a))[4].item1.isNull() == s->rows[4].item1.isNull());
    // The report's rows live in the scratch database; the account set itself must not get the
    // table.
    EXPECT_FALSE(db->tableExists("GLBalReport"));

    // Writing one window's rows again, or deleting them, leaves the other's
    // alone whichever key is the lower; alone, a key's rows are replaced.
    ASSERT_TRUE(WriteBalanceReport(*scratch, a, other).ok());
    // The sizes are now exchanged: a has one row and b the full statement, each replaced without
    // touching the other.
    ASSERT_TRUE(WriteBalanceReport(*scratch, b, *s).ok());
    EXPECT_EQ(ReadBalanceReport(*scratch, a)->size(), 1u);
    EXPECT_EQ(ReadBalanceReport(*scratch, b)->size(), s->rows.size());
    ASSERT_TRUE(DeleteBalanceReport(*scratch, a).ok());
    EXPECT_EQ(ReadBalanceReport(*scratch, a)->size(), 0u);
    EXPECT_EQ(ReadBalanceReport(*scratch, b)->size(), s->rows.size());
    ASSERT_TRUE(WriteBalanceReport(*scratch, b, other).ok());
    ASSERT_EQ(ReadBalanceReport(*scratch, b)->size(), 1u);
    EXPECT_EQ((*ReadBalanceReport(*scratch, b))[0].item1.toText(), QStringLiteral("x"));
}

// Every text of the statement's item rows, in order on both sides: the
// journal's receipts and payments with or without a voucher, the lines by
// their side, a settlement code padded to 9 and numbers to the longest
// journal number plus one.
TEST_F(StatementRulesTest, BalanceStatementItemTextsInDateAndOrder) {
    balanceRow(1, "100201", 1000);
    journal({2024, 2, 1}, 300, 0, u("CHK"), "12345", {}, u("记"), 3);
    journal({2024, 2, 1}, 0, 20, u("TT"), "7");
    journal({2024, 2, 3}, 50, 0);
    journal({2024, 2, 4}, 0, 60, u("CHK"), "123456789", {}, u("付"), 12);
    line({2024, 2, 2}, 0, 70, u("CHK"), "88");
    line({2024, 2, 2}, 15, 0);
    line({2024, 2, 5}, 0, 90, u("TT"), "9");
    auto s = BuildBalanceStatement(*db, "100201", "RMB", {2024, 2, 29});
    ASSERT_TRUE(s.ok());
    // The longest journal number has nine characters, so the number column is 10 wide.
    const int width = 9;  // "123456789"
    auto start = [](int n, const QDate& d, const QString& code) -> QString {
        return QStringLiteral("    %1. ").arg(n) + common::FormatDate(d) + QStringLiteral("  ") +
               code.leftJustified(9, QLatin1Char(' '));
    };
    auto jnl = [&](int n, const QDate& d, const QString& code, const QString& no, const QString& voucher) -> QString {
        // The code and the number are padded even when empty, which keeps the voucher column in
        // place for a row without settlement.
        return start(n, d, code) + no.leftJustified(width + 1, QLatin1Char(' ')) +
               (voucher.isEmpty() ? QStringLiteral("   ") + u("(无凭证)") : QStringLiteral(" ") + voucher);
    };
    // The first text of each pair is the statement's side, the second the journal's. Numbering
    // starts again at 1 in each half and on each side. In the lower half the statement has one
    // debit against two payments, so its second text is empty.
    const std::vector<std::pair<QString, QString>> want = {
        {start(1, {2024, 2, 2}, u("CHK")) + QStringLiteral("88"), jnl(1, {2024, 2, 1}, u("CHK"), "12345", u("记-3"))},
        {start(2, {2024, 2, 5}, u("TT")) + QStringLiteral("9"), jnl(2, {2024, 2, 3}, QString(), QString(), QString())},
        // Without settlement code and number: the line's summary.
        {QStringLiteral("    1. ") + common::FormatDate(QDate(2024, 2, 2)) + QStringLiteral("  ") + u("对账单"),
         jnl(1, {2024, 2, 1}, u("TT"), "7", QString())},
        {QString(), jnl(2, {2024, 2, 4}, u("CHK"), "123456789", u("付-12"))},
    };
    ASSERT_EQ(s->rows.size(), 8u);
    // Row 0 holds the balances, rows 1 and 4 the headings and row 7 the adjusted balances, which
    // leaves these four for items.
    const std::vector<int> items = {2, 3, 5, 6};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BalanceStatementRow& row = s->rows[std::size_t(items[i])];
        SCOPED_TRACE(i);
        // A side without an item is null, and it is turned into an empty text to compare with the
        // table above.
        EXPECT_EQ(row.item1.isNull() ? QString() : row.item1.toText(), want[i].first);
        EXPECT_EQ(row.item2.toText(), want[i].second);
    }
    EXPECT_EQ(s->rows[2].amount1, m(70));
    EXPECT_EQ(s->rows[3].amount2, m(50));
    EXPECT_EQ(s->rows[5].amount1, m(15));
    EXPECT_EQ(s->rows[6].amount2, m(60));
    // The totals cover the items listed: 70 + 90 credits and 15 debit on the statement, 300 + 50
    // receipts and 20 + 60 payments in the journal.
    EXPECT_EQ(s->statementCredits, m(160));
    EXPECT_EQ(s->statementDebits, m(15));
    EXPECT_EQ(s->journalDebits, m(350));
    EXPECT_EQ(s->journalCredits, m(80));
}

// The list's "(无)" is no settlement code: a line saved with it stores none,
// and a line of an earlier build that holds the placeholder (written here,
// as no road writes it any more) reads as none in the line, the
// reconciliation and the balance-adjustment statement.
TEST_F(StatementRulesTest, NoSettlementChosenStoresNoneAndThePlaceholderReadsAsNone) {
    const StatementKey fee = line({2024, 2, 5}, 12, 0);
    // The helper sends the placeholder along as the chosen code, and the stored column is NULL.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TRBankChkNote WHERE FSettleCode IS NULL"), 1);
    ASSERT_TRUE(db->exec("UPDATE TRBankChkNote SET FSettleCode = ?, FExp = ?", {u(kNoSettleCodeText), u("银行手续费")}).ok());
    auto stored = ReadStatementLine(*db, fee);
    ASSERT_TRUE(stored.ok() && stored->has_value());
    EXPECT_EQ((*stored)->settleCode, QString());
    BankReconciliation r(*db);
    ASSERT_TRUE(r.load(QStringLiteral("100201"), false, {}).ok());
    EXPECT_EQ(r.row(ReconList::Statement, 0).settleCode, QString());
    auto s = BuildBalanceStatement(*db, "100201", "RMB", {2024, 2, 29});
    ASSERT_TRUE(s.ok());
    // There are no outstanding bank credits, so the first half is a heading alone and the debit
    // item is row 3, after the balances and both headings. It is named by its summary, as a line
    // without settlement should be.
    EXPECT_EQ(s->rows.at(3).item1.toText(),
              QStringLiteral("    1. ") + common::FormatDate(QDate(2024, 2, 5)) + QStringLiteral("  ") + u("银行手续费"));
}

// The report's rows are written in order whatever their number, and a
// shorter statement written again under the key leaves none of the longer.
TEST_F(StatementRulesTest, BalanceReportKeepsEveryRowInOrder) {
    const std::int32_t key = NewBalanceReportKey(*scratch);
    // The counts fall from run to run under one key, so rows left over from the longer statement
    // would show in the size. The last run writes no rows and must leave none.
    for (const int count : {250, 100, 37, 0}) {
        SCOPED_TRACE(count);
        // Every third row has a null first text, and the second amounts are negative raw values,
        // so nulls and signs are tested on the way through the table as well.
        BalanceStatement st;
        for (int i = 0; i < count; ++i)
            st.rows.push_back({i % 3 == 0 ? Value::null() : Value(QStringLiteral("a%1").arg(i)), m(i),
                               Value(QStringLiteral("b%1").arg(i)), Money::fromRaw(-i)});
        ASSERT_TRUE(WriteBalanceReport(*scratch, key, st).ok());
        auto back = ReadBalanceReport(*scratch, key);
        ASSERT_TRUE(back.ok());
        ASSERT_EQ(back->size(), std::size_t(count));
        for (int i = 0; i < count; ++i) {
            const BalanceStatementRow& r = (*back)[std::size_t(i)];
            EXPECT_EQ(r.item1.isNull(), i % 3 == 0);
            if (i % 3 != 0) {
                EXPECT_EQ(r.item1.toText(), QStringLiteral("a%1").arg(i));
            }
            EXPECT_EQ(r.amount1, m(i));
            EXPECT_EQ(r.item2.toText(), QStringLiteral("b%1").arg(i));
            EXPECT_EQ(r.amount2, Money::fromRaw(-i));
        }
    }
}

// --- Long-outstanding items -----------------------------------------------

TEST_F(StatementRulesTest, OutstandingItemsUpToTheLimitDate) {
    balanceRow(1, "100201", 100);
    const StatementKey a = journal({2024, 1, 31}, 10, 0);
    journal({2024, 2, 1}, 20, 0);
    journal({2024, 2, 2}, 40, 0);
    markRow("TRBankJnl", a, true, false, {2024, 2, 3});
    // 30 days back from 2024-03-02 is 02-01, as February has 29 days. The row of 02-01 is listed,
    // that of 02-02 is a day too young, and that of 01-31 is reconciled.
    auto items = BuildOutstandingItems(*db, false, "100201", "RMB", {2024, 3, 2}, 30);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].key.date, QDate(2024, 2, 1));
    // The reconciled row's balance is rewritten too.
    EXPECT_EQ(storedBalance(JournalKind::Bank, "100201", {2024, 1, 31}, a.order), m(110));
    // The balance is 100 + 10 + 20 = 130: the reconciled 10 is not listed but still counts in the
    // running balance.
    EXPECT_EQ((*items)[0].balance, m(130));
    // The side of the balance is in column 11 for journal items and in column 9 for statement
    // lines, as the flag in front decides the layout.
    EXPECT_EQ(OutstandingItemCells(false, (*items)[0], {2024, 1, 1})[11], u("借"));

    line({2024, 2, 1}, 30, 0);
    // With 0 days the limit is 03-02 itself, so the line of 02-01 qualifies. Its debit of 30 from
    // a start of 0 makes the balance negative, which appears as the side 借.
    auto lines = BuildOutstandingItems(*db, true, "100201", "RMB", {2024, 3, 2}, 0);
    ASSERT_EQ(lines->size(), 1u);
    const QStringList cells = OutstandingItemCells(true, (*lines)[0], {2024, 1, 1});
    EXPECT_EQ(cells[7], QStringLiteral("30"));
    EXPECT_EQ(cells[9], u("借"));
}

}  // namespace
}  // namespace qb::test
