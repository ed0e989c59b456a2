// The entry window driven by keys on a set made by CreateAccountSet, with
// its currency, item class, item and accounts added through the editors'
// own rules (preset accounts of the chart changed in the account editor):
// a currency typed over an entry keeps the amount it converts, an account
// of the preset chart brings its currency while the entry is typed, a
// quantity the entry check asks for can be typed, and an entry still being
// typed (or one a scroll wrote back) counts as a change for the window's
// own commands.

#include "admin/access_manager.h"
#include "admin/rights.h"
#include "basedata/account_maintenance.h"
#include "basedata/class_maintenance.h"
#include "basedata/currency_maintenance.h"
#include "basedata/item_maintenance.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "db/current_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/amount_box.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/admin/test_set.h"
#include "tests/support/typing.h"
#include "tests/voucher/recording_print_host.h"
#include "tests/voucher/store_fixture.h"
#include "tests/voucher/voucher_window.h"
#include "voucher/frmVoucher.h"
#include "voucher/journal/dlgVchGoto.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace qb::test {
namespace {

using voucher::frmVoucher;
namespace VoucherMode = voucher::VoucherMode;
namespace MsgResult = common::MsgResult;

class EntrySecondReadingTest : public VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        if (HasFatalFailure())
            return;
        basedata::CurrencyRecord c;
        c.code = QStringLiteral("USD");
        c.name = QStringLiteral("美元");
        c.rate = 6.8;
        auto r = basedata::AddCurrency(*db, c);
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
        setPref("FGroupVch", true);
        setPref("FConverseCal", false);
        setPref("FAddAfterSave", false);
        // One group: a new voucher is 记.
        ASSERT_TRUE(db->exec("DELETE FROM GLVchGroup WHERE FGroup <> ?", {QStringLiteral("记")}).ok());
        ui.clearRecords();
    }
    void TearDown() override {
        CloseVoucherWindow(w);
        VoucherStoreFixture::TearDown();
    }

    // An account of the preset chart changed in the account editor.
    void modifyAccount(const QString& code, const std::function<void(basedata::AccountRecord&)>& change) {
        auto read = basedata::ReadAccount(*db, code);
        ASSERT_TRUE(read.ok() && read->has_value()) << code.toStdString();
        basedata::AccountRecord a = **read;
        change(a);
        auto r = basedata::ModifyAccount(*db, code, a);
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // A sub-account made in the account editor.
    void addChild(const QString& parent, const QString& code, const QString& name,
                  const std::function<void(basedata::AccountRecord&)>& change) {
        basedata::AccountRecord a = basedata::ProposeChildAccount(*db, parent);
        a.code = code;
        a.name = name;
        change(a);
        auto r = basedata::AddAccount(*db, a);
        ASSERT_TRUE(r.ok()) << code.toStdString() << " " << r.error().text.toStdString();
    }

    frmVoucher& open(int mode, int number = 0) {
        CloseVoucherWindow(w);
        return OpenVoucherWindow(w, *db, {mode, 1, QStringLiteral("记"), number});
    }
    // Types over what the cell holds, as a user selecting it first.
    void retype(QLineEdit* cell, const QString& text) {
        ClickInto(cell);
        cell->selectAll();
        TypeKeys(cell, text);
    }
    // Voucher 记`number` of period 1 as the store saves it: `debits` entries
    // of 10.00 on 5501, their sum on 100201.
    void storeVoucher(int number, int debits = 1) {
        auto h = header(QStringLiteral("记"), number);
        std::vector<voucher::VoucherEntry> e;
        for (int i = 0; i < debits; ++i)
            e.push_back(entry("5501", Money::units(10), {}));
        e.push_back(entry("100201", {}, Money::units(10 * debits)));
        setPref("fModifyVchNum", true);
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        setPref("fModifyVchNum", false);
    }
    QString storedText(const char* column, int number, int entryId) {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM GLVch WHERE FPeriod = 1 AND FGroup = ? AND FNum = ? "
                                           "AND FEntryID = ?")
                                .arg(QLatin1String(column)),
                            {QStringLiteral("记"), number, entryId});
        EXPECT_TRUE(v.ok());
        return v && !v->isMissing() ? v->toText() : QString();
    }

    std::unique_ptr<frmVoucher> w;
};

