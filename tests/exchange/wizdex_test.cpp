// The group wizard on the open set, offscreen: receive the template as an
// organisation, then report a period; the messages of the pages.
#include "tests/exchange/group_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/account_set.h"
#include "admin/manager_db.h"
#include "admin/users_groups.h"
#include "common/text_helpers.h"
#include "db/current_db.h"
#include "exchange/group/wizDex.h"
#include "platform/sql/db.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace qb::exchange::group {
namespace {

class GroupWizard : public test::GroupFixture {};

TEST_F(GroupWizard, ReceivesTheTemplateThenReportsOnTheOpenSet) {
    const QString xml = path(QStringLiteral("template.xml"));
    ASSERT_TRUE(test::SampleTemplate().save(xml));
    wizDex w(true);
    // Reporting on the open set needs no file on page 0.
    EXPECT_TRUE(w.txtFile()->isHidden());
    w.optReceive()->click();
    EXPECT_FALSE(w.txtFile()->isHidden());
    w.btnNext()->click();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("模板文件名称不能为空")});
    EXPECT_EQ(w.page(), 0);
    w.txtFile()->setText(path(QStringLiteral("none.xml")));
    w.btnNext()->click();
    EXPECT_EQ(ui.prompts().last(), QStringLiteral("模板文件不存在,必需输入已存在模板文件名!"));
    w.txtFile()->setText(xml);
    w.btnNext()->click();
    ASSERT_EQ(w.page(), 1);
    EXPECT_EQ(w.btnNext()->text(), QStringLiteral("完成"));
    ASSERT_EQ(w.lstOrganisation()->count(), 2);
    EXPECT_EQ(w.lstOrganisation()->itemText(1), QStringLiteral("华东公司"));  // only "FNumber" in the file
    EXPECT_TRUE(w.txtSet()->isHidden());
    w.btnNext()->click();
    EXPECT_EQ(ui.prompts().last(), QStringLiteral(" 组织机构不能为空"));
    w.lstOrganisation()->setCurrentIndex(1);
    EXPECT_EQ(w.txtTrade()->text(), QStringLiteral("工业"));
    w.btnNext()->click();
    ASSERT_EQ(w.page(), 2);
    w.run();
    EXPECT_EQ(w.status()->text(), QStringLiteral("集团应用数据模板已经导入完成")) << ui.prompts().join("|").toStdString();
    EXPECT_EQ(text("SELECT FFwNumber || FFwName FROM Q_RepProfile"), QStringLiteral("0102华东公司"));
    EXPECT_EQ(count("SELECT FIsUseModel FROM Q_Control"), 0);  // from the organisation chosen

    // Back to page 0 and report: the unmatched accounts refuse it.
    w.btnNext()->click();
    ASSERT_EQ(w.page(), 0);
    EXPECT_EQ(w.steps()->count(), 0);
    w.optReport()->click();
    w.btnNext()->click();
    ASSERT_EQ(w.page(), 1);
    EXPECT_EQ(w.year()->value(), 2024);
    EXPECT_EQ(w.period()->value(), 1);
    w.btnNext()->click();
    EXPECT_EQ(ui.prompts().last(), QStringLiteral("必需输入导出XML文件名"));
    w.txtXml()->setText(path(QStringLiteral("out.xml")));
    w.btnNext()->click();
    ASSERT_EQ(w.page(), 2);
    ui.clearRecords();
    w.run();
    EXPECT_TRUE(ui.prompts().value(0).startsWith(QStringLiteral("集团模板与该账套的会计科目:")));
    EXPECT_EQ(w.status()->text(), QStringLiteral("上报集团应用数据导出失败"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.xml"))));

    // Matched: the report is written and the scratch tables go.
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FNumber = FAcctID"));
    w.btnNext()->click();
    w.btnNext()->click();
    w.btnNext()->click();
    ASSERT_EQ(w.page(), 2);
    w.run();
    EXPECT_EQ(w.status()->text(), QStringLiteral("上报集团应用数据已经导出完成")) << ui.prompts().join("|").toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("out.xml"))));
    EXPECT_FALSE(db->tableExists("GLACCT1"));

    // Closing asks; Cancel (the default) keeps the wizard.
    ui.clearRecords();
    w.reject();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("确定要退出集团数据交换向导吗?")});
}

