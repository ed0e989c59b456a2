// The depreciation summary, the disposal statement, the quantity
// statistics and the due reminder: period reports of the report window
// drawn row by row from what their builders read.

#include "assets/reports/asset_list.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_table_report.h"
#include "common/date_helpers.h"
#include "common/number_helpers.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <functional>
#include <map>

namespace qb::assets {

namespace {

// The literals passed here hold Chinese text, so they must reach the program as UTF-8 bytes; any
// other execution character set would garble the headers.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Builds a lookup from a query whose first column is the key and second the name. Keys are stored
// in upper case, so nameOf must look them up the same way. A later row with the same key replaces
// the earlier one. A query that fails reports nothing: the map keeps what was read so far,
// possibly nothing, and the names come out blank.
std::map<QString, QString> nameMap(Db& db, const QString& sql) {
    std::map<QString, QString> out;
    if (auto q = db.prepare(sql))
        while (q->next().valueOr(false))
            out[q->getText(0).toUpper()] = q->getText(1);
    return out;
}

// Folds the key to upper case to match nameMap. A key without an entry gives an empty string, so
// the row still appears with a blank name.
QString nameOf(const std::map<QString, QString>& names, const QString& key) {
    auto it = names.find(key.toUpper());
    return it != names.end() ? it->second : QString();
}

// Fills the caller's caption first and then reuses it in the returned line, so `caption` must
// point to a string. The line holds two cells, company and period, both closed by '|'.
QString periodLine(Db& db, const FATableSettings& s, int from, int to, QString* caption) {
    db::AccountSetCalendar calendar(db);
    *caption = u("会计期间：") + common::PeriodRangeCaption(calendar, 0, from, to, true);
    return u("单位名称：") + s.company + QLatin1Char('|') + *caption + QLatin1Char('|');
}

// Runs a query row by row; false with the error text when it failed.
bool each(Db& db, const QString& sql, const std::vector<Value>& params, QString* error,
          const std::function<void(Query&)>& row) {
    auto q = db.prepare(sql);
    // A statement that can't be prepared ends here, before `row` has been called.
    if (!q) {
        *error = q.error().text;
        return false;
    }
    // Values are bound by position, so `params` must follow the order of the question marks in the
    // SQL.
    q->bindAll(params);
    for (;;) {
        // The step has three outcomes: an error, a false value at the end of the data, or true
        // with a row ready to read.
        auto more = q->next();
        // A failure here can come after some rows were already handed to `row`, which is why the
        // builders clear their main list when this returns false.
        if (!more) {
            *error = more.error().text;
            return false;
        }
        if (!*more)
            return true;
        row(*q);
    }
}

// Blocks of detail rows with a subtotal each and a total at the end.
struct BlockRows {
    // `block` indexes `blocks` and `detail` indexes the report's own detail list. A subtotal has
    // detail -1, and the total has -1 for both, so test `kind` before using either as an index.
    struct Ref {
        int kind, block, detail;  // kind 0 detail, 1 subtotal, 2 total
    };
    std::vector<Ref> rows;
    std::vector<std::pair<int, int>> blocks;  // first detail, count
    // Takes one key per detail, in detail order, with equal keys next to each other. Keys A, A, B
    // give the blocks (0,2) and (2,1) and six rows: detail 0, detail 1, subtotal, detail 2,
    // subtotal, total. It appends without clearing, so it must run once on a fresh object.
    void build(const std::vector<QString>& keys) {
        for (int i = 0; i < int(keys.size()); ++i) {
            // A key is compared with its predecessor alone, ignoring case, so a key that came back
            // after another one would open a second block. The test for i == 0 comes first because
            // there is no predecessor, and it guarantees a block for the count below.
            if (i == 0 || keys[std::size_t(i)].compare(keys[std::size_t(i - 1)], Qt::CaseInsensitive) != 0)
                blocks.emplace_back(i, 0);
            blocks.back().second++;
        }
        for (int b = 0; b < int(blocks.size()); ++b) {
            for (int i = 0; i < blocks[std::size_t(b)].second; ++i)
                rows.push_back({0, b, blocks[std::size_t(b)].first + i});
            rows.push_back({1, b, -1});
        }
        // Without details there is no total row either, and the report body stays empty.
        if (!blocks.empty())
            rows.push_back({2, -1, -1});
    }
    // The kind is tested first because the total's block is -1 and must not be used as an index.
    // For the block (2,3) the last detail is 2 + 3 - 1 = 4.
    bool lastOfBlock(const Ref& r) const {
        return r.kind == 0 && r.detail == blocks[std::size_t(r.block)].first + blocks[std::size_t(r.block)].second - 1;
    }
};

// ---- 固定资产折旧汇总表 ------------------------------------------------------

class DepreciationSummary : public FATableReport {
public:
    bool byDept = false, keep = true;
    struct Group {
        QString name;
        // The `beg` amounts are the figures the net value is worked out from; `depr` and `dev`
        // belong to the period itself and are shown without being deducted.
        Money begOrg, begDepr, begDev, depr, dev;
    };
    std::vector<Group> groups;
    // Added up from the groups' amounts while the query is read, not from the texts of the cells.
    Group total;
    // The row number is ignored, as there is a single header row. The column order differs from
    // the order of the query's columns, so a change here needs the same change in bodyText.
    QString headerText(int) const override {
        return (byDept ? u("部门|") : u("类别|")) +
               u("资产原值|本期折旧额|期初累计折旧|本期减值准备额|期初累计减值准备|期初净值|");
    }
    // One row per group plus the total, or none at all when there are no groups.
    int bodyRows() const override { return groups.empty() ? 0 : int(groups.size()) + 1; }
    QString bodyText(int index, unsigned* colour) const override {
        // The total sits just past the last group: with 3 groups, indexes 0 to 2 are groups and
        // index 3 is the total.
        const bool isTotal = index == int(groups.size());
        if (index < 0 || index > int(groups.size()))
            return QString();
        const Group& g = isTotal ? total : groups[std::size_t(index)];
        // The caller may pass a null `colour` when it wants the text alone.
        if (colour)
            *colour = isTotal ? kFATotalColor : kFASubtotalColor;
        // The last cell is the opening net value: 1000 original, 300 accumulated depreciation and
        // 50 impairment give 650, whatever the period's own depreciation is.
        return JoinCells({isTotal ? u(kTotalText) : g.name, Cell(g.begOrg, keep), Cell(g.depr, keep),
                          Cell(g.begDepr, keep), Cell(g.dev, keep), Cell(g.begDev, keep),
                          Cell(g.begOrg - g.begDepr - g.begDev, keep)});
    }
};

// ---- 固定资产处理情况表 --------------------------------------------------------

class DisposalStatement : public FATableReport {
public:
    bool byDept = false, keep = true;
    struct Detail {
        // `key` is the department or category the row is grouped by, depending on byDept.
        QString key, id, name, jobUnit;
        int method = 0;
        double life = 0;
        QDate useDate, date;
        Money begOrg, begDepr, begDev;
        // Percentages of the asset that fall to the row's department. Impairment has its own rate,
        // which may differ from the one for original value and depreciation.
        double rate = 100, devalueRate = 100;
    };
    std::vector<Detail> details;
    // Runs parallel to layout.blocks: entry b names block b.
    std::vector<QString> blockNames;
    BlockRows layout;
    QString headerText(int) const override {
        return (byDept ? u("部门|") : u("类别|")) +
               u("固定资产代码|固定资产名称|原值|启用时间|使用期间(工作总量）|累计折旧|累计减值准备|资产净值|处理时间|");
    }
    int bodyRows() const override { return int(layout.rows.size()); }
    // True for details that have another detail of their block below them, so a line remains under
    // the last detail, the subtotals and the total. The index isn't checked and must be below
    // bodyRows().
    bool hideLine(int index) const override {
        const auto& r = layout.rows[std::size_t(index)];
        return r.kind == 0 && !layout.lastOfBlock(r);
    }
    // A block's (or the total's) sums: by department the shares.
    void sums(int block, Money& org, Money& depr, Money& dev) const {
        // The results are reset here because the loop adds to them; what the caller passes in
        // doesn't matter.
        org = depr = dev = Money();
        for (int i = 0; i < int(details.size()); ++i) {
            // A negative block skips this filter, so the total takes in all details.
            if (block >= 0) {
                const auto& b = layout.blocks[std::size_t(block)];
                if (i < b.first || i >= b.first + b.second)
                    continue;
            }
            const Detail& d = details[std::size_t(i)];
            // The share is rounded per detail before it is added, the same way bodyText rounds the
            // row, so the subtotal agrees with the rows above it. An asset of 1000 split 60 to 40
            // adds 600 to one department and 400 to the other, and the total comes back to 1000.
            org += byDept ? d.begOrg.scaled(d.rate / 100.0, Rounding::HalfAwayFromZero) : d.begOrg;
            depr += byDept ? d.begDepr.scaled(d.rate / 100.0, Rounding::HalfAwayFromZero) : d.begDepr;
            dev += byDept ? d.begDev.scaled(d.devalueRate / 100.0, Rounding::HalfAwayFromZero) : d.begDev;
        }
    }
    QString bodyText(int index, unsigned* colour) const override {
        if (index < 0 || index >= int(layout.rows.size()))
            return QString();
        const auto& r = layout.rows[std::size_t(index)];
        if (r.kind != 0) {
            if (colour)
                *colour = r.kind == 2 ? kFATotalColor : kFASubtotalColor;
            Money org, depr, dev;
            // The sums are worked out afresh whenever a subtotal or total row is asked for, with a
            // pass over all details.
            sums(r.kind == 2 ? -1 : r.block, org, depr, dev);
            return JoinCells({QString(), QString(), u(r.kind == 2 ? kTotalText : kSubtotalText), Cell(org, keep),
                              QString(), QString(), Cell(depr, keep), Cell(dev, keep), Cell(org - depr - dev, keep)});
        }
        const Detail& d = details[std::size_t(r.detail)];
        // The block's name is written on its first detail and left blank on the others.
        const bool first = r.detail == layout.blocks[std::size_t(r.block)].first;
        // Format 'g' drops trailing zeros, so 10.0 prints as 10. For method 2 the asset's unit
        // follows after a space: 5000 with the unit 小时 prints as "5000 小时".
        const QString life = QString::number(d.life, 'g', 15) + (d.method == 2 ? QLatin1Char(' ') + d.jobUnit : QString());
        // By department a row is its department's share, as the block's
        // subtotal adds it.
        const Money org = byDept ? d.begOrg.scaled(d.rate / 100.0, Rounding::HalfAwayFromZero) : d.begOrg;
        const Money depr = byDept ? d.begDepr.scaled(d.rate / 100.0, Rounding::HalfAwayFromZero) : d.begDepr;
        const Money dev = byDept ? d.begDev.scaled(d.devalueRate / 100.0, Rounding::HalfAwayFromZero) : d.begDev;
        // The cells must keep the order of headerText. A missing date becomes an empty cell, so
        // the later columns stay in place.
        return JoinCells({first ? blockNames[std::size_t(r.block)] : QString(), d.id, d.name, Cell(org, keep),
                          d.useDate.isValid() ? d.useDate.toString(QStringLiteral("yyyy/MM/dd")) : QString(), life,
                          Cell(depr, keep), Cell(dev, keep), Cell(org - depr - dev, keep),
                          d.date.isValid() ? d.date.toString(QStringLiteral("yyyy/MM/dd")) : QString()});
    }
};

// ---- 固定资产数量统计表 --------------------------------------------------------

class QuantityStatistics : public FATableReport {
public:
    // Decides between two layouts: rows per asset taken from `layout`, or one row per category
    // taken straight from `categories`.
    bool listAssets = true, keep = true;
    struct Asset {
        int group = 0;
        QString id, name;
        Money org;
    };
    std::vector<Asset> assets;
    // Entry b holds the name, number of assets and original value of layout.blocks[b], so a row's
    // block number can index this list directly.
    struct Category {
        QString name;
        int count = 0;
        Money org;
    };
    std::vector<Category> categories;
    BlockRows layout;
    // Both forms have five columns, with the second left without a title in the summary, so
    // quantity and value stay in the same columns.
    QString headerText(int) const override {
        return listAssets ? u("类别|固定资产代码|固定资产名称|数量|原值金额|") : u("类别||统计|数量|原值金额|");
    }
    int bodyRows() const override {
        if (listAssets)
            return int(layout.rows.size());
        // The extra row is the grand total, left out when there are no categories.
        return categories.empty() ? 0 : int(categories.size()) + 1;
    }
    bool hideLine(int index) const override {
        // Must come before the lookup below, because the row indexes of the summary form don't
        // correspond to layout.rows.
        if (!listAssets)
            return false;
        const auto& r = layout.rows[std::size_t(index)];
        return r.kind == 0 && !layout.lastOfBlock(r);
    }
    // Adds up the categories rather than the assets, so the total carries over any rounding
    // already made in the category amounts. Both layouts use it.
    QString totalText() const {
        int n = 0;
        Money org;
        for (const Category& c : categories)
            n += c.count, org += c.org;
        return JoinCells({QString(), QString(), u(kTotalText), QString::number(n), Cell(org, keep)});
    }
    QString bodyText(int index, unsigned* colour) const override {
        if (!listAssets) {
            if (index == int(categories.size())) {
                if (colour)
                    *colour = kFATotalColor;
                return totalText();
            }
            if (index < 0 || index > int(categories.size()))
                return QString();
            const Category& c = categories[std::size_t(index)];
            if (colour)
                *colour = kFASubtotalColor;
            return JoinCells({c.name, QString(), u("小计"), QString::number(c.count), Cell(c.org, keep)});
        }
        if (index < 0 || index >= int(layout.rows.size()))
            return QString();
        const auto& r = layout.rows[std::size_t(index)];
        // The total is dealt with before `categories` is indexed, because its block is -1.
        if (r.kind == 2) {
            if (colour)
                *colour = kFATotalColor;
            return totalText();
        }
        const Category& c = categories[std::size_t(r.block)];
        if (r.kind == 1) {
            if (colour)
                *colour = kFASubtotalColor;
            return JoinCells({QString(), QString(), u(kSubtotalText), QString::number(c.count), Cell(c.org, keep)});
        }
        const Asset& a = assets[std::size_t(r.detail)];
        const bool first = r.detail == layout.blocks[std::size_t(r.block)].first;
        // An asset counts as one piece, which matches the category count taken from the number of
        // details in the block.
        return JoinCells({first ? c.name : QString(), a.id, a.name, QStringLiteral("1"), Cell(a.org, keep)});
    }
};

// ---- 固定资产到期提示表 --------------------------------------------------------

class DueReminder : public FATableReport {
public:
    AssetList list;  // names, splits and currencies
    bool keep = true, allCurrencies = false;
    int deptPeriod = 0;
    QString cyString;
    int cyCount = 0;
    // Borrowed, not owned. With all currencies, bodyText reads from it for the rows it is asked
    // for, so the database must outlive the report.
    Db* db = nullptr;
    struct Due {
        QString id, name, model, location, factory, jobUnit, depts;
        int group = 0, status = 0, method = 0, alter = 0;
        double life = 0, lifeA = 0;
        Money org, depr, dev, salvage, orgA;
    };
    std::vector<Due> rows;
    std::map<QString, QString> groupNames, alterNames;

