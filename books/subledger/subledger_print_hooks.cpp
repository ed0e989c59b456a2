/*
 * Gives the detail-ledger window four callbacks: print preparation, form type, form action and
 * export. Three of them work through the window's SubLedgerOutput, which is made on first use and
 * then kept, so its printing, form and export objects carry their state from one command to the
 * next; the form type is worked out from the window alone. Labels are read from the window when a
 * command asks for them, not when the object is made.
 */
#include "books/subledger/subledger_print_hooks.h"

#include "books/subledger/frmSubLdg.h"
#include "books/subledger/subledger_export.h"
#include "books/subledger/subledger_note_fields.h"
#include "books/subledger/subledger_print.h"
#include "common/note_print_setup.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "platform/note_print/note_printer.h"

#include <QLabel>
#include <QObject>

namespace qb::books {

namespace {

// What one window keeps for printing and export, for the window's life.
class SubLedgerOutput : public QObject {
public:
    explicit SubLedgerOutput(frmSubLdg& w)
        : QObject(&w),
          printing(w.db(), w.scratch(), w.scratchKey(), w.runFilter()),
          note(w.db(), w.scratch(), w.scratchKey()),
          exporter(w.db(), w.scratch(), w.scratchKey(), w.runFilter()) {
        // OutputOf finds the object again by this name; without it a further one would be made at
        // each command.
        setObjectName(QStringLiteral("SubLedgerOutput"));
        frmSubLdg* window = &w;
        auto labelsOf = [window] {
            SubLedgerLabels l;
            l.period = window->periodLabel()->text();
            const QVariant tag = window->periodLabel()->property("tag");
            // A period label without a tag lends its visible text as the period text. The title
            // suffix stays empty here, because pageTitle below replaces the default title that
            // would append it.
            l.periodTag = tag.isValid() ? tag.toString() : l.period;
            l.accountName = window->accountLabel();
            l.currency = window->currencyLabel()->text();
            return l;
        };
        printing.labels = labelsOf;
        printing.pageTitle = [window](const QString& account) { return window->pageTitle(account); };
        printing.applyAccountLayout = [window](LedgerGrid& grid, const QString& account) {
            window->ApplyAccountLayout(grid, account, 1);
        };
        exporter.labels = labelsOf;
        note.attach(notePrinter);
        labels = labelsOf;
    }
    SubLedgerPrinting printing;
    SubLedgerNotePrint note;
    SubLedgerExport exporter;
    note::NotePrinter notePrinter;
    std::function<SubLedgerLabels()> labels;
};

// The class has no Q_OBJECT, so the search tells it apart by object name alone: no other direct
// child of the window may bear that name. A new object needs no delete, since the window is its
// QObject parent.
SubLedgerOutput& OutputOf(frmSubLdg& w) {
    auto* out = w.findChild<SubLedgerOutput*>(QStringLiteral("SubLedgerOutput"), Qt::FindDirectChildrenOnly);
    return out ? *out : *new SubLedgerOutput(w);
}

// Empty when the page index is out of range, for which SubLedgerNoteType answers "000".
QString PageAccount(const frmSubLdg& w) {
    const int i = w.pageIndex();
    return i >= 0 && i < w.pageCount() ? w.pages()[std::size_t(i)].acctId : QString();
}

}  // namespace

void InstallSubLedgerPrinting() {
    SubLedgerPrintHooks hooks;
    hooks.preparePrint = [](frmSubLdg& w, LedgerGrid& grid, bool allPages) {
        SubLedgerOutput& out = OutputOf(w);
        if (allPages) {
            out.printing.attachPrintGrid(grid);
            // The print lays its columns out once, before the first page
            // starts: they are the first account's.
            out.printing.pageStart(grid, grid.fixedRows() + 1);
        } else
            out.printing.attachScreenGrid(grid);
        out.printing.beginPrint(grid);
    };
    hooks.noteType = [](frmSubLdg& w) { return SubLedgerNoteType(w.db(), w.currencyMode(), PageAccount(w)); };
    hooks.notePrint = [](frmSubLdg& w, int action, LedgerGrid& grid) {
        SubLedgerOutput& out = OutputOf(w);
        out.note.setSource(&grid, &grid == &w.printGrid());
        out.note.setLabels(out.labels());
        out.note.setForwardLines(w.runFilter().forwardLines);
        common::RunNoteAction(w.db(), out.notePrinter, action);
        return true;
    };
    hooks.exportLedger = [](frmSubLdg& w, bool allPages) {
        SubLedgerOutput& out = OutputOf(w);
        if (allPages)
            out.exporter.exportAll(w.printGrid(), w.pageModeBuilt() != -1, [&w] { w.buildAllPages(); });
        else
            out.exporter.exportCurrent(w.screenGrid());
    };
    // The callbacks capture nothing and get the window as an argument, so one set serves several
    // windows.
    InstallSubLedgerPrintHooks(std::move(hooks));
}

}  // namespace qb::books
