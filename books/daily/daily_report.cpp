/*
 * Builds the daily report of accounts and their items: yesterday's balance, the day's debit and
 * credit, today's balance and the entry counts, and then lays the rows out as texts. A build reads
 * the currencies and the chart first, then computes each row from the opening balance of the
 * latest period with balance rows plus the entries since, up to the report date. Rows that survive
 * the filter are stored and added to the totals. The headers, captions, cells and total line all
 * depend on the same column order per currency mode, so a change to one must be made in the
 * others. In the column mode the slots of a row follow the order of the currency list.
 */
#include "books/daily/daily_report.h"

#include "common/app_session.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "platform/sql/db.h"

#include <QHash>
#include <map>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QString kComposite = QStringLiteral("综合本位币");

// The upper bound of the codes that begin with `prefix` under the chart's
// case-insensitive order: every such code sorts below prefix + U+FFFF.
QString PrefixEnd(const QString& prefix) {
    return prefix + QChar(0xFFFF);
}

bool StartsWith(const QString& code, const QString& prefix) {
    return code.startsWith(prefix, Qt::CaseInsensitive);
}

// The code length of the upper level; a level without a length of its own
// takes that of the nearest lower level that has one.
int UpperLevelLength(int level) {
    // If level 5 has no length and level 4 has 10, level 5 gives 10. With no length at any level
    // the result is 0.
    for (int k = level; k >= 1; --k)
        if (const int len = LevelCodeLength(k); len > 0)
            return len;
    return 0;
}

struct AccountRecord {
    QString code, name;
    std::int32_t cls = 0;  // the joined item's class; 0 without an item
    QString item, itemName;
};

// Prepared statements kept for the whole build, by their text.
class Statements {
public:
    explicit Statements(Db& db) : m_db(db) {}
    // Returns null when the statement cannot be prepared, and the failure is not remembered, so
    // the next call tries again. A cached statement is reset before it is handed out; the caller
    // binds its values anew. Asking twice for the same text gives the same object, so one use must
    // end before the next begins.
    Query* get(const QString& sql) {
        auto it = m_cache.find(sql);
        if (it == m_cache.end()) {
            auto q = m_db.prepare(sql);
            if (!q)
                return nullptr;
            it = m_cache.emplace(sql, std::move(*q)).first;
        }
        it->second.reset();
        return &it->second;
    }

private:
    Db& m_db;
    // A std::map keeps its elements in place when others are added, so a pointer from get() stays
    // valid while further statements are prepared.
    std::map<QString, Query> m_cache;
};

class RowBuilder {
public:
    // Keeps references to the filter and the currency list, so both must outlive the builder and
    // stay unchanged while rows are built.
    RowBuilder(Db& db, const DailyReportFilter& f, const std::vector<DailyCurrency>& currencies, int reportPeriod)
        : m_db(db), m_f(f), m_currencies(currencies), m_reportPeriod(reportPeriod), m_sql(db) {
        // The last list entry is the composite currency, which has no slot: its figures are the
        // row's own base amounts. A list of base, two others and composite gives m_c = 3.
        m_c = int(currencies.size()) - 1;
        for (int i = 0; i < m_c; ++i)
            m_slotOf.insert(currencies[std::size_t(i)].code.toUpper(), i);
        loadOpeningPeriods();
    }

    // Computes the row in place; true when it is kept.
    bool build(DailyReportRow& row);

private:
    void loadOpeningPeriods();
    Money opening(int period, const QString& acct, std::int32_t cls, const QString& item, const QString& cy,
                  bool base);
    void add(DailyReportRow& row, const QDate& date, bool debitSide, Money amount, Money fcy, const QString& cy);
    QString itemCondition(std::int32_t cls, bool total, const QString& prefix) const;
    bool singleCurrency() const { return m_f.mode == BookCyMode::Base || m_f.mode == BookCyMode::Foreign; }
    bool sideBySide() const { return m_f.mode == BookCyMode::AllColumns; }

    Db& m_db;
    const DailyReportFilter& m_f;
    const std::vector<DailyCurrency>& m_currencies;
    int m_reportPeriod = 0;
    int m_c = 0;
    QHash<QString, int> m_slotOf;    // currency code (upper) -> slot
    QHash<QString, int> m_openingOf; // account (upper) -> latest period with rows
    Statements m_sql;
};

