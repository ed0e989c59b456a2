#pragma once
// Cell names of reports: an item code, "(" year "," period ")" and ".L"
// for an accumulated amount ("101(0,0)", "A015(-1,12).L"); blank for no
// name.  The scanner reads such a text one token at a time; ParseCellName
// splits a name into its parts, as far as a malformed text allows.

#include <QString>
#include <cstdint>

namespace qb::reports {

namespace CellNameToken {
constexpr int End = 0;
constexpr int Parenthesised = 5;  // the text between "(" and ")"
constexpr int Close = 6;          // ")"
constexpr int Comma = 9;
constexpr int Suffix = 10;        // "." and one more character
constexpr int Number = 11;        // a digit or "-" and the digits after it
}  // namespace CellNameToken

class CellNameScanner {
public:
    explicit CellNameScanner(const QString& input = QString()) : m_input(input) {}
    void setInput(const QString& input) { m_input = input; }
    const QString& input() const { return m_input; }
    // Reads the next token; returns its kind.
    int next();
    // Reads a first token when none has been read; true when the current
    // token is of that kind.
    bool tokenIs(int kind);
    const QString& token() const { return m_token; }
    int kind() const { return m_kind; }

private:
    QString m_input;
    QString m_token;
    int m_kind = -1;
};

struct CellNameParts {
    QString itemCode;
    std::int16_t year = 0;
    std::int16_t period = 0;
    bool accumulated = false;
};

CellNameParts ParseCellName(const QString& name);

}  // namespace qb::reports
