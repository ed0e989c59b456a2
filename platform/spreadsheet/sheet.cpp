#include "platform/spreadsheet/sheet.h"

#include "platform/text/vb_format.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <unordered_map>

namespace qb::spreadsheet {

namespace {

std::unordered_map<std::int32_t, Sheet*>& registry() {
    static std::unordered_map<std::int32_t, Sheet*> sheets;
    return sheets;
}

std::int32_t nextHandle() {
    static std::int32_t next = 0;
    return ++next;
}

const Cell& emptyCell() {
    static const Cell cell;
    return cell;
}

}  // namespace

Sheet::Sheet() : m_handle(nextHandle()) {
    registry()[m_handle] = this;
    setColCount(15);
    setRowCount(25);
    m_modified = false;  // a new sheet holds nothing to save
}

Sheet::~Sheet() {
    registry().erase(m_handle);
}

Sheet* Sheet::fromHandle(std::int32_t handle) {
    const auto it = registry().find(handle);
    return it == registry().end() ? nullptr : it->second;
}

void Sheet::changed() {
    if (onChanged)
        onChanged();
}

void Sheet::setEditFlags(int flags) {
    m_editFlags = flags;
    changed();
}

// ------------------------------------------------------------ shape

void Sheet::setRowCount(int rows) {
    rows = std::clamp(rows, 1, formula::kMaxRows);
    if (rows == rowCount())
        return;
    m_rows.resize(size_t(rows));
    m_rowHeights.resize(size_t(rows), 0);
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [rows](const MergeRange& m) { return m.row2 > rows; }),
                   m_merges.end());
    m_row = std::min(m_row, rows);
    m_rowEnd = std::min(m_rowEnd, rows);
    m_headerRows = std::min(m_headerRows, rows);
    m_modified = true;
    changed();
}

void Sheet::setColCount(int cols) {
    cols = std::clamp(cols, 1, formula::kMaxColumns);
    if (cols == m_colCount)
        return;
    m_colCount = cols;
    for (auto& r : m_rows)
        if (r.size() > size_t(cols))
            r.resize(size_t(cols));
    m_cols.resize(size_t(cols));
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [cols](const MergeRange& m) { return m.col2 > cols; }),
                   m_merges.end());
    m_col = std::min(m_col, cols);
    m_colEnd = std::min(m_colEnd, cols);
    m_modified = true;
    changed();
}

void Sheet::setHeaderRowCount(int rows) {
    m_headerRows = std::clamp(rows, 0, rowCount());
    m_modified = true;
    changed();
}

int Sheet::rowHeight(int row) const {
    if (row < 1 || row > rowCount())
        return kDefaultRowHeight;
    const int h = m_rowHeights[size_t(row - 1)];
    return h > 0 ? h : kDefaultRowHeight;
}

void Sheet::setRowHeight(int row, int twips) {
    if (row < 1 || row > rowCount())
        return;
    m_rowHeights[size_t(row - 1)] = std::max(0, twips);
    m_modified = true;
    changed();
}

int Sheet::colWidth(int col) const {
    if (col < 1 || col > m_colCount)
        return kDefaultColWidth;
    const int w = m_cols[size_t(col - 1)].width;
    return w > 0 ? w : kDefaultColWidth;
}

void Sheet::setColWidth(int col, int twips) {
    if (col < 1 || col > m_colCount)
        return;
    m_cols[size_t(col - 1)].width = std::max(0, twips);
    m_modified = true;
    changed();
}

bool Sheet::colHidden(int col) const {
    return col >= 1 && col <= m_colCount && m_cols[size_t(col - 1)].hidden;
}

void Sheet::setColHidden(int col, bool hidden) {
    if (col < 1 || col > m_colCount)
        return;
    m_cols[size_t(col - 1)].hidden = hidden;
    m_modified = true;
    changed();
}

bool Sheet::colOverflowMark(int col) const {
    return col >= 1 && col <= m_colCount && m_cols[size_t(col - 1)].overflowMark;
}

void Sheet::setColOverflowMark(int col, bool on) {
    if (col < 1 || col > m_colCount)
        return;
    m_cols[size_t(col - 1)].overflowMark = on;
    changed();
}

// ------------------------------------------------------------ selection

