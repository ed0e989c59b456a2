// The preparer and the checker are two people.  On a set made by the
// wizard's rules with its chart, the administrator adds the users through
// the users window and sets, in its rights manager, whose vouchers each may
// see; each then logs on for real and works through the frame's commands.
#include "admin/account_set.h"
#include "admin/dlgAccessManager.h"
#include "admin/dlgNewUser.h"
#include "admin/dlgLogon.h"
#include "admin/dlgUsers.h"
#include "admin/logon.h"
#include "admin/password.h"
#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/launcher.h"
#include "app/start_road.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/app/frame_fixture.h"
#include "voucher/frmVoucher.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_commands.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

namespace MsgResult = common::MsgResult;
using admin::VoucherVisibility::All;
using admin::VoucherVisibility::Group;
using admin::VoucherVisibility::Own;

class SecondUser : public test::ShownFrameFixture {
protected:
    void SetUp() override {
        test::AdminFixture::SetUp();
        admin::InitPasswordHashing();
        InstallFrameLauncher();
        voucher::RegisterVoucherCommands();
        showFrameOnNewSet(QStringLiteral("two.AIS"), -1);
    }
    void TearDown() override {
        admin::SetNewUserAnswerer({});
        closeFrameAndSet();
        test::AdminFixture::TearDown();
    }

    // Through the users window: 新增... into group `group`, then 授权... with
    // the view right, the check right when asked, and the visibility (-1
    // leaves the new user's own).
    void addUser(const QString& name, int group, bool checker, int visibility) {
        admin::dlgUsers users;
        users.show();
        admin::SetNewUserAnswerer([&](admin::dlgNewUser& d) {
            d.txtUserName()->insert(name);  // as an input method types it
            QTest::keyClicks(d.txtPID(), "secret");
            d.lstUserGroup()->setCurrentIndex(group);
            QTest::mouseClick(d.btnOK(), Qt::LeftButton);
        });
        QTest::mouseClick(users.btnAddUser(), Qt::LeftButton);
        ASSERT_EQ(users.lstUsers()->currentItem()->text(0), name) << ui.prompts().join("|").toStdString();
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<admin::dlgAccessManager*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            shown = true;
            // A new user sees his own vouchers only.
            EXPECT_EQ(d->cboVchLevel()->currentIndex(), Own);
            EXPECT_EQ(d->cboVchLevel()->currentText(), QStringLiteral("本用户制作的凭证"));
            d->itemOf({0, 1, 2})->setCheckState(0, Qt::Checked);
            if (checker)
                d->itemOf({0, 1, 32})->setCheckState(0, Qt::Checked);
            if (visibility >= 0)
                d->cboVchLevel()->setCurrentIndex(visibility);
            QTest::keyClick(d, Qt::Key_Return);  // 确定 is the default button
            EXPECT_FALSE(d->isVisible());
        });
        QTest::mouseClick(users.btnUserAssign(), Qt::LeftButton);
        EXPECT_TRUE(shown);
    }

    // A balanced payment voucher (付) of period 1 prepared by the logged-on user.
    void saveVoucher(int amount) {
        Db& db = *db::CurrentDb();
        voucher::VoucherHeader h;
        h.FPeriod = 1;
        h.FGroup = QStringLiteral("付");
        h.FDate = QDate(2024, 1, 10);
        auto number = voucher::ProposeVoucherNumber(db, 1, h.FGroup);  // as the entry window proposes it
        ASSERT_TRUE(number.ok());
        h.FNum = *number;
        std::vector<voucher::VoucherEntry> e(2);
        for (int i = 0; i < 2; ++i) {
            e[size_t(i)].FExp = QStringLiteral("付费用");
            e[size_t(i)].FAcctID = i == 0 ? QStringLiteral("6602") : QStringLiteral("1001");
            e[size_t(i)].FCyID = QStringLiteral("RMB");
            e[size_t(i)].FExchRate = 1;
        }
        e[0].FDebit = Money::units(amount);
        e[1].FCredit = Money::units(amount);
        voucher::VoucherKey key;
        key.mode = voucher::VoucherMode::New;
        ASSERT_EQ(voucher::SaveVoucher(db, key, h, e), 0) << ui.prompts().join("|").toStdString();
    }

    // 凭证查询 (or 成批审核) through the frame, the filter answered with 全部
    // (every voucher) or 未过账 and 未审核 (what is left to check); the
    // journal it opens.
    voucher::frmJournal* openJournal(const char* command, bool all) {
        // The journal of the last user goes first: the menu would only bring
        // it forward.
        for (QMdiSubWindow* sub : frame->findChildren<QMdiSubWindow*>())
            if (sub->findChild<voucher::frmJournal*>())
                sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frame->findChild<voucher::frmJournal*>(), nullptr);
        QTimer::singleShot(0, [all] {
            auto* d = qobject_cast<voucher::dlgFindVch*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            if (all) {
                d->optAll->setChecked(true);
                d->optCAll->setChecked(true);
            } else {
                d->optUnPosted->setChecked(true);
                d->optUnChecked->setChecked(true);
            }
            d->btnOK->click();
        });
        EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QString::fromLatin1(command)));
        return frame->findChild<voucher::frmJournal*>();
    }

    // 更换操作员 as its dialog leaves it: the user verified on the open set,
    // then the change, which closes the windows of the last one.
    void changeOperator(const QString& user) {
        admin::LogonAttempts attempts;
        ASSERT_EQ(attempts.verify(file, user, QString()), admin::LogonOutcome::Accepted) << user.toStdString();
        ASSERT_TRUE(admin::ApplyOperatorChange(attempts.user())) << ui.prompts().join("|").toStdString();
        ASSERT_EQ(common::CurrentSession.userName, user);
    }

    std::int64_t count(const QString& sql, const Params& params = {}) {
        auto v = db::CurrentDb()->scalar(sql, params);
        return v ? v->toInt() : -1;
    }
};

