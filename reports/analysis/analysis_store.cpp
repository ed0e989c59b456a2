/*
 * Keeps the custom analysis reports, the saved conditions and the graph choices in the account
 * set's database. The functions take an open Db, bind their values and hand back a Result, so a
 * database error reaches the caller as a value. The writers open a WriteTransaction first, return
 * early on an error and commit last. Reports and their items are stored by report id, while
 * conditions and graph choices go by type id, which follows from a report's place in the list;
 * deleting a report therefore has to move those ids along.
 */
#include "reports/analysis/analysis_store.h"

#include "db/schema/template.h"
#include "platform/chart/chart_data.h"
#include "platform/sql/db.h"

namespace qb::reports::analysis {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Report ids are never reused: a deleted report's id is not given again.
constexpr char kReportDdl[] = R"(CREATE TABLE GLAnaRpt (
    FAnaRptID INTEGER PRIMARY KEY AUTOINCREMENT, FAnaRptName TEXT(20), FDataSrc SMALLINT,
    FBaseItem SMALLINT);
CREATE INDEX GLAnaRpt_SecondaryKey ON GLAnaRpt (FAnaRptName))";
// The key pairs the report with the row number, so rows must be cleared before a report is written
// again with the same numbers.
constexpr char kItemDdl[] = R"(CREATE TABLE GLAnaRptItem (
    FAnaRptID INTEGER NOT NULL, FItemID SMALLINT NOT NULL, FItemName TEXT(80), FFormula MEMO,
    CONSTRAINT PrimaryKey PRIMARY KEY (FAnaRptID, FItemID)))";
// Years and periods are text and may be null, which lets LoadAnalysisConditions() tell a field
// never filled from the number 0.
constexpr char kTableWorkDdl[] = R"(CREATE TABLE TableWork (
    FTypeID INTEGER NOT NULL, FTopicName TEXT(80), FAnalysis SMALLINT, Fyear TEXT(10),
    FPeriod TEXT(10), FYearAUX TEXT(10), FPeriodAUX TEXT(10), FBaseType SMALLINT,
    FPeriodType SMALLINT, FCompare SMALLINT,
    CONSTRAINT PrimaryKey PRIMARY KEY (FTypeID)))";
constexpr char kGraphTypeDdl[] = R"(CREATE TABLE GraphType (
    FGraphType INTEGER NOT NULL, FGraphName TEXT(20), FStyleTypeID INTEGER,
    CONSTRAINT PrimaryKey PRIMARY KEY (FGraphType)))";
constexpr char kGraphStyleDdl[] = R"(CREATE TABLE GraphStyle (
    FStyleTypeID INTEGER NOT NULL, FStyleID INTEGER NOT NULL, FStyleName TEXT(40),
    CONSTRAINT PrimaryKey PRIMARY KEY (FStyleTypeID, FStyleID)))";

// The graph types and the styles the chart view draws for each (style
// groups: 1 pies, 2 bars, 3 lines, 4 areas).
Result<void> SeedGraphStyles(Db& db) {
    // OR IGNORE lets rows already there win: a partly filled set gains the keys it lacks, and no
    // existing name is changed.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    const struct {
        int type;
        const char* name;
        int group;
    } types[] = {{int(ChartType::Pie), "二维饼图", 1},  {int(ChartType::Pie3D), "三维饼图", 1},
                 {int(ChartType::Bar), "二维直方图", 2}, {int(ChartType::Bar3D), "三维直方图", 2},
                 {int(ChartType::Line), "折线图", 3},    {int(ChartType::Area), "面积图", 4}};
    for (const auto& t : types)
        if (auto r = db.exec(u("INSERT OR IGNORE INTO GraphType (FGraphType, FGraphName, FStyleTypeID) VALUES (?, ?, ?)"),
                             {t.type, u(t.name), t.group});
            !r)
            return r.error();
    // The group in front must be one used by the types above, or GraphStylesOf() never reaches the
    // style. Pie and Pie3D share group 1 and so offer the same three styles.
    const struct {
        int group, style;
        const char* name;
    } styles[] = {{1, ChartStyle::PiePlain, "普通饼图"},     {1, ChartStyle::PieExploded, "突出最大块"},
                  {1, ChartStyle::PieRing, "环形图"},        {2, ChartStyle::BarUpright, "垂直直方图"},
                  {2, ChartStyle::BarLying, "水平直方图"},   {3, ChartStyle::LinePlain, "折线"},
                  {3, ChartStyle::LineMarked, "带数据点的折线"}, {4, ChartStyle::AreaPlain, "面积图"}};
    for (const auto& s : styles)
        if (auto r = db.exec(u("INSERT OR IGNORE INTO GraphStyle (FStyleTypeID, FStyleID, FStyleName) VALUES (?, ?, ?)"),
                             {s.group, s.style, u(s.name)});
            !r)
            return r.error();
    return tx.commit();
}

