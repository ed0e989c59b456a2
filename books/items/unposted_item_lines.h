#pragma once
// How the item books read the items of unposted voucher lines, the way
// posting will book them: a line a module made (FModule not blank) on an
// account kept by several item classes books the items of its breakdown
// (GLVchDetail) with the breakdown's amounts on the line's side; every other
// line books the items it names itself (its own class and item, and on a
// multi-class account its customer, department and employee).  With the
// option GL_UseInputMobjForJZVch set ("YES") every line books its own items.

#include <QString>

namespace qb {
class Db;
}

namespace qb::books {

struct UnpostedItemLines {
    // Module lines of multi-class accounts go by their breakdown.
    bool byBreakdown = true;

    // A condition on the voucher line `vch` (a table name or alias of
    // GLVch): true when the line books the items it names.
    QString ownItems(const QString& vch) const;
    // The opposite: the line books its breakdown's items.
    QString breakdownItems(const QString& vch) const;
};

// The rule of the set: reads GL_UseInputMobjForJZVch, and whether the chart
// knows multi-class accounts at all (older layouts lack FMutiCls).
UnpostedItemLines ReadUnpostedItemLines(Db& db);

}  // namespace qb::books
