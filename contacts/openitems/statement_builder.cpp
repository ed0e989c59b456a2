/*
 * Builds a statement of contact accounts in the scratch tables: one GLTransBal row per item key,
 * and in GLShowTrans the lines with running balances, subtotals and totals.
 * BuildContactStatement() turns the filter into SQL conditions shared by three queries (item keys,
 * line count, sorted lines) and feeds the lines to StatementWalk one at a time, each with its
 * successor. The walk detects the end of a business or item from that successor, so it depends on
 * the sort order of the query. Opening serials and the summary query must be loaded before the
 * first line is walked.
 */
#include "contacts/openitems/statement_builder.h"

#include "common/progress.h"
#include "contacts/openitems/open_item_key.h"
#include "contacts/openitems/open_item_tables.h"
#include "contacts/openitems/show_trans_writer.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QSet>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The conditions of one source table (alias "v" for GLVch, "t" for GLTrans)
// with named parameters.
QString conditions(const StatementFilter& f, const QString& a, bool voucher) {
    // The text starts with AND because it is appended to kJoinTrans, which already contains the
    // WHERE. Each parameter named here needs its partner in bindFilter().
    auto col = [&a](const char* c) -> QString { return a + QLatin1Char('.') + QLatin1String(c); };
    QString w = QStringLiteral(" AND %1 <= :close").arg(col("FDate"));
    if (!f.currency.isEmpty())
        w += QStringLiteral(" AND %1 = :cy COLLATE NOCASE").arg(col("FCyID"));
    // Compares only as many leading characters as the prefix has: prefix "113" takes 1131 and
    // 11302 but not 1221.
    if (!f.acctPrefix.isEmpty())
        w += QStringLiteral(" AND substr(%1, 1, :plen) = :prefix COLLATE NOCASE").arg(col("FAcctID"));
    // Either bound may be absent, and both are inclusive. Codes compare as text, so "10" comes
    // before "9".
    auto range = [&](const QString& expr) {
        QString r;
        if (!f.objFrom.isEmpty())
            r += QStringLiteral(" AND %1 >= :from COLLATE NOCASE").arg(expr);
        if (!f.objTo.isEmpty())
            r += QStringLiteral(" AND %1 <= :to COLLATE NOCASE").arg(expr);
        return r;
    };
    // Class -1 keeps lines without any item, 1 to 3 keep lines that have a code in the matching
    // column, and higher classes compare the class id and the object code. Class 0 falls through
    // and filters nothing.
    if (f.itemClass == -1) {
        w += QStringLiteral(" AND %1 = 0 AND %2 = '*' AND %3 = '*' AND %4 = '*'")
                 .arg(ZeroSql(col("FClsID")), StarSql(col("FCustID")), StarSql(col("FDeptID")), StarSql(col("FEmplID")));
    } else if (f.itemClass >= 1 && f.itemClass <= 3) {
        const char* c = f.itemClass == 1 ? "FCustID" : f.itemClass == 2 ? "FDeptID" : "FEmplID";
        const QString e = StarSql(col(c));
        w += QStringLiteral(" AND %1 <> '*'").arg(e) + range(e);
    } else if (f.itemClass > 3) {
        w += QStringLiteral(" AND %1 = :cls").arg(ZeroSql(col("FClsID"))) + range(StarSql(col("FObjID")));
    }
    if (!f.includeDue)
        w += QStringLiteral(" AND COALESCE(%1, 0) = 0").arg(col("FDue"));
    if (voucher) {
        w += QStringLiteral(" AND COALESCE(v.FModule, '') <> 'RA' AND COALESCE(v.FDeleted, 0) = 0");
        if (!f.includeUnposted)
            w += QStringLiteral(" AND COALESCE(v.FPosted, 0) <> 0");
    }
    return w;
}

QString keyColumns(const QString& a) {
    // readKey() relies on this order of seven columns, and the queries below count their further
    // columns from it.
    auto col = [&a](const char* c) -> QString { return a + QLatin1Char('.') + QLatin1String(c); };
    return QStringLiteral("%1 AS acct, %2 AS cls, %3 AS obj, %4 AS cust, %5 AS dept, %6 AS empl, %7 AS cy")
        .arg(col("FAcctID"), ZeroSql(col("FClsID")), StarSql(col("FObjID")), StarSql(col("FCustID")),
             StarSql(col("FDeptID")), StarSql(col("FEmplID")), QStringLiteral("COALESCE(%1, '')").arg(col("FCyID")));
}

