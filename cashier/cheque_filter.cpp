/*
 * Turns the choices of the cheque filter into a query condition and keeps those choices as stored
 * settings. BuildChequeFilter checks the condition rows and builds two forms side by side: a
 * readable filter text with the values written in, and a bound SQL form whose values travel as
 * parameters. For the bound form the rows become tokens, which BoundParser turns into bracketed
 * SQL. The same input can be written as tabbed text by ChequeSettingText and read back by
 * ParseChequeSetting; such text is kept on the workstation and, under a name, in TRChequeSetting.
 */
#include "cashier/cheque_filter.h"

#include "cashier/journal_helpers.h"
#include "common/ledger_headers.h"
#include "platform/money.h"
#include "platform/profile/settings_store.h"
#include "platform/sql/db.h"

#include <QDate>

namespace qb::cashier {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

const QString& section() {
    static const QString s = QStringLiteral("Cheque");
    return s;
}

QString app() {
    return QString::fromUtf8(common::kPrintSettingsApp);
}

// VB's Str(): a blank before a number that is not negative.
QString numberText(double v) {
    // Trailing zeros go one at a time, and the loop ends when the point itself is removed: 1500.00
    // shrinks to 1500 and keeps its own zeros, 12.50 shrinks to 12.5.
    QString t = QString::number(v, 'f', 2);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) {
        const bool dot = t.endsWith(QLatin1Char('.'));
        t.chop(1);
        if (dot)
            break;
    }
    return v < 0 ? t : QLatin1Char(' ') + t;
}


}  // namespace

QDate ChequeValueDate(const QString& typed) {
    const QString t = typed.trimmed();
    // The first format that fits decides. "2024-3-5" fails the two-digit forms and is read by
    // yyyy-M-d; a date that parses but lies outside 1950 to 2049 gives an invalid date at once.
    for (const char* f : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy-M-d", "yyyy/M/d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d >= QDate(1950, 1, 1) && d <= QDate(2049, 12, 31) ? d : QDate();
    }
    return QDate();
}

std::optional<Money> ChequeValueAmount(const QString& typed) {
    // Commas are dropped wherever they stand, so "1,234.50" is 1234.5, and the limits themselves
    // are accepted. The raw value counts ten-thousandths: 1.235 is 12350 raw, leaves 50 after
    // division by 100 and is refused further down.
    const auto m = Money::parse(QString(typed).remove(QLatin1Char(',')).trimmed());
    if (!m || *m > Money::units(100000000000LL) || *m < Money::units(-100000000000LL))
        return std::nullopt;
    // Two decimals at most.
    if (m->raw() % 100 != 0)
        return std::nullopt;
    return m;
}

namespace {

// A currency value as the cheques store it: a code stays (in any letter
// case), a currency's name becomes its code, anything else stays as typed.
QString currencyCodeOf(const QHash<QString, QString>& codes, const QString& value) {
    // Codes are tried before names, so a value that is both counts as a code.
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it)
        if (it.value().compare(value, Qt::CaseInsensitive) == 0)
            return value;
    // The hash maps names to codes; unlike the test above, this lookup depends on letter case.
    return codes.value(value, value);
}

// A pattern typed for LIKE ("*" any text, "?" one character) in the bound
// form: the wildcards become "%" and "_", everything else matches literally.
QString likePattern(const QString& typed) {
    QString out;
    // Each character is escaped on its own, so a typed "%" or "_" stays an ordinary character
    // while "12*5?" becomes "12%5_".
    for (QChar ch : typed) {
        if (ch == QLatin1Char('*'))
            out += QLatin1Char('%');
        else if (ch == QLatin1Char('?'))
            out += QLatin1Char('_');
        else
            out += basedata::EscapeLike(QString(ch));
    }
    return out;
}

// The bound form of the rows is parsed with the engine's own precedence
// (Not before And before Or before Xor) and written out fully bracketed, Xor
// as an inequality of two truth values.
struct Token {
    enum Kind { Cond, And, Or, Xor, Not, Open, Close } kind;
    QString sql;
    Params params;
};

