/*
 * Writes the quantity subledger into two scratch tables under one run key: GLQtySubLdg takes the
 * printed lines, GLQtySLNav one index row per page (account, class, item). go() clears the key's
 * old rows, then merges two streams sorted alike, the page keys from the quantity balances and the
 * voucher entries of the same range. For each key page() reads the opening, then writes opening,
 * entry and total lines while it uses up that key's entries. The streams' heads, the running
 * balances and the next line number are members shared by these steps, so prepare() has to come
 * first and the page order must not change. After the last page writeNav() turns the index into
 * positions in the sorted list of lines.
 */
#include "books/quantity/qty_subledger.h"

#include "admin/rights.h"
#include "books/shell/ledger_rows.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/sql/db_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThread>
#include <cmath>
#include <optional>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A page key: account, class, item; codes compare without regard to case.
struct Key {
    QString acct;
    std::int32_t cls = 0;
    // "*" together with class 0 stands for the page of the account itself, without an item.
    QString obj = QStringLiteral("*");
};

// The merge in go() rests on this order being that of the ORDER BY in pageListSql() and
// entriesSql(): account, class as a number, item. Change one and the others must follow, or
// entries are taken for keys already passed.
int compareKeys(const Key& a, const Key& b) {
    if (int c = a.acct.compare(b.acct, Qt::CaseInsensitive))
        return c;
    if (a.cls != b.cls)
        return a.cls < b.cls ? -1 : 1;
    return a.obj.compare(b.obj, Qt::CaseInsensitive);
}

// One row of the entries query.
struct Entry {
    Key key;
    int period = 0;
    QDate date;
    QString group;
    int num = 0;
    int entryId = 0;
    QString exp;
    // Kept as a Value, like the rate below, so that a NULL in the voucher reaches the ledger line
    // as NULL and not as an empty text or a zero.
    Value transId;
    QString cy;
    Value rate;
    Money fcy, debit, credit;
    double qty = 0;
    // Read from the voucher for a plain entry, but worked out as amount by quantity for a
    // breakdown row; see nextEntry().
    double price = 0;
    QString dc, module;
};

// Prefix bounds of an account range on `column`: the first n characters
// not below "from" is the code not below it; not above "to" is the code
// below "to" followed by the highest character.  Both forms take the
// account index.
void appendAccountRange(basedata::BoundSql& to, const QString& column, const QString& from, const QString& upTo) {
    if (!from.isEmpty())
        AppendSql(to, QStringLiteral(" AND %1 >= ?").arg(column), {from});
    // With "to" = 1002 the bound is 1002 followed by U+FFFF, so 1002 and its longer codes such as
    // 100201 are inside and 1003 is outside.
    if (!upTo.isEmpty())
        AppendSql(to, QStringLiteral(" AND %1 < ?").arg(column), {QString(upTo + QChar(0xFFFF))});
}

// An item range: a "from" alone (or equal to "to") selects that one item.
void appendItemRange(basedata::BoundSql& to, const QString& column, const QString& from, const QString& upTo) {
    // The case-blind comparison lets "c01" to "C01" count as one item too.
    if (!from.isEmpty() && (upTo.isEmpty() || from.compare(upTo, Qt::CaseInsensitive) == 0)) {
        AppendSql(to, QStringLiteral(" AND %1 = ?").arg(column), {from});
        return;
    }
    if (!from.isEmpty())
        AppendSql(to, QStringLiteral(" AND %1 >= ?").arg(column), {from});
    // Unlike the account range, the upper bound is the code itself: up to C05 takes C05 but not
    // C051.
    if (!upTo.isEmpty())
        AppendSql(to, QStringLiteral(" AND %1 <= ?").arg(column), {upTo});
}

// Classes 1 to 3 have columns of their own in the voucher; the others share FObjID, so for them
// the column alone does not tell the class and commonCondition() tests FClsID as well.
const char* itemColumnOf(std::int32_t cls) {
    switch (cls) {
    case 1: return "GLVch.FCustID";
    case 2: return "GLVch.FDeptID";
    case 3: return "GLVch.FEmplID";
    default: return "GLVch.FObjID";
    }
}

// A quantity within kQtyEpsilon of zero gives price 0 in place of a division: 300 by 12 gives 25,
// 300 by 0 gives 0.
double quotient(double amount, double qty) {
    return std::fabs(qty) > kQtyEpsilon ? amount / qty : 0.0;
}

// One generation from start to end. The line number, the stream heads and the page state are set
// at construction and not put back afterwards, so an object serves for a single go().
class Run {
public:
    Run(Db& set, Db& scratch, std::int32_t key, const QtySubLedgerFilter& f)
        : m_set(set), m_scratch(scratch), m_key(key), m_f(f) {}

    QtySubLedgerRun go();

private:
    Result<void> prepare();
    basedata::BoundSql pageListSql() const;
    basedata::BoundSql entriesSql() const;
    basedata::BoundSql commonCondition() const;
    Result<bool> nextEntry();
    Result<bool> nextPage();
    Result<void> page(const Key& k);
    Result<void> opening(const Key& k);
    Result<void> periodOne(const Key& k, Money& debit, Money& credit, double& debitQty, double& creditQty);
    Result<void> fixTotals(const Key& k);
    Result<void> writeNav();
    Result<void> finish();
    Result<QString> summaryOf(const Entry& e);
    Result<void> insert(const Key& k, int period, const QDate& date, const Entry* e, const QString& exp,
                        std::optional<Money> debit, std::optional<Money> credit, std::optional<double> dq,
                        std::optional<double> cq, bool balance);

    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
    // Held by reference: the caller's filter has to live as long as this object.
    const QtySubLedgerFilter& m_f;

    LedgerRunSettings m_settings;
    bool m_hasDC = false, m_hasModule = false;
    std::optional<PeriodDates> m_dates;
    int m_periodsPerYear = 12;  // the year's last period closes with the carry line
    // m_pages and m_entries stay open over the whole run and are read step by step; the others are
    // prepared once and bound anew for each lookup or row.
    std::optional<Query> m_pages, m_entries, m_insert, m_qtyBal, m_bal, m_summary, m_acct, m_nav;
    // Whether the heads m_pageKey and m_e hold a row not yet used. Once a flag is false its head
    // is stale and must not be read.
    bool m_pageLeft = false, m_entryLeft = false;
    Key m_pageKey;
    Entry m_e;
    // The last key page() built in full, by which it knows a key that comes round again.
    std::optional<Key> m_lastBuilt;
    QHash<QString, std::pair<bool, bool>> m_accounts;  // upper code -> (usable, debit direction)

