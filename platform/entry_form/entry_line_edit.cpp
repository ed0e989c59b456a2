#include "platform/entry_form/entry_line_edit.h"

#include <QKeyEvent>

namespace qb {

namespace {

// The character code of the key-press event: the typed character, or the
// control codes a form reacts to although Qt gives some of them no text.
int CharacterOf(const QKeyEvent* event) {
    const QString text = event->text();
    if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0).unicode() < 32))
        return text.at(0).unicode();
    switch (event->key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: return 0;
    }
}

}  // namespace

EntryLineEdit::EntryLineEdit(QWidget* parent) : QLineEdit(parent) {}

void EntryLineEdit::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    Q_EMIT keyDown(key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    const int original = CharacterOf(event);
    if (original == 0) {
        typeKey(event);
        return;
    }
    int ch = original;
    Q_EMIT keyPressed(ch);
    if (ch == 0) {
        event->accept();
        return;
    }
    if (ch == original) {
        typeKey(event);
        return;
    }
    // The handler asked for another character: type that one instead.
    QKeyEvent replaced(QEvent::KeyPress, 0, event->modifiers(), QString(QChar(ch)));
    typeKey(&replaced);
    event->setAccepted(replaced.isAccepted());
}

void EntryLineEdit::typeKey(QKeyEvent* event) { QLineEdit::keyPressEvent(event); }

}  // namespace qb
