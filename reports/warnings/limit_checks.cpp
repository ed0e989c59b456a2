/*
 * Compares account, item and budget figures with stored lower and upper limits, and builds one
 * message line for each limit crossed. VAcctAlert runs before a voucher is saved: three checks
 * each add the unposted rows and the voucher's own entries to the stored balance and test the
 * total. CheckUnpostedLimits instead walks the current period's unposted vouchers in order and
 * names the one at which a limit is first crossed. Both paths share the LimitTest tables, and
 * Selection decides which rows count. Read failures travel up as Result errors, and the user is
 * told only at the outermost functions.
 */
#include "reports/warnings/limit_checks.h"

#include "db/glpref.h"

#include "common/messages.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "platform/sql/db.h"
#include "reports/warnings/frmCheckMsg.h"
#include "reports/warnings/warning_support.h"
#include "voucher/entry_hooks.h"
#include "voucher/frmVoucher.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <functional>
#include <span>

namespace qb::reports {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The figures a limit is compared with.  For a profit-and-loss account
// `balance` is the period's amount and `ytdAmount` the year's.
struct Figures {
    // balance and ytdAmount are debit minus credit, so a credit balance of 500 is held as -500.
    // The other four are one-sided totals and are not netted.
    Money balance, debit, credit, ytdDebit, ytdCredit, ytdAmount;
    // Applied only when a limit is compared, in ValueOf; the running figures stay debit-positive
    // throughout.
    int direction = 1;
};

// Balance and Amount read the same field of Figures; they differ only in which kind of account the
// test table is meant for.
enum class Kind { Balance, DebitBalance, CreditBalance, Debit, YtdDebit, Credit, YtdCredit, Amount, YtdAmount };

// One limit: the column that holds it, the figure it is compared with, whether it is a ceiling or
// a floor, and the tail of the message. The message is UTF-8 and must be converted with fromUtf8.
struct LimitTest {
    const char* column;
    Kind kind;
    bool upper;
    const char* message;
};

// The order here is also the order of the message lines, and the position links a test to its
// limit: ReadLimits returns one amount for each entry at the same index.
constexpr std::array<LimitTest, 14> kAccountTests = {{
    {"FStartBal", Kind::Balance, false, "余额低于下限"},
    {"FEndBal", Kind::Balance, true, "余额超过上限"},
    {"FDStartBal", Kind::DebitBalance, false, "借方余额低于下限"},
    {"FDEndBal", Kind::DebitBalance, true, "借方余额超过上限"},
    {"FCStartBal", Kind::CreditBalance, false, "贷方余额低于下限"},
    {"FCEndBal", Kind::CreditBalance, true, "贷方余额超过上限"},
    {"FStartDebit", Kind::Debit, false, "借方发生额低于下限"},
    {"FEndDebit", Kind::Debit, true, "借方发生额超过上限"},
    {"FStartYtdDebit", Kind::YtdDebit, false, "借方本年累计发生额低于下限"},
    {"FEndYtdDebit", Kind::YtdDebit, true, "借方本年累计发生额超过上限"},
    {"FStartCredit", Kind::Credit, false, "贷方发生额低于下限"},
    {"FEndCredit", Kind::Credit, true, "贷方发生额超过上限"},
    {"FStartYtdCredit", Kind::YtdCredit, false, "贷方本年累计发生额低于下限"},
    {"FEndYtdCredit", Kind::YtdCredit, true, "贷方本年累计发生额超过上限"},
}};

// An item row has the account's limits but those of the debit and the
// credit balance.
constexpr std::array<LimitTest, 10> kItemTests = [] {
    // The size has to match the filter: 14 account tests less two debit-balance and two
    // credit-balance ones leaves 10. A further matching test in kAccountTests would write past the
    // array, which fails to compile; one fewer would leave an entry with a null column and
    // message.
    std::array<LimitTest, 10> tests{};
    std::size_t n = 0;
    for (const LimitTest& t : kAccountTests)
        if (t.kind != Kind::DebitBalance && t.kind != Kind::CreditBalance)
            tests[n++] = t;
    return tests;
}();

// These tests may use only Amount and YtdAmount, because StartFigures fills just balance and
// ytdAmount for a profit-and-loss row. A debit or credit test here would start from zero instead
// of the stored total.
constexpr std::array<LimitTest, 4> kPnlTests = {{
    {"FPnlStartAmt", Kind::Amount, false, "发生额低于下限"},
    {"FPnlEndAmt", Kind::Amount, true, "发生额超过上限"},
    {"FPnlStartYtdAmt", Kind::YtdAmount, false, "累计发生额低于下限"},
    {"FPnlEndYtdAmt", Kind::YtdAmount, true, "累计发生额超过上限"},
}};

// Budget limits are passed in by position, not looked up through the column names, so the lower
// test must stay first and the upper second in both budget tables.
constexpr std::array<LimitTest, 2> kBalanceBudgetTests = {{
    {"FStartVal", Kind::Balance, false, "余额低于预算下限"},
    {"FEndVal", Kind::Balance, true, "余额超过预算上限"},
}};
constexpr std::array<LimitTest, 2> kPnlBudgetTests = {{
    {"FStartVal", Kind::Amount, false, "发生额低于预算下限"},
    {"FEndVal", Kind::Amount, true, "发生额超过预算上限"},
}};

// The value a limit compares; nullopt when the limit does not apply now (a
// debit-balance limit on a balance that is not a debit one).
std::optional<Money> ValueOf(Kind kind, const Figures& f) {
    // Turns a debit-positive figure into the account's own sense. With a direction of -1 a balance
    // of -500 is compared as 500, so an upper limit of 400 is crossed; without the flip it would
    // look far below the limit.
    const auto times = [&](Money m) { return f.direction > 0 ? m : -m; };
    switch (kind) {
    case Kind::Balance:
    case Kind::Amount:
        return times(f.balance);
    // The one-sided balance limits ignore direction and go by the sign alone. A balance of -500
    // gives nothing for DebitBalance and 500 for CreditBalance; a zero balance gives nothing for
    // either, so even a lower limit is not reported.
    case Kind::DebitBalance:
        if (f.balance > Money{})
            return f.balance;
        return std::nullopt;
    case Kind::CreditBalance:
        if (f.balance < Money{})
            return -f.balance;
        return std::nullopt;
    case Kind::Debit:
        return f.debit;
    case Kind::YtdDebit:
        return f.ytdDebit;
    case Kind::Credit:
        return f.credit;
    case Kind::YtdCredit:
        return f.ytdCredit;
    case Kind::YtdAmount:
        return times(f.ytdAmount);
    }
    return std::nullopt;
}

// Tells whether one limit is broken. Zero means that no limit is set, so a limit of exactly zero
// cannot be expressed. The comparison is strict: with an upper limit of 1000, a figure of 1000
// passes and 1000.01 is reported.
bool Crossed(const LimitTest& t, Money limit, const Figures& f) {
    if (limit.isZero())
        return false;
    const std::optional<Money> v = ValueOf(t.kind, f);
    if (!v)
        return false;
    return t.upper ? *v > limit : *v < limit;
}

// Adds a line `prefix` + message for each limit the figures cross; true when any.
bool AddCrossed(std::span<const LimitTest> tests, std::span<const Money> limits, const Figures& f,
                const QString& prefix, QString& text) {
    // limits must hold at least as many amounts as tests, in the same order, since both are read
    // with one index. The loop does not stop at the first hit, so one row can give several lines.
    bool any = false;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        if (!Crossed(tests[i], limits[i], f))
            continue;
        text += prefix + QString::fromUtf8(tests[i].message) + kCrLf;
        any = true;
    }
    return any;
}

