// Moving from voucher to voucher in the entry window (the caller's list or
// the audit walk), the go-to command, restore and undo, and the four tools
// that insert, delete, copy and paste entries.

#include "voucher/frmVoucher.h"

#include "admin/rights.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "voucher/journal/dlgVchGoto.h"
#include "voucher/store/voucher_lookups.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace qb::voucher {

namespace {

const QString kBand = QStringLiteral("Voucher");
constexpr int kRightView = 2;
constexpr int kRightModify = 8;

bool isGridTag(const QString& tag) {
    static const QStringList tags{"Exp", "AcctID", "ObjID", "TransID", "AcctName", "CyID", "FcyAmt", "ExchRate",
                                  "Debit", "Credit"};
    return !tag.isEmpty() && tags.contains(tag);
}

}  // namespace

// True when the tool was one of these and has run.
bool frmVoucher::runEntryTool(const QString& name) {
    for (int d = 0; d < 4; ++d) {
        if (name == QLatin1String(kVoucherMoves[d])) {
            if (m_bar->isEnabled(kBand, name))
                NavigateVoucher(d);
            return true;
        }
    }
    if (name == QLatin1String("Goto"))
        GotoVoucher();
    else if (name == QLatin1String("Restore"))
        RestoreVoucher();
    else if (name == QLatin1String("CyView"))
        ToggleCurrencyLayout();
    else if (name == QLatin1String("InsertEnt"))
        InsertEntry();
    else if (name == QLatin1String("DeleteEnt"))
        DeleteEntry();
    else if (name == QLatin1String("CopyEnt"))
        CopyEntry();
    else if (name == QLatin1String("PasteEnt"))
        PasteEntry();
    else if (name == QLatin1String("AutoCalcVchEntPrice") || name == QLatin1String("AmtExistNotCalc")) {
        const QString option = QStringLiteral("GL_") + name;
        const Value v = db::GetOption(option);
        const bool on = v.isMissing() || v.toInt() == 0;
        db::SetOption(option, on);
        m_bar->setChecked(kBand, name, on);
    } else
        return false;
    return true;
}

void frmVoucher::setEntryToolStates() {
    const int m = mode();
    const QString tag = tagOf(QApplication::focusWidget());
    const bool gridFocus = isGridTag(tag) && QApplication::focusWidget()->window() == this;
    const bool editable = IsVoucherEditable();
    const bool belowCount = CurRow < int(VchEntries.size());
    bool restore = false, nav = false, insert = false, remove = false;
    switch (m) {
    case VoucherMode::View: nav = !VchGotoMode; break;
    case VoucherMode::New:
    case VoucherMode::Reverse:
        restore = true;
        insert = gridFocus && belowCount;
        remove = gridFocus && !IsMachineEntry(CurEntry);
        break;
    case VoucherMode::Edit:
        restore = MayUserEditVoucher();
        nav = !VchGotoMode;
        insert = editable && gridFocus && belowCount;
        remove = editable && gridFocus && !IsMachineEntry(CurEntry);
        break;
    default: nav = true; break;  // checking, the audit walk
    }
    if (m != VoucherMode::CheckWalk && (!CallerVoucherNav || IsFAHandOver()))
        nav = false;
    m_bar->setEnabled(kBand, QStringLiteral("Restore"), restore);
    for (const char* d : kVoucherMoves)
        m_bar->setEnabled(kBand, QLatin1String(d), nav);
    m_bar->setEnabled(kBand, QStringLiteral("InsertEnt"), insert);
    m_bar->setEnabled(kBand, QStringLiteral("DeleteEnt"), remove);
    m_bar->setEnabled(kBand, QStringLiteral("CopyEnt"), gridFocus && editable);
    m_bar->setEnabled(kBand, QStringLiteral("PasteEnt"), gridFocus && editable);
}

// ---------------------------------------------------------------------------
// Moving

void frmVoucher::reloadAfterMove() {
    focusOn(txtDate);
    LoadVoucherIntoWindow();
    ShowVoucherInWindow(true);
    ShowEntryDetailStrip();
    ChooseCurrencyLayout();
    txtDate->selectAll();
}

