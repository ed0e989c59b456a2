#pragma once
// The import of custom reports from another account set of this program:
// its custom reports arrive with their image, printer data, named cells and
// shown texts, under a name the open set does not use yet (N, N_001,
// N_002, ...; a long name cut to 26 characters first); the importing user
// holds every right on them.  One transaction: all of them or none.

#include <QString>

namespace qb {
class Db;
}

namespace qb::exchange {

// Needs the right to create reports; asks for the source account set
// ("引入报表的源账套") and imports.  True when at least one report came in.
bool StartReportImport();

// The navigator's import entry 报表(&R) ("mnuImpRpt") and the log name K004.
void RegisterReportImportCommand();

// The import itself, for an administrator of the open set who is also one
// of the source (CheckSourceSetAdministrator asks his password there); the
// operation log "K004" holds its start and end.  The number of reports
// copied, or -1 after a refusal or failure (reported, nothing written).
// The source is opened read-only.
int ImportReportsFromSet(Db& target, const QString& sourcePath);

}  // namespace qb::exchange