    // Page state.
    bool m_debitAcct = true;
    // Balances are kept as debit less credit whatever the account's side; insert() turns the sign
    // for display. The year-to-date figures start as the sums before the page's first period and
    // grow by each period written.
    double m_openQty = 0, m_balQty = 0, m_ytdDQ = 0, m_ytdCQ = 0;
    Money m_openBal, m_bal0, m_ytdD, m_ytdC;
    // Number of the next line, from 0 up over all pages of the run; after the last insert it is
    // also the count of lines.
    std::int32_t m_rid = 0;
    std::int32_t m_pagesWritten = 0;
};

// Errors from the steps gather in r, and the first one ends the work. The wait cursor and the
// progress display are closed on every path, and the error is reported only after that.
QtySubLedgerRun Run::go() {
    QtySubLedgerRun out;
    common::BeginWait();
    Result<void> r = prepare();
    std::int32_t total = 0;
    if (r) {
        // The old rows go in a transaction of their own, committed before the pages are built.
        // They have to be gone first: line numbers start at 0 again and (FUID, FRID) is the
        // primary key.
        WriteTransaction tx(m_scratch);
        if (auto d = m_scratch.exec(QStringLiteral("DELETE FROM GLQtySLNav WHERE FUID = ?"), {Value(m_key)}); !d)
            r = d.error();
        else if (auto d2 = m_scratch.exec(QStringLiteral("DELETE FROM GLQtySubLdg WHERE FUID = ?"), {Value(m_key)});
                 !d2)
            r = d2.error();
        if (r) {
            if (auto c = tx.commit(); !c)
                r = c;
        }
    }
    if (r) {
        // The count only scales the progress bar. If it cannot be read the total stays 0, and the
        // bar gets a length of 1.
        if (auto n = m_set.scalar(QStringLiteral("SELECT count(*) FROM (") + pageListSql().sql + QStringLiteral(")"),
                                  pageListSql().params))
            total = std::int32_t(n->toInt());
        common::BeginProgress(u("生成明细账(ESC取消)..."), 0, std::max<std::int32_t>(1, total));
        WriteTransaction tx(m_scratch);
        // Both heads are loaded before the loop, since each turn compares a page key with an entry
        // key. The entry stream is not touched if the first page read failed.
        auto p = nextPage();
        auto e = p ? nextEntry() : Result<bool>(p.error());
        if (!p || !e)
            r = !p ? Result<void>(p.error()) : Result<void>(e.error());
        std::int32_t consumed = 0;
        while (r) {
            // Escape is looked at between pages, so a page once begun is written to its end.
            if (common::EscapePressed()) {
                out.cancelled = true;
                break;
            }
            // The index positions can be set only when both streams are used up, for they depend
            // on the line count of every page.
            if (!m_pageLeft && !m_entryLeft) {
                r = writeNav();
                break;
            }
            bool fromList = false;
            Key k;
            // One merge step: the smaller key comes next. With an entry of 1403 and a page key
            // 1405, a page for 1403 is built from its entries alone. On equal keys the page key is
            // taken, so balance and entries meet in one page and the key is not built twice.
            if (!m_entryLeft) {
                k = m_pageKey, fromList = true;
            } else if (!m_pageLeft || compareKeys(m_e.key, m_pageKey) < 0) {
                k = m_e.key;
            } else {
                k = m_pageKey, fromList = true;
            }
            r = page(k);
            if (!r)
                break;
            // Only the page list is moved on here; page() has already moved the entry stream past
            // this key. Pages that came from entries alone are not in the total and do not count
            // as progress.
            if (fromList) {
                common::SetProgress(++consumed);
                if (auto more = nextPage(); !more)
                    r = more.error();
            }
            // k is a copy, so it still names the page just built although nextPage() has changed
            // m_pageKey.
            if (r)
                r = fixTotals(k);
        }
        // The commit runs after a cancel or an error too, so pages written until then stay in the
        // scratch tables. An earlier error is kept in preference to one from the commit.
        if (auto c = tx.commit(); r && !c)
            r = c;
    }
    (void)finish();
    common::EndProgress();
    common::EndWait();
    out.linesWritten = m_rid;
    out.pagesWritten = m_pagesWritten;
    if (!r) {
        out.failed = true;
        common::ReportError(r.error().text);
    }
    return out;
}

