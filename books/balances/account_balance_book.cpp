#include "books/balances/account_balance_book.h"

#include "books/shell/book_settings.h"
#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/period_calendar.h"
#include "db/account_codes.h"
#include "db/column_values.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QSet>
#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace qb::books {

namespace {

QString Spaces(int n) {
    return QString(qMax(0, n), QLatin1Char(' '));
}

struct Condition {
    QString sql;
    Params params;
    void add(const QString& text, const Params& values = {}) {
        sql += text;
        params.insert(params.end(), values.begin(), values.end());
    }
};

// The account bounds: a start alone is a prefix (the account and its
// branch); the end takes in its own sub-accounts.
void AddAccountBounds(Condition& c, const QString& column, const QString& start, const QString& end) {
    if (!start.isEmpty() && end.isEmpty())
        c.add(QStringLiteral("AND %1 >= ? AND substr(%1, 1, ?) = ? COLLATE NOCASE ").arg(column),
              {start, int(start.size()), start});
    else if (!start.isEmpty())
        c.add(QStringLiteral("AND %1 >= ? ").arg(column), {start});
    if (!end.isEmpty())
        c.add(QStringLiteral("AND %1 <= ? ").arg(column), {Value(end + QLatin1Char('Z'))});
}

bool InBounds(const QString& code, const QString& start, const QString& end) {
    if (!start.isEmpty() && end.isEmpty())
        return code.startsWith(start, Qt::CaseInsensitive);
    if (!start.isEmpty() && code.compare(start, Qt::CaseInsensitive) < 0)
        return false;
    if (!end.isEmpty() && code.compare(end + QLatin1Char('Z'), Qt::CaseInsensitive) > 0)
        return false;
    return true;
}

// The parent of an account code; ASCII codes (all of them in practice) are
// cut by the level lengths directly, others go through the byte measure.
QString ParentCode(const QString& code) {
    for (QChar ch : code)
        if (ch.unicode() >= 0x80)
            return db::ParentAccountCode(code);
    const auto& s = common::CurrentSession;
    for (int n = 2; n <= qMin(s.codeLevels, 6); ++n)
        if (s.codeLengths[std::size_t(n - 1)] == code.size())
            return code.left(s.codeLengths[std::size_t(n - 2)]);
    return QString();
}

// A short text's hash: codes, items and currencies are a few characters,
// and the seeded hash of the containers costs more than the rest of a
// row's work.
struct TextHash {
    std::size_t operator()(const QString& text) const noexcept {
        std::uint64_t h = 14695981039346656037ull;
        for (const QChar ch : text) {
            h ^= ch.unicode();
            h *= 1099511628211ull;
        }
        return std::size_t(h);
    }
};

// The account codes one query meets, each text kept once: the rows of an
// account share its code's text, and its chart entry and its key (the code
// without regard to case) are found once per code rather than once per row.
// The rows come by period in code order, so the code of a row is mostly the
// code of the row before or the one met after it the period before.
class AccountCodes {
public:
    struct Entry {
        QString code;                 // as read
        const BookAccount* account;   // null when the chart lacks it
        int key;                      // equal for codes equal without regard to case
    };

    explicit AccountCodes(const BookLookups& lookups) : m_lookups(lookups) {}

    int find(const QString& code) {
        if (m_last >= 0) {
            if (m_entries[std::size_t(m_last)].code == code)
                return m_last;
            const std::size_t next = std::size_t(m_last) + 1;
            if (next < m_entries.size() && m_entries[next].code == code)
                return m_last = int(next);
        }
        if (const auto it = m_ids.find(code); it != m_ids.end())
            return m_last = it->second;
        const QString upper = code.toUpper();
        const auto key = m_keys.try_emplace(upper, int(m_upper.size())).first;
        if (key->second == int(m_upper.size()))
            m_upper.push_back(upper);
        m_entries.push_back(Entry{code, m_lookups.account(code), key->second});
        m_last = int(m_entries.size()) - 1;
        m_ids.emplace(code, m_last);
        return m_last;
    }
    const Entry& operator[](int id) const { return m_entries[std::size_t(id)]; }

    // The place of each key in the order of the upper-case codes.
    std::vector<int> keyRanks() const {
        std::vector<int> order(m_upper.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return m_upper[std::size_t(a)] < m_upper[std::size_t(b)]; });
        std::vector<int> rank(order.size());
        int place = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && m_upper[std::size_t(order[i])] != m_upper[std::size_t(order[i - 1])])
                ++place;
            rank[std::size_t(order[i])] = place;
        }
        return rank;
    }

