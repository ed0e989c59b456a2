/*
 * Computes financial ratios for one period and lays them out as a table of 57 rows.
 * ReadIndexFigures loads balances and year-to-date amounts into maps keyed by upper-case account
 * code, then walks the first-level accounts and adds each to the totals its group belongs to. It
 * depends on the preferences and the session's code lengths, and drives the progress bar while it
 * reads. BuildIndexTable needs no database: it takes the finished figures and formats each
 * quotient through IndexRatioText.
 */
#include "reports/analysis/financial_indices.h"

#include "common/app_session.h"
#include "common/progress.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/text/vb_format.h"

#include <QHash>

namespace qb::reports::analysis {

namespace {

struct BalanceRow {
    Money begin, end;
};

Money Average(const BalanceRow& r) {
    return (r.begin + r.end).scaled(0.5, Rounding::HalfAwayFromZero, 2);
}

// Starts with AND, so the statement it is appended to must already have a WHERE. A null FBase
// counts as 0 and keeps the row.
const char* const kTotalKey = " AND FClsID = 0 AND FObjID = '*' AND FCyID = '*' AND NOT COALESCE(FBase, 0)";

}  // namespace

IndexFigures ReadIndexFigures(Db& db, int period, int* computed) {
    const int year = int(db::GetPref(5).toInt());
    const int current = int(db::GetPref(6).toInt());
    // The upper limit is applied first, so that a current period below 1 still ends at 1.
    if (period > current)
        period = current;
    if (period < 1)
        period = 1;
    // Reports the period after clamping, which can differ from the one asked for.
    if (computed)
        *computed = period;
    const int firstLength = common::CurrentSession.codeLengths[0];
    // In the year a set was enabled after period 1, a period before the
    // first period of use holds no rows: period 1's rows hold the year's
    // earlier movements, and their closing and year to date stand for it.
    const int startPeriod = int(db::GetPref(4).toInt());
    // With first use in period 7 of this year, period 4 reads the rows of period 1, while periods
    // 1 and 7 read their own.
    const bool carried =
        int(db::GetPref(3).toInt()) == year && startPeriod > 1 && period >= 2 && period < startPeriod;
    const int rowsPeriod = carried ? 1 : period;

    QHash<QString, BalanceRow> balances;
    if (auto q = db.prepare(QStringLiteral("SELECT FAcctID, FBegBal, FEndBal FROM GLBal WHERE FPeriod = ?") +
                            QLatin1String(kTotalKey))) {
        q->bind(1, rowsPeriod);
        // A carried period takes the closing balance as its opening one too, so its average equals
        // the closing balance. A read error ends the loop like the last row does.
        while (q->next().valueOr(false))
            balances.insert(q->getText(0).toUpper(),
                            {carried ? q->getMoney(2) : q->getMoney(1), q->getMoney(2)});
    }
    // Returns year-to-date amounts by account code. Parameters are bound from 1 in the order
    // given, and a statement that cannot be prepared yields an empty map.
    auto ytd = [&](const QString& sql, const Params& params) {
        QHash<QString, Money> out;
        if (auto q = db.prepare(sql + QLatin1String(kTotalKey))) {
            for (int i = 0; i < int(params.size()); ++i)
                q->bind(i + 1, params[std::size_t(i)]);
            while (q->next().valueOr(false))
                out.insert(q->getText(0).toUpper(), q->getMoney(1));
        }
        return out;
    };
    const QHash<QString, Money> pnl =
        ytd(QStringLiteral("SELECT FAcctID, FYTD FROM GLPnL WHERE FPeriod = ?"), {rowsPeriod});
    // Last year's history is read for the period itself and not for rowsPeriod, because the
    // carrying concerns only the current year.
    const QHash<QString, Money> last =
        ytd(QStringLiteral("SELECT FAcctID, FYTD FROM GLPnLHist WHERE FYear = ? AND FPeriod = ?"), {year - 1, period});

    IndexFigures f;
    // Every account read advances the bar, first-level or not.
    auto accounts = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLAcct"));
    // The count only sets the end of the bar; if it fails the accounts are still read.
    common::BeginProgress(QStringLiteral("正在汇总... "), 0, accounts ? std::int32_t(accounts->toInt()) : 0);
    std::int32_t read = 0;
    if (auto q = db.prepare(QStringLiteral("SELECT FAcctID, FGroup FROM GLAcct ORDER BY FAcctID"))) {
        while (q->next().valueOr(false)) {
            common::SetProgress(++read);
            const QString code = q->getText(0);
            // Only first-level codes are added up, so a detail account is not counted on top of
            // its parent. With a length of 4, 1001 counts and 100101 does not.
            if (code.size() != firstLength)
                continue;
            const QString key = code.toUpper();
            const int group = int(q->getInt(1));
            const BalanceRow b = balances.value(key);
            switch (group) {
            case 101:
            case 400:
                f.CA += b.end;
                f.CAavg += Average(b);
                break;
            case 102:
                f.LA += b.end;
                f.LAavg += Average(b);
                break;
            // Liabilities are subtracted to turn credit balances positive: a closing balance of
            // -500 adds 500 to CL.
            case 201: f.CL -= b.end; break;
            case 202: f.LL -= b.end; break;
            default: break;
            }
            // One account can feed several totals. With year-to-date amounts of -1000 in group
            // 501, 600 in 502 and 50 in 507, S is 1000, G and P are 400, N is 350 and CE is 600;
            // group 507 enters N alone.
            if (group >= 501 && group <= 507) {
                const Money y = pnl.value(key);
                if (group == 501)
                    f.S -= y;
                if (group == 501 || group == 502)
                    f.G -= y;
                if (group <= 506) {
                    f.P -= y;
                    f.PL -= last.value(key);
                }
                f.N -= y;
                if (group == 502 || group == 503)
                    f.CE += y;
            }
        }
    }
    common::EndProgress();
    // Trimmed and upper-cased to match the map keys. When the preference is blank or its account
    // has no balance row, FAavg is not set.
    const QString assetAccount = db::GetPref(22).toText().trimmed().toUpper();
    if (!assetAccount.isEmpty() && balances.contains(assetAccount))
        f.FAavg = Average(balances.value(assetAccount));
    // These totals build on the sums above, so they must follow the loop; E is what remains of TA
    // after TL.
    f.TA = f.CA + f.LA;
    f.TAavg = f.CAavg + f.LAavg;
    f.TL = f.CL + f.LL;
    f.E = f.TA - f.TL;
    return f;
}

// Any format other than "Percent" supplies just its last character as the unit: 1500 over 1000
// with "0.00次" gives "1.50次 ". A percentage of 250 over 1000 reads "25.00% ", and a zero divisor
// gives a dash. Each result ends in a space.
QString IndexRatioText(Money a, Money b, const QString& format) {
    if (b.isZero())
        return QStringLiteral("- ");
    const double q = a.toDouble() / b.toDouble();
    if (format == QLatin1String("Percent"))
        return VbFormat(q, QStringLiteral("0.00%")) + u' ';
    const QString unit = format.right(1);
    return VbFormat(q, QStringLiteral("0.00")) + unit + u' ';
}

IndexTable BuildIndexTable(const IndexFigures& f) {
    struct Block {
        const char16_t* name;
        Money a, b;
        const char16_t* format;
        const char16_t* lines[3];
    };
    const QString percent = QStringLiteral("Percent");
    // Each entry holds a title, the dividend a, the divisor b, a format and three formula lines:
    // numerator, rule and denominator. The order here is the order of the rows, and the number of
    // entries must agree with the loop bound of 18 and the 57 rows below.
    const Block blocks[] = {
        {u"本年利润增长率", f.P - f.PL, f.PL, u"Percent",
         {u"本年利润总额-上年利润总额", u"       ————————————— × 100%", u"　　　上年利润总额　　　　"}},
        {u"净利润率", f.N, f.S, u"Percent", {u"　净利润　　", u"       —————— × 100%", u"营业收入总额"}},
        {u"营业利润率", f.P, f.S, u"Percent", {u"　利润总额　", u"       —————— × 100%", u"营业收入总额"}},
        {u"毛利率", f.G, f.S, u"Percent", {u"　毛利额　", u"       ————— × 100%", u"营业收入额"}},
        {u"成本费用利润率", f.P, f.CE, u"Percent", {u"　利润总额　", u"       —————— × 100%", u"成本费用总额"}},
        {u"投资报酬率", f.N, f.TAavg, u"Percent", {u"　税后净利　", u"       —————— × 100%", u"资产平均总额"}},
        {u"流动资产周转率", f.S, f.CAavg, u"0.00次", {u"　营业收入总额　", u"       ———————— × 100%", u"流动资产平均总额"}},
        {u"固定资产周转率", f.S, f.FAavg, u"0.00次", {u"　营业收入总额　", u"       ———————— × 100%", u"固定资产平均总额"}},
        {u"全部资金周转率", f.S, f.TAavg, u"0.00次", {u"营业收入总额", u"       —————— × 100%", u"资产平均总额"}},
        {u"流动资金利用率", f.CAavg, f.S, u"Percent", {u"流动资产平均总额", u"       ———————— × 100%", u"　营业收入总额　"}},
        {u"流动资金利润率", f.P, f.CAavg, u"Percent", {u"　　利润总额　　", u"       ———————— × 100%", u"流动资产平均总额"}},
        {u"固定资产利润率", f.P, f.FAavg, u"Percent", {u"　　利润总额　　", u"       ———————— × 100%", u"固定资产平均总额"}},
        {u"全部资金利润率", f.P, f.TAavg, u"Percent", {u"　利润总额　", u"       —————— × 100%", u"资产平均总额"}},
        {u"流动比率", f.CA, f.CL, u"Percent", {u"　流动资产　", u"       —————— × 100%", u"　流动负债　"}},
        {u"资产负债率", f.TL, f.TA, u"Percent", {u"　负债总额　", u"       —————— × 100%", u"　资产总额　"}},
        {u"股东权益比率", f.E, f.TA, u"Percent", {u"股东（所有者）权益", u"       ————————— × 100%", u"　　资产总额　　　"}},
        {u"权益乘数", f.TA, f.E, u"0.00倍", {u"　　资产总额　　　", u"       —————————", u"股东（所有者）权益"}},
        {u"产权比率", f.TL, f.E, u"Percent", {u"　　负债总额　　", u"       ——————— × 100%", u"所有者权益总额"}},
    };
    (void)percent;
    IndexTable t;
    // Three rows for the growth amount and three for each of the 18 ratios: 3 + 54 = 57.
    t.rows.assign(57, {});
    t.banded.assign(57, false);
    // Block 1: the growth amount, its formula on the middle row only.
    t.rows[1] = {QStringLiteral("本年利润增长额"), VbFormat(f.P - f.PL, QStringLiteral("#,##0.00")),
                 QStringLiteral("本年利润总额-上年利润总额")};
    for (int b = 0; b < 18; ++b) {
        const Block& k = blocks[b];
        // Entry 0 fills rows 3 to 5 and entry 17 fills rows 54 to 56. Name and value share the
        // middle row with the rule, so they stand level with the fraction bar.
        const int first = 3 * (b + 1);
        t.rows[std::size_t(first)][2] = QString::fromUtf16(k.lines[0]);
        t.rows[std::size_t(first + 1)] = {QString::fromUtf16(k.name), IndexRatioText(k.a, k.b, QString::fromUtf16(k.format)),
                                          QString::fromUtf16(k.lines[1])};
        t.rows[std::size_t(first + 2)][2] = QString::fromUtf16(k.lines[2]);
        // Blocks 2, 4, ... 18 (counting the growth amount as 1) are banded.
        if (b % 2 == 0)
            for (int r = first; r < first + 3; ++r)
                t.banded[std::size_t(r)] = true;
    }
    return t;
}

}  // namespace qb::reports::analysis
