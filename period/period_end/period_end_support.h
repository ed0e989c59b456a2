#pragma once
// What the profit-and-loss transfer and the exchange-rate adjustment share:
// the voucher group of a generated voucher, the voucher word of their
// messages, the item breakdown rows and the number counter after a
// generated voucher.

#include "basedata/item_transfer_details.h"
#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::period {

inline constexpr char kPnlRerunText[] =
    "本期损益已经结转过，必须将上次生成的转账凭证过账或删除后才能重新结转损益。";
inline constexpr char kRateAdjRerunText[] =
    "本期期末汇率已经进行过调整，必须将上次生成的转账凭证过账或删除后才能重新进行期末调汇。";
// The adjustment converts posted balances only: said when the period's
// foreign business is still in unposted vouchers.
inline constexpr char kRateAdjUnpostedText[] = "本期外币业务的凭证尚未过账，期末调汇只调整已过账的外币余额，请先过账。";

// The group of the generated voucher: four spaces without voucher groups;
// else the first four characters of the chosen group, or the default
// group for "转" when those are blank.
QString GeneratedVoucherGroup(Db& db, bool groupVch, const QString& chosen);

// "转字" for the group 转, nothing for a blank group.
QString VoucherWordText(const QString& group);

// Adds the GLVchDetail rows of the entry `fid`.
Result<void> InsertVoucherDetails(Db& db, std::int64_t fid, const std::vector<basedata::ItemTransferDetail>& rows);

// Sets the number counter of the period and group to the highest number in
// use.
Result<void> UpdateNumberCounter(Db& db, int period, const QString& group);

}  // namespace qb::period