void frmVoucher::NavigateVoucher(int direction) {
    if (direction < 0 || direction > 3 || !CanLeaveVoucher())
        return;
    if (mode() == VoucherMode::CheckWalk) {
        const int count = int(m_auditList.size());
        int pos = m_auditPos;
        switch (direction) {
        case 0: pos = 0; break;
        case 1: pos = m_auditPos - 1; break;
        case 2: pos = m_auditPos + 1; break;
        default: pos = count - 1; break;
        }
        // Before the first or past the last: nothing moves, nothing reloads.
        if (pos < 0 || pos >= count)
            return;
        // Rights or the voucher may have changed since the walk was listed:
        // the voucher is asked again, and one refused leaves the walk.
        const QString refused = ForbiddenVoucherText(m_db, VoucherToOpen.FPeriod, m_auditList[pos].first,
                                                     m_auditList[pos].second);
        if (!refused.isEmpty()) {
            common::ShowInfo(refused);
            m_auditList.erase(m_auditList.begin() + pos);
            if (pos < m_auditPos)
                --m_auditPos;
            return;
        }
        m_auditPos = pos;
        VoucherToOpen.FGroup = m_auditList[pos].first;
        VoucherToOpen.FNum = m_auditList[pos].second;
    } else {
        if (!CallerVoucherNav) {
            common::Ui().beep();
            return;
        }
        CallerVoucherNav->setProperty("Tag", QLatin1String(kVoucherMoves[direction]));
        CallerVoucherNav->click();
        if (!CallerVoucherNav || CallerVoucherNav->property("Tag").toString() != QLatin1String("OK")) {
            common::Ui().beep();
            return;
        }
    }
    reloadAfterMove();
}

int VoucherMoveOfKey(int key) {
    switch (key) {
    case Qt::Key_Home: return 0;
    case Qt::Key_PageUp: return 1;
    case Qt::Key_PageDown: return 2;
    case Qt::Key_End: return 3;
    default: return -1;
    }
}

// Home, Page Up, Page Down and End in a header control move to the first,
// previous, next or last voucher while that tool is on.
bool frmVoucher::navigationKey(int key) {
    const int direction = VoucherMoveOfKey(key);
    if (direction < 0)
        return false;
    if (!m_bar->isEnabled(kBand, QLatin1String(kVoucherMoves[direction])))
        return false;
    NavigateVoucher(direction);
    return true;
}

void frmVoucher::GotoVoucher() {
    // An untouched voucher has nothing to save: no question; an entry still
    // being typed is a change.  A save that is refused keeps the voucher,
    // with its message, and goes nowhere.
    if (IsVoucherEditable() && HasUnsavedChanges() && common::AskYesNo(QStringLiteral("保存当前凭证吗？"), 1) &&
        !SaveVoucherFromWindow())
        return;
    RestoreVoucher();
    dlgVchGoto dialog(m_db, this);
    dialog.exec();
    if (dialog.tag() != QLatin1String("OK"))
        return;  // cancelled, or the dialog opened a new voucher itself
    // A stored voucher is shown to a user who may view vouchers, as the
    // voucher journal shows them.
    if (!admin::HasAccess(0, 1, kRightView, true))
        return;
    const VoucherKey remembered = VoucherToOpen;
    VoucherToOpen.FPeriod = dialog.cmbPeriod->currentText().trimmed().toInt();
    VoucherToOpen.FGroup = dialog.cmbVchGroup->currentText();
    VoucherToOpen.FNum = dialog.txtVchNum->text().trimmed().toInt();
    if (VoucherToOpen.mode == VoucherMode::New)
        VoucherToOpen.mode = admin::HasAccess(0, 1, kRightModify, false) ? VoucherMode::Edit : VoucherMode::View;
    // This window's mode from now on; the second window's own moves (a new
    // voucher started there, one it could not load) are not this window's.
    const int ownMode = VoucherToOpen.mode;
    // From the walk through the unchecked vouchers the chosen voucher opens
    // for checking: a second walk would show the walk's first voucher.
    if (ownMode == VoucherMode::CheckWalk)
        VoucherToOpen.mode = VoucherMode::Check;
    {
        common::Ui().setWaitCursor(true);
        frmVoucher second(m_db, this);
        second.VchGotoMode = true;
        const bool shown = second.loadVoucherWindow();
        common::Ui().setWaitCursor(false);
        if (shown)
            second.exec();
    }
    VoucherToOpen.mode = ownMode;
    VoucherToOpen.FPeriod = remembered.FPeriod;
    VoucherToOpen.FGroup = remembered.FGroup;
    VoucherToOpen.FNum = remembered.FNum;
    reloadAfterMove();
}

