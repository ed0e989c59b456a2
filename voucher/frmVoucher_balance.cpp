// The entry window's 科目余额: the balance of the current entry's account in
// the current period, posted and unposted together.

#include "voucher/frmVoucher.h"

#include "common/messages.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/entry_form/date_box.h"
#include "voucher/entry_balance.h"
#include "voucher/entry_check.h"
#include "voucher/entry_hooks.h"

#include <QLineEdit>

namespace qb::voucher {

namespace {
constexpr int kPrefCurrPeriod = 6;
}

// Only a check of CurEntry itself, recognised by its address, replaces CurEntryMessage; a separate
// copy with the same contents leaves it alone.
int frmVoucher::CheckEntryForBalance(int i, VoucherEntry& entry) {
    EntryCheckContext context = entryCheckContext();
    context.accountPickerOpen = AccountPickerOpen;
    const EntryCheckResult result = voucher::CheckEntryForBalance(context, i, entry);
    if (&entry == &CurEntry)
        CurEntryMessage = result.preparedMessage;
    // A check without a warning keeps the earlier text instead of blanking it.
    if (!result.warningText.isEmpty())
        PendingWarningText = result.warningText;
    return result.code;
}

void frmVoucher::ShowEntryAccountBalance() {
    const auto& show = EntryHooks().accountBalance;
    if (!show)
        return;
    BalanceCheckRunning = true;
    // The destructor drops the flag on each of the returns below, and only after `show` has come
    // back.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{BalanceCheckRunning};

    const int period = int(db::GetPref(kPrefCurrPeriod).toInt());
    if (db::PeriodOfDate(m_db, txtDate->date()) != period) {
        common::ShowInfo(QStringLiteral("凭证日期所处的期间不是当前期间,只能查当前期间的科目余额"));
        return;
    }
    CheckEntryForBalance(CurRow, CurEntry);
    // ReportEntryError gives 0 once the user accepts the code, so an accepted warning goes on to
    // the balance and one that stands ends here.
    if (CurEntry.checkCode != 0 && ReportEntryError(CurEntry.checkCode, CurRow, CurEntry, &CurEntryMessage) != 0)
        return;
    auto view = BuildAccountBalanceView(m_db, CurEntry, period);
    if (!view) {
        // A DataError brings a text meant for the user; other errors get the general message.
        if (view.error().code == Error::DataError)
            common::ShowInfo(view.error().text);
        else
            common::ReportError(QStringLiteral("读取科目余额出错。"));
        return;
    }
    // The name is read from the grid cell, not looked up again.
    view->accountName = txtAcctName[std::size_t(RowOfEntry(CurRow, true))]->text();
    show(*view, this);
}

}  // namespace qb::voucher
