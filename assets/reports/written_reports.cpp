// The reports whose cells the builder writes whole: the depreciation
// allocation by department and by category, the increase and decrease
// table and the use analysis.

#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_table_report.h"
#include "common/date_helpers.h"
#include "common/number_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/sql/db.h"

#include <map>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A table of written cells.
class WrittenTable : public FATableReport {
public:
    // Header texts end each cell with '|'; headerText gives this one for row 1 and header2 for any
    // other row, so header2 matters only when heads is 2.
    QString header;
    // cells, colours and hidden run in parallel, one entry per row. Append through add, which
    // keeps them the same length; bodyText and hideLine use one index for all three.
    std::vector<QStringList> cells;
    std::vector<unsigned> colours;
    std::vector<bool> hidden;
    int heads = 1;
    QString header2;
    int headerRows() const override { return heads; }
    QString headerText(int row) const override { return row == 1 ? header : header2; }
    int bodyRows() const override { return int(cells.size()); }
    // An index outside the rows gives an empty text and leaves *colour untouched; colour itself
    // may be null.
    QString bodyText(int index, unsigned* colour) const override {
        if (index < 0 || index >= int(cells.size()))
            return QString();
        if (colour)
            *colour = colours[std::size_t(index)];
        return JoinCells(cells[std::size_t(index)]);
    }
    // The index has to be a real row, from 0 to bodyRows() - 1.
    bool hideLine(int index) const override { return hidden[std::size_t(index)]; }
    // Returns the index of the row just added.
    int add(QStringList row, unsigned colour = 0, bool hide = false) {
        cells.push_back(std::move(row));
        colours.push_back(colour);
        hidden.push_back(hide);
        return int(cells.size()) - 1;
    }
};

// p is passed as both ends of the range, so the caption covers a single period.
QString periodLine(Db& db, const FATableSettings& s, int p) {
    db::AccountSetCalendar calendar(db);
    return u("单位名称：") + s.company + u("||会计期间：") + common::PeriodRangeCaption(calendar, 0, p, p, true) +
           QLatin1Char('|');
}

// With keep the amount passes through unchanged, otherwise it goes to whole units. Callers add up
// exact amounts and round the sum afterwards, so a printed total can differ from the sum of the
// printed rows.
Money round(Money m, bool keep) {
    return keep ? m : common::RoundToWhole(m);
}

}  // namespace

