#pragma once
// Voucher numbers (per period and voucher group, from 1) and serial numbers
// (across the account set).
//
// GLVchMaxNum holds the last number given out per period and group;
// GLVchSerialNum the last serial number.  Every read-and-write of a counter
// is one WriteTransaction (BEGIN IMMEDIATE, retried for a bounded time while
// another workstation writes; a savepoint inside a caller's transaction), so
// two workstations never read the same counter value to write it.
//
// Nothing here shows a message or answers a default after a failure: every
// failure comes back as the Result's error, so the functions run inside a
// caller's transaction (the voucher writer, a period-end run) and the caller
// decides what the user is told after its rollback.
//
// Numbers are read through the voucher key index (FPeriod, FGroup, FNum,
// FEntryID): the counter row, the lowest and highest stored number and, for
// the first-gap rule only, the count of stored numbers and a walk that stops
// at the first gap.  No stored number is read into the program.

#include "platform/result.h"
#include "platform/sql/db.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb::voucher {

// Numbers are 16-bit: the highest one a voucher can carry.
inline constexpr int kHighestVoucherNumber = 32767;

// What numbering knows of one period and group.
struct NumberState {
    std::optional<int> counter;  // GLVchMaxNum.FNum; nullopt without a row
    int count = 0;               // distinct stored numbers
    int lowest = 0;              // lowest stored number, 0 for none
    int highest = 0;             // highest stored number, 0 for none
    // The number where the walk up from 1 over the stored numbers first
    // misses (1 when the lowest is not 1); 0 when the stored numbers run
    // 1, 2, ... to the highest without a gap.
    int firstGap = 0;
    bool operator==(const NumberState&) const = default;
};
// The state as the stored numbers give it (a slow oracle and the summary of
// a list the caller holds): `stored` in any order, repeats allowed.
NumberState SummarizeNumbers(std::optional<int> counter, std::vector<int> stored);
// The state of a period and group from the set.  Without autoNum only the
// counter is read (the only thing the choice then needs).
Result<NumberState> ReadNumberState(Db& db, int period, const QString& group, bool autoNum = true);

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

// The lowest number from `from` up that no voucher of the period and group
// carries: a walk along the key index that stops at the first miss.
Result<int> FirstFreeVoucherNumber(Db& db, int period, const QString& group, int from);

// Highest stored number + 1 (1 when none); with reserve the counter row is
// set to it (added when missing).
Result<int> NextVoucherNumber(Db& db, int period, const QString& group, bool reserve);
// The number proposed for a new voucher, at least 1; writes nothing.  Both
// this and NextFreeVoucherNumber go on past a number a stored voucher
// already carries (a counter that fell behind), to the first free one.
Result<int> ProposeVoucherNumber(Db& db, int period, const QString& group);
// The next free number, at least 1; writes nothing.
Result<int> NextFreeVoucherNumber(Db& db, int period, const QString& group);
// Sets the counter row to the number, adding it when missing.
Result<void> StoreVoucherMaxNumber(Db& db, int period, const QString& group, int number);
// Sets the counters of the period to the highest stored number of each
// group that has vouchers in it; groups without any lose their row.
Result<void> RebuildVoucherCounters(Db& db, int period);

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
// Gives a reserved serial back when it was never used: the counter goes
// back by one while it still stands at that serial (nobody has reserved
// one since) and no voucher carries it.  Otherwise nothing changes.
Result<void> ReleaseSerialNumber(Db& db, std::int32_t serial);

// The counters' reads and writes through statements prepared once, for a
// run that numbers many vouchers inside its transaction (the voucher
// writer); the functions above run the same statements.  Every call must
// run inside a write transaction.
class NumberingStatements {
public:
    explicit NumberingStatements(Db& db) : m_db(db) {}
    // The next serial number, stored as the last one handed out.
    Result<std::int32_t> reserveSerial();
    // Sets the counter row to the number (added when missing).
    Result<void> storeCounter(int period, const QString& group, int number);
    // Raises the counter row to the number, never lowers it (added when missing).
    Result<void> raiseCounter(int period, const QString& group, int number);
    // A voucher with entry 0 holds the key.
    Result<bool> keyTaken(int period, const QString& group, int number);

private:
    Result<Query*> statement(std::optional<Query>& slot, const char* sql);
    // Runs the counter write `sql` with (period, group, number).
    Result<void> writeCounter(std::optional<Query>& slot, const char* sql, int period, const QString& group,
                              int number);

    Db& m_db;
    std::optional<Query> m_serial, m_highestSerial, m_raiseSerial, m_insertSerial, m_store, m_raise, m_taken;
};

// The serial number a stored voucher carries on its entry-0 row; a blank
// one reads as 1.  What a window shows and keeps when it opens a stored
// voucher (an edit saves it again under the same serial).  Fails when the
// voucher has no entry 0 or the row cannot be read.
Result<std::int32_t> StoredSerialNumber(Db& db, int period, const QString& group, int number);

// Sorting vouchers by preparer has no effect; callers may invoke it freely.
inline void SortVouchersByPreparer(const QString&) {}

}  // namespace qb::voucher
