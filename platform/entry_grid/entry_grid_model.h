#pragma once
// EntryGridModel: the cells behind an EntryGrid.  The grid owns it; windows
// talk to the grid, tests and the grid's view read the model.
//
// Rows and columns count from 1 as the windows count them (row 0 is the
// heading row); the Qt indexes underneath count from 0.  Only rows that hold
// something are stored, so a grid of a million empty or virtual rows costs
// nothing until its rows are shown.
//
// Every cell has a type (text, number, drop-down list, read-only text), a
// lock and a mark.  A mark is the owner's own number for what a cell is
// (derived, entered elsewhere, a totals row ...); handlers test the mark, and
// setMarkColor gives each mark the background it is painted with, so no
// handler ever compares colours.  Attributes set on a column (row -1) hold
// for every row of it unless a row sets its own.
//
// Virtual rows: with a row request installed, a row that is shown and not
// yet loaded asks the owner for a block of rows at once; the owner fills it
// (setBlockText, locks, marks) inside the request and says how many rows it
// loaded and whether the data ended there.
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace qb {

enum class EntryCellType { Text, Number, List, StaticText };

struct EntryColumn {
    QString heading;
    EntryCellType type = EntryCellType::Text;
    int width = 1200;           // twips
    bool hidden = false;
    int alignment = -1;         // -1: numbers right, others left; 0 left, 1 right, 2 centre
    int maxLength = 0;          // characters a text cell takes; 0 without limit
    double minimum = -99999999999999.99;
    double maximum = 99999999999999.99;
    int decimals = 2;           // number cells
    bool separator = true;      // thousands separator on number cells
    QStringList list;           // drop-down entries of list cells
    bool listEditable = true;   // a list cell also takes typed text
    bool locked = false;
    int mark = 0;
    QColor back;                // invalid: the mark's colour, else the grid's
    QColor fore;
};

struct EntryCell {
    QString text;
    std::optional<bool> locked;
    std::optional<int> mark;
    std::optional<EntryCellType> type;
    int maxLength = -1;         // -1: the column's
    QColor back;
    QColor fore;
    bool isBlank() const {
        return text.isEmpty() && !locked && !mark && !type && maxLength < 0 && !back.isValid() &&
               !fore.isValid();
    }
};

class EntryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // (first row, rows wanted, at-end out) -> rows loaded.  Called while a
    // row is painted or read: fill the rows through the setters; they do not
    // signal while the request runs.
    using RowRequest = std::function<int(int firstRow, int count, bool& atEnd)>;

    explicit EntryGridModel(QObject* parent = nullptr);

    // Size.
    int rows() const { return m_rows; }
    void setRows(int rows);
    int cols() const { return int(m_columns.size()); }
    void setCols(int cols);

    // Virtual rows.  Installing a request (or reloadRows) forgets every row.
    void setRowRequest(RowRequest request, int blockRows = 64);
    bool isVirtual() const { return bool(m_request); }
    void reloadRows();
    bool rowLoaded(int row) const { return m_cells.count(row) != 0; }
    int rowRequestCount() const { return m_requestCount; }

    // Columns (1-based; writes to other columns are ignored).
    const EntryColumn& column(int col) const;
    EntryColumn& columnRef(int col);
    void columnChanged(int col);

    // Cells.  Row 0 is the heading row: its text is the column heading.
    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    // The cell's number (0 for blank text or text that is no number).
    double value(int row, int col) const;
    QString displayText(int row, int col) const;
    EntryCellType cellType(int row, int col) const;
    bool locked(int row, int col) const;
    int mark(int row, int col) const;
    int maxLength(int row, int col) const;
    QColor backColor(int row, int col) const;
    QColor foreColor(int row, int col) const;
    bool rowIsEmpty(int row) const;

    // Blocks: row1..row2, col1..col2 inclusive; -1 means every row or every
    // column.  Every row (-1) sets the column attribute.
    void setBlockLock(int row1, int col1, int row2, int col2, bool locked);
    void setBlockMark(int row1, int col1, int row2, int col2, int mark);
    void setBlockType(int row1, int col1, int row2, int col2, EntryCellType type, int maxLength = -1);
    void setBlockBackColor(int row1, int col1, int row2, int col2, const QColor& back);
    void setBlockForeColor(int row1, int col1, int row2, int col2, const QColor& fore);
    // Cells separated by tabs, rows by carriage returns ("\r", "\r\n" or "\n").
    QString blockText(int row1, int col1, int row2, int col2) const;
    // Fills from (row, col) on; returns the number of rows the text held.
    int setBlockText(int row, int col, const QString& text);
    void clearRow(int row);

    QColor markColor(int mark) const;
    void setMarkColor(int mark, const QColor& back);

    // Rows moved: count empty rows before `row` / rows row..row+count-1 gone.
    void insertRowsAt(int row, int count);
    void removeRowsAt(int row, int count);

    // The formatted text of a number cell.
    static QString formatNumber(double value, int decimals, bool separator);
    // A typed number: blank -> 0; nullopt when the text is no number.
    static std::optional<double> readNumber(const QString& text);

    // QAbstractTableModel.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const EntryCell* cell(int row, int col) const;
    EntryCell* cellForWrite(int row, int col);
    void ensureLoaded(int row) const;
    template <typename F> void forBlock(int row1, int col1, int row2, int col2, F apply);
    void changed(int row1, int col1, int row2, int col2);

    std::vector<EntryColumn> m_columns;
    mutable std::map<int, std::vector<EntryCell>> m_cells;
    std::map<int, QColor> m_markColors;
    int m_rows = 0;
    RowRequest m_request;
    int m_blockRows = 64;
    mutable bool m_inRequest = false;
    mutable int m_requestCount = 0;
    mutable int m_shrinkTo = -1;
};

}  // namespace qb
