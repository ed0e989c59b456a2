#pragma once
// The limits of the decision-support tables, which come from outside the
// program and are only read here: account ranges (DSAcctWarning), item
// ranges (DSClsWarning) and approved budgets (DSAcctForecast with
// DSScheme).  A limit of 0 is no limit; a value equal to its limit passes.
// A missing table leaves its check without lines; a table or figure that
// cannot be read is an error, never taken for a missing row or a zero.
//
// At a voucher's save (while AccountAlertOn) every limit row the voucher's
// entries reach is tested once, with the stored figures of the voucher's
// period, the period's unposted vouchers (an edited voucher's own saved rows
// left out) and the voucher's entries on that row together (VAcctAlert).  On demand every unposted voucher of the
// current period is walked in date order and each limit is named once, at
// the first voucher where the running figure lies beyond it (CheckAcctCls).
// Figures of a foreign-currency row are amounts of that currency.

#include "platform/qt_fwd.h"
#include "platform/result.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::reports {

// Save-time checks: each appends its lines (ending in CR LF) to the text
// and answers whether it appended any, or the first read that failed.
// `saved` is the voucher being saved (voucher::VoucherToOpen of the entry
// window): when it is an edit, its stored rows are no part of the unposted
// sums; without it every unposted row counts.
Result<bool> OverLimitation(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, QString& text,
                            const voucher::VoucherKey* saved = nullptr);
Result<bool> ObjOverLimitation(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, QString& text,
                               const voucher::VoucherKey* saved = nullptr);
Result<bool> AcctForecast(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, QString& text,
                          const voucher::VoucherKey* saved = nullptr);

// The three save-time checks of the voucher `saved`; with lines, `ask` (the
// entry window's Continue) decides.  True when the save may go on.  A
// failed read shows "账套错误！" and lets the save go on.
bool VAcctAlert(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, const voucher::VoucherKey& saved,
                const std::function<bool(QString&)>& ask);
// The same for a voucher not stored yet.
bool VAcctAlert(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries,
                const std::function<bool(QString&)>& ask);

// The unposted vouchers of the current period: each check replaces the
// text with its block (heading and lines) when it found lines, and
// answers whether it did, or the first read that failed.
Result<bool> CheckAcctOver(Db& db, QString& text);
Result<bool> CheckClsOver(Db& db, QString& text);
Result<bool> CheckAcctForecast(Db& db, QString& text);
// The three blocks joined, as frmCheckMsg shows them.
Result<QString> CheckUnpostedLimits(Db& db);

// The command "预警": the check and its window; "账套错误！" and no window
// when a read failed.
void CheckAcctCls(QWidget* parent = nullptr);

// The save-time hook of the entry window.
void InstallSaveWarningCheck();

}  // namespace qb::reports
