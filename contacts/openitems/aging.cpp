/*
 * Sorts an account's open items by age as of a cutoff date and renders the result as text cells.
 * The first functions turn the filter dialog's title and day boxes into groups, refresh the titles
 * and refuse bad input. AgingReport::build then reads posted vouchers and opening records in one
 * query, adds each line to its row and group in memory, sorts the rows and looks up names.
 * bodyCells, totalCells and shareCells only format what build left in the members, so they are
 * meaningful only after it has succeeded.
 */
#include "contacts/openitems/aging.h"

#include "common/progress.h"
#include "common/text_helpers.h"
#include "contacts/openitems/open_item_tables.h"
#include "db/account_codes.h"
#include "db/lookups.h"
#include "platform/sql/db.h"
#include "platform/text/vb_format.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <cmath>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Typed in a days box, this marks the last group, which has no upper bound.
const QString kDots = QStringLiteral("...");

// The number a text begins with, as Val reads it ("" and "abc" give 0).
double leadingNumber(const QString& text) {
    // A sign counts only in first place, and reading stops at the first other character: "30天"
    // gives 30.
    const QString t = text.trimmed();
    int end = 0;
    while (end < t.size() && (t[end].isDigit() || t[end] == QLatin1Char('.') ||
                              (end == 0 && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))))
        ++end;
    return t.left(end).toDouble();
}

// Rounds down and prints without decimals, so 30 + 1 gives "31".
QString wholeText(double v) {
    return QString::number(std::int64_t(std::floor(v)));
}

}  // namespace

// Groups are read up to the "..." box, which counts as one itself: 30, 60, "..." gives bounds 30
// and 60 and a count of 3. The last group gets no bound. A blank box before the dots yields
// nothing.
std::optional<AgingGroups> ReadAgingGroups(const AgingTexts& titles, const AgingTexts& days) {
    AgingGroups g;
    for (int k = 0; k < kMaxAgingGroups; ++k) {
        const QString d = days[std::size_t(k)].trimmed();
        if (d.isEmpty())
            return std::nullopt;
        g.titles[std::size_t(k)] = titles[std::size_t(k)];
        if (d == kDots) {
            g.count = k + 1;
            return g;
        }
        g.bounds[std::size_t(k)] = int(std::floor(leadingNumber(d)));
    }
    return std::nullopt;  // six numbers: the dialog never lets that through
}

// Each title starts one day after the bound before it: 30, 60, "..." gives 1至30天, 31至60天 and
// 61天以上, and everything after the dots is cleared. A blank day box leaves its title alone, as do
// dots in the first box. The last box is never retitled, only cleared.
void RecomputeAgingTitles(AgingTexts& titles, AgingTexts& days) {
    for (int k = 0; k < kMaxAgingGroups - 1; ++k) {
        const QString d = days[std::size_t(k)].trimmed();
        const QString from = k == 0 ? QStringLiteral("1") : wholeText(leadingNumber(days[std::size_t(k - 1)]) + 1);
        if (d == kDots) {
            if (k > 0)
                titles[std::size_t(k)] = from + u("天以上");
            for (int j = k + 1; j < kMaxAgingGroups; ++j) {
                titles[std::size_t(j)].clear();
                days[std::size_t(j)].clear();
            }
            return;
        }
        if (!d.isEmpty())
            titles[std::size_t(k)] = from + u("至") + d + u("天");
    }
}

