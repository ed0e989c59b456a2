/*
 * Reads a template database into memory and copies it over the account set's own tables, and
 * converts between ledger and consolidation periods. ReadCsTemplate gathers the whole file into a
 * CsTemplate before ReceiveCsTemplate opens its write transaction, so an unreadable file is
 * refused with the set untouched. Inside the transaction the old rows go first, then the new lists
 * are written, and after that the set's own references are checked and cleared. The cycle length
 * stored last, in MMVersion, is what StoredPeriodsPerYear later hands to the period arithmetic.
 */
#include "exchange/consolidation/cs_template.h"

#include "basedata/item_maintenance.h"
#include "db/glpref.h"
#include "exchange/consolidation/cs_rows.h"
#include "exchange/consolidation_items.h"
#include "platform/sql/db.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qb::exchange {

// A file that cannot be opened gives false just like one lacking a table, so callers have a single
// refusal to show. The connection is local and ends with the call; ReadCsTemplate opens the file
// again for itself.
bool IsConsolidationTemplate(const QString& path) {
    Db::Options options;
    options.mode = Db::Mode::ReadOnly;
    auto db = Db::open(path, options);
    if (!db.ok())
        return false;
    for (const char* table : {"MMRelation", "MMRptGroup", "MMRptItem", "MMCompany", "MMRptSampleCells",
                              "MMRptSampleCols", "MMRptSampleRows", "MMRptSampleText"})
        if (!(*db)->tableExists(QString::fromLatin1(table)))
            return false;
    return true;
}

int ConsolidationPeriod(int ledgerPeriod, int periodsPerYear) {
    if (periodsPerYear <= 0)
        return ledgerPeriod;
    // Adding 11 before the whole-number division rounds up. With 4 periods a year, ledger period 3
    // gives (12 + 11) / 12 = 1 and period 4 gives (16 + 11) / 12 = 2.
    return (ledgerPeriod * periodsPerYear + 11) / 12;
}

int FirstLedgerPeriod(int csPeriod, int periodsPerYear) {
    if (periodsPerYear <= 0)
        return csPeriod;
    // The division is done in double so that lround sees the fraction. With 4 periods a year,
    // consolidation period 2 gives (24 - 12) / 4 + 1 = 4, the ledger period at which
    // ConsolidationPeriod steps from 1 to 2.
    return int(std::lround(double(csPeriod * 12 - 12) / periodsPerYear)) + 1;
}

QString ConsolidationPeriodCaption(int year, int period) {
    return QStringLiteral("当前合并报表期间：") + QString::number(year) + QStringLiteral("年第") +
           QString::number(period) + QStringLiteral("期");
}

// A missing table, a failed query and an absent row all return 0, which the period functions take
// as no cycle. hasRow tells whether a non-empty value was read, which the 0 alone does not show;
// it is set to false first so that the early return leaves it defined.
int StoredPeriodsPerYear(Db& db, bool* hasRow) {
    if (hasRow)
        *hasRow = false;
    if (!db.tableExists(QStringLiteral("MMVersion")))
        return 0;
    auto v = db.scalar(QStringLiteral("SELECT FCsPeriodsPerYear FROM MMVersion ORDER BY FID LIMIT 1"));
    if (hasRow)
        *hasRow = v.ok() && !v->isEmpty();
    return v.ok() ? int(v->toInt()) : 0;
}

QString CsTemplate::motherId() const {
    for (const Company& c : companies)
        if (c.mother)
            return c.id;
    return {};
}

