/*
 * Opens the shared journal window in its bank form and can fix it to one account's opening items.
 */
#include "cashier/frmBankJournal.h"

namespace qb::cashier {

frmBankJournal::frmBankJournal(Db& db, Db& scratch, QWidget* parent)
    : JournalWindow(db, scratch, JournalKind::Bank, parent) {}

void frmBankJournal::setOpeningItems(const QString& account, const QString& currency) {
    m_openingItems = true;
    m_account = account;
    m_currency = currency;
}

}  // namespace qb::cashier
