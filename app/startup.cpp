/*
 * Prepares the process before its first window appears. UseChineseLocaleEnvironment changes
 * environment variables and has to run before the application object exists; InitProgramSettings
 * needs that object, because the translator is attached to it, and runs the translation and
 * folder-recording steps itself. EnsureReportFolder stands apart and can be called for a folder at
 * any time.
 */
#include "app/startup.h"

#include "app/product.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "platform/profile/app_paths.h"
#include "platform/profile/ini_file.h"
#include "platform/profile/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QSysInfo>
#include <QTranslator>

namespace qb::app {

void UseChineseLocaleEnvironment() {
    const QByteArray all = qgetenv("LC_ALL");
    // LC_ALL overrides every single category, so the settings below would have no effect while it
    // stays. LC_ALL=de_DE.UTF-8 becomes LANG=de_DE.UTF-8; a zh_CN value may stay.
    if (!all.isEmpty() && !all.startsWith("zh_CN")) {
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    for (const char* category : {"LC_TIME", "LC_NUMERIC", "LC_MONETARY"})
        qputenv(category, "zh_CN.UTF-8");
}

void InitProgramSettings() {
    QCoreApplication::setApplicationName(QStringLiteral("quillbook"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QB_VERSION));

    common::AppSession& session = common::CurrentSession;
    session.programFolder = DataFolder();
    session.iniFileName = ConfigFolder() + QStringLiteral("VxwinStd.ini");
    session.osVersion = QSysInfo::prettyProductName();
    common::InitDateSettings(session, QLocale::system());

    const QString detail = ReadProfileString(session.iniFileName, QStringLiteral("SysOpt"),
                                             QStringLiteral("ShowDetailErrMsg"), QStringLiteral("0"));
    // A missing entry reads as "0", and text that is not a number also gives 0, so the details
    // stay off.
    common::ShowDetailErrors = detail.trimmed().toInt() != 0;
    InstallChineseTranslations();
    RecordProgramFolder();
}

bool RecordProgramFolder() {
    const QString key = QStringLiteral("SOFTWARE\\Corvane\\VxPlume_Asb");
    const QString folder = DataFolder();
    if (ReadRegistryValue(key, QStringLiteral("path")) == folder) return true;  // the store is left untouched
    return WriteRegistryValue(key, QStringLiteral("path"), folder);
}

QTranslator* InstallChineseTranslations() {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The application is the parent and frees the translator at exit; one whose catalogue did not
    // load is deleted at once.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qtbase" covers Core, Gui, Widgets, PrintSupport and Network.
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

bool EnsureReportFolder(const QString& folder) {
    // mkpath also succeeds when the folder is already there, and creates missing parents.
    return QDir(folder).mkpath(QStringLiteral("Report"));
}

}  // namespace qb::app
