/*
 * Checks how paths in Windows and Unix form are split into folder, file name and extension, and
 * which paths count as an existing file.
 */
#include "common/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

struct PathCase {
    const char* name;
    const char* path;
    const char* folder;
    const char* fileName;
    const char* stripped;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class Paths : public testing::TestWithParam<PathCase> {};

TEST_P(Paths, TakeApart) {
    const PathCase& c = GetParam();
    const QString path = QString::fromUtf8(c.path);
    // The folder keeps its final separator, so folder and file name joined give back the whole
    // path, trailing blanks included.
    EXPECT_EQ(FolderOfPath(path), QString::fromUtf8(c.folder));
    EXPECT_EQ(FileNameOfPath(path), QString::fromUtf8(c.fileName));
    EXPECT_EQ(StripFileExtension(path), QString::fromUtf8(c.stripped));
}

// A dot marks an extension only after the last separator, so the dot in dir.x leaves the path
// whole. Stripping also trims blanks, while the file name keeps them. A bare drive is a folder
// with an empty file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Paths,
    testing::Values(
        PathCase{"windows", "C:\\dir\\账套.AIS", "C:\\dir\\", "账套.AIS", "C:\\dir\\账套"},
        PathCase{"slashes", "/home/u/data/a.b.AIS", "/home/u/data/", "a.b.AIS", "/home/u/data/a.b"},
        PathCase{"drive_only", "C:", "C:", "", "C:"},
        PathCase{"bare_name", "a.txt", "", "a.txt", "a"},
        PathCase{"dot_in_folder", "C:\\dir.x\\file", "C:\\dir.x\\", "file", "C:\\dir.x\\file"},
        PathCase{"dot_in_unix_folder", "/a.d/file", "/a.d/", "file", "/a.d/file"},
        PathCase{"trailing_blanks", "x.prn  ", "", "x.prn  ", "x"},
        PathCase{"blank", "   ", "", "   ", ""},
        PathCase{"empty", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathHelpers, TextBeforeDots) {
    // Text without a dot comes back whole from both functions.
    EXPECT_EQ(TextBeforeLastDot("a.b.c"), "a.b");
    EXPECT_EQ(TextBeforeLastDot("abc"), "abc");
    EXPECT_EQ(TextBeforeFirstDot("a.b.c"), "a");
    EXPECT_EQ(TextBeforeFirstDot("abc"), "abc");
}

TEST(PathHelpers, FileExistsOnlyForFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The leading dot and the read-only permission must not keep the file from being found.
    const QString file = dir.filePath(".hidden.AIS");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(QFileDevice::ReadOwner);

    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.filePath("missing.AIS")));
    // The star is taken literally, although a file ending in .AIS does exist.
    EXPECT_FALSE(FileExists(dir.filePath("*.AIS")));
    EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace qb::common