namespace {
// The place of a column name in the list, letter case ignored; -1 when absent.
int columnAt(const QStringList& columns, const QString& name) {
    // The result is signed because -1 means absent; callers test it before converting it to an
    // index.
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
}  // namespace

// The two sides are found by column name, since the relations are held with whatever columns the
// template has. A side whose column is absent is left blank and the line is still produced, so
// there is one line per relation in table order.
QStringList CsTemplate::relationLines() const {
    const int left = columnAt(relationColumns, QStringLiteral("FLExpress"));
    const int right = columnAt(relationColumns, QStringLiteral("FRExpress"));
    QStringList lines;
    for (const auto& row : relations)
        lines << (left >= 0 ? row[size_t(left)].toText() : QString()) + QStringLiteral(" = ") +
                     (right >= 0 ? row[size_t(right)].toText() : QString());
    return lines;
}

// Each query fills its list through a callback, and the first failure returns its error, dropping
// what was read so far.
Result<CsTemplate> ReadCsTemplate(const QString& path) {
    if (!IsConsolidationTemplate(path))
        return Error::data(QString::fromUtf8(kBadTemplateText));
    Db::Options options;
    options.mode = Db::Mode::ReadOnly;
    auto opened = Db::open(path, options);
    if (!opened)
        return opened.error();
    Db& t = **opened;
    CsTemplate tpl;
    if (auto r = EachCsRow(t, QStringLiteral("SELECT FCompanyID, FCompanyName, FMother FROM MMCompany ORDER BY FCompanyID"),
                         [&](Query& q) {
                             // FMother is read as a number, and a value other than 0 marks the
                             // parent. Several companies may be marked; motherId() takes the first
                             // in code order.
                             tpl.companies.push_back({q.getText(0), q.getText(1), q.getDouble(2) != 0});
                         });
        !r)
        return r.error();
    if (auto r = EachCsRow(t, QStringLiteral("SELECT FRptGroupID, FRptGroupName FROM MMRptGroup ORDER BY FRptGroupID"),
                         [&](Query& q) { tpl.reports.push_back({q.getInt(0), q.getText(1)}); });
        !r)
        return r.error();
    if (auto r = EachCsRow(t, QStringLiteral("SELECT FItemID, FItemName, FRptGroupID FROM MMRptItem ORDER BY FItemID"),
                         [&](Query& q) { tpl.items.push_back({q.getText(0), q.getText(1), q.getInt(2)}); });
        !r)
        return r.error();
    // Column names are kept beside the rows because the rows are read with SELECT *: position i in
    // a row belongs to relationColumns[i]. Both relationLines and the copy in ReceiveCsTemplate
    // rely on that match.
    for (const ColumnInfo& c : t.columns(QStringLiteral("MMRelation")))
        tpl.relationColumns << c.name;
    if (auto r = EachCsRow(t, QStringLiteral("SELECT * FROM MMRelation"),
                         [&](Query& q) {
                             std::vector<Value> row;
                             for (int i = 0; i < q.columnCount(); ++i) row.push_back(q.value(i));
                             tpl.relations.push_back(std::move(row));
                         });
        !r)
        return r.error();
    return tpl;
}

// The template is read and the company code checked before the transaction begins. From then on
// each failure returns before the commit at the end, so the deletions and the new rows take effect
// together or not at all.
Result<void> ReceiveCsTemplate(Db& db, const QString& path, const QString& companyId, int periodsPerYear) {
    auto read = ReadCsTemplate(path);
    if (!read)
        return read.error();
    const CsTemplate& tpl = *read;
    // The set's own company code names a company of the template received:
    // the data export reports under it.
    const bool listed = std::any_of(tpl.companies.begin(), tpl.companies.end(), [&](const CsTemplate::Company& c) {
        return c.id.compare(companyId.trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (!listed)
        return Error::data(QStringLiteral("本单位内部单位代码“%1”不在模板的内部单位清单中。").arg(companyId.trimmed()));

    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // MMInvestment is emptied here and gets no new rows below. MMVersion is refilled only when the
    // template names a parent.
    for (const char* table : {"MMCompany", "MMInvestment", "MMRelation", "MMRptGroup", "MMRptItem", "MMVersion"})
        if (auto r = CsDone(db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)))); !r)
            return r;

    for (const auto& c : tpl.companies)
        if (auto r = CsDone(db.exec(QStringLiteral("INSERT INTO MMCompany (FCompanyID, FCompanyName) VALUES (?, ?)"),
                                {c.id, c.name}));
            !r)
            return r;

    // The relation columns both tables have, the template's values in them.
    QStringList names;
    std::vector<size_t> from;
    // The loop goes over the set's columns, so a template column the set lacks is dropped and a
    // set column the template lacks keeps its default. FID is skipped so that the template's row
    // numbers are not carried over.
    for (const ColumnInfo& c : db.columns(QStringLiteral("MMRelation"))) {
        const int at = columnAt(tpl.relationColumns, c.name);
        if (at >= 0 && c.name.compare(QLatin1String("FID"), Qt::CaseInsensitive) != 0) {
            names << Db::quoteName(c.name);
            from.push_back(size_t(at));
        }
    }
    // names and from grow together: the n-th placeholder takes the row value at from[n]. With no
    // shared column there is no valid INSERT to build, so the relations are passed over.
    if (!names.isEmpty()) {
        const QString sql = QStringLiteral("INSERT INTO MMRelation (%1) VALUES (%2)")
                                .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u','));
        for (const auto& row : tpl.relations) {
            Params values;
            for (size_t i : from) values.push_back(row[i]);
            if (auto r = CsDone(db.exec(sql, values)); !r)
                return r;
        }
    }

    for (const auto& g : tpl.reports)
        if (auto r = CsDone(db.exec(QStringLiteral("INSERT INTO MMRptGroup (FRptGroupID, FRptGroupName) VALUES (?, ?)"),
                                {g.id, g.name}));
            !r)
            return r;
    for (const auto& i : tpl.items)
        if (auto r = CsDone(db.exec(QStringLiteral("INSERT INTO MMRptItem (FItemID, FItemName, FGroupID) VALUES (?, ?, ?)"),
                                {i.id, i.name, i.reportId}));
            !r)
            return r;

    // Report cell names and internal company codes the new template lacks.
    std::vector<std::array<Value, 3>> cells;
    if (auto r = EachCsRow(db, QStringLiteral("SELECT FRptID, FRow, FCol, FCellName FROM GLRptCells "
                                            "WHERE length(FCellName) > 0"),
                         [&](Query& q) {
                             if (!IsValidReportItemId(db, q.getText(3)))
                                 cells.push_back({q.value(0), q.value(1), q.value(2)});
                         });
        !r)
        return r;
    for (const auto& c : cells)
        if (auto r = CsDone(db.exec(QStringLiteral("UPDATE GLRptCells SET FCellName = '' "
                                               "WHERE FRptID = ? AND FRow = ? AND FCol = ?"),
                                {c[0], c[1], c[2]}));
            !r)
            return r;
    // Same two passes as for the report cells: find the objects whose company code is no longer
    // valid, then blank the code by class and object id.
    std::vector<std::pair<Value, Value>> items;
    if (auto r = EachCsRow(db, QStringLiteral("SELECT FClsID, FObjID, FCompanyID FROM GLObj WHERE length(FCompanyID) > 0"),
                         [&](Query& q) {
                             if (!basedata::IsValidCompanyId(db, q.value(2)))
                                 items.emplace_back(q.value(0), q.value(1));
                         });
        !r)
        return r;
    for (const auto& [cls, obj] : items)
        if (auto r = CsDone(db.exec(QStringLiteral("UPDATE GLObj SET FCompanyID = '' WHERE FClsID = ? AND FObjID = ?"),
                                {cls, obj}));
            !r)
            return r;

    // SetPref has reported a refused write itself.
    if (!db::SetPref(50, companyId))
        return Error{Error::DataError, QStringLiteral("设置系统参数时发生错误")};
    // Without a parent MMVersion stays empty, StoredPeriodsPerYear then returns 0, and ledger
    // periods are used as consolidation periods unchanged.
    if (const QString mother = tpl.motherId(); !mother.isEmpty())
        if (auto r = CsDone(db.exec(QStringLiteral("INSERT INTO MMVersion (FMotherID, FCsPeriodsPerYear) VALUES (?, ?)"),
                                {mother, periodsPerYear}));
            !r)
            return r;
    return tx.commit();
}

}  // namespace qb::exchange
