#pragma once
// The tables of the period-end vouchers that the account-set template gets
// from this module: GLRateAdj, the result of the last exchange-rate
// adjustment.  (GLRateAdjHist and the transfer schemes come with the core
// layout.)

namespace qb::period {

// Adds the contribution once; the schema repair adds the table to older sets.
void RegisterPeriodEndTables();

}  // namespace qb::period