// The order matters: the settings give the year for the calendar and the sort for the entries, and
// the two column checks must be done before entriesSql() builds its text from them.
Result<void> Run::prepare() {
    m_settings = ReadLedgerRunSettings(m_set);
    m_dates.emplace(m_set, m_settings.year);
    int year = m_settings.year;
    m_periodsPerYear = db::PeriodsInYear(m_set, year);
    m_hasDC = m_set.columnExists(QStringLiteral("GLVch"), QStringLiteral("FDC"));
    m_hasModule = m_set.columnExists(QStringLiteral("GLVch"), QStringLiteral("FModule"));
    auto prep = [](Db& db, std::optional<Query>& q, const QString& sql) -> Result<void> {
        auto p = db.prepare(sql);
        if (!p)
            return p.error();
        q = std::move(*p);
        return {};
    };
    const basedata::BoundSql pages = pageListSql();
    if (auto r = prep(m_set, m_pages, pages.sql); !r)
        return r;
    m_pages->bindAll(pages.params);
    const basedata::BoundSql entries = entriesSql();
    if (auto r = prep(m_set, m_entries, entries.sql); !r)
        return r;
    m_entries->bindAll(entries.params);
    // The 25 places are filled by insert() in this order: 7 for key, number, page, period and
    // date, 15 for the voucher data or totals, 3 for the balance. A new column has to be added at
    // the same place in both branches there.
    if (auto r = prep(m_scratch, m_insert,
                      QStringLiteral("INSERT INTO GLQtySubLdg (FUID, FRID, FAcctID, FClsID, FObjID, FPeriod, fDate, "
                                     "FGroup, FNum, FTransID, FExp, FCyID, FFcyAmt, FExchrate, FDebit, FCredit, "
                                     "FDebitQty, FCreditQty, FDebitPrice, FCreditPrice, FDebitFor, FCreditFor, FBal, "
                                     "FBalQty, FBalPrice) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                     "?, ?, ?, ?, ?, ?, ?)"));
        !r)
        return r;
    if (auto r = prep(m_set, m_qtyBal,
                      QStringLiteral("SELECT FBegQty, FDebit, FCredit, FYTDDebit, FYTDCredit, FEndQty FROM GLQtyBal "
                                     "WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ?"));
        !r)
        return r;
    // Of the amount balances only the row over all currencies (FCyID '*') without the FBase mark
    // is read, so that one row at most is meant per period and key.
    if (auto r = prep(m_set, m_bal,
                      QStringLiteral("SELECT FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM GLBal "
                                     "WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = '*' "
                                     "AND NOT COALESCE(FBase, 0)"));
        !r)
        return r;
    // Finds the nearest entry at or before the given one in the same voucher whose summary is not
    // blank.
    if (auto r = prep(m_set, m_summary,
                      QStringLiteral("SELECT FExp FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND "
                                     "FEntryID <= ? AND TRIM(COALESCE(FExp, '')) <> '' ORDER BY FEntryID DESC "
                                     "LIMIT 1"));
        !r)
        return r;
    if (auto r = prep(m_set, m_acct, QStringLiteral("SELECT FDC FROM GLAcct WHERE FAcctID = ?")); !r)
        return r;
    // A key already in the index is ignored and reports no added row; page() counts its pages by
    // that.
    return prep(m_scratch, m_nav,
                QStringLiteral("INSERT OR IGNORE INTO GLQtySLNav (FUID, FAcctID, FClsID, FObjID, FStart, FLen) "
                               "VALUES (?, ?, ?, ?, ?, 0)"));
}

// Lists each page key once over the whole range, under the same account bounds as the entries. A
// key without any movement still gets its page this way, as long as it has a balance row in one of
// the periods.
basedata::BoundSql Run::pageListSql() const {
    basedata::BoundSql s;
    if (m_f.startPeriod == m_f.endPeriod)
        AppendSql(s, QStringLiteral("SELECT DISTINCT FAcctID, FClsID, FObjID FROM GLQtyBal WHERE FPeriod = ?"),
                  {m_f.startPeriod});
    else
        AppendSql(s,
                  QStringLiteral("SELECT DISTINCT FAcctID, FClsID, FObjID FROM GLQtyBal WHERE FPeriod BETWEEN ? AND ?"),
                  {m_f.startPeriod, m_f.endPeriod});
    appendAccountRange(s, QStringLiteral("FAcctID"), m_f.acctFrom, m_f.acctTo);
    if (!m_f.includeItems) {
        AppendSql(s, QStringLiteral(" AND FObjID = '*' AND FClsID = 0"));
    } else if (m_f.clsId != 0) {
        AppendSql(s, QStringLiteral(" AND FClsID = ?"), {m_f.clsId});
        appendItemRange(s, QStringLiteral("FObjID"), m_f.objFrom, m_f.objTo);
    }
    // A preset class and item narrows the list to that one item on top of the other conditions.
    // Without a preset, asking for items leaves out the account's own rows of class 0.
    if (m_f.presetCls != 0)
        AppendSql(s, QStringLiteral(" AND FClsID = ? AND FObjID = ?"), {m_f.presetCls, m_f.presetObj});
    else if (m_f.includeItems)
        AppendSql(s, QStringLiteral(" AND FClsID > 0"));
    AppendSql(s, QStringLiteral(" ORDER BY FAcctID COLLATE NOCASE, FClsID, FObjID COLLATE NOCASE"));
    return s;
}

// Shared by every part of the entries query, so all parts cover the same periods, accounts and
// voucher states. The parameters are added together with their text, which keeps them in step with
// the question marks when parts are joined.
basedata::BoundSql Run::commonCondition() const {
    basedata::BoundSql s;
    if (m_f.startPeriod == m_f.endPeriod)
        AppendSql(s, QStringLiteral(" WHERE GLVch.FPeriod = ?"), {m_f.startPeriod});
    else
        AppendSql(s, QStringLiteral(" WHERE GLVch.FPeriod BETWEEN ? AND ?"), {m_f.startPeriod, m_f.endPeriod});
    appendAccountRange(s, QStringLiteral("GLVch.FAcctID"), m_f.acctFrom, m_f.acctTo);
    // The quantity accounts are taken within the same bounds (both columns
    // compare without regard to case): the list then leads the search of
    // the account index to the selected accounts' entries only, instead of
    // every quantity account's entries tested against the bounds.
    AppendSql(s, QStringLiteral(" AND GLVch.FAcctID IN (SELECT FAcctID FROM GLAcct WHERE COALESCE(FQtyAux, 0) <> 0"));
    appendAccountRange(s, QStringLiteral("GLAcct.FAcctID"), m_f.acctFrom, m_f.acctTo);
    AppendSql(s, QStringLiteral(")"));
    if (!m_f.includeUnposted)
        AppendSql(s, QStringLiteral(" AND COALESCE(GLVch.FPosted, 0) <> 0"));
    AppendSql(s, QStringLiteral(" AND NOT COALESCE(GLVch.FDeleted, 0)"));
    // The caller's condition follows a finished term, so it must bring its own leading AND or be
    // empty.
    AppendSql(s, m_f.condition);
    if (m_f.includeItems && m_f.clsId != 0) {
        switch (m_f.clsId) {
        case 1: AppendSql(s, QStringLiteral(" AND GLVch.FCustID IS NOT NULL")); break;
        case 2: AppendSql(s, QStringLiteral(" AND GLVch.FDeptID IS NOT NULL")); break;
        case 3: AppendSql(s, QStringLiteral(" AND GLVch.FEmplID IS NOT NULL")); break;
        default: AppendSql(s, QStringLiteral(" AND COALESCE(GLVch.FClsID, 0) = ?"), {m_f.clsId}); break;
        }
        appendItemRange(s, QString::fromLatin1(itemColumnOf(m_f.clsId)), m_f.objFrom, m_f.objTo);
    }
    return s;
}

// Joins up to five selects into one sorted stream: the entries under their own class and item, the
// same entries under customer, department and employee columns when no class is chosen, and the
// item breakdown. nextEntry() reads the result by position, so all parts need the same columns in
// the same order.
basedata::BoundSql Run::entriesSql() const {
    // Every part: key, period, date, group, number, entry, summary, business
    // number, currency, rate, amount in currency, debit, credit, quantity,
    // price, side, module, serial number; a breakdown part carries its
    // price as NULL and its quantity for the division in C++.
    const QString dc = m_hasDC ? QStringLiteral("GLVch.FDC") : QStringLiteral("NULL");
    const QString module = m_hasModule ? QStringLiteral("GLVch.FModule") : QStringLiteral("NULL");
    auto part = [&](const QString& cls, const QString& obj, const QString& extra) {
        basedata::BoundSql p;
        // The aliases name the columns of the joined result, which the ORDER BY at the end needs.
        // FBreakdown, the last column, tells nextEntry() which way to find the price.
        AppendSql(p, QStringLiteral("SELECT GLVch.FAcctID AS FAcctID, %1 AS FClsID, %2 AS FObjID, GLVch.FPeriod AS "
                                    "FPeriod, GLVch.FDate AS FDate, GLVch.FGroup AS FGroup, GLVch.FNum AS FNum, "
                                    "GLVch.FEntryID AS FEntryID, GLVch.FExp, GLVch.FTransID, GLVch.FCyID, "
                                    "GLVch.FExchRate, GLVch.FFcyAmt, GLVch.FDebit, GLVch.FCredit, GLVch.FQty, "
                                    "GLVch.FPrice, %3 AS FDC, %4 AS FModule, GLVch.FSerialNum AS FSerialNum, "
                                    "0 AS FBreakdown FROM GLVch")
                         .arg(cls, obj, dc, module));
        AppendSql(p, commonCondition());
        AppendSql(p, extra);
        return p;
    };
    basedata::BoundSql s;
    if (!m_f.includeItems) {
        s = part(QStringLiteral("0"), QStringLiteral("'*'"), QString());
    } else {
        s = part(QStringLiteral("COALESCE(GLVch.FClsID, 0)"), QStringLiteral("COALESCE(GLVch.FObjID, '*')"),
                 QString());
        if (m_f.clsId == 0) {
            const char* const builtIn[][2] = {{"1", "FCustID"}, {"2", "FDeptID"}, {"3", "FEmplID"}};
            for (const auto& b : builtIn) {
                // UNION, not UNION ALL: an entry with class 1 and item C01 that also has C01 in
                // FCustID comes out of two parts as the same row and must appear once in the page.
                AppendSql(s, QStringLiteral(" UNION "));
                AppendSql(s, part(QString::fromLatin1(b[0]), QStringLiteral("GLVch.") + QString::fromLatin1(b[1]),
                                  QStringLiteral(" AND COALESCE(GLVch.%1, '') <> ''").arg(QString::fromLatin1(b[1]))));
            }
        }
        // The item breakdown of an entry.
        basedata::BoundSql d;
        // The breakdown's amount goes to the side on which the entry itself has an amount; the
        // other side gets 0. Period, date and voucher number come from the entry.
        AppendSql(d, QStringLiteral("SELECT GLVch.FAcctID, d.FClsID, d.FObjID, GLVch.FPeriod, GLVch.FDate, "
                                    "GLVch.FGroup, GLVch.FNum, GLVch.FEntryID, GLVch.FExp, GLVch.FTransID, "
                                    "GLVch.FCyID, GLVch.FExchRate, d.FFcyAmt, CASE WHEN COALESCE(GLVch.FDebit, 0) <> 0 "
                                    "THEN d.FAmt ELSE 0 END, CASE WHEN COALESCE(GLVch.FCredit, 0) <> 0 THEN d.FAmt "
                                    "ELSE 0 END, d.FQty, NULL, %1, %2, GLVch.FSerialNum, 1 "
                                    "FROM GLVchDetail d LEFT JOIN GLVch ON GLVch.FID = d.FID")
                         .arg(dc, module));
        AppendSql(d, commonCondition());
        // Breakdown rows with neither a quantity nor an amount in currency would give empty lines
        // and are left out.
        AppendSql(d, QStringLiteral(" AND (COALESCE(d.FQty, 0) <> 0 OR COALESCE(d.FFcyAmt, 0) <> 0)"));
        // A set whose breakdown table keeps no quantities does not get this part at all, since its
        // text names d.FQty.
        if (m_set.columnExists(QStringLiteral("GLVchDetail"), QStringLiteral("FQty"))) {
            AppendSql(s, QStringLiteral(" UNION "));
            AppendSql(s, d);
        }
    }
    // Entries by page, then period; within a period the set's entry order.
    static const char* const orders[] = {
        "FDate, FGroup, FNum",
        "FDate, FSerialNum, FGroup, FNum",
        "FGroup, FNum, FDate",
        "FGroup, FNum, FSerialNum, FDate",
    };
    // A sort outside 1 to 4 falls back to 1; sort 3, for example, takes the third entry, group and
    // number before date.
    const int sort = m_settings.sort >= 1 && m_settings.sort <= 4 ? m_settings.sort : 1;
    // The period must stand before the set's own order, because page() walks the periods upwards
    // and takes entries only while their period is the current one. FEntryID last keeps the lines
    // of a voucher in sequence.
    AppendSql(s, QStringLiteral(" ORDER BY FAcctID COLLATE NOCASE, FClsID, FObjID COLLATE NOCASE, FPeriod, ") +
                     QString::fromLatin1(orders[sort - 1]) + QStringLiteral(", FEntryID"));
    return s;
}

// Moves the page stream on by one. A NULL item is read as "*", as in nextEntry(), so that both
// streams name the same page alike.
Result<bool> Run::nextPage() {
    auto more = m_pages->next();
    if (!more)
        return more.error();
    m_pageLeft = *more;
    if (m_pageLeft)
        m_pageKey = {m_pages->getText(0), std::int32_t(m_pages->getInt(1)),
                     m_pages->isNull(2) ? QStringLiteral("*") : m_pages->getText(2)};
    return m_pageLeft;
}

// Loads the next entry into m_e. At the end of the stream, or on an error, m_e keeps its old
// content, so m_entryLeft is to be asked first.
Result<bool> Run::nextEntry() {
    auto more = m_entries->next();
    if (!more)
        return more.error();
    m_entryLeft = *more;
    if (!m_entryLeft)
        return false;
    const Query& q = *m_entries;
    Entry e;
    e.key = {q.getText(0), std::int32_t(q.isNull(1) ? 0 : q.getInt(1)),
             q.isNull(2) ? QStringLiteral("*") : q.getText(2)};
    ReadColumns(q, 3, e.period, e.date, e.group, e.num, e.entryId, e.exp);
    e.transId = q.value(9);
    e.cy = q.getText(10);
    e.rate = q.value(11);
    ReadColumns(q, 12, e.fcy, e.debit, e.credit);
    e.qty = q.isNull(15) ? 0.0 : q.getDouble(15);
    // A breakdown row carries no price: 300.00 in currency for a quantity of 12 gives 25. Column
    // 20 is FBreakdown.
    if (q.getInt(20) != 0)
        e.price = quotient(e.fcy.toDouble(), e.qty);
    else
        e.price = q.isNull(16) ? 0.0 : q.getMoney(16).toDouble();
    // Trimmed and in capitals, so that page() can compare with "D" and "C" directly.
    e.dc = q.getText(17).trimmed().toUpper();
    e.module = q.getText(18).trimmed();
    m_e = std::move(e);
    return true;
}

// Sets the page's opening balance and the year-to-date sums before its first period, quantity and
// amount apart. Where no balance row is found the figures stay zero, which is the right opening
// for a key with entries only.
Result<void> Run::opening(const Key& k) {
    m_openQty = 0, m_ytdDQ = 0, m_ytdCQ = 0;
    m_openBal = Money(), m_ytdD = Money(), m_ytdC = Money();
    auto read = [&](Query& q, int period) -> Result<bool> {
        q.reset();
        q.bindAll({period, k.acct, k.cls, k.obj});
        return q.next();
    };
    // Unposted vouchers count: from the period of the page's first entry
    // (the start period when the page has none) down to period 1.  A range
    // starting before the first period of use of a set begun later walks
    // back to period 1's closing; one starting at period 1 of such a set
    // opens there, whose rows hold the year's opening and the movements
    // before the first period of use.
    const bool earlier = OpensBeforeFirstPeriod(m_settings, m_f.startPeriod);
    const bool walk = (m_f.includeUnposted && m_entryLeft) || earlier;
    const bool fromEntry = m_f.includeUnposted && m_entryLeft && compareKeys(m_e.key, k) == 0 &&
                           !(m_settings.periodOneRule && m_f.startPeriod == 1);
    // Without the walk the loops below run exactly once, for this period; with it they go down
    // until a row is found or period 1 has been tried.
    const int from = fromEntry ? m_e.period : m_f.startPeriod;
    for (int p = from; p >= (walk ? 1 : from); --p) {
        auto found = read(*m_qtyBal, p);
        if (!found)
            return found.error();
        if (!*found)
            continue;
        const Query& q = *m_qtyBal;
        // In the starting period the row's opening is taken and its own movement is removed from
        // the year's sums, as page() adds it again: 50 for the year with 20 in the period leaves
        // 30. A row of an earlier period already lies wholly before the page, so its closing and
        // its year's sums are taken as they are.
        if (p == from) {
            m_openQty = q.getDouble(0);
            m_ytdDQ = q.getDouble(3) - q.getDouble(1);
            m_ytdCQ = q.getDouble(4) - q.getDouble(2);
        } else {
            m_openQty = q.getDouble(5);
            m_ytdDQ = q.getDouble(3);
            m_ytdCQ = q.getDouble(4);
        }
        break;
    }
    // Amounts are searched apart from quantities because the two tables may have their latest row
    // in different periods.
    for (int p = from; p >= (walk ? 1 : from); --p) {
        auto found = read(*m_bal, p);
        if (!found)
            return found.error();
        if (!*found)
            continue;
        const Query& q = *m_bal;
        if (p == from) {
            m_openBal = q.getMoney(0);
            m_ytdD = q.getMoney(3) - q.getMoney(1);
            m_ytdC = q.getMoney(4) - q.getMoney(2);
        } else {
            m_openBal = q.getMoney(5);
            m_ytdD = q.getMoney(3);
            m_ytdC = q.getMoney(4);
        }
        break;
    }
    m_qtyBal->reset();
    m_bal->reset();
    return {};
}

// Reads period 1's movement from the balance tables. Where a row is missing the outputs are left
// untouched, so the caller has to pass them in as zero.
Result<void> Run::periodOne(const Key& k, Money& debit, Money& credit, double& debitQty, double& creditQty) {
    auto read = [&](Query& q) -> Result<bool> {
        q.reset();
        q.bindAll({1, k.acct, k.cls, k.obj});
        return q.next();
    };
    auto qty = read(*m_qtyBal);
    if (!qty)
        return qty.error();
    if (*qty) {
        debitQty = m_qtyBal->getDouble(1);
        creditQty = m_qtyBal->getDouble(2);
    }
    m_qtyBal->reset();
    auto amount = read(*m_bal);
    if (!amount)
        return amount.error();
    if (*amount) {
        debit = m_bal->getMoney(1);
        credit = m_bal->getMoney(2);
    }
    m_bal->reset();
    return {};
}

// An entry with a blank summary takes that of the nearest earlier entry of its voucher: if entry 1
// has a text and 2 and 3 are blank, both show the text of entry 1. With none to take, or with
// entry number 0, its own summary is returned.
Result<QString> Run::summaryOf(const Entry& e) {
    if (!e.exp.trimmed().isEmpty() || e.entryId == 0)
        return e.exp;
    m_summary->reset();
    m_summary->bindAll({e.period, e.group, e.num, e.entryId});
    auto found = m_summary->next();
    if (!found)
        return found.error();
    QString exp = *found ? m_summary->getText(0) : e.exp;
    m_summary->reset();
    return exp;
}

// Writes one line and moves m_rid on, if the insert succeeds. The balance comes from m_balQty and
// m_bal0, not from the arguments, so callers set both just before. With an entry the amounts are
// taken from it and debit and credit are ignored; without one, a missing figure is written as
// NULL.
Result<void> Run::insert(const Key& k, int period, const QDate& date, const Entry* e, const QString& exp,
                         std::optional<Money> debit, std::optional<Money> credit, std::optional<double> dq,
                         std::optional<double> cq, bool balance) {
    auto money = [](std::optional<Money> m) { return m ? Value(*m) : Value::null(); };
    auto number = [](std::optional<double> d) { return d ? Value(*d) : Value::null(); };
    const double sign = m_debitAcct ? 1.0 : -1.0;
    Value bal = Value::null(), balQty = Value::null(), balPrice = Value::null();
    if (balance) {
        // Stored as debit less credit, shown on the account's own side: -500 on a credit account
        // is written as 500.
        bal = m_debitAcct ? m_bal0 : -m_bal0;
        balQty = m_balQty * sign;
        // Both operands carry the same inner sign, so the price needs no turning: -500 by -20 is
        // 25. With next to no quantity left there is no average price and NULL stays.
        if (std::fabs(m_balQty) > kQtyEpsilon)
            balPrice = m_bal0.toDouble() / m_balQty;
    }
    Query& q = *m_insert;
    q.reset();
    Params p = {m_key, m_rid, k.acct, k.cls, k.obj, period, date};
    if (e) {
        // For an entry exactly one of dq and cq has to be given. It alone decides on which side
        // quantity, price and currency amount go; without dq, cq is read unchecked.
        const bool debitSide = dq.has_value();
        // The summary is cut to 120 characters, the length declared for FExp.
        p.insert(p.end(), {e->group, e->num, e->transId, exp.left(120), e->cy, e->fcy, e->rate, e->debit, e->credit,
                           debitSide ? Value(*dq) : Value::null(), debitSide ? Value::null() : Value(*cq),
                           debitSide ? e->price : 0.0, debitSide ? 0.0 : e->price,
                           debitSide ? Value(e->fcy) : Value::null(), debitSide ? Value::null() : Value(e->fcy)});
    } else {
        p.insert(p.end(), {Value::null(), Value::null(), Value::null(), exp, Value::null(), Value::null(),
                           Value::null(), money(debit), money(credit), number(dq), number(cq), Value::null(),
                           Value::null(), Value::null(), Value::null()});
    }
    p.insert(p.end(), {bal, balQty, balPrice});
    q.bindAll(p);
    if (auto r = q.exec(); !r)
        return r.error();
    ++m_rid;
    return {};
}

// Builds the lines of one key and uses up all its entries, on which the progress of the loop in
// go() depends. The caller must have the first entry of this key, if it has any, at the head of
// the stream.
Result<void> Run::page(const Key& k) {
    const QString upper = k.acct.toUpper();
    // The answers are kept per account, as the pages of one account's items follow each other and
    // would ask the same again. The code in capitals as key fits the case-blind comparison of
    // codes.
    auto known = m_accounts.constFind(upper);
    if (known == m_accounts.constEnd()) {
        // Pages are made only for detail accounts the user has a right to.
        bool usable = db::IsDetailAccount(m_set, k.acct) &&
                      admin::UserHasAccountRight(common::CurrentSession.userName, k.acct);
        bool debit = true;
        m_acct->reset();
        m_acct->bind(1, k.acct);
        // Only a "C" makes a credit account; an account not found or with another mark counts as
        // debit.
        if (auto found = m_acct->next(); found && *found)
            debit = m_acct->getText(0).trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) != 0;
        m_acct->reset();
        known = m_accounts.insert(upper, {usable, debit});
    }
    const bool usable = known->first;
    m_debitAcct = known->second;
    if (!usable) {
        // Its entries are passed over.
        while (m_entryLeft && compareKeys(m_e.key, k) == 0) {
            // They must be read away even though nothing is written: left at the head, they would
            // bring the same key back in the next turn without end.
            auto more = nextEntry();
            if (!more)
                return more.error();
        }
        return {};
    }
    // The opening row and page index row of a key met again are not
    // written twice; the balance starts again from the opening.
    const bool again = m_lastBuilt && compareKeys(*m_lastBuilt, k) == 0;
    if (auto r = opening(k); !r)
        return r;
    double balQty = m_openQty;
    Money bal = m_openBal;
    bool openingWritten = again;
    // Period 1 of a set begun later: its balance rows hold the movements
    // before the first period of use, which stand as the period's own.
    Money seedD, seedC;
    double seedDQ = 0, seedCQ = 0;
    // Only for a range from period 1 in a set begun later. opening() has taken this movement out
    // of the year's sums, so adding it as the period's own counts it once.
    if (m_settings.periodOneRule && m_f.startPeriod == 1 && !again) {
        if (auto r = periodOne(k, seedD, seedC, seedDQ, seedCQ); !r)
            return r;
    }
    const bool seeded = !seedD.isZero() || !seedC.isZero() || seedDQ != 0.0 || seedCQ != 0.0;
    for (int p = m_f.startPeriod; p <= m_f.endPeriod; ++p) {
        const bool has = (m_entryLeft && compareKeys(m_e.key, k) == 0 && m_e.period == p) || (p == 1 && seeded);
        // Over periods 1 to 3 with entries in 3 only, period 1 still gets the opening and its
        // totals, period 2 is skipped and 3 is written. With onlyWithMovement set, 1 and 2 are
        // both skipped and the opening stands at period 3.
        if (!has && (m_f.onlyWithMovement || openingWritten))
            continue;
        if (!openingWritten) {
            // The index row is added before the opening line, while m_rid is still that line's
            // number; its length stays 0 until the page is done.
            m_nav->reset();
            m_nav->bindAll({m_key, k.acct, k.cls, k.obj, m_rid});
            auto added = m_nav->exec();
            if (!added)
                return added.error();
            if (*added > 0)
                ++m_pagesWritten;
            // The opening line shows the balance before any movement, so the figures are handed
            // over before the seed of period 1 is added.
            m_balQty = balQty, m_bal0 = bal;
            if (auto r = insert(k, p, m_dates->date(p, false), nullptr,
                                u(p == 1 ? kQtyYearOpeningText : kQtyOpeningText), std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, true);
                !r)
                return r;
            openingWritten = true;
        }
        Money pd, pc;
        double pdq = 0, pcq = 0;
        if (p == 1 && seeded) {
            pd = seedD, pc = seedC, pdq = seedDQ, pcq = seedCQ;
            // An opening quantity of 100 with 30 received and 10 issued before the first period of
            // use stands at 120 when the first entry is met.
            bal += seedD - seedC;
            balQty += seedDQ - seedCQ;
        }
        while (m_entryLeft && compareKeys(m_e.key, k) == 0 && m_e.period == p) {
            const Entry& e = m_e;
            bool debitSide;
            // A debit mark or a debit amount is looked at first, then the credit ones. What
            // remains has neither mark nor amount, only a quantity: from module GL it goes to the
            // side opposite to the account's own, from other modules to the account's own side. On
            // a debit account a GL entry of this kind is thus an issue.
            if (e.dc == QLatin1String("D") || !e.debit.isZero())
                debitSide = true;
            else if (e.dc == QLatin1String("C") || !e.credit.isZero())
                debitSide = false;
            else
                debitSide = m_debitAcct != (e.module.compare(QLatin1String("GL"), Qt::CaseInsensitive) == 0);
            if (debitSide) {
                pdq += e.qty;
                balQty += e.qty;
            } else {
                pcq += e.qty;
                balQty -= e.qty;
            }
            pd += e.debit;
            pc += e.credit;
            bal += e.debit - e.credit;
            auto exp = summaryOf(e);
            if (!exp)
                return exp.error();
            // insert() reads the balance from these members, so they take the state after this
            // entry, which is what its line shows.
            m_balQty = balQty, m_bal0 = bal;
            if (auto r = insert(k, p, e.date, &e, *exp, std::nullopt, std::nullopt,
                                debitSide ? std::optional<double>(e.qty) : std::nullopt,
                                debitSide ? std::nullopt : std::optional<double>(e.qty), true);
                !r)
                return r;
            // Last in the loop, since e refers to m_e and the call replaces it.
            auto more = nextEntry();
            if (!more)
                return more.error();
        }
        // Added before the two total lines, so the year's line includes the period just closed.
        m_ytdD += pd, m_ytdC += pc, m_ytdDQ += pdq, m_ytdCQ += pcq;
        const QDate end = m_dates->date(p, true);
        // A quantity total of zero is written as NULL and leaves the cell empty; the amount totals
        // are written even when zero.
        auto nonZero = [](double q) { return q != 0.0 ? std::optional<double>(q) : std::nullopt; };
        m_balQty = balQty, m_bal0 = bal;
        if (auto r = insert(k, p, end, nullptr, QtyPeriodTotalText(p, m_settings.byMonth), pd, pc, nonZero(pdq),
                            nonZero(pcq), true);
            !r)
            return r;
        if (auto r = insert(k, p, end, nullptr, u(kQtyYearTotalText), m_ytdD, m_ytdC, nonZero(m_ytdDQ),
                            nonZero(m_ytdCQ), true);
            !r)
            return r;
        // Comes only when the year's last period is itself written; a last period skipped for want
        // of movement gets no carry line.
        if (p == m_periodsPerYear) {
            if (auto r = insert(k, p, end, nullptr, u(kQtyCarryText), std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, true);
                !r)
                return r;
        }
    }
    if (openingWritten && !again) {
        // m_rid is now one past the page's last line: begun at 40 and standing at 53, the page has
        // 13 lines. A key met again keeps the length from its first pass.
        if (auto r = m_scratch.exec(QStringLiteral("UPDATE GLQtySLNav SET FLen = ? - FStart WHERE FUID = ? AND "
                                                   "FAcctID = ? AND FClsID = ? AND FObjID = ?"),
                                    {m_rid, m_key, k.acct, k.cls, k.obj});
            !r)
            return r.error();
    }
    m_lastBuilt = k;
    return {};
}

