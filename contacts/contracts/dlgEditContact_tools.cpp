// The contract document's commands: moving between contracts, new,
// restore, check and cashier signature, closing the contract, the voucher
// of an execution entry, printing (also on the pre-printed form) and the
// tool dispatch.
#include "contacts/contracts/dlgEditContact.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/calculator.h"
#include "common/messages.h"
#include "common/note_print_fields.h"
#include "common/note_print_setup.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "contacts/contracts/contract_commands.h"
#include "contacts/contracts/contract_document_cells.h"
#include "contacts/contracts/frmContract.h"
#include "db/current_db.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/current_error.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_grid/entry_grid.h"
#include "platform/note_print/note_printer.h"
#include "platform/profile/app_paths.h"
#include "platform/sql/db.h"
#include "voucher/frmVoucher.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/voucher_handover.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QFileInfo>
#include <QLineEdit>

namespace qb::contacts {

using namespace document;

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}
}  // namespace

// Takes 0 to 3 for first, previous, next and last, the order of kSteps and of the calls in
// runTool. The step itself is made by the journal's navigator; the window reloads only when it
// answers OK, and otherwise keeps its contract and beeps.
void dlgEditContact::NavigateContract(int direction) {
    if (!ConfirmLeave())
        return;
    static const char* const kSteps[] = {"First", "Prev", "Next", "Last"};
    const ContractNavigator& navigator = CurrentContractNavigator();
    if (!navigator || direction < 0 || direction > 3) {
        common::Ui().beep();
        return;
    }
    if (navigator(QLatin1String(kSteps[direction])) == QLatin1String("OK")) {
        LoadDocument();
        ShowDocument(true);
    } else {
        common::Ui().beep();
    }
}

void dlgEditContact::newCommand() {
    // Changes since the last save are asked for, also on a contract already
    // saved once in this window.
    if (m_changed && common::AskYesNo(u("数据已经改变，是否保存改变？"), 1)) {
        // Answering yes saves and stops there, whether or not the save succeeded, so the contract
        // stays on screen and New has to be chosen again. Answering no goes on to the new
        // contract.
        SaveDocument();
        return;
    }
    NewContract();
}

// Reads the contract again over whatever was typed, with no question asked here. The selection
// comes last because a QLineEdit loses it when its text is set.
void dlgEditContact::restoreCommand() {
    txtCTID->setFocus();
    LoadDocument();
    ShowDocument(true);
    txtCTID->selectAll();
}

// Sets or withdraws one of the two signatures, the cashier's or the checker's. The checker may not
// be the preparer and the cashier may not be the checker; both tests also apply when a signature
// is being withdrawn.
void dlgEditContact::checkCommand(bool cashier) {
    const QString user = common::CurrentSession.userName;
    if (!cashier && user == lblPreparer->text()) {
        common::ShowInfo(u("制单与审核不能是同一个人。"));
        return;
    }
    if (cashier && user == lblChecker->text()) {
        common::ShowInfo(u("审核与出纳不能是同一个人。"));
        return;
    }
    QString& member = cashier ? header.FCasher : header.FChecker;
    // An unsigned contract gets the user's name, a signed one gets an empty string, which
    // withdraws the signature.
    const QString value = member.trimmed().isEmpty() ? user : QString();
    const QString number = ContractToOpen().number;
    switch (StampContract(m_db, number, cashier, value)) {
    case StampOutcome::Done:
        // The header and the label follow only after the database has taken the stamp, so a failed
        // one leaves the window showing the old signature.
        member = value;
        (cashier ? lblCasher : lblChecker)->setText(value);
        m_savedHere = true;
        applyHeaderLocks();
        break;
    case StampOutcome::Gone: common::ShowInfo(ContractGoneText(number)); break;
    default: common::ReportError(u("保存合同单据失败！")); break;
    }
}