// An amount typed first, then the currency typed over the base currency key
// by key ("U", "US" are no currency and change nothing): the entry goes from
// the base currency to USD, the amount stays and the foreign amount follows
// from it at the rate, on an account added in the editor and on one of the
// preset chart alike.  Before, the last key took the unknown "US" for a
// foreign currency and put the amount converted from a foreign amount of
// 0.00 in place of the 680.00 typed.
TEST_F(EntrySecondReadingTest, ACurrencyTypedKeyByKeyKeepsTheAmountAndConvertsIt) {
    addChild(QStringLiteral("1012"), QStringLiteral("101201"), QStringLiteral("外埠存款"),
             [](basedata::AccountRecord& a) { a.forCy = QStringLiteral("*"); });
    modifyAccount(QStringLiteral("1001"), [](basedata::AccountRecord& a) { a.forCy = QStringLiteral("*"); });
    const QString base = common::CurrentSession.baseCurrency;
    for (const char* account : {"101201", "1001"}) {
        open(VoucherMode::New);
        TypeInto(w->txtExp[0], QStringLiteral("收外币"));
        TypeInto(w->txtAcctID[0], QString::fromLatin1(account));
        // All currencies: the entry starts in the base currency.
        EXPECT_EQ(w->txtCyID[0]->text(), base) << account;
        TypeInto(w->txtDebit[0], QStringLiteral("680"));
        if (!w->CurrencyLayout)
            w->runTool("CyView");
        ASSERT_TRUE(w->CurrencyLayout);
        retype(w->txtCyID[0], QStringLiteral("USD"));
        EXPECT_EQ(w->txtDebit[0]->value(), Money::units(680)) << account;
        EXPECT_EQ(w->txtExchRate[0]->text(), QStringLiteral("6.80")) << account;
        EXPECT_EQ(w->txtFcyAmt[0]->value(), Money::units(100)) << account;
        TypeInto(w->txtExp[1], QStringLiteral("收外币"));
        TypeInto(w->txtAcctID[1], QStringLiteral("100201"));
        TypeInto(w->txtCredit[1], QStringLiteral("680"));
        ui.clearRecords();
        w->runTool("Save");
        EXPECT_TRUE(ui.prompts().isEmpty()) << account << ": " << ui.prompts().join("|").toStdString();
        const int number = w->VchHeader.FNum;
        EXPECT_EQ(storedText("FCyID", number, 0), QStringLiteral("USD")) << account;
        EXPECT_EQ(storedText("FExchRate", number, 0).toDouble(), 6.8) << account;
        EXPECT_EQ(*Money::parse(storedText("FFcyAmt", number, 0)), Money::units(100)) << account;
        EXPECT_EQ(*Money::parse(storedText("FDebit", number, 0)), Money::units(680)) << account;
        CloseVoucherWindow(w);
    }
}