// Reads a text column as a whole number. " 12 " gives 12, since blanks around it are trimmed; a
// null, "" or "3a" gives nullopt, and the caller then leaves its default in place.
std::optional<int> NumberOf(const Value& v) {
    if (v.isMissing())
        return std::nullopt;
    bool ok = false;
    const int n = v.toText().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

void RegisterAnalysisTables() {
    if (db::HasTemplateContribution(QStringLiteral("analysis")))
        return;
    db::TemplateContribution c;
    c.owner = QStringLiteral("analysis");
    c.tables = {{"GLAnaRpt", kReportDdl},
                {"GLAnaRptItem", kItemDdl},
                {"TableWork", kTableWorkDdl},
                {"GraphType", kGraphTypeDdl},
                {"GraphStyle", kGraphStyleDdl}};
    c.seed = SeedGraphStyles;
    db::RegisterTemplateTables(std::move(c));
    // A set whose tables came from the schema repair gets the rows too.
    db::RegisterTemplateRepair(QStringLiteral("analysis"), [](Db& db) -> Result<void> {
        if (!db.tableExists(QStringLiteral("GraphType")) || !db.tableExists(QStringLiteral("GraphStyle")))
            return {};
        auto n = db.scalar(u("SELECT COUNT(*) FROM GraphType"));
        if (!n)
            return n.error();
        // A single row in GraphType counts as seeded, so running the repair again writes nothing.
        if (n->toInt() > 0)
            return {};
        return SeedGraphStyles(db);
    });
}

// ---------------------------------------------------------------------------

Result<std::vector<AnalysisReportEntry>> ListAnalysisReports(Db& db) {
    std::vector<AnalysisReportEntry> out;
    // The order carries meaning: an entry's index plus kFirstCustomTypeId is the type id its
    // conditions and graph choices are stored under. Entry 0 has type id 4, entry 2 has 6. Another
    // order would attach them to the wrong reports.
    auto q = db.prepare(u("SELECT FAnaRptID, FAnaRptName FROM GLAnaRpt ORDER BY FAnaRptID"));
    if (!q)
        return q.error();
    if (auto r = q->forEach([&] { out.push_back({std::int32_t(q->getInt(0)), q->getText(1)}); }); !r)
        return r.error();
    return out;
}

Result<std::optional<std::int32_t>> FindAnalysisReport(Db& db, const QString& name) {
    // The name index is not unique, so two reports may bear one name; the ordering makes the
    // lowest id the answer.
    auto v = db.scalar(u("SELECT FAnaRptID FROM GLAnaRpt WHERE FAnaRptName = ? ORDER BY FAnaRptID"), {name});
    if (!v)
        return v.error();
    if (v->isMissing())
        return std::optional<std::int32_t>();
    return std::optional<std::int32_t>(std::int32_t(v->toInt()));
}

// Reads the report's own row, then its items in FItemID order. Only caption and formula are stored
// per item; the other item fields come back at their defaults.
Result<AnalysisReport> LoadAnalysisReport(Db& db, std::int32_t id) {
    AnalysisReport report;
    {
        auto q = db.prepare(u("SELECT FAnaRptID, FAnaRptName, FDataSrc, FBaseItem FROM GLAnaRpt WHERE FAnaRptID = ?"));
        if (!q)
            return q.error();
        q->bind(1, id);
        auto row = q->next();
        if (!row)
            return row.error();
        if (!*row)
            return Error{Error::DataError, u("报表不存在。")};
        report.id = std::int32_t(q->getInt(0));
        report.name = q->getText(1);
        // A stored source outside the enum is pulled to the nearest end: 7 becomes SourceActual
        // (3), -1 becomes SourceBalance (0).
        report.dataSource = std::clamp(int(q->getInt(2)), int(SourceBalance), int(SourceActual));
        report.baseItem = int(q->getInt(3));
    }
    auto q = db.prepare(u("SELECT FItemName, FFormula FROM GLAnaRptItem WHERE FAnaRptID = ? ORDER BY FItemID"));
    if (!q)
        return q.error();
    q->bind(1, id);
    if (auto r = q->forEach([&] {
            AnalysisItem item;
            item.ItemName = q->getText(0);
            item.Formula = q->getText(1);
            report.items.push_back(item);
        });
        !r)
        return r.error();
    // This has to wait until the items are read, as it needs their count. With 5 rows a base of 5
    // stays, while 6 or -1 becomes 0, no base.
    if (report.baseItem > report.itemCount() || report.baseItem < 0)
        report.baseItem = 0;
    return report;
}

// Works on a local copy of the id and sets report.id only after the commit, so after a failed save
// the caller still holds a report that can be saved again.
Result<void> WriteAnalysisReport(Db& db, AnalysisReport& report, const QByteArray& userKey) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    std::int32_t id = report.id;
    // An id whose report has since been deleted falls back to 0 and takes the insert path, so the
    // report gets a fresh id, not its old one.
    if (id > 0) {
        auto exists = db.scalar(u("SELECT FAnaRptID FROM GLAnaRpt WHERE FAnaRptID = ?"), {id});
        if (!exists)
            return exists.error();
        if (exists->isMissing())
            id = 0;
    }
    // Only the creator of a new report gets rights with it; saving a stored
    // one leaves its rights as they are.
    const bool created = id <= 0;
    if (id > 0) {
        // The old items go first: the new list may be shorter, and the inserts below reuse the
        // same FItemID values.
        if (auto r = db.exec(u("DELETE FROM GLAnaRptItem WHERE FAnaRptID = ?"), {id}); !r)
            return r.error();
        if (auto r = db.exec(u("UPDATE GLAnaRpt SET FAnaRptName = ?, FDataSrc = ?, FBaseItem = ? WHERE FAnaRptID = ?"),
                             {report.name, report.dataSource, report.baseItem, id});
            !r)
            return r.error();
    } else {
        if (auto r = db.exec(u("INSERT INTO GLAnaRpt (FAnaRptName, FDataSrc, FBaseItem) VALUES (?, ?, ?)"),
                             {report.name, report.dataSource, report.baseItem});
            !r)
            return r.error();
        // This must be read before the items are inserted, since those inserts change the
        // connection's last row id.
        id = std::int32_t(db.lastInsertId());
    }
    auto insert = db.prepare(u("INSERT INTO GLAnaRptItem (FAnaRptID, FItemID, FItemName, FFormula) VALUES (?, ?, ?, ?)"));
    if (!insert)
        return insert.error();
    for (int i = 0; i < report.itemCount(); ++i) {
        const AnalysisItem& item = report.items[std::size_t(i)];
        // The one prepared statement must be reset before it takes new bindings. FItemID is i + 1,
        // which matches the 1-based numbering of baseItem.
        insert->reset();
        insert->bind(1, id).bind(2, i + 1).bind(3, item.ItemName).bind(4, item.Formula);
        if (auto r = insert->exec(); !r)
            return r.error();
    }
    // An empty key skips the grant. The delete clears a leftover row for this user and id, so the
    // creator ends up with one rights row.
    if (created && !userKey.isEmpty()) {
        if (auto r = db.exec(u("DELETE FROM GLAnaRptRight WHERE FBinUser = ? AND FRptID = ?"), {userKey, id}); !r)
            return r.error();
        if (auto r = db.exec(u("INSERT INTO GLAnaRptRight (FBinUser, FRptID, FUser, FRight) VALUES (?, ?, '', 15)"),
                             {userKey, id});
            !r)
            return r.error();
    }
    if (auto r = tx.commit(); !r)
        return r;
    report.id = id;
    return {};
}

