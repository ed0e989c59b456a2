/*
 * Shows a scrolling table whose row texts are requested from the host when needed and kept in a
 * bounded cache. Displaying, measuring and painting all read rows through fetch(), and
 * reloadRows() drops the held texts once they are stale. Rows and columns count from 1, the first
 * m_fixedRows rows being headings that do not scroll. Widths and heights are stored in twips and
 * turned into pixels for the screen. The scroll ranges are derived from these sizes and the row
 * count, so a change to them has to be followed by updateScrollBars().
 */
#include "platform/ledger_grid/ledger_grid.h"

#include "platform/text/vb_format.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Row texts kept between paints; enough for several screens, never the book.
constexpr std::size_t kCacheLimit = 2048;

// Stands in for a column number out of range, so that column() can return a reference in every
// case.
const LedgerColumn& DefaultColumn() {
    static const LedgerColumn column;
    return column;
}

QFont DefaultBodyFont() {
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(9);
    return font;
}

Qt::Alignment AlignmentOf(int code) {
    switch (code) {
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

// The last character of the text names the separator, so the host may pick one that its cells do
// not contain. "10;20;" gives "10" and "20", and "10;;" gives "10" and an empty cell. The closing
// separator must be present, as the last character is taken off whatever it is.
QStringList SplitRowText(const QString& text) {
    if (text.isEmpty())
        return {};
    const QChar separator = text.back();
    QStringList cells = text.left(text.size() - 1).split(separator);
    return cells;
}

// Commas are dropped before reading, so "1,234.50" gives 1234.5. `value` may be null and is
// written only on success; a blank text is not a number.
bool CellNumber(const QString& text, double* value) {
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    if (plain.isEmpty())
        return false;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

// Judges by the characters alone, without reading a value: "2024-01-31" and "(1,200)" pass, while
// "-" fails for want of a digit and one letter is enough to refuse a text.
bool IsNumberLikeText(const QString& text) {
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digit = true;
            continue;
        }
        switch (c.unicode()) {
        case ' ': case ',': case '.': case '-': case '+': case '/': case ':': case '(': case ')':
        case '%': case 0x2212:  // minus sign
        case 0x5E74: case 0x6708: case 0x65E5:  // 年 月 日
        case 0xFFE5: case 0x00A5: case '$':     // currency signs
            continue;
        default:
            return false;
        }
    }
    return digit;
}

// A cut number could be misread as a smaller one, so it is replaced by marks; other texts come
// back whole. With room for 50 pixels and a mark 6 wide, int(50 / 6) gives 8 marks, and at least
// one is shown however narrow the room.
QString MaskedNumber(const QString& text, const QFontMetricsF& metrics, double room) {
    if (!CellNumber(text) || metrics.horizontalAdvance(text) <= room)
        return text;
    const double hash = qMax(1.0, metrics.horizontalAdvance(QLatin1Char('#')));
    return QString(qMax(1, int(room / hash)), QLatin1Char('#'));
}

LedgerGrid::LedgerGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    m_bodyFont = DefaultBodyFont();
    for (auto& line : m_textLines)
        line.font = m_bodyFont;
    setFont(m_bodyFont);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
}

LedgerGrid::~LedgerGrid() = default;

void LedgerGrid::setRowRequest(RowRequest request) {
    m_rowRequest = std::move(request);
    reloadRows();
}

// The cache holds the raw texts and formatting happens on reading, so a repaint is enough and no
// row is requested again.
void LedgerGrid::setFormatRequest(FormatRequest request) {
    m_formatRequest = std::move(request);
    viewport()->update();
}

void LedgerGrid::setPageStart(PageStart handler) { m_pageStart = std::move(handler); }

void LedgerGrid::setCarryRowRequest(CarryRowRequest request) { m_carryRequest = std::move(request); }

// A current row past the new end is pulled back without emitting rowChanged. The held texts are
// dropped even if the count stays the same.
void LedgerGrid::setRows(int rows) {
    m_rows = qMax(0, rows);
    if (m_currentRow > m_rows)
        m_currentRow = m_rows;
    reloadRows();
    updateScrollBars();
}

