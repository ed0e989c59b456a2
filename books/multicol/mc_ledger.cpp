/*
 * Builds the rows of one multi-column ledger in the scratch table GLMclData. Run::go reads the
 * settings, the definition and the opening balances, fixes the column list, then reads the entries
 * one period at a time. Each entry passes through entry(), which spreads it over the columns of
 * the open row, and endPeriod() closes the period with its total rows. Three figures are carried
 * per column (running, period, ytd) beside the ledger's own in m_running and the period and year
 * sums. The column list must be final before the first entry, since cached candidates, opening
 * signs and bound parameters all refer to columns by index.
 */
#include "books/multicol/mc_ledger.h"

#include "books/multicol/mc_definitions.h"
#include "books/shell/ledger_rows.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/db_utils.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QHash>
#include <cmath>
#include <optional>
#include <set>

namespace qb::books {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

bool sameCode(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One entry of the entry query.
struct Entry {
    std::int64_t fid = 0;
    int period = 0;
    QDate date;
    QString group;
    int num = 0;
    int entryId = 0;
    QString exp, acct, cust, dept, empl, obj, cy, module;
    std::int32_t cls = 0;
    Value rate;
    Money debit, credit, fcy;
    double qty = 0;
    // Entries of module GL are handled apart: for a multi-class account their item split is read
    // from GLVchDetail, and they move a column's running balance without joining its period total.
    bool transfer() const { return module == QLatin1String("GL"); }
};

// The defaults also serve for an account that is not found: debit direction, no quantities,
// neither profit and loss nor cost.
struct AcctInfo {
    bool found = false;
    QString dc = QStringLiteral("D");
    bool qtyAux = false;
    int kind = 0;  // 5 profit and loss, 4 cost
    bool multi = false;
};

// The row being filled.
struct Row {
    // False until a column has accepted an amount, so an entry that fits no column leaves no empty
    // row behind.
    bool open = false;
    int period = 0;
    QDate date;
    Value group, num, cy, rate;
    QString exp;
    Money debit, credit, fcy;
    QString dc;
    Money bal;
    // An unset cell is written as NULL, a zero amount as 0; the two stay distinct in the scratch
    // row.
    std::vector<std::optional<Money>> cols;
};

// The working state of a single run. It holds references to both databases and to the settings, so
// all three must outlive it, and it is used for one go() only: row numbers, caches and totals are
// not reset.
class Run {
public:
    Run(Db& set, Db& scratch, std::int32_t key, const McLedgerSettings& s)
        : m_set(set), m_scratch(scratch), m_key(key), m_s(s) {}
    McLedgerRun go();

private:
    const AcctInfo& account(const QString& code);
    // One balance row's figures, summed over the rows a column covers.
    struct Balance {
        Money beg, debit, credit, ytdDebit, ytdCredit, end;
    };
    void beginValue(McColumn& c, bool quantity, Money& open, Money& ytdD, Money& ytdC);
    void beginValue1(const QString& acct, std::int32_t cls, const QString& obj, bool quantity, int period,
                     Balance& sum);
    Balance columnBalance(const McColumn& c, bool quantity, int period);
    void seedPeriodOne();
    bool inDomain(std::int32_t cls, const QString& obj) const;
    QStringList detailAccountsUnder(const QString& acct);
    Result<void> writeRow(const Row& r);
    Result<void> saveOpen();
    void balance(Row& r) const;
    Result<void> entry(const Entry& e);
    Result<void> endPeriod(int p);
    bool itemTest(const McColumn& c, const Entry& e, bool withDetail);
    // The amount columns an entry of the account may go into, in list
    // order: (column, true) for a column of a parent account, (column,
    // false) for a column of the account itself.
    const std::vector<std::pair<int, bool>>& candidates(const QString& acct);
    bool detailRow(const Entry& e, std::int32_t cls, const QString& obj, Money& amt, Money& fcy, double& qty);
    // "FQty", or "0" for a set whose item detail has no quantity yet.
    QString detailQtyColumn();

    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
    const McLedgerSettings& m_s;
    McLedgerRun m_out;
    QString m_low, m_high;
    bool m_filter = false;
    QHash<QString, AcctInfo> m_accounts;
    // Keyed by the upper-cased account code. The lists hold column indexes, so they may be filled
    // only after the columns are complete.
    QHash<QString, std::vector<std::pair<int, bool>>> m_candidates;
    std::optional<Query> m_insert;
    std::vector<char> m_boundCols;  // columns of the insert bound to a value (not NULL)
    std::int32_t m_rid = 0;
    Row m_row;
    Money m_running;  // debit-positive
    Money m_periodD, m_periodC, m_yearD, m_yearC;
    Money m_openBal, m_openYtdD, m_openYtdC;
    QString m_voucherExp;
    bool m_autoBalDC = false;
    bool m_byMonth = true;
    int m_periods = 12;
    int m_year = 0;
    std::optional<PeriodDates> m_dates;
    LedgerRunSettings m_cfg;
    // Per column: how its opening joins the ledger's (1 added, -1 taken
    // off, 0 not at all).
    std::vector<int> m_openSign;
    std::optional<bool> m_detailQty;
    // The reference voucher of the one-row-per-voucher choice.
    int m_refPeriod = -1, m_refNum = -1;
    QString m_refGroup, m_refCy;
};

// The reference points into the hash. A later call that adds another account may move it, so
// callers use it up before asking for the next account.
const AcctInfo& Run::account(const QString& code) {
    const QString key = code.toUpper();
    auto it = m_accounts.find(key);
    if (it != m_accounts.end())
        return *it;
    AcctInfo a;
    if (auto q = m_set.prepare(QStringLiteral("SELECT FDC, FQtyAux, FGroup, FMutiCls FROM GLAcct WHERE FAcctID = ?"))) {
        q->bind(1, code);
        if (q->next().valueOr(false)) {
            a.found = true;
            const QString dc = q->getText(0).trimmed().toUpper();
            a.dc = dc.isEmpty() ? QStringLiteral("D") : dc;
            a.qtyAux = q->getBool(1);
            // The hundreds of FGroup give the kind, rounded and not cut: 500 and 549 give 5, 550
            // gives 6, while 450 falls to 4 by the half-to-even rule.
            a.kind = int(std::nearbyint(double(q->getInt(2)) / 100.0));  // half to even
            a.multi = q->getBool(3);
        }
    }
    ClearCurrentError();
    return *m_accounts.insert(key, a);
}

const std::vector<std::pair<int, bool>>& Run::candidates(const QString& acct) {
    const QString key = acct.toUpper();
    auto it = m_candidates.find(key);
    if (it != m_candidates.end())
        return *it;
    std::vector<std::pair<int, bool>> list;
    for (int k = 0; k < int(m_out.columns.size()); ++k) {
        const McColumn& c = m_out.columns[std::size_t(k)];
        // Quantity and price columns are filled from their amount column, and the ledger account's
        // own column takes no entries, so none of these is offered as a candidate.
        if (!c.amount() || k == m_out.ownColumn)
            continue;
        // The exact match is tested first because the pair's flag matters: entry() lets a
        // sub-account's entry in without an item test, but tests an entry of the column's own
        // account.
        if (sameCode(acct, c.acct))
            list.emplace_back(k, false);
        else if (db::IsUnderAccount(acct, c.acct))
            list.emplace_back(k, true);
    }
    return *m_candidates.insert(key, std::move(list));
}

// The range is inclusive and compares codes as text, not as numbers. In a range from 10 to 19 the
// code 101 is inside, the code 2 is outside.
bool Run::inDomain(std::int32_t cls, const QString& obj) const {
    if (!m_filter)
        return true;
    return cls == m_s.itemCls && obj.compare(m_low) >= 0 && obj.compare(m_high) <= 0;
}

QStringList Run::detailAccountsUnder(const QString& acct) {
    QStringList out;
    auto q = m_set.prepare(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE FAcctID >= ? ORDER BY FAcctID"));
    if (!q)
        return out;
    q->bind(1, acct);
    while (q->next().valueOr(false)) {
        const QString code = q->getText(0);
        // Codes are read in order from the account itself, so its descendants form one run and the
        // first code outside it ends the search.
        if (!db::IsUnderAccount(code, acct))
            break;
        if (db::IsDetailAccount(m_set, code))
            out << code;
    }
    ClearCurrentError();
    return out;
}

// Adds one stored balance row to the sum. A missing row adds nothing, which lets the callers loop
// over accounts and items without checking that a balance exists.
void Run::beginValue1(const QString& acct, std::int32_t cls, const QString& obj, bool quantity, int period,
                      Balance& sum) {
    std::optional<Query> q;
    if (quantity) {
        auto p = m_set.prepare(QStringLiteral("SELECT FBegQty, FDebit, FCredit, FYTDDebit, FYTDCredit, FEndQty FROM "
                                              "GLQtyBal WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ?"));
        if (!p)
            return;
        q = std::move(*p);
        q->bindAll({period, acct, cls, obj});
    } else {
        auto p = m_set.prepare(QStringLiteral("SELECT FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM GLBal "
                                              "WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ? AND "
                                              "FCyID = ? AND COALESCE(FBase, 0) = ?"));
        if (!p)
            return;
        q = std::move(*p);
        const bool foreign = m_s.cyMode == 1;
        // Mode 3 reads the row of currency "*", the other modes the row of the chosen currency;
        // FBase is asked for as 1 in mode 1 only.
        q->bindAll({period, acct, cls, obj, m_s.cyMode == 3 ? QStringLiteral("*") : m_s.cyCode, foreign ? 1 : 0});
    }
    if (!q->next().valueOr(false)) {
        ClearCurrentError();
        return;
    }
    auto money = [&](int col) {
        // Quantities are stored as doubles but summed as Money, so that both kinds share one
        // Balance; a value that does not convert counts as zero.
        return quantity ? Money::fromDouble(q->getDouble(col)).value_or(Money()) : q->getMoney(col);
    };
    sum.beg += money(0);
    sum.debit += money(1);
    sum.credit += money(2);
    sum.ytdDebit += money(3);
    sum.ytdCredit += money(4);
    sum.end += money(5);
}

// Picks the balance rows that make up a column. An item column sums its item over the detail
// accounts, an account column under an item range sums each item of the range, and an account
// column without a range reads the account's own "*" row, or those of its detail accounts for
// quantities.
Run::Balance Run::columnBalance(const McColumn& c, bool quantity, int period) {
    Balance b;
    if (c.obj.trimmed() != QLatin1String("*")) {
        for (const QString& d : detailAccountsUnder(c.acct))
            beginValue1(d, c.cls, c.obj, quantity, period, b);
    } else if (m_filter) {
        QStringList items;
        if (auto q = m_set.prepare(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = ? AND FObjID BETWEEN ? AND ? "
                                                  "AND FObjID <> '*'"))) {
            q->bindAll({m_s.itemCls, m_low, m_high});
            while (q->next().valueOr(false))
                items << q->getText(0);
        }
        for (const QString& d : detailAccountsUnder(c.acct))
            for (const QString& item : items)
                beginValue1(d, m_s.itemCls, item, quantity, period, b);
    } else if (quantity && !db::IsDetailAccount(m_set, c.acct)) {
        // Quantity balances are kept by the detail accounts only.
        for (const QString& d : detailAccountsUnder(c.acct))
            beginValue1(d, 0, QStringLiteral("*"), quantity, period, b);
    } else {
        beginValue1(c.acct, 0, QStringLiteral("*"), quantity, period, b);
    }
    return b;
}

void Run::beginValue(McColumn& c, bool quantity, Money& open, Money& ytdD, Money& ytdC) {
    // A range starting before the first period of use of a set begun later
    // opens at period 1's closing: the periods between hold no rows.
    const bool earlier = OpensBeforeFirstPeriod(m_cfg, m_s.startPeriod);
    const Balance b = columnBalance(c, quantity, earlier ? 1 : m_s.startPeriod);
    // Held debit-positive: a debit column adds it, a credit column takes it off.
    const Money beg = earlier ? b.end : b.beg;
    open = c.dir == 0 ? beg : -beg;
    // The stored year-to-date figures include the period itself, so its movement comes off to
    // leave the part before the start. With 500 to date and 120 in the start period, 380 is
    // carried in. In the earlier case period 1's full figures are what is wanted.
    ytdD = earlier ? b.ytdDebit : b.ytdDebit - b.debit;
    ytdC = earlier ? b.ytdCredit : b.ytdCredit - b.credit;
}

// Period 1 of a set whose first year began later holds the year's
// movements before the first period of use in its balance rows only: every
// column takes them as the period's movement, as its entries would go in.
void Run::seedPeriodOne() {
    const int n = int(m_out.columns.size());
    for (int k = 0; k < n; ++k) {
        McColumn& c = m_out.columns[std::size_t(k)];
        if (c.price || k == m_out.ownColumn)
            continue;
        // A quantity column reads the rows of its amount column, two on.
        if (c.quantity && k + 2 >= n)
            continue;
        // A quantity column carries no real account code. Its amount column stands two places on,
        // after the price, and supplies the account, class and item for the lookup.
        const McColumn& keys = c.quantity ? m_out.columns[std::size_t(k + 2)] : c;
        const Balance b = columnBalance(keys, c.quantity, 1);
        const Money own = c.dir == 0 ? b.debit : b.credit, other = c.dir == 0 ? b.credit : b.debit;
        const AcctInfo& a = account(keys.acct);
        const bool pl = a.kind == 5, cost = a.kind == 4;
        // For a debit column with 800 debit and 300 credit the running balance rises by 500, and
        // the period takes 800, or 500 when the settings net the other side.
        c.running += own - other;
        c.period += own;
        if (c.quantity) {
            // The conditions for taking the other side off repeat those in entry(), quantities by
            // monNegShow and the account kind, amounts by the sum flags. If one place changes and
            // the other does not, period 1 totals differently from later periods.
            if (pl || cost || m_s.monNegShow)
                c.period -= other;
        } else if (c.dir == 0 ? (pl ? m_s.sum[1] : m_s.sum[0]) : (((pl || cost) && m_s.sum[1]) || (!pl && m_s.sum[0]))) {
            c.period -= other;
        }
        const int sign = std::size_t(k) < m_openSign.size() ? m_openSign[std::size_t(k)] : 0;
        // Only columns that count in the ledger's opening add to its totals, so a balance shown in
        // two columns is taken once. Quantity columns have sign 0 and never reach the money
        // totals.
        if (sign != 0) {
            m_periodD += b.debit;
            m_periodC += b.credit;
            m_running += b.debit - b.credit;
        }
    }
}

// Turns m_running into the direction and balance of a row. Less than 50 raw units of Money counts
// as level. With FAutoBalDC the sign chooses the side, so -200 shows as 贷 200; without it the side
// is the ledger's own, and -200 on a debit ledger shows as 借 -200.
void Run::balance(Row& r) const {
    const Money b = m_running;
    if (std::abs(b.raw()) < 50) {
        r.dc = u("平");
        r.bal = b;
    } else if ((m_autoBalDC && b.raw() > 0) || (!m_autoBalDC && m_out.ledgerDebit)) {
        r.dc = u("借");
        r.bal = b;
    } else {
        r.dc = u("贷");
        r.bal = -b;
    }
}

Result<void> Run::writeRow(const Row& r) {
    // These fourteen values stand in the order of the INSERT prepared in go(); the summary is cut
    // to the 120 characters of FExp.
    const Params p = {m_key, m_rid, r.period, r.date, r.group, r.num, r.exp.left(120), r.cy, r.rate, r.debit, r.credit,
                      r.fcy, r.dc, r.bal};
    m_insert->reset();
    m_insert->bindAll(p);
    // A row fills few of its columns: the statement keeps its bindings, so
    // only the columns filled now or in the row before are bound again.
    if (m_boundCols.size() != r.cols.size())
        m_boundCols.assign(r.cols.size(), true);  // the first row binds every column
    for (std::size_t k = 0; k < r.cols.size(); ++k) {
        const auto& v = r.cols[k];
        if (!v && !m_boundCols[k])
            continue;
        // Parameters count from 1 and the analysis columns follow the fourteen fixed ones, so
        // column 0 is parameter 15.
        m_insert->bind(int(p.size() + k + 1), v ? Value(*v) : Value::null());
        m_boundCols[k] = v.has_value();
    }
    if (auto x = m_insert->exec(); !x)
        return x.error();
    // Counted up only after a successful insert: FRID runs from 0 without gaps, and the final
    // value is the row count go() reports.
    ++m_rid;
    return {};
}

// Writes the row under construction, if there is one. It must run before a new row is started and
// before the period totals, otherwise the row would be lost or come after them.
Result<void> Run::saveOpen() {
    if (!m_row.open)
        return {};
    m_row.open = false;
    return writeRow(m_row);
}

QString Run::detailQtyColumn() {
    if (!m_detailQty)
        m_detailQty = m_set.columnExists(QStringLiteral("GLVchDetail"), QStringLiteral("FQty"));
    return *m_detailQty ? QStringLiteral("FQty") : QStringLiteral("0");
}

// Reads what one item got of an entry. On false the outputs are untouched, so the caller sets them
// to zero beforehand; a NULL quantity reads as 0.
bool Run::detailRow(const Entry& e, std::int32_t cls, const QString& obj, Money& amt, Money& fcy, double& qty) {
    auto q = m_set.prepare(QStringLiteral("SELECT FAmt, FFcyAmt, %1 FROM GLVchDetail WHERE FID = ? AND FClsID = ? AND "
                                          "FObjID = ?")
                               .arg(detailQtyColumn()));
    if (!q)
        return false;
    q->bindAll({e.fid, cls, obj});
    if (!q->next().valueOr(false)) {
        ClearCurrentError();
        return false;
    }
    amt = q->getMoney(0);
    fcy = q->getMoney(1);
    qty = q->isNull(2) ? 0.0 : q->getDouble(2);
    return true;
}

bool Run::itemTest(const McColumn& c, const Entry& e, bool withDetail) {
    const bool star = c.obj == QLatin1String("*");
    // A "*" column takes the whole subtree of its account, an item column only entries of exactly
    // that account.
    if (!(star ? db::IsUnderAccount(e.acct, c.acct) : sameCode(e.acct, c.acct)))
        return false;
    if (withDetail && c.cls != 0) {
        Money a, f;
        double q = 0;
        return detailRow(e, c.cls, c.obj, a, f, q);
    }
    auto lastRule = [&] { return star || (sameCode(e.obj, c.obj) && e.cls == c.cls); };
    // An entry whose own class is 1 to 3 names its item in FObjID and is compared there. Otherwise
    // customer, department and employee are looked for in their separate fields, where an empty
    // one reads as "*" and so never matches an item column.
    if (e.cls >= 1 && e.cls <= 3)
        return lastRule();
    switch (c.cls) {
    case 1: return star || sameCode(e.cust.isEmpty() ? QStringLiteral("*") : e.cust, c.obj);
    case 2: return star || sameCode(e.dept.isEmpty() ? QStringLiteral("*") : e.dept, c.obj);
    case 3: return star || sameCode(e.empl.isEmpty() ? QStringLiteral("*") : e.empl, c.obj);
    default: return lastRule();
    }
}

// Spreads one entry over the columns. It first decides whether the entry belongs to the ledger and
// whether it continues the open row, then visits the candidate columns. The row is opened by the
// first column that takes an amount, and that column alone feeds the ledger's totals.
Result<void> Run::entry(const Entry& e) {
    const AcctInfo& a = account(e.acct);
    if (e.transfer()) {
        // When an item range is set, the entry query lets all GL entries through, so they are
        // sifted here: a multi-class account needs at least one detail row, the others need their
        // own item in the range.
        if (db::IsMultiClassAccount(m_set, e.acct) == -1) {
            const auto v = m_set.scalar(QStringLiteral("SELECT 1 FROM GLVchDetail WHERE FID = ?"), {e.fid});
            ClearCurrentError();
            if (!v || v->isEmpty())
                return {};
        } else if (!inDomain(e.cls, e.obj.isEmpty() ? QStringLiteral("*") : e.obj)) {
            return {};
        }
    }
    const bool withDetail = e.transfer() && a.multi;
    bool join = false;
    if (!m_s.single) {
        if (auto r = saveOpen(); !r)
            return r;
    } else {
        // Entries of one voucher share a row only while the currency is the same too; a change of
        // currency starts a new row within the voucher.
        const bool same = e.period == m_refPeriod && e.group == m_refGroup && e.num == m_refNum && e.cy == m_refCy;
        if (same) {
            join = m_row.open;
        } else {
            if (auto r = saveOpen(); !r)
                return r;
            m_refPeriod = e.period, m_refGroup = e.group, m_refNum = e.num, m_refCy = e.cy;
        }
    }
    // Keeps the summary of the voucher's first entry as the fallback for later entries with an
    // empty one.
    if (e.entryId == 0)
        m_voucherExp = e.exp;
    const bool pl = a.kind == 5, cost = a.kind == 4;
    bool placed = false;
    bool detailSummed = false;
    Money sumD, sumC, sumF;
    double sumQ = 0;
    const int n = int(m_out.columns.size());
    for (const auto& [k, proper] : candidates(e.acct)) {
        McColumn& c = m_out.columns[std::size_t(k)];
        // A sub-account's entry always belongs in its parent's column; the item test is for
        // entries of the column's own account.
        const bool takes = proper || itemTest(c, e, withDetail) || (c.cls == 0 && c.obj == QLatin1String("*"));
        if (!takes)
            continue;
        Money d = e.debit, cr = e.credit, f = e.fcy;
        // Quantity is signed like the balance, positive for a debit and negative for a credit: a
        // credit of 5 units gives -5.
        double q = !e.debit.isZero() ? e.qty : -e.qty;
        // The entry's full amount covers all its items. A column for one item, or a ledger limited
        // to an item range, must take only the share found in GLVchDetail.
        if (withDetail && ((c.cls != 0 && c.obj != QLatin1String("*")) || m_filter)) {
            if (c.cls != 0) {
                Money amt, fcy;
                double dq = 0;
                // Zeroed before the lookup so that a missing detail row leaves nothing to place
                // and the column is passed over below.
                d = cr = Money();
                q = 0;
                if (detailRow(e, c.cls, c.obj, amt, fcy, dq)) {
                    if (!e.debit.isZero())
                        d = amt, q = dq;
                    else
                        cr = amt, q = -dq;
                    f = fcy;
                }
            } else {
                // The sum over the items in range is built once per entry and goes to the first
                // account column that asks for it.
                if (!placed && !detailSummed) {
                    detailSummed = true;
                    const std::int32_t cls = m_s.itemCls;
                    QString sql = QStringLiteral("SELECT d.FObjID, d.FAmt, d.FFcyAmt, %1 FROM GLVchDetail d WHERE "
                                                 "d.FID = ? AND d.FClsID = ?")
                                      .arg(detailQtyColumn());
                    Params p = {e.fid, cls};
                    if (m_filter) {
                        sql += QStringLiteral(" AND d.FObjID BETWEEN ? AND ?");
                        p.push_back(m_low);
                        p.push_back(m_high);
                    }
                    // In a detail ledger only items that have a column of their own in this
                    // definition count towards the sum.
                    if (m_out.detailLedger) {
                        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM GLMclCol m WHERE m.FClsID = d.FClsID AND "
                                              "m.FLdgID = ? AND m.FAcctID = ? AND m.FObjID = d.FObjID)");
                        p.push_back(m_s.ldgId);
                        p.push_back(e.acct);
                    }
                    if (auto dq = m_set.prepare(sql)) {
                        dq->bindAll(p);
                        while (dq->next().valueOr(false)) {
                            const bool debit = !e.debit.isZero();
                            (debit ? sumD : sumC) += dq->getMoney(1);
                            sumF += dq->getMoney(2);
                            const double itemQty = dq->isNull(3) ? 0.0 : dq->getDouble(3);
                            sumQ += debit ? itemQty : -itemQty;
                        }
                    }
                    ClearCurrentError();
                    d = sumD, cr = sumC, f = sumF;
                    q = sumQ;
                } else {
                    d = cr = Money();
                    q = 0;
                }
            }
        }
        // A line with quantity but no amount still gets a row when the ledger shows quantities;
        // otherwise a zero amount fills nothing and opens nothing.
        if (d.isZero() && cr.isZero() && !(m_out.quantities && q != 0.0))
            continue;
        if (!m_row.open && !join) {
            m_row = Row();
            m_row.open = true;
            m_row.period = e.period;
            m_row.date = e.date;
            m_row.group = e.group;
            m_row.num = e.num;
            QString exp = e.exp;
            // The voucher's first entry is read from the table, because the account, item or other
            // conditions may have kept it out of the query. The remembered summary serves only
            // when that lookup finds nothing.
            if (exp.trimmed().isEmpty() && e.entryId != 0) {
                const Value first = m_set.scalar(QStringLiteral("SELECT FExp FROM GLVch WHERE FPeriod = ? AND FGroup = ? "
                                                                "AND FNum = ? AND FEntryID = 0"),
                                                 {e.period, e.group, e.num})
                                        .valueOr(Value());
                ClearCurrentError();
                exp = first.isMissing() ? m_voucherExp : first.toText();
            }
            m_row.exp = exp;
            m_row.cy = e.cy;
            m_row.rate = e.rate;
            m_row.cols.assign(std::size_t(n), std::nullopt);
        }
        join = true;
        // An entry of 500 may show both in a parent's column and in the sub-account's, yet it must
        // change the ledger's debit, credit and balance by 500 only once.
        if (!placed) {
            placed = true;
            m_row.debit += d;
            m_row.credit += cr;
            // The column's own share: the entry's, or with item detail
            // the detail row's (a class column) or the detail sums.
            m_row.fcy += f;
            m_periodD += d;
            m_periodC += cr;
            m_running += d - cr;
            balance(m_row);
        }
        auto& field = m_row.cols[std::size_t(k)];
        Money v = field.value_or(Money());
        // Decides whether an amount on the opposite side shows as a negative cell, with separate
        // flags for ordinary accounts, profit and loss entries and profit and loss transfers. The
        // running balance takes both sides regardless: a credit of 100 in a debit column lowers it
        // by 100 even when the cell stays 0.
        const bool neg = (!pl && m_s.showNeg[0]) || (pl && !e.transfer() && m_s.showNeg[1]) ||
                         (pl && e.transfer() && m_s.showNeg[2]);
        if (c.dir == 0) {
            c.running += d - cr;
            // Transfers are left out of the column's period total, and so of its year total, while
            // the running balance above has taken them.
            if (!e.transfer()) {
                c.period += d;
                if (pl ? m_s.sum[1] : m_s.sum[0])
                    c.period -= cr;
            }
            v += d;
            if (neg)
                v -= cr;
        } else {
            c.running += cr - d;
            if (!e.transfer()) {
                c.period += cr;
                if (((pl || cost) && m_s.sum[1]) || (!pl && m_s.sum[0]))
                    c.period -= d;
            }
            v += cr;
            if (neg)
                v -= d;
        }
        field = v;
        // Quantity and unit price, in the two columns before the amount.
        if (m_out.quantities && k >= 2 && m_out.columns[std::size_t(k - 2)].quantity &&
            m_out.columns[std::size_t(k - 1)].price) {
            Money dd = d, cc = cr;
            double qq = q;
            // Brings the signed quantity back to the figure as entered. With no amount placed, the
            // entry's own debit and credit tell the side instead.
            if (dd.isZero() && cc.isZero()) {
                dd = e.debit, cc = e.credit;
                if (!e.credit.isZero())
                    qq = -qq;
            } else if (!cc.isZero()) {
                qq = -qq;
            }
            const bool onOwn = c.dir == 0 ? !dd.isZero() : !cc.isZero();
            const bool onOther = c.dir == 0 ? !cc.isZero() : !dd.isZero();
            const Money qm = Money::fromDouble(qq).value_or(Money());
            McColumn& qc = m_out.columns[std::size_t(k - 2)];
            auto& qf = m_row.cols[std::size_t(k - 2)];
            Money qv = qf.value_or(Money());
            // A movement on the column's own side, or on neither, adds to the quantity; one on the
            // other side is taken off. Five units credited add 5 in a credit column and lower a
            // debit column's running quantity by 5.
            if (onOwn || !onOther) {
                qc.running += qm;
                if (!e.transfer())
                    qc.period += qm;
                qv += qm;
            } else {
                qc.running -= qm;
                // Profit and loss and cost accounts show the reduction in the cell, except for
                // transfers while negShow is off. Other accounts show it in cell and period only
                // under monNegShow; without it just the running quantity changes.
                if (pl || cost) {
                    if (!(e.transfer() && !m_s.negShow))
                        qv -= qm;
                    if (!e.transfer())
                        qc.period -= qm;
                } else if (m_s.monNegShow) {
                    qv -= qm;
                    qc.period -= qm;
                }
            }
            qf = qv;
            // The price is worked out from the cell totals, so in a joined row it is an average:
            // 1200 for 4 units gives 300. With a zero quantity there is nothing to divide by and
            // the price is left as it was.
            if (!qv.isZero()) {
                double price = v.toDouble() / qv.toDouble();
                if (m_s.showPlus)
                    price = std::fabs(price);
                m_row.cols[std::size_t(k - 1)] = Money::fromDouble(price).value_or(Money());
            }
        }
    }
    return {};
}

// Writes the period total, the year total and the balance row, each copied from the one before and
// then changed. The order counts: the open row goes out first, and the period sums are added to
// the year sums before the year row is made.
Result<void> Run::endPeriod(int p) {
    if (auto r = saveOpen(); !r)
        return r;
    const QDate end = m_dates->date(p, true);
    const int n = int(m_out.columns.size());
    Row t;
    t.period = p;
    t.date = end;
    t.group = t.num = t.cy = t.rate = Value::null();
    t.cols.assign(std::size_t(n), std::nullopt);
    t.exp = u(kMcPeriodTotalText);
    // Periods that are not calendar months carry their number in the text, for instance " (3)" for
    // period 3.
    if (!m_byMonth)
        t.exp += QStringLiteral(" (") + QString::number(p) + QStringLiteral(")");
    t.debit = m_periodD, t.credit = m_periodC;
    // Price columns stay empty in all total rows, since unit prices cannot be added up.
    for (int k = 0; k < n; ++k)
        if (!m_out.columns[std::size_t(k)].price)
            t.cols[std::size_t(k)] = m_out.columns[std::size_t(k)].period;
    balance(t);
    if (auto r = writeRow(t); !r)
        return r;
    m_yearD += m_periodD, m_yearC += m_periodC;
    Row y = t;
    y.exp = u(kMcYearTotalText);
    y.debit = m_yearD, y.credit = m_yearC;
    for (int k = 0; k < n; ++k) {
        McColumn& c = m_out.columns[std::size_t(k)];
        if (c.price)
            continue;
        // Starts from the movement before the first period shown, set in go(), and grows by each
        // period: 500 carried in and 300 in the period make 800. It is never reset during the run.
        c.ytd += c.period;
        y.cols[std::size_t(k)] = c.ytd;
    }
    balance(y);
    if (auto r = writeRow(y); !r)
        return r;
    Row b = t;
    b.exp = u(kMcBalanceText);
    b.debit = b.credit = Money();
    for (int k = 0; k < n; ++k)
        if (!m_out.columns[std::size_t(k)].price)
            b.cols[std::size_t(k)] = m_out.columns[std::size_t(k)].running;
    balance(b);
    // Repeats the balance in the debit or credit field of its side; a level balance leaves both at
    // zero.
    if (b.dc == u("借"))
        b.debit = b.bal;
    else if (b.dc == u("贷"))
        b.credit = b.bal;
    if (auto r = writeRow(b); !r)
        return r;
    // The carry-forward row closes the year's last period only.
    if (p == m_periods) {
        Row c = b;
        c.exp = u(kMcCarryText);
        c.date = m_dates->date(m_periods, true);
        if (auto r = writeRow(c); !r)
            return r;
    }
    return {};
}

// Runs in a fixed order: settings, item range, definition, columns with openings, the ledger's
// opening, the entry query, then the rows. Problems found before the rows return early with an
// outcome, and errors while writing are gathered in one result and reported after the progress
// display has ended.
McLedgerRun Run::go() {
    McLedgerRun& out = m_out;
    common::BeginWait();
    // Its destructor ends the wait state on every way out, including the early returns.
    struct Finish {
        ~Finish() { common::EndWait(); }
    } finish;
    m_autoBalDC = m_set.scalar(QStringLiteral("SELECT FAutoBalDC FROM GLPref")).valueOr(Value(false)).toBool();
    const db::CalendarSettings cal = db::ReadCalendarSettings(m_set);
    m_year = cal.currentYear;
    ClearCurrentError();
    m_dates.emplace(m_set, m_year);
    m_cfg = ReadLedgerRunSettings(m_set);
    // Calendar months, or the set's own periods (the calendar rows of the
    // year, whatever FPeriodsPerYear holds), as every book reads them.
    m_byMonth = m_cfg.byMonth;
    {
        int year = m_year;
        // At least one period is assumed even if the calendar has no rows, so that endPeriod() can
        // recognise the last one.
        m_periods = std::max(1, db::PeriodsInYear(m_set, year));
    }

    // The item range.
    if (m_s.itemFilter) {
        m_low = m_s.objLow.trimmed(), m_high = m_s.objHigh.trimmed();
        // Bounds entered the wrong way round are exchanged, and a lone upper bound is used for
        // both ends, which makes a range of a single item.
        if (!m_low.isEmpty() && !m_high.isEmpty() && m_low.compare(m_high) > 0)
            std::swap(m_low, m_high);
        if (m_low.isEmpty())
            m_low = m_high;
        m_filter = !m_low.isEmpty() || !m_high.isEmpty();
    }
    if (m_filter) {
        auto name = [&](const QString& code) {
            return m_set.scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"),
                                {m_s.itemCls, code});
        };
        const auto lowName = name(m_low), highName = name(m_high);
        ClearCurrentError();
        // Both ends must name existing items of the class; the names found go into the range
        // label.
        if (!lowName || lowName->isEmpty() || !highName || highName->isEmpty()) {
            out.outcome = McOutcome::BadItem;
            return out;
        }
        out.itemLabel = u("核算项目范围：") + lowName->toText() + u(" --- ") + highName->toText();
    }

