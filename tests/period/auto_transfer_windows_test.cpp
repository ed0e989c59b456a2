// The automatic transfer windows offscreen: the template editor, the period
// chooser, the template list and the menu command.

#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "common/commands/command_table.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "period/autotrans/dlgAutoTransPeriod.h"
#include "period/autotrans/dlgListAutoTrans.h"
#include "period/autotrans/dlgTransVoucher.h"
#include "period/autotrans/transfer_checks.h"
#include "period/dlgPosting.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/dlgReportGuide.h"
#include "reports/report_storage.h"
#include "tests/period/auto_transfer_fixture.h"
#include "tests/admin/test_set.h"
#include "tests/voucher/recording_print_host.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::test {
namespace {

using namespace period;
using Col = dlgTransVoucher::Col;


// Key presses of a text, Chinese characters too.
void TypeText(QWidget* target, const QString& text) {
    // The focus is looked up again for each character, because a key press may open a cell editor
    // that takes the focus, and the rest of the text then belongs to that editor.
    for (const QChar ch : text) {
        QWidget* w = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        if (ch.unicode() < 128) {
            QTest::keyClicks(w, QString(ch));
            continue;
        }
        // QTest::keyClicks turns each character into an 8-bit one first, which would lose a
        // Chinese character. The press is therefore built by hand, with the character as the
        // event's text and no real key code.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        // The press may have moved the focus, so the release goes to the widget that has it now.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &release);
    }
}

// The widget with the focus, or the given one while none has it (a window
// that is still being activated).
QWidget* Focused(QWidget* fallback) {
    QWidget* w = QApplication::focusWidget();
    return w ? w : fallback;
}

// Runs `action` on the next modal window that opens.
void OnNextModal(std::function<void(QWidget*)> action) {
    // A modal window blocks the code that opened it, so the action has to run from a timer inside
    // that window's own event loop. Call this before the step that opens the window. The action is
    // copied into the timer's handler, but whatever it captures by reference must still exist when
    // the window opens.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // The timer stops before the action runs. An action that waits for events would
            // otherwise let the timer fire again and start a second time on the same window.
            timer->stop();
            // The timer is still emitting its signal here, so it can only be deleted later.
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

// Holds the one editor under test and the helpers that drive it by keyboard. Grid rows count from
// 1, while the entries of the template count from 0: row 1 on screen is entries.at(0).
class AutoTransferWindows : public AutoTransferFixture {
protected:
    void TearDown() override {
        // The editor works on the fixture's database, so it is destroyed before the fixture takes
        // its own parts down.
        editor.reset();
        AutoTransferFixture::TearDown();
    }
    // Mode "Add" starts a new template and needs no id; "M" opens the stored template with the
    // given id. A second call replaces the editor, so references to the former one or to its grid
    // no longer hold.
    dlgTransVoucher& open(const QString& mode, std::int32_t id = 0) {
        editor = std::make_unique<dlgTransVoucher>(*db, mode, id);
        editor->show();
        // QApplication::focusWidget() gives nothing while no window of the program is active, and
        // the typing helpers depend on it. The window is therefore made active and waited for
        // before a test sends keys.
        QApplication::setActiveWindow(editor.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        return *editor;
    }
    EntryGrid& grid() { return *editor->grid(); }
    // Types into a cell as a user does, then Tab.
    void type(int row, int col, const QString& text) {
        // The grid takes the focus back first, since an earlier step may have left it in another
        // field. The closing Tab goes to the cell editor if one is open, which commits the text
        // and moves on within the grid.
        grid().setFocus();
        grid().setActiveCell(row, col);
        TypeText(&grid(), text);
        QTest::keyClick(Focused(&grid()), Qt::Key_Tab);
    }
    QString cell(int row, int col) { return grid().text(row, col); }
    std::unique_ptr<dlgTransVoucher> editor;
};

// Typing an explanation is enough to make a new row an entry with its defaults. Each further row
// changes what the rows above allow, so the order of the steps matters here.
TEST_F(AutoTransferWindows, NewRowsTakeTheUsualChoicesAndCopyExplanations) {
    open("Add");
    EXPECT_EQ(editor->txtPeriods()->text(), "1-12");
    // Only the explanation is typed; the debit side, the transfer-in type and the ratio of 100
    // checked next must come from the grid itself.
    type(1, Col::ColExp, u("结转工资"));
    EXPECT_EQ(cell(1, Col::ColDc), u("借"));
    EXPECT_EQ(cell(1, Col::ColType), u("转入"));
    EXPECT_EQ(cell(1, Col::ColRatio), "100");
    EXPECT_TRUE(grid().locked(1, Col::ColRatio));  // the only transfer-in entry
    // At least eight rows show; those after the empty row wait locked.
    EXPECT_EQ(grid().rows(), 8);
    EXPECT_FALSE(grid().locked(2, Col::ColExp));
    EXPECT_TRUE(grid().locked(3, Col::ColExp));
    type(1, Col::ColAcct, "4103");
    type(2, Col::ColExp, u("费用"));
    type(2, Col::ColAcct, "510101");
    // ".." copies the explanation of the row above, here 费用 from row 2.
    type(3, Col::ColExp, "..");
    EXPECT_EQ(cell(3, Col::ColExp), u("费用"));
    type(3, Col::ColAcct, "660201");
    // "//" copies the explanation of the first row. Row 3 above holds 费用 by now, so getting 结转工资
    // shows that the text came from row 1.
    type(4, Col::ColExp, "//");
    EXPECT_EQ(cell(4, Col::ColExp), u("结转工资"));
    // With a second transfer-in entry the ratio opens.
    EXPECT_FALSE(grid().locked(1, Col::ColRatio));
    EXPECT_TRUE(editor->modified());
}

TEST_F(AutoTransferWindows, AccountsWithoutClassLockTheItemAndTheRatioTakesDigitsOnly) {
    open("Add");
    type(1, Col::ColExp, u("结转"));
    type(1, Col::ColAcct, "6602");
    EXPECT_TRUE(grid().locked(1, Col::ColItem));
    // Transfer out by balance: the ratio cell opens and drops what is no digit.
    grid().setFocus();
    grid().setActiveCell(1, Col::ColType);
    // The list cell's choice, as the drop-down commits it.
    QTest::keyClick(&grid(), Qt::Key_F2);
    if (QWidget* editorWidget = QApplication::focusWidget(); auto* box = qobject_cast<QComboBox*>(editorWidget))
        box->setCurrentText(TransferTypeText(TransferType::OutBalance));
    QTest::keyClick(Focused(&grid()), Qt::Key_Tab);
    ASSERT_EQ(cell(1, Col::ColType), TransferTypeText(TransferType::OutBalance));
    EXPECT_FALSE(grid().locked(1, Col::ColRatio));
    // There is no row above to take this choice from, so the first row starts with 包含.
    EXPECT_EQ(cell(1, Col::ColNew), u("包含"));
    grid().setFocus();
    grid().setActiveCell(1, Col::ColRatio);
    QTest::keyClick(&grid(), Qt::Key_F2);
    QWidget* box = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(box));
    // The cell already holds a ratio; selecting it all makes the typed keys replace it instead of
    // adding to it.
    qobject_cast<QLineEdit*>(box)->selectAll();
    // Of "-5a0.5." the minus sign and the letter are dropped, and so is the second point because
    // the number already has one. That leaves 50.5.
    QTest::keyClicks(box, "-5a0.5.");
    EXPECT_EQ(qobject_cast<QLineEdit*>(box)->text(), "50.5");
    QTest::keyClick(box, Qt::Key_Tab);
    // The template behind the grid must hold the number as well, not just the cell its text.
    EXPECT_EQ(editor->currentTemplate().entries.at(0).ratio, 50.5);
}

// Goes from a stored report through the formula wizard to the text in the amount cell. The report
// must be saved before the wizard opens, so that it can be chosen there by name.
TEST_F(AutoTransferWindows, FormulaLookUpBuildsTheReportReference) {
    spreadsheet::Sheet sheet;
    sheet.setRowCount(10);
    sheet.setColCount(5);
    sheet.setSpreadName(u("利润表"));
    // Row 7, column 3 is the cell the wizard is later given as C7.
    sheet.setCellFormula(7, 3, "5");
    ASSERT_TRUE(reports::SaveReport(*db, sheet, 1).ok());
    open("Add");
    type(1, Col::ColExp, u("结转"));
    type(1, Col::ColAcct, "660201");
    grid().setFocus();
    grid().setActiveCell(1, Col::ColType);
    QTest::keyClick(&grid(), Qt::Key_F2);
    if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()))
        box->setCurrentText(TransferTypeText(TransferType::OutFormula));
    QTest::keyClick(Focused(&grid()), Qt::Key_Tab);
    // The amount cell is open only because the row now transfers out by formula; the lookup below
    // works on this active cell.
    ASSERT_FALSE(grid().locked(1, Col::ColAmount));
    grid().setFocus();
    grid().setActiveCell(1, Col::ColAmount);
    QString caption, note;
    // Set up before lookup() is called, since that call does not return until the wizard is
    // closed. Caption and note are copied out here because the wizard may be gone afterwards.
    OnNextModal([&](QWidget* w) {
        auto* wizard = qobject_cast<reports::dlgReportGuide*>(w);
        ASSERT_TRUE(wizard);
        caption = wizard->windowTitle();
        // isHidden() asks whether the label itself was hidden, so the answer does not depend on
        // which tab is in front.
        note = wizard->lblAutoTransDesc()->isHidden() ? QString() : wizard->lblAutoTransDesc()->text();
        wizard->tabs()->setCurrentIndex(1);
        wizard->lstReport()->setCurrentText(u("利润表"));
        wizard->txtCellName()->setText("C7");
        // Apply turns the chosen report and cell into the formula text, and OK then hands it to
        // the grid. C7 is split into column and row: RPT("利润表","C","7").
        wizard->btnApply(1)->click();
        wizard->btnOK()->click();
    });
    editor->lookup();
    EXPECT_EQ(caption, u("自动转账公式设置"));
    EXPECT_TRUE(note.startsWith(u("特别说明："))) << note.toStdString();
    EXPECT_EQ(cell(1, Col::ColAmount), u("RPT(\"利润表\",\"C\",\"7\")"));
    EXPECT_EQ(editor->currentTemplate().entries.at(0).amountFormula, u("RPT(\"利润表\",\"C\",\"7\")"));
    EXPECT_EQ(editor->currentTemplate().entries.at(0).checkCode, 0);
}

