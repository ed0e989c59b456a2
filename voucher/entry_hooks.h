#pragma once
// What the entry window reaches in modules that come after the voucher
// store: the posting run after a save and the save-time account warnings
// of the budget module (the entry-time warning is CheckEntry's,
// voucher/entry_check.h).  Those modules install the hooks at
// start-up (modules/module_list.cpp); a hook left empty does nothing: no
// posting, no warning, no refresh.

#include "platform/qt_fwd.h"

#include <QString>
#include <functional>

namespace qb {
class Db;
}

namespace qb::voucher {

class frmVoucher;
struct AccountBalanceView;

struct EntryWindowHooks {
    // After a saved voucher when vouchers need no check before posting and
    // GL_AutoPost is on: posts the open set's vouchers (the posting dialog's
    // Posting).  Its failure does not undo the save.
    std::function<void(Db&)> posting;
    // The save-time account warnings (VAcctAlert): false when the user chose
    // not to go on.  The window's Continue asks the question of one warning.
    std::function<bool(frmVoucher&)> accountAlert;
    // Shows the balance of the current entry's account (科目余额) modally
    // over the window; the balance window belongs to the books module.
    // Without it the tool 科目余额 is hidden.
    std::function<void(const AccountBalanceView&, QWidget* parent)> accountBalance;
};

void SetEntryWindowHooks(const EntryWindowHooks& hooks);
const EntryWindowHooks& EntryHooks();

}  // namespace qb::voucher
