#include "platform/ledger_grid/ledger_print_layout.h"

#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/money.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace qb {

namespace {

constexpr double kA4Width = 11906;   // twips
constexpr double kA4Height = 16838;

Qt::Alignment CellAlignment(int code) {
    switch (code) {
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The sheet as it is printed: the print setting's paper and orientation
// when the window has one, else the grid's own page.
QSizeF PaperOf(const LedgerGrid& grid, const std::optional<LedgerPaper>& paper) {
    const bool own = !paper || paper->width <= 0 || paper->height <= 0;
    double w = own ? (grid.pageWidth() > 0 ? grid.pageWidth() : kA4Width) : paper->width;
    double h = own ? (grid.pageHeight() > 0 ? grid.pageHeight() : kA4Height) : paper->height;
    const bool landscape = own ? grid.pageOrientation() == 2 : paper->landscape;
    if (landscape != (w > h))
        std::swap(w, h);
    return {w, h};
}

// Spreads the "|"-separated parts of a text line over the width.
void AddTextLine(LedgerPage& page, int line, const QString& text, const QFont& font, double x,
                 double y, double width, double height) {
    const QStringList parts = text.split(QLatin1Char('|'));
    const int n = int(parts.size());
    const double slot = width / n;
    const auto blank = [&](int k) { return parts.at(k).trimmed().isEmpty(); };
    for (int k = 0; k < n; ++k) {
        if (blank(k))
            continue;
        // The first part grows to the right and the last to the left over
        // the blank parts beside them, so a long left text ("period and
        // account||") is not cut at a third of the line.
        int first = k, last = k;
        if (n > 1 && k == 0)
            while (last + 1 < n && blank(last + 1))
                ++last;
        if (n > 1 && k == n - 1)
            while (first - 1 >= 0 && blank(first - 1))
                --first;
        int align = Qt::AlignVCenter;
        if (n == 1)
            align |= Qt::AlignHCenter;
        else if (k == 0)
            align |= Qt::AlignLeft;
        else if (k == n - 1)
            align |= Qt::AlignRight;
        else
            align |= Qt::AlignHCenter;
        LedgerPageText t;
        t.rect = QRectF(x + first * slot, y, (last - first + 1) * slot, height);
        t.text = parts.at(k);
        t.font = font;
        t.align = align;
        t.line = line;
        page.texts.push_back(std::move(t));
    }
}

}  // namespace

QString ExpandPageFields(const QString& text, int page) {
    QString out = text;
    out.replace(QStringLiteral("&[页]"), QString::number(page));
    return out;
}

QStringList LedgerPage::lineTexts(int line) const {
    QStringList out;
    for (const LedgerPageText& t : texts)
        if (t.line == line)
            out << t.text;
    return out;
}

QString LedgerPage::cellText(int row, int col) const {
    for (const LedgerPageText& t : texts)
        if (t.line == 0 && t.carry == 0 && t.row == row && t.col == col)
            return t.text;
    return QString();
}

QString LedgerPage::bodyCell(int slot, int col) const {
    for (const LedgerPageText& t : texts)
        if (t.slot == slot && t.col == col)
            return t.text;
    return QString();
}

QString LedgerPage::carryCell(int carry, int col) const {
    for (const LedgerPageText& t : texts)
        if (t.carry == carry && t.col == col)
            return t.text;
    return QString();
}

bool LedgerPage::hasCarryRow(int carry) const {
    return std::any_of(texts.begin(), texts.end(),
                       [carry](const LedgerPageText& t) { return t.carry == carry; });
}

LedgerPrintLayout::LedgerPrintLayout(const LedgerGrid& grid, const std::optional<LedgerPaper>& paper)
    : m_grid(grid) {
    m_paper = PaperOf(grid, paper);
    if (paper && paper->hasMargins) {
        m_left = paper->left;
        m_right = paper->right;
        m_top = paper->top;
        m_bottom = paper->bottom;
    } else {
        m_left = grid.leftMargin();
        m_right = grid.rightMargin();
        m_top = grid.topMargin();
        m_bottom = grid.bottomMargin();
    }
    m_rowHeight = grid.effectiveRowHeight();

    double above = 0, below = 0;
    for (int line = 1; line <= LedgerGrid::kTextLines; ++line)
        if (lineShown(line, 0))
            (line <= 5 ? above : below) += lineHeight(line);
    m_tableTop = m_top + above;
    m_tableBottomLimit = m_paper.height() - m_bottom - below;
    const double headingHeight = double(grid.fixedRows()) * m_rowHeight;
    m_rowsPerPage =
        qMax(1, int((m_tableBottomLimit - m_tableTop - headingHeight) / qMax(1, m_rowHeight)));

    paginate();
    measureNumbers();
    planColumns();

    const int physical = m_sliceFirstPage.back();
    m_printed.reserve(std::size_t(grid.pageMode() == 0 ? physical : physical / 2 + 1));
    for (int p = 0; p < physical; ++p) {
        const int number = p + 1;
        if (grid.pageMode() == 1 && number % 2 == 0)
            continue;
        if (grid.pageMode() == 2 && number % 2 == 1)
            continue;
        m_printed.push_back(p);
    }
}

namespace {

// A font sized in twips, as PaintLedgerPage paints it.
QFont TwipSized(const QFont& font) {
    QFont sized = font;
    sized.setPixelSize(qMax(1, int(font.pointSizeF() * 20.0 + 0.5)));
    return sized;
}

// Twips a number or date needs in a printed cell: the text, a little room
// for a printer's rounding of the advances, and the 40-twip inset on
// either side.
double NeededTwips(const QFontMetricsF& metrics, const QString& text) {
    return std::ceil(metrics.horizontalAdvance(text) * 1.02) + 1 + 80;
}

}  // namespace

void LedgerPrintLayout::measureNumbers() {
    m_fit.assign(std::size_t(m_grid.cols() + 1), 0.0);
    const QFontMetricsF metrics(TwipSized(m_grid.bodyFont()));
    auto measure = [&](const Slice& slice) {
        for (int r = slice.firstRow; r > 0 && r <= slice.lastRow; ++r) {
            for (int c = 1; c <= m_grid.cols(); ++c) {
                if (m_grid.colWidth(c) <= 0 || m_grid.colMaskOverflow(c))
                    continue;
                const QString text = m_grid.displayText(r, c);
                if (!text.isEmpty() && IsNumberLikeText(text))
                    m_fit[std::size_t(c)] = qMax(m_fit[std::size_t(c)], NeededTwips(metrics, text));
            }
        }
    };
    measure(m_slices.front());
    if (m_slices.size() > 1)
        measure(m_slices.back());
}

void LedgerPrintLayout::planColumns() {
    // A window that changes its columns at a page's start (the accounts of
    // a detail ledger show different columns) is asked for each page's
    // columns here, so every page is cut into the bands of its own columns.
    const bool perPage = m_grid.hasPageStart();
    m_slicePlan.reserve(m_slices.size());
    m_sliceFirstPage.reserve(m_slices.size() + 1);
    int pages = 0;
    int plan = 0;
    for (std::size_t s = 0; s < m_slices.size(); ++s) {
        if (s == 0 || perPage) {
            if (perPage && m_slices[s].firstRow > 0)
                m_grid.notifyPageStart(int(s) + 1, m_slices[s].firstRow);
            plan = planOfCurrentColumns();
        }
        m_slicePlan.push_back(plan);
        m_sliceFirstPage.push_back(pages);
        pages += int(m_plans[std::size_t(plan)].bands.size());
    }
    m_sliceFirstPage.push_back(pages);
}

int LedgerPrintLayout::planOfCurrentColumns() {
    std::vector<int> key;
    key.reserve(std::size_t(m_grid.cols() + 1));
    for (int c = 1; c <= m_grid.cols(); ++c)
        key.push_back(m_grid.colPrinted(c) ? m_grid.colWidth(c) : -1);
    key.push_back(m_grid.frozenCols());
    for (std::size_t i = 0; i < m_plans.size(); ++i)
        if (m_plans[i].key == key)
            return int(i);

    ColumnPlan plan;
    plan.key = std::move(key);
    plan.widths.assign(std::size_t(m_grid.cols() + 1), 0.0);
    for (int c = 1; c <= m_grid.cols(); ++c) {
        const double width = m_grid.colWidth(c);
        plan.widths[std::size_t(c)] =
            width > 0 && !m_grid.colMaskOverflow(c) ? qMax(width, m_fit[std::size_t(c)]) : width;
    }
    const double room = m_paper.width() - m_left - m_right;
    std::vector<int> frozen, rest;
    double total = 0;
    for (int c = 1; c <= m_grid.cols(); ++c) {
        if (!m_grid.colPrinted(c))
            continue;
        (c <= m_grid.frozenCols() ? frozen : rest).push_back(c);
        total += plan.widths[std::size_t(c)];
    }
    // A table a little wider than the sheet is narrowed to fit it: the
    // columns keep their proportions and a number that no longer fits its
    // cell prints smaller.  A much wider one goes across several sheets.
    if (total > room && room > 0 && total <= room * kNarrowToFitLimit) {
        plan.scale = room / total;
        for (int c : frozen)
            plan.widths[std::size_t(c)] *= plan.scale;
        for (int c : rest)
            plan.widths[std::size_t(c)] *= plan.scale;
        std::vector<int> all = frozen;
        all.insert(all.end(), rest.begin(), rest.end());
        plan.bands.push_back(std::move(all));
        m_plans.push_back(std::move(plan));
        return int(m_plans.size()) - 1;
    }

    // The columns under one merged heading stay on one sheet, so a heading
    // is never cut between two; the frozen columns repeat on every sheet.
    auto sharesHeading = [&](int left, int right) {
        for (int r = 1; r <= m_grid.fixedRows(); ++r) {
            const LedgerMerge span = m_grid.spanAt(r, right);
            if (span.col1 <= left && span.col2 >= right && span.col1 < span.col2)
                return true;
        }
        return false;
    };
    std::vector<std::vector<int>> units;
    for (int c : rest) {
        if (!units.empty() && sharesHeading(units.back().back(), c))
            units.back().push_back(c);
        else
            units.push_back({c});
    }
    double frozenWidth = 0;
    for (int c : frozen)
        frozenWidth += plan.widths[std::size_t(c)];
    std::vector<int> band = frozen;
    double used = frozenWidth;
    bool bandHasOwn = false;
    auto nextBand = [&] {
        plan.bands.push_back(band);
        band = frozen;
        used = frozenWidth;
        bandHasOwn = false;
    };
    for (const std::vector<int>& unit : units) {
        double width = 0;
        for (int c : unit)
            width += plan.widths[std::size_t(c)];
        if (bandHasOwn && used + width > room)
            nextBand();
        if (used + width > room && unit.size() > 1) {
            // A heading wider than a sheet: its columns one by one.
            for (int c : unit) {
                if (bandHasOwn && used + plan.widths[std::size_t(c)] > room)
                    nextBand();
                band.push_back(c);
                used += plan.widths[std::size_t(c)];
                bandHasOwn = true;
            }
            continue;
        }
        band.insert(band.end(), unit.begin(), unit.end());
        used += width;
        bandHasOwn = true;
    }
    if (bandHasOwn || plan.bands.empty())
        plan.bands.push_back(band);
    m_plans.push_back(std::move(plan));
    return int(m_plans.size()) - 1;
}

int LedgerPrintLayout::bandCount() const {
    std::size_t most = 0;
    for (const ColumnPlan& plan : m_plans)
        most = std::max(most, plan.bands.size());
    return int(most);
}

double LedgerPrintLayout::widthScale() const {
    double least = 1;
    for (const ColumnPlan& plan : m_plans)
        least = std::min(least, plan.scale);
    return least;
}

void LedgerPrintLayout::paginate() {
    // One slice per page, found by arithmetic and the sparse page-break
    // marks; rows are not visited.  Carry rows need room for themselves and
    // at least one row between them.
    const bool carry = m_grid.forwardLines() && m_rowsPerPage >= 3;
    const auto& breaks = m_grid.pageBreakRows();
    bool continued = false;
    int itemStart = 0;
    for (int start = m_grid.fixedRows() + 1; start <= m_grid.rows();) {
        auto next = breaks.upper_bound(start);
        const int itemEnd = next != breaks.end() ? qMin(m_grid.rows(), *next - 1) : m_grid.rows();
        Slice slice{start, itemEnd};
        slice.carryIn = carry && continued;
        const int room = m_rowsPerPage - (slice.carryIn ? 1 : 0);
        if (itemEnd - start + 1 > room) {
            slice.carryOut = carry;
            slice.lastRow = start + room - (carry ? 1 : 0) - 1;
        }
        if (!continued)
            itemStart = int(m_slices.size());
        slice.itemStart = itemStart;
        m_slices.push_back(slice);
        continued = slice.lastRow < itemEnd;
        start = slice.lastRow + 1;
    }
    if (m_slices.empty())
        m_slices.push_back({0, 0});  // headings only
}

const std::vector<double>& LedgerPrintLayout::pageSums(int slice) const {
    if (m_sumsSlice == slice)
        return m_sums;
    m_sums.assign(std::size_t(m_grid.cols() + 1), 0.0);
    std::vector<Money> sums(m_sums.size());
    const Slice& s = m_slices[std::size_t(slice)];
    for (int r = s.firstRow; r > 0 && r <= s.lastRow; ++r) {
        for (int c = 1; c <= m_grid.cols(); ++c) {
            if (!m_grid.colIsNumeric(c) || m_grid.colNoPageSum(c))
                continue;
            const std::optional<Money> value = Money::parse(m_grid.cellText(r, c));
            if (!value)
                continue;
            try {
                sums[std::size_t(c)] += *value;
            } catch (const std::overflow_error&) {
                // An amount beyond any book: the sum keeps what it had.
            }
        }
    }
    for (std::size_t c = 1; c < sums.size(); ++c)
        m_sums[c] = sums[c].toDouble();
    m_sumsSlice = slice;
    return m_sums;
}

QString LedgerPrintLayout::defaultCarryText(int slice, int carry) const {
    // The label goes into the summary column: the first shown column marked
    // noPageSum that holds text, else the first shown text column.
    int labelCol = 0;
    for (int pass = 0; pass < 2 && labelCol == 0; ++pass)
        for (int c = 1; c <= m_grid.cols() && labelCol == 0; ++c)
            if (m_grid.colPrinted(c) && !m_grid.colIsNumeric(c) && (pass == 1 || m_grid.colNoPageSum(c)))
                labelCol = c;
    const std::vector<double>& sums = pageSums(carry == CarryRow::In ? slice - 1 : slice);
    QString text;
    for (int c = 1; c <= m_grid.cols(); ++c) {
        if (c == labelCol)
            text += carry == CarryRow::In ? QStringLiteral("承前页") : QStringLiteral("过次页");
        else if (m_grid.colIsNumeric(c) && !m_grid.colNoPageSum(c) && sums[std::size_t(c)] != 0)
            text += m_grid.formatNumber(sums[std::size_t(c)], c);
        text += QLatin1Char('|');
    }
    return text;
}

void LedgerPrintLayout::carryTexts(int slice, QString& carryIn, QString& carryOut) const {
    carryIn.clear();
    carryOut.clear();
    const Slice& s = m_slices[std::size_t(slice)];
    if (!s.carryIn && !s.carryOut)
        return;
    // A window carries a page's sums into the next page's "承前页": it is
    // asked about the page before first when that was not the last page asked.
    if (s.carryIn && m_carryAsked != slice - 1 && m_carryAsked != slice) {
        const Slice& before = m_slices[std::size_t(slice - 1)];
        QString in, out;
        m_grid.requestCarryRows(slice, before.firstRow, before.lastRow,
                                !before.carryIn && !before.carryOut, in, out);
    }
    m_grid.requestCarryRows(slice + 1, s.firstRow, s.lastRow, false, carryIn, carryOut);
    m_carryAsked = slice;
    if (!s.carryIn)
        carryIn.clear();
    else if (carryIn.isEmpty())
        carryIn = defaultCarryText(slice, CarryRow::In);
    if (!s.carryOut)
        carryOut.clear();
    else if (carryOut.isEmpty())
        carryOut = defaultCarryText(slice, CarryRow::Out);
}

double LedgerPrintLayout::lineHeight(int line) const {
    const QFont font = m_grid.textLineFont(line);
    return font.pointSizeF() * 20.0 * 1.6;
}

bool LedgerPrintLayout::lineShown(int line, int band) const {
    if (m_grid.textLineText(line).trimmed().isEmpty())
        return false;
    if (line == 2 || band == 0 || m_grid.wholeTextLineOnPage())
        return true;
    // Without whole text lines a split page repeats only the page number.
    return false;
}

QPageLayout LedgerPrintLayout::pageLayoutOf(const LedgerGrid& grid, const std::optional<LedgerPaper>& sheet) {
    const QSizeF paper = PaperOf(grid, sheet);
    // The size as a portrait sheet, matched to a standard paper where it is
    // one (so a PDF page reads as A3, not as a custom size), and turned by
    // the orientation.
    const QSizeF portrait(qMin(paper.width(), paper.height()) / 20.0, qMax(paper.width(), paper.height()) / 20.0);
    const bool landscape = paper.width() > paper.height();
    return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

LedgerPage LedgerPrintLayout::page(int index) const {
    LedgerPage page;
    if (index < 0 || index >= pageCount())
        return page;
    const int physical = m_printed[std::size_t(index)];
    const int sliceIndex =
        int(std::upper_bound(m_sliceFirstPage.begin(), m_sliceFirstPage.end() - 1, physical) - m_sliceFirstPage.begin()) - 1;
    const Slice& slice = m_slices[std::size_t(sliceIndex)];
    const ColumnPlan& plan = m_plans[std::size_t(m_slicePlan[std::size_t(sliceIndex)])];
    const int bandCount = int(plan.bands.size());
    const int bandIndex = physical - m_sliceFirstPage[std::size_t(sliceIndex)];
    const std::vector<int>& band = plan.bands[std::size_t(bandIndex)];
    const bool lastBand = bandIndex == bandCount - 1;

    page.number = m_grid.renumberPages()
                      ? m_sliceFirstPage[std::size_t(sliceIndex)] - m_sliceFirstPage[std::size_t(slice.itemStart)] +
                            bandIndex + 1
                      : physical + 1;
    page.sequence = index + 1;
    page.firstRow = slice.firstRow;
    page.lastRow = slice.lastRow;
    page.band = bandIndex;
    page.paper = m_paper;
    m_grid.notifyPageStart(page.number, slice.firstRow);

    const double left = m_left;
    const double width = m_paper.width() - m_left - m_right;

    // Text lines above the table.
    double y = m_top;
    for (int line = 1; line <= 5; ++line) {
        if (!lineShown(line, 0))
            continue;  // keeps the table where pagination put it
        const double h = lineHeight(line);
        if (lineShown(line, bandIndex))
            AddTextLine(page, line, ExpandPageFields(m_grid.textLineText(line), page.number),
                        m_grid.textLineFont(line), left, y, width, h);
        y += h;
    }

    // Column positions of the band.
    std::vector<double> xs;
    xs.reserve(band.size() + 1);
    double x = left;
    for (int c : band) {
        xs.push_back(x);
        x += plan.widths[std::size_t(c)];
    }
    xs.push_back(x);
    auto bandPos = [&](int col) {
        auto it = std::find(band.begin(), band.end(), col);
        return it == band.end() ? -1 : int(it - band.begin());
    };

    const double rh = m_rowHeight;
    const QFont body = m_grid.bodyFont();

    // Heading rows: each (merged) cell is a box.
    for (int r = 1; r <= m_grid.fixedRows(); ++r) {
        for (std::size_t k = 0; k < band.size(); ++k) {
            const int c = band[k];
            const LedgerMerge span = m_grid.spanAt(r, c);
            if (span.row1 != r)
                continue;
            // The merge's first column in this band draws it.
            int firstInBand = -1, lastInBand = -1;
            for (int cc = span.col1; cc <= span.col2; ++cc) {
                const int pos = bandPos(cc);
                if (pos < 0)
                    continue;
                if (firstInBand < 0)
                    firstInBand = pos;
                lastInBand = pos;
            }
            if (firstInBand != int(k))
                continue;
            const QRectF rect(xs[std::size_t(firstInBand)], y + (r - 1) * rh,
                              xs[std::size_t(lastInBand) + 1] - xs[std::size_t(firstInBand)],
                              rh * (qMin(span.row2, m_grid.fixedRows()) - r + 1));
            page.boxes.push_back({rect, QColor(), true});
            LedgerPageText t;
            t.rect = rect;
            t.text = m_grid.cellText(r, span.col1);
            t.font = body;
            t.align = Qt::AlignCenter;
            t.row = r;
            t.col = span.col1;
            page.texts.push_back(std::move(t));
        }
    }

    // Body lines: the carry-in row, the page's rows, the carry-out row.
    QString carryIn, carryOut;
    if (m_grid.forwardLines())
        carryTexts(sliceIndex, carryIn, carryOut);
    const QFontMetricsF metrics(TwipSized(body));
    // An upper bound of a number's width without shaping it: the sum of its
    // characters' own advances (each ASCII one measured once per page, any
    // other taken as wide as the widest of 年 月 日 and the currency signs).
    // Most amounts of a page are far narrower than their cells and need no
    // measuring.
    std::array<double, 128> advance;
    advance.fill(-1);
    double wide = 0;
    for (const QChar ch : {QChar(0x5E74), QChar(0x6708), QChar(0x65E5), QChar(0xFFE5), QChar(0x00A5), QChar(0x2212)})
        wide = qMax(wide, metrics.horizontalAdvance(ch));
    auto surelyFits = [&](const QString& text, double room) {
        double bound = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u >= 128) {
                bound += wide;
                continue;
            }
            if (advance[u] < 0)
                advance[u] = metrics.horizontalAdvance(ch);
            bound += advance[u];
        }
        return std::ceil(bound * 1.02) + 1 <= room;
    };
    const double bodyTop = y + m_grid.fixedRows() * rh;
    double rowY = bodyTop;
    int slot = 0;
    auto addCell = [&](std::size_t k, QString text, int row, int carry) {
        const int c = band[k];
        if (m_grid.colMaskOverflow(c))
            text = MaskedNumber(text, metrics, xs[k + 1] - xs[k] - 80);
        if (text.isEmpty())
            return;
        LedgerPageText t;
        t.rect = QRectF(xs[k] + 40, rowY, xs[k + 1] - xs[k] - 80, rh);
        t.font = body;
        // A number or date wider than its cell (a page sum, an amount of a
        // page that set no width) prints smaller, whole, inside the cell.
        if (IsNumberLikeText(text) && !surelyFits(text, t.rect.width())) {
            const double needed = NeededTwips(metrics, text) - 80;
            if (needed > t.rect.width() && t.rect.width() > 0)
                t.font.setPointSizeF(qMax(1.0, body.pointSizeF() * t.rect.width() / needed));
        }
        t.text = std::move(text);
        t.align = CellAlignment(m_grid.colAlignment(c));
        t.row = row;
        t.col = c;
        t.slot = slot;
        t.carry = carry;
        page.texts.push_back(std::move(t));
    };
    auto addCarryRow = [&](const QString& text, int carry) {
        const QStringList cells = SplitRowText(text);
        for (std::size_t k = 0; k < band.size(); ++k) {
            const int c = band[k];
            addCell(k, c <= cells.size() ? cells.at(c - 1) : QString(), 0, carry);
        }
        page.lines.emplace_back(xs.front(), rowY + rh, xs.back(), rowY + rh);
        rowY += rh;
        ++slot;
    };
    if (!carryIn.isEmpty())
        addCarryRow(carryIn, CarryRow::In);
    if (slice.firstRow > 0) {
        for (int r = slice.firstRow; r <= slice.lastRow; ++r, rowY += rh, ++slot) {
            QColor back;
            m_grid.rowCells(r, &back);
            if (back.isValid() && back != Qt::white)
                page.boxes.push_back({QRectF(xs.front(), rowY, xs.back() - xs.front(), rh), back,
                                      false});
            for (std::size_t k = 0; k < band.size(); ++k)
                addCell(k, m_grid.displayText(r, band[k]), r, 0);
            if (r == slice.lastRow || !m_grid.rowHideHorzLine(r))
                page.lines.emplace_back(xs.front(), rowY + rh, xs.back(), rowY + rh);
        }
    }
    if (!carryOut.isEmpty())
        addCarryRow(carryOut, CarryRow::Out);
    page.bodyLines = slot;
    const double bodyBottom = m_grid.tabExtBottom() ? m_tableBottomLimit : rowY;
    if (bodyBottom > bodyTop) {
        for (std::size_t k = 1; k + 1 < xs.size(); ++k)
            page.lines.emplace_back(xs[k], bodyTop, xs[k], bodyBottom);
        page.boxes.push_back(
            {QRectF(xs.front(), bodyTop, xs.back() - xs.front(), bodyBottom - bodyTop), QColor(),
             true});
    }

    // Text lines below, from the bottom margin up.
    double footer = 0;
    for (int line = 6; line <= LedgerGrid::kTextLines; ++line)
        if (lineShown(line, 0))
            footer += lineHeight(line);
    double fy = m_paper.height() - m_bottom - footer;
    for (int line = 6; line <= LedgerGrid::kTextLines; ++line) {
        if (!lineShown(line, 0))
            continue;
        const double h = lineHeight(line);
        if (lastBand || m_grid.wholeTextLineOnPage())
            AddTextLine(page, line, ExpandPageFields(m_grid.textLineText(line), page.number),
                        m_grid.textLineFont(line), left, fy, width, h);
        fy += h;
    }
    return page;
}

void PaintLedgerPage(QPainter& painter, const LedgerPage& page, double scale, bool color) {
    painter.save();
    painter.scale(scale, scale);
    QPen pen(Qt::black);
    pen.setWidthF(10);  // half a point
    for (const LedgerPageBox& box : page.boxes) {
        if (box.fill.isValid() && color)
            painter.fillRect(box.rect, box.fill);
        if (box.outline) {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box.rect);
        }
    }
    painter.setPen(pen);
    for (const QLineF& line : page.lines)
        painter.drawLine(line);
    if (!page.dottedLines.empty()) {
        QPen dots(Qt::black);
        dots.setWidthF(10);
        dots.setStyle(Qt::DotLine);
        painter.setPen(dots);
        for (const QLineF& line : page.dottedLines)
            painter.drawLine(line);
        painter.setPen(pen);
    }
    for (const LedgerPageText& t : page.texts) {
        // Fonts are sized in twips so that the page's scale applies to them.
        QFont font = t.font;
        font.setPixelSize(qMax(1, int(t.font.pointSizeF() * 20.0 + 0.5)));
        painter.setFont(font);
        painter.drawText(t.rect, t.align | Qt::TextSingleLine, t.text);
    }
    painter.restore();
}