void RowBuilder::loadOpeningPeriods() {
    // One pass over the balance table instead of one aggregate per row: the
    // latest period at or before the report period of every account.
    auto q = m_db.prepare(QStringLiteral("SELECT FAcctID, MAX(FPeriod) FROM GLBal WHERE FPeriod <= ? GROUP BY FAcctID"));
    if (!q)
        return;
    // Keys are trimmed and in upper case, as build() looks them up. An account without balance
    // rows up to the report period gets no key and is later read as period 0.
    q->bind(1, m_reportPeriod);
    (void)q->forEach([&] { m_openingOf.insert(q->getText(0).trimmed().toUpper(), int(q->getInt(1))); });
}

// Reads the beginning balance of one period for exactly one account, class, item and currency.
// FBase tells the base-currency row of a foreign currency from the row in that currency. A balance
// row that does not exist counts as zero.
Money RowBuilder::opening(int period, const QString& acct, std::int32_t cls, const QString& item, const QString& cy,
                          bool base) {
    Query* q = m_sql.get(QStringLiteral("SELECT FBegBal FROM GLBal WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? "
                                        "AND FObjID = ? AND FCyID = ? AND FBase = ?"));
    if (!q)
        return {};
    q->bind(1, period).bind(2, acct).bind(3, cls).bind(4, item).bind(5, cy).bind(6, base);
    auto has = q->next();
    const Money m = has && *has ? q->getMoney(0) : Money();
    q->reset();
    return m;
}

// Books one entry into the row. Balances are kept signed, debit positive and credit negative,
// until build() splits off the direction. With an opening of 100.00, a debit of 30.00 before the
// day and a credit of 20.00 on it, yesterday becomes 130.00, the day's credit 20.00 and today
// 110.00.
void RowBuilder::add(DailyReportRow& row, const QDate& date, bool debitSide, Money amount, Money fcy,
                     const QString& cy) {
    const bool before = date < m_f.date;
    const bool onDay = date == m_f.date;
    const Money sign = debitSide ? amount : -amount;
    const Money signCy = debitSide ? fcy : -fcy;
    DailyAmounts* slot = nullptr;
    // In the column mode currency amounts go to the slots only, and the row's own currency fields
    // are left alone.
    if (sideBySide()) {
        const auto it = m_slotOf.constFind(cy.trimmed().toUpper());
        // An entry in a currency outside the list still counts in base
        // currency; it has no column of its own.
        if (it != m_slotOf.constEnd())
            slot = &row.slots[std::size_t(*it)];
    }
    if (before) {
        row.yesterday += sign;
        if (slot)
            slot->yesterday += signCy;
        else if (!sideBySide())
            row.yesterdayCy += signCy;
    }
    if (onDay) {
        if (debitSide) {
            row.debit += amount;
            row.debitCount += 1;
        } else {
            row.credit += amount;
            row.creditCount += 1;
        }
        if (slot)
            (debitSide ? slot->debit : slot->credit) += fcy;
        else if (!sideBySide())
            (debitSide ? row.debitCy : row.creditCy) += fcy;
    }
    // No date test is needed here, since both queries stop at the report date: whatever arrives
    // belongs to today's balance.
    row.today += sign;
    if (slot)
        slot->today += signCy;
    else if (!sideBySide())
        row.todayCy += signCy;
}

// The number of placeholders differs by case and build() must bind to match: none for class 0, the
// item for classes 1 to 3, the class and then the item for others. A total drops the item
// placeholder but keeps that of the class.
QString RowBuilder::itemCondition(std::int32_t cls, bool total, const QString& prefix) const {
    // The class's 小计 ("*") takes every entry that names an item of the
    // class; an item row the entries that name that item.
    auto column = [&](const char* name) -> QString {
        const QString c = prefix + QLatin1String(name);
        return total ? QStringLiteral(" AND %1 IS NOT NULL AND %1 <> '' AND %1 <> '*'").arg(c)
                     : QStringLiteral(" AND %1 = ?").arg(c);
    };
    // Classes 1 to 3 have columns of their own in the entry, while the other classes share FObjID
    // and so need FClsID to tell them apart.
    switch (cls) {
    case 0: return QString();
    case 1: return column("FCustID");
    case 2: return column("FDeptID");
    case 3: return column("FEmplID");
    default: return QStringLiteral(" AND %1FClsID = ?").arg(prefix) + column("FObjID");
    }
}

