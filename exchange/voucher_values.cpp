/*
 * Cuts summaries to their byte limit, rounds amounts to the cent and words the notes that report
 * either change.
 */
#include "exchange/voucher_values.h"

#include "platform/text/gbk_text.h"

namespace qb::exchange {

namespace {

// The amount with as many decimals as it has (12.345, 100).
QString FullAmount(Money m) {
    // Zeros are dropped only down to the decimal point, which stops the loop; the zeros of 100
    // therefore survive.
    QString t = m.toString(Money::Decimals);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

}  // namespace

QString KeptSummary(const QString& text, bool* cut) {
    // Measured in bytes, so 30 Chinese characters fill the limit of 60 and a 31st is cut.
    const bool longer = ByteLen(text) > kSummaryBytes;
    if (cut)
        *cut = longer;
    return longer ? LeftBytes(text, kSummaryBytes) : text;
}

Money KeptAmount(Money amount, bool* rounded) {
    const Money kept = amount.rounded(2);
    if (rounded)
        *rounded = kept != amount;
    return kept;
}

QString SummaryCutNote(const QString& group, qint64 number, int entry) {
    return QStringLiteral("凭证“%1字%2”第%3条分录的摘要超过%4个字节，已截短。")
        .arg(group)
        .arg(number)
        .arg(entry)
        .arg(kSummaryBytes);
}

// The new figure is worked out again through KeptAmount, so the note cannot differ from the amount
// kept.
QString AmountRoundedNote(const QString& group, qint64 number, int entry, const QString& what, Money before) {
    return QStringLiteral("凭证“%1字%2”第%3条分录的%4%5超过两位小数，已四舍五入为%6。")
        .arg(group)
        .arg(number)
        .arg(entry)
        .arg(what, FullAmount(before), KeptAmount(before).toString(2));
}

}  // namespace qb::exchange