LedgerGridPageSource::LedgerGridPageSource(const LedgerGrid& grid, const std::optional<LedgerPaper>& paper)
    : m_grid(grid), m_paper(paper), m_layout(grid, paper) {}

LedgerPage LedgerGridPageSource::page(int index) { return m_layout.page(index); }

QPageLayout LedgerGridPageSource::pageLayout() { return LedgerPrintLayout::pageLayoutOf(m_grid, m_paper); }

QString LedgerGridPageSource::documentName() const { return m_grid.ledgerName(); }

bool LedgerGridPageSource::colorPrint() const { return m_grid.colorPrint(); }

int PrintLedger(const LedgerGrid& grid, QPagedPaintDevice& device, const std::optional<LedgerPaper>& paper) {
    LedgerGridPageSource source(grid, paper);
    return PrintPages(source, device);
}

bool PrintLedgerToPdf(const LedgerGrid& grid, const QString& path, int* pages,
                      const std::optional<LedgerPaper>& paper) {
    LedgerGridPageSource source(grid, paper);
    return PrintPagesToPdf(source, path, pages);
}

QStringList LedgerPage::allTexts() const {
    QStringList out;
    for (const LedgerPageText& t : texts)
        out << t.text;
    return out;
}

const LedgerPageText* LedgerPage::findText(const QString& text) const {
    for (const LedgerPageText& t : texts) {
        if (t.text == text)
            return &t;
    }
    return nullptr;
}

}  // namespace qb
