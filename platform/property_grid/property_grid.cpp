/*
 * Provides an editable table on top of QTableView, with text, number, list and lookup columns,
 * row, cell and column locks, and a heading of several rows with merged cells. Values live in the
 * item model; the delegate paints them through shownText and moves them between model and editor,
 * emitting cellChanged only for a user's edit that alters the value. createEditor records the open
 * editor and its cell in the grid, and closeEditor clears that record, so key handling, commitEdit
 * and the close watch work on the same edit. Columns must be set before rows are added, because
 * insertRow creates one item per column.
 */
#include "platform/property_grid/property_grid.h"

#include "platform/entry_grid/close_watch.h"

#include "platform/text/vb_format.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <cmath>

namespace qb {

namespace {

constexpr int kButtonWidth = 16;  // the lookup button drawn in a lookup cell

// A twip is 1/1440 inch and the screen is taken as 96 pixels per inch, so 15 twips make one pixel.
// The division drops the remainder: 1500 twips give 100 pixels, 1510 also give 100.
int twipsToPixels(int twips) {
    return twips * 96 / 1440;
}

// Both paint and editorEvent take the button's place from here, so the clickable area stays the
// drawn one. QRect::right() is the last pixel inside the cell, hence the + 1: a cell at x 0 and
// 100 wide has right() 99, and its button covers x 84 to 98.
QRect buttonRect(const QRect& cell) {
    return QRect(cell.right() - kButtonWidth + 1, cell.top() + 1, kButtonWidth - 1, cell.height() - 2);
}

}  // namespace

// ---------------------------------------------------------------- heading

MergedHeader::MergedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
}

// Captions are indexed by heading row, then by column. At least one row is kept, so the heading
// cannot collapse to no height. updateGeometry is needed besides the repaint because sizeHint
// depends on the row count.
void MergedHeader::setLayout(int rows, std::vector<QStringList> captions, std::vector<HeaderMerge> merges) {
    m_rows = std::max(1, rows);
    m_captions = std::move(captions);
    m_merges = std::move(merges);
    updateGeometry();
    viewport()->update();
}

int MergedHeader::rowHeight() const {
    return fontMetrics().height() + 8;
}

// The width comes from the base class; only the height is replaced. It uses the same rowHeight as
// cellRect, so the painted rows exactly fill the heading.
QSize MergedHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    s.setHeight(rowHeight() * m_rows);
    return s;
}

// Both ends of a merge are inclusive. Where merges overlap, the first in the list wins. The
// pointer goes into m_merges and must not be kept across a setLayout.
const HeaderMerge* MergedHeader::mergeAt(int row, int col) const {
    for (const HeaderMerge& m : m_merges)
        if (row >= m.row1 && row <= m.row2 && col >= m.col1 && col <= m.col2)
            return &m;
    return nullptr;
}

// Any cell of a merge answers with the caption of its top left cell, even when that column is
// hidden. Caption lists may be shorter than the grid; a missing entry reads as empty text.
QString MergedHeader::cellText(int row, int col) const {
    if (const HeaderMerge* m = mergeAt(row, col)) {
        row = m->row1;
        col = m->col1;
    }
    if (row < 0 || row >= int(m_captions.size()) || col < 0 || col >= m_captions[std::size_t(row)].size())
        return {};
    return m_captions[std::size_t(row)][col];
}

// Gives the rectangle a heading cell has to paint, or an empty one when another cell paints it or
// nothing is visible. With a merge over columns 2 to 4 and column 2 hidden, column 3 returns the
// whole area, while 2 and 4 return nothing. A merge over rows 0 and 1 with a row height of 20
// gives y 0 and height 40.
QRect MergedHeader::cellRect(int row, int col) const {
    int r1 = row, r2 = row, c1 = col, c2 = col;
    if (const HeaderMerge* m = mergeAt(row, col)) {
        if (row != m->row1)
            return {};
        r1 = m->row1;
        r2 = m->row2;
        c1 = m->col1;
        c2 = m->col2;
    }
    // A merge is drawn by its first visible column; hidden columns add nothing.
    int left = -1, right = -1;
    for (int c = c1; c <= c2 && c < count(); ++c) {
        if (isSectionHidden(c) || sectionSize(c) == 0)
            continue;
        if (left < 0) {
            if (c != col)
                return {};
            left = sectionViewportPosition(c);
        }
        right = sectionViewportPosition(c) + sectionSize(c);
    }
    if (left < 0)
        return {};
    const int h = rowHeight();
    return QRect(left, r1 * h, right - left, (r2 - r1 + 1) * h);
}

