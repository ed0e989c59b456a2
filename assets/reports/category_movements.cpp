// The movements of a period by category and asset, and the three reports
// drawn from them: the change statement (固定资产变动情况表), the structure
// analysis (固定资产构成分析表) and the value structure (固定资产价值结构分析表).

#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_table_report.h"
#include "common/date_helpers.h"
#include "common/number_helpers.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/sql/db.h"

#include <map>

namespace qb::assets {

namespace {

// Builds the per-asset movements of one accounting period from FABal, groups them by category and
// renders them as one of three table reports. BuildCategoryMovements reads the assets sorted by
// category, cuts them into consecutive runs, sums each run and the whole, and lays out a flat list
// of row references. Headers, cell text and ratios are worked out only when a row is asked for,
// from those stored sums and the report number. The rows refer to assets and categories by index,
// so both vectors must keep their order once the list is built.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The sums of a row: one asset, a category or the period.
struct Movement {
    // Debit means an increase in all three groups of fields, depreciation and impairment included.
    // devNeg holds just the negative part of dev, kept apart so that it survives summing.
    Money begOrg, debitOrg, creditOrg, begDepr, debitDepr, creditDepr, depr, begDev, debitDev, creditDev, dev, devNeg;
    // A field added to the struct must be added here too, or subtotals and the total will miss it.
    Movement& operator+=(const Movement& o) {
        begOrg += o.begOrg, debitOrg += o.debitOrg, creditOrg += o.creditOrg;
        begDepr += o.begDepr, debitDepr += o.debitDepr, creditDepr += o.creditDepr, depr += o.depr;
        begDev += o.begDev, debitDev += o.debitDev, creditDev += o.creditDev, dev += o.dev, devNeg += o.devNeg;
        return *this;
    }
    Money endOrg() const { return begOrg + debitOrg - creditOrg; }
    Money endDepr() const { return begDepr + debitDepr + depr - creditDepr; }
    Money endDev() const { return begDev + debitDev + dev - creditDev; }
    Money endNet() const { return endOrg() - endDepr() - endDev(); }
    // The reversed and the added part of the period's impairment.
    Money reversed() const { return -devNeg; }
    // Since devNeg is zero or negative, subtracting it gives back the gross additions. Two assets
    // with impairment of 50 and -20 sum to dev 30 and devNeg -20, so added is 50 and reversed is
    // 20, where the net alone would show 30.
    Money added() const { return dev - devNeg; }
};

class CategoryMovements : public FATableReport {
public:
    int report = 2;
    bool keep = true;
    struct Asset {
        QString id, name;
        Movement m;
    };
    // A run of count neighbouring entries in assets, starting at index first, with their sum in m.
    struct Category {
        QString name;
        int first = 0, count = 0;
        Movement m;
    };
    std::vector<Asset> assets;
    std::vector<Category> categories;
    Movement total;
    // One printed row: kind 0 is an asset, 1 a category subtotal, 2 the total. An index that does
    // not apply is -1 and must not be used for a lookup.
    struct Ref {
        int kind, category, asset;
    };
    std::vector<Ref> rows;

    int headerRows() const override { return report == 2 ? 2 : 1; }
    QString headerText(int row) const override {
        if (report == 2)
            return row == 1 ? u("类别$|代码$|名称$|原值+|+|+||累计折旧+|+|+||累计减值准备+|+|+||净值+||")
                            : u("|||期初余额|借方|贷方|期末余额|期初余额|借方|贷方|期末余额|期初余额|借方|贷方|期末余额|"
                                "期初净值|期末净值|");
        if (report == 8)
            return u("类别|代码|名称|期末原值|占该类别%|占总固定资产%|");
        return u("类别|代码|名称|期末原值|期末累计折旧|期末累计减值准备|期末净值|折旧占原值%|减值准备占原值%|净值率|");
    }
    int bodyRows() const override { return int(rows.size()); }
    // Asset rows hide their line; subtotals and the total keep it. The index is not checked here,
    // unlike in bodyText, so it must be below bodyRows().
    bool hideLine(int index) const override { return rows[std::size_t(index)].kind == 0; }

    QString c(Money m) const { return Cell(m, keep); }

