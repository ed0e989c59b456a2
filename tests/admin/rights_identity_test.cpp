// Rights, passwords and the session identity on sets made the way a user
// makes them (CreateAccountSet as the manager database's "Manager") and
// opened after a real logon.
#include "admin/access_manager.h"
#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/dlgLogon.h"
#include "admin/frmNoAcctRight.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/rights.h"
#include "admin/user_identity.h"
#include "admin/users_groups.h"
#include "common/app_session.h"
#include "db/current_db.h"
#include "db/glpref.h"
#include "db/schema/rights_catalogue.h"
#include "tests/admin/admin_fixture.h"
#include "tests/admin/test_set.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace qb::admin {
namespace {

using test::AdminFixture;

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Each test starts with the set a.AIS created but not yet opened, and logs on itself with the user
// it needs. The prompts recorded during creation are cleared, so a check on ui sees only what the
// test caused.
class MadeSet : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        file = createSet(QStringLiteral("a.AIS"));
        ui.clearRecords();
    }
    // Adds a user to the open set (and, when asked, to the manager database).
    void addUser(const QString& name, int group, bool toManager = false) {
        // Group 0 makes an administrator and group 1 an ordinary user, as the tests below rely on.
        // No password is set here, so a test can log the new user on without one.
        NewUser user;
        user.name = name;
        user.securityCode = QStringLiteral("code-") + name;
        user.group = group;
        // Without toManager the null pointer leaves the manager database out, and the user exists
        // in the open set alone.
        ASSERT_TRUE(AddUser(*db::CurrentDb(), toManager ? ManagerDb() : nullptr, user).ok());
    }
    QString file;
};

TEST_F(MadeSet, TheCreatorHoldsEveryRightOfTheCatalogue) {
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    EXPECT_TRUE(ui.boxes().empty()) << ui.prompts().join('|').toStdString();  // no "no rights row" notice
    EXPECT_EQ(common::CurrentSession.FbinPID, BuiltInUserIdentity());
    EXPECT_TRUE(HasRole(kAdministratorRole));
    EXPECT_GT(common::CurrentSession.userNumber, 0);
    for (const db::CatalogueRight& r : db::CatalogueRights())
        EXPECT_TRUE(HasAccess(r.objectType, r.object, r.mask, false)) << r.objectType << "," << r.object << "," << r.mask;
    // Asked for by number besides the loop, which tests only what the catalogue lists: if these
    // two dropped out of the catalogue, the loop would still pass.
    EXPECT_TRUE(HasAccess(90, 0, 128, false));
    EXPECT_TRUE(HasAccess(90, 0, 256, false));
    // The rights row was found by identity after the upgrade keyed it.
    EXPECT_EQ(db::CurrentDb()->scalar("SELECT count(*) FROM GLRight WHERE FbinUser = ?",
                                      {BuiltInUserIdentity()})->toInt(), 1);
    EXPECT_TRUE(ui.boxes().empty());
}

// Triples the commands check, named in the catalogue so they can be granted
// and a refusal says what is missing.
struct CatalogueCase {
    int type, object, mask;
    // The whole expected sentence, with the names of the object and the right between the
    // brackets.
    const char* refusal;
};
// The last row is a triple the catalogue doesn't hold; its refusal still comes out as a sentence,
// with nothing between the brackets.
constexpr CatalogueCase kCatalogueCases[] = {
    {90, 0, 256, "没有权限［系统 - 上机日志］！"},
    {90, 0, 128, "没有权限［系统 - 账套选项］！"},
    {0, 1, 1024, "没有权限［凭证 - 修改他人凭证］！"},
    {0, 3, 2, "没有权限［科目预警 - 预警查询］！"},
    {3, 0, 64, "没有权限［往来与合同 - 往来核销］！"},
    {113, 4, 256, "没有权限［合同汇总表 - 打印］！"},
    {115, 3, 4, "没有权限［自定义报表 - 新建］！"},
    {110, 14, 2, "没有权限［对方科目汇总表 - 查询］！"},
    {2, 0, 16384, "没有权限［固定资产 - 修改折旧方法］！"},
    {4, 0, 2048, "没有权限［出纳 - 引入日记账］！"},
    {999, 0, 1, "没有权限［］！"},
};

TEST_F(MadeSet, TheCatalogueNamesTheTriplesTheCommandsCheck) {
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    // The text is requested directly, because Manager holds the rights and would not be refused.
    for (const CatalogueCase& c : kCatalogueCases)
        EXPECT_EQ(AccessRefusalText(*db::CurrentDb(), c.type, c.object, c.mask), u8(c.refusal))
            << c.type << "," << c.object << "," << c.mask;
}

