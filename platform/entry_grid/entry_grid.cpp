/*
 * Runs an editable table over an EntryGridModel, counting rows and columns from 1 where Qt's
 * indexes count from 0. The delegate makes an editor to suit the cell type and hands its keys to
 * handleKey, which also serves the grid's own keys. edit() notes the cell and its text;
 * closeEditor() compares against them, may add a row and reports the result. m_frozen is a second
 * view on the same model and selection, laid over the leftmost columns; applyColumn and
 * updateFrozen keep it in step, and it is hidden while one of its cells is edited.
 */
#include "platform/entry_grid/entry_grid.h"

#include "platform/entry_grid/close_watch.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QValidator>

namespace qb {
namespace {

// What a number cell lets the user type: an optional "-" (when the range
// has negatives), digits, "." and at most `decimals` decimals, and never a
// number outside the range.  Ranges hold 0, so every prefix of a number in
// range is in range too.
class NumberValidator : public QValidator {
public:
    NumberValidator(double minimum, double maximum, int decimals, QObject* parent)
        : QValidator(parent), m_min(minimum), m_max(maximum), m_decimals(decimals) {}

    State validate(QString& input, int&) const override {
        const QString t = input.trimmed();
        if (t.isEmpty() || (t == QLatin1String("-") && m_min < 0))
            return Intermediate;
        int i = t.startsWith(QLatin1Char('-')) ? 1 : 0;
        if (i == 1 && m_min >= 0)
            return Invalid;
        // decimals is -1 until a point is met, which tells a second point from the first and a
        // number without a point from one that ends in it.
        int digits = 0, decimals = -1;
        for (; i < t.size(); ++i) {
            const QChar ch = t[i];
            if (ch == QLatin1Char('.')) {
                if (decimals >= 0 || m_decimals == 0)
                    return Invalid;
                decimals = 0;
            } else if (ch.isDigit() && ch.unicode() < 128) {
                (decimals >= 0 ? decimals : digits) += 1;
            } else {
                return Invalid;
            }
        }
        if (decimals > m_decimals)
            return Invalid;
        const auto v = EntryGridModel::readNumber(t);
        if (!v)
            return Intermediate;
        // A range without 0 lets a number stand that is outside for now: with 10 to 99 a "5" may
        // become "55". With 0 to 100, "101" is refused at once.
        if (*v < m_min || *v > m_max)
            return (m_min > 0 || m_max < 0) ? Intermediate : Invalid;
        return Acceptable;
    }

private:
    double m_min, m_max;
    int m_decimals;
};

class EntryGridDelegate : public QStyledItemDelegate {
public:
    explicit EntryGridDelegate(EntryGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const EntryGridModel& m = m_grid->cells();
        const int row = index.row() + 1, col = index.column() + 1;
        const EntryColumn& column = m.column(col);
        QWidget* editor = nullptr;
        switch (m.cellType(row, col)) {
        case EntryCellType::List: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(column.listEditable);
            combo->addItems(column.list);
            combo->setFrame(false);
            if (QLineEdit* line = combo->lineEdit())
                line->installEventFilter(const_cast<EntryGridDelegate*>(this));
            editor = combo;
            break;
        }
        case EntryCellType::Number: {
            auto* line = new QLineEdit(parent);
            line->setFrame(false);
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Owned by the line edit, so it goes when the editor does. It takes the column's
            // limits as they are now, and setModelData knows a number cell by it.
            line->setValidator(
                new NumberValidator(column.minimum, column.maximum, column.decimals, line));
            editor = line;
            break;
        }
        default: {
            auto* line = new QLineEdit(parent);
            line->setFrame(false);
            if (const int max = m.maxLength(row, col); max > 0)
                line->setMaxLength(max);
            editor = line;
            break;
        }
        }
        m_grid->editorCreated(editor);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->setCurrentIndex(combo->findText(text));  // -1: Down starts at the first entry
            // Set after the index, because an index of -1 empties the edit text and a value that
            // is not in the list would be lost.
            if (combo->isEditable())
                combo->setEditText(text);
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(text);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            text = combo->currentText();
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            text = line->text();
            if (line->validator()) {
                // A number that is not complete ("-", "12.") or outside the
                // range leaves the cell as it was.
                text = text.trimmed();
                int pos = 0;
                // Empty text skips the check, which would call it Intermediate, and goes through
                // to the model; that is how a number cell is cleared.
                if (!text.isEmpty() && line->validator()->validate(text, pos) != QValidator::Acceptable)
                    return;
                if (text == QLatin1String("-"))
                    return;
            }
        }
        model->setData(index, text, Qt::EditRole);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        // The grid sees the key first. What it handles ends here, so the base class does not
        // commit or close the editor a second time.
        if (event->type() == QEvent::KeyPress &&
            m_grid->handleEditorKey(static_cast<QKeyEvent*>(event)))
            return true;
        // The line edit inside a list cell's box is no editor of the view.
        if (qobject_cast<QLineEdit*>(object) && qobject_cast<QComboBox*>(object->parent()))
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    EntryGrid* m_grid;
};

}  // namespace

