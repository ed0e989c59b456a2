#pragma once
// Small read-only lookups that the voucher windows, voucher printing and the
// template editor share.  None of them writes; a failed read gives the
// "not found" answer (empty text, false, nullopt), except where a Result
// hands the failure back.

#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace qb {
class Db;
}

namespace qb::voucher {

struct VoucherEntry;

// The text that shows an entry's account: the name path of the account
// ("银行存款 - 工行"), and for an account with several item classes the item
// names in `itemOrder` (the option GL_MtlObjSortInAcctName: "1" customer,
// "2" department, "3" employee, "4" the other item; at most four characters
// count, any other character beeps and adds nothing) followed by a space and
// the business number.  The account codes appear when the option
// GL_PrintAcctIdInVch of the open set is on: for a single-class account only
// when `withCodes` is also set (printing passes it, the entry window does
// not); for a multi-class account with the item codes in the same order.
// otherClass 0 means the entry has no item of another class.  "" when the
// account does not exist.
QString EntryAccountFullName(Db& db, const QString& account, const QString& customer,
                             const QString& department, const QString& employee, std::int32_t otherClass,
                             const QString& otherItem, const QString& businessNumber,
                             const QString& itemOrder, bool withCodes);
// The same for a voucher entry (its class 0 when blank).
QString EntryAccountFullName(Db& db, const VoucherEntry& entry, const QString& itemOrder, bool withCodes);

// With account rights on, the refusal "在第<period>期 <word>字第<num>号凭证中
// 有您无权使用的科目。" (no word part for a blank word) when an entry of the
// voucher is on an account the logged-on user may not use; empty when the
// voucher may be opened (also when it is gone).  A voucher whose accounts
// cannot be read (a database error) is refused too, with "…凭证中的科目无法
// 读取，不能确认您有权使用。".  Every road that opens a voucher by its key
// (drill-downs, the voucher window's walks, go-to) asks it.
QString ForbiddenVoucherText(Db& db, int period, const QString& group, int number);

// The account exists and is marked as a bank account (FIsBankAc or FBank of
// GLAcct; a set lacking one of the columns is read by the other).
bool IsBankAccount(Db& db, const QString& account);

// The FID of the default print format of the pair (document kind, type) of
// GLPrnFormat: the FDefaultID that the pair's rows carry, when a format of
// the pair has that FID.  nullopt when the pair has no row, when the default
// format no longer exists, or when the set's GLPrnFormat lacks the columns.
// Vouchers are kind 0, type -1.
std::optional<std::int32_t> SeekDefaultPrintFormat(Db& db, std::int16_t kind, std::int16_t type);

// The first entry of a period's voucher made by a module ("FD" the
// depreciation, "DV" the impairment provision, ...): entry 0, not deleted.
struct ModuleVoucher {
    QString group;
    int number = 0;
    bool posted = false;
};
Result<std::optional<ModuleVoucher>> FindModuleVoucher(Db& db, int period, const QString& module);
// Whether the period has such a voucher.
Result<bool> HasModuleVoucher(Db& db, int period, const QString& module);

// GLObj holds the item `code` of the class.
bool ItemExists(Db& db, std::int32_t itemClass, const QString& code);

}  // namespace qb::voucher
