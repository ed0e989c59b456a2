// The entry grid on screen: keys, editing, growing and deleting rows, typed
// cells, locks and marks, virtual rows and frozen columns.
#include "platform/entry_grid/entry_grid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace qb {
namespace {

// A window with the grid and a line edit after it, shown and active, so keys
// reach whatever has the focus.
class Window {
public:
    // Columns and rows are set before the active cell, because cell (1, 1) must exist to be
    // activated. The window is active before the grid takes the focus, as focusWidget() reports a
    // widget only in the active window. A test may pass 0 rows and fill the grid in later.
    explicit Window(int cols = 4, int rows = 1) {
        auto* layout = new QVBoxLayout(&host);
        grid = new EntryGrid(&host);
        after = new QLineEdit(&host);
        layout->addWidget(grid);
        layout->addWidget(after);
        grid->setCols(cols);
        grid->setRows(rows);
        host.resize(640, 400);
        host.show();
        host.activateWindow();
        // EXPECT and not ASSERT: the fatal macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
        grid->setFocus();
        grid->setActiveCell(1, 1);
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The focus is looked up for each key, since an open editor, the grid or the line edit may
        // hold it. With no focus at all the key goes to the grid.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
        QTest::keyClick(target, Qt::Key(key), mods);
    }
    void type(const QString& text) {
        // Characters go one at a time, with the focus looked up before each: the first may open an
        // editor, and the rest must reach that editor and not the grid.
        for (const QChar ch : text) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
            if (ch.unicode() < 128) {
                QTest::keyClicks(target, QString(ch));
            } else {  // QTest knows no key for other characters: send the text alone
                QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(ch), {});
                // The press may have opened an editor and moved the focus, so the release goes to
                // whatever holds it now.
                target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
                QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(ch), {});
            }
        }
    }
    std::pair<int, int> active() const { return {grid->activeRow(), grid->activeCol()}; }

    // Owns both widgets below as their Qt parent. The plain pointers are good only as long as this
    // Window lives and must not be deleted by a test.
    QWidget host;
    EntryGrid* grid;
    QLineEdit* after;
};

using Cell = std::pair<int, int>;

// Three ways through an edit: typing starts from an empty editor, Escape leaves the cell as it
// was, and F2 starts from the stored text. Each part relies on the active cell the one before left
// behind.
TEST(EntryGridKeys, TypingEditsEnterCommitsAndMovesEscDropsTheEdit) {
    Window w;
    // There has to be old text, or replacing it could not be told from appending to it.
    w.grid->setText(1, 1, QStringLiteral("旧"));
    w.type(QStringLiteral("新摘要"));
    EXPECT_TRUE(w.grid->editMode());
    w.key(Qt::Key_Return);
    EXPECT_FALSE(w.grid->editMode());
    EXPECT_EQ(w.grid->text(1, 1), QStringLiteral("新摘要"));  // typing replaced the text
    EXPECT_EQ(w.active(), Cell(1, 2));

    w.type(QStringLiteral("abc"));
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.grid->editMode());
    // Cell (1, 2) was empty before "abc" was typed. A null and an empty QString compare equal, so
    // this holds for either.
    EXPECT_EQ(w.grid->text(1, 2), QString());
    EXPECT_EQ(w.active(), Cell(1, 2));

    // F2 edits the text as it is (the caret at its end).
    w.grid->setActiveCell(1, 1);
    w.key(Qt::Key_F2);
    ASSERT_TRUE(w.grid->editMode());
    w.type(QStringLiteral("1"));
    w.key(Qt::Key_Tab);
    // The "1" lands behind the stored text, where plain typing would have left "1" alone. Tab
    // commits just as Enter does.
    EXPECT_EQ(w.grid->text(1, 1), QStringLiteral("新摘要1"));
    EXPECT_EQ(w.active(), Cell(1, 2));
}

