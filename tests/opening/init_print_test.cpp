// Printing and exporting the initial data, offscreen on a set made by
// CreateAccountSet: what the print filter selects, the titles of the laid-out
// page, the trial balance's sides, the export's columns, the log of a
// cancelled print; the fixed-asset page's cards and their deletion; the
// opening commands leave the navigator once the set is enabled.
#include "tests/voucher/store_fixture.h"

#include "basedata/item_maintenance.h"
#include "common/commands/command_table.h"
#include "common/export/export_protocol.h"
#include "period/dlgPosting.h"
#include "opening/frmInitData.h"
#include "opening/init_rebuild.h"
#include "opening/init_rows.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>

namespace qb::opening {
namespace {

// The same helper exists in the page tests; the unnamed namespace keeps the two definitions from
// clashing at link time.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

using K = InitPageKind;
using O = InitPrintOptions;
namespace MsgResult = common::MsgResult;

// Lays out the first page of what is printed.
class RecordingHost : public LedgerPrintHost {
public:
    // False reports that no page setup took place, so no dialog opens in a test.
    bool pageSetup(LedgerGrid&) override { return false; }
    // The layout is made at once, while the grid still holds what was sent to print. True counts
    // as a finished print, which the log tests rely on.
    bool print(LedgerGrid& grid, int action) override {
        actions.push_back(action);
        LedgerPrintLayout layout(grid);
        pages = layout.pageCount();
        first = layout.page(0);
        return true;
    }
    // A preview goes the same way as a print, so tests find both in the list of actions.
    void preview(LedgerGrid& grid) override { print(grid, PrintAction::Preview); }
    // One entry for each job that reached the host; an empty list proves nothing was printed.
    std::vector<int> actions;
    int pages = 0;
    LedgerPage first;
};

// Fixture for printing and exporting from the window. Accounts 1999 (debit) and 2241 (credit) with
// their sub-accounts hold 100 each, so the opening balances agree. A test answers the filter
// question through askPrintFilter, starts a print and then looks at the print grid, at the page
// kept by the recording host or at the states in GLLog.
class InitPrint : public test::VoucherStoreFixture {
protected:
    void SetUp() override {
        VoucherStoreFixture::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be checked here
        // before the database is used.
        if (HasFatalFailure())
            return;
        m_previous = InstallLedgerPrintHost(&host);
        // The set may bring accounts under these prefixes, and account() uses a plain INSERT that
        // would fail on them. An empty log lets the tests compare its complete states.
        for (const char* sql :
             {"INSERT OR IGNORE INTO GLCy (FCyID, FCyName) VALUES ('*', '*')",
              "DELETE FROM GLAcct WHERE FAcctID LIKE '2241%' OR FAcctID LIKE '1999%'", "DELETE FROM GLInitBal",
              "DELETE FROM GLLog", "UPDATE GLPref SET FCompany = '样本公司'"})
            ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
        basedata::ItemRecord customer;
        customer.classId = 1;
        customer.code = QStringLiteral("C1");
        customer.name = u("甲公司");
        auto added = basedata::AddItem(*db, customer);
        ASSERT_TRUE(added.ok()) << added.error().text.toStdString();
        account("2241", "C", false);
        account("224101", "C", true);
        account("1999", "D", false);
        account("199901", "D", true);
        account("199902", "D", true, 1);
        // The balance rows are built for the new accounts first. The second rebuild below follows
        // the typed figures, to bring them to the parents and to the class total of 199902: 1999
        // becomes 60 + 40 = 100.
        ASSERT_TRUE(RebuildInitBalances(*db));
        typed("224101", {kBal, -100});
        typed("199901", {kBal, 60});
        typed("199902", {kBal, 40}, 1, "C1");
        ASSERT_TRUE(RebuildInitBalances(*db));
    }
    // The host is a member of the fixture and dies with it, so the previous one must be back in
    // place before that.
    void TearDown() override {
        InstallLedgerPrintHost(m_previous);
        VoucherStoreFixture::TearDown();
    }
    // cls 1: the account keeps customers (as one of its classes, so it has
    // class totals).
    void account(const char* code, const char* dc, bool detail, int cls = 0) {
        const QString c = QString::fromLatin1(code);
        auto r = db->exec("INSERT INTO GLAcct (FAcctID, FAcctName, FLevel, FDetail, FDC, FGroup, FQtyAux, FMutiCls, "
                          "FClsID, FCustomer, FInventory, FTrans) VALUES (?, ?, ?, ?, ?, ?, 0, ?, NULL, ?, 0, 0)",
                          {c, QString(u("测试") + c), int(c.size() <= 4 ? 1 : 2), detail, u(dc),
                           dc[0] == 'C' ? 200 : 100, cls > 0, cls == 1});
        ASSERT_TRUE(r.ok()) << r.error().text.toStdString();
    }
    // Writes one figure into one RMB row. Class and object name the item row; for 199902 the
    // figure belongs to customer C1, not to the account row.
    void typed(const char* acct, std::pair<InitColumn, double> value, int cls = 0, const char* obj = "*") {
        InitRow row;
        row.v[value.first] = *Money::fromDouble(value.second);
        ASSERT_TRUE(StoreInitRow(*db, "GLInitBal", {u(acct), cls, u(obj), u("RMB")}, row).ok());
    }
    // Changes the page through the list, as a user would. A page that is not found fails here, but
    // the calling test goes on.
    void show(frmInitData& w, K kind) {
        const int i = w.FindPageIndex(kind, {});
        ASSERT_GE(i, 0);
        w.pageList()->setCurrentIndex(i);
    }
    // The code cells of the printed rows that start with one of the prefixes.
    static QStringList printedCodes(frmInitData& w, const QStringList& prefixes = {"1999", "2241"}) {
        QStringList codes;
        // Heading rows are skipped and rows count from 1. The set's own accounts print too, so the
        // codes are narrowed to those of the fixture.
        LedgerGrid* g = w.printGrid();
        for (int r = g->fixedRows() + 1; r <= g->rows(); ++r) {
            const QString code = g->cellText(r, 1);
            for (const QString& p : prefixes)
                if (code.startsWith(p))
                    codes << code;
        }
        return codes;
    }
    // Joins the logged states of one function in the order they were written. In these tests 1
    // opens an action, 3 ends a completed one and 2 a cancelled one, so a full print reads "1,3".
    QString logStates(const char* id) {
        QStringList states;
        auto q = db->prepare("SELECT FStatement FROM GLLog WHERE FFunctionID = ? ORDER BY rowid");
        q->bind(1, u(id));
        (void)q->forEach([&] { states << q->getText(0); });
        return states.join(',');
    }
    RecordingHost host;
    // Kept so that TearDown can put it back.
    LedgerPrintHost* m_previous = nullptr;
};

TEST_F(InitPrint, TheFilterChoosesTheAccountsAndTheirItemRows) {
    frmInitData w(*db);
    struct Case {
        const char* name;
        O options;
        const char* codes;
    };
    O all;
    O detail;
    detail.selection = O::DetailOnly;
    O firstLevel;
    firstLevel.selection = O::Levels;
    // The level range ends at 1 unless it is raised, which is why firstLevel lists just 1999 and
    // 2241.
    O levels12 = firstLevel;
    levels12.endLevel = 2;
    // No fixture account stands at zero, so this gives the same list as no filter; the next test
    // covers rows that do drop out.
    O nonZero;
    nonZero.skipZero = true;
    const Case cases[] = {
        {"all", all, "1999,199901,199902,199902-客户,199902-C1,2241,224101"},
        // Only accounts no other account extends, with their class and item rows.
        {"detail", detail, "199901,199902,199902-客户,199902-C1,224101"},
        {"first level", firstLevel, "1999,2241"},
        {"levels 1 to 2", levels12, "1999,199901,199902,199902-客户,199902-C1,2241,224101"},
        {"non-zero", nonZero, "1999,199901,199902,199902-客户,199902-C1,2241,224101"},
    };
    for (const Case& c : cases) {
        // The hook takes the place of the filter dialog. It holds a reference to the current case
        // and is replaced in the next round.
        w.askPrintFilter = [&c](K) { return c.options; };
        // Fills the print grid without sending it to the host, which is enough to check the
        // selection.
        ASSERT_TRUE(w.PrepareInitPrint(0)) << c.name;
        EXPECT_EQ(printedCodes(w).join(','), u(c.codes)) << c.name;
    }
    // Names: the class total carries the class's "*" item, items their level.
    w.askPrintFilter = [&](K) { return detail; };
    ASSERT_TRUE(w.PrepareInitPrint(0));
    LedgerGrid* g = w.printGrid();
    QStringList names;
    for (int r = g->fixedRows() + 1; r <= g->rows(); ++r)
        if (g->cellText(r, 1).startsWith(QLatin1String("199902")))
            names << g->cellText(r, 2) + '/' + g->cellText(r, 9) + '/' + g->cellText(r, 7);
    // Each entry is name, balance and direction. The account is indented by two blanks, the class
    // total and the customer by four. The customer's 40 appears again in the class total and in
    // the account.
    EXPECT_EQ(names.join('|'), u("  测试199902/40/借|    客户小计/40/借|    甲公司/40/借")) << names.join('|').toStdString();
    // A credit account's balance prints positive.
    for (int r = g->fixedRows() + 1; r <= g->rows(); ++r) {
        if (g->cellText(r, 1) == QLatin1String("224101")) {
            // Stored as -100, printed as 100 with the credit sign.
            EXPECT_EQ(g->cellText(r, 9) + g->cellText(r, 7), u("100贷"));
        }
    }
}

TEST_F(InitPrint, SkippingZeroRowsLeavesOutZeroAccountsAtEveryLevel) {
    // The pattern zeroes the parent 2241 together with 224101, so both levels must disappear from
    // the print.
    ASSERT_TRUE(db->exec("UPDATE GLInitBal SET FBal = 0, FBalFor = 0 WHERE FAcctID LIKE '2241%'").ok());
    frmInitData w(*db);
    O nonZero;
    nonZero.skipZero = true;
    w.askPrintFilter = [&](K) { return nonZero; };
    ASSERT_TRUE(w.PrepareInitPrint(0));
    EXPECT_EQ(printedCodes(w).join(','), u("1999,199901,199902,199902-客户,199902-C1"));
}

TEST_F(InitPrint, PrintedPageCarriesTheTitlesAndAnEmptySelectionPrintsNothing) {
    frmInitData w(*db);
    w.askPrintFilter = [](K) { return O{}; };
    w.printPage(PrintAction::ButtonPrint);
    // Exactly one job, with the action passed in. Comparing the whole list also catches a second
    // print.
    ASSERT_EQ(host.actions, std::vector<int>{PrintAction::ButtonPrint});
    EXPECT_EQ(host.first.lineTexts(1).join('|'), u("初始数据表(科目)"));
    EXPECT_TRUE(host.first.lineTexts(2).contains(u("第1页"))) << host.first.lineTexts(2).join('|').toStdString();
    EXPECT_TRUE(host.first.lineTexts(2).join('|').contains(u("币别："))) << host.first.lineTexts(2).join('|').toStdString();
    EXPECT_TRUE(host.first.lineTexts(3).join('|').contains(u("样本公司")));
    EXPECT_TRUE(host.first.lineTexts(3).join('|').contains(u("日期：2024年1月1日")))
        << host.first.lineTexts(3).join('|').toStdString();
    EXPECT_EQ(logStates("E001002"), "1,3");

    // Nothing but zeros: nothing prints, and the user is told.
    ASSERT_TRUE(db->exec("UPDATE GLInitBal SET FBal = 0, FBalFor = 0").ok());
    O nonZero;
    nonZero.skipZero = true;
    w.askPrintFilter = [&](K) { return nonZero; };
    ui.clearRecords();
    w.printPage(PrintAction::ButtonPrint);
    // Still the one job from the first print; the second call ended with the prompt and never
    // reached the host.
    EXPECT_EQ(host.actions.size(), 1u);
    EXPECT_EQ(ui.prompts().join('|'), u("所选条件记录数为零"));
}

TEST_F(InitPrint, ACancelledFilterPrintsNothingAndLogsACancel) {
    frmInitData w(*db);
    w.askPrintFilter = [](K) {
        O cancelled;
        // Cancelling is a value of the selection itself, so the hook needs no separate way to
        // refuse.
        cancelled.selection = O::Cancelled;
        return cancelled;
    };
    w.printPage(PrintAction::Preview);
    EXPECT_TRUE(host.actions.empty());
    // The action is logged as begun before the filter is asked, so a cancel leaves two entries.
    EXPECT_EQ(logStates("E001002"), "1,2");
}

TEST_F(InitPrint, TrialBalancePlacesBalancesOnTheirSidesAndEndsWithTheTotals) {
    frmInitData w(*db);
    show(w, K::TrialBalance);
    bool asked = false;
    w.askPrintFilter = [&](K) {
        asked = true;
        return O{};
    };
    w.printPage(PrintAction::Preview);
    EXPECT_FALSE(asked);  // the trial balance prints without a filter
    ASSERT_EQ(host.actions, std::vector<int>{PrintAction::Preview});
    EXPECT_EQ(host.first.lineTexts(1).join('|'), u("试算平衡表(初始数据)"));
    LedgerGrid* g = w.printGrid();
    // The trial balance has a second heading row, so its data starts at row 3.
    EXPECT_EQ(g->fixedRows(), 2);
    QString credit2241, last;
    for (int r = 3; r <= g->rows(); ++r) {
        if (g->cellText(r, 1) == QLatin1String("2241"))
            credit2241 = g->cellText(r, 8) + '/' + g->cellText(r, 9);
        // Overwritten in each round, so it ends with the code cell of the last row, the totals
        // line.
        last = g->cellText(r, 1);
    }
    // Column 8 is the debit side and stays empty; the credit balance of 100 stands in column 9.
    EXPECT_EQ(credit2241, "/100");  // the opening credit side
    EXPECT_EQ(last, u("    合    计"));
    // The side already tells debit from credit, so the direction column is not needed.
    EXPECT_TRUE(g->colHidden(7));
    // The trial balance is logged under a function number of its own.
    EXPECT_EQ(logStates("E001006"), "1,3");
}

TEST_F(InitPrint, ColumnsHiddenOnScreenAreNeitherPrintedNorExported) {
    frmInitData w(*db);  // period 1 on the base page: code, name, direction, balance
    w.askPrintFilter = [](K) { return O{}; };
    ASSERT_TRUE(w.PrepareInitPrint(0));
    LedgerGrid* g = w.printGrid();
    QStringList shown;
    for (int c = 1; c <= g->cols(); ++c)
        if (!g->colHidden(c))
            shown << QString::number(c);
    // The columns for quantities, movements and foreign amounts are hidden in period 1 and must
    // stay out of the print as well.
    EXPECT_EQ(shown.join(','), "1,2,7,9");

    common::ExpData exp;
    w.describeExport(exp);
    // The export asks for its rows one at a time through this callback, so the window must outlive
    // the run.
    exp.LoadData = [&w](std::int32_t n, common::ColData& data) { w.ExpData_LoadData(n, data); };
    const QString file = path("init.csv");
    ASSERT_TRUE(exp.RunExportTo(file, common::ExportFormat::CsvUtf8, u("初始数据")).ok());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The headings are those of the four printed columns, in the same order.
    EXPECT_TRUE(text.contains(u("科目代码,科目名称,方向,期初余额"))) << text.left(200).toStdString();
    // The indent of the name survives in the file, and the credit balance is positive next to its
    // direction, as in print.
    EXPECT_TRUE(text.contains(u("224101,  测试224101,贷,100"))) << text.toStdString();
}

TEST_F(InitPrint, InventoryPagePrintsTheItemsOfTheChosenLocation) {
    // The account must be marked for inventory before the window is made, because the test then
    // looks for its page in the window's list.
    for (const char* sql :
         {"UPDATE GLAcct SET FInventory = 1 WHERE FAcctID = '199901'",
          "INSERT INTO ICItem (FItemID, FItemName, FModel, FAcctID, FTrack) VALUES ('I1', '钢材', 'A3', '199901', 0)",
          "INSERT INTO ICStock (FStockID, FStockName) VALUES (1, '一库')",
          "INSERT INTO ICInitData (FStockID, FItemID, FIdent, FReceive, FDebit, FSend, FCredit, FBegQty, FBegBal) "
          "VALUES (1, 'I1', ' ', 2, 200000, 1, 100000, 3, 300000)",
          // A batch row at the location counts in the opening stock.
          "INSERT INTO ICInitData (FStockID, FItemID, FIdent, FBegQty, FBegBal) VALUES (1, 'I1', 'B7', 1, 50000)"})
        ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
    frmInitData w(*db);
    const int i = w.FindPageIndex(K::Inventory, QStringLiteral("199901"));
    ASSERT_GE(i, 0);
    w.pageList()->setCurrentIndex(i);
    auto* stock = w.findChild<QComboBox*>(QStringLiteral("lstStock"));
    ASSERT_TRUE(stock);
    // The location is chosen by its number, not by its place in the list.
    stock->setCurrentIndex(stock->findData(1));
    w.askPrintFilter = [](K) { return O{}; };
    w.printPage(PrintAction::Preview);
    ASSERT_EQ(host.actions, std::vector<int>{PrintAction::Preview});
    EXPECT_EQ(host.first.lineTexts(1).join('|'), u("初始数据表(存货)"));
    LedgerGrid* g = w.printGrid();
    // Both stock rows belong to item I1 and must merge into one printed line.
    ASSERT_EQ(g->rows(), g->fixedRows() + 1);
    QStringList cells = g->rowCells(g->rows());
    // Quantities are stored plainly and amounts in ten-thousandths: 200000 shows as 20. The
    // opening adds the batch row: 3 + 1 = 4 pieces and 30 + 5 = 35 in value. The model follows the
    // name in one cell.
    EXPECT_EQ(cells.mid(0, 9).join('/'), u("I1/钢材 A3/2/20/1/10//4/35"));
    EXPECT_EQ(logStates("E003002"), "1,3");
}

TEST_F(InitPrint, FixedAssetPageListsTheCardsAndDeletesOneAfterAsking) {
    // A card is spread over three tables: its master data in FACard, its values in FABal and its
    // year figures in FAInitBal. The set's asset and depreciation accounts match those on the
    // card.
    for (const char* sql :
         {"UPDATE GLPref SET FAssetAc = '1601', FDeprAc = '1602'",
          "INSERT OR REPLACE INTO FAGroup (FGroupID, FGroupName) VALUES (1, '房屋')",
          "INSERT INTO FACard (FAssetID, FAssetName, FServiceDate, FOrgValService, FDeprService, FAssetAcID, "
          "FDeprAcID, FDevalueAcID) VALUES ('F01', '厂房', '2020-01-01', 0, 0, '1601', '1602', '')",
          "INSERT INTO FABal (FPeriod, FAssetID, FGroupID, FOrgVal, FAccumDepr, FAccumDevalue) "
          "VALUES (1, 'F01', 1, 5000000, 1000000, 0)",
          "INSERT INTO FAInitBal (FAssetID, FYtdDepr, FDebitOrg, FCreditOrg, FDebitDepr, FCreditDepr, FYtdDevalue) "
          "VALUES ('F01', 0, 0, 0, 0, 0, 0)"})
        ASSERT_TRUE(db->exec(u(sql)).ok()) << sql;
    frmInitData w(*db);
    // A child widget counts as visible only when its window is shown, and the checks below ask for
    // that.
    w.show();
    show(w, K::Assets);
    LedgerGrid* g = w.assetGrid();
    ASSERT_TRUE(g->isVisible());
    EXPECT_FALSE(w.grid()->isVisible());
    // Period 1: one heading row; the card, its category's subtotal, the total.
    ASSERT_EQ(g->fixedRows(), 1);
    // Four rows: the heading, the card, the subtotal of its category and the grand total.
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(g->cellText(2, 1) + '/' + g->cellText(2, 2) + '/' + g->cellText(2, 3) + '/' + g->cellText(2, 4),
              u("房屋/F01/厂房/500"));
    EXPECT_EQ(g->cellText(3, 1), u("   小  计"));
    // Column 8 holds the accumulated depreciation: 1000000 in the table is 100 here.
    EXPECT_EQ(g->cellText(4, 1) + '/' + g->cellText(4, 8), u("   合  计/100"));
    EXPECT_TRUE(g->colHidden(5));
    EXPECT_FALSE(g->colHidden(8));

    // Row 2 is the card; the rows below it are totals.
    g->setCurrentRow(2);
    // The answer is set before the call, because the question is asked and answered inside it.
    ui.answer(MsgResult::No);
    w.deleteAssetCard();
    EXPECT_EQ(ui.prompts().join('|'), u("是否确认删除固定资产“厂房”？"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard"), 1);
    ui.answer(MsgResult::Yes);
    w.deleteAssetCard();
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACard"), 0);
    // With the last card gone its subtotal and the total go too, leaving the heading.
    EXPECT_EQ(g->rows(), 1);
    // The refused deletion logs 1 and 2, the confirmed one 1 and 3.
    EXPECT_EQ(logStates("E002004"), "1,2,1,3");
}

TEST_F(InitPrint, OpeningCommandsLeaveTheNavigatorOnceTheSetIsEnabled) {
    // The command table must be filled first, or the list would be empty for the wrong reason.
    period::RegisterPeriodCommands();
    // Asks the table anew at each call, so that a changed setting shows. Other commands of the
    // group are ignored.
    auto shown = [] {
        QStringList names;
        for (const common::NavigatorCommand& c : common::CommandsOfGroup(QStringLiteral("Account")))
            if (c.name == QLatin1String("mnuWInitData") || c.name == QLatin1String("mnuWCloseInit"))
                names << c.name;
        return names.join(',');
    };
    EXPECT_EQ(shown(), "mnuWInitData,mnuWCloseInit");
    setPref("FClosed", true);
    EXPECT_EQ(shown(), "");
    int refreshed = 0;
    common::SetNavigatorRefresh([&] { ++refreshed; });
    common::RefreshNavigator();
    // The callback refers to a local counter, so it is taken out before the test returns.
    common::SetNavigatorRefresh({});
    EXPECT_EQ(refreshed, 1);
}

}  // namespace
}  // namespace qb::opening