void dlgEditContact::closeContractCommand() {
    const QString number = ContractToOpen().number;
    // Serves both the test before the question and the close itself, as either can find the
    // contract gone, unchecked or closed.
    auto refuse = [&](StampOutcome state) {
        if (state == StampOutcome::Gone)
            common::ShowInfo(ContractGoneText(number));
        else if (state == StampOutcome::NotChecked)
            common::ShowInfo(u("合同编号为：") + number + u("还未审核，不能结束合同。"));
        else if (state == StampOutcome::AlreadyClosed)
            txtClose->setText(u("是"));
        else if (state == StampOutcome::Failed)
            common::ReportError(u("保存合同单据失败！"));
    };
    const StampOutcome state = ContractCloseState(m_db, number);
    // From ContractCloseState, Done is only the go-ahead: nothing has been closed yet.
    // AlreadyClosed passes here too and ends quietly at the next test.
    if (state != StampOutcome::Done && state != StampOutcome::AlreadyClosed) {
        refuse(state);
        return;
    }
    if (txtClose->text() == u("是") || state == StampOutcome::AlreadyClosed)
        return;
    if (!common::AskYesNo(u("真的要结束本合同的所有信息吗？结束后合同将不能在进行修改！是否继续？"), 1))
        return;
    // The state may have changed while the question stood open, so the outcome of the close is
    // judged again instead of relying on the first test.
    const StampOutcome done = CloseContractRow(m_db, number, QDate::currentDate());
    if (done != StampOutcome::Done) {
        refuse(done);
        return;
    }
    m_savedHere = true;
    txtClose->setText(u("是"));
}

void dlgEditContact::refreshJournal() {
    // window() is null when there is no journal window, and then there is nothing to refresh.
    if (frmContract* journal = ContractJournalLauncher::window())
        journal->RefreshLdg();
}

// Escape and close() both arrive here, since QDialog's close event calls reject(). Returning
// before QDialog::reject() keeps the window open.
void dlgEditContact::reject() {
    if (!ConfirmLeave())
        return;
    // m_savedHere gathers every save, signature and close made in this window, so the journal is
    // reloaded once on leaving and not after each of them.
    if (m_savedHere) {
        m_savedHere = false;
        refreshJournal();
    }
    common::SetStatusText(QString());
    QDialog::reject();
}

// ---------------------------------------------------------------------------
// Content and grid

void dlgEditContact::btnShowNote_Click(bool visible) {
    // The edit has to end before the page changes, or an open cell editor would be left on a
    // hidden grid.
    if (vsP->editMode())
        vsP->endEdit(true);
    // The two pages are of different classes, so one is cast to QWidget* to give the conditional a
    // common type.
    m_place->setCurrentWidget(visible ? static_cast<QWidget*>(txtNote) : vsP);
    EnableButtons();
}

// Switches to the page not shown now. When the grid is in front, grid is true: the tool loses its
// mark and the content box is asked for.
void dlgEditContact::btnCash_Click() {
    const bool grid = m_place->currentWidget() == vsP;
    m_bar->setChecked(kToolBand, QStringLiteral("btnCash"), !grid);
    btnShowNote_Click(grid);
}

// ---------------------------------------------------------------------------
// Vouchers of entries

bool dlgEditContact::storeVoucherLink(int row) {
    Q_UNUSED(row);
    // The whole contract is collected and saved, not just the row that got the voucher. If either
    // step fails, m_changed stays set and the link still counts as unsaved.
    if (!CollectEntries(entryRows(), m_initClosed, false, prefInt(m_db, 5), header, entries))
        return false;
    header.FPreparer = lblPreparer->text();
    if (!SaveContract(m_db, header, entries))
        return false;
    m_changed = false;
    m_savedHere = true;
    const bool loading = m_loading;
    m_loading = true;
    // The balance is read back from the database, so the box shows the figure that belongs to the
    // entries just saved.
    txtBal->setValue(GetContractBalance(m_db, header.FID));
    m_loading = loading;
    return true;
}

bool dlgEditContact::mayOpenRecordedVoucher(const EntryRowValues& r) {
    // ForbiddenVoucherText answers with the refusal to show; an empty text means the voucher may
    // be opened.
    const QString refused = voucher::ForbiddenVoucherText(m_db, r.period, r.group, r.num);
    if (refused.isEmpty())
        return true;
    common::ShowInfo(refused);
    return false;
}

