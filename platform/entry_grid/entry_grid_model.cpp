/*
 * Holds the grid's cells in a map from row number to a vector of cells and serves them to Qt
 * views, which count from 0, by adding 1 to each index. A row enters the map when it is written
 * or, with a row request set, when a read first reaches it; an absent row reads as empty text with
 * its columns' attributes. Type, lock, mark, length and colors are looked up on the cell first and
 * on the column after that. Reads can therefore run the owner's callback and fill the map, even
 * from const methods. Structural changes go through Qt's begin/end calls so that attached views
 * stay in step.
 */
#include "platform/entry_grid/entry_grid_model.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>

namespace qb {

EntryGridModel::EntryGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Growing adds no map entries, so new rows stay unstored until read or written. Shrinking drops
// every stored row above the new count: from 8 to 5 it removes model rows 5 to 7, which are keys 6
// to 8.
void EntryGridModel::setRows(int rows) {
    rows = qMax(0, rows);
    if (rows == m_rows)
        return;
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
        return;
    }
    beginRemoveRows({}, rows, m_rows - 1);
    m_cells.erase(m_cells.upper_bound(rows), m_cells.end());
    m_rows = rows;
    endRemoveRows();
}

void EntryGridModel::setCols(int cols) {
    cols = qMax(0, cols);
    if (cols == this->cols())
        return;
    beginResetModel();
    m_columns.resize(std::size_t(cols));
    // Every stored row must keep exactly cols() cells, because cell() and forBlock index the
    // vectors without a size check.
    for (auto& [row, cells] : m_cells)
        cells.resize(std::size_t(cols));
    endResetModel();
}

// Ends in a reload, so texts and cell attributes set earlier are dropped; set the request before
// filling cells by hand.
void EntryGridModel::setRowRequest(RowRequest request, int blockRows) {
    m_request = std::move(request);
    m_blockRows = qMax(1, blockRows);
    reloadRows();
}

// The row count and the columns survive; only stored rows go, along with their own locks, marks
// and colors. With a request set, the next read of a row asks for it again.
void EntryGridModel::reloadRows() {
    beginResetModel();
    m_cells.clear();
    endResetModel();
}

const EntryColumn& EntryGridModel::column(int col) const {
    static const EntryColumn none;
    return col >= 1 && col <= cols() ? m_columns[std::size_t(col - 1)] : none;
}

// A column out of range yields a scratch object that is reset on each such call, so writes to it
// vanish and callers need no range check.
EntryColumn& EntryGridModel::columnRef(int col) {
    static EntryColumn scratch;
    if (col >= 1 && col <= cols())
        return m_columns[std::size_t(col - 1)];
    scratch = EntryColumn{};
    return scratch;
}

void EntryGridModel::columnChanged(int col) {
    if (col < 1 || col > cols())
        return;
    Q_EMIT headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    changed(1, col, m_rows, col);
}

// Asks the owner for a block that starts at the missing row itself, not at a multiple of the block
// size. With 100 rows and blocks of 64, a read of row 65 asks for 36 rows.
void EntryGridModel::ensureLoaded(int row) const {
    if (!m_request || m_inRequest || row < 1 || row > m_rows || m_cells.count(row))
        return;
    const int count = qMin(m_blockRows, m_rows - row + 1);
    // While the flag is set, cell writes from the callback neither start another request nor emit
    // dataChanged, which matters because the request runs in the middle of a read.
    m_inRequest = true;
    ++m_requestCount;
    bool atEnd = false;
    // Rows the owner leaves out still count as loaded (empty), so a short
    // answer is not asked for again on every paint.
    const int loaded =
        const_cast<EntryGridModel*>(this)->m_request(row, count, atEnd);
    // try_emplace leaves the rows the callback has filled untouched and adds blank ones for the
    // others.
    for (int r = row; r < row + count; ++r)
        m_cells.try_emplace(r, std::vector<EntryCell>(m_columns.size()));
    m_inRequest = false;
    // If the block from row 65 returns 10 rows and reports the end, the count becomes 65 + 10 - 1
    // = 74.
    if (atEnd && row + qMax(0, loaded) - 1 < m_rows) {
        // The data ended before the row count: shrink once painting is over.
        m_shrinkTo = row + qMax(0, loaded) - 1;
        // Removing rows inside a read would change the model under the view that is reading it.
        // Having the model as context cancels the call if the model is destroyed first, and
        // resetting m_shrinkTo to -1 makes further queued calls do nothing.
        QTimer::singleShot(0, const_cast<EntryGridModel*>(this), [this] {
            if (m_shrinkTo >= 0)
                const_cast<EntryGridModel*>(this)->setRows(m_shrinkTo);
            m_shrinkTo = -1;
        });
    }
}

