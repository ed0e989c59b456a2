#pragma once
// frmCashJournal (现金日记账): the cash journal of one cash account in one
// currency.  See journal_window.h.

#include "cashier/journal_window.h"

namespace qb::cashier {

class frmCashJournal : public JournalWindow {
    Q_OBJECT
public:
    frmCashJournal(Db& db, Db& scratch, QWidget* parent = nullptr);
};

}  // namespace qb::cashier
