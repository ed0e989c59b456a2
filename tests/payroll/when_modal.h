#pragma once
// Acting on a modal dialog that the code under test opens and waits on.
// An application event filter sees the dialog shown and runs the action
// once the dialog's own event loop turns, however slow the machine: no
// polling.  A dialog not shown within the bound fails the test, and the
// modal dialog up at that moment is rejected so the test ends instead of
// hanging on it.

#include <QWidget>
#include <chrono>
#include <functional>

namespace qb::test {

// The untyped watch behind WhenModal: `matches` picks the dialog, `act`
// runs on it, `what` names it in a failure.
void WatchModal(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> act, const char* what,
                std::chrono::milliseconds bound);

// Runs `act` on the next dialog of type T shown modally.
template <class T>
void WhenModal(std::function<void(T&)> act, std::chrono::milliseconds bound = std::chrono::minutes(2)) {
    WatchModal([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
               [act = std::move(act)](QWidget* w) { act(*qobject_cast<T*>(w)); }, T::staticMetaObject.className(),
               bound);
}

// Ends the watches still waiting at the end of a test: each one fails it
// (its dialog was never shown), and none is left to act in the next test.
void EndModalWatches();

}  // namespace qb::test