// Null means out of range or not stored, and callers then fall back to the column. The pointer is
// only good until rows are removed, reloaded or resized.
const EntryCell* EntryGridModel::cell(int row, int col) const {
    if (row < 1 || row > m_rows || col < 1 || col > cols())
        return nullptr;
    ensureLoaded(row);
    auto it = m_cells.find(row);
    if (it == m_cells.end())
        return nullptr;
    return &it->second[std::size_t(col - 1)];
}

EntryCell* EntryGridModel::cellForWrite(int row, int col) {
    if (row < 1 || row > m_rows || col < 1 || col > cols())
        return nullptr;
    ensureLoaded(row);
    auto& cells = m_cells[row];
    // operator[] may just have created the row with an empty vector, so it is sized before it is
    // indexed.
    cells.resize(m_columns.size());
    return &cells[std::size_t(col - 1)];
}

// Clamps the block to the grid, so callers may pass m_rows or cols() as they are. On an empty grid
// it emits nothing, since there is no valid index to name.
void EntryGridModel::changed(int row1, int col1, int row2, int col2) {
    if (m_inRequest || m_rows == 0 || cols() == 0)
        return;
    row1 = qBound(1, row1, m_rows);
    row2 = qBound(1, row2, m_rows);
    col1 = qBound(1, col1, cols());
    col2 = qBound(1, col2, cols());
    Q_EMIT dataChanged(index(row1 - 1, col1 - 1), index(row2 - 1, col2 - 1));
}

QString EntryGridModel::text(int row, int col) const {
    if (row == 0)
        return column(col).heading;
    const EntryCell* c = cell(row, col);
    return c ? c->text : QString();
}

// Locks, types and lengths are not checked here; they restrict the user's editing, not the
// program's writes. An equal text emits no signal.
void EntryGridModel::setText(int row, int col, const QString& text) {
    if (row == 0) {
        if (col >= 1 && col <= cols()) {
            columnRef(col).heading = text;
            Q_EMIT headerDataChanged(Qt::Horizontal, col - 1, col - 1);
        }
        return;
    }
    if (EntryCell* c = cellForWrite(row, col); c && c->text != text) {
        c->text = text;
        changed(row, col, row, col);
    }
}

// Commas are dropped wherever they stand, so "1,234.5" gives 1234.5. Blank text and a lone "-" or
// "." count as 0, while other unreadable text and non-finite values give nullopt.
std::optional<double> EntryGridModel::readNumber(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("."))
        return 0.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Unreadable text also gives 0, so a caller that must tell it from a real zero has to use
// readNumber.
double EntryGridModel::value(int row, int col) const {
    return readNumber(text(row, col)).value_or(0.0);
}

QString EntryGridModel::formatNumber(double value, int decimals, bool separator) {
    QLocale c = QLocale::c();
    if (!separator)
        c.setNumberOptions(QLocale::OmitGroupSeparator);
    else
        c.setNumberOptions({});
    return c.toString(value, 'f', qBound(0, decimals, 10));
}

// Blank number cells stay blank instead of showing a zero, and text that is not a number is shown
// as typed.
QString EntryGridModel::displayText(int row, int col) const {
    const QString raw = text(row, col);
    if (row == 0 || cellType(row, col) != EntryCellType::Number || raw.trimmed().isEmpty())
        return raw;
    const auto number = readNumber(raw);
    if (!number)
        return raw;
    const EntryColumn& column = this->column(col);
    return formatNumber(*number, column.decimals, column.separator);
}

EntryCellType EntryGridModel::cellType(int row, int col) const {
    const EntryCell* c = row >= 1 ? cell(row, col) : nullptr;
    return c && c->type ? *c->type : column(col).type;
}

bool EntryGridModel::locked(int row, int col) const {
    const EntryCell* c = row >= 1 ? cell(row, col) : nullptr;
    return c && c->locked ? *c->locked : column(col).locked;
}

int EntryGridModel::mark(int row, int col) const {
    const EntryCell* c = row >= 1 ? cell(row, col) : nullptr;
    return c && c->mark ? *c->mark : column(col).mark;
}

// A cell's -1 means "use the column's"; 0 is a value of its own and overrides the column.
int EntryGridModel::maxLength(int row, int col) const {
    const EntryCell* c = row >= 1 ? cell(row, col) : nullptr;
    return c && c->maxLength >= 0 ? c->maxLength : column(col).maxLength;
}

// The cell's own color wins over the mark's color, and that over the column's. The mark may itself
// come from the column, and a mark without a color falls through.
QColor EntryGridModel::backColor(int row, int col) const {
    const EntryCell* c = row >= 1 ? cell(row, col) : nullptr;
    if (c && c->back.isValid())
        return c->back;
    if (const QColor m = markColor(mark(row, col)); m.isValid())
        return m;
    return column(col).back;
}

