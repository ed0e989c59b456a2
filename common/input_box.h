#pragma once
// The input box: a small modal dialog that asks for one value (a name for a
// saved report or print format, a group's name, a number of copies).
// Callers never touch its controls: they call InputText, InputTextWithParent
// or InputNumber, which prepare the dialog, show it and give the typed text
// or nullopt when the user cancels.
//
// Tests (and tools that run without a user) install an answerer, which is
// handed the prepared dialog instead of showing it modally: it types into
// txtInput() and clicks the buttons, so the dialog's own checks still run.

#include "platform/qt_fwd.h"
#include "platform/value.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace qb::common {

inline constexpr char kInputNotNumberText[] = "请输入一个数值。";
inline constexpr char kInputNotWholeText[] = "请输入一个整数。";

// Why a number typed into the input box is refused, checked in this order:
// not a number; below the minimum or above the maximum (blank bounds are not
// given; the message names the bounds as the caller passed them); a fraction
// when a whole number is asked for.  nullopt when the text is accepted.
// Makes a small dialog wide enough that its title bar shows the whole
// title beside the window's own buttons.
void FitWindowTitle(QDialog* dialog);

std::optional<QString> CheckInputNumber(const QString& text, const Value& minimum,
                                        const Value& maximum, bool wholeNumber);

class dlgInputBox : public QDialog {
    Q_OBJECT
public:
    explicit dlgInputBox(QWidget* parent = nullptr);

    // Text mode: "InputBox"; number mode: "InputNum"; "OK" once confirmed.
    QString tag() const { return m_tag; }

    void prepareText(const QString& prompt, const QString& title, int maxLength, bool required,
                     const Value& defaultValue);
    void prepareNumber(const QString& prompt, const QString& title, const Value& minimum,
                       const Value& maximum, bool wholeNumber, const Value& defaultValue);
    // The help topic F1 opens: the calling window's, else the dialog's own.
    void setParentTopic(const QString& topic) { m_parentTopic = topic; }
    QString helpTopic() const;

    QLabel* lblPrompt() const { return m_prompt; }
    QLineEdit* txtInput() const { return m_input; }
    QPushButton* btnOK() const { return m_ok; }
    QPushButton* btnCancel() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onInputChanged();
    void onOk();
    void onCancel();

    QLabel* m_prompt = nullptr;
    QLineEdit* m_input = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_tag;
    QString m_parentTopic;
    bool m_required = false;
    Value m_minimum;
    Value m_maximum;
    bool m_whole = false;
};

// The typed text (not trimmed), or nullopt when cancelled.  A required value
// keeps OK disabled while the input is blank.
std::optional<QString> InputText(const QString& prompt, const QString& title,
                                 std::int16_t maxLength, bool required,
                                 const Value& defaultValue = Value());
// The same; F1 in the dialog opens the help of the calling window.
std::optional<QString> InputTextWithParent(const QString& prompt, const QString& title,
                                           std::int16_t maxLength, bool required,
                                           const Value& defaultValue,
                                           const QString& parentWindowName);
// The typed text of a number within the bounds (either may be blank), or
// nullopt when cancelled.
std::optional<QString> InputNumber(const QString& prompt, const QString& title,
                                   const Value& minimum, const Value& maximum, bool wholeNumber,
                                   const Value& defaultValue = Value());

// Replaces showing the dialog modally; returns the previous answerer.  An
// empty function restores the modal dialog.
using InputBoxAnswerer = std::function<void(dlgInputBox&)>;
InputBoxAnswerer SetInputBoxAnswerer(InputBoxAnswerer answerer);

}  // namespace qb::common
