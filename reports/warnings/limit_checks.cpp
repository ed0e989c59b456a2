#include "reports/warnings/limit_checks.h"

#include "common/messages.h"
#include "db/account_codes.h"
#include "db/current_db.h"
#include "platform/sql/db.h"
#include "reports/warnings/frmCheckMsg.h"
#include "reports/warnings/warning_support.h"
#include "voucher/entry_hooks.h"
#include "voucher/frmVoucher.h"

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
    Money balance, debit, credit, ytdDebit, ytdCredit, ytdAmount;
    int direction = 1;
};

enum class Kind { Balance, DebitBalance, CreditBalance, Debit, YtdDebit, Credit, YtdCredit, Amount, YtdAmount };

struct LimitTest {
    const char* column;
    Kind kind;
    bool upper;
    const char* message;
};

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
    std::array<LimitTest, 10> tests{};
    std::size_t n = 0;
    for (const LimitTest& t : kAccountTests)
        if (t.kind != Kind::DebitBalance && t.kind != Kind::CreditBalance)
            tests[n++] = t;
    return tests;
}();

constexpr std::array<LimitTest, 4> kPnlTests = {{
    {"FPnlStartAmt", Kind::Amount, false, "发生额低于下限"},
    {"FPnlEndAmt", Kind::Amount, true, "发生额超过上限"},
    {"FPnlStartYtdAmt", Kind::YtdAmount, false, "累计发生额低于下限"},
    {"FPnlEndYtdAmt", Kind::YtdAmount, true, "累计发生额超过上限"},
}};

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
    const auto times = [&](Money m) { return f.direction > 0 ? m : -m; };
    switch (kind) {
    case Kind::Balance:
    case Kind::Amount:
        return times(f.balance);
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
    bool any = false;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        if (!Crossed(tests[i], limits[i], f))
            continue;
        text += prefix + QString::fromUtf8(tests[i].message) + kCrLf;
        any = true;
    }
    return any;
}

// The limits of one row, by the tests' columns (a missing column reads 0).
std::vector<Money> ReadLimits(Query& q, std::span<const LimitTest> tests) {
    std::vector<Money> limits;
    for (const LimitTest& t : tests) {
        const int column = q.columnIndex(QString::fromLatin1(t.column));
        limits.push_back(column < 0 ? Money{} : q.value(column).toMoney());
    }
    return limits;
}

std::span<const LimitTest> TestsOf(bool pnl, bool itemRow) {
    if (pnl)
        return kPnlTests;
    return itemRow ? std::span<const LimitTest>(kItemTests) : std::span<const LimitTest>(kAccountTests);
}

bool IsForeign(const QString& currency, const QString& base) {
    return currency != QLatin1String("*") && currency.compare(base, Qt::CaseInsensitive) != 0;
}

// The debit and credit of a voucher row or entry: base amounts, or for a
// foreign-currency row its own amount on its side.
struct Sides {
    Money debit, credit;
};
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
};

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
        sql += s.itemStar ? QStringLiteral(" AND coalesce(FClsID, 0) = ? AND coalesce(nullif(FObjID, ''), '*') = ?")
                          : QStringLiteral(" AND coalesce(FClsID, 0) = ? AND coalesce(FObjID, '') = ?");
        params.push_back(s.cls);
        params.push_back(s.item);
    }
    if (s.currency != QLatin1String("*")) {
        sql += QStringLiteral(" AND FCyID = ? COLLATE NOCASE");
        params.push_back(s.currency);
    }
    return sql + QStringLiteral(" AND +FPeriod = ? AND NOT coalesce(FPosted, 0) AND NOT coalesce(FDeleted, 0)");
}

Sides UnpostedSums(Db& db, int period, const Selection& s, bool foreign) {
    Params params;
    const QString where = SelectionSql(s, params);
    params.push_back(period);
    const QString columns = foreign ? QStringLiteral("sum(CASE WHEN FDebit <> 0 THEN FFcyAmt ELSE 0 END), "
                                                     "sum(CASE WHEN FDebit = 0 AND FCredit <> 0 THEN FFcyAmt ELSE 0 END)")
                                    : QStringLiteral("sum(FDebit), sum(FCredit)");
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLVch WHERE %2").arg(columns, where));
    if (!q)
        return {};
    q->bindAll(params);
    if (!NextRow(*q))
        return {};
    return {q->getMoney(0), q->getMoney(1)};
}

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

