#pragma once
// Text typed into a cell as a user types it.

#include "platform/qt_fwd.h"

#include <QString>

namespace qb::test {

// Gives the cell the focus as a mouse click does.
void ClickInto(QWidget* cell);
// Types `text` into the cell: ASCII as key clicks, other characters as key
// events that carry only their text, as an input method delivers them.
void TypeKeys(QWidget* cell, const QString& text);
// ClickInto, then TypeKeys.
void TypeInto(QWidget* cell, const QString& text);

// The cell editor `grid` shows (its last visible line edit), its text
// replaced by `text` typed as a user types it: all selected, then the keys,
// or Backspace for an empty text.  Null (the test failed) when none shows.
QLineEdit* RetypeInOpenEditor(QWidget& grid, const QString& text);

}  // namespace qb::test
