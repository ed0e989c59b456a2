// The profit-and-loss transfer wizard, offscreen: its pages and captions,
// the scheme buttons, the run from 完成, the command and its right.
#include "tests/period/period_end_fixture.h"
#include "tests/support/widgets.h"

#include "common/commands/command_table.h"
#include "common/input_box.h"
#include "common/ui_service.h"
#include "period/dlgPosting.h"
#include "period/period_end/dlgTransfer.h"
#include "platform/entry_grid/entry_grid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qb::period {
namespace {

namespace MsgResult = common::MsgResult;

using test::S;
using test::u;

using test::ChildOf;

// Drives dlgTransfer through its child widgets, found by object name, on a set where income
// account 6001 holds a credit of 800 and expense account 6602 a debit of 120. One test walks all
// the pages to the voucher, one works the scheme buttons, and one makes the transfer without the
// window and then tries the command.
class TransferWizard : public test::PeriodEndFixture {
protected:
    void SetUp() override {
        PeriodEndFixture::SetUp();
        voucher({entry("1001", Money::units(800), {}), entry("6001", {}, Money::units(800))});
        voucher({entry("6602", Money::units(120), {}), entry("1001", {}, Money::units(120))});
        post();
    }
    // Sends a mouse click rather than calling a slot, so a disabled button does not react, as for
    // a user.
    void click(dlgTransfer& d, const char* button) {
        QTest::mouseClick(ChildOf<QPushButton>(d, button), Qt::LeftButton);
    }
};

TEST_F(TransferWizard, WalksToFinishAndMakesTheVoucher) {
    dlgTransfer d(*db);
    d.show();
    EXPECT_EQ(d.windowTitle(), u("结转本期损益"));
    // Two spaces stand before the sign here; the caption set on the way back from the last page
    // has one, so the two expected texts differ.
    EXPECT_EQ(ChildOf<QPushButton>(d, "btnOK")->text(), u("前进  >"));
    EXPECT_FALSE(ChildOf<QPushButton>(d, "btnBack")->isEnabled());
    click(d, "btnOK");
    EXPECT_EQ(d.page(), 1);
    EXPECT_EQ(ChildOf<QLineEdit>(d, "txtVchExp")->text(), u("结转本期损益"));
    EXPECT_EQ(ChildOf<QLineEdit>(d, "txtEarnAcID")->text(), "4103");
    EXPECT_EQ(ChildOf<QComboBox>(d, "lstVchGroup")->currentText(), u("记"));  // the last group
    // The voucher is read back from this group at the end of the test, so the choice made here
    // must reach the run.
    ChildOf<QComboBox>(d, "lstVchGroup")->setCurrentText(u("转"));
    click(d, "btnOK");
    EXPECT_EQ(d.page(), 2);
    // The scheme list holds the default entry, nothing selected without schemes.
    auto* schemes = ChildOf<QComboBox>(d, "cmbItem");
    EXPECT_EQ(schemes->count(), 1);
    EXPECT_EQ(schemes->currentIndex(), -1);
    EXPECT_FALSE(ChildOf<QPushButton>(d, "cmdSave")->isEnabled());
    EXPECT_FALSE(ChildOf<QPushButton>(d, "cmdDel")->isEnabled());
    auto* grid = ChildOf<EntryGrid>(d, "grid");
    // Stops the test if the grid is short, since the checks below read row 1.
    ASSERT_GT(grid->rows(), 2);
    EXPECT_EQ(grid->text(1, 1), "6001");
    EXPECT_EQ(grid->text(1, 3), u("4103(本年利润)"));
    EXPECT_TRUE(grid->locked(1, 1));
    click(d, "btnOK");
    EXPECT_EQ(d.page(), 3);
    EXPECT_EQ(ChildOf<QPushButton>(d, "btnOK")->text(), u("完成"));
    EXPECT_EQ(ChildOf<QLabel>(d, "lblStatus")->text(), u("按完成按钮开始结转本期损益。"));
    click(d, "btnBack");
    EXPECT_EQ(ChildOf<QPushButton>(d, "btnOK")->text(), u("前进 >"));
    // The first click returns from page 2 to the last page, the second is the finishing one that
    // runs the transfer and closes the window.
    click(d, "btnOK");
    click(d, "btnOK");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result().outcome, RunOutcome::Done) << ui.prompts().join("|").toStdString();
    // Income and expense are moved separately, not netted: 6001 is debited 800 against 4103, then
    // 4103 is debited 120 against 6602, which leaves 4103 a credit of 680.
    EXPECT_EQ(S(voucherLines(u("转"), 1)),
              "6001|D800.00|C0.00|RMB|1|800.00|GL|结转本期损益\n4103|D0.00|C800.00|RMB|1|800.00|GL|结转本期损益\n"
              "4103|D120.00|C0.00|RMB|1|120.00|GL|结转本期损益\n6602|D0.00|C120.00|RMB|1|120.00|GL|结转本期损益");
}

