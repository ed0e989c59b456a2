// The opening asset card from the fixed-asset page of the initial-data
// window: 增加 saves a card and keeps the card open for the next one, 修改
// and the move buttons walk the page's cards, a deleted card's code can be
// entered again.
#include "tests/voucher/store_fixture.h"

#include "assets/code_tables.h"
#include "common/child_commands.h"
#include "assets/dlgFAInitCard.h"
#include "assets/dlgFADeprFormula.h"
#include "assets/dlgFASplits.h"
#include "opening/frmInitData.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::opening {
namespace {

using K = InitPageKind;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Runs `step` on the modal card once it is shown.
void OnCard(std::function<void(assets::dlgFAInitCard&)> step) {
    // The first call comes before the command that opens the card, so no modal card is found and
    // the step is put off by 10 ms at a time. Those timers then fire inside the card's own event
    // loop, while the test waits in runChildCommand.
    auto* card = dynamic_cast<assets::dlgFAInitCard*>(QApplication::activeModalWidget());
    if (!card) {
        // The step is copied into the timer, but the steps capture the test's locals by reference.
        // That holds because each step ends by closing the card, before the test function goes on.
        QTimer::singleShot(10, [step] { OnCard(step); });
        return;
    }
    step(*card);
}

// Finds a widget at any depth by object name and type together, so a right name with the wrong W
// counts as missing and fails the test with that name.
template <class W>
W* child(QWidget& w, const char* name) {
    W* c = w.findChild<W*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Prepares what a card refers to: asset, depreciation and expense accounts, two departments, a
// category and a change method. The tests open the card through the window's commands and drive
// its widgets from OnCard, then check the tables and the page's grid.
class InitAssetCard : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before db is used.
        if (HasFatalFailure())
            return;
        addAccount("1601", u("固定资产"));
        addAccount("1602", u("累计折旧"));
        addAccount("5591", u("折旧费用"));
        setPref("FAssetAc", "1601");
        setPref("FDeprAc", "1602");
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDetail, FDeleted) "
                             "VALUES (2, '01', ?, 1, 0), (2, '02', ?, 1, 0)",
                             {u("一车间"), u("二车间")})
                        .ok());
        // The 5 is the category's salvage percentage: a card of 12000 gets 12000 * 5 / 100 = 600.
        auto group = assets::SaveCategory(*db, 0, u("机器设备"), 1, 5);
        ASSERT_TRUE(group.ok() && group->saved);
        groupId = group->id;
        auto alter = assets::SaveChangeMethod(*db, 0, 0, u("购入"), QString(), u("记"), u("购入固定资产"));
        ASSERT_TRUE(alter.ok() && alter->saved);
        // Forgets the prompts of the preparation, so that the tests read only their own.
        ui.clearRecords();
    }
    void show(frmInitData& w) {
        const int i = w.FindPageIndex(K::Assets, {});
        ASSERT_GE(i, 0);
        w.pageList()->setCurrentIndex(i);
    }
    // Chooses an entry the way a user does. Qt emits activated only for a user's choice, so
    // setCurrentIndex alone would not run a slot connected to that signal.
    static void choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
    // Types a card of the code with straight line over 60 periods.
    void type(assets::dlgFAInitCard& c, const QString& id, const char* value) {
        // Neither the salvage nor the method is typed here. The first test reads the salvage back
        // to see it worked out from the category and the value.
        child<QLineEdit>(c, "txtAssetID")->setText(id);
        child<QLineEdit>(c, "txtAssetName")->setText(u("车床") + id);
        child<QLineEdit>(c, "txtAssetAcct")->setText("1601");
        child<QLineEdit>(c, "txtDeprAcct")->setText("1602");
        auto* group = child<QComboBox>(c, "lstGroup");
        // Looked up by the category's id held as item data, not by its position in the list.
        choose(group, group->findData(groupId));
        child<QComboBox>(c, "lstDept")->setCurrentIndex(0);
        child<DateBox>(c, "txtDate")->setDate(QDate(2023, 6, 10));
        child<QComboBox>(c, "lstAlter")->setCurrentIndex(0);
        child<AmountBox>(c, "txtOrgValService")->setValue(*Money::parse(QString::fromLatin1(value)));
        child<QLineEdit>(c, "txtLife")->setText("60");
        child<AmountBox>(c, "txtOrgVal")->setValue(*Money::parse(QString::fromLatin1(value)));
        child<QLineEdit>(c, "txtExpenseAcctID")->setText("5591");
    }
    int groupId = 0;
};

