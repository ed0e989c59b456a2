/*
 * Helpers for voucher entries held in memory and for the defaults of generated vouchers. Callers
 * that generate a voucher can pick its currency, group and date here, then feed amounts to
 * MergeGeneratedEntry, which finds or appends an entry and nets the amounts into it. The entry
 * functions leave the header totals as they were, so SumVoucherTotals has to run after the last
 * change. Settings are read from the set on each use, while new blank entries take their currency
 * from the session.
 */
#include "voucher/store/voucher_record.h"

#include "common/app_session.h"
#include "common/messages.h"
#include "db/calendar.h"
#include "platform/current_error.h"
#include "platform/sql/db.h"
#include "voucher/store/account_facts.h"
#include "voucher/store/voucher_settings.h"

#include <algorithm>
#include <initializer_list>

namespace qb::voucher {

VoucherKey VoucherToOpen;
const VoucherEntry BlankVoucherEntry{};

namespace {

// The comparison is exact, including case, so an entry with a blank module matches none of the
// codes.
bool moduleIn(const VoucherEntry& e, std::initializer_list<const char*> codes) {
    for (const char* c : codes) {
        if (e.FModule == QLatin1String(c))
            return true;
    }
    return false;
}

}  // namespace

bool IsMachineEntry(const VoucherEntry& e) {
    // Holds the codes of the three narrower tests below as well; a code added to one of those has
    // to be added here too if it should count.
    return moduleIn(e, {"IC", "PA", "AZ", "FA", "DA", "BI", "BT", "SA", "ST"});
}
bool IsFixedAssetEntry(const VoucherEntry& e) {
    return moduleIn(e, {"FA", "DA"});
}
bool IsBillEntry(const VoucherEntry& e) {
    return moduleIn(e, {"BI", "BT"});
}
bool IsInvoiceEntry(const VoucherEntry& e) {
    return moduleIn(e, {"SA", "ST"});
}

// Replaces the totals instead of adding to them, so it can be run again after every change.
void SumVoucherTotals(VoucherHeader& header, const std::vector<VoucherEntry>& entries) {
    Money debit, credit;
    for (const VoucherEntry& e : entries) {
        debit += e.FDebit;
        credit += e.FCredit;
    }
    header.debitTotal = debit;
    header.creditTotal = credit;
}

void InsertVoucherEntry(VoucherHeader&, std::vector<VoucherEntry>& entries, int position) {
    VoucherEntry blank = BlankVoucherEntry;
    blank.FCyID = common::CurrentSession.baseCurrency;
    blank.FExchRate = 1;
    // Out-of-range positions are pulled in: with 3 entries, 9 appends and -1 inserts at the front.
    const auto at = std::clamp<std::ptrdiff_t>(position, 0, std::ptrdiff_t(entries.size()));
    entries.insert(entries.begin() + at, std::move(blank));
}

void RemoveVoucherEntry(VoucherHeader&, std::vector<VoucherEntry>& entries, int position) {
    if (position < 0 || position >= int(entries.size()))
        return;
    entries.erase(entries.begin() + position);
}

// Returns the index of the entry used. Without `merge` a new entry is always appended.
int MergeGeneratedEntry(Db& db, VoucherHeader& header, std::vector<VoucherEntry>& entries,
                        const QString& account, const QString& currency, double rate,
                        const Value& itemClass, const QString& item, const QString& businessNumber,
                        const QString& module, Money debit, Money credit, Money foreign,
                        bool replaceBusinessNumber, bool keepPositive, bool merge) {
    std::int64_t cls = itemClass.isMissing() || itemClass.toText().trimmed().isEmpty() ? 0 : itemClass.toInt();
    QString obj = item;
    const auto facts = ReadAccountFacts(db, account);
    if (facts) {
        // The account decides the item class. If it has none, or another one than the caller
        // passed, the item is dropped because it belongs to the wrong class. When the facts cannot
        // be had, the caller's class and item stand.
        if (facts->FClsID.isNull()) {
            cls = 0;
            obj.clear();
        } else if (facts->FClsID.toInt() != cls) {
            cls = facts->FClsID.toInt();
            obj.clear();
        }
    }
    int used = -1;
    if (merge) {
        for (int i = 0; i < int(entries.size()); ++i) {
            const VoucherEntry& e = entries[std::size_t(i)];
            // Module must match exactly, account and currency regardless of case. The item is
            // compared only for an account with a class, and the first match wins.
            if (e.FModule != module || e.FAcctID.compare(account, Qt::CaseInsensitive) != 0 ||
                e.FCyID.compare(currency, Qt::CaseInsensitive) != 0)
                continue;
            if (cls != 0 && (e.FClsID.isMissing() || e.FClsID.toInt() != cls ||
                             e.FObjID.compare(obj, Qt::CaseInsensitive) != 0))
                continue;
            used = i;
            break;
        }
    }
    if (used < 0) {
        used = int(entries.size());
        InsertVoucherEntry(header, entries, used);
    }
    // Taken only after the possible insertion, which can move the vector's storage and leave
    // earlier references dangling.
    VoucherEntry& e = entries[std::size_t(used)];
    e.FAcctID = account;
    e.FClsID = cls == 0 ? Value::null() : Value(cls);
    e.FObjID = obj;
    e.FCyID = currency;
    e.FModule = module;
    if (facts && facts->trans && !businessNumber.trimmed().isEmpty() &&
        (replaceBusinessNumber || e.FTransID.trimmed().isEmpty()))
        e.FTransID = businessNumber;
    const QString base = ReadVoucherSettings(db).baseCurrency;
    // An entry in the base currency gets rate 1 whatever rate was passed.
    e.FExchRate = currency.compare(base, Qt::CaseInsensitive) == 0 ? 1.0 : rate;

    // An entry keeps its amount on one side. Debit 100 plus debit 30 adds up to 130; credit 40 met
    // by debit 100 becomes debit 60 with the credit cleared. The foreign amount follows the
    // entry's side, so it is subtracted when the side changes.
    const bool sameSide = (!e.FCredit.isZero() && !credit.isZero()) || (!e.FDebit.isZero() && !debit.isZero());
    if (sameSide) {
        e.FDebit += debit;
        e.FCredit += credit;
        e.FFcyAmt += foreign;
    } else if (!debit.isZero()) {
        e.FDebit = debit - e.FCredit;
        e.FCredit = Money();
        e.FFcyAmt = foreign - e.FFcyAmt;
    } else {
        e.FCredit = credit - e.FDebit;
        e.FDebit = Money();
        e.FFcyAmt = foreign - e.FFcyAmt;
    }
    // Credit 100 met by debit 40 leaves debit -60; this turns it into credit 60 and flips the
    // foreign amount with it. Without `keepPositive` the negative debit stays.
    if (keepPositive && (e.FDebit + e.FCredit).isNegative()) {
        const Money oldDebit = e.FDebit;
        e.FDebit = -e.FCredit;
        e.FCredit = -oldDebit;
        e.FFcyAmt = -e.FFcyAmt;
    }
    return used;
}

// `currency` is written only when the answer is true; a refusal has already been shown to the
// user.
bool ChooseEntryCurrency(Db& db, QString& currency, const QString& documentCurrency, const QString& account) {
    const auto facts = ReadAccountFacts(db, account);
    if (!facts) {
        common::ShowInfo(QStringLiteral("科目“") + account + QStringLiteral("”不存在！"));
        return false;
    }
    // An account without a foreign currency is kept in the base currency, even for a document in
    // another one.
    if (facts->FForCy.isNull()) {
        currency = ReadVoucherSettings(db).baseCurrency;
        return true;
    }
    const QString forCy = facts->FForCy.toText();
    if (forCy == QLatin1String("*") || forCy.compare(documentCurrency, Qt::CaseInsensitive) == 0) {
        currency = documentCurrency;
        return true;
    }
    common::ShowInfo(QStringLiteral("科目“") + account + QStringLiteral("”核算的单一外币“") + forCy +
                     QStringLiteral("”与单据的币别“") + documentCurrency +
                     QStringLiteral("”不同，不能自动产生凭证！"));
    return false;
}

QString DefaultGeneratedGroup(Db& db, const QString& preferred) {
    if (!ReadVoucherSettings(db).groupVch)
        return kNoGroup;
    QStringList groups;
    auto q = db.prepare("SELECT FGroup FROM GLVchGroup ORDER BY FOrder, FGroup");
    if (q)
        (void)q->forEach([&] { groups << q->getText(0); });
    // A failed read is dropped here; with no group read, the preferred name is returned below.
    ClearCurrentError();
    if (groups.size() == 1)
        return groups.front();
    // With 收, 付, 转账 in order, a preferred 转 finds 转账. A preferred name that matches nothing gets
    // the last group in the list.
    for (const QString& g : groups) {
        if (g == preferred || (g == QStringLiteral("转账") && preferred == QStringLiteral("转")))
            return g;
    }
    return groups.isEmpty() ? preferred : groups.back();
}

QDate DefaultVoucherDate(Db& db, const QDate& today) {
    const VoucherSettings s = ReadVoucherSettings(db);
    auto latest = db.scalar("SELECT MAX(FDate) FROM GLVch WHERE FPeriod = ?", {s.currentPeriod});
    // Only the first ten characters are parsed, so a time part after the date does no harm. No
    // voucher in the period or a failed read gives an invalid date, and the period's own date is
    // used.
    const QDate last = latest ? QDate::fromString(latest->toText().left(10), Qt::ISODate) : QDate();
    ClearCurrentError();
    if (!last.isValid())
        return db::PeriodDate(db, s.currentYear, s.currentPeriod, 1);
    // If the latest voucher is from the 15th and today is the 20th of that month, today is
    // proposed; once the month has changed, the 15th is.
    if (last.year() == today.year() && last.month() == today.month())
        return today;
    return last;
}

}  // namespace qb::voucher