// A limit of a limit table: 0 (no limit) for Null; a value that is no
// amount is an error, never "no limit".
Result<Money> ReadLimit(const Value& v) {
    auto limit = LimitAmount(v);
    if (!limit)
        return limit.error();
    return limit->value_or(Money{});
}

// The limits of one row, by the tests' columns (a missing column reads 0).
Result<std::vector<Money>> ReadLimits(Query& q, std::span<const LimitTest> tests) {
    // Every test gets an entry, even when its column is missing, so that indexes stay in step with
    // the tests. Skipping a missing column would shift each later limit onto the wrong test.
    std::vector<Money> limits;
    for (const LimitTest& t : tests) {
        const int column = q.columnIndex(QString::fromLatin1(t.column));
        if (column < 0) {
            limits.push_back(Money{});
            continue;
        }
        auto limit = ReadLimit(q.value(column));
        if (!limit)
            return limit.error();
        limits.push_back(*limit);
    }
    return limits;
}

// The spans point at arrays with static storage, so callers may keep them. A profit-and-loss
// account takes its own tests whatever itemRow says.
std::span<const LimitTest> TestsOf(bool pnl, bool itemRow) {
    if (pnl)
        return kPnlTests;
    return itemRow ? std::span<const LimitTest>(kItemTests) : std::span<const LimitTest>(kAccountTests);
}

// "*" means all currencies and is not foreign: such a row is added up in base amounts, the only
// unit its vouchers have in common.
bool IsForeign(const QString& currency, const QString& base) {
    return currency != QLatin1String("*") && currency.compare(base, Qt::CaseInsensitive) != 0;
}

// The debit and credit of a voucher row or entry: base amounts, or for a
// foreign-currency row its own amount on its side.
struct Sides {
    Money debit, credit;
};
// The base amounts decide the side and the foreign amount gives the value. A row with base debit
// 700 and foreign amount 100 becomes debit 100, credit 0. A row with both sides zero counts as
// nothing, even if it carries a foreign amount. UnpostedSums states the same rule in SQL, so the
// two must change together.
Sides SidesOf(Money debit, Money credit, Money foreignAmount, bool foreign) {
    if (!foreign)
        return {debit, credit};
    if (!debit.isZero())
        return {foreignAmount, {}};
    if (!credit.isZero())
        return {{}, foreignAmount};
    return {};
}

// Which unposted voucher rows a limit row sees.
struct Selection {
    QString account;
    bool underAccount = false;  // every account whose code begins with it
    bool exactItem = false;     // only the class and item below
    std::int64_t cls = 0;
    QString item;               // "*" or empty for no item, as the caller reads it
    bool itemStar = false;      // a missing item reads "*" (else empty)
    QString currency;           // "*": all currencies
    // The voucher being saved: an edited one's stored rows are left out,
    // its entries count instead.
    const voucher::VoucherKey* saved = nullptr;
};

// Only an edited voucher has stored rows to leave out; a null key or another mode excludes
// nothing.
bool IsEdit(const voucher::VoucherKey* saved) {
    return saved && saved->mode == voucher::VoucherMode::Edit;
}

