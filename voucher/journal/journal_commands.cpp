/*
 * Reads the state of vouchers from GLVch and changes it under the journal's rules: restoring a
 * voided voucher, checking or unchecking a batch, and clearing asset balances after a deletion.
 * Period, group and number identify a voucher, which may span several rows; ReadVoucherFacts takes
 * its state from entry 0, while the updates write to all its rows. The restore and the batch run
 * both test these facts before they write. The restore answers with display text, the batch and
 * balance runs with a Result.
 */
#include "voucher/journal/journal_commands.h"

#include "admin/key_lock.h"
#include "admin/rights.h"
#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "voucher/store/voucher_hooks.h"

namespace qb::voucher {

namespace {

// Period 3, group "记" and number 12 give "凭证:3期记12号 "; a group of spaces is left out.
QString VoucherLabel(int period, const QString& group, int number) {
    // "凭证:" + period "##" + "期" + group + number "#####" + "号 "
    return QStringLiteral("凭证:%1期%2%3号 ")
        .arg(period)
        .arg(group.trimmed().isEmpty() ? QString() : group)
        .arg(number);
}

}  // namespace

// A failed query and a voucher without entry 0 both give nullopt, so callers cannot tell them
// apart.
std::optional<VoucherFacts> ReadVoucherFacts(Db& db, int period, const QString& group, int number) {
    auto q = db.prepare(QStringLiteral("SELECT FPosted, FDeleted, FChecker, FPreparer, FModule FROM GLVch "
                                       "WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND FEntryID = 0"));
    if (!q)
        return std::nullopt;
    q->bindAll({period, group, number});
    auto row = q->next();
    // The first test catches a failed step, the second a result without rows.
    if (!row || !*row)
        return std::nullopt;
    VoucherFacts f;
    f.period = period;
    f.group = group;
    f.number = number;
    // The targets are filled by position from column 0, so they must stay in the order of the
    // SELECT list.
    ReadColumns(*q, 0, f.posted, f.voided, f.checker, f.preparer, f.module);
    return f;
}

// Looks at all entries, since a voucher's first entry may have another module than the rest. A
// failed query also gives false.
bool HasBusinessDocumentEntry(Db& db, int period, const QString& group, int number) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND "
                                      "FModule IN ('IC', 'BI', 'BT', 'BP', 'SA', 'ST') LIMIT 1"),
                       {period, group, number});
    return v && !v->isMissing();
}

bool HasAssetDocumentEntry(Db& db, int period, const QString& group, int number) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? AND "
                                      "FModule IN ('FA', 'DA') LIMIT 1"),
                       {period, group, number});
    return v && !v->isMissing();
}

// The checks run from the user's rights through the voucher's state and the module's hook to the
// accounts, and the row is written last. An empty result means success, so each refusal needs a
// text.
QString RestoreVoidedVoucher(Db& db, int period, const QString& group, int number) {
    if (!admin::HasRole(admin::kAdministratorRole) || !admin::HasAccess(0, 1, 16, false))
        return QString::fromUtf8(kRestoreNotAllowedText);
    const auto facts = ReadVoucherFacts(db, period, group, number);
    if (!facts || !facts->voided || facts->posted || !facts->checker.trimmed().isEmpty())
        return QString::fromUtf8(kRestoreNotVoidedText);
    // The hook is optional; without one, or with an empty answer, the restore goes on.
    if (const auto& refuse = StoreHooks().refuseRestore)
        if (const QString refusal = refuse(db, VoucherId{period, group, number}); !refusal.isEmpty())
            return refusal;
    QStringList accounts;
    auto q = db.prepare(QStringLiteral("SELECT FAcctID FROM GLVch WHERE FPeriod = ? AND FGroup = ? AND FNum = ? "
                                       "ORDER BY FEntryID"));
    if (!q)
        return QStringLiteral("凭证恢复失败。");
    q->bindAll({period, group, number});
    // The account codes are collected first so that the IsDetailAccount calls start after this
    // read has finished.
    if (!q->forEach([&] { accounts << q->getText(0); }))
        return QStringLiteral("凭证恢复失败。");
    for (const QString& account : accounts)
        if (!db::IsDetailAccount(db, account))
            return QStringLiteral("该凭证中的科目代码：") + account + QStringLiteral("不是最明细科目，该凭证无法恢复！");
    // There is no entry condition, so the mark comes off all rows of the voucher together.
    auto r = db.exec(QStringLiteral("UPDATE GLVch SET FDeleted = 0 WHERE FPeriod = ? AND FGroup = ? AND FNum = ?"),
                     {period, group, number});
    return r ? QString() : QStringLiteral("凭证恢复失败。");
}

