/*
 * Lists fixed assets from the balance, card and department tables and turns them into text rows
 * whose cells are separated by bars. AssetList::build comes first: it picks the balances, adds the
 * grid's conditions as bound values, reads the rows into memory, cuts them into pages and loads
 * the names and department splits. The header, row, total and caption methods then work from that
 * stored state, so they describe the last build. The database pointer is kept as well, because
 * captions and currency amounts are queried when asked for; the Db must outlive the use of the
 * list.
 */
#include "assets/reports/asset_list.h"

#include "assets/reports/fa_report_defs.h"
#include "platform/sql/db.h"
#include "platform/sql/read_columns.h"
#include "platform/text/vb_format.h"

#include <optional>
#include <set>

namespace qb::assets {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The fields the condition grid offers, as the list query names them.
const std::pair<const char*, const char*> kConditionFields[] = {
    {"FABal.FAssetID", "FABal.FAssetID"},       {"FACard.FAssetName", "FACard.FAssetName"},
    {"FACard.FModel", "FACard.FModel"},         {"FABal.FGroupID", "FABal.FGroupID"},
    {"FABalDept.FDeptObjID", "FABalDept.FDeptID"}, {"FABalDept.FDeptID", "FABalDept.FDeptID"},
    {"FABal.FStatus", "FABal.FStatus"},         {"FACard.FLocation", "FACard.FLocation"},
    {"FACard.FProduceFactory", "FACard.FProduceFactory"}, {"FACard.FProduceDate", "FACard.FProduceDate"},
    {"FACard.FServiceDate", "FACard.FServiceDate"}, {"FACard.FAlterID", "FACard.FAlterID"},
    {"FABal.FDeprMethod", "FABal.FDeprMethod"}, {"FABal.FLife", "FABal.FLife"},
    {"FABal.FOrgVal", "FABal.FOrgVal"},         {"FABal.FAccumDepr", "FABal.FAccumDepr"},
    {"FABal.FSalvage", "FABal.FSalvage"},       {"FABal.FOrgValA", "FABal.FOrgValA"},
    {"FABal.FLifeA", "FABal.FLifeA"},
};

// Looks the name up without regard to case and returns the table's own spelling, so
// "fabal.forgval" gives "FABal.FOrgVal". Only text from the table reaches the SQL, not the name
// the caller passed. FDeptObjID is an accepted alias that leads to the FDeptID column.
std::optional<QString> conditionField(const QString& name) {
    for (const auto& [given, column] : kConditionFields)
        if (name.compare(QLatin1String(given), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(column);
    return std::nullopt;
}

// The comparison is case-sensitive, which works because conditionField has already put the column
// into the table's spelling. A new amount column must be added here too, or its values are bound
// as plain doubles instead of raw Money.
bool isMoneyField(const QString& column) {
    for (const char* m : {"FABal.FOrgVal", "FABal.FAccumDepr", "FABal.FSalvage", "FABal.FOrgValA"})
        if (column == QLatin1String(m))
            return true;
    return false;
}

// An invalid date, such as a default QDate, becomes an empty cell.
QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3, and 60 prints without a
// decimal point.
QString numberText(double v) {
    return QString::number(v, 'g', 15);
}

}  // namespace

// Group 12 becomes "0000000012". pageCaption turns the key back into the number with toInt, so the
// key has to stay purely decimal.
QString CategoryPageKey(int groupId) {
    return QStringLiteral("%1").arg(groupId, 10, 10, QLatin1Char('0'));
}

// Appends one comparison per condition and pushes one value for each question mark it writes, in
// the same order; the caller's own values must already be in params. The outer parentheses keep an
// OR inside the grid's conditions from bypassing the period filter that stands before them.
QString AssetList::conditionClause(const ReportConditions& conditions, std::vector<Value>& params) {
    if (conditions.empty())
        return QString();
    QString clause = QStringLiteral(" AND (1=1 AND ");
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const ReportCondition& c = conditions[i];
        const auto column = conditionField(c.field);
        QString op = c.op.trimmed();
        // The operator may come as a numeric code or as the symbol itself. An empty one means
        // equality, and any other text passes on unchanged to the symbol check.
        if (op == QLatin1String("1"))
            op = QStringLiteral("=");
        else if (op == QLatin1String("2"))
            op = QStringLiteral("<>");
        else if (op == QLatin1String("9"))
            op = QStringLiteral("LIKE");
        else if (op == QLatin1String("10"))
            op = QStringLiteral("NOT LIKE");
        else if (op.isEmpty())
            op = QStringLiteral("=");
        // The operator is pasted into the SQL text, so it must be exactly one of these. The match
        // is case-sensitive: "like" in lower case is refused.
        static const QStringList symbols = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                            QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
                                            QStringLiteral("LIKE"), QStringLiteral("NOT LIKE")};
        // This branch writes no question mark and so pushes no value, which keeps text and
        // parameters in step. Joined by Or, the neighbouring conditions can still match.
        if (!column || !symbols.contains(op)) {
            // An unknown field or operator matches nothing.
            clause += QStringLiteral("0=1 ");
        } else if (c.type == 8 || c.type == 22) {
            clause += *column + QLatin1Char(' ') + op + QStringLiteral(" ? ");
            // Two spellings are tried, such as 2024-03-05 and then 2024/3/5. Text that fits
            // neither is bound as it was given.
            QDate d = QDate::fromString(c.value.trimmed(), QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                d = QDate::fromString(c.value.trimmed(), QStringLiteral("yyyy/M/d"));
            params.push_back(d.isValid() ? Value(d) : Value(c.value));
        } else if (c.type == 10 || c.type == 18) {
            if (op.contains(QLatin1String("LIKE"))) {
                QString v = c.value;
                // Backslashes are doubled first; done later, this would also double the ones added
                // before % and _. The input 50%_a is bound as %50\%\_a%, so its own % and _ are
                // matched literally anywhere in the column.
                v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
                v.replace(QLatin1Char('%'), QStringLiteral("\\%"));
                v.replace(QLatin1Char('_'), QStringLiteral("\\_"));
                clause += *column + QLatin1Char(' ') + op + QStringLiteral(" ? ESCAPE '\\' ");
                params.push_back(Value(QStringLiteral("%") + v + QStringLiteral("%")));
            } else {
                clause += *column + QLatin1Char(' ') + op + QStringLiteral(" ? ");
                params.push_back(c.value);
            }
        } else {
            // A number has no substring search here, so LIKE turns into = and NOT LIKE into <>.
            if (op.contains(QLatin1String("LIKE")))
                op = op.startsWith(QLatin1String("NOT")) ? QStringLiteral("<>") : QStringLiteral("=");
            clause += *column + QLatin1Char(' ') + op + QStringLiteral(" ? ");
            bool ok = false;
            const double v = c.value.trimmed().toDouble(&ok);
            // Amount columns are compared in Money's raw form, the other numeric columns as
            // doubles. Text that does not parse as a number is bound unchanged in both cases.
            if (isMoneyField(*column))
                params.push_back(ok ? Value(Money::fromDouble(v).value_or(Money()).raw()) : Value(c.value));
            else
                params.push_back(ok ? Value(v) : Value(c.value));
        }
        // A condition's connector links it to the next one, so the last connector is ignored, and
        // anything but Or counts as AND. No inner parentheses are written: A Or B And C is read by
        // SQL as A OR (B AND C).
        if (i + 1 < conditions.size()) {
            const QString conn = c.connector.trimmed();
            clause += conn.compare(QLatin1String("Or"), Qt::CaseInsensitive) == 0 ? QStringLiteral("OR ")
                                                                                    : QStringLiteral("AND ");
        }
    }
    return clause + QStringLiteral(") ");
}

// Returns false only when the main list query cannot be prepared or read; rows and pages are then
// empty. The lookups after it are optional, and their failure merely leaves names or splits blank.
bool AssetList::build(Db& db, const FAReportOptions& o, const ReportConditions& conditions,
                      const AssetListSettings& settings, QString* error) {
    m_db = &db;
    m_settings = settings;
    m_rows.clear();
    m_pages.clear();
    m_depts.clear();
    // 0 puts everything on one page, 1 pages by group, 2 by department, and 3 is a single page for
    // a range of asset codes. A scope outside 0 to 3 is treated as 0.
    m_kind = o.scope >= 0 && o.scope <= 3 ? o.scope : 0;
    m_period = o.listPeriod;
    // With current period 5, the end of 5 reads the balances of period 0, the end of 3 reads those
    // of period 4, and the beginning of 3 reads those of period 3.
    m_endOfCurrent = o.listEnd && m_period == settings.currentPeriod;
    // The departments and currencies of a row are those of the balances it
    // comes from: the current state, the next period's opening for the end
    // of a past period, or the period's own opening.
    m_splitPeriod = m_endOfCurrent ? 0 : o.listEnd ? m_period + 1 : m_period;
    m_allCurrencies = o.allCurrencies;
    // headerText uses these two only under the same flag, so they may keep old values when the
    // flag is off.
    if (m_allCurrencies) {
        m_cyString = GetCyString(db);
        m_cyCount = GetCyCount(db);
    }

    // Values must be pushed in the order their question marks appear: the period if there is one,
    // then the grid's conditions, then the asset range.
    std::vector<Value> params;
    QString where;
    // The 0=1 seed lets each option add an OR term. With neither incRetired nor incNormal set,
    // nothing is selected.
    if (o.listEnd && m_endOfCurrent) {
        where = QStringLiteral(" WHERE FABal.FPeriod = 0 AND (0=1 ");
        if (o.incRetired)
            where += QStringLiteral("OR FABal.FPost = 2 ");
        if (o.incNormal)
            where += QStringLiteral("OR FABal.FPost = 1 ");
        where += QStringLiteral(") ");
    } else if (o.listEnd) {
        // The next period's opening, without what that period added (an
        // asset in use before its entry is in the books from its addition).
        where = QStringLiteral(" WHERE FABal.FPeriod = ? AND FABal.FPost = 1 AND IFNULL(FABal.FService, 0) = 0 ");
        params.push_back(m_period + 1);
    } else if (o.incService) {
        where = QStringLiteral(" WHERE FABal.FPeriod = ? AND (FABal.FPost = 0 OR FABal.FPost = 1) ");
        // Unlike the branch below, this one also takes rows with FPost 0 and does not look at
        // FService.
        params.push_back(m_period);
    } else {
        where = QStringLiteral(" WHERE FABal.FPeriod = ? AND (IFNULL(FABal.FService, 0) = 0 AND FABal.FPost = 1) ");
        params.push_back(m_period);
    }
    where += conditionClause(conditions, params);
    // A start code alone, or two equal codes, selects that one asset. An end code alone selects
    // everything up to it, and two empty codes set no limit.
    if (m_kind == 3) {
        QString a = o.startAsset.trimmed(), b = o.endAsset.trimmed();
        if (!a.isEmpty() && (b.isEmpty() || a.compare(b, Qt::CaseInsensitive) == 0)) {
            where += QStringLiteral("AND FABal.FAssetID = ? ");
            params.push_back(a);
        } else {
            // Reversed bounds are exchanged, so A09 to A01 lists A01 to A09; otherwise the two
            // comparisons would exclude each other.
            if (!a.isEmpty() && !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) > 0)
                std::swap(a, b);
            if (!a.isEmpty()) {
                where += QStringLiteral("AND FABal.FAssetID >= ? ");
                params.push_back(a);
            }
            if (!b.isEmpty()) {
                where += QStringLiteral("AND FABal.FAssetID <= ? ");
                params.push_back(b);
            }
        }
    }
    // The order of these columns is the order in which ReadColumns fills the entry, so both lists
    // must change together. The department column is a constant empty string except on department
    // pages.
    const QString fields = QStringLiteral(
        "FABal.FPeriod, FABal.FAssetID, FABal.FGroupID, %1 AS FPageDept, FACard.FAssetName, FACard.FModel, "
        "FACard.FLocation, FACard.FProduceFactory, FACard.FProduceDate, FACard.FServiceDate, "
        "FACard.FUseBeforeService, FACard.FBeginUseDate, FACard.FAlterID, FACard.FJobUnit, FABal.FStatus, "
        "FABal.FDeprMethod, FABal.FLife, FABal.FPeriods, FABal.FLifeA, FABal.FOrgVal, FABal.FAccumDepr, "
        "FABal.FAccumDevalue, FABal.FSalvage, FABal.FOrgValA, FABal.FDepr, FABal.FDevalue ")
                               .arg(m_kind == 2 ? QStringLiteral("FABalDept.FDeptID") : QStringLiteral("''"));
    // The join to FABalDept lets conditions name department columns. Being an inner join, it also
    // drops an asset with no department row for that period.
    const QString joins = QStringLiteral(
        "FROM (FACard INNER JOIN FABal ON FACard.FAssetID = FABal.FAssetID) INNER JOIN FABalDept "
        "ON (FABal.FAssetID = FABalDept.FAssetID) AND (FABal.FPeriod = FABalDept.FPeriod) ");
    // Paging starts a new page whenever the key changes, so rows with the same key have to be
    // adjacent.
    const QString order = m_kind == 1   ? QStringLiteral(" ORDER BY FABal.FGroupID, FABal.FAssetID")
                          : m_kind == 2 ? QStringLiteral(" ORDER BY FABalDept.FDeptID, FABal.FAssetID")
                                        : QStringLiteral(" ORDER BY FABal.FAssetID");
    // The department join yields one row per department. DISTINCT folds these into one row for an
    // asset, except on department pages, where FDeptID keeps them apart.
    auto q = db.prepare(QStringLiteral("SELECT DISTINCT ") + fields + joins + where + order);
    if (!q) {
        if (error)
            *error = q.error().text;
        return false;
    }
    q->bindAll(params);
    for (;;) {
        auto more = q->next();
        // An error in the middle of reading discards the rows already collected, so a partial list
        // is not shown.
        if (!more) {
            m_rows.clear();
            if (error)
                *error = more.error().text;
            return false;
        }
        if (!*more)
            break;
        AssetListEntry e;
        ReadColumns(*q, 0, e.period, e.assetId, e.groupId, e.deptId, e.name, e.model, e.location, e.factory,
                    e.produceDate, e.serviceDate, e.useBefore, e.beginUseDate, e.alterId, e.jobUnit, e.status,
                    e.method, e.life, e.periods, e.lifeA, e.orgVal, e.accumDepr, e.accumDevalue, e.salvage,
                    e.orgValA, e.depr, e.devalue);
        m_rows.push_back(std::move(e));
    }

