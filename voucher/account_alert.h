#pragma once
// The warning on saving a voucher ("保存凭证时预警"): a program-wide switch,
// kept also in the set's DSPref table when the set has one.

namespace qb {
class Db;
}

namespace qb::voucher {

// Whether saving a voucher warns; read by the voucher save.
extern bool AccountAlertOn;

// True when the set has the table DSPref (only then the switch is offered).
bool DsPrefPresent(Db& db);

// Reads the switch from DSPref's first row (off without the table or a
// row); the navigator calls it when a set is opened.
void LoadAccountAlert(Db& db);

// Sets the switch and, when DSPref has a row, its FAcctAlert.
void SetAccountAlert(Db& db, bool on);

}  // namespace qb::voucher
