/*
 * Judges one voucher entry and answers with a numeric code, 0 when nothing stands against it.
 * CheckEntry takes its steps in a fixed order, from the account through items, business number,
 * amounts and currency to quantities, and later steps rely on the account found at the start.
 * Positive codes refuse the entry at once; negative ones are warnings held until the end, which a
 * later step may replace. The entry is changed on the way: codes are trimmed, a helper code
 * becomes the account code, and the result is stored in it. Balance checking runs the same path
 * with some steps skipped.
 */
#include "voucher/entry_check.h"

#include "platform/sql/read_columns.h"
#include "voucher/entry_currency.h"

#include "admin/admin_globals.h"
#include "admin/rights.h"
#include "common/app_session.h"
#include "common/number_helpers.h"
#include "db/account_codes.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/voucher_settings.h"

#include <cmath>
#include <stdexcept>

namespace qb::voucher {

namespace {

EntryWarningCheck& WarningCheck() {
    static EntryWarningCheck check;
    return check;
}

constexpr std::int64_t kLimitRaw = 99999999999999900;  // 9999999999999.99
constexpr int kOffBalanceGroup = 600;

// What the check reads of the entry's account; columns an older set lacks
// read as Null.
struct CheckedAccount {
    QString code;
    int group = 0;
    Value clsId = Value::null();
    bool multiClass = false;
    bool customer = false, department = false, employee = false;
    bool trans = false;
    bool bank = false;
    bool qtyAux = false;
    // Null or blank keeps the account to the base currency, "*" admits any, another value only
    // that currency.
    Value forCy = Value::null();
    bool creditSide = false;  // FDC "C": the account's balance is a credit
};

// Putting NULL in place of an absent column keeps the number and order of selected columns, so
// FindAccount can read by fixed position.
QString Column(Db& db, const char* table, const char* name) {
    const QString c = QString::fromUtf8(name);
    return db.columnExists(QString::fromUtf8(table), c) ? c : QStringLiteral("NULL");
}

// By code (the key compares without regard to case), else by helper code.
std::optional<CheckedAccount> FindAccount(Db& db, const QString& typed) {
    const QString columns =
        QStringLiteral("FAcctID, %1, FClsID, %2, %3, %4, %5, %6, %7, %8, %9, %10, FDC")
            .arg(Column(db, "GLAcct", "FGroup"), Column(db, "GLAcct", "FMutiCls"),
                 Column(db, "GLAcct", "FCustomer"), Column(db, "GLAcct", "FDepartment"),
                 Column(db, "GLAcct", "FEmployee"), Column(db, "GLAcct", "FTrans"),
                 Column(db, "GLAcct", "FBank"), Column(db, "GLAcct", "FIsBankAc"),
                 Column(db, "GLAcct", "FQtyAux"), Column(db, "GLAcct", "FForCy"));
    const QString byCode = QStringLiteral("SELECT %1 FROM GLAcct WHERE FAcctID = ?").arg(columns);
    const QString byHelper =
        QStringLiteral("SELECT %1 FROM GLAcct WHERE FHelperCode = ? COLLATE NOCASE ORDER BY FAcctID LIMIT 1")
            .arg(columns);
    // The code query goes first, so an account's own code wins over the same text used elsewhere
    // as a helper code. No row, or an error while reading, moves on to the next query; a failed
    // prepare ends the search.
    for (const QString& sql : {byCode, byHelper}) {
        if (sql == byHelper && !db.columnExists(QStringLiteral("GLAcct"), QStringLiteral("FHelperCode")))
            break;
        auto q = db.prepare(sql);
        if (!q) break;
        q->bind(1, typed);
        auto more = q->next();
        if (!more || !*more) continue;
        CheckedAccount a;
        a.code = q->getText(0);
        a.group = int(q->getInt(1));
        a.clsId = q->isNull(2) ? Value::null() : Value(q->getInt(2));
        ReadColumns(*q, 3, a.multiClass, a.customer, a.department, a.employee, a.trans);
        a.bank = q->getBool(8) || q->getBool(9);
        a.qtyAux = q->getBool(10);
        a.forCy = q->isNull(11) ? Value::null() : Value(q->getText(11));
        a.creditSide = q->getText(12).trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0;
        return a;
    }
    ClearCurrentError();
    return std::nullopt;
}

bool ExistsRow(Db& db, const QString& sql, const Params& params) {
    auto v = db.scalar(sql, params);
    // A failed query counts as no row, and its error is cleared so that it does not linger after
    // the check.
    if (!v) {
        ClearCurrentError();
        return false;
    }
    return !v->isMissing();
}

// An item code acceptable for class k (GetItemStatus with deleted items and
// "*" refused).
bool ItemAcceptable(Db& db, std::int64_t cls, const QString& code, bool detailOnly) {
    const QString c = code.trimmed();
    if (c.isEmpty() || c == QLatin1String("*")) return false;
    QString sql = QStringLiteral("SELECT 1 FROM GLObj WHERE FClsID = ? AND FObjID = ? AND NOT coalesce(FDeleted, 0)");
    // Where the table has no FDetail column the restriction falls away and any undeleted item of
    // the class passes.
    if (detailOnly && db.columnExists(QStringLiteral("GLObj"), QStringLiteral("FDetail")))
        sql += QStringLiteral(" AND coalesce(FDetail, 0)");
    return ExistsRow(db, sql, {Value(cls), Value(c)});
}

bool Missing(const Value& v) { return v.isMissing() || v.toText().trimmed().isEmpty(); }

// A product or quotient of an amount and a rate, computed in long double and
// rounded by ρ; nullopt when it is no amount at all.
std::optional<Money> ConvertedAmount(Money amount, double rate, bool multiply, bool needDecimal) {
    const std::optional<Money> cents = ConvertByRate(amount, rate, multiply);
    if (!cents) return std::nullopt;
    return needDecimal ? *cents : common::RoundToWhole(*cents);
}

// Takes units, not raw values, and works in floating point so that a product too large for Money
// can be tested before it is converted.
bool Exceeds(long double units) { return std::fabs((double)units) > double(kLimitRaw) / Money::Scale; }

}  // namespace

void SetEntryWarningCheck(EntryWarningCheck check) { WarningCheck() = std::move(check); }

EntryCheckResult CheckEntryForBalance(EntryCheckContext context, int entryIndex, VoucherEntry& entry) {
    // Set on a copy, so the caller's context keeps its flag; what its pointers lead to, such as
    // the off-balance mark, is still shared.
    context.forBalance = true;
    return CheckEntry(context, entryIndex, entry);
}

bool IsDetailItem(Db& db, std::int64_t itemClass, const QString& code) {
    return ItemAcceptable(db, itemClass, code, true);
}

bool MultiItemCodesValid(Db& db, const VoucherEntry& entry, bool useDetailItems) {
    auto account = FindAccount(db, entry.FAcctID.trimmed());
    if (!account) return false;
    // Classes 1, 2 and 3 are customer, department and employee; only the codes the account's flags
    // ask for are tested, and an unasked code passes whatever it holds. The account's own class is
    // tested through FObjID as well.
    if (account->customer && !ItemAcceptable(db, 1, entry.FCustID, useDetailItems)) return false;
    if (account->department && !ItemAcceptable(db, 2, entry.FDeptID, useDetailItems)) return false;
    if (account->employee && !ItemAcceptable(db, 3, entry.FEmplID, useDetailItems)) return false;
    if (!account->clsId.isNull() &&
        !ItemAcceptable(db, account->clsId.toInt(), entry.FObjID, useDetailItems))
        return false;
    return true;
}

EntryCheckResult CheckEntry(const EntryCheckContext& context, int entryIndex, VoucherEntry& entry) {
    EntryCheckResult result;
    // Each return below goes through here, so entry.checkCode matches the returned code. The
    // prepared message survives only with -4 and -5, the codes it was written for; warningText is
    // not touched.
    auto finish = [&entry, &result](int code) {
        result.code = code;
        if (code != -4 && code != -5) result.preparedMessage.clear();
        entry.checkCode = code;
        return result;
    };
    Db& db = *context.db;

    // 2. Account.
    entry.FAcctID = entry.FAcctID.trimmed();
    if (entry.FAcctID.isEmpty()) return finish(1);
    // 3. By code, else by helper code.
    const std::optional<CheckedAccount> account = FindAccount(db, entry.FAcctID);
    if (!account) return finish(2);
    if (account->code.compare(entry.FAcctID, Qt::CaseInsensitive) != 0) entry.FAcctID = account->code;

    // 4. Off-balance accounts are never mixed with balance-sheet accounts.
    const bool offBalance = account->group == kOffBalanceGroup;
    // A lone entry sets the voucher's off-balance mark through the pointer, and in longer vouchers
    // each entry must match it. A missing pointer counts as a balance-sheet voucher.
    if (context.entryCount != 1) {
        const bool voucherOffBalance = context.offBalanceVoucher && *context.offBalanceVoucher;
        if (offBalance != voucherOffBalance) return finish(38);
    } else if (context.offBalanceVoucher) {
        *context.offBalanceVoucher = offBalance;
    }

    // 5. Detail account.
    if (!db::IsDetailAccount(db, account->code)) return finish(3);

    // 6. Account rights.
    if (admin::AcctRightsOn) {
        const QString user =
            context.userName.isEmpty() ? common::CurrentSession.userName : context.userName;
        if (!admin::UserHasAccountRight(user, account->code)) return finish(29);
    }

    // 7. Settlement only on bank accounts.
    if (!account->bank) {
        // Cleared before the later steps run, so an entry refused further down has already lost
        // its settlement data.
        entry.FSettleCode.clear();
        entry.FSettleNo.clear();
        entry.FSettleDate = Value(QString());
    }

    // 8.
    if (context.accountPickerOpen && !context.forBalance) return finish(0);

    // Holds the pending warning. A later warning overwrites it and a refusal drops it: a blank
    // business number gives -3, but a rate mismatch turns that into -1 and an unknown currency
    // into 9.
    int code = 0;

    // 9. Items.
    const bool contractEntry = entry.FModule == QLatin1String("CT") && !context.forBalance;
    // Accounts with several classes are checked on all their codes only for entries with no module
    // or, outside the balance check, with module CT. Other entries fall to the branch below, which
    // looks at FObjID alone.
    if (account->multiClass && (entry.FModule.isEmpty() || contractEntry)) {
        if (!MultiItemCodesValid(db, entry, context.useDetailItems)) return finish(30);
    } else if (!account->clsId.isNull()) {
        if (entry.FObjID.trimmed().isEmpty() || entry.FClsID.isMissing() ||
            entry.FClsID.toInt() != account->clsId.toInt())
            return finish(5);
        if (!ItemAcceptable(db, account->clsId.toInt(), entry.FObjID, false)) return finish(6);
        // Option GL_VchUseDetailObj: only detail items stand in vouchers.
        if (context.useDetailItems && !ItemAcceptable(db, account->clsId.toInt(), entry.FObjID, true))
            return finish(108);
    }

    // 10. Business number of an open-item account.
    if (account->trans && !context.forBalance) {
        const QString number = entry.FTransID;
        if (number.trimmed().isEmpty()) {
            code = -3;
        } else {
            if (number == QLatin1String("*") || number == QLatin1String("**")) return finish(27);
            if (number.contains(QLatin1Char('\''))) return finish(28);
            const QString prepared = QString::fromUtf8("警告：往来业务编号“") + number +
                                     QString::fromUtf8("”已存在，是否继续？");
            // Only an entry on the side that opens an item (a debit of a
            // debit-balance account, a credit of a credit-balance one) may
            // open one twice: a collection or payment names an existing item.
            const bool opening = (entry.FDebit.isZero() && entry.FCredit.isZero()) ||
                                 (account->creditSide ? !entry.FCredit.isZero() : !entry.FDebit.isZero());
            // A voucher being edited does not warn about its own entries.
            bool onVoucher = false;
            // On a debit-balance account a debit of 500 opens an item and is looked up, while a
            // credit of 500 settles one and is not. An entry with no amount yet counts as opening.
            if (!opening) {
                // nothing to ask
            } else if (context.voucher.mode == VoucherMode::New || context.voucher.mode == VoucherMode::Reverse) {
                onVoucher = ExistsRow(db, QStringLiteral("SELECT 1 FROM GLVch WHERE FTransID = ? LIMIT 1"),
                                      {Value(number)});
            } else {
                onVoucher = ExistsRow(
                    db,
                    QStringLiteral("SELECT 1 FROM GLVch WHERE FTransID = ? AND NOT "
                                   "(FPeriod = ? AND FGroup = ? AND FNum = ?) LIMIT 1"),
                    {Value(number), Value(context.voucher.FPeriod), Value(context.voucher.FGroup),
                     Value(context.voucher.FNum)});
            }
            // Voucher lines are looked at before GLTrans, so a number found in both gives -5, and
            // -4 means GLTrans was the only place it turned up.
            if (onVoucher) {
                code = -5;
                result.preparedMessage = prepared;
            } else if (opening && db.tableExists(QStringLiteral("GLTrans")) &&
                       ExistsRow(db, QStringLiteral("SELECT 1 FROM GLTrans WHERE FTransID = ? LIMIT 1"),
                                 {Value(number)})) {
                code = -4;
                result.preparedMessage = prepared;
            }
        }
    }

    // 11. Amounts.
    if (!context.forBalance) {
        if (entry.FDebit.isZero() && entry.FCredit.isZero() && !IsMachineEntry(entry)) return finish(7);
        if (!entry.FDebit.isZero() && !entry.FCredit.isZero()) return finish(8);
    }

    // 12. Currency.
    VoucherSettings settings;
    if (!context.needDecimal || !context.baseCurrency) settings = ReadVoucherSettings(db);
    const QString base = context.baseCurrency.value_or(settings.baseCurrency).trimmed();
    const bool needDecimal = context.needDecimal.value_or(settings.vchNeedDecimal);
    entry.FCyID = entry.FCyID.trimmed();
    QString oper;
    bool currencyFound = false;
    if (!entry.FCyID.isEmpty()) {
        auto q = db.prepare(QStringLiteral("SELECT coalesce(FOper, '') FROM GLCy WHERE FCyID = ?"));
        if (q) {
            q->bind(1, entry.FCyID);
            auto more = q->next();
            if (more && *more) {
                currencyFound = true;
                oper = q->getText(0).trimmed();
            }
        }
        ClearCurrentError();
        if (!currencyFound) return finish(9);
    }

    // 13. The account's currency.
    const QString kept = Missing(account->forCy) ? base : account->forCy.toText().trimmed();
    const QString entryCurrency = entry.FCyID.isEmpty() ? base : entry.FCyID;
    if (kept != QLatin1String("*") && entryCurrency.compare(kept, Qt::CaseInsensitive) != 0)
        return finish(10);

    // 14. Totals.
    if (context.debitTotal.raw() > kLimitRaw || context.debitTotal.raw() < -kLimitRaw) return finish(20);
    if (context.creditTotal.raw() > kLimitRaw || context.creditTotal.raw() < -kLimitRaw) return finish(21);

    // 15. Foreign currency: amount, rate and foreign amount agree.
    const bool foreign = !entry.FCyID.isEmpty() && entry.FCyID.compare(base, Qt::CaseInsensitive) != 0;
    if (foreign) {
        const double rate = entry.FExchRate;
        // Written as a negation so that NaN is refused along with zero and negative rates.
        if (!(rate > 0)) return finish(11);
        // Any other operator, an empty one included, divides: at rate 8, 100 foreign is 800 base
        // with "*" and 12.50 without.
        const bool multiply = oper == QLatin1String("*");
        const long double foreignUnits = (long double)entry.FFcyAmt.raw() / Money::Scale;
        const long double baseUnits = multiply ? foreignUnits * rate : foreignUnits / rate;
        // An out-of-range base amount is reported against the side in use, 20 for a debit and 21
        // for a credit.
        if (Exceeds(baseUnits)) return finish(entry.FDebit.isZero() ? 21 : 20);
        const Money amount = entry.FDebit + entry.FCredit;
        const std::optional<Money> converted = ConvertedAmount(entry.FFcyAmt, rate, multiply, needDecimal);
        // Rounding can break one direction only. With "*", rate 3 and 100.00 base, 33.33 foreign
        // multiplies to 99.99 and fails, but 100.00 / 3 rounds to 33.33 and passes; one match is
        // enough.
        if (!converted || amount != *converted) {
            // The balance check makes only the first comparison.
            const std::optional<Money> back =
                context.forBalance ? std::nullopt : ConvertedAmount(amount, rate, !multiply, needDecimal);
            if (!back || *back != entry.FFcyAmt) {
                code = -1;
                result.preparedMessage.clear();
            }
        }
    }

    // 16. Warning limits of the account and its parents.
    if (context.accountWarningsOn && WarningCheck()) {
        int level = 0;
        // Level 0 is the account itself and rises by one per parent; the loop ends when no parent
        // code is left. Only -7 counts, and the first one stops the climb, so the nearest
        // account's text is kept.
        for (QString c = account->code; !c.isEmpty(); c = db::ParentAccountCode(c), ++level) {
            QString text;
            if (WarningCheck()(context, entryIndex, entry, c, level, text) == -7) {
                code = -7;
                result.warningText = text;
                result.preparedMessage.clear();
                break;
            }
        }
    }

    // 17. Quantities: the item class's quantity flag when it is set, else the account's.
    bool quantities = account->qtyAux;
    if (!account->clsId.isNull() && db.columnExists(QStringLiteral("GLCls"), QStringLiteral("FQtyAux"))) {
        // A class flag can only switch quantities on; when unset it leaves the account's flag in
        // force.
        if (ExistsRow(db, QStringLiteral("SELECT 1 FROM GLCls WHERE FClsID = ? AND coalesce(FQtyAux, 0)"),
                      {Value(account->clsId.toInt())}))
            quantities = true;
    }
    if (quantities && !context.forBalance) {
        if (Missing(entry.FQty)) return finish(12);
        if (Missing(entry.FPrice)) return finish(13);
        if (context.compareQuantity) {
            const Money compared = foreign ? entry.FFcyAmt : entry.FDebit + entry.FCredit;
            bool differs = true;
            try {  // a product past the range of amounts differs from any amount
                const Money product =
                    entry.FPrice.toMoney().scaled(entry.FQty.toDouble(), Rounding::HalfAwayFromZero, 2);
                const std::int64_t difference = compared.raw() - product.raw();
                // Raw amounts count ten-thousandths, so 100 is 0.01. Quantity 3 at 3.335 gives
                // 10.005, rounded to 10.01; an amount of 10.00 passes and 9.99 does not.
                differs = difference > 100 || difference < -100;  // 0.01
            } catch (const std::overflow_error&) {
            }
            // -9 stands for an account limit and a quantity difference together, so neither
            // warning is lost, and warningText stays with it; any other pending code gives way to
            // -2.
            if (differs) code = code == -7 ? -9 : -2;
        }
    }
    return finish(code);
}

}  // namespace qb::voucher
