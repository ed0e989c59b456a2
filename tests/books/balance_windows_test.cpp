// The balance-book windows offscreen: openers with their rights and log,
// rows after the filter, print rights, the drill-down into the detail
// ledger, printing the general ledger by account, and the trial balance's
// export fields.
#include "tests/books/ledger_fixture.h"
#include "tests/support/painted_cells.h"
#include "tests/books/book_window_helpers.h"

#include "admin/manager_db.h"
#include "admin/rights.h"
#include "admin/users_groups.h"
#include "basedata/condition_rows.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/balances/frmAcctBal.h"
#include "books/balances/frmGenLdg.h"
#include "books/subledger/frmSubLdg.h"
#include "books/balances/frmTrialBal.h"
#include "books/balances/general_book_types.h"
#include "common/commands/command_table.h"
#include "common/commands/launch_plan.h"
#include "common/export/export_protocol.h"
#include "db/current_db.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "db/scratch_db.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "common/ledger_layouts.h"
#include "common/note_print_setup.h"
#include "common/progress.h"
#include "platform/command_bar/command_bar.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/note_print/note_layout.h"
#include "voucher/print/dlgNotePrintSetup.h"
#include "voucher/print/note_setup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;

class BalanceWindows : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        OpenSubLedgerCount = 0;
        m_previousHost = InstallLedgerPrintHost(&host);
        // A stand-in of the frame's runner: right, log 1, create, filter.
        m_previousLauncher = common::InstallWindowLauncher(test::OwningLauncher(opened));
        RegisterBalanceBookCommands();
        account("100202", "D");
        voucher(1, 1, {{"100201", 100, 0, u("存入")}, {"6001", 0, 100, u("收入")}});
        voucher(1, 2, {{"6602", 30, 0, u("付费")}, {"100202", 0, 30, u("付费")}});
        post(1);
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = ? WHERE FAcctID = '1002'", {u("银行存款")}).ok());
    }
    void TearDown() override {
        opened.clear();
        SubLedgerLauncher::unloadFilter();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        common::InstallWindowLauncher(m_previousLauncher);
        for (const char* c : {"mnuWGenLdg", "mnuWAcctBal", "mnuWTrailBal"})
            common::UnregisterNavigatorCommand(QString::fromLatin1(c));
        InstallLedgerPrintHost(m_previousHost);
        OpenSubLedgerCount = 0;
        LedgerFixture::TearDown();
    }
    std::vector<int> logStates(const char* id) { return test::LogStates(*db, id); }
    QStringList rowCells(LedgerGrid& g, int row) { return g.rowCells(row); }
    std::vector<std::unique_ptr<QWidget>> opened;
    test::RecordingPrintHost host;

private:
    LedgerPrintHost* m_previousHost = nullptr;
    common::WindowLauncher m_previousLauncher;
};

TEST_F(BalanceWindows, AccountBalanceFromTheNavigatorLogsAndListsRows) {
    test::PressInNextModal("btnCancel");
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWAcctBal")));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(logStates("F004016"), (std::vector<int>{1, 2}));

    test::PressInNextModal("btnOK");
    EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QStringLiteral("mnuWAcctBal")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(logStates("F004016"), (std::vector<int>{1, 2, 1, 3}));
    auto* w = static_cast<frmAcctBal*>(opened[0].get());
    LedgerGrid& g = w->screenGrid();
    ASSERT_GT(g.rows(), g.fixedRows() + 1);
    EXPECT_EQ(w->windowTitle(), u("科目余额表"));
    QStringList codes;
    for (int r = g.fixedRows() + 1; r < g.rows(); ++r)
        codes << g.cellText(r, 2);
    EXPECT_EQ(codes, (QStringList{"1002", "100201", "100202", "6001", "6602"}));
    EXPECT_EQ(g.cellText(g.rows(), 3), u("   合   计  "));
    EXPECT_TRUE(w->toolEnabled(QStringLiteral("Export")));
    EXPECT_TRUE(w->toolEnabled(QStringLiteral("Print")));
}

