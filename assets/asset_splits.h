#pragma once
// The splits of an asset: its using departments, its depreciation expense
// accounts, its impairment contra accounts and the currencies of its value.
// Cards, change documents and the batch wizard keep them as vectors of
// entries; the split editors take and give them back the same way.
//
// The packed texts (one text per column, each entry a slice of the column's
// fixed width) are the form in which a split is handed over as text; the
// codec below writes every slice at exactly its width, so no entry can push
// the ones after it out of place.  Shares are percent with five decimals and
// are summed as whole hundred-thousandths.

#include "platform/money.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace qb::assets {

// Widths of the packed columns.
inline constexpr int kDeptCodeWidth = 20;
inline constexpr int kAccountCodeWidth = 15;
inline constexpr int kItemCodeWidth = 20;
inline constexpr int kClassWidth = 8;
inline constexpr int kShareWidth = 8;
inline constexpr int kCurrencyWidth = 3;
inline constexpr int kRateWidth = 16;
inline constexpr int kAmountWidth = 16;

struct DeptShare {
    QString dept;
    double rate = 100;         // depreciation share, percent
    double devalueRate = 100;  // impairment share, percent
};

struct AccountShare {
    QString account;
    int cls = 0;
    QString item;  // blank: no item (stored as "*")
    double rate = 100;
};

struct CurrencyShare {
    QString cy;
    double rate = 0;  // 0 for the base currency
    Money amountFor;
    Money amount;
};

// Slice `index` (from 0) of slices `width` characters wide, trimmed; empty
// past the end.
QString GetFixedSlice(const QString& text, int width, int index);
// 1 for a text of at most `width` characters (also an empty one), else the
// length divided by the width, rounded up.
int CountFixedSlices(const QString& text, int width);

// A share as whole hundred-thousandths of a percent: the exact decimal sum
// of shares is the sum of these.
std::int64_t ShareUnits(double share);
inline constexpr std::int64_t kHundredPercent = 10000000;
// The sum of the shares, in hundred-thousandths.
std::int64_t SumShares(const std::vector<DeptShare>& shares);
std::int64_t SumShares(const std::vector<AccountShare>& shares);

// Slice formats: "00.00000" (100 is written "100.0000", eight characters),
// "00000000", "000000.000000000", "+000000000000.00;-000000000000.00".
QString PackShare(double share);
QString PackClass(int cls);
QString PackRate(double rate);
QString PackAmount(Money amount);
// A code padded with blanks to the width (cut at it: the editors refuse a
// longer code where it is typed).
QString PackCode(const QString& code, int width);

struct DeptTexts {
    QString codes, rates, devalueRates;
};
struct AccountTexts {
    QString accounts, classes, items, rates;
};
struct CurrencyTexts {
    QString codes, rates, amountsFor, amounts;
};

DeptTexts PackDepartments(const std::vector<DeptShare>& shares);
std::vector<DeptShare> UnpackDepartments(const DeptTexts& texts);
AccountTexts PackAccounts(const std::vector<AccountShare>& shares);
std::vector<AccountShare> UnpackAccounts(const AccountTexts& texts);
CurrencyTexts PackCurrencies(const std::vector<CurrencyShare>& shares);
std::vector<CurrencyShare> UnpackCurrencies(const CurrencyTexts& texts);

// A share as plain number text: 50, 33.33333.
QString ShareText(double share);

}  // namespace qb::assets