void Sheet::setActiveCell(int row, int col) {
    m_row = m_rowEnd = std::clamp(row, 1, rowCount());
    m_col = m_colEnd = std::clamp(col, 1, m_colCount);
    changed();
}

void Sheet::setBlock(int row, int col, int rowEnd, int colEnd) {
    m_row = std::clamp(row, 1, rowCount());
    m_col = std::clamp(col, 1, m_colCount);
    m_rowEnd = std::clamp(rowEnd, 1, rowCount());
    m_colEnd = std::clamp(colEnd, 1, m_colCount);
    changed();
}

MergeRange Sheet::selection() const {
    return {std::min(m_row, m_rowEnd), std::min(m_col, m_colEnd), std::max(m_row, m_rowEnd),
            std::max(m_col, m_colEnd)};
}

// ------------------------------------------------------------ cells

const Cell& Sheet::cell(int row, int col) const {
    if (!validCell(row, col))
        return emptyCell();
    const std::vector<Cell>& cells = m_rows[size_t(row - 1)];
    return size_t(col) <= cells.size() ? cells[size_t(col - 1)] : emptyCell();
}

Cell& Sheet::cellRef(int row, int col) {
    std::vector<Cell>& cells = m_rows[size_t(row - 1)];
    if (cells.size() < size_t(col))
        cells.resize(size_t(col));
    return cells[size_t(col - 1)];
}

Cell* Sheet::storedCell(int row, int col) {
    if (!validCell(row, col))
        return nullptr;
    std::vector<Cell>& cells = m_rows[size_t(row - 1)];
    return size_t(col) <= cells.size() ? &cells[size_t(col - 1)] : nullptr;
}

void Sheet::putCell(int row, int col, Cell&& value) {
    if (Cell* stored = storedCell(row, col))
        *stored = std::move(value);
    else if (!value.isDefault())
        cellRef(row, col) = std::move(value);
}

void Sheet::setCellFormat(int row, int col, const QString& format) {
    if (!validCell(row, col))
        return;
    cellRef(row, col).format = format;
    m_modified = true;
    changed();
}

void Sheet::setCellAlign(int row, int col, int align) {
    if (!validCell(row, col))
        return;
    cellRef(row, col).align = align;
    m_modified = true;
    changed();
}

void Sheet::setCellLocked(int row, int col, bool locked) {
    if (!validCell(row, col))
        return;
    cellRef(row, col).locked = locked;
    m_modified = true;
    changed();
}

void Sheet::setCellName(int row, int col, const QString& name) {
    if (!validCell(row, col))
        return;
    cellRef(row, col).name = name;
    m_modified = true;
}

void Sheet::setCellFont(int row, int col, const CellFont& font) {
    if (!validCell(row, col))
        return;
    cellRef(row, col).font = font;
    m_modified = true;
    changed();
}

void Sheet::setCellForeColor(int row, int col, std::int32_t color) {
    if (!validCell(row, col))
        return;
    cellRef(row, col).foreColor = color;
    m_modified = true;
    changed();
}

void Sheet::setCellBackColor(int row, int col, std::int32_t color) {
    if (!validCell(row, col))
        return;
    cellRef(row, col).backColor = color;
    m_modified = true;
    changed();
}

void Sheet::setCellSlash(int row, int col, int slash) {
    if (!validCell(row, col))
        return;
    cellRef(row, col).slash = slash & (SlashLine::Down | SlashLine::Up);
    m_modified = true;
    changed();
}

void Sheet::deleteSlashLines(int row1, int col1, int row2, int col2) {
    for (int r = std::max(1, row1); r <= std::min(row2, rowCount()); ++r)
        for (int c = std::max(1, col1); c <= std::min(col2, storedCols(r)); ++c)
            cellRef(r, c).slash = 0;
    m_modified = true;
    changed();
}

QString Sheet::cellText(int row, int col) const {
    const Cell& c = cell(row, col);
    switch (c.value.kind) {
    case formula::FValue::Kind::Empty:
        return QString();
    case formula::FValue::Kind::Text:
    case formula::FValue::Kind::Error:
        return c.value.text;
    case formula::FValue::Kind::Number:
        break;
    }
    if (c.format.isEmpty())
        return formula::NumberText(c.value.number);
    QString text;
    if (m_handler && m_handler->formatNumber(const_cast<Sheet&>(*this), c.value.number, c.format, text))
        return text;
    return VbFormat(c.value.number, c.format);
}