    // The page index: one page per key, in list order.
    QString previous;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const AssetListEntry& e = m_rows[i];
        // For a range all rows share the first listed asset's code as their key, and pageCaption
        // uses it as the start of the range.
        QString key = m_kind == 0   ? QStringLiteral("All")
                      : m_kind == 1 ? CategoryPageKey(e.groupId)
                      : m_kind == 2 ? e.deptId
                                    : m_rows.front().assetId;
        // The test for row 0 matters when the first key is empty: it would equal the empty
        // previous key, and no page would exist for back() to return.
        if (i == 0 || key.compare(previous, Qt::CaseInsensitive) != 0)
            m_pages.push_back({key, int(i), 0});
        // The length grows with each row. Keys A, A, B give A starting at 0 with length 2 and B
        // starting at 2 with length 1.
        m_pages.back().length = int(i) + 1 - m_pages.back().start;
        previous = key;
    }

    // Names and splits the rows show.
    auto load = [&](const QString& sql, const std::vector<Value>& p, const std::function<void(Query&)>& row) {
        auto r = db.prepare(sql);
        if (!r)
            return;
        r->bindAll(p);
        // A read error counts as the end of the data here, keeping what was loaded so far.
        while (r->next().valueOr(false))
            row(*r);
    };
    load(QStringLiteral("SELECT FAssetID, FDeptID, FRate FROM FABalDept WHERE FPeriod = ? ORDER BY FAssetID, FDeptID"),
         {m_splitPeriod}, [&](Query& r) { m_depts[r.getText(0)].emplace_back(r.getText(1), r.getDouble(2)); });
    m_deptNames.clear();
    // Department codes are stored in upper case, and departmentsText converts to upper case before
    // looking one up.
    load(QStringLiteral("SELECT FObjID, FObjName FROM GLObj WHERE FClsID = 2"), {},
         [&](Query& r) { m_deptNames[r.getText(0).toUpper()] = r.getText(1); });
    m_groupNames.clear();
    load(QStringLiteral("SELECT FGroupID, FGroupName FROM FAGroup"), {},
         [&](Query& r) { m_groupNames[int(r.getInt(0))] = r.getText(1); });
    m_alterNames.clear();
    load(QStringLiteral("SELECT FAlterID, FAlterName FROM FAAlter"), {},
         [&](Query& r) { m_alterNames[int(r.getInt(0))] = r.getText(1); });
    return true;
}

