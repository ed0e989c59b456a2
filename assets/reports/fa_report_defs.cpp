/*
 * Keeps what is fixed about each fixed-asset report in arrays indexed by report number, and uses
 * it to name the report and shape its grid. SetUpReportColumns gives a grid its size, alignments
 * and formats; ApplyDefaultLayout then sets widths and hides columns within the column count
 * already there, so the order of the two matters. A change to the report order has to be made in
 * all the arrays and switches alike. GetCyString and GetOrgValues both read GLCy in key order
 * without "*", so that headings and amounts built separately line up cell by cell.
 */
#include "assets/reports/fa_report_defs.h"

#include "assets/reports/asset_list.h"

#include "common/number_helpers.h"
#include "common/app_session.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/sql/db.h"

#include <QFont>
#include <QFontMetricsF>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const char* const kTitles[kFAReportCount] = {
    "固定资产清单",           "固定资产增减表",         "固定资产变动情况表",     "固定资产明细账",
    "固定资产及累计折旧明细账", "折旧费用分配表（分部门）", "折旧费用分配表（分类别）", "固定资产使用情况分析表",
    "固定资产构成分析表",     "固定资产价值结构分析表", "固定资产折旧表",         "固定资产折旧汇总表",
    "固定资产处理情况表",     "固定资产数量统计表",     "固定资产到期提示表"};

// Each run code is followed by room for the report's four command codes: report 0 runs as 1 and
// uses 2 to 5, so report 1 starts at 6.
const int kRunLog[kFAReportCount] = {1, 6, 11, 16, 21, 26, 31, 36, 41, 46, 51, 70, 76, 82, 88};
const int kExportLog[kFAReportCount] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 81, 87, 93};

const char* const kLayoutKeys[kFAReportCount] = {"FAList",     "FAAddLess",    "FAGenLdg",      "FASubLdg", "FASLDepr",
                                                  "FADistrbDept", "FADistrbGroup", "FAStatus",   "FAPercent", "FAStruct",
                                                  "FADepr",     "",             "",              "FAQtyCollect", "FAListEnd"};

QString logId(int n) {
    return QStringLiteral("H%1").arg(n, 6, 10, QLatin1Char('0'));
}

bool valid(int report) {
    return report >= 0 && report < kFAReportCount;
}

// Columns past the grid's last one are skipped. With setFormat false the column keeps its present
// format; with the default arguments the format is cleared.
void align(LedgerGrid& g, int from, int to, int alignment, const QString& format = QString(), bool setFormat = true) {
    for (int c = from; c <= to && c <= g.cols(); ++c) {
        g.setColAlignment(c, alignment);
        if (setFormat)
            g.setColFormat(c, format);
    }
}

// Raises the column to the width its heading needs in the grid's body font,
// the heading cell's padding included, so that the heading is not cut.
void fitHeading(LedgerGrid& g, int col, const QString& text) {
    if (col < 1 || col > g.cols() || text.isEmpty())
        return;
    const QFontMetricsF metrics(g.bodyFont(), &g);
    // A twip is 1/1440 inch, so at 96 dpi one pixel is 15 twips. A 60-pixel heading with an
    // average character of 6 pixels needs (60 + 12) * 15 = 1080.
    const double twipsPerPx = 1440.0 / qMax(1, g.logicalDpiX());
    const int need = int((metrics.horizontalAdvance(text) + metrics.averageCharWidth() * 2) * twipsPerPx + 0.5);
    if (g.column(col).width < need)
        g.setColWidth(col, need);
}

}  // namespace

QString FAReportTitle(int report) {
    return valid(report) ? u(kTitles[report]) : QString();
}

QString FAReportLogId(int report) {
    return valid(report) ? logId(5000 + kRunLog[report]) : QString();
}

QString FAReportLayoutKey(int report) {
    return valid(report) ? QString::fromLatin1(kLayoutKeys[report]) : QString();
}

QString FAReportCommandLogId(int report, int command) {
    if (!valid(report) || command < 0 || command > 3)
        return QString();
    // Each report's four codes follow its run code.
    return logId(5000 + kRunLog[report] + 1 + command);
}

