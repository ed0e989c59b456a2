// The account-set manager window over the register.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/dlgAisManager.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace qb::test {
namespace {

using ManagerWindow = LifecycleFixture;

TEST_F(ManagerWindow, AnEmptyRegisterShowsNoRowsAndDisablesTheRowCommands) {
    admin::dlgAisManager window;
    window.AisMngrDbLocation = m_registerPath;
    window.show();
    EXPECT_EQ(window.grdAis()->rowCount(), 0);
    EXPECT_EQ(window.lblDbLocation()->text(), "账套管理数据库：" + m_registerPath + "：为空！");
    EXPECT_FALSE(window.CmdDelete()->isEnabled());
    EXPECT_FALSE(window.cmdBrowse()->isEnabled());
}

TEST_F(ManagerWindow, RenamesAndDeletesOneEntryLeavingTheFile) {
    auto desc = plainPlan();
    ASSERT_TRUE(admin::CreateAccountSet(path("a.AIS"), desc, context()));
    ASSERT_TRUE(admin::CreateAccountSet(path("b.AIS"), desc, context()));  // same name and year
    admin::dlgAisManager window;
    window.AisMngrDbLocation = m_registerPath;
    window.show();
    ASSERT_EQ(window.grdAis()->rowCount(), 2);
    EXPECT_TRUE(window.txtDesc()->toPlainText().startsWith("测试公司账套\n"));
    EXPECT_FALSE(window.grdAis()->item(0, 1)->flags() & Qt::ItemIsEditable);

    const QString firstPath = window.grdAis()->item(0, 2)->text();
    window.grdAis()->item(0, 0)->setText("改名公司");
    auto reg = open(m_registerPath);
    EXPECT_EQ(reg->scalar("SELECT FAisName FROM SysAisMngr WHERE FFullPath = ?", {firstPath})->toText(), "改名公司");
    EXPECT_EQ(reg->scalar("SELECT count(*) FROM SysAisMngr WHERE FAisName = '测试公司'")->toInt(), 1);

    window.grdAis()->setCurrentCell(0, 0);
    m_scripted.answer(common::MsgResult::Yes);
    QTest::mouseClick(window.CmdDelete(), Qt::LeftButton);
    EXPECT_EQ(m_scripted.lastBox().prompt, "从账套管理数据库中删除账套信息吗？");
    EXPECT_EQ(window.grdAis()->rowCount(), 1);
    EXPECT_EQ(registerRows(), 1);
    EXPECT_TRUE(QFileInfo::exists(firstPath));
}

}  // namespace
}  // namespace qb::test
