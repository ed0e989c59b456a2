#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/password.h"
#include "admin/users_groups.h"
#include "common/app_session.h"
#include "common/ui_service.h"
#include <QFile>
#include "db/current_db.h"
#include "db/glpref.h"
#include "tests/admin/admin_fixture.h"

namespace qb::admin {
namespace {

using test::AdminFixture;
namespace MsgResult = common::MsgResult;

QStringList logRows(Db& db) {
    QStringList rows;
    auto q = db.prepare("SELECT FFunctionID, FStatement FROM GLLog ORDER BY FLogID");
    while (q && q->next().valueOr(false))
        rows << q->getText(0) + ":" + QString::number(q->getInt(1));
    return rows;
}

TEST_F(AdminFixture, TemplateSetUpgradesOnFirstOpeningAndFillsTheSession) {
    const QString file = newSet();
    ASSERT_TRUE(OpenAccountSet(file, true));
    ASSERT_TRUE(IsAccountSetOpen());
    EXPECT_EQ(CurrentAccountSetPath(), file);
    // The template has no rights row for the user yet: the opening says so
    // and goes on.
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.prompts().join("|").contains(QString::fromUtf8("中没有发现您的授权信息")));

    Db& db = *db::CurrentDb();
    EXPECT_EQ(logRows(db), (QStringList{"A002:1", "A002:3"}));
    EXPECT_EQ(db.scalar("SELECT LastAppWriterID FROM GLPref")->toInt(), 20060418);
    EXPECT_EQ(db.scalar("SELECT FDBName FROM GLPref")->toText(), "Plume");

    const common::AppSession& s = common::CurrentSession;
    EXPECT_EQ(s.codeLevels, 3);
    EXPECT_EQ(s.codeLengths[0], 3);
    EXPECT_EQ(s.codeLengths[1], 5);
    EXPECT_EQ(s.codeLengths[2], 7);
    EXPECT_EQ(s.baseCurrency, "RMB");
    EXPECT_EQ(s.depreciationOn, -1);
    EXPECT_EQ(s.userNumber, 0);
    EXPECT_FALSE(AcctRightsOn);

