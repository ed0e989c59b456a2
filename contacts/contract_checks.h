#pragma once
// What the closes ask of the contracts.

namespace qb {
class Db;
}

namespace qb::contacts {

// When execution lines of the current month (FCurrYear, FCurrPeriod) have no
// voucher yet, asks "本期合同兑现信息还用未生成凭证的记录,是否继续？" (Yes
// preset) and answers true when the user says No (do not close).  False
// otherwise, also for a set without contracts.
bool ConfirmContractVouchersDone(Db& db);

}  // namespace qb::contacts
