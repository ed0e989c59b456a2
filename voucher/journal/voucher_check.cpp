/*
 * Examines the stored vouchers of one period that pass a filter and returns its findings as report
 * text. RunVoucherCheck() reads the entries in voucher order, drops void ones, marks the first
 * entry of each voucher and feeds them one by one to a Checker. That tests each entry's account
 * and items and keeps running sums, which are compared when the voucher changes. loadNumbers()
 * must run before the first row(), and finish() after the last. The shared OffBalanceVoucher is
 * changed on the way and put back at the end.
 */
#include "voucher/journal/voucher_check.h"

#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/money.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "voucher/rules/counter_accounts.h"
#include "voucher/rules/group_rules.h"
#include "voucher/rules/rule_messages.h"
#include "voucher/store/voucher_settings.h"
#include "voucher/voucher_groups.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace qb::voucher {

namespace {

// add() ends each line with this and ReportLines() splits on it, so the two depend on the same
// text.
const QString kCrLf = QStringLiteral("\r\n");

// What the checks need to know of one account. A code not found in GLAcct keeps these defaults and
// is therefore reported as not being a detail account.
struct Account {
    bool exists = false;
    bool detail = false;
    bool multiClass = false;
    int classId = 0;  // 0: none
    bool customer = false, department = false, employee = false;
    bool offBalance = false;
};

// The chart and class names, read once per account or class met.
class Chart {
public:
    explicit Chart(Db& db) : m_db(db) {}

    // Returns a reference into the cache. Use it only until the next account() call, since
    // inserting another account can move the stored ones. Unknown codes are cached too, so they
    // are not queried again.
    const Account& account(const QString& code) {
        auto it = m_accounts.find(code);
        if (it != m_accounts.end())
            return *it;
        Account a;
        auto q = m_db.prepare(QStringLiteral("SELECT FMutiCls, FClsID, FCustomer, FDepartment, FEmployee, FGroup "
                                             "FROM GLAcct WHERE FAcctID = ?"));
        if (q) {
            q->bind(1, code);
            auto row = q->next();
            if (row && *row) {
                a.exists = true;
                ReadColumns(*q, 0, a.multiClass, a.classId, a.customer, a.department, a.employee);
                a.offBalance = q->getInt(5) == 600;
            }
        }
        a.detail = a.exists && db::IsDetailAccount(m_db, code);
        return *m_accounts.insert(code, a);
    }

    // A class without a name is cached as nullopt, so the miss is not queried again and callers
    // can leave the name out.
    std::optional<QString> className(int cls) {
        auto it = m_classes.find(cls);
        if (it == m_classes.end()) {
            std::optional<QString> name;
            auto v = m_db.scalar(QStringLiteral("SELECT FClsName FROM GLCls WHERE FClsID = ?"), {cls});
            if (v && !v->isEmpty())
                name = v->toText();
            it = m_classes.insert(cls, name);
        }
        return *it;
    }

private:
    Db& m_db;
    QHash<QString, Account> m_accounts;
    QHash<int, std::optional<QString>> m_classes;
};

// One GLVch row as the checks see it. entryId counts from 0, and module decides where the items of
// a multi-class account are looked for.
struct Entry {
    std::int64_t fid = 0;
    int period = 0;
    QString group;
    int number = 0;
    int entryId = 0;
    QString account;
    int cls = 0;
    QString obj, cust, dept, empl, module, checker;
    Money fcy, debit, credit;
};

bool Blank(const QString& s) { return s.trimmed().isEmpty(); }

// Carries the state of one run from entry to entry. m_voucherOffBalance belongs to the row at
// hand, while m_group, m_number, m_debit and m_credit belong to the voucher being summed; at a
// voucher change these are briefly two different vouchers.
class Checker {
public:
    Checker(Db& db, int period) : m_db(db), m_chart(db), m_period(period) {}

    QString report;
    int counted = 0;
    Money totalDebit, totalCredit;

