// Opening open items: the editor's checks in their order, what a save
// stores, the duplicate key, the business-number questions, changing a
// record, and the list's opening mode.
#include "tests/voucher/store_fixture.h"

#include "common/text_helpers.h"
#include "contacts/openitems/dlgInitTrans.h"
#include "contacts/openitems/init_trans_store.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

namespace MsgResult = common::MsgResult;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class InitTrans : public test::VoucherStoreFixture {
protected:
    // The base set-up comes first because the statements below already use db. C1 is stored with
    // FDetail 1 and CG with FDetail 0, which gives the checks one customer to accept and one group
    // to refuse. OR IGNORE leaves a row that already exists as it is. The set is put in its first
    // period, so every date before it is an opening date.
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql :
             {"INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C1', '甲', 1)",
              "INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'CG', '组', 0)",
              "UPDATE GLPref SET FCurrPeriod = 1, FStartPeriod = 1"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
        base = db->scalar("SELECT FBaseCy FROM GLPref")->toText().trimmed();
        year = int(db->scalar("SELECT FStartYear FROM GLPref")->toInt());
    }
    // Account 1122 in base currency with item class 1. The last member, the selected record, stays
    // empty, and only the test that changes a record fills it.
    InitTransContext context() const { return {"1122", base, 1, {}}; }
    // An editor in mode "Add" with a customer, summary and debit or credit.
    std::unique_ptr<dlgInitTrans> adder(const QString& transId, double debit, double credit) {
        // The amounts are typed as keystrokes while the other fields are set directly. A side
        // given as 0 is not touched at all, so a test sees the editor's own empty field there. The
        // dialog is returned unsaved; the caller decides when ok() runs.
        auto d = std::make_unique<dlgInitTrans>(*db, context(), "Add");
        d->show();
        d->txtTransID->setText(transId);
        d->txtCustID->setText("C1");
        d->txtExp->setText(u("期初"));
        if (debit != 0)
            QTest::keyClicks(d->txtDebit, QString::number(debit));
        if (credit != 0)
            QTest::keyClicks(d->txtCredit, QString::number(credit));
        return d;
    }
    std::int64_t rows() { return count("SELECT COUNT(*) FROM GLTrans"); }
    QString base;
    int year = 0;
};

TEST_F(InitTrans, ChecksRefuseInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(dlgInitTrans&)> change;
        const char* message;
    };
    // Each case spoils one thing in an otherwise complete entry with a debit of 100. "both
    // amounts" adds a credit of 5 beside that debit, and "current period" picks 5 January of the
    // start year, which lies in period 1 and so is not before it.
    const Case cases[] = {
        {"unknown customer", [](dlgInitTrans& d) { d.txtCustID->setText("ZZ"); }, "往来单位代码不存在或已被删除或不是明细代码。"},
        {"customer group", [](dlgInitTrans& d) { d.txtCustID->setText("CG"); }, "往来单位代码不存在或已被删除或不是明细代码。"},
        {"star", [](dlgInitTrans& d) { d.txtTransID->setText("*"); }, "业务编号不能为“*”或“**”。"},
        {"two stars", [](dlgInitTrans& d) { d.txtTransID->setText("**"); }, "业务编号不能为“*”或“**”。"},
        {"current period", [this](dlgInitTrans& d) { d.txtDate->setDate(QDate(year, 1, 5)); }, "您只能录入本期以前的数据。"},
        {"no amounts", [](dlgInitTrans& d) { d.txtDebit->clear(); d.txtCredit->clear(); }, "借方与贷方不能同时为零。"},
        {"both amounts", [](dlgInitTrans& d) { d.txtCredit->setText("5"); }, "借方与贷方必须有一方为零 。"},
    };
    for (const Case& c : cases) {
        // A new editor for each case keeps one case's change out of the next.
        auto d = adder("T1", 100, 0);
        c.change(*d);
        ui.clearRecords();
        EXPECT_FALSE(d->ok()) << c.name;
        // Comparing the whole prompt list also proves that checking stops at the first refusal,
        // since a second message would make the list longer.
        EXPECT_EQ(ui.prompts(), QStringList{u(c.message)}) << c.name;
        EXPECT_EQ(rows(), 0) << c.name;
    }
}

