/*
 * Checks the help lookup and the services that hand work to the desktop, without starting a
 * program. The fixture points the data folder at a temporary directory, swaps the URL opener for
 * one that records, and sends message boxes to a scripted UI, so a test reads the outcome from
 * opened and ui. The environment variable and the opener are process-wide, so SetUp keeps the old
 * ones and TearDown puts them back. The last two tests need none of this and run without the
 * fixture.
 */
#include "common/help.h"
#include "common/os_services.h"

#include "platform/profile/app_paths.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace qb::common {
namespace {

using qb::test::ScopedUi;
using qb::test::ScriptedUi;

// A data folder in a temporary directory, a recording UI and a URL opener
// that records instead of starting programs.
class DesktopFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldHome = qgetenv("QUILLBOOK_HOME");
        qputenv("QUILLBOOK_HOME", (m_dir.path() + "/data").toUtf8());
        // Drops a folder set by an earlier test, so that HelpFolder() follows the data folder
        // again.
        SetHelpFolder(QString());
        // The opener captures this, so it must be replaced before the fixture is destroyed. It
        // records the URL before it answers, so a failing open leaves its trace too.
        m_previousOpener = InstallUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return openerWorks;
        });
    }
    void TearDown() override {
        InstallUrlOpener(std::move(m_previousOpener));
        // A null array means that the variable was not set at all, which is not the same as set
        // but empty.
        if (m_oldHome.isNull())
            qunsetenv("QUILLBOOK_HOME");
        else
            qputenv("QUILLBOOK_HOME", m_oldHome);
    }
    // Creates missing parent folders, since opening a file for writing does not. A failed ASSERT
    // leaves just this helper, and the calling test goes on.
    static void write(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void writeTopics() {
        write(HelpTopicIniPath(),
              "[dlgAccount]\nFileName=  account/edit.htm  \n"
              "[dlgAccountFind]\nFileName=account\\find.htm#top\n"
              "[frmEmpty]\nFileName=\n");
    }

    ScriptedUi ui;
    // Declared after ui so that it is destroyed first, while ui still exists.
    ScopedUi installed{ui};
    std::vector<QUrl> opened;
    bool openerWorks = true;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    UrlOpener m_previousOpener;
};

struct TopicCase {
    const char* name;
    const char* topic;
    const char* suffix;
    const char* wantPage;  // relative to the help folder
};
void PrintTo(const TopicCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class HelpTopic : public DesktopFixture, public testing::WithParamInterface<TopicCase> {};

TEST_P(HelpTopic, ResolvesThroughTheTopicIni) {
    writeTopics();
    const TopicCase& c = GetParam();
    EXPECT_EQ(ResolveHelpTopic(c.topic, c.suffix), HelpFolder() + c.wantPage);
}

// Topic and suffix are joined to name the section, so dlgAccount with Find reads dlgAccountFind,
// whose backslash comes back as a slash. A missing section, an empty page and an empty topic fall
// back to index.html.
INSTANTIATE_TEST_SUITE_P(
    Topics, HelpTopic,
    testing::Values(TopicCase{"page_trimmed", "dlgAccount", "", "account/edit.htm"},
                    TopicCase{"suffix_names_its_own_section", "dlgAccount", "Find",
                              "account/find.htm#top"},
                    TopicCase{"case_of_section_ignored", "DLGACCOUNT", "", "account/edit.htm"},
                    TopicCase{"no_section_gives_start_page", "frmVoucher", "", "index.html"},
                    TopicCase{"empty_page_gives_start_page", "frmEmpty", "", "index.html"},
                    TopicCase{"no_topic_gives_start_page", "", "Find", "index.html"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopFixture, HelpFolderDefaultsToTheDataFolder) {
    EXPECT_EQ(HelpFolder(), DataFolder() + "help/");
    // Given without a final slash; HelpFolder() must add it, because page names are appended
    // directly.
    SetHelpFolder(DataFolder() + "manual");
    EXPECT_EQ(HelpFolder(), DataFolder() + "manual/");
}

TEST_F(DesktopFixture, ShowHelpTopicOpensTheExistingPage) {
    writeTopics();
    write(HelpFolder() + "account/find.htm", "<html/>");
    EXPECT_TRUE(ShowHelpTopic(0, "dlgAccount", "Find"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile(), HelpFolder() + "account/find.htm");
    // The anchor has to travel as the URL fragment: the file on disk is find.htm, without the #top
    // of the ini entry.
    EXPECT_EQ(opened[0].fragment(), "top");
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(DesktopFixture, MissingHelpPageIsReportedNotOpened) {
    writeTopics();
    // The topic resolves, but its page was not written, so a box names the full path and the
    // opener is not called.
    EXPECT_FALSE(ShowHelpTopic(0, "dlgAccount", ""));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().title, "信息提示");
    EXPECT_TRUE(ui.lastBox().prompt.contains(HelpFolder() + "account/edit.htm"));
}

TEST_F(DesktopFixture, HelpPageThatTheDesktopCannotOpenIsReported) {
    write(HelpFolder() + "index.html", "<html/>");
    openerWorks = false;
    EXPECT_FALSE(ShowHelpTopic(0, "", ""));
    // The URL did reach the opener, so the message comes from its failure and not from a missing
    // page.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(ui.boxes().size(), 1u);
}

TEST_F(DesktopFixture, BrowserMailAndTextDocuments) {
    OpenUrlInBrowser("https://example.org/support");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://example.org/support"));

    OpenMailTo("support@example.org");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].toString(), "mailto:support@example.org");

    const QString doc = DataFolder() + "Readme.txt";
    write(doc, "text");
    OpenTextDocument(doc);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2].toLocalFile(), doc);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(DesktopFixture, FailuresShowTheirMessages) {
    openerWorks = false;
    OpenUrlInBrowser("https://example.org/");
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, "定位缺省浏览器失败，无法浏览网页");
    EXPECT_EQ(ui.lastBox().style, MsgStyle::Information);
    EXPECT_EQ(ui.lastBox().title, "信息提示");

    OpenUrlInBrowser("   ");
    EXPECT_EQ(ui.boxes().size(), 2u);

    openerWorks = true;
    // With a working opener and an emptied list, the third box must come from the missing file,
    // and the zero below shows that the opener was not asked.
    opened.clear();
    const QString missing = DataFolder() + "nothing.txt";
    OpenTextDocument(missing);
    ASSERT_EQ(ui.boxes().size(), 3u);
    EXPECT_EQ(ui.lastBox().prompt, "打开文档(" + missing + ")失败,请检查您的文件关联设置！");
    EXPECT_EQ(opened.size(), 0u);
}

TEST(OsServices, TempFileIsNewEmptyAndNamedFromThePrefix) {
    const QString a = MakeTempFileName("VX2000");
    const QString b = MakeTempFileName("VX2000");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    const QFileInfo info(a);
    // The file is created, not merely named; this reserves the name, so the second call has to
    // find another.
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 0);
    EXPECT_TRUE(info.fileName().startsWith("VX2000"));
    EXPECT_EQ(info.path(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QFile::remove(a);
    QFile::remove(b);
}

TEST(OsServices, VersionTextFitsTheLogColumn) {
    const QString text = GetWindowsVersionText();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_LE(text.size(), 40);
}

}  // namespace
}  // namespace qb::common
