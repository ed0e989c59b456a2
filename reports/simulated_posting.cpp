/*
 * Fills three temporary tables with copies of balance rows and lets a posting plan write the
 * unposted entries into them. PrepareSimulation is the way in: it returns at once when the held
 * copies cover the request, otherwise it reads the plan if none is held, refills the copies and
 * writes the plan there inside a savepoint. The shared state sits in the lookup context's
 * Simulation, whose range fields count only while `copied` is true. The rows selected by
 * copyTables and the accounts accepted by InSimulationRange must describe the same range.
 */
#include "reports/simulated_posting.h"

#include "db/gloptions.h"
#include "period/posting_plan.h"

namespace qb::reports {

namespace {

bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

// The copies keep the key of the tables they copy, so the plan's upserts
// find their rows.
constexpr const char* kCopyDdl[] = {
    "CREATE TEMP TABLE RPTempGLBal (FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, "
    "FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCyID TEXT(6) COLLATE NOCASE NOT NULL, "
    "FBase YESNO NOT NULL, FBegBal MONEY, FDebit MONEY, FCredit MONEY, FYtdDebit MONEY, FYtdCredit MONEY, "
    "FEndBal MONEY, PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase))",
    "CREATE TEMP TABLE RPTempGLPnL (FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, "
    "FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FCyID TEXT(6) COLLATE NOCASE NOT NULL, "
    "FBase YESNO NOT NULL, fAmt MONEY, FYTD MONEY, PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase))",
    "CREATE TEMP TABLE RPTempGLQtyBal (FPeriod SMALLINT NOT NULL, FAcctID TEXT(15) COLLATE NOCASE NOT NULL, "
    "FClsID INTEGER NOT NULL, FObjID TEXT(20) COLLATE NOCASE NOT NULL, FBegQty FLOAT, FDebit FLOAT, FCredit FLOAT, "
    "FYTDDebit FLOAT, FYTDCredit FLOAT, FEndQty FLOAT, PRIMARY KEY (FPeriod, FAcctID, FClsID, FObjID))"};
// These arrays run parallel to kCopyDdl: index i names one copy, its source and its columns. The
// column list serves both sides of the INSERT ... SELECT, so its names must exist in the copy and
// in the source.
constexpr const char* kCopyNames[] = {"RPTempGLBal", "RPTempGLPnL", "RPTempGLQtyBal"};
constexpr const char* kSources[] = {"GLBal", "GLPnL", "GLQtyBal"};
constexpr const char* kCopyColumns[] = {
    "FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal",
    "FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD",
    "FPeriod, FAcctID, FClsID, FObjID, FBegQty, FDebit, FCredit, FYTDDebit, FYTDCredit, FEndQty"};

// Whether the entry can be posted at all: a detail account with its levels,
// and the item its account asks for.
bool postable(const period::PlanChart& chart, const ChartAccount* account, const period::PlanEntry& e, int* index) {
    *index = chart.find(e.acct);
    // The negative index is tested first because chart.at may be asked only for an account that
    // was found.
    if (*index < 0 || !account || !account->detail || !chart.at(*index).missingLevel.isEmpty())
        return false;
    // An entry without a class is taken as -1, so with account class 5 both a missing class and
    // class 4 are turned down. Accounts of class 3 or lower are judged by the three flags below
    // instead.
    if (account->classId > 3 && e.cls.value_or(-1) != account->classId)
        return false;
    if ((account->customer && blank(e.cust)) || (account->department && blank(e.dept)) ||
        (account->employee && blank(e.empl)))
        return false;
    return true;
}

// Builds the plan in a local pointer and hands it to `sim` after the last entry, so a failed read
// does not leave a half-filled plan that a later call would reuse.
Result<void> readPlan(ReportLookups& l, ReportLookups::Simulation& sim) {
    Db& db = l.db();
    auto plan = std::make_unique<period::PostingPlan>(db);
    if (auto r = plan->load(); !r)
        return r;
    // IFNULL makes a null posted or deleted flag count as 0, so such entries are read too.
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLVch WHERE FPeriod = ? AND IFNULL(FPosted, 0) = 0 AND "
                                       "IFNULL(FDeleted, 0) = 0 ORDER BY FID")
                            .arg(period::PlanEntryColumns(db)));
    if (!q)
        return q.error();
    q->bind(1, l.currentPeriod());
    sim.skipped = 0;
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        const period::PlanEntry e = period::ReadPlanEntry(*q);
        const int ai = l.accountIndex(e.acct);
        int planIndex = -1;
        if (!postable(plan->chart(), ai < 0 ? nullptr : &l.accounts()[size_t(ai)], e, &planIndex)) {
            // An unpostable entry is counted and passed over, while an error from plan->add ends
            // the whole read.
            ++sim.skipped;
            continue;
        }
        if (auto r = plan->add(e, planIndex); !r)
            return r;
    }
    sim.plan = std::move(plan);
    sim.period = l.currentPeriod();
    return {};
}

// The first account code after `to` and its sub-accounts in the chart, ""
// when none follows.
QString codeAfter(const ReportLookups& l, const QString& to) {
    const auto& accounts = l.accounts();
    const QString key = to.toUpper();
    size_t i = size_t(l.lowerBound(to));
    // With keys 1001, 100101 and 1002 and `to` 1001, the loop passes 1001 and its sub-account
    // 100101 and stops at 1002, which becomes the exclusive upper bound.
    while (i < accounts.size() && (accounts[i].key <= key || accounts[i].key.startsWith(key)))
        ++i;
    return i < accounts.size() ? accounts[i].code : QString();
}