QString FAReportExportLogId(int report) {
    return valid(report) ? logId(5000 + kExportLog[report]) : QString();
}

// There is no range check here, unlike in the functions above: a number outside the list gives
// true.
bool FAReportRowsFromEvent(int report) {
    return !(report == 1 || report == 5 || report == 6 || report == 7);
}

void SetUpReportColumns(LedgerGrid& g, int report, int extraCy) {
    struct Shape {
        int frozen, cols, heads, footer;
    };
    // One entry per report in index order: frozen columns, columns, heading rows, footer. A frozen
    // count of -1 leaves the grid's own setting alone.
    static const Shape shapes[kFAReportCount] = {{2, 23, 1, 0}, {0, 4, 1, 1},  {3, 17, 2, 0}, {8, 23, 1, 0},
                                                 {8, 23, 2, 0}, {0, 4, 1, 1},  {0, 4, 1, 1},  {1, 9, 2, 0},
                                                 {3, 6, 1, 0},  {3, 10, 1, 0}, {3, 12, 1, 1}, {-1, 7, 1, 1},
                                                 {-1, 10, 1, 1}, {1, 5, 1, 1}, {2, 18, 1, 0}};
    if (!valid(report))
        return;
    const Shape s = shapes[report];
    // Only the asset list and the due reminder take currency columns, and a negative count is
    // treated as none. With extra columns they need a second heading row, which replaces the count
    // in the table.
    const int q = (report == 0 || report == 14) ? qMax(0, extraCy) : 0;
    const int heads = (report == 0 || report == 14) ? (q > 0 ? 2 : 1) : s.heads;
    if (s.frozen >= 0)
        g.setFrozenCols(s.frozen);
    g.setCols(s.cols + q);
    g.setRows(heads);
    g.setFixedRows(0);
    g.setFixedRows(heads);
    // No heading merge of an earlier structure stays over the new rows.
    g.unmergeAll();
    // A grid may still carry the settings of the report shown before, so every column is reset
    // first. The switch below then sets only what differs, and columns it does not name stay
    // unformatted and visible.
    for (int c = 1; c <= g.cols(); ++c) {
        g.setColAlignment(c, 0);
        g.setColFormat(c, QString());
        g.setColHidden(c, false);
    }
    const QString amount = QString::fromLatin1(kFAAmountFormat);
    const QString standard = QStringLiteral("Standard");
    const QString dateFormat = common::CurrentSession.dateFormat;
    switch (report) {
    case 0:
        align(g, 9, 10, 0, dateFormat);
        align(g, 12, 12, 0, dateFormat);
        align(g, 15, 15, 1, QString(), false);
        align(g, 16, 23, 1, standard);
        align(g, g.cols() - 1, g.cols(), 1, standard);
        break;
    case 1:
        align(g, 2, 2, 1, amount);
        align(g, 4, 4, 1, amount);
        break;
    case 2:
        align(g, 4, 17, 1, amount);
        break;
    case 3:
    case 4:
        align(g, 6, 6, 1, QStringLiteral("@"));
        align(g, 11, 11, 2, QString(), false);
        align(g, 12, 13, 1, QString(), false);
        align(g, 14, 23, 1, amount);
        break;
    case 5:
    case 6:
        align(g, 4, 4, 1, amount);
        break;
    case 7:
        // Amounts and shares alternate: even columns 2 to 8 hold amounts, odd columns 3 to 9 the
        // percentage belonging to the amount on their left.
        for (int c = 2; c <= 9; ++c)
            align(g, c, c, 1, c % 2 == 0 ? amount : QStringLiteral("Percent"));
        break;
    case 8:
        align(g, 4, 4, 1, amount);
        align(g, 5, 6, 1, QString::fromLatin1(kFARatioFormat));
        break;
    case 9:
        align(g, 4, 7, 1, amount);
        align(g, 8, 10, 1, QString::fromLatin1(kFARatioFormat));
        break;
    case 10:
        align(g, 4, 12, 1, amount);
        break;
    case 11:
        align(g, 2, 7, 1, amount);
        break;
    case 12:
        // Aligns the whole block without a format; the loop then formats the amounts, so columns 5
        // and 10 stay plain.
        align(g, 4, 10, 1, QString(), false);
        for (int c : {4, 6, 7, 8, 9})
            align(g, c, c, 1, amount);
        break;
    case 13:
        align(g, 2, 5, 1, QString(), false);
        align(g, 5, 5, 1, amount);
        break;
    case 14:
        align(g, 8, 8, 0, dateFormat);
        align(g, 11, 18, 1, QString(), false);
        align(g, 12, 18, 1, standard);
        // Has to come after the range above: without currency columns the last column is 18, which
        // has just been given the standard format and is changed to whole numbers here.
        align(g, g.cols(), g.cols(), 1, QString::fromLatin1(kFAWholeFormat));
        align(g, g.cols() - 1, g.cols() - 1, 1, standard);
        break;
    default:
        break;
    }
}