void AddMovement(Figures& f, Money debit, Money credit) {
    f.balance += debit - credit;
    f.ytdAmount += debit - credit;
    f.debit += debit;
    f.credit += credit;
    f.ytdDebit += debit;
    f.ytdCredit += credit;
}

std::int64_t ClassOf(const voucher::VoucherEntry& e) { return e.FClsID.isMissing() ? 0 : e.FClsID.toInt(); }

bool Used(const voucher::VoucherEntry& e) { return !e.FAcctID.trimmed().isEmpty(); }

// The first row of a query on a table that may be missing.
std::optional<Query> SeekRow(Db& db, const QString& table, const QString& where, const Params& params) {
    if (!db.tableExists(table))
        return std::nullopt;
    auto q = db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where));
    if (!q)
        return std::nullopt;
    q->bindAll(params);
    if (!NextRow(*q))
        return std::nullopt;
    return std::move(*q);
}

}  // namespace

bool OverLimitation(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, QString& text) {
    if (!db.tableExists(QStringLiteral("DSAcctWarning")))
        return false;
    const QString base = ReadSetCalendar(db).baseCurrency;
    bool any = false;
    for (const voucher::VoucherEntry& e : entries) {
        if (!Used(e))
            continue;
        const QString currency = e.FCyID.trimmed().isEmpty() ? base : e.FCyID.trimmed();
        const std::int64_t cls = ClassOf(e);
        const QString item = e.FObjID.trimmed().isEmpty() ? QStringLiteral("*") : e.FObjID.trimmed();
        // The nearest level with a row.
        QString code = e.FAcctID.trimmed();
        bool own = true;
        std::optional<Query> row;
        while (!code.isEmpty()) {
            row = SeekRow(db, QStringLiteral("DSAcctWarning"),
                          QStringLiteral("FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ? AND FPeriod = ?"),
                          {code, own ? cls : 0, own ? item : QStringLiteral("*"), currency, period});
            if (row)
                break;
            code = db::ParentAccountCode(code);
            own = false;
        }
        if (!row)
            continue;
        const std::optional<AccountFacts> facts = ReadAccountFacts(db, code);
        if (!facts)
            continue;
        const bool pnl = facts->group >= 500;
        const bool foreign = IsForeign(currency, base);
        Figures f = StartFigures(ReadBalanceRow(db, pnl, period, code, own ? cls : 0,
                                                own ? item : QStringLiteral("*"), currency),
                                 pnl, facts->direction);
        Selection s;
        s.account = code;
        s.underAccount = !own;
        s.exactItem = own;
        s.cls = cls;
        s.item = e.FObjID.trimmed();
        s.currency = currency;
        const Sides u = UnpostedSums(db, period, s, foreign);
        const Sides mine = SidesOf(e.FDebit, e.FCredit, e.FFcyAmt, foreign);
        AddMovement(f, u.debit + mine.debit, u.credit + mine.credit);
        const auto tests = TestsOf(pnl, false);
        any |= AddCrossed(tests, ReadLimits(*row, tests), f,
                          (pnl ? QStringLiteral("损益科目") : QStringLiteral("科目")) + code, text);
    }
    return any;
}

