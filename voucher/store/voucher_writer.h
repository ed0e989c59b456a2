#pragma once
// VoucherWriter: the one implementation of saving vouchers.  The entry
// window's SaveVoucher runs it for one voucher (it takes the key lock and a
// transaction around it and shows the outcome); a run that writes many
// vouchers (an import, a period-end run) takes the key lock and one
// WriteTransaction itself and hands every voucher to one writer:
//
//   admin::KeyLockGuard lock(true);
//   if (!lock) return;
//   WriteTransaction tx(db);
//   VoucherWriter writer(db);
//   for (...) {
//       const SaveOutcome o = writer.save({VoucherMode::New, ...}, header, entries);
//       if (!o.saved()) return o;          // tx rolls the whole run back
//   }
//   tx.commit();                            // then show what the run did
//
// The writer asks nothing and shows nothing: a refusal or a failed step
// comes back as a SaveOutcome carrying the text the user is to be shown,
// for the caller to show after its transaction.  Every check that can
// refuse a voucher runs before its first write, so a refused voucher writes
// nothing and the run may go on.  A database step that fails later (a full
// disk, a broken file) leaves the voucher half written: the outcome then
// carries the step's error, and the caller rolls its transaction back.
// (No savepoint per voucher: it would copy every page a voucher touches
// into the sub-journal, doubling the cost of a long run.)
//
// Numbers and serial numbers are taken inside the caller's transaction
// under the key lock, so two workstations never take the same one.  What
// the writer has read (the switches, accounts, group rules, the numbers of
// a period and group) it keeps while nothing else writes: any write on the
// connection in between (the caller's own, a rollback of the writer's
// rows) or a commit of another workstation makes it read afresh.

#include "platform/result.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// Results of a save (SaveVoucher's return values).
namespace SaveResult {
constexpr int Saved = 0;
constexpr int KeyTaken = 1;  // the target key belongs to another stored voucher; nothing written
constexpr int Failed = -1;   // refused by a check, key lock not obtained, or a failed step
}  // namespace SaveResult

// What an edit meets when another workstation posted, checked, voided or
// deleted the voucher after it was opened.
inline constexpr char kVoucherChangedText[] = "凭证已被其他用户修改或过账，本次修改没有保存，请重新打开凭证。";

// What one save came to.
struct SaveOutcome {
    int result = SaveResult::Saved;
    // Failed: the text for the user (a rule's text, or "在<step>时出现冲突
    // 或错误，凭证还没有被保存，请您稍后重试。" for a failed step).
    QString message;
    Error error;               // a failed database step (roll back); code 0 for a refusal
    bool renumbered = false;   // a generated number replaced the typed one
    bool noSettleDate = false; // an older set keeps no settlement date (the window beeps)

    bool saved() const { return result == SaveResult::Saved; }
};

// The outcome of a step that failed with `error`: its text names the step.
SaveOutcome SaveStepFailed(const QString& step, const Error& error);

class VoucherWriter {
public:
    explicit VoucherWriter(Db& db);
    ~VoucherWriter();
    VoucherWriter(const VoucherWriter&) = delete;
    VoucherWriter& operator=(const VoucherWriter&) = delete;

    // Called with the status text of each step (the window's status bar).
    void setStepObserver(std::function<void(const QString&)> observer);
    // The name written as preparer (FPreparer); the logged-on user when
    // none is given.
    void setPreparer(const QString& name);
    // New vouchers keep the numbers their headers carry, whatever
    // fModifyVchNum says (a file of vouchers that brings its own numbers);
    // the counters are the caller's business then.
    void setKeepNumbers(bool keep);

    // The checks that need neither lock nor transaction, in the order a
    // save runs them: entries, amount limits, balance, a kept number, the
    // group rules, the counter-account rules (FCheckAcctInVoucher).  The
    // window runs them before it takes the key lock; save() runs them again.
    SaveOutcome check(const VoucherKey& key, const VoucherHeader& header, const std::vector<VoucherEntry>& entries);

    // Saves the voucher as a new one (key.mode 1), a reversing copy (4) or
    // in place of the stored voucher the key names (2), in the period the
    // header's FPeriod names (the caller keeps it equal to the period of
    // FDate).  Needs the key lock held by this process and an open
    // transaction.  On success the header gets its number, serial number,
    // FPreparer and an empty FChecker, and the entries
    // lose the item fields their accounts do not carry and get their new
    // FID; after anything else both are as they were.
    SaveOutcome save(const VoucherKey& key, VoucherHeader& header, std::vector<VoucherEntry>& entries);

private:
    struct State;
    std::unique_ptr<State> m;
};

}  // namespace qb::voucher
