#pragma once
// The formula engine: one parser and evaluator for the formula languages of
// the program (spreadsheet reports today; pay, transfer and analysis
// formulas use the same engine with dialects of their own).
//
// A formula is parsed once into a tree (Node) and evaluated against an
// EvalContext, which supplies cells, other sheets' cells, account figures,
// period dates and the functions the engine leaves to its host.  A dialect
// says which constructs its language has and holds its function table.
//
// Grammar (report dialect; blanks between tokens are ignored):
//   expr    := term { ("+" | "-") term }
//   term    := unary { ("*" | "/" | "\") unary }          "\" integer division
//   unary   := ("-" | "+") unary | primary
//   primary := number | "text" | cell | cell ":" cell
//            | "[" sheet "]" "!" cell [":" cell]
//            | NAME "(" [arg {"," arg}] ")"
//            | "<" account-part ">" ["$" currency] ["." type] ["@" period-part]
//            | "(" expr ")" | "#无效引用"
//   cell    := one or two letters A..ZZ and a row number ("B12")
//   period-part := p [":" p] | "(" y "," p [":" p] ")"      whole numbers, signed
//
// Values are numbers (double), texts, empty (a blank cell) or errors; an
// error is a text beginning with "#" and travels through every operation
// that meets it.

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb::formula {

// ---------------------------------------------------------------- values

struct FValue {
    enum class Kind { Empty, Number, Text, Error };
    Kind kind = Kind::Empty;
    double number = 0;
    QString text;  // Text: the text; Error: the "#" text

    static FValue empty() { return {}; }
    static FValue num(double v) { return FValue{Kind::Number, v, {}}; }
    static FValue str(const QString& t) { return FValue{Kind::Text, 0, t}; }
    static FValue err(const QString& t) { return FValue{Kind::Error, 0, t}; }
    bool isEmpty() const { return kind == Kind::Empty; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isText() const { return kind == Kind::Text; }
    bool isError() const { return kind == Kind::Error; }
    bool operator==(const FValue& o) const {
        return kind == o.kind && (kind != Kind::Number || number == o.number) && text == o.text;
    }
};

// The "#" texts of the engine.
namespace Errors {
inline const QString Syntax = QStringLiteral("#公式非法");
inline const QString DivideByZero = QStringLiteral("#除数为零");
inline const QString Circular = QStringLiteral("#循环引用");
inline const QString BadReference = QStringLiteral("#无效引用");
inline const QString NotANumber = QStringLiteral("#数据类型错");
inline const QString NoSuchSheet = QStringLiteral("#无此报表");
inline const QString TooDeep = QStringLiteral("#公式嵌套过深");
inline const QString DateRefused = QStringLiteral("#日期参数错");
}  // namespace Errors

// The text shown for an error code of an account-data or function request
// (the account figures' codes 209 to 217; any other code "#错误" and the
// number).
QString ErrorCodeText(int code);

// General number text: the shortest decimal text that reads back as the
// same double, no exponent, no thousands separators.
QString NumberText(double value);
// A constant typed into a cell: a number when the whole text reads as one
// (blanks around it allowed, thousands separators allowed), else a text;
// an empty text is empty.
FValue ConstantValue(const QString& text);

// ---------------------------------------------------------------- cells

inline constexpr int kMaxColumns = 702;  // A .. ZZ
inline constexpr int kMaxRows = 65535;

// "A" for 1, "Z" for 26, "AA" for 27, "ZZ" for 702; "" outside.
QString ColumnLetters(int col);
// 1 for "A" (either case) ... 702 for "ZZ"; 0 when not one or two letters.
int ColumnNumber(const QString& letters);
QString CellAddress(int row, int col);
// "B12" -> row 12, col 2; false when the text is not a cell address.
bool ParseCellAddress(const QString& text, int* row, int* col);

// ---------------------------------------------------------------- requests

// An account formula as the report language writes it; the request the
// host answers (AcctDataRequest) carries these fields.
struct AccountRef {
    QString acctSpec;   // the text between "<" and ">"
    QString currency;   // after "$", "" when none
    int valueType = 9;  // the number of the code after "." (none: 9, the closing balance)
    int year = 0;       // as written, 0 when left out
    int periodFrom = 0;
    int periodTo = 32767;  // 32767: the same as periodFrom
    // Item formulas: "<a>:<b>" names the accounts from a to b; empty for a
    // single account.
    bool isRange = false;
    QString acctSpecTo;
};

// ---------------------------------------------------------------- tree

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct Node {
    enum class Kind { Number, Text, Cell, Range, SheetCell, SheetRange, Negate, Binary, Call, Account, BadRef, Variable };
    Kind kind = Kind::Number;
    int pos = 0;    // 1-based position of the node's first character
    int end = 0;    // 1-based position after its last character
    double number = 0;
    QString text;   // Text: the literal; Call: the name in capitals; Sheet*: the sheet name
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;  // Cell: row1/col1; ranges: both corners
    int variable = -1;  // Variable: the number the host's name table gave it
    // Binary: + - * / \, and with comparisons '=' '#' (<>) '<' '>' 'l' (<=)
    // 'g' (>=) '&' (and) '|' (or).
    char16_t op = 0;
    std::vector<NodePtr> args;
    // Binary: every operand of one chain in `args` (a chain of one level:
    // "+" and "-", "*" "/" and "\\", "且", "或"), ops[i] joining args[i + 1]
    // to what stands left of it (empty: `op` joins the two).
    std::u16string ops;
    AccountRef account;
    // Levels of the tree from this node down (a leaf 1), set by the parser,
    // which refuses a formula deeper than kMaxFormulaDepth.
    int height = 1;
};

// Every walk over a tree recurses, so the parser bounds it: a formula whose
// tree is deeper than this, or whose parentheses, calls and signs nest
// deeper than kMaxFormulaNesting, is a syntax error at the place where the
// limit was passed, in the item languages too, which refuse nothing else.
// A chain of operators of one level is one
// level of the tree, however long, so a sum of any number of terms counts
// in every language.  Real formulas stay far below both limits.
inline constexpr int kMaxFormulaDepth = 1000;
inline constexpr int kMaxFormulaNesting = 256;

// ---------------------------------------------------------------- dialects

class EvalContext;
class Evaluator;

// A built-in function: evaluates its call node (the arguments through the
// evaluator's helpers).
using BuiltinFunction = std::function<FValue(Evaluator& eval, const Node& call)>;

struct Dialect {
    QString name;
    bool cellReferences = true;
    bool sheetReferences = false;
    bool accountFormulas = false;
    // Built-in functions by name in capitals.  A name not found goes to the
    // host (EvalContext::external) when externalFunctions is set, else it is
    // a syntax error at evaluation.
    std::map<QString, BuiltinFunction> functions;
    bool externalFunctions = false;
    // Value-type codes of account formulas, in capitals.
    std::map<QString, int> valueTypes;
    // Bare names (Chinese letters too) are variables of the host, numbered
    // by the name table handed to Parse; a name the table lacks is an error.
    bool variables = false;
    // Comparisons "=" "<>" ">" ">=" "<" "<=", "是" (=) and "不是" (<>), joined
    // by "且" (and, binding closer) and "或" (or); true is 1, false 0.
    bool comparisons = false;
    // The item language of the analysis reports (ItemFormulaDialect).
    bool itemFormulas = false;
    // With itemFormulas: a division by zero leaves the formula without a
    // value (the error "#除数为零"), and so does a row or item that the host
    // answers with an error; otherwise the failed step keeps its left
    // operand.
    bool itemDivisionByZeroNoValue = false;
    // With itemFormulas: the relation language (RelationDialect).
    bool relationSides = false;
};

// The variables a formula may name: the number of a name, -1 when unknown.
using NameTable = std::function<int(const QString& name)>;

// The language of spreadsheet reports: SUM, AVG, COUNT, MAX, MIN, the period
// date functions (RptYear, CurPeriod, RptPeriod, PeriodDay, PeriodEndDay,
// VchDay: the six kinds of the period-date request, arguments year and
// period, both optional), cell and sheet references, account formulas;
// every other function name goes to the host.
const Dialect& ReportDialect();
// The value type of an account-formula code ("JF" -> 5), nullopt when unknown.
std::optional<int> ReportValueTypeOfCode(const QString& code);

// The item language of the analysis reports:
//   expr    := term { ("+" | "-") term }
//   term    := factor { ("*" | "/") factor }
//   factor  := at most one sign, then primary
//   primary := number | "[" n "]" | "[" n ":" m "]" | "<" code ">"
//            | "<" a ">" ":" "<" b ">" | "(" expr ")"
// [n] is row n (a Cell of column 1), [n:m] the sum of rows n to m (a Range;
// m below n reads n; row numbers rounded to whole numbers).  Every value is
// a fixed-point amount of four decimals; "/" divides as doubles.
// Only a formula nested beyond the parser's limits is refused ("#公式非法");
// otherwise a character outside the language is passed over, a missing "]"
// or ")" is supplied, a primary that cannot be read counts 0, "1.5.7" reads
// 1.5, what follows a complete expression is ignored, and an overflow keeps
// the left operand.  A division by zero has no value: the formula answers
// "#除数为零", as does a formula reading a row that the host answers with an
// error (a row without a value), so that a ratio over a zero shows no figure
// instead of its numerator.  A sum or product takes any number of terms.
const Dialect& ItemFormulaDialect();
// The language of the relations between report items of a consolidation
// template: the item language without "[n]" rows ("[" and "]" are passed
// over like any other character), "<code>" and "<a>:<b>" naming report
// items (an Account node the host answers), and a number holding a second
// point counting 0.  A division by zero keeps the left operand (<A01>/0 is
// the value of A01), as the consolidation's check reads it.
const Dialect& RelationDialect();

// ---------------------------------------------------------------- parsing

struct ParseResult {
    NodePtr root;       // null on an error
    int errorPos = 0;   // 1-based position of the error, 0 when parsed
    QString unknownName;  // the name at errorPos, when it was an unknown variable
    // The item languages read any text: the 1-based position where it first
    // stops reading as their grammar has it (a character outside the
    // language, a second point in a number, a missing closer, number or
    // operand, a token that starts nothing, text after the formula); 0 when
    // the text reads whole.  Blanks are allowed between tokens.
    int looseAt = 0;
};
// `text` without the leading "=".  `names` answers the variables of a
// dialect that has them.
ParseResult Parse(const QString& text, const Dialect& dialect, const NameTable& names = {});
// Where a name read at `pos` of `text` ends (a variable dialect's name: it
// stops before a keyword once what it holds is a known name).  Names are
// never longer than kMaxVariableNameLength characters (pay items hold 20),
// so a longer run of letters is one unknown name, read in one pass.
inline constexpr qsizetype kMaxVariableNameLength = 256;
qsizetype NameEnd(const QString& text, qsizetype pos, const NameTable& names);

// ---------------------------------------------------------------- evaluating

// What a formula reads outside itself.  Every member answers an error or a
// value; none throws.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual FValue cell(int row, int col) = 0;
    // Calls `each` for every cell of the block, row by row; stops when it
    // returns false.  An error value of a cell is passed like any other.
    virtual void range(int row1, int col1, int row2, int col2, const std::function<bool(const FValue&)>& each);
    virtual FValue sheetCell(const QString& sheet, int row, int col);
    virtual void sheetRange(const QString& sheet, int row1, int col1, int row2, int col2,
                            const std::function<bool(const FValue&)>& each);
    virtual FValue account(const AccountRef& ref);
    // A function the dialect leaves to the host: name in capitals, the
    // arguments as one comma-separated text without quotes.
    virtual FValue external(const QString& name, const QString& params);
    virtual FValue periodDate(int kind, int year, int period);
    // A variable of a dialect that has them, by its number.
    virtual FValue variable(int index);
};

class Evaluator {
public:
    Evaluator(EvalContext& context, const Dialect& dialect) : m_ctx(context), m_dialect(dialect) {}
    FValue evaluate(const Node& node);
    // Every value of an argument: each cell of a range, else its one value.
    void values(const Node& arg, const std::function<bool(const FValue&)>& each);
    EvalContext& context() { return m_ctx; }

private:
    FValue binary(const Node& node);
    // `a` joined by `op` to the value of `rightNode` (evaluated only when
    // needed: "且" and "或" stop at the left operand that decides).
    FValue binaryStep(char16_t op, const FValue& a, const Node& rightNode);
    double item(const Node& node);
    FValue call(const Node& node);
    EvalContext& m_ctx;
    const Dialect& m_dialect;
};

// Parses and evaluates; a syntax error gives Errors::Syntax and its position.
FValue EvaluateText(const QString& text, EvalContext& context, const Dialect& dialect, int* errorPos = nullptr);

// ---------------------------------------------------------------- references

// How a reference changes when rows or columns move: the new place of a
// cell, or nullopt when it is gone.  A range keeps the cells that remain.
struct ReferenceMap {
    std::function<std::optional<std::pair<int, int>>(int row, int col)> cell;
    // Optional: the new corners of a range (row1, col1, row2, col2); nullopt
    // when nothing of it remains.  Unset: the corners move as cells.
    std::function<std::optional<std::array<int, 4>>(int row1, int col1, int row2, int col2)> range;
};
// The formula text (without "=") with its own cell references moved; a
// reference that is gone becomes "#无效引用".  References to other sheets
// stay.  A text that does not parse comes back unchanged.
QString MoveReferences(const QString& text, const ReferenceMap& map, const Dialect& dialect);
// Every reference of the formula shifted by rows and columns (a pasted
// copy); one that leaves the sheet becomes "#无效引用".
QString ShiftReferences(const QString& text, int rows, int cols, const Dialect& dialect);
// The cells and blocks a parsed formula reads on its own sheet.
struct Precedent {
    int row1, col1, row2, col2;
};
void CollectPrecedents(const Node& node, std::vector<Precedent>& out);

}  // namespace qb::formula
