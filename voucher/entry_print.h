#pragma once
// Printing the voucher shown in the entry window: the voucher as it stands
// on screen (not read again), summed to the default format's print level,
// on the pre-printed form of its document type when that type is in use,
// else through the voucher print engine in the standard or regional
// layout.  The job works on its own copy, so the window's entries, their
// count and totals are the same afterwards whatever happened.
#include "platform/ledger_grid/voucher_print_job.h"
#include "platform/note_print/note_printer.h"
#include "voucher/print/voucher_print_format.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <vector>

class QWidget;

namespace qb {
class Db;
}

namespace qb::voucher {

// The pre-printed document type of an entry-window voucher: "002" in the
// foreign-currency layout, else "001".
QString EntryNoteType(bool currencyLayout);

class EntryVoucherPrint {
public:
    EntryVoucherPrint(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                      bool currencyLayout);

    // Print (PrintAction::MenuPrint) or preview (PrintAction::Preview).
    // False when nothing printed: no default format, a receipt or payment
    // voucher that does not fit its pre-printed format (message shown),
    // cancelled.
    bool run(int action, QWidget* parent = nullptr);

    // What the last run used (for tests).
    bool usedNotePrint() const { return m_usedNote; }
    const std::vector<VoucherEntry>& printedEntries() const { return m_merged; }
    VoucherPrintJob& job() { return m_job; }
    note::NotePrinter& notePrinter() { return m_note; }

private:
    Db& m_db;
    VoucherHeader m_header;  // the totals are those of the printed lines
    std::vector<VoucherEntry> m_entries;
    std::vector<VoucherEntry> m_merged;
    std::vector<VoucherEntry> m_cashFree;  // a receipt or payment voucher's other entries
    bool m_currencyLayout = false;
    int m_groupType = 3;
    bool m_cashApart = false;
    bool m_usedNote = false;
    PrintFormat m_format;
    VoucherPrintJob m_job;
    note::NotePrinter m_note;

    bool runOnNote(int action);
    bool runOnEngine(int action, QWidget* parent);
    void renderPage(PageDc& dc, int page, int pages, int top);
};

}  // namespace qb::voucher
