#pragma once
// PropertyGrid: the small editable grid of the property dialogs (item
// balances and the like).  Unlike the entry grid it holds every row itself,
// which is what a dialog of a few hundred lines needs, and it has what such
// dialogs ask for: one or two heading rows with merged cells, list cells,
// lookup cells (a button in the cell and F7), number cells with a display
// format and bounds, row and cell locks and hidden columns.
//
// Rows and columns count from 0.  Number cells keep a double; text, list and
// lookup cells keep text.
//
// Keys: typing or F2 starts an edit; Enter commits and moves to the next
// editable cell of the row (then the next row); Tab does the same and opens
// its editor; Esc drops an edit, otherwise reaches the dialog.  F7 on a
// lookup cell (editing or not) asks for the lookup.  A number that does not
// parse or lies outside the column's bounds is not taken: the grid reports
// it through invalidNumber and the editor stays open.  An open edit is
// committed when the focus leaves it and before the dialog that holds the
// grid closes (text that is not a number is dropped then, as leaving the cell
// drops it); a command that reads the cells while the focus stays in the
// editor calls commitEdit first.
#include "platform/qt_fwd.h"

#include <QColor>
#include <QHeaderView>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <vector>

namespace qb {

class CloseWatch;

struct PropertyColumn {
    enum Kind { Text, List, Lookup, Number };
    Kind kind = Text;
    // Number cells: a VbFormat pattern ("#,##0.00") and the accepted range.
    QString format;
    double minimum = -1e300, maximum = 1e300;
    bool hidden = false;
    int width = 1440;  // twips
    bool editable = true;
    QStringList list;  // the entries of a list cell
};

// A merged heading cell: heading rows row1..row2 over columns col1..col2.
struct HeaderMerge {
    int row1, col1, row2, col2;
};

// The heading rows of a PropertyGrid: captions per heading row and column,
// merged cells drawn as one with the caption of their first cell.
class MergedHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit MergedHeader(QWidget* parent = nullptr);
    void setLayout(int rows, std::vector<QStringList> captions, std::vector<HeaderMerge> merges);
    int headingRows() const { return m_rows; }
    // What a heading cell shows and where (viewport coordinates); an empty
    // rectangle for a cell covered by a merge it does not start, or hidden.
    QRect cellRect(int row, int col) const;
    QString cellText(int row, int col) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const HeaderMerge* mergeAt(int row, int col) const;
    int rowHeight() const;

    int m_rows = 1;
    std::vector<QStringList> m_captions;
    std::vector<HeaderMerge> m_merges;
};

class PropertyGrid : public QTableView {
    Q_OBJECT
public:
    explicit PropertyGrid(QWidget* parent = nullptr);

    void setColumns(std::vector<PropertyColumn> columns);
    const PropertyColumn& column(int col) const { return m_columns[std::size_t(col)]; }
    int columnCount() const { return int(m_columns.size()); }
    // captions[r][c]: heading row r over column c.
    void setHeadings(int rows, std::vector<QStringList> captions, std::vector<HeaderMerge> merges = {});
    MergedHeader* heading() const { return m_header; }

    int rowCount() const;
    void setRowCount(int rows);
    // Inserts an empty row before `row` (at the end when row >= rowCount).
    void insertRow(int row);
    void removeRow(int row);

    QString text(int row, int col) const;
    double number(int row, int col) const;
    // What the cell shows (a number through its column's format).
    QString shownText(int row, int col) const;
    // Setting from code reports no change.
    void setText(int row, int col, const QString& text);
    void setNumber(int row, int col, double value);

    void setRowLocked(int row, bool locked);
    void setCellLocked(int row, int col, bool locked);
    bool locked(int row, int col) const;
    // Locked cells take this background (the system's information colour
    // unless set).
    void setLockedColor(const QColor& c) { m_lockedColor = c; }
    void setCellBackground(int row, int col, const QColor& c);

    int currentRowIndex() const;
    int currentColumnIndex() const;
    void setCurrentCell(int row, int col);
    // Commits the cell being edited (false when its text was refused).
    bool commitEdit();
    bool editing() const;

    // Parses a number as the user types it: blank and "-" give 0; thousands
    // separators are allowed.  False for anything else.
    static bool parseNumber(const QString& text, double& value);

Q_SIGNALS:
    // The user changed the cell's value.
    void cellChanged(int row, int col);
    // An editor was closed (after a commit or an Esc).
    void editFinished(int row, int col);
    void lookupRequested(int row, int col);
    void invalidNumber(int row, int col, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class PropertyGridDelegate;
    bool editorTextValid(int row, int col, const QString& text) const;
    void moveNext(bool edit);
    void applyLock(int row, int col);

    QStandardItemModel* m_model;
    MergedHeader* m_header;
    std::vector<PropertyColumn> m_columns;
    std::vector<std::vector<bool>> m_cellLocks;
    std::vector<bool> m_rowLocks;
    QColor m_lockedColor;
    bool m_setting = false;
    QPointer<QWidget> m_editor;
    CloseWatch* m_closeWatch = nullptr;
    int m_editRow = -1, m_editCol = -1;
};

}  // namespace qb
