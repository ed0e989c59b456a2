/*
 * Builds pay slips from the payroll work tables and lays them out as printable pages.
 * PaySlipSettings reads and writes one company's layout in the ini file. PaySlips needs
 * loadColumns before build, because build filters by the definition and formats by the columns
 * found there; the result is one list of texts per employee, in column order. PaySlipPageSource
 * turns those lists into strips of a header row over a value row, converting the stored units to
 * twips.
 */
#include "payroll/reports/pay_slips.h"

#include "db/calendar.h"
#include "db/glpref.h"
#include "db/ini_settings.h"
#include "payroll/pay_worktables.h"
#include "payroll/reports/pay_sheet.h"
#include "payroll/reports/pay_sorters.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/sql/db.h"

#include <QPageLayout>
#include <QPageSize>
#include <QVariant>
#include <cmath>
#include <set>

namespace qb::payroll {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A twip is 1/1440 inch, so a millimetre is about 56.69 twips; the page geometry below is in
// twips.
constexpr double kTwipsPerMm = 1440.0 / 25.4;

// A stored number within what the print dialog can set (the file is
// plain text anyone may edit: a font of a million points or a strip of a
// kilometre would hang the layout or the painter).
int readInt(const QString& section, const char* key, int fallback, int low, int high) {
    bool ok = false;
    const int v = db::ReadIniValue(section, u(key), QString::number(fallback), QLatin1String(db::kStdIniName))
                      .trimmed()
                      .toInt(&ok);
    // Text that is no whole number, such as "12mm", gives the fallback, while a number out of
    // range is pulled to the nearer limit: with limits 50 and 300 a stored 500 gives 300. The
    // fallback itself is not clamped.
    return ok ? std::clamp(v, low, high) : fallback;
}

}  // namespace

// Square brackets delimit section names in an ini file, so full-width forms stand in for them.
QString PaySlipSettings::companyText(const QString& companyName) {
    QString t = companyName;
    t.replace(u("["), u("（"));
    t.replace(u("]"), u("）"));
    return t;
}

QString PaySlipSettings::section(const char* name) const {
    return u(name) + u("-") + company;
}

PaySlipSettings PaySlipSettings::load(const QString& companyName, const QStringList& itemNames) {
    PaySlipSettings s;
    // section() appends the company, so it must be set before the first read below.
    s.company = companyText(companyName);
    const QString file = QLatin1String(db::kStdIniName);
    const QString look = s.section("工资条外观");
    s.width = readInt(look, "条目宽度", 200, kMinSlipWidth, kMaxSlipWidth);
    s.decimals = readInt(look, "小数取值精度", 2, 0, 3);
    s.height = readInt(look, "高度", 50, kMinSlipHeight, kMaxSlipHeight);
    s.gap = readInt(look, "行距", 16, 0, kMaxSlipGap);
    s.textFont = db::ReadIniValue(s.section("工资条文本"), u("字体"), u("宋体"), file);
    s.textSize = readInt(s.section("工资条文本"), "字体大小", 10, 1, kMaxSlipFontSize);
    s.numberFont = db::ReadIniValue(s.section("工资条数字"), u("字体"), u("宋体"), file);
    s.numberSize = readInt(s.section("工资条数字"), "字体大小", 10, 1, kMaxSlipFontSize);
    // The general width, read above, is the fallback, so each listed item gets an entry. An item
    // may be 0 wide, though the general width starts at 50.
    for (const QString& name : itemNames)
        s.itemWidths[name] = readInt(s.section("列宽细节"), name.toUtf8().constData(), s.width, 0, kMaxSlipItemWidth);
    return s;
}

void PaySlipSettings::saveLayout() const {
    const QString file = QLatin1String(db::kStdIniName);
    // load() gave each listed item an entry, so this also writes widths that came from the general
    // one; from then on those items no longer follow a change of the general width.
    for (const auto& [name, w] : itemWidths)
        db::WriteIniValue(section("列宽细节"), name, QString::number(w), file);
    const QString look = section("工资条外观");
    db::WriteIniValue(look, u("条目宽度"), QString::number(width), file);
    db::WriteIniValue(look, u("小数取值精度"), QString::number(decimals), file);
    db::WriteIniValue(look, u("高度"), QString::number(height), file);
    db::WriteIniValue(look, u("行距"), QString::number(gap), file);
}

void PaySlipSettings::saveTextFont() const {
    const QString file = QLatin1String(db::kStdIniName);
    db::WriteIniValue(section("工资条文本"), u("字体"), textFont, file);
    db::WriteIniValue(section("工资条文本"), u("字体大小"), QString::number(textSize), file);
}

void PaySlipSettings::saveNumberFont() const {
    const QString file = QLatin1String(db::kStdIniName);
    db::WriteIniValue(section("工资条数字"), u("字体"), numberFont, file);
    db::WriteIniValue(section("工资条数字"), u("字体大小"), QString::number(numberSize), file);
}

// After load() the general width serves only names that were not in the list given to it.
int PaySlipSettings::widthOf(const QString& itemName) const {
    auto it = itemWidths.find(itemName);
    return it == itemWidths.end() ? width : it->second;
}

