#include "assets/generated_voucher.h"

#include "common/number_helpers.h"
#include "common/text_helpers.h"

#include <cmath>
#include <utility>

namespace qb::assets {

std::vector<Money> SplitByRates(Money amount, const std::vector<double>& rates, bool wholeUnits) {
    std::vector<Money> shares(rates.size());
    if (rates.empty())
        return shares;
    const bool negative = amount.isNegative();
    const Money whole = negative ? -amount : amount;
    Money taken;
    for (std::size_t i = 0; i + 1 < rates.size(); ++i) {
        Money s = whole.scaled(rates[i] / 100.0, Rounding::HalfAwayFromZero, 2);
        if (wholeUnits)
            s = common::RoundToWhole(s);
        if (s.isNegative())
            s = Money();
        if (taken + s > whole) {
            s = whole - taken;
            taken = whole;
        } else {
            taken += s;
        }
        shares[i] = s;
    }
    Money last = whole - taken;
    if (last.isNegative())
        last = Money();
    shares.back() = last;
    if (negative)
        for (Money& s : shares)
            s = -s;
    return shares;
}

void PlaceDebitLinesFirst(std::vector<voucher::VoucherEntry>& entries) {
    if (entries.empty())
        return;
    int low = 0;
    int high = int(entries.size()) - 1;
    for (;;) {
        while (high >= 0 && entries[std::size_t(high)].FDebit.isZero())
            --high;
        while (low < int(entries.size()) && entries[std::size_t(low)].FCredit.isZero())
            ++low;
        if (low >= high)
            return;
        std::swap(entries[std::size_t(low)], entries[std::size_t(high)]);
    }
}

QString GeneratedVoucherWord(Db& db, const QString& chosen, bool groupVch) {
    if (!groupVch)
        return voucher::kNoGroup;
    const QString word = chosen.left(4);
    if (!word.trimmed().isEmpty())
        return word.trimmed();
    return voucher::DefaultGeneratedGroup(db, QStringLiteral("转"));
}

QString VoucherMadeText(const QString& group, int number) {
    const QString word = group.trimmed().isEmpty() ? QString() : group + QStringLiteral("字");
    return common::WrapText(QStringLiteral("已生成了一张记账凭证，凭证字号为：") + word + QStringLiteral("第") +
                                QString::number(number) + QStringLiteral("号。"),
                            34);
}

}  // namespace qb::assets