// An empty result means the groups are accepted; otherwise it holds the message and the index of
// the box at fault. Checking ends at the first blank title or at the dots, so whatever stands in
// later boxes is not looked at.
std::optional<AgingGroupRefusal> CheckAgingGroups(const AgingTexts& titles, const AgingTexts& days) {
    auto wrapped = [](const QString& text, int box) {
        return AgingGroupRefusal{common::WrapText(text, 34), box};
    };
    int count = 0;
    bool dotsLast = false;
    double previous = 0;
    for (int k = 0; k < kMaxAgingGroups; ++k) {
        if (titles[std::size_t(k)].trimmed().isEmpty())
            break;
        const QString d = days[std::size_t(k)].trimmed();
        count = k + 1;
        if (d == kDots) {
            dotsLast = true;
            break;
        }
        bool numeric = false;
        const double v = d.toDouble(&numeric);
        // The whole text must be a number here, unlike in leadingNumber, so "30天" is refused.
        // Bounds must rise strictly: after 30, a second 30 is refused in box 1 with a message
        // asking for 31 to 10000.
        if (!numeric || v <= 0 || v > 10000 || v != std::floor(v) || (k > 0 && v <= previous)) {
            const QString from = k == 0 ? QStringLiteral("1") : wholeText(previous + 1);
            return wrapped(u("请输入一个 ") + from + u(" 至10000 的正整数值。"), k);
        }
        previous = v;
    }
    // Also catches dots in the first box, which would leave a single group holding everything.
    if (count <= 1)
        return wrapped(u("请输入账龄分组，必须至少包含两个组，最后一个组的天数应输入 \"...\"。"), 0);
    if (!dotsLast)
        return wrapped(u("最后一个分组的天数应输入 \"...\"。"), count - 1);
    return std::nullopt;
}

// Groups beyond the chosen count stay zero, so summing the whole array is harmless.
Money AgingRow::amount() const {
    Money sum;
    for (std::size_t g = 0; g < values.size(); ++g)
        sum += values[g];
    return sum;
}

namespace {

// Item keys begin with the class number, while account names are stored under keys that begin with
// the separator itself, so the two kinds share m_names without clashing.
QString foldedItem(std::int32_t cls, const QString& code) {
    return QString::number(cls) + QChar(1) + code.toCaseFolded();
}

// Row order of the crosstab: the grouping columns, codes without case.
bool rowLess(const AgingRow& a, const AgingRow& b) {
    return ItemKeyLess()(a.key, b.key);
}

// Ties the wait state to the scope of build, so that its early error returns end it too, including
// those that come before the progress bar is started.
struct WaitGuard {
    WaitGuard() {
        common::BeginWait();
        common::SetStatusText(u("正在准备生成账龄分析表..."));
    }
    ~WaitGuard() {
        common::EndProgress();
        common::EndWait();
    }
};

}  // namespace

