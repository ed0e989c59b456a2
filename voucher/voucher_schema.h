#pragma once
// The tables of the voucher store that the template account set carries.

#include "platform/result.h"

#include <QString>
#include <initializer_list>

namespace qb {
class Db;
}

namespace qb::voucher {

// A pre-printed document type of GLNoteType: its FID, code and name.
struct NoteTypeSeed {
    int id;
    QString code;
    const char* name;  // UTF-8
};
// Adds the document types that are not there yet (no printer, not in use).
// The caller holds the write transaction.
Result<void> SeedNoteTypes(Db& db, std::initializer_list<NoteTypeSeed> types);

// Adds the voucher store's tables to the template (the serial-number counter
// GLVchSerialNum, the counter-account rules GLAcctCheck, the journal's
// selection GLVchFilter) and the voucher summary's GLVchSum to the scratch
// database.  Registering twice changes nothing.
void RegisterVoucherTables();

}  // namespace qb::voucher