// Replaces the base painting altogether, since QHeaderView knows only one row of sections. Each
// merge is drawn once, because cellRect is empty for the cells it covers.
void MergedHeader::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < count(); ++c) {
            const QRect rect = cellRect(r, c);
            if (rect.isEmpty())
                continue;
            QStyleOptionHeader opt;
            initStyleOption(&opt);
            opt.rect = rect;
            opt.section = c;
            opt.text = cellText(r, c);
            opt.textAlignment = Qt::AlignCenter;
            opt.position = QStyleOptionHeader::Middle;
            style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        }
    }
}

// ---------------------------------------------------------------- cells

class PropertyGridDelegate : public QStyledItemDelegate {
public:
    explicit PropertyGridDelegate(PropertyGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Returning no editor is what keeps a locked cell from being edited, whichever way the edit
    // was started.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int row = index.row(), col = index.column();
        if (m_grid->locked(row, col))
            return nullptr;
        const PropertyColumn& c = m_grid->column(col);
        QWidget* editor = nullptr;
        if (c.kind == PropertyColumn::List) {
            auto* box = new QComboBox(parent);
            box->addItems(c.list);
            editor = box;
        } else {
            auto* line = new QLineEdit(parent);
            if (c.kind == PropertyColumn::Lookup) {
                QAction* button = line->addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                                  QLineEdit::TrailingPosition);
                button->setToolTip(QStringLiteral("F7"));
                // The line edit is the context object of the connection, so the connection ends
                // with the editor. The cell is captured by value because the grid forgets it when
                // the edit closes.
                QObject::connect(button, &QAction::triggered, line, [this, line, row, col] { lookup(line, row, col); });
            }
            if (c.kind == PropertyColumn::Number)
                line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            editor = line;
        }
        // From here on the grid counts as editing. eventFilter, commitEdit and closeEditor
        // recognise the editor by this record, so a new kind of editor has to pass through these
        // lines too.
        m_grid->m_editor = editor;
        m_grid->m_editRow = row;
        m_grid->m_editCol = col;
        m_grid->m_closeWatch->arm();
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const int row = index.row(), col = index.column();
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentIndex(box->findText(m_grid->text(row, col)));
            return;
        }
        auto* line = static_cast<QLineEdit*>(editor);
        if (m_grid->column(col).kind == PropertyColumn::Number) {
            // The editor shows the plain number, not the column's format: up to ten decimals with
            // trailing zeros cut, so 12.5 appears as "12.5" and 100 as "100". Zero gives an empty
            // field, which parseNumber reads back as 0, so opening and leaving such a cell reports
            // no change.
            const double v = m_grid->number(row, col);
            line->setText(v == 0 ? QString() : QString::number(v, 'f', 10).remove(QRegularExpression("\\.?0+$")));
        } else {
            line->setText(m_grid->text(row, col));
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const int row = index.row(), col = index.column();
        const PropertyColumn& c = m_grid->column(col);
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            if (box->currentText() != m_grid->text(row, col)) {
                m_grid->setText(row, col, box->currentText());
                Q_EMIT m_grid->cellChanged(row, col);
            }
            return;
        }
        const QString text = static_cast<QLineEdit*>(editor)->text();
        if (c.kind == PropertyColumn::Number) {
            double v = 0;
            // Invalid text leaves the cell as it was, without a signal; invalidNumber is emitted
            // by the callers that keep the editor open, eventFilter and commitEdit.
            if (!m_grid->editorTextValid(row, col, text) || !PropertyGrid::parseNumber(text, v))
                return;
            // Numbers are compared as values, not as text, so typing "1,000" over 1000 is no
            // change.
            if (v != m_grid->number(row, col)) {
                m_grid->setNumber(row, col, v);
                Q_EMIT m_grid->cellChanged(row, col);
            }
            return;
        }
        if (text != m_grid->text(row, col)) {
            m_grid->setText(row, col, text);
            Q_EMIT m_grid->cellChanged(row, col);
        }
    }

    // Only the painted text is replaced. The model keeps the raw value, so number() and the editor
    // never have to read a formatted string back.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = m_grid->shownText(index.row(), index.column());
    }

    // The button is only a picture laid over the finished cell, not a widget; its clicks are found
    // in editorEvent. A locked cell shows none.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (m_grid->column(index.column()).kind != PropertyColumn::Lookup || m_grid->locked(index.row(), index.column()))
            return;
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect);
        b.text = QStringLiteral("…");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter);
    }

    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (e->type() == QEvent::MouseButtonRelease &&
            m_grid->column(index.column()).kind == PropertyColumn::Lookup && !m_grid->locked(index.row(), index.column()) &&
            buttonRect(option.rect).contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
            // The cell becomes current before the signal, so a handler that asks the grid for its
            // current cell gets the one that was clicked.
            m_grid->setCurrentCell(index.row(), index.column());
            Q_EMIT m_grid->lookupRequested(index.row(), index.column());
            return true;
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* e) override {
        auto* editor = qobject_cast<QWidget*>(object);
        // Once closeEditor has cleared m_editor, late events of the closing editor, such as its
        // loss of focus, end up in the base class and do not count as a second end of the edit.
        if (!editor || editor != m_grid->m_editor)
            return QStyledItemDelegate::eventFilter(object, e);
        // Copied because closeEditor resets both to -1 before the handling below is finished.
        const int row = m_grid->m_editRow, col = m_grid->m_editCol;
        auto* line = qobject_cast<QLineEdit*>(editor);
        const QString text = line ? line->text() : QString();
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_F7 && line && m_grid->column(col).kind == PropertyColumn::Lookup) {
                lookup(line, row, col);
                return true;
            }
            const bool commitKey =
                key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
            // Checked before any committing, so a refused number neither reaches the cell nor
            // moves the cursor. Tab and Backtab with valid text go on to the base class, which
            // commits and moves by itself.
            if (commitKey && line && !m_grid->editorTextValid(row, col, text)) {
                Q_EMIT m_grid->invalidNumber(row, col, text);
                return true;  // the editor stays open with the text
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Committing comes first, since it reads the editor, and moveNext last, since it
                // starts from the current cell. The next cell is selected but not opened.
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, NoHint);
                m_grid->moveNext(false);
                return true;
            }
        } else if (e->type() == QEvent::FocusOut && line && !m_grid->editorTextValid(row, col, text)) {
            // Leaving the cell with text that is not a number drops the edit.
            Q_EMIT closeEditor(editor, RevertModelCache);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, e);
    }

