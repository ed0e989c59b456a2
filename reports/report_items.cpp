/*
 * Reads the received report items and puts item codes into the names of report cells. The tables
 * may be absent, so each reader tests for its table first and answers with an empty list, no
 * value, false or 0, the same as when a statement fails. The check of an item code is a function
 * installed at run time and shared by the whole process. Renaming takes a cell name apart,
 * replaces the chosen parts and formats it again, so the unchosen parts carry over.
 */
#include "reports/report_items.h"

#include "platform/spreadsheet/sheet.h"
#include "platform/sql/db.h"

namespace qb::reports {

namespace {

// A local static is built on first use, so the check can be installed from any start-up code. It
// stays empty until SetReportItemValidator runs.
ReportItemValidator& validator() {
    static ReportItemValidator v;
    return v;
}

// The statement has to yield code, name and group in this order, because the columns are read by
// position.
std::vector<ReportItem> readItems(Db& db, const QString& sql, const Params& params) {
    std::vector<ReportItem> out;
    if (!db.tableExists(QStringLiteral("MMRptItem")))
        return out;
    auto q = db.prepare(sql);
    if (!q)
        return out;
    // Statement parameters count from 1 and the vector from 0.
    for (int i = 0; i < int(params.size()); ++i)
        q->bind(i + 1, params[std::size_t(i)]);
    (void)q->forEach([&] { out.push_back({q->getText(0), q->getText(1), std::int32_t(q->getInt(2))}); });
    return out;
}

}  // namespace

bool HasReportItemGroups(Db& db) {
    if (!db.tableExists(QStringLiteral("MMRptGroup")))
        return false;
    auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM MMRptGroup"));
    return v && v->toInt() > 0;
}

std::vector<ReportItemGroup> ReportItemGroups(Db& db) {
    std::vector<ReportItemGroup> out;
    if (!db.tableExists(QStringLiteral("MMRptGroup")))
        return out;
    auto q = db.prepare(QStringLiteral("SELECT FRptGroupID, FRptGroupName FROM MMRptGroup ORDER BY FRptGroupID"));
    if (!q)
        return out;
    (void)q->forEach([&] { out.push_back({std::int32_t(q->getInt(0)), q->getText(1)}); });
    return out;
}

std::vector<ReportItem> ReportItemsOfGroup(Db& db, std::int32_t group) {
    return readItems(db,
                     QStringLiteral("SELECT FItemID, FItemName, FGroupID FROM MMRptItem WHERE FGroupID = ? "
                                    "ORDER BY FItemID, FItemName"),
                     {group});
}

std::vector<ReportItem> AllReportItems(Db& db) {
    return readItems(db, QStringLiteral("SELECT FItemID, FItemName, FGroupID FROM MMRptItem ORDER BY FItemID"), {});
}

std::optional<QString> ReportItemName(Db& db, const QString& code) {
    if (!db.tableExists(QStringLiteral("MMRptItem")))
        return std::nullopt;
    auto q = db.prepare(QStringLiteral("SELECT FItemName FROM MMRptItem WHERE FItemID = ?"));
    if (!q)
        return std::nullopt;
    q->bind(1, code);
    // A failed read and a missing row both end here, so the caller sees no name in either case.
    if (!q->next().valueOr(false))
        return std::nullopt;
    return q->getText(0);
}

int ConsolidationPeriodsPerYear(Db& db) {
    if (!db.tableExists(QStringLiteral("MMVersion")))
        return 0;
    auto v = db.scalar(QStringLiteral("SELECT FCsPeriodsPerYear FROM MMVersion ORDER BY FID LIMIT 1"));
    return v ? int(v->toInt()) : 0;
}

void SetReportItemValidator(ReportItemValidator v) {
    validator() = std::move(v);
}

bool IsValidReportItemId(Db& db, const QString& code) {
    if (code.trimmed().isEmpty())
        return true;
    // The first test matters: calling an empty std::function would throw. The blank code was
    // accepted above, before the check is needed.
    return validator() && validator()(db, code);
}

QString FormatCellName(const QString& code, int year, int period, bool accumulated) {
    if (code.trimmed().isEmpty())
        return QString();
    QString name = code + u'(' + QString::number(year) + u',' + QString::number(period) + u')';
    if (accumulated)
        name += QStringLiteral(".L");
    return name;
}

void ApplyCellNameChange(spreadsheet::Sheet& sheet, int row1, int col1, int row2, int col2,
                         const CellNameChange& change) {
    // The corners have to come in ascending order; with row1 > row2 or col1 > col2 the loops do
    // nothing.
    const bool single = row1 == row2 && col1 == col2;
    for (int r = row1; r <= row2; ++r) {
        for (int c = col1; c <= col2; ++c) {
            if (!sheet.validCell(r, c))
                continue;
            const CellNameParts parts = ParseCellName(sheet.cellName(r, c));
            // A single cell given a blank item code loses its whole name, because FormatCellName
            // returns nothing without a code.
            const QString code = change.setItem && single ? change.itemCode.trimmed() : parts.itemCode;
            const int year = change.setYear ? change.year : parts.year;
            const int period = change.setPeriod ? change.period : parts.period;
            const bool accumulated = change.setAccumulated ? change.accumulated : parts.accumulated;
            // With only the year set to -1, "101(0,3)" becomes "101(-1,3)". A cell without a code
            // stays unnamed whatever year or period is chosen.
            sheet.setCellName(r, c, FormatCellName(code, year, period, accumulated));
        }
    }
}

}  // namespace qb::reports