// Recursive descent with one method per precedence level, the loosest first: xorExpr calls orExpr,
// which calls andExpr, then come notExpr and primary. The tokens of A Or B And Not C come out as
// (A OR (B AND (NOT C))). The parser holds a reference to the token vector, which must outlive it.
class BoundParser {
public:
    explicit BoundParser(const std::vector<Token>& t) : m_t(t) {}
    QString parse(Params& params) { return xorExpr(params); }

private:
    bool at(Token::Kind k) const { return m_i < m_t.size() && m_t[m_i].kind == k; }
    QString xorExpr(Params& p) {
        QString left = orExpr(p);
        while (at(Token::Xor)) {
            ++m_i;
            QString right = orExpr(p);
            // IFNULL turns an unknown side into 0, since an inequality with NULL would give NULL
            // instead of a truth value.
            left = QStringLiteral("(IFNULL(%1, 0) <> IFNULL(%2, 0))").arg(left, right);
        }
        return left;
    }
    QString orExpr(Params& p) {
        QString left = andExpr(p);
        while (at(Token::Or)) {
            ++m_i;
            left = QStringLiteral("(%1 OR %2)").arg(left, andExpr(p));
        }
        return left;
    }
    QString andExpr(Params& p) {
        QString left = notExpr(p);
        while (at(Token::And)) {
            ++m_i;
            left = QStringLiteral("(%1 AND %2)").arg(left, notExpr(p));
        }
        return left;
    }
    QString notExpr(Params& p) {
        if (at(Token::Not)) {
            ++m_i;
            return QStringLiteral("(NOT %1)").arg(notExpr(p));
        }
        return primary(p);
    }
    QString primary(Params& p) {
        if (at(Token::Open)) {
            ++m_i;
            QString inner = xorExpr(p);
            // A missing closing bracket is tolerated here; BuildChequeFilter refuses unbalanced
            // rows before it parses.
            if (at(Token::Close))
                ++m_i;
            return inner;
        }
        if (m_i < m_t.size() && m_t[m_i].kind == Token::Cond) {
            const Token& t = m_t[m_i++];
            // Values are appended as their conditions are reached, from left to right, so their
            // order matches the question marks in the finished text.
            for (const Value& v : t.params)
                p.push_back(v);
            return t.sql;
        }
        // Where an operand is expected but absent, a true condition takes its place.
        return QStringLiteral("1");
    }
    const std::vector<Token>& m_t;
    size_t m_i = 0;
};

}  // namespace

// Each field has two names: expression goes into the readable text, column into the bound SQL. The
// positions matter, as DefaultChequeFilter picks fields by number, and entry 0 is for sorting and
// cannot be used in a condition.
const std::array<ChequeQueryField, 21>& ChequeQueryFields() {
    using K = ChequeFieldKind;
    static const std::array<ChequeQueryField, 21> f{{
        {"核销/退票", "FCloseFlag", "FCloseFlag", K::SortOnly},
        {"开户银行", "FBankName", "FBankName", K::List},
        {"开户账号", "FBankAccount", "FBankAccount", K::List},
        {"币别", "FCyID", "FCyID", K::List},
        {"支票号", "FChequeNo", "FChequeNo", K::Text},
        {"领用日期", "FUseDate", "FUseDate", K::Date},
        {"领用部门", "Dept.FObjName", "FDeptName", K::List},
        {"领用部门代码", "FDeptID", "FDeptID", K::Text},
        {"领用人", "UseEmp.FObjName", "FUseEmpName", K::Text},
        {"领用人代码", "FUseEmpID", "FUseEmpID", K::Text},
        {"用途", "FApplication", "FApplication", K::List},
        {"使用限额", "FPlanAmt", "FPlanAmt", K::Amount},
        {"预计报销日期", "FPlanDate", "FPlanDate", K::Date},
        {"报销金额", "FCloseAmt", "FCloseAmt", K::Amount},
        {"报销日期", "FCloseDate", "FCloseDate", K::Date},
        {"报销人", "CloseEmp.FObjName", "FCloseEmpName", K::Text},
        {"报销人代码", "FCloseEmpID", "FCloseEmpID", K::Text},
        {"录入人", "FCreater", "FCreater", K::List},
        {"(取消)核销/退票人", "FChecker", "FChecker", K::List},
        {"最后修改日期", "FLastDate", "FLastDate", K::Date},
        {"备注", "FRemarks", "FRemarks", K::Text},
    }};
    return f;
}

