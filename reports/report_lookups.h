#pragma once
// The lookup context of the report answers: one per open connection, shared
// by every caller that answers report formulas on it (the report window, the
// report manager, the transfer and consolidation dialogs).  It keeps the
// chart of accounts, the item classes, the items of each class read so far,
// the calendar facts of the set and prepared statements; all of it is read
// again when the set changed since (another workstation committed, or this
// connection wrote), so no answer reads a chart older than the data.
//
// OpenReportRecordsets and CloseReportRecordsets count their users: the
// context lives while one caller holds it, and one caller's close never
// cuts off another.  The answers also work without an open context: they
// then make one for the call.

#include "platform/formula/formula.h"
#include "platform/result.h"
#include "platform/sql/db.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qb::period {
class PostingPlan;
}

namespace qb::reports {

// A text that is empty once its blanks are trimmed (an argument left out).
inline bool IsBlankText(const QString& s) {
    return s.trimmed().isEmpty();
}

// Cell reference texts: "A" .. "Z", "AA" .. "ZZ" (nothing past column 702),
// and the column letters followed by the row number.
inline QString ColumnLetters(int col) {
    return formula::ColumnLetters(col);
}
inline QString CellAddress(int row, int col) {
    return formula::CellAddress(row, col);
}

// The value type of a formula's type code, compared without letter case;
// a code that is none of them ("BL" among them) is 9, the closing balance.
std::int16_t ValueTypeOfCode(const QString& code);

// The value type of a named function's type code (RPTDATE, MATCHCHR): as
// ValueTypeOfCode, and "BL", the cumulative budget the formula wizard
// writes into them, 48 as in an account formula; blank is 9.
std::int16_t FunctionValueType(const QString& code);

// One account of the chart as the answers read it.
struct ChartAccount {
    QString code;    // as stored
    QString key;     // upper case: codes compare without letter case
    QString parent;  // ParentAccountCode, upper case
    bool credit = false;  // FDC "C"
    std::int32_t classId = 0;  // FClsID, 0 when Null
    bool multiClass = false, customer = false, department = false, employee = false;
    bool qtyAux = false;
    bool detail = false;  // no account follows it beneath it
    int group = 0;

    // Whether the account keeps the class: 1 customers, 2 departments, 3
    // employees by its flags, any other by its class.
    bool keepsClass(std::int32_t cls) const;
    // Any items at all.
    bool keepsItems() const { return classId != 0 || customer || department || employee; }
};

// The items of one class in code order, "*" left out.
struct ClassItems {
    std::vector<QString> codes;      // as stored
    std::vector<QString> keys;       // upper case, same order
    QHash<QString, QString> stored;  // upper case -> as stored, "*" included
};

class ReportLookups {
public:
    explicit ReportLookups(Db& db);
    ~ReportLookups();
    ReportLookups(const ReportLookups&) = delete;
    ReportLookups& operator=(const ReportLookups&) = delete;

    Db& db() { return m_db; }

    // Reads the chart, the classes and the calendar facts again when the set
    // changed since they were read.  Every answer calls it first; an error
    // when they cannot be read.
    Result<void> refresh();

    int currentYear() const { return m_currentYear; }
    int currentPeriod() const { return m_currentPeriod; }
    int periodsInYear() const { return m_periods; }
    // In the year a set was enabled at a later period than 1, that first
    // period of use: the periods between 1 and it hold no rows of their
    // own (the year's earlier movements stand in period 1's rows).  0 in
    // any other year.
    int firstPeriodOfUse(int year) const { return year == m_startYear && m_startPeriod > 1 ? m_startPeriod : 0; }
    QString baseCurrency() const { return m_baseCurrency; }
    // GLBudget and GLBudgetHist have their adjustment column.
    bool budgetAdjust(bool history) const { return history ? m_budgetHistAdjust : m_budgetAdjust; }

