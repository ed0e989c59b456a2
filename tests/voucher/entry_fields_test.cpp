// The summary, account, item and business-number cells of the entry
// window, the multi-item panel and the Enter advance, driven by keys on a
// set made by CreateAccountSet and opened after a real logon.

#include "common/pickers.h"
#include "common/ui_service.h"
#include "contacts/openitems/init_trans_store.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "opening/init_open_items.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/integer_box.h"
#include "tests/voucher/store_fixture.h"
#include "tests/voucher/voucher_window.h"
#include "tests/support/typing.h"
#include "voucher/entry_cells/open_items.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_store.h"

#include <QApplication>
#include <sqlite3.h>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qb::test {
namespace {

namespace MsgResult = common::MsgResult;
using voucher::frmVoucher;
namespace VoucherMode = voucher::VoucherMode;
using voucher::VoucherToOpen;

class EntryFieldsTest : public VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        addAccount("1002", QStringLiteral("银行存款"));
        addAccount("100201", QStringLiteral("工行"));
        addAccount("8001", QStringLiteral("表外一"));
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FDetail = 0 WHERE FAcctID = '1002'").ok());
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FGroup = 600 WHERE FAcctID = '8001'").ok());
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FHelperCode = 'glfy' WHERE FAcctID = '5501'").ok());
        // 2241: customers and employees on one account, with business numbers.
        addAccount("2241", QStringLiteral("其他应付款"));
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FMutiCls = 1, FCustomer = 1, FEmployee = 1, FTrans = 1 "
                             "WHERE FAcctID = '2241'")
                        .ok());
        for (const auto& [cls, code, name, detail] :
             {std::tuple{1, "C01", "华东客户", false}, std::tuple{1, "C0101", "上海公司", true},
              std::tuple{3, "E01", "张三", true}}) {
            ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLObj (FClsID, FObjID, FObjName, FDeleted, FDetail) "
                                 "VALUES (?, ?, ?, 0, ?)",
                                 {cls, QString::fromUtf8(code), QString::fromUtf8(name), detail})
                            .ok());
        }
        setPref("FGroupVch", true);
        ASSERT_TRUE(db->exec("DELETE FROM GLVchGroup WHERE FGroup <> ?", {QStringLiteral("记")}).ok());
        ui.clearRecords();
    }
    void TearDown() override {
        CloseVoucherWindow(w);
        common::SetDescriptionPickerHook({});
        VoucherStoreFixture::TearDown();
    }
    void option(const char* name, const QString& value) {
        ASSERT_TRUE(db::SetOption(QString::fromLatin1(name), value));
    }
    frmVoucher& openNew() { return OpenVoucherWindow(w, *db, {VoucherMode::New, 1, {}, 0}); }
    void type(QWidget* cell, const QString& text) { TypeInto(cell, text); }
    // Enter on the focused control, as the user presses it.
    QWidget* enter() {
        QWidget* f = QApplication::focusWidget();
        EXPECT_NE(f, nullptr);
        if (f)
            QTest::keyClick(f, Qt::Key_Return);
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    void key(int k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k));
        QApplication::processEvents();
    }
    void storeLine(int number, const QString& account, const QString& trans, Money debit, Money credit,
                   bool voided = false, bool due = false) {
        ASSERT_TRUE(db->exec("INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID, FDate, FAcctID, FClsID, FObjID, "
                             "FTransID, FCyID, FExchRate, FFcyAmt, FDebit, FCredit, FDeleted, FDue) "
                             "VALUES (1, '记', ?, 0, '2024-01-10', ?, 1, 'C0101', ?, 'RMB', 1, ?, ?, ?, ?, ?)",
                             {number, account, trans, debit + credit, debit, credit, voided, due})
                        .ok());
    }
    // An opening open item of 1122 / C0101 as the opening open-item dialog
    // saves it, then the account's opening balances summed again from its
    // open items as the dialog's close does (which writes each business's
    // running balances); `due` marks it written off as the write-off does.
    // In a foreign currency the base amounts are given apart (`base`, on
    // the side of the amount).
    void storeOpenItem(const QString& trans, Money debit, Money credit, bool due = false,
                       const QDate& date = QDate(2023, 12, 31), const QString& currency = QStringLiteral("RMB"),
                       std::optional<Money> base = std::nullopt) {
        contacts::InitTransRecord rec;
        rec.acct = QStringLiteral("1122");
        rec.cls = 1;
        rec.obj = rec.cust = QStringLiteral("C0101");
        rec.cy = currency;
        rec.transId = trans;
        rec.date = date;
        rec.serial = contacts::NextInitTransSerial(*db, rec);
        rec.exp = QStringLiteral("期初");
        rec.debit = debit;
        rec.credit = credit;
        rec.debitBase = debit.isZero() ? Money() : base.value_or(debit);
        rec.creditBase = credit.isZero() ? Money() : base.value_or(credit);
        rec.bal = debit - credit;  // as the dialog stores them
        rec.balBase = rec.debitBase - rec.creditBase;
        ASSERT_EQ(contacts::SaveInitTrans(*db, rec, nullptr), contacts::InitTransSaveOutcome::Saved);
        ASSERT_TRUE(opening::SumInitTransToBalances(*db, rec.acct, rec.cy)) << ui.prompts().join("|").toStdString();
        if (due) {
            ASSERT_TRUE(db->exec("UPDATE GLTrans SET FDue = 1 WHERE FTransID = ? AND FSerialNum = ? AND FDate = ?",
                                 {trans, rec.serial, date})
                            .ok());
        }
    }

    std::unique_ptr<frmVoucher> w;
};

