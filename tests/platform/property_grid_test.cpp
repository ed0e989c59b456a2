// The property grid: merged heading cells, number parsing and bounds, locks,
// the lookup request and the Enter move.
#include "platform/property_grid/property_grid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace qb {
namespace {

std::vector<PropertyColumn> columns() {
    auto column = [](PropertyColumn::Kind kind, double minimum = -1e300, double maximum = 1e300) {
        PropertyColumn c;
        c.kind = kind;
        if (kind == PropertyColumn::Number)
            c.format = "#,##0.00";
        c.minimum = minimum;
        c.maximum = maximum;
        return c;
    };
    PropertyColumn list = column(PropertyColumn::List);
    list.list = {"A", "B"};
    PropertyColumn lookup = column(PropertyColumn::Lookup);
    PropertyColumn name = column(PropertyColumn::Text);
    name.editable = false;
    PropertyColumn amount = column(PropertyColumn::Number, -100, 100);
    PropertyColumn hidden = column(PropertyColumn::Number);
    hidden.hidden = true;
    PropertyColumn qty = column(PropertyColumn::Number);
    return {list, lookup, name, amount, hidden, qty};
}

// Types into the current cell as a user would: the first key opens the
// editor, the rest go to it.  The open editor, or null.
QLineEdit* type(PropertyGrid& grid, const QString& text) {
    QTest::keyClick(&grid, text.at(0).toLatin1());
    QLineEdit* editor = nullptr;  // closed editors linger until deleted later
    for (QLineEdit* e : grid.findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    if (editor && text.size() > 1)
        QTest::keyClicks(editor, text.mid(1));
    return grid.editing() ? editor : nullptr;
}

class PropertyGridTest : public testing::Test {
protected:
    void SetUp() override {
        grid.setColumns(columns());
        grid.setHeadings(2, {{"类别", "代码", "名称", "借方", "借方", "借方"}, {"", "", "", "原币", "本位币", "数量"}},
                         {{0, 0, 1, 0}, {0, 1, 1, 1}, {0, 2, 1, 2}, {0, 3, 0, 5}});
        grid.setRowCount(2);
        grid.resize(800, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    PropertyGrid grid;
};

TEST_F(PropertyGridTest, MergedHeadingsSpanTheirVisibleColumnsOnly) {
    MergedHeader* h = grid.heading();
    const QRect cls = h->cellRect(0, 0);
    EXPECT_EQ(cls.height(), 2 * h->cellRect(1, 3).height());  // spans both heading rows
    EXPECT_TRUE(h->cellRect(1, 0).isEmpty());                 // covered by the merge above
    const QRect debit = h->cellRect(0, 3);
    // Columns 3 and 5 are visible, 4 is hidden: the merge covers 3 and 5.
    EXPECT_EQ(debit.left(), h->sectionViewportPosition(3));
    EXPECT_EQ(debit.right() + 1, h->sectionViewportPosition(5) + h->sectionSize(5));
    EXPECT_EQ(h->cellText(0, 5), QString::fromUtf8("借方"));
    EXPECT_TRUE(h->cellRect(0, 5).isEmpty());
    EXPECT_TRUE(h->cellRect(1, 4).isEmpty());  // hidden
    EXPECT_EQ(h->cellText(1, 5), QString::fromUtf8("数量"));
}

TEST(PropertyGridParse, Numbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"", true, 0}, {"-", true, 0}, {" 1,234.5 ", true, 1234.5}, {"-0.25", true, -0.25},
                 {"abc", false, 0}, {"1.2.3", false, 0}, {"inf", false, 0}};
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(PropertyGrid::parseNumber(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(PropertyGridTest, TypedNumbersAreCheckedAndShownThroughTheFormat) {
    QSignalSpy changed(&grid, &PropertyGrid::cellChanged);
    QSignalSpy invalid(&grid, &PropertyGrid::invalidNumber);
    grid.setFocus();
    grid.setCurrentCell(0, 3);
    QLineEdit* editor = type(grid, "abc");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "abc");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(invalid.count(), 1);
    EXPECT_TRUE(grid.editing());  // the editor stays with the text
    editor->setText("101");  // above the column's maximum of 100
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(invalid.count(), 2);
    editor->setText("1,234");
    EXPECT_FALSE(grid.commitEdit());  // still above 100
    editor->setText("-99.5");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(grid.editing());
    EXPECT_DOUBLE_EQ(grid.number(0, 3), -99.5);
    EXPECT_EQ(grid.shownText(0, 3), "-99.50");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(1).toInt(), 3);
    // Enter moved on past the hidden column to the next editable cell.
    EXPECT_EQ(grid.currentColumnIndex(), 5);
    EXPECT_EQ(grid.shownText(0, 5), "");  // zero shows blank
}

TEST_F(PropertyGridTest, LocksKeepEditorsShutAndEnterSkipsLockedCells) {
    grid.setRowLocked(1, true);
    grid.setCellLocked(0, 5, true);
    EXPECT_TRUE(grid.locked(0, 2));  // a column that is not editable
    EXPECT_TRUE(grid.locked(1, 0));
    grid.setFocus();
    grid.setCurrentCell(1, 3);
    EXPECT_EQ(type(grid, "5"), nullptr);
    EXPECT_DOUBLE_EQ(grid.number(1, 3), 0);
    // From column 3 of row 0 Enter passes the hidden, the locked cell and the
    // locked row: nothing further takes input, so the cell stays.
    grid.setCurrentCell(0, 3);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentRowIndex(), 0);
    EXPECT_EQ(grid.currentColumnIndex(), 3);
    grid.setRowLocked(1, false);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentRowIndex(), 1);
    EXPECT_EQ(grid.currentColumnIndex(), 0);
}

TEST_F(PropertyGridTest, F7AsksForTheLookupOnLookupCellsOnly) {
    QSignalSpy lookup(&grid, &PropertyGrid::lookupRequested);
    grid.setFocus();
    grid.setCurrentCell(0, 0);
    QTest::keyClick(&grid, Qt::Key_F7);
    EXPECT_EQ(lookup.count(), 0);
    grid.setCurrentCell(0, 1);
    QTest::keyClick(&grid, Qt::Key_F7);
    ASSERT_EQ(lookup.count(), 1);
    // While editing, the typed code is taken before the lookup.
    QLineEdit* editor = type(grid, "C1");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_F7);
    ASSERT_EQ(lookup.count(), 2);
    EXPECT_FALSE(grid.editing());
    EXPECT_EQ(grid.text(0, 1), "C1");
    grid.setRowLocked(0, true);
    QTest::keyClick(&grid, Qt::Key_F7);
    EXPECT_EQ(lookup.count(), 2);
}

