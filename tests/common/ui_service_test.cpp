/*
 * Checks that a message box is answered with its default button: Yes, or No when DefaultButton2 is
 * set.
 */
#include "common/ui_service.h"

#include <gtest/gtest.h>

namespace qb::common {
namespace {

TEST(SilentUiService, AnswersWithTheDefaultButton) {
    EXPECT_EQ(Ui().messageBox("x", MsgStyle::YesNo | MsgStyle::Question, "t"), MsgResult::Yes);
    EXPECT_EQ(Ui().messageBox("x", MsgStyle::YesNo | MsgStyle::DefaultButton2, "t"), MsgResult::No);
}

}  // namespace
}  // namespace qb::common
