/*
 * Asks the user for one line of text or a number in a modal dialog. The public functions create a
 * dialog, prepare it for one of the two modes and hand it to runDialog, which returns the typed
 * text or nothing. The dialog's tag carries the state: it holds the mode while the question is
 * open and becomes "OK" only when an answer is accepted. An installed answerer takes the place of
 * the modal loop, so questions can be answered by code.
 */
#include "common/input_box.h"

#include "common/form_helpers.h"
#include "common/line_prompt.h"
#include "common/messages.h"
#include "common/text_helpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace qb::common {

namespace {

const QString kTextMode = QStringLiteral("InputBox");
const QString kNumberMode = QStringLiteral("InputNum");

InputBoxAnswerer& answerer() {
    static InputBoxAnswerer a;
    return a;
}

bool boundGiven(const Value& bound) { return !IsBlank(bound); }


// A number as typed: blanks around it, a sign, decimals and an exponent, in
// either the C or the user's locale.
std::optional<double> readNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    // The C reading wins when both would work: "1.234" is a little over one even where the user's
    // locale groups digits with dots. The isfinite test below refuses texts such as "inf" and
    // "nan".
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok) v = QLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Success is read from the tag, not from the result of exec, so it works alike for an answerer
// that never runs the loop. An accepted empty box gives an empty string, while a cancelled dialog
// gives no value.
std::optional<QString> runDialog(dlgInputBox& dialog) {
    if (answerer())
        answerer()(dialog);
    else
        dialog.exec();
    if (dialog.tag() == QLatin1String("OK")) return dialog.txtInput()->text();
    return std::nullopt;
}

}  // namespace

void FitWindowTitle(QDialog* dialog) {
    QFont bold = dialog->font();
    bold.setBold(true);
    // The title is measured in bold and given room for the frame. A title 200 pixels wide asks for
    // a window of 340 and a box of 280; existing larger minimums are kept.
    const int titleWidth = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 140;
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), titleWidth));
    // A dialog whose layout sizes it from its contents (the toolkit's own
    // input dialog) grows with its input box.
    if (auto* box = dialog->findChild<QLineEdit*>())
        box->setMinimumWidth(std::max(box->minimumWidth(), titleWidth - 60));
}

// Returns the text of the refusal, or nothing when the number is acceptable. Blank bounds do not
// limit, and the bounds themselves pass. With 1 to 12 and whole numbers, 12 is accepted, 12.5 gets
// the range message and 3.5 the whole-number message, because the range is checked first.
std::optional<QString> CheckInputNumber(const QString& text, const Value& minimum,
                                        const Value& maximum, bool wholeNumber) {
    const auto v = readNumber(text);
    if (!v) return QString::fromUtf8(kInputNotNumberText);
    const bool hasMin = boundGiven(minimum);
    const bool hasMax = boundGiven(maximum);
    const bool below = hasMin && *v < minimum.toDouble();
    const bool above = hasMax && *v > maximum.toDouble();
    if (below || above) {
        if (hasMin && hasMax)
            return QStringLiteral("请输入一个 ") + minimum.toText() + QStringLiteral(" 至 ") +
                   maximum.toText() + QStringLiteral(" 之间的数值。");
        if (hasMax) return QStringLiteral("请输入一个小于 ") + maximum.toText() + QStringLiteral(" 的数值。");
        return QStringLiteral("请输入一个大于 ") + minimum.toText() + QStringLiteral(" 的数值。");
    }
    if (wholeNumber && *v != std::trunc(*v)) return QString::fromUtf8(kInputNotWholeText);
    return std::nullopt;
}