void LedgerGrid::setCols(int cols) {
    // A window sets its columns anew when their meaning changes (another
    // currency mode): what they held before is measured no more.
    m_columns.resize(std::size_t(qMax(0, cols)));
    for (LedgerColumn& c : m_columns)
        c.fit = 0;
    reloadRows();
    updateScrollBars();
}

void LedgerGrid::setFixedRows(int n) {
    m_fixedRows = qMax(0, n);
    reloadRows();
    updateScrollBars();
}

// Bounded by the columns that exist now, so the column count has to be set before this.
void LedgerGrid::setFrozenCols(int n) {
    m_frozenCols = qBound(0, n, cols());
    updateScrollBars();  // the frozen band leaves less room to scroll in
}

void LedgerGrid::setDefaultRowHeight(int twips) {
    m_defaultRowHeight = qMax(0, twips);
    updateScrollBars();
}

// The result is the stored height or what the font needs, whichever is greater. A 10 point font
// needs 10 * 20 * 1.4 + 60 = 340 twips, so a stored 300 is raised to 340.
int LedgerGrid::effectiveRowHeight() const {
    // The font's height in twips plus some air; a stored height below that
    // would clip the text.
    const int fontTwips = int(m_bodyFont.pointSizeF() * 20.0 * 1.4) + 60;
    return qMax(m_defaultRowHeight, fontTwips);
}

const LedgerColumn& LedgerGrid::column(int col) const {
    if (col < 1 || col > cols())
        return DefaultColumn();
    return m_columns[std::size_t(col - 1)];
}

// The width in effect: a measured text may widen a column but does not narrow it, so width 1000
// with fit 1200 gives 1200. A column of width 0 stays closed, and one that masks its overflow
// keeps the width it was given.
int LedgerGrid::colWidth(int col) const {
    const LedgerColumn& c = column(col);
    if (c.width <= 0 || c.maskOverflow)
        return c.width;
    return qMax(c.width, c.fit);
}

// The measured fit is kept, so a width set below it does not narrow the column on screen unless
// the column masks its overflow.
void LedgerGrid::setColWidth(int col, int twips) {
    if (col < 1 || col > cols())
        return;
    m_columns[std::size_t(col - 1)].width = qMax(0, twips);
    updateScrollBars();
}

void LedgerGrid::setColHidden(int col, bool hidden) {
    if (col < 1 || col > cols())
        return;
    m_columns[std::size_t(col - 1)].hidden = hidden;
    updateScrollBars();
}

void LedgerGrid::setColAlignment(int col, int alignment) {
    if (col >= 1 && col <= cols())
        m_columns[std::size_t(col - 1)].alignment = alignment;
    viewport()->update();
}

void LedgerGrid::setColFormat(int col, const QString& format) {
    if (col >= 1 && col <= cols())
        m_columns[std::size_t(col - 1)].format = format;
    viewport()->update();
}

void LedgerGrid::setColMaskOverflow(int col, bool on) {
    if (col >= 1 && col <= cols())
        m_columns[std::size_t(col - 1)].maskOverflow = on;
    viewport()->update();
}

void LedgerGrid::setColNoPageSum(int col, bool on) {
    if (col >= 1 && col <= cols())
        m_columns[std::size_t(col - 1)].noPageSum = on;
}

void LedgerGrid::setColPrint(int col, bool on) {
    if (col >= 1 && col <= cols())
        m_columns[std::size_t(col - 1)].print = on;
}

void LedgerGrid::setColBackColor(int col, const QColor& color) {
    if (col >= 1 && col <= cols())
        m_columns[std::size_t(col - 1)].back = color;
}

// Any format other than "@", the text format, makes the column numeric; a column without a format
// is shown as it came.
bool LedgerGrid::colIsNumeric(int col) const {
    const QString& format = column(col).format;
    return !format.isEmpty() && format != QLatin1String("@");
}

// Returns the held row, requesting it from the host on a miss. The reference points into the
// cache, which a later miss may empty, so copy what is needed before fetching another row. A row
// out of range gives the shared empty row and does not trouble the host.
const LedgerGrid::CachedRow& LedgerGrid::fetch(int row) const {
    static const CachedRow empty;
    if (row < 1 || row > m_rows)
        return empty;
    auto it = m_cache.find(row);
    if (it != m_cache.end())
        return it->second;
    // A full cache is emptied as a whole instead of tracking which rows are old; the rows on
    // screen are then requested again.
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    CachedRow cached;
    // Without a request the row is still cached, empty. setRowRequest() clears the cache, so such
    // blanks do not outlive it.
    if (m_rowRequest) {
        QString text;
        QColor back;
        ++m_requestCount;
        m_rowRequest(row, text, back);
        cached.cells = SplitRowText(text);
        cached.back = back;
    }
    return m_cache.emplace(row, std::move(cached)).first->second;
}