    // Gives the fourteen amounts that follow the three leading cells. Depreciation and impairment
    // grow on the credit side, so their credit fields go under the debit heading and their debit
    // fields, with the period's own charge, under the credit heading. Opening 100, debitDepr 10,
    // depr 20 and creditDepr 5 print as 100, 5, 30, 125.
    QString changeFigures(const Movement& m) const {
        return JoinCells({c(m.begOrg), c(m.debitOrg), c(m.creditOrg), c(m.endOrg()), c(m.begDepr), c(m.creditDepr),
                          c(m.debitDepr + m.depr), c(m.endDepr()), c(m.begDev), c(m.creditDev + m.reversed()),
                          c(m.debitDev + m.added()), c(m.endDev()), c(m.begOrg - m.begDepr - m.begDev),
                          c(m.endNet())});
    }

    QString bodyText(int index, unsigned* colour) const override {
        if (index < 0 || index >= int(rows.size()))
            return QString();
        const Ref& r = rows[std::size_t(index)];
        QStringList lead;
        const Movement* m = nullptr;
        // The total row has category -1, so this stays null there; the total branches below do not
        // touch it.
        const Movement* category = r.category >= 0 ? &categories[std::size_t(r.category)].m : nullptr;
        if (r.kind == 2) {
            if (colour)
                *colour = kFATotalColor;
            m = &total;
            lead = report == 2 ? QStringList{QString(), u(kTotalText), QString()}
                               : QStringList{QString(), QString(), u(kTotalText)};
        } else if (r.kind == 1) {
            if (colour)
                *colour = kFASubtotalColor;
            m = category;
            lead = {QString(), QString(), u(kSubtotalText)};
        } else {
            const Asset& a = assets[std::size_t(r.asset)];
            const Category& cat = categories[std::size_t(r.category)];
            m = &a.m;
            // The category name is printed just on the first asset of its run.
            lead = {r.asset == cat.first ? cat.name : QString(), a.id, a.name};
        }
        QString text = JoinCells(lead);
        if (report == 2)
            return text + changeFigures(*m);
        const Money o = m->endOrg();
        // Shares are passed on as fractions. An asset of 300 in a category of 1200 and a total of
        // 6000 gives 0.25 and 0.05, and the subtotal row gives 1 and 0.2. A zero divisor leaves
        // the cell empty.
        if (report == 8) {
            const Money t = total.endOrg();
            text += c(o) + QLatin1Char('|');
            if (r.kind == 2)
                return text + QStringLiteral("|1|");
            if (r.kind == 1) {
                if (o.isZero())
                    return text;
                return text + QStringLiteral("1|") + (t.isZero() ? QString() : RatioCell(o.toDouble() / t.toDouble())) +
                       QLatin1Char('|');
            }
            const Money uCat = category->endOrg();
            return text + (uCat.isZero() ? QString() : RatioCell(o.toDouble() / uCat.toDouble())) + QLatin1Char('|') +
                   (t.isZero() ? QString() : RatioCell(o.toDouble() / t.toDouble())) + QLatin1Char('|');
        }
        const Money dp = m->endDepr(), iv = m->endDev(), n = m->endNet();
        text += JoinCells({c(o), c(dp), c(iv), c(n)});
        // The original value is the divisor of all three ratios, so a zero value ends the row
        // after the amounts. With 1000, depreciation 400 and impairment 100 the ratios are 0.4,
        // 0.1 and 0.5, which add up to 1.
        if (o.isZero())
            return text;
        const double od = o.toDouble();
        return text + JoinCells({RatioCell(dp.toDouble() / od), RatioCell(iv.toDouble() / od),
                                 RatioCell(n.toDouble() / od)});
    }
};

}  // namespace

std::unique_ptr<FATableReport> BuildCategoryMovements(Db& db, int report, int period, const FATableSettings& s,
                                                      int* usedPeriod) {
    auto t = std::make_unique<CategoryMovements>();
    t->report = report;
    t->keep = s.keepDecimals;
    int p = period;
    const int startYear = int(db::GetPrefOfDatabase(db, 3).toInt());
    const int startPeriod = int(db::GetPrefOfDatabase(db, 4).toInt());
    // In the year the books start, a period before the starting one is raised to it. The caller
    // learns the period really used through usedPeriod, which may be null.
    if (startYear == s.currentYear && startPeriod > p)
        p = startPeriod;
    if (usedPeriod)
        *usedPeriod = p;
    db::AccountSetCalendar calendar(db);
    t->line3 = u("单位名称：") + s.company + u("|会计期间：") + common::PeriodRangeCaption(calendar, 0, p, p, true) +
               QLatin1Char('|');
    // The analyses of the closing values (8, 9) take the category the
    // period ends with: the current state's for the current period, the next
    // period's opening for a past one (a posted other change sets it there,
    // not in the period's own row).  The change statement keeps the rows'
    // own category, under which its opening figures stand.
    const bool closing = report != 2;
    const int endPeriod = p == s.currentPeriod ? 0 : p + 1;
    // COALESCE falls back to the row's own category when the asset has no row in endPeriod.
    const QString category =
        closing ? QStringLiteral("COALESCE((SELECT e.FGroupID FROM FABal e WHERE e.FPeriod = ? AND e.FAssetID = "
                                 "FABal.FAssetID), FABal.FGroupID)")
                : QStringLiteral("FABal.FGroupID");
    // Opening amounts count as zero when FService is not zero, while the period's movements are
    // still read. Sorting by the shown category is required, because the grouping below compares
    // neighbours only.
    auto q = db.prepare(QStringLiteral(
        "SELECT %1 AS FShownGroup, FABal.FAssetID, FACard.FAssetName, "
        "CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FOrgVal, 0) END, FABal.FDebitOrg, "
        "FABal.FCreditOrg, CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDepr, 0) END, "
        "FABal.FDebitDepr, FABal.FCreditDepr, FABal.FDepr, "
        "CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDevalue, 0) END, "
        "FABal.FDebitDevalue, FABal.FCreditDevalue, FABal.FDevalue "
        "FROM FABal INNER JOIN FACard ON FABal.FAssetID = FACard.FAssetID WHERE FABal.FPeriod = ? "
        "ORDER BY FShownGroup, FABal.FAssetID").arg(category));
    if (!q) {
        t->error = q.error().text;
        return t;
    }
    // The subquery's placeholder stands in the select list, ahead of the one in WHERE, so
    // endPeriod must be bound first.
    if (closing)
        q->bindAll({endPeriod, p});
    else
        q->bindAll({p});
    // Runs parallel to assets: entry i is the category number of asset i.
    std::vector<int> groups;
    for (;;) {
        auto more = q->next();
        // A failure midway drops what was read, so the report carries the error and no rows
        // instead of totals over part of the assets.
        if (!more) {
            t->error = more.error().text;
            t->assets.clear();
            groups.clear();
            break;
        }
        if (!*more)
            break;
        CategoryMovements::Asset a;
        groups.push_back(int(q->getInt(0)));
        a.id = q->getText(1);
        a.name = q->getText(2);
        Movement& m = a.m;
        m.begOrg = q->getMoney(3), m.debitOrg = q->getMoney(4), m.creditOrg = q->getMoney(5);
        m.begDepr = q->getMoney(6), m.debitDepr = q->getMoney(7), m.creditDepr = q->getMoney(8);
        m.depr = q->getMoney(9), m.begDev = q->getMoney(10), m.debitDev = q->getMoney(11);
        m.creditDev = q->getMoney(12), m.dev = q->getMoney(13);
        // Split per asset, before any summing, because a category's net would cancel reversals
        // against additions.
        m.devNeg = m.dev.isNegative() ? m.dev : Money();
        t->assets.push_back(std::move(a));
    }
    // Names are optional: if this query fails or a category is not listed, its name stays empty
    // and no error is set.
    std::map<int, QString> names;
    if (auto n = db.prepare(QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup")))
        while (n->next().valueOr(false))
            names[int(n->getInt(0))] = n->getText(1);
    for (int i = 0; i < int(t->assets.size()); ++i) {
        if (i == 0 || groups[std::size_t(i)] != groups[std::size_t(i - 1)]) {
            CategoryMovements::Category c;
            auto it = names.find(groups[std::size_t(i)]);
            c.name = it != names.end() ? it->second : QString();
            c.first = i;
            t->categories.push_back(c);
        }
        t->categories.back().count++;
        t->categories.back().m += t->assets[std::size_t(i)].m;
    }
    // Each category yields its assets, then its subtotal. The total is summed from the categories,
    // so it agrees with the subtotals.
    for (int ci = 0; ci < int(t->categories.size()); ++ci) {
        const auto& c = t->categories[std::size_t(ci)];
        for (int i = 0; i < c.count; ++i)
            t->rows.push_back({0, ci, c.first + i});
        t->rows.push_back({1, ci, -1});
        t->total += c.m;
    }
    // Without any asset there is no total row either, and the body is empty.
    if (!t->categories.empty())
        t->rows.push_back({2, -1, -1});
    return t;
}

}  // namespace qb::assets
