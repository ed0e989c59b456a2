// The entry window's tool bar, printing, receipts and account balance, on a
// set made by CreateAccountSet and opened after a real logon.

#include "admin/admin_globals.h"
#include "common/app_session.h"
#include "common/note_print_setup.h"
#include "db/gloptions.h"
#include "db/ini_settings.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "tests/voucher/store_fixture.h"
#include "tests/voucher/voucher_window.h"
#include "tests/support/typing.h"
#include "voucher/entry_balance.h"
#include "voucher/entry_hooks.h"
#include "voucher/entry_print.h"
#include "voucher/frmVoucher.h"
#include "voucher/print/frmVoucherGZ.h"
#include "voucher/print/note_setup.h"
#include "voucher/print/voucher_print_format.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace qb::test {
namespace {

using voucher::frmVoucher;
using voucher::VoucherEntry;
namespace VoucherMode = voucher::VoucherMode;
using voucher::VoucherToOpen;

// The bar queries below address tools through this band, while menus are looked up by their own
// name without it.
const QString kBand = QStringLiteral("Voucher");

// Takes the place of the real print host and keeps the pages of a job so a test can read them.
// Whole-grid printing and page setup report failure and a grid preview does nothing, so only jobs
// that go through a page source leave a trace here.
class RecordingHost : public LedgerPrintHost {
public:
    bool pageSetup(LedgerGrid&) override { return false; }
    bool print(LedgerGrid&, int) override { return false; }
    void preview(LedgerGrid&) override {}
    // Success means the source gave at least one page; an empty job reports false, as a failed
    // print does.
    bool printPages(LedgerPageSource& source, int, QWidget*) override {
        record(source);
        return !pages.empty();
    }
    void previewPages(LedgerPageSource& source, QWidget*) override { record(source); }
    // Clears first, so pages holds the last job alone. A job that never reaches the host leaves
    // the earlier pages standing, which is why a test expecting no output empties the list before
    // it runs the tool.
    void record(LedgerPageSource& source) {
        pages.clear();
        for (int i = 0, n = source.pageCount(); i < n; ++i)
            pages.push_back(source.page(i));
    }
    std::vector<LedgerPage> pages;
};

// Fixture for one entry window at a time with printing diverted to the recording host. Tests put
// vouchers into the set with store(), load them with open(), and then read the bar, the window's
// fields and the recorded pages.
class EntryToolsTest : public VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would go on with a set that may not be open.
        if (HasFatalFailure())
            return;
        // The host is a member of this fixture, so the previous one is kept and must be put back
        // before the fixture goes away.
        m_previousHost = InstallLedgerPrintHost(&host);
        admin::RegionalVoucherPrint = 0;
        addAccount("1002", QStringLiteral("银行存款"));
        addAccount("100202", QStringLiteral("建行"));
        // 1002 becomes a summary account above 100201 and 100202; the level 1 print below adds the
        // two up into it.
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FDetail = 0 WHERE FAcctID = '1002'").ok());
        setPref("FAddAfterSave", false);
    }
    // The window is closed first, while the print host and the set it works on are still in place.
    // The hooks are emptied because the balance tests install ones that capture their own local
    // variables, which must not be called from a later test.
    void TearDown() override {
        CloseVoucherWindow(w);
        voucher::SetEntryWindowHooks({});
        InstallLedgerPrintHost(m_previousHost);
        VoucherStoreFixture::TearDown();
    }

    // Closes the window of the last call before it loads the next, so a test that changes stored
    // data calls this again to see the change. A returned reference is good only until the next
    // call. The period is 1 throughout, and number 0 goes with a new voucher.
    frmVoucher& open(int mode, int number = 0, const QString& group = QStringLiteral("记")) {
        CloseVoucherWindow(w);
        return OpenVoucherWindow(w, *db, {mode, 1, group, number});
    }
    void type(QWidget* cell, const QString& text) { TypeInto(cell, text); }
    // 记-n: the given entries, stored unposted in period 1.
    void store(int number, std::vector<VoucherEntry> e, const QString& group = QStringLiteral("记")) {
        // On only around this save, which has to store the number the test chose; the windows
        // opened afterwards run with the preference off.
        setPref("fModifyVchNum", true);
        auto h = header(group, number);
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        setPref("fModifyVchNum", false);
    }
    // Writes print format 1, with quantity and foreign currency columns off. The account level is
    // the one value that varies: 1 sums detail accounts up to their first-level account, and tests
    // that do not look at summing pass -1.
    void addFormat(int printLevel) {
        ASSERT_TRUE(db->exec(
            "INSERT OR REPLACE INTO GLPrnFormat (FNote, fType, FID, FName, FDefaultID, FUnit, FW1, FW2, FW3, FW4, FW5, FW6, "
            "FW7, FLeftMargin, FRightMargin, FTopMargin, FBottomMargin, FHLine, FLinesPerNote, FH0, FH1, FH2, FH3, "
            "FEntryBorder, FFrameBorder, FPrintQty, FPrintFcy, FPrnAcctLevel, FIncludeObj, FCataID) VALUES "
            "(0, -1, 1, '新增格式', 1, 0, 1400, 2400, 800, 1400, 1200, 1400, 1400, 1440, 720, 720, 720, 450, 5, "
            "360, 360, 720, 360, 50, 30, 0, 0, ?, 1, -1)",
            {printLevel})
                        .ok());
    }

    // Declared before the window, so it is destroyed after it.
    RecordingHost host;
    std::unique_ptr<frmVoucher> w;

