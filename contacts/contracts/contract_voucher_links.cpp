/*
 * Clears the link in the contract entries that carry a given voucher, then stores the balance of
 * the contracts concerned anew. A set without the contract tables has nothing to unlink and counts
 * as success.
 */
#include "contacts/contracts/contract_voucher_links.h"

#include "contacts/contracts/contract_records.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_hooks.h"

#include <QStringList>

namespace qb::contacts {

bool UnlinkContractEntriesOfVoucher(Db& db, const voucher::VoucherId& v) {
    if (!db.tableExists(QStringLiteral("ContractEntry")) || !db.tableExists(QStringLiteral("Contract")))
        return true;
    auto year = db.scalar(QStringLiteral("SELECT FCurrYear FROM GLPref"));
    if (!year)
        return false;
    const Params key{year->toInt(), v.period, v.group, v.number};
    const QString linked = QStringLiteral("FVchYear = ? AND FPeriod = ? AND FGroup = ? AND FNum = ?");
    // Collected before the update: once the link is cleared, the same condition would no longer
    // find these entries.
    QStringList contracts;
    {
        auto q = db.prepare(QStringLiteral("SELECT DISTINCT FID FROM ContractEntry WHERE ") + linked);
        if (!q)
            return false;
        q->bindAll(key);
        if (auto r = q->forEach([&] { contracts << q->getText(0); }); !r)
            return false;
    }
    if (contracts.isEmpty())
        return true;
    // FNum 0 is the value that the deletion rules read as no voucher.
    if (!db.exec(QStringLiteral("UPDATE ContractEntry SET FVchYear = 0, FNum = 0, FPeriod = 0, FGroup = '' WHERE ") +
                     linked,
                 key))
        return false;
    // Must follow the update, so that GetContractBalance works from the cleared links.
    for (const QString& number : contracts)
        if (!db.exec(QStringLiteral("UPDATE Contract SET FBal = ? WHERE FID = ?"), {GetContractBalance(db, number), number}))
            return false;
    return true;
}

}  // namespace qb::contacts
