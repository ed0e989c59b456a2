// The posting wizard offscreen: pages, back, the run and its summary,
// Cancel during a run, the special-function rule text, the filter rows.
#include "tests/voucher/store_fixture.h"
#include "tests/support/widgets.h"

#include "common/commands/command_table.h"
#include "db/ini_settings.h"
#include "period/dlgPosting.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace qb::period {
namespace {

using test::ChildOf;

namespace MsgResult = common::MsgResult;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Drives the wizard through its real widgets, found by object name, and checks the stored vouchers
// afterwards. Renaming a widget in the dialog therefore breaks these tests.
class PostingWizard : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        setPref("fCheckVch", false);
        ASSERT_TRUE(db->exec("DELETE FROM GLAcct WHERE FAcctID = '100201'").ok());
    }
    int page(dlgPosting& d) { return d.findChild<QStackedWidget*>()->currentIndex(); }
    // Sends a real mouse click, so a disabled button does not react, just as for a user. A click
    // that starts the run returns after the run has ended.
    void click(dlgPosting& d, const char* name) { QTest::mouseClick(ChildOf<QPushButton>(d, name), Qt::LeftButton); }
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand for the dialog to react to the choice.
    void chooseField(dlgPosting& d, int row, int field) {
        auto* f = ChildOf<QComboBox>(d, QStringLiteral("lstField%1").arg(row).toUtf8().constData());
        f->setCurrentIndex(field);
        Q_EMIT f->activated(field);
    }
    // Counts entry rows, not vouchers: each stored voucher has two, so two posted vouchers give 4.
    std::int64_t posted() { return count("SELECT COUNT(*) FROM GLVch WHERE FPosted <> 0"); }
};