private:
    // What InstallLedgerPrintHost returned in SetUp, put back by TearDown.
    LedgerPrintHost* m_previousHost = nullptr;
};

// The category counts add up to the total, 9 + 5 + 3 + 1 + 12 = 30, so no tool can sit in a
// category not listed here. A tool added to the bar changes both the total and the count of its
// category.
TEST_F(EntryToolsTest, BarHoldsEveryToolWithItsCategoryCaptionsAndMenu) {
    open(VoucherMode::New);
    CommandBar* bar = w->bar();
    const QStringList names = bar->toolNames(kBand);
    ASSERT_EQ(names.size(), 30);
    QMap<QString, int> perCategory;
    for (const QString& n : names)
        ++perCategory[bar->category(kBand, n)];
    EXPECT_EQ(perCategory.value("File"), 9);
    EXPECT_EQ(perCategory.value("Move"), 5);
    EXPECT_EQ(perCategory.value("View"), 3);
    EXPECT_EQ(perCategory.value("Tools"), 1);
    EXPECT_EQ(perCategory.value("Edit"), 12);
    // (tool, menu caption, tooltip, bar caption)
    const struct {
        // In a menu caption the text after the tab is what Qt shows in the shortcut column, so F7
        // is part of the text compared. A null bar caption means there is none to compare.
        const char *name, *menu, *tip, *bar;
    } rows[] = {{"Save", "保存凭证(&S)", "保存凭证", "保存"},
                {"PrintPreview", "打印预览(&V)...", "打印预览", "预览"},
                {"Goto", "跳转", "跳转到某一条凭证", "跳转到.."},
                {"Lookup", "获取(&C)...\tF7", "获取", "获取"},
                {"AmtExistNotCalc", "金额存在时不跟随单价重算", "金额存在时不跟随单价重算", nullptr}};
    for (const auto& r : rows) {
        QAction* a = bar->tool(kBand, QString::fromLatin1(r.name));
        ASSERT_TRUE(a) << r.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(r.menu)) << r.name;
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(r.tip)) << r.name;
        if (r.bar) {
            EXPECT_EQ(a->iconText(), QString::fromUtf8(r.bar)) << r.name;
        }
    }
    EXPECT_EQ(bar->menu("mnuFile")->title(), QStringLiteral("文件(&F)"));
    EXPECT_TRUE(bar->menu("mnuFile")->actions().contains(bar->tool(kBand, "SetupFormat")));
    EXPECT_TRUE(bar->menu("mnuTools")->actions().contains(bar->tool(kBand, "Calculator")));
    // Switches: the template one starts checked; no balance window, no tool.
    EXPECT_TRUE(bar->isChecked(kBand, "KeepVchTemp"));
    // This test installs no accountBalance hook, and the tool stays hidden without one;
    // WindowShowsTheBalanceOnlyForTheCurrentPeriod sets the hook before opening and finds it
    // visible.
    EXPECT_FALSE(bar->isVisible(kBand, "AcctBal"));
}

