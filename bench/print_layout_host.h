#pragma once
// A print host for the benchmarks: a preview or print of a grid lays out
// every printed page, one at a time as printing does, instead of showing a
// dialog, and keeps the page count, the rows the layout asked of the grid
// and the time the layout took.

#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_print_layout.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdint>

namespace qb::bench {

struct LayoutHost : LedgerPrintHost {
    int pages = 0;
    std::uint64_t rowsAsked = 0;
    double layoutMs = 0;
    bool pageSetup(LedgerGrid&) override { return true; }
    bool print(LedgerGrid& grid, int) override {
        preview(grid);
        return true;
    }
    void preview(LedgerGrid& grid) override {
        const std::uint64_t before = grid.rowRequestCount();
        QElapsedTimer t;
        t.start();
        LedgerPrintLayout layout(grid);
        pages = layout.pageCount();
        for (int i = 0; i < pages; ++i)
            benchmark::DoNotOptimize(layout.page(i).texts.size());
        rowsAsked = grid.rowRequestCount() - before;
        layoutMs += t.nsecsElapsed() / 1e6;
    }
};

}  // namespace qb::bench