// The search starts at 1, so 0 means both an unknown caption and the sort-only entry; a caller
// that accepts the latter must test its caption itself.
int ChequeFieldIndex(const QString& caption) {
    const QString c = caption.trimmed();
    const auto& f = ChequeQueryFields();
    for (size_t i = 1; i < f.size(); ++i)
        if (c.compare(u(f[i].caption), Qt::CaseInsensitive) == 0)
            return int(i);
    return 0;
}

// BuildChequeFilter checks a row's comparison against this list; the last three end up as LIKE.
const QStringList& ChequeComparisons() {
    static const QStringList l{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"), QStringLiteral(">="),
                               QStringLiteral("<"), QStringLiteral("<="), u("包含"),        u("不包含"),
                               QStringLiteral("LIKE")};
    return l;
}

// BuildChequeFilter compares these texts literally, so both places must change together. 且 has no
// branch there, because And is the default for it and for unknown texts.
const QStringList& ChequeJoiners() {
    static const QStringList l{u("且"), u("或"), u("异或"), u("且非"), u("或非"), u("异或非")};
    return l;
}

// Serves as the default order and as the reference set against which ParseChequeSetting checks a
// stored order.
const QStringList& ChequeDisplayCaptions() {
    static const QStringList l{u("核销标志"), u("银行名称"),     u("银行账号"), u("币别"),     u("支票号"),
                               u("领用日期"), u("领用部门"),     u("领用人"),   u("用途"),     u("使用限额"),
                               u("预计报销日期"), u("报销人"), u("报销金额"), u("报销日期"), u("录入人"),
                               u("核销/退票人"), u("最后修改日期")};
    return l;
}

// Starts with two condition rows, bank name and account, whose empty values restrict nothing until
// they are filled in. Captions come from the field table by index, so reordering that table
// changes these defaults.
ChequeFilterInput DefaultChequeFilter(bool open, bool writtenOff, bool returned) {
    ChequeFilterInput in;
    const auto& f = ChequeQueryFields();
    in.sortKeys = {u(f[1].caption), u(f[2].caption), u(f[4].caption)};
    in.available << u(f[0].caption);
    for (int i = 5; i <= 19; ++i)
        in.available << u(f[size_t(i)].caption);
    in.rows.push_back({QString(), u(f[1].caption), QStringLiteral("="), QString(), QString(), QString()});
    in.rows.push_back({QString(), u(f[2].caption), QStringLiteral("="), QString(), QString(), QString()});
    in.displayCaptions = ChequeDisplayCaptions();
    // Sized from the captions, with every column ticked at the start.
    in.display.assign(size_t(in.displayCaptions.size()), true);
    in.open = open;
    in.writtenOff = writtenOff;
    in.returned = returned;
    return in;
}

