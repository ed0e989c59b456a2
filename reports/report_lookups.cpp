/*
 * Keeps a database's accounts, item classes and item codes in memory and answers code and range
 * questions from there, letter case ignored. refresh() compares a stamp of change counters and
 * reloads when it has moved, so it has to succeed before the lookups are asked. Accounts lie in
 * one vector sorted by upper-case key, and the code and helper maps hold positions in it that last
 * until the next load. A context can be opened for a Db and counted by its users; LookupsUse
 * borrows that one, or makes its own for a single use.
 */
#include "reports/report_lookups.h"

#include "common/app_session.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/sql/read_columns.h"
#include "reports/simulated_posting.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace qb::reports {

namespace {

// The position is the value type less one: "C" is 1, "Y" is 9 and "TSL" is 29. A code inserted in
// the middle would renumber all that follow.
constexpr const char* kTypeCodes[] = {"C",   "JC",  "DC",  "AC",  "JF",  "DF",  "JL",  "DL",  "Y",   "JY",
                                      "DY",  "AY",  "SY",  "SL",  "B",   "TC",  "TJC", "TDC", "TAC", "TJF",
                                      "TDF", "TJL", "TDL", "TY",  "TJY", "TDY", "TAY", "TSY", "TSL"};
// These continue at 31, so "QC" is 31 and "QY" is 36.
constexpr const char* kQtyCodes[] = {"QC", "QJF", "QDF", "QJL", "QDL", "QY"};

bool isBlank(const QString& s) {
    return s.trimmed().isEmpty();
}

}  // namespace

std::int16_t FunctionValueType(const QString& code) {
    if (isBlank(code))
        return 9;
    // "BL" is in neither table, so ValueTypeOfCode would turn it into the default 9; it has to be
    // caught before that call.
    if (code.trimmed().compare(QLatin1String("BL"), Qt::CaseInsensitive) == 0)
        return 48;
    return ValueTypeOfCode(code.trimmed());
}

// The code is compared untrimmed, and an unknown one gives 9, the same number as "Y". A caller
// cannot tell a mistyped code from the closing balance by the result.
std::int16_t ValueTypeOfCode(const QString& code) {
    const QString c = code.toUpper();
    for (int i = 0; i < 29; ++i) {
        if (c == QLatin1String(kTypeCodes[i]))
            return std::int16_t(i + 1);
    }
    for (int i = 0; i < 6; ++i) {
        if (c == QLatin1String(kQtyCodes[i]))
            return std::int16_t(31 + i);
    }
    return 9;
}

// Classes 1 to 3 are answered by their flags alone, without a look at classId. Class 0 means no
// class and is never kept.
bool ChartAccount::keepsClass(std::int32_t cls) const {
    switch (cls) {
    case 1: return customer;
    case 2: return department;
    case 3: return employee;
    default: return cls != 0 && classId == cls;
    }
}

// ---- the context ---------------------------------------------------------

ReportLookups::ReportLookups(Db& db) : m_db(db) {}

// The copies of a simulation stay with the connection (temporary tables go
// when it closes): the context may outlive an open connection's use, never
// touch one that is gone.
ReportLookups::~ReportLookups() = default;

// Created on first demand; until then the pointer is null, which is why refresh() tests it before
// invalidating.
ReportLookups::Simulation& ReportLookups::simulation() {
    if (!m_simulation)
        m_simulation = std::make_unique<Simulation>();
    return *m_simulation;
}

// Two counters are needed: data_version moves when another connection commits, but not for this
// connection's own writes, which the total change count covers.
Result<ReportLookups::Stamp> ReportLookups::readStamp() {
    auto q = statement(QStringLiteral("PRAGMA data_version"));
    if (!q)
        return q.error();
    auto row = (*q)->next();
    if (!row)
        return row.error();
    Stamp s;
    s.dataVersion = *row ? (*q)->getInt(0) : 0;
    (*q)->reset();
    s.changes = sqlite3_total_changes64(m_db.handle().getHandle());
    return s;
}

// Takes the present counters as already seen, so the next refresh() does not reload for writes
// made up to now. It fits only writes that leave the loaded data true. If the stamp cannot be read
// the old one stays, and the next refresh() compares against that.
void ReportLookups::acceptOwnWrites() {
    if (auto s = readStamp())
        m_stamp = *s;
}

