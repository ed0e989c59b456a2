/*
 * Takes posted entries of the current period back to unposted, either all of them or a selection.
 * The full run resets the balance rows from their own opening and year-to-date figures; the
 * partial run builds a posting plan from the chosen entries and writes it back in reverse.
 * StartUnposting picks between them from two counts. Each run takes the key lock, works in one
 * transaction, checks inside it that the entries seen earlier are unchanged, and leaves messages
 * and window refreshes to the end, outside the transaction.
 */
#include "period/unposting.h"

#include "admin/key_lock.h"
#include "assets/asset_rollforward.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/oplog.h"
#include "period/posting_plan.h"
#include "platform/current_error.h"

#include <vector>

namespace qb::period {

namespace {

const QString kLogId = QStringLiteral("F005005");

QString u(const char* s) {
    return QString::fromUtf8(s);
}

int currentPeriod(Db& db) {
    return int(PrefColumn(db, "FCurrPeriod").toInt());
}

// For failures outside a transaction, where a message box may open at once. Inside one, fail()
// stores the error instead and finish() reports it.
RunOutcome failed(Db& db, const Error& e) {
    SetCurrentError(e);
    common::ReportError(u("反过账过程中遇到错误，操作失败。"));
    db::WriteLog(db, kLogId, 2);
    return RunOutcome::Failed;
}

// Inside a transaction: remember the error; reported after the rollback.
RunOutcome fail(Error& slot, const Error& e) {
    slot = e;
    return RunOutcome::Failed;
}

RunOutcome cancelled(Db& db) {
    db::WriteLog(db, kLogId, 2);
    return RunOutcome::Cancelled;
}

// The period's balance rows back to their state before its postings.
Result<void> resetBalances(Db& db, int p) {
    // Rows whose figures come from this period alone are deleted, the rest lose the period's
    // share. A row with opening 0, debit 30 and year-to-date debit 30 goes; one with opening 100,
    // debit 30 and year-to-date debit 80 ends with debit 0, year-to-date 50 and closing 100. The
    // GLObj update must follow the GLBal update: it tests FEndBal, which by then equals the
    // opening balance.
    const char* const statements[] = {
        "DELETE FROM GLBal WHERE FPeriod = ?1 AND IFNULL(FBegBal, 0) = 0 AND IFNULL(FDebit, 0) = IFNULL(FYtdDebit, 0) "
        "AND IFNULL(FCredit, 0) = IFNULL(FYtdCredit, 0)",
        "UPDATE GLBal SET FYtdDebit = IFNULL(FYtdDebit, 0) - IFNULL(FDebit, 0), FYtdCredit = IFNULL(FYtdCredit, 0) - "
        "IFNULL(FCredit, 0), FDebit = 0, FCredit = 0, FEndBal = IFNULL(FBegBal, 0) WHERE FPeriod = ?1",
        // An item with an opening balance is in use again.
        "UPDATE GLObj SET FDeleted = 0 WHERE IFNULL(FDeleted, 0) <> 0 AND EXISTS (SELECT 1 FROM GLBal b WHERE "
        "b.FPeriod = ?1 AND b.FClsID = GLObj.FClsID AND b.FObjID = GLObj.FObjID AND b.FClsID <> 0 AND "
        "IFNULL(b.FEndBal, 0) <> 0)",
        "DELETE FROM GLPnL WHERE FPeriod = ?1 AND IFNULL(fAmt, 0) = IFNULL(FYTD, 0)",
        "UPDATE GLPnL SET FYTD = IFNULL(FYTD, 0) - IFNULL(fAmt, 0), fAmt = 0 WHERE FPeriod = ?1",
        "DELETE FROM GLQtyBal WHERE FPeriod = ?1 AND IFNULL(FBegQty, 0) = 0 AND IFNULL(FDebit, 0) = "
        "IFNULL(FYTDDebit, 0) AND IFNULL(FCredit, 0) = IFNULL(FYTDCredit, 0)",
        "UPDATE GLQtyBal SET FYTDDebit = IFNULL(FYTDDebit, 0) - IFNULL(FDebit, 0), FYTDCredit = IFNULL(FYTDCredit, 0) - "
        "IFNULL(FCredit, 0), FDebit = 0, FCredit = 0, FEndQty = IFNULL(FBegQty, 0) WHERE FPeriod = ?1",
    };
    // Stops at the first error with the earlier statements already applied, so the caller must
    // roll back.
    for (const char* sql : statements)
        if (auto r = Run(db, QString::fromLatin1(sql), {p}); !r)
            return r;
    return {};
}

// The end of an unposting run: a set changed meanwhile is said and refused,
// a failure logged and said; else the last of `steps` is shown and the open
// voucher windows refreshed (`all`: every voucher of the period changed).
RunOutcome finish(Db& db, bool changed, RunOutcome outcome, const Error& error, const RunFeedback& feedback,
                  int steps, bool all) {
    // Tested before the outcome, because a changed set needs its own message ahead of the
    // refusal's log entry.
    if (changed) {
        common::ShowInfo(QString::fromUtf8(admin::kChangedMeanwhileText));
        return EndRun(db, kLogId, RunOutcome::Refused, {}, {});
    }
    if (outcome != RunOutcome::Done)
        return EndRun(db, kLogId, outcome, error, u("反过账过程中遇到错误，操作失败。"));
    feedback.show(steps, steps);
    RefreshVoucherWindows(all);
    return EndRun(db, kLogId, RunOutcome::Done, {}, {});
}

}  // namespace

// A negative `expectedPosted` means that no count was promised and skips the comparison inside the
// transaction.
RunOutcome UnpostAll(Db& db, const RunFeedback& feedback, std::int64_t expectedPosted) {
    db::WriteLog(db, kLogId, 1);
    admin::KeyLockGuard lock(true);
    if (!lock) {
        db::WriteLog(db, kLogId, 4);
        return RunOutcome::Refused;
    }
    // Read after the lock is held, unlike the period that StartUnposting uses for its counts.
    const int p = currentPeriod(db);
    const bool hasFa = db.tableExists(QStringLiteral("FAVch"));
    const bool hasIc = db.tableExists(QStringLiteral("ICVch"));
    std::int64_t posted = 0;
    // Counts the change records as well as the voucher entries. With no posted row in GLVch but
    // two in FAVch the total is 2, and the run goes on to clear them.
    for (const char* table : {"GLVch", "FAVch", "ICVch"}) {
        const QString t = QString::fromLatin1(table);
        if (!db.tableExists(t))
            continue;
        auto n = Count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FPeriod = ? AND IFNULL(FPosted, 0) <> 0").arg(t), {p});
        if (!n)
            return failed(db, n.error());
        posted += *n;
    }
    if (posted == 0) {
        common::Ui().beep();
        common::ShowMessageBox(u("本期没有已过账凭证。"), common::MsgStyle::Information, QString());
        // Nothing was unposted: not a success.
        db::WriteLog(db, kLogId, 2);
        return RunOutcome::Cancelled;
    }
    feedback.say(u("正在反过账..."));
    const int steps = 5;
    int step = 0;
    // Called four times for five steps; finish() shows the fifth after the commit, so the bar is
    // not full before the work is kept.
    auto next = [&] {
        feedback.show(++step, steps);
        return !feedback.cancelled();
    };
    Error error;
    RunOutcome outcome;
    bool changed = false;
    {
        WriteTransaction tx(db);
        outcome = [&] {
        if (!tx.active())
            return fail(error, tx.beginError());
        // Compares GLVch entries only, as StartUnposting counted them; `posted` would not do,
        // since it includes the FAVch and ICVch rows.
        if (expectedPosted >= 0) {
            auto n = Count(db, "SELECT COUNT(*) FROM GLVch WHERE FPeriod = ? AND IFNULL(FPosted, 0) <> 0", {p});
            if (!n)
                return fail(error, n.error());
            if (*n != expectedPosted) {
                changed = true;
                return RunOutcome::Refused;
            }
        }
        if (auto r = resetBalances(db, p); !r)
            return fail(error, r.error());
        if (!next())
            return RunOutcome::Cancelled;
        // Runs while the vouchers and change records still carry their posted marks, which are
        // cleared only further down.
        if (auto r = assets::RestoreAssetsFromPeriod(db, p); !r)
            return fail(error, r.error());
        if (!next())
            return RunOutcome::Cancelled;
        // Must precede the GLVch update below, since it finds the change records through vouchers
        // that are still marked posted.
        if (hasFa) {
            // The change records of the period's fixed-asset vouchers.
            if (auto r = Run(db,
                             "UPDATE FAVch SET FPosted = 0 WHERE IFNULL(FPosted, 0) <> 0 AND EXISTS (SELECT 1 FROM GLVch v "
                             "WHERE v.FPeriod = ?1 AND IFNULL(v.FPosted, 0) <> 0 AND IFNULL(v.FDeleted, 0) = 0 AND "
                             "v.FModule IN ('FA', 'DA') AND v.FPeriod = FAVch.FPeriod AND v.FGroup = FAVch.FGroup AND "
                             "v.FNum = FAVch.FNum)",
                             {p});
                !r)
                return fail(error, r.error());
        }
        if (auto r = Run(db, "UPDATE GLVch SET FPosted = 0, FPoster = NULL WHERE FPeriod = ? AND IFNULL(FPosted, 0) <> 0", {p});
            !r)
            return fail(error, r.error());
        if (!next())
            return RunOutcome::Cancelled;
        // Clears what the statement above did not match, such as records of other modules, and the
        // poster of records still marked posted.
        if (hasFa)
            if (auto r = Run(db, "UPDATE FAVch SET FPosted = 0, FPoster = NULL WHERE FPeriod = ? AND IFNULL(FPosted, 0) <> 0",
                             {p});
                !r)
                return fail(error, r.error());
        if (hasIc)
            if (auto r = Run(db, "UPDATE ICVch SET FPosted = 0, FPoster = NULL WHERE FPeriod = ? AND IFNULL(FPosted, 0) <> 0",
                             {p});
                !r)
                return fail(error, r.error());
        ClosingStage("unpost-all");
        if (!next())
            return RunOutcome::Cancelled;
        if (auto r = tx.commit(); !r)
            return fail(error, r.error());
        return RunOutcome::Done;
        }();
    }
    return finish(db, changed, outcome, error, feedback, steps, true);
}

// Unposts the entries that `condition` selects. Its SQL is appended straight after the FPosted
// test, so when not empty it must bring its own leading AND.
RunOutcome UnpostSelected(Db& db, const basedata::BoundSql& condition, const RunFeedback& feedback) {
    db::WriteLog(db, kLogId, 1);
    admin::KeyLockGuard lock(true);
    if (!lock) {
        db::WriteLog(db, kLogId, 4);
        return RunOutcome::Refused;
    }
    feedback.say(u("正在反过账..."));
    const int p = currentPeriod(db);
    // Loaded before the entries are read, because each entry's account is looked up in the plan's
    // chart.
    PostingPlan plan(db);
    if (auto r = plan.load(); !r)
        return failed(db, r.error());

    // The read pass: the selection, the fixed-asset question, the plan.
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLVch WHERE FPeriod = ? AND IFNULL(FPosted, 0) <> 0%2 ORDER BY "
                                       "FPeriod, FGroup, FNum, FEntryID")
                            .arg(PlanEntryColumns(db), condition.sql));
    if (!q)
        return failed(db, q.error());
    // The period comes first because its placeholder stands before those of the condition.
    Params params{p};
    params.insert(params.end(), condition.params.begin(), condition.params.end());
    q->bindAll(params);
    std::vector<std::int64_t> taken, voided;
    std::vector<PlanEntry> entries;
    // The reader feeds each row into this digest as it reads. The same query is hashed again
    // inside the transaction, and equal digests show that the selection is unchanged.
    QCryptographicHash read(QCryptographicHash::Sha1);
    PlanEntryReader reader(read);
    // All rows are fetched before the loop starts, so the statement is not half read while the
    // asset question waits for an answer.
    if (auto r = q->forEach([&] { entries.push_back(reader.read(*q)); }); !r)
        return failed(db, r.error());
    const bool hasFa = db.tableExists(QStringLiteral("FAVch"));
    // The asset question is asked at the first entry that needs it, and the answer holds for the
    // rest of the run. A selection without such entries never asks it.
    enum class Answer { None, Yes, No } answer = Answer::None;
    const int total = int(entries.size());
    int done = 0;
    for (const PlanEntry& e : entries) {
        if (feedback.cancelled())
            return cancelled(db);
        // Voided entries only lose their posted mark: they skip the asset checks and do not enter
        // the plan, so they move no balance.
        if (e.deleted) {
            voided.push_back(e.id);
            continue;
        }
        if (hasFa) {
            // A voucher with change records stays posted with them.
            auto linked = Count(db, "SELECT EXISTS (SELECT 1 FROM FAVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ?)",
                                {p, e.group, e.number});
            if (!linked)
                return failed(db, linked.error());
            if (*linked)
                continue;
        }
        const bool assetVoucher = e.module == QLatin1String("FA") || e.module == QLatin1String("FD") ||
                                  e.module == QLatin1String("DA");
        // After a No the asset entries stay posted while the other entries are still unposted;
        // Cancel ends the whole run with nothing written.
        if (assetVoucher && answer == Answer::No)
            continue;
        if (assetVoucher && answer == Answer::None) {
            const int a = common::ShowMessageBox(
                u("过账范围中包含固定资产的凭证，部分反过账可能会使得凭证与业务资料脱节。") + QStringLiteral("\r\n") +
                    u("建议您去掉前面的部分反过账选项再执行反过账操作。") + QStringLiteral("\r\n\r\n") +
                    u("在后面是否对此类凭证强行部分反过账？"),
                common::MsgStyle::YesNoCancel | common::MsgStyle::Question | common::MsgStyle::DefaultButton2, QString());
            if (a == common::MsgResult::Cancel)
                return cancelled(db);
            answer = a == common::MsgResult::Yes ? Answer::Yes : Answer::No;
            if (answer == Answer::No)
                continue;
        }
        // Fails the run before anything is written if the entry's account, or a level above it, is
        // missing from the chart, since its balances could not be taken back completely.
        const int account = plan.chart().find(e.acct);
        if (account < 0 || !plan.chart().at(account).missingLevel.isEmpty())
            return failed(db, Error::data(QStringLiteral("account %1 of a posted entry is missing").arg(e.acct)));
        if (auto r = plan.add(e, account); !r)
            return failed(db, r.error());
        taken.push_back(e.id);
        // Counts only the entries taken. With 10 selected and 4 skipped or voided the loop ends at
        // 6 of 10, and finish() fills the bar.
        feedback.show(++done, total);
    }

    Error error;
    RunOutcome outcome;
    bool changed = false;
    {
        WriteTransaction tx(db);
        outcome = [&] {
        if (!tx.active())
            return fail(error, tx.beginError());
        // The selection as the plan and the asset question saw it: read again
        // under the lock, inside the transaction.
        q->reset();
        q->bindAll(params);
        QCryptographicHash now(QCryptographicHash::Sha1);
        PlanEntryReader again(now);
        if (auto r = q->forEach([&] { again.hash(*q); }); !r)
            return fail(error, r.error());
        if (now.result() != read.result()) {
            changed = true;
            return RunOutcome::Refused;
        }
        // The callback returns true to go on. An error in the result is a failure, while a false
        // value means that the user cancelled; both leave the transaction uncommitted.
        auto written = plan.write(p, -1, [&] { return !feedback.cancelled(); });
        if (!written)
            return fail(error, written.error());
        if (!*written)
            return RunOutcome::Cancelled;
        // Two statements, because an ordinary entry also loses its poster while a voided one keeps
        // it.
        auto unmark = db.prepare("UPDATE GLVch SET FPosted = 0, FPoster = NULL WHERE FID = ?");
        auto unmarkVoided = db.prepare("UPDATE GLVch SET FPosted = 0 WHERE FID = ?");
        if (!unmark || !unmarkVoided)
            return fail(error, !unmark ? unmark.error() : unmarkVoided.error());
        for (auto [ids, stmt] : {std::pair{&taken, &*unmark}, std::pair{&voided, &*unmarkVoided}}) {
            for (std::int64_t id : *ids) {
                // Each statement is used again for every id, so it is reset before the next value
                // is bound.
                stmt->reset();
                stmt->bind(1, id);
                if (auto r = stmt->exec(); !r)
                    return fail(error, r.error());
            }
        }
        ClosingStage("unpost-selected");
        if (feedback.cancelled())
            return RunOutcome::Cancelled;
        if (auto r = tx.commit(); !r)
            return fail(error, r.error());
        return RunOutcome::Done;
        }();
    }
    return finish(db, changed, outcome, error, feedback, total, false);
}