bool ObjOverLimitation(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, QString& text) {
    if (!db.tableExists(QStringLiteral("DSClsWarning")))
        return false;
    const QString base = ReadSetCalendar(db).baseCurrency;
    bool any = false;
    for (const voucher::VoucherEntry& e : entries) {
        const std::int64_t cls = ClassOf(e);
        if (!Used(e) || cls <= 0)
            continue;
        const QString account = e.FAcctID.trimmed();
        const QString currency = e.FCyID.trimmed().isEmpty() ? base : e.FCyID.trimmed();
        const QString item = e.FObjID.trimmed();
        std::optional<Query> row =
            SeekRow(db, QStringLiteral("DSClsWarning"),
                    QStringLiteral("FClsID = ? AND FObjID = ? AND FAcctID = ? AND FCyID = ? AND FPeriod = ?"),
                    {cls, item, account, currency, period});
        if (!row)
            continue;
        const std::optional<AccountFacts> facts = ReadAccountFacts(db, account);
        const QString name =
            db.scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"), {cls, item})
                .valueOr(Value())
                .toText();
        const bool foreign = IsForeign(currency, base);
        Figures f = StartFigures(ReadBalanceRow(db, false, period, account, cls, item, currency), false,
                                 facts ? facts->direction : 1);
        Selection s;
        s.account = account;
        s.exactItem = true;
        s.cls = cls;
        s.item = item;
        s.currency = currency;
        const Sides u = UnpostedSums(db, period, s, foreign);
        const Sides mine = SidesOf(e.FDebit, e.FCredit, e.FFcyAmt, foreign);
        AddMovement(f, u.debit + mine.debit, u.credit + mine.credit);
        any |= AddCrossed(kItemTests, ReadLimits(*row, kItemTests), f,
                          QStringLiteral("科目") + account + QStringLiteral("的核算项目-") + name, text);
    }
    return any;
}

namespace {

// The approved budget row of the year and period for an account code.
std::optional<std::pair<Money, Money>> BudgetRow(Db& db, int year, int period, const QString& code) {
    auto q = db.prepare(QStringLiteral("SELECT f.FStartVal, f.FEndVal FROM DSAcctForecast f JOIN DSScheme s ON "
                                       "s.FSchemeID = f.FSchemeID WHERE f.FYear = ? AND f.FPeriod = ? AND "
                                       "f.FAcctID = ? AND s.FApproved"));
    if (!q)
        return std::nullopt;
    q->bindAll({year, period, code});
    if (!NextRow(*q))
        return std::nullopt;
    return std::make_pair(q->value(0).toMoney(), q->value(1).toMoney());
}

bool BudgetTablesPresent(Db& db) {
    return db.tableExists(QStringLiteral("DSAcctForecast")) && db.tableExists(QStringLiteral("DSScheme"));
}

}  // namespace

bool AcctForecast(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries, QString& text) {
    if (!BudgetTablesPresent(db))
        return false;
    const SetCalendar calendar = ReadSetCalendar(db);
    bool any = false;
    for (const voucher::VoucherEntry& e : entries) {
        if (!Used(e))
            continue;
        QString code = e.FAcctID.trimmed();
        std::optional<std::pair<Money, Money>> budget;
        while (!code.isEmpty() && !(budget = BudgetRow(db, calendar.year, period, code)))
            code = db::ParentAccountCode(code);
        if (!budget)
            continue;
        const std::optional<AccountFacts> facts = ReadAccountFacts(db, code);
        if (!facts)
            continue;
        const bool pnl = facts->group >= 500;
        Selection s;
        s.account = code;
        s.underAccount = true;
        s.currency = QStringLiteral("*");
        const Sides u = UnpostedSums(db, period, s, false);
        Figures f = StartFigures(ReadBalanceRow(db, pnl, period, code, 0, QStringLiteral("*"), QStringLiteral("*")),
                                 pnl, facts->direction);
        f.balance += u.debit - u.credit + e.FDebit - e.FCredit;
        const auto& tests = pnl ? kPnlBudgetTests : kBalanceBudgetTests;
        const Money limits[2] = {budget->first, budget->second};
        any |= AddCrossed(tests, limits, f, (pnl ? QStringLiteral("损益科目") : QStringLiteral("科目")) + code, text);
    }
    return any;
}

bool VAcctAlert(Db& db, int period, const std::vector<voucher::VoucherEntry>& entries,
                const std::function<bool(QString&)>& ask) {
    QString text;
    OverLimitation(db, period, entries, text);
    ObjOverLimitation(db, period, entries, text);
    AcctForecast(db, period, entries, text);
    if (text.isEmpty())
        return true;
    return !ask || ask(text);
}

// ---------------------------------------------------------------------------
// The unposted vouchers of the current period

