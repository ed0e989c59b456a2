/*
 * Opens the account, item and currency pickers, the helper-code popup, the coded combos and the
 * find wizard on a small fixture set, and checks what they show and return. A picker call blocks
 * in a modal loop, so a test first queues its script with WhenShown; the script runs inside that
 * loop, checks the window and clicks a button, and the call then returns the choice. The session
 * settings and the current database are process-wide state: SetUp installs them before the pickers
 * are registered, and TearDown puts the session back. Later tests inject read failures, or build
 * the windows directly without a modal loop.
 */
#include "basedata/WizFind.h"
#include "basedata/dlgListAcct.h"
#include "basedata/dlgListAcctByHelperCode.h"
#include "basedata/dlgListCy.h"
#include "basedata/dlgListObj.h"
#include "basedata/lookup_lists.h"

#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "common/pickers.h"
#include "db/current_db.h"
#include "db/lookups.h"
#include "tests/db/calendar_fixture_sets.h"
#include "tests/support/scripted_ui.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qb::basedata {
namespace {

using namespace qb::test;

// Runs `act` on the first visible top-level window of type W once the event
// loop of a modal dialog turns.
template <typename W, typename F>
void WhenShown(F act) {
    // The timer fires when an event loop next runs, so it has to be queued before the call that
    // opens the dialog; queued after it, the script would wait for a dialog nobody closes. `act`
    // is copied into the lambda because WhenShown has returned by the time it runs.
    QTimer::singleShot(0, [act] {
        // Hidden windows are in this list too, so the type alone isn't enough to find the open
        // dialog.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<W*>(w); d && d->isVisible()) {
                act(*d);
                return;
            }
        // Records the failure but closes nothing: a modal window of some other type stays open.
        ADD_FAILURE() << "no window shown";
    });
}

// Accounts, item classes, items and currencies chosen so that each picker has something to leave
// out: class 0, the "*" rows, a parent item and an account without a helper code.
class ListWindows : public testing::Test {
protected:
    void SetUp() override {
        // The session is a global that other tests share, so the whole of it is kept here and
        // written back in TearDown.
        saved = common::CurrentSession;
        common::CurrentSession.codeLevels = 3;
        // These are lengths of whole codes, not widths of single levels: "102" has 3 characters
        // and its child "10201" has 5.
        common::CurrentSession.codeLengths = {3, 5, 7, 0, 0, 0};
        common::CurrentSession.baseCurrency = "RMB";
        db = MakeFixtureSet();
        // A fatal failure here ends SetUp, so the lines below can dereference db.
        ASSERT_TRUE(db);
        AddAccount(*db, "101", QStringLiteral("现金"), "XJ");
        AddAccount(*db, "102", QStringLiteral("银行存款"), "YHCK");
        AddAccount(*db, "10201", QStringLiteral("工商银行"), "YHGS");
        // No helper code on this one, so the search for "yh" finds two of the three bank accounts.
        AddAccount(*db, "10202", QStringLiteral("建设银行"));
        AddClass(*db, 0, QStringLiteral("无"));
        AddClass(*db, 1, QStringLiteral("客户"));
        AddClass(*db, 2, QStringLiteral("部门"));
        // The "*" row is left out of the item window's list but appears in FillItemList with the
        // flags used further down.
        AddItem(*db, 1, "*", QStringLiteral("客户小计"), false, false, 0);
        // The `false` makes "01" a parent; "0101" below it takes the default and can be chosen as
        // a detail.
        AddItem(*db, 1, "01", QStringLiteral("华北"), false);
        AddItem(*db, 1, "0101", QStringLiteral("北方公司"));
        AddItem(*db, 2, "D1", QStringLiteral("财务部"));
        AddCurrency(*db, "*", QStringLiteral("所有"));
        AddCurrency(*db, "USD", QStringLiteral("美元"));
        AddCurrency(*db, "RMB", QStringLiteral("人民币"));
        current = std::make_unique<db::ScopedCurrentDb>(db.get());
        RegisterBaseDataPickers();
    }
    void TearDown() override {
        // The windows go first, while the set is still current and open. db itself is destroyed
        // with the fixture, after TearDown has ended.
        db::ReleasePickerWindows();
        current.reset();
        common::CurrentSession = saved;
    }
    common::AppSession saved;
    std::unique_ptr<Db> db;
    // Built on db.get() and declared after db, so it would also be destroyed before it if TearDown
    // had not reset it.
    std::unique_ptr<db::ScopedCurrentDb> current;
};