// Opens the voucher window for the active entry, on a new voucher or on the recorded one, and
// writes the resulting voucher key back into the row. The request and the result both travel
// through the globals VoucherToOpen and ContactVoucherLink.
void dlgEditContact::MakeEntryVoucher() {
    const int row = vsP->activeRow();
    if (row < 1)
        return;
    // Ended before entryRow reads the cells, so that r describes the row as it is after the edit.
    if (vsP->editMode())
        vsP->endEdit(true);
    const EntryRowValues r = entryRow(row);
    const int Y = prefInt(m_db, 5), P = prefInt(m_db, 6);
    const QString account = ContractTypeAccount(m_db, lstType->currentData().toInt());
    if (!r.hasAmount())
        return;
    // The fiscal year and period of the date, as the calendar has them.
    const EntryPeriod at = EntryPeriodOf(m_db, r.date);
    const int y = at.year;
    if (y != 0 && y < Y && r.num > 0)
        return;
    if (!admin::HasAccess(0, 1, 4, true))
        return;
    // The voucher the entry records is opened by its key, as every road to
    // a voucher does: one on an account the user may not use is refused.
    const bool recorded = r.num >= 1 && VoucherExists(m_db, r.period, r.group, r.num);
    if (recorded && !mayOpenRecordedVoucher(r))
        return;
    db::WriteLog(m_db, QStringLiteral("F001009"), db::LogState::Started);
    // Both globals are shared with other callers of the voucher window. From here on each return
    // has to go through putBack, or the next one to open a voucher would find this entry's
    // request.
    const voucher::VoucherKey savedKey = voucher::VoucherToOpen;
    const voucher::ContactVoucherLinkRecord savedLink = voucher::ContactVoucherLink;
    auto putBack = [&] {
        voucher::VoucherToOpen = savedKey;
        voucher::ContactVoucherLink = savedLink;
    };
    const bool early = r.date.isValid() && (y < Y || at.period < P);
    const bool editable = CanEditEntries(row);
    // Prepares the request for a new voucher. False means the entry may not be edited or the user
    // declined; the caller then puts the globals back and opens nothing.
    auto requestNew = [&] {
        if (!editable)
            return false;
        if (early && !common::AskYesNo(u("兑现日期小于当前会计期间，是否继续生成凭证？"), 1))
            return false;
        voucher::VoucherToOpen = {};
        voucher::VoucherToOpen.mode = voucher::VoucherMode::New;
        FillEntryVoucherLink(m_db, r, account, voucher::ContactVoucherLink);
        return true;
    };
    if (r.num < 1) {
        if (!requestNew()) {
            putBack();
            return;
        }
    } else if (recorded) {
        // An entry that may not be edited still opens its voucher, but for viewing only.
        voucher::VoucherToOpen.mode = editable ? voucher::VoucherMode::Edit : voucher::VoucherMode::View;
        voucher::VoucherToOpen.FPeriod = r.period;
        voucher::VoucherToOpen.FGroup = r.group;
        voucher::VoucherToOpen.FNum = r.num;
        // Emptied first, so that no number left from an earlier link can be taken below for a
        // result of this showing.
        voucher::ContactVoucherLink = {};
        voucher::ContactVoucherLink.state = 2;
    } else if (!requestNew()) {
        putBack();
        return;
    }
    try {
        voucher::ShowVoucher();
        // This is a reference to the global, not a copy, so the result must be read before putBack
        // overwrites it.
        const auto& link = voucher::ContactVoucherLink;
        if (link.FNum > 0) {
            // The voucher's fiscal year, that of the period it was saved in.
            const int year = link.FPeriod > 0 ? FiscalYearOfPeriod(m_db, link.FPeriod) : Y;
            vsP->setText(row, EntryCol::Num, QString::number(link.FNum));
            vsP->setText(row, EntryCol::Period, QString::number(link.FPeriod));
            vsP->setText(row, EntryCol::Group, link.FGroup);
            vsP->setText(row, EntryCol::Year, QString::number(year));
            const QString text = EntryVoucherText(year, link.FPeriod, link.FGroup, link.FNum);
            // The text is built from year, period, group and number, so an equal text means the
            // entry still points to the same voucher. Nothing is then marked changed or saved.
            if (text != vsP->text(row, EntryCol::VchText)) {
                vsP->setText(row, EntryCol::VchText, text);
                m_changed = true;
                // The link is stored at once instead of waiting for the next save; otherwise
                // leaving without saving would lose the entry's tie to its voucher.
                if (CanEditEntries(row))
                    storeVoucherLink(row);
            }
        }
    } catch (const std::bad_alloc&) {
        common::ReportError(u("内存不够！"));
    }
    putBack();
    db::WriteLog(m_db, QStringLiteral("F001009"), db::LogState::Succeeded);
}