TEST_F(BalanceWindows, OpenersRefuseWithoutTheRight) {
    logOnAsClerk({});
    for (const char* command : {"mnuWGenLdg", "mnuWAcctBal", "mnuWTrailBal"}) {
        ui.clearRecords();
        EXPECT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QString::fromLatin1(command)));
        ASSERT_FALSE(ui.boxes().empty()) << command;
        EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("没有权限［"))) << ui.lastBox().prompt.toStdString();
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(BalanceWindows, WithoutThePrintRightPrintAndExportAreOff) {
    logOnAsClerk({{10, 2}, {1, 2}, {9, 2}});
    for (const char* command : {"mnuWGenLdg", "mnuWAcctBal", "mnuWTrailBal"}) {
        test::PressInNextModal("btnOK");
        common::RunGroupCommand(QStringLiteral("Account"), QString::fromLatin1(command));
    }
    ASSERT_EQ(opened.size(), 3u);
    for (auto& window : opened) {
        auto* w = static_cast<BookWindow*>(window.get());
        for (const char* t : {"Print", "PrintPre", "PrintSetup", "Export"})
            EXPECT_FALSE(w->toolEnabled(QString::fromLatin1(t))) << t << " " << w->objectName().toStdString();
        EXPECT_TRUE(w->toolEnabled(QStringLiteral("Refresh")));
    }
}

TEST_F(BalanceWindows, AccountBalanceDoubleClickOpensThePresetDetailLedger) {
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    test::PressInNextModal("btnOK");
    OpenAccountBalanceSheet();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = static_cast<frmAcctBal*>(opened[0].get());
    LedgerGrid& g = w->screenGrid();
    int row = 0;
    for (int r = g.fixedRows() + 1; r < g.rows(); ++r)
        if (g.cellText(r, 2) == "100201")
            row = r;
    ASSERT_GT(row, 0);
    g.setCurrentRow(row);
    Q_EMIT g.rowDoubleClicked(row);
    EXPECT_EQ(OpenSubLedgerCount, 1);
    const SubLedgerFilter f = SubLedgerLauncher::filter().filter();
    EXPECT_EQ(f.startPeriod, 1);
    EXPECT_EQ(f.endPeriod, 1);
    EXPECT_EQ(f.acctFrom, "100201");
    EXPECT_EQ(f.currency, "RMB");
    EXPECT_FALSE(f.includeUnposted);  // the sheet's own choice (posted only)
}

