#pragma once
// ChartView: the graph control of the program's windows.  A window sets the
// type, style, title and one series of labelled points, then draws; clear
// leaves an empty picture.  Pie (types 1 and 2), bar (3 and 4), line (6)
// and area (8); the three-dimensional types are drawn flat.  The drawn
// graph can be copied to the clipboard as a picture and printed: the print
// lays the graph out anew on the page (fonts and spacing at the page's
// size), not a scaled copy of the screen.
//
// Settings take effect at the next draw(); until then the picture shows
// what was drawn last (or nothing after clear()).
#include "platform/chart/chart_data.h"
#include "platform/qt_fwd.h"

#include <QWidget>

class QChart;
class QChartView;

namespace qb {

class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    // Drops the points and the title and empties the picture; type and
    // style stay.
    void clear();
    void setType(int type) { m_data.type = type; }
    int type() const { return m_data.type; }
    void setStyle(int style) { m_data.style = style; }
    int style() const { return m_data.style; }
    void setTitle(const QString& title) { m_data.title = title; }
    QString title() const { return m_data.title; }
    void setSeriesName(const QString& name) { m_data.seriesName = name; }
    void setPointLabels(bool on) { m_data.pointLabels = on; }
    void setLegendVisible(bool on) { m_data.legendVisible = on; }
    void setPoints(std::vector<ChartPoint> points) { m_data.points = std::move(points); }
    void addPoint(double value, const QString& label, const QString& legend = {});
    // A point without a value: its label on the axis, nothing drawn for it.
    void addPointWithoutValue(const QString& label, const QString& legend = {});
    // Everything at once; draw() still shows it.
    void setData(ChartData data) { m_data = std::move(data); }
    const ChartData& data() const { return m_data; }

    // Builds the picture from the settings.  A series without points draws
    // nothing (the picture stays empty).
    void draw();
    bool isDrawn() const { return m_drawn; }

    // The drawn graph as a picture of the given size (laid out at that
    // size); a null image when nothing is drawn.
    QImage picture(const QSize& size) const;
    // Puts the picture, at the view's size, on the clipboard; false when
    // nothing is drawn.
    bool copyToClipboard() const;
    // Prints the drawn graph on one page of `printer`, laid out to the
    // page's printable area.  False when nothing is drawn or the printer
    // cannot be started.
    bool printTo(QPrinter& printer) const;
    // Prints with the workstation's current print setting (a window makes
    // its own setting current first).
    bool print() const;

    // The chart on screen, for tests that look at its series.
    QChart* chart() const;

private:
    ChartData m_data;
    ChartData m_drawnData;
    bool m_drawn = false;
    QChartView* m_view = nullptr;
};

// Renders `data` laid out to `target` (in the painter's coordinates) with
// the given font size scale; what printing and the picture use.
void RenderChart(const ChartData& data, QPainter& painter, const QRectF& target);

}  // namespace qb
