#include "contacts/contract_checks.h"

#include "common/messages.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::contacts {

bool ConfirmContractVouchersDone(Db& db) {
    if (!db.tableExists(QStringLiteral("ContractEntry")))
        return false;
    auto q = db.prepare(QStringLiteral("SELECT FCurrYear, FCurrPeriod FROM GLPref"));
    int year = 0, period = 0;
    if (q) {
        auto row = q->next();
        if (row && *row) {
            year = int(q->getInt(0));
            period = int(q->getInt(1));
        }
        q->reset();
    }
    ClearCurrentError();
    // The entries dated within the current period (by the set's calendar)
    // that have no voucher and are no opening records.  An entry whose
    // voucher number is missing altogether (an imported one) is not asked
    // about, nor one without a date.
    const QDate start = db::PeriodDate(db, year, period, 1);
    const QDate end = db::PeriodDate(db, year, period, 2);
    if (!start.isValid() || !end.isValid())
        return false;
    auto pending = db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ContractEntry WHERE FDate BETWEEN ? AND ? "
                                            "AND FNum <= 0 AND IFNULL(FIsInit, 0) = 0)"),
                             {start, end});
    if (!pending) {
        ClearCurrentError();
        return false;
    }
    if (pending->toInt() == 0)
        return false;
    return !common::AskYesNo(QString::fromUtf8("本期合同兑现信息还用未生成凭证的记录,是否继续？"), 1);
}

}  // namespace qb::contacts