// Works in three stages: cheque states, condition rows, sort keys. An error in a row returns
// through fail with a message and the cell to focus, before ok is set. Open cheques with 支票号 >=
// 100, for example, give IFNULL(FCloseFlag, 0) = 0 AND ((1 AND IFNULL(FChequeNo >= ?, 0))) with
// 100 as the parameter.
ChequeFilter BuildChequeFilter(const ChequeFilterInput& in) {
    ChequeFilter out;
    QString state, boundState;
    // One bit per ticked state, while FCloseFlag holds 0, 1 or 2 for them. Two ticks become a test
    // against the third state: open and written off give 3, which excludes flag 2.
    const int mask = (in.open ? 1 : 0) | (in.writtenOff ? 2 : 0) | (in.returned ? 4 : 0);
    switch (mask) {
    case 0:
        // With no state ticked no cheque could match; the result goes back before ok or a message
        // is set.
        return out;
    case 1:
        state = QStringLiteral(" Where FCloseFlag=0 And ");
        // A NULL flag counts as 0 and so as an open cheque.
        boundState = QStringLiteral("IFNULL(FCloseFlag, 0) = 0");
        break;
    case 2:
        state = QStringLiteral(" Where FCloseFlag=1 And ");
        boundState = QStringLiteral("FCloseFlag = 1");
        break;
    case 4:
        state = QStringLiteral(" Where FCloseFlag=2 And ");
        boundState = QStringLiteral("FCloseFlag = 2");
        break;
    case 6:
        state = QStringLiteral(" Where FCloseFlag<>0 And ");
        boundState = QStringLiteral("IFNULL(FCloseFlag, 0) <> 0");
        break;
    case 3:
        state = QStringLiteral(" Where FCloseFlag<>2 And ");
        boundState = QStringLiteral("IFNULL(FCloseFlag, 0) <> 2");
        break;
    case 5:
        state = QStringLiteral(" Where FCloseFlag<>1 And ");
        boundState = QStringLiteral("IFNULL(FCloseFlag, 0) <> 1");
        break;
    default:
        // All three are ticked: there is no condition on the flag, and boundState stays empty.
        state = QStringLiteral(" Where ");
        break;
    }
    auto fail = [&](const char* message, int row, int column) {
        out.message = u(message);
        out.focusRow = row;
        out.focusColumn = column;
        return out;
    };
    // A true condition comes first, so that each row, including row 0, can be added as joiner plus
    // condition. The token list starts the same way.
    QString condition = QStringLiteral("True");
    std::vector<Token> tokens;
    tokens.push_back({Token::Cond, QStringLiteral("1"), {}});
    int balance = 0;
    const auto& fields = ChequeQueryFields();
    for (size_t i = 0; i < in.rows.size(); ++i) {
        const ChequeConditionRow& r = in.rows[i];
        const int row = int(i);
        for (QChar ch : r.left)
            if (ch != QLatin1Char('(') && ch != QLatin1Char(' '))
                return fail(kOnlyLeftBracketsText, row, 1);
        for (QChar ch : r.right)
            if (ch != QLatin1Char(')') && ch != QLatin1Char(' '))
                return fail(kOnlyRightBracketsText, row, 5);
        const QString left = QString(r.left).remove(QLatin1Char(' '));
        const QString right = QString(r.right).remove(QLatin1Char(' '));
        balance += int(left.size());
        balance -= int(right.size());
        // Checked after each row, so a closing bracket in a row ahead of its opening one is
        // refused even if the totals would match.
        if (balance < 0)
            return fail(kBracketsUnbalancedText, row, 5);
        QString joiner = QStringLiteral(" And ");
        std::vector<Token::Kind> joinTokens{Token::And};
        if (i > 0) {
            // The joiner stands on the row before and links it to this one; the last row's joiner
            // is not used.
            const QString j = in.rows[i - 1].joiner.trimmed();
            if (j == u("或")) {
                joiner = QStringLiteral(" Or ");
                joinTokens = {Token::Or};
            } else if (j == u("异或")) {
                joiner = QStringLiteral(" Xor ");
                joinTokens = {Token::Xor};
            } else if (j == u("且非")) {
                joiner = QStringLiteral(" And Not ");
                joinTokens = {Token::And, Token::Not};
            } else if (j == u("或非")) {
                joiner = QStringLiteral(" Or Not ");
                joinTokens = {Token::Or, Token::Not};
            } else if (j == u("异或非")) {
                joiner = QStringLiteral(" Xor Not ");
                joinTokens = {Token::Xor, Token::Not};
            }
        }
        // A row without a known field or a value counts as true but keeps its brackets and joiner,
        // so the bracket balance still holds.
        QString cond = QStringLiteral("True");
        Token bound{Token::Cond, QStringLiteral("1"), {}};
        const int index = ChequeFieldIndex(r.field);
        if (index > 0 && !r.value.trimmed().isEmpty()) {
            const ChequeQueryField& f = fields[size_t(index)];
            QString comparison = r.comparison.trimmed();
            QString notPrefix, mark;
            bool like = false, contains = false;
            // Both contains forms become LIKE and so set like as well further down; that is why
            // amount and date fields refuse them together with a typed LIKE.
            if (comparison == u("包含")) {
                comparison = QStringLiteral("LIKE");
                mark = QStringLiteral("*");
                contains = true;
            } else if (comparison == u("不包含")) {
                comparison = QStringLiteral("LIKE");
                notPrefix = QStringLiteral("Not ");
                mark = QStringLiteral("*");
                contains = true;
            } else if (comparison.isEmpty()) {
                comparison = QStringLiteral("=");
            }
            if (comparison.compare(QStringLiteral("LIKE"), Qt::CaseInsensitive) == 0) {
                comparison = QStringLiteral("LIKE");
                like = true;
            }
            if (!ChequeComparisons().contains(comparison) && !like)
                return fail(kIllegalComparisonText, row, 3);
            const QString column = QString::fromLatin1(f.column);
            QString valueText;
            if (f.kind == ChequeFieldKind::Amount) {
                if (like)
                    return fail(kIllegalComparisonText, row, 3);
                const auto m = ChequeValueAmount(r.value);
                if (!m)
                    return fail(kBadAmountValueText, row, 4);
                valueText = numberText(m->toDouble());
                // The operator can stand in the SQL text because it was checked against the fixed
                // list above; the value goes in as a parameter.
                bound.sql = QStringLiteral("%1 %2 ?").arg(column, comparison);
                bound.params = {Value(*m)};
            } else if (f.kind == ChequeFieldKind::Date) {
                if (like)
                    return fail(kIllegalComparisonText, row, 3);
                const QDate d = ChequeValueDate(r.value);
                if (!d.isValid())
                    return fail(kBadDateValueText, row, 4);
                valueText = QLatin1Char('#') + d.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('#');
                bound.sql = QStringLiteral("%1 %2 ?").arg(column, comparison);
                bound.params = {Value(d)};
            } else {
                QString value = r.value.trimmed();
                if (column == QLatin1String("FCyID"))
                    value = currencyCodeOf(in.currencyCodes, value);
                valueText = QLatin1Char('\'') + mark + value + mark + QLatin1Char('\'');
                // Must be tested before like, which is also true here: in a contains search a
                // typed "*" is literal, while under LIKE it is a wildcard.
                if (contains) {
                    bound.sql = QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(column);
                    bound.params = {Value(QString(QLatin1Char('%') + basedata::EscapeLike(value) + QLatin1Char('%')))};
                } else if (like) {
                    bound.sql = QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(column);
                    bound.params = {Value(likePattern(value))};
                } else {
                    bound.sql = QStringLiteral("%1 %2 ?").arg(column, comparison);
                    bound.params = {Value(value)};
                }
            }
            // Comparing a NULL column gives NULL. It is made 0 before NOT applies, so 不包含 also
            // finds cheques whose field is NULL; a bare NOT would leave NULL and drop them.
            if (!notPrefix.isEmpty())
                bound.sql = QStringLiteral("(NOT IFNULL(%1, 0))").arg(bound.sql);
            else
                bound.sql = QStringLiteral("IFNULL(%1, 0)").arg(bound.sql);
            cond = notPrefix + QString::fromLatin1(f.expression) + QLatin1Char(' ') + comparison + valueText;
        }
        condition += joiner + left + cond + right;
        // The tokens follow the order of the text: joiner, opening brackets, condition, closing
        // brackets. With 且非 before a bracket, Not stands ahead of Open and negates the whole
        // group.
        for (Token::Kind k : joinTokens)
            tokens.push_back({k, QString(), {}});
        for (int k = 0; k < left.size(); ++k)
            tokens.push_back({Token::Open, QString(), {}});
        tokens.push_back(bound);
        for (int k = 0; k < right.size(); ++k)
            tokens.push_back({Token::Close, QString(), {}});
    }
    // What is left over here is an unclosed bracket, reported on the last row. Without rows the
    // balance is 0, so the row number cannot become negative.
    if (balance != 0)
        return fail(kBracketsUnbalancedText, int(in.rows.size()) - 1, 5);
    QString sort, boundSort;
    for (const QString& key : in.sortKeys) {
        // ChequeFieldIndex answers 0 for the sort-only field and for unknown captions alike;
        // comparing the caption keeps the first and skips the second.
        const int index = key.trimmed() == u(fields[0].caption) ? 0 : ChequeFieldIndex(key);
        if (index == 0 && key.trimmed() != u(fields[0].caption))
            continue;
        const ChequeQueryField& f = fields[size_t(index)];
        sort += (sort.isEmpty() ? QStringLiteral(" Order By ") : QStringLiteral(" ,")) + QString::fromLatin1(f.expression);
        boundSort += (boundSort.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromLatin1(f.column);
    }
    if (sort.isEmpty()) {
        sort = QStringLiteral(" Order By TRCheque.FID");
        boundSort = QStringLiteral("FID");
    } else {
        // FID breaks ties, so cheques equal in the chosen keys still come in a fixed order.
        boundSort += QStringLiteral(", FID");
    }
    Params params;
    // parse fills params while it builds the text. The state condition has no question marks, so
    // these parameters are the complete list.
    const QString rows = BoundParser(tokens).parse(params);
    // The brackets keep the state condition applied to the rows as a whole, whatever Or they
    // contain.
    out.where.sql = boundState.isEmpty() ? QStringLiteral("(%1)").arg(rows)
                                         : QStringLiteral("%1 AND (%2)").arg(boundState, rows);
    out.where.params = std::move(params);
    out.orderBy = boundSort;
    out.filterText = state + condition + sort;
    out.ok = true;
    return out;
}

// Writes one line per section: condition rows, available sort fields, chosen sort keys, column
// ticks, states. A tab follows each cell and a line feed each section. Cells are copied unchanged,
// so they must not contain either character.
QString ChequeSettingText(const ChequeFilterInput& in) {
    const QChar tab = QLatin1Char('\t');
    const QChar lf = QLatin1Char('\n');
    QString t;
    // Six cells per row, in the order in which ParseChequeSetting puts them back.
    for (const ChequeConditionRow& r : in.rows)
        for (const QString* cell : {&r.left, &r.field, &r.comparison, &r.value, &r.right, &r.joiner})
            t += *cell + tab;
    t += lf;
    for (const QString& s : in.available)
        t += s + tab;
    t += lf;
    for (const QString& s : in.sortKeys)
        t += s + tab;
    t += lf;
    for (bool on : in.display)
        t += (on ? QStringLiteral("1") : QStringLiteral("0")) + tab;
    t += lf;
    for (bool on : {in.open, in.writtenOff, in.returned})
        t += (on ? QStringLiteral("1") : QStringLiteral("0")) + tab;
    t += lf;
    // The display list's order, when an entry was moved (a sixth line that
    // readers of five sections pass over).
    if (!in.displayCaptions.isEmpty() && in.displayCaptions != ChequeDisplayCaptions()) {
        for (const QString& s : in.displayCaptions)
            t += s + tab;
        t += lf;
    }
    return t;
}

// Starts from a default input and overwrites it section by section. Ticks and states that are
// absent keep their defaults, whereas absent sort lists become empty.
std::optional<ChequeFilterInput> ParseChequeSetting(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QStringList sections = text.split(QLatin1Char('\n'));
    auto entries = [&](int i) {
        QStringList l = i < sections.size() ? sections[i].split(QLatin1Char('\t')) : QStringList();
        // The tab after the last cell yields one extra empty piece. Just that one is removed, so a
        // blank last cell survives: "a" followed by two tabs gives "a" and an empty cell.
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    };
    ChequeFilterInput in = DefaultChequeFilter(true, false, false);
    in.rows.clear();
    const QStringList cells = entries(0);
    // Cells are taken in sixes and an incomplete group at the end is dropped: 13 cells give two
    // rows.
    for (int i = 0; i + 5 < cells.size(); i += 6)
        in.rows.push_back({cells[i], cells[i + 1], cells[i + 2], cells[i + 3], cells[i + 4], cells[i + 5]});
    // Keeps at least one row in the result, blank and therefore without effect on the filter.
    if (in.rows.empty())
        in.rows.push_back({QString(), QString(), QStringLiteral("="), QString(), QString(), QString()});
    in.available = entries(1);
    in.sortKeys = entries(2);
    const QStringList ticks = entries(3);
    for (int i = 0; i < ticks.size() && i < int(in.display.size()); ++i)
        in.display[size_t(i)] = ticks[i] == QLatin1String("1");
    const QStringList order = entries(5);
    // A stored order counts when it is a rearrangement of the known captions, which comparing
    // sorted copies shows. Otherwise the default order remains.
    if (order.size() == ChequeDisplayCaptions().size()) {
        QStringList sorted = order;
        QStringList known = ChequeDisplayCaptions();
        sorted.sort();
        known.sort();
        if (sorted == known)
            in.displayCaptions = order;
    }
    const QStringList states = entries(4);
    if (states.size() >= 3) {
        in.open = states[0] == QLatin1String("1");
        in.writtenOff = states[1] == QLatin1String("1");
        in.returned = states[2] == QLatin1String("1");
    }
    return in;
}

// Saved beside the settings as SetVer; ReadChequeWorkstationSettings compares it with the running
// program's value.
QString ChequeSettingsVersion() {
    return QStringLiteral(QB_VERSION);
}

namespace {

// The settings store keeps one line per value, while a setting text holds a
// line per section and a tab after every cell (the store trims a value's
// blanks): the workstation's copy writes each line break and tab as a
// backslash and a letter (n, r, t) and a backslash as two, and reads them back.
QString settingLine(const QString& text) {
    QString line;
    line.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Doubling the backslash keeps a typed backslash followed by n apart from an encoded line
        // break.
        if (c == QLatin1Char('\\'))
            line += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            line += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            line += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            line += QStringLiteral("\\t");
        else
            line += c;
    }
    return line;
}

QString settingText(const QString& line) {
    QString text;
    text.reserve(line.size());
    // Reads in one pass from left to right, so a doubled backslash is consumed as a pair before
    // the letter after it is looked at. An unknown letter stands for itself, and a single
    // backslash at the end is kept.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar next = line.at(++i);
            text += next == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
                    : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                    : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                                               : next;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

// versionMatches is reported and not acted on: the stored text is returned either way. Just
// CurUserSetting is decoded, matching what StoreChequeSetting encodes.
ChequeStoredSettings ReadChequeWorkstationSettings() {
    ChequeStoredSettings s;
    s.versionMatches = GetSetting(app(), section(), QStringLiteral("SetVer")) == ChequeSettingsVersion();
    s.current = settingText(GetSetting(app(), section(), QStringLiteral("CurUserSetting")));
    s.lastName = GetSetting(app(), section(), QStringLiteral("LastSetting"));
    return s;
}

Result<void> StoreChequeSetting(Db& db, const QString& name, const QString& text) {
    // The workstation copy comes first, and the chain stops at the first value that cannot be
    // saved. It is not undone if the database part fails later.
    if (!SaveSetting(app(), section(), QStringLiteral("CurUserSetting"), settingLine(text))
        || !SaveSetting(app(), section(), QStringLiteral("SetVer"), ChequeSettingsVersion())
        || !SaveSetting(app(), section(), QStringLiteral("LastSetting"), name.trimmed()))
        return Error::data(QStringLiteral("不能保存过滤条件的设置。"));
    // A blank name means the settings are kept on the workstation alone.
    if (name.trimmed().isEmpty())
        return {};
    // Delete and insert together replace a setting of the same name. They share one transaction,
    // and a failure returns before the commit, so the old row does not go without the new one in
    // place.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec(QStringLiteral("DELETE FROM TRChequeSetting WHERE FName = ?"), {name.trimmed()}); !r)
        return r.error();
    if (auto r = db.exec(QStringLiteral("INSERT INTO TRChequeSetting (FName, FSetting) VALUES (?, ?)"),
                         {name.trimmed(), text});
        !r)
        return r.error();
    return tx.commit();
}

Result<QStringList> ChequeSettingNames(Db& db) {
    return TextColumn(db, QStringLiteral("SELECT FName FROM TRChequeSetting ORDER BY FID DESC"));
}

Result<std::optional<QString>> ChequeSettingTextOf(Db& db, const QString& name) {
    auto v = db.scalar(QStringLiteral("SELECT FSetting FROM TRChequeSetting WHERE FName = ?"), {name.trimmed()});
    if (!v)
        return v.error();
    // Three outcomes stay apart: no such row gives no value, a NULL column gives an empty text,
    // and a failed read gives the error.
    if (v->isEmpty())
        return std::optional<QString>();
    return std::optional<QString>(v->isNull() ? QString() : v->toText());
}

Result<bool> DeleteChequeSetting(Db& db, const QString& name) {
    auto r = db.exec(QStringLiteral("DELETE FROM TRChequeSetting WHERE FName = ?"), {name.trimmed()});
    if (!r)
        return r.error();
    // False means that no setting had this name, which is not an error.
    return *r > 0;
}

}  // namespace qb::cashier
