#pragma once
// The rows of the opening-balance tables (GLInitBal, GLInitData) in memory:
// a key of account, item class, item and currency, the FQty flag and the
// eight amount columns.  The amount columns are REAL in a current set (the
// upgrade alters them), so a value read is rounded to Money at four decimals
// before anything adds it, and a value written goes back in the column's own
// storage (a double, or ten-thousandths in a set not yet upgraded).

#include "platform/money.h"
#include "platform/result.h"
#include "platform/sql/db.h"

#include <QString>
#include <array>
#include <map>
#include <optional>
#include <tuple>

namespace qb::opening {

// The opening data is written only while the set is not enabled.  Another
// workstation may enable it while a question of this one is open (or while
// a window of the opening data stays open): every write of the opening data
// calls this inside its transaction, under the key lock where it takes one,
// and writes nothing when it fails.
inline constexpr int kSetEnabledMeanwhile = 10043;
inline constexpr char kSetEnabledMeanwhileText[] = "账套已被其他用户启用，初始数据不能再修改，当前操作已取消。";
Result<void> RequireSetNotEnabled(Db& db);

// Columns after FQty, in table order.
enum InitColumn { kDebit, kDebitFor, kCredit, kCreditFor, kBal, kBalFor, kFcyYTD, kYTD, kInitColumns };
extern const std::array<const char*, kInitColumns> kInitColumnNames;

struct InitKey {
    QString acct;
    int cls = 0;
    QString obj = QStringLiteral("*");
    QString cy;
    bool operator<(const InitKey& o) const {
        const int a = acct.compare(o.acct, Qt::CaseInsensitive);
        if (a != 0)
            return a < 0;
        if (cls != o.cls)
            return cls < o.cls;
        const int b = obj.compare(o.obj, Qt::CaseInsensitive);
        if (b != 0)
            return b < 0;
        return cy.compare(o.cy, Qt::CaseInsensitive) < 0;
    }
};

struct InitRow {
    bool qty = false;
    std::array<Money, kInitColumns> v{};

    void add(const InitRow& o) {
        for (int i = 0; i < kInitColumns; ++i)
            v[i] += o.v[i];
    }
    void clear() { v.fill(Money()); }
    bool isZero() const {
        for (const Money& m : v) {
            if (m != Money())
                return false;
        }
        return true;
    }
};

using InitRows = std::map<InitKey, InitRow>;

// A REAL (or money) column value as Money, rounded at four decimals.
Money AmountOf(const Query& q, int col);
// A stored value as an amount (Null and no value as 0, a number, a money
// value or the text of a number, rounded at four decimals); nullopt for a
// value that is no amount Money can hold (1e300, the text "abc", a blob).
// Readers of another set's tables use it where a value that does not read
// must stop them rather than count as 0.
std::optional<Money> ReadableAmount(const Value& v);
// The value to bind for an amount column: a double, or Money when the
// table's amount columns are still declared MONEY.
Value AmountValue(Money m, bool moneyColumns);
// True when the table's FDebit column is declared MONEY (a set not yet
// upgraded).
bool HasMoneyColumns(Db& db, const QString& table);

// Every row of the table (GLInitBal, GLInitData, GLInitObjBal).
Result<InitRows> LoadInitRows(Db& db, const QString& table, const QString& where = {},
                              const Params& params = {});
// Empties the table and writes the rows (inside the caller's transaction).
Result<void> ReplaceInitRows(Db& db, const QString& table, const InitRows& rows);
// Writes one row (insert or replace).
Result<void> StoreInitRow(Db& db, const QString& table, const InitKey& key, const InitRow& row);

}  // namespace qb::opening
