/*
 * Gives each admin test a private set of folders, an open manager database, scripted answers in
 * place of dialogs and a session that starts as "Manager". SetUp saves the environment variables
 * and process globals it is about to change, and TearDown writes them back. The helpers then build
 * on that state: sets are copied from the template or created through the program's own code,
 * clerks and access rights are added, and a logon passes the real password check before a set is
 * opened. CreateSetAsManager reads the manager database, so it has to run while that is open.
 */
#include "tests/admin/admin_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/access_manager.h"
#include "admin/account_set.h"
#include "admin/admin_globals.h"
#include "admin/create_account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "common/app_session.h"
#include "db/schema/template.h"
#include "modules/module_list.h"

#include <QDir>
#include <QFile>

namespace qb::test {

void AdminFixture::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    m_oldHome = qgetenv("QUILLBOOK_HOME");
    m_oldConfig = qgetenv("QUILLBOOK_CONFIG");
    QDir(m_dir.path()).mkpath("home");
    QDir(m_dir.path()).mkpath("config");
    // Both variables point into the temporary folder before OpenManagerDb runs, so whatever is
    // looked up through them lies under m_dir.
    qputenv("QUILLBOOK_HOME", (m_dir.path() + "/home/").toUtf8());
    qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/config/").toUtf8());
    m_oldSession = common::CurrentSession;
    m_oldDriftRegime = admin::DriftRegime;
    m_oldAcctRightsOn = admin::AcctRightsOn;
    m_scoped = std::make_unique<ScopedUi>(ui);
    modules::RegisterModules();
    ASSERT_TRUE(admin::OpenManagerDb().ok());
    ASSERT_TRUE(admin::EnsureRegisterLocation());
    common::CurrentSession.userName = QStringLiteral("Manager");
    common::CurrentSession.FbinPID.clear();
    common::CurrentSession.FbinPWD.clear();
    common::CurrentSession.FRole = 0;
    admin::DriftRegime = false;
    admin::AcctRightsOn = false;
    // An opening that asks for a set's password is answered "cancel"
    // unless a test answers it; no dialog waits for a user.
    admin::InstallSetPasswordAsker([](const QString&, const QString&) { return std::optional<QString>(); });
}

void AdminFixture::TearDown() {
    // The account set is let go before the manager database, and the saved session and globals go
    // back last, so nothing done while closing can alter them.
    admin::InstallSetPasswordAsker(nullptr);
    admin::DetachAccountSet();
    admin::CloseManagerDb();
    m_scoped.reset();
    common::CurrentSession = m_oldSession;
    admin::DriftRegime = m_oldDriftRegime;
    admin::AcctRightsOn = m_oldAcctRightsOn;
    qputenv("QUILLBOOK_HOME", m_oldHome);
    qputenv("QUILLBOOK_CONFIG", m_oldConfig);
}

QString AdminFixture::newSet(const QString& name) {
    EXPECT_TRUE(db::EnsureTemplateAccountSet().ok());
    const QString file = path(name);
    // QFile::copy refuses to overwrite, so a set of the same name has to go first.
    QFile::remove(file);
    EXPECT_TRUE(QFile::copy(db::TemplateAccountSetPath(), file));
    // The copy takes over the template's permissions; the owner's write bit is added so that a
    // read-only template still gives a writable set.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
    return file;
}

QString AdminFixture::createSet(const QString& name, int presetChart) {
    const QString file = path(name);
    QFile::remove(file);
    EXPECT_TRUE(CreateSetAsManager(file, TestSetPlan(presetChart)));
    return file;
}

admin::NewAccountSetPlan TestSetPlan(int presetChart) {
    admin::NewAccountSetPlan plan;
    plan.company = QStringLiteral("测试公司");
    plan.presetChart = presetChart;
    plan.baseCyID = QStringLiteral("RMB");
    plan.baseCyName = QStringLiteral("人民币");
    plan.codeLevels = 3;
    // Three levels of 4, 2 and 2 characters, so full codes are 4, 6 or 8 long, such as 1001,
    // 100101 and 10010101.
    plan.levelLengths = {4, 2, 2};
    plan.startYear = 2024;
    plan.startPeriod = 1;
    return plan;
}

bool CreateSetAsManager(const QString& file, const admin::NewAccountSetPlan& plan,
                        const std::vector<admin::PeriodDef>& periods) {
    if (!db::EnsureTemplateAccountSet().ok())
        return false;
    // The session is borrowed: it becomes the verified manager for the creation and is put back
    // whether or not that succeeds. The early returns come before it is changed.
    const common::AppSession saved = common::CurrentSession;
    admin::VerifiedUser manager;
    if (!admin::ReadVerifiedUser(*admin::ManagerDb(), QStringLiteral("Manager"), &manager))
        return false;
    admin::ApplyVerifiedUser(manager);
    // The regime follows the company type, as the wizard's choice gives it.
    const bool drift = admin::FollowsSmallEnterpriseRegime(*admin::ManagerDb(), plan.companyType + 1);
    const bool made = periods.empty() ? admin::CreateAccountSet(file, plan, drift)
                                      : admin::CreateAccountSet(file, plan, drift, periods, {});
    common::CurrentSession = saved;
    return made;
}

bool AddClerk(Db& set, const QString& name, const QString& securityCode, int group) {
    admin::NewUser clerk;
    clerk.name = name;
    clerk.securityCode = securityCode;
    clerk.group = group;
    const auto added = admin::AddUser(set, admin::ManagerDb(), clerk);
    // A failure is both recorded in the test and returned, so a caller may ignore the result
    // without hiding it.
    EXPECT_TRUE(added.ok()) << added.error().text.toStdString();
    return added.ok();
}

bool SaveUserAccess(Db& set, const QString& user, const std::set<admin::AccessTriple>& granted,
                    const std::set<admin::AccessTriple>& denied, std::optional<int> visibility) {
    auto subject = admin::UserSubject(set, user);
    EXPECT_TRUE(subject.ok()) << user.toStdString();
    if (!subject)
        return false;
    const auto saved = admin::SaveAccess(set, *subject, granted, denied, visibility);
    EXPECT_TRUE(saved.ok()) << saved.error().text.toStdString();
    return saved.ok();
}

bool AdminFixture::logOn(const QString& file, const QString& user, const QString& password) {
    admin::LogonAttempts attempts;
    if (attempts.verify(file, user, password) != admin::LogonOutcome::Accepted)
        return false;
    // The session changes only after an accepted logon; a refused one leaves the previous user in
    // place.
    admin::ApplyVerifiedUser(attempts.user());
    return true;
}

bool AdminFixture::logOnAndOpen(const QString& file, const QString& user, const QString& password) {
    return logOn(file, user, password) && admin::OpenAccountSet(file, true);
}

std::unique_ptr<Db> AdminFixture::open(const QString& file) {
    auto db = Db::open(file);
    EXPECT_TRUE(db.ok());
    return db ? std::move(*db) : nullptr;
}

void AdminFixture::execOn(const QString& file, const QString& sql, const Params& params) {
    auto db = open(file);
    // A fatal assertion leaves only this function; the calling test goes on, already marked as
    // failed.
    ASSERT_TRUE(db);
    auto r = db->exec(sql, params);
    ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
}

}  // namespace qb::test
