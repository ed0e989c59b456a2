/*
 * Presents a NotePrinter's sheets as pages to the ledger print host and runs one print or preview
 * over them. The printer must already be paged by beginPrint; each page request lays that sheet
 * out anew.
 */
#include "platform/note_print/note_print_host.h"

#include "platform/ledger_grid/ledger_grid.h"
#include "platform/ledger_grid/print_engine.h"
#include "platform/note_print/note_printer.h"

#include <QPageSize>

namespace qb::note {

int NotePageSource::pageCount() {
    return m_printer.pageCount();
}

LedgerPage NotePageSource::page(int index) {
    return m_printer.page(index);
}

// The sheet is the layout's: the form on the paper decides it.
QPageLayout NotePageSource::pageLayout() {
    const QSizeF paper = m_printer.paperSize() / 20.0;  // points
    // QPageSize gets the shorter side as width, and turning is left to the orientation. A 2100 by
    // 2970 sheet is about 595 by 842 points.
    const QPageSize size(QSizeF(qMin(paper.width(), paper.height()), qMax(paper.width(), paper.height())),
                         QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF());
}

QString NotePageSource::documentName() const {
    return m_printer.layoutName();
}

bool DeliverNotes(const NotePrinter& printer, int action) {
    // The registration's printer setting holds for this print only.
    const QByteArray saved = CurrentPrintSetting();
    if (!printer.printSetting().isEmpty())
        SetCurrentPrintSetting(printer.printSetting());
    NotePageSource source(printer);
    bool done = true;
    // A preview gives no result, so done stays true. Print and PrintDirect both pass 6.
    if (action == NoteAction::Preview)
        LedgerPrinting().previewPages(source, nullptr);
    else
        done = LedgerPrinting().printPages(source, action == NoteAction::PrintAsk ? 5 : 6, nullptr);
    SetCurrentPrintSetting(saved);
    return done;
}

}  // namespace qb::note
