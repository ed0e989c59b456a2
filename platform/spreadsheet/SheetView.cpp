/*
 * Shows a Sheet in a scrolling area with row and column headings and lets the user select and edit
 * its cells by keyboard and mouse. Contents, selection and merges stay in the Sheet; the view
 * holds the scroll position, a drag flag and one line editor reused for every edit. Keys and
 * clicks call the sheet, whose onChanged callback refreshes the scroll bars and repaints. An edit
 * opens in beginEdit and ends in commitEdit or cancelEdit. Rows and columns count from 1, 0 means
 * no cell, and a scroll bar's value is the number of rows or columns scrolled off.
 */
#include "platform/spreadsheet/SheetView.h"

#include "platform/entry_grid/close_watch.h"
#include "platform/spreadsheet/cell_font.h"
#include "platform/spreadsheet/sheet.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

namespace qb::spreadsheet {

namespace {

// The lowest byte is red and the third is blue, the reverse of the usual RGB order: 0x0000FF gives
// QColor(255, 0, 0). kDefaultColor is not a colour but asks for the fallback.
QColor colorOf(std::int32_t bgr, const QColor& fallback) {
    if (bgr == kDefaultColor)
        return fallback;
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

}  // namespace

SheetView::SheetView(Sheet& sheet, QWidget* parent) : QAbstractScrollArea(parent), m_sheet(sheet) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without tracking, moves arrive only while a button is down, and mouseMoved would stay silent
    // during plain hovering.
    viewport()->setMouseTracking(true);
    m_editor = new QLineEdit(viewport());
    m_editor->hide();
    m_editor->setFrame(false);
    // The filter lets eventFilter see the editor's Tab keys and its loss of focus before the line
    // edit handles them.
    m_editor->installEventFilter(this);
    m_closeWatch = new CloseWatch(this, [this] { commitEdit(); });
    // Enter in the editor reaches keyPressEvent, which confirms and moves.
    m_sheet.onChanged = [this] {
        updateScrollBars();
        viewport()->update();
    };
    m_sheet.onCellChanged = [this](int r, int c) { Q_EMIT cellChanged(r, c); };
    updateScrollBars();
}

// Both callbacks capture this, and the sheet is held by reference, so it can outlive the view.
// They are cleared so that a later change in the sheet does not call into a destroyed object.
SheetView::~SheetView() {
    m_sheet.onChanged = nullptr;
    m_sheet.onCellChanged = nullptr;
}

// A hidden column measures 0, which makes it vanish from all position sums. A shown one is rounded
// to the nearest pixel but takes at least 1, so a very narrow column still exists on screen.
int SheetView::colPixels(int col) const {
    return m_sheet.colHidden(col) ? 0 : std::max(1, int(m_sheet.colWidth(col) * kScale + 0.5));
}

int SheetView::rowPixels(int row) const {
    return std::max(1, int(m_sheet.rowHeight(row) * kScale + 0.5));
}

// Adds up the columns between the first one shown and col. With a scroll value of 2 the sum starts
// at column 3, so colX(5) is the heading width plus columns 3 and 4.
int SheetView::colX(int col) const {
    int x = kHeaderWidth;
    for (int c = horizontalScrollBar()->value() + 1; c < col; ++c)
        x += colPixels(c);
    return x;
}

int SheetView::rowY(int row) const {
    int y = kHeaderHeight;
    for (int r = verticalScrollBar()->value() + 1; r < row; ++r)
        y += rowPixels(r);
    return y;
}

void SheetView::updateScrollBars() {
    // The range ends at rowCount - 1 so that the last row can be scrolled up to the top. An empty
    // sheet gets the range 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, m_sheet.rowCount() - 1));
    horizontalScrollBar()->setRange(0, std::max(0, m_sheet.colCount() - 1));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() / 20));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() / 80));
}