TEST_F(TransferWizard, SchemesFromTheButtons) {
    dlgTransfer d(*db);
    d.show();
    auto* grid = ChildOf<EntryGrid>(d, "grid");
    // The wizard is never moved forward in this test; the grid already has its rows once the
    // window is shown.
    const int rows = grid->rows();
    // Blanking one target makes the saved scheme differ from the default mapping, so the later
    // checks can tell which of them the grid shows.
    grid->setText(1, 3, QString());
    common::SetInputBoxAnswerer([](common::dlgInputBox& box) {
        // The apostrophe would end an SQL string literal, so saving and deleting this scheme also
        // prove that the name reaches the database intact.
        box.txtInput()->setText(QString::fromUtf8("方案'A"));
        box.btnOK()->click();
    });
    click(d, "cmdSaveAs");
    auto* schemes = ChildOf<QComboBox>(d, "cmbItem");
    EXPECT_EQ(schemes->currentText(), u("方案'A"));
    EXPECT_TRUE(ChildOf<QPushButton>(d, "cmdSave")->isEnabled());
    EXPECT_EQ(grid->text(1, 3), QString());  // the scheme as saved

    // The default mapping again, then Save As onto the taken name: refused,
    // the grid keeps its rows.
    schemes->setCurrentIndex(0);
    EXPECT_EQ(grid->text(1, 3), u("4103(本年利润)"));
    ui.clearRecords();
    // The answerer is still installed and types the same name again.
    click(d, "cmdSaveAs");
    EXPECT_EQ(ui.prompts(), QStringList({u("方案名称已经存在！")}));
    EXPECT_EQ(grid->text(1, 3), u("4103(本年利润)"));
    EXPECT_EQ(grid->rows(), rows);

    // Delete asks (No by default), then removes it; the list has no scheme left.
    schemes->setCurrentIndex(1);
    ui.clearRecords();
    // The answer must be queued before the click, because the question is asked while the click is
    // handled.
    ui.answer(MsgResult::Yes);
    click(d, "cmdDel");
    EXPECT_EQ(ui.prompts(), QStringList({u("确实要删除方案“方案'A”吗？")}));
    EXPECT_EQ(schemes->count(), 1);
    EXPECT_EQ(schemes->currentIndex(), -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Saveformat"), 0);
    // The answerer is set through a free function and outlives the dialog, so it is cleared for
    // the tests that follow.
    common::SetInputBoxAnswerer({});
}

TEST_F(TransferWizard, TheCommandChecksItsRightAndTheUnpostedTransfer) {
    RegisterPeriodCommands();
    const auto* command = common::FindNavigatorCommand(QStringLiteral("mnuWTransfer"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->group, QStringLiteral("Account"));
    EXPECT_EQ(command->caption, u("结转损益"));
    // Calling the transfer directly leaves its voucher unposted, the state in which the command
    // must refuse.
    PnlTransferRequest r;
    r.summary = u("结转本期损益");
    r.earnAccount = "4103";
    r.mapping = MappingOf(*DefaultTransferMapping(*db, "4103"));
    ASSERT_EQ(TransferProfitAndLoss(*db, r).outcome, RunOutcome::Done);
    ui.clearRecords();
    OpenProfitLossTransfer();  // refused before the wizard is built
    EXPECT_EQ(ui.prompts(), QStringList({u("本期损益已经结转过，必须将上次生成的转账凭证过账或删除后才能重新结转损益。")}));
}

}  // namespace
}  // namespace qb::period