// ---------------------------------------------------------------------------
// Summary

TEST_F(EntryFieldsTest, SummaryShortcutsCopyAnEarlierSummaryOutsideTheFirstRow) {
    openNew();
    type(w->txtExp[0], QStringLiteral("//"));
    EXPECT_EQ(w->txtExp[0]->text(), QStringLiteral("//"));  // row 0 keeps what was typed
    w->txtExp[0]->clear();
    type(w->txtExp[0], QStringLiteral("提现"));
    type(w->txtAcctID[0], "5501");
    type(w->txtDebit[0], "100");
    type(w->txtExp[1], QStringLiteral("//"));
    EXPECT_EQ(w->txtExp[1]->text(), QStringLiteral("提现"));
    EXPECT_EQ(w->CurEntry.FExp, QStringLiteral("提现"));
    w->txtExp[1]->clear();
    type(w->txtExp[1], QStringLiteral("付款"));
    type(w->txtAcctID[1], "5501");
    type(w->txtDebit[1], "1");
    type(w->txtExp[2], QStringLiteral(".."));
    EXPECT_EQ(w->txtExp[2]->text(), QStringLiteral("付款"));
}

TEST_F(EntryFieldsTest, F7InTheSummaryReplacesOnlyTheSelectionWithTheChosenDescription) {
    openNew();
    type(w->txtExp[0], QStringLiteral("支付房租费"));
    QString answer = QStringLiteral("水电");
    common::SetDescriptionPickerHook([&] { return answer; });
    w->txtExp[0]->setSelection(2, 2);
    key(Qt::Key_F7);
    EXPECT_EQ(w->txtExp[0]->text(), QStringLiteral("支付水电费"));
    EXPECT_EQ(w->CurEntry.FExp, QStringLiteral("支付水电费"));
    answer.clear();  // cancelled: text and selection stay
    w->txtExp[0]->setSelection(0, 2);
    key(Qt::Key_F7);
    EXPECT_EQ(w->txtExp[0]->text(), QStringLiteral("支付水电费"));
    EXPECT_EQ(w->txtExp[0]->selectedText(), QStringLiteral("支付"));
}

// ---------------------------------------------------------------------------
// The Enter walk

TEST_F(EntryFieldsTest, EnterWalkChecksEachFieldItLeaves) {
    setPref("fModifyVchNum", true);  // the number box takes typing
    openNew();
    w->txtVchNum->setFocus();
    w->txtVchNum->setText("0");
    EXPECT_EQ(enter(), w->txtVchNum);
    EXPECT_EQ(ui.prompts(), QStringList{"凭证编号必须是一个大于零的整数。"});
    w->txtVchNum->setText("1");
    // The first entry needs a summary; the second does not.
    w->txtExp[0]->setFocus();
    EXPECT_EQ(enter(), w->txtExp[0]);
    type(w->txtExp[0], QStringLiteral("费用"));
    EXPECT_EQ(enter(), w->txtAcctID[0]);
    // A helper code becomes its account and the walk goes on.
    type(w->txtAcctID[0], "glfy");
    enter();
    EXPECT_EQ(w->txtAcctID[0]->text(), QStringLiteral("5501"));
    EXPECT_EQ(w->CurEntry.FAcctID, QStringLiteral("5501"));
    EXPECT_EQ(QApplication::focusWidget(), w->txtDebit[0]);
    type(w->txtDebit[0], "100");
    enter();
    EXPECT_EQ(QApplication::focusWidget(), w->txtExp[1]);
    EXPECT_EQ(enter(), w->txtAcctID[1]);  // the second entry's summary may stay empty

    // A parent account is no detail account: the message, then the picker.
    ui.clearRecords();
    type(w->txtAcctID[1], "1002");
    EXPECT_EQ(enter(), w->txtAcctID[1]);
    EXPECT_EQ(ui.prompts(), QStringList{"科目 '1002' 不是一个明细科目。"});
    w->txtAcctID[1]->clear();
    ui.clearRecords();
    type(w->txtAcctID[1], "9999");
    EXPECT_EQ(enter(), w->txtAcctID[1]);
    EXPECT_EQ(ui.prompts(), QStringList{"科目 '9999' 不存在。"});
    EXPECT_EQ(w->txtAcctID[1]->selectedText(), QStringLiteral("9999"));

}