// An account of the preset chart (the chart writes no detail mark of its
// own) kept in one foreign currency shows its currency columns on the first
// key of its entry, as a sub-account added in the editor does: the foreign
// amount can be typed and gives the amount.  Before, the columns stayed
// hidden, the foreign amount stayed 0.00 while the amount was typed, and
// leaving the row asked about a foreign amount the user could not see.
TEST_F(EntrySecondReadingTest, APresetAccountKeptInOneForeignCurrencyShowsItsCurrencyWhileTyped) {
    modifyAccount(QStringLiteral("1001"), [](basedata::AccountRecord& a) { a.forCy = QStringLiteral("USD"); });
    open(VoucherMode::New);
    ASSERT_FALSE(w->CurrencyLayout);
    TypeInto(w->txtExp[0], QStringLiteral("美元现金"));
    TypeInto(w->txtAcctID[0], QStringLiteral("1001"));
    EXPECT_TRUE(w->CurrencyLayout);
    EXPECT_EQ(w->txtCyID[0]->text(), QStringLiteral("USD"));
    EXPECT_EQ(w->txtExchRate[0]->text(), QStringLiteral("6.80"));
    TypeInto(w->txtFcyAmt[0], QStringLiteral("100"));
    EXPECT_EQ(w->txtDebit[0]->value(), Money::units(680));
    ui.clearRecords();
    TypeInto(w->txtExp[1], QStringLiteral("美元现金"));
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    TypeInto(w->txtAcctID[1], QStringLiteral("100201"));
    TypeInto(w->txtCredit[1], QStringLiteral("680"));
    w->runTool("Save");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(storedText("FCyID", 1, 0), QStringLiteral("USD"));
    EXPECT_EQ(*Money::parse(storedText("FFcyAmt", 1, 0)), Money::units(100));
    EXPECT_EQ(*Money::parse(storedText("FDebit", 1, 0)), Money::units(680));
}