// Report 5 groups by department, any other number by category. Each query row becomes one table
// row for a group and an expense account, and the total row comes last. A database error goes into
// t->error, and the table is still returned with the rows read so far.
std::unique_ptr<FATableReport> BuildDepreciationAllocation(Db& db, int report, int period, const FATableSettings& s) {
    auto t = std::make_unique<WrittenTable>();
    const bool byDept = report == 5;
    t->line3 = periodLine(db, s, period);
    t->header = byDept ? u("部门名称|费用科目代码|费用科目名称|金额|") : u("类别名称|费用科目代码|费用科目名称|金额|");
    // Keyed by the upper-case ID, so that the lookup below ignores case just as the group
    // comparison does. An ID that isn't found prints with a blank name.
    std::map<QString, QString> names;
    if (auto n = db.prepare(byDept ? QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2")
                                   : QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup")))
        while (n->next().valueOr(false))
            names[n->getText(0).toUpper()] = n->getText(1);
    Money total;
    // With depreciation off no query runs and the table holds only a zero total.
    if (s.depreciationOn) {
        // By department, an asset's depreciation there is split over its expense accounts by rate:
        // 600.00 at a rate of 40 gives 240.00. By category, the amount is already stored per
        // expense row and is just summed. Both queries return the same five columns, so one loop
        // reads either.
        const QString sql =
            byDept ? QStringLiteral(
                         "SELECT FABalDept.FDeptID, FABalExpense.FExpenseAcctID, FABalExpense.FExpenseClsID, "
                         "FABalExpense.FExpenseObjID, SUM(IFNULL(FABalDept.FDepr, 0) * FABalExpense.FRate / 100.0) "
                         "FROM FABalExpense INNER JOIN (FABalDept INNER JOIN FABal ON FABalDept.FAssetID = FABal.FAssetID "
                         "AND FABalDept.FPeriod = FABal.FPeriod) ON FABalExpense.FAssetID = FABal.FAssetID AND "
                         "FABalExpense.FPeriod = FABal.FPeriod WHERE FABal.FPeriod = ? GROUP BY FABalDept.FDeptID, "
                         "FABalExpense.FExpenseAcctID, FABalExpense.FExpenseClsID, FABalExpense.FExpenseObjID")
                   : QStringLiteral(
                         "SELECT FABal.FGroupID, FABalExpense.FExpenseAcctID, FABalExpense.FExpenseClsID, "
                         "FABalExpense.FExpenseObjID, SUM(IFNULL(FABalExpense.FDepr, 0)) FROM FABalExpense INNER JOIN FABal "
                         "ON FABalExpense.FPeriod = FABal.FPeriod AND FABalExpense.FAssetID = FABal.FAssetID WHERE "
                         "FABal.FPeriod = ? GROUP BY FABal.FGroupID, FABalExpense.FExpenseAcctID, "
                         "FABalExpense.FExpenseClsID, FABalExpense.FExpenseObjID");
        auto q = db.prepare(sql);
        if (!q) {
            t->error = q.error().text;
        } else {
            q->bindAll({period});
            QString previous;
            bool first = true;
            for (;;) {
                // next() has three outcomes: an error, the end of the rows (false) or a row
                // (true). The error has to be tested before the value is read.
                auto more = q->next();
                if (!more) {
                    t->error = more.error().text;
                    break;
                }
                if (!*more)
                    break;
                const QString key = q->getText(0);
                // first is needed because previous starts empty: a first row with an empty key
                // would otherwise not count as a new group.
                const bool newGroup = first || key.compare(previous, Qt::CaseInsensitive) != 0;
                // Rows are added with their flag set, and the last row of a group has it cleared
                // once the next group starts. On the very first row there is nothing to clear yet.
                // Groups A, A, B end up as true, false, false.
                if (newGroup && !t->hidden.empty())
                    t->hidden.back() = false;
                first = false;
                previous = key;
                auto it = names.find(key.toUpper());
                const QString acct = q->getText(1);
                const int cls = int(q->getInt(2));
                const QString obj = q->getText(3);
                // The department sum was multiplied by a rate, so it arrives as a fractional count
                // of raw money units and is rounded to the nearest one: 330.33 becomes raw 330.
                // The category sum is still a plain money value.
                const Money amount = byDept ? Money::fromRaw(std::llround(q->getDouble(4))) : q->getMoney(4);
                total += amount;
                // The group name appears only on the first row of its group. An object is appended
                // to the account code unless it is "*": account 6602 with object 01 prints as
                // 660201, with "*" as 6602.
                t->add({newGroup && it != names.end() ? it->second : QString(),
                        acct + (obj == QLatin1String("*") ? QString() : obj),
                        db::AccountFullName(db, acct, cls, obj, false, false), Cell(amount, s.keepDecimals)},
                       0, true);
            }
        }
    }
    // No further group follows to clear the flag of the last one. This must come before the total
    // row is added, since back() would then be the total.
    if (!t->hidden.empty())
        t->hidden.back() = false;
    t->add({u("　　合　　计"), QString(), QString(), Cell(round(total, s.keepDecimals), true)}, kFATotalColor);
    return t;
}

// The left half (columns 1 and 2) and the right half (3 and 4) are independent lists sharing one
// grid. All figures are gathered first, the grid is filled through put, and its rows are then
// copied into the table.
std::unique_ptr<FATableReport> BuildIncreaseDecreaseTable(Db& db, int p, const FATableSettings& s) {
    auto t = std::make_unique<WrittenTable>();
    const bool keep = s.keepDecimals;
    t->line3 = periodLine(db, s, p);
    t->header = u("项    目|金额|项    目|金额|");
    // Keeps the first error only; later ones are often just its consequences.
    auto fail = [&](const QString& e) {
        if (t->error.isEmpty())
            t->error = e;
    };
    // Runs a query for a single amount. A failure is recorded through fail and counts as zero, so
    // the rest of the table is still built.
    auto money = [&](const QString& sql, const std::vector<Value>& params) -> Money {
        auto q = db.prepare(sql);
        if (!q) {
            fail(q.error().text);
            return Money();
        }
        q->bindAll(params);
        auto more = q->next();
        if (!more) {
            fail(more.error().text);
            return Money();
        }
        return *more ? q->getMoney(0) : Money();
    };
    // The SQL for an opening value, with %1 standing for the column. A row with a nonzero FService
    // opens at zero, so its value comes only from the period's debits and credits: opening 1000,
    // debit 200 and credit 50 close at 1150, or at 150 with FService set.
    const QString beg = QStringLiteral("CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(%1, 0) END");
    // Year start: the period-1 rows' opening original value.
    const Money yearStart =
        money(QStringLiteral("SELECT SUM(%1) FROM FABal INNER JOIN FACard ON FACard.FAssetID = FABal.FAssetID WHERE "
                             "FABal.FPeriod = 1")
                  .arg(beg.arg(QStringLiteral("FABal.FOrgVal"))),
              {});
    // Period p's closing figures.
    struct Group {
        int id;
        QString name;
        Money org;
    };
    // The order by ID also fixes the numbering of the categories in the right list.
    std::vector<Group> groups;
    if (auto q = db.prepare(QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup ORDER BY FGroupID")))
        while (q->next().valueOr(false))
            groups.push_back({int(q->getInt(0)), q->getText(1), Money()});
    Money closingDepr, closingDevalue, yearDepr;
    // The year-end values by category take the category the period ends
    // with: the current state's, or the next period's opening for a past
    // period (a posted other change sets it there, not in the period's row).
    const int endPeriod = p == s.currentPeriod ? 0 : p + 1;
    // An asset with no row in endPeriod falls back to the category of its own row. The last column
    // is the year's depreciation: the year-to-date columns plus the period's own FDepr.
    if (auto q = db.prepare(QStringLiteral(
            "SELECT COALESCE((SELECT e.FGroupID FROM FABal e WHERE e.FPeriod = ? AND e.FAssetID = FABal.FAssetID), "
            "FABal.FGroupID), %1 + IFNULL(FABal.FDebitOrg, 0) - IFNULL(FABal.FCreditOrg, 0), "
            "%2 + IFNULL(FABal.FDebitDepr, 0) + IFNULL(FABal.FDepr, 0) - IFNULL(FABal.FCreditDepr, 0), "
            "%3 + IFNULL(FABal.FDebitDevalue, 0) + IFNULL(FABal.FDevalue, 0) - IFNULL(FABal.FCreditDevalue, 0), "
            "IFNULL(FABal.FYtdDebitDepr, 0) + IFNULL(FABal.FYtdDepr, 0) + IFNULL(FABal.FDepr, 0) - "
            "IFNULL(FABal.FYtdCreditDepr, 0) "
            "FROM FABal INNER JOIN FACard ON FACard.FAssetID = FABal.FAssetID WHERE FABal.FPeriod = ?")
                                .arg(beg.arg(QStringLiteral("FABal.FOrgVal")), beg.arg(QStringLiteral("FABal.FAccumDepr")),
                                     beg.arg(QStringLiteral("FABal.FAccumDevalue"))))) {
        // The first marker is the one in the subquery, so endPeriod is bound before p.
        q->bindAll({endPeriod, p});
        for (;;) {
            auto more = q->next();
            if (!more) {
                fail(more.error().text);
                break;
            }
            if (!*more)
                break;
            const int g = int(q->getInt(0));
            for (Group& gr : groups)
                if (gr.id == g)
                    gr.org += q->getMoney(1);
            closingDepr += q->getMoney(2);
            closingDevalue += q->getMoney(3);
            yearDepr += q->getMoney(4);
        }
    } else {
        fail(q.error().text);
    }
    // Documents by change method (posted, up to p).
    const bool hasAlter = db.columnExists(QStringLiteral("FAVch"), QStringLiteral("FAlterID"));
    std::map<int, Money> byMethod;
    // Without the column these queries can't run; byMethod then stays empty and the methods show
    // only what FABal holds.
    if (hasAlter) {
        if (auto q = db.prepare(QStringLiteral("SELECT FAlterID, SUM(FOrgVal) FROM FAVch WHERE IFNULL(FPosted, 0) <> 0 AND "
                                               "FPeriod <= ? AND FAlterID IS NOT NULL GROUP BY FAlterID"))) {
            q->bindAll({p});
            while (q->next().valueOr(false))
                byMethod[int(q->getInt(0))] = q->getMoney(1);
        }
        // This takes the documents of period p alone, while the amounts by method above run from
        // the start up to p.
        yearDepr += money(QStringLiteral("SELECT SUM(FAccumDepr) FROM FAVch WHERE IFNULL(FPosted, 0) <> 0 AND FPeriod = ? "
                                         "AND FAlterID IS NOT NULL"),
                          {p});
    }
    struct Method {
        int id;
        QString name;
        int mode;
    };
    // Mode 1 is a reduction; any other mode, a null one included, is an addition.
    std::vector<Method> additions, reductions;
    if (auto q = db.prepare(QStringLiteral("SELECT FAlterID, FAlterName, IFNULL(FMode, 0) FROM FAAlter ORDER BY FAlterID")))
        while (q->next().valueOr(false)) {
            Method m{int(q->getInt(0)), q->getText(1), int(q->getInt(2))};
            (m.mode == 1 ? reductions : additions).push_back(m);
        }
    const int methods = int(additions.size() + reductions.size());
    // The left list needs nine rows besides its methods, and the closing line 四 sits at least one
    // blank row below them; the right list needs seven besides its categories. With 9 methods and
    // 6 categories this is max(19, 13) = 19: the reductions total falls on row 17 and 四 on row 19.
    // Adding a fixed line to either list means raising its constant.
    const int rows = qMax(methods + 10, int(groups.size()) + 7);
    // rows counts the heading row; the body has rows - 1 rows.
    std::vector<QStringList> body(std::size_t(rows - 1), QStringList{QString(), QString(), QString(), QString()});
    // Row 2 is body[0], as row 1 is the heading. A row outside the grid is dropped silently; col
    // must be from 1 to 4.
    auto put = [&](int row, int col, const QString& text) {  // row from 2, as the grid counts
        if (row >= 2 && row <= rows)
            body[std::size_t(row - 2)][col - 1] = text;
    };
    const QString indent = u("　　");
    // r is the next free row on the left. The r++ sits on the last cell written to a row, so
    // caption and amount share the row.
    int r = 2;
    put(r, 1, u("一、固定资产年初原值"));
    put(r++, 2, Cell(round(yearStart, keep), true));
    put(r++, 1, u("二、本年固定资产原值增加数"));
    Money increases;
    for (std::size_t i = 0; i < additions.size(); ++i) {
        const Method& m = additions[i];
        // Posted documents up to p plus the year-to-date debits already in the period-1 rows of
        // assets whose card has this method: 500 and 200 give 700. The count test keeps the lookup
        // from inserting empty entries into the map.
        Money amount = byMethod.count(m.id) ? byMethod[m.id] : Money();
        amount += money(QStringLiteral("SELECT SUM(FYtdDebitOrg) FROM FABal WHERE FPeriod = 1 AND FAssetID IN "
                                       "(SELECT FAssetID FROM FACard WHERE FAlterID = ?)"),
                        {m.id});
        increases += amount;
        put(r, 1, indent + QString::number(i + 1) + QStringLiteral(". ") + m.name);
        put(r++, 2, Cell(round(amount, keep), true));
    }
    // Leaves a blank row above the total.
    ++r;
    put(r, 1, indent + u("合计"));
    put(r++, 2, Cell(round(increases, keep), true));
    put(r++, 1, u("三、本年固定资产原值减少数"));
    Money decreases;
    // Period-1 credits on rows without a category belong to no method. They go into the total of
    // reductions and are shown on a single reduction row, chosen below.
    const Money uncategorised = money(
        QStringLiteral("SELECT SUM(FCreditOrg) FROM FABal WHERE FPeriod = 1 AND (FGroupID IS NULL OR FGroupID = '')"), {});
    int otherRow = -1;
    std::vector<Money> reductionAmounts;
    for (std::size_t i = 0; i < reductions.size(); ++i) {
        const Method& m = reductions[i];
        const bool has = byMethod.count(m.id) != 0;
        // The sign is turned, so documents summing to -300 print as a reduction of 300.
        const Money amount = has ? -byMethod[m.id] : Money();
        reductionAmounts.push_back(amount);
        decreases += amount;
        put(r, 1, indent + QString::number(i + 1) + QStringLiteral(". ") + m.name);
        // A reduction without documents keeps a blank amount, whereas an addition always prints
        // one, even zero.
        if (has)
            put(r, 2, Cell(round(amount, keep), true));
        // The row named 其他减少 takes the uncategorised amount; if no earlier row had that name, the
        // last reduction takes it. With no reductions at all otherRow stays -1.
        if (m.name == u("其他减少") || (otherRow < 0 && i + 1 == reductions.size()))
            otherRow = r;
        ++r;
    }
    decreases += uncategorised;
    if (otherRow >= 0 && !uncategorised.isZero()) {
        // r now stands just past the last reduction, so r minus their number is the first one's
        // row. With three reductions on rows 10 to 12, r is 13 and otherRow 12 gives index 2. The
        // calculation therefore has to precede the ++r below.
        std::size_t index = std::size_t(otherRow - (r - int(reductions.size())));
        // Overwrites the amount written in the loop; the total already includes the uncategorised
        // part.
        put(otherRow, 2, Cell(round(reductionAmounts[index] + uncategorised, keep), true));
    }
    ++r;
    put(r, 1, indent + u("合计"));
    put(r++, 2, Cell(round(decreases, keep), true));
    // 四: the depreciation account's year-to-date wins when it has a row.
    Money year = yearDepr;
    // With no account code set, the figure worked out from the asset rows stands.
    const QString deprAc = db::GetPrefOfDatabase(db, 23).toText().trimmed();
    if (!deprAc.isEmpty()) {
        // Credit less debit, since accumulated depreciation grows on the credit side. If the query
        // fails or finds no row, year keeps its earlier value and no error is raised.
        auto q = db.prepare(QStringLiteral("SELECT FYtdCredit - FYtdDebit FROM GLBal WHERE FPeriod = ? AND FAcctID = ? "
                                           "AND FClsID = 0 AND FObjID = '*' AND FCyID = '*' AND FBase = 0"));
        if (q) {
            q->bindAll({p, deprAc});
            if (q->next().valueOr(false))
                year = q->getMoney(0);
        }
    }
    // Placed on the last row of the grid instead of at r, so that it lines up with the last line
    // of the right list however long each list is.
    put(rows, 1, u("四、本年累计折旧总额"));
    put(rows, 2, Cell(round(year, keep), true));
    // The right list.
    put(2, 3, u("五、固定资产原值年末数"));
    Money closing;
    int rr = 3;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Adds the exact amounts; only the printed cells are rounded.
        closing += groups[i].org;
        put(rr, 3, indent + QString::number(i + 1) + QStringLiteral(". ") + groups[i].name);
        put(rr++, 4, Cell(round(groups[i].org, keep), true));
    }
    ++rr;
    put(rr, 3, indent + u("合计"));
    put(rr, 4, Cell(round(closing, keep), true));
    // The last three lines on the right are counted from the bottom. The size of rows leaves them
    // clear of the categories total even when the right list is the longer one.
    put(rows - 2, 3, u("六、累计折旧总额"));
    put(rows - 2, 4, Cell(round(closingDepr, keep), true));
    // drift changes the captions of these two lines only; the amounts are written either way.
    put(rows - 1, 3, s.drift ? QStringLiteral(" ") : u("七、累计减值准备总额"));
    put(rows - 1, 4, Cell(closingDevalue, true));
    put(rows, 3, s.drift ? u("七、固定资产净值") : u("八、固定资产净值"));
    // Works from the rounded figures so that the printed column adds up. Without decimals, 1000.60
    // and 200.30 print as 1001 and 200; less a devaluation of 0.50, which keeps its decimals, the
    // net is 800.50, not 799.80.
    put(rows, 4, Cell(round(closing, keep) - round(closingDepr, keep) - closingDevalue, true));
    for (QStringList& row : body)
        t->add(row);
    return t;
}

// Prints one row for each of the states 1 to 5 and a total. The same figures go to the caller
// through out, which may be null.
std::unique_ptr<FATableReport> BuildUseAnalysis(Db& db, int period, const FATableSettings& s, UseAnalysisFigures* out) {
    auto t = std::make_unique<WrittenTable>();
    t->heads = 2;
    t->header = u("使用情况$|原值+||累计折旧+||累计减值准备+||净值+||");
    t->header2 = u("|金额|%|金额|%|金额|%|金额|%|");
    UseAnalysisFigures f;
    // The figures are the period's end, and so is the state of use: the
    // current state for the current period, the next period's opening for
    // a past one (a posted other change sets the state there, not in the
    // period's own row).
    const int endPeriod = period == s.currentPeriod ? 0 : period + 1;
    // Grouping is by the state at the end, not the one in the period's row, and gives one row per
    // state; the loop can therefore assign the figures instead of adding them.
    auto q = db.prepare(QStringLiteral(
        "SELECT COALESCE((SELECT e.FStatus FROM FABal e WHERE e.FPeriod = ? AND e.FAssetID = FABal.FAssetID), "
        "FABal.FStatus) AS FEndStatus, SUM(CASE WHEN IFNULL(FService, 0) <> 0 THEN 0 ELSE IFNULL(FOrgVal, 0) END + IFNULL(FDebitOrg, 0) "
        "- IFNULL(FCreditOrg, 0)), SUM(CASE WHEN IFNULL(FService, 0) <> 0 THEN 0 ELSE IFNULL(FAccumDepr, 0) END + "
        "IFNULL(FDebitDepr, 0) + IFNULL(FDepr, 0) - IFNULL(FCreditDepr, 0)), SUM(CASE WHEN IFNULL(FService, 0) <> 0 THEN 0 "
        "ELSE IFNULL(FAccumDevalue, 0) END + IFNULL(FDebitDevalue, 0) + IFNULL(FDevalue, 0) - IFNULL(FCreditDevalue, 0)) "
        "FROM FABal WHERE FPeriod = ? GROUP BY FEndStatus ORDER BY FEndStatus"));
    if (!q) {
        t->error = q.error().text;
    } else {
        q->bindAll({endPeriod, period});
        for (;;) {
            auto more = q->next();
            if (!more) {
                t->error = more.error().text;
                break;
            }
            if (!*more)
                break;
            const int st = int(q->getInt(0));
            const Money o = q->getMoney(1), d = q->getMoney(2), v = q->getMoney(3);
            // The totals take in every row, also those with a state outside 1 to 5, which get no
            // line of their own.
            f.totalOrg += o, f.totalDepr += d, f.totalDevalue += v;
            if (st >= 1 && st <= 5) {
                f.org[st - 1] = o, f.depr[st - 1] = d, f.devalue[st - 1] = v;
                f.present[st - 1] = true;
            }
        }
    }
    const bool keep = s.keepDecimals;
    const Money net = f.totalOrg - f.totalDepr - f.totalDevalue;
    // An empty cell when the whole is zero, which also avoids dividing by it. The ratio is passed
    // as a fraction: 250 of 1000 is 0.25.
    auto share = [](Money part, Money whole) {
        return whole.isZero() ? QString() : RatioCell(part.toDouble() / whole.toDouble());
    };
    for (int j = 0; j < 5; ++j) {
        QStringList row{AssetStatusText(j + 1)};
        // A state without assets still gets its row, holding only the name.
        if (f.present[j]) {
            const Money n = f.org[j] - f.depr[j] - f.devalue[j];
            row << Cell(f.org[j], keep) << share(f.org[j], f.totalOrg) << Cell(f.depr[j], keep)
                << share(f.depr[j], f.totalDepr) << Cell(f.devalue[j], keep) << share(f.devalue[j], f.totalDevalue)
                << Cell(n, keep) << share(n, net);
        }
        // The flag is set on the first four rows and clear on the fifth, the same pattern as
        // within a group of the allocation table.
        t->add(row, 0, j < 4);
    }
    t->add({u("  合计"), Cell(round(f.totalOrg, keep), true), QString(), Cell(round(f.totalDepr, keep), true), QString(),
            Cell(round(f.totalDevalue, keep), true), QString(), Cell(round(net, keep), true), QString()},
           kFATotalColor);
    // Comes after the rows are written, so their shares are worked out from exact amounts and only
    // the caller's figures are rounded.
    if (!keep) {
        for (int j = 0; j < 5; ++j) {
            f.org[j] = common::RoundToWhole(f.org[j]);
            f.depr[j] = common::RoundToWhole(f.depr[j]);
        }
    }
    if (out)
        *out = f;
    return t;
}

}  // namespace qb::assets