TEST_F(EntryFieldsTest, OffBalanceAccountsDoNotMixWithOrdinaryOnes) {
    openNew();
    type(w->txtExp[0], QStringLiteral("备查"));
    type(w->txtAcctID[0], "8001");
    ui.clearRecords();
    // While off-balance accounts may not be used they do not exist for the user.
    EXPECT_EQ(enter(), w->txtAcctID[0]);
    EXPECT_EQ(ui.prompts(), QStringList{"科目 '8001' 不存在。"});
    option("GL_TableOutside", "1");
    EXPECT_EQ(enter(), w->txtDebit[0]);
    EXPECT_TRUE(w->OffBalanceVoucher);
    type(w->txtDebit[0], "10");
    type(w->txtAcctID[1], "5501");
    ui.clearRecords();
    EXPECT_EQ(enter(), w->txtAcctID[1]);
    EXPECT_EQ(ui.prompts(), QStringList{"表外科目与表内科目不能混合使用！"});
}

TEST_F(EntryFieldsTest, AccountCodesAreTrimmedAndPassThroughTheCodePage) {
    openNew();
    type(w->txtAcctID[0], " 5501 ");
    EXPECT_EQ(w->txtAcctID[0]->text(), QStringLiteral("5501"));
    EXPECT_EQ(w->CurEntry.FAcctID, QStringLiteral("5501"));
    w->txtAcctID[0]->clear();
    type(w->txtAcctID[0], QStringLiteral("55\u0e01"));  // a Thai letter has no GBK code
    EXPECT_EQ(w->txtAcctID[0]->text(), QStringLiteral("55?"));
}

// ---------------------------------------------------------------------------
// Business number

TEST_F(EntryFieldsTest, OpenItemBalanceCountsLiveLinesAndOpeningItemsOnce) {
    storeLine(1, "1122", "T1", Money::units(800), {});
    storeLine(2, "1122", "T1", {}, Money::units(300));
    storeLine(3, "1122", "T1", Money::units(1000), {}, true);        // voided
    storeLine(4, "1122", "T1", Money::units(70), {}, false, true);   // written off
    storeOpenItem("T2", {}, Money::units(300));
    storeOpenItem("T2", {}, Money::units(5), true);                  // written off
    voucher::OpenItemKey key;
    key.acctId = "1122";
    key.classId = 1;
    key.objId = "C0101";
    key.cyId = "RMB";
    struct Case {
        const char* trans;
        Money base;
    };
    for (const Case c : {Case{"T1", Money::units(500)}, Case{"T2", -Money::units(300)}, Case{"T9", Money()},
                         Case{"T1' OR '1'='1", Money()}}) {
        key.transId = QString::fromUtf8(c.trans);
        auto sums = voucher::OpenItemBalance(*db, key);
        ASSERT_TRUE(sums.ok()) << c.trans;
        EXPECT_EQ(sums->base, c.base) << c.trans;
    }
    key.transId = "T2";
    EXPECT_EQ(voucher::OpenItemBalance(*db, key)->foreign, -Money::units(300));
    auto list = voucher::ListOpenItems(*db, key);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].transId, QStringLiteral("T1"));
    EXPECT_EQ((*list)[1].balance.base, -Money::units(300));
}

