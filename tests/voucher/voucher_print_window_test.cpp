// The receipt and notice window and the batch print dialog, offscreen: what
// their previews lay out (a recording print host stands in for Qt's preview).
#include "tests/voucher/recording_print_host.h"
#include "tests/voucher/store_fixture.h"

#include "basedata/account_maintenance.h"
#include "basedata/item_maintenance.h"
#include "common/note_print_setup.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "voucher/print/dlgNotePrintSetup.h"
#include "voucher/print/dlgPrintFormat.h"
#include "voucher/print/dlgPrintVch.h"
#include "voucher/print/frmVoucherGZ.h"
#include "voucher/print/note_setup.h"
#include "voucher/print/receipt_print.h"
#include "voucher/print/voucher_print_format.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_groups.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

using RecordingHost = test::RecordingPrintHost;

// Puts a recording print host in place of the installed one and fills a store with one default
// print format and voucher 记-12. VoucherToOpen is left pointing at that voucher, so a test that
// builds frmVoucherGZ and calls loadVoucher with empty arguments gets 记-12 from the store. The
// helpers add further vouchers, groups, forms and journal lists, which a test needs in place
// before it builds the dialog that reads them.
class VoucherPrintWindows : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would run on a store that was not set up.
        if (HasFatalFailure()) return;
        // Installed ahead of the assertions below, so m_previous already holds the host to restore
        // if one of them ends SetUp early.
        m_previous = InstallLedgerPrintHost(&host);
        setPref("fModifyVchNum", true);
        // These are globals that outlive a test, so each test has to start them from a known
        // state.
        ReceiptPrintMode = false;
        ReceiptTickCount = 0;
        admin::RegionalVoucherPrint = 0;
        // The receipt's own column widths are left out of the row on purpose:
        // ReceiptPreviewPrintsOnePagePerTickedEntry checks that they get filled in. Five lines per
        // note let 记-12 fit on one page.
        ASSERT_TRUE(db->exec(
            "INSERT OR REPLACE INTO GLPrnFormat (FNote, fType, FID, FName, FDefaultID, FUnit, FW1, FW2, FW3, FW4, FW5, FW6, "
            "FW7, FLeftMargin, FRightMargin, FTopMargin, FBottomMargin, FHLine, FLinesPerNote, FH0, FH1, FH2, FH3, "
            "FEntryBorder, FFrameBorder, FPrintQty, FPrintFcy, FPrnAcctLevel, FIncludeObj, FCataID) VALUES "
            "(0, -1, 1, '新增格式', 1, 0, 1400, 2400, 800, 1400, 1200, 1400, 1400, 1440, 720, 720, 720, 450, 5, "
            "360, 360, 720, 360, 50, 30, 0, 0, -1, 1, -1)")
                        .ok());
        // 记-12 of five entries: four debits of 10 … 40 on 1001, the credit on 1002.
        VoucherHeader h = header("记", 12);
        std::vector<VoucherEntry> e;
        // 10 + 20 + 30 + 40 = 100, which the credit on 1002 below balances.
        for (int k = 1; k <= 4; ++k) {
            e.push_back(entry("1001", Money::units(10 * k), Money()));
            // The numbered summary tells the entries apart on a recorded page, where "第3笔" can
            // come only from the third entry.
            e.back().FExp = QStringLiteral("第%1笔").arg(k);
        }
        e.push_back(entry("1002", Money(), Money::units(100)));
        e.back().FExp = QStringLiteral("第5笔");
        // A return of 0 means the voucher was stored; the tests below depend on it.
        ASSERT_EQ(save(VoucherMode::New, h, e), 0);
        // View mode makes the window read the voucher from the store by period 1, group and
        // number. Tests that need another voucher or mode overwrite this key before loading.
        VoucherToOpen = VoucherKey{VoucherMode::View, 1, QStringLiteral("记"), 12};
    }
    void TearDown() override {
        // The recorder is a member of the fixture and is destroyed with it, so the global pointer
        // must stop referring to it here.
        InstallLedgerPrintHost(m_previous);
        VoucherStoreFixture::TearDown();
    }

    // The standard forms registered ("自动设置") and the types switched on.
    void useForms(std::initializer_list<const char*> types) {
        // ASSERT_TRUE needs a void function and returns only from this helper; the calling test
        // carries on after a failure.
        ASSERT_TRUE(AutoSetNote(*db, path(QStringLiteral("layouts")), true));
        for (const char* t : types)
            common::SetNoteTypeInUse(*db, QLatin1String(t), true);
    }
    // Puts one voucher of period 1 on the list stored under `key`. A dlgPrintVch or
    // BatchVoucherPrint given the same key works on that list, so different keys keep several
    // lists apart within one test.
    void listInJournal(std::int32_t key, const QString& group, int number) {
        ASSERT_TRUE(db->exec("INSERT INTO GLVchFilter (FUID, FPeriod, FGroup, FNum) VALUES (?, 1, ?, ?)",
                             {key, group, number})
                        .ok());
    }
    // A voucher of `debits` debit entries on 1001 (10, 20, …) and the credit
    // on 1002.
    void storeVoucher(const QString& group, int number, int debits) {
        VoucherHeader h = header(group, number);
        std::vector<VoucherEntry> e;
        // The credit is summed along with the debits so that the voucher balances for any count:
        // six debits give 10 + … + 60 = 210, and seven entries in all.
        Money total;
        for (int k = 1; k <= debits; ++k) {
            e.push_back(entry("1001", Money::units(10 * k), Money()));
            total += Money::units(10 * k);
        }
        e.push_back(entry("1002", Money(), total));
        // On a refusal the prompts shown so far go into the failure message, since the return code
        // alone does not say why.
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    }
    void addGroup(const QString& group, int type) {
        // REPLACE lets a test give another type to a group whose key is already in the table.
        ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLVchGroup (FGroup, FGroupType, FOrder) VALUES (?, ?, ?)",
                             {group, type, type + 1})
                        .ok());
    }
    // Runs `check` on the modal dialog `open` shows, then closes it.
    template <class Dialog>
    static bool checkModal(const std::function<void()>& open, const std::function<void(Dialog&)>& check) {
        // `open` blocks in the dialog's own event loop and returns only once the dialog has
        // closed, so the check has to run from a timer started beforehand. Returns true only if a
        // dialog of the expected class appeared.
        bool seen = false;
        QTimer timer;  // gone with this call, should no dialog open
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                seen = true;
                check(*d);
                // Ends the dialog's loop, which lets `open` return; a check must therefore not
                // keep the dialog's address for later use.
                d->reject();
            } else if (QWidget* other = QApplication::activeModalWidget()) {
                // A modal window of another class is closed too, otherwise `open` would never
                // return and the test would hang instead of failing.
                other->close();
            }
        });
        // A zero timeout fires on the first pass of an event loop, here the one the modal dialog
        // runs inside `open`. If `open` returns without running a loop, the timer never fires and
        // `seen` stays false.
        timer.start(0);
        open();
        return seen;
    }
    static bool pageHas(const LedgerPage& page, const char* text) { return page.findText(QString::fromUtf8(text)); }

    RecordingHost host;

