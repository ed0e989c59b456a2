/*
 * Turns numbers and dates into text under a pattern. Both number entry points reduce their value
 * to a Decimal, and formatDecimal chooses the pattern section, which parseSection cuts into
 * tokens; scaledFor then shifts the value, toFixed rounds it and render writes its digits into the
 * tokens. That order matters, since a percent or thousands shift decides which digit is rounded.
 * Fixed carries no sign, so formatDecimal alone decides whether a minus is written. Dates take a
 * separate path through the single scanner formatDateParts. Nothing is kept between calls.
 */
#include "platform/text/vb_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qb {
namespace {

// ---------------------------------------------------------------- numbers
//
// A value is held as its decimal digits, so that rounding works on the
// number the user typed (2.345), not on its binary neighbour (2.34499...).

// magnitude = digits * 10^exp; digits has no leading zeros and is empty for 0.
struct Decimal {
    std::string digits;
    int exp = 0;
    bool negative = false;
    bool isZero() const { return digits.empty(); }
};

// Brings a Decimal to the form isZero relies on. Each trailing zero removed raises exp by one, so
// the value stays the same: "2500" with exp -4 becomes "25" with exp -2. Digits that are all zeros
// become empty with exp 0, while the sign is left as it was.
void normalise(Decimal& d) {
    const size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.exp = 0;
        return;
    }
    d.digits.erase(0, first);
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exp;
    }
}

// The shortest decimal text that reads back as the same double.
Decimal decimalOf(double value) {
    char buf[64];
    // Without a format argument to_chars may choose plain or scientific notation, so the loop
    // below reads both.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    Decimal d;
    if (ec != std::errc()) return d;
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    bool afterPoint = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            d.digits += *p;
            // Digits are gathered without the point, and each one after it lowers exp: "2.345"
            // gives digits 2345 and exp -3.
            if (afterPoint) --d.exp;
        } else if (*p == '.') {
            afterPoint = true;
        } else if (*p == 'e' || *p == 'E') {
            int e = 0;
            // from_chars rejects a leading plus, so the one in "1e+22" is stepped over first.
            std::from_chars(p + 1 + (p[1] == '+'), end, e);
            d.exp += e;
            break;
        }
    }
    normalise(d);
    return d;
}

// The raw integer already holds the decimal digits, so only the exponent has to be set and nothing
// is rounded.
Decimal decimalOf(Money value) {
    const std::int64_t raw = value.raw();
    // The negation is done unsigned because the lowest int64 value has no positive counterpart in
    // the signed type.
    const std::uint64_t magnitude = raw < 0 ? 0 - std::uint64_t(raw) : std::uint64_t(raw);
    Decimal d;
    d.negative = raw < 0;
    d.digits = std::to_string(magnitude);
    d.exp = -Money::Decimals;
    normalise(d);
    return d;
}

// A magnitude rounded to a fixed number of decimals, halves away from zero.
struct Fixed {
    std::string whole;  // no leading zeros, "" for 0
    std::string frac;   // exactly the requested number of digits
    bool isZero() const {
        return whole.empty() && frac.find_first_not_of('0') == std::string::npos;
    }
};