TEST(EntryGridKeys, EscOutsideAnEditReachesTheWindow) {
    Window w;
    bool reached = false;
    struct Filter : QObject {
        bool* reached;
        explicit Filter(bool* r) : reached(r) {}
        // Returning false lets the event go on to its receiver, so the filter watches without
        // changing what the key does.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                *reached = true;
            return false;
        }
    } filter(&reached);
    // The filter sits on the host, not on the grid. The key is sent to the grid, and Qt hands it
    // to the parent only if the grid ignores it, so the flag shows that the grid let it through.
    w.host.installEventFilter(&filter);
    w.key(Qt::Key_Escape);
    EXPECT_TRUE(reached);
}

// With column 3 hidden the path is (1, 1), (1, 2), (1, 4), (2, 1), and Backtab from there returns
// to (1, 4), so wrapping works in both directions.
TEST(EntryGridKeys, TabSkipsHiddenColumnsWrapsRowsAndLeavesAfterTheLastCell) {
    Window w(4, 2);
    w.grid->setColHidden(3, true);
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.active(), Cell(1, 2));
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.active(), Cell(1, 4));
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.active(), Cell(2, 1));
    // Qt reports Shift+Tab as the key Backtab with the Shift modifier still set, so both are sent.
    w.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.active(), Cell(1, 4));

    w.grid->setActiveCell(2, 4);
    w.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.after);
}

// Enter moves on as Tab does: along the row, into the next row, and after
// the last cell of the last row (the empty row of a growing grid too) out
// of the grid, rather than staying put.
TEST(EntryGridKeys, EnterAfterTheLastCellLeavesTheGridAsTabDoes) {
    Window w(3, 1);
    w.grid->setGrowOnLastRow(true);
    w.grid->setActiveCell(1, 3);
    w.key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.after);
    EXPECT_EQ(w.grid->rows(), 1);  // nothing typed, no row added

    // The Enter above moved the focus to the line edit, so the grid has to take it back before
    // anything is typed.
    w.grid->setFocus();
    w.grid->setActiveCell(1, 3);
    w.type(QStringLiteral("5"));
    w.key(Qt::Key_Return);  // the edited last row grows one: Enter goes on into it
    EXPECT_EQ(w.grid->rows(), 2);
    EXPECT_EQ(w.active(), Cell(2, 1));
    EXPECT_NE(QApplication::focusWidget(), w.after);
}

// In a plain text editor Down ends the edit and moves a row. In a list cell the same key steps
// through the list instead, so a change to arrow handling must keep both.
TEST(EntryGridKeys, ArrowsWhileEditingCommitAndMove) {
    Window w(2, 3);
    w.type(QStringLiteral("x"));
    w.key(Qt::Key_Down);
    EXPECT_FALSE(w.grid->editMode());
    EXPECT_EQ(w.grid->text(1, 1), QStringLiteral("x"));
    EXPECT_EQ(w.active(), Cell(2, 1));
    // No edit is open any more, so this press checks the arrows of the grid itself.
    w.key(Qt::Key_Right);
    EXPECT_EQ(w.active(), Cell(2, 2));
}

TEST(EntryGridKeys, AKeyDownHandlerConsumesTheKey) {
    Window w;
    int seen = 0;
    // The key comes by reference, and setting it to 0 tells the grid to do nothing more with it.
    // That works only with a direct connection, where the handler runs before the emit returns; a
    // queued one would change a copy too late.
    QObject::connect(w.grid, &EntryGrid::keyDown, [&seen](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F7 || key == Qt::Key_Return) {
            seen = key;
            key = 0;
        }
    });
    w.key(Qt::Key_F7);
    EXPECT_EQ(seen, Qt::Key_F7);
    // F7 was pressed with no edit open. Now an editor has the focus, so the Return below checks
    // that keyDown is raised for keys pressed there too.
    w.type(QStringLiteral("ab"));
    w.key(Qt::Key_Return);  // consumed inside the editor: still editing, not moved
    EXPECT_EQ(seen, Qt::Key_Return);
    EXPECT_TRUE(w.grid->editMode());
    EXPECT_EQ(w.active(), Cell(1, 1));
}

