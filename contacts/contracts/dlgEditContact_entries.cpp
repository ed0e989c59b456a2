// The contract document's execution entries: the grid's rows read and
// written, the checks and locks while a cell is edited, the deposit mark,
// deleting an entry and the balance shown.
#include "contacts/contracts/dlgEditContact.h"

#include "common/messages.h"
#include "common/ui_service.h"
#include "contacts/contracts/contract_document_cells.h"
#include "platform/command_bar/command_bar.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/sql/db.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QLineEdit>

namespace qb::contacts {

using namespace document;

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}
}  // namespace

// Puts one entry into a grid row and locks its text, account and amount cells where needed. The
// locks of the deposit and date cells are left to the caller. Zero amounts are skipped, not
// written as empty, so the row has to be cleared beforehand.
void dlgEditContact::writeEntryRow(int row, const ContractLine& l, int currentYear) {
    vsP->setText(row, EntryCol::Deposit, l.FIsYj ? kTick : QString());
    vsP->setText(row, EntryCol::Date, l.FDate.isValid() ? l.FDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    const int y = EntryPeriodOf(m_db, l.FDate).year;
    vsP->setText(row, EntryCol::Exp, l.FExp);
    vsP->setText(row, EntryCol::Acct, l.FAcctID);
    if (!l.FGetMoney.isZero())
        vsP->setText(row, EntryCol::Received, amountCell(l.FGetMoney));
    if (!l.FOutMoney.isZero())
        vsP->setText(row, EntryCol::Paid, amountCell(l.FOutMoney));
    // An entry without a voucher shows empty voucher cells.
    const bool linked = l.FNum != 0;
    vsP->setText(row, EntryCol::Period, linked ? QString::number(l.FPeriod) : QString());
    vsP->setText(row, EntryCol::Num, linked ? QString::number(l.FNum) : QString());
    vsP->setText(row, EntryCol::Group, l.FGroup);
    vsP->setText(row, EntryCol::Company, l.FCompanyID);
    vsP->setText(row, EntryCol::Init, l.FIsInit ? QStringLiteral("1") : QStringLiteral("0"));
    vsP->setText(row, EntryCol::VchText, EntryVoucherText(l.FVchYear, l.FPeriod, l.FGroup, l.FNum));
    vsP->setText(row, EntryCol::Year, linked ? QString::number(l.FVchYear) : QString());
    // An entry dated in an earlier fiscal year that already has a voucher keeps its text, account
    // and amounts. With currentYear 2024, an entry of fiscal year 2023 with voucher 7 is locked;
    // the same entry with FNum 0 stays open.
    const bool keep = y < currentYear && l.FNum > 0;
    for (int c : {int(EntryCol::Exp), int(EntryCol::Acct), int(EntryCol::Received), int(EntryCol::Paid)})
        vsP->setLocked(row, c, keep);
}

void dlgEditContact::FillEntryGrid() {
    if (vsP->editMode())
        vsP->endEdit(false);
    // While m_moving is set onLeaveCell returns at once, so the cell moves made here neither
    // bounce back nor change locks.
    m_moving = true;
    // writeEntryRow leaves zero amounts unwritten, so amounts of the contract shown before would
    // survive in rows that are not cleared.
    for (int r = vsP->rows(); r >= 1; --r)
        vsP->cells().clearRow(r);
    // One row more than there are entries, for typing the next one: three entries give four rows,
    // none gives one.
    vsP->setRows(int(entries.size()) + 1);
    const int year = prefInt(m_db, 5);
    const bool editable = CanEditEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int row = int(i) + 1;
        writeEntryRow(row, entries[i], year);
        vsP->setLocked(row, EntryCol::Deposit, !editable);
        vsP->setLocked(row, EntryCol::Date, !editable);
    }
    vsP->setActiveCell(1, EntryCol::Date);
    vsP->horizontalScrollBar()->setValue(0);
    m_moving = false;
    m_rememberedRow = 0;
    // onLeaveCell was held off during the fill, so the locks, the remembered texts and the tools
    // of row 1 are set here directly.
    applyRowLocks(1);
}

