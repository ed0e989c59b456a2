/*
 * Runs the report window's dialog commands: the formula wizard, the relations check, the formula
 * print, the export and the renaming of selected cells. They all work on the window's one sheet.
 * The wizard, the export options and the cell name dialog answer through a tag, and their input
 * counts only when it reads "OK". The relations dialog calls back into RunWizard, so the wizard
 * can open on top of it. The wizard and the cell name dialog are created on first use and kept,
 * while the others live for one command.
 */
#include "reports/frmReport.h"
#include "reports/frmReport_bands.h"

#include "admin/rights.h"
#include "common/calculator.h"
#include "common/commands/launch_plan.h"
#include "common/file_dialogs.h"
#include "common/form_helpers.h"
#include "db/current_db.h"
#include "platform/entry_form/integer_box.h"
#include "common/messages.h"
#include "common/progress.h"
#include "common/text_helpers.h"
#include "common/toolbar_helpers.h"
#include "common/ui_service.h"
#include "db/gloptions.h"
#include "db/glpref.h"
#include "db/oplog.h"
#include "platform/command_bar/command_bar.h"
#include "platform/spreadsheet/SheetView.h"
#include "platform/spreadsheet/sheet.h"
#include "platform/spreadsheet/sheet_dialogs.h"
#include "platform/spreadsheet/sheet_print.h"
#include "platform/sql/db.h"
#include "reports/dlgReportGuide.h"
#include "common/export/export_protocol.h"
#include "reports/report_dialogs.h"
#include "reports/report_export.h"
#include "reports/report_items.h"
#include "reports/report_lookups.h"
#include "reports/report_storage.h"
#include "reports/report_tool_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::reports {

using namespace report_bands;

// ------------------------------------------------------------ report tools

bool frmReport::RunWizard(QString& formula) {
    if (!m_wizard)
        m_wizard = new dlgReportGuide(m_db, this);
    // The wizard is reused, so an "OK" left from an earlier run would make a cancelled one look
    // accepted.
    m_wizard->setTag(QString());
    m_wizard->txtFormula()->setText(formula);
    m_wizard->txtFormula()->selectAll();
    // The hook takes the place of the modal run. It gets the wizard with the formula already
    // filled in and must set the tag to "OK" itself for its text to be taken.
    if (wizardHook)
        wizardHook(*m_wizard);
    else
        m_wizard->exec();
    // The caller's formula stays untouched unless the wizard was accepted.
    if (m_wizard->tag() != QLatin1String("OK"))
        return false;
    formula = m_wizard->txtFormula()->text();
    return true;
}

namespace {

// The relations dialog bound to the window: its wizard, the modify right
// with its message, the window's caption.
std::unique_ptr<dlgRptCheck> makeRelationDialog(frmReport& w, Db& db) {
    // The dialog keeps the window as parent and the wizard callback holds a reference to it, so
    // the dialog must not outlive the window.
    auto d = std::make_unique<dlgRptCheck>(db, w.sheet(), &w);
    d->wizard = [&w](QString& text) { return w.RunWizard(text); };
    // The id is copied here, so later right checks ask about the report the dialog was opened for.
    const std::int32_t id = w.sheet().reportId();
    d->mayModify = [id] { return admin::HasReportAccess(id, ReportRight::Modify, true); };
    d->reportCaption = w.windowTitle();
    return d;
}

}  // namespace

bool frmReport::mayWorkOnRelations() {
    // Typed input is taken before any test, so this happens even when the command is then refused.
    takeTypedInput();
    if (!m_shown || !admin::HasReportAccess(m_sheet->reportId(), ReportRight::Modify, false))
        return false;
    // Id 0 is what PrepareNewReportSheet gives a report that has not been stored.
    if (m_sheet->reportId() == 0) {
        common::ShowInfo(QStringLiteral("请先保存新建的报表"));
        return false;
    }
    return true;
}

void frmReport::DefineRelations() {
    if (!mayWorkOnRelations())
        return;
    // The modified flag is put back at the end, so working on relations does not by itself change
    // whether the report counts as modified.
    const bool modified = m_sheet->modified();
    auto d = makeRelationDialog(*this, m_db);
    d->setCMD(m_bNewRelaCheck ? QStringLiteral("LoadFirst") : QStringLiteral("Load"));
    ExecToolDialog(*d);
    // The dialog is destroyed before the flag is restored, so anything its destruction does to the
    // sheet is covered too.
    d.reset();
    m_sheet->setModified(modified);
}

void frmReport::CheckRelationsCommand() {
    if (!mayWorkOnRelations())
        return;
    const bool modified = m_sheet->modified();
    auto d = makeRelationDialog(*this, m_db);
    // The same dialog is driven by commands without being shown. The order matters: the relations
    // are loaded, then checked, then saved.
    d->setCMD(QStringLiteral("Load"));
    d->setCMD(QStringLiteral("Check"));
    d->setCMD(QStringLiteral("Save"));
    d.reset();
    m_sheet->setModified(modified);
}

void frmReport::PrintFormulas() {
    if (!m_shown)
        return;
    // The last argument marks the stage: 1 on entry, 2 when the right is missing, 3 after the
    // dialog has closed.
    db::WriteLog(m_db, QStringLiteral("F004048"), 1);
    if (!hasPrintRight()) {
        db::WriteLog(m_db, QStringLiteral("F004048"), 2);
        return;
    }
    takeTypedInput();
    const QString name = reportDisplayName();
    dlgPrintRptFormula d(*m_sheet, name, this);
    ExecToolDialog(d);
    db::WriteLog(m_db, QStringLiteral("F004048"), 3);
}