// The detail ledger a row opens in each currency mode: the composite mode,
// and the composite and base-equivalent rows of the all-currencies mode,
// open it on "(所有币别)", never in columns; a foreign row on its currency.
// With items listed an account row opens the ledger with its items.
TEST_F(BalanceWindows, AccountBalanceDrillDownPicksTheLedgersCurrencyAndItems) {
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    bankInTwoCurrencies();
    const struct {
        const char* name;
        int filterCy;  // 0 人民币, 1 美元, 2 (综合本位币), 3 (所有币别)
        bool items;
        const char* cy;  // the row's currency ("*" composite)
        bool base;       // a base-currency equivalent
        CurrencyMode mode;
        const char* currency;
    } cases[] = {
        {"composite mode", 2, false, "*", false, CurrencyMode::All, ""},
        {"all currencies, foreign row", 3, false, "USD", false, CurrencyMode::Foreign, "USD"},
        {"all currencies, base equivalent", 3, false, "USD", true, CurrencyMode::All, ""},
        {"all currencies, composite row", 3, false, "*", false, CurrencyMode::All, ""},
        {"all currencies, base currency row", 3, false, "RMB", false, CurrencyMode::Base, "RMB"},
        {"base currency with items", 0, true, "RMB", false, CurrencyMode::Base, "RMB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        AccountBalanceLauncher::unloadFilter();
        test::PressInNextModal("btnOK", [&c](QWidget* d) {
            auto* cy = d->findChild<QComboBox*>("lstCy");
            ASSERT_EQ(cy->count(), 4);
            cy->setCurrentIndex(c.filterCy);
            d->findChild<QCheckBox*>("optObj")->setChecked(c.items);
        });
        OpenAccountBalanceSheet();
        ASSERT_EQ(opened.size(), 1u);
        auto* w = static_cast<frmAcctBal*>(opened[0].get());
        int pos = -1;
        for (int i = 0; i < w->book().recordCount() && pos < 0; ++i) {
            const BalanceRow& r = w->book().row(i);
            if (r.acct == "100201" && r.cls == 0 && r.cy == QLatin1String(c.cy) && r.base == c.base)
                pos = i;
        }
        ASSERT_GE(pos, 0);
        LedgerGrid& g = w->screenGrid();
        g.setCurrentRow(g.fixedRows() + 1 + pos);
        Q_EMIT g.rowDoubleClicked(g.fixedRows() + 1 + pos);
        ASSERT_EQ(opened.size(), 2u);
        const SubLedgerFilter f = SubLedgerLauncher::filter().filter();
        EXPECT_EQ(f.currencyMode, c.mode);
        EXPECT_EQ(f.currency, QLatin1String(c.currency));
        EXPECT_EQ(f.acctFrom, "100201");
        EXPECT_EQ(f.includeItems, c.items);
        EXPECT_EQ(f.clsId, 0);
    }
}

TEST_F(BalanceWindows, EnterOnARowOpensOneDetailLedger) {
    // The grid reports Enter on a body row as a double click; a second
    // handler of the key would open a second ledger.
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    test::PressInNextModal("btnOK");
    OpenAccountBalanceSheet();
    test::PressInNextModal("btnOK");
    OpenGeneralLedger();
    ASSERT_EQ(opened.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        auto* w = static_cast<BookWindow*>(opened[std::size_t(i)].get());
        LedgerGrid& g = w->screenGrid();
        ASSERT_GT(g.rows(), g.fixedRows()) << w->objectName().toStdString();
        g.setCurrentRow(g.fixedRows() + 1);
        const int before = OpenSubLedgerCount;
        QTest::keyClick(&g, Qt::Key_Return);
        EXPECT_EQ(OpenSubLedgerCount, before + 1) << w->objectName().toStdString();
    }
}

// A drill-in starts the shared detail-ledger filter from its defaults: the
// condition rows and display options a ledger already open left in it do
// not come along.  The general ledger keeps the limit of four ledgers; the
// account balance sheet opens a fifth.
TEST_F(BalanceWindows, DrillInsStartTheDetailFilterAfreshAndKeepTheirOwnLimit) {
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    test::PressInNextModal("btnOK");
    OpenAccountBalanceSheet();
    test::PressInNextModal("btnOK");
    OpenGeneralLedger();
    ASSERT_EQ(opened.size(), 2u);
    BookWindow* books[] = {static_cast<BookWindow*>(opened[0].get()), static_cast<BookWindow*>(opened[1].get())};
    // What a ledger opened by hand leaves in the shared dialog.
    auto leaveOptions = [] {
        dlgSLFilter& d = SubLedgerLauncher::filter();
        d.conditionRows()->setRow(0, 4, conditions::Greater, "5");
        d.findChild<QCheckBox*>("chkOnlyShowDC")->setChecked(true);
        d.findChild<QCheckBox*>("chkDisplayMoney")->setChecked(false);
        ASSERT_FALSE(d.SqlWhere().isEmpty());
    };
    const struct {
        int book;
        int openBefore;
        bool opens;
    } cases[] = {{0, 4, true}, {1, 3, true}, {1, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(books[c.book]->objectName().toStdString() + " with " + std::to_string(c.openBefore));
        leaveOptions();
        OpenSubLedgerCount = c.openBefore;
        const std::size_t windows = opened.size();
        ui.clearRecords();
        LedgerGrid& g = books[c.book]->screenGrid();
        g.setCurrentRow(g.fixedRows() + 1);
        Q_EMIT g.rowDoubleClicked(g.fixedRows() + 1);
        if (!c.opens) {
            EXPECT_EQ(ui.lastBox().prompt, u("同时打开的明细账窗口最多只能有4个。"));
            EXPECT_EQ(opened.size(), windows);
            continue;
        }
        EXPECT_EQ(OpenSubLedgerCount, c.openBefore + 1);
        ASSERT_EQ(opened.size(), windows + 1);
        auto* detail = qobject_cast<frmSubLdg*>(opened.back().get());
        ASSERT_TRUE(detail);
        const SubLedgerFilter f = detail->runFilter();
        EXPECT_TRUE(f.condition.sql.isEmpty()) << f.condition.sql.toStdString();
        EXPECT_FALSE(f.onlyWithMovement);
        EXPECT_TRUE(f.showBalanceOnEveryRow);
        EXPECT_TRUE(SubLedgerLauncher::filter().SqlWhere().isEmpty());
    }
}

// The general ledger's dates, codes and amounts show whole on screen at the
// default font and after the user chose a larger one.
// A filter run left with 取消 leaves the dialog edited; 刷新 and 恢复预设列宽
// query and lay out what the window was last confirmed with, so the rows
// stay under the columns and labels they were built for.
TEST_F(BalanceWindows, RefreshAfterACancelledFilterKeepsTheConfirmedCurrency) {
    ASSERT_TRUE(db->exec("INSERT INTO GLCy (FCyID, FCyName, FOper, FBegRate, FEndRate) VALUES ('USD', ?, '*', 7, 7)",
                         {u("美元")})
                    .ok());
    struct Window {
        const char* name;
        std::function<void()> open;
        std::function<QString(QWidget*)> mode;  // the book's currency choice
    };
    auto modeOf = [](BookCyMode mode, const QString& code) -> QString { return QString::number(int(mode)) + code; };
    const std::vector<Window> windows = {
        {"general ledger", [] { OpenGeneralLedger(); },
         [&](QWidget* w) {
             const auto& s = static_cast<frmGenLdg*>(w)->book().settings();
             return modeOf(s.mode, s.cyCode);
         }},
        {"account balance", [] { OpenAccountBalanceSheet(); },
         [&](QWidget* w) {
             const auto& s = static_cast<frmAcctBal*>(w)->book().settings();
             return modeOf(s.mode, s.cyCode);
         }},
        {"trial balance", [] { OpenTrialBalance(); },
         [](QWidget* w) -> QString {
             const auto& s = static_cast<frmTrialBal*>(w)->book().settings();
             return QString::number(int(s.composite)) + s.cyCode;
         }},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        opened.clear();
        test::PressInNextModal("btnOK");
        window.open();
        ASSERT_EQ(opened.size(), 1u);
        auto* w = static_cast<BookWindow*>(opened[0].get());
        const QString mode = window.mode(w);
        const QString currency = w->currencyLabel()->text();
        const int cols = w->screenGrid().cols();
        test::PressInNextModal("btnCancel", [](QWidget* d) {
            auto* cy = d->findChild<QComboBox*>("lstCy");
            cy->setCurrentIndex(cy->findText(u("美元"), Qt::MatchContains));
        });
        EXPECT_TRUE(w->Bar_Click(QStringLiteral("Filter")));
        for (const char* tool : {"Refresh", "ColWidth"}) {
            EXPECT_TRUE(w->Bar_Click(QLatin1String(tool))) << tool;
            EXPECT_EQ(window.mode(w), mode) << tool;
            EXPECT_EQ(w->currencyLabel()->text(), currency) << tool;
            EXPECT_EQ(w->screenGrid().cols(), cols) << tool;
        }
    }
}

TEST_F(BalanceWindows, GeneralLedgerDatesAndAmountsShowWholeAtEveryFontSize) {
    // An amount of thirteen digits: wider than the column's given width at either
    // size.  The set's option to mask numbers that overflow with "#" is
    // turned off, so the amounts must show whole.
    voucher(1, 3, {{"100201", 1234567890123.45, 0, u("增资")}, {"6001", 0, 1234567890123.45, u("增资")}});
    post(1);
    ASSERT_TRUE(db::SetOption(QStringLiteral("GL_MasOverLongNumInLdg"), 0));
    test::PressInNextModal("btnOK");
    OpenGeneralLedger();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = static_cast<frmGenLdg*>(opened[0].get());
    w->resize(1200, 500);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    LedgerGrid& g = w->screenGrid();
    ASSERT_GT(g.rows(), g.fixedRows());
    g.setCurrentRow(g.rows());
    test::ExpectWholeNumbersAtSmallAndLargeFonts(g, 4);
}

TEST_F(BalanceWindows, GeneralLedgerPrintedByAccountNamesEachPagesAccount) {
    test::PressInNextModal("btnOK", [](QWidget* d) { d->findChild<QCheckBox*>("chkPrintByPage")->setChecked(true); });
    OpenGeneralLedger();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = static_cast<frmGenLdg*>(opened[0].get());
    LedgerGrid& g = w->screenGrid();
    ASSERT_GT(g.rows(), g.fixedRows());
    EXPECT_TRUE(g.colHidden(8));  // one period: no month and day
    EXPECT_EQ(w->book().layoutId(), u("GLBaseCy"));
    w->setPageBase(9);
    g.setTextLineText(2, QStringLiteral("|第 &[页] 页"));
    g.setColHidden(6, true);  // hidden by the user: shown again after printing
    host.actions.clear();
    EXPECT_TRUE(w->Bar_Click(QStringLiteral("Print")));
    ASSERT_EQ(host.actions.size(), 1u);
    LedgerPrintLayout layout(w->printGrid());
    ASSERT_GE(layout.pageCount(), 2);
    const qb::LedgerPage first = layout.page(0);
    EXPECT_TRUE(first.lineTexts(3).join("").contains(u("会计科目及编号: 1002 银行存款"))) << first.lineTexts(3).join("|").toStdString();
    EXPECT_TRUE(first.lineTexts(2).join("").contains(u("第 10 页"))) << first.lineTexts(2).join("|").toStdString();
    // The screen keeps its code and name columns.
    EXPECT_FALSE(g.colHidden(5));
    EXPECT_FALSE(g.colHidden(6));
}

// On paper each account's rows are one ruled block: a rule runs along the
// top of every account's opening row, so a year's total never shares a box
// with the next account's code and name; within the block a period's total
// and its year to date share one box.
TEST_F(BalanceWindows, GeneralLedgerPrintRulesOffEveryAccount) {
    test::PressInNextModal("btnOK");
    OpenGeneralLedger();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = static_cast<frmGenLdg*>(opened[0].get());
    host.actions.clear();
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Print")));
    LedgerPrintLayout layout(w->printGrid());
    ASSERT_EQ(layout.pageCount(), 1);
    const qb::LedgerPage page = layout.page(0);
    auto ruledAt = [&](double y) {
        return std::any_of(page.lines.begin(), page.lines.end(), [&](const QLineF& l) {
            return qAbs(l.y1() - y) < 1 && qAbs(l.y2() - y) < 1 && l.length() > 1000;
        });
    };
    auto top = [&](int row) {
        for (const LedgerPageText& t : page.texts)
            if (t.line == 0 && t.row == row)
                return t.rect.top();
        return -1.0;
    };
    const int fixed = w->printGrid().fixedRows();
    const std::vector<int>& firsts = w->book().pageFirstRows();
    ASSERT_GE(firsts.size(), 3u);
    for (std::size_t i = 1; i < firsts.size(); ++i) {
        const int row = fixed + firsts[i];
        SCOPED_TRACE(page.cellText(row, 5).toStdString());
        ASSERT_FALSE(page.cellText(row, 5).isEmpty());
        EXPECT_EQ(page.cellText(row, 11), u("上 年 结 转"));
        EXPECT_EQ(page.cellText(row - 1, 11), u("本 年 累 计"));
        EXPECT_TRUE(ruledAt(top(row)));
        // The year to date above shares its box with its period's total.
        EXPECT_FALSE(ruledAt(top(row - 1)));
    }
}

// 打印“承前页/过次页”: a page continued on the next ends with the year to
// date and the balance the general ledger has reached at its last row, and
// the next page starts with the same; the page's rows are period totals and
// years to date of several accounts, whose sum means nothing.
TEST_F(BalanceWindows, GeneralLedgerCarryRowsCarryTheYearToDateAndTheBalance) {
    test::PressInNextModal("btnOK", [](QWidget* d) { d->findChild<QCheckBox*>("optForwardNext")->setChecked(true); });
    OpenGeneralLedger();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = static_cast<frmGenLdg*>(opened[0].get());
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("Print")));
    LedgerGrid& g = w->printGrid();
    // Rows tall enough for a handful on a sheet.
    g.setDefaultRowHeight(2400);
    LedgerPrintLayout layout(g);
    ASSERT_GE(layout.pageCount(), 2);
    const int fixed = g.fixedRows();
    QString carriedOut13, carriedOut15, carriedOut16, carriedOut18;
    int carries = 0;
    for (int i = 0; i < layout.pageCount(); ++i) {
        const qb::LedgerPage page = layout.page(i);
        SCOPED_TRACE(i);
        if (page.hasCarryRow(CarryRow::In)) {
            EXPECT_EQ(page.carryCell(CarryRow::In, 11), u("承前页"));
            EXPECT_EQ(page.carryCell(CarryRow::In, 13), carriedOut13);
            EXPECT_EQ(page.carryCell(CarryRow::In, 15), carriedOut15);
            EXPECT_EQ(page.carryCell(CarryRow::In, 16), carriedOut16);
            EXPECT_EQ(page.carryCell(CarryRow::In, 18), carriedOut18);
        }
        if (!page.hasCarryRow(CarryRow::Out))
            continue;
        ++carries;
        const int body = page.lastRow - fixed;
        const GeneralLedgerRowRef& ref = w->book().rowRef(body);
        const BalanceRow& r = w->book().balanceRow(ref.pos);
        const bool opening = ref.kind == 0;
        const DirectedAmount d = BalanceDirection(opening ? r.beg : r.end, false, r.acct != QLatin1String("6001"));
        SCOPED_TRACE(QStringLiteral("%1 kind %2").arg(r.acct).arg(ref.kind).toStdString());
        EXPECT_EQ(page.carryCell(CarryRow::Out, 11), u("过次页"));
        carriedOut13 = opening ? QString() : g.formatNumber(r.ytdDebit.toDouble(), 13);
        carriedOut15 = opening ? QString() : g.formatNumber(r.ytdCredit.toDouble(), 15);
        carriedOut16 = d.direction;
        carriedOut18 = g.formatNumber(d.amount.toDouble(), 18);
        EXPECT_EQ(page.carryCell(CarryRow::Out, 13), carriedOut13);
        EXPECT_EQ(page.carryCell(CarryRow::Out, 15), carriedOut15);
        EXPECT_EQ(page.carryCell(CarryRow::Out, 16), carriedOut16);
        EXPECT_EQ(page.carryCell(CarryRow::Out, 18), carriedOut18);
    }
    EXPECT_GE(carries, 1);
}

