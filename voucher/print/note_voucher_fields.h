#pragma once
// The voucher's answers to the placeholders of printed and pre-printed
// vouchers: header fields (VCHNO, TOTALDEBIT, ...) and entry fields (EXP,
// DEBIT, VCHACCT, ...), the split of receipt and payment vouchers into their
// cash entry and the others, and the account texts of entries.
#include "voucher/store/voucher_record.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// The account text of the cash or bank entry of the receipt or payment
// voucher being printed, set by ExtractCashEntry.
extern QString CashEntryText;

// Sets the value of a placeholder (compared in upper case) for the entry at
// `entryIndex` (from 0).  An index outside the entries leaves the value as
// it came; a name no rule knows becomes the value.
void FillVoucherNoteField(Db& db, int entryIndex, const QString& name, QString& value, const VoucherHeader& header,
                          const std::vector<VoucherEntry>& entries);

// A receipt (group type 0) or payment (1) voucher whose one cash or bank
// entry is on its debit (receipt) or credit (payment) side: the other
// entries go to `others`, CashEntryText describes the cash entry.  False for
// any other voucher; `others` is then left empty.
bool ExtractCashEntry(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                      std::vector<VoucherEntry>& others);

// The account path below the first level with the item names (in the order
// of GL_MtlObjSortInAcctName for multi-class accounts), codes included when
// GL_PrintAcctIdInVch is on; nameOnly gives the item names alone.  "" for an
// account that does not exist.
QString NoteEntryAccountText(Db& db, const QString& account, const QString& customer, const QString& department,
                             const QString& employee, std::int32_t itemClass, const QString& item, bool nameOnly);
// Code ("-" item), then the account's full name and the business number.
QString CashAccountText(Db& db, const QString& account, std::int32_t itemClass, const QString& item,
                        const QString& businessNumber);
// GLAcct.FUnit; "" when missing or null.
QString AccountUnitOf(Db& db, const QString& account);
// Copies the entry with its two status words cleared.
void CopyEntryRecord(VoucherEntry& target, const VoucherEntry& source);

}  // namespace qb::voucher
