/*
 * Closes the current accounting period and carries its figures into the next one. ClosePeriod
 * first reads a CloseState, refuses or asks the user on the strength of it, and takes the key
 * lock. WriteClose then opens the write transaction, reads the state again and goes on only if it
 * equals the one the user answered on. Inside that transaction PeriodCarry copies balances,
 * assets, rates and payroll and moves the current period last. An outcome other than Done leaves
 * the transaction uncommitted. WriteClose also takes a year-end flag and the work as a function,
 * so it is not tied to the period close.
 */
#include "period/period_close.h"

#include "admin/admin_globals.h"
#include "admin/key_lock.h"
#include "assets/asset_rollforward.h"
#include "assets/depreciation_rules.h"
#include "cashier/cashier_close.h"
#include "cashier/journal_helpers.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/ui_service.h"
#include "contacts/contract_checks.h"
#include "db/calendar.h"
#include "db/db_utils.h"
#include "db/gloptions.h"
#include "db/oplog.h"
#include "period/rate_adjustment.h"
#include "platform/current_error.h"

#include <QPair>
#include <cmath>
#include <vector>

namespace qb::period {

namespace {

const QString kLogId = QStringLiteral("F005004");
const QString kCrLf = QStringLiteral("\r\n");

QString u(const char* s) {
    return QString::fromUtf8(s);
}

int currentPeriod(Db& db) {
    return int(PrefColumn(db, "FCurrPeriod").toInt());
}

// Depreciable assets exist and the period has no depreciation voucher.
bool depreciationMissing(Db& db, int period) {
    if (!common::CurrentSession.depreciationOn || !db.tableExists(QStringLiteral("FABal")))
        return false;
    auto fd = HasModuleVoucher(db, period, QStringLiteral("FD"));
    if (!fd || *fd)
        return false;
    auto q = db.prepare("SELECT FPost, FStatus, FGroupID FROM FABal WHERE FPeriod = 0");
    if (!q)
        return false;
    while (q->next().valueOr(false)) {
        if (assets::IsAssetDepreciable(int(q->value(0).toInt()), int(q->value(1).toInt()), int(q->value(2).toInt()),
                                       false))
            return true;
    }
    return false;
}

// The cashier holds a journal line or a bank statement line: only then can
// its close of the period be missing.  A new set has the cashier switched on
// (FBankCheck) whether or not anybody ever uses it.
bool cashierUsed(Db& db) {
    for (const char* table : {"TRCashJnl", "TRBankJnl", "TRBankChkNote"}) {
        if (!db.tableExists(QString::fromLatin1(table)))
            continue;
        // EXISTS stops at the first row, so a large journal costs nothing extra. A failed read
        // counts as used, which lets the cashier check go on and ask.
        auto rows = Count(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(QLatin1String(table)));
        if (!rows || *rows != 0)
            return true;
    }
    return false;
}

}  // namespace

bool IsLastPeriod(Db& db) {
    int year = 0;
    return currentPeriod(db) == db::PeriodsInYear(db, year);
}

// Besides answering, this writes: voided entries of the current period are marked posted. It
// returns true on a database failure too, so a close is refused when the vouchers cannot be
// checked. WriteClose reaches it through ReadCloseState with its own transaction open, so the one
// below must also work inside another.
bool HasUnpostedVouchers(Db& db) {
    const int p = currentPeriod(db);
    // Voided entries never hold a close up; the mark stays whatever follows.
    // A voided adjustment voucher marked so gives its rates back first.
    {
        WriteTransaction tx(db);
        // The same condition selects the rows for both calls. The rates have to be given back
        // first, because after the update FPosted is 1 and the condition finds nothing.
        const QString voided = QStringLiteral("FPeriod = ? AND IFNULL(FPosted, 0) = 0 AND IFNULL(FDeleted, 0) <> 0");
        if (!tx.active() || !GiveBackRatesOfSealedAdjustments(db, voided, {p}) ||
            !Run(db, QStringLiteral("UPDATE GLVch SET FPosted = 1 WHERE ") + voided, {p}) || !tx.commit())
            return true;
    }
    // An empty FPosted counts as unposted, and voided entries are no longer among the hits because
    // they were marked just before.
    auto n = Count(db, "SELECT COUNT(*) FROM GLVch WHERE FPeriod = ? AND IFNULL(FPosted, 0) = 0", {p});
    if (!n || *n > 0)
        return true;
    if (!db.tableExists(QStringLiteral("FAVch")))
        return false;
    auto fa = Count(db, "SELECT COUNT(*) FROM FAVch WHERE FPeriod = ? AND IFNULL(FPosted, 0) = 0", {p});
    return !fa || *fa > 0;
}

// Each open task has a bit of its own, and PeriodEndTaskQuestion uses the same values. A foreign
// currency without an RA voucher and a missing GL voucher give 2 | 4 = 6, and the question then
// lists the rate adjustment and the profit-and-loss transfer.
int PeriodEndTaskBits(Db& db) {
    const int p = currentPeriod(db);
    const int y = int(PrefColumn(db, "FCurrYear").toInt());
    int bits = 0;
    if (admin::DriftRegime && depreciationMissing(db, p))
        bits |= 1;
    if (PrefColumn(db, "FBankCheck").toBool() && cashierUsed(db)) {
        // A cashier close that cannot be read counts as not done: the
        // question then names it and the user decides.
        const auto cash = cashier::LastClosedCashierPeriod(db, y, 1);
        const auto bank = cashier::LastClosedCashierPeriod(db, y, 2);
        // A day close inside the period is not its end close: the cashier
        // has closed the period once its close reaches the period's last day.
        const auto closed = cashier::CashierClosedDate(db);
        // Both cashier closes must have reached the period and the closed date its last day. With
        // a period ending on 30 June, a close dated 28 June still sets the bit.
        const QDate periodEnd = db::PeriodDate(db, y, p, db::kPeriodEnd);
        if (!cash || !bank || *cash < p || *bank < p || !closed || !closed->isValid() || !periodEnd.isValid() ||
            *closed < periodEnd)
            bits |= 16;
    }
    // A currency beside the base currency: the set's list keeps real
    // currencies only (no all-currency row "*"), so one foreign currency is
    // enough to want the rate adjustment.
    auto currencies = Count(db, "SELECT COUNT(*) FROM GLCy WHERE FCyID <> '*' AND UPPER(FCyID) <> UPPER(?)",
                            {PrefColumn(db, "FBaseCy").toText().trimmed()});
    // If the currencies or the RA voucher cannot be read, the bit stays off. The GL check below
    // goes the other way: a failed read there counts as not done.
    if (currencies && *currencies >= 1) {
        auto ra = HasModuleVoucher(db, p, QStringLiteral("RA"));
        if (ra && !*ra)
            bits |= 2;
    }
    auto gl = HasModuleVoucher(db, p, QStringLiteral("GL"));
    if (!gl || !*gl)
        bits |= 4;
    // The balance of the FEarnAc account matters only in the last period of the year. A remainder
    // of up to 50 raw units in either direction is let through, and a failed read sets the bit.
    if (IsLastPeriod(db)) {
        auto end = db.scalar("SELECT FEndBal FROM GLBal WHERE FPeriod = ? AND FAcctID = ? AND FClsID = 0 AND FObjID = '*' "
                             "AND FCyID = '*' AND FBase = 0",
                             {p, PrefColumn(db, "FEarnAc").toText()});
        if (!end || std::llabs(end->toMoney().raw()) > 50)
            bits |= 8;
    }
    // Failed reads have already been turned into bits or ignored, so their error must not stay
    // behind as the current error for a later step to report.
    ClearCurrentError();
    return bits;
}

QString PeriodEndTaskQuestion(int bits) {
    QString text = u("本期还有以下事项没有完成：") + kCrLf + kCrLf;
    const std::pair<int, const char*> lines[] = {{1, "    计提固定资产折旧"},
                                                 {2, "    调整期末汇率"},
                                                 {4, "    结转本期损益"},
                                                 {8, "    本年利润科目尚有余额"},
                                                 {16, "    出纳期末轧账"}};
    for (const auto& [bit, line] : lines)
        if (bits & bit)
            text += u(line) + kCrLf;
    return text + kCrLf + u("如果现在结账, 可能会导致不可预计的错误,是否继续结账？");
}

// True means stop: tasks are open and the user declined to go on. With nothing open it returns
// false without asking.
bool CheckPeriodEndTasks(Db& db) {
    const int bits = PeriodEndTaskBits(db);
    if (bits == 0)
        return false;
    return !common::AskYesNo(PeriodEndTaskQuestion(bits), 0);
}

// Reports a number above 1 whose predecessor is missing in its own group. Numbers 1, 2, 5, 6 give
// only 5, since 6 has its predecessor; a group that starts at 3 gives 3. DISTINCT folds the entry
// rows of a voucher into one hit, and IS lets vouchers with a null group match each other. A
// failed query returns an empty or partial list.
std::vector<QPair<QString, int>> VoucherGaps(Db& db, int period) {
    std::vector<QPair<QString, int>> gaps;
    auto q = db.prepare(
        "SELECT DISTINCT a.FGroup, a.FNum FROM GLVch a WHERE a.FPeriod = ?1 AND a.FNum > 1 AND NOT EXISTS (SELECT 1 FROM "
        "GLVch b WHERE b.FPeriod = ?1 AND b.FGroup IS a.FGroup AND b.FNum = a.FNum - 1 AND b.FEntryID = 0) "
        "ORDER BY a.FGroup, a.FNum");
    if (!q)
        return gaps;
    q->bind(1, period);
    while (q->next().valueOr(false))
        gaps.push_back({q->getText(0), int(q->value(1).toInt())});
    ClearCurrentError();
    return gaps;
}

CloseState ReadCloseState(Db& db, bool yearEnd) {
    CloseState s;
    s.year = int(PrefColumn(db, "FCurrYear").toInt());
    s.period = currentPeriod(db);
    s.unposted = HasUnpostedVouchers(db);
    // Set while the business modules have not moved past the ledger. In period 6 a business period
    // of 6 holds the close up and 7 lets it through. A year-end close compares the years instead.
    s.businessAhead = PrefColumn(db, "FICClosed").toBool() && db::GetOption(QStringLiteral("ICNoClose")).toBool() &&
                      (yearEnd ? PrefColumn(db, "FICCurrYear").toInt() <= s.year
                               : PrefColumn(db, "FICCurrPeriod").toInt() <= s.period);
    s.tasks = PeriodEndTaskBits(db);
    s.gaps = VoucherGaps(db, s.period);
    ClearCurrentError();
    return s;
}

// The most telling reason comes first: a moved period, then unposted vouchers, then a general text
// for other differences such as tasks or gaps.
QString CloseChangedText(const CloseState& plan, const CloseState& now, const char* unpostedText) {
    if (now.year != plan.year || now.period != plan.period)
        return u("当前会计期间已被其他用户改变，结账已取消，没有写入任何数据。");
    if (now.unposted)
        return u(unpostedText);
    return QString::fromUtf8(admin::kChangedMeanwhileText);
}

bool AskVoucherGaps(Db& db, int period, bool yearEnd) {
    // One question per voucher whose number follows none of its own group.
    for (const auto& [group, number] : VoucherGaps(db, period)) {
        // Group 记 and number 5 give "记字第5号凭证…"; with a blank group the text starts at 第. The first
        // refusal ends the questions.
        QString text = group.trimmed().isEmpty() ? QString() : group + u("字");
        text += u("第") + QString::number(number) +
                (yearEnd ? u("号凭证的凭证号不连续，是否年结?") : u("号凭证的凭证号不连续,是否结账?"));
        if (!common::AskYesNo(text, 1))
            return false;
    }
    return true;
}

namespace {

// The carries of one close, inside the run's transaction.
class PeriodCarry {
public:
    // feedback is kept by reference and must outlive this object. The next period is simply p + 1.
    PeriodCarry(Db& db, int p, bool copyPayroll, const RunFeedback& feedback)
        : m_db(db), m_p(p), m_n(p + 1), m_copyPayroll(copyPayroll), m_feedback(feedback) {}

