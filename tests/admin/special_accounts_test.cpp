// The preset chart viewer and the special-account correction of a new set:
// the checks and their messages, the correction asked only for a proposal
// that would not do (and taken into the new set), the viewer's class nodes,
// and the wizard's 详细资料... button.

#include "tests/admin/lifecycle_fixture.h"

#include "admin/account_set.h"
#include "admin/dlgCorrectSpecAcct.h"
#include "admin/manager_db.h"
#include "admin/wizNewDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace qb::test {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class SpecialAccounts : public LifecycleFixture {
protected:
    // Codes of the enterprise chart (industry 1).
    admin::SpecialAccountLookup enterprise() {
        // Captures the fixture, so the lookup must not outlive the test. A failed query counts as
        // an account that doesn't exist.
        return [this](const QString& code) {
            auto v = m_manager->scalar("SELECT COUNT(*) FROM SysInitAcct WHERE FCoType = 1 AND FAcctID = ?", {code});
            return v && v->toInt() > 0;
        };
    }
    // Codes that pass every check with a first level of four digits. The fifth is empty and still
    // passes, whereas an empty bank account is refused.
    static admin::SpecialAccounts good() { return {"1001", "1002", "1601", "1602", "", "4103"}; }
    static QStringList topNodes(QTreeWidget* tree) {
        QStringList names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->text(0);
        return names;
    }
};

TEST_F(SpecialAccounts, TheFirstFailingAccountIsNamed) {
    struct Case {
        const char* name;
        void (*change)(admin::SpecialAccounts&);
        const char* problem;
        int box;
    };
    // The required first-level length is 4. "10" and "160" fail on length, while "1009" and "4999"
    // have the right length but aren't in the chart. The last case has two faults, a short
    // depreciation code and an empty profit code, and must report the first, with box 3.
    const Case cases[] = {
        {"good", [](admin::SpecialAccounts&) {}, "", 0},
        {"short cash", [](admin::SpecialAccounts& a) { a.cash = "10"; }, "现金科目必须为一级科目", 0},
        {"empty bank", [](admin::SpecialAccounts& a) { a.bank.clear(); }, "必须录入银行存款科目", 1},
        {"unknown cash", [](admin::SpecialAccounts& a) { a.cash = "1009"; }, "现金科目1009不存在", 0},
        {"unknown profit", [](admin::SpecialAccounts& a) { a.earn = "4999"; }, "本年利润科目4999不存在", 4},
        {"impairment anything", [](admin::SpecialAccounts& a) { a.devalue = "x"; }, "", 0},
        {"depreciation first", [](admin::SpecialAccounts& a) { a.depr = "160"; a.earn.clear(); },
         "累计折旧科目必须为一级科目", 3},
    };
    for (const Case& c : cases) {
        // Starts from a fresh copy, so that one case's change doesn't leak into the next.
        admin::SpecialAccounts a = good();
        c.change(a);
        int box = 0;
        EXPECT_EQ(admin::SpecialAccountProblem(a, 4, enterprise(), &box), u(c.problem)) << c.name;
        EXPECT_EQ(box, c.box) << c.name;
    }
    // Without a preset chart every code of the right length will be made.
    admin::SpecialAccounts plain = good();
    plain.cash = "1009";
    // With an empty lookup the existence check is skipped: 1009, refused in the table above,
    // passes here because its length is right.
    EXPECT_EQ(admin::SpecialAccountProblem(plain, 4, {}), QString());
}

