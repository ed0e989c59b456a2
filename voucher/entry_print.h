#pragma once
// Printing the voucher shown in the entry window: the voucher as it stands
// on screen (not read again), summed to the default format's print level,
// on the pre-printed form of its document type when that type is in use,
// else through the voucher print engine in the standard or regional
// layout.  It is the receipt window's job without ticks, which works on its
// own copy: the window's entries, their count and totals are the same
// afterwards whatever happened.
#include "platform/qt_fwd.h"
#include "voucher/print/receipt_print.h"

#include <QString>
#include <vector>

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
    // The last run went to the pre-printed form.
    bool usedNotePrint() const { return m_usedNote; }

private:
    Db& m_db;
    bool m_currencyLayout = false;
    bool m_usedNote = false;
    ReceiptVoucherPrint m_job;
};

}  // namespace qb::voucher
