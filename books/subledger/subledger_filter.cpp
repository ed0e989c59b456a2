/*
 * Turns filter choices into the narrower scopes that a run works from. One function spans the
 * whole filter and the other pins both ends of each range to a single page, so the generator can
 * treat the two alike.
 */
#include "books/subledger/subledger_filter.h"

namespace qb::books {

int SubLedgerFilter::currencyColumnIndex(const QString& code) const {
    if (code == QLatin1String("*"))
        return currencyCount() - 1;
    for (int i = 0; i < currencies.size(); ++i) {
        if (currencies[i].compare(code, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

PageScope PageScope::all(const SubLedgerFilter& filter) {
    PageScope s;
    s.detail = filter.detail;
    if (filter.detail) {
        s.acctFrom = filter.acctFrom.trimmed();
        s.acctTo = filter.acctTo.trimmed();
        s.withItem = filter.includeItems;
        s.clsId = filter.includeItems ? filter.clsId : 0;
        // Item bounds are taken over only with a definite class; with class 0 they stay blank and
        // so open.
        if (s.withItem && s.clsId != 0) {
            s.objFrom = filter.objFrom.trimmed();
            s.objTo = filter.objTo.trimmed();
        }
    } else {
        s.clsId = -1;
        s.generalAcct = filter.generalAcct.trimmed();
    }
    return s;
}

PageScope ScopeOfPage(const SubLedgerFilter& filter, const LedgerPage& page) {
    PageScope s;
    if (filter.detail) {
        s.acctFrom = s.acctTo = page.acctId;
        // An account page switches items off even when the filter asks for them, so its entries
        // are not narrowed by item.
        s.withItem = filter.includeItems && page.clsId != 0 && page.objId != QLatin1String("*");
        s.clsId = page.clsId;
        s.objFrom = s.objTo = page.objId;
    } else {
        s.detail = false;
        s.withItem = false;
        s.clsId = -1;
        s.generalAcct = page.acctId;
    }
    return s;
}

}  // namespace qb::books