// Shows the recorded voucher for viewing only, whatever the state of the entry. Unlike
// MakeEntryVoucher it never starts a new one: a missing voucher only gives a message.
void dlgEditContact::ViewEntryVoucher() {
    const EntryRowValues r = entryRow(vsP->activeRow());
    if (r.num <= 0)
        return;
    if (!VoucherExists(m_db, r.period, r.group, r.num)) {
        common::ShowInfo(EntryVoucherMissingText(r.period, r.group, r.num));
        return;
    }
    if (!admin::HasAccess(0, 1, 8, true))
        return;
    if (!mayOpenRecordedVoucher(r))
        return;
    db::WriteLog(m_db, QStringLiteral("F001009"), db::LogState::Started);
    const voucher::VoucherKey savedKey = voucher::VoucherToOpen;
    const voucher::ContactVoucherLinkRecord savedLink = voucher::ContactVoucherLink;
    // The same exchange through globals as in MakeEntryVoucher, but no result is read back, so
    // they are restored right after the window closes.
    voucher::VoucherToOpen = {voucher::VoucherMode::View, r.period, r.group, r.num};
    voucher::ContactVoucherLink = {};
    voucher::ContactVoucherLink.state = 2;
    voucher::ShowVoucher();
    voucher::VoucherToOpen = savedKey;
    voucher::ContactVoucherLink = savedLink;
    db::WriteLog(m_db, QStringLiteral("F001009"), db::LogState::Succeeded);
}

// ---------------------------------------------------------------------------
// Printing

void dlgEditContact::refreshNoteTool() {
    // The answer with true decides whether the tool can be used, the answer with false whether it
    // is ticked. The latter is also the test by which printing picks the registered form.
    const bool found = common::PrepareNotePrint(m_db, GetNoteType(), true);
    m_bar->setEnabled(kToolBand, QStringLiteral("btnNote"), found);
    m_bar->setChecked(kToolBand, QStringLiteral("btnNote"), common::PrepareNotePrint(m_db, GetNoteType(), false));
}

bool dlgEditContact::PrintContractDocument(int printAction) {
    // An amount still being typed in a cell prints with the others.
    if (!moveFocusToSink())
        return false;
    // A new contract must pass the header check before it prints; one opened in another mode
    // prints without it.
    if (header.mode == ContractMode::New && !CheckHeader())
        return false;
    storeAllHeaderBoxes();
    // The contract as shown: the entries of the grid, and the balance a
    // save of them would store (the one last saved went with other entries).
    std::vector<ContractLine> shown;
    // Collecting goes into copies, so printing leaves the window's header and entries untouched.
    ContractHeader h = header;
    CollectEntries(entryRows(), m_initClosed, false, prefInt(m_db, 5), h, shown);
    h.balance = ContractBalanceOfEntries(m_db, h.FTotal, shown);
    ClearCurrentError();
    // A contract without entries still prints one entry's worth of form: 0 entries give a count of
    // 1, 3 give 3.
    const int count = std::max(1, int(shown.size()));
    note::NotePrinter& notes = *m_notes;
    // h and shown are captured by value because the printer keeps this handler after the method
    // has returned; references to the locals would then dangle.
    notes.onFieldValue = [this, h, shown](const QString& name, int record, int entry, QString& value) {
        if (name.trimmed().isEmpty())
            return;
        // Cleared first, so a field name neither source fills prints empty instead of showing an
        // old value. Standard fields are tried before those of the contract.
        value.clear();
        if (common::FillStandardNoteField(m_db, *m_notes, name, record, entry, value))
            return;
        // The printer counts entries from 1 and the list from 0, so entry 1 reads shown[0].
        ContractPrintField(m_db, name, entry - 1, h, shown, value);
    };
    notes.onFormatValue = [](const QString& name, double number, const QString& format, QString& value) {
        common::FormatNoteValue(name, number, format, value);
    };
    // With a registered form in use the page set-up is left to BeginNotePrint. Otherwise the
    // layout ht.ndf from the data folder is loaded, and offsets and counts are set here by hand.
    if (common::PrepareNotePrint(m_db, GetNoteType(), false)) {
        m_useRegistered = true;
        notes.onBeforePrint = [this, count](bool flag, bool& cancel) {
            common::BeginNotePrint(m_db, *m_notes, flag, cancel, count, 2);
        };
        return common::RunNoteAction(m_db, notes, printAction);
    }
    m_useRegistered = false;
    const QString file = DataFolder() + QStringLiteral("ht.ndf");
    if (!QFileInfo::exists(file)) {
        common::ShowInfo(u("套打文件: ") + file + u(" 不存在，请重新设置！"));
        return false;
    }
    if (!notes.loadLayout(file)) {
        common::ReportError(u("加载套打文件出错，请与您的软件销售商联系！"));
        return false;
    }
    notes.setLeftOffset(0);
    notes.setTopOffset(0);
    notes.setRecordCount(1);
    notes.setEntryCount(1, count);
    // Replaces the handler an earlier print on the registered form may have left in the same
    // printer, which would otherwise run BeginNotePrint for this layout too.
    notes.onBeforePrint = [](bool, bool&) {};
    notes.onFailure = [](const QString& message) { common::ReportError(message); };
    return notes.runAction(common::NoteActionCode(printAction));
}

