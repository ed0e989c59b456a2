#pragma once
// dlgBankJnlFilter (银行日记账): the filter of the bank journal window, and
// with the tag "1" before its first showing the statement face (银行对账单)
// of the bank statement window.  See journal_filter_dialog.h.

#include "cashier/journal_filter_dialog.h"

namespace qb::cashier {

class dlgBankJnlFilter : public JournalFilterDialog {
    Q_OBJECT
public:
    explicit dlgBankJnlFilter(Db& db, QWidget* parent = nullptr);
};

}  // namespace qb::cashier
