/*
 * Takes the current period back by one, undoing the last close in a single transaction. The run
 * plans first: it reads the state it depends on, asks its questions and refuses what cannot be
 * undone. Inside the transaction it reads that state again and goes on only if nothing differs.
 * The write steps then depend on their order, because several statements find their rows through
 * posted flags or balance rows that later statements clear or delete. Messages about the outcome
 * wait until the transaction has ended.
 */
#include "period/reverse_closing.h"

#include "admin/key_lock.h"
#include "assets/asset_rollforward.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "db/oplog.h"
#include "platform/current_error.h"
#include "voucher/store/voucher_store.h"

#include <optional>
#include <vector>

namespace qb::period {

namespace {

const QString kLogId = QStringLiteral("F005006");

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The checked flag takes part in the comparison, so a voucher that is checked while the questions
// are open counts as a change.
struct VoucherRef {
    QString group;
    int number = 0;
    bool checked = false;
    bool operator==(const VoucherRef&) const = default;
};

// The period's voucher of the module (the first by group and number).
Result<std::optional<VoucherRef>> moduleVoucher(Db& db, int period, const char* module) {
    // A voucher has one GLVch row per entry; the first row stands for the whole voucher, its
    // checker included. A checker of blanks only counts as unchecked.
    auto q = db.prepare("SELECT FGroup, FNum, TRIM(IFNULL(FChecker, '')) <> '' FROM GLVch WHERE FPeriod = ? AND FModule = ? "
                        "ORDER BY FGroup, FNum, FEntryID LIMIT 1");
    if (!q)
        return q.error();
    q->bindAll({period, QString::fromLatin1(module)});
    auto row = q->next();
    if (!row)
        return row.error();
    // No such voucher is a normal result, an empty optional, and not an error.
    if (!*row)
        return std::optional<VoucherRef>();
    return std::optional<VoucherRef>(VoucherRef{q->getText(0), int(q->value(1).toInt()), q->getBool(2)});
}

bool hasTableColumn(Db& db, const char* table, const char* column) {
    return db.tableExists(QString::fromLatin1(table)) &&
           db.columnExists(QString::fromLatin1(table), QString::fromLatin1(column));
}

// What the reverse close plans on and asks about: the period, its
// depreciation and impairment vouchers, the items that come back.  Read
// before the questions and again inside the write transaction.
struct UncloseState {
    // Compared as a whole between the two reads. The vector comparison is sensitive to order,
    // which is why the query that fills `revived` has a fixed ORDER BY.
    int period = 0;
    std::optional<VoucherRef> depreciation, impairment;
    std::vector<QString> revived;
    bool operator==(const UncloseState&) const = default;
};

Result<UncloseState> readUncloseState(Db& db, int p) {
    UncloseState s;
    s.period = int(PrefColumn(db, "FCurrPeriod").toInt());
    auto depreciation = moduleVoucher(db, p, "FD");
    if (!depreciation)
        return depreciation.error();
    s.depreciation = *depreciation;
    auto impairment = moduleVoucher(db, p, "DV");
    if (!impairment)
        return impairment.error();
    s.impairment = *impairment;
    // Disabled items that have a nonzero opening balance in the period. The grouping lists an item
    // once even if it has several balance rows, for instance one per account or currency;
    // MIN(b.rowid) then orders the items by their first row.
    auto items = db.prepare(
        "SELECT b.FClsID, b.FObjID FROM GLBal b JOIN GLObj o ON o.FClsID = b.FClsID AND o.FObjID = b.FObjID WHERE "
        "b.FPeriod = ? AND IFNULL(b.FBegBal, 0) <> 0 AND b.FClsID <> 0 AND IFNULL(o.FDeleted, 0) <> 0 GROUP BY "
        "b.FClsID, b.FObjID ORDER BY MIN(b.rowid)");
    if (!items)
        return items.error();
    items->bind(1, p);
    if (auto r = items->forEach([&] { s.revived.push_back(items->getText(1)); }); !r)
        return r.error();
    return s;
}

}  // namespace

RunOutcome UnclosePeriod(Db& db, const RunFeedback& feedback) {
    common::ErrorPosition = 0;
    db::WriteLog(db, kLogId, 1);
    // Read before the key lock is held, so the plan reads the period again under the lock and the
    // run is refused if the two differ.
    const int p = int(PrefColumn(db, "FCurrPeriod").toInt());
    // The period that becomes current. With p = 1 it is 0, which the next check refuses: the run
    // cannot cross into the previous year.
    const int q = p - 1;
    auto refuse = [&](const char* text) {
        if (text)
            common::ShowInfo(u(text));
        db::WriteLog(db, kLogId, 4);
        return RunOutcome::Refused;
    };
    if (q <= 0)
        return refuse("年初时不能执行反结账，请使用上年年末时备份的账套数据。");
    // The starting period limits the run only in the year the set was started. With start period 4
    // in the current year, going back from 4 gives q = 3 and is refused; in a later year the same
    // step is allowed.
    if (q < PrefColumn(db, "FStartPeriod").toInt() && PrefColumn(db, "FStartYear").toInt() == PrefColumn(db, "FCurrYear").toInt())
        return refuse("不能反结账到启用会计期间之前。");

    admin::KeyLockGuard lock(true);
    // A null text shows no message from here; the refusal is still logged.
    if (!lock)
        return refuse(nullptr);
    common::ErrorPosition = 1;
    auto cancelled = [&] {
        db::WriteLog(db, kLogId, 2);
        return RunOutcome::Cancelled;
    };
    auto failed = [&](const Error& e) {
        SetCurrentError(e);
        common::ReportError(u("反结账过程中遇到错误，操作失败。"));
        db::WriteLog(db, kLogId, 2);
        return RunOutcome::Failed;
    };

    // The read pass: the two questions, the vouchers to delete, the items
    // that come back.
    auto plan = readUncloseState(db, p);
    if (!plan)
        return failed(plan.error());
    if (plan->period != p)
        return refuse("当前会计期间已被其他用户改变，反结账已取消，没有写入任何数据。");
    // These point into `plan`, and the Reset table below refers to the same optionals, so `plan`
    // must outlive the transaction and stay unmodified.
    const std::optional<VoucherRef>* depreciation = &plan->depreciation;
    const std::optional<VoucherRef>* impairment = &plan->impairment;
    // A No to either question ends the run where it stands: nothing was
    // written, and the log keeps its start alone.
    if (*depreciation && !common::AskYesNo(u("本期已计提折旧，反结账将删除本期计提折旧凭证，是否继续？"), 0))
        return RunOutcome::Cancelled;
    if (*impairment && !common::AskYesNo(u("本期已计提减值准备，反结账将删除本期计提减值准备凭证，是否继续？"), 0))
        return RunOutcome::Cancelled;
    // A checked voucher cannot be deleted: refused before anything is written.
    for (const auto& [v, text] : {std::pair{&*depreciation, "删除本期计提折旧凭证失败！"},
                                  std::pair{&*impairment, "删除本期减值准备凭证失败！"}}) {
        // Checked here from the plan; the second read inside the transaction catches a voucher
        // that is checked after this point.
        if (*v && (*v)->checked) {
            common::ShowInfo(voucher::VoucherDescription(p, (*v)->group, (*v)->number) + u("已经过审核，不能删除。"));
            common::ReportError(u(text));
            return cancelled();
        }
    }
    const std::vector<QString>& revived = plan->revived;
    if (feedback.cancelled())
        return cancelled();

    feedback.say(u("正在准备反结账..."));
    common::Ui().setWaitCursor(true);
    // Filled inside the transaction and used after it. The failure text starts general and is
    // replaced where a step knows a more exact reason.
    Error error;
    QString failureText = u("反结账过程中遇到错误，操作失败。");
    RunOutcome outcome;
    {
        // The wait cursor covers the opening of the transaction, which may have to wait for
        // another writer.
        WriteTransaction tx(db);
        common::Ui().setWaitCursor(false);
        // Running the steps in a lambda lets each early return leave this block with the
        // transaction uncommitted, so that it is rolled back before a message box opens.
        outcome = [&] {
        auto fail = [&](const Error& e) {
            error = e;
            return RunOutcome::Failed;
        };
        if (!tx.active())
            return fail(tx.beginError());
        // Another workstation may have closed, saved or checked while the
        // questions were open.
        auto now = readUncloseState(db, p);
        if (!now)
            return fail(now.error());
        // Covers the period, both vouchers with their checked state, and the items to revive. A
        // changed period gets its own message, other differences the general one.
        if (!(*now == *plan)) {
            failureText = now->period != p ? u("当前会计期间已被其他用户改变，反结账已取消，没有写入任何数据。")
                                           : QString::fromUtf8(admin::kChangedMeanwhileText);
            return RunOutcome::Refused;
        }
        feedback.say(u("正在反结账..."));
        common::ErrorPosition = 2;
        const int steps = 5;
        int done = 0;
        // Called once after each of the five stages, the last time just before the commit, so a
        // cancel still undoes everything up to then.
        auto step = [&] {
            feedback.show(++done, steps);
            return !feedback.cancelled();
        };
        // The order matters. Voided entries lose their posted mark first, keeping FPoster, so the
        // later EXISTS conditions see only vouchers that are posted and not voided. Those
        // conditions need FPosted still set in GLVch, so the general GLVch update has to come
        // after the FAVch, ICBill and ICInvoice statements.
        std::vector<QString> statements{
            QStringLiteral("UPDATE GLVch SET FPosted = 0 WHERE FPeriod = ?1 AND IFNULL(FPosted, 0) <> 0 AND "
                           "IFNULL(FDeleted, 0) <> 0"),
            QStringLiteral("DELETE FROM GLBal WHERE FPeriod = 0")};
        if (db.tableExists(QStringLiteral("GLTransBal")))
            statements.push_back(QStringLiteral("DELETE FROM GLTransBal"));
        if (db.tableExists(QStringLiteral("FAVch")))
            statements.push_back(QStringLiteral(
                "UPDATE FAVch SET FPosted = 0 WHERE IFNULL(FPosted, 0) <> 0 AND EXISTS (SELECT 1 FROM GLVch v WHERE "
                "v.FPeriod = ?1 AND IFNULL(v.FPosted, 0) <> 0 AND v.FModule IN ('FA', 'DA', 'DV') AND v.FPeriod = "
                "FAVch.FPeriod AND v.FGroup = FAVch.FGroup AND v.FNum = FAVch.FNum)"));
        // Document rows are matched to their voucher by period, group and number, and only for the
        // modules listed beside each table. Tables lacking either column are left out.
        for (const auto& [table, modules] : {std::pair{"ICBill", "('BI', 'IC')"}, std::pair{"ICInvoice", "('SA')"}}) {
            if (hasTableColumn(db, table, "FPosted") && hasTableColumn(db, table, "FGroup"))
                statements.push_back(QStringLiteral("UPDATE %1 SET FPosted = 0 WHERE IFNULL(FPosted, 0) <> 0 AND EXISTS "
                                                    "(SELECT 1 FROM GLVch v WHERE v.FPeriod = ?1 AND IFNULL(v.FPosted, 0) "
                                                    "<> 0 AND v.FModule IN %2 AND v.FPeriod = %1.FPeriod AND v.FGroup = "
                                                    "%1.FGroup AND v.FNum = %1.FNum)")
                                         .arg(QLatin1String(table), QLatin1String(modules)));
        }
        statements.push_back(
            QStringLiteral("UPDATE GLVch SET FPosted = 0, FPoster = NULL WHERE FPeriod = ?1 AND IFNULL(FPosted, 0) <> 0"));
        // Clears the marks still set in the period whatever the voucher's module, and the poster
        // with them; this needs the FPoster column.
        for (const char* table : {"FAVch", "ICVch"})
            if (hasTableColumn(db, table, "FPoster"))
                statements.push_back(QStringLiteral("UPDATE %1 SET FPosted = 0, FPoster = NULL WHERE FPeriod = ?1 AND "
                                                    "IFNULL(FPosted, 0) <> 0")
                                         .arg(QLatin1String(table)));
        for (const QString& sql : statements)
            if (auto r = Run(db, sql, {p}); !r)
                return fail(r.error());
        if (!step())
            return RunOutcome::Cancelled;

        // The period's depreciation and impairment vouchers, and what they
        // put into the asset balances.
        struct Reset {
            // A reference, not a copy: it is bound to the optional inside `plan`.
            const std::optional<VoucherRef>& voucher;
            const char* text;
            const char* column;
            std::vector<const char*> tables;
        };
        const Reset resets[] = {
            {*depreciation, "删除本期计提折旧凭证失败！", "FDepr", {"FABal", "FABalDept", "FABalExpense"}},
            {*impairment, "删除本期减值准备凭证失败！", "FDevalue", {"FABal", "FABalDept", "FABalDevalue"}}};
        for (const Reset& reset : resets) {
            if (!reset.voucher)
                continue;
            // Comes after the unposting above, so the voucher is no longer marked posted when it
            // is deleted. A false result gives up the whole run, the unposting included.
            if (!voucher::DeleteVoucher(db, p, reset.voucher->group, reset.voucher->number, true, false, false, true)) {
                failureText = u(reset.text);
                return fail(Error::data(failureText));
            }
            // Zeroes the column in the rows of period p and in those of period 0; the other
            // columns of these rows keep their values here.
            for (const char* table : reset.tables)
                if (hasTableColumn(db, table, reset.column))
                    if (auto r = Run(db,
                                     QStringLiteral("UPDATE %1 SET %2 = 0 WHERE FPeriod = ?1 OR FPeriod = 0")
                                         .arg(QLatin1String(table), QLatin1String(reset.column)),
                                     {p});
                        !r)
                        return fail(r.error());
        }
        if (!step())
            return RunOutcome::Cancelled;

        // Items with an opening balance in p are in use again, from q on.
        const int periodsPerYear = int(PrefColumn(db, "FPeriodsPerYear").toInt());
        // At least 13, even with fewer periods in the year. With 12 periods and q = 5 the loop
        // tries A5 to A13, and columns the table lacks are skipped.
        const int last = periodsPerYear > 13 ? periodsPerYear : 13;
        QStringList flags{QStringLiteral("FDeleted = 0")};
        for (int i = q; i <= last; ++i)
            if (db.columnExists(QStringLiteral("GLObj"), QStringLiteral("A%1").arg(i)))
                flags << QStringLiteral("A%1 = 0").arg(i);
        // Must run before the GLBal rows of p are deleted just below, because the opening balances
        // in those rows decide which items are revived.
        if (auto r = Run(db,
                         QStringLiteral("UPDATE GLObj SET %1 WHERE IFNULL(FDeleted, 0) <> 0 AND EXISTS (SELECT 1 FROM GLBal "
                                        "b WHERE b.FPeriod = ?1 AND IFNULL(b.FBegBal, 0) <> 0 AND b.FClsID <> 0 AND "
                                        "b.FClsID = GLObj.FClsID AND b.FObjID = GLObj.FObjID)")
                             .arg(flags.join(", ")),
                         {p});
            !r)
            return fail(r.error());
        for (const char* sql : {"DELETE FROM GLBal WHERE FPeriod = ?1", "DELETE FROM GLQtyBal WHERE FPeriod = ?1"})
            if (auto r = Run(db, QString::fromLatin1(sql), {p}); !r)
                return fail(r.error());
        if (!step())
            return RunOutcome::Cancelled;

        if (auto r = assets::RestoreAssetsAtReverseClose(db, p); !r)
            return fail(r.error());
        if (!step())
            return RunOutcome::Cancelled;

        if (auto r = Run(db, "DELETE FROM GLPnL WHERE FPeriod = ?", {p}); !r)
            return fail(r.error());
        // From here on the transaction sees q as the current period; other connections see it only
        // after the commit.
        if (auto r = SetPrefColumn(db, "FCurrPeriod", q); !r)
            return fail(r.error());
        // The depreciation flag has to describe the period that becomes current: it is set if q
        // has a posted FD voucher and cleared otherwise. EXISTS yields 0 or 1.
        auto deprMade = Count(db,
                              "SELECT EXISTS (SELECT 1 FROM GLVch WHERE FPeriod = ? AND FModule = 'FD' AND "
                              "IFNULL(FPosted, 0) <> 0)",
                              {q});
        if (!deprMade)
            return fail(deprMade.error());
        if (auto r = SetPrefColumn(db, "fDeprMade", *deprMade != 0); !r)
            return fail(r.error());
        if (auto r = TakeRatesOfPeriod(db, q); !r)
            return fail(r.error());
        ClosingStage("reverse-close");
        if (!step())
            return RunOutcome::Cancelled;
        if (auto r = tx.commit(); !r)
            return fail(r.error());
        return RunOutcome::Done;
        }();
    }
    // A refusal found inside the transaction is said and logged here, with the text chosen there,
    // and does not go through EndRun.
    if (outcome == RunOutcome::Refused) {
        common::ShowInfo(failureText);
        db::WriteLog(db, kLogId, 4);
        return outcome;
    }
    if (outcome != RunOutcome::Done)
        return EndRun(db, kLogId, outcome, error, failureText);
    // Uses the list from the first read. It is still right, since the second read had to be equal
    // for the run to get this far.
    for (const QString& item : revived)
        common::ShowInfo(u("被禁用的核算项目-") + item + u("前期有余额，故将被恢复使用。"));
    RefreshVoucherWindows(true);
    return EndRun(db, kLogId, RunOutcome::Done, {}, {});
}

}  // namespace qb::period
