/*
 * Cuts a sheet into pages and lays each one out as texts, boxes and lines placed in twips. The
 * constructor does the measuring once and stores column bands and row slices; page() then combines
 * one band with one slice, reading the sheet again for contents and sizes. That is why the sheet
 * must not change in between. PrintSheet builds a fresh source for a print or preview and hands it
 * to LedgerPrinting(), while its set-up branch builds none and edits the sheet's printer data
 * instead.
 */
#include "platform/spreadsheet/sheet_print.h"

#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/print_engine.h"
#include "platform/spreadsheet/cell_font.h"
#include "platform/spreadsheet/sheet.h"

#include <QPageSize>
#include <algorithm>
#include <map>

namespace qb::spreadsheet {

namespace {

// An inch is 1440 twips or 254 tenths of a millimetre, so a margin of 100 (10 mm) becomes about
// 567 twips.
constexpr double kTwipsPerTenthMm = 1440.0 / 254.0;

// Red sits in the low byte: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor colorOf(std::int32_t bgr) {
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

int qtAlign(const Sheet& s, int row, int col) {
    switch (s.cellAlign(row, col)) {
    case Align::Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case Align::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    // A cell without an alignment of its own follows its value: numbers go right, anything else
    // left.
    default: return (s.cellValue(row, col).isNumber() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
}

}  // namespace

SheetPageSource::SheetPageSource(const Sheet& sheet) : m_sheet(sheet) {
    const auto paper = PrintPaperOf(sheet.printerData());
    // Without usable printer data the page is 210 by 297 mm upright, written in twips.
    double w = paper ? paper->width : 11906, h = paper ? paper->height : 16838;
    m_landscape = paper && paper->landscape;
    // From here on m_width is the side that runs across the printed page; pageLayout() has to turn
    // the sides back.
    if (m_landscape)
        std::swap(w, h);
    m_width = w;
    m_height = h;
    m_left = sheet.leftMargin() * kTwipsPerTenthMm;
    m_right = sheet.rightMargin() * kTwipsPerTenthMm;
    m_top = sheet.topMargin() * kTwipsPerTenthMm;
    m_bottom = sheet.bottomMargin() * kTwipsPerTenthMm;

    // Column bands across the printable width.
    const double width = std::max(1440.0, m_width - m_left - m_right);
    std::vector<int> band;
    double used = 0;
    for (int c = 1; c <= sheet.colCount(); ++c) {
        if (sheet.colHidden(c))
            continue;
        const double cw = sheet.colWidth(c);
        // A band closes before the column that would overflow it. With a width of 9000 and columns
        // of 4000, 4000 and 3000, the third would reach 11000 and opens a second band. The empty()
        // test lets a column wider than the page have a band to itself.
        if (!band.empty() && used + cw > width) {
            m_bands.push_back(band);
            band.clear();
            used = 0;
        }
        band.push_back(c);
        used += cw;
    }
    // With no column shown, one empty band is still stored, so pageCount() is not zero and page(0)
    // has a band to read.
    if (!band.empty() || m_bands.empty())
        m_bands.push_back(band);

    // Row slices down the printable height, less the page lines and the
    // heading rows every page repeats.
    double lines = 0;
    // All eight lines are deducted even for bands that print none, because every band shares the
    // same slices.
    for (int l = 1; l <= 8; ++l)
        lines += lineHeight(l);
    double heading = 0;
    for (int r = 1; r <= sheet.headerRowCount(); ++r)
        heading += sheet.rowHeight(r);
    const double height = std::max(720.0, m_height - m_top - m_bottom - lines - heading);
    int first = sheet.headerRowCount() + 1;
    double h2 = 0;
    for (int r = first; r <= sheet.rowCount(); ++r) {
        const double rh = sheet.rowHeight(r);
        // The first row of a slice is taken whatever its height, so an oversized row cannot
        // produce an empty slice. At a height of 1000 with rows of 400, the third row would reach
        // 1200, so the slice ends after the second.
        if (r > first && h2 + rh > height) {
            m_slices.push_back({first, r - 1});
            first = r;
            h2 = 0;
        }
        h2 += rh;
    }
    // Without body rows this stores a slice whose first row lies after its last; page() then lays
    // out the heading rows alone.
    if (first <= sheet.rowCount() || m_slices.empty())
        m_slices.push_back({first, sheet.rowCount()});
}

double SheetPageSource::lineHeight(int line) const {
    const PageLine l = m_sheet.pageLine(line);
    if (l.text.isEmpty())
        return 0;
    const double points = l.font.size > 0 ? l.font.size : m_sheet.defaultFont().size;
    // A point is 20 twips and the line takes 1.6 times its font size: 10 points give 320 twips.
    return points * 20 * 1.6;
}

void SheetPageSource::layOutLine(LedgerPage& page, int line, double top, int number) const {
    const PageLine l = m_sheet.pageLine(line);
    if (l.text.isEmpty())
        return;
    QString text = ExpandPageFields(l.text, number);
    text.replace(QStringLiteral("&[报表]"), m_sheet.spreadName());
    text.replace(QStringLiteral("<报表名称>"), m_sheet.spreadName());
    const QStringList parts = text.split(u'|');
    const double width = m_width - m_left - m_right;
    const QRectF rect(m_left, top, width, lineHeight(line));
    // One part: at the left; two: left and right; three: left, centre, right.
    const int aligns[3] = {Qt::AlignLeft, parts.size() == 2 ? int(Qt::AlignRight) : int(Qt::AlignHCenter),
                           Qt::AlignRight};
    // Every part gets the full-width rectangle and is told apart by alignment alone. An empty part
    // still counts for position, so "|x" puts x at the right and "|x|" in the centre. Parts after
    // the third are dropped.
    for (int i = 0; i < std::min<qsizetype>(3, parts.size()); ++i) {
        if (parts[i].isEmpty())
            continue;
        LedgerPageText t;
        t.rect = rect;
        t.text = parts[i];
        t.font = QFontOf(l.font, m_sheet.defaultFont());
        t.align = aligns[i] | Qt::AlignVCenter;
        t.line = line;
        page.texts.push_back(t);
    }
}

LedgerPage SheetPageSource::page(int index) {
    LedgerPage page;
    const int slices = int(m_slices.size());
    // Pages run down all slices of one band before the next band starts: with 3 slices, index 4 is
    // band 1, slice 1. The index must lie between 0 and pageCount() - 1.
    const int bandIndex = index / slices;
    const Slice& slice = m_slices[size_t(index % slices)];
    page.sequence = page.number = index + 1;
    page.band = bandIndex;
    page.firstRow = slice.firstRow;
    page.lastRow = slice.lastRow;
    page.paper = QSizeF(m_width, m_height);
    const bool lines = m_sheet.wholeTextLine() || bandIndex == 0;
    double y = m_top;
    if (lines) {
        for (int l = 1; l <= 5; ++l) {
            layOutLine(page, l, y, page.number);
            y += lineHeight(l);
        }
    } else {
        // The space is kept though nothing is printed, so the table starts at the same height in
        // every band.
        for (int l = 1; l <= 5; ++l)
            y += lineHeight(l);
    }
    const std::vector<int>& cols = m_bands[size_t(bandIndex)];
    std::vector<int> rows;
    for (int r = 1; r <= m_sheet.headerRowCount(); ++r)
        rows.push_back(r);
    for (int r = slice.firstRow; r <= slice.lastRow; ++r)
        rows.push_back(r);
    // Positions of the page's rows and columns.
    std::map<int, double> rowTop, colLeft;
    double x = m_left;
    for (int c : cols) {
        colLeft[c] = x;
        x += m_sheet.colWidth(c);
    }
    const double right = x;
    double yy = y;
    for (int r : rows) {
        rowTop[r] = yy;
        yy += m_sheet.rowHeight(r);
    }
    const double bottom = yy;
    // Gives the part of a cell range that lies on this page: columns 2 to 5 in a band of 4 to 6
    // cover just 4 and 5. A negative l or t means nothing was found yet, so the range must include
    // a cell of the page.
    auto spanRect = [&](int r1, int c1, int r2, int c2) {
        double l = -1, t = -1, rr = 0, b = 0;
        for (int c : cols)
            if (c >= c1 && c <= c2) {
                if (l < 0)
                    l = colLeft[c];
                rr = colLeft[c] + m_sheet.colWidth(c);
            }
        for (int r : rows)
            if (r >= r1 && r <= r2) {
                if (t < 0)
                    t = rowTop[r];
                b = rowTop[r] + m_sheet.rowHeight(r);
            }
        return QRectF(QPointF(l, t), QPointF(rr, b));
    };
    for (int r : rows) {
        for (int c : cols) {
            int r1 = r, c1 = c, r2 = r, c2 = c;
            if (const auto m = m_sheet.mergeAt(r, c)) {
                // A merged block is laid out once, at its first cell on the page.
                bool firstOnPage = true;
                for (int pr : rows)
                    for (int pc : cols)
                        if (m->contains(pr, pc) && (pr < r || (pr == r && pc < c)))
                            firstOnPage = false;
                if (!firstOnPage)
                    continue;
                // Contents come from the block's own first cell, even when that cell is on another
                // page, so a block cut by a page break shows its text on each part.
                r1 = m->row1, c1 = m->col1, r2 = m->row2, c2 = m->col2;
            }
            const QRectF rect = spanRect(r1, c1, r2, c2);
            const std::int32_t back = m_sheet.cellBackColor(r1, c1);
            if (back != kDefaultColor && back != 0xFFFFFF)
                page.boxes.push_back({rect, colorOf(back), false});
            if (m_sheet.gridLines())
                page.boxes.push_back({rect, QColor(), true});
            const int slash = m_sheet.cellSlash(r1, c1);
            if (slash & SlashLine::Down)
                page.lines.push_back(QLineF(rect.topLeft(), rect.bottomRight()));
            if (slash & SlashLine::Up)
                page.lines.push_back(QLineF(rect.bottomLeft(), rect.topRight()));
            const QString text = m_sheet.cellText(r1, c1);
            if (text.isEmpty())
                continue;
            LedgerPageText t;
            // Keeps the text 40 twips, or 2 points, off the left and right edges.
            t.rect = rect.adjusted(40, 0, -40, 0);
            t.text = text;
            t.font = QFontOf(m_sheet.cellFont(r1, c1), m_sheet.defaultFont());
            t.align = qtAlign(m_sheet, r1, c1);
            t.row = r1;
            t.col = c1;
            page.texts.push_back(t);
        }
    }
    (void)right;
    if (lines) {
        // The lower lines follow directly under the last row, not at the foot of the paper.
        double fy = bottom;
        for (int l = 6; l <= 8; ++l) {
            layOutLine(page, l, fy, page.number);
            fy += lineHeight(l);
        }
    }
    return page;
}

QPageLayout SheetPageSource::pageLayout() {
    // QPageSize takes the upright size in points, and the orientation turns it. The margins are
    // zero because page() already includes them in its positions.
    const double w = m_landscape ? m_height : m_width, h = m_landscape ? m_width : m_height;
    return QPageLayout(QPageSize(QSizeF(w / 20.0, h / 20.0), QPageSize::Point),
                       m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

QString SheetPageSource::documentName() const {
    return m_sheet.spreadName();
}

bool PrintSheet(Sheet& sheet, int action, QWidget* parent) {
    if (action == PrintAction::Setup) {
        // The dialog works on the shared current setting, so the sheet's data is put there for its
        // duration. The result must be read before the old setting is restored, which happens on
        // cancel as well.
        const QByteArray saved = CurrentPrintSetting();
        if (!sheet.printerData().isEmpty())
            SetCurrentPrintSetting(sheet.printerData());
        const bool accepted = RunPrinterSetupDialog() == 1;
        if (accepted) {
            sheet.setPrinterData(CurrentPrintSetting());
            sheet.setModified(true);
        }
        SetCurrentPrintSetting(saved);
        return accepted;
    }
    SheetPageSource source(sheet);
    if (action == PrintAction::Preview) {
        LedgerPrinting().previewPages(source, parent);
        return true;
    }
    return LedgerPrinting().printPages(source, action, parent);
}

}  // namespace qb::spreadsheet