private:
    // The host that was installed before this test, kept for TearDown.
    LedgerPrintHost* m_previous = nullptr;
};

TEST_F(VoucherPrintWindows, ReceiptPreviewPrintsOnePagePerTickedEntry) {
    // The second constructor argument chooses the form: true gives the receipt, false the notice.
    frmVoucherGZ window(*db, true);
    window.loadVoucher({}, {});
    // Fatal, because the lines below index rows that exist only if all five entries were loaded.
    ASSERT_EQ(window.entries().size(), 5u);
    EXPECT_EQ(window.txtExp[0]->text(), QString::fromUtf8("第1笔"));
    for (int row : {1, 2, 4})
        window.Check[row]->click();
    // Rows count from 0, so 1, 2 and 4 are entries 2, 3 and 5. The first tick is what turns the
    // print mode from voucher to receipts.
    EXPECT_EQ(ReceiptTickCount, 3);
    EXPECT_TRUE(ReceiptPrintMode);

    window.runTool(QStringLiteral("PrintPreview"));
    ASSERT_EQ(host.pages.size(), 3u);
    const LedgerPage& second = host.pages[1];
    // The page number counts ticked entries, not the voucher's: the second tick is entry 3, so
    // page 2/3 carries "第3笔" and page 3 the credit of 100.00.
    EXPECT_TRUE(second.findText(QString::fromUtf8("记字第12号（2/3）")));
    EXPECT_TRUE(second.findText(QString::fromUtf8("收 据")));
    EXPECT_TRUE(second.findText(QString::fromUtf8("收/缴款人:")));
    EXPECT_TRUE(second.findText(QString::fromUtf8("第3笔")));
    EXPECT_TRUE(host.pages[2].findText(QString::fromUtf8("第5笔")));
    EXPECT_TRUE(host.pages[2].findText(QStringLiteral("100.00")));
    // The blank receipt widths were filled from the standard widths.
    auto format = LoadDefaultVoucherFormat(*db);
    ASSERT_TRUE(format);
    // The four widths add up to 10000, as do the seven FW widths of the fixture's row. The format
    // is loaded afresh, which shows that the preview stored them. The extra parentheses keep the
    // commas from splitting the macro's arguments.
    EXPECT_EQ(format->fww, (std::array<int, 4>{1400, 3600, 3600, 1400}));

    // Unticking all goes back to the whole voucher in the standard layout.
    for (int row : {1, 2, 4})
        window.Check[row]->click();
    // A second click on a box unticks it, so the count falls from 3 to 0, and with the last tick
    // gone the mode goes back to the whole voucher.
    EXPECT_EQ(ReceiptTickCount, 0);
    EXPECT_FALSE(ReceiptPrintMode);
    window.runTool(QStringLiteral("PrintPreview"));
    // One page after three without clearing the recorder: host.pages holds the pages of the latest
    // job.
    ASSERT_EQ(host.pages.size(), 1u);
    EXPECT_TRUE(host.pages[0].findText(QString::fromUtf8("记  账  凭  证")));
}