// Takes a row with account, class and item set and fills in the amounts, in this order: opening,
// entries, item breakdowns, filter, directions. The balances stay signed until the last step,
// because the earlier ones add to them.
bool RowBuilder::build(DailyReportRow& row) {
    if (row.cls == 0)
        row.item = QStringLiteral("*");
    const QString acct = row.account.trimmed();
    const QString item = row.item.trimmed();
    if (sideBySide())
        row.slots.assign(std::size_t(m_c), DailyAmounts{});

    // The opening comes from the latest period that has balance rows, which may lie before the
    // report period. If the date falls in period 5 and the last rows are of period 3, the
    // beginning balance of 3 is taken and the entries of periods 3, 4 and 5 up to the date are
    // added.
    const int p0 = m_openingOf.value(acct.toUpper(), 0);
    if (p0 > 0) {
        if (sideBySide()) {
            // The row's base balance comes from the "*" currency row, not from adding up the
            // slots, which hold amounts in different currencies.
            row.yesterday = row.today = opening(p0, acct, row.cls, item, QStringLiteral("*"), false);
            for (int i = 0; i < m_c; ++i) {
                DailyAmounts& s = row.slots[std::size_t(i)];
                s.yesterday = s.today = opening(p0, acct, row.cls, item, m_currencies[std::size_t(i)].code, false);
            }
        } else {
            const QString& cy = m_f.cyCode;
            // For a foreign currency the base amount and the currency amount are two balance rows,
            // told apart by FBase. For the base currency and for "*" the flag is false in both
            // calls, so both read the same row.
            const bool base = cy.compare(common::CurrentSession.baseCurrency, Qt::CaseInsensitive) != 0 &&
                              cy != QLatin1String("*");
            row.yesterday = row.today = opening(p0, acct, row.cls, item, cy, base);
            row.yesterdayCy = row.todayCy = opening(p0, acct, row.cls, item, cy, false);
        }
    }

    // The entries of the account and every account below it.
    QString sql = QStringLiteral("SELECT FDate, FDebit, FCredit, FFcyAmt, FCyID FROM GLVch "
                                 "WHERE (NOT FDeleted OR FDeleted IS NULL) AND FAcctID >= ? AND FAcctID < ?");
    if (!m_f.includeUnposted)
        sql += QStringLiteral(" AND FPosted");
    // The class total of an account kept by several classes (its 小计 row).
    const bool total = row.cls != 0 && item == QLatin1String("*");
    sql += itemCondition(row.cls, total, QString());
    // The lower period bound is the period of the opening. Earlier entries are already in that
    // balance and would count twice.
    sql += QStringLiteral(" AND FDate <= ? AND FPeriod >= ?");
    if (singleCurrency())
        sql += QStringLiteral(" AND FCyID = ?");
    if (Query* q = m_sql.get(sql)) {
        // The placeholders are filled by a running number because the item and currency conditions
        // come and go. The order must follow the text above: account range, class, item, date,
        // period, currency.
        int i = 1;
        q->bind(i++, acct);
        q->bind(i++, PrefixEnd(acct));
        if (row.cls != 0) {
            if (row.cls > 3)
                q->bind(i++, row.cls);
            if (!total)
                q->bind(i++, item);
        }
        q->bind(i++, m_f.date);
        q->bind(i++, p0);
        if (singleCurrency())
            q->bind(i++, m_f.cyCode);
        (void)q->forEach([&] {
            const Money debit = q->getMoney(1);
            // An entry with neither debit nor credit counts as a credit entry.
            const bool debitSide = !debit.isZero();
            // The side is decided by the debit amount alone, so a negative debit remains a debit
            // entry and lowers the debit sum.
            add(row, q->getDate(0), debitSide, debitSide ? debit : q->getMoney(2), q->getMoney(3), q->getText(4));
        });
        q->reset();
    }

    // The item breakdowns of entries that carry several items.
    if (row.cls != 0) {
        // These amounts come on top of what the first query found. The third placeholder switches
        // the item test: for an item row it is false and only that item matches, for the class
        // total it is true and each item other than "*" matches.
        QString detail = QStringLiteral(
            "SELECT GLVch.FDate, GLVch.FDebit, GLVchDetail.FAmt, GLVchDetail.FFcyAmt, GLVch.FCyID "
            "FROM GLVchDetail INNER JOIN GLVch ON GLVch.FID = GLVchDetail.FID "
            "WHERE GLVchDetail.FClsID = ? AND (GLVchDetail.FObjID = ? OR (? AND GLVchDetail.FObjID <> '*')) "
            "AND GLVch.FDate <= ? AND GLVch.FPeriod >= ? "
            "AND (NOT GLVch.FDeleted OR GLVch.FDeleted IS NULL) AND GLVch.FAcctID >= ? AND GLVch.FAcctID < ?");
        if (!m_f.includeUnposted)
            detail += QStringLiteral(" AND GLVch.FPosted");
        if (singleCurrency())
            detail += QStringLiteral(" AND GLVch.FCyID = ?");
        if (Query* q = m_sql.get(detail)) {
            q->bind(1, row.cls).bind(2, item).bind(3, total).bind(4, m_f.date).bind(5, p0).bind(6, acct);
            q->bind(7, PrefixEnd(acct));
            if (singleCurrency())
                q->bind(8, m_f.cyCode);
            (void)q->forEach([&] {
                // A breakdown line holds an amount but no side of its own, so the side is taken
                // from the debit of the entry it belongs to.
                const bool debitSide = !q->getMoney(1).isZero();
                add(row, q->getDate(0), debitSide, q->getMoney(2), q->getMoney(3), q->getText(4));
            });
            q->reset();
        }
    }

    // Movement is judged by the sums, not by the counts. Debits of 50.00 and -50.00 on the day
    // give a debit sum of zero with two entries; such a row passes the first test through its
    // count, but is kept only when rows without movement are wanted.
    const bool noMovement = row.debit.isZero() && row.credit.isZero();
    if (row.yesterday.isZero() && row.today.isZero() && noMovement && row.debitCount == 0 && row.creditCount == 0)
        return false;
    if (noMovement && !m_f.showNoMovement)
        return false;

    // The direction must be read before the sign is removed. A balance of -75.00 becomes 贷 and
    // 75.00.
    row.yesterdayDir = DailyDirection(row.yesterday);
    if (row.yesterday.isNegative()) {
        row.yesterday = -row.yesterday;
        row.yesterdayCy = -row.yesterdayCy;
        // Currency amounts turn with the base balance, not by their own sign, because the row has
        // one direction for all its columns. With a base balance of -75.00, a slot of 10.00 shows
        // as -10.00.
        for (DailyAmounts& s : row.slots)
            s.yesterday = -s.yesterday;
    }
    row.todayDir = DailyDirection(row.today);
    if (row.today.isNegative()) {
        row.today = -row.today;
        row.todayCy = -row.todayCy;
        for (DailyAmounts& s : row.slots)
            s.today = -s.today;
    }
    return true;
}

}  // namespace

