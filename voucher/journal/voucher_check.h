#pragma once
// The voucher check tool "凭证检查": examines the stored vouchers of the
// current period again and writes a plain-text report (lines ended by
// CR LF) of what it finds wrong: broken group rules and counter-account
// restrictions, unbalanced vouchers, accounts that are not detail accounts,
// items that do not fit their account, vouchers without a checker, gaps in
// the numbering, and the totals.  Void vouchers are never examined, but they
// hold their number, so they close a gap.  Nothing is written to the set.

#include "platform/result.h"

#include <QDate>
#include <QString>

namespace qb {
class Db;
}

namespace qb::voucher {

inline constexpr char kNothingToCheckText[] = "没有需要检查的记账凭证。";

struct VoucherCheckFilter {
    QDate start;
    QDate end;
    QString group;        // empty: "全部"
    int startNumber = 0;  // with a group; both 0: every number
    int endNumber = 0;
    QString preparer;     // blank: any preparer
    bool includePosted = false;
};

// The report of the vouchers of the current period (GLPref FCurrPeriod) that
// the filter names.  Every value is bound, so a quote in the preparer's name
// is only a name.  An error when the vouchers cannot be read.
Result<QString> RunVoucherCheck(Db& db, const VoucherCheckFilter& filter);

// The line break positions of a report, as the grid indexes its rows: the
// report split at every CR LF (the text after the last CR LF, when any, is
// dropped, as every line ends with one).
QStringList ReportLines(const QString& report);

}  // namespace qb::voucher