// Builds the WHERE text and pushes its values in the order of the placeholders. The text ends with
// two period placeholders that are not filled here: the caller must push the first and last period
// right after this call, before adding anything else. Covers applies the account, item and
// currency rules to entries in memory, so a change to one of them belongs in both.
QString SelectionSql(const Selection& s, Params& params) {
    QString sql;
    if (s.underAccount) {
        sql = UnderPrefixSql(QStringLiteral("FAcctID"));
        params.push_back(s.account);
        params.push_back(PrefixHigh(s.account));
    } else {
        sql = QStringLiteral("FAcctID = ?");
        params.push_back(s.account);
    }
    if (s.exactItem) {
        // With itemStar a null, blank or "*" item all compare as "*"; without it, null and blank
        // compare as empty. s.item must be written in the same form, or rows without an item are
        // missed.
        sql += s.itemStar ? QStringLiteral(" AND coalesce(FClsID, 0) = ? AND coalesce(nullif(FObjID, ''), '*') = ?")
                          : QStringLiteral(" AND coalesce(FClsID, 0) = ? AND coalesce(FObjID, '') = ?");
        params.push_back(s.cls);
        params.push_back(s.item);
    }
    if (s.currency != QLatin1String("*")) {
        sql += QStringLiteral(" AND FCyID = ? COLLATE NOCASE");
        params.push_back(s.currency);
    }
    if (IsEdit(s.saved)) {
        // The edited voucher's old amounts must not count beside its new entries. If it was stored
        // with debit 300 and is now 350, the total should rise by 350 and not by 650.
        sql += QStringLiteral(" AND NOT (FPeriod = ? AND FGroup = ? AND FNum = ?)");
        params.push_back(s.saved->FPeriod);
        params.push_back(s.saved->FGroup);
        params.push_back(s.saved->FNum);
    }
    // A null FPosted or FDeleted counts as not set, so such a row is still included. The unary
    // plus leaves the period's value alone but, in SQLite, keeps that term from being used to
    // choose an index.
    return sql + QStringLiteral(" AND +FPeriod BETWEEN ? AND ? AND NOT coalesce(FPosted, 0) AND NOT coalesce(FDeleted, 0)");
}

// Whether the selection holds an entry of the voucher being saved (the
// entry's blank currency is the base currency, its blank item "*").
bool Covers(const Selection& s, const voucher::VoucherEntry& e, const QString& base) {
    // The entry's period is not looked at; the caller's entries are taken to belong to the period
    // being tested.
    const QString account = e.FAcctID.trimmed();
    if (account.isEmpty())
        return false;
    if (s.underAccount ? !db::IsUnderAccount(account, s.account) : account.compare(s.account, Qt::CaseInsensitive) != 0)
        return false;
    if (s.exactItem) {
        const std::int64_t cls = e.FClsID.isMissing() ? 0 : e.FClsID.toInt();
        QString item = e.FObjID.trimmed();
        if (item.isEmpty() && s.itemStar)
            item = QStringLiteral("*");
        if (cls != s.cls || item.compare(s.item, Qt::CaseInsensitive) != 0)
            return false;
    }
    const QString currency = e.FCyID.trimmed().isEmpty() ? base : e.FCyID.trimmed();
    return s.currency == QLatin1String("*") || currency.compare(s.currency, Qt::CaseInsensitive) == 0;
}

// Every read below answers its error: a limit table that cannot be read
// must not pass for one without rows, nor a sum that failed for zero, or a
// voucher would be saved past its limits without a word.

// With `lastPeriod`, the unposted rows of the periods from `period` to it.
Result<Sides> UnpostedSums(Db& db, int period, const Selection& s, bool foreign, int lastPeriod = 0) {
    Params params;
    const QString where = SelectionSql(s, params);
    params.push_back(period);
    // The default of 0 collapses the range to one period: period 5 gives 5 to 5, while period 3
    // with lastPeriod 4 gives 3 to 4.
    params.push_back(std::max(period, lastPeriod));
    // The debit side wins when both base amounts are set, as in SidesOf, so stored rows and
    // entries of the voucher are split alike.
    const QString columns = foreign ? QStringLiteral("sum(CASE WHEN FDebit <> 0 THEN FFcyAmt ELSE 0 END), "
                                                     "sum(CASE WHEN FDebit = 0 AND FCredit <> 0 THEN FFcyAmt ELSE 0 END)")
                                    : QStringLiteral("sum(FDebit), sum(FCredit)");
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLVch WHERE %2").arg(columns, where));
    if (!q)
        return q.error();
    q->bindAll(params);
    auto row = q->next();
    if (!row)
        return row.error();
    if (!*row)
        return Sides{};
    return Sides{q->getMoney(0), q->getMoney(1)};
}

// Copies a stored balance row into the shape the tests read. For profit and loss the one-sided
// totals stay zero, which is harmless only because no profit-and-loss test uses them.
Figures StartFigures(const BalanceRow& row, bool pnl, int direction) {
    Figures f;
    f.direction = direction;
    if (pnl) {
        f.balance = row.amt;
        f.ytdAmount = row.ytd;
    } else {
        f.balance = row.endBal;
        f.debit = row.debit;
        f.credit = row.credit;
        f.ytdDebit = row.ytdDebit;
        f.ytdCredit = row.ytdCredit;
    }
    return f;
}

// The figures a limit row starts from in `period`: its balance row.  A
// period after the current one has no rows yet: it starts from the current
// period's closing and year to date with the unposted vouchers of the
// periods from the current one to the one before it, and no movement yet.
Result<Figures> StartFiguresIn(Db& db, bool pnl, int period, int current, const QString& code, std::int64_t cls,
                               const QString& item, const QString& currency, int direction, const Selection& s,
                               bool foreign) {
    // With no current period (below 1) the requested period is always read directly.
    const bool later = current >= 1 && period > current;
    const auto stored = LoadBalanceRow(db, pnl, later ? current : period, code, cls, item, currency);
    if (!stored)
        return stored.error();
    const Figures carried = StartFigures(*stored, pnl, direction);
    if (!later)
        return carried;
    // The range stops at period - 1 because the callers add the movement of period itself. With
    // current 3 and period 5, this sums periods 3 and 4 and the caller then adds 5; including it
    // here would count it twice.
    const auto between = UnpostedSums(db, current, s, foreign, period - 1);
    if (!between)
        return between.error();
    Figures f;
    f.direction = direction;
    const Money net = between->debit - between->credit;
    // A balance carries into the next period but a profit-and-loss amount starts again at zero. A
    // closing balance of 1000 with debit 300 and credit 100 in between gives 1200 for a balance
    // account; for profit and loss only the year-to-date amount grows by 200.
    if (!pnl)
        f.balance = carried.balance + net;
    f.ytdAmount = carried.ytdAmount + net;
    f.ytdDebit = carried.ytdDebit + between->debit;
    f.ytdCredit = carried.ytdCredit + between->credit;
    return f;
}

