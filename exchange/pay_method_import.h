#pragma once
// The pay items and the pay calculation method of another account set in
// place of the open set's: the import menu's command and the pay item
// dialog's 引入... both run ImportPayrollMethod.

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

// The command: the source set picked as for the other imports from another
// set, then ImportPayMethodFromSet with its question and own transaction; an
// open pay entry window closes after an import.  True when imported.
bool ImportPayrollMethod();

// The import menu's command, the pay item dialog's 引入... and the log name.
void RegisterPayMethodImport();

}  // namespace qb::exchange