private:
    const BookLookups& m_lookups;
    std::vector<Entry> m_entries;
    std::unordered_map<QString, int, TextHash> m_ids;   // by the code as read
    std::unordered_map<QString, int, TextHash> m_keys;  // by the upper-case code
    std::vector<QString> m_upper;
    int m_last = -1;
};

// A row of the sheet while it is made, with its account code's entry.
struct SheetRow {
    BalanceRow row;
    int code = -1;
};

// Hands out one shared text for equal texts met one after another (the
// currency and item of consecutive rows).
void Share(QString& text, QString& last) {
    if (text == last)
        text = last;
    else
        last = text;
}

// A balance row's key; codes compare without regard to case.  Upper-casing
// a code of digits shares the string, so a key costs no text building.
struct RowKey {
    int period = 0;
    int acct = 0;  // the account code's key
    std::int32_t cls = 0;
    QString obj;
    QString cy;
    bool base = false;
    friend bool operator==(const RowKey&, const RowKey&) = default;
};

struct RowKeyHash {
    std::size_t operator()(const RowKey& k) const noexcept {
        const TextHash text;
        std::size_t h = std::size_t(k.period) * 0x9E3779B97F4A7C15ull;
        for (const std::size_t part :
             {std::size_t(k.acct), std::size_t(k.cls), text(k.obj), text(k.cy), std::size_t(k.base)})
            h = (h ^ part) * 0x100000001B3ull + (h >> 29);
        return h;
    }
};
using RowIndex = std::unordered_map<RowKey, std::size_t, RowKeyHash>;

RowKey KeyOf(int period, int acctKey, std::int32_t cls, const QString& obj, const QString& cy, bool base) {
    return RowKey{period, acctKey, cls, obj.toUpper(), cy.toUpper(), base};
}

