/*
 * Checks the conditions of an analysis and builds its table: structure, comparison or trend. The
 * calendar supplies the current year and period, the periods in a year and the date captions. For
 * each column the builder picks a year, a run of periods and a value kind, has the column computed
 * from the books, and copies the cells into the table. The report's rows carry amounts and base
 * amounts from one column to the next, so the order in which columns are filled matters. Cell
 * texts are formatted from the finished table.
 */
#include "reports/analysis/analysis_build.h"

#include "common/date_helpers.h"
#include "db/calendar.h"
#include "platform/text/vb_format.h"

#include <cmath>

namespace qb::reports::analysis {

// The trend runs from period 1 to the current period of this year; the cross-year variant sets
// last year beside this year at the current period.
AnalysisConditions DefaultConditions(int currentYear, int currentPeriod) {
    AnalysisConditions c;
    c.structYear = c.year = c.startYear = c.endYear = c.baseYear = currentYear;
    c.structPeriod = c.period = c.endPeriod = currentPeriod;
    c.basePeriod = 1;
    c.startPeriod = 1;
    c.startYear2 = currentYear - 1;
    c.endYear2 = currentYear;
    c.period2 = currentPeriod;
    return c;
}

// Returns the text of the first failing check, or an empty string when the conditions hold. One
// periodMax serves periods and quarters alike, so it has to be the number of whichever unit the
// conditions count in.
QString CheckConditions(const AnalysisConditions& c, int periodMax, int yearMin, int yearMax) {
    auto year = [&](int y) { return y >= yearMin && y <= yearMax; };
    auto period = [&](int p) { return p >= 1 && p <= periodMax; };
    const QString tooMany = QStringLiteral("趋势分析最多只能分析二十个期间的数据。");
    switch (c.method) {
    case MethodStructure:
        if (!year(c.structYear) || !period(c.structPeriod))
            return QStringLiteral("请输入结构分析报告期。");
        return {};
    case MethodComparison:
        if (!period(c.period) || !year(c.year))
            return QStringLiteral("请输入比较分析报告期。");
        // The base period is tested only when the user chose one; the other bases are derived from
        // the report period.
        if (c.compareBase == CompareChosen && (!period(c.basePeriod) || !year(c.baseYear)))
            return QStringLiteral("请输入比较分析基期。");
        return {};
    default:
        break;
    }
    if (!c.crossYear) {
        if (!period(c.startPeriod) || !year(c.startYear))
            return QStringLiteral("请输入趋势分析起始期间。");
        if (!period(c.endPeriod) || !year(c.endYear))
            return QStringLiteral("请输入趋势分析截止期间。");
        // Periods are compared only within one year; across years any two are in order.
        if (c.endYear < c.startYear || (c.endYear == c.startYear && c.startPeriod >= c.endPeriod))
            return QStringLiteral("趋势分析起始期间必须小于截止期间。");
        // Both ends count: with 12 periods, 2022/11 to 2023/2 gives 12 + 2 - 11 + 1 = 4 columns.
        // The steps match TrendColumns as long as periodMax is its number of periods per year.
        // Twenty columns pass, twenty-one don't.
        const int columns = c.periodKind == KindOfYear
                                ? c.endYear - c.startYear + 1
                                : (c.endYear - c.startYear) * periodMax + c.endPeriod - c.startPeriod + 1;
        return columns > 20 ? tooMany : QString();
    }
    if (!year(c.startYear2))
        return QStringLiteral("请输入趋势分析起始年度。");
    if (!year(c.endYear2))
        return QStringLiteral("请输入趋势分析截止期间。");
    // Equal years are refused, so a cross-year trend has at least two columns.
    if (c.startYear2 >= c.endYear2)
        return QStringLiteral("趋势分析起始年度必须小于截止年度。");
    return c.endYear2 - c.startYear2 + 1 > 20 ? tooMany : QString();
}

// True only for a chosen base that equals the report period; a year-start or budget base never
// counts as the same.
bool SameComparisonPeriods(const AnalysisConditions& c) {
    return c.method == MethodComparison && c.compareBase == CompareChosen && c.year == c.baseYear &&
           c.period == c.basePeriod;
}

QString AmountFormat() {
    // The third section is a single space, so a zero shows as blank rather than 0.00. The percent
    // format does the same.
    return QStringLiteral("#,##0.00;-#,##0.00; ");
}
QString PercentFormat() {
    return QStringLiteral("0.00;-0.00; ");
}

// A row out of range gives an empty text, but the column isn't checked: it must be below the
// table's column count.
QString CellText(const AnalysisTable& t, int row, int col) {
    if (row < 0 || row >= int(t.cells.size()))
        return {};
    if (col == 0)
        return t.captions.value(row);
    const auto& v = t.cells[std::size_t(row)][std::size_t(col)];
    // An empty cell shows the row's formula error in amount columns only, so that the text isn't
    // repeated in the percent columns.
    if (!v)
        return t.formats[std::size_t(col)] == FormatAmount ? t.rowErrors.value(row) : QString();
    return VbFormat(*v, t.formats[std::size_t(col)] == FormatPercent ? PercentFormat() : AmountFormat());
}

// ---------------------------------------------------------------- calendar

namespace {

QString DateCaption(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy年MM月dd日")) : QString();
}

}  // namespace

AnalysisCalendar::AnalysisCalendar(Db& db, AnalysisBooks& books) : m_db(db), m_books(books) {
    const db::CalendarSettings s = db::ReadCalendarSettings(db);
    m_year = s.currentYear;
    m_period = s.currentPeriod;
    m_mode = s.mode;
    // A setting of zero or less would make no valid date, so month and day fall back to 1.
    m_beginMonth = s.beginMonth > 0 ? s.beginMonth : 1;
    m_beginDay = s.beginDay > 0 ? s.beginDay : 1;
    int y = 0;
    m_periods = db::PeriodsInYear(db, y);
    // Twelve stands in when no count is found, because whole-year columns use this number as the
    // last period to read.
    if (m_periods <= 0)
        m_periods = 12;
}

QString AnalysisCalendar::periodCaption(int year, int first, int last) const {
    db::AccountSetCalendar calendar(m_db);
    return common::PeriodRangeCaption(calendar, year, first, last, true);
}

// Gives the day before the year begins, the date an opening balance stands at.
QString AnalysisCalendar::yearStartCaption(int year) {
    if (m_mode == 1) {
        const QDate start = m_books.periodBoundaryDate(year, 1, false);
        return DateCaption(start.isValid() ? start.addDays(-1) : start);
    }
    // From the first of the month, begin day minus 1 leads to the first day of the year, and one
    // less to the day before it. A year starting on 1 January 2024 gives 2023-12-31; one starting
    // on 15 April gives 14 April.
    return DateCaption(QDate(year, m_beginMonth, 1).addDays(m_beginDay - 2));
}

// Only mode 1 takes its dates from the GLPeriod rows; other modes have them computed from the
// calendar settings.
QDate AnalysisCalendar::periodEnd(int year, int period) {
    if (m_mode == 1)
        return m_books.periodBoundaryDate(year, period, true);
    return db::PeriodDate(m_db, year, period, 2);
}

QString AnalysisCalendar::periodEndCaption(int year, int period) {
    return DateCaption(periodEnd(year, period));
}

QString AnalysisCalendar::yearEndCaption(int year) {
    return DateCaption(periodEnd(year, m_periods));
}

// ---------------------------------------------------------------- builders

namespace {

// Works on one table for one run. Y and P are the current year and period and N the number of
// periods in a year; they must be set before a build method runs, since the choice of columns
// depends on them.
struct Builder {
    AnalysisReport& report;
    AnalysisBooks& books;
    AnalysisCalendar& cal;
    const AnalysisConditions& c;
    AnalysisTable t;
    int Y = 0, P = 0, N = 12;