// Works on digits only and ignores the sign. For 2.345 with 2 decimals, digits 2345 and exp -3
// give shift -1 and keep 3; "234" is kept, the dropped 5 raises it to "235", and the split gives
// "2" and "35".
Fixed toFixed(const Decimal& d, int decimals) {
    std::string n;  // the magnitude in units of 10^-decimals
    if (!d.isZero()) {
        // A positive shift is the number of zeros to append, a negative one the number of digits
        // to drop.
        const long shift = long(d.exp) + decimals;
        if (shift >= 0) {
            n = d.digits + std::string(size_t(shift), '0');
        } else {
            const long keep = long(d.digits.size()) + shift;
            char firstDropped = '0';
            // A negative keep means that even the first dropped place lies before the first digit,
            // so the value rounds to zero: 0.0004 with 2 decimals has keep -1. With keep 0 nothing
            // is kept but the first digit still decides, so 0.005 becomes 0.01.
            if (keep >= 0) {
                n = d.digits.substr(0, size_t(keep));
                firstDropped = d.digits[size_t(keep)];
            }
            if (firstDropped >= '5') {
                // The carry runs left through the nines. 9.995 with 2 decimals keeps "999", which
                // turns to "000" and gets a new leading 1: "1000", that is 10.00.
                size_t i = n.size();
                while (i > 0 && n[i - 1] == '9') n[--i] = '0';
                if (i == 0)
                    n.insert(n.begin(), '1');
                else
                    ++n[i - 1];
            }
        }
    }
    // Pads on the left so that the split below has enough digits: "5" with 2 decimals becomes
    // "05", giving an empty whole and "05" as frac.
    if (n.size() < size_t(decimals)) n.insert(0, size_t(decimals) - n.size(), '0');
    Fixed f;
    f.whole = n.substr(0, n.size() - size_t(decimals));
    f.frac = n.substr(n.size() - size_t(decimals));
    const size_t first = f.whole.find_first_not_of('0');
    f.whole = first == std::string::npos ? std::string() : f.whole.substr(first);
    return f;
}

// One section of a number pattern, cut into tokens.
struct Token {
    // A Comma left after parseSection stands for grouping or scaling. Its effect is already in the
    // Section's fields, so render prints nothing for it; commas meant as text have become Literal.
    enum Kind { Literal, Zero, Hash, Point, Comma, Percent } kind;
    QString text;  // Literal only
};

struct Section {
    std::vector<Token> tokens;
    // Counts both "0" and "#" before the point. When it is 0, as in ".00", render writes the whole
    // part at the point instead.
    int intPlaceholders = 0;
    // "#,##0" gives 1 and "000" gives 3; a "#" after the first "0" counts too, so "0##" also gives
    // 3.
    int minWhole = 0;     // integer digits always shown (from the first "0" on)
    int decimals = 0;     // decimal placeholders
    // "0.0##" has decimals 3 and minDecimals 1: the value is rounded to three places, then
    // trailing zeros are dropped down to one place.
    int minDecimals = 0;  // up to the last "0" after the point
    bool grouping = false;
    int scaleThousands = 0;  // commas right before the point: each divides by 1000
    bool percent = false;
    bool literalsAmongDigits = false;
};

