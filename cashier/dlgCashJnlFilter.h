#pragma once
// dlgCashJnlFilter (现金日记账): the filter of the cash journal window.  See
// journal_filter_dialog.h.

#include "cashier/journal_filter_dialog.h"

namespace qb::cashier {

class dlgCashJnlFilter : public JournalFilterDialog {
    Q_OBJECT
public:
    explicit dlgCashJnlFilter(Db& db, QWidget* parent = nullptr);
};

}  // namespace qb::cashier
