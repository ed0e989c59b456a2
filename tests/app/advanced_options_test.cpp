/*
 * Exercises the advanced options dialog from the registered options to what OK writes back, and
 * the upgrade of fixed-asset cards that its assets tab can start. The fixtures build on each
 * other: one opens a new account set, and the card fixture adds a small asset ledger on which the
 * panel rules and the upgrade run. A typical test stores options or sets a global, constructs a
 * dialog, clicks OK and reads the options back, so state must be in place before the dialog is
 * constructed. Answers to message boxes are queued before the click and the recorded boxes are
 * read after it. The regime flag and the session are globals shared by the tests, so teardown puts
 * them back.
 */
#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/key_lock.h"
#include "app/options/advanced_impairment.h"
#include "assets/depreciation.h"
#include "assets/opening_card.h"
#include "app/options/advanced_options.h"
#include "app/options/dlgAdvance.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/ini_settings.h"
#include "tests/admin/admin_fixture.h"
#include "tests/admin/test_set.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace qb::app {
namespace {

using common::MsgResult::No;
using common::MsgResult::Yes;

// Takes the expected Chinese texts and the prompt constants alike. The parentheses matter: u8("x")
// calls this function, while u8"x" would be a string literal with a prefix.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Gives each test a newly created, open account set whose options still hold their initial values.
class AdvancedOptionsTest : public test::AdminFixture {
protected:
    // The base fixture comes first, since newSet() and the scripted ui belong to it.
    void SetUp() override {
        test::AdminFixture::SetUp();
        ASSERT_TRUE(admin::OpenAccountSet(newSet(), true));
        db = db::CurrentDb();
        ASSERT_NE(db, nullptr);
        // -1 is the state in which depreciation still runs. Confirming the no-depreciation switch
        // makes it 0, and a 0 left here would lock that box from the start.
        common::CurrentSession.depreciationOn = -1;
        // Drops whatever creating and opening the set recorded, so that the box counts in the
        // tests start from zero.
        ui.clearRecords();
    }
    // Both globals outlive the fixture object. A small-enterprise flag left on would change the
    // tabs and the prompts in the next test.
    void TearDown() override {
        admin::DriftRegime = false;
        common::CurrentSession.FRole = 0;
        test::AdminFixture::TearDown();
    }
    // A failed ASSERT returns from this helper alone: the test is marked as failed but runs on, so
    // later failures may merely follow from this one.
    void exec(const QString& sql, const Params& params = {}) {
        auto r = db->exec(sql, params);
        ASSERT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().text.toStdString();
    }
    // Reads the stored option, not the dialog's control, so it shows what was really saved.
    static Value option(const char* name) { return db::GetOption(QLatin1String(name)); }
    // The click is handled before this returns, so result() and the recorded boxes can be checked
    // at once. Any answer the dialog will ask for must be queued beforehand.
    static void clickOk(dlgAdvance& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    }

