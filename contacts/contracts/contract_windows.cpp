/*
 * Provides the set-up, row colours, row texts and column export of the contract windows. The grids
 * and the export hold no rows here: they call back into functions the window supplies, so whatever
 * those functions capture must live as long as the callbacks.
 */
#include "contacts/contracts/contract_windows.h"

#include "common/export/export_protocol.h"
#include "contacts/contact_windows.h"
#include "platform/ledger_grid/ledger_grid.h"

namespace qb::contacts {

books::BookWindowSetup ContractWindowSetup(const QString& windowName, const QString& printLog,
                                           const QString& exportCaption) {
    books::BookWindowSetup s = ContactWindowSetup(
        windowName, books::BookPrintRight::none(),
        ContactWindowLog(printLog, QStringLiteral("F001002"), QStringLiteral("F001003"), QStringLiteral("F001004")),
        exportCaption);
    s.tools.currentPage = false;
    return s;
}

// Splits the value into its bytes: 0xFF8000 gives red 255, green 128, blue 0. Bits above the
// lowest 24 are ignored.
QColor RowColor(unsigned rgb) {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

void SetContractRowRequest(LedgerGrid& screen, LedgerGrid& print, std::function<QString(int row, QColor* back)> text) {
    auto request = [text = std::move(text)](int row, QString& line, QColor& back) {
        // Starts as an invalid colour, so a row for which `text` sets none does not keep what
        // `back` held before.
        QColor b;
        line = text(row, &b);
        back = b;
    };
    screen.setRowRequest(request);
    print.setRowRequest(request);
}

ShownColumnsExport ExportShownColumns(std::vector<int> columns, QStringList heads, int rows,
                                      std::function<bool(int column)> number,
                                      std::function<std::optional<QStringList>(std::int32_t row)> cells) {
    ShownColumnsExport e;
    // Copies `columns` and `number`, because the `load` callback below needs them too and takes
    // them over by move.
    e.describe = [columns, heads = std::move(heads), rows, number](common::ExpData& exp) {
        exp.SetColumnCount(std::int32_t(columns.size()));
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const int c = columns[j];
            // Grid and export columns count from 1, the lists from 0: with `columns` {1, 4},
            // export column 2 gets heads[3]. A missing caption becomes an empty string.
            exp.SetColumnCaption(int(j) + 1, heads.value(c - 1));
            exp.SetColumnWidth(int(j) + 1, 80);
            exp.SetColumnType(int(j) + 1, number(c) ? common::ExportType::Double : common::ExportType::Text);
        }
        exp.SetRowCount(rows);
    };
    e.load = [columns = std::move(columns), number = std::move(number), cells = std::move(cells)](
                 std::int32_t row, common::ColData& data) {
        const std::optional<QStringList> texts = cells(row);
        if (!texts)
            return;
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const int c = columns[j];
            SetExportCell(data, int(j) + 1, texts->value(c - 1), number(c));
        }
    };
    return e;
}

}  // namespace qb::contacts