// The unposted lines of the periods added to the selected rows: the account
// rows from the lines summed per period, account and currency, then, with
// items, the item rows line by line.
class Replay {
public:
    Replay(Db& db, std::vector<SheetRow>& rows, AccountCodes& codes, const AccountBalanceSettings& s)
        : m_db(db), m_rows(rows), m_codes(codes), m_s(s) {
        m_keys.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const BalanceRow& r = rows[i].row;
            m_keys.emplace(KeyOf(r.period, codes[rows[i].code].key, r.cls, r.obj, r.cy, r.base), i);
        }
    }

    // `offBalanceOut`: lines of off-balance accounts (group 600 and up) and
    // of accounts the chart lacks are left out, as the book leaves out
    // their balance rows.
    Result<void> run(int p0, int p1, bool offBalanceOut) {
        m_offBalanceOut = offBalanceOut;
        Condition c;
        c.add(QStringLiteral("WHERE 1=1 "));
        AddAccountBounds(c, QStringLiteral("FAcctID"), m_s.startAcct, m_s.endAcct);
        // One period (the filter's rule with unposted vouchers) is an
        // equality, so the period index finds the lines.
        if (p0 == p1)
            c.add(QStringLiteral("AND FPeriod = ? "), {p0});
        else
            c.add(QStringLiteral("AND FPeriod >= ? AND FPeriod <= ? "), {p0, p1});
        if (m_s.mode == BookCyMode::Base || m_s.mode == BookCyMode::Foreign)
            c.add(QStringLiteral("AND FCyID = ? COLLATE NOCASE "), {m_s.cyCode});
        c.add(QStringLiteral("AND NOT COALESCE(FPosted, 0) AND NOT COALESCE(FDeleted, 0) "));
        // The lines are read along the voucher key: the lines of a voucher
        // are stored one after another, so each but the first is the next
        // row of the table rather than a search from its root.
        const QString byVoucher = QStringLiteral("ORDER BY FPeriod, FGroup, FNum, FEntryID");
        const QString option = OptionValue(m_db, "GL_UseInputMobjForJZVch", Value()).toText().trimmed();
        m_useInputItems = option.compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0;
        if (m_s.mode == BookCyMode::All)
            m_baseCy = db::GetPrefOfDatabase(m_db, 19).toText();

        // The lines summed in memory by period, account and currency (a
        // GROUP BY would sort them through a temporary tree first), then each
        // sum added to its account and every account above it.
        struct Sum {
            int period;
            int code;
            QString cy;
            bool base;
            Money debit, credit;
        };
        // A sum's key: the period, the currency text's number (the
        // currencies are few and mostly repeat) and the account code's entry.
        struct SumKey {
            int period;
            std::size_t cy;
            int code;
            bool base;
            bool operator==(const SumKey&) const = default;
        };
        struct SumKeyHash {
            std::size_t operator()(const SumKey& k) const noexcept {
                return (std::size_t(std::uint32_t(k.period)) * 0x9E3779B97F4A7C15ull) ^ (k.cy << 40) ^
                       (std::size_t(k.base) << 39) ^ std::size_t(std::uint32_t(k.code));
            }
        };
        std::unordered_map<SumKey, std::size_t, SumKeyHash> sumIndex;
        std::vector<Sum> sums;
        std::vector<QString> cys;
        const bool foreignAmounts = m_s.mode == BookCyMode::Foreign || m_s.mode == BookCyMode::All;
        const bool composite = m_s.mode == BookCyMode::Composite;
        // The chosen currency spelt exactly so comes back as NULL, not as a text.
        const bool oneCy = m_s.mode == BookCyMode::Base || m_s.mode == BookCyMode::Foreign;
        Params params;
        if (oneCy)
            params.push_back(m_s.cyCode);
        params.insert(params.end(), c.params.begin(), c.params.end());
        const QString cyColumn = oneCy ? QStringLiteral("CASE WHEN FCyID = ? COLLATE BINARY THEN NULL ELSE FCyID END")
                                       : QStringLiteral("FCyID");
        auto lines = m_db.prepare(QStringLiteral("SELECT FPeriod, FAcctID, %1, FDebit, FCredit, FFcyAmt FROM GLVch %2%3")
                                      .arg(cyColumn, c.sql, byVoucher));
        if (!lines)
            return lines.error();
        lines->bindAll(params);
        std::size_t cy = 0;
        auto cyNumber = [&](const QString& text) {
            if (cy < cys.size() && cys[cy] == text)
                return cy;
            for (cy = 0; cy < cys.size(); ++cy)
                if (cys[cy] == text)
                    return cy;
            cys.push_back(text);
            return cy;
        };
        auto addSum = [&](int period, std::size_t k, int code, bool base, Money d, Money cr) {
            const auto [it, added] = sumIndex.try_emplace(SumKey{period, k, code, base}, sums.size());
            if (added)
                sums.push_back(Sum{period, code, cys[k], base, {}, {}});
            Sum& sum = sums[it->second];
            sum.debit += d;
            sum.credit += cr;
        };
        if (auto r = lines->forEach([&] {
                const int code = m_codes.find(lines->getText(1));
                const Money debit = lines->getMoney(3), credit = lines->getMoney(4);
                const int period = p0 == p1 ? p0 : int(lines->getInt(0));
                if (m_s.mode == BookCyMode::All) {
                    // Every row posting would move: the composite row and the
                    // currency's row in base amounts, and a foreign currency's
                    // own amounts beside its base-amount row.
                    const QString lineCy = lines->getText(2);
                    const bool foreign = isForeign(lineCy);
                    addSum(period, cyNumber(QStringLiteral("*")), code, false, debit, credit);
                    const std::size_t k = cyNumber(lineCy);
                    addSum(period, k, code, foreign, debit, credit);
                    if (foreign)
                        addSum(period, k, code, false, debit.isZero() ? Money() : lines->getMoney(5),
                               credit.isZero() ? Money() : lines->getMoney(5));
                    return;
                }
                Money d = debit, cr = credit;
                if (foreignAmounts) {
                    d = debit.isZero() ? Money() : lines->getMoney(5);
                    cr = credit.isZero() ? Money() : lines->getMoney(5);
                }
                std::size_t k;
                if (composite)
                    k = cyNumber(QStringLiteral("*"));
                else if (oneCy && lines->isNull(2))
                    k = cyNumber(m_s.cyCode);
                else
                    k = cyNumber(lines->getText(2));
                addSum(period, k, code, false, d, cr);
            });
            !r)
            return r;
        for (const Sum& sum : sums) {
            if (m_offBalanceOut && !onBalance(sum.code))
                continue;
            for (QString a = m_codes[sum.code].code; !a.isEmpty(); a = ParentCode(a))
                add(sum.period, m_codes.find(a), 0, QStringLiteral("*"), sum.cy, sum.base, sum.debit, sum.credit);
        }
        if (!m_s.includeItems)
            return {};

        // The item split of the lines a module made, read at once for every
        // selected line rather than by a query per line.
        auto details = m_db.prepare(QStringLiteral("SELECT FID, FClsID, FObjID, FAmt, FFcyAmt FROM GLVchDetail "
                                                   "WHERE FID IN (SELECT FID FROM GLVch %1) ORDER BY FID, FClsID, FObjID")
                                        .arg(c.sql));
        if (!details)
            return details.error();
        details->bindAll(c.params);
        if (auto r = details->forEach([&] {
                m_details[details->getInt(0)].push_back(
                    ItemAmount{std::int32_t(details->getInt(1)), details->getText(2), details->getMoney(3),
                               details->getMoney(4)});
            });
            !r)
            return r;

        auto q = m_db.prepare(QStringLiteral("SELECT FID, FPeriod, FAcctID, FCyID, FDebit, FCredit, FFcyAmt, FFcyAmt, "
                                             "FModule, FCustID, FDeptID, FEmplID, FClsID, FObjID FROM GLVch %1%2")
                                  .arg(c.sql, byVoucher));
        if (!q)
            return q.error();
        q->bindAll(c.params);
        Result<void> failed;
        auto walk = q->forEach([&] {
            if (failed)
                failed = itemLine(*q);
        });
        if (!walk)
            return walk;
        return failed;
    }

