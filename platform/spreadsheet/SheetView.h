#pragma once
// SheetView: shows and edits a Sheet.  Column letters above, row numbers
// at the left; the active cell and its block are the sheet's own
// selection.  A click selects, a drag or Shift with the arrows extends the
// block; typing or F2 opens the cell editor, Enter confirms it (and moves
// down), Esc drops it.  The editor's text also reaches the sheet when the
// focus leaves it for another widget or window (not for a menu that opens
// over it) and before the window that holds the view closes, and a window
// calls commitEdit before it reads or replaces the sheet (saving, printing, closing), so a typed value is never left behind
// in an editor the sheet does not see.  Cells take typing only while the sheet's EditFlags
// allow it and the cell is not locked (editRefused otherwise).  The sheet
// must outlive the view.

#include "platform/qt_fwd.h"

#include <QAbstractScrollArea>
#include <functional>

namespace qb {
class CloseWatch;
}

namespace qb::spreadsheet {

class Sheet;

class SheetView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit SheetView(Sheet& sheet, QWidget* parent = nullptr);
    ~SheetView() override;

    Sheet& sheet() { return m_sheet; }
    // Opens the editor on the active cell with this text (empty: its input).
    bool beginEdit(const QString& text = QString(), bool replace = false);
    bool editing() const;
    // The editor's text into its cell (nothing when no edit is open).
    void commitEdit();
    void cancelEdit();
    // The cell under a point of the viewport, or (0, 0).
    std::pair<int, int> cellAt(const QPoint& pos) const;
    // The rectangle of a cell (of its merged block) in the viewport.
    QRect cellRect(int row, int col) const;
    // Pixels per twip on screen.
    static constexpr double kScale = 96.0 / 1440.0;
    // Text typed on the sheet (a key's text or an input method's commit),
    // offered to the host before the cell editor opens with it; true when
    // the host took it.
    std::function<bool(const QString& text)> typingFilter;

Q_SIGNALS:
    void cellChanged(int row, int col);
    void cellKeyPress(int key);
    void selectionChanged();
    void editRefused();
    void mouseDown(int row, int col, Qt::MouseButton button);
    void mouseMoved(int row, int col);
    void mouseUp(int row, int col, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // While a cell is being edited the editor keeps the keys, whoever gives
    // the view the focus.
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab move along the row (confirming an edit) instead of
    // taking the focus to the next widget.
    bool event(QEvent* event) override;

private:
    int colX(int col) const;  // left edge of a column in the viewport
    int rowY(int row) const;
    int colPixels(int col) const;
    int rowPixels(int row) const;
    void updateScrollBars();
    void moveActive(int dr, int dc, bool extend);
    bool editable(int row, int col) const;
    void ensureVisible(int row, int col);

    Sheet& m_sheet;
    QLineEdit* m_editor = nullptr;
    CloseWatch* m_closeWatch = nullptr;
    // An edit is open (the editor may be hidden with its window).
    bool m_editing = false;
    int m_editRow = 0, m_editCol = 0;
    bool m_dragging = false;
    static constexpr int kHeaderWidth = 40;
    static constexpr int kHeaderHeight = 22;
};

}  // namespace qb::spreadsheet
