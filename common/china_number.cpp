#include "common/china_number.h"

#include <cmath>

namespace qb::common {

namespace {

const char16_t* const kDigits[] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
// Place units from 1: fen, jiao, yuan, then the whole part's places.
const char16_t* const kUnits[] = {u"", u"分", u"角", u"元", u"拾", u"佰", u"仟", u"万", u"拾",
                                  u"佰", u"仟", u"亿", u"拾", u"佰", u"仟", u"万"};

QString Cap(QChar digit) { return CapitalDigit(digit.digitValue()); }

// True when every place from `from` to `to` (1 = units, counted from the
// right of `whole`) holds "0".
bool ZerosBetween(const QString& whole, int from, int to) {
    for (int p = from; p <= to; ++p) {
        if (p <= whole.size() && whole.at(whole.size() - p) != QLatin1Char('0'))
            return false;
    }
    return true;
}

}  // namespace

QString CapitalDigit(int digit) {
    if (digit < 0 || digit > 9)
        return {};
    return QString::fromUtf16(kDigits[digit]);
}

QString CapitalDigitOrBlank(int digit) { return digit == 0 ? QString() : CapitalDigit(digit); }

QString ChineseCapitalAmount(double amount) {
    // The whole part and the two decimals both come from the amount rounded
    // to two decimals, so 9.999 reads 拾元 and never 玖元 with no jiao.
    const QString text = QString::number(std::fabs(amount), 'f', 2);
    const QString whole = text.section(QLatin1Char('.'), 0, 0);
    const QString cents = text.section(QLatin1Char('.'), 1, 1).leftJustified(2, QLatin1Char('0'));
    const QChar jiao = cents.at(0);
    const QChar fen = cents.at(1);
    const bool wholeNonZero = !ZerosBetween(whole, 1, int(whole.size()));

    QString r;
    if (fen != QLatin1Char('0'))
        r = Cap(fen) + QString::fromUtf16(u"分");
    if (jiao != QLatin1Char('0'))
        r = Cap(jiao) + QString::fromUtf16(u"角") + r;
    else if (wholeNonZero && fen != QLatin1Char('0'))
        r = QString::fromUtf16(u"零") + r;
    if (fen == QLatin1Char('0'))
        r += QString::fromUtf16(u"整");

    const int n = int(whole.size());
    for (int p = 1; p <= n && p + 2 < int(std::size(kUnits)); ++p) {
        const QChar d = whole.at(n - p);
        if (p == 1) {
            if (d != QLatin1Char('0'))
                r = Cap(d) + QString::fromUtf16(u"元") + r;
            else if (wholeNonZero)
                r = QString::fromUtf16(u"元") + r;
            continue;
        }
        // The 万 or 亿 that a zero ten-thousands or hundred-millions place did
        // not write.
        if (p >= 6 && p <= 8 && d != QLatin1Char('0') && ZerosBetween(whole, 5, p - 1))
            r = QString::fromUtf16(u"万") + r;
        if (p >= 10 && d != QLatin1Char('0') && ZerosBetween(whole, 9, p - 1))
            r = QString::fromUtf16(u"亿") + r;
        if (d == QLatin1Char('0')) {
            // One 零 for a run of zeros, none for trailing zeros.
            if (whole.at(n - p + 1) != QLatin1Char('0'))
                r = QString::fromUtf16(u"零") + r;
        } else {
            r = Cap(d) + QString::fromUtf16(kUnits[p + 2]) + r;
        }
    }
    if (amount < 0)
        r = QString::fromUtf16(u"负") + r;
    return r;
}

QString CapitalGroup(int n) {
    if (n < 0 || n >= 10000)
        return {};
    const int thousands = n / 1000, hundreds = n / 100 % 10, tens = n / 10 % 10, ones = n % 10;
    QString r;
    if (thousands)
        r += CapitalDigit(thousands) + QString::fromUtf16(u"仟");
    if (hundreds)
        r += CapitalDigit(hundreds) + QString::fromUtf16(u"佰");
    else if (thousands && (tens || ones))
        r += QString::fromUtf16(u"零");
    if (tens)
        r += CapitalDigit(tens) + QString::fromUtf16(u"拾");
    else if (hundreds && ones)
        r += QString::fromUtf16(u"零");
    if (ones)
        r += CapitalDigit(ones);
    return r;
}

QString CapitalWholeAmount(double amount) {
    long long whole = (long long)std::trunc(std::fabs(amount));
    if (whole == 0)
        return {};
    const long long scales[] = {1000000000000LL, 100000000LL, 10000LL, 1LL};
    const char16_t* const words[] = {u"万亿", u"亿", u"万", u""};
    QString r;
    for (int k = 0; k < 4; ++k) {
        const int group = int(whole / scales[k] % 10000);
        if (group)
            r += CapitalGroup(group) + QString::fromUtf16(words[k]);
    }
    return r + QString::fromUtf16(u"圆");
}

QString CapitalJiaoFen(double fraction) {
    if (fraction < 0.01 || fraction > 1)
        return {};
    // Truncation of the first two decimals; the small addition keeps 0.29
    // (0.28999… as a double) at 9 fen.
    const int cents = int(std::floor(fraction * 100 + 1e-9));
    const int jiao = cents / 10 % 10, fen = cents % 10;
    QString r;
    if (jiao)
        r += CapitalDigit(jiao) + QString::fromUtf16(u"角");
    if (fen)
        r += CapitalDigit(fen) + QString::fromUtf16(u"分");
    return r;
}

}  // namespace qb::common