// The size of the body font at a preview is kept by every page printed
// afterwards, by account or not, even when the table font changed since.
TEST_F(BalanceWindows, GeneralLedgerPagesKeepTheFontSizeOfTheLastPreview) {
    for (const bool byAccount : {false, true}) {
        SCOPED_TRACE(byAccount);
        test::PressInNextModal("btnOK",
                         [byAccount](QWidget* d) { d->findChild<QCheckBox*>("chkPrintByPage")->setChecked(byAccount); });
        OpenGeneralLedger();
        auto* w = static_cast<frmGenLdg*>(opened.back().get());
        LedgerGrid& g = w->screenGrid();
        const QString family = g.bodyFont().family();
        common::SetLedgerFont(g, family, 12, false, false, true);
        EXPECT_EQ(w->previewFontSize(), 0);
        ASSERT_TRUE(w->Bar_Click(QStringLiteral("PrintPre")));
        EXPECT_EQ(w->previewFontSize(), 12);

        common::SetLedgerFont(g, family, 9, false, false, true);
        ASSERT_TRUE(w->Bar_Click(QStringLiteral("Print")));
        LedgerPrintLayout layout(w->printGrid());
        ASSERT_GE(layout.pageCount(), 1);
        const qb::LedgerPage page = layout.page(0);
        const auto cell = std::find_if(page.texts.begin(), page.texts.end(),
                                       [](const LedgerPageText& t) { return t.line == 0 && t.row > 2 && !t.text.isEmpty(); });
        ASSERT_NE(cell, page.texts.end());
        EXPECT_EQ(cell->font.pointSizeF(), 12) << cell->text.toStdString();
        opened.clear();
    }
}