    // Borrowed from db::CurrentDb(). A test that opens another set must fetch it again, or it
    // would go on using the earlier set's handle.
    Db* db = nullptr;
};

// Every option the dialog edits is registered with the type and default the
// dialog's table gives it, so a set upgraded by this release carries it.
TEST(AdvancedOptionsRegistry, EveryOptionOfTheDialogIsRegisteredWithItsTypeAndDefault) {
    // One registered option. The default is compared as text, so "0" and an empty string count as
    // different.
    struct Expected {
        const char* option;
        int type;
        const char* defaultText;
    };
    // Holds 34 options. A new option of the dialog needs a row here as well as in the dialog's own
    // table, otherwise the size check below (34 - 1 = 33) fails.
    const Expected expected[] = {
        {"GL_ObjCanMLevel", 3, "0"}, {"GL_PLQty", 3, "0"}, {"GL_QtyNum", 1, "2"}, {"GL_VchNoExpNoSave", 1, "1"},
        {"GL_BefPntVchSave", 1, "1"}, {"GL_PrintAcctIdInVch", 1, "1"}, {"GL_VchCanMakeReceipt", 1, "0"},
        {"GL_VchCanMakeReq", 1, "0"}, {"GL_ShowVchBottom", 3, "1"}, {"GL_AutoCalcVchEntPrice", 3, "1"},
        {"GL_OnlyUnCheckMySelfVch", 3, "1"}, {"GL_UseInputMobjForJZVch", 6, "NO"}, {"GL_AcctMutiCls", 3, "1"},
        {"GL_VchUseDetailObj", 3, "1"}, {"ICModifyBillVch", 3, "0"}, {"GL_MasOverLongNumInLdg", 1, "1"},
        {"GL_TableOutside", 3, "0"}, {"RPT_CanSimulatePost", 3, "0"}, {"RPT_MCLdgQtyShow", 3, "0"},
        {"GL_ShowZeroRecOnLdg", 3, "0"}, {"GL_TransferIsPlus", 3, "0"}, {"SYS_HandleOnYearEndErr", 1, "1"},
        {"SYS_NotUseTransOnYearClose", 3, "0"}, {"SYS_AutoDeleteCustAfterYearClose", 3, "0"},
        {"GL_MultiClsAccuAdjER", 3, "1"}, {"ICNoClose", 3, "0"}, {"PeriodEndBack", 3, "1"},
        {"PA_JudegDeptLevel", 3, "1"}, {"FANoCalcDepr", 3, "0"}, {"TR_CanAutoImpJnlRecOnEdit", 3, "0"},
        {"TR_CanImpCashJnlFromVch", 3, "0"}, {"TR_CanImpBankJnlFromVch", 3, "0"},
        {"TR_CheckTRJnlVchGroupNum", 3, "0"}, {"TR_OverWriteTrRecOnImp", 3, "0"},
    };
    for (const Expected& e : expected) {
        // Stays null when the name is not registered, which the ASSERT below catches before the
        // pointer is used.
        const db::OptionDef* found = nullptr;
        for (const db::OptionDef& def : db::DefaultOptions())
            if (QLatin1String(def.name) == QLatin1String(e.option))
                found = &def;
        ASSERT_NE(found, nullptr) << e.option;
        EXPECT_EQ(found->type, e.type) << e.option;
        EXPECT_STREQ(found->defaultText, e.defaultText) << e.option;
    }
    // And the dialog's table names exactly these (FANoCalcDepr has its own rule).
    EXPECT_EQ(AdvancedOptionFields().size(), std::size(expected) - 1);
    // The size check alone would miss a renamed option; this loop finds a field whose option has
    // no row above.
    for (const AdvancedOptionField& field : AdvancedOptionFields())
        EXPECT_TRUE(std::any_of(std::begin(expected), std::end(expected),
                                [&](const Expected& e) { return QLatin1String(e.option) == QLatin1String(field.option); }))
            << field.option;
}

// The two boxes read the same number differently. The first is ticked for 1 but not for -1, the
// second for either, so -1 is the value that tells the rules apart.
TEST_F(AdvancedOptionsTest, AStoredOneShowsTickedAStoredMinusOneUnticked) {
    struct Case {
        int stored;
        bool ticked;
    };
    for (const Case c : {Case{1, true}, Case{-1, false}, Case{0, false}}) {
        ASSERT_TRUE(db::SetOption("GL_VchNoExpNoSave", Value(c.stored)));
        ASSERT_TRUE(db::SetOption("GL_PrintAcctIdInVch", Value(c.stored)));  // shown "when true"
        // Constructed anew in each pass, because the boxes take their state from the options when
        // the dialog is built.
        dlgAdvance dialog;
        EXPECT_EQ(dialog.box("chkVchNoExp")->isChecked(), c.ticked) << c.stored;
        EXPECT_EQ(dialog.box("chkVchPntAcctID")->isChecked(), c.stored != 0) << c.stored;
    }
}

// The pay switch sits on the hidden payroll tab: OK must not turn a value
// payroll reads as "keep the pay data of staff who left" into 0.
TEST_F(AdvancedOptionsTest, TheHiddenPaySwitchKeepsItsValueThroughOk) {
    // The value is neither 0 nor 1, so writing back the state of the unticked box would lose it.
    db::WriteStdIni(db::StdIni::CalcAllPay, Value(QStringLiteral("-1")));
    dlgAdvance dialog;
    EXPECT_FALSE(dialog.chkCalcAllMayBeEmp()->isChecked());
    clickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Compared as text: the ini entry has to come back exactly as it was written.
    EXPECT_EQ(db::ReadStdIni(db::StdIni::CalcAllPay), "-1");
}

// Goes round twice: everything on, saved and reloaded, then everything off and saved. Cancel is
// tried last, against the known "off" state.
TEST_F(AdvancedOptionsTest, EveryBoxStoresItsOptionInItsOwnShape) {
    // Fields for which box() gives null are skipped. The number and the year-end choice have
    // controls of their own and are set separately.
    auto setAll = [](dlgAdvance& dialog, bool on) {
        for (const AdvancedOptionField& field : AdvancedOptionFields())
            if (QCheckBox* b = dialog.box(field.control))
                b->setChecked(on);
    };
    {
        dlgAdvance dialog;
        EXPECT_EQ(dialog.windowTitle(), u8("高级配置选项"));
        EXPECT_FALSE(dialog.tabs()->isTabVisible(4));
        // Tab 5 is the assets tab, which appears under the small-enterprise regime; this set
        // follows the enterprise one.
        EXPECT_FALSE(dialog.tabs()->isTabVisible(5));
        EXPECT_TRUE(dialog.tabs()->isTabVisible(6));
        // The 2 here and the choice 1 below are the registered defaults. The test then picks 4 and
        // 3, so a save that did nothing could not pass.
        EXPECT_EQ(dialog.intNo()->value(), 2);
        EXPECT_TRUE(dialog.yearEndOption(1)->isChecked());
        setAll(dialog, true);
        dialog.intNo()->setValue(4);
        dialog.yearEndOption(3)->setChecked(true);
        // The pay switch lives in the ini settings and not in the option table, so setAll does not
        // reach it.
        dialog.chkCalcAllMayBeEmp()->setChecked(false);
        clickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    for (const AdvancedOptionField& field : AdvancedOptionFields()) {
        const Value v = option(field.option);
        // Each shape is checked by its own stored form. Flag accepts any true value, but Stored01
        // must be exactly 1, because a check with toBool could let a -1 through.
        switch (field.shape) {
        case OptionShape::Flag: EXPECT_TRUE(v.toBool()) << field.option; break;
        case OptionShape::Stored01: EXPECT_EQ(v.toInt(), 1) << field.option; break;
        case OptionShape::YesNoText: EXPECT_EQ(v.toText(), "YES") << field.option; break;
        case OptionShape::Number: EXPECT_EQ(v.toInt(), 4); break;
        case OptionShape::YearEnd: EXPECT_EQ(v.toInt(), 3); break;
        }
    }
    EXPECT_EQ(db::ReadStdIni(db::StdIni::CalcAllPay), "0");
    {
        // A second dialog shows that each stored form is also read back as a tick, which checking
        // the options alone would not prove.
        dlgAdvance dialog;
        for (const AdvancedOptionField& field : AdvancedOptionFields()) {
            if (QCheckBox* b = dialog.box(field.control)) {
                EXPECT_TRUE(b->isChecked()) << field.control;
            }
        }
        EXPECT_FALSE(dialog.chkCalcAllMayBeEmp()->isChecked());
        EXPECT_TRUE(dialog.yearEndOption(3)->isChecked());
        setAll(dialog, false);
        clickOk(dialog);
    }
    for (const AdvancedOptionField& field : AdvancedOptionFields()) {
        const Value v = option(field.option);
        switch (field.shape) {
        case OptionShape::Flag: EXPECT_FALSE(v.toBool()) << field.option; break;
        case OptionShape::Stored01: EXPECT_EQ(v.toInt(), 0) << field.option; break;
        case OptionShape::YesNoText: EXPECT_EQ(v.toText(), "NO") << field.option; break;
        // The number and the year-end choice were not changed in the second round, so there is
        // nothing new to check for them.
        default: break;
        }
    }
    // Cancel stores nothing.
    dlgAdvance dialog;
    // The options were stored as off just before, so a Cancel that saved would show up as a true
    // value.
    setAll(dialog, true);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(option("GL_ObjCanMLevel").toBool());
}

// The valid choices are 1 to 3. A stored 0 leaves all three buttons unticked, and OK then falls
// back to 1 instead of keeping the 0.
TEST_F(AdvancedOptionsTest, AYearEndNumberOutsideOneToThreeShowsNoChoiceAndOkStoresOne) {
    ASSERT_TRUE(db::SetOption("SYS_HandleOnYearEndErr", Value(0)));
    dlgAdvance dialog;
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(dialog.yearEndOption(n)->isChecked()) << n;
    clickOk(dialog);
    EXPECT_EQ(option("SYS_HandleOnYearEndErr").toInt(), 1);
    ASSERT_TRUE(db::SetOption("SYS_HandleOnYearEndErr", Value(2)));
    dlgAdvance again;
    EXPECT_TRUE(again.yearEndOption(2)->isChecked());
}

// The notes depend on the change from off to on, not on the box being ticked: the second dialog
// finds both options already stored and stays silent.
TEST_F(AdvancedOptionsTest, OkNotesSwitchingOnMultiLevelItemsAndQuantitiesOnce) {
    dlgAdvance dialog;
    dialog.box("chkObjCanMLevel")->setChecked(true);
    dialog.box("chkPLQty")->setChecked(true);
    clickOk(dialog);
    // The order is fixed: the note on multi-level items comes first, then the one on quantities.
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_TRUE(ui.boxes()[0].prompt.startsWith(u8("系统在当前的版本中只有核算项目总账")));
    EXPECT_TRUE(ui.boxes()[1].prompt.contains(u8("[允许损益类科目同时核算数量和外币（初始化结束后）]")));
    ui.clearRecords();
    dlgAdvance again;  // already on: no notes
    clickOk(again);
    EXPECT_TRUE(ui.boxes().empty());

    // The small-enterprise regime names the accounts income and expense.
    ASSERT_TRUE(db::SetOption("GL_PLQty", Value(false)));
    // Must be set before the dialog is built and confirmed. Multi-level items are still on from
    // the first round, so just the quantity note is due.
    admin::DriftRegime = true;
    dlgAdvance drift;
    drift.box("chkPLQty")->setChecked(true);
    clickOk(drift);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_TRUE(ui.lastBox().prompt.contains(u8("[允许收支类科目同时核算数量和外币（初始化结束后）]")));
}

// The switch has no meaning under this regime: its box is hidden, and OK overwrites a stored true
// with false while the session flag stays at -1.
TEST_F(AdvancedOptionsTest, TheEnterpriseRegimeStoresNoDepreciationFalse) {
    ASSERT_TRUE(db::SetOption("FANoCalcDepr", Value(true)));
    dlgAdvance dialog;
    EXPECT_TRUE(dialog.chkFANoCalcDepr()->isHidden());
    clickOk(dialog);
    EXPECT_FALSE(option("FANoCalcDepr").toBool());
    EXPECT_EQ(common::CurrentSession.depreciationOn, -1);
}

// Walks the switch through refusal, confirmation and reopening, then through the case where the
// session flag alone is off.
TEST_F(AdvancedOptionsTest, ConfirmedNoDepreciationTurnsTheSessionFlagOffAndStaysLocked) {
    admin::DriftRegime = true;
    {
        dlgAdvance dialog;
        EXPECT_FALSE(dialog.chkFANoCalcDepr()->isHidden());
        EXPECT_TRUE(dialog.chkFANoCalcDepr()->isEnabled());
        dialog.chkFANoCalcDepr()->setChecked(true);
        // A second, unrelated change that acts as a witness: it must stay unsaved after No and be
        // saved after Yes, so a partial save is noticed.
        dialog.box("chkPeriodEndBack")->setChecked(false);
        ui.answer(No);
        clickOk(dialog);
        ASSERT_EQ(ui.boxes().size(), 1u);
        EXPECT_EQ(ui.lastBox().prompt, u8(kNoDepreciationQuestion));
        EXPECT_NE(dialog.result(), QDialog::Accepted);  // stays open, nothing saved
        EXPECT_FALSE(option("FANoCalcDepr").toBool());
        EXPECT_TRUE(option("PeriodEndBack").toBool());
        EXPECT_EQ(common::CurrentSession.depreciationOn, -1);

        // The same dialog is confirmed again, which also shows that the refusal left both edits in
        // the boxes.
        ui.answer(Yes);
        clickOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(option("FANoCalcDepr").toBool());
        EXPECT_FALSE(option("PeriodEndBack").toBool());
        // The session follows at once, without the set being opened again.
        EXPECT_EQ(common::CurrentSession.depreciationOn, 0);
    }
    ui.clearRecords();
    dlgAdvance again;
    EXPECT_TRUE(again.chkFANoCalcDepr()->isChecked());
    // Once stored, the switch cannot be taken back here, and therefore OK has nothing to ask.
    EXPECT_FALSE(again.chkFANoCalcDepr()->isEnabled());
    clickOk(again);
    EXPECT_TRUE(ui.boxes().empty());  // no second question
    EXPECT_TRUE(option("FANoCalcDepr").toBool());

    // Depreciation already off for the session: the box is locked unticked.
    ASSERT_TRUE(db::SetOption("FANoCalcDepr", Value(false)));
    // The option says false but the session flag is still 0 from the confirmation above, and the
    // flag alone is enough to lock the box.
    dlgAdvance off;
    EXPECT_FALSE(off.chkFANoCalcDepr()->isChecked());
    EXPECT_FALSE(off.chkFANoCalcDepr()->isEnabled());
}

// A set of the small-enterprise regime (made with its company type, logged
// on to) shows the assets tab: the no-depreciation switch and the impairment
// panel, whose upgrade gives a card saved without an impairment account the
// set's one.  The enterprise regime keeps the tab hidden.
TEST_F(AdvancedOptionsTest, TheSmallEnterpriseRegimeShowsTheAssetsTab) {
    // -1 asks for the enterprise chart instead of the special accounts alone, because the card and
    // the panel below name ordinary accounts.
    admin::NewAccountSetPlan plan = test::TestSetPlan(-1);
    plan.companyType = 21;  // 小企业会计制度
    const QString file = path("regime.AIS");
    ASSERT_TRUE(test::CreateSetAsManager(file, plan)) << ui.prompts().join("|").toStdString();
    // The other tests assign DriftRegime by hand. Here it has to come from the set's company type
    // through the logon, which the next ASSERT confirms.
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(admin::DriftRegime);
    // The logon opened a different set, so the handle taken in SetUp no longer fits.
    db = db::CurrentDb();
    // An opening card whose impairment account box was emptied.
    const assets::CardContext ctx = assets::ReadCardContext(*db, true);
    // The impairment account is the one that matters here: it is left unset, which makes this a
    // card the upgrade has to pick up.
    assets::OpeningCard card;
    card.drift = true;
    card.id = QStringLiteral("A01");
    card.name = u8("车床");
    card.assetAcct = QStringLiteral("1501");
    card.deprAcct = QStringLiteral("1502");
    card.entryDate = QDate(2023, 6, 1);
    card.group = 0;
    card.life = 60;
    card.orgValService = card.orgVal = Money::units(1200);
    card.formularyType = 0;
    // One split row carries the whole 100, on the "*" object of class 0.
    card.expense = {QStringLiteral("5502"), 0, QStringLiteral("*"), 100};
    card.contra = {QStringLiteral("5601"), 0, QStringLiteral("*"), 100};
    ASSERT_TRUE(assets::SaveOpeningCard(*db, card, ctx).ok());
    ui.clearRecords();

    dlgAdvance dialog;
    // isVisible() is true only for a widget whose window is shown and whose tab page is current,
    // hence show() and the switch to tab 5. Tests that ask isHidden() need neither.
    dialog.show();
    EXPECT_TRUE(dialog.tabs()->isTabVisible(5));
    dialog.tabs()->setCurrentIndex(5);
    EXPECT_TRUE(dialog.chkFANoCalcDepr()->isVisible());
    EXPECT_TRUE(dialog.txtDevalueAc()->isVisible());
    // Both accounts have to qualify before the upgrade box appears, so they are filled in before
    // it is checked and ticked.
    dialog.txtDevalueAc()->setText("1505");
    dialog.txtDevalueAc2()->setText("5601");
    ASSERT_TRUE(dialog.chkAutoUpdate()->isVisible());
    dialog.chkAutoUpdate()->setChecked(true);
    // Answers the question the upgrade asks before it touches any card.
    ui.answer(Yes);
    clickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ui.lastBox().prompt, u8(kCardUpgradeDoneText));
    EXPECT_EQ(db->scalar("SELECT FDevalueAcID FROM FACard WHERE FAssetID = 'A01'")->toText(), "1505");

    // Same set, other regime: the flag decides whether a newly built dialog shows the tab.
    admin::DriftRegime = false;
    dlgAdvance enterprise;
    EXPECT_FALSE(enterprise.tabs()->isTabVisible(5));
}

TEST_F(AdvancedOptionsTest, AnotherUsersLockShowsLockedAndOnlyAnAdministratorClearsIt) {
    // Written straight into the option, so the lock exists without this process holding it and
    // without a record of its owner.
    exec("UPDATE GLOptions SET LongNumVal = 1 WHERE OptionName = 'SYS_KeyLock'");
    dlgAdvance dialog;
    EXPECT_EQ(dialog.keyLockState()->text(), u8("被锁定"));
    EXPECT_EQ(dialog.btnCritcal()->text(), u8("撤消(&C)..."));
    EXPECT_TRUE(admin::KeyLockIsSet());

    // With role 0 the click is refused before any question is asked, so no answer is queued.
    common::CurrentSession.FRole = 0;
    QTest::mouseClick(dialog.btnCritcal(), Qt::LeftButton);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, u8(kKeyLockAdminOnlyText));
    EXPECT_TRUE(admin::KeyLockIsSet());