Result<void> ReportLookups::refresh() {
    // A context left open past its connection's close must not use the
    // statements of the old one.
    sqlite3* handle = m_db.handle().getHandle();
    if (handle != m_handle) {
        m_handle = handle;
        m_statements.clear();
        m_loaded = false;
        if (m_simulation)
            m_simulation->invalidate();
    }
    auto now = readStamp();
    if (!now)
        return now.error();
    // The usual path: nothing has moved since the last load, so the lists and the pointers into
    // them stay valid.
    if (m_loaded && *now == m_stamp)
        return {};
    // Cleared before loading, so that a load failing halfway leaves the context marked as not
    // loaded and the next refresh() starts again.
    m_loaded = false;
    // Item lists are read on demand and not by load(); dropping them here ends the life of
    // pointers that items() handed out.
    m_items.clear();
    if (m_simulation)
        m_simulation->invalidate();
    if (auto r = load(); !r)
        return r;
    // Reading GLPref may have added a placeholder period: take the stamp
    // after the load.
    auto after = readStamp();
    if (!after)
        return after.error();
    m_stamp = *after;
    m_loaded = true;
    return {};
}

Result<void> ReportLookups::load() {
    m_currentYear = int(db::GetPrefOfDatabase(m_db, 5).toInt());
    m_currentPeriod = int(db::GetPrefOfDatabase(m_db, 6).toInt());
    m_startYear = int(db::GetPrefOfDatabase(m_db, 3).toInt());
    m_startPeriod = int(db::GetPrefOfDatabase(m_db, 4).toInt());
    int year = 0;
    m_periods = db::PeriodsInYear(m_db, year);
    m_baseCurrency = db::GetPrefOfDatabase(m_db, 19).toText().trimmed();
    if (m_baseCurrency.isEmpty())
        m_baseCurrency = common::CurrentSession.baseCurrency;
    m_budgetAdjust = m_db.columnExists(QStringLiteral("GLBudget"), QStringLiteral("FAdjust"));
    m_budgetHistAdjust = m_db.columnExists(QStringLiteral("GLBudgetHist"), QStringLiteral("FAdjust"));

    m_accounts.clear();
    m_byCode.clear();
    m_byHelper.clear();
    // Without the column a constant 0 takes its place in the SELECT, so the column positions read
    // below stay the same.
    const bool multi = m_db.columnExists(QStringLiteral("GLAcct"), QStringLiteral("FMutiCls"));
    auto q = m_db.prepare(QStringLiteral("SELECT FAcctID, FDC, FClsID, %1, FCustomer, FDepartment, FEmployee, "
                                         "FQtyAux, FGroup FROM GLAcct WHERE FAcctID IS NOT NULL "
                                         "ORDER BY FAcctID")
                              .arg(multi ? QStringLiteral("FMutiCls") : QStringLiteral("0")));
    if (!q)
        return q.error();
    auto read = q->forEach([&] {
        ChartAccount a;
        a.code = q->getText(0);
        a.key = a.code.toUpper();
        a.credit = q->getText(1).trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0;
        a.classId = q->isNull(2) ? 0 : std::int32_t(q->getInt(2));
        ReadColumns(*q, 3, a.multiClass, a.customer, a.department, a.employee, a.qtyAux, a.group);
        a.parent = db::ParentAccountCode(a.code).toUpper();
        m_accounts.push_back(std::move(a));
    });
    if (!read)
        return read;
    // The database's order and ours agree for the codes accounts have; sort
    // by our key so every search below holds.
    std::stable_sort(m_accounts.begin(), m_accounts.end(),
                     [](const ChartAccount& a, const ChartAccount& b) { return a.key < b.key; });
    // Filled only after the sort, because the values are positions in the sorted vector.
    m_byCode.clear();
    for (size_t i = 0; i < m_accounts.size(); ++i)
        m_byCode.insert(m_accounts[i].key, int(i));
    // In sorted order the codes that begin with a given code follow it directly, so looking at the
    // next one is enough. Of 1122, 112201 and 1123, the first is no detail account and the other
    // two are.
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        m_accounts[i].detail =
            i + 1 == m_accounts.size() || !m_accounts[i + 1].key.startsWith(m_accounts[i].key);
    }
    // A helper code stands for the first account in code order that has it.
    auto h = m_db.prepare(QStringLiteral(
        "SELECT FHelperCode, FAcctID FROM GLAcct WHERE FHelperCode IS NOT NULL AND FHelperCode <> '' ORDER BY FAcctID"));
    if (!h)
        return h.error();
    if (auto r = h->forEach([&] {
            const QString helper = h->getText(0).trimmed().toUpper();
            // The helper query runs in the database's order, so the position is looked up by code
            // and not counted along. A helper already present is kept, which lets the first
            // account win.
            const int index = m_byCode.value(h->getText(1).toUpper(), -1);
            if (index >= 0 && !m_byHelper.contains(helper))
                m_byHelper.insert(helper, index);
        });
        !r)
        return r;

    m_classByName.clear();
    m_classTables.clear();
    auto c = m_db.prepare(QStringLiteral("SELECT FClsID, FClsName, FObjTableName FROM GLCls ORDER BY FClsID"));
    if (!c)
        return c.error();
    return c->forEach([&] {
        const std::int32_t id = std::int32_t(c->getInt(0));
        const QString name = c->getText(1).toUpper();
        // When two classes share a name, the lower id keeps it, as the rows come in id order. The
        // table name is stored for every class, named or not.
        if (!name.isEmpty() && !m_classByName.contains(name))
            m_classByName.insert(name, id);
        m_classTables.insert(id, c->getText(2).trimmed());
    });
}

