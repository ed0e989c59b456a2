#include "reports/warnings/entry_warning.h"

#include "db/account_codes.h"
#include "db/glpref.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "reports/warnings/warning_support.h"
#include "voucher/entry_check.h"

#include <array>
#include <optional>

namespace qb::reports {

namespace {

QString Star() { return QStringLiteral("*"); }

std::int64_t ClassOf(const voucher::VoucherEntry& e) { return e.FClsID.isMissing() ? 0 : e.FClsID.toInt(); }

QString ItemKeyOf(const voucher::VoucherEntry& e) {
    const QString item = e.FObjID.trimmed();
    return item.isEmpty() ? Star() : item;
}

bool SameCode(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// The stored voucher sums of one selection, read once and shared by every
// figure of a check.
struct VoucherSums {
    Money debit, credit;            // FDebit, FCredit
    Money fcyDebitSide, fcyCreditSide;  // FFcyAmt of rows with a debit (credit)
    Money fcyDebitOnly, fcyCreditOnly;  // ... and nothing on the other side
};

// The sums of the stored rows of a period (with `lastPeriod`, of the
// periods from `period` to it) on the account and every account under it
// (of the item unless includeItems, of the currency unless "*"); with
// `voucher`, only that voucher's rows.
VoucherSums ReadVoucherSums(Db& db, int period, const QString& account, std::int64_t cls, const QString& item,
                            const QString& currency, bool includeItems,
                            const voucher::VoucherKey* voucher = nullptr, int lastPeriod = 0) {
    VoucherSums s;
    // The account range takes the account index; "+" keeps the planner off
    // the period's index, which covers every entry of a busy period.
    QString sql = QStringLiteral(
                      "SELECT sum(FDebit), sum(FCredit), sum(CASE WHEN FDebit <> 0 THEN FFcyAmt ELSE 0 END), "
                      "sum(CASE WHEN FCredit <> 0 THEN FFcyAmt ELSE 0 END), "
                      "sum(CASE WHEN FDebit <> 0 AND FCredit = 0 THEN FFcyAmt ELSE 0 END), "
                      "sum(CASE WHEN FCredit <> 0 AND FDebit = 0 THEN FFcyAmt ELSE 0 END) FROM GLVch WHERE ") +
                  UnderPrefixSql(QStringLiteral("FAcctID")) +
                  QStringLiteral(" AND +FPeriod BETWEEN ? AND ? AND NOT coalesce(FDeleted, 0)");
    Params params{account, PrefixHigh(account), period, std::max(period, lastPeriod)};
    if (!includeItems) {
        if (cls != 0) {
            sql += QStringLiteral(" AND FClsID = ?");
            params.push_back(cls);
        }
        if (item != Star()) {
            sql += QStringLiteral(" AND FObjID = ?");
            params.push_back(item);
        }
    }
    if (currency != Star()) {
        sql += QStringLiteral(" AND FCyID = ? COLLATE NOCASE");
        params.push_back(currency);
    }
    if (voucher) {
        sql += QStringLiteral(" AND FGroup = ? AND FNum = ?");
        params.push_back(voucher->FGroup);
        params.push_back(voucher->FNum);
    }
    auto q = db.prepare(sql);
    if (!q)
        return s;
    q->bindAll(params);
    if (!NextRow(*q))
        return s;
    ReadColumns(*q, 0, s.debit, s.credit, s.fcyDebitSide, s.fcyCreditSide, s.fcyDebitOnly, s.fcyCreditOnly);
    return s;
}

Money Abs(Money m) { return m.isNegative() ? -m : m; }

// The figures of one account check, each read when first asked for.
class StoredFigures {
public:
    StoredFigures(Db& db, int period, const QString& account, std::int64_t cls, const QString& item,
                  const QString& currency, bool inBase, bool includeItems, const QString& baseCurrency)
        : m_db(db), m_period(period), m_account(account), m_cls(cls), m_item(item), m_currency(currency),
          m_includeItems(includeItems),
          m_foreign(!inBase && currency.compare(baseCurrency, Qt::CaseInsensitive) != 0) {
        // A period after the current one has no balance rows yet: its
        // figures start from the current period's rows and every voucher
        // of the periods between, posted or not.
        const int current = int(db::GetPrefOfDatabase(db, 6).toInt());
        m_from = current >= 1 && period > current ? current : period;
    }

    // The voucher being edited, whose saved rows the periods between leave out.
    void leaveOut(const voucher::VoucherKey* stored) { m_leftOut = stored; }

    Money figure(WarnFigure kind) {
        switch (kind) {
        case WarnFigure::DBal:
        case WarnFigure::CBal:
            return balance(m_from).begBal + net(between()) + net(sums());
        case WarnFigure::Debit:
            return debitOf(sums());
        case WarnFigure::Credit:
            return creditOf(sums());
        case WarnFigure::YtdDebit:
            return balance(m_from - 1).ytdDebit + debitOf(between()) + figure(WarnFigure::Debit);
        case WarnFigure::YtdCredit:
            return balance(m_from - 1).ytdCredit + creditOf(between()) + figure(WarnFigure::Credit);
        case WarnFigure::PnlDebit:
            return sums().fcyDebitSide - sums().fcyCreditSide;
        case WarnFigure::PnlCredit:
            return Abs(figure(WarnFigure::PnlDebit));
        case WarnFigure::PnlYtdDebit:
            return pnlBefore() + between().fcyDebitSide - between().fcyCreditSide + figure(WarnFigure::PnlDebit);
        case WarnFigure::PnlYtdCredit:
            return Abs(figure(WarnFigure::PnlYtdDebit));
        }
        return {};
    }

private:
    Money net(const VoucherSums& s) const {
        return m_foreign ? s.fcyDebitSide - s.fcyCreditSide : s.debit - s.credit;
    }
    Money debitOf(const VoucherSums& s) const { return m_foreign ? s.fcyDebitOnly : s.debit; }
    Money creditOf(const VoucherSums& s) const { return m_foreign ? s.fcyCreditOnly : s.credit; }
    const VoucherSums& sums() {
        if (!m_sums)
            m_sums = ReadVoucherSums(m_db, m_period, m_account, m_cls, m_item, m_currency, m_includeItems);
        return *m_sums;
    }
    // The vouchers of the periods from the current one to the one before
    // the voucher's, for a voucher of a later period; else none.
    const VoucherSums& between() {
        if (!m_between) {
            m_between = m_from == m_period ? VoucherSums{}
                                           : ReadVoucherSums(m_db, m_from, m_account, m_cls, m_item, m_currency,
                                                             m_includeItems, nullptr, m_period - 1);
            // An edited voucher dated into this later period still has its
            // saved rows in an earlier one; its entries count in the window.
            if (m_leftOut && m_from != m_period && m_leftOut->FPeriod >= m_from && m_leftOut->FPeriod < m_period) {
                const VoucherSums own = ReadVoucherSums(m_db, m_leftOut->FPeriod, m_account, m_cls, m_item,
                                                        m_currency, m_includeItems, m_leftOut);
                VoucherSums& b = *m_between;
                b.debit -= own.debit;
                b.credit -= own.credit;
                b.fcyDebitSide -= own.fcyDebitSide;
                b.fcyCreditSide -= own.fcyCreditSide;
                b.fcyDebitOnly -= own.fcyDebitOnly;
                b.fcyCreditOnly -= own.fcyCreditOnly;
            }
        }
        return *m_between;
    }
    const BalanceRow& balance(int period) {
        auto& slot = period == m_from ? m_balance : m_previous;
        if (!slot)
            slot = period < 1 ? BalanceRow{}
                              : ReadBalanceRow(m_db, false, period == m_from ? period : RowsPeriod(period),
                                               m_account, m_cls, m_item, m_currency);
        return *slot;
    }
    Money pnlBefore() {
        if (!m_pnlBefore)
            m_pnlBefore = m_from <= 1 ? Money{}
                                      : ReadBalanceRow(m_db, true, RowsPeriod(m_from - 1), m_account, m_cls, m_item,
                                                       m_currency)
                                            .ytd;
        return *m_pnlBefore;
    }
    // The period whose rows stand for `period` of the current year: in the
    // year a set was enabled after period 1, the periods before the first
    // period of use have no rows, and period 1's rows hold the year's
    // earlier movements (their year to date is the year's up to the start).
    int RowsPeriod(int period) const {
        if (period < 2)
            return period;
        const int year = int(db::GetPrefOfDatabase(m_db, 5).toInt());
        const int startPeriod = int(db::GetPrefOfDatabase(m_db, 4).toInt());
        if (int(db::GetPrefOfDatabase(m_db, 3).toInt()) == year && startPeriod > 1 && period < startPeriod)
            return 1;
        return period;
    }

    Db& m_db;
    int m_period;
    int m_from = 0;  // the period whose rows the figures start from
    QString m_account;
    std::int64_t m_cls;
    QString m_item;
    QString m_currency;
    bool m_includeItems;
    bool m_foreign;
    const voucher::VoucherKey* m_leftOut = nullptr;
    std::optional<VoucherSums> m_sums, m_between;
    std::optional<BalanceRow> m_balance, m_previous;
    std::optional<Money> m_pnlBefore;
};

// The limit columns in the order they are tested.
constexpr std::array<const char*, 16> kLimitColumns = {
    "FDStartBal", "FDEndBal", "FStartDebit", "FEndDebit", "FStartYtdDebit", "FEndYtdDebit",
    "FCStartBal", "FCEndBal", "FStartCredit", "FEndCredit", "FStartYtdCredit", "FEndYtdCredit",
    "FPnlStartAmt", "FPnlEndAmt", "FPnlStartYtdAmt", "FPnlEndYtdAmt"};

struct Phrases {
    const char* figure;
    const char* lower;
    const char* upper;
};
constexpr std::array<Phrases, 8> kPhrases = {{
    {")的借方余额(", ")小于预警借方余额的下限值：", ")大于预警借方余额的上限值："},
    {")的借方发生额(", ")小于预警借方发生额的下限值：", ")大于预警借方发生额的上限值："},
    {")的本年累计借方发生额(", ")小于预警本年累计借方发生额的下限值：", ")大于预警本年累计借方发生额的上限值："},
    {")的贷方余额(", ")小于预警贷方余额的下限值：", ")大于预警贷方余额的上限值："},
    {")的贷方发生额(", ")小于预警贷方发生额的下限值：", ")大于预警贷方发生额的上限值："},
    {")的本年累计贷方发生额(", ")小于预警本年累计贷方发生额的下限值：", ")大于预警本年累计贷方发生额的上限值："},
    {")的实际发生额(", ")小于预警发生额的下限值：", ")大于预警发生额的上限值："},
    {")的累计实际发生额(", ")小于预警累计实际发生额的下限值：", ")大于预警累计实际发生额的上限值："},
}};

// The limits of the warning row (nullopt: not set, which Null and -1 mean);
// nullopt when there is no row.
std::optional<std::array<std::optional<Money>, 16>> ReadWarningRow(Db& db, const QString& account, std::int64_t cls,
                                                                   const QString& item, const QString& currency,
                                                                   int period) {
    QString columns;
    for (const char* c : kLimitColumns)
        columns += (columns.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromLatin1(c);
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM GLAcctWarning WHERE FAcctID = ? AND FClsID = ? AND FObjID = ? "
                                       "AND FCyID = ? AND FPeriod = ?")
                            .arg(columns));
    if (!q)
        return std::nullopt;
    q->bindAll({account, cls, item, currency, period});
    if (!NextRow(*q))
        return std::nullopt;
    std::array<std::optional<Money>, 16> limits;
    const Money minusOne = Money::units(-1);
    for (int i = 0; i < 16; ++i) {
        const std::optional<Money> v = OptionalMoney(q->value(i));
        if (v && *v != minusOne)
            limits[std::size_t(i)] = v;
    }
    return limits;
}

// What the stored sums already hold of an edited voucher, as it was last
// saved: every saved row of it that the figures' selection covers (the
// account under test and the accounts under it, the item of an item row,
// the currency), by side, in the figures' units.  The window's entries count
// again in the voucher amounts, so all of them come out, not only the row
// at the entry's own position.
struct OldAmounts {
    Money debit, credit;  // of the amount limits
    Money net;            // debit minus credit: the balances
    Money pnlNet;         // the profit-and-loss figures' net
};

OldAmounts ReadOldAmounts(Db& db, const EntryWarningInput& in, const QString& account, std::int64_t cls,
                          const QString& item, const QString& currency, bool includeItems) {
    OldAmounts o;
    if (in.stored.mode != voucher::VoucherMode::Edit || in.stored.FPeriod != in.period)
        return o;
    const VoucherSums v = ReadVoucherSums(db, in.period, account, cls, item, currency, includeItems, &in.stored);
    const bool foreign = currency.compare(in.baseCurrency, Qt::CaseInsensitive) != 0;
    o.debit = foreign ? v.fcyDebitOnly : v.debit;
    o.credit = foreign ? v.fcyCreditOnly : v.credit;
    o.net = foreign ? v.fcyDebitSide - v.fcyCreditSide : v.debit - v.credit;
    o.pnlNet = v.fcyDebitSide - v.fcyCreditSide;
    return o;
}

}  // namespace

Money FindAcctWarnBal(Db& db, int period, const QString& account, std::int64_t cls, const QString& item,
                      const QString& currency, bool inBase, WarnFigure kind, bool includeItems,
                      const QString& baseCurrency) {
    StoredFigures figures(db, period, account, cls, item, currency, inBase, includeItems, baseCurrency);
    return figures.figure(kind);
}

VoucherAmounts FindEntryWarningRow(const EntryWarningInput& input, const QString& account, int level, bool itemRow) {
    VoucherAmounts a;
    // An entry whose currency is not filled in yet is in base currency.
    const auto currencyOf = [&input](const voucher::VoucherEntry& e) {
        const QString cy = e.FCyID.trimmed();
        return cy.isEmpty() ? input.baseCurrency : cy;
    };
    const QString currency = currencyOf(input.entry);
    const bool foreign = currency.compare(input.baseCurrency, Qt::CaseInsensitive) != 0;
    const auto add = [&](const voucher::VoucherEntry& e) {
        if (foreign) {
            if (!e.FDebit.isZero())
                a.debit += e.FFcyAmt;
            else
                a.credit += e.FFcyAmt;
        } else if (!e.FDebit.isZero()) {
            a.debit += e.FDebit;
        } else {
            a.credit += e.FCredit;
        }
    };
    add(input.entry);
    if (!input.entries)
        return a;
    const voucher::VoucherEntry& me = input.entry;
    for (std::size_t i = 0; i < input.entries->size(); ++i) {
        if (int(i) == input.entryIndex)
            continue;
        const voucher::VoucherEntry& e = (*input.entries)[i];
        if (!SameCode(currencyOf(e), currency) || e.FAcctID.trimmed().isEmpty())
            continue;
        const bool sameItem = ClassOf(e) == ClassOf(me) && e.FObjID.trimmed() == me.FObjID.trimmed();
        if (level == 0) {
            if (!SameCode(e.FAcctID, me.FAcctID) || !sameItem)
                continue;
        } else if (!db::IsUnderAccount(e.FAcctID.trimmed(), account) || (itemRow && !sameItem)) {
            continue;
        }
        add(e);
    }
    return a;
}

int CheckEntryAccountWarning(Db& db, const EntryWarningInput& input, const QString& account, int level,
                             QString& text) {
    const voucher::VoucherEntry& e = input.entry;
    const QString currency = e.FCyID.trimmed().isEmpty() ? input.baseCurrency : e.FCyID.trimmed();
    // The row key: the entry's item, or at an ancestor without item
    // accounting the account as a whole.
    bool itemKey = true;
    if (level > 0) {
        const std::optional<AccountFacts> facts = ReadAccountFacts(db, account);
        itemKey = facts && facts->keepsItems && facts->cls != 0;
    }
    const std::int64_t cls = itemKey ? ClassOf(e) : 0;
    const QString item = itemKey ? ItemKeyOf(e) : Star();
    const auto limits = ReadWarningRow(db, account, cls, item, currency, input.period);
    if (!limits)
        return 0;
    const bool itemRow = item != Star();
    const VoucherAmounts v = FindEntryWarningRow(input, account, level, itemRow);
    const OldAmounts old = ReadOldAmounts(db, input, account, cls, item, currency, !itemRow);
    const std::optional<AccountFacts> own = ReadAccountFacts(db, e.FAcctID.trimmed());
    const bool pnl = own && own->group >= 500;
    StoredFigures f(db, input.period, account, cls, item, currency, false, !itemRow, input.baseCurrency);
    if (input.stored.mode == voucher::VoucherMode::Edit && input.stored.FPeriod != input.period)
        f.leaveOut(&input.stored);

    for (int pair = 0; pair < 8; ++pair) {
        const std::optional<Money>& lower = (*limits)[std::size_t(pair * 2)];
        const std::optional<Money>& upper = (*limits)[std::size_t(pair * 2 + 1)];
        if (!lower && !upper)
            continue;
        Money value;
        switch (pair) {
        case 0:
            if (v.debit.isZero()) continue;
            value = f.figure(WarnFigure::DBal) + v.debit - v.credit - old.net;
            break;
        case 1:
            if (v.debit.isZero()) continue;
            value = f.figure(WarnFigure::Debit) + v.debit - old.debit;
            break;
        case 2:
            if (v.debit.isZero()) continue;
            value = f.figure(WarnFigure::YtdDebit) + v.debit - old.debit;
            break;
        case 3:
            if (v.credit.isZero()) continue;
            value = v.credit - v.debit + old.net - f.figure(WarnFigure::CBal);
            break;
        case 4:
            if (v.credit.isZero()) continue;
            value = f.figure(WarnFigure::Credit) + v.credit - old.credit;
            break;
        case 5:
            if (v.credit.isZero()) continue;
            value = f.figure(WarnFigure::YtdCredit) + v.credit - old.credit;
            break;
        case 6:
            if (!pnl) continue;
            value = !v.debit.isZero() ? f.figure(WarnFigure::PnlDebit) + v.debit - old.pnlNet
                                      : f.figure(WarnFigure::PnlCredit) + v.credit + old.pnlNet;
            break;
        case 7:
            if (!pnl) continue;
            value = !v.debit.isZero() ? f.figure(WarnFigure::PnlYtdDebit) + v.debit - old.pnlNet
                                      : f.figure(WarnFigure::PnlYtdCredit) + v.credit + old.pnlNet;
            break;
        }
        const bool below = lower && value < *lower;
        const bool above = !below && upper && value > *upper;
        if (!below && !above)
            continue;
        const Phrases& p = kPhrases[std::size_t(pair)];
        text.clear();
        if (level > 0)
            text += QStringLiteral("上级");
        text += QStringLiteral("科目“") + account + QStringLiteral("”(");
        if (itemKey && !e.FObjID.trimmed().isEmpty())
            text += QStringLiteral("核算项目：") + e.FObjID.trimmed() + QStringLiteral("，");
        text += QStringLiteral("币别：") + currency + QString::fromUtf8(p.figure) + PlainDecimal(value) +
                QString::fromUtf8(below ? p.lower : p.upper) + PlainDecimal(below ? *lower : *upper);
        return -7;
    }
    return 0;
}

void InstallEntryWarningCheck() {
    voucher::SetEntryWarningCheck([](const voucher::EntryCheckContext& context, int entryIndex,
                                     const voucher::VoucherEntry& entry, const QString& account, int level,
                                     QString& text) {
        if (!context.db)
            return 0;
        EntryWarningInput input;
        input.period = context.header ? context.header->FPeriod : context.voucher.FPeriod;
        input.stored = context.voucher;
        input.entries = context.entries;
        input.entryIndex = entryIndex;
        input.entry = entry;
        input.baseCurrency = context.baseCurrency ? context.baseCurrency->trimmed()
                                                  : ReadSetCalendar(*context.db).baseCurrency;
        return CheckEntryAccountWarning(*context.db, input, account, level, text);
    });
}

}  // namespace qb::reports
