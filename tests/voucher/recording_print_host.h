#pragma once
// A print host for offscreen tests: lays out every page of what is printed
// or previewed, as the Qt host would, and keeps the pages and the actions.
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_page_source.h"

#include <vector>

namespace qb::test {

class RecordingPrintHost : public LedgerPrintHost {
public:
    bool pageSetup(LedgerGrid&) override { return false; }
    bool print(LedgerGrid&, int action) override {
        gridActions.push_back(action);
        return false;
    }
    void preview(LedgerGrid&) override { gridActions.push_back(PrintAction::Preview); }
    bool printPages(LedgerPageSource& source, int action, QWidget*) override {
        actions.push_back(action);
        record(source);
        return !pages.empty();
    }
    void previewPages(LedgerPageSource& source, QWidget*) override {
        actions.push_back(PrintAction::Preview);
        record(source);
    }
    void record(LedgerPageSource& source) {
        pages.clear();
        const int n = source.pageCount();
        for (int i = 0; i < n; ++i)
            pages.push_back(source.page(i));
    }
    // Page sources (vouchers, forms) and the grid, apart.
    std::vector<int> actions;
    std::vector<int> gridActions;
    std::vector<LedgerPage> pages;
};

}  // namespace qb::test
