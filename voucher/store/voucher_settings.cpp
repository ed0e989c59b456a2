/*
 * Reads the GLPref row into a VoucherSettings and words the refusal of a closed-period date;
 * VoucherWriter keeps the loaded settings and passes a refused voucher's date and period to
 * ClosedPeriodText.
 */
#include "voucher/store/voucher_settings.h"

#include "platform/current_error.h"
#include "platform/sql/db.h"

namespace qb::voucher {

Result<VoucherSettings> LoadVoucherSettings(Db& db) {
    VoucherSettings s;
    // The whole row, each switch found by its name: a column an older set
    // lacks is simply not there, with no catalogue question per column.
    auto q = db.prepare(QStringLiteral("SELECT * FROM GLPref LIMIT 1"));
    if (!q)
        return q.error();
    auto row = q->next();
    if (!row)
        return row.error();
    if (!*row)
        return s;
    // A negative index means the column is absent; the readers below test for it before touching
    // the row, so a missing number becomes 0.
    auto col = [&q](const char* name) { return q->columnIndex(QString::fromUtf8(name)); };
    auto integer = [&](const char* name) {
        const int c = col(name);
        return c < 0 ? 0 : int(q->getInt(c));
    };
    auto flag = [&](const char* name) {
        const int c = col(name);
        return c >= 0 && q->getBool(c);
    };
    s.currentYear = integer("FCurrYear");
    s.currentPeriod = integer("FCurrPeriod");
    if (const int c = col("FBaseCy"); c >= 0)
        s.baseCurrency = q->getText(c);
    s.groupVch = flag("FGroupVch");
    s.modifyVchNum = flag("fModifyVchNum");
    s.symmetry = flag("FSymmetry");
    s.checkAcctInVoucher = flag("FCheckAcctInVoucher");
    s.checkAcctInPosting = flag("FCheckAcctInPosting");
    s.autoNum = flag("FAutoNum");
    const int decimals = col("FVchNeedDecimal");
    // Only a present, non-blank value that reads as false turns decimals off; blank text is caught
    // before getBool and counts as on.
    s.vchNeedDecimal =
        decimals < 0 || q->isNull(decimals) || q->getText(decimals).trimmed().isEmpty() || q->getBool(decimals);
    return s;
}

QString ClosedPeriodText(const QDate& date, int period) {
    const QString day = QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
    // Period 0 or -2 gets the fiscal-year wording without a number; period 3 is named as 第3期.
    return period <= 0 ? day + QStringLiteral("不在当前会计年度内，不能输入记账凭证。")
                       : day + QStringLiteral("(第%1期)已结账，不能再输入记账凭证。").arg(period);
}

VoucherSettings ReadVoucherSettings(Db& db) {
    auto s = LoadVoucherSettings(db);
    if (!s) {
        // The defaults replace the failure, so its error must not linger for later code.
        ClearCurrentError();
        return {};
    }
    return *s;
}

}  // namespace qb::voucher