// Reads a row back from its cell texts. A row number outside the grid gives a default
// EntryRowValues, so callers may pass one without testing it first.
EntryRowValues dlgEditContact::entryRow(int row) const {
    EntryRowValues r;
    if (row < 1 || row > vsP->rows())
        return r;
    r.deposit = vsP->text(row, EntryCol::Deposit) == kTick;
    r.date = cellDate(vsP->text(row, EntryCol::Date));
    r.exp = vsP->text(row, EntryCol::Exp);
    r.acct = vsP->text(row, EntryCol::Acct).trimmed();
    r.received = cellAmount(vsP->text(row, EntryCol::Received));
    r.paid = cellAmount(vsP->text(row, EntryCol::Paid));
    // toInt() gives 0 for an empty cell, so an entry without a voucher reads back with period,
    // number and year 0, matching the empty cells writeEntryRow leaves.
    r.period = vsP->text(row, EntryCol::Period).toInt();
    r.num = vsP->text(row, EntryCol::Num).toInt();
    r.group = vsP->text(row, EntryCol::Group);
    r.company = vsP->text(row, EntryCol::Company);
    r.init = vsP->text(row, EntryCol::Init).toInt() != 0;
    r.year = vsP->text(row, EntryCol::Year).toInt();
    return r;
}

// Finds the last row that holds anything. Blank rows above it count too: with rows 1 and 3 filled
// the result is 3, and entryRows() then returns row 2 as well, which keeps element i equal to grid
// row i + 1.
int dlgEditContact::dataRows() const {
    int last = 0;
    for (int r = 1; r <= vsP->rows(); ++r)
        if (entryRow(r).holdsData() || !vsP->cells().rowIsEmpty(r))
            last = r;
    return last;
}

std::vector<EntryRowValues> dlgEditContact::entryRows() const {
    std::vector<EntryRowValues> rows;
    const int n = dataRows();
    for (int r = 1; r <= n; ++r)
        rows.push_back(entryRow(r));
    return rows;
}

// ---------------------------------------------------------------------------
// Header editing

// ---------------------------------------------------------------------------
// Entries

void dlgEditContact::UpdateShownBalance() {
    // The sums come from the grid, not from the stored entries, so edits that are not yet saved
    // count in the balance shown.
    const auto [received, paid] = SumExecuted(entryRows());
    Money balance = txtBal->value();
    switch (ShownContractBalance(txtTotal->value(), received, paid, balance)) {
    case ShownBalance::Exceeded: common::ShowInfo(u(kBalanceExceededText)); break;
    case ShownBalance::Set: {
        // The earlier value is put back instead of false, so a call made during a load does not
        // end the loading state too soon.
        const bool loading = m_loading;
        m_loading = true;
        txtBal->setValue(balance);
        m_loading = loading;
        break;
    }
    case ShownBalance::Unchanged: break;
    }
}

// Undoes changes to the text, account and amounts of the row applyRowLocks last remembered. Any
// other row is refused, as the remembered texts would overwrite it with another entry's data.
void dlgEditContact::RestoreEntryRow(int row) {
    if (row != m_rememberedRow || row < 1)
        return;
    vsP->setText(row, EntryCol::Exp, m_rememberedExp);
    vsP->setText(row, EntryCol::Acct, m_rememberedAcct);
    vsP->setText(row, EntryCol::Received, m_rememberedReceived);
    vsP->setText(row, EntryCol::Paid, m_rememberedPaid);
}

