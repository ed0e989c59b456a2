#include "period/posting_run.h"

#include "period/posting_assets.h"

#include "admin/key_lock.h"
#include "common/app_session.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/account_codes.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "voucher/entry_hooks.h"
#include "voucher/rules/counter_accounts.h"
#include "voucher/rules/group_rules.h"
#include "voucher/rules/rule_messages.h"
#include "voucher/voucher_groups.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qb::period {

namespace {

const QString kLogId = QStringLiteral("F001016");
const QString kCrLf = QStringLiteral("\r\n");

QString u(const char* s) {
    return QString::fromUtf8(s);
}

bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

// ---- accounts, read once per run ----------------------------------------

struct Account {
    QString code;  // as stored
    bool multiClass = false, customer = false, department = false, employee = false;
    std::optional<std::int64_t> classId;  // FClsID; none when Null
    bool qtyAux = false;
    int group = 0;  // account class (600 off-table, 500 and above profit and loss)
    bool detail = false;
    std::vector<int> levels;  // this account and its parents, when all exist
    QString missingLevel;     // the first level code not found
};

class Chart {
public:
    Result<void> load(Db& db) {
        auto q = db.prepare(
            "SELECT FAcctID, FMutiCls, FCustomer, FDepartment, FEmployee, FClsID, FQtyAux, FGroup "
            "FROM GLAcct WHERE FAcctID IS NOT NULL ORDER BY UPPER(FAcctID)");
        if (!q)
            return q.error();
        while (true) {
            auto more = q->next();
            if (!more)
                return more.error();
            if (!*more)
                break;
            Account a;
            a.code = q->getText(0);
            a.multiClass = q->getBool(1);
            a.customer = q->getBool(2);
            a.department = q->getBool(3);
            a.employee = q->getBool(4);
            if (!q->isNull(5))
                a.classId = q->value(5).toInt();
            a.qtyAux = q->getBool(6);
            a.group = int(q->value(7).toInt());
            m_index.insert(a.code.toUpper(), int(m_accounts.size()));
            m_accounts.push_back(std::move(a));
        }
        // A detail account is one whose next account in code order does not
        // lie under it.
        for (size_t i = 0; i < m_accounts.size(); ++i) {
            m_accounts[i].detail = i + 1 == m_accounts.size() ||
                                   !m_accounts[i + 1].code.startsWith(m_accounts[i].code, Qt::CaseInsensitive);
        }
        for (Account& a : m_accounts) {
            QString level = a.code;
            while (!level.isEmpty()) {
                const int i = find(level);
                if (i < 0) {
                    a.missingLevel = level;
                    break;
                }
                a.levels.push_back(i);
                level = db::ParentAccountCode(level);
            }
        }
        return {};
    }
    int find(const QString& code) const { return m_index.value(code.toUpper(), -1); }
    const Account& at(int i) const { return m_accounts[size_t(i)]; }

private:
    std::vector<Account> m_accounts;
    QHash<QString, int> m_index;
};

// ---- the movements of a run, one total per balance row ------------------

struct BalanceKey {
    QString acct, obj, cy;  // folded to upper case: the columns compare without case
    std::int64_t cls = 0;
    bool base = false;
    bool operator==(const BalanceKey& o) const {
        return cls == o.cls && base == o.base && acct == o.acct && obj == o.obj && cy == o.cy;
    }
};
struct BalanceKeyHash {
    size_t operator()(const BalanceKey& k) const noexcept {
        return qHashMulti(0, k.acct, k.obj, k.cy, k.cls, k.base);
    }
};

struct BalanceMove {
    QString acct, obj, cy;  // as first met, for a new row
    std::int64_t debit = 0, credit = 0;  // ten-thousandths
    // Reactivation of a deleted item: the original clears the mark when the
    // row's balance after an entry is non-zero.  With the running sums of
    // the run p1..pn, that is when start + pk != 0 for some k: always when
    // two of them differ, else when start != -p1.
    std::int64_t firstRunning = 0;
    bool seen = false, runningVaries = false;
};

struct PnlMove {
    QString acct, obj, cy;
    std::int64_t amount = 0;
};

struct QtyKey {
    QString acct, obj;
    std::int64_t cls = 0;
    bool operator==(const QtyKey& o) const { return cls == o.cls && acct == o.acct && obj == o.obj; }
};
struct QtyKeyHash {
    size_t operator()(const QtyKey& k) const noexcept { return qHashMulti(0, k.acct, k.obj, k.cls); }
};
struct QtyMove {
    QString acct, obj;
    double debit = 0, credit = 0, end = 0;
};

// The map's row for the key, added with the spelling first met.
template <class Map>
typename Map::mapped_type& slot(Map& map, BalanceKey key, const QString& acct, const QString& obj,
                                const QString& cy) {
    auto [it, added] = map.try_emplace(std::move(key));
    if (added) {
        it->second.acct = acct;
        it->second.obj = obj;
        it->second.cy = cy;
    }
    return it->second;
}

class Movements {
public:
    void addBalance(const QString& acct, std::int64_t cls, const QString& obj, const QString& cy, bool base,
                    std::int64_t d, std::int64_t c) {
        BalanceMove& m = slot(m_balances, BalanceKey{acct.toUpper(), obj.toUpper(), cy.toUpper(), cls, base}, acct,
                              obj, cy);
        m.debit += d;
        m.credit += c;
        const std::int64_t running = m.debit - m.credit;
        if (!m.seen) {
            m.seen = true;
            m.firstRunning = running;
        } else if (running != m.firstRunning) {
            m.runningVaries = true;
        }
    }
    void addPnl(const QString& acct, std::int64_t cls, const QString& obj, const QString& cy, bool base,
                std::int64_t amount) {
        PnlMove& m = slot(m_pnl, BalanceKey{acct.toUpper(), obj.toUpper(), cy.toUpper(), cls, base}, acct, obj, cy);
        m.amount += amount;
    }
    void addQty(const QString& acct, std::int64_t cls, const QString& obj, double debit, double credit, double end) {
        auto [it, added] = m_qty.try_emplace(QtyKey{acct.toUpper(), obj.toUpper(), cls});
        if (added) {
            it->second.acct = acct;
            it->second.obj = obj;
        }
        it->second.debit += debit;
        it->second.credit += credit;
        it->second.end += end;
    }
    size_t rowCount() const { return m_balances.size() + m_pnl.size() + m_qty.size(); }

