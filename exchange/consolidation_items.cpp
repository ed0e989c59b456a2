/*
 * Declares consolidation tables of the account set to the schema template and gives the reports
 * module its check of item codes, which looks a code up in MMRptItem, one of those tables.
 */
#include "exchange/consolidation_items.h"

#include "db/schema/template.h"
#include "platform/sql/db.h"
#include "reports/report_items.h"

namespace qb::exchange {

void RegisterConsolidationItems() {
    // Looked up by owner, so calling this again does not register the tables twice; the validator
    // below is set on each call.
    if (!db::HasTemplateContribution(QStringLiteral("exchange"))) {
        db::TemplateContribution c;
        c.owner = QStringLiteral("exchange");
        c.tables = {
            {"MMRptGroup", R"(CREATE TABLE MMRptGroup (
    FRptGroupID INTEGER NOT NULL, FRptGroupName TEXT(80),
    CONSTRAINT PrimaryKey PRIMARY KEY (FRptGroupID)))"},
            {"MMRptItem", R"(CREATE TABLE MMRptItem (
    FItemID TEXT(20) COLLATE NOCASE NOT NULL, FItemName TEXT(80), FGroupID INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FItemID)))"},
            // The template's relations in its order; the columns a template
            // shares with these are copied.
            {"MMRelation", R"(CREATE TABLE MMRelation (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FLExpress TEXT(255), FRExpress TEXT(255)))"},
            // One row: the equity data of the last data export.
            {"MMInvestment", R"(CREATE TABLE MMInvestment (
    FID INTEGER PRIMARY KEY AUTOINCREMENT, FInvstAmt MONEY, FInvstRate DOUBLE,
    FBadDebtsRate DOUBLE, FBondinvstAmt MONEY, FFirstAcctLng SMALLINT))"},
        };
        db::RegisterTemplateTables(std::move(c));
    }
    reports::SetReportItemValidator([](Db& db, const QString& code) { return IsValidReportItemId(db, code); });
}

// A blank code passes before the database is touched. Without the table, or when the query fails,
// any other code is refused. The column's NOCASE collation makes the match ignore the case of
// ASCII letters, so a1 finds A1.
bool IsValidReportItemId(Db& db, const QString& code) {
    if (code.trimmed().isEmpty())
        return true;
    if (!db.tableExists(QStringLiteral("MMRptItem")))
        return false;
    auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM MMRptItem WHERE FItemID = ?"), {code});
    return v && v->toInt() > 0;
}

}  // namespace qb::exchange
