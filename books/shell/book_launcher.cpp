/*
 * Does the parts of opening a book window that need no window type: asking the right, raising an
 * open window and draining events.
 */
#include "books/shell/book_launcher.h"

#include "admin/rights.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace qb::books {

bool AskBookRight(std::int32_t object) {
    return admin::HasAccess(110, object, 2, true);
}

void BringBookWindowForward(QWidget* window) {
    // Inside an MDI area the frame is raised, not the page in it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void SettleAfterDialog() {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace qb::books