int ReportLookups::accountIndex(const QString& code) const {
    return m_byCode.value(code.toUpper(), -1);
}

// Gives the first position whose key is not below the code, or the number of accounts when all are
// below. That end value is a valid start for anyAccountUpTo, which then finds nothing.
int ReportLookups::lowerBound(const QString& code) const {
    const QString key = code.toUpper();
    const auto it = std::lower_bound(m_accounts.begin(), m_accounts.end(), key,
                                     [](const ChartAccount& a, const QString& k) { return a.key < k; });
    return int(it - m_accounts.begin());
}

bool ReportLookups::anyAccountUpTo(int start, const QString& toKey,
                                   const std::function<bool(const ChartAccount&)>& test) const {
    for (size_t i = size_t(start); i < m_accounts.size(); ++i) {
        const ChartAccount& a = m_accounts[i];
        // The upper end takes in its sub-accounts: with toKey "1122", "112201" sorts after it but
        // begins with it and is still tested, while "1123" ends the search. An empty toKey runs to
        // the end of the chart.
        if (!toKey.isEmpty() && a.key > toKey && !a.key.startsWith(toKey))
            break;
        if (test(a))
            return true;
    }
    return false;
}

bool ReportLookups::detailKeepsClassUpTo(int start, const QString& toKey, std::int32_t cls) const {
    // An empty end means no range here, whereas detailKeepsItemsUpTo passes it on and searches to
    // the end of the chart.
    if (toKey.isEmpty())
        return false;
    return anyAccountUpTo(start, toKey, [cls](const ChartAccount& a) {
        // classId is tested first for every class. The flags count only for accounts marked
        // multiClass, and only for classes 1 to 3, the ones that have flags.
        return a.detail && (a.classId == cls || (a.multiClass && cls >= 1 && cls <= 3 && a.keepsClass(cls)));
    });
}

bool ReportLookups::detailKeepsItemsUpTo(int start, const QString& toKey) const {
    return anyAccountUpTo(start, toKey, [](const ChartAccount& a) { return a.detail && (a.multiClass || a.classId != 0); });
}

// A real account code goes before a helper code of the same text. The argument is rewritten only
// when a helper matched; a blank or directly found code stays as typed.
bool ReportLookups::resolveAccountCode(QString& code) const {
    if (isBlank(code))
        return true;
    if (m_byCode.contains(code.toUpper()))
        return true;
    const int helper = m_byHelper.value(code.trimmed().toUpper(), -1);
    if (helper < 0)
        return false;
    code = m_accounts[size_t(helper)].code;
    return true;
}

bool ReportLookups::findItemClassByName(const QString& name, std::int32_t& classId) const {
    // A blank name succeeds without setting classId, so the caller has to give it a starting
    // value.
    if (isBlank(name))
        return true;
    const auto it = m_classByName.constFind(name.toUpper());
    if (it == m_classByName.constEnd())
        return false;
    classId = it.value();
    return true;
}

