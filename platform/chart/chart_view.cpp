#include "platform/chart/chart_view.h"

#include "platform/ledger_grid/print_engine.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Value labels: enough digits for money amounts and shares, no exponent.
constexpr int kLabelPrecision = 15;

// Category labels of the horizontal axis.  The axis keeps each text once
// and drops empty ones, so a repeated or empty label is told apart by
// trailing zero-width spaces.
QStringList CategoryLabels(const ChartData& data) {
    QStringList labels;
    for (const ChartPoint& p : data.points) {
        QString text = p.label.isEmpty() ? QString(QChar(0x200B)) : p.label;
        while (labels.contains(text))
            text += QChar(0x200B);
        labels.append(text);
    }
    return labels;
}

void AddPie(QChart* chart, const ChartData& data) {
    auto* series = new QPieSeries;
    QPieSlice* largest = nullptr;
    for (const ChartPoint& p : data.points) {
        if (!p.hasValue)
            continue;  // no slice, no legend entry
        // A slice has a size, not a sign.
        QPieSlice* slice = series->append(PieSliceText(p), std::fabs(p.value));
        // A zero slice has no arc for its label to point at: the labels of
        // all such slices would stand on one spot.  Its legend entry stays.
        slice->setLabelVisible(data.pointLabels && slice->value() > 0);
        if (!largest || slice->value() > largest->value())
            largest = slice;
    }
    if (data.style == ChartStyle::PieExploded && largest)
        largest->setExploded(true);
    if (data.style == ChartStyle::PieRing)
        series->setHoleSize(0.35);
    series->setPieSize(data.pointLabels ? 0.6 : 0.8);
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignRight);
}

QValueAxis* ValueAxis(const ChartData& data) {
    double low = 0, high = 0;
    for (const ChartPoint& p : data.points) {
        if (!p.hasValue)
            continue;
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    if (low == high)
        high = low + 1;
    // Room beyond the longest bar or highest point for its value label.
    const double room = (high - low) * 0.08;
    if (high > 0)
        high += room;
    if (low < 0)
        low -= room;
    auto* axis = new QValueAxis;
    axis->setRange(low, high);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%.10g"));
    return axis;
}

void AddBars(QChart* chart, const ChartData& data) {
    const bool lying = data.style == ChartStyle::BarLying;
    auto* set = new QBarSet(data.seriesName);
    // A point without a value keeps its place under its label with no bar
    // (a bar of no height, whose value label is left blank).
    bool missing = false;
    for (const ChartPoint& p : data.points) {
        set->append(p.hasValue ? p.value : 0.0);
        missing = missing || !p.hasValue;
    }
    set->setLabelColor(Qt::black);  // the labels stand outside the bars
    QAbstractBarSeries* series = lying ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                       : static_cast<QAbstractBarSeries*>(new QBarSeries);
    series->append(set);
    series->setLabelsVisible(data.pointLabels && !missing);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsPrecision(kLabelPrecision);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(CategoryLabels(data));
    QValueAxis* values = ValueAxis(data);
    chart->addAxis(categories, lying ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, lying ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(categories);
    series->attachAxis(values);
}

// Lines and areas: point i at x = i, under the category of its label.
void AddLineOrArea(QChart* chart, const ChartData& data, bool area) {
    auto* line = new QLineSeries;
    line->setName(data.seriesName);
    // A point without a value is left out: the line joins its neighbours.
    for (std::size_t i = 0; i < data.points.size(); ++i)
        if (data.points[i].hasValue)
            line->append(double(i), data.points[i].value);
    QAbstractSeries* series = line;
    const QString format = QStringLiteral("@yPoint");
    if (area) {
        auto* filled = new QAreaSeries(line);
        filled->setName(data.seriesName);
        filled->setPointLabelsVisible(data.pointLabels);
        filled->setPointLabelsFormat(format);
        filled->setPointsVisible(true);
        series = filled;
    } else {
        line->setPointLabelsVisible(data.pointLabels);
        line->setPointLabelsFormat(format);
        line->setPointsVisible(data.style == ChartStyle::LineMarked);
    }
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(CategoryLabels(data));
    QValueAxis* values = ValueAxis(data);
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(categories);
    series->attachAxis(values);
}

// A new chart of `data`; an empty one when there are no points.
QChart* BuildChart(const ChartData& data) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(data.title);
    QFont titleFont = chart->titleFont();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    if (data.points.empty()) {
        chart->legend()->hide();
        return chart;
    }
    switch (ChartType(data.type)) {
    case ChartType::Pie:
    case ChartType::Pie3D:
        AddPie(chart, data);
        break;
    case ChartType::Line:
        AddLineOrArea(chart, data, false);
        break;
    case ChartType::Area:
        AddLineOrArea(chart, data, true);
        break;
    default:
        AddBars(chart, data);
        break;
    }
    // One data set: its legend entry says nothing without a name.
    const bool legend = data.legendVisible && (data.isPie() || !data.seriesName.isEmpty());
    chart->legend()->setVisible(legend);
    return chart;
}

// The logical width a printed or copied graph is laid out at: the size of
// a window, so that texts keep their proportion to the graph at any
// resolution.
constexpr double kLayoutWidth = 900;

}  // namespace

