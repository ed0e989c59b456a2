/*
 * Turns a grid's font into the width unit its columns are measured in.
 */
#include "contacts/openitems/grid_units.h"

#include "platform/ledger_grid/ledger_grid.h"

#include <QFontMetricsF>
#include <algorithm>

namespace qb::contacts {

int GridWidthUnit(const LedgerGrid& grid) {
    const QFont font = grid.bodyFont();
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
    const int dpi = grid.logicalDpiX() > 0 ? grid.logicalDpiX() : 96;
    const double digitTwips = QFontMetricsF(font, &grid).horizontalAdvance(QLatin1Char('0')) * 1440.0 / dpi;
    // At 9 points the floor is 108 twips; digits 80 twips wide raise it to 116.
    return int(std::max(12 * points, 1.45 * digitTwips) + 0.5);
}

}  // namespace qb::contacts
