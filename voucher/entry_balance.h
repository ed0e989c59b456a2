#pragma once
// The balance of an entry's account (with its items and currency) in the
// current period, posted and unposted together, as the entry window's
// 科目余额 shows it.  Reads only: nothing is written to the account set.
#include "platform/money.h"
#include "platform/result.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <array>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// One line of the display: the account's or item's name and its eight
// amounts: beginning debit, beginning credit, period debit, period credit,
// year-to-date debit, year-to-date credit, ending debit, ending credit.
struct AccountBalanceLine {
    QString name;
    std::array<Money, 8> amounts{};
};

struct AccountBalanceView {
    QString heading;  // "科目名称" (no item) or "核算项目"
    std::vector<AccountBalanceLine> lines;
    QString accountName;  // the account name cell of the entry's row
    QString period;       // "<period>期"
    QString currency;     // the entry's currency code (the base one for blank)
};

// The lines for `entry` in `period`: one line for an account without
// several item classes, else one per item the entry carries (its own
// class's item, customer, department, employee, in that order).  Each line
// is the GLBal row of the entry's own currency (FBase 0) plus the
// period's unposted, not voided GLVch rows of the same account, item and
// currency, added by their foreign amount on their side; a blank currency
// of the entry stands for the base currency.  A missing GLBal
// row counts as zero.  Fails when the account does not exist (a data error
// with the message "会计科目：" + code + "不存在。") or a
// read fails.
Result<AccountBalanceView> BuildAccountBalanceView(Db& db, const VoucherEntry& entry, int period);

}  // namespace qb::voucher