// An entry on an account kept by customer and department holds its items in
// the customer and department codes and no class of its own: the receipt
// names the customer, else the department.  An entry without items names
// nobody.
TEST_F(VoucherPrintWindows, ReceiptNamesTheReceivingUnitOfAMultiClassEntry) {
    // The items are added first because the entries below refer to them by code: class 1 is used
    // for the customer, class 2 for the department.
    for (const auto& [cls, code, name] : {std::tuple{1, "C01", "华联商厦"}, std::tuple{2, "D01", "销售部"}}) {
        basedata::ItemRecord item;
        item.classId = cls;
        item.code = QString::fromLatin1(code);
        item.name = QString::fromUtf8(name);
        ASSERT_TRUE(basedata::AddItem(*db, item).ok()) << code;
    }
    basedata::AccountRecord account = basedata::ProposeChildAccount(*db, QStringLiteral("1221"));
    account.code = QStringLiteral("122101");
    account.name = QString::fromUtf8("货款");
    // No single class on the account; the multiClass flag with customer and department makes its
    // entries hold item codes instead.
    account.classId = 0;
    account.multiClass = true;
    account.customer = true;
    account.department = true;
    auto refusal = basedata::CheckAccount(*db, account, QString());
    // Two outcomes are kept apart: ok() says that the check could run, and a value inside it is
    // the reason for refusing the account.
    ASSERT_TRUE(refusal.ok());
    ASSERT_FALSE(refusal->has_value()) << (*refusal)->text.toStdString();
    const auto added = basedata::AddAccount(*db, account);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();

    VoucherHeader h = header("记", 20);
    // Debits 30 + 20 + 5 = 55 balance the credit. The three debits cover the three cases: both
    // codes, department only, and no items.
    std::vector<VoucherEntry> e{entry("122101", Money::units(30), Money()), entry("122101", Money::units(20), Money()),
                                entry("1001", Money::units(5), Money()), entry("1002", Money(), Money::units(55))};
    e[0].FCustID = QStringLiteral("C01");
    e[0].FDeptID = QStringLiteral("D01");
    e[1].FDeptID = QStringLiteral("D01");
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    // None of the four entries has a class of its own, so the names on the receipts below can only
    // come from the customer and department codes.
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FNum = 20 AND FClsID IS NULL"), 4);

    VoucherToOpen = VoucherKey{VoucherMode::View, 1, QStringLiteral("记"), 20};
    frmVoucherGZ window(*db, true);
    window.loadVoucher({}, {});
    for (int row : {0, 1, 2})
        window.Check[row]->click();
    window.runTool(QStringLiteral("PrintPreview"));
    ASSERT_EQ(host.pages.size(), 3u);
    // Entry 0 has both codes, and the customer wins over the department.
    EXPECT_TRUE(pageHas(host.pages[0], "接收单位：华联商厦"));
    EXPECT_TRUE(pageHas(host.pages[1], "接收单位：销售部"));
    EXPECT_TRUE(pageHas(host.pages[2], "接收单位："));
}

TEST_F(VoucherPrintWindows, NoticeDiffersOnlyInTitleAndSignature) {
    {
        // The inner block ends the window's life before the globals are checked, since they are
        // reset when it goes away.
        frmVoucherGZ window(*db, false);
        window.loadVoucher({}, {});
        window.Check[0]->click();
        window.runTool(QStringLiteral("PrintPreview"));
        ASSERT_EQ(host.pages.size(), 1u);
        EXPECT_TRUE(host.pages[0].findText(QString::fromUtf8("通  知  单")));
        EXPECT_TRUE(host.pages[0].findText(QString::fromUtf8("经办：")));
        EXPECT_FALSE(host.pages[0].findText(QString::fromUtf8("收/缴款人:")));
    }
    // Closing the window clears the print state every job reads.
    EXPECT_FALSE(ReceiptPrintMode);
    EXPECT_EQ(ReceiptTickCount, 0);
    EXPECT_FALSE(PrintAsReceipt);
}

TEST_F(VoucherPrintWindows, UnreadableVoucherShowsEmptyAndWritesNothing) {
    // No voucher 99 is stored. Edit mode is used because opening for change is where a failed load
    // could otherwise take a serial number or add a group.
    VoucherToOpen = VoucherKey{VoucherMode::Edit, 1, QStringLiteral("记"), 99};
    // COALESCE turns the NULL that MAX gives for an empty table into 0, so the comparison works on
    // a store without serial numbers.
    const auto serial = count("SELECT COALESCE(MAX(FVchSerialNum), 0) FROM GLVchSerialNum");
    const auto groups = count("SELECT COUNT(*) FROM GLVchGroup");
    frmVoucherGZ window(*db, true);
    window.loadVoucher({}, {});
    EXPECT_TRUE(window.entries().empty());
    EXPECT_FALSE(window.Check[0]->isEnabled());
    // The failed load must not turn the request into a new voucher.
    EXPECT_EQ(VoucherToOpen.mode, VoucherMode::Edit);
    EXPECT_EQ(count("SELECT COALESCE(MAX(FVchSerialNum), 0) FROM GLVchSerialNum"), serial);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVchGroup"), groups);
}