TEST_F(MadeSet, ASetLeftByTheOldCreationIsRepairedAtOpening) {
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    // The set is closed so that the later logOnAndOpen is a real opening, which is when the repair
    // takes place.
    DetachAccountSet();
    // What the creation wrote before users had identities: the creator's
    // row without one, his rights keyed by the bytes of his name, and a
    // catalogue without the log viewer's and the options' rights.
    execOn(file, "UPDATE SysUsers SET FbinPID = NULL WHERE FUser = 'Manager'");
    // CAST AS BLOB stores the bytes of the name as the key, so these rows no longer match the
    // identity the session looks for.
    for (const char* table : {"GLRight", "GLUserAccess", "GLRptRight"})
        execOn(file, QStringLiteral("UPDATE %1 SET FBinUser = CAST('Manager' AS BLOB)").arg(QLatin1String(table)));
    execOn(file, "DELETE FROM GLAccessType WHERE FObjectTypeID = 90 AND FAccessMask IN (128, 256)");
    // The grants go as well as the catalogue rows. Naming the two rights again is then not enough:
    // the repair also has to give them back to the creator, or the HasAccess loop below fails.
    execOn(file, "DELETE FROM GLUserAccess WHERE FObjectTypeID = 90 AND FAccessMask IN (128, 256)");

    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    EXPECT_EQ(common::CurrentSession.FbinPID, BuiltInUserIdentity());
    for (const db::CatalogueRight& r : db::CatalogueRights())
        EXPECT_TRUE(HasAccess(r.objectType, r.object, r.mask, false)) << r.objectType << "," << r.object << "," << r.mask;
    Db& db = *db::CurrentDb();
    // Manager is the only user of this set, so any row under another key would be one the repair
    // left under the bytes of his name.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM GLUserAccess WHERE FBinUser <> ?", {BuiltInUserIdentity()})->toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM GLRptRight WHERE FBinUser <> ?", {BuiltInUserIdentity()})->toInt(), 0);
    // Equal counts show that the two deleted entries came back and that the entries still present
    // were not added a second time.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM GLAccessType WHERE FMainVersion = 1")->toInt(),
              std::int64_t(db::CatalogueRights().size()));
    EXPECT_EQ(db.execScript("PRAGMA integrity_check").ok(), true);
}

// The log viewer names what the user and rights windows log, in a new set
// and in one made before the names were there; a name the set holds stays.
TEST_F(MadeSet, TheLogFunctionsOfTheAdministrationAreNamed) {
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    // Puts all the names into one string of the form id=name|id=name, so one search checks a pair.
    // An empty name in front of another entry shows up as "=|", which the last check of the test
    // looks for.
    auto names = [](Db& db) {
        QStringList rows;
        for (const db::LogFunctionName& f : db::AdminLogFunctions())
            rows << QString::fromLatin1(f.id) + "=" +
                        db.scalar("SELECT FFunctionName FROM GLFunction WHERE FFunctionID = ?",
                                  {QString::fromLatin1(f.id)})->toText();
        return rows.join('|');
    };
    EXPECT_TRUE(names(*db::CurrentDb()).contains(u8("D002008=用户授权"))) << names(*db::CurrentDb()).toStdString();
    EXPECT_TRUE(names(*db::CurrentDb()).contains(u8("D002001=修改密码")));
    DetachAccountSet();

    // Sets up both situations at once: every D002 name except D002001 is missing and has to be
    // filled in, while D002001 gets a wording of its own that the opening must not overwrite.
    execOn(file, "DELETE FROM GLFunction WHERE FFunctionID LIKE 'D002%' AND FFunctionID <> 'D002001'");
    execOn(file, "UPDATE GLFunction SET FFunctionName = ? WHERE FFunctionID = 'D002001'", {u8("改密码")});
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    const QString after = names(*db::CurrentDb());
    EXPECT_TRUE(after.contains(u8("D002008=用户授权"))) << after.toStdString();
    EXPECT_TRUE(after.contains(u8("D002005=增加用户")));
    EXPECT_TRUE(after.contains(u8("D002001=改密码")));
    EXPECT_FALSE(after.contains(u8("=|"))) << after.toStdString();
}

