#pragma once
// The posting run: moves the current period's unposted vouchers into the
// balance tables (GLBal, GLPnL, GLQtyBal) and marks them posted.
//
// A run has two phases.  The check pass reads the selection, runs every
// check of every voucher, asks every question (the gap warning) and adds
// the balance movements of all entries up in memory, one total per balance
// row.  Only then the write phase opens one WriteTransaction, writes each
// distinct balance row once (upsert), reactivates items that carry a
// balance again, marks the selected entries posted in one statement and
// commits.  No question waits while the transaction is open, and a refusal
// or cancel before the commit writes nothing.  The key lock is held around
// both phases, so no voucher is saved meanwhile.

#include "platform/money.h"
#include "platform/sql/db.h"

#include <QString>
#include <functional>

namespace qb::period {

// What the run does when a voucher's number is not the one after an
// existing voucher of its group.
enum class GapRule { Stop = 0, Warn = 1, Allow = 2 };

struct PostingRequest {
    GapRule gapRule = GapRule::Stop;
    // A condition over GLVch columns with "?" placeholders, applied as one
    // whole to the period's unposted entries (partial posting); empty: all.
    QString filterSql;
    Params filterParams;
    // Posts vouchers without a checker even when the set asks for checked
    // vouchers (the posting shortcut), without touching the set's switch.
    bool ignoreCheckRule = false;
    // Polled before each entry and during the writes: true stops the run,
    // which then writes nothing.
    std::function<bool()> cancelRequested;
    // Called as the run advances (value of maximum); a window lets its
    // events run here, which is where a Cancel press reaches the run.
    std::function<void(int value, int maximum)> progress;
};

enum class PostingOutcome {
    Posted,         // committed
    NothingToPost,  // "没有需要过账的凭证。" was shown
    LockRefused,    // the key lock's message was shown
    Cancelled,      // the user stopped the run or refused to go on
    Failed          // a check or the database failed; the message was shown
};

struct PostingTotals {
    int inTableVouchers = 0;
    int offTableVouchers = 0;
    int changeDocuments = 0;
    Money inDebit, inCredit, offDebit, offCredit;
    int postedEntries = 0;  // entries with amounts (voided ones not counted)
};

struct PostingResult {
    PostingOutcome outcome = PostingOutcome::Failed;
    PostingTotals totals;
    QString summary;  // the text of a committed run
};

// One run over the open set `db` (the current set: the options and the
// session's user and base currency are read from it).  Logs "F001016"
// with 1 and then 2, 3 or 4.  Never throws.
PostingResult RunPosting(Db& db, const PostingRequest& request);

// The summary of a committed run, lines joined with CR LF.
QString PostingSummaryText(const PostingTotals& totals);

// Amount text with at least one integer digit, two decimals, no separators.
QString FormatPostingAmount(Money amount);

// Automatic posting after a voucher was saved: nothing when vouchers must
// be checked first or GL_AutoPost is off; otherwise a run with the
// defaults (stop at a gap, no filter) whose summary nobody sees.
void AutoPost(Db& db);

}  // namespace qb::period

namespace qb::period {

// Installs AutoPost as the entry window's posting after a save (leaving the
// window's other hooks as they are).
void RegisterPostingModule();
// The viewer's names of the posting and closing log ids (with the module).
void RegisterPeriodLogNames();

}  // namespace qb::period