    // Role 1 passes the administrator check. The first answer is No, which must leave both the
    // lock and its label alone.
    common::CurrentSession.FRole = 1;
    ui.answer(No);
    QTest::mouseClick(dialog.btnCritcal(), Qt::LeftButton);
    // A lock set without an owner record (an older program's) says so.
    EXPECT_EQ(ui.lastBox().prompt, u8(kKeyLockClearQuestion) + "\n\n" + u8("关键锁的持有者没有记录。"));
    EXPECT_EQ(ui.lastBox().style, 4 | 32 | 256);
    EXPECT_TRUE(admin::KeyLockIsSet());
    EXPECT_EQ(dialog.keyLockState()->text(), u8("被锁定"));

    ui.answer(Yes);
    // The one button serves both directions: after clearing, its caption changes and the next
    // click sets the lock.
    QTest::mouseClick(dialog.btnCritcal(), Qt::LeftButton);
    EXPECT_FALSE(admin::KeyLockIsSet());
    EXPECT_EQ(dialog.keyLockState()->text(), u8("未锁定"));
    EXPECT_EQ(dialog.btnCritcal()->text(), u8("加锁(&C)"));

    // Setting it by hand asks with a warning; the lock stays after Cancel.
    ui.answer(Yes);
    QTest::mouseClick(dialog.btnCritcal(), Qt::LeftButton);
    EXPECT_EQ(ui.lastBox().prompt, u8(kKeyLockSetQuestion));
    EXPECT_EQ(ui.lastBox().style, 4 | 48 | 256);
    EXPECT_EQ(dialog.keyLockState()->text(), u8("被锁定"));
    // Cancel discards option edits, but the lock was set at the moment of the click and is not
    // undone.
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    EXPECT_TRUE(admin::KeyLockIsSet());
    // The lock outlives the dialog, so the test has to release it itself.
    admin::ClearKeyLock();
}

