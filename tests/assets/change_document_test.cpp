// The fixed-asset change document: its record and batch, the readers of
// cards, balances and stored documents, the window's openings, pages,
// batch operations, code entry, splits and depreciation preview.
#include "tests/assets/asset_fixture.h"

#include "admin/admin_globals.h"
#include "assets/changedoc/change_check.h"
#include "assets/changedoc/change_load.h"
#include "assets/changedoc/change_preview.h"
#include "assets/changedoc/dlgFAVch.h"
#include "assets/code_tables.h"
#include "db/glpref.h"
#include "assets/dlgFACodeLists.h"
#include "basedata/currency_maintenance.h"
#include "basedata/item_maintenance.h"
#include "assets/dlgFASplits.h"
#include "assets/dlgFAExtra.h"
#include "common/app_session.h"
#include "common/coded_list_widgets.h"
#include "db/calendar.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::assets {
namespace {

using test::u;
using test::m;

// Fixture for tests that drive the change window and its loaders against a real database. The
// window takes its mode, type and document key from globals, not constructor arguments, so the
// fixture writes them in open() and resets them in TearDown(). The master data made here (two
// change methods, one category) is referred to by the ids the saves return, since tests find combo
// entries and compare stored records by those ids.
class ChangeDocs : public test::AssetFixture {
protected:
    // The base fixture must run first because it supplies the database used below. A fatal
    // assertion inside it only returns from that function, so HasFatalFailure() is asked
    // explicitly; otherwise the saves here would run on a half-built fixture.
    void SetUp() override {
        AssetFixture::SetUp();
        if (HasFatalFailure())
            return;
        addChartAccount("1601", u("固定资产"), 0);
        setPref("FAssetAc", "1601");
        setPref("FDeprAc", "1698");
        // The third argument separates the two kinds: 0 for the purchase, an addition, and 1 for
        // the sale, a reduction. Both ok() and the saved flag are checked because they are
        // separate results, and the id is useful only when the method was stored.
        auto add = SaveChangeMethod(*db, 0, 0, u("购入"), "5592", QString(), u("购入固定资产"));
        ASSERT_TRUE(add.ok() && add->saved);
        addMethod = add->id;
        auto red = SaveChangeMethod(*db, 0, 1, u("出售"), "5592", QString(), u("出售固定资产"));
        ASSERT_TRUE(red.ok() && red->saved);
        reduceMethod = red->id;
        // The last argument is the salvage percentage that later tests rely on: an original value
        // of 8000 gives a salvage of 400 when this category is chosen. Changing the 5 breaks those
        // expectations.
        auto cat = SaveCategory(*db, 0, u("机器"), 1, 5);
        ASSERT_TRUE(cat.ok() && cat->saved);
        category = cat->id;
        // The session flag uses -1 for on and 0 for off. It is global and changes the number of
        // tabs in the Drift variant, so it gets a known value before each test and again in
        // TearDown().
        common::CurrentSession.depreciationOn = -1;
        // Stored rows and document keys both use this period. A row written under another period
        // would not be found by the key that open() passes on.
        period = currentPeriod();
        // Drops whatever messages the set-up recorded, so a test that counts boxes starts from
        // zero.
        ui.clearRecords();
    }
    // These globals outlive the fixture object. Without the reset, a test that ended early, before
    // reject() cleared the key, would hand its document to the next test's window.
    void TearDown() override {
        voucher::FAChangeMode = 0;
        FAChangeType = 0;
        FAChangeToOpen = FAChangeKey{};
        common::CurrentSession.depreciationOn = -1;
        AssetFixture::TearDown();
    }

    // Opens the window by the contract, as the change journal does.
    std::unique_ptr<dlgFAVch> open(int mode, int type, bool drift = false, FAChangeKey key = {}) {
        // The globals have to be set before activate(), which does the loading. The mode argument
        // overwrites key.mode, so the two cannot disagree, while the type is left alone: key.type
        // may differ from the type argument, and for a stored document the rows decide. The caller
        // owns the window.
        voucher::FAChangeMode = std::int16_t(mode);
        FAChangeType = type;
        key.mode = mode;
        FAChangeToOpen = key;
        auto w = std::make_unique<dlgFAVch>(*db, drift);
        w->activate();
        return w;
    }

    // A stored document's rows: one FAVch row per asset, as an older build
    // stored them (a fixed preparer, no splits) for the loads to read.
    void storeRow(int type, int number, const QString& asset, const char* org = "0", const char* accum = "0") {
        // Writes straight to the table, past the save checks, so a test can store states the
        // window might refuse. Life, salvage and quantity are 0, and the method id follows the
        // type: 10 takes the reduction method, the others the addition method. Rows with the same
        // type and number form one document with several assets.
        auto r = db->exec("INSERT INTO FAVch (FPeriod, FType, FTypeNum, FAssetID, FOrgVal, FAccumDepr, FLife, FGroup, "
                          "FNum, FSalVage, FDeprMethod, FAdjType, FGroupID, FStatus, FPosted, fDate, FAlterID, "
                          "FPreparer) VALUES (?, ?, ?, ?, ?, ?, 0, '', 0, 0, 1, 1, 2, 1, 0, ?, ?, ?)",
                          {period, type, number, asset, m(org), m(accum), QDate(2024, 1, 20),
                           type == 10 ? reduceMethod : addMethod, u("制单人")});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }

