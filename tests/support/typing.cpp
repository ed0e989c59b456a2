/*
 * Drives widgets with synthetic focus and key events. Typing goes to the widget passed in, while
 * RetypeInOpenEditor first looks for the visible line edit below the grid and hands it back for
 * further keys.
 */
#include "tests/support/typing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace qb::test {

void ClickInto(QWidget* cell) {
    cell->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
}

void TypeKeys(QWidget* cell, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(cell, ch.toLatin1());
        } else {
            // Only a press is sent, with no release; the character travels in the event's text
            // because no key code stands for it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(cell, &press);
        }
    }
}

void TypeInto(QWidget* cell, const QString& text) {
    ClickInto(cell);
    TypeKeys(cell, text);
}

QLineEdit* RetypeInOpenEditor(QWidget& grid, const QString& text) {
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid.findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    EXPECT_TRUE(editor) << "no cell editor shown";
    if (!editor)
        return nullptr;
    editor->setFocus();
    // With everything selected, the first key replaces the old text and a single Backspace empties
    // it.
    editor->selectAll();
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Backspace);
    else
        QTest::keyClicks(editor, text);
    return editor;
}

}  // namespace qb::test
