// The windows of an account set go with it: opening the set again (or
// another one) while windows of it are open leaves none of them holding the
// closed database, whichever road the opening takes.  Every registered
// command's window is opened, as the navigator's buttons open them.

#include "admin/account_set.h"
#include "admin/password.h"
#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/program_commands.h"
#include "app/start_road.h"
#include "common/commands/command_table.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/scratch_db.h"
#include "tests/admin/admin_fixture.h"
#include "voucher/journal/frmJournal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

class SetWindows : public test::AdminFixture {
protected:
    void SetUp() override {
        test::AdminFixture::SetUp();
        admin::InitPasswordHashing();
        RegisterProgramCommands();
        ASSERT_TRUE(db::OpenScratchDatabase(QFileInfo(path(QStringLiteral("x"))).absolutePath() + QLatin1Char('/')).ok());
        file = createSet(QStringLiteral("windows.AIS"), -1);
        frame = std::make_unique<MainFrame>();
        common::InstallUiService(&ui);
        shell = std::make_unique<FrameShell>(*frame);
        admin::InstallShellWindows(shell.get());
        frame->resize(1280, 800);
        frame->show();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        ShowNavigator(*frame);
    }
    void TearDown() override {
        frame.reset();
        db::CloseScratchDatabase();
        admin::CloseCurrentAccountSet(true, true);
        admin::InstallShellWindows(nullptr);
        test::AdminFixture::TearDown();
    }

    // The document windows of the frame and the launcher's top-level ones,
    // by name (the navigator left out); also those closed and not yet
    // deleted.
    QList<QPointer<QWidget>> setWindows() const {
        QList<QPointer<QWidget>> out;
        for (QMdiSubWindow* sub : frame->mdiArea()->findChildren<QMdiSubWindow*>())
            if (sub->widget() && sub->widget()->objectName() != QLatin1String("MainSwitchNew"))
                out << sub->widget();
        return out;
    }
    static QStringList names(const QList<QPointer<QWidget>>& windows) {
        QStringList out;
        for (const QPointer<QWidget>& w : windows)
            if (w)
                out << w->objectName();
        return out;
    }

    // Runs a registered command as its navigator button does.  A filter
    // dialog (its name says so) is confirmed once; any other modal window is
    // cancelled, so no command changes the set.
    void run(const QString& group, const QString& name) {
        static const QRegularExpression filterName(QStringLiteral("Filter|FLT|Flt|Find|Fil$|dlgVchSum|dlgLine"),
                                                    QRegularExpression::CaseInsensitiveOption);
        QSet<QDialog*> confirmed;
        QTimer watchdog;
        watchdog.setInterval(20);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (filterName.match(dialog->objectName()).hasMatch() && !confirmed.contains(dialog)) {
                confirmed.insert(dialog);
                QPushButton* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (!ok && b->text().startsWith(QString::fromUtf8("确定")))
                        ok = b;
                if (ok && ok->isEnabled()) {
                    ok->click();
                    return;
                }
            }
            dialog->reject();
            if (dialog->isVisible())
                dialog->done(QDialog::Rejected);  // one that asks first ("确定要退出…?")
        });
        watchdog.start();
        common::RunGroupCommand(group, name);
        watchdog.stop();
        QApplication::processEvents();
    }

    QString file;
    std::unique_ptr<MainFrame> frame;
    std::unique_ptr<FrameShell> shell;
};

// The journal of the first report: the set opened again by the File menu's
// road closes it, and it is gone (its last writes done) before the old
// connection closes, not at some later turn of the event loop.
TEST_F(SetWindows, TheJournalGoesBeforeItsSetCloses) {
    run(QStringLiteral("Account"), QStringLiteral("mnuWVchView"));
    QPointer<voucher::frmJournal> journal = frame->findChild<voucher::frmJournal*>();
    ASSERT_TRUE(journal);
    ASSERT_TRUE(admin::OpenAccountSet(file, true));
    EXPECT_TRUE(journal.isNull());

    // The road that keeps the windows (an opening from a data-exchange
    // wizard) takes them with the old set too.
    ShowNavigator(*frame);
    run(QStringLiteral("Account"), QStringLiteral("mnuWVchView"));
    journal = frame->findChild<voucher::frmJournal*>();
    ASSERT_TRUE(journal);
    ASSERT_TRUE(admin::OpenAccountSet(file, false));
    EXPECT_TRUE(journal.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(frame->findChild<MainSwitchNew*>(), nullptr);
}

// Every command of every navigator group opens its window; the set is
// opened again under all of them at once; none is left, the navigator
// works on the set that is open now.
TEST_F(SetWindows, EveryCommandsWindowGoesWithItsSet) {
    QStringList opened;
    QList<QPointer<QWidget>> windows;
    for (const QString& group : common::NavigatorGroups()) {
        for (const common::NavigatorCommand& command : common::CommandsOfGroup(group)) {
            QSet<QWidget*> before;
            for (const QPointer<QWidget>& w : setWindows())
                before.insert(w.data());
            run(group, command.name);
            ASSERT_TRUE(admin::IsAccountSetOpen()) << command.name.toStdString();
            for (const QPointer<QWidget>& w : setWindows())
                if (w && !before.contains(w.data())) {
                    windows << w;
                    opened << command.name + QStringLiteral("=") + w->objectName();
                }
        }
    }
    // The families of windows: the books, the journal, the lists, the
    // cashier's, the assets', the payroll's, the reports.
    EXPECT_GE(windows.size(), 20) << opened.join(QLatin1Char(' ')).toStdString();

    ASSERT_TRUE(admin::OpenAccountSet(file, false));
    EXPECT_TRUE(names(windows).isEmpty()) << names(windows).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(setWindows().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_NE(db::CurrentDb(), nullptr);
    EXPECT_EQ(db::CurrentDb()->path(), file);
}

}  // namespace
}  // namespace qb::app