// Has to follow page() for the same key: it changes lines already written and uses the m_debitAcct
// set there. Where no pair of balance rows is found, the totals added up from the entries stay.
Result<void> Run::fixTotals(const Key& k) {
    // A single posted period of an account page states the balance tables'
    // figures, whatever its entries add up to.
    if (k.cls != 0 || k.obj != QLatin1String("*") || m_f.startPeriod != m_f.endPeriod || m_f.includeUnposted)
        return {};
    auto q = m_set.prepare(QStringLiteral(
        "SELECT A.FDebit, Q.FDebit, A.FCredit, Q.FCredit, A.FYtdDebit, Q.FYTDDebit, A.FYtdCredit, Q.FYTDCredit, "
        "A.FEndBal, Q.FEndQty FROM GLBal A INNER JOIN GLQtyBal Q ON A.FPeriod = Q.FPeriod AND A.FAcctID = Q.FAcctID "
        "AND A.FClsID = Q.FClsID AND A.FObjID = Q.FObjID WHERE A.FPeriod = ? AND A.FAcctID = ? AND A.FClsID = 0 AND "
        "A.FObjID = '*' AND A.FCyID = '*' AND NOT COALESCE(A.FBase, 0)"));
    if (!q)
        return {};
    q->bindAll({m_f.endPeriod, k.acct});
    auto found = q->next();
    if (!found || !*found)
        return {};
    const double sign = m_debitAcct ? 1.0 : -1.0;
    // Turned to the account's side just as insert() does, so the corrected totals agree in sign
    // with the lines above them.
    const Money endBal = m_debitAcct ? q->getMoney(8) : -q->getMoney(8);
    const double endQty = q->getDouble(9) * sign;
    // Matches by the beginning of the text because the period total may carry its number, as in "
    // (3)"; see QtyPeriodTotalText(). Both total lines get the same closing balance.
    auto set = [&](const char* like, Money d, double dq, Money c, double cq) {
        (void)m_scratch.exec(QStringLiteral("UPDATE GLQtySubLdg SET FDebit = ?, FDebitQty = ?, FCredit = ?, "
                                            "FCreditQty = ?, FBal = ?, FBalQty = ? WHERE FUID = ? AND FAcctID = ? AND "
                                            "FClsID = 0 AND FObjID = '*' AND FExp LIKE ?"),
                             {d, dq, c, cq, endBal, endQty, m_key, k.acct, QString(QString::fromUtf8(like) + u("%"))});
    };
    set(kQtyPeriodTotalText, q->getMoney(0), q->getDouble(1), q->getMoney(2), q->getDouble(3));
    set(kQtyYearTotalText, q->getMoney(4), q->getDouble(5), q->getMoney(6), q->getDouble(7));
    return {};
}

