// The edit commands: insert and delete (rows, columns or a block's cells),
// cut, copy, paste and clear.  The sheet's own formulas follow the cells
// they read; a reference to a deleted cell becomes "#无效引用".
#include "platform/spreadsheet/sheet.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace qb::spreadsheet {

namespace {

// The one block that copy and cut fill and paste reads. The cells are full copies, so later edits
// of the source don't reach them, and cell (i, j) of the block sits at i * cols + j. The origin is
// the block's top left cell, from which paste works out how far the formulas have travelled. Rows
// or cols of 0 means there is nothing to paste.
struct Clip {
    int rows = 0, cols = 0;
    std::vector<Cell> cells;  // row by row
    int originRow = 0, originCol = 0;
    std::int32_t sheet = 0;   // the handle of the sheet copied from
    bool cut = false;
};

// One clip serves every sheet in the process, so a block copied in one sheet can be pasted in
// another. That is why the clip records the handle of its sheet.
Clip& clipboard() {
    static Clip clip;
    return clip;
}

// Copies what the user sees or sets in a cell, but not `parsed` and `ast`. A moved formula is thus
// parsed afresh, and the recalculation at the end of action finds it by that missing mark. A field
// added to Cell must be added here too, or it is lost on each copy and shift.
Cell contentOf(const Cell& c) {
    Cell out;
    out.formula = c.formula;
    out.value = c.value;
    out.format = c.format;
    out.align = c.align;
    out.locked = c.locked;
    out.name = c.name;
    out.font = c.font;
    out.foreColor = c.foreColor;
    out.backColor = c.backColor;
    out.slash = c.slash;
    return out;
}

// The span a..b of rows or columns once those from `at` to `last` are
// deleted: what stays of it, moved back past the cut; none when all of it
// goes.
std::optional<std::pair<int, int>> spanAfterCut(int a, int b, int at, int last) {
    // An end inside the cut moves to the nearest line that stays. Rows 5..8 with 4..6 deleted
    // become 7..8, which the shift below turns into 4..5. When the whole span is cut, as 4..5 by
    // 3..6, the ends cross (7 and 2) and nothing is left.
    if (a >= at && a <= last)
        a = last + 1;
    if (b >= at && b <= last)
        b = at - 1;
    if (a > b)
        return std::nullopt;
    const int count = last - at + 1;
    // Only a line past the cut moves. With 5..6 deleted, the span 3..8 keeps its start and ends at
    // 6.
    const auto shift = [&](int x) { return x > last ? x - count : x; };
    return std::make_pair(shift(a), shift(b));
}

}  // namespace

// Runs every formula of the sheet through the map, without its leading "=", and puts the sign
// back. It changes only the text, not where the cells are; the callers move those themselves.
void Sheet::moveReferences(const formula::ReferenceMap& map) {
    for (auto& r : m_rows) {
        for (Cell& c : r) {
            if (!c.isFormula())
                continue;
            const QString moved = formula::MoveReferences(c.formula.mid(1), map, formula::ReportDialect());
            // A formula whose text stays the same keeps its parse. One that changed loses it,
            // which also marks it as a seed for the recalculation in action.
            if (u'=' + moved != c.formula) {
                c.formula = u'=' + moved;
                c.parsed = false;
                c.ast.reset();
            }
        }
    }
}

// Puts `count` blank rows before row `at`, counted from 1. With at 3 and count 2, a reference to
// row 3 then reads row 5, while one to row 2 stays.
void Sheet::insertRows(int at, int count) {
    formula::ReferenceMap map;
    map.cell = [at, count](int r, int c) -> std::optional<std::pair<int, int>> {
        return std::make_pair(r >= at ? r + count : r, c);
    };
    moveReferences(map);
    // The new rows start with no stored cells and a height of 0, which stands for the default
    // height. Both lists have to grow together, as they share the row index.
    m_rows.insert(m_rows.begin() + (at - 1), size_t(count), std::vector<Cell>());
    m_rowHeights.insert(m_rowHeights.begin() + (at - 1), size_t(count), 0);
    // Each edge moves by itself: a merge wholly below the insertion moves down, and one that spans
    // it grows. Rows 2..4 with two rows inserted at 3 become 2..6.
    for (MergeRange& m : m_merges) {
        if (m.row1 >= at)
            m.row1 += count;
        if (m.row2 >= at)
            m.row2 += count;
    }
}

