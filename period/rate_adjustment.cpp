/*
 * Puts currency rates back when a rate-adjustment voucher is withdrawn, working from the rows that
 * its run left under the voucher's period, group and number. One function does the SQL; the other
 * two feed it, with a single key from the voucher store's hook or with a batch of voided vouchers
 * found by query. None of them opens a transaction, so a failure half way is undone only if the
 * caller rolls back.
 */
#include "period/rate_adjustment.h"

#include "period/autotrans/transfer_template.h"
#include "period/period_end/period_end_schema.h"
#include "platform/current_error.h"
#include "voucher/store/voucher_hooks.h"

#include <tuple>
#include <vector>

namespace qb::period {

Result<void> GiveBackAdjustedRates(Db& db, int period, const QString& group, int number) {
    const Params key = {period, group, number};
    // Without the FOldEndRate column there are no saved period rates, so only the GLCy part below
    // runs.
    if (db.columnExists(QStringLiteral("GLRateAdj"), QStringLiteral("FOldEndRate"))) {
        // The table rows of the voucher's run carry the period rates it
        // changed; a currency has the same ones on each of its rows.
        const char* const restores[] = {
            "UPDATE GLRate SET FEndRate = a.FOldEndRate FROM (SELECT DISTINCT FCyID, FOldEndRate FROM GLRateAdj "
            "WHERE FPeriod = ?1 AND FGroup = ?2 AND FNum = ?3 AND FOldEndRate IS NOT NULL) AS a "
            "WHERE GLRate.FCyID = a.FCyID AND GLRate.FPeriod = ?1",
            "UPDATE GLRate SET FBegRate = a.FOldNextBegRate FROM (SELECT DISTINCT FCyID, FOldNextBegRate FROM GLRateAdj "
            "WHERE FPeriod = ?1 AND FGroup = ?2 AND FNum = ?3 AND FOldNextBegRate IS NOT NULL) AS a "
            "WHERE GLRate.FCyID = a.FCyID AND GLRate.FPeriod = ?1 + 1"};
        // For a voucher of period 5 the first statement sets the end rate of period 5, the second
        // the opening rate of period 6. Both must run before the saved values are cleared.
        for (const char* sql : restores)
            if (auto r = db.exec(QString::fromLatin1(sql), key); !r)
                return r.error();
        // Given back once: a later withdrawal of the same key finds nothing.
        if (auto r = db.exec("UPDATE GLRateAdj SET FOldEndRate = NULL, FOldNextBegRate = NULL "
                             "WHERE FPeriod = ? AND FGroup = ? AND FNum = ?",
                             key);
            !r)
            return r.error();
    }
    if (auto r = db.exec("UPDATE GLCy SET FBegRate = h.FBegRate, FEndRate = h.FEndRate "
                         "FROM (SELECT FCyID, FBegRate, FEndRate FROM GLRateAdjHist "
                         "      WHERE FPeriod = ? AND FGroup = ? AND FNum = ?) AS h "
                         "WHERE GLCy.FCyID = h.FCyID",
                         key);
        !r)
        return r.error();
    // Must follow the GLCy update, which reads these rows.
    if (auto r = db.exec("DELETE FROM GLRateAdjHist WHERE FPeriod = ? AND FGroup = ? AND FNum = ?", key); !r)
        return r.error();
    return {};
}

void RestoreAdjustedRates(Db& db, int period, const QString& group, int number) {
    (void)GiveBackAdjustedRates(db, period, group, number);
    // Keeps a failed restore from being left behind as the current error.
    ClearCurrentError();
}

Result<void> GiveBackRatesOfSealedAdjustments(Db& db, const QString& where, const Params& params) {
    // The parentheses keep an OR inside `where` from escaping the conditions added here.
    auto q = db.prepare(QStringLiteral("SELECT DISTINCT FPeriod, FGroup, FNum FROM GLVch WHERE (") + where +
                        QStringLiteral(") AND FModule = 'RA' AND COALESCE(FDeleted, 0) <> 0 AND "
                                       "NOT COALESCE(FPosted, 0)"));
    if (!q)
        return q.error();
    q->bindAll(params);
    std::vector<std::tuple<int, QString, int>> sealed;
    if (auto r = q->forEach([&] { sealed.emplace_back(int(q->getInt(0)), q->getText(1), int(q->getInt(2))); }); !r)
        return r.error();
    for (const auto& [period, group, number] : sealed)
        if (auto r = GiveBackAdjustedRates(db, period, group, number); !r)
            return r;
    return {};
}

void RegisterPeriodModule() {
    RegisterPeriodEndTables();
    RegisterAutoTransferTables();
    // Starts from the installed hooks, so that setting one leaves the others in place.
    voucher::VoucherStoreHooks hooks = voucher::StoreHooks();
    hooks.restoreAdjustedRates = [](Db& db, const voucher::VoucherId& v) {
        RestoreAdjustedRates(db, v.period, v.group, v.number);
    };
    voucher::SetVoucherStoreHooks(hooks);
}

}  // namespace qb::period