// Replaces the FStart set by page(), a line number in order of writing, with the position in key
// order. Pages of 13, 5 and 8 lines start at 0, 13 and 18.
Result<void> Run::writeNav() {
    // FStart: the page's first line in the list of all lines by key, then
    // line number.
    auto q = m_scratch.prepare(QStringLiteral("SELECT FAcctID, FClsID, FObjID, count(*) FROM GLQtySubLdg WHERE FUID = ? "
                                              "GROUP BY FAcctID, FClsID, FObjID ORDER BY FAcctID, FClsID, FObjID"));
    if (!q)
        return {};
    // The counts are gathered in full before the updates begin.
    q->bind(1, m_key);
    std::vector<std::tuple<QString, std::int64_t, QString, std::int64_t>> groups;
    (void)q->forEach([&] { groups.emplace_back(q->getText(0), q->getInt(1), q->getText(2), q->getInt(3)); });
    std::int64_t start = 0;
    for (const auto& [acct, cls, obj, n] : groups) {
        auto r = m_scratch.exec(QStringLiteral("UPDATE GLQtySLNav SET FStart = ?, FLen = ? WHERE FUID = ? AND "
                                               "FAcctID = ? AND FClsID = ? AND FObjID = ?"),
                                {Value(start), Value(n), Value(m_key), acct, Value(cls), obj});
        // The next page starts after this one's lines; the start moves on only when the index row
        // was there to update.
        if (r && *r > 0)
            start += n;
    }
    return {};
}