// The pass with the right has to come first, since the second pass deletes the right's row and
// nothing puts it back. The window is opened anew for each mode, so each check sees the tools as
// they stand after loading.
TEST_F(EntryToolsTest, PrintToolsFollowThePrintRightInEveryMode) {
    store(1, {entry("5501", Money::units(10), {}), entry("100201", {}, Money::units(10))});
    for (bool withRight : {true, false}) {
        if (!withRight) {
            ASSERT_TRUE(db->exec("DELETE FROM GLUserAccess WHERE FBinUser = ? AND FObjectTypeID = 0 AND FObjectID = 1 "
                                 "AND FAccessMask = 256",
                                 {common::CurrentSession.FbinPID})
                            .ok());
        }
        for (int mode : {VoucherMode::View, VoucherMode::New, VoucherMode::Edit, VoucherMode::Check}) {
            open(mode, mode == VoucherMode::New ? 0 : 1);
            for (const char* tool : {"Print", "PrintPreview", "SetupFormat"})
                EXPECT_EQ(w->bar()->isEnabled(kBand, tool), withRight) << tool << " mode " << mode;
        }
    }
    // A disabled tool prints nothing even when run.
    addFormat(-1);
    // The window still open is the last of the loop, in check mode without the print right. The
    // format is added first so that a missing format cannot be the reason for the empty result.
    host.pages.clear();
    w->runTool("PrintPreview");
    EXPECT_TRUE(host.pages.empty());
}

// The same voucher is opened before and after it is voided: the first opening shows that Check is
// available and the mark hidden, so the differences after the update come from FDeleted alone.
TEST_F(EntryToolsTest, VoidedVoucherInCheckModeShowsTheMarkAndCannotBeChecked) {
    store(1, {entry("5501", Money::units(10), {}), entry("100201", {}, Money::units(10))});
    open(VoucherMode::Check, 1);
    EXPECT_TRUE(w->bar()->isEnabled(kBand, "Check"));
    EXPECT_FALSE(w->imgDeleted->isVisible());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1 WHERE FNum = 1").ok());
    open(VoucherMode::Check, 1);
    EXPECT_FALSE(w->bar()->isEnabled(kBand, "Check"));
    EXPECT_TRUE(w->imgDeleted->isVisible());
    for (const char* tool : {"Save", "Restore", "InsertEnt", "DeleteEnt"})
        EXPECT_FALSE(w->bar()->isEnabled(kBand, tool)) << tool;
}

// Moves the focus from an account cell to an amount, to a summary and then to the date in the
// header. Lookup goes with the kind of cell, while the insert, delete, copy and paste tools need
// the focus in an entry.
TEST_F(EntryToolsTest, EntryToolsAndLookupFollowTheFocus) {
    open(VoucherMode::New);
    type(w->txtExp[0], "ab");
    type(w->txtAcctID[0], "5501");
    EXPECT_TRUE(w->bar()->isEnabled(kBand, "Lookup"));
    type(w->txtDebit[0], "10");
    EXPECT_FALSE(w->bar()->isEnabled(kBand, "Lookup"));  // an amount has no lookup
    w->txtExp[0]->setFocus(Qt::MouseFocusReason);
    // Lets the pending focus events be handled before the tool states are read.
    QApplication::processEvents();
    EXPECT_TRUE(w->bar()->isEnabled(kBand, "CopyEnt"));
    w->txtDate->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    for (const char* tool : {"InsertEnt", "DeleteEnt", "CopyEnt", "PasteEnt", "Lookup"})
        EXPECT_FALSE(w->bar()->isEnabled(kBand, tool)) << tool;
}

