/*
 * Holds the installed function in a function-local static, built on first use, so installing it
 * works even during the static initialisation of another source file.
 */
#include "basedata/contact_balances_hook.h"

namespace qb::basedata {

namespace {

ContactBalancesHook& hook() {
    static ContactBalancesHook h;
    return h;
}

}  // namespace

void SetContactBalancesHook(ContactBalancesHook h) {
    hook() = std::move(h);
}

Result<void> RunContactBalances(Db& db, int period, int mode, bool itemPassOnly, bool showProgress) {
    if (!hook())
        return {};
    return hook()(db, period, mode, itemPassOnly, showProgress);
}

}  // namespace qb::basedata
