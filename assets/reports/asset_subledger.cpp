#include "assets/reports/asset_subledger.h"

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

struct BalanceRow {
    QString key;
    int period = 0;
    Money begOrg, debitOrg, creditOrg, ytdDebitOrg, ytdCreditOrg;
    Money begDepr, debitDepr, creditDepr, ytdDebitDepr, ytdCreditDepr, depr, ytdDepr;
    Money begDev, debitDev, creditDev, ytdDebitDev, ytdCreditDev, dev1, dev2;
};

struct Document {
    QString assetId;
    int period = 0, type = 0, typeNum = 0;
    QString group;
    int num = 0;
    QDate date;
    int alterId = -1;
    Money orgVal, accumDepr, accumDevalue;
    double rate = 100;  // department share in the department view
};

// Sums of the balance rows; the department view weights the original value.
QString sumList(bool dept) {
    auto w = [dept](const char* col) {
        return dept ? QStringLiteral("CAST(ROUND(SUM(IFNULL(FABal.%1, 0) * FABalDept.FRate / 100.0)) AS INTEGER)")
                          .arg(QLatin1String(col))
                    : QStringLiteral("SUM(IFNULL(FABal.%1, 0))").arg(QLatin1String(col));
    };
    const QString begOrg =
        dept ? QStringLiteral("CAST(ROUND(SUM(CASE WHEN IFNULL(FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FOrgVal, 0) "
                              "* FABalDept.FRate / 100.0 END)) AS INTEGER)")
             : QStringLiteral("SUM(CASE WHEN IFNULL(FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FOrgVal, 0) END)");
    return begOrg + QStringLiteral(", ") + w("FDebitOrg") + QStringLiteral(", ") + w("FCreditOrg") +
           QStringLiteral(", ") + w("FYtdDebitOrg") + QStringLiteral(", ") + w("FYtdCreditOrg") +
           QStringLiteral(
               ", SUM(CASE WHEN IFNULL(FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDepr, 0) END), "
               "SUM(IFNULL(FABal.FDebitDepr, 0)), SUM(IFNULL(FABal.FCreditDepr, 0)), SUM(IFNULL(FABal.FYtdDebitDepr, 0)), "
               "SUM(IFNULL(FABal.FYtdCreditDepr, 0)), SUM(IFNULL(FABal.FDepr, 0)), SUM(IFNULL(FABal.FYtdDepr, 0)), "
               "SUM(CASE WHEN IFNULL(FService, 0) <> 0 THEN 0 ELSE IFNULL(FABal.FAccumDevalue, 0) END), "
               "SUM(IFNULL(FABal.FDebitDevalue, 0)), SUM(IFNULL(FABal.FCreditDevalue, 0)), "
               "SUM(IFNULL(FABal.FYtdDebitDevalue, 0)), SUM(IFNULL(FABal.FYtdCreditDevalue, 0)), "
               "SUM(CASE WHEN IFNULL(FABal.FDevalue, 0) > 0 THEN FABal.FDevalue ELSE 0 END), "
               "SUM(CASE WHEN IFNULL(FABal.FDevalue, 0) > 0 THEN 0 ELSE IFNULL(FABal.FDevalue, 0) END) ");
}

void readSums(Query& q, int first, BalanceRow& b) {
    Money* fields[] = {&b.begOrg,       &b.debitOrg, &b.creditOrg, &b.ytdDebitOrg, &b.ytdCreditOrg, &b.begDepr,
                       &b.debitDepr,    &b.creditDepr, &b.ytdDebitDepr, &b.ytdCreditDepr, &b.depr,  &b.ytdDepr,
                       &b.begDev,       &b.debitDev, &b.creditDev, &b.ytdDebitDev, &b.ytdCreditDev, &b.dev1, &b.dev2};
    for (int i = 0; i < 19; ++i)
        *fields[i] = q.getMoney(first + i);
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

QString docKey(const QString& key, int period) {
    return key.toUpper() + QLatin1Char('\x1f') + QString::number(period);
}

QString plainNumber(double v) {
    return QString::number(v, 'g', 15);
}

template <typename Step>
bool retry(Step step) {
    for (;;) {
        if (step())
            return true;
        if (common::HandleDbConflictError() != 1)
            return false;
    }
}

Value opt(const std::optional<Money>& m) {
    return m ? Value(m->raw()) : Value::null();
}

}  // namespace

