// The detail-ledger window on the 100,000-entry bank ledger of the large set
// (bench/million_set.h): the time to the first painted page (filter taken,
// the page built, the grid painted), to scroll to the page's end and paint
// it, and to lay out every printed page of the ledger (all pages built for
// the print, then each page laid out one at a time, as printing does).
//
//   build/bench/qb_bench --benchmark_filter=SubLedgerWindow
//
// Memory: the process's peak before and after each step.  The grid asks
// only for the rows it paints and the print layout for one page's rows, so
// the peak should stay that of the set-up.

#include "bench/million_set.h"
#include "bench/print_layout_host.h"
#include "books/subledger/dlgSLFilter.h"
#include "books/subledger/frmSubLdg.h"
#include "platform/ledger_grid/ledger_grid.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

using namespace qb;
using namespace qb::bench;

books::SubLedgerFilter bankFilter() {
    books::SubLedgerFilter f;
    f.startPeriod = 1;
    f.endPeriod = 12;
    f.currency = QStringLiteral("RMB");
    f.currencies = {QStringLiteral("RMB")};
    f.acctFrom = f.acctTo = kBank;
    f.includeUnposted = true;
    return f;
}

void SubLedgerWindowBank(benchmark::State& state) {
    MillionSet& set = MillionSet::instance();
    if (!set.ok()) {
        state.SkipWithError("the set could not be made (python3 and gen_books.py needed)");
        return;
    }
    Db& db = *db::CurrentDb();
    books::dlgSLFilter& dialog = books::SubLedgerLauncher::filter();
    dialog.applySnapshot(bankFilter());
    LayoutHost host;
    LedgerPrintHost* previous = InstallLedgerPrintHost(&host);
    const double before = peakMegabytes();
    double firstPage = 0, scrollEnd = 0, layoutAll = 0, afterFirst = 0, afterScroll = 0;
    long long lines = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto w = std::make_unique<books::frmSubLdg>(db, *set.scratch());
        w->resize(1200, 800);
        w->takeFilter();
        w->RefreshSubLedger(0);
        w->show();
        LedgerGrid& grid = w->screenGrid();
        grid.repaint();
        firstPage += t.nsecsElapsed() / 1e6;
        afterFirst = peakMegabytes();
        lines = w->pageLength();

        t.restart();
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        grid.repaint();
        scrollEnd += t.nsecsElapsed() / 1e6;
        afterScroll = peakMegabytes();

        t.restart();
        w->Bar_Click(QStringLiteral("PrintPre"));  // builds every page, then lays them out
        layoutAll += t.nsecsElapsed() / 1e6;
        w->close();
    }
    InstallLedgerPrintHost(previous);
    const double n = double(state.iterations());
    state.counters["lines"] = double(lines);
    state.counters["first_page_ms"] = firstPage / n;
    state.counters["scroll_to_end_ms"] = scrollEnd / n;
    state.counters["print_all_pages_ms"] = layoutAll / n;
    state.counters["layout_pages_ms"] = host.layoutMs / n;
    state.counters["printed_pages"] = host.pages;
    state.counters["print_rows_asked"] = double(host.rowsAsked);
    state.counters["peak_mb_setup"] = set.setUpPeakMb;
    state.counters["peak_mb_before"] = before;
    state.counters["peak_mb_first_page"] = afterFirst;
    state.counters["peak_mb_scrolled"] = afterScroll;
    state.counters["peak_mb_after"] = peakMegabytes();
}

}  // namespace

BENCHMARK(SubLedgerWindowBank)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
