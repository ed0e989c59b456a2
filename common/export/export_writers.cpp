#include "common/export/export_writers.h"

#include "common/export/export_protocol.h"
#include "platform/text/gbk_text.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <charconv>
#include <xlsxwriter.h>

namespace qb::common {

namespace {

Error WriteError(const QString& path) {
    return Error{Error::DataError, QStringLiteral("无法写入文件 %1").arg(path)};
}

QString NumberText(double v) { return QString::number(v, 'g', 15); }

// The double nearest to an amount: one rounding of its exact decimal text
// (raw / 10000 would round twice beyond 2^53 ten-thousandths).
double NearestDouble(Money amount) {
    const QByteArray text = amount.toString(Money::Decimals).toLatin1();
    double v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

// Decimals of column c (from 1); a row wider than its columns gets 2.
int decimalsOf(const std::vector<int>& decimals, int c) {
    return c >= 1 && c <= int(decimals.size()) ? decimals[std::size_t(c - 1)] : 2;
}

class CsvWriter : public ExportWriter {
public:
    explicit CsvWriter(bool gbk) : m_gbk(gbk) {}

    Result<void> open(const QString& path, const QString&, const std::vector<ExportColumn>& columns,
                      bool captionRow) override {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return WriteError(path);
        if (!m_gbk)
            m_file.write("\xEF\xBB\xBF");
        QStringList captions;
        m_decimals.clear();
        for (const ExportColumn& c : columns) {
            captions << CsvField(c.caption);
            m_decimals.push_back(c.decimals);
        }
        if (!captionRow)
            return {};
        return line(captions.join(QLatin1Char(',')));
    }

    Result<void> writeRow(const ColData& row) override {
        QStringList fields;
        for (int c = 1; c <= row.count(); ++c) {
            const ColData::Cell& cell = row.value(c);
            if (const QString* text = std::get_if<QString>(&cell))
                fields << CsvField(*text);
            else if (const double* number = std::get_if<double>(&cell))
                fields << NumberText(*number);
            else if (const Money* amount = std::get_if<Money>(&cell))
                fields << amount->toString(decimalsOf(m_decimals, c));
            else
                fields << QString();
        }
        return line(fields.join(QLatin1Char(',')));
    }

    Result<void> close() override {
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            return WriteError(m_file.fileName());
        return {};
    }

private:
    Result<void> line(const QString& text) {
        const QByteArray bytes = m_gbk ? ToGbk(text + QStringLiteral("\r\n")) : (text + QStringLiteral("\r\n")).toUtf8();
        if (m_file.write(bytes) != bytes.size())
            return WriteError(m_file.fileName());
        return {};
    }
    bool m_gbk;
    QFile m_file;
    std::vector<int> m_decimals;
};

// How wide a text shows in a sheet, in the sheet's character widths: a
// Chinese (wide) character takes two.
double ShownWidth(const QString& text) {
    double width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

// The shown width of an amount with the column's decimals and its group
// separators ("#,##0.00").
double AmountWidth(Money amount, int decimals) {
    const QString text = amount.rounded(decimals).toString(decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype digits = (point < 0 ? text.size() : point) - (text.startsWith(QLatin1Char('-')) ? 1 : 0);
    return double(text.size() + (digits > 0 ? (digits - 1) / 3 : 0));
}

// Sheet names: at most 31 characters, none of []:*?/\ .
QString SheetName(const QString& title) {
    QString name = title;
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        name.replace(bad, QLatin1Char('_'));
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

class XlsxWriter : public ExportWriter {
public:
    ~XlsxWriter() override {
        if (m_book)
            workbook_close(m_book);
    }

    Result<void> open(const QString& path, const QString& title, const std::vector<ExportColumn>& columns,
                      bool captionRow) override {
        m_path = path;
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
        m_book = workbook_new_opt(path.toUtf8().constData(), &options);
        if (!m_book)
            return WriteError(path);
        m_sheet = workbook_add_worksheet(m_book, SheetName(title).toUtf8().constData());
        if (!m_sheet)
            return WriteError(path);
        m_bold = workbook_add_format(m_book);
        format_set_bold(m_bold);
        m_decimals.clear();
        m_widths.clear();
        for (const ExportColumn& c : columns) {
            m_decimals.push_back(c.decimals);
            // The heading is bold: a little wider than its characters.
            m_widths.push_back(captionRow ? ShownWidth(c.caption) + 1 : 0);
        }
        if (!captionRow) {
            m_next = 0;
            return {};
        }
        for (std::size_t c = 0; c < columns.size(); ++c)
            worksheet_write_string(m_sheet, 0, lxw_col_t(c), columns[c].caption.toUtf8().constData(), m_bold);
        return {};
    }

    Result<void> writeRow(const ColData& row) override {
        m_row = m_next++;
        for (int c = 1; c <= row.count(); ++c) {
            const ColData::Cell& cell = row.value(c);
            lxw_error e = LXW_NO_ERROR;
            if (const QString* text = std::get_if<QString>(&cell)) {
                if (!text->isEmpty())
                    e = worksheet_write_string(m_sheet, m_row, lxw_col_t(c - 1), text->toUtf8().constData(), nullptr);
                widen(c, ShownWidth(*text));
            } else if (const double* number = std::get_if<double>(&cell)) {
                e = worksheet_write_number(m_sheet, m_row, lxw_col_t(c - 1), *number, nullptr);
                widen(c, double(NumberText(*number).size()));
            } else if (const Money* amount = std::get_if<Money>(&cell)) {
                // A sheet cell is a double: the nearest one to the amount at
                // the column's decimals, shown with those decimals.  Up to
                // 10^13 it reads back to the same cents.
                const int decimals = decimalsOf(m_decimals, c);
                e = worksheet_write_number(m_sheet, m_row, lxw_col_t(c - 1),
                                           NearestDouble(amount->rounded(decimals)), amountFormat(decimals));
                widen(c, AmountWidth(*amount, decimals));
            }
            if (e != LXW_NO_ERROR)
                return Error{Error::DataError, QString::fromUtf8(lxw_strerror(e))};
        }
        return {};
    }

    Result<void> close() override {
        // Each column as wide as its widest text (heading included), so no
        // name or heading is cut; the sheet keeps the columns' widths ahead
        // of its rows whenever they are set.
        if (m_book)
            for (std::size_t c = 0; c < m_widths.size(); ++c)
                worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), qBound(6.0, m_widths[c] + 2, 80.0), nullptr);
        lxw_workbook* book = m_book;
        m_book = nullptr;
        if (!book || workbook_close(book) != LXW_NO_ERROR)
            return WriteError(m_path);
        return {};
    }

private:
    void widen(int col, double width) {
        if (col >= 1 && col <= int(m_widths.size()))
            m_widths[std::size_t(col - 1)] = std::max(m_widths[std::size_t(col - 1)], width);
    }

    lxw_format* amountFormat(int decimals) {
        lxw_format*& format = m_amountFormats[std::size_t(qBound(0, decimals, Money::Decimals))];
        if (!format) {
            format = workbook_add_format(m_book);
            const QByteArray pattern = decimals > 0 ? "#,##0." + QByteArray(decimals, '0') : QByteArray("#,##0");
            format_set_num_format(format, pattern.constData());
        }
        return format;
    }

    QString m_path;
    std::vector<int> m_decimals;
    std::vector<double> m_widths;  // the widest shown text of each column
    std::array<lxw_format*, Money::Decimals + 1> m_amountFormats{};
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_row_t m_row = 0;
    lxw_row_t m_next = 1;  // the row the next writeRow fills (0 is the captions')
};

}  // namespace

QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::unique_ptr<ExportWriter> MakeExportWriter(ExportFormat format) {
    switch (format) {
    case ExportFormat::CsvUtf8: return std::make_unique<CsvWriter>(false);
    case ExportFormat::CsvGbk: return std::make_unique<CsvWriter>(true);
    case ExportFormat::Xlsx: break;
    }
    return std::make_unique<XlsxWriter>();
}

}  // namespace qb::common