// Fixes the order that slots and columns follow: the base currency first, the others by code, the
// composite "*" last. The base entry is there even when the currency table does not list it; its
// name then stays blank.
std::vector<DailyCurrency> ReadDailyCurrencies(Db& db) {
    std::vector<DailyCurrency> list;
    const QString base = common::CurrentSession.baseCurrency;
    list.push_back({QString(), base});
    if (auto q = db.prepare(QStringLiteral("SELECT FCyID, FCyName FROM GLCy WHERE FCyID <> '*' ORDER BY FCyID"))) {
        (void)q->forEach([&] {
            const QString code = q->getText(0).trimmed();
            if (code.compare(base, Qt::CaseInsensitive) == 0)
                list.front().name = q->getText(1).trimmed();
            else
                list.push_back({q->getText(1).trimmed(), code});
        });
    }
    list.push_back({kComposite, QStringLiteral("*")});
    return list;
}

namespace {

// Returns the accounts of the wanted levels in code order and marks in `detail` which codes of the
// whole chart have nothing beneath them. With items included, an account yields one record per
// joined item, all next to each other, which build() relies on to write the account row once.
Result<std::vector<AccountRecord>> ReadAccounts(Db& db, const DailyReportFilter& f, QHash<QString, bool>& detail) {
    // Detail accounts over the whole chart: no code follows one beneath it.
    {
        auto q = db.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct ORDER BY FAcctID"));
        if (!q)
            return q.error();
        QString previous;
        if (auto r = q->forEach([&] {
                // Comparing neighbours is enough, since in code order the codes beneath an account
                // come right after it. In 1001, 100101, 1002 the second code turns 1001 into a
                // non-detail account, while 100101 and 1002 stay detail.
                const QString code = q->getText(0).trimmed().toUpper();
                if (!previous.isEmpty() && code.size() > previous.size() && code.startsWith(previous))
                    detail[previous] = false;
                detail.insert(code, true);
                previous = code;
            });
            !r)
            return r.error();
    }
    // Deleted items are left out in the join itself, so an account whose
    // items are all deleted still gets its account row.  A class's 小计
    // ("*") comes only under an account kept by several classes, whose
    // balance rows hold the class totals.
    const QString sql =
        f.includeItems
            ? QStringLiteral(
                  "SELECT GLAcct.FAcctID, GLAcct.FAcctName, GLObj.FClsID, GLObj.FObjID, GLObj.FObjName "
                  "FROM GLAcct LEFT JOIN GLObj ON ((GLAcct.FClsID = GLObj.FClsID) "
                  "OR (GLAcct.FCustomer AND GLObj.FClsID = 1) OR (GLAcct.FDepartment AND GLObj.FClsID = 2) "
                  "OR (GLAcct.FEmployee AND GLObj.FClsID = 3)) "
                  "AND (NOT GLObj.FDeleted OR GLObj.FDeleted IS NULL) "
                  "AND (GLObj.FObjID <> '*' OR COALESCE(GLAcct.FMutiCls, 0)) "
                  "WHERE length(GLAcct.FAcctID) >= ? AND length(GLAcct.FAcctID) <= ? "
                  "ORDER BY GLAcct.FAcctID, GLObj.FObjID")
            : QStringLiteral("SELECT FAcctID, FAcctName, NULL, NULL, NULL FROM GLAcct "
                             "WHERE length(FAcctID) >= ? AND length(FAcctID) <= ? ORDER BY FAcctID");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    // The low level gives the shortest code length and the high level the longest, both included.
    q->bind(1, LevelCodeLength(f.lowLevel)).bind(2, UpperLevelLength(f.highLevel));
    std::vector<AccountRecord> out;
    if (auto r = q->forEach([&] {
            AccountRecord a;
            a.code = q->getText(0).trimmed();
            if (!f.accounts.matches(a.code))
                return;
            a.name = q->getText(1);
            a.item = q->isNull(3) ? QString() : q->getText(3).trimmed();
            // The class follows the item: a record without an item code gets class 0 and is
            // treated as a plain account.
            a.cls = a.item.isEmpty() ? 0 : std::int32_t(q->getInt(2));
            a.itemName = q->getText(4);
            out.push_back(std::move(a));
        });
        !r)
        return r.error();
    return out;
}

// Adds only rows whose account code has the length of the lowest level. The row of 1001 already
// takes in the entries of 100101, so the longer code adds nothing of its own. Balances are not
// totalled.
void AddToDailyTotals(DailyReportRow& totals, const DailyReportRow& row, int lowLength) {
    if (row.account.trimmed().size() != lowLength)
        return;
    totals.debit += row.debit;
    totals.credit += row.credit;
    totals.debitCy += row.debitCy;
    totals.creditCy += row.creditCy;
    totals.debitCount += row.debitCount;
    totals.creditCount += row.creditCount;
    for (std::size_t i = 0; i < row.slots.size() && i < totals.slots.size(); ++i) {
        totals.slots[i].debit += row.slots[i].debit;
        totals.slots[i].credit += row.slots[i].credit;
    }
}

}  // namespace

