/*
 * Fills a set of callbacks and hands it to the period module, whose transfer formulas then reach
 * the report functions through it. Formulas get no report answers by this route until
 * InstallTransferFormulaAnswers has run.
 */
#include "reports/transfer_formula_answers.h"

#include "period/autotrans/transfer_formula.h"
#include "reports/account_formula.h"
#include "reports/dlgReportGuide.h"
#include "reports/report_functions.h"
#include "reports/report_lookups.h"

#include <QLineEdit>

namespace qb::reports {

void InstallTransferFormulaAnswers() {
    period::TransferFormulaServices s;
    s.accountValue = [](Db& db, spreadsheet::AcctDataRequest& request, int period, bool simulate) {
        GetAccountFormulaValue(db, request, period, simulate);
    };
    s.itemProperty = [](Db& db, const QString& name, const QString& params, double& number, QString& text) {
        RequestItemProperty(db, name, params, number, text);
    };
    s.openLookups = [](Db& db) { OpenReportRecordsets(db); };
    s.closeLookups = [](Db& db) { CloseReportRecordsets(db); };
    s.formulaWizard = [](QWidget* parent, Db& db, const QString& formula) -> std::optional<QString> {
        dlgReportGuide wizard(db, parent);
        wizard.txtFormula()->setText(formula);
        wizard.txtFormula()->selectAll();
        wizard.setAutoTransMode();
        wizard.exec();
        // The wizard's tag decides, not the result of exec: without "OK" the caller gets nullopt,
        // which differs from an accepted empty formula.
        if (wizard.tag() != QLatin1String("OK"))
            return std::nullopt;
        QString text = wizard.txtFormula()->text().trimmed();
        // Transfer formulas are kept without the cell's "=".
        if (text.startsWith(u'='))
            text = text.mid(1);
        // One leading sign is removed, so "=A+B" is returned as "A+B".
        return text;
    };
    period::SetTransferFormulaServices(std::move(s));
}

}  // namespace qb::reports