    int periodKindOf() const { return c.periodKind; }
    // Every source other than debit and credit ends in the profit kind, a balance source too, so
    // the result may be used only once balance() is ruled out.
    int flowKind() const {
        switch (report.dataSource) {
        case SourceDebit: return KindDebit;
        case SourceCredit: return KindCredit;
        default: return KindProfit;
        }
    }
    int ytdKind() const {
        switch (report.dataSource) {
        case SourceDebit: return KindYtdDebit;
        case SourceCredit: return KindYtdCredit;
        default: return KindYtdProfit;
        }
    }
    bool balance() const { return report.dataSource == SourceBalance; }
    // Compares the year first: with the current period 2023/12, 2024/3 is after it although 3 is
    // less than 12.
    bool after(int year, int period) const { return year > Y || (year == Y && period > P); }
    // The closing balance of (year, period), a period after now read at now.
    ColumnContext closing(int year, int period) const {
        // With the current period 2024/5, the closing of 2024/12 is read as that of 2024/5.
        if (after(year, period))
            return {Y, P, P, KindClosing};
        return {year, period, period, KindClosing};
    }
    // The opening of a year, a year after now read at now.
    ColumnContext opening(int year) const { return {std::min(year, Y), 1, 1, KindOpening}; }
    // A balance column's heading names the period it reads, so a period
    // after the current one never stands over the current one's figures.
    QString balanceCaption(const ColumnContext& ctx) const {
        // The caption is made from the column's context, not from the chosen period, so it follows
        // any move to the current period.
        return ctx.kind == KindOpening ? cal.yearStartCaption(ctx.year) : cal.periodEndCaption(ctx.year, ctx.lastPeriod);
    }

