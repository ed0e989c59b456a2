#pragma once
// Small helpers the fixed-asset card and change-document windows share:
// naming controls, buttons, number texts and box widths.  Internal to the
// window files that include it.

#include "platform/money.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QStyleOptionFrame>

namespace qb::assets {
namespace {

inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

template <class W>
inline W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

template <class W>
inline W* named(W* w, const char* name) {
    return named(w, QString::fromLatin1(name));
}

inline QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

inline QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    return button(parent, QString::fromLatin1(name), caption);
}

// A "..." look-up button that the Tab key passes over.
inline QPushButton* lookButton(QWidget* parent, const QString& name) {
    auto* b = button(parent, name, QStringLiteral("..."));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The caption of `field`, made its buddy so that EnableWithLabel greys it
// along with the field.
inline QLabel* LabelFor(const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    return label;
}

// Enables or disables `field` and greys its caption with it.
inline void EnableWithLabel(QWidget* field, bool on) {
    field->setEnabled(on);
    for (QLabel* label : field->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->buddy() == field)
            label->setEnabled(on);
}

inline QString numberText(double v) {
    return QString::number(v, 'g', 15);
}

inline double number(const QLineEdit* box) {
    return box->text().trimmed().toDouble();
}

inline bool sameCode(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

inline QString plain(Money m) {
    return QString::number(m.toDouble(), 'f', 2);
}

// A box at least wide enough to show `longest` uncut.
inline void fitText(QLineEdit* box, const QString& longest) {
    const QMargins text = box->textMargins(), contents = box->contentsMargins();
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    option.state |= QStyle::State_Sunken;
    // 2 + 2: the line edit's own margin either side of its text, and one
    // pixel for the caret.
    const int inner = box->fontMetrics().horizontalAdvance(longest) + 4 + 1 + text.left() + text.right() +
                      contents.left() + contents.right();
    const QSize outer =
        box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, box->sizeHint().height()), box);
    box->setMinimumWidth(outer.width());
}

// A box of amounts (or of a rate beside them) wide enough to show the
// longest amount an amount box takes uncut, also with its thousands
// separators as the net value shows it.
inline void fitLargestAmount(QLineEdit* box) {
    fitText(box, QStringLiteral("-9,999,999,999,999.99"));
}

// Suffixes of the change side's control names.
inline QString sfx(int side) {
    return side == 0 ? QString() : QStringLiteral("Alter");
}

}  // namespace
}  // namespace qb::assets