    std::unordered_map<BalanceKey, BalanceMove, BalanceKeyHash> m_balances;
    std::unordered_map<BalanceKey, PnlMove, BalanceKeyHash> m_pnl;
    std::unordered_map<QtyKey, QtyMove, QtyKeyHash> m_qty;

};

// ---- one selected entry -------------------------------------------------

struct Entry {
    std::int64_t id = 0;
    QString group;
    int number = 0;
    int entryId = 0;
    QString acct, cust, dept, empl, obj, cy, module, checker, dc;
    std::optional<std::int64_t> cls;
    Money fcy, debit, credit;
    double qty = 0;
    bool deleted = false;
};

struct Breakdown {
    std::int64_t cls = 0;
    QString obj;
    Money amount, fcy;
    double qty = 0;
};

// A voucher's failure: the prepared text, shown after the voucher's name.
struct Refusal {
    QString text;
    bool whole = false;  // shown as it is, not under the voucher's name
};

class Run {
public:
    Run(Db& db, const PostingRequest& request) : m_db(db), m_request(request) {}

    PostingResult run();

private:
    Result<void> prepare();
    Result<int> countSelection();
    // The check pass: false with m_refusal/m_cancelled set, or an error.
    Result<bool> checkPass();
    std::optional<Refusal> checkEntry(const Entry& e, const Account& a, bool ownItems);
    Result<std::vector<Breakdown>> breakdown(std::int64_t id, std::optional<std::int64_t> cls = std::nullopt);
    std::optional<Refusal> continuity(const Entry& e);
    Result<void> addEntry(const Entry& e, const Account& a, bool ownItems);
    Result<bool> writePass();
    bool cancelled() const { return m_request.cancelRequested && m_request.cancelRequested(); }
    void progress(int value) {
        if (m_request.progress)
            m_request.progress(value, m_maximum);
    }
    QString selectionWhere() const {
        QString where = QStringLiteral("FPeriod = ? AND IFNULL(FPosted, 0) = 0");
        if (!m_request.filterSql.trimmed().isEmpty())
            where += QStringLiteral(" AND (%1)").arg(m_request.filterSql);
        return where;
    }
    Params selectionParams() const {
        Params p{m_period};
        p.insert(p.end(), m_request.filterParams.begin(), m_request.filterParams.end());
        return p;
    }