    // Sizes every array of the table and so must come before any format, heading or fill. The
    // column count includes the caption column at index 0.
    void setup(int columns, int headingRows) {
        t.columns = columns;
        t.headingRows = headingRows;
        t.headings.assign(std::size_t(headingRows), QStringList(columns, QString()));
        t.formats.assign(std::size_t(columns), FormatText);
        t.hidden.assign(std::size_t(columns), false);
        t.widthUnits.assign(std::size_t(columns), 14);
        t.widthUnits[0] = 25;
        const std::size_t rows = report.items.size();
        t.cells.assign(rows, std::vector<std::optional<double>>(std::size_t(columns)));
        for (const AnalysisItem& item : report.items) {
            t.captions << item.ItemName;
            // Only rows that are computed by formula can carry an error text; a row with an
            // account never evaluates its formula.
            const bool bad = item.AcctID.isEmpty() && ItemFormulaErrorAt(item.Formula) != 0;
            t.rowErrors << (bad ? QString::fromUtf8(kBadItemFormulaText) : QString());
        }
        // Drops the bases of an earlier run. The first column of a change trend then meets a zero
        // base and stays empty.
        for (AnalysisItem& item : report.items) {
            item.BaseAmount = Money();
            item.NoBaseAmount = false;
        }
    }
    void format(int col, int f) {
        t.formats[std::size_t(col)] = f;
        t.widthUnits[std::size_t(col)] = f == FormatPercent ? 8 : 14;
    }
    // Fills column `col` (1-based grid column) and, with a base row, the
    // share column to its right.
    ColumnCells fill(int col, const ColumnContext& ctx, int baseRow, int mode) {
        // The rows' Amount afterwards holds this column's figures until the next fill. As `col`
        // counts from 1 and the arrays from 0, fill(2) writes values at index 1 and shares at
        // index 2.
        ColumnCells cells = FillAnalysisColumn(report, books, ctx, baseRow, mode);
        for (std::size_t r = 0; r < cells.cells.size(); ++r) {
            t.cells[r][std::size_t(col - 1)] = cells.cells[r];
            if (!cells.shares.empty() && col < t.columns)
                t.cells[r][std::size_t(col)] = cells.shares[r];
        }
        return cells;
    }