// Limits both sources to accounts whose FTrans is set. The marker takes the alias of the source
// table.
const char* const kJoinTrans = " JOIN GLAcct a ON a.FAcctID = %1.FAcctID WHERE COALESCE(a.FTrans, 0) <> 0";

void bindFilter(Query& q, const StatementFilter& f, const QString& base, bool withBase) {
    q.bind(QStringLiteral(":close"), f.closeDate);
    if (!f.currency.isEmpty())
        q.bind(QStringLiteral(":cy"), f.currency);
    if (!f.acctPrefix.isEmpty()) {
        q.bind(QStringLiteral(":plen"), int(f.acctPrefix.size()));
        q.bind(QStringLiteral(":prefix"), f.acctPrefix);
    }
    // Classes -1 and 0 put no range into the SQL, so their bounds are not bound even when filled
    // in.
    if (f.itemClass >= 1) {
        if (f.itemClass > 3)
            q.bind(QStringLiteral(":cls"), f.itemClass);
        if (!f.objFrom.isEmpty())
            q.bind(QStringLiteral(":from"), f.objFrom);
        if (!f.objTo.isEmpty())
            q.bind(QStringLiteral(":to"), f.objTo);
    }
    // Only the query that selects amounts is bound with the base currency; the item and count
    // queries go without.
    if (withBase)
        q.bind(QStringLiteral(":base"), base);
}

ItemKey readKey(const Query& q, int at) {
    ItemKey k;
    k.acct = q.getText(at);
    k.cls = std::int32_t(q.getInt(at + 1));
    k.obj = q.getText(at + 2);
    k.cust = q.getText(at + 3);
    k.dept = q.getText(at + 4);
    k.empl = q.getText(at + 5);
    k.cy = q.getText(at + 6);
    return k;
}

struct StmtLine {
    ItemKey key;
    double qty = 0;
    QString trans;
    QDate date;
    std::int64_t serial = 0;
    QString group;
    std::int32_t num = 0, entry = 0;
    QString exp;
    Money debit, credit, bal;
    bool opening = false;
};

QString serialKey(const ItemKey& k, const QString& trans, const QDate& date, std::int64_t serial) {
    // The separator keeps neighbouring parts from running together, as "A" + "BC" and "AB" + "C"
    // would. Case is folded so that codes differing only in case give one key.
    return FoldedKey(k) + QChar(1) + trans.toCaseFolded() + QChar(1) + QString::number(date.toJulianDay()) +
           QChar(1) + QString::number(serial);
}

qint64 dayAndSerial(const QDate& date, std::int64_t serial) {
    // A cheap first test, not a unique key: day 10 with serial 1000003 gives the same number as
    // day 11 with serial 0. Such a clash costs only a lookup of the full key, which decides.
    return date.toJulianDay() * 1000003 + serial;
}

class StatementWalk {
public:
    StatementWalk(Db& db, Db& temp, std::int32_t key, const StatementFilter& f)
        : m_db(db), m_f(f), m_periods(db), m_rows(temp, key) {}

    Result<void> loadOpeningSerials() {
        // Only the closing date limits these rows, so opening rows left out by the other filters
        // still reserve their serials. With opening serials 1 and 2, a voucher line of the same
        // key, business and date with serial 1 is raised to 3.
        auto q = m_db.prepare(QStringLiteral("SELECT %1, %2, FDate, COALESCE(FSerialNum, 0) FROM GLTrans t "
                                             "WHERE t.FDate <= ?")
                                  .arg(keyColumns(QStringLiteral("t")), StarSql(QStringLiteral("t.FTransID"))));
        if (!q)
            return q.error();
        q->bind(1, m_f.closeDate);
        return q->forEach([&] {
            const QDate date = q->getDate(8);
            const std::int64_t serial = q->getInt(9);
            m_openingSerials.insert(serialKey(readKey(*q, 0), q->getText(7), date, serial));
            m_openingDays.insert(dayAndSerial(date, serial));
        });
    }

