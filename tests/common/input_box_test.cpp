/*
 * Drives the input box for text and for numbers, mostly without a modal loop: an installed
 * answerer is handed the dialog and types, reads and clicks in its place, and the checks then look
 * at what InputText or InputNumber returned. The number rules are also tested directly through a
 * parameterised table. The last test takes the real modal road, which needs the answerer to be
 * cleared, as the fixture does after each test.
 */
#include "common/input_box.h"

#include "tests/support/scripted_ui.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

// Installs an answerer for the life of a test.
class Answering : public testing::Test {
protected:
    void answerWith(InputBoxAnswerer a) { SetInputBoxAnswerer(std::move(a)); }
    // The answerer is global and its lambdas refer to locals of the test, so it must not survive
    // into the next one.
    void TearDown() override { SetInputBoxAnswerer(nullptr); }
    test::ScriptedUi ui;
    test::ScopedUi installed{ui};
};

TEST_F(Answering, RequiredTextKeepsOkDisabledUntilSomethingButBlanksIsTyped) {
    std::vector<bool> okStates;
    // The lambda runs while InputText is still executing, so the button states are collected there
    // and compared after the call returns.
    answerWith([&](dlgInputBox& d) {
        EXPECT_EQ(d.tag(), "InputBox");
        EXPECT_EQ(d.windowTitle(), QStringLiteral("报表名称"));
        EXPECT_EQ(d.lblPrompt()->text(), QStringLiteral("请输入名称："));
        okStates.push_back(d.btnOK()->isEnabled());
        QTest::keyClicks(d.txtInput(), "   ");
        okStates.push_back(d.btnOK()->isEnabled());
        QTest::keyClicks(d.txtInput(), "x ");
        okStates.push_back(d.btnOK()->isEnabled());
        d.btnOK()->click();
    });
    const auto got = InputText(QStringLiteral("请输入名称："), QStringLiteral("报表名称"), 20, true);
    EXPECT_EQ(okStates, (std::vector<bool>{false, false, true}));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "   x ");  // not trimmed
}

// The title bar shows the whole title: the box opens at least as wide as the
// title's text, for text and for numbers.
TEST_F(Answering, TheBoxIsWideEnoughForItsTitle) {
    const QString title = QStringLiteral("Quillbook财务软件 请输入本期银行对账日期");
    int shownWidth = 0;
    int titleWidth = 0;
    answerWith([&](dlgInputBox& d) {
        d.show();
        // Lets the pending show and layout events run, so that the width read next is the settled
        // one.
        QApplication::processEvents();
        shownWidth = d.width();
        titleWidth = QFontMetrics(d.font()).horizontalAdvance(title);
        d.btnCancel()->click();
    });
    (void)InputText("p", title, 10, false);
    EXPECT_GT(shownWidth, titleWidth);
    // Zeroed so that the second check fails if InputNumber never reaches the answerer, instead of
    // passing on the first width.
    shownWidth = 0;
    (void)InputNumber("p", title, Value(), Value(), false, Value());
    EXPECT_GT(shownWidth, titleWidth);
}

TEST_F(Answering, OptionalTextGivesEmptyOnOkAndNulloptOnCancel) {
    answerWith([](dlgInputBox& d) {
        EXPECT_TRUE(d.btnOK()->isEnabled());
        d.btnOK()->click();
    });
    // An empty text that was confirmed and a cancel are different results, so a caller must test
    // the optional and not whether the text is empty.
    EXPECT_EQ(InputText("p", "t", 10, false), std::optional<QString>(QString()));

    answerWith([](dlgInputBox& d) {
        QTest::keyClicks(d.txtInput(), "abc");
        d.btnCancel()->click();
    });
    EXPECT_EQ(InputText("p", "t", 10, false), std::nullopt);
}

TEST_F(Answering, DefaultFillsTheInputAndMaximumLengthLimitsTyping) {
    answerWith([](dlgInputBox& d) {
        EXPECT_EQ(d.txtInput()->text(), QStringLiteral("凭证"));
        EXPECT_TRUE(d.btnOK()->isEnabled());  // the default already satisfies "required"
        // The limit of 4 counts characters and the default already uses 2, so only "ab" of the six
        // typed letters fits.
        QTest::keyClicks(d.txtInput(), "abcdef");
        d.btnOK()->click();
    });
    EXPECT_EQ(InputText("p", "t", 4, true, Value(QStringLiteral("凭证"))),
              std::optional<QString>(QStringLiteral("凭证ab")));
}