void SheetView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Walks from the first shown row and column until the running edge passes the point. A hidden
// column adds nothing to the edge and so is never hit. Gives {0, 0} over the headings or past the
// last cell, and the first cell of a merged block for any point in it; callers need to test only
// the row.
std::pair<int, int> SheetView::cellAt(const QPoint& pos) const {
    if (pos.x() < kHeaderWidth || pos.y() < kHeaderHeight)
        return {0, 0};
    int row = 0, col = 0;
    int y = kHeaderHeight;
    for (int r = verticalScrollBar()->value() + 1; r <= m_sheet.rowCount(); ++r) {
        y += rowPixels(r);
        if (pos.y() < y) {
            row = r;
            break;
        }
    }
    int x = kHeaderWidth;
    for (int c = horizontalScrollBar()->value() + 1; c <= m_sheet.colCount(); ++c) {
        x += colPixels(c);
        if (pos.x() < x) {
            col = c;
            break;
        }
    }
    if (!row || !col)
        return {0, 0};
    if (const auto m = m_sheet.mergeAt(row, col))
        return {m->row1, m->col1};
    return {row, col};
}

// For any cell of a merged block this is the rectangle of the whole block. It is in viewport
// coordinates, so it holds only until the next scroll.
QRect SheetView::cellRect(int row, int col) const {
    int r2 = row, c2 = col;
    if (const auto m = m_sheet.mergeAt(row, col)) {
        row = m->row1, col = m->col1, r2 = m->row2, c2 = m->col2;
    }
    int w = 0, h = 0;
    for (int c = col; c <= c2; ++c)
        w += colPixels(c);
    for (int r = row; r <= r2; ++r)
        h += rowPixels(r);
    return QRect(colX(col), rowY(row), w, h);
}

// Paints in layers: cells, then the active cell's frame, then the headings, which cover whatever a
// cell or the frame has drawn into their strips.
void SheetView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    p.fillRect(area, Qt::white);
    const int firstRow = verticalScrollBar()->value() + 1, firstCol = horizontalScrollBar()->value() + 1;
    const MergeRange sel = m_sheet.selection();
    // Visible rows and columns.
    int lastRow = firstRow, lastCol = firstCol;
    // The loop leaves lastRow one past the last row that is at least partly in view. The std::min
    // below keeps it inside the sheet; at worst one row beyond the visible area is painted.
    for (int y = kHeaderHeight; lastRow <= m_sheet.rowCount() && y < area.height(); ++lastRow)
        y += rowPixels(lastRow);
    for (int x = kHeaderWidth; lastCol <= m_sheet.colCount() && x < area.width(); ++lastCol)
        x += colPixels(lastCol);
    lastRow = std::min(lastRow, m_sheet.rowCount());
    lastCol = std::min(lastCol, m_sheet.colCount());
    const QColor grid(208, 208, 208);
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = firstCol; c <= lastCol; ++c) {
            if (m_sheet.colHidden(c))
                continue;
            const auto m = m_sheet.mergeAt(r, c);
            // A merged block is drawn from its first visible cell.
            if (m && !((r == m->row1 || r == firstRow) && (c == m->col1 || c == firstCol)))
                continue;
            // Contents and format of a block come from its first cell, even when that cell is
            // scrolled off and the block is drawn from a later one.
            const int cr = m ? m->row1 : r, cc = m ? m->col1 : c;
            const QRect rect = cellRect(r, c);
            const bool selected = sel.contains(r, c);
            p.fillRect(rect, colorOf(m_sheet.cellBackColor(cr, cc), Qt::white));
            // The active cell keeps its plain background, so it stands out in a selected block.
            // The tint is translucent and lets the cell's own colour show through.
            if (selected && !(r == m_sheet.row() && c == m_sheet.col()))
                p.fillRect(rect, QColor(0, 120, 215, 40));
            p.setPen(grid);
            // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
            // height, hence the shrinking by 1.
            p.drawRect(rect.adjusted(0, 0, -1, -1));
            const int slash = m_sheet.cellSlash(cr, cc);
            p.setPen(Qt::black);
            if (slash & SlashLine::Down)
                p.drawLine(rect.topLeft(), rect.bottomRight());
            if (slash & SlashLine::Up)
                p.drawLine(rect.bottomLeft(), rect.topRight());
            QString text = m_sheet.displayText(cr, cc);
            if (text.isEmpty())
                continue;
            const QFont font = QFontOf(m_sheet.cellFont(cr, cc), m_sheet.defaultFont());
            p.setFont(font);
            int align = Qt::AlignVCenter;
            switch (m_sheet.cellAlign(cr, cc)) {
            case Align::Left: align |= Qt::AlignLeft; break;
            case Align::Centre: align |= Qt::AlignHCenter; break;
            case Align::Right: align |= Qt::AlignRight; break;
            // With no explicit alignment, numbers go right and everything else left.
            default: align |= m_sheet.cellValue(cr, cc).isNumber() ? Qt::AlignRight : Qt::AlignLeft;
            }
            const QRect inner = rect.adjusted(3, 0, -3, 0);
            // A number too wide for a column with its overflow mark shows "###".
            if (m_sheet.cellValue(cr, cc).isNumber() && m_sheet.colOverflowMark(cc) &&
                QFontMetrics(font).horizontalAdvance(text) > inner.width())
                text = QStringLiteral("###");
            p.setPen(colorOf(m_sheet.cellForeColor(cr, cc), Qt::black));
            p.drawText(inner, align, text);
        }
    }
    // The active cell's frame.
    if (m_sheet.row() >= firstRow && m_sheet.col() >= firstCol) {
        p.setPen(QPen(QColor(0, 90, 180), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cellRect(m_sheet.row(), m_sheet.col()).adjusted(1, 1, -1, -1));
    }
    // Headings.
    p.setFont(font());
    p.setPen(Qt::black);
    p.fillRect(QRect(0, 0, area.width(), kHeaderHeight), QColor(236, 236, 236));
    p.fillRect(QRect(0, 0, kHeaderWidth, area.height()), QColor(236, 236, 236));
    for (int c = firstCol; c <= lastCol; ++c) {
        if (m_sheet.colHidden(c))
            continue;
        const QRect r(colX(c), 0, colPixels(c), kHeaderHeight);
        p.setPen(grid);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, formula::ColumnLetters(c));
    }
    for (int r = firstRow; r <= lastRow; ++r) {
        const QRect rr(0, rowY(r), kHeaderWidth, rowPixels(r));
        p.setPen(grid);
        p.drawRect(rr.adjusted(0, 0, -1, -1));
        // The sheet's header rows have their row numbers in blue.
        p.setPen(r <= m_sheet.headerRowCount() ? QColor(0, 0, 160) : QColor(Qt::black));
        p.drawText(rr, Qt::AlignCenter, QString::number(r));
    }
}