// A user made through the users window's rules, not an administrator.
TEST_F(GroupWizard, OnlyAnAdministratorLeavesTheFirstPage) {
    ASSERT_TRUE(test::AddClerk(*db, QStringLiteral("会计甲"), "1234")) << ui.prompts().join("|").toStdString();
    const QString file = db->path();
    admin::DetachAccountSet();
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("会计甲"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ui.clearRecords();
    wizDex w(true);
    w.btnNext()->click();
    EXPECT_EQ(w.page(), 0);
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_EQ(QString(ui.prompts().at(0)).remove(QStringLiteral("\r\n")),
              QStringLiteral("会计甲：您不是系统管理员。只有系统管理员才能引入模板上报数据。"));
    EXPECT_EQ(ui.beeps(), 1);
}

// The wizard works on the set named on its pages, which it opens: the
// administrator is tested there, after the opening, not in the set open
// when it started.  会计甲 administers the source and is an ordinary user
// of the target; 会计乙 the other way round.
TEST_F(GroupWizard, TheAdministratorIsTestedInTheSetTheWizardWorksOn) {
    ASSERT_TRUE(test::AddClerk(*db, QStringLiteral("会计甲"), "1234", 0));
    ASSERT_TRUE(test::AddClerk(*db, QStringLiteral("会计乙"), "5678"));
    openSet(target);
    ASSERT_TRUE(test::AddClerk(*db, QStringLiteral("会计甲"), "1234"));
    ASSERT_TRUE(test::AddClerk(*db, QStringLiteral("会计乙"), "5678", 0));
    const QString xml = path(QStringLiteral("template.xml"));
    ASSERT_TRUE(test::SampleTemplate().save(xml));
    auto logOnTo = [&](const QString& file, const QString& user) {
        admin::DetachAccountSet();
        ASSERT_TRUE(logOnAndOpen(file, user)) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        ui.clearRecords();
    };
    auto targetTemplateRows = [&] {
        auto b = open(target);
        return b && b->tableExists("Q_RepProfile") ? b->scalar("SELECT count(*) FROM Q_RepProfile")->toInt() : 0;
    };
    const QString refusal = QStringLiteral("会计甲：您不是系统管理员。只有系统管理员才能引入模板上报数据。");

    // Receiving the template into the target: refused once it is open.
    logOnTo(source, QStringLiteral("会计甲"));
    {
        wizDex w(false);
        w.optReceive()->click();
        w.txtFile()->setText(xml);
        w.btnNext()->click();
        ASSERT_EQ(w.page(), 1) << ui.prompts().join("|").toStdString();
        w.txtSet()->setText(target);
        w.lstOrganisation()->setCurrentIndex(1);
        w.btnNext()->click();
        EXPECT_EQ(w.page(), 1);
        EXPECT_EQ(QString(ui.prompts().value(ui.prompts().size() - 1)).remove(QStringLiteral("\r\n")), refusal);
        if (w.page() == 2)
            w.run();
        ui.answer(common::MsgResult::Ok);
        w.reject();
    }
    EXPECT_EQ(targetTemplateRows(), 0);

    // Reporting on the target: refused once it is open.
    logOnTo(source, QStringLiteral("会计甲"));
    {
        wizDex w(false);
        w.optReport()->click();
        w.txtFile()->setText(target);
        w.btnNext()->click();
        EXPECT_EQ(w.page(), 0);
        EXPECT_EQ(QString(ui.prompts().value(ui.prompts().size() - 1)).remove(QStringLiteral("\r\n")), refusal);
        ui.answer(common::MsgResult::Ok);
        w.reject();
    }

    // 会计乙, an ordinary user of the source, administers the target.
    logOnTo(source, QStringLiteral("会计乙"));
    {
        wizDex w(false);
        w.optReceive()->click();
        w.txtFile()->setText(xml);
        w.btnNext()->click();
        ASSERT_EQ(w.page(), 1) << ui.prompts().join("|").toStdString();
        w.txtSet()->setText(target);
        w.lstOrganisation()->setCurrentIndex(1);
        w.btnNext()->click();
        ASSERT_EQ(w.page(), 2) << ui.prompts().join("|").toStdString();
        w.run();
        EXPECT_EQ(w.status()->text(), QStringLiteral("集团应用数据模板已经导入完成")) << ui.prompts().join("|").toStdString();
        ui.answer(common::MsgResult::Ok);
        w.reject();
    }
    EXPECT_EQ(targetTemplateRows(), 1);
}

}  // namespace
}  // namespace qb::exchange::group
