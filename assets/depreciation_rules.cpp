#include "assets/depreciation_rules.h"

#include "common/app_session.h"

namespace qb::assets {

bool IsAssetDepreciable(int post, int status, int groupId, bool force, bool smallEnterprise) {
    if (force)
        return true;
    if (post != 1 || status == 5)
        return false;
    return groupId == 1 || status == 1 || status == 4 || (smallEnterprise && (status == 2 || status == 3));
}

bool IsAssetDepreciable(int post, int status, int groupId, bool force) {
    return IsAssetDepreciable(post, status, groupId, force, common::CurrentSession.regimeMode != 0);
}

}  // namespace qb::assets
