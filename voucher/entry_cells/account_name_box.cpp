/*
 * Shows a read-only account text on as many lines as the box is tall enough for. shownLines wraps
 * the text inside the rectangle from textArea, and paintEvent leaves a single line to QLineEdit
 * but draws several lines itself.
 */
#include "voucher/entry_cells/account_name_box.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

namespace qb::voucher {

namespace {

// The space QLineEdit leaves between its frame and its text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

}  // namespace

AccountNameBox::AccountNameBox(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    // As tall as its row: two lines in the currency layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Wrapping and painting both take this rectangle, so the line breaks fit the width that is drawn
// on.
QRect AccountNameBox::textArea() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin, -kVerticalMargin);
}

QStringList AccountNameBox::shownLines() const {
    const QRect area = textArea();
    const QFontMetrics fm = fontMetrics();
    const QString shown = text();
    // With a line spacing of 16, an area 31 high keeps the text on one line and 32 is enough to
    // wrap.
    if (area.height() < 2 * fm.lineSpacing() || shown.isEmpty())
        return {shown};
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    const int fitting = area.height() / fm.lineSpacing();
    layout.beginLayout();
    // The width must be set before a line's start and length can be read. Text beyond the last
    // fitting line is left out.
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < fitting; line = layout.createLine()) {
        line.setLineWidth(area.width());
        lines << shown.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

void AccountNameBox::paintEvent(QPaintEvent* event) {
    const QStringList lines = shownLines();
    if (lines.size() < 2) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // QLineEdit's own painting is bypassed here, so the frame and background have to be drawn
    // before the text.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect area = textArea();
    const int spacing = fontMetrics().lineSpacing();
    painter.setClipRect(area);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    // Centres the block of lines: two lines of 16 in a height of 40 start 4 below the top.
    int top = area.top() + (area.height() - int(lines.size()) * spacing) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(area.left(), top, area.width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += spacing;
    }
}

}  // namespace qb::voucher