TEST_F(VoucherPrintWindows, TicksFollowTheirEntriesWhenScrolling) {
    VoucherHeader h = header("记", 13);
    std::vector<VoucherEntry> e;
    for (int k = 1; k <= 7; ++k)
        e.push_back(entry("1001", Money::units(k), Money()));
    // 1 + 2 + … + 7 = 28, so the eight entries balance; they are never saved.
    e.push_back(entry("1002", Money(), Money::units(28)));
    // In New mode loadVoucher takes the header and entries it is given instead of reading the
    // store, so this must be set before the call.
    VoucherToOpen.mode = VoucherMode::New;  // the entry window's own copy
    frmVoucherGZ window(*db, true);
    window.loadVoucher(h, e);
    ASSERT_TRUE(window.sbEntry->isEnabled());
    window.Check[4]->click();  // entry 5
    // Row r now shows entry index 3 + r. The tick on index 4 moves to row 1, while row 4 shows
    // index 7, which was not ticked.
    window.sbEntry->setValue(3);
    EXPECT_TRUE(window.Check[1]->isChecked());  // entry 5 now shows in row 1
    EXPECT_FALSE(window.Check[4]->isChecked());
    EXPECT_EQ(ReceiptTickCount, 1);
    // ticks() is indexed by position in the voucher, not by visible row, so scrolling does not
    // change it.
    EXPECT_TRUE(window.ticks()[4]);
}

TEST_F(VoucherPrintWindows, BatchDialogPreviewsWhatTheJournalLists) {
    // The key 31 is what ties this list to the dialog built with the same number below.
    ASSERT_TRUE(db->exec("INSERT INTO GLVchFilter (FUID, FPeriod, FGroup, FNum) VALUES (31, 1, '记', 12)").ok());
    dlgPrintVch dialog(*db, 31);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("打印记账凭证"));
    QTest::mouseClick(dialog.btnPrintPreview, Qt::LeftButton);
    ASSERT_EQ(host.pages.size(), 1u);
    EXPECT_EQ(host.actions.back(), PrintAction::Preview);
    EXPECT_TRUE(host.pages[0].findText(QString::fromUtf8("记字第12号（1/1）")));
    QTest::mouseClick(dialog.btnPrint, Qt::LeftButton);
    // A plain batch print is sent as MenuPrint; the batch on pre-printed forms further down uses
    // ButtonPrint.
    EXPECT_EQ(host.actions.back(), PrintAction::MenuPrint);

    // Nothing is listed under 32, so the dialog opens but the preview ends in a prompt.
    dlgPrintVch empty(*db, 32);
    QTest::mouseClick(empty.btnPrintPreview, Qt::LeftButton);
    EXPECT_EQ(ui.prompts().back(), QString::fromUtf8("要打印的凭证数为零。"));
}

// The group list narrows the job to the listed vouchers of one group; the
// dialog names the group and the count before anything prints.
TEST_F(VoucherPrintWindows, BatchDialogPrintsTheListedVouchersOfTheChosenGroup) {
    addGroup(QStringLiteral("转"), 2);
    storeVoucher(QStringLiteral("转"), 3, 1);
    listInJournal(33, QStringLiteral("记"), 12);
    listInJournal(33, QStringLiteral("转"), 3);
    dlgPrintVch dialog(*db, 33);
    ASSERT_TRUE(dialog.lstVchGroup);
    EXPECT_EQ(dialog.lstVchGroup->itemText(0), QString::fromUtf8("(全部)"));
    // The value -1 stands for all groups; it cannot clash with a group type, which the tests
    // number from 0.
    EXPECT_EQ(dialog.lstVchGroup->itemData(0).toInt(), -1);
    EXPECT_EQ(dialog.lblScope->text(), QString::fromUtf8("打印范围：序时簿中列出的全部凭证，共 2 张。"));
    QTest::mouseClick(dialog.btnPrintPreview, Qt::LeftButton);
    EXPECT_EQ(host.pages.size(), 2u);

    const int transfer = dialog.lstVchGroup->findText(QStringLiteral("转"));
    // findText gives -1 for a missing group and index 0 is "(全部)", so only a value above 0 is a
    // real group.
    ASSERT_GT(transfer, 0);
    dialog.lstVchGroup->setCurrentIndex(transfer);
    EXPECT_EQ(dialog.lblScope->text(), QString::fromUtf8("打印范围：序时簿中列出的“转”字凭证，共 1 张。"));
    // Emptied so that the count below can come only from the narrowed preview and not from the two
    // pages before.
    host.pages.clear();
    QTest::mouseClick(dialog.btnPrintPreview, Qt::LeftButton);
    ASSERT_EQ(host.pages.size(), 1u);
    EXPECT_TRUE(pageHas(host.pages[0], "转字第3号（1/1）"));
    EXPECT_FALSE(pageHas(host.pages[0], "记字第12号（1/1）"));
}