    // Looks a control up by its object name, so renaming a control in the form breaks the tests
    // that use it. The check is not fatal: a missing control is reported by name, but null is
    // still returned, and a caller that dereferences it at once will crash after the report.
    template <class W>
    static W* child(QWidget* w, const char* name) {
        auto* c = w->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QStringList tabs(dlgFAVch& w) {
        QStringList t;
        for (int i = 0; i < w.pages()->count(); ++i)
            t << w.pages()->tabText(i);
        return t;
    }

    int addMethod = 0, reduceMethod = 0, category = 0, period = 1;
};

// ---- openings ------------------------------------------------------------------------

TEST_F(ChangeDocs, ModesAndTypesDecideTabsCaptionsAndButtons) {
    // One card and one stored addition, number 1, serve the whole table: the modes that open an
    // existing document (2, 3 and 4) find it through the key, while the rows with mode 1 start a
    // new document.
    test::AssetPlan plan;
    plan.id = "A1";
    addAsset(plan);
    enableSet();
    storeRow(0, 1, "A1", "12000");
    // Mode 1 is new, 2 modify, 3 view and 4 audit; type 0 is an addition, 10 a reduction and 2 an
    // other change. An other change has six tabs against three, and the Drift variant loses one of
    // them when depreciation is off, hence the single 5.
    struct Case {
        int mode, type;
        bool drift, depreciationOn;
        int tabCount;
        QString caption;
    };
    const Case cases[] = {
        {1, 0, false, true, 3, u("固定资产增加")},     {1, 10, false, true, 3, u("固定资产减少")},
        {1, 2, false, true, 6, u("固定资产其他变动")}, {1, 2, true, true, 6, u("固定资产其他变动")},
        {1, 2, true, false, 5, u("固定资产其他变动")}, {3, 0, false, true, 3, u("固定资产查看")},
        {4, 0, true, true, 3, u("固定资产查看")},      {2, 0, false, true, 3, u("固定资产修改")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 type %2 drift %3").arg(c.mode).arg(c.type).arg(c.drift).toStdString());
        // Must be set before the window opens, because the tabs are counted right after opening.
        common::CurrentSession.depreciationOn = c.depreciationOn ? -1 : 0;
        auto w = open(c.mode, c.type, c.drift, {c.mode, period, 0, 1});
        EXPECT_EQ(w->pages()->count(), c.tabCount);
        EXPECT_EQ(w->windowTitle(), c.caption);
        const QStringList t = tabs(*w);
        // The extra tabs of an other change come after these three, so the first three titles are
        // compared for every case, whatever the tab count.
        EXPECT_EQ(t.mid(0, 3), (QStringList{u("基本信息"), u("折旧信息1"), u("折旧信息2")}));
        // The impairment controls belong to the Drift variant.
        EXPECT_EQ(!child<QLineEdit>(w.get(), "txtDevalueAcct")->isHidden(), c.drift);
        // isHidden() tells whether the control itself was hidden explicitly. isVisible() would not
        // do here, since the window is never shown and it would be false for both variants.
        EXPECT_EQ(!child<QWidget>(w.get(), "Frame9")->isHidden(), c.drift);
        auto* cancel = child<QPushButton>(w.get(), "btnCancel");
        auto* ok = child<QPushButton>(w.get(), "btnOK");
        EXPECT_EQ(cancel->text(), c.mode >= 3 ? u("关闭") : u("取消"));
        if (c.mode == 4) {
            EXPECT_EQ(ok->text(), u("审核"));
        }
        // The text boxes become read-only, while the combo box and the button are disabled
        // outright. Viewing and auditing share this rule, although the OK button is captioned for
        // auditing only in mode 4.
        if (c.mode >= 3) {
            EXPECT_TRUE(child<QLineEdit>(w.get(), "txtAssetID")->isReadOnly());
            EXPECT_TRUE(child<QLineEdit>(w.get(), "txtDate")->isReadOnly());
            EXPECT_FALSE(child<QComboBox>(w.get(), "lstGroup")->isEnabled());
            EXPECT_FALSE(child<QPushButton>(w.get(), "btnAdd")->isEnabled());
        }
        // Closing the window must leave nothing behind for the next opening. The two modes are
        // reset to different values: the global mode goes to 0, the key's mode to 1 with period,
        // type and number 0, which is the key of a new document. The next turn of the loop depends
        // on this.
        w->reject();
        EXPECT_EQ(voucher::FAChangeMode, 0);
        EXPECT_EQ(FAChangeToOpen.mode, 1);
        EXPECT_EQ(FAChangeToOpen.FPeriod, 0);
        EXPECT_EQ(FAChangeToOpen.type, 0);
        EXPECT_EQ(FAChangeToOpen.number, 0);
    }
}

TEST_F(ChangeDocs, AStoredDocumentOpensOnItsFirstAssetOnce) {
    // The rows are stored in the order C3, A1, B2 so that the sorted list A1, B2, C3 below proves
    // the ordering comes from the load and not from the insertion.
    for (const char* id : {"C3", "A1", "B2"}) {
        test::AssetPlan plan;
        plan.id = QString::fromLatin1(id);
        addAsset(plan);
        storeRow(10, 4, plan.id);
    }
    for (int mode : {2, 3}) {
        auto w = open(mode, 0, false, {mode, period, 10, 4});
        // open() was given type 0 while the key and the rows say 10, so a window that trusted the
        // global type would report 0 here.
        EXPECT_EQ(w->kind().type, 10);  // the type comes from the rows
        auto* list = child<QComboBox>(w.get(), "lstAssetID");
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->itemText(0), "A1");
        EXPECT_EQ(list->itemText(1), "B2");
        EXPECT_EQ(list->itemText(2), "C3");
        EXPECT_EQ(child<QLineEdit>(w.get(), "txtAssetID")->text(), "A1");
        EXPECT_EQ(child<QPushButton>(w.get(), "btnDelete")->isEnabled(), mode == 2);
        EXPECT_EQ(child<QLabel>(w.get(), "lblPreparer")->text(), u("制单人"));
        // A later activation reloads nothing.
        child<QLineEdit>(w.get(), "txtAssetName")->setText(u("改过"));
        // Window activation can happen many times during editing. The retyped name works as a
        // marker: a second load would either restore the stored name or append the three assets
        // again and make the count 6.
        w->activate();
        EXPECT_EQ(w->batch().count(), 3);
        EXPECT_EQ(child<QLineEdit>(w.get(), "txtAssetName")->text(), u("改过"));
        w->reject();
    }
    // A document that is gone leaves an empty new addition.
    auto w = open(2, 10, false, {2, period, 10, 99});
    // Number 99 does not exist, so the window gives up both the requested mode 2 and type 10. The
    // batch is then empty, unlike that of an ordinary new addition, which begins with one blank
    // record.
    EXPECT_EQ(w->kind().mode, 1);
    EXPECT_EQ(w->kind().type, 0);
    EXPECT_TRUE(w->batch().empty());
}

// ---- the batch --------------------------------------------------------------------------

TEST_F(ChangeDocs, TheBatchCopiesSplitsButNotFiguresAndKeepsItsEntriesTogether) {
    auto w = open(1, 0);
    ASSERT_EQ(w->batch().count(), 1);
    // This is a reference into the batch's list, so it is read only before addAsset() makes the
    // list grow.
    const AssetChangeRecord& first = w->batch().records[0];
    EXPECT_FALSE(first.FMoreDept);
    EXPECT_EQ(first.expense.rate, 100);
    EXPECT_EQ(first.FAlterID, 0);
    // The first asset: several departments, an expense account, a category.
    child<QLineEdit>(w.get(), "txtAssetID")->setText("N1");
    child<QComboBox>(w.get(), "lstGroup")->setCurrentIndex(0);
    child<QLineEdit>(w.get(), "txtLife")->setText("36");
    child<QLineEdit>(w.get(), "txtExpenseAcctID")->setText("5591");
    child<QRadioButton>(w.get(), "optMoreDept")->setChecked(true);
    auto* alter = child<QComboBox>(w.get(), "lstAlter");
    alter->setCurrentIndex(alter->findData(addMethod));
    int validations = 0;
    // Replaces the window's check of the asset on show with a counter that accepts everything. The
    // test can then see when a check is asked for, and the incomplete records typed here do not
    // block the moves between assets.
    w->validateShown = [&] {
        ++validations;
        return true;
    };
    // Adding an asset first validates and stores the one on show, then appends a new record and
    // shows it. That is why one validation is counted.
    w->addAsset();
    EXPECT_EQ(validations, 1);
    ASSERT_EQ(w->batch().count(), 2);
    const AssetChangeRecord& second = w->batch().records[1];
    // What carries over is what a batch usually shares: the split into departments, the expense
    // account and the change method. What belongs to a single asset starts afresh: no category
    // (-1), life 0 although 36 was typed, method 1 and an empty code.
    EXPECT_TRUE(second.FMoreDept);
    EXPECT_EQ(second.expense.account, "5591");
    EXPECT_EQ(second.FAlterID, addMethod);
    EXPECT_EQ(second.FGroupID, -1);
    EXPECT_EQ(second.FLife, 0);
    EXPECT_EQ(second.FDeprMethod, 1);
    EXPECT_EQ(child<QLineEdit>(w.get(), "txtAssetID")->text(), QString());
    EXPECT_TRUE(child<QRadioButton>(w.get(), "optMoreDept")->isChecked());
    child<QLineEdit>(w.get(), "txtAssetID")->setText("N2");
    w->addAsset();
    child<QLineEdit>(w.get(), "txtAssetID")->setText("N3");
    // Clicking the asset shown validates nothing.
    validations = 0;
    // After the second addAsset() the third asset, index 2, is already on show, so this call is a
    // move to itself. The move to index 1 really leaves N3 and therefore validates it once.
    w->switchAsset(2);
    EXPECT_EQ(validations, 0);
    w->switchAsset(1);
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(child<QLineEdit>(w.get(), "txtAssetID")->text(), "N2");
    // With N2 at index 1 removed, N3 slides into its place and is shown; records, code list and
    // form must agree on that. Deleting N3, by then the last entry, falls back to N1, and the
    // third call changes nothing because a batch in the window keeps at least one asset.
    w->deleteAsset();
    ASSERT_EQ(w->batch().count(), 2);
    EXPECT_EQ(w->batch().records[1].FAssetID, "N3");
    EXPECT_EQ(child<QComboBox>(w.get(), "lstAssetID")->itemText(1), "N3");
    EXPECT_EQ(child<QLineEdit>(w.get(), "txtAssetID")->text(), "N3");
    w->deleteAsset();
    w->deleteAsset();  // the last one stays
    EXPECT_EQ(w->batch().count(), 1);
    EXPECT_EQ(child<QLineEdit>(w.get(), "txtAssetID")->text(), "N1");
}

TEST_F(ChangeDocs, HelpTopicsFollowTheTypeThePageAndTheCaption) {
    struct Case {
        int type;
        bool drift;
        const char *topic, *word;
    };
    // The type alone picks the topic number and the variant picks the word: type 0 gives 9010 in
    // both variants, but Add in one and FAadd in the other. The words are compared letter by
    // letter, so the odd capitals are part of the expectation.
    for (const Case& c : {Case{0, false, "9010", "Add"}, Case{10, false, "9012", "Reduce"},
                          Case{2, false, "9014", "ALter"}, Case{2, true, "9014", "FAOther"},
                          Case{0, true, "9010", "FAadd"}}) {
        SCOPED_TRACE(c.topic);
        auto w = open(1, c.type, c.drift);
        EXPECT_EQ(w->property("qbHelpTopic").toString(), c.topic);
        EXPECT_EQ(w->property("qbHelpSuffix").toString(), c.word);
        // An other change also switches the topic with the page, so selecting a page must refresh
        // the property. Pages 5 and 3 exist only because an other change has the extra tabs.
        if (c.type == 2) {
            w->selectPage(5);
            EXPECT_EQ(w->property("qbHelpTopic").toString(), "90141");
            w->selectPage(3);
            EXPECT_EQ(w->property("qbHelpTopic").toString(), "90102");
        }
    }
}

TEST_F(ChangeDocs, TheAccessoriesButtonIsLoggedAroundItsDialog) {
    auto w = open(1, 0);
    QStringList seen;
    // The click below blocks in the dialog's own event loop, so the timer has to be armed first;
    // it fires inside that loop. The log state is 1 while the dialog is open and 3 once it has
    // closed. If no dialog appears, the list stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto* d = dynamic_cast<dlgFAExtra*>(QApplication::activeModalWidget())) {
            seen << QString::number(lastLogState("H003014"));
            d->reject();
        }
    });
    child<QPushButton>(w.get(), "btnExtra")->click();
    EXPECT_EQ(seen, QStringList{"1"});
    EXPECT_EQ(lastLogState("H003014"), 3);
}

