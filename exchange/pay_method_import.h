#pragma once
// The pay items and the pay calculation method of another account set in
// place of the open set's.  The payroll's own import commands do not call
// it (they change nothing); it is here for the callers that replace the
// method as a whole.

#include <QString>

namespace qb {
class Db;
}

namespace qb::exchange {

// Replaces PAItem and PAFormula of `target` by the source's (K006 logged).
// With ownTransaction it asks first and writes in its own transaction;
// without, it asks nothing and writes inside the caller's.  True when
// replaced; on a refusal or failure the pay items and method stay.
bool ImportPayMethodFromSet(Db& target, const QString& sourcePath, bool ownTransaction);

}  // namespace qb::exchange
