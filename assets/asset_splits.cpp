/*
 * Converts lists of department, account and currency shares to and from parallel texts in which
 * entry i of each text starts at i times that text's slice width. The Pack functions append one
 * slice per entry to every text, and the Unpack functions cut the slices out again by index. The
 * code or account text decides how many entries there are, and a blank one means an empty list.
 * Slices must keep their exact width, or all later entries shift.
 */
#include "assets/asset_splits.h"

#include "db/record_copy.h"

#include <cmath>

namespace qb::assets {

// An index past the end gives an empty string, and a last slice cut short gives what is left of
// it, so texts that lost trailing blanks still read.
QString GetFixedSlice(const QString& text, int width, int index) {
    if (width <= 0 || index < 0)
        return {};
    const qsizetype from = qsizetype(index) * width;
    if (from >= text.size())
        return {};
    return text.mid(from, width).trimmed();
}

int CountFixedSlices(const QString& text, int width) {
    if (width <= 0 || text.size() <= width)
        return 1;
    // Rounds up so that a shortened last slice counts: 25 characters at width 10 give (25 + 9) /
    // 10 = 3. Empty text counts as 1, which is why the Unpack functions test for blank text first.
    return int((text.size() + width - 1) / width);
}

std::int64_t ShareUnits(double share) {
    return std::llround(share * 100000.0);
}

std::int64_t SumShares(const std::vector<DeptShare>& shares) {
    std::int64_t sum = 0;
    for (const DeptShare& s : shares)
        sum += ShareUnits(s.rate);
    return sum;
}

std::int64_t SumShares(const std::vector<AccountShare>& shares) {
    std::int64_t sum = 0;
    for (const AccountShare& s : shares)
        sum += ShareUnits(s.rate);
    return sum;
}

namespace {

// Whole and fraction digits of a non-negative amount in hundred-thousandths
// (or any scale), zero-padded.
QString fixedDigits(std::int64_t scaled, int scaleDigits, int wholeDigits, int decimals) {
    std::int64_t scale = 1;
    for (int i = 0; i < scaleDigits; ++i)
        scale *= 10;
    const std::int64_t whole = scaled / scale;
    std::int64_t fraction = scaled % scale;
    // Surplus fraction digits are cut off, not rounded, so callers round beforehand. With
    // scaleDigits 4 and decimals 2, a fraction of 5000 becomes 50.
    for (int i = decimals; i < scaleDigits; ++i)
        fraction /= 10;
    return QStringLiteral("%1.%2").arg(whole, wholeDigits, 10, QLatin1Char('0')).arg(fraction, decimals, 10,
                                                                                    QLatin1Char('0'));
}

// Forces a piece to exactly `width` characters; an overlong one loses its rightmost characters.
QString cut(const QString& text, int width) {
    return text.size() > width ? text.left(width) : text.leftJustified(width, QLatin1Char(' '));
}

}  // namespace

// The sign is added after formatting because fixedDigits takes non-negative input: 0.25 becomes
// 25000 units, then "00.25000".
QString PackShare(double share) {
    const std::int64_t units = ShareUnits(std::fabs(share));
    QString text = fixedDigits(units, 5, 2, 5);
    if (share < 0)
        text.prepend(QLatin1Char('-'));
    return cut(text, kShareWidth);
}

QString PackClass(int cls) {
    return cut(QStringLiteral("%1").arg(cls, kClassWidth, 10, QLatin1Char('0')), kClassWidth);
}

QString PackRate(double rate) {
    const std::int64_t units = std::llround(std::fabs(rate) * 1e9);
    QString text = fixedDigits(units, 9, 6, 9);
    if (rate < 0)
        text.prepend(QLatin1Char('-'));
    return cut(text, kRateWidth);
}

// Rounding to cents first means fixedDigits drops only zeros. 12.30 has the raw value 123000 and
// gives "+000000000012.30"; the plus sign keeps the digits of both signs in the same positions.
QString PackAmount(Money amount) {
    const std::int64_t raw = amount.rounded(2).raw();
    const std::int64_t magnitude = raw < 0 ? -raw : raw;
    return cut((raw < 0 ? QStringLiteral("-") : QStringLiteral("+")) + fixedDigits(magnitude, 4, 12, 2),
               kAmountWidth);
}

QString PackCode(const QString& code, int width) {
    return cut(code.trimmed(), width);
}

QString ShareText(double share) {
    const std::int64_t units = ShareUnits(share);
    QString text = QString::number(double(units) / 100000.0, 'f', 5);
    // Stops once the decimal point is gone, so 0.25000 becomes "0.25" while 10.00000 becomes "10"
    // and keeps its own zero.
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text;
}

DeptTexts PackDepartments(const std::vector<DeptShare>& shares) {
    DeptTexts t;
    for (const DeptShare& s : shares) {
        t.codes += PackCode(s.dept, kDeptCodeWidth);
        t.rates += PackShare(s.rate);
        t.devalueRates += PackShare(s.devalueRate);
    }
    return t;
}

std::vector<DeptShare> UnpackDepartments(const DeptTexts& t) {
    std::vector<DeptShare> out;
    if (t.codes.trimmed().isEmpty())
        return out;
    const int n = CountFixedSlices(t.codes, kDeptCodeWidth);
    for (int i = 0; i < n; ++i) {
        DeptShare s;
        s.dept = GetFixedSlice(t.codes, kDeptCodeWidth, i);
        s.rate = db::LeadingNumber(GetFixedSlice(t.rates, kShareWidth, i));
        // When the whole devalue text is blank, each department takes its ordinary rate instead.
        s.devalueRate = t.devalueRates.trimmed().isEmpty()
                            ? s.rate
                            : db::LeadingNumber(GetFixedSlice(t.devalueRates, kShareWidth, i));
        out.push_back(s);
    }
    return out;
}

AccountTexts PackAccounts(const std::vector<AccountShare>& shares) {
    AccountTexts t;
    for (const AccountShare& s : shares) {
        t.accounts += PackCode(s.account, kAccountCodeWidth);
        t.classes += PackClass(s.cls);
        // An item of "*" is stored as blanks; reading also maps a stored "*" to empty, so both
        // forms unpack alike.
        const QString item = s.item.trimmed() == QLatin1String("*") ? QString() : s.item;
        t.items += PackCode(item, kItemCodeWidth);
        t.rates += PackShare(s.rate);
    }
    return t;
}

std::vector<AccountShare> UnpackAccounts(const AccountTexts& t) {
    std::vector<AccountShare> out;
    if (t.accounts.trimmed().isEmpty())
        return out;
    const int n = CountFixedSlices(t.accounts, kAccountCodeWidth);
    for (int i = 0; i < n; ++i) {
        AccountShare s;
        s.account = GetFixedSlice(t.accounts, kAccountCodeWidth, i);
        s.cls = int(db::LeadingNumber(GetFixedSlice(t.classes, kClassWidth, i)));
        s.item = GetFixedSlice(t.items, kItemCodeWidth, i);
        if (s.item == QLatin1String("*"))
            s.item.clear();
        s.rate = db::LeadingNumber(GetFixedSlice(t.rates, kShareWidth, i));
        out.push_back(s);
    }
    return out;
}

CurrencyTexts PackCurrencies(const std::vector<CurrencyShare>& shares) {
    CurrencyTexts t;
    for (const CurrencyShare& s : shares) {
        t.codes += PackCode(s.cy, kCurrencyWidth);
        t.rates += PackRate(s.rate);
        t.amountsFor += PackAmount(s.amountFor);
        t.amounts += PackAmount(s.amount);
    }
    return t;
}

std::vector<CurrencyShare> UnpackCurrencies(const CurrencyTexts& t) {
    std::vector<CurrencyShare> out;
    if (t.codes.trimmed().isEmpty())
        return out;
    const int n = CountFixedSlices(t.codes, kCurrencyWidth);
    auto amount = [](const QString& slice) {
        // A slice that is empty or can't be parsed becomes a zero amount; no error reaches the
        // caller.
        return Money::parse(slice.isEmpty() ? QStringLiteral("0") : slice).value_or(Money());
    };
    for (int i = 0; i < n; ++i) {
        CurrencyShare s;
        s.cy = GetFixedSlice(t.codes, kCurrencyWidth, i);
        s.rate = db::LeadingNumber(GetFixedSlice(t.rates, kRateWidth, i));
        s.amountFor = amount(GetFixedSlice(t.amountsFor, kAmountWidth, i));
        s.amount = amount(GetFixedSlice(t.amounts, kAmountWidth, i));
        out.push_back(s);
    }
    return out;
}

}  // namespace qb::assets
