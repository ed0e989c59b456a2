// The compact and repair dialogs and the locate dialog, offscreen.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/compact_repair.h"
#include "admin/dlgCompact.h"
#include "admin/dlgLocateQVM.h"
#include "admin/dlgRepairDB.h"
#include "admin/manager_db.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qb::test {
namespace {

using ToolWindows = LifecycleFixture;

// Drives the dialog with real clicks while m_scripted records each message box instead of a person
// answering it. Compacting happens on the start button, but the automatic-compact switch is read
// back after the close button, which is where it gets stored.
TEST_F(ToolWindows, CompactRunsOnceAndTheSwitchIsWrittenOnClose) {
    const QString file = path("tool.AIS");
    ASSERT_TRUE(admin::CreateAccountSet(file, plainPlan(), context()));
    admin::dlgCompact dialog;
    dialog.show();
    EXPECT_TRUE(dialog.startButton()->isDefault());
    EXPECT_FALSE(dialog.chkCompactDB()->isChecked());
    dialog.txtPath()->setText(file);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    EXPECT_EQ(m_scripted.lastBox().prompt, "整理账套碎片完毕。");
    EXPECT_FALSE(dialog.startButton()->isEnabled());  // a new file must be chosen
    dialog.chkCompactDB()->setChecked(true);
    QTest::mouseClick(dialog.cmdClose(), Qt::LeftButton);
    EXPECT_TRUE(admin::AutoCompactOnClose());
    // The switch is kept outside the dialog, so it is put back for the tests that follow.
    admin::SetAutoCompactOnClose(false);
}

TEST_F(ToolWindows, RepairNamesAMissingOrBlankFile) {
    admin::dlgRepairDB dialog;
    dialog.show();
    dialog.txtPath()->clear();
    // Enter in the path box starts the repair, never the file picker.
    ASSERT_TRUE(dialog.startButton()->isDefault());
    dialog.txtPath()->setFocus();
    QTest::keyClick(dialog.txtPath(), Qt::Key_Return);
    EXPECT_EQ(m_scripted.lastBox().prompt, "没有指定账套文件！");
    // The next click must give the same text, so the old record is dropped; otherwise the first
    // box would satisfy the second check.
    m_scripted.clearRecords();
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    EXPECT_EQ(m_scripted.lastBox().prompt, "没有指定账套文件！");
    dialog.txtPath()->setText(path("gone.AIS"));
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    EXPECT_EQ(m_scripted.lastBox().prompt, "指定的账套文件不存在！");
    // A failed repair leaves the button usable for another path, unlike a finished compaction,
    // which disables it.
    EXPECT_TRUE(dialog.startButton()->isEnabled());
}

TEST_F(ToolWindows, LocateRefusesAMissingFileAndWritesTheLocation) {
    // The register is open while the dialog moves its location, as the box is expected to start
    // with the current path.
    ASSERT_TRUE(admin::OpenManagerDb(db::ManagerDatabasePath()).ok());
    admin::dlgLocateQVM dialog;
    dialog.show();
    EXPECT_EQ(dialog.txtLocation()->text(), m_registerPath);
    dialog.txtLocation()->setText(path("nowhere.QVM"));
    QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
    EXPECT_EQ(m_scripted.lastBox().prompt, "文件不存在。");
    const QString other = path("other.QVM");
    // The target has to exist before it can be accepted, so a second register file is made first.
    ASSERT_TRUE(admin::EnsureRegisterFile(other).ok());
    // The refusal left the dialog usable, so the same instance takes the valid path; the location
    // is then read back through the function the program uses.
    dialog.txtLocation()->setText(other);
    QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
    QString located;
    EXPECT_TRUE(admin::GetManagerDbLocation(located));
    EXPECT_EQ(located, other);
    admin::CloseManagerDb();
}

}  // namespace
}  // namespace qb::test