// Runs after success, cancel and error alike, and after the commit; go() still reports from its
// own result afterwards.
Result<void> Run::finish() {
    m_pages.reset();
    m_entries.reset();
    // With a class chosen, entries can still come out under another one: an entry of class 5 that
    // also has a customer passes the test for class 1. Index rows of such other classes are
    // dropped here, those of class 0 stay.
    if (m_f.includeItems && m_f.clsId != 0)
        (void)m_scratch.exec(QStringLiteral("DELETE FROM GLQtySLNav WHERE FUID = ? AND FClsID <> 0 AND FClsID <> ?"),
                             {m_key, m_f.clsId});
    ClearCurrentError();
    return {};
}

}  // namespace

// Period 3 gives the bare text by month and the text with " (3)" otherwise. The number must stay
// at the end, as fixTotals() finds these lines by how they begin.
QString QtyPeriodTotalText(int period, bool byMonth) {
    QString total = QString::fromUtf8(kQtyPeriodTotalText);
    if (!byMonth)
        total += QStringLiteral(" (") + QString::number(period) + QStringLiteral(")");
    return total;
}

// Codes are declared NOCASE in both tables, so grouping, lookups and the index key treat them as
// compareKeys() does. The second key part FRID is unique only within one FUID; the page index
// follows the order writeNav() counts in.
std::vector<db::TableDdl> QtySubLedgerScratchTables() {
    return {
        {QStringLiteral("GLQtySubLdg"), QStringLiteral(R"(CREATE TABLE GLQtySubLdg (
    FUID INTEGER NOT NULL, FRID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE,
    FClsID INTEGER, FObjID TEXT(20) COLLATE NOCASE, FPeriod SMALLINT, fDate DATE,
    FGroup TEXT(8) COLLATE NOCASE, FNum SMALLINT, FTransID TEXT(20), FExp TEXT(120),
    FCyID TEXT(6), FFcyAmt MONEY, FExchrate DOUBLE, FDebit MONEY, FCredit MONEY,
    FDebitQty DOUBLE, FCreditQty DOUBLE, FDebitPrice DOUBLE, FCreditPrice DOUBLE,
    FDebitFor MONEY, FCreditFor MONEY, FBal MONEY, FBalQty DOUBLE, FBalPrice DOUBLE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRID));
CREATE INDEX GLQtySubLdg_Page ON GLQtySubLdg (FUID, FAcctID, FClsID, FObjID, FRID))")},
        {QStringLiteral("GLQtySLNav"), QStringLiteral(R"(CREATE TABLE GLQtySLNav (
    FUID INTEGER NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL, FStart INTEGER, FLen INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FAcctID, FClsID, FObjID)))")},
    };
}

