// The account balance window lays out what the entry window hands it: one
// column per account or item, the eight amounts below the name.
#include "books/balances/dlgAcctBal.h"
#include "voucher/entry_balance.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

TEST(DlgAcctBal, ColumnsFollowTheLinesAndCloseButtonCloses) {
    voucher::AccountBalanceView view;
    view.heading = QStringLiteral("核算项目");
    view.accountName = QStringLiteral("1122 应收账款");
    view.period = QStringLiteral("3期");
    view.currency = QStringLiteral("RMB");
    voucher::AccountBalanceLine customer{QStringLiteral("华为"), {}};
    // The eight amounts fill grid rows 1 to 8 in this order, so the seventh, 1234567, is read back
    // from row 7.
    customer.amounts = {Money::units(1000), Money(), Money::units(230), Money::units(60),
                        Money::units(230), Money::units(60), Money::units(1234567), Money()};
    voucher::AccountBalanceLine department{QStringLiteral("销售部"), {}};
    // Only the last amount is set, which shows that a negative amount keeps its sign and lands in
    // row 8 of the second column.
    department.amounts[7] = -Money::units(5);
    view.lines = {customer, department};

    dlgAcctBal d;
    d.fill(view);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("科目余额"));
    ASSERT_EQ(d.grid->columnCount(), 2);
    // One row for the name and eight for the amounts.
    ASSERT_EQ(d.grid->rowCount(), 9);
    EXPECT_EQ(d.grid->verticalHeaderItem(dlgAcctBal::kNameRow)->text(), QStringLiteral("核算项目"));
    EXPECT_EQ(d.grid->item(0, 0)->text(), QStringLiteral("华为"));
    EXPECT_EQ(d.grid->item(0, 1)->text(), QStringLiteral("销售部"));
    // Amounts are written with thousands separators and two decimals.
    EXPECT_EQ(d.grid->item(1, 0)->text(), QStringLiteral("1,000.00"));
    EXPECT_EQ(d.grid->item(2, 0)->text(), QString());  // zero stays blank
    EXPECT_EQ(d.grid->item(7, 0)->text(), QStringLiteral("1,234,567.00"));
    EXPECT_EQ(d.grid->item(8, 1)->text(), QStringLiteral("-5.00"));
    EXPECT_EQ(d.lblAcctName->text(), view.accountName);
    EXPECT_EQ(d.lblPeriod->text(), QStringLiteral("3期"));
    EXPECT_EQ(d.lblCy->text(), QStringLiteral("RMB"));
    EXPECT_EQ(d.btnColse->text(), QStringLiteral("关闭(&C)"));

    d.show();
    // The window has to be really on show before the click. A dialog that was never shown is not
    // visible either, so the last check would pass without the button doing anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.btnColse, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
}  // namespace qb::books
