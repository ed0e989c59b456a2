#pragma once
// What the one print host prints: a source of laid-out pages.  The ledger
// grid is one source (its print layout), free-layout documents such as
// vouchers are others.  A source lays a page out when it is asked for it, so
// a long job holds one page at a time; the host paints every page with
// PaintLedgerPage on the printer, the PDF writer or the preview.
#include "platform/ledger_grid/ledger_print_layout.h"
#include "platform/qt_fwd.h"

#include <QPageLayout>
#include <QString>
#include <optional>

namespace qb {

class LedgerPageSource {
public:
    virtual ~LedgerPageSource() = default;
    // Pages of the whole job; asked before the pages are laid out.
    virtual int pageCount() = 0;
    // Lays out page `index` (0-based).  May be asked again for the same page
    // (a preview repaints); each call lays the page out afresh.
    virtual LedgerPage page(int index) = 0;
    // The sheet: paper and orientation, no margins (pages draw inside their own).
    virtual QPageLayout pageLayout() = 0;
    virtual QString documentName() const = 0;
    virtual bool colorPrint() const { return false; }
};

// The ledger grid's pages as a source.  The grid must outlive it and must
// not change while it is used.
class LedgerGridPageSource : public LedgerPageSource {
public:
    explicit LedgerGridPageSource(const LedgerGrid& grid, const std::optional<LedgerPaper>& paper = std::nullopt);
    int pageCount() override { return m_layout.pageCount(); }
    LedgerPage page(int index) override;
    QPageLayout pageLayout() override;
    QString documentName() const override;
    bool colorPrint() const override;

private:
    const LedgerGrid& m_grid;
    std::optional<LedgerPaper> m_paper;
    LedgerPrintLayout m_layout;
};

// Paints every page of the source on the device (a QPrinter or QPdfWriter),
// one page laid out at a time; the device takes the source's sheet unless
// `keepDeviceLayout` (the user chose the sheet in the print dialog).
// Returns the number of pages printed.
int PrintPages(LedgerPageSource& source, QPagedPaintDevice& device, bool keepDeviceLayout = false);
// Prints to a PDF file; false when nothing could be written.
bool PrintPagesToPdf(LedgerPageSource& source, const QString& path, int* pages = nullptr);

}  // namespace qb
