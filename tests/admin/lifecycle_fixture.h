/*
 * Gives each test a temporary folder, points the two QUILLBOOK variables into it and opens the
 * databases there. SetUp saves the old variables and the shared session before changing them, and
 * TearDown puts them back, because both belong to the whole process. Tests build sets from
 * plainPlan() and context(), then check the result through connections of their own from open().
 * ManagerDbFixture adds the program-wide manager database and period list on top, and undoes its
 * part before the base part.
 */
#pragma once
// A data folder of its own with the manager database, an empty register at a
// valid location and the template account set; a logged-on creator.

#include "admin/account_register.h"
#include "admin/account_set.h"
#include "admin/create_account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/period_definition.h"
#include "common/app_session.h"
#include "db/schema/template.h"
#include "modules/module_list.h"
#include "platform/sql/db.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb::test {

class LifecycleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_oldHome = qgetenv("QUILLBOOK_HOME");
        m_oldConfig = qgetenv("QUILLBOOK_CONFIG");
        qputenv("QUILLBOOK_HOME", (m_dir.path() + "/data/").toUtf8());
        qputenv("QUILLBOOK_CONFIG", (m_dir.path() + "/config/").toUtf8());
        QDir().mkpath(m_dir.path() + "/data");
        QDir().mkpath(m_dir.path() + "/config");
        auto manager = admin::OpenManagerDatabase();
        ASSERT_TRUE(manager.ok()) << manager.error().text.toStdString();
        m_manager = std::move(*manager);
        m_registerPath = m_dir.path() + "/data/VxAisMng.QVM";
        // The register has to exist before its path is stored in the manager database as the valid
        // location.
        ASSERT_TRUE(admin::EnsureRegisterFile(m_registerPath).ok());
        ASSERT_TRUE(admin::SetManagerDbLocation(*m_manager, m_registerPath).ok());
        modules::RegisterModules();
        ASSERT_TRUE(db::EnsureTemplateAccountSet().ok());
        // Saved before the next lines overwrite the global session; TearDown copies it back.
        m_savedSession = common::CurrentSession;
        // The creator is the manager database's "Manager", with his identity.
        common::CurrentSession.userName = "Manager";
        // Read from SysUsers, so m_manager must already be open.
        common::CurrentSession.FbinPID = managerIdentity();
        common::CurrentSession.FbinPWD.clear();
        // No opening waits for a typed password.
        admin::InstallSetPasswordAsker([](const QString&, const QString&) { return std::optional<QString>(); });
        m_ui = std::make_unique<ScopedUi>(m_scripted);
    }
    // The databases and the scripted UI are let go before the session and the variables are
    // restored.
    void TearDown() override {
        admin::InstallSetPasswordAsker(nullptr);
        m_ui.reset();
        m_manager.reset();
        common::CurrentSession = m_savedSession;
        qputenv("QUILLBOOK_HOME", m_oldHome);
        qputenv("QUILLBOOK_CONFIG", m_oldConfig);
    }

    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    // ctx.manager is a raw pointer to the fixture's database, so a context must not be used after
    // TearDown resets m_manager.
    admin::CreationContext context() {
        admin::CreationContext ctx;
        ctx.manager = m_manager.get();
        ctx.templatePath = db::TemplateAccountSetPath();
        ctx.userName = "Manager";
        ctx.userId = managerIdentity();
        return ctx;
    }

    // A failed query is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the result is then an empty array.
    QByteArray managerIdentity() {
        auto id = m_manager->scalar("SELECT FbinPID FROM SysUsers WHERE FUser = 'Manager'");
        EXPECT_TRUE(id.ok());
        return id ? id->toBlob() : QByteArray();
    }

    // codeLevels and levelLengths go together: three levels, with the three lengths 3, 2 and 2.
    static admin::NewAccountSetPlan plainPlan() {
        admin::NewAccountSetPlan s;
        s.company = "测试公司";
        s.companyType = 0;
        s.presetChart = 0;
        s.baseCyID = "RMB";
        s.baseCyName = "人民币";
        s.codeLevels = 3;
        s.levelLengths = {3, 2, 2};
        s.startYear = 2024;
        s.startPeriod = 1;
        return s;
    }

    std::unique_ptr<Db> open(const QString& file) {
        auto opened = Db::open(file);
        EXPECT_TRUE(opened.ok()) << file.toStdString();
        return opened ? std::move(*opened) : nullptr;
    }

    // Counts through a fresh connection, closed on return, so the number comes from the register
    // file and not from what a window shows.
    int registerRows() {
        auto reg = open(m_registerPath);
        return int(reg->scalar("SELECT count(*) FROM SysAisMngr")->toInt());
    }

    // Declared first and so destroyed last: the folder is removed after the members below it are
    // gone.
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
    std::unique_ptr<Db> m_manager;
    QString m_registerPath;
    common::AppSession m_savedSession;
    ScriptedUi m_scripted;
    // Refers to m_scripted, so it stays declared after it.
    std::unique_ptr<ScopedUi> m_ui;
};

// The same with the program's manager database open, as the windows use it,
// and no periods defined; the set opened and the manager database are
// closed at the end.
class ManagerDbFixture : public LifecycleFixture {
protected:
    void SetUp() override {
        LifecycleFixture::SetUp();
        ASSERT_TRUE(admin::OpenManagerDb(db::ManagerDatabasePath()).ok());
        // The list is global; periods left by an earlier test would otherwise be seen here.
        admin::DefinedPeriods.clear();
    }
    void TearDown() override {
        admin::DetachAccountSet();
        admin::CloseManagerDb();
        admin::DefinedPeriods.clear();
        LifecycleFixture::TearDown();
    }
};

}  // namespace qb::test