// Needs no database or window. The batch keeps records, original codes and loaded copies in
// parallel lists, and removing an entry must remove the same index from each. A list left behind
// would pair asset C with B0, or with the copy whose value is 1.
TEST(ChangeBatch, DeletingAMiddleAssetKeepsLaterCodesRecordsAndCopiesTogether) {
    ChangeBatch b;
    for (const char* id : {"A", "B", "C"}) {
        AssetChangeRecord r;
        r.FAssetID = QString::fromLatin1(id);
        // Only C gets the value 3, so a loaded copy that stayed with the wrong asset shows up in
        // the amount.
        r.FOrgVal = m(id[0] == 'C' ? "3" : "1");
        b.addLoaded(r, QString::fromLatin1(id) + "0");
    }
    // Current points at B. After the removal the index is still 1 and now means C, the asset that
    // followed.
    b.current = 1;
    b.removeCurrent();
    ASSERT_EQ(b.count(), 2);
    EXPECT_EQ(b.records[1].FAssetID, "C");
    EXPECT_EQ(b.originalIds[1], "C0");
    ASSERT_TRUE(b.loaded[1].has_value());
    EXPECT_EQ(b.loaded[1]->FOrgVal, m("3"));
    EXPECT_EQ(b.current, 1);
}

// ---- loading ----------------------------------------------------------------------------

TEST_F(ChangeDocs, AReductionStartsFromThisPeriodsDepreciationAndTheOtherChanges) {
    // The base case is straight line: 12000 over 60 periods is 200 a period, with 2000 accumulated
    // so far. The other two plans are copies that change only what they test, so a different
    // result can be put down to that difference.
    test::AssetPlan straight;
    straight.id = "S1";
    straight.cost = "12000";
    straight.life = 60;
    straight.periods = 10;
    straight.accum = "2000";
    straight.departments = {{"01", 60}, {"02", 40}};
    addAsset(straight);
    test::AssetPlan work = straight;
    work.id = "W1";
    // Under method 2 the life is a total workload, not a number of periods. With no work recorded
    // in this period, nothing is added to the accumulated 2000.
    work.method = 2;
    work.life = 1000;
    work.departments = {{"01", 100}};
    addAsset(work);
    test::AssetPlan idle = straight;
    idle.id = "I1";
    // With post at 0 the asset is not depreciated this period, so its reduction starts from the
    // stored 2000 instead of 2200.
    idle.post = 0;
    addAsset(idle);
    enableSet();
    const ChangeContext ctx = ReadChangeContext(*db, false, true);
    // The kind is mode and type: a new document (1) that is a reduction (10).
    const ChangeKind reduction{1, 10};
    AssetChangeRecord r;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, reduction, period, "S1", r));
    EXPECT_EQ(r.FAccumDepr, m("2200"));  // 2000 + 12000 / 60
    EXPECT_TRUE(r.FMoreDept);
    ASSERT_EQ(r.depts.size(), 2u);
    EXPECT_EQ(r.depts[1].rate, 40);
    AssetChangeRecord w;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, reduction, period, "W1", w));
    EXPECT_EQ(w.FAccumDepr, m("2000"));  // no workload this period
    EXPECT_FALSE(w.FMoreDept);
    // With a single department at 100 percent the reader fills the one-department field and leaves
    // the many-departments flag off; the 60/40 asset above takes the other path and yields rows.
    EXPECT_EQ(w.FDeptObjID, "01");
    AssetChangeRecord i;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, reduction, period, "I1", i));
    EXPECT_EQ(i.FAccumDepr, m("2000"));
    // An other change of the period raises the reduction's figures.
    storeRow(2, 1, "S1", "500", "100");
    AssetChangeRecord again;
    ASSERT_TRUE(ReadAssetBalance(*db, ctx, reduction, period, "S1", again));
    // Cost becomes 12000 + 500. The accumulated figure is 2000 + 100 + 200: this period's
    // depreciation is still taken on the cost before the change, because 12500 / 60 would not give
    // a round 200.
    EXPECT_EQ(again.FOrgVal, m("12500"));
    EXPECT_EQ(again.FAccumDepr, m("2300"));
    // A new addition reads no card; a missing balance row reads the card only.
    AssetChangeRecord none;
    EXPECT_FALSE(ReadAssetBalance(*db, ctx, ChangeKind{1, 0}, period, "S1", none));
    EXPECT_TRUE(none.FAssetID.isEmpty());
    // False does not mean the record is untouched. For a period without a balance row the card has
    // already been read and the code filled in, whereas the new addition above returns false
    // before reading anything. Callers must not take an unchanged record for granted.
    EXPECT_FALSE(ReadAssetBalance(*db, ctx, reduction, period + 1, "S1", none));
    EXPECT_EQ(none.FAssetID, "S1");
}

