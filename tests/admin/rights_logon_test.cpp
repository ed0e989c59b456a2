/*
 * Checks the rights and logon rules against an account set: what a user may open, whose vouchers
 * he sees, when a logon is refused and when the operator may change. The fixture opens a new set,
 * adds users and their rights rows and clears the recorded message boxes. The rights tests then
 * put a user into the shared session and compare results and prompts, while the logon tests go
 * through verify or the dialog with the set's path. FirstLogon, the program ender and the file
 * dialog service outlive a test, so tests that replace them set them again at the end.
 */
#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/dlgLogon.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/rights.h"
#include "admin/shell_hooks.h"
#include "common/app_session.h"
#include "common/file_dialogs.h"
#include "db/current_db.h"
#include "tests/admin/admin_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qb::admin {
namespace {

using test::AdminFixture;

// An upgraded set with users wang (group 2, level 1, the log-viewer right),
// li (group 2) and zhao (group 3), wang's password "pw".
class RightsFixture : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        file = newSet();
        ASSERT_TRUE(OpenAccountSet(file, true));
        Db& db = *db::CurrentDb();
        // The group is bound twice, as FUserGroupID and as FUID. FbinPID comes from the same
        // ScramblePassword call that gives wangId below, so the rights rows can be keyed by it. A
        // failed ASSERT in here leaves the lambda, not SetUp.
        const auto addUser = [&](const char* name, int group, int role, const QByteArray& pwd) {
            ASSERT_TRUE(db.exec("INSERT INTO SysUsers (FUserGroupID, FUser, FUID, FbinPID, FbinPWD, FRole) "
                                "VALUES (?, ?, ?, ?, ?, ?)",
                                {group, name, group, ScramblePassword(group, name, "code"), pwd, role})
                            .ok());
        };
        addUser("wang", 2, 0, HashPassword("pw"));
        addUser("li", 2, 0, QByteArray());
        addUser("zhao", 3, -1, QByteArray());
        wangId = ScramblePassword(2, "wang", "code");
        // li and zhao get no row here, which the filter and operator tests depend on. FID 7 is the
        // number the session must carry once wang has become the operator.
        ASSERT_TRUE(db.exec("INSERT INTO GLRight (FID, FbinUser, FUser, FLevel) VALUES (7, ?, 'wang', 1)", {wangId}).ok());
        ASSERT_TRUE(db.exec("INSERT INTO GLUserAccess VALUES (?, 90, 0, 256)", {wangId}).ok());
        // Drops whatever boxes the set-up caused, so that a test can count its own from zero.
        ui.clearRecords();
    }
    // Puts a user of the open set into the session without a password check. If the user can't be
    // read, the ASSERT leaves this helper before the session is changed.
    void actAs(const char* name) {
        VerifiedUser u;
        ASSERT_TRUE(ReadVerifiedUser(*db::CurrentDb(), name, &u));
        ApplyVerifiedUser(u);
    }
    QString file;
    QByteArray wangId;
};

TEST_F(RightsFixture, HasAccessGrantsHeldTriplesAndNamesRefusedOnes) {
    actAs("wang");
    // The triple is the one SetUp put into GLUserAccess for wang, so the call succeeds without a
    // box.
    EXPECT_TRUE(HasAccess(90, 0, 256, true));
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_FALSE(HasAccess(0, 1, 32, true));  // the catalogue names it: 凭证 / 审核
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8("没有权限［凭证 - 审核］！"));
    EXPECT_FALSE(HasAccess(999, 1, 1, true));  // not in the catalogue
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8("没有权限［］！"));
    // The last argument decides whether a refusal is shown. The two refusals above made two boxes;
    // this silent one must leave the count at 2.
    EXPECT_FALSE(HasAccess(0, 1, 32, false));
    EXPECT_EQ(ui.boxes().size(), 2u);
}

TEST_F(RightsFixture, PreparerFilterByLevel) {
    actAs("wang");  // level 1: his group
    SqlCondition c = PreparerFilterClause("v");
    // wang and li share group 2, so both names are bound, in the order of the placeholders; zhao
    // in group 3 is left out. Run over one row of li and one of zhao, the condition therefore
    // counts 1.
    EXPECT_EQ(c.sql, " AND (v.FPreparer = ? OR v.FPreparer = ? ) ");
    EXPECT_EQ(c.params, (Params{Value("wang"), Value("li")}));
    // The condition runs as it is appended, with its values bound.
    auto n = db::CurrentDb()->scalar("SELECT count(*) FROM (SELECT 'li' AS FPreparer UNION ALL "
                                     "SELECT 'zhao') v WHERE 1 = 1" + c.sql, c.params);
    EXPECT_EQ(n->toInt(), 1);

    actAs("li");  // no rights row, not an administrator: own vouchers
    EXPECT_EQ(PreparerFilterClause("v").sql, " AND v.FPreparer = ? ");
    actAs("zhao");  // no rights row, role stored as -1: bit 1 is set
    EXPECT_TRUE(HasRole(kAdministratorRole));
    EXPECT_TRUE(PreparerFilterClause("v").sql.isEmpty());
}

