/*
 * Merges postings from two tables of the source set, GLVch and, where it exists, GLTrans, into one
 * list of rows with running balances. Both are read into ReadRow and sorted by before; a last walk
 * then fills blank summaries, carries balances along each run and makes keys unique. That walk
 * relies on the sort, because sameRun is asked only about the row just before. WriteOpenItems
 * takes the finished list as it stands and computes nothing.
 */
#include "exchange/open_items_import.h"

#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <tuple>

namespace qb::exchange {

namespace {

// Null and blank codes both become "*", so a missing code gives the same key from either table and
// its rows fall into one run.
QString codeOrStar(const Query& q, int col) {
    const QString t = q.isNull(col) ? QString() : q.getText(col).trimmed();
    return t.isEmpty() ? QStringLiteral("*") : t;
}

// Holds what the sort and the summary lookup need besides the row itself. Rows from GLTrans leave
// group, number, entry and period at their defaults.
struct ReadRow {
    OpenItemRow row;
    QString group;
    int number = 0, entry = 0, period = 0;
    bool fromVoucher = false;
};

int compareText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }

// Item key, business number, date, serial, group, number, entry.
bool before(const ReadRow& x, const ReadRow& y) {
    const OpenItemRow &a = x.row, &b = y.row;
    for (auto [l, r] : {std::pair{&a.acct, &b.acct}}) {
        if (int c = compareText(*l, *r))
            return c < 0;
    }
    if (a.cls != b.cls)
        return a.cls < b.cls;
    for (auto [l, r] : {std::pair{&a.obj, &b.obj}, std::pair{&a.cust, &b.cust}, std::pair{&a.dept, &b.dept},
                        std::pair{&a.empl, &b.empl}, std::pair{&a.cy, &b.cy}, std::pair{&a.transId, &b.transId}}) {
        if (int c = compareText(*l, *r))
            return c < 0;
    }
    if (a.date != b.date)
        return a.date < b.date;
    if (a.serial != b.serial)
        return a.serial < b.serial;
    if (int c = compareText(x.group, y.group))
        return c < 0;
    return std::tie(x.number, x.entry) < std::tie(y.number, y.entry);
}

// Compares the leading fields of the order used by before, without date and serial. A key field
// added to one must go into the other, or a run could be split and its balance would start again.
bool sameRun(const OpenItemRow& a, const OpenItemRow& b) {
    return compareText(a.acct, b.acct) == 0 && a.cls == b.cls && compareText(a.obj, b.obj) == 0 &&
           compareText(a.cust, b.cust) == 0 && compareText(a.dept, b.dept) == 0 &&
           compareText(a.empl, b.empl) == 0 && compareText(a.cy, b.cy) == 0 &&
           compareText(a.transId, b.transId) == 0;
}

// The separator keeps neighbouring fields apart: without it "1" and "23" would give the same text
// as "12" and "3". Upper case matches the case-blind comparison of the sort.
QString fullKey(const OpenItemRow& r) {
    const QChar s(0x1f);
    return (r.acct + s + QString::number(r.cls) + s + r.obj + s + r.cust + s + r.dept + s + r.empl + s + r.cy + s +
            r.transId + s + r.date.toString(Qt::ISODate) + s + QString::number(r.serial))
        .toUpper();
}

}  // namespace

