/*
 * Gathers what the consolidation page shows and stores what was chosen there. The flags and
 * company code live in GLPref, the selectable companies in MMCompany and the reporting cycle in
 * MMVersion. Both directions ask StoredPeriodsPerYear whether an MMVersion row exists, since that
 * decides the caption on loading and update or insert on saving.
 */
#include "app/options/options_consolidation.h"

#include "app/options/options_values.h"
#include "db/glpref.h"
#include "exchange/consolidation/cs_template.h"
#include "platform/sql/db.h"

namespace qb::app {

using exchange::ConsolidationPeriod;
using exchange::ConsolidationPeriodCaption;

ConsolidationPage LoadConsolidationPage(Db& db) {
    ConsolidationPage page;
    page.enabled = db::GetPref(37).toBool();
    const int year = int(db::GetPref(5).toInt());
    const int period = int(db::GetPref(6).toInt());
    page.attend = db::GetPref(49).toBool();
    page.companyId = db::GetPref(50).toText();
    // A set that is not enabled gets the plain ledger period as caption; the company list stays
    // empty and the cycle at index 0.
    if (!page.enabled) {
        page.periodCaption = ConsolidationPeriodCaption(year, period);
        return page;
    }
    auto q = db.prepare(QStringLiteral("SELECT FCompanyID FROM MMCompany ORDER BY FCompanyID"));
    if (q.ok())
        for (auto row = q->next(); row.ok() && *row; row = q->next()) page.companies << q->getText(0);
    bool hasRow = false;
    const int perYear = exchange::StoredPeriodsPerYear(db, &hasRow);
    // A stored 4 selects index 1, the quarter. Without a row, or with a number not in the table,
    // the index stays 0, the month.
    for (int i = 0; i < int(std::size(kConsolidationCycles)); ++i)
        if (hasRow && kConsolidationCycles[i].periodsPerYear == perYear)
            page.cycleIndex = i;
    page.periodCaption =
        ConsolidationPeriodCaption(year, hasRow ? ConsolidationPeriod(period, perYear) : period);
    return page;
}

Result<void> SaveConsolidation(Db& db, bool attend, const QString& companyId, int periodsPerYear) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // With no companies, preference 49 is forced to false whatever the page says, and preference
    // 50 keeps its stored code.
    auto companies = db.scalar(QStringLiteral("SELECT COUNT(*) FROM MMCompany"));
    if (!companies.ok())
        return companies.error();
    // SetPref has reported a refused write; the caller rolls back.
    const bool written = companies->toInt() > 0 ? db::SetPref(49, attend) && db::SetPref(50, companyId)
                                                 : db::SetPref(49, false);
    if (!written)
        return ReportedOptionWriteError();
    bool hasRow = false;
    // Called for hasRow alone; the stored number is about to be replaced.
    exchange::StoredPeriodsPerYear(db, &hasRow);
    auto r = hasRow ? db.exec(QStringLiteral("UPDATE MMVersion SET FCsPeriodsPerYear = ? WHERE FID = "
                                             "(SELECT FID FROM MMVersion ORDER BY FID LIMIT 1)"),
                              {periodsPerYear})
                    : db.exec(QStringLiteral("INSERT INTO MMVersion (FCsPeriodsPerYear) VALUES (?)"),
                              {periodsPerYear});
    if (!r.ok())
        return r.error();
    return tx.commit();
}

}  // namespace qb::app
