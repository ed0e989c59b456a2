// Backup and restore of account-set files; users, groups and passwords.

#include "tests/admin/lifecycle_fixture.h"
#include "tests/admin/admin_fixture.h"

#include "admin/backup_restore.h"
#include "admin/password.h"
#include "admin/user_identity.h"
#include "admin/users_groups.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "db/schema/schema_dump.h"
#include "basedata/account_maintenance.h"
#include "reports/analysis/analysis_store.h"
#include "reports/report_admin.h"

#include <QFile>
#include <QFileInfo>

namespace qb::test {
namespace {

namespace MsgResult = common::MsgResult;

// Exercises backup, restore and compaction of account-set files, then the users, groups, passwords
// and rights kept inside a set. The file tests build a set on disk, run one operation and judge it
// by the files it leaves, the message boxes shown and a dump of the whole database. The user tests
// change an open set through the admin calls and read the tables back with SQL. Answers to message
// boxes are queued before the call that asks for them, and prompts are counted from the last
// clearing of the records.
class Backup : public LifecycleFixture {
protected:
    // Returns the path of a closed set holding one balanced voucher, 1000000 debited to 101 and
    // credited to 102, so that dumps compare real entries. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    QString makeSet(const QString& name) {
        const QString file = path(name);
        EXPECT_TRUE(admin::CreateAccountSet(file, plainPlan(), context()));
        auto db = open(file);
        EXPECT_TRUE(db->exec("INSERT INTO GLVch (FPeriod, FGroup, FNum, FEntryID, FAcctID, FDebit, FCredit) "
                             "VALUES (1, '记', 1, 1, '101', 1000000, 0), (1, '记', 1, 2, '102', 0, 1000000)")
                        .ok());
        return file;
    }
    // Makes the folder first, since a backup into a missing folder is refused.
    QString backups() {
        QDir().mkpath(path("bak"));
        return path("bak");
    }
};

TEST_F(Backup, SameDayBackupsGetTheDatedNameAndAskBeforeOverwriting) {
    const QString set = makeSet("Daily.AIS");
    const QString folder = backups();
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    ASSERT_TRUE(admin::BackupAccountSetFile(set, folder, false, false));
    EXPECT_TRUE(QFileInfo::exists(folder + "/Daily.AIB"));
    EXPECT_EQ(m_scripted.lastBox().prompt, "备份完成，请妥善保存备份的数据。");
    EXPECT_EQ(m_scripted.lastBox().style, common::MsgStyle::Information);  // a success, not a warning

    // The single Yes accepts the dated name offered because Daily.AIB exists by now.
    m_scripted.answer(MsgResult::Yes);
    // The trailing slash must not be doubled: the prompt below names the file with one slash.
    ASSERT_TRUE(admin::BackupAccountSetFile(set, folder + "/", false, true));
    EXPECT_EQ(m_scripted.prompts().at(1), "文件 " + folder + "/Daily.AIB 已经存在 ，是否重命名备份文件为Daily" + today +
                                              ".AIB ?");
    EXPECT_TRUE(QFileInfo::exists(folder + "/Daily" + today + ".AIB"));
    // The base is the name finally used, without folder or extension.
    EXPECT_EQ(admin::LastBackupBase(), "Daily" + today);

    m_scripted.clearRecords();
    // Both names are taken now. Yes accepts the dated name, No then declines to overwrite it, and
    // the call returns false. With the records cleared, index 0 is the rename question and index 1
    // the overwrite question.
    m_scripted.answer({MsgResult::Yes, MsgResult::No});
    EXPECT_FALSE(admin::BackupAccountSetFile(set, folder, false, true));
    EXPECT_EQ(m_scripted.prompts().at(1), "文件 " + folder + "/Daily" + today + ".AIB 已经存在,是否覆盖?");
}

TEST_F(Backup, MissingFolderIsReported) {
    const QString set = makeSet("Lost.AIS");
    EXPECT_FALSE(admin::BackupAccountSetFile(set, path("nowhere"), false, false));
    // Only the fixed start and end of the message are compared; the folder's path stands between
    // them.
    EXPECT_EQ(m_scripted.lastBox().prompt.left(3), "目录 ");
    EXPECT_TRUE(m_scripted.lastBox().prompt.endsWith(" 不存在。"));
}

TEST_F(Backup, PackedAndPlainBackupsRestoreToEqualSets) {
    const QString set = makeSet("Round.AIS");
    QString original;
    // Dumped before the first backup, so both restores are measured against the untouched set.
    ASSERT_TRUE(db::DumpAccountSet(set, &original));
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "plain");
        // Each round has its own folder; in a shared one the second backup would find Round.AIB
        // there and ask about renaming.
        const QString folder = path(packed ? "packed" : "plain");
        QDir().mkpath(folder);
        ASSERT_TRUE(admin::BackupAccountSetFile(set, folder, true, packed));
        const QString backup = folder + "/Round.AIB";
        // A plain backup is itself a database file, a packed one is not, and RestoreBackupFile
        // gets no hint which of them it is given.
        EXPECT_EQ(admin::IsDatabaseFile(backup), !packed);
        const QString target = folder + "/Restored.AIS";
        EXPECT_EQ(admin::RestoreBackupFile(backup, target), admin::RestoreOutcome::Restored);
        QString restored;
        ASSERT_TRUE(db::DumpAccountSet(target, &restored));
        // Compares contents rather than file bytes, so the layout of the restored file may differ.
        EXPECT_EQ(restored, original);
        // A restore never replaces a file.
        EXPECT_EQ(admin::RestoreBackupFile(backup, target), admin::RestoreOutcome::Failed);
    }
}