// A table that is there already is left as it is, whatever its columns, so a change in the
// definitions above does not reach existing scratch files.
Result<void> EnsureQtySubLedgerTables(Db& scratch) {
    for (const db::TableDdl& t : QtySubLedgerScratchTables()) {
        if (scratch.tableExists(t.name))
            continue;
        if (auto r = scratch.execScript(t.ddl); !r)
            return r;
    }
    return {};
}

// Both tables are cleared in one transaction, and the commit is reached only when both deletes
// have succeeded, so that no index is left pointing at deleted lines.
Result<void> DeleteQtySubLedgerRows(Db& scratch, std::int32_t key) {
    WriteTransaction tx(scratch);
    if (auto r = scratch.exec(QStringLiteral("DELETE FROM GLQtySLNav WHERE FUID = ?"), {Value(key)}); !r)
        return r.error();
    if (auto r = scratch.exec(QStringLiteral("DELETE FROM GLQtySubLdg WHERE FUID = ?"), {Value(key)}); !r)
        return r.error();
    return tx.commit();
}

// Tries again while the scratch file is locked, with a beep and a pause of 100 ms each time. Any
// other error ends it at once, as does a failure after more than 3000 ms. The caller is blocked
// meanwhile and is not told whether the rows are gone.
void DeleteQtySubLedgerRowsPatiently(Db& scratch, std::int32_t key) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        auto r = DeleteQtySubLedgerRows(scratch, key);
        if (r || timer.elapsed() > 3000 || !DbErrc::isLock(r.error().code))
            break;
        common::Ui().beep();
        QThread::msleep(100);
    }
}

// A new Run for each call gives fresh line numbers and page state; the filter it refers to
// outlives it here.
QtySubLedgerRun QtySubLedgerGenerator::run(const QtySubLedgerFilter& filter) {
    Run r(m_set, m_scratch, m_key, filter);
    return r.go();
}

}  // namespace qb::books
