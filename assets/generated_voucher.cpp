#include "assets/generated_voucher.h"

#include "admin/key_lock.h"
#include "common/form_helpers.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/ui_service.h"
#include "db/oplog.h"
#include "platform/sql/db.h"
#include "voucher/store/module_voucher.h"
#include "voucher/store/voucher_record.h"

namespace qb::assets {

std::vector<Money> SplitByRates(Money amount, const std::vector<double>& rates, bool wholeUnits) {
    std::vector<Money> shares(rates.size());
    if (rates.empty())
        return shares;
    const bool negative = amount.isNegative();
    const Money whole = negative ? -amount : amount;
    Money taken;
    for (std::size_t i = 0; i + 1 < rates.size(); ++i) {
        Money s = whole.scaled(rates[i] / 100.0, Rounding::HalfAwayFromZero, 2);
        if (wholeUnits)
            s = common::RoundToWhole(s);
        if (s.isNegative())
            s = Money();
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

std::optional<QString> EntryCurrencies::of(const QString& account) {
    const QString k = account.toUpper();
    auto at = m_known.find(k);
    if (at == m_known.end()) {
        QString c;
        at = m_known.insert(k, voucher::ChooseEntryCurrency(m_db, c, m_base, account) ? std::optional<QString>(c)
                                                                                     : std::nullopt);
    }
    return *at;
}

VoucherRunEnd::VoucherRunEnd(Db& db, QString logId, QString failure)
    : m_db(db), m_log(std::move(logId)), m_failure(std::move(failure)) {}

DepreciationRunResult VoucherRunEnd::finish(RunEnd end, int state, const QString& message) {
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
    db::WriteLog(m_db, m_log, 3);
    if (auto r = tx.commit(); !r) {
        db::WriteLog(m_db, m_log, 4);
        common::ReportError(m_failure);
        return {};
    }
    lock.release();
    DepreciationRunResult result;
    result.end = RunEnd::Booked;
    result.group = header.FGroup;
    result.number = header.FNum;
    common::ShowMessageBox(voucher::VoucherMadeText(header.FGroup, header.FNum), common::MsgStyle::Information,
                           QString::fromUtf8("信息提示"));
    common::RefreshWindowByTag(QStringLiteral("VchEntry"));
    return result;
}

}  // namespace qb::assets