// Removes `count` rows from row `at` on. The caller sees to it that at least one row stays.
void Sheet::deleteRows(int at, int count) {
    const int last = at + count - 1;
    formula::ReferenceMap map;
    map.cell = [at, last, count](int r, int c) -> std::optional<std::pair<int, int>> {
        if (r >= at && r <= last)
            return std::nullopt;
        return std::make_pair(r > last ? r - count : r, c);
    };
    // Ranges need their own rule: the cell rule alone would drop an end that lies in the cut,
    // though part of the range is still there.
    map.range = [at, last](int r1, int c1, int r2, int c2) -> std::optional<std::array<int, 4>> {
        const auto rows = spanAfterCut(r1, r2, at, last);
        if (!rows)
            return std::nullopt;
        return std::array<int, 4>{rows->first, c1, rows->second, c2};
    };
    moveReferences(map);
    m_rows.erase(m_rows.begin() + (at - 1), m_rows.begin() + last);
    m_rowHeights.erase(m_rowHeights.begin() + (at - 1), m_rowHeights.begin() + last);
    std::vector<MergeRange> kept;
    for (MergeRange m : m_merges) {
        const auto rows = spanAfterCut(m.row1, m.row2, at, last);
        if (!rows)
            continue;
        std::tie(m.row1, m.row2) = *rows;
        // A merge that has shrunk to a single cell is no merge any more and is dropped, as when
        // rows 2..3 of one column lose row 3.
        if (m.row1 != m.row2 || m.col1 != m.col2)
            kept.push_back(m);
    }
    m_merges = kept;
}

void Sheet::insertCols(int at, int count) {
    formula::ReferenceMap map;
    map.cell = [at, count](int r, int c) -> std::optional<std::pair<int, int>> {
        // A reference pushed past the last column a formula can name has no new place and is given
        // up as if its cell were deleted.
        if (c >= at && c + count > formula::kMaxColumns)
            return std::nullopt;
        return std::make_pair(r, c >= at ? c + count : c);
    };
    moveReferences(map);
    // Rows store cells only as far as they were written. With `at` 4, a row of three stored cells
    // has nothing to move and stays as it is; one of five gets the blanks before its fourth.
    for (auto& r : m_rows)
        if (r.size() >= size_t(at))
            r.insert(r.begin() + (at - 1), size_t(count), Cell{});
    m_cols.insert(m_cols.begin() + (at - 1), size_t(count), Column{});
    m_colCount += count;
    for (MergeRange& m : m_merges) {
        if (m.col1 >= at)
            m.col1 += count;
        if (m.col2 >= at)
            m.col2 += count;
    }
}

void Sheet::deleteCols(int at, int count) {
    const int last = at + count - 1;
    formula::ReferenceMap map;
    map.cell = [at, last, count](int r, int c) -> std::optional<std::pair<int, int>> {
        if (c >= at && c <= last)
            return std::nullopt;
        return std::make_pair(r, c > last ? c - count : c);
    };
    map.range = [at, last](int r1, int c1, int r2, int c2) -> std::optional<std::array<int, 4>> {
        const auto cols = spanAfterCut(c1, c2, at, last);
        if (!cols)
            return std::nullopt;
        return std::array<int, 4>{r1, cols->first, r2, cols->second};
    };
    moveReferences(map);
    // The end of the cut is held to what the row stores: deleting columns 4..7 from a row of five
    // stored cells erases only its fourth and fifth.
    for (auto& r : m_rows)
        if (r.size() >= size_t(at))
            r.erase(r.begin() + (at - 1), r.begin() + std::min(size_t(last), r.size()));
    m_cols.erase(m_cols.begin() + (at - 1), m_cols.begin() + last);
    // The column count is kept by itself, since the rows differ in length and none of them tells
    // it.
    m_colCount -= count;
    std::vector<MergeRange> kept;
    for (MergeRange m : m_merges) {
        const auto cols = spanAfterCut(m.col1, m.col2, at, last);
        if (!cols)
            continue;
        std::tie(m.col1, m.col2) = *cols;
        if (m.row1 != m.row2 || m.col1 != m.col2)
            kept.push_back(m);
    }
    m_merges = kept;
}

