/*
 * Turns what is typed, pasted or set by the program into one rounded Money, m_value, and shows it
 * back. A change of the text goes through onTextChanged, which tries readAmount, then
 * readForeignNumber, and checks the limit before m_value changes; setValue goes the other way,
 * from value to text. showValue writes the text with signals blocked, so the two directions do not
 * call each other. The caret methods count digits alone, so the point and the sign do not matter
 * to them.
 */
#include "platform/entry_form/amount_box.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace qb {

namespace {

const QRegularExpression& AmountPattern() {
    // Both digit runs may be empty, so half-typed texts such as "-", "." and "12." match; a fifth
    // decimal or a fourteenth integer digit does not.
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]{0,13}(\\.[0-9]{0,4})?$"));
    return pattern;
}

bool WithinLimit(Money amount) {
    return amount.raw() <= AmountBox::kLimitRaw && amount.raw() >= -AmountBox::kLimitRaw;
}

// Refuses what cannot become an amount of the box, and a number past the
// limit (13 integer digits allow up to 9999999999999.9999).
class AmountValidator : public QRegularExpressionValidator {
public:
    explicit AmountValidator(QObject* parent)
        : QRegularExpressionValidator(AmountPattern(), parent) {}
    State validate(QString& input, int& pos) const override {
        const State state = QRegularExpressionValidator::validate(input, pos);
        if (state == Invalid) return Invalid;
        // The limit is tested on the rounded amount: 9999999999999.995 fits the pattern but rounds
        // to 10000000000000.00, so its last digit is refused.
        const std::optional<Money> amount = AmountBox::readAmount(input);
        if (!amount || !WithinLimit(*amount)) return Invalid;
        return state;
    }
};

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

AmountBox::AmountBox(QWidget* parent) : EntryLineEdit(parent) {
    setValidator(new AmountValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, &AmountBox::onTextChanged);
}

std::optional<Money> AmountBox::readAmount(const QString& text) {
    const QString t = text.trimmed();
    // A lone sign or point matches the pattern but holds no digit, so it is taken as zero before
    // Money::parse sees it.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String(".") ||
        t == QLatin1String("-."))
        return Money();
    if (!AmountPattern().match(t).hasMatch()) return std::nullopt;
    QString number = t;
    // Completes a half-typed number before it is parsed: ".5" becomes "0.5", "-.5" becomes "-0.5",
    // and the step below makes "12." into "12".
    if (number.startsWith(QLatin1Char('.')) || number.startsWith(QLatin1String("-.")))
        number.insert(number.indexOf(QLatin1Char('.')), QLatin1Char('0'));
    if (number.endsWith(QLatin1Char('.'))) number.chop(1);
    const std::optional<Money> exact = Money::parse(number);
    if (!exact) return std::nullopt;
    return exact->rounded(2, Rounding::HalfAwayFromZero);
}

bool AmountBox::setValue(Money amount) {
    // Rounded before the comparison, so setting 12.347 over a value of 12.35 emits nothing;
    // showValue still runs, as the text may show typed decimals.
    const Money rounded = amount.rounded(2, Rounding::HalfAwayFromZero);
    if (!WithinLimit(rounded)) return false;
    const bool changed = rounded != m_value;
    m_value = rounded;
    showValue();
    if (changed) Q_EMIT valueChanged(m_value);
    return true;
}

QString AmountBox::amountText() const {
    return m_value.isZero() ? QStringLiteral(".00") : m_value.toString(2);
}

void AmountBox::showValue() {
    const QString shown = m_value.isZero() ? QString() : m_value.toString(2);
    // An equal text is left alone, since setText would move the caret to the end.
    if (QLineEdit::text() == shown) return;
    const QSignalBlocker block(this);  // the value is already m_value
    setText(shown);
}

// A number put in by the program or pasted from the clipboard in another
// form: "1,234.50", "1e3", more than four decimals.
std::optional<Money> AmountBox::readForeignNumber(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (std::optional<Money> exact = Money::parse(t)) return exact->rounded(2, Rounding::HalfAwayFromZero);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) return std::nullopt;
    return Money::fromDouble(v, 2, Rounding::HalfAwayFromZero);
}

void AmountBox::onTextChanged(const QString& text) {
    std::optional<Money> amount = readAmount(text);
    // setText bypasses the validator: a number in another form is taken and
    // shown as the box shows amounts; anything else puts the value back.
    const bool typedForm = amount.has_value();
    if (!amount) amount = readForeignNumber(text);
    if (!amount || !WithinLimit(*amount)) {
        showValue();
        return;
    }
    const bool changed = *amount != m_value;
    m_value = *amount;
    // Rewriting text in the typed form here would turn a first "1" into "1.00" while the user
    // still types.
    if (!typedForm) showValue();
    if (changed) Q_EMIT valueChanged(m_value);
}

void AmountBox::focusOutEvent(QFocusEvent* event) {
    EntryLineEdit::focusOutEvent(event);
    showValue();
}

int AmountBox::digitCount() const {
    int count = 0;
    for (QChar c : QLineEdit::text())
        if (IsDigit(c)) ++count;
    return count;
}

int AmountBox::caretDigitPosition() const {
    const QString t = QLineEdit::text();
    // Counts the digits after the caret: in "12.35" a caret before the 2 has 2, 3 and 5 to its
    // right, which gives position 2.
    int right = 0;
    for (qsizetype i = cursorPosition(); i < t.size(); ++i)
        if (IsDigit(t.at(i))) ++right;
    return right > 0 ? right - 1 : 0;
}

void AmountBox::setCaretDigitPosition(int position) {
    const QString t = QLineEdit::text();
    int right = 0;
    // Walks left from the end past point and sign: position 2 in "12.35" passes 5 and 3 and stops
    // at index 1, before the 2.
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        if (!IsDigit(t.at(i))) continue;
        if (right == position) {
            setCursorPosition(int(i));
            return;
        }
        ++right;
    }
    // Past the leftmost digit: the caret goes before the first one.
    if (position < 0) setCursorPosition(int(t.size()));
    else setCursorPosition(0);
}

bool AmountBox::caretAtFirstDigit() const {
    const int count = digitCount();
    if (count == 0) return true;
    const QString t = QLineEdit::text();
    for (qsizetype i = 0; i < cursorPosition(); ++i)
        if (IsDigit(t.at(i))) return false;
    return true;
}

bool AmountBox::caretAtLastDigit() const { return digitCount() == 0 || caretDigitPosition() == 0; }

}  // namespace qb