// Starts from an empty list, adds one template through the modal editor and then checks both the
// list row and what was stored.
TEST_F(AutoTransferWindows, SavingAddsTheListRowAndStartsAnew) {
    dlgListAutoTrans list(*db);
    // There is nothing to generate from while the list holds no template.
    EXPECT_FALSE(list.button("btnGenerate")->isEnabled());
    bool saved = false;
    OnNextModal([&](QWidget* w) {
        auto* e = qobject_cast<dlgTransVoucher*>(w);
        ASSERT_TRUE(e);
        editor.reset();
        QApplication::setActiveWindow(e);
        EXPECT_TRUE(QTest::qWaitForWindowActive(e));
        auto& g = *e->grid();
        // The fixture's type() works on its own editor member, which is empty here because the
        // list opened this window. The same steps are therefore repeated on this window's grid.
        auto typeIn = [&](int row, int col, const QString& text) {
            g.setFocus();
            g.setActiveCell(row, col);
            TypeText(&g, text);
            QTest::keyClick(Focused(&g), Qt::Key_Tab);
        };
        e->txtRecurName()->setText(u("结转费用"));
        // This leaves a space at the end of the name. The list row checked below must read 结转费用
        // without it.
        QTest::keyClicks(e->txtRecurName(), " ");
        typeIn(1, Col::ColExp, u("结转费用"));
        typeIn(1, Col::ColAcct, "4103");
        typeIn(2, Col::ColExp, "..");
        typeIn(2, Col::ColAcct, "6602");
        g.setActiveCell(2, Col::ColType);
        QTest::keyClick(&g, Qt::Key_F2);
        if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()))
            box->setCurrentText(TransferTypeText(TransferType::OutBalance));
        QTest::keyClick(Focused(&g), Qt::Key_Tab);
        // New rows start on the debit side, so the transfer-out row is set to credit by hand to
        // face the debit in row 1.
        g.setActiveCell(2, Col::ColDc);
        QTest::keyClick(&g, Qt::Key_F2);
        if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()))
            box->setCurrentText(u("贷"));
        QTest::keyClick(Focused(&g), Qt::Key_Tab);
        // The result is kept in a variable outside the handler, so it can be checked after the
        // window has closed. It also stays false if the handler never ran.
        saved = e->saveEditedTemplate();
        // In "Add" the window starts a new template.
        EXPECT_EQ(e->txtRecurName()->text(), "");
        EXPECT_EQ(e->txtPeriods()->text(), "1-12");
        // Closing ends the modal window and lets openEditor() return to the test.
        e->close();
    });
    list.openEditor("Add");
    EXPECT_TRUE(saved) << ui.prompts().join("|").toStdString();
    ASSERT_EQ(list.lstTrans()->topLevelItemCount(), 1);
    // Column 2 of the list shows the name and column 1 the periods; column 0 carries the
    // template's id as user data, which is used below to load it.
    EXPECT_EQ(list.lstTrans()->topLevelItem(0)->text(2), u("结转费用"));
    EXPECT_EQ(list.lstTrans()->topLevelItem(0)->text(1), "1-12");
    EXPECT_TRUE(list.button("btnGenerate")->isEnabled());
    TransferTemplate t;
    // valueOr(false) makes a load that returns an error fail the assertion too.
    ASSERT_TRUE(LoadTransferTemplate(*db, list.lstTrans()->topLevelItem(0)->data(0, Qt::UserRole).toInt(), t)
                    .valueOr(false));
    ASSERT_EQ(t.entries.size(), 2u);
    // The text that ".." stood for is stored, not the two points.
    EXPECT_EQ(t.entries[1].exp, u("结转费用"));
    EXPECT_EQ(t.entries[1].type, TransferType::OutBalance);
    EXPECT_EQ(t.entries[1].dc, "C");
    EXPECT_EQ(t.entries[1].ratio, 100);
}