int FAWidthUnit(const LedgerGrid& grid) {
    const QFont f = grid.bodyFont();
    // Qt reports a point size of -1 for a font that was set in pixels; 9 points then stand in,
    // which makes the unit 108 twips.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : 9;
    return int(12 * points + 0.5);
}

// Expects SetUpReportColumns to have run on the grid. Apart from columns 19 and 20 of report 0,
// this function only hides columns, so one hidden for an earlier report or regime comes back only
// through the reset there.
void ApplyDefaultLayout(LedgerGrid& g, int report, bool drift, bool screen) {
    if (!valid(report))
        return;
    // These counts replace the ones from SetUpReportColumns: reports 3 and 4 go from 8 to 6 and
    // report 13 from 1 to 3. With -1 the earlier count stays, which for report 14 is 2.
    static const int frozen[kFAReportCount] = {2, 0, 3, 6, 6, 0, 0, 1, 3, 3, 3, -1, -1, 3, -1};
    if (frozen[report] >= 0)
        g.setFrozenCols(frozen[report]);
    if (screen && report != 14) {
        g.setLedgerName(FAReportTitle(report));
        g.setTextLineText(1, FAReportTitle(report));
    }
    const int unit = FAWidthUnit(g);
    // Widths are given in units of FAWidthUnit: 14 at a 9-point font is 14 * 108 = 1512 twips.
    auto width = [&](int from, int to, double w) {
        for (int c = from; c <= to && c <= g.cols(); ++c)
            g.setColWidth(c, int(w * unit + 0.5));
    };
    auto hide = [&](int from, int to, bool hidden) {
        for (int c = from; c <= to && c <= g.cols(); ++c)
            g.setColHidden(c, hidden);
    };
    switch (report) {
    case 0:
        width(1, 1, 8), width(2, 2, 15), width(3, 5, 12), width(6, 6, 8), width(7, 8, 12), width(9, 11, 8);
        width(12, 12, 12), width(13, 18, 14), width(19, 20, 20);
        hide(19, 20, false);
        {
            // Every heading shows whole; the currency columns of the
            // all-currency list share the one "原值" above them.
            const QStringList headings = AssetListHeadings();
            // Columns beyond the heading list are currency columns, and they shift the headings
            // after them. With 23 headings and 25 columns, extra is 2: columns 16 to 18 form the
            // currency block and are not fitted, and column 19 takes the 17th heading. Fitting
            // comes after the default widths because it only ever widens a column.
            const int extra = qMax(0, g.cols() - int(headings.size()));
            for (int c = 1; c <= g.cols(); ++c) {
                if (c <= 15)
                    fitHeading(g, c, headings.value(c - 1));
                else if (c > 16 + extra)
                    fitHeading(g, c, headings.value(c - 1 - extra));
                else if (extra == 0)
                    fitHeading(g, c, headings.value(c - 1));
            }
        }
        if (drift)
            hide(18, 18, true);
        break;
    case 1:
        width(1, 1, 22), width(2, 2, 14), width(3, 3, 22), width(4, 4, 14);
        break;
    case 2:
        width(1, 2, 10), width(3, 3, 12), width(4, g.cols(), 14);
        // Columns 12 to 15 are the opening, debit, credit and closing figures of the impairment
        // provision.
        if (drift)
            hide(12, 15, true);
        break;
    case 3:
    case 4:
        width(6, 6, 8), width(7, 7, 7.5), width(8, 8, 20), width(9, 10, 12), width(11, 12, 7), width(13, 23, 14);
        // Both sub-ledgers are set up with the same 23 columns and differ in what they hide.
        // Columns 1 to 5 have no caption in ReportColumnCaption either. Report 3 shows only 14 to
        // 16 of the amounts; report 4 shows the amounts but hides currency, rate and
        // original-currency amount in 11 to 13.
        hide(1, 5, true);
        if (report == 3) {
            hide(17, 23, true);
        } else {
            hide(11, 13, true);
            if (drift)
                hide(20, 22, true);
        }
        break;
    case 5:
    case 6:
        width(1, 1, 20), width(2, 2, 14), width(3, 3, 20), width(4, 4, 14);
        break;
    case 7:
        width(1, 1, 10);
        for (int c = 2; c <= 9; ++c)
            width(c, c, c % 2 == 0 ? 14 : 8);
        if (drift)
            hide(6, 7, true);
        break;
    case 8:
        width(1, 2, 10), width(3, 3, 12), width(4, 4, 14), width(5, 5, 11), width(6, 6, 14);
        break;
    case 9:
        width(1, 2, 10), width(3, 3, 12), width(4, 6, 14), width(7, 8, 11), width(9, 9, 14), width(10, 10, 11);
        if (drift) {
            hide(6, 6, true);
            hide(9, 9, true);
        }
        break;
    case 10:
        width(1, 1, 12), width(2, 12, 14);
        if (drift)
            hide(10, 11, true);
        break;
    case 11:
        width(1, 1, 20), width(2, 7, 14);
        if (drift)
            hide(5, 6, true);
        break;
    case 12:
        width(1, 1, 16), width(2, 2, 10), width(3, 3, 20), width(4, 4, 12), width(5, 5, 10), width(6, 8, 14);
        width(9, 9, 10);
        if (drift)
            hide(8, 8, true);
        break;
    case 13:
        width(1, 5, 14);
        break;
    case 14:
        width(1, 1, 8), width(2, 2, 15), width(3, 5, 12), width(6, 6, 8), width(7, 7, 12), width(8, 9, 8);
        width(10, 10, 12), width(11, 16, 14), width(17, 18, 20);
        if (drift)
            hide(14, 14, true);
        break;
    default:
        break;
    }
}