    int headerRows() const override { return allCurrencies ? 2 : 1; }
    // The single header row joins `head`, the original value and `tail`, which makes 11 + 1 + 6
    // columns.
    QString headerText(int row) const override {
        const QString head = u("代码|名称|型号|类别|使用部门|使用情况|存放地点|生产厂家|增加方式|折旧方法|"
                               "预计使用期间(工作总量)|");
        const QString tail = u("累计折旧|累计减值准备|净值|预计净残值|用于折旧计算的原值|用于折旧计算的预计使用期间(工作总量)|");
        if (!allCurrencies)
            return head + u("原值|") + tail;
        // The original value's title is followed by empty cells for the further currencies: a
        // cyCount of 3 gives the title and two blanks. The lower bound of 0 keeps a count of zero
        // from asking for a negative length.
        if (row == 1)
            return head + u("原值|") + QString(qMax(0, cyCount - 1), QLatin1Char('|')) + tail;
        // The 11 and 6 empty cells stand over the columns of `head` and `tail`. Adding a column to
        // either means changing the number here, or the currency names shift against the titles.
        return QString(11, QLatin1Char('|')) + cyString + QString(6, QLatin1Char('|'));
    }
    int bodyRows() const override { return int(rows.size()); }
    // The colour argument is left untouched, as this report has neither subtotals nor a total.
    QString bodyText(int index, unsigned*) const override {
        if (index < 0 || index >= int(rows.size()))
            return QString();
        const Due& d = rows[std::size_t(index)];
        QString text = JoinCells({d.id, d.name, d.model, nameOf(groupNames, QString::number(d.group)), d.depts,
                                  AssetStatusText(d.status), d.location, d.factory,
                                  nameOf(alterNames, QString::number(d.alter)), DeprMethodText(d.method),
                                  QString::number(d.life, 'g', 15) + (d.method == 2 ? d.jobUnit : QString())});
        // Queries the database while the row's text is being made, so painting or printing depends
        // on `db` still being open. The text is inserted before the original value, where the
        // header's currency columns begin.
        if (allCurrencies && db)
            text += GetOrgValues(*db, d.id, deptPeriod, keep);
        return text + JoinCells({Cell(d.org, keep), Cell(d.depr, keep), Cell(d.dev, keep),
                                 Cell(d.org - d.depr - d.dev, keep), Cell(d.salvage, keep), Cell(d.orgA, keep),
                                 QString::number(d.lifeA, 'g', 15) + (d.method == 2 ? d.jobUnit : QString())});
    }
};

}  // namespace

// Lets the SQL group and sum the period's balance rows, by department through FABalDept or by
// category, leaving out rows with FPost 2. Rows with a nonzero FService add nothing to the opening
// amounts, but their depreciation and impairment of the period still count. The result is never
// null: a failed query leaves its text in `error` and no groups.
std::unique_ptr<FATableReport> BuildDepreciationSummary(Db& db, const FAReportOptions& o, const FATableSettings& s) {
    auto t = std::make_unique<DepreciationSummary>();
    t->byDept = o.byDept;
    t->keep = s.keepDecimals;
    t->line3 = periodLine(db, s, o.deprPeriod, o.deprPeriod, &t->periodCaption);
    const auto names = o.byDept ? nameMap(db, QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2"))
                                : nameMap(db, QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup"));
    // The option to leave out assets without depreciation belongs to the
    // depreciation table; this report lists every asset of its groups.
    const QString sql =
        o.byDept
            ? QStringLiteral(
                  "SELECT FABalDept.FDeptID, "
                  "SUM((CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FOrgVal, 0) END) * FABalDept.FRate / 100.0), "
                  "SUM((CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDepr, 0) END) * FABalDept.FRate / 100.0), "
                  "SUM((CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDevalue, 0) END) * "
                  "IFNULL(FABalDept.FDevalueRate, FABalDept.FRate) / 100.0), SUM(IFNULL(FABalDept.FDepr, 0)), "
                  "SUM(IFNULL(FABalDept.FDevalue, 0)) FROM FABal INNER JOIN FABalDept ON FABal.FPeriod = "
                  "FABalDept.FPeriod AND FABal.FAssetID = FABalDept.FAssetID WHERE FABal.FPeriod = ? AND FABal.FPost <> 2 "
                  "GROUP BY FABalDept.FDeptID ORDER BY FABalDept.FDeptID")
            : QStringLiteral(
                  "SELECT FABal.FGroupID, "
                  "SUM(CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FOrgVal, 0) END), "
                  "SUM(CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDepr, 0) END), "
                  "SUM(CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDevalue, 0) END), "
                  "SUM(IFNULL(FABal.FDepr, 0)), SUM(IFNULL(FABal.FDevalue, 0)) FROM FABal WHERE FABal.FPeriod = ? AND "
                  "FABal.FPost <> 2 GROUP BY FABal.FGroupID ORDER BY FABal.FGroupID");
    // By department the SQL multiplies by a rate, so the sum arrives as a floating-point number of
    // ten-thousandths and has to be rounded to a raw amount. A value of 1.00 is 10000 raw, and
    // 33.33 percent of it is 3333, or 0.3333.
    auto money = [&](Query& q, int c) {
        return o.byDept ? Money::fromRaw(std::llround(q.getDouble(c))) : q.getMoney(c);
    };
    const bool ok = each(db, sql, {o.deprPeriod}, &t->error, [&](Query& q) {
        DepreciationSummary::Group g;
        g.name = nameOf(names, q.getText(0));
        g.begOrg = money(q, 1), g.begDepr = money(q, 2);
        // Impairment figures are kept in units, the others in ten-thousandths.
        g.begDev = o.byDept ? Money::fromDouble(q.getDouble(3)).value_or(Money()) : q.getMoney(3);
        // These two need no conversion in either mode: by department the query sums FABalDept's
        // own amounts, with no rate applied.
        g.depr = q.getMoney(4), g.dev = q.getMoney(5);
        t->total.begOrg += g.begOrg, t->total.begDepr += g.begDepr, t->total.begDev += g.begDev;
        t->total.depr += g.depr, t->total.dev += g.dev;
        t->groups.push_back(g);
    });
    if (!ok)
        t->groups.clear();
    return t;
}

// Collects the documents of one disposal method over a range of periods, then groups them by
// department or category. The department rates are stored with the rows and applied later by
// DisposalStatement, whereas the depreciation summary applies them in its SQL.
std::unique_ptr<FATableReport> BuildDisposalStatement(Db& db, const FAReportOptions& o, const FATableSettings& s) {
    auto t = std::make_unique<DisposalStatement>();
    t->byDept = o.byDept;
    t->keep = s.keepDecimals;
    // Accepts the two periods in either order: a start of 8 and an end of 3 become 3 to 8. BETWEEN
    // needs the smaller one first.
    const int a = qMin(o.alterStart, o.alterEnd), b = qMax(o.alterStart, o.alterEnd);
    db::AccountSetCalendar calendar(db);
    t->periodCaption = u("会计期间：") + common::PeriodRangeCaption(calendar, 0, a, a, true) + u("至") +
                       common::PeriodRangeCaption(calendar, 0, a, b, true);
    t->line3 = u("单位名称：") + s.company + QLatin1Char('|') + t->periodCaption + QLatin1Char('|');
    // With no method chosen, or no FAlterID column to filter by, the report goes back with its
    // caption and head line but no rows.
    if (o.alterId < 0 || !db.columnExists(QStringLiteral("FAVch"), QStringLiteral("FAlterID")))
        return t;
    // If the column is absent the SQL takes NULL in its place, and the disposal date prints as an
    // empty cell.
    const bool hasDate = db.columnExists(QStringLiteral("FAVch"), QStringLiteral("FDate"));
    const auto names = o.byDept ? nameMap(db, QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2"))
                                : nameMap(db, QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup"));
    // One row per disposal document of the method in the range: the asset's
    // balance row of that period (its disposal period) and the document's date.
    // The posting marks the current state reduced (FPost 2) and leaves the
    // row of the disposal period as it was at the period's start, so a
    // posted document stands for the disposal; a row already marked (an
    // older build's) counts as well.
    const QString sql = QStringLiteral(
        "SELECT %1, FABal.FAssetID, FACard.FAssetName, FACard.FJobUnit, FABal.FDeprMethod, FABal.FLife, "
        "CASE WHEN IFNULL(FACard.FUseBeforeService, 0) <> 0 THEN FACard.FBeginUseDate ELSE FACard.FServiceDate END, "
        "%2, CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FOrgVal, 0) END, "
        "CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDepr, 0) END, "
        "CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDevalue, 0) END, %3, %4 "
        "FROM (SELECT FPeriod, FAssetID, MIN(%5) AS FDocDate, MAX(IFNULL(FPosted, 0) <> 0) AS FDone FROM FAVch "
        "WHERE FAlterID = ? AND FPeriod BETWEEN ? AND ? GROUP BY FPeriod, FAssetID) d INNER JOIN FABal ON "
        "FABal.FPeriod = d.FPeriod AND FABal.FAssetID = d.FAssetID INNER JOIN FACard ON FACard.FAssetID = "
        "FABal.FAssetID %6 WHERE (d.FDone OR FABal.FPost = 2) ORDER BY %7, FABal.FAssetID")
                            .arg(o.byDept ? QStringLiteral("FABalDept.FDeptID") : QStringLiteral("FABal.FGroupID"),
                                 QStringLiteral("d.FDocDate"),
                                 o.byDept ? QStringLiteral("FABalDept.FRate") : QStringLiteral("100"),
                                 o.byDept ? QStringLiteral("IFNULL(FABalDept.FDevalueRate, FABalDept.FRate)")
                                          : QStringLiteral("100"),
                                 hasDate ? QStringLiteral("FDate") : QStringLiteral("NULL"),
                                 o.byDept ? QStringLiteral("INNER JOIN FABalDept ON FABalDept.FPeriod = FABal.FPeriod AND "
                                                           "FABalDept.FAssetID = FABal.FAssetID")
                                          : QString(),
                                 o.byDept ? QStringLiteral("FABalDept.FDeptID") : QStringLiteral("FABal.FGroupID"));
    // Filled in step with `details`, so the positions in the blocks built from it are valid in
    // both lists.
    std::vector<QString> keys;
    const bool ok = each(db, sql, {o.alterId, a, b}, &t->error, [&](Query& q) {
        DisposalStatement::Detail d;
        d.key = q.getText(0);
        d.id = q.getText(1), d.name = q.getText(2), d.jobUnit = q.getText(3);
        // Reads columns 4 to 7 in the order of the arguments. Inserting a column in the SELECT
        // moves these and the numbered reads below.
        ReadColumns(q, 4, d.method, d.life, d.useDate, d.date);
        d.begOrg = q.getMoney(8), d.begDepr = q.getMoney(9), d.begDev = q.getMoney(10);
        // By category both columns are the constant 100.
        d.rate = q.getDouble(11), d.devalueRate = q.getDouble(12);
        keys.push_back(d.key);
        t->details.push_back(d);
    });
    if (!ok) {
        t->details.clear();
        return t;
    }
    // Relies on the query's ORDER BY, which starts with the grouping column and so brings the rows
    // of a department or category together.
    t->layout.build(keys);
    for (const auto& [first, count] : t->layout.blocks)
        t->blockNames.push_back(nameOf(names, keys[std::size_t(first)]));
    (void)b;
    return t;
}

// Counts the assets with a balance row in one period and adds up their original value by category.
// The period may be moved forward from the one asked for; `usedPeriod`, which may be null,
// receives the one really used.
std::unique_ptr<FATableReport> BuildQuantityStatistics(Db& db, const FAReportOptions& o, const FATableSettings& s,
                                                       int* usedPeriod) {
    auto t = std::make_unique<QuantityStatistics>();
    t->listAssets = o.incluFA;
    t->keep = s.keepDecimals;
    int p = o.deprPeriod;
    const int startYear = int(db::GetPrefOfDatabase(db, 3).toInt());
    const int startPeriod = int(db::GetPrefOfDatabase(db, 4).toInt());
    // Periods before the starting period are replaced by it when the start lies in the current
    // year: with a start of 5, a request for 3 becomes 5 and a request for 7 stays. In other years
    // the request is taken as it is.
    if (startYear == s.currentYear && p < startPeriod)
        p = startPeriod;
    if (usedPeriod)
        *usedPeriod = p;
    t->line3 = periodLine(db, s, p, p, &t->periodCaption);
    const auto names = nameMap(db, QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup"));
    std::vector<QString> keys;
    const bool ok = each(db,
                         QStringLiteral("SELECT FABal.FGroupID, FABal.FAssetID, FACard.FAssetName, FABal.FOrgVal FROM "
                                        "FABal INNER JOIN FACard ON FABal.FAssetID = FACard.FAssetID WHERE FABal.FPeriod = ? "
                                        "ORDER BY FABal.FGroupID, FABal.FAssetID"),
                         {p}, &t->error, [&](Query& q) {
                             QuantityStatistics::Asset a;
                             a.group = int(q.getInt(0));
                             a.id = q.getText(1), a.name = q.getText(2), a.org = q.getMoney(3);
                             // BlockRows compares strings, so the numeric category is turned into
                             // text; nameOf later looks the name up by that same text.
                             keys.push_back(QString::number(a.group));
                             t->assets.push_back(a);
                         });
    if (!ok) {
        t->assets.clear();
        return t;
    }
    t->layout.build(keys);
    // Creates the categories in block order, which the body rows depend on when they index them by
    // block number.
    for (const auto& [first, count] : t->layout.blocks) {
        QuantityStatistics::Category c;
        c.name = nameOf(names, keys[std::size_t(first)]);
        c.count = count;
        // Without decimals the assets are rounded before they are added. Two assets of 10.40 give
        // 10 + 10 = 20, where rounding their sum of 20.80 would give 21.
        for (int i = first; i < first + count; ++i)
            c.org += s.keepDecimals ? t->assets[std::size_t(i)].org : common::RoundToWhole(t->assets[std::size_t(i)].org);
        t->categories.push_back(c);
    }
    return t;
}

// Lists assets whose period count FPeriodsA has reached the life FLifeA in the current state,
// period 0, with FPost 1. The test is for equality: with a life of 60, an asset at 59 isn't listed
// yet. Department names are gathered first, so the main query can attach them to its rows.
std::unique_ptr<FATableReport> BuildDueReminder(Db& db, const FAReportOptions& o, const FATableSettings& s) {
    auto t = std::make_unique<DueReminder>();
    // The report keeps this pointer after the builder returns, so `db` must stay alive as long as
    // the report does.
    t->db = &db;
    t->keep = s.keepDecimals;
    t->allCurrencies = o.allCurrencies;
    if (t->allCurrencies) {
        t->cyString = GetCyString(db);
        t->cyCount = GetCyCount(db);
    }
    db::AccountSetCalendar calendar(db);
    t->periodCaption = u("会计期间：") + common::PeriodRangeCaption(calendar, 0, s.currentPeriod, s.currentPeriod, true);
    t->line3 = u("单位名称：") + s.company + QLatin1Char('|') + t->periodCaption + QLatin1Char('|');
    // The due assets are read from the current state: their departments
    // and currencies are the current state's too, whatever period the
    // asset list (whose options are hidden here) was last asked for.
    t->deptPeriod = 0;
    t->groupNames = nameMap(db, QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup"));
    t->alterNames = nameMap(db, QStringLiteral("SELECT FAlterID, FAlterName FROM FAAlter"));
    const auto deptNames = nameMap(db, QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2"));
    // Holds the department texts per asset, keyed by the upper-case asset id and in order of
    // department id.
    std::map<QString, QStringList> depts;
    each(db, QStringLiteral("SELECT FAssetID, FDeptID, FRate FROM FABalDept WHERE FPeriod = ? ORDER BY FAssetID, FDeptID"),
         {t->deptPeriod}, &t->error, [&](Query& q) {
             QString text = nameOf(deptNames, q.getText(1));
             const double rate = q.getDouble(2);
             // A department that bears the whole asset is shown by name alone; a share gets its
             // percentage, as in "A 60%".
             if (rate != 100)
                 text += QLatin1Char(' ') + QString::number(rate, 'g', 15) + QLatin1Char('%');
             depts[q.getText(0).toUpper()] << text;
         });
    const bool ok = each(
        db,
        QStringLiteral("SELECT FACard.FAssetID, FACard.FAssetName, FACard.FModel, FACard.FLocation, FACard.FProduceFactory, "
                       "FACard.FJobUnit, FABal.FGroupID, FABal.FStatus, FABal.FDeprMethod, FACard.FAlterID, FABal.FLife, "
                       "FABal.FLifeA, FABal.FOrgVal, FABal.FAccumDepr, FABal.FAccumDevalue, FABal.FSalVage, FABal.FOrgValA "
                       "FROM FACard INNER JOIN FABal ON FACard.FAssetID = FABal.FAssetID WHERE FABal.FPost = 1 AND "
                       "FABal.FLifeA = FABal.FPeriodsA AND FABal.FPeriod = 0 ORDER BY FABal.FAssetID"),
        {}, &t->error, [&](Query& q) {
            DueReminder::Due d;
            d.id = q.getText(0), d.name = q.getText(1), d.model = q.getText(2), d.location = q.getText(3);
            d.factory = q.getText(4), d.jobUnit = q.getText(5);
            d.group = int(q.getInt(6)), d.status = int(q.getInt(7)), d.method = int(q.getInt(8));
            d.alter = int(q.getInt(9));
            d.life = q.getDouble(10), d.lifeA = q.getDouble(11);
            d.org = q.getMoney(12), d.depr = q.getMoney(13), d.dev = q.getMoney(14);
            d.salvage = q.getMoney(15), d.orgA = q.getMoney(16);
            // An asset split 60 to 40 reads "A 60%  /  B 40%". One without department rows gets a
            // new empty list from the map, and so a blank cell.
            d.depts = depts[d.id.toUpper()].join(QStringLiteral("  /  "));
            t->rows.push_back(d);
        });
    // Drops rows read before a failure, so a partial list isn't taken for the complete one.
    if (!ok)
        t->rows.clear();
    return t;
}

}  // namespace qb::assets