    const std::vector<ChartAccount>& accounts() const { return m_accounts; }
    // The index of the account, -1 when the chart lacks it.
    int accountIndex(const QString& code) const;
    // The index of the first account at or after the code in code order (the
    // chart's size when none).
    int lowerBound(const QString& code) const;
    // Whether an account from the index `start` on passes `test`, the walk
    // ending after the accounts up to `toKey` and those beneath it (an empty
    // key: the chart's end).
    bool anyAccountUpTo(int start, const QString& toKey, const std::function<bool(const ChartAccount&)>& test) const;
    // Whether a detail account from the index `start` up to `toKey`, or
    // beneath it, keeps the class: as its own class, or a multi-class
    // account by its flag for the class (1 to 3).  An empty key meets no
    // account.  The functions answer the sub-accounts of a parent code, so
    // their check reaches them too.
    bool detailKeepsClassUpTo(int start, const QString& toKey, std::int32_t cls) const;
    // Whether a detail account from `start` up to `toKey` or beneath it (an
    // empty key: the chart's end) keeps items: a class, or several.
    bool detailKeepsItemsUpTo(int start, const QString& toKey) const;
    // A blank code is true.  An account code is true as it is; a helper code
    // becomes its account's code; anything else is false.
    bool resolveAccountCode(QString& code) const;
    // A blank name is true and leaves the id alone; a class name gives its id.
    bool findItemClassByName(const QString& name, std::int32_t& classId) const;
    bool classExists(std::int32_t classId) const { return m_classTables.contains(classId); }
    // FObjTableName of the class, "" when none.
    QString classTable(std::int32_t classId) const { return m_classTables.value(classId); }

    // The items of the class, read once per state of the set.
    Result<const ClassItems*> items(std::int32_t classId);
    // A blank code is true; otherwise the item (class, code) exists, and
    // resolveItemCode gives the code as stored.
    Result<bool> itemExists(std::int32_t classId, const QString& code);
    Result<bool> resolveItemCode(std::int32_t classId, QString& code);

    // A prepared statement of our own SQL, kept for the life of the context
    // (reset before it is handed out).
    Result<Query*> statement(const QString& sql);

    // Simulated posting keeps its plan and its copies here; see
    // simulated_posting.h.
    struct Simulation;
    Simulation& simulation();
    // This connection wrote only its own temporary tables: the cached facts
    // stay good.
    void acceptOwnWrites();

private:
    struct Stamp {
        std::int64_t dataVersion = -1;
        std::int64_t changes = -1;
        bool operator==(const Stamp&) const = default;
    };
    Result<Stamp> readStamp();
    Result<void> load();

    Db& m_db;
    const void* m_handle = nullptr;
    Stamp m_stamp;
    bool m_loaded = false;
    int m_currentYear = 0, m_currentPeriod = 0, m_periods = 0;
    int m_startYear = 0, m_startPeriod = 0;
    QString m_baseCurrency;
    bool m_budgetAdjust = false, m_budgetHistAdjust = false;
    std::vector<ChartAccount> m_accounts;
    QHash<QString, int> m_byCode;
    QHash<QString, int> m_byHelper;
    QHash<QString, std::int32_t> m_classByName;
    QHash<std::int32_t, QString> m_classTables;
    QHash<std::int32_t, std::shared_ptr<ClassItems>> m_items;
    QHash<QString, std::shared_ptr<Query>> m_statements;
    std::unique_ptr<Simulation> m_simulation;
};

// Counted use of the set's context (the report window's load and unload,
// the report manager, the transfer and consolidation dialogs).
void OpenReportRecordsets(Db& db);
void CloseReportRecordsets(Db& db);
bool ReportRecordsetsOpen(Db& db);

// The context an answer works with: the set's open one, or one of its own
// for this use alone.
class LookupsUse {
public:
    explicit LookupsUse(Db& db);
    ~LookupsUse();
    LookupsUse(const LookupsUse&) = delete;
    LookupsUse& operator=(const LookupsUse&) = delete;
    ReportLookups& operator*() { return *m_lookups; }
    ReportLookups* operator->() { return m_lookups; }

private:
    std::unique_ptr<ReportLookups> m_own;
    ReportLookups* m_lookups = nullptr;
};

// The lookups on their own (a database error reads as "not found").
bool ResolveAccountCode(Db& db, QString& code);
bool FindItemClassByName(Db& db, const QString& name, std::int32_t& classId);
bool ItemExistsInClass(Db& db, std::int32_t classId, const QString& code);
bool ResolveItemCode(Db& db, std::int32_t classId, QString& code);

}  // namespace qb::reports
