/*
 * Turns a built analysis into chart data, choosing first by the table's method and then, for a
 * structure analysis, by the report type. The pies read the items' amounts directly and depend on
 * the GraphGroup marks and total rows set by the layouts. The comparison takes its two bars from
 * the item and their labels from the table, while the trend reads the table's displayed cells. Two
 * of the three pies end in CloseCircle so that the rounded shares add up to 1; the balance-sheet
 * pie gets there with a rest slice instead.
 */
#include "reports/analysis/analysis_graphs.h"

#include "platform/text/vb_format.h"

#include <cmath>

namespace qb::reports::analysis {

namespace {

double RoundTo(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(v * scale) / scale;  // ties to even
}

ChartData Started(int type, int style, const QString& title) {
    ChartData d;
    d.type = type;
    d.style = style;
    d.title = title;
    return d;
}

// The first of the largest shares closes the circle: it becomes 1 minus
// the others; its legend keeps its text up to the first space.
void CloseCircle(ChartData& d, double scale) {
    if (d.points.size() < 2)
        return;
    std::size_t largest = 0;
    // The strict comparison keeps the first of several equal points, so the choice does not depend
    // on anything but their order.
    for (std::size_t i = 1; i < d.points.size(); ++i)
        if (d.points[i].value / scale > d.points[largest].value / scale)
            largest = i;
    double others = 0;
    for (std::size_t i = 0; i < d.points.size(); ++i)
        if (i != largest)
            others += d.points[i].value / scale;
    // Rounding can leave a gap: three shares of 0.3333 make others 0.6666, so the first point
    // becomes 0.3334. Points may hold shares (scale 1) or amounts (scale is their sum); the result
    // is scaled back to the same unit.
    const double share = RoundTo(1 - others, 4);
    ChartPoint& p = d.points[largest];
    const qsizetype space = p.legend.indexOf(u' ');
    p.legend = (space < 0 ? p.legend + u' ' : p.legend.left(space + 1)) + u' ' + ShareText(share);
    p.value = share * scale;
}

}  // namespace

QString ShareText(double share) {
    return VbFormat(share, QStringLiteral("0.00%"));
}

ChartData BalanceSheetComposition(const AnalysisReport& r, int group) {
    static const char* const titles[] = {"资产构成图", "负债构成图", "所有者权益构成图"};
    group = std::clamp(group, 0, 2);
    ChartData d = Started(int(ChartType::Pie3D), ChartStyle::PieExploded, QString::fromUtf8(titles[group]));
    const int totals[] = {r.assetsTotalRow, r.liabilitiesTotalRow, r.equityTotalRow};
    // A group begins right after the total row of the group before it, so the three total rows
    // must be in ascending order.
    const int first = group == 0 ? 1 : totals[group - 1] + 1;
    const int totalRow = totals[group];
    if (totalRow < 1 || totalRow > r.itemCount())
        return d;
    const double T = r.items[std::size_t(totalRow - 1)].Amount.toDouble();
    double sum = 0, D = 0;
    for (int i = first; i < totalRow; ++i) {
        const AnalysisItem& item = r.items[std::size_t(i - 1)];
        sum += item.Amount.toDouble();
        if (item.ShortName == QStringLiteral("累计折旧"))
            D = item.Amount.toDouble();
    }
    // In the asset and liability groups the subtotal rows repeat the accounts above them, so the
    // sum is halved: accounts of 60 and 40 with subtotals of 60 and 40 sum to 200 and give 100.
    const double B = RoundTo(sum / 2, 4);
    if (B == 0)
        return d;
    // Account rows have GraphGroup 0 and headings and totals -1, which keeps the totals from being
    // drawn as slices. Negative amounts and those under 1% of B get no slice and end up in the
    // rest.
    auto slice = [&](const AnalysisItem& item) {
        const double a = item.Amount.toDouble();
        return item.GraphGroup == 0 && a > 0 && std::fabs(a) / B >= 0.01;
    };
    int slices = 0;
    for (int i = first; i < totalRow; ++i)
        slices += slice(r.items[std::size_t(i - 1)]) ? 1 : 0;
    double drawn = 0;
    for (int i = first; i < totalRow; ++i) {
        const AnalysisItem& item = r.items[std::size_t(i - 1)];
        if (!slice(item))
            continue;
        const double a = item.Amount.toDouble();
        // Without a total there is no share to compute; the point keeps its name in the legend but
        // has no size.
        if (T == 0) {
            d.points.push_back({0, {}, item.ShortName});
            continue;
        }
        if (item.ShortName == QStringLiteral("累计折旧") && !d.points.empty()) {
            // Folded into the point before it: the net fixed assets.
            ChartPoint& prev = d.points.back();
            drawn -= prev.value;
            const double share = RoundTo(a / T + prev.value, 3);
            prev.value = share;
            prev.legend = QStringLiteral("固定资产净值 ") + ShareText(share);
            drawn += share;
            continue;
        }
        // Fixed assets are drawn net of D, which the first pass collected so that the order of the
        // two rows does not matter. With 100, a D of -30 and a total of 200 the share is 70 / 200
        // = 0.35. The value is made absolute because a slice needs a size; the legend keeps the
        // sign.
        const double share = (a + (item.ShortName == QStringLiteral("固定资产") ? D : 0)) / T;
        const double value = RoundTo(std::fabs(share), 3);
        d.points.push_back({value, item.ShortName, item.ShortName + u' ' + ShareText(share)});
        drawn += value;
    }
    // The rest is measured against the rounded values already drawn, so it also absorbs their
    // rounding: 0.35 and 0.6 drawn leave 0.05, shown as 5.00%.
    ChartPoint other{0, QStringLiteral("其他"), QStringLiteral("其他 ")};
    if (T != 0) {
        other.legend = QStringLiteral("其他  ") + ShareText(1 - drawn);
        other.value = RoundTo(1 - drawn, 3);
    }
    d.points.push_back(other);
    // A pie is drawn with two points at least: with no slice the rest comes
    // first, before an empty point.
    if (slices == 0)
        d.points.push_back({0, {}, {}});
    return d;
}

ChartData IncomeExpenseComposition(const AnalysisReport& r, int group) {
    const int chosen = group == GroupExpense ? 2 : 1;
    const int otherGroup = chosen == 1 ? 2 : 1;
    ChartData d = Started(int(ChartType::Pie3D), ChartStyle::PieExploded,
                          chosen == 1 ? QStringLiteral("收入构成图") : QStringLiteral("支出构成图"));
    std::vector<const AnalysisItem*> taking;
    double G = 0;
    for (const AnalysisItem& item : r.items) {
        const double a = item.BaseAmount.toDouble();
        if (item.GraphGroup == 0 || a == 0)
            continue;
        // A negative amount changes sides: an expense of -50 is drawn as an income of 50 and is
        // left out of the expense pie. GraphGroup is 1 for income and 2 for expense, as
        // BuildProfitLayout sets it.
        if ((item.GraphGroup == chosen && a > 0) || (item.GraphGroup == otherGroup && a < 0)) {
            taking.push_back(&item);
            G += std::fabs(a);
        }
    }
    if (taking.empty())
        return d;
    for (const AnalysisItem* item : taking) {
        const double share = std::fabs(item->BaseAmount.toDouble()) / G;
        d.points.push_back({RoundTo(share, 4), item->ShortName, item->ShortName + u' ' + ShareText(share)});
    }
    // The empty point must be added before CloseCircle, which leaves a single point alone; with
    // it, the sole item closes to 1 - 0 = 1.
    if (d.points.size() == 1)
        d.points.push_back({0, {}, {}});
    CloseCircle(d, 1);
    return d;
}

ChartData CustomComposition(const AnalysisReport& r) {
    ChartData d = Started(int(ChartType::Pie3D), ChartStyle::PieExploded, QStringLiteral("构成图"));
    if (r.baseItem < 1 || r.baseItem > r.itemCount())
        return d;
    auto amount = [&](const AnalysisItem& item) {
        return (r.dataSource == SourceBalance ? item.Amount : item.BaseAmount).toDouble();
    };
    const double R = amount(r.items[std::size_t(r.baseItem - 1)]);
    double G = 0;
    // G adds absolute amounts so that negative rows do not cancel others out. It can therefore
    // differ from R, the base row's amount, which the legends use as their denominator.
    for (int i = 1; i <= r.itemCount(); ++i)
        if (i != r.baseItem)
            G += std::fabs(amount(r.items[std::size_t(i - 1)]));
    if (G == 0)
        return d;
    double O = 0;
    for (int i = 1; i <= r.itemCount(); ++i) {
        if (i == r.baseItem)
            continue;
        const AnalysisItem& item = r.items[std::size_t(i - 1)];
        const double a = std::fabs(amount(item));
        // Rows under 1% of G are gathered into one point: with G = 1000, an amount of 9 goes there
        // and 10 keeps its own slice.
        if (a < 0.01 * G) {
            O += a;
            continue;
        }
        const QString name = r.dataSource != SourceBalance ? item.ItemName.trimmed() : item.ItemName;
        ChartPoint p{a, name, name};
        if (R != 0)
            p.legend = name + u' ' + ShareText(amount(item) / R);
        d.points.push_back(p);
    }
    if (O != 0) {
        ChartPoint p{O, QStringLiteral("其他"), QStringLiteral("其他 ")};
        if (R != 0)
            p.legend = QStringLiteral("其他  ") + ShareText(O / R);
        d.points.push_back(p);
    }
    if (d.points.empty())
        return d;
    if (d.points.size() == 1)
        d.points.push_back({0, {}, {}});
    // The points hold amounts here, not shares, so G is passed as the scale.
    CloseCircle(d, G);
    return d;
}

namespace {

QString RowName(const AnalysisReport& r, int row, bool custom) {
    const AnalysisItem& item = r.items[std::size_t(row)];
    return custom ? item.ItemName.trimmed() : item.ShortName;
}

}  // namespace

ChartData ComparisonGraph(const AnalysisReport& r, const AnalysisTable& t, int row, bool custom) {
    ChartData d = Started(int(ChartType::Bar3D), ChartStyle::BarUpright, QStringLiteral("比较分析图"));
    // The labels come from the heading columns 1 and 2, so the table needs three columns including
    // the captions. The row counts from 0 here, unlike baseItem and the total rows.
    if (row < 0 || row >= r.itemCount() || t.columns < 3)
        return d;
    d.title += QStringLiteral("（") + RowName(r, row, custom) + QStringLiteral("）");
    const AnalysisItem& item = r.items[std::size_t(row)];
    d.points.push_back({item.BaseAmount.toDouble(), t.headings[0].value(1), {}});
    d.points.push_back({item.Amount.toDouble(), t.headings[0].value(2), {}});
    return d;
}

ChartData TrendGraph(const AnalysisReport& r, const AnalysisTable& t, int row, bool custom) {
    static const char* const titles[] = {"趋势图", "定基分析图", "环比分析图"};
    ChartData d = Started(int(ChartType::Bar3D), ChartStyle::BarUpright,
                          QString::fromUtf8(titles[std::clamp(t.trendKind, 0, 2)]));
    if (row < 0 || row >= r.itemCount())
        return d;
    d.title += QStringLiteral("（") + RowName(r, row, custom) + QStringLiteral("）");
    // Stops at the first hidden column, so visible columns after a hidden one are not drawn.
    for (int col = 1; col < t.columns && !t.hidden[std::size_t(col)]; ++col) {
        const QString text = CellText(t, row, col).remove(u',').trimmed();
        d.points.push_back({text.isEmpty() ? 0 : text.toDouble(), t.headings[0].value(col), {}});
    }
    return d;
}

ChartData AnalysisGraph(const AnalysisReport& r, const AnalysisTable& t, int typeId, int group, int row) {
    if (r.items.empty())
        return {};
    const bool custom = typeId >= kFirstCustomTypeId;
    // Comparison and trend graphs depend on the row and ignore the group; the structure pies do
    // the opposite.
    switch (t.method) {
    case MethodComparison: return ComparisonGraph(r, t, row, custom);
    case MethodTrend: return TrendGraph(r, t, row, custom);
    default: break;
    }
    if (typeId == kBalanceSheetTypeId)
        return BalanceSheetComposition(r, group);
    if (typeId == kProfitTypeId)
        return IncomeExpenseComposition(r, group);
    return CustomComposition(r);
}

}  // namespace qb::reports::analysis