TEST_F(Backup, ForeignOrDamagedBackups) {
    const QString junk = path("junk.AIB");
    {
        // The inner block closes the file, and so flushes it, before the restore reads it.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain text, neither a database nor packed");
    }
    EXPECT_EQ(admin::RestoreBackupFile(junk, path("x.AIS")), admin::RestoreOutcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(path("x.AIS")));

    // A database that is no account set: kept only on Yes.
    const QString other = path("other.db");
    {
        auto made = Db::open(other, Db::Options{Db::Mode::Create});
        ASSERT_TRUE(made.ok());
        ASSERT_TRUE((*made)->exec("CREATE TABLE T (a)").ok());
    }
    // The answer No gives Declined, which callers can tell from Failed, and leaves nothing under
    // the target name.
    m_scripted.answer(MsgResult::No);
    EXPECT_EQ(admin::RestoreBackupFile(other, path("y.AIS")), admin::RestoreOutcome::Declined);
    EXPECT_FALSE(QFileInfo::exists(path("y.AIS")));
    EXPECT_EQ(m_scripted.lastBox().prompt, "经过恢复的文件不是一个Quillbook财务软件账套文件。是否保留该文件？");
}

TEST_F(Backup, CompactKeepsTheDataAndRefusesAFileInUse) {
    const QString set = makeSet("Compact.AIS");
    QString before, after;
    ASSERT_TRUE(db::DumpAccountSet(set, &before));
    EXPECT_TRUE(admin::CompactAccountSetFile(set));
    ASSERT_TRUE(db::DumpAccountSet(set, &after));
    // Compaction may rearrange the file but must not change what a dump shows.
    EXPECT_EQ(after, before);
    auto holder = open(set);
    // The open transaction with a pending update keeps the file in use, so compaction has to
    // return false. Being declared after holder, busy is destroyed first, while its connection
    // still exists.
    WriteTransaction busy(*holder);
    ASSERT_TRUE(holder->exec("UPDATE GLPref SET FCompany = 'x'").ok());
    EXPECT_FALSE(admin::CompactAccountSetFile(set));
}

// Keeps a new set open in m_set for the whole test, with Manager as its one user and only member
// of group 0. The tests about the last administrator and the group tree depend on that starting
// point.
class Users : public LifecycleFixture {
protected:
    void SetUp() override {
        LifecycleFixture::SetUp();
        m_file = path("users.AIS");
        ASSERT_TRUE(admin::CreateAccountSet(m_file, plainPlan(), context()));
        m_set = open(m_file);
        // IF NOT EXISTS lets the script run whether or not the new set already has the table.
        ASSERT_TRUE(m_set->execScript(db::CurrentTableDdl("SysUsers").replace("CREATE TABLE", "CREATE TABLE IF NOT EXISTS")).ok());
        // SQLite refuses to add a column that exists, hence the check first.
        if (!m_set->columnExists("GLRight", "FbinUser")) {
            ASSERT_TRUE(m_set->execScript("ALTER TABLE GLRight ADD COLUMN FbinUser BLOB").ok());
        }
        ASSERT_TRUE(m_set->exec("INSERT INTO SysUsers (FUser, FUID, FRole, FUserGroupID) VALUES ('Manager', 0, 1, 0)").ok());
    }
    std::unique_ptr<Db> m_set;
    QString m_file;
};

