#pragma once
// The small calculator of the program (F11 and the Tools menu): a pocket
// calculator that works left to right as the desk kind does: "2+3*4=" gives
// 20.  CalculatorEngine holds the rule; dlgCalculator is its window.

#include "platform/qt_fwd.h"

#include <QDialog>
#include <QString>

namespace qb::common {

class CalculatorEngine {
public:
    // One key: a digit, ".", "+", "-", "*", "/", "=", "C" (clear all),
    // "E" (clear entry), "B" (backspace), "N" (change sign), "%" (per cent of
    // the pending operand).  Anything else is ignored.
    void press(QChar key);
    void press(const QString& keys) {
        for (QChar c : keys) press(c);
    }
    // The display: the number being typed or the last result; "除数不能为零"
    // after a division by zero until the next clear or digit.
    QString display() const;
    double value() const;

private:
    void applyPending();

    QString m_entry = QStringLiteral("0");
    double m_accumulator = 0;
    QChar m_pending;          // operator waiting for its right operand
    bool m_startNew = true;   // the next digit begins a new entry
    bool m_error = false;
};

class dlgCalculator : public QDialog {
    Q_OBJECT
public:
    explicit dlgCalculator(QWidget* parent = nullptr);
    const CalculatorEngine& engine() const { return m_engine; }
    QLineEdit* display() const { return m_display; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void press(QChar key);
    CalculatorEngine m_engine;
    QLineEdit* m_display = nullptr;
};

// Shows the calculator (one at a time, not modal).
void ShowCalculator();
// Registers ShowCalculator as the F11 hook of every window.
void RegisterCalculator();

}  // namespace qb::common