// Empties the copies (made once per connection) and fills them from the
// set's tables: every row, or the rows of the range.  The range is read
// period by period on the tables' keys (period, account).
Result<void> copyTables(ReportLookups& l, bool whole, const QString& from, const QString& to) {
    Db& db = l.db();
    QString where;
    Params params;
    if (!whole) {
        QStringList periods;
        // At least period 1 is listed, so the IN list cannot come out empty.
        for (int p = 1; p <= std::max(l.periodsInYear(), 1); ++p)
            periods << QString::number(p);
        where = QStringLiteral(" WHERE FPeriod IN (%1)").arg(periods.join(QLatin1Char(',')));
        if (!blank(from)) {
            where += QStringLiteral(" AND FAcctID >= ?");
            params.push_back(from);
        }
        const QString after = blank(to) ? QString() : codeAfter(l, to);
        // When no account follows `to` in the chart, no upper condition is needed and that side
        // stays open.
        if (!after.isEmpty()) {
            where += QStringLiteral(" AND FAcctID < ?");
            params.push_back(after);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(kCopyNames[i]);
        // Temporary tables last as long as the connection, so a later fill finds them here and
        // empties them instead of creating them again.
        auto made = db.scalar(QStringLiteral("SELECT count(*) FROM temp.sqlite_master WHERE type = 'table' AND name = ?"),
                              {name});
        if (!made)
            return made.error();
        if (made->toInt() == 0) {
            if (auto r = db.exec(QString::fromLatin1(kCopyDdl[i])); !r)
                return r.error();
        } else if (auto r = db.exec(QStringLiteral("DELETE FROM temp.") + name); !r) {
            return r.error();
        }
        const QString columns = QString::fromLatin1(kCopyColumns[i]);
        // The four texts are put in by one arg call, which does not scan inserted text for further
        // place markers. The same parameters are bound again for each of the three tables.
        if (auto r = db.exec(QStringLiteral("INSERT INTO temp.%1 (%2) SELECT %2 FROM main.%3%4")
                                 .arg(name, columns, QString::fromLatin1(kSources[i]), where),
                             params);
            !r)
            return r.error();
    }
    return {};
}

}  // namespace

// Constructor and destructor are defined here because destroying the unique_ptr needs the complete
// PostingPlan type, which period/posting_plan.h provides.
ReportLookups::Simulation::Simulation() = default;
ReportLookups::Simulation::~Simulation() = default;

// The range fields keep their old values, which mean nothing while `copied` is false; the
// temporary tables keep their rows until the next fill.
void ReportLookups::Simulation::invalidate() {
    plan.reset();
    copied = false;
}

// For the range 1001 to 1002, account 100201 sorts after 1002 but starts with it and is inside,
// while 1003 is outside.
bool InSimulationRange(const QString& account, const QString& from, const QString& to) {
    const QString key = account.toUpper();
    if (!blank(from) && key < from.toUpper())
        return false;
    if (!blank(to) && key > to.toUpper() && !key.startsWith(to.toUpper()))
        return false;
    return true;
}

Result<void> PrepareSimulation(ReportLookups& l, bool whole, const QString& from, const QString& to) {
    ReportLookups::Simulation& sim = l.simulation();
    const QString f = from.trimmed().toUpper(), t = to.trimmed().toUpper();
    // Copies of a range hold every range within it.
    const bool covered = sim.whole || (!whole && (sim.from.isEmpty() || (!f.isEmpty() && f >= sim.from)) &&
                                       (sim.to.isEmpty() || (!t.isEmpty() && (t <= sim.to || t.startsWith(sim.to)))));
    // Copies of 1001 to 1005 serve a request for 1002 to 100501, since 100501 starts with 1005. A
    // request open on one side is served only by copies open on that side.
    if (sim.plan && sim.copied && covered)
        return {};
    // The plan holds the entries of the whole period, so a new range refills the copies without
    // reading the entries again.
    if (!sim.plan) {
        if (auto r = readPlan(l, sim); !r)
            return r;
    }
    // Cleared before the tables are touched, so that after a failure the next call fills them
    // again.
    sim.copied = false;
    Db& db = l.db();
    // Only this connection's temporary tables are written: the set's file
    // is not locked beyond the reads.
    if (auto r = db.exec(QStringLiteral("SAVEPOINT rpt_simulation")); !r)
        return r.error();
    // The lambda runs at once and gathers its early returns into one result, so the savepoint is
    // closed in one place below.
    auto written = [&]() -> Result<void> {
        if (auto r = copyTables(l, whole, f, t); !r)
            return r;
        period::PlanTarget target;
        target.balances = QString::fromLatin1(kSimBalances);
        target.profitAndLoss = QString::fromLatin1(kSimProfitAndLoss);
        target.quantities = QString::fromLatin1(kSimQuantities);
        target.reviveItems = false;
        // Without this filter the plan could write accounts whose existing figures were not
        // copied, leaving rows that hold the entries alone.
        if (!whole)
            target.accepts = [f, t](const QString& account) { return InSimulationRange(account, f, t); };
        auto w = sim.plan->write(sim.period, 1, {}, target);
        if (!w)
            return w.error();
        return {};
    }();
    // ROLLBACK TO undoes the writes but leaves the savepoint open, hence the RELEASE after it.
    // Their results are dropped so that the first error is the one returned.
    if (!written) {
        (void)db.exec(QStringLiteral("ROLLBACK TO rpt_simulation"));
        (void)db.exec(QStringLiteral("RELEASE rpt_simulation"));
        return written;
    }
    if (auto r = db.exec(QStringLiteral("RELEASE rpt_simulation")); !r)
        return r.error();
    // The range is recorded once the savepoint is released, so these fields describe copies that
    // were completely written.
    sim.copied = true;
    sim.whole = whole;
    sim.from = f;
    sim.to = t;
    l.acceptOwnWrites();
    return {};
}

}  // namespace qb::reports