// --- pre-printed forms -------------------------------------------------------

TEST_F(VoucherPrintWindows, BatchOnFormsPrintsOneRecordPerVoucherWithItsFields) {
    addGroup(QStringLiteral("记"), GroupType::Other);
    // Debits 10 to 60 total 210; with the credit there are seven entries, too many for one
    // five-line note.
    storeVoucher(QStringLiteral("记"), 13, 6);  // seven entries: two notes
    listInJournal(31, QStringLiteral("记"), 12);
    listInJournal(31, QStringLiteral("记"), 13);
    // The types have to be on before the dialog is built, because its form check box is expected
    // to be ticked from the start.
    useForms({"001", "002"});
    dlgPrintVch dialog(*db, 31);
    EXPECT_FALSE(dialog.chkUseNotePrint->isHidden());
    EXPECT_FALSE(dialog.btnFormatSetup->isHidden());
    EXPECT_TRUE(dialog.optAuto->isChecked());
    EXPECT_TRUE(dialog.chkUseNotePrint->isChecked());  // both types print on forms

    QTest::mouseClick(dialog.btnPrintPreview, Qt::LeftButton);
    // One note for 记-12 and two for 记-13 make three pages.
    ASSERT_EQ(host.pages.size(), 3u) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(host.actions.back(), PrintAction::Preview);
    const LedgerPage& first = host.pages[0];
    EXPECT_TRUE(pageHas(first, "记字 第12号"));
    EXPECT_TRUE(pageHas(first, "第1笔"));
    EXPECT_TRUE(pageHas(first, "40.00"));
    EXPECT_TRUE(pageHas(first, "1/1"));
    EXPECT_TRUE(pageHas(first, "壹佰元整"));
    // 记-13 on two notes: its totals only on the second.
    EXPECT_TRUE(pageHas(host.pages[1], "记字 第13号"));
    EXPECT_TRUE(pageHas(host.pages[1], "1/2"));
    EXPECT_FALSE(pageHas(host.pages[1], "210.00"));
    EXPECT_TRUE(pageHas(host.pages[2], "2/2"));
    // The sixth debit, 60.00, falls on the second note together with the totals.
    EXPECT_TRUE(pageHas(host.pages[2], "60.00"));
    EXPECT_TRUE(pageHas(host.pages[2], "210.00"));

    // Printing goes to the printer at once, without the printer dialog.
    QTest::mouseClick(dialog.btnPrint, Qt::LeftButton);
    EXPECT_EQ(host.actions.back(), PrintAction::ButtonPrint);
}

TEST_F(VoucherPrintWindows, BatchOnFormsRefusesWithoutSetupAndOverSeveralGroupTypes) {
    listInJournal(31, QStringLiteral("记"), 12);
    dlgPrintVch dialog(*db, 31);
    EXPECT_FALSE(dialog.chkUseNotePrint->isChecked());
    // The click turns the types on but no form has been set up for them, so the preview is refused
    // with a prompt and nothing reaches the host.
    QTest::mouseClick(dialog.chkUseNotePrint, Qt::LeftButton);  // switches 001 and 002 on
    QTest::mouseClick(dialog.btnPrintPreview, Qt::LeftButton);
    EXPECT_EQ(ui.prompts().back(), QString::fromUtf8("无套打设置"));
    EXPECT_TRUE(host.pages.empty());

    useForms({"001"});
    addGroup(QStringLiteral("收"), 0);
    addGroup(QStringLiteral("付"), 1);
    storeVoucher(QStringLiteral("收"), 1, 1);
    storeVoucher(QStringLiteral("付"), 1, 1);
    listInJournal(32, QStringLiteral("收"), 1);
    listInJournal(32, QStringLiteral("付"), 1);
    BatchVoucherPrint batch(*db);
    // Preparing a list of mixed group types succeeds; the refusal comes only from runNotes, after
    // the job's types are known.
    ASSERT_TRUE(batch.prepareNotes(32, QStringLiteral("001")));
    // 2 is the state for a list with more than one group type, here 收 with type 0 and 付 with type
    // 1.
    EXPECT_EQ(batch.JobGroupTypeState(), 2);
    EXPECT_FALSE(batch.runNotes(common::PrintActionPreview));
    EXPECT_EQ(ui.prompts().back(), QString::fromUtf8("在套打状态下，只能对一种类型的凭证进行连续打印，\n\n"
                                                     "     请在过滤条件中进行过滤后再打印 ！"));
    EXPECT_TRUE(host.pages.empty());
}