// --- The account list ------------------------------------------------------

std::optional<DailyAccountList> DailyAccountList::parse(const QString& text) {
    DailyAccountList list;
    const QString all = text.trimmed();
    if (all.isEmpty())
        return list;
    if (all.contains(QLatin1Char('\'')) || all.contains(QLatin1Char('"')))
        return std::nullopt;
    // Collects the accounts above a listed code, level by level, so that their rows appear over
    // it: a code at level 3 adds its parents at levels 2 and 1.
    auto addParents = [&list](QString code) {
        while (db::AccountLevelOfCode(code) >= 2) {
            code = db::ParentAccountCode(code);
            list.m_parents << code.toUpper();
        }
    };
    for (const QString& raw : all.split(QLatin1Char(','))) {
        const QString piece = raw.trimmed();
        // An empty piece, as in "1001,,1002" or after a closing comma, makes the whole text
        // invalid.
        if (piece.isEmpty())
            return std::nullopt;
        Item item;
        const int dash = piece.indexOf(QLatin1Char('-'));
        if (dash >= 0) {
            item.range = true;
            item.low = piece.left(dash).trimmed();
            item.high = piece.mid(dash + 1).trimmed();
            // The text is split at the first dash, so a second one ends up in the upper bound and
            // is refused, as is a range with one side open.
            if (item.high.contains(QLatin1Char('-')) || item.low.isEmpty() || item.high.isEmpty())
                return std::nullopt;
        } else {
            item.low = item.high = piece;
        }
        // Blanks may surround a code, never stand inside one.
        if (item.low.contains(QLatin1Char(' ')) || item.high.contains(QLatin1Char(' ')))
            return std::nullopt;
        // The lower bound is enough for a range. A parent of the upper bound either sorts between
        // the two bounds and matches by itself, or is a parent of the lower bound as well.
        addParents(item.low);
        list.m_items.push_back(item);
    }
    return list;
}

bool DailyAccountList::matches(const QString& code) const {
    if (m_items.empty())
        return true;
    for (const Item& i : m_items) {
        // Codes beneath the upper bound sort after it, so comparing alone would lose them: in the
        // range 1001-1003 the code 100301 is greater than 1003 and matches only by its beginning.
        // For a single code this test also finds the code itself.
        if (StartsWith(code, i.high))
            return true;
        if (i.range && code.compare(i.low, Qt::CaseInsensitive) >= 0 && code.compare(i.high, Qt::CaseInsensitive) <= 0)
            return true;
    }
    // A parent matches by its exact code only; its other children are not drawn in.
    return m_parents.contains(code.toUpper());
}

