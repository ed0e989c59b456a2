// Every dialog and form of the account-set administration and of the shell
// takes the program's standard keys: F11 opens the calculator and F1 the
// window's help page (or says there is none), whatever control has the
// focus.

#include "admin/access_manager.h"
#include "admin/dlgAccessManager.h"
#include "admin/dlgAisManager.h"
#include "admin/dlgBackup.h"
#include "admin/dlgChangePwd.h"
#include "admin/dlgCompact.h"
#include "admin/dlgCorrectSpecAcct.h"
#include "admin/dlgLocateQVM.h"
#include "admin/dlgLogon.h"
#include "admin/dlgNewUser.h"
#include "admin/dlgPeriodDef.h"
#include "admin/dlgRepairDB.h"
#include "admin/dlgUsers.h"
#include "admin/frmNoAcctRight.h"
#include "admin/frmOperationLog.h"
#include "admin/manager_db.h"
#include "admin/rights_print.h"
#include "admin/wizNewDb.h"
#include "app/MainSwitchNew.h"
#include "app/dlgDiary.h"
#include "app/options/dlgAdvance.h"
#include "app/options/dlgOptions.h"
#include "app/options/dlgSysOptions.h"
#include "common/form_helpers.h"
#include "common/os_services.h"
#include "db/current_db.h"
#include "tests/admin/admin_fixture.h"
#include "tests/support/standard_keys.h"

#include <QApplication>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace qb::app {
namespace {

// Opens an account set as a logged-on user, builds the windows side by side on the heap, and
// passes the whole list to one shared check that returns those where a standard key did nothing.
// Logon has to come first, because several constructors take the open set's database or the
// manager database by reference.
class StandardKeys : public test::AdminFixture {};

TEST_F(StandardKeys, F11OpensTheCalculatorAndF1TheHelpInEveryAdministrationAndShellWindow) {
    const QString file = createSet(QStringLiteral("keys.AIS"), -1);
    // Must stop the test on failure, since the next line dereferences the current database; the
    // prompts raised so far are printed to show where the logon stopped.
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager"))) << ui.prompts().join("|").toStdString();
    Db& db = *db::CurrentDb();
    // Checked here because dlgInitAcct below is given the dereferenced pointer.
    ASSERT_NE(admin::ManagerDb(), nullptr);

    std::vector<std::unique_ptr<QWidget>> windows;
    // Takes ownership of the raw pointer, so windows already built are also freed when a later
    // ASSERT returns early.
    auto add = [&windows](QWidget* w) { windows.emplace_back(w); };
    add(new dlgAbout);
    add(new dlgDiary);
    add(new dlgAdvance);
    add(new dlgOptions(db));
    add(new dlgSysOptions);
    add(new MainSwitchNew);
    // The result holds a subject only when ok, so it is tested before dlgAccessManager receives
    // its value.
    auto group = admin::GroupSubject(db, 1);
    ASSERT_TRUE(group.ok());
    add(new admin::dlgAccessManager(db, *group, false));
    add(new admin::dlgAisManager);
    add(new admin::dlgBackup);
    add(new admin::dlgChangePwd);
    add(new admin::dlgCompact);
    add(new admin::dlgRepairDB);
    add(new admin::dlgCorrectSpecAcct);
    add(new admin::dlgInitAcct(*admin::ManagerDb(), 1, QStringLiteral("企业会计制度")));
    add(new admin::dlgLocateQVM);
    add(new admin::dlgLogon);
    add(new admin::dlgNewUser(db, admin::dlgNewUser::Mode::AddUser, QString(), 0));
    add(new admin::dlgPeriodDef);
    add(new admin::dlgUsers);
    add(new admin::frmNoAcctRight);
    add(new admin::frmPrintRight(db));
    add(new admin::frmShowLog(db));
    add(new admin::wizNewDb(path(QStringLiteral("new.AIS"))));

    EXPECT_EQ(test::WindowsWithoutStandardKeys(windows, ui), QStringList());
    // Destroys the windows while the database that some of them were built on is still open.
    windows.clear();
}

}  // namespace
}  // namespace qb::app