// Each edit raises the signal twice, with row, column, whether editing goes on, and whether the
// text changed. The first edit turns an empty cell into "5" and ends with changed true; the second
// opens and closes on "5" and ends with false.
TEST(EntryGridEdit, EditModeEventsTellWhetherTheCellChanged) {
    Window w;
    QSignalSpy spy(w.grid, &EntryGrid::editModeChanged);
    w.type(QStringLiteral("5"));
    w.key(Qt::Key_Return);
    // Enter moved on to (1, 2), so the second edit has to go back to the same cell.
    w.grid->setActiveCell(1, 1);
    w.key(Qt::Key_F2);
    w.key(Qt::Key_Return);  // unchanged
    // Fatal, because args() below reads entries 0 to 3 and must not index past the end of the spy.
    ASSERT_EQ(spy.size(), 4);
    auto args = [&spy](int i) {
        const auto& a = spy.at(i);
        return std::tuple(a[0].toInt(), a[1].toInt(), a[2].toBool(), a[3].toBool());
    };
    EXPECT_EQ(args(0), std::tuple(1, 1, true, false));
    EXPECT_EQ(args(1), std::tuple(1, 1, false, true));
    EXPECT_EQ(args(2), std::tuple(1, 1, true, false));
    EXPECT_EQ(args(3), std::tuple(1, 1, false, false));
}

// A document window whose own close handler reads the grid, as the windows
// that ask their save question or store what was typed do.
class ReadingWindow : public QWidget {
public:
    // Runs inside closeEvent, before the close is accepted. It may be left empty.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (onClose)
            onClose();
        e->accept();
    }
};

// An edit still open when the user closes its window (the close box of a
// document window in the frame, or of a window of its own) reaches the cell
// before the window's close handler reads it, and is reported as a change.
TEST(EntryGridEdit, AnEditOpenWhenItsWindowClosesReachesTheCellFirst) {
    // The two ways in differ in which widget is closed: the sub-window around the document, or the
    // document window itself. Both must end the edit before closeEvent runs.
    for (const bool inFrame : {true, false}) {
        SCOPED_TRACE(inFrame ? "document window" : "own window");
        QMainWindow frame;
        auto* area = new QMdiArea(&frame);
        frame.setCentralWidget(area);
        frame.resize(800, 600);
        auto* window = new ReadingWindow;
        // Closing also deletes the window and its grid, so the result is gathered in the close
        // handler and the grid is not touched after the close.
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* grid = new EntryGrid(window);
        (new QVBoxLayout(window))->addWidget(grid);
        grid->setCols(3);
        grid->setRows(2);
        // The widget that has to become active: the frame for a document window, as a sub-window
        // is not a top-level window.
        QWidget* shown = window;
        QMdiSubWindow* sub = nullptr;
        if (inFrame) {
            sub = area->addSubWindow(window);
            frame.show();
            sub->show();
            shown = &frame;
        } else {
            window->resize(400, 300);
            window->show();
        }
        QApplication::setActiveWindow(shown);
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        QString seen;
        int changes = 0;
        QObject::connect(grid, &EntryGrid::editModeChanged, [&](int, int, bool editing, bool changed) {
            // Adds 1 only when an edit ends with a change; the signal for opening the editor adds
            // 0.
            changes += !editing && changed;
        });
        // Text and change count are taken at the moment the handler runs. "500/1" means the text
        // was already stored and reported once; an edit committed after the handler would give
        // "/0".
        window->onClose = [&] { seen = grid->text(1, 2) + QStringLiteral("/%1").arg(changes); };
        grid->setFocus();
        grid->setActiveCell(1, 2);
        // The "5" goes to the grid and opens the editor, which then has the focus and gets the
        // "00".
        QTest::keyClicks(grid, "5");
        QTest::keyClicks(QApplication::focusWidget(), "00");
        ASSERT_TRUE(grid->editMode());
        if (sub)
            sub->close();
        else
            window->close();
        EXPECT_EQ(seen, "500/1");
    }
}

