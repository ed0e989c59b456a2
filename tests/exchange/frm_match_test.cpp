// Matching accounts and items to a group organisation, offscreen: the rows
// shown, the ticks saved in one transaction, the class selection.
#include "tests/exchange/group_fixture.h"

#include "admin/account_set.h"
#include "basedata/class_maintenance.h"
#include "common/commands/command_table.h"
#include "db/current_db.h"
#include "exchange/exchange_commands.h"
#include "exchange/group/frmMatch.h"
#include "tests/admin/test_set.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace qb::exchange::group {
namespace {

// Starts each test with a received group template, a customer account and two item classes in use:
// customers (class 1) with C01, and a new project class with P01. The windows are built directly
// on db and driven through their widgets, while ui records the prompts and supplies the answers.
class MatchWindows : public test::GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        addAccount(QStringLiteral("112201"), QStringLiteral("客户往来"), 1);
        addItem(1, QStringLiteral("C01"), QStringLiteral("客户甲"));
        basedata::ClassRecord projects;
        projects.name = QStringLiteral("项目");
        auto added = basedata::AddClass(*db, projects);
        ASSERT_TRUE(added);
        // The number of the new class is assigned by AddClass, so tests take it from here instead
        // of assuming one.
        projectClass = *added;
        addItem(projectClass, QStringLiteral("P01"), QStringLiteral("项目一"));
        // The template is received after 112201 has been added, so the receipt meets the chart the
        // tests work with.
        ASSERT_TRUE(receive(test::SampleTemplate()));
        ui.clearRecords();
    }
    // The rows of a grid as "code|能否匹配" (accounts) or "class|code".
    static int rowOf(QTableWidget* grid, const QString& code, int column = 2) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, column)->text() == code)
                return r;
        // Tests also use -1 as the proof that a row has left the list. The code is in column 2 of
        // the account grid and column 3 of the item grid; in the class grid column 2 holds the
        // class number.
        return -1;
    }
    // Sets the tick of each row, not just the listed ones, so the saved selection is exactly the
    // given list: {1} also unticks a project class selected before.
    void selectClasses(std::initializer_list<int> ticked) {
        frmSelectCls w(*db);
        for (int r = 0; r < w.grid()->rowCount(); ++r) {
            const int cls = w.grid()->item(r, 2)->text().toInt();
            w.grid()->item(r, 0)->setCheckState(std::find(ticked.begin(), ticked.end(), cls) != ticked.end()
                                                    ? Qt::Checked
                                                    : Qt::Unchecked);
        }
        w.save();
    }
    int projectClass = 0;
};