QColor EntryGridModel::foreColor(int row, int col) const {
    const EntryCell* c = row >= 1 ? cell(row, col) : nullptr;
    return c && c->fore.isValid() ? c->fore : column(col).fore;
}

bool EntryGridModel::rowIsEmpty(int row) const {
    for (int col = 1; col <= cols(); ++col)
        if (!text(row, col).trimmed().isEmpty())
            return false;
    return true;
}

QColor EntryGridModel::markColor(int mark) const {
    auto it = m_markColors.find(mark);
    return it == m_markColors.end() ? QColor() : it->second;
}

// Any cell may carry the mark, so the whole grid is announced as changed.
void EntryGridModel::setMarkColor(int mark, const QColor& back) {
    m_markColors[mark] = back;
    changed(1, 1, m_rows, cols());
}

// Calls apply with exactly one non-null pointer, either a cell or a column. A first column of -1
// means all columns, and an end below 1 means the same as the start, so (3, 2, 0, 0) touches only
// row 3, column 2. With explicit rows, unloaded rows are requested before they are written.
template <typename F>
void EntryGridModel::forBlock(int row1, int col1, int row2, int col2, F apply) {
    if (col1 == -1) {
        col1 = 1;
        col2 = cols();
    }
    col1 = qMax(1, col1);
    col2 = qMin(cols(), col2 < 1 ? col1 : col2);
    if (row1 == -1) {
        // Every row: the column's own attribute, and rows that set their own
        // give it up.
        for (int col = col1; col <= col2; ++col) {
            apply(static_cast<EntryCell*>(nullptr), &columnRef(col));
            for (auto& [row, cells] : m_cells)
                apply(&cells[std::size_t(col - 1)], static_cast<EntryColumn*>(nullptr));
        }
        changed(1, col1, m_rows, col2);
        return;
    }
    row1 = qMax(1, row1);
    row2 = qMin(m_rows, row2 < 1 ? row1 : row2);
    for (int row = row1; row <= row2; ++row)
        for (int col = col1; col <= col2; ++col)
            if (EntryCell* c = cellForWrite(row, col))
                apply(c, static_cast<EntryColumn*>(nullptr));
    changed(row1, col1, row2, col2);
}

// For every row, the column takes the value and each stored cell's own value is reset, so rows
// stored later follow the column too. The other block setters work the same way.
void EntryGridModel::setBlockLock(int row1, int col1, int row2, int col2, bool on) {
    const bool all = row1 == -1;
    forBlock(row1, col1, row2, col2, [on, all](EntryCell* c, EntryColumn* column) {
        if (column)
            column->locked = on;
        else if (c && all)
            c->locked.reset();
        else if (c)
            c->locked = on;
    });
}

void EntryGridModel::setBlockMark(int row1, int col1, int row2, int col2, int mark) {
    const bool all = row1 == -1;
    forBlock(row1, col1, row2, col2, [mark, all](EntryCell* c, EntryColumn* column) {
        if (column)
            column->mark = mark;
        else if (c && all)
            c->mark.reset();
        else if (c)
            c->mark = mark;
    });
}

void EntryGridModel::setBlockType(int row1, int col1, int row2, int col2, EntryCellType type,
                                  int maxLength) {
    const bool all = row1 == -1;
    forBlock(row1, col1, row2, col2, [type, maxLength, all](EntryCell* c, EntryColumn* column) {
        if (column) {
            column->type = type;
            column->maxLength = qMax(0, maxLength);
        } else if (c && all) {
            c->type.reset();
            c->maxLength = -1;
        } else if (c) {
            c->type = type;
            c->maxLength = maxLength;
        }
    });
}

void EntryGridModel::setBlockBackColor(int row1, int col1, int row2, int col2, const QColor& back) {
    const bool all = row1 == -1;
    forBlock(row1, col1, row2, col2, [back, all](EntryCell* c, EntryColumn* column) {
        if (column)
            column->back = back;
        else if (c)
            c->back = all ? QColor() : back;
    });
}

void EntryGridModel::setBlockForeColor(int row1, int col1, int row2, int col2, const QColor& fore) {
    const bool all = row1 == -1;
    forBlock(row1, col1, row2, col2, [fore, all](EntryCell* c, EntryColumn* column) {
        if (column)
            column->fore = fore;
        else if (c)
            c->fore = all ? QColor() : fore;
    });
}

