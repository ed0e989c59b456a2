/*
 * Drives the amount, integer and date boxes with simulated keys, focus events and direct calls,
 * without showing them on screen. The checks keep apart what a box displays, the value it reports,
 * and whether that value is acceptable, since these differ while an entry is unfinished. Amounts
 * are typed freely and put into two-decimal form on leaving the box; whole numbers are held to
 * their range key by key; dates are read by the order and separator set on the box. Signal counts
 * make sure that a change is reported once and a refused or equal value not at all.
 */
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
    // A box that is not shown does not get real focus changes, so the event is made by hand.
    // sendEvent runs the handler before returning and does not take ownership, so the event may
    // live on the stack.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&box, &out);
}

// --- amount box -------------------------------------------------------------

struct TypedAmount {
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    const char* keys;
    const char* shown;      // after leaving the box
    // Read while the box still has its typed text. An empty box gives ".00", not an empty string.
    const char* amountText;
};

class AmountBoxTyping : public ::testing::TestWithParam<TypedAmount> {};

TEST_P(AmountBoxTyping, TypedTextGivesTwoDecimalValue) {
    const TypedAmount& c = GetParam();
    AmountBox box;
    QTest::keyClicks(&box, QString::fromLatin1(c.keys));
    // Checked before the box is left: the rounded amount must be available while the text is still
    // as typed. "12.347" already reads as 12.35 here.
    EXPECT_EQ(box.amountText(), QString::fromLatin1(c.amountText)) << c.name;
    Leave(box);
    EXPECT_EQ(box.QLineEdit::text(), QString::fromLatin1(c.shown)) << c.name;
}

// Four decimals may be typed and the fifth is refused, so "1.23456" stands as 1.2345 and rounds to
// 1.23. At most thirteen whole digits fit, so the last of fourteen nines is dropped. Zero and a
// lone minus count as no amount and leave the box empty.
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

TEST(AmountBox, ValueSetShowsTwoDecimalsAndRefusesPastTheLimit) {
    AmountBox box;
    QSignalSpy changed(&box, &AmountBox::valueChanged);
    EXPECT_TRUE(box.setValue(*Money::parse("80")));
    EXPECT_EQ(box.QLineEdit::text(), "80.00");
    EXPECT_EQ(box.amountText(), "80.00");
    EXPECT_EQ(changed.count(), 1);
    // 80.004 becomes 80.00, which the box already holds, so it is accepted without a second
    // signal.
    EXPECT_TRUE(box.setValue(*Money::parse("80.004")));  // rounds to the same cents
    EXPECT_EQ(changed.count(), 1);
    // Fourteen whole digits pass the limit. The call is refused and the old value stays, with no
    // signal.
    EXPECT_FALSE(box.setValue(*Money::parse("10000000000000")));
    EXPECT_EQ(box.value(), *Money::parse("80"));
    EXPECT_TRUE(box.setValue(*Money::parse("-9999999999999.99")));
    EXPECT_EQ(box.QLineEdit::text(), "-9999999999999.99");
    EXPECT_TRUE(box.setValue(Money()));
    EXPECT_EQ(box.QLineEdit::text(), "");
    EXPECT_EQ(box.amountText(), ".00");
    EXPECT_FALSE(box.hasAmount());
    // The three signals are for 80, the negative limit and zero.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.last().at(0).value<Money>(), Money());
}

// What the program or a clipboard paste puts in (F12 pastes any text that
// reads as a number) is shown as the box shows amounts, never left standing
// beside a different value.
TEST(AmountBox, NumbersPutInByTheProgram) {
    // The text put in, the text the box then displays, and the value it then holds.
    struct Case { const char* text; const char* shown; const char* value; };
    const Case cases[] = {
        {"1,234.565", "1234.57", "1234.57"},
        {"1e3", "1000.00", "1000"},
        {"-0.00004", "", "0"},
        {"abc", "80.00", "80"},                       // no number: the value stays
        {"99999999999999", "80.00", "80"},            // past the limit
        {"12.5", "12.5", "12.5"},                     // the typed form is left as it is
    };
    for (const Case& c : cases) {
        AmountBox box;
        // Starting from 80 makes a refusal visible: refused text leaves 80, while text that reads
        // as zero empties the box.
        box.setValue(*Money::parse("80"));
        box.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(box.QLineEdit::text(), QString::fromLatin1(c.shown)) << c.text;
        EXPECT_EQ(box.value(), *Money::parse(QString::fromLatin1(c.value))) << c.text;
    }
}

