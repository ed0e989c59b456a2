#pragma once
// The drop-down lists of the cashier's dialogs and windows and of the bank
// reconciliation, cheque and fund windows.  A list's "Tag" property holds
// the value a dialog wants preselected: an entry's text, an account code or,
// for the sorters, an item-data number.  The fillers keep what they added
// when a read fails and give the failure back.

#include "platform/qt_fwd.h"
#include "platform/result.h"

#include <QString>

namespace qb {
class Db;
}

namespace qb::cashier {

inline constexpr char kNoneEntry[] = "(无)";
inline constexpr char kAllEntry[] = "(全部)";

// Runs our own query and appends one entry per row: the text of the named
// column (the first when the name is empty), with the named column's value
// as item data when one is named; `clear` empties the list first.  The first
// entry is selected; an editable list gets its former text back, a
// drop-down list selects the first entry equal to its "Tag" when it has one.
Result<void> FillComboFromSql(QComboBox* list, Db& db, const QString& sql, const QString& textColumn,
                              const QString& dataColumn, bool clear);

// "(无)" and "(全部)" as asked, then the settlement codes of GLSettle (the
// voucher groups of GLVchGroup) in order.
Result<void> FillSettlementCombo(QComboBox* list, Db& db, bool withNone, bool withAll);
Result<void> FillVoucherGroupCombo(QComboBox* list, Db& db, bool withNone, bool withAll);
// The detail cash (bank) accounts; the first selected, then the one equal to
// the "Tag" without regard to case.
Result<void> FillCashAccountCombo(QComboBox* list, Db& db);
Result<void> FillBankAccountCombo(QComboBox* list, Db& db);
// "(不排序)" (forChoosing) or "(新增排序器)" with item data -1, then the saved
// sorters with their ids; with selectFirst the first entry, then the sorter
// whose id is the number in the "Tag".
Result<void> FillBankSorterCombo(QComboBox* list, Db& db, bool forChoosing, bool selectFirst);
// "(无)" (-1) when asked, then the five sort keys; the first selected, then
// the entry whose text equals the "Tag".
void FillBankSortItemCombo(QComboBox* list, bool withNone);
// Selects the first entry, then the entry whose text equals the "Tag".
void SelectComboByTag(QComboBox* list);

// Chooses the account's currency in `currencies`: the account's own one
// (GLAcct FForCy), or the base currency for an account kept in the base
// currency or in any ("*"); the list is open only for "*".  False, and
// nothing changed, when the account cannot be read.
bool SelectAccountCurrency(Db& db, const QString& account, QComboBox* currencies);

// For a look-up toggle beside a text box: acts only while the button is
// down; releases it, focuses the box and opens the account picker on its
// text; appends the chosen code to an enabled box that is not read-only.
void LookUpAccountAppend(Db& db, QLineEdit* box, QAbstractButton* button);

}  // namespace qb::cashier
