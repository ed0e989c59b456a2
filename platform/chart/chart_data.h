#pragma once
// ChartData: what the chart view draws, as plain values.  Builders of
// graphs (analysis shares, staff structure, use analysis) fill one and the
// window hands it to ChartView; tests read it without a widget.
//
// One data set: a series of points, each with a value (or none), a label (the text
// under the point on the horizontal axis of bars, lines and areas, the text
// beside a pie slice) and a legend text (the entry of the legend; for a pie
// each slice has its own).  An empty legend falls back to the label.
#include <QString>
#include <vector>

namespace qb {

// The chart types, numbered as the stored graph settings number them.  The
// three-dimensional pie and bar are drawn flat, like their plain types.
enum class ChartType {
    Pie = 1,
    Pie3D = 2,
    Bar = 3,
    Bar3D = 4,
    Line = 6,
    Area = 8,
};

// Styles offered per type (the number kept with a stored graph setting).
// Any other number draws the type's style 0.
namespace ChartStyle {
// Pie: 0 plain, 1 the largest slice pulled out, 2 a ring.
inline constexpr int PiePlain = 0;
inline constexpr int PieExploded = 1;
inline constexpr int PieRing = 2;
// Bar: 0 upright bars, 1 lying bars.
inline constexpr int BarUpright = 0;
inline constexpr int BarLying = 1;
// Line: 0 the line alone, 1 the line with its points marked.
inline constexpr int LinePlain = 0;
inline constexpr int LineMarked = 1;
// Area: 0 the filled area.
inline constexpr int AreaPlain = 0;
}  // namespace ChartStyle

struct ChartPoint {
    double value = 0;
    QString label;
    QString legend;
    // False for a point without a value (a status no asset has): its label
    // stays on the axis, but no bar, line point or slice is drawn for it and
    // it takes no part in the value axis's range.
    bool hasValue = true;
};

struct ChartData {
    int type = int(ChartType::Bar);  // a ChartType number; unknown numbers draw bars
    int style = 0;
    QString title;
    QString seriesName;       // the legend entry of bars, lines and areas
    bool pointLabels = true;  // values (bars, lines, areas) or labels (pie) shown at the points
    bool legendVisible = true;
    std::vector<ChartPoint> points;

    bool isPie() const { return type == int(ChartType::Pie) || type == int(ChartType::Pie3D); }
};

// The text shown beside a pie slice: the legend when there is one (it
// carries the share), else the label.
inline QString PieSliceText(const ChartPoint& p) { return p.legend.isEmpty() ? p.label : p.legend; }

}  // namespace qb
