#pragma once
// What the entry window reaches in modules that come after the voucher
// store: the posting run after a save, the account warnings of the budget
// module, and the journal's refresh.  Those modules install the hooks at
// start-up (modules/module_list.cpp); a hook left empty does nothing: no
// posting, no warning, no refresh.

#include <QString>
#include <functional>

namespace qb {
class Db;
}

namespace qb::voucher {

class frmVoucher;
struct VoucherEntry;

struct EntryWindowHooks {
    // After a saved voucher when vouchers need no check before posting and
    // GL_AutoPost is on: posts the open set's vouchers (the posting dialog's
    // Posting).  Its failure does not undo the save.
    std::function<void(Db&)> posting;
    // The save-time account warnings (VAcctAlert): false when the user chose
    // not to go on.  The window's Continue asks the question of one warning.
    std::function<bool(frmVoucher&)> accountAlert;
    // The entry-time warning of one account level (CheckEntryAccountWarning):
    // -7 with the warning's text in `warning` when the level crosses a limit,
    // else 0.  `level` is 0 for the entry's account, 1 for its parent ...
    std::function<int(Db&, const VoucherEntry&, int entryIndex, const QString& account, int level,
                      QString& warning)>
        checkEntryAccountWarning;
    // The journal window tagged `tag` rebuilds (at once when it is active,
    // else at its next activation).
    std::function<void(const QString& tag)> refreshJournal;
};

void SetEntryWindowHooks(const EntryWindowHooks& hooks);
const EntryWindowHooks& EntryHooks();

}  // namespace qb::voucher
