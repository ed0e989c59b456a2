#include "voucher/store/account_facts.h"

#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::voucher {

std::optional<AccountFacts> ReadAccountFacts(Db& db, const QString& account) {
    // Columns an older set may lack read as Null.
    auto col = [&db](const char* name) {
        const QString c = QString::fromUtf8(name);
        return db.columnExists("GLAcct", c) ? c : QStringLiteral("NULL");
    };
    auto q = db.prepare(QStringLiteral("SELECT FClsID, %1, %2, %3, %4, %5 FROM GLAcct WHERE FAcctID = ?")
                            .arg(col("FCustomer"), col("FDepartment"), col("FEmployee"), col("FTrans"),
                                 col("FForCy")));
    if (!q) {
        ClearCurrentError();
        return std::nullopt;
    }
    q->bind(1, account);
    auto more = q->next();
    if (!more || !*more) {
        ClearCurrentError();
        return std::nullopt;
    }
    AccountFacts f;
    f.FClsID = q->isNull(0) ? Value::null() : Value(q->getInt(0));
    f.customer = q->getBool(1);
    f.department = q->getBool(2);
    f.employee = q->getBool(3);
    f.trans = q->getBool(4);
    f.FForCy = q->isNull(5) ? Value::null() : Value(q->getText(5));
    return f;
}

}  // namespace qb::voucher
