/*
 * Builds the rows of three contract reports and turns them into captions and cells for display.
 * The counted entry sums are read first into a map keyed by contract number; the contracts are
 * then read in a second query and matched to that map in memory. Two of the reports yield a row
 * per contract, while the summary folds neighbouring contracts of one type into a running group.
 * The finished rows can also be stored in the temporary database. Captions, cells and money
 * columns depend on one another by position, so a change to one layout must be made in all three.
 */
#include "contacts/contracts/contract_report.h"

#include "common/progress.h"
#include "contacts/contracts/contract_records.h"
#include "platform/sql/db.h"

#include <unordered_map>

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// What the entry query yields for one contract. A default one stands for a contract without
// counted entries: its dates are invalid.
struct Counted {
    Money received, paid;
    QDate first, last;
};

// The counted sums and dates of every contract, by number (lower case).
Result<std::unordered_map<QString, Counted>> countedEntries(Db& db) {
    // A deposit is left out either way. When vouchers are required, a plain entry with FNum 0
    // drops out too, while an opening record stays in without a voucher.
    const QString counted = ContractVouchersRequired(db)
                                ? QStringLiteral(" WHERE IFNULL(FIsYj, 0) = 0 AND (FIsInit <> 0 OR FNum > 0)")
                                : QStringLiteral(" WHERE IFNULL(FIsYj, 0) = 0");
    auto q = db.prepare(QStringLiteral("SELECT FID, IFNULL(SUM(FGetMoney), 0), IFNULL(SUM(FOutMoney), 0), "
                                       "MIN(FDate), MAX(FDate) FROM ContractEntry") +
                        counted + QStringLiteral(" GROUP BY FID"));
    if (!q)
        return q.error();
    std::unordered_map<QString, Counted> out;
    auto r = q->forEach([&] {
        // MIN and MAX are read as text and parsed as ISO dates; text that does not parse gives an
        // invalid QDate.
        Counted c{q->getMoney(1), q->getMoney(2), QDate::fromString(q->getText(3), Qt::ISODate),
                  QDate::fromString(q->getText(4), Qt::ISODate)};
        // The key is lowered here and again at the lookup, so an entry still finds its contract
        // when the two spell the number in different case.
        out.emplace(q->getText(0).toLower(), c);
    });
    if (!r)
        return r.error();
    return out;
}

}  // namespace

