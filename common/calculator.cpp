/*
 * Runs a left-to-right calculator on the text being typed and a running result, joined by one
 * waiting operator. Button clicks and typed keys both go through dlgCalculator::press, which hands
 * the key to the engine and then redraws the display. The engine applies the waiting operator only
 * when the next operator or "=" arrives, so "2+3*4=" goes 2, 5, 20. After a division by zero it
 * takes nothing but "C", a digit or a point.
 */
#include "common/calculator.h"

#include "common/form_helpers.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <cmath>

namespace qb::common {

namespace {
const QString kDivideByZero = QString::fromUtf8("除数不能为零");

QString formatNumber(double v) {
    // Leftovers of binary arithmetic become zero: 0.3-0.1-0.2 leaves about -3e-17 and shows "0".
    // The 15 digits likewise turn 0.1+0.2 into "0.3".
    if (std::fabs(v) < 1e-12) v = 0;
    return QString::number(v, 'g', 15);
}
}  // namespace

void CalculatorEngine::applyPending() {
    const double rhs = m_entry.toDouble();
    switch (m_pending.unicode()) {
    case '+': m_accumulator += rhs; break;
    case '-': m_accumulator -= rhs; break;
    case '*': m_accumulator *= rhs; break;
    case '/':
        if (rhs == 0) {
            m_error = true;
            return;
        }
        m_accumulator /= rhs;
        break;
    // No operator is waiting, so the entry itself becomes the running result.
    default: m_accumulator = rhs; break;
    }
    m_entry = formatNumber(m_accumulator);
}

void CalculatorEngine::press(QChar key) {
    const char16_t k = key.toUpper().unicode();
    if (k == u'C') {
        *this = CalculatorEngine{};
        return;
    }
    if (m_error) {
        if (!key.isDigit() && k != u'.') return;  // only a new number leaves the error
        *this = CalculatorEngine{};
    }
    if (key.isDigit() || k == u'.') {
        if (m_startNew) {
            m_entry = QStringLiteral("0");
            m_startNew = false;
        }
        if (k == u'.') {
            if (!m_entry.contains(u'.')) m_entry += u'.';
        } else if (m_entry == QLatin1String("0")) {
            m_entry = key;
        } else if (m_entry == QLatin1String("-0")) {
            // "-0" is left when backspace takes the point from "-0."; a 5 then gives "-5", not
            // "-05".
            m_entry = QStringLiteral("-") + key;
        } else if (m_entry.size() < 20) {
            m_entry += key;
        }
        return;
    }
    switch (k) {
    // Running result and waiting operator stay: "2+3", E, "4=" gives 6.
    case u'E': m_entry = QStringLiteral("0"); m_startNew = false; return;
    case u'B':
        // Only a number being typed can be shortened, not a result. "-5" becomes "0", never a bare
        // sign.
        if (!m_startNew) {
            m_entry.chop(1);
            if (m_entry.isEmpty() || m_entry == QLatin1String("-")) m_entry = QStringLiteral("0");
        }
        return;
    case u'N':
        m_entry = m_entry.startsWith(u'-') ? m_entry.mid(1) : QStringLiteral("-") + m_entry;
        if (m_entry == QLatin1String("-0")) m_entry = QStringLiteral("0");
        return;
    case u'%':
        // "200+10%" makes the entry 20 and leaves "+" waiting, so "=" then gives 220.
        m_entry = formatNumber(m_accumulator * m_entry.toDouble() / 100);
        m_startNew = true;
        return;
    case u'+': case u'-': case u'*': case u'/':
        // Two operators in a row: the later one counts.
        if (!m_startNew || m_pending.isNull()) applyPending();
        m_pending = key;
        m_startNew = true;
        return;
    case u'=':
        // With nothing typed after the operator, the entry still holds the left side: "5+=" gives
        // 10.
        applyPending();
        m_pending = QChar();
        m_startNew = true;
        return;
    default: return;
    }
}

QString CalculatorEngine::display() const {
    return m_error ? kDivideByZero : m_entry;
}

double CalculatorEngine::value() const {
    return m_entry.toDouble();
}

dlgCalculator::dlgCalculator(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgCalculator"));
    setWindowTitle(QString::fromUtf8("计算器"));
    auto* grid = new QGridLayout(this);
    m_display = new QLineEdit(this);
    m_display->setObjectName(QStringLiteral("txtDisplay"));
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignRight);
    m_display->setText(m_engine.display());
    grid->addWidget(m_display, 0, 0, 1, 4);
    struct Key { const char* text; QChar key; int row, col; };
    const Key keys[] = {
        {"C", u'C', 1, 0}, {"CE", u'E', 1, 1}, {"←", u'B', 1, 2}, {"/", u'/', 1, 3},
        {"7", u'7', 2, 0}, {"8", u'8', 2, 1}, {"9", u'9', 2, 2}, {"*", u'*', 2, 3},
        {"4", u'4', 3, 0}, {"5", u'5', 3, 1}, {"6", u'6', 3, 2}, {"-", u'-', 3, 3},
        {"1", u'1', 4, 0}, {"2", u'2', 4, 1}, {"3", u'3', 4, 2}, {"+", u'+', 4, 3},
        {"±", u'N', 5, 0}, {"0", u'0', 5, 1}, {".", u'.', 5, 2}, {"=", u'=', 5, 3},
    };
    for (const Key& k : keys) {
        auto* button = new QPushButton(QString::fromUtf8(k.text), this);
        // A focused button would take Space as a click on itself; without focus or auto-default,
        // Enter is left to keyPressEvent as "=".
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        // Copied for the lambda, because the key table ends with the constructor.
        const QChar key = k.key;
        connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
        grid->addWidget(button, k.row, k.col);
    }
}

void dlgCalculator::press(QChar key) {
    m_engine.press(key);
    m_display->setText(m_engine.display());
}

void dlgCalculator::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: press(u'='); return;
    case Qt::Key_Backspace: press(u'B'); return;
    case Qt::Key_Delete: press(u'E'); return;
    default: break;
    }
    const QString text = event->text();
    // Of the engine's letter keys only C can be typed; E, B and N come from buttons or from Delete
    // and Backspace.
    if (text.size() == 1 && QStringLiteral("0123456789.+-*/=%cC").contains(text[0])) {
        press(text[0]);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowCalculator() {
    // Becomes null when the window is deleted, on closing or together with its parent dialog, so
    // the next call builds a new one.
    static QPointer<dlgCalculator> open;
    // A modal dialog blocks every window outside it: opened from one, the
    // calculator becomes its child window, or it could not be used.
    QWidget* modal = QApplication::activeModalWidget();
    // The flags are passed on because setParent without them would embed the calculator in the
    // dialog. It also hides the widget, hence the show() below.
    if (open && open->parentWidget() != modal && open != modal)
        open->setParent(modal, open->windowFlags());
    if (!open) {
        open = new dlgCalculator(modal);
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
}

void RegisterCalculator() {
    SetCalculatorHook([] { ShowCalculator(); });
}

}  // namespace qb::common
