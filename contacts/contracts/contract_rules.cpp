/*
 * Deletes contracts or single entries and sets or clears the checker of contracts in batches,
 * holding back what the register's rules forbid. A deletion has two stages: DeleteContractOrEntry
 * reads the contract, applies the rules and asks the user, then deleteChecked opens a transaction
 * in which recheck repeats the checker and voucher tests just before the statements run. Refusals
 * and failures of a deletion are shown here, so the caller only learns whether to rebuild. The
 * batch asks nothing and shows nothing: it gathers its outcomes in a report for the caller.
 */
#include "contacts/contracts/contract_rules.h"

#include "admin/rights.h"
#include "common/app_session.h"
#include "common/messages.h"
#include "common/number_helpers.h"
#include "contacts/contracts/contract_records.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "platform/current_error.h"
#include "platform/money.h"
#include "platform/sql/db.h"

namespace qb::contacts {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

QString currentUser() {
    return common::CurrentSession.userName;
}

// The user's own contract passes without a rights lookup; for another's, HasAccess decides. Both
// names are trimmed, so stored padding does not make a user a stranger to his own contract.
bool mayTouchOthers(const QString& preparer, bool withMessage) {
    if (preparer.trimmed() == currentUser().trimmed())
        return true;
    return admin::HasAccess(0, 1, 1024, withMessage);
}

bool hasVoucherEntry(Db& db, const QString& number, bool* failed);

// What another workstation may have changed while the question was open,
// read again inside the deletion's transaction: the contract gone (nothing
// to do), checked meanwhile (when that stops the deletion), an entry given
// a voucher meanwhile.
enum class Recheck { Go, Gone, Refused, Failed };

// `refusal` gets the message of a refusal, shown by the caller once the
// transaction is over.
Recheck recheck(Db& db, const QString& number, bool checkedStops, std::optional<int> entry, QString& refusal) {
    auto checker = db.scalar(QStringLiteral("SELECT TRIM(IFNULL(FChecker, '')) FROM Contract WHERE FID = ?"), {number});
    if (!checker)
        return Recheck::Failed;
    // IFNULL rules out a Null value, so an empty result means that no row was found; a blank
    // checker arrives as empty text and is tested next.
    if (checker->isEmpty())
        return Recheck::Gone;
    if (checkedStops && !checker->toText().isEmpty()) {
        refusal = u("该合同已经审核，不能删除！");
        return Recheck::Refused;
    }
    // For an entry only its own voucher counts, whatever the contract's other entries carry.
    // Without `entry` a single linked entry stops the whole contract.
    if (entry) {
        auto num = db.scalar(QStringLiteral("SELECT IFNULL(FNum, 0) FROM ContractEntry WHERE FID = ? AND FEntry = ?"),
                             {number, *entry});
        if (!num)
            return Recheck::Failed;
        if (num->isEmpty())
            return Recheck::Gone;
        if (num->toInt() > 0) {
            refusal = u("该合同兑现信息生成凭证，不能删除！");
            return Recheck::Refused;
        }
        return Recheck::Go;
    }
    bool failed = false;
    if (hasVoucherEntry(db, number, &failed)) {
        refusal = u("该合同已经有兑现信息生成凭证，不能删除！");
        return Recheck::Refused;
    }
    return failed ? Recheck::Failed : Recheck::Go;
}

// Deletes the contract, or with `entry` that entry, once a fresh check in
// the transaction lets it; `deletes` are the statements.  False when the
// delete failed (said); a refusal is said and counts as done.
bool deleteChecked(Db& db, const QString& number, bool checkedStops, std::optional<int> entry,
                   const std::vector<std::pair<QString, Params>>& deletes) {
    WriteTransaction tx(db);
    if (!tx.active()) {
        common::ShowInfo(u("删除合同失败！"));
        return false;
    }
    QString refusal;
    switch (recheck(db, number, checkedStops, entry, refusal)) {
    case Recheck::Go: break;
    // Nothing has been written yet, and true makes the caller rebuild, so a row deleted elsewhere
    // leaves the journal.
    case Recheck::Gone: return true;
    case Recheck::Refused:
        // Rolled back before the message, so that an open message box does not prolong the
        // transaction.
        tx.rollback();
        common::ShowInfo(refusal);
        return true;
    case Recheck::Failed:
        tx.rollback();
        common::ShowInfo(u("删除合同失败！"));
        return false;
    }
    // The statements stand or fall together: if the contract cannot be deleted, the rollback also
    // brings back the entries deleted just before it.
    for (const auto& [sql, params] : deletes)
        if (!db.exec(sql, params)) {
            tx.rollback();
            common::ShowInfo(u("删除合同失败！"));
            return false;
        }
    if (!tx.commit()) {
        tx.rollback();
        common::ShowInfo(u("删除合同失败！"));
        return false;
    }
    return true;
}

// The contract and its entries, together, once the rules still hold.
bool deleteWhole(Db& db, const QString& number, bool checkedStops) {
    return deleteChecked(db, number, checkedStops, std::nullopt,
                         {{QStringLiteral("DELETE FROM ContractEntry WHERE FID = ?"), {number}},
                          {QStringLiteral("DELETE FROM Contract WHERE FID = ?"), {number}}});
}

bool deleteEntry(Db& db, const QString& number, int entry) {
    return deleteChecked(db, number, true, entry,
                         {{QStringLiteral("DELETE FROM ContractEntry WHERE FID = ? AND FEntry = ?"), {number, entry}}});
}

// Looks for one entry with FNum above 0; Null and 0 both count as no voucher. A failed read
// returns false, just like no voucher, so callers must look at `failed` too, and must set it to
// false beforehand because success leaves it untouched.
bool hasVoucherEntry(Db& db, const QString& number, bool* failed) {
    auto v = db.scalar(QStringLiteral("SELECT 1 FROM ContractEntry WHERE FID = ? AND FNum > 0 LIMIT 1"), {number});
    if (!v) {
        *failed = true;
        return false;
    }
    return !v->isEmpty();
}

}  // namespace

