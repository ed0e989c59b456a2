// 固定资产折旧表: per period, one row per asset that takes depreciation (or,
// by department, impairment), in blocks by category or department, each
// block closed by its subtotal, the whole by the total.  By department an
// asset's row holds the department's share of each figure, so that both
// layouts give the same total.

#include "assets/reports/asset_list.h"
#include "assets/reports/fa_report_defs.h"
#include "assets/reports/fa_table_report.h"
#include "common/number_helpers.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"

#include <map>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

struct Detail {
    QString key;  // category number or department
    QString assetId, name, jobUnit;
    int method = 0;
    double life = 0, lifeA = 0, periodsA = 0, periods = 0;
    Money begOrg, begDepr, begDev, depr, devalue, debitDepr, creditDepr, deprPerPeriod, orgValA, accumDeprA;
    double rate = 100, devalueRate = 100;  // department shares
};

// The values a row shows, before the number mode.
struct Figures {
    Money begOrg, depr, deprCol9, devalue, devCol11, net;
};

class DepreciationTable : public FATableReport {
public:
    bool byDept = false, end = false;
    FATableSettings s;
    std::vector<Detail> details;
    struct Block {
        QString key, name;
        int first = 0, count = 0;
        Figures sums;
    };
    std::vector<Block> blocks;
    struct Ref {
        int kind;  // 0 detail, 1 subtotal, 2 total
        int block, detail;
    };
    std::vector<Ref> rows;
    Figures total;

    QString headerText(int) const override {
        return (byDept ? u("部门|") : u("类别|")) +
               (end ? u("固定资产代码|固定资产名称|期初原值|预计使用期间数|预计工作总量|月折旧率(%)|本期计提折旧|"
                        "期末累计折旧|本期计提减值准备|期末累计减值准备|期末净值|")
                    : u("固定资产代码|固定资产名称|期初原值|预计使用期间数|预计工作总量|月折旧率(%)|本期计提折旧|"
                        "期初累计折旧|本期计提减值准备|期初累计减值准备|期初净值|"));
    }
    int bodyRows() const override { return int(rows.size()); }
    bool hideLine(int index) const override {
        const Ref& r = rows[std::size_t(index)];
        if (r.kind != 0)
            return false;
        const Block& b = blocks[std::size_t(r.block)];
        return r.detail != b.first + b.count - 1;
    }

    Money round(Money m) const { return s.keepDecimals ? m : common::RoundToWhole(m); }

    // A detail row's figures.  By category the asset's own, each in the
    // report's number mode; by department the department's share of every
    // figure (of the begin values and the period's change documents by its
    // share, of impairment by its impairment share) beside its own period
    // depreciation and impairment, so that an asset's department rows add up
    // to its row by category.  Shares are taken of the whole-unit values and
    // rounded where the cell is written.
    Figures detailFigures(const Detail& d) const {
        Figures f;
        if (!byDept) {
            f.begOrg = round(d.begOrg);
            f.depr = round(d.depr);
            f.devalue = round(d.devalue);
            f.deprCol9 = round(end ? d.begDepr + d.depr + d.debitDepr - d.creditDepr : d.begDepr);
            f.devCol11 = round(end ? d.begDev + d.devalue : d.begDev);
            f.net = round(end ? d.begOrg - (d.begDepr + d.depr + d.debitDepr - d.creditDepr) - d.begDev - d.devalue
                              : d.begOrg - d.begDepr - d.begDev);
            return f;
        }
        const auto share = [](Money m, double rate) { return m.scaled(rate / 100.0, Rounding::HalfAwayFromZero); };
        const Money org = share(round(d.begOrg), d.rate);
        const Money depr = share(round(end ? d.begDepr + d.debitDepr - d.creditDepr : d.begDepr), d.rate);
        const Money dev = share(round(d.begDev), d.devalueRate);
        f.begOrg = org;
        f.depr = round(d.depr);
        f.devalue = round(d.devalue);
        f.deprCol9 = end ? depr + f.depr : depr;
        f.devCol11 = end ? dev + f.devalue : dev;
        f.net = org - f.deprCol9 - f.devCol11;
        return f;
    }
    // What a detail adds to its block's subtotal: the figures its row shows.
    Figures blockShare(const Detail& d) const { return detailFigures(d); }

