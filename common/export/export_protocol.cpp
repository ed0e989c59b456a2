/*
 * Holds a table of column settings and pulls rows through it into a file writer. RunExport settles
 * the path and format with the user, then hands over to RunExportTo, which opens the writer, fills
 * one ColData per row through LoadData and closes the writer. Columns and rows count from 1, while
 * the vectors behind them count from 0. Columns, row count and LoadData must be set before the
 * export starts.
 */
#include "common/export/export_protocol.h"

#include "common/export/export_writers.h"
#include "common/file_dialogs.h"
#include "common/messages.h"
#include "common/ui_service.h"

#include <QFileInfo>

namespace qb::common {

void ColData::setValue(int col, const QString& text) {
    // A column outside 1..count() is ignored, so a handler may offer more columns than the row
    // has.
    if (col >= 1 && col <= count())
        m_cells[std::size_t(col - 1)] = text;
}

void ColData::setValue(int col, double number) {
    if (col >= 1 && col <= count())
        m_cells[std::size_t(col - 1)] = number;
}

void ColData::setValue(int col, Money amount) {
    if (col >= 1 && col <= count())
        m_cells[std::size_t(col - 1)] = amount;
}

const ColData::Cell& ColData::value(int col) const {
    // Shared empty cell, so that an out-of-range column can still return a valid reference.
    static const Cell unset;
    return col >= 1 && col <= count() ? m_cells[std::size_t(col - 1)] : unset;
}

// Resizing keeps the settings of the columns that remain; added ones start with the defaults of
// Column. Setters called before this have no column to act on and do nothing.
void ExpData::SetColumnCount(std::int32_t n) { m_columns.resize(std::size_t(n > 0 ? n : 0)); }

ExpData::Column* ExpData::column(std::int32_t col) {
    return col >= 1 && col <= ColumnCount() ? &m_columns[std::size_t(col - 1)] : nullptr;
}

const ExpData::Column* ExpData::column(std::int32_t col) const {
    return col >= 1 && col <= ColumnCount() ? &m_columns[std::size_t(col - 1)] : nullptr;
}

void ExpData::SetColumnCaption(std::int32_t col, const QString& caption) {
    if (Column* c = column(col))
        c->caption = caption;
}

QString ExpData::ColumnCaption(std::int32_t col) const {
    const Column* c = column(col);
    return c ? c->caption : QString();
}

void ExpData::SetColumnWidth(std::int32_t col, std::int32_t width) {
    if (Column* c = column(col))
        c->width = width;
}

std::int32_t ExpData::ColumnWidth(std::int32_t col) const {
    const Column* c = column(col);
    return c ? c->width : 0;
}

void ExpData::SetColumnType(std::int32_t col, std::int32_t type) {
    if (Column* c = column(col))
        c->type = type;
}

std::int32_t ExpData::ColumnType(std::int32_t col) const {
    const Column* c = column(col);
    return c ? c->type : 0;
}

void ExpData::SetColumnDecimals(std::int32_t col, int decimals) {
    // Clamped to what Money can hold: with 4 decimals there, 6 becomes 4 and -1 becomes 0.
    if (Column* c = column(col))
        c->decimals = qBound(0, decimals, Money::Decimals);
}

int ExpData::ColumnDecimals(std::int32_t col) const {
    const Column* c = column(col);
    return c ? c->decimals : 2;
}

Result<void> ExpData::RunExportTo(const QString& path, ExportFormat format, const QString& title) {
    std::vector<ExportColumn> columns;
    for (const Column& c : m_columns)
        columns.push_back({c.caption, c.width, c.type, c.decimals});
    auto writer = MakeExportWriter(format);
    if (auto r = writer->open(path, title, columns, m_captionRow); !r)
        return r;
    ColData row(ColumnCount());
    for (std::int32_t r = 1; r <= m_rowCount; ++r) {
        // A fresh row each time, so a cell the handler leaves unset stays empty and does not
        // repeat the previous row's value.
        row = ColData(ColumnCount());
        // Without a handler the rows are still written, with unset cells: three columns give ",,"
        // in CSV.
        if (LoadData)
            LoadData(r, row);
        if (auto w = writer->writeRow(row); !w)
            return w;
    }
    // Closing can fail too, as the workbook is finished only there, so its result decides the
    // outcome.
    return writer->close();
}

Result<void> ExpData::RunExport(const QString& title, std::int16_t& result) {
    result = 0;
    FileDialogRequest request;
    request.title = title;
    request.filter = QStringLiteral("Excel 工作簿(*.xlsx)|*.xlsx|CSV 文件(*.csv)|*.csv");
    request.defaultExt = QStringLiteral("xlsx");
    request.fileName = title;
    request.save = true;
    const FileDialogAnswer answer = FileDialogs().ask(request);
    // Cancelling returns success with result still 0, so a caller has to look at both.
    if (answer.status == FileDialogAnswer::Status::Cancelled)
        return {};
    if (answer.status == FileDialogAnswer::Status::Failed)
        return Error{answer.errorCode, answer.errorText};
    // The type decides the format and the extension: a name that ends in
    // one of the two extensions is taken as written; any other name gets
    // the extension of the type chosen in the dialog (xlsx when the dialog
    // does not say).
    QString path = answer.fileName;
    // Only the part after the last dot counts: "book.2005" has the suffix "2005", matches neither
    // type and becomes "book.2005.xlsx" or "book.2005.csv".
    const QString suffix = QFileInfo(path).suffix();
    bool csv = answer.filterIndex == 2;
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        csv = true;
    else if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        csv = false;
    else
        path += csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    ExportFormat format = ExportFormat::Xlsx;
    if (csv) {
        const int encoding = ShowMessageBox(
            QStringLiteral("是否以 GBK 编码保存？\n选择“否”以 UTF-8 编码保存。"),
            MsgStyle::YesNo | MsgStyle::Question, title);
        // Any answer other than Yes selects UTF-8.
        format = encoding == MsgResult::Yes ? ExportFormat::CsvGbk : ExportFormat::CsvUtf8;
    }
    if (auto r = RunExportTo(path, format, title); !r)
        return r;
    result = 1;
    return {};
}

}  // namespace qb::common