    // False when cancelled.
    Result<bool> run() {
        // This has to equal the number of step() calls below, or the progress shown will not end
        // at its total. A false from step() means the user cancelled, and run() passes that on.
        const int steps = 7;
        int done = 0;
        auto step = [&]() {
            m_feedback.show(++done, steps);
            return !m_feedback.cancelled();
        };
        // In GLBal the closing balance of p becomes both opening and closing balance of n, with no
        // movement yet. An end balance of 1,200 and a year-to-date debit of 5,000 arrive as
        // opening 1,200, debit 0, closing 1,200, year-to-date debit 5,000. Rows that exist only in
        // n are not touched.
        common::ErrorPosition = 3;
        // Every row of p, zero rows too: find or add in n, so a close after a
        // reverse close adds no second row.
        if (auto r = Run(m_db,
                         "INSERT INTO GLBal (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, FBegBal, FDebit, FCredit, "
                         "FYtdDebit, FYtdCredit, FEndBal) SELECT ?2, FAcctID, FClsID, FObjID, FCyID, FBase, FEndBal, 0, 0, "
                         "FYtdDebit, FYtdCredit, FEndBal FROM GLBal WHERE FPeriod = ?1 ON CONFLICT (FPeriod, FAcctID, "
                         "FClsID, FObjID, FCyID, FBase) DO UPDATE SET FBegBal = excluded.FBegBal, FDebit = 0, FCredit = 0, "
                         "FYtdDebit = excluded.FYtdDebit, FYtdCredit = excluded.FYtdCredit, FEndBal = excluded.FEndBal",
                         {m_p, m_n});
            !r)
            return r.error();
        if (!step())
            return false;
        // Only the year-to-date figure moves on; the period amount starts at zero. The WHERE
        // clause also keeps SQLite from reading ON CONFLICT as a join condition, so an upsert from
        // a SELECT should not lose it.
        if (auto r = Run(m_db,
                         "INSERT INTO GLPnL (FPeriod, FAcctID, FClsID, FObjID, FCyID, FBase, fAmt, FYTD) SELECT ?2, FAcctID, "
                         "FClsID, FObjID, FCyID, FBase, 0, FYTD FROM GLPnL WHERE FPeriod = ?1 ON CONFLICT (FPeriod, FAcctID, "
                         "FClsID, FObjID, FCyID, FBase) DO UPDATE SET fAmt = 0, FYTD = excluded.FYTD",
                         {m_p, m_n});
            !r)
            return r.error();
        if (!step())
            return false;
        // Quantities follow the same pattern as the balances: the end quantity opens the next
        // period and the year-to-date columns are kept.
        if (auto r = Run(m_db,
                         "INSERT INTO GLQtyBal (FPeriod, FAcctID, FClsID, FObjID, FBegQty, FDebit, FCredit, FYTDDebit, "
                         "FYTDCredit, FEndQty) SELECT ?2, FAcctID, FClsID, FObjID, FEndQty, 0, 0, FYTDDebit, FYTDCredit, "
                         "FEndQty FROM GLQtyBal WHERE FPeriod = ?1 ON CONFLICT (FPeriod, FAcctID, FClsID, FObjID) DO UPDATE "
                         "SET FBegQty = excluded.FBegQty, FDebit = 0, FCredit = 0, FYTDDebit = excluded.FYTDDebit, "
                         "FYTDCredit = excluded.FYTDCredit, FEndQty = excluded.FEndQty",
                         {m_p, m_n});
            !r)
            return r.error();
        // A quantity account with balance rows in n but no quantity row there
        // at all gets empty quantity rows for them.
        if (auto r = Run(m_db,
                         "INSERT OR IGNORE INTO GLQtyBal (FPeriod, FAcctID, FClsID, FObjID) SELECT DISTINCT a.FPeriod, "
                         "a.FAcctID, a.FClsID, a.FObjID FROM GLBal a WHERE a.FPeriod = ?1 AND a.FAcctID IN (SELECT FAcctID "
                         "FROM GLAcct WHERE IFNULL(FQtyAux, 0) <> 0) AND NOT EXISTS (SELECT 1 FROM GLQtyBal b WHERE "
                         "b.FPeriod = ?1 AND b.FAcctID = a.FAcctID)",
                         {m_n});
            !r)
            return r.error();
        if (!step())
            return false;

        common::ErrorPosition = 4;
        auto rolled = assets::RollAssetsForward(m_db, assets::RollMode::Period, m_p, m_n,
                                                {[this] { return m_feedback.cancelled(); }, {}});
        if (!rolled)
            return rolled.error();
        // A false from the roll-forward is treated as a cancel, not as an error, and ends the run
        // the same way as step() does.
        if (!*rolled || !step())
            return false;

        common::ErrorPosition = 5;
        if (auto r = TakeRatesOfPeriod(m_db, m_n); !r)
            return r.error();
        if (!step())
            return false;

        common::ErrorPosition = 7;
        if (m_copyPayroll && m_db.tableExists(QStringLiteral("PAData")) && m_db.tableExists(QStringLiteral("PAFilterItem"))) {
            // The pay items of definition 0 of the employees in a payroll
            // category who are not deleted and have not left before the next
            // period begins; a field of the employee record is not copied.
            const QDate nextStart = db::PeriodDate(m_db, int(PrefColumn(m_db, "FCurrYear").toInt()), m_n, db::kPeriodStart);
            // FIsPayrollData decides whether the number or the text is copied; the other column is
            // left null, and on a conflict a null does not overwrite what n already holds. If the
            // next period starts on 1 July, an employee who left on 30 June is skipped and one
            // leaving on 1 July is copied. Without a valid start date the leaving date is not
            // tested.
            if (auto r = Run(m_db,
                             "INSERT INTO PAData (FPeriod, FClsID, FEmpID, FItemID, FData, FDataText) SELECT ?2, 3, "
                             "d.FEmpID, d.FItemID, CASE WHEN IFNULL(i.FIsPayrollData, 0) <> 0 THEN d.FData END, CASE WHEN "
                             "IFNULL(i.FIsPayrollData, 0) <> 0 THEN NULL ELSE d.FDataText END FROM PAData d JOIN GLEmp e ON "
                             "e.FClsID = 3 AND e.FObjID = d.FEmpID AND IFNULL(e.FEmpGroup, 0) <> 0 JOIN GLObj o ON "
                             "o.FClsID = 3 AND o.FObjID = d.FEmpID AND IFNULL(o.FDeleted, 0) = 0 JOIN PAItem i ON "
                             "i.FItemID = d.FItemID AND i.FEmpField IS NULL JOIN PAFilterItem f ON f.FFilterID = 0 AND "
                             "f.FItemID = d.FItemID WHERE d.FPeriod = ?1 AND (e.FLeaveDate IS NULL OR e.FLeaveDate = '' OR ?3 IS "
                             "NULL OR e.FLeaveDate >= ?3) ON CONFLICT (FPeriod, FClsID, FEmpID, FItemID) DO "
                             "UPDATE SET FData = CASE WHEN excluded.FData IS NULL THEN FData ELSE excluded.FData END, "
                             "FDataText = CASE WHEN excluded.FDataText IS NULL THEN FDataText ELSE excluded.FDataText END",
                             {m_p, m_n, nextStart.isValid() ? Value(nextStart) : Value::null()});
                !r)
                return r.error();
        }
        if (!step())
            return false;
        // The current period moves in the same transaction as the carried rows, so the set never
        // points to a period whose balances were not written.
        if (auto r = SetPrefColumn(m_db, "FCurrPeriod", m_n); !r)
            return r.error();
        common::ErrorPosition = 8;
        ClosingStage("close-carried");
        return step();
    }

private:
    Db& m_db;
    int m_p, m_n;
    bool m_copyPayroll;
    const RunFeedback& m_feedback;
};

}  // namespace

RunOutcome ClosePeriod(Db& db, const RunFeedback& feedback, const std::function<bool()>& beforeWrite) {
    common::ErrorPosition = 0;
    db::WriteLog(db, kLogId, 1);
    const char* const unpostedText = "本期还有未过账的凭证，不能结账。";
    // An empty text refuses without a message. Either way the refusal is logged.
    auto refuse = [&](const QString& text) {
        if (!text.isEmpty())
            common::ShowInfo(text);
        db::WriteLog(db, kLogId, 4);
        return RunOutcome::Refused;
    };
    // Read before the lock and without a transaction around it. It is the basis for the questions,
    // and WriteClose compares it with a fresh read.
    CloseState plan = ReadCloseState(db, false);
    const int p = plan.period;
    const int n = p + 1;
    if (plan.unposted)
        return refuse(u(unpostedText));
    if (plan.businessAhead)
        return refuse(u("业务模块当前期间小于等于账务当前期间，不能结账。"));
    // The question uses the bits kept in plan, so the tasks the user agreed to are the ones
    // WriteClose compares later.
    if (plan.tasks != 0 && !common::AskYesNo(PeriodEndTaskQuestion(plan.tasks), 0))
        return refuse(QString());
    // The deleted employees stay deleted in the next period; this stays
    // whatever happens to the run.
    const QString nextFlag = QStringLiteral("A%1").arg(n), flag = QStringLiteral("A%1").arg(p);
    // Closing period 6 copies column A6 to A7. Column names cannot be bound as parameters, so they
    // are built from the period number, and the copy is skipped when either column is absent. A
    // failure here does not stop the close.
    if (db.columnExists(QStringLiteral("GLObj"), nextFlag) && db.columnExists(QStringLiteral("GLObj"), flag))
        (void)Run(db, QStringLiteral("UPDATE GLObj SET %1 = %2 WHERE FClsID = 3 AND IFNULL(FDeleted, 0) <> 0").arg(nextFlag, flag));
    bool copyPayroll = false;
    if (db.tableExists(QStringLiteral("PAData"))) {
        auto rows = Count(db, "SELECT COUNT(*) FROM PAData WHERE FPeriod = ?", {n});
        // Payroll is copied only into a period that has no pay rows yet. Existing rows cause a
        // beep and stay as they are, and a failed count also means no copy.
        copyPayroll = rows && *rows == 0;
        if (rows && *rows > 0)
            common::Ui().beep();
    }
    ClearCurrentError();

    // The guard lives to the end of the function, so the lock covers the remaining questions, the
    // write and the closing report.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return refuse(QString());
    common::ErrorPosition = 1;
    auto cancelled = [&] {
        db::WriteLog(db, kLogId, 2);
        return RunOutcome::Cancelled;
    };
    // Every question before the write transaction.
    feedback.say(u("正在准备结账..."));
    // Refreshed under the lock because the user answers about the gaps as they stand now; an older
    // list could make WriteClose see a change where there was none.
    plan.gaps = VoucherGaps(db, p);
    if (!AskVoucherGaps(db, p, false))
        return cancelled();
    // Here true means the close must not go on, the reverse of AskVoucherGaps above.
    if (contacts::ConfirmContractVouchersDone(db))
        return cancelled();
    if (feedback.cancelled())
        return cancelled();
    if (beforeWrite && !beforeWrite())
        return cancelled();

    // Runs inside the transaction WriteClose holds. Failed and Cancelled both make WriteClose
    // return without a commit, so a half-finished carry does not remain. The error travels back
    // through the reference.
    const CloseWrite written = WriteClose(db, plan, false, unpostedText, [&](Error& error) {
        common::ErrorPosition = 2;
        feedback.say(u("正在结账..."));
        PeriodCarry carry(db, p, copyPayroll, feedback);
        auto carried = carry.run();
        if (!carried) {
            error = carried.error();
            return RunOutcome::Failed;
        }
        if (!*carried || feedback.cancelled())
            return RunOutcome::Cancelled;
        return RunOutcome::Done;
    });
    // A non-empty text means the state had changed since the questions and the carry never ran.
    // This is reported as a refusal; other outcomes go to EndRun.
    if (!written.changed.isEmpty())
        return refuse(written.changed);
    return EndRun(db, kLogId, written.outcome, written.error, u("结账过程中遇到错误，操作失败。"));
}

CloseWrite WriteClose(Db& db, const CloseState& plan, bool yearEnd, const char* unpostedText,
                      const std::function<RunOutcome(Error& error)>& body) {
    CloseWrite w;
    // The wait cursor covers only the opening of the transaction, which can take time while
    // another connection is writing.
    common::Ui().setWaitCursor(true);
    WriteTransaction tx(db);
    common::Ui().setWaitCursor(false);
    if (!tx.active()) {
        w.error = tx.beginError();
        return w;
    }
    // The questions were answered on what was read before them.
    if (const CloseState now = ReadCloseState(db, yearEnd); now != plan) {
        // The body has not run at this point. Returning drops the transaction, and with it any
        // marks the second ReadCloseState made on voided entries.
        w.changed = CloseChangedText(plan, now, unpostedText);
        w.outcome = RunOutcome::Refused;
        return w;
    }
    db::ClearScratchTables(db);
    w.outcome = body(w.error);
    if (w.outcome != RunOutcome::Done)
        return w;
    // Done counts only once the commit has succeeded; a failed commit turns it into Failed with
    // the commit's error.
    if (auto r = tx.commit(); !r) {
        w.error = r.error();
        w.outcome = RunOutcome::Failed;
    }
    return w;
}

}  // namespace qb::period
