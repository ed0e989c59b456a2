#pragma once
// DateBox: the date box of the entry forms (voucher date, settlement date).
// The date is shown with a four-digit year and two-digit month and day in
// the order and with the separator the session uses (order 1 day-month-year,
// 2 month-day-year, 3 year-month-day; the window passes
// common::CurrentSession's dateOrder and dateSeparator, since platform/ sees
// no session).  Digits are typed over a fixed mask, so the separators stay
// where they are.
//
// - date(): the date shown, or a null QDate when the box is blank, the text
//   is no date, or the date is outside minimum..maximum.  dateAcceptable()
//   also accepts a blank box when it may be empty.  A text that is not
//   acceptable stays in the box: the form decides what to say.
// - setDate refuses (false, nothing changed) a date outside the range, and
//   a null date unless the box may be empty (a null date empties it).
// - Getting the focus (not by a click) selects the first part, the year of
//   year-month-day dates; a blank box puts the caret at its start.  Left and Right without a modifier
//   move the selection from part to part (the part holding the selection
//   start, with the separator after it, to the whole next or previous part);
//   from the last part Right, and from the first part Left, are the line
//   edit's own.
// - keyDown / keyPressed come first (EntryLineEdit); a consumed key does
//   none of this.

#include "platform/entry_form/entry_line_edit.h"

#include <QDate>
#include <array>

namespace qb {

class DateBox : public EntryLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // order 1, 2 or 3 (anything else is 3); the separator is one character
    // (a longer or empty one falls back to "/", as the session does).
    void setDateOrder(int order, const QString& separator);
    int dateOrder() const { return m_order; }
    QString dateSeparator() const { return m_separator; }

    QDate minimum() const { return m_minimum; }
    QDate maximum() const { return m_maximum; }
    void setRange(const QDate& minimum, const QDate& maximum);
    void setMinimum(const QDate& minimum) { setRange(minimum, std::max(minimum, m_maximum)); }
    void setMaximum(const QDate& maximum) { setRange(std::min(m_minimum, maximum), maximum); }
    bool mayBeEmpty() const { return m_mayBeEmpty; }
    void setMayBeEmpty(bool on) { m_mayBeEmpty = on; }

    bool isBlank() const;
    QDate date() const;
    bool dateAcceptable() const;
    bool setDate(const QDate& date);

    // The date of a text in this box's order: null when the text is no date
    // (out-of-range dates are read; date() applies the range).
    QDate readDate(const QString& shown) const;
    QString formatDate(const QDate& date) const;

    // The parts in the order shown: start and length of year, month, day.
    struct Part { int start; int length; };
    Part yearPart() const;
    Part monthPart() const;
    Part dayPart() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void typeKey(QKeyEvent* event) override;

private:
    void applyMask();
    // The parts left to right.
    std::array<Part, 3> partsInOrder() const;
    int partIndexAt(int position) const;

    int m_order = 3;
    QString m_separator = QStringLiteral("-");
    QDate m_minimum{1900, 1, 1};
    QDate m_maximum{9999, 12, 31};
    bool m_mayBeEmpty = true;
};

}  // namespace qb
