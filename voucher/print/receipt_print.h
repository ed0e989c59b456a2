#pragma once
// The print job of the receipt and notice window: the whole voucher in the
// standard (or regional) layout, or, with ticked entries, one receipt or
// notice page per ticked entry; or, when its document type prints on
// pre-printed forms, the whole voucher on its form whatever the ticks.  The
// job works on its own copy of the voucher, so the window's voucher is
// never changed by printing.
#include "platform/ledger_grid/voucher_print_job.h"
#include "platform/note_print/note_printer.h"
#include "platform/qt_fwd.h"
#include "voucher/print/voucher_print_format.h"
#include "voucher/store/voucher_record.h"

#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

class ReceiptVoucherPrint {
public:
    // ticks: one flag per entry position of the voucher as the window shows it.
    ReceiptVoucherPrint(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                        const std::vector<bool>& ticks);

    // Positions on the default voucher format and sets the job up; false
    // after the message when there is no format.
    bool prepare();
    bool run(int action, QWidget* parent = nullptr);
    // The prepared voucher on the form of its document type (print action
    // 5 print, 7 preview).  A receipt or payment voucher must split into its
    // one cash entry and the others; otherwise a message and false.
    bool runNotes(int action);
    VoucherPrintJob& job() { return m_job; }
    note::NotePrinter& notes() { return m_notes; }

    // The receipt list: FLinesPerNote × ticks blank entries with the k-th
    // ticked entry at index k × FLinesPerNote (a ticked position without an
    // entry gives a blank block).
    static std::vector<VoucherEntry> ReceiptList(const std::vector<VoucherEntry>& entries,
                                                 const std::vector<bool>& ticks, int linesPerNote);

private:
    Db& m_db;
    VoucherHeader m_header;
    std::vector<VoucherEntry> m_entries;  // as the window shows them
    std::vector<VoucherEntry> m_merged;   // summed to the print level
    std::vector<bool> m_ticks;
    std::vector<VoucherEntry> m_split;    // on forms: without the cash entry
    PrintFormat m_format;
    VoucherPrintJob m_job;
    note::NotePrinter m_notes;
    int m_groupType = 3;
    bool m_cashApart = false;
    bool m_onForm = false;
    void renderPage(PageDc& dc, int i, int page, int pages, int top);
    QString dataText(int row, const QString& name);
};

}  // namespace qb::voucher