// With the currency columns shown, an account kept in the base currency
// alone (a preset account and one added in the editor alike) puts the base
// currency into its entry's currency cell, which takes no other, and Enter
// goes on from it to the amount.  Before, the cell stayed blank and
// writable, Enter in it answered "货币不存在！" and stayed, and the rate cell
// after it, open and empty, answered "汇率必须是一个正数。".
TEST_F(EntrySecondReadingTest, AnAccountsOneCurrencyStandsInItsCellAndEnterGoesOn) {
    const QString base = common::CurrentSession.baseCurrency;
    for (const char* account : {"1001", "5501"}) {
        open(VoucherMode::New);
        w->runTool("CyView");
        ASSERT_TRUE(w->CurrencyLayout);
        TypeInto(w->txtExp[0], QStringLiteral("付现金"));
        TypeInto(w->txtAcctID[0], QString::fromLatin1(account));
        EXPECT_EQ(w->txtCyID[0]->text(), base) << account;
        EXPECT_TRUE(w->txtCyID[0]->isReadOnly()) << account;
        ClickInto(w->txtCyID[0]);
        ui.clearRecords();
        QTest::keyClick(w->txtCyID[0], Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(ui.prompts().isEmpty()) << account << ": " << ui.prompts().join("|").toStdString();
        // On past the rate and the foreign amount, which a base-currency
        // entry does not have, to the amount.
        EXPECT_FALSE(w->txtExchRate[0]->isEnabled()) << account;
        EXPECT_FALSE(w->txtFcyAmt[0]->isEnabled()) << account;
        EXPECT_EQ(QApplication::focusWidget(), w->txtDebit[0]) << account;
        CloseVoucherWindow(w);
    }
}

// An account kept by an item class with quantities (数量核算 on the class
// in its editor, not on the account): the entry check asks for the
// quantity, and the strip takes it.  Before, the quantity box stayed
// disabled and "请输入正确的数量。" stood at every attempt to leave the row:
// the voucher could not be finished.
TEST_F(EntrySecondReadingTest, AnAccountKeptByAQuantityClassTakesItsQuantity) {
    basedata::ClassRecord cls;
    cls.name = QStringLiteral("存货");
    cls.qtyAux = true;
    auto id = basedata::AddClass(*db, cls);
    ASSERT_TRUE(id.ok()) << id.error().text.toStdString();
    basedata::ItemRecord item;
    item.classId = *id;
    item.code = QStringLiteral("A01");
    item.name = QStringLiteral("钢材");
    item.unit = QStringLiteral("吨");
    auto added = basedata::AddItem(*db, item);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    addChild(QStringLiteral("1403"), QStringLiteral("140301"), QStringLiteral("原材料一"),
             [&](basedata::AccountRecord& a) { a.classId = *id; });

    open(VoucherMode::New);
    TypeInto(w->txtExp[0], QStringLiteral("进料"));
    TypeInto(w->txtAcctID[0], QStringLiteral("140301"));
    TypeInto(w->txtObjID[0], QStringLiteral("A01"));
    TypeInto(w->txtDebit[0], QStringLiteral("100"));
    ASSERT_TRUE(w->txtQty->isEnabled());
    ASSERT_TRUE(w->txtPrice->isEnabled());
    TypeInto(w->txtQty, QStringLiteral("4"));
    TypeInto(w->txtPrice, QStringLiteral("25"));
    ui.clearRecords();
    TypeInto(w->txtExp[1], QStringLiteral("进料"));
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    TypeInto(w->txtAcctID[1], QStringLiteral("100201"));
    TypeInto(w->txtCredit[1], QStringLiteral("100"));
    w->runTool("Save");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(storedText("FQty", 1, 0).toDouble(), 4.0);
    EXPECT_EQ(*Money::parse(storedText("FPrice", 1, 0)), Money::units(25));
}

// A change the window holds only in the entry being typed, or one a scroll
// wrote back into the voucher, is a change for the window's own commands:
// 跳转 asks to save it, 打印预览 checks the voucher as it would be saved,
// and closing asks about it.  Before, 跳转 threw the edit away without a
// question, the preview printed an unbalanced voucher, and closing after
// the scroll dropped the edit without a question.
TEST_F(EntrySecondReadingTest, AnEditNotYetTakenIntoTheVoucherCountsAsAChange) {
    storeVoucher(1);
    storeVoucher(2, 6);

    // 跳转 from an edited voucher, the summary still in its cell.
    open(VoucherMode::Edit, 1);
    retype(w->txtExp[0], QStringLiteral("改过的摘要"));
    bool dialogShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<voucher::dlgVchGoto*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    poll.start(10);
    ui.clearRecords();
    ui.answer(MsgResult::Yes);  // 保存当前凭证吗？
    w->runTool("Goto");
    poll.stop();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("保存当前凭证吗？")});
    EXPECT_EQ(storedText("FExp", 1, 0), QStringLiteral("改过的摘要"));
    EXPECT_EQ(w->txtExp[0]->text(), QStringLiteral("改过的摘要"));

    // 打印预览 with an amount being typed that unbalances the voucher.
    RecordingPrintHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    open(VoucherMode::Edit, 1);
    retype(w->txtDebit[0], QStringLiteral("15"));
    ui.clearRecords();
    w->runTool("PrintPreview");
    InstallLedgerPrintHost(previous);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("记账凭证借贷不平衡。")});
    EXPECT_TRUE(host.actions.empty());

    // A scroll that takes the edited entry out of view, then 关闭.
    open(VoucherMode::Edit, 2);
    ASSERT_GT(w->sbEntry->maximum(), 0);
    retype(w->txtExp[0], QStringLiteral("滚动前改的"));
    w->sbEntry->setValue(w->sbEntry->maximum());
    EXPECT_EQ(w->VchEntries[0].FExp, QStringLiteral("滚动前改的"));
    EXPECT_TRUE(w->IsModified());
    ui.clearRecords();
    ui.answer(MsgResult::Yes);
    w->runTool("Close");
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("第记字2号凭证已经过修改，是否保存修改后的记账凭证？")});
    EXPECT_EQ(storedText("FExp", 2, 0), QStringLiteral("滚动前改的"));
}