TEST_F(RightsFixture, AccountRightsApplyOnlyWhenSwitchedOn) {
    actAs("wang");
    AcctRightsOn = false;
    EXPECT_TRUE(HasAccountRight("1001"));
    AcctRightsOn = true;
    EXPECT_FALSE(HasAccountRight("1001"));
    // The number is set by hand to match FID 7 of the row inserted next; with that row present,
    // account 1001 turns from refused to allowed.
    common::CurrentSession.userNumber = 7;
    ASSERT_TRUE(db::CurrentDb()->exec("INSERT INTO GLAcctRight (FID, FAcctID, FRight) VALUES (7, '1001', 1)").ok());
    EXPECT_TRUE(HasAccountRight("1001"));
    EXPECT_TRUE(HasReportAccess(0, 1, true));  // report 0: always
    EXPECT_TRUE(ui.boxes().empty());
}


TEST_F(RightsFixture, ThirdRefusalEndsTheProgramAndMarksTheUser) {
    int ends = 0;
    ProgramEnder previous = InstallProgramEnder([&] { ++ends; });
    // One object counts refusals across user names: wang, nobody, wang again makes three, and the
    // third returns Final instead of Refused.
    LogonAttempts attempts;
    EXPECT_EQ(attempts.verify(file, "wang", "bad"), LogonOutcome::Refused);
    // An unknown user gets the same text as a wrong password, so the message doesn't tell which of
    // the two was wrong.
    EXPECT_EQ(attempts.verify(file, "nobody", "pw"), LogonOutcome::Refused);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(LogonText::Refused));
    EXPECT_EQ(attempts.verify(file, "wang", "worse"), LogonOutcome::Final);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8("对不起！系统拒绝让您继续登录，且将立即自动关闭。"));
    EXPECT_EQ(db::CurrentDb()->scalar("SELECT FErrLog FROM SysUsers WHERE FUser = 'wang'")->toInt(), 1);

    // The next right logon of wang warns once, without the advice for
    // administrators, and clears the mark; the session is not touched.
    const QString before = common::CurrentSession.userName;
    // A fresh object starts a new count, so what remains of the earlier failures is the FErrLog
    // mark stored in the set.
    LogonAttempts again;
    ui.clearRecords();
    EXPECT_EQ(again.verify(file, "wang", "pw"), LogonOutcome::Accepted);
    EXPECT_EQ(again.user().name, "wang");
    EXPECT_TRUE(ui.lastBox().prompt.contains(QString::fromUtf8("并及时向系统管理员反映")));
    EXPECT_EQ(db::CurrentDb()->scalar("SELECT FErrLog FROM SysUsers WHERE FUser = 'wang'")->toInt(), 0);
    EXPECT_EQ(common::CurrentSession.userName, before);
    // wang was not in the manager database: he gets his own row, marked last.
    auto row = ManagerDb()->prepare("SELECT FbinPID, FRole, FLastUser FROM SysUsers WHERE FUser = 'wang'");
    ASSERT_TRUE(row->next().valueOr(false));
    EXPECT_EQ(row->getBlob(0), wangId);
    EXPECT_EQ(row->getInt(1), 0);
    EXPECT_EQ(row->getInt(2), 1);
    InstallProgramEnder(previous);
    EXPECT_EQ(ends, 0);  // the rule reports; the dialog ends the program
}

