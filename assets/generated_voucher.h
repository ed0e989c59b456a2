#pragma once
// What the depreciation run, the impairment voucher and the change
// documents share beside the module-voucher maker: the split of an amount
// over rated rows, and the entry currency of each account asked once per
// run.

#include "assets/depreciation_run.h"
#include "platform/money.h"
#include "platform/result.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qb {
class Db;
class Query;
class Value;
}
namespace qb::admin {
class KeyLockGuard;
}
namespace qb::voucher {
struct SaveOutcome;
struct VoucherHeader;
struct VoucherSettings;
}

namespace qb::assets {

// Spreads `amount` over rows rated in percent, in their order: every row but
// the last takes its rate of the amount rounded to the cent (to whole units
// with `wholeUnits`), cut so that the running total never passes the
// amount; the last row takes what is left.  A negative amount is spread by
// its magnitude and every share keeps its sign.
std::vector<Money> SplitByRates(Money amount, const std::vector<double>& rates, bool wholeUnits);

// A stored row that takes a rated share of an asset's amount (a department
// row), and the shares a run writes back to such rows by their rowid.
struct RatedRow {
    std::int64_t rowId = 0;
    double rate = 0;
};
using RowShares = std::vector<std::pair<std::int64_t, Money>>;

// Adds each row's share of `amount` (SplitByRates to the cent) to `shares`.
void AddRowShares(Money amount, const std::vector<RatedRow>& rows, RowShares& shares);

// Binds `params` to a prepared statement, runs it and resets it for the next
// row.
Result<void> ExecPrepared(Query& q, const std::vector<Value>& params);

// The header of a run's voucher: the current period, dated its last day, no
// attachments, the word chosen in the wizard or the set's.
voucher::VoucherHeader RunVoucherHeader(Db& db, const voucher::VoucherSettings& settings, const QString& group);

// Whether a split row of a card (a depreciation expense row, an impairment
// contra row) can take a share: its account is a detail account of the row's
// item class, its rate is above 0 and at most 100, and its item, where the
// class asks one, is not deleted.  Each account and item is read once per
// run.
class SplitRowCheck {
public:
    explicit SplitRowCheck(Db& db) : m_db(db) {}
    Result<bool> usable(const QString& account, int cls, const QString& item, double rate);

private:
    Db& m_db;
    QHash<QString, std::optional<int>> m_classes;  // per account; nullopt: not a detail account
    QHash<QString, bool> m_items;
};

// The progress and the cancel of a run that passes four times over its
// assets: cancelled() is asked and step() called before every asset of every
// pass.
class RunSteps {
public:
    explicit RunSteps(const DepreciationRunOptions& options) : m_options(options) {}

protected:
    bool cancelled() const { return m_options.cancelled && m_options.cancelled(); }
    void step();
    // Reports (0, maximum) for `assets` assets.
    void startSteps(std::size_t assets);

    const DepreciationRunOptions& m_options;

private:
    int m_step = 0;
    int m_maximum = 1;
};

// The currency of a run's entries on each account (ChooseEntryCurrency with
// the base currency), asked once per account: nullopt after its message
// when the account is missing or keeps another single currency.
class EntryCurrencies {
public:
    EntryCurrencies(Db& db, QString baseCurrency) : m_db(db), m_base(std::move(baseCurrency)) {}
    std::optional<QString> of(const QString& account);

private:
    Db& m_db;
    QString m_base;
    QHash<QString, std::optional<QString>> m_known;
};

// The end of a run that books one module voucher (the depreciation and the
// impairment): the operation log's state, the message, and the one write
// transaction that stores the voucher.  `failure` is the run's own words for
// a failed step.
class VoucherRunEnd {
public:
    VoucherRunEnd(Db& db, QString logId, QString failure);

    // Logs `state` and shows `message` (an error for a failed run, else
    // information; nothing when blank).
    DepreciationRunResult finish(RunEnd end, int state, const QString& message);
    // A run whose failures leave only its start in the log.
    void setLogFailures(bool on) { m_logFailures = on; }
    // In one write transaction: `write` stores the balances and the voucher;
    // once the voucher is saved, `after` (may be empty) writes what goes with
    // it.  A rule of the voucher that refused it is shown in its own words.
    // Then the log's 3, the commit, the lock let go and the voucher made
    // shown.
    DepreciationRunResult book(admin::KeyLockGuard& lock, const std::function<Result<voucher::SaveOutcome>()>& write,
                               const std::function<Result<void>()>& after, const voucher::VoucherHeader& header);

private:
    Db& m_db;
    QString m_log;
    QString m_failure;
    bool m_logFailures = true;
};

}  // namespace qb::assets