    // The definition and its ledger account.
    const auto def = LoadMcDefinition(m_set, m_s.ldgId);
    if (!def) {
        out.outcome = McOutcome::NoDefinition;
        return out;
    }
    out.ledgerName = def->name;
    out.ledgerAcct = def->account;
    const AcctInfo& ledger = account(def->account);
    // The key's earlier rows are removed on this exit, because the general clearing happens only
    // later, once the insert is prepared.
    if (!ledger.found) {
        (void)m_scratch.exec(QStringLiteral("DELETE FROM GLMclData WHERE FUID = ?"), {m_key});
        common::SetStatusText(u("无效的会计科目代码：") + def->account);
        out.outcome = McOutcome::BadAccount;
        return out;
    }
    out.ledgerDebit = ledger.dc == QLatin1String("D");
    out.detailLedger = db::IsDetailAccount(m_set, def->account);
    {
        const auto v = m_set.scalar(QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT COALESCE(FClsID, 0) FROM "
                                                   "GLMclCol WHERE FLdgID = ?)"),
                                    {m_s.ldgId});
        // NULL counts as class 0 here, so an account row and items of one class give 2; a third
        // distinct class sets the flag.
        out.manyClasses = v && v->toInt() > 2;
    }

    // The columns.
    int refDir = -1;
    // An amount column that may join the ledger's opening, with its
    // year-to-date figures before the start.
    struct Contribution {
        std::size_t column;
        Money ytdDebit, ytdCredit;
    };
    std::vector<Contribution> contributing;
    auto cols = m_set.prepare(QStringLiteral("SELECT FDC, FAcctID, FClsID, FObjID, FColName FROM GLMclCol WHERE "
                                             "FLdgID = ? ORDER BY FDC, FCol"));
    if (!cols) {
        out.outcome = McOutcome::Failed;
        return out;
    }
    cols->bind(1, m_s.ldgId);
    while (cols->next().valueOr(false)) {
        McColumn c;
        c.dir = cols->getInt(0) != 0 ? 1 : 0;
        c.acct = cols->getText(1);
        c.cls = cols->isNull(2) ? 0 : std::int32_t(cols->getInt(2));
        const QString obj = cols->getText(3).trimmed();
        c.obj = obj.isEmpty() ? QStringLiteral("*") : obj;
        c.caption = cols->getText(4);
        // An item column outside the chosen range is dropped altogether, so grid columns may be
        // fewer than the definition's rows.
        if (m_filter && c.obj != QLatin1String("*") && !(c.obj.compare(m_low) >= 0 && c.obj.compare(m_high) <= 0))
            continue;
        // The column of the ledger account itself. It gets no quantity and price pair, takes no
        // entries and stays out of the ledger's opening, which is made up from the analysis
        // columns.
        const bool own = sameCode(c.acct, def->account) && c.obj == QLatin1String("*");
        auto ytdOf = [&](const McColumn& col, Money d, Money cr) {
            const Money ownSide = col.dir == 0 ? d : cr, other = col.dir == 0 ? cr : d;
            // With 900 debit and 200 credit before the start, a debit column begins its year at
            // 900 when only its own side counts, otherwise at 700.
            return m_s.ytdOwnSide ? ownSide : ownSide - other;
        };
        const AcctInfo& a = account(c.acct);
        // Quantity and price are put in directly before their amount column. entry() finds them at
        // k - 2 and k - 1 and seedPeriodOne() looks two places on, so this order must not change.
        if (a.found && m_s.quantities && a.qtyAux && !own) {
            McColumn q;
            q.acct = QStringLiteral("QtyAux");
            q.caption = u("数量");
            q.dir = c.dir;
            q.quantity = true;
            // The quantity column's account field is only a marker, so the opening is looked up
            // through a copy of the amount column, which has the real account and item.
            McColumn forOpening = c;
            Money open, d, cr;
            beginValue(forOpening, true, open, d, cr);
            q.opening = q.running = open;
            q.ytd = ytdOf(q, d, cr);
            McColumn p;
            p.acct = QStringLiteral("QtyAux");
            p.caption = u("单价");
            p.dir = c.dir;
            p.price = true;
            out.quantities = true;
            out.columns.push_back(q);
            out.columns.push_back(p);
        }
        Money open, d, cr;
        beginValue(c, false, open, d, cr);
        c.opening = c.running = open;
        c.ytd = ytdOf(c, d, cr);
        // The size is read before the push below and is therefore the index this column is about
        // to get.
        if (own)
            out.ownColumn = int(out.columns.size());
        else
            contributing.push_back({out.columns.size(), d, cr});
        out.columns.push_back(c);
    }
    // The ledger's opening: the amount columns but its own, each account's
    // or item's balance once however many columns show it (a parent's
    // column and its sub-account's, one account on both sides), as every
    // entry counts once in the ledger's balance.  A detail ledger takes the
    // items of one class.
    m_openSign.assign(out.columns.size(), 0);
    {
        // True when the balance of column c is already contained in column o: an account column
        // contains its sub-accounts and their items, an item column only the same item of the same
        // account.
        auto covers = [](const McColumn& o, const McColumn& c) {
            if (o.cls == 0 && o.obj == QLatin1String("*"))
                return sameCode(c.acct, o.acct) || db::IsUnderAccount(c.acct, o.acct);
            return sameCode(c.acct, o.acct) && o.cls == c.cls && o.obj == c.obj;
        };
        std::vector<Contribution> kept;
        for (std::size_t i = 0; i < contributing.size(); ++i) {
            const McColumn& c = out.columns[contributing[i].column];
            // For a detail ledger the first column kept fixes the class, and columns of other
            // classes are left out, since each class splits the same balance again.
            if (out.detailLedger && !kept.empty() && c.cls != out.columns[kept.front().column].cls)
                continue;
            bool covered = false;
            for (std::size_t j = 0; j < contributing.size() && !covered; ++j) {
                if (j == i)
                    continue;
                const McColumn& o = out.columns[contributing[j].column];
                if (out.detailLedger && o.cls != c.cls)
                    continue;
                // When two columns cover each other, as one account on both sides does, the
                // earlier one stays. A parent's column next to its sub-account's covers it one way
                // only, so the sub-account is left out wherever it stands.
                covered = covers(o, c) && (!covers(c, o) || j < i);
            }
            if (!covered)
                kept.push_back(contributing[i]);
        }
        for (const Contribution& k : kept) {
            const McColumn& c = out.columns[k.column];
            if (refDir < 0)
                refDir = c.dir;
            // The first kept column sets the direction and the others are added or taken off
            // against it. A debit opening of 1000 and a credit opening of 300 give 700.
            const int sign = c.dir == refDir ? 1 : -1;
            m_openSign[k.column] = sign;
            // A column's opening stands in its own direction; its debits
            // and credits of the year are the account's, on either side.
            m_openBal += sign > 0 ? c.opening : -c.opening;
            m_openYtdD += k.ytdDebit, m_openYtdC += k.ytdCredit;
        }
    }
    // Brings the sum into the ledger's own direction. A debit opening of 400 on a credit ledger
    // becomes -400 here, and the opening row turns it back to 400 debit-positive for m_running.
    if ((refDir < 0 ? 0 : refDir) != (out.ledgerDebit ? 0 : 1))
        m_openBal = -m_openBal;
    for (const McColumn& c : out.columns)
        if (c.dir == 0)
            ++out.debitColumns;
    if (out.columns.empty()) {
        out.outcome = McOutcome::NoColumns;
        return out;
    }
    // Quantity and price columns count as well, so the test can only come after they are added: 70
    // accounts with quantities make 210 columns.
    if (int(out.columns.size()) > kMcScratchColumns) {
        common::ShowInfo(common::WrapText(u(kMcTooManyText), 34));
        out.outcome = McOutcome::TooManyColumns;
        return out;
    }

    // The entries.
    basedata::BoundSql q;
    // The voucher groups are joined from the left so that an entry whose group has no row there is
    // kept. The order of this list is the column numbering the reader below relies on.
    AppendSql(q, QStringLiteral("SELECT GLVch.FID, GLVch.FPeriod, GLVch.FDate, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID, "
                                "GLVch.FExp, GLVch.FAcctID, GLVch.FCustID, GLVch.FDeptID, GLVch.FEmplID, GLVch.FClsID, "
                                "GLVch.FObjID, GLVch.FCyID, GLVch.FExchRate, GLVch.FDebit, GLVch.FCredit, GLVch.FFcyAmt, "
                                "GLVch.FQty, GLVch.FModule FROM GLVch LEFT JOIN GLVchGroup ON GLVchGroup.FGroup = "
                                "GLVch.FGroup WHERE NOT COALESCE(GLVch.FDeleted, 0)"));
    if (!m_s.includeUnposted)
        AppendSql(q, QStringLiteral(" AND COALESCE(GLVch.FPosted, 0) <> 0"));
    // The period bounds: the whole range for the count, one period at a
    // time for the rows.
    const std::size_t periodSlot = q.params.size();
    AppendSql(q, QStringLiteral(" AND GLVch.FPeriod >= ? AND GLVch.FPeriod <= ?"), {m_s.startPeriod, m_s.endPeriod});
    if (m_s.cyMode != 3)
        AppendSql(q, QStringLiteral(" AND GLVch.FCyID = ?"), {m_s.cyCode});
    if (out.detailLedger) {
        AppendSql(q, QStringLiteral(" AND GLVch.FAcctID = ?"), {def->account});
    } else {
        // Sub-accounts reached through several columns are bound once, compared without regard to
        // case.
        std::set<QString> seen;
        Params codes;
        for (const McColumn& c : out.columns) {
            if (!c.amount())
                continue;
            for (const QString& d : detailAccountsUnder(c.acct))
                if (seen.insert(d.toUpper()).second)
                    codes.push_back(d);
        }
        if (!codes.empty()) {
            QString marks;
            for (std::size_t i = 0; i < codes.size(); ++i)
                marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
            AppendSql(q, QStringLiteral(" AND GLVch.FAcctID IN (") + marks + QStringLiteral(")"), codes);
        }
    }
    if (m_filter) {
        QString column, filled;
        switch (m_s.itemCls) {
        case 1: column = QStringLiteral("GLVch.FCustID"); break;
        case 2: column = QStringLiteral("GLVch.FDeptID"); break;
        case 3: column = QStringLiteral("GLVch.FEmplID"); break;
        default: column = QStringLiteral("GLVch.FObjID"); break;
        }
        basedata::BoundSql c;
        if (m_s.itemCls >= 1 && m_s.itemCls <= 3)
            AppendSql(c, QStringLiteral(" AND %1 IS NOT NULL AND %1 <> ''").arg(column));
        else
            AppendSql(c, QStringLiteral(" AND COALESCE(GLVch.FClsID, 0) = ?"), {m_s.itemCls});
        if (!m_low.isEmpty())
            AppendSql(c, QStringLiteral(" AND COALESCE(%1, '*') >= ?").arg(column), {m_low});
        if (!m_high.isEmpty())
            AppendSql(c, QStringLiteral(" AND COALESCE(%1, '*') <= ?").arg(column), {m_high});
        // The item condition applies to entries of other modules only. GL entries may keep their
        // items in GLVchDetail, so they are all read and judged in entry().
        AppendSql(q, QStringLiteral(" AND ((COALESCE(GLVch.FModule, '') <> 'GL'"));
        AppendSql(q, c);
        AppendSql(q, QStringLiteral(") OR COALESCE(GLVch.FModule, '') = 'GL')"));
    }
    AppendSql(q, m_s.condition);
    // Entries by period first, then the set's entry order.
    static const char* const orders[] = {
        "GLVch.FDate, GLVchGroup.FOrder, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID",
        "GLVch.FDate, GLVch.FSerialNum, GLVchGroup.FOrder, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID",
        "GLVchGroup.FOrder, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID, GLVch.FDate",
        "GLVchGroup.FOrder, GLVch.FGroup, GLVch.FNum, GLVch.FEntryID, GLVch.FSerialNum, GLVch.FDate",
    };
    // The progress counts the entries without sorting them.
    basedata::BoundSql counted;
    counted.sql = QStringLiteral("SELECT count(*) FROM (") + q.sql + QStringLiteral(")");
    // Copied while the bounds still span the whole range; the period loop changes q.params
    // afterwards, and the count must not follow.
    counted.params = q.params;
    // The entries are read period by period, so that the sort holds one
    // period's entries and not the whole range's.
    AppendSql(q, QStringLiteral(" ORDER BY ") + QString::fromLatin1(orders[m_cfg.sort - 1]));
    auto entries = m_set.prepare(q.sql);
    if (!entries) {
        common::ReportError(entries.error().text);
        out.outcome = McOutcome::Failed;
        return out;
    }

    // The rows.
    const int n = int(out.columns.size());
    // The column check above keeps n within the scratch table's width, so each FCol name built
    // here exists.
    QString cols1, marks;
    for (int k = 1; k <= n; ++k) {
        cols1 += QStringLiteral(", FCol%1").arg(k);
        marks += QStringLiteral(", ?");
    }
    auto insert = m_scratch.prepare(QStringLiteral("INSERT INTO GLMclData (FUID, FRID, FPeriod, FDate, FGroup, FNum, FExp, "
                                                   "FCyID, FExchrate, FDebit, FCredit, FFcyAmt, FDC, FBal%1) VALUES (?, ?, "
                                                   "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?%2)")
                                        .arg(cols1, marks));
    if (!insert) {
        common::ReportError(insert.error().text);
        out.outcome = McOutcome::Failed;
        return out;
    }
    m_insert = std::move(*insert);
    // The key's earlier rows go before the run's transaction begins, so
    // that the memory journal never holds a copy of them.
    if (auto cleared = db::DeleteKeyRows(m_scratch, QStringLiteral("GLMclData"), m_key); !cleared) {
        common::ReportError(cleared.error().text);
        out.outcome = McOutcome::Failed;
        return out;
    }
    WriteTransaction tx(m_scratch);
    // A transaction that fails to begin becomes the run's first error: the later steps all test r,
    // so nothing is written and the error is reported at the end.
    Result<void> r = tx.active() ? Result<void>() : Result<void>(tx.beginError());
    const std::int32_t count = std::int32_t(m_set.scalar(counted.sql, counted.params).valueOr(Value(0)).toInt());
    common::BeginProgress(u("生成多栏式明细账(按ESC取消)..."), 0, count > 0 ? count : 2);
    // The opening row.
    if (r) {
        Row o;
        o.period = m_s.startPeriod;
        o.date = m_dates->date(m_s.startPeriod, false);
        o.group = o.num = o.cy = o.rate = Value::null();
        o.exp = u(m_s.startPeriod == 1 ? kMcCarriedInText : kMcOpeningText);
        o.cols.assign(std::size_t(n), std::nullopt);
        for (int k = 0; k < n; ++k)
            o.cols[std::size_t(k)] = out.columns[std::size_t(k)].price ? Money() : out.columns[std::size_t(k)].opening;
        // The opening states its balance as every later row does: level,
        // or on the side 余额方向按正负 or the ledger's direction gives.
        m_running = out.ledgerDebit ? m_openBal : -m_openBal;
        balance(o);
        r = writeRow(o);
        // The year sums start with the movement before the first period shown, so the year total
        // rows cover the whole year even when the range starts later.
        m_yearD = m_openYtdD, m_yearC = m_openYtdC;
    }
    Entry e;
    bool have = false, escaped = false;
    std::int32_t progress = 0;
    // Moves to the next entry and copies it into e. At the end of the period have turns false and
    // e is left alone; an error is returned and stops the run.
    auto next = [&]() -> Result<void> {
        auto more = entries->next();
        if (!more)
            return more.error();
        have = *more;
        if (!have)
            return {};
        const Query& x = *entries;
        e = Entry();
        ReadColumns(x, 0, e.fid, e.period, e.date, e.group, e.num, e.entryId, e.exp, e.acct);
        e.cust = x.getText(8).trimmed();
        e.dept = x.getText(9).trimmed();
        e.empl = x.getText(10).trimmed();
        e.cls = x.isNull(11) ? 0 : std::int32_t(x.getInt(11));
        // A NULL item is read as "*", the same sign the columns and balances use for no particular
        // item.
        e.obj = x.isNull(12) ? QStringLiteral("*") : x.getText(12);
        e.cy = x.getText(13);
        e.rate = x.value(14);
        ReadColumns(x, 15, e.debit, e.credit, e.fcy);
        e.qty = x.isNull(18) ? 0.0 : x.getDouble(18);
        e.module = x.getText(19).trimmed();
        return {};
    };
    for (int p = m_s.startPeriod; r && p <= m_s.endPeriod; ++p) {
        m_periodD = m_periodC = Money();
        for (McColumn& c : out.columns)
            c.period = Money();
        // Must come after the period sums are cleared and before the first entry, as it adds to
        // those same sums.
        if (m_cfg.periodOneRule && p == 1)
            seedPeriodOne();
        // After ESC no further entries are read, but the loop goes on, so the remaining periods
        // still get their total rows from the figures reached so far.
        if (!escaped) {
            q.params[periodSlot] = q.params[periodSlot + 1] = p;
            entries->reset();
            entries->bindAll(q.params);
            r = next();
        }
        while (r && have && !escaped) {
            r = entry(e);
            if (!r)
                break;
            r = next();
            common::SetProgress(++progress);
            if (common::EscapePressed())
                escaped = true;
        }
        entries->reset();
        if (r)
            r = endPeriod(p);
    }
    // An error from the rows is kept over one from the commit, so the first cause is what gets
    // reported.
    if (auto c = tx.commit(); r && !c)
        r = c;
    common::EndProgress();
    if (!r) {
        common::ReportError(r.error().text);
        out.outcome = McOutcome::Failed;
        return out;
    }
    out.rows = m_rid;
    // A cancelled run keeps its rows and their count; only the outcome tells it from a complete
    // one.
    out.outcome = escaped ? McOutcome::Cancelled : McOutcome::Built;
    return out;
}

}  // namespace

