// The voucher journal in the frame: the navigator's 凭证查询 shows the
// filter, 确定 opens the journal with its bar merged into the frame's, the
// frame's Delete follows the delete right, and the menu again only brings
// the open journal forward.

#include "admin/account_set.h"
#include "admin/password.h"
#include "admin/shell_hooks.h"
#include "app/MainFrame.h"
#include "app/MainSwitchNew.h"
#include "app/launcher.h"
#include "app/start_road.h"
#include "common/app_session.h"
#include "common/commands/command_table.h"
#include "common/qt_ui_service.h"
#include "common/ui_service.h"
#include "db/current_db.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "tests/app/frame_fixture.h"
#include "voucher/journal/dlgFindVch.h"
#include "voucher/journal/frmJournal.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_commands.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qb::app {
namespace {

// The tool as the user finds it: every shown tool of the name, the frame's
// own and the merged window's; true when there is one and all are enabled.
bool ToolEnabled(const CommandBar& bar, const QString& name) {
    bool found = false, enabled = true;
    for (const CommandBar* b : {&bar, static_cast<const CommandBar*>(bar.mergedChild())}) {
        if (!b)
            continue;
        for (const QString& band : b->bandNames()) {
            if (!b->toolNames(band).contains(name) || !b->isVisible(band, name))
                continue;
            found = true;
            enabled = enabled && b->isEnabled(band, name);
        }
    }
    return found && enabled;
}

class JournalShell : public test::ShownFrameFixture {
protected:
    void SetUp() override {
        test::AdminFixture::SetUp();
        admin::InitPasswordHashing();
        InstallFrameLauncher();
        voucher::RegisterVoucherCommands();
        showFrameOnNewSet(QStringLiteral("journal.AIS"));
    }
    void TearDown() override {
        voucher::InstallJournalVoucherOpener({});
        closeFrameAndSet();
        test::AdminFixture::TearDown();
    }
    std::int64_t logCount(const QString& id) {
        auto v = db::CurrentDb()->scalar("SELECT COUNT(*) FROM GLLog WHERE FFunctionID = ?", {id});
        return v ? v->toInt() : -1;
    }
    // Runs the command and answers the filter with 确定.
    void openJournal() {
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<voucher::dlgFindVch*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("凭证过滤"));
            d->btnOK->click();
        });
        ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWVchView")));
    }

    // Stores `count` balanced vouchers 记1, 记2, ... of period 1.
    void saveVouchers(int count) {
        Db& db = *db::CurrentDb();
        ASSERT_TRUE(db.exec("INSERT OR REPLACE INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC) VALUES "
                            "('1001', '现金', 1, 1, 'D'), ('1002', '银行存款', 1, 1, 'D')").ok());
        ASSERT_TRUE(db.exec("INSERT OR IGNORE INTO GLVchGroup (FGroup, FOrder) VALUES ('记', 1)").ok());
        for (int n = 1; n <= count; ++n) {
            voucher::VoucherHeader h;
            h.FPeriod = 1;
            h.FGroup = QStringLiteral("记");
            h.FNum = n;
            h.FDate = QDate(db.scalar("SELECT FCurrYear FROM GLPref")->toInt(), 1, 10);
            std::vector<voucher::VoucherEntry> e(2);
            for (int i = 0; i < 2; ++i) {
                e[size_t(i)].FAcctID = i == 0 ? QStringLiteral("1001") : QStringLiteral("1002");
                e[size_t(i)].FCyID = db.scalar("SELECT FBaseCy FROM GLPref")->toText();
                e[size_t(i)].FExchRate = 1;
                (i == 0 ? e[0].FDebit : e[1].FCredit) = Money::units(5);
            }
            voucher::VoucherKey key;
            key.mode = voucher::VoucherMode::New;
            ASSERT_EQ(voucher::SaveVoucher(db, key, h, e), 0) << ui.prompts().join("|").toStdString();
        }
    }
};