// The list belongs to m_items, so the returned pointer holds until refresh() reloads. A failed
// read stores nothing, and the next call tries again.
Result<const ClassItems*> ReportLookups::items(std::int32_t classId) {
    if (auto it = m_items.constFind(classId); it != m_items.constEnd())
        return it.value().get();
    auto list = std::make_shared<ClassItems>();
    auto q = m_db.prepare(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = ? ORDER BY FObjID"));
    if (!q)
        return q.error();
    q->bind(1, classId);
    std::vector<std::pair<QString, QString>> rows;
    if (auto r = q->forEach([&] {
            const QString code = q->getText(0);
            list->stored.insert(code.toUpper(), code);
            // An item coded "*" can be found by its code but is kept out of the sorted lists, so a
            // walk over a range of items does not meet it.
            if (code != QLatin1String("*"))
                rows.emplace_back(code.toUpper(), code);
        });
        !r)
        return r.error();
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The two vectors run in parallel: keys[i] is the upper-case form of codes[i], and both are in
    // key order.
    for (auto& [key, code] : rows) {
        list->keys.push_back(key);
        list->codes.push_back(code);
    }
    m_items.insert(classId, list);
    return list.get();
}

Result<bool> ReportLookups::itemExists(std::int32_t classId, const QString& code) {
    if (isBlank(code))
        return true;
    auto list = items(classId);
    if (!list)
        return list.error();
    return (*list)->stored.contains(code.toUpper());
}

Result<bool> ReportLookups::resolveItemCode(std::int32_t classId, QString& code) {
    if (isBlank(code))
        return true;
    auto list = items(classId);
    if (!list)
        return list.error();
    const auto it = (*list)->stored.constFind(code.toUpper());
    if (it == (*list)->stored.constEnd())
        return false;
    // Replaces what was typed by the spelling stored in the database, so "a01" becomes "A01" if
    // that is how it is kept.
    code = it.value();
    return true;
}

// The SQL text is the key, so two users of the same text share one Query. Asking for it again
// resets it, which would rewind a read still going on with that text.
Result<Query*> ReportLookups::statement(const QString& sql) {
    if (auto it = m_statements.constFind(sql); it != m_statements.constEnd()) {
        it.value()->reset();
        return it.value().get();
    }
    auto q = m_db.prepare(sql);
    if (!q)
        return q.error();
    auto kept = std::make_shared<Query>(std::move(*q));
    m_statements.insert(sql, kept);
    return kept.get();
}

// ---- counted use ----------------------------------------------------------

namespace {

struct OpenContext {
    int users = 0;
    std::unique_ptr<ReportLookups> lookups;
};

// Keyed by the address of the Db, so opens and closes have to balance before that object goes
// away. There is no locking.
std::map<Db*, OpenContext>& openContexts() {
    static std::map<Db*, OpenContext> contexts;
    return contexts;
}

}  // namespace

void OpenReportRecordsets(Db& db) {
    OpenContext& c = openContexts()[&db];
    // Only the first user creates the context, and creating it reads nothing; the data comes with
    // the first refresh().
    if (!c.lookups)
        c.lookups = std::make_unique<ReportLookups>(db);
    ++c.users;
}

void CloseReportRecordsets(Db& db) {
    auto& contexts = openContexts();
    const auto it = contexts.find(&db);
    if (it == contexts.end())
        return;
    // The last close destroys the context, and with it whatever a LookupsUse borrowed from it. A
    // close without an open has already returned above.
    if (--it->second.users <= 0)
        contexts.erase(it);
}

bool ReportRecordsetsOpen(Db& db) {
    return openContexts().count(&db) != 0;
}

// An open context is borrowed without being counted as a user, so this object must not outlive the
// matching close. Otherwise it owns a fresh context that goes with it.
LookupsUse::LookupsUse(Db& db) {
    auto& contexts = openContexts();
    const auto it = contexts.find(&db);
    if (it != contexts.end()) {
        m_lookups = it->second.lookups.get();
        return;
    }
    m_own = std::make_unique<ReportLookups>(db);
    m_lookups = m_own.get();
}

LookupsUse::~LookupsUse() = default;

bool ResolveAccountCode(Db& db, QString& code) {
    LookupsUse l(db);
    // A failed refresh gives the same false as an unknown code. Without an open context each call
    // loads the whole chart again, so a caller with many codes should open one first.
    return l->refresh().ok() && l->resolveAccountCode(code);
}

bool FindItemClassByName(Db& db, const QString& name, std::int32_t& classId) {
    LookupsUse l(db);
    if (isBlank(name))
        return true;
    return l->refresh().ok() && l->findItemClassByName(name, classId);
}

bool ItemExistsInClass(Db& db, std::int32_t classId, const QString& code) {
    LookupsUse l(db);
    if (isBlank(code))
        return true;
    // The blank code was accepted before this point, so it needs no database read; a failed item
    // read counts as not existing.
    return l->refresh().ok() && l->itemExists(classId, code).valueOr(false);
}

bool ResolveItemCode(Db& db, std::int32_t classId, QString& code) {
    LookupsUse l(db);
    if (isBlank(code))
        return true;
    return l->refresh().ok() && l->resolveItemCode(classId, code).valueOr(false);
}

}  // namespace qb::reports
