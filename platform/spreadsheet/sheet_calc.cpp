// Calculation of a sheet: formulas evaluated on demand in row order, each
// cell once per calculation (a generation number marks the cells done), a
// cell met again while it is being evaluated is a circular reference.
#include "platform/spreadsheet/sheet.h"

#include <QDateTime>
#include <algorithm>
#include <set>

namespace qb::spreadsheet {

using formula::FValue;

namespace {

// Evaluations nested across every sheet at once; a chain deeper than this
// answers an error instead of exhausting the stack.
int g_depth = 0;
// The test in evaluateCell comes before the increment, so 2000 evaluations can be open at once and
// the next nested one is refused.
constexpr int kMaxDepth = 2000;

// Row in the high 16 bits, column in the low 16: row 3, column 5 gives 0x00030005, or 196613.
// calculateRange unpacks the same layout. The shift is done unsigned because a row from 32768 up
// reaches the sign bit.
std::int32_t pack(int row, int col) {
    return std::int32_t((std::uint32_t(row) << 16) | std::uint32_t(col & 0xffff));
}

}  // namespace

// Answers the evaluator's questions about cells, other sheets and host data for one sheet. The
// sheet is only borrowed. A cell on another sheet is evaluated through a new context bound to that
// sheet, so its plain references read its own neighbours.
class SheetCalc : public formula::EvalContext {
public:
    explicit SheetCalc(Sheet& sheet) : m_s(sheet) {}

    // The flag is set before the result is known, so a formula that fails to parse is not tried
    // again until setCellFormula clears it. The first character is cut off before parsing, and the
    // error position is the one reported for that shortened text.
    static void parse(Cell& c) {
        if (c.parsed)
            return;
        c.parsed = true;
        formula::ParseResult r = formula::Parse(c.formula.mid(1), formula::ReportDialect());
        c.parseError = r.errorPos;
        c.ast = std::shared_ptr<const formula::Node>(std::move(r.root));
    }

    // The value of a cell for a formula that reads it.
    static FValue valueOf(Sheet& s, int row, int col) {
        Cell* stored = s.storedCell(row, col);
        if (!stored)
            return FValue::empty();
        Cell& c = *stored;
        // Depth and generation belong to the sheet being read. A reference into a sheet that is
        // not calculating therefore gives its last stored value, even while the asking sheet
        // calculates.
        if (!c.isFormula() || s.m_calcDepth == 0 || c.calcGen == s.m_gen)
            return c.value;
        return evaluateCell(s, row, col);
    }

    // Reads its precedents by recursion through valueOf, so no sorting by dependency is needed: a
    // formula in row 1 that reads row 9 has row 9 evaluated first, and the later visit to row 9
    // returns at the generation test.
    static FValue evaluateCell(Sheet& s, int row, int col) {
        Cell& c = s.cellRef(row, col);
        // With A1 reading B1 and B1 reading A1, the second request for A1 arrives here while its
        // flag is still set and gets the error instead of recursing forever.
        if (c.computing)
            return FValue::err(formula::Errors::Circular);
        if (c.calcGen == s.m_gen)
            return c.value;
        // Nothing is stored and the generation is not marked, so the same cell can still be worked
        // out later in this calculation from a shallower chain.
        if (g_depth >= kMaxDepth)
            return FValue::err(formula::Errors::TooDeep);
        parse(c);
        FValue v;
        if (!c.ast) {
            v = FValue::err(formula::Errors::Syntax);
        } else {
            c.computing = true;
            ++g_depth;
            // Keep the tree alive even if a request handler edits the cell.
            const std::shared_ptr<const formula::Node> ast = c.ast;
            SheetCalc ctx(s);
            formula::Evaluator eval(ctx, formula::ReportDialect());
            v = eval.evaluate(*ast);
            --g_depth;
        }
        Cell& after = s.cellRef(row, col);  // the rows may not move meanwhile, but be safe
        after.computing = false;
        after.calcGen = s.m_gen;
        // The new value and generation are in place before the callback runs, so it reads the
        // finished cell. A recalculation that gives the same value notifies nobody.
        if (!(after.value == v)) {
            after.value = v;
            if (s.onCellChanged)
                s.onCellChanged(row, col);
        }
        return v;
    }

    FValue cell(int row, int col) override { return valueOf(m_s, row, col); }

    FValue sheetCell(const QString& sheet, int row, int col) override {
        Sheet* other = referenced(sheet, row, col, row, col);
        if (!other)
            return FValue::err(formula::Errors::NoSuchSheet);
        return valueOf(*other, row, col);
    }

    // Walks row by row and stops as soon as the receiver returns false. An unknown sheet is passed
    // on as a single error value. The corners must be in ascending order, since a row1 above row2
    // visits nothing.
    void sheetRange(const QString& sheet, int row1, int col1, int row2, int col2,
                    const std::function<bool(const FValue&)>& each) override {
        Sheet* other = referenced(sheet, row1, col1, row2, col2);
        if (!other) {
            each(FValue::err(formula::Errors::NoSuchSheet));
            return;
        }
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c)
                if (!each(valueOf(*other, r, c)))
                    return;
    }