// --- The build ---------------------------------------------------------------

QString DailyDirection(Money balance) {
    if (balance.isZero())
        return u("平");
    return balance.isNegative() ? u("贷") : u("借");
}

// Brings the object back to an empty report, so that the same one can be built again. The currency
// list is read before the total slots are sized.
void DailyReport::prepare(Db& db, const DailyReportFilter& filter) {
    m_filter = filter;
    // Without a currency code the composite "*" is used, which is also how its balance rows are
    // keyed.
    if (m_filter.cyCode.isEmpty())
        m_filter.cyCode = QStringLiteral("*");
    m_rows.clear();
    m_rows.reserve(101);
    m_stopped = false;
    m_hasTotals = false;
    m_currencies = ReadDailyCurrencies(db);
    m_totals = DailyReportRow{};
    m_totals.code = u("合计");
    m_rights.clear();
    m_totalsMasked = false;
    if (m_filter.mode == BookCyMode::AllColumns)
        m_totals.slots.assign(std::size_t(currencyCount()), DailyAmounts{});
}

// Only a failure to read the accounts is returned as an error. A stop asked for by the callback is
// no error: the rows built so far remain and the totals are withheld.
Result<void> DailyReport::build(Db& db, const DailyReportFilter& filter, const StopCheck& stop) {
    prepare(db, filter);

    QHash<QString, bool> detail;
    auto accounts = ReadAccounts(db, m_filter, detail);
    if (!accounts)
        return accounts.error();
    const int reportPeriod = db::PeriodOfDate(db, m_filter.date);
    // The builder refers to m_filter and m_currencies, so neither may change until the loop is
    // over.
    RowBuilder builder(db, m_filter, m_currencies, reportPeriod);
    const int lowLength = LevelCodeLength(m_filter.lowLevel);
    bool totals = m_filter.totals;

    // The row is moved into the list as the last step, since the totals and the rights test still
    // read it.
    auto keep = [&](DailyReportRow& row) {
        if (!builder.build(row))
            return;
        if (totals) {
            AddToDailyTotals(m_totals, row, lowLength);
            // A total that holds an account the user may not see would tell it.
            if (row.account.trimmed().size() == lowLength && !m_rights.allowed(row.account))
                m_totalsMasked = true;
        }
        m_rows.push_back(std::move(row));
    };
    auto accountRow = [&](const AccountRecord& a) {
        DailyReportRow row;
        row.account = row.code = a.code;
        // Two blanks per level below the lowest one shown: with lowLevel 1 an account at level 2
        // is indented by 2 and its items by 4.
        const int indent = 2 * (db::AccountLevelOfCode(a.code) - m_filter.lowLevel);
        row.name = QString(qMax(0, indent), QLatin1Char(' ')) + a.name;
        return row;
    };

    const int count = int(accounts->size());
    QString previous;
    for (int i = 0; i < count; ++i) {
        const AccountRecord& a = (*accounts)[std::size_t(i)];
        // The records of one account follow each other, so the account row is written at the first
        // of them and skipped for the rest. This needs `previous` to be set on each pass.
        if (a.cls == 0 || a.code.compare(previous, Qt::CaseInsensitive) != 0) {
            DailyReportRow row = accountRow(a);
            keep(row);
        }
        // Items are listed only under accounts with no code beneath them; for the others the
        // joined records give the account row alone.
        if (a.cls != 0 && m_filter.includeItems && detail.value(a.code.toUpper(), false)) {
            DailyReportRow row;
            row.account = a.code;
            row.cls = a.cls;
            row.item = a.item;
            row.code = a.code + QLatin1Char('-') + a.item;
            const int indent = 2 * (db::AccountLevelOfCode(a.code) - m_filter.lowLevel) + 2;
            row.name = QString(qMax(0, indent), QLatin1Char(' ')) + a.itemName;
            keep(row);
        }
        previous = a.code;
        // Asked after each record, kept or not, with the number done so far and the number of
        // records. Totals over part of the accounts would mislead, so a stop switches them off.
        if (stop && stop(i + 1, count)) {
            m_stopped = true;
            totals = false;
            break;
        }
    }
    m_hasTotals = totals && !m_stopped && !m_rows.empty();
    return {};
}

Result<DailyReport> BuildDailyReport(Db& db, const DailyReportFilter& filter) {
    DailyReport report;
    if (auto r = report.build(db, filter); !r)
        return r.error();
    return report;
}

