// The formula parser: recursive descent over the text, one character at a
// time (the account formula and the sheet name have no tokens of their own
// that a separate scanner could give).
#include "platform/formula/formula.h"

#include <algorithm>
#include <cmath>

namespace qb::formula {

namespace {

// ASCII letters only, so function names and cell letters never take in a Chinese character;
// isVariableStart is the wider test for dialects with variables.
bool isNameStart(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool isNameChar(QChar c) {
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
// Names of a variable dialect: letters of any script, digits, "_".
bool isVariableStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isVariableChar(QChar c) {
    return isVariableStart(c) || isDigit(c);
}

// The words that end a variable's name once it is a known one.
const char16_t* const kKeywords[] = {u"不是", u"是", u"且", u"或", u"则"};

// Only whether some keyword starts at `i` counts, not which one, so the order of kKeywords is free
// here.
bool keywordAt(const QString& s, qsizetype i) {
    for (const char16_t* k : kKeywords)
        if (QStringView(s).mid(i).startsWith(QStringView(k)))
            return true;
    return false;
}

class Parser {
public:
    // Text, dialect and name table are held by reference, so all three must outlive the parser.
    // The parsing state is never reset, so one Parser serves one run().
    Parser(const QString& text, const Dialect& dialect, const NameTable& names)
        : m_s(text), m_d(dialect), m_names(names) {}

    ParseResult run() {
        ParseResult r;
        if (m_d.itemFormulas) {
            // What follows a complete expression is ignored; only a formula
            // nested beyond the limits is refused.
            NodePtr root = itemExpr();
            // itemPeek first passes over foreign characters and records them itself; a token still
            // standing here is text after a complete formula, ignored but recorded.
            if (!itemPeek().isNull())
                loose(m_i);
            // The item functions hand back nodes even after a failure, so the flag, not a null
            // root, tells that the formula was refused.
            if (m_failed) {
                r.errorPos = m_errorPos;
                return r;
            }
            r.root = std::move(root);
            r.looseAt = m_looseAt < 0 ? 0 : int(m_looseAt) + 1;
            return r;
        }
        NodePtr root = top();
        // A complete expression must reach the end of the text. In "1 2" the expression ends after
        // the 1, the blank is skipped and the error is reported at position 3.
        skip();
        if (!m_failed && m_i < m_s.size())
            fail(m_i);
        if (m_failed || !root) {
            r.errorPos = m_errorPos;
            r.unknownName = m_unknownName;
            return r;
        }
        r.root = std::move(root);
        return r;
    }

private:
    void skip() {
        while (m_i < m_s.size() && (m_s.at(m_i) == u' ' || m_s.at(m_i) == u'\t' || m_s.at(m_i) == u'\u3000'))
            ++m_i;
    }
    // Moves m_i past blanks even when the caller then takes nothing. Callers that need the end of
    // the last token save m_i first and put it back.
    QChar peek() {
        skip();
        return m_i < m_s.size() ? m_s.at(m_i) : QChar();
    }
    // The first error wins. Callers unwinding from a null node call fail again with their own m_i,
    // and the guard keeps those calls from overwriting the innermost, most exact position. The
    // null result lets a caller fail and return in one statement.
    NodePtr fail(qsizetype at) {
        if (!m_failed) {
            m_failed = true;
            m_errorPos = int(at) + 1;
        }
        return nullptr;
    }
    // `pos` becomes 1-based here, while `end` stays 0 until close() or the caller sets it.
    NodePtr make(Node::Kind kind, qsizetype pos) {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->pos = int(pos) + 1;
        return n;
    }
    // Call it right after the node's last character is read and before blanks are skipped, or the
    // node's span grows. For "12" at the start of the text, pos is 1 and end is 3, so end - pos is
    // the length.
    void close(Node& n) { n.end = int(m_i) + 1; }

    // A parenthesis, a call's arguments or a sign being read: each recurses,
    // so their nesting is bounded (tooDeep past kMaxFormulaNesting).
    class Nest {
    public:
        // The destructor lowers the count on every way out, early error returns included, so
        // m_nesting equals the number of levels now open. Signs, parentheses and calls share the
        // one count.
        explicit Nest(Parser& p) : m_p(p) { ++m_p.m_nesting; }
        ~Nest() { --m_p.m_nesting; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
        // Tested after this level has been counted: 256 open levels pass and the 257th is refused.
        bool tooDeep() const { return m_p.m_nesting > kMaxFormulaNesting; }

    private:
        Parser& m_p;
    };

    // The node, or the error at `at` when its tree is too deep to walk.
    NodePtr bounded(NodePtr n, qsizetype at) {
        if (n && n->height > kMaxFormulaDepth)
            return fail(at);
        return n;
    }

    // The entry for a whole formula and for the inside of a parenthesis. In a dialect without
    // comparisons a "=" is never read as an operator; it is left standing and reported by the
    // caller.
    NodePtr top() { return m_d.comparisons ? orExpr() : expr(); }

    bool word(const char16_t* w) {
        skip();
        if (!QStringView(m_s).mid(m_i).startsWith(QStringView(w)))
            return false;
        m_i += qsizetype(std::char_traits<char16_t>::length(w));
        return true;
    }

    // A left-associative chain of `next`: `op` reads one joining operator
    // and gives its code, with `at` where it stands (0: no operator follows).
    // The operands of one chain hang side by side under one Binary node, its
    // operators in `ops`, as in the item languages: a sum of any length is
    // one level deeper than its deepest term.
    template <typename Op>
    NodePtr chain(NodePtr (Parser::*next)(), Op op) {
        NodePtr left = (this->*next)();
        // Tells whether `left` is this chain's own node. Its kind cannot tell: in "(1+2)-3" the
        // first operand is already a Binary, and it must be wrapped as one operand rather than
        // extended.
        bool joined = false;
        while (left && !m_failed) {
            qsizetype at = m_i;
            const char16_t code = op(at);
            if (!code)
                break;
            NodePtr right = (this->*next)();
            if (!right)
                return fail(m_i);
            if (!joined) {
                left = binary(code, std::move(left), std::move(right), at);
                joined = true;
            } else {
                // The first join stores its operator in `op` alone, so it has to move into `ops`
                // before a second one is added. "1-2+3" ends with args 1, 2, 3 and ops "-+", read
                // from the left as (1-2)+3; without this step `ops` would be one short of the
                // joins.
                if (left->ops.empty())
                    left->ops.push_back(left->op);
                left->ops.push_back(code);
                left->end = right->end;
                // A further operand lies beside the others, so only an operand deeper than those
                // before raises the height. The fields of `right` must be read before it is moved
                // into `args`.
                left->height = std::max(left->height, right->height + 1);
                left->args.push_back(std::move(right));
            }
            left = bounded(std::move(left), at);
        }
        return left;
    }

    NodePtr orExpr() {
        return chain(&Parser::andExpr, [this](qsizetype&) { return word(u"或") ? u'|' : u'\0'; });
    }

    NodePtr andExpr() {
        return chain(&Parser::comparison, [this](qsizetype&) { return word(u"且") ? u'&' : u'\0'; });
    }

    // Takes at most one comparison and does not chain: in "1<2<3" the second "<" is left over and
    // becomes the error, at position 4. Joining comparisons needs "且" or "或", or parentheses.
    NodePtr comparison() {
        NodePtr left = expr();
        if (!left || m_failed)
            return left;
        // The first match wins, so each two-character sign must stand before the one-character
        // sign it begins with. With "<" ahead of "<=", "A<=B" would take the "<" and then fail on
        // "=".
        const struct {
            const char16_t* text;
            char16_t op;
        } ops[] = {{u"<>", u'#'}, {u"<=", u'l'}, {u">=", u'g'}, {u"=", u'='}, {u"<", u'<'},
                   {u">", u'>'}, {u"不是", u'#'}, {u"是", u'='}};
        for (const auto& o : ops) {
            const qsizetype at = m_i;
            if (!word(o.text))
                continue;
            NodePtr right = expr();
            if (!right)
                return fail(m_i);
            return bounded(binary(o.op, std::move(left), std::move(right), at), at);
        }
        return left;
    }

    // One of `ops` (characters) at the next place, read past.
    char16_t symbol(const char16_t* ops, qsizetype& at) {
        // `at` is set only when an operator is found, and to the operator itself, past any blanks;
        // chain reports a tree that is too deep there.
        const QChar c = peek();
        if (c.isNull() || !std::char_traits<char16_t>::find(ops, std::char_traits<char16_t>::length(ops), c.unicode()))
            return u'\0';
        at = m_i++;
        return c.unicode();
    }

    NodePtr expr() {
        return chain(&Parser::term, [this](qsizetype& at) { return symbol(u"+-", at); });
    }

    NodePtr term() {
        return chain(&Parser::unary, [this](qsizetype& at) { return symbol(u"*/\\", at); });
    }

    NodePtr binary(char16_t op, NodePtr left, NodePtr right, qsizetype at) {
        auto n = make(Node::Kind::Binary, at);
        n->op = op;
        // The node spans its operands, so its position is that of the left operand and not of the
        // operator at `at`. Both operands must be non-null, and their fields are read before they
        // are moved.
        n->pos = left->pos;
        n->end = right->end;
        n->height = 1 + std::max(left->height, right->height);
        n->args.push_back(std::move(left));
        n->args.push_back(std::move(right));
        return n;
    }

    NodePtr unary() {
        const QChar c = peek();
        if (c == u'-' || c == u'+') {
            const qsizetype at = m_i++;
            // Counted for "+" too, although it leaves no node: each sign is one more recursion of
            // unary(), which the height of the tree would not show.
            const Nest nest(*this);
            if (nest.tooDeep())
                return fail(at);
            NodePtr inner = unary();
            if (!inner)
                return fail(m_i);
            if (c == u'+')
                return inner;
            auto n = make(Node::Kind::Negate, at);
            n->end = inner->end;
            n->height = inner->height + 1;
            n->args.push_back(std::move(inner));
            return bounded(std::move(n), at);
        }
        return primary();
    }

    NodePtr primary() {
        const QChar c = peek();
        const qsizetype at = m_i;
        if (c.isNull())
            return fail(m_i);
        if (isDigit(c) || c == u'.')
            return number();
        if (c == u'"')
            return text();
        if (c == u'(') {
            const Nest nest(*this);
            if (nest.tooDeep())
                return fail(at);
            ++m_i;
            // top() rather than expr(), so a comparison may stand inside parentheses, as in
            // "(1<2)+1".
            NodePtr inner = top();
            if (!inner)
                return fail(m_i);
            if (peek() != u')')
                return fail(m_i);
            ++m_i;
            // Parentheses leave no node, only the shape of the tree. The inner node's pos and end
            // exclude them, which matters to code that cuts or replaces text by these positions.
            return inner;
        }
        if (c == u'[' && m_d.sheetReferences)
            return sheetReference();
        if (c == u'<' && m_d.accountFormulas)
            return accountFormula();
        // Reads back the text that a reference turns into when its cell is gone, so a formula
        // holding one still parses and the rest of its references can still be moved.
        if (c == u'#' && QStringView(m_s).mid(m_i).startsWith(Errors::BadReference)) {
            auto n = make(Node::Kind::BadRef, at);
            m_i += Errors::BadReference.size();
            close(*n);
            return n;
        }
        // Must come before nameOrCell: isVariableStart accepts everything isNameStart does, so in
        // a variable dialect a name is always a variable, never a cell or a function call.
        if (m_d.variables && isVariableStart(c))
            return variable();
        if (isNameStart(c))
            return nameOrCell();
        return fail(at);
    }

    NodePtr variable() {
        const qsizetype at = m_i;
        m_i = NameEnd(m_s, at, m_names);
        const QString name = m_s.mid(at, m_i - at);
        // Without a table every name is unknown and gives an error, not a variable with number -1.
        const int index = m_names ? m_names(name) : -1;
        if (index < 0) {
            // Kept only for the first error, so that the name and m_errorPos describe the same
            // place.
            if (!m_failed)
                m_unknownName = name;
            return fail(at);
        }
        auto n = make(Node::Kind::Variable, at);
        n->variable = index;
        n->text = name;
        close(*n);
        return n;
    }

    // Reads digits and one point, no sign (unary has taken it) and no exponent: "1E5" reads 1 and
    // leaves "E5", which becomes an error. A lone "." fails in the conversion and is reported at
    // its start.
    NodePtr number() {
        const qsizetype at = m_i;
        while (m_i < m_s.size() && isDigit(m_s.at(m_i)))
            ++m_i;
        if (m_i < m_s.size() && m_s.at(m_i) == u'.') {
            ++m_i;
            while (m_i < m_s.size() && isDigit(m_s.at(m_i)))
                ++m_i;
        }
        bool ok = false;
        const double v = QStringView(m_s).mid(at, m_i - at).toDouble(&ok);
        if (!ok)
            return fail(at);
        auto n = make(Node::Kind::Number, at);
        n->number = v;
        close(*n);
        return n;
    }

    NodePtr text() {
        const qsizetype at = m_i++;
        QString out;
        while (true) {
            if (m_i >= m_s.size())
                return fail(at);
            const QChar c = m_s.at(m_i++);
            if (c == u'"') {
                // A doubled quote stands for one quote and does not end the literal: "a""b"
                // between its outer quotes gives a"b. Blanks inside are kept, and a literal
                // without its end is reported at the opening quote.
                if (m_i < m_s.size() && m_s.at(m_i) == u'"') {
                    out += c;
                    ++m_i;
                    continue;
                }
                break;
            }
            out += c;
        }
        auto n = make(Node::Kind::Text, at);
        n->text = out;
        close(*n);
        return n;
    }

    // A cell address at the current position (no blanks skipped inside).
    bool cellAt(int* row, int* col) {
        // Works on a local index and moves m_i only on success, so after a false the caller can
        // read the same characters as something else. The outputs are left alone on failure as
        // well.
        qsizetype j = m_i;
        while (j < m_s.size() && isNameStart(m_s.at(j)) && m_s.at(j) != u'_')
            ++j;
        const qsizetype letters = j - m_i;
        if (letters < 1 || letters > 2)
            return false;
        const qsizetype digits = j;
        while (j < m_s.size() && isDigit(m_s.at(j)))
            ++j;
        // A name character straight after the digits means a longer name, so "AB12C" is not the
        // cell AB12 with a C left over.
        if (j == digits || (j < m_s.size() && isNameChar(m_s.at(j))))
            return false;
        const int c = ColumnNumber(m_s.mid(m_i, letters));
        bool ok = false;
        const int r = QStringView(m_s).mid(digits, j - digits).toInt(&ok);
        if (c < 1 || !ok || r < 1 || r > kMaxRows)
            return false;
        *row = r;
        *col = c;
        m_i = j;
        return true;
    }

    // After a first cell: an optional ":" and second cell make a range.
    NodePtr cellOrRange(qsizetype at, int row, int col, Node::Kind cellKind, Node::Kind rangeKind) {
        auto n = make(cellKind, at);
        n->row1 = n->row2 = row;
        n->col1 = n->col2 = col;
        // Looking for ":" may skip blanks. Without a ":" the position goes back, so in "A1 +B1"
        // the first node ends right after "A1".
        const qsizetype save = m_i;
        if (peek() == u':') {
            ++m_i;
            skip();
            int r2 = 0, c2 = 0;
            if (!cellAt(&r2, &c2))
                return fail(m_i);
            n->kind = rangeKind;
            // The corners are put in order whichever way they were typed: "B5:A2" gives rows 2 to
            // 5 and columns 1 to 2. Code walking a range can rely on row1 <= row2 and col1 <=
            // col2.
            n->row1 = std::min(row, r2);
            n->row2 = std::max(row, r2);
            n->col1 = std::min(col, c2);
            n->col2 = std::max(col, c2);
        } else {
            m_i = save;
        }
        close(*n);
        return n;
    }

    NodePtr nameOrCell() {
        const qsizetype at = m_i;
        int row = 0, col = 0;
        if (m_d.cellReferences && cellAt(&row, &col)) {
            // "AB12(" would be a call of a function named like a cell.
            if (peek() != u'(')
                return cellOrRange(at, row, col, Node::Kind::Cell, Node::Kind::Range);
            // cellAt has moved past the letters and digits, so they are read again as the start of
            // a function name.
            m_i = at;
        }
        qsizetype j = m_i;
        while (j < m_s.size() && isNameChar(m_s.at(j)))
            ++j;
        const QString name = m_s.mid(m_i, j - m_i).toUpper();
        m_i = j;
        // Without "(" the name is nothing this grammar knows, and the error points at its first
        // character. Whether a function of that name exists is not checked here.
        if (peek() != u'(')
            return fail(at);
        ++m_i;
        const Nest nest(*this);
        if (nest.tooDeep())
            return fail(at);
        auto n = make(Node::Kind::Call, at);
        n->text = name;
        // Has to be tested before the loop, which would read ")" as an argument left out: "F()"
        // has no arguments, while "F(1,)" and "F(,1)" have two each.
        if (peek() == u')') {
            ++m_i;
            close(*n);
            return n;
        }
        while (true) {
            NodePtr arg;
            const QChar c = peek();
            if (c == u',' || c == u')') {
                // An argument left out: an empty text.
                arg = make(Node::Kind::Text, m_i);
                close(*arg);
            } else {
                // expr(), not top(): a bare comparison is not an argument, only one in parentheses
                // where the dialect has comparisons.
                arg = expr();
                if (!arg)
                    return fail(m_i);
            }
            n->height = std::max(n->height, arg->height + 1);
            n->args.push_back(std::move(arg));
            const QChar sep = peek();
            if (sep == u',') {
                ++m_i;
                continue;
            }
            if (sep == u')') {
                ++m_i;
                break;
            }
            return fail(m_i);
        }
        close(*n);
        return bounded(std::move(n), at);
    }

    NodePtr sheetReference() {
        const qsizetype at = m_i++;
        // The name runs to the first "]", so it cannot contain one. The local `close` hides the
        // method of that name for the rest of this function.
        const qsizetype close = m_s.indexOf(u']', m_i);
        if (close < 0)
            return fail(at);
        const QString name = m_s.mid(m_i, close - m_i).trimmed();
        m_i = close + 1;
        if (name.isEmpty())
            return fail(at + 1);
        if (peek() != u'!')
            return fail(m_i);
        ++m_i;
        skip();
        int row = 0, col = 0;
        if (!cellAt(&row, &col))
            return fail(m_i);
        // Passing the place of "[" makes the node span the sheet name as well. The second corner
        // of a range carries no sheet of its own, since cellOrRange reads just a cell after the
        // ":".
        NodePtr n = cellOrRange(at, row, col, Node::Kind::SheetCell, Node::Kind::SheetRange);
        if (n)
            n->text = name;
        return n;
    }

    // Accepts -32768 to 32767, with "+" or "-" directly before the digits. On failure `out` keeps
    // its value, and m_i has moved past blanks at most, so the caller reports the error where the
    // number should stand.
    bool signedInt(int* out) {
        skip();
        qsizetype j = m_i;
        if (j < m_s.size() && (m_s.at(j) == u'-' || m_s.at(j) == u'+'))
            ++j;
        const qsizetype digits = j;
        while (j < m_s.size() && isDigit(m_s.at(j)))
            ++j;
        if (j == digits)
            return false;
        bool ok = false;
        const int v = QStringView(m_s).mid(m_i, j - m_i).toInt(&ok);
        if (!ok || v < -32768 || v > 32767)
            return false;
        *out = v;
        m_i = j;
        return true;
    }

    // p [":" p]
    bool periods(AccountRef& ref) {
        if (!signedInt(&ref.periodFrom))
            return false;
        const qsizetype save = m_i;
        if (peek() == u':') {
            ++m_i;
            if (!signedInt(&ref.periodTo))
                return false;
        } else {
            // No second period: periodTo keeps its default of 32767, and the blanks skipped are
            // given back so the node ends at its last digit.
            m_i = save;
        }
        return true;
    }

    NodePtr accountFormula() {
        const qsizetype at = m_i++;
        const qsizetype close = m_s.indexOf(u'>', m_i);
        if (close < 0)
            return fail(at);
        auto n = make(Node::Kind::Account, at);
        AccountRef& ref = n->account;
        // Taken as it stands, inner blanks included, and not checked here; unlike a sheet name it
        // is neither trimmed nor refused when empty.
        ref.acctSpec = m_s.mid(m_i, close - m_i);
        m_i = close + 1;
        // The suffixes are tested without skipping blanks and in one fixed order: "$", then ".",
        // then "@". A blank before one, or "$" after ".", leaves it unread, and the formula fails
        // there. Blanks are allowed only once "@" is read.
        if (m_i < m_s.size() && m_s.at(m_i) == u'$') {
            qsizetype j = ++m_i;
            while (j < m_s.size() && (m_s.at(j).isLetterOrNumber() || m_s.at(j) == u'_'))
                ++j;
            if (j == m_i)
                return fail(m_i);
            ref.currency = m_s.mid(m_i, j - m_i);
            m_i = j;
        }
        if (m_i < m_s.size() && m_s.at(m_i) == u'.') {
            qsizetype j = ++m_i;
            while (j < m_s.size() && isNameStart(m_s.at(j)))
                ++j;
            const auto type = m_d.valueTypes.find(m_s.mid(m_i, j - m_i).toUpper());
            if (j == m_i || type == m_d.valueTypes.end())
                return fail(m_i);
            ref.valueType = type->second;
            m_i = j;
        }
        if (m_i < m_s.size() && m_s.at(m_i) == u'@') {
            ++m_i;
            // The parenthesis decides the form: "@(-1,2:5)" gives year -1, periodFrom 2 and
            // periodTo 5, while "@2:5" leaves the year at 0.
            if (peek() == u'(') {
                ++m_i;
                if (!signedInt(&ref.year))
                    return fail(m_i);
                if (peek() != u',')
                    return fail(m_i);
                ++m_i;
                if (!periods(ref))
                    return fail(m_i);
                if (peek() != u')')
                    return fail(m_i);
                ++m_i;
            } else if (!periods(ref)) {
                return fail(m_i);
            }
        }
        // Written with this-> because the local `close`, the index of ">", hides the method.
        this->close(*n);
        return n;
    }

    // ------------------------------------------------ item formulas

    // The first place where the text stops reading as the grammar has it.
    void loose(qsizetype at) {
        if (m_looseAt < 0)
            m_looseAt = at;
    }
    // Passes over blanks and every character the item language lacks.
    void itemSkip() {
        static const QString kTokens = QStringLiteral("+-*/()[]:<.0123456789");
        static const QString kRelationTokens = QStringLiteral("+-*/():<.0123456789");
        // ">" is in neither list: itemAccountCode searches for its own ">", so one met anywhere
        // else is passed over as foreign. Leaving out "[" and "]" is what keeps the relation
        // language from ever reaching itemRows.
        const QString& tokens = m_d.relationSides ? kRelationTokens : kTokens;
        while (m_i < m_s.size() && !tokens.contains(m_s.at(m_i))) {
            const QChar c = m_s.at(m_i);
            if (c != u' ' && c != u'\t' && c != u'\u3000')
                loose(m_i);
            ++m_i;
        }
    }
    QChar itemPeek() {
        itemSkip();
        return m_i < m_s.size() ? m_s.at(m_i) : QChar();
    }
    // A Number node of value 0 standing for an operand that cannot be read. The item functions
    // return this and never null, which is why itemLevel and itemFactor use their operands without
    // a test.
    NodePtr zero(qsizetype at) {
        auto n = make(Node::Kind::Number, at);
        close(*n);
        return n;
    }

    // An item tree as deep as the limit takes no more: the formula is
    // refused there, as the other languages refuse it, and the rest of the
    // text is passed over.  Operands of one level hang side by side under
    // one node (a chain of any length is two levels), so only parentheses,
    // which Nest bounds, make a tree deep.
    bool itemFull(const Node& n) {
        if (n.height < kMaxFormulaDepth)
            return false;
        fail(m_i);
        // Jumping to the end makes the calls still open find no operator and no operand, so they
        // unwind without reading further.
        m_i = m_s.size();
        return true;
    }

    // One level of the item grammar: operands read by `operand`, joined
    // left to right by the two operators of the level into one chain node
    // (Binary, its operators in `ops`).
    NodePtr itemLevel(char16_t op1, char16_t op2, NodePtr (Parser::*operand)()) {
        NodePtr first = (this->*operand)();
        NodePtr chain;
        while (!itemFull(chain ? *chain : *first)) {
            const QChar c = itemPeek();
            if (c != op1 && c != op2)
                break;
            const qsizetype at = m_i++;
            // The chain node is made at the first operator, so a lone operand comes back as it is
            // and adds no level. After the move `first` is empty, and the loop condition has to
            // look at `chain` from then on.
            if (!chain) {
                chain = make(Node::Kind::Binary, at);
                chain->op = c.unicode();
                chain->pos = first->pos;
                chain->height = first->height + 1;
                chain->args.push_back(std::move(first));
            }
            NodePtr right = (this->*operand)();
            // Unlike chain(), this records every operator, the first included, so `ops` is filled
            // even for one join and `op` repeats its first entry.
            chain->ops.push_back(c.unicode());
            chain->end = right->end;
            chain->height = std::max(chain->height, right->height + 1);
            chain->args.push_back(std::move(right));
        }
        return chain ? std::move(chain) : std::move(first);
    }
    NodePtr itemExpr() { return itemLevel(u'+', u'-', &Parser::itemTerm); }
    NodePtr itemTerm() { return itemLevel(u'*', u'/', &Parser::itemFactor); }

    NodePtr itemFactor() {
        const QChar c = itemPeek();
        // One sign and no recursion, hence no Nest. In "--5" the second "-" starts no primary: it
        // counts 0, the 5 is ignored as text after the formula, and looseAt is 2.
        if (c != u'-' && c != u'+')
            return itemPrimary();
        const qsizetype at = m_i++;
        NodePtr inner = itemPrimary();
        if (c == u'+')
            return inner;
        auto n = make(Node::Kind::Negate, at);
        n->end = inner->end;
        n->height = inner->height + 1;
        n->args.push_back(std::move(inner));
        return n;
    }

    // A run of digits and points; a second point ends the value (the run
    // is taken whole).  Nothing there: nullopt, nothing taken.
    std::optional<double> itemNumber() {
        const QChar c = itemPeek();
        if (!isDigit(c) && c != u'.')
            return std::nullopt;
        const qsizetype at = m_i;
        qsizetype valueEnd = -1;
        bool point = false;
        while (m_i < m_s.size() && (isDigit(m_s.at(m_i)) || m_s.at(m_i) == u'.')) {
            if (m_s.at(m_i) == u'.') {
                // Only the second point sets valueEnd; the loop still runs to the end of the
                // digits and points so that none is left to be read as another token. "1.5.7"
                // stops its value at index 3, giving 1.5, and takes all five characters.
                if (point && valueEnd < 0) {
                    valueEnd = m_i;
                    loose(m_i);
                }
                point = true;
            }
            ++m_i;
        }
        if (valueEnd >= 0 && m_d.relationSides)
            return 0.0;
        const QStringView run = QStringView(m_s).mid(at, (valueEnd < 0 ? m_i : valueEnd) - at);
        bool ok = false;
        const double v = run.toDouble(&ok);
        return ok ? v : 0.0;
    }

    NodePtr itemPrimary() {
        const QChar c = itemPeek();
        const qsizetype at = m_i;
        if (c.isNull()) {
            loose(at);  // an operand missing at the end
            return zero(at);
        }
        if (isDigit(c) || c == u'.') {
            auto n = make(Node::Kind::Number, at);
            // The value is always there: c has just passed the test itemNumber makes at the same
            // place.
            n->number = *itemNumber();
            close(*n);
            return n;
        }
        if (c == u'(') {
            const Nest nest(*this);
            if (nest.tooDeep()) {
                fail(at);
                m_i = m_s.size();
                // The limit is an error here too, but the callers need a node, so a zero goes back
                // and run() drops the tree on seeing m_failed.
                return zero(at);
            }
            ++m_i;
            NodePtr inner = itemExpr();
            // A missing ")" is taken as read: "(1+2" gives 3, with looseAt 5, just past the text.
            if (itemPeek() == u')')
                ++m_i;
            else
                loose(m_i);
            return inner;
        }
        if (c == u'[')
            return itemRows();
        if (c == u'<')
            return itemAccount();
        // Stepping over the token uses it up as the operand. In "2+*3" the "*" counts 0 and the 3
        // then follows no operator, so the result is 2 and looseAt is 3.
        loose(at);
        ++m_i;  // a token that starts no primary
        return zero(at);
    }

    NodePtr itemRows() {
        const qsizetype at = m_i++;
        const std::optional<double> first = itemNumber();
        if (!first) {
            loose(m_i);
            if (itemPeek() == u']')
                ++m_i;
            return zero(at);
        }
        auto n = make(Node::Kind::Cell, at);
        n->row1 = n->row2 = rowNumber(*first);
        n->col1 = n->col2 = 1;
        if (itemPeek() == u':') {
            ++m_i;
            if (const std::optional<double> last = itemNumber()) {
                n->kind = Node::Kind::Range;
                // Keeps row2 from falling below row1: "[5:3]" becomes a range of row 5 alone. With
                // no number after the ":", as in "[5:]", the node stays the single Cell of row 5.
                n->row2 = std::max(n->row1, rowNumber(*last));
            } else {
                loose(m_i);
            }
        }
        if (itemPeek() == u']')
            ++m_i;
        else
            loose(m_i);
        close(*n);
        return n;
    }

    static int rowNumber(double v) {
        const double r = std::nearbyint(v);
        // Limited before the conversion, since an int cannot hold every double. Anything larger
        // becomes 65536, one past the last row, so it cannot pass for an existing row. Under the
        // default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
        return r < 0 ? 0 : (r > kMaxRows ? kMaxRows + 1 : int(r));
    }

    // "<code>" taken literally; without its ">" the rest of the text is
    // lost and counts 0.
    std::optional<QString> itemAccountCode() {
        // m_i must stand on the "<". The code is not trimmed, and "<>" gives an empty code, which
        // differs from the nullopt of a missing ">".
        const qsizetype close = m_s.indexOf(u'>', m_i + 1);
        if (close < 0) {
            loose(m_i);
            m_i = m_s.size();
            return std::nullopt;
        }
        const QString code = m_s.mid(m_i + 1, close - m_i - 1);
        m_i = close + 1;
        return code;
    }

    NodePtr itemAccount() {
        const qsizetype at = m_i;
        const std::optional<QString> first = itemAccountCode();
        if (!first)
            return zero(at);
        auto n = make(Node::Kind::Account, at);
        n->account.acctSpec = *first;
        const qsizetype save = m_i;
        if (itemPeek() == u':') {
            ++m_i;
            if (itemPeek() == u'<') {
                // If the second code lacks its ">", the account stays a single one and the text is
                // used up, so nothing after it is read.
                if (const std::optional<QString> last = itemAccountCode()) {
                    n->account.isRange = true;
                    n->account.acctSpecTo = *last;
                }
            } else {
                loose(m_i);
            }
        } else {
            m_i = save;
        }
        close(*n);
        return n;
    }

    const QString& m_s;
    const Dialect& m_d;
    const NameTable& m_names;
    // An index from 0, like m_looseAt; the positions in nodes and in the result count from 1.
    qsizetype m_i = 0;
    int m_nesting = 0;
    // In the item languages only the depth and nesting limits set this; any other oddity goes to
    // m_looseAt.
    bool m_failed = false;
    int m_errorPos = 0;
    // -1 means nothing recorded, because 0 is a real place: the first character.
    qsizetype m_looseAt = -1;
    QString m_unknownName;
};

}  // namespace

// The nodes hold their own copies of names and codes, so the tree stays valid after `text` is
// gone.
ParseResult Parse(const QString& text, const Dialect& dialect, const NameTable& names) {
    Parser p(text, dialect, names);
    return p.run();
}

qsizetype NameEnd(const QString& text, qsizetype pos, const NameTable& names) {
    qsizetype j = pos;
    while (j < text.size() && isVariableChar(text.at(j))) {
        // Past the longest name a table can hold, no keyword ends the name:
        // the run is read to its end without asking, so a long run costs
        // one pass.
        if (j > pos && j - pos <= kMaxVariableNameLength && keywordAt(text, j) &&
            (!names || names(text.mid(pos, j - pos)) >= 0))
            break;
        ++j;
    }
    return j;
}

}  // namespace qb::formula
