/*
 * Steps once through the whole tip list from whichever tip is shown first and expects to land back
 * on it.
 */
#include "app/dlgDiary.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

TEST(Diary, WalksThroughTheTipsAndComesRoundAgain) {
    dlgDiary diary;
    EXPECT_EQ(diary.windowTitle(), QString::fromUtf8("日积月累"));
    const QStringList tips = dlgDiary::tips();
    const int first = int(tips.indexOf(diary.tipLabel()->text()));
    ASSERT_GE(first, 0);
    for (int i = 1; i <= tips.size(); ++i) {  // past the end back to the start
        diary.nextTip();
        // Starting at index 2 of 3 tips, the expected indexes are 0, 1, 2.
        EXPECT_EQ(diary.tipLabel()->text(), tips[(first + i) % tips.size()]);
    }
}

}  // namespace
}  // namespace qb::app