// Cancel keeps window and changes, No drops the changes and closes. The second half checks that a
// row with a wrong account holds the user back.
TEST_F(AutoTransferWindows, ClosingAChangedTemplateAsks) {
    const auto id = storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    open("M", id);
    EXPECT_EQ(editor->txtRecurName()->text(), u("结转费用"));
    EXPECT_EQ(cell(2, Col::ColAcct), "6602");
    type(1, Col::ColExp, u("改过"));
    ui.answer(common::MsgResult::Cancel);
    editor->close();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(ui.prompts().value(0), u("自动转账凭证“结转费用”已经过修改，是否保存修改后的结果？"));
    ui.clearRecords();
    ui.answer(common::MsgResult::No);
    editor->close();
    EXPECT_FALSE(editor->isVisible());
    TransferTemplate t;
    // Read back from the database: after No the stored explanation is still the old one.
    ASSERT_TRUE(LoadTransferTemplate(*db, id, t).valueOr(false));
    EXPECT_EQ(t.entries[0].exp, u("结转"));
    // A failing row cannot be left.
    open("M", id);
    ui.clearRecords();
    type(1, Col::ColAcct, "9999");
    EXPECT_TRUE(ui.prompts().isEmpty());  // told when the row is left
    grid().setActiveCell(2, Col::ColExp);
    // Events are processed twice, so that work queued by the row change, and work which that
    // queues in turn, is done before the checks.
    QApplication::processEvents();
    QApplication::processEvents();
    // Line breaks are removed first, so the check does not depend on where the message is wrapped.
    EXPECT_TRUE(ui.prompts().join("").remove('\n').contains(u("科目9999不存在。"))) << ui.prompts().join("|").toStdString();
    // The active cell is back on the account that failed, not merely somewhere in its row.
    EXPECT_EQ(grid().activeRow(), 1);
    EXPECT_EQ(grid().activeCol(), int(Col::ColAcct));
}