// Where a report has two heading rows, as 2, 4 and 7 do, the first heading cell cannot tell the
// columns of one group apart, so full captions are listed here. Report 3 shares its captions for
// columns 6 to 13 with report 4. In these four reports a column outside the listed range gives an
// empty string.
QString ReportColumnCaption(int report, int col, const QString& firstHeading) {
    static const char* const change[] = {"类别", "代码", "名称", "原值期初余额", "原值借方", "原值贷方",
                                         "原值期末余额", "累计折旧期初余额", "累计折旧借方", "累计折旧贷方",
                                         "累计折旧期末余额", "累计减值准备期初余额", "累计减值准备借方",
                                         "累计减值准备贷方", "累计减值准备期末余额", "期初净值", "期末净值"};
    static const char* const ledger[] = {"日期", "凭证字号", "摘要", "固定资产代码", "固定资产名称", "币别", "汇率",
                                         "原币金额"};
    static const char* const ledger3[] = {"借方金额", "贷方金额", "余额"};
    static const char* const ledger4[] = {"原值借方金额",     "原值贷方金额",     "原值余额",
                                          "累计折旧借方金额", "累计折旧贷方金额", "累计折旧余额",
                                          "累计减值准备借方金额", "累计减值准备贷方金额", "累计减值准备余额", "净值"};
    static const char* const use[] = {"使用情况", "原值金额", "原值 %", "累计折旧金额", "累计折旧 %",
                                      "累计减值准备金额", "累计减值准备 %", "净值金额", "净值 %"};
    switch (report) {
    case 2:
        return col >= 1 && col <= 17 ? u(change[col - 1]) : QString();
    case 3:
    case 4:
        if (col >= 6 && col <= 13)
            return u(ledger[col - 6]);
        // Column 15 is entry 1 of either list: "贷方金额" in report 3, "原值贷方金额" in report 4.
        if (report == 3)
            return col >= 14 && col <= 16 ? u(ledger3[col - 14]) : QString();
        return col >= 14 && col <= 23 ? u(ledger4[col - 14]) : QString();
    case 7:
        return col >= 1 && col <= 9 ? u(use[col - 1]) : QString();
    default:
        return firstHeading;
    }
}

