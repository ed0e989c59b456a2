#pragma once
// The export pull protocol: a window describes its columns (caption, width,
// type) and its row count, then RunExport pulls each row through the
// window's LoadData handler and writes the file the user chose: CSV in UTF-8
// with a byte-order mark or in GBK, or an XLSX workbook.
//
// Rows are pulled one at a time and written at once, so a large book is never
// held in memory.  The window must not change its rows between SetRowCount
// and the return of RunExport.
#include "platform/money.h"
#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

namespace qb::common {

// Column types: the database engine's field type codes.
namespace ExportType {
constexpr int Integer = 3;
constexpr int Currency = 5;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Text = 10;
constexpr int Memo = 12;
}  // namespace ExportType

enum class ExportFormat { CsvUtf8, CsvGbk, Xlsx };

// The values of one row, columns from 1: a text, a double, an amount, or
// unset.  An amount is written exactly: its decimal text in CSV, a number
// shown with the column's decimals in XLSX.  Hand amounts over as Money,
// never as doubles, so no exported book loses a cent.
class ColData {
public:
    using Cell = std::variant<std::monostate, QString, double, Money>;
    explicit ColData(int columns = 0) : m_cells(std::size_t(columns > 0 ? columns : 0)) {}
    void setValue(int col, const QString& text);
    void setValue(int col, double number);
    void setValue(int col, Money amount);
    const Cell& value(int col) const;
    int count() const { return int(m_cells.size()); }

private:
    std::vector<Cell> m_cells;
};

// The message windows show when an export fails.
inline constexpr char kExportFailedText[] = "引出数据失败，请检查引出数据类型或引出文件是否已存在。";

class ExpData {
public:
    using LoadDataHandler = std::function<void(std::int32_t nRow, ColData& colData)>;

    void SetColumnCount(std::int32_t n);
    std::int32_t ColumnCount() const { return std::int32_t(m_columns.size()); }
    void SetColumnCaption(std::int32_t col, const QString& caption);
    QString ColumnCaption(std::int32_t col) const;
    void SetColumnWidth(std::int32_t col, std::int32_t width);
    std::int32_t ColumnWidth(std::int32_t col) const;
    // A column whose type is never set exports as text.
    void SetColumnType(std::int32_t col, std::int32_t type);
    std::int32_t ColumnType(std::int32_t col) const;
    // Decimals (0..4) of the amounts in a column; 2 unless set.
    void SetColumnDecimals(std::int32_t col, int decimals);
    int ColumnDecimals(std::int32_t col) const;
    // Off: the file gets no caption row, so row n of the window is row n of
    // the file (a spreadsheet report).  On unless set.
    void SetCaptionRow(bool on) { m_captionRow = on; }
    bool CaptionRow() const { return m_captionRow; }
    void SetRowCount(std::int32_t n) { m_rowCount = n < 0 ? 0 : n; }
    std::int32_t RowCount() const { return m_rowCount; }

    // The window's answer to the row request.
    LoadDataHandler LoadData;

    // Asks for the target file (through the file-dialog service) and writes
    // it.  result: 1 written, 0 the user cancelled.  An error when the file
    // cannot be written.
    Result<void> RunExport(const QString& title, std::int16_t& result);
    // Writes to a known file in a known format (no dialog).
    Result<void> RunExportTo(const QString& path, ExportFormat format, const QString& title);

private:
    struct Column {
        QString caption;
        std::int32_t width = 80;
        std::int32_t type = ExportType::Text;
        int decimals = 2;
    };
    Column* column(std::int32_t col);
    const Column* column(std::int32_t col) const;
    std::vector<Column> m_columns;
    std::int32_t m_rowCount = 0;
    bool m_captionRow = true;
};

}  // namespace qb::common