TEST(EntryGridEdit, LeaveCellAndDoubleClickName1BasedCells) {
    Window w(3, 3);
    // The spy starts after Window has activated (1, 1), so it sees only the move below: from row
    // 1, column 1 to row 2, column 3.
    QSignalSpy leave(w.grid, &EntryGrid::leaveCell);
    w.grid->setActiveCell(2, 3);
    ASSERT_EQ(leave.size(), 1);
    EXPECT_EQ(leave.at(0)[0].toInt(), 1);
    EXPECT_EQ(leave.at(0)[1].toInt(), 1);
    EXPECT_EQ(leave.at(0)[2].toInt(), 2);
    EXPECT_EQ(leave.at(0)[3].toInt(), 3);

    QSignalSpy clicks(w.grid, &EntryGrid::cellDoubleClicked);
    w.grid->setLocked(3, 2, true);
    // Model indexes count from 0 while the grid's own methods count from 1, so index(2, 1) is cell
    // (3, 2). visualRect is in viewport coordinates, which is why the click goes to the viewport.
    const QRect r = w.grid->visualRect(w.grid->cells().index(2, 1));
    QTest::mouseDClick(w.grid->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.at(0)[0].toInt(), 3);
    EXPECT_EQ(clicks.at(0)[1].toInt(), 2);
    EXPECT_FALSE(w.grid->editMode());  // locked: no editor
}

// --- the empty last row -------------------------------------------------------

TEST(EntryGridRows, EditingTheEmptyLastRowAddsTheNextOne) {
    Window w;
    w.grid->setGrowOnLastRow(true);
    ASSERT_EQ(w.grid->rows(), 1);
    // Opening an editor is not enough to grow the grid; the text has to change.
    w.key(Qt::Key_F2);
    w.key(Qt::Key_Escape);
    EXPECT_EQ(w.grid->rows(), 1);  // no change, no row
    w.type(QStringLiteral("工资"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.grid->rows(), 2);
    EXPECT_TRUE(w.grid->cells().rowIsEmpty(2));
    // Tab from the last cell of the grown row goes on into the new row.
    w.grid->setActiveCell(2, 4);
    // Row 2 is the empty last row, and (2, 4) its last cell. Committing the "9" must add row 3
    // before Tab looks for the next cell, or Tab would leave the grid.
    w.type(QStringLiteral("9"));
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.grid->rows(), 3);
    EXPECT_EQ(w.active(), Cell(3, 1));
}

struct DeleteCase {
    const char* name;
    bool grow;
    int rows;          // rows before; rows 1..rows-1 hold "r<n>", the last one too unless grow
    int first, count;  // rows deleted
    const char* left;  // first cells of the rows left, "|" separated ("" an empty row)
};

// Holds no state of its own; the fixture only carries the table of cases below.
class EntryGridDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(EntryGridDelete, LeavesTheRightRows) {
    const DeleteCase& c = GetParam();
    EntryGrid grid;
    grid.setCols(2);
    grid.setRows(c.rows);
    grid.setGrowOnLastRow(c.grow);
    // In a growing grid the last row stays empty, so 5 rows get "r1" to "r4". A plain grid has its
    // last row filled too.
    for (int r = 1; r <= c.rows - (c.grow ? 1 : 0); ++r)
        grid.setText(r, 1, QStringLiteral("r%1").arg(r));
    grid.deleteRows(c.first, c.count);
    QStringList left;
    for (int r = 1; r <= grid.rows(); ++r)
        left << grid.text(r, 1);
    // A bar at the end stands for an empty last row: "r1|r4|" is three rows, "r1|r4" would be two.
    EXPECT_EQ(left.join(QLatin1Char('|')), QString::fromLatin1(c.left)) << c.name;
}