// Applies one movement to every running figure at once, in debit-positive terms. A credit of 200
// on a balance of -500 gives -700, which ValueOf shows as 700 for an account with a direction of
// -1.
void AddMovement(Figures& f, Money debit, Money credit) {
    f.balance += debit - credit;
    f.ytdAmount += debit - credit;
    f.debit += debit;
    f.credit += credit;
    f.ytdDebit += debit;
    f.ytdCredit += credit;
}

std::int64_t ClassOf(const voucher::VoucherEntry& e) { return e.FClsID.isMissing() ? 0 : e.FClsID.toInt(); }

// Entries with a blank account are passed over by the save checks and do not count towards any
// sum.
bool Used(const voucher::VoucherEntry& e) { return !e.FAcctID.trimmed().isEmpty(); }

// The first row of a limit table's query; nullopt when there is none.
Result<std::optional<Query>> SeekRow(Db& db, const QString& table, const QString& where, const Params& params) {
    auto q = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where));
    if (!q)
        return q.error();
    q->bindAll(params);
    auto row = q->next();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<Query>();
    return std::optional<Query>(std::move(*q));
}

// The name of an item; empty when GLObj lacks it.
Result<QString> ItemName(Db& db, std::int64_t cls, const QString& item) {
    auto name = db.scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"), {cls, item});
    if (!name)
        return name.error();
    return name->toText();
}

// No account follows the code under it in the chart (db::IsDetailAccount,
// with its read checked).
Result<bool> DetailAccount(Db& db, const QString& code) {
    // Codes that begin with this one sort directly after it, so the next code alone settles the
    // question. For 1002, a next code of 100201 means it has accounts below it, while 1003 or no
    // code at all means it is a detail account.
    auto next =
        db.scalar(QStringLiteral("SELECT FAcctID FROM GLAcct WHERE FAcctID > ? ORDER BY FAcctID LIMIT 1"), {code});
    if (!next)
        return next.error();
    return next->isMissing() || !db::IsUnderAccount(next->toText(), code);
}

}  // namespace

namespace {

// The voucher's own entries on a selection, by side, in the selection's units.
Sides EntrySides(const Selection& s, const std::vector<voucher::VoucherEntry>& entries, bool foreign,
                 const QString& base) {
    Sides sum;
    for (const voucher::VoucherEntry& e : entries) {
        if (!Covers(s, e, base))
            continue;
        const Sides one = SidesOf(e.FDebit, e.FCredit, e.FFcyAmt, foreign);
        sum.debit += one.debit;
        sum.credit += one.credit;
    }
    return sum;
}

// A limit row once met: the keys of the rows tested already.
QString RowKey(const QString& account, std::int64_t cls, const QString& item, const QString& currency) {
    return account.toUpper() + u'\x1f' + QString::number(cls) + u'\x1f' + item.toUpper() + u'\x1f' +
           currency.toUpper();
}

}  // namespace

// Tests the account limits touched by a voucher and appends to text, so earlier messages stay.
// Answers true when at least one limit is crossed and false when there is none or the table is
// absent; an error means the check could not be completed.
Result<bool> OverLimitation(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, QString& text,
                            const voucher::VoucherKey* saved) {
    if (!db.tableExists(QStringLiteral("DSAcctWarning")))
        return false;
    const auto calendar = LoadSetCalendar(db);
    if (!calendar)
        return calendar.error();
    const QString base = calendar->baseCurrency;
    bool any = false;
    QSet<QString> tested;
    // One limit row: the stored figures, the period's other unposted rows and
    // every entry of the voucher the row covers.
    const auto test = [&](Query& row, const QString& code, bool own, std::int64_t cls, const QString& item,
                          const QString& currency) -> Result<void> {
        // Several entries can lead to the same limit row. The first visit already sums every entry
        // the row covers, so a second would only repeat its messages.
        if (tested.contains(RowKey(code, cls, item, currency)))
            return {};
        tested.insert(RowKey(code, cls, item, currency));
        const auto facts = LoadAccountFacts(db, code);
        if (!facts)
            return facts.error();
        if (!*facts)
            return {};
        // Groups from 500 up are handled as profit and loss. This picks the kind of balance row,
        // the set of tests and the account label, so all three have to use the same flag.
        const bool pnl = (*facts)->group >= 500;
        const bool foreign = IsForeign(currency, base);
        Selection s;
        s.account = code;
        // A row found on an ancestor stands for the whole branch, so vouchers on all accounts
        // below it count, not just the entry's own.
        s.underAccount = !own;
        // The account's whole-account row holds every item of it.
        s.exactItem = own && !(cls == 0 && item == QLatin1String("*"));
        s.itemStar = true;
        s.cls = cls;
        s.item = item;
        s.currency = currency;
        s.saved = saved;
        auto start = StartFiguresIn(db, pnl, period, calendar->period, code, cls, item, currency, (*facts)->direction,
                                    s, foreign);
        if (!start)
            return start.error();
        Figures f = *start;
        const auto u = UnpostedSums(db, period, s, foreign);
        if (!u)
            return u.error();
        const Sides mine = EntrySides(s, entries, foreign, base);
        // The figures now show the state after saving. A stored balance of 800, other unposted
        // debits of 150 and this voucher's debit of 100 make 1050, which crosses an upper limit of
        // 1000 although no part does so alone.
        AddMovement(f, u->debit + mine.debit, u->credit + mine.credit);
        const auto tests = TestsOf(pnl, false);
        const auto limits = ReadLimits(row, tests);
        if (!limits)
            return limits.error();
        // The non-short-circuiting form matters: AddCrossed must run for every row to write its
        // messages, even after an earlier one was crossed.
        any |= AddCrossed(tests, *limits, f, (pnl ? QStringLiteral("损益科目") : QStringLiteral("科目")) + code, text);
        return {};
    };
    const QString where = QStringLiteral("FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ? AND FPeriod = ?");
    for (const voucher::VoucherEntry& e : entries) {
        if (!Used(e))
            continue;
        const QString currency = e.FCyID.trimmed().isEmpty() ? base : e.FCyID.trimmed();
        const std::int64_t cls = ClassOf(e);
        const QString item = e.FObjID.trimmed().isEmpty() ? QStringLiteral("*") : e.FObjID.trimmed();
        // The entry's own account: its item's row and its whole-account row;
        // without either, the nearest ancestor with a row.
        const QString account = e.FAcctID.trimmed();
        bool found = false;
        // Both keys are tried and both rows are tested when present; an item limit does not
        // replace the limit on the whole account.
        std::vector<std::pair<std::int64_t, QString>> ownKeys;
        if (cls != 0 && item != QLatin1String("*"))
            ownKeys.emplace_back(cls, item);
        ownKeys.emplace_back(0, QStringLiteral("*"));
        for (const auto& [keyCls, keyItem] : ownKeys) {
            auto row = SeekRow(db, QStringLiteral("DSAcctWarning"), where, {account, keyCls, keyItem, currency, period});
            if (!row)
                return row.error();
            if (!*row)
                continue;
            found = true;
            if (auto r = test(**row, account, true, keyCls, keyItem, currency); !r)
                return r.error();
        }
        // Climbs only when the account has no row of its own, and stops at the nearest ancestor
        // that has one. found is set before the test, so a row already tested for another entry
        // still ends the climb.
        for (QString code = db::ParentAccountCode(account); !found && !code.isEmpty(); code = db::ParentAccountCode(code)) {
            auto row = SeekRow(db, QStringLiteral("DSAcctWarning"), where,
                               {code, 0, QStringLiteral("*"), currency, period});
            if (!row)
                return row.error();
            if (!*row)
                continue;
            found = true;
            if (auto r = test(**row, code, false, 0, QStringLiteral("*"), currency); !r)
                return r.error();
        }
    }
    return any;
}

