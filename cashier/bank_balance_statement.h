#pragma once
// The bank balance-adjustment statement of one bank account and currency at a
// closing date D, and the long-outstanding items.
//
// Outstanding at D: a journal row or statement line dated on or before D that
// is not reconciled, or was reconciled after D.
//
// The statement: the journal balance at the end of D (JB) and the statement
// balance (SB), each corrected by what the other side has not booked:
//   company side A1 = JB + SC - SD   (statement credits / debits outstanding)
//   bank side    A2 = SB + JD - JC   (journal receipts / payments outstanding)
// balanced when |A1 - A2| < 0.005.  Its rows go to the scratch table
// TRBankBalReport under the window's key (FUID), numbered from 0 (FID):
//   银行日记账余额 JB | 银行对账单余额 SB
//   加：银行已收企业未收 SC | 加：企业已收银行未收 JD, then the items side by side
//   减：银行已付企业未付 SD | 减：企业已付银行未付 JC, then the items
//   调节后余额(单位) A1 | 调节后余额(银行) A2
// A block is as long as its longer list; the shorter half is Null with 0.

#include "cashier/statement_lines.h"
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
}

namespace qb::cashier {

inline constexpr char kBalanceBeforeSetStartText[] = "不能输出账套启用之前的银行存款余额调节表。";
inline constexpr char kBalancedText[] = "恭喜！余额调节表已平衡";
inline constexpr char kNotBalancedText[] = "注意！余额调节表不平衡！";

struct BalanceStatementRow {
    Value item1;  // Null where one list ran out
    Money amount1;
    Value item2;
    Money amount2;
};

struct BalanceStatement {
    bool beforeSetStart = false;  // D before the set's first day: nothing built
    Money journalBalance, statementBalance;
    Money journalDebits, journalCredits, statementCredits, statementDebits;
    Money companyAdjusted, bankAdjusted;
    bool balanced = false;
    std::vector<BalanceStatementRow> rows;
};

// Builds the statement (no write).
Result<BalanceStatement> BuildBalanceStatement(Db& db, const QString& account, const QString& currency,
                                               const QDate& closingDate);

// A key no row of TRBankBalReport carries.
std::int32_t NewBalanceReportKey(Db& scratch);
// Replaces the key's rows of TRBankBalReport with the statement's, in one
// transaction.
Result<void> WriteBalanceReport(Db& scratch, std::int32_t key, const BalanceStatement& s);
Result<void> DeleteBalanceReport(Db& scratch, std::int32_t key);
// The key's rows in order.
Result<std::vector<BalanceStatementRow>> ReadBalanceReport(Db& scratch, std::int32_t key);

// Reads the key's rows one at a time by number (FID), for a window that
// shows them as they come into view and so holds none of them.
class BalanceReportReader {
public:
    BalanceReportReader(Db& scratch, std::int32_t key);
    ~BalanceReportReader();
    BalanceReportReader(const BalanceReportReader&) = delete;
    BalanceReportReader& operator=(const BalanceReportReader&) = delete;
    // Nothing when the row is not there or cannot be read.
    std::optional<BalanceStatementRow> row(int fid);

private:
    Db& m_scratch;
    std::int32_t m_key;
    std::unique_ptr<Query> m_query;
};

// Long-outstanding items: the bank journal rows (statementLines false) or the
// statement lines of the account and currency dated on or before
// cutOff - days that are not reconciled, in date and order.  Before listing,
// the journal's (the statement's) own balance pass rewrites the running
// balances of the year's rows, reconciled rows too (RunBalancePass,
// RunStatementBalancePass): rows of periods before the cashier's start
// period get 0 and move nothing, the rows of years before and the balances a
// close froze stay.
struct OutstandingItem {
    StatementKey key;
    int period = 0;
    QString description, settleCode, settleNo, handler;
    Money debit, credit;  // statement lines: the amount on its side
    Money balance;
    QString group;  // journal: FGroup; statement: FVGroup
    Value number, entry, vPeriod;
};
Result<std::vector<OutstandingItem>> BuildOutstandingItems(Db& db, bool statementLines, const QString& account,
                                                           const QString& currency, const QDate& cutOff, int days);
// The cells of the window (journal 14, statement 15); amounts as plain
// numbers; no direction before the cashier start.
QStringList OutstandingItemCells(bool statementLines, const OutstandingItem& item, const QDate& cashierStart);

}  // namespace qb::cashier