// The switch passes from window to window through the stored setting. It starts stored as 1 and
// checked, is run and stored off, is found off by the second window, is run again there, and is
// found on by the third.
TEST_F(EntryToolsTest, AccountWarningSwitchIsStoredForTheNextWindow) {
    // Writes the starting value itself, so the test does not rest on the setting's default.
    db::WriteStdIni(db::StdIni::AccountWarning, Value(QStringLiteral("1")));
    open(VoucherMode::New);
    EXPECT_TRUE(w->bar()->isChecked(kBand, "EnabledAcctWarn"));
    w->runTool("EnabledAcctWarn");
    EXPECT_FALSE(w->bar()->isChecked(kBand, "EnabledAcctWarn"));
    EXPECT_FALSE(db::ReadStdIniFlag(db::StdIni::AccountWarning));
    open(VoucherMode::New);
    EXPECT_FALSE(w->bar()->isChecked(kBand, "EnabledAcctWarn"));
    w->runTool("EnabledAcctWarn");
    open(VoucherMode::New);
    EXPECT_TRUE(w->bar()->isChecked(kBand, "EnabledAcctWarn"));
}

// At level 1 the debits on 100201 and 100202 print as one line of 100 + 50 = 150 on 1002, against
// the credit of 150 on 5501.
TEST_F(EntryToolsTest, PrintSumsToTheLevelAndLeavesTheWindowsEntries) {
    addFormat(1);
    store(1, {entry("100201", Money::units(100), {}), entry("100202", Money::units(50), {}),
              entry("5501", {}, Money::units(150))});
    open(VoucherMode::View, 1);
    w->runTool("PrintPreview");
    ASSERT_EQ(host.pages.size(), 1u);
    const LedgerPage& page = host.pages[0];
    // The credit line prints 150.00 as well, so this alone does not prove the summing; the absence
    // of the two single amounts below does.
    EXPECT_TRUE(page.findText(QStringLiteral("150.00")));
    EXPECT_FALSE(page.findText(QStringLiteral("100.00")));
    // Works only because findText compares a whole text: 150.00 contains 50.00, and a search for
    // parts of a text would find it.
    EXPECT_FALSE(page.findText(QStringLiteral("50.00")));
    // Summing for print must leave the window's own entries alone: still three of them, the second
    // on its detail account, and the header total unchanged.
    ASSERT_EQ(w->VchEntries.size(), 3u);
    EXPECT_EQ(w->VchEntries[1].FAcctID, QStringLiteral("100202"));
    EXPECT_EQ(w->VchHeader.debitTotal, Money::units(150));
    EXPECT_EQ(w->txtAcctID[1]->text(), QStringLiteral("100202"));

    // A voucher being entered prints only once it would pass a save's check.
    open(VoucherMode::New);
    type(w->txtExp[0], "ab");
    type(w->txtAcctID[0], "5501");
    type(w->txtDebit[0], "10");
    // The earlier preview left its page here, and it would be mistaken for output of this one.
    host.pages.clear();
    w->runTool("PrintPreview");
    EXPECT_TRUE(host.pages.empty());
    EXPECT_FALSE(ui.prompts().isEmpty());  // the check's message
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum <> 1"), 0);  // never saved
}