    Db& m_db;
    const PostingRequest& m_request;
    Chart m_chart;
    Movements m_moves;
    PostingTotals m_totals;
    int m_period = 0;
    QString m_baseCy;
    bool m_checkVch = false, m_symmetry = false, m_checkAccounts = false, m_inputItems = false;
    bool m_hasDc = false, m_detailQty = false;
    QSet<QString> m_ruledGroups;          // groups with a range rule (folded)
    QSet<QPair<QString, int>> m_numbers;  // (group folded, number) of the period's vouchers
    int m_selected = 0, m_maximum = 0;
    std::optional<AssetPosting> m_assets;  // the period's fixed-asset change records
    bool m_depreciationVoucher = false;    // an "FD" voucher is among those posted
    std::optional<Refusal> m_refusal;
    Entry m_current;
    bool m_haveCurrent = false;
    bool m_cancelled = false;
    std::optional<Query> m_detailQuery;
    // Entries without items or quantities, summed per account, currency and
    // profit-and-loss choice before the walk over the levels: one map step
    // per entry instead of one per level, view and table.
    struct PlainKey {
        int account = 0;
        QString cy;  // folded
        bool pnl = false;
        bool operator==(const PlainKey& o) const { return account == o.account && pnl == o.pnl && cy == o.cy; }
    };
    struct PlainKeyHash {
        size_t operator()(const PlainKey& k) const noexcept { return qHashMulti(0, k.account, k.cy, k.pnl); }
    };
    struct PlainSum {
        QString cy;  // as first met
        std::int64_t d = 0, c = 0, fd = 0, fc = 0;
    };
    std::unordered_map<PlainKey, PlainSum, PlainKeyHash> m_plain;
    void expandPlain();
};

Result<void> Run::prepare() {
    m_period = int(db::GetPrefOfDatabase(m_db, 6).toInt());
    m_checkVch = db::GetPrefOfDatabase(m_db, 41).toBool() && !m_request.ignoreCheckRule;
    m_symmetry = db::GetPrefOfDatabase(m_db, 52).toBool();
    m_checkAccounts = db::GetPrefOfDatabase(m_db, 60).toBool();
    m_inputItems = db::GetOption(QStringLiteral("GL_UseInputMobjForJZVch"))
                       .toText()
                       .compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0;
    m_baseCy = common::CurrentSession.baseCurrency;
    if (m_baseCy.isEmpty())
        m_baseCy = db::GetPrefOfDatabase(m_db, 19).toText();
    // Older sets keep no quantity side on the entry or the breakdown.
    m_hasDc = m_db.columnExists("GLVch", "FDC");
    m_detailQty = m_db.columnExists("GLVchDetail", "FQty");
    if (auto r = m_chart.load(m_db); !r)
        return r;
    // A group whose range lists are all blank passes its rules whatever the
    // voucher holds: the stored voucher need not be read for it.
    {
        QStringList cols;
        for (int r = 0; r < voucher::kRangeRuleCount; ++r) {
            const QString c = QString::fromUtf8(voucher::RangeColumn(r));
            if (m_db.columnExists("GLVchGroup", c))
                cols << QStringLiteral("TRIM(IFNULL(%1, '')) <> ''").arg(c);
        }
        if (!cols.isEmpty()) {
            auto g = m_db.prepare(QStringLiteral("SELECT FGroup FROM GLVchGroup WHERE %1").arg(cols.join(" OR ")));
            if (!g)
                return g.error();
            while (true) {
                auto more = g->next();
                if (!more)
                    return more.error();
                if (!*more)
                    break;
                m_ruledGroups.insert(g->getText(0).toUpper());
            }
        }
    }
    auto q = m_db.prepare("SELECT FGroup, FNum FROM GLVch WHERE FPeriod = ? AND FEntryID = 0");
    if (!q)
        return q.error();
    q->bind(1, m_period);
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        m_numbers.insert({q->getText(0).toUpper(), int(q->value(1).toInt())});
    }
    return {};
}

Result<int> Run::countSelection() {
    auto v = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM GLVch WHERE ") + selectionWhere(), selectionParams());
    if (!v)
        return v.error();
    return int(v->toInt());
}

Result<std::vector<Breakdown>> Run::breakdown(std::int64_t id, std::optional<std::int64_t> cls) {
    std::vector<Breakdown> rows;
    if (!m_detailQuery) {
        auto q = m_db.prepare(m_detailQty ? "SELECT FClsID, FObjID, FAmt, FFcyAmt, FQty FROM GLVchDetail WHERE FID = ?"
                                          : "SELECT FClsID, FObjID, FAmt, FFcyAmt, 0 FROM GLVchDetail WHERE FID = ?");
        if (!q)
            return q.error();
        m_detailQuery.emplace(std::move(*q));
    }
    Query& q = *m_detailQuery;
    q.reset();
    q.bind(1, id);
    while (true) {
        auto more = q.next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        Breakdown b;
        b.cls = q.value(0).toInt();
        b.obj = q.getText(1);
        b.amount = q.getMoney(2);
        b.fcy = q.getMoney(3);
        b.qty = q.value(4).toDouble();
        if (cls && (b.cls != *cls || q.isNull(1)))
            continue;
        rows.push_back(std::move(b));
    }
    return rows;
}