// Tests the limits set on an item within an account, for entries with a class above zero. Unlike
// the account check it does not climb to parent accounts: the row must match class, item, account,
// currency and period. Messages are appended to text.
Result<bool> ObjOverLimitation(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, QString& text,
                               const voucher::VoucherKey* saved) {
    if (!db.tableExists(QStringLiteral("DSClsWarning")))
        return false;
    const auto calendar = LoadSetCalendar(db);
    if (!calendar)
        return calendar.error();
    const QString base = calendar->baseCurrency;
    bool any = false;
    QSet<QString> tested;
    for (const voucher::VoucherEntry& e : entries) {
        const std::int64_t cls = ClassOf(e);
        if (!Used(e) || cls <= 0)
            continue;
        const QString account = e.FAcctID.trimmed();
        const QString currency = e.FCyID.trimmed().isEmpty() ? base : e.FCyID.trimmed();
        const QString item = e.FObjID.trimmed();
        if (tested.contains(RowKey(account, cls, item, currency)))
            continue;
        // Recorded before the lookup, so entries that share a key without a limit row cost one
        // query and not one each.
        tested.insert(RowKey(account, cls, item, currency));
        auto row = SeekRow(db, QStringLiteral("DSClsWarning"),
                           QStringLiteral("FClsID = ? AND FObjID = ? AND FAcctID = ? AND FCyID = ? AND FPeriod = ?"),
                           {cls, item, account, currency, period});
        if (!row)
            return row.error();
        if (!*row)
            continue;
        const auto facts = LoadAccountFacts(db, account);
        if (!facts)
            return facts.error();
        const auto name = ItemName(db, cls, item);
        if (!name)
            return name.error();
        const bool foreign = IsForeign(currency, base);
        // itemStar stays off because the item is used here as entered: a blank one stays blank in
        // the lookup, in the SQL and in Covers alike.
        Selection s;
        s.account = account;
        s.exactItem = true;
        s.cls = cls;
        s.item = item;
        s.currency = currency;
        s.saved = saved;
        auto start = StartFiguresIn(db, false, period, calendar->period, account, cls, item, currency,
                                    *facts ? (*facts)->direction : 1, s, foreign);
        if (!start)
            return start.error();
        Figures f = *start;
        const auto u = UnpostedSums(db, period, s, foreign);
        if (!u)
            return u.error();
        const Sides mine = EntrySides(s, entries, foreign, base);
        AddMovement(f, u->debit + mine.debit, u->credit + mine.credit);
        const auto limits = ReadLimits(**row, kItemTests);
        if (!limits)
            return limits.error();
        any |= AddCrossed(kItemTests, *limits, f,
                          QStringLiteral("科目") + account + QStringLiteral("的核算项目-") + *name, text);
    }
    return any;
}

namespace {

// The approved budget row of the year and period for an account code.
Result<std::optional<std::pair<Money, Money>>> BudgetRow(Db& db, int year, int period, const QString& code) {
    using Limits = std::optional<std::pair<Money, Money>>;
    auto q = db.prepare(QStringLiteral("SELECT f.FStartVal, f.FEndVal FROM DSAcctForecast f JOIN DSScheme s ON "
                                       "s.FSchemeID = f.FSchemeID WHERE f.FYear = ? AND f.FPeriod = ? AND "
                                       "f.FAcctID = ? AND s.FApproved"));
    if (!q)
        return q.error();
    q->bindAll({year, period, code});
    auto row = q->next();
    if (!row)
        return row.error();
    if (!*row)
        return Limits();
    const auto lower = ReadLimit(q->value(0));
    if (!lower)
        return lower.error();
    const auto upper = ReadLimit(q->value(1));
    if (!upper)
        return upper.error();
    return Limits(std::make_pair(*lower, *upper));
}

// Both tables are needed because the budget queries join them.
bool BudgetTablesPresent(Db& db) {
    return db.tableExists(QStringLiteral("DSAcctForecast")) && db.tableExists(QStringLiteral("DSScheme"));
}

}  // namespace

