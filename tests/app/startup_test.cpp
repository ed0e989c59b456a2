#include "app/startup.h"

#include "platform/profile/app_paths.h"
#include "platform/profile/settings_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

TEST(ReportFolder, IsCreatedWhenMissingAndKeptWhenThere) {
    QTemporaryDir dir;
    EXPECT_TRUE(EnsureReportFolder(dir.path()));
    EXPECT_TRUE(QDir(QDir(dir.path()).filePath(QStringLiteral("Report"))).exists());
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

}  // namespace
}  // namespace qb::app
