/*
 * Works out from an account's GLAcct row which currencies and item classes it offers, as entries
 * ready for a combo. For currencies, a detail account answers from its own FForCy, while a parent
 * is answered by walking the accounts below it. For item classes, the three flags and the
 * account's own class become entries. The two functions differ on failure: the currency list
 * returns the database error, the class list comes back disabled.
 */
#include "basedata/account_lists.h"

#include "db/account_codes.h"
#include "platform/sql/db.h"

#include <map>

namespace qb::basedata {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

Result<std::vector<db::CodedEntry>> AccountCurrencyEntries(Db& db, const QString& acctIn, const QString& base,
                                                           bool withComposite) {
    const QString acct = acctIn.trimmed();
    std::vector<db::CodedEntry> out;
    auto a = db.scalar(QStringLiteral("SELECT COALESCE(FForCy, '') FROM GLAcct WHERE FAcctID = ?"), {acct});
    if (!a)
        return a.error();
    // A null FForCy has become '' in the query, so a missing value here means there is no such
    // account.
    if (a->isMissing())
        return out;
    // A name that is absent or cannot be read gives an empty text; the entry still appears with
    // its code.
    auto nameOf = [&db](const QString& code) {
        auto n = db.scalar(QStringLiteral("SELECT FCyName FROM GLCy WHERE FCyID = ?"), {code});
        return n && !n->isMissing() ? n->toText() : QString();
    };
    auto allCurrencies = [&]() -> Result<std::vector<db::CodedEntry>> {
        auto all = db::CurrencyEntries(db, base, withComposite, false);
        if (!all)
            return all.error();
        return std::move(*all);
    };
    if (db::IsDetailAccount(db, acct)) {
        const QString cy = a->toText().trimmed();
        if (cy == QLatin1String("*"))
            return allCurrencies();
        if (cy.isEmpty()) {
            out.push_back({nameOf(base), base, db::kBaseCurrencyEntry});
            return out;
        }
        out.push_back({nameOf(cy), cy, db::kOtherCurrencyEntry});
        if (withComposite)
            out.push_back({u(db::kCompositeBaseText), QString(), db::kCompositeEntry});
        return out;
    }
    // A parent: mark the currencies of its detail accounts, walked in code
    // order while their code begins with the parent's.
    std::map<QString, QString> marked;  // folded code -> code, in code order
    // One detail account with "*" settles the result, so the walk stops there and the currencies
    // marked so far are not used.
    bool star = false;
    auto q = db.prepare(QStringLiteral("SELECT FAcctID, COALESCE(FForCy, '') FROM GLAcct WHERE FAcctID >= ? "
                                       "ORDER BY FAcctID"));
    if (!q)
        return q.error();
    // Starting at the parent's own code, the sorted walk meets its sub-accounts next to each
    // other. For parent 1001 it reads 1001, 100101, 100102 and stops at 1002. The parent itself is
    // skipped as it is not a detail account.
    q->bind(1, acct);
    while (!star) {
        auto more = q->next();
        if (!more)
            return more.error();
        if (!*more)
            break;
        const QString code = q->getText(0);
        if (!code.startsWith(acct, Qt::CaseInsensitive))
            break;
        if (!db::IsDetailAccount(db, code))
            continue;
        const QString cy = q->getText(1).trimmed();
        if (cy == QLatin1String("*"))
            star = true;
        else {
            // The case-folded key makes USD and usd one currency; emplace keeps the spelling met
            // first.
            const QString use = cy.isEmpty() ? base : cy;
            marked.emplace(use.toCaseFolded(), use);
        }
    }
    q->reset();
    if (star)
        return allCurrencies();
    // A parent under which no detail account was found also gets the base currency, so the combo
    // is not left empty.
    const bool onlyBase = marked.empty() || (marked.size() == 1 && marked.begin()->first == base.toCaseFolded());
    if (onlyBase) {
        out.push_back({nameOf(base), base, db::kBaseCurrencyEntry});
        return out;
    }
    // Each marked currency in code order goes to the top: reverse code order.
    for (const auto& [folded, code] : marked)
        out.insert(out.begin(), {nameOf(code), code,
                                 folded == base.toCaseFolded() ? db::kBaseCurrencyEntry : db::kOtherCurrencyEntry});
    if (withComposite)
        out.push_back({u(db::kCompositeBaseText), QString(), db::kCompositeEntry});
    return out;
}

ItemClassChoice AccountItemClassEntries(Db& db, const QString& acct) {
    ItemClassChoice c;
    auto q = db.prepare(QStringLiteral("SELECT FClsID, COALESCE(FCustomer, 0), COALESCE(FDepartment, 0), "
                                       "COALESCE(FEmployee, 0) FROM GLAcct WHERE FAcctID = ?"));
    if (!q)
        return c;
    q->bind(1, acct.trimmed());
    if (!q->next().valueOr(false))
        return c;
    // The class is read as a number only when the column holds something; null and blank both
    // count as no class.
    const bool hasClass = !q->isNull(0) && !q->getText(0).trimmed().isEmpty();
    const std::int32_t cls = hasClass ? std::int32_t(q->getInt(0)) : 0;
    const bool cust = q->getInt(1) != 0, dept = q->getInt(2) != 0, empl = q->getInt(3) != 0;
    q->reset();
    if (!hasClass && !cust && !dept && !empl)
        return c;
    c.enabled = true;
    if (cust)
        c.entries.push_back({u("往来单位"), QStringLiteral("1"), 1});
    if (dept)
        c.entries.push_back({u("部门"), QStringLiteral("2"), 2});
    if (empl)
        c.entries.push_back({u("职员"), QStringLiteral("3"), 3});
    // Classes 1 to 3 are not added from FClsID, since the three flags above already stand for
    // them; adding them here would list them twice.
    if (hasClass && cls > 3)
        c.entries.push_back({db::GetItemClassName(db, cls), QString::number(cls), cls});
    return c;
}

}  // namespace qb::basedata
