#pragma once
// Voucher numbers (per period and voucher group, from 1) and serial numbers
// (across the account set).
//
// GLVchMaxNum holds the last number given out per period and group;
// GLVchSerialNum the last serial number.  Every read-and-write of a counter
// is one WriteTransaction (BEGIN IMMEDIATE, retried for a bounded time while
// another workstation writes), so two workstations never read the same
// counter value to write it.

#include "platform/result.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// What numbering knows of one period and group.
struct NumberState {
    std::optional<int> counter;  // GLVchMaxNum.FNum; nullopt without a row
    std::vector<int> stored;     // distinct stored numbers, ascending
    int highest = 0;             // highest stored number, 0 for none
};
Result<NumberState> ReadNumberState(Db& db, int period, const QString& group);

// Who asks: the three differ where the first-gap rule finds no gap.
enum class NumberUse { Propose, NextFree, Save };
struct NumberChoice {
    int number = 1;
    bool gapFilled = false;  // a gap was filled: the counter stays
};
// Without a counter row 1; without autoNum the counter + 1; with it the first
// gap in the stored numbers, else (Propose, NextFree) the highest stored + 1
// or (Save) the counter + 1; when there are at least as many stored numbers
// as the counter, no gap can exist (Propose: highest + 1, others counter +
// 1).  Never below 1.
NumberChoice ChooseVoucherNumber(const NumberState& state, bool autoNum, NumberUse use);

// Highest stored number + 1 (1 when none); with reserve the counter row is
// set to it (added when missing).  0 after an error, which is reported
// ("在计算最大凭证号过程中发生了错误。").
int NextVoucherNumber(Db& db, int period, const QString& group, bool reserve);
// The number proposed for a new voucher, at least 1; writes nothing.
Result<int> ProposeVoucherNumber(Db& db, int period, const QString& group);
// The next free number, at least 1; writes nothing.  1 after an error.
int NextFreeVoucherNumber(Db& db, int period, const QString& group);
// Sets the counter row to the number, adding it when missing.
Result<void> StoreVoucherMaxNumber(Db& db, int period, const QString& group, int number);

// The last serial number + 1, without writing it.  When the counter table is
// empty the number follows the stored vouchers (highest FSerialNum + 1, or
// 1) and that number is written as the counter.
Result<std::int32_t> NextSerialNumber(Db& db);
// Stores the serial as the last one handed out (adding the row when the
// table is empty).  The counter never goes down: a workstation that stores
// an older number after another stored a newer one leaves the newer.
Result<void> WriteSerialCounter(Db& db, std::int32_t serial);
// NextSerialNumber and WriteSerialCounter as one reservation in one
// transaction: two workstations never get the same serial.  What producers
// of new vouchers call.
Result<std::int32_t> ReserveSerialNumber(Db& db);

// The serial number a stored voucher carries on its entry-0 row; a blank
// one reads as 1.  What a window shows and keeps when it opens a stored
// voucher (an edit saves it again under the same serial).  Fails when the
// voucher has no entry 0 or the row cannot be read.
Result<std::int32_t> StoredSerialNumber(Db& db, int period, const QString& group, int number);

// Sorting vouchers by preparer has no effect; callers may invoke it freely.
inline void SortVouchersByPreparer(const QString&) {}

}  // namespace qb::voucher