TEST_F(InitTrans, AddStoresSignedBalanceAndPreparesTheNextRecord) {
    auto d = adder("T1", 0, 100);
    const QDate proposed = d->txtDate->date();
    EXPECT_EQ(proposed, QDate(year - 1, 12, 31));  // the day before the set starts
    EXPECT_EQ(d->btnOK->text(), u("增加"));
    EXPECT_EQ(d->txtOrder->value(), 1);
    ASSERT_TRUE(d->ok()) << ui.prompts().join("|").toStdString();
    // The lookup needs the full key: account, class, item, customer, currency, business number,
    // date and serial. For class 1 the customer code stands in both obj and cust.
    auto r = FindInitTrans(*db, [&] {
        InitTransRecord k;
        k.acct = "1122";
        k.cls = 1;
        k.obj = "C1";
        k.cust = "C1";
        k.cy = base;
        k.transId = "T1";
        k.date = proposed;
        k.serial = 1;
        return k;
    }());
    ASSERT_TRUE(r.ok() && r->has_value());
    // The balance is debit less credit, so 0 - 100 is stored as -100, while the credit itself
    // stays positive.
    EXPECT_EQ((*r)->bal, *Money::fromDouble(-100));
    EXPECT_EQ((*r)->debit, Money());
    EXPECT_EQ((*r)->credit, *Money::fromDouble(100));
    EXPECT_EQ((*r)->creditBase, *Money::fromDouble(100));  // base currency at rate 1
    EXPECT_EQ(d->savedCount(), 1);
    // After a save the editor stays open for the next entry: the business number is emptied and
    // the serial is 1, while the date and the customer are kept.
    EXPECT_EQ(d->txtOrder->value(), 1);
    EXPECT_EQ(d->txtDate->date(), proposed);
    EXPECT_TRUE(d->txtTransID->text().isEmpty());
    EXPECT_EQ(d->txtCustID->text(), "C1");

    // The same business on the same day counts on from the highest serial.
    d->txtTransID->setText("T1");
    // Return in the number field makes the editor look up the serial. T1 is stored with serial 1
    // on this date, so 2 is proposed.
    QTest::keyClick(d->txtTransID, Qt::Key_Return);
    EXPECT_EQ(d->txtOrder->value(), 2);
}

TEST_F(InitTrans, DuplicateKeyIsRefusedWithAWrappedMessage) {
    ASSERT_TRUE(adder("T1", 100, 0)->ok());
    auto d = adder("T1", 50, 0);
    // The serial is forced back to 1 so that the whole key equals the first record's. The amount
    // differs (50 against 100), which shows that amounts are no part of the key.
    d->txtOrder->setValue(1);
    ui.clearRecords();
    EXPECT_FALSE(d->ok());
    const QString text = u("记录重复，请改变业务编号、日期或顺序号。");
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(ui.prompts().at(0), common::WrapText(text, 34));
    // Guards the line above: if wrapping at 34 left the text unchanged, that comparison could not
    // tell a wrapped message from a plain one.
    EXPECT_NE(ui.prompts().at(0), text);
    EXPECT_EQ(rows(), 1);
}

TEST_F(InitTrans, BusinessNumberOnOtherAccountsAsksFirstThenAboutTheOthers) {
    // Two other accounts already hold B9, with zero amounts, so the mere presence of the number is
    // enough to raise the question.
    for (const char* acct : {"1221", "2202"}) {
        ASSERT_TRUE(db->exec("INSERT INTO GLTrans (FAcctID, FClsID, FObjID, FCustID, FDeptID, FEmplID, FCyID, FTransID, "
                             "FDate, FSerialNum, FDebit, FCredit, FBal) VALUES (?, 0, '*', '*', '*', '*', ?, 'B9', ?, 1, "
                             "0, 0, 0)",
                             {QString::fromLatin1(acct), base, QDate(year - 1, 12, 1)})
                        .ok());
    }
    auto d = adder("B9", 10, 0);
    ui.clearRecords();
    // The answers are used in order: Yes for account 1221, No to accepting the remaining accounts
    // together, then Yes for 2202. The No in the middle is what makes the editor ask about 2202
    // separately.
    ui.answer({MsgResult::Yes, MsgResult::No, MsgResult::Yes});
    ASSERT_TRUE(d->ok()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(ui.prompts(), QStringList({u("科目“1221”已有往来业务代码“B9”，是否继续？"),
                                         u("如果其它科目也有往来业务代码“B9”，是否都继续？"),
                                         u("科目“2202”已有往来业务代码“B9”，是否继续？")}));
    // The two rows inserted above plus the one just saved.
    EXPECT_EQ(rows(), 3);

    // No to the first question writes nothing.
    auto refused = adder("B9", 20, 0);
    // Serial 5 keeps this key apart from the B9 record just saved, so the refusal comes from the
    // question and not from a duplicate.
    refused->txtOrder->setValue(5);
    ui.clearRecords();
    ui.answer(MsgResult::No);
    EXPECT_FALSE(refused->ok());
    EXPECT_EQ(rows(), 3);
}

TEST_F(InitTrans, ChangingARecordReplacesItWithoutQuestions) {
    ASSERT_TRUE(adder("T1", 100, 0)->ok());
    auto list = ListInitTrans(*db, "1122", base);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->size(), 1u);
    InitTransContext ctx = context();
    ctx.selected = list->front();
    dlgInitTrans d(*db, ctx, "M");
    d.show();
    EXPECT_EQ(d.txtTransID->text(), "T1");
    EXPECT_EQ(d.btnOK->text(), u("确定"));
    // The field holds the stored 100, so it is emptied before 80 is typed.
    d.txtDebit->clear();
    QTest::keyClicks(d.txtDebit, "80");
    ui.clearRecords();
    ASSERT_TRUE(d.ok());
    // The record's own key is already stored, yet no duplicate is reported when it is saved again
    // in mode "M".
    EXPECT_TRUE(ui.prompts().isEmpty());
    EXPECT_EQ(d.tag(), "OK");
    list = ListInitTrans(*db, "1122", base);
    // Still one record, now with balance 80 - 0 = 80: the old row was replaced and no second one
    // added.
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().debit, *Money::fromDouble(80));
    EXPECT_EQ(list->front().bal, *Money::fromDouble(80));
}

}  // namespace
}  // namespace qb::contacts
