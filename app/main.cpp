// Entry point: `quillbook --version` prints the version; otherwise the
// frame window is shown, the user logs on and opens an account set, and the
// program runs until the frame is closed.  A second start for the same user
// brings the running program's frame to the front and ends.
#include "admin/data_folder.h"
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/shell_hooks.h"
#include "admin/wizNewDb.h"
#include "app/MainFrame.h"
#include "app/help_folder.h"
#include "app/program_commands.h"
#include "app/single_instance.h"
#include "app/start_road.h"
#include "app/startup.h"
#include "app/test_script.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "db/scratch_db.h"
#include "modules/module_list.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillbook %s\n", QB_VERSION);
            return 0;
        }
    qb::app::UseChineseLocaleEnvironment();
    QApplication app(argc, argv);
    qb::app::InitProgramSettings();
    qb::app::InitHelpFolder();
    qb::app::SingleInstance guard(qb::app::SingleInstance::defaultName());
    if (!guard.tryBecomePrimary())
        return 0;  // the running instance is in front now

    qb::admin::InitPasswordHashing();
    qb::modules::RegisterModules();
    qb::app::RegisterProgramCommands();
    qb::app::InstallNewSetWizard([] { qb::admin::RunNewAccountSetWizard(); });

    qb::app::MainFrame frame;
    QObject::connect(&guard, &qb::app::SingleInstance::activateRequested, &frame,
                     [&frame] { qb::app::BringToFront(&frame); });
    qb::app::FrameShell shell(frame);
    qb::admin::InstallShellWindows(&shell);

    const QString folder = qb::common::CurrentSession.programFolder;
    if (auto scratch = qb::db::OpenScratchDatabase(folder); !scratch)
        qb::common::ReportFileError(folder + QString::fromLatin1(qb::db::kScratchDbName));
    qb::app::EnsureReportFolder(folder);
    // Several programs may start together on one empty data folder: the
    // folder is prepared under its start lock, one start at a time.
    if (!qb::admin::OpenDataFolderAtStart())
        return 1;
    frame.refreshWorkMenu();
    frame.show();
    qb::app::StartTestScript(frame);  // QUILLBOOK_TEST_SCRIPT, for tests of the whole program
    int rc = 0;
    if (qb::app::RunStartRoad(frame))
        rc = app.exec();
    qb::admin::InstallShellWindows(nullptr);
    qb::admin::CloseManagerDb();
    qb::db::CloseScratchDatabase();
    return rc;
}
