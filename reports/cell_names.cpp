/*
 * Reads a cell name from left to right, cutting each token off the front of the input.
 * ParseCellName takes the text before the first "(" as the item code and runs one scanner over the
 * rest, which yields the bracketed text and perhaps a suffix. A second scanner then reads the year
 * and the period out of the bracketed text. A part that is missing or not a number keeps its
 * default, so a malformed name gives a result and no error.
 */
#include "reports/cell_names.h"

#include <algorithm>

namespace qb::reports {

int CellNameScanner::next() {
    while (!m_input.isEmpty()) {
        const QChar c = m_input.at(0);
        m_input.remove(0, 1);
        m_token = QString(c);
        if (c == u'(') {
            const qsizetype close = m_input.indexOf(u')');
            if (close >= 0) {
                m_token = m_input.left(close);
                m_input.remove(0, close + 1);
            }
            // Unclosed: the token stays "(" and the rest of the input as it is.
            return m_kind = CellNameToken::Parenthesised;
        }
        if (c == u')')
            return m_kind = CellNameToken::Close;
        if (c == u',')
            return m_kind = CellNameToken::Comma;
        if (c == u'.') {
            // The character after the dot is dropped unread, so any character makes the suffix,
            // and so does a dot at the end.
            if (!m_input.isEmpty())
                m_input.remove(0, 1);
            return m_kind = CellNameToken::Suffix;
        }
        if ((c >= u'0' && c <= u'9') || c == u'-') {
            qsizetype n = 0;
            while (n < m_input.size() && m_input.at(n) >= u'0' && m_input.at(n) <= u'9')
                ++n;
            m_token += m_input.left(n);
            m_input.remove(0, n);
            return m_kind = CellNameToken::Number;
        }
        // Blanks and anything else are passed over.
    }
    return m_kind = CellNameToken::End;
}

bool CellNameScanner::tokenIs(int kind) {
    if (m_kind == -1)
        next();
    return m_kind == kind;
}

namespace {

std::int16_t numberOf(const QString& token) {
    bool ok = false;
    const int v = token.toInt(&ok);
    if (!ok)
        return 0;
    // 40000 becomes 32767, while a lone "-" or a number too long for an int has already given 0.
    return std::int16_t(std::clamp(v, -32768, 32767));
}

}  // namespace

CellNameParts ParseCellName(const QString& name) {
    CellNameParts parts;
    if (name.trimmed().isEmpty())
        return parts;
    const qsizetype open = name.indexOf(u'(');
    if (open < 0) {
        parts.itemCode = name;
        return parts;
    }
    parts.itemCode = name.left(open);
    CellNameScanner outer(name.mid(open));
    outer.next();
    const QString inside = outer.kind() == CellNameToken::Parenthesised ? outer.token() : QString();
    parts.accumulated = outer.next() == CellNameToken::Suffix;
    CellNameScanner scan(inside);
    if (scan.next() == CellNameToken::Number)
        parts.year = numberOf(scan.token());
    scan.next();  // the comma
    if (scan.next() == CellNameToken::Number)
        parts.period = numberOf(scan.token());
    return parts;
}

}  // namespace qb::reports
