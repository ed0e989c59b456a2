// A print setting given as bytes (a sheet's stored printer data) gives the
// same sheet as the workstation's current setting.
#include "platform/ledger_grid/print_engine.h"

#include <QPageSize>
#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(PrintSetting, StoredBytesGiveTheirSheetAndMargins) {
    const QByteArray a4 = MakePrintSetting(int(QPageSize::A4), true, 10, 20, 30, 0);
    const auto paper = PrintPaperOf(a4);
    ASSERT_TRUE(paper);
    EXPECT_NEAR(paper->width, 210 * 1440 / 25.4, 10);
    EXPECT_NEAR(paper->height, 297 * 1440 / 25.4, 10);
    EXPECT_TRUE(paper->landscape);
    EXPECT_TRUE(paper->hasMargins);
    EXPECT_NEAR(paper->left, 10 * 1440 / 25.4, 0.01);
    EXPECT_NEAR(paper->right, 30 * 1440 / 25.4, 0.01);
    EXPECT_EQ(paper->bottom, 0);

    const QByteArray saved = CurrentPrintSetting();
    SetCurrentPrintSetting(a4);
    EXPECT_EQ(CurrentPrintPaper()->width, paper->width);
    SetCurrentPrintSetting(saved);

    // Bytes that are no setting (an empty or foreign block) name no sheet.
    EXPECT_FALSE(PrintPaperOf(QByteArray()));
    EXPECT_FALSE(PrintPaperOf(QByteArray("\x01\x02garbage", 9)));
}

}  // namespace
}  // namespace qb
