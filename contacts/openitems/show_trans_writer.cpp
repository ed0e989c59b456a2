/*
 * Stores statement and list rows in the scratch tables under one window key. Each writer prepares
 * its insert on the first write and reuses it for later rows, resetting it before binding. Neither
 * opens a transaction, so grouping the writes is up to the caller.
 */
#include "contacts/openitems/show_trans_writer.h"

namespace qb::contacts {

namespace {

// Keeps an unset text (Null) distinct from an empty one; the open-item list tells its sum rows by
// that Null.
Value textOrNull(const std::optional<QString>& t) {
    return t ? Value(*t) : Value::null();
}

Value dateOrNull(const QDate& d) {
    return d.isValid() ? Value(d) : Value::null();
}

}  // namespace

Result<void> ShowTransWriter::write(const ShowTransRow& r) {
    if (!m_insert) {
        auto q = m_temp.prepare(QStringLiteral(
            "INSERT INTO GLShowTrans (FUID, FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FRow, "
            "FTransID, FDate, FSerialNum, FPeriod, FGroup, FNum, FEntryID, FExp, FDebit, FCredit, FBal, FFirstDate, "
            "FQty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        if (!q)
            return q.error();
        m_insert.emplace(std::move(*q));
    }
    Query& q = *m_insert;
    q.reset();
    // One bind per column: no list of values is made for every row.
    q.bind(1, m_uid).bind(2, r.key.acct).bind(3, r.key.cls).bind(4, r.key.obj).bind(5, r.key.cust);
    q.bind(6, r.key.dept).bind(7, r.key.empl).bind(8, r.key.cy).bind(9, r.row).bind(10, textOrNull(r.transId));
    q.bind(11, dateOrNull(r.date)).bind(12, r.serial ? Value(*r.serial) : Value::null()).bind(13, r.period);
    q.bind(14, textOrNull(r.group)).bind(15, r.num).bind(16, r.entry).bind(17, r.exp).bind(18, r.debit);
    q.bind(19, r.credit).bind(20, r.bal).bind(21, dateOrNull(r.firstDate));
    q.bind(22, r.qty ? Value(*r.qty) : Value::null());
    if (auto e = q.exec(); !e)
        return e.error();
    return {};
}

Result<void> TransBalWriter::write(const ItemKey& k) {
    if (!m_insert) {
        auto q = m_temp.prepare(QStringLiteral(
            "INSERT OR IGNORE INTO GLTransBal (FUID, FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, "
            "FTransID, FBal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '*', 0)"));
        if (!q)
            return q.error();
        m_insert.emplace(std::move(*q));
    }
    Query& q = *m_insert;
    q.reset();
    // Eight values only: the business number and balance are constants in the SQL.
    q.bindAll({m_uid, k.acct, k.cls, k.obj, k.cust, k.dept, k.empl, k.cy});
    if (auto e = q.exec(); !e)
        return e.error();
    return {};
}

}  // namespace qb::contacts
