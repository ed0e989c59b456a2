#pragma once
// dlgEditBankJnl (银行日记账): adds and changes rows of the bank journal
// TRBankJnl, with the settlement method, number and date, and the opening
// items mode (mfInit: rows dated before the cashier start, no balance shown).
// See journal_entry_dialog.h.

#include "cashier/journal_entry_dialog.h"

namespace qb::cashier {

class dlgEditBankJnl : public JournalEntryDialog {
    Q_OBJECT
public:
    explicit dlgEditBankJnl(Db& db, QWidget* parent = nullptr);

    bool mfInit() const { return m_openingItems; }
    void setMfInit(bool on) { m_openingItems = on; }
};

}  // namespace qb::cashier
