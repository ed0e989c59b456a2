// Not a test of its own: makes the account set a walk of the opening-data
// windows on a display uses, in the data and config folders QB_WALK_HOME and
// QB_WALK_CONFIG, the way the program makes it (the manager database's
// Manager creates it and logs on; accounts and customers come from the chart
// editor's and the item list's rules).  1122 is kept by business number with
// customers, 122101 by business number without items.  Run by hand, with
// QB_WALK_HOME and QB_WALK_CONFIG set, as
//   qb_opening_tests --gtest_also_run_disabled_tests --gtest_filter=OpeningWalkSet.*
#include "basedata/account_maintenance.h"
#include "opening/init_rebuild.h"
#include "tests/support/walk_set.h"

#include <gtest/gtest.h>

namespace qb::opening {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(OpeningWalkSet, DISABLED_Make) {
    QString home;
    if (!test::UseWalkFolders(home))
        GTEST_SKIP() << "QB_WALK_HOME and QB_WALK_CONFIG name the folders";
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    Db* opened = test::CreateAndOpenWalkSet(home + u("/walk.AIS"), u("开账演示公司"), ui);
    ASSERT_TRUE(opened);
    Db& db = *opened;
    ASSERT_TRUE(test::AddWalkItems(db, 1, {{"001", "华光电器"}, {"002", "东方贸易"}}));
    // The sample plan brings no chart: the accounts as the chart editor
    // adds them.
    auto add = [&](const char* code, const char* name, int classId, bool trans) {
        basedata::AccountRecord a;
        a.code = u(code);
        a.name = u(name);
        a.group = 101;
        a.classId = classId;
        a.customer = classId == 1;
        a.trans = trans;
        auto added = basedata::AddAccount(db, a);
        ASSERT_TRUE(added.ok()) << code << " " << added.error().text.toStdString();
    };
    add("1122", "应收账款", 1, true);
    add("1221", "其他应收款", 0, false);
    add("122101", "职工借款", 0, true);
    ASSERT_TRUE(RebuildInitBalances(db));
}

}  // namespace
}  // namespace qb::opening