// The cells of a block move: down or right to make room (the sheet grows
// by the block), or up or left over it (blanks come in at the far end).
void Sheet::shiftBlock(int row1, int col1, int row2, int col2, int code) {
    const int h = row2 - row1 + 1, w = col2 - col1 + 1;
    const bool vertical = code == SheetAction::InsertDown || code == SheetAction::DeleteUp;
    const bool insert = code == SheetAction::InsertDown || code == SheetAction::InsertRight;
    // The sheet grows before anything moves, so the cells at the far edge have somewhere to go:
    // with 10 rows and a block 2 high, row 10 ends up in row 12. The loops below take their limit
    // from the grown size.
    if (insert) {
        if (vertical)
            setRowCount(rowCount() + h);
        else
            setColCount(m_colCount + w);
    }
    // Merges in the moving area are undone: they would be cut by the move.
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [&](const MergeRange& m) {
                                      // For a vertical move these are the merges that share a
                                      // column with the block and reach its first row or lie below
                                      // it. Merges wholly above it, or in other columns, stay. A
                                      // sideways move tests the same with rows and columns
                                      // exchanged.
                                      return vertical ? (m.col2 >= col1 && m.col1 <= col2 && m.row2 >= row1)
                                                      : (m.row2 >= row1 && m.row1 <= row2 && m.col2 >= col1);
                                  }),
                   m_merges.end());
    formula::ReferenceMap map;
    map.cell = [=](int r, int c) -> std::optional<std::pair<int, int>> {
        // Only the strip from the block to the sheet's edge moves. Deleting rows 3..4 upward sends
        // a reference to row 7 to row 5, and one to row 3 or 4 has no target left.
        if (vertical && c >= col1 && c <= col2 && r >= row1) {
            if (insert)
                return std::make_pair(r + h, c);
            if (r <= row2)
                return std::nullopt;
            return std::make_pair(r - h, c);
        }
        if (!vertical && r >= row1 && r <= row2 && c >= col1) {
            if (insert)
                return std::make_pair(r, c + w);
            if (c <= col2)
                return std::nullopt;
            return std::make_pair(r, c - w);
        }
        return std::make_pair(r, c);
    };
    moveReferences(map);
    if (vertical) {
        const int n = rowCount();
        for (int c = col1; c <= col2; ++c) {
            if (insert) {
                // Goes from the bottom up so that each cell is read before it is overwritten; from
                // the top down, the first rows would be repeated all the way. The block itself is
                // blanked afterwards, once its cells have been copied on.
                for (int r = n; r >= row1 + h; --r)
                    putCell(r, c, contentOf(cell(r - h, c)));
                for (int r = row1; r <= row2; ++r)
                    putCell(r, c, Cell{});
            } else {
                // Moving up needs the opposite order, from the top down. The last h rows then have
                // nothing below them to take over and are blanked: rows 9 and 10 of 10 for a block
                // 2 high.
                for (int r = row1; r + h <= n; ++r)
                    putCell(r, c, contentOf(cell(r + h, c)));
                for (int r = std::max(row1, n - h + 1); r <= n; ++r)
                    putCell(r, c, Cell{});
            }
        }
    } else {
        // The same two moves along the columns: from the right edge inward to make room, from the
        // left to close up.
        const int n = m_colCount;
        for (int r = row1; r <= row2; ++r) {
            if (insert) {
                for (int c = n; c >= col1 + w; --c)
                    putCell(r, c, contentOf(cell(r, c - w)));
                for (int c = col1; c <= col2; ++c)
                    putCell(r, c, Cell{});
            } else {
                for (int c = col1; c + w <= n; ++c)
                    putCell(r, c, contentOf(cell(r, c + w)));
                for (int c = std::max(col1, n - w + 1); c <= n; ++c)
                    putCell(r, c, Cell{});
            }
        }
    }
}