TEST_F(Users, AddedUsersTakeTheirGroupsRoleAndAnEmptyPassword) {
    // The last field is the group. Group 0 gives role -1 and cash flow 1, read below as \"-1/1\";
    // group 1 gives \"0/0\".
    admin::NewUser admin{"Boss", "secret1", 0};
    ASSERT_TRUE(admin::AddUser(*m_set, m_manager.get(), admin).ok());
    admin::NewUser clerk{"Clerk", "secret2", 1};
    ASSERT_TRUE(admin::AddUser(*m_set, m_manager.get(), clerk).ok());
    EXPECT_EQ(m_set->scalar("SELECT FRole || '/' || FCashFlow FROM SysUsers WHERE FUser = 'Boss'")->toText(), "-1/1");
    EXPECT_EQ(m_set->scalar("SELECT FRole || '/' || FCashFlow FROM SysUsers WHERE FUser = 'Clerk'")->toText(), "0/0");
    // The rights row is found by the scrambled name and second field, not by the plain name. That
    // field is not the logon password, which starts empty.
    EXPECT_EQ(m_set->scalar("SELECT FLevel FROM GLRight WHERE FbinUser = ?",
                            {admin::ScramblePassword(admin::kNewUserIdentityNumber, "Clerk", "secret2")})
                  ->toInt(),
              2);
    // Passing the manager database makes AddUser enter the user there as well; other tests pass
    // null and work on the set alone.
    EXPECT_EQ(m_manager->scalar("SELECT count(*) FROM SysUsers WHERE FUser IN ('Boss', 'Clerk')")->toInt(), 2);
    auto again = admin::AddUser(*m_set, m_manager.get(), clerk);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text, "用户“Clerk”已经存在。");

    // The new user's empty password is changed by leaving the old one empty.
    QByteArray digest;
    // The old password is right here, so the mismatch comes from the repeated new one alone:
    // \"new\" and \"New\" differ in case.
    EXPECT_EQ(admin::ChangePassword(*m_set, nullptr, "Clerk", "", "new", "New", &digest), admin::PasswordChange::Mismatch);
    EXPECT_EQ(admin::ChangePassword(*m_set, nullptr, "Clerk", "x", "new", "new", &digest),
              admin::PasswordChange::WrongOldPassword);
    ASSERT_EQ(admin::ChangePassword(*m_set, nullptr, "Clerk", "", "new", "new", &digest), admin::PasswordChange::Changed);
    // Accepts the stored digest read either as text or as the raw value.
    EXPECT_TRUE(admin::VerifyPassword(m_set->scalar("SELECT FbinPWD FROM SysUsers WHERE FUser = 'Clerk'")->toText().toUtf8(),
                                      "new") ||
                admin::VerifyPassword(*m_set->scalar("SELECT FbinPWD FROM SysUsers WHERE FUser = 'Clerk'"), "new"));
    // A password can be set back to empty, given the current one.
    EXPECT_EQ(admin::ChangePassword(*m_set, nullptr, "Clerk", "new", "", "", &digest), admin::PasswordChange::Changed);
    EXPECT_TRUE(admin::VerifyPassword(*m_set->scalar("SELECT FbinPWD FROM SysUsers WHERE FUser = 'Clerk'"), ""));
}

