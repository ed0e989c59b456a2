#pragma once
// What an account offers the contact windows and the budget dialog: the
// currencies it may use and its item classes, as the coded entries the
// combos show (basedata/lookup_lists.h fills the combos).

#include "db/lookups.h"
#include "platform/result.h"

#include <QString>
#include <vector>

namespace qb {
class Db;
}

namespace qb::basedata {

// The currencies of an account, first entry to be selected:
//  - a detail account with FForCy "*": every currency (FillCurrencyCombo's
//    list) with "(综合本位币)" when withComposite;
//  - a detail account without FForCy: the base currency alone (data 0);
//  - a detail account with one currency: that currency (data 1), then
//    "(综合本位币)" when withComposite;
//  - a parent account: the currencies its detail accounts use (a blank
//    FForCy counts as the base currency), in reverse code order; any detail
//    account with "*" gives the "*" list; only the base currency gives it
//    alone; "(综合本位币)" follows when withComposite and more than the base
//    currency is listed.
// An account that does not exist gives no entry.
Result<std::vector<db::CodedEntry>> AccountCurrencyEntries(Db& db, const QString& acct, const QString& baseCurrency,
                                                           bool withComposite);

// The item classes an account carries, in the order 往来单位 (1), 部门 (2),
// 职员 (3), then its own class above 3 by name; `enabled` is false (and the
// list empty) for an account without any or one that does not exist.
struct ItemClassChoice {
    std::vector<db::CodedEntry> entries;  // name, data = class id
    bool enabled = false;
};
ItemClassChoice AccountItemClassEntries(Db& db, const QString& acct);

}  // namespace qb::basedata
