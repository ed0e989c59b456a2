/*
 * Builds the fixed-asset sub-ledger and reads it back for display. BuildAssetSubLedger sums
 * balance rows by page key (all assets, category, department or asset) and period, weaves change
 * documents and vouchers between them into a vector of lines, then makes a second pass that fills
 * running balances and year totals. The finished lines and a table of page ranges go into a
 * scratch database under the caller's key. SubLedgerReader, given the same key, fetches one line
 * by row id and turns it into a '|'-separated grid row. The build must therefore have succeeded
 * before a reader is used, and the heading's cells must keep step with the row's.
 */
#include "assets/reports/asset_subledger.h"

#include "assets/asset_row.h"
#include "assets/reports/asset_list.h"
#include "assets/reports/fa_report_defs.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/progress.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/vb_format.h"

#include <cmath>
#include <map>
#include <tuple>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The summed balances of one page key in one period. Org is the original value, Depr accumulated
// depreciation and Dev impairment. Debit and credit here follow the balance table, where a debit
// of depreciation or impairment is an increase, so the total lines swap the two sides.
struct BalanceRow {
    QString key;
    int period = 0;
    Money begOrg, debitOrg, creditOrg, ytdDebitOrg, ytdCreditOrg;
    Money begDepr, debitDepr, creditDepr, ytdDebitDepr, ytdCreditDepr, depr, ytdDepr;
    // dev1 sums only the positive impairments of the period and is zero or more; dev2 sums only
    // the reversals and is zero or less, so users of dev2 negate it before showing it as a debit.
    Money begDev, debitDev, creditDev, ytdDebitDev, ytdCreditDev, dev1, dev2;
};

// One change document as listed on one page. In the department view the same document is loaded
// once for each department of its asset, each copy with its own shares.
struct Document {
    QString assetId;
    int period = 0, type = 0, typeNum = 0;
    QString group;
    int num = 0;
    QDate date;
    // -1 means there is no alteration record to take a description from; it is also what the query
    // supplies when the column does not exist.
    int alterId = -1;
    Money orgVal, accumDepr, accumDevalue;
    double rate = 100;         // department share in the department view
    double devalueRate = 100;  // and its share of the impairment
};

// The sums of balance columns.  The department view takes each asset's
// share of every figure: its department's share, or for impairment its
// impairment share.  A sum comes in the column's own storage
// (ten-thousandths in a MONEY column, yuan in the DOUBLE impairment
// columns), as the plain sum does.
class BalanceSums {
public:
    // The declared column types are read once here because sum() needs them to decide on rounding.
    // Where FABalDept has no FDevalueRate column, or a row leaves it NULL, impairment is shared by
    // the ordinary department rate.
    BalanceSums(Db& db, bool dept) : m_dept(dept), m_types(DeclaredTypes(db, QStringLiteral("FABal"))) {
        m_devalueRate = db.columnExists(QStringLiteral("FABalDept"), QStringLiteral("FDevalueRate"))
                            ? QStringLiteral("IFNULL(FABalDept.FDevalueRate, FABalDept.FRate)")
                            : QStringLiteral("FABalDept.FRate");
    }
    // SUM of `expr`, an expression over the column `column` of FABal.
    QString sum(const QString& expr, const char* column, bool impairment) const {
        if (!m_dept)
            return QStringLiteral("SUM(%1)").arg(expr);
        // Rates are percentages, hence the division by 100. The two arguments go in with a single
        // arg() call, so a percent sign inside `expr` is not taken for a placeholder.
        const QString weighted = QStringLiteral("(%1) * %2 / 100.0")
                                     .arg(expr, impairment ? m_devalueRate : QStringLiteral("FABalDept.FRate"));
        // Weighting produces fractions, which a MONEY column's integer storage cannot hold, so
        // such sums are rounded back to an integer; floating-point columns are left as they are.
        // Rounding comes after SUM, once per group and not per asset. For example 10,000.00 yuan
        // is stored as 100000000, and a 33 percent share gives 33000000, read as 3,300.00.
        const QString type = m_types.value(QString::fromLatin1(column).toUpper());
        const bool real = type == QLatin1String("DOUBLE") || type == QLatin1String("FLOAT") ||
                          type == QLatin1String("REAL") || type == QLatin1String("SINGLE");
        return real ? QStringLiteral("SUM(%1)").arg(weighted)
                    : QStringLiteral("CAST(ROUND(SUM(%1)) AS INTEGER)").arg(weighted);
    }
    QString column(const char* column, bool impairment = false) const {
        return sum(QStringLiteral("IFNULL(FABal.%1, 0)").arg(QLatin1String(column)), column, impairment);
    }
    // The opening figure of a period: nothing for an asset that came in it.
    QString opening(const char* column, bool impairment = false) const {
        // An asset with FService set in this period adds nothing to the opening figure, since its
        // value enters through the period's movements. Counting it here as well would put it into
        // the running balance twice.
        return sum(QStringLiteral("CASE WHEN IFNULL(FABal.FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.%1, 0) END")
                       .arg(QLatin1String(column)),
                   column, impairment);
    }
    // The period's impairment (positive) and its reversal (negative).
    QString impairment(bool reversal) const {
        // The sign is tested per balance row, before summing, so impairments and reversals of
        // different assets on one page do not cancel. With 500 on one asset and -200 on another,
        // the two sums are 500 and -200, not a single 300.
        return sum(reversal ? QStringLiteral("CASE WHEN IFNULL(FABal.FDevalue, 0) > 0 THEN 0 ELSE IFNULL(FABal.FDevalue, 0) END")
                            : QStringLiteral("CASE WHEN IFNULL(FABal.FDevalue, 0) > 0 THEN FABal.FDevalue ELSE 0 END"),
                   "FDevalue", true);
    }

private:
    bool m_dept;
    QHash<QString, QString> m_types;
    QString m_devalueRate;
};