// Each row ends with a carriage return, the last one included, so a 2 by 2 block reads
// "a\tb\rc\td\r". setBlockText drops the empty piece after that final break.
QString EntryGridModel::blockText(int row1, int col1, int row2, int col2) const {
    if (col1 == -1) {
        col1 = 1;
        col2 = cols();
    }
    if (row1 == -1) {
        row1 = 1;
        row2 = m_rows;
    }
    QString out;
    for (int row = row1; row <= row2; ++row) {
        for (int col = col1; col <= col2; ++col) {
            if (col > col1)
                out += QLatin1Char('\t');
            out += text(row, col);
        }
        out += QLatin1Char('\r');
    }
    return out;
}

int EntryGridModel::setBlockText(int row, int col, const QString& text) {
    // "\r\n" must come first in the pattern, or a Windows line end would count as two breaks and
    // add an empty row.
    static const QRegularExpression rowBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(rowBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the text ends with a row break
    int r = row;
    for (const QString& line : lines) {
        if (r > m_rows)
            break;
        // Cells past the last column are dropped, and columns the line does not reach keep their
        // text.
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (int i = 0; i < cells.size() && col + i <= cols(); ++i)
            if (EntryCell* c = cellForWrite(r, col + i))
                c->text = cells[i];
        ++r;
    }
    // One signal covers all written rows up to the last column, since lines may differ in length.
    if (r > row)
        changed(row, col, r - 1, cols());
    return r - row;
}

void EntryGridModel::clearRow(int row) {
    if (row < 1 || row > m_rows)
        return;
    // With a request set, erasing the entry would make the next read fetch the old row again, so a
    // blank row is stored instead. Both ways also clear the row's own attributes.
    if (m_request)
        m_cells[row] = std::vector<EntryCell>(m_columns.size());
    else
        m_cells.erase(row);
    changed(row, 1, row, cols());
}

// Row m_rows + 1 appends. Inserting 2 rows at row 3 announces model rows 2 to 3 and moves row 3 to
// 5.
void EntryGridModel::insertRowsAt(int row, int count) {
    row = qBound(1, row, m_rows + 1);
    if (count <= 0)
        return;
    beginInsertRows({}, row - 1, row + count - 2);
    std::map<int, std::vector<EntryCell>> moved;
    // Map keys cannot be changed in place, so the map is rebuilt with the cell vectors moved, not
    // copied.
    for (auto& [r, cells] : m_cells)
        moved.emplace(r >= row ? r + count : r, std::move(cells));
    m_cells = std::move(moved);
    m_rows += count;
    endInsertRows();
}

// Removing 2 rows at row 3 of 6 drops rows 3 and 4, and rows 5 and 6 become 3 and 4. A count past
// the end is cut to the rows that remain.
void EntryGridModel::removeRowsAt(int row, int count) {
    if (row < 1 || row > m_rows || count <= 0)
        return;
    count = qMin(count, m_rows - row + 1);
    beginRemoveRows({}, row - 1, row + count - 2);
    std::map<int, std::vector<EntryCell>> moved;
    for (auto& [r, cells] : m_cells) {
        if (r < row)
            moved.emplace(r, std::move(cells));
        else if (r >= row + count)
            moved.emplace(r - count, std::move(cells));
    }
    m_cells = std::move(moved);
    m_rows -= count;
    endRemoveRows();
}

// A valid parent is a cell, and cells of a flat table have no children.
int EntryGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int EntryGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols();
}

QVariant EntryGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, col);
    // Editors get the stored text, not the formatted number, so separators and rounding do not
    // find their way into the cell.
    case Qt::EditRole:
        return text(row, col);
    case Qt::BackgroundRole:
        if (const QColor back = backColor(row, col); back.isValid())
            return back;
        return {};
    case Qt::ForegroundRole:
        if (const QColor fore = foreColor(row, col); fore.isValid())
            return fore;
        return {};
    case Qt::TextAlignmentRole: {
        int align = column(col).alignment;
        // A negative alignment means automatic: numbers right, the rest left. It goes by the
        // cell's type, so a number cell in a text column is right-aligned too.
        if (align < 0)
            align = cellType(row, col) == EntryCellType::Number ? 1 : 0;
        const Qt::Alignment h = align == 1   ? Qt::AlignRight
                                : align == 2 ? Qt::AlignHCenter
                                             : Qt::AlignLeft;
        return QVariant::fromValue(Qt::Alignment(h | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

bool EntryGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setText(index.row() + 1, index.column() + 1, value.toString());
    return true;
}

QVariant EntryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return column(section + 1).heading;
    return section + 1;
}

Qt::ItemFlags EntryGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    // Without this flag the view opens no editor, which is how locks and static text take effect.
    if (!locked(row, col) && cellType(row, col) != EntryCellType::StaticText)
        f |= Qt::ItemIsEditable;
    return f;
}

}  // namespace qb
