#pragma once
// The import of interface files into a new account set: the format
// definition and the four data files are read and checked first (a value
// not of its kind, a balance or voucher line on an account the chart does
// not hold: refused naming file, line and field); then the set is made by
// CreateAccountSet with the files' data written in the creation's own
// transaction, so a failure leaves no set and no register row.  Data files
// are read by declaration: each field's column comes from the definition.

#include "exchange/interface_files.h"

namespace qb::exchange {

// Builds the set at `newSetPath` and opens it as the current set; false
// after a refusal or failure (shown).
bool GetFormatSetting(const QString& newSetPath, const InterfaceFiles& files, const InterfaceProgress& progress = {});

}  // namespace qb::exchange
