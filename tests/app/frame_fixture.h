#pragma once
// The program's frame on a new set (preset chart, opened after a logon as
// "Manager") with every module's commands registered and the navigator
// shown, for tests that run the commands as the navigator's buttons run
// them.

#include "admin/account_set.h"
#include "admin/password.h"
#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/program_commands.h"
#include "app/start_road.h"
#include "common/commands/command_table.h"
#include "common/ui_service.h"
#include "db/scratch_db.h"
#include "tests/admin/admin_fixture.h"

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
#include <memory>

namespace qb::test {

// The program's frame and its shell on a set of the test's, shown with the
// navigator after "Manager" logged on; closed with the set.
class ShownFrameFixture : public AdminFixture {
protected:
    // Makes `file` with createSet(name, presetChart), then shows the frame
    // (at `size` when given) with the test's UI service and opens the set.
    void showFrameOnNewSet(const QString& name, int presetChart = 0, QSize size = {}) {
        file = createSet(name, presetChart);
        frame = std::make_unique<app::MainFrame>();
        common::InstallUiService(&ui);
        shell = std::make_unique<app::FrameShell>(*frame);
        admin::InstallShellWindows(shell.get());
        if (size.isValid())
            frame->resize(size);
        frame->show();
        ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
        app::ShowNavigator(*frame);
    }
    // The frame gone, the set closed and the shell's windows uninstalled.
    void closeFrameAndSet() {
        frame.reset();
        admin::CloseCurrentAccountSet(true, true);
        admin::InstallShellWindows(nullptr);
    }

    QString file;
    std::unique_ptr<app::MainFrame> frame;
    std::unique_ptr<app::FrameShell> shell;
};

class FrameFixture : public ShownFrameFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        admin::InitPasswordHashing();
        app::RegisterProgramCommands();
        ASSERT_TRUE(db::OpenScratchDatabase(QFileInfo(path(QStringLiteral("x"))).absolutePath() + QLatin1Char('/')).ok());
        showFrameOnNewSet(QStringLiteral("windows.AIS"), -1, QSize(1280, 800));
    }
    void TearDown() override {
        frame.reset();
        db::CloseScratchDatabase();
        closeFrameAndSet();
        AdminFixture::TearDown();
    }

    // The document windows of the frame by name (the navigator left out);
    // also those closed and not yet deleted.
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

    // Runs a registered command as its navigator button does.  Each modal
    // dialog it shows is first given to onModal (when set); then a filter
    // dialog (its name says so) is confirmed once and any other is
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
            if (onModal && !confirmed.contains(dialog))
                onModal(dialog);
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

    std::function<void(QDialog*)> onModal;
};

}  // namespace qb::test