    // Two pairs of amount and share beside the captions: the period and the year to date for
    // movements, the year's opening and the period's closing for balances.
    void structure() {
        t.layoutId = QStringLiteral("AnaStruct");
        setup(5, 2);
        format(1, FormatAmount);
        format(2, FormatPercent);
        format(3, FormatAmount);
        format(4, FormatPercent);
        t.headings[1] = QStringList{QString(), QStringLiteral("金额"), QStringLiteral("结构(%)"), QStringLiteral("金额"),
                                    QStringLiteral("结构(%)")};
        // Row and column of the first corner, then of the last: each caption spans its amount and
        // share columns.
        t.merges.push_back({0, 1, 0, 2});
        t.merges.push_back({0, 3, 0, 4});
        const int cp = c.structPeriod, d = c.structYear;
        const int base = report.baseItem;
        const int kind = periodKindOf();
        // A quarter is judged by its last period: quarter 2 counts as after the current period
        // while that is still 5.
        const bool notAfter = !after(d, kind == KindOfQuarter ? 3 * cp : cp);
        QString cap23, cap45;
        if (kind == KindOfYear) {
            // A whole year needs only one pair, so the first is hidden and the fills below write
            // just the second.
            t.hidden[1] = t.hidden[2] = true;
        }
        if (!balance()) {
            const int k = flowKind(), y = ytdKind();
            if (kind == KindOfPeriod) {
                cap23 = cal.periodCaption(d, cp);
                fill(2, {d, cp, cp, k}, base, WriteValuesKeepBase);
                cap45 = QStringLiteral("本年累计数");
                // A period still to come would have no year-to-date row of its own, so the figure
                // is then read at the current period.
                fill(4, notAfter ? ColumnContext{d, cp, cp, y} : ColumnContext{Y, P, P, y}, base, WriteValues);
            } else if (kind == KindOfQuarter) {
                cap23 = cal.periodCaption(d, 3 * cp - 2, 3 * cp);
                // Quarter 2 covers periods 3 * 2 - 2 = 4 to 6, whose movements are summed.
                fill(2, {d, 3 * cp - 2, 3 * cp, k}, base, WriteValuesKeepBase);
                cap45 = QStringLiteral("本年累计数");
                fill(4, notAfter ? ColumnContext{d, 3 * cp, 3 * cp, y} : ColumnContext{Y, P, P, y}, base, WriteValues);
            } else {
                cap45 = QString::number(d) + QStringLiteral("年");
                // The year-to-date figure of one period stands for the year: the current period in
                // the current year, otherwise the last period.
                fill(4, d == Y ? ColumnContext{Y, P, P, y} : ColumnContext{d, N, N, y}, base, WriteValuesKeepBase);
            }
        } else {
            // The year start and the period's end of the chosen year.
            if (kind == KindOfPeriod || kind == KindOfQuarter) {
                const int p = kind == KindOfQuarter ? 3 * cp : cp;
                const ColumnContext start = opening(d), end = closing(d, p);
                cap23 = balanceCaption(start);
                fill(2, start, base, WriteValuesKeepBase);
                cap45 = balanceCaption(end);
                fill(4, end, base, WriteValues);
            } else {
                // Only a past year is read at its last period; the current year or a later one is
                // read at the current period.
                const ColumnContext end = d < Y ? ColumnContext{d, N, N, KindClosing} : ColumnContext{Y, P, P, KindClosing};
                cap45 = balanceCaption(end);
                fill(4, end, base, WriteValuesKeepBase);
            }
        }
        t.headings[0][1] = t.headings[0][2] = cap23;
        t.headings[0][3] = t.headings[0][4] = cap45;
    }

