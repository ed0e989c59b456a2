#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace qb {
namespace {


// The focus leaving a box that is not shown on screen.
void Leave(QWidget& box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&box, &out);
}

// --- amount box -------------------------------------------------------------

struct TypedAmount {
    const char* name;
    const char* keys;
    const char* shown;      // after leaving the box
    const char* amountText;
};

class AmountBoxTyping : public ::testing::TestWithParam<TypedAmount> {};

TEST_P(AmountBoxTyping, TypedTextGivesTwoDecimalValue) {
    const TypedAmount& c = GetParam();
    AmountBox box;
    QTest::keyClicks(&box, QString::fromLatin1(c.keys));
    EXPECT_EQ(box.amountText(), QString::fromLatin1(c.amountText)) << c.name;
    Leave(box);
    EXPECT_EQ(box.QLineEdit::text(), QString::fromLatin1(c.shown)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AmountBoxTyping,
    ::testing::Values(
        TypedAmount{"whole", "100", "100.00", "100.00"},
        TypedAmount{"third_decimal_rounds_half_up", "12.347", "12.35", "12.35"},
        TypedAmount{"half_cent_away_from_zero", "-12.345", "-12.35", "-12.35"},
        TypedAmount{"fifth_decimal_refused", "1.23456", "1.23", "1.23"},
        TypedAmount{"letters_refused", "1a2b", "12.00", "12.00"},
        TypedAmount{"nothing_typed", "", "", ".00"},
        TypedAmount{"zero_is_no_amount", "0.00", "", ".00"},
        TypedAmount{"lone_minus", "-", "", ".00"},
        TypedAmount{"leading_point", ".5", "0.50", "0.50"},
        TypedAmount{"limit", "9999999999999.99", "9999999999999.99", "9999999999999.99"},
        TypedAmount{"past_limit_refused", "99999999999999", "9999999999999.00", "9999999999999.00"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qb
