// Not a test of its own: makes the account set a walk of the group and
// consolidation windows on a display uses, in the data and config folders
// QB_WALK_HOME and QB_WALK_CONFIG, the way the program makes it (the
// manager database's Manager creates it and logs on; accounts and items
// come from the chart editor's and the item list's rules).  The sample group
// template is received (organisations 集团总部 and 华东公司), the project
// class is matched item by item, the set is enabled, and two consolidation
// templates lie beside it: a.MSS (companies 01 to 03) and b.MSS (the same
// and 04).  Run by
// hand, with QB_WALK_HOME and QB_WALK_CONFIG set, as
//   qb_exchange_tests --gtest_also_run_disabled_tests --gtest_filter=ExchangeWalkSet.*
#include "basedata/account_maintenance.h"
#include "basedata/class_maintenance.h"
#include "exchange/group/group_matching.h"
#include "tests/exchange/consolidation_fixture.h"
#include "tests/exchange/group_fixture.h"
#include "tests/support/quiet_enabling.h"
#include "tests/support/walk_set.h"

#include <gtest/gtest.h>

namespace qb::exchange {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(ExchangeWalkSet, DISABLED_Make) {
    QString home;
    if (!test::UseWalkFolders(home))
        GTEST_SKIP() << "QB_WALK_HOME and QB_WALK_CONFIG name the folders";
    test::ScriptedUi ui;
    test::ScopedUi scoped(ui);
    Db* opened = test::CreateAndOpenWalkSet(home + u("/walk.AIS"), u("集团演示公司"), ui);
    ASSERT_TRUE(opened);
    Db& db = *opened;
    // The accounts the template names, where the sample chart lacks them.
    auto add = [&](const char* code, const char* name, int group, const char* dc) {
        auto there = basedata::ReadAccount(db, u(code));
        ASSERT_TRUE(there.ok());
        if (*there)
            return;
        basedata::AccountRecord a;
        a.code = u(code);
        a.name = u(name);
        a.group = group;
        a.dc = u(dc);
        auto added = basedata::AddAccount(db, a);
        ASSERT_TRUE(added.ok()) << code << " " << added.error().text.toStdString();
    };
    add("1001", "库存现金", 101, "D");
    add("1002", "银行存款", 101, "D");
    add("1121", "应收票据", 101, "D");
    add("1221", "其他应收款", 101, "D");
    basedata::ClassRecord projects;
    projects.name = u("项目");
    auto cls = basedata::AddClass(db, projects);
    ASSERT_TRUE(cls.ok());
    ASSERT_TRUE(test::AddWalkItems(db, *cls, {{"P01", "一号工程"}, {"P02", "二号工程"}}));

    test::RecordingLog log;
    ui.answer(common::MsgResult::Ok);
    ASSERT_TRUE(group::ReceiveGroupTemplate(db, test::SampleTemplate(),
                                            {u("01"), u("集团总部"), u("01"), u("工业"), true}, log))
        << ui.prompts().join("|").toStdString();
    ASSERT_TRUE(group::SaveClassSelection(db, {{*cls, true}}, {}, nullptr).ok());

    // Enabled, as the consolidation settings ask.
    test::QuietEnabling reporter;
    ASSERT_TRUE(opening::EnableAccountSet(db, reporter)) << reporter.message.toStdString();

    test::WriteTemplate(home + u("/a.MSS"), test::GroupTemplate());
    test::TemplateContents other = test::GroupTemplate();
    other.companies.push_back({"04", "丙公司", false});
    test::WriteTemplate(home + u("/b.MSS"), other);
}

}  // namespace
}  // namespace qb::exchange