TEST_F(PostingWizard, PagesInOrderBackToTheRulePageAndTheRun) {
    storeNumbers(u("记"), {1, 2});
    // The commands must be registered before the lookup, which otherwise has nothing of this
    // module to find.
    RegisterPeriodCommands();
    const common::NavigatorCommand* command = common::FindNavigatorCommand(QStringLiteral("mnuWVchPosting"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->caption, u("凭证过账"));
    EXPECT_EQ(command->group, QStringLiteral("Account"));
    dlgPosting d;
    d.show();
    EXPECT_EQ(page(d), 0);
    EXPECT_FALSE(ChildOf<QPushButton>(d, "btnBack")->isEnabled());
    click(d, "btnOK");
    EXPECT_EQ(page(d), 1);
    EXPECT_TRUE(ChildOf<QRadioButton>(d, "opt0")->isChecked());
    // The partial posting box decides whether page 2, the filter, comes between the rule page and
    // the last one. Ticked, the path is 1, 2, 3; cleared further down, it is 1, 3.
    ChildOf<QCheckBox>(d, "chkPartialy")->setChecked(true);
    click(d, "btnOK");
    EXPECT_EQ(page(d), 2);
    click(d, "btnOK");
    EXPECT_EQ(page(d), 3);
    EXPECT_EQ(ChildOf<QPushButton>(d, "btnOK")->text(), u("完成"));
    // Back from the last page goes to the rule page.
    click(d, "btnBack");
    EXPECT_EQ(page(d), 1);
    EXPECT_EQ(ChildOf<QPushButton>(d, "btnOK")->text(), u("前进 >"));
    ChildOf<QCheckBox>(d, "chkPartialy")->setChecked(false);
    click(d, "btnOK");
    EXPECT_EQ(page(d), 3);
    click(d, "btnOK");
    // State 5 is reached after a completed run, and btnOK then closes the dialog instead of
    // starting another.
    EXPECT_EQ(d.state(), 5) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(posted(), 4);
    EXPECT_TRUE(ChildOf<QLabel>(d, "lblStatus")->text().contains(u("共有 2 张表内记账凭证")));
    EXPECT_FALSE(ChildOf<QPushButton>(d, "btnCancel")->isEnabled());
    click(d, "btnOK");
    EXPECT_FALSE(d.isVisible());
}

TEST_F(PostingWizard, CancelDuringTheRunAskedYesRollsBack) {
    storeNumbers(u("记"), {1, 2, 3});
    dlgPosting d;
    d.show();
    click(d, "btnOK");
    click(d, "btnOK");
    // The Cancel press arrives while the run lets events through.
    QTimer::singleShot(0, &d, [&] { click(d, "btnCancel"); });
    ui.answer(MsgResult::Yes);
    click(d, "btnOK");
    EXPECT_TRUE(ui.prompts().contains(u("是否中断过账过程？"))) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(posted(), 0);
    // After the rollback the wizard is back in state 4 with its buttons enabled, so the user can
    // go back or start again.
    EXPECT_EQ(d.state(), 4);
    EXPECT_TRUE(ChildOf<QPushButton>(d, "btnOK")->isEnabled());
    EXPECT_TRUE(ChildOf<QPushButton>(d, "btnBack")->isEnabled());
    EXPECT_TRUE(d.isVisible());
}

TEST_F(PostingWizard, SpecialFunctionFileFixesTheRule) {
    // An empty file is enough, as its existence alone fixes the rule. It must be there before the
    // dialog is built.
    QFile marker(db::SpecFunIniPath());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    {
        dlgPosting d;
        EXPECT_EQ(ChildOf<QLabel>(d, "Label8")->text(), u("如果凭证号不连续，系统将停止过账。"));
        // The dialog is never shown here, so isVisible() would be false for any button; isHidden()
        // tells whether this one was hidden explicitly.
        EXPECT_TRUE(ChildOf<QRadioButton>(d, "opt1")->isHidden());
    }
    // Removed so that later tests get the free choice of rule again. The checks above are EXPECTs,
    // which do not return early and skip this line.
    QFile::remove(db::SpecFunIniPath());
}

TEST_F(PostingWizard, FilterRowsOpenMoveUpAndPostTheMatchingVoucher) {
    storeNumbers(u("记"), {1, 2});
    // The quote in the name checks that a filter value containing one still matches its voucher.
    ASSERT_TRUE(db->exec("UPDATE GLVch SET FPreparer = ? WHERE FNum = 2", {u("A'01")}).ok());
    dlgPosting d;
    d.show();
    chooseField(d, 0, 3);  // 凭证号
    chooseField(d, 1, 4);  // 制单人
    chooseField(d, 2, 5);  // 审核人
    EXPECT_TRUE(ChildOf<QComboBox>(d, "lstField3")->isEnabled());
    ChildOf<QLineEdit>(d, "txtValue1")->setText(u("A'01"));
    // "(无)" in row 0 moves the rows up: 制单人 is row 0 now.
    chooseField(d, 0, 0);
    EXPECT_EQ(ChildOf<QComboBox>(d, "lstField0")->currentIndex(), 4);
    EXPECT_EQ(ChildOf<QLineEdit>(d, "txtValue0")->text(), u("A'01"));
    EXPECT_EQ(ChildOf<QComboBox>(d, "lstField1")->currentIndex(), 5);
    EXPECT_EQ(ChildOf<QComboBox>(d, "lstField2")->currentIndex(), 0);
    EXPECT_FALSE(ChildOf<QComboBox>(d, "lstField3")->isEnabled());
    // Drops 审核人, leaving 制单人 as the single condition of the run.
    chooseField(d, 1, 0);
    click(d, "btnOK");
    ChildOf<QCheckBox>(d, "chkPartialy")->setChecked(true);
    click(d, "btnOK");
    click(d, "btnOK");
    // The filter leaves out number 1, so the run begins with a gap in the numbers; with opt2
    // chosen it still completes. The two posted rows are the two entries of voucher 2.
    ChildOf<QRadioButton>(d, "opt2")->setChecked(true);
    click(d, "btnOK");
    ASSERT_EQ(d.state(), 5) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLVch WHERE FPosted <> 0 AND FNum = 2"), 2);
    EXPECT_EQ(posted(), 2);
}

TEST_F(PostingWizard, MistypedNumberIsRefusedBeforeTheRun) {
    storeNumbers(u("记"), {1});
    dlgPosting d;
    d.show();
    chooseField(d, 0, 3);
    // A number with a thousands separator is refused, not read as 1500 or cut to 1. The wizard
    // stays on the filter page, so the value can be corrected.
    ChildOf<QLineEdit>(d, "txtValue0")->setText(u("1,500"));
    click(d, "btnOK");
    ChildOf<QCheckBox>(d, "chkPartialy")->setChecked(true);
    click(d, "btnOK");
    click(d, "btnOK");
    EXPECT_EQ(ui.prompts().join("|"), u("请输入一个数值。"));
    EXPECT_EQ(page(d), 2);
    EXPECT_EQ(posted(), 0);
}

}  // namespace
}  // namespace qb::period