SubLedgerResult BuildAssetSubLedger(Db& db, Db& scratch, std::int32_t key, bool withDepr,
                                    const FAReportOptions& o) {
    SubLedgerResult result;
    const int k = o.scope >= 0 && o.scope <= 2 ? o.scope : 3;
    result.kind = k;
    const int s = qMin(o.startPeriod, o.endPeriod), e = qMax(o.startPeriod, o.endPeriod);
    const int year = int(db::GetPrefOfDatabase(db, 5).toInt());
    const bool monthly = db::GetPrefOfDatabase(db, 7).toInt() == -1;

    // Balance rows, one per page key and period.
    std::vector<Value> params{s, e};
    QString sql;
    if (k == 0)
        sql = QStringLiteral("SELECT 'All', FABal.FPeriod, ") + sumList(false) +
              QStringLiteral("FROM FABal WHERE FABal.FPeriod BETWEEN ? AND ? GROUP BY FABal.FPeriod ORDER BY FABal.FPeriod");
    else if (k == 1)
        sql = QStringLiteral("SELECT FABal.FGroupID, FABal.FPeriod, ") + sumList(false) +
              QStringLiteral("FROM FABal WHERE FABal.FPeriod BETWEEN ? AND ? GROUP BY FABal.FGroupID, FABal.FPeriod "
                             "ORDER BY FABal.FGroupID, FABal.FPeriod");
    else if (k == 2)
        sql = QStringLiteral("SELECT FABalDept.FDeptID, FABal.FPeriod, ") + sumList(true) +
              QStringLiteral("FROM FABal INNER JOIN FABalDept ON (FABal.FPeriod = FABalDept.FPeriod AND "
                             "FABal.FAssetID = FABalDept.FAssetID) WHERE FABal.FPeriod BETWEEN ? AND ? "
                             "GROUP BY FABalDept.FDeptID, FABal.FPeriod ORDER BY FABalDept.FDeptID, FABal.FPeriod");
    else
        sql = QStringLiteral("SELECT FABal.FAssetID, FABal.FPeriod, ") + sumList(false) +
              QStringLiteral("FROM FABal WHERE FABal.FPeriod BETWEEN ? AND ? ") +
              codeCondition(o, params, QStringLiteral("FABal.FAssetID")) +
              QStringLiteral("GROUP BY FABal.FAssetID, FABal.FPeriod ORDER BY FABal.FAssetID, FABal.FPeriod");
    std::vector<BalanceRow> balances;
    {
        auto q = db.prepare(sql);
        if (!q) {
            result.error = q.error().text;
            return result;
        }
        q->bindAll(params);
        for (;;) {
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
            cols += QStringLiteral(", FABal.FGroupID");
            from = QStringLiteral(" FROM FABal INNER JOIN FAVch ON FABal.FAssetID = FAVch.FAssetID AND "
                                  "FABal.FPeriod = FAVch.FPeriod ");
        } else if (k == 2) {
            cols += QStringLiteral(", FABalDept.FDeptID, FABalDept.FRate");
            from = QStringLiteral(" FROM FAVch INNER JOIN FABalDept ON FAVch.FPeriod = FABalDept.FPeriod AND "
                                  "FAVch.FAssetID = FABalDept.FAssetID ");
        } else {
            from = QStringLiteral(" FROM FAVch ");
        }
        QString where = QStringLiteral("WHERE FAVch.FPeriod BETWEEN ? AND ? ");
        if (k == 3)
            where += codeCondition(o, dp, QStringLiteral("FAVch.FAssetID"));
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
            QString page = QStringLiteral("All");
            if (k == 1) {
                page = CategoryPageKey(int(q->getInt(11)));
            } else if (k == 2) {
                page = q->getText(11);
                d.rate = std::round(q->getDouble(12));
            } else if (k == 3) {
                page = d.assetId;
            }
            documents[docKey(page, d.period)].push_back(std::move(d));
        }
    }

    // Lookups.
    std::map<std::pair<int, QString>, std::optional<SubLedgerLine>> vouchers;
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
    std::map<int, QString> alterExp;
    {
        auto q = db.prepare(QStringLiteral("SELECT FAlterID, FExp FROM FAAlter"));
        if (q)
            while (q->next().valueOr(false))
                alterExp[int(q->getInt(0))] = q->getText(1);
    }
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
    int rowsDone = 0;
    common::BeginProgress(u("生成明细账："), 0, int(balances.size()));
    std::size_t i = 0;
    while (i < balances.size()) {
        const QString pageKey = balances[i].key;
        std::size_t j = i;
        while (j < balances.size() && balances[j].key.compare(pageKey, Qt::CaseInsensitive) == 0)
            ++j;
        bool opened = false;
        FAReportPage page{pageKey, int(lines.size()), 0};
        for (std::size_t r = i; r < j; ++r) {
            const BalanceRow& b = balances[r];
            const int p = b.period;
            auto dit = documents.find(docKey(pageKey, p));
            const bool docs = dit != documents.end() && !dit->second.empty();
            if (!opened) {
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
                lines.push_back(l);
            } else if (b.depr.isZero() && !docs) {
                common::SetProgress(++rowsDone);
                continue;
            }
            double share = 100;
            if (docs) {
                for (const Document& d : dit->second) {
                    if (k == 2)
                        share = d.rate;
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
                    Money v = d.orgVal;
                    if (k == 2)
                        v = v.scaled(d.rate / 100.0, Rounding::HalfAwayFromZero);
                    l.debitOrg = d.orgVal.isNegative() ? Money() : v;
                    l.creditOrg = d.orgVal.isNegative() ? -v : Money();
                    l.debitDepr = d.accumDepr.isNegative() ? -d.accumDepr : Money();
                    l.creditDepr = d.accumDepr.isNegative() ? Money() : d.accumDepr;
                    l.debitDevalue = d.accumDevalue.isNegative() ? -d.accumDevalue : Money();
                    l.creditDevalue = d.accumDevalue.isNegative() ? Money() : d.accumDevalue;
                    lines.push_back(l);
                }
            }
            auto voucherLine = [&](const SubLedgerLine& v) {
                SubLedgerLine l = v;
                l.navId = pageKey;
                l.period = p;
                l.type = 255;
                l.typeNum = 0;
                l.debitOrg = l.creditOrg = l.debitDepr = l.creditDepr = l.debitDevalue = l.creditDevalue = Money();
                return l;
            };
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
            t.debitOrg = k == 2 ? b.debitOrg.scaled(share / 100.0, Rounding::HalfAwayFromZero) : b.debitOrg;
            t.creditOrg = k == 2 ? b.creditOrg.scaled(share / 100.0, Rounding::HalfAwayFromZero) : b.creditOrg;
            t.debitDepr = b.creditDepr;
            t.creditDepr = b.debitDepr + b.depr;
            t.debitDevalue = b.creditDev + (b.dev2.isNegative() ? -b.dev2 : Money());
            t.creditDevalue = b.debitDev + (b.dev1.isNegative() ? Money() : b.dev1);
            lines.push_back(t);
            SubLedgerLine y = t;
            y.exp = u(kYearTotalText);
            y.debitOrg = b.ytdDebitOrg;
            y.creditOrg = b.ytdCreditOrg;
            y.debitDepr = y.creditDepr = y.debitDevalue = y.creditDevalue = Money();
            lines.push_back(y);
            common::SetProgress(++rowsDone);
        }
        if (opened) {
            page.length = int(lines.size()) - page.start;
            result.pages.push_back(page);
        }
        i = j;
    }
    common::EndProgress();

    // Second pass: running balances and totals per page.
    for (const FAReportPage& page : result.pages) {
        if (page.length <= 0)
            continue;
        SubLedgerLine& first = lines[std::size_t(page.start)];
        Money runOrg = first.balOrg, runDepr = first.balDepr, runDev = first.balDevalue;
        Money pDO, pCO, pDD, pCD, pDV, pCV;  // period sums
        Money yDO, yCO, yDD, yCD, yDV, yCV;  // year sums
        const int firstPeriod = first.period;
        if (k == 0) {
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
                yDebit = q->getMoney(3) - q->getMoney(1);
                yCredit = q->getMoney(4) - q->getMoney(2);
            };
            gl(22, runOrg, yDO, yCO, false);
            gl(23, runDepr, yDD, yCD, true);
            gl(73, runDev, yDV, yCV, true);
        } else if (k == 1 || k == 2) {
            // The year's movements before the first listed period: the
            // year-to-date figures of that period less its own.
            for (std::size_t r = 0; r < balances.size(); ++r) {
                const BalanceRow& b = balances[r];
                if (b.period != firstPeriod || b.key.compare(page.key, Qt::CaseInsensitive) != 0)
                    continue;
                yDO = b.ytdDebitOrg - b.debitOrg;
                yCO = b.ytdCreditOrg - b.creditOrg;
                if (withDepr) {
                    yCD = (b.ytdDepr - b.depr) + (b.ytdDebitDepr - b.debitDepr);
                    yDD = b.ytdCreditDepr - b.creditDepr;
                    yCV = b.ytdDebitDev - b.debitDev;
                    yDV = b.ytdCreditDev - b.creditDev;
                } else {
                    yCD = b.ytdDebitDepr - b.debitDepr;
                    yDD = b.ytdCreditDepr - b.creditDepr;
                    yCV = b.ytdDebitDev - b.debitDev;
                    yDV = b.ytdCreditDev - b.creditDev;
                }
                break;
            }
        }
        first.balOrg = runOrg;
        first.balDepr = runDepr;
        first.balDevalue = runDev;
        for (int r = page.start + 1; r < page.start + page.length; ++r) {
            SubLedgerLine& l = lines[std::size_t(r)];
            if (l.typeNum == -1) {
                l.balOrg = runOrg;
                l.balDepr = runDepr;
                l.balDevalue = runDev;
                if (l.exp == u(kPeriodTotalText)) {
                    l.debitOrg = pDO, l.creditOrg = pCO, l.debitDepr = pDD, l.creditDepr = pCD;
                    l.debitDevalue = pDV, l.creditDevalue = pCV;
                    pDO = pCO = pDD = pCD = pDV = pCV = Money();
                } else if (l.exp == u(kYearTotalText)) {
                    l.debitDepr = yDD, l.creditDepr = yCD, l.debitDevalue = yDV, l.creditDevalue = yCV;
                    l.debitOrg = yDO, l.creditOrg = yCO;
                }
                continue;
            }
            const Money dO = l.debitOrg.value_or(Money()), cO = l.creditOrg.value_or(Money());
            const Money dD = l.debitDepr.value_or(Money()), cD = l.creditDepr.value_or(Money());
            const Money dV = l.debitDevalue.value_or(Money()), cV = l.creditDevalue.value_or(Money());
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
    if (!written) {
        result.pages.clear();
        result.error = u("明细账的工作行无法写入。");
        return result;
    }
    result.lines = int(lines.size());
    return result;
}

