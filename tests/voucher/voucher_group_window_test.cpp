// The voucher-group list window, offscreen.
#include "tests/voucher/store_fixture.h"

#include "tests/support/second_workstation.h"

#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "voucher/dlgEditCy.h"
#include "voucher/rules/dlgEditVoucherGroup.h"
#include "voucher/rules/voucher_group_commands.h"
#include "voucher/store/voucher_store.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

// Drives the voucher-group list window by button clicks and checks each outcome in the list widget
// and in the GLVchGroup and GLLog tables. A click runs its whole dialogue before it returns, so
// the edit page's answerer and the message-box answers have to be in place before it. The case of
// a group used meanwhile starts this program a second time; the two processes meet only in the
// account-set file, whose path travels in an environment variable. The navigator case enters the
// same window through the command table and leaves its modal loop from a timer.
class GroupWindow : public test::VoucherStoreFixture {
protected:
    // The creator of the set, logged on, keeps the group list (right 90, 0, 2).
    void TearDown() override {
        // Some answerers capture locals of the test body by reference. Those are gone by now, so
        // the callback is dropped before a later test can open an edit page.
        SetEditCyAnswerer({});
        VoucherStoreFixture::TearDown();
    }
    // Counts the rows of one function whatever their state: a completed save counts 2, and 0 shows
    // that no logged save took place.
    std::int64_t logged(const char* id) {
        return count("SELECT count(*) FROM GLLog WHERE FFunctionID = ?", {QString::fromUtf8(id)});
    }
};