private:
    bool onBalance(int code) const {
        const BookAccount* a = m_codes[code].account;
        return a && a->group < 600;
    }

    // The item rows of one line at its own account, when that is a detail account.
    Result<void> itemLine(const Query& q) {
        const int code = m_codes.find(q.getText(2));
        const BookAccount* acct = m_codes[code].account;
        if (!acct || !acct->detail || (!acct->multiClass && acct->cls == 0) || (m_offBalanceOut && acct->group >= 600))
            return {};
        const int period = int(q.getInt(1));
        const Money fDebit = q.getMoney(4), fCredit = q.getMoney(5);
        const QString lineCy = q.getText(3);
        const bool all = m_s.mode == BookCyMode::All;
        const bool foreign = all && isForeign(lineCy);
        // One item row's move, in the amounts the mode shows; in
        // all-currencies mode every row posting would move.
        auto put = [&](std::int32_t cls, const QString& obj, Money d, Money c, Money fd, Money fc) {
            if (all) {
                add(period, code, cls, obj, QStringLiteral("*"), false, d, c);
                add(period, code, cls, obj, lineCy, foreign, d, c);
                if (foreign)
                    add(period, code, cls, obj, lineCy, false, fd, fc);
            } else if (m_s.mode == BookCyMode::Foreign) {
                add(period, code, cls, obj, lineCy, false, fd, fc);
            } else {
                add(period, code, cls, obj, m_s.mode == BookCyMode::Composite ? QStringLiteral("*") : lineCy, false, d, c);
            }
        };
        const Money fd = fDebit.isZero() ? Money() : q.getMoney(6);
        const Money fc = fCredit.isZero() ? Money() : q.getMoney(7);
        if (!acct->multiClass) {
            const QString obj = q.getText(13);
            if (!obj.isEmpty())
                put(acct->cls, obj, fDebit, fCredit, fd, fc);
            return {};
        }
        const QString module = q.getText(8).trimmed();
        if (module.isEmpty() || m_useInputItems) {
            QSet<QString> done;
            auto item = [&](std::int32_t cls, const QString& obj) {
                if (cls == 0 || obj.trimmed().isEmpty())
                    return;
                const QString key = QString::number(cls) + QLatin1Char('|') + obj.toUpper();
                if (done.contains(key))
                    return;  // the line's own class repeats one of the three
                done.insert(key);
                put(cls, QStringLiteral("*"), fDebit, fCredit, fd, fc);
                put(cls, obj, fDebit, fCredit, fd, fc);
            };
            item(1, q.getText(9));
            item(2, q.getText(10));
            item(3, q.getText(11));
            item(q.isNull(12) ? 0 : std::int32_t(q.getInt(12)), q.getText(13));
            return {};
        }
        const bool debitSide = !fDebit.isZero();
        const auto found = m_details.constFind(q.getInt(0));
        if (found == m_details.constEnd())
            return {};
        for (const ItemAmount& d : found.value()) {
            const Money dd = debitSide ? d.amount : Money(), dc = debitSide ? Money() : d.amount;
            const Money fdd = debitSide ? d.fcy : Money(), fdc = debitSide ? Money() : d.fcy;
            put(d.cls, QStringLiteral("*"), dd, dc, fdd, fdc);
            put(d.cls, d.obj, dd, dc, fdd, fdc);
        }
        return {};
    }

    bool isForeign(const QString& cy) const { return cy.compare(m_baseCy, Qt::CaseInsensitive) != 0; }

    void add(int period, int code, std::int32_t cls, const QString& obj, const QString& cy, bool base, Money d,
             Money c) {
        const RowKey key = KeyOf(period, m_codes[code].key, cls, obj, cy, base);
        auto it = m_keys.find(key);
        std::size_t index;
        if (it == m_keys.end()) {
            SheetRow r;  // opening 0
            r.row.period = period;
            r.row.acct = m_codes[code].code;
            r.row.cls = cls;
            r.row.obj = obj;
            r.row.cy = cy;
            r.row.base = base;
            r.code = code;
            index = m_rows.size();
            m_rows.push_back(std::move(r));
            m_keys.emplace(key, index);
        } else {
            index = it->second;
        }
        BalanceRow& r = m_rows[index].row;
        r.debit += d;
        r.credit += c;
        r.ytdDebit += d;
        r.ytdCredit += c;
        r.end += d - c;
    }

    Db& m_db;
    std::vector<SheetRow>& m_rows;
    AccountCodes& m_codes;
    const AccountBalanceSettings& m_s;
    RowIndex m_keys;
    struct ItemAmount {
        std::int32_t cls;
        QString obj;
        Money amount, fcy;
    };
    QHash<std::int64_t, std::vector<ItemAmount>> m_details;  // by GLVch.FID
    bool m_useInputItems = false;
    bool m_offBalanceOut = false;
    QString m_baseCy;
};

}  // namespace

