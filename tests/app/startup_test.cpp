/*
 * Checks the start-up helpers against temporary folders and a changed process environment:
 * creating the report folder, recording the program's folder and switching the locale variables.
 * The environment is shared by the whole test process, so the tests that change it read the old
 * values first and write them back at the end. The checks are EXPECTs, which let a failed test run
 * on to that restoring step.
 */
#include "app/startup.h"

#include "platform/profile/app_paths.h"
#include "platform/profile/settings_store.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace qb::app {
namespace {

TEST(ReportFolder, IsCreatedWhenMissingAndKeptWhenThere) {
    QTemporaryDir dir;
    EXPECT_TRUE(EnsureReportFolder(dir.path()));
    EXPECT_TRUE(QDir(QDir(dir.path()).filePath(QStringLiteral("Report"))).exists());
    // The second call finds the folder made by the first and must still report success: an
    // existing folder is no error.
    EXPECT_TRUE(EnsureReportFolder(dir.path()));
}

// The installer finds the program's folder under the program's key.
TEST(ProgramFolder, IsRecordedInTheSettingsStore) {
    QTemporaryDir dir;
    const QByteArray oldHome = qgetenv("QUILLBOOK_HOME"), oldConfig = qgetenv("QUILLBOOK_CONFIG");
    qputenv("QUILLBOOK_HOME", (dir.path() + QStringLiteral("/home/")).toUtf8());
    qputenv("QUILLBOOK_CONFIG", (dir.path() + QStringLiteral("/config/")).toUtf8());
    EXPECT_TRUE(RecordProgramFolder());
    EXPECT_EQ(ReadRegistryValue(QStringLiteral("SOFTWARE\\Corvane\\VxPlume_Asb"), QStringLiteral("path")),
              dir.path() + QStringLiteral("/home/"));
    EXPECT_EQ(DataFolder(), dir.path() + QStringLiteral("/home/"));
    qputenv("QUILLBOOK_HOME", oldHome);
    qputenv("QUILLBOOK_CONFIG", oldConfig);
}

// Dates and numbers of Qt's own dialogs follow the environment's locale: it
// becomes Chinese for them, and an English LC_ALL is kept for the rest.
TEST(LocaleEnvironment, DatesAndNumbersBecomeChinese) {
    const char* const names[] = {"LC_ALL", "LANG", "LC_TIME", "LC_NUMERIC", "LC_MONETARY"};
    std::vector<QByteArray> saved;
    for (const char* name : names)
        saved.push_back(qgetenv(name));
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "C");
    UseChineseLocaleEnvironment();
    EXPECT_FALSE(qEnvironmentVariableIsSet("LC_ALL"));
    EXPECT_EQ(qgetenv("LANG"), "en_US.UTF-8");
    for (const char* name : {"LC_TIME", "LC_NUMERIC", "LC_MONETARY"}) {
        EXPECT_EQ(qgetenv(name), "zh_CN.UTF-8") << name;
        EXPECT_EQ(QLocale(QString::fromLatin1(qgetenv(name))).language(), QLocale::Chinese) << name;
    }
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing, so isNull tells which variables to remove again.
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

}  // namespace
}  // namespace qb::app