TEST_F(EntryFieldsTest, EnterOnABusinessNumberSettlesItsOpenItem) {
    storeLine(1, "1122", "T1", Money::units(500), {});
    storeOpenItem("T2", {}, Money::units(300));
    openNew();
    type(w->txtExp[0], QStringLiteral("收款"));
    type(w->txtAcctID[0], "1122");
    ASSERT_TRUE(w->txtObjID[0]->isEnabled());
    ASSERT_TRUE(w->txtTransID[0]->isEnabled());
    type(w->txtObjID[0], "C0101");
    EXPECT_EQ(w->CurEntry.FCustID, QStringLiteral("C0101"));
    type(w->txtTransID[0], "T1");
    enter();
    EXPECT_EQ(w->txtCredit[0]->value(), Money::units(500));
    EXPECT_EQ(w->CurEntry.FCredit, Money::units(500));
    EXPECT_EQ(w->CurEntry.checkCode, 0);

    type(w->txtExp[1], QStringLiteral("付款"));
    type(w->txtAcctID[1], "1122");
    type(w->txtObjID[1], "C0101");
    type(w->txtTransID[1], "T2");
    enter();
    EXPECT_EQ(w->txtDebit[1]->value(), Money::units(300));
}

// F7 on the business number of an edited voucher lists the open items
// without the voucher's own stored lines (they are being settled again, and
// its save replaces them), as Enter on the business number counts them.
TEST_F(EntryFieldsTest, TheOpenItemListOfAnEditedVoucherLeavesItsOwnLinesOut) {
    voucher::VoucherHeader h = header(QStringLiteral("记"), 0);
    std::vector<voucher::VoucherEntry> e = {entry("1122", Money::units(500), {}), entry("100201", {}, Money::units(500))};
    e[0].FClsID = Value(1);
    e[0].FObjID = QStringLiteral("C0101");
    e[0].FTransID = QStringLiteral("T1");
    ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    const int number = int(db->scalar("SELECT max(FNum) FROM GLVch")->toInt());
    std::vector<voucher::OpenItemKey> asked;
    const voucher::OpenItemListHook before = voucher::OpenItemList();
    voucher::SetOpenItemListHook([&asked](const QString&, voucher::OpenItemKey& k) {
        asked.push_back(k);
        return false;
    });
    for (const int mode : {VoucherMode::New, VoucherMode::Edit}) {
        SCOPED_TRACE(mode);
        asked.clear();
        OpenVoucherWindow(w, *db, {mode, 1, QStringLiteral("记"), mode == VoucherMode::Edit ? number : 0});
        if (mode == VoucherMode::New) {
            type(w->txtExp[0], QStringLiteral("收款"));
            type(w->txtAcctID[0], "1122");
            type(w->txtObjID[0], "C0101");
        }
        w->txtTransID[0]->setFocus();
        key(Qt::Key_F7);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].skipNum, mode == VoucherMode::Edit ? number : 0);
        EXPECT_EQ(asked[0].skipPeriod, mode == VoucherMode::Edit ? 1 : 0);
        CloseVoucherWindow(w);
    }
    voucher::SetOpenItemListHook(before);
}

// A read of the open items that fails is said, and the entry keeps what it
// had: whichever of the steps after Enter fails, the business number's
// balance (300.00 on the debit) is filled in, or a message shows, nothing
// is filled and the business number keeps the focus.  Before, a failing read filled 0.00 into both sides
// without a word, so that the entry stood at "会计分录金额不能为零。" as if
// the business number had no open balance.
TEST_F(EntryFieldsTest, AFailedReadOfTheOpenItemsIsSaidNotFilledAsZero) {
    storeOpenItem("T2", {}, Money::units(300));
    int failedReads = 0;
    for (int step = 1; step <= 30; ++step) {
        openNew();
        type(w->txtExp[0], QStringLiteral("付款"));
        type(w->txtAcctID[0], "1122");
        type(w->txtObjID[0], "C0101");
        type(w->txtTransID[0], "T2");
        ui.clearRecords();
        db->injectFailure(SQLITE_IOERR, step);
        enter();
        db->injectFailure(0);
        const bool filled = w->txtDebit[0]->value() == Money::units(300) && w->CurEntry.FDebit == Money::units(300);
        const bool said = !ui.prompts().isEmpty();
        EXPECT_TRUE(filled || said) << "step " << step << ": debit " << w->CurEntry.FDebit.toString(2).toStdString()
                                    << ", code " << w->CurEntry.checkCode;
        if (said && !filled) {
            ++failedReads;
            EXPECT_TRUE(w->CurEntry.FDebit.isZero() && w->CurEntry.FCredit.isZero()) << "step " << step;
            EXPECT_EQ(QApplication::focusWidget(), w->txtTransID[0]) << "step " << step;
        }
        CloseVoucherWindow(w);
    }
    EXPECT_GT(failedReads, 0);
}