TEST_F(Users, TheLastAdministratorCannotLeaveGroupZero) {
    // Manager is the only member of group 0, so moving him would leave no administrator.
    auto refused = admin::ChangeUserGroup(*m_set, "Manager", 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text, "系统中必须至少有一个系统管理员。");
    ASSERT_TRUE(admin::AddUser(*m_set, nullptr, {"Clerk", "secret2", 1}).ok());
    // The returned number is the user's new role: 1 on entering group 0, 0 on leaving it.
    EXPECT_EQ(*admin::ChangeUserGroup(*m_set, "Clerk", 0), 1);   // in: role 1
    EXPECT_EQ(*admin::ChangeUserGroup(*m_set, "Manager", 1), 0);  // another remains
    // Clerk is now the last administrator and is held in group 0 in turn.
    EXPECT_FALSE(admin::ChangeUserGroup(*m_set, "Clerk", 1).ok());

    // The third argument is the user to delete, the fourth the one who deletes. Clerk may not
    // delete himself, nor may Manager delete him while he is an administrator; Manager, by now in
    // group 1, can be deleted.
    auto self = admin::DeleteUser(*m_set, nullptr, "Clerk", "Clerk");
    EXPECT_EQ(self.error().text, "不能删除您自己。");
    auto boss = admin::DeleteUser(*m_set, nullptr, "Clerk", "Manager");
    EXPECT_EQ(boss.error().text, "不能删除具有系统管理员身份的用户。");
    EXPECT_TRUE(admin::DeleteUser(*m_set, m_manager.get(), "Manager", "Clerk").ok());
    // The manager database keeps its built-in user.
    EXPECT_EQ(m_manager->scalar("SELECT count(*) FROM SysUsers WHERE FUser = 'Manager'")->toInt(), 1);
}

// A set made as the program makes one and opened after a real logon, so
// the account editor's roads know the set's code structure.
class UsersOfAnOpenSet : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        ASSERT_TRUE(logOnAndOpen(createSet(QStringLiteral("users.AIS")), QStringLiteral("Manager")))
            << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
    }
    // Borrowed from the current-database holder once the set is open; the tests must not delete
    // it.
    Db* db = nullptr;
};

// A deleted user leaves no rights behind.  A later new user takes the next
// rights number, which must not bring the old account rights along, and the
// same name and security code give the same identity, which must not bring
// the old report rights along.
TEST_F(UsersOfAnOpenSet, ADeletedUserLeavesNoRightsForALaterUser) {
    ASSERT_TRUE(admin::AddUser(*db, nullptr, {"Clerk", "secret2", 1}).ok());
    const QByteArray id = admin::UserIdentity("Clerk", "secret2");
    const qint64 fid = db->scalar("SELECT FID FROM GLRight WHERE FbinUser = ?", {id})->toInt();
    // Clerk must hold the highest rights number, or the next user would not be given the same
    // number after the deletion and the test would show nothing.
    ASSERT_EQ(fid, db->scalar("SELECT max(FID) FROM GLRight")->toInt());
    // Account rights by the rights number, as a new first-level account
    // grants them to every user; report rights as the report's rights dialog
    // writes them; analysis-report rights as saving a report gives them to
    // its author.
    basedata::AccountRecord account;
    account.code = QStringLiteral("1999");
    account.name = QStringLiteral("备用金");
    account.group = 101;
    const auto added = basedata::AddAccount(*db, account);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    // Without rows here, the zero counts after the deletion would prove nothing.
    ASSERT_GT(db->scalar("SELECT count(*) FROM GLAcctRight WHERE FID = ?", {fid})->toInt(), 0);
    ASSERT_TRUE(reports::WriteReportRights(*db, -1, {{id, "Clerk", 15}}).ok());
    reports::analysis::AnalysisReport analysis;
    analysis.name = QStringLiteral("Clerk's analysis");
    ASSERT_TRUE(reports::analysis::WriteAnalysisReport(*db, analysis, id).ok());
    ASSERT_GT(db->scalar("SELECT count(*) FROM GLAnaRptRight WHERE FBinUser = ?", {id})->toInt(), 0);

    ASSERT_TRUE(admin::DeleteUser(*db, nullptr, "Clerk", "Manager").ok());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAcctRight WHERE FID = ?", {fid})->toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptRight WHERE FBinUser = ?", {id})->toInt(), 0);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAnaRptRight WHERE FBinUser = ?", {id})->toInt(), 0);
    // The creator keeps his.
    EXPECT_GT(db->scalar("SELECT count(*) FROM GLAcctRight")->toInt(), 0);

    // Teller has a different identity and is checked by rights number; Clerk, added again below
    // with the same name and code, is checked by identity.
    ASSERT_TRUE(admin::AddUser(*db, nullptr, {"Teller", "secret3", 1}).ok());
    const QByteArray teller = admin::UserIdentity("Teller", "secret3");
    const qint64 tellerFid = db->scalar("SELECT FID FROM GLRight WHERE FbinUser = ?", {teller})->toInt();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLAcctRight WHERE FID = ?", {tellerFid})->toInt(), 0);
    ASSERT_TRUE(admin::AddUser(*db, nullptr, {"Clerk", "secret2", 1}).ok());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM GLRptRight WHERE FBinUser = ?", {id})->toInt(), 0);
}

