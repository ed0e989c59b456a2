#pragma once
// The start every module's walk-set maker shares (the disabled "tests" that
// make an account set for a walk of the windows on a display): the data
// and config folders from QB_WALK_HOME and QB_WALK_CONFIG, then a set made
// the way the program makes it (the manager database's Manager creates it
// from the sample plan, logs on and opens it).  Header only: it needs the
// admin module, which this folder's library does not link.

#include "admin/account_set.h"
#include "admin/logon.h"
#include "admin/manager_db.h"
#include "admin/sample_set.h"
#include "basedata/item_maintenance.h"
#include "db/current_db.h"
#include "db/schema/template.h"
#include "modules/module_list.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QString>
#include <initializer_list>
#include <utility>
#include <gtest/gtest.h>

namespace qb::test {

// Makes the two folders and sets them as the program's; false (nothing
// done) when either variable is missing.
inline bool UseWalkFolders(QString& home) {
    home = qEnvironmentVariable("QB_WALK_HOME");
    const QString config = qEnvironmentVariable("QB_WALK_CONFIG");
    if (home.isEmpty() || config.isEmpty())
        return false;
    QDir().mkpath(home);
    QDir().mkpath(config);
    qputenv("QUILLBOOK_HOME", (home + "/").toUtf8());
    qputenv("QUILLBOOK_CONFIG", (config + "/").toUtf8());
    return true;
}

// The set `file` of `company` made by the Manager from the sample plan of
// 2024, the Manager logged on and the set open; nullptr after a failure
// (added to the test).
inline Db* CreateAndOpenWalkSet(const QString& file, const QString& company, const ScriptedUi& ui) {
    modules::RegisterModules();
    if (!admin::OpenManagerDb().ok() || !admin::EnsureRegisterLocation() || !db::EnsureTemplateAccountSet().ok()) {
        ADD_FAILURE() << "the manager database or the template could not be made";
        return nullptr;
    }
    admin::NewAccountSetPlan plan = admin::SampleAccountSetPlan(2024);
    plan.company = company;
    if (!admin::CreateAccountSetAsManager(*admin::ManagerDb(), file, plan).ok()) {
        ADD_FAILURE() << "no set made: " << ui.prompts().join("|").toStdString();
        return nullptr;
    }
    admin::VerifiedUser manager;
    if (!admin::ReadVerifiedUser(*admin::ManagerDb(), QStringLiteral("Manager"), &manager)) {
        ADD_FAILURE() << "no Manager";
        return nullptr;
    }
    admin::ApplyVerifiedUser(manager);
    if (!admin::OpenAccountSet(file, false)) {
        ADD_FAILURE() << "the set did not open: " << ui.prompts().join("|").toStdString();
        return nullptr;
    }
    return db::CurrentDb();
}

// Items of class `classId` (customers, departments, ...) by code and name,
// added through the item list's rules; false after a refusal (added to the
// test).
inline bool AddWalkItems(Db& db, int classId, std::initializer_list<std::pair<const char*, const char*>> items) {
    for (const auto& [code, name] : items) {
        basedata::ItemRecord r;
        r.classId = classId;
        r.code = QString::fromUtf8(code);
        r.name = QString::fromUtf8(name);
        auto added = basedata::AddItem(db, r);
        if (!added.ok()) {
            ADD_FAILURE() << code << " " << added.error().text.toStdString();
            return false;
        }
    }
    return true;
}

}  // namespace qb::test