TEST_F(VoucherPrintWindows, BatchReceiptVouchersPrintOnTheReceiptFormWithoutTheirCashEntry) {
    addGroup(QStringLiteral("收"), 0);
    addAccount("6001", QString::fromUtf8("主营业务收入"));
    // 收-5: cash 60 in, 20 and 40 out; 收-6 has two debits and does not fit.
    VoucherHeader h = header(QStringLiteral("收"), 5);
    // One cash debit of 60 against credits of 20 + 40: the single debit is what lets the voucher
    // fit the receipt form.
    std::vector<VoucherEntry> e{entry("1001", Money::units(60), Money()), entry("5501", Money(), Money::units(20)),
                                entry("6001", Money(), Money::units(40))};
    e[0].FExp = QString::fromUtf8("收回货款");
    // Left blank so that "收回货款", which only the cash entry holds, must have been handed on to this
    // entry when it shows up in the printed body.
    e[1].FExp = QString();
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    storeVoucher(QStringLiteral("收"), 6, 2);
    listInJournal(33, QStringLiteral("收"), 5);
    listInJournal(33, QStringLiteral("收"), 6);
    useForms({"001", "00A"});

    BatchVoucherPrint batch(*db);
    ASSERT_TRUE(batch.prepareNotes(33, QStringLiteral("001")));
    // Three entries are stored; the cash debit moves to the head and two remain as lines.
    EXPECT_EQ(batch.job().voucher(0).entryCount, 2);  // the cash entry prints in the head
    // Asking for form 001 with group type 0 leads to the receipt form 00A, which is why useForms
    // switches on both.
    EXPECT_EQ(BatchVoucherPrint::NoteTypeOfGroup(*db, QStringLiteral("001"), 0), QStringLiteral("00A"));
    ASSERT_TRUE(batch.runNotes(common::PrintActionPreview));
    ASSERT_EQ(host.pages.size(), 2u);
    const LedgerPage& receipt = host.pages[0];
    // The receipt form's head names the cash account.
    bool cashInHead = false;
    for (const LedgerPageText& t : receipt.texts)
        cashInHead |= t.text.startsWith(QStringLiteral("1001 "));
    EXPECT_TRUE(cashInHead);
    EXPECT_TRUE(pageHas(receipt, "20.00"));
    EXPECT_TRUE(pageHas(receipt, "40.00"));
    EXPECT_TRUE(pageHas(receipt, "收回货款"));  // the first other entry takes the voucher's summary
    // A voucher that does not fit still gets its page, which carries the message instead of
    // stopping the batch.
    EXPECT_TRUE(pageHas(host.pages[1], "套打格式不符"));
}

TEST_F(VoucherPrintWindows, ReceiptWindowPrintsTheWholeVoucherOnItsFormWhateverTheTicks) {
    addGroup(QStringLiteral("记"), GroupType::Other);
    frmVoucherGZ window(*db, true);
    window.loadVoucher({}, {});
    window.Check[1]->click();
    window.Check[2]->click();
    useForms({"001"});
    // The form type was switched on behind the open window, so its menu check has to be brought up
    // to date by hand.
    window.refreshNoteTool();
    EXPECT_TRUE(window.bar()->isChecked(QStringLiteral("mnuFile"), QStringLiteral("UseNotePrint")));
    window.runTool(QStringLiteral("PrintPreview"));
    ASSERT_EQ(host.pages.size(), 1u);
    EXPECT_TRUE(pageHas(host.pages[0], "第1笔"));
    EXPECT_TRUE(pageHas(host.pages[0], "第5笔"));
    EXPECT_TRUE(pageHas(host.pages[0], "100.00"));

    // Switched off from the window: the ticks print their receipts again.
    window.runTool(QStringLiteral("UseNotePrint"));
    EXPECT_FALSE(common::PrepareNotePrint(*db, QStringLiteral("001"), false));
    window.runTool(QStringLiteral("PrintPreview"));
    // Two pages for the two ticks set at the start: printing on the form left them in place.
    EXPECT_EQ(host.pages.size(), 2u);
}

TEST_F(VoucherPrintWindows, PrintedVoucherFieldsAnswerTheDataEvent) {
    // Group and number identify the voucher for LoadVoucher, which then fills in the header and
    // the entries.
    VoucherHeader h = header("记", 12);
    std::vector<VoucherEntry> entries;
    ASSERT_TRUE(LoadVoucher(*db, h, entries));
    ReceiptVoucherPrint print(*db, h, entries, {});
    ASSERT_TRUE(print.prepare());
    EXPECT_EQ(print.job().CellText(0, QStringLiteral("VCHNO"), 0), QString::fromUtf8("记字 第12号"));
    // The arguments are record, field and entry index; index 4 is the credit of 100.
    EXPECT_EQ(print.job().CellText(0, QStringLiteral("FDC"), 4), QString::fromUtf8("贷"));
    EXPECT_EQ(print.job().CellText(0, QStringLiteral("CREDIT"), 4), QStringLiteral("100.00"));
    // The side without an amount gives an empty text, not 0.00.
    EXPECT_EQ(print.job().CellText(0, QStringLiteral("DEBIT"), 4), QString());
}

