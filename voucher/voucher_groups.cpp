#include "voucher/voucher_groups.h"

namespace qb::voucher {

bool IsValidRangeList(const QString& list) {
    return list.trimmed().isEmpty();
}

bool IsAccountInRangeList(const QString&, const QString& list) {
    return list.trimmed().isEmpty();
}

}  // namespace qb::voucher