// In middle_block the rows r1, r2, r3, r4 and an empty one lose rows 2 and 3, which leaves r1, r4
// and the empty row. In past_the_end_is_cut a count of 10 from row 2 reaches only row 3, so r1
// stays. The names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EntryGridDelete,
    ::testing::Values(
        DeleteCase{"middle_block", true, 5, 2, 2, "r1|r4|"},
        DeleteCase{"block_with_empty_last_row_keeps_it", true, 4, 2, 3, "r1|"},
        DeleteCase{"only_the_empty_last_row_is_kept", true, 3, 3, 1, "r1|r2|"},
        DeleteCase{"everything_leaves_one_empty_row", true, 4, 1, 4, ""},
        DeleteCase{"plain_grid_never_below_one_row", false, 2, 1, 2, ""},
        DeleteCase{"plain_grid_last_row_goes", false, 3, 3, 1, "r1|r2"},
        DeleteCase{"past_the_end_is_cut", false, 3, 2, 10, "r1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryGridRows, InsertAddsEmptyRowsBeforeTheBlockAndKeepsCellAttributes) {
    EntryGrid grid;
    grid.setCols(2);
    grid.setRows(3);
    grid.setText(2, 1, QStringLiteral("b"));
    grid.setMark(2, 2, 7);
    // Two rows go in before row 2, so 3 rows become 5 and the old row 2 becomes row 4. Its mark
    // has to move with its text, and the new rows start with mark 0.
    grid.insertRows(2, 2);
    EXPECT_EQ(grid.rows(), 5);
    EXPECT_EQ(grid.text(2, 1), QString());
    EXPECT_EQ(grid.text(4, 1), QStringLiteral("b"));
    EXPECT_EQ(grid.mark(4, 2), 7);
    EXPECT_EQ(grid.mark(2, 2), 0);
}

TEST(EntryGridRows, BlockRowsAreTheSelectedRowsOrTheActiveRow) {
    Window w(3, 6);
    w.grid->setActiveCell(4, 2);
    // Here the pair is the first and last row of the block, not a row and a column.
    EXPECT_EQ(w.grid->blockRows(), Cell(4, 4));
    // Index rows 1 to 3 are grid rows 2 to 4. The selection wins over the active row, which is
    // still 4.
    w.grid->selectionModel()->select(
        QItemSelection(w.grid->cells().index(1, 0), w.grid->cells().index(3, 2)),
        QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(w.grid->blockRows(), Cell(2, 4));
}

// --- typed cells ----------------------------------------------------------------

struct NumberTyping {
    const char* name;
    const char* keys;
    const char* stored;
};

class EntryGridNumbers : public ::testing::TestWithParam<NumberTyping> {};

TEST_P(EntryGridNumbers, TypedNumbersStayInRangeAndDecimals) {
    const NumberTyping& c = GetParam();
    Window w(1, 1);
    // The limit has 14 digits before the point, so of the fifteen nines typed in the table the
    // last is refused and 14 are stored.
    w.grid->setColNumberRange(1, -99999999999999.99, 99999999999999.99, 2);
    w.type(QString::fromLatin1(c.keys));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.grid->text(1, 1), QString::fromLatin1(c.stored)) << c.name;
}

// Refused characters are dropped one by one while the typing goes on: "12a3" gives "123". The
// stored text is not padded, so "1234.5" keeps one decimal though the column has two.
INSTANTIATE_TEST_SUITE_P(
    Typing, EntryGridNumbers,
    ::testing::Values(NumberTyping{"plain", "1234.5", "1234.5"},
                      NumberTyping{"negative", "-20", "-20"},
                      NumberTyping{"third_decimal_refused", "1.234", "1.23"},
                      NumberTyping{"letters_refused", "12a3", "123"},
                      NumberTyping{"past_the_limit_refused", "999999999999999", "99999999999999"},
                      NumberTyping{"lone_minus_leaves_the_cell", "-", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryGridCells, NumbersShowWithSeparatorsAndTextKeepsItsMaximumLength) {
    Window w(2, 1);
    w.grid->setColNumberRange(1, -1e13, 1e13, 2);
    w.grid->setText(1, 1, QStringLiteral("1234567.5"));
    // Separators and the second decimal belong to the display only; the stored text stays
    // "1234567.5".
    EXPECT_EQ(w.grid->displayText(1, 1), QStringLiteral("1,234,567.50"));
    EXPECT_DOUBLE_EQ(w.grid->value(1, 1), 1234567.5);
    EXPECT_EQ(w.grid->cells().data(w.grid->cells().index(0, 0), Qt::TextAlignmentRole)
                  .value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);

    w.grid->setColType(2, EntryCellType::Text, 14);
    w.grid->setActiveCell(1, 2);
    // Sixteen characters are typed and the first 14 stay. The maximum counts characters, not
    // bytes, so a Chinese character takes one place.
    w.type(QStringLiteral("一二三四五六七八九十甲乙丙丁戊己"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.grid->text(1, 2), QStringLiteral("一二三四五六七八九十甲乙丙丁"));
}

TEST(EntryGridCells, ListCellsOfferTheColumnsListAndTakeTypedText) {
    Window w(1, 2);
    w.grid->setColList(1, QStringLiteral("人民币\t美元\t港币"));
    w.key(Qt::Key_F2);
    // An item view makes its editors children of the viewport, so the open combo box is found
    // there.
    auto* combo = w.grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("美元"));
    w.key(Qt::Key_Down);  // steps through the list, stays in the cell
    EXPECT_TRUE(w.grid->editMode());
    // The cell was empty, so no entry was current and the first Down lands on the first one. The
    // second Down then reaches the second entry, which Enter stores.
    EXPECT_EQ(combo->currentText(), QStringLiteral("人民币"));
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.grid->text(1, 1), QStringLiteral("美元"));
    EXPECT_EQ(w.active(), Cell(2, 1));

    w.type(QStringLiteral("USD"));  // a code typed over the list
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.grid->text(2, 1), QStringLiteral("USD"));
    // With one column and two rows, (2, 1) is the last cell, so Tab commits the text and leaves
    // the grid.
    EXPECT_EQ(QApplication::focusWidget(), w.after);
}

TEST(EntryGridCells, LockedAndReadOnlyCellsOpenNoEditor) {
    Window w(3, 2);
    w.grid->setColType(1, EntryCellType::StaticText);
    // A column of -1 covers the whole row, just as a row of -1 covers a whole column in the calls
    // that mark or lock columns.
    w.grid->cells().setBlockLock(2, -1, 2, -1, true);  // the whole second row
    w.type(QStringLiteral("x"));
    EXPECT_FALSE(w.grid->editMode());
    w.grid->setActiveCell(2, 3);
    w.key(Qt::Key_F2);
    EXPECT_FALSE(w.grid->editMode());
    EXPECT_EQ(w.grid->text(2, 3), QString());
    // Column 3 of row 1 is neither locked nor static. That an editor opens here shows that the
    // refusals above come from the settings and not from lost keys.
    w.grid->setActiveCell(1, 3);
    w.type(QStringLiteral("y"));
    EXPECT_TRUE(w.grid->editMode());
}

TEST(EntryGridCells, MarksPaintTheirColourAndCellsOverrideTheColumn) {
    // The mark numbers are the caller's own, tied to a colour by setMarkColor. None is 0, the mark
    // a cell has when nothing was set.
    enum Mark { None, Derived, OpenItems };
    EntryGrid grid;
    grid.setCols(3);
    grid.setRows(3);
    grid.setMarkColor(Derived, QColor(255, 255, 192));
    grid.setMarkColor(OpenItems, QColor(0, 255, 128));
    grid.cells().setBlockMark(-1, 3, -1, 3, Derived);   // a whole column
    grid.cells().setBlockLock(-1, 3, -1, 3, true);
    grid.setMark(2, 3, OpenItems);                      // one cell of it
    grid.setLocked(2, 3, false);
    EXPECT_EQ(grid.mark(1, 3), Derived);
    EXPECT_EQ(grid.mark(2, 3), OpenItems);
    EXPECT_TRUE(grid.locked(3, 3));
    EXPECT_FALSE(grid.locked(2, 3));
    // Index (1, 2) is cell (2, 3), which shows its own mark's colour; the cell below it still
    // shows the column's.
    EXPECT_EQ(grid.cells().data(grid.cells().index(1, 2), Qt::BackgroundRole).value<QColor>(),
              QColor(0, 255, 128));
    EXPECT_EQ(grid.cells().data(grid.cells().index(2, 2), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 192));
    // A cell without a mark gives no brush at all, which leaves the view to paint its normal
    // background.
    EXPECT_FALSE(grid.cells().data(grid.cells().index(0, 0), Qt::BackgroundRole).isValid());
    // Setting every row again takes the cells' own settings back.
    grid.cells().setBlockMark(-1, 3, -1, 3, None);
    // Cell (2, 3) had its own mark, which would still win over the column's if the block call had
    // not dropped it.
    EXPECT_EQ(grid.mark(2, 3), None);
}

TEST(EntryGridCells, NextInputCellSkipsLockedHiddenAndReadOnlyCells) {
    EntryGrid grid;
    grid.setCols(6);
    grid.setRows(3);
    grid.setColType(1, EntryCellType::StaticText);
    grid.setColType(2, EntryCellType::StaticText);
    grid.setColHidden(5, true);
    grid.setLocked(1, 4, true);
    grid.cells().setBlockLock(2, -1, 2, -1, true);
    // From (1, 3), column 4 is locked and column 5 hidden, so column 6 is next.
    EXPECT_EQ(grid.nextInputCell(1, 3, 3), Cell(1, 6));
    EXPECT_EQ(grid.nextInputCell(1, 6, 3), Cell(3, 3));  // row 2 locked, wraps to column 3
    EXPECT_EQ(grid.nextInputCell(3, 6, 3), Cell(3, 6));  // last row: stays
}

// --- blocks and virtual rows ---------------------------------------------------------

TEST(EntryGridBlocks, BlockTextIsTabsAndCarriageReturns) {
    EntryGrid grid;
    grid.setCols(3);
    grid.setRows(3);
    // The text has three lines, ended by CR LF and by CR alone, but only rows 2 and 3 are there to
    // take them. The result is the number of rows filled, 2, and "extra" is dropped.
    EXPECT_EQ(grid.setBlockText(2, 1, QStringLiteral("a\tb\tc\r\nd\t\tf\rextra")), 2);
    EXPECT_EQ(grid.text(2, 2), QStringLiteral("b"));
    EXPECT_EQ(grid.text(3, 3), QStringLiteral("f"));
    // Reading back ends each row with a single CR, the last one too, whatever line ends came in.
    // The empty middle cell of the second line stays as two tabs in a row.
    EXPECT_EQ(grid.blockText(2, 1, 3, 3), QStringLiteral("a\tb\tc\rd\t\tf\r"));
    EXPECT_EQ(grid.text(0, 1), QString());
    // Row 0 is the header: its text comes back through headerData, where section 0 is column 1.
    grid.setText(0, 1, QStringLiteral("科目代码"));
    EXPECT_EQ(grid.cells().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("科目代码"));
}

TEST(EntryGridVirtual, AMillionRowsAskOnlyForTheShownBlocks) {
    Window w(3, 0);
    std::vector<std::pair<int, int>> asked;
    EntryGrid* grid = w.grid;
    grid->setRows(1000000);
    // The handler fills the rows it is asked for through the grid's ordinary setters and returns
    // how many it loaded. It leaves the end flag alone, so the row count stays at a million.
    grid->setRowRequest([&asked, grid](int first, int count, bool&) {
        asked.emplace_back(first, count);
        QString block;
        for (int r = first; r < first + count; ++r)
            block += QStringLiteral("%1\t名称\t%2\r").arg(r).arg(r * 2);
        grid->setBlockText(first, 1, block);
        // Locks one cell in each block, to show that a handler can set attributes as well as text.
        grid->setLocked(first, 2, true);
        return count;
    }, 50);
    QApplication::processEvents();
    // repaint() paints at once, so the requests for the visible rows have been made before the
    // checks below.
    grid->viewport()->repaint();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), Cell(1, 50));
    EXPECT_LE(asked.size(), 2u);
    EXPECT_EQ(grid->text(20, 3), QStringLiteral("40"));
    EXPECT_TRUE(grid->locked(1, 2));

    asked.clear();
    grid->setActiveCell(1000000, 1);
    grid->viewport()->repaint();
    EXPECT_EQ(grid->text(1000000, 1), QStringLiteral("1000000"));
    // Blocks hold 50 rows, so after the jump only the last few may be asked for; the rows skipped
    // on the way must not be loaded.
    for (const auto& [first, count] : asked)
        EXPECT_GT(first, 1000000 - 200) << first;
    // Counts the requests since the start. Loading all rows would take 1000000 / 50 = 20000 of
    // them.
    EXPECT_LT(grid->cells().rowRequestCount(), 10);

    grid->reloadRows();
    EXPECT_FALSE(grid->cells().rowLoaded(20));
}