namespace {

// Fifteen columns, each closed by a bar. headerText and totalRowText pad with the literal 15, and
// rowText fills the cells in this order, so a column added here must be added in all of them.
const char kListHead[] = "代码|名称|型号|类别|使用部门|使用情况|存放地点|生产厂家|生产日期|入账日期|入账前已开始使用|"
                         "入账前开始使用日期|增加方式|折旧方法|预计使用期间(工作总量)|";
const char kListTail[] = "用于折旧计算的原值|用于折旧计算的预计使用期间(工作总量)|预计剩余折旧期间数(工作总量)|";

}  // namespace

QStringList AssetListHeadings() {
    // The final bar is removed before splitting, since it would otherwise produce an empty 24th
    // heading.
    QString all = u(kListHead) + u("原值|累计折旧|累计减值准备|净值|预计净残值|") + u(kListTail);
    all.chop(1);
    return all.split(QLatin1Char('|'));
}

// With all currencies, row 1 carries the titles and any other row the currency line. The original
// value title is followed by extra bars to span its columns: a count of 3 leaves two empty cells
// after it. Without all currencies the row number is ignored.
QString AssetList::headerText(int row) const {
    const QString head = u(kListHead);
    const QString tail = u(kListTail);
    if (!m_allCurrencies)
        return head + u("原值|累计折旧|累计减值准备|净值|预计净残值|") + tail;
    if (row == 1)
        return head + u("原值|") + QString(qMax(0, m_cyCount - 1), QLatin1Char('|')) +
               u("累计折旧|计提减值准备|净值|预计净残值|") + tail;
    return QString(15, QLatin1Char('|')) + m_cyString + QString(7, QLatin1Char('|'));
}