// Works in passes: the text is cut into tokens, the placeholders are counted, and only then are
// the commas settled, because a comma's meaning depends on where the last integer placeholder
// stands.
Section parseSection(const QString& s) {
    Section sec;
    bool seenPoint = false;
    auto literal = [&](const QString& text) {
        if (!sec.tokens.empty() && sec.tokens.back().kind == Token::Literal)
            sec.tokens.back().text += text;
        else
            sec.tokens.push_back({Token::Literal, text});
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'"') {
            const qsizetype close = s.indexOf(u'"', i + 1);
            // An unclosed quote takes the rest of the section as text. Otherwise i ends on the
            // closing quote and the loop steps past it.
            const qsizetype end = close < 0 ? s.size() : close;
            literal(s.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < s.size()) literal(s.mid(++i, 1));
        } else if (c == u'0' || c == u'#') {
            sec.tokens.push_back({c == u'0' ? Token::Zero : Token::Hash, {}});
        } else if (c == u'.' && !seenPoint) {
            // Only the first point is the decimal point; a later one falls through to the last
            // branch and is copied as text.
            seenPoint = true;
            sec.tokens.push_back({Token::Point, {}});
        } else if (c == u',') {
            sec.tokens.push_back({Token::Comma, {}});
        } else if (c == u'%') {
            // The flag scales the value, while the token keeps the place where the sign is
            // printed.
            sec.percent = true;
            sec.tokens.push_back({Token::Percent, {}});
        } else {
            literal(QString(c));
        }
    }

    // Integer placeholders, where the first "0" stands, how the commas act.
    qsizetype firstInt = -1, lastInt = -1;
    bool afterPoint = false;
    int placeholder = 0, firstZero = -1;
    for (qsizetype i = 0; i < qsizetype(sec.tokens.size()); ++i) {
        const Token::Kind k = sec.tokens[size_t(i)].kind;
        if (k == Token::Point) afterPoint = true;
        if (k != Token::Zero && k != Token::Hash) continue;
        if (afterPoint) {
            ++sec.decimals;
            if (k == Token::Zero) sec.minDecimals = sec.decimals;
            continue;
        }
        if (firstInt < 0) firstInt = i;
        lastInt = i;
        if (k == Token::Zero && firstZero < 0) firstZero = placeholder;
        ++placeholder;
    }
    sec.intPlaceholders = placeholder;
    // For "#,##0" there are 4 placeholders and the first "0" has index 3, so one digit is always
    // shown.
    sec.minWhole = firstZero < 0 ? 0 : placeholder - firstZero;
    for (qsizetype i = 0; i < qsizetype(sec.tokens.size()); ++i) {
        Token& t = sec.tokens[size_t(i)];
        if (t.kind == Token::Point) break;
        if (t.kind == Token::Comma) {
            // In "#,##0," the placeholders run from token 0 to token 4: the comma at 1 lies
            // between them and groups, the one at 5 follows the last and divides by 1000. A comma
            // before the first placeholder, or in a pattern without any, is text.
            if (firstInt >= 0 && i > firstInt && i < lastInt) {
                sec.grouping = true;
            } else if (firstInt >= 0 && i > lastInt) {
                ++sec.scaleThousands;
            } else {
                t = {Token::Literal, QStringLiteral(",")};
            }
        } else if (t.kind == Token::Literal && i > firstInt && i < lastInt && firstInt >= 0) {
            sec.literalsAmongDigits = true;
        }
    }
    // Commas after the point are plain text.
    afterPoint = false;
    for (Token& t : sec.tokens) {
        if (t.kind == Token::Point) afterPoint = true;
        if (afterPoint && t.kind == Token::Comma) t = {Token::Literal, QStringLiteral(",")};
    }
    return sec;
}

// Only the exponent moves, so no digit is lost: 0.125 under "0.00%" goes from exp -3 to -1 and
// shows as "12.50%".
Decimal scaledFor(Decimal d, const Section& sec) {
    if (d.isZero()) return d;
    if (sec.percent) d.exp += 2;
    d.exp -= 3 * sec.scaleThousands;
    return d;
}

QString grouped(const std::string& digits) {
    QString out;
    const qsizetype n = qsizetype(digits.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Counts from the right: in "1234567" six digits remain at index 1, so a comma goes before
        // the 2. The test on i keeps one from leading "123".
        if (i > 0 && (n - i) % 3 == 0) out += u',';
        out += QChar(digits[size_t(i)]);
    }
    return out;
}

// Expects f to be rounded to this section's decimals, and writes no sign of its own.
QString render(const Section& sec, const Fixed& f) {
    std::string whole = f.whole;
    // The zeros are added before grouping, so 5 under "0,000" becomes "0005" and then "0,005".
    if (whole.size() < size_t(sec.minWhole)) whole.insert(0, size_t(sec.minWhole) - whole.size(), '0');
    std::string frac = f.frac;
    while (frac.size() > size_t(sec.minDecimals) && frac.back() == '0') frac.pop_back();

    // Integer digits go in as one block at the first placeholder (grouped when
    // the pattern groups), unless the pattern mixes text among the integer
    // placeholders ("000-000"): then each placeholder takes its own digit and
    // the first takes any digits the pattern has no room for.
    const bool positional = sec.literalsAmongDigits;
    // Above zero, that many leading placeholders stay empty; below zero, the first one takes the
    // surplus digits. 1234567 under "000-000" gives offset -1, so the first placeholder writes
    // "12" and the result is "1234-567".
    const int offset = sec.intPlaceholders - int(whole.size());
    QString out;
    bool afterPoint = false;
    int intIndex = 0, decIndex = 0;
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
        case Token::Literal: out += t.text; break;
        case Token::Percent: out += u'%'; break;
        case Token::Comma: break;
        case Token::Point:
            // Without integer placeholders the point is the only place for the whole part: 12.5
            // under ".00" gives "12.50". A section with neither, such as " ", shows no digits at
            // all.
            if (sec.intPlaceholders == 0) out += QString::fromStdString(whole);
            afterPoint = true;
            // The point is written even when no decimals follow it: 5 under "0.##" gives "5.".
            out += u'.';
            break;
        case Token::Zero:
        case Token::Hash:
            if (afterPoint) {
                if (size_t(decIndex) < frac.size()) out += QChar(frac[size_t(decIndex)]);
                ++decIndex;
            } else if (!positional) {
                if (intIndex == 0)
                    out += sec.grouping ? grouped(whole) : QString::fromStdString(whole);
                ++intIndex;
            } else {
                const int digit = intIndex - offset;
                if (intIndex == 0 && offset < 0)
                    out += QString::fromStdString(whole.substr(0, size_t(1 - offset)));
                else if (digit >= 0)
                    out += QChar(whole[size_t(digit)]);
                ++intIndex;
            }
            break;
        }
    }
    return out;
}