    QString monthlyRate(const Detail& d) const {
        if (d.begOrg.isZero())
            return QString();
        const int piy = qMax(1, s.periodsInYear);
        if (d.method == 3 && d.lifeA - d.periodsA > 2.0 * piy) {
            const double base = (d.orgValA - d.accumDeprA).toDouble() +
                                double(qint64(d.periods) % piy) * d.deprPerPeriod.toDouble();
            return base != 0 ? RatioCell(100.0 * d.deprPerPeriod.toDouble() / base) : QString();
        }
        // A department's depreciation over its share of the value.
        const double base = d.begOrg.toDouble() * (byDept ? d.rate / 100.0 : 1.0);
        return base != 0 ? RatioCell(100.0 * d.depr.toDouble() / base) : QString();
    }

    static QString note(double rate) {
        return rate < 100 ? QStringLiteral(" (") + QString::number(rate, 'g', 10) + QStringLiteral("%)") : QString();
    }

    QString figures(const Figures& f, bool withNotes, const Detail* d) const {
        QStringList c;
        // Whole units: every amount cell rounded as it is written, so a
        // subtotal of department shares (60.6 of 101) shows 61.
        const bool k = s.keepDecimals;
        c << Cell(f.begOrg, k) + (withNotes ? note(d->rate) : QString());
        if (d) {
            c << (d->method == 2 ? QString() : QString::number(d->life, 'g', 15));
            c << (d->method == 2 ? QString::number(d->life, 'g', 15) + QLatin1Char(' ') + d->jobUnit : QString());
            c << monthlyRate(*d);
        } else {
            c << QString() << QString() << QString();
        }
        c << Cell(f.depr, k) << Cell(f.deprCol9, k) + (withNotes ? note(d->rate) : QString()) << Cell(f.devalue, k)
          << Cell(f.devCol11, k) + (withNotes ? note(d->devalueRate) : QString()) << Cell(f.net, k);
        return JoinCells(c);
    }

    QString bodyText(int index, unsigned* colour) const override {
        if (index < 0 || index >= int(rows.size()))
            return QString();
        const Ref& r = rows[std::size_t(index)];
        if (r.kind == 2) {
            if (colour)
                *colour = kFATotalColor;
            return JoinCells({QString(), QString(), u(kTotalText)}) + figures(total, false, nullptr);
        }
        const Block& b = blocks[std::size_t(r.block)];
        if (r.kind == 1) {
            if (colour)
                *colour = kFASubtotalColor;
            return JoinCells({QString(), QString(), u(kSubtotalText)}) + figures(b.sums, false, nullptr);
        }
        const Detail& d = details[std::size_t(r.detail)];
        return JoinCells({r.detail == b.first ? b.name : QString(), d.assetId, d.name}) +
               figures(detailFigures(d), byDept, &d);
    }
};

Figures& operator+=(Figures& a, const Figures& b) {
    a.begOrg += b.begOrg;
    a.depr += b.depr;
    a.deprCol9 += b.deprCol9;
    a.devalue += b.devalue;
    a.devCol11 += b.devCol11;
    a.net += b.net;
    return a;
}

}  // namespace

