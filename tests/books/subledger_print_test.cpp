// Printing the detail ledger: carry rows and titles on the laid-out pages of
// the print grid, the pre-printed document types and fields, page-setup
// captions, and a PDF of a whole ledger.
#include "tests/books/ledger_fixture.h"
#include "tests/books/ledger_print_grid.h"

#include "books/subledger/subledger_note_fields.h"
#include "books/subledger/subledger_print.h"
#include "common/note_print_setup.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/note_print/note_layout.h"
#include "platform/note_print/note_printer.h"
#include "voucher/print/note_setup.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;

// Common ground for the printing tests: a build puts the ledger of filter f into the scratch
// database, FillPrintGrid turns it into grid rows, and the test then attaches a SubLedgerPrinting
// or a SubLedgerNotePrint to the grid before it starts a print. The printing objects are locals of
// each test, so they go before the grid they were attached to.
class SubLedgerPrint : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        // The titles and labels expected further down are made from these two names, for example
        // 库存现金日记账 and (6602)管理费用, so a change here has to be followed there.
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = '库存现金' WHERE FAcctID = '1001'").ok());
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = '管理费用' WHERE FAcctID = '6602'").ok());
    }
    // Fourteen entries on 6602 in period 1 with carry rows on, in a print
    // grid of eight body rows a page: the account fills three printed pages.
    void threePageLedger() {
        // Entry i debits 6602 with 10 times i. Entries 1 to 6 make 210, 7 to 12 make 570, and 13
        // and 14 make 270, 1050 together. A full page of eight rows loses one row to each carry
        // row, which is why six entries fit on pages 1 and 2.
        for (int i = 1; i <= 14; ++i)
            voucher(1, i, {{"6602", 10.0 * i, 0}, {"2202", 0, 10.0 * i}});
        // The flags have to be set before build(f), which is handed the filter as it stands at
        // that moment.
        f = filter("6602", "6602", 1, 1);
        f.includeUnposted = true;
        f.forwardLines = true;
        ASSERT_TRUE(build(f).ok());
        // The 7 is the scratch key the printing objects are given as well; with different keys the
        // grid and the carry sums would be taken from different rows. The 8 is the number of body
        // rows a page.
        test::FillPrintGrid(grid, *scratch, 7, 8);
    }
    SubLedgerFilter f;
    LedgerGrid grid;
};