EntryGrid::EntryGrid(QWidget* parent) : QTableView(parent), m_model(new EntryGridModel(this)) {
    setModel(m_model);
    setItemDelegate(new EntryGridDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Q_EMIT scrolled(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Q_EMIT scrolled(); });
    connect(qApp, &QApplication::focusChanged, this, &EntryGrid::onFocusChanged);
    m_closeWatch = new CloseWatch(this, [this] { endEdit(true); });
    connect(verticalHeader(), &QHeaderView::geometriesChanged, this, &EntryGrid::updateFrozen);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        for (int col = 1; col <= cols(); ++col)
            applyColumn(col);
    });
}

EntryGrid::~EntryGrid() {
    // Destroying the child widgets can move the focus; with the connection cut first,
    // onFocusChanged is not called on a half-destroyed grid.
    disconnect(qApp, &QApplication::focusChanged, this, &EntryGrid::onFocusChanged);
}

// A twip is 1/1440 inch: 1440 twips at 96 dpi are 96 pixels, 1000 are 66 with the fraction cut.
// The product is 64-bit so that large widths do not overflow.
int EntryGrid::twipsToPx(int twips) const { return int(qint64(twips) * logicalDpiX() / 1440); }

void EntryGrid::setCols(int cols) {
    m_model->setCols(cols);
    for (int col = 1; col <= this->cols(); ++col)
        applyColumn(col);
    updateFrozen();
}

void EntryGrid::applyColumn(int col) {
    const EntryColumn& column = m_model->column(col);
    QTableView::setColumnHidden(col - 1, column.hidden);
    // The width is left alone while the column is hidden; setColHidden calls this again on showing
    // it, and a width set meanwhile then takes effect.
    if (!column.hidden)
        QTableView::setColumnWidth(col - 1, twipsToPx(column.width));
    if (m_frozen) {
        // The overlay has all the model's columns and hides those past m_frozenCols, so an index
        // means the same cell in both views.
        m_frozen->setColumnHidden(col - 1, column.hidden || col > m_frozenCols);
        if (!column.hidden)
            m_frozen->setColumnWidth(col - 1, twipsToPx(column.width));
    }
}

void EntryGrid::setColType(int col, EntryCellType type, int maxLength) {
    m_model->setBlockType(-1, col, -1, col, type, maxLength);
}

void EntryGrid::setColNumberRange(int col, double minimum, double maximum, int decimals,
                                  bool separator) {
    EntryColumn& column = m_model->columnRef(col);
    column.type = EntryCellType::Number;
    column.minimum = qMin(minimum, maximum);
    column.maximum = qMax(minimum, maximum);
    column.decimals = qBound(0, decimals, 10);
    column.separator = separator;
    // Called once the column is complete, since writes through the reference do not pass through
    // the model.
    m_model->columnChanged(col);
}

void EntryGrid::setColList(int col, const QStringList& entries, bool editable) {
    EntryColumn& column = m_model->columnRef(col);
    column.type = EntryCellType::List;
    column.list = entries;
    column.listEditable = editable;
    m_model->columnChanged(col);
}

void EntryGrid::setColList(int col, const QString& tabSeparated, bool editable) {
    // split() on an empty string would give one empty entry, not an empty list.
    setColList(col, tabSeparated.isEmpty() ? QStringList() : tabSeparated.split(QLatin1Char('\t')),
               editable);
}

void EntryGrid::setColAlignment(int col, int alignment) {
    m_model->columnRef(col).alignment = alignment;
    m_model->columnChanged(col);
}

void EntryGrid::setColWidth(int col, int twips) {
    if (col < 1 || col > cols())
        return;
    m_model->columnRef(col).width = qMax(0, twips);
    applyColumn(col);
    updateFrozen();
}

void EntryGrid::setColHidden(int col, bool hidden) {
    if (col < 1 || col > cols())
        return;
    m_model->columnRef(col).hidden = hidden;
    applyColumn(col);
    updateFrozen();
}