TEST_F(PropertyGridTest, RowsInsertAndRemoveWithTheirLocks) {
    grid.setRowLocked(1, true);
    grid.insertRow(1);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_FALSE(grid.locked(1, 0));
    EXPECT_TRUE(grid.locked(2, 0));
    grid.removeRow(1);
    EXPECT_TRUE(grid.locked(1, 0));
    grid.setText(0, 1, "X");
    grid.insertRow(99);  // appends
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.text(0, 1), "X");
}

// An edit still open when its dialog closes reaches the cell first, where
// the dialog's close handler reads it; a number the column refuses is
// dropped as leaving the cell drops it, without a message.
TEST(PropertyGridClose, AnEditOpenWhenTheDialogClosesReachesTheCellFirst) {
    for (const char* typed : {"42", "abc"}) {
        SCOPED_TRACE(typed);
        struct Dialog : QDialog {
            std::function<void()> onClose;
            void closeEvent(QCloseEvent* e) override {
                if (onClose)
                    onClose();
                QDialog::closeEvent(e);
            }
        } dialog;
        auto* grid = new PropertyGrid(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(grid);
        grid->setColumns(columns());
        grid->setRowCount(2);
        dialog.resize(800, 300);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QSignalSpy invalid(grid, &PropertyGrid::invalidNumber);
        double seen = -1;
        dialog.onClose = [&] { seen = grid->number(1, 3); };
        grid->setFocus();
        grid->setCurrentCell(1, 3);
        ASSERT_NE(type(*grid, QString::fromLatin1(typed)), nullptr);
        dialog.close();
        EXPECT_DOUBLE_EQ(seen, QByteArray(typed) == "42" ? 42 : 0);
        EXPECT_EQ(invalid.count(), 0);
        EXPECT_FALSE(grid->editing());
    }
}

}  // namespace
}  // namespace qb