dlgInputBox::dlgInputBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgInputBox"));
    m_prompt = new QLabel(QStringLiteral("Prompt："), this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_prompt->setWordWrap(true);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("txtInput"));
    const LinePromptButtons buttons = LayOutLinePrompt(this, m_prompt, m_input);
    m_ok = buttons.ok;
    // OK stays off until prepareText or prepareNumber has set the mode; one of them must run
    // before the dialog is shown.
    m_ok->setEnabled(false);
    m_cancel = buttons.cancel;

    connect(m_input, &QLineEdit::textChanged, this, [this] { onInputChanged(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { onCancel(); });
    PrepareForm(this, FormFlags::Dialog);
}

void dlgInputBox::prepareText(const QString& prompt, const QString& title, int maxLength,
                              bool required, const Value& defaultValue) {
    m_tag = kTextMode;
    setWindowTitle(title);
    FitWindowTitle(this);
    m_prompt->setText(prompt);
    // Set before the default text, so a default that is too long is cut to the limit. Zero or less
    // keeps the line edit's own limit.
    if (maxLength > 0) m_input->setMaxLength(maxLength);
    m_required = required;
    m_ok->setEnabled(!required);
    m_input->setText(IsBlank(defaultValue) ? QString() : defaultValue.toText());
    // An empty default put into an empty box emits no textChanged, so the state of OK is settled
    // by a direct call.
    onInputChanged();
}

void dlgInputBox::prepareNumber(const QString& prompt, const QString& title,
                                const Value& minimum, const Value& maximum, bool wholeNumber,
                                const Value& defaultValue) {
    m_tag = kNumberMode;
    setWindowTitle(title);
    FitWindowTitle(this);
    m_prompt->setText(prompt);
    m_minimum = minimum;
    m_maximum = maximum;
    m_whole = wholeNumber;
    m_required = false;
    m_input->setText(defaultValue.isMissing() ? QString() : defaultValue.toText());
    // A number is checked when OK is pressed, not while typing, so the button stays enabled; an
    // empty box is then refused as not being a number.
    m_ok->setEnabled(true);
}

QString dlgInputBox::helpTopic() const {
    return m_parentTopic.isEmpty() ? objectName() : m_parentTopic;
}

void dlgInputBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_tag == kNumberMode) m_ok->setEnabled(true);
    m_input->setFocus();
    // With the default selected, the first typed character replaces it.
    m_input->selectAll();
}

void dlgInputBox::keyPressEvent(QKeyEvent* event) {
    if (HelpOnF1(event->key(), helpTopic(), QString())) return;
    HandleCalculatorKeys(this, event->key());
    QDialog::keyPressEvent(event);
}

void dlgInputBox::onInputChanged() {
    if (m_tag == kTextMode && m_required) m_ok->setEnabled(!IsBlank(m_input->text()));
}

void dlgInputBox::onOk() {
    if (!m_ok->isEnabled()) return;
    if (m_tag == kNumberMode) {
        if (const auto refusal = CheckInputNumber(m_input->text(), m_minimum, m_maximum, m_whole)) {
            // The dialog stays open and the tag keeps its mode, so the next press of OK checks
            // again.
            ShowInfo(*refusal);
            m_input->setFocus();
            return;
        }
    }
    // Must be set before the dialog closes, since runDialog looks at it as soon as the loop ends.
    // Cancelling leaves the mode in the tag, which runDialog takes as no answer.
    m_tag = QStringLiteral("OK");
    hide();
    done(QDialog::Accepted);
}

void dlgInputBox::onCancel() {
    hide();
    done(QDialog::Rejected);
}

std::optional<QString> InputText(const QString& prompt, const QString& title,
                                 std::int16_t maxLength, bool required,
                                 const Value& defaultValue) {
    return InputTextWithParent(prompt, title, maxLength, required, defaultValue, QString());
}

std::optional<QString> InputTextWithParent(const QString& prompt, const QString& title,
                                           std::int16_t maxLength, bool required,
                                           const Value& defaultValue,
                                           const QString& parentWindowName) {
    dlgInputBox dialog;
    dialog.setParentTopic(parentWindowName);
    dialog.prepareText(prompt, title, maxLength, required, defaultValue);
    return runDialog(dialog);
}

// The result is the text as typed, including any blanks around it and the user's own decimal sign;
// the caller has to convert it.
std::optional<QString> InputNumber(const QString& prompt, const QString& title,
                                   const Value& minimum, const Value& maximum, bool wholeNumber,
                                   const Value& defaultValue) {
    dlgInputBox dialog;
    dialog.prepareNumber(prompt, title, minimum, maximum, wholeNumber, defaultValue);
    return runDialog(dialog);
}

InputBoxAnswerer SetInputBoxAnswerer(InputBoxAnswerer a) {
    InputBoxAnswerer previous = std::move(answerer());
    answerer() = std::move(a);
    return previous;
}

}  // namespace qb::common