// Print set-up: the form set-up on the general ledger's document type
// while its forms are in use.
TEST_F(BalanceWindows, PrintSetupWithFormsInUseOpensTheFormSetupOfTheType) {
    ASSERT_NO_FATAL_FAILURE(registerForm(kGeneralLedgerNoteType, "3", {"ACCTNAME"}, {"EXP"}, 20));
    common::SetNoteTypeInUse(*db, kGeneralLedgerNoteType, true);
    ASSERT_TRUE(common::PrepareNotePrint(*db, kGeneralLedgerNoteType, false));
    const std::int32_t type = common::NoteTypeId;
    test::PressInNextModal("btnOK");
    OpenGeneralLedger();
    auto* w = static_cast<frmGenLdg*>(opened.back().get());
    common::NoteTypeId = 0;
    int shownType = -1;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<voucher::dlgNotePrintSetup*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->lstNoteType()->currentItem());
        shownType = d->lstNoteType()->currentItem()->data(Qt::UserRole).toInt();
        d->reject();
    });
    ASSERT_TRUE(w->Bar_Click(QStringLiteral("PrintSetup")));
    EXPECT_EQ(shownType, type);
}

TEST_F(BalanceWindows, TrialBalanceExportsTenFields) {
    test::PressInNextModal("btnOK");
    OpenTrialBalance();
    ASSERT_EQ(opened.size(), 1u);
    auto* w = static_cast<frmTrialBal*>(opened[0].get());
    common::ExpData exp;
    w->describeExport(exp);
    EXPECT_EQ(exp.ColumnCount(), 10);
    EXPECT_EQ(exp.RowCount(), w->book().bodyRows());
    common::ColData row(10);
    w->ExpData_LoadData(1, row);
    EXPECT_EQ(std::get<QString>(row.value(3)), "1002");
    EXPECT_EQ(w->screenGrid().cellText(w->screenGrid().rows(), 2), u("    合  计"));
}

