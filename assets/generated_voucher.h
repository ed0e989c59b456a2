#pragma once
// What the depreciation run and the impairment voucher share: the split of
// an amount over rated rows, the voucher word of a generated voucher, the
// order of its lines and the words that report it.

#include "platform/money.h"
#include "voucher/store/voucher_record.h"

#include <QString>
#include <vector>

namespace qb {
class Db;
}

namespace qb::assets {

// Spreads `amount` over rows rated in percent, in their order: every row but
// the last takes its rate of the amount rounded to the cent (to whole units
// with `wholeUnits`), cut so that the running total never passes the
// amount; the last row takes what is left.  A negative amount is spread by
// its magnitude and every share keeps its sign.
std::vector<Money> SplitByRates(Money amount, const std::vector<double>& rates, bool wholeUnits);

// Reorders the entries in place so that every entry with a debit comes
// before every entry with a credit (the order within each side is not
// kept).
void PlaceDebitLinesFirst(std::vector<voucher::VoucherEntry>& entries);

// The voucher word of a generated voucher: four blanks without voucher
// words; otherwise the first four characters of the chosen word, or the
// default generated word for "转" when those are blank.
QString GeneratedVoucherWord(Db& db, const QString& chosen, bool groupVch);

// "已生成了一张记账凭证，凭证字号为：记字第3号。" (no word part for a
// blank word), wrapped to lines of at most 34 bytes.
QString VoucherMadeText(const QString& group, int number);

}  // namespace qb::assets