// Follows one account over three pages: what a page carries out has to be what the next one brings
// in, and the amounts run on from the start of the period instead of starting again on each page.
TEST_F(SubLedgerPrint, CarryRowsCarryPageSumsAndLastBalanceIntoTheNextPage) {
    threePageLedger();
    SubLedgerPrinting printing(*db, *scratch, 7, f);
    // The grid is attached first and the print begun afterwards; only then is the grid's carry-row
    // switch checked and a layout made.
    printing.attachPrintGrid(grid);
    printing.beginPrint(grid);
    ASSERT_TRUE(grid.forwardLines());

    LedgerPrintLayout layout(grid);
    // An ASSERT, because page(2) below needs three pages; on failure the message shows the rows
    // per page, the band count and the grid's rows.
    ASSERT_EQ(layout.pageCount(), 3) << layout.bodyRowsPerPage() << " " << layout.bandCount() << " " << grid.rows();
    const qb::LedgerPage p1 = layout.page(0);
    const qb::LedgerPage p2 = layout.page(1);
    const qb::LedgerPage p3 = layout.page(2);
    EXPECT_FALSE(p1.hasCarryRow(CarryRow::In));
    ASSERT_TRUE(p1.hasCarryRow(CarryRow::Out));
    // Page 1: the opening line and entries 1 to 6; the opening line is not summed.
    EXPECT_EQ(p1.carryCell(CarryRow::Out, SubLedgerCol::Explanation), u("(过次页)"));
    // 10 + 20 + 30 + 40 + 50 + 60 = 210.
    EXPECT_EQ(p1.carryCell(CarryRow::Out, SubLedgerCol::Debit), "210.00");
    // A column without any amount carries an empty text, not 0.00.
    EXPECT_EQ(p1.carryCell(CarryRow::Out, SubLedgerCol::Credit), "");
    EXPECT_EQ(p1.carryCell(CarryRow::Out, SubLedgerCol::Balance), "210.00");
    EXPECT_EQ(p1.carryCell(CarryRow::Out, SubLedgerCol::Direction), u("借"));

    ASSERT_TRUE(p2.hasCarryRow(CarryRow::In));
    EXPECT_EQ(p2.carryCell(CarryRow::In, SubLedgerCol::Explanation), u("(承前页)"));
    EXPECT_EQ(p2.carryCell(CarryRow::In, SubLedgerCol::Debit), "210.00");
    EXPECT_EQ(p2.carryCell(CarryRow::In, SubLedgerCol::Balance), "210.00");
    // Page 2 has no total row: its period began on page 1, so it carries
    // the period's entries 1 to 12 (210.00 brought in and 570.00 of its
    // own), as the pre-printed forms carry them.
    EXPECT_EQ(p2.carryCell(CarryRow::Out, SubLedgerCol::Debit), "780.00");
    EXPECT_EQ(p3.carryCell(CarryRow::In, SubLedgerCol::Debit), "780.00");
    // The account has debits only and opens at nothing, so the balance brought forward equals the
    // sum of the debits: 210.00 + 570.00.
    EXPECT_EQ(p3.carryCell(CarryRow::In, SubLedgerCol::Balance), "780.00");
    // Page 3 is the last one, so there is no page to carry to.
    EXPECT_FALSE(p3.hasCarryRow(CarryRow::Out));
    // What page 3 brings in and its own entries 13 and 14 make its period
    // total.
    EXPECT_EQ(*Money::parse(p3.carryCell(CarryRow::In, SubLedgerCol::Debit)) + test::yuan(130 + 140),
              test::yuan(1050));

    // Laid out again from page 3 alone (a preview jumping to the end), the
    // carry row is the same.
    LedgerPrintLayout again(grid);
    // The print is begun anew before the new layout is asked for a page. The test goes straight to
    // page 3, so 780.00 has to come out without pages 1 and 2 having been requested from this
    // layout.
    printing.beginPrint(grid);
    EXPECT_EQ(again.page(2).carryCell(CarryRow::In, SubLedgerCol::Debit), "780.00");
}

TEST_F(SubLedgerPrint, AllCurrenciesInColumnsPrintNoCarryRows) {
    threePageLedger();
    // The mode changes after the build, so the rows are the same as in the carry test and
    // f.forwardLines is still on. The currency mode alone has to switch the carry rows off.
    f.currencyMode = CurrencyMode::AllInColumns;
    SubLedgerPrinting printing(*db, *scratch, 7, f);
    printing.attachPrintGrid(grid);
    printing.beginPrint(grid);
    EXPECT_FALSE(grid.forwardLines());
    LedgerPrintLayout layout(grid);
    for (int i = 0; i < layout.pageCount(); ++i) {
        const qb::LedgerPage p = layout.page(i);
        EXPECT_FALSE(p.hasCarryRow(CarryRow::In) || p.hasCarryRow(CarryRow::Out)) << i;
    }
    // Asked directly, the answer is empty too.
    QString in, out;
    // Both texts start out empty, so the check shows that the call wrote nothing into them.
    printing.carried().answer(grid, CurrencyMode::AllInColumns, 2, 10, 15, false, in, out);
    EXPECT_TRUE(in.isEmpty() && out.isEmpty());
}