// ---------------------------------------------------------------------------
// Tools

void dlgEditContact::runTool(const QString& name) {
    // A disabled tool does nothing, even when called by name from a menu. btnCash and btnNote are
    // let through regardless of their enabled state.
    if (!m_bar->isEnabled(kToolBand, name) && name != QLatin1String("btnCash") && name != QLatin1String("btnNote"))
        return;
    if (name == QLatin1String("btnNew")) newCommand();
    else if (name == QLatin1String("btnSave")) SaveDocument();
    else if (name == QLatin1String("btnRestore")) restoreCommand();
    else if (name == QLatin1String("btnCheck")) checkCommand(false);
    else if (name == QLatin1String("btnTreasurer")) checkCommand(true);
    else if (name == QLatin1String("btnExitCT")) closeContractCommand();
    else if (name == QLatin1String("btnNote")) {
        // The new state is the opposite of the mark shown. It is stored as the setting for this
        // form type, so the next print already follows it.
        const bool on = !m_bar->isChecked(kToolBand, name);
        common::SetNoteTypeInUse(m_db, GetNoteType(), on);
        m_bar->setChecked(kToolBand, name, on);
    } else if (name == QLatin1String("btnPrint")) PrintContractDocument(common::PrintActionButtonPrint);
    else if (name == QLatin1String("btnPrintView")) PrintContractDocument(common::PrintActionPreview);
    else if (name == QLatin1String("btnPrintSetup")) {
        // Set-up makes the same choice of form as printing, so the user adjusts the layout that
        // will be printed.
        if (common::PrepareNotePrint(m_db, GetNoteType(), false))
            common::RunNoteAction(m_db, *m_notes, common::PrintActionSetup);
        else if (m_notes->loadLayout(DataFolder() + QStringLiteral("ht.ndf")))
            m_notes->runAction(note::NoteAction::Setup);
        else
            common::ShowInfo(u("套打文件: ") + DataFolder() + QStringLiteral("ht.ndf") + u(" 不存在，请重新设置！"));
    } else if (name == QLatin1String("btnExit")) close();
    else if (name == QLatin1String("btnCreateVch")) MakeEntryVoucher();
    else if (name == QLatin1String("btnCash")) btnCash_Click(); else if (name == QLatin1String("btnDeleteEnt")) DeleteEntry();
    else if (name == QLatin1String("btnLookVch")) ViewEntryVoucher();
    else if (name == QLatin1String("btnFirsted")) NavigateContract(0);
    else if (name == QLatin1String("btnPrve")) NavigateContract(1);
    else if (name == QLatin1String("btnNext")) NavigateContract(2);
    else if (name == QLatin1String("btnLast")) NavigateContract(3);
    else if (name == QLatin1String("btnF7")) f7Command(QApplication::focusWidget());
    else if (name == QLatin1String("Calculator")) common::ShowCalculator();
}

// ---------------------------------------------------------------------------
// Opening

void ShowContractDocumentWindow(bool atEntries) {
    // Without a current database there is no contract to show, and the call ends silently.
    Db* db = db::CurrentDb();
    if (!db)
        return;
    dlgEditContact dlg(*db, QApplication::activeWindow());
    // btnCash_Click toggles, so it is called once, on the fresh window. It comes before the load,
    // which then finds the wanted page already in front.
    if (atEntries)
        dlg.btnCash_Click();
    dlg.btnLoadTrigger_Click(true);
    // exec() returns only when the window is closed, so the dialog can live on the stack.
    dlg.exec();
}

}  // namespace qb::contacts
