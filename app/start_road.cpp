#include "app/start_road.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/dlgChangePwd.h"
#include "admin/dlgLogon.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/launcher.h"
#include "app/product.h"
#include "app/shell_commands.h"
#include "common/app_session.h"
#include "common/path_helpers.h"
#include "db/current_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/sql/db.h"
#include "common/progress.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>

namespace qb::app {

namespace {

NewSetWizard g_wizard;

// The navigator of the open set.  One closed by the opening of another set
// lives on until its deferred deletion and must not be shown again.
MainSwitchNew* navigatorOf(MainFrame& frame) {
    for (MainSwitchNew* navigator : frame.findChildren<MainSwitchNew*>(QStringLiteral("MainSwitchNew")))
        if (!navigator->unloaded())
            return navigator;
    return nullptr;
}

}  // namespace

FrameShell::FrameShell(MainFrame& frame) : m_frame(frame), m_alive(&frame) {}

void ReleaseSetWindows(MainFrame* frame) {
    QList<QPointer<QWidget>> doomed;
    if (frame) {
        for (QMdiSubWindow* sub : frame->mdiArea()->findChildren<QMdiSubWindow*>()) {
            auto* navigator = qobject_cast<MainSwitchNew*>(sub->widget());
            if (!navigator || navigator->unloaded())
                doomed << sub;
        }
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        if (IsLaunchedWindow(top))
            doomed << top;
    // One window may own another: each goes once.  A window leaves the
    // frame before its destructor runs, which may walk the frame's windows
    // (a refresh of the navigator) and must not meet it half destroyed.
    for (const QPointer<QWidget>& window : doomed) {
        if (!window)
            continue;
        window->hide();
        window->setParent(nullptr);
        delete window.data();
    }
}

void FrameShell::releaseAccountSetWindows() {
    ReleaseSetWindows(m_alive.data());
}

bool FrameShell::closeOtherWindows(bool keepNavigator) {
    // The navigator's close closes the set, which takes the windows after it
    // in the list: each is looked at only while it is there.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* sub : m_frame.mdiArea()->subWindowList())
        windows << sub;
    for (const QPointer<QMdiSubWindow>& sub : windows) {
        if (!sub)
            continue;
        const bool isNavigator = sub->widget() && sub->widget()->objectName() == QLatin1String("MainSwitchNew");
        if (isNavigator && keepNavigator)
            continue;
        sub->hide();
        if (!sub->close()) {
            sub->show();
            return false;
        }
    }
    return true;
}

void FrameShell::showNavigator() {
    ShowNavigator(m_frame);
}

bool FrameShell::toolbarVisible() const {
    return m_frame.toolbarsVisible();
}

void FrameShell::setAccountSetToolsEnabled(bool enabled) {
    SetRegisterToolsEnabled(m_frame.bar(), enabled);
}

bool FrameShell::statusBarVisible() const {
    // The tick, not the widget: the frame is already hidden when the program
    // ends, and the user's choice must still be stored.
    return m_frame.bar().isChecked(QStringLiteral("mnuView"), QStringLiteral("MShowStatusBar"));
}

void InstallNewSetWizard(NewSetWizard wizard) {
    g_wizard = std::move(wizard);
}

void ApplyUserBarFlags(MainFrame& frame) {
    Db* set = db::CurrentDb();
    if (!set)
        return;
    bool toolbar = true;
    bool statusBar = true;
    {
        auto q = set->prepare(QStringLiteral("SELECT FShowToolbar, FShowStatusBar FROM SysUsers WHERE FUser = ?"));
        if (!q.ok())
            return;
        q->bind(1, common::CurrentSession.userName);
        if (q->next().valueOr(false)) {
            // A flag never written shows its bar.
            toolbar = q->isNull(0) || q->getInt(0) != 0;
            statusBar = q->isNull(1) || q->getInt(1) != 0;
        }
    }
    frame.applyBarFlags(toolbar, statusBar);
}

void ShowNavigator(MainFrame& frame) {
    common::BeginWait();
    MainSwitchNew* navigator = navigatorOf(frame);
    if (!navigator) {
        navigator = new MainSwitchNew;
        QMdiSubWindow* sub = frame.mdiArea()->addSubWindow(navigator);
        sub->setAttribute(Qt::WA_DeleteOnClose);
    }
    navigator->show();
    navigator->parentWidget()->showMaximized();
    ApplyUserBarFlags(frame);
    frame.setWindowTitle(ProductTitle() + QStringLiteral(" - ") + admin::CurrentAccountSetPath());
    common::EndWait();
}

bool RunStartRoad(MainFrame& frame) {
    admin::FirstLogon = -1;
    admin::NewAccountSetRequested = 0;
    admin::VerifiedUser user;
    {
        admin::dlgLogon logon(&frame);
        logon.exec();
        if (logon.okTag() != QLatin1String("OK"))
            return false;
        user = logon.verifiedUser();
    }
    admin::ApplyVerifiedUser(user);
    admin::FirstLogon = 0;
    if (admin::NewAccountSetRequested != -1 && !common::FileExists(admin::PendingAccountSetPath))
        admin::PendingAccountSetPath.clear();
    admin::EnsureRegisterLocation();
    if (admin::NewAccountSetRequested == -1) {
        if (g_wizard)
            g_wizard();
        return true;
    }
    if (admin::OpenAccountSet(admin::PendingAccountSetPath, true)) {
        ShowNavigator(frame);
        admin::OfferPasswordChange(&frame);
    }
    return true;
}

}  // namespace qb::app