// `position` must be the place `id` had in the list before the delete. Nothing here compares the
// two: the report and its rights go by id, its conditions and graph choices by position.
Result<void> DeleteAnalysisReport(Db& db, std::int32_t id, int position) {
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    const int typeId = position + kFirstCustomTypeId;
    // The order counts: the deleted report's type id must be free before later ones move down, as
    // the next report takes over that number. For position 1 the type id is 5: rows with 5 are
    // deleted, then 6 becomes 5 and 7 becomes 6. Type ids 1 and 2 lie below the range and stay.
    const std::pair<const char*, Params> statements[] = {
        {"DELETE FROM GLAnaRpt WHERE FAnaRptID = ?", {id}},
        {"DELETE FROM GLAnaRptItem WHERE FAnaRptID = ?", {id}},
        {"DELETE FROM GLAnaRptRight WHERE FRptID = ?", {id}},
        {"DELETE FROM TableWork WHERE FTypeID = ?", {typeId}},
        {"UPDATE TableWork SET FTypeID = FTypeID - 1 WHERE FTypeID > ?", {typeId}},
        {"DELETE FROM GraphWork WHERE FTypeID = ?", {typeId}},
        {"UPDATE GraphWork SET FTypeID = FTypeID - 1 WHERE FTypeID > ?", {typeId}},
    };
    for (const auto& [sql, params] : statements)
        if (auto r = db.exec(u(sql), params); !r)
            return r.error();
    return tx.commit();
}

