/*
 * Computes the balance lines for one voucher entry by adding the period's unposted entries to the
 * stored balances. BuildAccountBalanceView reads the account's side and class flag, settles which
 * currency applies and picks the item lines to show. For each line it fills a LineKey, from which
 * BalanceLine reads one balance row and sums the matching entries. The first failing read ends the
 * build, so no partly filled view is returned.
 */
#include "voucher/entry_balance.h"

#include "db/account_codes.h"
#include "db/lookups.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_settings.h"

namespace qb::voucher {

namespace {

// These values index AccountBalanceLine::amounts, so their order must match the order of the eight
// amounts documented there.
enum Amount { BegDebit, BegCredit, PeriodDebit, PeriodCredit, YtdDebit, YtdCredit, EndDebit, EndCredit };

// What one line adds up: the balance row's key and the column that narrows
// the unposted entries to the line's item.
struct LineKey {
    // 0 means no item class.
    std::int32_t cls = 0;
    QString item;         // the balance row's item, blank as "*"
    QString entryColumn;  // GLVch column of the item; empty: the account alone
    QString entryItem;    // the value that column must hold
};

// Carries the ending balance as one signed number, debit positive, through the stored row and the
// unposted entries, and assigns it to a side at the end. Without a balance row the sums start from
// zero.
Result<AccountBalanceLine> BalanceLine(Db& db, const QString& account, bool debitAccount, const QString& currency,
                                       bool baseCurrency, int period, const LineKey& key) {
    AccountBalanceLine line;
    auto& a = line.amounts;
    Money ending;
    auto bal = db.prepare(QStringLiteral(
        "SELECT FBegBal, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBal FROM GLBal "
        "WHERE FPeriod = ? AND FAcctID = ? AND FClsID = ? AND FObjID = ? AND FCyID = ? AND FBase = 0"));
    if (!bal)
        return bal.error();
    bal->bind(1, period).bind(2, account).bind(3, key.cls).bind(4, key.item).bind(5, currency);
    auto found = bal->next();
    if (!found)
        return found.error();
    if (*found) {
        // The stored beginning balance is signed: -500 fills the credit column with 500 and leaves
        // the debit column at zero.
        const Money begin = bal->getMoney(0);
        if (begin.isNegative())
            a[BegCredit] = -begin;
        else
            a[BegDebit] = begin;
        a[PeriodDebit] = bal->getMoney(1);
        a[PeriodCredit] = bal->getMoney(2);
        a[YtdDebit] = bal->getMoney(3);
        a[YtdCredit] = bal->getMoney(4);
        ending = bal->getMoney(5);
    }

    // A base-currency line counts its amount as posting does; its foreign
    // amount may be unrounded in a whole-unit set's older vouchers.
    QString sql = QStringLiteral(
        "SELECT %1, FDebit FROM GLVch WHERE COALESCE(FPosted, 0) = 0 AND COALESCE(FDeleted, 0) = 0 "
        "AND FAcctID = ? AND FCyID = ? COLLATE NOCASE AND FPeriod = ?")
                      .arg(baseCurrency ? QStringLiteral("COALESCE(FDebit, 0) + COALESCE(FCredit, 0)")
                                        : QStringLiteral("FFcyAmt"));
    Params params;
    if (key.entryColumn.isEmpty()) {
        params = {account, currency, period};
    } else {
        // The column name is one of the fixed names below, never typed text.
        if (key.entryColumn == QLatin1String("FObjID")) {
            // An item code is unique only together with its class, so FObjID needs the class as
            // well, while FCustID, FDeptID and FEmplID each imply one. The parameters must follow
            // the order in which the placeholders are appended: class first, then item.
            sql += QStringLiteral(" AND FClsID = ?");
            params = {account, currency, period, key.cls, key.entryItem};
        } else {
            params = {account, currency, period, key.entryItem};
        }
        sql += QStringLiteral(" AND %1 = ?").arg(key.entryColumn);
    }
    auto q = db.prepare(sql);
    if (!q)
        return q.error();
    q->bindAll(params);
    auto walked = q->forEach([&] {
        const Money amount = q->getMoney(0);
        // FDebit only decides the side; the amount comes from column 0. From an ending of 1000, an
        // unposted debit of 200 and a credit of 50 lead to 1150.
        if (!q->getMoney(1).isZero()) {
            a[PeriodDebit] += amount;
            a[YtdDebit] += amount;
            ending += amount;
        } else {
            a[PeriodCredit] += amount;
            a[YtdCredit] += amount;
            ending -= amount;
        }
    });
    if (!walked)
        return walked.error();
    // The side follows the account's nature, not the sign. A debit account ending at -30 shows -30
    // as ending debit; a credit account ending at -800 shows 800 as ending credit.
    if (debitAccount)
        a[EndDebit] = ending;
    else
        a[EndCredit] = -ending;
    return line;
}

// Balance rows without an item carry "*", so a blank code is turned into that; other codes pass
// through untrimmed.
QString itemOrStar(const QString& item) { return item.trimmed().isEmpty() ? QStringLiteral("*") : item; }

}  // namespace

Result<AccountBalanceView> BuildAccountBalanceView(Db& db, const VoucherEntry& entry, int period) {
    const QString account = entry.FAcctID.trimmed();
    auto acct = db.prepare(QStringLiteral("SELECT FDC, FMutiCls FROM GLAcct WHERE FAcctID = ?"));
    if (!acct)
        return acct.error();
    acct->bind(1, account);
    auto found = acct->next();
    if (!found)
        return found.error();
    // A missing account is reported as a data error, distinct from a read that failed.
    if (!*found)
        return Error::data(QStringLiteral("会计科目：") + account + QStringLiteral("不存在。"));
    // Anything other than "D" is treated as a credit account.
    const bool debitAccount = acct->getText(0).trimmed() == QLatin1String("D");
    const bool multiClass = !acct->isNull(1) && acct->getInt(1) != 0;
    // A blank currency is the base currency, as the row's commit makes it:
    // a new entry on an account kept only in the base currency has none yet.
    auto settings = LoadVoucherSettings(db);
    if (!settings)
        return settings.error();
    QString currency = entry.FCyID.trimmed();
    if (currency.isEmpty())
        currency = settings->baseCurrency.trimmed();
    const bool baseCurrency = currency.compare(settings->baseCurrency.trimmed(), Qt::CaseInsensitive) == 0;

    AccountBalanceView view;
    view.period = QString::number(period) + QStringLiteral("期");
    view.currency = entry.FCyID.trimmed().isEmpty() ? currency : entry.FCyID;
    // Builds one line and appends it under the given name. A failure is passed back so that the
    // caller can stop at once.
    auto add = [&](const LineKey& key, const QString& name) -> Result<void> {
        auto line = BalanceLine(db, account, debitAccount, currency, baseCurrency, period, key);
        if (!line)
            return line.error();
        line->name = name;
        view.lines.push_back(std::move(*line));
        return {};
    };

    const std::int32_t cls = entry.FClsID.isMissing() ? 0 : std::int32_t(entry.FClsID.toInt());
    // An account without several classes gives exactly one line, named by the account path even
    // when it is narrowed to an item. With class 0 the entry column stays empty, so the unposted
    // entries are not filtered by item.
    if (!multiClass) {
        LineKey key{cls, itemOrStar(entry.FObjID), {}, {}};
        if (cls != 0) {
            key.entryColumn = QStringLiteral("FObjID");
            key.entryItem = key.item;
        }
        view.heading = cls == 0 ? QStringLiteral("科目名称") : QStringLiteral("核算项目");
        if (auto r = add(key, db::AccountNamePath(db, account)); !r)
            return r.error();
        return view;
    }

    view.heading = QStringLiteral("核算项目");
    // The item of the entry's own class comes first, ahead of the customer, department and
    // employee lines.
    if (cls != 0) {
        const LineKey key{cls, itemOrStar(entry.FObjID), QStringLiteral("FObjID"), entry.FObjID};
        if (auto r = add(key, db::GetItemName(db, cls, entry.FObjID)); !r)
            return r.error();
    }
    // The structs refer to the entry's own strings, which outlive this loop. Blank codes are
    // skipped, so an entry without items yields a heading and no lines.
    const struct {
        std::int32_t cls;
        const QString& code;
        const char* column;
    } items[] = {{1, entry.FCustID, "FCustID"}, {2, entry.FDeptID, "FDeptID"}, {3, entry.FEmplID, "FEmplID"}};
    for (const auto& item : items) {
        if (item.code.trimmed().isEmpty())
            continue;
        const LineKey key{item.cls, item.code, QString::fromLatin1(item.column), item.code};
        if (auto r = add(key, db::GetItemName(db, item.cls, item.code)); !r)
            return r.error();
    }
    return view;
}

}  // namespace qb::voucher
