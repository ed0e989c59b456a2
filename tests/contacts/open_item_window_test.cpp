// The open-item window offscreen in its three modes: a pick with a preset
// business number, the write-off command from its right to its log (filter
// refusals, marking by double click, the check of unequal write-offs when it
// closes), and the opening items edited through dlgInitTrans, with another
// workstation changing a record while the delete question is open.
#include "tests/contacts/contacts_fixture.h"
#include "tests/admin/test_set.h"

#include "admin/access_manager.h"
#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "contacts/openitems/dlgInitTrans.h"
#include "contacts/openitems/dlgListTrans.h"
#include "contacts/openitems/dlgTTDueFilter.h"
#include "contacts/openitems/init_trans_store.h"
#include "contacts/openitems/write_off_command.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace qb::contacts {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Runs `fn` on the modal dialog named `name` as soon as it shows.
void OnModal(const QString& name, std::function<void(QWidget*)> fn, int tries = 200) {
    QTimer::singleShot(20, [name, fn, tries] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == name) {
            fn(w);
            return;
        }
        if (tries > 0)
            OnModal(name, fn, tries - 1);
        else
            ADD_FAILURE() << "no modal " << name.toStdString();
    });
}

class OpenItemWindow : public test::ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        receivableCustomers();
    }
    std::int64_t logs(const char* id, int state) {
        return count("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = ? AND FStatement = ?", {u(id), state});
    }
};

TEST_F(OpenItemWindow, APickPresetsTheBusinessAndReturnsTheCellsOfTheRow) {
    voucher(1, 1, 1, {L("1122", 60, 0, "C9", "002")});
    voucher(1, 2, 2, {L("1122", 100, 0, "AB1", "001")});
    voucher(1, 3, 3, {L("1122", 0, 40, "AB1", "001")});
    post(1);
    dlgListTrans list(*db, *temp);
    list.AcctID = QStringLiteral("1122");
    list.CyID = QStringLiteral("RMB");
    list.ClassID = 1;
    list.TransID = QStringLiteral("ab1");
    list.firstActivation();
    EXPECT_FALSE(list.openingMode());
    EXPECT_TRUE(list.btnOK->isEnabled());
    EXPECT_EQ(list.ldg->rows(), 4);
    EXPECT_EQ(list.ldg->currentRow(), 2);  // the first AB1 line, customer 001 before 002
    EXPECT_FALSE(list.ldg->colHidden(7));
    EXPECT_TRUE(list.ldg->colHidden(8));
    list.ok();
    EXPECT_EQ(list.tag(), "OK");
    EXPECT_EQ((QStringList{list.TransID, list.CustID, list.DeptID, list.EmplID}), (QStringList{"AB1", "001", "", ""}));

    // Nothing listed: OK, Modify and Delete are off; Cancel leaves the tag.
    dlgListTrans empty(*db, *temp);
    empty.AcctID = QStringLiteral("1122");
    empty.CyID = QStringLiteral("USD");
    empty.firstActivation();
    EXPECT_EQ(empty.ldg->rows(), 1);
    EXPECT_FALSE(empty.btnOK->isEnabled());
    EXPECT_FALSE(empty.btnModify->isEnabled());
    EXPECT_FALSE(empty.btnDel->isEnabled());
    empty.cancel();
    EXPECT_TRUE(empty.tag().isEmpty());
}

