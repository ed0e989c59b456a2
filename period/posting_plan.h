#pragma once
// The balance movements of posted entries, added up in memory and written
// once per balance row: what an entry adds to GLBal, GLPnL and GLQtyBal at
// its account and every parent (the item, currency and quantity rows), one
// total per row key.  Posting writes a plan with sign +1 (rows added when
// missing); partial unposting writes the plan of the entries it takes back
// with sign -1, where every row must exist.

#include "platform/money.h"
#include "platform/result.h"
#include "platform/sql/db.h"

#include <QCryptographicHash>
#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qb::period {

// An account as the plan needs it, read once per run.
struct PlanAccount {
    QString code;  // as stored
    bool multiClass = false, customer = false, department = false, employee = false;
    std::optional<std::int64_t> classId;  // FClsID; none when Null
    bool qtyAux = false;
    // The account's item class keeps quantities (GLCls.FQtyAux): its items'
    // quantity rows move although the account's own switch is off.
    bool classQty = false;
    int group = 0;  // account class (600 off-table, 500 and above profit and loss)
    bool detail = false;
    std::vector<int> levels;  // this account and its parents, when all exist
    QString missingLevel;     // the first level code not found
};

class PlanChart {
public:
    Result<void> load(Db& db);
    int find(const QString& code) const { return m_index.value(code.toUpper(), -1); }
    const PlanAccount& at(int i) const { return m_accounts[size_t(i)]; }

private:
    std::vector<PlanAccount> m_accounts;
    QHash<QString, int> m_index;
};

// One GLVch entry row.
struct PlanEntry {
    std::int64_t id = 0;
    QString group;
    int number = 0;
    int entryId = 0;
    QString acct, cust, dept, empl, obj, cy, module, checker, dc;
    std::optional<std::int64_t> cls;
    Money fcy, debit, credit;
    double qty = 0;
    bool deleted = false;
};

// The GLVch columns ReadPlanEntry reads, in its order (an older set
// without FDC reads it as Null).
QString PlanEntryColumns(Db& db);
PlanEntry ReadPlanEntry(const Query& q);

// Reads the rows of a query over PlanEntryColumns as ReadPlanEntry does and
// adds each row's values to a hash: what a run plans on is hashed as it is
// read, and hashed again under the key lock before the run writes.  A value
// is hashed as it is stored (a number's eight bytes, a text's UTF-8 bytes,
// Null apart from blank), and a text read before is not made again: the
// accounts, groups and currencies of a period repeat on every row.
class PlanEntryReader {
public:
    explicit PlanEntryReader(QCryptographicHash& hash) : m_hash(hash) {}
    PlanEntry read(const Query& q);
    void hash(const Query& q);  // the row as read() hashes it, nothing made

private:
    static constexpr int kColumns = 19;
    // The current row's values, each read once, and hashed.
    void readRow(const Query& q);
    QString text(int col);

    struct Column {
        bool null = true;
        std::int64_t number = 0;  // an integer or an amount's raw value
        double real = 0;
        QByteArrayView utf8;  // valid until the query steps on
    };
    QCryptographicHash& m_hash;
    std::string m_bytes;
    std::array<Column, kColumns> m_columns;
    std::array<QHash<QByteArray, QString>, kColumns> m_texts;
};

// Where a plan is written.  Posting writes the set's balance tables and
// reactivates deleted items; the report engine's simulated posting writes
// copies of the tables (its own temporary tables), leaves GLObj alone and may
// keep to the accounts its copies hold.  Table names are our own, never
// outside text.
struct PlanTarget {
    QString balances = QStringLiteral("GLBal");
    QString profitAndLoss = QStringLiteral("GLPnL");
    QString quantities = QStringLiteral("GLQtyBal");
    bool reviveItems = true;
    // Rows of the accounts it refuses are not written; unset: every account.
    std::function<bool(const QString& account)> accepts;
};


// One GLVchDetail row of an entry.
struct PlanBreakdown {
    std::int64_t cls = 0;
    QString obj;
    Money amount, fcy;
    double qty = 0;
};

class PostingPlan {
public:
    explicit PostingPlan(Db& db);
    ~PostingPlan();

    // The chart, the base currency and the options the rows depend on.
    Result<void> load();
    const PlanChart& chart() const;
    // The entry's items come from the entry itself (blank module, or the
    // option that keeps typed items on generated vouchers), else from its
    // breakdown rows.
    bool ownItems(const PlanEntry& e) const;
    // The entry's breakdown rows (only those of class `cls` with an item
    // when given).
    Result<std::vector<PlanBreakdown>> breakdown(std::int64_t id, std::optional<std::int64_t> cls = std::nullopt);

    // Adds the entry's movements at its account (the chart's index) and every
    // parent.  The account must be found and its levels complete.
    Result<void> add(const PlanEntry& e, int account);

    // Writes every row once.  Sign +1 adds the movements (a missing row is
    // added); sign -1 takes them out, and a missing row is an error.  A
    // deleted item whose row stands non-zero after one of the entries is
    // active again.  `tick` is called after each row; false stops the write
    // (the caller's transaction is then rolled back).  False when stopped.
    // A plan may be written more than once (to several targets).
    Result<bool> write(int period, int sign, const std::function<bool()>& tick = {},
                       const PlanTarget& target = {});
    size_t rowCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qb::period
