// The backup dialog and the backup and restore commands on an open set.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/account_set.h"
#include "admin/backup_restore.h"
#include "admin/dlgBackup.h"
#include "admin/manager_db.h"
#include "common/file_dialogs.h"

#include <QCheckBox>
#include <QFileSystemModel>
#include <QTreeView>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <deque>

namespace qb::test {
namespace {

// Drives the backup dialog and the restore command on an open account set with scripted input.
// File questions go to a service that records each title and hands out queued paths, while the
// backup dialog is worked by a callback that must be set before the dialog runs. The tests then
// check the files written, the settings saved and that the same set is still open.
class ScriptedFiles : public common::FileDialogService {
public:
    common::FileDialogAnswer ask(const common::FileDialogRequest& request) override {
        titles.push_back(request.title);
        common::FileDialogAnswer a;
        // The title is recorded before this point, so a question with no queued path still counts;
        // it gets a default answer.
        if (answers.empty())
            return a;
        a.status = common::FileDialogAnswer::Status::Chosen;
        a.fileName = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<QString> answers;
    QStringList titles;
};

class BackupWindow : public LifecycleFixture {
protected:
    void SetUp() override {
        LifecycleFixture::SetUp();
        ASSERT_TRUE(admin::OpenManagerDb(db::ManagerDatabasePath()).ok());
        m_file = path("Open.AIS");
        ASSERT_TRUE(admin::CreateAccountSet(m_file, plainPlan(), context()));
        ASSERT_TRUE(admin::OpenAccountSet(m_file, false)) << m_scripted.prompts().join("|").toStdString();
        m_previousFiles = common::InstallFileDialogService(&m_files);
        // Drops the boxes of the setup, so later checks see the test's own.
        m_scripted.clearRecords();
    }
    // The service belongs to the fixture and the callback refers to locals of the test body, so
    // both are unhooked before they can outlive what they use. The set is detached before the
    // manager database closes.
    void TearDown() override {
        common::InstallFileDialogService(m_previousFiles);
        admin::SetBackupDialogAnswerer({});
        admin::DetachAccountSet();
        admin::CloseManagerDb();
        LifecycleFixture::TearDown();
    }
    QString m_file;
    ScriptedFiles m_files;
    common::FileDialogService* m_previousFiles = nullptr;
};

TEST_F(BackupWindow, BacksUpTheOpenSetAndRestoresItBesideIt) {
    const QString folder = path("backups");
    QDir().mkpath(folder);
    // Starts true so that the check for false also proves the callback ran.
    bool cancelShown = true;
    admin::SetBackupDialogAnswerer([&](admin::dlgBackup& dialog) {
        cancelShown = dialog.btnCancel()->isVisible();
        dialog.txtPath()->setText(folder);
        dialog.chkCompactDB()->setChecked(false);
        // This option packs the backup: the file is then no database and the saved settings have
        // compress on.
        dialog.OptZip(0)->setChecked(true);
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    });
    ASSERT_TRUE(admin::RunBackupDialog(false, true));
    EXPECT_FALSE(cancelShown);
    EXPECT_TRUE(QFileInfo::exists(folder + "/Open.AIB"));
    EXPECT_FALSE(admin::IsDatabaseFile(folder + "/Open.AIB"));
    EXPECT_EQ(admin::CurrentAccountSetPath(), m_file);  // attached again
    const auto saved = admin::ReadBackupSettings();
    EXPECT_EQ(saved.folder, folder);
    {
        // The next backup opens its folder tree on the folder used.
        admin::dlgBackup again;
        auto* tree = again.findChild<QTreeView*>("Dir1");
        ASSERT_TRUE(tree);
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        ASSERT_TRUE(model);
        EXPECT_EQ(model->filePath(tree->currentIndex()), folder);
        // The parent must be expanded too, or the selected folder would be hidden in the tree.
        EXPECT_TRUE(tree->isExpanded(model->index(m_dir.path())));
    }
    EXPECT_FALSE(saved.compact);
    EXPECT_TRUE(saved.compress);

    // Restore while a set is open: the new file is written, the open set stays.
    const QString target = path("Restored.AIS");
    // The second path is the open set's own file. It is refused as existing and the target is
    // asked for again, so \"恢复为\" appears twice before the third path is taken.
    m_files.answers = {folder + "/Open.AIB", m_file, target};
    admin::RestoreAccountSet();
    EXPECT_EQ(m_files.titles, QStringList({"恢复账套", "恢复为", "恢复为"}));
    EXPECT_EQ(m_scripted.lastBox().prompt, "账套文件" + m_file + "已经存在，请更换文件名。");
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(admin::CurrentAccountSetPath(), m_file);
}

TEST_F(BackupWindow, ABlankFolderIsRefused) {
    admin::SetBackupDialogAnswerer([&](admin::dlgBackup& dialog) {
        dialog.txtPath()->clear();
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        EXPECT_EQ(m_scripted.lastBox().prompt, "请输入备份文件所在的驱动器和目录。");
        // The refused OK leaves the dialog open; cancelling ends it and makes RunBackupDialog
        // return false.
        QTest::mouseClick(dialog.btnCancel(), Qt::LeftButton);
    });
    EXPECT_FALSE(admin::RunBackupDialog(false, false));
}

}  // namespace
}  // namespace qb::test
