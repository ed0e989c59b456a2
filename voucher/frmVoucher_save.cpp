// Saving and checking the voucher of the entry window: the whole-voucher
// check, the save with its questions, the check mark and the entry check.

#include "voucher/frmVoucher.h"

#include "admin/admin_globals.h"
#include "admin/key_lock.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/group_flags.h"
#include "db/lookups.h"
#include "platform/entry_form/amount_box.h"
#include "platform/entry_form/date_box.h"
#include "platform/entry_form/integer_box.h"
#include "platform/sql/db.h"
#include "voucher/account_alert.h"
#include "voucher/entry_check.h"
#include "voucher/entry_hooks.h"
#include "voucher/frmAcctLimitMsg.h"
#include "voucher/frmVoucher_support.h"
#include "voucher/rules/counter_accounts.h"
#include "voucher/rules/group_rules.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_numbering.h"
#include "voucher/store/voucher_store.h"
#include "voucher/voucher_groups.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qb::voucher {

namespace {

using namespace entry_window;

constexpr int kRightNewVoucher = 4;
constexpr int kFlagUseModel = 8;
// CheckVoucherInWindow asks for FExp on each entry only when this flag and kFlagUseModel are both
// on.
constexpr int kFlagExpEach = 4;

}  // namespace

// ---------------------------------------------------------------------------
// Saving

