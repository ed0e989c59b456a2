// The entry window's side of voucher templates: filling a new voucher from
// a template, saving the voucher on screen as a template and the template
// kept for the following new vouchers.

#include "voucher/frmVoucher.h"

#include "common/messages.h"
#include "voucher/templates/dlgVchTemp.h"
#include "voucher/templates/template_dialogs.h"
#include "voucher/templates/template_store.h"

#include <QLineEdit>

namespace qb::voucher {

bool frmVoucher::LoadTemplateIntoWindow(std::int64_t id) {
    if (!ReadTemplateIntoVoucher(m_db, id, VchHeader, VchEntries)) {
        common::ShowInfo(QStringLiteral("调入模式凭证时发生错误."));
        return false;
    }
    CurRow = 0;
    CurEntry = VchEntries.empty() ? BlankVoucherEntry : VchEntries[0];
    CurEntry.changed = 0;
    CurEntry.checkCode = 0;
    CurEntryMessage.clear();
    NewEntryPending = false;
    ApplyReadOnlyCells();
    ShowVoucherInWindow(true);
    focusOn(txtExp[0]);
    // The account warnings of the entries the template brought.
    if (m_entryWarningsOn) {
        for (std::size_t i = 0; i < VchEntries.size(); ++i) {
            VoucherEntry probe = VchEntries[i];
            QString message;
            PendingWarningText.clear();
            RunEntryCheck(int(i), probe, message, false);
            if (probe.checkCode == -7)
                common::ShowInfo(QStringLiteral("警告：") + PendingWarningText + QStringLiteral("！"));
        }
    }
    return true;
}

void frmVoucher::LoadTemplateTool() {
    if (mode() != VoucherMode::New || !IsVoucherEditable())
        return;
    std::int64_t id = 0;
    bool makeDefault = false;
    if (!dlgVchTemp::ShowLookup(m_db, id, makeDefault, this))
        return;
    const bool applied = LoadTemplateIntoWindow(id);
    KeptTemplateId = applied && makeDefault ? id : 0;
}

void frmVoucher::SaveAsTemplateTool() {
    std::vector<VoucherEntry> entries = VchEntries;
    if (CurRow >= 0 && std::size_t(CurRow) < entries.size())
        entries[std::size_t(CurRow)] = CurEntry;
    SaveVoucherAsTemplate(m_db, VchHeader, entries, this);
}

void frmVoucher::ApplyKeptTemplate() {
    if (KeepTemplate && KeptTemplateId > 0 && !LoadTemplateIntoWindow(KeptTemplateId))
        KeptTemplateId = 0;
}

}  // namespace qb::voucher