// Opening the dialog on a free lock must leave neither the stored flag nor a hold of this process
// behind, or other users would find the set locked.
TEST_F(AdvancedOptionsTest, AFreeLockIsProbedAndGivenBack) {
    dlgAdvance dialog;
    EXPECT_EQ(dialog.keyLockState()->text(), u8("未锁定"));
    EXPECT_FALSE(admin::KeyLockIsSet());
    EXPECT_FALSE(admin::KeyLockHeldHere());
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(dialog.findChild<QLabel*>("lblAppDate")->text(), "20060418");
    EXPECT_EQ(dialog.accountSetMark()->text(), AccountSetDateMark());
}

// The mark is the text of GLPref.LastAppWriterID. When the column is gone the function gives the
// word NULL rather than failing.
TEST_F(AdvancedOptionsTest, TheAccountSetMarkIsNullWithoutTheColumn) {
    if (!db->columnExists("GLPref", "LastAppWriterID"))
        exec("ALTER TABLE GLPref ADD COLUMN LastAppWriterID INTEGER");
    exec("UPDATE GLPref SET LastAppWriterID = 20050101");
    EXPECT_EQ(AccountSetDateMark(), "20050101");
    ASSERT_TRUE(db->dropColumn("GLPref", "LastAppWriterID").ok());
    EXPECT_EQ(AccountSetDateMark(), "NULL");
}

