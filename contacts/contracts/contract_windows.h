#pragma once
// What the contract journal and the contract reports share as windows: the
// window set-up, the row colours, the rows a grid asks for and the export of
// the shown columns.

#include "books/shell/book_window.h"

#include <QColor>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qb::contacts {

// A contract window's set-up: `windowName`, printed under `printLog`, its
// export under `exportCaption`; no current-page tools.
books::BookWindowSetup ContractWindowSetup(const QString& windowName, const QString& printLog,
                                           const QString& exportCaption);

// A row colour as RowBackColor gives it (0xRRGGBB).
QColor RowColor(unsigned rgb);

// The screen and the print grid ask `text` for a row's text and colour.
void SetContractRowRequest(LedgerGrid& screen, LedgerGrid& print, std::function<QString(int row, QColor* back)> text);

// The export of the grid's shown `columns` over `rows` rows: captions from
// `heads`, the cells of a row (from 1) from `cells` (none: the row is left
// empty), the columns `number` names as money.
struct ShownColumnsExport {
    std::function<void(common::ExpData&)> describe;
    std::function<void(std::int32_t row, common::ColData& data)> load;
};
ShownColumnsExport ExportShownColumns(std::vector<int> columns, QStringList heads, int rows,
                                      std::function<bool(int column)> number,
                                      std::function<std::optional<QStringList>(std::int32_t row)> cells);

}  // namespace qb::contacts