// F7 from the entry window on a stored voucher being edited: that voucher's
// own lines are not listed, as the window holds them and its save replaces
// them; the balance is that of the other lines.
TEST_F(OpenItemWindow, APickFromAnEditedVoucherLeavesItsOwnLinesOut) {
    voucher(1, 1, 1, {L("1122", 1000, 0, "B1", "001")});
    voucher(1, 2, 2, {L("1122", 0, 400, "B1", "001")});
    post(1);
    voucher::OpenItemKey key;
    key.acctId = QStringLiteral("1122");
    key.classId = 1;
    key.custId = QStringLiteral("001");
    key.objId = QStringLiteral("001");
    key.cyId = QStringLiteral("RMB");
    key.transId = QStringLiteral("B1");
    key.skipPeriod = 1;
    key.skipGroup = u("记");
    key.skipNum = 2;
    QStringList rows;
    OnModal(QStringLiteral("dlgListTrans"), [&](QWidget* l) {
        auto* list = static_cast<dlgListTrans*>(l);
        for (int r = 2; r <= list->ldg->rows(); ++r)
            rows << list->ldg->cellText(r, 6) + QLatin1Char('/') + list->ldg->cellText(r, 14) + QLatin1Char('/') +
                        list->ldg->cellText(r, 16);
        list->ok();
    });
    ASSERT_TRUE(PickBusinessNumber(u("：1122 应收账款"), key));
    EXPECT_EQ(rows.join(QLatin1Char('|')), QStringLiteral("B1/1000.0000/1000.0000"));
    EXPECT_EQ(key.transId, QStringLiteral("B1"));
}

