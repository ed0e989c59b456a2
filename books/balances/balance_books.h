#pragma once
// What the balance books (general ledger, account balance sheet, trial
// balance) share: a GLBal row read into memory, the chart and name lookups
// they read once per query, the balance direction and the amount cells.
//
// Every book keeps its rows in memory: a query reads the selected GLBal rows
// once, and the row requests of the grid are answered from them.  Account
// codes, periods and currencies are bound, never pasted into SQL.

#include "platform/money.h"
#include "platform/result.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
class Query;
}

namespace qb::books {

// The entry of a book filter's currency list: 0 the base currency, 1 one
// foreign currency, 2 all currencies in base currency (the "*" rows), 3 all
// currencies, 4 all currencies side by side in columns.
enum class BookCyMode { Base = 0, Foreign = 1, Composite = 2, All = 3, AllColumns = 4 };

inline const QString kNoRightAmount = QStringLiteral("*****");  // an amount without the account right
inline const QString kNoRightDirection = QStringLiteral("**");
// Whether the logged-on user may see an account's figures (the set's
// account rights; every account while they are off), asked once per
// account for the life of one query's rows.
class AccountRightCache {
public:
    bool allowed(const QString& code) const;
    void clear() { m_rights.clear(); }

private:
    mutable QHash<QString, bool> m_rights;
};

inline const QString kBadQueryText =
    QStringLiteral("查询包含有保留字符(如“ '”)或不合理的条件子句，请检查并重新设置查询条件。");

struct BalanceRow {
    int period = 0;
    QString acct;
    std::int32_t cls = 0;  // 0 for an account row (a null reads as 0)
    QString obj = QStringLiteral("*");
    QString cy;
    bool base = false;
    Money beg, debit, credit, ytdDebit, ytdCredit, end;
};
// The select list ReadBalanceRow expects, without the table's name.
QString BalanceColumns(const QString& alias = QString());
// Reads the columns of BalanceColumns from the query's current row.
BalanceRow ReadBalanceRow(const Query& q);

// One account of the chart as the books need it.
struct BookAccount {
    QString name;
    bool debitSide = true;  // FDC "D"
    int group = 0;
    bool multiClass = false;
    std::int32_t cls = 0;   // the item class of a single-class account
    bool detail = true;     // no account below it in code order
};

// The chart, item, class and currency names of a set, read once.  A lookup
// that fails leaves its cell as it was (an empty text).
class BookLookups {
public:
    // Reads the chart, the classes and the currencies; items are read when
    // first asked for.  The set must outlive the lookups.
    Result<void> load(Db& db);
    const BookAccount* account(const QString& code) const;
    QString className(std::int32_t cls) const { return m_classes.value(cls); }
    // The item's name; empty when there is none (class totals carry "*").
    QString itemName(std::int32_t cls, const QString& obj) const;
    bool hasItem(std::int32_t cls, const QString& obj) const;
    QString currencyName(const QString& code) const { return m_currencies.value(code.toUpper()); }
    bool hasCurrency(const QString& code) const { return m_currencies.contains(code.toUpper()); }

private:
    Db* m_db = nullptr;
    QHash<QString, BookAccount> m_accounts;  // by upper-case code
    QHash<std::int32_t, QString> m_classes;
    mutable QHash<QString, std::optional<QString>> m_items;  // "cls|CODE", nullopt: no such item
    QHash<QString, QString> m_currencies;    // by upper-case code
};

// The direction of a balance and the amount shown with it: below 0.005 in
// absolute value "平" and the amount unchanged; otherwise with FAutoBalDC
// the sign decides ("借" at or above 0, else "贷" and the amount negated),
// without it the account's side ("借" unchanged for a debit account, else
// "贷" negated).
struct DirectedAmount {
    QString direction;
    Money amount;
};
DirectedAmount BalanceDirection(Money balance, bool autoBalDC, bool debitAccount);

// The debit and credit cells of an opening or closing balance in the
// balance sheets: the debit cell holds the balance when the account is a
// debit account and FAutoBalDC is off, or FAutoBalDC is on and the balance
// is above 0; otherwise the credit cell holds its negation.
struct BalanceSides {
    std::optional<Money> debit, credit;
};
BalanceSides SplitBalance(Money balance, bool autoBalDC, bool debitAccount);

// A plain number for the grid (the column's format shows it): "1234.5",
// "-0.004", "0".
QString AmountText(Money m);

// The GLPref switches and values the books read (a missing value reads 0).
struct BookPrefs {
    bool autoBalDC = false;
    bool enabled = false;  // FClosed: the set has been enabled
    bool vchNeedDecimal = true;
    int currYear = 0, currPeriod = 0, startYear = 0, startPeriod = 0, periodsPerYear = 12;
    QString company, baseCy;
};
BookPrefs ReadBookPrefs(Db& db);

// In the first year of a set started after period 1, the periods between
// period 1 and the first period of use keep no balance rows of their own:
// period 1's rows hold the year's movements before the start, and those
// periods stand at period 1's closing.  The period whose balance rows a
// book reads for `period` (1 for such a period, else `period` itself).
int BalanceRowsPeriod(const BookPrefs& p, int period);
// A row of period 1 read for such a period: its closing as opening and
// closing, no movement, the year to date unchanged.
void StandAtClosing(BalanceRow& row, int period);

// The cumulative code length of a level (1..codeLevels), 0 outside.
int LevelCodeLength(int level);

// Row texts of the ledger grid: each cell followed by the separator.
QString JoinCells(const QStringList& cells, QChar separator);

}  // namespace qb::books
