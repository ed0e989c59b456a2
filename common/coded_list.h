#pragma once
// Coded list items: how drop-down lists and list boxes that offer coded
// things (accounts, currencies, departments, items) lay out one text per item
// and read the code back.
//
// The text is the name padded with blanks to a fixed width in GBK bytes,
// followed by the code: 40 bytes in combos (code from byte 41), 60 bytes in
// item lists (key from byte 61).  A Chinese character counts two bytes, so
// the codes line up in a fixed-pitch font.  Saved layouts, filters and other
// windows rely on these columns, so build item texts only through
// CodedItemText and read them only through the functions below.
//
// Pure text functions, free of widgets: rules may use them.

#include <QString>

namespace qb::common {

inline constexpr int kComboNameWidth = 40;
inline constexpr int kItemListNameWidth = 60;

// name + blanks to `width` bytes + code.  A name longer than the field is cut
// (at a character boundary, the gap filled with a blank) so that the code
// still starts at byte width + 1.
QString CodedItemText(const QString& name, const QString& code, int width);
inline QString ComboItemText(const QString& name, const QString& code) {
    return CodedItemText(name, code, kComboNameWidth);
}
inline QString ItemListText(const QString& name, const QString& key) {
    return CodedItemText(name, key, kItemListNameWidth);
}

// The code: the text from byte width + 1 on.
QString CodedItemCode(const QString& text, int width);
// The name: the first `width` bytes, trimmed.
QString CodedItemName(const QString& text, int width);

inline QString ComboTextCode(const QString& text) { return CodedItemCode(text, kComboNameWidth); }
inline QString ComboTextName(const QString& text) { return CodedItemName(text, kComboNameWidth); }
inline QString ItemListTextKey(const QString& text) {
    return CodedItemCode(text, kItemListNameWidth);
}

// Grid rows alternate white (odd rows, counted from 1) and light blue
// RGB(241, 242, 253) (even rows); as 0xRRGGBB.
unsigned RowBackColor(int row);

}  // namespace qb::common