// Esc in the grid takes back the current row's edits since it was entered;
// rows already left keep theirs, a new row has nothing to take back (Esc
// then goes to the window).
TEST_F(AutoTransferWindows, EscTakesBackTheCurrentRowOnly) {
    const auto id = storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    open("M", id);
    type(2, Col::ColExp, u("改过"));
    EXPECT_TRUE(editor->modified());
    // The Tab that ended the typing stayed within row 2, so its edit still belongs to the current
    // row and can be taken back.
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_EQ(cell(2, Col::ColExp), u("结转"));
    // That edit was the only change, so the template counts as unchanged again.
    EXPECT_FALSE(editor->modified());
    EXPECT_TRUE(editor->isVisible());

    type(1, Col::ColExp, u("第一行"));
    type(2, Col::ColAcct, "660201");  // row 1 is left and kept
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_EQ(cell(2, Col::ColAcct), "6602");
    // The entry behind the row must go back together with the cell's text; otherwise a later save
    // would store the account that was taken back.
    EXPECT_EQ(editor->currentTemplate().entries.at(1).account, "6602");
    EXPECT_EQ(cell(1, Col::ColExp), u("第一行"));
    EXPECT_TRUE(editor->modified());

    type(3, Col::ColExp, u("新行"));
    type(3, Col::ColAcct, "660202");
    // Esc reaches the window this time and makes it ask, as the template has changes. Cancel keeps
    // it open for the checks that follow.
    ui.answer(common::MsgResult::Cancel);
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_EQ(ui.prompts().value(0), u("自动转账凭证“结转费用”已经过修改，是否保存修改后的结果？"))
        << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(cell(3, Col::ColExp), u("新行"));
}

// The first row a user clicks after the template opens is a row entered like
// any other: Esc takes its edits back and the window stays.
TEST_F(AutoTransferWindows, EscTakesBackTheFirstRowClickedAfterOpening) {
    const auto id = storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    open("M", id);
    grid().setFocus();
    // The model counts from 0 and the grid from 1, so model row 0 is grid row 1 and the column is
    // lowered by one. The assertion after the click confirms the match.
    const QRect rect = grid().visualRect(grid().model()->index(0, int(Col::ColExp) - 1));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(grid().activeRow(), 1);
    TypeText(&grid(), u("改过"));
    QTest::keyClick(Focused(&grid()), Qt::Key_Return);
    ASSERT_TRUE(editor->modified());
    // If Esc did reach the window, Cancel would keep it open, and the recorded prompt would show
    // what happened.
    ui.answer(common::MsgResult::Cancel);
    QTest::keyClick(Focused(&grid()), Qt::Key_Escape);
    // A cell may still be in edit mode, in which case the first Esc only ended that. The second
    // one then takes the row's edits back.
    if (grid().editMode())
        QTest::keyClick(Focused(&grid()), Qt::Key_Escape);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(cell(1, Col::ColExp), u("结转"));
    EXPECT_FALSE(editor->modified());
}

