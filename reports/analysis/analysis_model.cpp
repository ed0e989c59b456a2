/*
 * Supplies the data behind the analyses: the chart of accounts, the evaluation of row formulas and
 * the two built-in report layouts. The chart is kept sorted by code, and both the lookups and the
 * grouping rely on that order. The layouts turn first-level accounts into rows, and each total
 * refers to earlier rows by number, so the order in which rows are added fixes the formulas.
 * Evaluation reads the amounts already stored in the items and computes no other row on the way. A
 * formula's rows therefore have to be filled before it is evaluated.
 */
#include "reports/analysis/analysis_model.h"

#include "common/app_session.h"
#include "common/number_helpers.h"
#include "db/account_codes.h"
#include "platform/formula/formula.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <algorithm>

namespace qb::reports::analysis {

// ---------------------------------------------------------------- chart

AccountChart::AccountChart(std::vector<ChartAccount> accounts, int firstLevelLength)
    : m_accounts(std::move(accounts)), m_firstLevelLength(firstLevelLength) {
    // lowerBound searches this order by halves and isDetail looks at the next neighbour, so both
    // need it. The index stores positions, so it is built after the sort and the vector must not
    // be reordered later.
    std::sort(m_accounts.begin(), m_accounts.end(),
              [](const ChartAccount& a, const ChartAccount& b) { return a.code < b.code; });
    m_index.reserve(qsizetype(m_accounts.size()));
    for (std::size_t i = 0; i < m_accounts.size(); ++i)
        m_index.insert(m_accounts[i].code, i);
}

AccountChart AccountChart::load(Db& db) {
    std::vector<ChartAccount> accounts;
    // If the query cannot be prepared the chart is empty, and a failing step ends the loop with
    // the accounts read so far; the caller is not told of either.
    if (auto q = db.prepare(QStringLiteral("SELECT FAcctID, FAcctName, FGroup, FDC FROM GLAcct"))) {
        while (q->next().valueOr(false)) {
            ChartAccount a;
            ReadColumns(*q, 0, a.code, a.name, a.group);
            // Anything other than C, in either case and with spaces ignored, counts as a debit
            // account.
            a.credit = q->getText(3).trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0;
            a.level = db::AccountLevelOfCode(a.code);
            a.parent = db::ParentAccountCode(a.code);
            accounts.push_back(std::move(a));
        }
    }
    // The first-level length comes from the current session, so the session's code lengths must be
    // set before loading.
    return AccountChart(std::move(accounts), common::CurrentSession.codeLengths[0]);
}

// The pointer leads into the chart's own vector and is valid only as long as the chart lives.
const ChartAccount* AccountChart::find(const QString& code) const {
    const auto it = m_index.constFind(code);
    return it == m_index.constEnd() ? nullptr : &m_accounts[*it];
}

std::size_t AccountChart::lowerBound(const QString& code) const {
    return std::size_t(std::lower_bound(m_accounts.begin(), m_accounts.end(), code,
                                        [](const ChartAccount& a, const QString& c) { return a.code < c; }) -
                       m_accounts.begin());
}

// A child's code begins with its parent's and sorts behind it, so one look at the next account is
// enough: with 1001, 100101 and 1002, 1001 is not a detail account but 100101 is. An unknown code
// gives false.
bool AccountChart::isDetail(const QString& code) const {
    const auto it = m_index.constFind(code);
    if (it == m_index.constEnd())
        return false;
    const std::size_t next = *it + 1;
    return next >= m_accounts.size() || !m_accounts[next].code.startsWith(code);
}

// ---------------------------------------------------------------- items

void NormalizeAnalysisItem(AnalysisItem& item, const AccountChart& chart) {
    // Both fields are cleared first, so an item whose formula no longer names a single account
    // keeps nothing stale. That includes items with an empty formula, such as the natural-side
    // rows of LayoutWriter::block, which would lose their AcctID here.
    item.AcctID.clear();
    item.CreditSide = false;
    const QString f = item.Formula.trimmed();
    // Only one account reference standing alone passes. The first closing bracket must be the last
    // character, which refuses "<1001>+<1002>" although it begins and ends with brackets.
    if (f.size() < 2 || !f.startsWith(u'<') || !f.endsWith(u'>') || f.indexOf(u'>') != f.size() - 1)
        return;
    const QString code = f.mid(1, f.size() - 2);
    if (const ChartAccount* a = chart.find(code)) {
        item.AcctID = a->code;
        item.CreditSide = a->credit;
    }
}

namespace {

// Lets the formula evaluator see the items as a sheet in which only the row counts. It keeps
// references to the items and to the account function, so both must outlive it.
class ItemContext : public formula::EvalContext {
public:
    ItemContext(const std::vector<AnalysisItem>& items,
                const std::function<Money(const formula::AccountRef&)>& account)
        : m_items(items), m_account(account) {}
    formula::FValue cell(int row, int) override {
        // A reference outside the report counts as 0 and not as an error, so formulas left
        // pointing at deleted rows still evaluate.
        if (row < 1 || row > int(m_items.size()))
            return formula::FValue::num(0);
        return valueOf(m_items[std::size_t(row - 1)]);
    }
    void range(int row1, int, int row2, int, const std::function<bool(const formula::FValue&)>& each) override {
        // The range is cut to the existing rows, and the walk stops as soon as the callback
        // returns false.
        const int last = std::min(row2, int(m_items.size()));
        for (int r = std::max(row1, 1); r <= last; ++r)
            if (!each(valueOf(m_items[std::size_t(r - 1)])))
                return;
    }
    formula::FValue account(const formula::AccountRef& ref) override {
        return formula::FValue::num(m_account ? m_account(ref).toDouble() : 0.0);
    }

private:
    static formula::FValue valueOf(const AnalysisItem& item) {
        // An item without an amount gives an error value, so a formula that takes it in is meant
        // to have no result rather than count it as 0.
        if (item.NoAmount)
            return formula::FValue::err(formula::Errors::DivideByZero);
        return formula::FValue::num(item.Amount.toDouble());
    }