// The status bar counts the rows the book shows under its headings, never
// the count of the window queried before; the period is named as every book
// names it.
TEST_F(BalanceWindows, TheStatusBarCountsTheRowsShownAndThePeriodIsNamedAlike) {
    for (const char* command : {"mnuWTrailBal", "mnuWAcctBal"}) {
        SCOPED_TRACE(command);
        common::SetStatusText(u("查询完毕，共99条记录"));
        test::PressInNextModal("btnOK");
        ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QString::fromLatin1(command)));
        auto* w = static_cast<BookWindow*>(opened.back().get());
        const LedgerGrid& g = w->screenGrid();
        ASSERT_GT(g.rows(), g.fixedRows());
        EXPECT_EQ(ui.statusText(), u("查询完毕，共%1条记录").arg(g.rows() - g.fixedRows()));
        // The balance sheets add "初始数据" while the set is not enabled.
        EXPECT_TRUE(w->periodLabel()->text().startsWith(u("会计期间：2024年1月"))) << w->periodLabel()->text().toStdString();
    }
    // The detail ledger of the account balance sheet's row names its range
    // the same way.
    ASSERT_TRUE(db::OpenScratchDatabase(path("")).ok());
    LedgerGrid& g = static_cast<BookWindow*>(opened.back().get())->screenGrid();
    g.setCurrentRow(g.fixedRows() + 1);
    Q_EMIT g.rowDoubleClicked(g.fixedRows() + 1);
    ASSERT_EQ(OpenSubLedgerCount, 1);
    auto* detail = qobject_cast<frmSubLdg*>(opened.back().get());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->periodLabel()->text(), u("会计期间：2024年1月"));
}