TEST_F(AdvancedOptionsTest, SpecFunIniHidesItsBoxesButTheyStillSave) {
    // An empty file is enough: its presence switches the boxes off, and it has to exist before the
    // dialog is built.
    QFile field(db::SpecFunIniPath());
    ASSERT_TRUE(field.open(QIODevice::WriteOnly));
    field.close();
    dlgAdvance dialog;
    for (const char* name : {"chkVchNoExp", "chkTableOutside", "chkOverWriteTrRec", "chkCalcAllMayBeEmp"})
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(name)->isHidden()) << name;
    EXPECT_FALSE(dialog.box("chkObjCanMLevel")->isHidden());
    // A hidden box still takes part in saving, so its stored value follows the control and not its
    // visibility.
    dialog.box("chkTableOutside")->setChecked(true);
    clickOk(dialog);
    EXPECT_TRUE(option("GL_TableOutside").toBool());
    // The file lies at a path shared by the tests; left there, it would hide the same boxes in
    // later dialogs.
    QFile::remove(db::SpecFunIniPath());
}

// A small fixed-asset set: accounts, cards without and with an impairment
// account, their splits and balances.
class CardUpgrade : public AdvancedOptionsTest {
protected:
    // Each row below is there for one rule of the upgrade, so changing a value here can empty a
    // test of its meaning without making it fail.
    void SetUp() override {
        AdvancedOptionsTest::SetUp();
        if (!db->columnExists("FACard", "FServiceDate"))
            exec("ALTER TABLE FACard ADD COLUMN FServiceDate DATE");
        if (!db->columnExists("FACard", "FFormularyType"))
            exec("ALTER TABLE FACard ADD COLUMN FFormularyType SMALLINT");
        // The codes form a tree by prefix: 161, 165 and 571 have a child account and are not
        // detail accounts, while 166, 569, 570 and 550 stand alone.
        for (const char* code : {"161", "16101", "165", "16501", "166", "569", "570", "571", "57101", "550"})
            exec("INSERT INTO GLAcct (FAcctID, FAcctName) VALUES (?, ?)", {QString(code), QString(code)});
        exec("UPDATE GLAcct SET FDepartment = 1 WHERE FAcctID = '570'");
        exec("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName) VALUES (0, '*', '*')");
        const char* cardSql = "INSERT INTO FACard (FAssetID, FAssetName, FDevalueAcID, FServiceDate, FFormularyType) "
                              "VALUES (?, ?, ?, ?, ?)";
        // C1 to C3 lack the impairment account in three ways, as null, empty text and blanks, and
        // all three must count as missing. C4 already has one and serves as the control.
        exec(cardSql, {"C1", "old card", Value::null(), QDate(2005, 6, 1), 3});
        exec(cardSql, {"C2", "new card", QString(), QDate(2006, 3, 1), 0});
        exec(cardSql, {"C3", "new card", QStringLiteral("  "), QDate(2006, 5, 1), 1});
        exec(cardSql, {"C4", "done card", QStringLiteral("166"), QDate(2006, 5, 1), 1});
        // The 7 and the zero rate are there to be changed: the upgrade clears the amount and
        // copies FRate into FDevalueRate for C1, while C4 keeps both.
        exec("INSERT INTO FABalDept (FPeriod, FAssetID, FDeptID, FRate, FDevalueRate, FDevalue) VALUES "
             "(1, 'C1', 'D1', 40, 0, 7), (1, 'C4', 'D1', 30, 0, 7)");
        exec("INSERT INTO FAVchDept (FPeriod, FType, FTypeNum, FAssetID, FDeptID, FRate, FDevalueRate) VALUES "
             "(1, 0, 1, 'C2', 'D1', 60, 0)");
        // C1 has two expense rows in period 1 and one in period 2, which shows whether splits are
        // made per period or per row.
        exec("INSERT INTO FABalExpense (FPeriod, FAssetID, FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate) "
             "VALUES (1, 'C1', '550', 0, '*', 50), (1, 'C1', '569', 0, '*', 50), (2, 'C1', '550', 0, '*', 100), "
             "(1, 'C2', '550', 0, '*', 100), (1, 'C4', '550', 0, '*', 100)");
        // C2 already has an impairment split, so the upgrade must not add a second one.
        exec("INSERT INTO FABalDevalue (FPeriod, FAssetID, FDevAcctID, FDevClsID, FDevObjID, FRate, FDevalue) "
             "VALUES (1, 'C2', '166', 0, '*', 100, 0)");
        // Two vouchers of C2, told apart by type and number, without any impairment split yet.
        exec("INSERT INTO FAVchExpense (FPeriod, FType, FTypeNum, FAssetID, FExpenseAcctID, FExpenseClsID, "
             "FExpenseObjID, FRate) VALUES (1, 0, 1, 'C2', '550', 0, '*', 100), (1, 1, 2, 'C2', '550', 0, '*', 100)");
        // Blank formula types are to be filled in; the 3 of C3 in period 1 is already set and must
        // survive.
        exec("INSERT INTO FABal (FPeriod, FAssetID, FFormularyType) VALUES (0, 'C1', NULL), (0, 'C2', NULL), "
             "(0, 'C3', NULL), (1, 'C3', 3), (0, 'C4', NULL)");
        exec("INSERT INTO FAEndBal (FPeriod, FAssetID, FFormularyType) VALUES (1, 'C2', NULL)");
        // The upgrade goes ahead when this account equals the one it is given; a later test
        // changes it to 167 to see it refuse.
        exec("UPDATE GLPref SET FDevalueAc = '166'");
    }
    // A failed query is reported and yields an empty Value, so the test continues without reading
    // a missing result.
    Value scalar(const QString& sql, const Params& params = {}) {
        auto v = db->scalar(sql, params);
        EXPECT_TRUE(v.ok());
        return v ? *v : Value();
    }
    int count(const char* table) { return int(scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt()); }
    // The table name is put into the text because SQL parameters can stand for values but not for
    // tables; period and card are bound.
    Value formulary(const char* table, int period, const char* card) {
        return scalar(QStringLiteral("SELECT FFormularyType FROM %1 WHERE FPeriod = ? AND FAssetID = ?").arg(table),
                      {period, QString(card)});
    }
};