bool Sheet::paste() {
    Clip& clip = clipboard();
    if (clip.rows == 0 || clip.cols == 0)
        return false;
    // The block may have been drawn from any corner, so the smaller row and column give the top
    // left cell.
    const int top = std::min(m_row, m_rowEnd), left = std::min(m_col, m_colEnd);
    // Paste doesn't enlarge the sheet. A block that would run over the edge is refused here,
    // before any cell is touched.
    if (top + clip.rows - 1 > rowCount() || left + clip.cols - 1 > m_colCount)
        return false;
    // The distance from the old place to the new one: a block copied from row 2, column 2 and
    // pasted at row 5, column 4 gives 3 and 2.
    const int dr = top - clip.originRow, dc = left - clip.originCol;
    // A cut block moves only within its own sheet. In another sheet it is pasted as a copy and the
    // source keeps its cells.
    const bool move = clip.cut && clip.sheet == m_handle;
    if (move) {
        // The cut cells leave their place, and the formulas that read them
        // follow them to the new one.
        const int r1 = clip.originRow, c1 = clip.originCol;
        const int r2 = r1 + clip.rows - 1, c2 = c1 + clip.cols - 1;
        // The old place is emptied before the new one is written. When the two overlap, the other
        // order would wipe cells just pasted.
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c)
                putCell(r, c, Cell{});
        formula::ReferenceMap map;
        map.cell = [=](int r, int c) -> std::optional<std::pair<int, int>> {
            if (r >= r1 && r <= r2 && c >= c1 && c <= c2)
                return std::make_pair(r + dr, c + dc);
            return std::make_pair(r, c);
        };
        moveReferences(map);
    }
    for (int i = 0; i < clip.rows; ++i) {
        for (int j = 0; j < clip.cols; ++j) {
            Cell c = contentOf(clip.cells[size_t(i * clip.cols + j)]);
            // A copied formula has its references shifted by the paste distance; a moved one is
            // put down with the text it was cut with.
            if (c.isFormula() && !move)
                c.formula = u'=' + formula::ShiftReferences(c.formula.mid(1), dr, dc, formula::ReportDialect());
            putCell(top + i, left + j, std::move(c));
        }
    }
    // A move happens once: the emptied clip makes the next paste return false.
    if (move)
        clip = Clip{};
    // The pasted cells become the current block, which action then reads for its recalculation.
    setBlock(top, left, top + clip.rows - 1 < top ? top : top + clip.rows - 1,
             left + clip.cols - 1 < left ? left : left + clip.cols - 1);
    return true;
}

