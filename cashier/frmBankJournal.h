#pragma once
// frmBankJournal (银行日记账): the bank journal of one bank account in one
// currency, and in its opening-items mode (银行期初未达账) the account's rows
// dated before the cashier start.  See journal_window.h.

#include "cashier/journal_window.h"

namespace qb::cashier {

class frmBankJournal : public JournalWindow {
    Q_OBJECT
public:
    frmBankJournal(Db& db, Db& scratch, QWidget* parent = nullptr);

    // Before the first showing: the opening items of the account and
    // currency instead of the filter dialog's choice.
    void setOpeningItems(const QString& account, const QString& currency);
};

}  // namespace qb::cashier
