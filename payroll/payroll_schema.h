#pragma once
// The payroll tables of an account set and the module's registration.
//
// PAItem (pay items; FItemID a counter, FSNO the list position, FDeleted
// for items taken out of the list), PAData (one value per period, employee
// and item) and PAFormula (the calculation method, one text) hold the
// payroll; PAFilter and PAFilterItem (report and input definitions and their
// items; definition 0 "固定项目" lists the fixed items), PASort and
// PASortItem (report sorters) are the reports' own.  Sets made by earlier
// builds keep PAItem and PAData keyed by a text item id: the schema repair
// gives them the counter, rows kept.

#include "db/schema/schema.h"
#include "platform/result.h"

#include <vector>

namespace qb {
class Db;
}

namespace qb::payroll {

// The tables payroll adds to the template.
std::vector<db::TableDdl> PayrollTemplateTables();

// Brings PAItem and PAData of the set to their current record: the text
// item ids become counters in the old order (PAData follows), the list
// position is the old order, the currency the set's base currency.  The
// fixed-item definition 0 is added when PAFilter lacks it.  Writes nothing
// when there is nothing to do.
Result<void> RepairPayrollTables(Db& db);

// Registers the template tables, the schema repair, the employee list's
// pay-value hooks and the data exchange's method import.  Registering twice
// changes nothing.
void RegisterPayrollModule();

}  // namespace qb::payroll
