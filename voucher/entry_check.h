#pragma once
// CheckEntry: the check of one entry of the voucher in the entry window, run
// after every change of a cell of the current row, for every entry before a
// save and for every entry of a loaded template.  It shows nothing: it
// returns a check code (0 valid, > 0 an error, < 0 a warning the user may
// accept) and, for some codes, the text to show instead of the code's own;
// the window reports it (ReportEntryError) when the focus leaves the row.
// The entry is normalised on the way: account and currency codes trimmed, a
// helper code replaced by its account's code, the settlement fields emptied
// on an account that is not a bank account.
//
// Errors end the check; a warning is kept and a later error or warning
// replaces it, except that -7 (warning limit) and -2 (quantity x price)
// combine into -9.  The codes, in the order they are tested:
//   1 account blank, 2 account unknown (also as helper code), 38 off-balance
//   and balance-sheet accounts mixed, 3 not a detail account, 29 no right to
//   the account, 30 items of a several-class account, 5 item blank or of
//   another class, 6 item missing or deleted, -3 business number blank,
//   27 business number "*"/"**", 28 quote in it, -5 on a stored voucher,
//   -4 on an open item, 7 both amounts 0 (not for a module's entry), 8 both
//   non-zero, 9 currency unknown, 10 currency not kept by the account,
//   20/21 debit/credit too large, 11 rate not positive, -1 foreign amount,
//   rate and amount disagree, -7 warning limit, 12 quantity missing,
//   13 price missing, -2 quantity x price differs from the amount, -9 both.
// 10000 (the user declined a question) is the window's, never set here.

#include "platform/money.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// The voucher and window state around the entry being checked.
struct EntryCheckContext {
    Db* db = nullptr;
    // The voucher's entry count (the entry being typed on the blank row is
    // already counted) and the totals of VchHeader.
    int entryCount = 0;
    Money debitTotal;
    Money creditTotal;
    // OffBalanceVoucher of the window: set by the check while the voucher
    // has one entry, compared with the entry's account otherwise.  May be
    // null (then the voucher is taken as a balance-sheet voucher).
    bool* offBalanceVoucher = nullptr;
    // The F7 account picker of the account cell is open: the check ends
    // after the account tests.
    bool accountPickerOpen = false;
    // The tool "EnabledAcctWarn" is on: run the warning-limit walk.
    bool accountWarningsOn = false;
    // False only while the quantity or the price is being typed.
    bool compareQuantity = true;
    // Option GL_VchUseDetailObj: the items of an entry must be detail items
    // (code 108 for the item of a one-class account, 30 for a several-class
    // account's).
    bool useDetailItems = false;
    // GLPref FVchNeedDecimal and FBaseCy of the set; read from it when unset.
    std::optional<bool> needDecimal;
    std::optional<QString> baseCurrency;
    // The voucher shown (VoucherToOpen): in mode 1 every stored entry with the
    // same business number warns, otherwise only entries of other vouchers.
    VoucherKey voucher;
    // The user whose account rights apply; empty: the session's user.
    QString userName;
    // The voucher in the window (VchHeader, VchEntries), read by the
    // warning-limit walk for the voucher's period and its other entries.
    // May be null (then the walk sees the entry alone).
    const VoucherHeader* header = nullptr;
    const std::vector<VoucherEntry>* entries = nullptr;
    // The check before the account balance is shown: it goes past the open
    // account picker, a contract entry of a several-class account takes the
    // single-class rule, the business number, the amounts and the
    // quantities are not checked, and foreign amounts only have to convert
    // to the amount (-1 otherwise, no back conversion).
    bool forBalance = false;
};

struct EntryCheckResult {
    int code = 0;
    // The text ReportEntryError shows for -4 and -5; empty otherwise.
    QString preparedMessage;
    // The warning-limit text for -7 and -9 (PendingWarningText).
    QString warningText;
};

// Runs the checks on `entry`, the entry at `entryIndex` of the voucher, and
// stores the code in entry.checkCode as well.
EntryCheckResult CheckEntry(const EntryCheckContext& context, int entryIndex, VoucherEntry& entry);

// CheckEntry with forBalance set.
EntryCheckResult CheckEntryForBalance(EntryCheckContext context, int entryIndex, VoucherEntry& entry);

// True when the item stands in GLObj under the class, is not deleted and is
// a detail item (or the set keeps no detail flag on items).
bool IsDetailItem(Db& db, std::int64_t itemClass, const QString& code);

// The item codes of an entry on an account with several item classes: for
// every class the account carries (customers FCustID, departments FDeptID,
// employees FEmplID, its further class FObjID) the code is not blank, not
// "*", stands in GLObj under that class, is not deleted and, with
// useDetailItems, is a detail item.
bool MultiItemCodesValid(Db& db, const VoucherEntry& entry, bool useDetailItems);

// One level of the warning-limit walk (finding the entry's warning row and
// comparing the balance with it), which belongs to the warnings module and
// is installed by it; without it no entry warns.  Level 0 is the entry's own
// account, 1 its parent and so on.  Returns -7 and the text when a limit is
// crossed, else 0.
using EntryWarningCheck = std::function<int(const EntryCheckContext& context, int entryIndex,
                                            const VoucherEntry& entry, const QString& account,
                                            int level, QString& text)>;
void SetEntryWarningCheck(EntryWarningCheck check);

}  // namespace qb::voucher
