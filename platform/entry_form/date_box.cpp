/*
 * Shows a date through a fixed input mask and reads it back from the text; no QDate is stored, the
 * text is the value. m_order and m_separator decide the mask, the places of the parts and the text
 * formatDate writes, so setDateOrder changes them together. Reading, the selection on focus and
 * the arrow keys take their positions from partsInOrder. The range is applied when date() is read
 * or setDate called, not while the user types.
 */
#include "platform/entry_form/date_box.h"

#include <QKeyEvent>

namespace qb {

namespace {

// Characters with a meaning in an input mask must be escaped to stand for
// themselves.
QString MaskLiteral(const QString& separator) {
    // A separator such as "<" or "9" would otherwise act as a mask command. The argument must hold
    // a character, which setDateOrder sees to.
    static const QString meta = QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\;");
    return meta.contains(separator.at(0)) ? QStringLiteral("\\") + separator : separator;
}

}  // namespace

DateBox::DateBox(QWidget* parent) : EntryLineEdit(parent) { applyMask(); }

void DateBox::setDateOrder(int order, const QString& separator) {
    // Read under the old order, before m_order changes: "03-04-2005" is 3 April in order 1 and
    // would be 4 March once order 2 is set.
    const QDate shown = readDate(displayText());
    const bool blank = isBlank();
    m_order = (order == 1 || order == 2) ? order : 3;
    m_separator = separator.size() == 1 ? separator : QStringLiteral("/");
    applyMask();
    // Has to follow applyMask, as setText fits the text into the mask in force.
    if (!blank && shown.isValid()) setText(formatDate(shown));
}

void DateBox::applyMask() {
    const QString sep = MaskLiteral(m_separator);
    const QString year = QStringLiteral("9999"), two = QStringLiteral("99");
    // Digits typed over blanks; the blank is a space, so an empty box reads
    // as blank.
    QString mask = m_order == 3 ? year + sep + two + sep + two : two + sep + two + sep + year;
    setInputMask(mask + QStringLiteral("; "));
}

void DateBox::setRange(const QDate& minimum, const QDate& maximum) {
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
}

std::array<DateBox::Part, 3> DateBox::partsInOrder() const {
    // The offsets count the one-character separators: in "2005-03-07" the month starts at 5 and
    // the day at 8.
    if (m_order == 3) return {Part{0, 4}, Part{5, 2}, Part{8, 2}};
    return {Part{0, 2}, Part{3, 2}, Part{6, 4}};
}

DateBox::Part DateBox::yearPart() const { return m_order == 3 ? partsInOrder()[0] : partsInOrder()[2]; }
DateBox::Part DateBox::monthPart() const {
    return m_order == 2 ? partsInOrder()[0] : partsInOrder()[1];
}
DateBox::Part DateBox::dayPart() const {
    switch (m_order) {
    case 1: return partsInOrder()[0];
    case 2: return partsInOrder()[1];
    default: return partsInOrder()[2];
    }
}

bool DateBox::isBlank() const {
    for (QChar c : displayText())
        if (c.isDigit()) return false;
    return true;
}

QDate DateBox::readDate(const QString& shown) const {
    auto field = [&shown](Part p, int wantLength) -> int {
        const QString t = shown.mid(p.start, p.length).trimmed();
        // The year needs all four digits, while a month or day may have one: "7" with a blank
        // beside it reads as 7, but "205" as a year gives -1 and so no date.
        if (t.size() != wantLength && !(wantLength == 2 && t.size() == 1)) return -1;
        bool ok = false;
        const int v = t.toInt(&ok);
        return ok ? v : -1;
    };
    const int y = field(yearPart(), 4), m = field(monthPart(), 2), d = field(dayPart(), 2);
    if (y < 0 || m < 0 || d < 0) return QDate();
    return QDate(y, m, d);  // invalid for 2005-02-30
}

QString DateBox::formatDate(const QDate& date) const {
    const QString y = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    const QString m = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    const QString d = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    switch (m_order) {
    case 1: return d + m_separator + m + m_separator + y;
    case 2: return m + m_separator + d + m_separator + y;
    default: return y + m_separator + m + m_separator + d;
    }
}

QDate DateBox::date() const {
    const QDate d = readDate(displayText());
    if (!d.isValid() || d < m_minimum || d > m_maximum) return QDate();
    return d;
}

bool DateBox::dateAcceptable() const { return isBlank() ? m_mayBeEmpty : date().isValid(); }

bool DateBox::setDate(const QDate& date) {
    if (date.isNull()) {
        if (!m_mayBeEmpty) return false;
        clear();
        return true;
    }
    if (!date.isValid() || date < m_minimum || date > m_maximum) return false;
    setText(formatDate(date));
    return true;
}

void DateBox::focusInEvent(QFocusEvent* event) {
    // The base handler goes first, since it can set a caret or selection of its own, which the
    // lines below replace.
    EntryLineEdit::focusInEvent(event);
    if (event->reason() == Qt::MouseFocusReason) return;  // the click places the caret
    // The first part (the year of year-month-day dates): a whole date typed
    // from here fills the box in its order.  A blank box takes it from the start.
    if (isBlank()) {
        setCursorPosition(0);
        return;
    }
    const Part first = partsInOrder()[0];
    setSelection(first.start, first.length);
}

int DateBox::partIndexAt(int position) const {
    const auto parts = partsInOrder();
    // A separator belongs to the part before it: in "2005-03-07" position 4 gives the year, 5 the
    // month.
    if (position >= parts[2].start) return 2;
    if (position >= parts[1].start) return 1;
    return 0;
}

void DateBox::typeKey(QKeyEvent* event) {
    // The keypad flag is masked out because arrow keys can carry it; Shift+Left still reaches the
    // line edit, which extends the selection.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        const int from = partIndexAt(start);
        const int to = from + (key == Qt::Key_Right ? 1 : -1);
        if (to >= 0 && to <= 2) {
            const Part p = partsInOrder()[std::size_t(to)];
            setSelection(p.start, p.length);
            event->accept();
            return;
        }
    }
    EntryLineEdit::typeKey(event);
}

}  // namespace qb