int PaySlipDecimals(const QString& typed) {
    bool ok = false;
    const int v = typed.trimmed().toInt(&ok);
    // The remainder keeps the sign of the typed number, so 4 is added before the second modulo: 5
    // gives 1, and -1 gives -1 + 4 = 3.
    return ok ? ((v % 4) + 4) % 4 : 0;
}

QString PaySlipNumberPattern(int decimals) {
    return decimals <= 0 ? u("0") : u("0.") + QString(decimals, QLatin1Char('0'));
}

Result<void> PaySlips::loadColumns(Db& db) {
    m_columns.clear();
    auto id = db.scalar(QStringLiteral("SELECT FFilterID FROM PAFilter WHERE fType = 1 ORDER BY rowid LIMIT 1"));
    if (!id)
        return id.error();
    // A missing definition is no error: the call succeeds with id 0 and an empty column list.
    m_definition = id->isMissing() ? 0 : int(id->toInt());
    if (id->isMissing())
        return {};
    auto cols = ReadReportColumns(db, m_definition);
    if (!cols)
        return cols.error();
    // The payroll flag becomes `number`, which decides the formatting in build() and the font and
    // alignment in page().
    for (const PayReportColumn& c : *cols)
        m_columns.push_back({c.id, c.name, c.payroll, c.empField});
    return {};
}

Result<bool> PaySlips::build(Db& db, int period, int sorter, int decimals) {
    m_slips.clear();
    // The period's list is built in the work tables: printing writes no pay.
    if (auto r = BuildPayrollEmployeeTable(db, false, period, PayListing::Printout); !r)
        return r.error();
    if (auto r = BuildPayDataTemp(db, period); !r)
        return r.error();
    auto filter = BuildPayrollFilterSql(db, m_definition, 2);
    if (!filter)
        return filter.error();
    // WHERE 0 yields no rows but still exposes the column names, which the sorter needs to drop
    // keys this table lacks. If the statement cannot be prepared, the set stays empty and the
    // slips come unsorted.
    std::set<QString> names;
    if (auto q = db.prepare(QStringLiteral("SELECT * FROM temp.PADataTemp WHERE 0")))
        for (int c = 0; c < q->columnCount(); ++c)
            names.insert(q->columnName(c));
    // The prefix must equal the table alias in the query below. stopAtGap is false, so a third key
    // still sorts when the second position is empty.
    const QString order = PaySortClause(db, sorter, names, QStringLiteral("PADataTextCross."), false);
    auto q = db.prepare(QStringLiteral("SELECT * FROM temp.PADataTemp AS PADataTextCross") + filter->where + order);
    if (!q)
        return q.error();
    q->bindAll(filter->params);

    const int year = int(db::GetPref(5).toInt());
    int y = year;
    // The period is worded as a month only when all these conditions hold: period 3 then reads 3月,
    // otherwise 3期.
    const bool months = db::GetPref(7).toBool() && db::GetPref(10).toInt() == 1 && db::GetPref(11).toInt() == 1 &&
                        db::PeriodsInYear(db, y) == 12;
    const QString periodText = QString::number(year) + u("年") + QString::number(period) + (months ? u("月") : u("期"));
    // Positions are looked up once, before the rows are walked. Pay items are found by their id in
    // digits, employee fields by field name; a negative index marks a column the table lacks.
    std::vector<int> cols;
    for (const PaySlipColumn& c : m_columns)
        cols.push_back(q->columnIndex(c.empField.isEmpty() ? QString::number(c.id) : c.empField));
    auto walk = q->forEach([&] {
        QStringList slip;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const PaySlipColumn& c = m_columns[i];
            const int col = cols[i];
            QString text;
            if (c.empField.isEmpty()) {
                // An item without a column still fills its cell: an amount shows zero at the
                // chosen decimals (0.00 for 2), a text shows --.
                if (col < 0)
                    text = c.number ? QLocale::c().toString(0.0, 'f', decimals) : u("--");
                else if (c.number)
                    text = QLocale::c().toString(q->getMoney(col).toDouble(), 'f', decimals);
                else
                    text = q->isNull(col) || q->getText(col).trimmed().isEmpty() ? u("--") : q->getText(col);
            } else if (col >= 0) {
                const QVariant v = q->isNull(col) ? QVariant() : QVariant(q->getText(col));
                const bool code = c.empField.compare(u("FDuty"), Qt::CaseInsensitive) == 0 ||
                                  c.empField.compare(u("FDegree"), Qt::CaseInsensitive) == 0;
                // FSex passes even a null on to PayAttributeText, whereas a null FDuty or FDegree
                // becomes -- without that call.
                if (c.empField.compare(u("FSex"), Qt::CaseInsensitive) == 0)
                    text = PayAttributeText(db, c.empField, v, true);
                else if (code)
                    text = v.isNull() ? u("--") : PayAttributeText(db, c.empField, v, true);
                else
                    text = v.isNull() || v.toString().trimmed().isEmpty() ? u("--") : v.toString();
            } else if (c.empField.compare(u("Period"), Qt::CaseInsensitive) == 0) {
                // Reached only when the table has no Period column; any other employee field it
                // lacks leaves an empty text.
                text = periodText;
            }
            // Appended even when empty, because page() pairs texts and columns by index.
            slip << text;
        }
        m_slips.push_back(slip);
    });
    if (!walk)
        return walk.error();
    return !m_slips.empty();
}

