/*
 * Runs the separate savers in a fixed order inside one outer transaction. Each error returns
 * before the commit, so the steps already done are not kept. The savers' own transactions are
 * nested in this one.
 */
#include "app/options/options_save.h"

#include "app/options/options_consolidation.h"
#include "app/options/options_lists.h"
#include "platform/sql/db.h"

namespace qb::app {

// An unknown mark gives an empty id, which SaveAccountSetOptions takes as nothing to rewrite.
QString VoucherGroupLogId(const QString& mark) {
    if (mark == QLatin1String("M"))
        return QStringLiteral("D010001");
    if (mark == QLatin1String("D"))
        return QStringLiteral("D010002");
    if (mark == QLatin1String("S"))
        return QStringLiteral("D010003");
    return QString();
}

Result<QStringList> SaveAccountSetOptions(Db& db, const OptionsSave& s) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // The flag alone is not enough; without a date the move is skipped.
    if (s.moveCashierLater && s.bankStatement)
        if (auto r = MoveCashierStartLater(db, *s.bankStatement, s.deleteCashierRows); !r.ok())
            return r.error();
    if (s.clearBankReconciliation)
        if (auto r = ClearBankReconciliation(db); !r.ok())
            return r.error();

    if (auto r = SaveOptionValues(db, s.values, s.bankStatement); !r.ok())
        return r.error();

    QStringList notices;
    const QString groupLog = VoucherGroupLogId(s.groups.mark);
    // The mark says the list was edited, the comparison whether it still differs. Groups changed
    // and then changed back cause neither a rewrite nor a log entry.
    if (!groupLog.isEmpty() && s.groups.rows != s.loadedGroups) {
        auto moved = voucher::RewriteVoucherGroups(db, s.groups.rows, groupLog);
        if (!moved.ok())
            return moved.error();
        for (const auto& m : *moved) notices << voucher::MovedAlterationText(m);
    }
    // This result is passed on below, so the two calls cannot change places.
    auto rewritten = SaveSettlements(db, s.settlements, s.settlementMark);
    if (!rewritten.ok())
        return rewritten.error();
    if (auto r = SaveChequeMethod(db, s.chequeMethod, *rewritten); !r.ok())
        return r.error();
    if (s.consolidationEnabled)
        if (auto r = SaveConsolidation(db, s.attendCs, s.companyId, s.csPeriodsPerYear); !r.ok())
            return r.error();
    if (auto r = tx.commit(); !r.ok())
        return r.error();
    return notices;
}

}  // namespace qb::app