// Tests the budget of the nearest account, from the entry's own code upwards, that has an approved
// row. Budgets cover a whole branch in all currencies, so the sums are in base amounts and include
// every account under that code.
Result<bool> AcctForecast(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, QString& text,
                          const voucher::VoucherKey* saved) {
    if (!BudgetTablesPresent(db))
        return false;
    const auto calendar = LoadSetCalendar(db);
    if (!calendar)
        return calendar.error();
    bool any = false;
    QSet<QString> tested;
    for (const voucher::VoucherEntry& e : entries) {
        if (!Used(e))
            continue;
        QString code = e.FAcctID.trimmed();
        std::optional<std::pair<Money, Money>> budget;
        while (!code.isEmpty()) {
            auto found = BudgetRow(db, calendar->year, period, code);
            if (!found)
                return found.error();
            // The assignment is meant: the condition asks whether a row was found, not whether its
            // amounts differ from zero.
            if ((budget = *found))
                break;
            code = db::ParentAccountCode(code);
        }
        // code now names the account that holds the budget, not the entry's. Two entries on
        // different accounts below it lead to one test, which already includes both.
        if (!budget || tested.contains(code.toUpper()))
            continue;
        tested.insert(code.toUpper());
        const auto facts = LoadAccountFacts(db, code);
        if (!facts)
            return facts.error();
        if (!*facts)
            continue;
        const bool pnl = (*facts)->group >= 500;
        Selection s;
        s.account = code;
        s.underAccount = true;
        s.currency = QStringLiteral("*");
        s.saved = saved;
        const auto u = UnpostedSums(db, period, s, false);
        if (!u)
            return u.error();
        auto start = StartFiguresIn(db, pnl, period, calendar->period, code, 0, QStringLiteral("*"),
                                    QStringLiteral("*"), (*facts)->direction, s, false);
        if (!start)
            return start.error();
        Figures f = *start;
        const Sides mine = EntrySides(s, entries, false, calendar->baseCurrency);
        // Only balance is brought up to date, since the budget tests read nothing else. A budget
        // test on a debit, credit or year-to-date figure would need AddMovement here instead.
        f.balance += u->debit - u->credit + mine.debit - mine.credit;
        const auto& tests = pnl ? kPnlBudgetTests : kBalanceBudgetTests;
        const Money limits[2] = {budget->first, budget->second};
        any |= AddCrossed(tests, limits, f, (pnl ? QStringLiteral("损益科目") : QStringLiteral("科目")) + code, text);
    }
    return any;
}

// Treats the entries as a new voucher. Since the mode is not Edit, the rest of the key is not used
// to leave out stored rows.
bool VAcctAlert(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries,
                const std::function<bool(QString&)>& ask) {
    return VAcctAlert(db, period, entries, voucher::VoucherKey{voucher::VoucherMode::New, period, {}, 0}, ask);
}

// Answers whether the save may go on. With messages the decision is left to ask, which receives
// the text by reference; without messages, or when ask is empty, the answer is true.
bool VAcctAlert(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, const voucher::VoucherKey& saved,
                const std::function<bool(QString&)>& ask) {
    QString text;
    // The three checks must keep the same signature to stand in this list, and its order is the
    // order of the messages.
    for (const auto& check : {OverLimitation, ObjOverLimitation, AcctForecast}) {
        // This tests for a failed read, not for a crossed limit: a check that answers false has
        // still succeeded. Whether anything was crossed is judged from text after the loop.
        if (!check(db, period, entries, text, &saved)) {
            // The save goes on, but not unchecked without a word.
            common::ShowInfo(QStringLiteral("账套错误！"));
            return true;
        }
    }
    if (text.isEmpty())
        return true;
    return !ask || ask(text);
}

// ---------------------------------------------------------------------------
// The unposted vouchers of the current period