// A row may bring fewer cells than there are columns; the rest read as empty.
QString LedgerGrid::cellText(int row, int col) const {
    const CachedRow& cached = fetch(row);
    if (col < 1 || col > cached.cells.size())
        return QString();
    return cached.cells.at(col - 1);
}

// Formats the body cells of numeric columns. Headings, blanks and texts that are not numbers pass
// through unchanged, so a word in an amount column stays readable.
QString LedgerGrid::displayText(int row, int col) const {
    const QString raw = cellText(row, col);
    if (row <= m_fixedRows)
        return raw;
    if (!colIsNumeric(col) || raw.trimmed().isEmpty())
        return raw;
    bool ok = false;
    // Commas are not removed here as in CellNumber(), so a text already grouped, such as
    // "1,234.50", does not convert and is shown as it came.
    const double value = raw.trimmed().toDouble(&ok);
    if (!ok)
        return raw;
    return formatNumber(value, col);
}

// The host's formatter, when set, takes the place of VbFormat() entirely.
QString LedgerGrid::formatNumber(double value, int col) const {
    const QString& format = column(col).format;
    return m_formatRequest ? m_formatRequest(value, format) : VbFormat(value, format);
}

// Hands out a copy of the cells, which stays valid when the cache is emptied.
QStringList LedgerGrid::rowCells(int row, QColor* back) const {
    const CachedRow& cached = fetch(row);
    if (back)
        *back = cached.back;
    return cached.cells;
}

void LedgerGrid::setCurrentRow(int row) {
    // Keeps the row among the body rows: with 10 rows and 1 heading, 0 becomes 2 and 99 becomes
    // 10. The inner qMin keeps the lower bound from passing the upper one when there are no body
    // rows.
    row = qBound(qMin(m_fixedRows + 1, m_rows), row, m_rows);
    // Without this return, a handler that sets the same row again would be called without end.
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    ensureVisible(row);
    viewport()->update();
    Q_EMIT rowChanged(row);
}

// The corners may come in any order, and a block of one cell is ignored, so it does not undo a
// merge already there.
void LedgerGrid::merge(int row1, int col1, int row2, int col2) {
    LedgerMerge m{qMin(row1, row2), qMin(col1, col2), qMax(row1, row2), qMax(col1, col2)};
    if (m.row1 == m.row2 && m.col1 == m.col2)
        return;
    // A new merge replaces the ones it overlaps.
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [&](const LedgerMerge& o) {
                                      // Two blocks overlap when both their row ranges and their
                                      // column ranges meet: columns 1-2 and 2-3 of one row share
                                      // column 2. Removing the older block leaves at most one
                                      // merge over a cell, which lets spanAt() stop at its first
                                      // hit.
                                      return o.row1 <= m.row2 && o.row2 >= m.row1 &&
                                             o.col1 <= m.col2 && o.col2 >= m.col1;
                                  }),
                   m_merges.end());
    m_merges.push_back(m);
    viewport()->update();
}

void LedgerGrid::unmergeAll() {
    m_merges.clear();
    viewport()->update();
}

// A cell outside the merges comes back as a span of itself, so callers need no separate case for
// it.
LedgerMerge LedgerGrid::spanAt(int row, int col) const {
    for (const LedgerMerge& m : m_merges)
        if (m.contains(row, col))
            return m;
    return LedgerMerge{row, col, row, col};
}

bool LedgerGrid::rowHideHorzLine(int row) const { return m_hiddenLines.count(row) != 0; }

// Stores the flag without repainting; call refresh() to show it at once.
void LedgerGrid::setRowHideHorzLine(int row, bool hide) {
    if (hide)
        m_hiddenLines.insert(row);
    else
        m_hiddenLines.erase(row);
}

bool LedgerGrid::rowPageBreak(int row) const { return m_pageBreaks.count(row) != 0; }