// A write-off by double click that cannot be written is said, and the row
// goes on showing the state the line really has.
TEST_F(OpenItemWindow, AWriteOffThatCannotBeWrittenKeepsTheRowAsItIs) {
    voucher(1, 1, 1, {L("1122", 100, 0, "AB1", "001")});
    post(1);
    dlgListTrans list(*db, *temp);
    list.AcctID = QStringLiteral("1122");
    list.CyID = QStringLiteral("RMB");
    list.setTag(QStringLiteral("CHECK"));
    list.firstActivation();
    ASSERT_TRUE(list.writeOffMode());
    ASSERT_EQ(list.ldg->rows(), 2);
    ASSERT_TRUE(db->exec("CREATE TEMP TRIGGER refuse_due BEFORE UPDATE OF FDue ON GLVch "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .ok());
    list.ldg->setCurrentRow(2);
    ui.clearRecords();
    list.rowDoubleClicked();
    EXPECT_EQ(ui.prompts(), QStringList{u("核销往来业务时发生错误。")});
    EXPECT_FALSE(vchDue(1, 1, 0));
    EXPECT_EQ(list.ldg->cellText(2, 5), QString());
    ASSERT_TRUE(db->exec("DROP TRIGGER refuse_due").ok());
    list.rowDoubleClicked();
    EXPECT_TRUE(vchDue(1, 1, 0));
    EXPECT_EQ(list.ldg->cellText(2, 5), QStringLiteral("*"));
}

// The write-off list opens with its amount columns (the last ones) in view,
// or as wide as the screen lets it be.
TEST_F(OpenItemWindow, TheWriteOffListOpensWithItsAmountsInView) {
    voucher(1, 1, 1, {L("1122", 1234567.89, 0, "T1", "001").quantity(3)});
    post(1);
    dlgListTrans list(*db, *temp);
    list.AcctID = QStringLiteral("1122");
    list.CyID = QStringLiteral("RMB");
    list.ClassID = 1;
    list.setTag(QStringLiteral("CHECK"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QApplication::processEvents();
    ASSERT_EQ(list.ldg->rows(), 2);
    const QRect screen = list.screen()->availableGeometry();
    const int lastRight = list.ldg->cellRect(2, 18).right();  // 单价
    EXPECT_TRUE(lastRight < list.ldg->viewport()->width() || list.frameGeometry().width() >= screen.width())
        << lastRight << " in " << list.ldg->viewport()->width() << ", window " << list.frameGeometry().width()
        << " of " << screen.width();
    EXPECT_LE(list.frameGeometry().width(), screen.width());
    EXPECT_GE(list.frameGeometry().left(), screen.left());
}

TEST_F(OpenItemWindow, WriteOffFromTheRightToTheLog) {
    ASSERT_TRUE(db->exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FTrans) VALUES "
                         "('1199', ?, 1, 0, 'D', 1)",
                         {u("其他往来")})
                    .ok());
    openItemAccount("119901", u("甲公司"));
    voucher(1, 1, 1, {L("1122", 100, 0, "T1", "001")});
    voucher(1, 2, 2, {L("1122", 0, 100, "T1", "001")});
    voucher(1, 3, 3, {L("1122", 0, 30, "T2", "001")});
    post(1);

    // Without (3, 0, 64): the refusal, nothing logged.
    ASSERT_TRUE(test::AddClerk(*db));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk"))) << ui.prompts().join("|").toStdString();
    db = db::CurrentDb();
    ui.clearRecords();
    OpenContactWriteOff();
    ASSERT_EQ(ui.prompts().size(), 1);
    EXPECT_TRUE(ui.prompts().front().startsWith(u("没有权限［"))) << ui.prompts().front().toStdString();
    EXPECT_EQ(logs("F002002", 1), 0);

    // The right granted in the rights manager's code.
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
    db = db::CurrentDb();
    ASSERT_TRUE(test::SaveUserAccess(*db, QStringLiteral("clerk"), {{3, 0, 64}}));
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("clerk")));
    db = db::CurrentDb();
    ui.clearRecords();

    bool listSeen = false;
    QStringList refusals;
    OnModal(QStringLiteral("dlgTTDueFilter"), [&](QWidget* w) {
        auto* d = static_cast<dlgTTDueFilter*>(w);
        QTest::keyClicks(d->txtAcctID, QStringLiteral("1199"));
        d->btnOK->click();  // a parent account
        d->txtAcctID->clear();
        QTest::keyClicks(d->txtAcctID, QStringLiteral("1122"));
        EXPECT_EQ(d->lstCls->currentText(), u("往来单位"));
        d->btnOK->click();  // no item
        refusals = ui.prompts();
        QTest::keyClicks(d->txtObjID, QStringLiteral("001"));
        OnModal(QStringLiteral("dlgListTrans"), [&](QWidget* l) {
            listSeen = true;
            auto* list = static_cast<dlgListTrans*>(l);
            EXPECT_TRUE(list->writeOffMode());
            EXPECT_FALSE(list->btnOK->isVisible());
            EXPECT_TRUE(list->btnCheck->isVisible());
            EXPECT_EQ(list->btnCancel->text(), u("关闭"));
            EXPECT_EQ(list->ldg->rows(), 4);
            // A double click marks the line, a second one restores it.
            list->ldg->setCurrentRow(4);  // T2, credit 30
            list->rowDoubleClicked();
            EXPECT_EQ(list->ldg->cellText(4, 5), "*");
            EXPECT_TRUE(vchDue(1, 3, 0));
            list->rowDoubleClicked();
            EXPECT_EQ(list->ldg->cellText(4, 5), "");
            EXPECT_FALSE(vchDue(1, 3, 0));
            list->rowDoubleClicked();
            // Closing after an unequal write-off asks; No keeps the list.
            ui.clearRecords();
            ui.answer(common::MsgResult::No);
            list->btnCancel->click();
            EXPECT_EQ(ui.prompts(),
                      QStringList{u("往来单位——华光(001) 有不对等核销，可能引起账龄分析表不正确。是否继续？")});
            EXPECT_TRUE(list->isVisible());
            // 自动核销 marks the settled business without a word; a second
            // run finds nothing left and says so.  Yes closes.
            ui.clearRecords();
            list->btnCheck->click();
            EXPECT_TRUE(vchDue(1, 1, 0) && vchDue(1, 2, 0));
            EXPECT_TRUE(ui.prompts().isEmpty()) << ui.prompts().join("|").toStdString();
            list->btnCheck->click();
            EXPECT_EQ(ui.prompts(), QStringList{u("没有可以自动核销的往来业务：各业务编号的余额都不为零，或已经核销。")});
            ui.answer(common::MsgResult::Yes);
            list->btnCancel->click();
            EXPECT_FALSE(list->isVisible());
        });
        d->btnOK->click();
    });
    OpenContactWriteOff();
    EXPECT_TRUE(listSeen);
    EXPECT_EQ(refusals, (QStringList{u("科目“1199”不是最明细科目！"), u("核算项目代码不能为空！")}));
    EXPECT_EQ(logs("F002002", 1), 1);
    EXPECT_EQ(logs("F002002", 3), 1);
}

// The second workstation of the delete test: changes the record's amount
// through the opening editor's store.
class InitTransChanger : public test::AdminFixture {};