TEST_F(ListWindows, AccountPickerShowsTheTreeAndReturnsTheChosenNode) {
    WhenShown<dlgListAcct>([](dlgListAcct& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("会计科目"));
        EXPECT_EQ(d.selectedNodeTag(), "10201");  // opened on the first detail of 102
        // Top-level item 0 is 101 and item 1 is 102, whose children are 10201 and 10202; child(1)
        // is therefore the 10202 expected below.
        QTreeWidgetItem* bank = d.lstAcct()->topLevelItem(1);
        ASSERT_EQ(bank->childCount(), 2);
        d.lstAcct()->setCurrentItem(bank->child(1));
        d.btnOK()->click();
    });
    // `code` goes in as the place to open on and comes back as the pick. 102 is a parent and a
    // detail is wanted, so the window starts on 10201 instead.
    QString code = "102";
    bool detail = true;
    EXPECT_TRUE(db::PickAccount(*db, code, detail));
    EXPECT_EQ(code, "10202");

    // One WhenShown serves one dialog, so the second picker call needs its own script.
    WhenShown<dlgListAcct>([](dlgListAcct& d) {
        EXPECT_EQ(d.selectedNodeTag(), "10201");  // by its helper code
        d.btnCancel()->click();
    });
    code = "YHGS";
    detail = false;
    // Cancel is reported as false; the window had still found 10201 from the text "YHGS", which is
    // no account code.
    EXPECT_FALSE(db::PickAccount(*db, code, detail));
}

TEST_F(ListWindows, ItemListOpensOnTheClassAndRefusesParentsWhenDetailIsNeeded) {
    WhenShown<dlgListObj>([](dlgListObj& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("核算项目"));
        EXPECT_EQ(d.tabs()->count(), 2);  // class 0 has no tab
        EXPECT_EQ(d.currClassID(), 1);
        EXPECT_EQ(d.btnOK()->text(), QStringLiteral("确定"));
        ASSERT_EQ(d.lstObj()->count(), 2);  // "*" is never listed
        EXPECT_FALSE(d.btnOK()->isEnabled());  // standing on "01", a parent
        // Row 1 is "0101", a detail, so the OK button becomes available; a click on the disabled
        // button would have left the dialog open.
        d.lstObj()->setCurrentRow(1);
        EXPECT_TRUE(d.btnOK()->isEnabled());
        d.btnOK()->click();
    });
    QString code = "01";
    bool detail = true;
    EXPECT_TRUE(db::PickItemOfClass(*db, 1, code, detail));
    EXPECT_EQ(code, "0101");

    WhenShown<dlgListObj>([](dlgListObj& d) {
        EXPECT_EQ(d.currClassID(), 2);
        d.lstObj()->setCurrentRow(0);
        d.btnOK()->click();
    });
    // With no starting code and no detail required, the class argument alone decides the tab:
    // class 2, whose one item is D1.
    code.clear();
    detail = false;
    EXPECT_TRUE(db::PickItemOfClass(*db, 2, code, detail));
    EXPECT_EQ(code, "D1");
}

TEST_F(ListWindows, CurrencyPickerSelectsTheRowOfTheCodeAndReturnsIt) {
    WhenShown<dlgListCy>([](dlgListCy& d) {
        // Three currencies were added, but the "*" one is not a row of the picker.
        EXPECT_EQ(d.rowCount(), 2);
        EXPECT_EQ(d.selectedFirstColumn(), "USD");
        // Row 0 is RMB although USD was added first, so the pick differs from the row the window
        // opened on.
        d.setSelectedRow(0);
        d.btnOK()->click();
    });
    // Lower case on purpose: the row of the code is found whatever the case, and the result comes
    // back as stored.
    QString code = "usd";
    EXPECT_TRUE(common::PickCurrency(code));
    EXPECT_EQ(code, "RMB");
}

