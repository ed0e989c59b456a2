// The enabling dialog offscreen with scripted answers: no backup, the run
// with its log entries, an interruption, the profit-and-loss question.
#include "tests/voucher/store_fixture.h"

#include "admin/dlgBackup.h"
#include "basedata/account_maintenance.h"
#include "basedata/item_maintenance.h"
#include "basedata/stock_locations.h"
#include "common/commands/command_table.h"
#include "opening/dlgCloseInit.h"
#include "opening/init_cell_store.h"
#include "opening/init_inventory_cells.h"
#include "opening/init_item_balance.h"
#include "opening/init_page.h"
#include "period/dlgPosting.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace qb::opening {
namespace {

namespace MsgResult = common::MsgResult;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

class CloseInitDialog : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql : {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('*', '*')",
                                "DELETE FROM GLInitBal", "DELETE FROM GLLog", "UPDATE GLPref SET FClosed = 0"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
        ASSERT_TRUE(RebuildInitBalances(*db));
    }
    QString logStates() {
        QStringList states;
        auto q = db->prepare("SELECT FStatement FROM GLLog WHERE FFunctionID = 'E004001' ORDER BY rowid");
        EXPECT_TRUE(q.ok());
        if (q)
            (void)q->forEach([&] { states << q->getText(0); });
        return states.join(',');
    }
    bool enabled() { return db->scalar("SELECT FClosed FROM GLPref")->toBool(); }
    QPushButton* button(QWidget& d, const char* name) { return d.findChild<QPushButton*>(QString::fromLatin1(name)); }
};

TEST_F(CloseInitDialog, CommandIsRegistered) {
    period::RegisterPeriodCommands();
    const common::NavigatorCommand* c = common::FindNavigatorCommand(QStringLiteral("mnuWCloseInit"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->caption, u("启用账套"));
}

TEST_F(CloseInitDialog, NoBackupLeavesTheDialogReadyAndTheSetAsItWas) {
    dlgCloseInit d(*db);
    int asked = 0;
    d.backup = [&] { return ++asked, false; };
    d.show();
    QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d.state(), 1);
    EXPECT_TRUE(button(d, "btnOK")->isVisible());
    EXPECT_EQ(logStates(), QString());
    EXPECT_FALSE(enabled());
}

// The dialog's own backup step: the backup dialog offers 取消, and a
// cancelled backup leaves the dialog ready.  On success the text names the
// daily work without a break in the word.
TEST_F(CloseInitDialog, TheBackupMayBeCancelledAndTheSuccessTextReadsWhole) {
    dlgCloseInit d(*db);
    bool cancelShown = false;
    const auto previous = admin::SetBackupDialogAnswerer([&](admin::dlgBackup& backup) {
        cancelShown = backup.btnCancel()->isVisible();
        QTest::mouseClick(backup.btnCancel(), Qt::LeftButton);
    });
    d.show();
    QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    admin::SetBackupDialogAnswerer(previous);
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(d.state(), 1);
    EXPECT_TRUE(button(d, "btnOK")->isVisible());
    EXPECT_FALSE(enabled());

    d.backup = [] { return true; };
    QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    ASSERT_TRUE(enabled());
    const QString text = d.findChild<QLabel*>(QStringLiteral("lblContinue"))->text();
    EXPECT_TRUE(text.contains(u("在此账套上执行日常操作了。"))) << text.toStdString();
}