void frmVoucher::RestoreVoucher() {
    UndoFocusedField();
    reloadAfterMove();
}

// Esc and btnUndo: take back the edit of the focused field.
void frmVoucher::UndoFocusedField() {
    QWidget* w = QApplication::focusWidget();
    if (w == txtDate || qobject_cast<IntegerBox*>(w) || w == lstVchGroup) {
        undoHeaderBox(w);
        return;
    }
    if (CurEntry.changed == 0)
        return;
    if (NewEntryPending) {
        // The entry never reached the voucher: taking it back leaves the
        // voucher as it was, and so its modified mark.
        const bool modified = m_modified;
        DeleteEntry();
        m_modified = modified;
        return;
    }
    if (CurRow < int(VchEntries.size())) {
        CurEntry = VchEntries[CurRow];
        CurEntry.changed = 0;
        CurEntry.checkCode = 0;
        CurEntryMessage.clear();
    }
    ShowEntryRow(CurRow);
    UpdateVoucherTotals();
    ShowEntryDetailStrip();
}

// ---------------------------------------------------------------------------
// Entry tools

bool frmVoucher::entryToolsAllowed() const {
    return IsVoucherEditable() && !isHeaderControl(QApplication::focusWidget());
}

bool frmVoucher::entryErrorStands() {
    return CurEntry.checkCode != 0 && ReportEntryError(CurEntry.checkCode, CurRow, CurEntry, &CurEntryMessage) != 0;
}

void frmVoucher::InsertEntry() {
    if (!entryToolsAllowed() || entryErrorStands() || CurRow >= int(VchEntries.size()))
        return;
    // The edits of the current entry go back into the list before it moves.
    CommitCurrentEntry(nullptr, CurRow, true);
    if (CurEntry.checkCode != 0)
        return;
    VchEntries.insert(VchEntries.begin() + CurRow, BlankVoucherEntry);
    CurEntry = BlankVoucherEntry;
    CurEntry.changed = -1;
    CurEntryMessage.clear();
    NewEntryPending = true;
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
    UpdateEntryScrollRange();
    ShowVoucherInWindow(false);
    ShowEntryDetailStrip();
}

void frmVoucher::DeleteEntry() {
    if (!entryToolsAllowed() || CurRow >= int(VchEntries.size()) || IsMachineEntry(CurEntry))
        return;
    VchEntries.erase(VchEntries.begin() + CurRow);
    CurEntry = CurRow < int(VchEntries.size()) ? VchEntries[CurRow] : BlankVoucherEntry;
    CurEntry.changed = 0;
    CurEntry.checkCode = 0;
    CurEntryMessage.clear();
    SetModified(true);
    NewEntryPending = false;
    UpdateEntryScrollRange();
    ShowVoucherInWindow(false);
    ShowEntryDetailStrip();
}

void frmVoucher::CopyEntry() {
    EntryCopied = CurRow + 1;
    CopiedEntry = CurEntry;
}

void frmVoucher::PasteEntry() {
    if (EntryCopied == 0 || !entryToolsAllowed() || entryErrorStands() || CurRow > int(VchEntries.size()))
        return;
    CommitCurrentEntry(nullptr, CurRow, true);
    if (CurEntry.checkCode != 0)
        return;
    VoucherEntry copy = CopiedEntry;
    copy.changed = 0;
    copy.checkCode = 0;
    // A copy is a new row: it must not take over the stored row's details.
    copy.FID = 0;
    copy.details.clear();
    // Nor is it the module's entry: a pasted copy is the user's own, to be
    // changed or deleted like any typed entry, and it links no document of
    // the module that made the original.
    copy.FModule.clear();
    VchEntries.insert(VchEntries.begin() + CurRow, copy);
    CurEntry = copy;
    CurEntryMessage.clear();
    NewEntryPending = false;
    SetModified(true);
    UpdateEntryScrollRange();
    ShowVoucherInWindow(false);
    ShowEntryDetailStrip();
}

}  // namespace qb::voucher
