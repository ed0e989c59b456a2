/*
 * Checks the helpers for number boxes, date boxes and text fitting against real Qt widgets. Typed
 * keys pass through an event filter that asks FilterNumberKey, while pasting and date formatting
 * are called directly. The date test changes the global session and restores it at its end.
 */
#include "common/app_session.h"
#include "common/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

// What a number box does: every key press goes through the filter first.
class NumberBoxFilter : public QObject {
public:
    std::optional<int> maxDecimals;
    bool minusAllowed = true;

protected:
    // Returning true swallows the key before the box sees it. The cast is unchecked, so the filter
    // may be installed on line edits alone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            return FilterNumberKey(static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event),
                                   minusAllowed, maxDecimals);
        return false;
    }
};

TEST(WidgetHelpers, NumberBoxTypesOnlyWhatTheFilterAllows) {
    QLineEdit edit;
    NumberBoxFilter filter;
    filter.maxDecimals = 2;
    edit.installEventFilter(&filter);
    QSignalSpy entered(&edit, &QLineEdit::returnPressed);

    // The letter, the second point and the space are dropped; after 12.34 both decimals are used,
    // so 5 and 6 are dropped too.
    QTest::keyClicks(&edit, "1a2.3.45 6");
    EXPECT_EQ(edit.text(), "12.34");
    // The minus is typed at the end but goes to the front, and the cursor stays behind the last
    // digit, as the next Backspace shows.
    QTest::keyClick(&edit, Qt::Key_Minus);
    EXPECT_EQ(edit.text(), "-12.34");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "-12.3");
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_9);  // lands after the minus
    EXPECT_EQ(edit.text(), "-912.3");
    QTest::keyClick(&edit, Qt::Key_Return);  // keys that type nothing pass
    EXPECT_EQ(entered.count(), 1);

    // Decimals full: a digit typed over the whole text replaces it.
    edit.setText("12.34");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_5);
    EXPECT_EQ(edit.text(), "5");
    // ... and one typed over the integer part, selected from its end.
    edit.setText("12.34");
    // A negative length selects backwards, so "12" is selected with the cursor at 0.
    edit.setSelection(2, -2);
    QTest::keyClick(&edit, Qt::Key_7);
    EXPECT_EQ(edit.text(), "7.34");
}

// The number replaces the whole text; anything else leaves the box alone.
TEST(WidgetHelpers, PasteClipboardNumberTakesNumbersOnly) {
    QLineEdit edit("1");
    QGuiApplication::clipboard()->setText("12.50");
    PasteClipboardNumber(&edit);
    EXPECT_EQ(edit.text(), "12.50");
    QGuiApplication::clipboard()->setText("凭证");
    PasteClipboardNumber(&edit);
    EXPECT_EQ(edit.text(), "12.50");
}

TEST(WidgetHelpers, DateEditFollowsTheSessionOrder) {
    const AppSession saved = CurrentSession;
    CurrentSession.dateOrder = 1;
    CurrentSession.dateSeparator = ".";
    QDateEdit edit;
    ApplyDateFormat(&edit);
    EXPECT_EQ(edit.displayFormat(), "dd.MM.yyyy");
    edit.setDate(QDate(2005, 6, 15));
    EXPECT_EQ(edit.text(), "15.06.2005");
    EXPECT_EQ(ReadDateEditValue(&edit), QDate(2005, 6, 15));

    CurrentSession.dateOrder = 3;
    CurrentSession.dateSeparator = "-";
    // The new order and separator reach a box that already holds a date, and the date itself must
    // not change.
    SetDateEditOrder(&edit);
    EXPECT_EQ(edit.text(), "2005-06-15");
    EXPECT_EQ(ReadDateEditValue(&edit), QDate(2005, 6, 15));
    CurrentSession = saved;
}

TEST(WidgetHelpers, TakeFittingTextWithAFont) {
    const QFontMetricsF metrics(QApplication::font());
    const double dpi = 96;
    QString text = "ABCDEFGH";
    // Widths are in twips, 1440 to the inch; the 1 added makes up for the fraction cut off by int.
    const int twoLetters = int(metrics.horizontalAdvance("AB") * 1440.0 / dpi) + 1;
    // The text is passed by reference and keeps only what did not fit, so both parts joined must
    // give the original.
    const QString head = TakeFittingText(metrics, dpi, text, twoLetters);
    EXPECT_GE(head.size(), 1);
    EXPECT_EQ(head + text, "ABCDEFGH");
    EXPECT_LE(metrics.horizontalAdvance(head) * 1440.0 / dpi, twoLetters);
}

}  // namespace
}  // namespace qb::common