TEST(AmountBox, TypingAndClearingSignalTheValue) {
    AmountBox box;
    QSignalSpy changed(&box, &AmountBox::valueChanged);
    QTest::keyClicks(&box, "12.3");
    ASSERT_EQ(changed.count(), 3);  // 1, 12, 12.3 ("12." reads as 12)
    EXPECT_EQ(box.value(), *Money::parse("12.30"));
    // Clearing removes four characters at once but changes the value once, hence one more signal.
    box.clear();
    EXPECT_EQ(changed.count(), 4);
    EXPECT_TRUE(box.value().isZero());
}

// Digit positions count from the right end: 0 the last digit, 2 the units.
TEST(AmountBox, CaretInDigitPositions) {
    AmountBox box;
    box.setValue(*Money::parse("1234.56"));
    // Counts digits without the point: six in "1234.56".
    EXPECT_EQ(box.digitCount(), 6);
    box.setCursorPosition(int(box.QLineEdit::text().size()));
    EXPECT_EQ(box.caretDigitPosition(), 0);
    EXPECT_TRUE(box.caretAtLastDigit());
    EXPECT_FALSE(box.caretAtFirstDigit());
    // Counted from the right, 6 is position 0, 5 is position 1 and 4 is position 2.
    box.setCaretDigitPosition(2);
    EXPECT_EQ(box.cursorPosition(), 3);  // before the units digit "4"
    EXPECT_EQ(box.caretDigitPosition(), 2);
    // The highest position is the digit count less one, here the leading 1.
    box.setCaretDigitPosition(5);
    EXPECT_EQ(box.cursorPosition(), 0);
    EXPECT_TRUE(box.caretAtFirstDigit());
    // Position 1 is the 5 after the point. The caret goes to index 5, directly before that digit,
    // and not to index 4 before the point.
    box.setCaretDigitPosition(1);
    EXPECT_EQ(box.cursorPosition(), 5);  // the point is no digit position
    box.setValue(*Money::parse("-5"));
    // The text is "-5.00", so position 2 is the 5. The minus is not a digit, and the caret must
    // stay behind it.
    box.setCaretDigitPosition(2);
    EXPECT_EQ(box.cursorPosition(), 1);  // after the minus
    EXPECT_TRUE(box.caretAtFirstDigit());
    // With no digits left, the caret counts as being at both ends.
    box.setValue(Money());
    EXPECT_EQ(box.digitCount(), 0);
    EXPECT_TRUE(box.caretAtFirstDigit());
    EXPECT_TRUE(box.caretAtLastDigit());
}

TEST(AmountBox, KeyEventsComeFirstAndMayDropTheKey) {
    AmountBox box;
    QList<int> downs, presses;
    // The key comes by reference, so a handler can change it, and setting it to 0 drops it. The
    // value is noted first, so the list holds what was pressed and not what became of it.
    QObject::connect(&box, &EntryLineEdit::keyDown, [&downs](int& key, Qt::KeyboardModifiers mods) {
        downs << key;
        if (key == Qt::Key_F7 && (mods & Qt::ControlModifier)) key = 0;
    });
    QObject::connect(&box, &EntryLineEdit::keyPressed, [&presses](int& ch) {
        presses << ch;
        if (ch == ' ') ch = 0;  // the space moves amounts in the voucher; never typed
        if (ch == ',') ch = '.';
    });
    // The space is dropped and the comma turned into a point, so five key presses leave the four
    // characters "12.5".
    QTest::keyClicks(&box, "1 2,5");
    EXPECT_EQ(box.QLineEdit::text(), "12.5");
    EXPECT_EQ(presses, QList<int>({'1', ' ', '2', ',', '5'}));
    QTest::keyClick(&box, Qt::Key_F7, Qt::ControlModifier);
    EXPECT_EQ(downs.last(), int(Qt::Key_F7));
    QTest::keyClick(&box, Qt::Key_Escape);
    // Escape types nothing but is still reported, as character 27.
    EXPECT_EQ(presses.last(), 27);
}

TEST(AmountBox, ReadOnlyTakesNoTypingButStillReportsKeys) {
    AmountBox box;
    box.setValue(*Money::parse("80"));
    box.setReadOnly(true);
    int pressed = 0;
    QObject::connect(&box, &EntryLineEdit::keyPressed, [&pressed](int&) { ++pressed; });
    QTest::keyClicks(&box, "9");
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.value(), *Money::parse("80"));
    // Both the digit and Backspace are reported although neither changes the value, so a form can
    // act on keys in a locked box.
    EXPECT_EQ(pressed, 2);
}

// --- integer box ------------------------------------------------------------