// While class 1 is selected, 112201 shows 否 in the column that tells whether it can be matched,
// because its customers are matched instead. A tick set from code is taken back, and the user
// cannot set one. Cash, which carries no items, still shows 能.
TEST_F(MatchWindows, AnAccountWithCustomersIsMatchedThroughItsItemsWhileClassOneIsSelected) {
    selectClasses({1});
    EXPECT_EQ(ui.prompts().last(), QStringLiteral("1记录保存成功!"));
    frmMatch w(*db);
    w.lstOrganisation()->setCurrentIndex(1);  // 华东公司
    const int row = rowOf(w.accountGrid(), QStringLiteral("112201"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(w.accountGrid()->item(row, 5)->text(), QStringLiteral("否"));
    w.accountGrid()->item(row, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(w.accountGrid()->item(row, 0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(w.accountGrid()->item(row, 0)->flags() & Qt::ItemIsUserCheckable);
    const int cash = rowOf(w.accountGrid(), QStringLiteral("1001"));
    EXPECT_EQ(w.accountGrid()->item(cash, 5)->text(), QStringLiteral("能"));
}

TEST_F(MatchWindows, TicksSaveTheOrganisationAndLeaveTheList) {
    frmMatch w(*db);
    w.lstOrganisation()->setCurrentIndex(1);
    const int cash = rowOf(w.accountGrid(), QStringLiteral("1001"));
    ASSERT_GE(cash, 0);
    // The count is taken before the save so that the list can be shown to lose exactly one row
    // afterwards.
    const int rows = w.accountGrid()->rowCount();
    w.accountGrid()->item(cash, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(w.modified());
    ui.clearRecords();
    w.btnSave()->click();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("1记录保存成功!")});
    // In SQL a null on either side of || makes the whole text null, so this one comparison proves
    // that both the number and the name were stored.
    EXPECT_EQ(text("SELECT TqFwNumber || TqAcctName FROM GLAcct WHERE FAcctID = '1001'"), QStringLiteral("0102华东公司"));
    // The connection's scratch copy of the chart must follow the saved match, not just the
    // permanent table.
    EXPECT_EQ(text("SELECT TqFwNumber FROM temp.GLACCT1 WHERE FAcctID = '1001'"), QStringLiteral("0102"));
    EXPECT_EQ(w.accountGrid()->rowCount(), rows - 1);
    EXPECT_EQ(rowOf(w.accountGrid(), QStringLiteral("1001")), -1);

    // With matched ones shown, unticking removes the match.
    w.chkAccountsMatched()->setChecked(true);
    const int again = rowOf(w.accountGrid(), QStringLiteral("1001"));
    ASSERT_GE(again, 0);
    EXPECT_EQ(w.accountGrid()->item(again, 0)->checkState(), Qt::Checked);
    w.accountGrid()->item(again, 0)->setCheckState(Qt::Unchecked);
    ui.clearRecords();
    w.btnSave()->click();
    // Nothing is ticked any more, so the prompt says no record was chosen; the save has
    // nevertheless cleared the stored organisation, as the next check shows.
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("您没有选定要保存的记录,或者没有匹配的核算项目记录!")});
    EXPECT_EQ(text("SELECT TqFwNumber FROM GLAcct WHERE FAcctID = '1001'"), QStringLiteral("<null>"));
}

// Two rows are ticked and the database refuses the account of the second. Neither the permanent
// table nor the scratch copy may keep a match, and the tick stays so that the user can save again.
TEST_F(MatchWindows, AFailureAtTheSecondRowSavesNone) {
    frmMatch w(*db);
    w.lstOrganisation()->setCurrentIndex(0);
    ASSERT_GE(w.accountGrid()->rowCount(), 2);
    const int first = 0, second = 1;
    w.accountGrid()->item(first, 0)->setCheckState(Qt::Checked);
    w.accountGrid()->item(second, 0)->setCheckState(Qt::Checked);
    // The trigger aborts the update of one account, whose code is read from the grid, so the test
    // does not depend on which account is listed second. Being temporary, it belongs to this
    // connection and is not stored in the set.
    ASSERT_TRUE(db->execScript("CREATE TEMP TRIGGER refuse_second BEFORE UPDATE OF TqFwNumber ON main.GLAcct "
                               "WHEN NEW.FAcctID = '" + w.accountGrid()->item(second, 2)->text() +
                               "' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    ui.clearRecords();
    w.btnSave()->click();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("保存失败!")});
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE TqFwNumber IS NOT NULL"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM temp.GLACCT1 WHERE TqFwNumber IS NOT NULL"), 0);
    EXPECT_EQ(w.accountGrid()->item(first, 0)->checkState(), Qt::Checked);  // still there to save again
}

