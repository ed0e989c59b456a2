/*
 * Builds the account-set and help menus of the frame and runs the commands behind them. The Add
 * functions put tools on a CommandBar under string names, the Update and Set functions later
 * enable, disable or hide those same tools, and RunShellCommand finds the action for a tool name
 * in a table. The names are the only link between these steps, so a renamed tool has to change in
 * all of them. Paths and support addresses come from the current session at the time of each call.
 */
#include "app/shell_commands.h"

#include "admin/account_set.h"
#include "admin/account_set_commands.h"
#include "admin/backup_restore.h"
#include "admin/compact_repair.h"
#include "admin/dlgAisManager.h"
#include "admin/dlgCompact.h"
#include "admin/dlgLocateQVM.h"
#include "admin/dlgLogon.h"
#include "admin/dlgRepairDB.h"
#include "admin/wizNewDb.h"
#include "app/MainFrame.h"
#include "app/dlgDiary.h"
#include "app/options/dlgOptions.h"
#include "app/options/dlgSysOptions.h"
#include "common/app_session.h"
#include "common/calculator.h"
#include "common/help.h"
#include "common/messages.h"
#include "common/os_services.h"
#include "common/path_helpers.h"
#include "common/print_settings.h"
#include "platform/command_bar/command_bar.h"
#include "platform/profile/ini_file.h"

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

// Taking an rvalue lets the table build the dialog as a temporary in the call; it lives until exec
// returns and is then destroyed. The dialog's result is dropped.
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
    // This menu is a band of its own nested in the given one, so its tools are addressed through
    // mnuAisManage and not through band, as SetRegisterToolsEnabled does.
    b.addBand("mnuAisManage", u8("账套管理(&M)"), CommandBar::BandKind::Menu, band);
    b.addTool("mnuAisManage", "LocateQVM", u8("定位账套管理数据库(&L)..."), "File");
    b.addTool("mnuAisManage", "AisMaintenance", u8("账套数据维护(&M)..."), "File");
    b.addTool(band, "ChangeOperator", u8("更换操作员(&U)..."), "File");
}

// The band name is fixed here while AddAccountSetTools takes it as a parameter: the tools are
// found only if they were added to mnuFile.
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
    UpdateHelpTools(b, band);
}

void UpdateHelpTools(CommandBar& b, const QString& band) {
    // The file names are appended directly, so the folder must end with a separator: "/opt/qb/"
    // gives "/opt/qb/Readme.txt", while "/opt/qb" would give "/opt/qbReadme.txt" and hide the
    // item.
    const QString folder = common::CurrentSession.programFolder;
    b.setVisible(band, "ReadMe", QFileInfo::exists(folder + QStringLiteral("Readme.txt")));
    b.setVisible(band, "Agreement", QFileInfo::exists(folder + QStringLiteral("law.txt")));
    b.setVisible(band, "HomePage", !HomePageAddress().isEmpty());
    b.setVisible(band, "MailSupport", !SupportMailAddress().isEmpty());
}

// The name must match exactly, including case. True means that the command was found and run, not
// that it succeeded or that the user confirmed it.
bool RunShellCommand(MainFrame& frame, const QString& name) {
    (void)frame;
    struct Entry {
        const char* name;
        void (*run)();
    };
    // The entries are plain function pointers, so the lambdas cannot capture anything; that is why
    // dialogs get their parent from Frame() and not from the parameter.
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
            // For a modal dialog this returns only after the dialog has closed.
            e.run();
            return true;
        }
    return false;
}

void ShowHelpContents() {
    common::ShowHelpTopic(0, QString());
}

void ShowReadMe() {
    const QString path = common::CurrentSession.programFolder + QStringLiteral("Readme.txt");
    // Tested again because the file can vanish after UpdateHelpTools last set the item's
    // visibility.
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

namespace {

// Read anew on each call, so an edited address works without a restart, though the menu item
// follows only at the next UpdateHelpTools. Trimming makes a value of blanks count as not set.
QString supportSetting(const char* key) {
    return ReadProfileString(common::CurrentSession.iniFileName, QStringLiteral("Support"), QLatin1String(key))
        .trimmed();
}

}  // namespace

QString HomePageAddress() { return supportSetting("HomePage"); }

QString SupportMailAddress() { return supportSetting("Mail"); }

void OpenHomePage() {
    if (const QString address = HomePageAddress(); !address.isEmpty())
        common::OpenUrlInBrowser(address);
}

void MailSupport() {
    if (const QString address = SupportMailAddress(); !address.isEmpty())
        common::OpenMailTo(address);
}

void ShowAboutBox() {
    dlgAbout about(Frame());
    about.exec();
}

void ShowDiary() {
    // The QPointer becomes null by itself when the dialog is deleted on closing. A call while it
    // is open therefore raises the same window, and a call after closing creates a new one.
    static QPointer<dlgDiary> open;
    if (!open) {
        open = new dlgDiary(Frame());
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
}

}  // namespace qb::app
