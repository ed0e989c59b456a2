#include "app/MainFrame.h"
#include "common/progress.h"
#include "common/ui_service.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

TEST(MainFrame, ShowsReadyAndDrivesTheProgressBar) {
    MainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.statBar1()->text(), QStringLiteral("就绪"));
    EXPECT_FALSE(frame.progress()->isVisible());

    common::BeginProgress(QStringLiteral("生成明细账(按ESC取消)..."), 0, 0);
    EXPECT_EQ(frame.statBar1()->text(), QStringLiteral("生成明细账(按ESC取消)..."));
    EXPECT_TRUE(frame.progress()->isVisible());
    EXPECT_EQ(frame.progress()->minimum(), 0);
    EXPECT_EQ(frame.progress()->maximum(), 1);  // an empty range is widened
    // The bar sits to the right of the message panel.
    EXPECT_GE(frame.progress()->x(), frame.statBar1()->x() + frame.statBar1()->width());

    common::EndProgress();
    EXPECT_EQ(frame.statBar1()->text(), QStringLiteral("就绪"));
    EXPECT_FALSE(frame.progress()->isVisible());
}

TEST(MainFrame, ClosingItRestoresTheServiceItReplaced) {
    common::UiService* before = &common::Ui();
    {
        MainFrame frame;
        EXPECT_NE(&common::Ui(), before);
        frame.close();
    }
    EXPECT_EQ(&common::Ui(), before);
    common::SetStatusText(QStringLiteral("x"));  // must not reach a deleted label
}

// A run that changed the current period asks the frame, through the UI
// service, to read its session panels again.
TEST(MainFrame, ARunCanAskTheFrameToReadItsSessionPanelsAgain) {
    MainFrame frame;
    frame.periodPanel()->setText(QStringLiteral("2024年 第1期"));
    frame.userPanel()->setText(QStringLiteral("Manager"));
    common::Ui().refreshSessionStatus();  // no set open: both panels empty
    EXPECT_TRUE(frame.periodPanel()->text().isEmpty());
    EXPECT_TRUE(frame.userPanel()->text().isEmpty());
}

}  // namespace
}  // namespace qb::app