// Joins every department of the asset, even on a single department's page. A rate of 100 is left
// out, while a 60 and 40 split reads as name 60%  /  name 40%. A department without a known name
// keeps its place with an empty name.
QString AssetList::departmentsText(const QString& assetId) const {
    auto it = m_depts.find(assetId);
    if (it == m_depts.end())
        return QString();
    QStringList parts;
    for (const auto& [dept, rate] : it->second) {
        auto n = m_deptNames.find(dept.toUpper());
        QString t = n != m_deptNames.end() ? n->second : QString();
        if (rate != 100)
            t += QLatin1Char(' ') + numberText(rate) + QLatin1Char('%');
        parts << t;
    }
    return parts.join(QStringLiteral("  /  "));
}

// At the end of the current period with the voucher not yet posted, the period's depreciation is
// added on top of the accumulated figure; in all other cases nothing is added.
Money AssetList::extraDepr(const AssetListEntry& e) const {
    return m_endOfCurrent && !m_settings.deprPosted ? e.depr : Money();
}

// Follows the same rule as extraDepr, for the devaluation amount.
Money AssetList::extraDevalue(const AssetListEntry& e) const {
    return m_endOfCurrent && !m_settings.deprPosted ? e.devalue : Money();
}

QString AssetList::rowText(int index) const {
    if (index < 0 || index >= int(m_rows.size()))
        return QString();
    const AssetListEntry& e = m_rows[std::size_t(index)];
    const bool keep = m_settings.keepDecimals;
    QStringList c;
    c << e.assetId << e.name << e.model;
    auto g = m_groupNames.find(e.groupId);
    c << (g != m_groupNames.end() ? g->second : QString());
    c << departmentsText(e.assetId) << AssetStatusText(e.status) << e.location << e.factory
      << dateText(e.produceDate) << dateText(e.serviceDate) << (e.useBefore ? u("是") : u("否"))
      << dateText(e.beginUseDate);
    auto a = m_alterNames.find(e.alterId);
    c << (a != m_alterNames.end() ? a->second : QString()) << DeprMethodText(e.method);
    // Method 2 adds the card's job unit to the life, and the remaining life at the end of the row
    // is treated alike.
    c << numberText(e.life) + (e.method == 2 ? e.jobUnit : QString());
    QString text = c.join(QLatin1Char('|')) + QLatin1Char('|');
    // The per-currency cells stand before the base-currency original value and use the same period
    // as the department split.
    if (m_allCurrencies && m_db)
        text += GetOrgValues(*m_db, e.assetId, m_splitPeriod, keep);
    // The pending amounts go into the accumulated cells and out of the net value. Original 1000,
    // depreciation 300 plus 50 and devaluation 20 plus 5 show as 350, 25 and net 625.
    const Money d = extraDepr(e), i = extraDevalue(e);
    QStringList v;
    v << AmountCell(e.orgVal, keep) << AmountCell(e.accumDepr + d, keep) << AmountCell(e.accumDevalue + i, keep)
      << AmountCell(e.orgVal - e.accumDepr - e.accumDevalue - i - d, keep) << AmountCell(e.salvage, keep)
      << AmountCell(e.orgValA, keep) << numberText(e.lifeA)
      << numberText(e.life - e.periods) + (e.method == 2 ? e.jobUnit : QString());
    return text + v.join(QLatin1Char('|')) + QLatin1Char('|');
}