// The name becomes part of the generated test's name, so it has to be unique and made of letters
// and digits.
struct PanelCase {
    const char* name;
    const char* impairment;
    const char* counter;
    bool counterShown;
    bool autoShown;
};

class ImpairmentPanelRules : public CardUpgrade, public testing::WithParamInterface<PanelCase> {};

// Calls the check directly, without a dialog, so a failing row points to the rule and not to the
// controls.
TEST_P(ImpairmentPanelRules, TheAccountsDecideWhatTheUpgradeOffers) {
    const PanelCase& c = GetParam();
    const ImpairmentPanel panel = CheckImpairmentAccounts(*db, u8(c.impairment), u8(c.counter));
    EXPECT_EQ(panel.counterShown, c.counterShown);
    EXPECT_EQ(panel.autoUpgradeShown, c.autoShown);
}

// The impairment account must exist, be first-level and be a detail account, or even the counter
// box stays hidden: 16501 has a parent, 571 has a child. The counter account must be an existing
// detail account without departments, different from the impairment account and not under 161 or
// 165. Spaces around a code are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, ImpairmentPanelRules,
    testing::Values(PanelCase{"Qualifies", "166", "569", true, true},
                    PanelCase{"TrimmedCodes", " 166 ", " 569", true, true},
                    PanelCase{"NoCounterYet", "166", "", true, false},
                    PanelCase{"ImpairmentBlank", "", "569", false, false},
                    PanelCase{"ImpairmentNotFirstLevel", "16501", "569", false, false},
                    PanelCase{"ImpairmentNotDetail", "571", "569", false, false},
                    PanelCase{"ImpairmentMissing", "999", "569", false, false},
                    PanelCase{"CounterCarriesDepartments", "166", "570", true, false},
                    PanelCase{"CounterNotDetail", "166", "571", true, false},
                    PanelCase{"CounterMissing", "166", "998", true, false},
                    PanelCase{"CounterIsTheImpairmentAccount", "166", "166", true, false},
                    PanelCase{"CounterUnderDepreciation", "166", "16501", true, false},
                    PanelCase{"CounterUnderAssets", "166", "16101", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The accounts are the qualifying pair from the table above, so the missing cards alone must be
// what hides the panel.
TEST_F(CardUpgrade, WithEveryCardUpgradedThePanelOffersNothing) {
    exec("UPDATE FACard SET FDevalueAcID = '166'");
    const ImpairmentPanel panel = CheckImpairmentAccounts(*db, "166", "569");
    EXPECT_FALSE(panel.counterShown);
    EXPECT_FALSE(panel.autoUpgradeShown);
}

// The panel is judged again at each change of text: 166 reveals the counter box, 569 the upgrade
// box, and 570, which carries departments, hides the latter again.
TEST_F(CardUpgrade, TheDialogShowsTheUpgradeBoxOnlyForQualifyingAccounts) {
    dlgAdvance dialog;
    EXPECT_TRUE(dialog.txtDevalueAc()->text().isEmpty());  // nothing loads them
    EXPECT_TRUE(dialog.txtDevalueAc2()->isHidden());
    EXPECT_TRUE(dialog.chkAutoUpdate()->isHidden());
    dialog.txtDevalueAc()->setText("166");
    EXPECT_FALSE(dialog.txtDevalueAc2()->isHidden());
    EXPECT_TRUE(dialog.chkAutoUpdate()->isHidden());
    dialog.txtDevalueAc2()->setText("569");
    EXPECT_FALSE(dialog.chkAutoUpdate()->isHidden());
    dialog.txtDevalueAc2()->setText("570");
    EXPECT_TRUE(dialog.chkAutoUpdate()->isHidden());
}

TEST_F(CardUpgrade, UpgradesEveryCardWithoutItsImpairmentAccount) {
    ui.answer(Yes);
    RunCardUpgrade(*db, "166", "569");
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[0].prompt,
              u8("您选择了自动升级固定资产卡片的选项，升级时系统将所有没有减值准备对方科目的固定资产卡片自动添加上减值准备科目代码为："
                 "166,减值准备对方科目为:569,是否继续？"));
    EXPECT_EQ(ui.boxes()[1].prompt, u8(kCardUpgradeDoneText));
    // Three steps for C1, C2 and C3; C4 needs no upgrade and is not counted.
    EXPECT_EQ(ui.progressMax(), 3);
    EXPECT_FALSE(ui.progressVisible());
    EXPECT_FALSE(ui.waitCursor());

    // Three upgraded cards and C4 make four. The impairment account 166 goes onto the card itself,
    // while the new split rows checked below carry the counter account 569.
    EXPECT_EQ(scalar("SELECT count(*) FROM FACard WHERE FDevalueAcID = '166'").toInt(), 4);
    EXPECT_EQ(scalar("SELECT FDevalueRate FROM FABalDept WHERE FAssetID = 'C1'").toDouble(), 40.0);
    EXPECT_EQ(scalar("SELECT FDevalue FROM FABalDept WHERE FAssetID = 'C1'").toDouble(), 0.0);
    EXPECT_EQ(scalar("SELECT FDevalueRate FROM FABalDept WHERE FAssetID = 'C4'").toDouble(), 0.0);  // not touched
    EXPECT_EQ(scalar("SELECT FDevalueRate FROM FAVchDept WHERE FAssetID = 'C2'").toDouble(), 60.0);
    // One impairment split per period of C1 (two expense rows in period 1);
    // C2's existing split stays the only one; C4 was not upgraded.
    EXPECT_EQ(scalar("SELECT group_concat(FPeriod || ':' || FDevAcctID || ':' || FDevObjID || ':' || FRate, ',') "
                     "FROM (SELECT * FROM FABalDevalue ORDER BY FAssetID, FPeriod)")
                  .toText(),
              "1:569:*:100.0,2:569:*:100.0,1:166:*:100.0");
    // Each of C2's two vouchers gets its own split, unlike the balance table, where C2 already had
    // one.
    EXPECT_EQ(scalar("SELECT group_concat(FType || '/' || FTypeNum || ':' || FDevAcctID, ',') "
                     "FROM (SELECT * FROM FAVchDevalue ORDER BY FType)")
                  .toText(),
              "0/1:569,1/2:569");
    // Blank formula types: the card's own before the start period, else 1 for 0 and 2 for others.
    EXPECT_EQ(formulary("FABal", 0, "C1").toInt(), 3);
    // C2's own type is 0, so the blank becomes 1; C3's is 1, so it becomes 2. C1 was in service
    // before the start period and passes on its own 3.
    EXPECT_EQ(formulary("FABal", 0, "C2").toInt(), 1);
    EXPECT_EQ(formulary("FAEndBal", 1, "C2").toInt(), 1);
    EXPECT_EQ(formulary("FABal", 0, "C3").toInt(), 2);
    EXPECT_EQ(formulary("FABal", 1, "C3").toInt(), 3);  // not blank: kept
    EXPECT_TRUE(formulary("FABal", 0, "C4").isNull());
    EXPECT_EQ(scalar("PRAGMA foreign_key_check").isEmpty(), true);
}

TEST_F(CardUpgrade, AFailingStepRollsEverythingBack) {
    // Counted before the run, since both tables must end with the same number of rows as they had.
    const int balDevalue = count("FABalDevalue");
    const int vchDevalue = count("FAVchDevalue");
    // The last card's first write fails, after two cards were written.
    exec("CREATE TEMP TRIGGER failOnC3 BEFORE UPDATE OF FDevalueAcID ON FACard WHEN NEW.FAssetID = 'C3' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The trigger's ABORT undoes just the failing statement and leaves the transaction open in
    // SQLite, so the work on C1 and C2 disappears only if the upgrade rolls back itself.
    ui.answer(Yes);
    RunCardUpgrade(*db, "166", "569");
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u8(kCardUpgradeFailedText)));
    // Just C4, which had the account from the start.
    EXPECT_EQ(scalar("SELECT count(*) FROM FACard WHERE FDevalueAcID = '166'").toInt(), 1);
    EXPECT_EQ(count("FABalDevalue"), balDevalue);
    EXPECT_EQ(count("FAVchDevalue"), vchDevalue);
    EXPECT_EQ(scalar("SELECT FDevalue FROM FABalDept WHERE FAssetID = 'C1'").toDouble(), 7.0);
    EXPECT_TRUE(formulary("FABal", 0, "C1").isNull());
    // The failure path has to clear up as well: progress display, wait cursor and transaction must
    // all be closed after the error.
    EXPECT_FALSE(ui.progressVisible());
    EXPECT_FALSE(ui.waitCursor());
    EXPECT_FALSE(db->inTransaction());
}