TEST_F(ChangeDocs, AStoredOtherChangeLoadsItsChangesAndTheAdjustment) {
    test::AssetPlan plan;
    plan.id = "S1";
    plan.life = 60;
    plan.periods = 12;
    plan.accum = "2400";
    addAsset(plan);
    enableSet();
    storeRow(2, 1, "S1", "600", "300");
    // Flags and department rows of a stored other change as the loads meet
    // them (no save leaves FEnterDeprAlter 0 with FAdjAccumDepr set).
    ASSERT_TRUE(db->exec("UPDATE FAVch SET FLife = 12, FEnterDeprAlter = 0, FAdjAccumDepr = -1").ok());
    ASSERT_TRUE(db->exec("INSERT INTO FAVchDept (FPeriod, FType, FTypeNum, FAssetID, FDeptID, FRate) "
                         "VALUES (?, 2, 1, 'S1', '01', 50), (?, 2, 1, 'S1', '02', 50)",
                         {period, period})
                    .ok());
    const ChangeContext ctx = ReadChangeContext(*db, false, true);
    AssetChangeRecord r;
    // The balance reader gives the state of an asset, this one the stored document's own figures,
    // which for an other change go into the Alter fields. The stored 300 is dropped because
    // FEnterDeprAlter is 0, meaning nobody entered it.
    ReadStoredAssetChange(*db, ctx, ChangeKind{2, 2}, FAChangeKey{2, period, 2, 1}, "S1", r);
    EXPECT_EQ(r.FOrgValAlter, m("600"));
    EXPECT_EQ(r.FAccumDeprAlter, Money());  // not entered
    EXPECT_EQ(r.FLifeAlter, 12);
    EXPECT_TRUE(r.FMoreDept);
    EXPECT_EQ(r.FChangeDate, QDate(2024, 1, 20));
    EXPECT_TRUE(r.FAdjAccumDepr);
    // The adjustment: an entered figure wins; otherwise the recomputation.
    AssetChangeRecord entered = r;
    entered.FAccumDeprAlter = m("77");
    // The entered 77 is returned as it stands, without any recomputation, even though the
    // adjustment flag is set as well. With nothing entered and the flag off, the result is zero.
    EXPECT_EQ(ComputeDeprAdjustment(*db, ctx, entered, true), m("77"));
    AssetChangeRecord off = r;
    off.FAdjAccumDepr = false;
    EXPECT_EQ(ComputeDeprAdjustment(*db, ctx, off, true), Money());
    // 12600 over 72 periods for 13 periods less 12 + 1 periods of 200.
    EXPECT_EQ(ComputeDeprAdjustment(*db, ctx, r, true), m("2275") - m("2600"));
}

// A stored other change in the base currency, viewed: each asset shows the
// change of its own original value as its original-currency amount.
TEST_F(ChangeDocs, AViewedOtherChangeShowsEachAssetsOwnChangeInTheBaseCurrency) {
    // Two assets with different changes, 600 and 250, in one document. If the window kept the
    // first asset's amount when moving on, the second would show 600.
    for (const char* id : {"S1", "S2"}) {
        test::AssetPlan plan;
        plan.id = id;
        plan.life = 60;
        addAsset(plan);
    }
    enableSet();
    storeRow(2, 1, "S1", "600");
    storeRow(2, 1, "S2", "250");
    auto w = open(3, 2, false, FAChangeKey{3, period, 2, 1});
    auto* amountFor = child<AmountBox>(w.get(), "txtOrgValForAlter");
    auto* list = child<QComboBox>(w.get(), "lstAssetID");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(amountFor->value(), m("600"));
    list->setCurrentIndex(1);
    // Qt emits activated() only when a user picks an entry, not for setCurrentIndex(), and the
    // window switches assets on that signal. The test therefore emits it by hand after moving the
    // index.
    Q_EMIT list->activated(1);
    EXPECT_EQ(child<AmountBox>(w.get(), "txtOrgValAlter")->value(), m("250"));
    EXPECT_EQ(amountFor->value(), m("250"));
}

// ---- code entry -----------------------------------------------------------------------------

TEST_F(ChangeDocs, AnAssetHasOneOtherChangeAPeriod) {
    test::AssetPlan plan;
    plan.id = "A1";
    addAsset(plan);
    enableSet();
    storeRow(2, 7, "A1", "100");
    auto w = open(1, 2);
    auto* code = child<QLineEdit>(w.get(), "txtAssetID");
    const QString refusal = u("本期该固定资产已经做了其它变动，每期每个固定资产只能其它变动一次。如果该固定资产还需做"
                              "其它变动，请修改该其它变动资料“第7号”。");
    code->setText("A1");
    // Leaving the box with the same refused code warns on the first and third time and stays quiet
    // on the second, so the user can get out of the box once without a repeated message. The load
    // is refused each time, with or without the message.
    for (int leave = 1; leave <= 3; ++leave) {
        ui.clearRecords();
        w->assetCodeLeft();
        if (leave == 2) {
            EXPECT_TRUE(ui.boxes().empty());
        } else {
            ASSERT_EQ(ui.boxes().size(), 1u) << leave;
            // The prompt names the number of the document that already holds the change, here 7
            // from the stored row, so the user knows which one to modify.
            EXPECT_EQ(ui.lastBox().prompt, refusal);
        }
        EXPECT_EQ(w->pages()->currentIndex(), 0);
        EXPECT_TRUE(w->batch().records[0].FAssetName.isEmpty());  // nothing loaded
    }
}

// The depreciation-factor page in its own words; under the workload
// method the life box changes the total workload.
TEST_F(ChangeDocs, TheFactorPageCaptionsAndTheWorkloadLifeBox) {
    test::AssetPlan plan;
    plan.id = "A1";
    addAsset(plan);
    enableSet();
    auto w = open(1, 2);
    child<QLineEdit>(w.get(), "txtAssetID")->setText("A1");
    w->assetCodeLeft();
    EXPECT_EQ(child<QGroupBox>(w.get(), "fmAdjType")->title(), u("用于计算折旧的要素如何变化？"));
    EXPECT_EQ(child<QGroupBox>(w.get(), "fmAdjAccumDepr")->title(),
              u("如果没有直接输入累计折旧调整值，是否调整以前折旧？"));
    EXPECT_EQ(child<QRadioButton>(w.get(), "optAdjType0")->text(), u("按调整值改变用于折旧计算的要素"));
    EXPECT_EQ(child<QRadioButton>(w.get(), "optAdjAccumDepr")->text(),
              u("以调整后的折旧要素重新计算累计折旧，并调整以前的累计折旧"));
    // Only the openings of the two long notes are compared, so the rest of their wording can
    // change without touching the test.
    EXPECT_TRUE(child<QLabel>(w.get(), "Label3")->text().startsWith(u("注意：调整累计折旧的范围")));
    EXPECT_TRUE(child<QLabel>(w.get(), "Label14")->text().startsWith(u("固定资产在使用过程中")));
    auto* label = child<QLabel>(w.get(), "lblLifeAlter");
    EXPECT_EQ(label->text(), u("预计使用期间数调整："));
    auto* method = child<QComboBox>(w.get(), "lstDeprMethodAlter");
    // The combo index equals the method number, so index 2 is the workload method. Going to 2 and
    // then back to 1 shows that the caption follows the choice in both directions.
    for (const auto& [index, text] : {std::pair{2, "预计工作总量调整："}, std::pair{1, "预计使用期间数调整："}}) {
        method->setCurrentIndex(index);
        Q_EMIT method->activated(index);
        EXPECT_EQ(label->text(), u(text)) << index;
    }
}

