#include "opening/init_assets.h"

#include "admin/key_lock.h"
#include "db/account_codes.h"
#include "db/calendar.h"
#include "db/glpref.h"
#include "opening/init_rows.h"
#include "platform/sql/read_columns.h"

#include <map>

namespace qb::opening {

namespace {

QString prefCode(Db& db, const char* column) {
    if (!db.columnExists("GLPref", QString::fromLatin1(column)))
        return {};
    auto v = db.scalar(QStringLiteral("SELECT %1 FROM GLPref").arg(QString::fromLatin1(column)));
    return v ? v->toText().trimmed() : QString();
}

struct Amounts {
    Money debit, credit, bal;
};

// Writes debit, credit and balance into the base-currency and all-currency
// rows of an account, a missing row added first: added to what the rows
// hold (their foreign-currency columns following), or set outright.
enum class Write { Add, Set };
Result<void> writeRows(Db& db, const QString& acct, const QString& baseCy, const Amounts& a, bool money, Write how) {
    const QString update = how == Write::Add
                               ? QStringLiteral("UPDATE GLInitBal SET FDebit = FDebit + ?, FCredit = FCredit + ?, "
                                                "FBal = FBal + ? ")
                               : QStringLiteral("UPDATE GLInitBal SET FDebit = ?, FCredit = ?, FBal = ? ");
    for (const QString& cy : {baseCy, QStringLiteral("*")}) {
        auto r = db.exec("INSERT OR IGNORE INTO GLInitBal (FAcctID, FClsID, FObjID, FCyID, FQty, FDebit, FDebitFor, "
                         "FCredit, FCreditFor, FBal, FBalFor, FFcyYTD, FYTD) VALUES (?, 0, '*', ?, 0, 0, 0, 0, 0, 0, 0, "
                         "0, 0)",
                         {acct, cy});
        if (!r)
            return r.error();
        r = db.exec(update + QStringLiteral("WHERE FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND FCyID = ?"),
                    {AmountValue(a.debit, money), AmountValue(a.credit, money), AmountValue(a.bal, money), acct, cy});
        if (!r)
            return r.error();
        if (how == Write::Set)
            continue;
        // The all-currency row of a quantity account keeps its quantities there.
        r = db.exec("UPDATE GLInitBal SET FDebitFor = FDebit, FCreditFor = FCredit, FBalFor = FBal "
                    "WHERE FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND FCyID = ? AND NOT (FCyID = '*' AND "
                    "COALESCE(FQty, 0) <> 0)",
                    {acct, cy});
        if (!r)
            return r.error();
    }
    return {};
}

}  // namespace

Result<InitAssetPage> RefreshFAData(Db& db, bool depreciationOn, const QStringList& former) {
    InitAssetPage page;
    page.period = std::max(1, int(db::GetPrefOfDatabase(db, 6).toInt()));
    const QString baseCy = db::GetPrefOfDatabase(db, 19).toText().trimmed();
    const QString assetAc = prefCode(db, "FAssetAc"), deprAc = prefCode(db, "FDeprAc"),
                  devalueAc = prefCode(db, "FDevalueAc");
    const int firstLen = std::max(1, int(db::GetPrefOfDatabase(db, 13).toInt()));

    // Cards with their year's figures, in category and code order.
    auto q = db.prepare(
        "SELECT C.FAssetID, C.FAssetName, B.FGroupID, C.FServiceDate, C.FOrgValService, C.FDeprService, "
        "C.FDevalueService, C.FAssetAcID, C.FDeprAcID, C.FDevalueAcID, B.FOrgVal, B.FAccumDepr, B.FAccumDevalue, "
        "I.FDebitOrg, I.FCreditOrg, I.FDebitDepr, I.FCreditDepr, I.FYtdDepr, I.FYtdDevalue "
        "FROM FACard C JOIN FABal B ON B.FAssetID = C.FAssetID AND B.FPeriod = ? "
        "JOIN FAInitBal I ON I.FAssetID = C.FAssetID ORDER BY B.FGroupID, C.FAssetID");
    if (!q)
        return q.error();
    q->bindAll({page.period});
    struct CardAccounts {
        QString asset, depr, devalue;
        Money orgDebit, orgCredit, orgOpen, deprDebit, deprCredit, deprOpen, devCredit, devOpen;
    };
    std::vector<CardAccounts> postings;
    auto r = q->forEach([&] {
        InitAssetCard card;
        ReadColumns(*q, 0, card.id, card.name, card.group);
        const QDate service = q->getDate(3);
        card.newThisYear = service.isValid() && db::PeriodOfDate(db, service) > 0;
        const Money orgService = AmountOf(*q, 4), deprService = AmountOf(*q, 5), devService = AmountOf(*q, 6);
        const Money org = AmountOf(*q, 10), accDepr = AmountOf(*q, 11), accDev = AmountOf(*q, 12);
        const Money dOrg = AmountOf(*q, 13), cOrg = AmountOf(*q, 14), dDepr = AmountOf(*q, 15),
                    cDepr = AmountOf(*q, 16), yDepr = AmountOf(*q, 17), yDev = AmountOf(*q, 18);
        AssetFigures& f = card.figures;
        f[kOrgDebit] = dOrg + (card.newThisYear ? orgService : Money());
        f[kOrgCredit] = cOrg;
        f[kOrgOpen] = org;
        f[kDeprDebit] = cDepr;
        f[kDeprCredit] = dDepr + yDepr + (card.newThisYear ? deprService : Money());
        f[kDeprOpen] = accDepr;
        f[kDevCredit] = yDev + (card.newThisYear ? devService : Money());
        f[kDevOpen] = accDev;
        if (!card.newThisYear) {
            f[kOrgYear] = org - dOrg + cOrg;
            f[kDeprYear] = accDepr - dDepr + cDepr - yDepr;
            f[kDevYear] = accDev - yDev;
        }
        postings.push_back({q->getText(7).trimmed(), q->getText(8).trimmed(), q->getText(9).trimmed(),
                            f[kOrgDebit], cOrg, org, cDepr, f[kDeprCredit], accDepr, f[kDevCredit], accDev});
        if (page.categories.empty() || page.categories.back().group != card.group)
            page.categories.push_back({card.group, {}, 0, {}});
        InitAssetCategory& cat = page.categories.back();
        ++cat.count;
        for (int i = 0; i < kAssetFigures; ++i)
            cat.figures[size_t(i)] += f[size_t(i)];
        page.cards.push_back(card);
    });
    if (!r)
        return r.error();
    for (InitAssetCategory& cat : page.categories) {
        auto name = db.scalar("SELECT FGroupName FROM FAGroup WHERE FGroupID = ?", {cat.group});
        if (name)
            cat.name = name->toText();
    }

    // Grand totals; the year openings follow from them.
    AssetFigures& t = page.total;
    for (const InitAssetCategory& cat : page.categories)
        for (int i = 0; i < kAssetFigures; ++i)
            t[size_t(i)] += cat.figures[size_t(i)];
    t[kOrgYear] = t[kOrgOpen] - t[kOrgDebit] + t[kOrgCredit];
    t[kDeprYear] = t[kDeprOpen] - t[kDeprCredit] + t[kDeprDebit];
    t[kDevYear] = t[kDevOpen] - t[kDevCredit] + t[kDevDebit];

    // A card's own account may lie outside those three: its rows are the
    // sums of the cards as well, written afresh and not added again to what
    // the last refresh put there.  An account a card named at that refresh
    // and none names now (the card pointed elsewhere, or deleted) is cleared.
    for (const CardAccounts& p : postings)
        for (const QString& acct : {p.asset, p.depr, p.devalue})
            if (!acct.isEmpty() && !page.cardAccounts.contains(acct, Qt::CaseInsensitive))
                page.cardAccounts << acct;
    QStringList cleared = page.cardAccounts;
    for (const QString& acct : former)
        if (!acct.trimmed().isEmpty() && !cleared.contains(acct.trimmed(), Qt::CaseInsensitive))
            cleared << acct.trimmed();

    // Without opening cards, now or at the refresh before, the cards say
    // nothing: the fixed-asset accounts keep the balances typed into them
    // (a set that keeps no cards enters them so), and showing the page
    // writes nothing.
    if (postings.empty() && cleared.isEmpty())
        return page;
    // The fixed-asset accounts' opening balances, rewritten from the cards.
    admin::KeyLockGuard lock(true);
    if (!lock) {
        page.refused = true;
        // Nothing was rewritten: the next refresh still clears them.
        page.cardAccounts = cleared;
        return page;
    }
    WriteTransaction tx(db);
    if (!tx.active())
        return Error{Error::DataError, QStringLiteral("no transaction")};
    const bool money = HasMoneyColumns(db, QStringLiteral("GLInitBal"));
    // The amounts go; the quantities a quantity account keeps in the For
    // columns of its all-currency rows stay.
    QStringList clears;
    for (const char* c : {"FDebit", "FCredit", "FBal"})
        clears << QStringLiteral("%1 = 0").arg(QLatin1String(c));
    for (const char* c : {"FDebitFor", "FCreditFor", "FBalFor"})
        clears << QStringLiteral("%1 = CASE WHEN FCyID = '*' AND COALESCE(FQty, 0) <> 0 THEN %1 ELSE 0 END")
                      .arg(QLatin1String(c));
    const QString clearAmounts = clears.join(QStringLiteral(", "));
    for (const QString& special : {assetAc, deprAc, devalueAc}) {
        if (special.isEmpty())
            continue;
        const QString head = special.left(firstLen);
        auto c = db.exec(QStringLiteral("UPDATE GLInitBal SET %1 WHERE substr(FAcctID, 1, length(?)) = ?").arg(clearAmounts),
                         {head, head});
        if (!c)
            return c.error();
    }
    for (const QString& acct : cleared) {
        auto c = db.exec(QStringLiteral("UPDATE GLInitBal SET %1 WHERE FAcctID = ? AND FClsID = 0 AND FObjID = '*' AND "
                                        "FCyID IN (?, '*')")
                             .arg(clearAmounts),
                         {acct, baseCy});
        if (!c)
            return c.error();
    }
    for (const CardAccounts& p : postings) {
        if (!p.asset.isEmpty())
            if (auto w = writeRows(db, p.asset, baseCy, {p.orgDebit, p.orgCredit, p.orgOpen}, money, Write::Add); !w)
                return w.error();
        if (!p.depr.isEmpty())
            if (auto w = writeRows(db, p.depr, baseCy, {p.deprDebit, p.deprCredit, -p.deprOpen}, money, Write::Add); !w)
                return w.error();
        if (!p.devalue.isEmpty())
            if (auto w = writeRows(db, p.devalue, baseCy, {Money(), p.devCredit, -p.devOpen}, money, Write::Add); !w)
                return w.error();
    }
    // The set's accounts hold the cards booked to them or to no account of
    // that kind: a card whose own account lies outside one is counted in its
    // own account only.
    Amounts assetTotal, deprTotal, devalueTotal;
    auto counts = [](const QString& own, const QString& special) {
        return own.isEmpty() || db::IsUnderAccount(own, special);
    };
    for (const CardAccounts& p : postings) {
        if (counts(p.asset, assetAc)) {
            assetTotal.debit += p.orgDebit;
            assetTotal.credit += p.orgCredit;
            assetTotal.bal += p.orgOpen;
        }
        if (counts(p.depr, deprAc)) {
            deprTotal.debit += p.deprDebit;
            deprTotal.credit += p.deprCredit;
            deprTotal.bal -= p.deprOpen;
        }
        if (counts(p.devalue, devalueAc)) {
            devalueTotal.credit += p.devCredit;
            devalueTotal.bal -= p.devOpen;
        }
    }
    if (!assetAc.isEmpty())
        if (auto w = writeRows(db, assetAc, baseCy, assetTotal, money, Write::Set); !w)
            return w.error();
    if (!deprAc.isEmpty() && depreciationOn)
        if (auto w = writeRows(db, deprAc, baseCy, deprTotal, money, Write::Set); !w)
            return w.error();
    if (!devalueAc.isEmpty())
        if (auto w = writeRows(db, devalueAc, baseCy, devalueTotal, money, Write::Set); !w)
            return w.error();
    if (auto c = tx.commit(); !c)
        return c.error();
    return page;
}

Result<void> DeleteInitAssetCard(Db& db, const QString& assetId) {
    WriteTransaction tx(db);
    if (!tx.active())
        return Error{Error::DataError, QStringLiteral("no transaction")};
    // Once the set is enabled the card is a live asset with its balances.
    if (auto open = RequireSetNotEnabled(db); !open)
        return open;
    const int period = std::max(1, int(db::GetPrefOfDatabase(db, 6).toInt()));
    for (const char* sql : {"DELETE FROM FACard WHERE FAssetID = ?", "DELETE FROM FAInitBal WHERE FAssetID = ?"})
        if (auto r = db.exec(QString::fromUtf8(sql), {assetId}); !r)
            return r.error();
    if (auto r = db.exec("DELETE FROM FABal WHERE FPeriod = ? AND FAssetID = ?", {period, assetId}); !r)
        return r.error();
    // Its splits and accessories go with it: a new card of the same code
    // would otherwise fail on them or inherit them.
    for (const char* table : {"FABalDept", "FABalExpense", "FABalDevalue"}) {
        if (!db.tableExists(QString::fromLatin1(table)))
            continue;
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE FPeriod = ? AND FAssetID = ?").arg(QLatin1String(table)),
                             {period, assetId});
            !r)
            return r.error();
    }
    if (auto r = db.exec("DELETE FROM FABalFor WHERE FPeriod IN (-1, ?) AND FAssetID = ?", {period, assetId}); !r)
        return r.error();
    if (auto r = db.exec("DELETE FROM FAExtra WHERE FAssetID = ?", {assetId}); !r)
        return r.error();
    return tx.commit();
}

}  // namespace qb::opening
