// Evaluation of a parsed formula, and the small value helpers.
#include "platform/formula/formula.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qb::formula {

// A code without a text of its own stays visible as a number: 214 gives "#错误214".
QString ErrorCodeText(int code) {
    switch (code) {
    case 209: return QStringLiteral("#科目代码错");
    case 210: return QStringLiteral("#科目未设核算项目");
    case 211: return QStringLiteral("#科目未核算该类别");
    case 212: return QStringLiteral("#核算类别错");
    case 213: return QStringLiteral("#核算项目代码错");
    case 216: return QStringLiteral("#会计期间错");
    case 217: return QStringLiteral("#累计数不能跨期间");
    default: return QStringLiteral("#错误") + QString::number(code);
    }
}

// Writes a number in plain decimal notation. Infinity and NaN give the NotANumber error text
// instead of digits.
QString NumberText(double value) {
    // This also catches negative zero, which negating an empty cell produces, so no "-0" is shown.
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return Errors::NotANumber;
    // The shortest text that reads back as the same double, then written
    // without an exponent.
    QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
    const qsizetype e = s.indexOf(u'e');
    if (e < 0)
        return s;
    const bool negative = s.startsWith(u'-');
    QString mantissa = s.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    int exponent = s.mid(e + 1).toInt();
    qsizetype point = mantissa.indexOf(u'.');
    QString digits = mantissa;
    digits.remove(u'.');
    // intDigits is how many digits stand before the decimal point once the exponent is applied.
    // For 1.5e-7 the digits are "15" and intDigits is 1 - 7 = -6, so six zeros follow "0." and the
    // result is 0.00000015. For 1e+21 it is 22, so 21 zeros are appended to the "1".
    int intDigits = int(point < 0 ? mantissa.size() : point) + exponent;
    QString out;
    if (intDigits <= 0)
        out = QStringLiteral("0.") + QString(-intDigits, u'0') + digits;
    else if (intDigits >= digits.size())
        out = digits + QString(intDigits - digits.size(), u'0');
    else
        out = digits.left(intDigits) + u'.' + digits.mid(intDigits);
    return negative ? u'-' + out : out;
}