bool SheetView::editable(int row, int col) const {
    return m_sheet.cellsEditable() && !m_sheet.cellLocked(row, col);
}

bool SheetView::editing() const {
    return m_editing;
}

// Opens the editor on the active cell. With replace the text stands alone, otherwise it is
// appended to the cell's formula: for a cell holding 12 and the text 5, the editor starts with 5
// or with 125. Returns false, after editRefused, when the cell may not be edited.
bool SheetView::beginEdit(const QString& text, bool replace) {
    const int r = m_sheet.row(), c = m_sheet.col();
    if (!editable(r, c)) {
        Q_EMIT editRefused();
        return false;
    }
    // Scrolling comes first because cellRect below depends on the scroll position.
    ensureVisible(r, c);
    m_editRow = r;
    m_editCol = c;
    m_editor->setGeometry(cellRect(r, c).adjusted(1, 1, -1, -1));
    m_editor->setText(replace ? text : m_sheet.cellFormula(r, c) + text);
    m_editing = true;
    m_closeWatch->arm();
    m_editor->show();
    m_editor->setFocus();
    return true;
}

// Does nothing without an open edit, so callers need not check. The text goes to the cell where
// the edit began, not to the active cell, which may have moved since. Unchanged text is not
// written and reports no change.
void SheetView::commitEdit() {
    if (!m_editing)
        return;
    // Cleared before the focus moves: otherwise the editor's focus loss could commit a second time
    // in eventFilter, and focusInEvent would hand the focus back to the hidden editor.
    m_editing = false;
    m_closeWatch->disarm();
    const QString text = m_editor->text();
    // The keys stay on the sheet when they were in the editor.
    const bool hadFocus = m_editor->hasFocus();
    m_editor->hide();
    if (hadFocus)
        setFocus();
    if (text != m_sheet.cellFormula(m_editRow, m_editCol)) {
        m_sheet.setCellFormula(m_editRow, m_editCol, text);
        Q_EMIT cellChanged(m_editRow, m_editCol);
    }
    viewport()->update();
}

