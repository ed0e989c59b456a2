/*
 * Reads and writes GLTrans rows through InitTransRecord, with one column list, one key condition
 * and one parameter order shared by the look-up, the insert and the deletes. A save runs in a
 * transaction: it removes the replaced row if one is given, checks that the new key is free,
 * inserts and commits, and a return before the commit leaves the table as it was.
 * NextInitTransSerial and TransIdQuestions only read, so what they tell a caller beforehand
 * reserves nothing. DeleteInitTransAsSeen compares the stored row with the one the user saw before
 * it deletes.
 */
#include "contacts/openitems/init_trans_store.h"
#include "platform/sql/read_columns.h"

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The first ten columns are the key in the order of keyParams, and the whole list is the order in
// which readRecord reads and SaveInitTrans binds; a column added or moved here must follow in
// those places.
const char* kColumns =
    "FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, FDate, FSerialNum, FExp, FDebit, "
    "FCredit, FBal, FDebitBase, FCreditBase, FBalBase, FBaseCyBal, FQty, FPrice";

const char* kKeyWhere =
    "FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCustID = ? AND FDeptID = ? AND FEmplID = ? AND FCyID = ? "
    "AND FTransID = ? AND FDate = ? AND FSerialNum = ?";

Params keyParams(const InitTransRecord& r) {
    return {r.acct, r.cls, r.obj, r.cust, r.dept, r.empl, r.cy, r.transId, r.date, r.serial};
}

InitTransRecord readRecord(const Query& q) {
    InitTransRecord r;
    ReadColumns(q, 0, r.acct, r.cls, r.obj, r.cust, r.dept, r.empl, r.cy, r.transId, r.date, r.serial, r.exp,
                r.debit, r.credit, r.bal, r.debitBase, r.creditBase, r.balBase, r.baseCyBal, r.qty, r.price);
    return r;
}

// Blanks at either end and case do not count, so " a01" and "A01" are one code.
bool same(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString InitTransItemCode(int cls, const QString& cust, const QString& dept, const QString& empl, const QString& obj) {
    switch (cls) {
    case 0:
        return QStringLiteral("*");
    case 1:
        return cust;
    case 2:
        return dept;
    case 3:
        return empl;
    default:
        return obj;
    }
}

bool SameInitTransKey(const InitTransRecord& a, const InitTransRecord& b) {
    return same(a.acct, b.acct) && a.cls == b.cls && same(a.obj, b.obj) && same(a.cust, b.cust) &&
           same(a.dept, b.dept) && same(a.empl, b.empl) && same(a.cy, b.cy) && same(a.transId, b.transId) &&
           a.date == b.date && a.serial == b.serial;
}

Result<std::vector<InitTransRecord>> ListInitTrans(Db& db, const QString& acct, const QString& cy) {
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLTrans WHERE FAcctID = ? AND FCyID = ? ORDER BY FTransID, "
                                       "FDate, FSerialNum, FCustID, FDeptID, FEmplID, FObjID")
                            .arg(QString::fromLatin1(kColumns)));
    if (!q)
        return q.error();
    q->bindAll({acct, cy});
    std::vector<InitTransRecord> out;
    // Rows read before a failure are dropped: the caller gets the whole list or the error.
    if (auto r = q->forEach([&] { out.push_back(readRecord(*q)); }); !r)
        return r.error();
    return out;
}

// The outer result tells a failed look-up, the inner optional a missing row. The callers keep them
// apart: SaveInitTrans answers Failed for the one and NotFound for the other when it looks for the
// replaced record.
Result<std::optional<InitTransRecord>> FindInitTrans(Db& db, const InitTransRecord& key) {
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLTrans WHERE %2")
                            .arg(QString::fromLatin1(kColumns), QString::fromLatin1(kKeyWhere)));
    if (!q)
        return q.error();
    q->bindAll(keyParams(key));
    auto has = q->next();
    if (!has)
        return has.error();
    if (!*has)
        return std::optional<InitTransRecord>();
    return std::optional<InitTransRecord>(readRecord(*q));
}

int NextInitTransSerial(Db& db, const InitTransRecord& k) {
    auto v = db.scalar("SELECT MAX(FSerialNum) FROM GLTrans WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? AND "
                       "FCyID = ? AND FTransID = ? AND FDate = ? AND FCustID = ? AND FDeptID = ? AND FEmplID = ?",
                       {k.acct, k.cls, k.obj, k.cy, k.transId, k.date, k.cust, k.dept, k.empl});
    // MAX over no rows still yields one row holding Null, which means a new business. With serials
    // 1, 2 and 5 the next is 6: gaps are not filled. A failed read gives 1 as well, so the number
    // is a proposal that SaveInitTrans still checks for a duplicate.
    if (!v || v->isEmpty() || v->isNull())
        return 1;
    return int(v->toInt()) + 1;
}