std::optional<Refusal> Run::checkEntry(const Entry& e, const Account& a, bool ownItems) {
    const QString acct = e.acct;
    const QString n = QString::number(e.entryId + 1);
    if (a.multiClass && ownItems) {
        if (!a.customer && !blank(e.cust))
            return Refusal{acct + u(" 科目未下设往来单位核算!")};
        if (a.customer && blank(e.cust))
            return Refusal{u("凭证的第") + n + u("条分录的往来单位代码为空! ")};
        if (!a.department && !blank(e.dept))
            return Refusal{acct + u(" 科目未下设部门核算!")};
        if (a.department && blank(e.dept))
            return Refusal{u("凭证的第") + n + u("条分录的部门代码为空! ")};
        if (!a.employee && !blank(e.empl))
            return Refusal{acct + u(" 科目未下设职员核算!")};
        if (a.employee && blank(e.empl))
            return Refusal{u("凭证的第") + n + u("条分录的职员代码为空! ")};
        if (!a.classId && !blank(e.obj))
            return Refusal{acct + u(" 科目未下设核算项目-（") + e.obj + u(")!")};
        if (a.classId && blank(e.obj))
            return Refusal{u("凭证的第") + n + u("条分录的核算项目-") + QString::number(*a.classId) + u("为空! ")};
    } else if (a.multiClass) {
        struct ClassCheck {
            bool kept;
            std::int64_t cls;
            const char* text;
        };
        const ClassCheck checks[] = {{a.customer, 1, " 科目未下设核算项目客户!"},
                                     {a.department, 2, " 科目未下设核算项目-部门!"},
                                     {a.employee, 3, " 科目未下设核算项目-职员!"}};
        for (const ClassCheck& c : checks) {
            if (c.kept)
                continue;
            auto rows = breakdown(e.id, c.cls);
            if (rows && !rows->empty())
                return Refusal{acct + u(c.text)};
        }
        if (!a.classId) {
            auto rows = breakdown(e.id, 0);
            if (rows && !rows->empty())
                return Refusal{acct + u(" 科目未下设核算项目-（") + e.obj + u(")!")};
        }
    } else {
        if (!a.classId && e.cls)
            return Refusal{acct + u(" 科目未下设核算项目!")};
        if (a.classId && e.cls.value_or(0) != *a.classId)
            return Refusal{u("核算项目代码不存在!")};
        if (a.classId && blank(e.obj))
            return Refusal{u("凭证的第") + n + u("条分录的核算项目代码为空! ")};
    }
    return std::nullopt;
}

std::optional<Refusal> Run::continuity(const Entry& e) {
    if (m_request.gapRule == GapRule::Allow || e.entryId != 0 || e.number <= 1)
        return std::nullopt;
    if (m_numbers.contains({e.group.toUpper(), e.number - 1}))
        return std::nullopt;
    QString text = blank(e.group) ? QString() : e.group + u("字");
    text += u("第") + QString::number(e.number) + u("号凭证的凭证号不连续!");
    if (m_request.gapRule == GapRule::Warn && common::AskYesNo(text + kCrLf + kCrLf + u("是否继续？"), 1))
        return std::nullopt;
    return Refusal{text};
}

Result<void> Run::addEntry(const Entry& e, const Account& own, bool ownItems) {
    const bool foreign = e.cy.compare(m_baseCy, Qt::CaseInsensitive) != 0;
    const bool debitSide = !e.debit.isZero();
    struct Amounts {
        std::int64_t d = 0, c = 0, fd = 0, fc = 0;
    };
    auto entryAmounts = [&] {
        Amounts a{e.debit.raw(), e.credit.raw(), 0, 0};
        (debitSide ? a.fd : a.fc) = e.fcy.raw();
        return a;
    };
    auto splitAmounts = [&](const Breakdown& b) {
        Amounts a;
        (debitSide ? a.d : a.c) = b.amount.raw();
        (debitSide ? a.fd : a.fc) = b.fcy.raw();
        return a;
    };
    struct Row {
        std::int64_t cls;
        QString obj;
        Amounts amounts;
        const Breakdown* split = nullptr;
    };
    // The rows of the entry's own account beyond its total.
    std::vector<Row> ownRows;
    std::vector<Breakdown> splits;
    const Amounts whole = entryAmounts();
    if (!own.multiClass) {
        if (e.cls)
            ownRows.push_back({*e.cls, e.obj, whole});
    } else if (ownItems) {
        const std::pair<std::int64_t, const QString*> items[] = {{1, &e.cust}, {2, &e.dept}, {3, &e.empl}};
        for (const auto& [cls, obj] : items) {
            if (!blank(*obj)) {
                ownRows.push_back({cls, QStringLiteral("*"), whole});
                ownRows.push_back({cls, *obj, whole});
            }
        }
        if (e.cls) {
            ownRows.push_back({*e.cls, QStringLiteral("*"), whole});
            ownRows.push_back({*e.cls, e.obj, whole});
        }
    } else {
        auto rows = breakdown(e.id);
        if (!rows)
            return rows.error();
        splits = std::move(*rows);
        for (const Breakdown& b : splits) {
            ownRows.push_back({b.cls, QStringLiteral("*"), splitAmounts(b)});
            ownRows.push_back({b.cls, b.obj, splitAmounts(b), &b});
        }
    }

    const bool pnlWanted = e.module.compare(QStringLiteral("GL"), Qt::CaseSensitive) != 0;
    const QString star = QStringLiteral("*");
    auto passes = [&](const QString& acct, std::int64_t cls, const QString& obj, const Amounts& a, bool pnl) {
        if (pnl) {
            m_moves.addPnl(acct, cls, obj, star, false, a.d - a.c);
            m_moves.addPnl(acct, cls, obj, e.cy, foreign, a.d - a.c);
            if (foreign)
                m_moves.addPnl(acct, cls, obj, e.cy, false, a.fd - a.fc);
        } else {
            m_moves.addBalance(acct, cls, obj, star, false, a.d, a.c);
            m_moves.addBalance(acct, cls, obj, e.cy, foreign, a.d, a.c);
            if (foreign)
                m_moves.addBalance(acct, cls, obj, e.cy, false, a.fd, a.fc);
        }
    };
    const bool qtyDebit = debitSide || e.dc == QStringLiteral("D");
    const bool qtyCredit = !e.credit.isZero() || e.dc == QStringLiteral("C");
    for (size_t level = 0; level < own.levels.size(); ++level) {
        const Account& a = m_chart.at(own.levels[level]);
        for (bool pnl : {false, true}) {
            if (pnl && (!pnlWanted || a.group < 500))
                continue;
            passes(a.code, 0, star, whole, pnl);
            if (level != 0)
                continue;
            for (const Row& r : ownRows) {
                passes(a.code, r.cls, r.obj, r.amounts, pnl);
                // The breakdown's own quantity, in the balance pass only.
                if (!pnl && r.split && own.qtyAux) {
                    const double q = r.split->qty;
                    m_moves.addQty(a.code, r.cls, r.obj, debitSide || e.dc == QStringLiteral("D") ? q : 0,
                                   debitSide || e.dc == QStringLiteral("D") ? 0 : q,
                                   debitSide || e.dc == QStringLiteral("D") ? q : -q);
                }
            }
        }
    }
    if (own.qtyAux) {
        const double q = e.qty;
        const double dq = qtyDebit ? q : 0, cq = qtyCredit ? q : 0, end = qtyDebit ? q : -q;
        if (e.cls.value_or(0) != 0)
            m_moves.addQty(own.code, *e.cls, e.obj, dq, cq, end);
        if (own.multiClass) {
            const std::pair<std::int64_t, const QString*> items[] = {{1, &e.cust}, {2, &e.dept}, {3, &e.empl}};
            for (const auto& [cls, obj] : items) {
                if (!obj->isEmpty())
                    m_moves.addQty(own.code, cls, *obj, dq, cq, end);
            }
        }
        m_moves.addQty(own.code, 0, star, dq, cq, end);
    }
    return {};
}

