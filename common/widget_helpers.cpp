/*
 * Joins Qt edit boxes to the number, date and text rules that work on plain values. The key
 * filter, the date reader and the text fitter gather what a rule needs from the widget or font,
 * pass it to an overload of the same name, and turn the answer back into widget terms.
 * ApplyDateFormat takes order and separator from CurrentSession when called, so a box must be
 * formatted again after the session changes; ReadDateEditValue goes by the box's own format
 * instead.
 */
#include "common/widget_helpers.h"

#include "common/app_session.h"
#include "common/date_helpers.h"
#include "common/number_helpers.h"
#include "common/text_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <cmath>

namespace qb::common {

namespace {

// Answers Invalid and never Intermediate, which makes QLineEdit refuse the whole edit. With a
// limit of 5 GBK bytes, two Chinese characters (4) fit and a third (6) is refused.
class ByteLengthValidator : public QValidator {
public:
    ByteLengthValidator(int maxBytes, QObject* parent) : QValidator(parent), m_maxBytes(maxBytes) {}
    State validate(QString& input, int&) const override {
        return ByteLen(input) <= m_maxBytes ? Acceptable : Invalid;
    }

private:
    int m_maxBytes;
};

}  // namespace

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    return Button(parent, name, QString::fromUtf8(caption));
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* LineBox(QWidget* parent, const char* name, int maxLength) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Counts characters, not bytes, and also cuts a text set by the program.
    box->setMaxLength(maxLength);
    return box;
}

bool FilterNumberKey(QLineEdit* edit, QKeyEvent* event, bool minusAllowed,
                     std::optional<int> maxDecimals) {
    if (!edit || !event) return false;
    const QString typed = event->text();
    if (typed.size() != 1) return false;
    const QChar key = typed.at(0);
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Backspace (8) is the one control character passed on to the rule; Enter, Tab and Escape stay
    // with the box.
    if (command || (key.unicode() < 0x20 && key != QChar(8))) return false;

    const int selection = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
    // The caret may stand at either end of a selection, so the rule is given the selection's
    // start.
    const int cursor = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const NumberKeyOutcome outcome =
        FilterNumberKey(edit->text(), cursor, selection, key, minusAllowed, maxDecimals);
    if (outcome.text != edit->text()) {
        edit->setText(outcome.text);
        // setText leaves the caret at the end, so it has to be placed afterwards.
        edit->setCursorPosition(outcome.cursor);
    } else if (outcome.typed && outcome.cursor != cursor) {
        edit->setCursorPosition(outcome.cursor);  // a digit before the minus lands after it
    }
    return !outcome.typed;
}

void PasteClipboardNumber(QLineEdit* edit) {
    if (!edit) return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    const QString text = clipboard->text();
    // Replaces the whole content, not just the selection.
    if (ReadsAsNumber(text)) edit->setText(text);
}

void ApplyDateFormat(QDateEdit* edit) {
    if (!edit) return;
    const QString& sep = CurrentSession.dateSeparator;
    switch (CurrentSession.dateOrder) {
    case 1: edit->setDisplayFormat(QStringLiteral("dd") + sep + QStringLiteral("MM") + sep + QStringLiteral("yyyy")); break;
    case 2: edit->setDisplayFormat(QStringLiteral("MM") + sep + QStringLiteral("dd") + sep + QStringLiteral("yyyy")); break;
    default: edit->setDisplayFormat(QStringLiteral("yyyy") + sep + QStringLiteral("MM") + sep + QStringLiteral("dd")); break;
    }
}

void SetDateEditOrder(QDateEdit* edit) { ApplyDateFormat(edit); }

QDate ReadDateEditValue(const QDateEdit* edit) {
    if (!edit) return QDate();
    // The first position of each letter gives the order: "dd/MM/yyyy" has d 0, M 3, y 6, hence
    // order 1. An arrangement not listed below keeps -1.
    const QString format = edit->displayFormat();
    const qsizetype d = format.indexOf(QLatin1Char('d'));
    const qsizetype m = format.indexOf(QLatin1Char('M'));
    const qsizetype y = format.indexOf(QLatin1Char('y'));
    int order = -1;
    if (d >= 0 && m >= 0 && y >= 0) {
        if (d < m && m < y) order = 1;
        else if (m < d && d < y) order = 2;
        else if (y < m && m < d) order = 3;
    }
    return ReadDateEditValue(edit->text(), order);
}

QString TakeFittingText(const QFontMetricsF& metrics, double dpi, QString& text, int widthTwips) {
    if (dpi <= 0) return QString();
    return TakeFittingText(text, widthTwips, [&metrics, dpi](const QString& head) {
        // Pixels to twips: 48 pixels at 96 dpi are 720.
        return int(std::floor(metrics.horizontalAdvance(head) * 1440.0 / dpi));
    });
}

void LimitToBytes(QLineEdit* edit, int maxBytes) {
    // setValidator takes no ownership; the box as parent deletes the validator.
    edit->setValidator(new ByteLengthValidator(maxBytes, edit));
}

}  // namespace qb::common