// The sheet is not touched, so the cell keeps its old contents. As in commitEdit, the flag goes
// first, or the focus change would commit the text being dropped.
void SheetView::cancelEdit() {
    m_editing = false;
    m_closeWatch->disarm();
    m_editor->hide();
    setFocus();
}

// A row scrolled off above becomes the top row: with value 5 row 6 is on top, and asking for row 4
// sets value 3. A row below is approached one step at a time until it fits; the stop at row - 1
// leaves a row taller than the viewport at the top instead of scrolling past it. Columns work
// alike.
void SheetView::ensureVisible(int row, int col) {
    if (row <= verticalScrollBar()->value())
        verticalScrollBar()->setValue(row - 1);
    else
        while (rowY(row) + rowPixels(row) > viewport()->height() && verticalScrollBar()->value() < row - 1)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    if (col <= horizontalScrollBar()->value())
        horizontalScrollBar()->setValue(col - 1);
    else
        while (colX(col) + colPixels(col) > viewport()->width() && horizontalScrollBar()->value() < col - 1)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
}

// Moves the active cell by one step or, with extend, moves the far end of the selected block while
// the active cell stays its anchor.
void SheetView::moveActive(int dr, int dc, bool extend) {
    int r = extend ? m_sheet.rowEnd() : m_sheet.row();
    int c = extend ? m_sheet.colEnd() : m_sheet.col();
    // Step over a merged block as one cell.
    if (const auto m = m_sheet.mergeAt(r, c)) {
        // The step starts from the block's edge in the direction of travel: going down from a
        // block over rows 2 to 4 sets r to 4, and the move lands on row 5.
        if (dr > 0) r = m->row2;
        if (dc > 0) c = m->col2;
        if (dr < 0) r = m->row1;
        if (dc < 0) c = m->col1;
    }
    r = std::clamp(r + dr, 1, m_sheet.rowCount());
    c = std::clamp(c + dc, 1, m_sheet.colCount());
    // Hidden columns are stepped over in the same direction: with column 3 hidden, Right from 2
    // lands on 4. The dc != 0 test keeps a vertical move in a hidden column from looping forever.
    while (m_sheet.colHidden(c) && c + dc >= 1 && c + dc <= m_sheet.colCount() && dc != 0)
        c += dc;
    if (extend)
        m_sheet.setBlock(m_sheet.row(), m_sheet.col(), r, c);
    else
        m_sheet.setActiveCell(r, c);
    ensureVisible(r, c);
    Q_EMIT selectionChanged();
}

void SheetView::keyPressEvent(QKeyEvent* event) {
    if (editing()) {
        // Keys the editor leaves: Esc drops the edit, moving keys confirm
        // it.  Any other (a Shift pressed for the next character, a function
        // key for the window) leaves the edit open.
        switch (event->key()) {
        case Qt::Key_Escape: cancelEdit(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The key is not used up by the commit: it goes on to the code below, so Enter both
            // confirms and moves down. PageUp and PageDown have no case there and reach the base
            // class, which scrolls.
            commitEdit();
            setFocus();
            break;
        default: event->ignore(); return;
        }
    }
    // Sent before the key takes effect, so a receiver still sees the old active cell. Keys that
    // return from the editing branch above are not reported.
    Q_EMIT cellKeyPress(event->key());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Up: moveActive(-1, 0, shift); return;
    case Qt::Key_Down: moveActive(1, 0, shift); return;
    case Qt::Key_Left: moveActive(0, -1, shift); return;
    case Qt::Key_Right: moveActive(0, 1, shift); return;
    case Qt::Key_Tab: moveActive(0, 1, false); return;
    case Qt::Key_Backtab: moveActive(0, -1, false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: moveActive(1, 0, false); return;
    case Qt::Key_F2: beginEdit(); return;
    case Qt::Key_Delete:
        if (editable(m_sheet.row(), m_sheet.col())) {
            m_sheet.action(SheetAction::ClearBlock);
            Q_EMIT cellChanged(m_sheet.row(), m_sheet.col());
        } else
            Q_EMIT editRefused();
        return;
    default: break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // A filter that returns true has taken the text itself, and no edit starts.
        if (typingFilter && typingFilter(text))
            return;
        beginEdit(text, true);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Text composed through an input method arrives here instead of in keyPressEvent and starts an
// edit under the same typingFilter rule. Only committed text counts; a composition still in
// progress is not shown.
void SheetView::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() && !(typingFilter && typingFilter(event->commitString())))
        beginEdit(event->commitString(), true);
    event->accept();
}

// While an edit is open the focus belongs to the editor, so the view passes it on.
void SheetView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    if (editing())
        m_editor->setFocus();
}