Result<std::vector<TransIdQuestion>> TransIdQuestions(Db& db, const InitTransRecord& rec) {
    auto q = db.prepare("SELECT FAcctID, FClsID, FObjID, FCyID FROM GLTrans WHERE FTransID = ? "
                        "ORDER BY FTransID, FAcctID, FClsID, FObjID, FCyID, FDate, FSerialNum");
    if (!q)
        return q.error();
    q->bindAll({rec.transId});
    std::vector<TransIdQuestion> out;
    QString lastAcct, lastObj, lastCy;
    int lastCls = -1;
    int accounts = 0, currencies = 0;
    const QString id = rec.transId;
    auto r = q->forEach([&] {
        const QString acct = q->getText(0), obj = q->getText(2), cy = q->getText(3);
        const int cls = int(q->getInt(1));
        const QString label = obj.trimmed() == QLatin1String("*") ? acct : acct + u(" - ") + obj;
        const bool otherThanRecord = !same(acct, rec.acct) || cls != rec.cls || !same(obj, rec.obj);
        // The ORDER BY keeps the rows of one account, class and item together, so comparing with
        // the last one asked about holds such a run to one account question.
        const bool otherThanLast = !same(acct, lastAcct) || cls != lastCls || !same(obj, lastObj);
        if (otherThanRecord && otherThanLast) {
            // From the second account on, the question about the rest comes first: other accounts
            // A and B give the YesNo of A, then OthersYesNoCancel, then the YesNo of B.
            if (accounts > 0)
                out.push_back({TransIdQuestion::OthersYesNoCancel,
                               u("如果其它科目也有往来业务代码“") + id + u("”，是否都继续？"), {}});
            if (id != QLatin1String("*"))
                out.push_back({TransIdQuestion::YesNo,
                               u("科目“") + label + u("”已有往来业务代码“") + id + u("”，是否继续？"), {}});
            ++accounts;
            lastAcct = acct;
            lastCls = cls;
            lastObj = obj;
        } else if (!same(cy, rec.cy) && !same(cy, lastCy)) {
            // Reached by rows of the record's own account and by further rows of an account
            // already asked about. For a record in RMB and another account with an RMB and a USD
            // row, the RMB row raises the account question and the USD row this one.
            if (currencies > 0)
                out.push_back({TransIdQuestion::OthersYesNoCancel,
                               u("如果其它币别也有往来业务代码“") + id + u("”，是否都继续？"), {}});
            out.push_back({TransIdQuestion::YesNo,
                           u("科目“") + label + u("”的币别“") + cy + u("”已有往来业务代码“") + id + u("”，是否继续？"),
                           u("科目“") + label + u("”的币别“") + cy + u("”已有往来业务代码“") + id + u("”。")});
            ++currencies;
            lastCy = cy;
        }
    });
    if (!r)
        return r.error();
    return out;
}

InitTransSaveOutcome SaveInitTrans(Db& db, const InitTransRecord& rec, const InitTransRecord* replaced) {
    WriteTransaction tx(db);
    if (!tx.active())
        return InitTransSaveOutcome::Failed;
    if (replaced) {
        auto found = FindInitTrans(db, *replaced);
        if (!found)
            return InitTransSaveOutcome::Failed;
        if (!*found)
            return InitTransSaveOutcome::NotFound;
        if (!db.exec(QStringLiteral("DELETE FROM GLTrans WHERE %1").arg(QString::fromLatin1(kKeyWhere)),
                     keyParams(*replaced)))
            return InitTransSaveOutcome::Failed;
    }
    // Looked up after the delete, so a change that keeps its key does not meet its own old row.
    auto exists = FindInitTrans(db, rec);
    if (!exists)
        return InitTransSaveOutcome::Failed;
    if (*exists)
        return InitTransSaveOutcome::Duplicate;  // the transaction rolls back: a replaced record comes back
    // Ten key values, ten more in the order of the remaining columns, then false for FDue: 21
    // values for 21 placeholders.
    Params p = keyParams(rec);
    p.insert(p.end(), {Value(rec.exp), Value(rec.debit), Value(rec.credit), Value(rec.bal), Value(rec.debitBase),
                       Value(rec.creditBase), Value(rec.balBase), Value(rec.baseCyBal), Value(rec.qty),
                       Value(rec.price), Value(false)});
    if (!db.exec(QStringLiteral("INSERT INTO GLTrans (%1, FDue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, ?, ?, ?)")
                     .arg(QString::fromLatin1(kColumns)),
                 p))
        return InitTransSaveOutcome::Failed;
    return tx.commit() ? InitTransSaveOutcome::Saved : InitTransSaveOutcome::Failed;
}

bool DeleteInitTrans(Db& db, const InitTransRecord& rec) {
    return bool(db.exec(QStringLiteral("DELETE FROM GLTrans WHERE %1").arg(QString::fromLatin1(kKeyWhere)), keyParams(rec)));
}

InitTransDeleteOutcome DeleteInitTransAsSeen(Db& db, const InitTransRecord& seen) {
    WriteTransaction tx(db);
    if (!tx.active())
        return InitTransDeleteOutcome::Failed;
    auto now = FindInitTrans(db, seen);
    if (!now)
        return InitTransDeleteOutcome::Failed;
    if (!now->has_value())
        return InitTransDeleteOutcome::Gone;
    const InitTransRecord& r = **now;
    // The look-up has matched the key already, so the ten other fields are compared. The text must
    // be equal to the letter here, unlike the codes of the key.
    const bool same = r.exp == seen.exp && r.debit == seen.debit && r.credit == seen.credit && r.bal == seen.bal &&
                      r.debitBase == seen.debitBase && r.creditBase == seen.creditBase && r.balBase == seen.balBase &&
                      r.baseCyBal == seen.baseCyBal && r.qty == seen.qty && r.price == seen.price;
    if (!same)
        return InitTransDeleteOutcome::Changed;
    // A failed commit counts as Failed, so Deleted is reported only once the removal is final.
    if (!DeleteInitTrans(db, r) || !tx.commit())
        return InitTransDeleteOutcome::Failed;
    return InitTransDeleteOutcome::Deleted;
}

}  // namespace qb::contacts
