/*
 * Carries out the user's commands for opening, creating and upgrading account sets by putting
 * dialogs in front of the work done elsewhere. Opening settles the register location first, then
 * asks for a file, then hands the path to OpenAccountSet and shows the navigator on success. The
 * file questions return plain paths and change no account set themselves. The register location is
 * asked for again after each step that may have changed it, and a step that fails or is cancelled
 * ends the command.
 */
#include "admin/account_set_commands.h"

#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/dlgLogon.h"
#include "admin/dlgLocateQVM.h"
#include "admin/manager_db.h"
#include "admin/shell_hooks.h"
#include "admin/wizNewDb.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "platform/profile/app_paths.h"

#include <QFileInfo>
#include <QProcess>

namespace qb::admin {

// Tries the register location as it stands, then after EnsureRegisterLocation, then after the
// locate dialog. The dialog's own result is ignored: GetManagerDbLocation decides whether to go
// on.
void ChooseAndOpenAccountSet() {
    QString registerPath;
    if (!GetManagerDbLocation(registerPath))
        EnsureRegisterLocation();
    if (!GetManagerDbLocation(registerPath)) {
        dlgLocateQVM locate;
        locate.exec();
        if (!GetManagerDbLocation(registerPath))
            return;
    }
    const QString current = CurrentAccountSetPath();
    QString path = current;
    // The current path serves as the dialog's proposal, so confirming it unchanged leaves the open
    // set alone instead of closing and reopening it.
    if (!AskAccountSetFile(path, QStringLiteral("打开账套")) || path == current)
        return;
    if (OpenAccountSet(path, true)) {
        common::BeginWait();
        Shell().showNavigator();
        common::EndWait();
    }
}

bool RunUpgradeProgram() {
    const QString program = common::CurrentSession.programFolder + QLatin1String(kUpgradeProgramName);
    const QFileInfo info(program);
    if (!info.isFile()) {
        common::ShowInfo(QStringLiteral("没有安装账套升级程序“") + program + QStringLiteral("”。"));
        return false;
    }
    // The program's own folder is passed as working directory. A file without execute permission
    // gets the same message as a failed start.
    if (!info.isExecutable() || !QProcess::startDetached(program, {}, info.absolutePath())) {
        common::ShowInfo(QStringLiteral("不能启动账套升级程序“") + program + QStringLiteral("”。"));
        return false;
    }
    return true;
}

// `path` goes in as the proposed name and is overwritten only on success, so after false the
// caller still has its old value.
bool AskAccountSetFile(QString& path, const QString& title) {
    common::FileDialogRequest request;
    request.title = title;
    request.filter = QStringLiteral("账套文件 (*.AIS)|*.AIS|所有文件 (*.*)|*.*");
    request.defaultExt = QStringLiteral("AIS");
    request.fileName = path;
    request.fileMustExist = true;
    const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
    // A dialog that failed is reported, while a cancelled one ends silently below; both return
    // false.
    if (answer.status == common::FileDialogAnswer::Status::Failed) {
        common::ReportFileError(QString());
        return false;
    }
    if (answer.status != common::FileDialogAnswer::Status::Chosen)
        return false;
    QString registerPath;
    if (!GetManagerDbLocation(registerPath))
        return false;
    path = answer.fileName;
    return true;
}

QString AskNewAccountSetFileName(const QString& proposal) {
    common::FileDialogRequest request;
    request.fileName = proposal;
    request.title = QStringLiteral("新建账套");
    request.filter = QStringLiteral("账套文件 (*.AIS)|*.AIS");
    request.defaultExt = QStringLiteral("AIS");
    request.save = true;
    // An existing file is refused below with our own message; Qt's question
    // whether to replace it would come first and mean nothing.
    request.confirmOverwrite = false;
    // Leaves only by a return: a free name, a cancel or a failed dialog. The request is not
    // changed between rounds, so the dialog starts from `proposal` again after a refused name.
    while (true) {
        const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
        if (answer.status == common::FileDialogAnswer::Status::Failed) {
            common::ReportFileError(QString());
            return QString();
        }
        if (answer.status != common::FileDialogAnswer::Status::Chosen)
            return QString();
        if (!QFileInfo::exists(answer.fileName))
            return answer.fileName;
        common::Ui().beep();
        common::ShowMessageBox(QStringLiteral("账套文件") + answer.fileName + QStringLiteral("已经存在，请更换文件名。"), 48,
                               QStringLiteral("信息提示"));
    }
}

void OpenNewAccountSetWizard() {
    if (!AskManagerAdministrator())
        return;
    // Cleared after the administrator check, so a refused check leaves the pending path as it was,
    // and the wizard does not start with a path from an earlier run.
    PendingAccountSetPath.clear();
    RunNewAccountSetWizard();
}

}  // namespace qb::admin
