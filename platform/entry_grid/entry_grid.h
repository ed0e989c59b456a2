#pragma once
// EntryGrid: the editable grid of the entry windows (template editor,
// opening balances, layer and batch lists).  The window supplies columns and
// rows (or answers row requests, EntryGridModel) and reacts to the events;
// the grid keeps the cells, their types, locks and marks, and the keys.
//
// Rows and columns count from 1 (row 0 is the heading row).
//
// Keys, as users of entry grids expect them:
// - typing on a cell, or F2, starts editing it (typing replaces the text);
//   a double-click does too;
// - Enter commits and moves on (enterAction: to the next visible cell of the
//   row, then the next row; or down; or nowhere);
// - Tab / Shift+Tab commit and move to the next / previous visible cell,
//   wrapping to the next / previous row; past the last (first) cell the focus
//   leaves the grid;
// - arrows move; while editing, Up, Down, Page Up and Page Down commit first
//   and Left / Right move the caret;
// - Esc while editing drops the edit and keeps the cell's text; otherwise it
//   goes to the window (a dialog closes).
// An open edit is committed when the focus leaves it for another widget or
// window (not for a menu over it) and before the window that holds the grid
// closes; a window's command that reads the cells while the focus stays in
// the editor (a tool button, a menu item, a shortcut) calls endEdit first.
// Every key first reaches keyDown: a handler that sets the key to 0 consumes
// it.  Connect it directly (never queued).
//
// Locked and read-only-text cells never open an editor.  Number cells take
// an optional "-", digits and up to `decimals` decimals within the column's
// range; a number outside it cannot be typed.  Text cells take at most their
// maximum length in characters.  List cells open a drop-down of the column's
// list (a tab-separated text can set it), editable unless the column says no.
//
// growOnLastRow: the last row is the empty row for the next entry.  When a
// cell of it leaves editing with a change the grid gets one more row, and
// deleting rows never removes that empty last row.
//
// Frozen columns: the first frozenCols() columns stay in view while the rest
// scroll sideways.
#include "platform/entry_grid/entry_grid_model.h"

#include <QPointer>
#include <QTableView>
#include <utility>

namespace qb {

class CloseWatch;

class EntryGrid : public QTableView {
    Q_OBJECT
public:
    enum class EnterAction { Next, Down, None };
    using RowRequest = EntryGridModel::RowRequest;

    explicit EntryGrid(QWidget* parent = nullptr);
    ~EntryGrid() override;

    EntryGridModel& cells() { return *m_model; }
    const EntryGridModel& cells() const { return *m_model; }

    // Size.
    int rows() const { return m_model->rows(); }
    void setRows(int rows) { m_model->setRows(rows); }
    int cols() const { return m_model->cols(); }
    void setCols(int cols);
    void setRowRequest(RowRequest request, int blockRows = 64) {
        m_model->setRowRequest(std::move(request), blockRows);
    }
    void reloadRows() { m_model->reloadRows(); }

    // Columns.
    void setColHeading(int col, const QString& heading) { m_model->setText(0, col, heading); }
    void setColType(int col, EntryCellType type, int maxLength = 0);
    void setColNumberRange(int col, double minimum, double maximum, int decimals = 2,
                           bool separator = true);
    // The list of a list column: entries, or one text of entries separated by tabs.
    void setColList(int col, const QStringList& entries, bool editable = true);
    void setColList(int col, const QString& tabSeparated, bool editable = true);
    void setColAlignment(int col, int alignment);
    int colWidth(int col) const { return m_model->column(col).width; }
    void setColWidth(int col, int twips);
    bool colHidden(int col) const { return m_model->column(col).hidden; }
    void setColHidden(int col, bool hidden);
    int frozenCols() const { return m_frozenCols; }
    void setFrozenCols(int cols);

    // Cells and blocks (see EntryGridModel; -1 means every row / column).
    QString text(int row, int col) const { return m_model->text(row, col); }
    void setText(int row, int col, const QString& text) { m_model->setText(row, col, text); }
    double value(int row, int col) const { return m_model->value(row, col); }
    QString displayText(int row, int col) const { return m_model->displayText(row, col); }
    bool locked(int row, int col) const { return m_model->locked(row, col); }
    void setLocked(int row, int col, bool on) { m_model->setBlockLock(row, col, row, col, on); }
    int mark(int row, int col) const { return m_model->mark(row, col); }
    void setMark(int row, int col, int mark) { m_model->setBlockMark(row, col, row, col, mark); }
    void setMarkColor(int mark, const QColor& back) { m_model->setMarkColor(mark, back); }
    QString blockText(int row1, int col1, int row2, int col2) const {
        return m_model->blockText(row1, col1, row2, col2);
    }
    int setBlockText(int row, int col, const QString& text) {
        return m_model->setBlockText(row, col, text);
    }

    // Active cell and editing.
    int activeRow() const;
    int activeCol() const;
    void setActiveCell(int row, int col);
    bool editMode() const { return state() == QAbstractItemView::EditingState; }
    bool startEdit();
    // Ends the edit in progress: commit keeps the typed text, else it is dropped.
    void endEdit(bool commit = true);
    // The first and last row of the selected block, or the active row twice
    // (0, 0 on an empty grid).
    std::pair<int, int> blockRows() const;
    // Whole rows are selected, several at once with Ctrl and Shift, for
    // lists that act on the rows a user picks; isRowSelected asks for one.
    void setMultiRowSelection(bool on);
    bool isRowSelected(int row) const;
    int topRow() const;

    // Rows.
    bool growOnLastRow() const { return m_grow; }
    void setGrowOnLastRow(bool on);
    void insertRows(int row, int count);
    void deleteRows(int row, int count);

    EnterAction enterAction() const { return m_enterAction; }
    void setEnterAction(EnterAction action) { m_enterAction = action; }
    // The cell after (row, col) that takes input: right along the row past
    // hidden, locked and read-only cells, then on the next row from
    // wrapCol; at the last row, (row, col) itself.
    std::pair<int, int> nextInputCell(int row, int col, int wrapCol = 1) const;

    // Called by the grid's editors (the delegate); true when the key was used.
    bool handleEditorKey(QKeyEvent* event);
    void editorCreated(QWidget* editor) { m_editor = editor; }

Q_SIGNALS:
    void keyDown(int& key, Qt::KeyboardModifiers modifiers);
    void editModeChanged(int row, int col, bool editing, bool changed);
    void leaveCell(int row, int col, int newRow, int newCol);
    void cellDoubleClicked(int row, int col);
    void scrolled();
    void focusEntered();
    void focusLeft();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QKeyEvent* event, bool fromEditor);
    // Moves along visible cells; false when the move would leave the grid.
    bool moveAcross(bool forward, bool leaveAtEnd);
    int twipsToPx(int twips) const;
    void applyColumn(int col);
    void updateFrozen();
    int frozenWidth() const;
    void onFocusChanged(QWidget* old, QWidget* now);
    bool holdsFocus(QWidget* w) const;

    EntryGridModel* m_model;
    QTableView* m_frozen = nullptr;
    int m_frozenCols = 0;
    bool m_grow = false;
    EnterAction m_enterAction = EnterAction::Next;
    QPointer<QWidget> m_editor;
    CloseWatch* m_closeWatch = nullptr;
    int m_editRow = 0;
    int m_editCol = 0;
    QString m_editOriginal;
    bool m_frozenHiddenForEdit = false;
};

}  // namespace qb
