#pragma once
// What the voucher store needs to know of one account of GLAcct.

#include "platform/result.h"
#include "platform/sql/db.h"
#include "platform/value.h"

#include <QString>
#include <optional>

namespace qb::voucher {

struct AccountFacts {
    Value FClsID;          // the account's item class; Null for none
    bool customer = false;    // FCustomer
    bool department = false;  // FDepartment
    bool employee = false;    // FEmployee
    bool trans = false;       // FTrans: keeps open items (business numbers)
    Value FForCy;          // Null: base currency only; "*": all; else one code
    bool offBalance = false;  // FGroup 600: an off-balance-sheet account
};

// Reads accounts one after another through one prepared statement (a run
// that saves many vouchers asks for many).  Columns an older set lacks read
// as Null.
class AccountFactsReader {
public:
    explicit AccountFactsReader(Db& db) : m_db(db) {}
    // The account's facts; nullopt when it does not exist; an error when it
    // cannot be read.
    Result<std::optional<AccountFacts>> read(const QString& account);

private:
    Db& m_db;
    std::optional<Query> m_query;
    int m_columns[7] = {};
};

// The account's facts; nullopt when it does not exist (or cannot be read).
std::optional<AccountFacts> ReadAccountFacts(Db& db, const QString& account);

}  // namespace qb::voucher