TEST(IntegerBox, RangeRefusesWhatCannotFit) {
    IntegerBox number;
    number.setRange(1, 32767);
    QTest::keyClicks(&number, "3276");
    // More digits could only make 32768 larger, so the key is refused at once and the text stays
    // at 3276.
    QTest::keyClicks(&number, "8");  // 32768 passes the maximum
    EXPECT_EQ(number.text(), "3276");
    QTest::keyClicks(&number, "7");
    EXPECT_EQ(number.value(), 32767);
    EXPECT_TRUE(number.valueAcceptable());
    number.clear();
    EXPECT_TRUE(number.isBlank());
    // An empty box reads as 0 even though 0 is outside the range. Callers have to ask isBlank or
    // valueAcceptable before using the value.
    EXPECT_EQ(number.value(), 0);
    EXPECT_FALSE(number.valueAcceptable());
    // The zero is let in although it is below the minimum: a number that is too small shows in
    // valueAcceptable, not in refused keys.
    QTest::keyClicks(&number, "-0x");  // no sign while the minimum is positive, no letters
    EXPECT_EQ(number.text(), "0");
    EXPECT_FALSE(number.valueAcceptable());  // 0 is below the minimum
    // Unlike typing, a value set by the program is checked against both ends of the range, and a
    // refusal keeps the old text.
    EXPECT_FALSE(number.setValue(0));
    EXPECT_FALSE(number.setValue(40000));
    EXPECT_TRUE(number.setValue(12));
    EXPECT_EQ(number.text(), "12");

    IntegerBox serial;
    serial.setRange(-5, 100);
    // The minus is allowed because the minimum is negative. The 6 is not: -6 is already below -5,
    // and further digits would lead further away.
    QTest::keyClicks(&serial, "-6");
    EXPECT_EQ(serial.text(), "-");
    QTest::keyClicks(&serial, "5");
    EXPECT_EQ(serial.value(), -5);
}

// --- date box ---------------------------------------------------------------

struct DateOrderCase {
    const char* name;
    // 3 puts the year first, 2 the month, and 1 the day; in the last two the year comes at the
    // end.
    int order;
    const char* separator;
    const char* keys;  // typed from the start of the blank box
    const char* shown;
};

class DateBoxOrders : public ::testing::TestWithParam<DateOrderCase> {};

