/*
 * Chooses the editor for an account's opening detail: open items through a hook installed at run
 * time, or balances by item. An open-item edit is followed by summing the items into the balances.
 */
#include "opening/init_detail_routes.h"

#include "common/messages.h"
#include "db/account_codes.h"
#include "opening/dlgInitItemBal.h"
#include "opening/init_open_items.h"

namespace qb::opening {

namespace {

InitOpenItemsHook& hook() {
    static InitOpenItemsHook h;
    return h;
}

}  // namespace

void SetInitOpenItemsHook(InitOpenItemsHook h) {
    hook() = std::move(h);
}

bool EditInitOpenItems(Db& db, const QString& acct, const QString& cy, QWidget* parent) {
    // Without a hook, or when it returns false, nothing is summed and the caller gets false.
    if (!hook() || !hook()(db, acct, cy, parent))
        return false;
    return SumInitTransToBalances(db, acct, cy);
}

bool OpenInitAccountDetail(Db& db, const QString& acct, const QString& cy, bool hasItems, bool openItemCell,
                           QWidget* parent) {
    if (!hasItems)
        return openItemCell && EditInitOpenItems(db, acct, cy, parent);
    if (!db::IsDetailAccount(db, acct)) {
        common::ShowInfo(QString::fromUtf8("请选择明细会计科目!"));
        return false;
    }
    const auto trans = db.scalar("SELECT FTrans FROM GLAcct WHERE FAcctID = ?", {acct});
    // A failed read or a Null mark falls through to the item balances.
    if (trans && !trans->isEmpty() && trans->toBool())
        return EditInitOpenItems(db, acct, cy, parent);
    return EditInitItemBalances(db, acct, cy, parent);
}

}  // namespace qb::opening