// 跳转 shows the voucher chosen in the go-to dialog and leaves this window on
// the voucher it showed: from the walk through the unchecked vouchers the
// chosen one opens for checking (before, the second window started a walk
// of its own and showed the first unchecked voucher instead), and what the
// second window did with its own voucher (新增 there) no longer turns this
// window into a new voucher.
TEST_F(EntrySecondReadingTest, GotoShowsTheChosenVoucherAndKeepsThisWindowsOwn) {
    storeVoucher(1);
    storeVoucher(2);
    storeVoucher(3);
    struct Seen {
        int number = 0;
        int mode = -1;
    };
    auto runGoto = [&](int number, const std::function<void(frmVoucher&)>& inSecond) {
        Seen seen;
        RunGotoCommand(*w, number, [&](frmVoucher& second) {
            seen = {second.VchHeader.FNum, second.mode()};
            if (inSecond)
                inSecond(second);
            second.close();
        });
        return seen;
    };

    voucher::VoucherToOpen = {VoucherMode::CheckWalk, 0, QString(), 0};
    w = std::make_unique<frmVoucher>(*db);
    ASSERT_TRUE(w->loadVoucherWindow());
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_EQ(w->VchHeader.FNum, 1);
    const Seen fromWalk = runGoto(3, {});
    EXPECT_EQ(fromWalk.number, 3);
    EXPECT_EQ(fromWalk.mode, VoucherMode::Check);
    EXPECT_EQ(w->VchHeader.FNum, 1);
    EXPECT_EQ(w->mode(), VoucherMode::CheckWalk);
    w->runTool("Next");
    EXPECT_EQ(w->VchHeader.FNum, 2);  // the walk goes on where it was

    open(VoucherMode::Edit, 1);
    const Seen fromEdit = runGoto(2, [](frmVoucher& second) { second.runTool("AddNew"); });
    EXPECT_EQ(fromEdit.number, 2);
    EXPECT_EQ(fromEdit.mode, VoucherMode::Edit);
    EXPECT_EQ(w->VchHeader.FNum, 1);
    EXPECT_EQ(w->mode(), VoucherMode::Edit);
    EXPECT_EQ(w->VchEntries.size(), 2u);
}

// A stored voucher is shown only to a user who may view vouchers, as the
// voucher journal shows them, by every road: 跳转 in the entry window, and
// the window's one opening (the roads of the cashier journals, the asset
// reports and the rate-adjustment history into it).  A clerk who may enter
// vouchers but not view them (and sees every user's vouchers by their
// preparer) gets the refusal and no window.  Before, 跳转 from 凭证录入 and
// those roads showed him any voucher.
TEST_F(EntrySecondReadingTest, AStoredVoucherIsShownOnlyToAUserWhoMayViewVouchers) {
    storeVoucher(1);
    ASSERT_TRUE(AddClerk(*db));
    ASSERT_TRUE(SaveUserAccess(*db, QStringLiteral("clerk"), {{0, 1, 4}}, {{0, 1, 2}, {0, 1, 8}},
                               admin::VoucherVisibility::All));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ASSERT_FALSE(admin::HasAccess(0, 1, 2, false));
    open(VoucherMode::New);
    bool secondShown = false;
    ui.clearRecords();
    RunGotoCommand(*w, 1, [&](frmVoucher& second) {
        secondShown = true;
        second.close();
    });
    EXPECT_FALSE(secondShown);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(w->mode(), VoucherMode::New);
    EXPECT_TRUE(w->VchEntries.empty());
    CloseVoucherWindow(w);

    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* window = qobject_cast<frmVoucher*>(QApplication::activeModalWidget())) {
            shown = true;
            window->close();
        }
    });
    poll.start(10);
    for (const int mode : {VoucherMode::View, VoucherMode::Edit, VoucherMode::Check}) {
        ui.clearRecords();
        voucher::VoucherToOpen = {mode, 1, QStringLiteral("记"), 1};
        voucher::ShowVoucher();
        EXPECT_FALSE(shown) << "mode " << mode;
        EXPECT_EQ(ui.prompts().size(), 1) << "mode " << mode;
    }
    poll.stop();
}
}  // namespace
}  // namespace qb::test
