#pragma once
// The pre-printed document types of the general ledger ("003") and the
// trial balance ("008"); the account balance sheet's "029" comes with the
// print settings' upgrade.

#include <QString>

namespace qb::books {

inline const QString kGeneralLedgerNoteType = QStringLiteral("003");
inline const QString kAccountBalanceNoteType = QStringLiteral("029");
inline const QString kTrialBalanceNoteType = QStringLiteral("008");

// Adds the two type rows to the template (once; a second call changes
// nothing).  Their FID is the code's number, as the print dialogs match.
void RegisterGeneralBookNoteTypes();

}  // namespace qb::books