std::unique_ptr<FATableReport> BuildDepreciationTable(Db& db, const FAReportOptions& o, const FATableSettings& s) {
    auto t = std::make_unique<DepreciationTable>();
    t->byDept = o.byDept;
    t->end = o.deprEnd;
    t->s = s;
    const int p = o.deprPeriod;
    const QString beg = QStringLiteral(
        "CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FOrgVal, 0) END, "
        "CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDepr, 0) END, "
        "CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDevalue, 0) END, ");
    const QString common = QStringLiteral(
        "FABal.FAssetID, FACard.FAssetName, FACard.FJobUnit, FABal.FDeprMethod, FABal.FLife, FABal.FLifeA, "
        "FABal.FPeriodsA, FABal.FPeriods, FABal.FDebitDepr, FABal.FCreditDepr, FABal.FDeprPerPeriod, "
        "FABal.FOrgValA, FABal.FAccumDeprA, ");
    QString sql;
    if (!o.byDept) {
        sql = QStringLiteral("SELECT ") + beg + common +
              QStringLiteral("FABal.FDepr, FABal.FDevalue, FABal.FGroupID, 100, 100 FROM FABal INNER JOIN FACard ON "
                             "FABal.FAssetID = FACard.FAssetID WHERE FABal.FPeriod = ? AND FABal.FPost <> 2 ") +
              // As by department: an asset whose impairment moved in the
              // period stays, so that both layouts hold the same assets.
              (o.hasZeroDepr ? QString() : QStringLiteral("AND (FABal.FDepr > 0 OR IFNULL(FABal.FDevalue, 0) <> 0) ")) +
              QStringLiteral("ORDER BY FABal.FGroupID, FABal.FAssetID");
    } else {
        sql = QStringLiteral("SELECT ") + beg + common +
              QStringLiteral("FABalDept.FDepr, FABalDept.FDevalue, FABalDept.FDeptID, FABalDept.FRate, "
                             "IFNULL(FABalDept.FDevalueRate, FABalDept.FRate) FROM FACard INNER JOIN (FABal INNER JOIN "
                             "FABalDept ON FABal.FAssetID = FABalDept.FAssetID AND FABal.FPeriod = FABalDept.FPeriod) "
                             "ON FACard.FAssetID = FABal.FAssetID WHERE FABal.FPeriod = ? AND FABal.FPost <> 2 ") +
              (o.hasZeroDepr ? QString() : QStringLiteral("AND (FABalDept.FDepr > 0 OR FABalDept.FDevalue <> 0) ")) +
              QStringLiteral("ORDER BY FABalDept.FDeptID, FABal.FAssetID");
    }
    auto q = db.prepare(sql);
    if (!q) {
        t->error = q.error().text;
        return t;
    }
    q->bindAll({p});
    for (;;) {
        auto more = q->next();
        if (!more) {
            t->error = more.error().text;
            t->details.clear();
            break;
        }
        if (!*more)
            break;
        Detail d;
        ReadColumns(*q, 0, d.begOrg, d.begDepr, d.begDev, d.assetId, d.name, d.jobUnit, d.method, d.life,
                    d.lifeA, d.periodsA, d.periods, d.debitDepr, d.creditDepr, d.deprPerPeriod, d.orgValA,
                    d.accumDeprA, d.depr, d.devalue);
        d.key = o.byDept ? q->getText(18) : QString::number(q->getInt(18));
        d.rate = q->isNull(19) ? 100 : q->getDouble(19);
        d.devalueRate = q->isNull(20) ? d.rate : q->getDouble(20);
        t->details.push_back(std::move(d));
    }
    // Block names.
    std::map<QString, QString> names;
    {
        auto n = db.prepare(o.byDept ? QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2")
                                     : QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup"));
        if (n)
            while (n->next().valueOr(false))
                names[n->getText(0).toUpper()] = n->getText(1);
    }
    for (int i = 0; i < int(t->details.size()); ++i) {
        const Detail& d = t->details[std::size_t(i)];
        if (t->blocks.empty() || t->blocks.back().key.compare(d.key, Qt::CaseInsensitive) != 0) {
            DepreciationTable::Block b;
            b.key = d.key;
            auto it = names.find(d.key.toUpper());
            b.name = it != names.end() ? it->second : QString();
            b.first = i;
            t->blocks.push_back(b);
        }
        DepreciationTable::Block& b = t->blocks.back();
        ++b.count;
        b.sums += t->blockShare(d);
    }
    for (int bi = 0; bi < int(t->blocks.size()); ++bi) {
        const auto& b = t->blocks[std::size_t(bi)];
        for (int i = 0; i < b.count; ++i)
            t->rows.push_back({0, bi, b.first + i});
        t->rows.push_back({1, bi, -1});
        t->total += b.sums;
    }
    if (!t->blocks.empty())
        t->rows.push_back({2, -1, -1});
    return t;
}

}  // namespace qb::assets