Result<std::vector<ContractShowRow>> BuildContractReport(Db& db, Db* temp, std::int32_t key,
                                                         const ContractReportFilter& f) {
    static const char* const kStatus[] = {"", "正在生成合同清单...", "正在生成合同处理情况表...",
                                          "正在生成合同汇总表..."};
    // A number outside 1 to 3, such as 0 or 7, is treated as report 1. This also keeps the index
    // into kStatus within the array.
    const int id = f.reportId >= 1 && f.reportId <= 3 ? f.reportId : 1;
    common::BeginWait();
    common::SetStatusText(u(kStatus[id]));
    // The destructor undoes the wait state on each way out, early error returns included.
    // EndProgress therefore also runs when the entry query fails before BeginProgress was called.
    struct End {
        ~End() {
            common::EndProgress();
            common::SetStatusText(QString());
            common::EndWait();
        }
    } end;

    // The condition 1 = 1 lets each filter below simply append " AND ...". Parameters must be
    // pushed in the same order as their placeholders are appended.
    QString sql = QStringLiteral("SELECT %1 FROM Contract WHERE 1 = 1").arg(QLatin1String(kContractColumns));
    Params p;
    if (id == 1 || id == 3) {
        QDate d1 = f.from, d2 = f.to;
        // Report 3 accepts its range in either order: 2024-03-31 to 2024-03-01 is searched as
        // 2024-03-01 to 2024-03-31.
        if (id == 3 && d1.isValid() && d2.isValid() && d2 < d1)
            std::swap(d1, d2);
        sql += QStringLiteral(" AND FAgentDate BETWEEN ? AND ?");
        // An unset bound becomes NULL, and BETWEEN with a NULL bound is never true, so a range
        // with one side missing selects no contract. A contract without a signing date is not
        // selected either.
        p.emplace_back(d1.isValid() ? Value(d1) : Value::null());
        p.emplace_back(d2.isValid() ? Value(d2) : Value::null());
    }
    if (id == 1) {
        if (f.check == 1)
            sql += QStringLiteral(" AND TRIM(IFNULL(FChecker, '')) <> ''");
        else if (f.check == 2)
            sql += QStringLiteral(" AND TRIM(IFNULL(FChecker, '')) = ''");
        if (f.status == 1)
            sql += QStringLiteral(" AND IFNULL(FIsClose, 0) <> 0");
        else if (f.status == 2)
            sql += QStringLiteral(" AND IFNULL(FIsClose, 0) = 0");
    }
    if (id == 2) {
        // A blank bound leaves that side of the number range open.
        if (!f.fromId.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND FID >= ?");
            p.emplace_back(f.fromId);
        }
        if (!f.toId.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND FID <= ?");
            p.emplace_back(f.toId);
        }
    }
    // Report 3 ignores the type filter because it lists the types side by side.
    if ((id == 1 || id == 2) && f.typeId != kAllContractTypes) {
        sql += QStringLiteral(" AND FTypeID = ?");
        p.emplace_back(f.typeId);
    }
    // The grouping in report 3 compares a contract only with the group before it, so FTypeID must
    // stay the first sort key; otherwise one type would be split over several rows.
    sql += id == 3 ? QStringLiteral(" ORDER BY FTypeID, FDate, FID") : QStringLiteral(" ORDER BY FID");

    auto counted = countedEntries(db);
    if (!counted)
        return counted.error();
    // Counts the same selection with the same parameters, for the progress range only. If the
    // count fails the range is 0 and the report goes on.
    auto count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + sql + QStringLiteral(")"), p);
    common::BeginProgress(u(kStatus[id]), 0, count ? std::int32_t(count->toInt()) : 0);
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(p);

    std::vector<ContractShowRow> rows;
    ContractShowRow group;
    bool inGroup = false;
    int read = 0;
    if (auto r = q->forEach([&] {
            common::SetProgress(++read);
            ContractShowRow c;
            ReadContractColumns(*q, 0, c);
            Counted sums;
            if (auto it = counted->find(c.FID.toLower()); it != counted->end())
                sums = it->second;
            // Worked out from the counted sums; the FBal stored in the contract is replaced below
            // and does not reach the report.
            const Money balance = ContractBalanceOf(c.FTotal, sums.received, sums.paid);
            if (id == 3) {
                // Contracts without a type form a group of their own. Comparing FTypeID alone
                // could mix them with a type whose id equals the value read for NULL.
                const bool sameType = inGroup && group.hasType == c.hasType && (!c.hasType || group.FTypeID == c.FTypeID);
                if (!sameType) {
                    if (inGroup)
                        rows.push_back(group);
                    group = ContractShowRow();
                    // The previous group has been pushed by now, so the size is this group's own
                    // index: 0 for the first, 1 for the second.
                    group.FInterID = int(rows.size());
                    group.FID = c.FID;
                    group.hasType = c.hasType;
                    group.FTypeID = c.FTypeID;
                    inGroup = true;
                }
                group.FTotal += c.FTotal;
                group.FBudget += c.FBudget;
                group.FYJ += c.FYJ;
                group.FFinal += c.FFinal;
                // Balances are added contract by contract. With 100 less 30 received and 50 less
                // 20 paid the group shows 70 + 30 = 100; applying the balance rule to the group's
                // sums would give 150 - 30 = 120.
                group.FBal += balance;
                group.FGetMoney += sums.received;
                group.FOutMoney += sums.paid;
                return;
            }
            c.FInterID = int(rows.size());
            c.FBal = balance;
            if (id == 1) {
                c.FGetMoney = sums.received;
                c.FOutMoney = sums.paid;
                c.FCloseDate = QDate();
            } else {
                // From here on the two fields hold the first and last execution dates instead of
                // the contract's own term; the cells of report 2 read them as such.
                c.FBeginDate = sums.first;
                c.FEndDate = sums.last;
                if (!c.FIsClose)
                    c.FCloseDate = QDate();
            }
            rows.push_back(c);
        });
        !r)
        return r.error();
    // The loop pushes a group only when the next type begins, so the last one is still pending
    // here. With no contract selected inGroup is false and the result stays empty.
    if (inGroup)
        rows.push_back(group);
    if (temp) {
        if (auto w = WriteContractShow(*temp, key, rows); !w)
            return w.error();
    }
    return rows;
}