void EntryGrid::setFrozenCols(int n) {
    m_frozenCols = qBound(0, n, cols());
    // Made on first use and kept; going back to 0 columns only hides it in updateFrozen.
    if (m_frozenCols > 0 && !m_frozen) {
        m_frozen = new QTableView(this);
        m_frozen->setModel(m_model);
        // Has to follow setModel, which installs a selection model of its own. Sharing the grid's
        // makes a click in either view move the same current cell.
        m_frozen->setSelectionModel(selectionModel());
        m_frozen->setItemDelegate(itemDelegate());
        // Keys and editors stay with the grid: the overlay takes no focus and opens no editor
        // itself, and eventFilter passes its double-clicks on.
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->verticalHeader()->hide();
        m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_frozen->horizontalHeader()->setHighlightSections(false);
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_frozen->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        m_frozen->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
        m_frozen->viewport()->installEventFilter(this);
        viewport()->stackUnder(m_frozen);
        // Linked both ways. It does not loop, because setValue to the value already held emits
        // nothing.
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
                &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
                &QScrollBar::setValue);
    }
    for (int col = 1; col <= cols(); ++col)
        applyColumn(col);
    updateFrozen();
}

int EntryGrid::frozenWidth() const {
    int width = 0;
    for (int col = 1; col <= m_frozenCols; ++col)
        if (!colHidden(col))
            width += columnWidth(col - 1);
    return width;
}

void EntryGrid::updateFrozen() {
    if (!m_frozen)
        return;
    // A resize or a header change during an edit comes through here too; the flag keeps the
    // overlay from covering the editor.
    m_frozen->setVisible(m_frozenCols > 0 && !m_frozenHiddenForEdit);
    if (m_frozenCols == 0)
        return;
    // Starts right of the row header and covers the grid's own column header as well, so the
    // frozen headings line up with the others.
    m_frozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void EntryGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    updateFrozen();
}

void EntryGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    if (m_frozen && m_frozenCols > 0 && index.column() >= m_frozenCols) {
        // Keep the cell out from under the frozen columns.
        const int left = visualRect(index).left();
        // The base call takes a cell under the overlay for visible. With 120 pixels frozen and the
        // cell's left edge at 90, the bar goes back by 30; per-pixel scrolling makes its units
        // pixels.
        if (const int covered = frozenWidth() - left; covered > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
    }
}

bool EntryGrid::eventFilter(QObject* watched, QEvent* event) {
    if (m_frozen && watched == m_frozen->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            setFocus(Qt::MouseFocusReason);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_frozen->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                // Made current first, so that the keys which move on after the edit start from
                // this cell.
                setCurrentIndex(index);
                edit(index, QAbstractItemView::DoubleClicked, event);
                Q_EMIT cellDoubleClicked(index.row() + 1, index.column() + 1);
            }
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

int EntryGrid::activeRow() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + 1 : 0;
}

int EntryGrid::activeCol() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.column() + 1 : 0;
}

void EntryGrid::setActiveCell(int row, int col) {
    if (rows() == 0 || cols() == 0)
        return;
    row = qBound(1, row, rows());
    col = qBound(1, col, cols());
    const QModelIndex index = m_model->index(row - 1, col - 1);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

bool EntryGrid::startEdit() {
    return currentIndex().isValid() && edit(currentIndex(), QAbstractItemView::EditKeyPressed, nullptr);
}

void EntryGrid::endEdit(bool commit) {
    if (!m_editor || !editMode())
        return;
    QWidget* editor = m_editor;
    // Written before the close, because closeEditor alone does not store the text.
    if (commit)
        commitData(editor);
    closeEditor(editor, commit ? QAbstractItemDelegate::NoHint
                               : QAbstractItemDelegate::RevertModelCache);
}

bool EntryGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // No new edit starts here, so the notes on a running one must not be overwritten.
    if (!index.isValid() || editMode())
        return QTableView::edit(index, trigger, event);
    const bool frozenCell = m_frozen && m_frozen->isVisible() && index.column() < m_frozenCols;
    if (frozenCell && (m_model->flags(index) & Qt::ItemIsEditable)) {
        // The editor opens in this view: bring the frozen columns' own cells
        // under the overlay into view and lift the overlay while it edits.
        horizontalScrollBar()->setValue(0);
        m_frozenHiddenForEdit = true;
        m_frozen->hide();
    }
    m_editRow = index.row() + 1;
    m_editCol = index.column() + 1;
    m_editOriginal = m_model->text(m_editRow, m_editCol);
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && editMode()) {
        // F2 and a double-click edit the text as it is, the caret at its end;
        // only typing replaces it (the view selects the text for that).
        QWidget* focus = m_editor ? m_editor->focusProxy() : nullptr;
        auto* line = qobject_cast<QLineEdit*>(focus ? focus : m_editor.data());
        if (line && trigger != QAbstractItemView::AnyKeyPressed)
            line->end(false);
        m_closeWatch->arm();
        Q_EMIT editModeChanged(m_editRow, m_editCol, true, false);
    } else if (m_frozenHiddenForEdit) {
        // No editor came up after all, so the overlay returns at once.
        m_frozenHiddenForEdit = false;
        updateFrozen();
    }
    return opened;
}

void EntryGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Read before the base call, which ends the edit. A repeated close finds edit mode over, and
    // the check below returns without a second report.
    const bool wasEditing = editMode();
    const int row = m_editRow, col = m_editCol;
    QTableView::closeEditor(editor, hint);
    if (m_frozenHiddenForEdit) {
        m_frozenHiddenForEdit = false;
        updateFrozen();
    }
    if (!wasEditing || row < 1)
        return;
    m_closeWatch->disarm();
    m_editRow = m_editCol = 0;
    // Compares the model's text, so a refused number or the same text typed again counts as
    // unchanged and adds no row.
    const bool changed = m_model->text(row, col) != m_editOriginal;
    if (changed && m_grow && row == rows())
        setRows(rows() + 1);
    // Comes last, so a handler finds the watch disarmed and the new row present.
    Q_EMIT editModeChanged(row, col, false, changed);
}

void EntryGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Without a previous cell nothing was left; when no current cell remains, the new position is
    // reported as 0, 0.
    if (previous.isValid() && current != previous)
        Q_EMIT leaveCell(previous.row() + 1, previous.column() + 1,
                         current.isValid() ? current.row() + 1 : 0,
                         current.isValid() ? current.column() + 1 : 0);
}

void EntryGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // Looked up after the base handler, so a double-click that edits has its editor open when the
    // signal comes.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        Q_EMIT cellDoubleClicked(index.row() + 1, index.column() + 1);
}

std::pair<int, int> EntryGrid::blockRows() const {
    const int active = activeRow();
    int first = 0, last = 0;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        // 0 stands for no range yet. Ranges on rows 2 to 4 and on row 7 give 2 to 7, the gap
        // included.
        first = first == 0 ? range.top() + 1 : qMin(first, range.top() + 1);
        last = qMax(last, range.bottom() + 1);
    }
    // A selection of one row that is not the active one gives way to the active row: row 3
    // selected and row 5 active give {5, 5}. With no selection and no active cell the result is
    // {0, 0}.
    if (first == 0 || (first == last && first != active && active > 0))
        return {active, active};
    return {first, last};
}

