/*
 * Carries the fixed-asset balances in FABal from one period to the next and back again. The row
 * with FPeriod 0 is an asset's current state, the others hold one period each. RollAssetsForward
 * saves the current state to FAEndBal, advances it and copies it out as the next period's row;
 * RestoreAssetsAtReverseClose goes back with the help of those snapshots, RestoreAssetsFromPeriod
 * copies a period over the current state, and YearEndAssetEffects works a period's impairment into
 * it. No transaction is opened here, so after an error or a cancellation the caller has to roll
 * back the statements already run.
 */
#include "assets/asset_rollforward.h"

#include "assets/depreciation.h"
#include "assets/depreciation_rules.h"
#include "common/number_helpers.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_lookups.h"

#include <QHash>
#include <QStringList>
#include <vector>

namespace qb::assets {

namespace {

// Break-down rows that belong to an asset's FABal row and are copied and deleted along with it.
// Each table is optional, so its existence is asked before use.
const char* const kSplitTables[] = {"FABalFor", "FABalDept", "FABalExpense", "FABalDevalue"};
// Amounts that belong to a single period; a roll sets them to 0 in the current state.
const char* const kMovementColumns[] = {"FDebitOrg",   "FCreditOrg",    "FDebitDepr",     "FCreditDepr",
                                        "FDepr",       "FDebitDevalue", "FCreditDevalue", "FDevalue"};
// The year-to-date partners of the movement columns, cleared by a year roll alone. The mixed
// spelling does no harm, because column names are compared without regard to case.
const char* const kYearColumns[] = {"FYTDDebitOrg",  "FYtdCreditOrg",     "FYtdDebitDepr",     "FYtdCreditDepr",
                                    "FYtdDepr",      "FYtdDebitDevalue",  "FYtdCreditDevalue", "FYtdDevalue"};

// The columns are read from the database at run time, so rows are copied whole, including columns
// this code does not know by name.
QStringList columnNames(Db& db, const QString& table) {
    QStringList names;
    for (const ColumnInfo& c : db.columns(table))
        names << c.name;
    return names;
}

bool hasColumn(const QStringList& columns, const QString& name) {
    return columns.contains(name, Qt::CaseInsensitive);
}

// Drops what exec returns on success and keeps its error, so callers can pass the result straight
// on.
Result<void> run(Db& db, const QString& sql, const Params& params = {}) {
    auto r = db.exec(sql, params);
    if (!r)
        return r.error();
    return {};
}

// A row read by column name.
using Row = QHash<QString, Value>;

// Keys are upper-cased here and in field(), which makes the lookup independent of case. Of two
// result columns with the same name the later one would win, so joins need aliases.
Row readRow(const Query& q) {
    Row row;
    for (int i = 0; i < q.columnCount(); ++i)
        row.insert(q.columnName(i).toUpper(), q.value(i));
    return row;
}

// A column the set lacks gives a default Value, so optional columns can be read without asking for
// them first.
Value field(const Row& row, const char* name) {
    return row.value(QString::fromLatin1(name).toUpper());
}

// The asset's rows of `to` in every split table become copies of its rows of
// `from`.
Result<void> copySplits(Db& db, const QString& asset, int from, int to) {
    for (const char* t : kSplitTables) {
        const QString table = QString::fromLatin1(t);
        if (!db.tableExists(table))
            continue;
        // Copies left by an earlier roll go first; otherwise closing the same period again would
        // double the rows.
        if (auto r = run(db, QStringLiteral("DELETE FROM %1 WHERE FPeriod = ? AND FAssetID = ?").arg(table), {to, asset});
            !r)
            return r;
        // FPeriod is replaced by the target period and the other columns are taken as they are.
        // From 0 to 5 the statement selects the rows with FPeriod 0 and inserts them with FPeriod
        // 5.
        QStringList cols = columnNames(db, table), select;
        for (const QString& c : cols)
            select << (c.compare(QLatin1String("FPeriod"), Qt::CaseInsensitive) == 0 ? QStringLiteral("?1")
                                                                                     : Db::quoteName(c));
        QStringList quoted;
        for (const QString& c : cols)
            quoted << Db::quoteName(c);
        if (auto r = run(db,
                         QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE FPeriod = ?2 AND FAssetID = ?3")
                             .arg(table, quoted.join(", "), select.join(", ")),
                         {to, from, asset});
            !r)
            return r;
    }
    return {};
}

// Every split table and FABal itself: rows of the asset-less period set.
Result<void> forEachAssetTable(Db& db, const std::function<Result<void>(const QString&)>& action) {
    // Stops at the first failure. FABal comes last, after the tables that depend on it.
    for (const char* t : kSplitTables) {
        if (db.tableExists(QString::fromLatin1(t)))
            if (auto r = action(QString::fromLatin1(t)); !r)
                return r;
    }
    return action(QStringLiteral("FABal"));
}

// What stays the same for the whole roll, read once so that the work on each asset does not ask
// the database for it again.
struct RollContext {
    Db& db;
    RollMode mode;
    int closing, next;
    int periodsPerYear;
    bool useDevalue;
    QStringList balColumns;
    // Filled for a period roll; a year roll takes no snapshots and leaves it empty.
    QStringList snapshotColumns;
};

// Stores the current-state row under the closing period's number. A snapshot from an earlier close
// of the same period is replaced, so there is one for each asset and period.
Result<void> snapshot(RollContext& c, const QString& asset) {
    if (auto r = run(c.db, "DELETE FROM FAEndBal WHERE FPeriod = ? AND FAssetID = ?", {c.closing, asset}); !r)
        return r;
    QStringList quoted;
    for (const QString& col : c.snapshotColumns)
        quoted << Db::quoteName(col);
    return run(c.db,
               QStringLiteral("INSERT INTO FAEndBal (FPeriod, FAssetID, %1) SELECT ?1, FAssetID, %1 FROM FABal "
                              "WHERE FPeriod = 0 AND FAssetID = ?2")
                   .arg(quoted.join(", ")),
               {c.closing, asset});
}

// Advances one asset. w0 is its current-state row as read before the loop began, so the figures
// taken from it below are still the old ones although the row itself is changed on the way. The
// order is snapshot, check of the next period, clearing, new depreciation figures, and last the
// copy to the next period.
Result<void> rollAsset(RollContext& c, const Row& w0) {
    Db& db = c.db;
    const QString asset = field(w0, "FAssetID").toText();
    // Must come before the clearing below, or the snapshot would hold zeros instead of the closed
    // period's movements.
    if (c.mode == RollMode::Period)
        if (auto r = snapshot(c, asset); !r)
            return r;
    auto nextService = db.scalar("SELECT FService FROM FABal WHERE FPeriod = ? AND FAssetID = ?", {c.next, asset});
    if (!nextService)
        return nextService.error();
    // The next period may have a row already. One without FService is deleted and built anew at
    // the end; without the deletion the asset would have two rows there.
    if (!nextService->isEmpty()) {
        // An asset added in the next period before this close: left alone.
        if (nextService->toBool())
            return {};
        if (auto r = run(db, "DELETE FROM FABal WHERE FPeriod = ? AND FAssetID = ?", {c.next, asset}); !r)
            return r;
    }
    // Just the columns this set really has are named, as an unknown one would make the whole
    // statement fail.
    QStringList cleared;
    for (const char* col : kMovementColumns)
        if (hasColumn(c.balColumns, QString::fromLatin1(col)))
            cleared << QStringLiteral("%1 = 0").arg(QString::fromLatin1(col));
    if (c.mode == RollMode::Year)
        for (const char* col : kYearColumns)
            if (hasColumn(c.balColumns, QString::fromLatin1(col)))
                cleared << QStringLiteral("%1 = 0").arg(QString::fromLatin1(col));
    if (!cleared.isEmpty())
        if (auto r = run(db, QStringLiteral("UPDATE FABal SET %1 WHERE FPeriod = 0 AND FAssetID = ?").arg(cleared.join(", ")),
                         {asset});
            !r)
            return r;
    // Such an asset has its movements cleared but gets no row in the next period. Later period
    // rolls then pass it over, because they ask for a row in the period being closed.
    if (field(w0, "FPost").toInt() != 1)
        return {};

    // FPeriods runs on through the asset's whole life. The figures ending in A are the base for
    // the amount per period and can start afresh after a revaluation, so the two counts may
    // differ.
    double periods = field(w0, "FPeriods").toDouble(), periodsA = field(w0, "FPeriodsA").toDouble();
    double life = field(w0, "FLife").toDouble(), lifeA = field(w0, "FLifeA").toDouble();
    Money orgValA = field(w0, "FOrgValA").toMoney(), accumDeprA = field(w0, "FAccumDeprA").toMoney();
    const int method = int(field(w0, "FDeprMethod").toInt());
    const Money preDevalue = field(w0, "FPreDevalue").toMoney();

    // True when the closing period has a change record of type 2 with FAdjType 1 for the asset.
    // FPeriodsA is then not advanced below.
    bool rebased = false;
    if (db.tableExists(QStringLiteral("FAVch")) && db.columnExists(QStringLiteral("FAVch"), QStringLiteral("FAdjType"))) {
        auto v = db.scalar("SELECT COUNT(*) FROM FAVch WHERE FPeriod = ? AND FType = 2 AND FAssetID = ? AND FAdjType = 1",
                           {c.closing, asset});
        if (!v)
            return v.error();
        rebased = v->toInt() > 0;
    }
    auto q = db.prepare("SELECT * FROM FABal WHERE FPeriod = ? AND FAssetID = ?");
    if (!q)
        return q.error();
    q->bindAll({c.closing, asset});
    auto found = q->next();
    if (!found)
        return found.error();
    if (*found) {
        const Row r = readRow(*q);
        const bool impaired = field(r, "FDevalue").toMoney().raw() != 0;
        // The conditions are taken from the closing period's row, not from the current state. An
        // asset whose periods have reached its life is not counted any further, but its amount is
        // still recomputed and its row still copied.
        if (IsAssetDepreciable(int(field(r, "FPost").toInt()), int(field(r, "FStatus").toInt()),
                               int(field(r, "FGroupID").toInt()), false) &&
            periods < life) {
            // Method 2 measures use by the work entered in FAJob, not by elapsed periods. With
            // 1200 used so far and an FJob of 150 the count becomes 1350; without an entry it
            // stays at 1200.
            if (method == 2) {
                auto job = db.tableExists(QStringLiteral("FAJob"))
                               ? db.scalar("SELECT FJob FROM FAJob WHERE FPeriod = ? AND FAssetID = ?", {c.closing, asset})
                               : Result<Value>(Value());
                if (!job)
                    return job.error();
                if (!job->isEmpty()) {
                    periods += job->toDouble();
                    if (!rebased && !impaired)
                        periodsA += job->toDouble();
                }
                // In this method the impairment still waiting in FPreDevalue is taken off the base
                // value at the roll.
                if (c.useDevalue)
                    orgValA -= preDevalue;
            } else {
                periods += 1;
                // A base set in this period already leaves the period out. With a life of 60 and
                // 20 periods used, YearEndAssetEffects can set FLifeA to 39 and FPeriodsA to 0;
                // the roll then raises FPeriods to 21, and 39 remain by either count. Raising
                // FPeriodsA as well would count the period twice.
                if (!rebased && !impaired)
                    periodsA += 1;
                // Method 3 changes its base once, when exactly two years are left. With a life of
                // 60 and 12 periods a year this happens as periods reaches 36: the base becomes
                // the net value, FLifeA goes from 60 to 24 if FPeriodsA was 36, and FPeriodsA
                // restarts at 0. Periods grow by 1, so the equality is met in a single roll.
                if (method == 3 && life - periods == 2.0 * c.periodsPerYear) {
                    orgValA = field(w0, "FOrgVal").toMoney() - field(w0, "FAccumDepr").toMoney();
                    if (c.useDevalue)
                        orgValA -= field(w0, "FAccumDevalue").toMoney();
                    accumDeprA = Money();
                    lifeA -= periodsA;
                    periodsA = 0;
                }
            }
        }
    }
    // Both members of each pair get the base figure, so the calculation uses the re-based values
    // whichever of the two it reads.
    DepreciationFigures in;
    in.method = method;
    in.orgVal = in.orgValA = orgValA;
    in.salvage = field(w0, "FSalVage").toMoney();
    in.accumDepr = in.accumDeprA = accumDeprA;
    in.life = in.lifeA = lifeA;
    in.periodsUsed = in.periodsUsedA = periodsA;
    const Money perPeriod = ComputePeriodDepreciation(in, c.periodsPerYear);
    // Written to period 0 first, because the copy for the next period is taken from that row.
    if (auto r = run(db,
                     "UPDATE FABal SET FPeriods = ?, FPeriodsA = ?, FLifeA = ?, FOrgValA = ?, FAccumDeprA = ?, "
                     "FDeprPerPeriod = ? WHERE FPeriod = 0 AND FAssetID = ?",
                     {periods, periodsA, lifeA, orgValA, accumDeprA, perPeriod, asset});
        !r)
        return r;

    // The copy for the next period, column by column.
    QStringList quoted, select;
    for (const QString& col : c.balColumns) {
        quoted << Db::quoteName(col);
        // The key becomes the next period and the two impairment columns start at 0, as they
        // belong to the closed period. Accumulated impairment is carried over like the other
        // columns.
        if (col.compare(QLatin1String("FPeriod"), Qt::CaseInsensitive) == 0)
            select << QStringLiteral("?1");
        else if (col.compare(QLatin1String("FDevalue"), Qt::CaseInsensitive) == 0 ||
                 col.compare(QLatin1String("FPreDevalue"), Qt::CaseInsensitive) == 0)
            select << QStringLiteral("0");
        else
            select << Db::quoteName(col);
    }
    if (auto r = run(db,
                     QStringLiteral("INSERT INTO FABal (%1) SELECT %2 FROM FABal WHERE FPeriod = 0 AND FAssetID = ?2")
                         .arg(quoted.join(", "), select.join(", ")),
                     {c.next, asset});
        !r)
        return r;
    // FPreDevalue is not among the movement columns, so the current state still holds it and is
    // cleared of it separately.
    if (hasColumn(c.balColumns, QStringLiteral("FPreDevalue")))
        if (auto r = run(db, "UPDATE FABal SET FPreDevalue = 0 WHERE FPeriod = 0 AND FAssetID = ?", {asset}); !r)
            return r;
    // The split rows follow the FABal row, so the next period starts with the break-down of the
    // current state.
    return copySplits(db, asset, 0, c.next);
}

}  // namespace

// Takes the columns FAEndBal and FABal share, without the key. Saving and restoring both use this
// list, so a column that exists in one of the tables alone is passed over in both directions.
QStringList SnapshotColumns(Db& db) {
    QStringList common;
    const QStringList bal = columnNames(db, QStringLiteral("FABal"));
    for (const QString& c : columnNames(db, QStringLiteral("FAEndBal"))) {
        if (c.compare(QLatin1String("FPeriod"), Qt::CaseInsensitive) == 0 ||
            c.compare(QLatin1String("FAssetID"), Qt::CaseInsensitive) == 0)
            continue;
        if (hasColumn(bal, c))
            common << c;
    }
    return common;
}

// True when the roll is complete or the set has no FABal, false when the user cancelled, an error
// otherwise. The current state and the next period's rows are changed asset by asset, so a
// cancelled roll is half done until the caller rolls it back.
Result<bool> RollAssetsForward(Db& db, RollMode mode, int closing, int next, const RollFeedback& feedback) {
    if (!db.tableExists(QStringLiteral("FABal")))
        return true;
    int year = 0;
    RollContext c{db,
                  mode,
                  closing,
                  next,
                  db::PeriodsInYear(db, year),
                  db::GetOption(QStringLiteral("FA_UseDevalue")).toBool(),
                  columnNames(db, QStringLiteral("FABal")),
                  {}};
    // Without the snapshot table a period roll is refused here, before anything has been written.
    if (mode == RollMode::Period && db.tableExists(QStringLiteral("FAEndBal")))
        c.snapshotColumns = SnapshotColumns(db);
    else if (mode == RollMode::Period)
        return Error::data(QStringLiteral("FAEndBal is missing"));

    if (mode == RollMode::Year) {
        // The closed year's period rows go; later ones move into the new year.
        auto r = forEachAssetTable(db, [&](const QString& table) -> Result<void> {
            // With closing 12, the rows of periods 1 to 11 are deleted, and 13 becomes 1 and 14
            // becomes 2. Period 12 stays for now, because rollAsset still reads it. As the
            // renumbering comes first, the next period is looked up among the new numbers.
            if (auto d = run(db, QStringLiteral("DELETE FROM %1 WHERE FPeriod > 0 AND FPeriod < ?").arg(table), {closing});
                !d)
                return d;
            return run(db, QStringLiteral("UPDATE %1 SET FPeriod = FPeriod - ? WHERE FPeriod > ?").arg(table),
                       {closing, closing});
        });
        if (!r)
            return r.error();
    }

    // A year roll takes each current-state row. A period roll leaves out assets with FService set
    // and those without a row in the closing period.
    QString sql = QStringLiteral("SELECT * FROM FABal WHERE FPeriod = 0");
    Params params;
    if (mode == RollMode::Period) {
        sql = QStringLiteral(
            "SELECT a.* FROM FABal a WHERE IFNULL(a.FService, 0) = 0 AND a.FPeriod = 0 AND EXISTS (SELECT 1 FROM FABal b "
            "WHERE b.FAssetID = a.FAssetID AND b.FPeriod = ?)");
        params = {closing};
    }
    auto q = db.prepare(sql + QStringLiteral(" ORDER BY FAssetID"));
    if (!q)
        return q.error();
    q->bindAll(params);
    // The rows are read completely before the first change, because rollAsset deletes from,
    // updates and inserts into the table this query walks.
    std::vector<Row> rows;
    if (auto r = q->forEach([&] { rows.push_back(readRow(*q)); }); !r)
        return r.error();
    for (const Row& w : rows) {
        // Asked between two assets, so a single asset is not left half rolled.
        if (feedback.cancelled && feedback.cancelled())
            return false;
        if (auto r = rollAsset(c, w); !r)
            return r.error();
        if (feedback.step)
            feedback.step();
    }

    if (mode == RollMode::Year) {
        // The closing period's rows can go now that each asset has been rolled; deleted earlier,
        // they would have left rollAsset without the status and impairment it reads.
        auto r = forEachAssetTable(
            db, [&](const QString& table) { return run(db, QStringLiteral("DELETE FROM %1 WHERE FPeriod = ?").arg(table), {closing}); });
        if (!r)
            return r.error();
    } else if (hasColumn(c.balColumns, QStringLiteral("FPreDevalue")) &&
               hasColumn(columnNames(db, QStringLiteral("FAEndBal")), QStringLiteral("FPreDevalue"))) {
        // An impairment entered after an earlier close of the next period
        // (since reversed) is entered again.
        if (auto r = run(db,
                         "UPDATE FABal SET FPreDevalue = (SELECT e.FPreDevalue FROM FAEndBal e WHERE e.FPeriod = ?1 AND "
                         "e.FAssetID = FABal.FAssetID) WHERE (FPeriod = ?1 OR FPeriod = 0) AND EXISTS (SELECT 1 FROM "
                         "FAEndBal e WHERE e.FPeriod = ?1 AND e.FAssetID = FABal.FAssetID AND IFNULL(e.FPreDevalue, 0) <> 0)",
                         {next});
            !r)
            return r.error();
    }
    // The period that now begins has had no depreciation run, so the mark of the last one is taken
    // back in both modes.
    if (auto r = run(db, "UPDATE GLPref SET fDeprMade = 0"); !r)
        return r.error();
    return true;
}

// Brings the impairment of a period into the current state and sets a new base for later
// depreciation. It first adds up the year's and the accumulated figures and then re-bases the
// impaired assets that have no change record in the period.
Result<void> YearEndAssetEffects(Db& db, int period) {
    if (!db.tableExists(QStringLiteral("FABal")) || !db.columnExists(QStringLiteral("FABal"), QStringLiteral("FDevalue")))
        return {};
    auto module = [&](const char* code) { return voucher::HasModuleVoucher(db, period, QString::fromLatin1(code)); };
    auto depreciation = module("FD");
    if (!depreciation)
        return depreciation.error();
    auto impairment = module("DV");
    if (!impairment)
        return impairment.error();
    // Goes on only if the period has a voucher of module DV and none of module FD.
    if (*depreciation || !*impairment)
        return {};
    const bool useDevalue = db::GetOption(QStringLiteral("FA_UseDevalue")).toBool();
    auto posted = db.scalar("SELECT COUNT(*) FROM FAVch WHERE FPeriod = ? AND IFNULL(FPosted, 0) <> 0", {period});
    if (!posted)
        return posted.error();
    // One posted change record in the period is enough to make the current state the starting
    // point for all assets; otherwise the accumulated figures are taken from the period's own
    // rows.
    const int source = posted->toInt() > 0 ? 0 : period;
    const bool hasDevalue = db.columnExists(QStringLiteral("FABal"), QStringLiteral("FAccumDevalue"));
    // In the statement s is the source row, while the bare FDepr and FDevalue belong to the
    // current-state row being updated. An FYtdDepr of 1100 in the source and an FDepr of 100 give
    // 1200. Assets whose source row has no impairment are not touched.
    if (hasDevalue) {
        // Accumulation: the period's depreciation and impairment into the
        // current state, from the source row.
        if (auto r = run(db,
                         "UPDATE FABal SET FYtdDepr = (SELECT s.FYtdDepr FROM FABal s WHERE s.FPeriod = ?1 AND s.FAssetID = "
                         "FABal.FAssetID) + IFNULL(FDepr, 0), FAccumDepr = (SELECT s.FAccumDepr FROM FABal s WHERE "
                         "s.FPeriod = ?1 AND s.FAssetID = FABal.FAssetID) + IFNULL(FDepr, 0), FAccumDeprA = (SELECT "
                         "s.FAccumDeprA FROM FABal s WHERE s.FPeriod = ?1 AND s.FAssetID = FABal.FAssetID) + IFNULL(FDepr, "
                         "0), FYtdDevalue = (SELECT s.FYtdDevalue FROM FABal s WHERE s.FPeriod = ?1 AND s.FAssetID = "
                         "FABal.FAssetID) + IFNULL(FDevalue, 0), FAccumDevalue = (SELECT s.FAccumDevalue FROM FABal s "
                         "WHERE s.FPeriod = ?1 AND s.FAssetID = FABal.FAssetID) + IFNULL(FDevalue, 0) WHERE FPeriod = 0 "
                         "AND EXISTS (SELECT 1 FROM FABal s WHERE s.FPeriod = ?1 AND s.FAssetID = FABal.FAssetID AND "
                         "IFNULL(s.FDevalue, 0) <> 0)",
                         {source});
            !r)
            return r;
    }
    // Re-basing of the impaired assets without a change record this period.
    auto q = db.prepare(
        "SELECT w.*, r.FFormularyType AS RType, c.FFormularyType AS CType FROM FABal r JOIN FABal w ON w.FPeriod = 0 AND "
        "w.FAssetID = r.FAssetID LEFT JOIN FACard c ON c.FAssetID = r.FAssetID WHERE r.FPeriod = ? AND "
        "IFNULL(r.FDevalue, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM FAVch v WHERE v.FPeriod = r.FPeriod AND v.FAssetID = "
        "r.FAssetID)");
    if (!q) {
        // A set without formula types has nothing to re-base.
        return {};
    }
    q->bind(1, period);
    // Collected first, because the loop below updates the table the query reads.
    std::vector<Row> rows;
    if (auto r = q->forEach([&] { rows.push_back(readRow(*q)); }); !r)
        return r.error();
    int year = 0;
    const int p = db::PeriodsInYear(db, year);
    const bool decimals = db::VchNeedDecimalOf(db);
    for (const Row& w : rows) {
        // The first type that is not blank wins: current state, then the period's row, then the
        // asset card. The aliases keep the three apart, since a Row has one entry for each column
        // name.
        QString type = field(w, "FFormularyType").toText().trimmed();
        if (type.isEmpty())
            type = field(w, "RType").toText().trimmed();
        if (type.isEmpty())
            type = field(w, "CType").toText().trimmed();
        const QString asset = field(w, "FAssetID").toText();
        // For type 3 the type is stored and the base figures and the amount per period stay as
        // they are.
        if (type == QLatin1String("3")) {
            if (auto r = run(db, "UPDATE FABal SET FFormularyType = ? WHERE FPeriod = 0 AND FAssetID = ?", {type, asset}); !r)
                return r;
            continue;
        }
        const int method = int(field(w, "FDeprMethod").toInt());
        const Money orgVal = field(w, "FOrgVal").toMoney(), accum = field(w, "FAccumDepr").toMoney();
        // Zero when the option is off, so the subtractions below then leave the value unchanged.
        const Money devalue = useDevalue ? field(w, "FAccumDevalue").toMoney() : Money();
        const double life = field(w, "FLife").toDouble(), periods = field(w, "FPeriods").toDouble();
        Money orgValA = field(w, "FOrgValA").toMoney(), accumA = field(w, "FAccumDeprA").toMoney();
        double lifeA = field(w, "FLifeA").toDouble(), periodsA = field(w, "FPeriodsA").toDouble();
        // Unlike the roll, which waits for exactly two years, this covers the whole remainder.
        // With a life of 60, 12 periods a year and 40 used, 20 are left and FLifeA becomes 19: one
        // less, which matches the period a roll adds to FPeriods.
        if (method == 3 && life - periods <= 2.0 * p) {
            orgValA = orgVal - accum - devalue;
            accumA = Money();
            lifeA = life - periods - 1;
            periodsA = 0;
        } else if ((method == 1 || method == 2) && type == QLatin1String("1")) {
            // Type 1 keeps the life, the used periods and a non-negative accumulated amount, and
            // adds the period's own depreciation back to the net value: 10000 - 3000 + 100 - 500
            // gives 6600.
            orgValA = orgVal - accum + field(w, "FDepr").toMoney() - devalue;
            if (accumA.isNegative())
                accumA = Money();
        } else if ((method == 1 || method == 2) && type == QLatin1String("2")) {
            orgValA = orgVal - accum - devalue;
            accumA = Money();
            // Method 2 counts work and not periods, so nothing is taken off for the current
            // period: 5000 - 1200 leaves 3800. For method 1 a life of 60 with 20 used leaves 39.
            lifeA = method == 2 ? life - periods : life - periods - 1;
            periodsA = 0;
        }
        // Reached also when no branch applied; the amount is then computed from the unchanged base
        // figures.
        DepreciationFigures in;
        in.method = method;
        in.orgVal = in.orgValA = orgValA;
        in.salvage = field(w, "FSalVage").toMoney();
        in.accumDepr = in.accumDeprA = accumA;
        in.life = in.lifeA = lifeA;
        in.periodsUsed = in.periodsUsedA = periodsA;
        Money perPeriod = ComputePeriodDepreciation(in, p);
        // When the set's vouchers carry no decimals the amount per period has to be whole too.
        if (!decimals)
            perPeriod = common::RoundToWhole(perPeriod);
        if (auto r = run(db,
                         "UPDATE FABal SET FFormularyType = ?, FOrgValA = ?, FAccumDeprA = ?, FLifeA = ?, FPeriodsA = ?, "
                         "FDeprPerPeriod = ? WHERE FPeriod = 0 AND FAssetID = ?",
                         {type, orgValA, accumA, lifeA, periodsA, perPeriod, asset});
            !r)
            return r;
    }
    return {};
}

}  // namespace qb::assets

