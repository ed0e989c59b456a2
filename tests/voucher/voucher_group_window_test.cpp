// The voucher-group list window, offscreen.
#include "tests/voucher/store_fixture.h"

#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "voucher/dlgEditCy.h"
#include "voucher/rules/dlgEditVoucherGroup.h"
#include "voucher/rules/voucher_group_commands.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::voucher {
namespace {

class GroupWindow : public test::VoucherStoreFixture {
protected:
    // The creator of the set, logged on, keeps the group list (right 90, 0, 2).
    void TearDown() override {
        SetEditCyAnswerer({});
        VoucherStoreFixture::TearDown();
    }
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

    const QString range = "1001,1002,1003,1004,1005,1006,10071";  // 35 characters
    ASSERT_EQ(range.size(), 35);
    SetEditCyAnswerer([&](dlgEditCy& page) {
        page.txtVchGroup()->setText(QStringLiteral("现"));
        page.txtRange(kDebitMust)->setText(range);
        QTest::mouseClick(page.btnVchGroupOK(), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.btnAddGroup(), Qt::LeftButton);
    EXPECT_EQ(dlg.lstVchGroup()->count(), before + 1);
    EXPECT_EQ(dlg.lstVchGroup()->currentRow(), before);
    EXPECT_EQ(db->scalar("SELECT FDRange FROM GLVchGroup WHERE FGroup = ?", {QStringLiteral("现")})->toText(), range);
    EXPECT_EQ(logged("D010001"), 2);  // states 1 and 3
}

TEST_F(GroupWindow, UsedGroupIsNotDeletedAndAnUnusedOneIsAfterTheQuestion) {
    storeNumbers("记", {1});
    dlgEditVoucherGroup dlg(*db);
    const auto rows = dlg.lstVchGroup()->count();
    const auto row = [&](const QString& group) {
        for (int i = 0; i < dlg.lstVchGroup()->count(); ++i) {
            if (dlg.lstVchGroup()->item(i)->text().startsWith(group))
                return i;
        }
        return -1;
    };
    dlg.lstVchGroup()->setCurrentRow(row("记"));
    QTest::mouseClick(dlg.btnDelGroup(), Qt::LeftButton);
    EXPECT_EQ(ui.prompts().join("|"), "该凭证字已经使用,不能删除!");
    EXPECT_EQ(dlg.lstVchGroup()->count(), rows);

    ui.clearRecords();
    dlg.lstVchGroup()->setCurrentRow(row("付"));
    ui.answer(common::MsgResult::No);
    QTest::mouseClick(dlg.btnDelGroup(), Qt::LeftButton);
    EXPECT_EQ(ui.prompts().join("|"), "是否确认删除?");
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup"), rows);
    ui.answer(common::MsgResult::Yes);
    QTest::mouseClick(dlg.btnDelGroup(), Qt::LeftButton);
    EXPECT_EQ(dlg.lstVchGroup()->count(), rows - 1);
    EXPECT_EQ(count("SELECT count(*) FROM GLVchGroup"), rows - 1);
    EXPECT_EQ(logged("D010002"), 2);
    // Escape closes the window.
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(GroupWindow, NavigatorCommandShowsTheListModally) {
    RegisterVoucherGroupCommand();
    const common::NavigatorCommand* command = common::FindNavigatorCommand("mnuWAdminVoucherGroup");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->group, "Account");
    QString shown;
    int rows = -1;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        shown = modal->objectName();
        if (auto* dlg = qobject_cast<dlgEditVoucherGroup*>(modal)) rows = dlg->lstVchGroup()->count();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_TRUE(common::RunGroupCommand("Account", "mnuWAdminVoucherGroup"));
    EXPECT_EQ(shown, "dlgEditVoucherGroup");
    EXPECT_EQ(rows, count("SELECT count(*) FROM GLVchGroup"));
    common::UnregisterNavigatorCommand("mnuWAdminVoucherGroup");
}

}  // namespace
}  // namespace qb::voucher
