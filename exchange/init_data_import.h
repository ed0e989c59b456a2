#pragma once
// The import of opening data from another account set of this program: the
// code structure, special accounts and base currency, currencies and rates,
// item classes and items with their property tables, customers, employees
// and their code lists, the chart of accounts, open items, fixed-asset
// cards with their balances, units and inventory items replace the open
// set's; the source's balances of its current period become the opening
// balances.  Everything the open set had entered as opening data is given
// up.
//
// Every check and question comes first and the source is read whole; then
// everything is written in one transaction under the key lock, and only
// while the open set is not enabled: all of it or nothing.

#include <QString>
#include <functional>

namespace qb {
class Db;
}

namespace qb::exchange {

// The command (administrator, source file, version): true when imported.
bool StartInitDataImport();

// The import from the chosen source (K001 logged); true when committed.
bool ImportInitData(Db& target, const QString& sourcePath);

// Test hook: called inside the write transaction before each part is
// written ("tables", "open items", "balances", "assets", "inventory").
using InitImportPhaseHook = std::function<void(const char* phase, Db& target)>;
void SetInitImportPhaseHook(InitImportPhaseHook hook);

}  // namespace qb::exchange
