#pragma once
// The GLPref switches the voucher store reads, read in one query from the set
// it works on.  A switch the file lacks (an older set) reads as off; a Null
// FVchNeedDecimal reads as on.

#include "platform/result.h"

#include <QDate>
#include <QString>

namespace qb {
class Db;
}

namespace qb::voucher {

struct VoucherSettings {
    int currentYear = 0;          // FCurrYear
    int currentPeriod = 0;        // FCurrPeriod
    QString baseCurrency;         // FBaseCy
    bool groupVch = false;        // FGroupVch: vouchers need a voucher group
    bool modifyVchNum = false;    // fModifyVchNum: users type voucher numbers
    bool symmetry = false;        // FSymmetry: a debit and a credit side
    bool checkAcctInVoucher = false;  // FCheckAcctInVoucher
    bool checkAcctInPosting = false;  // FCheckAcctInPosting
    bool autoNum = false;         // FAutoNum: numbering fills the first gap
    bool vchNeedDecimal = true;   // FVchNeedDecimal: amounts keep decimals
};

// Fails when the parameter row cannot be read (what a run inside a
// transaction passes up); a set without a parameter row reads as defaults.
Result<VoucherSettings> LoadVoucherSettings(Db& db);
// The same, with the defaults after a failure (for windows and reports).
VoucherSettings ReadVoucherSettings(Db& db);

// The refusal of a voucher dated in a period before the current one (an
// earlier fiscal year's when `period` is 0 or below): no voucher is
// entered into a closed period.
QString ClosedPeriodText(const QDate& date, int period);

}  // namespace qb::voucher