// The 19 sums readSums takes, in its order.
QString sumList(const BalanceSums& b) {
    // Position is the only link between these expressions and the fields in readSums, so an
    // insertion or a swap must be made in both places. The impairment columns pass true to be
    // weighted by the impairment share.
    const QStringList items = {
        b.opening("FOrgVal"),        b.column("FDebitOrg"),      b.column("FCreditOrg"),
        b.column("FYtdDebitOrg"),    b.column("FYtdCreditOrg"),  b.opening("FAccumDepr"),
        b.column("FDebitDepr"),      b.column("FCreditDepr"),    b.column("FYtdDebitDepr"),
        b.column("FYtdCreditDepr"),  b.column("FDepr"),          b.column("FYtdDepr"),
        b.opening("FAccumDevalue", true), b.column("FDebitDevalue", true), b.column("FCreditDevalue", true),
        b.column("FYtdDebitDevalue", true), b.column("FYtdCreditDevalue", true), b.impairment(false),
        b.impairment(true)};
    return items.join(QStringLiteral(", ")) + QLatin1Char(' ');
}

// The movements of a page key in one period of the year, in the balance
// tables' words (debits of depreciation and impairment are increases).
struct Movements {
    // Kept so that the second pass can leave out periods from the page's first listed one onwards,
    // which its own lines already count.
    int period = 0;
    Money debitOrg, creditOrg, debitDepr, creditDepr, depr, debitDev, creditDev, dev1, dev2;
};

// `first` is the result column of the first sum; the caller passes 2 because the page key and the
// period come before it.
void readSums(Query& q, int first, BalanceRow& b) {
    Money* fields[] = {&b.begOrg,       &b.debitOrg, &b.creditOrg, &b.ytdDebitOrg, &b.ytdCreditOrg, &b.begDepr,
                       &b.debitDepr,    &b.creditDepr, &b.ytdDebitDepr, &b.ytdCreditDepr, &b.depr,  &b.ytdDepr,
                       &b.begDev,       &b.debitDev, &b.creditDev, &b.ytdDebitDev, &b.ytdCreditDev, &b.dev1, &b.dev2};
    for (int i = 0; i < 19; ++i)
        *fields[i] = q.getMoney(first + i);
}

// A set that starts in a later period of its year keeps the year's earlier
// movements of each asset in one period-1 row written at enabling, with no
// category and no department split: those rows belong to the category and
// the departments of the asset's row of the first period of use
// (`firstPeriod`, 1 in any later year).

// The column a page key is read from: categories, departments or assets
// (k 1, 2, 3; the all-assets view has one page).
QString pageKeyColumn(int k, int firstPeriod) {
    // The single arg() call fills each %1 with the same period. With a first period of 5, an
    // asset's period-4 row takes the category of its own period-5 row, so its movements land on
    // the page where the asset is later listed.
    if (k == 1 && firstPeriod > 1)
        return QStringLiteral("(CASE WHEN FABal.FPeriod < %1 THEN (SELECT S.FGroupID FROM FABal S WHERE S.FPeriod = %1 "
                              "AND S.FAssetID = FABal.FAssetID) ELSE FABal.FGroupID END)")
            .arg(firstPeriod);
    return k == 1 ? QStringLiteral("FABal.FGroupID")
           : k == 2 ? QStringLiteral("FABalDept.FDeptID")
                    : QStringLiteral("FABal.FAssetID");
}

// The balance rows a page key sums: department pages by the departments'
// shares.
QString pageFrom(int k, int firstPeriod) {
    if (k != 2)
        return QStringLiteral(" FROM FABal");
    // Maps the early rows to the first period of use for the join, since only there do they find
    // department shares. The join gives one row per asset and department, and BalanceSums weights
    // each by that department's share; an asset with no matching share row drops out of the
    // department view.
    const QString period = firstPeriod > 1 ? QStringLiteral("(CASE WHEN FABal.FPeriod < %1 THEN %1 ELSE FABal.FPeriod END)")
                                                 .arg(firstPeriod)
                                           : QStringLiteral("FABal.FPeriod");
    return QStringLiteral(" FROM FABal INNER JOIN FABalDept ON (FABalDept.FPeriod = %1 AND "
                          "FABal.FAssetID = FABalDept.FAssetID)")
        .arg(period);
}

// The asset-code condition of the single-asset view.
QString codeCondition(const FAReportOptions& o, std::vector<Value>& params, const QString& column) {
    const QString a = o.startAsset.trimmed(), b = o.endAsset.trimmed();
    if (!a.isEmpty() && (b.isEmpty() || a.compare(b, Qt::CaseInsensitive) == 0)) {
        params.push_back(a);
        return QStringLiteral(" AND %1 = ? ").arg(column);
    }
    QString s;
    if (!a.isEmpty()) {
        s += QStringLiteral(" AND %1 >= ? ").arg(column);
        params.push_back(a);
    }
    if (!b.isEmpty()) {
        s += QStringLiteral(" AND %1 <= ? ").arg(column);
        params.push_back(b);
    }
    return s;
}

// The separator keeps key and period apart: without it key "1" in period 12 and key "11" in period
// 2 would both give "112". Upper case makes the lookup ignore case, as the page grouping does.
QString docKey(const QString& key, int period) {
    return key.toUpper() + QLatin1Char('\x1f') + QString::number(period);
}

// Fifteen significant digits hide binary rounding noise, so a computed 0.1 + 0.2 prints as 0.3.
QString plainNumber(double v) {
    return QString::number(v, 'g', 15);
}

// Runs `step` until it succeeds or the conflict handler returns something other than 1. The step
// starts again from its beginning each time, so it must be repeatable: it has to open its own
// transaction and leave the in-memory lines unchanged.
template <typename Step>
bool retry(Step step) {
    for (;;) {
        if (step())
            return true;
        if (common::HandleDbConflictError() != 1)
            return false;
    }
}

// An unset amount is stored as NULL and a zero amount as 0, so the reader can tell a blank cell
// from a real zero.
Value opt(const std::optional<Money>& m) {
    return m ? Value(m->raw()) : Value::null();
}

}  // namespace