void LedgerGrid::setRowPageBreak(int row, bool on) {
    if (on)
        m_pageBreaks.insert(row);
    else
        m_pageBreaks.erase(row);
}

// Lines count from 1 to kTextLines. Out of that range reading gives an empty text, and the setters
// do nothing.
QString LedgerGrid::textLineText(int line) const {
    return line >= 1 && line <= kTextLines ? m_textLines[line - 1].text : QString();
}

void LedgerGrid::setTextLineText(int line, const QString& text) {
    if (line >= 1 && line <= kTextLines)
        m_textLines[line - 1].text = text;
}

QFont LedgerGrid::textLineFont(int line) const {
    return line >= 1 && line <= kTextLines ? m_textLines[line - 1].font : m_bodyFont;
}

void LedgerGrid::setTextLineFont(int line, const QFont& font) {
    if (line >= 1 && line <= kTextLines)
        m_textLines[line - 1].font = font;
}

void LedgerGrid::setBodyFont(const QFont& font) {
    m_bodyFont = font;
    setFont(font);
    // Texts are measured again in the new font.
    for (LedgerColumn& c : m_columns)
        c.fit = 0;
    // Only the measuring is repeated. The texts do not depend on the font, so they stay cached and
    // the host is not asked again.
    for (auto& entry : m_cache)
        entry.second.measured = false;
    updateScrollBars();
}

void LedgerGrid::setBackColor(const QColor& color) {
    m_backColor = color;
    viewport()->update();
}

// The three print codes share one path, and the code itself is passed along to the printing. An
// unknown code does nothing.
void LedgerGrid::setPrintAction(int action) {
    switch (action) {
    case PrintAction::Setup:
        LedgerPrinting().pageSetup(*this);
        break;
    case PrintAction::Print:
    case PrintAction::MenuPrint:
    case PrintAction::ButtonPrint:
        LedgerPrinting().print(*this, action);
        break;
    case PrintAction::Preview:
        LedgerPrinting().preview(*this);
        break;
    default:
        break;
    }
}

void LedgerGrid::notifyPageStart(int page, int firstRow) const {
    if (m_pageStart)
        m_pageStart(page, firstRow);
}

void LedgerGrid::requestCarryRows(int page, int firstRow, int lastRow, bool noCarry,
                                  QString& carryIn, QString& carryOut) const {
    // Cleared first, so that without a handler, or with one that leaves them alone, the texts of
    // an earlier page are not carried over.
    carryIn.clear();
    carryOut.clear();
    if (m_carryRequest)
        m_carryRequest(page, firstRow, lastRow, noCarry, carryIn, carryOut);
}

// Nothing is requested here; the next paint asks for the rows it shows.
void LedgerGrid::reloadRows() {
    m_cache.clear();
    viewport()->update();
}

void LedgerGrid::refresh() { viewport()->update(); }

// ---- screen -------------------------------------------------------------

int LedgerGrid::twipsToPxX(int twips) const { return int(qint64(twips) * logicalDpiX() / 1440); }
// There are 1440 twips to the inch, so 340 twips at 96 dpi give 22 pixels, the fraction being cut.
// The product is taken in 64 bits because a large twips value would overflow an int.
int LedgerGrid::twipsToPxY(int twips) const { return int(qint64(twips) * logicalDpiY() / 1440); }

// Counts the whole rows below the headings: 400 pixels less one heading of 22 leave 378, which
// hold 17 rows. The result is at least 1, so paging moves even in a tiny window.
int LedgerGrid::visibleBodyRows() const {
    const int rowPx = qMax(1, twipsToPxY(effectiveRowHeight()));
    const int bodyPx = viewport()->height() - m_fixedRows * rowPx;
    return qMax(1, bodyPx / rowPx);
}

// The vertical bar counts body rows scrolled away, not pixels: with 1 heading and a value of 5 the
// top row is 7.
int LedgerGrid::topRow() const { return m_fixedRows + 1 + verticalScrollBar()->value(); }

