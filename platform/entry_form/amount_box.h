#pragma once
// AmountBox: the amount cell of the entry forms (voucher debit, credit,
// foreign amount and totals).  Amounts have two decimals; the box's value is
// a Money.
//
// - Typing: an optional "-", up to 13 integer digits, "." and up to four
//   decimals, so what the user typed is visible while typing (12.347).  The
//   value is the typed number rounded to two decimals, half away from zero
//   (12.347 -> 12.35, -12.345 -> -12.35); when the box loses the focus, or a
//   value is set, it shows that value with two decimals ("12.35").  A zero
//   amount is shown blank.
// - amountText(): the value's text with two decimals, ".00" when the box
//   holds no amount (blank or zero): the text the forms test for "empty".
//   QLineEdit::text() stays what is shown.
// - Limit: 9999999999999.99 either way; a longer number cannot be typed and
//   setValue refuses it.
// - Text put in by the program (setText, a paste from the clipboard) in
//   another form of a number ("1,234.565", "1e3") is read, rounded to cents
//   and shown as the box shows amounts; text that is no number, or past the
//   limit, leaves the value and shows it again.
// - Caret in digit positions counted from the right: position p puts the
//   caret on the digit that has p digits to its right (0 the last digit, 2
//   the units digit of a two-decimal text); the caret at the end of the
//   text is position 0 too.  digitCount() is the number of digits shown.
// - valueChanged is emitted whenever the value changes, by typing or by the
//   program (setValue, clear); a form that fills its cells guards itself.
// - Read-only (QLineEdit::setReadOnly) locks the cell against typing; the
//   key events are still emitted.

#include "platform/entry_form/entry_line_edit.h"
#include "platform/money.h"

namespace qb {

class AmountBox : public EntryLineEdit {
    Q_OBJECT
public:
    static constexpr std::int64_t kLimitRaw = 99999999999999900;  // 9999999999999.99
    static Money limit() { return Money::fromRaw(kLimitRaw); }

    explicit AmountBox(QWidget* parent = nullptr);

    Money value() const { return m_value; }
    // Shows the amount (rounded to two decimals; zero shows blank).  Returns
    // false and changes nothing when its absolute value passes the limit.
    bool setValue(Money amount);
    bool hasAmount() const { return !m_value.isZero(); }
    QString amountText() const;

    int digitCount() const;
    int caretDigitPosition() const;
    void setCaretDigitPosition(int position);
    bool caretAtFirstDigit() const;  // also true when no digit is shown
    bool caretAtLastDigit() const;   // also true when no digit is shown

    // The value of an amount text as the box reads it: blank, "-" or "."
    // are zero; anything else that is not an amount of the box gives nullopt.
    static std::optional<Money> readAmount(const QString& text);

Q_SIGNALS:
    void valueChanged(qb::Money value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextChanged(const QString& text);
    static std::optional<Money> readForeignNumber(const QString& text);
    void showValue();

    Money m_value;
};

}  // namespace qb