bool frmVoucher::SaveVoucherFromWindow() {
    // Without the right to edit there is nothing to save, and that counts as success. A caller
    // must not read true as proof that something was stored.
    if (!MayUserEditVoucher())
        return true;
    // A new voucher is stored only for a user who may add vouchers, whatever
    // road opened the window.
    if (mode() == VoucherMode::New && !IsFAHandOver() && !admin::HasAccess(0, 1, kRightNewVoucher, true))
        return false;
    // The date box may hold a date that VchHeader does not have yet, so the box is asked first and
    // the header only when the box has no valid date. With current period 6, a date in period 5
    // brings up the question, and answering No leaves before the date is committed.
    const QDate boxDate = txtDate->date().isValid() ? txtDate->date() : VchHeader.FDate.toDate();
    if (db::PeriodOfDate(m_db, boxDate) < int(db::GetPref(kPrefCurrPeriod).toInt()) &&
        !common::AskYesNo(QStringLiteral("凭证日期所处的期间小于当前期间，是否继续?"), 0)) {
        focusOn(txtDate);
        return false;
    }
    if (!commitDateBox())
        return false;
    // A save can be started while a header box still holds typed text. Boxes marked M are
    // committed now, so the checks and the store below work on the header as it is shown; one
    // refusal ends the save.
    for (QWidget* box : std::initializer_list<QWidget*>{lstVchGroup, txtVchNum, txtAttachment, txtSerialNum})
        if (box->property("editMark").toString() == QLatin1String("M") && !commitHeaderBox(box))
            return false;
    // This also commits the entry being edited, so it has to come before the steps that read
    // VchEntries.
    if (!CheckVoucherInWindow())
        return false;
    // The hook is optional: with none installed or AccountAlertOn off, the save goes on; otherwise
    // a false answer stops it.
    if (const auto& alert = EntryHooks().accountAlert; alert && AccountAlertOn && !alert(*this))
        return false;
    if (!CheckEntryAccountCharacters(VchEntries))
        return false;
    if (IsFAHandOver()) {
        // In a hand-over nothing is written to the database here; the voucher goes into the shared
        // variables. handBack is set last because copying the header would overwrite it.
        SharedVoucherHeader = VchHeader;
        SharedVoucherEntries = VchEntries;
        SharedVoucherHeader.handBack = -1;
    } else {
        // VoucherToOpen names the voucher as it was opened and VchHeader holds the key it shall
        // have now, which may differ after an edit.
        const int result = SaveVoucher(m_db, VoucherToOpen, VchHeader, VchEntries, true);
        if (result == SaveResult::KeyTaken) {
            // The text is put together before RenumberVoucher changes FNum, so the message can
            // name both numbers, for example 12 as taken and 13 as the new one.
            const QString text = QStringLiteral("凭证号") + QString::number(VchHeader.FNum) +
                                 QStringLiteral("重复，凭证保存不成功。");
            txtVchNum->setProperty("editMark", QString());
            RenumberVoucher();
            commitNumberBox();
            common::ShowInfo(text + QStringLiteral("系统重新编号为") + QString::number(VchHeader.FNum) +
                             QStringLiteral("。"));
            focusOn(txtVchNum);
            // The save is not repeated under the new number; the user sees it in the box and has
            // to save again.
            return false;
        }
        if (result != SaveResult::Saved)
            return false;
        // In this state the link is given the key of the voucher just stored, and further down the
        // window stays on that voucher even if kPrefAddAfterSave is on.
        if (ContactVoucherLink.state == 2) {
            ContactVoucherLink.FGroup = VchHeader.FGroup;
            ContactVoucherLink.FNum = VchHeader.FNum;
            ContactVoucherLink.FPeriod = VchHeader.FPeriod;
            ContactVoucherLink.FDate = VchHeader.FDate.toDate();
        }
        // With kPrefCheckVch on, GL_AutoPost has no effect at this point and the saved voucher is
        // not posted.
        if (!PrefOn(kPrefCheckVch) && OptionOn("GL_AutoPost")) {
            if (const auto& posting = EntryHooks().posting)
                posting(m_db);
        }
        if (txtDate->isEnabled())
            focusOn(txtDate);
        JournalStale = true;
    }
    // Every failed step above has returned already, so the window keeps its changed state until
    // the voucher is stored or handed over.
    m_modified = false;
    if (mode() == VoucherMode::New) {
        if (!PrefOn(kPrefAddAfterSave) || ContactVoucherLink.state == 2) {
            // The window turns to the voucher it has just stored. Left in New mode, the next save
            // would treat the same voucher as another new one.
            VoucherToOpen.mode = VoucherMode::Edit;
            VoucherToOpen.FPeriod = VchHeader.FPeriod;
            VoucherToOpen.FGroup = VchHeader.FGroup;
            VoucherToOpen.FNum = VchHeader.FNum;
            LoadVoucher(m_db, VchHeader, VchEntries);
        } else {
            StartNewVoucher(VchHeader.FGroup, VchHeader.FDate.toDate());
            ApplyKeptTemplate();
        }
    } else if (mode() == VoucherMode::Edit && !IsFAHandOver()) {
        // An edited date, group or number moves the voucher to another key. Without this, the next
        // save and CheckVoucherToggle would look for it under the old one.
        VoucherToOpen.FPeriod = db::PeriodOfDate(m_db, VchHeader.FDate.toDate());
        VoucherToOpen.FGroup = VchHeader.FGroup;
        VoucherToOpen.FNum = VchHeader.FNum;
    }
    // Editing starts over at the first entry, or at a blank one if there are none. Both marks go
    // to 0 because CheckVoucherInWindow refuses while checkCode is set and commits again while
    // changed is set.
    CurRow = 0;
    CurEntry = VchEntries.empty() ? BlankVoucherEntry : VchEntries[0];
    CurEntry.changed = 0;
    CurEntry.checkCode = 0;
    NewEntryPending = false;
    // A warning answered with No is remembered only up to the save; after that the same figure is
    // asked about again.
    DeclinedWarningText.clear();
    DeclinedWarningEntry = -1;
    ApplyReadOnlyCells();
    ShowVoucherInWindow(true);
    return true;
}