SubLedgerReader::SubLedgerReader(Db& db, Db& scratch, std::int32_t key) : m_db(db), m_scratch(scratch), m_key(key) {
    m_base = common::CurrentSession.baseCurrency;
}

SubLedgerReader::~SubLedgerReader() = default;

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
    if (!q->isNull(5))
        l.num = int(q->getInt(5));
    if (!q->isNull(6))
        l.type = int(q->getInt(6));
    ReadColumns(*q, 7, l.typeNum, l.exp, l.cyId, l.rate, l.fcyAmt);
    auto m = [&](int c) { return q->isNull(c) ? std::optional<Money>() : std::optional<Money>(q->getMoney(c)); };
    l.debitOrg = m(12), l.creditOrg = m(13), l.balOrg = q->getMoney(14);
    l.debitDepr = m(15), l.creditDepr = m(16), l.balDepr = q->getMoney(17);
    l.debitDevalue = m(18), l.creditDevalue = m(19), l.balDevalue = q->getMoney(20);
    return l;
}

QString SubLedgerReader::assetName(const QString& id) {
    if (id.isEmpty())
        return QString();
    auto n = m_db.scalar(QStringLiteral("SELECT FAssetName FROM FACard WHERE FAssetID = ?"), {id});
    return n && !n->isEmpty() ? n->toText() : QString();
}

