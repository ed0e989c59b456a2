/*
 * Consumes a list of codes from the front: begin stores the text and each next cuts off characters
 * up to and including one comma. The free functions share one static list, so loops over it must
 * not be nested.
 */
#include "common/code_ranges.h"

#include "common/text_helpers.h"

namespace qb::common {

bool CodeRangeList::begin(const QString& list) {
    if (IsBlank(list)) return false;
    m_rest = list;
    return true;
}

bool CodeRangeList::next(QString& from, QString& to) {
    if (IsBlank(m_rest)) return false;
    QString gathered;
    bool dash = false;
    while (!IsBlank(m_rest)) {
        const QChar c = m_rest.at(0);
        m_rest.remove(0, 1);
        if (c == QLatin1Char(',')) break;
        if (c == QLatin1Char('-')) {
            // The last dash wins: "1-2-3" gives from "2" and to "3".
            from = gathered;
            gathered.clear();
            dash = true;
        } else {
            gathered += c;
        }
    }
    to = TrimBlanks(gathered);
    from = dash ? TrimBlanks(from) : to;
    return !(from.isEmpty() && to.isEmpty());
}

namespace {
CodeRangeList& sharedList() {
    static CodeRangeList list;
    return list;
}
}  // namespace

bool BeginCodeRanges(const QString& list) { return sharedList().begin(list); }
bool NextCodeRange(QString& from, QString& to) { return sharedList().next(from, to); }

}  // namespace qb::common