TEST_F(SecondUser, ACheckerWhoSeesAllChecksTheManagersVouchersOneByOneAndInBatch) {
    addUser(QStringLiteral("李审核"), 1, true, All);
    addUser(QStringLiteral("王制单"), 1, false, -1);
    addUser(QStringLiteral("张组长"), 1, false, Group);
    for (int amount : {100, 200, 300})
        saveVoucher(amount);
    changeOperator(QStringLiteral("王制单"));
    saveVoucher(50);

    // Who sees what in 凭证查询 with 全部: all, the group's (王制单 is in
    // 张组长's group, Manager is not), his own.
    struct View {
        const char* user;
        int vouchers;
    };
    for (const View& v : {View{"李审核", 4}, View{"张组长", 1}, View{"王制单", 1}}) {
        changeOperator(QString::fromUtf8(v.user));
        auto* journal = openJournal("mnuWVchView", true);
        ASSERT_TRUE(journal) << v.user;
        EXPECT_EQ(journal->voucherCount(), v.vouchers) << v.user;
    }

    // 李审核 checks Manager's 付1 in the entry window opened from the list.
    changeOperator(QStringLiteral("李审核"));
    ui.clearRecords();
    auto* journal = openJournal("mnuWVchAuditingBatch", false);
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->voucherCount(), 4);
    bool entryShown = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<voucher::frmVoucher*>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        entryShown = true;
        w->runTool(QStringLiteral("Check"));
        w->close();
    });
    ASSERT_TRUE(journal->runCommand(QStringLiteral("Check")));
    EXPECT_TRUE(entryShown);
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FNum = 1 AND FChecker = ?", {QStringLiteral("李审核")}), 2)
        << ui.prompts().join("|").toStdString();

    // Then the rest in one batch.
    journal = openJournal("mnuWVchAuditingBatch", false);
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->voucherCount(), 3);
    ui.answer(MsgResult::Yes);
    ASSERT_TRUE(journal->runCommand(QStringLiteral("CheckAll")));
    EXPECT_EQ(count("SELECT count(*) FROM GLVch WHERE FChecker = ?", {QStringLiteral("李审核")}), 8)
        << ui.prompts().join("|").toStdString();

}

// The administrator is limited by a level he is given, as anybody; without
// one he sees every voucher.
TEST_F(SecondUser, AnAdministratorWithoutALevelSeesAllAndWithOneIsLimited) {
    addUser(QStringLiteral("王制单"), 1, false, -1);
    changeOperator(QStringLiteral("王制单"));
    saveVoucher(50);
    changeOperator(QStringLiteral("Manager"));
    auto* journal = openJournal("mnuWVchView", true);
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->voucherCount(), 1);

    admin::dlgUsers users;
    users.SelectUserNode(QStringLiteral("Manager"));
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<admin::dlgAccessManager*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->cboVchLevel()->currentIndex(), All);
        d->cboVchLevel()->setCurrentIndex(Own);
        QTest::mouseClick(d->btnOK(), Qt::LeftButton);
    });
    QTest::mouseClick(users.btnUserAssign(), Qt::LeftButton);
    journal = openJournal("mnuWVchView", true);
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->voucherCount(), 0);
}

}  // namespace
}  // namespace qb::app
