#pragma once
// The widget side of the number and date helpers: the number-box key filter
// on a QLineEdit, pasting a number from the clipboard, date boxes in the
// user's date order, and fitting text to a printed width.  Rules include the
// pure headers (number_helpers.h, date_helpers.h, text_helpers.h) instead.

#include "platform/qt_fwd.h"

#include <QDate>
#include <QString>
#include <optional>

namespace qb::common {

// Runs a key press of a number box through FilterNumberKey: applies the new
// text and caret and returns true when the key is swallowed (the caller then
// drops the event); false lets the box type it.  Keys that type no character
// (arrows, Delete, Enter, shortcuts) are left alone.
bool FilterNumberKey(QLineEdit* edit, QKeyEvent* event, bool minusAllowed,
                     std::optional<int> maxDecimals = std::nullopt);

// A line edit with its object name, taking at most `maxLength` characters.
QLineEdit* LineBox(QWidget* parent, const char* name, int maxLength);
// A push button with its object name that Enter on it does not make the
// dialog's default; the caption UTF-8 or a text.
QPushButton* Button(QWidget* parent, const char* name, const char* caption);
QPushButton* Button(QWidget* parent, const char* name, const QString& caption);

// When the clipboard holds a text that reads as a number, the box's text
// becomes that text; otherwise nothing happens.
void PasteClipboardNumber(QLineEdit* edit);

// Shows and accepts dates in the current date order and separator
// (CurrentSession).  SetDateEditOrder is the same.
void ApplyDateFormat(QDateEdit* edit);
void SetDateEditOrder(QDateEdit* edit);
// The date typed into the box, read from its text in the box's own field
// order; invalid when the order cannot be told.
QDate ReadDateEditValue(const QDateEdit* edit);

// TakeFittingText measuring with a font: widths in twips at the given
// dots per inch of the device (1440 twips per inch).
QString TakeFittingText(const QFontMetricsF& metrics, double dpi, QString& text, int widthTwips);

// Stops the box at a length in GBK bytes, as the field behind it is measured:
// a key or a paste that would make the text longer is refused as a whole,
// so nothing is ever cut off without the user seeing it.  A text put in by
// the program (setText) is not checked; hasAcceptableInput() tells.
void LimitToBytes(QLineEdit* edit, int maxBytes);

}  // namespace qb::common