void EntryGrid::setMultiRowSelection(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

bool EntryGrid::isRowSelected(int row) const {
    return row >= 1 && row <= rows() && selectionModel()->isRowSelected(row - 1, QModelIndex());
}

int EntryGrid::topRow() const {
    const int row = rowAt(0);
    return row < 0 ? 0 : row + 1;
}

void EntryGrid::setGrowOnLastRow(bool on) {
    m_grow = on;
    // Growth starts from an edit in the last row, so there has to be one.
    if (on && rows() == 0)
        setRows(1);
}

void EntryGrid::insertRows(int row, int count) {
    if (count <= 0)
        return;
    // An open editor is noted by its row number, which would mean another row after the insertion.
    endEdit();
    m_model->insertRowsAt(row, count);
}

void EntryGrid::deleteRows(int row, int count) {
    if (count <= 0 || row < 1 || row > rows())
        return;
    // Closing the editor can add a row, so last is worked out after it.
    endEdit();
    // With 5 rows, row 3 and a count of 100 give last 5, or 4 in a growing grid, where rows 3 and
    // 4 go. If only the final row was asked for there, last falls below row and nothing is
    // removed.
    int last = qMin(rows(), row + count - 1);
    if (m_grow && last == rows())
        last = rows() - 1;  // the empty row for the next entry stays
    if (last >= row)
        m_model->removeRowsAt(row, last - row + 1);
    if (rows() == 0)
        setRows(1);
    if (m_grow && !m_model->rowIsEmpty(rows()))
        setRows(rows() + 1);
}

std::pair<int, int> EntryGrid::nextInputCell(int row, int col, int wrapCol) const {
    auto takesInput = [this](int r, int c) {
        return !colHidden(c) && !locked(r, c) &&
               m_model->cellType(r, c) != EntryCellType::StaticText;
    };
    // The first row starts after the given cell, later rows at wrapCol: from row 2, column 4 of 4,
    // with wrapCol 2 the search goes on at row 3, column 2. It does not return to the top after
    // the last row.
    for (int r = row, c = col + 1; r <= rows(); ++r, c = qMax(1, wrapCol)) {
        for (; c <= cols(); ++c)
            if (takesInput(r, c))
                return {r, c};
    }
    // Getting the start cell back tells the caller that no input cell follows.
    return {row, col};
}

bool EntryGrid::moveAcross(bool forward, bool leaveAtEnd) {
    int row = activeRow(), col = activeCol();
    if (row == 0)
        return false;
    for (;;) {
        col += forward ? 1 : -1;
        if (col > cols()) {
            // false asks the caller to move the focus out; without leaveAtEnd the cell stays and
            // the move counts as done.
            if (row >= rows())
                return !leaveAtEnd;
            ++row;
            col = 1;
        } else if (col < 1) {
            if (row <= 1)
                return !leaveAtEnd;
            --row;
            col = cols();
        }
        // Only hidden columns are passed over; locked cells are stops. The active cell moves once,
        // after the loop, so skipped columns raise no leaveCell.
        if (!colHidden(col))
            break;
    }
    setActiveCell(row, col);
    return true;
}

bool EntryGrid::handleEditorKey(QKeyEvent* event) { return handleKey(event, true); }

bool EntryGrid::handleKey(QKeyEvent* event, bool fromEditor) {
    // A copy that handlers of keyDown may change: 0 consumes the key, another code takes its place
    // in the switch.
    int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    Q_EMIT keyDown(key, mods);
    if (key == 0)
        return true;
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain)
            return false;
        // Ends the edit before moving, so the text lands in its own cell and a row added by growth
        // is there to move to.
        endEdit(true);
        // Enter moves on as Tab does, out of the grid after its last cell.
        if (m_enterAction == EnterAction::Next) {
            // QWidget's version is named outright below: the grid's own override would send a Tab
            // back into handleKey and recurse.
            if (!moveAcross(true, true))
                QWidget::focusNextPrevChild(true);
        } else if (m_enterAction == EnterAction::Down && activeRow() < rows())
            setActiveCell(activeRow() + 1, activeCol());
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (!plain)
            return false;
        endEdit(true);
        // Going back can arrive as Backtab or as Tab with Shift, so both are read.
        const bool forward = key == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
        if (!moveAcross(forward, true))
            QWidget::focusNextPrevChild(forward);
        return true;
    }
    case Qt::Key_Escape:
        if (!editMode())
            return false;
        endEdit(false);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!fromEditor)
            return false;
        // Up and Down in a list cell step through its entries, as a box does.
        if (qobject_cast<QComboBox*>(m_editor.data()) && (key == Qt::Key_Up || key == Qt::Key_Down))
            return false;
        // The text is stored first; the view's own handling of the key then moves the current
        // cell.
        endEdit(true);
        QTableView::keyPressEvent(event);
        return true;
    default:
        return false;
    }
}

void EntryGrid::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event, false)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->ignore();  // the window's Esc
        return;
    }
    QTableView::keyPressEvent(event);
}

bool EntryGrid::focusNextPrevChild(bool next) {
    // Tab inside an editor that the editor did not take (a list cell's box).
    if (editMode() || hasFocus()) {
        // Qt asks here before a Tab becomes a key press, so it is made into one and runs through
        // keyDown and the same moves. Backtab carries the direction without Shift.
        QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, Qt::NoModifier);
        return handleKey(&tab, editMode());
    }
    return QTableView::focusNextPrevChild(next);
}

bool EntryGrid::holdsFocus(QWidget* w) const { return w && (w == this || isAncestorOf(w)); }

void EntryGrid::onFocusChanged(QWidget* old, QWidget* now) {
    // The editor and the frozen overlay are descendants of the grid, so focus moving among them
    // counts as staying and sends no signal. A null widget, as when the application loses the
    // focus, counts as outside.
    const bool had = holdsFocus(old), has = holdsFocus(now);
    if (had && !has)
        Q_EMIT focusLeft();
    else if (!had && has)
        Q_EMIT focusEntered();
}

}  // namespace qb