// Shift and Ctrl with Home, End, Left and Right go to open cells only.
TEST_F(AutoTransferWindows, ShiftAndCtrlKeysGoToOpenCells) {
    // Row 1 转入 (item and columns 6 on locked), row 2 按比例转出余额
    // (columns 1, 2, 4 to 7 open), row 3 the empty row.
    const auto id = storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    open("M", id);
    grid().setFocus();
    // Each case names a start cell, a key and the cell expected afterwards. Shift+Right from
    // column 2 lands on 4 because column 3 is locked. From column 7 there is no open cell further
    // right, so the active cell stays. Ctrl+End and Ctrl+Home cross rows, to 3,7 and 1,1, while
    // Ctrl+Right does not move.
    const struct {
        int row, col;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int toRow, toCol;
    } cases[] = {
        {2, 1, Qt::Key_End, Qt::ShiftModifier, 2, 7},   {2, 7, Qt::Key_Home, Qt::ShiftModifier, 2, 1},
        {2, 2, Qt::Key_Right, Qt::ShiftModifier, 2, 4}, {2, 4, Qt::Key_Left, Qt::ShiftModifier, 2, 2},
        {2, 7, Qt::Key_Right, Qt::ShiftModifier, 2, 7}, {2, 4, Qt::Key_End, Qt::ControlModifier, 3, 7},
        {2, 4, Qt::Key_Home, Qt::ControlModifier, 1, 1}, {2, 4, Qt::Key_Right, Qt::ControlModifier, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QTest::toString(QKeySequence(c.key | c.mods)));
        // Every case sets its own start cell, so none depends on where the one before ended.
        grid().setActiveCell(c.row, c.col);
        QTest::keyClick(&grid(), c.key, c.mods);
        EXPECT_EQ(grid().activeRow(), c.toRow);
        EXPECT_EQ(grid().activeCol(), c.toCol);
    }
}

// 第一张/上一张/下一张/最后一张凭证 show no other template: they only offer to
// save a changed one.
TEST_F(AutoTransferWindows, SteppingAsksToSaveAChangedTemplate) {
    const auto id = storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    open("M", id);
    for (const char* key : {"MOVEFIRST", "MOVEPREV", "MOVENEXT", "MOVELAST"})
        ASSERT_TRUE(editor->action(QString::fromLatin1(key))) << key;
    // Nothing has changed yet, so stepping must not ask.
    editor->action("MOVENEXT")->trigger();
    EXPECT_TRUE(ui.prompts().isEmpty());
    type(1, Col::ColExp, u("改过"));
    ui.answer(common::MsgResult::Yes);
    editor->action("MOVELAST")->trigger();
    EXPECT_EQ(ui.prompts().value(0), u("自动转账凭证“结转费用”已经过修改，是否保存修改后的结果？"));
    EXPECT_FALSE(editor->modified());
    // In mode "M" the window stays on the saved template, whereas saving in "Add" goes on to a
    // blank one.
    EXPECT_EQ(editor->txtRecurName()->text(), u("结转费用"));
    TransferTemplate t;
    ASSERT_TRUE(LoadTransferTemplate(*db, id, t).valueOr(false));
    EXPECT_EQ(t.entries[0].exp, u("改过"));
}

// The same window is refused for two reasons in turn and saved once both are put right.
TEST_F(AutoTransferWindows, SaveRefusesWhatTheChecksFind) {
    storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    open("Add");
    type(1, Col::ColExp, u("只有一条"));
    type(1, Col::ColAcct, "4103");
    // The name is already taken, yet the first save reports only the missing transfer entry: the
    // entries are checked before the name.
    editor->txtRecurName()->setText(u("结转费用"));
    EXPECT_FALSE(editor->saveEditedTemplate());
    EXPECT_EQ(ui.prompts().join("").remove('\n'), u("转账凭证缺少转账分录。"));
    ui.clearRecords();
    type(2, Col::ColExp, "..");
    type(2, Col::ColAcct, "660201");
    // Row 2 becomes a credit that transfers out by balance. With that the entries pass, and the
    // name is the only thing left to refuse.
    grid().setActiveCell(2, Col::ColDc);
    QTest::keyClick(&grid(), Qt::Key_F2);
    if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()))
        box->setCurrentText(u("贷"));
    QTest::keyClick(Focused(&grid()), Qt::Key_Tab);
    grid().setActiveCell(2, Col::ColType);
    QTest::keyClick(&grid(), Qt::Key_F2);
    if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()))
        box->setCurrentText(TransferTypeText(TransferType::OutBalance));
    QTest::keyClick(Focused(&grid()), Qt::Key_Tab);
    EXPECT_FALSE(editor->saveEditedTemplate());
    EXPECT_EQ(ui.prompts(), QStringList({u(kDuplicateTemplateName)}));
    ui.clearRecords();
    editor->txtRecurName()->setText(u("另一个"));
    EXPECT_TRUE(editor->saveEditedTemplate()) << ui.prompts().join("|").toStdString();
    // The stored template and the new one; the two refused saves have left no row behind.
    EXPECT_EQ(count("SELECT count(*) FROM GLRecur"), 2);
}