// Goes through the life of a class selection: an item of the project class is matched, then the
// class is unselected, first with the question cancelled and then with it confirmed. Last comes
// ticking a class that already has matched items.
TEST_F(MatchWindows, ItemsOfSelectedClassesAndUnselectingAClassWithMatches) {
    selectClasses({projectClass});
    frmMatch w(*db);
    w.lstOrganisation()->setCurrentIndex(1);
    w.pages()->setCurrentIndex(1);
    ASSERT_EQ(w.lstClass()->count(), 2);  // 所有类别 and the project class
    const int p = rowOf(w.itemGrid(), QStringLiteral("P01"), 3);
    ASSERT_GE(p, 0);
    w.itemGrid()->item(p, 0)->setCheckState(Qt::Checked);
    ui.clearRecords();
    w.btnSave()->click();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("1记录保存成功!")});
    EXPECT_EQ(text("SELECT TqFwNumber || TqObjName FROM GLObj WHERE FObjID = 'P01'"), QStringLiteral("0102华东公司"));

    // Unselecting the class asks; Cancel keeps it selected, no summary.
    frmSelectCls s(*db);
    // The class number in column 2 is compared as text, hence the conversion.
    const int row = rowOf(s.grid(), QString::number(projectClass));
    ASSERT_GE(row, 0);
    EXPECT_EQ(s.grid()->item(row, 0)->checkState(), Qt::Checked);
    s.grid()->item(row, 0)->setCheckState(Qt::Unchecked);
    ui.clearRecords();
    // No answer has been queued, so the question counts as cancelled; the tick returns in the grid
    // and the stored selection is untouched.
    s.save();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("类别%1已有核算项目匹配,是否清空?").arg(projectClass)});
    EXPECT_EQ(s.grid()->item(row, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(count("SELECT TqSelect <> 0 FROM GLCls WHERE FClsID = ?", {projectClass}), 1);
    // OK clears the items' organisation and the selection.
    s.grid()->item(row, 0)->setCheckState(Qt::Unchecked);
    // The answer has to be queued before save, because the question is asked and answered inside
    // that call.
    ui.answer(common::MsgResult::Ok);
    ui.clearRecords();
    s.save();
    EXPECT_EQ(count("SELECT count(*) FROM GLObj WHERE TqFwNumber IS NOT NULL"), 0);
    // Comparing with 0 inside the query reduces the flag to 1 or 0, so the test does not rely on
    // the value stored for a selected class.
    EXPECT_EQ(count("SELECT TqSelect <> 0 FROM GLCls WHERE FClsID = ?", {projectClass}), 0);
    // Ticking a class whose items are matched tells it must be cleared.
    ASSERT_TRUE(db->exec("UPDATE GLObj SET TqFwNumber = '01', TqObjName = 'x' WHERE FObjID = 'C01'"));
    // C01 was given its organisation directly in the table, while class 1 is not selected. The
    // message is expected from the tick itself, since no save follows.
    ui.clearRecords();
    s.grid()->item(rowOf(s.grid(), "1"), 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("该类别已有核算项目匹配,必须清空.")});
}

