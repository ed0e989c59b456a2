/*
 * Depreciates the assets of the current period and books the amounts as one voucher. A run first
 * loads balance rows, cards, workloads and split rows; the passes after that check the splits,
 * compute the amounts, build the voucher lines and share the amounts out to departments, all on
 * the loaded data. Each pass relies on what earlier ones left in m_assets, so their order is
 * fixed. Only then does write() store the amounts and save the voucher. The free functions tell
 * whether a run may start and compute the amount of a single asset.
 */
#include "assets/depreciation_run.h"

#include "admin/key_lock.h"
#include "admin/rights.h"
#include "assets/asset_row.h"
#include "assets/depreciation.h"
#include "assets/depreciation_rules.h"
#include "assets/generated_voucher.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "common/number_helpers.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "platform/sql/db.h"
#include "voucher/store/module_voucher.h"
#include "voucher/store/voucher_lookups.h"
#include "voucher/store/voucher_settings.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

namespace qb::assets {

namespace {

const QString kRunLog = QStringLiteral("H004001");
const QString kModule = QStringLiteral("FD");

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// What a failing run tells the user.
struct Failure {
    // General is the default kind, so failureText({}) gives the generic message.
    enum Kind { Splits, Right, General } kind = General;
    QString text;  // the assets (Splits) or the account (Right)
};

QString failureText(const Failure& f) {
    switch (f.kind) {
    case Failure::Splits:
        return u("固定资产“") + f.text + u("”的折旧费用科目设置错误，请反结账到上期修改固定资产卡片。");
    case Failure::Right:
        return u("科目“") + f.text + u("”没有权限。");
    case Failure::General:
        break;
    }
    return u("计提固定资产折旧时遇到错误，没有生成记账凭证。");
}

// The rowid is kept because write() updates the split row by it alone, without period or asset.
struct ExpenseRow {
    std::int64_t rowId = 0;
    QString account;
    int cls = 0;
    QString item;
    double rate = 0;
};

// An asset without a card row gets a default Card: no deprAll, an empty account, which
// buildVoucher() replaces by the one from GLPref, and a null service date, which counts as before
// the start period.
struct Card {
    bool deprAll = false;
    QString deprAccount;
    QDate serviceDate;
    Value formularyType;
};

// checkSplits(), computeAmounts() and RunAssetDepreciation() share this test. It must stay the
// same for all three: an asset passed over by the split check then also gets no amount, and
// buildVoucher() never reaches its unchecked expense rows.
bool depreciable(const AssetRow& row) {
    return IsAssetDepreciable(row.integer("FPost"), row.integer("FStatus"), row.integer("FGroupID"), false);
}

struct Asset {
    AssetRow row;
    QString id;
    Money depr;
    // Empty and zero differ here: empty leaves the stored rate alone, while zero overwrites it.
    std::optional<Money> perPeriod;  // FDeprPerPeriod to write, when it changes
    std::vector<ExpenseRow> expense;
    std::vector<RatedRow> dept;
};

// Good for one run only: m_total, the share lists and m_assets grow as the passes go and are not
// reset, so a second run() on the same object would count assets twice.
class Run : RunSteps {
public:
    Run(Db& db, const DepreciationRunOptions& options) : RunSteps(options), m_db(db) {}

    DepreciationRunResult run();

private:
    Result<void> read();
    std::optional<Failure> checkSplits();
    void computeAmounts();
    std::optional<Failure> buildVoucher();
    void splitDepartments();
    Result<voucher::SaveOutcome> write();

