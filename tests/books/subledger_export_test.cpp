// Export of the detail ledger: the rebuild before an all-pages export, the
// exported columns and captions, the book and account columns read back
// from a workbook, and the failure of a write.
#include "tests/books/ledger_fixture.h"
#include "tests/books/ledger_print_grid.h"
#include "tests/support/xlsx_sheet.h"

#include "books/subledger/subledger_export.h"
#include "common/export/export_protocol.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <gtest/gtest.h>

namespace qb::books {
namespace {

using test::u;

using test::ReadSheet;

class SubLedgerExporting : public test::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        ASSERT_TRUE(db->exec("UPDATE GLAcct SET FAcctName = '库存现金' WHERE FAcctID = '1001'").ok());
        ASSERT_TRUE(db->exec("DELETE FROM GLLog").ok());
    }
    // Two accounts, the cash account first.
    void twoAccounts() {
        voucher(1, 1, {{"1001", 100, 0}, {"6602", 0, 100}});
        f = filter("1001", "6602", 1, 1);
        f.includeUnposted = true;
        ASSERT_TRUE(build(f).ok());
        test::FillPrintGrid(grid, *scratch, 7, 40);
    }
    QStringList logStates() {
        QStringList out;
        auto q = db->prepare("SELECT FStatement FROM GLLog WHERE FFunctionID = 'F003036' ORDER BY rowid");
        while (q && q->next().valueOr(false))
            out << q->getText(0);
        return out;
    }
    // Exports into the workbook at `file` instead of asking for a file.
    void toFile(SubLedgerExport& e, const QString& file) {
        e.run = [file](common::ExpData& exp, const QString& title) -> Result<int> {
            if (auto r = exp.RunExportTo(file, common::ExportFormat::Xlsx, title); !r)
                return r.error();
            return 1;
        };
    }
    SubLedgerFilter f;
    LedgerGrid grid;
};

TEST_F(SubLedgerExporting, AllPagesRebuildOnlyAfterAOnePageBuild) {
    twoAccounts();
    SubLedgerExport e(*db, *scratch, 7, f);
    toFile(e, path("all.xlsx"));
    int rebuilds = 0;
    EXPECT_EQ(e.exportAll(grid, true, [&] { ++rebuilds; }), 1);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(logStates(), (QStringList{"1", "3"}));
    // The rebuild left every page built: the next export goes straight on.
    EXPECT_EQ(e.exportAll(grid, false, [&] { ++rebuilds; }), 1);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(SubLedgerExporting, BookTextFollowsTheJournalSetting) {
    twoAccounts();
    for (const bool journal : {true, false}) {
        setPref("FPrintJnl", journal);
        SubLedgerExport e(*db, *scratch, 7, f);
        e.labels = [] {
            SubLedgerLabels l;
            l.currency = u("币别：人民币");
            return l;
        };
        const QString file = path(journal ? "jnl.xlsx" : "sub.xlsx");
        toFile(e, file);
        ASSERT_EQ(e.exportAll(grid, false, {}), 1);
        const auto rows = ReadSheet(file);
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[0].value(0), u("科目"));
        EXPECT_EQ(rows[0].value(1), u("明细科目_币别"));
        // Row 2 is the first line of the cash page, padded to its width.
        const QString book = rows[1].value(0);
        EXPECT_EQ(book.size(), 80);
        EXPECT_EQ(book.trimmed(), journal ? u("库存现金日记账") : u("库存现金明细账"));
        EXPECT_EQ(rows[1].value(1).trimmed(), u("明细科目：(1001)库存现金|币别：人民币"));
        // The other account's lines name their own book.
        EXPECT_EQ(rows.back().value(0).trimmed(), u("6602明细账"));
    }
}

