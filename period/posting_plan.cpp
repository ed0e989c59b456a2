/*
 * Turns posted voucher entries into net changes of stored balances, so that a table row is updated
 * once per run however many entries touch it. load() comes first, because the base currency, the
 * options and the chart of accounts decide which rows an entry reaches. add() then gathers totals
 * in memory: entries with items or quantities go through addEntry(), the others into a shorter sum
 * per account and currency. write() spreads those short sums over the account levels and applies
 * the totals to the balance, profit-and-loss and quantity tables, with a sign that posts them or
 * takes them back.
 */
#include "period/posting_plan.h"

#include "common/app_session.h"
#include "common/messages.h"
#include "db/account_codes.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/sql/read_columns.h"

#include <QSet>
#include <array>
#include <string>

namespace qb::period {

namespace {

bool blank(const QString& s) {
    return s.trimmed().isEmpty();
}

// ---- the movements of a run, one total per balance row ------------------

struct BalanceKey {
    QString acct, obj, cy;  // folded to upper case: the columns compare without case
    std::int64_t cls = 0;
    // True on the row that holds a foreign currency's amount converted to the base currency. The
    // same currency's own amount sits in a second row with false, so the flag has to be part of
    // the key or the two would be summed together.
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
    // Whole numbers, so sums over many entries are exact and a balance that returns to zero is
    // exactly zero. The quantities below are doubles and need rounding residue removed after each
    // write.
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
    // try_emplace builds a value only for a new key. If "usd" arrives after "USD", both fold to
    // the same key, the amounts land in one total and the row keeps the spelling "USD".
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
        // The running sum after this entry, in the order the entries were added. For a debit of
        // 100 and then a credit of 100 it is 100 and then 0, so runningVaries is set although the
        // total ends at zero; write() needs that to see that the balance was non-zero on the way.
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


}  // namespace

Result<void> PlanChart::load(Db& db) {
    // The order by folded code is a precondition of the detail test below, which looks at one
    // neighbour only: sorting puts the accounts under a code directly behind it.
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
        PlanAccount a;
        ReadColumns(*q, 0, a.code, a.multiClass, a.customer, a.department, a.employee);
        // An account without a class keeps classId unset rather than 0; classQty further down is
        // only set when classId has a value.
        if (!q->isNull(5))
            a.classId = q->value(5).toInt();
        a.qtyAux = q->getBool(6);
        a.group = int(q->value(7).toInt());
        m_index.insert(a.code.toUpper(), int(m_accounts.size()));
        m_accounts.push_back(std::move(a));
    }
    if (db.columnExists(QStringLiteral("GLCls"), QStringLiteral("FQtyAux"))) {
        auto c = db.prepare("SELECT FClsID FROM GLCls WHERE coalesce(FQtyAux, 0) <> 0");
        if (!c)
            return c.error();
        QSet<std::int64_t> counted;
        while (true) {
            auto more = c->next();
            if (!more)
                return more.error();
            if (!*more)
                break;
            counted.insert(c->value(0).toInt());
        }
        // classQty implies that classId is set. addEntry() relies on this when it dereferences
        // classId after testing classQty alone.
        for (PlanAccount& a : m_accounts)
            a.classQty = a.classId && counted.contains(*a.classId);
    }
    // A detail account is one whose next account in code order does not
    // lie under it.
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        // With 1001, 100101 and 1002 in order, 1001 is followed by a code that starts with it and
        // is no detail account, while 100101 and 1002 are. The last account has no follower and
        // always counts as detail.
        m_accounts[i].detail = i + 1 == m_accounts.size() ||
                               !m_accounts[i + 1].code.startsWith(m_accounts[i].code, Qt::CaseInsensitive);
    }
    for (PlanAccount& a : m_accounts) {
        QString level = a.code;
        // Walks from the account itself up through its parents, so levels[0] is the account and
        // later elements are its ancestors; addEntry() depends on that order. The walk stops at
        // the first code the chart does not hold, which is kept in missingLevel, and nothing above
        // the gap is added to levels.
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

QString PlanEntryColumns(Db& db) {
    // Both readers below take the columns by position, so a change of order here must be carried
    // into ReadPlanEntry(), kStored and PlanEntryReader::read(). Where the table has no FDC
    // column, NULL takes its place and the number of columns stays the same.
    return QStringLiteral(
               "FID, FGroup, FNum, FEntryID, FAcctID, FCustID, FDeptID, FEmplID, FClsID, FObjID, FCyID, FFcyAmt, "
               "FDebit, FCredit, FQty, FModule, FChecker, FDeleted, %1")
        .arg(db.columnExists("GLVch", "FDC") ? QStringLiteral("FDC") : QStringLiteral("NULL"));
}

PlanEntry ReadPlanEntry(const Query& q) {
    PlanEntry e;
    e.id = q.value(0).toInt();
    e.group = q.getText(1);
    e.number = int(q.value(2).toInt());
    e.entryId = int(q.value(3).toInt());
    ReadColumns(q, 4, e.acct, e.cust, e.dept, e.empl);
    if (!q.isNull(8))
        e.cls = q.value(8).toInt();
    ReadColumns(q, 9, e.obj, e.cy, e.fcy, e.debit, e.credit);
    e.qty = q.value(14).toDouble();
    ReadColumns(q, 15, e.module, e.checker, e.deleted);
    e.dc = q.getText(18).trimmed().toUpper();
    return e;
}

namespace {

enum class Stored : char { Int, Amount, Number, Text };
// How each of PlanEntryColumns is read.
constexpr Stored kStored[] = {Stored::Int,    Stored::Text,   Stored::Int,    Stored::Int,    Stored::Text,
                              Stored::Text,   Stored::Text,   Stored::Text,   Stored::Int,    Stored::Text,
                              Stored::Text,   Stored::Amount, Stored::Amount, Stored::Amount, Stored::Number,
                              Stored::Text,   Stored::Text,   Stored::Int,    Stored::Text};

}  // namespace

// Reads the row into m_columns and feeds the same values to the running hash. Since hash() and
// read() both come through here, a row adds the same bytes to the hash whichever of them handles
// it; calling both on one row would add it twice.
void PlanEntryReader::readRow(const Query& q) {
    static_assert(std::size(kStored) == kColumns);
    m_bytes.clear();
    auto bytes = [this](const void* data, size_t size) { m_bytes.append(static_cast<const char*>(data), size); };
    const int columns = std::min(q.columnCount(), kColumns);
    for (int c = 0; c < kColumns; ++c) {
        Column& v = m_columns[size_t(c)];
        v.null = c >= columns || q.isNull(c);
        if (v.null) {
            // The leading byte tells null from a value, so a null number and a stored 0 give
            // different hashes. The column's number, real or text is left from the previous row,
            // which is why readers of m_columns must test null first.
            m_bytes.push_back('\0');
            continue;
        }
        m_bytes.push_back('\1');
        switch (kStored[c]) {
        case Stored::Int:
            v.number = q.getInt(c);
            bytes(&v.number, sizeof v.number);
            break;
        case Stored::Amount:
            v.number = q.getMoney(c).raw();
            bytes(&v.number, sizeof v.number);
            break;
        case Stored::Number:
            v.real = q.getDouble(c);
            bytes(&v.real, sizeof v.real);
            break;
        case Stored::Text: {
            v.utf8 = q.getUtf8(c);
            const qsizetype size = v.utf8.size();
            // The length goes in before the text so that neighbouring columns cannot run together:
            // "AB" and "C" would otherwise give the same text bytes as "A" and "BC".
            bytes(&size, sizeof size);
            bytes(v.utf8.data(), size_t(size));
            break;
        }
        }
    }
    m_hash.addData(QByteArrayView(m_bytes.data(), qsizetype(m_bytes.size())));
}

QString PlanEntryReader::text(int col) {
    const Column& v = m_columns[size_t(col)];
    if (v.null)
        return QString();
    QHash<QByteArray, QString>& known = m_texts[size_t(col)];
    // fromRawData wraps the column's bytes without copying them, so a text already known costs no
    // new string. That key is only good for the lookup; the insert below stores its own copy of
    // the bytes, because the map outlives the row.
    const auto found = known.constFind(QByteArray::fromRawData(v.utf8.data(), v.utf8.size()));
    if (found != known.cend())
        return *found;
    QString t = QString::fromUtf8(v.utf8);
    // Item codes may all differ: the texts kept stay few.
    if (known.size() < 4096)
        known.insert(v.utf8.toByteArray(), t);
    return t;
}

void PlanEntryReader::hash(const Query& q) {
    readRow(q);
}

PlanEntry PlanEntryReader::read(const Query& q) {
    readRow(q);
    // Null reads as 0 here. The class in column 8 is tested separately, because an entry without a
    // class must stay distinct from one with class 0.
    auto number = [this](int col) { return m_columns[size_t(col)].null ? 0 : m_columns[size_t(col)].number; };
    PlanEntry e;
    e.id = number(0);
    e.group = text(1);
    e.number = int(number(2));
    e.entryId = int(number(3));
    e.acct = text(4);
    e.cust = text(5);
    e.dept = text(6);
    e.empl = text(7);
    if (!m_columns[8].null)
        e.cls = m_columns[8].number;
    e.obj = text(9);
    e.cy = text(10);
    e.fcy = Money::fromRaw(number(11));
    e.debit = Money::fromRaw(number(12));
    e.credit = Money::fromRaw(number(13));
    e.qty = m_columns[14].null ? 0.0 : m_columns[14].real;
    e.module = text(15);
    e.checker = text(16);
    e.deleted = number(17) != 0;
    e.dc = text(18).trimmed().toUpper();
    return e;
}

struct PostingPlan::Impl {
    explicit Impl(Db& database) : db(database) {}

    Result<void> addEntry(const PlanEntry& e, const PlanAccount& own, bool ownItems);
    void expandPlain();
    std::vector<PlanBreakdown> breakdownFor(std::int64_t id);

    Db& db;
    PostingPlan* plan = nullptr;
    PlanChart m_chart;
    Movements m_moves;
    QString m_baseCy;
    bool inputItems = false, detailQty = false;
    std::optional<Query> detailQuery;
    // Entries without items or quantities, summed per account, currency and
    // profit-and-loss choice before the walk over the levels: one map step
    // per entry instead of one per level, view and table.
    struct PlainKey {
        int account = 0;
        QString cy;  // folded
        // Part of the key because one account can have entries of module GL, which leave profit
        // and loss alone, next to entries of other modules, which move it.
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
    Result<std::vector<PlanBreakdown>> breakdown(std::int64_t id) { return plan->breakdown(id); }
};

PostingPlan::PostingPlan(Db& db) : d(std::make_unique<Impl>(db)) {
    d->plan = this;
}

PostingPlan::~PostingPlan() = default;

Result<void> PostingPlan::load() {
    // This option decides in ownItems() where the items of a multi-class account come from: the
    // entry's own fields, or the rows of GLVchDetail.
    d->inputItems = db::GetOption(QStringLiteral("GL_UseInputMobjForJZVch"))
                        .toText()
                        .compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0;
    // The session's base currency goes first and the stored preference is used only when the
    // session has none. It must be known before entries are added, since it decides whether an
    // entry counts as foreign and gets the additional row in its own currency.
    d->m_baseCy = common::CurrentSession.baseCurrency;
    if (d->m_baseCy.isEmpty())
        d->m_baseCy = db::GetPrefOfDatabase(d->db, 19).toText();
    // Older sets keep no quantity on the breakdown.
    d->detailQty = d->db.columnExists("GLVchDetail", "FQty");
    return d->m_chart.load(d->db);
}

const PlanChart& PostingPlan::chart() const {
    return d->m_chart;
}

bool PostingPlan::ownItems(const PlanEntry& e) const {
    return blank(e.module) || d->inputItems;
}

size_t PostingPlan::rowCount() const {
    return d->m_moves.rowCount();
}

Result<void> PostingPlan::add(const PlanEntry& e, int account) {
    const PlanAccount& a = d->m_chart.at(account);
    // Only entries that touch nothing but account totals may take the short way. Quantities kept
    // by class (classQty) need no test of their own, because they are booked only for an entry
    // that has a class, and such an entry goes to addEntry().
    if (!e.cls && !a.multiClass && !a.qtyAux) {
        auto [it, added] = d->m_plain.try_emplace(Impl::PlainKey{account, e.cy.toUpper(), e.module != QStringLiteral("GL")});
        if (added)
            it->second.cy = e.cy;
        it->second.d += e.debit.raw();
        it->second.c += e.credit.raw();
        (e.debit.isZero() ? it->second.fc : it->second.fd) += e.fcy.raw();
        return {};
    }
    return d->addEntry(e, a, ownItems(e));
}

Result<std::vector<PlanBreakdown>> PostingPlan::breakdown(std::int64_t id, std::optional<std::int64_t> cls) {
    std::vector<PlanBreakdown> rows;
    // Prepared at the first call and reused for later entries, so each call resets it before
    // binding. The rows are all copied into the vector before returning, which leaves the query
    // free for the next call.
    if (!d->detailQuery) {
        auto q = d->db.prepare(d->detailQty ? "SELECT FClsID, FObjID, FAmt, FFcyAmt, FQty FROM GLVchDetail WHERE FID = ?"
                                          : "SELECT FClsID, FObjID, FAmt, FFcyAmt, 0 FROM GLVchDetail WHERE FID = ?");
        if (!q)
            return q.error();
        d->detailQuery.emplace(std::move(*q));
    }
    Query& q = *d->detailQuery;
    q.reset();
    q.bind(1, id);
    while (true) {
        auto more = q.next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        PlanBreakdown b;
        b.cls = q.value(0).toInt();
        ReadColumns(q, 1, b.obj, b.amount, b.fcy);
        b.qty = q.value(4).toDouble();
        // With a class given, rows of other classes and rows without an item are left out. Without
        // one, rows lacking an item are returned too.
        if (cls && (b.cls != *cls || q.isNull(1)))
            continue;
        rows.push_back(std::move(b));
    }
    return rows;
}

// Works in three steps: collect the item rows of the entry's own account, pass the totals up the
// account levels and the item rows to the own account only, then book quantities. The amounts only
// reach the in-memory totals; the one database access is the breakdown query.
Result<void> PostingPlan::Impl::addEntry(const PlanEntry& e, const PlanAccount& own, bool ownItems) {
    const bool foreign = e.cy.compare(m_baseCy, Qt::CaseInsensitive) != 0;
    // The entry has a single foreign amount and the breakdown rows a single amount each, with no
    // side of their own. This flag places them: on the debit side if the debit is non-zero,
    // otherwise on the credit side.
    const bool debitSide = !e.debit.isZero();
    struct Amounts {
        std::int64_t d = 0, c = 0, fd = 0, fc = 0;
    };
    auto entryAmounts = [&] {
        Amounts a{e.debit.raw(), e.credit.raw(), 0, 0};
        (debitSide ? a.fd : a.fc) = e.fcy.raw();
        return a;
    };
    auto splitAmounts = [&](const PlanBreakdown& b) {
        Amounts a;
        (debitSide ? a.d : a.c) = b.amount.raw();
        (debitSide ? a.fd : a.fc) = b.fcy.raw();
        return a;
    };
    struct Row {
        std::int64_t cls;
        QString obj;
        Amounts amounts;
        // Points into splits, which therefore must not change once the rows are built. It is set
        // on the item's row and not on the "*" row of its class, so the breakdown's quantity is
        // booked once.
        const PlanBreakdown* split = nullptr;
    };
    // The rows of the entry's own account beyond its total.
    std::vector<Row> ownRows;
    std::vector<PlanBreakdown> splits;
    const Amounts whole = entryAmounts();
    // An account with a single class gets just the item's row. A multi-class account also gets a
    // "*" row per class, holding the total over that class's items.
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
        for (const PlanBreakdown& b : splits) {
            ownRows.push_back({b.cls, QStringLiteral("*"), splitAmounts(b)});
            ownRows.push_back({b.cls, b.obj, splitAmounts(b), &b});
        }
    }

    const bool pnlWanted = e.module.compare(QStringLiteral("GL"), Qt::CaseSensitive) != 0;
    const QString star = QStringLiteral("*");
    // Books one amount into its currency rows. With CNY as base, a debit of USD 100 worth 700 adds
    // 700 to the "*" row, 700 to the USD row with base true and 100 to the USD row with base
    // false. An entry of CNY 700 adds 700 to "*" and 700 to CNY, both with base false.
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
    // The side mark in dc lets an entry without amounts still move a quantity: debit 0, credit 0,
    // dc "D" and quantity 5 give a debit of 5 and an end quantity of +5.
    const bool qtyDebit = debitSide || e.dc == QStringLiteral("D");
    const bool qtyCredit = !e.credit.isZero() || e.dc == QStringLiteral("C");
    for (size_t level = 0; level < own.levels.size(); ++level) {
        const PlanAccount& a = m_chart.at(own.levels[level]);
        for (bool pnl : {false, true}) {
            // The group is tested at each level on that level's account, not once for the entry's
            // own account.
            if (pnl && (!pnlWanted || a.group < 500))
                continue;
            passes(a.code, 0, star, whole, pnl);
            // Ancestors receive the entry's total only; item rows stay with the account the entry
            // was made on.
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
    } else if (own.classQty && !own.multiClass && e.cls.value_or(0) != 0 && *e.cls == *own.classId) {
        // As the entry check asks the quantity and enabling carries the
        // opening: the item's row only, the account keeps none.
        const double q = e.qty;
        m_moves.addQty(own.code, *e.cls, e.obj, qtyDebit ? q : 0, qtyCredit ? q : 0, qtyDebit ? q : -q);
    }
    return {};
}

// Gives plain entries the same rows passes() would, once per sum instead of once per entry. Their
// running sums are lost in the merging, which does no harm: write() looks at them only for rows
// with a class, and these have class 0.
void PostingPlan::Impl::expandPlain() {
    const QString star = QStringLiteral("*");
    for (const auto& [key, sum] : m_plain) {
        const PlanAccount& own = m_chart.at(key.account);
        const bool foreign = sum.cy.compare(m_baseCy, Qt::CaseInsensitive) != 0;
        for (int level : own.levels) {
            const PlanAccount& a = m_chart.at(level);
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
    // Emptied so that another write() does not spread the same sums again. The totals in m_moves
    // stay, so the plan can be written to a further target.
    m_plain.clear();
}

// A sign of 1 posts the totals and -1 takes them back. Returns false as soon as tick asks to stop;
// rows written until then are not undone here, so the caller has to roll back.
Result<bool> PostingPlan::write(int period, int sign, const std::function<bool()>& tick, const PlanTarget& target) {
    d->expandPlain();
    Db& db = d->db;
    Movements& moves = d->m_moves;
    const bool add = sign > 0;
    auto missing = [](const QString& table) {
        return Error::data(QStringLiteral("%1 has no row for an entry taken back").arg(table));
    };
    auto ticked = [&] { return !tick || tick(); };
    auto wanted = [&](const QString& acct) { return !target.accepts || target.accepts(acct); };
    const QString balTable = target.balances, pnlTable = target.profitAndLoss, qtyTable = target.quantities;

    common::ErrorPosition = 12;
    // Posting creates a row that does not exist yet, with an opening balance of 0. Taking back
    // only updates, because the entry's posting must have left a row; if none is found, write()
    // fails instead of creating a negative one. Both forms return the new end balance, from which
    // the balance before the run is worked out below.
    auto bal = db.prepare(QString::fromLatin1(
        add ? "INSERT INTO %1 (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, FCredit, "
              "FYtdDebit, FYtdCredit, FEndBal) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, ?7, ?8, ?7 - ?8) "
              "ON CONFLICT (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase) DO UPDATE SET "
              "FDebit = IFNULL(FDebit, 0) + excluded.FDebit, FCredit = IFNULL(FCredit, 0) + excluded.FCredit, "
              "FYtdDebit = IFNULL(FYtdDebit, 0) + excluded.FDebit, "
              "FYtdCredit = IFNULL(FYtdCredit, 0) + excluded.FCredit, "
              "FEndBal = IFNULL(FEndBal, 0) + excluded.FEndBal RETURNING FEndBal"
            : "UPDATE %1 SET FDebit = IFNULL(FDebit, 0) + ?7, FCredit = IFNULL(FCredit, 0) + ?8, "
              "FYtdDebit = IFNULL(FYtdDebit, 0) + ?7, FYtdCredit = IFNULL(FYtdCredit, 0) + ?8, "
              "FEndBal = IFNULL(FEndBal, 0) + ?7 - ?8 WHERE FPeriod = ?1 AND FAcctID = ?2 AND FClsID = ?3 AND "
              "FObjID = ?4 AND FCyID = ?5 AND FBase = ?6 RETURNING FEndBal").arg(balTable));
    if (!bal)
        return bal.error();
    auto revive = db.prepare("UPDATE GLObj SET FDeleted = 0 WHERE FClsID = ? AND FObjID = ? AND FDeleted <> 0");
    if (!revive)
        return revive.error();
    for (const auto& [key, m] : moves.m_balances) {
        // Rows the target does not accept are passed over before tick, so they are not reported as
        // progress.
        if (!wanted(m.acct))
            continue;
        const std::int64_t debit = sign * m.debit, credit = sign * m.credit;
        bal->reset();
        bal->bindAll({period, m.acct, key.cls, m.obj, m.cy, key.base, Money::fromRaw(debit), Money::fromRaw(credit)});
        auto row = bal->next();
        if (!row)
            return row.error();
        if (!*row)
            return missing(balTable);
        const std::int64_t end = bal->getMoney(0).raw();
        // Steps the statement to its end before it is reset for the next row, and catches an error
        // that shows up late.
        while (*row) {
            row = bal->next();
            if (!row)
                return row.error();
        }
        if (target.reviveItems && key.cls != 0 && m.obj != QStringLiteral("*")) {
            // Non-zero after one of the entries: start + running sum k.
            const std::int64_t start = end - (debit - credit);
            // If the row stood at 50 and the run's only entry credits 50, the end is 0, start is 0
            // - (-50) = 50 and 50 + (-50) = 0, so the item keeps its deleted mark. A debit of 50
            // on an empty row gives 0 + 50 and clears it.
            const bool nonZeroSomewhere = m.runningVaries || start + sign * m.firstRunning != 0;
            if (nonZeroSomewhere) {
                revive->reset();
                revive->bindAll({key.cls, m.obj});
                if (auto r = revive->exec(); !r)
                    return r.error();
            }
        }
        if (!ticked())
            return false;
    }

    common::ErrorPosition = 13;
    auto pnl = db.prepare(QString::fromLatin1(
        add ? "INSERT INTO %1 (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD) VALUES (?1, ?2, ?3, ?4, ?5, "
              "?6, ?7, ?7) ON CONFLICT (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase) DO UPDATE SET "
              "fAmt = IFNULL(fAmt, 0) + excluded.fAmt, FYTD = IFNULL(FYTD, 0) + excluded.fAmt"
            : "UPDATE %1 SET fAmt = IFNULL(fAmt, 0) + ?7, FYTD = IFNULL(FYTD, 0) + ?7 WHERE FPeriod = ?1 AND "
              "FAcctID = ?2 AND FClsID = ?3 AND FObjID = ?4 AND FCyID = ?5 AND FBase = ?6").arg(pnlTable));
    if (!pnl)
        return pnl.error();
    for (const auto& [key, m] : moves.m_pnl) {
        if (!wanted(m.acct))
            continue;
        pnl->reset();
        pnl->bindAll({period, m.acct, key.cls, m.obj, m.cy, key.base, Money::fromRaw(sign * m.amount)});
        auto r = pnl->exec();
        if (!r)
            return r.error();
        // The posting form inserts or updates one row, so a count of 0 can only come from taking
        // back where no row exists.
        if (*r == 0)
            return missing(pnlTable);
        if (!ticked())
            return false;
    }

    common::ErrorPosition = 5;
    auto qty = db.prepare(QString::fromLatin1(
        add ? "INSERT INTO %1 (FPeriod, FAcctID, FClsID, FObjID, FBegQty, FDebit, FCredit, FYTDDebit, FYTDCredit, "
              "FEndQty) VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6, ?5, ?6, ?7) ON CONFLICT (FPeriod, FAcctID, FClsID, FObjID) DO "
              "UPDATE SET FDebit = IFNULL(FDebit, 0) + excluded.FDebit, FCredit = IFNULL(FCredit, 0) + excluded.FCredit, "
              "FYTDDebit = IFNULL(FYTDDebit, 0) + excluded.FDebit, FYTDCredit = IFNULL(FYTDCredit, 0) + "
              "excluded.FCredit, FEndQty = IFNULL(FEndQty, 0) + excluded.FEndQty"
            : "UPDATE %1 SET FDebit = IFNULL(FDebit, 0) + ?5, FCredit = IFNULL(FCredit, 0) + ?6, "
              "FYTDDebit = IFNULL(FYTDDebit, 0) + ?5, FYTDCredit = IFNULL(FYTDCredit, 0) + ?6, "
              "FEndQty = IFNULL(FEndQty, 0) + ?7 WHERE FPeriod = ?1 AND FAcctID = ?2 AND FClsID = ?3 AND FObjID = ?4")
                              .arg(qtyTable));
    if (!qty)
        return qty.error();
    // Quantities are floating point, so posting and taking back can leave a tiny residue: 0.1 +
    // 0.2 - 0.3 is about 5.6e-17, not 0. Values below 1e-9 are set to 0 so that later tests for
    // zero hold; nulls pass through unchanged.
    auto clean = db.prepare(QString::fromLatin1(
        "UPDATE %1 SET FDebit = CASE WHEN ABS(FDebit) < 1e-9 THEN 0 ELSE FDebit END, "
        "FCredit = CASE WHEN ABS(FCredit) < 1e-9 THEN 0 ELSE FCredit END, "
        "FYTDDebit = CASE WHEN ABS(FYTDDebit) < 1e-9 THEN 0 ELSE FYTDDebit END, "
        "FYTDCredit = CASE WHEN ABS(FYTDCredit) < 1e-9 THEN 0 ELSE FYTDCredit END, "
        "FEndQty = CASE WHEN ABS(FEndQty) < 1e-9 THEN 0 ELSE FEndQty END "
        "WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ?").arg(qtyTable));
    if (!clean)
        return clean.error();
    for (const auto& [key, m] : moves.m_qty) {
        if (!wanted(m.acct))
            continue;
        qty->reset();
        qty->bindAll({period, m.acct, key.cls, m.obj, sign * m.debit, sign * m.credit, sign * m.end});
        auto r = qty->exec();
        if (!r)
            return r.error();
        if (*r == 0)
            return missing(qtyTable);
        // Runs after the update of the same row, since it is the new sums that may carry the
        // residue.
        clean->reset();
        clean->bindAll({period, m.acct, key.cls, m.obj});
        if (auto c = clean->exec(); !c)
            return c.error();
        if (!ticked())
            return false;
    }
    return true;
}

}  // namespace qb::period
