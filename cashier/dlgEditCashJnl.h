#pragma once
// dlgEditCashJnl (现金日记账): adds and changes rows of the cash journal
// TRCashJnl.  See journal_entry_dialog.h.

#include "cashier/journal_entry_dialog.h"

namespace qb::cashier {

class dlgEditCashJnl : public JournalEntryDialog {
    Q_OBJECT
public:
    explicit dlgEditCashJnl(Db& db, QWidget* parent = nullptr);
};

}  // namespace qb::cashier