// Follows two cards through one window: both entered in a single opening of the card, then walked
// and renamed with the move buttons, then one deleted and its code entered anew. Each part starts
// from the rows and the current row the part before left.
TEST_F(InitAssetCard, NewSavesAndStaysOpenModifyAndMovesWalkThePage) {
    frmInitData w(*db);
    w.show();
    show(w);
    // 新增, 修改 and 删除 are the frame's commands, answered by the window.
    const QString add = QString::fromLatin1(common::ChildCommand::Add);
    const QString modify = QString::fromLatin1(common::ChildCommand::Modify);
    ASSERT_TRUE(w.childCommandEnabled(add));
    EXPECT_FALSE(w.childCommandEnabled(modify));  // no card row yet

    QStringList after;
    OnCard([&](assets::dlgFAInitCard& c) {
        EXPECT_EQ(child<QPushButton>(c, "btnOK")->text(), u("增加"));
        EXPECT_FALSE(child<QPushButton>(c, "btnMove2")->isVisible());
        type(c, "A01", "12000");
        // 5 % of the category from the start value.
        EXPECT_EQ(child<AmountBox>(c, "txtSalvage")->value(), *Money::parse("600"));
        child<QPushButton>(c, "btnOK")->click();
        EXPECT_TRUE(c.saved()) << ui.prompts().join("|").toStdString();
        // Emptied for the next card; category, method, life, department and accounts stay.
        after << child<QLineEdit>(c, "txtAssetID")->text() << child<QComboBox>(c, "lstGroup")->currentText()
              << child<QComboBox>(c, "lstDeprMethod")->currentText() << child<QLineEdit>(c, "txtLife")->text()
              << child<QLineEdit>(c, "txtExpenseAcctID")->text() << child<QComboBox>(c, "lstDept")->currentText().left(3);
        // Only code, name and the two values are typed for the second card. The department and
        // expense counts of 2 further down show that the kept fields were really saved with it.
        child<QLineEdit>(c, "txtAssetID")->setText("A02");
        child<QLineEdit>(c, "txtAssetName")->setText(u("钻床"));
        child<AmountBox>(c, "txtOrgValService")->setValue(*Money::parse("5000"));
        child<AmountBox>(c, "txtOrgVal")->setValue(*Money::parse("5000"));
        child<QPushButton>(c, "btnOK")->click();
        // Closes the card, which stays open after each save; runChildCommand returns only then.
        child<QPushButton>(c, "btnCancel")->click();
    });
    w.runChildCommand(add);
    EXPECT_EQ(after, QStringList({QString(), u("机器设备"), u("平均年限法"), "60", "5591", u("一车间")}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABal WHERE FPost = 1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABalDept WHERE FDeptID = '01' AND FRate = 100"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABalExpense WHERE FExpenseObjID = '*' AND FRate = 100"), 2);

    // The page lists both cards.
    LedgerGrid* g = w.assetGrid();
    // The cards stand in rows 2 and 3 of five: one row comes before them and two after.
    ASSERT_EQ(g->rows(), 1 + 2 + 2);
    EXPECT_EQ(g->cellText(2, 2) + '/' + g->cellText(3, 2), "A01/A02");

    // 修改 on the last card; "next" there shows it again, "previous" the first.
    g->setCurrentRow(3);
    ASSERT_TRUE(w.childCommandEnabled(modify));
    QStringList shown;
    OnCard([&](assets::dlgFAInitCard& c) {
        shown << child<QLineEdit>(c, "txtAssetID")->text();
        EXPECT_EQ(child<QPushButton>(c, "btnOK")->text(), u("确定"));
        // A02 is the last card, so there is nothing further to move to and its code is read a
        // second time.
        child<QPushButton>(c, "btnMove2")->click();
        shown << child<QLineEdit>(c, "txtAssetID")->text();
        child<QLineEdit>(c, "txtAssetName")->setText(u("钻床二"));  // changed: the move saves it first
        child<QPushButton>(c, "btnMove1")->click();
        shown << child<QLineEdit>(c, "txtAssetID")->text() << child<QLineEdit>(c, "txtAssetName")->text();
        child<QPushButton>(c, "btnCancel")->click();
    });
    w.runChildCommand(modify);
    EXPECT_EQ(shown, QStringList({"A02", "A02", "A01", u("车床A01")}));
    // The card was left with Cancel, so the new name can only have been stored by the move.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard WHERE FAssetName = ?", {u("钻床二")}), 1);
    // The grid has followed the card from row 3 to A01 in row 2. The deletion below acts on that
    // row.
    EXPECT_EQ(g->currentRow(), 2);

    // Deleted, the code can be entered again.
    ui.answer(common::MsgResult::Yes);
    w.deleteAssetCard();
    ASSERT_EQ(count("SELECT COUNT(*) FROM FACard WHERE FAssetID = 'A01'"), 0);
    OnCard([&](assets::dlgFAInitCard& c) {
        type(c, "A01", "800");
        child<QPushButton>(c, "btnOK")->click();
        EXPECT_TRUE(c.saved()) << ui.prompts().join("|").toStdString();
        child<QPushButton>(c, "btnCancel")->click();
    });
    w.runChildCommand(add);
    // Exactly one department row: one left over from the deleted A01 would show up here beside the
    // new card's.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABalDept WHERE FAssetID = 'A01'"), 1);
    EXPECT_EQ(g->rows(), 1 + 2 + 2);
}

