/*
 * Evaluates one formula text as the only cell of a private sheet and turns the shown result back
 * into a number. While it evaluates, the sheet calls back into Host, which answers account
 * requests, RPT and PA to PT through the installed services or by reading a stored report cell.
 * The services are one process-wide set, so they have to be installed before the first formula
 * that needs them. The lookup context is opened by the caller through TransferLookupsUse, not by
 * the evaluator.
 */
#include "period/autotrans/transfer_formula.h"

#include "platform/formula/formula.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/sql/db.h"

#include <QRegularExpression>
#include <cmath>

namespace qb::period {

namespace {

TransferFormulaServices& Services() {
    static TransferFormulaServices s;
    return s;
}

// The leading number of a text, blanks ignored; 0 when it starts with none.
double LeadingValue(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(\\d+(\\.\\d*)?|\\.\\d+))"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

// Upper case only, while RPT is matched in either case; a name outside PA to PT is left
// unanswered.
bool IsPropertyFunction(const QString& name) {
    return name.size() == 2 && name[0] == u'P' && name[1] >= u'A' && name[1] <= u'T';
}

}  // namespace

void SetTransferFormulaServices(TransferFormulaServices services) {
    Services() = std::move(services);
}

const TransferFormulaServices& TransferFormulas() {
    return Services();
}

TransferLookupsUse::TransferLookupsUse(Db& db) : m_db(db) {
    // Opening and closing each look up the service anew, so the set must not be replaced while an
    // object of this class lives.
    if (Services().openLookups)
        Services().openLookups(m_db);
}

TransferLookupsUse::~TransferLookupsUse() {
    if (Services().closeLookups)
        Services().closeLookups(m_db);
}

bool ReadNumericText(const QString& text, double& value) {
    // Commas are stripped without checking their spacing: "1,234.50" gives 1234.5 and "12,34"
    // gives 1234. An exponent as in "1e5" does not match.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d[\\d,]*(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = QString(t).remove(u',').toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool GetOtherReportCell(Db& db, const QString& params, double& value, int& errorCode) {
    const QStringList parts = params.split(u',');
    const QString report = parts.value(0);
    const QString letters = parts.value(1).trimmed().toUpper();
    const int row = int(std::nearbyint(LeadingValue(parts.value(2))));
    // Column letters become a number from 1: "C" gives 3, "Z" 26, "AA" 27 and "BA" 1 * 26 + 0 + 27
    // = 53. 0 marks anything else, a missing part included, and ends in the error below.
    int col = 0;
    auto letter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    if (letters.size() == 1 && letter(letters[0]))
        col = letters[0].unicode() - u'A' + 1;
    else if (letters.size() == 2 && letter(letters[0]) && letter(letters[1]))
        col = (letters[0].unicode() - u'A') * 26 + (letters[1].unicode() - u'A') + 27;
    if (col == 0) {
        errorCode = kReportCellError;
        return false;
    }
    auto text = db.scalar("SELECT d.FCellText FROM GLRptCellData d JOIN GLRpt r ON d.FRptID = r.FRptID "
                          "WHERE r.FRptName = ? COLLATE NOCASE AND d.FRow = ? AND d.FCol = ?",
                          {report, row, col});
    double v = 0;
    if (!text || text->isMissing() || !ReadNumericText(text->toText(), v)) {
        errorCode = kReportCellError;
        return false;
    }
    value = v;
    return true;
}

class TransferFormulaEvaluator::Host : public spreadsheet::SheetRequestHandler {
public:
    Host(Db& db, int period) : m_db(db), m_period(period) {
        m_sheet.setRowCount(1);
        m_sheet.setColCount(1);
        m_sheet.setRequestHandler(this);
    }
    // The handler is detached while the host is still whole, because m_sheet is destroyed only
    // after this body.
    ~Host() override { m_sheet.setRequestHandler(nullptr); }

    QString evaluate(const QString& text, bool includeUnposted) {
        // Kept in a member because the sheet calls accountData() from inside evaluateFormula(),
        // which is given only the text.
        m_includeUnposted = includeUnposted;
        return m_sheet.evaluateFormula(text);
    }

    void sheetReference(spreadsheet::Sheet&, spreadsheet::SheetRefRequest&) override {}

    void accountData(spreadsheet::Sheet&, spreadsheet::AcctDataRequest& request) override {
        const auto& answer = Services().accountValue;
        if (!answer) {
            request.ErrorCode = 209;
            return;
        }
        answer(m_db, request, m_period, m_includeUnposted);
    }

    void periodDate(spreadsheet::Sheet&, spreadsheet::PeriodDateRequest&) override {}

    void function(spreadsheet::Sheet&, spreadsheet::FunctionRequest& request) override {
        const QString name = request.Name.trimmed();
        if (name.compare(QLatin1String("RPT"), Qt::CaseInsensitive) == 0) {
            double value = 0;
            int code = 0;
            // Set before the read, so a cell that cannot be read gives the syntax error text as
            // the result instead of leaving RPT unanswered.
            request.answered = true;
            if (GetOtherReportCell(m_db, request.Params, value, code))
                request.NumberResult = value;
            else
                request.TextResult = formula::Errors::Syntax;
            return;
        }
        if (!IsPropertyFunction(name))
            return;
        // Only numeric properties add up; a text or date property gives 0, a
        // refused argument leaves the value as it came (0).
        double number = 0;
        QString text;
        if (Services().itemProperty)
            Services().itemProperty(m_db, name, request.Params, number, text);
        request.answered = true;
        request.NumberResult = text.isEmpty() ? number : 0.0;
    }

private:
    Db& m_db;
    int m_period;
    bool m_includeUnposted = false;
    spreadsheet::Sheet m_sheet;
};

TransferFormulaEvaluator::TransferFormulaEvaluator(Db& db, int currentPeriod)
    : m_host(std::make_unique<Host>(db, currentPeriod)) {}

// Defined here, where Host is a complete type, since unique_ptr has to delete it.
TransferFormulaEvaluator::~TransferFormulaEvaluator() = default;

bool TransferFormulaEvaluator::evaluate(const QString& formula, bool includeUnposted, double& value,
                                        QString* resultText) {
    QString text = formula.trimmed();
    if (text.startsWith(u'='))
        text = text.mid(1);
    const QString result = m_host->evaluate(text, includeUnposted);
    if (resultText)
        *resultText = result;
    if (result.startsWith(u'#'))
        return false;
    return ReadNumericText(result, value);
}

bool CheckTransferFormula(Db& db, int currentPeriod, const QString& formula, QString& detail) {
    if (formula.trimmed().isEmpty())
        return true;
    // The trial run leaves unposted vouchers out; it matters only whether a number comes out, and
    // the number is dropped.
    TransferFormulaEvaluator eval(db, currentPeriod);
    double value = 0;
    QString text;
    if (eval.evaluate(formula, false, value, &text))
        return true;
    detail = text;
    return false;
}

}  // namespace qb::period