// Answers whether the voucher may be stored. It first brings the entry being edited to rest, then
// checks each entry, the totals, the voucher as a whole and finally the account and group rules.
// It writes nothing to the database, so printing uses it too.
bool frmVoucher::CheckVoucherInWindow() {
    if (!IsVoucherEditable())
        return true;
    // The cell being edited runs its own check when it loses the focus.
    if (!focusOn(btnUndo))
        return false;
    // A control that refuses its text may take the focus back by a queued call, as
    // acceptSettlementCode does. Those calls run here, and if the focus has then left btnUndo, the
    // check fails. In an inactive window the focus says nothing, so it is not held against the
    // voucher.
    QApplication::processEvents();
    if (QApplication::focusWidget() != btnUndo && isActiveWindow())
        return false;
    if (CurEntry.checkCode != 0)
        return false;
    if (CurEntry.changed != 0)
        CommitCurrentEntry(nullptr, CurRow, true);
    // Asked a second time because the commit can itself leave a check code on the entry.
    if (CurEntry.checkCode != 0)
        return false;
    focusOn(txtDate);
    txtDate->selectAll();

    // With GL_VchNoExpNoSave on, the group type decides which entry must have FExp: the first
    // credit for type 0 (code 34), the first debit for type 1 (code 35), the first entry for types
    // above 1 (code 25).
    const int groupType = GetVoucherGroupType(m_db, VchHeader.FGroup);
    const bool noExpNoSave = OptionOn("GL_VchNoExpNoSave");
    const bool expEach = db::GetControlFlag(m_db, kFlagExpEach) && db::GetControlFlag(m_db, kFlagUseModel);
    Money debit, credit;
    int debits = 0, credits = 0;
    int code = 0;
    int at = -1;
    bool firstCreditSeen = false, firstDebitSeen = false;
    QString message;
    // The walk ends at the first entry with a fault, so debit, credit and the two counts then
    // cover only the entries up to that one.
    for (int i = 0; i < int(VchEntries.size()) && code == 0; ++i) {
        VoucherEntry& e = VchEntries[i];
        if (expEach && IsBlank(e.FExp)) {
            code = 39;
        } else if (groupType > 1 && noExpNoSave && i == 0 && IsBlank(e.FExp)) {
            code = 25;
        } else {
            message.clear();
            RunEntryCheck(i, e, message, true);
            // Only positive codes are faults that stop the walk; entries with a negative code pass
            // here like those with 0.
            if (e.checkCode > 0) {
                code = e.checkCode;
            } else {
                // An entry with no debit counts as a credit, even if its credit is 0 as well.
                const bool isDebit = !e.FDebit.isZero();
                if (groupType == 0 && !isDebit && !firstCreditSeen) {
                    firstCreditSeen = true;
                    if (noExpNoSave && IsBlank(e.FExp))
                        code = 34;
                }
                if (groupType == 1 && isDebit && !firstDebitSeen) {
                    firstDebitSeen = true;
                    if (noExpNoSave && IsBlank(e.FExp))
                        code = 35;
                }
            }
        }
        (e.FDebit.isZero() ? credits : debits) += 1;
        debit += e.FDebit;
        credit += e.FCredit;
        // After the walk this is the entry at fault, or the last one if none was, or -1 for a
        // voucher without entries.
        at = i;
        if (code > 0 && code != 25 && code != 34 && code != 35 && code != 39)
            break;
        if (code != 0)
            message.clear();
    }
    if (code > 0 && code != 25 && code != 34 && code != 35 && code != 39) {
        // the entry's own check stopped the walk; keep its prepared message
    } else {
        message.clear();
    }
    // The regional layout prints the one cash entry of a receipt or payment
    // voucher apart: such a voucher has one entry on that side.
    if (admin::RegionalVoucherPrint != 0 && ((groupType == 0 && debits > 1) || (groupType == 1 && credits > 1))) {
        code = groupType == 0 ? 32 : 33;
        message.clear();
    }
    // These tests run whatever was found before, so a total over the limit replaces an entry's own
    // code. The message is cleared because it belonged to that earlier fault.
    if (AbsMoney(debit) > kAmountLimit) {
        code = 20;
        message.clear();
    } else if (AbsMoney(credit) > kAmountLimit) {
        code = 21;
        message.clear();
    }
    // The voucher-wide tests run only when no fault was found, so the totals are complete here.
    // Debit 100 against credit 90 gives code 14, unless the voucher is off balance.
    if (code == 0) {
        if (VchEntries.size() > 1) {
            if (debit != credit && !OffBalanceVoucher)
                code = 14;
            else if (PrefOn(kPrefGroupVch) && IsBlank(VchHeader.FGroup))
                code = 17;
            else if (VchHeader.FNum < 1)
                code = 18;
            else
                code = CheckVoucherPeriodOpen(VchHeader.FDate.toDate(), false);
        } else if (VchEntries.empty()) {
            // A voucher without entries is never saved, whatever ChkSngEntryVch says.
            code = 15;
        } else if (PrefOn(kPrefChkSngEntryVch) && !OffBalanceVoucher) {
            code = 15;
        }
    }
    if (code == 0 && mode() == VoucherMode::New && !txtSerialNum->isBlank()) {
        auto dup = m_db.scalar(QStringLiteral("SELECT FSerialNum FROM GLVch WHERE FSerialNum = ?"),
                               {qint64(txtSerialNum->value())});
        // Finding no such serial number is the only good answer; a query that fails is treated
        // like a duplicate and stops the save.
        if (!dup || !dup->isMissing())
            code = 42;
    }
    if (code != 0) {
        // Faults of the voucher as a whole are reported with index -1 and a blank entry. The
        // others go to the entry where the walk ended, together with the text its check prepared.
        const bool voucherLevel = code == 14 || code == 15 || code == 16 || code == 17 || code == 18 || code == 42;
        VoucherEntry blank = BlankVoucherEntry;
        VoucherEntry& target = voucherLevel || at < 0 ? blank : VchEntries[at];
        if (voucherLevel || at < 0)
            ReportEntryError(code, -1, blank, nullptr);
        else
            ReportEntryError(code, at, target, &message);
        return false;
    }
    if (PrefOn(kPrefCheckAcctInVoucher) && !CheckCounterAccounts(m_db, VchHeader, VchEntries, false))
        return false;
    return CheckVoucherGroupRules(m_db, VchHeader, VchEntries, false);
}

