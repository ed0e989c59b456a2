/*
 * Builds the open items of one account and currency as a list of row ids and turns each record
 * into grid text. refresh() stores the filter, then either takes ids straight from GLTrans
 * (opening mode) or merges GLVch and GLTrans lines into GLShowTrans with running balances and
 * optional sum rows. Both paths fill m_rows, and record() looks at the stored filter to know which
 * table and database those ids belong to, so the two must change together. cells() reads a record,
 * gets its mark from mark() and formats the texts in heading order.
 */
#include "contacts/openitems/open_item_list.h"

#include "contacts/openitems/open_item_tables.h"
#include "contacts/openitems/show_trans_writer.h"
#include "db/lookups.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// buildEnabled() applies an item condition only when at least one of the four codes passes this
// test.
bool given(const QString& code) {
    return !code.isEmpty() && code != QLatin1String("*");
}

QString number(Money m) {
    return m.toString(4);
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
QString doubleText(double d) {
    return QString::number(d, 'g', 15);
}

}  // namespace

// Queries prepared on first use and kept across refreshes, since their SQL does not depend on the
// filter. showRow reads the scratch database; the other three read the main one.
struct OpenItemList::Statements {
    std::optional<Query> showRow, transRow, vchDue, transDue;
};

QString ClassCaptionOf(Db& db, const QString& acct) {
    auto cls = db.scalar(QStringLiteral("SELECT FClsID FROM GLAcct WHERE FAcctID = ?"), {acct.trimmed()});
    // A missing account, a Null or a non-numeric class all count as class 0 and so end at the
    // fixed caption.
    const std::int32_t id = cls && cls->isNumeric() ? std::int32_t(cls->toInt()) : 0;
    if (id > 3)
        return db::GetItemClassName(db, id);
    return u("新类别代码");
}

QString OpenItemListHeading(const QString& classCaption) {
    // The order must match cells(): nine captions, the class caption as the tenth, then eight
    // more, each closed by a bar.
    return u("期间|凭证字|凭证号|分录号|核销|业务编号|往来单位代码|部门代码|职员代码|") + classCaption +
           u("|日期|序号|摘要|借方|贷方|余额(贷：-)|数量|单价|");
}

OpenItemList::OpenItemList(Db& db, Db& temp, std::int32_t key)
    : m_db(db), m_temp(temp), m_key(key), m_periods(db), m_st(std::make_unique<Statements>()) {}

// Defined here because the unique_ptr can only delete Statements where that type is complete.
OpenItemList::~OpenItemList() = default;

Result<void> OpenItemList::refresh(const OpenItemListFilter& filter) {
    m_filter = filter;
    m_rows.clear();
    return filter.opening ? buildOpening() : buildEnabled();
}

Result<void> OpenItemList::buildOpening() {
    // Only ids are collected, and nothing is copied to the scratch table. A Null FDue counts as
    // not written off.
    auto q = m_db.prepare(QStringLiteral("SELECT rowid FROM GLTrans WHERE FAcctID = ? AND FCyID = ? COLLATE NOCASE%1 "
                                         "ORDER BY FTransID, FDate, FSerialNum")
                              .arg(m_filter.includeDue ? QString() : QStringLiteral(" AND COALESCE(FDue, 0) = 0")));
    if (!q)
        return q.error();
    q->bindAll({m_filter.acct, m_filter.cy});
    return q->forEach([&] { m_rows.push_back(q->getInt(0)); });
}