TEST_F(JournalShell, TheFilterOpensTheJournalMergedIntoTheFrameAndTheMenuOnlyBringsItForward) {
    openJournal();
    auto* journal = frame->findChild<voucher::frmJournal*>();
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("会计分录序时簿"));
    EXPECT_EQ(journal->tag(), QStringLiteral("VchEntry"));
    EXPECT_NE(frame->bar().tool(QStringLiteral("mnuEdit"), QStringLiteral("CheckAll")), nullptr);
    EXPECT_EQ(logCount(QStringLiteral("F001001")), 2);  // started, succeeded
    // An empty list: nothing to delete, the filter always there.
    EXPECT_FALSE(ToolEnabled(frame->bar(), QStringLiteral("Delete")));
    EXPECT_TRUE(ToolEnabled(frame->bar(), QStringLiteral("Filter")));

    // Again from the menu: brought forward, nothing logged, no filter shown.
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWVchView")));
    EXPECT_EQ(frame->findChildren<voucher::frmJournal*>().size(), 1);
    EXPECT_EQ(logCount(QStringLiteral("F001001")), 2);
}

// Esc in the journal's grid closes the journal, as it closes a book window.
TEST_F(JournalShell, EscapeClosesTheJournal) {
    openJournal();
    auto* journal = frame->findChild<voucher::frmJournal*>();
    ASSERT_TRUE(journal);
    QPointer<voucher::frmJournal> watched = journal;
    journal->grid().setFocus();
    QTest::keyClick(&journal->grid(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull() || !watched->isVisible());
}

TEST_F(JournalShell, TheFramesDeleteFollowsTheDeleteRight) {
    saveVouchers(1);
    Db& db = *db::CurrentDb();
    openJournal();
    auto* journal = frame->findChild<voucher::frmJournal*>();
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->voucherCount(), 1);
    EXPECT_TRUE(ToolEnabled(frame->bar(), QStringLiteral("Delete")));
    ASSERT_TRUE(db.exec("DELETE FROM GLUserAccess WHERE FBinUser = ? AND FObjectTypeID = 0 AND FObjectID = 1 "
                        "AND FAccessMask = 16",
                        {common::CurrentSession.FbinPID})
                    .ok());
    ASSERT_TRUE(journal->runCommand(QStringLiteral("Refresh")));
    EXPECT_FALSE(ToolEnabled(frame->bar(), QStringLiteral("Delete")));
}

// The cancel key belongs to one run.  With the frame's own UI service: an
// Escape that closed a dialog before (it once stayed noted and every later
// list came up with no voucher and no word) leaves 凭证查询 with 全部 listing
// every voucher; an Escape that arrives during the walk stops it, and the
// count says the list is only a part.
TEST_F(JournalShell, OnlyAnEscapeDuringTheWalkStopsItAndAStoppedListSaysSo) {
    saveVouchers(3);
    common::QtUiService real;
    common::InstallUiService(&real);
    {
        QDialog dialog;
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<voucher::dlgFindVch*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->optAll->setChecked(true);
        d->btnOK->click();
    });
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWVchView")));
    auto* journal = frame->findChild<voucher::frmJournal*>();
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->voucherCount(), 3);
    auto* count = journal->findChild<QLabel*>(QStringLiteral("lblVchCount"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("凭证张数：3"));

    // Typed while the walk runs: waiting in the queue when it polls.
    QCoreApplication::postEvent(journal, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    ASSERT_TRUE(journal->runCommand(QStringLiteral("Refresh")));
    EXPECT_EQ(count->text(), QStringLiteral("凭证张数：0") + QString::fromUtf8(voucher::kCancelledListText));
    EXPECT_TRUE(journal->isVisible());  // the Escape was the run's, not the window's

    // And the next refresh lists all again.
    ASSERT_TRUE(journal->runCommand(QStringLiteral("Refresh")));
    EXPECT_EQ(count->text(), QStringLiteral("凭证张数：3"));
    common::InstallUiService(&ui);
}

TEST_F(JournalShell, ACancelledFilterLogsTheCancelAndOpensNothing) {
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<voucher::dlgFindVch*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->btnCancel->click();
    });
    ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWVchView")));
    EXPECT_EQ(frame->findChild<voucher::frmJournal*>(), nullptr);
    auto v = db::CurrentDb()->scalar("SELECT group_concat(FStatement) FROM GLLog WHERE FFunctionID = 'F001001'");
    EXPECT_EQ(v->toText(), QStringLiteral("1,2"));
}

}  // namespace
}  // namespace qb::app
