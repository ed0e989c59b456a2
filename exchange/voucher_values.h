#pragma once
// What a voucher brought in from a file or from another account set keeps
// of its summaries and amounts: the one rule of every voucher import.
//   - A summary keeps what GLVch.FExp holds, 60 GBK bytes (a double-byte
//     character is never split); a longer one is cut.
//   - An amount (debit, credit, foreign amount) keeps two decimals, as a
//     typed amount does: one with more is rounded half away from zero to
//     the cent.  The voucher must balance as it is kept.
// Each cut or rounding is said in the import's list, naming the voucher,
// the entry and the figure.

#include "platform/money.h"

#include <QString>

namespace qb::exchange {

// GLVch.FExp, in GBK bytes.
inline constexpr int kSummaryBytes = 60;

// The summary as a voucher keeps it; `cut` (when given) tells whether it
// was cut.
QString KeptSummary(const QString& text, bool* cut = nullptr);
// The amount as a voucher keeps it; `rounded` (when given) tells whether it
// changed.
Money KeptAmount(Money amount, bool* rounded = nullptr);

// The lines of the list.  `group` and `number` name the voucher as the
// source gives it, `entry` counts from 1.
QString SummaryCutNote(const QString& group, qint64 number, int entry);
// `what`: "借方金额", "贷方金额" or "原币金额".
QString AmountRoundedNote(const QString& group, qint64 number, int entry, const QString& what, Money before);

}  // namespace qb::exchange