// The include-unposted choice of a transfer-out row is the user's: turning
// the row from a balance into an occurrence transfer (or back) keeps it;
// only a row that had no such choice (a new row, a transfer-in row) takes
// the one above.
TEST_F(AutoTransferWindows, ChangingTheTransferTypeKeepsTheUnpostedChoice) {
    open("Add");
    auto choose = [&](int row, int col, const QString& text) {
        grid().setFocus();
        grid().setActiveCell(row, col);
        QTest::keyClick(&grid(), Qt::Key_F2);
        if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()))
            box->setCurrentText(text);
        QTest::keyClick(Focused(&grid()), Qt::Key_Tab);
    };
    type(1, Col::ColExp, u("结转"));
    type(1, Col::ColAcct, "4103");
    type(2, Col::ColExp, "..");
    type(2, Col::ColAcct, "660201");
    choose(2, Col::ColDc, u("贷"));
    choose(2, Col::ColType, TransferTypeText(TransferType::OutBalance));
    ASSERT_EQ(cell(2, Col::ColNew), u("不包含"));  // the transfer-in row above has none: not included
    // Set to the opposite of what the row took from above, so that a type change which took that
    // value again would show.
    choose(2, Col::ColNew, u("包含"));
    ASSERT_EQ(editor->currentTemplate().entries.at(1).isNew, -1);
    // The row starts as a balance transfer, so each step is a real change of type and the last one
    // leads back to the start.
    for (const int type : {TransferType::OutOccurrence, TransferType::OutFormula, TransferType::OutBalance}) {
        SCOPED_TRACE(type);
        choose(2, Col::ColType, TransferTypeText(type));
        EXPECT_EQ(cell(2, Col::ColNew), u("包含"));
        EXPECT_EQ(editor->currentTemplate().entries.at(1).isNew, -1);
    }
}

TEST_F(AutoTransferWindows, PrintingWantsRowsAndPrintsTheGridTexts) {
    RecordingPrintHost host;
    // The recording host is a local object, so the former one is put back at the end of the test,
    // before this one goes out of scope.
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    open("Add");
    // false prints and true previews. Both refuse an empty template, each with its own wording,
    // and neither reaches the host.
    editor->printTemplate(false);
    editor->printTemplate(true);
    EXPECT_EQ(ui.prompts(), QStringList({u("当前没有数据，请先录入凭证再打印！"), u("当前没有数据，请先录入凭证！")}));
    ui.clearRecords();
    // The bar separates the columns in a printed row, so one inside a text must be replaced; it
    // comes out as a-b.
    type(1, Col::ColExp, "a|b");
    type(1, Col::ColAcct, "4103");
    ui.answer(common::MsgResult::No);
    editor->printTemplate(true);
    EXPECT_EQ(ui.prompts(), QStringList({u("当前数据已更改，是否要先保存？")}));
    EXPECT_TRUE(editor->printRowText(1).startsWith(u("摘要|科目|核算项目|借贷|转账方式|包含本期间未过账凭证|")));
    // Row 1 of the printout is the heading, so the first entry is row 2. The empty places are the
    // item and the choice about unposted vouchers, which a transfer-in row does not have.
    EXPECT_TRUE(editor->printRowText(2).startsWith(u("a-b|4103||借|转入||100|"))) << editor->printRowText(2).toStdString();
    EXPECT_EQ(editor->ledger()->rows(), 2);
    EXPECT_EQ(host.gridActions, std::vector<int>({PrintAction::Preview}));
    InstallLedgerPrintHost(previous);
}

