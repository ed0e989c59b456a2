#pragma once
// 核销往来业务: the due-item filter, then the open-item list in write-off
// mode for the chosen account, item and currency.

namespace qb::contacts {

// The right (3, 0, 64) (refused: nothing logged); log "F002002" 1, the
// filter (cancelled: nothing more), the list, log 3 when it closes.
void OpenContactWriteOff();

}  // namespace qb::contacts