TEST_F(MadeSet, ARefusedOpeningLeavesTheOldSetAndSession) {
    const QString other = createSet(QStringLiteral("b.AIS"));
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    addUser("clerk", 1);
    ASSERT_TRUE(logOnAndOpen(file, "clerk"));
    // A copy by value, taken while the clerk is an ordinary user of a. In b he is in group 0, so a
    // role taken from b before the refusal would differ from this copy.
    const common::AppSession before = common::CurrentSession;
    EXPECT_FALSE(HasRole(kAdministratorRole));

    // b knows the clerk as an administrator, but was written by a newer
    // release: the user answers No (the default).
    ASSERT_TRUE(logOnAndOpen(other, "Manager"));
    addUser("clerk", 0);
    ASSERT_TRUE(logOnAndOpen(file, "clerk"));
    // The return to a has to restore the identity saved above; otherwise the comparisons after the
    // refusal would prove nothing.
    ASSERT_EQ(common::CurrentSession.FbinPID, before.FbinPID);
    execOn(other, "UPDATE GLPref SET LastAppWriterID = 20991231");
    // Drops the records of the logons, so lastBox() below can only be the question asked by this
    // opening.
    ui.clearRecords();
    EXPECT_FALSE(OpenAccountSet(other, true));
    EXPECT_EQ(ui.lastBox().prompt, u8(OpenText::NewerWriterQuestion));
    // The refusal must leave both halves untouched: the open file and each field of the session.
    // Keeping the path but not the role would give the clerk b's administrator rights in a.
    EXPECT_EQ(CurrentAccountSetPath(), file);
    EXPECT_EQ(common::CurrentSession.userName, before.userName);
    EXPECT_EQ(common::CurrentSession.FbinPID, before.FbinPID);
    EXPECT_EQ(common::CurrentSession.FRole, before.FRole);
    EXPECT_EQ(common::CurrentSession.userNumber, before.userNumber);
    EXPECT_FALSE(HasRole(kAdministratorRole));
}

// Each OpenAccountSet call that finds a different digest asks a single time, whatever the answer.
// The size of asked therefore grows by one per call, from 1 after the wrong password to 4 after
// the return to the first set.
TEST_F(MadeSet, ASecondSetWithItsOwnPasswordAsksForItOnce) {
    const QString other = createSet(QStringLiteral("b.AIS"));
    // Both sets give Manager the password "pw": the digests are salted apart.
    for (const QString& f : {file, other}) {
        ASSERT_TRUE(logOnAndOpen(f, "Manager"));
        ASSERT_EQ(ChangePassword(*db::CurrentDb(), nullptr, "Manager", "", "pw", "pw", nullptr), PasswordChange::Changed);
    }
    ASSERT_TRUE(logOnAndOpen(file, "Manager", "pw"));
    QStringList asked;
    QString answer = QStringLiteral("wrong");
    // The lambda reads answer by reference, so the steps below change the reply just by assigning
    // to it. An empty optional means the user cancelled, which is not the same as an empty
    // password.
    InstallSetPasswordAsker([&](const QString& path, const QString& user) -> std::optional<QString> {
        asked << path + "|" + user;
        if (answer == "cancel")
            return std::nullopt;
        return answer;
    });
    ui.clearRecords();
    EXPECT_FALSE(OpenAccountSet(other, true));
    // The asker gets the path of the set to be opened and the user of the running session. One
    // wrong answer leads to one message and no second question.
    EXPECT_EQ(asked, QStringList{other + "|Manager"});
    EXPECT_EQ(ui.prompts(), QStringList{u8(OpenText::WrongPassword)});
    EXPECT_EQ(CurrentAccountSetPath(), file);

    answer = "cancel";
    // After a cancel the first set stays open, just as after a wrong password.
    EXPECT_FALSE(OpenAccountSet(other, true));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(CurrentAccountSetPath(), file);

    answer = "pw";
    EXPECT_TRUE(OpenAccountSet(other, true));
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(CurrentAccountSetPath(), other);
    // Back to the first set: the session's digest is now the other set's.
    EXPECT_TRUE(OpenAccountSet(file, true));
    EXPECT_EQ(asked.size(), 4);
}