// Save writes the page shown, filled for the organisation chosen now; the
// other page keeps what it showed when it was left (another organisation's
// matches, or ticks the user declined to save) and writes none of it.
TEST_F(MatchWindows, SaveWritesOnlyThePageShown) {
    // A second project is needed because P01 goes to 集团总部 and is then no longer offered for 华东公司.
    addItem(projectClass, QStringLiteral("P02"), QStringLiteral("项目二"));
    selectClasses({projectClass});
    frmMatch w(*db);
    // The project P01 matched to 集团总部 on the items page, shown ticked.
    w.lstOrganisation()->setCurrentIndex(0);
    w.pages()->setCurrentIndex(1);
    int p = rowOf(w.itemGrid(), QStringLiteral("P01"), 3);
    ASSERT_GE(p, 0);
    w.itemGrid()->item(p, 0)->setCheckState(Qt::Checked);
    w.btnSave()->click();
    // Showing matched items brings P01 back with its tick. The items page therefore holds a ticked
    // row of 集团总部 while the accounts page is saved for 华东公司.
    w.chkItemsMatched()->setChecked(true);
    p = rowOf(w.itemGrid(), QStringLiteral("P01"), 3);
    ASSERT_GE(p, 0);
    EXPECT_EQ(w.itemGrid()->item(p, 0)->checkState(), Qt::Checked);

    // Accounts page, 华东公司: one account ticked and saved.
    w.pages()->setCurrentIndex(0);
    w.lstOrganisation()->setCurrentIndex(1);
    const int cash = rowOf(w.accountGrid(), QStringLiteral("1001"));
    ASSERT_GE(cash, 0);
    w.accountGrid()->item(cash, 0)->setCheckState(Qt::Checked);
    ui.clearRecords();
    w.btnSave()->click();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("1记录保存成功!")});
    EXPECT_EQ(text("SELECT TqFwNumber || TqAcctName FROM GLAcct WHERE FAcctID = '1001'"), QStringLiteral("0102华东公司"));
    // Had the save also written the hidden page, P01 would now read 0102华东公司.
    EXPECT_EQ(text("SELECT TqFwNumber || TqObjName FROM GLObj WHERE FObjID = 'P01'"), QStringLiteral("01集团总部"));

    // A tick declined when leaving the page is not saved with the other page.
    const int bills = rowOf(w.accountGrid(), QStringLiteral("1121"));
    ASSERT_GE(bills, 0);
    w.accountGrid()->item(bills, 0)->setCheckState(Qt::Checked);
    ui.clearRecords();
    // The page change below asks its question before it returns, so the answer must be waiting.
    ui.answer(common::MsgResult::No);
    w.pages()->setCurrentIndex(1);
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("匹配数据已修改，是否保存？")});
    EXPECT_EQ(rowOf(w.itemGrid(), QStringLiteral("P01"), 3), -1);  // matched to another organisation
    p = rowOf(w.itemGrid(), QStringLiteral("P02"), 3);
    ASSERT_GE(p, 0);
    w.itemGrid()->item(p, 0)->setCheckState(Qt::Checked);
    ui.clearRecords();
    w.btnSave()->click();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("1记录保存成功!")});
    EXPECT_EQ(text("SELECT TqFwNumber || TqObjName FROM GLObj WHERE FObjID = 'P02'"), QStringLiteral("0102华东公司"));
    // The declined tick on 1121 is still unsaved, although the same button has just saved the
    // other page. The next two checks show that the earlier matches of 1001 and P01 were not
    // disturbed.
    EXPECT_EQ(text("SELECT TqFwNumber FROM GLAcct WHERE FAcctID = '1121'"), QStringLiteral("<null>"));
    EXPECT_EQ(text("SELECT TqFwNumber FROM GLAcct WHERE FAcctID = '1001'"), QStringLiteral("0102"));
    EXPECT_EQ(text("SELECT TqFwNumber FROM GLObj WHERE FObjID = 'P01'"), QStringLiteral("01"));

    // Yes to the question saves the page being left, not the one entered.
    w.itemGrid()->item(p, 0)->setCheckState(Qt::Unchecked);
    // Ticking the row off and on ends where it began, but it marks the page as modified, so
    // leaving it asks the question. Row p is still valid because matched items are being shown.
    w.itemGrid()->item(p, 0)->setCheckState(Qt::Checked);
    ui.clearRecords();
    ui.answer(common::MsgResult::Yes);
    w.pages()->setCurrentIndex(0);
    // Just the first prompt is compared, since answering Yes starts a save that may add its own
    // message. value(0) gives an empty string when there was no prompt, so the check fails without
    // reading past the list.
    EXPECT_EQ(ui.prompts().value(0), QStringLiteral("匹配数据已修改，是否保存？"));
    EXPECT_EQ(text("SELECT TqFwNumber FROM GLObj WHERE FObjID = 'P02'"), QStringLiteral("0102"));
    EXPECT_EQ(text("SELECT TqFwNumber FROM GLAcct WHERE FAcctID = '1121'"), QStringLiteral("<null>"));
}

// The target set has not received a template. Each of the two commands must answer with its own
// message, and the list compared below also fixes their order.
TEST_F(MatchWindows, WithoutATemplateTheMatchingIsRefused) {
    openSet(target);
    OpenOrganisationMatching();
    OpenAccountMatching();
    EXPECT_EQ(ui.prompts(), (QStringList{QStringLiteral("无集团模板，不能进行集团组织机构匹配！"),
                                         QStringLiteral("无集团应用模板，不能进行集团科目匹配！")}));
}