TEST_P(DateBoxOrders, ShowsAndReadsInTheSessionOrder) {
    const DateOrderCase& c = GetParam();
    DateBox box;
    box.setDateOrder(c.order, QString::fromLatin1(c.separator));
    ASSERT_TRUE(box.setDate(QDate(2005, 3, 15)));
    EXPECT_EQ(box.text(), QString::fromLatin1(c.shown));
    box.clear();
    EXPECT_TRUE(box.isBlank());
    EXPECT_FALSE(box.date().isValid());
    // The caret is put at the start because the digits go in from where it stands.
    box.setCursorPosition(0);
    // The keys hold digits alone; the box supplies the separators, so the text must equal what
    // setDate displayed.
    QTest::keyClicks(&box, QString::fromLatin1(c.keys));
    EXPECT_EQ(box.text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(box.date(), QDate(2005, 3, 15));
}

// The dates use day 15, which cannot be a month, so a mix-up of day and month would not read as a
// valid date. A separator of two characters is replaced by "/".
INSTANTIATE_TEST_SUITE_P(
    Orders, DateBoxOrders,
    ::testing::Values(DateOrderCase{"ymd_dash", 3, "-", "20050315", "2005-03-15"},
                      DateOrderCase{"ymd_dot", 3, ".", "20050315", "2005.03.15"},
                      DateOrderCase{"mdy_slash", 2, "/", "03152005", "03/15/2005"},
                      DateOrderCase{"dmy_dot", 1, ".", "15032005", "15.03.2005"},
                      DateOrderCase{"long_separator_falls_back", 3, "--", "20050315", "2005/03/15"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DateBox, RangeAndBlank) {
    DateBox box;
    box.setRange(QDate(2005, 1, 1), QDate(2005, 12, 31));
    EXPECT_FALSE(box.setDate(QDate(2004, 12, 31)));
    EXPECT_FALSE(box.setDate(QDate(2006, 1, 1)));
    EXPECT_TRUE(box.isBlank());
    EXPECT_TRUE(box.dateAcceptable());  // may be empty by default
    box.setMayBeEmpty(false);
    EXPECT_FALSE(box.dateAcceptable());
    // An invalid QDate stands for "empty", so it is refused once the box may not be empty.
    EXPECT_FALSE(box.setDate(QDate()));
    // The last day of the range belongs to it.
    EXPECT_TRUE(box.setDate(QDate(2005, 12, 31)));

    // A typed date outside the range or no date at all stays in the box,
    // unread: the form says what is wrong.
    box.clear();
    box.setCursorPosition(0);
    QTest::keyClicks(&box, "20060101");
    EXPECT_EQ(box.text(), "2006-01-01");
    // The text is a real date but lies outside the range, so date() gives none. isBlank is what
    // tells this state from an empty box.
    EXPECT_FALSE(box.date().isValid());
    EXPECT_FALSE(box.dateAcceptable());
    box.clear();
    box.setCursorPosition(0);
    QTest::keyClicks(&box, "20050230");
    EXPECT_FALSE(box.date().isValid());
}

TEST(DateBox, OrderChangeKeepsTheDate) {
    DateBox box;
    box.setDate(QDate(2005, 3, 15));
    // The date has to be taken from the text in the old order before the new one applies;
    // "2005-03-15" read day first would not give it back.
    box.setDateOrder(1, "/");
    EXPECT_EQ(box.text(), "15/03/2005");
    EXPECT_EQ(box.date(), QDate(2005, 3, 15));
}

// A caret position, one arrow key, and the selection expected after it; positions count
// characters, separators included.
struct PartMove {
    int order;
    int startAt;
    Qt::Key key;
    int selStart;
    int selLength;
};

TEST(DateBox, ArrowsSelectThePartsOfTheDate) {
    // With the year first the parts start at 0, 5 and 8; with the year last, at 0, 3 and 6. A
    // caret just before a separator still belongs to the part on its left: Right from 4 goes to
    // the month at 5, and Left from 7 to the year.
    const PartMove moves[] = {
        {3, 0, Qt::Key_Right, 5, 2},  {3, 4, Qt::Key_Right, 5, 2},  {3, 5, Qt::Key_Right, 8, 2},
        {3, 7, Qt::Key_Right, 8, 2},  {3, 8, Qt::Key_Left, 5, 2},   {3, 9, Qt::Key_Left, 5, 2},
        {3, 5, Qt::Key_Left, 0, 4},   {3, 7, Qt::Key_Left, 0, 4},   {1, 0, Qt::Key_Right, 3, 2},
        {1, 3, Qt::Key_Right, 6, 4},  {1, 6, Qt::Key_Left, 3, 2},   {2, 4, Qt::Key_Left, 0, 2},
    };
    for (const PartMove& m : moves) {
        DateBox box;
        box.setDateOrder(m.order, "-");
        box.setDate(QDate(2005, 3, 15));
        box.setCursorPosition(m.startAt);
        // No setup beyond the caret is needed: the part is worked out from the caret's position,
        // not from an earlier selection.
        QTest::keyClick(&box, m.key);
        EXPECT_EQ(box.selectionStart(), m.selStart) << m.order << " from " << m.startAt;
        EXPECT_EQ(box.selectedText().size(), m.selLength) << m.order << " from " << m.startAt;
    }
    // Beyond the last part the arrow is the line edit's own; Shift extends.
    DateBox box;
    box.setDate(QDate(2005, 3, 15));
    // The day is the last part here, so Right moves the caret by one character and selects
    // nothing.
    box.setCursorPosition(8);
    QTest::keyClick(&box, Qt::Key_Right);
    EXPECT_FALSE(box.hasSelectedText());
    EXPECT_EQ(box.cursorPosition(), 9);
    box.setCursorPosition(0);
    QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    // With Shift held, the selection grows by one character and does not jump to the month.
    EXPECT_EQ(box.selectedText(), "2");
}

// Tabbing in selects the first part, so a whole date typed in the box's
// order fills it; a blank box is typed from the start.
TEST(DateBox, FocusSelectsTheFirstPart) {
    // All three entries spell 2 January 2006 in their own order, so day and month swapped would
    // give 1 February and fail.
    struct Case { int order; const char* selected; const char* typed; };
    for (const Case& c : {Case{3, "2005", "20060102"}, Case{1, "15", "02012006"}, Case{2, "03", "01022006"}}) {
        DateBox box;
        box.setDateOrder(c.order, ".");
        box.setDate(QDate(2005, 3, 15));
        // Sent by hand because the box is not shown; Tab is given as the reason the focus came.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&box, &in);
        EXPECT_EQ(box.selectionStart(), 0) << c.order;
        EXPECT_EQ(box.selectedText(), QString::fromLatin1(c.selected)) << c.order;
        // Typing begins on the selected first part and runs on through the others without an arrow
        // key or a separator.
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box.date(), QDate(2006, 1, 2)) << c.order;

        box.clear();
        // The caret is left in the middle on purpose. Focus must bring it back to the start, or
        // the digits would fill the wrong places.
        box.setCursorPosition(5);
        QApplication::sendEvent(&box, &in);
        EXPECT_EQ(box.cursorPosition(), 0) << c.order;
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box.date(), QDate(2006, 1, 2)) << c.order;
    }
}

}  // namespace
}  // namespace qb