// Starts from cleared results, so one report object can be built again. An error may return after
// some rows were added, so the contents count only on success. filter.groups.count must be at
// least 1, as ReadAgingGroups delivers it, because the last group's index is taken as count - 1.
Result<void> AgingReport::build(Db& db, Db& temp, std::int32_t key, const AgingFilter& filter) {
    WaitGuard wait;
    m_filter = filter;
    m_rows.clear();
    m_occurs = {};
    m_totals = {};
    m_grand = Money();
    m_lines = 0;
    m_names.clear();
    const int n = filter.groups.count;
    const QString base = BaseCurrencyOf(db);
    const bool one = filter.mode == AgingCurrencyMode::One;

    // The account: direction, columns, captions.
    m_direction = 1;
    m_hidden = {};
    m_k = 2;
    std::int32_t ownClass = 0;
    {
        auto a = db.prepare(QStringLiteral("SELECT FDC, COALESCE(FMutiCls, 0), COALESCE(FClsID, 0), "
                                           "COALESCE(FCustomer, 0), COALESCE(FDepartment, 0), COALESCE(FEmployee, 0) "
                                           "FROM GLAcct WHERE FAcctID = ?"));
        if (!a)
            return a.error();
        a->bind(1, filter.acct);
        auto found = a->next();
        if (!found)
            return found.error();
        if (*found) {
            // The direction is 1 for a debit account and -1 for the rest. It affects only captions
            // and display; the sums are kept as debit less credit.
            m_direction = a->getText(0).trimmed().compare(QStringLiteral("D"), Qt::CaseInsensitive) == 0 ? 1 : -1;
            ownClass = std::int32_t(a->getInt(2));
            const bool multi = a->getInt(1) != 0;
            // Columns 1..10 as pairs; K the last pair that shows.
            const bool show[5] = {!(multi || ownClass > 0), a->getInt(3) != 0, a->getInt(4) != 0, a->getInt(5) != 0,
                                  ownClass > 3};
            // Pair p covers columns 2p + 1 and 2p + 2, a code and its name. m_k ends as the name
            // column of the last visible pair: if customer is the last one shown, p is 1 and m_k
            // is 4. With no pair visible it stays 2.
            for (int p = 0; p < 5; ++p) {
                m_hidden[std::size_t(2 * p)] = m_hidden[std::size_t(2 * p + 1)] = !show[p];
                if (show[p])
                    m_k = 2 * p + 2;
            }
        }
        a->reset();
    }
    m_accountPath = db::AccountNamePath(db, filter.acct);
    if (one) {
        auto name = db.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {filter.currency});
        m_currencyName = name && !name->isMissing() ? name->toText().trimmed() : QString();
    }
    // Heading.
    QString h = u("科目代码|科目名称|");
    // A class without a name still adds two empty captions, otherwise every later caption would
    // slip to the left. The ten leading columns are the account pair, these three pairs and the
    // pair for the account's own class.
    for (std::int32_t c = 1; c <= 3; ++c) {
        auto name = db.scalar(QStringLiteral("SELECT FClsName FROM GLCls WHERE FClsID = ?"), {c});
        if (name && !name->isMissing()) {
            const QString t = name->toText().trimmed();
            h += t + u("代码|") + t + u("名称|");
        } else {
            h += QStringLiteral("||");
        }
    }
    {
        auto name = ownClass > 3 ? db.scalar(QStringLiteral("SELECT FClsName FROM GLCls WHERE FClsID = ?"), {ownClass})
                                 : Result<Value>(Value());
        if (ownClass > 3 && name && !name->isMissing()) {
            const QString t = name->toText().trimmed();
            h += t + u("代码|") + t + u("名称|");
        } else {
            h += u("自定义项目代码|自定义项目名称|");
        }
    }
    // The caption names the side that appears with a minus, in step with the sign change in
    // money().
    h += m_direction > 0 ? u("金额(贷：-)|") : u("金额(借：-)|");
    for (int g = 0; g < n; ++g)
        h += filter.groups.titles[std::size_t(g)] + QLatin1Char('|');
    m_heading = h;

    // The crosstab is summed in code while the lines are read, so no line
    // goes through the scratch table; rows left under the key go.
    DeleteScratchRows(temp, key);

    // Returns text that already contains WHERE, so callers may append further conditions with AND.
    // Account 1131 takes in 113101 as well, since the upper limit is the code followed by U+FFFF.
    auto cond = [&](const char* a) {
        const QString al = QLatin1String(a);
        // The range lets the account index serve; substr keeps it a prefix.
        QString w = QStringLiteral(" WHERE %1.FAcctID >= :lo AND %1.FAcctID < :hi AND substr(%1.FAcctID, 1, :plen) = "
                                   ":acct COLLATE NOCASE")
                        .arg(al);
        if (one)
            w += QStringLiteral(" AND %1.FCyID = :cy COLLATE NOCASE").arg(al);
        w += QStringLiteral(" AND %1.FDate <= :cut AND COALESCE(%1.FDue, 0) = 0").arg(al);
        return w;
    };
    // Fills result columns 0 to 7. Both halves of the union use it, which keeps their key columns
    // in the same order for the reader below.
    auto keys = [](const char* a) {
        const QString al = QLatin1String(a);
        auto col = [&al](const char* c) -> QString { return al + QLatin1Char('.') + QLatin1String(c); };
        return QStringLiteral("%1, %2, %3, %4, %5, %6, COALESCE(%7, ''), %8")
            .arg(col("FAcctID"), ZeroSql(col("FClsID")), StarSql(col("FObjID")), StarSql(col("FCustID")),
                 StarSql(col("FDeptID")), StarSql(col("FEmplID")), col("FCyID"), StarSql(col("FTransID")));
    };
    // The column order must match the other half and the indexes read in the walk: date 8, debit
    // 13, credit 14. Column 15 differs in meaning: here it is the amount in base currency, for
    // opening records the stored balance in their own currency. Column 17 tells the halves apart.
    const QString vch = QStringLiteral("SELECT %1, v.FDate, COALESCE(v.FSerialNum, 0), COALESCE(v.FGroup, ''), "
                                       "COALESCE(v.FNum, 0), COALESCE(v.FEntryID, 0), %2, %3, "
                                       "COALESCE(v.FDebit, 0) - COALESCE(v.FCredit, 0), NULL, 0 FROM GLVch v%4 "
                                       "AND COALESCE(v.FPosted, 0) <> 0 AND COALESCE(v.FDeleted, 0) = 0")
                            .arg(keys("v"), ItemDebitSql(QStringLiteral("v")), ItemCreditSql(QStringLiteral("v")),
                                 cond("v"));
    const QString trans =
        QStringLiteral("SELECT %1, t.FDate, COALESCE(t.FSerialNum, 0), '', 0, 0, %3, %4, COALESCE(t.FBal, 0), "
                       "t.FBaseCyBal, 1 FROM GLTrans t%2")
            .arg(keys("t"), cond("t"), OpeningDebitSql(QStringLiteral("t")), OpeningCreditSql(QStringLiteral("t")));
    // A parameter is bound only where the text contains it: :cy exists in single-currency mode
    // alone, and the counting query has no :base.
    auto bind = [&](Query& q, bool withBase) {
        q.bind(QStringLiteral(":plen"), int(filter.acct.size()));
        q.bind(QStringLiteral(":acct"), filter.acct);
        q.bind(QStringLiteral(":lo"), filter.acct);
        q.bind(QStringLiteral(":hi"), QString(filter.acct + QChar(0xFFFF)));
        if (one)
            q.bind(QStringLiteral(":cy"), filter.currency);
        q.bind(QStringLiteral(":cut"), filter.cutoff);
        if (withBase)
            q.bind(QStringLiteral(":base"), base);
    };
    std::int64_t total = 0;
    {
        // Counts under the same conditions as the union, so the progress bar ends where the walk
        // does.
        auto c = db.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM GLVch v%1 AND COALESCE(v.FPosted, 0) <> 0 AND "
                                           "COALESCE(v.FDeleted, 0) = 0) + (SELECT COUNT(*) FROM GLTrans t%2)")
                                .arg(cond("v"), cond("t")));
        if (!c)
            return c.error();
        bind(*c, false);
        auto row = c->next();
        if (!row)
            return row.error();
        total = *row ? c->getInt(0) : 0;
        c->reset();
    }
    // The sums do not depend on the order of the lines: no sort.
    auto q = db.prepare(vch + QStringLiteral(" UNION ALL ") + trans);
    if (!q)
        return q.error();
    bind(*q, true);
    common::BeginProgress(u("生成账龄分析表："), 0, std::int32_t(total));

    // Holds positions, not pointers, because m_rows may move its elements as it grows. The sort
    // after the walk makes these positions stale, so the map is of no use from there on.
    std::map<ItemKey, std::size_t, ItemKeyLess> rowOf;
    const qint64 cut = filter.cutoff.toJulianDay();
    auto walked = q->forEach([&] {
        const ItemKey key{q->getText(0), std::int32_t(q->getInt(1)), q->getText(2), q->getText(3), q->getText(4),
                          q->getText(5), q->getText(6)};
        const QDate date = q->getDate(8);
        const Money debit = q->getMoney(13), credit = q->getMoney(14);
        const bool opening = q->getInt(17) == 1;
        // The amount in the line's own currency, and in base currency.  An
        // opening row after its business's first adds its debit less its
        // credit, nothing when it has neither.
        const Money own = debit - credit;
        Money baseAmount;
        if (!opening) {
            baseAmount = q->getMoney(15);
        } else if (!q->isNull(16)) {
            // The base balance is shared out by the line's part of the stored balance: a debit of
            // 50 out of 200, with a base balance of 1400, gives 350. For a credit of 200 with
            // balances of -200 and -1400, the two minus signs and the negative ratio give -1400. A
            // zero stored balance cannot be divided by, so the base balance is taken whole.
            // Without a base balance the amount stays zero.
            const Money storedBal = q->getMoney(15), baseBal = q->getMoney(16);
            if (storedBal.isZero())
                baseAmount = !debit.isZero() ? baseBal : -baseBal;
            else if (!debit.isZero())
                baseAmount = baseBal.scaled(debit.toDouble() / storedBal.toDouble(), Rounding::HalfAwayFromZero);
            else
                baseAmount = (-baseBal).scaled(credit.toDouble() / storedBal.toDouble(), Rounding::HalfAwayFromZero);
        }
        const Money amount =
            filter.mode == AgingCurrencyMode::Composite && !SameCode(key.cy, base) ? baseAmount : own;
        // The group: the first whose bound is at least the age, else the last.
        const qint64 age = date.isValid() ? cut - date.toJulianDay() : 0;
        // With bounds 30 and 60, an age of 30 falls in the first group, 31 in the second and 61 in
        // the last. A line without a valid date counts as age 0 and lands in the first.
        int g = n - 1;
        for (int i = 0; i < n - 1; ++i)
            if (age <= filter.groups.bounds[std::size_t(i)]) {
                g = i;
                break;
            }
        auto it = rowOf.find(key);
        std::size_t at;
        if (it == rowOf.end()) {
            at = m_rows.size();
            rowOf.emplace(key, at);
            m_rows.push_back(AgingRow{key, {}, {}});
        } else {
            at = it->second;
        }
        AgingRow& row = m_rows[at];
        row.values[std::size_t(g)] += amount;
        // Records that a line fell here even if the sum comes to zero, so bodyCells can tell 500
        // less 500 from no entry at all.
        row.has[std::size_t(g)] = true;
        m_occurs[std::size_t(g)] = true;
        m_totals[std::size_t(g)] += amount;
        m_grand += amount;
        if (++m_lines % 20 == 0)
            common::SetProgress(m_lines);
    });
    if (!walked)
        return walked.error();
    std::sort(m_rows.begin(), m_rows.end(), rowLess);

    // Names shown in the rows, read once.
    {
        // A failed name query is not an error of the report; the name cells just stay blank.
        auto acct = db.prepare(QStringLiteral("SELECT FAcctID, FAcctName FROM GLAcct WHERE substr(FAcctID, 1, ?) = ? "
                                              "COLLATE NOCASE"));
        if (acct) {
            acct->bindAll({int(filter.acct.size()), filter.acct});
            (void)acct->forEach([&] { m_names.insert(QChar(1) + acct->getText(0).toCaseFolded(), acct->getText(1)); });
        }
        auto obj = db.prepare(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"));
        if (obj) {
            auto name = [&](std::int32_t cls, const QString& code) {
                if (code == QLatin1String("*") || code.trimmed().isEmpty())
                    return;
                const QString k = foldedItem(cls, code);
                if (m_names.contains(k))
                    return;
                obj->reset();
                obj->bindAll({cls, code});
                // An item that is not found is stored with an empty name, so the same code is not
                // queried again for each further row.
                m_names.insert(k, obj->next().valueOr(false) ? obj->getText(0) : QString());
                obj->reset();
            };
            for (const AgingRow& r : m_rows) {
                name(1, r.key.cust);
                name(2, r.key.dept);
                name(3, r.key.empl);
                if (r.key.cls > 3)
                    name(r.key.cls, r.key.obj);
            }
        }
    }
    return {};
}

