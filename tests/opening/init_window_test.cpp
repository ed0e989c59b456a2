// The initial-data window offscreen on a set made by CreateAccountSet: the
// page list, remembered cells, typing balances (signs, parents, the
// all-currency rows, foreign conversion, the refused key lock), the
// trial-balance page, search, filter and keys.
#include "tests/voucher/store_fixture.h"

#include "common/commands/command_table.h"
#include "db/gloptions.h"
#include "period/dlgPosting.h"
#include "opening/frmInitData.h"
#include "opening/init_detail_routes.h"
#include "opening/init_enable.h"
#include "opening/init_inventory_cells.h"
#include "opening/init_open_items.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"
#include "admin/key_lock.h"
#include "basedata/currency_maintenance.h"
#include "basedata/item_maintenance.h"
#include "basedata/stock_locations.h"
#include "common/pickers.h"
#include "db/lookups.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/entry_grid/entry_grid_model.h"
#include "tests/support/quiet_enabling.h"
#include "tests/support/second_workstation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace qb::opening {
namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

using K = InitPageKind;

class InitWindow : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        for (const char* sql : {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('*', '*')",
                                "INSERT OR REPLACE INTO GLCy (FCyID, FCyName, FBegRate, FOper) "
                                "VALUES ('USD', '美元', 7, '*')",
                                "DELETE FROM GLAcct WHERE FAcctID LIKE '2241%' OR FAcctID LIKE '1999%'",
                                "UPDATE GLAcct SET FInventory = 0",
                                "UPDATE GLAcct SET FInventory = 1 WHERE FAcctID = '1405'",
                                "DELETE FROM GLInitBal"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
        // A credit parent with a credit detail account, and a debit pair,
        // both in every currency.
        account("2241", "C", false);
        account("224101", "C", true);
        account("1999", "D", false);
        account("199901", "D", true);
        setPref("FAssetAc", QStringLiteral("1601"));
        ASSERT_TRUE(RebuildInitBalances(*db));
    }
    void account(const char* code, const char* dc, bool detail) {
        const QString c = QString::fromLatin1(code);
        auto r = db->exec("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FQtyAux, FMutiCls, "
                          "FForCy, FInventory, FTrans) VALUES (?, ?, ?, ?, ?, ?, 0, 0, '*', 0, 0)",
                          {c, QString(u("测试") + c), int(c.size() <= 4 ? 1 : 2), detail, u(dc), dc[0] == 'C' ? 200 : 100});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    Money bal(const QString& acct, const QString& cy, const char* field = "FBal") {
        auto v = db->scalar(QStringLiteral("SELECT %1 FROM GLInitBal WHERE FAcctID = ? AND FClsID = 0 AND "
                                           "FObjID = '*' AND FCyID = ?")
                                .arg(QString::fromLatin1(field)),
                            {acct, cy});
        EXPECT_TRUE(v && !v->isEmpty()) << acct.toStdString() << " " << cy.toStdString();
        return v && !v->isEmpty() ? Money::fromDouble(v->toDouble()).value_or(Money()) : Money();
    }
    static int rowOf(const frmInitData& w, const QString& acct) {
        for (int r = 1; r <= int(w.page().rows.size()); ++r)
            if (w.page().rows[size_t(r - 1)].key.acct == acct)
                return r;
        ADD_FAILURE() << "no row " << acct.toStdString();
        return 1;
    }
    void show(frmInitData& w, K kind, const QString& key = {}) {
        const int i = w.FindPageIndex(kind, key);
        ASSERT_GE(i, 0);
        w.pageList()->setCurrentIndex(i);
    }
    // Types the text into the cell as a user does and presses Enter.
    void type(frmInitData& w, const QString& acct, int col, const QString& text) {
        EntryGrid* g = w.grid();
        if (!w.isActiveWindow()) {
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        }
        g->setFocus();
        g->setActiveCell(rowOf(w, acct), col);
        for (const QChar ch : text)
            QTest::keyClicks(focused(g), QString(ch));
        ASSERT_TRUE(g->editMode()) << "the cell took no input";
        QTest::keyClick(focused(g), Qt::Key_Return);
        ASSERT_FALSE(g->editMode());
    }
    static QWidget* focused(QWidget* fallback) {
        return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
    }
    QString cell(frmInitData& w, const QString& acct, int col) { return w.grid()->text(rowOf(w, acct), col); }

    static Money m(double v) { return *Money::fromDouble(v); }
};

TEST_F(InitWindow, PageListAndTheRememberedCellOfEachPage) {
    period::RegisterPeriodCommands();
    const common::NavigatorCommand* command = common::FindNavigatorCommand(QStringLiteral("mnuWInitData"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->caption, u("初始数据录入"));

    frmInitData w(*db);
    w.show();
    QStringList kinds, keys;
    for (int i = 0; i < w.pageList()->count(); ++i) {
        kinds << QString::number(w.pageList()->itemData(i).toInt());
        keys << w.PageKey(i);
    }
    EXPECT_EQ(kinds.join(','), QStringLiteral("0,1,2,-3,-4,-5,-2,-1"));
    EXPECT_EQ(keys.at(1), QStringLiteral("USD"));
    EXPECT_EQ(keys.at(7), QStringLiteral("1405"));
    QStringList fixed;
    for (int i = 2; i <= 6; ++i)
        fixed << w.pageList()->itemText(i);
    EXPECT_EQ(fixed.join('|'), u("-综合本位币-|-数量-|-试算平衡表-|-多级核算项目汇总-|固定资产"));
    EXPECT_TRUE(w.pageList()->itemText(7).endsWith(QStringLiteral("1405")));
    EXPECT_EQ(w.iCategory(), K::Base);

    w.grid()->setActiveCell(rowOf(w, "224101"), 9);
    show(w, K::Foreign, "USD");
    EXPECT_EQ(w.iCategory(), K::Foreign);
    w.grid()->setActiveCell(rowOf(w, "199901"), 8);
    show(w, K::Base);
    EXPECT_EQ(w.grid()->activeRow(), rowOf(w, "224101"));
    EXPECT_EQ(w.grid()->activeCol(), 9);
    show(w, K::Foreign, "USD");
    EXPECT_EQ(w.grid()->activeRow(), rowOf(w, "199901"));
    EXPECT_EQ(w.grid()->activeCol(), 8);

    // The list rebuilt keeps every page's cell.
    w.RefreshPageList();
    EXPECT_EQ(w.iCategory(), K::Foreign);
    EXPECT_EQ(w.grid()->activeRow(), rowOf(w, "199901"));
}

TEST_F(InitWindow, TypedCreditBalanceIsStoredNegatedAndSummedIntoItsParent) {
    frmInitData w(*db);
    w.show();
    type(w, "224101", 9, "100");
    EXPECT_EQ(bal("224101", "RMB"), m(-100));
    EXPECT_EQ(bal("224101", "*"), m(-100));
    EXPECT_EQ(bal("2241", "RMB"), m(-100));
    EXPECT_EQ(bal("2241", "*"), m(-100));
    // The parent's row on screen shows it, credit-positive.
    EXPECT_EQ(InitCellValue(cell(w, "2241", 9)), m(100));
    // Enter moved on to the next cell that takes input.
    EXPECT_EQ(w.grid()->activeRow(), rowOf(w, "224101") + 1);

    // 0 empties the cell and stores 0.
    type(w, "224101", 9, "0");
    EXPECT_EQ(cell(w, "224101", 9), QString());
    EXPECT_EQ(bal("224101", "RMB"), Money());
    EXPECT_EQ(bal("2241", "*"), Money());
}

TEST_F(InitWindow, RefusedKeyLockStoresNothingAndShowsTheStoredValueAgain) {
    frmInitData w(*db);
    w.show();
    type(w, "224101", 9, "100");
    ASSERT_TRUE(db->exec("UPDATE GLOptions SET LongNumVal = 1, TextVal = 'other' WHERE OptionName = 'SYS_KeyLock'")
                    .ok());
    ui.clearRecords();
    type(w, "224101", 9, "555");
    EXPECT_TRUE(ui.prompts().contains(u("网络中其他用户正在进行关键操作，当前操作被取消。"))) << ui.prompts().join('|').toStdString();
    EXPECT_EQ(bal("224101", "RMB"), m(-100));
    EXPECT_EQ(bal("2241", "RMB"), m(-100));
    EXPECT_EQ(InitCellValue(cell(w, "224101", 9)), m(100));
}

struct ForeignCase {
    const char* oper;
    double base;
};

class InitWindowForeign : public InitWindow, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(InitWindowForeign, ForeignAmountGoesIntoTheBaseColumnAtTheOpeningRate) {
    ASSERT_TRUE(db->exec("UPDATE GLCy SET FOper = ? WHERE FCyID = 'USD'", {u(GetParam().oper)}).ok());
    frmInitData w(*db);
    w.show();
    show(w, K::Foreign, "USD");
    type(w, "199901", 8, "30");
    EXPECT_EQ(bal("199901", "USD", "FBalFor"), m(30));
    EXPECT_EQ(bal("199901", "USD"), m(GetParam().base));
    EXPECT_EQ(bal("199901", "*"), m(GetParam().base));
    EXPECT_EQ(bal("1999", "USD"), m(GetParam().base));
    EXPECT_EQ(InitCellValue(cell(w, "199901", 9)), m(GetParam().base));
}

INSTANTIATE_TEST_SUITE_P(Opers, InitWindowForeign, ::testing::Values(ForeignCase{"*", 210}, ForeignCase{"/", 4.29}));

TEST_F(InitWindow, TrialBalancePageTotalsAndVerdict) {
    frmInitData w(*db);
    w.show();
    type(w, "199901", 9, "1000");
    type(w, "224101", 9, "1000");
    show(w, K::TrialBalance);
    const int totals = w.grid()->rows();
    ASSERT_EQ(totals, int(w.page().rows.size()) + 1);
    EXPECT_EQ(w.grid()->text(totals, 2), u("    合    计"));
    EXPECT_EQ(InitCellValue(w.grid()->text(totals, 8)), m(1000));
    EXPECT_EQ(InitCellValue(w.grid()->text(totals, 9)), m(1000));
    auto* msg = w.findChild<QLabel*>(QStringLiteral("lblMsg"));
    EXPECT_EQ(msg->text(), u("试算表已平衡。"));
    EXPECT_TRUE(w.grid()->locked(1, 3));

    // The tool bar's 试算平衡 reaches the same page as the page list.
    show(w, K::Base);
    type(w, "224101", 9, "1000.01");
    auto* tool = w.findChild<QAction*>(QStringLiteral("TrialBalance"));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->text(), u("试算平衡"));
    tool->trigger();
    EXPECT_EQ(w.iCategory(), K::TrialBalance);
    EXPECT_EQ(w.pageList()->currentText(), u("-试算平衡表-"));
    EXPECT_EQ(msg->text(), u("试算表不平衡！"));
    EXPECT_EQ(msg->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(InitWindow, SearchFilterAndShiftF10) {
    frmInitData w(*db);
    w.show();
    w.grid()->setActiveCell(1, 9);
    ASSERT_TRUE(w.findAccount("224101"));
    EXPECT_EQ(w.grid()->activeRow(), rowOf(w, "224101"));
    ASSERT_TRUE(w.findAccount("1999"));
    EXPECT_EQ(w.grid()->activeRow(), rowOf(w, "1999"));

    // Only a start code: that account and every code after it.
    w.setAccountRange("2241", "");
    ASSERT_FALSE(w.page().rows.empty());
    EXPECT_EQ(w.page().rows.front().key.acct, QStringLiteral("2241"));
    for (const InitPageRow& r : w.page().rows)
        EXPECT_GE(r.key.acct.compare(QStringLiteral("2241")), 0) << r.key.acct.toStdString();
    ui.clearRecords();
    EXPECT_FALSE(w.findAccount("1002"));
    EXPECT_EQ(ui.prompts(), QStringList{u("未找到科目“1002”。")});

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.grid()->setFocus();
    QTest::keyClick(focused(w.grid()), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(w.iCategory(), K::TrialBalance);
}

TEST_F(InitWindow, ASetWithoutOpeningRowsGetsThemWhenTheWindowOpens) {
    ASSERT_TRUE(db->exec("DELETE FROM GLInitBal").ok());
    frmInitData w(*db);
    EXPECT_GT(w.grid()->rows(), 0);
    EXPECT_EQ(rowOf(w, "224101") > 0, true);
}

TEST_F(InitWindow, FlaggedDataWithTheLockHeldElsewhereIsNotRebuiltAndTheWindowCloses) {
    ASSERT_TRUE(db->exec("UPDATE GLInitBal SET FBal = 7 WHERE FAcctID = '2241' AND FCyID = 'RMB'").ok());
    setPref("FInitChanged", true);
    ASSERT_TRUE(db->exec("UPDATE GLOptions SET LongNumVal = 1, TextVal = 'other' WHERE OptionName = 'SYS_KeyLock'")
                    .ok());
    QWidget host;
    auto* w = new frmInitData(*db, &host);
    QPointer<frmInitData> alive(w);
    EXPECT_TRUE(w->closeAtActivation());
    EXPECT_EQ(bal("2241", "RMB"), m(7));  // not summed again
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTRY_VERIFY(!alive || !alive->isVisible());
}

TEST_F(InitWindow, DoubleClickOnAnInventoryAccountShowsItsPage) {
    frmInitData w(*db);
    w.show();
    Q_EMIT w.grid()->cellDoubleClicked(rowOf(w, "199901"), 9);
    EXPECT_EQ(w.iCategory(), K::Base);
    Q_EMIT w.grid()->cellDoubleClicked(rowOf(w, "1405"), 9);
    EXPECT_EQ(w.iCategory(), K::Inventory);
}

TEST_F(InitWindow, ReadOnlyPagesTakeNoInput) {
    frmInitData w(*db);
    w.show();
    for (K kind : {K::Combined, K::TrialBalance, K::ItemSummary}) {
        show(w, kind);
        for (int r = 1; r <= w.grid()->rows(); ++r)
            for (int c = 3; c <= 11; ++c)
                ASSERT_TRUE(w.grid()->locked(r, c)) << int(kind) << " " << r << "," << c;
    }
    // A parent row of the base page is summed, never typed.
    show(w, K::Base);
    EXPECT_TRUE(w.grid()->locked(rowOf(w, "2241"), 9));
    EXPECT_FALSE(w.grid()->locked(rowOf(w, "224101"), 9));
}

TEST_F(InitWindow, AnUpgradedSetRefusesTheFixedAssetPageAndStaysOnThePageShown) {
    setPref("FUpgrade", 1);
    frmInitData w(*db);
    w.show();
    show(w, K::Foreign, QStringLiteral("USD"));
    ui.clearRecords();
    show(w, K::Assets);
    EXPECT_EQ(ui.prompts(), QStringList{u("当前账套由升级而来，请在启用账套后，再查看固定资产数据。")});
    EXPECT_EQ(w.pageList()->currentIndex(), w.FindPageIndex(K::Foreign, QStringLiteral("USD")));
    EXPECT_EQ(w.iCategory(), K::Foreign);
    EXPECT_TRUE(w.grid()->isVisible());
}


TEST_F(InitWindow, BaseAmountToolShowsAndStoresTheOpenItemOption) {
    ASSERT_TRUE(db::SetOption(QStringLiteral("SMT_CanInputTransBal"), true));
    {
        frmInitData w(*db);
        auto* tool = w.findChild<QAction*>(QStringLiteral("InitCAData"));
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->isCheckable());
        EXPECT_TRUE(tool->isChecked());
        tool->trigger();
        EXPECT_FALSE(tool->isChecked());
        EXPECT_FALSE(db::GetOption(QStringLiteral("SMT_CanInputTransBal")).toBool());
    }
    frmInitData again(*db);
    EXPECT_FALSE(again.findChild<QAction*>(QStringLiteral("InitCAData"))->isChecked());
}

// F8 on an account page does what a double-click on the active cell does:
// an inventory account's row leads to its inventory page.
TEST_F(InitWindow, F8OnAnAccountPageActsAsADoubleClick) {
    frmInitData w(*db);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.grid()->setFocus();
    w.grid()->setActiveCell(rowOf(w, "1405"), 9);
    QTest::keyClick(focused(w.grid()), Qt::Key_F8);
    EXPECT_EQ(w.iCategory(), K::Inventory);
    EXPECT_EQ(w.pageList()->currentText().right(4), QStringLiteral("1405"));
}

// F12 pastes a number from the clipboard into the selected cell and stores
// it at once, also over a cell being typed; a text that is no number and a
// locked cell change nothing.
TEST_F(InitWindow, F12PastesANumberIntoTheSelectedCellAndStoresIt) {
    frmInitData w(*db);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EntryGrid* g = w.grid();
    g->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("250"));
    g->setActiveCell(rowOf(w, "224101"), 9);
    QTest::keyClick(focused(g), Qt::Key_F12);
    EXPECT_FALSE(g->editMode());
    EXPECT_EQ(bal("224101", "RMB"), m(-250));
    EXPECT_EQ(bal("2241", "*"), m(-250));
    EXPECT_EQ(InitCellValue(cell(w, "2241", 9)), m(250));

    // Over a cell being typed: the pasted number replaces the typing.
    g->setActiveCell(rowOf(w, "199901"), 9);
    QTest::keyClicks(focused(g), QStringLiteral("7"));
    ASSERT_TRUE(g->editMode());
    QApplication::clipboard()->setText(QStringLiteral("1,000.5"));
    QTest::keyClick(focused(g), Qt::Key_F12);
    EXPECT_FALSE(g->editMode());
    EXPECT_EQ(bal("199901", "RMB"), m(1000.5));

    QApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(focused(g), Qt::Key_F12);
    EXPECT_EQ(bal("199901", "RMB"), m(1000.5));
    QApplication::clipboard()->setText(QStringLiteral("9"));
    g->setActiveCell(rowOf(w, "2241"), 9);  // a parent: summed, never typed
    QTest::keyClick(focused(g), Qt::Key_F12);
    EXPECT_EQ(bal("2241", "RMB"), m(-250));
}

// The second workstation of the scrolling test: this program run again,
// logged on to the set named in QB_INIT_LOCK_SET, holding the key lock until
// the file QB_INIT_LOCK_GO exists.
class OtherInitWorkstation : public test::AdminFixture {};

TEST_F(OtherInitWorkstation, HoldsTheKeyLock) {
    const QString file = qEnvironmentVariable("QB_INIT_LOCK_SET");
    if (file.isEmpty())
        GTEST_SKIP() << "started by the scrolling test only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
    {
        admin::KeyLockGuard lock(false);
        std::printf("WS2 %s\n", lock ? "locked" : "refused");
        std::fflush(stdout);
        const QString go = qEnvironmentVariable("QB_INIT_LOCK_GO");
        for (int i = 0; i < 600 && lock && !QFile::exists(go); ++i)
            QThread::msleep(100);
    }
    std::printf("WS2 released\n");
    std::fflush(stdout);
}

// Scrolling the grid while another workstation holds the key lock says that
// a critical run is under way; once it is released scrolling says nothing.
TEST_F(InitWindow, ScrollingWhileAnotherWorkstationHoldsTheKeyLockSaysSo) {
    frmInitData w(*db);
    w.resize(600, 200);
    w.show();
    QScrollBar* bar = w.grid()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2);

    const QString go = file + QStringLiteral(".go");
    QFile::remove(go);
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QB_INIT_LOCK_SET", file);
    env.insert("QB_INIT_LOCK_GO", go);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OtherInitWorkstation.HoldsTheKeyLock"});
    QByteArray said;
    while (!said.contains("WS2 ") && other.waitForReadyRead(60000))
        said += other.readAll();
    ASSERT_TRUE(said.contains("WS2 locked")) << said.toStdString();

    ui.clearRecords();
    bar->setValue(bar->value() + 1);
    EXPECT_EQ(ui.prompts(), QStringList{u("网络中其他用户正在进行关键操作，当前操作被取消。")});

    QFile f(go);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(other.waitForFinished(60000));
    said += other.readAll();
    EXPECT_TRUE(said.contains("WS2 released")) << said.toStdString();
    ui.clearRecords();
    bar->setValue(bar->value() + 1);
    EXPECT_EQ(ui.prompts(), QStringList());
    QFile::remove(go);
}

// On an inventory page the status bar names the item of the row: its code
// and, in brackets, its name.
TEST_F(InitWindow, InventoryStatusTextNamesTheItem) {
    // Items arrive by the data import (no window of this program makes one).
    ASSERT_TRUE(db->exec(u("INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('A1', '螺丝', '1405', 0)"))
                    .ok());
    frmInitData w(*db);
    w.show();
    show(w, K::Inventory, "1405");
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.grid()->setFocus();
    w.grid()->setActiveCell(1, 3);
    EXPECT_EQ(ui.statusText(), u("存货：A1(螺丝)"));
}

TEST_F(InitWindow, ChoosingALocationShowsItsRowsAndGivesTheGridTheFocus) {
    // Items arrive by the data import (no window of this program makes one).
    ASSERT_TRUE(db->exec(u("INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack) VALUES ('A1', '螺丝', '1405', 0)"))
                    .ok());
    // The location as the location dialog adds it.
    std::vector<basedata::StockLocation> locations = basedata::ReadStockLocations(*db);
    const int added = basedata::AddStockLocation(*db, locations, u("一库"));
    ASSERT_GE(added, 0);
    const int place = int(locations[size_t(added)].id);
    ASSERT_EQ(SaveInventoryCell(*db, place, "A1", kInvBegQtyCol, "4").outcome, InventoryCellOutcome::Stored);
    frmInitData w(*db);
    w.show();
    show(w, K::Inventory, "1405");
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* stock = w.findChild<QComboBox*>(QStringLiteral("lstStock"));
    ASSERT_NE(stock, nullptr);
    ASSERT_EQ(stock->currentData().toInt(), place);
    EXPECT_EQ(w.grid()->text(1, kInvBegQtyCol), QStringLiteral("4.00"));
    stock->setFocus();
    stock->setCurrentIndex(stock->findData(0));  // "(全部)"
    EXPECT_TRUE(w.grid()->locked(1, kInvBegQtyCol));
    QWidget* f = QApplication::focusWidget();
    EXPECT_TRUE(f == w.grid() || w.grid()->isAncestorOf(f)) << (f ? f->objectName().toStdString() : "none");
}

// An account kept in the base currency and in dollars: its all-currency
// row, and its parent's, hold both shares whichever page is typed last,
// as the summing run would make them.
TEST_F(InitWindow, AnAccountInTwoCurrenciesKeepsBothSharesInItsAllCurrencyRow) {
    frmInitData w(*db);
    w.show();
    type(w, "199901", 9, "1000");
    show(w, K::Foreign, "USD");
    type(w, "199901", 8, "100");  // 700 at the opening rate of 7
    for (const char* acct : {"199901", "1999"})
        EXPECT_EQ(bal(acct, "*"), m(1700)) << acct;
    show(w, K::Combined);
    EXPECT_EQ(InitCellValue(cell(w, "1999", 9)), m(1700));

    show(w, K::Base);
    type(w, "199901", 9, "500");
    for (const char* acct : {"199901", "1999"})
        EXPECT_EQ(bal(acct, "*"), m(1200)) << acct;
    ASSERT_TRUE(RebuildInitBalances(*db));
    for (const char* acct : {"199901", "1999"})
        EXPECT_EQ(bal(acct, "*"), m(1200)) << acct;
}

// The second workstation of the tests below: this program run again,
// enabling the set named in QB_INIT_ENABLE_SET; it prints "WS2 enabled" or
// "WS2 refused".
class EnablingInitWorkstation : public test::AdminFixture {};

TEST_F(EnablingInitWorkstation, EnablesTheSet) {
    const QString file = qEnvironmentVariable("QB_INIT_ENABLE_SET");
    if (file.isEmpty())
        GTEST_SKIP() << "started by the initial-data window's tests only";
    ASSERT_TRUE(logOnAndOpen(file, QStringLiteral("Manager")));
    test::QuietEnabling reporter;
    const bool enabled = EnableAccountSet(*db::CurrentDb(), reporter);
    std::printf("WS2 %s\n", enabled ? "enabled" : "refused");
    std::fflush(stdout);
}

// Another workstation enables the set while this one's window stands open
// on an inventory page: what is typed afterwards, in a cell, in the
// planned-cost dialog or as open items, stores nothing and says why, and
// coming back to the window sums nothing again.
TEST_F(InitWindow, NothingIsStoredOnceAnotherWorkstationEnabledTheSet) {
    ASSERT_TRUE(db->exec(u("INSERT INTO ICItem (FItemID, FItemName, FAcctID, FTrack, FCost) VALUES "
                           "('A1', '螺丝', '1405', 0, 0), ('P1', '计划', '1405', 5, 2)"))
                    .ok());
    std::vector<basedata::StockLocation> locations = basedata::ReadStockLocations(*db);
    const int added = basedata::AddStockLocation(*db, locations, u("一库"));
    ASSERT_GE(added, 0);
    const int place = int(locations[size_t(added)].id);
    // Quantities received leave the ledger balanced: the set can be enabled.
    ASSERT_EQ(SaveInventoryCell(*db, place, "A1", kInvReceiveCol, "2").outcome, InventoryCellOutcome::Stored);
    QPointer<frmInitData> w = new frmInitData(*db);  // closes itself (and goes) at the end
    w->show();
    show(*w, K::Inventory, "1405");
    auto* stock = w->findChild<QComboBox*>(QStringLiteral("lstStock"));
    ASSERT_NE(stock, nullptr);
    stock->setCurrentIndex(stock->findData(place));

    EXPECT_EQ(test::RunSecondWorkstation("EnablingInitWorkstation.EnablesTheSet", "QB_INIT_ENABLE_SET", file),
              "enabled");
    const auto rows = [&] {
        return db->scalar("SELECT (SELECT COUNT(*) FROM ICInitData) || '/' || (SELECT COUNT(*) FROM GLInitBal)")
            ->toText();
    };
    ASSERT_EQ(rows(), "0/0");

    const QString enabled = u(kSetEnabledMeanwhileText);
    ui.clearRecords();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EntryGrid* g = w->grid();
    g->setFocus();
    g->setActiveCell(int(w->page().items.indexOf("A1")) + 1, kInvDebitCol);
    QTest::keyClicks(focused(g), "10");
    ASSERT_TRUE(g->editMode());
    QTest::keyClick(focused(g), Qt::Key_Return);
    EXPECT_EQ(ui.prompts(), QStringList{enabled});
    EXPECT_EQ(rows(), "0/0");

    auto planned = SavePlannedCostStock(*db, place, "P1", 5, Money::units(10), Money());
    ASSERT_FALSE(planned);
    EXPECT_EQ(planned.error().code, kSetEnabledMeanwhile);
    auto totals = StoreOpeningStockTotals(*db, place, "A1", 3, Money::units(30));
    ASSERT_FALSE(totals);
    EXPECT_EQ(totals.error().code, kSetEnabledMeanwhile);
    EXPECT_EQ(rows(), "0/0");

    ui.clearRecords();
    EXPECT_FALSE(SumInitTransToBalances(*db, "1122", "RMB"));
    EXPECT_EQ(ui.prompts(), QStringList{enabled});

    // Coming back to the window (the opening data flagged as changed) sums
    // nothing into the emptied tables, and the window goes.
    ASSERT_TRUE(db->exec("UPDATE GLPref SET FInitChanged = 1").ok());
    ui.clearRecords();
    w->RefreshPageList();
    EXPECT_EQ(ui.prompts(), QStringList{enabled});
    EXPECT_EQ(rows(), "0/0");
    QTRY_VERIFY(w.isNull());
}

// Inside the frame's window area: a currency added in another document
// window sets the opening data's flag, and coming back to the window builds
// the balances and the page list again.
TEST_F(InitWindow, ComingBackFromAnotherDocumentWindowRebuildsThePageList) {
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    auto* w = new frmInitData(*db);
    QMdiSubWindow* own = area.addSubWindow(w);
    own->show();
    QMdiSubWindow* other = area.addSubWindow(new QWidget);
    other->show();
    area.setActiveSubWindow(own);
    area.setActiveSubWindow(other);
    ASSERT_EQ(w->FindPageIndex(K::Foreign, QStringLiteral("EUR")), -1);

    basedata::CurrencyRecord eur;
    eur.code = QStringLiteral("EUR");
    eur.name = u("欧元");
    eur.oper = QStringLiteral("*");
    eur.rate = 8;
    ASSERT_TRUE(basedata::AddCurrency(*db, eur).ok());
    ASSERT_TRUE(db->scalar("SELECT FInitChanged FROM GLPref")->toBool());

    area.setActiveSubWindow(own);
    EXPECT_GE(w->FindPageIndex(K::Foreign, QStringLiteral("EUR")), 0);
    EXPECT_FALSE(db->scalar("SELECT FInitChanged FROM GLPref")->toBool());
    EXPECT_EQ(bal("199901", "EUR"), Money());  // its opening rows exist now
}

// Esc that no control takes closes the window (and its sub-window).
TEST_F(InitWindow, EscClosesTheWindow) {
    QMdiArea area;
    area.show();
    auto* w = new frmInitData(*db);
    QPointer<QMdiSubWindow> sub = area.addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    area.setActiveSubWindow(sub);
    w->grid()->setFocus();
    QTest::keyClick(focused(w->grid()), Qt::Key_Escape);
    QTRY_VERIFY(!sub);
}

// The headings of the narrow columns show in full.
TEST_F(InitWindow, NarrowColumnsShowTheirHeadingsWhole) {
    frmInitData w(*db);
    w.show();
    const QFontMetrics metrics(w.grid()->horizontalHeader()->font());
    for (int c : {7, 12}) {
        const QString heading = w.page().columns[size_t(c - 1)].heading;
        EXPECT_GE(w.grid()->columnWidth(c - 1), metrics.horizontalAdvance(heading)) << heading.toStdString();
    }
}

// 科目查找: the class of the typed account opens the item line; F7 picks an
// account or an item; a search with an item finds no row, as the pages show
// accounts only; the history keeps sixteen searches.
TEST_F(InitWindow, FindDialogTakesAnAccountAndAnItemWithTheirPickers) {
    addAccount(QStringLiteral("112201"), u("应收甲"), 1);
    ASSERT_TRUE(db->exec(u("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'K01', '客户甲', 1)"))
                    .ok());
    ASSERT_TRUE(RebuildInitBalances(*db));
    frmInitData w(*db);
    w.show();
    dlgFindInitAcct* d = w.findDialog();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    auto* clsLabel = d->findChild<QLabel*>(QStringLiteral("lblClsName"));

    QStringList asked;
    common::SetAccountPickerHook([&](QString& code, bool) {
        asked << code;
        code = QStringLiteral("112201");
        return true;
    });
    d->lstAcctID()->setFocus();
    d->lstAcctID()->setCurrentText(QStringLiteral("1122"));
    QTest::keyClick(d->lstAcctID(), Qt::Key_F7);
    common::SetAccountPickerHook({});
    EXPECT_EQ(asked, QStringList{QStringLiteral("1122")});
    EXPECT_EQ(d->account(), QStringLiteral("112201"));
    EXPECT_TRUE(d->lstObjID()->isEnabled());
    EXPECT_FALSE(clsLabel->text().isEmpty());
    EXPECT_EQ(clsLabel->property("Tag").toString(), QStringLiteral("1"));

    d->lstObjID()->setCurrentText(QStringLiteral("K09"));
    ui.clearRecords();
    d->accept();
    EXPECT_EQ(ui.prompts(), QStringList{u("项目代码K09不存在！")});
    d->lstObjID()->setCurrentText(QStringLiteral("K01"));
    d->accept();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    ui.clearRecords();
    EXPECT_FALSE(w.findAccount(d->account(), d->classId(), d->item()));
    EXPECT_EQ(ui.prompts(), QStringList{u("未找到科目“112201K01”。")});
    // Without an item the account's own row is found.
    EXPECT_TRUE(w.findAccount(QStringLiteral("112201"), 1, QString()));
    EXPECT_EQ(w.grid()->activeRow(), rowOf(w, "112201"));

    // An account without a class greys the item line and empties it.
    d->lstAcctID()->setCurrentText(QStringLiteral("199901"));
    EXPECT_FALSE(d->lstObjID()->isEnabled());
    EXPECT_EQ(d->item(), QString());
    EXPECT_EQ(clsLabel->property("Tag").toString(), QStringLiteral("0"));

    // Sixteen different searches stay; the seventeenth drops the oldest.
    for (int i = 0; i < 17; ++i) {
        const QString code = QStringLiteral("FIND%1").arg(i, 2, 10, QLatin1Char('0'));
        addAccount(code, code);
        d->lstAcctID()->setCurrentText(code);
        d->show();
        d->accept();
    }
    EXPECT_EQ(d->lstAcctID()->count(), 16);
    EXPECT_EQ(d->lstAcctID()->findText(QStringLiteral("FIND16")) >= 0, true);
    EXPECT_EQ(d->lstAcctID()->findText(QStringLiteral("112201")), -1);
}

// 科目过滤: F7 in either box picks an account into it.
TEST_F(InitWindow, FilterDialogPicksItsCodesWithF7) {
    frmInitData w(*db);
    dlgFilterInitAcct* d = w.filterDialog();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    common::SetAccountPickerHook([](QString& code, bool) {
        code = code.isEmpty() ? QStringLiteral("1999") : QStringLiteral("2241");
        return true;
    });
    d->txtStartAcct()->setFocus();
    QTest::keyClick(d->txtStartAcct(), Qt::Key_F7);
    d->txtEndAcct()->setText(QStringLiteral("22"));
    d->txtEndAcct()->setFocus();
    QTest::keyClick(d->txtEndAcct(), Qt::Key_F7);
    common::SetAccountPickerHook({});
    EXPECT_EQ(d->startAcct(), QStringLiteral("1999"));
    EXPECT_EQ(d->endAcct(), QStringLiteral("2241"));
}

// 刷新并汇总 rebuilds the balances with the busy signs of a long run: the
// hourglass, the progress bar under each stage's caption and the account
// being worked on; afterwards the bar is gone.
TEST_F(InitWindow, RefreshAndSumShowsItsProgress) {
    frmInitData w(*db);
    w.show();
    ui.clearRecords();
    const int hourglasses = ui.waitCursorOnCount();
    auto* tool = w.findChild<QAction*>(QStringLiteral("RefreshAndSum"));
    ASSERT_TRUE(tool);
    tool->trigger();
    EXPECT_GT(ui.waitCursorOnCount(), hourglasses);
    EXPECT_FALSE(ui.waitCursor());
    const QStringList texts = ui.statusHistory();
    EXPECT_TRUE(texts.contains(u("处理初始数据："))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(u("汇总初始数据："))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(u("正在处理科目199901..."))) << texts.join('|').toStdString();
    EXPECT_GT(ui.progressMax(), 1);
    EXPECT_FALSE(ui.progressVisible());
}

// A double-click on a row with items opens the item balances, except on the
// fixed-asset accounts, whose figures come from the opening cards.
TEST_F(InitWindow, DoubleClickOnAFixedAssetAccountOpensNothing) {
    addAccount(QStringLiteral("160199"), u("设备"), 1);
    addAccount(QStringLiteral("112299"), u("应收乙"), 1);
    // A customer, so that the accounts with customers have their rows.
    ASSERT_TRUE(db->exec(u("INSERT OR IGNORE INTO GLObj (FClsID, FObjID, FObjName, FDetail) VALUES (1, 'C1', '甲', 1)"))
                    .ok());
    ASSERT_TRUE(RebuildInitBalances(*db));
    frmInitData w(*db);
    w.show();
    QStringList opened;
    QTimer watchdog;
    watchdog.setInterval(20);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened << modal->objectName();
            modal->close();
        }
    });
    watchdog.start();
    Q_EMIT w.grid()->cellDoubleClicked(rowOf(w, "160199"), 9);
    EXPECT_EQ(opened, QStringList());
    Q_EMIT w.grid()->cellDoubleClicked(rowOf(w, "112299"), 9);
    EXPECT_EQ(opened, QStringList({"dlgInitItemBal"}));
}

