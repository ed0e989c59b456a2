#pragma once
// Simulated posting for account formulas: the current period's unposted
// entries counted as if they were posted.  The balance, profit-and-loss and
// quantity tables are copied into temporary tables of this connection and
// the entries are posted into the copies by the posting run's own plan
// (period/posting_plan.h), so every rule of posting holds there; the set's
// tables, GLObj and other connections never see any of it.
//
// The plan (the entries read and added up) and the copies are kept in the
// connection's lookup context until the set changes; a request whose
// accounts the copies cover reuses them.

#include "reports/report_lookups.h"

#include <QString>
#include <memory>

namespace qb::reports {

// The copies, as the answers read them.
inline constexpr char kSimBalances[] = "temp.RPTempGLBal";
inline constexpr char kSimProfitAndLoss[] = "temp.RPTempGLPnL";
inline constexpr char kSimQuantities[] = "temp.RPTempGLQtyBal";

struct ReportLookups::Simulation {
    std::unique_ptr<period::PostingPlan> plan;  // null until read
    int period = 0;
    bool copied = false;
    bool whole = false;
    QString from, to;  // the accounts copied (upper case) unless whole
    int skipped = 0;   // entries that cannot be posted (no item, not a detail account)

    Simulation();
    ~Simulation();
    void invalidate();
};

// Makes the copies hold the set's tables with the unposted entries of the
// current period posted into them: the whole tables, or with `whole` false
// the accounts from `from` to `to` with to's sub-accounts (a blank end
// leaves that side open).  The caller has refreshed the context.
Result<void> PrepareSimulation(ReportLookups& lookups, bool whole, const QString& from, const QString& to);

// Whether the account lies in such a range (codes compared without case).
bool InSimulationRange(const QString& account, const QString& from, const QString& to);

}  // namespace qb::reports
