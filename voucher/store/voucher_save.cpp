// SaveVoucher: one voucher through VoucherWriter, with the key lock, one
// transaction and the messages of a window around it.

#include "voucher/store/voucher_store.h"

#include "admin/key_lock.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/ui_service.h"
#include "db/calendar.h"
#include "db/current_db.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"

#include <QScopeGuard>

namespace qb::voucher {

namespace {

const QString kReady = QStringLiteral("就绪 ");

}  // namespace

int SaveVoucher(Db& db, const VoucherKey& key, VoucherHeader& header, std::vector<VoucherEntry>& entries,
                bool ownTransaction) {
    // Inside a caller's transaction the guard below is a savepoint, which
    // the caller's rollback undoes with the rest; on its own it is the
    // transaction.  Either way the flag needs no branch of its own.
    (void)ownTransaction;
    VoucherWriter writer(db);
    writer.setStepObserver([](const QString& status) { common::SetStatusText(status); });

    VoucherHeader h = header;
    // The period of the date, an earlier year's (0 and below) among them:
    // the writer refuses every period before the current one.  A date the
    // calendar cannot place keeps the caller's period.
    const QDate date = h.FDate.toDate();
    if (date.isValid()) {
        if (const Result<int> placed = db::ReadPeriodOfDate(db, date))
            h.FPeriod = *placed;
        ClearCurrentError();
    }

    // A refusal is told before the key lock is taken.  A read that fails
    // here (another workstation committing) is no refusal: the same checks
    // run again under the lock, where nobody else writes.
    if (const SaveOutcome checked = writer.check(key, h, entries); !checked.saved() && checked.error.code == 0) {
        common::ShowInfo(checked.message);
        return SaveResult::Failed;
    }
    ClearCurrentError();

    // A run that holds the key lock already saves under it.
    const bool takeLock = !admin::KeyLockHeldHere();
    if (takeLock && !admin::AcquireKeyLock(true)) {
        common::SetStatusText(kReady);
        return SaveResult::Failed;
    }
    auto release = qScopeGuard([takeLock] {
        if (takeLock)
            admin::ReleaseKeyLock();
    });

    // Read again, now under the lock but before the write transaction
    // begins: what the save reads is then in memory, and the file stays
    // locked for other workstations only while the rows are written.
    if (const SaveOutcome checked = writer.check(key, h, entries); !checked.saved() && checked.error.code == 0) {
        release.dismiss();
        if (takeLock)
            admin::ReleaseKeyLock();
        common::ShowInfo(checked.message);
        return SaveResult::Failed;
    }
    ClearCurrentError();

    common::BeginWait();
    SaveOutcome outcome;
    std::vector<VoucherEntry> e = entries;
    {
        WriteTransaction tx(db);
        if (!tx.active()) {
            outcome = SaveStepFailed(QStringLiteral("开始生成机制凭证"), tx.beginError());
        } else {
            outcome = writer.save(key, h, e);
            if (outcome.saved()) {
                if (auto c = tx.commit(); !c)
                    outcome = SaveStepFailed(QStringLiteral("保存凭证"), c.error());
            }
        }
    }
    release.dismiss();
    if (takeLock)
        admin::ReleaseKeyLock();
    common::EndWait();

    if (outcome.result == SaveResult::KeyTaken) {
        common::SetStatusText(kReady);
        return SaveResult::KeyTaken;
    }
    if (!outcome.saved()) {
        common::ShowInfo(outcome.message);
        common::SetStatusText(QStringLiteral("就绪"));
        return SaveResult::Failed;
    }
    header = std::move(h);
    entries = std::move(e);
    if (outcome.noSettleDate)
        common::Ui().beep();  // an older set: the settlement date is not kept
    if (outcome.renumbered)
        common::ShowInfo(QStringLiteral("上一张凭证保存为") + header.FGroup + QStringLiteral("字第") +
                         QString::number(header.FNum) + QStringLiteral("号。"));
    common::SetStatusText(kReady);
    return SaveResult::Saved;
}

int SaveVoucher(VoucherHeader& header, std::vector<VoucherEntry>& entries, bool ownTransaction) {
    Db* db = db::CurrentDb();
    if (!db)
        return SaveResult::Failed;
    return SaveVoucher(*db, VoucherToOpen, header, entries, ownTransaction);
}

}  // namespace qb::voucher