namespace {

// One unposted voucher row with its amounts in the selection's units and the label that goes into
// the message.
struct UnpostedRow {
    Money debit, credit;
    QString voucher;  // "在<date>日<group><number>"
};

Result<std::vector<UnpostedRow>> UnpostedRows(Db& db, int period, const Selection& s, bool foreign) {
    std::vector<UnpostedRow> rows;
    Params params;
    const QString where = SelectionSql(s, params);
    // Fills the two period placeholders left open by SelectionSql; the same value twice limits the
    // range to one period.
    params.push_back(period);
    params.push_back(period);
    auto q = db.prepare(QStringLiteral("SELECT FDebit, FCredit, FFcyAmt, FDate, FGroup, FNum FROM GLVch WHERE %1 "
                                       "ORDER BY FDate, FSerialNum, FEntryID")
                            .arg(where));
    if (!q)
        return q.error();
    q->bindAll(params);
    auto walked = q->forEach([&] {
        const Sides sides = SidesOf(q->getMoney(0), q->getMoney(1), q->getMoney(2), foreign);
        rows.push_back({sides.debit, sides.credit,
                        QStringLiteral("在") + q->getDate(3).toString(QStringLiteral("yyyy年M月d")) +
                            QStringLiteral("日") + q->getText(4).trimmed() + QString::number(q->getInt(5))});
    });
    if (!walked)
        return walked.error();
    return rows;
}

// Walks the rows from the start figures; each limit is reported once, at
// the first row where the running figure lies beyond it.
bool WalkLimits(const std::vector<UnpostedRow>& rows, Figures f, std::span<const LimitTest> tests,
                const std::vector<Money>& limits, const QString& prefix, QString& lines) {
    std::vector<bool> open(tests.size());
    int remaining = 0;
    for (std::size_t i = 0; i < tests.size(); ++i)
        if (!limits[i].isZero()) {
            // Counting only limits that are set lets the walk end as soon as each has been
            // reported, or at once when there are none.
            open[i] = true;
            ++remaining;
        }
    bool any = false;
    for (const UnpostedRow& r : rows) {
        if (remaining == 0)
            break;
        AddMovement(f, r.debit, r.credit);
        for (std::size_t i = 0; i < tests.size(); ++i) {
            if (!open[i] || !Crossed(tests[i], limits[i], f))
                continue;
            lines += prefix + r.voucher + QStringLiteral("号凭证") + QString::fromUtf8(tests[i].message) + kCrLf;
            open[i] = false;
            --remaining;
            any = true;
        }
    }
    return any;
}

// The item and currency a warning row names: a blank item stands for every item ("*"), a blank currency for
// the base currency.
struct WarningKey {
    std::int64_t cls = 0;
    QString item;
    QString currency;
};

// The query must stand on a row. Class 0 with item "*" is the form callers recognise as the whole
// account, so blanks are brought to it here.
WarningKey ReadWarningKey(Query& q, const QString& baseCurrency) {
    WarningKey key;
    const Value clsValue = q.value(QStringLiteral("FClsID"));
    key.cls = clsValue.isMissing() ? 0 : clsValue.toInt();
    key.item = q.value(QStringLiteral("FObjID")).toText().trimmed();
    if (key.item.isEmpty())
        key.item = QStringLiteral("*");
    key.currency = q.value(QStringLiteral("FCyID")).toText().trimmed();
    if (key.currency.isEmpty())
        key.currency = baseCurrency;
    return key;
}

// Lets a caller skip a row without limits before it reads the balance and the vouchers for it.
bool AllZero(const std::vector<Money>& limits) {
    return std::all_of(limits.begin(), limits.end(), [](Money m) { return m.isZero(); });
}

// The rows of a limit table (DSAcctWarning, DSClsWarning) for the current
// period in `order`, each whose account the chart knows: `visit` gets the
// row, its account with the account's facts and the row's key.  Nothing
// is visited when the set has no such table; the first failed read, the
// table's or a visit's, ends the walk.
using WarningRowVisit = std::function<Result<void>(Query& row, const SetCalendar& calendar, const QString& account,
                                                   const AccountFacts& facts, const WarningKey& key)>;
// table and order are joined into the SQL text, so they must be fixed names.
Result<void> ForEachWarningRow(Db& db, const QString& table, const QString& order, const WarningRowVisit& visit) {
    if (!db.tableExists(table))
        return {};
    const auto calendar = LoadSetCalendar(db);
    if (!calendar)
        return calendar.error();
    auto q =
        db.prepare(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE FPeriod = ? ORDER BY ") + order);
    if (!q)
        return q.error();
    q->bind(1, calendar->period);
    while (true) {
        auto row = q->next();
        if (!row)
            return row.error();
        if (!*row)
            return {};
        const QString account = q->value(QStringLiteral("FAcctID")).toText().trimmed();
        const auto facts = LoadAccountFacts(db, account);
        if (!facts)
            return facts.error();
        if (!*facts)
            continue;
        // The visitor reads columns from the same query that drives this loop. It must not step or
        // rebind it, or rows would be lost.
        if (auto r = visit(*q, *calendar, account, **facts, ReadWarningKey(*q, calendar->baseCurrency)); !r)
            return r;
    }
}

// Replaces text, unlike the save checks, which append to it. When there are no lines, text is left
// as it was and no heading is written.
bool FinishBlock(const char* heading, const QString& lines, QString& text) {
    if (lines.isEmpty())
        return false;
    text = QString::fromUtf8(heading) + kCrLf + lines;
    return true;
}

}  // namespace

// Walks the unposted vouchers of the current period against each account limit row. Here the limit
// table drives the work, so a row is tested without any voucher entry pointing to it.
Result<bool> CheckAcctOver(Db& db, QString& text) {
    QString lines;
    const auto visit = [&](Query& q, const SetCalendar& calendar, const QString& account, const AccountFacts& facts,
                           const WarningKey& key) -> Result<void> {
        const auto& [cls, item, currency] = key;
        const bool pnl = facts.group >= 500;
        const auto tests = TestsOf(pnl, false);
        const auto read = ReadLimits(q, tests);
        if (!read)
            return read.error();
        const std::vector<Money>& limits = *read;
        if (AllZero(limits))
            return {};
        const auto detail = DetailAccount(db, account);
        if (!detail)
            return detail.error();
        Selection s;
        s.account = account;
        // An account with others below it is tested as a whole branch, while a detail account is
        // tested on its own code.
        s.underAccount = !*detail;
        // A whole-account row of a detail account holds every item of it.
        s.exactItem = *detail && !(cls == 0 && item == QLatin1String("*"));
        s.itemStar = true;
        // Off the detail level the row's class and item are set aside and the whole account is
        // used. The stored balance below is read with these same values, so the starting figure
        // and the vouchers added to it have one scope.
        s.cls = *detail ? cls : 0;
        s.item = *detail ? item : QStringLiteral("*");
        s.currency = currency;
        const bool foreign = IsForeign(currency, calendar.baseCurrency);
        const auto stored = LoadBalanceRow(db, pnl, calendar.period, account, s.cls, s.item, currency);
        if (!stored)
            return stored.error();
        const auto rows = UnpostedRows(db, calendar.period, s, foreign);
        if (!rows)
            return rows.error();
        // The returned flag is not needed: FinishBlock judges by whether any lines were written.
        WalkLimits(*rows, StartFigures(*stored, pnl, facts.direction), tests, limits,
                   (pnl ? QStringLiteral("损益科目") : QStringLiteral("科目")) + account, lines);
        return {};
    };
    const QString order = QStringLiteral("FAcctID, FClsID, FObjID, FCyID");
    if (auto r = ForEachWarningRow(db, QStringLiteral("DSAcctWarning"), order, visit); !r)
        return r.error();
    return FinishBlock("科目：", lines, text);
}

// Does the same walk for item limits. It reads the balance row as a balance account's and uses the
// item tests whatever the account's group is.
Result<bool> CheckClsOver(Db& db, QString& text) {
    QString lines;
    const auto visit = [&](Query& q, const SetCalendar& calendar, const QString& account, const AccountFacts& facts,
                           const WarningKey& key) -> Result<void> {
        const auto& [cls, item, currency] = key;
        const auto read = ReadLimits(q, kItemTests);
        if (!read)
            return read.error();
        const std::vector<Money>& limits = *read;
        if (AllZero(limits))
            return {};
        const auto name = ItemName(db, cls, item);
        if (!name)
            return name.error();
        Selection s;
        s.account = account;
        s.exactItem = true;
        // ReadWarningKey has turned a blank item into "*", so voucher rows without an item must
        // read as "*" too.
        s.itemStar = true;
        s.cls = cls;
        s.item = item;
        s.currency = currency;
        const bool foreign = IsForeign(currency, calendar.baseCurrency);
        const auto stored = LoadBalanceRow(db, false, calendar.period, account, cls, item, currency);
        if (!stored)
            return stored.error();
        const auto rows = UnpostedRows(db, calendar.period, s, foreign);
        if (!rows)
            return rows.error();
        WalkLimits(*rows, StartFigures(*stored, false, facts.direction), kItemTests, limits,
                   QStringLiteral("科目") + account + QStringLiteral("的核算项目-") + *name, lines);
        return {};
    };
    const QString order = QStringLiteral("FClsID, FObjID, FAcctID, FCyID");
    if (auto r = ForEachWarningRow(db, QStringLiteral("DSClsWarning"), order, visit); !r)
        return r.error();
    return FinishBlock("核算项目：", lines, text);
}

// Walks the vouchers against every approved budget row of the current year and period. Each budget
// is tested on its own branch, so a voucher can be named under an account and again under its
// parent.
Result<bool> CheckAcctForecast(Db& db, QString& text) {
    if (!BudgetTablesPresent(db))
        return false;
    const auto calendar = LoadSetCalendar(db);
    if (!calendar)
        return calendar.error();
    auto q = db.prepare(QStringLiteral("SELECT f.FAcctID, f.FStartVal, f.FEndVal FROM DSAcctForecast f JOIN DSScheme s "
                                       "ON s.FSchemeID = f.FSchemeID WHERE f.FYear = ? AND f.FPeriod = ? AND "
                                       "s.FApproved ORDER BY f.FAcctID"));
    if (!q)
        return q.error();
    q->bindAll({calendar->year, calendar->period});
    QString lines;
    while (true) {
        auto row = q->next();
        if (!row)
            return row.error();
        if (!*row)
            break;
        const QString account = q->getText(0).trimmed();
        const auto facts = LoadAccountFacts(db, account);
        if (!facts)
            return facts.error();
        if (!*facts)
            continue;
        Selection s;
        s.account = account;
        s.underAccount = true;
        s.currency = QStringLiteral("*");
        const auto rows = UnpostedRows(db, calendar->period, s, false);
        if (!rows)
            return rows.error();
        // Without vouchers there is nothing to name, so the balance and limit reads are saved.
        if (rows->empty())
            continue;
        const bool pnl = (*facts)->group >= 500;
        const auto stored =
            LoadBalanceRow(db, pnl, calendar->period, account, 0, QStringLiteral("*"), QStringLiteral("*"));
        if (!stored)
            return stored.error();
        const auto lower = ReadLimit(q->value(1));
        if (!lower)
            return lower.error();
        const auto upper = ReadLimit(q->value(2));
        if (!upper)
            return upper.error();
        // Lower first, then upper, to match the order of the budget tests.
        const std::vector<Money> limits{*lower, *upper};
        WalkLimits(*rows, StartFigures(*stored, pnl, (*facts)->direction),
                   pnl ? std::span<const LimitTest>(kPnlBudgetTests) : kBalanceBudgetTests, limits,
                   (pnl ? QStringLiteral("损益科目") : QStringLiteral("科目")) + account, lines);
    }
    return FinishBlock("科目预算：", lines, text);
}

// Joins the three blocks in a fixed order; each is empty or ends with a line break, so no
// separator is needed. One failed check gives up the whole text, so a partial report cannot pass
// for a full one.
Result<QString> CheckUnpostedLimits(Db& db) {
    QString accounts, items, budgets;
    if (auto r = CheckAcctOver(db, accounts); !r)
        return r.error();
    if (auto r = CheckClsOver(db, items); !r)
        return r.error();
    if (auto r = CheckAcctForecast(db, budgets); !r)
        return r.error();
    return QString(accounts + items + budgets);
}

void CheckAcctCls(QWidget* parent) {
    Db* db = db::CurrentDb();
    // Having no open database is turned into an error result, so it ends in the same message as a
    // failed read.
    const auto text = db ? CheckUnpostedLimits(*db) : Result<QString>(Error{});
    if (!text) {
        common::ShowInfo(QStringLiteral("账套错误！"));
        return;
    }
    frmCheckMsg window(parent);
    window.setMessage(*text);
    ShowCheckMsg(window);
}

// Copies the hooks in place, changes one and sets them again, so the other hooks survive. Starting
// from an empty set would drop them.
void InstallSaveWarningCheck() {
    voucher::EntryWindowHooks hooks = voucher::EntryHooks();
    hooks.accountAlert = [](voucher::frmVoucher& window) {
        // Looked up at each save and not when the hook is installed, so the check follows
        // whichever database is current. Without one the save is allowed.
        Db* db = db::CurrentDb();
        if (!db)
            return true;
        // VoucherToOpen names the voucher the window saves (an edit's stored key).
        return VAcctAlert(*db, window.VchHeader.FPeriod, window.VchEntries, voucher::VoucherToOpen,
                          [&window](QString& text) { return window.Continue(text); });
    };
    voucher::SetEntryWindowHooks(hooks);
}

}  // namespace qb::reports