Result<void> ResetAssetBalancesAfterDeletion(Db& db, const QString& module) {
    // Other modules have no balances to clear here and count as success.
    const bool depreciation = module == QLatin1String("FD");
    if (!depreciation && module != QLatin1String("DV"))
        return {};
    const QString column = depreciation ? QStringLiteral("FDepr") : QStringLiteral("FDevalue");
    const QStringList tables = depreciation
                                   ? QStringList{QStringLiteral("FABal"), QStringLiteral("FABalDept"),
                                                 QStringLiteral("FABalExpense")}
                                   : QStringList{QStringLiteral("FABal"), QStringLiteral("FABalDept"),
                                                 QStringLiteral("FABalDevalue")};
    // Joins the updates below into one unit; an error return leaves before the commit.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (depreciation && db.columnExists(QStringLiteral("GLPref"), QStringLiteral("FDeprMade")))
        if (auto r = db.exec(QStringLiteral("UPDATE GLPref SET FDeprMade = 0")); !r)
            return r.error();
    const int current = int(db::GetPrefOfDatabase(db, 6).toInt());
    for (const QString& table : tables) {
        if (!db.columnExists(table, column))
            continue;
        // Table and column names cannot be bound in SQL and come from the fixed lists above; the
        // period is bound. With current period 3, rows of periods 3 and 0 are cleared.
        if (auto r = db.exec(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE FPeriod = ? OR FPeriod = 0")
                                 .arg(Db::quoteName(table), column),
                             {current});
            !r)
            return r.error();
    }
    return tx.commit();
}

// Vouchers already in the target state are part of the failures: 5 successes and 2 failures, 1 of
// them already checked, report 7 vouchers and 1 already checked.
QString BatchCheckReport::text(bool check) const {
    const QString word = check ? QStringLiteral("批量审核") : QStringLiteral("批量销章");
    return word + QStringLiteral("完成:\n") + QStringLiteral("凭证张数:%1").arg(successes + failures) +
           (check ? QStringLiteral("  已有审核凭证:") : QStringLiteral("  已有未审核凭证:")) + QString::number(already) +
           QStringLiteral("\n成功:%1 失败:%2\n\n").arg(successes).arg(failures) + lines;
}

Result<BatchCheckReport> BatchCheckVouchers(Db& db, std::int32_t key, int sortOrder, bool check, const QString& user,
                                            bool onlyCheckerUnchecks, const std::function<void(int, int)>& progress) {
    const std::vector<JournalVoucherKey> vouchers = JournalVouchers(db, key, sortOrder);
    BatchCheckReport report;
    // Another workstation's posting or close may be planning from these
    // vouchers' check marks: the run waits its turn for the key lock, and
    // reads every voucher's state again under it, inside its transaction.
    admin::KeyLockGuard lock(true);
    if (!lock)
        return Error::data(QString());
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    const int total = int(vouchers.size());
    for (int i = 0; i < total; ++i) {
        const JournalVoucherKey& v = vouchers[size_t(i)];
        // Counts from 1 and is called before the voucher is handled, so (total, total) arrives
        // before the last write and the commit.
        if (progress)
            progress(i + 1, total);
        report.lines += VoucherLabel(v.period, v.group, v.number);
        const auto facts = ReadVoucherFacts(db, v.period, v.group, v.number);
        // An empty text means the voucher may be written. The first matching reason wins, so a
        // voucher both voided and posted is reported as voided.
        QString failure;
        if (!facts)
            failure = QStringLiteral(" 失败(凭证没找到)!");
        else if (facts->voided)
            failure = QStringLiteral(" 失败(已作废)!");
        else if (facts->posted)
            failure = QStringLiteral(" 失败(已过账)!");
        else if (check && !facts->checker.trimmed().isEmpty()) {
            failure = QStringLiteral(" 失败(已审核)!");
            ++report.already;
        } else if (check && facts->preparer == user)
            failure = QStringLiteral(" 失败(制单与审核为同一人)!");
        else if (!check && facts->checker.trimmed().isEmpty()) {
            failure = QStringLiteral(" 失败(未审核)!");
            ++report.already;
        } else if (!check && onlyCheckerUnchecks && facts->checker != user)
            failure = QStringLiteral(" 失败(反审核人必须与审核人相同)!");
        // A refusal costs just this voucher and the run continues, whereas a database error
        // further down ends the whole run without a report.
        if (!failure.isEmpty()) {
            report.lines += failure + QLatin1Char('\n');
            ++report.failures;
            continue;
        }
        // Unchecking writes an empty checker, which the tests above read as not checked.
        auto r = db.exec(QStringLiteral("UPDATE GLVch SET FChecker = ? WHERE FPeriod = ? AND FGroup = ? AND FNum = ?"),
                         {check ? user : QString(), v.period, v.group, v.number});
        if (!r)
            return r.error();
        report.lines += QStringLiteral(" 成功!\n");
        ++report.successes;
    }
    // The report is handed out after the commit succeeds, so its success lines stand for stored
    // changes.
    if (auto r = tx.commit(); !r)
        return r.error();
    return report;
}

}  // namespace qb::voucher
