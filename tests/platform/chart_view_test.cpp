// The chart view: each type draws its kind of series from one set of
// labelled points, clear and an empty series leave no picture, and the
// picture is copied and printed laid out at its own size.
#include "platform/chart/chart_view.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QClipboard>
#include <QGuiApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qb {
namespace {

ChartData ThreePoints(int type) {
    ChartData d;
    d.type = type;
    d.title = QStringLiteral("资产构成图");
    d.points = {{600, QStringLiteral("现金"), QStringLiteral("现金 60.00%")},
                {395, QStringLiteral("应收账款"), QStringLiteral("应收账款 39.50%")},
                {5, QStringLiteral("其他"), QStringLiteral("其他  0.50%")}};
    return d;
}

// Counts the pixels of an image that are not white.
int InkOf(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++ink;
    return ink;
}

TEST(ChartView, EachTypeDrawsItsSeriesFlat) {
    struct Case {
        int type;
        QAbstractSeries::SeriesType series;
    };
    const Case cases[] = {
        {1, QAbstractSeries::SeriesTypePie},  {2, QAbstractSeries::SeriesTypePie},
        {3, QAbstractSeries::SeriesTypeBar},  {4, QAbstractSeries::SeriesTypeBar},
        {6, QAbstractSeries::SeriesTypeLine}, {8, QAbstractSeries::SeriesTypeArea},
        {5, QAbstractSeries::SeriesTypeBar},  // a number without a type of its own
    };
    ChartView view;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        view.setData(ThreePoints(c.type));
        view.draw();
        ASSERT_TRUE(view.isDrawn());
        const QList<QAbstractSeries*> series = view.chart()->series();
        ASSERT_EQ(series.size(), 1);
        EXPECT_EQ(series[0]->type(), c.series);
        EXPECT_EQ(view.chart()->title(), QStringLiteral("资产构成图"));
        if (c.series == QAbstractSeries::SeriesTypePie)
            continue;
        // The points' labels along the horizontal axis, in order.
        const auto axes = view.chart()->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        auto* categories = qobject_cast<QBarCategoryAxis*>(axes[0]);
        ASSERT_NE(categories, nullptr);
        EXPECT_EQ(categories->categories(),
                  QStringList({QStringLiteral("现金"), QStringLiteral("应收账款"), QStringLiteral("其他")}));
    }
}