// Runs the print job directly on a header and entries that are neither stored nor shown in a
// window, so the choice between refusal and pre-printed form depends on the entries and the set's
// tables alone.
TEST_F(EntryToolsTest, PrePrintedReceiptVoucherMustFitItsFormat) {
    addFormat(-1);
    ASSERT_TRUE(voucher::AutoSetNote(*db, path("NoteLayouts"), true));
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES (?, 10)",
                         {QStringLiteral("收")}).ok());
    // The insert above leaves an existing group row as it is, so the type is set separately to
    // hold in both cases.
    ASSERT_TRUE(db->exec("UPDATE GLVchGroup SET FGroupType = 0 WHERE FGroup = ?", {QStringLiteral("收")}).ok());
    common::SetNoteTypeInUse(*db, QStringLiteral("001"), true);
    voucher::VoucherHeader h = header(QStringLiteral("收"), 1);
    // Balanced at 10 + 10 against 20, so the refusal is about the two debit lines and not about
    // the totals.
    const std::vector<VoucherEntry> twoDebits = {entry("100201", Money::units(10), {}),
                                                 entry("100202", Money::units(10), {}),
                                                 entry("5501", {}, Money::units(20))};
    voucher::EntryVoucherPrint job(*db, h, twoDebits, false);
    EXPECT_FALSE(job.run(PrintAction::Preview));
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("此凭证不符合收、付款凭证套打格式！"));

    // One debit on a bank account fits and goes to the form, not the
    // voucher engine.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FIsBankAc = 1 WHERE FAcctID = '100201'").ok());
    // The refusal above is still on record, and the last check of this test looks for that same
    // prompt.
    ui.clearRecords();
    const std::vector<VoucherEntry> oneDebit = {entry("100201", Money::units(20), {}),
                                                entry("5501", {}, Money::units(20))};
    voucher::EntryVoucherPrint fits(*db, h, oneDebit, false);
    // The result is not looked at; what counts is the road the job took, told by usedNotePrint and
    // by the absence of the refusal.
    fits.run(PrintAction::Preview);
    EXPECT_TRUE(fits.usedNotePrint());
    EXPECT_FALSE(ui.prompts().contains(QStringLiteral("此凭证不符合收、付款凭证套打格式！")));
}

// The plain layout prints on type 001 and the currency layout on 002. The two flags start out
// opposite, so the check mark tells which type the switch was read from.
TEST_F(EntryToolsTest, PrePrintedSwitchFollowsTheCurrencyLayoutsDocumentType) {
    ASSERT_TRUE(voucher::AutoSetNote(*db, path("NoteLayouts"), true));
    common::SetNoteTypeInUse(*db, QStringLiteral("001"), false);
    common::SetNoteTypeInUse(*db, QStringLiteral("002"), true);
    open(VoucherMode::New);
    EXPECT_EQ(w->GetNoteType(), QStringLiteral("001"));
    w->RefreshNotePrintTool();
    EXPECT_TRUE(w->bar()->isEnabled(kBand, "UseNotePrint"));
    EXPECT_FALSE(w->bar()->isChecked(kBand, "UseNotePrint"));
    w->runTool("CyView");
    EXPECT_EQ(w->GetNoteType(), QStringLiteral("002"));
    // Qt sends this signal just before a menu opens. Sending it by hand refreshes the switch for
    // the new layout without a popup that would have to be closed again.
    Q_EMIT w->bar()->menu("mnuFile")->aboutToShow();
    EXPECT_TRUE(w->bar()->isChecked(kBand, "UseNotePrint"));
    // The switch writes the type's flag.
    w->runTool("UseNotePrint");
    EXPECT_FALSE(w->bar()->isChecked(kBand, "UseNotePrint"));
    // Read back from the set for type 002, the type of the layout on screen; 001 was off from the
    // start and could not show the change.
    EXPECT_FALSE(common::PrepareNotePrint(*db, QStringLiteral("002"), false));
}