QString Sheet::displayText(int row, int col) const {
    const Cell& c = cell(row, col);
    if (m_displayMode == 1 && c.isFormula())
        return c.formula;
    return cellText(row, col);
}

// ------------------------------------------------------------ merges

std::optional<MergeRange> Sheet::mergeAt(int row, int col) const {
    for (const MergeRange& m : m_merges)
        if (m.contains(row, col))
            return m;
    return std::nullopt;
}

bool Sheet::isMerged(int row, int col) const {
    return mergeAt(row, col).has_value();
}

void Sheet::mergeCells(int row1, int col1, int row2, int col2) {
    MergeRange m{std::max(1, std::min(row1, row2)), std::max(1, std::min(col1, col2)),
                 std::min(rowCount(), std::max(row1, row2)), std::min(m_colCount, std::max(col1, col2))};
    if (m.row1 > m.row2 || m.col1 > m.col2)
        return;
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [&m](const MergeRange& o) {
                                      return o.row1 <= m.row2 && o.row2 >= m.row1 && o.col1 <= m.col2 &&
                                             o.col2 >= m.col1;
                                  }),
                   m_merges.end());
    if (m.row1 != m.row2 || m.col1 != m.col2)
        m_merges.push_back(m);
    m_modified = true;
    changed();
}

void Sheet::mergeCells(const std::vector<MergeRange>& blocks) {
    // The merges standing so far (disjoint: each new one undoes those it
    // overlaps) are filed in a grid of 16 x 16 cells, so that a new block
    // looks only at its own part of the sheet.  A merge over more than 1,024
    // squares of the grid is kept in a list of its own instead: few such
    // merges fit on a sheet side by side.  Undone merges leave the grid
    // when a later block meets them.
    constexpr int kSide = 16;
    constexpr std::size_t kLargeSquares = 1024;
    const int gridCols = (m_colCount + kSide - 1) / kSide;
    std::vector<std::vector<std::uint32_t>> grid(std::size_t((rowCount() + kSide - 1) / kSide) * std::size_t(gridCols));
    std::vector<MergeRange> all;
    std::vector<char> standing, large;
    std::vector<std::uint32_t> largeIds, smallIds;
    std::size_t smallStanding = 0;

    const auto squares = [](const MergeRange& m) {
        return std::size_t((m.row2 - 1) / kSide - (m.row1 - 1) / kSide + 1) *
               std::size_t((m.col2 - 1) / kSide - (m.col1 - 1) / kSide + 1);
    };
    const auto eachSquare = [&](const MergeRange& m, const auto& visit) {
        for (int r = (m.row1 - 1) / kSide; r <= (m.row2 - 1) / kSide; ++r)
            for (int c = (m.col1 - 1) / kSide; c <= (m.col2 - 1) / kSide; ++c)
                visit(grid[std::size_t(r) * std::size_t(gridCols) + std::size_t(c)]);
    };
    const auto file = [&](const MergeRange& m) {
        const auto id = std::uint32_t(all.size());
        all.push_back(m);
        standing.push_back(1);
        const bool isLarge = squares(m) > kLargeSquares;
        large.push_back(isLarge ? 1 : 0);
        if (isLarge) {
            largeIds.push_back(id);
            return;
        }
        smallIds.push_back(id);
        ++smallStanding;
        eachSquare(m, [id](std::vector<std::uint32_t>& square) { square.push_back(id); });
    };
    // Drops from `ids` what is undone, undoing what `m` overlaps.
    const auto undoOverlapped = [&](std::vector<std::uint32_t>& ids, const MergeRange& m) {
        std::erase_if(ids, [&](std::uint32_t id) {
            if (!standing[id])
                return true;
            const MergeRange& o = all[id];
            if (o.row1 > m.row2 || o.row2 < m.row1 || o.col1 > m.col2 || o.col2 < m.col1)
                return false;
            standing[id] = 0;
            if (!large[id])
                --smallStanding;
            return true;
        });
    };

    for (const MergeRange& m : m_merges)
        file(m);
    for (const MergeRange& b : blocks) {
        const MergeRange m{std::max(1, std::min(b.row1, b.row2)), std::max(1, std::min(b.col1, b.col2)),
                           std::min(rowCount(), std::max(b.row1, b.row2)),
                           std::min(m_colCount, std::max(b.col1, b.col2))};
        if (m.row1 > m.row2 || m.col1 > m.col2)
            continue;
        undoOverlapped(largeIds, m);
        if (squares(m) <= smallStanding)
            eachSquare(m, [&](std::vector<std::uint32_t>& square) { undoOverlapped(square, m); });
        else
            undoOverlapped(smallIds, m);
        if (m.row1 != m.row2 || m.col1 != m.col2)
            file(m);
    }
    m_merges.clear();
    for (std::size_t id = 0; id < all.size(); ++id)
        if (standing[id])
            m_merges.push_back(all[id]);
    m_modified = true;
    changed();
}