namespace qb::assets {

namespace {

// The prefix stands outside the quoting, because an alias such as "s." is not part of the column
// name.
QString quotedList(const QStringList& columns, const QString& prefix = {}) {
    QStringList q;
    for (const QString& c : columns)
        q << prefix + Db::quoteName(c);
    return q.join(QStringLiteral(", "));
}

// Every FABal column but the key.
QStringList stateColumns(Db& db) {
    QStringList columns;
    for (const QString& c : columnNames(db, QStringLiteral("FABal")))
        if (c.compare(QLatin1String("FPeriod"), Qt::CaseInsensitive) != 0 &&
            c.compare(QLatin1String("FAssetID"), Qt::CaseInsensitive) != 0)
            columns << c;
    return columns;
}

// The asset rows of `from` copied over period 0, for the assets `which`
// selects (an SQL condition on FABal alias a of period `from`).
Result<void> copySplitsToCurrent(Db& db, int from, const QString& which) {
    for (const char* t : kSplitTables) {
        const QString table = QString::fromLatin1(t);
        if (!db.tableExists(table))
            continue;
        // The condition is pasted into the SQL as text and has to refer to FABal by the alias a.
        // Deletion and insertion use the same one, so the assets that lose their current rows are
        // those that get new ones.
        if (auto r = run(db,
                         QStringLiteral("DELETE FROM %1 WHERE FPeriod = 0 AND FAssetID IN (SELECT a.FAssetID FROM FABal a "
                                        "WHERE a.FPeriod = ?1 AND %2)")
                             .arg(table, which),
                         {from});
            !r)
            return r;
        QStringList cols = columnNames(db, table), select;
        for (const QString& c : cols)
            select << (c.compare(QLatin1String("FPeriod"), Qt::CaseInsensitive) == 0 ? QStringLiteral("0")
                                                                                     : QStringLiteral("s.") + Db::quoteName(c));
        // An asset without split rows in the source period ends with none in the current state,
        // since its old ones are gone already.
        if (auto r = run(db,
                         QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 s WHERE s.FPeriod = ?1 AND s.FAssetID IN "
                                        "(SELECT a.FAssetID FROM FABal a WHERE a.FPeriod = ?1 AND %4)")
                             .arg(table, quotedList(cols), select.join(", "), which),
                         {from});
            !r)
            return r;
    }
    return {};
}

}  // namespace