// Runs one edit command on the current block. It returns false when the command is unknown or
// refused, and the sheet is then as it was. Copy and cut return early, since they only fill the
// clip; a cut changes the sheet when it is pasted. The other commands go on to the shared end,
// which marks the sheet modified, recalculates and reports the change.
bool Sheet::action(int code) {
    const MergeRange b = selection();
    switch (code) {
    case SheetAction::Copy:
    case SheetAction::Cut: {
        Clip clip;
        clip.rows = b.row2 - b.row1 + 1;
        clip.cols = b.col2 - b.col1 + 1;
        clip.originRow = b.row1;
        clip.originCol = b.col1;
        clip.sheet = m_handle;
        clip.cut = code == SheetAction::Cut;
        for (int r = b.row1; r <= b.row2; ++r)
            for (int c = b.col1; c <= b.col2; ++c)
                clip.cells.push_back(contentOf(cell(r, c)));
        clipboard() = std::move(clip);
        return true;
    }
    case SheetAction::Paste:
        if (!paste())
            return false;
        break;
    case SheetAction::ClearBlock:
        // Stops at the last stored cell of each row, as asking cellRef for one beyond it would
        // make the row longer. Only formula and value go; format, font, colours, lock and name
        // stay.
        for (int r = b.row1; r <= b.row2; ++r)
            for (int c = b.col1; c <= std::min(b.col2, storedCols(r)); ++c) {
                Cell& cell = cellRef(r, c);
                cell.formula.clear();
                cell.value = formula::FValue::empty();
                cell.parsed = false;
                cell.ast.reset();
            }
        break;
    case SheetAction::InsertDown:
    case SheetAction::DeleteUp:
    case SheetAction::InsertRight:
    case SheetAction::DeleteLeft: {
        // A block as wide or as high as the sheet moves as real rows or columns, so heights,
        // widths and merges go along. With the whole sheet selected both are true, and the command
        // decides which one counts.
        const bool wholeRows = b.col1 == 1 && b.col2 == m_colCount;
        const bool wholeCols = b.row1 == 1 && b.row2 == rowCount();
        if ((code == SheetAction::InsertDown || code == SheetAction::DeleteUp) && wholeRows) {
            if (code == SheetAction::InsertDown)
                insertRows(b.row1, b.row2 - b.row1 + 1);
            else if (b.row2 - b.row1 + 1 < rowCount())
                deleteRows(b.row1, b.row2 - b.row1 + 1);
            else
                return false;
        } else if ((code == SheetAction::InsertRight || code == SheetAction::DeleteLeft) && wholeCols) {
            if (code == SheetAction::InsertRight) {
                // Checked before the insertion, since the sheet must not become wider than a
                // formula can address.
                if (m_colCount + (b.col2 - b.col1 + 1) > formula::kMaxColumns)
                    return false;
                insertCols(b.col1, b.col2 - b.col1 + 1);
            } else if (b.col2 - b.col1 + 1 < m_colCount) {
                deleteCols(b.col1, b.col2 - b.col1 + 1);
            } else {
                return false;
            }
        } else {
            if (code == SheetAction::InsertRight && m_colCount + (b.col2 - b.col1 + 1) > formula::kMaxColumns)
                return false;
            // A smaller block moves only the cells in its own rows or columns.
            shiftBlock(b.row1, b.col1, b.row2, b.col2, code);
        }
        // After a deletion the active cell, the end of the block or the heading rows may lie past
        // the new edge. They are pulled in before selection() is read again below.
        m_row = std::min(m_row, rowCount());
        m_rowEnd = std::min(m_rowEnd, rowCount());
        m_col = std::min(m_col, m_colCount);
        m_colEnd = std::min(m_colEnd, m_colCount);
        m_headerRows = std::min(m_headerRows, rowCount());
        break;
    }
    default:
        return false;
    }
    m_modified = true;
    if (m_calcMode == 1) {
        // The rewritten formulas and the cells now in the block, with what
        // reads them.
        std::vector<std::pair<int, int>> seeds;
        // Formulas without a parse are those whose text was rewritten or that were moved through
        // contentOf. One inside the block is added again by the next loop.
        for (int r = 1; r <= rowCount(); ++r)
            for (int c = 1; c <= storedCols(r); ++c)
                if (cellRef(r, c).isFormula() && !cellRef(r, c).parsed)
                    seeds.push_back({r, c});
        const MergeRange now = selection();
        for (int r = now.row1; r <= now.row2; ++r)
            for (int c = now.col1; c <= now.col2; ++c)
                seeds.push_back({r, c});
        calculateChanged(seeds);
    }
    changed();
    return true;
}

}  // namespace qb::spreadsheet