TEST_F(SubLedgerPrint, EveryAccountPageStartsASheetWithItsOwnTitle) {
    // With this preference on, the cash account is expected under the title 日记账, while 6602 keeps
    // 明细账.
    setPref("FPrintJnl", true);
    voucher(1, 1, {{"1001", 100, 0}, {"6602", 0, 100}});
    f = filter("1001", "6602", 1, 1);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    // Thirty rows would hold both short accounts on one sheet, so a second page can come only from
    // the break between the accounts.
    test::FillPrintGrid(grid, *scratch, 7, 30);
    SubLedgerPrinting printing(*db, *scratch, 7, f);
    printing.labels = [] {
        SubLedgerLabels l;
        l.currency = u("币别：人民币");
        l.titleSuffix = u("（非正式）");
        return l;
    };
    QStringList layoutsApplied;
    // Records the account of each call. The checks look at the last entry, so it does not matter
    // how often a page's layout is applied.
    printing.applyAccountLayout = [&](LedgerGrid&, const QString& account) { layoutsApplied << account; };
    printing.attachPrintGrid(grid);
    printing.beginPrint(grid);

    LedgerPrintLayout layout(grid);
    ASSERT_EQ(layout.pageCount(), 2);  // the forced break starts the second account on a new sheet
    // Each account's own columns are in force while its page is laid out.
    const qb::LedgerPage cash = layout.page(0);
    // This has to stand before page(1) is asked for, since that call makes 6602 the last entry. On
    // an empty list value(-1) gives an empty string, so a callback that never ran fails the check
    // without a crash.
    EXPECT_EQ(layoutsApplied.value(layoutsApplied.size() - 1), "1001");
    const qb::LedgerPage cost = layout.page(1);
    EXPECT_EQ(layoutsApplied.value(layoutsApplied.size() - 1), "6602");
    EXPECT_EQ(cash.lineTexts(1), QStringList{u("库存现金日记账（非正式）")});
    EXPECT_EQ(cash.lineTexts(4), (QStringList{u("明细科目：(1001)库存现金"), u("币别：人民币")}));
    EXPECT_EQ(cost.lineTexts(1), QStringList{u("管理费用明细账（非正式）")});
    EXPECT_EQ(cost.lineTexts(4).value(0), u("明细科目：(6602)管理费用"));
    EXPECT_TRUE(layoutsApplied.contains("1001") && layoutsApplied.contains("6602"));
}