TEST_F(VoucherPrintWindows, ReceiptWindowStepsThroughTheCallersListKeepingTicks) {
    storeVoucher(QStringLiteral("记"), 13, 1);
    // The journal's navigation button: moves over 12 and 13.
    QPushButton nav;
    const std::vector<int> list{12, 13};
    int pos = 0;
    // Window and journal talk through the button's Tag property: the window writes the direction
    // and clicks, and the handler answers OK after a move, or BOF or EOF if there is none. Any
    // direction other than First, Last and Next counts as a step back.
    QObject::connect(&nav, &QPushButton::clicked, [&] {
        const QString d = nav.property("Tag").toString();
        int next = d == QLatin1String("First") ? 0 : d == QLatin1String("Last") ? 1
                 : d == QLatin1String("Next")  ? pos + 1
                                               : pos - 1;
        // At either end neither pos nor VoucherToOpen changes, so the window keeps its voucher.
        // From 13, Next gives 1 + 1 = 2 and the answer EOF.
        if (next < 0 || next > 1) {
            nav.setProperty("Tag", next < 0 ? QStringLiteral("BOF") : QStringLiteral("EOF"));
            return;
        }
        pos = next;
        // The handler only names the next voucher; loading it is left to the window.
        VoucherToOpen.FNum = list[std::size_t(pos)];
        nav.setProperty("Tag", QStringLiteral("OK"));
    });

    frmVoucherGZ window(*db, true);
    window.loadVoucher({}, {});
    EXPECT_FALSE(window.bar()->isEnabled(QStringLiteral("VoucherToolbar"), QStringLiteral("Next")));  // no list
    window.setCallerNav(&nav);
    EXPECT_TRUE(window.bar()->isEnabled(QStringLiteral("VoucherToolbar"), QStringLiteral("Next")));
    window.Check[4]->click();

    window.runTool(QStringLiteral("Next"));
    EXPECT_EQ(window.txtVchNum->text(), QStringLiteral("13"));
    EXPECT_EQ(window.entries().size(), 2u);
    // 13 has two entries, yet the tick at position 4 is kept and counted; its box is only disabled
    // until a voucher with five entries is shown again.
    EXPECT_TRUE(window.ticks()[4]);  // ticks stay with their positions
    EXPECT_EQ(ReceiptTickCount, 1);
    EXPECT_FALSE(window.Check[4]->isEnabled());

    const int beeps = ui.beeps();
    window.runTool(QStringLiteral("Next"));  // past the last: refused
    EXPECT_EQ(ui.beeps(), beeps + 1);
    EXPECT_EQ(window.txtVchNum->text(), QStringLiteral("13"));

    // Home from the document number box steps to the first voucher.
    window.show();
    // Keyboard focus needs a shown window, hence the show() just before.
    window.txtNum->setFocus();
    QTest::keyClick(window.txtNum, Qt::Key_Home);
    EXPECT_EQ(window.txtVchNum->text(), QStringLiteral("12"));
    EXPECT_EQ(window.entries().size(), 5u);
    EXPECT_TRUE(window.Check[4]->isChecked());

    // A voucher new in the entry window has nothing to step through.
    VoucherToOpen.mode = VoucherMode::New;
    frmVoucherGZ fresh(*db, false);
    fresh.setCallerNav(&nav);
    EXPECT_FALSE(fresh.bar()->isEnabled(QStringLiteral("mnuView"), QStringLiteral("First")));
}

TEST_F(VoucherPrintWindows, PrintSetupOpensTheFormatEditorOrTheFormSetupOfTheType) {
    listInJournal(31, QStringLiteral("记"), 12);
    {
        dlgPrintVch dialog(*db, 31);
        // No form type is in use yet, so the setup button leads to the format editor; once 001 is
        // switched on below, the same button opens the form setup.
        EXPECT_TRUE(checkModal<dlgPrintFormat>([&] { QTest::mouseClick(dialog.btnFormatSetup, Qt::LeftButton); },
                                               [](dlgPrintFormat&) {}));
    }
    frmVoucherGZ window(*db, true);
    window.loadVoucher({}, {});
    EXPECT_TRUE(checkModal<dlgPrintFormat>([&] { window.runTool(QStringLiteral("SetupFormat")); },
                                           [](dlgPrintFormat&) {}));

    useForms({"001"});
    common::PrepareNotePrint(*db, QStringLiteral("001"), true);
    // Copied at once, because NoteTypeId is a global that later preparation may overwrite while
    // the dialogs run.
    const std::int32_t type001 = common::NoteTypeId;
    // The checks sit in a void lambda because ASSERT_TRUE returns from it; the null check guards
    // the dereference in the next line.
    const auto onType = [&](dlgNotePrintSetup& d) {
        ASSERT_TRUE(d.lstNoteType()->currentItem());
        EXPECT_EQ(d.lstNoteType()->currentItem()->data(Qt::UserRole).toInt(), type001);
        EXPECT_EQ(common::NotePrintSetupDialog.data(), &d);
    };
    EXPECT_TRUE(checkModal<dlgNotePrintSetup>([&] { window.runTool(QStringLiteral("SetupFormat")); }, onType));
    dlgPrintVch dialog(*db, 31);
    dialog.optBaseCy->click();
    ASSERT_TRUE(dialog.chkUseNotePrint->isChecked());
    EXPECT_TRUE(checkModal<dlgNotePrintSetup>([&] { QTest::mouseClick(dialog.btnFormatSetup, Qt::LeftButton); },
                                              onType));
    // Only the base-currency form exists: the other options are off.
    EXPECT_FALSE(dialog.optForCy->isEnabled());
    EXPECT_TRUE(dialog.optBaseCy->isChecked());
}