TEST_F(ChangeDocs, TheCodeLoadsTheAssetExceptInANewAddition) {
    test::AssetPlan plan;
    plan.id = "A1";
    plan.name = u("车床");
    plan.cost = "5000";
    plan.departments = {{"01", 50}, {"02", 50}};
    addAsset(plan);
    enableSet();
    {
        // The inner scope closes the addition's window before the reduction's window opens. In an
        // addition the code names an asset still to be created, so an existing A1 must not fill
        // the name.
        auto w = open(1, 0);
        child<QLineEdit>(w.get(), "txtAssetID")->setText("A1");
        w->assetCodeLeft();
        EXPECT_TRUE(child<QLineEdit>(w.get(), "txtAssetName")->text().isEmpty());
    }
    auto w = open(1, 10);
    child<QLineEdit>(w.get(), "txtAssetID")->setText("A1");
    w->assetCodeLeft();
    EXPECT_EQ(child<QLineEdit>(w.get(), "txtAssetName")->text(), u("车床"));
    EXPECT_EQ(child<AmountBox>(w.get(), "txtOrgVal")->value(), m("5000"));
    // The batch remembers the code under which the asset was loaded, apart from the code in the
    // box, which the user may still edit.
    EXPECT_EQ(w->batch().originalIds[0], "A1");
    // Two departments: the many state, the list disabled, the editor read-only.
    EXPECT_TRUE(child<QRadioButton>(w.get(), "optMoreDept")->isChecked());
    EXPECT_FALSE(child<QComboBox>(w.get(), "lstDept")->isEnabled());
    auto* set = child<QPushButton>(w.get(), "btnSetDept");
    // Fatal on purpose: clicking a disabled button opens nothing, and the timer armed below would
    // stay queued with references to locals of a finished test.
    ASSERT_TRUE(set->isEnabled());
    bool readOnly = false;
    int rows = 0;
    // Reads the split editor from inside its modal loop and closes it. If another dialog or none
    // is active, readOnly stays false and rows stays 0, so both checks below fail.
    QTimer::singleShot(0, [&] {
        auto* list = dynamic_cast<dlgListFADept*>(QApplication::activeModalWidget());
        if (!list)
            return;
        readOnly = list->readOnly();
        rows = int(list->rows().size());
        list->done(0);
    });
    set->click();
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(rows, 2);
}

// A department deleted since the asset came keeps the asset's rows: a new
// reduction lists it (and shows it as the asset's department), a new
// addition does not offer it.
TEST_F(ChangeDocs, ANewReductionListsDeletedDepartments) {
    addDepartment("03", u("三车间"));
    test::AssetPlan plan;
    plan.id = "A1";
    plan.departments = {{"03", 100}};
    addAsset(plan);
    enableSet();
    auto deleted = basedata::DeleteItem(*db, 2, "03");
    ASSERT_TRUE(deleted.ok()) << deleted.error().text.toStdString();
    // The department is in use by A1, so it is marked and not removed. The test depends on this
    // outcome: with the row gone, no list could offer 03.
    ASSERT_EQ(deleted->kind, basedata::ItemDeletion::MarkDeleted);
    // Collects the item codes behind the entries, not their display texts. The keys are trimmed
    // because they may carry padding blanks. The combo is checked for null since child() reports a
    // missing control but still returns.
    auto lists = [](dlgFAVch& w, const char* name) {
        auto* combo = child<QComboBox>(&w, name);
        QStringList codes;
        for (int i = 0; combo && i < combo->count(); ++i)
            codes << common::ListItemKey(combo, i).trimmed();
        return codes;
    };
    {
        auto w = open(1, 0);
        EXPECT_EQ(lists(*w, "lstDept"), QStringList({"01", "02"}));
    }
    auto w = open(1, 10);
    EXPECT_EQ(lists(*w, "lstDept"), QStringList({"01", "02", "03"}));
    EXPECT_EQ(lists(*w, "lstDeptAlter"), QStringList({"01", "02", "03"}));
    child<QLineEdit>(w.get(), "txtAssetID")->setText("A1");
    w->assetCodeLeft();
    EXPECT_EQ(common::ListItemKey(child<QComboBox>(w.get(), "lstDept")).trimmed(), "03");
}

// "..." beside the method and the category: an entry chosen in the list
// fills a box that had no choice; a box with a choice keeps it.
TEST_F(ChangeDocs, AnEntryChosenThroughTheListFillsAnEmptyBox) {
    auto w = open(1, 0);
    auto* alter = child<QComboBox>(w.get(), "lstAlter");
    auto* group = child<QComboBox>(w.get(), "lstGroup");
    // Arms the answer for the next list dialog, so it must be called before the click that opens
    // it. Either dialog type is handled: the row is selected and the dialog closed, which is how
    // the user's choice is simulated.
    auto pick = [](int row) {
        QTimer::singleShot(0, [row] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* l = dynamic_cast<dlgListAlter*>(modal)) {
                l->list()->setCurrentRow(row);
                l->done(0);
            } else if (auto* g = dynamic_cast<dlgListFAGroup*>(modal)) {
                g->list()->setCurrentRow(row);
                g->done(0);
            }
        });
    };
    for (QComboBox* box : {alter, group}) {
        // Clears the choice first, since only a box without one takes over the entry picked in the
        // dialog.
        box->setCurrentIndex(-1);
        pick(0);
        child<QPushButton>(w.get(), box == alter ? "btnEditAlter" : "btnEditGroup")->click();
        EXPECT_EQ(box->currentText(), box == alter ? u("购入") : u("机器")) << box->objectName().toStdString();
    }
    // Saved while the window is open, so the combo does not know the method yet. Closing the
    // dialog refills the combo, which is why it counts two entries at the end while the earlier
    // choice is still current.
    auto second = SaveChangeMethod(*db, 0, 0, u("调入"), "5592", QString(), u("调入固定资产"));
    ASSERT_TRUE(second.ok() && second->saved);
    pick(1);  // 调入 chosen in the list: the box keeps 购入
    child<QPushButton>(w.get(), "btnEditAlter")->click();
    EXPECT_EQ(alter->currentText(), u("购入"));
    EXPECT_EQ(alter->count(), 2);
}

TEST_F(ChangeDocs, TheChangeMethodListKeepsItsSeparatorUnchosen) {
    auto w = open(1, 2);
    auto* alter = child<QComboBox>(w.get(), "lstAlter");
    // An other change offers both kinds of method: the addition at index 0, the separator at 1 and
    // the reduction at 2. The separator carries -1 as its data, a value that is not a method id.
    ASSERT_EQ(alter->count(), 3);
    EXPECT_EQ(alter->itemData(1).toInt(), -1);
    alter->setCurrentIndex(1);  // the separator: the entry below it
    // Choosing the separator in code moves on to the entry below. With the keys the direction
    // counts: Up from 2 must land on 0, since a rule that always went downwards would trap the
    // user below the separator.
    EXPECT_EQ(alter->currentIndex(), 2);
    QTest::keyClick(alter, Qt::Key_Up);  // passes over the separator
    EXPECT_EQ(alter->currentIndex(), 0);
    QTest::keyClick(alter, Qt::Key_Down);
    EXPECT_EQ(alter->currentIndex(), 2);
}

// ---- splits -------------------------------------------------------------------------------

TEST_F(ChangeDocs, SplitsKeepTheirRowsAndTheSingleValue) {
    auto w = open(1, 0);
    auto* acct = child<QLineEdit>(w.get(), "txtExpenseAcctID");
    auto* one = child<QRadioButton>(w.get(), "optOneExpense");
    auto* many = child<QRadioButton>(w.get(), "optMoreExpense");
    acct->setText("5591");
    // Switching to many turns the single account into a first row at 100 percent and empties the
    // box, so the split starts from what was already entered and not from nothing.
    many->setChecked(true);
    EXPECT_TRUE(acct->text().isEmpty());
    EXPECT_TRUE(child<QPushButton>(w.get(), "btnSetExpense")->isEnabled());
    AssetChangeRecord r;
    // Writes the form's present state into a record. The test uses it to look at split rows that
    // the form itself does not display.
    w->storeAssetRecord(r);
    ASSERT_EQ(r.expenses.size(), 1u);
    EXPECT_EQ(r.expenses[0].account, "5591");
    EXPECT_EQ(r.expenses[0].rate, 100);
    // The single account is remembered on the side while the split is in force, so returning to
    // one restores 5591.
    one->setChecked(true);
    EXPECT_EQ(acct->text(), "5591");
    acct->setText("5592");
    many->setChecked(true);
    // The rows exist by now, so switching to many a second time reuses them and does not build a
    // row from 5592. The single value and the rows are kept independently, and the flag says which
    // of them counts.
    w->storeAssetRecord(r);
    ASSERT_EQ(r.expenses.size(), 1u);
    EXPECT_EQ(r.expenses[0].account, "5591");  // the rows entered earlier
    EXPECT_TRUE(r.FMoreExpense);
    one->setChecked(true);
    w->storeAssetRecord(r);
    EXPECT_FALSE(r.FMoreExpense);
    EXPECT_EQ(r.expense.account, "5592");
}

