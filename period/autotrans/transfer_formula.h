#pragma once
// Transfer formulas: the base-amount, foreign-amount and quantity formulas
// of the formula entries of automatic transfer templates.  They are report
// formulas evaluated as one cell: account figures come from the report
// answers (with the current period, and the entry's flag for counting the
// period's unposted vouchers), RPT("report","C","7") reads a stored cell of
// a custom report, PA .. PT sum an item property.
//
// The report answers live in a module above this one; it installs them at
// start-up (SetTransferFormulaServices).  Without them an account formula
// or a property function fails.

#include "platform/qt_fwd.h"
#include "platform/spreadsheet/sheet_requests.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qb {
class Db;
}

namespace qb::period {

struct TransferFormulaServices {
    // The account figure of the request for the given current period;
    // `simulate`: the unposted vouchers of that period count.
    std::function<void(Db&, spreadsheet::AcctDataRequest&, int period, bool simulate)> accountValue;
    // PA .. PT: number, or text for a text or date property, or "#" text.
    std::function<void(Db&, const QString& name, const QString& params, double& number, QString& text)> itemProperty;
    // Keep and release the answers' lookup context for a run.
    std::function<void(Db&)> openLookups;
    std::function<void(Db&)> closeLookups;
    // The formula wizard in the transfer mode: the formula accepted, or
    // nullopt when cancelled.
    std::function<std::optional<QString>(QWidget* parent, Db&, const QString& formula)> formulaWizard;
};
void SetTransferFormulaServices(TransferFormulaServices services);
const TransferFormulaServices& TransferFormulas();

// Holds the lookup context while it lives (a run, the list window).
class TransferLookupsUse {
public:
    explicit TransferLookupsUse(Db& db);
    ~TransferLookupsUse();
    TransferLookupsUse(const TransferLookupsUse&) = delete;
    TransferLookupsUse& operator=(const TransferLookupsUse&) = delete;

private:
    Db& m_db;
};

// The error code of RPT when the column, the cell or its text is wrong.
inline constexpr int kReportCellError = 25;

// RPT: "report,column,row": the stored text of that cell when it reads as a
// number.  False with errorCode 25 otherwise (value untouched).
bool GetOtherReportCell(Db& db, const QString& params, double& value, int& errorCode);

// Whether a text reads as a number the way stored report texts are written:
// blanks around, a sign, thousands separators, one point.
bool ReadNumericText(const QString& text, double& value);

// Evaluates one formula as a one-cell sheet.  The result text is what the
// cell would show: the number's text, or an error text beginning with "#".
class TransferFormulaEvaluator {
public:
    TransferFormulaEvaluator(Db& db, int currentPeriod);
    ~TransferFormulaEvaluator();
    TransferFormulaEvaluator(const TransferFormulaEvaluator&) = delete;
    TransferFormulaEvaluator& operator=(const TransferFormulaEvaluator&) = delete;

    // The formula trimmed, one leading "=" dropped; true when the result is
    // a number.
    bool evaluate(const QString& formula, bool includeUnposted, double& value, QString* resultText = nullptr);

private:
    class Host;
    std::unique_ptr<Host> m_host;
};

// A blank formula passes; otherwise it passes when it evaluates to a
// number; the text shown for a failure goes into `detail`.
bool CheckTransferFormula(Db& db, int currentPeriod, const QString& formula, QString& detail);

}  // namespace qb::period