// The strip below the rows shows the entry of the row last given the focus:
// the item class and business-number captions of its account, the
// settlement of a bank entry, the quantity and price of a quantity account.
// A scroll that takes it out of view makes the row at the nearer edge
// current.  An entry a sub-ledger made shows its account in navy.
TEST_F(VoucherPrintWindows, TheDetailStripShowsTheCurrentEntry) {
    // The account flags decide which strip fields are enabled, so they are set before the window
    // loads its entries.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FBank = 1 WHERE FAcctID = '100201'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FQtyAux = 1 WHERE FAcctID = '5501'").ok());
    // The expected caption is built from the stored class name instead of being fixed in the test.
    const QString className = db->scalar("SELECT FClsName FROM GLCls WHERE FClsID = 1")->toText();
    ASSERT_FALSE(className.isEmpty());
    VoucherHeader h = header("记", 0);
    h.FDate = QDate(2024, 1, 15);
    // These entries go straight to the window and are never saved, so they need not balance: the
    // debits come to 10 + 10 + 11 + 12 + 13 = 56 against 60.
    std::vector<VoucherEntry> e = {entry("1122", Money::units(10), Money()), entry("100201", Money(), Money::units(60))};
    e[1].FSettleCode = QStringLiteral("支票");
    e[1].FSettleNo = QStringLiteral("No.9");
    // The module code marks the entry as made by a sub-ledger, which is what turns its account
    // navy below.
    e[1].FModule = QStringLiteral("FA");
    for (int k = 0; k < 4; ++k) {
        e.push_back(entry("5501", Money::units(10 + k), Money()));
        e.back().FQty = Value(2 + k);
        e.back().FPrice = Value(5);
    }
    VoucherToOpen = VoucherKey{VoucherMode::New, 1, QStringLiteral("记"), 0};
    frmVoucherGZ window(*db, true);
    window.loadVoucher(h, e);
    window.show();
    window.activateWindow();
    // Focus events arrive only in an active window, and the current entry follows the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto focusRow = [&](int row) {
        window.Check[std::size_t(row)]->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    };

    // A set of calendar months shows no period.
    EXPECT_TRUE(window.lblPeriod->isHidden());
    // The text is set even though the label is hidden, so the two are checked separately.
    EXPECT_EQ(window.lblPeriod->text(), QStringLiteral("期间：1"));

    ASSERT_EQ(window.currentEntry(), 0);
    EXPECT_EQ(window.lblObjID->text(), className + QStringLiteral("代码"));
    EXPECT_EQ(window.lblTransID->text(), QStringLiteral("业务编号"));
    EXPECT_FALSE(window.txtSettleNo->isEnabled());
    EXPECT_FALSE(window.txtQty->isEnabled());

    focusRow(1);
    ASSERT_EQ(window.currentEntry(), 1);
    EXPECT_TRUE(window.lblObjID->text().isEmpty());
    EXPECT_TRUE(window.txtSettleNo->isEnabled());
    EXPECT_EQ(window.lstSettleCode->currentText(), QStringLiteral("支票"));
    EXPECT_EQ(window.txtSettleNo->text(), QStringLiteral("No.9"));
    const QColor navy(0, 0, 128);
    // Read from the Disabled group of the palette, as a widget can have a different text colour
    // for each state.
    EXPECT_EQ(window.txtAcctName[1]->palette().color(QPalette::Disabled, QPalette::Text), navy);
    EXPECT_NE(window.txtAcctName[0]->palette().color(QPalette::Disabled, QPalette::Text), navy);

    focusRow(2);
    EXPECT_FALSE(window.txtSettleNo->isEnabled());
    // Leaving the bank entry must clear its settlement number, not just disable the box.
    EXPECT_TRUE(window.txtSettleNo->text().isEmpty());
    EXPECT_TRUE(window.txtQty->isEnabled());
    EXPECT_EQ(window.txtQty->text(), QStringLiteral("2"));
    EXPECT_EQ(window.txtPrice->text(), QStringLiteral("5"));

    // Six entries, five rows: the first entry scrolls out and the top row's
    // entry becomes current.
    focusRow(0);
    ASSERT_EQ(window.currentEntry(), 0);
    // The rows now show indexes 1 to 5. Index 0 left over the top edge, so the top row's entry,
    // index 1, becomes current.
    window.sbEntry->setValue(1);
    EXPECT_EQ(window.currentEntry(), 1);
    EXPECT_EQ(window.txtSettleNo->text(), QStringLiteral("No.9"));
    // The colour belongs to the entry and moves with it from row 1 to row 0.
    EXPECT_EQ(window.txtAcctName[0]->palette().color(QPalette::Disabled, QPalette::Text), navy);
    window.close();
}


}  // namespace
}  // namespace qb::voucher