Result<bool> Run::checkPass() {
    const QString columns = QStringLiteral(
        "FID, FGroup, FNum, FEntryID, FAcctID, FCustID, FDeptID, FEmplID, FClsID, FObjID, FCyID, FFcyAmt, "
        "FDebit, FCredit, FQty, FModule, FChecker, FDeleted, %1")
                                .arg(m_hasDc ? QStringLiteral("FDC") : QStringLiteral("NULL"));
    auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM GLVch WHERE %2 ORDER BY FPeriod, FGroup, FNum, FEntryID")
                              .arg(columns, selectionWhere()));
    if (!q)
        return q.error();
    q->bindAll(selectionParams());
    common::ErrorPosition = 1;
    int done = 0;
    QString lastGroup;
    int lastNumber = -1;
    while (true) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        Entry e;
        e.id = q->value(0).toInt();
        e.group = q->getText(1);
        e.number = int(q->value(2).toInt());
        e.entryId = int(q->value(3).toInt());
        e.acct = q->getText(4);
        e.cust = q->getText(5);
        e.dept = q->getText(6);
        e.empl = q->getText(7);
        if (!q->isNull(8))
            e.cls = q->value(8).toInt();
        e.obj = q->getText(9);
        e.cy = q->getText(10);
        e.fcy = q->getMoney(11);
        e.debit = q->getMoney(12);
        e.credit = q->getMoney(13);
        e.qty = q->value(14).toDouble();
        e.module = q->getText(15);
        e.checker = q->getText(16);
        e.deleted = q->getBool(17);
        e.dc = q->getText(18).trimmed().toUpper();
        m_current = e;
        m_haveCurrent = true;
        // A voided entry is only marked posted (with the others, below).
        if (e.deleted)
            continue;
        if (cancelled()) {
            m_cancelled = true;
            return false;
        }
        progress(++done);
        if (e.module.compare(QStringLiteral("FD"), Qt::CaseInsensitive) == 0)
            m_depreciationVoucher = true;

        const int ai = m_chart.find(e.acct);
        if (ai < 0 || !m_chart.at(ai).detail) {
            m_refusal = Refusal{e.acct + u(" 科目不是一个明细科目!")};
            return false;
        }
        const Account& a = m_chart.at(ai);
        const bool ownItems = blank(e.module) || m_inputItems;
        if (auto r = checkEntry(e, a, ownItems)) {
            m_refusal = r;
            return false;
        }
        common::ErrorPosition = 2;
        // The group and counter-account rules look at the whole voucher:
        // once per voucher is as good as once per entry.
        const bool newVoucher = e.number != lastNumber || e.group.compare(lastGroup, Qt::CaseInsensitive) != 0;
        if (newVoucher) {
            lastGroup = e.group;
            lastNumber = e.number;
            voucher::OffBalanceVoucher = a.group == 600;
            if (m_ruledGroups.contains(e.group.toUpper()) &&
                !voucher::CheckStoredVoucherGroupRules(m_db, m_period, e.group, e.number, true)) {
                m_refusal = Refusal{voucher::PendingMessage};
                return false;
            }
            if (m_checkAccounts &&
                !voucher::CheckStoredVoucherCounterAccounts(m_db, m_period, e.group, e.number, true)) {
                m_refusal = Refusal{voucher::PendingMessage};
                return false;
            }
        }
        if (e.entryId == 0) {
            if (m_checkVch && blank(e.checker)) {
                m_refusal = Refusal{u("凭证未经过审核!")};
                return false;
            }
            ++(a.group == 600 ? m_totals.offTableVouchers : m_totals.inTableVouchers);
        }
        if (a.group == 600) {
            m_totals.offDebit = m_totals.offDebit + e.debit;
            m_totals.offCredit = m_totals.offCredit + e.credit;
        } else {
            m_totals.inDebit = m_totals.inDebit + e.debit;
            m_totals.inCredit = m_totals.inCredit + e.credit;
        }
        if (auto r = continuity(e)) {
            m_refusal = r;
            return false;
        }
        common::ErrorPosition = 3;
        if (!a.missingLevel.isEmpty()) {
            m_refusal = Refusal{u("科目 ") + a.missingLevel + u(" 不存在!")};
            return false;
        }
        if (!e.cls && !a.multiClass && !a.qtyAux) {
            auto [it, added] = m_plain.try_emplace(PlainKey{ai, e.cy.toUpper(), e.module != QStringLiteral("GL")});
            if (added)
                it->second.cy = e.cy;
            it->second.d += e.debit.raw();
            it->second.c += e.credit.raw();
            (e.debit.isZero() ? it->second.fc : it->second.fd) += e.fcy.raw();
        } else if (auto r = addEntry(e, a, ownItems); !r) {
            return r.error();
        }
        ++m_totals.postedEntries;
    }
    m_haveCurrent = false;
    expandPlain();
    common::ErrorPosition = 7;
    if (m_symmetry && m_totals.inDebit != m_totals.inCredit) {
        m_refusal = Refusal{u("过账过程中遇到错误：凭证借贷方总额不平衡。可通过账套选项中的有关凭证设置来忽略此错误。"), true};
        return false;
    }
    common::ErrorPosition = 8;
    QString refusal;
    auto assets = m_assets->check(m_depreciationVoucher, refusal);
    if (!assets)
        return assets.error();
    if (*assets == AssetPosting::CheckOutcome::Refused) {
        m_refusal = Refusal{refusal, true};
        return false;
    }
    if (*assets == AssetPosting::CheckOutcome::Declined) {
        m_cancelled = true;
        return false;
    }
    m_totals.changeDocuments = m_assets->changeDocuments();
    return true;
}

