// The entry grid, the header boxes and error reporting of the voucher entry
// window (saving and checking: frmVoucher_save.cpp).

#include "voucher/frmVoucher.h"

#include "admin/key_lock.h"
#include "admin/rights.h"
#include "basedata/dlgListAcctByHelperCode.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "common/ui_service.h"
#include "common/widget_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/group_flags.h"
#include "db/lookups.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"
#include "platform/text/gbk_text.h"
#include "voucher/account_alert.h"
#include "voucher/entry_check.h"
#include "voucher/entry_hooks.h"
#include "voucher/frmAcctLimitMsg.h"
#include "voucher/frmVoucher_support.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/rules/counter_accounts.h"
#include "voucher/rules/group_rules.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_settings.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_groups.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

namespace qb::voucher {

namespace {

using namespace entry_window;

// Both of these control flags must be on before CommitCurrentEntry insists that an entry on a bank
// account carries a settlement code and number.
constexpr int kFlagSettleType = 5;
constexpr int kFlagUseModel = 8;

// A function-local static is built on first use, so hooks can be installed from other start-up
// code without depending on the order in which globals are initialised.
EntryWindowHooks& hookStore() {
    static EntryWindowHooks hooks;
    return hooks;
}

}  // namespace

// Replaces the whole set of hooks with a copy; nothing is merged with what was installed before.
// EntryHooks hands out a reference to the same object, so a reference kept by a caller shows later
// replacements too.
void SetEntryWindowHooks(const EntryWindowHooks& hooks) { hookStore() = hooks; }
const EntryWindowHooks& EntryHooks() { return hookStore(); }

// ---------------------------------------------------------------------------
// Controls

QString frmVoucher::tagOf(const QWidget* w) const { return w ? w->property("tag").toString() : QString(); }

// Returns -1 for null and for a control without a "row" property, so test the result, or use
// isRowCell, before indexing any of the row arrays with it.
int frmVoucher::rowOf(const QWidget* w) const {
    const QVariant r = w ? w->property("row") : QVariant();
    return r.isValid() ? r.toInt() : -1;
}

bool frmVoucher::isRowCell(const QWidget* w) const { return w && w->window() == this && rowOf(w) >= 0; }

bool frmVoucher::isHeaderControl(const QWidget* w) const {
    return w == txtDate || w == txtVchNum || w == txtSerialNum || w == txtAttachment || w == lstVchGroup ||
           w == btnUndo;
}

// Gives up on a hidden or disabled control. Afterwards the focus is read back, because a focus
// handler may have sent it elsewhere. An inactive window counts as success: Qt then only remembers
// the widget and gives it the focus when the window is activated.
bool frmVoucher::focusOn(QWidget* w) {
    if (!w || !w->isVisible() || !w->isEnabled())
        return false;
    w->setFocus(Qt::OtherFocusReason);
    return QApplication::focusWidget() == w || !isActiveWindow();
}

// The scroll bar value is the index of the entry in row 0: scrolled to 10, row 2 shows entry 12.
int frmVoucher::EntryOfRow(int row) const { return sbEntry->value() + row; }

// Reverse of EntryOfRow. Scrolled to 10, entry 7 gives -3, or 0 when clamped. Ask for the clamped
// form before indexing cells, and for the plain form to find out whether an entry is in the
// visible rows at all.
int frmVoucher::RowOfEntry(int entry, bool clamp) const {
    const int r = entry - sbEntry->value();
    return clamp ? std::clamp(r, 0, m_rowCount - 1) : r;
}

// ---------------------------------------------------------------------------
// Focus: the one place where leaving a row and entering one are decided

void frmVoucher::onFocusChanged(QWidget* old, QWidget* now) {
    // The control being left is dealt with before the one being entered: the old entry must be
    // written back from CurEntry before SelectCurrentEntry loads another one over it. Nothing
    // happens before loading has finished or after the window has been unloaded.
    if (m_unloaded || !m_loaded)
        return;
    try {
        if (old && old->window() == this) {
            // The rate is handled before the commit below, while CurEntry is still the entry that
            // the rate belongs to.
            if (tagOf(old) == QLatin1String("ExchRate") && isRowCell(old))
                onRateLeft(rowOf(old));
            if (isRowCell(old)) {
                // HoldEntryCommit works once and only for the account box of the row: the first
                // time that box is left the commit is skipped and the flag is used up.
                if (HoldEntryCommit && txtAcctID[rowOf(old)] == old)
                    HoldEntryCommit = false;
                else
                    CommitCurrentEntry(old, EntryOfRow(rowOf(old)), false);
            } else if (isHeaderControl(old) && old != btnUndo && now && now->window() == this &&
                       old->property("editMark").toString() == QLatin1String("M")) {
                // Only a move inside the window commits: the focus that a
                // message box (the commit's own refusal among them) takes
                // away leaves the box's edit pending.
                if (!commitHeaderBox(old))
                    QMetaObject::invokeMethod(this, [this, old] { focusOn(old); }, Qt::QueuedConnection);
            } else if (old->parentWidget() && tagOf(old->parentWidget()) == QLatin1String("Aux")) {
                detailStripLeft(old);  // the line edit of the settlement list
            } else if (tagOf(old) == QLatin1String("Aux")) {
                detailStripLeft(old);
            }
        }
        if ((now == txtPrice || tagOf(now) == QLatin1String("CyID")) && !static_cast<QLineEdit*>(now)->text().isEmpty())
            static_cast<QLineEdit*>(now)->selectAll();
        // The focus is read again because the commit above may have reported an error and pulled
        // it back to the faulty cell. In that case "now" is out of date, and its entry must not
        // become the current one.
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus == now && isRowCell(now)) {
            SelectCurrentEntry(EntryOfRow(rowOf(now)));
            // Taken after SelectCurrentEntry, so it is the currency of the entry just entered and
            // not of the one left.
            if (tagOf(now) == QLatin1String("CyID"))
                m_currencyBeforeEdit = CurEntry.FCyID;
        }
        // The helper-code prompt follows the account code boxes.
        if (now && tagOf(now) == QLatin1String("AcctID")) {
            FocusRow = rowOf(now);
            ShowHelperCodePrompt(FocusRow);
        }
        else if (m_helperList && now && now->window() == this)
            m_helperList->hide();
        if (now == btnTab)
            onTabFocus();
        else if (now && now->window() == this && (isHeaderControl(now) || tagOf(now) == QLatin1String("Aux")))
            SetToolStates();  // the entry tools follow the focus out of the grid
        setLookupState(now);
    } catch (const std::exception& e) {
        common::ReportError(QString::fromUtf8(e.what()));
    }
}