// Makes the period's rows the current state again. The movements are cleared in the period's rows
// first, so the copy that follows carries the zeros into period 0 as well. Assets without a row in
// the period keep their current state.
Result<void> RestoreAssetsFromPeriod(Db& db, int period) {
    if (!db.tableExists(QStringLiteral("FABal")))
        return {};
    const QStringList all = columnNames(db, QStringLiteral("FABal"));
    QStringList cleared;
    for (const char* c : {"FDebitOrg", "FCreditOrg", "FDebitDepr", "FCreditDepr", "FDebitDevalue", "FCreditDevalue"})
        if (hasColumn(all, QString::fromLatin1(c)))
            cleared << QStringLiteral("%1 = 0").arg(QString::fromLatin1(c));
    if (!cleared.isEmpty())
        if (auto r = run(db, QStringLiteral("UPDATE FABal SET %1 WHERE FPeriod = ?").arg(cleared.join(", ")), {period}); !r)
            return r;
    // The UPDATE below cannot create a row, so an asset without a current state would be left out
    // silently; it is turned into an error instead.
    auto orphans = db.scalar("SELECT COUNT(*) FROM FABal a WHERE a.FPeriod = ? AND NOT EXISTS (SELECT 1 FROM FABal z "
                             "WHERE z.FPeriod = 0 AND z.FAssetID = a.FAssetID)",
                             {period});
    if (!orphans)
        return orphans.error();
    if (orphans->toInt() > 0)
        return Error::data(QStringLiteral("an asset of period %1 has no current-state row").arg(period));
    const QStringList cols = stateColumns(db);
    // The EXISTS condition is needed: for an asset without a row in the period the inner SELECT
    // finds nothing, and each listed column would be set to NULL.
    if (auto r = run(db,
                     QStringLiteral("UPDATE FABal SET (%1) = (SELECT %2 FROM FABal s WHERE s.FPeriod = ?1 AND "
                                    "s.FAssetID = FABal.FAssetID) WHERE FPeriod = 0 AND EXISTS (SELECT 1 FROM FABal s "
                                    "WHERE s.FPeriod = ?1 AND s.FAssetID = FABal.FAssetID)")
                         .arg(quotedList(cols), quotedList(cols, QStringLiteral("s."))),
                     {period});
        !r)
        return r;
    // The condition is true for each row, so the splits of every asset in the period are replaced.
    return copySplitsToCurrent(db, period, QStringLiteral("1 = 1"));
}

