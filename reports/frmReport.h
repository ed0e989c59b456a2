#pragma once
// 会计报表: the one document window of the custom reports.  It shows one
// report in its sheet with the formula bar above it, keeps the hidden
// sheets that hold the reports its formulas refer to, answers the sheets'
// requests (report_requests.h) and offers the File, Edit, View, Property and
// Run commands through its own command bar, which the frame merges while the
// window is active.  Its tool states follow the report, the user's rights
// on it and the selected cells, refreshed twice a second while it is active.

#include "common/child_commands.h"
#include "platform/qt_fwd.h"
#include "reports/report_admin.h"
#include "reports/report_requests.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace qb {
class CommandBar;
class Db;
}
namespace qb::spreadsheet {
class Sheet;
class SheetView;
}
namespace qb::common {
class ColData;
class ExpData;
}

namespace qb::reports {

class FrmCalcEqual;
class dlgCellYearPeriod;
class dlgReportGuide;
class dlgListRpt;

inline constexpr char kReportWindowName[] = "frmReport";
inline constexpr int kBlankReportRows = 25;
inline constexpr int kBlankReportCols = 15;

class frmReport : public QWidget, public common::ChildCommands, public ReportSheetHost {
    Q_OBJECT
public:
    explicit frmReport(Db& db, QWidget* parent = nullptr);
    ~frmReport() override;

    // 0 custom reports, 1 the balance sheet, 2 the income statement.
    int ReportType = 0;
    // Sets ReportType and the help topic F1 opens: "UserDefine" for custom
    // reports, "Asset" for the balance sheet, "Profit" for the income
    // statement.
    void setReportType(int type);
    // The window serves the custom-report list: closing a report keeps it
    // open, and New, Open and the manager are offered.
    bool bCustomRpt = false;
    // Set whenever a report is created or opened (the relations are read
    // again).
    bool m_bNewRelaCheck = false;
    // "First" until a report is first chosen through a list dialog: the
    // report manager is then the chooser, afterwards the picker.
    QString Tag = QStringLiteral("First");

    // ChildCommands: the frame's print and preview run the report's.
    bool runChildCommand(const QString& command) override;
    bool childCommandEnabled(const QString& command) const override;
    CommandBar* childBar() override { return m_bar.get(); }
    common::ToolbarKind toolbarKind() const override { return common::ToolbarKind::Report; }

    // ReportSheetHost
    Db& db() override { return m_db; }
    int reportPeriod() const override { return m_reportPeriod; }
    spreadsheet::Sheet& visibleSheet() override { return *m_sheet; }
    int hiddenSheetCount() const override { return int(m_hidden.size()); }
    spreadsheet::Sheet& hiddenSheet(int index) override { return *m_hidden.at(index); }
    spreadsheet::Sheet& addHiddenSheet() override;
    bool progressDisplay() const override { return m_progressDisplay; }
    void setProgressDisplay(bool on) override { m_progressDisplay = on; }

    void setReportPeriod(int period) { m_reportPeriod = period; }
    spreadsheet::Sheet& sheet() { return *m_sheet; }
    spreadsheet::SheetView* vxs() const { return m_view; }
    QLineEdit* txtCellFormula() const { return m_formula; }
    QLabel* sspCellName() const { return m_cellName; }
    QToolButton* ssbEqual() const { return m_equal; }
    QToolButton* ssbOK() const { return m_ok; }
    QToolButton* ssbCancel() const { return m_cancel; }
    FrmCalcEqual* calcEqual() const;
    QMenu* popupMenu() const { return m_popup; }
    const WorkingRights& rights() const { return m_rights; }
    // A report is shown (the sheet is visible).
    bool reportShown() const { return m_shown; }
    bool busy() const { return m_busy; }

    // The command of a bar tool (menus and tool bar alike); other names do
    // nothing.
    void Bar_Click(const QString& tool);
    void Enable_TBButtons(bool enabled);
    // The manager's copy: the tools enabled before a report is opened.
    void EnableReportTools(bool enabled);
    void ApplyToolRights();
    void UpdateToolbarState();
    void SetModified(bool modified);
    bool IsReportModified() const;
    void ShowFormTitle();
    // True when the window moved since the last call.
    bool IsFormMoved();
    // The question on unsaved changes; true to go on.
    bool QuerySaveChanges();
    void GetRptRights();

    // File
    void FileNew();
    void FileClose();
    void FileOpen();
    void FileRptManage();
    void FileSave(bool asNew);
    void FileOpenBinary();
    void FileSaveBinary();
    // 3 print, 7 preview (the print right tested and logged).
    void PrintReport(int action);
    void PrintSetup();
    void PageSetup();
    // View
    void ViewPeriod();
    void SetDisplayMode(int mode);
    // Run
    void Recalculate();
    void SetCalcMode(int mode);
    void AbortCalc();

    // Opens a stored report (the common steps of every road); false when it
    // could not be loaded.  A report already shown only comes to the front.
    bool OpenStoredReport(std::int32_t id, const QString& name);
    // Empties every hidden sheet holding the report (references load it
    // afresh).
    void EmptyHiddenCopies(const QString& name);
    // Shows or hides the sheet (a report shown or none).
    void showReport(bool shown);
    void clearAllSheets();
    // The chooser the window's Tag calls for: the manager while "First",
    // else the picker.  Returns its Tag and the chosen entry; period: the
    // manager's period box when it was the chooser.
    struct Choice {
        QString tag;
        std::int32_t id = 0;
        QString name;
        int period = 0;  // 0: not the manager
    };
    Choice runChooser(bool manager, bool show);
    // Tests answer the choosers and the print actions.
    // (Shared by every window: tests set them before the window exists.)
    static inline std::function<void(QDialog& chooser)> chooserHook;
    static inline std::function<void(spreadsheet::Sheet&, int action)> printHook;
    std::function<void(spreadsheet::Sheet&, int action)> printAction;

