// The pay-method statements over the formula engine's pay dialect: the
// lines are split and checked once (compile), the tree then runs per record.
#include "platform/formula/pay_method.h"

#include <cmath>

namespace qb::formula {

const Dialect& PayMethodDialect() {
    // Built once on first use and then shared by reference. Compile and exec both take the dialect
    // from here, so a tree is evaluated under the same rules it was parsed with.
    static const Dialect d = [] {
        Dialect x;
        x.name = QStringLiteral("pay");
        x.cellReferences = false;
        x.variables = true;
        x.comparisons = true;
        return x;
    }();
    return d;
}

// One node of the compiled program. Both kinds use expr: the value to store for Assign, the
// condition for If. The two blocks are held by value, so m_program owns the whole tree and
// clearing it frees everything.
struct PayMethod::Statement {
    enum Kind { Assign, If } kind = Assign;
    int position = 0;  // 1-based, of the expression (Assign) or the condition (If)
    // Index into m_vars, used by Assign; it stays -1 for If.
    int target = -1;
    NodePtr expr;
    std::vector<Statement> thenBlock;
    std::vector<Statement> elseBlock;
};

// Lets the evaluator read variables straight from the PayMethod. Nothing is cached here, so a
// statement sees what the statements before it stored.
class PayMethod::Context : public EvalContext {
public:
    explicit Context(const PayMethod& m) : m_m(m) {}
    FValue cell(int, int) override { return FValue::err(Errors::Syntax); }
    FValue variable(int index) override { return m_m.value(index); }

private:
    const PayMethod& m_m;
};

// The constructor and destructor are defined here, where Statement is a complete type, because
// destroying m_program needs its full definition.
PayMethod::PayMethod() = default;
PayMethod::~PayMethod() = default;

// Compiled statements refer to variables by index, so they cannot outlive the table and the next
// run has to compile again.
void PayMethod::clearVariables() {
    m_vars.clear();
    m_compiled = false;
}

// A name already present, compared without regard to case, keeps its index and its type and only
// takes the new value. Only a new name forces a recompile, since it can change how names in the
// text resolve.
int PayMethod::addVariable(const QString& name, const FValue& initial) {
    int index = indexOf(name);
    if (index < 0) {
        Variable v;
        v.name = name;
        v.key = name.toUpper();
        // The type is fixed here for good: a number makes the variable numeric, anything else
        // makes it text, and later values are converted to that type by setValue.
        v.numeric = initial.isNumber();
        m_vars.push_back(std::move(v));
        index = int(m_vars.size()) - 1;
        m_compiled = false;
    }
    setValue(index, initial);
    return index;
}

int PayMethod::indexOf(const QString& name) const {
    const QString key = name.toUpper();
    for (size_t i = 0; i < m_vars.size(); ++i)
        if (m_vars[i].key == key)
            return int(i);
    return -1;
}

QString PayMethod::nameOf(int index) const {
    return index >= 0 && index < variableCount() ? m_vars[size_t(index)].name : QString();
}

bool PayMethod::isNumeric(int index) const {
    return index >= 0 && index < variableCount() && m_vars[size_t(index)].numeric;
}

void PayMethod::setText(const QString& text) {
    m_text = text;
    m_compiled = false;
}

// A variable with an empty value reads as 0 or as empty text, depending on its type, so
// expressions get a typed value.
FValue PayMethod::value(int index) const {
    if (index < 0 || index >= variableCount())
        return FValue::err(Errors::BadReference);
    const Variable& v = m_vars[size_t(index)];
    if (v.value.isEmpty())
        return v.numeric ? FValue::num(0) : FValue::str(QString());
    return v.value;
}

// Converts to the variable's type and never reports a problem. For a numeric variable the text "
// 12 " is trimmed and stored as 12, while unreadable text or an error becomes 0. For a text
// variable a number is stored as its text, and an error as empty text. The changed flag is left
// alone; exec sets it.
void PayMethod::setValue(int index, const FValue& value) {
    if (index < 0 || index >= variableCount())
        return;
    Variable& v = m_vars[size_t(index)];
    if (v.numeric) {
        const FValue n = value.isText() ? ConstantValue(value.text.trimmed()) : value;
        v.value = n.isNumber() ? n : FValue::num(0);
    } else {
        v.value = value.isNumber() ? FValue::str(NumberText(value.number))
                                   : FValue::str(value.isText() ? value.text : QString());
    }
}

bool PayMethod::isAssigned(int index) const {
    return index >= 0 && index < variableCount() && m_vars[size_t(index)].assigned;
}

bool PayMethod::changed(int index) const {
    return index >= 0 && index < variableCount() && m_vars[size_t(index)].changed;
}

void PayMethod::setChanged(int index, bool changed) {
    if (index >= 0 && index < variableCount())
        m_vars[size_t(index)].changed = changed;
}

// Records the error before calling the handler, and returns false so that callers can write
// "return fail(...)". The position is 1-based in the whole method text.
bool PayMethod::fail(int position, const QString& message) {
    m_errorPos = position;
    m_errorText = message;
    if (m_onError)
        m_onError(position, message);
    return false;
}

namespace {

bool isBlank(QChar c) {
    // U+3000 is the full-width space common in Chinese text.
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

// Each line of a method in turn, as the 0-based bounds of its text without
// the blanks around it; `f` returns false to stop.
template <class F>
void ForEachLine(const QString& s, F&& f) {
    qsizetype lineStart = 0;
    // The test is <= so that an empty text, or the part after a final newline, still counts as one
    // empty line. For "a=1\r\n b" the bounds passed are (0, 3) and (6, 7); lineStart then becomes
    // 8, past the size of 7, and the loop ends.
    while (lineStart <= s.size()) {
        qsizetype lineEnd = s.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = s.size();
        qsizetype end = lineEnd;
        if (end > lineStart && s.at(end - 1) == u'\r')
            --end;
        qsizetype b = lineStart;
        while (b < end && isBlank(s.at(b)))
            ++b;
        qsizetype e = end;
        while (e > b && isBlank(s.at(e - 1)))
            --e;
        if (!f(b, e))
            return;
        lineStart = lineEnd + 1;
    }
}

QString nestingMessage() {
    return QStringLiteral("工资计算方法中“如果”语句的嵌套超过%1层").arg(kPayMethodMaxNesting);
}

QString parseMessage(const ParseResult& r) {
    if (!r.unknownName.isEmpty())
        return QStringLiteral("工资计算方法中有未定义的项目：") + r.unknownName;
    return QStringLiteral("工资计算方法语法错误");
}

}  // namespace

// Checks the nesting depth alone, with no need for variables or valid expressions. Returns an
// empty string if the depth is within the limit; position may be null and is written only on
// error. A surplus "如果完" is ignored here and left for compile to report.
QString PayMethodNestingError(const QString& text, int* position) {
    int depth = 0;
    QString message;
    ForEachLine(text, [&](qsizetype b, qsizetype e) {
        const QStringView line = QStringView(text).mid(b, e - b);
        // Must be tested before the "如果" prefix, because "如果完" begins with the same two characters
        // and would otherwise open a level instead of closing one.
        if (line == u"如果完") {
            if (depth > 0)
                --depth;
        } else if (line.startsWith(u"如果") && ++depth > kPayMethodMaxNesting) {
            message = nestingMessage();
            if (position)
                *position = int(b) + 1;
            return false;
        }
        return true;
    });
    return message;
}

// Works line by line, resolving names to indexes and building nested statements through the stack
// of open blocks. It stops at the first error, and m_compiled is set only after the last check has
// passed.
bool PayMethod::compile() {
    m_program.clear();
    for (Variable& v : m_vars)
        v.assigned = false;
    m_errorPos = 0;
    m_errorText.clear();
    const NameTable names = [this](const QString& n) { return indexOf(n); };

    // The open blocks: the statement list being filled and, for each open
    // "如果", where it stands and whether its "否则" came.
    struct Open {
        // Points into a vector element, which is valid because the list holding an open "如果"
        // cannot grow: until it is closed, new statements go into its own blocks.
        Statement* statement;
        bool inElse;
        int position;
    };
    std::vector<Open> open;
    auto current = [&]() -> std::vector<Statement>& {
        if (open.empty())
            return m_program;
        Open& o = open.back();
        return o.inElse ? o.statement->elseBlock : o.statement->thenBlock;
    };

    qsizetype lineStart = 0;
    const QString& s = m_text;
    while (lineStart <= s.size()) {
        qsizetype lineEnd = s.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = s.size();
        qsizetype end = lineEnd;
        if (end > lineStart && s.at(end - 1) == u'\r')
            --end;
        qsizetype b = lineStart;
        while (b < end && isBlank(s.at(b)))
            ++b;
        qsizetype e = end;
        while (e > b && isBlank(s.at(e - 1)))
            --e;
        const QStringView line = QStringView(s).mid(b, e - b);
        const int linePos = int(b) + 1;

        if (line.isEmpty() || line.startsWith(u"//")) {
            // nothing to do
        } else if (line == u"否则") {
            if (open.empty() || open.back().inElse)
                return fail(linePos, QStringLiteral("“否则”没有对应的“如果”"));
            open.back().inElse = true;
        } else if (line == u"如果完") {
            if (open.empty())
                return fail(linePos, QStringLiteral("“如果完”没有对应的“如果”"));
            open.pop_back();
        } else if (line.startsWith(u"如果")) {
            // Tested before the new block is pushed, so exactly kPayMethodMaxNesting levels are
            // accepted, the same limit as in PayMethodNestingError.
            if (int(open.size()) >= kPayMethodMaxNesting)
                return fail(linePos, nestingMessage());
            if (!line.endsWith(u"则") || line.size() < 3)
                return fail(linePos, QStringLiteral("“如果”语句应以“则”结束"));
            // The condition lies between the two characters of "如果" and the closing "则". For "如果
            // a>1 则" at the start of the text, condStart is 2 and e is 8, so cond is the 5
            // characters " a>1 ".
            const qsizetype condStart = b + 2;
            const QString cond = s.mid(condStart, (e - 1) - condStart);
            if (cond.trimmed().isEmpty())
                return fail(linePos, QStringLiteral("“如果”语句缺少条件"));
            ParseResult r = Parse(cond, PayMethodDialect(), names);
            if (!r.root)
                return fail(int(condStart) + r.errorPos, parseMessage(r));
            Statement st;
            st.kind = Statement::If;
            // Parser positions are 1-based within the expression, so adding the 0-based start
            // gives a 1-based position in the text: 2 + 1 = 3. It has to be read before the root
            // is moved away.
            st.position = int(condStart) + r.root->pos;
            st.expr = std::move(r.root);
            auto& list = current();
            list.push_back(std::move(st));
            // The address is taken after the push, when the statement is in its final place.
            open.push_back({&list.back(), false, linePos});
        } else {
            const qsizetype nameEnd = NameEnd(s, b, names);
            const QString name = s.mid(b, nameEnd - b);
            qsizetype k = nameEnd;
            while (k < e && isBlank(s.at(k)))
                ++k;
            const bool assigns = !name.isEmpty() && k < e && s.at(k) == u'=';
            if (!assigns)
                return fail(linePos, QStringLiteral("工资计算方法语法错误"));
            const int target = indexOf(name);
            if (target < 0)
                return fail(linePos, QStringLiteral("工资计算方法中有未定义的项目：") + name);
            // Only the first "=" after the name is the assignment; whatever follows, further "="
            // signs included, goes to the parser.
            const qsizetype exprStart = k + 1;
            ParseResult r = Parse(s.mid(exprStart, e - exprStart), PayMethodDialect(), names);
            if (!r.root)
                return fail(int(exprStart) + r.errorPos, parseMessage(r));
            const Node& root = *r.root;
            // Catches only what is certain before running: a text literal or a text variable as
            // the entire expression. Text produced by a larger expression is checked in exec.
            const bool textValue =
                root.kind == Node::Kind::Text || (root.kind == Node::Kind::Variable && !isNumeric(root.variable));
            if (m_vars[size_t(target)].numeric && textValue)
                return fail(int(exprStart) + root.pos,
                            QStringLiteral("不能把文字赋给数值项目：") + m_vars[size_t(target)].name);
            Statement st;
            st.kind = Statement::Assign;
            st.target = target;
            st.position = int(exprStart) + root.pos;
            st.expr = std::move(r.root);
            current().push_back(std::move(st));
            // Means that the text contains an assignment to this variable, even in a branch that
            // never runs; the changed flag tells what a run really stored.
            m_vars[size_t(target)].assigned = true;
        }
        lineStart = lineEnd + 1;
    }
    // With several blocks left open, the innermost one is reported, at its own "如果" line.
    if (!open.empty())
        return fail(open.back().position, QStringLiteral("“如果”没有对应的“如果完”"));
    m_compiled = true;
    return true;
}

// Runs a block in order and calls itself for the chosen branch; compile's nesting limit bounds the
// recursion. After a failure the assignments already made stay in the variables.
bool PayMethod::exec(const std::vector<Statement>& block) {
    Context ctx(*this);
    Evaluator eval(ctx, PayMethodDialect());
    for (const Statement& st : block) {
        const FValue v = eval.evaluate(*st.expr);
        if (v.isError())
            return fail(st.position, QStringLiteral("工资计算出错：") + v.text.mid(1));
        if (st.kind == Statement::If) {
            // Text that reads as a number is judged by that number, and other text stops the run.
            // A result that is neither number nor text leaves x at 0 and takes the "否则" block.
            double x = 0;
            if (v.isNumber()) {
                x = v.number;
            } else if (v.isText()) {
                const FValue n = ConstantValue(v.text);
                if (!n.isNumber())
                    return fail(st.position, QStringLiteral("工资计算出错：条件不是真假值"));
                x = n.number;
            }
            if (!exec(x != 0 ? st.thenBlock : st.elseBlock))
                return false;
            continue;
        }
        Variable& target = m_vars[size_t(st.target)];
        if (target.numeric) {
            // These checks must come before setValue, which would quietly turn unreadable text
            // into 0. Infinity and NaN are refused as overflow.
            const FValue n = v.isText() ? ConstantValue(v.text.trimmed()) : v;
            if (n.isText())
                return fail(st.position, QStringLiteral("不能把文字赋给数值项目：") + target.name);
            if (n.isNumber() && !std::isfinite(n.number))
                return fail(st.position, QStringLiteral("工资计算出错：数值溢出"));
        }
        setValue(st.target, v);
        // Set on every assignment, even when the stored value equals the old one.
        target.changed = true;
    }
    return true;
}

// Compiles only when the text or the variables have changed, so one tree serves many records. With
// evaluate false it is a pure check that leaves values and changed flags as they were. Values are
// not reset between runs; they carry over unless set again.
bool PayMethod::run(bool evaluate) {
    if (!m_compiled && !compile())
        return false;
    if (!evaluate)
        return true;
    for (Variable& v : m_vars)
        v.changed = false;
    return exec(m_program);
}

}  // namespace qb::formula
