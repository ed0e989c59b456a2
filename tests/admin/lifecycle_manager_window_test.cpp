// The account-set manager window over the register.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/dlgAisManager.h"
#include "common/file_dialogs.h"

#include <QApplication>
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
    // The location is set before show(), and the grid, the label and the buttons are checked right
    // after it.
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
    // The two entries differ only in their path, so the checks below have to tell them apart by
    // FFullPath.
    ASSERT_TRUE(admin::CreateAccountSet(path("b.AIS"), desc, context()));  // same name and year
    admin::dlgAisManager window;
    window.AisMngrDbLocation = m_registerPath;
    window.show();
    ASSERT_EQ(window.grdAis()->rowCount(), 2);
    // Holds whichever entry is listed first, because both sets carry the same name.
    EXPECT_TRUE(window.txtDesc()->toPlainText().startsWith("测试公司账套\n"));
    EXPECT_FALSE(window.grdAis()->item(0, 1)->flags() & Qt::ItemIsEditable);

    // Kept now, because the row is gone after the deletion while the path is still needed to look
    // for the file.
    const QString firstPath = window.grdAis()->item(0, 2)->text();
    // Changing the item's text signals a change just as a finished edit does; no button is pressed
    // to save it.
    window.grdAis()->item(0, 0)->setText("改名公司");
    auto reg = open(m_registerPath);
    EXPECT_EQ(reg->scalar("SELECT FAisName FROM SysAisMngr WHERE FFullPath = ?", {firstPath})->toText(), "改名公司");
    // One of the two entries keeps the old name. A rename that matched by name would change both
    // and give 0.
    EXPECT_EQ(reg->scalar("SELECT count(*) FROM SysAisMngr WHERE FAisName = '测试公司'")->toInt(), 1);

    window.grdAis()->setCurrentCell(0, 0);
    // The answer is given before the click, because the question comes up while the click is being
    // handled.
    m_scripted.answer(common::MsgResult::Yes);
    QTest::mouseClick(window.CmdDelete(), Qt::LeftButton);
    EXPECT_EQ(m_scripted.lastBox().prompt, "从账套管理数据库中删除账套信息吗？");
    EXPECT_EQ(window.grdAis()->rowCount(), 1);
    EXPECT_EQ(registerRows(), 1);
    EXPECT_TRUE(QFileInfo::exists(firstPath));
}

// Delete and F7 on the grid act as 删除 and 浏览; not while a name is being
// edited, and not while the buttons are disabled.
TEST_F(ManagerWindow, DeleteAndF7OnTheGridActAsTheButtons) {
    // Stands in for the file dialog: it records each request and answers at once with the path in
    // chosen.
    struct Files : common::FileDialogService {
        common::FileDialogAnswer ask(const common::FileDialogRequest& request) override {
            requests.push_back(request);
            return {common::FileDialogAnswer::Status::Chosen, chosen, 0, {}};
        }
        std::vector<common::FileDialogRequest> requests;
        QString chosen;
    } files;
    // No set is created at this path; only the path stored for the row is meant to change.
    files.chosen = path("moved.AIS");
    common::FileDialogService* previous = common::InstallFileDialogService(&files);

    auto desc = plainPlan();
    ASSERT_TRUE(admin::CreateAccountSet(path("a.AIS"), desc, context()));
    ASSERT_TRUE(admin::CreateAccountSet(path("b.AIS"), desc, context()));
    admin::dlgAisManager window;
    window.AisMngrDbLocation = m_registerPath;
    window.show();
    ASSERT_EQ(window.grdAis()->rowCount(), 2);
    window.grdAis()->setFocus();
    // The row of b.AIS, wherever the register lists it.
    int row = 0;
    // The row count is tested first, so item() is not asked for a row past the end. If the path is
    // missing, row ends at 2 and the assertion below stops the test.
    while (row < window.grdAis()->rowCount() && window.grdAis()->item(row, 2)->text() != path("b.AIS"))
        ++row;
    ASSERT_LT(row, window.grdAis()->rowCount());
    window.grdAis()->setCurrentCell(row, 0);

    // F7: the file dialog on the row's file; the row points to the choice.
    QTest::keyClick(window.grdAis(), Qt::Key_F7);
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].title, "账套文件");
    EXPECT_EQ(files.requests[0].fileName, path("b.AIS"));
    EXPECT_EQ(window.grdAis()->item(row, 2)->text(), path("moved.AIS"));
    // A second connection shows that the new path reached the register and not just the grid.
    auto reg = open(m_registerPath);
    EXPECT_EQ(reg->scalar("SELECT count(*) FROM SysAisMngr WHERE FFullPath = ?", {path("moved.AIS")})->toInt(), 1);

    // Delete while the name is edited edits the name; afterwards it asks.
    window.grdAis()->setCurrentCell(0, 0);
    window.grdAis()->editItem(window.grdAis()->item(0, 0));
    // indexWidget() gives the open editor of the current cell, or null when there is none.
    QWidget* editor = window.grdAis()->indexWidget(window.grdAis()->currentIndex());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Delete);
    // A key the editor does not use can travel on to its parent, the grid, so F7 is tried here
    // too. No box and no second file request may follow.
    QTest::keyClick(editor, Qt::Key_F7);
    EXPECT_EQ(m_scripted.boxes().size(), 0u);
    EXPECT_EQ(files.requests.size(), 1u);
    // Escape drops the edit and leaves the name as it was; the events are processed so that the
    // editor is closed before the check.
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_EQ(window.grdAis()->indexWidget(window.grdAis()->currentIndex()), nullptr);
    window.grdAis()->setFocus();
    // Answering No still shows the question, but both entries stay.
    m_scripted.answer(common::MsgResult::No);
    QTest::keyClick(window.grdAis(), Qt::Key_Delete);
    ASSERT_EQ(m_scripted.boxes().size(), 1u);
    EXPECT_EQ(m_scripted.lastBox().prompt, "从账套管理数据库中删除账套信息吗？");
    EXPECT_EQ(registerRows(), 2);
    m_scripted.answer(common::MsgResult::Yes);
    QTest::keyClick(window.grdAis(), Qt::Key_Delete);
    EXPECT_EQ(registerRows(), 1);
    m_scripted.answer(common::MsgResult::Yes);
    // No cell is selected again after the last deletion, so the window itself must leave the
    // remaining row current for this key.
    QTest::keyClick(window.grdAis(), Qt::Key_Delete);
    EXPECT_EQ(registerRows(), 0);

    // An empty register: the buttons are disabled and the keys do nothing.
    ASSERT_FALSE(window.CmdDelete()->isEnabled());
    QTest::keyClick(window.grdAis(), Qt::Key_Delete);
    QTest::keyClick(window.grdAis(), Qt::Key_F7);
    // Still three boxes, one answered No and two Yes, and still the single file request from the
    // first F7.
    EXPECT_EQ(m_scripted.boxes().size(), 3u);
    EXPECT_EQ(files.requests.size(), 1u);
    // files is local to this test, so it must not stay installed once the test ends.
    common::InstallFileDialogService(previous);
}

}  // namespace
}  // namespace qb::test
