#pragma once
// The tables of the sub-ledgers (cashier, fixed assets, contracts, payroll,
// inventory, print and query settings) as schema data: the layouts that the
// upgrade creates when a file lacks them, and the older tables that the
// template carries so that the upgrade has them to convert.

#include "db/schema/schema.h"

namespace qb::db {

// The CREATE TABLE (and CREATE INDEX) text of a sub-ledger table in its
// current layout; empty for a table these modules do not describe.
QString SubledgerTableDdl(const QString& table);

// The older sub-ledger tables of the template, in creation order.
const std::vector<TableDdl>& SubledgerOldLayoutTables();

}  // namespace qb::db
