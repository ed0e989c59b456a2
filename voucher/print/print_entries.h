#pragma once
// What voucher printing does to a voucher's entries in memory before a page
// is drawn: summing them to the print format's account level, and lifting
// the cash entry of a receipt or payment voucher out of the list.  Callers
// keep their own copy and put it back after printing.
#include "voucher/store/voucher_record.h"

#include <optional>
#include <vector>

namespace qb {
class Db;
}

namespace qb::voucher {

struct PrintFormat;

// The code length of an account level for summing: level 0 is the deepest
// level of the set, n the cumulative length of level n; nullopt for no
// summing (level -1, blank, or a level the set does not have).
std::optional<int> PrintLevelCodeLength(const std::optional<int>& level);

// The number of entries summing at `codeLength` would fold away (0 when every
// entry shares the code prefix).
int CountEntriesFoldedAtLevel(const std::vector<VoucherEntry>& entries, int codeLength, bool includeObj);

// Sums the entries to the format's print level: entries whose accounts agree
// in the level's code prefix and that share the currency (and, unless the
// format merges across items, the item class and item) become one line with
// the debits and credits added; every remaining line's account is cut to the
// prefix, lines that merge across items lose their items.  A line holding
// both a debit and a credit keeps the difference on its larger side (equal
// amounts stay on both).  The foreign amounts and quantities of a summed line
// are netted the same way: debit-side entries add, credit-side entries take
// away, and the net stands on the side the line's amount is left on.  A
// summed line's unit price and rate are its own where its entries had
// different ones: its amount (the foreign amount in a foreign currency)
// over its quantity, its base amount over its foreign amount (the other way
// round for a dividing currency); none where the quantity or the foreign
// amount nets to nothing.  The header's totals are summed again.  Nothing changes when the level is -1 or
// blank or when all entries share the prefix.  Returns the number of entries
// folded away.
int MergeEntriesByPrintLevel(VoucherHeader& header, std::vector<VoucherEntry>& entries, const PrintFormat& format);

// For a receipt voucher (group type 0) the first entry with a debit, for a
// payment voucher (type 1) the first with a credit: handed out as `cash`,
// the other entries go to `others` in order.  Without a cash entry `cash`
// stays blank and `others` holds every entry.  True when one was found.
bool TakeCashEntry(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                   std::vector<VoucherEntry>& others, VoucherEntry& cash);

}  // namespace qb::voucher
