#pragma once
// The program's own name, wherever a window, a message or a printed page
// names the program or its maker.  Names inside stored settings keys, file
// names and the kinds written into account-set files are data: they keep
// their values.

#include <QString>

// A literal, so fixed texts can be joined with it at compile time.
#define QB_PRODUCT_NAME "Quillbook"

namespace qb::common {

inline constexpr char kProductName[] = QB_PRODUCT_NAME;
inline QString ProductName() { return QString::fromLatin1(kProductName); }
// The name in the title bar, the about box and the messages that name the
// program.
inline QString ProductTitle() { return QStringLiteral(QB_PRODUCT_NAME "财务软件"); }

}  // namespace qb::common