// Keeps one card open through a refused check, an expense list, a cancelled basis dialog and a
// failed write, and saves it at last. What the refusal showed is copied at once, since later steps
// move the focus and clear the recorded prompts.
TEST_F(InitAssetCard, ARefusedCheckShowsItsPageAndASplitListAnswersThroughItsRows) {
    frmInitData w(*db);
    w.show();
    show(w);
    QString message;
    int page = -1;
    QString focus;
    OnCard([&](assets::dlgFAInitCard& c) {
        type(c, "A01", "12000");
        child<QLineEdit>(c, "txtLife")->setText("0");
        child<QPushButton>(c, "btnOK")->click();
        message = ui.lastBox().prompt;
        page = c.pages()->currentIndex();
        focus = c.focusWidget() ? c.focusWidget()->objectName() : QString();
        // Several expense accounts: the list starts from the single account.
        child<QLineEdit>(c, "txtLife")->setText("60");
        child<QRadioButton>(c, "optMoreExpense")->setChecked(true);
        // The timer is set before the click because the click opens a modal list and does not
        // return until it is closed; the timer fires inside the list's event loop. The basis
        // dialog below is handled the same way.
        QTimer::singleShot(0, [] {
            auto* list = dynamic_cast<assets::dlgListFAExpense*>(QApplication::activeModalWidget());
            ASSERT_TRUE(list);
            EXPECT_EQ(list->grid()->rowCount(), 1);
            list->closeList();
        });
        child<QPushButton>(c, "btnSetExpense")->click();
        // Cancel in the basis dialog keeps the held basis.
        QTimer::singleShot(0, [] {
            auto* basis = dynamic_cast<assets::dlgFADeprFormula*>(QApplication::activeModalWidget());
            ASSERT_TRUE(basis);
            basis->option(3)->setChecked(true);
            basis->reject();
        });
        child<QPushButton>(c, "btnFormula")->click();
        // Option 3 was ticked before the dialog was rejected, and the card still reads 2, so the
        // tick did not reach it.
        EXPECT_EQ(c.readCard().formularyType, 2);
        // A failing write: the error is shown, nothing is stored, the card stays.
        ASSERT_TRUE(db->exec("CREATE TRIGGER fail_expense BEFORE INSERT ON FABalExpense BEGIN "
                             "SELECT RAISE(ABORT, 'disk full'); END")
                        .ok());
        // Cleared so that the count of one box below covers the write error alone, not the earlier
        // refusal.
        ui.clearRecords();
        child<QPushButton>(c, "btnOK")->click();
        EXPECT_FALSE(c.saved());
        EXPECT_EQ(ui.boxes().size(), 1u) << ui.prompts().join("|").toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM FACard"), 0);
        ASSERT_TRUE(db->exec("DROP TRIGGER fail_expense").ok());
        // With the trigger gone, the same card is saved without retyping, so the failed attempt
        // left its entries in place.
        child<QPushButton>(c, "btnOK")->click();
        EXPECT_TRUE(c.saved()) << ui.prompts().join("|").toStdString();
        child<QPushButton>(c, "btnCancel")->click();
    });
    // Must be queued before the command runs, as the question comes up during the first click on
    // btnOK, inside runChildCommand.
    ui.answer(common::MsgResult::Yes);  // a life of 0 periods: asked first
    w.runChildCommand(QString::fromLatin1(common::ChildCommand::Add));
    EXPECT_EQ(message, u("请输入预计使用期间。"));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(focus, "txtLife");
    // One row at 100 percent: the account typed on the card went through the list unchanged, and
    // the failed write added no second row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FABalExpense WHERE FExpenseAcctID = '5591' AND FRate = 100"), 1);
}

}  // namespace
}  // namespace qb::opening
