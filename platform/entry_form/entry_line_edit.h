#pragma once
// EntryLineEdit: the line edit under the amount, integer and date boxes of
// the entry forms.  It gives a window the two key events those forms are
// written against, before the box acts on the key:
//   keyDown(key, modifiers): every key press, key = Qt::Key; a handler that
//     sets key to 0 consumes the key (the box does nothing with it).
//   keyPressed(ch): the character a key types (also 8 Backspace, 9 Tab,
//     13 Enter, 27 Esc); a handler that sets ch to 0 drops it, one that sets
//     another character makes the box type that one instead.
// Both are emitted synchronously: connect them directly (the default within
// one thread), never queued, or the change of the reference is lost.

#include <QLineEdit>

namespace qb {

class EntryLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit EntryLineEdit(QWidget* parent = nullptr);

Q_SIGNALS:
    void keyDown(int& key, Qt::KeyboardModifiers modifiers);
    void keyPressed(int& ch);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // What the box does with a key that reached it; the default is the line
    // edit's own editing.
    virtual void typeKey(QKeyEvent* event);
};

}  // namespace qb