// The vertical range is in rows and the horizontal one in pixels. With 100 rows, 1 heading and 17
// visible, the vertical range ends at 99 - 17 = 82; the top row is then 84 and row 100 is the last
// one shown.
void LedgerGrid::updateScrollBars() {
    const int body = qMax(0, m_rows - m_fixedRows);
    verticalScrollBar()->setRange(0, qMax(0, body - visibleBodyRows()));
    verticalScrollBar()->setPageStep(visibleBodyRows());
    int scrollWidth = 0, frozenWidth = 0;
    for (int c = 1; c <= cols(); ++c) {
        if (column(c).hidden)
            continue;
        (c <= m_frozenCols ? frozenWidth : scrollWidth) += twipsToPxX(colWidth(c));
    }
    // Frozen columns do not scroll, so their width is taken from the room and left out of the
    // scrolled width.
    const int room = qMax(0, viewport()->width() - frozenWidth);
    horizontalScrollBar()->setRange(0, qMax(0, scrollWidth - room));
    horizontalScrollBar()->setPageStep(room);
    viewport()->update();
}

// Scrolls no further than needed. With 17 visible rows, 1 heading and the bar at 0, row 20 has
// index 18 and moves the bar to 18 - 17 + 1 = 2, which makes it the last whole row. Headings need
// no scrolling.
void LedgerGrid::ensureVisible(int row) {
    if (row <= m_fixedRows)
        return;
    const int index = row - m_fixedRows - 1;
    QScrollBar* bar = verticalScrollBar();
    if (index < bar->value())
        bar->setValue(index);
    else if (index >= bar->value() + visibleBodyRows())
        bar->setValue(index - visibleBodyRows() + 1);
}

// Gives 0 for the space below the last row. The mouse handlers treat that like a heading, as 0 is
// not above m_fixedRows.
int LedgerGrid::rowAtY(int y) const {
    const int rowPx = qMax(1, twipsToPxY(effectiveRowHeight()));
    const int slot = y / rowPx;
    if (slot < m_fixedRows)
        return slot + 1;
    const int row = topRow() + (slot - m_fixedRows);
    return row <= m_rows ? row : 0;
}

// Widens columns to the numbers and dates of the rows on screen and tells whether a shown width
// grew. A row is measured once while it stays cached, so repainting costs little; the widths
// therefore depend on what has been scrolled into view.
bool LedgerGrid::fitVisibleRows() {
    const QFontMetricsF metrics(m_bodyFont, viewport());
    const double dpi = qMax(1, logicalDpiX());
    bool grew = false;
    const int rowPx = qMax(1, twipsToPxY(effectiveRowHeight()));
    // The headings are not subtracted, so the range also takes in a row cut by the lower edge.
    const int last = qMin(m_rows, topRow() + viewport()->height() / rowPx);
    for (int row = topRow(); row <= last; ++row) {
        const CachedRow& cached = fetch(row);
        if (cached.measured)
            continue;
        cached.measured = true;
        for (int c = 1; c <= cols(); ++c) {
            LedgerColumn& column = m_columns[std::size_t(c - 1)];
            if (column.hidden || column.width <= 0 || column.maskOverflow)
                continue;
            const QString text = displayText(row, c);
            if (text.isEmpty() || !IsNumberLikeText(text))
                continue;
            // The text's pixels, the 3 px inset on either side and the rule.
            const double px = std::ceil(metrics.horizontalAdvance(text)) + 7;
            // A text 63 pixels wide needs 70 with the margins, which is 1050 twips at 96 dpi.
            // Rounding up matters because twipsToPxX() cuts the fraction and could otherwise lose
            // a pixel.
            const int twips = int(std::ceil(px * 1440.0 / dpi));
            if (twips > column.fit) {
                // A fit still below the set width is remembered but changes nothing on screen:
                // with width 1200, a first fit of 1050 does not count as growth.
                grew = grew || twips > qMax(column.width, column.fit);
                column.fit = twips;
            }
        }
    }
    return grew;
}

std::vector<int> LedgerGrid::screenColumnLefts() const {
    // Column x positions in the unscrolled table; index cols() + 1 is the end.
    std::vector<int> left(std::size_t(cols() + 2), 0);
    int x = 0;
    for (int c = 1; c <= cols(); ++c) {
        left[std::size_t(c)] = x;
        // A hidden column takes no room and shares its left edge with the next one, so subtracting
        // two edges gives the shown width of a span.
        if (!column(c).hidden)
            x += twipsToPxX(colWidth(c));
    }
    left[std::size_t(cols() + 1)] = x;
    return left;
}