private:
    void lookup(QLineEdit* line, int row, int col) const {
        // The typed code goes in first: the lookup starts from it.
        auto* self = const_cast<PropertyGridDelegate*>(this);
        // The signals are not const, while this is called from the const createEditor. A handler
        // sees cellChanged (if the text changed), then editFinished, then lookupRequested, and
        // finds no editor open at that point.
        Q_EMIT self->commitData(line);
        Q_EMIT self->closeEditor(line, NoHint);
        Q_EMIT m_grid->lookupRequested(row, col);
    }

    PropertyGrid* m_grid;
};

// ---------------------------------------------------------------- grid

PropertyGrid::PropertyGrid(QWidget* parent)
    : QTableView(parent), m_model(new QStandardItemModel(this)), m_header(new MergedHeader(this)) {
    setModel(m_model);
    setHorizontalHeader(m_header);
    setItemDelegate(new PropertyGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // The background that applyLock gives to locked cells.
    m_lockedColor = palette().color(QPalette::ToolTipBase);
    // The dialog closing with an edit open: a valid text is the cell's, any
    // other is dropped quietly, as when the focus leaves the cell.
    m_closeWatch = new CloseWatch(this, [this] {
        // With no edit open the pointer is null and commitEdit simply returns true. Invalid text
        // is tested here first because commitEdit would emit invalidNumber and leave the editor
        // open.
        auto* line = qobject_cast<QLineEdit*>(m_editor.data());
        if (line && !editorTextValid(m_editRow, m_editCol, line->text()))
            closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
        else
            commitEdit();
    });
}

// Widths are in twips; a width of zero or less hides the column just as the hidden flag does. Rows
// that already exist get no items for added columns, and setText and setNumber do nothing on a
// cell without an item.
void PropertyGrid::setColumns(std::vector<PropertyColumn> columns) {
    m_columns = std::move(columns);
    m_model->setColumnCount(int(m_columns.size()));
    for (int c = 0; c < int(m_columns.size()); ++c) {
        const PropertyColumn& col = m_columns[std::size_t(c)];
        const bool hide = col.hidden || col.width <= 0;
        setColumnHidden(c, hide);
        if (!hide)
            setColumnWidth(c, twipsToPixels(col.width));
    }
    // Locks already set on cells survive; added columns start unlocked. All cells are then gone
    // over again because the editable flag of a column may have changed.
    for (auto& locks : m_cellLocks)
        locks.resize(m_columns.size());
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            applyLock(r, c);
}

void PropertyGrid::setHeadings(int rows, std::vector<QStringList> captions, std::vector<HeaderMerge> merges) {
    m_header->setLayout(rows, std::move(captions), std::move(merges));
}

int PropertyGrid::rowCount() const {
    return m_model->rowCount();
}

// Grows and shrinks at the bottom, so the rows that remain keep their values and locks.
void PropertyGrid::setRowCount(int rows) {
    while (rowCount() > rows)
        removeRow(rowCount() - 1);
    while (rowCount() < rows)
        insertRow(rowCount());
}

// The position is clamped: a negative row inserts at the top, one past the end appends.
void PropertyGrid::insertRow(int row) {
    row = std::clamp(row, 0, rowCount());
    QList<QStandardItem*> items;
    for (int c = 0; c < columnCount(); ++c) {
        auto* item = new QStandardItem;
        const bool number = m_columns[std::size_t(c)].kind == PropertyColumn::Number;
        item->setTextAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        // Number cells hold a double from the start, so a fresh one reads as 0 and is shown blank.
        if (number)
            item->setData(0.0, Qt::EditRole);
        items << item;
    }
    const bool was = m_setting;
    m_setting = true;
    m_model->insertRow(row, items);
    m_setting = was;
    // Both lock lists hold one entry per model row and must be changed together with the model.
    // applyLock comes after them because locked() indexes both.
    m_cellLocks.insert(m_cellLocks.begin() + row, std::vector<bool>(m_columns.size(), false));
    m_rowLocks.insert(m_rowLocks.begin() + row, false);
    for (int c = 0; c < columnCount(); ++c)
        applyLock(row, c);
}

void PropertyGrid::removeRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    // An edit in the row being removed is dropped without committing, while its cell still exists.
    if (editing() && m_editRow == row)
        closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    m_model->removeRow(row);
    m_cellLocks.erase(m_cellLocks.begin() + row);
    m_rowLocks.erase(m_rowLocks.begin() + row);
}

