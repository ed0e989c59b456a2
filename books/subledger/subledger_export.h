#pragma once
// Export of the detail ledger through the export pull protocol (CSV, XLSX):
// "引出明细账" writes every page from the print grid, "引出当前明细账" the
// page on screen from the screen grid.  Each row carries, in front of the
// grid's columns, a book column and an account column, so the rows of many
// pages stay identifiable in one table.

#include "books/subledger/subledger_print.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace qb {
class Db;
class LedgerGrid;
}  // namespace qb
namespace qb::common {
class ColData;
class ExpData;
}  // namespace qb::common

namespace qb::books {

inline constexpr char kExportAllKind[] = "引出明细账";
inline constexpr char kExportCurrentKind[] = "引出当前明细账";

// Caption and export type (7 amount, 10 text) of a grid column; mode 4 reads
// the currency names of the grid's second heading row.
struct ExportCaption {
    QString caption;
    int type = 10;
};
ExportCaption ExportColumnCaption(const LedgerGrid& grid, int col, CurrencyMode mode, int currencyCount);
// The first heading row of the grid reads "业务编号" in the column.
bool IsBusinessNumberColumn(const LedgerGrid& grid, int col);

class SubLedgerExport {
public:
    // `set`, `scratch` and the filter must outlive this object.
    SubLedgerExport(Db& set, Db& scratch, std::int32_t key, const SubLedgerFilter& filter);

    std::function<SubLedgerLabels()> labels;
    // How an export meets its file: the protocol's own run (the save
    // dialog) unless replaced.  Returns 1 written, 0 cancelled, or an error.
    std::function<Result<int>(common::ExpData& exp, const QString& title)> run;

    // "引出明细账": logs F003036; when the last run built one page,
    // `buildAllPages` first builds every page into the print grid.  1
    // written, 0 cancelled, -1 failed (the failure was shown).
    int exportAll(const LedgerGrid& printGrid, bool onePageBuilt, const std::function<void()>& buildAllPages);
    // "引出当前明细账": no log and no rebuild.
    int exportCurrent(const LedgerGrid& screenGrid);

    // The window's row answer (rows from 1); does nothing outside an export.
    void ExpData_LoadData(std::int32_t nRow, common::ColData& colData);

    // The columns of an export, as described to the protocol.
    void describe(common::ExpData& exp, const LedgerGrid& grid, bool allPages);

private:
    int runExport(const LedgerGrid& grid, bool allPages);

    Db& m_set;
    Db& m_scratch;
    std::int32_t m_key;
    const SubLedgerFilter& m_filter;
    QString m_kind;
    const LedgerGrid* m_grid = nullptr;
    std::vector<int> m_columns;  // exported grid columns, in order
    SubLedgerLabels m_labels;
};

}  // namespace qb::books
