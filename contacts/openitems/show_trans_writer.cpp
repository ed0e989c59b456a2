#include "contacts/openitems/show_trans_writer.h"

namespace qb::contacts {

namespace {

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
    q.bindAll({m_uid, r.key.acct, r.key.cls, r.key.obj, r.key.cust, r.key.dept, r.key.empl, r.key.cy, r.row,
               textOrNull(r.transId), dateOrNull(r.date), r.serial ? Value(*r.serial) : Value::null(), r.period,
               textOrNull(r.group), r.num, r.entry, r.exp, r.debit, r.credit, r.bal, dateOrNull(r.firstDate),
               r.qty ? Value(*r.qty) : Value::null()});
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
    q.bindAll({m_uid, k.acct, k.cls, k.obj, k.cust, k.dept, k.empl, k.cy});
    if (auto e = q.exec(); !e)
        return e.error();
    return {};
}

}  // namespace qb::contacts
