#pragma once
// Finding vouchers in the journal's own list: up to six condition rows of
// the voucher filter's kind, tested on the listed entries in display order.
// The rows combine strictly from left to right, without precedence: A 或 B
// 且 C is (A or B) and C.  Nothing is queried beyond the listed rows, and
// the list does not change.

#include "platform/value.h"
#include "voucher/journal/journal_conditions.h"
#include "voucher/journal/journal_selection.h"

#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

// A column of the entry being tested (GLVch column names, any case).
using EntryColumn = std::function<Value(const QString& column)>;

// True when the entry meets the rows (no rows: every entry does).
bool FindConditionsHold(const ConditionRows& rows, const std::vector<QueryField>& fields, const EntryColumn& column);

// The first row index at or after `from` whose entry meets the rows;
// nullopt when none does up to the end of the list.
std::optional<int> FindMatchingRow(Db& db, const std::vector<JournalRow>& rows, int from, const ConditionRows& conditions,
                                   const std::vector<QueryField>& fields);

// Where "find next" starts from the current row index: the first entry of
// the voucher after the current one (the list's size at the end).
int NextVoucherStart(const std::vector<JournalRow>& rows, int current);

}  // namespace qb::voucher