QRect LedgerGrid::cellRect(int row, int col) const {
    // An empty rectangle stands for a cell that is not on screen: hidden, out of range, or, for
    // body rows, scrolled off above or below.
    if (col < 1 || col > cols() || column(col).hidden || row < 1 || row > m_rows)
        return {};
    const int rowPx = qMax(1, twipsToPxY(effectiveRowHeight()));
    int y = 0;
    if (row <= m_fixedRows) {
        y = (row - 1) * rowPx;
    } else {
        if (row < topRow())
            return {};
        y = (m_fixedRows + row - topRow()) * rowPx;
        if (y >= viewport()->height())
            return {};
    }
    // Merges apply to the headings alone, here as in paintEvent(). For a merged heading the
    // rectangle covers the whole block, whichever of its cells was asked for.
    const LedgerMerge span = row <= m_fixedRows ? spanAt(row, col) : LedgerMerge{row, col, row, col};
    const std::vector<int> left = screenColumnLefts();
    int x = left[std::size_t(span.col1)];
    const int right = left[std::size_t(span.col2 + 1)];
    if (span.col1 > m_frozenCols)
        x -= horizontalScrollBar()->value();
    return QRect(x, row <= m_fixedRows ? (span.row1 - 1) * rowPx : y, right - left[std::size_t(span.col1)],
                 rowPx * (span.row2 - span.row1 + 1));
}

void LedgerGrid::paintEvent(QPaintEvent*) {
    // Numbers and dates first raise the widths of their columns, so that
    // none of them is painted cut.
    if (fitVisibleRows())
        updateScrollBars();
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), m_backColor);
    p.setFont(m_bodyFont);
    const int rowPx = qMax(1, twipsToPxY(effectiveRowHeight()));
    const int xOffset = horizontalScrollBar()->value();

    // Column x positions on screen (frozen columns stay put).
    std::vector<int> left(std::size_t(cols() + 2), 0), width(std::size_t(cols() + 2), 0);
    int x = 0;
    for (int c = 1; c <= cols(); ++c) {
        // Skipped columns keep a width of 0, so the sum over a merge below counts the shown
        // columns only.
        if (column(c).hidden)
            continue;
        width[c] = twipsToPxX(colWidth(c));
        left[c] = x;
        x += width[c];
    }
    int frozenRight = 0;
    // Ends up at the right edge of the last frozen column that is shown, or at 0 when there is
    // none.
    for (int c = 1; c <= qMin(m_frozenCols, cols()); ++c)
        if (!column(c).hidden)
            frozenRight = left[c] + width[c];
    auto screenX = [&](int c) { return c <= m_frozenCols ? left[c] : left[c] - xOffset; };

    const QColor lineColor(192, 192, 192);
    const QFontMetricsF metrics(m_bodyFont, viewport());
    auto paintRow = [&](int row, int y, bool heading) {
        QColor back;
        const QStringList cells = rowCells(row, &back);
        // The heading colour comes before the highlight of the current row, and that before the
        // row's own colour.
        if (heading)
            p.fillRect(0, y, viewport()->width(), rowPx, palette().button());
        else if (row == m_currentRow)
            p.fillRect(0, y, viewport()->width(), rowPx, palette().highlight());
        else if (back.isValid())
            p.fillRect(0, y, viewport()->width(), rowPx, back);
        // Scrolled columns first, clipped to the right of the frozen band so
        // that a column scrolled under it never shows through; the frozen
        // ones then over the row background the band already has.
        const QRect scrolledBand(frozenRight, 0, qMax(0, viewport()->width() - frozenRight), viewport()->height());
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 0)
                p.setClipRect(scrolledBand);
            else
                p.setClipping(false);
            for (int c = 1; c <= cols(); ++c) {
                // The first pass skips the frozen columns and the second pass the scrolled ones,
                // so a column is taken up in one pass only.
                if (column(c).hidden || (pass == 0) == (c <= m_frozenCols))
                    continue;
                const LedgerMerge span = heading ? spanAt(row, c) : LedgerMerge{row, c, row, c};
                // A merge is drawn by its first shown column, so a heading
                // whose first column is hidden keeps its caption.
                int firstShown = span.col1;
                while (firstShown < span.col2 && column(firstShown).hidden)
                    ++firstShown;
                // The other cells of a merge draw nothing; their area belongs to the cell that
                // starts the block.
                if (firstShown != c || span.row1 != row)
                    continue;
                int w = 0;
                for (int k = span.col1; k <= span.col2; ++k)
                    w += width[k];
                const int h = rowPx * (span.row2 - span.row1 + 1);
                const QRect cell(screenX(c), y, w, h);
                if (pass == 0 && cell.right() < frozenRight)
                    continue;
                // The fill covers the full height of a merged heading, hiding what the lower
                // heading rows painted there before. A column's colour is left out on the current
                // row, where it would cover the highlight.
                if (heading)
                    p.fillRect(cell, palette().button());
                else if (row != m_currentRow && column(c).back.isValid())
                    p.fillRect(cell, column(c).back);
                p.setPen(row == m_currentRow && !heading ? palette().highlightedText().color()
                                                         : palette().text().color());
                QString text = heading ? (span.col1 <= cells.size() ? cells.at(span.col1 - 1) : QString())
                                       : displayText(row, c);
                // The room is the cell less the 3 pixel inset on either side, the same inset the
                // text is drawn with.
                if (!heading && column(c).maskOverflow)
                    text = MaskedNumber(text, metrics, w - 6);
                p.drawText(cell.adjusted(3, 0, -3, 0),
                           heading ? Qt::AlignCenter : AlignmentOf(column(c).alignment), text);
                p.setPen(lineColor);
                // Drawing the right and bottom edges is enough, as the neighbours supply the other
                // two. Hiding a row's line affects body rows; headings keep theirs.
                p.drawLine(cell.topRight(), cell.bottomRight());
                if (heading || !rowHideHorzLine(row))
                    p.drawLine(cell.bottomLeft(), cell.bottomRight());
            }
        }
    };

    // Body rows start below the headings and run until the viewport is full, so the last one may
    // be cut by its edge.
    int y = m_fixedRows * rowPx;
    for (int row = topRow(); row <= m_rows && y < viewport()->height(); ++row, y += rowPx)
        paintRow(row, y, false);
    // Lower heading rows first: a cell merged down from a row above then
    // paints over their background instead of being cut by it.
    for (int row = qMin(m_fixedRows, m_rows); row >= 1; --row)
        paintRow(row, (row - 1) * rowPx, true);
}

void LedgerGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new size changes both the number of visible rows and the room for columns, and with them
    // the scroll ranges.
    updateScrollBars();
}

// The distances are ignored: the bars count in different units and the headings and frozen columns
// stay put, so everything is painted anew from the bars' values.
void LedgerGrid::scrollContentsBy(int, int) { viewport()->update(); }

void LedgerGrid::keyPressEvent(QKeyEvent* event) {
    // Emitted before the grid acts on the key, so a handler still sees the old current row.
    Q_EMIT keyPressed(event->key(), int(event->modifiers()));
    const int first = m_fixedRows + 1;
    switch (event->key()) {
    case Qt::Key_Up: setCurrentRow(qMax(first, m_currentRow - 1)); break;
    // Running past the end needs no check here, as setCurrentRow() bounds the row.
    case Qt::Key_Down: setCurrentRow(m_currentRow + 1); break;
    case Qt::Key_PageUp: setCurrentRow(qMax(first, m_currentRow - visibleBodyRows())); break;
    case Qt::Key_PageDown: setCurrentRow(m_currentRow + visibleBodyRows()); break;
    case Qt::Key_Home: setCurrentRow(first); break;
    case Qt::Key_End: setCurrentRow(m_rows); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_currentRow > m_fixedRows)
            Q_EMIT rowDoubleClicked(m_currentRow);
        break;
    default:
        // Keys the grid has no use for go on to the base class.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
}

void LedgerGrid::mousePressEvent(QMouseEvent* event) {
    const int row = rowAtY(int(event->position().y()));
    if (row > m_fixedRows)
        setCurrentRow(row);
}

void LedgerGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = rowAtY(int(event->position().y()));
    if (row > m_fixedRows) {
        // The row is made current first, so a handler of the double click finds it selected. If
        // the press before it already did so, rowChanged is not emitted again.
        setCurrentRow(row);
        Q_EMIT rowDoubleClicked(row);
    }
}

}  // namespace qb
