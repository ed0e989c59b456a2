/*
 * Puts an event filter on each parent of the owner up to its window, so that onClose runs before a
 * closing widget's own handler.
 */
#include "platform/entry_grid/close_watch.h"

#include <QEvent>

namespace qb {

CloseWatch::CloseWatch(QWidget* owner, std::function<void()> onClose)
    : QObject(owner), m_owner(owner), m_onClose(std::move(onClose)) {}

void CloseWatch::arm() {
    disarm();
    for (QWidget* w = m_owner->parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.emplace_back(w);
        if (w->isWindow())
            break;
    }
}

void CloseWatch::disarm() {
    // A watched widget may have been destroyed since arm(); its QPointer is then null.
    for (const QPointer<QWidget>& w : m_watched)
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
}

bool CloseWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && !m_watched.empty() && m_onClose)
        m_onClose();  // the close goes on; the owner disarms when its editor closes
    return QObject::eventFilter(watched, event);
}

}  // namespace qb
