#pragma once
// The monthly workload of assets depreciated by workload (FAJob): which
// assets take one, the limit of each, and the store of a whole sheet.

#include "platform/result.h"

#include <QString>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

struct WorkloadAsset {
    QString id;          // FABal's code
    bool hasCard = false;
    QString name;        // FACard
    QString unit;        // FJobUnit
    double job = 0;      // FJob of the period, 0 without a row
    double life = 0, periods = 0, lifeA = 0, periodsA = 0;
};

// The period's workload assets: FABal rows of method 2, booked (FPost 1)
// and not worn out (FPeriods < FLife), in code order.
Result<std::vector<WorkloadAsset>> ReadWorkloadAssets(Db& db, int period);

// The most work the asset may still take: the basis's remainder when its
// book life is longer than the basis life, else the book remainder.
double WorkloadLimit(const WorkloadAsset& a);

// The first row that cannot be stored, with its message and, for a
// workload above the limit, the limit to put into the cell.
struct WorkloadRefusal {
    int row = -1;  // 0-based
    QString message;
    std::optional<double> limit;
};

// A typed workload: a blank cell is 0; what does not read as a number is
// nullopt.
std::optional<double> ReadWorkload(const QString& typed);

// Checks every row (typed texts in the order of `assets`) before any is
// stored: a negative workload, or one above the limit (the number rounded
// half to even first, so 10.4 passes a limit of 10).
std::optional<WorkloadRefusal> CheckWorkloads(const std::vector<WorkloadAsset>& assets,
                                              const std::vector<QString>& typed);

// Stores the typed workloads (unrounded) in one transaction; rows whose
// asset has no card are skipped.  Checks first; a refusal stores nothing.
// A period depreciated meanwhile is refused with row -1.
Result<std::optional<WorkloadRefusal>> StoreWorkloads(Db& db, int period, const std::vector<WorkloadAsset>& assets,
                                                      const std::vector<QString>& typed);

// The first asset of the period that depreciates by workload now (status 1
// or 4) and has no workload, or 0.  The depreciation command asks then.
Result<bool> WorkloadMissing(Db& db, int period);

}  // namespace qb::assets
