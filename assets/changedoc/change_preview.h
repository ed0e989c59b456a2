#pragma once
// The depreciation preview of the change document's depreciation page: the
// expected depreciation per period (per unit of work for the workload
// method) and the depreciation rate, from the record as the page holds it
// or, for a reduction or other change, from the asset's balance row.

#include "assets/changedoc/change_record.h"

namespace qb::assets {

struct DepreciationPreview {
    QString perPeriod;  // "预计每期折旧 = 1,000.00"
    QString rate;       // "折旧率 = 8.33%", or empty
};

// From the record (an addition, or an asset without a balance row).
DepreciationPreview PreviewFromRecord(const AssetChangeRecord& r, const ChangeContext& ctx);
// A reduction or other change: the stored figure of the balance row of
// `period`, or the figure recomputed from the record where the row's figure
// does not hold; the record's figures when the row is missing.
DepreciationPreview PreviewForAsset(Db& db, const AssetChangeRecord& r, const ChangeContext& ctx, int period,
                                    int type);

// The depreciation of one period as the asset stood before the change:
// from the balance row of `period` where its accelerated method (or, under
// the small-enterprise regime, a period without impairment) says its own
// figures hold, else from the record on its basis.  0 without a row.
Money ComputeDeprBeforeChange(Db& db, const ChangeContext& ctx, const AssetChangeRecord& r, int period);

// The other change's preview of the depreciation per period after the
// change ("预计变动后每期折旧 = ...") and its rate, on the basis the chosen
// adjustment kind gives.  The wording and the rate rule follow the method
// before the change (`r.FDeprMethod`), the figure the method after it.
// `alteredOrgVal` is the original value after the change as the page shows
// it (0: none).  Both texts empty when the asset has no balance row.
DepreciationPreview ChangeDepreciationPreview(Db& db, const ChangeContext& ctx, const AssetChangeRecord& r,
                                              int period, Money alteredOrgVal);

// A life the depreciation methods cannot work with: whole years for the
// accelerated methods (double-declining above two years, sum of the years
// always).
bool LifeNeedsWholeYears(int method, double life, int periodsInYear);

}  // namespace qb::assets
