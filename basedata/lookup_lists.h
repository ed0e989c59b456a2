#pragma once
// Base-data look-ups on widgets: the item, currency and class combos in the
// coded layouts, the helpers of base data that other modules call
// (IsMultiClassAccount, which the account-code helpers below this module
// need too, lives in db/account_codes.h), and the registration of the list
// windows as the program's pickers.

#include "db/account_codes.h"
#include "platform/qt_fwd.h"
#include "platform/result.h"

#include <QString>
#include <cstdint>

namespace qb {
class Db;
}

namespace qb::basedata {

using db::IsMultiClassAccount;

// The items of a class as "name + blanks to 60 bytes + code"; class 0 leaves
// the list untouched.
void FillItemList(QComboBox* combo, Db& db, std::int32_t classId, bool addAll,
                  bool includeDeleted, bool detailOnly, bool firstLevelOnly);
void FillItemList(QListWidget* list, Db& db, std::int32_t classId, bool addAll,
                  bool includeDeleted, bool detailOnly, bool firstLevelOnly);
// The currencies in the 40-byte layout, the base currency (CurrentSession)
// first and selected; item data 0 base, 1 other, 2 composite, 3 all.
void FillCurrencyCombo(QComboBox* combo, Db& db, bool addComposite, bool addAllCurrencies);
// The item classes with their ids as item data; the first entry is selected,
// then the first whose text equals the combo's "Tag" property, if any.
void FillAllItemClassesCombo(QComboBox* combo, Db& db, bool includeClass0);

// The currencies an account may use (AccountCurrencyEntries), the first
// selected; nothing selected for an account that does not exist.
void FillAccountCurrencyCombo(QComboBox* combo, Db& db, const QString& acct, bool withComposite);
// The item classes of an account (AccountItemClassEntries): cleared and
// disabled, then enabled and filled when it carries any; the first entry is
// selected, or the one whose text equals the combo's "Tag" property.
void FillItemClassCombo(QComboBox* combo, Db& db, const QString& acct);

// A list whose rows could not all be read shows nothing and this message
// (with the error's details when they are switched on).
void ReportListReadFailure(const Error& error);

// Registers dlgListAcct, dlgListObj and dlgListCy as the account, item and
// currency pickers, working on the open account set.
void RegisterBaseDataPickers();

}  // namespace qb::basedata