// Sections split at ";" outside quotes and escapes.
QStringList splitSections(const QString& pattern) {
    // Quotes and backslashes stay in the parts, because parseSection has to read them again. The
    // last part is added even when empty, so the result has at least one element.
    QStringList parts;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'"') quoted = !quoted;
        // Inside quotes a backslash is ordinary text, as it is in parseSection.
        if (c == u'\\' && !quoted && i + 1 < pattern.size()) {
            current += c;
            current += pattern.at(++i);
            continue;
        }
        if (c == u';' && !quoted) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

QString generalNumber(const Decimal& d) {
    if (d.isZero()) return QStringLiteral("0");
    const int decimals = d.exp < 0 ? -d.exp : 0;
    const Fixed f = toFixed(d, decimals);
    QString out = QString::fromStdString(f.whole.empty() ? std::string("0") : f.whole);
    if (!f.frac.empty()) out += u'.' + QString::fromStdString(f.frac);
    return d.negative ? u'-' + out : out;
}

// A value that shows as zero once rounded to its section's decimals is shown
// as zero: with the zero section when the pattern has one (so -0.001 under
// "#,##0.00;-#,##0.00; " is blank), else with the first section and no
// minus sign ("0.00", never "-0.00").  An empty negative or zero section
// stands for the first section, the negative one with a "-" in front.
QString formatDecimal(const Decimal& d, const QString& pattern) {
    // Names match in any letter case and with blanks around them, and a pattern of blanks alone
    // counts as empty. The pattern itself is used untrimmed, so its outer blanks are printed.
    const QString named = pattern.trimmed().toLower();
    if (named.isEmpty() || named == u"general number") return generalNumber(d);
    QString effective = pattern;
    if (named == u"standard")
        effective = QStringLiteral("#,##0.00");
    else if (named == u"fixed")
        effective = QStringLiteral("0.00");
    else if (named == u"percent")
        effective = QStringLiteral("0.00%");
    else if (named == u"currency")
        effective = QStringLiteral("\u00a5#,##0.00;\u00a5-#,##0.00");

    const QStringList parts = splitSections(effective);
    const Section first = parseSection(parts.at(0));
    const bool hasNegative = parts.size() >= 2 && !parts.at(1).isEmpty();
    const bool hasZero = parts.size() >= 3 && !parts.at(2).isEmpty();

    auto zero = [&]() {
        if (hasZero) {
            const Section z = parseSection(parts.at(2));
            return render(z, toFixed(Decimal{}, z.decimals));
        }
        return render(first, toFixed(Decimal{}, first.decimals));
    };
    // Tested before the sign, because a double of -0.0 arrives with negative set and must not show
    // a minus.
    if (d.isZero()) return zero();
    if (d.negative && hasNegative) {
        // The negative section may have its own decimals, percent or scaling, so the value is
        // scaled and rounded anew for it.
        const Section neg = parseSection(parts.at(1));
        const Fixed f = toFixed(scaledFor(d, neg), neg.decimals);
        return f.isZero() ? zero() : render(neg, f);
    }
    const Fixed f = toFixed(scaledFor(d, first), first.decimals);
    if (f.isZero()) return zero();
    const QString out = render(first, f);
    return d.negative ? u'-' + out : out;
}

