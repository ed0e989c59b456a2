#include "platform/text/gbk_text.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <iconv.h>
#include <memory>

namespace qb {
namespace {

// The GBK code of every BMP character, built once through iconv: a value
// below 0x100 is a single byte, kNoGbk marks a character GBK cannot encode,
// anything else is a lead byte (high) and a trail byte (low).  Double-byte
// GBK codes lie in 0x8140..0xFEFE, so 0xFFFF is free as the marker.
constexpr std::uint16_t kNoGbk = 0xFFFF;

class GbkTable {
public:
    GbkTable() {
        for (int c = 0; c < 0x80; ++c) m_code[c] = std::uint16_t(c);
        for (int c = 0x80; c < 0x10000; ++c) m_code[c] = kNoGbk;
        iconv_t cd = iconv_open("GBK", "UTF-32LE");
        if (cd == iconv_t(-1)) return;  // no converter: non-ASCII counts one byte, encodes "?"
        for (std::uint32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates are no characters
            char in[4] = {char(c & 0xFF), char((c >> 8) & 0xFF), 0, 0};
            char out[8];
            char* inp = in;
            char* outp = out;
            size_t inLeft = sizeof in, outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) continue;
            const size_t n = size_t(outp - out);
            if (n == 1)
                m_code[c] = std::uint8_t(out[0]);
            else if (n == 2)
                m_code[c] = std::uint16_t((std::uint8_t(out[0]) << 8) | std::uint8_t(out[1]));
        }
        iconv_close(cd);
    }
    std::uint16_t code(char16_t c) const { return m_code[c]; }

private:
    std::array<std::uint16_t, 0x10000> m_code;
};

const GbkTable& table() {
    static const auto t = std::make_unique<GbkTable>();
    return *t;
}

int unitWidth(char16_t c) {
    if (c < 0x80) return 1;
    const std::uint16_t code = table().code(c);
    return code != kNoGbk && code > 0xFF ? 2 : 1;
}

// Walks the text character by character (a surrogate pair is one character,
// which GBK cannot encode, so one byte) and calls f(index, units, pos, width)
// with the character's first UTF-16 index, its length in UTF-16 units, its
// 0-based byte position and its byte width.  f returns false to stop.
template <typename F>
void forEachChar(const QString& text, F f) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    int pos = 0;
    for (qsizetype i = 0; i < size;) {
        qsizetype units = 1;
        int width;
        if (QChar::isHighSurrogate(s[i]) && i + 1 < size && QChar::isLowSurrogate(s[i + 1])) {
            units = 2;
            width = 1;
        } else {
            width = unitWidth(s[i]);
        }
        if (!f(i, units, pos, width)) return;
        pos += width;
        i += units;
    }
}

bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// The characters lying wholly inside the byte range [from, to) (0-based).
QString bytesRange(const QString& text, int from, int to) {
    if (from >= to) return QString();
    qsizetype first = -1, last = -1;
    forEachChar(text, [&](qsizetype i, qsizetype units, int pos, int width) {
        if (pos >= to) return false;
        if (pos >= from && pos + width <= to) {
            if (first < 0) first = i;
            last = i + units;
        }
        return true;
    });
    return first < 0 ? QString() : text.mid(first, last - first);
}

}  // namespace

int CharByteLen(QChar c) { return unitWidth(c.unicode()); }

int ByteLen(const QString& text) {
    int total = 0;
    forEachChar(text, [&](qsizetype, qsizetype, int, int width) {
        total += width;
        return true;
    });
    return total;
}

QString LeftBytes(const QString& text, int n) {
    if (n <= 0) return QString();
    if (isAscii(text)) return text.left(n);
    return bytesRange(text, 0, n);
}

QString RightBytes(const QString& text, int n) {
    if (n <= 0) return QString();
    if (isAscii(text)) return text.right(n);
    const int total = ByteLen(text);
    return bytesRange(text, n >= total ? 0 : total - n, total);
}

// A start below 1 is read as 1; the count still runs from the given start, so
// MidBytes(t, 0, 3) gives the first two bytes, as a range of byte positions.
QString MidBytes(const QString& text, int start, int n) {
    if (n == 0) return QString();
    const qint64 from = qint64(start) - 1;
    const qint64 to = n < 0 ? qint64(INT_MAX) : from + n;
    if (to <= 0) return QString();
    const int clippedFrom = from < 0 ? 0 : int(from);
    const int clippedTo = to > INT_MAX ? INT_MAX : int(to);
    if (isAscii(text)) return text.mid(clippedFrom, clippedTo - clippedFrom);
    return bytesRange(text, clippedFrom, clippedTo);
}

QByteArray ToGbk(const QString& text) {
    if (isAscii(text)) return text.toLatin1();
    QByteArray out;
    out.reserve(text.size() * 2);
    const GbkTable& t = table();
    forEachChar(text, [&](qsizetype i, qsizetype units, int, int) {
        const std::uint16_t code = units == 2 ? kNoGbk : t.code(text.at(i).unicode());
        if (code == kNoGbk) {
            out += '?';
        } else if (code > 0xFF) {
            out += char(code >> 8);
            out += char(code & 0xFF);
        } else {
            out += char(code);
        }
        return true;
    });
    return out;
}

QString FromGbk(const QByteArray& bytes) {
    bool ascii = true;
    for (char b : bytes)
        if (std::uint8_t(b) >= 0x80) { ascii = false; break; }
    if (ascii) return QString::fromLatin1(bytes);

    iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    if (cd == iconv_t(-1)) return QString::fromLatin1(bytes);
    QString result;
    result.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char16_t buf[512];
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(buf);
        size_t outLeft = sizeof buf;
        const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        const int err = errno;
        result.append(reinterpret_cast<const QChar*>(buf),
                      qsizetype((sizeof buf - outLeft) / sizeof(char16_t)));
        if (rc != size_t(-1) || err == E2BIG) continue;
        // EILSEQ: an invalid byte; EINVAL: a sequence cut off at the end.
        result.append(QChar(QChar::ReplacementCharacter));
        if (err == EINVAL) break;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return result;
}

}  // namespace qb
