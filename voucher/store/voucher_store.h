#pragma once
// Saving, loading, deleting and voiding vouchers.

#include "voucher/store/voucher_hooks.h"
#include "voucher/store/voucher_record.h"
#include "voucher/store/voucher_writer.h"

#include "platform/result.h"

#include <QString>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// Saves one voucher for a window: the checks of VoucherWriter::check (a
// refusal is shown), the key lock (unless this process holds it already),
// then one WriteTransaction around VoucherWriter::save; its outcome is
// shown after the transaction and the lock end.  Returns a SaveResult.
//
// The voucher is written as GLVch rows, one per entry, replacing the stored
// voucher that `key` names in mode 2 (its item-detail rows move to the new
// rows); an edit finds that voucher posted, checked, voided or gone and is
// refused with kVoucherChangedText.  A number is generated in mode 4 and in
// mode 1 when users may not type numbers (fModifyVchNum off): the first gap
// with FAutoNum, else the counter + 1; a filled gap leaves the counter.
// With fModifyVchNum on (modes 1 and 2) the counters of the period are
// rebuilt from the stored numbers.  Without a serial number (0) one is
// reserved.  The period is the one of FDate (the header's when the date has
// none).
//
// The caller's header and entries change only when the voucher is saved:
// the header may get a generated number, FPreparer (the current user) and
// an empty FChecker, and its period; entries lose the item fields their
// accounts do not carry, and get their new FID.  Inside a caller's
// transaction (ownTransaction false) the write is a savepoint of it.
int SaveVoucher(Db& db, const VoucherKey& key, VoucherHeader& header, std::vector<VoucherEntry>& entries,
                bool ownTransaction = true);
// The same on the open account set with VoucherToOpen as the key.
int SaveVoucher(VoucherHeader& header, std::vector<VoucherEntry>& entries, bool ownTransaction = true);

// Reads the voucher that the header's FPeriod, FGroup and FNum name (entries
// from 0 on while they follow each other).  False when it has no entry 0 or
// reading fails; the rows read so far stay in `entries`.
bool LoadVoucher(Db& db, VoucherHeader& header, std::vector<VoucherEntry>& entries);
// The item breakdown (GLVchDetail rows) of the stored entry `fid`, in the
// order they were written.
Result<std::vector<VoucherDetailRow>> LoadEntryDetails(Db& db, std::int64_t fid);

// Kinds of linked source records (FindLinkedSourceRecords).
namespace LinkedSource {
constexpr int Business = 1;    // "往来业务资料": a business number, voucher not voided
constexpr int FixedAsset = 2;  // "固定资产资料"
constexpr int Purchase = 4;    // "购货资料"
constexpr int Sales = 8;       // "销货资料"
constexpr int Inventory = 16;  // "存货资料"
}  // namespace LinkedSource
int FindLinkedSourceRecords(Db& db, int period, const QString& group, int number);
bool IsVoucherVoided(Db& db, int period, const QString& group, int number);
bool VoucherExists(Db& db, int period, const QString& group, int number);

// "“第5期记字第12号”凭证" (group and "字" left out for a blank group).
QString VoucherDescription(int period, const QString& group, int number);

// The vouchers one deletion removes: the one asked for, then those of the
// nested calls.
extern std::vector<VoucherId> DeletionList;

// Deletes or voids a voucher.  It is deleted when forced, when it holds the
// group's last number (the counter is given back), or when it is voided
// already; otherwise it is voided (every row marked FDeleted, the number
// kept).  Posted and checked vouchers are refused.  A new deletion
// (newDeletion) also removes what the voucher was made from (fixed-asset
// documents, inventory links, rate history) and, with `ask`, confirms with
// the list of every voucher that goes.  The deletion is planned and
// confirmed first, then written in one transaction (with `commit` its own,
// under the key lock; otherwise inside the caller's, which the caller
// commits or rolls back).  Inside the transaction the voucher, its counter
// and its linked records are read again: when another workstation changed
// them after the plan, nothing is written and (own transaction) the user is
// told.
// True when the voucher was deleted or voided.  `alsoInTransaction`, when
// given, runs inside the deletion's transaction after the voucher's rows
// went; its failure rolls the whole deletion back.
bool DeleteVoucher(Db& db, int period, const QString& group, int number, bool newDeletion, bool ask,
                   bool commit, bool force,
                   const std::function<Result<void>(Db&)>& alsoInTransaction = {});

}  // namespace qb::voucher
