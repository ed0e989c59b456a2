/*
 * Decides whether an asset takes depreciation; the four-argument form adds admin::DriftRegime, so
 * its answer can change with that setting, while the five-argument form depends on its arguments
 * alone.
 */
#include "assets/depreciation_rules.h"

#include "admin/admin_globals.h"

namespace qb::assets {

bool IsAssetDepreciable(int post, int status, int groupId, bool force, bool smallEnterprise) {
    if (force)
        return true;
    if (post != 1 || status == 5)
        return false;
    return groupId == 1 || status == 1 || status == 4 || (smallEnterprise && (status == 2 || status == 3));
}

bool IsAssetDepreciable(int post, int status, int groupId, bool force) {
    return IsAssetDepreciable(post, status, groupId, force, admin::DriftRegime);
}

}  // namespace qb::assets