TEST_F(MadeSet, TheAskedPasswordBoxIsTheLogonsOwn) {
    // FirstLogon is a global that outlives the box, so the last line of the test sets it to -1 for
    // whatever runs next.
    FirstLogon = 0;
    dlgLogon box;
    // Fills in and locks the file and the user, which leaves the password as the one thing to
    // type.
    box.askPasswordOf(file, "Manager");
    EXPECT_FALSE(box.txtAis()->isEnabled());
    EXPECT_EQ(box.txtAis()->text(), file);
    EXPECT_FALSE(box.txtUser()->isEnabled());
    EXPECT_EQ(box.txtUser()->currentText(), "Manager");
    // isHidden() is used because the box is never shown here; isVisible() would be false for every
    // control and prove nothing.
    EXPECT_TRUE(box.imgNew()->isHidden());
    // Not Manager's password, which is empty in this set. OK still accepts it without a message:
    // in this mode the box only hands over what was typed, and the check is left to the caller.
    box.txtPassword()->setText("secret");
    box.imgOK()->click();
    EXPECT_EQ(box.okTag(), "OK");
    EXPECT_EQ(box.typedPassword(), "secret");
    EXPECT_TRUE(ui.boxes().empty());
    FirstLogon = -1;
}

TEST_F(MadeSet, APasswordChangeReachesTheManagerDatabase) {
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    LogonAttempts attempts;
    // Shows the starting point: the manager database accepts the empty password, so the later
    // refusals come from the change.
    EXPECT_EQ(attempts.verifyForNewSet(path("new.AIS"), "Manager", ""), LogonOutcome::Accepted);
    ASSERT_EQ(ChangePassword(*db::CurrentDb(), ManagerDb(), "Manager", "", "p1", "p1", nullptr), PasswordChange::Changed);
    // The second change has to give p1 as the old password, so it works only if the first one
    // stored a digest that p1 matches.
    ASSERT_EQ(ChangePassword(*db::CurrentDb(), ManagerDb(), "Manager", "p1", "p2", "p2", nullptr),
              PasswordChange::Changed);
    // One digest in both files.
    EXPECT_EQ(db::CurrentDb()->scalar("SELECT FbinPWD FROM SysUsers WHERE FUser = 'Manager'")->toText(),
              ManagerDb()->scalar("SELECT FbinPWD FROM SysUsers WHERE FUser = 'Manager'")->toText());
    LogonAttempts next;
    // Both earlier passwords, the empty one and p1, are refused and only p2 passes, so the manager
    // database holds the latest change and not the first.
    EXPECT_EQ(next.verifyForNewSet(path("new.AIS"), "Manager", ""), LogonOutcome::Refused);
    EXPECT_EQ(next.verifyForNewSet(path("new.AIS"), "Manager", "p1"), LogonOutcome::Refused);
    EXPECT_EQ(next.verifyForNewSet(path("new.AIS"), "Manager", "p2"), LogonOutcome::Accepted);
    // Nothing stays attached from the change.
    EXPECT_EQ(db::CurrentDb()->scalar("SELECT count(*) FROM pragma_database_list WHERE name = 'qbmanager'")->toInt(), 0);
}

TEST_F(MadeSet, AUserCopiedIntoTheManagerDatabaseCarriesHisPassword) {
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    addUser("boss", 0);  // an administrator of the set only, with a password there
    // The null manager database keeps this change inside the set, so the copying below can't be
    // confused with a password change that reached both files.
    ASSERT_EQ(ChangePassword(*db::CurrentDb(), nullptr, "boss", "", "bp", "bp", nullptr), PasswordChange::Changed);
    // Confirms that boss is not there yet; a row found after the logon must have been put there by
    // it.
    ASSERT_EQ(ManagerDb()->scalar("SELECT count(*) FROM SysUsers WHERE FUser = 'boss'")->toInt(), 0);
    // The logon itself makes the copy: boss is an administrator of the set, and afterwards his row
    // is in the manager database.
    ASSERT_TRUE(logOn(file, "boss", "bp"));
    const Value copied = *ManagerDb()->scalar("SELECT FbinPWD FROM SysUsers WHERE FUser = 'boss'");
    // A row copied without its password would let anyone in with an empty one. So the digest must
    // be present, refuse the empty password and match the one given in the set.
    EXPECT_FALSE(StoredBytes(copied).isEmpty());
    EXPECT_FALSE(VerifyPassword(copied, ""));
    EXPECT_TRUE(VerifyPassword(copied, "bp"));
    LogonAttempts attempts;
    EXPECT_EQ(attempts.verifyForNewSet(path("new.AIS"), "boss", ""), LogonOutcome::Refused);
    EXPECT_EQ(attempts.verifyForNewSet(path("new.AIS"), "boss", "bp"), LogonOutcome::Accepted);
}