// The receipt is made from what is on screen. Answering No to the save question still shows it,
// with the credit of 7 that has not left its cell, although 10 against 7 does not balance.
TEST_F(EntryToolsTest, ReceiptAsksToSaveAndShowsTheUnsavedEntries) {
    db::SetOption(QStringLiteral("GL_BefPntVchSave"), true);
    db::SetOption(QStringLiteral("GL_VchCanMakeReceipt"), true);
    open(VoucherMode::New);
    EXPECT_TRUE(w->bar()->isEnabled(kBand, "Receipt"));
    type(w->txtExp[0], "ab");
    type(w->txtAcctID[0], "5501");
    type(w->txtDebit[0], "10");
    type(w->txtExp[1], "cd");
    type(w->txtAcctID[1], "100201");
    type(w->txtCredit[1], "7");  // still being edited
    std::vector<VoucherEntry> shown;
    // Has to be queued before the tool is run, because the receipt window is modal and runTool
    // does not return until it closes. The timer fires inside that window's event loop, copies the
    // entries out and closes it.
    QTimer::singleShot(0, [&shown] {
        if (auto* view = qobject_cast<voucher::frmVoucherGZ*>(QApplication::activeModalWidget())) {
            shown = view->entries();
            view->close();
        }
    });
    ui.answer(common::MsgResult::No);
    w->runTool("Receipt");
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("保存当前凭证吗？"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].FDebit, Money::units(10));
    EXPECT_EQ(shown[1].FAcctID, QStringLiteral("100201"));
    EXPECT_EQ(shown[1].FCredit, Money::units(7));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch"), 0);
}

// --- the account balance ----------------------------------------------------

class EntryBalanceTest : public EntryToolsTest {
protected:
    // Writes a posted balance straight into the table, in RMB and with the year's turnover equal
    // to the period's. The ending balance is taken as given, not worked out, so a caller must pass
    // one that agrees with the rest. Class 0 and item * stand for an account without items.
    void balanceRow(const QString& account, Money begin, Money debit, Money credit, Money end, int cls = 0,
                    const QString& item = QStringLiteral("*"), int period = 1) {
        ASSERT_TRUE(db->exec("INSERT INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, "
                             "FCredit, FYtdDebit, FYtdCredit, FEndBal) VALUES (?, ?, ?, ?, 'RMB', 0, ?, ?, ?, ?, ?, ?)",
                             {period, account, cls, item, begin, debit, credit, debit, credit, end})
                        .ok());
    }
    // The eight amounts of the first line in debit and credit pairs: beginning, period, year to
    // date, ending. Zeros come back on an error, which is also recorded as a failure, but an empty
    // list of lines gives zeros without one.
    std::array<Money, 8> amounts(const VoucherEntry& e) {
        auto view = voucher::BuildAccountBalanceView(*db, e, 1);
        EXPECT_TRUE(view.ok());
        if (!view.ok() || view->lines.empty())
            return {};
        return view->lines[0].amounts;
    }
};

TEST_F(EntryBalanceTest, PostedBalancePlusUnpostedEntriesOfThePeriod) {
    balanceRow("5501", Money::units(1000), Money::units(200), Money::units(50), Money::units(1150));
    store(1, {entry("5501", Money::units(30), {}), entry("100201", {}, Money::units(30))});
    store(2, {entry("100201", Money::units(10), {}), entry("5501", {}, Money::units(10))});
    // Posted and voided vouchers are in the balance already or not at all.
    store(3, {entry("5501", Money::units(7), {}), entry("100201", {}, Money::units(7))});
    store(4, {entry("5501", Money::units(9), {}), entry("100201", {}, Money::units(9))});
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPosted = 1 WHERE FNum = 3").ok());
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FDeleted = 1 WHERE FNum = 4").ok());
    // Vouchers 1 and 2 add 30 to the debit and 10 to the credit: 200 + 30 = 230, 50 + 10 = 60, and
    // the ending balance is 1150 + 30 - 10 = 1170. The 7 posted and the 9 voided are left out.
    const std::array<Money, 8> expected = {Money::units(1000), {}, Money::units(230), Money::units(60),
                                           Money::units(230), Money::units(60), Money::units(1170), {}};
    EXPECT_EQ(amounts(entry("5501", {}, {})), expected);

    // Beginning on the credit side, ending by the account's direction.
    ASSERT_TRUE(db->exec("UPDATE GLBal SET FBegBal = -1000000, FEndBal = 400000").ok());
    // The table holds amounts in ten-thousandths. The beginning of -1000000 is -100.00 and shows
    // as 100 in the credit column; the ending 400000 is 40.00, and 40 + 30 - 10 gives 60 on the
    // debit side.
    auto a = amounts(entry("5501", {}, {}));
    EXPECT_EQ(a[0], Money());
    EXPECT_EQ(a[1], Money::units(100));
    EXPECT_EQ(a[6], Money::units(60));
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FDC = 'C' WHERE FAcctID = '5501'").ok());
    // This is -500.00. With the vouchers deleted below nothing is added to it, and the account,
    // now a credit one, shows 500 in the ending credit column.
    ASSERT_TRUE(db->exec("UPDATE GLBal SET FEndBal = -5000000").ok());
    ASSERT_TRUE(db->exec("DELETE FROM GLVch").ok());
    a = amounts(entry("5501", {}, {}));
    EXPECT_EQ(a[6], Money());
    EXPECT_EQ(a[7], Money::units(500));

    // No balance row: only the unposted entries count.
    a = amounts(entry("100202", {}, {}));
    EXPECT_EQ(a, (std::array<Money, 8>{}));
    // An account that does not exist is an error with a message, unlike an existing one without a
    // balance row, which gives zeros.
    auto missing = voucher::BuildAccountBalanceView(*db, entry("9999", {}, {}), 1);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text, QStringLiteral("会计科目：9999不存在。"));
}