    // The second opening needs no upgrade and asks nothing.
    ui.clearRecords();
    ASSERT_TRUE(OpenAccountSet(file, true));
    EXPECT_EQ(logRows(*db::CurrentDb()).size(), 4);
}

struct RefusalCase {
    const char* name;
    const char* setup;     // SQL run on the file before opening
    const char* message;   // a part of the one message shown
    bool logsFailure;      // "A002" state 4 in the refused file
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class OpenRefusal : public AdminFixture, public testing::WithParamInterface<RefusalCase> {};

TEST_P(OpenRefusal, RefusesWithItsMessageAndOpensNothing) {
    const RefusalCase& c = GetParam();
    const QString file = newSet();
    execOn(file, QString::fromUtf8(c.setup));
    EXPECT_FALSE(OpenAccountSet(file, true));
    EXPECT_FALSE(IsAccountSetOpen());
    ASSERT_EQ(ui.boxes().size(), 1u) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(ui.lastBox().prompt.contains(QString::fromUtf8(c.message)))
        << ui.lastBox().prompt.toStdString();
    auto db = open(file);
    EXPECT_EQ(logRows(*db), c.logsFailure ? QStringList{"A002:4"} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Checks, OpenRefusal,
    testing::Values(
        RefusalCase{"newer_format", "UPDATE GLPref SET FDbVersion = 1281",
                    "的账套文件。请使用较新版本的Quillbook财务软件。", true},
        RefusalCase{"older_format", "UPDATE GLPref SET FDbVersion = 1279, FDBName = 'Plume'", "的账套文件，请进行账套升级!", false},
        // The kinds and layouts below are what sets of other programs or
        // damaged files carry; no save of this program writes them.
        RefusalCase{"other_kind", "UPDATE GLPref SET FDBName = 'Heron'", "不能用Quillbook财务软件打开!", false},
        RefusalCase{"levels_not_growing", "UPDATE GLPref SET FAcLevels = 4, fAcLen1 = 4, FAcLen2 = 6, "
                                          "FAcLen3 = 6, FAcLen4 = 8",
                    "”不是一个Quillbook财务软件账套文件，或者账套文件存在错误。", false},
        RefusalCase{"code_too_long", "UPDATE GLPref SET FAcLevels = 1, fAcLen1 = 16",
                    "账套文件存在错误。", false},
        RefusalCase{"user_unknown", "CREATE TABLE SysUsers (FUser TEXT(16) PRIMARY KEY, FbinPWD TEXT(128), "
                                    "FCashFlow SMALLINT, FbinPID BLOB, FRole SMALLINT)",
                    "您当前的用户账号没有被账套文件", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminFixture, PasswordMustMatchTheDigestOfTheLogon) {
    const QString file = newSet();
    ASSERT_TRUE(OpenAccountSet(file, true));  // creates SysUsers, upgrades
    DetachAccountSet();
    const QByteArray digest = HashPassword("secret");
    execOn(file, "UPDATE SysUsers SET FbinPWD = ? WHERE FUser = 'Manager'", {digest});

    // No digest held: only the empty password would do.
    ui.clearRecords();
    EXPECT_FALSE(OpenAccountSet(file, true));
    EXPECT_EQ(ui.lastBox().prompt, QString::fromUtf8("当前准备用来打开账套的密码错误或没有通过指定账套的身份检测。"));

    // The digest the logon verified against this row opens it.
    common::CurrentSession.FbinPWD = digest;
    EXPECT_TRUE(OpenAccountSet(file, true));
}

TEST_F(AdminFixture, OldFormat1024IsRaisedAndKestrelBecomesPlume) {
    const QString file = newSet();
    execOn(file, "UPDATE GLPref SET FDbVersion = 1024");
    execOn(file, "UPDATE GLPref SET FDBName = 'Kestrel'");
    ASSERT_TRUE(OpenAccountSet(file, true));
    EXPECT_EQ(db::GetPref(0).toInt(), 1280);
    auto db = open(file);
    EXPECT_EQ(db->scalar("SELECT FDBName FROM GLPref")->toText(), "Plume");
}

TEST_F(AdminFixture, RefusedUpgradeLeavesTheOpenSetAsItWas) {
    const QString first = newSet("first.AIS");
    ASSERT_TRUE(OpenAccountSet(first, true));
    const QString second = newSet("second.AIS");
    execOn(second, "ALTER TABLE GLPref ADD COLUMN LastAppWriterID INTEGER");
    execOn(second, "UPDATE GLPref SET LastAppWriterID = 20000101");
    ui.clearRecords();
    ui.answer({MsgResult::Ok, MsgResult::No});  // the missing rights row, then the upgrade
    EXPECT_FALSE(OpenAccountSet(second, true));
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(QString::fromUtf8("系统将对正在打开的账套进行升级")));
    EXPECT_TRUE(IsAccountSetOpen());
    EXPECT_EQ(CurrentAccountSetPath(), first);
}

TEST_F(AdminFixture, DamagedFileAsksForRepairAndReportsAFailedOne) {
    const QString file = path("broken.AIS");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    ui.answer(MsgResult::Yes);
    EXPECT_FALSE(OpenAccountSet(file, true));
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_TRUE(ui.boxes()[0].prompt.endsWith(QString::fromUtf8("是否对账套文件进行修复？")));
    EXPECT_EQ(ui.boxes()[1].prompt, QString::fromUtf8("修复账套失败，无法打开指定的账套文件。"));
}

}  // namespace
}  // namespace qb::admin

namespace qb::admin {
namespace {

// The logon after a restart proposes the set last worked in and its user,
// also when that set was made and opened through the logon's New (which
// marks no last user): closing the set marks its user.
TEST_F(AdminFixture, TheNextLogonProposesTheSetClosedLast) {
    InitPasswordHashing();
    const QString sample = createSet(QStringLiteral("sample.AIS"));
    const QString made = createSet(QStringLiteral("made.AIS"));
    ASSERT_TRUE(logOnAndOpen(sample, QStringLiteral("Manager")));
    NewUser clerk;
    clerk.name = QStringLiteral("clerk");
    clerk.securityCode = QStringLiteral("12345");
    clerk.group = 1;
    clerk.lastDb = sample;
    ASSERT_TRUE(AddUser(*db::CurrentDb(), ManagerDb(), clerk));
    CloseCurrentAccountSet(true, true);
    ASSERT_TRUE(logOnAndOpen(sample, QStringLiteral("clerk")));
    CloseCurrentAccountSet(true, true);

    // The New road: the manager database's administrator, no logon mark.
    VerifiedUser manager;
    ASSERT_TRUE(ReadVerifiedUser(*ManagerDb(), QStringLiteral("Manager"), &manager));
    ApplyVerifiedUser(manager);
    ASSERT_TRUE(OpenAccountSet(made, true));
    CloseCurrentAccountSet(true, true);

    QString user, set;
    ASSERT_TRUE(LastLogon(&user, &set));
    EXPECT_EQ(user, QStringLiteral("Manager"));
    EXPECT_EQ(set, made);
    EXPECT_EQ(ManagerDb()->scalar(QStringLiteral("SELECT count(*) FROM SysUsers WHERE FLastUser = 1"))->toInt(), 1);
}

}  // namespace
}  // namespace qb::admin