    // Sets the base beside the report period and derives three columns from the two: the ratio,
    // the difference and the change in percent.
    void comparison() {
        t.layoutId = QStringLiteral("AnaComp");
        setup(6, 1);
        format(1, FormatAmount);
        format(2, FormatAmount);
        format(3, FormatPercent);
        format(4, FormatAmount);
        format(5, FormatPercent);
        t.headings[0][3] = QStringLiteral("趋势%");
        t.headings[0][4] = QStringLiteral("增减额");
        t.headings[0][5] = QStringLiteral("增减%");
        const int p = c.period, y = c.year, b = c.basePeriod, z = c.baseYear;
        const int kind = periodKindOf();
        QString baseCap, reportCap;
        ColumnContext baseCol, reportCol;
        if (!balance()) {
            const int k = flowKind(), t0 = ytdKind();
            // Movements are summed over a period or a quarter, whereas a whole year reads a single
            // year-to-date figure.
            auto flow = [&](int year, int period, QString& cap) -> ColumnContext {
                if (kind == KindOfPeriod) {
                    cap = cal.periodCaption(year, period);
                    return {year, period, period, k};
                }
                if (kind == KindOfQuarter) {
                    cap = cal.periodCaption(year, 3 * period - 2, 3 * period);
                    return {year, 3 * period - 2, 3 * period, k};
                }
                cap = QString::number(year) + QStringLiteral("年");
                return year == Y ? ColumnContext{Y, P, P, t0} : ColumnContext{year, N, N, t0};
            };
            if (c.compareBase == CompareYearStart) {
                // For movements this base is the same period one year earlier: 2024 period 5 is
                // set against 2023 period 5.
                baseCol = flow(y - 1, p, baseCap);
            } else if (c.compareBase == CompareBudget) {
                // The report year's budget: a closed year's is kept with it.
                baseCap = QStringLiteral("预算数");
                baseCol = kind == KindOfPeriod    ? ColumnContext{y, p, p, KindBudget}
                          : kind == KindOfQuarter ? ColumnContext{y, 3 * p - 2, 3 * p, KindBudget}
                                                  : ColumnContext{y, 1, N, KindBudget};
            } else {
                baseCol = flow(z, b, baseCap);
            }
            reportCol = flow(y, p, reportCap);
        } else {
            // Periods after the current one fall back to it, and the caption is taken from the
            // context that results.
            auto bal = [&](int year, int period, QString& cap) -> ColumnContext {
                const int last = kind == KindOfQuarter ? 3 * period : period;
                const ColumnContext ctx = kind != KindOfYear ? closing(year, last)
                                          : year < Y         ? ColumnContext{year, N, N, KindClosing}
                                                             : ColumnContext{Y, P, P, KindClosing};
                cap = balanceCaption(ctx);
                return ctx;
            };
            if (c.compareBase == CompareYearStart) {
                baseCol = opening(y);
                baseCap = balanceCaption(baseCol);
            } else if (c.compareBase == CompareBudget) {
                baseCap = QStringLiteral("预算数");
                // A balance is compared with the budget of one period, not a sum: quarter 2 takes
                // period 6, a whole year the last period. For movements the budget is summed over
                // the same periods as the figures.
                const int single = kind == KindOfPeriod ? p : kind == KindOfQuarter ? 3 * p : N;
                baseCol = {y, single, single, KindBudget};
            } else {
                baseCol = bal(z, b, baseCap);
            }
            reportCol = bal(y, p, reportCap);
        }
        t.headings[0][1] = baseCap;
        t.headings[0][2] = reportCap;
        // The base has to be filled first and kept. The second fill then replaces Amount but
        // leaves BaseAmount, and the loop below needs both.
        fill(2, baseCol, 0, WriteValuesKeepBase);
        fill(3, reportCol, 0, WriteValues);
        for (std::size_t r = 0; r < report.items.size(); ++r) {
            const AnalysisItem& item = report.items[r];
            if (item.NoAmount || item.NoBaseAmount)
                continue;  // a figure without a value has no change
            const double a = item.Amount.toDouble(), base = item.BaseAmount.toDouble();
            // With a base of 200 and a report figure of 250, the columns show 125, 50 and 25. A
            // zero base leaves both percentages empty, but the difference is still written.
            if (!item.BaseAmount.isZero()) {
                t.cells[r][3] = a / base * 100;
                t.cells[r][5] = (a - base) / base * 100;
            }
            t.cells[r][4] = (item.Amount - item.BaseAmount).toDouble();
        }
    }