RunOutcome StartUnposting(Db& db, bool partial, const basedata::BoundSql& condition, const RunFeedback& feedback) {
    // Without a condition there is nothing to narrow, so a partial request becomes a full run with
    // no expected count.
    if (!partial || condition.isEmpty())
        return UnpostAll(db, feedback);
    const int p = currentPeriod(db);
    common::Ui().setWaitCursor(true);
    // Both counts are taken before the key lock, so they only choose the path; the run chosen
    // checks its entries again inside its transaction.
    auto all = Count(db, "SELECT COUNT(*) FROM GLVch WHERE FPeriod = ? AND IFNULL(FPosted, 0) <> 0", {p});
    Params params{p};
    params.insert(params.end(), condition.params.begin(), condition.params.end());
    auto selected = Count(db,
                          QStringLiteral("SELECT COUNT(*) FROM GLVch WHERE FPeriod = ? AND IFNULL(FPosted, 0) <> 0") +
                              condition.sql,
                          params);
    common::Ui().setWaitCursor(false);
    // A count that failed reads as 0 and leads to the message below; the stored error is cleared
    // so that it does not linger.
    const std::int64_t a = all.valueOr(0), s = selected.valueOr(0);
    ClearCurrentError();
    if (a == 0 || s == 0) {
        common::ShowInfo(u("没有需要反过账的凭证。"));
        return RunOutcome::Refused;
    }
    // A partial choice that covers every posted entry runs in full, but only
    // over the entries counted here.
    return a == s ? UnpostAll(db, feedback, a) : UnpostSelected(db, condition, feedback);
}

}  // namespace qb::period