TEST(EntryGridVirtual, DataEndingEarlyShrinksTheRowCount) {
    EntryGrid grid;
    grid.setCols(1);
    grid.setRows(100);
    grid.setRowRequest([&grid](int first, int, bool& atEnd) {
        // The data has 30 rows though the grid was told 100. From row 1 this gives 30 - 1 + 1 = 30
        // rows; a block starting at 65 would give -34, which qMax turns into 0.
        const int loaded = qMax(0, 30 - first + 1);
        for (int r = first; r < first + loaded; ++r)
            grid.setText(r, 1, QString::number(r));
        atEnd = true;
        return loaded;
    }, 64);
    EXPECT_EQ(grid.text(1, 1), QStringLiteral("1"));
    // The row count is checked only after pending events have run, which leaves the grid free to
    // shrink itself after the read and not during it.
    QApplication::processEvents();
    EXPECT_EQ(grid.rows(), 30);
}

// --- frozen columns ----------------------------------------------------------------------

TEST(EntryGridFrozen, TwoFrozenColumnsStayWhileTheRestScrolls) {
    Window w(12, 5);
    w.grid->setFrozenCols(2);
    for (int c = 1; c <= 12; ++c)
        w.grid->setColWidth(c, 1440);
    QApplication::processEvents();
    w.grid->setActiveCell(1, 12);
    QApplication::processEvents();
    // Fatal, because if nothing scrolled the checks below would say nothing about columns staying
    // in place.
    ASSERT_GT(w.grid->horizontalScrollBar()->value(), 0);
    auto* frozen = w.grid->findChild<QTableView*>();
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(frozen->isVisible());
    // All columns got the same width, so two of them make up the whole width of the second view;
    // index 2, the third column, is hidden in it.
    EXPECT_EQ(frozen->width(), 2 * w.grid->columnWidth(0));
    EXPECT_TRUE(frozen->isColumnHidden(2));
    // Coming back to column 3 puts it just right of the frozen columns.
    w.grid->setActiveCell(1, 3);
    QApplication::processEvents();
    EXPECT_GE(w.grid->visualRect(w.grid->cells().index(0, 2)).left(), frozen->width());
    // An editable frozen cell is edited in place.
    w.grid->setActiveCell(1, 1);
    w.type(QStringLiteral("z"));
    EXPECT_TRUE(w.grid->editMode());
    // The second view gives way while a frozen cell is being edited and comes back once the edit
    // is committed.
    EXPECT_FALSE(frozen->isVisible());
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.grid->text(1, 1), QStringLiteral("z"));
    EXPECT_TRUE(frozen->isVisible());
}

TEST(EntryGridFocus, FocusEventsIgnoreTheGridsOwnEditor) {
    Window w;
    // The spies start after Window has given the grid the focus, so that first entry is not
    // counted.
    QSignalSpy in(w.grid, &EntryGrid::focusEntered);
    QSignalSpy out(w.grid, &EntryGrid::focusLeft);
    w.type(QStringLiteral("a"));  // the editor takes the focus
    w.key(Qt::Key_Return);
    EXPECT_EQ(out.size(), 0);
    w.after->setFocus();
    EXPECT_EQ(out.size(), 1);
    w.grid->setFocus();
    // Exactly one entry, the setFocus just above: the focus coming back from the closed editor
    // must not have counted either.
    EXPECT_EQ(in.size(), 1);
}

}  // namespace
}  // namespace qb
