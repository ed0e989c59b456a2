#pragma once
// What the closes ask of the contracts.

namespace qb {
class Db;
}

namespace qb::contacts {

// When execution lines dated in the current period (FCurrYear, FCurrPeriod,
// by the set's calendar) have no voucher yet, asks "本期合同兑现信息还用未生成凭证的记录,是否继续？" (Yes
// preset) and answers true when the user says No (do not close).  False
// otherwise, also for a set without contracts.
bool ConfirmContractVouchersDone(Db& db);

}  // namespace qb::contacts