TEST_F(ChangeDocs, TheBaseCurrencyFixesTheRateAndBadRatesAreRefused) {
    {
        // US dollars at 7, through the currency editor's rules.
        const basedata::CurrencyRecord usd{QStringLiteral("USD"), QStringLiteral("US Dollar"), 7, QStringLiteral("*")};
        // The currency may or may not exist in the fixture's set, so it is looked up first, and
        // the result decides between adding and modifying. The last argument of the check says
        // that the currency is new.
        auto old = basedata::ReadCurrency(*db, usd.code);
        ASSERT_TRUE(old.ok());
        auto refusal = basedata::CheckCurrency(*db, usd, !*old);
        // Two layers: ok() covers the database call, and the inner value holds a refusal when the
        // rules reject the currency. The failure text is taken from whichever layer applies.
        ASSERT_TRUE(refusal.ok() && !*refusal) << (refusal.ok() ? (*refusal)->text : refusal.error().text).toStdString();
        ASSERT_TRUE((*old ? basedata::ModifyCurrency(*db, usd) : basedata::AddCurrency(*db, usd)).ok());
    }
    auto w = open(1, 0);
    auto* list = child<QComboBox>(w.get(), "lstCy");
    auto* rate = child<QLineEdit>(w.get(), "txtExchRate");
    auto* forBox = child<AmountBox>(w.get(), "txtOrgValFor");
    auto* service = child<AmountBox>(w.get(), "txtOrgValService");
    // In the base currency both amounts are the same figure, so 700 typed in one box appears in
    // the other, and the rate has no meaning and is locked.
    service->setValue(m("700"));
    EXPECT_FALSE(rate->isEnabled());
    EXPECT_EQ(forBox->value(), m("700"));
    // The search compares the end of the entry's text, because the code may be preceded by
    // something else in the list.
    const int usd = list->findText(QStringLiteral("USD"), Qt::MatchEndsWith);
    ASSERT_GE(usd, 0);
    list->setCurrentIndex(usd);
    EXPECT_TRUE(rate->isEnabled());
    EXPECT_TRUE(forBox->isEnabled());
    EXPECT_EQ(rate->text(), "7");  // the currency's rate at the start of the year
    forBox->setValue(m("100"));
    // The currency was stored with "*", so the amount is multiplied: 100 * 7 = 700.
    EXPECT_EQ(service->value(), m("700"));
    struct Case {
        const char* text;
        QString message;
    };
    for (const Case& c : {Case{"abc", u("请输入一个数值。")}, Case{"0", u("请输入一个正数。")}}) {
        ui.clearRecords();
        // Moves away from the rate's page first, so that the last check proves the window brought
        // the user back to the box with the bad value. setText() does not emit editingFinished(),
        // hence the explicit signal.
        w->selectPage(1);
        rate->setText(QString::fromLatin1(c.text));
        Q_EMIT rate->editingFinished();
        ASSERT_FALSE(ui.boxes().empty());
        EXPECT_EQ(ui.lastBox().prompt, c.message);
        // page() takes a page number and not a tab index: an addition has only three tabs, with
        // indexes 0 to 2, yet page 3 exists.
        EXPECT_EQ(w->pages()->currentWidget(), w->page(3));
    }
    // Back to the base currency: the value is copied, the rate emptied.
    list->setCurrentIndex(list->findText(common::CurrentSession.baseCurrency, Qt::MatchEndsWith));
    EXPECT_TRUE(rate->text().isEmpty());
    EXPECT_FALSE(rate->isEnabled());
    EXPECT_EQ(forBox->value(), service->value());

    // The change of an other change: the same rules on its own boxes, and a
    // currency that divides.
    const basedata::CurrencyRecord hkd{QStringLiteral("HKD"), QStringLiteral("HK Dollar"), 0.3, QStringLiteral("/")};
    ASSERT_TRUE(basedata::AddCurrency(*db, hkd).ok());
    // Destroys the first window before the second is opened. Plain assignment alone would build
    // and activate the new window while the old one still existed.
    w.reset();
    w = open(1, 2);
    auto* listAlter = child<QComboBox>(w.get(), "lstCyAlter");
    auto* rateAlter = child<QLineEdit>(w.get(), "txtExchRateAlter");
    auto* forAlter = child<AmountBox>(w.get(), "txtOrgValForAlter");
    auto* orgAlter = child<AmountBox>(w.get(), "txtOrgValAlter");
    orgAlter->setValue(m("50"));
    EXPECT_EQ(forAlter->value(), m("50"));  // the base currency
    listAlter->setCurrentIndex(listAlter->findText(QStringLiteral("USD"), Qt::MatchEndsWith));
    EXPECT_EQ(rateAlter->text(), "7");
    forAlter->setValue(m("100"));
    EXPECT_EQ(orgAlter->value(), m("700"));
    rateAlter->setText("7.5");
    // A change of the rate text recalculates at once, without leaving the box: 100 * 7.5 = 750.
    // The foreign amount is the fixed side and the base amount follows.
    EXPECT_EQ(orgAlter->value(), m("750"));
    listAlter->setCurrentIndex(listAlter->findText(QStringLiteral("HKD"), Qt::MatchEndsWith));
    EXPECT_EQ(rateAlter->text(), "0.3");
    // Changing the currency keeps the 100 and applies the new rate. This currency was stored with
    // "/", so the amount is divided and rounded to two decimals.
    EXPECT_EQ(orgAlter->value(), m("333.33"));  // 100 / 0.3
}

// The boxes of the currency frames show the longest amount uncut, and the
// start-of-use date box a whole date: the caret before the first character
// and the one after the last both stand inside the box.
TEST_F(ChangeDocs, AmountAndDateBoxesShowTheirLongestTextUncut) {
    // The negative limit is the worst case, since the minus sign makes it one character longer
    // than the positive one.
    const Money longest = -AmountBox::limit();
    const char* const boxes[] = {"txtExchRate",      "txtOrgValFor",     "txtOrgValService",  "txtDeprService",
                                 "txtNetValService", "txtExchRateAlter", "txtOrgValForAlter", "txtOrgValAlter",
                                 "txtUseDate"};
    auto w = open(1, 2);
    // The smallest size the layout permits gives the boxes their narrowest widths. The window must
    // then be shown, because widths are settled only once the layout has run.
    w->resize(w->minimumSizeHint());
    w->show();
    for (const char* name : boxes) {
        SCOPED_TRACE(name);
        auto* box = child<QLineEdit>(w.get(), name);
        ASSERT_NE(box, nullptr);
        // An amount box shows its longest amount; the net value and the
        // rates, plain boxes, the same with thousands separators.
        if (auto* amount = qobject_cast<AmountBox*>(box)) {
            amount->setValue(longest);
            ASSERT_EQ(box->text(), QStringLiteral("-9999999999999.99"));
        } else if (auto* date = qobject_cast<DateBox*>(box)) {
            date->setText(date->formatDate(QDate(2000, 12, 28)));
            ASSERT_EQ(box->text().size(), 10);
        } else {
            box->setText(QStringLiteral("-9,999,999,999,999.99"));
        }
        // Brings the tab that holds the box to the front, as a page that was never current may not
        // have been laid out and would report a meaningless width.
        for (int page = 0; page < w->pages()->count(); ++page)
            if (w->pages()->widget(page)->isAncestorOf(box))
                w->pages()->setCurrentIndex(page);
        box->setCursorPosition(0);
        (void)box->grab();  // the line edit scrolls its text when it paints
        const int first = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        box->setCursorPosition(int(box->text().size()));
        (void)box->grab();
        const int last = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        EXPECT_GT(first, 0) << "box width " << box->width();
        EXPECT_LT(last, box->width()) << "box width " << box->width();
        // If the text had scrolled, one end would be outside the box and the two carets would lie
        // closer together than the text is wide. The single pixel allows for rounding of the
        // caret's centre.
        EXPECT_GE(last - first, box->fontMetrics().horizontalAdvance(box->text()) - 1);
    }
}

