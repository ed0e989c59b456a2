#include "app/startup.h"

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

}  // namespace
}  // namespace qb::app
