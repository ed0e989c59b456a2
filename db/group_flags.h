#pragma once
// Control flags of a group application template.  A set that belongs to a
// group may receive the parent organisation's template, whose yes/no flags
// (table Q_Control, one row) restrict what the local users may do.  Flags 1
// to 7 act only while flag 8 (the template is in use) is true: callers test
// both.  A set without the table reads every flag as false.

namespace qb {
class Db;
}

namespace qb::db {

enum ControlFlag : int {
    kFlagCheckBeforePost = 1,       // CheckBeforePost
    kFlagForbidUnpost = 2,          // IsForbidUNpost
    kFlagForbidUnsettle = 3,        // IsForbidUnSettle
    kFlagExplanationEachEntry = 4,  // ExplanationEachEntry
    kFlagVoucherSettleType = 5,     // VoucherSettleType
    kFlagClosePnl = 6,              // ClosePnl
    kFlagStopAllCheck = 7,          // StopAllCheck
    kFlagUseModel = 8,              // FIsUseModel
};

// The flag of that index in the last row of Q_Control.  False for an index
// outside 1..8, a missing table, column or row, a null value and any error.
bool GetControlFlag(Db& db, int index);
// The same on the open account set (false while none is open).
bool GetControlFlag(int index);

// A restriction of the template that applies now: the flag and the
// template-in-use flag are both set.
bool GroupControlApplies(Db& db, int index);

}  // namespace qb::db
