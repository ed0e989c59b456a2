// The shared ledger commands on a window of the simplest kind: the default
// export hands amounts over exactly, rates with all their decimals and texts
// whole; the default widths command resets and stores.
#include "common/export/export_protocol.h"
#include "common/ledger_commands.h"
#include "common/ledger_layouts.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/money.h"

#include <gtest/gtest.h>

namespace qb::common {
namespace {

// Stands in for a real ledger window: it hands out its own grid and page settings, and it counts
// calls to reset and save instead of doing them, so a test can tell what a command called.
class Book : public LedgerWindow {
public:
    Book() {
        grid.setCols(5);
        grid.setFixedRows(1);
        grid.setRows(3);
        grid.setColFormat(3, QStringLiteral("#,##0.00"));
        // Up to eight decimals are allowed here, four more than Money holds, so this column has to
        // be exported as Double and not as Currency.
        grid.setColFormat(4, QStringLiteral("0.0000####"));
        grid.setColFormat(5, QStringLiteral("###,###"));
        // Row 1 separates its cells with "|", the data rows with NUL characters, so both forms
        // pass through the export. The third heading and the last three cells of row 3 are left
        // empty on purpose.
        grid.setRowRequest([](int row, QString& text, QColor&) {
            const QChar nul(QChar::Null);
            if (row == 1)
                text = QStringLiteral("日期|摘要||汇率|张数|");
            else if (row == 2)
                text = QStringLiteral("01-05") + nul + QString(25, QChar(0x8BA1)) + nul + QStringLiteral("1,234.56") +
                       nul + QStringLiteral("6.82751234") + nul + QStringLiteral("12") + nul;
            else
                text = QStringLiteral("01-06") + nul + QStringLiteral("付款") + nul + QString() + nul + QString() +
                       nul + QString() + nul;
        });
    }
    LedgerGrid& ledgerGrid() override { return grid; }
    LedgerPageSettings& ledgerPageSettings() override { return page; }
    QString printKey() const override { return QStringLiteral("frmBook明细账"); }
    QString exportTitle() const override { return QStringLiteral("明细账"); }
    void resetColumnWidths() override { ++resets; }
    void saveLedgerLayout() override { ++saves; }

    LedgerGrid grid;
    LedgerPageSettings page;
    int resets = 0;
    int saves = 0;
};

TEST(LedgerCommands, TheDefaultExportHandsAmountsRatesAndTextsOverWhole) {
    Book book;
    ExpData exp;
    book.describeExport(exp);
    EXPECT_EQ(exp.ColumnCount(), 5);
    // Three grid rows less the one fixed heading row.
    EXPECT_EQ(exp.RowCount(), 2);
    EXPECT_EQ(exp.ColumnCaption(2), QStringLiteral("摘要"));
    EXPECT_EQ(exp.ColumnCaption(3), QStringLiteral("3字段"));  // a blank heading
    EXPECT_EQ(exp.ColumnType(2), ExportType::Text);
    EXPECT_EQ(exp.ColumnType(3), ExportType::Currency);
    EXPECT_EQ(exp.ColumnDecimals(3), 2);
    EXPECT_EQ(exp.ColumnType(4), ExportType::Double);  // more decimals than an amount holds
    EXPECT_EQ(exp.ColumnType(5), ExportType::Currency);
    EXPECT_EQ(exp.ColumnDecimals(5), 0);

    ColData first(5);
    // Export rows count from the first body row, so row 1 here is grid row 2.
    book.ExpData_LoadData(1, first);
    EXPECT_EQ(std::get<QString>(first.value(2)), QString(25, QChar(0x8BA1)));  // 50 bytes, whole
    // The grouping comma is dropped, and raw() counts ten-thousandths: 1234.56 * 10000 = 12345600.
    EXPECT_EQ(std::get<Money>(first.value(3)).raw(), 12345600);
    EXPECT_EQ(std::get<double>(first.value(4)), 6.82751234);
    EXPECT_EQ(std::get<Money>(first.value(5)).raw(), 120000);
    ColData second(5);
    book.ExpData_LoadData(2, second);
    // std::get throws if the cell holds another type, so this also proves that an empty amount was
    // not turned into a Money of zero.
    EXPECT_EQ(std::get<QString>(second.value(3)), QString());  // an empty amount stays empty
    EXPECT_EQ(std::get<QString>(second.value(4)), QString());
}

TEST(LedgerCommands, DefaultWidthsResetAndStoreAndOtherNamesAreNotLedgerCommands) {
    Book book;
    EXPECT_TRUE(RunLedgerCommand(book, QStringLiteral("ColWidth")));
    EXPECT_EQ(book.resets, 1);
    EXPECT_EQ(book.saves, 1);
    // An unknown name returns false, which tells the caller that the command was not handled here.
    EXPECT_FALSE(RunLedgerCommand(book, QStringLiteral("Add")));
    EXPECT_FALSE(IsLedgerCommand(QStringLiteral("Print")));
    EXPECT_TRUE(IsLedgerCommand(QStringLiteral("PrintSetup")));
}

}  // namespace
}  // namespace qb::common
