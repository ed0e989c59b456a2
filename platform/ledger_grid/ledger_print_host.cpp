// The Qt host of the grid's print actions: page setup, print and preview.
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/ledger_page_source.h"
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/ledger_grid/print_engine.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace qb {

namespace {

// The print setting goes first, so nothing it sets can replace the values below. Full page puts
// the origin at the sheet's corner, as the layout's coordinates already include the margins.
void PreparePrinter(QPrinter& printer, const LedgerGrid& grid) {
    ApplyCurrentPrintSetting(printer);
    printer.setFullPage(true);
    printer.setDocName(grid.ledgerName());
    printer.setColorMode(grid.colorPrint() ? QPrinter::Color : QPrinter::GrayScale);
}

// The same for a page source, whose page layout the printer takes.
void PreparePrinter(QPrinter& printer, LedgerPageSource& source) {
    ApplyCurrentPrintSetting(printer);
    printer.setFullPage(true);
    printer.setDocName(source.documentName());
    printer.setColorMode(source.colorPrint() ? QPrinter::Color : QPrinter::GrayScale);
    // Comes last, so the source's sheet stands over one taken from the print setting.
    printer.setPageLayout(source.pageLayout());
}

// The printer's sheet as the layout takes it; the margins stay those of `base`.
LedgerPaper SheetOf(const QPrinter& printer, const std::optional<LedgerPaper>& base) {
    LedgerPaper paper = base.value_or(LedgerPaper{});
    const QPageLayout layout = printer.pageLayout();
    const QSizeF points = layout.pageSize().size(QPageSize::Point);
    // Twenty twips to the point, stored upright: A4 turned sideways still gives 11900 x 16840, and
    // PaperOf() swaps the sides when landscape is set.
    paper.width = qMin(points.width(), points.height()) * 20.0;
    paper.height = qMax(points.width(), points.height()) * 20.0;
    paper.landscape = layout.orientation() == QPageLayout::Landscape;
    return paper;
}

class QtLedgerPrintHost : public LedgerPrintHost {
public:
    bool pageSetup(LedgerGrid& grid) override {
        QPrinter printer;
        PreparePrinter(printer, grid);
        QPageLayout layout = LedgerPrintLayout::pageLayoutOf(grid);
        layout.setMargins(QMarginsF(grid.leftMargin() / 20.0, grid.topMargin() / 20.0,
                                    grid.rightMargin() / 20.0, grid.bottomMargin() / 20.0));
        layout.setUnits(QPageLayout::Point);
        printer.setPageLayout(layout);
        QPageSetupDialog dialog(&printer, &grid);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QPageLayout chosen = printer.pageLayout();
        const QSizeF size = chosen.pageSize().size(QPageSize::Point);
        // Back to twips, with a half added so that the cast rounds: 28.35 points give 567 again.
        // The grid is written only after the dialog is accepted.
        grid.setPageWidth(int(size.width() * 20 + 0.5));
        grid.setPageHeight(int(size.height() * 20 + 0.5));
        // The layout tests for 2 alone; other values, the grid's initial -1 included, print as
        // portrait.
        grid.setPageOrientation(chosen.orientation() == QPageLayout::Landscape ? 2 : 1);
        const QMarginsF m = chosen.margins(QPageLayout::Point);
        grid.setLeftMargin(int(m.left() * 20 + 0.5));
        grid.setRightMargin(int(m.right() * 20 + 0.5));
        grid.setTopMargin(int(m.top() * 20 + 0.5));
        grid.setBottomMargin(int(m.bottom() * 20 + 0.5));
        return true;
    }

    bool print(LedgerGrid& grid, int action) override {
        QPrinter printer(QPrinter::HighResolution);
        PreparePrinter(printer, grid);
        // The sheet: the window's print setting (made current before the
        // print), else the grid's own page.
        std::optional<LedgerPaper> paper = CurrentPrintPaper();
        // Set before the dialog, so it opens on the sheet the grid would print on.
        printer.setPageLayout(LedgerPrintLayout::pageLayoutOf(grid, paper));
        // The File menu asks for the printer; the toolbar prints at once.
        if (action == PrintAction::MenuPrint) {
            QPrintDialog dialog(&printer, &grid);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            paper = SheetOf(printer, paper);  // what the user left in the dialog
        }
        // Built after the dialog, because the layout paginates for its sheet in the constructor.
        // PrintPages() sets the printer's sheet again from this source, and the user's choice
        // survives because paper carries it.
        LedgerGridPageSource source(grid, paper);
        return PrintPages(source, printer) > 0;
    }

    bool printPages(LedgerPageSource& source, int action, QWidget* parent) override {
        QPrinter printer(QPrinter::HighResolution);
        PreparePrinter(printer, source);
        bool chosen = false;
        if (action == PrintAction::MenuPrint) {
            QPrintDialog dialog(&printer, parent);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            chosen = true;
        }
        // The source is not told what the user chose, so after the dialog the printer's own layout
        // is kept; otherwise the source's sheet is applied.
        return PrintPages(source, printer, chosen) > 0;
    }

    void previewPages(LedgerPageSource& source, QWidget* parent) override {
        QPrinter printer(QPrinter::HighResolution);
        PreparePrinter(printer, source);
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(source.documentName());
        // Each paint request lays out and paints the whole job again. Capturing the source by
        // reference works because exec() returns only once the dialog is closed.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&source](QPrinter* p) { PrintPages(source, *p); });
        dialog.exec();
    }

    void preview(LedgerGrid& grid) override {
        QPrinter printer(QPrinter::HighResolution);
        PreparePrinter(printer, grid);
        QPrintPreviewDialog dialog(&printer, &grid);
        dialog.setWindowTitle(grid.ledgerName());
        // The window's print setting (made current before the preview)
        // gives the sheet, as it does for the print.
        const std::optional<LedgerPaper> paper = CurrentPrintPaper();
        printer.setPageLayout(LedgerPrintLayout::pageLayoutOf(grid, paper));
        // The sheet is captured by value, so repaints keep the one read at opening; the grid is
        // read live, and PrintLedger() builds a new layout for each paint.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&grid, paper](QPrinter* p) { PrintLedger(grid, *p, paper); });
        dialog.exec();
    }
};

// Null selects the Qt host. The pointer is not owned, so a host must live as long as it is
// installed.
LedgerPrintHost* g_host = nullptr;

}  // namespace

bool LedgerPrintHost::printPages(LedgerPageSource&, int, QWidget*) { return false; }
void LedgerPrintHost::previewPages(LedgerPageSource&, QWidget*) {}

// The choice is made at each call, so a newly installed host serves the next one.
LedgerPrintHost& LedgerPrinting() {
    static QtLedgerPrintHost qtHost;
    return g_host ? *g_host : qtHost;
}

// The result is nullptr when the Qt host was active; passing it back restores either state.
LedgerPrintHost* InstallLedgerPrintHost(LedgerPrintHost* host) {
    LedgerPrintHost* previous = g_host;
    g_host = host;
    return previous;
}

}  // namespace qb
