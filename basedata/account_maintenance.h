#pragma once
// The rules of the chart-of-accounts editor: adding, changing and deleting
// an account.  Every rule tests and writes in one write transaction, the
// tests repeated inside it, so no voucher or other workstation's change
// slips in between a test and the write.  A refusal comes back as
// Error::data with the text to show; any other error is a failed write.
//
// - A new account: a code of a level's length whose parent exists and holds
//   no amounts (vouchers, balances, opening data, open items); a name of at
//   most 60 bytes that no sibling has; the group of its parent.  The parent stops being a detail account; the new account
//   gets its parent's account rights (a first-level account: every user's).
// - An account in use (vouchers, balances, opening data, open items) keeps
//   its group, direction, classes, currency, quantity and inventory flags;
//   its name, helper code, journal and bank flags, rate adjustment and the
//   switch to open items stay free.
// - A detail account's code may change within its parent: every code column
//   of the set follows (code_columns.h), under the key lock.
// - An account in use or with sub-accounts is not deleted.
// - Switching an account to open items writes its opening open items (one
//   per item and currency of its opening balances) and has the open-item
//   module rebuild the written-off flags (contact_balances_hook.h), in one
//   transaction under the key lock.

#include "platform/result.h"

#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::basedata {

struct AccountRecord {
    QString code;
    QString name;
    QString helperCode;
    int group = 0;               // FGroup: 101 ... 600
    QString dc = QStringLiteral("D");  // FDC: "D" debit, "C" credit
    // One class: classId (1 customers, 2 departments, 3 employees, 4 and up
    // user classes); several: multiClass with the three flags and classId
    // the user class or 0.
    int classId = 0;
    bool multiClass = false;
    bool customer = false;
    bool department = false;
    bool employee = false;
    QString forCy;               // "" none, "*" all currencies, else one code
    bool rateAdj = false;
    bool qtyAux = false;
    QString qtyUnit;
    bool trans = false;
    bool journal = false;
    bool bank = false;
    bool inventory = false;

    bool hasClasses() const { return multiClass || classId != 0; }
};

// The account groups (FGroup) in the editor's order, with their names.
struct AccountGroup {
    int id;
    const char* name;
};
const std::vector<AccountGroup>& AccountGroups();
// "流动资产" for 101; "" for a group not listed.
QString AccountGroupName(int id);

// The stored account; nullopt when it does not exist.
Result<std::optional<AccountRecord>> ReadAccount(Db& db, const QString& code);

// What a new sub-account of the parent starts with: the parent's group,
// direction and flags (the code and name empty).  A first-level account
// starts as a debit account of group 101.
AccountRecord ProposeChildAccount(Db& db, const QString& parentCode);

// Which box a refusal belongs to, for the window's focus.
enum class AccountField { None, Code, Name, HelperCode, Group, Classes, Currency, RateAdj, Unit };
struct AccountRefusal {
    AccountField field = AccountField::None;
    QString text;
};

// The tests of a record alone and against the stored chart; `oldCode` is
// empty for a new account.  nullopt when it may be stored.
Result<std::optional<AccountRefusal>> CheckAccount(Db& db, const AccountRecord& record, const QString& oldCode);

Result<void> AddAccount(Db& db, const AccountRecord& record);
// Stores the record over the account `oldCode` (its code may differ: the
// change of code).
Result<void> ModifyAccount(Db& db, const QString& oldCode, const AccountRecord& record);
Result<void> DeleteAccount(Db& db, const QString& code);

// The question before a change of code.
QString CodeChangeQuestion(const QString& oldCode, const QString& newCode);

// The summary of the opening open items the switch writes.
inline constexpr char kOpeningTransExp[] = "    (余额)";

}  // namespace qb::basedata