// In a whole-unit set the unposted entries count as posting will book
// them, in whole units, also a voucher of an older release that stored the
// unrounded amount as a base-currency line's foreign amount.
TEST_F(EntryBalanceTest, WholeUnitSetsCountTheUnpostedEntriesInWholeUnits) {
    setPref("FVchNeedDecimal", false);
    store(1, {entry("5501", *Money::parse("10.50"), {}), entry("100201", {}, *Money::parse("10.50"))});
    store(2, {entry("5501", *Money::parse("20.40"), {}), entry("100201", {}, *Money::parse("20.40"))});
    // Imitates the older voucher on the 5501 line. Were this foreign amount counted, the total
    // would be 11 + 20.40 = 31.40 instead of 31.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FFcyAmt = ? WHERE FNum = 2 AND FAcctID = '5501'",
                         {*Money::parse("20.40")})
                    .ok());
    const auto a = amounts(entry("5501", {}, {}));
    EXPECT_EQ(a[2], Money::units(31));  // 11 + 20
    EXPECT_EQ(a[6], Money::units(31));
}

// An account kept by several classes has one balance per item, so the view has a line for the
// customer and one for the department, each with figures from its own class and item.
TEST_F(EntryBalanceTest, SeveralClassAccountShowsOneLinePerItemCustomerFirst) {
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FMutiCls = 1, FDepartment = 1, FCustomer = 1, FClsID = NULL "
                         "WHERE FAcctID = '1122'").ok());
    ASSERT_TRUE(db->exec("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName) VALUES (1, 'C01', '华为'), "
                         "(2, 'D01', '销售部')").ok());
    balanceRow("1122", Money::units(5), {}, {}, Money::units(5), 2, QStringLiteral("D01"));
    VoucherEntry e = entry("1122", {}, {});
    // On such an account the entry names no single class; its items stand in the customer and
    // department fields instead.
    e.FClsID = Value::null();
    e.FCustID = QStringLiteral("C01");
    e.FDeptID = QStringLiteral("D01");
    auto view = voucher::BuildAccountBalanceView(*db, e, 1);
    ASSERT_TRUE(view.ok());
    EXPECT_EQ(view->heading, QStringLiteral("核算项目"));
    ASSERT_EQ(view->lines.size(), 2u);
    EXPECT_EQ(view->lines[0].name, QStringLiteral("华为"));
    EXPECT_EQ(view->lines[1].name, QStringLiteral("销售部"));
    // The one balance row belongs to class 2, item D01, so the 5 appears on the department's line
    // and the customer's stays at zero.
    EXPECT_EQ(view->lines[1].amounts[0], Money::units(5));
    EXPECT_EQ(view->lines[0].amounts[0], Money());
}

