#pragma once
// How the voucher rules report: shown at once, or collected for a caller
// that puts the text into its own report (posting, the voucher check tool).

#include <QString>

namespace qb::voucher {

// The message of the last rule check run in collect mode.
extern QString PendingMessage;

// Set by the caller for the voucher at hand: true when the account of its
// first entry belongs to the off-balance group 600.  Off-balance vouchers
// need no debit and credit side.
extern bool OffBalanceVoucher;

// With collect false: ShowInfo (beep, "信息提示").  Otherwise the text goes
// into PendingMessage, after a CR LF when it already holds one.
void ReportRuleMessage(const QString& text, bool collect);

}  // namespace qb::voucher
