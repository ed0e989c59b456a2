// The chart's list and editor offscreen, by keyboard as a user adds and
// changes accounts.

#include "basedata/dlgEditAcct.h"
#include "basedata/dlgListAcct.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "tests/basedata/maintenance_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::basedata {
namespace {

using namespace qb::test;

QString u8s(const char* s) {
    return QString::fromUtf8(s);
}

// Chinese text arrives from the input method, committed into the box.
void typeChinese(QWidget* box, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

class AccountWindows : public BaseDataSet {};

TEST_F(AccountWindows, AnAccountIsAddedByKeyboardBelowTheSelectedOne) {
    dlgListAcct list(*db);
    list.setTreeTag("2202");  // 应付账款, a credit account
    WhenShown<dlgEditAcct>([](dlgEditAcct& e) {
        EXPECT_EQ(e.windowTitle(), u8s("新增科目"));
        EXPECT_EQ(e.txtAcctID->text(), "2202");
        QTest::keyClicks(e.txtAcctID, "01");
        EXPECT_EQ(e.txtAcctID->text(), "220201");
        QTest::keyClick(e.txtAcctID, Qt::Key_Tab);
        e.txtAcctID->editingFinished();  // the focus leaves the box
        // The parent's group, fixed, and its direction as a proposal.
        EXPECT_FALSE(e.lstGroup->isEnabled());
        EXPECT_EQ(e.lstGroup->currentData().toInt(), 201);
        EXPECT_TRUE(e.optCredit->isChecked());
        typeChinese(e.txtAcctName, u8s("华东供应商"));
        QTest::keyClicks(e.txtHelperCode, "HDGYS");
        QTest::keyClick(e.txtAcctName, Qt::Key_Return);  // 确定 is the default button
    });
    list.btnAdd()->click();
    EXPECT_EQ(list.selectedNodeTag(), "220201");
    EXPECT_EQ(text("SELECT FAcctName || '/' || FHelperCode || '/' || FDC || '/' || FGroup FROM GLAcct "
                   "WHERE FAcctID = '220201'"),
              u8s("华东供应商/HDGYS/C/201"));
    EXPECT_EQ(text("SELECT FFunctionID || ':' || FStatement FROM GLLog ORDER BY FLogID DESC LIMIT 1"), "D003002:3");
    EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
}

// Tab leads from the code to the name, then on through the boxes in the
// order they stand.
TEST_F(AccountWindows, TabGoesFromTheCodeToTheNameAndOnDown) {
    dlgEditAcct e(*db);
    e.setNew(QString());
    e.show();
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    e.txtAcctID->setFocus();
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, QStringList({"txtAcctName", "txtHelperCode", "lstGroup", "optDebit"}));
}

// The chart list opens showing a screenful of accounts, and at the size
// the user left it the next time.
TEST_F(AccountWindows, TheChartListOpensTallAndKeepsTheUsersSize) {
    {
        dlgListAcct list(*db);
        list.show();
        EXPECT_GE(list.lstAcct()->height(), 20 * list.lstAcct()->fontMetrics().height());
        list.resize(760, 420);
        list.btnCancel()->click();
    }
    dlgListAcct again(*db);
    again.show();
    EXPECT_EQ(again.size(), QSize(760, 420));
}

TEST_F(AccountWindows, ARefusalKeepsTheEditorOpenOnItsBox) {
    WhenShown<dlgEditAcct>([this](dlgEditAcct& e) {
        e.txtAcctID->setText("990101");
        e.txtAcctName->setText(u8s("其他"));
        e.btnOK->click();
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(ui.lastBox().prompt, u8s("上级科目不存在，请先增加上级科目。"));
        e.lstCy->setCurrentIndex(0);
        EXPECT_FALSE(e.chkRateAdj->isEnabled());  // no rate adjustment without a currency
        e.lstCy->setCurrentIndex(1);              // (所有币别)
        EXPECT_TRUE(e.chkRateAdj->isEnabled());
        e.btnCancel->click();
    });
    EXPECT_EQ(EditAccount(nullptr, *db, QString()), QString());
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID = '990101'"), 0);
}

TEST_F(AccountWindows, SeveralClassesAndAChangeOfCodeAsTheUserSeesThem) {
    WhenShown<dlgEditAcct>([](dlgEditAcct& e) {
        e.txtAcctID->setText("122101");
        e.txtAcctID->editingFinished();
        e.txtAcctName->setText(u8s("员工借款"));
        e.lstCls->setCurrentIndex(e.lstCls->count() - 1);  // (多核算项目)
        e.chkDepartment->setChecked(true);
        e.chkEmployee->setChecked(true);
        e.btnOK->click();
    });
    ASSERT_EQ(EditAccount(nullptr, *db, QString()), "122101") << ui.prompts().join("|").toStdString();
    EXPECT_EQ(text("SELECT FMutiCls || FCustomer || FDepartment || FEmployee || coalesce(FClsID, 'null') FROM GLAcct "
                   "WHERE FAcctID = '122101'"),
              "1011null");

    // The change of code asks first; No changes nothing.
    WhenShown<dlgEditAcct>([this](dlgEditAcct& e) {
        EXPECT_EQ(e.windowTitle(), u8s("修改科目"));
        e.txtAcctID->setText("122102");
        ui.answer(common::MsgResult::No);
        EXPECT_FALSE(e.ok());
        EXPECT_TRUE(ui.lastBox().prompt.startsWith(u8s("科目代码将由122101改为122102")));
        ui.answer(common::MsgResult::Yes);
        e.btnOK->click();
    });
    EXPECT_EQ(EditAccount(nullptr, *db, "122101"), "122102");
    EXPECT_EQ(count("SELECT count(*) FROM GLAcct WHERE FAcctID = '122102'"), 1);
}

}  // namespace
}  // namespace qb::basedata