// ---- depreciation page ----------------------------------------------------------------------

TEST(ChangePreview, MethodsLivesAndRoundingGiveTheTexts) {
    ChangeContext ctx;
    ctx.periodsInYear = 12;
    struct Case {
        int method;
        double life;
        const char* cost;
        bool decimals;
        QString perPeriod, rate;
    };
    // Used for the rows where no amount can be worked out, such as life 0, or 30 periods under
    // methods 3 and 4. The rate text is then empty and not a zero percentage.
    const QString cannot = u("预计每期折旧 = (无法计算)");
    // Some rows by hand: method 1 gives 12000 / 12 = 1000. Method 4 over 36 periods, three years,
    // gives 12000 * 3/6 / 12 = 500. Without decimals 12006 / 12 = 1000.50 becomes 1001, and the
    // rate is then taken from the rounded amount: 1001 / 12006 is 8.34%, not 8.33%.
    const Case cases[] = {
        {1, 12, "12000", true, u("预计每期折旧 = 1,000.00"), u("折旧率 = 8.33%")},
        {1, 0, "12000", true, cannot, QString()},
        {2, 0, "12000", true, u("预计单位工作量折旧 = (无法计算)"), QString()},
        {3, 30, "12000", true, cannot, QString()},
        {3, 24, "12000", true, u("预计每期折旧 = 500.00"), u("折旧率 = 8.33%")},
        {3, 18, "18000", true, u("预计每期折旧 = 1,000.00"), u("折旧率 = 5.56%")},
        {4, 30, "12000", true, cannot, QString()},
        {4, 36, "12000", true, u("预计每期折旧 = 500.00"), u("折旧率 = 4.17%")},
        {1, 12, "12006", true, u("预计每期折旧 = 1,000.50"), u("折旧率 = 8.33%")},
        {1, 12, "12006", false, u("预计每期折旧 = 1,001.00"), u("折旧率 = 8.34%")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("method %1 life %2").arg(c.method).arg(c.life).toStdString());
        AssetChangeRecord r;
        r.FDeprMethod = c.method;
        r.FLife = c.life;
        r.FOrgVal = m(c.cost);
        r.FFormularyType = 0;
        // The context is shared by the loop, so the switch is set for each row; otherwise the last
        // row's rounding could not be told from the one before it.
        ctx.keepDecimals = c.decimals;
        const DepreciationPreview p = PreviewFromRecord(r, ctx);
        EXPECT_EQ(p.perPeriod, c.perPeriod);
        EXPECT_EQ(p.rate, c.rate);
    }
}

TEST_F(ChangeDocs, TheLifeLimitAndTheCategorysSalvage) {
    for (bool drift : {false, true}) {
        auto w = open(1, 0, drift);
        ui.clearRecords();
        // The limit acts on the text change itself, not on leaving the box. It exists only in the
        // Drift variant, where the box falls back to 0; the other variant takes 10000 without a
        // message.
        child<QLineEdit>(w.get(), "txtLife")->setText("10000");
        if (drift) {
            ASSERT_EQ(ui.boxes().size(), 1u);
            EXPECT_EQ(ui.lastBox().prompt, u("期间数超过限制。"));
            EXPECT_EQ(child<QLineEdit>(w.get(), "txtLife")->text(), "0");
        } else {
            EXPECT_TRUE(ui.boxes().empty());
        }
    }
    auto w = open(1, 0);
    auto* group = child<QComboBox>(w.get(), "lstGroup");
    // The value goes in before the category because the salvage is worked out when the category is
    // chosen: 5 percent of 8000 is 400.
    child<AmountBox>(w.get(), "txtOrgValService")->setValue(m("8000"));
    group->setCurrentIndex(group->findData(category));
    Q_EMIT group->activated(group->currentIndex());
    EXPECT_EQ(child<AmountBox>(w.get(), "txtSalvage")->value(), m("400"));
    EXPECT_EQ(child<AmountBox>(w.get(), "txtOrgVal")->value(), m("8000"));
    AssetChangeRecord r;
    w->storeAssetRecord(r);
    EXPECT_EQ(r.FGroupID, category);
    EXPECT_EQ(r.FOrgVal, m("8000"));
    EXPECT_EQ(r.FSalVage, m("400"));
}

// The category editor closed with the same category still chosen leaves
// the method and the salvage the user gave the asset: the category's
// defaults come with choosing a category, not with refilling its list.
TEST_F(ChangeDocs, TheCategoryEditorKeepsTheMethodAndSalvageTyped) {
    auto w = open(1, 0);
    auto* group = child<QComboBox>(w.get(), "lstGroup");
    auto* method = child<QComboBox>(w.get(), "lstDeprMethod");
    child<AmountBox>(w.get(), "txtOrgValService")->setValue(m("8000"));
    group->setCurrentIndex(group->findData(category));
    Q_EMIT group->activated(group->currentIndex());
    ASSERT_EQ(child<AmountBox>(w.get(), "txtSalvage")->value(), m("400"));
    // Method 3 and a salvage of 300 differ from what choosing the category produced, so defaults
    // applied a second time would be visible in the form and in the stored record.
    method->setCurrentIndex(3);
    child<AmountBox>(w.get(), "txtSalvage")->setValue(m("300"));
    QTimer::singleShot(0, [] {
        if (auto* g = dynamic_cast<dlgListFAGroup*>(QApplication::activeModalWidget()))
            g->done(0);
    });
    child<QPushButton>(w.get(), "btnEditGroup")->click();
    EXPECT_EQ(group->currentData().toInt(), category);
    EXPECT_EQ(method->currentIndex(), 3);
    EXPECT_EQ(child<AmountBox>(w.get(), "txtSalvage")->value(), m("300"));
    AssetChangeRecord r;
    w->storeAssetRecord(r);
    EXPECT_EQ(r.FDeprMethod, 3);
    EXPECT_EQ(r.FSalVage, m("300"));
}

