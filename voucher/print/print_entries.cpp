#include "voucher/print/print_entries.h"

#include "common/app_session.h"
#include "voucher/print/voucher_print_format.h"
#include "voucher/voucher_groups.h"

#include <cmath>
#include <optional>

namespace qb::voucher {

namespace {

std::int64_t ClassOf(const VoucherEntry& e) {
    return e.FClsID.isNull() || e.FClsID.toText().trimmed().isEmpty() ? 0 : e.FClsID.toInt();
}

QString ItemOf(const VoucherEntry& e) {
    return e.FObjID.trimmed().isEmpty() ? QStringLiteral("*") : e.FObjID;
}

bool Mergeable(const VoucherEntry& a, const VoucherEntry& b, int length, bool includeObj) {
    if (a.FAcctID.left(length).compare(b.FAcctID.left(length), Qt::CaseInsensitive) != 0)
        return false;
    if (a.FCyID.compare(b.FCyID, Qt::CaseInsensitive) != 0)
        return false;
    return includeObj || (ClassOf(a) == ClassOf(b) && ItemOf(a).compare(ItemOf(b), Qt::CaseInsensitive) == 0);
}

bool AllSharePrefix(const std::vector<VoucherEntry>& entries, int length) {
    for (const VoucherEntry& e : entries) {
        if (e.FAcctID.left(length).compare(entries.front().FAcctID.left(length), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Marks, for each entry, the index of the line it folds into (its own index
// when it stays).
std::vector<std::size_t> FoldTargets(const std::vector<VoucherEntry>& entries, int length, bool includeObj) {
    std::vector<std::size_t> target(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        target[i] = i;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        if (target[j] != j)
            continue;
        for (std::size_t k = j + 1; k < entries.size(); ++k) {
            if (target[k] == k && Mergeable(entries[j], entries[k], length, includeObj))
                target[k] = j;
        }
    }
    return target;
}

double QtyOf(const VoucherEntry& e) {
    return e.FQty.isNull() ? 0.0 : e.FQty.toDouble();
}

// An entry's foreign amount and quantity are stored without sign; the side
// comes from the amounts (from FDC while both amounts are 0), as in posting.
bool OnCreditSide(const VoucherEntry& e) {
    return !e.FCredit.isZero() ||
           (e.FDebit.isZero() && e.FDC.trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0);
}

double PriceOf(const VoucherEntry& e) {
    if (e.FPrice.isNull() || e.FPrice.isMissing())
        return 0;
    bool ok = false;
    const double d = e.FPrice.toText().trimmed().toDouble(&ok);
    return ok ? d : e.FPrice.toDouble();
}

// Whether the entry's figures read base = foreign x rate (a multiplying
// currency) rather than base = foreign / rate; nullopt when they cannot
// tell (a zero amount or rate).
std::optional<bool> MultipliesByRate(const VoucherEntry& e) {
    const double foreign = std::fabs(e.FFcyAmt.toDouble());
    const double base = std::fabs((e.FDebit.isZero() ? e.FCredit : e.FDebit).toDouble());
    if (foreign == 0 || base == 0 || !(e.FExchRate > 0))
        return std::nullopt;
    return std::fabs(foreign * e.FExchRate - base) <= std::fabs(foreign / e.FExchRate - base);
}

// The foreign amount and quantity of a summed line, signed debit-positive,
// so that a line netted to one side shows the same net as its amounts; and
// the unit prices and rates of its entries, so that it prints its own.
struct SignedSums {
    Money fcy;
    double qty = 0;
    bool anyQty = false;
    bool merged = false;
    std::optional<double> rate, price;
    bool ratesDiffer = false, pricesDiffer = false;
    std::optional<bool> multiplies;

    void add(const VoucherEntry& e) {
        const bool credit = OnCreditSide(e);
        fcy += credit ? -e.FFcyAmt : e.FFcyAmt;
        qty += credit ? -QtyOf(e) : QtyOf(e);
        anyQty = anyQty || !e.FQty.isNull();
        if (!rate)
            rate = e.FExchRate;
        else if (*rate != e.FExchRate)
            ratesDiffer = true;
        if (!multiplies)
            multiplies = MultipliesByRate(e);
        if (!e.FQty.isNull()) {
            if (!price)
                price = PriceOf(e);
            else if (*price != PriceOf(e))
                pricesDiffer = true;
        }
    }

    // Puts the sums on the line's side once its amounts are netted.  Where
    // the entries had one rate (one price) it stays; else the line's own:
    // its base amount over its foreign amount (the other way round for a
    // dividing currency), its amount over its quantity (the foreign amount
    // in a foreign currency).  A line whose foreign amount or quantity nets
    // to nothing has no rate or price.
    void applyTo(VoucherEntry& line) const {
        bool credit;
        if (!line.FDebit.isZero())
            credit = false;
        else if (!line.FCredit.isZero())
            credit = true;
        else
            credit = qty < 0 || (qty == 0 && fcy < Money());
        line.FFcyAmt = credit ? -fcy : fcy;
        if (anyQty)
            line.FQty = Value(credit ? -qty : qty);
        if (line.FDebit.isZero() && line.FCredit.isZero())
            line.FDC = credit ? QStringLiteral("C") : QStringLiteral("D");
        const double base = std::fabs((line.FDebit - line.FCredit).toDouble());
        const double foreign = std::fabs(fcy.toDouble());
        const bool foreignLine =
            line.FCyID.trimmed().compare(common::CurrentSession.baseCurrency.trimmed(), Qt::CaseInsensitive) != 0;
        if (foreign == 0 || base == 0)
            line.FExchRate = foreignLine ? 0 : line.FExchRate;
        else if (ratesDiffer)
            line.FExchRate = multiplies.value_or(true) ? base / foreign : foreign / base;
        if (anyQty) {
            const double q = std::fabs(qty);
            const double value = foreignLine ? foreign : base;
            if (q == 0 || value == 0)
                line.FPrice = Value::null();
            else if (pricesDiffer)
                line.FPrice = Value(value / q);
        }
    }
};

}  // namespace

std::optional<int> PrintLevelCodeLength(const std::optional<int>& level) {
    if (!level || *level < 0)
        return std::nullopt;
    const auto& session = common::CurrentSession;
    const int levels = std::min(session.codeLevels, int(session.codeLengths.size()));
    const int n = *level == 0 ? levels : *level;
    if (n < 1 || n > levels)
        return std::nullopt;
    const int length = session.codeLengths[std::size_t(n - 1)];
    return length > 0 ? std::optional<int>(length) : std::nullopt;
}

int CountEntriesFoldedAtLevel(const std::vector<VoucherEntry>& entries, int codeLength, bool includeObj) {
    if (entries.empty() || AllSharePrefix(entries, codeLength))
        return 0;
    const auto target = FoldTargets(entries, codeLength, includeObj);
    int folded = 0;
    for (std::size_t i = 0; i < target.size(); ++i)
        folded += target[i] != i;
    return folded;
}

int MergeEntriesByPrintLevel(VoucherHeader& header, std::vector<VoucherEntry>& entries, const PrintFormat& format) {
    const auto length = PrintLevelCodeLength(format.FPrnAcctLevel);
    if (!length || entries.empty() || AllSharePrefix(entries, *length))
        return 0;
    const bool includeObj = format.FIncludeObj;
    const auto target = FoldTargets(entries, *length, includeObj);
    std::vector<VoucherEntry> merged;
    std::vector<SignedSums> sums;
    std::vector<std::size_t> position(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (target[i] == i) {
            position[i] = merged.size();
            merged.push_back(entries[i]);
            sums.emplace_back().add(entries[i]);
            continue;
        }
        VoucherEntry& line = merged[position[target[i]]];
        const VoucherEntry& e = entries[i];
        line.FDebit += e.FDebit;
        line.FCredit += e.FCredit;
        sums[position[target[i]]].add(e);
        sums[position[target[i]]].merged = true;
    }
    const int folded = int(entries.size() - merged.size());
    Money debit, credit;
    for (std::size_t n = 0; n < merged.size(); ++n) {
        VoucherEntry& line = merged[n];
        line.FAcctID = line.FAcctID.left(*length);
        if (includeObj) {
            line.FClsID = Value::null();
            line.FObjID.clear();
            line.FCustID.clear();
            line.FDeptID.clear();
            line.FEmplID.clear();
        }
        if (folded > 0 && !line.FDebit.isZero() && !line.FCredit.isZero() && line.FDebit != line.FCredit) {
            if (line.FDebit > line.FCredit) {
                line.FDebit -= line.FCredit;
                line.FCredit = Money();
            } else {
                line.FCredit -= line.FDebit;
                line.FDebit = Money();
            }
        }
        if (sums[n].merged)
            sums[n].applyTo(line);
        debit += line.FDebit;
        credit += line.FCredit;
    }
    entries = std::move(merged);
    header.debitTotal = debit;
    header.creditTotal = credit;
    return folded;
}

bool TakeCashEntry(Db& db, const VoucherHeader& header, const std::vector<VoucherEntry>& entries,
                   std::vector<VoucherEntry>& others, VoucherEntry& cash) {
    cash = VoucherEntry{};
    others = entries;
    const int type = GetVoucherGroupType(db, header.FGroup);
    if (type != 0 && type != 1)
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Money& side = type == 0 ? entries[i].FDebit : entries[i].FCredit;
        if (!side.isZero()) {
            cash = entries[i];
            others.erase(others.begin() + std::ptrdiff_t(i));
            for (VoucherEntry& e : others) {
                e.changed = 0;
                e.checkCode = 0;
            }
            return true;
        }
    }
    return false;
}

}  // namespace qb::voucher
