#include "platform/note_print/note_print_host.h"

#include "platform/ledger_grid/print_engine.h"
#include "platform/note_print/note_printer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace qb::note {

namespace {

NoteDelivery g_delivery;

void PreparePrinter(QPrinter& printer, const NotePrinter& notes) {
    const QByteArray saved = CurrentPrintSetting();
    if (!notes.printSetting().isEmpty())
        SetCurrentPrintSetting(notes.printSetting());
    ApplyCurrentPrintSetting(printer);
    SetCurrentPrintSetting(saved);
    printer.setFullPage(true);
    printer.setDocName(notes.layoutName());
    // The sheet is the layout's: the form on the paper decides it.
    const QSizeF paper = notes.paperSize() / 20.0;  // points
    const QPageSize size(QSizeF(qMin(paper.width(), paper.height()), qMax(paper.width(), paper.height())),
                         QPageSize::Point, QString(), QPageSize::ExactMatch);
    printer.setPageLayout(QPageLayout(size, paper.width() > paper.height() ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait,
                                      QMarginsF()));
}

bool QtDeliver(const NotePrinter& notes, int action) {
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer, notes);
    if (action == NoteAction::Preview) {
        QPrintPreviewDialog dialog(&printer);
        dialog.setWindowTitle(notes.layoutName());
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&notes](QPrinter* p) { notes.printTo(*p); });
        dialog.exec();
        return true;
    }
    if (action == NoteAction::PrintAsk) {
        QPrintDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    return notes.printTo(printer) > 0;
}

}  // namespace

bool DeliverNotes(const NotePrinter& printer, int action) {
    return g_delivery ? g_delivery(printer, action) : QtDeliver(printer, action);
}

NoteDelivery InstallNoteDelivery(NoteDelivery delivery) {
    NoteDelivery previous = std::move(g_delivery);
    g_delivery = std::move(delivery);
    return previous;
}

}  // namespace qb::note