void frmVoucher::CheckVoucherToggle() {
    const QString user = common::CurrentSession.userName;
    // Whoever prepared the voucher may not check it; blanks around the names do not count.
    if (lblPreparer->text().trimmed() == user.trimmed()) {
        common::ShowInfo(QStringLiteral("制单与审核不能是同一个人。"));
        return;
    }
    if (!admin::HasAccess(0, 1, 32, true))
        return;
    // The key comes from VoucherToOpen, not VchHeader, because the header may hold a date, group
    // or number that is typed but not yet saved.
    const int period = VoucherToOpen.FPeriod;
    const QString group = VoucherToOpen.FGroup;
    const int number = VoucherToOpen.FNum;
    // The stored voucher decides, read under the key lock inside the write:
    // one posted or removed meanwhile is left alone, and a posting another
    // workstation is running never sees the mark change under it.  Any
    // message comes after the lock and the file are free again.
    Value value;
    QString refusal;
    Result<void> written;
    {
        admin::KeyLockGuard lock(true);
        if (!lock)
            return;
        WriteTransaction tx(m_db);
        if (!tx.active()) {
            common::ReportError(tx.beginError().text);
            return;
        }
        bool found = false, posted = false, voided = false;
        QString storedChecker;
        if (auto q = m_db.prepare(QStringLiteral("SELECT FPosted, FDeleted, FChecker FROM GLVch "
                                                 "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = 0"))) {
            q->bind(1, period).bind(2, group).bind(3, number);
            if (auto more = q->next(); more && *more) {
                found = true;
                posted = q->getBool(0);
                voided = q->getBool(1);
                storedChecker = q->getText(2);
            }
        }
        if (!found || voided)
            refusal = QStringLiteral("该凭证已被删除或作废，不能审核。");
        else if (posted)
            refusal = QStringLiteral("该凭证已经过账，不能审核或反审核。");
        else if (!IsBlank(storedChecker) && OptionOn("GL_OnlyUnCheckMySelfVch") &&
                 storedChecker.trimmed() != user.trimmed())
            refusal = QStringLiteral("反审核人必须与审核人相同。");
        if (refusal.isEmpty()) {
            // One command serves both ways: a voucher without a checker gets the current user, one
            // that has a checker gets null.
            value = IsBlank(storedChecker) ? Value(user) : Value::null();
            // The read above looked at entry 0 alone; this has no FEntryID condition, so the mark
            // changes on all rows of the voucher together.
            auto r = m_db.exec(
                QStringLiteral("UPDATE GLVch SET FChecker = ? WHERE FPeriod = ? AND FGroup = ? AND FNum = ?"),
                {value, period, group, number});
            written = r ? tx.commit() : Result<void>(r.error());
        }
    }
    if (!refusal.isEmpty()) {
        common::ShowInfo(refusal);
        return;
    }
    if (!written) {
        common::ReportError(written.error().text);
        return;
    }
    // The window follows only after the write has succeeded, so a refusal or an error leaves the
    // shown checker as it was.
    VchHeader.FChecker = value.isNull() ? QString() : user;
    lblChecker->setText(VchHeader.FChecker);
    JournalStale = true;
    SetToolStates();
}