// Yes to "save first?" before printing: a save that fails says why, prints
// nothing and leaves the changes marked, so closing still asks; a save that
// works in mode "Add" prints the template just saved, not the blank one the
// window goes on to.
TEST_F(AutoTransferWindows, SavingBeforePrintingKeepsAFailedSavesChangesAndPrintsWhatWasSaved) {
    RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    open("Add");
    auto choose = [&](int row, int col, const QString& text) {
        grid().setFocus();
        grid().setActiveCell(row, col);
        QTest::keyClick(&grid(), Qt::Key_F2);
        if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()))
            box->setCurrentText(text);
        QTest::keyClick(Focused(&grid()), Qt::Key_Tab);
    };
    type(1, Col::ColExp, u("结转"));
    type(1, Col::ColAcct, "4103");
    type(2, Col::ColExp, "..");
    type(2, Col::ColAcct, "660201");
    choose(2, Col::ColDc, u("贷"));
    choose(2, Col::ColType, TransferTypeText(TransferType::OutBalance));
    // This name belongs to the template stored above, which makes the save before printing fail.
    editor->txtRecurName()->setText(u("结转费用"));
    ASSERT_TRUE(editor->modified());
    const QString question = u("当前数据已更改，是否要先保存？");

    ui.answer(common::MsgResult::Yes);
    editor->printTemplate(false);
    // The question comes first, then the reason for the failed save; nothing else is asked or
    // printed.
    EXPECT_EQ(ui.prompts(), QStringList({question, u(kDuplicateTemplateName)}));
    EXPECT_TRUE(host.gridActions.empty());
    EXPECT_TRUE(editor->modified());
    ui.clearRecords();
    ui.answer(common::MsgResult::Cancel);
    // Asks as closing does, and returns false on Cancel, so the caller must not go on.
    EXPECT_FALSE(editor->confirmSaveChanges());
    EXPECT_EQ(ui.prompts(), QStringList({u("自动转账凭证“结转费用”已经过修改，是否保存修改后的结果？")}));
    EXPECT_EQ(cell(2, Col::ColAcct), "660201");

    ui.clearRecords();
    editor->txtRecurName()->setText(u("另一个"));
    ui.answer(common::MsgResult::Yes);
    editor->printTemplate(true);
    // The question alone: the save that follows it succeeds without a message.
    EXPECT_EQ(ui.prompts(), QStringList({question})) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLRecur WHERE FRecurName = ?", {u("另一个")}), 1);
    EXPECT_EQ(host.gridActions, std::vector<int>({PrintAction::Preview}));
    // The window starts anew; the preview shows the saved template.
    EXPECT_TRUE(editor->txtRecurName()->text().isEmpty());
    // The heading and the two entries of the saved template.
    EXPECT_EQ(editor->ledger()->rows(), 3);
    EXPECT_EQ(editor->ledger()->textLineText(1), u("    自动转账凭证名称: 另一个|"));
    EXPECT_TRUE(editor->printRowText(2).startsWith(u("结转|4103||借|转入|"))) << editor->printRowText(2).toStdString();
    EXPECT_TRUE(editor->printRowText(3).startsWith(u("结转|660201||贷|按比例转出余额|")))
        << editor->printRowText(3).toStdString();
    InstallLedgerPrintHost(previous);
}

// The chooser gets its periods through setTag() and gives them back through listTag(). tag() then
// tells how it was closed: "OK" after the OK button, empty after Cancel.
TEST_F(AutoTransferWindows, PeriodChooserGivesTheListText) {
    dlgAutoTransPeriod chooser(12);
    chooser.setTag("1-12");
    EXPECT_EQ(chooser.lstPeriods()->selectedItems().size(), 12);
    chooser.btnClear()->click();
    // List items count from 0, so items 1, 2, 3 and 11 are periods 2, 3, 4 and 12. Neighbouring
    // periods are joined to a range and a single one stands alone, which gives "2-4,12".
    chooser.lstPeriods()->item(1)->setSelected(true);
    chooser.lstPeriods()->item(2)->setSelected(true);
    chooser.lstPeriods()->item(3)->setSelected(true);
    chooser.lstPeriods()->item(11)->setSelected(true);
    chooser.btnOK()->click();
    EXPECT_EQ(chooser.tag(), "OK");
    EXPECT_EQ(chooser.listTag(), "2-4,12");
    dlgAutoTransPeriod cancelled(12);
    cancelled.setTag("3");
    cancelled.btnCancel()->click();
    EXPECT_EQ(cancelled.tag(), "");
}