QString AssetList::totalRowText() const {
    if (m_rows.empty())
        return QString();
    const bool keep = m_settings.keepDecimals;
    Money org, depr, devalue, net, salvage, orgA;
    std::vector<Money> cy;
    // An asset of several departments is listed on each department's page
    // but counts once in the total.
    std::vector<const AssetListEntry*> assets;
    // Codes are compared in upper case together with the period, and the first row found stands
    // for the asset.
    std::set<std::pair<int, QString>> seen;
    for (const AssetListEntry& e : m_rows)
        if (seen.insert({e.period, e.assetId.toUpper()}).second)
            assets.push_back(&e);
    for (const AssetListEntry* a : assets) {
        const AssetListEntry& e = *a;
        const Money d = extraDepr(e), i = extraDevalue(e);
        // Each sum adds what its column shows (whole units without decimals).
        org += RoundedAmount(e.orgVal, keep);
        depr += RoundedAmount(e.accumDepr + d, keep);
        devalue += RoundedAmount(e.accumDevalue + i, keep);
        // The net value is rounded on its own, so its total can differ from the difference of the
        // other totals. Two values of 10.4 shown as 10 add up to 20, not 20.8.
        net += RoundedAmount(e.orgVal - e.accumDepr - e.accumDevalue - i - d, keep);
        salvage += RoundedAmount(e.salvage, keep);
        orgA += RoundedAmount(e.orgValA, keep);
    }
    QString text = u("合计：") + QString(15, QLatin1Char('|'));
    if (m_allCurrencies && m_db) {
        // Per currency, each row read for its own period.
        auto q = m_db->prepare(QStringLiteral("SELECT FCyID FROM GLCy WHERE FCyID <> '*' ORDER BY FCyID"));
        QStringList codes;
        if (q)
            while (q->next().valueOr(false))
                codes << q->getText(0);
        // Each currency code gets a zero sum at its own index, so a currency without balances
        // still fills its cell and the columns stay aligned.
        cy.assign(std::size_t(codes.size()), Money());
        auto f = m_db->prepare(QStringLiteral("SELECT FCyID, FOrgValFor FROM FABalFor WHERE FPeriod = ? AND FAssetID = ?"));
        if (f) {
            for (const AssetListEntry* e : assets) {
                // One prepared statement serves all assets, so it is reset before the next pair of
                // values is bound.
                f->reset();
                f->bindAll({e->period, e->assetId});
                while (f->next().valueOr(false)) {
                    // Currencies absent from the code list, including the excluded *, give -1 and
                    // are skipped.
                    const int slot = int(codes.indexOf(f->getText(0), 0));
                    if (slot >= 0)
                        cy[std::size_t(slot)] += RoundedAmount(f->getMoney(1), keep);
                }
            }
        }
        for (Money m : cy)
            text += AmountCell(m, true) + QLatin1Char('|');
    }
    // The parts were rounded before summing, so the totals are printed with decimals kept rather
    // than rounded again.
    for (Money m : {org, depr, devalue, net, salvage, orgA})
        text += AmountCell(m, true) + QLatin1Char('|');
    return text + QLatin1Char('|');
}