// Makes a row the current one: remembers its texts for RestoreEntryRow, sets its locks and adjusts
// the tools that depend on it. Calling it again on the same row replaces the remembered texts with
// the present ones.
void dlgEditContact::applyRowLocks(int row) {
    if (row < 1 || row > vsP->rows())
        return;
    m_rememberedRow = row;
    m_rememberedExp = vsP->text(row, EntryCol::Exp);
    m_rememberedAcct = vsP->text(row, EntryCol::Acct);
    m_rememberedReceived = vsP->text(row, EntryCol::Received);
    m_rememberedPaid = vsP->text(row, EntryCol::Paid);
    const EntryRowValues r = entryRow(row);
    const bool frozen = r.init && m_initClosed;
    const bool editable = CanEditEntries(row) && !frozen;
    const int year = prefInt(m_db, 5);
    const int y = EntryPeriodOf(m_db, r.date).year;
    const bool keep = y < year && r.num > 0;
    vsP->setLocked(row, EntryCol::Deposit, !editable);
    vsP->setLocked(row, EntryCol::Date, !editable);
    // An earlier year's entry with a voucher locks these four cells even when the row is editable;
    // its deposit and date cells follow the editable test alone.
    for (int c : {int(EntryCol::Exp), int(EntryCol::Acct), int(EntryCol::Received), int(EntryCol::Paid)})
        vsP->setLocked(row, c, !editable || keep);
    const int col = vsP->activeCol();
    // With the focus outside the grid these two tools keep their state, since F7 also serves the
    // header boxes.
    if (vsP->hasFocus() || vsP->isAncestorOf(QApplication::focusWidget())) {
        m_bar->setEnabled(kToolBand, QStringLiteral("btnF7"), col == EntryCol::Exp || col == EntryCol::Acct);
        // A locked cell never enters the edit mode: the user's arrival in
        // the row sets the voucher tool as the edit mode would.
        m_bar->setEnabled(kToolBand, QStringLiteral("btnCreateVch"), m_initClosed && r.hasAmount() && !r.init);
    }
    m_bar->setEnabled(kToolBand, QStringLiteral("btnDeleteEnt"), m_place->currentWidget() == vsP && r.holdsData());
}

// Only the last row grows the grid: an amount in row 4 of 4 adds row 5, an amount in row 2 adds
// nothing.
void dlgEditContact::addRowAfterAmount(int row) {
    if (row == vsP->rows() && entryRow(row).hasAmount() && CanEditEntries(row))
        vsP->setRows(vsP->rows() + 1);
}

void dlgEditContact::onEditModeChanged(int row, int col, bool editing, bool changed) {
    const EntryRowValues r = entryRow(row);
    // The voucher tool follows the row in every mode: a row whose entry may
    // not be edited still opens the voucher it records.
    m_bar->setEnabled(kToolBand, QStringLiteral("btnCreateVch"), m_initClosed && r.hasAmount() && !r.init);
    // Whether the row may be edited is asked again as an edit starts: its
    // voucher may have been checked or posted since the row was entered.
    if (editing && col != EntryCol::Deposit && (!CanEditEntries(row) || (r.init && m_initClosed))) {
        vsP->endEdit(false);
        applyRowLocks(row);
        return;
    }
    m_bar->setEnabled(kToolBand, QStringLiteral("btnDeleteEnt"), r.holdsData());
    // What follows runs only when an edit has ended with a changed text. It first corrects the
    // cell, then marks the change and recomputes the balance from the corrected cells.
    if (editing || !changed)
        return;
    if (col == EntryCol::Date) {
        const QString t = vsP->text(row, col).trimmed();
        const QDate d = cellDate(t);
        // Text that is no date is emptied with a beep, an empty cell stays as it is, and a
        // readable date is rewritten in the one form the grid shows.
        if (!t.isEmpty() && !d.isValid()) {
            vsP->setText(row, col, QString());
            common::Ui().beep();
        } else if (d.isValid()) {
            vsP->setText(row, col, d.toString(QStringLiteral("yyyy-MM-dd")));
        }
    } else if (col == EntryCol::Received || col == EntryCol::Paid) {
        const int other = col == EntryCol::Received ? EntryCol::Paid : EntryCol::Received;
        if (cellAmount(vsP->text(row, col)).isZero())
            vsP->setText(row, col, QString());
        // The amounts of a contract stand on one side only, over all rows. With 500 received in
        // row 1, typing 200 as paid in row 2 finds otherSum 500, so the 200 is removed.
        Money otherSum;
        for (const EntryRowValues& v : entryRows())
            otherSum += col == EntryCol::Received ? v.paid : v.received;
        if (!otherSum.isZero())
            vsP->setText(row, col, QString());
        if (!vsP->text(row, col).isEmpty() && !cellAmount(vsP->text(row, other)).isZero())
            vsP->setText(row, other, QString());
    } else if (col == EntryCol::Acct) {
        const QString t = vsP->text(row, col).trimmed();
        if (!t.isEmpty() && !IsValidCounterAccount(m_db, t)) {
            common::ShowInfo(u("无效科目代码！ "));
            vsP->setText(row, col, QString());
            // The cursor goes back to the refused account cell; m_moving keeps onLeaveCell from
            // treating this as the user's move.
            m_moving = true;
            vsP->setActiveCell(row, col);
            m_moving = false;
        }
    }
    if (CanEditEntries(row)) {
        m_changed = true;
        UpdateShownBalance();
        addRowAfterAmount(row);
    }
}

