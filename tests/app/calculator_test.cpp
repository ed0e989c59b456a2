/*
 * Checks the calculator at two levels: key strings fed straight to the engine and compared with
 * its display text, then real key events sent through the window. The window tests call
 * RegisterCalculator before F11 is handled and reset the hook last, so that this shared state does
 * not carry over into later tests.
 */
#include "common/calculator.h"
#include "common/form_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

struct KeysCase {
    const char* name;
    const char* keys;
    const char* display;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

class Calculator : public ::testing::TestWithParam<KeysCase> {};

TEST_P(Calculator, WorksLeftToRightAsADeskCalculator) {
    CalculatorEngine engine;
    engine.press(QString::fromUtf8(GetParam().keys));
    EXPECT_EQ(engine.display(), QString::fromUtf8(GetParam().display));
}

// Operators have no precedence: 2+3*4= is (2+3)*4 = 20. A per cent is taken of the pending 200, so
// 10% becomes 20 and the sum 220.
INSTANTIATE_TEST_SUITE_P(
    Keys, Calculator,
    ::testing::Values(KeysCase{"start", "", "0"},
                      KeysCase{"left_to_right", "2+3*4=", "20"},
                      KeysCase{"decimals", "0.1+0.2=", "0.3"},
                      KeysCase{"one_point_only", "1..5.2", "1.52"},
                      KeysCase{"leading_zeros", "007", "7"},
                      KeysCase{"later_operator_counts", "9+-4=", "5"},
                      KeysCase{"running_result", "2+3+", "5"},
                      KeysCase{"divide_by_zero", "5/0=", "除数不能为零"},
                      KeysCase{"error_ignores_operators", "5/0=+1", "1"},
                      KeysCase{"clear_after_error", "5/0=C", "0"},
                      KeysCase{"change_sign", "12N+2=", "-10"},
                      KeysCase{"backspace", "123BB", "1"},
                      KeysCase{"clear_entry_keeps_pending", "8+5E2=", "10"},
                      KeysCase{"per_cent_of_pending", "200+10%=", "220"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalculatorWindow, KeysReachTheDisplayAndF11OpensIt) {
    dlgCalculator dialog;
    dialog.show();
    QTest::keyClicks(&dialog, QStringLiteral("12*3"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.display()->text(), QStringLiteral("36"));

    RegisterCalculator();
    QWidget form;
    EXPECT_TRUE(HandleCalculatorKeys(&form, Qt::Key_F11));
    dlgCalculator* shown = nullptr;
    // The dialog made above is still visible, so it is excluded to find the one F11 opened.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<dlgCalculator*>(w); c && c != &dialog && c->isVisible()) shown = c;
    ASSERT_NE(shown, nullptr);
    shown->close();
    SetCalculatorHook({});
}

// Opened from a modal dialog, the calculator is that dialog's own window:
// anything else is blocked by the dialog and cannot be used.
TEST(CalculatorWindow, FromAModalDialogItIsThatDialogsWindow) {
    RegisterCalculator();
    QDialog modal;
    QPointer<dlgCalculator> shown;
    // Queued before exec() blocks, so the body runs inside the modal loop, which reject() then
    // ends.
    QTimer::singleShot(0, &modal, [&] {
        EXPECT_TRUE(HandleCalculatorKeys(&modal, Qt::Key_F11));
        shown = modal.findChild<dlgCalculator*>();
        modal.reject();
    });
    modal.exec();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isWindow());
    EXPECT_EQ(shown->parentWidget(), &modal);
    // Opened again with no modal dialog, it stands on its own.
    QWidget form;
    EXPECT_TRUE(HandleCalculatorKeys(&form, Qt::Key_F11));
    // The same guarded pointer is still set, so the calculator first opened under the modal dialog
    // was given a new parent, not replaced by another.
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown->parentWidget(), nullptr);
    EXPECT_TRUE(shown->isVisible());
    shown->close();
    SetCalculatorHook({});
}

}  // namespace
}  // namespace qb::common