namespace {

// Shift is allowed because Shift+Tab arrives as Backtab. Ctrl and Alt combinations are left to the
// window.
bool IsPlainTab(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

// QWidget::event would use Tab to move the focus to the next widget before keyPressEvent saw it,
// so the key is taken here.
bool SheetView::event(QEvent* event) {
    if (IsPlainTab(event)) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool SheetView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && IsPlainTab(event)) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    // The focus leaves the editor for another widget or window: the typed
    // text is the cell's.  A menu opening over the editor keeps the edit
    // (its command commits first), and so does the focus coming to the view,
    // which hands it back.
    if (watched == m_editor && event->type() == QEvent::FocusOut && m_editing) {
        const auto* focus = static_cast<QFocusEvent*>(event);
        // Qt has already switched the focus widget when FocusOut is delivered, so this is the
        // receiver. It is null when no widget of the program has the focus, and then the edit is
        // committed too.
        QWidget* now = QApplication::focusWidget();
        if (focus->reason() != Qt::PopupFocusReason && now != m_editor && now != this && now != viewport())
            commitEdit();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// An open edit is committed first, even when the click then hits a heading or empty space.
// mouseDown goes out before the selection changes, so a receiver can still read the previous
// active cell.
void SheetView::mousePressEvent(QMouseEvent* event) {
    if (editing())
        commitEdit();
    const auto [r, c] = cellAt(event->position().toPoint());
    if (!r)
        return;
    Q_EMIT mouseDown(r, c, event->button());
    if (event->button() == Qt::LeftButton) {
        if (event->modifiers() & Qt::ShiftModifier)
            m_sheet.setBlock(m_sheet.row(), m_sheet.col(), r, c);
        else
            m_sheet.setActiveCell(r, c);
        m_dragging = true;
        Q_EMIT selectionChanged();
    }
}

void SheetView::mouseMoveEvent(QMouseEvent* event) {
    const auto [r, c] = cellAt(event->position().toPoint());
    if (!r)
        return;
    Q_EMIT mouseMoved(r, c);
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        int r2 = r, c2 = c;
        if (const auto m = m_sheet.mergeAt(r, c)) {
            // The drag takes in the whole merged block by choosing its edge farther from the
            // anchor. For a block over rows 4 to 6, an anchor in row 2 gives 6 and an anchor in
            // row 8 gives 4.
            r2 = m->row2 >= m_sheet.row() ? m->row2 : m->row1;
            c2 = m->col2 >= m_sheet.col() ? m->col2 : m->col1;
        }
        m_sheet.setBlock(m_sheet.row(), m_sheet.col(), r2, c2);
        Q_EMIT selectionChanged();
    }
}

// Unlike press and move, a release is reported even off the cells, then with row and column 0, so
// receivers must expect that.
void SheetView::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    const auto [r, c] = cellAt(event->position().toPoint());
    Q_EMIT mouseUp(r, c, event->button());
}

// beginEdit works on the active cell, which the first press of the double click has already set to
// the cell under the pointer.
void SheetView::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto [r, c] = cellAt(event->position().toPoint());
    if (r)
        beginEdit();
}

}  // namespace qb::spreadsheet
