/*
 * Turns values into the cell texts of the table reports; amounts follow the keepDecimals setting,
 * while ratios keep up to 15 significant digits.
 */
#include "assets/reports/fa_table_report.h"

#include "assets/reports/fa_report_defs.h"

namespace qb::assets {

QString JoinCells(const QStringList& cells) {
    QString text;
    for (const QString& c : cells)
        text += c + QLatin1Char('|');
    return text;
}

QString Cell(Money m, bool keepDecimals) {
    return AmountCell(m, keepDecimals);
}

QString RatioCell(double v) {
    return QString::number(v, 'g', 15);
}

}  // namespace qb::assets
