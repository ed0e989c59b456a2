#pragma once
// The rules behind the journal's voucher commands, without the window:
// what a voucher's first entry says (posted, checked, voided, preparer),
// the restore of a voided voucher, the reset of the fixed-asset balances
// after a depreciation or impairment voucher goes, and the batch check and
// uncheck run.

#include "platform/result.h"
#include "voucher/journal/journal_selection.h"

#include <QString>
#include <functional>
#include <optional>

namespace qb {
class Db;
}

namespace qb::voucher {

struct VoucherFacts {
    int period = 0;
    QString group;
    int number = 0;
    bool posted = false;
    bool voided = false;
    QString checker;
    QString preparer;
    QString module;  // of the first entry
};
// The voucher's first entry (entry 0); nullopt when there is none.
std::optional<VoucherFacts> ReadVoucherFacts(Db& db, int period, const QString& group, int number);

// True when an entry of the voucher comes from a business document (module
// codes IC, BI, BT, BP, SA, ST).
bool HasBusinessDocumentEntry(Db& db, int period, const QString& group, int number);
// True when an entry of the voucher comes from a fixed-asset change document
// (module codes FA, DA).
bool HasAssetDocumentEntry(Db& db, int period, const QString& group, int number);

// Restoring a voided voucher: only an administrator with the delete right
// (object 0, 1, mask 16), only a voided, unposted and unchecked voucher, and
// only while every account of it is still a detail account; a module may
// refuse it too (VoucherStoreHooks::refuseRestore).  The refusal's
// text, or an empty text when the void mark was taken off.
QString RestoreVoidedVoucher(Db& db, int period, const QString& group, int number);
inline constexpr char kRestoreNotAllowedText[] = "只有具有删除凭证权限的系统管理员才能恢复已作废的凭证。";
inline constexpr char kRestoreNotVoidedText[] = "只能恢复已作废、未审核、未过账的凭证。";

// After a depreciation ("FD") or impairment ("DV") voucher went: the
// amounts of the current period and of period 0 are cleared in the asset
// balance tables (FDepr for "FD", FDevalue for "DV"), and after a
// depreciation voucher the period's depreciation is no longer made (GLPref
// FDeprMade); an impairment voucher leaves that mark to the depreciation
// voucher, which may still stand.  Columns a set lacks are passed over.
// Runs inside the caller's transaction.
Result<void> ResetAssetBalancesAfterDeletion(Db& db, const QString& module);

struct BatchCheckReport {
    int successes = 0;
    int failures = 0;
    int already = 0;  // already in the target state
    QString lines;    // one line per voucher
    // The summary followed by the lines, as the report shows it.
    QString text(bool check) const;
};

// Checks (writes `user` into FChecker) or unchecks every voucher the
// journal of `key` lists, in its display order, in one transaction.  A
// voucher is skipped with its reason: not found, voided, posted, already in
// the target state, prepared by the checker, or (uncheck with
// onlyCheckerUnchecks) checked by someone else.  `progress` hears (done,
// total).  An error of the write rolls everything back.  The run holds the
// key lock; when it is refused (the user was told) the error's text is empty
// and nothing is written.
Result<BatchCheckReport> BatchCheckVouchers(Db& db, std::int32_t key, int sortOrder, bool check, const QString& user,
                                            bool onlyCheckerUnchecks,
                                            const std::function<void(int, int)>& progress = {});

}  // namespace qb::voucher
