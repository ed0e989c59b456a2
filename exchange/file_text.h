#pragma once
// Texts of the dBase files other programs write, taken only as they read:
// the bytes are GBK text, nothing hides behind a NUL (NUL padding is
// fine) and no control character (a CR, LF or TAB no export of ours
// writes) is in them.  A reader refuses a file whose text is none of that
// rather than store something else than the file says.

#include <QString>
#include <optional>

namespace qb::dbf {
class DbfTable;
}

namespace qb::exchange {

// The field's text, trailing blanks cut ("" for a field the file lacks);
// nullopt when the record cannot be read or the text is not as above.
std::optional<QString> CheckedDbfText(const dbf::DbfTable& table, int record, const QString& field);

}  // namespace qb::exchange
