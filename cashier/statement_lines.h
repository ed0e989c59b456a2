#pragma once
// Bank statement lines (TRBankChkNote): one movement of a bank account as the
// bank reports it.  FDC "D" is a bank debit (money leaving the account), "C"
// a bank credit; FAmount is positive.  A credit raises the statement balance,
// a debit lowers it; a balance above 0 is a credit balance.
//
// Reconciliation marks: "**" when FChecked, else "*" when FAutoChecked, else
// blank.  A line with either mark is a reconciled item and can be neither
// changed nor deleted here.
//
// This file holds what the statement window and its line editor
// (dlgEditBankChkNote) do to the table:
//   - the editor's save (CheckStatementLine, then SaveStatementLine in one
//     transaction; a closed day takes no new line, Ctrl held or not);
//   - the balance preview of a line being keyed in;
//   - the window's balance pass and its list of lines (every filter value
//     bound), and the delete, which reads the line again under its write.

#include "cashier/journal_helpers.h"
#include "cashier/journal_view.h"
#include "platform/money.h"
#include "platform/result.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qb {
class Db;
class Query;
}  // namespace qb

namespace qb::cashier {

inline constexpr char kLineBothZeroText[] = "银行借方与银行贷方不能同时为零！";
inline constexpr char kLineBothGivenText[] = "银行借方与银行贷方不能同时存在！";
// A blank handler or summary is said and saved as one blank.
inline constexpr char kLineBlankHandlerText[] = "经手人为空！";
inline constexpr char kLineBlankExpText[] = "对账单摘要为空！";
inline constexpr char kLineKeyClashText[] = "该日该序号的记录与以前重复！请更改！";
inline constexpr char kLineDateClosedText[] = "当前日期已经轧账! ";
inline constexpr char kLineNotFoundText[] = "对应记录未找到！";
inline constexpr char kLineOpeningAfterStartText[] = "初始资料日期不能大于出纳系统启用日期！";
inline constexpr char kLineSaveFailedText[] = "保存出错。";
inline constexpr char kNoSettleCodeText[] = "(无)";

inline constexpr char kCannotModifyReconciledText[] = "您不能修改已达项！";
inline constexpr char kCannotDeleteReconciledText[] = "您不能删除已达项！";
inline constexpr char kAskDeleteLineText[] = "是否确认删除该银行对账单记录？";
inline constexpr char kClosedNoModifyText[] = "该项目已经轧账, 不能修改! ";
inline constexpr char kClosedNoDeleteText[] = "该项目已经轧账, 不能删除! ";
inline constexpr char kAskModifyClosedText[] = "该项目已经轧账, 一定要修改吗? ";
inline constexpr char kAskDeleteClosedText[] = "该项目已经轧账, 一定要删除吗? ";
inline constexpr char kStatementBuildFailedText[] = "在生成对账单过程中发生了错误，请检查过滤条件后重试。";

struct StatementKey {
    QString account;
    QString currency;
    QDate date;
    int order = 0;
};

// The settlement code a line stores: Null when none is chosen (a blank box
// or the list's first entry "(无)").  A stored code reads back through
// SettleCodeOf, which reads the "(无)" that lines of earlier builds hold as
// none, so the placeholder never shows as a code.
Value StoredSettleCode(const QString& chosen);
QString SettleCodeOf(const QString& stored);

// "**", "*" or "".
QString ReconciliationMark(bool checked, bool autoChecked);

// What the line editor saves.
struct StatementLineEntry {
    bool modify = false;
    bool openingItems = false;  // lines dated before the cashier start

    StatementKey key;
    QString settleCode;  // the box's text; "(无)" or blank: none
    QString settleNo;    // empty: stored as one blank
    Money debit;
    Money credit;
    Money balance;
    QString handler;      // empty: stored as one blank
    QString description;  // empty: stored as one blank

    StatementKey oldKey;  // modify: the key the line had
};

enum class LineField { None, Date, Order, Credit };

struct LineOutcome {
    enum class Kind { Passed, Saved, Refused, RowGone, Failed };
    Kind kind = Kind::Passed;
    QString message;
    LineField focus = LineField::None;
};

// The amount checks (no transaction): debit, credit and balance all 0, or
// debit and credit both given, are refused (the texts wrapped at 34 bytes).
LineOutcome CheckStatementLine(const StatementLineEntry& e);

// Writes the line in one transaction: the key check (a new line, or a
// changed key), the closed-day rule (a day on or before the last cashier
// close, other than the set's first day, takes no new line and no open line
// moved onto it, Ctrl held or not; opening items are accepted), then the
// insert, or the update of the line under its old key, which keeps its
// marks, voucher link and closed flag.  A line to modify that is gone is
// RowGone ("对应记录未找到！"), never added again.
LineOutcome SaveStatementLine(Db& db, const StatementLineEntry& e);

// The balance the statement would have after a new line: the statement
// balance up to the line's order number minus one, plus credit, minus debit.
Result<Money> StatementBalancePreview(Db& db, const QString& account, const QString& currency, const QDate& date,
                                      int order, Money debit, Money credit);

// One stored line.
struct StatementLine {
    StatementKey key;
    int period = 0;
    QString settleCode, settleNo, dc, handler, description;
    Money amount;
    Value balance;  // may be Null
    bool checked = false, autoChecked = false, closed = false;
    QDate checkedDate;
    Value vPeriod, vGroup, vNum, vEntry;
    bool isDebit() const { return dc == QLatin1String("D"); }
    QString mark() const { return ReconciliationMark(checked, autoChecked); }
};

Result<std::optional<StatementLine>> ReadStatementLine(Db& db, const StatementKey& key);

// The delete of the statement window, the line read again under the write.
enum class LineDeletion { Deleted, Gone, Reconciled, Closed };
Result<LineDeletion> DeleteStatementLine(Db& db, const StatementKey& key, bool closedAllowed);

// The balance pass of the statement window from the range start: the running
// balance starts at the statement balance before the pass start (the latest
// of range start, year start and cashier start); lines of earlier years are
// left alone; lines of periods before the cashier's start period get 0 and
// move nothing; closed lines keep their stored balance but move the running
// one.  Only changed balances are written, in one transaction.  Returns the
// number written.
Result<int> RunStatementBalancePass(Db& db, const QString& account, const QString& currency, const QDate& rangeStart);
// The opening mode: every line of the account and currency dated before the
// cashier start gets balance 0.
Result<int> ZeroOpeningLineBalances(Db& db, const QString& account, const QString& currency);

// The lines the window lists, in date and order: the statement filter
// (JournalFilter of kind Statement: range, reconciled state, direction,
// settlement method, number and amount bounds), or, with openingItems, the
// lines dated before the cashier start.
Result<std::vector<StatementLine>> ListStatementLines(Db& db, const JournalFilter& f, bool openingItems);
// The same lines as row ids only, for a window that reads each line when it
// is painted (memory stays small whatever the number of lines).
Result<std::vector<std::int64_t>> ListStatementLineIds(Db& db, const JournalFilter& f, bool openingItems);

// Reads lines by row id with one prepared statement.
class StatementLineReader {
public:
    explicit StatementLineReader(Db& db);
    ~StatementLineReader();
    std::optional<StatementLine> line(std::int64_t rowid);

private:
    Db& m_db;
    std::unique_ptr<Query> m_query;
};

// The fifteen cells the window shows (勾对 ... 分录号); amounts as plain
// numbers, blank on the other side; no direction before the cashier start.
QStringList StatementLineCells(const StatementLine& l, const QDate& cashierStart);

}  // namespace qb::cashier
