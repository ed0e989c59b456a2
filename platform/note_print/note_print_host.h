#pragma once
// The pre-printed engine's sheets as a page source of the one print host
// (platform/ledger_grid/ledger_page_source.h): print, preview and PDF all go
// through LedgerPrinting() and PaintLedgerPage.
#include "platform/ledger_grid/ledger_page_source.h"

namespace qb::note {

class NotePrinter;

// The paged sheets of an engine; the engine must outlive the source and must
// not page again while it is used.
class NotePageSource : public LedgerPageSource {
public:
    explicit NotePageSource(const NotePrinter& printer) : m_printer(printer) {}
    int pageCount() override;
    LedgerPage page(int index) override;
    QPageLayout pageLayout() override;
    QString documentName() const override;

private:
    const NotePrinter& m_printer;
};

// Hands the paged sheets to the print host for an action (NoteAction codes
// 3, 4, 5, 6), under the engine's own print setting when it has one; true
// when something was printed or shown.
bool DeliverNotes(const NotePrinter& printer, int action);

}  // namespace qb::note
