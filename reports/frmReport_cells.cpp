/*
 * Carries out what the user does to the sheet on screen: period, display and calculation mode,
 * formulas, insertion, deletion and cell properties. Text reaches cells by two roads: cellTyped
 * appends to the cell directly, while the formula bar waits until SetCellFormula writes it through
 * writeFormulaBar into the selected block. cellChanged runs the other way and fills the name panel
 * and the bar from the active cell, so EditAction and EditInsDel end with it. Recalculate starts
 * the clock that CalcProgress reads when the calculation ends.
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

bool overflowOption() {
    return db::GetOption(QStringLiteral("GL_MasOverLongNumInLdg")).toInt() != 0;
}

}  // namespace

// ------------------------------------------------------------ view

void frmReport::ViewPeriod() {
    dlgReportPeriod dialog(m_db, this);
    dialog.txtPeriod()->setValue(m_reportPeriod);
    if (chooserHook)
        chooserHook(dialog);
    else
        dialog.exec();
    // Leaving the dialog without OK keeps the old period. In calculation mode 1 the new period is
    // calculated at once; in another mode the figures are left as they are.
    if (dialog.Tag == QLatin1String("OK")) {
        m_reportPeriod = int(dialog.txtPeriod()->value());
        if (m_sheet->calcMode() == 1)
            Recalculate();
    }
}

// One of two View commands is visible at a time: mode 1 hides ViewFormula and offers ViewData,
// another mode does the reverse.
void frmReport::SetDisplayMode(int mode) {
    if (m_busy)
        return;
    m_sheet->setDisplayMode(mode);
    setToolVisible(kView, "ViewFormula", mode != 1);
    setToolVisible(kView, "ViewData", mode == 1);
    setToolChecked(kBar, "View_ShowMode", mode == 1);
    m_view->viewport()->update();
}

// ------------------------------------------------------------ calculation

void frmReport::Recalculate() {
    if (!m_shown)
        return;
    // Text still in the cell editor or the formula bar must be in the sheet first, or the old
    // formulas would be calculated.
    takeTypedInput();
    common::BeginWait();
    m_progressDisplay = true;
    common::SetStatusText(QString::fromUtf8(kRecalculatingText));
    // Started before setCalcMode so that the time CalcProgress shows at the end covers the whole
    // run.
    m_calcStart.start();
    m_sheet->setCalcMode(0);
    common::EndWait();
    m_view->viewport()->update();
}

void frmReport::SetCalcMode(int mode) {
    if (m_busy)
        return;
    m_sheet->setCalcMode(mode);
    setToolVisible(kRun, "Run_ManualCalc", mode == 1);
    setToolVisible(kRun, "Run_AutoCalc", mode != 1);
    setToolChecked(kBar, "Run_CalcMode", mode == 1);
}

// Tests neither m_busy nor m_shown, so it gets through while a calculation runs; the events
// CalcProgress lets in give the user the chance to call it.
void frmReport::AbortCalc() {
    m_sheet->abortCalc();
}

// Stage 0 brings the closing text, with value added to the elapsed seconds. Stages 1 to 3 report
// progress by row: of 25 rows, value 5 shows a share of 0.2. Whatever the stage, a value that is a
// valid row number also renews that row's overflow marks when the option is on.
void frmReport::CalcProgress(int stage, int value, const QString& text) {
    if (stage == 0) {
        const double elapsed = (m_calcStart.isValid() ? m_calcStart.elapsed() / 1000.0 : 0.0) + value;
        if (text == QLatin1String("CalcEnd"))
            common::SetStatusText(CalcEndText(elapsed));
        else if (text == QLatin1String("CalcAbort"))
            common::SetStatusText(CalcAbortText(elapsed));
    } else if (stage >= 1 && stage <= 3) {
        if (m_progressDisplay && m_sheet->rowCount() > 0)
            common::SetStatusText(CalcProgressText(double(value) / m_sheet->rowCount()));
        // Pending events are handled in mid-calculation so that the window repaints and a stop
        // gets through. Other commands can therefore run at this point too.
        QApplication::processEvents();
    } else {
        QApplication::processEvents();
    }
    if (!overflowOption() || value < 1 || value > m_sheet->rowCount())
        return;
    for (int c = 1; c <= m_sheet->colCount(); ++c)
        RenewOverflowMark(*m_sheet, c, m_sheet->cellText(value, c), true);
}

// ------------------------------------------------------------ cells

QString frmReport::GetColRowTitle(int col, int row) const {
    // Columns run from A to Z, then from AA to ZZ, which is column 702. For column 28, 27 / 26 - 1
    // is 0, an A, and 27 % 26 is 1, a B: row 3 gives AB3, and row 0 gives the column title AB[28].
    QString letters;
    if (col <= 26) {
        letters = QChar(u'A' + col - 1);
    } else {
        letters = QChar(char16_t(65 + (col - 1) / 26 - 1));
        letters += QChar(char16_t(65 + (col - 1) % 26));
    }
    if (row > 0)
        return letters + QString::number(row);
    return letters + u'[' + QString::number(col) + u']';
}

// A cell's own name goes before its position, and m_cellNameTag records which applies. A block of
// several cells then replaces the text by its corners, such as B2:D5, but leaves the tag as the
// active cell set it.
void frmReport::cellChanged() {
    const int r = m_sheet->row(), c = m_sheet->col();
    const QString name = m_sheet->cellName(r, c);
    if (!name.trimmed().isEmpty()) {
        m_cellNameTag = QStringLiteral("Name");
        m_cellName->setText(name);
    } else {
        m_cellNameTag = QStringLiteral("Pos");
        m_cellName->setText(GetColRowTitle(c, r));
    }
    m_cellName->setProperty("Tag", m_cellNameTag);
    // QLineEdit clears its modified flag on setText, so text in the bar that was not confirmed is
    // gone after this.
    m_formula->setText(m_sheet->cellFormula(r, c));
    if (m_sheet->row() != m_sheet->rowEnd() || m_sheet->col() != m_sheet->colEnd())
        m_cellName->setText(GetColRowTitle(m_sheet->col(), m_sheet->row()) + u':' +
                            GetColRowTitle(m_sheet->colEnd(), m_sheet->rowEnd()));
}

void frmReport::mouseMoved(int row, int col) {
    if (m_mouseDown)
        return;
    common::Ui().setStatusPanel2Text(col <= 0 ? QString::number(std::max(row, 0)) : GetColRowTitle(col, std::max(row, 0)));
}

void frmReport::showPopup(int row, int col, Qt::MouseButton button) {
    setFocus();
    if (button != Qt::RightButton) {
        m_mouseDown = true;
        return;
    }
    const spreadsheet::MergeRange b = m_sheet->selection();
    QMenu* menu = b.contains(row, col) ? m_bar->menu(QLatin1String(kProp)) : m_popup;
    if (menu && m_shown)
        menu->popup(QCursor::pos());
}

void frmReport::SetCellFormula() {
    if (!m_rights.mayModify) {
        common::ShowInfo(common::WrapText(QStringLiteral("没有权限［修改报表］！"), 34));
        return;
    }
    // The open editor's value goes in first; coming later, it would overwrite the formula written
    // here.
    takeTypedCell();
    writeFormulaBar();
}

// Gives each selected cell the same text without shifting references: =A1+1 on 2 rows by 3 columns
// is written six times unchanged. The right to modify is tested by SetCellFormula, not here.
void frmReport::writeFormulaBar() {
    const QString text = m_formula->text();
    const bool option = overflowOption();
    forEachSelectedCell([&](int r, int c) {
        m_sheet->setCellFormula(r, c, text);
        RenewOverflowMark(*m_sheet, c, m_sheet->text(), option);
    });
    m_formula->setModified(false);
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
    m_view->viewport()->update();
}

void frmReport::GetCellFormula() {
    m_formula->setText(m_sheet->cellFormula(m_sheet->row(), m_sheet->col()));
}

// The checked state of m_equal chooses between opening and closing, so callers set the button
// first. With the window already open, a call moves it back under the button and evaluates the
// bar's text again.
void frmReport::ShowEqualFrm() {
    if (!m_equal->isChecked()) {
        // Closing can be asked by a signal of the window itself, so its deletion waits for the
        // event loop.
        if (m_calcEqual)
            m_calcEqual->deleteLater();
        m_calcEqual = nullptr;
        return;
    }
    if (!m_calcEqual) {
        m_calcEqual = new FrmCalcEqual(this);
        // 确定 writes the bar's text into the block, 取消 takes the cell's back.
        auto finish = [this](bool write) {
            // Unchecked first so that the ShowEqualFrm call below takes the closing branch.
            m_equal->setChecked(false);
            if (write)
                SetCellFormula();
            else
                GetCellFormula();
            m_ok->setEnabled(false);
            m_cancel->setEnabled(false);
            ShowEqualFrm();
        };
        connect(m_calcEqual->btnOK, &QPushButton::clicked, this, [finish] { finish(true); });
        connect(m_calcEqual->btnCancel, &QPushButton::clicked, this, [finish] { finish(false); });
        // Esc in the result window closes it as its 取消 does.
        connect(m_calcEqual, &QDialog::rejected, this, [this] {
            m_equal->setChecked(false);
            ShowEqualFrm();
        });
        auto* follow = new QTimer(m_calcEqual);
        follow->setInterval(200);
        connect(follow, &QTimer::timeout, this, [this] {
            if (IsFormMoved())
                ShowEqualFrm();
        });
        follow->start();
    }
    const QPoint at = m_equal->mapToGlobal(QPoint(0, m_equal->height())) - QPoint(0, 2);
    m_calcEqual->move(at);
    m_calcEqual->show();
    const QString text = m_formula->text();
    if (text.size() > 1 && text.startsWith(u'=')) {
        // The text is evaluated without its equals sign, which has index 0 in the bar. A returned
        // position of 3 therefore selects index 3, the third character after the sign, with no
        // correction.
        int position = 0;
        m_calcEqual->lblResult->setText(m_sheet->evaluateFormula(text.mid(1), &position));
        if (position > 0)
            m_formula->setSelection(position, 1);
    }
    m_formula->setFocus();
    if (!m_formula->hasSelectedText())
        m_formula->setCursorPosition(1);
}

void frmReport::EditAction(int code) {
    if (!m_shown)
        return;
    if (code != spreadsheet::SheetAction::Copy && !m_sheet->cellsEditable()) {
        common::Ui().beep();
        return;
    }
    m_sheet->action(code);
    m_view->viewport()->update();
    cellChanged();
}

void frmReport::EditInsDel(bool insert) {
    if (!m_shown)
        return;
    if (!m_sheet->cellsEditable()) {
        common::Ui().beep();
        return;
    }
    spreadsheet::Sheet& s = *m_sheet;
    const spreadsheet::MergeRange b = s.selection();
    // Full width means whole rows and full height whole columns, so the direction is known without
    // asking: on 25 rows by 15 columns, a block of rows 3 to 4 across columns 1 to 15 inserts
    // downwards. The whole sheet meets both tests and a partial block neither; these go to the
    // dialog.
    const bool allCols = b.col1 == 1 && b.col2 == s.colCount();
    const bool allRows = b.row1 == 1 && b.row2 == s.rowCount();
    int code = 0;
    if (allCols && !allRows) {
        code = insert ? spreadsheet::SheetAction::InsertDown : spreadsheet::SheetAction::DeleteUp;
    } else if (allRows && !allCols) {
        code = insert ? spreadsheet::SheetAction::InsertRight : spreadsheet::SheetAction::DeleteLeft;
    } else {
        dlgInsDel dialog(insert, b.row1 == b.row2 && b.col1 == b.col2, this);
        if (insDelHook)
            insDelHook(dialog);
        else
            dialog.exec();
        if (dialog.Tag != QLatin1String("OK"))
            return;
        if (dialog.optEntrieCol->isChecked()) {
            // The block is widened to whole columns before the shift: with 25 rows, B3:C4 becomes
            // B1:C25. This happens after OK, so a cancelled dialog leaves the selection alone.
            s.setBlock(1, b.col1, s.rowCount(), b.col2);
            code = insert ? spreadsheet::SheetAction::InsertRight : spreadsheet::SheetAction::DeleteLeft;
        } else if (dialog.optCol->isChecked()) {
            code = insert ? spreadsheet::SheetAction::InsertRight : spreadsheet::SheetAction::DeleteLeft;
        } else if (dialog.optEntrieRow->isChecked()) {
            s.setBlock(b.row1, 1, b.row2, s.colCount());
            code = insert ? spreadsheet::SheetAction::InsertDown : spreadsheet::SheetAction::DeleteUp;
        } else {
            code = insert ? spreadsheet::SheetAction::InsertDown : spreadsheet::SheetAction::DeleteUp;
        }
    }
    s.action(code);
    m_view->viewport()->update();
    cellChanged();
}

void frmReport::EditWizard() {
    if (!m_shown || !m_rights.mayModify)
        return;
    QString formula = m_formula->text();
    if (!RunWizard(formula))
        return;
    if (!m_formula->isEnabled()) {
        common::ShowInfo(QStringLiteral("此单元格已被锁定，请解锁后再设置公式！"));
        return;
    }
    m_formula->setText(formula);
    m_formula->setModified(true);  // the wizard's text waits for ✓ like a typed one
    m_formula->setFocus();
    m_ok->setEnabled(true);
    m_cancel->setEnabled(true);
}

// False leaves the text to the sheet. The text must not be empty, as its first character decides.
bool frmReport::cellTyped(const QString& text) {
    const int r = m_sheet->row(), c = m_sheet->col();
    if (!m_sheet->cellsEditable() || m_sheet->cellLocked(r, c))
        return false;  // the sheet refuses it
    if (m_sheet->cellFormula(r, c).startsWith(u'=')) {
        common::Ui().beep();
        return true;
    }
    const QChar ch = text.at(0);
    // Codes 45 to 127 take in the minus sign, digits, equals sign and letters; the other ranges
    // are full-width letters. Space, plus (43), comma (44) and Chinese characters fall outside and
    // are appended: 数 typed on 合计 gives 合计数.
    const bool plain = (ch.unicode() >= 45 && ch.unicode() < 128) || (ch >= QChar(0xFF21) && ch <= QChar(0xFF3A)) ||
                       (ch >= QChar(0xFF41) && ch <= QChar(0xFF5A));
    if (plain)
        return false;  // the editor opens holding it
    m_sheet->setCellFormula(r, c, m_sheet->cellFormula(r, c) + text);
    m_formula->setText(m_sheet->cellFormula(r, c));
    m_view->viewport()->update();
    return true;
}

// ------------------------------------------------------------ properties

void frmReport::forEachSelectedCell(const std::function<void(int row, int col)>& apply) {
    const spreadsheet::MergeRange b = m_sheet->selection();
    for (int r = b.row1; r <= b.row2; ++r)
        for (int c = b.col1; c <= b.col2; ++c)
            apply(r, c);
}

void frmReport::SetCellFormat(const QString& format) {
    if (m_busy || !m_shown)
        return;
    forEachSelectedCell([&](int r, int c) { m_sheet->setCellFormat(r, c, format); });
    m_view->viewport()->update();
}

void frmReport::SetCellAlign(int align) {
    if (m_busy || !m_shown)
        return;
    forEachSelectedCell([&](int r, int c) { m_sheet->setCellAlign(r, c, align); });
    m_view->viewport()->update();
}

void frmReport::LockCells(bool lock) {
    if (m_busy || !m_shown)
        return;
    forEachSelectedCell([&](int r, int c) { m_sheet->setCellLocked(r, c, lock); });
    setToolChecked(kBar, "PropCellLock", lock);
    m_view->viewport()->update();
}

// Merging takes the whole selection, but splitting undoes just the merge at the active cell.
void frmReport::MergeCells(bool merge) {
    if (m_busy || !m_shown)
        return;
    const spreadsheet::MergeRange b = m_sheet->selection();
    if (merge)
        m_sheet->mergeCells(b.row1, b.col1, b.row2, b.col2);
    else
        m_sheet->unmergeCell(m_sheet->row(), m_sheet->col());
    m_view->viewport()->update();
}

void frmReport::SetColumnOverflow(bool on) {
    if (!m_shown)
        return;
    // Mark and stored setting concern the active cell's column, even when the selection spans
    // several.
    m_sheet->setColOverflowMark(m_sheet->col(), on);
    SaveColumnOverflowSetting(m_sheet->col(), on);
    m_view->viewport()->update();
}

void frmReport::PropertyDialog(const QString& tool) {
    if (!m_shown)
        return;
    if (tool == QLatin1String("PropCellStyle") || tool == QLatin1String("PropCellIncline")) {
        spreadsheet::CellFormatDialog dialog(*m_sheet, tool == QLatin1String("PropCellIncline") ? 3 : 0, this);
        dialog.exec();
    } else if (tool == QLatin1String("Prop_Row")) {
        spreadsheet::ShowRowDialog(*m_sheet, this);
    } else if (tool == QLatin1String("Prop_Col")) {
        spreadsheet::ShowColumnDialog(*m_sheet, this);
    } else {
        spreadsheet::SheetFormatDialog dialog(*m_sheet, this);
        dialog.exec();
    }
    m_view->viewport()->update();
}

}  // namespace qb::reports
