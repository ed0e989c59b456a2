#include "app/shell_commands.h"

#include "admin/account_set.h"
#include "admin/account_set_commands.h"
#include "admin/backup_restore.h"
#include "admin/compact_repair.h"
#include "admin/dlgAccessManager.h"
#include "admin/dlgAisManager.h"
#include "admin/dlgChangePwd.h"
#include "admin/dlgCompact.h"
#include "admin/dlgLocateQVM.h"
#include "admin/dlgLogon.h"
#include "admin/dlgRepairDB.h"
#include "admin/frmOperationLog.h"
#include "admin/wizNewDb.h"
#include "app/MainFrame.h"
#include "app/dlgDiary.h"
#include "app/launcher.h"
#include "app/navigator_commands.h"
#include "app/options/dlgOptions.h"
#include "app/options/dlgSysOptions.h"
#include "basedata/dlgListAcct.h"
#include "basedata/dlgListCy.h"
#include "basedata/dlgListObj.h"
#include "common/app_session.h"
#include "common/calculator.h"
#include "common/help.h"
#include "common/messages.h"
#include "common/os_services.h"
#include "common/path_helpers.h"
#include "common/print_settings.h"
#include "db/current_db.h"
#include "platform/command_bar/command_bar.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

namespace qb::app {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Commands that need an open set.
const char* const kSetCommands[] = {"Backup", "DataCheck", "ChangeOperator"};

void runModal(QDialog&& dialog) {
    dialog.exec();
}

}  // namespace

void AddAccountSetTools(CommandBar& b, const QString& band) {
    b.addTool(band, "NewAis", u8("新建账套(&N)..."), "File");
    b.addTool(band, "OpenAis", u8("打开账套(&O)..."), "File");
    b.addSeparator(band);
    b.addTool(band, "Backup", u8("备份(&B)..."), "File");
    b.addTool(band, "Restore", u8("恢复(&E)..."), "File");
    b.addTool(band, "Compact", u8("压缩账套(&C)..."), "File");
    b.addTool(band, "Repair", u8("修复账套(&P)..."), "File");
    b.addTool(band, "DataCheck", u8("数据检查(&K)..."), "File");
    b.addSeparator(band);
    b.addBand("mnuAisManage", u8("账套管理(&M)"), CommandBar::BandKind::Menu, band);
    b.addTool("mnuAisManage", "LocateQVM", u8("账套注册表位置(&L)..."), "File");
    b.addTool("mnuAisManage", "AisMaintenance", u8("账套维护(&M)..."), "File");
    b.addTool(band, "ChangeOperator", u8("更换操作员(&U)..."), "File");
}

void UpdateAccountSetTools(CommandBar& b, bool setOpen) {
    for (const char* name : kSetCommands)
        b.setEnabled("mnuFile", name, setOpen);
}

void SetRegisterToolsEnabled(CommandBar& b, bool enabled) {
    b.setEnabled("mnuAisManage", "LocateQVM", enabled);
    b.setEnabled("mnuAisManage", "AisMaintenance", enabled);
}

void AddHelpTools(CommandBar& b, const QString& band) {
    b.addTool(band, "HelpContents", u8("帮助主题(&H)"), "Help");
    b.addTool(band, "Diary", u8("日积月累(&T)..."), "Help");
    b.addTool(band, "ReadMe", u8("自述文件(&R)"), "Help");
    b.addTool(band, "Agreement", u8("许可协议(&L)"), "Help");
    b.addSeparator(band);
    b.addTool(band, "HomePage", u8("访问主页(&W)"), "Help");
    b.addTool(band, "MailSupport", u8("技术支持(&S)"), "Help");
    b.addSeparator(band);
    b.addTool(band, "About", u8("关于(&A)..."), "Help");
}

bool RunShellCommand(MainFrame& frame, const QString& name) {
    (void)frame;
    struct Entry {
        const char* name;
        void (*run)();
    };
    static const Entry entries[] = {
        {"NewAis", [] { admin::OpenNewAccountSetWizard(); }},
        {"OpenAis", [] { admin::ChooseAndOpenAccountSet(); }},
        {"Backup", [] { admin::RunBackupDialog(true, false); }},
        {"Restore", [] { admin::RestoreAccountSet(); }},
        {"Compact", [] { runModal(admin::dlgCompact(Frame())); }},
        {"Repair", [] { runModal(admin::dlgRepairDB(Frame())); }},
        {"DataCheck", [] { admin::RunDataCheck(); }},
        {"LocateQVM", [] { runModal(admin::dlgLocateQVM(Frame())); }},
        {"AisMaintenance", [] { admin::ShowAccountSetManager(); }},
        {"ChangeOperator", [] { admin::ChangeOperator(); }},
        {"PrintSetup", [] { common::ShowPrinterSetup(); }},
        {"Calculator", [] { common::ShowCalculator(); }},
        {"HelpContents", [] { ShowHelpContents(); }},
        {"Diary", [] { ShowDiary(); }},
        {"ReadMe", [] { ShowReadMe(); }},
        {"Agreement", [] { ShowAgreementText(); }},
        {"HomePage", [] { OpenHomePage(); }},
        {"MailSupport", [] { MailSupport(); }},
        {"About", [] { ShowAboutBox(); }},
    };
    for (const Entry& e : entries)
        if (name == QLatin1String(e.name)) {
            e.run();
            return true;
        }
    return false;
}