// ------------------------------------------------------------------ dates

QString padded(int value, int width) {
    // A value wider than the width is kept whole, so width 1 means no padding.
    return QString::number(value).rightJustified(width, u'0');
}

// Upper and lower case count as the same letter, so "YYyy" is one run of four. The index must lie
// inside the text.
int runLength(const QString& s, qsizetype i) {
    const QChar c = s.at(i).toLower();
    qsizetype j = i;
    while (j < s.size() && s.at(j).toLower() == c) ++j;
    return int(j - i);
}

// The next date letter after position i, skipping separators; 0 when none.
QChar nextDateLetter(const QString& s, qsizetype i) {
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i).toLower();
        // Quoted or escaped text ends the search, as do letters and digits that are no date
        // letters, Chinese characters included; only separators such as ":" are skipped.
        if (c == u'"' || c == u'\\') return QChar();
        if (QStringView(u"ymdhns").contains(c)) return c;
        if (c.isLetterOrNumber()) return QChar();
    }
    return QChar();
}

// Reads the pattern from left to right. A run of one date letter forms a single field whose length
// selects the form; everything else is copied.
QString formatDateParts(const QDate& date, const QTime& time, const QString& pattern) {
    QString out;
    QChar last;  // the last date letter emitted, for "m" as minutes after "h"
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar raw = pattern.at(i);
        const QChar c = raw.toLower();
        if (c == u'"') {
            const qsizetype close = pattern.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, end - i - 1);
            // With an unclosed quote this passes the end of the pattern, which ends the loop.
            i = end + 1;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < pattern.size()) out += pattern.at(i + 1);
            i += 2;
            continue;
        }
        if (!QStringView(u"ymdhns").contains(c)) {
            out += raw;
            ++i;
            continue;
        }
        const int n = runLength(pattern, i);
        switch (c.unicode()) {
        // A single "y" is the day of the year: 1 March 2005 gives "60", "yy" gives "05", and three
        // or more letters give "2005".
        case u'y':
            if (n >= 3)
                out += padded(date.year(), 4);
            else if (n == 2)
                out += padded(date.year() % 100, 2);
            else
                out += QString::number(date.dayOfYear());
            break;
        case u'm': {
            // "m" means minutes in "hh:mm" through the "h" before it and in "mm:ss" through the
            // "s" after it; in "yyyy-mm-dd" it is the month.
            const bool minutes = last == u'h' || nextDateLetter(pattern, i + n) == u's';
            out += padded(minutes ? time.minute() : date.month(), n >= 2 ? 2 : 1);
            break;
        }
        case u'd': out += padded(date.day(), n >= 2 ? 2 : 1); break;
        case u'h': out += padded(time.hour(), n >= 2 ? 2 : 1); break;
        case u'n': out += padded(time.minute(), n >= 2 ? 2 : 1); break;
        case u's': out += padded(time.second(), n >= 2 ? 2 : 1); break;
        }
        // Copied text leaves this unchanged, so the "m" in "h时m分" still counts as following the
        // "h".
        last = c;
        i += n;
    }
    return out;
}

}  // namespace

// Not-a-number and infinities have no text in the patterns: they give "".
QString VbFormat(double value, const QString& pattern) {
    // decimalOf would find no digits in "inf" or "nan" and turn them into zero.
    if (!std::isfinite(value)) return QString();
    return formatDecimal(decimalOf(value), pattern);
}

QString VbFormat(Money value, const QString& pattern) {
    return formatDecimal(decimalOf(value), pattern);
}

QString VbFormatDate(const QDate& date, const QString& pattern) {
    if (!date.isValid()) return QString();
    // Midnight fills in for the missing time, so time letters in the pattern print zeros.
    return formatDateParts(date, QTime(0, 0), pattern);
}

QString VbFormatDateTime(const QDateTime& dateTime, const QString& pattern) {
    if (!dateTime.isValid()) return QString();
    return formatDateParts(dateTime.date(), dateTime.time(), pattern);
}

}  // namespace qb
