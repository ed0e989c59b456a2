#pragma once
// Small readers that the entry window's files (frmVoucher*.cpp and the
// entry cells) share: the set's switches and the blank and limit tests.

#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/money.h"
#include "platform/value.h"

#include <QString>

namespace qb::voucher::entry_window {

// The GLPref fields the window's files read.
constexpr int kPrefCurrPeriod = 6;
constexpr int kPrefGroupVch = 40;            // FGroupVch
constexpr int kPrefCheckVch = 41;            // fCheckVch: vouchers are checked before posting
constexpr int kPrefModifyVchNum = 47;        // fModifyVchNum
constexpr int kPrefCheckAcctInVoucher = 59;
constexpr int kPrefAddAfterSave = 61;        // FAddAfterSave
constexpr int kPrefChkSngEntryVch = 70;

// The largest amount a voucher holds: 9999999999999.99.
inline const Money kAmountLimit = Money::fromRaw(99999999999999900);

inline bool PrefOn(int index) { return db::GetPref(index).toBool(); }

inline bool OptionOn(const char* name) {
    const Value v = db::GetOption(QString::fromLatin1(name));
    return !v.isMissing() && v.toInt() != 0;
}

inline bool IsBlank(const QString& s) { return s.trimmed().isEmpty(); }

inline Money AbsMoney(Money m) { return m.isNegative() ? -m : m; }

}  // namespace qb::voucher::entry_window
