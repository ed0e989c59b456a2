/*
 * Stores a batch of pay values for one employee and one period, adding or updating a row for each
 * inside a single transaction. The first failing statement returns its error before the commit, so
 * none of the batch is kept.
 */
#include "payroll/pay_values.h"

#include "common/number_helpers.h"
#include "platform/sql/db.h"

namespace qb::payroll {

Result<void> WritePayValues(Db& db, int period, const QString& employee, const std::vector<PayValueWrite>& values) {
    if (values.empty())
        return {};
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    for (const PayValueWrite& v : values) {
        // An existing row has only the column of its kind updated; the other keeps what it held.
        // ON CONFLICT relies on a unique key over exactly these four columns.
        const QString sql =
            v.numeric ? QStringLiteral("INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData, FDataText) VALUES "
                                       "(?, 3, ?, ?, ?, '') ON CONFLICT (FPeriod, FClsID, FEmpID, FItemID) DO UPDATE "
                                       "SET FData = excluded.FData")
                      : QStringLiteral("INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData, FDataText) VALUES "
                                       "(?, 3, ?, ?, NULL, ?) ON CONFLICT (FPeriod, FClsID, FEmpID, FItemID) DO UPDATE "
                                       "SET FDataText = excluded.FDataText");
        const Value value = v.numeric ? Value(common::RoundMoney(v.data)) : Value(v.text);
        if (auto r = db.exec(sql, {period, employee, v.itemId, value}); !r)
            return r.error();
    }
    return tx.commit();
}

}  // namespace qb::payroll