// --- Shape and texts ---------------------------------------------------------

int DailyReport::columnCount(BookCyMode mode, int currencies) {
    // The column mode has four amount groups of one column per currency plus the composite, and
    // six more for code, name, two directions and two counts. Two currencies give 4 * 2 + 10 = 18.
    if (mode == BookCyMode::AllColumns)
        return 4 * currencies + 10;
    return mode == BookCyMode::Foreign ? 14 : 10;
}

QString DailyReport::layoutId() const {
    if (m_filter.mode == BookCyMode::AllColumns)
        return QStringLiteral("LineAllCy") + QString::number(currencyCount());
    return QStringLiteral("Line") + m_filter.cyName;
}

QString DailyReport::headerRow1() const {
    switch (m_filter.mode) {
    case BookCyMode::Foreign:
        return u("科目代码$|科目名称$|方$|昨日余额+||今日借方+||今日贷方+||方$|今日余额+||借方$|贷方$|");
    case BookCyMode::AllColumns: {
        // The run adds one cell per currency and the bar after it closes the composite's cell, so
        // each group has currencyCount() + 1 cells, as in the second header row.
        const QString run = QStringLiteral("+|").repeated(currencyCount());
        return u("科目代码$|科目名称$|方$|昨日余额") + run + u("|今日借方") + run + u("|今日贷方") + run +
               u("|方$|今日余额") + run + u("|借方$|贷方$|");
    }
    default: return u("科目代码$|科目名称$|方$|昨日余额$|今日借方$|今日贷方$|方$|今日余额$|借方$|贷方$|");
    }
}

QString DailyReport::headerRow2() const {
    switch (m_filter.mode) {
    case BookCyMode::Foreign: return u("||向|原币|本位币|原币|本位币|原币|本位币|向|原币|本位币|笔数|笔数|");
    case BookCyMode::AllColumns: {
        QString block;
        for (int i = 0; i < currencyCount(); ++i)
            block += m_currencies[std::size_t(i)].name.trimmed() + QLatin1Char('|');
        block += kComposite + QLatin1Char('|');
        return u("||向|") + block + block + block + u("向|") + block + u("笔数|笔数|");
    }
    default: return u("||向||||向||笔数|笔数|");
    }
}

// Columns are numbered from 1; a number outside the grid gives a blank caption.
QString DailyReport::columnCaption(int col) const {
    static const char* const base[] = {"科目编号", "科目名称", "昨日余额方向", "昨日余额", "今日借方",
                                       "今日贷方", "今日余额方向", "今日余额", "借方笔数", "贷方笔数"};
    static const char* const foreign[] = {"科目编号",       "科目名称",     "昨日余额方向", "原币昨日余额",
                                          "本位币昨日余额", "原币今日借方", "本位币今日借方", "原币今日贷方",
                                          "本位币今日贷方", "今日余额方向", "原币今日余额", "本位币今日余额",
                                          "借方笔数",       "贷方笔数"};
    const int n = columnCount();
    if (col < 1 || col > n)
        return QString();
    if (m_filter.mode == BookCyMode::Foreign)
        return u(foreign[col - 1]);
    if (m_filter.mode != BookCyMode::AllColumns)
        return u(base[col - 1]);
    const int c = currencyCount();
    if (col <= 3)
        return u(base[col - 1]);
    // Three columns lead, then three groups of c + 1 amounts, so today's direction stands at 3 + 3
    // * (c + 1) + 1. With two currencies that is column 13.
    if (col == 3 * c + 7)
        return u("今日余额方向");
    if (col >= n - 1)
        return u(base[col == n ? 9 : 8]);
    static const char* const groups[] = {"昨日余额", "今日借方", "今日贷方", "今日余额"};
    // With c = 2, column 6 gives k = 2, hence group 0 and slot 2, the composite of yesterday's
    // balance. Column 14 lies behind the direction, so k drops from 10 to 9: group 3, slot 0,
    // today's balance in the first currency.
    int k = col - 4;  // position within the amount groups, the today direction skipped
    if (col > 3 * c + 7)
        --k;
    const int group = k / (c + 1);
    const int slot = k % (c + 1);
    return u(groups[group]) + (slot < c ? m_currencies[std::size_t(slot)].name.trimmed() : kComposite);
}

int DailyReport::todayDirectionColumn() const {
    switch (m_filter.mode) {
    case BookCyMode::Foreign: return 10;
    case BookCyMode::AllColumns: return 3 * currencyCount() + 7;
    default: return 7;
    }
}

bool DailyReport::isTextColumn(int col) const {
    return col == 1 || col == 2 || col == 3 || col == todayDirectionColumn();
}