    // One column per entry of TrendColumns, as amounts or as changes in percent.
    void trend() {
        const std::vector<std::pair<int, int>> columns = TrendColumns(c, N);
        t.trendKind = c.trendKind;
        t.layoutId = c.crossYear ? QStringLiteral("AnaHistYear")
                     : c.trendKind == TrendAbsolute ? QStringLiteral("AnaHistAbs")
                                                    : QStringLiteral("AnaHistOth");
        setup(int(columns.size()) + 1, 1);
        const int f = c.trendKind == TrendAbsolute ? FormatAmount : FormatPercent;
        const int kind = periodKindOf();
        const int k = flowKind(), ytd = ytdKind();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Index 0 holds the captions, so the first figure goes to grid column 2, counted from
            // 1.
            const int col = int(i) + 2;
            format(col - 1, f);
            const auto [year, n] = columns[i];
            QString cap;
            ColumnContext ctx;
            // In a cross-year trend `n` is the chosen period and not 0, so the year kind passes on
            // to the single-period branch below.
            if (kind == KindOfYear && !c.crossYear) {
                cap = QString::number(year) + QStringLiteral("年");
                const int kk = balance() ? int(KindClosing) : ytd;
                ctx = year == Y ? ColumnContext{Y, P, P, kk} : ColumnContext{year, N, N, kk};
            } else if (kind == KindOfQuarter) {
                ctx = balance() ? closing(year, 3 * n) : ColumnContext{year, 3 * n - 2, 3 * n, k};
                cap = balance() ? balanceCaption(ctx) : cal.periodCaption(year, 3 * n - 2, 3 * n);
            } else {
                ctx = balance() ? closing(year, n) : ColumnContext{year, n, n, k};
                cap = balance() ? balanceCaption(ctx) : cal.periodCaption(year, n);
            }
            t.headings[0][col - 1] = cap;
            int mode = WriteValues;
            // Amounts of 100, 120 and 150 give 20 and 50 against a fixed base, which only the
            // first column sets, and 20 and 25 in a chain, where each column becomes the base of
            // the next. The first column is empty in both.
            if (c.trendKind == TrendFixedBase)
                mode = i == 0 ? WriteChangeKeepBase : WriteChange;
            else if (c.trendKind == TrendChain)
                mode = WriteChangeKeepBase;
            fill(col, ctx, 0, mode);
        }
    }
};

}  // namespace

// Lists the year and period of each trend column, oldest first. The limit of 100 bounds the loops
// for conditions that haven't been through CheckConditions, which allows 20.
std::vector<std::pair<int, int>> TrendColumns(const AnalysisConditions& c, int periodsInYear) {
    std::vector<std::pair<int, int>> out;
    if (c.crossYear) {
        // Every year is paired with the same period, so like is compared with like across the
        // years.
        for (int y = c.startYear2; y <= c.endYear2 && out.size() < 100; ++y)
            out.emplace_back(y, c.period2);
        return out;
    }
    if (c.periodKind == KindOfYear) {
        for (int y = c.startYear; y <= c.endYear && out.size() < 100; ++y)
            out.emplace_back(y, 0);
        return out;
    }
    const int last = c.periodKind == KindOfQuarter ? 4 : std::max(1, periodsInYear);
    int y = c.startYear, p = c.startPeriod;
    // Both ends are included and the period wraps into the next year: with 12 periods, 2023/11 to
    // 2024/2 yields 2023/11, 2023/12, 2024/1 and 2024/2.
    while ((y < c.endYear || (y == c.endYear && p <= c.endPeriod)) && out.size() < 100) {
        out.emplace_back(y, p);
        if (++p > last) {
            p = 1;
            ++y;
        }
    }
    return out;
}

// Changes the report as well as building the table: its rows are left with the amounts of the last
// column filled. Any method other than comparison and trend is built as a structure analysis.
AnalysisTable BuildAnalysis(AnalysisReport& report, AnalysisBooks& books, AnalysisCalendar& calendar,
                            const AnalysisConditions& conditions) {
    Builder b{report, books, calendar, conditions, {}};
    b.Y = calendar.currentYear();
    b.P = calendar.currentPeriod();
    b.N = calendar.periodsInYear();
    b.t.method = conditions.method;
    switch (conditions.method) {
    case MethodComparison: b.comparison(); break;
    case MethodTrend: b.trend(); break;
    default: b.structure(); break;
    }
    // Comes after the build, because setup() assigns the headings anew and would wipe it out.
    b.t.headings[0][0] = QStringLiteral("项    目");
    // With two heading rows the caption cell spans both.
    if (b.t.headingRows == 2)
        b.t.merges.push_back({0, 0, 1, 0});
    // The table is a member of a local object, which a plain return would copy; the move avoids
    // that.
    return std::move(b.t);
}

}  // namespace qb::reports::analysis