TEST_F(CloseInitDialog, PeriodOneEnablesWithoutTheProfitAndLossQuestion) {
    dlgCloseInit d(*db);
    d.backup = [] { return true; };
    d.show();
    QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(d.tag(), QStringLiteral("OK")) << d.findChild<QLabel*>("lblContinue")->text().toStdString();
    EXPECT_EQ(d.state(), 2);
    EXPECT_EQ(button(d, "btnCancel")->text(), u("完成"));
    EXPECT_EQ(logStates(), QStringLiteral("1,3"));
    EXPECT_TRUE(enabled());
    for (const QString& p : ui.prompts())
        EXPECT_FALSE(p.startsWith(u("损益类科目的本年实际发生额("))) << p.toStdString();
    // 完成 closes it.
    QTest::mouseClick(button(d, "btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(CloseInitDialog, InterruptionAnsweredYesLogsCancelAndEnablesNothing) {
    dlgCloseInit d(*db);
    d.backup = [] { return true; };
    d.show();
    ui.answer(MsgResult::Yes);
    // The cancel is pressed while the run lets events through.
    QTimer::singleShot(0, &d, [&] { QTest::mouseClick(button(d, "btnCancel"), Qt::LeftButton); });
    QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    EXPECT_TRUE(ui.prompts().contains(u("是否中断启用新账套？"))) << ui.prompts().join('|').toStdString();
    EXPECT_EQ(logStates(), QStringLiteral("1,2"));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.tag(), QString());
    EXPECT_FALSE(enabled());
}

// A year-to-date amount on a first-level profit-and-loss account with nothing
// to match it, in a set that starts in period 4.
void MakeProfitAndLossMismatch(Db& db) {
    ASSERT_TRUE(db.exec("UPDATE GLPref SET FCurrPeriod = 4, FEarnAc = '4103'").ok());
    auto acct = db.scalar("SELECT FAcctID FROM GLAcct WHERE FGroup > 500 AND FGroup < 600 AND length(FAcctID) = 4 "
                          "ORDER BY FAcctID LIMIT 1");
    ASSERT_TRUE(acct && !acct->isEmpty());
    ASSERT_TRUE(db.exec("UPDATE GLInitBal SET FYTD = 50 WHERE FAcctID = ? AND FCyID = 'RMB' AND FClsID = 0",
                        {acct->toText()})
                    .ok());
}

// No, and Enter alone (the question's default button), both stop before
// anything is written.
TEST_F(CloseInitDialog, ProfitAndLossMismatchAnsweredNoOrEnterLeavesTheSetNotEnabled) {
    MakeProfitAndLossMismatch(*db);
    for (const bool pressEnter : {false, true}) {
        SCOPED_TRACE(pressEnter ? "Enter" : "No");
        ui.clearRecords();
        ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
        dlgCloseInit d(*db);
        d.backup = [] { return true; };
        d.show();
        if (!pressEnter)
            ui.answer(MsgResult::No);
        QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
        ASSERT_FALSE(ui.prompts().isEmpty());
        EXPECT_TRUE(ui.prompts().front().startsWith(u("损益类科目的本年实际发生额("))) << ui.prompts().front().toStdString();
        EXPECT_EQ(d.tag(), QString());
        EXPECT_FALSE(enabled());
        EXPECT_EQ(logStates(), QStringLiteral("1"));
        EXPECT_EQ(*db->scalar("SELECT COUNT(*) FROM GLBal"), Value(std::int64_t(0)));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblContinue"))->text(), u("为启用新账套做准备..."));
    }
}

// A refusal of the enabling stays on the dialog's line in its colour, the
// dialog open with only 取消 to press: the trial balance, the item balances
// of an account and, in an upgraded set with the inventory module, the
// inventory pages against the account.
void ExpectTextsWhole(QDialog& d);

class CloseInitRefusal : public CloseInitDialog {
protected:
    void expectRefusal(const QString& message, const QColor& colour) {
        dlgCloseInit d(*db);
        d.backup = [] { return true; };
        d.show();
        QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
        auto* line = d.findChild<QLabel*>(QStringLiteral("lblContinue"));
        EXPECT_EQ(line->text(), message);
        EXPECT_EQ(line->palette().color(QPalette::WindowText), colour);
        EXPECT_EQ(d.state(), 2);
        EXPECT_EQ(d.tag(), QString());
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(button(d, "btnOK")->isVisible());
        EXPECT_EQ(button(d, "btnCancel")->text(), u("取消"));
        EXPECT_FALSE(d.findChild<QProgressBar*>(QStringLiteral("Progress"))->isVisible());
        EXPECT_EQ(logStates(), QStringLiteral("1"));
        EXPECT_FALSE(enabled());
        EXPECT_EQ(count("SELECT COUNT(*) FROM GLBal"), 0);
        ExpectTextsWhole(d);
        // 取消 closes it, the set not enabled.
        QTest::mouseClick(button(d, "btnCancel"), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    }
    const QColor alarm{128, 0, 0};
};

TEST_F(CloseInitRefusal, TrialBalance) {
    // 100 typed into the balance of 1001 on the base page.
    const InitPage page = RefreshInitPage(*db, {InitPageKind::Base});
    int row = 0;
    for (int r = 1; r <= int(page.rows.size()); ++r)
        if (page.rows[size_t(r - 1)].key.acct == QLatin1String("1001"))
            row = r;
    ASSERT_GT(row, 0);
    ASSERT_EQ(SumInitParentRows(*db, page, row, 9, Money::units(100)).outcome, InitCellOutcome::Stored);
    expectRefusal(u(kTrialBalanceText), alarm);
}

TEST_F(CloseInitRefusal, ItemBalances) {
    // 1196 by customer and department, made in the chart editor; the two
    // classes' totals differ.
    basedata::AccountRecord a;
    a.code = QStringLiteral("1196");
    a.name = u("往来测试");
    a.group = 101;
    a.multiClass = a.customer = a.department = true;
    auto added = basedata::AddAccount(*db, a);
    ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    for (const auto& [cls, code] : {std::pair{1, "C1"}, std::pair{2, "D1"}}) {
        basedata::ItemRecord item;
        item.classId = cls;
        item.code = item.name = QString::fromLatin1(code);
        auto added = basedata::AddItem(*db, item);
        ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
    }
    ASSERT_TRUE(RebuildInitBalances(*db));
    auto line = [](int cls, const char* item, std::int64_t balance) {
        ItemBalLine l;
        l.acct = QStringLiteral("1196");
        l.cls = cls;
        l.obj = QString::fromLatin1(item);
        l.cy = QStringLiteral("RMB");
        l.bal = l.balFor = Money::units(balance);
        return l;
    };
    const ItemBalLine customer = line(1, "C1", 100), department = line(2, "D1", 90);
    const ItemBalSaveResult saved = SaveItemBalances(*db, "1196", "RMB", {customer, department});
    ASSERT_TRUE(saved.saved) << saved.skipped.join('|').toStdString() << ui.prompts().join('|').toStdString();
    expectRefusal(u("科目1196的核算项目初始数据不平衡，不能启用此账套。"), QColor(Qt::black));
}

TEST_F(CloseInitRefusal, InventoryAgainstTheAccount) {
    // FUpgrade is set by no road of this program (upgraded sets are
    // prepared elsewhere), and no window makes items.
    setPref("FUseMode", 2);
    setPref("FUpgrade", 1);
    for (const char* sql : {"UPDATE GLAcct SET FInventory = 0", "UPDATE GLAcct SET FInventory = 1 WHERE FAcctID = '1405'",
                            "INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('I1', 'I1', '1405', 0)"})
        ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
    std::vector<basedata::StockLocation> locations = basedata::ReadStockLocations(*db);
    const int at = basedata::AddStockLocation(*db, locations, u("一库"));
    ASSERT_GE(at, 0);
    ASSERT_TRUE(RebuildInitBalances(*db));
    // 75 of opening stock on the inventory page; the account holds nothing.
    ASSERT_EQ(SaveInventoryCell(*db, int(locations[size_t(at)].id), "I1", kInvBegBalCol, "75").outcome,
              InventoryCellOutcome::Stored);
    expectRefusal(u("科目1405的存货项目初始数据与科目初始数据不吻合！"), alarm);
}

// The note on joint enabling shows only where the business module is used
// with the accounts (FUseMode 2 or more).
TEST_F(CloseInitDialog, JointEnablingNoteFollowsTheUseMode) {
    for (const int mode : {0, 1, 2, 3}) {
        setPref("FUseMode", mode);
        dlgCloseInit d(*db);
        d.show();
        auto* note = d.findChild<QLabel*>(QStringLiteral("Label3"));
        auto* image = d.findChild<QLabel*>(QStringLiteral("Image3"));
        ASSERT_TRUE(note && image);
        EXPECT_EQ(note->isVisible(), mode >= 2) << mode;
        EXPECT_EQ(image->isVisible(), mode >= 2) << mode;
        EXPECT_EQ(note->text(), u("PlumeAster启用的同时，PlumeFennel将一同启用。"));
    }
}

// Every text of the dialog shows whole: each wrapped label has the height
// its lines need and no two texts share a pixel, at the start (also with
// the joint-enabling note) and on the last page, whose outcome takes more
// lines than the line it replaces.
void ExpectTextsWhole(QDialog& d) {
    QCoreApplication::processEvents();
    std::vector<QLabel*> shown;
    for (QLabel* label : d.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const std::string name = label->objectName().toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        EXPECT_GE(label->width(), std::min(label->sizeHint().width(), 200)) << name;
        EXPECT_TRUE(d.rect().contains(QRect(label->mapTo(&d, QPoint()), label->size()))) << name;
        for (QLabel* other : shown) {
            EXPECT_FALSE(label->geometry().intersects(other->geometry()) && label->parent() == other->parent())
                << name << " over " << other->objectName().toStdString();
        }
        shown.push_back(label);
    }
    for (QPushButton* b : d.findChildren<QPushButton*>()) {
        if (!b->isVisible())
            continue;
        for (QLabel* label : shown) {
            EXPECT_FALSE(QRect(b->mapTo(&d, QPoint()), b->size())
                             .intersects(QRect(label->mapTo(&d, QPoint()), label->size())))
                << b->objectName().toStdString() << " over " << label->objectName().toStdString();
        }
    }
}

TEST_F(CloseInitDialog, TextsAreNotCut) {
    setPref("FUseMode", 3);
    dlgCloseInit d(*db);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ExpectTextsWhole(d);
}

TEST_F(CloseInitDialog, TheLastPageShowsEveryTextWhole) {
    dlgCloseInit d(*db);
    d.backup = [] { return true; };
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(button(d, "btnOK"), Qt::LeftButton);
    ASSERT_EQ(d.tag(), QStringLiteral("OK"));
    ExpectTextsWhole(d);
}

}  // namespace
}  // namespace qb::opening