// ---------------------------------------------------------------------------

QString DefaultAnalysisTitle() {
    return QStringLiteral("财务分析报表");
}

// Starts from `defaults` and overwrites what the saved method uses. The same columns carry
// different fields per method: the AUX pair is the base period of a comparison but the end of a
// trend. SaveAnalysisConditions() holds the reverse mapping, so the two must change together.
Result<std::optional<SavedConditions>> LoadAnalysisConditions(Db& db, int typeId, const AnalysisConditions& defaults) {
    auto q = db.prepare(u("SELECT FTopicName, FAnalysis, Fyear, FPeriod, FYearAUX, FPeriodAUX, FBaseType, "
                          "FPeriodType, FCompare FROM TableWork WHERE FTypeID = ?"));
    if (!q)
        return q.error();
    q->bind(1, typeId);
    auto row = q->next();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<SavedConditions>();
    SavedConditions s;
    s.conditions = defaults;
    AnalysisConditions& c = s.conditions;
    s.title = q->getText(0);
    const int analysis = int(q->getInt(1));
    const auto year = NumberOf(q->value(2));
    const auto period = NumberOf(q->value(3));
    const auto yearAux = NumberOf(q->value(4));
    const auto periodAux = NumberOf(q->value(5));
    const int baseType = int(q->getInt(6));
    const int periodType = int(q->getInt(7));
    c.crossYear = q->getInt(8) != 0;
    auto set = [](int& field, const std::optional<int>& v) {
        if (v)
            field = *v;
    };
    switch (analysis) {
    case 1:
        c.method = MethodStructure;
        set(c.structYear, year);
        set(c.structPeriod, period);
        break;
    case 2:
        c.method = MethodComparison;
        set(c.year, year);
        set(c.period, period);
        // The AUX pair is read for a chosen base alone. For the other two bases saving leaves it
        // untouched, so it may still hold an earlier choice, such as the end of a trend.
        if (baseType == 1 || baseType == 2) {
            c.compareBase = baseType == 1 ? CompareYearStart : CompareBudget;
        } else {
            c.compareBase = CompareChosen;
            set(c.baseYear, yearAux);
            set(c.basePeriod, periodAux);
        }
        break;
    case 3:
        // One stored span fills both the plain and the cross-year fields. A row with Fyear 2021,
        // FYearAUX 2024 and FPeriod 3 gives 2021 for startYear and startYear2, 2024 for endYear
        // and endYear2, and 3 for startPeriod and period2.
        c.method = MethodTrend;
        set(c.startYear, year);
        set(c.startPeriod, period);
        set(c.endYear, yearAux);
        set(c.endPeriod, periodAux);
        set(c.period2, period);
        set(c.startYear2, year);
        set(c.endYear2, yearAux);
        c.trendKind = baseType == 1 ? TrendAbsolute : baseType == 2 ? TrendFixedBase : TrendChain;
        break;
    default:
        // An unknown method code keeps the defaults, so the crossYear already taken from the row
        // is put back; only the title comes from the row.
        c.crossYear = defaults.crossYear;
        return std::optional<SavedConditions>(s);
    }
    c.periodKind = periodType == 1 ? KindOfPeriod : periodType == 2 ? KindOfQuarter : KindOfYear;
    return std::optional<SavedConditions>(s);
}