    const std::vector<AnalysisItem>& m_items;
    const std::function<Money(const formula::AccountRef&)>& m_account;
};

}  // namespace

// Gives 0 when the formula is blank or reads whole, else the position of the parse error or,
// failing that, of the point where the text stops reading cleanly.
int ItemFormulaErrorAt(const QString& formula) {
    if (formula.trimmed().isEmpty())
        return 0;
    const formula::ParseResult parsed = formula::Parse(formula, formula::ItemFormulaDialect());
    return parsed.errorPos ? parsed.errorPos : parsed.looseAt;
}

std::optional<Money> EvaluateItemFormula(const QString& text, const std::vector<AnalysisItem>& items,
                                         const std::function<Money(const formula::AccountRef&)>& account) {
    if (ItemFormulaErrorAt(text) != 0)
        return std::nullopt;  // counted as far as it reads, it would be a figure nobody wrote
    ItemContext context(items, account);
    const formula::FValue v = formula::EvaluateText(text, context, formula::ItemFormulaDialect());
    // An error value, such as one from a NoAmount row, ends here as no result, distinct from a
    // result of 0.
    if (!v.isNumber())
        return std::nullopt;
    // A number that Money cannot take becomes a zero amount; the rest is rounded.
    return common::RoundMoney(Money::fromDouble(v.number).value_or(Money()));
}

// ---------------------------------------------------------------- layouts

namespace {

QString AccountToken(const QString& code) {
    return u'<' + code + u'>';
}
QString RowRef(int row) {
    return u'[' + QString::number(row) + u']';
}
QString RowRange(int first, int last) {
    return u'[' + QString::number(first) + u':' + QString::number(last) + u']';
}

class LayoutWriter {
public:
    explicit LayoutWriter(AnalysisReport& r) : m_r(r) {}
    // Returns the new row's number counted from 1, which is the number the [n] references use.
    // Adding a row earlier shifts every later number, so references must be built from these
    // return values.
    int add(const QString& caption, const QString& formula, const QString& shortName, int graphGroup) {
        AnalysisItem item;
        item.ItemName = caption;
        item.Formula = formula;
        item.ShortName = shortName;
        item.GraphGroup = graphGroup;
        m_r.items.push_back(item);
        return int(m_r.items.size());
    }
    // One row per account of the block, by its side against the block's
    // natural side; the first and last rows of the block (0, 0 when empty).
    std::pair<int, int> block(const std::vector<const ChartAccount*>& accounts, bool naturalCredit,
                              const QString& firstPrefix, const QString& otherPrefix, int graphGroup,
                              const std::function<void(const ChartAccount&, int row)>& onRow = {}) {
        int first = 0, last = 0;
        for (const ChartAccount* a : accounts) {
            const QString prefix = first == 0 ? firstPrefix : otherPrefix;
            const bool natural = a->credit == naturalCredit;
            // An account on the block's natural side gets AcctID and no formula. One on the
            // opposite side gets a formula with a minus instead, so that the block's plain range
            // sum subtracts it: a credit account 1602 among debit ones becomes "-<1602>".
            const int row = add(prefix + a->name, natural ? QString() : u'-' + AccountToken(a->code), a->name, graphGroup);
            AnalysisItem& item = m_r.items.back();
            item.CreditSide = a->credit;
            if (natural)
                item.AcctID = a->code;
            // Rows start at 1, so 0 can stand for a block that has no row yet.
            if (first == 0)
                first = row;
            last = row;
            if (onRow)
                onRow(*a, row);
        }
        return {first, last};
    }

private:
    AnalysisReport& m_r;
};

// The first-level accounts of one group, in code order.
std::vector<const ChartAccount*> GroupAccounts(const AccountChart& chart, int group) {
    // The pointers lead into the chart, which must outlive the list.
    std::vector<const ChartAccount*> out;
    for (const ChartAccount& a : chart.accounts())
        if (a.group == group && a.code.size() == chart.firstLevelLength())
            out.push_back(&a);
    return out;
}

// "+<a>-<b>...": each account signed by its side; `plusWhenCredit` says
// which side adds.
QString SignedAccounts(const std::vector<const ChartAccount*>& accounts, bool plusWhenCredit) {
    // With plusWhenCredit true, a credit account 5001 and a debit account 5002 give
    // "+<5001>-<5002>". No accounts give an empty formula.
    QString f;
    for (const ChartAccount* a : accounts)
        f += (a->credit == plusWhenCredit ? u'+' : u'-') + AccountToken(a->code);
    return f;
}

}  // namespace

AnalysisReport BuildProfitLayout(const AccountChart& chart) {
    AnalysisReport r;
    r.name = QStringLiteral("利润分析");
    r.dataSource = SourceActual;
    r.baseItem = 1;
    LayoutWriter w(r);
    const QString minus = QStringLiteral("　　减：");
    const QString plus = QStringLiteral("　　加：");
    const QString indent = QStringLiteral("　　　　");
    // Revenue has to stay the first row, because baseItem and the gross profit formula both name
    // row 1 directly.
    w.add(QStringLiteral("一、营业收入"), SignedAccounts(GroupAccounts(chart, 501), true), QStringLiteral("营业收入"), 1);
    auto [a502, b502] = w.block(GroupAccounts(chart, 502), false, minus, indent, 2);
    // An empty block returns 0 and its term is dropped, since there is no range to name. With cost
    // accounts on rows 2 and 3 the formula is "[1]-[2:3]".
    const int gross = w.add(QStringLiteral("二、营业毛利润"), RowRef(1) + (a502 ? u'-' + RowRange(a502, b502) : QString()),
                            QStringLiteral("营业毛利润"), 0);
    auto [a503, b503] = w.block(GroupAccounts(chart, 503), false, minus, indent, 2);
    const int net = w.add(QStringLiteral("三、营业净利润"),
                          RowRef(gross) + (a503 ? u'-' + RowRange(a503, b503) : QString()), QStringLiteral("营业净利润"), 0);
    auto [a504, b504] = w.block(GroupAccounts(chart, 504), true, plus, indent, 1);
    auto [a505, b505] = w.block(GroupAccounts(chart, 505), false, minus, indent, 2);
    // The sides were settled inside the blocks, so the 504 range is simply added and the 505 range
    // subtracted.
    const int total = w.add(QStringLiteral("四、利润总额"),
                            RowRef(net) + (a504 ? u'+' + RowRange(a504, b504) : QString()) +
                                (a505 ? u'-' + RowRange(a505, b505) : QString()),
                            QStringLiteral("利润总额"), 0);
    // This row and the tax row are added even when their groups have no accounts, so the net
    // profit formula can refer to both without a check.
    const int adjust = w.add(QStringLiteral("　　加：以前年度损益调整"), SignedAccounts(GroupAccounts(chart, 506), true),
                             QStringLiteral("以前年度损益调整"), 1);
    const int tax = w.add(QStringLiteral("　　减：所得税"), SignedAccounts(GroupAccounts(chart, 507), false),
                          QStringLiteral("所得税"), 2);
    w.add(QStringLiteral("五、净利润"), RowRef(total) + u'+' + RowRef(adjust) + u'-' + RowRef(tax),
          QStringLiteral("净利润"), 0);
    return r;
}

AnalysisReport BuildBalanceSheetLayout(const AccountChart& chart, const QString& earningsAccount) {
    AnalysisReport r;
    r.name = QStringLiteral("资产负债分析");
    r.dataSource = SourceBalance;
    LayoutWriter w(r);
    const QString indent = QStringLiteral("　　");
    int earningsRow = 0;
    // Passed to each block, it remembers the row of the earnings account wherever it appears; the
    // last match wins and 0 means none.
    auto markEarnings = [&](const ChartAccount& a, int row) {
        if (db::IsUnderAccount(a.code, earningsAccount))
            earningsRow = row;
    };
    QStringList costs;
    for (const ChartAccount* a : GroupAccounts(chart, 400))
        costs << AccountToken(a->code);
    auto range = [](std::pair<int, int> b) { return b.first ? RowRange(b.first, b.second) : QString(); };

    w.add(QStringLiteral("资产："), {}, {}, -1);
    w.add(QStringLiteral("　流动资产："), {}, {}, -1);
    auto current = w.block(GroupAccounts(chart, 101), false, indent, indent, 0, markEarnings);
    // The cost accounts share one row, which must come right after the current assets and before
    // their total so that the range can simply be stretched over it. If the block is empty, the
    // range consists of this row alone.
    if (!costs.isEmpty()) {
        const int row = w.add(QStringLiteral("　　未结转成本"), costs.join(u'+'), QStringLiteral("未结转成本"), 0);
        if (!current.first)
            current.first = row;
        current.second = row;
    }
    const int currentTotal = w.add(QStringLiteral("　　　流动资产合计"), range(current), QStringLiteral("流动资产"), -1);
    w.add(QStringLiteral("　长期资产："), {}, {}, -1);
    const auto longTerm = w.block(GroupAccounts(chart, 102), false, indent, indent, 0, markEarnings);
    const int longTotal = w.add(QStringLiteral("　　　长期资产合计"), range(longTerm), QStringLiteral("长期资产"), -1);
    const int assets = w.add(QStringLiteral("资产总计"), RowRef(currentTotal) + u'+' + RowRef(longTotal),
                             QStringLiteral("资产总计"), -1);
    w.add(QStringLiteral("负债："), {}, {}, -1);
    w.add(QStringLiteral("　流动负债："), {}, {}, -1);
    const auto currentDebt = w.block(GroupAccounts(chart, 201), true, indent, indent, 0, markEarnings);
    const int currentDebtTotal = w.add(QStringLiteral("　　　流动负债合计"), range(currentDebt), QStringLiteral("流动负债"), -1);
    w.add(QStringLiteral("　长期负债："), {}, {}, -1);
    const auto longDebt = w.block(GroupAccounts(chart, 202), true, indent, indent, 0, markEarnings);
    const int longDebtTotal = w.add(QStringLiteral("　　　长期负债合计"), range(longDebt), QStringLiteral("长期负债"), -1);
    const int liabilities = w.add(QStringLiteral("　　负债总计"), RowRef(currentDebtTotal) + u'+' + RowRef(longDebtTotal),
                                  QStringLiteral("负债总计"), -1);
    w.add(QStringLiteral("所有者权益："), {}, {}, -1);
    const auto equityBlock = w.block(GroupAccounts(chart, 300), true, indent, indent, 0, markEarnings);
    const int equity = w.add(QStringLiteral("　　　所有者权益合计"), range(equityBlock), QStringLiteral("所有者权益"), -1);
    const QString grand = RowRef(equity) + u'+' + RowRef(liabilities);
    w.add(QStringLiteral("负债及所有者权益总计"), grand, QStringLiteral("负债及所有者权益"), -1);
    // The grand total is repeated as the second formula so that it can be worked out again once
    // the equity total has changed.
    r.items.back().SecondFormula = grand;
    if (earningsRow > 0) {
        // The earnings row takes up the difference that balances the sheet. With assets of 1000,
        // liabilities of 400 and equity of 550 including earnings of 50, it becomes 1000 - 400 -
        // 550 + 50 = 100, and equity becomes 600. The formula needs the first-pass figures, so it
        // must be evaluated before the equity total is replaced; going down the rows does that, as
        // the blocks stand above that total.
        r.items[std::size_t(earningsRow - 1)].SecondFormula =
            RowRef(assets) + u'-' + RowRef(liabilities) + u'-' + RowRef(equity) + u'+' + RowRef(earningsRow);
        r.items[std::size_t(equity - 1)].SecondFormula = RowRef(assets) + u'-' + RowRef(liabilities);
    }
    r.baseItem = assets;
    // BalanceSheetComposition uses these three rows as the bounds of its groups and as the
    // denominators of the shares.
    r.assetsTotalRow = assets;
    r.liabilitiesTotalRow = liabilities;
    r.equityTotalRow = equity;
    return r;
}

}  // namespace qb::reports::analysis
