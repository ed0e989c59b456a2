#pragma once
// Where the initial-data window sends a row whose balance is not typed in
// the grid: an account with items to the item-balance dialog, an open-item
// account to its opening open items (the open-item list lives in contacts/,
// which start-up installs as the hook below).

#include "platform/qt_fwd.h"
#include "platform/sql/db.h"

#include <QString>
#include <functional>

namespace qb::opening {

// Shows the opening open items of the account in the currency; true when
// the user confirmed changes ("OK").
using InitOpenItemsHook = std::function<bool(Db& db, const QString& acct, const QString& cy, QWidget* parent)>;
void SetInitOpenItemsHook(InitOpenItemsHook hook);

// The open items, then, when confirmed, the account's opening rows summed
// again from them.  True when the balances were rewritten (the caller
// refreshes its page).
bool EditInitOpenItems(Db& db, const QString& acct, const QString& cy, QWidget* parent);

// A double-click on the account row (currency `cy`): with items (the "√"
// column) a detail account opens the item balances, an open-item account its
// open items, a summary account is refused with "请选择明细会计科目!";
// without items only a cell entered through open items (openItemCell)
// leads to them.  True when the caller should refresh its page.
bool OpenInitAccountDetail(Db& db, const QString& acct, const QString& cy, bool hasItems, bool openItemCell,
                           QWidget* parent);

}  // namespace qb::opening