TEST_F(ListWindows, HelperCodeListShowsAccountsWhoseHelperCodeBeginsWithTheTypedText) {
    dlgListAcctByHelperCode popup(*db);
    // The popup takes its search text from this global when refresh() runs, so it has to be set
    // first. "yh" matches YHCK (102) and YHGS (10201), but not XJ.
    db::AccountPickerTypedText = "yh";
    popup.refresh();
    ASSERT_EQ(popup.lstAcct()->count(), 2);
    EXPECT_EQ(popup.selectedCode(), "102");
    // As a LIKE wildcard "%" would match every helper code; no rows means it is looked up as plain
    // text.
    db::AccountPickerTypedText = "%";
    popup.refresh();
    EXPECT_EQ(popup.lstAcct()->count(), 0);
}

TEST_F(ListWindows, CombosUseTheCodedLayouts) {
    QComboBox currencies;
    FillCurrencyCombo(&currencies, *db, true, true);
    // Four entries although the fixture has two real currencies; entry 2 bears a name that no
    // fixture currency has.
    ASSERT_EQ(currencies.count(), 4);
    EXPECT_EQ(currencies.currentIndex(), 0);
    EXPECT_EQ(common::ComboItemCode(&currencies, 0), "RMB");
    EXPECT_EQ(common::ComboItemName(&currencies, 0), QStringLiteral("人民币"));
    EXPECT_EQ(common::GetComboItemData(&currencies, 1), 1);
    EXPECT_EQ(common::ComboItemName(&currencies, 2), QStringLiteral("(综合本位币)"));
    EXPECT_EQ(common::GetComboItemData(&currencies, 3), 3);

    QListWidget items;
    FillItemList(&items, *db, 1, true, false, false, false);
    // "*", "01" and "0101": with these flags the subtotal row and the parent are both listed.
    ASSERT_EQ(items.count(), 3);
    EXPECT_EQ(common::ListItemKey(&items, 0), "*");
    EXPECT_EQ(common::ListItemKey(&items, 2), "0101");

    QComboBox classes;
    // The combo selects the class named by its Tag property, so the property is set before the
    // fill. Class 0 is left out, which leaves two entries.
    classes.setProperty("Tag", QStringLiteral("部门"));
    FillAllItemClassesCombo(&classes, *db, false);
    ASSERT_EQ(classes.count(), 2);
    EXPECT_EQ(classes.currentData().toInt(), 2);
}

// A read that fails half-way (another workstation's lock outlasting the
// retries) shows its error and an empty list, never a list cut short.
TEST_F(ListWindows, AFailedReadShowsTheErrorInsteadOfAShortList) {
    // Captures message boxes, so that a read error is recorded instead of waiting for a click.
    ScriptedUi ui;
    ScopedUi scoped(ui);
    const QString failed = QString::fromUtf8(db::kListReadFailedText);
    // Each function opens its window or fills its list anew, so the count comes from a fresh read.
    // The temporary windows live until the end of the return expression, long enough to be
    // counted.
    struct Case {
        const char* name;
        std::function<int()> openAndCount;  // rows the window shows
    };
    const Case cases[] = {
        {"accounts", [&] { return dlgListAcct(*db).lstAcct()->topLevelItemCount(); }},
        {"currencies", [&] { return dlgListCy(*db).rowCount(); }},
        {"item_classes", [&] { return dlgListObj(*db).tabs()->count(); }},
        {"helper_codes",
         [&] {
             dlgListAcctByHelperCode popup(*db);
             db::AccountPickerTypedText = "yh";
             popup.refresh();
             return popup.lstAcct()->count();
         }},
        {"item_combo",
         [&] {
             QListWidget items;
             FillItemList(&items, *db, 1, true, false, false, false);
             return items.count();
         }},
        {"currency_combo",
         [&] {
             QComboBox currencies;
             FillCurrencyCombo(&currencies, *db, true, true);
             return currencies.count();
         }},
    };
    for (const Case& c : cases) {
        // Earlier cases have left their boxes behind; without this the count of one box below
        // would fail from the second case on.
        ui.clearRecords();
        db->injectFailure(SQLITE_BUSY, 2);  // the first row arrives, the next step fails
        EXPECT_EQ(c.openAndCount(), 0) << c.name;
        ASSERT_EQ(ui.boxes().size(), 1u) << c.name;
        EXPECT_EQ(ui.lastBox().prompt, failed) << c.name;
        // With the failure lifted the same window has rows, which proves that the zero above came
        // from the failed read and not from an empty table.
        db->injectFailure(0);
        EXPECT_GT(c.openAndCount(), 0) << c.name;
    }

    // The items of the class a tab shows.
    ui.clearRecords();
    dlgListObj items(*db);
    ASSERT_EQ(items.lstObj()->count(), 2);
    // Injected after the window is built, so the first tab's read succeeds and the one started by
    // the tab change fails.
    db->injectFailure(SQLITE_BUSY, 2);
    items.tabs()->setCurrentIndex(1);  // the department's one item, then the failed step
    db->injectFailure(0);
    EXPECT_EQ(items.lstObj()->count(), 0);
    EXPECT_EQ(ui.boxes().size(), 1u);
    // Returning to the first tab reads its items again; the earlier failure leaves nothing behind.
    items.tabs()->setCurrentIndex(0);
    EXPECT_EQ(items.lstObj()->count(), 2);
}