void Run::expandPlain() {
    const QString star = QStringLiteral("*");
    for (const auto& [key, sum] : m_plain) {
        const Account& own = m_chart.at(key.account);
        const bool foreign = sum.cy.compare(m_baseCy, Qt::CaseInsensitive) != 0;
        for (int level : own.levels) {
            const Account& a = m_chart.at(level);
            m_moves.addBalance(a.code, 0, star, star, false, sum.d, sum.c);
            m_moves.addBalance(a.code, 0, star, sum.cy, foreign, sum.d, sum.c);
            if (foreign)
                m_moves.addBalance(a.code, 0, star, sum.cy, false, sum.fd, sum.fc);
            if (key.pnl && a.group >= 500) {
                m_moves.addPnl(a.code, 0, star, star, false, sum.d - sum.c);
                m_moves.addPnl(a.code, 0, star, sum.cy, foreign, sum.d - sum.c);
                if (foreign)
                    m_moves.addPnl(a.code, 0, star, sum.cy, false, sum.fd - sum.fc);
            }
        }
    }
    m_plain.clear();
}

Result<bool> Run::writePass() {
    WriteTransaction tx(m_db);
    if (!tx.active())
        return tx.beginError();
    int written = 0;
    const int every = 2000;
    auto tick = [&]() {
        if (++written % every == 0) {
            progress(m_maximum);
            if (cancelled()) {
                m_cancelled = true;
                return false;
            }
        }
        return true;
    };

    common::ErrorPosition = 12;
    auto bal = m_db.prepare(
        "INSERT INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, FCredit, "
        "FYtdDebit, FYtdCredit, FEndBal) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, ?7, ?8, ?7 - ?8) "
        "ON CONFLICT (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase) DO UPDATE SET "
        "FDebit = IFNULL(FDebit, 0) + excluded.FDebit, FCredit = IFNULL(FCredit, 0) + excluded.FCredit, "
        "FYtdDebit = IFNULL(FYtdDebit, 0) + excluded.FDebit, "
        "FYtdCredit = IFNULL(FYtdCredit, 0) + excluded.FCredit, "
        "FEndBal = IFNULL(FEndBal, 0) + excluded.FEndBal RETURNING FEndBal");
    if (!bal)
        return bal.error();
    auto revive = m_db.prepare("UPDATE GLObj SET FDeleted = 0 WHERE FClsID = ? AND FObjID = ? AND FDeleted <> 0");
    if (!revive)
        return revive.error();
    for (const auto& [key, m] : m_moves.m_balances) {
        bal->reset();
        bal->bindAll({m_period, m.acct, key.cls, m.obj, m.cy, key.base, Money::fromRaw(m.debit),
                      Money::fromRaw(m.credit)});
        auto row = bal->next();
        if (!row)
            return row.error();
        const std::int64_t end = *row ? bal->getMoney(0).raw() : 0;
        while (*row) {
            row = bal->next();
            if (!row)
                return row.error();
        }
        if (key.cls != 0 && m.obj != QStringLiteral("*")) {
            const std::int64_t start = end - (m.debit - m.credit);
            const bool nonZeroSomewhere = m.runningVaries || start + m.firstRunning != 0;
            if (nonZeroSomewhere) {
                revive->reset();
                revive->bindAll({key.cls, m.obj});
                if (auto r = revive->exec(); !r)
                    return r.error();
            }
        }
        if (!tick())
            return false;
    }

    common::ErrorPosition = 13;
    auto pnl = m_db.prepare(
        "INSERT INTO GLPnL (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
        "?7, ?7) ON CONFLICT (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase) DO UPDATE SET "
        "fAmt = IFNULL(fAmt, 0) + excluded.fAmt, FYTD = IFNULL(FYTD, 0) + excluded.fAmt");
    if (!pnl)
        return pnl.error();
    for (const auto& [key, m] : m_moves.m_pnl) {
        pnl->reset();
        pnl->bindAll({m_period, m.acct, key.cls, m.obj, m.cy, key.base, Money::fromRaw(m.amount)});
        if (auto r = pnl->exec(); !r)
            return r.error();
        if (!tick())
            return false;
    }

    common::ErrorPosition = 5;
    auto qty = m_db.prepare(
        "INSERT INTO GLQtyBal (FPeriod, FAcctID, FClsID, FObjID, FBegQty, FDebit, FCredit, FYTDDebit, FYTDCredit, "
        "FEndQty) VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6, ?5, ?6, ?7) ON CONFLICT (FPeriod, FAcctID, FClsID, FObjID) DO UPDATE "
        "SET FDebit = IFNULL(FDebit, 0) + excluded.FDebit, FCredit = IFNULL(FCredit, 0) + excluded.FCredit, "
        "FYTDDebit = IFNULL(FYTDDebit, 0) + excluded.FDebit, FYTDCredit = IFNULL(FYTDCredit, 0) + excluded.FCredit, "
        "FEndQty = IFNULL(FEndQty, 0) + excluded.FEndQty");
    if (!qty)
        return qty.error();
    auto clean = m_db.prepare(
        "UPDATE GLQtyBal SET FDebit = CASE WHEN ABS(FDebit) < 1e-9 THEN 0 ELSE FDebit END, "
        "FCredit = CASE WHEN ABS(FCredit) < 1e-9 THEN 0 ELSE FCredit END, "
        "FYTDDebit = CASE WHEN ABS(FYTDDebit) < 1e-9 THEN 0 ELSE FYTDDebit END, "
        "FYTDCredit = CASE WHEN ABS(FYTDCredit) < 1e-9 THEN 0 ELSE FYTDCredit END, "
        "FEndQty = CASE WHEN ABS(FEndQty) < 1e-9 THEN 0 ELSE FEndQty END "
        "WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ?");
    if (!clean)
        return clean.error();
    for (const auto& [key, m] : m_moves.m_qty) {
        qty->reset();
        qty->bindAll({m_period, m.acct, key.cls, m.obj, m.debit, m.credit, m.end});
        if (auto r = qty->exec(); !r)
            return r.error();
        clean->reset();
        clean->bindAll({m_period, m.acct, key.cls, m.obj});
        if (auto r = clean->exec(); !r)
            return r.error();
        if (!tick())
            return false;
    }

    common::ErrorPosition = 6;
    // Every selected entry at once: those with amounts get the poster,
    // voided ones only the mark.  The key lock kept the selection as read.
    auto marked = m_db.exec(QStringLiteral("UPDATE GLVch SET FPosted = 1, FPoster = CASE WHEN IFNULL(FDeleted, 0) "
                                           "<> 0 THEN FPoster ELSE ? END WHERE ") +
                                selectionWhere(),
                            [&] {
                                Params p{common::CurrentSession.userName};
                                Params s = selectionParams();
                                p.insert(p.end(), s.begin(), s.end());
                                return p;
                            }());
    if (!marked)
        return marked.error();
    if (*marked != m_selected)
        return Error::data(u("凭证在过账期间被修改。"));

    auto assets = m_assets->write(m_depreciationVoucher, common::CurrentSession.userName, [&] {
        progress(m_maximum);
        return !cancelled();
    });
    if (!assets)
        return assets.error();
    if (!*assets) {
        m_cancelled = true;
        return false;
    }
    if (cancelled()) {
        m_cancelled = true;
        return false;
    }
    if (auto r = tx.commit(); !r)
        return r.error();
    return true;
}