// Columns count from 1. The amount and the groups start at 11 and are never hidden.
bool AgingReport::columnHidden(int col) const {
    if (col < 1 || col > 10)
        return false;
    return m_hidden[std::size_t(col - 1)];
}

// Turns the sign for credit accounts so their usual balance reads positive: a credit of 500 is
// held as -500 and shown as 500.00.
QString AgingReport::money(Money m) const {
    return VbFormat(m_direction > 0 ? m : -m, QStringLiteral("Standard"));
}

QString AgingReport::itemName(std::int32_t cls, const QString& code) const {
    return m_names.value(foldedItem(cls, code));
}

// Gives ten identifying cells, the amount and one cell per group. Hidden columns are filled too,
// which keeps positions fixed; an index out of range gives an empty list.
QStringList AgingReport::bodyCells(int index) const {
    if (index < 0 || index >= bodyRows())
        return {};
    const AgingRow& r = m_rows[std::size_t(index)];
    QStringList c;
    c << r.key.acct << m_names.value(QChar(1) + r.key.acct.toCaseFolded());
    auto pair = [&](std::int32_t cls, const QString& code) {
        if (code == QLatin1String("*") || code.trimmed().isEmpty())
            c << QString() << QString();
        else
            c << code << itemName(cls, code);
    };
    pair(1, r.key.cust);
    pair(2, r.key.dept);
    pair(3, r.key.empl);
    if (r.key.cls > 3)
        pair(r.key.cls, r.key.obj);
    else
        c << QString() << QString();
    QString amount = money(r.amount());
    // Rows may differ in currency in this mode, so each amount carries its code.
    if (m_filter.mode == AgingCurrencyMode::All)
        amount += QLatin1Char('(') + r.key.cy + QLatin1Char(')');
    c << amount;
    // A group no line of the report fell into reads 0.00 in every row; one that is used elsewhere
    // but not by this row stays blank.
    for (int g = 0; g < m_filter.groups.count; ++g) {
        if (!m_occurs[std::size_t(g)])
            c << QStringLiteral("0.00");
        else if (!r.has[std::size_t(g)])
            c << QString();  // the crosstab's cell is Null
        else
            c << money(r.values[std::size_t(g)]);
    }
    return c;
}