bool DailyReport::isCountColumn(int col) const {
    return col >= columnCount() - 1;
}

// Writes the cells in the order of the headers, one for each of the columnCount() columns. Rights
// are asked for the account, so an item row is masked together with its account.
QStringList DailyReport::cells(const DailyReportRow& r) const {
    QStringList out;
    out << r.code.trimmed();
    QString name = r.name;
    // Only trailing blanks go; the leading ones are the indentation.
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (!m_rights.allowed(r.account)) {
        // An account the user may not see: its code, name and counts only.
        const int n = columnCount();
        out << name;
        // Masks all columns between the name and the two counts. In the base mode with 10 columns
        // these are 3 to 8, where 3 and 7 are directions.
        for (int col = 3; col <= n - 2; ++col)
            out << (col == 3 || col == todayDirectionColumn() ? kNoRightDirection : kNoRightAmount);
        out << QString::number(r.debitCount) << QString::number(r.creditCount);
        return out;
    }
    out << name << r.yesterdayDir.trimmed();
    switch (m_filter.mode) {
    case BookCyMode::Foreign:
        out << AmountText(r.yesterdayCy) << AmountText(r.yesterday) << AmountText(r.debitCy) << AmountText(r.debit)
            << AmountText(r.creditCy) << AmountText(r.credit) << r.todayDir << AmountText(r.todayCy)
            << AmountText(r.today);
        break;
    case BookCyMode::AllColumns:
        // In each group the slots come first, in currency list order, and the row's base amount
        // closes it as the composite column.
        for (const DailyAmounts& s : r.slots)
            out << AmountText(s.yesterday);
        out << AmountText(r.yesterday);
        for (const DailyAmounts& s : r.slots)
            out << AmountText(s.debit);
        out << AmountText(r.debit);
        for (const DailyAmounts& s : r.slots)
            out << AmountText(s.credit);
        out << AmountText(r.credit) << r.todayDir;
        for (const DailyAmounts& s : r.slots)
            out << AmountText(s.today);
        out << AmountText(r.today);
        break;
    default:
        out << AmountText(r.yesterday) << AmountText(r.debit) << AmountText(r.credit) << r.todayDir
            << AmountText(r.today);
    }
    out << QString::number(r.debitCount) << QString::number(r.creditCount);
    return out;
}

QStringList DailyReport::rowCells(int k) const {
    if (k < 0 || k >= int(m_rows.size()))
        return {};
    return cells(m_rows[std::size_t(k)]);
}

// Positions count from 0 here, one less than the column numbers used for captions and directions.
QStringList DailyReport::totalCells() const {
    // Only the movements and the counts are totalled; the rest stays blank.
    const int n = columnCount();
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString();
    const DailyReportRow& t = m_totals;
    out[0] = u("合计");
    switch (m_filter.mode) {
    case BookCyMode::Foreign:
        out[5] = AmountText(t.debitCy);
        out[6] = AmountText(t.debit);
        out[7] = AmountText(t.creditCy);
        out[8] = AmountText(t.credit);
        break;
    case BookCyMode::AllColumns: {
        const int c = currencyCount();
        for (int i = 0; i < c; ++i) {
            // The debit group starts after the three leading cells and the c + 1 balances. With c
            // = 2 the debits stand at 6 and 7 with their composite at 8, the credits at 9 and 10
            // with theirs at 11.
            out[4 + c + i] = AmountText(t.slots[std::size_t(i)].debit);
            out[5 + 2 * c + i] = AmountText(t.slots[std::size_t(i)].credit);
        }
        out[4 + 2 * c] = AmountText(t.debit);
        out[5 + 3 * c] = AmountText(t.credit);
        break;
    }
    default:
        out[4] = AmountText(t.debit);
        out[5] = AmountText(t.credit);
    }
    out[n - 2] = QString::number(t.debitCount);
    out[n - 1] = QString::number(t.creditCount);
    // Masks the amounts that were filled in and leaves the blank cells blank. The last two cells,
    // the counts, stay readable as they do in a masked row.
    if (m_totalsMasked)
        for (int i = 2; i < n - 2; ++i)
            if (!out[i].isEmpty())
                out[i] = kNoRightAmount;
    return out;
}

QString DailyReport::dateLabel() const {
    return u("日期:") + m_filter.date.toString(QStringLiteral("yyyy年MM月dd日"));
}

QString DailyReport::currencyLabel() const {
    if (m_filter.mode == BookCyMode::AllColumns)
        return u("(所有币别多栏式)");
    return u("币别:") + m_filter.cyName;
}

}  // namespace qb::books
