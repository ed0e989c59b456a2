/*
 * Keeps the text as the only store of the number and parses it anew on each request. The validator
 * restrains typing, but setText can put in other text, so value() and valueAcceptable() do not
 * rely on it, and the latter tests the range itself.
 */
#include "platform/entry_form/integer_box.h"

#include <QValidator>

namespace qb {

namespace {

class IntegerValidator : public QValidator {
public:
    // Holds the box rather than its limits, so a later setRange applies without a new validator.
    explicit IntegerValidator(const IntegerBox* box) : QValidator(const_cast<IntegerBox*>(box)), m_box(box) {}
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Intermediate;
        const bool negative = input.startsWith(QLatin1Char('-'));
        if (negative && m_box->minimum() >= 0) return Invalid;
        const QStringView digits = QStringView(input).mid(negative ? 1 : 0);
        if (digits.isEmpty()) return Intermediate;
        for (QChar c : digits)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
        bool ok = false;
        const qlonglong v = input.toLongLong(&ok);
        if (!ok) return Invalid;
        if (v > m_box->maximum()) return Invalid;
        // With a minimum of 100, "1" and "15" may still grow to "150"; more digits only take a
        // negative number further down.
        if (v < m_box->minimum()) return negative ? Invalid : Intermediate;
        return Acceptable;
    }

private:
    const IntegerBox* m_box;
};

}  // namespace

IntegerBox::IntegerBox(QWidget* parent) : EntryLineEdit(parent) {
    setValidator(new IntegerValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void IntegerBox::setRange(std::int64_t minimum, std::int64_t maximum) {
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
}

bool IntegerBox::isBlank() const { return text().trimmed().isEmpty(); }

std::int64_t IntegerBox::value() const {
    bool ok = false;
    const qlonglong v = text().trimmed().toLongLong(&ok);
    // Blank, malformed or overflowing text reads as 0, just as a real zero does.
    return ok ? v : 0;
}

bool IntegerBox::valueAcceptable() const {
    bool ok = false;
    const qlonglong v = text().trimmed().toLongLong(&ok);
    return ok && v >= m_minimum && v <= m_maximum;
}

bool IntegerBox::setValue(std::int64_t value) {
    if (value < m_minimum || value > m_maximum) return false;
    setText(QString::number(value));
    return true;
}

}  // namespace qb
