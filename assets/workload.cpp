/*
 * Lists the assets of a period that depreciate by workload, checks the workloads typed for them
 * and stores these in FAJob. The typed texts form a vector parallel to the list from
 * ReadWorkloadAssets, so an index must mean the same asset in both. StoreWorkloads calls
 * CheckWorkloads itself before it opens its transaction, so refused input never reaches the
 * database. A refusal is a normal result with a message for the user, separate from a database
 * error. WorkloadMissing repeats the list's conditions in SQL and has to change along with them.
 */
#include "assets/workload.h"

#include "platform/sql/db.h"

#include <cmath>

namespace qb::assets {

// Only assets with units left are listed, those with FPeriods below FLife. The left joins keep an
// asset that has no card or no workload yet.
Result<std::vector<WorkloadAsset>> ReadWorkloadAssets(Db& db, int period) {
    std::vector<WorkloadAsset> list;
    auto q = db.prepare("SELECT b.FAssetID, c.FAssetID, c.FAssetName, c.FJobUnit, j.FJob, b.FLife, b.FPeriods, "
                        "b.FLifeA, b.FPeriodsA FROM FABal b LEFT JOIN FACard c ON c.FAssetID = b.FAssetID "
                        "LEFT JOIN FAJob j ON j.FPeriod = b.FPeriod AND j.FAssetID = b.FAssetID "
                        "WHERE b.FPeriod = ? AND b.FDeprMethod = 2 AND b.FPost = 1 "
                        "AND IFNULL(b.FPeriods, 0) < IFNULL(b.FLife, 0) ORDER BY b.FAssetID");
    if (!q)
        return q.error();
    q->bind(1, period);
    if (auto r = q->forEach([&] {
            WorkloadAsset a;
            a.id = q->value(0).toText();
            // The card's own ID is selected only for this test: it is null when the join found no
            // card. StoreWorkloads skips such assets.
            a.hasCard = !q->value(1).isMissing();
            a.name = q->value(2).toText();
            a.unit = q->value(3).toText();
            a.job = q->value(4).toDouble();
            a.life = q->value(5).toDouble();
            a.periods = q->value(6).toDouble();
            a.lifeA = q->value(7).toDouble();
            a.periodsA = q->value(8).toDouble();
            list.push_back(a);
        });
        !r)
        return r.error();
    return list;
}

// Takes the smaller of the two lives, less the units used on that side. Life 1000 with 300 used
// and lifeA 800 with 250 used give 550.
double WorkloadLimit(const WorkloadAsset& a) {
    return a.life > a.lifeA ? a.lifeA - a.periodsA : a.life - a.periods;
}

std::optional<double> ReadWorkload(const QString& typed) {
    QString t = typed.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Stops at the first refusal and returns its index; nullopt means that all passed. Entries beyond
// the shorter vector are not looked at.
std::optional<WorkloadRefusal> CheckWorkloads(const std::vector<WorkloadAsset>& assets,
                                              const std::vector<QString>& typed) {
    for (std::size_t i = 0; i < assets.size() && i < typed.size(); ++i) {
        const auto value = ReadWorkload(typed[i]);
        if (!value)
            return WorkloadRefusal{int(i), QStringLiteral("请输入一个数值。"), std::nullopt};
        const double w = std::nearbyint(*value);
        if (w < 0)
            return WorkloadRefusal{int(i), QStringLiteral("工作量不能为负数。"), std::nullopt};
        const WorkloadAsset& a = assets[i];
        if (w > a.life || w > a.lifeA || w > a.life - a.periods || w > a.lifeA - a.periodsA) {
            const double m = WorkloadLimit(a);
            return WorkloadRefusal{int(i), QStringLiteral("固定资产工作量不能超过") + QString::number(m) + QStringLiteral("。"),
                                   m};
        }
    }
    return std::nullopt;
}

// There are three outcomes: an error, a refusal, or an empty optional once everything is
// committed. Any return before the commit stores nothing.
Result<std::optional<WorkloadRefusal>> StoreWorkloads(Db& db, int period, const std::vector<WorkloadAsset>& assets,
                                                      const std::vector<QString>& typed) {
    if (auto refused = CheckWorkloads(assets, typed))
        return refused;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Read in the write: another workstation may have depreciated the
    // period since the sheet opened, and its voucher holds the workloads
    // of then; the period's close adds what FAJob holds to the units used.
    auto made = db.scalar("SELECT fDeprMade FROM GLPref");
    if (!made)
        return made.error();
    // Index -1 because the refusal concerns the whole period and no single asset.
    if (made->toBool())
        return std::optional<WorkloadRefusal>(
            WorkloadRefusal{-1, QStringLiteral("本期已经计提过固定资产折旧，不能再输入工作量。"), std::nullopt});
    // The conflict clause relies on a unique key over period and asset; storing again replaces the
    // earlier workload. ?3 serves both branches, so three values are bound.
    auto q = db.prepare("INSERT INTO FAJob (FPeriod, FAssetID, FJob) VALUES (?1, ?2, ?3) "
                        "ON CONFLICT (FPeriod, FAssetID) DO UPDATE SET FJob = ?3");
    if (!q)
        return q.error();
    for (std::size_t i = 0; i < assets.size() && i < typed.size(); ++i) {
        if (!assets[i].hasCard)
            continue;
        // CheckWorkloads has already parsed the same entries, so the fallback isn't reached; a
        // blank is stored as zero.
        q->bindAll({period, assets[i].id, ReadWorkload(typed[i]).value_or(0.0)});
        auto r = q->exec();
        // Reset before the result is tested, so the statement is ready for the next asset.
        q->reset();
        if (!r)
            return r.error();
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return std::optional<WorkloadRefusal>();
}

// True if at least one asset in state 1 or 4 lacks a workload. A missing FAJob row and a stored
// zero count alike.
Result<bool> WorkloadMissing(Db& db, int period) {
    auto v = db.scalar("SELECT EXISTS (SELECT 1 FROM FABal b LEFT JOIN FAJob j ON j.FPeriod = b.FPeriod "
                       "AND j.FAssetID = b.FAssetID WHERE b.FPeriod = ? AND b.FDeprMethod = 2 AND b.FPost = 1 "
                       "AND IFNULL(b.FPeriods, 0) < IFNULL(b.FLife, 0) AND b.FStatus IN (1, 4) "
                       "AND IFNULL(j.FJob, 0) = 0)",
                       {period});
    if (!v)
        return v.error();
    return v->toBool();
}

}  // namespace qb::assets