TEST_F(SpecialAccounts, DialogRefusesWithTheMessageAndFocusAndTagsOk) {
    admin::dlgCorrectSpecAcct d;
    // The length and the lookup must be set before accept, which checks the codes against them.
    d.m_lAccLen1 = 4;
    d.accountExists = enterprise();
    admin::SpecialAccounts a = good();
    a.bank.clear();
    d.setAccounts(a);
    d.show();
    // Qt reports a focus widget only for the active window, so the dialog is activated before the
    // focus is checked.
    QApplication::setActiveWindow(&d);
    d.accept();
    // Joining the whole list also proves that there was just one prompt.
    EXPECT_EQ(m_scripted.prompts().join('|'), u("必须录入银行存款科目"));
    EXPECT_EQ(QApplication::focusWidget(), d.txtBankAc);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.tag(), QString());
    d.txtBankAc->setText("1002");
    d.accept();
    EXPECT_EQ(d.tag(), "OK");
    EXPECT_EQ(d.accounts().bank, "1002");
    // Rejecting takes back the "OK" of the earlier accept, so a caller reading the tag doesn't
    // mistake a cancelled dialog for a confirmed one.
    d.reject();
    EXPECT_EQ(d.tag(), QString());
}

TEST_F(SpecialAccounts, CreationAsksOnlyForAProposalThatWouldNotDoAndTakesTheAnswer) {
    auto desc = plainPlan();
    desc.presetChart = -1;
    desc.companyType = 0;
    // A first level of four digits fits the preset codes such as 1001, so length is no reason for
    // a question.
    desc.levelLengths = {4, 2, 2};
    auto ctx = context();
    ctx.correctSpecialAccounts = admin::SpecialAccountCorrection(m_manager.get(), 1);
    int dialogs = 0;
    auto answer = [&](const QString& cash) {
        // The dialog is modal and blocks CreateAccountSet, so the answer is queued beforehand and
        // runs in the dialog's own event loop. cash is copied because the parameter may be gone by
        // then; dialogs is counted in the test's variable.
        QTimer::singleShot(0, [&dialogs, cash] {
            auto* d = qobject_cast<admin::dlgCorrectSpecAcct*>(QApplication::activeModalWidget());
            if (!d)
                return;
            ++dialogs;
            d->txtCashAc->setText(cash);
            d->accept();
        });
    };
    // The industry's own accounts pass: no question.
    answer("1001");
    ASSERT_TRUE(admin::CreateAccountSet(path("a.AIS"), desc, ctx));
    // No dialog ran the timer, so it is still pending. It is let go here, finds no modal widget
    // and returns; left over, it could answer the dialog of the second creation.
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 0);

    // A preset without a cash account is corrected by the user.
    ASSERT_TRUE(m_manager->exec("UPDATE SysCoType SET FCashAc = '' WHERE FCoType = 1").ok());
    answer("1001");
    ASSERT_TRUE(admin::CreateAccountSet(path("b.AIS"), desc, ctx));
    EXPECT_EQ(dialogs, 1);
    // The code typed into the dialog must reach the new set's own preferences, not just close the
    // dialog.
    EXPECT_EQ(open(path("b.AIS"))->scalar("SELECT FCashAc FROM GLPref")->toText(), "1001");
}