// Any number other than 2 or 3 gets the layout of report 1, as in the cells. The last column of
// each layout carries the FID; reports 2 and 3 leave its caption empty.
QStringList ContractReportCaptions(int reportId) {
    static const char* const k1[] = {"序号", "登记日期", "结束", "合同编号", "合同名称", "类别", "合同项目",
                                     "项目地点", "对方名称", "总金额", "预算价", "结算价", "押金", "已收款金额",
                                     "已付款金额", "余额", "我方签约代表", "对方签约代表", "签约日期", "期限",
                                     "内容", "审核人", "制单人", "经办人", "其他", "摘要", "FID"};
    static const char* const k2[] = {"合同类别", "合同编号", "合同名称", "合同总金额", "合同余额",
                                     "签约日期", "开始兑现日期", "最后兑现日期", "合同关闭日期", ""};
    static const char* const k3[] = {"序号", "合同类别", "总金额", "预算价", "结算价",
                                     "押金", "已收款金额", "已付款金额", "余额", ""};
    QStringList out;
    if (reportId == 2)
        for (const char* c : k2)
            out << u(c);
    else if (reportId == 3)
        for (const char* c : k3)
            out << u(c);
    else
        for (const char* c : k1)
            out << u(c);
    return out;
}

// Columns count from 1 in the order of the captions: in report 2, columns 4 and 5 are 合同总金额 and
// 合同余额.
bool ContractReportMoneyColumn(int reportId, int col) {
    if (reportId == 2)
        return col == 4 || col == 5;
    if (reportId == 3)
        return col >= 3 && col <= 9;
    return col >= 10 && col <= 16;
}

QStringList ContractReportCells(int reportId, const ContractShowRow& r, const std::map<int, QString>& typeNames) {
    // Stays empty for a row without a type and for an id that typeNames does not hold.
    QString type;
    if (r.hasType) {
        auto it = typeNames.find(r.FTypeID);
        if (it != typeNames.end())
            type = it->second;
    }
    const auto amount = &ContractAmountText;
    const auto date = &ContractDateText;
    QStringList c;
    if (reportId == 2) {
        c << type << r.FID << r.FName << amount(r.FTotal) << amount(r.FBal) << date(r.FAgentDate)
          << date(r.FBeginDate) << date(r.FEndDate) << date(r.FCloseDate) << r.FID;
        return c;
    }
    if (reportId == 3) {
        // FInterID starts at 0, the number shown at 1. The closing FID is that of the first
        // contract in the group.
        c << QString::number(r.FInterID + 1) << type << amount(r.FTotal) << amount(r.FBudget) << amount(r.FFinal)
          << amount(r.FYJ) << amount(r.FGetMoney) << amount(r.FOutMoney) << amount(r.FBal) << r.FID;
        return c;
    }
    c << QString::number(r.FInterID + 1) << date(r.FDate) << (r.FIsClose ? u("是") : u("否")) << r.FID << r.FName
      << type << r.FItem << r.FAddress << r.FOtherName << amount(r.FTotal) << amount(r.FBudget) << amount(r.FFinal)
      << amount(r.FYJ) << amount(r.FGetMoney) << amount(r.FOutMoney) << amount(r.FBal) << r.FAgent << r.FOtherAgent
      << date(r.FAgentDate) << date(r.FBeginDate) + u("—") + date(r.FEndDate) << r.FNote << r.FChecker
      << r.FPreparer << r.FTransacter << r.FOtherInfo << r.FExp << r.FID;
    return c;
}

}  // namespace qb::contacts