    // Covers the whole period, not just the filtered vouchers: a check limited to numbers 5 to 9
    // does not report 5 as a gap when 4 is stored. Groups are upper-cased so that "a" and "A"
    // share one number series.
    void loadNumbers() {
        // Every stored voucher holds its number, voided or not.
        auto q = m_db.prepare(QStringLiteral("SELECT FGroup, FNum FROM GLVch WHERE FPeriod = ? AND FEntryID = 0"));
        if (!q)
            return;
        q->bind(1, m_period);
        (void)q->forEach([&] { m_numbers.insert(q->getText(0).toUpper() + QLatin1Char('\t') +
                                                QString::number(q->getInt(1))); });
    }

    // Expects rows sorted by voucher and entry. The order of steps matters: rule checks of a new
    // voucher, comparison of the previous voucher's sums, adding this entry, then the tests of its
    // account and items.
    void row(const Entry& e, bool firstOfVoucher, bool counterRules, bool checkRequired) {
        const QString prefix = QStringLiteral("凭证 %1字第%2号中第%3条分录：").arg(e.group).arg(e.number).arg(e.entryId + 1);
        if (firstOfVoucher) {
            // The debit/credit presence test of the group rules applies to
            // balance-sheet vouchers only: this voucher's own first account
            // decides.
            OffBalanceVoucher = m_chart.account(e.account).offBalance;
            m_voucherOffBalance = OffBalanceVoucher;
            // PendingMessage is read straight after the check that failed, before the next one can
            // replace it.
            if (groupHasRules(e.group) && !CheckStoredVoucherGroupRules(m_db, e.period, e.group, e.number, true))
                add(QStringLiteral("凭证 %1字第%2号 ").arg(e.group).arg(e.number) + PendingMessage);
            if (counterRules && !CheckStoredVoucherCounterAccounts(m_db, e.period, e.group, e.number, true))
                add(QStringLiteral("凭证 %1字第%2号 ").arg(e.group).arg(e.number) + PendingMessage);
        }
        // m_previousOffBalance still describes the finished voucher here, as it is updated only
        // after this block. A balance-sheet voucher followed by an off-balance one is thus still
        // tested for balance. The period needs no comparison because the query selects a single
        // one.
        if (m_havePrevious && (e.group != m_group || e.number != m_number)) {
            compareVoucher();
            m_debit = Money();
            m_credit = Money();
        }
        m_previousOffBalance = m_voucherOffBalance;
        m_havePrevious = true;
        m_group = e.group;
        m_number = e.number;
        m_debit += e.debit;
        m_credit += e.credit;

        const Account& a = m_chart.account(e.account);
        if (!a.detail)
            add(prefix + e.account + QStringLiteral(" 科目不是一个明细科目代码。"));
        // Three places can hold the items. Without multiClass it is the entry's own class and
        // object; with it, an entry without a module has them in its customer, department and
        // employee codes, and one with a module in GLVchDetail.
        if (!a.multiClass) {
            singleClassItems(prefix, e, a);
        } else if (Blank(e.module)) {
            const struct {
                bool flag;
                const QString& code;
                const char* missing;
                const char* notKept;
            } kinds[] = {
                {a.customer, e.cust, "往来单位代码为空!", " 科目未下设往来单位核算!"},
                {a.department, e.dept, "部门代码为空!", " 科目未下设部门核算!"},
                {a.employee, e.empl, "职员代码为空!", " 科目未下设职员核算!"},
            };
            // Tested both ways: a kind the account keeps needs a code, and a code needs a kind the
            // account keeps.
            for (const auto& k : kinds) {
                if (k.flag && Blank(k.code))
                    add(prefix + QString::fromUtf8(k.missing));
                else if (!k.flag && !Blank(k.code))
                    add(prefix + e.account + QString::fromUtf8(k.notKept));
            }
            // Ids 1 to 3 are the kinds just tested, as the table in detailItems() shows. A higher
            // id is a further class, held in the entry's class and object.
            if (a.classId > 3)
                singleClassItems(prefix, e, a);
        } else {
            detailItems(prefix, e, a);
        }
        // Entry 0 stands for its voucher, so the voucher is counted and its checker tested once,
        // however many entries follow.
        if (e.entryId == 0) {
            ++counted;
            if (checkRequired && Blank(e.checker))
                add(QStringLiteral("%1字第%2号凭证未经过审核。").arg(e.group).arg(e.number));
        }
        // These totals take in off-balance vouchers and are shown in the report; the second pair
        // leaves them out and is compared in finish(). A balanced voucher of 100 plus an
        // off-balance one with 50 on the debit side only shows 150 and 100, yet gives no imbalance
        // line.
        totalDebit += e.debit;
        totalCredit += e.credit;
        if (!m_voucherOffBalance) {
            m_balancedDebit += e.debit;
            m_balancedCredit += e.credit;
        }
        // Looks back by one number, so a gap gives one line: with 1, 2 and 5 stored, only 5 is
        // named, because 4 is absent.
        if (firstOfVoucher && e.number > 1 &&
            !m_numbers.contains(e.group.toUpper() + QLatin1Char('\t') + QString::number(e.number - 1)))
            add((Blank(e.group) ? QString() : e.group + QStringLiteral("字")) +
                QStringLiteral("第 %1 号凭证的凭证号不连续。").arg(e.number));
    }