TEST_F(MadeSet, TheFileMenusNewSetAsksForAManagerAdministrator) {
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    // The clerk is added to the manager database too, so the refusal below is about his group and
    // not about an unknown name.
    addUser("clerk", 1, true);
    ASSERT_TRUE(logOnAndOpen(file, "clerk"));
    int shown = 0;
    const auto answer = [&](const QString& user, const QString& password, bool cancel) {
        // AskManagerAdministrator blocks in a modal box, so the answer is queued beforehand and
        // runs inside the box's own event loop. The arguments are captured by value because answer
        // has returned by the time the timer fires.
        QTimer::singleShot(0, [&, user, password, cancel] {
            auto* box = qobject_cast<dlgLogon*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            ++shown;
            EXPECT_TRUE(box->txtAis()->isHidden());
            EXPECT_TRUE(box->imgNew()->isHidden());
            box->txtUser()->setEditText(user);
            box->txtPassword()->setText(password);
            (cancel ? box->imgCancel() : box->imgOK())->click();
            // A refused logon leaves the box open. Without this cancel the modal call would never
            // return and the test would hang.
            if (box->isVisible())
                box->imgCancel()->click();
        });
    };
    answer("clerk", "", false);  // not an administrator of the manager database
    EXPECT_FALSE(AskManagerAdministrator());
    EXPECT_EQ(ui.lastBox().prompt, u8(LogonText::Refused));
    answer("Manager", "", false);
    EXPECT_TRUE(AskManagerAdministrator());
    answer("Manager", "", true);
    EXPECT_FALSE(AskManagerAdministrator());
    // The checks inside the timer count only if they ran; three shown boxes prove that each call
    // put one up.
    EXPECT_EQ(shown, 3);
}

TEST_F(MadeSet, OnlyAnAdministratorGrantsAndTheLastOneKeepsEveryRight) {
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    addUser("clerk", 1);
    addUser("typist", 1);
    Db& db = *db::CurrentDb();
    auto group = GroupSubject(db, 1);
    ASSERT_TRUE(group.ok());
    EXPECT_EQ(group->userNames, (std::vector<QString>{"clerk", "typist"}));
    // The third argument of SaveAccess grants and the fourth withdraws. Both members of the group
    // get both rights here, then the clerk alone loses {0, 1, 2}.
    ASSERT_TRUE(SaveAccess(db, *group, {{90, 0, 256}, {0, 1, 2}}, {}).ok());
    auto clerk = UserSubject(db, "clerk");
    ASSERT_TRUE(clerk.ok());
    ASSERT_TRUE(SaveAccess(db, *clerk, {}, {{0, 1, 2}}).ok());
    auto held = ReadHeldAccess(db, *group);
    ASSERT_TRUE(held.ok());
    // Both users still hold {90, 0, 256}, so it is in byAll. Only the typist kept {0, 1, 2}, so it
    // moves to bySome; the two sets don't overlap.
    EXPECT_EQ(held->byAll, (std::set<AccessTriple>{{90, 0, 256}}));
    EXPECT_EQ(held->bySome, (std::set<AccessTriple>{{0, 1, 2}}));
    // One entry per save, not per user: the group save changed two users but logged once, and the
    // clerk's save adds the second.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM GLLog WHERE FFunctionID = 'D002008' AND FStatement = 3")->toInt(), 2);
    // The viewer lists only entries whose function GLFunction names.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM GLFunction INNER JOIN GLLog ON GLFunction.FFunctionID = "
                        "GLLog.FFunctionID WHERE GLLog.FFunctionID = 'D002008' AND "
                        "GLFunction.FFunctionName = ?", {u8("用户授权")})->toInt(), 2);

    auto manager = UserSubject(db, "Manager");
    // Manager is the only administrator of this set, so even he can't take a right from himself.
    // The right is checked again afterwards to show that the refusal changed nothing.
    auto refused = SaveAccess(db, *manager, {}, {{90, 0, 256}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text, u8(AccessText::LastAdministrator));
    EXPECT_TRUE(HasAccess(90, 0, 256, false));

    // Now the clerk tries to grant himself a right. He must not gain 128, and he keeps 256, which
    // came to him through the group save above.
    ASSERT_TRUE(logOnAndOpen(file, "clerk"));
    auto self = UserSubject(*db::CurrentDb(), "clerk");
    auto notAdmin = SaveAccess(*db::CurrentDb(), *self, {{90, 0, 128}}, {});
    ASSERT_FALSE(notAdmin.ok());
    EXPECT_EQ(notAdmin.error().text, u8(AccessText::NotAdministrator));
    EXPECT_FALSE(HasAccess(90, 0, 128, false));
    EXPECT_TRUE(HasAccess(90, 0, 256, false));
}

