#include "common/progress.h"

#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

namespace qb::common {
namespace {

using qb::test::ScopedUi;
using qb::test::ScriptedUi;

class Progress : public testing::Test {
protected:
    void SetUp() override {
        while (WaitDepth() > 0) EndWait();
        ui.clearRecords();
    }
    void TearDown() override {
        while (WaitDepth() > 0) EndWait();
    }
    ScriptedUi ui;
    ScopedUi installed{ui};
};

TEST_F(Progress, NestedWaitsShowTheHourglassOnce) {
    BeginWait();
    BeginWait();
    EXPECT_TRUE(ui.waitCursor());
    EndWait();
    EXPECT_TRUE(ui.waitCursor());
    EXPECT_EQ(WaitDepth(), 1);
    EndWait();
    EXPECT_FALSE(ui.waitCursor());
    EXPECT_EQ(ui.waitCursorOnCount(), 1);  // no flicker in between
    EXPECT_EQ(ui.waitCursorOffCount(), 1);
}

TEST_F(Progress, AnUnmatchedEndWaitDoesNotSwallowTheNextHourglass) {
    EndWait();
    EXPECT_EQ(WaitDepth(), 0);
    EXPECT_EQ(ui.waitCursorOffCount(), 0);
    BeginWait();
    EXPECT_TRUE(ui.waitCursor());
    EXPECT_EQ(WaitDepth(), 1);
}

TEST_F(Progress, BlankStatusTextsShowReady) {
    for (const Value& blank : {Value(), Value::null(), Value(""), Value("   ")}) {
        SetStatusText(blank);
        EXPECT_EQ(ui.statusText(), "就绪");
    }
    SetStatusText(QString("   "));
    EXPECT_EQ(ui.statusText(), "就绪");
    SetStatusText(Value(" 过账中 "));
    EXPECT_EQ(ui.statusText(), " 过账中 ");
    SetStatusText(Value(0));  // a number is never blank
    EXPECT_EQ(ui.statusText(), "0");
}

TEST_F(Progress, AnEmptyRangeBecomesOneStep) {
    BeginProgress("生成明细账(按ESC取消)...", 0, 0);
    EXPECT_TRUE(ui.progressVisible());
    EXPECT_EQ(ui.progressMin(), 0);
    EXPECT_EQ(ui.progressMax(), 1);
    EXPECT_EQ(ui.progressValue(), 0);
    EXPECT_EQ(ui.statusText(), "生成明细账(按ESC取消)...");

    BeginProgress("第二步", 5, 40);  // a second run re-ranges the same bar
    EXPECT_EQ(ui.progressMin(), 5);
    EXPECT_EQ(ui.progressMax(), 40);
    EXPECT_EQ(ui.progressValue(), 5);
    SetProgress(17);
    EXPECT_EQ(ui.progressValue(), 17);

    EndProgress();
    EXPECT_FALSE(ui.progressVisible());
    EXPECT_EQ(ui.statusText(), "就绪");
    EXPECT_EQ(ui.statusHistory(),
              QStringList({"生成明细账(按ESC取消)...", "第二步", "就绪"}));
}

// A long run the way the books write it: poll before each record.
int runRecords(int records) {
    int done = 0;
    BeginWait();
    BeginProgress("生成明细账(按ESC取消)...", 0, records);
    for (int i = 0; i < records; ++i) {
        if (EscapePressed()) break;
        ++done;
        SetProgress(i + 1);
    }
    EndProgress();
    EndWait();
    return done;
}

TEST_F(Progress, EscapeStopsARunBeforeTheNextRecord) {
    ui.escapeAfterPolls(4);
    EXPECT_EQ(runRecords(10), 3);
    EXPECT_EQ(ui.progressValue(), 3);
    EXPECT_FALSE(ui.progressVisible());
    EXPECT_FALSE(ui.waitCursor());
    EXPECT_EQ(ui.statusText(), "就绪");

    // The next run begins with the Escape forgotten.
    EXPECT_EQ(runRecords(10), 10);
}

// A run that polls before it shows its bar (the journal's selection) must
// not see the Escape that ended the run before it.
TEST_F(Progress, TheEscapeOfAnEndedRunIsForgotten) {
    ui.escapeAfterPolls(1);
    EXPECT_EQ(runRecords(5), 0);
    EXPECT_FALSE(EscapePressed());
}

}  // namespace
}  // namespace qb::common
