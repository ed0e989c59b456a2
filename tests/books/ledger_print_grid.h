#pragma once
// A print grid over the scratch lines of one key, answering its row requests
// the way the ledger window's print grid does for the columns printing reads
// (date, voucher, explanation, amounts, direction and balances on every
// row), with a forced page break before each account page.
#include <cstdint>

namespace qb {
class Db;
class LedgerGrid;
}  // namespace qb

namespace qb::test {

// The sheet holds `bodyRows` body rows under one heading row and the title
// lines 1 and 4.
void FillPrintGrid(LedgerGrid& grid, Db& scratch, std::int32_t key, int bodyRows);

}  // namespace qb::test
