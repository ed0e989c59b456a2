#pragma once
// Which assets take depreciation in a period: what posting and the closes
// ask of the fixed-asset subsystem.

namespace qb::assets {

// Whether an asset is depreciated: always when forced; otherwise it must be
// in use (FPost 1), not of status 5, and either of category 1 or of status
// 1 or 4 (2 and 3, the idle ones, only under the small-enterprise regime,
// `smallEnterprise`).
bool IsAssetDepreciable(int post, int status, int groupId, bool force, bool smallEnterprise);
// The same with the regime of the open set (admin::DriftRegime).
bool IsAssetDepreciable(int post, int status, int groupId, bool force);

}  // namespace qb::assets
