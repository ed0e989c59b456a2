/*
 * Checks the trace file, the resource pictures and the handlers that do nothing, mainly that none
 * of them disturbs the user. The trace tests point QUILLBOOK_HOME at a temporary folder, write
 * through TraceToFile and read the lines back from TraceFilePath. Whether the file is started
 * again or appended to depends on state that ResetTraceRun clears, so the fixture calls it before
 * and after each test. The other tests install a scripted UI and check that no message box or beep
 * was recorded.
 */
#include "common/debug_trace.h"
#include "common/empty_handlers.h"
#include "common/resource_pictures.h"
#include "platform/current_error.h"
#include "tests/support/scripted_ui.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

class DebugTrace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldHome = qgetenv("QUILLBOOK_HOME");
        // The slash at the end matters: the file name is joined straight onto the folder, giving
        // "<folder>/log.txt".
        qputenv("QUILLBOOK_HOME", (m_dir.path() + "/").toUtf8());
        ResetTraceRun();
    }
    void TearDown() override {
        ResetTraceRun();
        qputenv("QUILLBOOK_HOME", m_oldHome);
    }
    static QStringList lines() {
        QFile file(TraceFilePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList out = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // Each trace ends with a newline, so splitting leaves an empty last element that is not a
        // line.
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

TEST_F(DebugTrace, TwoTracesGiveTwoLinesAndANewRunStartsTheFileAgain) {
    EXPECT_EQ(TraceFilePath(), m_dir.path() + "/log.txt");
    {
        QFile old(TraceFilePath());  // left by an earlier run
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old line\n");
    }
    // The empty third value leaves no tab behind: the line has three fields, not four.
    TraceToFile(Value(QStringLiteral("科目")), Value(12), Value(), Value(QStringLiteral("x")));
    TraceToFile(Value(2.5));
    EXPECT_EQ(lines(), (QStringList{QString::fromUtf8("科目\t12\tx"), "2.5"}));

    // After the reset the next trace counts as the first of a run and drops the two lines above.
    ResetTraceRun();
    TraceToFile(Value(QStringLiteral("again")));
    EXPECT_EQ(lines(), QStringList{"again"});
}

TEST_F(DebugTrace, AnUnwritableFileIsIgnored) {
    // A file where the folder should be: the folder cannot be made.
    QFile blocker(m_dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "blocker" is a plain file, so no folder can exist below it and the trace cannot be written.
    qputenv("QUILLBOOK_HOME", (m_dir.path() + "/blocker/home/").toUtf8());
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    TraceToFile(Value(1));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST(ResourcePictures, AMissingResourceGivesANullPictureAndNoMessage) {
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    ClearCurrentError();
    // 7 is none of the three named kinds and must give a null picture just as quietly.
    for (std::int32_t kind : {PictureKind::Bitmap, PictureKind::Icon, PictureKind::Cursor, 7})
        EXPECT_TRUE(LoadResourcePicture(QStringLiteral("NO_SUCH_PICTURE"), kind).isNull());
    EXPECT_TRUE(LoadResourcePicture(QString(), PictureKind::Bitmap).isNull());
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(ui.beeps(), 0);
}

TEST(EmptyHandlers, ChoosingThemDoesNothingAndSaysNothing) {
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    FAImpairmentStub();
    FAChangeEntryStub();
    FAChangeQueryStub();
    EmptyVoucherStub();
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(ui.beeps(), 0);
}

}  // namespace
}  // namespace qb::common