TEST_F(EntryBalanceTest, WindowShowsTheBalanceOnlyForTheCurrentPeriod) {
    std::optional<voucher::AccountBalanceView> shown;
    voucher::EntryWindowHooks hooks;
    // Takes the place of the balance window and keeps a copy of the view, which is read after the
    // command has returned.
    hooks.accountBalance = [&shown](const voucher::AccountBalanceView& v, QWidget*) { shown = v; };
    voucher::SetEntryWindowHooks(hooks);
    balanceRow("5501", Money::units(1000), {}, {}, Money::units(1000));
    store(1, {entry("5501", Money::units(30), {}), entry("100201", {}, Money::units(30))});
    open(VoucherMode::Edit, 1);
    ASSERT_TRUE(w->bar()->isVisible(kBand, "AcctBal"));
    // Puts the focus in the first entry, the one on 5501 whose balance is expected.
    w->txtExp[0]->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    w->runTool("AcctBal");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->heading, QStringLiteral("科目名称"));
    EXPECT_EQ(shown->period, QStringLiteral("1期"));
    EXPECT_EQ(shown->currency, QStringLiteral("RMB"));
    EXPECT_EQ(shown->accountName, w->txtAcctName[0]->text());
    // 1000 posted plus 30 unposted. The 30 is the voucher open in this window, and it is counted
    // once.
    EXPECT_EQ(shown->lines.at(0).amounts[6], Money::units(1030));
    EXPECT_FALSE(w->BalanceCheckRunning);

    // A voucher dated in another period shows the message and no window.
    shown.reset();
    ui.clearRecords();
    // Moves the set's current period on while the window keeps its voucher of period 1, so the two
    // no longer agree.
    setPref("FCurrPeriod", 2);
    w->runTool("AcctBal");
    EXPECT_FALSE(shown);
    EXPECT_EQ(ui.lastBox().prompt, QStringLiteral("凭证日期所处的期间不是当前期间,只能查当前期间的科目余额"));
}

// A new entry on an account kept only in the base currency shows the
// balance in the base currency before its row is left (the account puts
// its one currency into the entry as it is typed).
TEST_F(EntryBalanceTest, ANewBaseCurrencyEntryShowsItsBalanceBeforeTheRowIsLeft) {
    std::optional<voucher::AccountBalanceView> shown;
    voucher::EntryWindowHooks hooks;
    hooks.accountBalance = [&shown](const voucher::AccountBalanceView& v, QWidget*) { shown = v; };
    voucher::SetEntryWindowHooks(hooks);
    // With no currency of its own the account is kept in the base currency alone, which is the
    // case tested here.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = NULL WHERE FAcctID = '5501'").ok());
    balanceRow("5501", Money::units(1000), {}, {}, Money::units(1000));
    store(1, {entry("5501", Money::units(30), {}), entry("100201", {}, Money::units(30))});
    open(VoucherMode::New);
    type(w->txtExp[0], QStringLiteral("费用"));
    type(w->txtAcctID[0], "5501");
    type(w->txtDebit[0], "5");
    // Makes sure typing has not already taken the entry into the voucher; otherwise the checks
    // below would no longer test a row still being edited.
    ASSERT_EQ(w->CurEntry.changed, -1);  // still in the row
    EXPECT_EQ(w->txtCyID[0]->text(), QStringLiteral("RMB"));
    w->runTool("AcctBal");
    ASSERT_TRUE(shown) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(shown->currency, QStringLiteral("RMB"));
    // The debit of 30 comes from the stored voucher. The 5 being typed is not counted, so the
    // ending balance is 1000 + 30 = 1030 and not 1035.
    const std::array<Money, 8> expected = {Money::units(1000), {}, Money::units(30), {},
                                           Money::units(30), {}, Money::units(1030), {}};
    EXPECT_EQ(shown->lines.at(0).amounts, expected);
}

}  // namespace
}  // namespace qb::test
