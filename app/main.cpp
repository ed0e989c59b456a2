// Entry point: `quillbook --version` prints the version; otherwise the
// frame window is shown, the user logs on and opens an account set, and the
// program runs until the frame is closed.
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/start_road.h"
#include "app/startup.h"
#include "basedata/lookup_lists.h"
#include "common/messages.h"
#include "db/schema/template.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillbook %s\n", QB_VERSION);
            return 0;
        }
    QApplication app(argc, argv);
    qb::app::InitProgramSettings();
    qb::admin::InitPasswordHashing();
    qb::basedata::RegisterBaseDataPickers();
    qb::app::MainFrame frame;
    qb::app::FrameShell shell(frame);
    qb::admin::InstallShellWindows(&shell);
    (void)qb::db::EnsureTemplateAccountSet();
    if (auto opened = qb::admin::OpenManagerDb(); !opened) {
        qb::common::ReportFileError(qb::db::ManagerDatabasePath());
        return 1;
    }
    frame.show();
    if (!qb::app::RunStartRoad(frame))
        return 0;
    const int rc = app.exec();
    qb::admin::InstallShellWindows(nullptr);
    qb::admin::CloseManagerDb();
    return rc;
}