// Three templates are moved, marked and deleted. A move changes only the list; the numbers in FNo
// are written when the list closes.
TEST_F(AutoTransferWindows, ListMovesDeletesAndStoresItsOrderOnClose) {
    const auto a = storeTemplate(u("甲"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    const auto b = storeTemplate(u("乙"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    const auto c = storeTemplate(u("丙"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    dlgListAutoTrans list(*db);
    auto* l = list.lstTrans();
    ASSERT_EQ(l->topLevelItemCount(), 3);
    l->setCurrentItem(l->topLevelItem(0));
    list.moveTemplateRow(false);  // the first row up: nothing
    EXPECT_FALSE(list.orderChanged());
    // 甲 goes below 乙, so the order is now 乙, 甲, 丙.
    list.moveTemplateRow(true);
    l->setCurrentItem(l->topLevelItem(2));
    list.moveTemplateRow(true);  // the last row down: nothing
    EXPECT_EQ(l->topLevelItem(0)->text(2), u("乙"));
    EXPECT_EQ(l->topLevelItem(1)->text(2), u("甲"));
    // Marks: Enter toggles the current row.
    l->setCurrentItem(l->topLevelItem(1));
    QTest::keyClick(l, Qt::Key_Return);
    // The mark takes the place of the last of five spaces, so the text keeps its length.
    EXPECT_EQ(l->topLevelItem(1)->text(0), "    *");
    list.markAllTemplates(false);
    EXPECT_EQ(l->topLevelItem(1)->text(0), "     ");
    list.closeList();
    // The stored numbers start at 0 and follow the rows: 乙 0, 甲 1, 丙 2.
    EXPECT_EQ(count("SELECT FNo FROM GLRecur WHERE FRecurID = ?", {b}), 0);
    EXPECT_EQ(count("SELECT FNo FROM GLRecur WHERE FRecurID = ?", {a}), 1);
    EXPECT_EQ(count("SELECT FNo FROM GLRecur WHERE FRecurID = ?", {c}), 2);
    // Deleting asks first; No keeps the template.
    dlgListAutoTrans again(*db);
    again.lstTrans()->setCurrentItem(again.lstTrans()->topLevelItem(1));
    ui.answer(common::MsgResult::No);
    again.deleteTemplate();
    EXPECT_EQ(ui.prompts().value(0), u("是否确认删除转账凭证“甲”?"));
    EXPECT_EQ(count("SELECT count(*) FROM GLRecur"), 3);
    ui.answer(common::MsgResult::Yes);
    again.deleteTemplate();
    EXPECT_EQ(count("SELECT count(*) FROM GLRecur"), 2);
    // The entries of a template are deleted along with it.
    EXPECT_EQ(count("SELECT count(*) FROM GLRecurEntry WHERE FRecurID = ?", {a}), 0);
    // The row that moves up into the deleted one's place becomes the current one.
    EXPECT_EQ(again.lstTrans()->currentItem()->text(2), u("丙"));
}

TEST_F(AutoTransferWindows, ListGeneratesTheMarkedTemplates) {
    // The expense is booked on 660201 while the template names 6602, so generating has to reach
    // the detail account to find an amount.
    expense("660201", Money::units(1500));
    storeTemplate(u("结转费用"), {Entry(0, "4103", "D"), Entry(1, "6602", "C")});
    dlgListAutoTrans list(*db);
    // No template is marked yet, so this only tells the user to choose one.
    list.generate();
    EXPECT_EQ(ui.prompts(), QStringList({u("请选择要生成的凭证。")}));
    ui.clearRecords();
    list.lstTrans()->setCurrentItem(list.lstTrans()->topLevelItem(0));
    list.toggleMark();
    ui.answer(common::MsgResult::Yes);
    list.generate();
    // Prompt 0 is the question answered with Yes; the result follows as prompt 1.
    EXPECT_EQ(ui.prompts().value(1), u("总共生成并保存了1张转账凭证。"));
    // One voucher gives two rows here, one for each of its entries.
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FModule = 'AZ'"), 2);
    EXPECT_TRUE(list.button("btnGenerate")->isEnabled());
}

TEST_F(AutoTransferWindows, TheCommandIsRegisteredAndNeedsItsRight) {
    RegisterPeriodCommands();
    const auto* command = common::FindNavigatorCommand(QStringLiteral("mnuWRecurring"));
    // An assertion that ends the test, because the pointer is used on the next lines.
    ASSERT_TRUE(command);
    EXPECT_EQ(command->group, "Account");
    EXPECT_EQ(command->caption, u("自动转账"));
    ASSERT_TRUE(AddClerk(*db));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    // After the new logon the fixture's pointer is moved to the database that is now current, so
    // that later steps work on the clerk's session.
    db = db::CurrentDb();
    QTimer guard;
    // Should the list open after all, its modal loop would block the test. The guard closes any
    // modal window every half second, so the test can still end and fail.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    guard.start(500);
    ui.clearRecords();
    OpenAutoTransferList();
    // The one message box is the refusal; the records were cleared just before, so nothing from
    // the logon is counted.
    EXPECT_EQ(ui.boxes().size(), 1u);
}

}  // namespace
}  // namespace qb::test