// Account rights left behind by users deleted before they went with them
// are no inheritance either: a new user's rights number is new to them.
TEST_F(Users, ANewUsersRightsNumberIsNewToTheAccountRights) {
    // An empty GLRight counts as 0.
    const qint64 top = m_set->scalar("SELECT coalesce(max(FID), 0) FROM GLRight")->toInt();
    // Rows a deletion of an earlier version left behind: no road of the
    // program writes account rights for a number no user holds any more.
    ASSERT_TRUE(
        m_set->exec("INSERT INTO GLAcctRight (FID, FAcctID, FRight) SELECT ?, FAcctID, 1 FROM GLAcct", {top + 1}).ok());
    ASSERT_TRUE(admin::AddUser(*m_set, nullptr, {"Clerk", "secret2", 1}).ok());
    const qint64 fid =
        m_set->scalar("SELECT FID FROM GLRight WHERE FbinUser = ?", {admin::UserIdentity("Clerk", "secret2")})->toInt();
    // top + 1 is passed over because account rights still carry it. If the highest number is 1,
    // the leftovers sit under 2 and Clerk gets 3.
    EXPECT_EQ(fid, top + 2);
    EXPECT_EQ(m_set->scalar("SELECT count(*) FROM GLAcctRight WHERE FID = ?", {fid})->toInt(), 0);
}

TEST_F(Users, GroupsAreNumberedAfterOneAndRenumberedOnClose) {
    ASSERT_TRUE(m_set->execScript("INSERT INTO GLUserGroup VALUES (5, 'five'); INSERT INTO GLUserGroup VALUES (9, 'nine');"
                                  "INSERT INTO GLUserGroup VALUES (2, 'two')")
                    .ok());
    ASSERT_TRUE(admin::AddUser(*m_set, nullptr, {"Five", "secret", 5}).ok());
    ASSERT_TRUE(admin::AddUser(*m_set, nullptr, {"Nine", "secret", 9}).ok());
    // Group 9 is refused because Nine is in it; group 1 has no user at this point and is refused
    // all the same.
    EXPECT_EQ(admin::DeleteUserGroup(*m_set, 9).error().text, "该组中有用户，不能删除！");
    EXPECT_FALSE(admin::DeleteUserGroup(*m_set, 1).ok());
    auto dup = admin::AddUserGroup(*m_set, "five");
    EXPECT_EQ(dup.error().text, "用户组“five”已经存在。");
    // A new number is one above the highest, 9 + 1 = 10; the gaps at 3 and 4 are not filled.
    EXPECT_EQ(*admin::AddUserGroup(*m_set, "ten"), 10);
    ASSERT_TRUE(admin::DeleteUserGroup(*m_set, 10).ok());

    // Closes the gaps in order of number: 0, 1 and 2 stay, 5 becomes 3 and 9 becomes 4. Users must
    // move with their group, so Five appears under 3 and Nine under 4.
    ASSERT_TRUE(admin::RenumberUserGroups(*m_set).ok());
    auto tree = admin::ReadUserTree(*m_set);
    ASSERT_TRUE(tree.ok());
    QStringList shape;
    for (const auto& g : *tree)
        shape << QString::number(g.id) + ":" + g.name + "[" + g.users.join(",") + "]";
    EXPECT_EQ(shape, QStringList({"0:系统管理员组[Manager]", "1:缺省组[]", "2:two[]", "3:five[Five]", "4:nine[Nine]"}));

    auto openedEmpty = Db::openMemory();
    ASSERT_TRUE(openedEmpty.ok());
    auto empty = std::move(*openedEmpty);
    ASSERT_TRUE(empty->execScript("CREATE TABLE GLUserGroup (FUserGroupID SMALLINT PRIMARY KEY, FUserGroupName TEXT)").ok());
    // With no group in the table the first number is 0.
    EXPECT_EQ(*admin::AddUserGroup(*empty, "first"), 0);
}

}  // namespace
}  // namespace qb::test
