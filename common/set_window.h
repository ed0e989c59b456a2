#pragma once
// A top-level window that works on the open account set through its
// connection (a document window outside the frame, a modeless dialog):
// marked, it is closed together with the set, so that none is left reading
// a connection that is gone.

#include <QVariant>
#include <QWidget>

namespace qb::common {

inline constexpr char kSetWindowProperty[] = "qbLaunchedWindow";

inline void MarkSetWindow(QWidget* window) {
    window->setProperty(kSetWindowProperty, true);
}

inline bool IsSetWindow(const QWidget* window) {
    return window && window->property(kSetWindowProperty).toBool();
}

}  // namespace qb::common