void Sheet::unmergeCell(int row, int col) {
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [row, col](const MergeRange& m) { return m.contains(row, col); }),
                   m_merges.end());
    m_modified = true;
    changed();
}

void Sheet::unmergeAll() {
    m_merges.clear();
    m_modified = true;
    changed();
}

// ------------------------------------------------------------ page

PageLine Sheet::pageLine(int index) const {
    if (index < 1 || index > 8)
        return {};
    return m_lines[index - 1];
}

void Sheet::setPageLine(int index, const PageLine& line) {
    if (index < 1 || index > 8)
        return;
    m_lines[index - 1] = line;
    m_modified = true;
}

void Sheet::setHeaderFooterText(int index, const QString& text) {
    if (index < 1 || index > 8)
        return;
    m_lines[index - 1].text = text;
    m_modified = true;
}

void Sheet::setHeaderFooterFontName(int index, const QString& name) {
    if (index < 1 || index > 8)
        return;
    m_lines[index - 1].font.name = name;
    m_modified = true;
}

void Sheet::setHeaderFooterFontSize(int index, double size) {
    if (index < 1 || index > 8)
        return;
    m_lines[index - 1].font.size = size;
    m_modified = true;
}

void Sheet::setMargins(int left, int right, int top, int bottom) {
    m_margins[0] = std::max(0, left);
    m_margins[1] = std::max(0, right);
    m_margins[2] = std::max(0, top);
    m_margins[3] = std::max(0, bottom);
    m_modified = true;
}

// ------------------------------------------------------------ commands

void Sheet::clear(int mode) {
    if (mode != 3)
        return;
    for (auto& r : m_rows)
        r.clear();
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), 0);
    std::fill(m_cols.begin(), m_cols.end(), Column{});
    m_merges.clear();
    for (PageLine& l : m_lines)
        l = PageLine{};
    m_name.clear();
    m_reportId = 0;
    m_lastCalcTime.clear();
    m_headerRows = 0;
    m_margins[0] = m_margins[1] = 190;
    m_margins[2] = m_margins[3] = 250;
    m_wholeTextLine = false;
    m_gridLines = true;
    m_printerData.clear();
    m_row = m_col = m_rowEnd = m_colEnd = 1;
    m_modified = false;
    changed();
}

bool Sheet::saveFile(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = image();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool Sheet::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return loadImage(file.readAll());
}

bool Sheet::sameContent(const Sheet& o) const {
    if (m_name != o.m_name || m_colCount != o.m_colCount || rowCount() != o.rowCount() ||
        m_headerRows != o.m_headerRows || m_rowHeights != o.m_rowHeights || !(m_cols == o.m_cols) ||
        m_merges != o.m_merges || m_lastCalcTime != o.m_lastCalcTime || m_wholeTextLine != o.m_wholeTextLine ||
        m_gridLines != o.m_gridLines || m_printerData != o.m_printerData || m_editFlags != o.m_editFlags ||
        m_newSheetSetting != o.m_newSheetSetting || !std::equal(std::begin(m_margins), std::end(m_margins), o.m_margins))
        return false;
    for (int i = 0; i < 8; ++i)
        if (!(m_lines[i] == o.m_lines[i]))
            return false;
    for (int r = 1; r <= rowCount(); ++r)
        for (int c = 1; c <= std::max(storedCols(r), o.storedCols(r)); ++c)
            if (!cell(r, c).sameContent(o.cell(r, c)))
                return false;
    return true;
}

}  // namespace qb::spreadsheet