TEST_F(RightsFixture, LogonWindowRefusesThenLogsOn) {
    int ends = 0;
    // The ender is replaced by a counter, so a call to it would show up in ends instead of closing
    // the test program.
    ProgramEnder previous = InstallProgramEnder([&] { ++ends; });
    FirstLogon = -1;
    dlgLogon dialog;
    dialog.show();
    dialog.txtAis()->setText(file);
    dialog.txtUser()->setEditText("wang");
    QTest::keyClicks(dialog.txtPassword(), "wrong");
    QTest::mouseClick(dialog.imgOK(), Qt::LeftButton);
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8(LogonText::Refused));
    // The refusal has to empty the box: keyClicks adds to the text already there, so the second
    // try would otherwise send "wrongpw" instead of "pw".
    EXPECT_TRUE(dialog.txtPassword()->text().isEmpty());
    EXPECT_NE(dialog.okTag(), "OK");

    QTest::keyClicks(dialog.txtPassword(), "pw");
    QTest::keyClick(dialog.txtPassword(), Qt::Key_Return);  // Enter verifies
    // Success is handed over through the two tags and PendingAccountSetPath; the window hides
    // itself and keeps no password.
    EXPECT_EQ(dialog.okTag(), "OK");
    EXPECT_EQ(dialog.tag(), "wang");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.txtPassword()->text().isEmpty());
    EXPECT_EQ(PendingAccountSetPath, file);
    EXPECT_EQ(ends, 0);
    FirstLogon = 0;
    InstallProgramEnder(previous);
}

TEST_F(RightsFixture, EnterInTheSetBoxLogsOn) {
    FirstLogon = -1;
    dlgLogon dialog;
    dialog.show();
    dialog.txtUser()->setEditText("wang");
    QTest::keyClicks(dialog.txtPassword(), "pw");
    // The path goes in last because Enter in this box starts the verification at once, with the
    // user and password entered so far.
    dialog.txtAis()->setText(file);
    QTest::keyClick(dialog.txtAis(), Qt::Key_Return);
    EXPECT_EQ(dialog.okTag(), "OK");
    EXPECT_EQ(dialog.tag(), "wang");
    EXPECT_EQ(PendingAccountSetPath, file);
    FirstLogon = 0;
}

TEST_F(RightsFixture, ChangeOperatorNeedsARightsRow) {
    actAs("Manager");
    VerifiedUser li;
    ASSERT_TRUE(ReadVerifiedUser(*db::CurrentDb(), "li", &li));
    // li exists in the set but has no GLRight row, so the change is refused and Manager stays in
    // the session.
    EXPECT_FALSE(ApplyOperatorChange(li));
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8("li没有被授权使用当前账套。"));
    EXPECT_EQ(common::CurrentSession.userName, "Manager");  // unchanged

    VerifiedUser wang;
    ASSERT_TRUE(ReadVerifiedUser(*db::CurrentDb(), "wang", &wang));
    EXPECT_TRUE(ApplyOperatorChange(wang));
    EXPECT_EQ(common::CurrentSession.userName, "wang");
    // The 7 is the FID of wang's GLRight row, which becomes the session's user number.
    EXPECT_EQ(common::CurrentSession.userNumber, 7);
}

// 选择 a set the register marks as stopped: said with the typed user's
// name, the box emptied and focused; a set in use is taken as chosen.
TEST_F(AdminFixture, SelectingAStoppedSetSaysSoAndEmptiesTheBox) {
    const QString stopped = createSet(QStringLiteral("stopped.AIS"));
    const QString working = createSet(QStringLiteral("working.AIS"));
    QString registerPath;
    ASSERT_TRUE(GetManagerDbLocation(registerPath));
    execOn(registerPath, "UPDATE SysAisMngr SET FDeleted = 1 WHERE FFullPath = ?", {stopped});
    // Answers at once with the path in chosen, so the click on the button doesn't wait for a
    // person at a file dialog.
    struct Files : common::FileDialogService {
        common::FileDialogAnswer ask(const common::FileDialogRequest&) override {
            return {common::FileDialogAnswer::Status::Chosen, chosen, 0, {}};
        }
        QString chosen;
    } files;
    common::FileDialogService* previous = common::InstallFileDialogService(&files);
    FirstLogon = -1;
    dlgLogon dialog;
    dialog.show();
    dialog.txtUser()->setEditText("wang");

    files.chosen = stopped;
    dialog.findChild<QPushButton*>("ImgSelect")->click();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.lastBox().prompt, "wang最近使用过的账套：\r'" + stopped + "'\r已停止使用，请与系统管理员联系。");
    EXPECT_TRUE(dialog.txtAis()->text().isEmpty());

    files.chosen = working;
    dialog.findChild<QPushButton*>("ImgSelect")->click();
    // Still one box: the working set is accepted without a message.
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(dialog.txtAis()->text(), working);
    FirstLogon = 0;
    // files is a local object, so the service must stop pointing to it before the test returns.
    common::InstallFileDialogService(previous);
}

}  // namespace
}  // namespace qb::admin