// Offers a key to its possible takers in a fixed order: the parking button, the header boxes, the
// currency cells, the detail strip, the general cell keys, and last the summary and account boxes.
// The first one that takes it ends the search; returning true keeps the key from the control
// itself. While a resize is waiting for its fit, further resizes queue no second one.
bool frmVoucher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_gridBox && event->type() == QEvent::Resize && !m_fitPending) {
        // After the layout has settled: the rows follow the new height.
        m_fitPending = true;
        QTimer::singleShot(0, this, [this] { fitRowsToHeight(); });
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (w == btnUndo) {  // the hidden button the save and leave checks park the focus on
        if (navigationKey(key->key()))
            return true;
        return QDialog::eventFilter(watched, event);
    }
    if (isHeaderControl(w)) {
        if (key->key() == Qt::Key_Escape) {
            if (mode() == VoucherMode::View)
                close();
            else
                undoHeaderBox(w);
            return true;
        }
        const bool edit = w != lstVchGroup;
        // Tab and Enter can carry text as well, but they move the focus and do not edit, so they
        // must stay usable in a voucher that cannot be edited.
        const bool typing = !key->text().isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Return &&
                            key->key() != Qt::Key_Enter && key->key() != Qt::Key_Backtab;
        // A read-only voucher swallows typed characters here, before the box changes. The group
        // list is left out because it has no text to type into.
        if (edit && typing && !IsVoucherEditable())
            return true;
        if (navigationKey(key->key()))
            return true;
        return QDialog::eventFilter(watched, event);
    }
    if (isRowCell(w) && currencyKeyDown(w, key))
        return true;
    if (tagOf(w) == QLatin1String("Aux") && detailStripKey(w, key))
        return true;
    if (onEntryCellKey(w, key->key(), key->modifiers()))
        return true;
    if (isRowCell(w) && (w == txtExp[rowOf(w)] || w == txtAcctID[rowOf(w)])) {
        // onCellKeyDown works on a copy of the key code and sets it to 0 to say that the key has
        // been used. Any other value lets the box handle the key as usual.
        int k = key->key();
        onCellKeyDown(rowOf(w), k);
        if (k == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Moves between entries from the summary and account boxes and opens the account picker on F7. A
// page step is one less than the visible rows, so with 8 rows PageDown moves 7 entries and one
// stays in view. A movement key is used up even when the move is refused.
void frmVoucher::onCellKeyDown(int row, int& key) {
    int delta = 0;
    switch (key) {
    case Qt::Key_Up: delta = -1; break;
    case Qt::Key_Down: delta = 1; break;
    case Qt::Key_PageUp: delta = -(m_rowCount - 1); break;
    case Qt::Key_PageDown: delta = m_rowCount - 1; break;
    case Qt::Key_F7:
        if (txtAcctID[row]->hasFocus() && !txtAcctID[row]->isReadOnly()) {
            QString code = txtAcctID[row]->text().trimmed();
            bool detailOnly = true;
            // The picker starts from the typed code and returns its choice in the same variable.
            // onAcctChanged is called outright, so the class and the checks are refreshed even if
            // the chosen code equals the text already in the box.
            if (db::PickAccount(m_db, code, detailOnly)) {
                txtAcctID[row]->setText(code);
                onAcctChanged(row);
            }
            key = 0;
        }
        return;
    default: return;
    }
    QWidget* focused = QApplication::focusWidget();
    // Noted before the move, since moving redraws the rows and can scroll them; the caret then
    // lands in the same column of the new entry's row.
    const bool exp = focused == txtExp[row];
    if (MoveCurrentEntry(delta)) {
        const int r = RowOfEntry(CurRow, true);
        focusOn(exp ? txtExp[r] : txtAcctID[r]);
    }
    key = 0;
}

// ---------------------------------------------------------------------------
// Rows

QString frmVoucher::accountText(const VoucherEntry& entry) const {
    // A result of -1 marks an account with several item classes. Its text is built from the whole
    // entry in the order the option gives, with an empty order when the option is missing. Other
    // accounts need only the code, the one class and its item.
    if (db::IsMultiClassAccount(m_db, entry.FAcctID.trimmed()) == -1) {
        const Value order = db::GetOption(QStringLiteral("GL_MtlObjSortInAcctName"));
        return EntryAccountFullName(m_db, entry, order.isMissing() ? QString() : order.toText(), false);
    }
    return EntryAccountLabel(entry.FAcctID, entry.FClsID.isMissing() ? 0 : std::int32_t(entry.FClsID.toInt()),
                             entry.FObjID, entry.FTransID);
}

// Draws one entry into whichever row shows it, and does nothing for an entry scrolled out of view.
// The index one past the last entry is the blank line for a new entry, enabled only in an editable
// voucher; rows beyond that are cleared and disabled.
void frmVoucher::ShowEntryRow(int e) {
    const int r = e - sbEntry->value();
    if (r < 0 || r >= m_rowCount)
        return;
    // The former value is put back at the end instead of false, because this also runs inside
    // fills that still need the flag. While it is set, the change handlers do not take the texts
    // written here for typing.
    const bool filling = FillingControls;
    FillingControls = true;
    const int count = int(VchEntries.size());
    const bool editable = IsVoucherEditable();
    const bool enabled = e < count || (e == count && editable);
    for (QWidget* w : std::initializer_list<QWidget*>{txtExp[r], txtAcctID[r], txtAcctName[r], txtDebit[r], txtCredit[r]})
        w->setEnabled(enabled);
    bool locked = false;
    if (e < count) {
        // The current entry is drawn from its working copy, as VchEntries keeps the old values
        // until the commit.
        const VoucherEntry& entry = e == CurRow ? CurEntry : VchEntries[e];
        txtExp[r]->setText(entry.FExp);
        txtAcctID[r]->setText(entry.FAcctID);
        txtAcctName[r]->setText(accountText(entry));
        QPalette p = txtAcctName[r]->palette();
        p.setColor(QPalette::Text, IsMachineEntry(entry) ? QColor(0, 0, 128) : palette().color(QPalette::Text));
        txtAcctName[r]->setPalette(p);
        txtDebit[r]->setValue(entry.FDebit);
        txtCredit[r]->setValue(entry.FCredit);
        // Machine entries of these modules keep their account and amounts open; those of other
        // modules have them locked below.
        static const QStringList unlocked{"AZ", "GL", "RA", "PA"};
        locked = IsMachineEntry(entry) && !unlocked.contains(entry.FModule);
    } else {
        txtExp[r]->clear();
        txtAcctID[r]->clear();
        txtAcctName[r]->clear();
        txtAcctName[r]->setPalette(palette());
        txtDebit[r]->setValue({});
        txtCredit[r]->setValue({});
    }
    if (editable) {
        txtAcctID[r]->setReadOnly(locked);
        txtDebit[r]->setReadOnly(locked);
        txtCredit[r]->setReadOnly(locked);
    }
    showCurrencyCells(r, e, enabled, locked);
    showEntryItemCells(e, r);
    FillingControls = filling;
}

// Makes e the current entry by copying it into CurEntry, the working copy that all edits go to. An
// entry with an unresolved check code stays current, so its error cannot be left behind. An index
// past the end loads a blank without adding it to VchEntries; BeginEntryEdit adds it at the first
// edit.
void frmVoucher::SelectCurrentEntry(int e) {
    if (e != CurRow && CurEntry.checkCode == 0) {
        CurRow = e;
        CurEntry = e < int(VchEntries.size()) ? VchEntries[e] : BlankVoucherEntry;
        CurEntry.changed = 0;
        CurEntry.checkCode = 0;
        CurEntryMessage.clear();
        ShowEntryDetailStrip();
        showItemHeadings();
    }
    SetToolStates();
}

// Completes and checks the working copy and writes it into VchEntries. The slot written is e, so e
// must be the entry CurEntry was loaded from, or another entry is overwritten. With force the
// entry counts as left; otherwise the present focus decides. On an error CurEntry keeps its
// changes and the next attempt starts afresh.
void frmVoucher::CommitCurrentEntry(QWidget* leaving, int e, bool force) {
    // Set by onScroll, which moves the caret itself: one commit is skipped, then the flag is gone.
    if (SkipNextCommit) {
        SkipNextCommit = false;
        return;
    }
    // CommitRunning stops a second commit from starting inside this one, since the focusOn calls
    // below cause focus changes of their own. Each exit past this point must therefore reset it.
    if (CurEntry.changed == 0 || CommitRunning) {
        SetToolStates();
        return;
    }
    CommitRunning = true;
    bool left = force;
    // Works out whether the focus really left the entry. Another window, the detail strip and the
    // toolbar still belong to it, while a header box does not. Between cells the entry numbers are
    // compared: scrolled to 10, going from row 2 to row 3 compares 13 with 12 and commits, and
    // staying in row 2 does not.
    if (!force) {
        QWidget* a = QApplication::focusWidget();
        if (!a || a->window() != this)
            left = false;
        else if (isHeaderControl(a))
            left = true;
        else if (a == btnTab || tagOf(a) == QLatin1String("Aux") || tagOf(a) == QLatin1String("ToolBar"))
            left = false;
        else
            left = (isRowCell(a) ? EntryOfRow(rowOf(a)) : 0) != e;
    }
    if (!left) {
        // Still in the same entry: only an account box whose text differs from the entry is
        // brought back in line, with the flag set so that this does not count as an edit.
        const int r = RowOfEntry(e, true);
        if (leaving == txtAcctID[r] && txtAcctID[r]->text() != CurEntry.FAcctID) {
            FillingControls = true;
            txtAcctID[r]->setText(CurEntry.FAcctID);
            FillingControls = false;
        }
        CommitRunning = false;
        return;
    }
    // Each check below sets a code and continues, which comes back here to report it. A refused
    // error ends the commit with the entry unsaved; an accepted one is cleared and the checks run
    // again. The loop ends by break once the entry is stored or nothing is left to store.
    while (true) {
        if (CurEntry.checkCode != 0) {
            QWidget* remembered = nullptr;
            // The message is shown with the focus back in the cell being left. If the user accepts
            // the warning, the focus returns to where it was going.
            if (leaving && leaving->isVisible() && leaving->isEnabled()) {
                remembered = QApplication::focusWidget();
                focusOn(leaving);
            }
            if (ReportEntryError(CurEntry.checkCode, CurRow, CurEntry, &CurEntryMessage) != 0) {
                CommitRunning = false;
                return;
            }
            if (remembered)
                focusOn(remembered);
        }
        if (db::GetControlFlag(m_db, kFlagSettleType) && db::GetControlFlag(m_db, kFlagUseModel)) {
            // Only accounts marked as bank accounts need the settlement details. The code is asked
            // for first (40), then the number (41), so one message appears at a time.
            auto bank = m_db.scalar(QStringLiteral("SELECT FBank FROM GLAcct WHERE FAcctID = ?"), {CurEntry.FAcctID});
            if (bank && bank->toBool()) {
                if (IsBlank(CurEntry.FSettleCode)) {
                    CurEntry.checkCode = 40;
                    continue;
                }
                if (IsBlank(CurEntry.FSettleNo)) {
                    CurEntry.checkCode = 41;
                    continue;
                }
            }
        }
        if (CurEntry.changed == 0)
            break;
        // Currency: the base currency when blank; a foreign one as GLCy spells it.
        const QString base = common::CurrentSession.baseCurrency;
        CurEntry.FCyID = CurEntry.FCyID.trimmed();
        if (CurEntry.FCyID.isEmpty())
            CurEntry.FCyID = base;
        // In the base currency the rate is always 1 and the foreign amount repeats the entry's
        // amount. With only one side filled the sum is that side: debit 0 and credit 250 give 250.
        if (CurEntry.FCyID.compare(base, Qt::CaseInsensitive) == 0) {
            CurEntry.FCyID = base;
            CurEntry.FExchRate = 1;
            CurEntry.FFcyAmt = CurEntry.FDebit + CurEntry.FCredit;
        } else {
            auto q = m_db.prepare(QStringLiteral("SELECT FCyID, FBegRate FROM GLCy WHERE FCyID = ?"));
            bool found = false;
            // The code is replaced by the spelling stored in the table, and the table's rate is
            // used only when the entry has none above zero, so a rate typed by the user survives.
            // A query that cannot be prepared counts as an unknown currency, code 9.
            if (q) {
                q->bind(1, CurEntry.FCyID);
                if (auto more = q->next(); more && *more) {
                    found = true;
                    CurEntry.FCyID = q->getText(0);
                    if (CurEntry.FExchRate <= 0)
                        CurEntry.FExchRate = q->getDouble(1);
                }
            }
            if (!found) {
                CurEntry.checkCode = 9;
                continue;
            }
        }
        // Items: every code of an account with several classes, else the
        // one item of its class.
        if (db::IsMultiClassAccount(m_db, CurEntry.FAcctID.trimmed()) == -1) {
            // The item codes of a multi-class account are checked only for entries without a
            // module; entries that carry one pass with the codes they have.
            if (IsBlank(CurEntry.FModule) && !MultiItemCodesValid(CurEntry)) {
                CurEntry.checkCode = 30;
                continue;
            }
        } else if (CurEntry.FClsID.isNull()) {
            // An account without an item class cannot keep an item, so one left over from an
            // earlier account is dropped here.
            CurEntry.FObjID.clear();
        } else if (CurEntry.FClsID.toInt() != 0 && db::IsMultiClassAccount(m_db, CurEntry.FAcctID) == 0) {
            auto q = m_db.prepare(QStringLiteral("SELECT FObjID FROM GLObj WHERE FClsID = ? AND FObjID = ?"));
            bool found = false;
            if (q) {
                q->bind(1, CurEntry.FClsID).bind(2, CurEntry.FObjID);
                if (auto more = q->next(); more && *more) {
                    found = true;
                    CurEntry.FObjID = q->getText(0);
                }
            }
            if (!found) {
                // The two cases get different codes, 5 for an empty item and 6 for one not found
                // in the class. ErrorFocusTarget sends both to the item cell when it is open.
                CurEntry.checkCode = IsBlank(CurEntry.FObjID) ? 5 : 6;
                continue;
            }
            if (m_useDetailItems && !IsDetailItem(m_db, CurEntry.FClsID.toInt(), CurEntry.FObjID)) {
                CurEntry.checkCode = 108;
                continue;
            }
        }
        SetModified(true);
        // The stored copy carries neither the changed mark nor a check code; those describe only
        // the working copy. CurEntry.changed is cleared before the row is redrawn, and the entry
        // stops being a pending new one.
        VoucherEntry stored = CurEntry;
        stored.changed = 0;
        stored.checkCode = 0;
        if (e < int(VchEntries.size()))
            VchEntries[e] = stored;
        CurEntry.changed = 0;
        ShowEntryRow(e);
        NewEntryPending = false;
        break;
    }
    CommitRunning = false;
}

// Must run before a handler writes its field into CurEntry, since for a new entry it rebuilds
// CurEntry from a blank. With entries 0 to 2 and CurRow 3, VchEntries grows to four and the row
// for entry 4 becomes the next blank line. Summary, account and amounts already in CurEntry are
// carried over.
void frmVoucher::BeginEntryEdit(QWidget* changed) {
    if (CurRow >= int(VchEntries.size())) {
        VoucherEntry blank = BlankVoucherEntry;
        blank.FCyID = common::CurrentSession.baseCurrency;
        blank.FExchRate = 1;
        VchEntries.resize(CurRow + 1, blank);
        VchEntries[CurRow] = blank;
        const QString exp = CurEntry.FExp, acct = CurEntry.FAcctID;
        const Money debit = CurEntry.FDebit, credit = CurEntry.FCredit;
        CurEntry = blank;
        CurEntry.FExp = exp;
        CurEntry.FAcctID = acct;
        CurEntry.FDebit = debit;
        CurEntry.FCredit = credit;
        NewEntryPending = true;
        UpdateEntryScrollRange();
        ShowEntryRow(CurRow + 1);
    }
    applyDefaultCurrency(changed);
    // Any value other than 0 means there are changes to write back; without it CommitCurrentEntry
    // would return at once and the edit would be lost on leaving.
    CurEntry.changed = -1;
}

void frmVoucher::onExpChanged(int row) {
    if (FillingControls)
        return;
    // Runs before the box is read, so the entry gets whatever text the shortcut leaves there.
    applySummaryShortcut(row);
    BeginEntryEdit(txtExp[row]);
    CurEntry.FExp = txtExp[row]->text();
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
}

// Normalises the code, then takes it into the entry, looks up its item class and redoes the checks
// and the detail strip. The normalising comes before the FillingControls test, so codes filled in
// by the program are treated the same way.
void frmVoucher::onAcctChanged(int row) {
    if (SettingAmounts)
        return;
    {
        // Trimmed and as the code page will store it; the caret stays.
        QLineEdit* box = txtAcctID[row];
        const int caret = box->cursorPosition();
        const QString normal = FromGbk(ToGbk(box->text().trimmed()));
        if (normal != box->text()) {
            // Signals are blocked so that writing the text back does not start this handler again.
            // The caret is limited to the new length: with two leading blanks removed from a
            // six-character text, a caret at 6 goes to 4.
            const QSignalBlocker block(box);
            box->setText(normal);
            box->setCursorPosition(std::min<int>(caret, int(normal.size())));
        }
    }
    if (FillingControls)
        return;
    BeginEntryEdit(txtAcctID[row]);
    CurEntry.FAcctID = txtAcctID[row]->text();
    auto cls = m_db.scalar(QStringLiteral("SELECT FClsID FROM GLAcct WHERE FAcctID = ?"), {CurEntry.FAcctID.trimmed()});
    // An unknown account or one without a class gives null, which the commit later reads as having
    // no item.
    CurEntry.FClsID = cls && !cls->isEmpty() ? *cls : Value::null();
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
    applyAccountToRow(row);
    ShowEntryDetailStrip();
    if (m_helperList && m_helperList->isVisible())
        ShowHelperCodePrompt(row);
}

// The rounded amount goes into CurEntry before the totals are added up, because
// UpdateVoucherTotals reads the current entry from there. Checks and the derived foreign amount
// and price follow.
void frmVoucher::onAmountChanged(int row, bool debit) {
    if (FillingControls)
        return;
    AmountBox* cell = debit ? txtDebit[row] : txtCredit[row];
    BeginEntryEdit(cell);
    (debit ? CurEntry.FDebit : CurEntry.FCredit) = cell->value().rounded(2);
    UpdateVoucherTotals();
    RunEntryCheck(CurRow, CurEntry, CurEntryMessage, true);
    // While the amount itself is being worked out from the foreign amount, it must not be
    // converted back, or the two fields would keep setting each other.
    if (CurrencyLayout && !ConvertingFromForeign)
        ForeignFromAmount(row);
    if (txtQty->isEnabled() && OptionOn("GL_AutoCalcVchEntPrice"))
        PriceFromAmount(row, debit);
}

// Enforces that an amount is typed on one side only. Space moves an existing amount to the other
// side: debit 500 becomes credit 500 with the debit emptied. Other characters are refused with a
// beep while the opposite side holds an amount; setting key to 0 discards the character.
void frmVoucher::onAmountKeyPress(int row, bool debit, int& key) {
    AmountBox* self = debit ? txtDebit[row] : txtCredit[row];
    if (key == ' ' && !self->isReadOnly()) {
        key = 0;
        if (!CurEntry.FDebit.isZero()) {
            // Copied first, since changing the boxes can change CurEntry before both sides have
            // been set.
            const Money m = CurEntry.FDebit;
            txtCredit[row]->setValue(m);
            txtDebit[row]->setValue({});
            focusOn(txtCredit[row]);
        } else if (!CurEntry.FCredit.isZero()) {
            const Money m = CurEntry.FCredit;
            txtDebit[row]->setValue(m);
            txtCredit[row]->setValue({});
            focusOn(txtDebit[row]);
        }
        return;
    }
    // Control characters enter no digits, so they pass even when the other side is filled.
    if (key == 8 || key == 9 || key == 13 || key == 27)
        return;
    const Money other = debit ? CurEntry.FCredit : CurEntry.FDebit;
    if (!other.isZero()) {
        common::Ui().beep();
        key = 0;
    }
}

// Keys that move, clear, balance or paste in the amount boxes. A handled key is set to 0; where it
// is left alone, the box still acts on it.
void frmVoucher::onAmountKeyDown(int row, bool debit, int& key, Qt::KeyboardModifiers modifiers) {
    AmountBox* self = debit ? txtDebit[row] : txtCredit[row];
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The page keys go 4 entries here whatever the number of rows, unlike in the summary and
        // account boxes.
        const int delta = key == Qt::Key_PageUp ? -4 : key == Qt::Key_PageDown ? 4 : key == Qt::Key_Up ? -1 : 1;
        key = 0;
        if (MoveCurrentEntry(delta)) {
            const int r = RowOfEntry(CurRow, true);
            AmountBox* target = debit ? txtDebit[r] : txtCredit[r];
            focusOn(target);
            if (delta == 1 || delta == -1)
                target->setCaretDigitPosition(2);
        }
        return;
    }
    case Qt::Key_Left:
        if (modifiers & Qt::ShiftModifier)
            return;
        // Left leaves the box only from the first digit or from an empty amount, shown as .00;
        // otherwise it moves within the number. From the debit it goes to the rate, to the
        // currency if the rate is closed, or to the account without currency columns. An empty
        // debit goes straight to the currency. If the target refuses the focus, the key stays with
        // the box.
        if (debit) {
            QWidget* target = !CurrencyLayout                 ? static_cast<QWidget*>(txtAcctID[row])
                              : txtExchRate[row]->isEnabled() ? static_cast<QWidget*>(txtExchRate[row])
                                                              : static_cast<QWidget*>(txtCyID[row]);
            if (self->amountText() == QLatin1String(".00") && CurrencyLayout)
                target = txtCyID[row];
            if ((self->caretAtFirstDigit() || self->amountText() == QLatin1String(".00")) && focusOn(target))
                key = 0;
        } else if (self->caretAtFirstDigit() || self->amountText() == QLatin1String(".00")) {
            focusOn(txtDebit[row]);
            key = 0;
        }
        return;
    case Qt::Key_Right:
        if (debit && !(modifiers & Qt::ShiftModifier) && self->caretAtLastDigit()) {
            focusOn(txtCredit[row]);
            key = 0;
        }
        return;
    case Qt::Key_Delete:
        if (!self->isReadOnly() && IsVoucherEditable())
            self->setValue({});
        return;
    case Qt::Key_F7:
        // Ctrl+F7 fills in the balancing amount, and plain F7 converts the amount, given this box
        // and the opposite one. With Shift or Alt the key is left alone.
        if (modifiers & Qt::ControlModifier) {
            key = 0;
            BalanceEntryAmount(row);
        } else if (!(modifiers & (Qt::ShiftModifier | Qt::AltModifier))) {
            key = 0;
            ConvertRowAmount(row, self, debit ? txtCredit[row] : txtDebit[row], true);
        }
        return;
    case Qt::Key_F12: {
        // A number from the clipboard goes only into the side of an entry
        // whose other side is empty, as typing does.  The key stops here
        // either way: the window's own F12 would paste into any box.
        key = 0;
        const Money other = debit ? CurEntry.FCredit : CurEntry.FDebit;
        if (IsVoucherEditable() && !self->isReadOnly() && other.isZero())
            common::PasteClipboardNumber(self);
        return;
    }
    default: return;
    }
}

// Makes another entry current and scrolls just far enough to show it. Returns false when a pending
// error is not accepted or there is nowhere to go. The focus is not moved; callers place it
// afterwards from RowOfEntry(CurRow).
bool frmVoucher::MoveCurrentEntry(int delta) {
    if (CurEntry.checkCode != 0 && ReportEntryError(CurEntry.checkCode, CurRow, CurEntry, &CurEntryMessage) != 0)
        return false;
    const int count = int(VchEntries.size());
    // With 5 entries, going down from entry 4 reaches 5, the blank line, if the voucher is
    // editable; otherwise it stays at 4 and reports no move. An empty read-only voucher gives -1
    // and is refused as well.
    int t = std::max(0, CurRow + delta);
    if (t >= count)
        t = IsVoucherEditable() ? count : count - 1;
    if (t == CurRow || t < 0)
        return false;
    // Tells onScroll that this scroll is the program's own; it would otherwise commit and pick a
    // current entry itself. With 8 rows scrolled to 0, going to entry 8 scrolls by 8 - 7 = 1.
    SettingScroll = true;
    const int d = t - sbEntry->value();
    if (d < 0)
        sbEntry->setValue(sbEntry->value() + d);
    else if (d > m_rowCount - 1)
        sbEntry->setValue(sbEntry->value() + d - (m_rowCount - 1));
    LastScrollValue = sbEntry->value();
    SettingScroll = false;
    // Forced, because the focus still sits in the old row and would make the commit believe the
    // entry was not left. It must come before SelectCurrentEntry, which overwrites CurEntry.
    CommitCurrentEntry(nullptr, CurRow, true);
    SelectCurrentEntry(t);
    ShowVoucherInWindow(false);
    return true;
}

// The current entry is counted from CurEntry, so an amount shows in the totals while it is being
// typed. The header always receives the sums; beyond the limit only the two boxes keep their
// former figures.
void frmVoucher::UpdateVoucherTotals() {
    Money debit, credit;
    for (int i = 0; i < int(VchEntries.size()); ++i) {
        const VoucherEntry& e = i == CurRow ? CurEntry : VchEntries[i];
        debit += e.FDebit;
        credit += e.FCredit;
    }
    VchHeader.debitTotal = debit;
    VchHeader.creditTotal = credit;
    if (AbsMoney(debit) > kAmountLimit || AbsMoney(credit) > kAmountLimit)
        return;
    const bool filling = FillingControls;
    FillingControls = true;
    txtTotalDebit->setValue(debit);
    txtTotalCredit->setValue(credit);
    FillingControls = filling;
}

// Sets the amount of the current entry to whatever makes debits equal credits, so row must be the
// one showing CurRow. Other entries with debit 300 and credit 500 give d = -200 and a debit of 200
// here; the reverse gives a credit of 200.
void frmVoucher::BalanceEntryAmount(int row) {
    if (!IsVoucherEditable() || txtDebit[row]->isReadOnly() || txtCredit[row]->isReadOnly())
        return;
    Money d;
    for (int i = 0; i < int(VchEntries.size()); ++i)
        if (i != CurRow)
            d += VchEntries[i].FDebit - VchEntries[i].FCredit;
    if (AbsMoney(d) > kAmountLimit) {
        common::ShowInfo(QStringLiteral("数值太大，不能自动完成计算。"));
        return;
    }
    if (d <= Money()) {
        txtCredit[row]->setValue({});
        txtDebit[row]->setValue(-d);
        // Run directly for zero, so the entry is marked as edited and the totals are brought up to
        // date even if the box already held nothing.
        if (d.isZero())
            onAmountChanged(row, true);
        focusOn(txtDebit[row]);
    } else {
        txtDebit[row]->setValue({});
        txtCredit[row]->setValue(d);
        focusOn(txtCredit[row]);
    }
}

// Keeps the current entry among the visible rows after the user scrolls. Here a is the row nearest
// to the current entry and b the entry now shown there. With 8 rows and entry 5 current, scrolling
// to 2 gives a = 3 and b = 5, so it stays; scrolling to 7 gives a = 0 and b = 7, so entry 7 takes
// over.
void frmVoucher::onScroll(int value) {
    if (SettingScroll)
        return;
    const bool m = m_modified;
    const int a = std::clamp(CurRow - value, 0, m_rowCount - 1);
    const int b = a + value;
    QWidget* active = QApplication::focusWidget();
    const QString tag = tagOf(active);
    if (b == CurRow) {
        ShowVoucherInWindow(false);
        // The caret follows the current entry to its new row, into the cell
        // of the same kind: left where it was, it would sit in a row that
        // now shows another entry, while what is typed still goes into this
        // one and leaving the row would write this one over the other.
        QWidget* cell = tag == QLatin1String("Debit")    ? static_cast<QWidget*>(txtDebit[a])
                        : tag == QLatin1String("Credit") ? static_cast<QWidget*>(txtCredit[a])
                        : tag == QLatin1String("AcctID") ? static_cast<QWidget*>(txtAcctID[a])
                        : tag == QLatin1String("AcctName") ? static_cast<QWidget*>(txtAcctID[a])
                        : tag == QLatin1String("ObjID")  ? static_cast<QWidget*>(txtObjID[a])
                        : tag == QLatin1String("TransID") ? static_cast<QWidget*>(txtTransID[a])
                        : tag == QLatin1String("Exp")    ? static_cast<QWidget*>(txtExp[a])
                        : tag == QLatin1String("Aux")    ? static_cast<QWidget*>(txtExp[a])
                        : tag == QLatin1String("CyID")   ? static_cast<QWidget*>(txtCyID[a])
                        : tag == QLatin1String("ExchRate") ? static_cast<QWidget*>(txtExchRate[a])
                        : tag == QLatin1String("FcyAmt") ? static_cast<QWidget*>(txtFcyAmt[a])
                                                         : nullptr;
        if (cell && cell != active) {
            // The caret only follows the same entry to another row, so the focus change this
            // causes must not commit it.
            SkipNextCommit = true;
            if (!focusOn(cell))
                focusOn(txtExp[a]);
        }
    } else {
        bool undone = false;
        if (CurEntry.checkCode != 0 && ReportEntryError(CurEntry.checkCode, CurRow, CurEntry, &CurEntryMessage) != 0) {
            // A refused error undoes the scroll. SettingScroll keeps the correction from being
            // handled as another scroll by the user.
            SettingScroll = true;
            sbEntry->setValue(LastScrollValue);
            SettingScroll = false;
            undone = true;
        } else {
            // Forced for the same reason as in MoveCurrentEntry: the focus has not moved yet,
            // though the entry is being left.
            CommitCurrentEntry(active, CurRow, true);
            SelectCurrentEntry(b);
        }
        // kDeclined only records that the user answered No to a question about continuing. It is
        // cleared so that it does not stand as an error the next time the entry is left.
        if (CurEntry.checkCode == kDeclined)
            CurEntry.checkCode = 0;
        else
            ShowVoucherInWindow(false);
        if (!undone && isRowCell(active)) {
            QWidget* cell = tag == QLatin1String("Debit")    ? static_cast<QWidget*>(txtDebit[a])
                            : tag == QLatin1String("Credit") ? static_cast<QWidget*>(txtCredit[a])
                            : tag == QLatin1String("AcctID") ? static_cast<QWidget*>(txtAcctID[a])
                                                             : static_cast<QWidget*>(txtExp[a]);
            // The entry was committed above, so the focus change must not do it again. The flag is
            // reset by hand because no commit uses it up when the caret is already in that cell,
            // and it would then swallow a later, real one.
            SkipNextCommit = true;
            focusOn(cell);
            SkipNextCommit = false;
        }
    }
    LastScrollValue = sbEntry->value();
    // An entry the scroll wrote back stays a change of the voucher: closing
    // or moving on asks to save it.
    m_modified = m || m_modified;
}

// Enter: the advance of the focused field (voucher/entry_cells/).
void frmVoucher::onTabClick() {
    try {
        if (IsVoucherEditable())
            AdvanceOnEnter();
        else
            AdvanceOnEnterReadOnly();
    } catch (const std::exception& e) {
        common::ReportError(QString::fromUtf8(e.what()));
    }
}

// Reached when the focus arrives on btnTab: goes on to the summary of the next entry, or of the
// blank line in an editable voucher, and to the date box when there is none.
void frmVoucher::onTabFocus() {
    const int count = int(VchEntries.size());
    if (CurRow < count && (CurRow + 1 < count || IsVoucherEditable())) {
        // If the next entry is already visible, committing and moving the focus is enough, as the
        // focus change selects it. If not, MoveCurrentEntry has to scroll first.
        if (RowOfEntry(CurRow + 1, false) < m_rowCount) {
            if (CurEntry.checkCode != 0 &&
                ReportEntryError(CurEntry.checkCode, CurRow, CurEntry, &CurEntryMessage) != 0)
                return;
            CommitCurrentEntry(nullptr, CurRow, true);
            // Before the commit the entry was above the last row, so this holds only if the
            // visible rows shifted meanwhile; the next entry must then be scrolled into view.
            if (RowOfEntry(CurRow, false) == m_rowCount - 1) {
                MoveCurrentEntry(1);
                focusOn(txtExp[RowOfEntry(CurRow, true)]);
                return;
            }
            focusOn(txtExp[RowOfEntry(CurRow + 1, true)]);
        } else {
            if (!MoveCurrentEntry(1))
                return;
            focusOn(txtExp[RowOfEntry(CurRow, true)]);
        }
    } else {
        focusOn(txtDate);
    }
}

// ---------------------------------------------------------------------------
// Errors

EntryErrorContext frmVoucher::errorContext(const VoucherEntry& entry) const {
    EntryErrorContext c;
    c.group = VchHeader.FGroup;
    c.groupType = GetVoucherGroupType(m_db, VchHeader.FGroup);
    c.date = VchHeader.FDate.toDate();
    if (!entry.FClsID.isMissing())
        c.className = db::GetItemClassName(m_db, std::int32_t(entry.FClsID.toInt()));
    c.pendingWarning = PendingWarningText;
    return c;
}

// Shows an error or question and returns 0 if the caller may go on, or -1 if it must stop, with
// the focus placed on the cell concerned. A text in message takes precedence over the one built
// from the code. Negative codes are questions that Yes clears; positive ones are refusals, apart
// from messages ending in the question below.
int frmVoucher::ReportEntryError(int c, int e, VoucherEntry& p, QString* message) {
    QString text = message && !IsBlank(*message) ? *message : QString();
    if (text.isEmpty()) {
        if (c == 0)
            return 0;
        text = EntryErrorText(c, p, errorContext(p));
    }
    const int row = std::clamp(e < 0 ? 0 : RowOfEntry(e, true), 0, m_rowCount - 1);
    if (c < 0) {
        if (common::AskYesNo(text, 0)) {
            p.checkCode = 0;
            if (message)
                message->clear();
            return 0;
        }
        // The function still returns -1 after a No, so the user stays in the cell. Code -7 then
        // leaves nothing pending, while -9 is turned into -2. The focus below still follows the
        // original code in c.
        if (c == -7 || c == -9) {
            // The warning asks and never refuses: No goes back to the amount
            // for editing, and the figure is not asked about again as it is.
            DeclinedWarningText = PendingWarningText;
            DeclinedWarningEntry = e;
            p.checkCode = c == -9 ? -2 : 0;
        }
    } else if (text.startsWith(QStringLiteral("核算项目")) && !text.startsWith(QStringLiteral("核算项目代码"))) {
        // The item cell of the focus row (the entry's own item when that
        // cell is not open): the picker offers its code for a new item; No
        // empties it.  A code still not found afterwards is emptied too.
        QLineEdit* cell = txtObjID[std::clamp(FocusRow, 0, m_rowCount - 1)];
        const bool inCell = cell->isVisible() && cell->isEnabled();
        // Keeps three places in step: the visible cell, the entry's item code and, for classes 1
        // to 3, the customer, department or employee field. The flag keeps the cell's change from
        // being handled as typing.
        const auto setItem = [&](const QString& code) {
            if (inCell) {
                const bool filling = FillingControls;
                FillingControls = true;
                cell->setText(code);
                FillingControls = filling;
            }
            CurEntry.FObjID = code;
            switch (CurEntry.FClsID.isMissing() ? 0 : int(CurEntry.FClsID.toInt())) {
            case 1: CurEntry.FCustID = code; break;
            case 2: CurEntry.FDeptID = code; break;
            case 3: CurEntry.FEmplID = code; break;
            default: break;
            }
        };
        const QString typed = inCell ? cell->text() : CurEntry.FObjID;
        if (common::AskYesNo(text + QStringLiteral("是否追加？"), 1)) {
            // The picker gets its caller and the typed code through these shared variables, so the
            // first is reset as soon as the picker returns.
            db::PickerFromVoucher = -1;
            db::PickerTypedCode = typed;
            QString code;
            bool needDetail = false;
            db::PickItemOfClass(m_db, std::int32_t(CurEntry.FClsID.toInt()), code, needDetail);
            db::PickerFromVoucher = 0;
        } else {
            setItem(QString());
        }
        const QString now = inCell ? cell->text() : CurEntry.FObjID;
        // The item must exist in the class that belongs to the entry's account; the same code
        // under another class does not count.
        auto found = m_db.scalar(QStringLiteral("SELECT 1 FROM GLObj o JOIN GLAcct a ON a.FClsID = o.FClsID "
                                                "WHERE a.FAcctID = ? AND o.FObjID = ?"),
                                 {CurEntry.FAcctID, now});
        if (!found || found->isMissing())
            setItem(QString());
        else
            CurEntry.checkCode = CurEntry.FDebit.isZero() && CurEntry.FCredit.isZero() ? 7 : 0;
    } else if (c == 3 && !BalanceCheckRunning) {
        QString code = p.FAcctID;
        bool detailOnly = true;
        if (db::PickAccount(m_db, code, detailOnly)) {
            txtAcctID[row]->setText(code);
            onAcctChanged(row);
        }
    } else if (message && message->endsWith(QStringLiteral("是否继续？"))) {
        if (common::AskYesNo(text, 1)) {
            p.checkCode = 0;
            message->clear();
            return 0;
        }
        CurEntry.checkCode = kDeclined;
    } else {
        common::ShowInfo(text);
    }
    QWidget* target = ErrorFocusTarget(row, c);
    if (target && target->isVisible() && target->isEnabled()) {
        // Pending events are run first, so focus changes left over from the closed message box are
        // finished before the faulty cell takes the focus. Other handlers can run at this point,
        // so do not rely on earlier state after it.
        QApplication::processEvents();
        focusOn(target);
        QApplication::processEvents();
    }
    return -1;
}

// Maps a check code to the control where it can be corrected. Codes about the voucher as a whole
// go to a header box or to row 0. If the control is hidden or disabled, the summary box of the row
// is used, so the result is never null.
QWidget* frmVoucher::ErrorFocusTarget(int r, int c) {
    r = std::clamp(r, 0, m_rowCount - 1);
    QWidget* target = nullptr;
    switch (c) {
    case 14: target = txtDebit[0]; break;
    case 15: target = txtExp[0]; break;
    case 16: target = txtDate; break;
    case 17: target = lstVchGroup; break;
    case 18: target = txtVchNum; break;
    case 5: case 6:
        target = txtObjID[r]->isVisible() && txtObjID[r]->isEnabled() ? txtObjID[r] : txtAcctID[r];
        break;
    case 27: case 28: case -3: case -4: case -5:
        target = txtTransID[r]->isVisible() && txtTransID[r]->isEnabled() ? txtTransID[r] : txtAcctID[r];
        break;
    case 1: case 2: case 3: case 29: case 30:
        target = txtAcctID[r];
        break;
    case 7: case 8: case 20: target = txtDebit[r]; break;
    case 21: target = txtCredit[r]; break;
    case 9: case 10: target = txtCyID[r]; break;
    case 11: target = txtExchRate[r]; break;
    case 12: case -2: target = txtQty; break;
    case 13: target = txtPrice; break;
    case 40: target = lstSettleCode; break;
    case 41: target = txtSettleNo; break;
    case -1: target = txtFcyAmt[r]; break;
    case -7:
        // Goes to the foreign amount when its cell is open, else to the side that holds the
        // amount.
        if (txtFcyAmt[r]->isVisible() && txtFcyAmt[r]->isEnabled())
            target = txtFcyAmt[r];
        else
            target = !CurEntry.FCredit.isZero() ? txtCredit[r] : txtDebit[r];
        break;
    case -9:
        // Goes to the price only when a quantity is given and the price is empty: quantity 10
        // without a price leads to the price box, quantity 10 with a price to the quantity box.
        target = txtQty->text().trimmed().isEmpty() || !txtPrice->text().trimmed().isEmpty() ? txtQty : txtPrice;
        break;
    default: target = txtExp[r]; break;
    }
    if (!target || !target->isVisible() || !target->isEnabled())
        target = txtExp[r];
    return target;
}

// ---------------------------------------------------------------------------
// Header boxes

bool frmVoucher::headerBoxMayChange(QWidget* box) const {
    const bool editable = IsVoucherEditable();
    if (box == txtAttachment || box == txtSerialNum)
        return editable;
    const bool assetFree = IsFAHandOver() || !HasFixedAssetEntry();
    if (editable && assetFree)
        return true;
    if (box != txtVchNum || !assetFree || VchEntries.empty())
        return false;
    // Past this point only the number box is left, and the first entry's module decides. PA always
    // allows it; the listed modules need the preference and a voucher that is otherwise closed to
    // editing.
    const QString module = VchEntries[0].FModule;
    static const QStringList periodEnd{"AZ", "FD", "RA", "GL"};
    return module == QLatin1String("PA") || (periodEnd.contains(module) && PrefOn(kPrefModifyVchNum) && !editable);
}

// An edit is only marked here with "M"; VchHeader keeps the old value until commitHeaderBox
// accepts the new one, which is what allows undoHeaderBox to restore it. A change that is not
// allowed is undone at once.
void frmVoucher::onHeaderChanged(QWidget* box) {
    if (FillingControls || m_unloaded)
        return;
    if (!headerBoxMayChange(box)) {
        undoHeaderBox(box);
        return;
    }
    box->setProperty("editMark", QStringLiteral("M"));
    if (box == lstVchGroup)
        RenumberVoucher();
    // With account alerts on, the date cannot go back before the remembered one; an earlier date
    // is replaced by it.
    if (box == txtDate && AccountAlertOn && m_rememberedDate.isValid()) {
        const QDate d = txtDate->date();
        if (d.isValid() && d < m_rememberedDate) {
            FillingControls = true;
            txtDate->setDate(m_rememberedDate);
            FillingControls = false;
        }
    }
}

void frmVoucher::undoHeaderBox(QWidget* box) {
    // Set while the old values are written back, so that onHeaderChanged does not mark them as new
    // edits.
    FillingControls = true;
    if (box == txtDate)
        txtDate->setDate(VchHeader.FDate.toDate());
    else if (box == txtVchNum)
        txtVchNum->setValue(VchHeader.FNum);
    else if (box == txtSerialNum)
        txtSerialNum->setValue(VchHeader.FSerialNum);
    else if (box == txtAttachment) {
        if (VchHeader.FAttachment.isMissing())
            txtAttachment->clear();
        else
            txtAttachment->setValue(VchHeader.FAttachment.toInt());
    } else if (box == lstVchGroup) {
        SelectVoucherGroup(VchHeader.FGroup);
        // the number the group change proposed goes too
        txtVchNum->setValue(VchHeader.FNum);
        txtVchNum->setProperty("editMark", QString());
    }
    FillingControls = false;
    box->setProperty("editMark", QString());
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
}

// Returns true when the box may be left and false when its value was refused. A control without a
// commit of its own may always be left.
bool frmVoucher::commitHeaderBox(QWidget* box) {
    if (box == txtDate)
        return commitDateBox();
    if (box == lstVchGroup)
        return commitGroupList();
    if (box == txtVchNum)
        return commitNumberBox();
    if (box == txtAttachment)
        return commitAttachmentBox();
    if (box == txtSerialNum)
        return commitSerialBox();
    return true;
}

// Returns 0 if the date lies in the current period or later, else 16, the code ErrorFocusTarget
// assigns to the date box. With current period 5, a date in period 4 is refused and one in 5 or 6
// passes. A date without a period is refused too, but without a second message.
int frmVoucher::CheckVoucherPeriodOpen(const QDate& date, bool withMessage) {
    // A date the calendar cannot place has had the calendar's own message.
    const Result<int> placed = db::ReadPeriodOfDate(m_db, date);
    ClearCurrentError();
    const int period = placed ? *placed : 0;
    if (placed && period >= int(db::GetPref(kPrefCurrPeriod).toInt()))
        return 0;
    focusOn(txtDate);
    if (withMessage && placed)
        common::ShowInfo(common::WrapText(ClosedPeriodText(date, period), 34));
    return 16;
}

// VchHeader is written only after the date has passed each check, so a refusal leaves the voucher
// as it was. A new date can change the number, so the number is committed along with it.
bool frmVoucher::commitDateBox() {
    if (txtDate->property("editMark").toString() != QLatin1String("M"))
        return true;
    const QDate date = txtDate->date();
    if (!date.isValid()) {
        common::ShowInfo(QStringLiteral("请输入正确的日期。"));
        focusOn(txtDate);
        return false;
    }
    if (CheckVoucherPeriodOpen(date, true) != 0)
        return false;
    const int period = db::PeriodOfDate(m_db, date);
    // The period is compared with that of the voucher as opened, so a stored voucher may change
    // its day freely but may leave its period only if numbers may be modified.
    if (mode() == VoucherMode::Edit && period != VoucherToOpen.FPeriod && !PrefOn(kPrefModifyVchNum)) {
        common::ShowInfo(QStringLiteral("日期修改不能跨期间！如果要跨期间修改日期，请先在账套选项中设置凭证字号允许修改。"));
        undoHeaderBox(txtDate);
        focusOn(txtDate);
        return false;
    }
    VchHeader.FDate = date;
    VchHeader.FPeriod = period;
    SetModified(true);
    FillingControls = true;
    txtDate->setDate(date);
    FillingControls = false;
    txtDate->setProperty("editMark", QString());
    lblPeriod->setText(QStringLiteral("期间：") + QString::number(period));
    // Proposes a number for the new period and marks the number box as edited; commitNumberBox
    // takes the proposal into the header only because of that mark.
    RenumberVoucher();
    return commitNumberBox();
}

bool frmVoucher::commitGroupList() {
    if (lstVchGroup->property("editMark").toString() != QLatin1String("M"))
        return true;
    if (lstVchGroup->currentIndex() < 0) {
        focusOn(lstVchGroup);
        common::ShowInfo(QStringLiteral("请从列表中选择一个凭证字。"));
        lstVchGroup->showPopup();
        return false;
    }
    VchHeader.FGroup = lstVchGroup->currentText();
    SetModified(true);
    lstVchGroup->setProperty("editMark", QString());
    // Changing the group has already put a new number in the box, so both are committed together
    // and the header never pairs the new group with an accepted number of the old one.
    return commitNumberBox();
}

bool frmVoucher::commitNumberBox() {
    if (txtVchNum->property("editMark").toString() != QLatin1String("M"))
        return true;
    if (txtVchNum->isBlank() || txtVchNum->value() < 1) {
        common::ShowInfo(QStringLiteral("凭证编号必须从1开始顺序编号。"));
        focusOn(txtVchNum);
        return false;
    }
    VchHeader.FNum = int(txtVchNum->value());
    if (IsVoucherEditable())
        SetModified(true);
    else
        m_modified = true;  // a period-end voucher's number may be changed on its own
    txtVchNum->setProperty("editMark", QString());
    return true;
}

bool frmVoucher::commitAttachmentBox() {
    // An empty box is stored as null, which undoHeaderBox shows as empty again; an entered 0 stays
    // a 0.
    VchHeader.FAttachment = txtAttachment->isBlank() ? Value::null() : Value(qint64(txtAttachment->value()));
    SetModified(true);
    txtAttachment->setProperty("editMark", QString());
    return true;
}

bool frmVoucher::commitSerialBox() {
    // Unlike the voucher number, 0 is allowed here. A refusal only puts the focus back, without a
    // message.
    if (txtSerialNum->isBlank() || txtSerialNum->value() < 0) {
        focusOn(txtSerialNum);
        return false;
    }
    VchHeader.FSerialNum = std::int32_t(txtSerialNum->value());
    SetModified(true);
    txtSerialNum->setProperty("editMark", QString());
    return true;
}

// Puts a number for the chosen group and date into the box as an unconfirmed edit; the header
// changes only when commitNumberBox runs. A hidden or empty group list stands for no group, and an
// invalid date is replaced by the one in the header.
void frmVoucher::RenumberVoucher() {
    const QString text = lstVchGroup->isVisible() ? lstVchGroup->currentText().trimmed() : QString();
    if (!text.isEmpty()) {
        auto known = m_db.scalar(QStringLiteral("SELECT 1 FROM GLVchGroup WHERE FGroup = ?"), {text});
        if (!known || known->isMissing()) {
            // For an unknown group no number can be proposed, so the box is left empty, and
            // commitNumberBox refuses an empty box that is marked as edited.
            txtVchNum->clear();
            return;
        }
    }
    const QString group = text.isEmpty() ? kNoGroup : text;
    const QDate date = txtDate->date().isValid() ? txtDate->date() : VchHeader.FDate.toDate();
    const int period = db::PeriodOfDate(m_db, date);
    // If the next number cannot be determined, the proposal falls back to 1.
    int proposal = NextFreeVoucherNumber(m_db, period, group).valueOr(1);
    // A stored voucher that stays in (or comes back to) its own period and
    // group keeps its number: a changed day must not move it into a gap
    // below it or onto the next number.
    if (mode() == VoucherMode::Edit && period == VoucherToOpen.FPeriod &&
        group.compare(VoucherToOpen.FGroup, Qt::CaseInsensitive) == 0)
        proposal = VoucherToOpen.FNum;
    txtVchNum->setValue(proposal);
    txtVchNum->setProperty("editMark", QStringLiteral("M"));
}

}  // namespace qb::voucher