    void finish() {
        // The last voucher has no successor to trigger its comparison, so it is compared here.
        if (m_havePrevious)
            compareVoucher();
        // Off-balance vouchers need not balance (a save and posting take them
        // so): the balance of the run is that of the balance-sheet vouchers.
        if (m_balancedDebit != m_balancedCredit)
            add(QStringLiteral("借贷总计不等：借方：%1, 贷方：%2。")
                    .arg(m_balancedDebit.toString(2), m_balancedCredit.toString(2)));
    }

private:
    void add(const QString& line) { report += line + kCrLf; }

    // Whether the group rules can refuse a voucher of the group: a range
    // list of the group or the debit/credit side test.  A group without
    // either passes every voucher, so its vouchers are not read again.
    bool groupHasRules(const QString& group) {
        // The setting is read on first need and kept for the run. With the side test on, any group
        // can be refused, so the range lists need not be looked at.
        if (!m_symmetry)
            m_symmetry = ReadVoucherSettings(m_db).symmetry;
        if (*m_symmetry)
            return true;
        const QString key = group.toUpper();
        auto it = m_groupRules.find(key);
        if (it == m_groupRules.end()) {
            bool any = false;
            for (int r = 0; r < kRangeRuleCount; ++r) {
                const QString column = QString::fromUtf8(RangeColumn(r));
                // A range column may be absent from the table, and a query naming it would fail,
                // so it is passed over.
                if (!m_db.columnExists(QStringLiteral("GLVchGroup"), column))
                    continue;
                auto v = m_db.scalar(QStringLiteral("SELECT %1 FROM GLVchGroup WHERE FGroup = ?").arg(column), {group});
                any = any || (v && !v->toText().trimmed().isEmpty());
            }
            it = m_groupRules.insert(key, any);
        }
        return *it;
    }

    void compareVoucher() {
        if (!m_previousOffBalance && m_debit != m_credit)
            add(QStringLiteral("%1字第%2号凭证借方合计%3不等于贷方合计%4。")
                    .arg(m_group)
                    .arg(m_number)
                    .arg(m_debit.toString(2), m_credit.toString(2)));
    }

    // An account with a class can give two lines for one entry: with class 5 on the account, an
    // entry with class 0 and no object gets both. For an account without a class, any class on the
    // entry is reported and the object is not looked at.
    void singleClassItems(const QString& prefix, const Entry& e, const Account& a) {
        const auto notKept = [&] {
            QString line = prefix + e.account + QStringLiteral(" 科目未下设核算项目");
            if (const auto name = m_chart.className(e.cls))
                line += *name;
            add(line);
        };
        if (a.classId != 0) {
            if (e.cls != a.classId)
                notKept();
            if (Blank(e.obj))
                add(prefix + QStringLiteral("核算项目代码为空! "));
        } else if (e.cls != 0) {
            notKept();
        }
    }