// Decides whether entered text is a number. Empty text gives the empty value; anything that does
// not read as a finite number comes back as text, with its surrounding blanks kept.
FValue ConstantValue(const QString& text) {
    if (text.isEmpty())
        return FValue::empty();
    QString t = text.trimmed();
    if (!t.isEmpty()) {
        // Thousands separators only between digit groups of three.
        static const QRegularExpression grouped(QStringLiteral("^[-+]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
        // "1,234.5" loses its comma and becomes 1234.5, while "12,34" keeps it, fails the next
        // pattern and stays text.
        if (t.contains(u',') && grouped.match(t).hasMatch())
            t.remove(u',');
        static const QRegularExpression plain(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
        if (plain.match(t).hasMatch()) {
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (ok && std::isfinite(v))
                return FValue::num(v);
        }
    }
    return FValue::str(text);
}

// A column outside 1..kMaxColumns gives an empty string.
QString ColumnLetters(int col) {
    if (col < 1 || col > kMaxColumns)
        return QString();
    if (col <= 26)
        return QString(QChar(u'A' + col - 1));
    // There is no zero letter, so the count is shifted by one before dividing: 52 gives 51 / 26 =
    // 1 and 51 % 26 = 25, hence "AZ", and 53 starts "BA".
    const int first = (col - 1) / 26;  // 1..26
    const int second = (col - 1) % 26;
    return QString(QChar(u'A' + first - 1)) + QChar(u'A' + second);
}

// The inverse of ColumnLetters, in either letter case; 0 means the text is no column.
int ColumnNumber(const QString& letters) {
    if (letters.isEmpty() || letters.size() > 2)
        return 0;
    int n = 0;
    for (QChar c : letters) {
        const QChar u = c.toUpper();
        if (u < u'A' || u > u'Z')
            return 0;
        // Base 26 with digits 1 to 26: "AB" gives 1 * 26 + 2 = 28.
        n = n * 26 + (u.unicode() - u'A' + 1);
    }
    return n;
}

QString CellAddress(int row, int col) {
    return ColumnLetters(col) + QString::number(row);
}

// Reads one or two letters followed by a row number: "AB12" gives row 12, column 28. On failure
// row and col are left untouched.
bool ParseCellAddress(const QString& text, int* row, int* col) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isLetter() && text.at(i).unicode() < 128)
        ++i;
    if (i == 0 || i > 2 || i == text.size())
        return false;
    bool ok = false;
    const int r = QStringView(text).mid(i).toInt(&ok);
    const int c = ColumnNumber(text.left(i));
    // toInt() accepts a leading sign, so the digit test is what refuses "A+5".
    if (!ok || r < 1 || r > kMaxRows || c < 1 || !text.at(i).isDigit())
        return false;
    *row = r;
    *col = c;
    return true;
}

// ------------------------------------------------------------ context

void EvalContext::range(int row1, int col1, int row2, int col2, const std::function<bool(const FValue&)>& each) {
    // Cells are visited row by row, both ends included, until the callback returns false; reversed
    // bounds visit nothing.
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            if (!each(cell(r, c)))
                return;
}

// This implementation and those for account, external and periodDate answer a syntax error, so a
// formula using them through this context gets an error value rather than a number.
FValue EvalContext::sheetCell(const QString&, int, int) {
    return FValue::err(Errors::Syntax);
}

void EvalContext::sheetRange(const QString& sheet, int row1, int col1, int row2, int col2,
                             const std::function<bool(const FValue&)>& each) {
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            if (!each(sheetCell(sheet, r, c)))
                return;
}

FValue EvalContext::account(const AccountRef&) {
    return FValue::err(Errors::Syntax);
}

FValue EvalContext::external(const QString&, const QString&) {
    return FValue::err(Errors::Syntax);
}

FValue EvalContext::periodDate(int, int, int) {
    return FValue::err(Errors::Syntax);
}

FValue EvalContext::variable(int) {
    return FValue::err(Errors::BadReference);
}

// ------------------------------------------------------------ evaluator

namespace {

// A value as an operand of arithmetic: empty counts as 0; a text is no number.
bool operand(const FValue& v, double* out, FValue* error) {
    // Exactly one of out and error is filled, as the result tells. The text "1,200" counts as 1200
    // through ConstantValue, while "abc" gives NotANumber.
    switch (v.kind) {
    case FValue::Kind::Number: *out = v.number; return true;
    case FValue::Kind::Empty: *out = 0; return true;
    case FValue::Kind::Error: *error = v; return false;
    case FValue::Kind::Text: {
        const FValue n = ConstantValue(v.text);
        if (n.isNumber()) {
            *out = n.number;
            return true;
        }
        *error = FValue::err(Errors::NotANumber);
        return false;
    }
    }
    return false;
}

// Whole numbers for "\": halves to the even neighbour, as the integer
// division of the report language always did.
double roundEven(double v) {
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    return std::nearbyint(v);
}

// A condition's truth: a number (or a text that reads as one) not 0.
bool truth(const FValue& v, FValue* error) {
    // False may also mean failure, so callers must look at error before using the answer.
    double x = 0;
    if (!operand(v, &x, error))
        return false;
    return x != 0;
}

// Two values compared: numbers as numbers, texts as texts, a text and a
// number as numbers when the text reads as one.  Empty is 0 beside a
// number and "" beside a text.
std::optional<int> order(const FValue& a, const FValue& b) {
    // An empty value follows the kind of its partner, and two empty values compare as 0 with 0.
    // The texts "10" and "9" compare as texts, so "10" comes first; the text "10" against the
    // number 9 is the larger.
    const bool aText = a.isText() || (a.isEmpty() && b.isText());
    const bool bText = b.isText() || (b.isEmpty() && a.isText());
    if (aText && bText) {
        const int c = a.text.compare(b.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    double x = 0, y = 0;
    FValue error;
    // No order exists when a side does not read as a number; binaryStep turns that into
    // NotANumber.
    if (!operand(a, &x, &error) || !operand(b, &y, &error))
        return std::nullopt;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Item formulas count in a fixed point of four decimals (ties to even).
constexpr double kCurrencyLimit = 922337203685477.5807;
// 0.03125 becomes 312.5, rounds to the even 312 and gives 0.0312.
double currency(double v) {
    return std::nearbyint(v * 10000) / 10000;
}
bool currencyFits(double v) {
    return std::isfinite(v) && std::fabs(v) <= kCurrencyLimit;
}

// The parser's one-character codes: '#' is not equal, 'l' at most and 'g' at least, as binaryStep
// applies them.
bool isComparison(char16_t op) {
    return op == u'=' || op == u'#' || op == u'<' || op == u'>' || op == u'l' || op == u'g';
}

}  // namespace

namespace {

// Evaluations nested on this thread across every formula at once: a formula
// reading a cell whose formula reads another cell adds the depths of their
// trees, which the parser bounds only one by one.  Deeper than this answers
// an error instead of exhausting the stack.
thread_local int t_depth = 0;
constexpr int kMaxEvaluationDepth = 4000;

// Counts one level for as long as it lives; the destructor takes it back on whichever return
// evaluate() leaves by.
class Nested {
public:
    Nested() { ++t_depth; }
    ~Nested() { --t_depth; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    // The level being entered is already counted, so 4000 nested evaluations pass and the next one
    // is refused.
    bool tooDeep() const { return t_depth > kMaxEvaluationDepth; }
};

}  // namespace

FValue Evaluator::evaluate(const Node& node) {
    const Nested nested;
    if (nested.tooDeep())
        return FValue::err(Errors::TooDeep);
    // Item formulas are computed by item(), which recurses into itself, so a whole formula counts
    // as one level here. A NaN result is the "no value" mark and leaves as DivideByZero, also when
    // an operand's own error caused it.
    if (m_dialect.itemFormulas) {
        const double v = item(node);
        if (std::isnan(v))
            return FValue::err(Errors::DivideByZero);
        return FValue::num(v);
    }
    switch (node.kind) {
    case Node::Kind::Number:
        return FValue::num(node.number);
    case Node::Kind::Text:
        return FValue::str(node.text);
    case Node::Kind::BadRef:
        return FValue::err(Errors::BadReference);
    case Node::Kind::Cell:
        return m_ctx.cell(node.row1, node.col1);
    case Node::Kind::SheetCell:
        return m_ctx.sheetCell(node.text, node.row1, node.col1);
    case Node::Kind::Range:
    case Node::Kind::SheetRange:
        // A block stands only as a function's argument.
        return FValue::err(Errors::Syntax);
    case Node::Kind::Negate: {
        const FValue v = evaluate(*node.args.at(0));
        double x = 0;
        FValue error;
        if (!operand(v, &x, &error))
            return error;
        return FValue::num(-x);
    }
    case Node::Kind::Binary:
        return binary(node);
    case Node::Kind::Call:
        return call(node);
    case Node::Kind::Account:
        return m_ctx.account(node.account);
    case Node::Kind::Variable:
        return m_ctx.variable(node.variable);
    }
    return FValue::err(Errors::Syntax);
}

FValue Evaluator::binary(const Node& node) {
    // Left to right over the operands of the chain; the first error stops it.
    FValue a = evaluate(*node.args.at(0));
    // ops[i - 1] joins the running result with operand i, and op serves where ops is shorter. For
    // 10 - 4 - 3 the result goes from 10 to 6 to 3. Looping over a chain keeps a long sum from
    // adding a nesting level per operand.
    for (std::size_t i = 1; i < node.args.size() && !a.isError(); ++i)
        a = binaryStep(i - 1 < node.ops.size() ? node.ops[i - 1] : node.op, a, *node.args[i]);
    return a;
}

// The right operand arrives unevaluated so that the logical operators can skip it. The left one is
// no error, since binary() stops its loop at the first.
FValue Evaluator::binaryStep(char16_t op, const FValue& a, const Node& rightNode) {
    FValue error;
    if (op == u'&' || op == u'|') {
        const bool left = truth(a, &error);
        if (error.isError())
            return error;
        // A false left side settles '&' as 0 and a true one settles '|' as 1; the right side is
        // then not evaluated and its errors do not show.
        if (left == (op == u'|'))
            return FValue::num(left ? 1 : 0);
        const bool right = truth(evaluate(rightNode), &error);
        if (error.isError())
            return error;
        return FValue::num(right ? 1 : 0);
    }
    const FValue b = evaluate(rightNode);
    if (isComparison(op)) {
        // order() would report an error operand as NotANumber, so the original error is returned
        // first.
        if (b.isError())
            return b;
        const auto c = order(a, b);
        if (!c)
            return FValue::err(Errors::NotANumber);
        bool r = false;
        switch (op) {
        case u'=': r = *c == 0; break;
        case u'#': r = *c != 0; break;
        case u'<': r = *c < 0; break;
        case u'>': r = *c > 0; break;
        case u'l': r = *c <= 0; break;
        default: r = *c >= 0; break;
        }
        return FValue::num(r ? 1 : 0);
    }
    double x = 0, y = 0;
    if (!operand(a, &x, &error) || !operand(b, &y, &error))
        return error;
    switch (op) {
    case u'+': return FValue::num(x + y);
    case u'-': return FValue::num(x - y);
    case u'*': return FValue::num(x * y);
    case u'/':
        if (y == 0)
            return FValue::err(Errors::DivideByZero);
        return FValue::num(x / y);
    case u'\\': {
        const double d = roundEven(y);
        if (d == 0)
            return FValue::err(Errors::DivideByZero);
        return FValue::num(std::trunc(roundEven(x) / d));
    }
    default:
        return FValue::err(Errors::Syntax);
    }
}

namespace {

// "No value" inside an item formula (see itemDivisionByZeroNoValue): it
// passes through every step.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// One step of an item formula in currency; a step that fails (an overflow)
// keeps the left operand, and so does a division by zero unless it leaves
// no value.
double itemStep(char16_t op, double x, double y, bool divisionNoValue) {
    if (std::isnan(x) || std::isnan(y))
        return kNoValue;
    // Starting from x makes an operator not handled below keep the left operand.
    double r = x;
    switch (op) {
    case u'+': r = x + y; break;
    case u'-': r = x - y; break;
    case u'*': r = x * y; break;
    case u'/':
        if (y == 0)
            return divisionNoValue ? kNoValue : x;
        r = x / y;
        break;
    default: break;
    }
    // Each step is rounded, so the order of steps shows in the result: 10 / 3 * 3 gives 3.3333 and
    // then 9.9999.
    return currencyFits(r) ? currency(r) : x;
}

}  // namespace

// An item formula's value: every step a currency amount, left to right.
double Evaluator::item(const Node& node) {
    const bool noValue = m_dialect.itemDivisionByZeroNoValue;
    // Brings a fetched value into currency. Text that is no number and amounts beyond the limit
    // count as 0; an error does too, unless the dialect lets it become "no value".
    auto number = [noValue](const FValue& v) {
        if (noValue && v.isError())
            return kNoValue;
        double x = 0;
        FValue error;
        return operand(v, &x, &error) && currencyFits(x) ? currency(x) : 0.0;
    };
    switch (node.kind) {
    case Node::Kind::Number:
        return currencyFits(node.number) ? currency(node.number) : 0;
    case Node::Kind::Cell:
        return number(m_ctx.cell(node.row1, node.col1));
    case Node::Kind::Range: {
        double total = 0;
        m_ctx.range(node.row1, node.col1, node.row2, node.col2, [&](const FValue& v) {
            const double next = total + number(v);
            // Both summands are finite unless number() gave "no value", so NaN can only mean that;
            // returning false ends the walk over the block.
            if (std::isnan(next)) {
                total = kNoValue;
                return false;
            }
            // A cell that would push the total past the limit is left out, and the sum goes on
            // with the next.
            if (currencyFits(next))
                total = currency(next);
            return true;
        });
        return total;
    }
    case Node::Kind::Account:
        return number(m_ctx.account(node.account));
    case Node::Kind::Negate:
        // The currency limit is the same on both sides of zero, so no new range check is needed,
        // and NaN stays NaN.
        return -item(*node.args.at(0));
    case Node::Kind::Binary: {
        double x = item(*node.args.at(0));
        // Unlike binary(), this loop does not stop early: remaining operands are still evaluated,
        // and itemStep carries "no value" through.
        for (std::size_t i = 1; i < node.args.size(); ++i)
            x = itemStep(i - 1 < node.ops.size() ? node.ops[i - 1] : node.op, x, item(*node.args[i]), noValue);
        return x;
    }
    // Node kinds without a case here, such as texts and function calls, count as 0 instead of
    // raising an error.
    default:
        return 0;
    }
}

// Feeds an argument's values to a callback. Blocks must be split off here because evaluate()
// answers a syntax error for them. Error values are handed over as well, so the callback decides
// what they do.
void Evaluator::values(const Node& arg, const std::function<bool(const FValue&)>& each) {
    if (arg.kind == Node::Kind::Range)
        m_ctx.range(arg.row1, arg.col1, arg.row2, arg.col2, each);
    else if (arg.kind == Node::Kind::SheetRange)
        m_ctx.sheetRange(arg.text, arg.row1, arg.col1, arg.row2, arg.col2, each);
    else
        each(evaluate(arg));
}

// Built-in functions take precedence over the host's and receive the node unevaluated, so each
// decides which arguments to compute.
FValue Evaluator::call(const Node& node) {
    const auto builtin = m_dialect.functions.find(node.text);
    if (builtin != m_dialect.functions.end())
        return builtin->second(*this, node);
    if (!m_dialect.externalFunctions)
        return FValue::err(Errors::Syntax);
    // The host's function: the arguments as one text, literals without
    // their quotes, anything else by its value.
    QStringList params;
    for (const NodePtr& arg : node.args) {
        if (arg->kind == Node::Kind::Text) {
            params << arg->text;
            continue;
        }
        // The first argument that fails ends the call before the host is asked; a block fails here
        // too, as it has no single value.
        const FValue v = evaluate(*arg);
        if (v.isError())
            return v;
        // Numbers go out without an exponent or separators: the arguments "1001" and 2+3 reach the
        // host as "1001,5".
        params << (v.isNumber() ? NumberText(v.number) : v.text);
    }
    return m_ctx.external(node.text, params.join(u','));
}

// Built once on first use and shared by reference from then on. Errors and divisions by zero make
// the whole item formula end without a value.
const Dialect& ItemFormulaDialect() {
    static const Dialect d = [] {
        Dialect item;
        item.name = QStringLiteral("item");
        item.cellReferences = false;
        item.itemFormulas = true;
        item.itemDivisionByZeroNoValue = true;
        return item;
    }();
    return d;
}

// Uses the same currency arithmetic as item formulas but leaves itemDivisionByZeroNoValue at the
// Dialect default.
const Dialect& RelationDialect() {
    static const Dialect d = [] {
        Dialect relation;
        relation.name = QStringLiteral("relation");
        relation.cellReferences = false;
        relation.itemFormulas = true;
        relation.relationSides = true;
        return relation;
    }();
    return d;
}

FValue EvaluateText(const QString& text, EvalContext& context, const Dialect& dialect, int* errorPos) {
    ParseResult parsed = Parse(text, dialect);
    // Written on success as well, so the returned value, not the position alone, tells whether the
    // evaluation worked.
    if (errorPos)
        *errorPos = parsed.errorPos;
    if (!parsed.root)
        return FValue::err(Errors::Syntax);
    // The parsed tree is owned by this call and evaluated once; a caller that evaluates the same
    // text repeatedly pays for parsing each time.
    Evaluator eval(context, dialect);
    return eval.evaluate(*parsed.root);
}

}  // namespace qb::formula