QString BalanceLayoutId(int mode) {
    switch (mode) {
    case 0: return QStringLiteral("GLACBaseCy2");
    case 1: return QStringLiteral("GLACForCy2");
    case 2: return QStringLiteral("GLACSumCy2");
    case 3: return QStringLiteral("GLACAllCy2");
    case 4: return QStringLiteral("GLACAllCyMC2");
    default: return QString();
    }
}

QString BalanceColumnCaption(int col) {
    static const char* const captions[] = {"期间", "科目代码", "科目名称", "币别", "期初余额(借方)", "期初余额(贷方)",
                                           "本期发生额(借方)", "本期发生额(贷方)", "本年累计发生额(借方)",
                                           "本年累计发生额(贷方)", "期末余额(借方)", "期末余额(贷方)"};
    return col >= 1 && col <= 12 ? QString::fromUtf8(captions[col - 1]) : QString();
}

AccountBalanceOutcome AccountBalanceBook::query(Db& db, const common::PeriodCalendar& calendar,
                                                const AccountBalanceSettings& s) {
    const BookPrefs prefs = ReadBookPrefs(db);
    const int p0 = s.firstPeriod < 1 ? prefs.currPeriod : s.firstPeriod;
    const int p1 = s.lastPeriod < 1 ? prefs.currPeriod : s.lastPeriod;
    const QString start = s.startAcct.trimmed(), end = s.endAcct.trimmed();
    const bool bothBlank = start.isEmpty() && end.isEmpty();
    const int levelLength =
        s.acctLevel >= 1 && s.acctLevel < common::CurrentSession.codeLevels ? LevelCodeLength(s.acctLevel) : 0;

    Condition c;
    c.add(QStringLiteral("WHERE FPeriod >= ? AND FPeriod <= ? "), {p0, p1});
    AddAccountBounds(c, QStringLiteral("FAcctID"), start, end);
    if (!s.includeItems)
        c.add(QStringLiteral("AND COALESCE(FClsID, 0) = 0 "));
    // The currency is tested row by row ("+"): as an index term it makes the
    // planner sort the rows again after reading them in key order.
    if (s.mode == BookCyMode::Base || s.mode == BookCyMode::Foreign)
        c.add(QStringLiteral("AND +FCyID = ? "), {s.cyCode});
    else if (s.mode == BookCyMode::Composite)
        c.add(QStringLiteral("AND +FCyID = '*' "));
    if (levelLength > 0)
        c.add(QStringLiteral("AND length(FAcctID) <= ? "), {levelLength});
    if (s.mode != BookCyMode::All)
        c.add(QStringLiteral("AND NOT COALESCE(FBase, 0) "));
    // Zero rows are dropped after the replay, which may give them movement.
    if (!s.includeZeroRows && !s.includeUnposted)
        c.add(QStringLiteral("AND (COALESCE(FEndBal, 0) <> 0 OR COALESCE(FDebit, 0) <> 0 OR COALESCE(FCredit, 0) <> 0) "));
    BookLookups lookups;
    if (auto r = lookups.load(db); !r)
        return AccountBalanceOutcome::QueryFailed;
    // One pass along the balance key: no sort, and no look-up per row (the
    // off-balance accounts are left out in memory, from the chart).  The
    // item and currency most rows share come back as NULL and are
    // not read as text: "*" (or nothing) for the item, the chosen currency
    // spelt exactly so, the composite rows' "*".  Outside all-currencies
    // mode the condition leaves only rows whose base flag reads false,
    // unless it is a text.
    const bool composite = s.mode == BookCyMode::Composite;
    const bool oneCy = s.mode == BookCyMode::Base || s.mode == BookCyMode::Foreign;
    const bool all = s.mode == BookCyMode::All;
    Params params;
    if (oneCy)
        params.push_back(s.cyCode);
    params.insert(params.end(), c.params.begin(), c.params.end());
    const QString cyColumn = oneCy       ? QStringLiteral("CASE WHEN FCyID = ? COLLATE BINARY THEN NULL ELSE FCyID END")
                             : composite ? QStringLiteral("NULL")
                                         : QStringLiteral("FCyID");
    const QString baseColumn =
        all ? QStringLiteral("FBase") : QStringLiteral("CASE WHEN typeof(FBase) = 'text' THEN FBase END");
    auto q = db.prepare(QStringLiteral("SELECT FPeriod, FAcctID, FClsID, "
                                       "CASE WHEN FObjID IN ('*', '') THEN NULL ELSE FObjID END, %1, %2, "
                                       "FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM GLBal %3"
                                       "ORDER BY FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase")
                            .arg(cyColumn, baseColumn, c.sql));
    if (!q)
        return AccountBalanceOutcome::QueryFailed;
    q->bindAll(params);
    AccountCodes codes(lookups);
    std::vector<SheetRow> rows;
    rows.reserve(m_rows.size());  // a sheet asked again is about as long
    const QString star = QStringLiteral("*");
    const QString chosenCy = oneCy ? s.cyCode : star;
    QString lastObj = star, lastCy;
    if (auto r = q->forEach([&] {
            const int code = codes.find(q->getText(1));
            if (bothBlank) {
                const BookAccount* a = codes[code].account;
                if (!a || a->group >= 600)
                    return;
            }
            SheetRow& out = rows.emplace_back();
            out.code = code;
            BalanceRow& row = out.row;
            // A query of one period reads no period; without items the class is 0.
            row.period = p0 == p1 ? p0 : int(q->getInt(0));
            row.acct = codes[code].code;
            if (s.includeItems)
                row.cls = std::int32_t(q->getInt(2));
            if (!q->isNull(3)) {
                row.obj = q->getText(3);
                Share(row.obj, lastObj);
            }
            if (all || !q->isNull(4)) {
                row.cy = q->getText(4);
                Share(row.cy, lastCy);
            } else {
                row.cy = chosenCy;
            }
            row.base = (all || !q->isNull(5)) && q->getBool(5);
            ReadColumns(*q, 6, row.beg, row.debit, row.credit, row.ytdDebit, row.ytdCredit, row.end);
        });
        !r)
        return AccountBalanceOutcome::QueryFailed;

    // The order of the sheet by period first: the key's, except that the
    // currencies of an account run from the last to the first, so the
    // composite "*" comes last, and a foreign currency's row comes before
    // its base-currency equivalent (all-currencies mode).
    // Rows of one account share its code's text, so equal texts are seen
    // without comparing them.
    auto periodFirst = [](const SheetRow& x, const SheetRow& y) {
        const BalanceRow &a = x.row, &b = y.row;
        if (a.period != b.period)
            return a.period < b.period;
        if (a.acct.constData() != b.acct.constData() || a.acct.size() != b.acct.size())
            if (const int acct = a.acct.compare(b.acct, Qt::CaseInsensitive); acct != 0)
                return acct < 0;
        if (a.cls != b.cls)
            return a.cls < b.cls;
        if (const int o = a.obj.compare(b.obj, Qt::CaseInsensitive); o != 0)
            return o < 0;
        if (const int y = a.cy.compare(b.cy, Qt::CaseInsensitive); y != 0)
            return y > 0;
        return !a.base && b.base;
    };
    if (s.includeUnposted) {
        const std::size_t before = rows.size();
        Replay replay(db, rows, codes, s);
        if (auto r = replay.run(p0, p1, bothBlank); !r)
            return AccountBalanceOutcome::QueryFailed;
        // The rows the walk up the chart made obey the same condition.
        std::size_t kept = 0, stored = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const BalanceRow& r = rows[i].row;
            if (i >= before && (!InBounds(r.acct, start, end) || (levelLength > 0 && r.acct.size() > levelLength)))
                continue;
            if (!s.includeZeroRows && r.end.isZero() && r.debit.isZero() && r.credit.isZero())
                continue;
            if (i < before)
                ++stored;
            if (kept != i)
                rows[kept] = std::move(rows[i]);
            ++kept;
        }
        rows.erase(rows.begin() + std::ptrdiff_t(kept), rows.end());
        // The stored rows mostly come in order already: then only the rows
        // the replay made are sorted and merged in (ties keep the stored
        // row first, as a stable sort of all would).
        const auto middle = rows.begin() + std::ptrdiff_t(stored);
        if (std::is_sorted(rows.begin(), middle, periodFirst)) {
            std::stable_sort(middle, rows.end(), periodFirst);
            std::inplace_merge(rows.begin(), middle, rows.end(), periodFirst);
        } else {
            std::stable_sort(rows.begin(), rows.end(), periodFirst);
        }
    } else if (s.mode == BookCyMode::All) {
        // Several currencies of one account: only their order differs from the key's.
        std::stable_sort(rows.begin(), rows.end(), periodFirst);
    }

    // Totals: account rows without a listed sub-account, so a parent and
    // its children never both count.  In the key's order the accounts below
    // a code follow it at once, so a row has a listed sub-account exactly
    // when the next account row of its period lies below it.  Over several
    // periods an account has a row per period: the movements of every
    // period add up, while the opening comes from its first period and the
    // year to date and closing from its last (the rows run by period), each
    // where the account is a leaf in that period.
    std::array<Money, 8> totals{};
    AccountRightCache rights;
    bool masked = false;  // a total that holds an account the user may not see would tell it
    if (s.mode != BookCyMode::All) {
        struct Span {
            const SheetRow* first = nullptr;
            bool firstLeaf = false;
            const SheetRow* last = nullptr;
            bool lastLeaf = false;
        };
        std::unordered_map<int, Span> spans;  // by the account code's key
        auto take = [&](const SheetRow& line, bool leaf) {
            Span& span = spans[codes[line.code].key];
            if (!span.first) {
                span.first = &line;
                span.firstLeaf = leaf;
            }
            span.last = &line;
            span.lastLeaf = leaf;
            if (leaf)
                masked = masked || !rights.allowed(line.row.acct);
            if (leaf) {
                totals[2] += line.row.debit;
                totals[3] += line.row.credit;
            }
        };
        const SheetRow* previous = nullptr;
        for (const SheetRow& line : rows) {
            const BalanceRow& r = line.row;
            if (r.cls != 0)
                continue;
            if (previous)
                take(*previous, !(previous->row.period == r.period && r.acct.size() > previous->row.acct.size() &&
                                  r.acct.startsWith(previous->row.acct, Qt::CaseInsensitive)));
            previous = &line;
        }
        if (previous)
            take(*previous, true);
        for (const auto& [key, span] : spans) {
            (void)key;
            const BookAccount* a = codes[span.first->code].account;
            if (span.firstLeaf && a) {
                const BalanceSides open = SplitBalance(span.first->row.beg, prefs.autoBalDC, a->debitSide);
                totals[0] += open.debit.value_or(Money());
                totals[1] += open.credit.value_or(Money());
            }
            if (span.lastLeaf) {
                const BalanceRow& r = span.last->row;
                totals[4] += r.ytdDebit;
                totals[5] += r.ytdCredit;
                if (a) {
                    const BalanceSides close = SplitBalance(r.end, prefs.autoBalDC, a->debitSide);
                    totals[6] += close.debit.value_or(Money());
                    totals[7] += close.credit.value_or(Money());
                }
            }
        }
    }

    std::vector<BalanceRow> sheet;
    sheet.reserve(rows.size());
    if (s.accountFirst) {
        // By account, each account's periods in order: the rows keep their
        // order within an account.  The upper-case codes are ranked once;
        // the rows are then counted into place by rank.
        const std::vector<int> rank = codes.keyRanks();
        std::vector<std::size_t> start(rank.size() + 1, 0);
        for (const SheetRow& line : rows)
            ++start[std::size_t(rank[std::size_t(codes[line.code].key)]) + 1];
        for (std::size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        std::vector<std::size_t> order(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            order[start[std::size_t(rank[std::size_t(codes[rows[i].code].key)])]++] = i;
        for (std::size_t i : order)
            sheet.push_back(std::move(rows[i].row));
    } else {
        for (SheetRow& line : rows)
            sheet.push_back(std::move(line.row));
    }

    m_db = &db;
    m_settings = s;
    m_settings.firstPeriod = p0;
    m_settings.lastPeriod = p1;
    m_prefs = prefs;
    m_lookups = std::move(lookups);
    m_rows = std::move(sheet);
    m_totals = totals;
    m_rights = rights;
    m_totalsMasked = masked;

    const QString first = common::PeriodRangeCaption(calendar, prefs.currYear, p0, p0, true);
    const QString last = common::PeriodRangeCaption(calendar, prefs.currYear, p1, p1, true);
    m_periodCaption = first;
    m_showPeriod = last != first;
    if (m_showPeriod)
        m_periodCaption += QLatin1Char('-') + last;
    if (!prefs.enabled)
        m_periodCaption += QStringLiteral("初始数据");
    m_periodLabel = QStringLiteral("会计期间：") + m_periodCaption;
    if (s.mode == BookCyMode::All)
        m_cyLabel = QStringLiteral("币别：所有币别");
    else if (s.mode == BookCyMode::Composite)
        m_cyLabel = QStringLiteral("币别：综合本位币");
    else
        m_cyLabel = QStringLiteral("币别：") + s.cyName;
    m_titleSuffix = common::UnclosedSuffix(calendar, p0);
    return AccountBalanceOutcome::Done;
}

QString AccountBalanceBook::printLine4() const {
    return QStringLiteral("单位：") + m_prefs.company + QLatin1Char('|') + m_cyLabel;
}

QString AccountBalanceBook::headerText(int row) {
    if (row == 1)
        return QStringLiteral("期间$|科目代码$|科目名称$|币别$|期初余额+||本期发生额+||本年累计发生额+||期末余额+||");
    return QStringLiteral("||||借方|贷方|借方|贷方|借方|贷方|借方|贷方|");
}

QString AccountBalanceBook::indentedName(const BalanceRow& r) const {
    const BookAccount* a = m_lookups.account(r.acct);
    QString name;
    if (r.cls != 0 && m_lookups.hasItem(r.cls, r.obj))
        name = m_lookups.itemName(r.cls, r.obj);
    else
        name = a ? a->name : QString();
    return Spaces(2 * (db::AccountLevelOfCode(r.acct) - 1) + (r.cls != 0 ? 2 : 0)) + name;
}

QString AccountBalanceBook::codeKey(const BalanceRow& r) {
    return r.cls != 0 ? r.acct + QLatin1Char('-') + r.obj : r.acct;
}

QStringList AccountBalanceBook::bodyCells(int bodyRow) const {
    QStringList cells;
    if (bodyRow < 1 || bodyRow > bodyRows())
        return cells;
    if (hasTotalRow() && bodyRow == bodyRows()) {
        cells << QString() << QString() << QStringLiteral("   合   计  ") << QString();
        for (const Money& m : m_totals)
            cells << (m_totalsMasked ? kNoRightAmount : AmountText(m));
        return cells;
    }
    const int pos = bodyRow - 1;
    const BalanceRow& r = m_rows[std::size_t(pos)];
    const BookAccount* a = m_lookups.account(r.acct);
    const bool all = m_settings.mode == BookCyMode::All;
    if (!a || (all && r.cy != QLatin1String("*") && !m_lookups.hasCurrency(r.cy)))
        return cells;
    QString code = r.acct;
    if (r.obj != QLatin1String("*"))
        code += QLatin1Char('-') + r.obj;
    QString name = indentedName(r);
    if (all && pos > 0) {
        // The rows of one account and item repeat neither code nor name.
        const BalanceRow& above = m_rows[std::size_t(pos - 1)];
        if (codeKey(above).compare(codeKey(r), Qt::CaseInsensitive) == 0) {
            code.clear();
            if (indentedName(above) == name)
                name.clear();
        }
    }
    QString cy;
    if (all)
        cy = r.base ? QStringLiteral("  折合本位币")
                    : r.cy == QLatin1String("*") ? QStringLiteral("综合本位币") : r.cy;
    cells << QString::number(r.period) << code << name << cy;
    if (!m_rights.allowed(r.acct)) {
        // Neither the amounts nor the sides of an account the user may not see.
        for (int c = 5; c <= kCols; ++c)
            cells << kNoRightAmount;
        return cells;
    }
    auto sides = [&](Money m) {
        if (all) {
            if (a->debitSide)
                cells << AmountText(m) << QString();
            else
                cells << QString() << AmountText(-m);
            return;
        }
        const BalanceSides s = SplitBalance(m, m_prefs.autoBalDC, a->debitSide);
        cells << (s.debit ? AmountText(*s.debit) : QString()) << (s.credit ? AmountText(*s.credit) : QString());
    };
    sides(r.beg);
    cells << AmountText(r.debit) << AmountText(r.credit) << AmountText(r.ytdDebit) << AmountText(r.ytdCredit);
    sides(r.end);
    return cells;
}

}  // namespace qb::books