struct NumberCase {
    const char* name;
    const char* typed;
    // An empty Value sets no bound, and neither does a string of blanks, as the below_minimum_only
    // case shows.
    Value minimum, maximum;
    bool whole;
    const char* refusal;  // nullptr: accepted
};
// googletest finds this by its name and prints the case's name in failures instead of a dump of
// its bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class NumberChecks : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberChecks, RefuseWithTheRightMessage) {
    const NumberCase& c = GetParam();
    // The checks run in a fixed order: first whether it is a number, then the range, then the
    // fraction. So 12.5 with bounds 1 to 10 gets the range message even though whole is set. Both
    // bounds are inclusive, and "1e3" is read as 1000.
    const auto refusal = CheckInputNumber(QString::fromUtf8(c.typed), c.minimum, c.maximum, c.whole);
    if (c.refusal)
        EXPECT_EQ(refusal, std::optional<QString>(QString::fromUtf8(c.refusal)));
    else
        EXPECT_EQ(refusal, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberChecks,
    testing::Values(
        NumberCase{"not_a_number", "abc", Value(), Value(), false, "请输入一个数值。"},
        NumberCase{"blank", "  ", Value(), Value(), false, "请输入一个数值。"},
        NumberCase{"exponent_above_maximum_both_bounds", "1e3", Value(1), Value(100), false,
                   "请输入一个 1 至 100 之间的数值。"},
        NumberCase{"exponent_above_maximum_only", "1e3", Value(), Value(100), false,
                   "请输入一个小于 100 的数值。"},
        NumberCase{"below_minimum_only", "-1", Value(0), Value(QString("  ")), false,
                   "请输入一个大于 0 的数值。"},
        NumberCase{"fraction_with_whole_flag", "12.5", Value(), Value(), true,
                   "请输入一个整数。"},
        NumberCase{"range_checked_before_fraction", "12.5", Value(1), Value(10), true,
                   "请输入一个 1 至 10 之间的数值。"},
        NumberCase{"equal_to_the_maximum", "100", Value(1), Value(100), true, nullptr},
        NumberCase{"equal_to_the_minimum", "1", Value(1), Value(100), false, nullptr},
        NumberCase{"fraction_without_whole_flag", "12.5", Value(), Value(), false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Answering, NumberModeKeepsTheDialogOpenUntilTheValueIsAccepted) {
    answerWith([](dlgInputBox& d) {
        EXPECT_EQ(d.tag(), "InputNum");
        QTest::keyClicks(d.txtInput(), "12.5");
        // A refusal must leave the same dialog open, as the answerer goes on to use it for a
        // second try.
        d.btnOK()->click();
        EXPECT_EQ(d.tag(), "InputNum");  // refused, still open
        // setText replaces the refused entry, where more key clicks would be appended to "12.5".
        d.txtInput()->setText("12");
        d.btnOK()->click();
    });
    EXPECT_EQ(InputNumber("p", "t", Value(), Value(), true),
              std::optional<QString>(QStringLiteral("12")));
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(kInputNotWholeText));
}

TEST(InputBoxDialog, HelpTopicIsTheCallersAndTheModalRoadWorks) {
    dlgInputBox own;
    EXPECT_EQ(own.helpTopic(), "dlgInputBox");
    own.setParentTopic("frmVoucher");
    EXPECT_EQ(own.helpTopic(), "frmVoucher");

    // The real modal road: the dialog is found among the top-level windows
    // once it shows, typed into and confirmed.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<dlgInputBox*>(w);
            // The dialog named own is a top-level dlgInputBox as well, but it is never shown, so
            // the visibility check keeps the test from answering the wrong one.
            if (!d || !d->isVisible()) continue;
            EXPECT_TRUE(d->btnOK()->isEnabled());  // number mode enables OK on showing
            d->txtInput()->setText("7");
            d->btnOK()->click();
        }
    });
    EXPECT_EQ(InputNumber("p", "t", Value(1), Value(9), true, Value(3)),
              std::optional<QString>(QStringLiteral("7")));
}

}  // namespace
}  // namespace qb::common
