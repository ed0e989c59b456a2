// Printing, print set-up and the receipt and notice view of the entry
// window.

#include "voucher/frmVoucher.h"

#include "common/messages.h"
#include "common/note_print_setup.h"
#include "common/print_settings.h"
#include "db/gloptions.h"
#include "platform/ledger_grid/ledger_grid.h"
#include "voucher/entry_print.h"
#include "voucher/frmVoucher_support.h"
#include "voucher/print/dlgNotePrintSetup.h"
#include "voucher/print/dlgPrintFormat.h"
#include "voucher/print/frmVoucherGZ.h"

namespace qb::voucher {

namespace {

using namespace entry_window;

// The key of the window's printer setting and of its print formats.
const QString kPrintKey = QStringLiteral("frmVoucher") + QStringLiteral("记账凭证");

}  // namespace

void frmVoucher::PrintFromTool(bool toPrinter) {
    if (mode() == VoucherMode::New && !CheckVoucherInWindow())
        return;
    common::LoadFormPrintSettings(kPrintKey);
    PrintVoucherFromWindow(toPrinter ? PrintAction::MenuPrint : PrintAction::Preview);
}

bool frmVoucher::PrintVoucherFromWindow(int action) {
    // A changed voucher (an entry still being typed included) prints only
    // when it would pass a save's check; it is not saved.
    if (HasUnsavedChanges() && !CheckVoucherInWindow())
        return false;
    std::vector<VoucherEntry> entries = VchEntries;
    if (CurRow >= 0 && std::size_t(CurRow) < entries.size())
        entries[std::size_t(CurRow)] = CurEntry;
    EntryVoucherPrint job(m_db, VchHeader, entries, CurrencyLayout);
    return job.run(action, this);
}

void frmVoucher::SetupPrintFormat() {
    if (common::PrepareNotePrint(m_db, GetNoteType(), false)) {
        ShowNotePrintSetupForType(m_db, common::NoteTypeId, this);
    } else {
        dlgPrintFormat dialog(m_db, false, this);
        dialog.setParentName(kPrintKey);
        dialog.exec();
    }
}

void frmVoucher::ShowReceiptView(bool asReceipt) {
    if (OptionOn("GL_BefPntVchSave") && HasUnsavedChanges() && common::AskYesNo(QStringLiteral("保存当前凭证吗？"), 1))
        SaveVoucherFromWindow();  // the view opens whatever the save's outcome
    // The view shows the voucher as it stands, the entry being edited included.
    std::vector<VoucherEntry> handed = VchEntries;
    if (CurRow >= 0 && std::size_t(CurRow) < handed.size())
        handed[std::size_t(CurRow)] = CurEntry;
    ShowReceiptWindow(m_db, VchHeader, handed, asReceipt, this);
}

}  // namespace qb::voucher
