/*
 * Opens document windows from launch plans, in the frame's document area or as top-level windows.
 * LaunchWindow checks the right, looks for an open window of the plan's name, and otherwise
 * creates, filters and shows a new one. A plan with a function id gets a Started entry before
 * creation and a second entry for the outcome; a refusal or a window brought to the front writes
 * neither.
 */
#include "app/launcher.h"

#include "app/MainFrame.h"
#include "common/set_window.h"

#include "admin/rights.h"
#include "db/current_db.h"
#include "db/oplog.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace qb::app {

namespace {

// In a document area the name is read from the inner widget but the sub window is returned, since
// that is what gets activated. An empty name matches nothing, so such a plan opens a new window at
// each launch.
QWidget* findOpen(QMdiArea* mdi, const QString& name) {
    if (name.isEmpty())
        return nullptr;
    if (mdi) {
        for (QMdiSubWindow* sub : mdi->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == name)
                return sub;
        return nullptr;
    }
    // Hidden top-level windows do not count as open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

void log(const LaunchPlan& desc, int state) {
    if (!desc.functionId.isEmpty())
        db::WriteLog(db::CurrentDb(), desc.functionId, state);
}

}  // namespace

LaunchOutcome LaunchWindow(QMdiArea* mdi, const LaunchPlan& desc) {
    if (desc.accessMask != 0 && !admin::HasAccess(desc.objectType, desc.object, desc.accessMask, true))
        return LaunchOutcome::Refused;
    if (QWidget* open = findOpen(mdi, desc.windowName)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open)) {
            if (sub->isMinimized())
                sub->showNormal();
            mdi->setActiveSubWindow(sub);
        } else {
            open->showNormal();
            open->raise();
            open->activateWindow();
        }
        return LaunchOutcome::BroughtToFront;
    }
    log(desc, db::LogState::Started);
    // Without a document area there is no frame status to keep, so frame stays null and the status
    // calls below are skipped.
    MainFrame* frame = mdi ? Frame() : nullptr;
    if (frame)
        frame->keepStatusForLaunch();
    QWidget* window = desc.create ? desc.create() : nullptr;
    if (!window) {
        if (frame)
            frame->statusLaunchCancelled();
        log(desc, db::LogState::Failed);
        return LaunchOutcome::Failed;
    }
    // The filter runs before the window joins the area or is shown, so a cancelled one can simply
    // be deleted.
    if (desc.filter && !desc.filter(window)) {
        delete window;
        if (frame)
            frame->statusLaunchCancelled();
        log(desc, db::LogState::Cancelled);
        return LaunchOutcome::Cancelled;
    }
    if (mdi) {
        QMdiSubWindow* sub = mdi->addSubWindow(window);
        // Closing has to delete the sub window: one left in the area would still be found by name
        // and be brought back instead of a fresh window.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        sub->showMaximized();
        mdi->setActiveSubWindow(sub);
    } else {
        window->setAttribute(Qt::WA_DeleteOnClose);
        // This mark is what IsLaunchedWindow looks for.
        common::MarkSetWindow(window);
        window->show();
    }
    log(desc, db::LogState::Succeeded);
    return LaunchOutcome::Opened;
}

bool IsLaunchedWindow(const QWidget* window) {
    return common::IsSetWindow(window);
}

void InstallFrameLauncher() {
    common::InstallWindowLauncher([](const LaunchPlan& plan) {
        MainFrame* frame = Frame();
        return LaunchWindow(frame ? frame->mdiArea() : nullptr, plan);
    });
}

}  // namespace qb::app