// The open balance a business number fills in is what its open items come
// to.  The opening sums write each row's running balance (B1 runs 200,
// 1,200, 800, 850, 880): the rows' own amounts add up, not those.  Two
// rows of the same amount both count.  A saved voucher being edited does
// not count its own lines, which it is settling again.
TEST_F(EntryFieldsTest, EnterOnABusinessNumberFillsWhatItsOpenItemsComeTo) {
    struct Item {
        const char* trans;
        int day, debit, credit;
    };
    for (const Item& i : {Item{"B1", 1, 200, 0}, Item{"B1", 5, 1000, 0}, Item{"B1", 10, 0, 400}, Item{"B1", 15, 50, 0},
                          Item{"B1", 20, 30, 0}, Item{"B2", 1, 0, 100}, Item{"B2", 2, 0, 100}})
        storeOpenItem(QString::fromLatin1(i.trans), Money::units(i.debit), Money::units(i.credit), false,
                      QDate(2023, 12, i.day));
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLTrans WHERE FTransID = 'B1' AND FBaseCyBal = ?", {Money::units(850)}), 1);
    voucher::OpenItemKey key;
    key.acctId = "1122";
    key.classId = 1;
    key.objId = "C0101";
    key.cyId = "RMB";
    const auto balanceOf = [&](const char* trans) {
        key.transId = QString::fromLatin1(trans);
        auto sums = voucher::OpenItemBalance(*db, key);
        EXPECT_TRUE(sums.ok()) << trans;
        return sums ? sums->base : Money();
    };
    EXPECT_EQ(balanceOf("B1"), Money::units(880));
    EXPECT_EQ(balanceOf("B2"), -Money::units(200));
    // The opening data of the customer is the sum of its open items.
    EXPECT_EQ(db->scalar("SELECT FBal FROM GLInitBal WHERE FAcctID = '1122' AND FClsID = 1 AND FObjID = 'C0101' "
                         "AND FCyID = 'RMB'")
                  ->toMoney(),
              balanceOf("B1") + balanceOf("B2"));
    auto list = voucher::ListOpenItems(*db, key);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].balance.base, Money::units(880));
    EXPECT_EQ((*list)[1].balance.base, -Money::units(200));
    // In a foreign currency the base amount is the sum of the steps of the
    // running base balance, the foreign amount the sum of the rows' own.
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                         "VALUES ('USD', 'USD', '*', 6.8, 6.8)").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = '*' WHERE FAcctID = '1122'").ok());
    storeOpenItem("U1", Money::units(100), {}, false, QDate(2023, 12, 1), "USD", Money::units(680));
    storeOpenItem("U1", Money::units(50), {}, false, QDate(2023, 12, 2), "USD", Money::units(345));
    storeOpenItem("U1", {}, Money::units(30), false, QDate(2023, 12, 3), "USD", Money::units(204));
    ASSERT_EQ(count("SELECT COUNT(*) FROM GLTrans WHERE FTransID = 'U1' AND FBaseCyBal = ?", {Money::units(1025)}), 1);
    key.cyId = "USD";
    key.transId = "U1";
    auto usd = voucher::OpenItemBalance(*db, key);
    ASSERT_TRUE(usd.ok());
    EXPECT_EQ(usd->base, Money::units(821));
    EXPECT_EQ(usd->foreign, Money::units(120));
    key.cyId = "RMB";

    // 记1 collects 400 of B1.
    {
        setPref("fModifyVchNum", true);
        auto h = header(QStringLiteral("记"), 1);
        auto c = entry("1122", {}, Money::units(400));
        c.FClsID = 1;
        c.FObjID = c.FCustID = QStringLiteral("C0101");
        c.FTransID = QStringLiteral("B1");
        std::vector<voucher::VoucherEntry> e = {c, entry("100201", Money::units(400), {})};
        ASSERT_EQ(save(VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
        setPref("fModifyVchNum", false);
    }
    EXPECT_EQ(balanceOf("B1"), Money::units(480));
    openNew();
    type(w->txtExp[0], QStringLiteral("收款"));
    type(w->txtAcctID[0], "1122");
    type(w->txtObjID[0], "C0101");
    type(w->txtTransID[0], "B1");
    enter();
    EXPECT_EQ(w->txtCredit[0]->value(), Money::units(480));
    CloseVoucherWindow(w);

    OpenVoucherWindow(w, *db, {VoucherMode::Edit, 1, QStringLiteral("记"), 1});
    ClickInto(w->txtTransID[0]);
    enter();
    EXPECT_EQ(w->txtCredit[0]->value(), Money::units(880));
    EXPECT_EQ(w->CurEntry.FCredit, Money::units(880));
}

// F2 in the summary, account, item and business-number cells and in the
// fields of the item panel: the whole text selected from wherever the caret
// stood, then the caret at the end with nothing selected, then all again.
TEST_F(EntryFieldsTest, F2TogglesTheWholeTextAndTheCaretAtTheEndInEveryTextCell) {
    struct Case {
        const char* name;
        QLineEdit* cell;
    };
    // The caret in the text, then F2 three times: what is selected, or "|"
    // and the caret's place.
    const auto check = [](const Case& c) {
        SCOPED_TRACE(c.name);
        c.cell->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), c.cell);
        const QString text = c.cell->text();
        ASSERT_GE(text.size(), 2);
        c.cell->setCursorPosition(1);
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(c.cell, Qt::Key_F2);
            seen << (c.cell->hasSelectedText() ? c.cell->selectedText()
                                               : QStringLiteral("|") + QString::number(c.cell->cursorPosition()));
        }
        EXPECT_EQ(seen, (QStringList{text, QStringLiteral("|") + QString::number(text.size()), text}));
    };
    openNew();
    type(w->txtExp[0], QStringLiteral("收款"));
    type(w->txtAcctID[0], "1122");
    type(w->txtObjID[0], "C0101");
    type(w->txtTransID[0], "T1");
    for (const Case& c : {Case{"summary", w->txtExp[0]}, Case{"account", w->txtAcctID[0]},
                          Case{"item", w->txtObjID[0]}, Case{"business number", w->txtTransID[0]}}) {
        w->txtAcctName[0]->setFocus();  // the row's edit view
        QApplication::processEvents();
        check(c);
    }

    CloseVoucherWindow(w);
    openNew();
    type(w->txtExp[0], QStringLiteral("代垫"));
    type(w->txtAcctID[0], "2241");
    ASSERT_TRUE(w->PicObjs->isVisible());
    type(w->txtCustID, "C0101");
    type(w->txtEmplID, "E01");
    for (const Case& c : {Case{"panel customer", w->txtCustID}, Case{"panel employee", w->txtEmplID}}) {
        check(c);
        EXPECT_TRUE(w->PicObjs->isVisible());
    }
}