namespace {

struct UnpostedRow {
    Money debit, credit;
    QString voucher;  // "在<date>日<group><number>"
};

std::vector<UnpostedRow> UnpostedRows(Db& db, int period, const Selection& s, bool foreign) {
    std::vector<UnpostedRow> rows;
    Params params;
    const QString where = SelectionSql(s, params);
    params.push_back(period);
    auto q = db.prepare(QStringLiteral("SELECT FDebit, FCredit, FFcyAmt, FDate, FGroup, FNum FROM GLVch WHERE %1 "
                                       "ORDER BY FDate, FSerialNum, FEntryID")
                            .arg(where));
    if (!q)
        return rows;
    q->bindAll(params);
    while (NextRow(*q)) {
        const Sides sides = SidesOf(q->getMoney(0), q->getMoney(1), q->getMoney(2), foreign);
        rows.push_back({sides.debit, sides.credit,
                        QStringLiteral("在") + q->getDate(3).toString(QStringLiteral("yyyy年M月d")) +
                            QStringLiteral("日") + q->getText(4).trimmed() + QString::number(q->getInt(5))});
    }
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

bool AllZero(const std::vector<Money>& limits) {
    return std::all_of(limits.begin(), limits.end(), [](Money m) { return m.isZero(); });
}

// The rows of a limit table (DSAcctWarning, DSClsWarning) for the current
// period in `order`, each whose account the chart knows: `visit` gets the
// row, its account with the account's facts and the row's key.  False
// when the set has no such table.
using WarningRowVisit = std::function<void(Query& row, const SetCalendar& calendar, const QString& account,
                                           const AccountFacts& facts, const WarningKey& key)>;
bool ForEachWarningRow(Db& db, const QString& table, const QString& order, const WarningRowVisit& visit) {
    if (!db.tableExists(table))
        return false;
    const SetCalendar calendar = ReadSetCalendar(db);
    auto q =
        db.prepare(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE FPeriod = ? ORDER BY ") + order);
    if (!q)
        return false;
    q->bind(1, calendar.period);
    while (NextRow(*q)) {
        const QString account = q->value(QStringLiteral("FAcctID")).toText().trimmed();
        const std::optional<AccountFacts> facts = ReadAccountFacts(db, account);
        if (facts)
            visit(*q, calendar, account, *facts, ReadWarningKey(*q, calendar.baseCurrency));
    }
    return true;
}

bool FinishBlock(const char* heading, const QString& lines, QString& text) {
    if (lines.isEmpty())
        return false;
    text = QString::fromUtf8(heading) + kCrLf + lines;
    return true;
}

}  // namespace

bool CheckAcctOver(Db& db, QString& text) {
    QString lines;
    const auto visit = [&](Query& q, const SetCalendar& calendar, const QString& account, const AccountFacts& facts,
                           const WarningKey& key) {
        const auto& [cls, item, currency] = key;
        const bool detail = db::IsDetailAccount(db, account);
        const bool pnl = facts.group >= 500;
        Selection s;
        s.account = account;
        s.underAccount = !detail;
        s.exactItem = detail;
        s.itemStar = true;
        s.cls = detail ? cls : 0;
        s.item = detail ? item : QStringLiteral("*");
        s.currency = currency;
        const bool foreign = IsForeign(currency, calendar.baseCurrency);
        const Figures start = StartFigures(
            ReadBalanceRow(db, pnl, calendar.period, account, s.cls, s.item, currency), pnl, facts.direction);
        const auto tests = TestsOf(pnl, false);
        const std::vector<Money> limits = ReadLimits(q, tests);
        if (AllZero(limits))
            return;
        WalkLimits(UnpostedRows(db, calendar.period, s, foreign), start, tests, limits,
                   (pnl ? QStringLiteral("损益科目") : QStringLiteral("科目")) + account, lines);
    };
    const QString order = QStringLiteral("FAcctID, FClsID, FObjID, FCyID");
    if (!ForEachWarningRow(db, QStringLiteral("DSAcctWarning"), order, visit))
        return false;
    return FinishBlock("科目：", lines, text);
}

bool CheckClsOver(Db& db, QString& text) {
    QString lines;
    const auto visit = [&](Query& q, const SetCalendar& calendar, const QString& account, const AccountFacts& facts,
                           const WarningKey& key) {
        const auto& [cls, item, currency] = key;
        const std::vector<Money> limits = ReadLimits(q, kItemTests);
        if (AllZero(limits))
            return;
        const QString name =
            db.scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = ? AND FObjID = ?"), {cls, item})
                .valueOr(Value())
                .toText();
        Selection s;
        s.account = account;
        s.exactItem = true;
        s.itemStar = true;
        s.cls = cls;
        s.item = item;
        s.currency = currency;
        const bool foreign = IsForeign(currency, calendar.baseCurrency);
        const Figures start = StartFigures(ReadBalanceRow(db, false, calendar.period, account, cls, item, currency),
                                           false, facts.direction);
        WalkLimits(UnpostedRows(db, calendar.period, s, foreign), start, kItemTests, limits,
                   QStringLiteral("科目") + account + QStringLiteral("的核算项目-") + name, lines);
    };
    const QString order = QStringLiteral("FClsID, FObjID, FAcctID, FCyID");
    if (!ForEachWarningRow(db, QStringLiteral("DSClsWarning"), order, visit))
        return false;
    return FinishBlock("核算项目：", lines, text);
}

bool CheckAcctForecast(Db& db, QString& text) {
    if (!BudgetTablesPresent(db))
        return false;
    const SetCalendar calendar = ReadSetCalendar(db);
    auto q = db.prepare(QStringLiteral("SELECT f.FAcctID, f.FStartVal, f.FEndVal FROM DSAcctForecast f JOIN DSScheme s "
                                       "ON s.FSchemeID = f.FSchemeID WHERE f.FYear = ? AND f.FPeriod = ? AND "
                                       "s.FApproved ORDER BY f.FAcctID"));
    if (!q)
        return false;
    q->bindAll({calendar.year, calendar.period});
    QString lines;
    while (NextRow(*q)) {
        const QString account = q->getText(0).trimmed();
        const std::optional<AccountFacts> facts = ReadAccountFacts(db, account);
        if (!facts)
            continue;
        Selection s;
        s.account = account;
        s.underAccount = true;
        s.currency = QStringLiteral("*");
        const std::vector<UnpostedRow> rows = UnpostedRows(db, calendar.period, s, false);
        if (rows.empty())
            continue;
        const bool pnl = facts->group >= 500;
        const Figures start =
            StartFigures(ReadBalanceRow(db, pnl, calendar.period, account, 0, QStringLiteral("*"), QStringLiteral("*")),
                         pnl, facts->direction);
        const std::vector<Money> limits{q->value(1).toMoney(), q->value(2).toMoney()};
        WalkLimits(rows, start, pnl ? std::span<const LimitTest>(kPnlBudgetTests) : kBalanceBudgetTests, limits,
                   (pnl ? QStringLiteral("损益科目") : QStringLiteral("科目")) + account, lines);
    }
    return FinishBlock("科目预算：", lines, text);
}

QString UnpostedLimitText(Db& db) {
    QString accounts, items, budgets;
    CheckAcctOver(db, accounts);
    CheckClsOver(db, items);
    CheckAcctForecast(db, budgets);
    return accounts + items + budgets;
}

void CheckAcctCls(QWidget* parent) {
    Db* db = db::CurrentDb();
    if (!db) {
        common::ShowInfo(QStringLiteral("账套错误！"));
        return;
    }
    frmCheckMsg window(parent);
    window.setMessage(UnpostedLimitText(*db));
    ShowCheckMsg(window);
}

void InstallSaveWarningCheck() {
    voucher::EntryWindowHooks hooks = voucher::EntryHooks();
    hooks.accountAlert = [](voucher::frmVoucher& window) {
        Db* db = db::CurrentDb();
        if (!db)
            return true;
        return VAcctAlert(*db, window.VchHeader.FPeriod, window.VchEntries,
                          [&window](QString& text) { return window.Continue(text); });
    };
    voucher::SetEntryWindowHooks(hooks);
}

}  // namespace qb::reports