    // Items kept in GLVchDetail rows of the entry (an entry a module made).
    void detailItems(const QString& prefix, const Entry& e, const Account& a) {
        const struct {
            int cls;
            bool flag;
            const char* missing;
            const char* word;
            const char* notKept;
        } kinds[] = {
            {1, a.customer, "往来单位代码为空!", "往来单位", "未下设往来单位核算!"},
            {2, a.department, "部门代码为空!", "部门", "未下设部门核算!"},
            {3, a.employee, "职员代码为空!", "职员", "未下设职员核算!"},
        };
        // Sums are compared only when detail rows exist, so one kind is reported either as missing
        // or as not adding up.
        for (const auto& k : kinds) {
            const Sums s = detailSums(e.fid, QStringLiteral("FClsID = %1").arg(k.cls));
            if (k.flag) {
                if (s.rows == 0)
                    add(prefix + QString::fromUtf8(k.missing));
                else
                    compareSums(prefix + QString::fromUtf8(k.word), e, s);
            } else if (s.rows > 0) {
                add(prefix + e.account + QString::fromUtf8(k.notKept));
            }
        }
        const Sums user = detailSums(e.fid, QStringLiteral("FClsID > 3"));
        if (a.classId > 3) {
            const QString name = m_chart.className(a.classId).value_or(QString());
            if (user.rows == 0)
                add(prefix + name + QStringLiteral("代码为空!"));
            else
                compareSums(prefix + name, e, user);
        } else if (user.rows > 0) {
            add(prefix + e.account + QStringLiteral("未下设") + m_chart.className(user.firstClass).value_or(QString()) +
                QStringLiteral("核算!"));
        }
    }

    struct Sums {
        int rows = 0;
        int firstClass = 0;
        Money fcy, amount;
    };
    // Adds up the entry's detail rows that meet one class test. classTest goes into the SQL as
    // text and must remain a condition composed in this class; the fid is bound. Rowid order makes
    // firstClass the class of the row with the lowest rowid.
    Sums detailSums(std::int64_t fid, const QString& classTest) {
        Sums s;
        auto q = m_db.prepare(QStringLiteral("SELECT FClsID, FFcyAmt, FAmt FROM GLVchDetail WHERE %1 AND FID = ? "
                                             "ORDER BY rowid")
                                  .arg(classTest));
        if (!q)
            return s;
        q->bind(1, fid);
        (void)q->forEach([&] {
            if (s.rows++ == 0)
                s.firstClass = int(q->getInt(0));
            s.fcy += q->getMoney(1);
            s.amount += q->getMoney(2);
        });
        return s;
    }
    // Compares sizes without their signs. An entry with debit 0 and credit 100 matches detail rows
    // of -60 and -40, while 60 and -40 add up to 20 and are reported.
    void compareSums(const QString& head, const Entry& e, const Sums& s) {
        const auto abs = [](Money m) { return m.isNegative() ? -m : m; };
        if (abs(s.fcy) != abs(e.fcy))
            add(head + QStringLiteral("项目的原币金额合计与凭证原币金额不等!"));
        const Money amount = e.debit.isZero() ? e.credit : e.debit;
        if (abs(s.amount) != abs(amount))
            add(head + QStringLiteral("项目的金额合计与凭证金额不等!"));
    }

    Db& m_db;
    Chart m_chart;
    int m_period;
    QSet<QString> m_numbers;
    QHash<QString, bool> m_groupRules;
    std::optional<bool> m_symmetry;
    bool m_havePrevious = false;
    bool m_voucherOffBalance = false;   // the voucher of the row at hand
    bool m_previousOffBalance = false;  // the voucher whose sums are being added up
    Money m_balancedDebit, m_balancedCredit;
    QString m_group;
    int m_number = 0;
    Money m_debit, m_credit;
};

}  // namespace