SubLedgerResult BuildAssetSubLedger(Db& db, Db& scratch, std::int32_t key, bool withDepr,
                                    const FAReportOptions& o) {
    SubLedgerResult result;
    // Scopes 0, 1 and 2 are all assets, categories and departments; any other value falls to 3,
    // one page per asset.
    const int k = o.scope >= 0 && o.scope <= 2 ? o.scope : 3;
    result.kind = k;
    const int year = int(db::GetPrefOfDatabase(db, 5).toInt());
    const bool monthly = db::GetPrefOfDatabase(db, 7).toInt() == -1;
    const int startPeriod = int(db::GetPrefOfDatabase(db, 4).toInt());
    // Only the set's starting year can have a first period later than 1. A set started in period 5
    // of 2024 gives 5 while the current year is 2024, and 1 in 2025.
    const int firstPeriod = int(db::GetPrefOfDatabase(db, 3).toInt()) == year && startPeriod > 1 ? startPeriod : 1;
    // A range that reaches into the set's first period of use starts there:
    // the earlier periods have no documents or vouchers, only the movements
    // the year totals take from before the range.
    const int e = qMax(o.startPeriod, o.endPeriod);
    // The limits may come in either order. With a first period of 5, a request for 3 to 8 becomes
    // 5 to 8, while 2 to 4 ends before the first period and stays as asked.
    const int s = e >= firstPeriod ? qMax(qMin(o.startPeriod, o.endPeriod), firstPeriod) : qMin(o.startPeriod, o.endPeriod);

    // Balance rows, one per page key and period.
    std::vector<Value> params{s, e};
    const BalanceSums sums(db, k == 2);
    const QString keyColumn = pageKeyColumn(k, firstPeriod);
    QString sql = QStringLiteral("SELECT %1, FABal.FPeriod, ").arg(k == 0 ? QStringLiteral("'All'") : keyColumn) +
                  sumList(sums) + pageFrom(k, firstPeriod) + QStringLiteral(" WHERE FABal.FPeriod BETWEEN ? AND ? ");
    // Added after the BETWEEN clause because the codes are pushed to `params` behind s and e, and
    // the placeholders are bound by position.
    if (k == 3)
        sql += codeCondition(o, params, keyColumn);
    // The page loop below relies on this order: rows of one key must be adjacent and their periods
    // ascending, or a key would be split over several pages and the running balances would be out
    // of sequence.
    sql += k == 0 ? QStringLiteral("GROUP BY FABal.FPeriod ORDER BY FABal.FPeriod")
                  : QStringLiteral("GROUP BY %1, FABal.FPeriod ORDER BY %1, FABal.FPeriod").arg(keyColumn);
    std::vector<BalanceRow> balances;
    {
        auto q = db.prepare(sql);
        if (!q) {
            result.error = q.error().text;
            return result;
        }
        q->bindAll(params);
        for (;;) {
            // next() has three outcomes here: an error, false at the end of the rows, and true for
            // a row. The error is tested apart from the end so that a broken read is not taken for
            // a complete, shorter report.
            auto more = q->next();
            if (!more) {
                result.error = more.error().text;
                return result;
            }
            if (!*more)
                break;
            BalanceRow b;
            b.key = k == 1 ? CategoryPageKey(int(q->getInt(0))) : q->getText(0);
            b.period = int(q->getInt(1));
            readSums(*q, 2, b);
            // With these cleared, the first pass makes no depreciation or impairment voucher
            // lines, and a later period in which nothing else happened is not listed. The opening
            // balances keep their values.
            if (!withDepr)
                b.depr = b.dev1 = b.dev2 = Money();
            balances.push_back(std::move(b));
        }
    }

    // The change documents, by page key and period, in type and number order.
    const bool hasDate = db.columnExists(QStringLiteral("FAVch"), QStringLiteral("FDate"));
    const bool hasAlter = db.columnExists(QStringLiteral("FAVch"), QStringLiteral("FAlterID"));
    const bool hasDevalue = db.columnExists(QStringLiteral("FAVch"), QStringLiteral("FAccumDevalue"));
    std::map<QString, std::vector<Document>> documents;
    {
        std::vector<Value> dp{s, e};
        QString cols = QStringLiteral("FAVch.FAssetID, FAVch.FPeriod, FAVch.FType, FAVch.FTypeNum, FAVch.FGroup, "
                                      "FAVch.FNum, %1, %2, FAVch.FOrgVal, FAVch.FAccumDepr, %3")
                           .arg(hasDate ? QStringLiteral("FAVch.FDate") : QStringLiteral("NULL"),
                                hasAlter ? QStringLiteral("FAVch.FAlterID") : QStringLiteral("-1"),
                                hasDevalue ? QStringLiteral("FAVch.FAccumDevalue") : QStringLiteral("0"));
        QString from;
        if (k == 1) {
            // Page columns are appended from position 11 on: the category, or the department
            // followed by its two rates.
            cols += QStringLiteral(", FABal.FGroupID");
            from = QStringLiteral(" FROM FABal INNER JOIN FAVch ON FABal.FAssetID = FAVch.FAssetID AND "
                                  "FABal.FPeriod = FAVch.FPeriod ");
        } else if (k == 2) {
            cols += db.columnExists(QStringLiteral("FABalDept"), QStringLiteral("FDevalueRate"))
                        ? QStringLiteral(", FABalDept.FDeptID, FABalDept.FRate, "
                                         "IFNULL(FABalDept.FDevalueRate, FABalDept.FRate)")
                        : QStringLiteral(", FABalDept.FDeptID, FABalDept.FRate, FABalDept.FRate");
            from = QStringLiteral(" FROM FAVch INNER JOIN FABalDept ON FAVch.FPeriod = FABalDept.FPeriod AND "
                                  "FAVch.FAssetID = FABalDept.FAssetID ");
        } else {
            from = QStringLiteral(" FROM FAVch ");
        }
        QString where = QStringLiteral("WHERE FAVch.FPeriod BETWEEN ? AND ? ");
        if (k == 3)
            where += codeCondition(o, dp, QStringLiteral("FAVch.FAssetID"));
        // A NULL FPosted counts as not posted, so such documents appear only when unposted ones
        // are asked for.
        if (!o.unposted)
            where += QStringLiteral("AND IFNULL(FAVch.FPosted, 0) <> 0 ");
        auto q = db.prepare(QStringLiteral("SELECT ") + cols + from + where +
                            QStringLiteral("ORDER BY FAVch.FPeriod, FAVch.FType, FAVch.FTypeNum, FAVch.FAssetID"));
        if (!q) {
            result.error = q.error().text;
            return result;
        }
        q->bindAll(dp);
        while (true) {
            auto more = q->next();
            if (!more) {
                result.error = more.error().text;
                return result;
            }
            if (!*more)
                break;
            Document d;
            ReadColumns(*q, 0, d.assetId, d.period, d.type, d.typeNum, d.group, d.num, d.date);
            d.alterId = q->isNull(7) ? -1 : int(q->getInt(7));
            ReadColumns(*q, 8, d.orgVal, d.accumDepr, d.accumDevalue);
            // Must equal the 'All' literal selected as the key of the balance rows, or the
            // all-assets page would find no documents.
            QString page = QStringLiteral("All");
            if (k == 1) {
                page = CategoryPageKey(int(q->getInt(11)));
            } else if (k == 2) {
                page = q->getText(11);
                // Shares are rounded to whole percents, halves away from zero: 33.4 becomes 33 and
                // 33.5 becomes 34.
                d.rate = std::round(q->getDouble(12));
                d.devalueRate = std::round(q->getDouble(13));
            } else if (k == 3) {
                page = d.assetId;
            }
            // Appending keeps the query's order within the period. The first pass reaches these
            // lists only through a balance row, so a document whose key and period have no balance
            // row is not listed.
            documents[docKey(page, d.period)].push_back(std::move(d));
        }
    }

    // Lookups.
    std::map<std::pair<int, QString>, std::optional<SubLedgerLine>> vouchers;
    // Returns the first entry of the lowest-numbered voucher a module has in a period, as a source
    // of number, date and description; amounts are set by the caller. Misses are cached as empty
    // too, so a period without such a voucher is looked up once and not again for each page.
    auto voucherOf = [&](int period, const QString& module) -> std::optional<SubLedgerLine> {
        auto it = vouchers.find({period, module});
        if (it != vouchers.end())
            return it->second;
        std::optional<SubLedgerLine> v;
        auto q = db.prepare(QStringLiteral("SELECT FGroup, FNum, FDate, FExp FROM GLVch WHERE FPeriod = ? AND "
                                           "FModule = ? ORDER BY FGroup, FNum, FEntryID LIMIT 1"));
        if (q) {
            q->bindAll({period, module});
            if (q->next().valueOr(false)) {
                SubLedgerLine l;
                l.group = q->getText(0);
                l.num = int(q->getInt(1));
                l.date = q->getDate(2);
                l.exp = q->getText(3).trimmed().isEmpty() ? QString() : q->getText(3);
                v = l;
            }
        }
        vouchers[{period, module}] = v;
        return v;
    };
    // Loaded whole in advance. If the query fails the map stays empty and document lines fall back
    // to the description of their voucher entry.
    std::map<int, QString> alterExp;
    {
        auto q = db.prepare(QStringLiteral("SELECT FAlterID, FExp FROM FAAlter"));
        if (q)
            while (q->next().valueOr(false))
                alterExp[int(q->getInt(0))] = q->getText(1);
    }
    // Prepared once and reused for each document, which is why entryOf must reset it before
    // binding new values.
    auto entryQuery = db.prepare(QStringLiteral(
        "SELECT FExp, FDate FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? ORDER BY FEntryID LIMIT 1"));
    // A document's voucher entry, once per document (the department view
    // lists a document once per department).
    struct Entry {
        bool found = false;
        QString exp;
        QDate date;
    };
    std::map<std::tuple<int, QString, int>, Entry> entries;
    // The returned reference stays valid while further entries are added, because std::map does
    // not move its elements. A voucher that is not found is stored as well, with `found` false, so
    // it is not queried again.
    auto entryOf = [&](int period, const QString& group, int num) -> const Entry& {
        auto key = std::make_tuple(period, group.toUpper(), num);
        auto it = entries.find(key);
        if (it != entries.end())
            return it->second;
        Entry e;
        if (entryQuery) {
            entryQuery->reset();
            entryQuery->bindAll({period, group, num});
            if (entryQuery->next().valueOr(false)) {
                e.found = true;
                e.exp = entryQuery->getText(0);
                e.date = entryQuery->getDate(1);
            }
        }
        return entries.emplace(key, e).first->second;
    };
    // The documents' currency lines of the range, read once.
    struct ForLine {
        QString cy;
        double rate = 0;
        Money amount;
    };
    // Keyed by period, document type, type number and upper-case asset id. A document in several
    // currencies has several lines, kept in currency order.
    std::map<std::tuple<int, int, int, QString>, std::vector<ForLine>> forLines;
    {
        auto q = db.prepare(QStringLiteral("SELECT FPeriod, FType, FTypeNum, FAssetID, FCyID, FExchRate, FOrgValFor FROM "
                                           "FAVchFor WHERE FPeriod BETWEEN ? AND ? ORDER BY FPeriod, FType, FTypeNum, "
                                           "FAssetID, FCyID"));
        if (q) {
            q->bindAll({s, e});
            while (q->next().valueOr(false))
                forLines[std::make_tuple(int(q->getInt(0)), int(q->getInt(1)), int(q->getInt(2)), q->getText(3).toUpper())]
                    .push_back({q->getText(4), q->getDouble(5), q->getMoney(6)});
        }
    }

    std::vector<SubLedgerLine> lines;
    // Counts balance rows, the unit the progress range was set in. Each row adds one, whether it
    // is skipped or listed; a new `continue` in the loop must do the same or the bar will stop
    // short.
    int rowsDone = 0;
    common::BeginProgress(u("生成明细账："), 0, int(balances.size()));
    std::size_t i = 0;
    while (i < balances.size()) {
        const QString pageKey = balances[i].key;
        // Finds the end of the run of rows with this key, so that i to j - 1 is one page.
        std::size_t j = i;
        while (j < balances.size() && balances[j].key.compare(pageKey, Qt::CaseInsensitive) == 0)
            ++j;
        bool opened = false;
        // The page starts at the next line to be added; its length is known only after its periods
        // are laid out.
        FAReportPage page{pageKey, int(lines.size()), 0};
        for (std::size_t r = i; r < j; ++r) {
            const BalanceRow& b = balances[r];
            const int p = b.period;
            auto dit = documents.find(docKey(pageKey, p));
            const bool docs = dit != documents.end() && !dit->second.empty();
            if (!opened) {
                // Passes over the leading periods that meet this test. An asset that comes in with
                // a document in period 6 of a 1 to 12 range thus opens with period 6, and its
                // opening line carries that period and date. After opening, the shorter test below
                // applies, since a standing balance alone is no reason to list a period.
                if (b.begOrg.isZero() && b.begDepr.isZero() && b.depr.isZero() && b.dev1.isZero() && !docs) {
                    common::SetProgress(++rowsDone);
                    continue;
                }
                opened = true;
                SubLedgerLine l;
                l.navId = pageKey;
                l.period = p;
                l.date = db::PeriodDate(db, year, p, 1);
                l.exp = u(p == 1 ? kOpeningYearText : kOpeningPeriodText);
                l.balOrg = b.begOrg;
                l.balDepr = b.begDepr;
                l.balDevalue = b.begDev;
                // The opening line has balances but leaves its debit and credit amounts unset, so
                // they show as blank cells.
                lines.push_back(l);
            } else if (b.depr.isZero() && b.dev1.isZero() && b.dev2.isZero() && !docs) {
                // A period with an impairment (or its reversal) is listed:
                // its voucher line carries the impairment balance on.
                common::SetProgress(++rowsDone);
                continue;
            }
            if (docs) {
                for (const Document& d : dit->second) {
                    // Documents without a voucher number get no line, yet they still count in
                    // `docs`, so a period that has nothing else is listed with its totals.
                    if (d.num <= 0)
                        continue;
                    SubLedgerLine l;
                    l.navId = pageKey;
                    l.assetId = d.assetId;
                    l.period = p;
                    l.group = d.group;
                    l.num = d.num;
                    l.type = d.type;
                    l.typeNum = d.typeNum;
                    l.date = d.date;
                    // The alteration's own description is preferred and the voucher entry's text
                    // used when that is missing or blank. The entry also supplies the date if the
                    // document has none. When the voucher is not found, the line keeps an empty
                    // description.
                    if (const Entry& entry = entryOf(p, d.group, d.num); entry.found) {
                        auto a = alterExp.find(d.alterId);
                        l.exp = a != alterExp.end() && !a->second.trimmed().isEmpty() ? a->second : entry.exp;
                        if (!l.date.isValid())
                            l.date = entry.date;
                    }
                    {
                        QStringList codes, rates, amounts;
                        auto fl = forLines.find(std::make_tuple(d.period, d.type, d.typeNum, d.assetId.toUpper()));
                        if (fl != forLines.end()) {
                            for (const ForLine& f : fl->second) {
                                codes << f.cy;
                                rates << plainNumber(f.rate);
                                Money a = f.amount;
                                // The foreign amount is shared like the original value; the
                                // exchange rate is not, as it does not depend on the share.
                                if (k == 2)
                                    a = a.scaled(d.rate / 100.0, Rounding::HalfAwayFromZero);
                                amounts << VbFormat(a, QStringLiteral("Standard"));
                            }
                        }
                        auto blankZero = [](const QString& t) {
                            if (t.trimmed().isEmpty())
                                return QString();
                            if (!t.contains(QLatin1Char('/'))) {
                                QString n = t;
                                n.remove(QLatin1Char(','));
                                if (n.toDouble() == 0)
                                    return QString();
                            }
                            return t;
                        };
                        l.cyId = codes.join(QStringLiteral(" / ")).left(30);
                        l.fcyAmt = blankZero(amounts.join(QStringLiteral(" / ")).left(80));
                        l.rate = blankZero(rates.join(QStringLiteral(" / ")).left(60));
                        if (codes.isEmpty())
                            l.cyId.clear();
                    }
                    // A department page shows its share of each change.
                    Money v = d.orgVal, dp = d.accumDepr, dv = d.accumDevalue;
                    if (k == 2) {
                        v = v.scaled(d.rate / 100.0, Rounding::HalfAwayFromZero);
                        dp = dp.scaled(d.rate / 100.0, Rounding::HalfAwayFromZero);
                        dv = dv.scaled(d.devalueRate / 100.0, Rounding::HalfAwayFromZero);
                    }
                    // A document holds signed changes. An increase of original value is a debit,
                    // while an increase of depreciation or impairment is a credit, as those reduce
                    // the asset's worth. An original value of -800 therefore gives a credit of
                    // 800, and a depreciation of -300 gives a debit of 300.
                    l.debitOrg = v.isNegative() ? Money() : v;
                    l.creditOrg = v.isNegative() ? -v : Money();
                    l.debitDepr = dp.isNegative() ? -dp : Money();
                    l.creditDepr = dp.isNegative() ? Money() : dp;
                    l.debitDevalue = dv.isNegative() ? -dv : Money();
                    l.creditDevalue = dv.isNegative() ? Money() : dv;
                    lines.push_back(l);
                }
            }
            // Starts a line from a voucher's number, date and text with zero amounts, for the
            // caller to fill one side. The type number is set to 0 because the second pass takes
            // -1 as the mark of a total line and would not add this line to the running balance.
            auto voucherLine = [&](const SubLedgerLine& v) {
                SubLedgerLine l = v;
                l.navId = pageKey;
                l.period = p;
                l.type = 255;
                l.typeNum = 0;
                l.debitOrg = l.creditOrg = l.debitDepr = l.creditDepr = l.debitDevalue = l.creditDevalue = Money();
                return l;
            };
            // Impairment and reversal share one line, credit and debit. The amounts reach the
            // running balance only through this line, and it is added only if the period has a
            // voucher of this module.
            if (!b.dev1.isZero() || !b.dev2.isZero()) {
                if (auto v = voucherOf(p, QStringLiteral("DV"))) {
                    SubLedgerLine l = voucherLine(*v);
                    l.debitDevalue = b.dev2.isNegative() ? -b.dev2 : Money();
                    l.creditDevalue = b.dev1.isNegative() ? Money() : b.dev1;
                    lines.push_back(l);
                }
            }
            if (!b.depr.isZero()) {
                if (auto v = voucherOf(p, QStringLiteral("FD"))) {
                    SubLedgerLine l = voucherLine(*v);
                    l.creditDepr = b.depr;
                    lines.push_back(l);
                }
            }
            SubLedgerLine t;
            t.navId = pageKey;
            t.period = p;
            t.date = db::PeriodDate(db, year, p, 2);
            t.exp = u(kPeriodTotalText);
            if (!monthly)
                t.exp += QStringLiteral(" (") + QString::number(p) + QLatin1Char(')');
            // The balance figures of a department page are its shares already.
            t.debitOrg = b.debitOrg;
            t.creditOrg = b.creditOrg;
            // The sides are swapped because the balance table debits an increase of depreciation,
            // while the report credits it. The period's own depreciation is kept apart in the
            // table and added here: an increase of 50 with depreciation of 100 gives a credit of
            // 150.
            t.debitDepr = b.creditDepr;
            t.creditDepr = b.debitDepr + b.depr;
            t.debitDevalue = b.creditDev + (b.dev2.isNegative() ? -b.dev2 : Money());
            t.creditDevalue = b.debitDev + (b.dev1.isNegative() ? Money() : b.dev1);
            lines.push_back(t);
            // Copies the period total for its page, period and date. The amounts set here are
            // provisional, since the second pass replaces them with sums carried from the start of
            // the year.
            SubLedgerLine y = t;
            y.exp = u(kYearTotalText);
            y.debitOrg = b.ytdDebitOrg;
            y.creditOrg = b.ytdCreditOrg;
            y.debitDepr = y.creditDepr = y.debitDevalue = y.creditDevalue = Money();
            lines.push_back(y);
            common::SetProgress(++rowsDone);
        }
        // A key whose periods were all skipped added no lines and gets no page.
        if (opened) {
            page.length = int(lines.size()) - page.start;
            result.pages.push_back(page);
        }
        i = j;
    }
    common::EndProgress();

    // The movements of the year's periods before the range's last one, by
    // page key: the year totals start from those before a page's first
    // listed period.  All assets take theirs from the ledger accounts.
    std::map<QString, std::vector<Movements>> earlier;
    // A page's first listed period is at most e, so only periods below e can come before it. For a
    // range of 4 to 6, periods 1 to 5 are read: a page first listed in 4 uses 1 to 3, and one
    // first listed in 5 uses 1 to 4.
    if (k != 0 && e > 1) {
        std::vector<Value> mp{e};
        QString msql = QStringLiteral("SELECT %1, FABal.FPeriod, ").arg(keyColumn) +
                       QStringList{sums.column("FDebitOrg"), sums.column("FCreditOrg"), sums.column("FDebitDepr"),
                                   sums.column("FCreditDepr"), sums.column("FDepr"),
                                   sums.column("FDebitDevalue", true), sums.column("FCreditDevalue", true),
                                   sums.impairment(false), sums.impairment(true)}
                           .join(QStringLiteral(", "));
        msql += pageFrom(k, firstPeriod);
        msql += QStringLiteral(" WHERE FABal.FPeriod >= 1 AND FABal.FPeriod < ? ");
        if (k == 3)
            msql += codeCondition(o, mp, keyColumn);
        msql += QStringLiteral("GROUP BY %1, FABal.FPeriod").arg(keyColumn);
        auto q = db.prepare(msql);
        if (!q) {
            result.error = q.error().text;
            return result;
        }
        q->bindAll(mp);
        for (;;) {
            auto more = q->next();
            if (!more) {
                result.error = more.error().text;
                return result;
            }
            if (!*more)
                break;
            Movements mv;
            mv.period = int(q->getInt(1));
            Money* fields[] = {&mv.debitOrg, &mv.creditOrg, &mv.debitDepr, &mv.creditDepr, &mv.depr,
                               &mv.debitDev, &mv.creditDev, &mv.dev1,      &mv.dev2};
            // Filled by position, so the field list above must match the order of the nine sums in
            // the SELECT.
            for (int c = 0; c < 9; ++c)
                *fields[c] = q->getMoney(2 + c);
            const QString page = k == 1 ? CategoryPageKey(int(q->getInt(0))) : q->getText(0);
            earlier[page.toUpper()].push_back(mv);
        }
    }

    // Second pass: running balances and totals per page.
    for (const FAReportPage& page : result.pages) {
        if (page.length <= 0)
            continue;
        SubLedgerLine& first = lines[std::size_t(page.start)];
        // The opening line supplies the starting balances, unless the all-assets view finds ledger
        // figures to replace them.
        Money runOrg = first.balOrg, runDepr = first.balDepr, runDev = first.balDevalue;
        Money pDO, pCO, pDD, pCD, pDV, pCV;  // period sums
        Money yDO, yCO, yDD, yCD, yDV, yCV;  // year sums
        // From here to the end of the loop this name means the page's first listed period and
        // hides the set's first period of use declared at the top.
        const int firstPeriod = first.period;
        if (k == 0) {
            // Takes the opening balance and the earlier year totals from the ledger account named
            // in a preference. If the account is blank, the query fails or no row exists, `run`
            // keeps the balance-table figure and the year sums stay zero. `credit` reverses the
            // sign, because the report carries depreciation and impairment as positive balances.
            auto gl = [&](int index, Money& run, Money& yDebit, Money& yCredit, bool credit) {
                const QString acct = db::GetPrefOfDatabase(db, index).toText().trimmed();
                if (acct.isEmpty())
                    return;
                auto q = db.prepare(QStringLiteral("SELECT FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit FROM GLBal "
                                                   "WHERE FPeriod = ? AND FAcctID = ? AND FClsID = 0 AND FObjID = '*' "
                                                   "AND FCyID = '*' AND FBase = 0"));
                if (!q)
                    return;
                q->bindAll({firstPeriod, acct});
                if (!q->next().valueOr(false))
                    return;
                run = credit ? -q->getMoney(0) : q->getMoney(0);
                // The year-to-date figure includes the current period, whose lines will be added
                // again below, so that period is taken off: 900 to date less 200 this period
                // leaves 700 before it.
                yDebit = q->getMoney(3) - q->getMoney(1);
                yCredit = q->getMoney(4) - q->getMoney(2);
            };
            gl(22, runOrg, yDO, yCO, false);
            gl(23, runDepr, yDD, yCD, true);
            gl(73, runDev, yDV, yCV, true);
        } else {
            // The year's movements before the first listed period: the
            // movements of the page key's balance rows of those periods.
            auto it = earlier.find(page.key.toUpper());
            if (it != earlier.end()) {
                for (const Movements& mv : it->second) {
                    // This period and later ones are counted from the page's own lines; adding
                    // them here would double them in the year totals.
                    if (mv.period >= firstPeriod)
                        continue;
                    yDO += mv.debitOrg;
                    yCO += mv.creditOrg;
                    // Debit and credit cross over here for the same reason as in the period
                    // totals: the table's debit is an increase, which the report credits.
                    yCD += mv.debitDepr;
                    yDD += mv.creditDepr;
                    yCV += mv.debitDev;
                    yDV += mv.creditDev;
                    // These rows were read with depreciation and impairment included, unlike the
                    // balance rows, where they were cleared, so the option is applied here. dev2
                    // is zero or negative, and subtracting it adds its size: -200 raises the debit
                    // by 200.
                    if (withDepr) {
                        yCD += mv.depr;
                        yCV += mv.dev1;
                        yDV -= mv.dev2;
                    }
                }
            }
        }
        first.balOrg = runOrg;
        first.balDepr = runDepr;
        first.balDevalue = runDev;
        // Starts after the opening line, which has balances but no movement of its own.
        for (int r = page.start + 1; r < page.start + page.length; ++r) {
            SubLedgerLine& l = lines[std::size_t(r)];
            // Total lines show the balances reached so far and must not move them, hence the
            // `continue` before the additions below.
            if (l.typeNum == -1) {
                l.balOrg = runOrg;
                l.balDepr = runDepr;
                l.balDevalue = runDev;
                if (l.exp == u(kPeriodTotalText)) {
                    l.debitOrg = pDO, l.creditOrg = pCO, l.debitDepr = pDD, l.creditDepr = pCD;
                    l.debitDevalue = pDV, l.creditDevalue = pCV;
                    pDO = pCO = pDD = pCD = pDV = pCV = Money();
                } else if (l.exp == u(kYearTotalText)) {
                    // The year sums are not cleared, so each year total covers the year up to and
                    // including its own period.
                    l.debitDepr = yDD, l.creditDepr = yCD, l.debitDevalue = yDV, l.creditDevalue = yCV;
                    l.debitOrg = yDO, l.creditOrg = yCO;
                }
                continue;
            }
            const Money dO = l.debitOrg.value_or(Money()), cO = l.creditOrg.value_or(Money());
            const Money dD = l.debitDepr.value_or(Money()), cD = l.creditDepr.value_or(Money());
            const Money dV = l.debitDevalue.value_or(Money()), cV = l.creditDevalue.value_or(Money());
            // Original value grows with debits, depreciation and impairment with credits. With
            // depreciation at 3,000, a debit of 300 and a credit of 100 leave 2,800.
            runOrg = runOrg + dO - cO;
            runDepr = runDepr - dD + cD;
            runDev = runDev - dV + cV;
            l.balOrg = runOrg, l.balDepr = runDepr, l.balDevalue = runDev;
            pDO += dO, pCO += cO, pDD += dD, pCD += cD, pDV += dV, pCV += cV;
            yDO += dO, yCO += cO, yDD += dD, yCD += cD, yDV += dV, yCV += cV;
        }
    }

    // Into the scratch tables.
    const bool written = retry([&] {
        WriteTransaction tx(scratch);
        if (!tx.active())
            return false;
        auto q = scratch.prepare(QStringLiteral(
            "INSERT OR REPLACE INTO FASubLdg (FUID, FRID, FNavID, FAssetID, FPeriod, fDate, FGroup, FNum, fType, "
            "FTypeNum, FExp, FCyID, FExchrate, FFcyAmt, FDebitOrg, FCreditOrg, FBalOrg, FDebitDepr, FCreditDepr, "
            "FBalDepr, FDebitDevalue, FCreditDevalue, FBalDeValue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        if (!q)
            return false;
        for (std::size_t r = 0; r < lines.size(); ++r) {
            const SubLedgerLine& l = lines[r];
            q->reset();
            // The row id is the line's index, counted from 0 across all pages. FStart in the
            // navigation table uses the same numbering, so a page holds the ids from FStart to
            // FStart + FLen - 1.
            q->bindAll({key, int(r), l.navId, l.assetId.isEmpty() ? Value::null() : Value(l.assetId), l.period,
                        l.date.isValid() ? Value(l.date) : Value::null(), l.group.isEmpty() ? Value::null() : Value(l.group),
                        l.num ? Value(*l.num) : Value::null(), l.type ? Value(*l.type) : Value::null(), l.typeNum,
                        l.exp, l.cyId.isEmpty() ? Value::null() : Value(l.cyId), l.rate, l.fcyAmt, opt(l.debitOrg),
                        opt(l.creditOrg), l.balOrg.raw(), opt(l.debitDepr), opt(l.creditDepr), l.balDepr.raw(),
                        opt(l.debitDevalue), opt(l.creditDevalue), l.balDevalue.raw()});
            if (!q->exec())
                return false;
        }
        auto nav = scratch.prepare(
            QStringLiteral("INSERT OR REPLACE INTO FASLNav (FUID, FNavID, FStart, FLen) VALUES (?, ?, ?, ?)"));
        if (!nav)
            return false;
        for (const FAReportPage& p : result.pages) {
            nav->reset();
            nav->bindAll({key, p.key, p.start, p.length});
            if (!nav->exec())
                return false;
        }
        return tx.commit().ok();
    });
    // The pages are dropped so that the result does not point to rows that were never stored.
    if (!written) {
        result.pages.clear();
        result.error = u("明细账的工作行无法写入。");
        return result;
    }
    result.lines = int(lines.size());
    return result;
}

// `key` must be the one the ledger was built with, as it selects the rows in the scratch table.
// The base currency is read from the session once, so a later change there does not affect an
// existing reader.
SubLedgerReader::SubLedgerReader(Db& db, Db& scratch, std::int32_t key) : m_db(db), m_scratch(scratch), m_key(key) {
    m_base = common::CurrentSession.baseCurrency;
}

SubLedgerReader::~SubLedgerReader() = default;

// Runs one query per call. An empty result means that the row id does not exist under this key or
// that the query failed; the two are not told apart.
std::optional<SubLedgerLine> SubLedgerReader::line(int rid) {
    auto q = m_scratch.prepare(QStringLiteral(
        "SELECT FNavID, FAssetID, FPeriod, fDate, FGroup, FNum, fType, FTypeNum, FExp, FCyID, FExchrate, FFcyAmt, "
        "FDebitOrg, FCreditOrg, FBalOrg, FDebitDepr, FCreditDepr, FBalDepr, FDebitDevalue, FCreditDevalue, FBalDeValue "
        "FROM FASubLdg WHERE FUID = ? AND FRID = ?"));
    if (!q)
        return std::nullopt;
    q->bindAll({m_key, rid});
    if (!q->next().valueOr(false))
        return std::nullopt;
    SubLedgerLine l;
    ReadColumns(*q, 0, l.navId, l.assetId, l.period, l.date, l.group);
    // NULL leaves the optional unset, which rowText shows as a blank cell; a stored 0 stays a
    // number.
    if (!q->isNull(5))
        l.num = int(q->getInt(5));
    if (!q->isNull(6))
        l.type = int(q->getInt(6));
    ReadColumns(*q, 7, l.typeNum, l.exp, l.cyId, l.rate, l.fcyAmt);
    // The counterpart of opt() in the build: NULL becomes an unset amount and not a zero.
    auto m = [&](int c) { return q->isNull(c) ? std::optional<Money>() : std::optional<Money>(q->getMoney(c)); };
    l.debitOrg = m(12), l.creditOrg = m(13), l.balOrg = q->getMoney(14);
    l.debitDepr = m(15), l.creditDepr = m(16), l.balDepr = q->getMoney(17);
    l.debitDevalue = m(18), l.creditDevalue = m(19), l.balDevalue = q->getMoney(20);
    return l;
}

// Queries the main database, not the scratch one, on each call with an id. Lines without an asset,
// such as totals and vouchers, return before any query.
QString SubLedgerReader::assetName(const QString& id) {
    if (id.isEmpty())
        return QString();
    auto n = m_db.scalar(QStringLiteral("SELECT FAssetName FROM FACard WHERE FAssetID = ?"), {id});
    return n && !n->isEmpty() ? n->toText() : QString();
}

// Produces 23 cells, each ended by '|': five key cells, eight descriptive cells, three groups of
// debit, credit and balance, and the net value. `keep` is passed on to the amount formatting, and
// `total` may be null if the caller does not need to know whether the line is a total.
QString SubLedgerReader::rowText(const SubLedgerLine& l, bool keep, bool printKeysOf4, bool* total) {
    QStringList c;
    const QString num = l.num ? QString::number(*l.num) : QString();
    const QString type = l.type ? QString::number(*l.type) : QString();
    // Either branch must give five cells, or everything after them would shift. This layout leaves
    // the first two blank and puts period, type and type number in cells 3 to 5; the other starts
    // with those three and adds the voucher group and number.
    if (printKeysOf4)
        c << QString() << QString() << QString::number(l.period) << type << QString::number(l.typeNum);
    else
        c << QString::number(l.period) << type << QString::number(l.typeNum) << l.group << num;
    c << (l.date.isValid() ? l.date.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    // A voucher shows as group, hyphen and number; with a blank group the number stands alone, and
    // a total line, which has neither, shows nothing.
    c << (l.group.trimmed().isEmpty() ? num : l.group + QLatin1Char('-') + num);
    c << (l.exp.trimmed().isEmpty() ? QString() : l.exp);
    c << l.assetId << assetName(l.assetId);
    c << GetCyNames(m_db, l.cyId);
    // No rate is shown for a blank currency or when the base currency stands alone. A joined list
    // of codes does not equal the base code, so its rates are kept.
    c << (l.cyId.isEmpty() || l.cyId.compare(m_base, Qt::CaseInsensitive) == 0 ? QString() : l.rate);
    c << l.fcyAmt;
    auto amount = [&](const std::optional<Money>& m) { return m ? AmountCell(*m, keep) : QString(); };
    c << amount(l.debitOrg) << amount(l.creditOrg) << AmountCell(l.balOrg, keep);
    c << amount(l.debitDepr) << amount(l.creditDepr) << AmountCell(l.balDepr, keep);
    c << amount(l.debitDevalue) << amount(l.creditDevalue) << AmountCell(l.balDevalue, keep);
    // Net value is original value less depreciation and impairment: 10,000 - 3,000 - 500 = 6,500.
    c << AmountCell(l.balOrg - l.balDepr - l.balDevalue, keep);
    // Totals are recognised by their text, which is searched and not compared whole, since a
    // period total may have its period number appended.
    if (total)
        *total = l.exp.contains(u("合 计")) || l.exp.contains(u("累 计"));
    return c.join(QLatin1Char('|')) + QLatin1Char('|');
}

// `row` matters only when there are two heading rows; any other count gets the one-line heading.
// In each form 13 cells come before the first amount, as in rowText, so a column added or removed
// there has to be matched in these strings.
QString SubLedgerHeader(int headerRows, int row) {
    if (headerRows != 2)
        return u("|||||日期|凭证字号|摘要|固定资产代码|固定资产名称|币别|汇率|原币金额|借方金额|贷方金额|余额|||||");
    if (row == 1)
        return u("|||||日期$|凭证字号$|摘要$|固定资产代码$|固定资产名称$|币别$|汇率$|原币金额$|原值+|+||累计折旧+|+||"
                 "累计减值准备+|+||净值$|");
    return u("|||||||||||||借方金额|贷方金额|余额|借方金额|贷方金额|余额|借方金额|贷方金额|余额||");
}

}  // namespace qb::assets
