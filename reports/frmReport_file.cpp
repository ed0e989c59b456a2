/*
 * Takes a report through its life in the window: new, chosen from a list, loaded, saved, exchanged
 * with a stand-alone file, printed and closed. Commands that replace the shown report first pass
 * QuerySaveChanges and stop when it refuses. FileOpen and FileRptManage then go through
 * runChooser, choiceToOpen and EmptyHiddenCopies to OpenStoredReport, which ends in finishOpen.
 * The sheet itself carries the report's id and name, and these decide whether a report counts as
 * already shown and which rights apply.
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

namespace {

// The stand-alone report file (*.vxs), opened or saved.
common::FileDialogRequest reportFileRequest(const QString& title) {
    common::FileDialogRequest request;
    request.title = title;
    request.filter = QStringLiteral("Corvane报表(*.Vxs)|*.vxs");
    request.defaultExt = QStringLiteral("vxs");
    return request;
}

}  // namespace

// ------------------------------------------------------------ file

void frmReport::FileNew() {
    if (!admin::HasAccess(115, 3, 4, false)) {
        common::ShowInfo(common::WrapText(QStringLiteral("没有权限［新建报表］！"), 34));
        return;
    }
    if (!QuerySaveChanges()) {
        ShowFormTitle();
        common::SetStatusText(QString());
        return;
    }
    // Log entries come in pairs, 1 at the start and 3 on completion; PrintReport writes 2 instead
    // of 3 when the right is missing.
    db::WriteLog(m_db, QStringLiteral("F004031"), 1);
    common::BeginWait();
    clearAllSheets();
    blankReport();
    common::EndWait();
    db::WriteLog(m_db, QStringLiteral("F004031"), 3);
    GetRptRights();
    // Has to follow GetRptRights, which would otherwise replace these rights again: whoever may
    // create a report may also save and print it.
    m_rights.maySave = m_rights.maySaveAs = m_rights.mayPrint = true;
    m_sheet->setEditFlags(1);
    m_sheet->setModified(false);
    showReport(true);
    Enable_TBButtons(true);
    ShowFormTitle();
    cellChanged();
    common::SetStatusText(QString());
}

void frmReport::blankReport() {
    InitBlankReport(*m_sheet, kBlankReportRows, kBlankReportCols, db::GetPrefOfDatabase(m_db, 2).toText().trimmed());
    SetModified(false);
    m_bNewRelaCheck = true;
}

void frmReport::closeWindow() {
    // Inside the frame the document sub-window goes with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// With a report shown, the custom-report window is merely emptied and stays open, and a second
// call closes it. The balance sheet and income statement windows close at the first call.
void frmReport::FileClose() {
    if (!m_shown) {
        closeWindow();
        return;
    }
    if (!QuerySaveChanges())
        return;
    common::BeginWait();
    blankReport();
    common::EndWait();
    if (bCustomRpt) {
        showReport(false);
        ShowFormTitle();
        UpdateToolbarState();
    } else {
        m_rights = {};
        closeWindow();
    }
    common::SetStatusText(QString());
}

// Exactly one of list and picker is set, according to manager. With show false no dialog appears:
// the tag becomes Open and the list's current entry is taken. The dialog is destroyed on return,
// so its answers are copied into the Choice; without a current entry the id stays 0 and the name
// empty.
frmReport::Choice frmReport::runChooser(bool manager, bool show) {
    Choice choice;
    std::unique_ptr<QDialog> dialog;
    dlgListRpt* list = nullptr;
    dlgOpenRpt* picker = nullptr;
    if (manager) {
        list = new dlgListRpt(m_db, [this](bool on) { EnableReportTools(on); }, this);
        list->printAction = printAction;
        dialog.reset(list);
    } else {
        picker = new dlgOpenRpt(m_db, this);
        dialog.reset(picker);
    }
    QListWidget* lst = list ? list->lstRpt() : picker->lstRpt();
    if (show) {
        if (chooserHook)
            chooserHook(*dialog);
        else
            dialog->exec();
    } else {
        (list ? list->Tag : picker->Tag) = QStringLiteral("Open");
    }
    choice.tag = list ? list->Tag : picker->Tag;
    if (list)
        choice.period = int(list->txtPeriod()->value());
    if (QListWidgetItem* item = lst->currentItem()) {
        choice.id = item->data(Qt::UserRole).toInt();
        choice.name = item->text();
    }
    return choice;
}

bool frmReport::OpenStoredReport(std::int32_t id, const QString& name) {
    if (isShownReport(id, name)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        raise();
        return true;
    }
    OpenReportRecordsets(m_db);
    const std::int32_t keptId = m_sheet->reportId();
    const QString keptName = m_sheet->spreadName();
    // LoadReportData is given no id or name of its own, so the sheet must carry them before the
    // call. The old pair is kept for the case that loading fails.
    m_sheet->setReportId(id);
    m_sheet->setSpreadName(name);
    common::BeginWait();
    common::SetStatusText(QStringLiteral("正在打开: ") + name);
    const bool loaded = LoadReportData(m_db, *m_sheet);
    CloseReportRecordsets(m_db);
    if (!loaded) {
        // The sheet holds what it held before: it keeps its own id and name,
        // so that a save never writes it over the report that was not read.
        m_sheet->setReportId(keptId);
        m_sheet->setSpreadName(keptName);
        ShowFormTitle();
        GetRptRights();
        common::EndWait();
        common::ReportFileError(QString());
        return false;
    }
    m_sheet->setReportId(id);
    m_sheet->setSpreadName(name);
    finishOpen(name);
    common::EndWait();
    return true;
}

// The rights are read here, after the sheet has its new id. The log code depends on the right to
// modify, as in choiceToOpen, so that this closing entry matches the opening one.
void frmReport::finishOpen(const QString&) {
    showReport(true);
    ShowFormTitle();
    SetModified(false);
    GetRptRights();
    m_bNewRelaCheck = true;
    db::WriteLog(m_db, admin::HasReportAccess(m_sheet->reportId(), ReportRight::Modify, false)
                           ? QStringLiteral("F004032")
                           : QStringLiteral("F004033"),
                 3);
    m_sheet->setActiveCell(1, 1);
    cellChanged();
}

void frmReport::EmptyHiddenCopies(const QString& name) {
    for (auto& s : m_hidden)
        if (s->spreadName().compare(name, Qt::CaseInsensitive) == 0) {
            // The sheet is emptied but stays in m_hidden, so the indexes of the other hidden
            // sheets do not shift. Without its name it is no longer found as a copy of the report.
            s->setRowCount(1);
            s->setColCount(1);
            s->clear(3);
            s->setSpreadName(QString());
        }
}

bool frmReport::isShownReport(std::int32_t id, const QString& name) const {
    // Name and id must both agree: a report read from a file has id 0 and is not mistaken for a
    // stored one of the same name.
    return m_shown && m_sheet->spreadName().compare(name, Qt::CaseInsensitive) == 0 && m_sheet->reportId() == id;
}

bool frmReport::choiceToOpen(const Choice& c) {
    if (c.tag == QLatin1String("New")) {
        FileNew();
        return false;
    }
    // Logged before the test below, so choosing the report already shown leaves a starting entry
    // as well.
    db::WriteLog(m_db, admin::HasReportAccess(c.id, ReportRight::Modify, false) ? QStringLiteral("F004032")
                                                                                                 : QStringLiteral("F004033"),
                 1);
    if (isShownReport(c.id, c.name)) {
        raise();
        return false;
    }
    return true;
}

void frmReport::FileOpen() {
    if (!QuerySaveChanges())
        return;
    const bool manager = Tag == QLatin1String("First");
    const Choice c = runChooser(manager, true);
    if (c.tag.isEmpty())
        return;
    if (manager)
        m_reportPeriod = c.period > 0 ? c.period : m_reportPeriod;
    // Cleared once a choice was made, even if it was a new report, so the next FileOpen brings the
    // picker. A cancelled dialog returns earlier and leaves the manager as chooser.
    Tag.clear();
    if (!choiceToOpen(c))
        return;
    showReport(true);
    Enable_TBButtons(true);
    EmptyHiddenCopies(c.name);
    // Adds the edit bit and keeps the other flags, whereas FileNew sets the flags outright.
    m_sheet->setEditFlags(m_sheet->editFlags() | 1);
    if (OpenStoredReport(c.id, c.name))
        common::SetStatusText(QStringLiteral("报表最近计算时间: ") + m_sheet->lastCalcTime());
    Enable_TBButtons(true);
}

void frmReport::FileRptManage() {
    if (!QuerySaveChanges())
        return;
    const Choice c = runChooser(true, true);
    if (c.tag.isEmpty())
        return;
    // The manager appears here on each call, but its period counts just for the first choice.
    if (Tag == QLatin1String("First") && c.period > 0)
        m_reportPeriod = c.period;
    Tag.clear();
    if (!choiceToOpen(c))
        return;
    // As File > Open: the copies loaded for other reports' formulas are
    // read again, so they show the report as last saved.
    EmptyHiddenCopies(c.name);
    OpenStoredReport(c.id, c.name);
    Enable_TBButtons(true);
    common::SetStatusText(QString());
}

void frmReport::FileSave(bool asNew) {
    if (!m_shown)
        return;
    // Saving under a new name and plain saving have separate rights. The refusal speaks of
    // modifying for a plain save of a stored report, and of creating for a new name or a report
    // with id 0.
    if (asNew ? !m_rights.maySaveAs : !m_rights.maySave) {
        common::ShowInfo(common::WrapText(m_sheet->reportId() > 0 && !asNew ? QStringLiteral("没有权限［修改报表］！")
                                                                            : QStringLiteral("没有权限［新建报表］！"),
                                          34));
        return;
    }
    takeTypedInput();
    if (AskAndSaveReport(m_db, *m_sheet, asNew, m_reportPeriod)) {
        // Reached when the save went through; otherwise the report still counts as modified.
        m_modified = false;
        GetRptRights();
        ShowFormTitle();
        UpdateToolbarState();
    }
}

void frmReport::FileOpenBinary() {
    if (!QuerySaveChanges())
        return;
    common::FileDialogRequest request = reportFileRequest(QStringLiteral("打开"));
    request.fileMustExist = true;
    const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
    if (answer.status != common::FileDialogAnswer::Status::Chosen)
        return;
    common::SetStatusText(QStringLiteral("正在打开报表..."));
    // The file is tried on a scratch sheet first, so one that cannot be read leaves the shown
    // report untouched.
    spreadsheet::Sheet loaded;
    if (!loaded.loadFile(answer.fileName)) {
        common::SetStatusText(QString());
        common::ShowMessageBox(QStringLiteral("文件“") + answer.fileName + QStringLiteral("”不是报表文件。"),
                               common::MsgStyle::Exclamation, QStringLiteral("信息提示"));
        return;
    }
    m_sheet->clear(3);
    m_sheet->unmergeAll();
    m_sheet->loadFile(answer.fileName);
    // Id 0 marks the report as not stored, whatever report the sheet held before.
    m_sheet->setReportId(0);
    // A report not stored yet may be modified: the file's cells are typed
    // into whoever wrote it (its image keeps the edit bit of the sheet it
    // was saved from, cleared for a user who could only view that report).
    const bool modified = m_sheet->modified();
    m_sheet->setEditFlags(m_sheet->editFlags() | 1);
    // Puts back the state found after loading, so that setting the edit bit does not count as a
    // change by the user.
    m_sheet->setModified(modified);
    showReport(true);
    ShowFormTitle();
    GetRptRights();
    Enable_TBButtons(true);
    UpdateToolbarState();
    common::SetStatusText(QString());
    m_bNewRelaCheck = true;
    cellChanged();
}

void frmReport::FileSaveBinary() {
    common::FileDialogRequest request = reportFileRequest(QStringLiteral("另存为"));
    request.save = true;
    // The method asks about overwriting itself below; the file dialog would ask a second time.
    request.confirmOverwrite = false;
    const common::FileDialogAnswer answer = common::FileDialogs().ask(request);
    if (answer.status != common::FileDialogAnswer::Status::Chosen)
        return;
    if (QFileInfo::exists(answer.fileName)) {
        common::Ui().beep();
        if (!common::AskYesNo(
                common::WrapText(QStringLiteral("文件") + answer.fileName + QStringLiteral("已经存在，是否覆盖？"), 34), 0))
            return;
    }
    // Taken after the questions, so backing out leaves typed text waiting as it was.
    takeTypedInput();
    const bool modified = m_sheet->modified();
    if (!m_sheet->saveFile(answer.fileName)) {
        common::ShowMessageBox(QStringLiteral("文件“") + answer.fileName + QStringLiteral("”无法写入。"),
                               common::MsgStyle::Exclamation, QStringLiteral("信息提示"));
        return;
    }
    // A copy in a file does not store the report, so changes pending before the call still count
    // as unsaved.
    m_sheet->setModified(modified);
    common::ShowNotice(QStringLiteral("保存成功"));
}

// ------------------------------------------------------------ printing

bool frmReport::hasPrintRight() {
    if (!m_rights.mayPrint)
        common::ShowInfo(common::WrapText(QStringLiteral("没有权限［打印报表］！"), 34));
    return m_rights.mayPrint;
}

void frmReport::PrintReport(int action) {
    if (!m_shown)
        return;
    db::WriteLog(m_db, QStringLiteral("F004035"), 1);
    if (!hasPrintRight()) {
        db::WriteLog(m_db, QStringLiteral("F004035"), 2);
        return;
    }
    takeTypedInput();
    // printAction must be set by now, as calling an empty std::function throws.
    printAction(*m_sheet, action);
    db::WriteLog(m_db, QStringLiteral("F004035"), 3);
}

void frmReport::PrintSetup() {
    if (!m_shown)
        return;
    // Marked before the dialog opens, so the report counts as changed even if the user cancels;
    // PageSetup does the same.
    m_modified = true;
    printAction(*m_sheet, 0);
}

void frmReport::PageSetup() {
    if (!m_shown)
        return;
    m_modified = true;
    spreadsheet::SheetFormatDialog dialog(*m_sheet, this);
    dialog.exec();
}

}  // namespace qb::reports