Result<void> SaveAnalysisConditions(Db& db, int typeId, const SavedConditions& saved) {
    const AnalysisConditions& c = saved.conditions;
    const QString title = saved.title.isEmpty() ? DefaultAnalysisTitle() : saved.title;
    auto text = [](int n) { return QString::number(n); };
    // A value still missing after the switch means the method has nothing for that column; a
    // missing yearAux keeps the AUX pair out of the UPDATE.
    Value year, period, yearAux, periodAux;
    int analysis = 1, baseType = 0, compare = 0;
    switch (c.method) {
    case MethodComparison:
        analysis = 2;
        year = text(c.year);
        period = text(c.period);
        baseType = c.compareBase == CompareYearStart ? 1 : c.compareBase == CompareBudget ? 2 : 3;
        if (baseType == 3) {
            yearAux = text(c.baseYear);
            periodAux = text(c.basePeriod);
        }
        break;
    case MethodTrend:
        analysis = 3;
        compare = c.crossYear ? 1 : 0;
        // Both trend forms share these columns, and FCompare records which one was used.
        // FPeriodAUX takes endPeriod either way.
        year = text(c.crossYear ? c.startYear2 : c.startYear);
        period = text(c.crossYear ? c.period2 : c.startPeriod);
        yearAux = text(c.crossYear ? c.endYear2 : c.endYear);
        periodAux = text(c.endPeriod);
        baseType = c.trendKind == TrendAbsolute ? 1 : c.trendKind == TrendFixedBase ? 2 : 3;
        break;
    default:
        year = text(c.structYear);
        period = text(c.structPeriod);
        break;
    }
    const int periodType = c.periodKind == KindOfQuarter ? 2 : c.periodKind == KindOfYear ? 3 : 1;
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    // Fields the method does not use keep what an earlier choice stored.
    auto exists = db.scalar(u("SELECT FTypeID FROM TableWork WHERE FTypeID = ?"), {typeId});
    if (!exists)
        return exists.error();
    if (exists->isMissing()) {
        if (auto r = db.exec(u("INSERT INTO TableWork (FTypeID) VALUES (?)"), {typeId}); !r)
            return r.error();
    }
    // The statement grows with the method, and params must grow in the same order, with the type
    // id last for the WHERE. A structure analysis leaves out FBaseType and the AUX pair; a
    // comparison with the year start adds FBaseType 1 only; a trend adds all three.
    QString sql = u("UPDATE TableWork SET FTopicName = ?, FAnalysis = ?, Fyear = ?, FPeriod = ?, FCompare = ?, "
                    "FPeriodType = ?");
    Params params{title, analysis, year, period, compare, periodType};
    if (analysis != 1) {
        sql += u(", FBaseType = ?");
        params.push_back(baseType);
    }
    if (!yearAux.isMissing()) {
        sql += u(", FYearAUX = ?, FPeriodAUX = ?");
        params.push_back(yearAux);
        params.push_back(periodAux);
    }
    sql += u(" WHERE FTypeID = ?");
    params.push_back(typeId);
    if (auto r = db.exec(sql, params); !r)
        return r.error();
    return tx.commit();
}