QString SubLedgerReader::rowText(const SubLedgerLine& l, bool keep, bool printKeysOf4, bool* total) {
    QStringList c;
    const QString num = l.num ? QString::number(*l.num) : QString();
    const QString type = l.type ? QString::number(*l.type) : QString();
    if (printKeysOf4)
        c << QString() << QString() << QString::number(l.period) << type << QString::number(l.typeNum);
    else
        c << QString::number(l.period) << type << QString::number(l.typeNum) << l.group << num;
    c << (l.date.isValid() ? l.date.toString(QStringLiteral("yyyy/MM/dd")) : QString());
    c << (l.group.trimmed().isEmpty() ? num : l.group + QLatin1Char('-') + num);
    c << (l.exp.trimmed().isEmpty() ? QString() : l.exp);
    c << l.assetId << assetName(l.assetId);
    c << GetCyNames(m_db, l.cyId);
    c << (l.cyId.isEmpty() || l.cyId.compare(m_base, Qt::CaseInsensitive) == 0 ? QString() : l.rate);
    c << l.fcyAmt;
    auto amount = [&](const std::optional<Money>& m) { return m ? AmountCell(*m, keep) : QString(); };
    c << amount(l.debitOrg) << amount(l.creditOrg) << AmountCell(l.balOrg, keep);
    c << amount(l.debitDepr) << amount(l.creditDepr) << AmountCell(l.balDepr, keep);
    c << amount(l.debitDevalue) << amount(l.creditDevalue) << AmountCell(l.balDevalue, keep);
    c << AmountCell(l.balOrg - l.balDepr - l.balDevalue, keep);
    if (total)
        *total = l.exp.contains(u("合 计")) || l.exp.contains(u("累 计"));
    return c.join(QLatin1Char('|')) + QLatin1Char('|');
}

QString SubLedgerHeader(int headerRows, int row) {
    if (headerRows != 2)
        return u("|||||日期|凭证字号|摘要|固定资产代码|固定资产名称|币别|汇率|原币金额|借方金额|贷方金额|余额|||||");
    if (row == 1)
        return u("|||||日期$|凭证字号$|摘要$|固定资产代码$|固定资产名称$|币别$|汇率$|原币金额$|原值+|+||累计折旧+|+||"
                 "累计减值准备+|+||净值$|");
    return u("|||||||||||||借方金额|贷方金额|余额|借方金额|贷方金额|余额|借方金额|贷方金额|余额||");
}

}  // namespace qb::assets