PostingResult Run::run() {
    PostingResult result;
    common::ErrorPosition = 0;
    db::WriteLog(m_db, kLogId, 1);
    admin::KeyLockGuard lock(true);
    if (!lock) {
        db::WriteLog(m_db, kLogId, 4);
        result.outcome = PostingOutcome::LockRefused;
        return result;
    }
    ClearCurrentError();
    auto fail = [&](const QString& text) {
        common::ReportError(text);
        db::WriteLog(m_db, kLogId, 2);
        result.outcome = PostingOutcome::Failed;
        return result;
    };
    auto failDb = [&](const Error& error) {
        SetCurrentError(error);
        QString text = u("过账过程中遇到错误，过账失败。");
        if (!blank(error.text))
            text += u("（") + error.text + u("）");
        return fail(text);
    };

    common::Ui().setWaitCursor(true);
    auto ready = prepare();
    auto count = ready ? countSelection() : Result<int>(ready.error());
    common::Ui().setWaitCursor(false);
    if (!count)
        return failDb(count.error());
    m_selected = *count;
    m_assets.emplace(m_db, m_period);
    auto records = m_assets->load();
    if (!records)
        return failDb(records.error());
    if (m_selected == 0 && *records == 0) {
        common::ShowInfo(u("没有需要过账的凭证。"));
        db::WriteLog(m_db, kLogId, 2);
        result.outcome = PostingOutcome::NothingToPost;
        return result;
    }
    m_maximum = m_selected + *records;
    progress(0);

    auto checked = checkPass();
    if (!checked)
        return failDb(checked.error());
    if (!*checked) {
        if (m_refusal) {
            QString text = m_refusal->text;
            if (!m_refusal->whole) {
                const QString group = blank(m_current.group) ? QString() : m_current.group + u("字");
                text = m_haveCurrent ? QString(group + u("第") + QString::number(m_current.number) +
                                               u("号凭证有错误：") + text)
                                     : QString(u("记账凭证中有错误：") + text);
            }
            return fail(text);
        }
        db::WriteLog(m_db, kLogId, 2);
        result.outcome = PostingOutcome::Cancelled;
        return result;
    }

    auto written = writePass();
    if (!written)
        return failDb(written.error());
    if (!*written) {
        db::WriteLog(m_db, kLogId, 2);
        result.outcome = PostingOutcome::Cancelled;
        return result;
    }
    progress(m_maximum);
    // Open voucher and asset windows show the posted state.
    for (const char* tag : {"VchEntry", "VchView", "FAEntry", "FAView"})
        common::RefreshWindowByTag(QString::fromLatin1(tag));
    db::WriteLog(m_db, kLogId, 3);
    result.outcome = PostingOutcome::Posted;
    result.totals = m_totals;
    result.summary = PostingSummaryText(m_totals);
    return result;
}

}  // namespace