// Right at the end of the account code, the item or the business number
// goes on to the currency columns while they are shown (the item first to
// the business number), else to the debit; so does 确认 of the panel.
TEST_F(EntryFieldsTest, RightAndThePanelsConfirmGoToTheCurrencyColumnsWhenShown) {
    addAccount("2242", QStringLiteral("其他应收款"));
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FMutiCls = 1, FCustomer = 1 WHERE FAcctID = '2242'").ok());
    openNew();
    type(w->txtExp[0], QStringLiteral("收款"));
    type(w->txtAcctID[0], "1122");
    type(w->txtObjID[0], "C0101");
    type(w->txtTransID[0], "T1");
    struct Step {
        QLineEdit* from;
        QWidget* plain;     // without the currency columns
        QWidget* currency;  // with them
    };
    // The business number goes to the foreign amount while that cell is
    // open (a new entry's is until its row is committed), else the currency.
    const auto foreignOrCurrency = [this] {
        return w->txtFcyAmt[0]->isEnabled() ? static_cast<QWidget*>(w->txtFcyAmt[0]) : w->txtCyID[0];
    };
    const std::vector<Step> steps = {{w->txtAcctID[0], w->txtDebit[0], w->txtCyID[0]},
                                     {w->txtObjID[0], w->txtTransID[0], w->txtTransID[0]},
                                     {w->txtTransID[0], w->txtDebit[0], nullptr}};
    for (const bool shown : {false, true}) {
        if (w->CurrencyLayout != shown)
            w->runTool("CyView");
        for (const Step& s : steps) {
            w->txtAcctName[0]->setFocus();  // the row's edit view
            QApplication::processEvents();
            s.from->setFocus();
            s.from->end(false);
            key(Qt::Key_Right);
            EXPECT_EQ(QApplication::focusWidget(), shown ? (s.currency ? s.currency : foreignOrCurrency()) : s.plain)
                << s.from->objectName().toStdString() << " " << shown << " "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        }
    }
    type(w->txtDebit[0], "100");
    type(w->txtExp[1], QStringLiteral("代垫"));
    type(w->txtAcctID[1], "2242");
    ASSERT_TRUE(w->PicObjs->isVisible());
    type(w->txtCustID, "C0101");
    w->cmdOK->click();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w->txtCyID[1]);
}

