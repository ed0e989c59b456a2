/*
 * Supplies report cell values for the export and checks the relations between report items.
 * Reports are loaded on demand into hidden sheets, which are kept and reused until the period
 * changes, and each is recalculated once before its values are read. Sheets pass their requests to
 * the shared m_dispatch. A relation check evaluates each side as a formula whose item references
 * lead back through CellValueSum to the same sheets.
 */
#include "exchange/consolidation/cs_report_values.h"

#include "common/messages.h"
#include "common/number_helpers.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "db/glpref.h"
#include "platform/formula/formula.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/sql/db.h"
#include "reports/report_storage.h"

#include <array>

namespace qb::exchange {

namespace {

// The leading number of a text ("12.5元" 12.5, "abc" 0).
double leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    // A second point ends the number, so "1.2.3" gives 1.2. A sign alone does not convert and
    // gives 0.
    bool point = false;
    while (end < t.size() && (t[end].isDigit() || (t[end] == u'.' && !point))) {
        point = point || t[end] == u'.';
        ++end;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok ? v : 0;
}

// A value that Money cannot take becomes the default Money instead of an error.
Money toMoney(double v) {
    return Money::fromDouble(v).value_or(Money());
}

// The relation side's report items: the sum of the cells named from a to b.
class RelationContext : public formula::EvalContext {
public:
    explicit RelationContext(CsReportValues& values) : m_values(values) {}
    // Relations name report items, not sheet positions, so a plain cell reference counts as 0.
    formula::FValue cell(int, int) override { return formula::FValue::num(0); }
    // A single item is summed as a range from its code to the same code.
    formula::FValue account(const formula::AccountRef& ref) override {
        const Money sum = m_values.CellValueSum(ref.acctSpec, ref.isRange ? ref.acctSpecTo : ref.acctSpec);
        return formula::FValue::num(sum.toDouble());
    }

private:
    CsReportValues& m_values;
};

}  // namespace

CsReportValues::CsReportValues(Db& db) : m_db(db), m_dispatch(*this) {
    setPeriod(0);
}

CsReportValues::~CsReportValues() = default;

// Zero or less selects the period stored in the set. A new period drops all hidden sheets, so
// sheet pointers obtained earlier become invalid. The test for an empty list lets the
// constructor's call create the first sheet in any case.
void CsReportValues::setPeriod(int period) {
    if (period <= 0)
        period = int(db::GetPrefOfDatabase(m_db, 6).toInt());
    if (period == m_period && !m_hidden.empty())
        return;
    m_period = period;
    m_hidden.clear();
    m_calculated.clear();
    addHiddenSheet();
}

spreadsheet::Sheet& CsReportValues::visibleSheet() {
    if (!m_visible) {
        m_visible = std::make_unique<spreadsheet::Sheet>();
        m_visible->setRequestHandler(&m_dispatch);
    }
    return *m_visible;
}

// The list holds pointers to the sheets, so a returned reference stays valid when more sheets are
// added.
spreadsheet::Sheet& CsReportValues::addHiddenSheet() {
    m_hidden.push_back(std::make_unique<spreadsheet::Sheet>());
    m_hidden.back()->setRequestHandler(&m_dispatch);
    return *m_hidden.back();
}

// Looks for the report among the loaded sheets, then for a free sheet, and adds one only if both
// fail. Returns null when the report cannot be loaded.
spreadsheet::Sheet* CsReportValues::reportSheet(int reportId) {
    spreadsheet::Sheet* sheet = nullptr;
    for (const auto& s : m_hidden)
        if (s->reportId() == reportId) {
            sheet = s.get();
            break;
        }
    if (!sheet) {
        for (const auto& s : m_hidden)
            if (reports::IsFreeSheet(*s)) {
                sheet = s.get();
                break;
            }
        if (!sheet)
            sheet = &addHiddenSheet();
        common::WaitScope wait;
        // The ID is set first because LoadReportData receives only the sheet and has no other way
        // to know the report.
        sheet->setReportId(reportId);
        if (!reports::LoadReportData(m_db, *sheet) || sheet->spreadName().isEmpty()) {
            sheet->clear(3);
            return nullptr;
        }
    }
    // A report loaded for another's reference may be calculated only in
    // part: the values read here are those of the whole report.
    if (!m_calculated.contains(reportId)) {
        // Marked before the recalculation, so a reference that leads back to this report does not
        // start it again.
        m_calculated.insert(reportId);
        sheet->recalculate();
    }
    return sheet;
}

// Text counts by its leading number; a missing report or any other kind of value gives the default
// Money.
Money CsReportValues::cellValue(int reportId, int row, int col) {
    spreadsheet::Sheet* sheet = reportSheet(reportId);
    if (!sheet)
        return {};
    const formula::FValue v = sheet->cellValue(row, col);
    switch (v.kind) {
    case formula::FValue::Kind::Number: return toMoney(v.number);
    case formula::FValue::Kind::Text: return toMoney(leadingNumber(v.text));
    default: return {};
    }
}

// Codes are compared as text without regard to case: A01 to A03 includes A02 and also A021. Only
// cells of the current year and period, both stored as 0, take part.
Money CsReportValues::CellValueSum(const QString& fromCode, const QString& toCode) {
    auto q = m_db.prepare(QStringLiteral("SELECT FRptID, FRow, FCol FROM GLRptCells "
                                         "WHERE FCellName >= ? COLLATE NOCASE AND FCellName <= ? COLLATE NOCASE "
                                         "AND length(FCellName) > 0 AND FCellYear = 0 AND FCellPeriod = 0 ORDER BY FRptID, FRow, FCol"));
    if (!q)
        return {};
    q->bind(1, fromCode).bind(2, toCode);
    std::vector<std::array<int, 3>> cells;
    for (auto more = q->next(); more && *more; more = q->next())
        cells.push_back({int(q->getInt(0)), int(q->getInt(1)), int(q->getInt(2))});
    // The query is released before cellValue() starts loading reports.
    q->reset();
    Money sum;
    for (const auto& c : cells) sum += cellValue(c[0], c[1], c[2]);
    return sum;
}

Money CsReportValues::EvaluateRelationSide(const QString& text) {
    RelationContext context(*this);
    const formula::FValue v = formula::EvaluateText(text, context, formula::RelationDialect());
    return v.isNumber() ? toMoney(v.number) : Money();
}

// True only if every complete relation balances, which includes having none. A failed query or a
// user who stops the check gives false.
bool CheckReportRelations(Db& db, CsReportValues& values) {
    std::vector<std::pair<QString, QString>> relations;
    {
        auto q = db.prepare(QStringLiteral("SELECT FLExpress, FRExpress FROM MMRelation ORDER BY FID"));
        if (!q) {
            common::ShowInfo(q.error().text);
            return false;
        }
        for (auto more = q->next(); more && *more; more = q->next())
            relations.emplace_back(q->getText(0), q->getText(1));
    }
    bool balanced = true;
    for (const auto& [left, right] : relations) {
        if (common::IsBlank(left) || common::IsBlank(right))
            continue;
        const Money l = common::RoundMoney(values.EvaluateRelationSide(left));
        const Money r = common::RoundMoney(values.EvaluateRelationSide(right));
        const Money diff = l - r;
        // A difference of up to 5000 raw units either way passes; 5001 is put to the user.
        if ((diff.isNegative() ? -diff : diff) <= Money::fromRaw(5000))
            continue;
        // Recorded before the question, so going on to the next relation does not turn the final
        // result back to true.
        balanced = false;
        const QString question = QStringLiteral("报表勾稽关系式“") + left + QStringLiteral(" = ") + right +
                                 QStringLiteral("”不平衡。等式左边的值为：") + l.toString(2) +
                                 QStringLiteral(",等式右边的值为：") + r.toString(2) +
                                 QStringLiteral(".请打开报表检查相应的报表项目的值，修正后再上报。是否继续检查下一个勾稽关系?");
        if (!common::AskYesNo(common::WrapText(question, 34), 1))
            return false;
    }
    return balanced;
}

}  // namespace qb::exchange
