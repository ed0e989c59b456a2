#pragma once
// What the batch runs of closing and unposting share: how a window follows
// and stops a run, a few GLPref reads, and a test hook inside transactions.

#include "platform/result.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_lookups.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace qb::period {

// How the window that started a run follows it: polled for Cancel between
// rows and steps, told the progress and the stage text.  Every member may be
// empty (a run without a window).
struct RunFeedback {
    std::function<bool()> cancelRequested;
    std::function<void(int value, int maximum)> progress;
    std::function<void(const QString& text)> status;

    bool cancelled() const { return cancelRequested && cancelRequested(); }
    void show(int value, int maximum) const {
        if (progress)
            progress(value, maximum);
    }
    void say(const QString& text) const {
        if (status)
            status(text);
    }
};

// The outcome of a batch run, as the operation log records it.
enum class RunOutcome {
    Done,       // committed, log 3
    Refused,    // a check or the key lock said no before anything was written, log 4
    Cancelled,  // the user stopped it or answered No, rolled back, log 2
    Failed      // a database error, reported and rolled back, log 2
};

// Called with a stage name inside the write transactions of the closing runs
// ("close-carried", "year-vouchers", ...): tests stop a child process there.
using ClosingStageHook = std::function<void(const char* stage)>;
void SetClosingStageHook(ClosingStageHook hook);
void ClosingStage(const char* stage);

// A GLPref column of the set (Empty when the column is missing).
Value PrefColumn(Db& db, const char* column);
// A column write of GLPref inside the caller's transaction.
Result<void> SetPrefColumn(Db& db, const char* column, const Value& value);

// The end of a run, once its transaction is gone: a failure's message
// (ReportError with `failureText`), then the log state of the outcome
// (3 done, 2 cancelled or failed, 4 refused).  No message is shown while
// the transaction is open.
RunOutcome EndRun(Db& db, const QString& logId, RunOutcome outcome, const Error& error, const QString& failureText);

// One statement whose change count does not matter.  Only as many of the
// parameters are bound as the statement names (?1, ?2 or plain ?), so one
// list serves a batch of statements.
Result<void> Run(Db& db, const QString& sql, const Params& params = {});
// A COUNT(*) or other whole-number scalar.
Result<std::int64_t> Count(Db& db, const QString& sql, const Params& params = {});

// Whether period `period` holds a voucher of the module ("FD", "RA", ...).
using voucher::HasModuleVoucher;

// The currencies take the rates GLRate holds for the period (those without
// a row keep theirs); nothing for a set without GLRate.
Result<void> TakeRatesOfPeriod(Db& db, int period);

// The open windows that show vouchers or documents see the run's result.
void RefreshVoucherWindows(bool documentsToo);

// The posting and unposting wizards filter with six condition rows; 凭证字
// offers the set's voucher groups in their order.
inline constexpr int kWizardConditionRows = 6;
QStringList VoucherGroupNames();

}  // namespace qb::period