// A foreign open item settled by Enter shows its foreign amount at once.
TEST_F(EntryFieldsTest, EnterOnAForeignBusinessNumberShowsTheForeignAmountAtOnce) {
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) "
                         "VALUES ('USD', 'USD', '*', 6.8, 6.8)").ok());
    addAccount("1131", QStringLiteral("外币应收"), 1, true);
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FForCy = 'USD' WHERE FAcctID = '1131'").ok());
    ASSERT_TRUE(db->exec("INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID, FDate, FAcctID, FClsID, FObjID, "
                         "FTransID, FCyID, FExchRate, FFcyAmt, FDebit, FCredit) "
                         "VALUES (1, '记', 1, 0, '2024-01-10', '1131', 1, 'C0101', 'U1', 'USD', 6.8, ?, ?, 0)",
                         {Money::units(100), Money::units(680)}).ok());
    openNew();
    type(w->txtExp[0], QStringLiteral("收款"));
    type(w->txtAcctID[0], "1131");
    ASSERT_TRUE(w->CurrencyLayout);
    type(w->txtObjID[0], "C0101");
    type(w->txtTransID[0], "U1");
    enter();
    EXPECT_EQ(w->txtCredit[0]->value(), Money::units(680));
    EXPECT_EQ(w->CurEntry.FFcyAmt, Money::units(100));
    EXPECT_EQ(w->txtFcyAmt[0]->value(), Money::units(100));
}

TEST_F(EntryFieldsTest, NewOrQuotedBusinessNumbersAreStoppedOnEnter) {
    openNew();
    type(w->txtExp[0], QStringLiteral("收款"));
    type(w->txtAcctID[0], "1122");
    type(w->txtObjID[0], "C0101");
    type(w->txtTransID[0], "A'B");
    ui.clearRecords();
    EXPECT_EQ(enter(), w->txtTransID[0]);
    EXPECT_EQ(ui.prompts(), QStringList{"往来业务编号中不能包含单引号“'”。"});
    EXPECT_EQ(w->txtTransID[0]->selectedText(), QStringLiteral("A'B"));
    w->txtTransID[0]->clear();
    type(w->txtTransID[0], "NEW1");
    enter();
    EXPECT_EQ(w->CurEntry.checkCode, 7);
    ui.clearRecords();
    w->txtExp[1]->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ui.prompts(), QStringList{"会计分录金额不能为零。"});
    EXPECT_EQ(QApplication::focusWidget(), w->txtDebit[0]);
}

// ---------------------------------------------------------------------------
// Multi-item panel

TEST_F(EntryFieldsTest, PanelEnablesTheAccountsClassesAndWalksThemWithUpAndDown) {
    openNew();
    type(w->txtExp[0], QStringLiteral("代垫"));
    type(w->txtAcctID[0], "2241");
    ASSERT_TRUE(w->PicObjs->isVisible());
    EXPECT_TRUE(w->txtCustID->isEnabled());
    EXPECT_FALSE(w->txtDeptID->isEnabled());
    EXPECT_TRUE(w->txtEmplID->isEnabled());
    EXPECT_FALSE(w->txtMObjID->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), w->txtCustID);
    EXPECT_GE(w->PicObjs->y(), w->txtAcctID[0]->mapTo(w.get(), QPoint(0, 0)).y());  // below the box
    key(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w->txtEmplID);
    key(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w->cmdOK);
    w->txtEmplID->setFocus();
    key(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w->txtCustID);

    // With detail items required a parent customer is refused and emptied.
    w->close();
    w.reset();
    option("GL_VchUseDetailObj", "1");
    openNew();
    type(w->txtExp[0], QStringLiteral("代垫"));
    type(w->txtAcctID[0], "2241");
    type(w->txtCustID, "C01");
    ui.clearRecords();
    enter();
    EXPECT_EQ(ui.prompts(), QStringList{"往来单位代码不是明细往来单位。"});
    EXPECT_TRUE(w->txtCustID->text().isEmpty());
    type(w->txtCustID, "C0101");
    EXPECT_EQ(enter(), w->txtEmplID);
    type(w->txtEmplID, "E01");
    EXPECT_EQ(enter(), w->cmdOK);
    w->cmdOK->click();
    QApplication::processEvents();
    EXPECT_FALSE(w->PicObjs->isVisible());
    EXPECT_EQ(w->CurEntry.FCustID, QStringLiteral("C0101"));
    EXPECT_EQ(w->CurEntry.FEmplID, QStringLiteral("E01"));
    EXPECT_EQ(QApplication::focusWidget(), w->txtTransID[0]);  // the account keeps open items
}