Result<std::vector<OpenItemRow>> ReadSourceOpenItems(Db& source, const QDate& cutoff, const QString& baseCy,
                                                     const SourceAmounts& amounts) {
    std::vector<ReadRow> read;
    // FCustID stands for all three item columns. Without it three NULLs take their places, so the
    // later column numbers stay valid and the codes become "*".
    const bool items = source.columnExists(QStringLiteral("GLVch"), QStringLiteral("FCustID"));
    const QString itemCols = items ? QStringLiteral("v.FCustID, v.FDeptID, v.FEmplID") : QStringLiteral("NULL, NULL, NULL");
    auto v = source.prepare(
        QStringLiteral("SELECT v.FAcctID, coalesce(v.FClsID, 0), v.FObjID, %1, v.FCyID, v.FTransID, v.FDate, "
                       "coalesce(v.FSerialNum, 0), v.FGroup, v.FNum, v.FEntryID, v.FExp, v.FDebit, v.FCredit, "
                       "v.FFcyAmt, v.FPeriod FROM GLVch v JOIN GLAcct a ON a.FAcctID = v.FAcctID "
                       "WHERE coalesce(a.FTrans, 0) <> 0 AND date(v.FDate) < date(?) AND coalesce(v.FDeleted, 0) = 0")
            .arg(itemCols));
    if (!v)
        return v.error();
    // The cutoff is exclusive: with 1 March, an entry of 28 February is taken and one of 1 March
    // is not.
    v->bind(1, cutoff);
    auto walked = v->forEach([&] {
        ReadRow r;
        r.fromVoucher = true;
        r.row.acct = v->getText(0).trimmed();
        r.row.cls = int(v->getInt(1));
        r.row.obj = codeOrStar(*v, 2);
        r.row.cust = codeOrStar(*v, 3);
        r.row.dept = codeOrStar(*v, 4);
        r.row.empl = codeOrStar(*v, 5);
        r.row.cy = v->getText(6).trimmed();
        r.row.transId = codeOrStar(*v, 7);
        r.row.date = v->getDate(8);
        r.row.serial = int(v->getInt(9));
        ReadColumns(*v, 10, r.group, r.number, r.entry);
        r.row.exp = v->getText(13);
        r.period = int(v->getInt(17));
        const QString where = QStringLiteral("第%1期凭证“%2字%3号”第%4条分录")
                                  .arg(r.period)
                                  .arg(r.group)
                                  .arg(r.number)
                                  .arg(r.entry + 1);
        const Money debit = amounts.read(v->value(14), where, "GLVch.FDebit");
        const Money credit = amounts.read(v->value(15), where, "GLVch.FCredit");
        const Money fcy = amounts.read(v->value(16), where, "GLVch.FFcyAmt");
        // A base currency entry keeps both its amounts. Otherwise the foreign amount goes to the
        // side that holds a base amount, debit first: a debit of 700 with a foreign amount of 100
        // gives debit 100 and credit 0.
        if (r.row.cy.compare(baseCy, Qt::CaseInsensitive) == 0) {
            r.row.debit = debit;
            r.row.credit = credit;
        } else {
            r.row.debit = !debit.isZero() ? fcy : Money();
            r.row.credit = debit.isZero() && !credit.isZero() ? fcy : Money();
        }
        // This is the entry's own movement. It stands only if the row opens a run; otherwise the
        // last loop replaces it.
        r.row.bal = amounts.kept(r.row.debit - r.row.credit, where, "余额");
        read.push_back(std::move(r));
    });
    if (!walked)
        return walked.error();
    if (source.tableExists(QStringLiteral("GLTrans"))) {
        auto t = source.prepare(
            QStringLiteral("SELECT t.FAcctID, coalesce(t.FClsID, 0), t.FObjID, t.FCustID, t.FDeptID, t.FEmplID, t.FCyID, "
                           "t.FTransID, t.FDate, coalesce(t.FSerialNum, 0), t.FExp, t.FDebit, t.FCredit, t.FBal "
                           "FROM GLTrans t JOIN GLAcct a ON a.FAcctID = t.FAcctID "
                           "WHERE coalesce(a.FTrans, 0) <> 0 AND date(t.FDate) < date(?)"));
        if (!t)
            return t.error();
        t->bind(1, cutoff);
        auto w = t->forEach([&] {
            ReadRow r;
            r.row.acct = t->getText(0).trimmed();
            r.row.cls = int(t->getInt(1));
            r.row.obj = codeOrStar(*t, 2);
            r.row.cust = codeOrStar(*t, 3);
            r.row.dept = codeOrStar(*t, 4);
            r.row.empl = codeOrStar(*t, 5);
            r.row.cy = t->getText(6).trimmed();
            r.row.transId = codeOrStar(*t, 7);
            ReadColumns(*t, 8, r.row.date, r.row.serial, r.row.exp);
            const QString where = QStringLiteral("科目“%1”往来业务“%2”的初始往来").arg(r.row.acct, r.row.transId);
            r.row.debit = amounts.read(t->value(11), where, "GLTrans.FDebit");
            r.row.credit = amounts.read(t->value(12), where, "GLTrans.FCredit");
            // The stored balance is taken as it is. When this row opens a run, the balances after
            // it build on that figure, not on debit less credit.
            r.row.bal = amounts.read(t->value(13), where, "GLTrans.FBal");
            read.push_back(std::move(r));
        });
        if (!w)
            return w.error();
    }
    std::stable_sort(read.begin(), read.end(), before);

    // A blank summary of a voucher entry: the first one given on the
    // voucher up to that entry.
    auto summary = source.prepare(QStringLiteral("SELECT FExp FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                                                 "AND FEntryID <= ? AND trim(coalesce(FExp, '')) <> '' "
                                                 "ORDER BY FEntryID LIMIT 1"));
    if (!summary)
        return summary.error();
    std::vector<OpenItemRow> out;
    out.reserve(read.size());
    QSet<QString> taken;
    for (std::size_t i = 0; i < read.size(); ++i) {
        OpenItemRow row = read[i].row;
        if (row.exp.trimmed().isEmpty()) {
            row.exp.clear();
            if (read[i].fromVoucher) {
                summary->reset();
                summary->bindAll({read[i].period, read[i].group, read[i].number, read[i].entry});
                auto found = summary->next();
                if (!found)
                    return found.error();
                // The lowest entry wins: if entries 0 and 1 have text and entry 2 is blank, entry
                // 2 takes that of entry 0. With none found the summary stays empty.
                if (*found)
                    row.exp = summary->getText(0);
            }
        }
        // The first row of a run keeps the balance it was read with. From 100, a credit of 30
        // gives 70 and a following debit of 50 gives 120. Rows are copied out of read, not moved,
        // so the previous one is still whole.
        if (i > 0 && sameRun(read[i - 1].row, row))
            row.bal = amounts.kept(out.back().bal + row.debit - row.credit,
                                   QStringLiteral("科目“%1”往来业务“%2”").arg(row.acct, row.transId), "余额");
        // Rows sharing a full key are told apart by serial: three with 0, 0 and 1 come out as 0, 1
        // and 2. The third moves too, because its number was just used; the sorted order is kept.
        while (taken.contains(fullKey(row)))
            ++row.serial;
        taken.insert(fullKey(row));
        out.push_back(std::move(row));
    }
    return out;
}

// Serials were made unique among the given rows alone; rows already in GLTrans are neither looked
// at nor removed here. The first failing insert ends the loop with earlier rows written, so the
// caller must roll back.
Result<void> WriteOpenItems(Db& target, const std::vector<OpenItemRow>& rows) {
    auto ins = target.prepare(QStringLiteral(
        "INSERT INTO GLTrans (FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, FDate, FSerialNum, "
        "FExp, FDebit, FCredit, FBal, FDue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"));
    if (!ins)
        return ins.error();
    for (const OpenItemRow& r : rows) {
        ins->reset();
        ins->bindAll({r.acct, r.cls, r.obj, r.cust, r.dept, r.empl, r.cy, r.transId, r.date, r.serial, r.exp, r.debit,
                      r.credit, r.bal});
        if (auto e = ins->exec(); !e)
            return e.error();
    }
    return {};
}

}  // namespace qb::exchange