// Looks names up in the database on each call. The result is empty before the first build, for the
// single page of kind 0, and for a group or department whose name is not found.
QString AssetList::pageCaption(const FAReportPage& page, const QString& startAsset, const QString& endAsset) const {
    if (!m_db)
        return QString();
    if (m_kind == 1) {
        auto n = m_db->scalar(QStringLiteral("SELECT FGroupName FROM FAGroup WHERE FGroupID = ?"), {page.key.toInt()});
        return n && !n->isEmpty() ? u("类别名称：") + n->toText() : QString();
    }
    if (m_kind == 2) {
        auto n = m_db->scalar(QStringLiteral("SELECT FObjName FROM GLObj WHERE FClsID = 2 AND FObjID = ?"), {page.key});
        return n && !n->isEmpty() ? u("部门名称：") + n->toText() : QString();
    }
    if (m_kind == 3) {
        // Gives the code in parentheses followed by the name, with the code as the card table
        // stores it, or an empty string when there is no such card.
        auto card = [&](const QString& id) -> QString {
            auto n = m_db->scalar(QStringLiteral("SELECT FAssetName FROM FACard WHERE FAssetID = ?"), {id});
            if (!n || n->isEmpty())
                return QString();
            auto code = m_db->scalar(QStringLiteral("SELECT FAssetID FROM FACard WHERE FAssetID = ?"), {id});
            return QLatin1Char('(') + code->toText() + QLatin1Char(')') + n->toText();
        };
        QString caption = u("固定资产：") + card(page.key) + QStringLiteral(" - ");
        // The larger bound is taken as the end, matching the exchange in build: A09 and A01 give
        // A09. With only a start code, that code appears on both sides of the dash.
        const QString last = startAsset.compare(endAsset, Qt::CaseInsensitive) > 0 ? startAsset : endAsset;
        if (!last.trimmed().isEmpty())
            caption += card(last.trimmed());
        return caption;
    }
    return QString();
}

}  // namespace qb::assets