TEST_F(EntryFieldsTest, PanelOpensAboveTheLowerRowsAndClearEmptiesTheAccount) {
    openNew();
    for (int r = 0; r < 4; ++r) {
        type(w->txtExp[r], QStringLiteral("费用"));
        type(w->txtAcctID[r], "5501");
        type(w->txtDebit[r], "1");
    }
    type(w->txtExp[4], QStringLiteral("代垫"));
    type(w->txtAcctID[4], "2241");
    ASSERT_TRUE(w->PicObjs->isVisible());
    EXPECT_LE(w->PicObjs->y() + w->PicObjs->height(), w->txtAcctID[4]->mapTo(w.get(), QPoint(0, 0)).y());
    type(w->txtCustID, "C0101");
    w->cmdCancel->click();
    QApplication::processEvents();
    EXPECT_FALSE(w->PicObjs->isVisible());
    EXPECT_TRUE(w->txtAcctID[4]->text().isEmpty());
    EXPECT_TRUE(w->CurEntry.FAcctID.isEmpty());
    EXPECT_TRUE(w->CurEntry.FCustID.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w->txtAcctID[4]);
}

TEST_F(EntryFieldsTest, UnknownItemOnEnterOffersTheItemPickerAndNoEmptiesTheCell) {
    openNew();
    type(w->txtExp[0], QStringLiteral("收款"));
    type(w->txtAcctID[0], "1122");
    type(w->txtObjID[0], "C099");
    ui.clearRecords();
    ui.answer(MsgResult::No);
    EXPECT_EQ(enter(), w->txtObjID[0]);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.prompts()[0].startsWith(QStringLiteral("核算项目 'C099' 在")));
    EXPECT_TRUE(ui.prompts()[0].endsWith(QStringLiteral("中不存在或者已经被禁用。是否追加？")));
    EXPECT_TRUE(w->txtObjID[0]->text().isEmpty());
}

// With detail items required, a parent item of a one-class account keeps
// its entry in the row (code 108) until a detail item is typed, and a
// voucher that holds one is not saved.
TEST_F(EntryFieldsTest, ParentItemOfAOneClassAccountIsRefusedWhenDetailItemsAreRequired) {
    addAccount("1123", QStringLiteral("预付账款"), 1);
    option("GL_VchUseDetailObj", "1");
    const QString refusal =
        QStringLiteral("您在账套选项中选择了凭证输入时不能输入非明细核算项目，请输入最明细的核算项目。");
    openNew();
    type(w->txtExp[0], QStringLiteral("预付"));
    type(w->txtAcctID[0], "1123");
    type(w->txtObjID[0], "C01");
    type(w->txtDebit[0], "100");
    EXPECT_EQ(w->CurEntry.checkCode, 108);
    ui.clearRecords();
    QTest::mouseClick(w->txtExp[1], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ui.prompts(), QStringList{refusal});
    EXPECT_EQ(w->CurRow, 0);
    EXPECT_EQ(QApplication::focusWidget(), w->txtExp[0]);
    // The same parent item on a voucher filled in by another road is
    // stopped by the check before saving.
    w->CurEntry.FObjID = QStringLiteral("C01");
    w->VchEntries[0] = w->CurEntry;
    w->VchEntries[0].checkCode = 0;
    w->CurEntry.checkCode = 0;
    w->CurEntry.changed = 0;
    ui.clearRecords();
    EXPECT_FALSE(w->SaveVoucherFromWindow());
    EXPECT_TRUE(ui.prompts().contains(refusal)) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FAcctID = '1123'"), 0);
    // A detail item passes.
    w->txtObjID[0]->clear();
    type(w->txtObjID[0], "C0101");
    EXPECT_EQ(w->CurEntry.checkCode, 0);
}

}  // namespace
}  // namespace qb::test
