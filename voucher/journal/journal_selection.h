#pragma once
// The two stages of the voucher journal, without the window.
//
// Selection: the entries of GLVch that satisfy the posting and checking
// state, the positive conditions and the user's preparer limit name the
// candidate vouchers; each candidate is then walked entry by entry for the
// negative conditions and, with account rights on, for the right on every
// entry's account; the vouchers that pass get one GLVchFilter row under the
// journal's key, all written in one transaction.
//
// Display: the GLVchFilter rows of the key joined back to every entry of
// their vouchers, in one of three orders.  Only each row's entry id and
// entry index are kept (RowEntryIds), so memory follows the rows listed,
// never the size of the books; a row's cells are read when the grid paints
// it.

#include "platform/result.h"
#include "voucher/journal/journal_conditions.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

namespace PostFilter {
constexpr int Unposted = 0;
constexpr int Posted = 1;
constexpr int All = 2;
}  // namespace PostFilter
namespace CheckFilter {
constexpr int Unchecked = 0;
constexpr int Checked = 1;
constexpr int All = 2;
}  // namespace CheckFilter

struct JournalOptions {
    int post = PostFilter::Unposted;
    int check = CheckFilter::All;
    ConditionRows conditions;
};

namespace SortOrder {
constexpr int ByDateAndSerial = 0;
constexpr int ByGroupAndNumber = 1;
constexpr int None = 2;  // the order the vouchers were selected in
}  // namespace SortOrder

// The grid shows at most this many entry rows.
inline constexpr int kMaxJournalRows = 65535;

// The selection query over GLVch (distinct voucher keys), with its values.
basedata::BoundSql SelectionQuery(const JournalOptions& options, const std::vector<QueryField>& fields);

struct SelectionOutcome {
    int vouchers = 0;        // GLVchFilter rows written
    bool cancelled = false;  // ESC ended the walk; the vouchers found so far are kept
};

// The error code of a selection query the engine refuses (a condition it
// cannot take), as against a failure of the database while it runs.
inline constexpr int kSelectionRefused = 10110;

// Replaces the selection of `key`.  `fields` is the QueryFieldList the rows
// refer to.  `escape` is polled before each candidate (ESC); `progress`
// hears (done, total).  A selection query the engine refuses comes back as
// kSelectionRefused, GLVchFilter then holding nothing for the key; any other
// failure (a lock, a duplicate key, a read or write error) comes back with
// the database's own code, the write rolled back: the key keeps the vouchers
// it held before.
Result<SelectionOutcome> SelectJournalVouchers(Db& db, std::int32_t key, const JournalOptions& options,
                                               const std::vector<QueryField>& fields,
                                               const std::function<bool()>& escape = {},
                                               const std::function<void(int, int)>& progress = {});

// A key of GLVchFilter that no other journal holds, here or on another
// workstation: from `start` up, the first whose reservation row (period -1)
// could be inserted.  Release it when the journal closes.
Result<std::int32_t> ReserveJournalKey(Db& db, std::int32_t start);
// Deletes every row of the key, the reservation too.
void ReleaseJournalKey(Db& db, std::int32_t key);

struct JournalRow {
    std::int64_t entryFid = 0;  // GLVch.FID
    std::int32_t entryId = 0;   // FEntryID: 0 on a voucher's first row
};
// The display rows of the key; more than `limit` rows give limit + 1 rows
// (the caller refuses to show them).
Result<std::vector<JournalRow>> JournalDisplayRows(Db& db, std::int32_t key, int sortOrder, int limit = kMaxJournalRows);
// GLVchFilter rows of the key (vouchers listed).
int JournalVoucherCount(Db& db, std::int32_t key);

struct JournalVoucherKey {
    int period = 0;
    QString group;
    int number = 0;
};
// The vouchers of the key in the display order (batch runs walk these).
std::vector<JournalVoucherKey> JournalVouchers(Db& db, std::int32_t key, int sortOrder);

}  // namespace qb::voucher