    // Cell editing
    void SetCellFormula();
    void GetCellFormula();
    void ShowEqualFrm();
    // Cut 100, copy 101, paste 102, clear 103.
    void EditAction(int code);
    void EditInsDel(bool insert);
    // The formula wizard (F7): the formula bar's text into the wizard and
    // back; the cell takes it when the user confirms the formula bar.
    void EditWizard();
    dlgReportGuide* wizard() const;
    static inline std::function<void(QDialog& dialog)> wizardHook;
    static inline std::function<void(QDialog& dialog)> insDelHook;
    // Typed text on the sheet: true when the window took it (a formula cell
    // beeps; text other than a plain key is appended to the cell).
    bool cellTyped(const QString& text);
    QString GetColRowTitle(int col, int row) const;
    void cellChanged();
    void mouseMoved(int row, int col);

    // Properties
    void SetCellFormat(const QString& format);
    void SetCellAlign(int align);
    void LockCells(bool lock);
    void MergeCells(bool merge);
    void SetColumnOverflow(bool on);
    void PropertyDialog(const QString& tool);

    // Report tools
    // 勾稽关系定义: the relations dialog (the modify right, a stored report).
    void DefineRelations();
    // 勾稽关系审核: the relations checked and stored without the dialog.
    void CheckRelationsCommand();
    // 打印报表公式 (the print right).
    void PrintFormulas();
    // 引出 (the print right): the numeric columns asked, then the export.
    void ExportReport();
    // The export's row source (row n from 1).
    void ExpData_LoadData(std::int32_t n, common::ColData& row);
    // The cell-name tool is offered only while the set holds report items.
    void RefreshCellNameCommand();
    // 单元名称参数: names the selected cell or block for the upload.
    void ArrangeCellYearPeriod();
    dlgCellYearPeriod* cellYearPeriodDialog() const;
    // The name panel's tip: the item's name over a named cell, else "单元位置".
    void refreshCellNameTip();
    // The formula wizard on a text; true and the new text after OK.
    bool RunWizard(QString& formula);

    // The calculation's progress (the sheets' CalcProgress).
    void CalcProgress(int stage, int value, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildBar();
    void buildFormulaBar(QWidget* band);
    // A value typed into a cell whose editor is still open goes into the
    // sheet: every command that reads, saves, prints or leaves the report
    // calls it first.
    void takeTypedCell();
    // The cell's editor as above, and then a text typed into the formula
    // bar (or left there by the formula wizard) and not yet confirmed: it
    // goes into the selected cells as ✓ puts it there.  The commands that
    // save, print, export, calculate or leave the report call it first.
    void takeTypedInput();
    void writeFormulaBar();
    void setActive(bool active);
    void setTool(const char* band, const char* name, bool enabled, bool visible);
    void setToolEnabled(const char* band, const char* name, bool enabled);
    void setToolVisible(const char* band, const char* name, bool visible);
    void setToolChecked(const char* band, const char* name, bool checked);
    bool toolChecked(const char* band, const char* name) const;
    void showPopup(int row, int col, Qt::MouseButton button);
    void finishOpen(const QString& name);
    void closeWindow();
    // The pieces the commands share: the tools that follow a shown report,
    // the name a report goes by, the blank report, the chosen report.
    void setEditTools(bool enabled);
    // The frame's Edit, View, Tools and Window menus and the window's
    // Property and Run menus shown with a report, hidden without one.
    void showFrameMenus(bool shown);
    QString reportDisplayName() const;
    void blankReport();
    bool isShownReport(std::int32_t id, const QString& name) const;
    // False where the choice is done (a new report, the report shown).
    bool choiceToOpen(const Choice& choice);
    // False (and said) without the right to modify, or for an unsaved report.
    bool mayWorkOnRelations();
    // False (and said) without the print right.
    bool hasPrintRight();
    void forEachSelectedCell(const std::function<void(int row, int col)>& apply);

    Db& m_db;
    std::unique_ptr<spreadsheet::Sheet> m_sheet;
    std::vector<std::unique_ptr<spreadsheet::Sheet>> m_hidden;
    std::unique_ptr<spreadsheet::SheetRequestHandler> m_dispatch;
    std::unique_ptr<CommandBar> m_bar;
    spreadsheet::SheetView* m_view = nullptr;
    QWidget* m_formulaBar = nullptr;
    QLabel* m_cellName = nullptr;
    QToolButton* m_equal = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
    QLineEdit* m_formula = nullptr;
    QPointer<FrmCalcEqual> m_calcEqual;
    QPointer<dlgReportGuide> m_wizard;
    QPointer<dlgCellYearPeriod> m_cellYearPeriod;
    const common::ExpData* m_export = nullptr;
    QMenu* m_popup = nullptr;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_calcStart;
    WorkingRights m_rights;
    int m_reportPeriod = 0;
    bool m_modified = false;
    bool m_shown = false;
    bool m_busy = false;
    bool m_progressDisplay = false;
    bool m_mouseDown = false;
    bool m_active = false;
    QPoint m_lastPos;
    QString m_cellNameTag;
};

// The one report window; nullptr when none is loaded.
frmReport* ReportWindow();
// The window, made (through the frame's window launcher) when none is
// loaded; nullptr when it cannot be made.
frmReport* LoadReportWindow();

}  // namespace qb::reports