// The label goes into column m_k, the last visible name column, so it is not lost in a hidden one.
// With m_k at 4 it follows three blanks, and six more fill up the ten cells. With all currencies
// listed side by side the sums would mix them, so no figures follow.
QStringList AgingReport::totalCells() const {
    QStringList c;
    for (int col = 1; col < m_k; ++col)
        c << QString();
    c << u("    合    计");
    while (c.size() < 10)
        c << QString();
    if (m_filter.mode == AgingCurrencyMode::All)
        return c;
    c << money(m_grand);
    for (int g = 0; g < m_filter.groups.count; ++g)
        c << money(m_totals[std::size_t(g)]);
    return c;
}

QStringList AgingReport::shareCells() const {
    QStringList c;
    for (int col = 1; col < m_k; ++col)
        c << QString();
    c << u("    占总额 %");
    while (c.size() < 10)
        c << QString();
    // A zero grand total also ends the row here, which keeps the division below from dividing by
    // zero.
    if (m_filter.mode == AgingCurrencyMode::All || m_grand.isZero())
        return c;
    c << QStringLiteral("100%");
    // Both figures carry the same sign convention, so no turning by direction is needed: 30 of 120
    // gives 25.00%.
    for (int g = 0; g < m_filter.groups.count; ++g)
        c << VbFormat(m_totals[std::size_t(g)].toDouble() / m_grand.toDouble(), QStringLiteral("0.00%"));
    return c;
}

}  // namespace qb::contacts