TEST_F(SubLedgerExporting, AmountsGoOverAsExactNumbers) {
    twoAccounts();
    SubLedgerExport e(*db, *scratch, 7, f);
    common::ExpData exp;
    e.describe(exp, grid, true);
    // Shown: date, voucher, explanation, 15 to 21; and the hidden business
    // number, which the all-pages export always takes.
    ASSERT_EQ(exp.ColumnCount(), 2 + 3 + 1 + 7);
    EXPECT_EQ(exp.ColumnCaption(3), u("日期"));
    EXPECT_EQ(exp.ColumnCaption(6), u("业务编号"));
    EXPECT_EQ(exp.ColumnCaption(8), u("借方本位币金额"));
    EXPECT_EQ(exp.ColumnType(8), common::ExportType::Double);
    EXPECT_EQ(exp.ColumnType(10), common::ExportType::Double);
    EXPECT_EQ(exp.ColumnType(11), common::ExportType::Text);  // the direction
    const QString file = path("amounts.xlsx");
    toFile(e, file);
    ASSERT_EQ(e.exportAll(grid, false, {}), 1);
    const auto rows = ReadSheet(file);
    // The cash entry: date, voucher, explanation, business number, debit
    // 100 (blank amounts stay empty cells, which the reader skips).
    bool found = false;
    for (const QStringList& r : rows)
        if (r.size() > 5 && r.value(4).trimmed() == u("摘要") && r.value(0).trimmed() == u("库存现金明细账")) {
            EXPECT_EQ(r.value(6), "100");
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(SubLedgerExporting, AHiddenBusinessNumberColumnGoesOnlyIntoTheAllPagesExport) {
    twoAccounts();
    grid.setColHidden(11, true);
    grid.setColWidth(11, 0);
    ASSERT_EQ(grid.cellText(1, 11), u("业务编号"));
    SubLedgerExport e(*db, *scratch, 7, f);
    auto captions = [&](bool all) {
        common::ExpData exp;
        e.describe(exp, grid, all);
        QStringList out;
        for (int i = 1; i <= exp.ColumnCount(); ++i)
            out << exp.ColumnCaption(i);
        return out;
    };
    EXPECT_TRUE(captions(true).contains(u("业务编号")));
    EXPECT_FALSE(captions(false).contains(u("业务编号")));
    EXPECT_EQ(captions(false).mid(0, 2), (QStringList{u("明细科目"), u("核算币别")}));
}

TEST(SubLedgerExportCaptions, ColumnsOfTheAllCurrenciesInColumnsMode) {
    // Three real currencies and the all-currency column: n = 4.
    LedgerGrid grid;
    grid.setCols(12 + 3 * 4);
    grid.setFixedRows(2);
    grid.setRows(2);
    grid.setRowRequest([](int row, QString& text, QColor&) {
        const QString l = u("美元|欧元|港币|本位币|");
        text = row == 2 ? QString(11, u'|') + l + l + u'|' + l : QString(24, u'|');
    });
    QStringList got;
    QList<int> types;
    for (int c = 12; c <= 24; ++c) {
        const ExportCaption e = ExportColumnCaption(grid, c, CurrencyMode::AllInColumns, 4);
        got << e.caption;
        types << e.type;
    }
    EXPECT_EQ(got, (QStringList{u("借方美元"), u("借方欧元"), u("借方港币"), u("借方本位币"), u("贷方美元"),
                                u("贷方欧元"), u("贷方港币"), u("贷方本位币"), u("余额方向"), u("余额美元"),
                                u("余额欧元"), u("余额港币"), u("余额本位币")}));
    EXPECT_EQ(types.count(10), 1);  // only the direction is text
    EXPECT_EQ(ExportColumnCaption(grid, 25, CurrencyMode::AllInColumns, 4).caption, "");
    // The other modes use the fixed captions.
    EXPECT_EQ(ExportColumnCaption(grid, 13, CurrencyMode::Foreign, 2).caption, u("汇率"));
    EXPECT_EQ(ExportColumnCaption(grid, 13, CurrencyMode::Foreign, 2).type, 7);
    EXPECT_EQ(ExportColumnCaption(grid, 19, CurrencyMode::Base, 2).caption, u("余额方向"));
    EXPECT_EQ(ExportColumnCaption(grid, 2, CurrencyMode::Base, 2).caption, "");
}

TEST_F(SubLedgerExporting, AFailingWriteIsReportedAndLogged) {
    twoAccounts();
    SubLedgerExport e(*db, *scratch, 7, f);
    toFile(e, path("missing/folder/x.xlsx"));
    EXPECT_EQ(e.exportAll(grid, false, {}), -1);
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_TRUE(ui.lastBox().prompt.startsWith(u("引出数据失败，请检查引出数据类型或引出文件是否已存在。")))
        << ui.lastBox().prompt.toStdString();
    EXPECT_EQ(logStates(), (QStringList{"1", "4"}));

    // The page on screen logs nothing, and its failure says the same.
    ui.clearRecords();
    EXPECT_EQ(e.exportCurrent(grid), -1);
    EXPECT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(logStates().size(), 2);
}

TEST_F(SubLedgerExporting, OutsideAnExportTheRowAnswerDoesNothing) {
    twoAccounts();
    SubLedgerExport e(*db, *scratch, 7, f);
    common::ColData data(5);
    e.ExpData_LoadData(1, data);
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(std::holds_alternative<std::monostate>(data.value(i)));
}

}  // namespace
}  // namespace qb::books