Result<void> OpenItemList::buildEnabled() {
    const OpenItemListFilter& f = m_filter;
    WriteTransaction tx(m_temp);
    if (!tx.active())
        return tx.beginError();
    DeleteScratchRows(m_temp, m_key);

    // The condition on one source table (alias a).
    auto where = [&f](const char* a) {
        const QString al = QLatin1String(a);
        auto col = [&al](const char* c) -> QString { return al + QLatin1Char('.') + QLatin1String(c); };
        QString w = QStringLiteral(" WHERE %1 = :acct").arg(col("FAcctID"));
        // The chosen class decides which single code is compared; the other codes only help to
        // open this block. With classId 1, cust "*" and dept "D1", the condition becomes customer
        // = '*', and the department is not tested. Class 0 adds no item condition at all.
        if (given(f.obj) || given(f.cust) || given(f.dept) || given(f.empl)) {
            if (f.classId == 1 && !f.cust.isEmpty())
                w += QStringLiteral(" AND %1 = :cust COLLATE NOCASE").arg(StarSql(col("FCustID")));
            else if (f.classId == 2 && !f.dept.isEmpty())
                w += QStringLiteral(" AND %1 = :dept COLLATE NOCASE").arg(StarSql(col("FDeptID")));
            else if (f.classId == 3 && !f.empl.isEmpty())
                w += QStringLiteral(" AND %1 = :empl COLLATE NOCASE").arg(StarSql(col("FEmplID")));
            else if (f.classId > 3)
                w += QStringLiteral(" AND %1 = :cls AND %2 = :obj COLLATE NOCASE")
                         .arg(ZeroSql(col("FClsID")), StarSql(col("FObjID")));
        }
        w += QStringLiteral(" AND %1 = :cy COLLATE NOCASE").arg(col("FCyID"));
        if (!f.includeDue)
            w += QStringLiteral(" AND COALESCE(%1, 0) = 0").arg(col("FDue"));
        // Only voucher lines can belong to the voucher being edited, so the opening rows (alias t)
        // never get this condition or its parameters.
        if (f.skipNum != 0 && al == QLatin1String("v"))
            w += QStringLiteral(" AND NOT (v.FPeriod = :skipPeriod AND v.FGroup = :skipGroup AND v.FNum = :skipNum)");
        return w;
    };
    auto keys = [](const char* a) {
        const QString al = QLatin1String(a);
        auto col = [&al](const char* c) -> QString { return al + QLatin1Char('.') + QLatin1String(c); };
        return QStringLiteral("%1, %2, %3, %4, %5, %6, COALESCE(%7, '')")
            .arg(col("FAcctID"), ZeroSql(col("FClsID")), StarSql(col("FObjID")), StarSql(col("FCustID")),
                 StarSql(col("FDeptID")), StarSql(col("FEmplID")), col("FCyID"));
    };
    // Both halves must select the same 18 columns in the same order, because the walk reads them
    // by position and ORDER BY names them by number. The numbers count from 1 while getText()
    // counts from 0: sort column 9 is the business number, read as column 8. Quantity, column 8,
    // takes no part in the sort. The last column is 0 for a voucher line and 1 for an opening row.
    // The first arg() call fills %1 to %9, the second %10 and %11.
    const QString sql =
        QStringLiteral("SELECT %1, COALESCE(v.FQty, 0), %2, v.FDate, v.FSerialNum, COALESCE(v.FGroup, ''), "
                       "COALESCE(v.FNum, 0), COALESCE(v.FEntryID, 0), v.FExp, %3, %4, 0 FROM GLVch v%5%6 "
                       "AND COALESCE(v.FDeleted, 0) = 0 "
                       "UNION ALL SELECT %7, COALESCE(t.FQty, 0), %8, t.FDate, t.FSerialNum, '', 0, 0, t.FExp, "
                       "%10, %11, 1 FROM GLTrans t%9 "
                       "ORDER BY 1 COLLATE NOCASE, 2, 3 COLLATE NOCASE, 4 COLLATE NOCASE, 5 COLLATE NOCASE, "
                       "6 COLLATE NOCASE, 7 COLLATE NOCASE, 9 COLLATE NOCASE, 10, 11, 12, 13, 14")
            .arg(keys("v"), StarSql(QStringLiteral("v.FTransID")), ItemDebitSql(QStringLiteral("v")),
                 ItemCreditSql(QStringLiteral("v")), where("v"),
                 f.writeOff ? QStringLiteral(" AND COALESCE(v.FPosted, 0) <> 0") : QString(), keys("t"),
                 StarSql(QStringLiteral("t.FTransID")), where("t"))
            .arg(OpeningDebitSql(QStringLiteral("t")), OpeningCreditSql(QStringLiteral("t")));
    auto q = m_db.prepare(sql);
    if (!q)
        return q.error();
    q->bind(QStringLiteral(":acct"), f.acct);
    q->bind(QStringLiteral(":cy"), f.cy);
    q->bind(QStringLiteral(":base"), BaseCurrencyOf(m_db));
    // From here on the tests repeat those that built the SQL, so that a parameter is bound exactly
    // when the text contains it. A change to one side needs the same change on the other.
    if (f.skipNum != 0) {
        q->bind(QStringLiteral(":skipPeriod"), f.skipPeriod);
        q->bind(QStringLiteral(":skipGroup"), f.skipGroup);
        q->bind(QStringLiteral(":skipNum"), f.skipNum);
    }
    if (given(f.obj) || given(f.cust) || given(f.dept) || given(f.empl)) {
        if (f.classId == 1 && !f.cust.isEmpty())
            q->bind(QStringLiteral(":cust"), f.cust);
        else if (f.classId == 2 && !f.dept.isEmpty())
            q->bind(QStringLiteral(":dept"), f.dept);
        else if (f.classId == 3 && !f.empl.isEmpty())
            q->bind(QStringLiteral(":empl"), f.empl);
        else if (f.classId > 3) {
            q->bind(QStringLiteral(":cls"), f.classId);
            q->bind(QStringLiteral(":obj"), f.obj);
        }
    }
    // Descending order makes the nearest entry at or before the line come first. With entry 1 "A",
    // entry 2 "B" and entry 3 blank, entry 3 shows "B".
    auto summary = m_db.prepare(QStringLiteral("SELECT FExp FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                                               "AND FEntryID <= ? ORDER BY FEntryID DESC"));
    if (!summary)
        return summary.error();

    ShowTransWriter writer(m_temp, m_key);
    ShowTransRow prev;
    bool first = true;
    Money groupDebit, groupCredit, totalDebit, totalCredit;
    std::int32_t row = 0;
    Result<void> failed;
    // The first error sticks and turns later calls into no-ops. The id is taken directly after its
    // own insert, before another row can replace it, which keeps m_rows in the order written.
    auto write = [&](const ShowTransRow& r) {
        if (failed.ok())
            failed = writer.write(r);
        if (failed.ok())
            m_rows.push_back(m_temp.lastInsertId());
    };
    // The emptied customer code keeps a sum row apart from the next line, which has the same FRow
    // and may have the same key; the primary key would otherwise clash. transId stays unset and is
    // stored as Null, which is how record() recognizes a sum row.
    auto sumRow = [&](const ShowTransRow& like, std::int32_t at, const char* caption, Money debit, Money credit) {
        ShowTransRow s;
        s.key = like.key;
        s.key.cust = QString();
        s.row = at;
        s.exp = u(caption);
        s.debit = debit;
        s.credit = credit;
        s.bal = debit - credit;
        return s;
    };
    auto walked = q->forEach([&] {
        if (!failed.ok())
            return;
        ShowTransRow r;
        r.key.acct = q->getText(0);
        r.key.cls = std::int32_t(q->getInt(1));
        ReadColumns(*q, 2, r.key.obj, r.key.cust, r.key.dept, r.key.empl, r.key.cy);
        r.qty = q->getDouble(7);
        r.transId = q->getText(8);
        r.date = q->getDate(9);
        if (!q->isNull(10))
            r.serial = q->getInt(10);
        r.group = q->getText(11);
        r.num = std::int32_t(q->getInt(12));
        r.entry = std::int32_t(q->getInt(13));
        ReadColumns(*q, 14, r.exp, r.debit, r.credit);
        const bool opening = q->getInt(17) == 1;
        r.period = m_periods.periodOf(r.date);
        // Opening rows carry no voucher to search, so their blank summary stays blank.
        if (r.exp.trimmed().isEmpty() && !opening && r.entry >= 0) {
            summary->reset();
            summary->bindAll({r.period, *r.group, r.num, r.entry});
            while (summary->next().valueOr(false)) {
                const QString e = summary->getText(0);
                if (!e.trimmed().isEmpty()) {
                    r.exp = e;
                    break;
                }
            }
            summary->reset();
        }
        // The balance runs on by every row's debit less credit, a line
        // that moves nothing in the item's currency (an exchange difference
        // of a foreign item) included: it leaves the balance as it was.
        const Money move = r.debit - r.credit;
        r.bal = first ? move : prev.bal + move;
        const Money running = r.bal;
        // Totals hold only closed groups, so subtracting them from the list-wide balance gives the
        // balance within the current group. Example: business A has debit 100, then credit 30, and
        // B has debit 50. The running balance is 100, 70, 120. When B begins, A's subtotal of 70
        // is written and added to the totals, and B's line shows 120 - 70 = 50.
        if (f.sumByTransNo) {
            // Only a new business number closes a group; a change of item key under the same
            // number does not.
            if (!first && !SameCode(*r.transId, *prev.transId)) {
                write(sumRow(prev, prev.row + 1, "小计", groupDebit, groupCredit));
                totalDebit += groupDebit;
                totalCredit += groupCredit;
                groupDebit = groupCredit = Money();
            }
            groupDebit += r.debit;
            groupCredit += r.credit;
            r.bal = running - (totalDebit - totalCredit);
        }
        // Sum rows do not advance this counter. In the example above the lines get 0, 1 and 2, A's
        // subtotal gets 2, the last subtotal 3 and the grand total 4.
        r.row = row++;
        write(r);
        r.bal = running;  // the list-wide balance goes on
        prev = r;
        first = false;
    });
    if (!walked)
        return walked.error();
    if (!failed.ok())
        return failed;
    // The last group has no following line to close it, so it is closed here. An empty list gets
    // no sum rows.
    if (f.sumByTransNo && !first) {
        write(sumRow(prev, prev.row + 1, "小计", groupDebit, groupCredit));
        totalDebit += groupDebit;
        totalCredit += groupCredit;
        write(sumRow(prev, prev.row + 2, "总计", totalDebit, totalCredit));
        if (!failed.ok())
            return failed;
    }
    // Reached only when every row was written; the error returns above leave without committing.
    return tx.commit();
}

namespace {

// A row of either source, its 18 columns selected in the same order (key,
// business, date, serial, voucher, summary, amounts, quantity).
void readRecord(const Query& q, OpenItemRecord& r) {
    r.key = {q.getText(0), std::int32_t(q.getInt(1)), q.getText(2), q.getText(3), q.getText(4), q.getText(5),
             q.getText(6)};
    r.transId = q.getText(7);
    r.date = q.getDate(8);
    // Null stays unset instead of becoming 0, so the cell can be left blank.
    if (!q.isNull(9))
        r.serial = q.getInt(9);
    r.group = q.getText(10);
    r.num = std::int32_t(q.getInt(11));
    r.entry = std::int32_t(q.getInt(12));
    ReadColumns(q, 13, r.exp, r.debit, r.credit, r.bal);
    if (!q.isNull(17))
        r.qty = q.getDouble(17);
}

}  // namespace

std::optional<OpenItemRecord> OpenItemList::record(int index) {
    if (index < 0 || index >= count())
        return std::nullopt;
    OpenItemRecord r;
    // In this mode the ids are GLTrans row ids in the main database; otherwise they point into
    // GLShowTrans.
    if (m_filter.opening) {
        if (!m_st->transRow) {
            auto q = m_db.prepare(QStringLiteral(
                "SELECT FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, FDate, FSerialNum, "
                "COALESCE(FGroup, ''), COALESCE(FNum, 0), COALESCE(FEntryID, 0), FExp, FDebit, FCredit, FBal, "
                "FQty FROM GLTrans WHERE rowid = ?"));
            if (!q)
                return std::nullopt;
            m_st->transRow.emplace(std::move(*q));
        }
        Query& q = *m_st->transRow;
        // The query is shared by all calls, so it is reset before new values are bound and again
        // after reading, so that it does not stay open on its row.
        q.reset();
        q.bind(1, m_rows[std::size_t(index)]);
        if (!q.next().valueOr(false))
            return std::nullopt;
        readRecord(q, r);
        // Overwrites the optional left by readRecord(), so in opening mode the serial is always
        // set.
        r.serial = q.getInt(9);
        q.reset();
        return r;
    }
    if (!m_st->showRow) {
        auto q = m_temp.prepare(QStringLiteral(
            "SELECT FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, FDate, FSerialNum, "
            "FGroup, FNum, FEntryID, FExp, FDebit, FCredit, FBal, FQty FROM GLShowTrans WHERE rowid = ?"));
        if (!q)
            return std::nullopt;
        m_st->showRow.emplace(std::move(*q));
    }
    Query& q = *m_st->showRow;
    q.reset();
    q.bind(1, m_rows[std::size_t(index)]);
    if (!q.next().valueOr(false))
        return std::nullopt;
    readRecord(q, r);
    r.sumRow = q.isNull(7);
    q.reset();
    return r;
}

QString OpenItemList::mark(const OpenItemRecord& r) {
    // Sum rows have no date and therefore no mark.
    if (!r.date.isValid())
        return QString();
    if (!m_st->vchDue) {
        auto v = m_db.prepare(QStringLiteral(
            "SELECT COALESCE(FDue, 0) FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = ?"));
        auto t = m_db.prepare(QStringLiteral(
            "SELECT COALESCE(FDue, 0) FROM GLTrans WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCustID = ? "
            "AND FDeptID = ? AND FEmplID = ? AND FCyID = ? AND FTransID = ? AND FDate = ? AND FSerialNum = ?"));
        if (!v || !t)
            return QString();
        // Both queries are stored together, so testing vchDue alone is enough to know that
        // transDue exists too.
        m_st->vchDue.emplace(std::move(*v));
        m_st->transDue.emplace(std::move(*t));
    }
    Query& v = *m_st->vchDue;
    v.reset();
    v.bindAll({m_periods.periodOf(r.date), r.group, r.num, r.entry});
    // A voucher line that is found settles the answer, even when it is not written off. The
    // opening rows are asked only when there is none.
    if (v.next().valueOr(false)) {
        const bool due = v.getInt(0) != 0;
        v.reset();
        return due ? QStringLiteral("*") : QString();
    }
    v.reset();
    Query& t = *m_st->transDue;
    t.reset();
    t.bindAll({m_filter.acct, r.key.cls, r.key.obj, r.key.cust, r.key.dept, r.key.empl, m_filter.cy, r.transId, r.date,
               r.serial ? Value(*r.serial) : Value::null()});
    const bool due = t.next().valueOr(false) && t.getInt(0) != 0;
    t.reset();
    return due ? QStringLiteral("*") : QString();
}

QStringList OpenItemList::cells(int index) {
    const auto r = record(index);
    if (!r)
        return {};
    QStringList c;
    c << (r->date.isValid() ? QString::number(m_periods.periodOf(r->date)) : QString());
    // A sum row has no voucher, so three blanks keep the later cells in their columns.
    if (r->sumRow)
        c << QString() << QString() << QString();
    else
        c << r->group << QString::number(r->num) << QString::number(r->entry);
    c << mark(*r);
    c << ShownCode(r->transId) << ShownCode(r->key.cust) << ShownCode(r->key.dept) << ShownCode(r->key.empl)
      << ShownCode(r->key.obj);
    c << (r->date.isValid() ? r->date.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    c << (r->serial ? QString::number(*r->serial) : QString());
    c << r->exp << number(r->debit) << number(r->credit) << number(r->bal);
    // An unset quantity, as on sum rows, leaves both cells blank, and zero is handled apart to
    // avoid dividing by it. Otherwise the price is the debit, or the credit if the debit is zero,
    // over the quantity: debit 100 and quantity 8 give 12.5.
    if (!r->qty) {
        c << QString() << QString();
    } else if (*r->qty == 0) {
        c << QStringLiteral("0") << QStringLiteral("0");
    } else {
        const double q = *r->qty;
        const double price = (!r->debit.isZero() ? r->debit.toDouble() : r->credit.toDouble()) / q;
        c << doubleText(q) << doubleText(price);
    }
    return c;
}

}  // namespace qb::contacts