QString PropertyGrid::text(int row, int col) const {
    const QStandardItem* item = m_model->item(row, col);
    return item ? item->data(Qt::EditRole).toString() : QString();
}

double PropertyGrid::number(int row, int col) const {
    const QStandardItem* item = m_model->item(row, col);
    return item ? item->data(Qt::EditRole).toDouble() : 0.0;
}

// What the user sees in a cell. Zero is blank in number columns. Without a format QString::number
// applies its default of six significant digits, so 1234.567 shows as 1234.57, though the stored
// value stays exact.
QString PropertyGrid::shownText(int row, int col) const {
    if (col < 0 || col >= columnCount())
        return {};
    const PropertyColumn& c = m_columns[std::size_t(col)];
    if (c.kind != PropertyColumn::Number)
        return text(row, col);
    const double v = number(row, col);
    if (v == 0)
        return {};
    return c.format.isEmpty() ? QString::number(v) : VbFormat(v, c.format);
}

// Emits no cellChanged: that signal is left to setModelData, so a handler may fill other cells
// from it without setting it off again.
void PropertyGrid::setText(int row, int col, const QString& text) {
    if (QStandardItem* item = m_model->item(row, col)) {
        const bool was = m_setting;
        m_setting = true;
        item->setData(text, Qt::EditRole);
        m_setting = was;
    }
}

void PropertyGrid::setNumber(int row, int col, double value) {
    if (QStandardItem* item = m_model->item(row, col)) {
        const bool was = m_setting;
        m_setting = true;
        item->setData(value, Qt::EditRole);
        m_setting = was;
    }
}

// The row lock is kept apart from the cell locks, so unlocking the row brings back whatever locks
// its cells had of their own.
void PropertyGrid::setRowLocked(int row, bool locked) {
    if (row < 0 || row >= rowCount())
        return;
    m_rowLocks[std::size_t(row)] = locked;
    for (int c = 0; c < columnCount(); ++c)
        applyLock(row, c);
}

void PropertyGrid::setCellLocked(int row, int col, bool locked) {
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    m_cellLocks[std::size_t(row)][std::size_t(col)] = locked;
    applyLock(row, col);
}

// A cell is locked if its row, the cell itself or its column says so; unlocking one of them does
// not override the others. Positions outside the grid count as locked, which lets callers skip a
// range check.
bool PropertyGrid::locked(int row, int col) const {
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return true;
    return m_rowLocks[std::size_t(row)] || m_cellLocks[std::size_t(row)][std::size_t(col)] ||
           !m_columns[std::size_t(col)].editable;
}