QString FormatPostingAmount(Money amount) {
    // Half away from zero to cents.
    const std::int64_t raw = amount.raw();
    const std::int64_t cents = (raw >= 0 ? raw + 50 : raw - 50) / 100;
    const std::int64_t a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString PostingSummaryText(const PostingTotals& t) {
    QStringList lines{u("过账完成！"), QString()};
    if (t.inTableVouchers + t.offTableVouchers > 0) {
        lines << u("共有 ") + QString::number(t.inTableVouchers) + u(" 张表内记账凭证")
              << u("和   ") + QString::number(t.offTableVouchers) + u(" 张表外记账凭证")
              << u("表内借方金额合计：") + FormatPostingAmount(t.inDebit)
              << u("表内贷方金额合计：") + FormatPostingAmount(t.inCredit)
              << u("表外借方金额合计：") + FormatPostingAmount(t.offDebit)
              << u("表外贷方金额合计：") + FormatPostingAmount(t.offCredit) << QString();
    }
    if (t.changeDocuments > 0)
        lines << u("固定资产变动资料共 ") + QString::number(t.changeDocuments) + u(" 张");
    return lines.join(kCrLf);
}

PostingResult RunPosting(Db& db, const PostingRequest& request) {
    try {
        Run run(db, request);
        return run.run();
    } catch (const std::exception& e) {
        common::ReportError(u("过账过程中遇到错误，过账失败。（") + QString::fromUtf8(e.what()) + u("）"));
        db::WriteLog(db, kLogId, 2);
        return {};
    }
}

void AutoPost(Db& db) {
    if (db::GetPrefOfDatabase(db, 41).toBool())
        return;
    if (!db::GetOption(QStringLiteral("GL_AutoPost")).toBool())
        return;
    RunPosting(db, PostingRequest{});
}

}  // namespace qb::period

namespace qb::period {

void RegisterPostingModule() {
    voucher::EntryWindowHooks hooks = voucher::EntryHooks();
    hooks.posting = [](Db& db) { AutoPost(db); };
    voucher::SetEntryWindowHooks(hooks);
}

}  // namespace qb::period
