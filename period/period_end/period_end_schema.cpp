#include "period/period_end/period_end_schema.h"

#include "db/schema/template.h"

namespace qb::period {

void RegisterPeriodEndTables() {
    const QString owner = QStringLiteral("period.period_end");
    if (db::HasTemplateContribution(owner))
        return;
    db::TemplateContribution c;
    c.owner = owner;
    // One row per balance the last run adjusted; every run replaces them.
    // FPeriod, FGroup and FNum name the run's voucher (none without one);
    // FOldEndRate and FOldNextBegRate hold the currency's period rates
    // (GLRate) the run changed, as they were before it: the end rate of the
    // period and the opening rate of the next, which deleting the voucher
    // gives back (Null: the run left that rate alone).
    c.tables = {{"GLRateAdj", R"(CREATE TABLE GLRateAdj (
    FAcctID TEXT(15) COLLATE NOCASE NOT NULL, FClsID INTEGER NOT NULL DEFAULT 0,
    FObjID TEXT(20) COLLATE NOCASE NOT NULL DEFAULT '*', FCyID TEXT(6) COLLATE NOCASE NOT NULL,
    FExchRate DOUBLE, FBalFor MONEY, FBalBase MONEY, FBalAdj MONEY,
    FPeriod SMALLINT, FGroup TEXT(8) COLLATE NOCASE, FNum SMALLINT, FOldEndRate DOUBLE, FOldNextBegRate DOUBLE,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAcctID, FClsID, FObjID, FCyID)))"}};
    db::RegisterTemplateTables(std::move(c));
}

}  // namespace qb::period
