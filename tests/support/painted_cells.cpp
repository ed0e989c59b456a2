/*
 * Measures painted text by its dark pixel columns. InkSpan finds the first and last such column of
 * a rectangle, and InkWidth applies it to a separate image with room to spare, which gives the
 * reference width. CutNumberCells grabs the viewport, measures each number cell the same way and
 * lists those that fall short; the font check runs that scan at two sizes.
 */
#include "tests/support/painted_cells.h"

#include "common/ledger_layouts.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace qb::test {

namespace {

// The cell and its reference both go through this threshold, so pale antialiased edges are left
// out of both widths.
bool IsInk(QRgb pixel) { return qGray(pixel) < 128; }

// Leftmost and rightmost columns holding ink inside the rectangle; -1 when none.
std::pair<int, int> InkSpan(const QImage& image, const QRect& rect) {
    int first = -1, last = -1;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
                continue;
            if (IsInk(image.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

}  // namespace

int InkWidth(const LedgerGrid& grid, const QString& text) {
    const QFontMetricsF metrics(grid.bodyFont(), grid.viewport());
    // Text starts at x = 20 and the 40 extra pixels leave about 20 on its right, so glyphs
    // reaching beyond their advance are not clipped.
    QImage image(int(std::ceil(metrics.horizontalAdvance(text))) + 40, int(std::ceil(metrics.height())) + 10,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(grid.bodyFont());
        p.setPen(Qt::black);
        p.drawText(QRect(20, 0, image.width() - 20, image.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    const auto [first, last] = InkSpan(image, image.rect());
    return first < 0 ? 0 : last - first + 1;
}

QStringList CutNumberCells(LedgerGrid& grid, int* checked) {
    grid.viewport()->repaint();
    QApplication::processEvents();
    grid.viewport()->repaint();
    const QImage image = grid.viewport()->grab().toImage();
    const QFontMetricsF metrics(grid.bodyFont(), grid.viewport());
    QStringList cut;
    int seen = 0;
    for (int row = grid.topRow(); row <= grid.rows(); ++row) {
        if (row == grid.currentRow())
            continue;  // painted on the highlight
        const QRect firstCell = grid.cellRect(row, 1);
        bool anyShown = false;
        for (int col = 1; col <= grid.cols(); ++col) {
            const QRect cell = grid.cellRect(row, col);
            if (cell.isEmpty())
                continue;
            anyShown = true;
            if (cell.bottom() >= image.height() || cell.left() < 0 || cell.right() >= image.width())
                continue;  // partly off screen
            const QString text = grid.displayText(row, col);
            if (!IsNumberLikeText(text) || grid.column(col).maskOverflow)
                continue;
            // Counted only after every skip above, so the total is of cells really measured.
            ++seen;
            // The ink between the cell's rules (its right and bottom lines
            // are the rules).
            const QRect inside = cell.adjusted(0, 0, -2, -2);
            const auto [first, last] = InkSpan(image, inside);
            const int shown = first < 0 ? 0 : last - first + 1;
            const int whole = InkWidth(grid, text);
            // An advance of 41.2 px needs a cell of 42 + 6 = 48 px; one of 47 is reported even
            // when its ink is whole.
            const bool narrow = cell.width() < std::ceil(metrics.horizontalAdvance(text)) + 6;
            // One pixel of difference is let pass: with whole = 40, shown = 39 is accepted and 38
            // is reported.
            if (shown + 1 < whole || narrow)
                cut << QStringLiteral("%1,%2 '%3': cell %4 px, ink %5 of %6 px")
                           .arg(row).arg(col).arg(text).arg(cell.width()).arg(shown).arg(whole);
        }
        // A row below the top one with nothing but empty rectangles ends the scan.
        if (!anyShown && firstCell.isEmpty() && row > grid.topRow())
            break;
    }
    if (checked)
        *checked = seen;
    return cut;
}

// The minimum keeps the test from passing when no cell was measured. The grid is left at 14
// points.
void ExpectWholeNumbersAtSmallAndLargeFonts(LedgerGrid& grid, int minimumChecked) {
    for (const float size : {9.0f, 14.0f}) {
        SCOPED_TRACE(size);
        common::SetLedgerFont(grid, grid.bodyFont().family(), size, false, false, true);
        int checked = 0;
        const QStringList cut = CutNumberCells(grid, &checked);
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
        EXPECT_GE(checked, minimumChecked);
    }
}

}  // namespace qb::test