TEST_F(InitTransChanger, ChangesTheAmount) {
    const QString file = qEnvironmentVariable("QB_CONTACTS_SET");
    if (file.isEmpty())
        GTEST_SKIP() << "started by OpenItemWindow.OpeningItems... only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
    Db& db = *db::CurrentDb();
    auto list = ListInitTrans(db, QStringLiteral("1122"), QStringLiteral("RMB"));
    ASSERT_TRUE(list.ok() && !list->empty());
    InitTransRecord changed = list->front();
    changed.debit = Money::units(999);
    changed.bal = Money::units(999);
    ASSERT_EQ(SaveInitTrans(db, changed, &list->front()), InitTransSaveOutcome::Saved);
}

// The scripted answers, with something done while a question is open.
class AnsweringUi : public test::ScriptedUi {
public:
    std::function<void()> whileAsked;
    int messageBox(const QString& prompt, int style, const QString& title) override {
        if (whileAsked)
            std::exchange(whileAsked, nullptr)();
        return ScriptedUi::messageBox(prompt, style, title);
    }
};

TEST_F(OpenItemWindow, OpeningItemsAreAddedChangedAndDeletedAsSeen) {
    setPref("FClosed", false);
    dlgListTrans list(*db, *temp);
    list.AcctID = QStringLiteral("1122");
    list.CyID = QStringLiteral("RMB");
    list.firstActivation();
    ASSERT_TRUE(list.openingMode());
    EXPECT_TRUE(list.ldg->colHidden(5));
    EXPECT_FALSE(list.ldg->colHidden(12));
    EXPECT_FALSE(list.btnOK->isVisibleTo(&list));
    EXPECT_TRUE(list.btnAdd->isVisibleTo(&list));
    list.runEditor = [](QDialog& editor) {
        auto& d = static_cast<dlgInitTrans&>(editor);
        d.show();
        d.txtTransID->setText("T7");
        d.txtCustID->setText("001");
        d.txtExp->setText("x");
        QTest::keyClicks(d.txtDebit, "12.5");
        EXPECT_TRUE(d.ok());
    };
    list.addItem();
    EXPECT_EQ(list.tag(), "OK");
    ASSERT_EQ(list.ldg->rows(), 2);
    EXPECT_EQ(list.ldg->cellText(2, 6), "T7");
    EXPECT_EQ(list.ldg->cellText(2, 12), "1");
    EXPECT_EQ(list.ldg->displayText(2, 14), "12.50");

    // Modify hands the row's key to the editor.
    list.ldg->setCurrentRow(2);
    list.runEditor = [](QDialog& editor) {
        auto& d = static_cast<dlgInitTrans&>(editor);
        d.show();
        EXPECT_EQ(d.txtTransID->text(), "T7");
        d.txtDebit->clear();
        QTest::keyClicks(d.txtDebit, "20");
        EXPECT_TRUE(d.ok());
    };
    list.modifyItem();
    EXPECT_EQ(list.TransID, "T7");
    EXPECT_EQ(list.Order, 1);
    EXPECT_EQ(list.ldg->displayText(2, 14), "20.00");

    // Another workstation changes the record while the question is open: the
    // delete is refused; asked again, it goes.
    AnsweringUi asking;
    test::ScopedUi scoped(asking);
    asking.whileAsked = [this] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QB_CONTACTS_SET", file);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InitTransChanger.ChangesTheAmount"});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    };
    asking.answer(common::MsgResult::Yes);
    list.ldg->setCurrentRow(2);
    list.deleteItem();
    EXPECT_EQ(asking.prompts(), (QStringList{u("是否删除该往来业务资料 ？"), u(kInitTransChangedText)}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLTrans"), 1);
    EXPECT_EQ(list.ldg->displayText(2, 14), "999.00");
    asking.answer(common::MsgResult::Yes);
    list.deleteItem();
    EXPECT_EQ(count("SELECT COUNT(*) FROM GLTrans"), 0);
    EXPECT_EQ(list.ldg->rows(), 1);
    EXPECT_FALSE(list.btnModify->isEnabled());
}

}  // namespace
}  // namespace qb::contacts