// The general ledger names each account in the status bar while it indexes
// the account's rows, then counts the rows and leaves the bar ready.
TEST_F(BalanceWindows, GeneralLedgerNamesEachAccountInTheStatusBar) {
    ui.clearRecords();
    test::PressInNextModal("btnOK");
    OpenGeneralLedger();
    ASSERT_EQ(opened.size(), 1u);
    const QStringList history = ui.statusHistory();
    const QStringList want = {u("正在处理科目1002..."), u("正在处理科目100201..."), u("正在处理科目100202..."),
                              u("正在处理科目6001..."), u("正在处理科目6602..."), u("查询完毕，共15条记录")};
    const qsizetype first = history.indexOf(want.front());
    ASSERT_GE(first, 0) << history.join("|").toStdString();
    EXPECT_EQ(history.mid(first, want.size()), want) << history.join("|").toStdString();
    EXPECT_TRUE(ui.statusText().isEmpty() || ui.statusText() == u("就绪"));
}

// Each book prints on its own document type's form once a layout is
// registered for it: "使用套打" is shown but off until then, and the preview
// lays out the form with the book's field answers instead of the grid.
TEST_F(BalanceWindows, PreprintedFormsOnceTheTypeHasALayout) {
    const struct {
        const char* command;
        const QString& type;
        const char* layoutType;
        const char* headField;
        const char* detailField;
        const char* expected;
    } cases[] = {
        {"mnuWGenLdg", kGeneralLedgerNoteType, "3", "CYNAME", "ACCTNAME", "银行存款"},
        {"mnuWAcctBal", kAccountBalanceNoteType, "29", "DateRange", "AcctName", "银行存款"},
        {"mnuWTrailBal", kTrialBalanceNoteType, "8", "CYNAME", "ACCTNAME", "1002 银行存款"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        test::PressInNextModal("btnOK");
        ASSERT_TRUE(common::RunGroupCommand(QStringLiteral("Account"), QString::fromLatin1(c.command)));
        auto* w = static_cast<BookWindow*>(opened.back().get());
        w->BarBandOpen(QStringLiteral("mnuFile"));
        EXPECT_TRUE(w->bar()->isVisible(QStringLiteral("mnuFile"), QStringLiteral("UseNotePrint")));
        EXPECT_FALSE(w->toolEnabled(QStringLiteral("UseNotePrint")));

        ASSERT_NO_FATAL_FAILURE(registerForm(c.type, c.layoutType, {QString::fromLatin1(c.headField)},
                                             {QString::fromLatin1(c.detailField)}, 20));
        w->BarBandOpen(QStringLiteral("mnuFile"));
        ASSERT_TRUE(w->toolEnabled(QStringLiteral("UseNotePrint")));
        ASSERT_TRUE(w->Bar_Click(QStringLiteral("UseNotePrint")));
        EXPECT_TRUE(common::PrepareNotePrint(*db, c.type, false));

        host.actions.clear();
        host.sheets.clear();
        ASSERT_TRUE(w->Bar_Click(QStringLiteral("PrintPre")));
        EXPECT_TRUE(host.actions.empty());  // no grid print
        ASSERT_FALSE(host.sheets.empty());
        const QString sheet = host.sheets.front().join(QLatin1Char('|'));
        EXPECT_TRUE(host.sheets.front().contains(u(c.expected))) << sheet.toStdString();
        // Every field is answered: no field prints its own name.
        EXPECT_FALSE(sheet.contains(QString::fromLatin1(c.headField))) << sheet.toStdString();
        EXPECT_FALSE(sheet.contains(QString::fromLatin1(c.detailField))) << sheet.toStdString();
    }
}

// Printed by account, the general ledger's form gives each account its own
// record: its sheets name that account in the head.
TEST_F(BalanceWindows, GeneralLedgerFormsByAccountStartARecordPerAccount) {
    ASSERT_NO_FATAL_FAILURE(registerForm(kGeneralLedgerNoteType, "3", {"ACCTNAME"}, {"EXP"}, 20));
    common::SetNoteTypeInUse(*db, kGeneralLedgerNoteType, true);
    for (const bool byAccount : {false, true}) {
        SCOPED_TRACE(byAccount);
        test::PressInNextModal("btnOK",
                         [byAccount](QWidget* d) { d->findChild<QCheckBox*>("chkPrintByPage")->setChecked(byAccount); });
        OpenGeneralLedger();
        auto* w = static_cast<frmGenLdg*>(opened.back().get());
        QStringList accounts;
        for (int r = 1; r <= w->book().bodyRows(); ++r)
            if (const QString code = w->book().bodyCells(r).value(4).trimmed(); !code.isEmpty() && !accounts.contains(code))
                accounts << code;
        ASSERT_GE(accounts.size(), 2);
        host.sheets.clear();
        ASSERT_TRUE(w->Bar_Click(QStringLiteral("PrintPre")));
        // Each account has a few rows: one sheet holds all of them, or one
        // account's rows.
        ASSERT_EQ(int(host.sheets.size()), byAccount ? int(accounts.size()) : 1) << accounts.join(",").toStdString();
        EXPECT_TRUE(host.sheets.front().contains(u("银行存款"))) << host.sheets.front().join("|").toStdString();
        if (byAccount) {
            EXPECT_FALSE(host.sheets.back().contains(u("银行存款"))) << host.sheets.back().join("|").toStdString();
        }
        opened.clear();
    }
}

}  // namespace
}  // namespace qb::books
