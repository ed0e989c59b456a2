#pragma once
// The program's frame over a cashier fixture: the scratch database opened
// in the test folder, the frame's window launcher and the cashier's
// commands registered, the frame shown with its navigator and work menu.
// Message boxes are recorded by the fixture's UI service, not shown.

#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/launcher.h"
#include "app/start_road.h"
#include "cashier/cashier_commands.h"
#include "common/commands/launch_plan.h"
#include "common/input_box.h"
#include "common/ui_service.h"
#include "db/scratch_db.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace qb::test {

template <class Base>
class WithFrame : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        const QString folder = this->path("work");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(db::OpenScratchDatabase(folder).ok());
        app::InstallFrameLauncher();
        cashier::RegisterCashierCommands();
        frame = std::make_unique<app::MainFrame>();
        common::InstallUiService(&this->ui);  // the frame installs the Qt service: record boxes instead
        shell = std::make_unique<app::FrameShell>(*frame);
        admin::InstallShellWindows(shell.get());
        frame->show();
        app::ShowNavigator(*frame);
        frame->refreshWorkMenu();
    }
    void TearDown() override {
        frame.reset();
        admin::InstallShellWindows(nullptr);
        common::InstallWindowLauncher({});
        common::SetInputBoxAnswerer({});
        db::CloseScratchDatabase();
        Base::TearDown();
    }
    // Presses OK (or Cancel) on the modal dialog of the class once it shows.
    template <class Dialog>
    static void answer(bool ok) {
        QTimer::singleShot(0, [ok] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            (ok ? d->btnOK : d->btnCancel)->click();
        });
    }
    int openWindows() const { return int(frame->mdiArea()->subWindowList().size()); }

    std::unique_ptr<app::MainFrame> frame;
    std::unique_ptr<app::FrameShell> shell;
};

}  // namespace qb::test