// ---------------------------------------------------------------------------

Result<std::optional<GraphChoice>> LoadGraphChoice(Db& db, int typeId, const QString& key, int method) {
    // Where GraphWork has no FGraphType column, a NULL in its place keeps the column positions, so
    // the code below reads both forms alike and falls back to the default choice.
    const bool typed = db.columnExists(u("GraphWork"), u("FGraphType"));
    auto q = db.prepare(typed ? u("SELECT FGraphType, FShowMode FROM GraphWork WHERE FTypeID = ? AND FAcctName = ? "
                                  "AND FAnalysisID = ?")
                              : u("SELECT NULL, FShowMode FROM GraphWork WHERE FTypeID = ? AND FAcctName = ? "
                                  "AND FAnalysisID = ?"));
    if (!q)
        return q.error();
    q->bind(1, typeId).bind(2, key).bind(3, method);
    auto row = q->next();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<GraphChoice>();
    GraphChoice choice;
    // A style number has meaning only within its type's group, so half a pair is not used.
    if (!q->isNull(0) && !q->isNull(1)) {
        choice.type = int(q->getInt(0));
        choice.style = int(q->getInt(1));
    }
    return std::optional<GraphChoice>(choice);
}

Result<void> SaveGraphChoice(Db& db, int typeId, const QString& key, int method, int type, std::optional<int> style) {
    // The insert only makes sure a row is there; the updates write to it. This leans on a unique
    // key over the three columns: without one, OR IGNORE would add another row on each save.
    WriteTransaction tx(db);
    if (!tx.active())
        return tx.beginError();
    if (auto r = db.exec(u("INSERT OR IGNORE INTO GraphWork (FAnalysisID, FTypeID, FAcctName) VALUES (?, ?, ?)"),
                         {method, typeId, key});
        !r)
        return r.error();
    if (auto r = db.exec(u("UPDATE GraphWork SET FGraphType = ? WHERE FAnalysisID = ? AND FTypeID = ? AND FAcctName = ?"),
                         {type, method, typeId, key});
        !r)
        return r.error();
    if (style) {
        if (auto r = db.exec(u("UPDATE GraphWork SET FShowMode = ? WHERE FAnalysisID = ? AND FTypeID = ? AND FAcctName = ?"),
                             {*style, method, typeId, key});
            !r)
            return r.error();
    }
    return tx.commit();
}

Result<std::vector<GraphStyleEntry>> GraphStylesOf(Db& db, int graphType) {
    std::vector<GraphStyleEntry> out;
    // The join goes from the type to its group and on to the group's styles: Bar3D leads to group
    // 2 and so gets the upright and lying styles, the same as Bar.
    auto q = db.prepare(u("SELECT s.FStyleID, s.FStyleName FROM GraphType t JOIN GraphStyle s ON s.FStyleTypeID = "
                          "t.FStyleTypeID WHERE t.FGraphType = ? ORDER BY s.FStyleID"));
    if (!q)
        return q.error();
    q->bind(1, graphType);
    if (auto r = q->forEach([&] { out.push_back({int(q->getInt(0)), q->getText(1)}); }); !r)
        return r.error();
    return out;
}

}  // namespace qb::reports::analysis