TEST_F(MatchWindows, AccountsMatchedToAGroupAccountByHand) {
    // Of the five accounts in the sample template, 1121 is not a detail account, which leaves four
    // to choose from.
    frmMatchAcct w(*db);
    // Detail template accounts only, by number; the class narrows them.
    ASSERT_EQ(w.lstGroupAccount()->count(), 4);  // 1001, 1002, 1002.01, 1999
    // Class 201 holds a single account of the sample, 1999, so index 0 is certain to be that one.
    w.lstGroupClass()->setCurrentIndex(w.lstGroupClass()->findText("201"));
    ASSERT_EQ(w.lstGroupAccount()->count(), 1);
    w.lstGroupAccount()->setCurrentIndex(0);  // 1999 集团往来
    const int row = rowOf(w.grid(), QStringLiteral("112201"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(rowOf(w.grid(), QStringLiteral("1001")), -1);  // matched by the receipt
    // 1121 exists in the template too, but not as a detail account, so the receipt left it
    // unmatched and it is listed here.
    const int other = rowOf(w.grid(), QStringLiteral("1121"));
    w.grid()->item(row, 0)->setCheckState(Qt::Checked);
    w.grid()->item(other, 0)->setCheckState(Qt::Checked);
    ui.clearRecords();
    w.btnSave()->click();
    EXPECT_EQ(ui.prompts(), QStringList{QStringLiteral("2记录保存成功!")});
    // Several accounts may report under one group account.
    EXPECT_EQ(text("SELECT group_concat(FAcctID, ',') FROM (SELECT FAcctID FROM GLAcct WHERE FNumber = '1999' "
                   "AND FAcctID <> '1999' ORDER BY FAcctID)"),
              QStringLiteral("1121,112201"));
    // A matched account leaves the list, as it does in the organisation window.
    EXPECT_EQ(rowOf(w.grid(), QStringLiteral("112201")), -1);
}

// The navigator's two matching commands decide the group report's
// organisations and accounts as the wizard's matching does: they ask what
// the wizard asks, an administrator of the set.  会计甲 is an ordinary user
// made through the users window's rules; the manager opens both windows.
TEST_F(MatchWindows, TheNavigatorsMatchingAsksForAnAdministratorAsTheWizardDoes) {
    RegisterExchangeCommands();  // as the program's command table does
    ASSERT_TRUE(test::AddClerk(*db, QStringLiteral("会计甲"), "1234")) << ui.prompts().join("|").toStdString();
    // The path is copied now because the set is detached in the loop below, after which the old db
    // pointer must not be used.
    const QString file = db->path();
    // Closes whatever window a command opens, noting its name.
    QStringList opened;
    // A command that opens a modal window does not return until the window closes. The timer still
    // fires in the window's own event loop, notes its name and rejects it; without this the test
    // would hang.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened << w->objectName();
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        }
    });
    closer.start(20);
    // The ordinary user comes first and the administrator second, each after a fresh logon to the
    // same set. The same two commands are refused for one and open their windows for the other.
    for (const QString& user : {QStringLiteral("会计甲"), QStringLiteral("Manager")}) {
        SCOPED_TRACE(user.toStdString());
        admin::DetachAccountSet();
        ASSERT_TRUE(logOnAndOpen(file, user)) << ui.prompts().join("|").toStdString();
        db = db::CurrentDb();
        for (const char* command : {"MatchFw", "MatchAcct"}) {
            SCOPED_TRACE(command);
            ui.clearRecords();
            opened.clear();
            ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("MAIN"), QString::fromLatin1(command)));
            if (user == QStringLiteral("Manager")) {
                EXPECT_EQ(opened, QStringList{QString::fromLatin1(command) == QStringLiteral("MatchFw")
                                                  ? QStringLiteral("frmMatch")
                                                  : QStringLiteral("frmMatchAcct")});
                EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
            } else {
                EXPECT_TRUE(opened.isEmpty()) << opened.join("|").toStdString();
                // This has to be an ASSERT, because at(0) below is not valid on an empty list.
                ASSERT_EQ(ui.prompts().size(), 1);
                // The message is compared without its line breaks, so that its wording counts and
                // not its layout.
                EXPECT_EQ(QString(ui.prompts().at(0)).remove(QStringLiteral("\r\n")),
                          QStringLiteral("会计甲：您不是系统管理员。只有系统管理员才能引入模板上报数据。"));
            }
        }
    }
}

}  // namespace
}  // namespace qb::exchange::group
