// The ledger grid over a 1,000,000-row virtual book: scrolling (painting a
// screen at positions across the book) and printing (laying out every page,
// and rendering pages to PDF).  Peak memory is reported as a counter.
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"

#include <QApplication>
#include <QPdfWriter>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int kRows = 1000000;

// Qt allows one application object per process, so an existing one is reused. Each benchmark calls
// this before making a grid, since widgets need the application first.
QApplication& App() {
    // QApplication keeps referring to argc and argv for as long as it lives, so they are static.
    static int argc = 1;
    static char name[] = "qb_bench";
    static char* argv[] = {name, nullptr};
    // The platform is read when the application is constructed, so this must come before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: a static application would be torn down after Qt's
    // own statics at exit and crash there.
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

void Fill(qb::LedgerGrid& grid) {
    grid.setCols(6);
    grid.setFixedRows(1);
    // One row more than the book holds, because row 1 is the heading.
    grid.setRows(kRows + 1);
    for (int c = 1; c <= 6; ++c)
        grid.setColWidth(c, 1600);
    grid.setColFormat(6, "#,##0.00");
    grid.setTextLineText(1, "明细账");
    grid.setTextLineText(2, "|第 &[页] 页");
    // Rows are made on request, not stored. Row 4 gives a debit of 14, an empty credit and a
    // balance of 5.
    grid.setRowRequest([](int row, QString& text, QColor&) {
        if (row == 1) {
            text = "日期|凭证字号|摘要|借方|贷方|余额|";
            return;
        }
        // The separator is added as a QChar, since a NUL inside a plain string literal would end
        // the text there.
        const QChar nul(QChar::Null);
        text = QString("2005-03-01") + nul + "记-" + QString::number(row) + nul + "摘要" + nul +
               QString::number(row * 3.5) + nul + nul + QString::number(row * 1.25) + nul;
    });
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is the process's highest mark so far, so it includes
    // benchmarks that ran earlier.
    return usage.ru_maxrss / 1024.0;
}

void BM_ScrollMillionRows(benchmark::State& state) {
    App();
    qb::LedgerGrid grid;
    Fill(grid);
    grid.resize(1000, 700);
    grid.show();
    // Lets the resize and show events take effect, so that the viewport has its real size when the
    // image is made from it.
    QApplication::processEvents();
    QImage screen(grid.viewport()->size(), QImage::Format_ARGB32);
    QScrollBar* bar = grid.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // Jumps 293,003 further each step and wraps: with a maximum of 1,000,000, step 4 lands on
        // 172,012. The product is 64-bit because an int would overflow from step 7,330. The
        // maximum must be above zero.
        bar->setValue(int((std::int64_t(step) * 7919 * 37) % bar->maximum()));
        grid.viewport()->render(&screen);
        ++step;
    }
    state.counters["rows_asked_per_screen"] = double(grid.rowRequestCount()) / std::max(1, step);
    state.counters["peak_rss_MB"] = PeakRssMb();
}
BENCHMARK(BM_ScrollMillionRows)->Unit(benchmark::kMicrosecond);

// Argument 1: carry rows on, with their page sums over the amount columns.
void BM_LayoutAllPagesMillionRows(benchmark::State& state) {
    App();
    qb::LedgerGrid grid;
    Fill(grid);
    if (state.range(0) != 0) {
        grid.setForwardLines(true);
        grid.setColFormat(4, "#,##0.00");
        // Column 3 is text and column 6 a running balance, so neither has a meaningful page sum.
        grid.setColNoPageSum(3, true);
        grid.setColNoPageSum(6, true);
    }
    int pages = 0;
    for (auto _ : state) {
        qb::LedgerPrintLayout layout(grid);
        pages = layout.pageCount();
        for (int i = 0; i < pages; ++i)
            benchmark::DoNotOptimize(layout.page(i).texts.size());
    }
    state.counters["pages"] = pages;
    state.counters["peak_rss_MB"] = PeakRssMb();
}
BENCHMARK(BM_LayoutAllPagesMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PdfFirstThousandPages(benchmark::State& state) {
    App();
    qb::LedgerGrid grid;
    Fill(grid);
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath("bench.pdf"));
        writer.setResolution(600);
        // Resolution and page layout are set before the painter starts, so that they hold from the
        // first page.
        writer.setPageLayout(qb::LedgerPrintLayout::pageLayoutOf(grid));
        qb::LedgerPrintLayout layout(grid);
        QPainter painter(&writer);
        // Layout units run 1,440 to the inch, so at 600 dpi one unit is about 0.417 dots.
        const double scale = writer.logicalDpiX() / 1440.0;
        for (int i = 0; i < 1000; ++i) {
            // The painter already starts on a page, so a new one is needed only from the second
            // on. Pages 0 to 999 must exist, so kRows has to stay large enough to fill them.
            if (i > 0)
                writer.newPage();
            qb::PaintLedgerPage(painter, layout.page(i), scale, false);
        }
    }
    state.counters["peak_rss_MB"] = PeakRssMb();
}
BENCHMARK(BM_PdfFirstThousandPages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