// In use before entry, entry in period 3 and start of use in period 1: the
// life counted from the start of use is at least 2 periods, the periods
// depreciated before entry at most 1; the workload done at most the total.
TEST_F(ChangeDocs, UseBeforeEntryBoundsTheLifeAndThePeriodsUsed) {
    auto year = db->scalar("SELECT FCurrYear FROM GLPref");
    ASSERT_TRUE(year.ok());
    const int y = int(year->toInt());
    // The dates are derived from the set's own calendar and current year, so the test does not
    // depend on a fixed year or on periods matching calendar months.
    const QDate entry = db::PeriodDate(*db, y, 3, 1), start = db::PeriodDate(*db, y, 1, 1);
    ASSERT_TRUE(entry.isValid() && start.isValid());
    auto w = open(1, 0);
    auto* life = child<QLineEdit>(w.get(), "txtLife");
    auto* periods = child<QLineEdit>(w.get(), "txtPeriods");
    auto* useDate = child<DateBox>(w.get(), "txtUseDate");
    auto* used = child<QCheckBox>(w.get(), "chkUseBeforeService");
    auto* method = child<QComboBox>(w.get(), "lstDeprMethod");
    child<DateBox>(w.get(), "txtDate")->setDate(entry);
    method->setCurrentIndex(1);
    Q_EMIT method->activated(1);
    // One period is deliberately too short. It is entered before the start of use is known, so
    // that setting the date has something to correct.
    life->setText("1");
    used->setChecked(true);
    // Ticking the box proposes a date in period 2, the period before the entry, which the test
    // then replaces with the earlier date.
    EXPECT_EQ(useDate->date(), db::PeriodDate(*db, y, 2, 2));
    useDate->setDate(start);
    // Setting the date re-checks the life immediately, so 1 becomes 2 without the life box being
    // touched. Later edits of life or periods are corrected when their own box is left.
    EXPECT_EQ(life->text(), "2");
    periods->setText("5");
    Q_EMIT periods->editingFinished();
    EXPECT_EQ(periods->text(), "1");
    life->setText("1");
    Q_EMIT life->editingFinished();
    EXPECT_EQ(life->text(), "2");
    life->setText("24");
    Q_EMIT life->editingFinished();
    // The bound on the life is a minimum only, so a longer life stays as typed.
    EXPECT_EQ(life->text(), "24");
    AssetChangeRecord r;
    w->storeAssetRecord(r);
    EXPECT_EQ(r.FLife, 24);
    EXPECT_EQ(r.FPeriodsBeforeService, 1);

    method->setCurrentIndex(2);
    Q_EMIT method->activated(2);
    // Under the workload method both boxes hold amounts of work. The 80 done before entry exceeds
    // the total of 50 and is cut to it; the bounds counted in periods no longer apply.
    life->setText("50");
    periods->setText("80");
    Q_EMIT periods->editingFinished();
    EXPECT_EQ(periods->text(), "50");
    // Back to a period method: a workload left there becomes whole periods.
    periods->setText("0.4");
    // The fraction 0.4 is a legal workload but not a number of periods, so the change of method
    // itself must convert it, giving 0.
    method->setCurrentIndex(1);
    Q_EMIT method->activated(1);
    EXPECT_EQ(periods->text(), "0");

    // Unticking withdraws the whole statement: the date becomes empty, which reads as an invalid
    // date, and no earlier periods remain to be stored.
    used->setChecked(false);
    EXPECT_FALSE(useDate->date().isValid());
    EXPECT_EQ(periods->text(), "0");
}

TEST_F(ChangeDocs, TheChangePolicyAndTheLifeChangeBounds) {
    test::AssetPlan plan;
    plan.id = "A1";
    plan.life = 60;
    plan.group = category;
    addAsset(plan);
    enableSet();
    auto w = open(1, 2);
    child<QLineEdit>(w.get(), "txtAssetID")->setText("A1");
    w->assetCodeLeft();
    ASSERT_EQ(child<QLineEdit>(w.get(), "txtLife")->text(), "60");
    auto* change = child<QLineEdit>(w.get(), "txtLifeAlter");
    ui.clearRecords();
    // The limit is on the result and not on the change: 60 - 60 = 0 is still accepted, while 60 -
    // 61 would be negative. On refusal the box returns to the last accepted text, -60, and is not
    // emptied.
    change->setText("-60");
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(child<QLabel>(w.get(), "lblAlteredLife")->text(), "0");
    change->setText("-61");
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, u("期间数超过限制。"));
    EXPECT_EQ(change->text(), "-60");
    // Kept factors leave the past as it was.
    auto* kept = child<QRadioButton>(w.get(), "optAdjType2");
    // This kind of adjustment keeps the old factors, so there is nothing to recalculate for
    // earlier periods: the choice is forced to no adjustment and both buttons are locked. Choosing
    // another kind must unlock them again.
    kept->setChecked(true);
    EXPECT_TRUE(child<QRadioButton>(w.get(), "optNotAdjAccumDepr")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(w.get(), "optNotAdjAccumDepr")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(w.get(), "optAdjAccumDepr")->isEnabled());
    child<QRadioButton>(w.get(), "optAdjType1")->setChecked(true);
    EXPECT_TRUE(child<QRadioButton>(w.get(), "optAdjAccumDepr")->isEnabled());
    // The factor button: straight line and adjustment kind 1.
    AssetChangeRecord r;
    w->storeAssetRecord(r);
    EXPECT_FALSE(child<QPushButton>(w.get(), "cmdSave")->isHidden());
    // Two departments of an other change pass the checks.
    r.FMoreDept = true;
    r.depts = {{"01", 50, 50}, {"02", 50, 50}};
    r.FChangeDate = QDate(2024, 1, 20);
    r.FLifeAlter = 0;
    // The empty key means that no stored document is being modified. When the check fails, the
    // recorded prompts are printed, since the reason is given to the user there.
    EXPECT_TRUE(ValidateAssetDocument(*db, w->context(), ChangeKind{1, 2}, FAChangeKey{}, r).ok)
        << ui.prompts().join("|").toStdString();
}

// ---- tables --------------------------------------------------------------------------------

TEST_F(ChangeDocs, TheDocumentTablesHoldTheirColumnsAndACardTakesItsContraRows) {
    // The list covers only columns that the change documents need; the table may hold more. The
    // index is looked up by its name, so renaming it in the schema fails the test.
    for (const char* c : {"FSerial", "fDate", "FAlterID", "FAdjAccumDepr", "FEnterDeprAlter", "FPreparer", "FChecker"})
        EXPECT_TRUE(db->columnExists("FAVch", QString::fromLatin1(c))) << c;
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'FAVch_AssetID'"), 1);
    test::AssetPlan plan;
    plan.id = "A1";
    addAsset(plan);
    enableSet();
    // Written straight: what is tested is the table's relation to the card
    // (a document row goes with its card).
    ASSERT_TRUE(db->exec("INSERT INTO FAVchDevalue (FPeriod, FType, FTypeNum, FAssetID, FDevAcctID, FDevClsID, "
                         "FDevObjID, FRate) VALUES (1, 0, 1, 'A1', '5595', 0, '*', 100)")
                    .ok());
    // The document row refers to the card, and deleting the card must take it along through the
    // table relation. Without that, rows for an asset that no longer exists would remain.
    ASSERT_TRUE(db->exec("DELETE FROM FACard WHERE FAssetID = 'A1'").ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAVchDevalue"), 0);
}

}  // namespace
}  // namespace qb::assets

namespace qb::assets {
namespace {

// The vouchers of change documents keep their decimals as the set's other
// vouchers do: a null or blank switch is on, only an explicit off rounds.
TEST_F(ChangeDocs, TheDecimalSwitchReadsAsTheVoucherStoreReadsIt) {
    // A null pointer stands for a database null and differs from the empty text. Both count as on,
    // so testing the stored value for being true or non-empty would get these rows wrong.
    const struct {
        const char* stored;
        bool keep;
    } cases[] = {{nullptr, true}, {"", true}, {"1", true}, {"0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "null");
        // No window writes the voucher-decimals switch (the parameter map
        // keeps it read-only); blank and null are what files of earlier
        // releases hold.
        ASSERT_TRUE(db->exec("UPDATE GLPref SET FVchNeedDecimal = ?",
                             {c.stored ? Value(QString::fromLatin1(c.stored)) : Value::null()})
                        .ok());
        // The setting is read along two paths, by the change document's context and by the voucher
        // store. Both are checked against the same table, because if they differed a document and
        // its voucher could round the same amount differently.
        EXPECT_EQ(ReadChangeContext(*db, false, true).keepDecimals, c.keep);
        EXPECT_EQ(db::VchNeedDecimalOf(*db), c.keep);
    }
}

}  // namespace
}  // namespace qb::assets
