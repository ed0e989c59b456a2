#pragma once
// Money amounts in Chinese capital numerals, as receipts, cheques and
// pre-printed vouchers carry them in their amount-in-words field.  Pure
// functions: no database, no state.
#include <QString>

namespace qb::common {

// The amount in capitals: "壹仟零伍元整", "负壹拾贰元叁角肆分".  The amount
// is not zero, has at most two decimals (it is rounded to two) and a whole
// part below 10,000,000,000,000 (the places end at 万亿).
QString ChineseCapitalAmount(double amount);

// "零" … "玖" for 0 … 9; empty for any other value.
QString CapitalDigit(int digit);
// As CapitalDigit, but 0 gives an empty text.
QString CapitalDigitOrBlank(int digit);
// 0 … 9999 with the units 拾, 佰, 仟; empty from 10000 on.
QString CapitalGroup(int n);
// The whole amount in groups of four digits (万亿, 亿, 万), ending in "圆";
// empty for zero.
QString CapitalWholeAmount(double amount);
// A fraction from 0.01 to 1 as jiao and fen ("伍角叁分"); empty outside that
// range or when both digits are zero.
QString CapitalJiaoFen(double fraction);

}  // namespace qb::common
