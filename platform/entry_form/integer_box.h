#pragma once
// IntegerBox: a whole-number box of the entry forms (voucher number,
// attachments, serial number).  The text may be blank: isBlank() tells, and
// value() then reads 0.  Only digits (and a leading "-" when the minimum is
// below 0) can be typed, and never a number past the maximum or, for a
// negative number, below the minimum; a positive number below the minimum
// can stand while it is being typed, so valueAcceptable() tells whether the
// text holds a number in range.  The number box of the voucher is the one
// whose maximum is 32767.

#include "platform/entry_form/entry_line_edit.h"

#include <cstdint>

namespace qb {

class IntegerBox : public EntryLineEdit {
    Q_OBJECT
public:
    explicit IntegerBox(QWidget* parent = nullptr);

    std::int64_t minimum() const { return m_minimum; }
    std::int64_t maximum() const { return m_maximum; }
    // A value that falls outside the new range is left in the box; the text
    // is then no longer acceptable.
    void setRange(std::int64_t minimum, std::int64_t maximum);
    void setMinimum(std::int64_t minimum) { setRange(minimum, std::max(minimum, m_maximum)); }
    void setMaximum(std::int64_t maximum) { setRange(std::min(m_minimum, maximum), maximum); }

    bool isBlank() const;
    std::int64_t value() const;
    bool valueAcceptable() const;
    // Shows the number; false and nothing changed when it is out of range.
    bool setValue(std::int64_t value);

private:
    std::int64_t m_minimum = 0;
    std::int64_t m_maximum = 2147483647;
};

}  // namespace qb
