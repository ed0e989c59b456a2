// The buttons of a filter dialog's condition lists: the row's order, names
// and default, and what Enter does on a focused 全部清除 or 取消 in either
// choice.
#include "common/filter_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qb::common {
namespace {

TEST(FilterButtons, TheRowAndWhatEnterPresses) {
    // Each case pairs the choice passed to AddFilterButtonRow with the outcome expected of it, so
    // the click counts at the end can be worked out from focusedTakesEnter alone.
    struct Case {
        FocusedButtonEnter enter;
        bool focusedTakesEnter;
    };
    for (const Case& c : {Case{FocusedButtonEnter::PressesDefault, false}, Case{FocusedButtonEnter::PressesFocused, true}}) {
        SCOPED_TRACE(c.focusedTakesEnter ? "focused button takes Enter" : "default takes Enter");
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        const FilterButtonRow row = AddFilterButtonRow(dialog, *layout, c.enter);
        // The whole row must be one nested layout. These are ASSERTs because the lines below index
        // into the items and would dereference null if the shape differed.
        ASSERT_EQ(layout->count(), 1);
        auto* line = qobject_cast<QHBoxLayout*>(layout->itemAt(0)->layout());
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->count(), 4);
        EXPECT_EQ(line->itemAt(0)->widget(), row.clearAll);
        // spacerItem() is null for anything but a spacer, so this pins the gap that keeps 全部清除
        // apart from the other two buttons.
        EXPECT_NE(line->itemAt(1)->spacerItem(), nullptr);
        EXPECT_EQ(line->itemAt(2)->widget(), row.ok);
        EXPECT_EQ(line->itemAt(3)->widget(), row.cancel);
        EXPECT_EQ(row.clearAll->text(), QStringLiteral("全部清除"));
        EXPECT_EQ(row.ok->text(), QStringLiteral("确定"));
        EXPECT_EQ(row.cancel->text(), QStringLiteral("取消"));
        EXPECT_EQ(row.clearAll->objectName(), QStringLiteral("btnClearAll"));
        EXPECT_EQ(row.ok->objectName(), QStringLiteral("btnOK"));
        EXPECT_EQ(row.cancel->objectName(), QStringLiteral("btnCancel"));
        EXPECT_TRUE(row.ok->isDefault());
        // Tab goes 全部清除, 确定, 取消.
        EXPECT_EQ(row.clearAll->nextInFocusChain(), row.ok);
        EXPECT_EQ(row.ok->nextInFocusChain(), row.cancel);

        int cleared = 0, oks = 0, cancels = 0;
        QObject::connect(row.clearAll, &QPushButton::clicked, [&] { ++cleared; });
        QObject::connect(row.ok, &QPushButton::clicked, [&] { ++oks; });
        QObject::connect(row.cancel, &QPushButton::clicked, [&] { ++cancels; });
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Enter is pressed twice, once on each button that is not the default. With PressesDefault
        // both presses land on 确定 (0, 0, 2); with PressesFocused each focused button gets its own
        // (1, 1, 0). 取消 comes last, so whatever its click does to the dialog cannot disturb the
        // press on 全部清除.
        for (QPushButton* focused : {row.clearAll, row.cancel}) {
            focused->setFocus();
            QTest::keyClick(focused, Qt::Key_Return);
        }
        EXPECT_EQ(cleared, c.focusedTakesEnter ? 1 : 0);
        EXPECT_EQ(cancels, c.focusedTakesEnter ? 1 : 0);
        EXPECT_EQ(oks, c.focusedTakesEnter ? 0 : 2);
    }
}

TEST(FilterButtons, TheClearButtonAlone) {
    QDialog dialog;
    QWidget page(&dialog);
    QPushButton* clear = MakeClearAllButton(&page);
    EXPECT_EQ(clear->parentWidget(), &page);
    EXPECT_EQ(clear->text(), QStringLiteral("全部清除"));
    EXPECT_EQ(clear->objectName(), QStringLiteral("btnClearAll"));
    // A push button inside a dialog is auto-default unless told otherwise and would then take
    // Enter while focused, so the button made alone must have this switched off explicitly.
    EXPECT_FALSE(clear->autoDefault());
    EXPECT_FALSE(clear->isDefault());
}

}  // namespace
}  // namespace qb::common