// A failed query comes back as an error, findings as text. Selecting no rows gives
// kNothingToCheckText, but a selection of void vouchers alone gives an empty report, because
// anyRow is set before the void test.
Result<QString> RunVoucherCheck(Db& db, const VoucherCheckFilter& f) {
    const int period = int(db::GetPrefOfDatabase(db, 6).toInt());
    QString sql = QStringLiteral("SELECT FID, FPeriod, FGroup, FNum, FEntryID, FAcctID, FClsID, FObjID, FCustID, "
                                 "FDeptID, FEmplID, FModule, FChecker, FFcyAmt, FDebit, FCredit, FDeleted "
                                 "FROM GLVch WHERE FPeriod = ? AND FDate >= ? AND FDate <= ?");
    Params params = {period, f.start, f.end};
    if (!f.group.isEmpty()) {
        sql += QStringLiteral(" AND FGroup = ?");
        params.push_back(f.group);
        // The number range counts only together with a group, and 0 to 0 means no range.
        if (f.startNumber != 0 || f.endNumber != 0) {
            sql += QStringLiteral(" AND FNum >= ? AND FNum <= ?");
            params.push_back(f.startNumber);
            params.push_back(f.endNumber);
        }
    }
    if (!f.preparer.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND FPreparer = ?");
        params.push_back(f.preparer);
    }
    if (!f.includePosted)
        sql += QStringLiteral(" AND IFNULL(FPosted, 0) = 0");
    // Checker finds the end of a voucher by comparing neighbouring rows, so a voucher's entries
    // have to be adjacent.
    sql += QStringLiteral(" ORDER BY FPeriod, FGroup, FNum, FEntryID");
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);

    const bool counterRules = db::GetPrefOfDatabase(db, 60).toBool();
    const bool checkRequired = db::GetPrefOfDatabase(db, 41).toBool();
    Checker checker(db, period);
    checker.loadNumbers();
    // row() overwrites this shared flag for each voucher. It is kept here and restored after
    // finish(), with no return in between.
    const bool keptOffBalance = OffBalanceVoucher;
    bool anyRow = false;
    int lastPeriod = -1, lastNumber = 0;
    QString lastGroup;
    // The rows are read first: the rule checks run their own queries.
    std::vector<std::pair<Entry, bool>> rows;
    auto walked = q->forEach([&] {
        anyRow = true;
        if (q->getBool(16))
            return;  // a void voucher is never examined
        Entry e;
        // Filled by position: sixteen targets for columns 0 to 15 of the SELECT, with FDeleted
        // read above as column 16. A column inserted in the middle shifts both.
        ReadColumns(*q, 0, e.fid, e.period, e.group, e.number, e.entryId, e.account, e.cls, e.obj, e.cust,
                    e.dept, e.empl, e.module, e.checker, e.fcy, e.debit, e.credit);
        // Compared with the last row kept, not the last one read, so skipped void rows do not
        // affect the mark.
        const bool first = e.period != lastPeriod || e.group != lastGroup || e.number != lastNumber;
        lastPeriod = e.period;
        lastGroup = e.group;
        lastNumber = e.number;
        rows.emplace_back(std::move(e), first);
    });
    q->reset();
    if (!walked)
        return walked.error();
    if (!anyRow)
        return QString(QString::fromUtf8(kNothingToCheckText) + kCrLf);
    for (const auto& [entry, first] : rows)
        checker.row(entry, first, counterRules, checkRequired);
    checker.finish();
    OffBalanceVoucher = keptOffBalance;
    QString report = checker.report;
    if (checker.counted > 0)
        report += QStringLiteral("共检查 %1 张记账凭证").arg(checker.counted) + kCrLf +
                  QStringLiteral("  借方金额合计：") + checker.totalDebit.toString(2) + kCrLf +
                  QStringLiteral("  贷方金额合计：") + checker.totalCredit.toString(2) + kCrLf;
    return report;
}

QStringList ReportLines(const QString& report) {
    // Each line ends with the separator, so a report of two lines splits into three parts and the
    // empty last one is dropped. An empty report gives an empty list.
    QStringList lines = report.split(kCrLf);
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace qb::voucher
