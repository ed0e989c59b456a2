#pragma once
// The period close: carries every balance row of the current period p into
// p + 1, rolls the fixed assets forward, takes the rates of p + 1 into the
// currency table, copies the payroll forward and makes p + 1 the current
// period.  The last period of a year is closed by the year-end close.
//
// Shape of the run: the checks and every question (unposted vouchers, the
// business module, the period-end tasks, the gaps in voucher numbers, the
// contract vouchers) come first, under the key lock but before the write
// transaction; the carries are then one statement per table inside one
// WriteTransaction, so a cancel or a failure leaves the set as it was.

#include "period/closing_support.h"

#include <QPair>
#include <vector>

namespace qb::period {

// The current period is the last of its year.
bool IsLastPeriod(Db& db);

// Marks the current period's voided unposted entries posted, then answers
// whether the period still holds an unposted entry or an unposted
// fixed-asset change record (true also when the count cannot be read).
bool HasUnpostedVouchers(Db& db);

// The period-end tasks not done, as bits: 1 depreciation (counted only
// under the small-enterprise regime), 2 rate adjustment (three currencies
// or more), 4 profit-and-loss transfer, 8 profit account not zero at the
// last period, 16 cashier not closed (only once the cashier holds a journal
// or statement line).
int PeriodEndTaskBits(Db& db);
// The question listing the tasks of `bits`.
QString PeriodEndTaskQuestion(int bits);
// Asks the question when a task is missing (No preset); true when the user
// answers No, i.e. the period is not to be closed.
bool CheckPeriodEndTasks(Db& db);

// The voucher-number gaps of the period, one question per voucher whose
// number follows no voucher of its group ("记字第4号凭证的凭证号不连续,是否结账?"
// at a period close, the year-end's own text at the year-end); false when
// the user answers No to one of them.
bool AskVoucherGaps(Db& db, int period, bool yearEnd);

// The gaps AskVoucherGaps asks about: (group, number) of every voucher of
// the period whose number follows no voucher of its group, in order.
std::vector<QPair<QString, int>> VoucherGaps(Db& db, int period);

// What a close plans on and asks about, read before its questions and again
// under the key lock inside its write transaction: another workstation may
// have saved or unposted a voucher, made or deleted a period-end voucher, or
// closed the period itself meanwhile.
struct CloseState {
    int year = 0;
    int period = 0;
    bool unposted = false;  // HasUnpostedVouchers
    bool businessAhead = false;  // the business module refuses the close
    int tasks = 0;          // PeriodEndTaskBits
    std::vector<QPair<QString, int>> gaps;
    bool operator==(const CloseState&) const = default;
};
// `yearEnd`: the business module is compared by year, not by period.
CloseState ReadCloseState(Db& db, bool yearEnd);
// The refusal for a state read again under the lock that differs from the
// plan's: the unposted text when a voucher is unposted now, the period's
// when the period moved, otherwise the common one.
QString CloseChangedText(const CloseState& plan, const CloseState& now, const char* unpostedText);

// The one write transaction of a close or a year-end close: begun under the
// wait cursor; the plan's state read again (another state refuses the run,
// `changed` saying why); the scratch tables emptied; then `body`, which sets
// `error` on a failure.  A body that ends Done is committed.
struct CloseWrite {
    RunOutcome outcome = RunOutcome::Failed;
    Error error;
    QString changed;
};
CloseWrite WriteClose(Db& db, const CloseState& plan, bool yearEnd, const char* unpostedText,
                      const std::function<RunOutcome(Error& error)>& body);

// The run, logged under "F005004".  `beforeWrite` (the wizard's backup)
// runs after every check and question, under the key lock, before anything
// is written; false cancels the run.
RunOutcome ClosePeriod(Db& db, const RunFeedback& feedback = {}, const std::function<bool()>& beforeWrite = {});

}  // namespace qb::period