TEST_F(SubLedgerPrint, WholeLedgerRendersAsPdf) {
    threePageLedger();
    SubLedgerPrinting printing(*db, *scratch, 7, f);
    printing.attachPrintGrid(grid);
    printing.beginPrint(grid);
    const QString pdf = path("ledger.pdf");
    // Starts at 0, so the 3 expected below must have been written by the call.
    int pages = 0;
    ASSERT_TRUE(PrintLedgerToPdf(grid, pdf, &pages));
    EXPECT_EQ(pages, 3);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

// --- Page sums ----------------------------------------------------------

TEST(SubLedgerPageSums, StopAtTheNearestTotalRowAboveThePageEnd) {
    // One body row of the grid, with its amounts as text. An empty text stands for no amount, and
    // thousands separators are allowed.
    struct Row {
        const char* exp;
        const char* debitFor;
        const char* debit;
        const char* credit;
    };
    // The expected sums are listed as debit, credit, debitFor, whereas a Row lists debitFor,
    // debit, credit; mind the order when adding a case. In the first case only b and c lie below
    // the total, so the debit is 5 + 7 = 12 and the 100 is left out. The second case has a total
    // row with text behind its caption, which must still stop the sum.
    const struct {
        const char* name;
        std::vector<Row> rows;
        const char* debit;
        const char* credit;
        const char* debitFor;
    } cases[] = {
        {"two entries after the period total",
         {{"a", "", "100", ""}, {"    本 期 合 计", "", "100", ""}, {"b", "", "5", ""}, {"c", "1.5", "7", "2"}},
         "12",
         "2",
         "1.5"},
        {"a period total followed by its period",
         {{"a", "", "100", ""}, {"    本 期 合 计  3", "", "100", ""}, {"b", "", "5", ""}},
         "5",
         "0",
         "0"},
        {"no total on the page", {{"a", "", "1,000.25", ""}, {"b", "", "", "3"}}, "1000.25", "3", "0"},
        {"the page ends on a total", {{"a", "", "9", ""}, {"    本 年 累 计", "", "9", ""}}, "0", "0", "0"},
    };
    for (const auto& c : cases) {
        LedgerGrid grid;
        grid.setCols(21);
        grid.setFixedRows(1);
        grid.setRows(1 + int(c.rows.size()));
        // The callback holds c by reference. That is sound because the grid lives inside the same
        // pass of the loop.
        grid.setRowRequest([&](int row, QString& text, QColor&) {
            QStringList cells(21);
            // Grid rows count from 1 and row 1 is the heading, so grid row 2 shows rows[0].
            if (row > 1) {
                const Row& r = c.rows[std::size_t(row - 2)];
                // The list counts from 0 and the grid's columns from 1: cells[14] is column 15,
                // the debit in original currency, cells[15] is column 16, the base debit, and
                // cells[17] is column 18, the base credit.
                cells[5] = QString::fromUtf8(r.exp);
                cells[14] = QString::fromUtf8(r.debitFor);
                cells[15] = QString::fromUtf8(r.debit);
                cells[17] = QString::fromUtf8(r.credit);
            }
            // Each cell is closed by a null character, the last one too: 20 from the join and one
            // more for 21 cells.
            text = cells.join(QChar::Null) + QChar::Null;
        });
        // Both ends of the range count. With four body rows it runs from 2 to 5, and the amount in
        // row 5 belongs to the sum.
        const PageSums sums = PageColumnSums(grid, 2, grid.rows(), CurrencyMode::Base);
        EXPECT_EQ(sums.debit, *Money::parse(c.debit)) << c.name;
        // Columns are also found by name in differing letter case. A balance is no sum, so BALANCE
        // gives zero.
        EXPECT_EQ(sums.byName("credit"), *Money::parse(c.credit)) << c.name;
        EXPECT_EQ(sums.byName("DebitFor"), *Money::parse(c.debitFor)) << c.name;
        EXPECT_TRUE(sums.byName("BALANCE").isZero()) << c.name;
        EXPECT_TRUE(PageColumnSums(grid, 2, grid.rows(), CurrencyMode::AllInColumns).debit.isZero()) << c.name;
    }
}

// --- Document types and captions ----------------------------------------

TEST_F(SubLedgerPrint, DocumentTypeFollowsAccountKindAndCurrencyMode) {
    // Cash, bank and other accounts each have three codes, one per currency mode. Showing the
    // currencies in columns, or having no account, gives 000.
    const struct {
        const char* account;
        CurrencyMode mode;
        const char* type;
    } cases[] = {
        {"1001", CurrencyMode::Base, "007"},   {"1001", CurrencyMode::Foreign, "010"},
        {"1001", CurrencyMode::All, "013"},    {"100201", CurrencyMode::Base, "009"},
        {"100201", CurrencyMode::Foreign, "011"}, {"100201", CurrencyMode::All, "014"},
        {"6602", CurrencyMode::Base, "004"},   {"6602", CurrencyMode::Foreign, "012"},
        {"6602", CurrencyMode::All, "015"},    {"1001", CurrencyMode::AllInColumns, "000"},
        {"", CurrencyMode::Base, "000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubLedgerNoteType(*db, c.mode, c.account), c.type) << c.account << " " << int(c.mode);
    // Every type but "000" has its row, switched off and without a layout.
    for (const auto& c : cases) {
        // 000 has no row, and the query result below is dereferenced, so this type must be
        // skipped.
        if (QLatin1String(c.type) == QLatin1String("000"))
            continue;
        EXPECT_EQ(db->scalar("SELECT FInUse FROM GLNoteType WHERE FCode = ?", {u(c.type)})->toInt(), 0) << c.type;
        EXPECT_FALSE(common::PrepareNotePrint(*db, u(c.type), true)) << c.type;
    }
}

TEST(SubLedgerCaptions, PageSetupCaptionsPerMode) {
    LedgerGrid grid;
    // Twelve columns plus three groups of three currencies give 21, the same 3 that is passed to
    // SubLedgerColumnCaption.
    grid.setCols(12 + 3 * 3);
    grid.setFixedRows(2);
    grid.setRows(2);
    grid.setRowRequest([](int row, QString& text, QColor&) {
        // Eleven separators close columns 1 to 11, so the names start at column 12: debits in 12
        // to 14, credits in 15 to 17, the empty direction cell in 18 and balances in 19 to 21.
        text = row == 2 ? QString(11, u'|') + u("美元|港币|本位币|美元|港币|本位币||美元|港币|本位币|") : QString(21, u'|');
    });
    // With currencies in columns the caption joins the group to the name in heading row 2, as in
    // 借方 + 美元 for column 12. The other modes do not use those names: column 15 reads 美元 in this
    // grid but is 原币借方金额 in Foreign mode. Column 22 lies past the last one and gives an empty
    // caption.
    const struct {
        int col;
        CurrencyMode mode;
        const char* caption;
    } cases[] = {
        {4, CurrencyMode::Base, "日期"},           {11, CurrencyMode::Base, "业务编号"},
        {15, CurrencyMode::Base, ""},              {15, CurrencyMode::Foreign, "原币借方金额"},
        {16, CurrencyMode::All, "借方金额"},       {16, CurrencyMode::Foreign, "本位币借方金额"},
        {21, CurrencyMode::Base, "余额"},          {22, CurrencyMode::Base, ""},
        {3, CurrencyMode::Base, ""},               {12, CurrencyMode::AllInColumns, "借方美元"},
        {14, CurrencyMode::AllInColumns, "借方本位币"}, {15, CurrencyMode::AllInColumns, "贷方美元"},
        {18, CurrencyMode::AllInColumns, "余额借贷"}, {21, CurrencyMode::AllInColumns, "余额本位币"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubLedgerColumnCaption(grid, c.col, c.mode, 3), u(c.caption)) << c.col << " " << int(c.mode);
}

TEST_F(SubLedgerPrint, AccountNameFromALabel) {
    // The first-level cases rest on this length: the first 4 characters of 100201 are 1002.
    ASSERT_EQ(common::CurrentSession.codeLengths[0], 4);
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = '工行' WHERE FAcctID = '100201'").ok());
    ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = '银行存款' WHERE FAcctID = '1002'").ok());
    // The code is taken from the parentheses, without a part after a hyphen, and the name comes
    // from the account table, not from the label. A label without a code, or with an unknown one,
    // gives an empty text.
    const struct {
        const char* label;
        bool firstLevel;
        const char* value;
    } cases[] = {
        {"(1001)库存现金", false, "1001 库存现金"},
        {"(100201)银行存款 - 工行", false, "100201 工行"},
        {"(100201)银行存款 - 工行", true, "1002 银行存款"},
        {"(100201-C01)工行 - (客户)甲", false, "100201 工行"},
        {"(9999)不存在", false, ""},
        {"库存现金", false, ""},
        {"", false, ""},
        {"()空", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAcctNameFromLabel(*db, u(c.label), c.firstLevel), u(c.value)) << c.label;
}

// --- Pre-printed forms --------------------------------------------------

class SubLedgerNote : public SubLedgerPrint {
protected:
    // A cash-journal layout of three detail rows, registered and switched on
    // for the base-currency cash type.
    void registerCashLayout() {
        note::NoteLayout l;
        l.name = u("现金日记账");
        l.typeCode = QStringLiteral("7");
        // Three rows leave little room beside the carry rows: sheet 1 takes the opening line, one
        // entry and the carry-out row, and a middle sheet has a single row between its two carry
        // rows.
        l.detailRows = 3;
        auto field = [&](const char* name, double y, bool detail, const char* format = "") {
            note::NoteObject o;
            o.name = u(name);
            o.x = 100;
            o.y = y;
            o.w = 400;
            o.h = 50;
            o.detail = detail;
            o.format = u(format);
            l.objects.push_back(o);
        };
        // The fields share their x and width, and the detail fields even their y. The tests read
        // values by field name, so the overlap does not matter.
        field("ACCTNAME", 100, false);
        field("现金日记账", 160, false);
        field("YEAR", 220, false);
        field("TotalDebit", 1200, false);
        field("EXP", 400, true);
        field("DEBIT", 400, true, "#,##0.00");
        field("BALANCE", 400, true, "#,##0.00");
        field("DC", 400, true);
        const QString file = path("cash.ndf");
        // The order counts: the file is written, then registered, and only then can the update
        // find its row by the name 现金 and tie it to type 007. The type is switched on last.
        ASSERT_TRUE(note::WriteNoteLayoutFile(file, l).ok());
        ASSERT_TRUE(voucher::RegisterNoteFile(*db, u("现金日记账"), file, u("现金")));
        ASSERT_TRUE(db->exec("UPDATE GLNoteType SET FNotePrintID = (SELECT FID FROM GLNoteFile WHERE FName = ?) "
                             "WHERE FCode = '007'",
                             {u("现金")})
                        .ok());
        common::SetNoteTypeInUse(*db, QStringLiteral("007"), true);
    }
};

TEST_F(SubLedgerNote, CashLedgerPrintsOnItsFormWithCarryRowsAndTotalsOnTheLastSheet) {
    EXPECT_FALSE(common::PrepareNotePrint(*db, QStringLiteral("007"), true));  // no layout yet
    voucher(1, 1, {{"1001", 100, 0}, {"6001", 0, 100}}, 10);
    voucher(1, 2, {{"1001", 40, 0}, {"6001", 0, 40}}, 11);
    f = filter("1001", "1001", 1, 1);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    test::FillPrintGrid(grid, *scratch, 7, 30);
    registerCashLayout();
    ASSERT_EQ(SubLedgerNoteType(*db, f.currencyMode, "1001"), "007");
    ASSERT_TRUE(common::PrepareNotePrint(*db, QStringLiteral("007"), false));

    SubLedgerNotePrint fields(*db, *scratch, 7);
    fields.setSource(&grid, true);
    SubLedgerLabels labels;
    labels.period = u("会计期间：2024年1月");
    fields.setLabels(labels);
    fields.setForwardLines(true);
    note::NotePrinter printer;
    fields.attach(printer);
    ASSERT_TRUE(printer.beginPrint());
    ASSERT_EQ(printer.recordCount(), 1);
    ASSERT_TRUE(printer.carryForward());
    // Lines: 上年结转, the two entries, the totals.
    ASSERT_GE(printer.entryCount(1), 5);
    // At least five lines on three-row sheets: two on the first, one on the second, and the rest
    // from the third on.
    ASSERT_GE(printer.pageCount(), 3);

    const note::LaidOutNote first = printer.layoutNote(0);
    EXPECT_EQ(first.field("ACCTNAME"), u("(1001)库存现金"));
    EXPECT_EQ(first.field("现金日记账"), u("现金日记账"));
    EXPECT_EQ(first.field("YEAR"), "2024");
    EXPECT_EQ(first.field("TotalDebit"), "");  // not the record's last sheet
    EXPECT_EQ(first.field("EXP", 1), u("摘要"));
    EXPECT_EQ(first.field("DEBIT", 1), "100.00");
    // The carry-out row of sheet 1 (opening line and the first entry).
    EXPECT_EQ(first.field("EXP", 2), u("过次页"));
    // Only the first entry counts; the opening line above it adds nothing to the carried debit.
    EXPECT_EQ(first.field("DEBIT", 2), "100.00");
    EXPECT_EQ(first.field("BALANCE", 2), "100.00");
    EXPECT_EQ(first.field("DC", 2), u("借"));
    const note::LaidOutNote second = printer.layoutNote(1);
    // The form's carry captions have no parentheses, unlike those on the grid's own pages.
    EXPECT_EQ(second.field("EXP", 0), u("承前页"));
    EXPECT_EQ(second.field("DEBIT", 0), "100.00");

    const note::LaidOutNote last = printer.layoutNote(printer.pageCount() - 1);
    EXPECT_EQ(last.field("TotalDebit"), "TotalDebit");  // the field name comes back: no value of its own
}

TEST_F(SubLedgerNote, AMissingLayoutFileCancelsThePrint) {
    voucher(1, 1, {{"1001", 100, 0}, {"6001", 0, 100}});
    f = filter("1001", "1001", 1, 1);
    f.includeUnposted = true;
    ASSERT_TRUE(build(f).ok());
    test::FillPrintGrid(grid, *scratch, 7, 30);
    registerCashLayout();
    ASSERT_TRUE(common::PrepareNotePrint(*db, QStringLiteral("007"), false));
    // The file goes after the preparation has succeeded, so it is beginPrint that has to notice
    // the loss.
    ASSERT_TRUE(QFile::remove(path("cash.ndf")));
    // Clears earlier messages, so the box examined below comes from the steps that follow.
    ui.clearRecords();
    SubLedgerNotePrint fields(*db, *scratch, 7);
    fields.setSource(&grid, true);
    note::NotePrinter printer;
    fields.attach(printer);
    EXPECT_FALSE(printer.beginPrint());
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("套打文件: "))) << ui.lastBox().prompt.toStdString();
}

}  // namespace
}  // namespace qb::books