// 补充资料 follows the active cell: the balance cell of an open-item
// account with customers is green and leads to its opening open items; the
// same cell of one without items is light yellow and leads there too; any
// other cell leaves the command off and a press of it does nothing.
TEST_F(InitWindow, SupplementaryDataOpensTheOpenItemsOfTheBalanceCell) {
    addAccount(QStringLiteral("112298"), u("应收丙"), 1, true);
    addAccount(QStringLiteral("112297"), u("应收丁"), 0, true);
    // A customer, so that the account with customers has its rows.
    basedata::ItemRecord customer;
    customer.classId = 1;
    customer.code = QStringLiteral("C1");
    customer.name = u("甲");
    ASSERT_TRUE(basedata::AddItem(*db, customer).ok());
    ASSERT_TRUE(RebuildInitBalances(*db));
    QStringList opened;
    SetInitOpenItemsHook([&](Db&, const QString& acct, const QString& cy, QWidget*) {
        opened << acct + u'/' + cy;
        return false;
    });
    struct Unhook {
        ~Unhook() { SetInitOpenItemsHook({}); }
    } unhook;
    frmInitData w(*db);
    w.show();
    QAction* tool = w.childBar()->tool(QStringLiteral("mnuView"), QStringLiteral("ReNew"));
    ASSERT_NE(tool, nullptr);
    struct Case {
        const char* acct;
        int col;
        QColor colour;
        bool leads;
    } cases[] = {{"112298", 9, QColor(0, 255, 128), true},
                 {"112297", 9, QColor(255, 255, 192), true},
                 {"112298", 4, QColor(255, 255, 192), false},
                 {"199901", 9, QColor(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.acct) + " col " + std::to_string(c.col));
        opened.clear();
        const int row = rowOf(w, QString::fromLatin1(c.acct));
        w.grid()->setActiveCell(row, c.col);
        Q_EMIT w.childBar()->menu(QStringLiteral("mnuView"))->aboutToShow();
        if (c.colour.isValid()) {
            EXPECT_EQ(w.grid()->cells().backColor(row, c.col), c.colour);
        }
        EXPECT_EQ(tool->isEnabled(), c.leads);
        Q_EMIT w.childBar()->toolClicked(QStringLiteral("mnuView"), QStringLiteral("ReNew"));
        EXPECT_EQ(opened, c.leads ? QStringList{QString::fromLatin1(c.acct) + u("/RMB")} : QStringList());
    }
    // A double-click on either balance cell leads to the open items as well.
    opened.clear();
    for (const char* acct : {"112298", "112297"}) {
        w.grid()->setActiveCell(rowOf(w, QString::fromLatin1(acct)), 9);
        Q_EMIT w.grid()->cellDoubleClicked(rowOf(w, QString::fromLatin1(acct)), 9);
    }
    EXPECT_EQ(opened, (QStringList{u("112298/RMB"), u("112297/RMB")}));
}

}  // namespace
}  // namespace qb::opening
