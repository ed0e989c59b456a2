/*
 * Turns a sheet into the columns and rows that the export protocol takes. The typed column list
 * becomes column numbers, DescribeReportExport marks those columns Double and the others Text, and
 * LoadReportExportRow reads the types back from the same ExpData. The description therefore has to
 * be made before any row is loaded. ReadShownNumber sits between the two forms of a cell, from the
 * text the report shows to the number stored in a Double column.
 */
#include "reports/report_export.h"

#include "common/export/export_protocol.h"
#include "platform/formula/formula.h"
#include "platform/spreadsheet/sheet.h"
#include "reports/report_check.h"

#include <algorithm>

namespace qb::reports {

Result<std::vector<int>> ParseNumericColumns(const QString& text) {
    std::vector<int> columns;
    QStringList keys;
    QString rest = text;
    while (!rest.isEmpty()) {
        int sep = int(rest.indexOf(u','));
        if (sep < 0)
            sep = int(rest.indexOf(QChar(0xFF0C)));  // "，"
        // The last item has no separator of its own, so one is appended and the loop cuts it like
        // the others. After a trailing comma the rest is empty and no further item arises, while
        // "A,,B" yields a 0 in the middle.
        if (sep < 0) {
            rest += u',';
            sep = int(rest.size()) - 1;
        }
        const QString item = rest.left(sep);
        rest = rest.mid(sep + 1);
        const QString up = item.toUpper();
        const bool letters = (item.size() == 1 || item.size() == 2) &&
                             std::all_of(up.begin(), up.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
        int number = 0;
        if (letters && up.size() == 1) {
            number = up[0].unicode() - 64;
        } else if (letters) {
            // AA gives 0 * 26 + 0 + 27 = 27, directly after Z = 26, and ZZ gives 25 * 26 + 25 + 27
            // = 702.
            number = (up[0].unicode() - 65) * 26 + (up[1].unicode() - 65) + 27;
        } else {
            int i = 0;
            // The bound on number keeps the result below 1,000,000, so a long run of digits cannot
            // overflow the int. The test against '9' shuts out other scripts' digits, for which
            // subtracting '0' would be wrong.
            while (i < item.size() && item[i].isDigit() && item[i].unicode() <= '9' && number < 100000)
                number = number * 10 + (item[i++].unicode() - '0');
        }
        if (keys.contains(item, Qt::CaseInsensitive))
            return Error{0, QStringLiteral("列“%1”重复").arg(item)};
        keys << item;
        columns.push_back(number);
    }
    return columns;
}

QString ReportColumnTitle(const spreadsheet::Sheet& sheet, int col) {
    QString heading;
    for (int r = 1; r <= sheet.headerRowCount(); ++r)
        heading += sheet.cellText(r, col).trimmed();
    heading.remove(u'.');
    return formula::ColumnLetters(col) + heading;
}

void DescribeReportExport(const spreadsheet::Sheet& sheet, common::ExpData& exp, const std::vector<int>& numeric) {
    exp.SetColumnCount(sheet.colCount());
    for (int c = 1; c <= sheet.colCount(); ++c) {
        exp.SetColumnCaption(c, ReportColumnTitle(sheet, c));
        exp.SetColumnWidth(c, 80);
        // A parsed 0 or a number past the last column equals no c here, so it has no effect.
        const bool number = std::find(numeric.begin(), numeric.end(), c) != numeric.end();
        exp.SetColumnType(c, number ? common::ExportType::Double : common::ExportType::Text);
    }
    // The file holds the sheet as it stands, heading rows included, with no
    // caption row above it: cell B2 of the report is cell B2 of the file.
    exp.SetCaptionRow(false);
    exp.SetRowCount(sheet.rowCount());
}

bool ReadShownNumber(const QString& text, double* value) {
    QString t = text.trimmed();
    // The currency mark may stand before or after the minus sign: "¥-12.00" and "-¥12.00" both
    // become "-12.00".
    if (t.startsWith(QChar(0xA5)) || t.startsWith(QChar(0xFFE5)))
        t = t.mid(1);
    else if (t.startsWith(QStringLiteral("-¥")) || t.startsWith(QStringLiteral("-￥")))
        t = u'-' + t.mid(2);
    double scale = 1;
    if (t.endsWith(u'%')) {
        t.chop(1);
        scale = 0.01;
    }
    if (!ReadDecimalText(t, nullptr, nullptr, nullptr))
        return false;
    t.remove(u',');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return false;
    *value = v * scale;
    return true;
}

void LoadReportExportRow(const spreadsheet::Sheet& sheet, const common::ExpData& exp, std::int32_t n,
                         common::ColData& row) {
    const int r = n;
    const bool heading = r <= sheet.headerRowCount();
    for (int c = 1; c <= exp.ColumnCount(); ++c) {
        if (sheet.colHidden(c))
            continue;
        const QString shown = sheet.cellText(r, c);
        // A heading row is text in every column.
        if (!heading && exp.ColumnType(c) == common::ExportType::Double) {
            // A blank cell stays blank in the file: a 0 there would be a
            // figure the report does not show.
            double v = 0;
            if (!shown.trimmed().isEmpty() && ReadShownNumber(shown, &v))
                row.setValue(c, v);
        } else {
            row.setValue(c, shown);
        }
    }
}

}  // namespace qb::reports