TEST_F(GroupWindow, AddKeepsALongRangeWholeAndCancelSavesNothing) {
    dlgEditVoucherGroup dlg(*db);
    const int before = dlg.lstVchGroup()->count();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(dlg.btnAddGroup()->isEnabled());
    EXPECT_TRUE(dlg.btnModifyGroup()->isDefault());

    // A cancelled edit changes nothing and writes nothing.
    SetEditCyAnswerer([](dlgEditCy& page) { QTest::mouseClick(page.btnVchGroupCancel(), Qt::LeftButton); });
    QTest::mouseClick(dlg.btnModifyGroup(), Qt::LeftButton);
    EXPECT_EQ(logged("D010001"), 0);

    // Six codes with their commas take 30 characters and 10071 five more. The list line shows at
    // most 30 characters of a range, so a save that read the range back from the line would lose
    // the last code.
    const QString range = "1001,1002,1003,1004,1005,1006,10071";  // 35 characters
    ASSERT_EQ(range.size(), 35);
    SetEditCyAnswerer([&](dlgEditCy& page) {
        page.txtVchGroup()->setText(QStringLiteral("现"));
        page.txtRange(kDebitMust)->setText(range);
        QTest::mouseClick(page.btnVchGroupOK(), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.btnAddGroup(), Qt::LeftButton);
    EXPECT_EQ(dlg.lstVchGroup()->count(), before + 1);
    // Rows count from 0, so the appended row's index equals the old count: after 4 rows the new
    // one is row 4.
    EXPECT_EQ(dlg.lstVchGroup()->currentRow(), before);
    EXPECT_EQ(db->scalar("SELECT FDRange FROM GLVchGroup WHERE FGroup = ?", {QStringLiteral("现")})->toText(), range);
    EXPECT_EQ(logged("D010001"), 2);  // states 1 and 3
}

TEST_F(GroupWindow, UsedGroupIsNotDeletedAndAnUnusedOneIsAfterTheQuestion) {
    storeNumbers("记", {1});
    dlgEditVoucherGroup dlg(*db);
    const auto rows = dlg.lstVchGroup()->count();
    // Finds a group by the start of its line, where the name stands. With -1 for no match,
    // setCurrentRow leaves no row current.
    const auto row = [&](const QString& group) {
        for (int i = 0; i < dlg.lstVchGroup()->count(); ++i) {
            if (dlg.lstVchGroup()->item(i)->text().startsWith(group))
                return i;
        }
        return -1;
    };
    dlg.lstVchGroup()->setCurrentRow(row("记"));
    QTest::mouseClick(dlg.btnDelGroup(), Qt::LeftButton);
    // The refusal stands alone in the list of prompts, so a used group is turned down before the
    // question is asked.
    EXPECT_EQ(ui.prompts().join("|"), "该凭证字已经使用,不能删除!");
    EXPECT_EQ(dlg.lstVchGroup()->count(), rows);

    ui.clearRecords();
    dlg.lstVchGroup()->setCurrentRow(row("付"));
    // Set before the click, because the question opens and is answered inside it.
    ui.answer(common::MsgResult::No);
    QTest::mouseClick(dlg.btnDelGroup(), Qt::LeftButton);
    EXPECT_EQ(ui.prompts().join("|"), "是否确认删除?");
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup"), rows);
    ui.answer(common::MsgResult::Yes);
    QTest::mouseClick(dlg.btnDelGroup(), Qt::LeftButton);
    EXPECT_EQ(dlg.lstVchGroup()->count(), rows - 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup"), rows - 1);
    // Both rows come from the one confirmed deletion; the refused and the declined attempt logged
    // nothing.
    EXPECT_EQ(logged("D010002"), 2);
    // Escape closes the window.
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
}

// Vouchers carry their group by name: a used group keeps it (they would be
// left under a name no group has, outside its rules), while its ranges and
// an unused group's name may change.
TEST_F(GroupWindow, AUsedGroupKeepsItsNameWhileItsRangesMayChange) {
    storeNumbers("记", {1});
    dlgEditVoucherGroup dlg(*db);
    // Leaves the current row as it was when no line starts with the name.
    const auto select = [&](const QString& group) {
        for (int i = 0; i < dlg.lstVchGroup()->count(); ++i)
            if (dlg.lstVchGroup()->item(i)->text().startsWith(group))
                dlg.lstVchGroup()->setCurrentRow(i);
    };
    select(QStringLiteral("记"));
    bool stayedOpen = false;
    SetEditCyAnswerer([&](dlgEditCy& page) {
        page.txtVchGroup()->setText(QStringLiteral("总"));
        QTest::mouseClick(page.btnVchGroupOK(), Qt::LeftButton);
        // Read inside the answerer, because the page is closed by the time the outer click
        // returns.
        stayedOpen = page.isVisible();
        QTest::mouseClick(page.btnVchGroupCancel(), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.btnModifyGroup(), Qt::LeftButton);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(ui.prompts().join("|"), QString::fromUtf8(kUsedGroupRenameText));
    // The old name still there, the new one absent and no log row together show that the refusal
    // came before anything was written.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup WHERE FGroup = ?", {QStringLiteral("记")}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup WHERE FGroup = ?", {QStringLiteral("总")}), 0);
    EXPECT_EQ(logged("D010001"), 0);

    ui.clearRecords();
    SetEditCyAnswerer([](dlgEditCy& page) {
        page.txtRange(kDebitMust)->setText(QStringLiteral("1001"));
        QTest::mouseClick(page.btnVchGroupOK(), Qt::LeftButton);
    });
    // 记 is still the current row after the cancelled edit, so the button opens the same group
    // again.
    QTest::mouseClick(dlg.btnModifyGroup(), Qt::LeftButton);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(db->scalar("SELECT FDRange FROM GLVchGroup WHERE FGroup = ?", {QStringLiteral("记")})->toText(), "1001");

    // No voucher was stored in 付 here, so its rename goes through without a message.
    select(QStringLiteral("付"));
    SetEditCyAnswerer([](dlgEditCy& page) {
        page.txtVchGroup()->setText(QStringLiteral("总"));
        QTest::mouseClick(page.btnVchGroupOK(), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.btnModifyGroup(), Qt::LeftButton);
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
    // One row for both names together: the rename replaced 付 and did not add 总 beside it.
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup WHERE FGroup IN (?, ?)",
                    {QStringLiteral("付"), QStringLiteral("总")}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup WHERE FGroup = ?", {QStringLiteral("总")}), 1);
}

// Hands the account set's path to the second process. It is unset in an ordinary run, and the test
// that reads it then skips itself.
constexpr char kGroupSetVariable[] = "QB_VOUCHER_GROUP_WS2_SET";

// The other workstation: this program run again on the same file.  It logs
// on, saves voucher 1 of group 付 and prints "WS2 <result>".
class OtherGroupWorkstation : public test::AdminFixture {};

TEST_F(OtherGroupWorkstation, SavesAVoucherOfGroupFu) {
    const QString file = qEnvironmentVariable(kGroupSetVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "started by the second-workstation test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    auto h = test::VoucherStoreFixture::header(QStringLiteral("付"), 1);
    // Debit 3 on 1001 and credit 3 on 1002, so the voucher balances.
    std::vector<VoucherEntry> e = {test::VoucherStoreFixture::entry("1001", Money::units(3), {}),
                                   test::VoucherStoreFixture::entry("1002", {}, Money::units(3))};
    const int result = SaveVoucher(*db::CurrentDb(), {VoucherMode::New, 0, QString(), 0}, h, e);
    // The first process compares this result with "0", the code of a successful save.
    std::printf("WS2 %d\n", result);
    std::fflush(stdout);
}

// Another workstation saves a voucher in the group while the question
// before its deletion is open: the group stays, with a message.
TEST_F(GroupWindow, AGroupUsedMeanwhileIsNotDeleted) {
    dlgEditVoucherGroup dlg(*db);
    for (int i = 0; i < dlg.lstVchGroup()->count(); ++i)
        if (dlg.lstVchGroup()->item(i)->text().startsWith(QStringLiteral("付")))
            dlg.lstVchGroup()->setCurrentRow(i);
    const auto rows = count("SELECT count(*) FROM GLVchGroup");
    QString otherSaid;
    // The callback sees the prompt of the box that is open. It acts on the question only, and the
    // check of otherSaid keeps a second run from starting.
    ui.whileBoxOpen([&](const QString& prompt) {
        if (prompt == QStringLiteral("是否确认删除?") && otherSaid.isEmpty())
            otherSaid = test::RunSecondWorkstation("OtherGroupWorkstation.SavesAVoucherOfGroupFu", kGroupSetVariable,
                                                   file);
    });
    ui.answer(common::MsgResult::Yes);
    QTest::mouseClick(dlg.btnDelGroup(), Qt::LeftButton);
    // Must hold before the rest means anything: had the other save failed, 付 would be unused and
    // its deletion correct.
    ASSERT_EQ(otherSaid, "0");
    // The question comes first, so the group was still unused when the button was clicked; its use
    // is found only after the answer Yes.
    EXPECT_EQ(ui.prompts().join("|"), QStringLiteral("是否确认删除?|凭证字“付”已经使用,不能删除!"));
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup"), rows);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup WHERE FGroup = ?", {QStringLiteral("付")}), 1);
    EXPECT_EQ(dlg.lstVchGroup()->count(), rows);
}

TEST_F(GroupWindow, NavigatorCommandShowsTheListModally) {
    RegisterVoucherGroupCommand();
    const common::NavigatorCommand* command = common::FindNavigatorCommand("mnuWAdminVoucherGroup");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->group, "Account");
    QString shown;
    int rows = -1;
    // Queued before the command runs, because the command blocks in the window's modal loop and
    // the timer fires inside that loop.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // With no modal window, shown stays empty and rows stays -1, so the checks below fail.
        if (!modal) return;
        shown = modal->objectName();
        if (auto* dlg = qobject_cast<dlgEditVoucherGroup*>(modal)) rows = dlg->lstVchGroup()->count();
        // Ends the modal loop, without which RunGroupCommand would not return.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_TRUE(common::RunGroupCommand("Account", "mnuWAdminVoucherGroup"));
    EXPECT_EQ(shown, "dlgEditVoucherGroup");
    EXPECT_EQ(rows, count("SELECT count(*) FROM GLVchGroup"));
    // The command table outlives the test, so the entry is taken out again.
    common::UnregisterNavigatorCommand("mnuWAdminVoucherGroup");
}

}  // namespace
}  // namespace qb::voucher
