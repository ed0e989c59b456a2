// Quantities of an account kept by an item class that keeps quantities
// (the class editor's 数量核算) where the account's own switch is off: the
// entry window asks for them, enabling carries their opening, and posting
// books them on the item's quantity row, so the quantity-amount ledgers go
// on from the opening.
#include "tests/voucher/store_fixture.h"

#include "basedata/account_maintenance.h"
#include "basedata/class_maintenance.h"
#include "basedata/item_maintenance.h"
#include "common/ui_service.h"
#include "period/posting_run.h"
#include "period/unposting.h"

#include <gtest/gtest.h>

namespace qb::period {
namespace {

class ClassQuantityPosting : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        setPref("fCheckVch", false);
        basedata::ClassRecord c;
        c.name = QStringLiteral("存货");
        c.qtyAux = true;
        auto id = basedata::AddClass(*db, c);
        ASSERT_TRUE(id.ok()) << id.error().text.toStdString();
        cls = *id;
        basedata::ItemRecord item;
        item.classId = cls;
        item.code = QStringLiteral("A01");
        item.name = QStringLiteral("钢材");
        item.unit = QStringLiteral("吨");
        ASSERT_TRUE(basedata::AddItem(*db, item).ok());
        basedata::AccountRecord a = basedata::ProposeChildAccount(*db, QStringLiteral("1403"));
        a.code = QStringLiteral("140301");
        a.name = QStringLiteral("原材料一");
        a.classId = cls;
        ASSERT_FALSE(a.qtyAux);
        auto r = basedata::AddAccount(*db, a);
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // A receipt (debit) or issue (credit) of `qty` tonnes at 25.
    void movement(int number, double qty, bool receipt) {
        voucher::VoucherHeader h = header(QStringLiteral("记"), number);
        const Money amount = Money::units(25).scaled(qty, Rounding::HalfAwayFromZero, 2);
        voucher::VoucherEntry stock = entry(QStringLiteral("140301"), receipt ? amount : Money(), receipt ? Money() : amount);
        stock.FClsID = Value(cls);
        stock.FObjID = QStringLiteral("A01");
        stock.FQty = Value(qty);
        stock.FPrice = Value(25);
        std::vector<voucher::VoucherEntry> e = {stock, entry(QStringLiteral("1001"), receipt ? Money() : amount,
                                                             receipt ? amount : Money())};
        ASSERT_EQ(save(voucher::VoucherMode::New, h, e), 0) << ui.prompts().join("|").toStdString();
    }
    QString qtyRow() {
        auto q = db->prepare("SELECT FDebit, FCredit, FEndQty FROM GLQtyBal WHERE FPeriod = 1 AND FAcctID = '140301' "
                             "AND FClsID = ? AND FObjID = 'A01'");
        q->bindAll({cls});
        if (!q->next().valueOr(false))
            return QStringLiteral("none");
        return QStringLiteral("%1/%2/%3").arg(q->value(0).toDouble()).arg(q->value(1).toDouble()).arg(q->value(2).toDouble());
    }
    std::int64_t cls = 0;
};

TEST_F(ClassQuantityPosting, PostingBooksTheItemsQuantityAndUnpostingTakesItBack) {
    movement(1, 4, true);
    movement(2, 1.5, false);
    ASSERT_EQ(RunPosting(*db, PostingRequest{}).outcome, PostingOutcome::Posted) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(qtyRow(), QStringLiteral("4/1.5/2.5"));
    // The account's own row keeps no quantity: the account keeps none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLQtyBal WHERE FAcctID = '140301' AND FClsID = 0"), 0);
    ui.answer(common::MsgResult::Yes);
    UnpostAll(*db);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPosted <> 0"), 0);
    const QString after = qtyRow();
    EXPECT_TRUE(after == QStringLiteral("none") || after == QStringLiteral("0/0/0")) << after.toStdString();
}

}  // namespace
}  // namespace qb::period