TEST_F(SpecialAccounts, PresetChartShowsOneNodePerClassFromTheFirst) {
    admin::dlgInitAcct viewer(*m_manager, 1, u("企业会计制度"));
    EXPECT_EQ(viewer.findChild<QLabel*>("lblCoType")->text(), u("企业会计制度"));
    QTreeWidget* tree = viewer.tree();
    const QStringList nodes = topNodes(tree);
    ASSERT_FALSE(nodes.isEmpty());
    EXPECT_EQ(nodes.first(), u("资产"));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    // A node's text is the code, three spaces and then the account name.
    EXPECT_TRUE(tree->topLevelItem(0)->child(0)->text(0).startsWith(u("1001   ")));

    // A chart whose first rows are of class 2: no asset node, nothing
    // selected; a lower class after it stays under the higher node; a class
    // outside the chart's five is not shown.
    for (const char* sql : {"INSERT INTO SysInitAcct (FCoType, FAcctID, FAcctName, FGroup, FDC) VALUES (99, 'A1', '借款', 201, 'C')",
                            "INSERT INTO SysInitAcct (FCoType, FAcctID, FAcctName, FGroup, FDC) VALUES (99, 'B1', '现金', 101, 'D')",
                            "INSERT INTO SysInitAcct (FCoType, FAcctID, FAcctName, FGroup, FDC) VALUES (99, 'C1', '备查', 700, 'D')"})
        ASSERT_TRUE(m_manager->exec(u(sql)).ok()) << sql;
    // FGroup 201 opens the 负债 node, 101 is of a lower class and goes under that same node, and 700
    // is dropped. That leaves one top node with two children, B1 being the second.
    admin::dlgInitAcct odd(*m_manager, 99, u("其他"));
    EXPECT_EQ(topNodes(odd.tree()).join(','), u("负债"));
    EXPECT_EQ(odd.tree()->currentItem(), nullptr);
    ASSERT_EQ(odd.tree()->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(odd.tree()->topLevelItem(0)->child(1)->text(0), u("B1   现金"));
}

TEST_F(SpecialAccounts, WizardButtonShowsTheChosenIndustrysChart) {
    // The wizard works on the shared manager database, which is opened here in addition to the
    // fixture's m_manager and closed at the end.
    ASSERT_TRUE(admin::OpenManagerDb(db::ManagerDatabasePath()).ok());
    admin::wizNewDb wiz(path("w.AIS"));
    ASSERT_GT(wiz.lstCoType()->count(), 0);
    wiz.lstCoType()->setCurrentRow(0);
    EXPECT_TRUE(wiz.btnAcctDetail()->isEnabled());
    QString shown;
    // click() returns only after the modal chart window has closed, so the closing timer is queued
    // first and shown is filled by the time it is compared.
    QTimer::singleShot(0, [&shown] {
        auto* d = qobject_cast<admin::dlgInitAcct*>(QApplication::activeModalWidget());
        if (!d)
            return;
        // The comparison turns into 1 or 0, so "/1" at the end means that the chart had at least
        // one class node.
        shown = d->windowTitle() + '/' + QString::number(d->tree()->topLevelItemCount() > 0);
        d->reject();
    });
    wiz.btnAcctDetail()->click();
    EXPECT_EQ(shown, u("预设科目表/1"));
    wiz.optNoPreset()->setChecked(true);
    EXPECT_FALSE(wiz.btnAcctDetail()->isEnabled());
    admin::CloseManagerDb();
}

// A double click on an industry shows that industry's chart, as 详细资料...
// does; with "不建立预设科目表" ticked the list takes no click.
TEST_F(SpecialAccounts, WizardDoubleClickShowsTheClickedIndustrysChart) {
    ASSERT_TRUE(admin::OpenManagerDb(db::ManagerDatabasePath()).ok());
    admin::wizNewDb wiz(path("w.AIS"));
    wiz.show();
    QListWidget* list = wiz.lstCoType();
    ASSERT_GT(list->count(), 1);
    // The industry list is on a later page: two steps forward with the company name filled in
    // between. It must be visible before item positions are used for mouse clicks.
    wiz.btnNext()->click();
    wiz.txtCompany()->setText(u("测试公司"));
    wiz.btnNext()->click();
    ASSERT_TRUE(list->isVisible());
    QStringList shown;
    auto answer = [&shown] {
        QTimer::singleShot(0, [&shown] {
            auto* d = qobject_cast<admin::dlgInitAcct*>(QApplication::activeModalWidget());
            if (!d)
                return;
            shown << d->findChild<QLabel*>("lblCoType")->text() + '/' +
                         QString::number(d->tree()->topLevelItemCount() > 0);
            d->reject();
        });
    };
    // The second row is used so that a chart fixed to the first industry would fail the test.
    const QListWidgetItem* second = list->item(1);
    const QPoint at = list->visualItemRect(second).center();
    answer();
    // An item view takes mouse events on its viewport, and visualItemRect gives the position in
    // the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // One entry for the click and the double click together, so the chart was opened once.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], second->text().trimmed() + "/1");

    wiz.optNoPreset()->setChecked(true);
    // The timer is queued although no window is expected: if one did open, it would be closed and
    // counted as a second entry instead of blocking the test. processEvents then runs the timer
    // while shown still exists.
    answer();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(shown.size(), 1);
    admin::CloseManagerDb();
}

}  // namespace
}  // namespace qb::test
