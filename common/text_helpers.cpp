/*
 * Trims, tests, quotes, splits and wraps text, mostly by scanning a string once without keeping
 * state between calls. Trimming is the base for the blank tests and the colon split, and byte
 * widths come from CharByteLen, so wrapping and the single-byte test agree on what a character
 * occupies.
 */
#include "common/text_helpers.h"

#include <vector>

namespace qb::common {

QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

bool IsBlank(const QString& text) { return TrimBlanks(text).isEmpty(); }

bool IsBlank(const Value& value) {
    if (value.isMissing()) return true;
    switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::Double:
    case Value::Type::Money: return false;
    default: return IsBlank(value.toText());
    }
}

Value BlankToDefault(const Value& value, const Value& defaultValue) {
    if (value.isNull()) return defaultValue;
    if (value.type() == Value::Type::Text && IsBlank(value.toText())) return defaultValue;
    return value;
}

QString EscapeSqlQuotes(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QString SqlQuote(const QString& text) {
    return QLatin1Char('\'') + EscapeSqlQuotes(text) + QLatin1Char('\'');
}

bool IsSingleByteText(const QString& text) {
    for (QChar c : text)
        if (CharByteLen(c) != 1) return false;
    return true;
}

int CountOccurrences(const QString& text, const QString& part) {
    if (part.isEmpty()) return 0;
    int count = 0;
    qsizetype from = 0;
    while ((from = text.indexOf(part, from, Qt::CaseInsensitive)) >= 0) {
        ++count;
        // Stepping over the whole match keeps hits from overlapping: "aa" is found once in "aaa".
        from += part.size();
    }
    return count;
}

QString PadToWidth(const QString& text, int width) {
    if (width <= 0) return QString();
    if (text.size() >= width) return text.left(width);
    return text + QString(width - text.size(), QLatin1Char(' '));
}

void SplitAtColon(const QString& text, QString& left, QString& right) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        left = right = TrimBlanks(text);
        return;
    }
    // left is written before text is read again for right, so text must not be the same string as
    // left. Only the first colon splits: "a:b:c" gives "a" and "b:c".
    left = TrimBlanks(text.left(colon));
    right = TrimBlanks(text.mid(colon + 1));
}

void CutAtNul(QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) text.truncate(nul);
}

namespace {
bool isAsciiAlnum(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}
}  // namespace

QString WrapText(const QString& text, int n) {
    if (n <= 0) return text;
    // Byte positions are 1-based as in the rule; byteStart[i] is the byte
    // position of character i, and charAt maps a character's byte position
    // back to its index.
    const qsizetype count = text.size();
    std::vector<int> byteStart(count + 1);
    int total = 0;
    for (qsizetype i = 0; i < count; ++i) {
        byteStart[i] = total + 1;
        total += CharByteLen(text.at(i));
    }
    byteStart[count] = total + 1;
    // The second byte of a double-byte character stays -1. Slices must therefore begin and end at
    // character starts, or at total + 1, which maps to the end of the text.
    std::vector<qsizetype> charAt(total + 2, -1);
    for (qsizetype i = 0; i <= count; ++i) charAt[byteStart[i]] = i;
    auto slice = [&](int fromByte, int toByteExclusive) {
        return text.mid(charAt[fromByte], charAt[toByteExclusive] - charAt[fromByte]);
    };

    QString out;
    int s = 1;
    int p = 1;
    int r = 0;  // start of the open letter-digit run, 0 when none is open
    for (;;) {
        // The rest, total - s + 1 bytes, fits on one line, so it goes out unbroken.
        if (total < s + n) {
            out += slice(s, total + 1);
            break;
        }
        if (p - s >= n) {
            // With n = 4, "ab cdef" reaches p = 5 with a run open at r = 4, so the line is cut
            // there and gives "ab " and "cdef". A run that began at or before s has filled the
            // line by itself and is cut at p instead.
            const int cut = s < r ? r : p;
            out += slice(s, cut) + QStringLiteral("\r\n");
            s = cut;
        }
        if (p > total) {
            out += slice(s, total + 1);
            break;
        }
        const QChar c = text.at(charAt[p]);
        if (isAsciiAlnum(c)) {
            if (r == 0) r = p;
        } else {
            r = 0;
        }
        p += CharByteLen(c);
    }
    return out;
}

QString TakeFittingText(QString& text, int widthTwips,
                        const std::function<int(const QString& head)>& measureTwips) {
    qsizetype fits = 0;
    // Each pass measures the whole head again, one character longer, and the first one too wide
    // ends the search. fits then holds the last length that passed, or 0.
    for (qsizetype len = 1; len <= text.size(); ++len) {
        // Never split a surrogate pair.
        if (len < text.size() && text.at(len - 1).isHighSurrogate()) continue;
        if (measureTwips(text.left(len)) > widthTwips) break;
        fits = len;
    }
    const QString head = text.left(fits);
    text.remove(0, fits);
    return head;
}

}  // namespace qb::common
