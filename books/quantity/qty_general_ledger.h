#pragma once
// The quantity-amount general ledger (数量金额总账): for a range of periods,
// one row per quantity balance of the accounts kept with quantities (and on
// request their items): the opening balance in direction, quantity, unit
// price and amount, the range's and the year's receipts and issues, and the
// closing balance; on request a sum row per higher account level.
//
// The account totals of the end period show the sums of their items where
// the account keeps items (the first class found); the sums are made for
// display only, the set is never written.  Plain data and text: the window
// and the tests read it alike.  Codes are bound, never pasted into SQL.

#include "platform/money.h"
#include "platform/result.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::books {

struct QtyGeneralLedgerSettings {
    int startPeriod = 1;
    int endPeriod = 1;
    QString acctFrom, acctTo;
    bool showItems = false;  // 显示核算项目
    bool showSums = false;   // 逐级汇总数量
    bool showPrice = false;  // 显示汇总后的平均单价
    int qtyDecimals = 2;
    int priceDecimals = 2;
};

// One row of the end-period result.
struct QtyGeneralRow {
    bool sum = false;  // a level sum row ("汇总")
    QString acct;
    std::int32_t cls = 0;
    QString obj = QStringLiteral("*");
    double begQty = 0, debitQty = 0, creditQty = 0, ytdDebitQty = 0, ytdCreditQty = 0, endQty = 0;
    bool hasAmounts = false;
    Money begBal, debit, credit, ytdDebit, ytdCredit, endBal;
};

class QtyGeneralLedger {
public:
    static constexpr int kColumns = 21;

    // Runs the query.  The end period is taken as given (the window clamps
    // it to the current period first).  False when the rows cannot be read.
    bool query(Db& db, const QtyGeneralLedgerSettings& settings);

    const QtyGeneralLedgerSettings& settings() const { return m_settings; }
    int rowCount() const { return int(m_rows.size()); }
    const QtyGeneralRow& row(int index) const { return m_rows[std::size_t(index)]; }
    // The 21 cells of a body row (0-based), unformatted numbers.
    QStringList cells(int index);

    static QString columnCaption(int col);
    // Header rows 1 (with marks) and 2; row 1 reads 年初余额 in period 1.
    static QString headerText(int row, bool yearStart);

private:
    struct Account {
        bool found = false;
        QString dc;
        std::int32_t cls = 0;
        bool multi = false;
        bool detail = false;
        bool allowed = true;
    };
    const Account& account(const QString& code);
    QString priceText(const Account& a, const QtyGeneralRow& r, double q, Money amount) const;
    QString name(const QtyGeneralRow& r);

    Db* m_db = nullptr;
    QtyGeneralLedgerSettings m_settings;
    bool m_autoBalDC = false;  // 余额方向按正负: a balance's side by its sign
    std::vector<QtyGeneralRow> m_rows;
    QHash<QString, Account> m_accounts;
    QHash<int, QStringList> m_cells;
};

}  // namespace qb::books