bool DeleteContractOrEntry(Db& db, const QString& number, std::optional<int> entry) {
    auto q = db.prepare(QStringLiteral("SELECT FID, IFNULL(FIsClose, 0), TRIM(IFNULL(FChecker, '')), "
                                       "IFNULL(FPreparer, '') FROM Contract WHERE FID = ?"));
    if (!q) {
        common::ShowInfo(u("删除合同失败！"));
        return false;
    }
    q->bind(1, number);
    auto found = q->next();
    if (!found) {
        common::ShowInfo(u("删除合同失败！"));
        return false;
    }
    if (!*found)
        return false;
    const QString id = q->getText(0);
    const bool closed = q->getBool(1);
    const bool checked = !q->getText(2).isEmpty();
    const QString preparer = q->getText(3);
    // The values are copied above, so the read can end here rather than stay open behind the
    // questions.
    q->reset();
    bool failed = false;
    if (closed) {
        // Yes removes the whole contract even when `entry` was given. No goes on to the tests
        // below, so a single entry of a closed contract can still be deleted if the contract is
        // not checked.
        if (common::AskYesNo(u("确实要删除编号为‘") + id + u("的合同已经结束，是否要删除合同的全部信息？"), 1)) {
            // The whole contract goes only as an open one would: not once
            // checked, not another user's without the right to touch it.
            if (checked) {
                common::ShowInfo(u("该合同已经审核，不能删除！"));
                return false;
            }
            // Its vouchers would stay tied to a contract no longer there.
            if (hasVoucherEntry(db, id, &failed) || failed) {
                common::ShowInfo(failed ? u("删除合同失败！") : u("该合同已经有兑现信息生成凭证，不能删除！"));
                return false;
            }
            if (!mayTouchOthers(preparer, true))
                return false;
            return deleteWhole(db, id, true);
        }
    }
    if (checked) {
        common::ShowInfo(u("该合同已经审核，不能删除！"));
        return false;
    }
    if (entry) {
        auto e = db.prepare(QStringLiteral("SELECT IFNULL(FNum, 0), IFNULL(FIsInit, 0), FGetMoney, FOutMoney FROM "
                                           "ContractEntry WHERE FID = ? AND FEntry = ?"));
        if (!e) {
            common::ShowInfo(u("删除合同失败！"));
            return false;
        }
        e->bindAll({id, *entry});
        auto row = e->next();
        if (!row) {
            common::ShowInfo(u("删除合同失败！"));
            return false;
        }
        // An entry that is no longer there falls through to true without a message, so the journal
        // is rebuilt without it.
        if (*row) {
            if (!mayTouchOthers(preparer, true))
                return false;
            if (e->getInt(0) > 0) {
                common::ShowInfo(u("该合同兑现信息生成凭证，不能删除！"));
                return false;
            }
            if (ContractInitClosed(db) && e->getBool(1)) {
                common::ShowInfo(u("该合同兑现信息为初始化信息，不能删除！"));
                return false;
            }
            // The question shows both amounts as one: FGetMoney 0 and FOutMoney 250 give 250. The
            // sum is taken before the reset, which gives up the row.
            const Money sum = e->getMoney(2) + e->getMoney(3);
            e->reset();
            if (common::AskYesNo(u("确实要删除编号为‘") + id + u("’兑现金额为 ") + common::PlainMoneyText(sum) +
                                     u(" 的合同吗？"),
                                 1)) {
                if (!deleteEntry(db, id, *entry))
                    return false;
            }
        }
        return true;
    }
    // Tested before the question so that the user is not asked in vain; recheck repeats it
    // afterwards, since an entry may get its voucher while the question is open.
    if (hasVoucherEntry(db, id, &failed) || failed) {
        common::ShowInfo(failed ? u("删除合同失败！") : u("该合同已经有兑现信息生成凭证，不能删除！"));
        return false;
    }
    if (!mayTouchOthers(preparer, true))
        return false;
    if (!common::AskYesNo(u("确实要删除编号为‘") + id + u("’的合同吗？"), 1))
        return false;
    return deleteWhole(db, id, true);
}