// The table is made with its full width at once, and a run fills only the first columns it needs.
// The key (FUID, FRID) lets several windows keep their rows side by side.
std::vector<db::TableDdl> MultiColumnScratchTables() {
    QString cols;
    for (int i = 1; i <= kMcScratchColumns; ++i)
        cols += QStringLiteral(", FCol%1 MONEY").arg(i);
    return {{QStringLiteral("GLMclData"),
             QStringLiteral("CREATE TABLE GLMclData (FUID INTEGER NOT NULL, FRID INTEGER NOT NULL, FPeriod SMALLINT, "
                            "FDate DATE, FGroup TEXT(8), FNum SMALLINT, FExp TEXT(120), FCyID TEXT(6), FExchrate DOUBLE, "
                            "FDebit MONEY, FCredit MONEY, FFcyAmt MONEY, FDC TEXT(2), FBal MONEY%1, "
                            "CONSTRAINT PrimaryKey PRIMARY KEY (FUID, FRID))")
                 .arg(cols)}};
}

// Each call works on a fresh Run, so nothing from an earlier build, neither caches nor totals,
// reaches the next one.
McLedgerRun McLedgerGenerator::run(const McLedgerSettings& settings) {
    Run r(m_set, m_scratch, m_key, settings);
    return r.go();
}

}  // namespace qb::books