void dlgEditContact::onLeaveCell(int row, int col, int newRow, int newCol) {
    if (m_moving)
        return;
    // Going down from an amountless row is stopped when the target has no amount either. From
    // empty row 3 the user cannot enter empty row 4, but may go up or to a row with an amount.
    if (newRow > row && !entryRow(row).hasAmount() && !entryRow(newRow).hasAmount()) {
        // No empty row is skipped downwards.
        m_moving = true;
        vsP->setActiveCell(row, col);
        m_moving = false;
        return;
    }
    Q_UNUSED(newCol);
    applyRowLocks(newRow);
}

void dlgEditContact::onGridKey(int& key, Qt::KeyboardModifiers mods) {
    const int row = vsP->activeRow();
    const int col = vsP->activeCol();
    // Keys of the numeric pad, its Enter among them, carry KeypadModifier and must pass; other
    // combinations are left alone.
    if (mods != Qt::NoModifier && mods != Qt::KeypadModifier)
        return;
    if (key == Qt::Key_Delete && !vsP->editMode()) {
        // Delete brings back the remembered texts of the row instead of emptying the cell. Only a
        // deposit tick is really removed, and not on an opening row.
        RestoreEntryRow(row);
        if (col == EntryCol::Deposit && CanEditEntries(row) && !entryRow(row).init &&
            !vsP->text(row, col).isEmpty()) {
            vsP->setText(row, col, QString());
            m_changed = true;
            UpdateShownBalance();
        }
        // Through the reference, 0 marks the key as dealt with here. Return and Enter are left
        // unchanged, as they only add a row.
        key = 0;
    } else if (key == Qt::Key_Space && col == EntryCol::Deposit && !vsP->editMode()) {
        toggleDeposit(row);
        key = 0;
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !vsP->editMode()) {
        addRowAfterAmount(row);
    }
}

void dlgEditContact::toggleDeposit(int row) {
    if (row < 1 || !CanEditEntries(row))
        return;
    // An opening row is no deposit: its box is never ticked, and once the
    // initialisation is closed the row is frozen.  A tick it carries (an
    // entry saved as a deposit while the initialisation was open) may still
    // be cleared, and that is a change like any other.
    const EntryRowValues r = entryRow(row);
    if (r.init && (m_initClosed || !r.deposit))
        return;
    vsP->setText(row, EntryCol::Deposit, r.deposit ? QString() : kTick);
    m_changed = true;
    UpdateShownBalance();
}

// Removes the active entry from the grid and marks the contract changed; nothing is written to the
// database here.
void dlgEditContact::DeleteEntry() {
    const int row = vsP->activeRow();
    if (row < 1 || !CanEditEntries(row))
        return;
    const EntryRowValues r = entryRow(row);
    if (!r.holdsData())
        return;
    const QString refusal = EntryDeleteRefusal(m_db, !lblChecker->text().trimmed().isEmpty(), r, m_initClosed);
    if (!refusal.isEmpty()) {
        common::ShowInfo(refusal);
        return;
    }
    m_moving = true;
    if (vsP->editMode())
        vsP->endEdit(false);
    vsP->deleteRows(row, 1);
    // The grid must end in an empty row for the next entry, also when its only row was deleted.
    if (vsP->rows() < 1 || !vsP->cells().rowIsEmpty(vsP->rows()))
        vsP->setRows(vsP->rows() + 1);
    m_moving = false;
    m_changed = true;
    // Row numbers have shifted, so the remembered texts and locks are taken anew. Deleting row 4
    // of 4 above which row 3 is empty leaves three rows, and the clamp picks row 3.
    applyRowLocks(std::min(row, vsP->rows()));
    UpdateShownBalance();
}

}  // namespace qb::contacts
