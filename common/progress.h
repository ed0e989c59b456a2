#pragma once
// The busy signs of long runs: the hourglass, the first panel of the frame's
// status bar and the progress bar beside it, and the Escape check.
//
// A long run goes:
//   BeginWait();
//   BeginProgress("生成明细账(按ESC取消)...", 0, rows.size());
//   for (...) {
//       if (EscapePressed()) break;   // before each record
//       ...
//       SetProgress(i);
//   }
//   EndProgress();
//   EndWait();                        // on every way out
//
// Everything forwards to Ui(); nothing here fails.

#include "platform/value.h"

#include <QString>
#include <cstdint>

namespace qb::common {

// Nested hourglass: the pointer changes at the first BeginWait and comes back
// at the matching last EndWait.  An EndWait without a BeginWait is ignored
// (the depth never goes below 0), so one unbalanced call cannot make the next
// BeginWait show no hourglass.
void BeginWait();
void EndWait();
std::int32_t WaitDepth();

// The hourglass for a scope: BeginWait now, EndWait on every way out.
class WaitScope {
public:
    WaitScope() { BeginWait(); }
    ~WaitScope() { EndWait(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};

// The first status panel; a missing, empty or blank text shows "就绪".
void SetStatusText(const QString& text);
void SetStatusText(const Value& text);

// Shows the progress bar over [minimum, maximum] (an empty range becomes
// [minimum, maximum + 1]) at value minimum, puts the caption into the status
// panel and forgets any Escape pressed before.  A second call while a run
// is active re-ranges the same bar.
void BeginProgress(const QString& caption, std::int32_t minimum, std::int32_t maximum);
void SetProgress(std::int32_t value);
// Status back to "就绪", progress bar hidden, the run's Escape forgotten.
void EndProgress();

// True when the user has pressed Escape during the run (since its
// BeginProgress, or since the last EndProgress for a run that polls before
// it shows its bar); long runs poll it before each record and leave their
// loop at once when it is true.  An Escape pressed outside a run, in a
// dialog or a menu, never counts.
bool EscapePressed();

inline constexpr char kReadyText[] = "就绪";

}  // namespace qb::common