int GetCyCount(Db& db) {
    // The currencies and the combined column after them; a combined row
    // "*" the currency table may hold is that column, not a currency.
    auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLCy WHERE FCyID <> '*'"));
    // Two currencies give 3. If the count cannot be read, the result is 1, for the combined column
    // alone.
    return n ? int(n->toInt()) + 1 : 1;
}

QString GetCyString(Db& db) {
    // The filter and the order must stay the same as in GetOrgValues, or amounts would appear
    // under the wrong currency.
    auto q = db.prepare(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID <> '*' ORDER BY FCyID"));
    QString text;
    if (q) {
        // A read error ends the loop like the end of the rows, so the names read so far are kept.
        while (q->next().valueOr(false))
            text += q->getText(0) + QLatin1Char('|');
    }
    return text.isEmpty() ? QStringLiteral("|") : text + u("综合本位币|");
}

QString GetCyNames(Db& db, const QString& codes) {
    if (codes.trimmed().isEmpty())
        return QString();
    QStringList names;
    // Parts are trimmed before the lookup, so "USD / EUR" gives the same names as "USD/EUR".
    for (const QString& part : codes.split(QLatin1Char('/'))) {
        auto name = db.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {part.trimmed()});
        if (name && !name->isEmpty() && !name->isNull())
            names << name->toText();
    }
    return names.join(QStringLiteral(" / "));
}

QString GetOrgValues(Db& db, const QString& assetId, int period, bool keepDecimals) {
    // Period and asset are tested in the join, not in the WHERE clause, so a currency without a
    // balance row still returns a row with a null amount. That row becomes an empty cell and keeps
    // the later ones in place: with two currencies and 100 in the first only, the text is "100||".
    // No cell is added for the combined column that GetCyString names last.
    auto q = db.prepare(QStringLiteral(
        "SELECT c.FCyID, f.FOrgValFor FROM GLCy c LEFT JOIN FABalFor f ON f.FCyID = c.FCyID AND f.FPeriod = ? "
        "AND f.FAssetID = ? WHERE c.FCyID <> '*' ORDER BY c.FCyID"));
    QString text;
    if (!q)
        return text;
    // The period is bound first because its placeholder comes first in the query, although the
    // asset comes first in the parameters.
    q->bindAll({period, assetId});
    while (q->next().valueOr(false)) {
        if (!q->isNull(1))
            text += AmountCell(q->getMoney(1), keepDecimals);
        text += QLatin1Char('|');
    }
    return text;
}

QString AssetStatusText(int status) {
    static const char* const texts[] = {"使用中", "未使用", "不需用", "经营性租出", "融资性租入"};
    // Status codes start at 1, so the index is one lower; the method codes of DeprMethodText start
    // at 0 and are used directly.
    return status >= 1 && status <= 5 ? u(texts[status - 1]) : u("未知");
}

QString DeprMethodText(int method) {
    static const char* const texts[] = {"不计提折旧", "平均年限法", "工作量法", "双倍余额递减法", "年数总和法"};
    return method >= 0 && method <= 4 ? u(texts[method]) : u("未知");
}

Money RoundedAmount(Money m, bool keepDecimals) {
    return keepDecimals ? m : common::RoundToWhole(m);
}

QString AmountCell(Money m, bool keepDecimals) {
    if (!keepDecimals)
        return common::RoundToWhole(m).toString(0);
    QString t = m.toString(4);
    // Four decimals guarantee a decimal point, which stops the loop before zeros of the whole
    // part: 12.5000 becomes "12.5", and 100.0000 becomes "100." and then, without the point,
    // "100".
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

}  // namespace qb::assets