// Takes back a period roll, where period is the one being given up and the one before it is
// reopened. Each asset's current state comes from the snapshot of the previous period or, without
// one, is put together from the two periods' rows. The rows the roll created in the period are
// then deleted.
Result<void> RestoreAssetsAtReverseClose(Db& db, int period) {
    if (!db.tableExists(QStringLiteral("FABal")))
        return {};
    const int previous = period - 1;
    auto q = db.prepare("SELECT FAssetID, IFNULL(FService, 0) FROM FABal WHERE FPeriod = ? ORDER BY FAssetID");
    if (!q)
        return q.error();
    q->bind(1, period);
    // Read to the end first, because the loop deletes rows from the same table.
    std::vector<std::pair<QString, bool>> assets;
    if (auto r = q->forEach([&] { assets.push_back({q->getText(0), q->getBool(1)}); }); !r)
        return r.error();
    const QStringList cols = stateColumns(db);
    // Stays empty without FAEndBal, which sends each asset down the path without a snapshot.
    const QStringList snapshot = db.tableExists(QStringLiteral("FAEndBal")) ? SnapshotColumns(db) : QStringList();
    const QStringList all = columnNames(db, QStringLiteral("FABal"));
    for (const auto& [asset, service] : assets) {
        auto hasSnapshot = snapshot.isEmpty() ? Result<Value>(Value())
                                              : db.scalar("SELECT 1 FROM FAEndBal WHERE FPeriod = ? AND FAssetID = ?",
                                                          {previous, asset});
        if (!hasSnapshot)
            return hasSnapshot.error();
        auto current = db.scalar("SELECT 1 FROM FABal WHERE FPeriod = 0 AND FAssetID = ?", {asset});
        if (!current)
            return current.error();
        // The snapshot is the current state from just before the roll, so copying it back is
        // enough. Columns it does not cover keep their present values.
        if (!hasSnapshot->isEmpty()) {
            // An UPDATE on a missing row would change nothing and report no error, so the case is
            // caught here.
            if (current->isEmpty())
                return Error::data(QStringLiteral("asset %1 has no current-state row").arg(asset));
            if (auto r = run(db,
                             QStringLiteral("UPDATE FABal SET (%1) = (SELECT %2 FROM FAEndBal e WHERE e.FPeriod = ?1 AND "
                                            "e.FAssetID = ?2) WHERE FPeriod = 0 AND FAssetID = ?2")
                                 .arg(quotedList(snapshot), quotedList(snapshot, QStringLiteral("e."))),
                             {previous, asset});
                !r)
                return r;
        } else {
            auto before = db.scalar("SELECT 1 FROM FABal WHERE FPeriod = ? AND FAssetID = ?", {previous, asset});
            if (!before)
                return before.error();
            if (before->isEmpty()) {
                // Added in this period: its period values with no movements
                // and the period's depreciation out of the year's.
                QStringList set;
                // One UPDATE evaluates its expressions on the old values, so FDepr still counts
                // here although the same statement sets it to 0: an FYtdDepr of 500 and an FDepr
                // of 100 give 400 and 0.
                if (hasColumn(all, QStringLiteral("FYtdDepr")))
                    set << QStringLiteral("FYtdDepr = IFNULL(FYtdDepr, 0) - IFNULL(FDepr, 0)");
                for (const char* c : {"FDebitOrg", "FCreditOrg", "FDebitDepr", "FCreditDepr", "FDepr"})
                    if (hasColumn(all, QString::fromLatin1(c)))
                        set << QStringLiteral("%1 = 0").arg(QString::fromLatin1(c));
                if (auto r = run(db, QStringLiteral("UPDATE FABal SET %1 WHERE FPeriod = ? AND FAssetID = ?").arg(set.join(", ")),
                                 {period, asset});
                    !r)
                    return r;
            }
            // Unlike the snapshot case, a missing row can be added here, because the next
            // statement fills the columns outside the key from the period's row.
            if (current->isEmpty())
                if (auto r = run(db, "INSERT INTO FABal (FPeriod, FAssetID) VALUES (0, ?)", {asset}); !r)
                    return r;
            // Runs after the correction above, so for an asset added in this period the cleared
            // movements reach the current state too.
            if (auto r = run(db,
                             QStringLiteral("UPDATE FABal SET (%1) = (SELECT %2 FROM FABal s WHERE s.FPeriod = ?1 AND "
                                            "s.FAssetID = ?2) WHERE FPeriod = 0 AND FAssetID = ?2")
                                 .arg(quotedList(cols), quotedList(cols, QStringLiteral("s."))),
                             {period, asset});
                !r)
                return r;
            // The asset existed before the roll, so its movements and used periods must be those
            // of the reopened period. If the roll raised FPeriods from 20 to 21, the period's row
            // brought 21 and the earlier row puts 20 back.
            if (!before->isEmpty()) {
                QStringList fromBefore;
                for (const char* c : {"FDebitOrg", "FCreditOrg", "FDebitDepr", "FCreditDepr", "FDepr", "FPeriods",
                                      "FPeriodsA", "FDebitDevalue", "FCreditDevalue", "FDevalue"})
                    if (hasColumn(all, QString::fromLatin1(c)))
                        fromBefore << QString::fromLatin1(c);
                if (auto r = run(db,
                                 QStringLiteral("UPDATE FABal SET (%1) = (SELECT %2 FROM FABal s WHERE s.FPeriod = ?1 "
                                                "AND s.FAssetID = ?2) WHERE FPeriod = 0 AND FAssetID = ?2")
                                     .arg(quotedList(fromBefore), quotedList(fromBefore, QStringLiteral("s."))),
                                 {previous, asset});
                    !r)
                    return r;
            }
        }
        // Rows without FService are rebuilt by the next close and go, splits included. Those with
        // it were entered in this period and stay, just as rollAsset leaves them alone when it
        // finds them in the next period.
        if (!service) {
            for (const char* t : kSplitTables)
                if (db.tableExists(QString::fromLatin1(t)))
                    if (auto r = run(db, QStringLiteral("DELETE FROM %1 WHERE FPeriod = ? AND FAssetID = ?").arg(QLatin1String(t)),
                                     {period, asset});
                        !r)
                        return r;
            if (auto r = run(db, "DELETE FROM FABal WHERE FPeriod = ? AND FAssetID = ?", {period, asset}); !r)
                return r;
        }
    }
    return {};
}

}  // namespace qb::assets