TEST(ChartView, PieSlicesCarryTheirLegendsAndStyles) {
    ChartView view;
    ChartData d = ThreePoints(int(ChartType::Pie));
    d.points[1].legend.clear();  // falls back to the label
    d.style = ChartStyle::PieExploded;
    view.setData(d);
    view.draw();
    auto* pie = qobject_cast<QPieSeries*>(view.chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    const QList<QPieSlice*> slices = pie->slices();
    ASSERT_EQ(slices.size(), 3);
    EXPECT_EQ(slices[0]->label(), QStringLiteral("现金 60.00%"));
    EXPECT_EQ(slices[1]->label(), QStringLiteral("应收账款"));
    EXPECT_TRUE(slices[0]->isLabelVisible());
    EXPECT_TRUE(slices[0]->isExploded());  // the largest slice
    EXPECT_FALSE(slices[2]->isExploded());
    EXPECT_TRUE(view.chart()->legend()->isVisible());
    EXPECT_DOUBLE_EQ(slices[2]->value(), 5);

    d.style = ChartStyle::PieRing;
    d.pointLabels = false;
    view.setData(d);
    view.draw();
    pie = qobject_cast<QPieSeries*>(view.chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    EXPECT_GT(pie->holeSize(), 0);
    EXPECT_FALSE(pie->slices()[0]->isLabelVisible());
}

// Zero slices (a group without members) show no label beside the pie, so
// their labels do not pile up on one spot; every group keeps its legend
// entry, also when no slice has a size at all.
TEST(ChartView, ZeroSlicesShowNoLabelButKeepTheirLegend) {
    struct Case {
        std::vector<double> values;
        std::vector<bool> labelled;
    };
    const Case cases[] = {{{0, 0}, {false, false}}, {{3, 0, 2}, {true, false, true}}, {{0, 4}, {false, true}}};
    for (const Case& c : cases) {
        ChartView view;
        view.setType(int(ChartType::Pie));
        view.setTitle(QStringLiteral("人员性别结构"));
        QStringList names;
        for (size_t i = 0; i < c.values.size(); ++i) {
            names << QStringLiteral("组%1").arg(i + 1);
            view.addPoint(c.values[i], names.back(), names.back());
        }
        view.draw();
        ASSERT_TRUE(view.isDrawn());
        auto* pie = qobject_cast<QPieSeries*>(view.chart()->series().value(0));
        ASSERT_NE(pie, nullptr);
        ASSERT_EQ(pie->slices().size(), qsizetype(c.values.size()));
        QStringList legend;
        for (QLegendMarker* marker : view.chart()->legend()->markers(pie))
            legend << marker->label();
        EXPECT_EQ(legend, names);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(pie->slices()[qsizetype(i)]->isLabelVisible(), c.labelled[i]) << names[qsizetype(i)].toStdString();
        EXPECT_TRUE(view.chart()->legend()->isVisible());
        EXPECT_EQ(view.chart()->title(), QStringLiteral("人员性别结构"));
    }
}

TEST(ChartView, BarsKeepEveryPointUnderRepeatedOrEmptyLabels) {
    ChartView view;
    view.setType(int(ChartType::Bar));
    view.setSeriesName(QStringLiteral("平均工资"));
    view.addPoint(10, QStringLiteral("A"));
    view.addPoint(-20, QStringLiteral("A"));
    view.addPoint(30, QString());
    view.draw();
    auto* bars = qobject_cast<QAbstractBarSeries*>(view.chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->barSets().size(), 1);
    const QBarSet* set = bars->barSets()[0];
    ASSERT_EQ(set->count(), 3);
    EXPECT_DOUBLE_EQ(set->at(1), -20);
    EXPECT_EQ(set->label(), QStringLiteral("平均工资"));
    EXPECT_TRUE(bars->isLabelsVisible());
    auto* categories = qobject_cast<QBarCategoryAxis*>(view.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->count(), 3);
    EXPECT_TRUE(view.chart()->legend()->isVisible());

    // Without a series name the one legend entry would be blank: hidden.
    view.setSeriesName(QString());
    view.draw();
    EXPECT_FALSE(view.chart()->legend()->isVisible());
}

// A point without a value keeps its label on the axis and draws nothing:
// no bar height, no line point, no slice, no part in the value range.
TEST(ChartView, APointWithoutAValueKeepsItsLabelAndDrawsNothing) {
    ChartView view;
    for (const int type : {int(ChartType::Bar), int(ChartType::Line), int(ChartType::Pie)}) {
        SCOPED_TRACE(type);
        view.clear();
        view.setType(type);
        view.addPoint(5, QStringLiteral("使用中"));
        view.addPointWithoutValue(QStringLiteral("未使用"));
        view.addPoint(2, QStringLiteral("已提足"));
        ASSERT_EQ(view.data().points.size(), 3u);
        EXPECT_FALSE(view.data().points[1].hasValue);
        view.draw();
        QAbstractSeries* series = view.chart()->series().value(0);
        ASSERT_NE(series, nullptr);
        if (auto* pie = qobject_cast<QPieSeries*>(series)) {
            EXPECT_EQ(pie->count(), 2);
            continue;
        }
        auto* categories = qobject_cast<QBarCategoryAxis*>(view.chart()->axes(Qt::Horizontal).value(0));
        ASSERT_NE(categories, nullptr);
        EXPECT_EQ(categories->count(), 3);
        EXPECT_EQ(categories->at(1), QStringLiteral("未使用"));
        if (auto* line = qobject_cast<QLineSeries*>(series)) {
            ASSERT_EQ(line->count(), 2);
            EXPECT_DOUBLE_EQ(line->at(1).x(), 2);
        } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            ASSERT_EQ(bars->barSets().value(0)->count(), 3);
            EXPECT_DOUBLE_EQ(bars->barSets().value(0)->at(1), 0);
            EXPECT_FALSE(bars->isLabelsVisible());  // no "0" over the empty place
        }
    }
}

TEST(ChartView, ClearAndEmptySeriesLeaveNoPicture) {
    ChartView view;
    view.setData(ThreePoints(int(ChartType::Line)));
    view.draw();
    ASSERT_TRUE(view.isDrawn());

    // Settings wait for the next draw.
    view.setTitle(QStringLiteral("新标题"));
    EXPECT_EQ(view.chart()->title(), QStringLiteral("资产构成图"));

    view.clear();
    EXPECT_FALSE(view.isDrawn());
    EXPECT_TRUE(view.chart()->series().isEmpty());
    EXPECT_TRUE(view.title().isEmpty());
    EXPECT_EQ(view.type(), int(ChartType::Line));  // the type stays
    EXPECT_TRUE(view.picture(QSize(200, 100)).isNull());
    EXPECT_FALSE(view.copyToClipboard());

    view.setTitle(QStringLiteral("空"));
    view.draw();  // no points
    EXPECT_FALSE(view.isDrawn());
    EXPECT_TRUE(view.chart()->series().isEmpty());
}

TEST(ChartView, CopiesAndPrintsTheDrawnGraph) {
    ChartView view;
    view.resize(500, 350);
    view.setData(ThreePoints(int(ChartType::Pie)));
    view.draw();

    ASSERT_TRUE(view.copyToClipboard());
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(500, 350));
    EXPECT_GT(InkOf(copied), 500);

    // A picture of another size is laid out at that size, not scaled.
    const QImage wide = view.picture(QSize(1200, 400));
    EXPECT_EQ(wide.size(), QSize(1200, 400));
    EXPECT_GT(InkOf(wide), 500);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("graph.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(view.printTo(printer));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);

    view.clear();
    QPrinter idle;
    idle.setOutputFormat(QPrinter::PdfFormat);
    idle.setOutputFileName(dir.filePath(QStringLiteral("none.pdf")));
    EXPECT_FALSE(view.printTo(idle));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.pdf"))));
}

}  // namespace
}  // namespace qb
