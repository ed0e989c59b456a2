// The shared ledger commands on a window of the simplest kind: the default
// export hands amounts over exactly and texts cut to 40 bytes; the default
// widths command resets and stores.
#include "common/export/export_protocol.h"
#include "common/ledger_commands.h"
#include "common/ledger_layouts.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/money.h"

#include <gtest/gtest.h>

namespace qb::common {
namespace {

class Book : public LedgerWindow {
public:
    Book() {
        grid.setCols(3);
        grid.setFixedRows(1);
        grid.setRows(3);
        grid.setColFormat(3, QStringLiteral("#,##0.00"));
        grid.setRowRequest([](int row, QString& text, QColor&) {
            const QChar nul(QChar::Null);
            if (row == 1)
                text = QStringLiteral("日期|摘要||");
            else if (row == 2)
                text = QStringLiteral("01-05") + nul + QString(25, QChar(0x8BA1)) + nul + QStringLiteral("1,234.56") + nul;
            else
                text = QStringLiteral("01-06") + nul + QStringLiteral("付款") + nul + QString() + nul;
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

TEST(LedgerCommands, TheDefaultExportHandsAmountsOverExactlyAndTextsCut) {
    Book book;
    ExpData exp;
    book.describeExport(exp);
    EXPECT_EQ(exp.ColumnCount(), 3);
    EXPECT_EQ(exp.RowCount(), 2);
    EXPECT_EQ(exp.ColumnCaption(2), QStringLiteral("摘要"));
    EXPECT_EQ(exp.ColumnCaption(3), QStringLiteral("3字段"));  // a blank heading
    EXPECT_EQ(exp.ColumnType(3), ExportType::Currency);

    ColData first(3);
    book.ExpData_LoadData(1, first);
    EXPECT_EQ(std::get<QString>(first.value(2)), QString(20, QChar(0x8BA1)));  // 40 bytes
    EXPECT_EQ(std::get<Money>(first.value(3)).raw(), 12345600);
    ColData second(3);
    book.ExpData_LoadData(2, second);
    EXPECT_EQ(std::get<QString>(second.value(3)), QString());  // an empty amount stays empty
}

TEST(LedgerCommands, DefaultWidthsResetAndStoreAndOtherNamesAreNotLedgerCommands) {
    Book book;
    EXPECT_TRUE(RunLedgerCommand(book, QStringLiteral("ColWidth")));
    EXPECT_EQ(book.resets, 1);
    EXPECT_EQ(book.saves, 1);
    EXPECT_FALSE(RunLedgerCommand(book, QStringLiteral("Add")));
    EXPECT_FALSE(IsLedgerCommand(QStringLiteral("Print")));
    EXPECT_TRUE(IsLedgerCommand(QStringLiteral("PrintSetup")));
}

}  // namespace
}  // namespace qb::common
