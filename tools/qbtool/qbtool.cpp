// qbtool: make and inspect account sets from the command line.
//
//   qbtool new-set PATH   a new account set from the template, upgraded to
//                         the current layout with no window (every question
//                         is answered Yes; messages go to stderr)
//   qbtool create PATH [options]   a new account set made by CreateAccountSet
//                         (options: create_command.cpp)
//   qbtool import-entries SET CSV, qbtool post SET, qbtool balances SET
//                         PERIOD: posting from the command line
//                         (posting_commands.cpp)
//   qbtool dump PATH      the schema (tables, columns with declared types,
//                         indexes, relations, views) and every row, in a
//                         stable sorted text form, so two files compare with diff
//
// Every command prints its usage on --help and refuses an argument that
// starts with "-" and is not one of its options (command_line.h).

#include "db/schema/schema_dump.h"

#include "common/ui_service.h"
#include "db/schema/template.h"
#include "db/upgrade/auto_upgrade.h"
#include "modules/module_list.h"

#include "tools/qbtool/command_line.h"
#include "tools/qbtool/console_ui.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

namespace {

const char kUsage[] =
    "usage: qbtool new-set PATH | qbtool create PATH [options] | qbtool dump PATH | "
    "qbtool import-entries SET CSV | qbtool post SET | qbtool balances SET PERIOD\n"
    "       qbtool COMMAND --help shows a command's usage";

int usage() {
    QTextStream(stderr) << kUsage << Qt::endl;
    return 2;
}

// A command of one PATH: its usage on --help, a refusal of anything else
// that starts with "-".  -1 when the path was taken.
int onePath(const QString& command, const QStringList& args, QString* path) {
    const qb::tools::CommandLine line = qb::tools::ParseCommandLine(args);
    const QString usageLine = QStringLiteral("usage: qbtool %1 PATH").arg(command);
    if (line.help) {
        QTextStream(stdout) << usageLine << Qt::endl;
        return 0;
    }
    if (!line.refusal.isEmpty() || line.words.size() != 1) {
        QTextStream err(stderr);
        if (!line.refusal.isEmpty())
            err << "qbtool " << command << ": " << line.refusal << Qt::endl;
        err << usageLine << Qt::endl;
        return 2;
    }
    *path = line.words.at(0);
    return -1;
}

int newSet(const QString& path) {
    QTextStream err(stderr);
    if (QFileInfo::exists(path)) {
        err << "qbtool: " << path << " exists" << Qt::endl;
        return 1;
    }
    auto ensured = qb::db::EnsureTemplateAccountSet();
    if (!ensured) {
        err << "qbtool: template: " << ensured.error().text << Qt::endl;
        return 1;
    }
    if (!QFile::copy(qb::db::TemplateAccountSetPath(), path)) {
        err << "qbtool: cannot write " << path << Qt::endl;
        return 1;
    }
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    qb::tools::ConsoleUi ui(true);
    qb::common::InstallUiService(&ui);
    const auto outcome = qb::db::UpgradeAccountSetIfNeeded(path);
    qb::common::InstallUiService(nullptr);
    if (outcome == qb::db::UpgradeOutcome::Failed || outcome == qb::db::UpgradeOutcome::Declined) {
        err << "qbtool: the upgrade of " << path << " did not complete" << Qt::endl;
        return 1;
    }
    return 0;
}

}  // namespace

int RunCreateCommand(const QStringList& args);
int RunPostingCommand(const QString& command, const QStringList& args);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The same tables as the program's template, or the two would rewrite
    // TEMPLATE.MSA back and forth.
    qb::modules::RegisterModules();
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    const QString command = args.at(1);
    const QStringList rest = args.mid(2);
    if (qb::tools::IsHelpArgument(command) || command == QLatin1String("help")) {
        QTextStream(stdout) << kUsage << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("create"))
        return RunCreateCommand(rest);
    if (command == QLatin1String("import-entries") || command == QLatin1String("post") ||
        command == QLatin1String("balances"))
        return RunPostingCommand(command, rest);
    QString path;
    if (command == QLatin1String("new-set")) {
        if (const int r = onePath(command, rest, &path); r >= 0)
            return r;
        return newSet(path);
    }
    if (command == QLatin1String("dump")) {
        if (const int r = onePath(command, rest, &path); r >= 0)
            return r;
        QString text;
        if (!qb::db::DumpAccountSet(path, &text)) {
            QTextStream(stderr) << "qbtool: cannot read " << path << Qt::endl;
            return 1;
        }
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return 1;
        out.write(text.toUtf8());
        return 0;
    }
    return usage();
}