// With a start of 2006, period 3, February 2006 lies before it and 1 March does not; the day plays
// no part. In the 13-period case December counts as 12, which is still below 13.
TEST_F(CardUpgrade, TheStartPeriodComparesYearAndMonthAndAnUnreadableDateCountsAsBefore) {
    exec("UPDATE GLPref SET FStartYear = 2006, FstartPeriod = 3");
    EXPECT_TRUE(assets::IsBeforeStartPeriod(*db, QDate(2005, 12, 31)));
    EXPECT_TRUE(assets::IsBeforeStartPeriod(*db, QDate(2006, 2, 28)));
    EXPECT_FALSE(assets::IsBeforeStartPeriod(*db, QDate(2006, 3, 1)));
    EXPECT_FALSE(assets::IsBeforeStartPeriod(*db, QDate(2007, 1, 1)));
    EXPECT_TRUE(assets::IsBeforeStartPeriod(*db, QDate()));
    // A calendar of 13 periods starting in period 13: every month of the
    // start year lies before it.
    exec("UPDATE GLPref SET FstartPeriod = 13");
    EXPECT_TRUE(assets::IsBeforeStartPeriod(*db, QDate(2006, 12, 31)));

    // A card without a service date keeps its own formula type.
    exec("UPDATE GLPref SET FstartPeriod = 3");
    // The missing date counts as before the start period, so the blank takes the card's own 5; a
    // date after the start would have given 2.
    exec("UPDATE FACard SET FServiceDate = NULL, FFormularyType = 5 WHERE FAssetID = 'C3'");
    // Called directly, so no question is asked and the result itself reports success.
    ASSERT_TRUE(UpgradeCardsForImpairment(*db, "166", "569").ok());
    EXPECT_EQ(formulary("FABal", 0, "C3").toInt(), 5);
}

// Two ways to change nothing: the user says No, or the set's impairment account is not the one
// entered. Either way C4 stays the one card with 166.
TEST_F(CardUpgrade, NoOrAnotherImpairmentAccountChangesNothing) {
    ui.answer(No);
    RunCardUpgrade(*db, "166", "569");
    EXPECT_EQ(ui.boxes().size(), 1u);
    exec("UPDATE GLPref SET FDevalueAc = '167'");
    ui.answer(Yes);
    RunCardUpgrade(*db, "166", "569");
    // One question from each run. A completed upgrade would have added its closing message as a
    // third box.
    EXPECT_EQ(ui.boxes().size(), 2u);  // the question only
    EXPECT_EQ(scalar("SELECT count(*) FROM FACard WHERE FDevalueAcID = '166'").toInt(), 1);
}

}  // namespace
}  // namespace qb::app