    Db& m_db;
    int m_period = 0;
    int m_periodsInYear = 12;
    // When false, amounts are whole units: RunAssetDepreciation() rounds to them and
    // SplitByRates() is asked for whole shares.
    bool m_decimals = true;
    bool m_useDevalue = false;
    voucher::VoucherSettings m_settings;
    std::vector<Asset> m_assets;
    QHash<QString, Card> m_cards;
    QHash<QString, double> m_jobs;
    QString m_defaultDeprAccount;
    voucher::VoucherHeader m_header;
    std::vector<voucher::VoucherEntry> m_entries;
    Money m_total;
    // Pairs of rowid and share, gathered while the passes run and applied by write(), so that a
    // failed or cancelled pass leaves the split tables as they were.
    RowShares m_expenseShares;
    RowShares m_deptShares;
};

// Asset ids match without regard to case. Everything put into or looked up in m_cards, m_jobs and
// the index of read() must go through this function.
QString key(const QString& asset) {
    return asset.toUpper();
}

Result<void> Run::read() {
    auto settings = voucher::LoadVoucherSettings(m_db);
    if (!settings)
        return settings.error();
    m_settings = *settings;
    m_period = m_settings.currentPeriod;
    m_decimals = m_settings.vchNeedDecimal;
    int year = 0;
    m_periodsInYear = db::PeriodsInYear(m_db, year);
    m_useDevalue = db::GetOption(QStringLiteral("FA_UseDevalue")).toBool();
    auto deprAc = m_db.scalar("SELECT FDeprAc FROM GLPref");
    if (!deprAc)
        return deprAc.error();
    m_defaultDeprAccount = deprAc->toText().trimmed();

    auto cards = m_db.prepare("SELECT FAssetID, FDeprAll, FDeprAcID, FServiceDate, FFormularyType FROM FACard");
    if (!cards)
        return cards.error();
    if (auto r = cards->forEach([&] {
            Card c;
            c.deprAll = cards->value(1).toBool();
            c.deprAccount = cards->value(2).toText().trimmed();
            c.serviceDate = cards->value(3).toDate();
            c.formularyType = cards->value(4);
            m_cards.insert(key(cards->value(0).toText()), c);
        });
        !r)
        return r;

    // Insertion replaces, so if an asset has several workload rows in the period, the last one
    // read counts; they are not summed. An asset with no row is later given a count of 0.
    auto jobs = m_db.prepare("SELECT FAssetID, FJob FROM FAJob WHERE FPeriod = ?");
    if (!jobs)
        return jobs.error();
    jobs->bind(1, m_period);
    if (auto r = jobs->forEach([&] { m_jobs.insert(key(jobs->value(0).toText()), jobs->value(1).toDouble()); }); !r)
        return r;

    // Holds positions in m_assets, not pointers, because the vector may move its elements while it
    // grows.
    QHash<QString, std::size_t> index;
    auto rows = m_db.prepare("SELECT * FROM FABal WHERE FPeriod = ? ORDER BY FAssetID");
    if (!rows)
        return rows.error();
    rows->bind(1, m_period);
    if (auto r = rows->forEach([&] {
            Asset a;
            a.row.take(*rows);
            a.id = a.row.value("FAssetID").toText();
            // The size before push_back is the position the new element will take, so this line
            // has to come first.
            index.insert(key(a.id), m_assets.size());
            m_assets.push_back(std::move(a));
        });
        !r)
        return r;

    // Ordering by rowid gives the rows of an asset a stable order, and with it the order in which
    // the rates are handed to SplitByRates().
    auto expense = m_db.prepare("SELECT rowid, FAssetID, FExpenseAcctID, FExpenseClsID, FExpenseObjID, FRate "
                                "FROM FABalExpense WHERE FPeriod = ? ORDER BY FAssetID, rowid");
    if (!expense)
        return expense.error();
    expense->bind(1, m_period);
    if (auto r = expense->forEach([&] {
            const auto at = index.find(key(expense->value(1).toText()));
            // Split rows of an asset that has no balance row in the period are passed over.
            if (at == index.end())
                return;
            ExpenseRow e;
            e.rowId = expense->value(0).toInt();
            e.account = expense->value(2).toText();
            e.cls = int(expense->value(3).toInt());
            e.item = expense->value(4).toText();
            e.rate = expense->value(5).toDouble();
            m_assets[*at].expense.push_back(e);
        });
        !r)
        return r;

    auto dept = m_db.prepare("SELECT rowid, FAssetID, FRate FROM FABalDept WHERE FPeriod = ? ORDER BY FAssetID, rowid");
    if (!dept)
        return dept.error();
    dept->bind(1, m_period);
    return dept->forEach([&] {
        const auto at = index.find(key(dept->value(1).toText()));
        if (at != index.end())
            m_assets[*at].dept.push_back({dept->value(0).toInt(), dept->value(2).toDouble()});
    });
}

std::optional<Failure> Run::checkSplits() {
    QStringList failing;
    SplitRowCheck rows(m_db);
    for (const Asset& a : m_assets) {
        // Returning no failure does not mean the check passed; run() asks cancelled() again before
        // it starts the next pass.
        if (cancelled())
            return std::nullopt;
        step();
        if (!depreciable(a.row))
            continue;
        // With no expense row there would be nothing to debit, so the asset counts as wrongly set
        // up from the start.
        bool wrong = a.expense.empty();
        for (const ExpenseRow& e : a.expense) {
            auto usable = rows.usable(e.account, e.cls, e.item, e.rate);
            // A check that could not be made ends the run at once, whereas wrong rows are
            // collected, so that the user sees all the assets concerned in one message.
            if (!usable)
                return Failure{Failure::General, {}};
            if (!*usable) {
                wrong = true;
                break;
            }
        }
        if (wrong)
            failing << a.id;
    }
    if (!failing.isEmpty())
        return Failure{Failure::Splits, failing.join(u("，"))};
    return std::nullopt;
}

void Run::computeAmounts() {
    for (Asset& a : m_assets) {
        if (cancelled())
            return;
        step();
        const AssetRow& r = a.row;
        const int method = r.integer("FDeprMethod");
        // An asset the run passes over takes nothing this period: its rate
        // per period is 0, except a workload asset's, which no workload of
        // the period has set.
        if (!depreciable(r)) {
            if (method != int(DeprMethod::Workload))
                a.perPeriod = Money();
            continue;
        }
        double count = 1;
        // No workload entered means a count of 0, for which ComputePeriodDepreciation() returns 0.
        if (method == int(DeprMethod::Workload))
            count = m_jobs.value(key(a.id), 0.0);
        const Card card = m_cards.value(key(a.id));
        const Money d = RunAssetDepreciation(m_db, r, {card.deprAll, card.serviceDate, card.formularyType}, count,
                                             m_useDevalue, m_decimals, m_periodsInYear);
        a.depr = d;
        if (method != int(DeprMethod::Workload))
            a.perPeriod = d;
        else if (count > 0)
            a.perPeriod = Money::fromDouble(d.toDouble() / count).value_or(Money());
    }
}

std::optional<Failure> Run::buildVoucher() {
    m_header = RunVoucherHeader(m_db, m_settings, m_options.group);
    EntryCurrencies currencies(m_db, m_settings.baseCurrency);
    // Remembers the answer for each account, since many assets tend to share the same few accounts
    // and the right need be asked only once for each.
    QHash<QString, bool> rights;
    auto allowed = [&](const QString& account) {
        const QString k = account.toUpper();
        auto at = rights.find(k);
        if (at == rights.end())
            at = rights.insert(k, admin::HasAccountRight(account));
        return *at;
    };
    // Merged per expense account, currency and item on the debit side, per
    // depreciation account and currency on the credit side.
    voucher::ModuleVoucherLines lines(kModule);
    for (Asset& a : m_assets) {
        if (cancelled())
            return std::nullopt;
        step();
        // Assets without an amount are skipped before their accounts are looked at, so a missing
        // right on those accounts does not stop the run.
        if (a.depr <= Money())
            continue;
        m_total += a.depr;
        std::vector<double> rates;
        for (const ExpenseRow& e : a.expense)
            rates.push_back(e.rate);
        // shares[i] belongs to expense[i]: the rates are collected in the order of the rows and
        // the loop below relies on that.
        const std::vector<Money> shares = SplitByRates(a.depr, rates, !m_decimals);
        for (std::size_t i = 0; i < a.expense.size(); ++i) {
            const ExpenseRow& e = a.expense[i];
            const auto currency = currencies.of(e.account);
            // A missing currency on the debit side points to the asset's own expense setup and
            // names the asset; on the credit side, where the account may be the general default,
            // it gives the generic message.
            if (!currency)
                return Failure{Failure::Splits, a.id};
            m_expenseShares.emplace_back(e.rowId, shares[i]);
            if (!allowed(e.account))
                return Failure{Failure::Right, e.account};
            // A zero share makes no voucher line, though its account has already had to pass the
            // right check.
            if (shares[i] > Money())
                lines.add(e.account, *currency, e.cls, e.item, shares[i], Money());
        }
        const Card card = m_cards.value(key(a.id));
        const QString account = card.deprAccount.isEmpty() ? m_defaultDeprAccount : card.deprAccount;
        const auto currency = currencies.of(account);
        if (!currency)
            return Failure{Failure::General, {}};
        if (!allowed(account))
            return Failure{Failure::Right, account};
        // The credit takes the whole amount in one piece, so the voucher balances only when the
        // debit shares add up to a.depr.
        lines.add(account, *currency, 0, QStringLiteral("*"), Money(), a.depr);
    }
    m_entries = lines.entries(m_options.summary);
    return std::nullopt;
}

// Department shares go into FABalDept only; they add no voucher lines, which are built from the
// expense rows.
void Run::splitDepartments() {
    for (const Asset& a : m_assets) {
        if (cancelled())
            return;
        step();
        // An asset without department rows keeps its depreciation on its
        // expense rows alone.
        if (a.depr > Money())
            AddRowShares(a.depr, a.dept, m_deptShares);
    }
}

// Clears the period's amounts first and then fills in the new ones. The clearing is what lets the
// loops below skip zero amounts: without it, an asset that no longer depreciates would keep its
// old figure.
Result<voucher::SaveOutcome> Run::write() {
    for (const char* t : {"FABal", "FABalDept", "FABalExpense"}) {
        if (auto r = m_db.exec(QStringLiteral("UPDATE %1 SET FDepr = 0 WHERE FPeriod = ? OR FPeriod = 0")
                                   .arg(QString::fromLatin1(t)),
                               {m_period});
            !r)
            return r.error();
    }
    const auto balTypes = DeclaredTypes(m_db, QStringLiteral("FABal"));
    const QString deprType = balTypes.value(QStringLiteral("FDEPR"));
    const QString perType = balTypes.value(QStringLiteral("FDEPRPERPERIOD"));
    // FPeriod IN (p, 0): both rows through the key.
    auto both = m_db.prepare("UPDATE FABal SET FDepr = ?, FDeprPerPeriod = ? WHERE FPeriod IN (?, 0) AND FAssetID = ?");
    // Used when the rate is empty, so that FDeprPerPeriod keeps its value.
    auto deprOnly = m_db.prepare("UPDATE FABal SET FDepr = ? WHERE FPeriod IN (?, 0) AND FAssetID = ?");
    if (!both)
        return both.error();
    if (!deprOnly)
        return deprOnly.error();
    for (const Asset& a : m_assets) {
        // The row already holds 0 from the clearing above, so it needs a write only if the rate
        // changes.
        if (a.depr.isZero() && (!a.perPeriod || *a.perPeriod == a.row.money("FDeprPerPeriod")))
            continue;
        auto r = a.perPeriod
                     ? ExecPrepared(*both, {StoredAs(deprType, a.depr), StoredAs(perType, *a.perPeriod), m_period, a.id})
                     : ExecPrepared(*deprOnly, {StoredAs(deprType, a.depr), m_period, a.id});
        if (!r)
            return r.error();
    }
    for (const auto& [table, shares] : {std::pair{"FABalExpense", &m_expenseShares}, std::pair{"FABalDept", &m_deptShares}}) {
        const QString name = QString::fromLatin1(table);
        const QString type = DeclaredTypes(m_db, name).value(QStringLiteral("FDEPR"));
        // FDepr was set to 0 above, so adding yields the share itself, and several shares for one
        // row would sum up. A NULL left in the column would make the sum NULL.
        auto q = m_db.prepare(QStringLiteral("UPDATE %1 SET FDepr = FDepr + ? WHERE rowid = ?").arg(name));
        if (!q)
            return q.error();
        for (const auto& [rowId, share] : *shares) {
            if (share.isZero())
                continue;
            if (auto r = ExecPrepared(*q, {StoredAs(type, share), Value(rowId)}); !r)
                return r.error();
        }
    }
    if (m_entries.empty())
        return voucher::SaveOutcome{};
    return voucher::SaveModuleVoucher(m_db, m_header, m_entries);
}

DepreciationRunResult Run::run() {
    // Comes before the start is logged, so a refusal here leaves no log entry from this function.
    if (!CheckImpairmentVoucherMade(m_db))
        return {RunEnd::Refused, {}, 0};
    VoucherRunEnd ending(m_db, kRunLog, failureText({}));
    // A failure leaves only the start logged; a cancelled run logs 2.
    ending.setLogFailures(false);
    db::WriteLog(m_db, kRunLog, 1);
    auto finish = [&](RunEnd end, int state, const QString& message) { return ending.finish(end, state, message); };

    admin::KeyLockGuard lock(true);
    if (!lock)
        return finish(RunEnd::Failed, 4, {});
    // Asked before the lock: another workstation may have made the
    // period's voucher since.
    if (!CheckDepreciationAllowed(m_db))
        return finish(RunEnd::Refused, 2, {});
    const common::WaitScope wait;
    if (auto r = read(); !r)
        return finish(RunEnd::Failed, 4, failureText({}));
    startSteps(m_assets.size());

    // The splits of all assets are checked before any amount is computed, so a setup error is
    // reported ahead of the longer work.
    if (auto f = checkSplits())
        return finish(RunEnd::Failed, 4, failureText(*f));
    if (!cancelled())
        computeAmounts();
    if (!cancelled())
        if (auto f = buildVoucher())
            return finish(RunEnd::Failed, 4, failureText(*f));
    if (!cancelled())
        splitDepartments();
    // Must come before the test of m_total: a run cancelled before buildVoucher() has a total of 0
    // and would otherwise be reported as having nothing to depreciate.
    if (cancelled())
        return finish(RunEnd::Cancelled, 2, {});
    // Amounts are never negative, so a zero total means that no asset had one. The run ends before
    // write(), and the balance rows are not touched.
    if (m_total.isZero())
        return finish(RunEnd::Nothing, 2, u("由于本期的各固定资产不需要计提折旧，没有生成记账凭证。"));
    // The period is marked depreciated in the voucher's transaction.
    return ending.book(
        lock, [this] { return write(); },
        [this]() -> Result<void> {
            if (auto r = m_db.exec("UPDATE GLPref SET fDeprMade = 1"); !r)
                return r.error();
            return {};
        },
        m_header);
}

}  // namespace

// Copies the balance row into DepreciationFigures, re-bases it for an impairment of the period
// where that applies, lets ComputePeriodDepreciation() work out the amount and then limits it to
// what is left after impairments. The result is never negative.
Money RunAssetDepreciation(Db& db, const AssetRow& r, const RunCard& card, double count, bool useDevalue,
                           bool decimals, int periodsInYear) {
    if (!depreciable(r))
        return Money();
    const int method = r.integer("FDeprMethod");
    DepreciationFigures f;
    f.method = method;
    f.orgVal = r.money("FOrgVal");
    f.salvage = r.money("FSalVage");
    f.accumDepr = r.money("FAccumDepr");
    f.life = r.number("FLife");
    f.count = count;
    f.periodsUsed = r.number("FPeriods");
    f.deprAll = card.deprAll;
    f.orgValA = r.money("FOrgValA");
    f.accumDeprA = r.money("FAccumDeprA");
    f.lifeA = r.number("FLifeA");
    f.periodsUsedA = r.number("FPeriodsA");
    const Money accumDevalue = r.money("FAccumDevalue");
    const Money devalue = r.money("FDevalue");
    // An impairment of the period re-bases straight-line and workload
    // assets on the net value after it.
    if (!devalue.isZero() && useDevalue &&
        (method == int(DeprMethod::StraightLine) || method == int(DeprMethod::Workload))) {
        // Example for type 2: cost 10000, salvage 500, accumulated 3600, impairment 900, life 60
        // with 24 periods used. The basis becomes 10000 − 3600 − 900 = 5500 over 36 periods, and
        // straight line gives (5500 − 500) / 36 = 138.89. Type 1 takes the same value but keeps
        // the stored FLifeA.
        Value type = r.value("FFormularyType");
        if (type.isMissing())
            type = FormularyTypeFromCard(db, card.serviceDate, card.formularyType);
        const int t = int(type.toInt());
        if (t == 2)
            f.lifeA = f.life - f.periodsUsed;
        if (t == 1 || t == 2)
            f.orgValA = f.orgVal - f.accumDepr - accumDevalue - devalue;
        // The new basis already has the accumulated depreciation taken off; leaving it here would
        // deduct it a second time.
        f.accumDeprA = Money();
    }
    Money d = ComputePeriodDepreciation(f, periodsInYear);
    if (d.isNegative())
        d = Money();
    // ComputePeriodDepreciation() knows nothing of impairments, so its own limit can be too high.
    // With cost 10000, salvage 500, accumulated 9000 and impairments of 450 it sees 500 left,
    // while only 50 may still be taken.
    const Money rest = f.orgVal - f.salvage - f.accumDepr - accumDevalue - devalue;
    if (rest <= d)
        d = rest;
    // The limit itself is negative when impairments and depreciation already exceed cost less
    // salvage; the asset then takes nothing.
    if (d.isNegative() || d.isZero())
        d = Money();
    if (!decimals)
        d = common::RoundToWhole(d);
    return d;
}

// True only when the current period has no depreciation voucher and the set has asset cards. Each
// refusal shows its own message, so callers need not add one.
bool CheckDepreciationAllowed(Db& db) {
    auto found = voucher::FindModuleVoucher(db, [&] {
        auto p = db.scalar("SELECT FCurrPeriod FROM GLPref");
        return p ? int(p->toInt()) : 0;
    }(), kModule);
    if (!found) {
        common::ReportError(u("计提固定资产折旧时遇到错误，没有生成记账凭证。"));
        return false;
    }
    if (!*found) {
        auto cards = db.scalar("SELECT EXISTS (SELECT 1 FROM FACard)");
        if (cards && cards->toBool())
            return true;
        common::ShowInfo(u("本账套中没有固定资产资料，不能计提折旧。"));
        return false;
    }
    // Tested before the general case, whose message tells the user to delete the voucher first.
    if ((*found)->posted) {
        common::ShowInfo(u("本期固定资产已经计提过折旧，并且已经过账，不能重新计提折旧。"));
        return false;
    }
    common::ShowInfo(u("本期固定资产已经计提过折旧，必须将上次生成的") + (*found)->group + u("字第") +
                     QString::number((*found)->number) + u("号凭证删除后才能重新计提折旧。"));
    return false;
}

// A period of −1 stands for the current one. False covers a failed lookup and a missing voucher as
// well as an unposted one, so it does not prove that a voucher exists.
bool IsDepreciationVoucherPosted(Db& db, int period) {
    if (period == -1) {
        auto p = db.scalar("SELECT FCurrPeriod FROM GLPref");
        if (!p)
            return false;
        period = int(p->toInt());
    }
    auto found = voucher::FindModuleVoucher(db, period, kModule);
    return found && *found && (*found)->posted;
}

// True means the run may go on. It is refused with a message only if all of these hold: no DV
// voucher in the period, a nonzero sum of FPreDevalue, and FA_UseDevalue switched on.
bool CheckImpairmentVoucherMade(Db& db) {
    auto p = db.scalar("SELECT FCurrPeriod FROM GLPref");
    if (!p)
        return false;
    const int period = int(p->toInt());
    if (auto dv = voucher::HasModuleVoucher(db, period, QStringLiteral("DV")); dv && *dv)
        return true;
    // Without the column there is no amount to wait for, and the query below would fail.
    if (!db.columnExists(QStringLiteral("FABal"), QStringLiteral("FPreDevalue")))
        return true;
    // TOTAL gives 0.0 where SUM would give NULL, for no rows or only NULLs, so an empty period
    // reads as nothing to book.
    auto sum = db.scalar("SELECT TOTAL(FPreDevalue) FROM FABal WHERE FPeriod = ?", {period});
    if (!sum || sum->toDouble() == 0)
        return true;
    if (!db::GetOption(QStringLiteral("FA_UseDevalue")).toBool())
        return true;
    common::ShowInfo(u("本期计提减值准备还未生成凭证,请先生成凭证后再继续."));
    return false;
}

DepreciationRunResult RunDepreciation(Db& db, const DepreciationRunOptions& options) {
    return Run(db, options).run();
}

}  // namespace qb::assets