    // The handler fills the request in place during the call; a nonzero ErrorCode takes precedence
    // over Value.
    FValue account(const formula::AccountRef& ref) override {
        if (!m_s.m_handler)
            return FValue::err(formula::Errors::Syntax);
        AcctDataRequest r;
        r.AcctSpec = ref.acctSpec;
        r.CurrencyCode = ref.currency;
        r.ValueType = std::int16_t(ref.valueType);
        r.Year = std::int16_t(ref.year);
        r.PeriodFrom = std::int16_t(ref.periodFrom);
        r.PeriodTo = std::int16_t(ref.periodTo);
        m_s.m_handler->accountData(m_s, r);
        if (r.ErrorCode != 0)
            return FValue::err(formula::ErrorCodeText(r.ErrorCode));
        return FValue::num(r.Value);
    }

    // The answers are tested in order: no answer, error code, text, number. An empty TextResult
    // means that the number counts, so a handler cannot return an empty string as text. A text
    // starting with "#" becomes an error value.
    FValue external(const QString& name, const QString& params) override {
        if (!m_s.m_handler)
            return FValue::err(formula::Errors::Syntax);
        FunctionRequest r;
        r.Name = name;
        r.Params = params;
        m_s.m_handler->function(m_s, r);
        if (!r.answered)
            return FValue::err(formula::Errors::Syntax);
        if (r.ErrorCode != 0)
            return FValue::err(formula::ErrorCodeText(r.ErrorCode));
        if (!r.TextResult.isEmpty())
            return r.TextResult.startsWith(u'#') ? FValue::err(r.TextResult) : FValue::str(r.TextResult);
        return FValue::num(r.NumberResult);
    }

    FValue periodDate(int kind, int year, int period) override {
        if (!m_s.m_handler)
            return FValue::err(formula::Errors::Syntax);
        PeriodDateRequest r;
        r.DateKind = std::int16_t(kind);
        r.Year = std::int16_t(year);
        r.Period = std::int16_t(period);
        // Zero is what the formula gets if the handler neither sets a result nor raises the flag.
        r.Result = 0;
        m_s.m_handler->periodDate(m_s, r);
        if (r.ErrorFlag == -1)
            return FValue::err(formula::Errors::DateRefused);
        return FValue::num(r.Result);
    }

private:
    // The handler turns the name into a sheet handle and is told which block will be read, as two
    // packed corners. Null means that no sheet was found, and both callers turn that into an error
    // value.
    Sheet* referenced(const QString& name, int row1, int col1, int row2, int col2) {
        if (!m_s.m_handler)
            return nullptr;
        SheetRefRequest r;
        r.SheetName = name;
        r.CalcArg1 = pack(row1, col1);
        r.CalcArg2 = pack(row2, col2);
        m_s.m_handler->sheetReference(m_s, r);
        return r.SheetHandle == 0 ? nullptr : Sheet::fromHandle(r.SheetHandle);
    }

    Sheet& m_s;
};

// A constant gets its value and its notification at once. A formula keeps showing its old value
// until a calculation reaches it, which in mode 1 happens before this returns. Cells outside the
// sheet are ignored.
void Sheet::setCellFormula(int row, int col, const QString& input) {
    if (!validCell(row, col))
        return;
    Cell& c = cellRef(row, col);
    c.formula = input;
    c.parsed = false;
    c.ast.reset();
    m_modified = true;
    if (!c.isFormula()) {
        const FValue v = formula::ConstantValue(input);
        c.value = v;
        if (onCellChanged)
            onCellChanged(row, col);
    }
    // An edit made by a handler during a calculation does not start a second one inside it.
    if (m_calcMode == 1 && m_calcDepth == 0)
        calculateChanged({{row, col}});
    changed();
}