// Tells whether another voucher of the period has an entry with this account and currency. Item
// class 0 and item * leave out their conditions. Despite the name, vouchers with a higher number
// count too.
bool frmVoucher::HasAcctVchBefore(int period, const QString& account, std::int32_t itemClass, const QString& item,
                                  const QString& currency, const QString& group, int number) {
    QString sql = QStringLiteral("SELECT 1 FROM GLVch WHERE FPeriod = ? AND FAcctID = ?");
    Params params{period, account};
    if (itemClass != 0) {
        sql += QStringLiteral(" AND FClsID = ?");
        params.push_back(itemClass);
    }
    if (item != QLatin1String("*")) {
        sql += QStringLiteral(" AND FObjID = ?");
        params.push_back(item);
    }
    // Only the voucher with both this group and this number is left out: for group A number 5,
    // vouchers A 6 and B 5 still count.
    sql += QStringLiteral(" AND FCyID = ? AND NOT (FGroup = ? AND FNum = ?) LIMIT 1");
    params.push_back(currency);
    params.push_back(group);
    params.push_back(number);
    auto r = m_db.scalar(sql, params);
    // A failed query answers true, the same as a voucher found.
    return !r || !r->isMissing();
}

// ---------------------------------------------------------------------------
// The entry check

EntryCheckContext frmVoucher::entryCheckContext() {
    // Built anew for each check, because the count and the totals are copies that age with the
    // next edit. The header, the entries and the off-balance flag go in by address, so the check
    // works on the window's own data.
    EntryCheckContext context;
    context.db = &m_db;
    context.entryCount = int(VchEntries.size());
    context.debitTotal = VchHeader.debitTotal;
    context.creditTotal = VchHeader.creditTotal;
    context.offBalanceVoucher = &OffBalanceVoucher;
    context.accountWarningsOn = m_entryWarningsOn;
    context.useDetailItems = m_useDetailItems;
    context.voucher = VoucherToOpen;
    context.header = &VchHeader;
    context.entries = &VchEntries;
    return context;
}

// Checks one entry and leaves the outcome in e.checkCode and the prepared text in message, which
// is overwritten even when there is none. For a warning already declined with the same text on the
// same entry, -9 becomes -2 and -7 becomes 0.
void frmVoucher::RunEntryCheck(int i, VoucherEntry& e, QString& message, bool withQuantity) {
    EntryCheckContext context = entryCheckContext();
    context.compareQuantity = withQuantity;
    const EntryCheckResult result = CheckEntry(context, i, e);
    message = result.preparedMessage;
    // An entry without a warning leaves the pending text alone, so a warning found earlier in the
    // walk over the voucher is still there at its end.
    if (!result.warningText.isEmpty())
        PendingWarningText = result.warningText;
    // The text names the account, the item and the figure: an unchanged
    // figure already answered No to is not asked about again.
    if ((e.checkCode == -7 || e.checkCode == -9) && i == DeclinedWarningEntry &&
        result.warningText == DeclinedWarningText)
        e.checkCode = e.checkCode == -9 ? -2 : 0;
}

}  // namespace qb::voucher

namespace qb::voucher {

// The warning checks ask through here whether the save goes on.
bool frmVoucher::Continue(QString& warningText) { return ContinueAfterAccountWarning(this, warningText); }

}  // namespace qb::voucher
