#include "contacts/contract_checks.h"

#include "common/messages.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::contacts {

bool ConfirmContractVouchersDone(Db& db) {
    if (!db.tableExists(QStringLiteral("ContractEntry")))
        return false;
    auto pending = db.scalar(
        "SELECT EXISTS (SELECT 1 FROM ContractEntry, GLPref WHERE CAST(strftime('%Y', ContractEntry.FDate) AS INTEGER) = "
        "GLPref.FCurrYear AND CAST(strftime('%m', ContractEntry.FDate) AS INTEGER) = GLPref.FCurrPeriod AND "
        "IFNULL(ContractEntry.FNum, 0) <= 0 AND IFNULL(ContractEntry.FIsInit, 0) = 0)");
    if (!pending) {
        ClearCurrentError();
        return false;
    }
    if (pending->toInt() == 0)
        return false;
    return !common::AskYesNo(QString::fromUtf8("本期合同兑现信息还用未生成凭证的记录,是否继续？"), 1);
}

}  // namespace qb::contacts