// Needs no account set, so it is a plain test without the fixture: the window only lists the code
// and name pairs it is given.
TEST(NoAccountRight, ListsTheRefusedAccountsAndShowsOnlyWithSome) {
    EXPECT_FALSE(ShowAccountsWithoutRight({}, nullptr));  // nothing to list: not shown
    int shown = 0;
    // Queued before the call, since ShowAccountsWithoutRight blocks until the window closes; the
    // Return key sent at the end is what lets it go on.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<frmNoAcctRight*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        ++shown;
        EXPECT_EQ(w->windowTitle(), u8("无权限科目"));
        ASSERT_EQ(w->lstbxAcct()->count(), 2);
        // The code is padded with spaces, so the names start in the same column for the four-digit
        // and the six-digit code.
        EXPECT_EQ(w->lstbxAcct()->item(0)->text(), u8("1001             现金"));
        EXPECT_EQ(w->lstbxAcct()->item(1)->text(), u8("100201           工商银行"));
        EXPECT_EQ(w->cmdExit()->text(), u8("返回"));
        QTest::keyClick(w, Qt::Key_Return);  // 返回 is the default button
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(ShowAccountsWithoutRight({{"1001", u8("现金")}, {"100201", u8("工商银行")}}, nullptr));
    // Proves that the queued checks ran, and that the earlier call with an empty list put up no
    // window.
    EXPECT_EQ(shown, 1);
}

// Voucher visibility set through the rights window's road on users the users
// window made: a group's user sees his group's vouchers, an ordinary user
// his own, one set to all every voucher; each after his own logon.
TEST_F(MadeSet, VoucherVisibilityFollowsTheRightsWindow) {
    ASSERT_TRUE(logOnAndOpen(file, "Manager"));
    // Valid for Manager's session only. The loop below logs on again for each user and fetches the
    // current database anew every time.
    Db& db = *db::CurrentDb();
    auto sales = AddUserGroup(db, u8("销售组"));
    ASSERT_TRUE(sales.ok());
    ASSERT_TRUE(test::AddClerk(db, "wang", "code-wang", *sales));
    ASSERT_TRUE(test::AddClerk(db, "li", "code-li", *sales));
    ASSERT_TRUE(test::AddClerk(db, "zhao"));
    ASSERT_TRUE(test::AddClerk(db, "boss"));
    // The visibility belongs to the user and not to his group: li is in the sales group as well
    // but is given nothing, so he sees only his own vouchers while wang sees both.
    ASSERT_TRUE(test::SaveUserAccess(db, "wang", {}, {}, VoucherVisibility::Group));
    ASSERT_TRUE(test::SaveUserAccess(db, "boss", {}, {}, VoucherVisibility::All));

    struct Case {
        const char* user;
        QStringList preparers;  // those whose vouchers he sees
    };
    // Has to name every user of the set, Manager included; a user added to this test must be added
    // here too.
    const QStringList everyone{"Manager", "boss", "li", "wang", "zhao"};
    for (const Case& c : {Case{"wang", {"li", "wang"}}, Case{"li", {"li"}}, Case{"zhao", {"zhao"}},
                          Case{"boss", everyone}}) {
        ASSERT_TRUE(logOnAndOpen(file, c.user)) << c.user;
        // The clause is built for the user of the current session, which is why each case logs on
        // first. The argument is the alias of the table that holds FPreparer, and it must match
        // the v in the query.
        const SqlCondition where = PreparerFilterClause(QStringLiteral("v"));
        // The subquery turns every user into the preparer of one row, so the filter can be tested
        // without writing vouchers.
        auto q = db::CurrentDb()->prepare(QStringLiteral("SELECT v.FPreparer FROM (SELECT FUser AS FPreparer FROM "
                                                         "SysUsers) v WHERE 1 ") +
                                          where.sql);
        ASSERT_TRUE(q.ok()) << c.user;
        q->bindAll(where.params);
        QStringList seen;
        while (q->next().valueOr(false))
            seen << q->getText(0);
        QStringList expected = c.preparers;
        // The query has no ORDER BY, so both lists are sorted the same way before they are
        // compared.
        seen.sort(Qt::CaseInsensitive);
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(seen, expected) << c.user;
    }
}

}  // namespace
}  // namespace qb::admin
