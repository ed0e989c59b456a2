#pragma once
// What the voucher store needs to know of one account of GLAcct.

#include "platform/value.h"

#include <QString>
#include <optional>

namespace qb {
class Db;
}

namespace qb::voucher {

struct AccountFacts {
    Value FClsID;          // the account's item class; Null for none
    bool customer = false;    // FCustomer
    bool department = false;  // FDepartment
    bool employee = false;    // FEmployee
    bool trans = false;       // FTrans: keeps open items (business numbers)
    Value FForCy;          // Null: base currency only; "*": all; else one code
};

// The account's facts; nullopt when it does not exist (or cannot be read).
std::optional<AccountFacts> ReadAccountFacts(Db& db, const QString& account);

}  // namespace qb::voucher