void ShowOperationLog() {
    Db* db = db::CurrentDb();
    if (!db)
        return;
    LaunchPlan desc;
    desc.objectType = kShowLogObjectType;
    desc.object = kShowLogObject;
    desc.accessMask = kShowLogMask;
    desc.functionId = QString::fromLatin1(kShowLogFunctionId);
    desc.windowName = QStringLiteral("frmShowLog");
    desc.create = [db] {
        auto* w = new admin::frmShowLog(*db);
        w->setObjectName(QStringLiteral("frmShowLog"));
        return w;
    };
    // The viewer's filter dialog, when one is installed: read it without
    // taking it away.
    admin::frmShowLog::FilterDialog dialog = admin::frmShowLog::InstallFilterDialog({});
    admin::frmShowLog::InstallFilterDialog(dialog);
    if (dialog)
        desc.filter = [dialog](QWidget* window) {
            admin::LogFilter filter;
            if (!dialog(filter))
                return false;
            static_cast<admin::frmShowLog*>(window)->applyFilter(filter);
            return true;
        };
    LaunchWindow(Frame() ? Frame()->mdiArea() : nullptr, desc);
}

void RegisterShellCommands() {
    RegisterNavigatorCommand({"MAIN", "mnuWAdminLog", u8("上机日志(&L)..."), [] { ShowOperationLog(); }});
    // The base-data lists are modal pickers: shown from the navigator for
    // looking up and adding codes.
    RegisterNavigatorCommand({"Account", "mnuWAdminAcct", u8("会计科目(&A)..."), [] {
                                  if (Db* db = db::CurrentDb()) runModal(basedata::dlgListAcct(*db, Frame()));
                              }});
    RegisterNavigatorCommand({"Account", "mnuWAdminObj", u8("核算项目(&O)..."), [] {
                                  if (Db* db = db::CurrentDb()) runModal(basedata::dlgListObj(*db, Frame()));
                              }});
    RegisterNavigatorCommand({"Account", "mnuWAdminCy", u8("币别(&C)..."), [] {
                                  if (Db* db = db::CurrentDb()) runModal(basedata::dlgListCy(*db, Frame()));
                              }});
    RegisterNavigatorCommand({"MAIN", "mnuChangeOperator", u8("更换操作员(&U)..."),
                              [] { admin::ChangeOperator(); }});
    RegisterNavigatorCommand({"MAIN", "mnuWAdminUser", u8("用户及权限管理(&U)..."), [] {
                                  if (admin::IsAccountSetOpen()) admin::ShowUsersAndRights(Frame());
                              }});
    RegisterNavigatorCommand({"MAIN", "mnuChangePwd", u8("更改登录密码(&C)..."), [] {
                                  if (admin::IsAccountSetOpen()) runModal(admin::dlgChangePwd(Frame()));
                              }});
    RegisterNavigatorCommand({"MAIN", "mnuBackup", u8("备份(&B)..."),
                              [] { admin::RunBackupDialog(true, false); }});
    RegisterNavigatorCommand({"MAIN", "mnuAisOptions", u8("账套选项(&O)"), [] {
                                  if (admin::IsAccountSetOpen()) OpenAccountSetOptions();
                              }});
    // The navigator's tool "SystemSetup" and its menu entry are one command.
    RegisterNavigatorCommand({"MAIN", "SystemSetup", u8("系统设置(&S)..."), [] { ShowSystemSettings(); }});
}

void ShowHelpContents() {
    common::ShowHelpTopic(0, QString());
}

void ShowReadMe() {
    const QString path = common::CurrentSession.programFolder + QStringLiteral("Readme.txt");
    if (!QFileInfo::exists(path)) {
        common::ShowInfo(u8("找不到文件：") + path);
        return;
    }
    common::OpenTextDocument(path);
}

void ShowAgreementText() {
    const QString path = common::CurrentSession.programFolder + QStringLiteral("law.txt");
    if (!QFileInfo::exists(path)) {
        common::ShowInfo(u8("找不到文件：") + path);
        return;
    }
    common::OpenTextDocument(path);
}

void OpenHomePage() {
    common::OpenUrlInBrowser(QString::fromLatin1(kHomePage));
}

void MailSupport() {
    common::OpenMailTo(QString::fromLatin1(kSupportMail));
}

void ShowAboutBox() {
    dlgAbout about(Frame());
    about.exec();
}

void ShowDiary() {
    static QPointer<dlgDiary> open;
    if (!open) {
        open = new dlgDiary(Frame());
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
}

}  // namespace qb::app