TEST_F(ListWindows, MultiClassAccountIsTheBaseDataRoutine) {
    ASSERT_TRUE(db->exec(QStringLiteral("UPDATE GLAcct SET FMutiCls = 1 WHERE FAcctID = '102'")).ok());
    // A set flag comes back as -1, although the column holds 1; an account that does not exist
    // gives 0.
    EXPECT_EQ(IsMultiClassAccount(*db, "102"), -1);
    EXPECT_EQ(IsMultiClassAccount(*db, "999"), 0);
}

TEST_F(ListWindows, WizardButtonFiltersTheListWithTheWizardsCondition) {
    AddItem(*db, 1, "0102", QStringLiteral("O'Brien & Co"));
    AddItem(*db, 1, "0103", QStringLiteral("南方公司"));
    dlgListObj list(*db);
    list.setClassID(1);
    ASSERT_EQ(list.lstObj()->count(), 4);
    // Queues the answers for one wizard run: a contains row joined by OR to an equals row. `value`
    // and `cancel` are copied because the wizard opens after this lambda has returned.
    const auto scriptWizard = [](const QString& value, bool cancel) {
        WhenShown<WizFind>([value, cancel](WizFind& w) {
            w.lstAvailable()->setCurrentRow(1);  // 名称
            w.btnAdd()->click();
            w.btnNext()->click();
            w.lstFilterFields()->setCurrentRow(0);
            w.lstCompare(0)->setCurrentIndex(10);  // 含有
            w.lstValue(0)->setEditText(value);
            // The join on row 0 is what ties it to row 1, so it is chosen before row 1 is filled
            // in.
            w.optOr(0)->click();
            w.lstCompare(1)->setCurrentIndex(0);  // 等于
            w.lstValue(1)->setEditText(QStringLiteral("南方公司"));
            (cancel ? w.btnCancel() : w.btnNext())->click();
        });
    };
    scriptWizard(QStringLiteral("'Brien"), false);
    list.btnFind()->click();
    // The filter text shows the quote just as typed. Put into a statement it would not parse, yet
    // the rows below are found, because the list does not run this text.
    EXPECT_EQ(list.filterText(),
              QStringLiteral("(a.FObjName like '*'Brien*' OR a.FObjName='南方公司')"));
    ASSERT_EQ(list.lstObj()->count(), 2);  // OR kept inside its brackets: still class 1 only
    EXPECT_TRUE(list.lstObj()->item(0)->text().startsWith("0102"));
    EXPECT_TRUE(list.lstObj()->item(1)->text().startsWith("0103"));

    // Had this run been accepted, 01, 0101 and 0103 would match, three rows instead of the two
    // that stay.
    scriptWizard(QStringLiteral("北"), true);  // cancelled: the list stays as it was
    list.btnFind()->click();
    EXPECT_EQ(list.lstObj()->count(), 2);

    list.setClassID(2);  // another class drops the filter
    list.setClassID(1);
    EXPECT_EQ(list.lstObj()->count(), 4);
    EXPECT_EQ(list.filterText(), QString());
}

}  // namespace
}  // namespace qb::basedata