BatchCheckOutcome BatchCheckContractList(Db& db, const QStringList& numbers, bool check,
                                         const std::function<void(int)>& progress) {
    BatchCheckOutcome out;
    const QString kind = check ? u("批量审核") : u("批量销章");
    const QString user = currentUser();
    const bool onlyOwn = db::GetOption(QStringLiteral("GL_OnlyUnCheckMySelfVch")).toBool();
    QString lines;
    WriteTransaction tx(db);
    auto read = db.prepare(QStringLiteral("SELECT IFNULL(FIsClose, 0), TRIM(IFNULL(FChecker, '')), "
                                          "TRIM(IFNULL(FPreparer, '')) FROM Contract WHERE FID = ?"));
    int i = 0;
    for (const QString& number : numbers) {
        ++i;
        // Called inside the open transaction and before the number is read, so a slow callback
        // prolongs the transaction.
        if (progress)
            progress(i);
        lines += u("合同:编号为‘") + number + u("’");
        bool found = false, closed = false;
        QString checker, preparer;
        // Without a transaction or a prepared statement `found` stays false, so the number is
        // reported as not found and nothing is written.
        if (tx.active() && read) {
            read->reset();
            read->bind(1, number);
            auto row = read->next();
            if (row && *row) {
                found = true;
                closed = read->getBool(0);
                checker = read->getText(1);
                preparer = read->getText(2);
            }
            if (!row)
                ClearCurrentError();
        }
        QString outcome;
        bool success = false;
        auto setChecker = [&](const QString& value) {
            // An empty value unchecks: whether it is stored as Null or as blank, TRIM and IFNULL
            // in the reads turn it into empty text.
            return bool(db.exec(QStringLiteral("UPDATE Contract SET FChecker = ? WHERE FID = ?"), {value, number}));
        };
        if (!found) {
            outcome = u(" 失败(合同没找到)!");
        } else if (closed) {
            // Tested before the checker, so a closed contract is a plain failure and does not add
            // to `already`.
            outcome = u(" 失败(合同已经结束)!");
        } else if (check && checker.isEmpty()) {
            // Nobody may check a contract he prepared. `preparer` was trimmed in the SQL, so the
            // user name has to be trimmed to match.
            if (preparer == user.trimmed()) {
                outcome = u(" 失败(制单与审核为同一人)!");
            } else if (setChecker(user)) {
                outcome = u(" 成功!");
                success = true;
            } else {
                outcome = u(" 失败(合同没找到)!");
            }
        } else if (check) {
            outcome = u(" 失败(已审核)!");
            ++out.already;
        } else if (checker.isEmpty()) {
            outcome = u(" 失败(未审核)!");
            ++out.already;
        } else if (onlyOwn && checker != user.trimmed()) {
            outcome = u(" 失败(企图销章非本人审核合同)!");
        } else if (setChecker(QString())) {
            outcome = u(" 成功!");
            success = true;
        } else {
            outcome = u(" 失败(合同没找到)!");
        }
        // A number counts once, as success or failure, and `already` is part of the failures. Of 5
        // numbers with 3 checked now, 1 checked before and 1 closed, the report gives 5 contracts,
        // 1 already checked, 3 successes and 2 failures.
        success ? ++out.successes : ++out.failures;
        lines += outcome + QLatin1Char('\n');
    }
    if (read)
        read->reset();
    if (tx.active() && !tx.commit()) {
        // Nothing was stored after all.
        out.failures += out.successes;
        // The successes have moved to the failures, 3 and 2 becoming 0 and 5, so the number of
        // contracts in the report stays 5.
        out.successes = 0;
    }
    out.report = kind + u("完成:") + QLatin1Char('\n') + u("合同张数:") +
                 QString::number(out.successes + out.failures) +
                 (check ? u("  已有审核合同:") : u("  已有未审核合同:")) + QString::number(out.already) +
                 QLatin1Char('\n') + u("成功:") + QString::number(out.successes) + u(" 失败:") +
                 QString::number(out.failures) + QStringLiteral("\n\n") + lines;
    return out;
}

// Passes on the result of SetPref and adds no message of its own, unlike the deletions above.
bool CloseContractInit() {
    return db::SetPref(71, true);
}

}  // namespace qb::contacts
