#pragma once
// The standard voucher file: one dBase III table, one record per voucher
// entry, 40 fields in a fixed order plus FUNITNAME (filled only by the Tq
// layout).  The layout below is the one table the export writes from, the
// format check compares with, and the description files beside the program
// (EXPVCH.STD, DFORMAT.STD, EXPVCH.TXT) are written from.

#include "platform/dbf/dbf_table.h"
#include "platform/result.h"

#include <QString>
#include <span>
#include <vector>

namespace qb::exchange {

struct StdVoucherField {
    const char* name;
    dbf::FieldKind kind;
    int width;
    int decimals;
    const char* meaning;
};

// The 41 fields in file order.
std::span<const StdVoucherField> StdVoucherLayout();
// Fields the format check compares (the first 40).
inline constexpr int kStdVoucherCheckedFields = 40;
std::vector<dbf::FieldDef> StdVoucherFieldDefs();

// Writes EXPVCH.STD (the empty template), DFORMAT.STD (FieldName, FieldSize
// per checked field) and EXPVCH.TXT (the layout in words, GBK) into the folder.
Result<void> WriteStdVoucherLayoutFiles(const QString& folder);

// The message of a file that is not of the standard layout.  It sends the
// user to EXPVCH.TXT in the program's folder, which is written there first
// when it is missing, and names the file's full path below.
QString WrongVoucherFileFormatText();

// The layout check of a voucher file: true when its first 40 field names
// are the standard ones in order and every text field the standard width
// or narrower, or the user chose to import a wider one anyway (a question
// per wider field, FACCTID excepted).  A file of more fields than the
// template asks first whether to go on.  Fewer than 40 fields, another
// name, a file that is no dBase table: false without a question.
bool CheckVoucherFileFormat(const QString& path);

}  // namespace qb::exchange
