#pragma once
// The QFont that shows or prints a cell font: its name and size, or the
// sheet's where the cell leaves them open, with its bold, italic and
// underline.  The sheet itself holds no font object, so that it stays
// usable without a display.

#include "platform/spreadsheet/sheet.h"

#include <QFont>

namespace qb::spreadsheet {

inline QFont QFontOf(const CellFont& f, const CellFont& base) {
    QFont font(f.name.isEmpty() ? base.name : f.name);
    font.setPointSizeF(f.size > 0 ? f.size : base.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

}  // namespace qb::spreadsheet