    Result<void> prepareSummaries() {
        auto q = m_db.prepare(QStringLiteral("SELECT FExp FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                                             "AND FEntryID <= ? ORDER BY FEntryID"));
        if (!q)
            return q.error();
        m_summary.emplace(std::move(*q));
        return {};
    }

    // One line with the next one (nullptr after the last).
    Result<void> line(const StmtLine& l, const StmtLine* next) {
        // Serial raised past the opening rows of the same business and date.
        std::int64_t serial = l.serial;
        // Most lines share no date and serial with an opening row: the full
        // key is built only when they do.
        while (m_openingDays.contains(dayAndSerial(l.date, serial)) &&
               m_openingSerials.contains(serialKey(l.key, l.trans, l.date, serial)))
            ++serial;
        QString exp = l.exp;
        // The period comes from the line's date and also serves to find the voucher in
        // earlierSummary().
        const int period = m_periods.periodOf(l.date);
        if (exp.trimmed().isEmpty() && !l.opening)
            exp = earlierSummary(period, l.group, l.num, l.entry);
        // A business's first line brings its opening balance: an opening
        // row without amounts carries it in FBal alone, when it is the
        // business's first opening row (a later one's FBal is the balance
        // run on to it, read as its debit less credit: written-off lines
        // before it left out, it is the first line shown).  Sorted by date
        // the run goes on across businesses, so a business may start
        // inside it.
        const bool firstOfBusiness = !m_businesses.contains(l.trans.toCaseFolded());
        if (firstOfBusiness)
            m_businesses.insert(l.trans.toCaseFolded());
        const Money move = firstOfBusiness && l.debit.isZero() && l.credit.isZero() ? l.bal : l.debit - l.credit;
        // The first line of a run replaces the balance instead of adding to it, and its date is
        // repeated on the run's later lines as FFirstDate.
        if (m_newRun) {
            m_run = move;
            m_firstDate = l.date;
            m_newRun = false;
        } else {
            m_run += move;
        }
        m_runDebit += l.debit;
        m_runCredit += l.credit;

        ShowTransRow r;
        r.key = l.key;
        // Lines and sum rows draw from the same counter, which restarts at 0 for the next item.
        // FRow is thus unique within an item key, as the primary key requires.
        r.row = m_row++;
        r.transId = l.trans;
        r.date = l.date;
        r.serial = serial;
        r.period = period;
        r.group = l.group;
        r.num = l.num;
        r.entry = l.entry;
        r.exp = exp;
        r.debit = l.debit;
        r.credit = l.credit;
        r.bal = m_run;
        r.firstDate = m_firstDate;
        r.qty = l.qty;
        if (auto w = m_rows.write(r); !w)
            return w;

        // After the last line there is no successor, so both flags are true and everything still
        // open is closed.
        const bool itemChanges = !next || !SameItemKey(l.key, next->key);
        const bool businessChanges = !next || !SameCode(l.trans, next->trans);
        if (m_f.subtotals) {
            // The item test is needed as well, since two items may follow each other with the same
            // business number. In date order a business can appear in several stretches, each of
            // which gets its own subtotal.
            if (itemChanges || businessChanges) {
                if (auto w = m_rows.write(sumRow(l, u("    小计"), m_runDebit, m_runCredit, m_run)); !w)
                    return w;
                // The run's sums go to the item (the run sums are cleared here).
                m_itemDebit += m_runDebit;
                m_itemCredit += m_runCredit;
                // Runs restart after each subtotal, so their balances are added up. Business A
                // with debit 100 and credit 30, then B with debit 50, give subtotals of 70 and 50
                // and an item total of 150, 30 and 120.
                m_itemBal += m_run;
                m_runDebit = m_runCredit = m_run = Money();
                m_newRun = true;
            }
        } else {
            m_itemDebit += l.debit;
            m_itemCredit += l.credit;
            if (itemChanges || businessChanges) {
                // By business, each run's closing balance is added to the item's. In date order
                // the run is never restarted within the item, so its latest value already is the
                // item balance, and adding would count earlier lines twice.
                if (m_f.byBusiness) {
                    m_newRun = true;
                    m_itemBal += m_run;
                } else {
                    m_itemBal = m_run;  // the run goes on across business numbers
                }
            }
        }
        // Must follow the block above, which moves the last run into the item sums. The total
        // still takes the item's next row number; only then are the counters and the set of
        // businesses cleared.
        if (itemChanges) {
            if (auto w = m_rows.write(sumRow(l, u("    合计"), m_itemDebit, m_itemCredit, m_itemBal)); !w)
                return w;
            m_row = 0;
            m_runDebit = m_runCredit = m_run = Money();
            m_itemDebit = m_itemCredit = m_itemBal = Money();
            m_businesses.clear();
            m_newRun = true;
        }
        return {};
    }

private:
    // Takes key and business number from the last line it sums up. The date stays invalid and is
    // written as Null, and the serial is set to -1.
    ShowTransRow sumRow(const StmtLine& l, const QString& caption, Money debit, Money credit, Money bal) {
        ShowTransRow r;
        r.key = l.key;
        r.row = m_row++;
        r.transId = l.trans;
        r.serial = -1;
        r.exp = caption;
        r.debit = debit;
        r.credit = credit;
        r.bal = bal;
        r.qty = 0;
        return r;
    }

    QString earlierSummary(int period, const QString& group, std::int32_t num, std::int32_t entry) {
        Query& q = *m_summary;
        q.reset();
        q.bindAll({period, group, num, entry});
        // The query sorts by ascending entry, so the lowest-numbered entry with a summary wins:
        // entry 1 "A", entry 2 "B" and a blank entry 3 give "A". If all are blank, the result is
        // empty.
        while (q.next().valueOr(false)) {
            const QString e = q.getText(0);
            if (!e.trimmed().isEmpty()) {
                q.reset();
                return e;
            }
        }
        q.reset();
        return QString();
    }

    Db& m_db;
    // Held by reference, so the filter must outlive the walk.
    const StatementFilter& m_f;
    PeriodIndex m_periods;
    ShowTransWriter m_rows;
    std::optional<Query> m_summary;
    QSet<QString> m_openingSerials;
    QSet<qint64> m_openingDays;  // date and serial of the same rows
    QSet<QString> m_businesses;  // business numbers of the item met so far (case folded)
    std::int32_t m_row = 0;
    Money m_run, m_runDebit, m_runCredit, m_itemDebit, m_itemCredit, m_itemBal;
    QDate m_firstDate;
    bool m_newRun = true;
};

// Reads the 19 columns that vchCols and transCols select in the same order; a column added to one
// must be added to the other and the positions here adjusted.
StmtLine readLine(const Query& q) {
    StmtLine l;
    l.key = readKey(q, 0);
    ReadColumns(q, 7, l.qty, l.trans, l.date, l.serial, l.group);
    l.num = std::int32_t(q.getInt(12));
    l.entry = std::int32_t(q.getInt(13));
    ReadColumns(q, 14, l.exp, l.debit, l.credit);
    l.opening = q.getInt(18) == 1;
    // Vouchers select a constant 0 as balance, so theirs is worked out from the amounts. An
    // opening row keeps the selected balance, which line() needs when the row has no amounts.
    l.bal = l.opening ? q.getMoney(17) : l.debit - l.credit;
    return l;
}

// Ends the wait state on every way out of the build, error returns and the empty result included.
struct WaitGuard {
    WaitGuard() {
        common::BeginWait();
        common::SetStatusText(u("正在准备生成往来对账单..."));
    }
    ~WaitGuard() {
        common::EndProgress();
        common::EndWait();
    }
};

}  // namespace

Result<StatementBuild> BuildContactStatement(Db& db, Db& temp, std::int32_t key, const StatementFilter& input) {
    StatementFilter f = input;
    // Bounds entered the wrong way round would match nothing, so "C9" to "C1" becomes "C1" to
    // "C9". The comparison ignores case, as the SQL does. With one bound empty the range stays
    // open on that side.
    if (!f.objFrom.isEmpty() && !f.objTo.isEmpty() && f.objFrom.compare(f.objTo, Qt::CaseInsensitive) > 0)
        std::swap(f.objFrom, f.objTo);
    WaitGuard wait;
    const QString base = BaseCurrencyOf(db);
    const QString vchWhere = QString::fromLatin1(kJoinTrans).arg(QStringLiteral("v")) +
                             conditions(f, QStringLiteral("v"), true);
    const QString transWhere = QString::fromLatin1(kJoinTrans).arg(QStringLiteral("t")) +
                               conditions(f, QStringLiteral("t"), false);

    // Done outside the transaction, so abandoning the build later does not bring the old rows
    // back.
    DeleteScratchRows(temp, key);
    WriteTransaction tx(temp);
    if (!tx.active())
        return tx.beginError();

    StatementBuild out;
    // The item list: every item key with lines, whether or not the walk
    // reaches it.
    {
        auto q = db.prepare(QStringLiteral("SELECT DISTINCT %1 FROM GLVch v%2 UNION SELECT DISTINCT %3 FROM GLTrans t%4")
                                .arg(keyColumns(QStringLiteral("v")), vchWhere, keyColumns(QStringLiteral("t")),
                                     transWhere));
        if (!q)
            return q.error();
        bindFilter(*q, f, base, false);
        TransBalWriter items(temp, key);
        Result<void> written;
        auto walked = q->forEach([&] {
            // After a failed insert the remaining keys are still counted but no longer written;
            // the error is returned after the walk.
            if (written)
                written = items.write(readKey(*q, 0));
            ++out.items;
        });
        if (!walked)
            return walked.error();
        if (!written)
            return written.error();
    }
    // Commits the empty result and leaves before any progress display is started.
    if (out.items == 0) {
        if (auto r = tx.commit(); !r)
            return r.error();
        return out;
    }

    const QString vchCols =
        keyColumns(QStringLiteral("v")) +
        QStringLiteral(", COALESCE(v.FQty, 0), %1, v.FDate, COALESCE(v.FSerialNum, 0), COALESCE(v.FGroup, ''), "
                       "COALESCE(v.FNum, 0), COALESCE(v.FEntryID, 0), v.FExp, %2, %3, 0, 0")
            .arg(StarSql(QStringLiteral("v.FTransID")), ItemDebitSql(QStringLiteral("v")),
                 ItemCreditSql(QStringLiteral("v")));
    const QString transCols =
        keyColumns(QStringLiteral("t")) +
        QStringLiteral(", COALESCE(t.FQty, 0), %1, t.FDate, COALESCE(t.FSerialNum, 0), '', 0, 0, t.FExp, "
                       "COALESCE(t.FDebit, 0), COALESCE(t.FCredit, 0), %2, 1")
            .arg(StarSql(QStringLiteral("t.FTransID")), OpeningBalanceSql(QStringLiteral("t")));
    // Column 9 is the business number and 10 the date, counted from 1. By business, the lines of
    // one number stay together within an item; otherwise dates lead and businesses mix.
    const QString order = f.byBusiness ? QStringLiteral("9 COLLATE NOCASE, 10") : QStringLiteral("10, 9 COLLATE NOCASE");
    // Counts with the same conditions as the line query, only to give the progress display its
    // upper end.
    auto count = db.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM GLVch v%1) + (SELECT COUNT(*) FROM GLTrans t%2)")
                                .arg(vchWhere, transWhere));
    if (!count)
        return count.error();
    bindFilter(*count, f, base, false);
    auto counted = count->next();
    if (!counted)
        return counted.error();
    const std::int64_t total = *counted ? count->getInt(0) : 0;
    count->reset();

    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLVch v%2 UNION ALL SELECT %3 FROM GLTrans t%4 "
                                       "ORDER BY 1 COLLATE NOCASE, 2, 3 COLLATE NOCASE, 4 COLLATE NOCASE, "
                                       "5 COLLATE NOCASE, 6 COLLATE NOCASE, 7 COLLATE NOCASE, %5, 11, 12, 13, 14")
                            .arg(vchCols, vchWhere, transCols, transWhere, order));
    if (!q)
        return q.error();
    bindFilter(*q, f, base, true);

    StatementWalk walk(db, temp, key, f);
    if (auto r = walk.loadOpeningSerials(); !r)
        return r.error();
    if (auto r = walk.prepareSummaries(); !r)
        return r.error();
    common::BeginProgress(u("正在生成对账单(ESC取消)..."), 0, std::int32_t(total));

    // Each line is held back until the next has been read, because line() needs both to see where
    // a business or item ends.
    std::optional<StmtLine> current;
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        StmtLine next = readLine(*q);
        if (current) {
            if (out.lines % 20 == 0) {
                common::SetProgress(out.lines);
                if (common::EscapePressed()) {
                    out.cancelled = true;
                    break;
                }
            }
            if (auto r = walk.line(*current, &next); !r)
                return r.error();
            ++out.lines;
        }
        current = std::move(next);
    }
    // The last line has no successor and is walked here, which closes its business and item. No
    // lines at all leaves current empty.
    if (current && !out.cancelled) {
        if (out.lines % 20 == 0 && common::EscapePressed()) {
            out.cancelled = true;
        } else {
            if (auto r = walk.line(*current, nullptr); !r)
                return r.error();
            ++out.lines;
        }
    }
    q->reset();
    // A cancelled build is committed too: the rows written so far stay, and out.cancelled tells
    // the caller that they are incomplete.
    if (auto r = tx.commit(); !r)
        return r.error();
    return out;
}

}  // namespace qb::contacts
