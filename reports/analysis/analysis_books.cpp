/*
 * Turns a report column (year, periods, kind) into figures per account and then per row. Each read
 * takes one kind, year and period from the balance, profit or budget table, current or history,
 * into a map that stays cached in the object, so rows and columns share it. Account and range
 * lookups add those maps over the column's periods and turn the sign for credit accounts. The
 * column fill resets the rows, evaluates them from top to bottom, runs a second pass for rows that
 * need it, and works out shares last, from the settled amounts.
 */
#include "reports/analysis/analysis_books.h"

#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/formula/formula.h"
#include "platform/sql/db.h"

namespace qb::reports::analysis {

namespace {

// The field of a kind in its table.
const char* FieldOf(int kind) {
    // Kinds outside the list fall to FBudget. The budget statements spell out their own fields, so
    // the result matters only for the balance and profit tables.
    switch (kind) {
    case KindOpening: return "FBegBal";
    case KindClosing: return "FEndBal";
    case KindDebit: return "FDebit";
    case KindCredit: return "FCredit";
    case KindYtdDebit: return "FYtdDebit";
    case KindYtdCredit: return "FYtdCredit";
    case KindProfit: return "fAmt";
    case KindYtdProfit: return "FYTD";
    default: return "FBudget";
    }
}

// For these kinds the stored figure is negated on a credit account, so a stored closing of -500 is
// reported as 500. Debit, credit, their year-to-date figures and the budget keep their sign.
bool TurnsForCredit(int kind) {
    return kind == KindOpening || kind == KindClosing || kind == KindProfit || kind == KindYtdProfit;
}

}  // namespace

// The preferences are read once, so an object keeps the year and period it was made with. Database
// and chart are held by reference and must outlive it. The FAdjust test here covers GLBudget only;
// the history table is tested at its own read.
AnalysisBooks::AnalysisBooks(Db& db, const AccountChart& chart) : m_db(db), m_chart(chart) {
    m_currentYear = int(db::GetPref(5).toInt());
    m_currentPeriod = int(db::GetPref(6).toInt());
    m_startYear = int(db::GetPref(3).toInt());
    m_startPeriod = int(db::GetPref(4).toInt());
    m_budgetAdjust = db.columnExists(QStringLiteral("GLBudget"), QStringLiteral("FAdjust"));
}

// Values of these kinds stand for a point in time, so adding them over periods would count them
// repeatedly. To get the closing of periods 4 to 6, a caller must pass 6 as the first period.
bool AnalysisBooks::readsFirstPeriodOnly(int kind) const {
    return kind == KindOpening || kind == KindClosing || kind == KindYtdDebit || kind == KindYtdCredit ||
           kind == KindYtdProfit;
}

// Gives a reference into the cache. It stays valid while other entries are added, because std::map
// doesn't move its elements.
const QHash<QString, Money>& AnalysisBooks::periodValues(int kind, int year, int period) {
    // A closed year's budget is kept with the year (GLBudgetHist); the
    // current year and any later one read the current budget.
    if (kind == KindBudget && (year >= m_currentYear || year <= 0))
        year = 0;
    // The key is built before the period is redirected below, so a redirected read is cached under
    // the period that was asked for.
    const auto key = std::make_tuple(kind, year, period);
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it->second;
    // The entry exists from here on, so an early return leaves an empty map behind: no account has
    // a value, and the next call doesn't read again.
    QHash<QString, Money>& values = m_cache[key];
    QString sql;
    const bool current = year == m_currentYear || (kind == KindBudget && year == 0);
    // In the year a set was enabled after period 1, the periods before the
    // first period of use hold no rows: period 1's rows hold the year's
    // earlier movements, and their closing and year to date are carried
    // into those periods; their movements are none.
    const char* field = FieldOf(kind);
    // With a first period of use of 4, the closing of period 3 reads FEndBal of period 1, its
    // opening reads the same field, and its debit is empty. Period 1 itself and periods from 4 on
    // read their own rows.
    if (kind != KindBudget && year == m_startYear && m_startPeriod > 1 && period >= 2 && period < m_startPeriod) {
        if (kind == KindDebit || kind == KindCredit || kind == KindProfit)
            return values;
        if (kind == KindOpening)
            field = "FEndBal";
        period = 1;
    }
    if (kind == KindBudget && current) {
        sql = m_budgetAdjust ? QStringLiteral("SELECT FAcctID, FBudget, FAdjust FROM GLBudget WHERE FPeriod = ?")
                             : QStringLiteral("SELECT FAcctID, FBudget, 0 FROM GLBudget WHERE FPeriod = ?");
    } else if (kind == KindBudget) {
        if (!m_db.tableExists(QStringLiteral("GLBudgetHist")))
            return values;
        sql = m_db.columnExists(QStringLiteral("GLBudgetHist"), QStringLiteral("FAdjust"))
                  ? QStringLiteral("SELECT FAcctID, FBudget, FAdjust FROM GLBudgetHist WHERE FPeriod = ? AND FYear = ?")
                  : QStringLiteral("SELECT FAcctID, FBudget, 0 FROM GLBudgetHist WHERE FPeriod = ? AND FYear = ?");
    } else {
        // Relies on the order of ValueKind: the profit kinds come after the balance kinds, and the
        // budget has been dealt with above.
        const QString table = kind >= KindProfit ? QStringLiteral("GLPnL") : QStringLiteral("GLBal");
        sql = QStringLiteral("SELECT FAcctID, %1, 0 FROM %2 WHERE FPeriod = ?")
                  .arg(QLatin1String(field), current ? table : table + QStringLiteral("Hist"));
        if (!current)
            sql += QStringLiteral(" AND FYear = ?");
    }
    // Narrows the read to a single total row per account. With item or currency rows let in,
    // insert below would keep just the last row of an account.
    sql += QStringLiteral(" AND FClsID = 0 AND FObjID = '*' AND FCyID = '*' AND NOT COALESCE(FBase, 0)");
    auto q = m_db.prepare(sql);
    if (!q)
        return values;
    q->bind(1, period);
    // Must follow the same condition as the FYear clause above, since the current tables are read
    // without a year parameter.
    if (!current)
        q->bind(2, year);
    // The third column is FAdjust or a constant 0, which lets one sum serve every statement. Codes
    // go in upper case, and both lookups upper-case theirs to match.
    while (q->next().valueOr(false))
        values.insert(q->getText(0).toUpper(), q->getMoney(1) + q->getMoney(2));
    return values;
}

// Debits of 100, 200 and 50 in periods 1 to 3 give 350, while a closing over the same periods
// gives period 1's alone. An account without a row adds nothing.
Money AnalysisBooks::accountValue(const QString& code, bool creditSide, const ColumnContext& c) {
    Money total;
    const int last = readsFirstPeriodOnly(c.kind) ? c.firstPeriod : c.lastPeriod;
    const QString key = code.toUpper();
    for (int p = c.firstPeriod; p <= last; ++p) {
        const QHash<QString, Money>& values = periodValues(c.kind, c.year, p);
        const auto it = values.constFind(key);
        if (it == values.constEnd())
            continue;
        total += creditSide && TurnsForCredit(c.kind) ? -*it : *it;
    }
    return total;
}

// A blank start means from the first account, a blank end to the last one. A start that isn't in
// the chart, or ends with different parents, gives zero; the end serves only as an upper bound on
// the code.
Money AnalysisBooks::accountRangeValue(const QString& a0, const QString& b0, const ColumnContext& c) {
    QString a = a0, b = b0;
    if (a == b) {
        const ChartAccount* acct = m_chart.find(a);
        return acct ? accountValue(acct->code, acct->credit, c) : Money();
    }
    if (!a.isEmpty() && !m_chart.find(a))
        return {};
    if (!a.isEmpty() && !b.isEmpty()) {
        if (db::ParentAccountCode(a) != db::ParentAccountCode(b))
            return {};
        if (a > b)
            std::swap(a, b);
    }
    QString parent;
    if (a.isEmpty()) {
        if (db::AccountLevelOfCode(b) == 0)
            return {};
        parent = db::ParentAccountCode(b);
    } else {
        parent = db::ParentAccountCode(a);
    }
    const auto& accounts = m_chart.accounts();
    const std::size_t start = a.isEmpty() ? 0 : m_chart.lowerBound(a);
    if (start >= accounts.size())
        return {};
    // One sign serves the whole range, taken from the account at the start index. Closings of -300
    // and 100 starting at a credit account add up to -200 and come out as 200.
    const bool credit = accounts[start].credit;
    Money total;
    const int last = readsFirstPeriodOnly(c.kind) ? c.firstPeriod : c.lastPeriod;
    for (int p = c.firstPeriod; p <= last; ++p) {
        const QHash<QString, Money>& values = periodValues(c.kind, c.year, p);
        Money sum;
        for (std::size_t i = start; i < accounts.size(); ++i) {
            const ChartAccount& acct = accounts[i];
            // Stopping here depends on the chart being ordered by code.
            if (!b.isEmpty() && acct.code > b)
                break;
            // Only siblings count; deeper accounts whose codes lie between them are passed over.
            if (acct.parent != parent)
                continue;
            const auto it = values.constFind(acct.code.toUpper());
            if (it != values.constEnd())
                sum += *it;
        }
        total += credit && TurnsForCredit(c.kind) ? -sum : sum;
    }
    return total;
}

QDate AnalysisBooks::periodBoundaryDate(int year, int period, bool end) {
    if (year == 0)
        year = m_currentYear;
    for (int y : {year, m_currentYear}) {
        auto q = m_db.prepare(QStringLiteral("SELECT FStartDate, FEndDate FROM GLPeriod WHERE FYear = ? AND FPeriod = ?"));
        if (!q)
            return {};
        q->bind(1, y);
        q->bind(2, period);
        if (q->next().valueOr(false)) {
            // Ten characters keep the date and drop a time behind it: "2024-03-31 00:00:00" is
            // read as 2024-03-31.
            const QString text = q->getText(end ? 1 : 0);
            return QDate::fromString(text.left(10), Qt::ISODate);
        }
    }
    return {};
}

ColumnCells FillAnalysisColumn(AnalysisReport& report, AnalysisBooks& books, const ColumnContext& column,
                               int baseRow, int writeMode) {
    std::vector<AnalysisItem>& items = report.items;
    const std::size_t n = items.size();
    ColumnCells out;
    out.cells.assign(n, std::nullopt);
    // Clears the previous column's results but leaves BaseAmount, which carries from one column to
    // the next.
    for (AnalysisItem& item : items) {
        item.Amount = Money();
        item.NoAmount = false;
    }
    // A single reference is passed as two equal ends, which takes the one-account branch with the
    // chart's own sign.
    const std::function<Money(const formula::AccountRef&)> account = [&](const formula::AccountRef& ref) {
        return books.accountRangeValue(ref.acctSpec, ref.isRange ? ref.acctSpecTo : ref.acctSpec, column);
    };
    auto evaluate = [&](AnalysisItem& item, const QString& formula) {
        const std::optional<Money> v = EvaluateItemFormula(formula, items, account);
        item.Amount = v.value_or(Money());
        item.NoAmount = !v;
    };
    // A row without a value leaves its cells empty, and so does a change
    // against a base without one.
    auto write = [&](std::size_t i, bool keepBase) {
        AnalysisItem& item = items[i];
        // A change is a percentage of the signed base: from 200 to 250 gives 25, and so does -200
        // to -250. A zero base leaves the cell empty.
        if (writeMode == WriteValues || writeMode == WriteValuesKeepBase) {
            if (!item.NoAmount)
                out.cells[i] = item.Amount.toDouble();
        } else if (!item.NoAmount && !item.NoBaseAmount && !item.BaseAmount.isZero()) {
            out.cells[i] = (item.Amount - item.BaseAmount).toDouble() / item.BaseAmount.toDouble() * 100;
        }
        // Replaced only after the change has been computed; done earlier, every change would be
        // measured against itself.
        if (keepBase && (writeMode == WriteValuesKeepBase || writeMode == WriteChangeKeepBase)) {
            item.BaseAmount = item.Amount;
            item.NoBaseAmount = item.NoAmount;
        }
    };
    bool second = false;
    for (std::size_t i = 0; i < n; ++i) {
        AnalysisItem& item = items[i];
        // An account takes precedence over a formula. A row with neither keeps amount zero and
        // counts as having a value.
        if (!item.AcctID.isEmpty())
            item.Amount = books.accountValue(item.AcctID, item.CreditSide, column);
        else if (!item.Formula.trimmed().isEmpty())
            evaluate(item, item.Formula);
        second = second || !item.SecondFormula.isEmpty();
        // The base is kept only after the second pass has settled the row.
        write(i, item.SecondFormula.isEmpty());
    }
    // Runs when every row has its first amount, so a second formula can draw on rows below its
    // own. Going top to bottom, it also meets the second results of earlier rows.
    if (second) {
        for (std::size_t i = 0; i < n; ++i) {
            if (items[i].SecondFormula.isEmpty())
                continue;
            evaluate(items[i], items[i].SecondFormula);
            write(i, true);
        }
    }
    // baseRow counts from 1. With a base of 400, an item of 100 has a share of 25; a base row out
    // of range, zero or without a value leaves the share column empty.
    if (baseRow > 0) {
        out.shares.assign(n, std::nullopt);
        if (baseRow <= int(n)) {
            const AnalysisItem& baseItem = items[std::size_t(baseRow - 1)];
            const Money base = baseItem.Amount;
            if (!base.isZero() && !baseItem.NoAmount)
                for (std::size_t i = 0; i < n; ++i)
                    if (!items[i].NoAmount)
                        out.shares[i] = items[i].Amount.toDouble() / base.toDouble() * 100;
        }
    }
    return out;
}

}  // namespace qb::reports::analysis
