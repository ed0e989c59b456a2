/*
 * Provides the shared steps of runs that turn asset amounts into one voucher: splitting an amount
 * over rated rows, checking those rows, reporting progress and booking the result. The two lookup
 * classes remember their answers, refusals included, for as long as the object lives, so a run
 * makes one object and asks it for each row. VoucherRunEnd closes a run: finish() logs and tells
 * the outcome, and book() wraps the caller's write steps in one transaction, ending in finish()
 * when a step before the commit fails.
 */
#include "assets/generated_voucher.h"

#include "admin/key_lock.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/ui_service.h"
#include "db/oplog.h"
#include "platform/sql/db.h"
#include "voucher/store/module_voucher.h"
#include "voucher/store/voucher_record.h"
#include "voucher/store/voucher_settings.h"

namespace qb::assets {

std::vector<Money> SplitByRates(Money amount, const std::vector<double>& rates, bool wholeUnits) {
    std::vector<Money> shares(rates.size());
    if (rates.empty())
        return shares;
    const bool negative = amount.isNegative();
    const Money whole = negative ? -amount : amount;
    Money taken;
    // The last rate is not read, so rounding differences and rates that do not add up to 100 land
    // on the last row. For example, 10.00 over 33.333, 33.333 and 33.334 gives 3.33, 3.33 and
    // 3.34.
    for (std::size_t i = 0; i + 1 < rates.size(); ++i) {
        Money s = whole.scaled(rates[i] / 100.0, Rounding::HalfAwayFromZero, 2);
        if (wholeUnits)
            s = common::RoundToWhole(s);
        if (s.isNegative())
            s = Money();
        // Rates of 60, 60 and 10 on 100.00 give 60.00, then 40.00 because only that much is left,
        // then 0.00.
        if (taken + s > whole) {
            s = whole - taken;
            taken = whole;
        } else {
            taken += s;
        }
        shares[i] = s;
    }
    Money last = whole - taken;
    if (last.isNegative())
        last = Money();
    shares.back() = last;
    if (negative)
        for (Money& s : shares)
            s = -s;
    return shares;
}

void AddRowShares(Money amount, const std::vector<RatedRow>& rows, RowShares& shares) {
    std::vector<double> rates;
    for (const RatedRow& r : rows)
        rates.push_back(r.rate);
    const std::vector<Money> split = SplitByRates(amount, rates, false);
    for (std::size_t i = 0; i < rows.size(); ++i)
        shares.emplace_back(rows[i].rowId, split[i]);
}

Result<void> ExecPrepared(Query& q, const std::vector<Value>& params) {
    q.bindAll(params);
    auto r = q.exec();
    // Reset before the result is looked at, so the statement can be bound again even after a
    // failed row.
    q.reset();
    if (!r)
        return r.error();
    return {};
}

voucher::VoucherHeader RunVoucherHeader(Db& db, const voucher::VoucherSettings& settings, const QString& group) {
    voucher::VoucherHeader header;
    header.FPeriod = settings.currentPeriod;
    header.FDate = db::PeriodDate(db, settings.currentYear, settings.currentPeriod, 31);
    header.FAttachment = 0;
    header.FGroup = voucher::ModuleVoucherGroup(db, group, settings.groupVch);
    return header;
}

Result<bool> SplitRowCheck::usable(const QString& account, int cls, const QString& item, double rate) {
    // Accounts are remembered in upper case, so spellings that differ only in case share one
    // entry.
    const QString k = account.toUpper();
    auto at = m_classes.find(k);
    if (at == m_classes.end()) {
        auto c = m_db.scalar("SELECT FClsID FROM GLAcct WHERE FAcctID = ?", {account});
        if (!c)
            return c.error();
        at = m_classes.insert(k, db::IsDetailAccount(m_db, account) ? std::optional<int>(int(c->toInt()))
                                                                   : std::nullopt);
    }
    if (!*at || **at != cls || rate <= 0 || rate > 100)
        return false;
    if (cls == 0)
        return true;
    const QString itemKey = QString::number(cls) + QLatin1Char('|') + item.toUpper();
    auto known = m_items.find(itemKey);
    if (known == m_items.end()) {
        auto v = m_db.scalar("SELECT IFNULL(FDeleted, 0) FROM GLObj WHERE FClsID = ? AND FObjID = ?", {cls, item});
        if (!v)
            return v.error();
        // An item without a row in GLObj is remembered as unusable, just like a deleted one.
        known = m_items.insert(itemKey, !v->isMissing() && !v->toBool());
    }
    return *known;
}

void RunSteps::step() {
    ++m_step;
    if (m_options.progress)
        m_options.progress(m_step, m_maximum);
}

void RunSteps::startSteps(std::size_t assets) {
    // The maximum counts four steps for each asset, so 3 assets give 12. With no assets it is 1,
    // so the callback is not handed a maximum of zero.
    m_maximum = assets == 0 ? 1 : 4 * int(assets);
    if (m_options.progress)
        m_options.progress(0, m_maximum);
}

std::optional<QString> EntryCurrencies::of(const QString& account) {
    const QString k = account.toUpper();
    auto at = m_known.find(k);
    if (at == m_known.end()) {
        QString c;
        // A refusal is stored as nullopt, so a second entry on the same account does not ask, or
        // show the message, again.
        at = m_known.insert(k, voucher::ChooseEntryCurrency(m_db, c, m_base, account) ? std::optional<QString>(c)
                                                                                     : std::nullopt);
    }
    return *at;
}

VoucherRunEnd::VoucherRunEnd(Db& db, QString logId, QString failure)
    : m_db(db), m_log(std::move(logId)), m_failure(std::move(failure)) {}

DepreciationRunResult VoucherRunEnd::finish(RunEnd end, int state, const QString& message) {
    // State 4 marks a failed run; setLogFailures(false) holds back that state alone, and the
    // others are still logged.
    if (state != 4 || m_logFailures)
        db::WriteLog(m_db, m_log, state);
    if (!message.isEmpty()) {
        if (end == RunEnd::Failed)
            common::ReportError(message);
        else
            common::ShowInfo(message);
    }
    DepreciationRunResult result;
    result.end = end;
    return result;
}

DepreciationRunResult VoucherRunEnd::book(admin::KeyLockGuard& lock,
                                          const std::function<Result<voucher::SaveOutcome>()>& write,
                                          const std::function<Result<void>()>& after,
                                          const voucher::VoucherHeader& header) {
    // Every exit between here and the commit rolls back first, so balances changed by write() do
    // not stay without their voucher.
    WriteTransaction tx(m_db);
    if (!tx.active())
        return finish(RunEnd::Failed, 4, m_failure);
    auto saved = write();
    if (!saved) {
        tx.rollback();
        return finish(RunEnd::Failed, 4, m_failure);
    }
    if (!saved->saved()) {
        tx.rollback();
        // A rule of the voucher refused it: its own words; a failed step:
        // the run's.
        if (saved->error.code == 0 && !saved->message.isEmpty())
            return finish(RunEnd::Refused, 2, saved->message);
        return finish(RunEnd::Failed, 4, m_failure);
    }
    if (after) {
        if (auto r = after(); !r) {
            tx.rollback();
            return finish(RunEnd::Failed, 4, m_failure);
        }
    }
    // Logged before the commit, while the transaction is still open, so the success entry belongs
    // to the same write as the voucher.
    db::WriteLog(m_db, m_log, 3);
    if (auto r = tx.commit(); !r) {
        if (m_logFailures)
            db::WriteLog(m_db, m_log, 4);
        common::ReportError(m_failure);
        return {};
    }
    // Let go only after the commit, and before the message box, so the lock is not held while the
    // box is open.
    lock.release();
    DepreciationRunResult result;
    result.end = RunEnd::Booked;
    result.group = header.FGroup;
    // The header is a reference read after write() has run, so a number filled in there during the
    // save is the one shown.
    result.number = header.FNum;
    common::ShowMessageBox(voucher::VoucherMadeText(header.FGroup, header.FNum), common::MsgStyle::Information,
                           QString::fromUtf8("信息提示"));
    common::RefreshWindowByTag(QStringLiteral("VchEntry"));
    return result;
}

}  // namespace qb::assets