void RenderChart(const ChartData& data, QPainter& painter, const QRectF& target) {
    if (target.isEmpty())
        return;
    QGraphicsScene scene;
    QChart* chart = BuildChart(data);
    scene.addItem(chart);  // the scene owns it
    const QRectF logical(0, 0, kLayoutWidth, kLayoutWidth * target.height() / target.width());
    chart->setGeometry(logical);
    if (chart->layout())
        chart->layout()->activate();
    scene.setSceneRect(logical);
    scene.render(&painter, target, logical);
}

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QChartView(BuildChart(ChartData{}), this);
    m_view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(m_view);
}

ChartView::~ChartView() = default;

void ChartView::clear() {
    m_data.points.clear();
    m_data.title.clear();
    m_drawnData = ChartData{};
    m_drawn = false;
    QChart* old = m_view->chart();
    m_view->setChart(BuildChart(ChartData{}));
    delete old;
}

void ChartView::addPoint(double value, const QString& label, const QString& legend) {
    m_data.points.push_back(ChartPoint{value, label, legend});
}

void ChartView::addPointWithoutValue(const QString& label, const QString& legend) {
    ChartPoint p{0, label, legend};
    p.hasValue = false;
    m_data.points.push_back(std::move(p));
}

void ChartView::draw() {
    m_drawn = !m_data.points.empty();
    m_drawnData = m_drawn ? m_data : ChartData{};
    QChart* old = m_view->chart();
    m_view->setChart(BuildChart(m_drawnData));
    delete old;
}

QChart* ChartView::chart() const { return m_view->chart(); }

QImage ChartView::picture(const QSize& size) const {
    if (!m_drawn || size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    RenderChart(m_drawnData, painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

bool ChartView::copyToClipboard() const {
    const QSize size = this->size().isEmpty() ? QSize(640, 480) : this->size();
    const QImage image = picture(size);
    if (image.isNull())
        return false;
    QApplication::clipboard()->setImage(image);
    return true;
}

bool ChartView::printTo(QPrinter& printer) const {
    if (!m_drawn)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Landscape-shaped on any sheet: a graph as high as an upright page is
    // mostly empty space.
    QRectF target = page;
    target.setHeight(std::min(page.height(), page.width() * 0.75));
    RenderChart(m_drawnData, painter, target);
    return painter.end();
}

bool ChartView::print() const {
    if (!m_drawn)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    ApplyCurrentPrintSetting(printer);
    printer.setDocName(m_drawnData.title);
    return printTo(printer);
}

}  // namespace qb
