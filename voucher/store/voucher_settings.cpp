#include "voucher/store/voucher_settings.h"

#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::voucher {

VoucherSettings ReadVoucherSettings(Db& db) {
    VoucherSettings s;
    static const char* const kColumns[] = {"FCurrYear",           "FCurrPeriod",         "FBaseCy",
                                           "FGroupVch",           "fModifyVchNum",       "FSymmetry",
                                           "FCheckAcctInVoucher", "FCheckAcctInPosting", "FAutoNum",
                                           "FVchNeedDecimal"};
    QStringList select;
    for (const char* c : kColumns) {
        const QString name = QString::fromUtf8(c);
        select << (db.columnExists("GLPref", name) ? name : QStringLiteral("NULL"));
    }
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLPref LIMIT 1").arg(select.join(QStringLiteral(", "))));
    if (!q || !q->next().valueOr(false)) {
        ClearCurrentError();
        return s;
    }
    s.currentYear = int(q->getInt(0));
    s.currentPeriod = int(q->getInt(1));
    s.baseCurrency = q->getText(2);
    s.groupVch = q->getBool(3);
    s.modifyVchNum = q->getBool(4);
    s.symmetry = q->getBool(5);
    s.checkAcctInVoucher = q->getBool(6);
    s.checkAcctInPosting = q->getBool(7);
    s.autoNum = q->getBool(8);
    s.vchNeedDecimal = q->isNull(9) || q->getText(9).trimmed().isEmpty() || q->getBool(9);
    return s;
}

}  // namespace qb::voucher