// The settings are copied, but the slips are held by reference and must outlive this object. The
// strips per page are fixed here.
PaySlipPageSource::PaySlipPageSource(const PaySlips& slips, const PaySlipSettings& settings,
                                     const std::optional<LedgerPaper>& paper)
    : m_slips(slips), m_settings(settings) {
    // A4 unless the print setting names a sheet.
    double w = 210 * kTwipsPerMm, h = 297 * kTwipsPerMm;
    double margin = 15 * kTwipsPerMm;
    if (paper && paper->width > 0 && paper->height > 0) {
        w = paper->width;
        h = paper->height;
        m_landscape = paper->landscape;
        // The given size is taken as upright and turned here; pageLayout() turns it back.
        if (m_landscape)
            std::swap(w, h);
    }
    m_paper = QSizeF(w, h);
    m_left = margin;
    m_top = margin;
    // Margins apply independently of the size, so they also count when the A4 default stays.
    if (paper && paper->hasMargins) {
        m_left = paper->left;
        m_top = paper->top;
    }
    // A strip is two rows plus the gap below. Height 50 and gap 16 make 2 * 10 + 8 = 28 mm; A4
    // with 15 mm margins leaves 267 mm, which holds 9 strips. The bottom margin is taken equal to
    // the top one.
    const double strip = 2 * (m_settings.height / 5.0) * kTwipsPerMm + (m_settings.gap / 2.0) * kTwipsPerMm;
    const double usable = h - 2 * m_top;
    // At least 1, so that pageCount() does not divide by zero and a strip taller than the sheet
    // still gets a page.
    m_perPage = std::max(1, strip > 0 ? int(std::floor(usable / strip)) : 1);
}

int PaySlipPageSource::pageCount() {
    // Rounds up: 10 slips at 9 per page give (10 + 8) / 9 = 2 pages, and no slips give 0.
    return (m_slips.count() + m_perPage - 1) / m_perPage;
}

LedgerPage PaySlipPageSource::page(int index) {
    LedgerPage p;
    p.number = index + 1;
    p.sequence = index + 1;
    p.paper = m_paper;
    const double rowH = (m_settings.height / 5.0) * kTwipsPerMm;
    const double gap = (m_settings.gap / 2.0) * kTwipsPerMm;
    QFont textFont(m_settings.textFont);
    // QFont needs a size above 0, so 10 points replace anything else.
    textFont.setPointSizeF(m_settings.textSize > 0 ? m_settings.textSize : 10);
    QFont numberFont(m_settings.numberFont);
    numberFont.setPointSizeF(m_settings.numberSize > 0 ? m_settings.numberSize : 10);
    const auto& cols = m_slips.columns();
    const int first = index * m_perPage;
    const int last = std::min(m_slips.count(), first + m_perPage);
    double y = m_top;
    for (int n = first; n < last; ++n) {
        const QStringList& values = m_slips.slip(n);
        double x = m_left;
        for (size_t c = 0; c < cols.size(); ++c) {
            // Widths are in 0.1 mm: 200 is 20 mm, about 1134 twips.
            const double w = m_settings.widthOf(cols[c].name) * kTwipsPerMm / 10.0;
            LedgerPageText head;
            head.rect = QRectF(x, y, w, rowH);
            head.text = cols[c].name;
            head.font = textFont;
            head.align = int(Qt::AlignCenter);
            // Each slip takes two grid rows, counted from 1 on every page: the first slip has rows
            // 1 and 2, the second 3 and 4.
            head.row = 2 * (n - first) + 1;
            head.col = int(c) + 1;
            p.texts.push_back(head);
            LedgerPageText value;
            value.rect = QRectF(x, y + rowH, w, rowH);
            value.text = values.value(int(c));
            value.font = cols[c].number ? numberFont : textFont;
            value.align = int((cols[c].number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            value.row = 2 * (n - first) + 2;
            value.col = int(c) + 1;
            value.slot = n - first;
            p.texts.push_back(value);
            p.boxes.push_back({QRectF(x, y, w, rowH), QColor(), true});
            p.boxes.push_back({QRectF(x, y + rowH, w, rowH), QColor(), true});
            x += w;
        }
        y += 2 * rowH + gap;
    }
    // Slip numbers count from 1 across all pages and include both ends: at 9 per page a full
    // second page covers 10 to 18.
    p.firstRow = first + 1;
    p.lastRow = last;
    p.bodyLines = last - first;
    return p;
}

QPageLayout PaySlipPageSource::pageLayout() {
    // QPageLayout applies the orientation itself and so needs the upright size. Its margins are
    // zero because page() already places the strips inside them.
    const QSizeF portrait = m_landscape ? m_paper.transposed() : m_paper;
    return QPageLayout(QPageSize(portrait / kTwipsPerMm, QPageSize::Millimeter),
                       m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

}  // namespace qb::payroll