// applyLock sets the background too, so a colour given here lasts only until the next lock change
// on the cell or its row, or the next setColumns. Set locks first, colours after.
void PropertyGrid::setCellBackground(int row, int col, const QColor& c) {
    if (QStandardItem* item = m_model->item(row, col))
        item->setBackground(c);
}

// Carries the result of locked() over to the item's flags and colour. Locked cells stay enabled
// and selectable, so the cursor can still rest on them.
void PropertyGrid::applyLock(int row, int col) {
    QStandardItem* item = m_model->item(row, col);
    if (!item)
        return;
    const bool lock = locked(row, col);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!lock)
        f |= Qt::ItemIsEditable;
    item->setFlags(f);
    item->setBackground(lock ? QBrush(m_lockedColor) : QBrush());
}

int PropertyGrid::currentRowIndex() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int PropertyGrid::currentColumnIndex() const {
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void PropertyGrid::setCurrentCell(int row, int col) {
    setCurrentIndex(m_model->index(row, col));
}

bool PropertyGrid::editing() const {
    return !m_editor.isNull();
}

// Only number columns restrict their text. The limits are inclusive, and empty text counts as 0:
// with a minimum of 1 an empty field is refused, with a minimum of 0 it passes.
bool PropertyGrid::editorTextValid(int, int col, const QString& text) const {
    if (col < 0 || col >= columnCount() || m_columns[std::size_t(col)].kind != PropertyColumn::Number)
        return true;
    double v = 0;
    if (!parseNumber(text, v))
        return false;
    const PropertyColumn& c = m_columns[std::size_t(col)];
    return v >= c.minimum && v <= c.maximum;
}

// Returns false when the text is not valid; the editor then stays open with it, and the caller
// should not go on as if the value were stored. True also covers the case of no open edit.
bool PropertyGrid::commitEdit() {
    if (!editing())
        return true;
    QWidget* editor = m_editor;
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !editorTextValid(m_editRow, m_editCol, line->text())) {
        Q_EMIT invalidNumber(m_editRow, m_editCol, line->text());
        return false;
    }
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

// Every end of an edit passes through here, committed or dropped, so editFinished does not tell
// whether the value changed; cellChanged does.
void PropertyGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const int row = m_editRow, col = m_editCol;
    const bool mine = editor && editor == m_editor;
    // The record is cleared before the base call because a hint such as EditNextItem can open the
    // next editor inside that call. Clearing afterwards would wipe out the new editor's record and
    // disarm its watch.
    if (mine) {
        m_editor = nullptr;
        m_editRow = m_editCol = -1;
        m_closeWatch->disarm();
    }
    QTableView::closeEditor(editor, hint);
    if (mine)
        Q_EMIT editFinished(row, col);
}

// Commas are dropped wherever they stand, so "1,234.5" gives 1234.5. Empty text and a lone "-"
// count as 0. On failure value is left untouched.
bool PropertyGrid::parseNumber(const QString& text, double& value) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty() || t == QLatin1String("-")) {
        value = 0;
        return true;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Goes on in reading order to the next visible, unlocked cell, and stays put when none follows.
// With three columns and the middle one locked, it goes from row 0 column 0 to column 2, then to
// row 1 column 0.
void PropertyGrid::moveNext(bool edit) {
    const int rows = rowCount(), cols = columnCount();
    int r = currentRowIndex(), c = currentColumnIndex();
    if (r < 0 || rows == 0)
        return;
    for (int step = 0; step < rows * cols; ++step) {
        if (++c >= cols) {
            c = 0;
            if (++r >= rows)
                return;
        }
        if (!isColumnHidden(c) && !locked(r, c)) {
            setCurrentCell(r, c);
            // The parameter hides the member function of the same name, hence this->.
            if (edit)
                this->edit(currentIndex());
            return;
        }
    }
}

void PropertyGrid::keyPressEvent(QKeyEvent* e) {
    const int row = currentRowIndex(), col = currentColumnIndex();
    // Serves F7 while no editor has the keyboard; inside a lookup editor eventFilter takes it and
    // commits the typed text first. The key is consumed even where there is nothing to look up.
    if (e->key() == Qt::Key_F7) {
        if (row >= 0 && col >= 0 && m_columns[std::size_t(col)].kind == PropertyColumn::Lookup && !locked(row, col))
            Q_EMIT lookupRequested(row, col);
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        moveNext(false);
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

}  // namespace qb