// Finds the formulas affected by the seeds, marks every other cell as already done, then evaluates
// the affected ones. With B1 reading A1 and C1 reading B1, a change of A1 makes B1 and then C1
// dirty.
void Sheet::calculateChanged(const std::vector<std::pair<int, int>>& seeds) {
    // The changed cells and their dependants, transitively.
    std::set<std::pair<int, int>> dirty;
    std::vector<std::pair<int, int>> queue;
    for (const auto& s : seeds) {
        if (!validCell(s.first, s.second))
            continue;
        // A changed constant needs no evaluation itself, but it must be queued so that its readers
        // are found.
        queue.push_back(s);
        if (cell(s.first, s.second).isFormula())
            dirty.insert(s);
    }
    // The formulas and what they read, once.
    struct Reader {
        int row, col;
        std::vector<formula::Precedent> refs;
    };
    std::vector<Reader> readers;
    for (int r = 1; r <= rowCount(); ++r)
        for (int k = 1; k <= storedCols(r); ++k) {
            Cell& d = cellRef(r, k);
            if (!d.isFormula())
                continue;
            SheetCalc::parse(d);
            // A formula that did not parse has no known precedents. If it is a seed it is already
            // in dirty and still gets its syntax error.
            if (!d.ast)
                continue;
            Reader reader{r, k, {}};
            formula::CollectPrecedents(*d.ast, reader.refs);
            if (!reader.refs.empty())
                readers.push_back(std::move(reader));
        }
    // Beyond a few hundred changed cells a walk of dependants costs more
    // than calculating every formula once.
    constexpr size_t kWalkLimit = 400;
    bool everything = dirty.size() > kWalkLimit;
    while (!queue.empty() && !everything) {
        const auto [cr, cc] = queue.back();
        queue.pop_back();
        for (const Reader& reader : readers) {
            // Each formula enters the queue at most once through this walk, which also ends it
            // when references form a circle.
            if (dirty.count({reader.row, reader.col}))
                continue;
            for (const formula::Precedent& p : reader.refs) {
                if (cr >= p.row1 && cr <= p.row2 && cc >= p.col1 && cc <= p.col2) {
                    dirty.insert({reader.row, reader.col});
                    queue.push_back({reader.row, reader.col});
                    break;
                }
            }
        }
        everything = dirty.size() > kWalkLimit;
    }
    if (everything) {
        dirty.clear();
        for (int r = 1; r <= rowCount(); ++r)
            for (int k = 1; k <= storedCols(r); ++k)
                if (cellRef(r, k).isFormula())
                    dirty.insert({r, k});
    }
    if (dirty.empty())
        return;
    ++m_gen;
    // Marking the untouched cells with the new generation makes valueOf return their stored
    // values. Without this, a dirty formula that reads a clean one would recalculate that one too.
    for (int r = 1; r <= rowCount(); ++r)
        for (int k = 1; k <= storedCols(r); ++k)
            if (!dirty.count({r, k}))
                cellRef(r, k).calcGen = m_gen;
    ++m_calcDepth;
    m_abort = false;
    int lastRow = 0;
    for (const auto& [r, k] : dirty) {
        if (m_abort)
            break;
        // The set is ordered by row, then column, so progress is reported once per row that holds
        // dirty cells.
        if (r != lastRow && m_handler)
            m_handler->calcProgress(*this, 2, r, QString());
        lastRow = r;
        SheetCalc::evaluateCell(*this, r, k);
    }
    --m_calcDepth;
    m_abort = false;
}

// Modes 1 and 2 are only remembered. Mode 0 is a command: it calculates every formula now and
// leaves the stored mode as it was. It does nothing inside a running calculation, and other
// numbers are ignored.
void Sheet::setCalcMode(int mode) {
    if (mode == 1 || mode == 2) {
        m_calcMode = mode;
        return;
    }
    if (mode != 0 || m_calcDepth > 0)
        return;
    // Everything, now.
    ++m_gen;
    m_abort = false;
    ++m_calcDepth;
    for (int r = 1; r <= rowCount() && !m_abort; ++r) {
        if (m_handler)
            m_handler->calcProgress(*this, 1, r, QString());
        for (int c = 1; c <= storedCols(r) && !m_abort; ++c)
            if (cellRef(r, c).isFormula())
                SheetCalc::evaluateCell(*this, r, c);
    }
    --m_calcDepth;
    // Kept before the flag is cleared, because the closing progress call has to tell an abort from
    // a normal end.
    const bool aborted = m_abort;
    m_abort = false;
    m_lastCalcTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (m_handler)
        m_handler->calcProgress(*this, 0, 0, aborted ? QStringLiteral("CalcAbort") : QStringLiteral("CalcEnd"));
    changed();
}

// Corners may come in either order and are clipped to the stored cells: 0x00050003 and 0x00020001
// cover rows 2 to 5, columns 1 to 3. Called during a calculation of this sheet, it keeps the
// current generation, so finished cells are not repeated, and it reports no progress.
void Sheet::calculateRange(std::int32_t& arg1, std::int32_t& arg2) {
    const int row1 = int(std::uint32_t(arg1) >> 16), col1 = arg1 & 0xffff;
    const int row2 = int(std::uint32_t(arg2) >> 16), col2 = arg2 & 0xffff;
    const bool outer = m_calcDepth == 0;
    if (outer) {
        ++m_gen;
        m_abort = false;
    }
    ++m_calcDepth;
    for (int r = std::max(1, std::min(row1, row2)); r <= std::min(rowCount(), std::max(row1, row2)); ++r) {
        if (outer && m_handler)
            m_handler->calcProgress(*this, 3, r, QString());
        for (int c = std::max(1, std::min(col1, col2)); c <= std::min(storedCols(r), std::max(col1, col2)); ++c)
            if (cellRef(r, c).isFormula())
                SheetCalc::evaluateCell(*this, r, c);
    }
    --m_calcDepth;
}

QString Sheet::evaluateFormula(const QString& text, int* errorPos) {
    // Outside a calculation the cells give the values they show.
    SheetCalc ctx(*this);
    const FValue v = formula::EvaluateText(text, ctx, formula::ReportDialect(), errorPos);
    // Strings and errors both come back as their text.
    switch (v.kind) {
    case FValue::Kind::Number: return formula::NumberText(v.number);
    case FValue::Kind::Empty: return QString();
    default: return v.text;
    }
}

}  // namespace qb::spreadsheet