void frmReport::ExportReport() {
    if (!m_shown)
        return;
    if (!hasPrintRight())
        return;
    std::vector<int> numeric;
    {
        dlgRptExpFlt d(this);
        d.lblExample()->setText(QString::fromUtf8(kExportExampleText));
        ExecToolDialog(d);
        const QString text = d.txtExpDataCol()->text().trimmed();
        // Without "OK", or with a blank entry, the numeric list stays empty and the export still
        // goes on. Only text that cannot be parsed stops it.
        if (d.Tag == QLatin1String("OK") && !text.isEmpty()) {
            auto parsed = ParseNumericColumns(text);
            if (!parsed) {
                common::ShowInfo(QString::fromUtf8(common::kExportFailedText));
                return;
            }
            numeric = *parsed;
        }
    }
    takeTypedInput();
    common::ExpData exp;
    DescribeReportExport(*m_sheet, exp, numeric);
    exp.LoadData = [this](std::int32_t n, common::ColData& row) { ExpData_LoadData(n, row); };
    // This points at a local object, so it is set only for the length of the run and cleared right
    // after it.
    m_export = &exp;
    std::int16_t result = 0;
    auto r = exp.RunExport(QStringLiteral("报表"), result);
    m_export = nullptr;
    if (!r)
        common::ShowInfo(QString::fromUtf8(common::kExportFailedText));
}

// Fills row n on request of the running export; outside a run m_export is null and the row is left
// alone.
void frmReport::ExpData_LoadData(std::int32_t n, common::ColData& row) {
    if (m_export)
        LoadReportExportRow(*m_sheet, *m_export, n, row);
}

void frmReport::RefreshCellNameCommand() {
    if (!m_shown)
        return;
    GetRptRights();
    // The item group test uses the same condition as ArrangeCellYearPeriod, so the command is
    // offered only where it can do something.
    const bool items = HasReportItemGroups(m_db);
    setToolEnabled(kBar, "Prop_Cell_CellName", items);
    setToolEnabled(kProp, "Prop_Cell_CellName", items);
}

// Null until ArrangeCellYearPeriod has created the dialog.
dlgCellYearPeriod* frmReport::cellYearPeriodDialog() const {
    return m_cellYearPeriod.data();
}

void frmReport::ArrangeCellYearPeriod() {
    if (!m_shown || !HasReportItemGroups(m_db))
        return;
    const int row1 = m_sheet->row(), col1 = m_sheet->col();
    const int row2 = m_sheet->rowEnd(), col2 = m_sheet->colEnd();
    const bool single = row1 == row2 && col1 == col2;
    if (!m_cellYearPeriod)
        m_cellYearPeriod = new dlgCellYearPeriod(m_db, this);
    dlgCellYearPeriod& d = *m_cellYearPeriod;
    // The dialog is kept between calls, so the old answer has to go before it is shown again.
    d.Tag.clear();
    QString caption = QStringLiteral("单元名称参数设置-单元：") + CellAddress(row1, col1);
    if (!single)
        caption += u':' + CellAddress(row2, col2);
    d.setWindowTitle(caption);
    d.setSingleCell(single);
    // The dialog starts with the parts of the name at the selection's starting cell, which need
    // not be its top left one.
    const CellNameParts first = ParseCellName(m_sheet->cellName(row1, col1));
    d.txtYear()->setValue(first.year);
    d.txtPeriod()->setValue(first.period);
    d.txtItemID()->setText(first.itemCode);
    d.optYes()->setChecked(first.accumulated);
    d.optNo()->setChecked(!first.accumulated);
    ExecToolDialog(d);
    if (d.Tag != QLatin1String("OK"))
        return;
    CellNameChange change;
    // An item code is set only for a single cell; for a range the option is ignored, whatever its
    // state.
    change.setItem = single && d.optSetItem()->isChecked();
    change.itemCode = d.txtItemID()->text();
    change.setYear = d.optSetYear()->isChecked();
    change.year = int(d.txtYear()->value());
    change.setPeriod = d.optSetPeriod()->isChecked();
    change.period = int(d.txtPeriod()->value());
    change.setAccumulated = d.optSetAccuAmt()->isChecked();
    change.accumulated = d.optYes()->isChecked();
    // The selection may run either way; the cells are renamed in order.
    ApplyCellNameChange(*m_sheet, std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
                        std::max(col1, col2), change);
    m_cellNameTag = QStringLiteral("Name");
    cellChanged();
    SetModified(true);
    m_view->viewport()->update();
}

void frmReport::refreshCellNameTip() {
    if (m_cellName->property("Tag").toString() == QLatin1String("Name")) {
        const QString text = m_cellName->text();
        // Only the part before the first bracket is looked up: "101(2)" asks for "101", and text
        // without a bracket is used whole. If no name is found, the earlier tip stays.
        const int paren = int(text.indexOf(u'('));
        if (auto name = ReportItemName(m_db, paren >= 0 ? text.left(paren) : text))
            m_cellName->setToolTip(*name);
    } else {
        m_cellName->setToolTip(QStringLiteral("单元位置"));
    }
}

}  // namespace qb::reports
